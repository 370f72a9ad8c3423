// The encoder: data lines identical to sharutils uuencode and coreutils "base64 -w 76", the part
// header, splitting into numbered files, the extension option and the overwrite rule.
#include "codec_test_util.h"

#include <gtest/gtest.h>

#include <sstream>

#include <windows.h>

using namespace mctest;

// Lines of a text, CR LF or LF ended, without their line ends.
static std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        // Every CR is dropped, wherever it stands, so the result can't show which line ending a
        // file has. Checks on CR LF search the raw text instead.
        if (text[i] == '\r')
            continue;
        if (text[i] == '\n') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += text[i];
        }
    }
    // Text after the last LF still counts as a line, but a final LF adds no empty entry:
    // "a\r\nb\r\n" gives two lines. An empty last entry therefore means the text ends with a blank
    // line.
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

// Returns the lines of part 1 only; a caller that splits the output reads the later parts itself.
// The part number takes the place of the output name's extension, so out.txt is written as
// out.001. Callers hold a Session while they call this. A failed encode is recorded but doesn't
// stop the test, because gtest's ASSERT macros need a void function.
static std::vector<std::string> encode(const std::string &dir, const std::string &data, int encoding,
                                       long lines_per_file = 0, const char *out = "out.txt")
{
    write_file(dir + "\\in.bin", data);
    EXPECT_EQ(UUEncodeToFile(nullptr, (dir + "\\in.bin").c_str(), encoding, "in.bin",
                             (dir + "\\" + out).c_str(), lines_per_file), UURET_OK);
    return lines_of(read_file(dir + "\\out.001"));
}

TEST(Encoder, UuencodeDataLinesMatchSharutils)
{
    Session s;
    std::string dir = scratch("enc-uu");
    std::string data = read_file(oracle("data.bin"));
    // 10000 bytes make 222 full lines of 45 and a last one of 10, so a short final line is
    // compared too.
    ASSERT_EQ(data.size(), 10000u);
    std::vector<std::string> ours = encode(dir, data, UU_ENCODED);
    std::vector<std::string> theirs = lines_of(read_file(oracle("uu.txt")));
    // The indexing below and the begin() + 6 iterator need at least six lines.
    ASSERT_GE(ours.size(), 6u);
    EXPECT_EQ(ours[0], "");
    EXPECT_EQ(ours[1], "_=_ ");
    EXPECT_EQ(ours[2], "_=_ Part 001 of 001 of file in.bin");
    EXPECT_EQ(ours[3], "_=_ ");
    EXPECT_EQ(ours[4], "");
    EXPECT_EQ(ours[5], "begin 644 in.bin") << "a plain file is 644, as uuencode gives it";
    // From the first data line to "end": identical to uuencode's.
    std::vector<std::string> our_body(ours.begin() + 6, ours.end() - 1);
    // The reference's own begin line is left out, as ours was checked above.
    std::vector<std::string> their_body(theirs.begin() + 1, theirs.end());
    EXPECT_EQ(our_body, their_body);
    EXPECT_EQ(ours.back(), "") << "the file ends with an empty line";
    std::string raw = read_file(dir + "\\out.001");
    EXPECT_NE(raw.find("\r\nend\r\n"), std::string::npos) << "lines end in CR LF";
}

