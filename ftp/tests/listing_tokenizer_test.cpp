// The bounded scanner under the listing grammars: scanf-like directives over counted lines.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "listing_tokenizer.h"

namespace {

// Uses the token's own count, so nothing here relies on a terminator after the last byte.
std::string Text(const ListingToken &t)
{
    return std::string(t.text, t.length);
}

ListingScanner Scan(const std::string &s)
{
    return ListingScanner(s.data(), s.size());
}

}  // namespace

TEST(ListingScanner, WordsSkipBlanksAndFailInPlace)
{
    // Two blanks, a tab and trailing blanks cover the three places a word can meet white space.
    // The third Word finds only blanks before the end, so it has nothing to return.
    std::string line = "  abc\tdef  ";
    ListingScanner s = Scan(line);
    ListingToken t;
    ASSERT_TRUE(s.Word(t));
    EXPECT_EQ("abc", Text(t));
    ASSERT_TRUE(s.Word(t));
    EXPECT_EQ("def", Text(t));
    size_t before = s.Position();
    EXPECT_FALSE(s.Word(t));
    EXPECT_EQ(before, s.Position()) << "a failed directive must not move the position";
}

TEST(ListingScanner, WordLongerThanBoundFails)
{
    // The bound is inclusive: a word of exactly kMaxWord bytes is taken whole, and one byte more
    // makes the directive fail instead of cutting the word.
    std::string longest(ListingScanner::kMaxWord, 'a');
    std::string tooLong(ListingScanner::kMaxWord + 1, 'b');
    ListingToken t;
    ListingScanner ok = Scan(longest + " x");
    ASSERT_TRUE(ok.Word(t));
    EXPECT_EQ(longest.size(), t.length);

    ListingScanner bad = Scan(" " + tooLong + " x");
    EXPECT_FALSE(bad.Word(t));
    // The blank before the word had to be passed to reach it, so position 0 shows that a failure
    // gives back skipped blanks too.
    EXPECT_EQ(0u, bad.Position());

    ListingScanner run = Scan(std::string(ListingScanner::kMaxWord + 1, ' ') + "x");
    EXPECT_FALSE(run.Run(" ", t)) << "runs are bounded too";
}

TEST(ListingScanner, FieldSplitsAtItsWidth)
{
    // The first word has 11 bytes. Field takes the 10 mode characters and leaves '+' as the next
    // byte.
    std::string line = "drwxr-xr-x+ 2";
    ListingScanner s = Scan(line);
    ListingToken t;
    ASSERT_TRUE(s.Field(t, 10));
    EXPECT_EQ("drwxr-xr-x", Text(t));
    EXPECT_EQ('+', s.Peek()) << "the rest of a long word stays for the next directive";
    int32_t n;
    // What remains is "+ 2". A sign must be followed directly by a digit, so the number fails even
    // though a digit comes after the blank.
    EXPECT_FALSE(s.Number(n));
}

TEST(ListingScanner, SignedNumbers)
{
    struct Case {
        const char *text;
        bool ok;
        int32_t value;
        // Peek gives '\0' at the end of the line. For the failing rows this is the first byte of
        // the text, since the position has not moved.
        char next;  // byte after the number
    };
    // Values out of range are clamped, not refused: "99999999999" gives INT_MAX, and all its
    // digits are consumed, as the '\0' after it shows. Digits need no blank behind them, so "12ab"
    // reads 12 and stops at 'a'.
    const Case cases[] = {
        {"42", true, 42, '\0'},         {" -7 ", true, -7, ' '},
        {"+5x", true, 5, 'x'},          {"12ab", true, 12, 'a'},
        {"-", false, 0, '-'},           {"x1", false, 0, 'x'},
        {"- 1", false, 0, '-'},         {"", false, 0, '\0'},
        {"99999999999", true, INT_MAX, '\0'}, {"-99999999999", true, INT_MIN, '\0'},
        {"2147483647", true, INT_MAX, '\0'},  {"-2147483648", true, INT_MIN, '\0'},
    };
    for (const Case &c : cases) {
        std::string line = c.text;
        ListingScanner s = Scan(line);
        int32_t value = 0;
        ASSERT_EQ(c.ok, s.Number(value)) << "text '" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(c.value, value) << "text '" << c.text << "'";
        }
        EXPECT_EQ(c.next, s.Peek()) << "text '" << c.text << "'";
    }
}

