// The decoder against the reference tools' outputs, and its rules: held-back lines, the noise
// warning, Base64 endings, quoted-printable, BinHex forks and check values, targets, bad input.
#include "codec_test_util.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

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
        {"data.hqx", "hexbin-data\\data.bin.data", "data.bin", "partes de datos/recursos 10000/0"},
        {"rsrc.hqx", "hexbin-rsrc\\rsrc.bin.rsrc", "rsrc.bin", "partes de datos/recursos 0/777"},
        {"both.hqx", "hexbin-both\\both.bin.data", "both.bin", "las dos partes tienen datos; se decodifica la de datos"},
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

// A run of data that stops for one or two lines and goes on is a garbled line: the item fails
// (its bytes would be missing) unless the desperate option asks for the file with a warning.
// Longer stretches of text between runs, and text before any data, are not data and pass.
TEST(Decoder, HeldBackLinesNoiseWarningAndGarbledLines)
{
    std::string dir = scratch("dec-held");
    // "5" decodes to 0x55 0x55... in every group: each M line gives 45 bytes of one value.
    auto runs = [](int before, int noise, const char *noise_line) {
        std::string b;
        for (int i = 0; i < before; ++i)
            b += uu_line('#');
        for (int i = 0; i < noise; ++i)
            b += noise_line;
        for (int i = 0; i < 4; ++i)
            b += uu_line('$');
        return b + "`\nend\n";
    };
    struct Case {
        const char *name;
        std::string body;
        bool desperate;
        int rc;
        size_t expected_size;
        bool warning;
        const char *where = nullptr;   // in the damaged message
    } cases[] = {
        {"three lines then noise are dropped",
         uu_line('#') + uu_line('#') + uu_line('#') + "this line is no data at all\n" + uu_line('$') +
             uu_line('$') + uu_line('$') + uu_line('$') + "`\nend\n",
         false, UURET_OK, 4 * 45, false},
        {"one noise line after many good lines, desperate: written with the warning",
         runs(12, 1, "noise noise noise\n"), true, UURET_OK, 16 * 45, true},
        {"one noise line after many good lines: damaged", runs(12, 1, "noise noise noise\n"), false, UURET_ILLVAL,
         0, false},
        {"a cut line after a few good lines: damaged", runs(5, 1, "M!!!!!!!!!!!!!!!!!!!!\n"), false, UURET_ILLVAL, 0,
         false},
        // the message names where the first garbled line starts: after the begin line and 12 lines
        {"two noise lines: damaged", runs(12, 2, "noise noise noise\n"), false, UURET_ILLVAL, 0, false, "(byte 763 "},
        {"twenty noise lines do not warn", runs(12, 20, "noise noise noise\n"), false, UURET_OK, 16 * 45, false},
    };
    for (const Case &c : cases) {
        Session s;
        UUSetOption(UUOPT_DESPERATE, c.desperate, nullptr);
        UUFileItem *item = load_text(s, dir, "begin 644 held.bin\n" + c.body);
        ASSERT_NE(item, nullptr) << c.name << "\n" << s.dump();
        std::string target = dir + "\\held.out";
        std::remove(target.c_str());
        ASSERT_EQ(UUDecodeFile(item, target.c_str()), c.rc) << c.name << "\n" << s.dump();
        EXPECT_EQ(s.saw("Los datos parecen sospechosos"), c.warning) << c.name << "\n" << s.dump();
        if (c.rc == UURET_OK) {
            EXPECT_EQ(read_file(target).size(), c.expected_size) << c.name;
            continue;
        }
        EXPECT_FALSE(exists(target)) << c.name;
        EXPECT_TRUE(s.saw("ERROR: Datos da") && s.saw("ados en held.bin: ")) << c.name << "\n" << s.dump();
        if (c.where) {
            EXPECT_TRUE(s.saw(c.where)) << c.name << "\n" << s.dump();
        }
        EXPECT_EQ(item->state & (UUFILE_ERROR | UUFILE_DECODED), UUFILE_ERROR) << c.name;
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
        // Text with CR LF line ends encoded as binary (Python's quopri, qprint -e): the CR is
        // escaped before each line break. One line end each; an escaped CR elsewhere stays.
        {"quoted-printable: =0D before a line break",
         "Content-Type: text/plain; name=\"crlf.txt\"\nContent-Transfer-Encoding: quoted-printable\n\n"
         "line one=0D\nline two=0D\r\nsoft=0D=\n=0Aa=0Db=0D  \n",
         "line one\r\nline two\r\nsoft\r\na\rb\r\n"},
        // A line longer than the line buffer (254 characters a piece): an escape and blanks
        // across the cut between two pieces.
        {"quoted-printable: a long line",
         "Content-Type: text/plain; name=\"long.txt\"\nContent-Transfer-Encoding: quoted-printable\n\n" +
             std::string(252, 'a') + "=41b" + std::string(250, 'c') + "    d\n",
         std::string(252, 'a') + "Ab" + std::string(250, 'c') + "    d\r\n"},
        // An empty file's Base64 is no line at all (mpack); the next part is not its data.
        {"Base64 of an empty file, another part after it",
         "Content-Type: application/octet-stream; name=\"empty.bin\"\nContent-Transfer-Encoding: base64\n\n"
         "--XYZ\nContent-Type: application/octet-stream; name=\"next.bin\"\nContent-Transfer-Encoding: base64\n\n"
         "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=\n",
         ""},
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

// Decodes the text's only decodable item and returns what it wrote ("<none>" when there is no
// such item, "<rc N>" when the decode fails).
static std::string decode_text(Session &s, const std::string &dir, const std::string &text)
{
    UUFileItem *item = load_text(s, dir, text);
    if (!item)
        return "<none>";
    std::string target = dir + "\\long.out";
    std::remove(target.c_str());
    int rc = UUDecodeFile(item, target.c_str());
    return rc == UURET_OK ? read_file(target) : "<rc " + std::to_string(rc) + ">";
}

TEST(Decoder, LongDataAtEveryOffsetOfTheReadBuffer)
{
    // Data lines at every offset against the 64 KiB read buffer: a line split between two reads,
    // and a CR LF pair whose CR ends one read, decode as any other line.
    std::string dir = scratch("dec-offsets");
    const std::string data = pseudo_random(70000, 1);
    struct Body {
        const char *name;
        std::string head, tail;
        std::vector<std::string> lines;
    } bodies[] = {
        {"uuencode", "begin 644 long.bin", "end", counted_lines(kUU, data)},
        {"xxencode", "begin 644 long.bin", "end", counted_lines(kXX, data)},
        {"Base64", "", "", base64_lines(data, 76)},
    };
    bodies[0].lines.push_back("`");
    bodies[1].lines.push_back("+");
    for (const Body &b : bodies)
        for (const char *eol : {"\n", "\r\n", "\r", "\r\r\n"}) {
            // CR LF shifts through every offset of a line; the other line ends through a few.
            // CR CR LF is CR LF converted once more: a blank line after every line.
            size_t stride = b.lines[0].size() + std::strlen(eol);
            size_t step = std::strlen(eol) == 2 ? 1 : stride / 4;
            for (size_t pad = 0; pad < stride; pad += step) {
                Session s;
                std::string text = "padding:" + std::string(pad, '.') + eol;
                if (!b.head.empty())
                    text += b.head + eol;
                text += join_lines(b.lines, eol);
                if (!b.tail.empty())
                    text += b.tail + eol;
                std::string got = decode_text(s, dir, text);
                ASSERT_TRUE(got == data) << b.name << ", line end " << (eol[0] == '\n' ? "LF" : !eol[1] ? "CR" : eol[2] ? "CR CR LF" : "CR LF")
                                         << ", padding " << pad << ": " << got.size() << " bytes\n" << s.dump();
            }
        }
}

TEST(Decoder, LinesThatAreNotFullDataAmongFullOnes)
{
    // One line far into a long body differs from the full data lines around it.
    std::string dir = scratch("dec-among");
    const std::string data = pseudo_random(45 * 2000, 2);
    const size_t at = 1500;   // a line beyond the first read of the input
    auto without = [&](size_t from, size_t n) { return data.substr(0, from) + data.substr(from + n); };
    auto uu = [&](auto change) {
        std::vector<std::string> lines = counted_lines(kUU, data);
        change(lines);
        return "begin 644 long.bin\n" + join_lines(lines, "\n") + "`\nend\n";
    };
    auto b64 = [&](size_t width, auto change) {
        std::vector<std::string> lines = base64_lines(data, width);
        change(lines);
        return join_lines(lines, "\n");
    };
    std::string stripped = data;
    stripped[at * 45 + 44] = 0x40;   // the line's last character encodes 0
    std::string stripped2 = data;
    stripped2[at * 45 + 44] = 0;     // the line's last two characters encode 0
    stripped2[at * 45 + 43] = static_cast<char>(stripped2[at * 45 + 43] & 0xF0);
    auto strip_blanks = [&](const std::string &d, size_t blanks) {
        std::vector<std::string> l = counted_lines(kUU, d);
        l[at] = counted_line(kUU, d.substr(at * 45, 45), ' ');
        EXPECT_EQ(l[at].substr(l[at].size() - blanks), std::string(blanks, ' '));
        l[at].resize(l[at].size() - blanks);
        return "begin 644 long.bin\n" + join_lines(l, "\n") + "`\nend\n";
    };
    struct Case {
        const char *name;
        std::string text;
        std::string expected;
        bool warning;
        bool desperate = false;
    } cases[] = {
        {"uuencode: a short line",
         [&] { std::string t = "begin 644 long.bin\n";
               for (size_t i = 0; i < data.size();) { size_t n = i == at * 45 ? 20 : 45;
                   t += counted_line(kUU, data.substr(i, n)) + "\n"; i += n; }
               return t + "`\nend\n"; }(),
         data, false},
        {"uuencode: a line with a control character",
         uu([&](std::vector<std::string> &l) { l[at][10] = '\x01'; }), "<rc 3>", false},
        {"uuencode: a line with a control character, desperate",
         uu([&](std::vector<std::string> &l) { l[at][10] = '\x01'; }), without(at * 45, 45), true, true},
        {"uuencode: a blank line", uu([&](std::vector<std::string> &l) { l.insert(l.begin() + at, ""); }), data,
         false},
        {"uuencode: one character too many", uu([&](std::vector<std::string> &l) { l[at] += "!"; }), data, false},
        {"uuencode: a trailing blank stripped by a mailer", strip_blanks(stripped, 1), stripped, false},
        {"uuencode: two trailing blanks stripped by a mailer", strip_blanks(stripped2, 2), stripped2, false},
        {"Base64: trailing blanks", b64(76, [&](std::vector<std::string> &l) { l[at] += "   "; }), data, false},
        {"Base64: a character outside the alphabet", b64(76, [&](std::vector<std::string> &l) { l[at][7] = '*'; }),
         without(at * 57, 57), true},
        {"Base64: lines of 70 characters carry groups over", b64(70, [](std::vector<std::string> &) {}), data,
         false},
    };
    for (const Case &c : cases) {
        Session s;
        UUSetOption(UUOPT_DESPERATE, c.desperate, nullptr);
        std::string got = decode_text(s, dir, c.text);
        EXPECT_TRUE(got == c.expected) << c.name << ": " << got.size() << " bytes, " << c.expected.size()
                                       << " expected\n" << s.dump();
        EXPECT_EQ(s.saw("Los datos parecen sospechosos"), c.warning) << c.name << "\n" << s.dump();
    }
}

namespace {

// Busy calls by action, the copy's offsets at its calls, and the call that cancels.
struct busy_log {
    int calls[5] = {};
    std::vector<int> copy_offsets;
    int cancel_action = -1, cancel_at = 0;
};

int log_busy(void *opaque, UUProgress *p)
{
    busy_log *b = static_cast<busy_log *>(opaque);
    int n = ++b->calls[p->action];
    if (p->action == UUACT_COPYING)
        b->copy_offsets.push_back(p->foffset);
    return p->action == b->cancel_action && n == b->cancel_at;
}

}  // namespace

TEST(Decoder, BusyPointsAndCancelOnLongData)
{
    // 2,403 lines (begin, 2,400 full lines, the empty last line, end): a busy point every 50
    // lines while scanning and decoding; 108,000 bytes: one every 50 blocks of 1,024 while copying.
    std::string dir = scratch("dec-busy");
    const std::string data = pseudo_random(45 * 50 * 48, 4);
    write_file(dir + "\\in.txt", "begin 644 paced.bin\n" + join_lines(counted_lines(kUU, data), "\n") + "`\nend\n");
    const std::string target = dir + "\\paced.bin";
    {
        Session s;
        busy_log b;
        UUSetBusyCallback(&b, log_busy, 0);
        ASSERT_EQ(UULoadFile((dir + "\\in.txt").c_str(), nullptr, 0), UURET_OK);
        ASSERT_EQ(items().size(), 1u) << s.dump();
        std::remove(target.c_str());
        ASSERT_EQ(UUDecodeFile(items()[0], target.c_str()), UURET_OK) << s.dump();
        EXPECT_TRUE(read_file(target) == data);
        EXPECT_EQ(b.calls[UUACT_SCANNING], 48);
        EXPECT_EQ(b.calls[UUACT_DECODING], 48);
        EXPECT_EQ(b.copy_offsets, (std::vector<int>{51200, 102400}));
    }
    struct Case {
        int action, at;
        const char *message;
    } cases[] = {
        {UUACT_SCANNING, 5, "Nota: B\xfasqueda cancelada"},
        {UUACT_DECODING, 10, "Nota: Decodificaci\xf3n cancelada"},
        {UUACT_COPYING, 1, "Nota: Decodificaci\xf3n cancelada"},
    };
    for (const Case &c : cases) {
        Session s;
        busy_log b;
        b.cancel_action = c.action;
        b.cancel_at = c.at;
        UUSetBusyCallback(&b, log_busy, 0);
        std::remove(target.c_str());
        int rc = UULoadFile((dir + "\\in.txt").c_str(), nullptr, 0);
        if (c.action != UUACT_SCANNING) {
            ASSERT_EQ(rc, UURET_OK);
            ASSERT_EQ(items().size(), 1u) << s.dump();
            rc = UUDecodeFile(items()[0], target.c_str());
        }
        EXPECT_EQ(rc, UURET_CANCEL) << c.message;
        EXPECT_EQ(b.calls[c.action], c.at) << c.message;
        EXPECT_TRUE(s.saw(c.message)) << s.dump();
        EXPECT_FALSE(exists(target)) << c.message;
    }
}

// The decoded data reaches a new target without a second write (straight, or by a rename):
// a cancel at a copy point leaves the item decodable again; a mode without write permission
// makes the target read-only as the copy did; no temporary file is left.
TEST(Decoder, TemporaryFileBecomesTheTarget)
{
    std::string dir = scratch("dec-move");
    const std::string data = pseudo_random(45 * 50 * 48, 9);
    write_file(dir + "\\in.txt", "begin 444 ro.bin\n" + join_lines(counted_lines(kUU, data), "\n") + "`\nend\n");
    const std::string target = dir + "\\ro.bin";
    {
        Session s;
        busy_log b;
        b.cancel_action = UUACT_COPYING;
        b.cancel_at = 2;
        UUSetBusyCallback(&b, log_busy, 0);
        ASSERT_EQ(UULoadFile((dir + "\\in.txt").c_str(), nullptr, 0), UURET_OK);
        ASSERT_EQ(items().size(), 1u) << s.dump();
        EXPECT_EQ(UUDecodeFile(items()[0], target.c_str()), UURET_CANCEL);
        EXPECT_FALSE(exists(target));
        const std::string temp = items()[0]->temp_name;   // the data is back in its temporary file
        EXPECT_TRUE(exists(temp));
        b.cancel_action = -1;
        ASSERT_EQ(UUDecodeFile(items()[0], target.c_str()), UURET_OK) << s.dump();
        EXPECT_TRUE(read_file(target) == data);
        EXPECT_TRUE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY);
        EXPECT_TRUE(items()[0]->state & UUFILE_DECODED);
        EXPECT_FALSE(exists(temp)) << "the temporary file became the target";
    }
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A decode that fails (fast mode takes a uuencoded file without its "end" as whole; the data
// then ends early) returns 5 and marks the item: error 0x20 and 0x80 set, 0x40 cleared; no target.
TEST(Decoder, FailedDecodeMarksTheItem)
{
    std::string dir = scratch("dec-fail");
    const std::string data = pseudo_random(45 * 20, 11);
    std::vector<std::string> lines = counted_lines(kUU, data);
    lines.resize(10);   // cut: no short line, no "end"
    write_file(dir + "\\cut.txt", "begin 644 cut.bin\n" + join_lines(lines, "\n") + "\n");
    Session s;
    UUSetOption(UUOPT_FAST, 1, nullptr);
    ASSERT_EQ(UULoadFile((dir + "\\cut.txt").c_str(), nullptr, 0), UURET_OK);
    ASSERT_EQ(items().size(), 1u) << s.dump();
    ASSERT_TRUE(items()[0]->state & UUFILE_OK) << s.dump();
    const std::string target = dir + "\\cut.bin";
    EXPECT_EQ(UUDecodeFile(items()[0], target.c_str()), UURET_NOEND);
    EXPECT_EQ(items()[0]->state & (UUFILE_ERROR | UUFILE_TMPFILE | UUFILE_DECODED), UUFILE_ERROR | UUFILE_TMPFILE);
    EXPECT_TRUE(items()[0]->temp_name.empty());
    EXPECT_FALSE(exists(target));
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
    EXPECT_TRUE(s.saw("ERROR: El fichero de destino")) << s.dump();
    UUSetOption(UUOPT_OVERWRITE, 1, nullptr);
    EXPECT_EQ(UUDecodeFile(item, target.c_str()), UURET_OK) << s.dump();
    EXPECT_EQ(read_file(target), read_file(oracle("uu.out")));
}

// A target that is created but gets no stream (the run-time's streams are used up) is an I/O
// error on the target (message 7), not a failure to open it, and no half file is left.
TEST(Decoder, TargetWithoutAStreamIsAnIoError)
{
    std::string dir = scratch("dec-nostream");
    Session s;
    ASSERT_EQ(UULoadFile(oracle("uu.txt").c_str(), nullptr, 0), UURET_OK);
    UUFileItem *item = only_ok_item(s);
    ASSERT_NE(item, nullptr);
    std::string target = dir + "\\data.bin";
    write_file(target, "already here");
    ASSERT_EQ(UUDecodeFile(item, target.c_str()), UURET_EXISTS);   // the decoded data stays in its temporary file
    ASSERT_FALSE(item->temp_name.empty());
    UUSetOption(UUOPT_OVERWRITE, 1, nullptr);
    std::vector<FILE *> held;
    const std::string filler = dir + "\\filler";
    write_file(filler, "x");
    for (FILE *f; held.size() < 5000 && (f = std::fopen(filler.c_str(), "rb")) != nullptr;)
        held.push_back(f);
    ASSERT_FALSE(held.empty());
    std::fclose(held.back());   // one stream left: the temporary file's
    held.pop_back();
    int rc = UUDecodeFile(item, target.c_str());
    for (FILE *f : held)
        std::fclose(f);
    EXPECT_EQ(rc, UURET_IOERR) << s.dump();
    EXPECT_TRUE(s.saw("ERROR: Error de E/S en el fichero de destino")) << s.dump();
    EXPECT_FALSE(s.saw("No se pudo abrir el fichero de destino")) << s.dump();
    EXPECT_FALSE(exists(target));
    EXPECT_EQ(UUDecodeFile(item, target.c_str()), UURET_OK) << s.dump();   // with streams again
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

TEST(Decoder, ShortBase64BodyOfASinglePartMessage)
{
    // A message that is not multipart, its body Base64 by its header: one to three lines, with
    // and without "=" padding, or none (an empty file). The header gives the extent, so the
    // held-back lines are data.
    std::string dir = scratch("dec-short-b64");
    const std::string head = "From: a@example.invalid\nSubject: short\nMime-Version: 1.0\n"
                             "Content-Type: application/octet-stream; name=\"short.bin\"\n"
                             "Content-Transfer-Encoding: base64\n\n";
    for (size_t size : {0u, 1u, 2u, 3u, 6u, 57u, 114u, 171u, 172u}) {
        const std::string data = pseudo_random(size, static_cast<unsigned>(size));
        for (const char *eol : {"\n", "\r\n"}) {
            Session s;
            std::string got = decode_text(s, dir, head + join_lines(base64_lines(data, 76), eol));
            EXPECT_TRUE(got == data) << size << " bytes, " << (eol[1] ? "CR LF" : "LF") << ": got " << got.size()
                                     << " bytes\n" << s.dump();
        }
    }
    // An empty body, the next message right after it: that message is not the empty file's data.
    Session s;
    std::string next = "From: b@example.invalid\nSubject: next\nDate: Mon, 1 Jan 2024 00:00:00 +0000\n\n"
                       "begin 644 next.bin\n" + uu_line('#') + uu_line('#') + uu_line('#') + uu_line('#') + "`\nend\n";
    EXPECT_EQ(decode_text(s, dir, head + next), "") << s.dump();
}

TEST(Decoder, UuLastLineWithoutItsPadding)
{
    // Encoders that write a blank for the value 0 pad the last group with blanks, and mail
    // transports strip trailing blanks: 1,000 bytes end in a line of 10 bytes two characters
    // short, 1,001 bytes in a line of 11 bytes one character short.
    std::string dir = scratch("dec-uu-unpadded");
    for (size_t size : {1000u, 1001u}) {
        std::string data = pseudo_random(size, 7);
        data[size - 1] = '\x41';   // nonzero low bits: only the pad characters are blanks
        data[size - 2] = '\x43';
        std::vector<std::string> lines;
        for (size_t i = 0; i < size; i += 45)
            lines.push_back(counted_line(kUU, data.substr(i, 45), ' '));
        std::string &last = lines.back();
        size_t full = last.size();
        while (last.back() == ' ')
            last.pop_back();
        ASSERT_EQ(full - last.size(), size % 3 == 1 ? 2u : 1u) << size;
        Session s;
        std::string got = decode_text(s, dir, "begin 644 pad.bin\n" + join_lines(lines, "\n") + "`\nend\n");
        EXPECT_TRUE(got == data) << size << " bytes: got " << got.size() << "\n" << s.dump();
    }
}

TEST(Decoder, SingleLineXxFiles)
{
    // One data line of 38 to 44 bytes: its count character is a lower-case letter, which as
    // uuencode would count a few bytes. The data starts with 0x04 so that the line holds a "-"
    // (no Base64 line then).
    std::string dir = scratch("dec-xx-one-line");
    for (size_t size = 36; size <= 45; ++size) {
        std::string data = "\x04" + pseudo_random(size - 1, static_cast<unsigned>(size));
        std::string line = counted_line(kXX, data);
        ASSERT_NE(line.find('-'), std::string::npos);
        Session s;
        std::string got = decode_text(s, dir, "begin 644 one.bin\n" + line + "\n+\nend\n");
        EXPECT_TRUE(got == data) << size << " bytes, line " << line << ": got " << got.size() << "\n" << s.dump();
    }
}

TEST(Decoder, EmptyUuFile)
{
    // The zero-count line of an empty file: the grave accent, a blank (older encoders), or
    // nothing left of that blank after a mail transport. Without any line it is no data.
    std::string dir = scratch("dec-uu-empty");
    struct Case {
        const char *name;
        const char *text;
        const char *expected;
    } cases[] = {
        {"grave accent", "begin 644 empty.bin\n`\nend\n", ""},
        {"blank", "begin 644 empty.bin\n \nend\n", ""},
        {"blank, CR LF", "begin 644 empty.bin\r\n \r\nend\r\n", ""},
        {"blank stripped", "begin 644 empty.bin\n\nend\n", ""},
        {"no zero-count line", "begin 644 empty.bin\nend\n", "<none>"},
        {"blank and a text line", "begin 644 empty.bin\n \nthen text\nend\n", "<none>"},
    };
    for (const Case &c : cases) {
        Session s;
        EXPECT_EQ(decode_text(s, dir, c.text), c.expected) << c.name << "\n" << s.dump();
    }
}

TEST(Decoder, OtherShapesOfTheSameData)
{
    // What other encoders make of the reference data: Base64 on one line (longer than a line
    // buffer; longer than the read buffer), sharutils' Base64 form, and empty files.
    struct Case {
        const char *input;
        const char *expected;   // the data it holds
        const char *name;       // the item's name
    } cases[] = {
        {"b64-oneline.txt", "data.bin", "UNKNOWN.001"},
        {"b64-bigline.txt", "big.bin", "UNKNOWN.001"},
        {"uum.txt", "data.bin", "data.bin"},   // the begin-base64 line names it
        {"empty.uu", "empty.bin", "empty.bin"},
        {"empty.eml", "empty.bin", "empty.bin"},
        {"empty.hqx", "empty.bin", "empty.bin"},
    };
    std::string dir = scratch("dec-shapes");
    for (const Case &c : cases) {
        Session s;
        ASSERT_EQ(UULoadFile(oracle(c.input).c_str(), nullptr, 0), UURET_OK) << c.input;
        UUFileItem *item = only_ok_item(s);
        if (!item) {
            ADD_FAILURE() << c.input << ": no decodable item\n" << s.dump();
            continue;
        }
        EXPECT_EQ(item->filename, c.name) << c.input;
        std::string target = dir + "\\" + c.input + ".out";
        int rc = UUDecodeFile(item, target.c_str());
        if (rc != UURET_OK) {
            ADD_FAILURE() << c.input << ": result " << rc << "\n" << s.dump();
            continue;
        }
        std::string want = read_file(oracle(c.expected));
        EXPECT_TRUE(read_file(target) == want) << c.input << ": " << read_file(target).size() << " bytes, "
                                               << want.size() << " expected";
    }
}

// Files as the reference encoders and mail transports leave them:
// - binhex's closing ":" alone on its last line (one data line, and several);
// - uuencode with a blank for 0 after a transport stripped trailing blanks: full lines ending
//   in zero bytes (a line of zeros is "M" alone) and a last line three characters short: the
//   blanks are put back and every byte decodes;
// - "begin 644" with no name;
// - sharutils' uuencode with its last data line cut: those bytes are lost, and the decode says
//   so (warning 25) instead of writing a shorter file in silence.
TEST(Decoder, WhatEncodersAndTransportsLeave)
{
    struct Case {
        const char *input;
        const char *expected;   // the data it must give
        size_t missing;         // bytes at the end of the expected data that are lost
        const char *name;       // the item's name
        bool warning;
    } cases[] = {
        {"lone-short.hqx", "hexbin-lone-short\\lone.bin.data", 0, "lone.bin", false},
        {"lone-long.hqx", "hexbin-lone-long\\lone.bin.data", 0, "lone.bin", false},
        {"uu-stripped.txt", "uu-stripped.bin", 0, "stripped.bin", false},
        {"uu-noname.txt", "data.bin", 0, "UNKNOWN.001", false},
        {"uu-cut.txt", "data.bin", 10000 % 45, "data.bin", true},
    };
    std::string dir = scratch("dec-peers");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        Session s;
        ASSERT_EQ(UULoadFile(oracle(c.input).c_str(), nullptr, 0), UURET_OK);
        UUFileItem *item = only_ok_item(s);
        if (!item) {
            ADD_FAILURE() << "no decodable item\n" << s.dump();
            continue;
        }
        EXPECT_EQ(item->filename, c.name);
        std::string target = dir + "\\" + c.input + ".out";
        int rc = UUDecodeFile(item, target.c_str());
        if (rc != UURET_OK) {
            ADD_FAILURE() << "result " << rc << "\n" << s.dump();
            continue;
        }
        std::string want = read_file(oracle(c.expected));
        ASSERT_GT(want.size(), c.missing);
        want.resize(want.size() - c.missing);
        std::string got = read_file(target);
        EXPECT_TRUE(got == want) << got.size() << " bytes, " << want.size() << " expected\n" << s.dump();
        EXPECT_EQ(s.saw("Los datos parecen sospechosos"), c.warning) << s.dump();
    }
}

static std::string uu_file(const std::string &name, const std::string &data)
{
    return "begin 644 " + name + "\n" + join_lines(counted_lines(kUU, data), "\n") + "\n`\nend\n";
}

// Items of two inputs, small ones and ones larger than the read buffer, decoded backwards and
// then taking turns between the inputs (each decode goes back or across to its own lines); then
// an input written over by one of its own items, and an input loaded for deletion that is
// deleted at the clean-up after its items were decoded.
TEST(Decoder, ManyItemsOfTwoInputsInAnyOrder)
{
    std::string dir = scratch("dec-many");
    std::vector<std::pair<std::string, std::string>> files;   // name, data
    std::string first, second;
    for (int i = 0; i < 600; ++i) {
        const size_t size = i % 150 == 75 ? 100000 + static_cast<size_t>(i) : 1 + static_cast<size_t>(i % 97);
        char name[32];
        std::snprintf(name, sizeof name, "f%03d.bin", i);
        files.emplace_back(name, pseudo_random(size, static_cast<unsigned>(i + 1)));
        (i % 2 ? second : first) += uu_file(name, files.back().second);
    }
    const std::string in1 = dir + "\\one.txt", in2 = dir + "\\two.txt";
    write_file(in1, first);
    write_file(in2, second);
    Session s;
    UUSetOption(UUOPT_OVERWRITE, 1, nullptr);
    ASSERT_EQ(UULoadFile(in1.c_str(), nullptr, 0), UURET_OK);
    ASSERT_EQ(UULoadFile(in2.c_str(), nullptr, 1), UURET_OK);
    std::vector<UUFileItem *> all = items();
    ASSERT_EQ(all.size(), files.size()) << s.dump();
    auto data_of = [&](const UUFileItem *item) {
        for (const auto &f : files)
            if (f.first == item->filename)
                return f.second;
        return std::string("(no such item)");
    };
    std::vector<UUFileItem *> order(all.rbegin(), all.rend());
    for (size_t i = 0; i < all.size() / 2; ++i) {   // one of each input in turn
        order.push_back(all[i]);
        order.push_back(all[all.size() - 1 - i]);
    }
    int round = 0;
    for (UUFileItem *item : order) {
        const std::string target = dir + "\\out-" + std::to_string(round++ % 2) + "-" + item->filename;
        ASSERT_EQ(UUDecodeFile(item, target.c_str()), UURET_OK) << item->filename << "\n" << s.dump();
        ASSERT_TRUE(read_file(target) == data_of(item)) << item->filename << " differs";
    }
    // The first input's first item written over the input itself.
    UUFileItem *own = nullptr;
    for (UUFileItem *item : all)
        if (item->filename == "f000.bin")
            own = item;
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(UUDecodeFile(own, in1.c_str()), UURET_OK) << s.dump();
    EXPECT_TRUE(read_file(in1) == files[0].second);
    ASSERT_EQ(UUDecodeFile(all.back(), (dir + "\\last.bin").c_str()), UURET_OK) << s.dump();
    UUCleanUp();
    EXPECT_FALSE(exists(in2)) << "the input loaded for deletion is still there";
    UUInitialize();   // for the session's own clean-up
}
