// Replacing existing files: an entry that fails (bad CRC, stopped halfway) must leave the file
// it was to replace as it was, attributes included, and no temporary beside it; one that ends
// well replaces it. Fixtures: the flipped zips and the gzip with a damaged CRC of
// make_fixtures.py.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Leaves a three-byte file with the given attributes at the path. It returns void because
// ASSERT_NE can only be used in such functions.
void write_old(const std::string &path, DWORD attributes)
{
    // Windows refuses CREATE_ALWAYS on an existing read-only or hidden file, so the attributes are
    // cleared first. When there is no file yet this call fails without consequence.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD wrote = 0;
    WriteFile(h, "old", 3, &wrote, nullptr);
    CloseHandle(h);
    SetFileAttributesA(path.c_str(), attributes);
}

// Each case plants an old file where the entry will land, runs one extraction of that entry and
// checks four things: the result code, how often the replace question came, the content and
// attributes of the file, and that nothing else lies in its folder.
TEST(Cy32Replace, AFailedEntryLeavesTheFileItWasToReplace)
{
    struct Case {
        const char *what;
        int type;  // 0: the unzip entry, else the uncompress type
        const char *archive;
        const char *entry;  // as requested
        const char *file;   // below the target
        DWORD attributes;   // of the old file
        int rc;
        bool replaced;
    } cases[] = {
        {"deflated, bad CRC", 0, "zip/deflated_flip.zip", "src/docs/guide.txt", "src\\docs\\guide.txt",
         FILE_ATTRIBUTE_NORMAL, CY_ERROR, false},
        {"stored, bad CRC", 0, "zip/stored_flip.zip", "src/bin/noise.bin", "src\\bin\\noise.bin", FILE_ATTRIBUTE_NORMAL,
         CY_ERROR, false},
        {"read-only, agreed, bad CRC", 0, "zip/deflated_flip.zip", "src/docs/guide.txt", "src\\docs\\guide.txt",
         FILE_ATTRIBUTE_READONLY, CY_ERROR, false},
        {"hidden, agreed, bad CRC", 0, "zip/deflated_flip.zip", "src/docs/guide.txt", "src\\docs\\guide.txt",
         FILE_ATTRIBUTE_HIDDEN, CY_ERROR, false},
        {"gzip, bad CRC", CY_TYPE_GZIP, "gz/badcrc.gz", "readme.txt", "readme.txt", FILE_ATTRIBUTE_NORMAL, CY_ERROR,
         false},
        {"stopped halfway", 0, "zip/stored.zip", "src/bin/noise.bin", "src\\bin\\noise.bin", FILE_ATTRIBUTE_NORMAL,
         CY_STOPPED, false},
        {"good entry", 0, "zip/deflated.zip", "src/docs/guide.txt", "src\\docs\\guide.txt", FILE_ATTRIBUTE_NORMAL,
         CY_OK, true},
        {"read-only, agreed, good entry", 0, "zip/deflated.zip", "src/docs/guide.txt", "src\\docs\\guide.txt",
         FILE_ATTRIBUTE_READONLY, CY_OK, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string target = cyt::scratch(std::string("replace/") + c.what);
        std::string file = target + "\\" + c.file;
        std::string folder = file.substr(0, file.find_last_of('\\'));
        // Makes the folders between the target and the file's own folder. For "src\docs\guide.txt"
        // the search starts past the separator that follows the target, finds the one after "src"
        // and creates that; the line after the loop creates "docs". For a file directly in the
        // target the loop does nothing.
        for (size_t at = target.size(); (at = folder.find('\\', at + 1)) != std::string::npos;)
            CreateDirectoryA(folder.substr(0, at).c_str(), nullptr);
        CreateDirectoryA(folder.c_str(), nullptr);
        write_old(file, c.attributes);

        cyh::Recorder rec;
        rec.replace_answers = {CY_OVERWRITE_YES};
        // The first progress call goes through and the second answers stop, so the entry is
        // interrupted after work on it has begun.
        rec.stop_progress_at = c.rc == CY_STOPPED ? 2 : -1;
        cyh::NameArray names({c.entry});
        std::string archive = cyt::fixture(c.archive);
        UnzipRequest request = c.type == 0 ? cyh::extract_request(archive.c_str(), target.c_str(), names)
                                           : cyh::uncompress_request(c.type, archive.c_str(), target.c_str(), names);
        request.overwrite = 1;
        int rc = c.type == 0 ? cyt::dll().unzip(&request) : cyt::dll().uncompress(&request);
        EXPECT_EQ(rc, c.rc) << cyt::join(rec.status);
        // Even with overwrite set, a read-only or hidden file must raise the replace question
        // exactly once, and a normal file must not raise it.
        EXPECT_EQ(rec.replace_paths.size(), c.attributes == FILE_ATTRIBUTE_NORMAL ? 0u : 1u);

        EXPECT_EQ(cyt::read_file(file) != "old", c.replaced);
        if (!c.replaced) {
            DWORD now = GetFileAttributesA(file.c_str());
            // FILE_ATTRIBUTE_NORMAL is masked out because it stands for no other attribute: a
            // normal old file expects 0 here. Further bits, such as the archive attribute, are not
            // compared.
            EXPECT_EQ(now & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), c.attributes & ~FILE_ATTRIBUTE_NORMAL);
        }
        auto left = cyt::scan_tree(folder);
        EXPECT_EQ(left.size(), 1u) << "a temporary was left beside the file";
    }
}

}  // namespace
