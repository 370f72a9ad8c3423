// SimpleString: construction, assignment, appending, trimming and replacing.
#include "simple_string.h"

#include <gtest/gtest.h>

#include <string>

// The class keeps no empty text: null, "" and a count of zero or less all leave Text() null and
// Length() -1. Use c_str() where a null pointer would not do.
TEST(SimpleString, EmptySourcesNeverAllocate)
{
    EXPECT_EQ(SimpleString().Text(), nullptr);
    EXPECT_EQ(SimpleString(nullptr).Text(), nullptr);
    EXPECT_EQ(SimpleString("").Text(), nullptr);
    EXPECT_EQ(SimpleString(nullptr, 4).Text(), nullptr);
    EXPECT_EQ(SimpleString("abc", 0).Text(), nullptr);
    EXPECT_EQ(SimpleString("abc", -3).Text(), nullptr);
    EXPECT_EQ(SimpleString().Length(), -1);
    EXPECT_STREQ(SimpleString().c_str(), "");
}

// The copy gets its own NUL after the third byte, though the source goes on with "def".
TEST(SimpleString, CountedConstructionCopiesExactlyThatManyBytes)
{
    SimpleString s("abcdef", 3);
    EXPECT_STREQ(s.Text(), "abc");
    EXPECT_EQ(s.Length(), 3);
}

TEST(SimpleString, AssignAndAppend)
{
    SimpleString s;
    EXPECT_STREQ(s.Append("one"), "one");          // Append on empty is Assign
    EXPECT_STREQ(s.Append(" two"), "one two");
    // Kept to show that an empty append returns the very same buffer, not an equal copy.
    const char *before = s.Text();
    EXPECT_EQ(s.Append(""), before);               // an empty text changes nothing
    EXPECT_EQ(s.Append(nullptr), before);
    EXPECT_STREQ(s.Text(), "one two");
    EXPECT_EQ(s.Assign(""), nullptr);              // assigning empty frees
    EXPECT_EQ(s.Length(), -1);
    s.Assign("xyz");
    // The source lies inside the buffer being replaced, so it must be copied before that buffer is
    // released.
    EXPECT_STREQ(s.Assign(s.Text() + 1), "yz");    // assigning from its own text
}

TEST(SimpleString, CopiesAreIndependent)
{
    SimpleString a("left");
    SimpleString b(a);
    b.Append("over");
    EXPECT_STREQ(a.Text(), "left");
    EXPECT_STREQ(b.Text(), "leftover");
    SimpleString c;
    c = std::move(b);
    // A moved-from string is empty again, not merely unspecified.
    EXPECT_EQ(b.Text(), nullptr);
    EXPECT_STREQ(c.Text(), "leftover");
}

// Trimming only blanks leaves "" with length 0, unlike a string that had no text, which stays null
// and gives -1.
TEST(SimpleString, TrimCases)
{
    struct Case { const char *name; const char *input; int result; const char *text; };
    const Case cases[] = {
        {"null", nullptr, -1, nullptr},
        {"no blanks", "abc", 3, "abc"},
        {"both sides", " \t abc d \r\n", 5, "abc d"},
        {"all blanks", " \t\r\n ", 0, ""},
        {"inner blanks kept", "a  b", 4, "a  b"},
        {"high bytes are not blanks", "\xA0x\xA0", 3, "\xA0x\xA0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimpleString s(c.input);
        EXPECT_EQ(s.Trim(), c.result);
        if (c.text)
            EXPECT_STREQ(s.Text(), c.text);
        else
            EXPECT_EQ(s.Text(), nullptr);
    }
}

// Each blank counts, so the double one makes the total 3. No match gives 0, while a string without
// text gives -1.
TEST(SimpleString, ReplaceAllCountsReplacements)
{
    SimpleString s("a b  c");
    EXPECT_EQ(s.ReplaceAll(' ', '?'), 3);
    EXPECT_STREQ(s.Text(), "a?b??c");
    EXPECT_EQ(s.ReplaceAll('z', 'y'), 0);
    EXPECT_EQ(SimpleString().ReplaceAll(' ', '?'), -1);
}