// Inputs longer than the encoder's blocks of lines give the same lines as uuencode and base64;
// the begin line gives the mode of the file as uuencode would (a read-only file is 444).
TEST(Encoder, LongInputsAndTheBeginLineMode)
{
    std::string dir = scratch("enc-long");
    std::string data = read_file(oracle("big.bin"));
    // 80000 bytes give 1778 uuencoded lines (45 bytes each, the last 35) or 1404 Base64 lines (57
    // bytes each, the last 29).
    ASSERT_EQ(data.size(), 80000u);
    {
        Session s;
        std::vector<std::string> ours = encode(dir, data, UU_ENCODED);
        std::vector<std::string> theirs = lines_of(read_file(oracle("big.uu")));
        ASSERT_GT(ours.size(), 7u);
        EXPECT_TRUE(std::vector<std::string>(ours.begin() + 6, ours.end() - 1) ==
                    std::vector<std::string>(theirs.begin() + 1, theirs.end()));
    }
    {
        Session s;
        // The block above left out.001 in the same folder, and without this option the encoder
        // would refuse to replace it.
        UUSetOption(UUOPT_OVERWRITE, 1, nullptr);
        std::vector<std::string> ours = encode(dir, data, B64ENCODED);
        std::vector<std::string> theirs = lines_of(read_file(oracle("big.b64")));
        ASSERT_GT(ours.size(), 6u);
        // The body starts one line earlier than in uuencode because Base64 has no begin line; only
        // the final empty line is cut from the end.
        EXPECT_TRUE(std::vector<std::string>(ours.begin() + 5, ours.end() - 1) == theirs);
    }
    Session s;
    std::string ro = dir + "\\ro.bin";
    write_file(ro, "solo lectura");
    ASSERT_TRUE(SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(UUEncodeToFile(nullptr, ro.c_str(), UU_ENCODED, "ro.bin", (dir + "\\ro.txt").c_str(), 0), UURET_OK);
    std::vector<std::string> lines = lines_of(read_file(dir + "\\ro.001"));
    // Windows refuses to delete or rewrite a read-only file, so the attribute is cleared before
    // the assertions below can end the test.
    SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[5], "begin 444 ro.bin");
}

TEST(Encoder, Base64LinesMatchCoreutils)
{
    Session s;
    std::string dir = scratch("enc-b64");
    std::vector<std::string> ours = encode(dir, read_file(oracle("data.bin")), B64ENCODED);
    std::vector<std::string> theirs = lines_of(read_file(oracle("b64.txt")));
    ASSERT_GT(ours.size(), 6u);
    std::vector<std::string> body(ours.begin() + 5, ours.end() - 1);
    EXPECT_EQ(body, theirs);
    for (const std::string &l : ours)
        EXPECT_EQ(l.rfind("begin", 0), std::string::npos) << "no begin line in Base64";
}

TEST(Encoder, SmallInputsTable)
{
    Session s;
    // All cases write the same out.001, so each must be able to replace the one before.
    UUSetOption(UUOPT_OVERWRITE, 1, nullptr);
    std::string dir = scratch("enc-small");
    struct Case {
        const char *name;
        size_t size;
        int encoding;
        // Only the start of each line is compared, but the number of entries also fixes the exact
        // line count. A uuencoded line starts with the character 32 + its byte count: 45 gives "M"
        // (77), 1 gives "!" (33), and zero is written as "`".
        std::vector<std::string> expect_prefixes;   // lines after the header block and "begin"
    } cases[] = {
        {"45 bytes uu: one M line", 45, UU_ENCODED, {"M", "`", "end", ""}},
        {"46 bytes uu: second line of one byte", 46, UU_ENCODED, {"M", "!", "`", "end", ""}},
        {"1 byte Base64", 1, B64ENCODED, {"", ""}},
        {"2 bytes Base64", 2, B64ENCODED, {"", ""}},
    };
    for (const Case &c : cases) {
        std::string data(c.size, '\x5a');
        std::vector<std::string> lines = encode(dir, data, c.encoding);
        // Five header lines, plus the begin line when uuencoding.
        size_t first = c.encoding == B64ENCODED ? 5 : 6;
        ASSERT_EQ(lines.size(), first + c.expect_prefixes.size()) << c.name;
        for (size_t i = 0; i < c.expect_prefixes.size(); ++i)
            EXPECT_EQ(lines[first + i].rfind(c.expect_prefixes[i], 0), 0u) << c.name << " line " << i;
        if (c.encoding == UU_ENCODED && c.size == 46) {
            // One length character and four data characters: a lone byte is still padded to a full
            // group of three.
            EXPECT_EQ(lines[first + 1].size(), 5u) << c.name;
        }
        if (c.encoding == B64ENCODED) {
            // 0x5A is 01011010. Its first six bits are 22, "W"; the remaining 10 padded to 100000
            // is 32, "g". With two bytes the groups are 22, 37 and 40, "Wlo", and one "=" fills
            // the four.
            EXPECT_EQ(lines[first], c.size == 1 ? "Wg==" : "Wlo=") << c.name;
        }
    }
}

