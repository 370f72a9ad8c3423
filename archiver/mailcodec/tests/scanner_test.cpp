// The scanner: MIME structure, message/partial, files spread over several inputs in any order,
// names made up for unnamed files, and the states the list check gives.
#include "codec_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace mctest;

TEST(Scanner, NewsPostsMergeInAnyLoadOrder)
{
    std::string dir = scratch("scan-news");
    std::vector<int> order = {1, 2, 3};
    do {
        Session s;
        std::string label;
        for (int i : order) {
            label += std::to_string(i);
            ASSERT_EQ(UULoadFile(oracle("news" + std::to_string(i) + ".txt").c_str(), nullptr, 0), UURET_OK);
        }
        std::vector<UUFileItem *> list = items();
        ASSERT_EQ(list.size(), 1u) << "order " << label << "\n" << s.dump();
        EXPECT_EQ(list[0]->filename, "data.bin") << label;
        EXPECT_EQ(list[0]->state, UUFILE_OK) << label;
        EXPECT_EQ(list[0]->parts.size(), 3u) << label;
        std::string target = dir + "\\" + label + ".bin";
        ASSERT_EQ(UUDecodeFile(list[0], target.c_str()), UURET_OK) << label << "\n" << s.dump();
        EXPECT_TRUE(read_file(target) == read_file(oracle("data.bin"))) << label;
    } while (std::next_permutation(order.begin(), order.end()));
}

// The note of each loaded part names the encoding (not the MIME type) before the part number,
// and its short name at the end.
TEST(Scanner, LoadedNoteNamesTheEncoding)
{
    struct {
        const char *input;
        const char *fragment;
    } cases[] = {
        {"uu.txt", "(data.bin): UUdata parte "},
        {"single.eml", "(data.bin): Base64 parte 1   Base64"},
        {"news2.txt", "'data.bin' (): UUdata parte "},
        {"data.hqx", "(data.bin): Binhex parte "},
    };
    for (const auto &c : cases) {
        Session s;
        ASSERT_EQ(UULoadFile(oracle(c.input).c_str(), nullptr, 0), UURET_OK) << c.input;
        EXPECT_TRUE(s.saw(c.fragment)) << c.input << "\n" << s.dump();
        EXPECT_FALSE(s.saw("application/")) << c.input << "\n" << s.dump();
    }
}

TEST(Scanner, ListStates)
{
    struct Case {
        const char *name;
        std::vector<std::string> inputs;
        int option_ignreply;
        unsigned short state;
    } cases[] = {
        {"complete", {"news1.txt", "news2.txt", "news3.txt"}, 0, UUFILE_OK},
        {"middle part missing", {"news1.txt", "news3.txt"}, 0, UUFILE_MISPART},
        {"first part missing", {"news2.txt", "news3.txt"}, 0, UUFILE_MISPART | UUFILE_NOBEGIN},
        {"last part missing", {"news1.txt", "news2.txt"}, 0, UUFILE_NOEND},
    };
    for (const Case &c : cases) {
        Session s;
        for (const std::string &in : c.inputs)
            ASSERT_EQ(UULoadFile(oracle(in).c_str(), nullptr, 0), UURET_OK) << c.name;
        std::vector<UUFileItem *> list = items();
        ASSERT_EQ(list.size(), 1u) << c.name << "\n" << s.dump();
        EXPECT_EQ(list[0]->state, c.state) << c.name;
    }
    std::string dir = scratch("scan-states");
    Session s;
    write_file(dir + "\\empty.txt", "begin 644 empty.bin\nend\n");
    ASSERT_EQ(UULoadFile((dir + "\\empty.txt").c_str(), nullptr, 0), UURET_OK);
    ASSERT_EQ(items().size(), 1u) << s.dump();
    EXPECT_TRUE(items()[0]->state & UUFILE_NODATA);
}

