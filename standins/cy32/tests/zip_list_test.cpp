// Listing: one entry callback per central-directory entry, in directory order, with the
// header and end record as stored and the name in ANSI, compared with what python3's
// zipfile reads from the same archives (make_fixtures.py writes its view to *.rows.tsv).
#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support.h"

namespace {

// Runs the DLL's unzip over real archives and compares what the callbacks recorded with expected
// values. list() makes one listing run and copies the results into a Listing, which outlives the
// Recorder they came from. Two tests need other settings, so they drive a Recorder and a request
// themselves. Expectations come from files beside the archives, from a corpus table or from the
// tests' own arrays, and hex() and num() bring them to a comparable form. Where rows are compared
// one by one, an ASSERT on their count comes first, because a mismatch would index past the end.
struct Listing {
    int rc = -1;
    std::vector<cyh::Row> rows;
    std::vector<std::string> status;
    std::vector<std::string> violations;
};

Listing list(const std::string &archive)
{
    // Not passed to the request, yet read after the call, so it has to exist before unzip runs and
    // until its fields are copied.
    cyh::Recorder rec;
    UnzipRequest request = cyh::list_request(archive.c_str());
    Listing out;
    out.rc = cyt::dll().unzip(&request);
    // The code comes back twice, as the return value and in the request, and both must agree on
    // every listing.
    EXPECT_EQ(out.rc, request.result) << archive;
    out.rows = rec.rows;
    out.status = rec.status;
    out.violations = rec.violations;
    return out;
}

// Two lower-case digits per byte: 0xE9 gives digits[14] and digits[9], "e9". The unsigned char
// matters, since a negative char would index before the table.
std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Decimal only, and text without leading digits gives 0, so hexadecimal columns need strtoul with
// base 16 instead.
unsigned long long num(const std::string &s)
{
    return std::strtoull(s.c_str(), nullptr, 10);
}

TEST(Cy32ZipList, RowsEqualPythonZipfile)
{
    auto zips = cyt::cases("zip");
    // Without a minimum, an empty case list would skip the loop and pass.
    ASSERT_GE(zips.size(), 10u);
    for (const cyt::Case &c : zips) {
        SCOPED_TRACE("case " + c.name);
        // Cuts exactly four characters, so "x.zip" and "x.exe" both become "x"; an extension of
        // another length would give wrong names for the expectation files.
        std::string base = c.path.substr(0, c.path.size() - 4);
        auto expected = cyt::read_lines(base + ".rows.tsv");
        ASSERT_FALSE(expected.empty());
        Listing got = list(c.path);
        // A self-extractor whose offsets were not fixed lists with a warning.
        EXPECT_EQ(got.rc, c.name == "sfx" ? CY_WARNING : CY_OK) << cyt::join(got.status);
        EXPECT_TRUE(got.violations.empty()) << cyt::join(got.violations);
        ASSERT_EQ(got.rows.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            auto f = cyt::split_tabs(expected[i]);
            // The fields are read up to f[13]; f[0] is not compared.
            ASSERT_EQ(f.size(), 14u);
            const cyh::Row &r = got.rows[i];
            SCOPED_TRACE("row " + std::to_string(i) + " " + r.name);
            EXPECT_EQ(r.index, static_cast<int>(i));
            EXPECT_EQ(r.total, static_cast<int>(expected.size()));
            // Compared as hex, so the check is on exact bytes and does not depend on a code page.
            EXPECT_EQ(hex(r.name), f[1]);
            EXPECT_EQ(r.host(), static_cast<int>(num(f[2])));
            EXPECT_EQ(r.version_made(), static_cast<int>(num(f[3])));
            EXPECT_EQ(r.version_needed(), num(f[4]));
            EXPECT_EQ(r.flags(), num(f[5]));
            EXPECT_EQ(r.method(), num(f[6]));
            EXPECT_EQ(r.dos_date(), num(f[7]));
            EXPECT_EQ(r.dos_time(), num(f[8]));
            EXPECT_EQ(r.crc(), num(f[9]));
            EXPECT_EQ(r.csize(), num(f[10]));
            EXPECT_EQ(r.usize(), num(f[11]));
            EXPECT_EQ(r.external(), num(f[12]));
            EXPECT_EQ(r.disk(), num(f[13]));
        }
        std::string end_hex = cyt::read_lines(base + ".end.hex").at(0);
        // Built with an explicit length because the record can contain zero bytes, where a plain C
        // string would end early.
        std::string got_end(reinterpret_cast<const char *>(got.rows[0].end.data()), got.rows[0].end.size());
        EXPECT_EQ(hex(got_end), end_hex);
    }
}

TEST(Cy32ZipList, StreamedArchiveCarriesDataDescriptorFlags)
{
    Listing got = list(cyt::fixture("zip/stream.zip"));
    ASSERT_EQ(got.rc, CY_OK);
    // Bit 3 of the flags says that the CRC and sizes follow the entry's data. One entry with it is
    // enough here.
    int with_descriptor = 0;
    for (const cyh::Row &r : got.rows)
        if (r.flags() & 0x0008)
            ++with_descriptor;
    EXPECT_GT(with_descriptor, 0);
}

TEST(Cy32ZipList, SplitSetEntriesSpanSeveralDisks)
{
    Listing got = list(cyt::fixture("zip/split.zip"));
    ASSERT_EQ(got.rc, CY_OK);
    int last_disk = 0;
    for (const cyh::Row &r : got.rows)
        last_disk = std::max<int>(last_disk, r.disk());
    // Zip disk numbers start at 0, so a value above 1 means some entry begins on the third part or
    // later.
    EXPECT_GT(last_disk, 1);
    EXPECT_GT(got.rows[0].end[0] | got.rows[0].end[1] << 8, 1);  // number of this disk
}

TEST(Cy32ZipList, WhereTheDirectoryIsDecidesTheCode)
{
    // Code and row count are checked together: a refused archive must deliver no rows, while
    // sfx.exe warns and still delivers all 14.
    struct Case {
        const char *archive;
        int rc;
        size_t rows;
    } cases[] = {
        {"zip/sfx.exe", CY_WARNING, 14},         // stub in front: offsets shifted, found
        {"zip/sfx_fixed.exe", CY_OK, 14},        // zip -A fixed the offsets
        {"zip/cdsize.zip", CY_BAD_ARCHIVE, 0},   // the directory is not where the end record says
        {"zip/cdsize.exe", CY_ZIP_IN_EXE, 0},    // the same behind an executable stub
        {"src/readme.txt", CY_NOT_ARCHIVE, 0},   // no end record at all
    };
    for (const Case &c : cases) {
        Listing got = list(cyt::fixture(c.archive));
        EXPECT_EQ(got.rc, c.rc) << c.archive << cyt::join(got.status);
        EXPECT_EQ(got.rows.size(), c.rows) << c.archive;
        // Warnings count too: a listing that succeeds with CY_WARNING must also have logged a
        // status line.
        if (c.rc != CY_OK) {
            EXPECT_FALSE(got.status.empty()) << c.archive << ": the reason is logged";
        }
    }
}

TEST(Cy32ZipList, EntryCallbackCanStopTheListing)
{
    cyh::Recorder rec;
    // Rows are numbered from 0 and the one that stops the run is recorded as well, so stopping at
    // 2 leaves rows 0, 1 and 2.
    rec.stop_entry_at = 2;
    // A named string keeps the c_str() pointer valid through the unzip call; a temporary would be
    // gone after the request was built.
    std::string path = cyt::fixture("zip/deflated.zip");
    UnzipRequest request = cyh::list_request(path.c_str());
    EXPECT_EQ(cyt::dll().unzip(&request), CY_STOPPED);
    EXPECT_EQ(rec.rows.size(), 3u);
}

TEST(Cy32ZipList, CommentGoesToTheCommentReceiver)
{
    struct {
        const char *archive;
        const char *comment;
    } cases[] = {
        {"zip/comment.zip", "Comentario del archivo\r\nsegunda linea"},  // zip -z stores CR LF
        {"zip/deflated.zip", ""},
    };
    for (auto &c : cases) {
        cyh::Recorder rec;
        std::string path = cyt::fixture(c.archive);
        UnzipRequest request = cyh::list_request(path.c_str());
        // The helper builds a listing request, so its mode is switched before the call.
        request.list_only = 0;
        request.comment_only = 1;
        EXPECT_EQ(cyt::dll().unzip(&request), CY_OK) << c.archive;
        // Checked apart from the text, because an empty comment must still reach the receiver and
        // would otherwise look like no call at all.
        EXPECT_TRUE(rec.comment_received) << c.archive;
        EXPECT_EQ(rec.comment, c.comment) << c.archive;
        EXPECT_TRUE(rec.rows.empty()) << c.archive;
    }
}

// The shared corpus: rows as python3's zipfile lists them (expected/zip.python-zipfile.tsv:
// archive, name, size, packed, crc32, method, date_time, flag_bits, comment_len). Names
// that the oracle wrote as hex or "#U" escapes are not compared.
TEST(Cy32ZipList, CorpusZipsEqualTheirExpectedListing)
{
    // Groups the lines by archive. Lines of one archive keep their file order, which must be the
    // directory order, as rows are matched by index.
    std::map<std::string, std::vector<std::vector<std::string>>> expected;
    for (const std::string &line : cyt::read_lines(cyt::corpus("expected/zip.python-zipfile.tsv"))) {
        auto f = cyt::split_tabs(line);
        // Skips the heading line, whose first column is the word "archive".
        if (f[0] != "archive")
            expected[f[0]].push_back(f);
    }
    ASSERT_GE(expected.size(), 25u);
    for (const auto &[archive, rows] : expected) {
        SCOPED_TRACE(archive);
        Listing got = list(cyt::corpus(archive));
        EXPECT_TRUE(got.violations.empty()) << cyt::join(got.violations);
        // rows[0] exists for each key, since a key is only created by adding a line to it.
        if (rows[0].size() < 3) {  // "#error ...": python could not read it either
            EXPECT_GE(got.rc, CY_ERROR);
            // The failure has to come from the archive, so codes in the out-of-memory range do not
            // count.
            EXPECT_FALSE(got.rc >= CY_NO_MEMORY && got.rc <= CY_NO_MEMORY_LAST);
            continue;
        }
        EXPECT_LE(got.rc, CY_WARNING) << cyt::join(got.status);
        ASSERT_EQ(got.rows.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto &f = rows[i];
            const cyh::Row &r = got.rows[i];
            SCOPED_TRACE("row " + std::to_string(i) + " " + f[1]);
            // A name made only of the characters 0-9 and a-f may be an escape, so "c3a9" is
            // skipped, and so would be a real file called "abc"; "file0" is compared because of
            // its "i". Only the name check is skipped, the other columns are still compared.
            bool plain = f[1].find("#U") == std::string::npos &&
                         f[1].find_first_not_of("0123456789abcdef") != std::string::npos;
            if (plain) {
                EXPECT_EQ(r.name, f[1]);
            }
            EXPECT_EQ(r.usize(), num(f[2]));
            EXPECT_EQ(r.csize(), num(f[3]));
            // This column and the flags are hexadecimal; num() would stop at the first letter,
            // reading "1a2b" as 1.
            EXPECT_EQ(r.crc(), std::strtoul(f[4].c_str(), nullptr, 16));
            EXPECT_EQ(r.method(), num(f[5]));
            EXPECT_EQ(cyh::dos_text(r.dos_date(), r.dos_time()), f[6]);
            EXPECT_EQ(r.flags(), std::strtoul(f[7].c_str(), nullptr, 16));
        }
    }
}

TEST(Cy32ZipList, CorpusSelfExtractorListsWithAWarning)
{
    Listing got = list(cyt::corpus("zip/test_read_format_zip_sfx"));
    EXPECT_EQ(got.rc, CY_WARNING);
    // An ASSERT, unlike the code check above it, because the next lines index both rows.
    ASSERT_EQ(got.rows.size(), 2u);
    EXPECT_EQ(got.rows[0].name, "file0");
    EXPECT_EQ(got.rows[1].name, "build.sh");
}

}  // namespace
