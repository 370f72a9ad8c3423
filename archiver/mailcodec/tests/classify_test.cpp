// The data-line test on a table of lines: uuencode with the grave accent and with blanks,
// its length tolerances, xxencode, Base64 with trailing blanks, BinHex and its continuation.
#include "codec_test_util.h"
#include "mc_int.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace mctest;

static std::string rep(const std::string &unit, size_t n)
{
    std::string s;
    while (s.size() < n)
        s += unit;
    return s.substr(0, n);
}

TEST(DataLineTest, TableOfLines)
{
    mc_build_tables();
    const std::string uu60 = rep("!#`$%&", 60);      // 0x20-0x7F, several outside Base64
    const std::string uu_blank60 = rep("!# $%&", 60);
    const std::string xx60 = rep("ab-cd+", 60);
    const std::string xx60_no_dash = rep("abcdEF", 60);
    const std::string b64_76 = rep("QUJDREVGR0g", 76);
    const std::string bh64 = rep("!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr", 64);
    struct Case {
        const char *name;
        std::string line;
        int kind;
        int bhflag_in;
        int expected;
        int bhflag_out;
    } cases[] = {
        {"uu full line", "M" + uu60, 0, 0, UU_ENCODED, 0},
        {"uu one extra character", "M" + uu60 + "!", 0, 0, UU_ENCODED, 0},
        {"uu one character short gets a blank", "M" + uu60.substr(0, 59), 0, 0, UU_ENCODED, 0},
        {"uu two characters short", "M" + uu60.substr(0, 58), 0, 0, UU_NONE, 0},
        {"uu two characters short, uu run", "M" + uu60.substr(0, 58), UU_ENCODED, 0, UU_ENCODED, 0},
        {"uu three characters short, uu run", "M" + uu60.substr(0, 57), UU_ENCODED, 0, UU_NONE, 0},
        // Last lines whose padding was stripped: 10 bytes (n mod 3 = 1) two short, 11 bytes
        // (n mod 3 = 2) one short; in a uu run too. Three short is not a line of its count.
        {"uu 10 bytes without its two pad characters", "*" + uu60.substr(0, 14), 0, 0, UU_ENCODED, 0},
        {"uu 10 bytes without pad, uu run", "*" + uu60.substr(0, 14), UU_ENCODED, 0, UU_ENCODED, 0},
        {"uu 11 bytes without its pad character", "+" + uu60.substr(0, 15), 0, 0, UU_ENCODED, 0},
        {"uu 10 bytes three short", "*" + uu60.substr(0, 13), UU_ENCODED, 0, UU_NONE, 0},
        {"uu with blanks inside", "M" + uu_blank60, 0, 0, UU_ENCODED, 0},
        {"uu short last line", "&86)C86)C", 0, 0, UU_ENCODED, 0},
        {"uu grave accent only (zero bytes)", "`", 0, 0, UU_ENCODED, 0},
        {"lower-case start with blank is prose", "a and the", 0, 0, UU_NONE, 0},
        {"lower-case start with blank, uu run", "a and the", UU_ENCODED, 0, UU_ENCODED, 0},
        {"prose", "Hello there, this is a normal sentence of text.", 0, 0, UU_NONE, 0},
        {"xx with a dash", "h" + xx60, 0, 0, XX_ENCODED, 0},
        {"xx-like without dash is Base64 first", "h" + xx60_no_dash, 0, 0, B64ENCODED, 0},
        // "a" to "g" count 38 to 44 bytes in xx, but 1 to 7 in uu, where the line would be a
        // longer one: a line that has exactly its xx length is xx.
        {"xx 38 bytes with a dash", "a" + xx60.substr(0, 52), 0, 0, XX_ENCODED, 0},
        {"xx 44 bytes with a dash", "g" + xx60.substr(0, 60), 0, 0, XX_ENCODED, 0},
        {"uu 1 byte with trailing characters", "a" + uu60.substr(0, 20), 0, 0, UU_ENCODED, 0},
        {"Base64 line", b64_76, 0, 0, B64ENCODED, 0},
        {"Base64 with padding", "QUJD==", 0, 0, B64ENCODED, 0},
        {"Base64 trailing blanks on a long line", b64_76 + "   ", 0, 0, B64ENCODED, 0},
        {"Base64 trailing blanks on a short line", "QUJDREVG   ", 0, 0, UU_NONE, 0},
        {"Base64 trailing blanks in a Base64 run", "QUJDREVG   ", B64ENCODED, 0, B64ENCODED, 0},
        {"Base64 text after padding", "QUJD==x", 0, 0, UU_NONE, 0},
        {"BinHex opening line", ":" + bh64.substr(0, 63), 0, 0, BH_ENCODED, 1},
        {"BinHex line without colon, run not continuing", bh64, 0, 0, B64ENCODED == 0 ? 0 : UU_NONE, 0},
        {"BinHex line without colon, run continuing", bh64, 0, 1, BH_ENCODED, 1},
        {"BinHex short closed line", ":" + bh64.substr(0, 20) + ":", 0, 0, BH_ENCODED, 0},
        {"empty line", "", 0, 0, UU_NONE, 0},
    };
    for (Case &c : cases) {
        char line[MC_LINEBUF];
        std::string text = c.line + "\n";
        ASSERT_LT(text.size(), sizeof line - 4) << c.name;
        std::memcpy(line, text.c_str(), text.size() + 1);
        int flag = c.bhflag_in;
        int got = mc_classify_line(line, c.kind, &flag);
        if (std::string(c.name) == "BinHex line without colon, run not continuing") {
            EXPECT_NE(got, BH_ENCODED) << c.name;
            continue;
        }
        EXPECT_EQ(got, c.expected) << c.name << ": " << c.line;
        if (got == BH_ENCODED) {
            EXPECT_EQ(flag, c.bhflag_out) << c.name;
        }
    }
}

TEST(DataLineTest, BrowserDamagedLinesAreRepaired)
{
    mc_build_tables();
    // A display turned an address-like piece of Base64 data into a link and escaped "&".
    std::string clean = rep("QUJDREVGR0g", 60);
    std::string damaged = clean.substr(0, 20) + "<a href=\"http://x\">" + clean.substr(20, 10) + "</a>" + clean.substr(30);
    std::string dir = scratch("repair");
    write_file(dir + "\\in.txt", damaged + "\n");
    FILE *f = std::fopen((dir + "\\in.txt").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    mc_reader *r = new mc_reader;
    mc_reader_init(r, f);
    char line[MC_LINEBUF];
    ASSERT_GT(mc_reader_line(r, line, MC_LINE), 0);
    int flag = 0;
    EXPECT_EQ(mc_classify_repaired(r, line, sizeof line, 0, &flag), B64ENCODED);
    EXPECT_EQ(std::string(line, mc_content_len(line)), clean);
    delete r;
    std::fclose(f);
}