TEST(Scanner, RepliesAreDroppedUnderOptionSix)
{
    std::string dir = scratch("scan-reply");
    std::string post = read_file(oracle("news2.txt"));
    size_t at = post.find("Subject: ");
    post.insert(at + 9, "Re: ");
    write_file(dir + "\\reply.txt", post);
    for (int ignore : {0, 1}) {
        Session s;
        UUSetOption(UUOPT_IGNREPLY, ignore, nullptr);
        ASSERT_EQ(UULoadFile((dir + "\\reply.txt").c_str(), nullptr, 0), UURET_OK);
        std::vector<UUFileItem *> list = items();
        if (ignore) {
            EXPECT_TRUE(list.empty()) << s.dump();
        } else {
            ASSERT_EQ(list.size(), 1u) << s.dump();
            ASSERT_FALSE(list[0]->parts.empty());
            EXPECT_EQ(list[0]->parts[0]->partno, 2);
        }
    }
}

static std::string nested(int depth)
{
    std::string text = "From: a@example.invalid\nSubject: nest\nMime-Version: 1.0\n"
                       "Content-Type: multipart/mixed; boundary=\"b0\"\n\n";
    for (int i = 1; i <= depth; ++i)
        text += "--b" + std::to_string(i - 1) + "\nContent-Type: multipart/mixed; boundary=\"b" +
                std::to_string(i) + "\"\n\n";
    text += "--b" + std::to_string(depth) +
            "\nContent-Type: application/octet-stream; name=\"deep.bin\"\nContent-Transfer-Encoding: base64\n\n"
            "QUJDREVG\n";
    for (int i = depth; i >= 0; --i)
        text += "--b" + std::to_string(i) + "--\n";
    return text;
}

TEST(Scanner, MimeStructureMessages)
{
    std::string dir = scratch("scan-mime");
    struct Case {
        const char *name;
        std::string text;
        const char *message;   // expected message, or null for none of the structure warnings
        const char *item;      // a decodable item expected, or null
    } cases[] = {
        {"multipart without boundary",
         "From: a@example.invalid\nMime-Version: 1.0\nContent-Type: multipart/mixed\n\nsome text\n",
         "Aviso: Mensaje Multipart sin separador; no se tiene en cuenta", nullptr},
        {"multipart cut before its boundary",
         "From: a@example.invalid\nMime-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"zz\"\n\ntext\n",
         "Aviso: Se esperaba un separador en el mensaje Multipart pero se encontr\xf3 el final del fichero", nullptr},
        {"nested three deep", nested(3), nullptr, "deep.bin"},
        {"nested four deep", nested(4), "Aviso: Mensaje Multipart anidado a demasiada profundidad", nullptr},
        {"multipart without a header", "\n--frontier\nContent-Type: text/plain\nContent-Transfer-Encoding: base64\n"
         "Content-Disposition: attachment; filename=\"hdr.bin\"\n\nQUJDREVG\n--frontier--\n", nullptr, "hdr.bin"},
        {"message/rfc822 inside multipart",
         "From: a@example.invalid\nMime-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"o\"\n\n--o\n"
         "Content-Type: message/rfc822\n\nFrom: b@example.invalid\nSubject: inner\nContent-Type: application/x; name=\"inner.bin\"\n"
         "Content-Transfer-Encoding: base64\n\nQUJDREVG\n--o--\n", nullptr, "inner.bin"},
    };
    for (const Case &c : cases) {
        Session s;
        write_file(dir + "\\in.txt", c.text);
        ASSERT_EQ(UULoadFile((dir + "\\in.txt").c_str(), nullptr, 0), UURET_OK) << c.name;
        if (c.message) {
            EXPECT_TRUE(s.saw(c.message)) << c.name << "\n" << s.dump();
        } else {
            EXPECT_FALSE(s.saw("Aviso: ")) << c.name << "\n" << s.dump();
        }
        if (c.item) {
            bool found = false;
            for (UUFileItem *it : items())
                found = found || (it->filename == c.item && (it->state & UUFILE_OK));
            EXPECT_TRUE(found) << c.name << "\n" << s.dump();
        }
    }
}

