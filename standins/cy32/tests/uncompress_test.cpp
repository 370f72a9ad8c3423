// The uncompress entry: gzip (multi-member), Unix compress (9 to 16 bits, with and without
// block mode), SZDD and KWAJ (methods 0-4), and tar (GNU long names, ustar prefix, pax path),
// each compared with what Debian's tools make of the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "testing/fixtures.h"
#include "test_support.h"

namespace {

struct Outcome {
    int rc = -1;
    std::vector<std::string> status;
    std::vector<cyh::OverwriteQuestion> questions;
    std::vector<std::string> violations;
    std::vector<uint64_t> progress;
};

// The callback runs after the request has its defaults and before the call, so whatever it sets in
// the request or in the recorder's answer script takes effect for that one run. The name array,
// request and recorder are locals that stay alive until the library has returned.
template <typename Prepare>
Outcome uncompress(int type, const std::string &archive, const char *target, const std::vector<std::string> &names,
                   Prepare prepare)
{
    cyh::Recorder rec;
    cyh::NameArray name_array(names);
    UnzipRequest request = cyh::uncompress_request(type, archive.c_str(), target, name_array);
    prepare(request, rec);
    Outcome out;
    out.rc = cyt::dll().uncompress(&request);
    // The library reports its result twice, as return value and in the request. Checking here
    // makes every run through this helper prove that the two agree.
    EXPECT_EQ(out.rc, request.result);
    out.status = rec.status;
    out.questions = rec.questions;
    out.violations = rec.violations;
    out.progress = rec.progress;
    return out;
}

// Plain run without adjustments. With the default empty name list a single-file archive gets an
// output name chosen by the library, and a tar archive is extracted whole.
Outcome uncompress(int type, const std::string &archive, const char *target, const std::vector<std::string> &names = {})
{
    return uncompress(type, archive, target, names, [](UnzipRequest &, cyh::Recorder &) {});
}

// Both "gz" and "z" map to CY_TYPE_GZIP, so the type alone does not tell the library whether the
// data is gzip or Unix compress.
int type_of(const std::string &kind)
{
    return kind == "ms" ? CY_TYPE_MSCOMPRESS : kind == "tar" ? CY_TYPE_TAR : CY_TYPE_GZIP;
}

// FILETIME counts 100-nanosecond ticks in two 32-bit halves. Joining them and dividing by
// 10,000,000 drops the fraction, so two times within the same second compare equal.
uint64_t seconds(const FILETIME &ft)
{
    return ((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) / 10000000ull;
}

// The structure is zeroed first, so a path that cannot be queried gives time zero instead of stack
// contents.
FILETIME file_time(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

const uint64_t kUnixEpoch = 11644473600ull;  // 1970 in FILETIME seconds

TEST(Cy32Uncompress, SingleFilesEqualTheDebianTools)
{
    for (const std::string kind : {"gz", "z", "ms"}) {
        // An empty case list would let the loop below pass without testing anything, so it counts
        // as a failure.
        ASSERT_FALSE(cyt::cases(kind).empty()) << kind;
        for (const cyt::Case &c : cyt::cases(kind)) {
            // This KWAJ method has no successful output to compare.
            // DamageAndUnsupportedMethodsAreReported expects CY_UNSUPPORTED for it.
            if (c.name == "method3.kw_")
                continue;
            SCOPED_TRACE(c.kind + "/" + c.name);
            std::string target = cyt::scratch("single/" + c.kind + "/" + c.name);
            // For a single-file format the one name given is the name of the output file, not a
            // filter on the contents.
            Outcome out = uncompress(type_of(kind), c.path, target.c_str(), {"salida.bin"});
            EXPECT_EQ(out.rc, CY_OK) << cyt::join(out.status);
            EXPECT_TRUE(out.violations.empty()) << cyt::join(out.violations);
            std::string got = cyt::read_file(target + "\\salida.bin");
            std::string want = cyt::read_file(c.path + ".expected");
            EXPECT_EQ(got.size(), want.size());
            // Compared as a plain bool so that a mismatch does not print whole binary files. The
            // size check before it already gives a readable hint.
            EXPECT_TRUE(got == want);
            // Test mode decodes the same and writes nothing.
            EXPECT_EQ(uncompress(type_of(kind), c.path, nullptr, {"salida.bin"}).rc, CY_OK);
        }
    }
}

TEST(Cy32Uncompress, OutputNameWithoutARowName)
{
    struct Case {
        const char *archive;
        int type;
        const char *name;
    } cases[] = {
        {"gz/readme.txt.gz", CY_TYPE_GZIP, "readme.txt"},  // the name gzip stored
        {"gz/mixed.bin.gz", CY_TYPE_GZIP, "mixed.bin"},    // gzip -n: the archive's name less ".gz"
        {"z/b12.Z", CY_TYPE_GZIP, "b12"},
        {"ms/setup.da_", CY_TYPE_MSCOMPRESS, "setup.da"},   // mscompress leaves the last character out
        {"ms/stored.kw_", CY_TYPE_MSCOMPRESS, "stored.dat"}, // KWAJ stored name and extension
        {"ms/xor.kw_", CY_TYPE_MSCOMPRESS, "xor.kw"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.archive);
        std::string target = cyt::scratch(std::string("names/") + c.archive);
        Outcome out = uncompress(c.type, cyt::fixture(c.archive), target.c_str());
        EXPECT_EQ(out.rc, CY_OK) << cyt::join(out.status);
        auto tree = cyt::scan_tree(target);
        // Exactly one item proves that nothing else was written, and it must hold before begin()
        // is dereferenced, since an empty map has no first element.
        ASSERT_EQ(tree.size(), 1u);
        EXPECT_EQ(tree.begin()->first, c.name);
    }
}

TEST(Cy32Uncompress, GzipTimeComesFromTheStampThenTheHeader)
{
    // As Unix seconds this is 2020-01-02 03:04:05 UTC.
    const uint64_t winter = 1577934245ull;  // the time make_fixtures.py gave readme.txt
    std::string archive = cyt::fixture("gz/readme.txt.gz");
    struct Case {
        const char *what;
        // A DOS date and time: years since 1980 from bit 25, month from bit 21, day from 16, hour
        // from 11, minute from 5, and half the seconds in the low bits. So 21 gives 2001 and 3
        // gives 6 seconds. The value is local time, so the expected UTC second holds only where
        // the run uses the zone named below. Zero means that no stamp is given.
        uint32_t stamp;
        uint64_t unix_seconds;  // 0: the archive file's own time
        const char *file;
    } cases[] = {
        // 2001-02-03 04:05:06 local (Europe/Madrid, +1 in winter) = 03:05:06 UTC.
        {"stamp", (21u << 25 | 2u << 21 | 3u << 16 | 4u << 11 | 5u << 5 | 3u), 981169506ull, "gz/readme.txt.gz"},
        {"header time", 0, winter, "gz/readme.txt.gz"},
        {"no header time", 0, 0, "gz/mixed.bin.gz"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string target = cyt::scratch(std::string("gztime/") + c.what);
        Outcome out = uncompress(CY_TYPE_GZIP, cyt::fixture(c.file), target.c_str(), {"out"},
                                 [&](UnzipRequest &r, cyh::Recorder &) { r.single_stamp = c.stamp; });
        ASSERT_EQ(out.rc, CY_OK);
        // Unix seconds are moved to the 1601 base of FILETIME: 1577934245 + 11644473600 =
        // 13222407845. A zero in the table takes the archive's own file time instead.
        uint64_t want = c.unix_seconds ? c.unix_seconds + kUnixEpoch : seconds(file_time(cyt::fixture(c.file)));
        EXPECT_EQ(seconds(file_time(target + "\\out")), want);
    }
}

TEST(Cy32Uncompress, DamageAndUnsupportedMethodsAreReported)
{
    struct Case {
        const char *archive;
        int type;
        int rc;
    } cases[] = {
        {"gz/badcrc.gz", CY_TYPE_GZIP, CY_ERROR},
        {"ms/method3.kw_", CY_TYPE_MSCOMPRESS, CY_UNSUPPORTED},
        {"zip/deflated.zip", CY_TYPE_GZIP, CY_NOT_ARCHIVE},
        {"zip/deflated.zip", CY_TYPE_MSCOMPRESS, CY_NOT_ARCHIVE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.archive);
        // Both modes must return the same code, since damage has to be found by decoding and not
        // by writing.
        for (bool testing : {true, false}) {
            // The suffix gives each mode its own folder. Two rows share zip/deflated.zip, which
            // works because scratch hands back an empty folder each time.
            std::string target = cyt::scratch(std::string("damage/") + c.archive + (testing ? "/t" : "/x"));
            Outcome out = uncompress(c.type, cyt::fixture(c.archive), testing ? nullptr : target.c_str(), {"out"});
            EXPECT_EQ(out.rc, c.rc) << cyt::join(out.status);
            EXPECT_FALSE(out.status.empty());
            EXPECT_TRUE(cyt::scan_tree(target).empty()) << "a failed file is not left behind";
        }
    }
}

TEST(Cy32Uncompress, OverwriteQuestionCarriesBothFilesAndItsAnswerCounts)
{
    std::string archive = cyt::fixture("gz/readme.txt.gz");
    // Refusing keeps the old file and still counts as success, while cancelling also keeps it but
    // ends the run with CY_STOPPED.
    struct Case {
        int answer;
        int rc;
        bool replaced;
    } cases[] = {{CY_ASK_NO, CY_OK, false}, {CY_ASK_YES, CY_OK, true}, {CY_ASK_YES_TO_ALL, CY_OK, true},
                 {CY_ASK_CANCEL, CY_STOPPED, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        std::string target = cyt::scratch("gzask/" + std::to_string(c.answer));
        std::string file = target + "\\readme.txt";
        // The first run puts the file in place. Without it the second run would have nothing to
        // ask about.
        ASSERT_EQ(uncompress(CY_TYPE_GZIP, archive, target.c_str(), {"readme.txt"}).rc, CY_OK);
        HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD wrote = 0;
        WriteFile(h, "old", 3, &wrote, nullptr);
        // The handle was opened with share mode 0, so it must be closed before the library can
        // open the same file.
        CloseHandle(h);
        Outcome out = uncompress(CY_TYPE_GZIP, archive, target.c_str(), {"readme.txt"},
                                 [&](UnzipRequest &, cyh::Recorder &rec) { rec.ask_answers = {c.answer}; });
        EXPECT_EQ(out.rc, c.rc);
        // One question exactly, and a hard stop otherwise, because the next checks read
        // questions[0].
        ASSERT_EQ(out.questions.size(), 1u);
        EXPECT_EQ(out.questions[0].path, file);
        // The three bytes of "old" written above, not the size from the first extraction.
        EXPECT_EQ(out.questions[0].old_size, 3u);
        // The top seven bits count years from 1980, so 40 stands for the year of the time in the
        // gzip header.
        EXPECT_EQ(out.questions[0].new_datetime >> 25, 40u) << "2020 in the DOS date";
        EXPECT_EQ(cyt::read_file(file) != "old", c.replaced);
    }
}

// Members as python3's tarfile lists them: regular files equal tar's own extraction (bytes,
// time, read-only), folders exist, links and other types are skipped.
void check_tar_members(const std::string &members_file, const std::string &tree, const std::string &target,
                       const std::set<std::string> &only = {})
{
    // Collected while walking the member list and used in reverse at the end: the first loop finds
    // missing or wrong files, the last one finds files that should not be there.
    std::set<std::string> expected_files;
    for (const std::string &line : cyt::read_lines(members_file)) {
        auto f = cyt::split_tabs(line);
        std::string name = f[1];
        std::string win = name;
        std::replace(win.begin(), win.end(), '/', '\\');
        // An empty set selects every member. Otherwise the name must match exactly, in the
        // archive's own spelling with forward slashes.
        bool wanted = only.empty() || only.count(name);
        std::string ours = target + "\\" + win;
        // A file that was not wanted never enters expected_files, so the scan at the end fails if
        // it was extracted anyway.
        if (f[0] == "file" && wanted) {
            expected_files.insert(win);
            EXPECT_EQ(cyt::read_file(ours), cyt::read_file(tree + "\\" + win)) << name;
            EXPECT_EQ(seconds(file_time(ours)), seconds(file_time(tree + "\\" + win))) << name;
            DWORD ours_ro = GetFileAttributesA(ours.c_str()) & FILE_ATTRIBUTE_READONLY;
            DWORD tar_ro = GetFileAttributesA((tree + "\\" + win).c_str()) & FILE_ATTRIBUTE_READONLY;
            EXPECT_EQ(ours_ro, tar_ro) << name;
        } else if (f[0] == "dir" && wanted) {
            EXPECT_TRUE(cyt::is_folder(ours)) << name;
        } else if (f[0] == "other") {
            EXPECT_FALSE(cyt::exists(ours)) << name << " is a link and is skipped";
        }
    }
    for (const auto &item : cyt::scan_tree(target)) {
        // Folders are passed over, because extracting a selected file also creates its parents.
        if (!item.second.folder) {
            EXPECT_TRUE(expected_files.count(item.first)) << "unexpected " << item.first;
        }
    }
}

TEST(Cy32Uncompress, TarArchivesEqualTarExtract)
{
    for (const cyt::Case &c : cyt::cases("tar")) {
        SCOPED_TRACE(c.name);
        std::string target = cyt::scratch("tar/" + c.name);
        Outcome out = uncompress(CY_TYPE_TAR, c.path, target.c_str());
        EXPECT_EQ(out.rc, CY_OK) << cyt::join(out.status);
        // Drops the four characters of ".tar", so tar/gnu.tar leads to tar/gnu.members.tsv and
        // tar/gnu.tree.
        std::string base = c.path.substr(0, c.path.size() - 4);
        check_tar_members(base + ".members.tsv", base + ".tree", target);
        EXPECT_EQ(uncompress(CY_TYPE_TAR, c.path, nullptr).rc, CY_OK);
    }
}

// A disk that fills up inside a file larger than the library's write block: the run ends with a
// write error and the part written of that file is removed; the file before it stays whole.
TEST(Cy32Uncompress, DiskFullInsideABigTarFileRemovesThePart)
{
    std::string target = cyt::scratch("tar/bigfull");
    SetEnvironmentVariableA("CY32_FAULT_WRITE_LIMIT", "2000000");
    Outcome out = uncompress(CY_TYPE_TAR, cyt::fixture("tar/big.tar"), target.c_str());
    // A null value deletes the variable. This comes straight after the call so that later tests in
    // the same process run without the limit.
    SetEnvironmentVariableA("CY32_FAULT_WRITE_LIMIT", nullptr);
    EXPECT_EQ(out.rc, CY_WRITE_ERROR) << cyt::join(out.status);
    EXPECT_FALSE(cyt::exists(target + "\\b.bin"));
    EXPECT_TRUE(cyt::exists(target + "\\a.txt"));
}

TEST(Cy32Uncompress, TarNamedEntriesOnly)
{
    // The name has 5 + 60 + 1 + 70 + 4 = 140 characters, more than the 100 bytes of a tar header's
    // name field. The gnu archive therefore needs a long-name entry and the ustar one needs the
    // prefix field.
    std::string long_name = "tdir/" + std::string(60, 'x') + "/" + std::string(70, 'y') + ".txt";
    for (const char *format : {"gnu", "ustar"}) {
        SCOPED_TRACE(format);
        std::string target = cyt::scratch(std::string("tarnames/") + format);
        std::string base = cyt::fixture(std::string("tar/") + format);
        // The first name differs from the member in case and separators, and the second reaches
        // the long name through wildcards.
        Outcome out = uncompress(CY_TYPE_TAR, base + ".tar", target.c_str(), {"TDIR\\A.TXT", "tdir/x*/*"});
        EXPECT_EQ(out.rc, CY_OK) << cyt::join(out.status);
        check_tar_members(base + ".members.tsv", base + ".tree", target, {"tdir/a.txt", long_name});
    }
}

TEST(Cy32Uncompress, CorpusGzipAndCompressSamples)
{
    for (const char *kind : {"gzip", "compress"}) {
        for (const std::string &line : cyt::read_lines(cyt::fixture(std::string("corpus/") + kind + ".tsv"))) {
            auto f = cyt::split_tabs(line);
            SCOPED_TRACE(f[0]);
            // The exit code of the reference tool picks the expectation: 0 is success, 2 a warning
            // with full output, and anything else a failure that leaves no file.
            int tool_exit = std::atoi(f[1].c_str());
            std::string target = cyt::scratch(std::string("corpus/") + f[0]);
            Outcome out = uncompress(CY_TYPE_GZIP, cyt::corpus(std::string(kind) + "/" + f[0]), target.c_str(), {"out"});
            std::string want = cyt::read_file(cyt::fixture("corpus/" + f[0] + ".expected"));
            if (tool_exit == 0) {
                EXPECT_EQ(out.rc, CY_OK) << cyt::join(out.status);
                EXPECT_TRUE(cyt::read_file(target + "\\out") == want);
            } else if (tool_exit == 2) {  // gzip's warning: trailing garbage ignored
                EXPECT_EQ(out.rc, CY_WARNING) << cyt::join(out.status);
                EXPECT_TRUE(cyt::read_file(target + "\\out") == want);
            } else {
                // The tool's exit code does not say which failure occurred, so any code from
                // CY_ERROR upward is accepted.
                EXPECT_GE(out.rc, CY_ERROR) << cyt::join(out.status);
                EXPECT_FALSE(cyt::exists(target + "\\out"));
            }
        }
    }
}

TEST(Cy32Uncompress, CorpusTarSamples)
{
    for (const std::string &line : cyt::read_lines(cyt::fixture("corpus/tar.tsv"))) {
        auto f = cyt::split_tabs(line);
        SCOPED_TRACE(f[0]);
        std::string target = cyt::scratch("corpus/" + f[0]);
        Outcome out = uncompress(CY_TYPE_TAR, cyt::corpus("tar/" + f[0]), target.c_str());
        // A sample that tar itself rejects only has to fail here too; its contents are not
        // compared.
        if (f[1] != "0") {
            EXPECT_GE(out.rc, CY_ERROR) << cyt::join(out.status);
            continue;
        }
        EXPECT_LE(out.rc, CY_WARNING) << cyt::join(out.status);
        std::string tree = cyt::fixture("corpus/" + f[0] + ".tree");
        // Folders are taken from tar's own tree and regular files from the member list below, so
        // other kinds of item in the tree are not demanded.
        for (const auto &item : cyt::scan_tree(tree)) {
            if (item.second.folder) {
                EXPECT_TRUE(cyt::is_folder(target + "\\" + item.first)) << item.first;
            }
        }
        for (const std::string &member : cyt::read_lines(cyt::fixture("corpus/" + f[0] + ".members.tsv"))) {
            auto m = cyt::split_tabs(member);
            std::string win = m[1];
            std::replace(win.begin(), win.end(), '/', '\\');
            EXPECT_EQ(cyt::read_file(target + "\\" + win), cyt::read_file(tree + "\\" + win)) << m[1];
            // Equal contents alone do not show that an empty member was created, so existence is
            // checked on its own.
            EXPECT_TRUE(cyt::exists(target + "\\" + win)) << m[1];
        }
    }
}

// The corpus KWAJ files are stored (method 0) and differ in their name and extension
// fields. A four-character extension without its NUL is a damaged header; the others give
// the bytes from the header's data offset to the end of the file.
TEST(Cy32Uncompress, CorpusKwajSamples)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(cyt::corpus("kwaj\\*.kwj").c_str(), &fd);
    // The loop body uses the first match before asking for another, so the search must have found
    // one.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    int seen = 0;
    do {
        std::string name = fd.cFileName;
        SCOPED_TRACE(name);
        std::string target = cyt::scratch("kwaj/" + name);
        Outcome out = uncompress(CY_TYPE_MSCOMPRESS, cyt::corpus("kwaj/" + name), target.c_str(), {"out"});
        std::string data = cyt::read_file(cyt::corpus("kwaj/" + name));
        // A '4' as third character marks the files with the four-character extension. The index is
        // in range because each match ends in ".kwj" and so has at least four characters.
        bool damaged = name == "empty.kwj" || name == "blank.kwj" || name[2] == '4';
        if (damaged) {
            EXPECT_GE(out.rc, CY_ERROR);
            EXPECT_FALSE(cyt::exists(target + "\\out"));
        } else {
            EXPECT_EQ(out.rc, CY_OK) << cyt::join(out.status);
            // Bytes 10 and 11 hold the data offset, low byte first: 0x12 and 0x01 give 0x112, or
            // 274. The casts matter because a plain char may be signed, and a byte such as 0x90
            // would turn negative and spoil the sum.
            size_t offset = static_cast<unsigned char>(data[10]) | static_cast<unsigned char>(data[11]) << 8;
            EXPECT_EQ(cyt::read_file(target + "\\out"), data.substr(offset));
        }
        ++seen;
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    // A fixed count, so that samples missing from the corpus folder are noticed instead of
    // silently shrinking the test.
    EXPECT_EQ(seen, 32);
}

}  // namespace