TEST(Encoder, XxencodeDecodesBackToTheInput)
{
    std::string dir = scratch("enc-xx");
    std::string data = read_file(oracle("data.bin"));
    {
        Session s;
        encode(dir, data, XX_ENCODED);
        std::string text = read_file(dir + "\\out.001");
        // "+" is the zero digit of the xx alphabet, the counterpart of the "`" line in uuencode.
        EXPECT_NE(text.find("\r\n+\r\nend\r\n"), std::string::npos) << "xx closing line is \"+\"";
    }
    // Decoding runs in a Session of its own, after the encoding one has ended.
    Session s;
    ASSERT_EQ(UULoadFile((dir + "\\out.001").c_str(), nullptr, 0), UURET_OK);
    std::vector<UUFileItem *> list = items();
    ASSERT_EQ(list.size(), 1u) << s.dump();
    // The xx and uu forms share the begin and end lines, so the scan has to tell them apart by the
    // data.
    EXPECT_EQ(list[0]->encoding, XX_ENCODED);
    ASSERT_EQ(UUDecodeFile(list[0], (dir + "\\back.bin").c_str()), UURET_OK) << s.dump();
    EXPECT_EQ(read_file(dir + "\\back.bin"), data);
}

TEST(Encoder, SplitsIntoNumberedPartsAndNamesOutputs)
{
    Session s;
    std::string dir = scratch("enc-split");
    // 900 bytes are exactly 20 lines of 45, which fill two parts of 10; no empty third part may
    // follow.
    std::string data(900, 'q');
    encode(dir, data, UU_ENCODED, 10);
    std::vector<std::string> p1 = lines_of(read_file(dir + "\\out.001"));
    std::vector<std::string> p2 = lines_of(read_file(dir + "\\out.002"));
    EXPECT_FALSE(exists(dir + "\\out.003"));
    ASSERT_GT(p1.size(), 5u);
    ASSERT_GT(p2.size(), 5u);
    EXPECT_EQ(p1[2], "_=_ Part 001 of 002 of file in.bin");
    EXPECT_EQ(p2[2], "_=_ Part 002 of 002 of file in.bin");
    EXPECT_EQ(p1[5].rfind("begin ", 0), 0u);
    EXPECT_EQ(p2[5].rfind("begin ", 0), std::string::npos) << "begin only in part 1";
    // 17 lines in all: five of header, the begin line, ten of data and the empty line at the end.
    EXPECT_EQ(p1.size(), 5u + 1 + 10 + 1) << "10 data lines, no closing lines in part 1";

    // Option 19 names a single output; an existing output is refused unless option 7 is set.
    UUSetOption(UUOPT_ENCEXT, 0, "uue");
    write_file(dir + "\\one.bin", "tiny");
    // With no output name given, the name comes from the input, with the option's extension:
    // one.bin gives one.uue in the same folder.
    EXPECT_EQ(UUEncodeToFile(nullptr, (dir + "\\one.bin").c_str(), UU_ENCODED, nullptr, nullptr, 0), UURET_OK);
    EXPECT_TRUE(exists(dir + "\\one.uue"));
    // Known contents show whether the refused call left the file untouched and whether the allowed
    // one replaced it.
    write_file(dir + "\\one.uue", "keep me");
    EXPECT_EQ(UUEncodeToFile(nullptr, (dir + "\\one.bin").c_str(), UU_ENCODED, nullptr, nullptr, 0), UURET_EXISTS);
    EXPECT_EQ(read_file(dir + "\\one.uue"), "keep me");
    EXPECT_TRUE(s.saw("existe y no se permite sobreescribirlo")) << s.dump();
    UUSetOption(UUOPT_OVERWRITE, 1, nullptr);
    EXPECT_EQ(UUEncodeToFile(nullptr, (dir + "\\one.bin").c_str(), UU_ENCODED, nullptr, nullptr, 0), UURET_OK);
    EXPECT_NE(read_file(dir + "\\one.uue"), "keep me");

    // BinHex is not accepted for encoding. Overwriting is already allowed here, so the existing
    // one.uue can't be the cause of the refusal.
    EXPECT_EQ(UUEncodeToFile(nullptr, (dir + "\\one.bin").c_str(), BH_ENCODED, nullptr, nullptr, 0), UURET_ILLVAL);
    // Messages are in a single-byte Western code page, hence the escapes for the accented letters.
    EXPECT_TRUE(s.saw("Fall\xf3 la comprobaci\xf3n de par\xe1metros en UUEncodeToFile()"));
}