// The epilogue after the closing boundary becomes text parts under option 17: in fast mode only
// when one of its first ten lines is text (then the whole rest), and a BinHex line that closes
// its run ends one piece of it (the next piece follows).
TEST(Scanner, EpilogueTextParts)
{
    std::string dir = scratch("scan-epilogue");
    const std::string message = "From: a@example.invalid\nMime-Version: 1.0\n"
                                "Content-Type: multipart/mixed; boundary=\"zz\"\n\n--zz\n"
                                "Content-Type: application/octet-stream; name=\"a.bin\"\n"
                                "Content-Transfer-Encoding: base64\n\nQUJDREVG\n--zz--\n";
    const std::string binhex = ":" + std::string(20, '!') + ":\n";
    struct Case {
        const char *name;
        std::string epilogue;
        bool fast;
        std::vector<std::string> texts;   // the text parts' contents, in order
    } cases[] = {
        {"text in the tenth line, fast", std::string(9, '\n') + "late words\nmore\n", true, {std::string(9, '\n') + "late words\nmore\n"}},
        {"text in the eleventh line, fast", std::string(10, '\n') + "late words\n", true, {}},
        {"blank epilogue, fast", "\n\n", true, {}},
        {"text in the eleventh line", std::string(10, '\n') + "late words\n", false, {std::string(10, '\n') + "late words\n"}},
        {"a closing BinHex line ends a piece", "before\n" + binhex + "after\n", false, {"before\n" + binhex, "after\n"}},
        {"an opening BinHex line does not", "before\n:" + std::string(63, '!') + "\nafter\n", false,
         {"before\n:" + std::string(63, '!') + "\nafter\n"}},
    };
    for (const Case &c : cases) {
        Session s;
        UUSetOption(UUOPT_PREAMB, 1, nullptr);
        UUSetOption(UUOPT_USETEXT, 1, nullptr);
        UUSetOption(UUOPT_FAST, c.fast, nullptr);
        write_file(dir + "\\in.txt", message + c.epilogue);
        ASSERT_EQ(UULoadFile((dir + "\\in.txt").c_str(), nullptr, 0), UURET_OK) << c.name;
        std::vector<std::string> texts;
        bool file = false;
        for (UUFileItem *it : items()) {
            file = file || it->filename == "a.bin";
            if (it->encoding != PT_ENCODED)
                continue;
            std::string target = dir + "\\" + std::to_string(texts.size()) + ".txt";
            std::remove(target.c_str());
            EXPECT_EQ(UUDecodeFile(it, target.c_str()), UURET_OK) << c.name << "\n" << s.dump();
            std::string got = read_file(target), plain;
            for (char ch : got)
                if (ch != '\r')
                    plain += ch;
            texts.push_back(plain);
        }
        EXPECT_TRUE(file) << c.name << "\n" << s.dump();
        EXPECT_EQ(texts, c.texts) << c.name << "\n" << s.dump();
    }
}

TEST(Scanner, MessagePartialPiecesReassembleInAnyOrder)
{
    std::string dir = scratch("scan-partial");
    std::string text_target = dir + "\\inner.txt";
    {
        Session s;
        UUSetOption(UUOPT_USETEXT, 1, nullptr);
        for (const char *piece : {"mp.03", "mp.01", "mp.02"})
            ASSERT_EQ(UULoadFile(oracle(piece).c_str(), nullptr, 0), UURET_OK) << piece;
        EXPECT_TRUE(s.saw("Mensaje Multipart parcial tratado como texto normal")) << s.dump();
        std::vector<UUFileItem *> list = items();
        ASSERT_EQ(list.size(), 1u) << s.dump();
        EXPECT_EQ(list[0]->state, UUFILE_OK);
        EXPECT_EQ(list[0]->parts.size(), 3u);
        ASSERT_EQ(UUDecodeFile(list[0], text_target.c_str()), UURET_OK) << s.dump();
    }
    // The reassembled inner message holds the attachment, as munpack decodes it.
    Session s;
    ASSERT_EQ(UULoadFile(text_target.c_str(), nullptr, 0), UURET_OK);
    UUFileItem *data = nullptr;
    for (UUFileItem *it : items())
        if (it->filename == "data.bin" && (it->state & UUFILE_OK))
            data = it;
    ASSERT_NE(data, nullptr) << s.dump();
    ASSERT_EQ(UUDecodeFile(data, (dir + "\\data.bin").c_str()), UURET_OK) << s.dump();
    EXPECT_TRUE(read_file(dir + "\\data.bin") == read_file(oracle("munpack-single\\data.bin")));
}

