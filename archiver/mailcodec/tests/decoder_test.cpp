// The decoder against the reference tools' outputs, and its rules: held-back lines, the noise
// warning, Base64 endings, quoted-printable, BinHex forks and check values, targets, bad input.
#include "codec_test_util.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace mctest;

static UUFileItem *only_ok_item(Session &s)
{
    UUFileItem *found = nullptr;
    for (UUFileItem *it : items())
        if (it->state & UUFILE_OK) {
            EXPECT_EQ(found, nullptr) << "more than one decodable item\n" << s.dump();
            found = it;
        }
    return found;
}

TEST(Decoder, OutputsMatchTheReferenceTools)
{
    struct Case {
        const char *input;
        const char *expected;   // written by uudecode, base64 -d, munpack or hexbin
        const char *name;       // the item's name
        const char *message;    // a message that must have been given, or null
    } cases[] = {
        {"uu.txt", "uu.out", "data.bin", nullptr},
        {"b64.txt", "b64.out", "UNKNOWN.001", nullptr},
        {"single.eml", "munpack-single\\data.bin", "data.bin", nullptr},
        {"data.hqx", "hexbin-data\\data.bin.data", "data.bin", "data/resource fork sizes 10000/0"},
        {"rsrc.hqx", "hexbin-rsrc\\rsrc.bin.rsrc", "rsrc.bin", "data/resource fork sizes 0/777"},
        {"both.hqx", "hexbin-both\\both.bin.data", "both.bin", "both forks non-empty, decoding data fork"},
    };
    std::string dir = scratch("dec-oracles");
    for (const Case &c : cases) {
        Session s;
        ASSERT_EQ(UULoadFile(oracle(c.input).c_str(), nullptr, 0), UURET_OK) << c.input;
        UUFileItem *item = only_ok_item(s);
        ASSERT_NE(item, nullptr) << c.input << "\n" << s.dump();
        EXPECT_EQ(item->filename, c.name) << c.input;
        std::string target = dir + "\\" + c.input + ".out";
        ASSERT_EQ(UUDecodeFile(item, target.c_str()), UURET_OK) << c.input << "\n" << s.dump();
        std::string want = read_file(oracle(c.expected));
        ASSERT_FALSE(want.empty()) << c.expected;
        EXPECT_TRUE(read_file(target) == want) << c.input << " differs from " << c.expected;
        if (c.message) {
            EXPECT_TRUE(s.saw(c.message)) << c.input << "\n" << s.dump();
        }
        EXPECT_FALSE(s.saw("suma de control")) << c.input << ": good check values\n" << s.dump();
        EXPECT_EQ(item->state & UUFILE_DECODED, UUFILE_DECODED);
    }
}

TEST(Decoder, BinHexCheckValueMismatchIsAWarning)
{
    Session s;
    std::string dir = scratch("dec-badcrc");
    ASSERT_EQ(UULoadFile(oracle("badcrc.hqx").c_str(), nullptr, 0), UURET_OK);
    UUFileItem *item = only_ok_item(s);
    ASSERT_NE(item, nullptr) << s.dump();
    EXPECT_EQ(UUDecodeFile(item, (dir + "\\bad.bin").c_str()), UURET_OK);
    EXPECT_TRUE(s.saw("Aviso: Archivo BinHex bad.bin: la suma de control de datos no coincide")) << s.dump();
}

// Writes the text as a file and loads it; the first decodable item, or null.
static UUFileItem *load_text(Session &s, const std::string &dir, const std::string &text)
{
    write_file(dir + "\\in.txt", text);
    EXPECT_EQ(UULoadFile((dir + "\\in.txt").c_str(), nullptr, 0), UURET_OK) << s.dump();
    for (UUFileItem *it : items())
        if (it->state & UUFILE_OK)
            return it;
    return nullptr;
}

static std::string uu_line(char fill)
{
    return "M" + std::string(60, fill) + "\n";   // 45 bytes
}

