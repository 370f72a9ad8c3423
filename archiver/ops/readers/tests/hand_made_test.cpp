// Hand-made headers: the cases no archiver writes (hostile sizes, refused flags, names that must
// be asked for) and the corrections to the stored layout (ustar prefix, KWAJ length flag, ARC
// type 1), each built here byte by byte.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "reader_test_support.h"
#include "reader_util.h"
#include "testing/fixtures.h"

using namespace readers_test;

namespace {

// Writes the low 16 bits of v in place, low byte first: 0xBEEF at 23 gives EF at 23 and BE at 24.
// The string must already hold at + 2 bytes, since it is not grown here.
void put16(std::string &s, size_t at, unsigned v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Two put16 calls, low half first, so 0x12345678 is stored as 78 56 34 12. The string must already
// reach at + 4.
void put32(std::string &s, size_t at, uint32_t v)
{
    put16(s, at, v & 0xFFFF);
    put16(s, at + 2, v >> 16);
}

std::string le16(unsigned v)
{
    std::string s(2, '\0');
    put16(s, 0, v);
    return s;
}

// The appending counterpart of put32, for headers built by joining strings; put32 itself fills
// fields of a string sized beforehand.
std::string le32(uint32_t v)
{
    std::string s(4, '\0');
    put32(s, 0, v);
    return s;
}

// ---- ARC

std::string arc_header(int type, const std::string &name, uint32_t packed, uint32_t original)
{
    // Type 1 headers stop at 25 bytes because they have no original-size field; the others carry
    // it in bytes 25 to 28.
    std::string h(type == 1 ? 25 : 29, '\0');
    h[0] = 0x1A;
    h[1] = static_cast<char>(type);
    // A name of 13 bytes or more fills the field and leaves no NUL, which the "name without NUL"
    // case relies on. A shorter one is ended by the zero fill.
    memcpy(&h[2], name.data(), name.size() < 13 ? name.size() : 13);
    put32(h, 15, packed);
    put16(h, 19, (41 << 9) | (7 << 5) | 15);   // 2021-07-15
    put16(h, 23, 0xBEEF);
    // For type 1 this write would run past the 25-byte string.
    if (type != 1)
        put32(h, 25, original);
    // The filler is as long as the packed size says, so a header appended after this string starts
    // exactly where the lister will look for it.
    return h + std::string(packed, 'x');
}

// Each case pairs the bytes with the expected result text and row count. A failure does not
// discard earlier rows: when the data is cut after the 29 header bytes plus one of three data
// bytes, the row still counts although the result is fail:598. A cut at 20 bytes, inside the
// header, gives no row.
TEST(HandMade, ArcHeaders)
{
    // The length is given because a plain C string would stop before the NUL and lose the second
    // byte of the end marker.
    const std::string end("\x1A\0", 2);
    struct {
        const char *what;
        std::string bytes;
        const char *result;
        size_t rows;
    } cases[] = {
        {"two entries", arc_header(2, "A.TXT", 3, 3) + arc_header(8, "B.TXT", 4, 10) + end, "ok", 2},
        {"type 1 is 25 bytes, stored", arc_header(1, "OLD.TXT", 5, 0) + arc_header(2, "NEXT", 1, 1) + end, "ok", 2},
        {"folder header", arc_header(2, "A.TXT", 3, 3) + arc_header(30, "DIR", 0, 0) + end, "fail:600", 1},
        {"information headers give no row", arc_header(20, "INFO", 4, 4) + arc_header(2, "A", 1, 1) + end, "ok", 1},
        {"name without NUL", arc_header(2, "ABCDEFGHIJKLMNOP", 1, 1) + end, "ok", 1},
        {"no marker", "PK\3\4" + std::string(40, '\0'), "fail:599", 0},
        {"empty file", "", "fail:598", 0},
        {"data runs past the end", arc_header(2, "A", 3, 3).substr(0, 29) + "x", "fail:598", 1},
        {"header cut short", arc_header(2, "A", 3, 3).substr(0, 20), "fail:598", 0},
    };
    for (auto &c : cases) {
        listing got = list_bytes(4, c.bytes);
        EXPECT_EQ(result_text(got.result), c.result) << c.what;
        EXPECT_EQ(got.rows.size(), c.rows) << c.what;
    }
    // The cases below are picked by position, so a new case belongs at the end of the table, or
    // these indexes must move with it.
    listing got = list_bytes(4, cases[1].bytes);
    ASSERT_EQ(got.rows.size(), 2u);
    EXPECT_EQ(got.rows[0].name, "OLD.TXT");
    // A type 1 header has no original size, so the packed size of 5 is expected here. The next
    // header then starts at 25 + 5 = 30; assuming 29 header bytes would miss it.
    EXPECT_EQ(got.rows[0].size, 5);
    EXPECT_EQ(got.rows[0].crc, 0xBEEFu);
    EXPECT_EQ(got.rows[1].name, "NEXT") << "type 1's header ends at 25 bytes";
    got = list_bytes(4, cases[4].bytes);
    ASSERT_EQ(got.rows.size(), 1u);
    EXPECT_EQ(got.rows[0].name, "ABCDEFGHIJKLM") << "13 bytes at most";
}

// ---- ARJ

// One header: basic header of `basic` bytes (fields set by the caller through `fill`), its CRC,
// then the extended headers given.
std::string arj_header(std::string basic, const std::string &extended = le16(0))
{
    // The CRC covers the basic header alone, not the id and size before it. For the name A.TXT the
    // basic header is 30 + 5 + 2 = 37 bytes, and the whole is 2 + 2 + 37 + 4 + 2 = 47 with the
    // default empty extended chain, which is just a zero size.
    return le16(0xEA60) + le16(static_cast<unsigned>(basic.size())) + basic +
           le32(crc32_of(reinterpret_cast<const unsigned char *>(basic.data()), basic.size())) + extended;
}

// Builds 30 fixed bytes, then the name and an empty comment, each ended by a NUL. Packed and
// original size get the same value, as for stored data; the caller appends the data itself after
// arj_header has wrapped this.
std::string arj_basic(const std::string &name, int flags, uint32_t packed, int file_type = 0)
{
    std::string b(30, '\0');
    b[0] = 30;
    b[3] = 0;   // MS-DOS
    b[4] = static_cast<char>(flags);
    b[6] = static_cast<char>(file_type);
    // A DOS stamp with the date in the high half: 1980 + 41, month 7, day 15, then 12:20 and 15
    // two-second units, so 2021-07-15 12:20:30.
    put32(b, 8, (41u << 25) | (7u << 21) | (15u << 16) | (12u << 11) | (20u << 5) | 15u);
    put32(b, 12, packed);
    put32(b, 16, packed);
    put32(b, 20, 0x12345678);
    put16(b, 26, 0x21);   // read-only, archive
    return b + name + std::string(1, '\0') + std::string(1, '\0');
}

std::string arj_main()
{
    return arj_header(arj_basic("MAIN.ARJ", 0, 0, 2));
}

// The archive ends with a header id followed by a basic size of zero, with no CRC or extended
// headers after it.
std::string arj_end()
{
    return le16(0xEA60) + le16(0);
}

TEST(HandMade, ArjHeaders)
{
    std::string file = arj_header(arj_basic("A.TXT", 0, 3)) + "abc";
    std::string big_basic = arj_basic("BIG", 0, 0);
    // One byte over the 2600 that a basic header may have. Its case stores 0 as the CRC and still
    // expects 407 rather than 409, so the size has to be refused before the CRC is looked at.
    big_basic.resize(2601, 'x');
    std::string bad_crc = arj_header(arj_basic("A.TXT", 0, 0));
    // Byte 10 is byte 6 of the basic header, after the 2-byte id and 2-byte size. It changes after
    // the CRC was computed, so the stored CRC no longer matches.
    bad_crc[10] ^= 1;
    // The largest size a 16-bit field can hold, then that many bytes, 4 bytes in the place of the
    // extended header's CRC, and a zero size ending the chain. Those 4 bytes are plain filler and
    // the case expects ok, so the lister must step over them without checking.
    std::string huge_ext = arj_header(arj_basic("EXT.TXT", 0, 0), le16(65535) + std::string(65535 + 4, 'e') + le16(0));
    struct {
        const char *what;
        std::string bytes;
        const char *result;
        size_t rows;
    } cases[] = {
        {"one entry", arj_main() + file + arj_end(), "ok", 1},
        {"junk before the main header", std::string(1000, 'j') + arj_main() + file + arj_end(), "ok", 1},
        {"no main header", std::string(5000, 'j'), "fail:335", 0},
        {"basic size 2601", arj_main() + file + le16(0xEA60) + le16(2601) + big_basic + le32(0), "fail:407", 1},
        {"wrong id", arj_main() + file + le16(0xEA61) + le16(0), "fail:407", 1},
        {"header CRC", arj_main() + bad_crc + arj_end(), "fail:409", 0},
        {"cut inside a header", arj_main() + file + arj_header(arj_basic("B", 0, 0)).substr(0, 20), "fail:408", 1},
        {"end marker missing", arj_main() + file, "fail:408", 1},
        {"extended header of 65,535 bytes", arj_main() + huge_ext + file + arj_end(), "ok", 2},
        {"extended header past the end", arj_main() + arj_header(arj_basic("E", 0, 0), le16(65535) + "short"),
         "fail:408", 0},
        {"garbled entry", arj_main() + arj_header(arj_basic("G.TXT", 1, 0)) + arj_end(), "ok", 1},
        {"only a continued part", arj_main() + arj_header(arj_basic("PART", 8, 3)) + "abc" + arj_end(), "fail:1433", 0},
    };
    for (auto &c : cases) {
        listing got = list_bytes(3, c.bytes);
        EXPECT_EQ(result_text(got.result), c.result) << c.what;
        EXPECT_EQ(got.rows.size(), c.rows) << c.what;
    }
    // Cases 0, 10 and 11 are looked up by position here and below; keep the indexes in step with
    // the table.
    listing got = list_bytes(3, cases[0].bytes);
    ASSERT_EQ(got.rows.size(), 1u);
    const archive_row &r = got.rows[0];
    EXPECT_EQ(r.name, "A.TXT");
    EXPECT_EQ(r.crc, 0x12345678u) << "the file CRC";
    // The header stores 0x21 at byte 26; the 0x80 bit is added by the lister.
    EXPECT_EQ(r.attributes, 0x80u | 0x21u);
    EXPECT_EQ(r.dos_date, (41 << 9) | (7 << 5) | 15);
    got = list_bytes(3, cases[10].bytes);
    EXPECT_TRUE(got.result.encrypted);
    // Flag 8 marks a part continued from another volume. It is counted in the result but gets no
    // row, so an archive holding nothing else ends as fail:1433.
    got = list_bytes(3, cases[11].bytes);
    EXPECT_TRUE(got.result.multivolume);
    EXPECT_EQ(got.result.continued, 1);
}

// ---- LZH

std::string lzh_level1(const std::string &name, const std::string &ext_chain, uint32_t packed_with_ext,
                       const std::string &data, unsigned first_ext)
{
    // The size byte and checksum put in front cover this body only. For a.txt it is 30 bytes, so
    // the first extended header or the data starts at 32. The chain is not counted in the size
    // byte but in the packed size, which the caller must pass already enlarged. The stamp
    // 0x52EF6000 is 2021-07-15 12:00:00. Body sizes must stay below 256 to fit their byte.
    std::string body = "-lh0-" + le32(packed_with_ext) + le32(static_cast<uint32_t>(data.size())) + le32(0x52EF6000) +
                       std::string(1, 0x20) + std::string(1, 1) + std::string(1, static_cast<char>(name.size())) + name +
                       le16(0) + "M" + le16(first_ext);
    unsigned sum = 0;
    for (unsigned char c : body)
        sum += c;
    return std::string(1, static_cast<char>(body.size())) + std::string(1, static_cast<char>(sum & 0xFF)) + body +
           ext_chain + data;
}

TEST(HandMade, LzhExtendedHeadersLargerThanThePackedSizeEndTheListing)
{
    std::string good = lzh_level1("a.txt", "", 3, "abc", 0);
    // A folder extended header of 40 bytes in an entry whose packed size claims 10.
    std::string hostile = lzh_level1("b.txt", std::string(1, 2) + std::string(37, 'd') + le16(0), 10, "", 40);
    // The chain really is 1 + 37 + 2 = 40 bytes, but taking 40 from a packed size of 10 would go
    // below zero. The lister must stop there and report the rows so far as ok with ended_early
    // set, so the second good entry is not reached.
    listing got = list_bytes(2, good + hostile + good + std::string(1, '\0'));
    EXPECT_EQ(result_text(got.result), "ok");
    EXPECT_TRUE(got.result.ended_early);
    ASSERT_EQ(got.rows.size(), 1u) << "the rows before the damage stand";
    EXPECT_EQ(got.rows[0].name, "a.txt");
    EXPECT_EQ(got.rows[0].size, 3);

    // The same chain inside a packed size that holds it is read: the folder joins the name.
    std::string chain = std::string(1, 2) + "dir" + std::string(1, '\xFF') + le16(0);
    // The chain is 1 + 3 + 1 + 2 = 7 bytes, so the header's packed size is 10 and the row must
    // show 10 - 7 = 3. The 0xFF byte is the folder separator and comes out as a slash.
    got = list_bytes(2, lzh_level1("c.txt", chain, static_cast<uint32_t>(chain.size() + 3), "abc",
                                   static_cast<unsigned>(chain.size())) +
                            std::string(1, '\0'));
    EXPECT_EQ(result_text(got.result), "ok");
    ASSERT_EQ(got.rows.size(), 1u);
    EXPECT_EQ(got.rows[0].name, "dir/c.txt");
    EXPECT_EQ(got.rows[0].packed, 3);
    EXPECT_FALSE(got.result.ended_early);

    EXPECT_EQ(result_text(list_bytes(2, "no header here").result), "fail:410");
}

// ---- tar

std::string tar_block(const std::string &name, char type, uint64_t size, const char *magic = "ustar\0" "00",
                      const std::string &prefix = "")
{
    // The header checksum, bytes 148 to 155, stays zero because list_tar does not look at it.
    // Names of 100 bytes or more fill their field without a NUL, which field_len allows for.
    std::string b(512, '\0');
    memcpy(&b[0], name.data(), name.size() < 100 ? name.size() : 100);
    snprintf(&b[100], 8, "%07o", 0644);
    snprintf(&b[108], 8, "%07o", 1000);
    snprintf(&b[116], 8, "%07o", 1000);
    // Eleven octal digits and a NUL make the 12-byte field. The 1 GB case, 2^30 = 8^10, needs
    // exactly eleven digits; a larger number of digits would lose its end in the copy.
    char size_text[13];
    snprintf(size_text, sizeof size_text, "%011llo", static_cast<unsigned long long>(size));
    memcpy(&b[124], size_text, 12);
    // Octal seconds since 1970; this value is 2021-07-15 10:20:31 UTC.
    snprintf(&b[136], 12, "%011o", 1626344431);
    b[156] = type;
    // All 8 bytes are copied, so a magic must supply that many, NULs included. The default is
    // written as two literals because a backslash-zero directly followed by 00 would be read as a
    // single NUL.
    memcpy(&b[257], magic, 8);
    // The prefix length is not limited here; keep it within the field's 155 bytes.
    memcpy(&b[345], prefix.data(), prefix.size());
    return b;
}

std::string tar_data(const std::string &d)
{
    // Pads to whole blocks: 600 bytes get 424 more. The outer remainder keeps data that already
    // fills its blocks from gaining an empty one.
    return d + std::string((512 - d.size() % 512) % 512, '\0');
}

// Expected names show which source wins in list_tar: a long name or pax path from the preceding
// header replaces the header's own, and the prefix joins only when the magic is the POSIX one. An
// empty first_name means that no row is checked.
TEST(HandMade, TarHeaders)
{
    const std::string end(1024, '\0');
    std::string long_name(250, 'n');
    // The leading 29 counts the whole record: "29 " is 3 bytes, "path=" 5, the value 20 and the
    // newline 1. If the text changes, the number must too, or parse_pax gives up on the record.
    std::string pax = "29 path=pax/name/from/record\n";
    std::string octal_blank = tar_block("a", '0', 0);
    // With nothing but blanks parse_octal runs to the field's end without a digit and fails, which
    // list_tar reports as a text with the row count instead of a message number.
    memset(&octal_blank[124], ' ', 12);
    std::string octal_spaces = tar_block("a", '0', 0);
    // Three blanks are skipped, the digit is read as 5, and the tail passes because it holds only
    // blanks and a NUL.
    memcpy(&octal_spaces[124], "   5 \0      ", 12);
    struct {
        const char *what;
        std::string bytes;
        const char *result;
        const char *first_name;
    } cases[] = {
        {"ustar prefix", tar_block("file.txt", '0', 0, "ustar\0" "00", "some/folder") + end, "ok", "some/folder/file.txt"},
        {"GNU magic has no prefix", tar_block("file.txt", '0', 0, "ustar  \0", "atime-bytes") + end, "ok", "file.txt"},
        {"GNU long name", tar_block("././@LongLink", 'L', long_name.size() + 1) + tar_data(long_name + '\0') +
                              tar_block("short", '0', 0) + end,
         "ok", long_name.c_str()},
        {"long name of 1 GB", tar_block("././@LongLink", 'L', 1ull << 30) + tar_data(std::string(600, 'n')) + end,
         "fail:1266", ""},
        {"long link name is not the entry's name", tar_block("././@LongLink", 'K', 7) + tar_data("target\0") +
                                                       tar_block("file", '0', 0) + end,
         "ok", "file"},
        {"pax path", tar_block("PaxHeaders/x", 'x', pax.size()) + tar_data(pax) + tar_block("trunc", '0', 0) + end, "ok",
         "pax/name/from/record"},
        {"folders and links give no rows", tar_block("dir/", '5', 0) + tar_block("l", '2', 0) + tar_block("f", '0', 0) + end,
         "ok", "f"},
        {"octal field of blanks", octal_blank + end, "text:Error al leer la cabecera despu\xe9s de procesar 0 entradas", ""},
        {"octal with blanks around", octal_spaces + tar_data("hello") + end, "ok", "a"},
        {"empty archive", end, "fail:502", ""},
        {"short read", tar_block("a", '0', 0).substr(0, 300), "fail:502", ""},
    };
    // In the 1 GB case list_tar caps its read at 260 + 1 = 261 bytes. All 261 are non-NUL, so the
    // name is over the limit and ends as 1266 without the claimed size ever being allocated.
    for (auto &c : cases) {
        listing got = list_bytes(5, c.bytes);
        EXPECT_EQ(result_text(got.result), c.result) << c.what;
        if (*c.first_name) {
            ASSERT_FALSE(got.rows.empty()) << c.what;
            EXPECT_EQ(got.rows[0].name, c.first_name) << c.what;
            EXPECT_EQ(got.rows.size(), 1u) << c.what;
        }
    }
    listing got = list_bytes(5, cases[8].bytes);
    ASSERT_EQ(got.rows.size(), 1u);
    EXPECT_EQ(got.rows[0].size, 5);
    EXPECT_EQ(got.rows[0].unix_time, 1626344431);
}

struct poll_count {
    int polls = 0;
    int stop_at = 0;   // the poll that answers stop; 0 never
};

// Counts before comparing, so the first poll is number 1 and a stop_at of 0 is never matched.
bool count_poll(void *ctx)
{
    poll_count *p = static_cast<poll_count *>(ctx);
    return ++p->polls == p->stop_at;
}

// The counter must pass 100, so list_tar polls at header 101, starts again from 0 and polls next
// at header 202. The 250 entries and the end block make 251 passes, hence two polls; a third would
// need header 303.
TEST(HandMade, TarPollsForAStopEveryHundredAndOneHeaders)
{
    std::string bytes;
    for (int i = 0; i < 250; i++)
        bytes += tar_block("f" + std::to_string(i), '0', 0);
    bytes += std::string(1024, '\0');
    struct {
        int stop_at;
        int polls;
        const char *result;
    } cases[] = {{0, 2, "ok"}, {1, 1, "cancelled"}, {2, 2, "cancelled"}};
    for (auto &c : cases) {
        poll_count p;
        p.stop_at = c.stop_at;
        memory_source src(bytes.data(), bytes.size());
        // No row callback is set, yet the rows are still counted in the result, which the check on
        // 100 below uses.
        lister_io io;
        io.stop = count_poll;
        io.ctx = &p;
        lister_result r = list_tar(src, io);
        EXPECT_EQ(result_text(r), c.result) << c.stop_at;
        EXPECT_EQ(p.polls, c.polls) << c.stop_at;
        if (c.stop_at == 1) {
            EXPECT_EQ(r.rows, 100) << "the first poll comes at the 101st header";
        }
    }
}

// ---- gzip

std::string gzip_header(int method, int flags, uint32_t mtime, const std::string &rest)
{
    // Ten fixed bytes: id, method, flags, 4-byte time and two more. The optional fields go in rest
    // and must follow the flag order, extra field (4) before name (8), as in the case that joins
    // le16(3), "abc" and the name.
    return std::string("\x1F\x8B", 2) + std::string(1, static_cast<char>(method)) + std::string(1, static_cast<char>(flags)) +
           le32(mtime) + std::string("\0\3", 2) + rest;
}

TEST(HandMade, GzipHeaders)
{
    struct {
        const char *what;
        std::string bytes;
        const char *archive;
        const char *result;
        const char *name;   // "?" prefix: asked with this proposal
    } cases[] = {
        {"stored name", gzip_header(8, 8, 1626344431, std::string("inner.tar\0", 10)) + "data", "x.gz", "ok", "inner.tar"},
        {"method 7", gzip_header(7, 0, 0, "data"), "x.gz", "fail:618", ""},
        {"encrypted", gzip_header(8, 0x20, 0, "data"), "x.gz", "fail:619", ""},
        {"multi-part", gzip_header(8, 0x02, 0, "data"), "x.gz", "fail:620", ""},
        {"reserved flag", gzip_header(8, 0x40, 0, "data"), "x.gz", "fail:621", ""},
        {"name of 261 bytes", gzip_header(8, 8, 0, std::string(261, 'n') + std::string(1, '\0')), "x.gz", "fail:645", ""},
        {"name of 260 bytes", gzip_header(8, 8, 0, std::string(260, 'n') + std::string(1, '\0')), "x.gz", "ok",
         "nnnnnnnnnn"},
        {"extra field past the end", gzip_header(8, 4, 0, le16(5000) + "short"), "x.gz", "fail:502", ""},
        {"extra field then name", gzip_header(8, 4 | 8, 0, le16(3) + "abc" + std::string("n.txt\0", 6)), "x.gz", "ok",
         "n.txt"},
        {"name without its end", gzip_header(8, 8, 0, "abc"), "x.gz", "fail:502", ""},
        {"header cut short", std::string("\x1F\x8B\x08", 3), "x.gz", "fail:502", ""},
        {"compress has no header", std::string("\x1F\x9D\x90", 3), "b.bin.Z", "ok", "b.bin"},
    };
    for (auto &c : cases) {
        listing got = list_bytes(6, c.bytes, c.archive);
        EXPECT_EQ(result_text(got.result), c.result) << c.what;
        // Only the first characters of the name are compared, so ten letters stand for the
        // 260-byte name. The size is -1 because the header does not tell it, while packed is the
        // length of the whole input, header included.
        if (*c.name) {
            ASSERT_EQ(got.rows.size(), 1u) << c.what;
            EXPECT_EQ(got.rows[0].name.substr(0, strlen(c.name)), c.name) << c.what;
            EXPECT_EQ(got.rows[0].size, -1) << c.what;
            EXPECT_EQ(got.rows[0].packed, static_cast<int64_t>(c.bytes.size())) << c.what;
        }
    }
    listing got = list_bytes(6, cases[0].bytes, "x.gz");
    EXPECT_EQ(got.rows[0].time_kind, row_time_unix);
    EXPECT_EQ(got.rows[0].unix_time, 1626344431);
    got = list_bytes(6, gzip_header(8, 0, 0, "data"), "x.txt.gz");
    EXPECT_EQ(got.rows[0].time_kind, row_time_archive) << "no time in the header: the archive's date";
}

// Accepts rows whose name is settled and refuses those that need a question; a false answer ends
// the listing.
bool cancel_question(void *, const archive_row &row)
{
    return !row.ask_name;
}

// A name that must be asked for and is not given ends the listing without a message.
TEST(HandMade, GzipCancelledNameQuestionIsSilent)
{
    // Flags 0 leave out the stored name, so it comes from the archive's name. "notes.gz" leaves
    // only "notes." and is asked for, while "notes.txt.gz" gives "notes.txt" and goes through.
    std::string bytes = gzip_header(8, 0, 0, "data");
    for (const char *archive : {"notes.gz", "notes.txt.gz"}) {
        memory_source src(bytes.data(), bytes.size());
        lister_io io;
        io.row = cancel_question;
        io.archive_name = archive;
        lister_result r = list_gzip(src, io);
        bool asked = strcmp(archive, "notes.gz") == 0;
        EXPECT_EQ(result_text(r), asked ? "cancelled" : "ok") << archive;
        EXPECT_EQ(r.rows, asked ? 0 : 1) << archive;
    }
}

// The table fixes these rules: folders are dropped at either slash, tgz and taz become tar in any
// letter case, and a second extension is kept as it is. Where removing z or gz leaves no such
// extension, the name ends in a dot and must be asked for: "notes.svgz" gives "notes.svg.". A name
// without a compressed extension is unchanged.
TEST(HandMade, GzipNamesFromTheArchiveName)
{
    struct {
        const char *archive;
        const char *name;
        bool ask;
    } cases[] = {
        {"C:\\dl\\pack.tgz", "pack.tar", false}, {"pack.TAZ", "pack.tar", false},
        {"notes.txt.gz", "notes.txt", false},    {"notes.txt.Z", "notes.txt", false},
        {"notes.gz", "notes.", true},            {"notes.Z", "notes.", true},
        {"notes.agz", "notes.a.", true},         {"notes.svgz", "notes.svg.", true},
        {"notes.xz", "notes.x.", true},          {"notes.bin", "notes.bin", false},
        {"notes", "notes", false},               {"dir.d/notes.gz", "notes.", true},
    };
    for (auto &c : cases) {
        bool ask = false;
        EXPECT_EQ(gzip_name_from_archive(c.archive, &ask), c.name) << c.archive;
        EXPECT_EQ(ask, c.ask) << c.archive;
    }
}

// ---- Microsoft compress

std::string szdd(char last, uint32_t size)
{
    // The literal is split before the A because A is a hex digit and would be taken into the
    // escape. Byte 9 is the last letter of the real extension, and the original size follows at
    // bytes 10 to 13.
    return std::string("SZDD\x88\xF0\x27\x33" "A", 9) + std::string(1, last) + le32(size) + "data";
}

bool refuse_row(void *, const archive_row &)
{
    return false;
}

TEST(HandMade, MicrosoftCompress)
{
    // The 't' of byte 9 replaces the underscore, so "readme.tx_" becomes "readme.txt" and no
    // question is needed.
    listing got = list_bytes(7, szdd('t', 1234), "C:\\x\\readme.tx_");
    EXPECT_EQ(result_text(got.result), "ok");
    ASSERT_EQ(got.rows.size(), 1u);
    EXPECT_EQ(got.rows[0].name, "readme.txt");
    EXPECT_FALSE(got.rows[0].ask_name);
    EXPECT_EQ(got.rows[0].size, 1234);

    got = list_bytes(7, szdd('\0', 10), "readme.tx_");
    ASSERT_EQ(got.rows.size(), 1u);
    EXPECT_TRUE(got.rows[0].ask_name) << "byte 9 = 0: the name is asked for";
    EXPECT_EQ(got.rows[0].name, "readme.tx_");

    // Cancelling the question ends the listing with 502.
    std::string bytes = szdd('\0', 10);
    memory_source src(bytes.data(), bytes.size());
    lister_io io;
    io.row = refuse_row;
    io.archive_name = "readme.tx_";
    // Unlike list_gzip, where a refused question ends as cancelled, this lister reports it as a
    // failure with a message.
    EXPECT_EQ(result_text(list_mscompress(src, io)), "fail:502");

    EXPECT_EQ(result_text(list_bytes(7, "SZDD", "x").result), "fail:502");
    EXPECT_EQ(result_text(list_bytes(7, "plain text, not compressed", "x").result), "fail:502");
}

// The KWAJ corpus: fNM.kwj holds a name of N characters ("1", "12", ...) and an extension of M
// ("1" ... "1234", the last without its NUL); f00 holds neither and keeps the archive's name.
// None holds the original size (flag 0x01), whatever bytes 14-17 hold.
TEST(HandMade, KwajCorpusNamesAndUnknownSizes)
{
    const std::string digits = "12345";
    int files = 0;
    for (int n = 0; n <= 5; n++) {
        for (int m = 0; m <= 4; m++) {
            std::string file = "f" + std::to_string(n) + std::to_string(m) + ".kwj";
            std::string path = testenv::corpus_path("archives/kwaj/" + file);
            // Missing samples are passed over here, but the count after the loops demands all 6 x
            // 5 = 30, so the test cannot succeed on a partial corpus.
            if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
                continue;
            files++;
            // For example f23 must give "12.123" and f03 ".123", an extension with no name before
            // it.
            std::string name = n == 0 && m == 0 ? file : digits.substr(0, n) + (m ? "." + digits.substr(0, m) : "");
            listing got = list_file(7, path);
            EXPECT_EQ(result_text(got.result), "ok") << file;
            ASSERT_EQ(got.rows.size(), 1u) << file;
            EXPECT_EQ(got.rows[0].name, name) << file;
            EXPECT_EQ(got.rows[0].size, -1) << file;
        }
    }
    EXPECT_EQ(files, 30);
    // With flag 1 the length sits right after the fixed header: 8 + 2 + 2 + 2 = 14, and its 4
    // bytes end at 18, the data offset stored in the header.
    std::string with_length = std::string("KWAJ\x88\xF0\x27\xD1", 8) + le16(0) + le16(18) + le16(1) + le32(4321);
    listing got = list_bytes(7, with_length, "x.kwj");
    ASSERT_EQ(got.rows.size(), 1u);
    EXPECT_EQ(got.rows[0].size, 4321);
}

// ---- type probes

std::string mz_to(const std::string &new_header)
{
    // The 4 bytes at 0x3C point to 0x80, where new_header is appended. The zero tail gives the
    // probe something to read after it; cutting the result to 0x80 bytes makes the pointer land
    // exactly at the end of the input.
    std::string f(0x80, '\0');
    f[0] = 'M';
    f[1] = 'Z';
    put32(f, 0x3C, 0x80);
    return f + new_header + std::string(0x40, '\0');
}

std::string ne(int target, int major, int minor)
{
    // Only the target system at 0x36 and the expected Windows version at 0x3E (minor) and 0x3F
    // (major) are filled in. The table takes target 2 from version 3.0 up as Windows, and refuses
    // 2.11 and target 1.
    std::string h(0x40, '\0');
    h[0] = 'N';
    h[1] = 'E';
    h[0x36] = static_cast<char>(target);
    h[0x3E] = static_cast<char>(minor);
    h[0x3F] = static_cast<char>(major);
    return h;
}

TEST(HandMade, WindowsProgramTable)
{
    // Reads this test program itself as the PE sample, so the name must follow any renaming of the
    // built program.
    std::string own = read_bytes(testenv::bin_dir() + "\\archiver_readers_tests.exe");
    std::string dos_only(0x200, '\0');
    dos_only[0] = 'M';
    dos_only[1] = 'Z';
    struct {
        const char *what;
        std::string bytes;
        bool windows;
    } cases[] = {
        {"our own PE program", own, true},
        {"NE for Windows 3.0", mz_to(ne(2, 3, 0)), true},
        {"NE for Windows 3.10", mz_to(ne(2, 3, 10)), true},
        {"NE for Windows 2.x", mz_to(ne(2, 2, 11)), false},
        {"NE for OS/2", mz_to(ne(1, 3, 0)), false},
        {"DOS program only", dos_only, false},
        {"new header past the end", mz_to("").substr(0, 0x80), false},
        {"not MZ", std::string(0x200, 'x'), false},
    };
    for (auto &c : cases) {
        memory_source src(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(is_windows_program(src), c.windows) << c.what;
    }
}

TEST(HandMade, TextProbes)
{
    // The probe expects its text to start at the word BinHex; the same header with words before it
    // is refused. Finding the word is the caller's job. The character 7 is not in the BinHex
    // alphabet, and a line shorter than 64 characters passes when the text ends there.
    struct {
        const char *what;
        std::string text;
        bool binhex;
    } hex[] = {
        {"header and a full line", "(This file must be converted with BinHex 4.0)\r\n:" + std::string(39, '!') + "\r\n", false},
        {"at the word", "BinHex 4.0)\r\n:" + std::string(39, '!') + "\r\n", true},
        {"short line at the end", "binhex\n:!!!", true},
        {"a character outside the alphabet", "binhex\n:" + std::string(10, '!') + "7" + std::string(28, '!'), false},
        {"no colon", "binhex\nabc", false},
    };
    for (auto &c : hex)
        EXPECT_EQ(looks_like_binhex(c.text.c_str(), c.text.size()), c.binhex) << c.what;

    // MIME and uuencode marks count only after a first line, so the same text is refused when it
    // starts the file. BinHex is found even on the first line. The uuencoded samples use a full
    // line: M stands for 45 bytes, which take 60 characters.
    struct {
        const char *what;
        std::string text;
        bool encoded;
    } enc[] = {
        {"MIME", "From: a\r\nContent-Type: text/plain\r\n", true},
        {"MIME type on the first line", "Content-Type: text/plain\r\n\r\nhello\r\n", false},
        {"uuencoded after a first line", "Subject: x\n\nbegin 644 x\nM" + std::string(60, 'A') + "\n", true},
        {"uuencoded, begin on the first line", "begin 644 x\nM" + std::string(60, 'A') + "\n", false},
        {"begin without a data line", "begin 644 x\n&86)C\n`\nend\n", false},
        {"BinHex inside", "(This file must be converted with BinHex 4.0)\r\n:" + std::string(39, '!') + "\r\n", true},
        {"eight-bit byte", "Content-Type: x\n\xE9", false},
        {"plain text", "nothing here\nat all\n", false},
    };
    for (auto &c : enc) {
        memory_source src(c.text.data(), c.text.size());
        EXPECT_EQ(looks_like_encoded_file(src), c.encoded) << c.what;
    }
}

// Microsoft compress is type 7 only when its probe accepts; an unknown file goes on to the
// other tests and ends as 0; the outside probes come last but one.
bool yes(void *)
{
    return true;
}

// The answer 2 must come out as archive type 10, but only when the archive's name ends in .exe.
int installer(void *)
{
    return 2;
}

TEST(HandMade, TypeOrder)
{
    std::string text = "just text, not an archive at all, long enough for every probe";
    memory_source plain(text.data(), text.size());
    // With no probe set, the outside tests are left out and the plain text must fall through to 0.
    // The objects below set one probe each, so a changed result can come only from that probe.
    type_probes none;
    EXPECT_EQ(archive_type_from_content(plain, "a.dat", none), 0);
    type_probes cab;
    cab.is_cabinet = yes;
    EXPECT_EQ(archive_type_from_content(plain, "a.dat", cab), 9);
    type_probes inst;
    inst.install_exe_kind = installer;
    EXPECT_EQ(archive_type_from_content(plain, "setup.exe", inst), 10);
    EXPECT_EQ(archive_type_from_content(plain, "setup.dat", inst), 0) << "installers only by an .exe name";
    std::string bytes = szdd('t', 3);
    memory_source ms(bytes.data(), bytes.size());
    EXPECT_EQ(archive_type_from_content(ms, "a.dat", none), 7);

    struct {
        const char *ext;
        int type;
    } ext[] = {{"ARC", 4}, {"lzh", 2}, {"arj", 3}, {"Zip", 1}, {"tar", 5}, {"cab", 9}, {"uue", 8}, {"hqx", 8},
               {"gz", 0},  {"exe", 0}, {"", 0}};
    // Extensions come without their dot and in any letter case. "gz" and "exe" give 0 here: the
    // name alone does not settle their type.
    for (auto &e : ext)
        EXPECT_EQ(archive_type_from_extension(e.ext), e.type) << e.ext;
}

}  // namespace

namespace {

// The year has 7 bits, so the range is 1980 to 1980 + 127 = 2107. Outside it the date becomes the
// nearest limit and the time midnight, not the given hour: 2108-01-01 10:00 gives 2107-12-31
// 00:00:00. Inside it odd seconds round down, so 31 is stored as 15 and read back as 30.
TEST(HandMade, ArchiveDatesClampedToTheDosRange)
{
    struct {
        int y, mo, d, h, mi, s;
        const char *dos;
    } cases[] = {
        {2021, 7, 15, 12, 20, 31, "2021-07-15 12:20:30"},
        {1980, 1, 1, 0, 0, 0, "1980-01-01 00:00:00"},
        {2107, 12, 31, 23, 59, 58, "2107-12-31 23:59:58"},
        {2108, 1, 1, 10, 0, 0, "2107-12-31 00:00:00"},
        {2200, 6, 6, 6, 6, 6, "2107-12-31 00:00:00"},
        {1979, 12, 31, 23, 59, 59, "1980-01-01 00:00:00"},
        {1970, 1, 1, 0, 0, 0, "1980-01-01 00:00:00"},
    };
    for (auto &c : cases) {
        uint16_t date, time;
        dos_stamp_clamped(c.y, c.mo, c.d, c.h, c.mi, c.s, &date, &time);
        char text[32];
        // Unpacks the stamp independently of the tested function: for 2021-07-15 the date is
        // 21231, and 21231 >> 9 = 41, (21231 >> 5) & 15 = 7, 21231 & 31 = 15.
        snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (date >> 9), (date >> 5) & 15, date & 31,
                 time >> 11, (time >> 5) & 63, (time & 31) * 2);
        EXPECT_STREQ(text, c.dos) << c.y;
    }
}

}  // namespace