TEST(Scanner, UnnamedFilesAreNumbered)
{
    std::string dir = scratch("scan-unknown");
    Session s;
    std::string b64 = read_file(oracle("b64.txt"));
    write_file(dir + "\\a.txt", b64);
    write_file(dir + "\\b.txt", b64);
    ASSERT_EQ(UULoadFile((dir + "\\a.txt").c_str(), nullptr, 0), UURET_OK);
    ASSERT_EQ(UULoadFile((dir + "\\b.txt").c_str(), nullptr, 0), UURET_OK);
    std::vector<UUFileItem *> list = items();
    ASSERT_EQ(list.size(), 2u) << s.dump();
    EXPECT_EQ(list[0]->filename, "UNKNOWN.001");
    EXPECT_EQ(list[1]->filename, "UNKNOWN.002");
    UUSetOption(UUOPT_SAVEPATH, 0, (dir + "\\").c_str());
    EXPECT_EQ(UUDecodeFile(list[0], nullptr), UURET_OK) << s.dump();
    EXPECT_TRUE(exists(dir + "\\UNKNOWN.001"));
}

TEST(Scanner, ManySmallFilesBesideAFileInParts)
{
    // Files complete in one part each, all of one identity (the subject "data.bin"), loaded
    // before the three posts of a file of that identity, its second part first: each post finds
    // the file of its parts, never a complete one; the list keeps the order of loading.
    std::string dir = scratch("scan-many");
    const int count = 600;
    auto small = [](int i) { return pseudo_random(20 + i % 25, static_cast<unsigned>(i)); };
    auto small_name = [](int i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%05d.bin", i);
        return std::string(name);
    };
    std::string text = "From: poster@example.invalid\nSubject: data.bin\n\n";
    for (int i = 0; i < count; ++i)
        text += "begin 644 " + small_name(i) + "\n" + counted_line(kUU, small(i)) + "\n`\nend\n";
    write_file(dir + "\\in.txt", text);
    Session s;
    ASSERT_EQ(UULoadFile((dir + "\\in.txt").c_str(), nullptr, 0), UURET_OK);
    for (const char *post : {"news2.txt", "news3.txt", "news1.txt"})
        ASSERT_EQ(UULoadFile(oracle(post).c_str(), nullptr, 0), UURET_OK) << post;
    std::vector<UUFileItem *> list = items();
    ASSERT_EQ(list.size(), static_cast<size_t>(count + 1)) << s.dump().substr(0, 4000);
    EXPECT_EQ(UUGetFileListItem(count + 1), nullptr);
    for (int i = 0; i < count; ++i) {
        const std::string name = small_name(i);
        ASSERT_EQ(list[static_cast<size_t>(i)]->filename, name);
        EXPECT_EQ(list[static_cast<size_t>(i)]->parts.size(), 1u) << name;
        EXPECT_EQ(list[static_cast<size_t>(i)]->state, UUFILE_OK) << name;
        if (i % 97 == 0) {
            std::string target = dir + "\\" + name;
            ASSERT_EQ(UUDecodeFile(list[static_cast<size_t>(i)], target.c_str()), UURET_OK) << name << "\n" << s.dump();
            EXPECT_TRUE(read_file(target) == small(i)) << name;
        }
    }
    UUFileItem *posted = list.back();
    EXPECT_EQ(posted->filename, "data.bin");
    EXPECT_EQ(posted->parts.size(), 3u);
    EXPECT_EQ(posted->state, UUFILE_OK);
    ASSERT_EQ(UUDecodeFile(posted, (dir + "\\data.bin").c_str()), UURET_OK) << s.dump();
    EXPECT_TRUE(read_file(dir + "\\data.bin") == read_file(oracle("data.bin")));
}

