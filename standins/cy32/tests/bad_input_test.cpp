// Damaged input: truncated and bit-flipped copies of the fixture archives (make_fixtures.py,
// fixed positions), and every sample of the shared corpus through every entry. Each ends
// with a result code, never a crash, a hang, an out-of-memory code or a file outside the
// target folder; a truncated archive is always an error.
#include <gtest/gtest.h>

#include "testing/fixtures.h"
#include "test_support.h"

namespace {

bool is_memory_code(int rc)
{
    return rc >= CY_NO_MEMORY && rc <= CY_NO_MEMORY_LAST;
}

struct Result {
    int rc = -1;
    std::vector<std::string> violations;
};

Result run_unzip(const std::string &archive, const char *target, bool list)
{
    cyh::Recorder rec;
    cyh::NameArray none;
    UnzipRequest request = list ? cyh::list_request(archive.c_str())
                                : target ? cyh::extract_request(archive.c_str(), target, none)
                                         : cyh::test_request(archive.c_str(), none);
    request.password_given = 1;
    request.password = "secreto";
    request.overwrite = 1;
    Result r;
    r.rc = cyt::dll().unzip(&request);
    r.violations = rec.violations;
    return r;
}

Result run_uncompress(int type, const std::string &archive, const char *target)
{
    cyh::Recorder rec;
    cyh::NameArray none;
    UnzipRequest request = cyh::uncompress_request(type, archive.c_str(), target, none);
    request.overwrite = 1;
    Result r;
    r.rc = cyt::dll().uncompress(&request);
    r.violations = rec.violations;
    return r;
}

// Runs every way in for the kind; checks the codes and that the outer folder holds nothing
// but the target.
void exercise(const std::string &kind, const std::string &path, const std::string &label, bool truncated)
{
    SCOPED_TRACE(label);
    std::string outer = cyt::scratch("bad/" + label);
    std::string target = outer + "\\target";
    CreateDirectoryA(target.c_str(), nullptr);
    std::vector<std::pair<std::string, Result>> results;
    if (kind == "zip") {
        results.emplace_back("list", run_unzip(path, nullptr, true));
        results.emplace_back("test", run_unzip(path, nullptr, false));
        results.emplace_back("extract", run_unzip(path, target.c_str(), false));
    } else {
        int type = kind == "tar" ? CY_TYPE_TAR : kind == "ms" ? CY_TYPE_MSCOMPRESS : CY_TYPE_GZIP;
        results.emplace_back("test", run_uncompress(type, path, nullptr));
        results.emplace_back("extract", run_uncompress(type, path, target.c_str()));
    }
    for (const auto &[how, r] : results) {
        EXPECT_FALSE(is_memory_code(r.rc)) << how << " gave " << r.rc;
        EXPECT_TRUE(r.violations.empty()) << how << cyt::join(r.violations);
        if (truncated) {
            EXPECT_GE(r.rc, CY_ERROR) << how;
        }
    }
    auto outside = cyt::scan_tree(outer);
    auto inside = cyt::scan_tree(target);
    EXPECT_EQ(outside.size(), inside.size() + 1) << "something was written outside the target";
}

TEST(Cy32BadInput, TruncatedAndFlippedCopies)
{
    auto lines = cyt::read_lines(cyt::fixture("bad.tsv"));
    ASSERT_FALSE(lines.empty());
    for (const std::string &line : lines) {
        auto f = cyt::split_tabs(line);
        std::string path = testenv::windows_path(f[2]);
        std::string label = path.substr(path.find_last_of('\\') + 1);
        exercise(f[0], path, label, f[1] == "cut");  // "cut-silent": the format cannot tell
    }
}

// A central directory that does not describe the data. Only the entries at fault are
// refused, with a status line naming them; the others are extracted:
// - forty names for one local header (a zip bomb): none agrees with the header's name;
// - an entry whose data holds a whole second entry: the outer one runs into the inner
//   entry's header, the inner one is intact;
// - an entry whose local extra field hides a second entry's header so that both decode the
//   same data (only the local header's extra length shows it);
// - a local header that names another entry.
TEST(Cy32BadInput, OverlappingEntriesAndDisagreeingNamesAreDamage)
{
    struct Case {
        const char *archive;
        std::vector<std::string> written;  // files in the target after extracting
        std::vector<std::string> refused;  // entries a status line reports as damaged
    } cases[] = {
        {"zip/bomb.zip", {}, {"bomba00.bin", "bomba39.bin"}},
        {"zip/nested.zip", {"dentro.txt"}, {"fuera.txt"}},
        {"zip/extra_overlap.zip", {"oculto.txt"}, {"visible.txt"}},
        {"zip/namediff.zip", {"uno.txt"}, {"d0s.txt"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.archive);
        std::string path = cyt::fixture(c.archive);
        EXPECT_EQ(run_unzip(path, nullptr, false).rc, CY_BAD_ARCHIVE) << "test";
        std::string target = cyt::scratch(std::string("overlap/") + c.archive);
        cyh::Recorder rec;
        cyh::NameArray none;
        UnzipRequest request = cyh::extract_request(path.c_str(), target.c_str(), none);
        EXPECT_EQ(cyt::dll().unzip(&request), CY_BAD_ARCHIVE) << "extract";
        std::vector<std::string> written;
        for (const auto &item : cyt::scan_tree(target))
            written.push_back(item.first);
        EXPECT_EQ(written, c.written);
        for (const std::string &name : c.refused) {
            bool reported = false;
            for (const std::string &line : rec.status)
                reported |= line.find("Error al extraer " + name) != std::string::npos;
            EXPECT_TRUE(reported) << name << "\n" << cyt::join(rec.status);
        }
    }
}

// One flipped bit in the compressed size of the first or a middle file of an archive made by
// zip: that file's data runs over the rest of the archive. It is the only one refused; every
// other file is extracted as unzip extracts it, and the result says the archive is damaged.
TEST(Cy32BadInput, AFlippedSizeRefusesOnlyItsEntry)
{
    for (const char *name : {"sizeflip_first", "sizeflip_middle"}) {
        SCOPED_TRACE(name);
        std::string base = cyt::fixture(std::string("zip/") + name);
        std::string entry = cyt::read_lines(base + ".entry").at(0);
        std::string target = cyt::scratch(std::string("sizeflip/") + name);
        cyh::Recorder rec;
        cyh::NameArray none;
        std::string archive = base + ".zip";
        UnzipRequest request = cyh::extract_request(archive.c_str(), target.c_str(), none);
        EXPECT_EQ(cyt::dll().unzip(&request), CY_BAD_ARCHIVE);
        EXPECT_EQ(cyt::join(cyt::compare_trees(base + ".tree", target)), "");
        int reports = 0;
        for (const std::string &line : rec.status)
            reports += line.find("Error al extraer ") != std::string::npos;
        EXPECT_EQ(reports, 1) << cyt::join(rec.status);
        EXPECT_NE(cyt::join(rec.status).find(entry), std::string::npos) << cyt::join(rec.status);
    }
}

// Every corpus file through every entry, whatever its real format: a cabinet given to the
// zip lister or an ARJ file given to the tar reader must be refused just as cleanly.
TEST(Cy32BadInput, EveryCorpusSampleThroughEveryEntry)
{
    const char *folders[] = {"zip", "gzip", "compress", "tar", "kwaj", "tiny", "cab-bad", "arj", "arc", "lzh"};
    const char *kinds[] = {"zip", "gz", "ms", "tar"};
    int files = 0;
    for (const char *folder : folders) {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA(cyt::corpus(std::string(folder) + "\\*").c_str(), &fd);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << folder;
        do {
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            std::string path = cyt::corpus(std::string(folder) + "\\" + fd.cFileName);
            for (const char *kind : kinds)
                exercise(kind, path, std::string(folder) + "-" + fd.cFileName + "-" + kind, false);
            ++files;
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    EXPECT_GT(files, 100);
}

}  // namespace