TEST(ListingScanner, UnsignedSizes)
{
    struct Case {
        const char *text;
        bool ok;
        uint64_t value;
    };
    // Unlike Number, overflow is a failure here: 18446744073709551615 is the largest 64-bit value
    // and passes, while one more is refused. A plus sign is accepted, a minus sign is not.
    const Case cases[] = {
        {"0", true, 0},
        {"+3", true, 3},
        {"4294967296", true, 4294967296ULL},
        {"18446744073709551615", true, UINT64_MAX},
        {"18446744073709551616", false, 0},
        {"99999999999999999999999", false, 0},
        {"-1", false, 0},
        {"abc", false, 0},
    };
    for (const Case &c : cases) {
        std::string line = c.text;
        ListingScanner s = Scan(line);
        uint64_t value = 0;
        ASSERT_EQ(c.ok, s.Unsigned(value)) << "text '" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(c.value, value) << "text '" << c.text << "'";
        } else {
            EXPECT_EQ(0u, s.Position()) << "text '" << c.text << "'";
        }
    }
}

TEST(ListingScanner, RunsCharsLiteralsAndRestDoNotSkip)
{
    // Trace: Chars takes the blank, Run takes ",.", the literal "x " takes the x and one of the
    // two blanks, and Rest gets " tail end" with the other.
    std::string line = " ,.x  tail end";
    ListingScanner s = Scan(line);
    ListingToken t;
    EXPECT_FALSE(s.Run(".,", t)) << "a run does not skip the leading blank";
    EXPECT_FALSE(s.Literal(','));
    ASSERT_TRUE(s.Chars(1, t));
    EXPECT_EQ(" ", Text(t));
    ASSERT_TRUE(s.Run(".,", t));
    EXPECT_EQ(",.", Text(t));
    EXPECT_TRUE(s.Literal("x "));
    ASSERT_TRUE(s.Rest(t));
    EXPECT_EQ(" tail end", Text(t)) << "the rest keeps its leading blanks";
    EXPECT_FALSE(s.Rest(t)) << "the rest must hold at least one byte";
    EXPECT_FALSE(s.Chars(1, t));

    ListingScanner short_ = Scan("ab");
    // Chars and Literal are all or nothing: with two bytes left, asking for three takes none of
    // them.
    EXPECT_FALSE(short_.Chars(3, t));
    EXPECT_FALSE(short_.Literal("abc"));
    EXPECT_EQ(0u, short_.Position());
}

TEST(ListingScanner, CountedLineEndsAtItsLength)
{
    const char buffer[] = "abc def ghi";
    // The count ends inside "def", so the second word is "d" although more letters follow in
    // memory.
    ListingScanner s(buffer, 5);  // "abc d"
    ListingToken t;
    ASSERT_TRUE(s.Word(t));
    EXPECT_EQ("abc", Text(t));
    ASSERT_TRUE(s.Word(t));
    EXPECT_EQ("d", Text(t));
    EXPECT_FALSE(s.Word(t));
    EXPECT_TRUE(s.AtEnd());

    const char digits[] = "12345";
    ListingScanner n(digits, 2);
    int32_t value;
    ASSERT_TRUE(n.Number(value));
    EXPECT_EQ(12, value);

    // A null pointer counts as an empty line, whatever length comes with it.
    ListingScanner none(nullptr, 10);
    EXPECT_FALSE(none.Word(t));
    EXPECT_TRUE(none.AtEnd());
}

TEST(ListingScanner, ClockTokens)
{
    struct Case {
        const char *text;
        int read, hour, minute, second;
    };
    // The first number is the count of parts read. A trailing colon adds none: "12:30:" still
    // gives 2.
    const Case cases[] = {
        {"12:30:45", 3, 12, 30, 45}, {"12:30", 2, 12, 30, -1}, {"12:30:", 2, 12, 30, -1},
        {"12", 1, 12, -1, -1},       {"12:", 1, 12, -1, -1},   {"x", 0, -1, -1, -1},
        {"7:05", 2, 7, 5, -1},
    };
    for (const Case &c : cases) {
        ListingToken token{c.text, strlen(c.text)};
        // Preset to -1 in each pass, so a part that ScanClock did not read shows up as untouched.
        int h = -1, m = -1, sec = -1;
        EXPECT_EQ(c.read, ScanClock(token, h, m, sec)) << "token '" << c.text << "'";
        EXPECT_EQ(c.hour, h) << "token '" << c.text << "'";
        EXPECT_EQ(c.minute, m) << "token '" << c.text << "'";
        EXPECT_EQ(c.second, sec) << "token '" << c.text << "'";
    }
    EXPECT_EQ(1999, TokenToInt(ListingToken{"1999", 4}));
    // Text without digits gives 0, the same as a real zero, so the result alone cannot tell them
    // apart.
    EXPECT_EQ(0, TokenToInt(ListingToken{"abc", 3}));
}