// Loads `text` as one input in `dir`: it must hold an item named `file` that decodes to `data`.
static void expect_decoded_item(const std::string &dir, const std::string &text, const std::string &file,
                                const std::string &data, const char *label)
{
    Session s;
    std::string input = dir + "\\in.txt";
    write_file(input, text);
    ASSERT_EQ(UULoadFile(input.c_str(), nullptr, 0), UURET_OK) << label << "\n" << s.dump();
    UUFileItem *found = nullptr;
    for (UUFileItem *item : items())
        if (item->filename == file)
            found = item;
    ASSERT_TRUE(found) << label << "\n" << s.dump();
    std::string target = dir + "\\out.bin";
    ASSERT_EQ(UUDecodeFile(found, target.c_str()), UURET_OK) << label << "\n" << s.dump();
    EXPECT_TRUE(read_file(target) == data) << label;
    std::remove(target.c_str());
}

// Lines "From " with nothing after the word, twice in a few lines: the body's scan ends its part
// at them as a header run, but the header reader, which trims the line to "From", takes no
// header there; the two handed the same spot to each other for ever. The load now ends, and a
// uuencoded file after such lines is still found whole.
TEST(Scanner, BareFromLinesDoNotStopTheLoad)
{
    std::string dir = scratch("scan-bare-from");
    const std::string data = pseudo_random(2000, 45);
    std::string uu = "begin 644 data.bin\n" + join_lines(counted_lines(kUU, data), "\n") + "\n`\nend\n";
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"prose", "Some text\nFrom \nFrom \n"},
        {"trailing blanks", "From   \nMAAAA\nFrom   \nxx\n"},
        {"after a blank line", "text\n\nFrom   \nFrom   \n"},
        {"carriage returns", "Some text\r\nFrom \r\nFrom \r\n"},
    };
    for (const auto &c : cases)
        expect_decoded_item(dir, c.text + uu, "data.bin", data, c.name);
}

// Where a message's header ends and its body begins when the first lines are no known header:
// many header fields the scanner does not know before the first one it does are still a header
// (its name and transfer encoding apply to the body); a file that starts with a long run of
// uuencoded lines is text, so header lines after it, with no blank line between, do not turn the
// whole file into a header with nothing after it.
TEST(Scanner, HeaderBlockAfterManyUnknownLines)
{
    std::string dir = scratch("scan-unknown-lines");
    const std::string data = pseudo_random(30000, 46);
    std::string unknown_fields;
    for (int i = 0; i < 40; ++i)
        unknown_fields += "X-Field-" + std::to_string(i) + ": value\n\tcontinued\n";
    const std::string b64 = join_lines(base64_lines(data, 76), "\n") + "\n";
    const std::string framed = "begin-base64 644 data.bin\n" + b64 + "====\n";
    const struct {
        const char *name;
        std::string text;
        const char *file;
    } cases[] = {
        {"MIME fields after unknown ones",
         unknown_fields + "Mime-Version: 1.0\nContent-Type: application/octet-stream; name=\"named.bin\"\n"
                          "Content-Transfer-Encoding: base64\n\n" + b64,
         "named.bin"},
        {"header lines after a long Base64 file", framed + "Subject: the file\nFrom: someone@example.com\n", "data.bin"},
    };
    for (const auto &c : cases)
        expect_decoded_item(dir, c.text, c.file, data, c.name);
}