TEST(Decoder, HeldBackLinesAndNoiseWarning)
{
    std::string dir = scratch("dec-held");
    // "5" decodes to 0x55 0x55... in every group: each M line gives 45 bytes of one value.
    struct Case {
        const char *name;
        std::string body;
        size_t expected_size;
        bool warning;
    } cases[] = {
        {"three lines then noise are dropped",
         uu_line('#') + uu_line('#') + uu_line('#') + "this line is no data at all\n" + uu_line('$') +
             uu_line('$') + uu_line('$') + uu_line('$') + "`\nend\n",
         4 * 45, false},
        {"one noise line after many good lines warns",
         [] { std::string b; for (int i = 0; i < 12; ++i) b += uu_line('#');
              b += "noise noise noise\n"; for (int i = 0; i < 4; ++i) b += uu_line('$');
              return b + "`\nend\n"; }(),
         16 * 45, true},
        {"twenty noise lines do not warn",
         [] { std::string b; for (int i = 0; i < 12; ++i) b += uu_line('#');
              for (int i = 0; i < 20; ++i) b += "noise noise noise\n";
              for (int i = 0; i < 4; ++i) b += uu_line('$');
              return b + "`\nend\n"; }(),
         16 * 45, false},
    };
    for (const Case &c : cases) {
        Session s;
        UUFileItem *item = load_text(s, dir, "begin 644 held.bin\n" + c.body);
        ASSERT_NE(item, nullptr) << c.name << "\n" << s.dump();
        std::string target = dir + "\\held.out";
        std::remove(target.c_str());
        ASSERT_EQ(UUDecodeFile(item, target.c_str()), UURET_OK) << c.name << "\n" << s.dump();
        EXPECT_EQ(read_file(target).size(), c.expected_size) << c.name;
        EXPECT_EQ(s.saw("Data looks suspicious"), c.warning) << c.name << "\n" << s.dump();
    }
}

TEST(Decoder, MimeBodiesBase64AndQuotedPrintable)
{
    std::string dir = scratch("dec-mime");
    std::string head = "From: a@example.invalid\nSubject: test\nMime-Version: 1.0\n"
                       "Content-Type: multipart/mixed; boundary=\"XYZ\"\n\npreamble\n--XYZ\n";
    struct Case {
        const char *name;
        std::string part;
        std::string expected;
    } cases[] = {
        {"Base64 of two lines, the second ending with =",
         "Content-Type: application/octet-stream; name=\"two.bin\"\nContent-Transfer-Encoding: base64\n\n"
         "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=\n",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"quoted-printable: soft breaks, =XX, trailing blanks, a lone =",
         "Content-Type: text/plain; name=\"qp.txt\"\nContent-Transfer-Encoding: quoted-printable\n\n"
         "caf=E9 con le=\nche   \na=3Db and 1=2 =zz\n",
         "caf\xE9 con leche\r\na=b and 1=2 =zz\r\n"},
    };
    for (const Case &c : cases) {
        Session s;
        UUSetOption(UUOPT_USETEXT, 1, nullptr);
        UUFileItem *item = load_text(s, dir, head + c.part + "--XYZ--\n");
        ASSERT_NE(item, nullptr) << c.name << "\n" << s.dump();
        std::string target = dir + "\\mime.out";
        std::remove(target.c_str());
        ASSERT_EQ(UUDecodeFile(item, target.c_str()), UURET_OK) << c.name << "\n" << s.dump();
        EXPECT_EQ(read_file(target), c.expected) << c.name;
    }
}

TEST(Decoder, TargetIsNeverReplacedWithoutOptionSeven)
{
    std::string dir = scratch("dec-target");
    Session s;
    ASSERT_EQ(UULoadFile(oracle("uu.txt").c_str(), nullptr, 0), UURET_OK);
    UUFileItem *item = only_ok_item(s);
    ASSERT_NE(item, nullptr);
    std::string target = dir + "\\data.bin";
    write_file(target, "already here");
    EXPECT_EQ(UUDecodeFile(item, target.c_str()), UURET_EXISTS);
    EXPECT_EQ(read_file(target), "already here");
    EXPECT_TRUE(s.saw("ERROR: Target file")) << s.dump();
    UUSetOption(UUOPT_OVERWRITE, 1, nullptr);
    EXPECT_EQ(UUDecodeFile(item, target.c_str()), UURET_OK) << s.dump();
    EXPECT_EQ(read_file(target), read_file(oracle("uu.out")));
}

