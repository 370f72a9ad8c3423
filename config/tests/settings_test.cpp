// Typed settings, scrambling, string lists and restart parameters, through the real (Wine)
// registry under a throw-away company key.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "config/profile_settings.h"
#include "config/profile_string_list.h"
#include "config/restart_parameters.h"
#include "config/scrambler.h"
#include "config_test_support.h"

using cfgtest::ProfileTest;

namespace {

// An empty text passes too, because find_first_not_of then finds nothing. The caller checks the
// length as well.
bool IsLowerHex(const std::string& s)
{
    return s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

TEST(Scrambler, RandomValuesRoundTripWithFreshKeys)
{
    std::mt19937 rng(20261212);  // fixed seed: the cases are the same at every run
    // Zero is left out of the range because the value is handed over by c_str(): a zero byte would
    // end it early, and the comparison with the full value would fail.
    std::uniform_int_distribution<int> byte(1, 255);
    const size_t lengths[] = { 1, 2, 3, 4, 5, 17, 255, 1018, 1019 };
    for (size_t n : lengths) {
        std::string value;
        for (size_t i = 0; i < n; ++i)
            value += static_cast<char>(byte(rng));
        SCOPED_TRACE(n);
        const std::string first(ScrambleString(value.c_str()));
        const std::string second(ScrambleString(value.c_str()));
        // Eight key digits come first, then two digits for each byte: 17 bytes give 8 + 34 = 42
        // characters.
        EXPECT_EQ(first.size(), 8 + 2 * n);
        EXPECT_TRUE(IsLowerHex(first)) << first.substr(0, 40);
        // The same value gives different texts because the key changes between calls. Both must
        // still unscramble, since the key travels in front of the data.
        EXPECT_NE(first, second);
        EXPECT_EQ(std::string(UnscrambleString(first.c_str())), value);
        EXPECT_EQ(std::string(UnscrambleString(second.c_str())), value);
    }
}

TEST(Scrambler, EdgeCases)
{
    struct Case { const char* name; const char* stored; const char* expected; };
    // The first eight digits are four key bytes, the rest is data, and the two are combined by
    // exclusive or. In the last row the key is 01 02 03 04: four times 40 gives 41, 42, 43, 44
    // ("ABCD"), then the key starts over and 41, 41 give 40, 43 ("@C"). A lone final 4 is read as
    // 40, which is "@".
    const Case cases[] = {
        { "empty text", "", "" },
        { "shorter than the key", "0102030", "" },
        { "a key and no data", "a1b2c3d4", "" },
        { "key 00000000 leaves the bytes as they are", "0000000041424344", "ABCD" },
        { "capital digits", "0000000041424A4B", "ABJK" },
        { "odd final digit is a high digit", "000000004142434", "ABC@" },
        { "non-digits count 0", "00000000z1", "\x01" },
        { "a zero byte ends the value", "0000000041004243", "A" },
        { "key bytes apply in turn", "01020304404040404141", "ABCD@C" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(UnscrambleString(c.stored), c.expected);
    }
    // No key is written for an empty value, so the length rule of 8 + 2n starts at n = 1.
    EXPECT_STREQ(ScrambleString(""), "");
}

TEST(ListViewState, ParseAndFormat)
{
    struct Case { const char* text; int v1, v2; unsigned long v3; int v4, count; const char* formatted; };
    // After four view numbers and the column count comes one token per column (a width) or three.
    // With widths alone the other two numbers become 1 and the column's position: "100,200" turns
    // into "100,1,0,200,1,1". A token count that fits neither form, or a negative column count,
    // resets the whole state to 1,1,1,0,0.
    const Case cases[] = {
        { "1,1,1,0,0", 1, 1, 1, 0, 0, "1,1,1,0,0" },  // no column part: the default
        { "0,2,1,3,2,100,200", 0, 2, 1, 3, 2, "0,2,1,3,2,100,1,0,200,1,1" },
        { "0,2,1,3,2,100,200,300", 1, 1, 1, 0, 0, "1,1,1,0,0" },  // neither 2 nor 6 tokens
        { "0,2,1,3,2,100,7,8,200,9,10", 0, 2, 1, 3, 2, "0,2,1,3,2,100,7,8,200,9,10" },
        { "0,2,1,3,2,100,,200", 0, 2, 1, 3, 2, "0,2,1,3,2,100,1,0,200,1,1" },  // empty token not counted
        { "5,6,4294967295,7,1,50", 5, 6, 4294967295UL, 7, 1, "5,6,4294967295,7,1,50,1,0" },
        { "garbage", 1, 1, 1, 0, 0, "1,1,1,0,0" },
        { "0,2,1,3,-1,5", 1, 1, 1, 0, 0, "1,1,1,0,0" },
        { "", 1, 1, 1, 0, 0, "1,1,1,0,0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ProfileListViewState state;
        state.m_columns.Add(ListViewColumn{ 9, 9, 9 });  // a previous state is replaced
        state.m_columnCount = 1;
        state.Parse(c.text);
        EXPECT_EQ(state.m_view1, c.v1);
        EXPECT_EQ(state.m_view2, c.v2);
        EXPECT_EQ(state.m_view3, c.v3);
        EXPECT_EQ(state.m_view4, c.v4);
        // The count and the array are separate fields. Parse has to leave them equal, after a
        // reset too, or the column added above would still be there.
        EXPECT_EQ(state.m_columnCount, c.count);
        EXPECT_EQ(state.m_columns.GetSize(), c.count);
        EXPECT_STREQ(state.Format(), c.formatted);
    }
}

TEST(WindowPlacementAndFrameState, Parse)
{
    struct Case { const char* text; UINT flags, show; LONG left, top, right, bottom; };
    const Case cases[] = {
        { "0,3,10,20,300,400", 0, 3, 10, 20, 300, 400 },
        { "0,1,0,0,0,0", 0, 1, 0, 0, 0, 0 },
        { "2,5,7", 2, 5, 7, 0, 0, 0 },  // fields the text does not reach stay 0
        { "", 0, 0, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ProfileWindowPlacement p;
        p.m_placement.ptMinPosition.x = 99;
        p.Parse(c.text);
        // Windows expects this field to hold the structure's size, and the text does not carry it,
        // so Parse must fill it in.
        EXPECT_EQ(p.m_placement.length, sizeof(WINDOWPLACEMENT));
        EXPECT_EQ(p.m_placement.flags, c.flags);
        EXPECT_EQ(p.m_placement.showCmd, c.show);
        EXPECT_EQ(p.m_placement.rcNormalPosition.left, c.left);
        EXPECT_EQ(p.m_placement.rcNormalPosition.top, c.top);
        EXPECT_EQ(p.m_placement.rcNormalPosition.right, c.right);
        EXPECT_EQ(p.m_placement.rcNormalPosition.bottom, c.bottom);
        // The maximized position is not read from the text: it is -4, -4 in every row, the empty
        // text included.
        EXPECT_EQ(p.m_placement.ptMaxPosition.x, -4);
        EXPECT_EQ(p.m_placement.ptMaxPosition.y, -4);
        EXPECT_EQ(p.m_placement.ptMinPosition.x, 0);
    }

    ProfileFrameState frame;
    frame.Parse("1,-1,200");
    frame.Parse("7");  // fields the text does not supply keep their values
    EXPECT_EQ(frame.m_values[0], 7);
    EXPECT_EQ(frame.m_values[1], -1);
    EXPECT_EQ(frame.m_values[2], 200);
    EXPECT_STREQ(frame.Format(), "7,-1,200");
}

TEST_F(ProfileTest, SettingsWriteOnlyOnSaveAndReadBackWhole)
{
    ProfileInt number;
    // Nothing is stored yet, so Load hands out the default. Set then changes the value in memory,
    // and Save is what writes it.
    number.Load("Global", "Number", 17);
    EXPECT_EQ(number.m_value, 17);
    number.Set(-3);
    ProfileString text;
    text.Load("Global", "Text", "dflt");
    EXPECT_STREQ(text.m_value, "dflt");
    text.Set("hello");
    EXPECT_FALSE(KeyExists("Global"));  // nothing before Save

    ASSERT_TRUE(number.Save("Global"));
    ASSERT_TRUE(text.Save("Global"));
    DWORD stored = 0;
    ASSERT_TRUE(GetDword("Global", "Number", stored));
    // The registry holds the DWORD 0xFFFFFFFD; the cast back to int gives -3.
    EXPECT_EQ(static_cast<int>(stored), -3);

    // A secret of 3000 bytes is stored scrambled and comes back whole.
    std::string secret;
    // The repeated alphabet makes plain text easy to find in the raw value. The 3000 bytes are
    // stored as 8 + 6000 = 6008 characters.
    for (int i = 0; i < 3000; ++i)
        secret += static_cast<char>('a' + i % 26);
    ProfileScrambledString password;
    password.Load("Global", "Secret", "");
    password.Set(secret.c_str());
    ASSERT_TRUE(password.Save("Global"));
    std::string raw;
    ASSERT_TRUE(GetString("Global", "Secret", raw));
    EXPECT_EQ(raw.size(), 8 + 2 * secret.size());
    EXPECT_EQ(raw.find("klmnop"), std::string::npos);  // not stored plain (hex digits never spell it)
    ProfileScrambledString reread;
    reread.Load("Global", "Secret", "");
    EXPECT_EQ(std::string(reread.m_value), secret);

    // The default of a scrambled setting is plain text too.
    ProfileScrambledString missing;
    missing.Load("Global", "Missing", "fallback");
    EXPECT_STREQ(missing.m_value, "fallback");

    // A list view of 40 columns (over 255 characters of column text) reads back whole.
    ProfileListViewState wide;
    wide.Load("Global", "Wide", "");
    wide.m_view1 = 3;
    // The three numbers run differently (1000 upward, 0 and 1 in turn, 39 downward), so swapped or
    // shifted fields show up in the comparison below.
    for (int i = 0; i < 40; ++i)
        wide.m_columns.Add(ListViewColumn{ 1000 + i, i % 2, 39 - i });
    wide.m_columnCount = 40;
    ASSERT_TRUE(wide.Save("Global"));
    // Guards the point of this case: the columns alone make 390 characters (30 of 10 and 10 of 9,
    // commas included). A shorter text would pass without reaching beyond 255.
    ASSERT_GT(wide.m_text.m_value.GetLength(), 255);
    ProfileListViewState back;
    back.Load("Global", "Wide", "");
    ASSERT_EQ(back.m_columnCount, 40);
    ASSERT_EQ(back.m_columns.GetSize(), 40);
    EXPECT_EQ(back.m_view1, 3);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(back.m_columns[i].m_width, 1000 + i);
        EXPECT_EQ(back.m_columns[i].m_second, i % 2);
        EXPECT_EQ(back.m_columns[i].m_third, 39 - i);
    }
}

TEST_F(ProfileTest, StringListSplitJoinAndStore)
{
    struct Case { const char* text; std::vector<std::string> entries; };
    // A "\n" ends an entry rather than separating two: "a\n" is one entry, "\n" is one empty
    // entry, and "a\n\nb" keeps the empty one in the middle. A "\r" is not stripped.
    const Case cases[] = {
        { "", {} },
        { "a\nb", { "a", "b" } },
        { "a\n\nb", { "a", "", "b" } },
        { "a\n", { "a" } },
        { "\n", { "" } },
        { "x\r\ny", { "x\r", "y" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ProfileStringList list;
        list.Split(c.text);
        ASSERT_EQ(size_t(list.m_entries.GetSize()), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i)
            EXPECT_EQ(std::string(list.m_entries[INT_PTR(i)]), c.entries[i]);
    }

    ProfileStringList list;
    list.Load("Global", "Hosts", "");
    list.m_entries.Add("a");
    list.m_entries.Add("b");
    ASSERT_TRUE(list.Save("Global"));
    std::string raw;
    ASSERT_TRUE(GetString("Global", "Hosts", raw));
    EXPECT_EQ(raw, "a\nb");
    ProfileStringList back;
    back.Load("Global", "Hosts", "");
    ASSERT_EQ(back.m_entries.GetSize(), 2);
    EXPECT_STREQ(back.m_entries[1], "b");
    ProfileStringList copy(back);
    EXPECT_EQ(copy.m_entries.GetSize(), 2);
}

TEST(RestartParameters, FormatAndParse)
{
    ProfileRestartParameters empty;
    // Five fields have "\n" between them and none after the last, which makes four line ends.
    EXPECT_STREQ(empty.Format(), "0\n0\n\n\n");

    ProfileRestartParameters r;
    r.m_direction = 1;
    r.m_transferType = 2;
    r.m_restartOffset = "x";
    r.m_sourcePath = "y z";
    r.m_destinationPath = "w";
    EXPECT_STREQ(r.Format(), "1\n2\nx\ny z\nw");

    const std::string long259(259, 'p'), long260(260, 'p');
    struct Case { const char* name; std::string text; bool parsed; int direction; const char* offset;
                  std::string source; std::string destination; };
    // One bad field resets the whole record, not just that field. The offset passes with 11
    // characters and fails with 12; a path passes with 259, which is MAX_PATH less the terminating
    // NUL, and fails with 260.
    const Case cases[] = {
        { "empty record", "0\n0\n\n\n", false, 0, "", "", "" },
        { "five lines", "1\n2\nx\ny z\nw", true, 1, "x", "y z", "w" },
        { "CR LF lines", "2\r\n1\r\n12345\r\nC:\\a b\r\n/r/a b", true, 2, "12345", "C:\\a b", "/r/a b" },
        { "offset of 11", "1\n2\n12345678901\ns\nd", true, 1, "12345678901", "s", "d" },
        { "offset of 12 resets", "1\n2\n123456789012\ns\nd", false, 0, "", "", "" },
        { "paths of 259", "1\n2\n0\n" + long259 + "\n" + long259, true, 1, "0", long259, long259 },
        { "a path of 260 resets", "1\n2\n0\n" + long260 + "\nd", false, 0, "", "", "" },
        { "four fields", "1\n2\n0\ns", false, 0, "", "", "" },
        { "not a number", "x\n2\n0\ns\nd", false, 0, "", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileRestartParameters p;
        // The old values tell a reset from a Parse that gave up early: 9 and "old" must be gone in
        // the failing rows as well.
        p.m_direction = 9;
        p.m_sourcePath = "old";
        p.Parse(c.text.c_str());
        EXPECT_EQ(p.m_direction, c.direction);
        EXPECT_STREQ(p.m_restartOffset, c.offset);
        EXPECT_EQ(std::string(p.m_sourcePath), c.source);
        EXPECT_EQ(std::string(p.m_destinationPath), c.destination);
        // The record is written out, parsed and written again, and both texts must agree. This
        // covers the CR LF row too, whose "\r" was dropped on reading.
        if (c.parsed) {
            EXPECT_EQ(std::string(ProfileRestartParameters(p.Format()).Format()), std::string(p.Format()));
        }
    }
}
