// SplitLines: received bytes, fed in pieces, become lines; partial lines wait for their LF.
#include "line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds the chunks one after another and returns the lines made, as byte strings.
std::vector<std::string> split(const std::vector<std::string> &chunks, PartialLine &partial)
{
    // The array and the count outlive the single chunk, so lines made by a later chunk go behind
    // those of an earlier one.
    ReplyLineArray lines;
    int count = 0;
    for (const std::string &chunk : chunks) {
        // SplitLines takes bytes with a length, so a chunk may hold NUL bytes. Whatever follows
        // the last LF goes into partial and is put in front of the next chunk.
        int consumed = SplitLines(reinterpret_cast<const unsigned char *>(chunk.data()),
                                  static_cast<int>(chunk.size()), lines, count, partial);
        // A chunk counts as consumed even when it completes no line: "dy\r" must return 3 although
        // its LF is still to come.
        EXPECT_EQ(consumed, static_cast<int>(chunk.size()));
    }
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        // Each text is NUL-terminated as well as counted. The copy below goes by the length,
        // because a line may hold a NUL itself: "a\0b" must come out as three bytes.
        EXPECT_EQ(lines[i].text[lines[i].length], '\0');
        out.emplace_back(lines[i].text, static_cast<size_t>(lines[i].length));
    }
    return out;
}

// Taking ints allows byte values such as 255 in a braced list, where a plain char list would be a
// narrowing error.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

}  // namespace

TEST(SplitLines, Cases)
{
    using V = std::vector<std::string>;
    struct Case { const char *name; V chunks; V lines; std::string left; };
    // Literals with an embedded NUL are given a length, since the std::string constructor without
    // one stops at the first NUL.
    const Case cases[] = {
        {"one line", {"220 ready\r\n"}, {"220 ready"}, ""},
        {"CR LF split across receives", {"220 rea", "dy\r", "\n"}, {"220 ready"}, ""},
        {"several lines in one receive", {"a\r\nb\r\nc"}, {"a", "b"}, "c"},
        {"LF LF gives two empty lines", {"\n\n"}, {"", ""}, ""},
        {"bare LF ends a line", {"x\ny\n"}, {"x", "y"}, ""},
        {"CR dropped wherever it stands", {"a\rb\r\r\n"}, {"ab"}, ""},
        {"CR NUL is a carriage return", {std::string("a\r\0b\n", 5)}, {"a\rb"}, ""},
        {"CR and NUL in separate receives", {"a\r", std::string("\0b\n", 3)}, {"a\rb"}, ""},
        {"lone NUL stays", {std::string("a\0b\n", 4)}, {std::string("a\0b", 3)}, ""},
        {"255 255 is not interpreted", {bytes({'x', 255, 255, 'y', '\n'})}, {bytes({'x', 255, 255, 'y'})}, ""},
        {"control bytes kept", {bytes({1, 9, 27, '\n'})}, {bytes({1, 9, 27})}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new PartialLine for each case keeps the unfinished tail of one case out of the next.
        PartialLine partial;
        EXPECT_EQ(split(c.chunks, partial), c.lines);
        EXPECT_EQ(std::string(partial.buffer.begin(), partial.buffer.end()), c.left);
        EXPECT_EQ(partial.cutLines, 0);
    }
}

TEST(SplitLines, AppendsAtTheGivenIndex)
{
    ReplyLineArray lines;
    PartialLine partial;
    int count = 0;
    const unsigned char first[] = "one\ntwo\n";
    // 8 is the length of the text without the terminator of the literal, which would otherwise be
    // left behind as a partial line.
    SplitLines(first, 8, lines, count, partial);
    ASSERT_EQ(count, 2);
    // Reusing the array from index 0 replaces the old texts.
    count = 0;
    const unsigned char second[] = "three\n";
    SplitLines(second, 6, lines, count, partial);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(lines[0].text, "three");
    // Slot 1 lies beyond the new count of 1 and keeps its old text, so the count alone tells which
    // lines are current.
    EXPECT_STREQ(lines[1].text, "two");
    lines.FreeAll();
    EXPECT_EQ(lines.GetSize(), 0);
}

TEST(SplitLines, RefusesEmptyInput)
{
    ReplyLineArray lines;
    PartialLine partial;
    int count = 0;
    const unsigned char b[] = "x";
    EXPECT_EQ(SplitLines(nullptr, 1, lines, count, partial), -1);
    EXPECT_EQ(SplitLines(b, 0, lines, count, partial), -1);
    // A refused call returns -1 and leaves the count as it was.
    EXPECT_EQ(count, 0);
}

// A peer that never sends LF must not make the buffer grow without bound: the line is cut,
// the cut counted, and the next line starts clean.
TEST(SplitLines, OverlongLineIsCut)
{
    PartialLine partial;
    std::string huge(MaxLineLength + 5000, 'x');
    // The excess spreads over two chunks and the LF comes in a third, so the cut has to be
    // remembered between calls.
    std::vector<std::string> lines = split({huge.substr(0, 3000), huge.substr(3000), "\nnext\n"}, partial);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(MaxLineLength, 'x'));
    EXPECT_EQ(lines[1], "next");
    // The cut is counted once for the line, not once for each of the 5000 dropped bytes.
    EXPECT_EQ(partial.cutLines, 1);
    EXPECT_LE(partial.buffer.capacity(), static_cast<size_t>(MaxLineLength) * 2);
}

TEST(LineEntryArray, NewSlotsAreEmptyAndRemovalKeepsTheOrder)
{
    LineEntryArray lines;
    lines.SetSize(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].text, nullptr);
        EXPECT_EQ(lines[i].length, -1);
        EXPECT_EQ(lines[i].kind, LINE_NONE);
    }
    // The texts sit in a static array so that the check on texts[3] can compare addresses: the
    // array keeps the pointer it was given.
    static const char* const texts[] = { "a", "bb", "ccc", "dddd" };
    for (int i = 0; i < 4; ++i)
        lines.Add(LineEntry{ texts[i], i + 1, LINE_INFO });
    ASSERT_EQ(lines.GetSize(), 7);
    // Of the 7 slots, indexes 0 to 3 go, and "bb", "ccc" and "dddd" move down to 0, 1 and 2.
    lines.RemoveAt(0, 4);  // the three empty slots and "a"
    ASSERT_EQ(lines.GetSize(), 3);
    EXPECT_EQ(lines[0].length, 2);
    EXPECT_EQ(lines[2].text, texts[3]);
    lines.RemoveAt(1, 100);  // clamped
    EXPECT_EQ(lines.GetSize(), 1);
    lines.RemoveAt(5, 1);  // outside: nothing
    lines.RemoveAt(-1, 1);
    EXPECT_EQ(lines.GetSize(), 1);
    for (int i = 0; i < 5000; ++i)
        lines.Add(LineEntry{ "x", 1, LINE_SENT });
    EXPECT_EQ(lines.GetSize(), 5001);
    // A negative size empties the array just as 0 does.
    lines.SetSize(-3);
    EXPECT_EQ(lines.GetSize(), 0);
}