TEST(Decoder, HostileNamesStayUnderTheSavePath)
{
    std::string dir = scratch("dec-names");
    CreateDirectoryA((dir + "\\save").c_str(), nullptr);
    struct Case {
        const char *name;
        int expected;
        const char *written;   // relative to the save folder, when accepted
    } cases[] = {
        {"../escape.bin", UURET_ILLVAL, nullptr},
        {"..\\..\\escape.bin", UURET_ILLVAL, nullptr},
        {"sub/../../escape.bin", UURET_ILLVAL, nullptr},
        {"con.txt", UURET_ILLVAL, nullptr},
        {"NUL", UURET_ILLVAL, nullptr},
        {"C:\\Windows\\plain.bin", UURET_ILLVAL, nullptr},   // no such folder under the save path
        {"/plain.bin", UURET_OK, "plain.bin"},
        {"ok.bin", UURET_OK, "ok.bin"},
    };
    for (const Case &c : cases) {
        Session s;
        UUSetOption(UUOPT_SAVEPATH, 0, (dir + "\\save\\").c_str());
        UUFileItem *item = load_text(s, dir, std::string("begin 644 ") + c.name + "\n" + uu_line('#') +
                                                 uu_line('#') + uu_line('#') + uu_line('#') + "`\nend\n");
        ASSERT_NE(item, nullptr) << c.name << "\n" << s.dump();
        int rc = UUDecodeFile(item, nullptr);
        if (c.expected == UURET_OK) {
            EXPECT_EQ(rc, UURET_OK) << c.name << "\n" << s.dump();
            EXPECT_TRUE(exists(dir + "\\save\\" + c.written)) << c.name;
        } else {
            EXPECT_NE(rc, UURET_OK) << c.name;
        }
        EXPECT_FALSE(exists(dir + "\\escape.bin")) << c.name;
    }
}

TEST(Decoder, TruncatedGarbledAndHostileInputs)
{
    std::string dir = scratch("dec-bad");
    std::string uu = read_file(oracle("uu.txt"));
    struct Case {
        const char *name;
        std::string text;
    } cases[] = {
        {"uuencode cut in the middle", uu.substr(0, uu.size() / 2)},
        {"uuencode cut inside a line", uu.substr(0, 3000) + "M2!"},
        {"binary noise", [] { std::string b; unsigned v = 12345;
              for (int i = 0; i < 20000; ++i) { v = v * 1103515245u + 12345u; b += char(v >> 16); }
              return b; }()},
        {"BinHex header that expands past its buffer", read_file(oracle("hostile.hqx"))},
        {"BinHex cut short", read_file(oracle("data.hqx")).substr(0, 900)},
        {"begin line without data", "begin 644 empty.bin\nend\n"},
        {"very long lines", std::string(100000, 'M') + "\n" + std::string(5000, '=') + "\n"},
    };
    int n = 0;
    for (const Case &c : cases) {
        Session s;
        std::string save = scratch("dec-bad-" + std::to_string(++n));
        UUSetOption(UUOPT_SAVEPATH, 0, (save + "\\").c_str());
        write_file(dir + "\\in.txt", c.text);
        int rc = UULoadFile((dir + "\\in.txt").c_str(), nullptr, 0);
        EXPECT_EQ(rc, UURET_OK) << c.name;
        for (UUFileItem *it : items()) {
            int d = UUDecodeFile(it, nullptr);
            if (it->state & UUFILE_OK) {
                EXPECT_TRUE(d == UURET_OK || d == UURET_NOEND || d == UURET_ILLVAL) << c.name << " " << d;
            } else {
                EXPECT_NE(d, UURET_OK) << c.name << ": an item that is not decodable is not decoded";
            }
        }
    }
    // Desperate mode keeps what a truncated file holds.
    Session s;
    UUSetOption(UUOPT_DESPERATE, 1, nullptr);
    write_file(dir + "\\cut.txt", uu.substr(0, uu.size() / 2));
    ASSERT_EQ(UULoadFile((dir + "\\cut.txt").c_str(), nullptr, 0), UURET_OK);
    std::vector<UUFileItem *> list = items();
    ASSERT_EQ(list.size(), 1u) << s.dump();
    EXPECT_TRUE(list[0]->state & UUFILE_NOEND);
    std::string target = dir + "\\partial.bin";
    EXPECT_EQ(UUDecodeFile(list[0], target.c_str()), UURET_OK) << s.dump();
    std::string got = read_file(target);
    std::string want = read_file(oracle("uu.out"));
    ASSERT_GT(got.size(), 1000u);
    EXPECT_EQ(got, want.substr(0, got.size()));
}
