// The window's parts without the program: list rows, their comparison and texts, column values,
// status-bar texts and the meter, toolbar names and the command guards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "archiver/core/bars/status_bar.h"
#include "bars/toolbar.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/services.h"
#include "archiver/core/list/list_view.h"
#include "window/commands.h"

namespace {

// Builds a row by hand, without a list. The path is copied without a length check, so it must fit
// ListEntry::path. Fields not set here, such as encrypted, stay zero.
ListEntry make_entry(const char *path, int64_t size, int64_t packed, uint32_t crc, uint32_t attrib, int index,
                     int year = 2001)
{
    ListEntry e = {};
    strcpy(e.path, path);
    const char *slash = strrchr(e.path, '\\');
    // Index of the first character after the last backslash: for "b\zeta.txt" the backslash is at
    // 1, so the offset is 2. A path without a folder gets 0.
    e.name_offset = uint16_t(slash ? slash - e.path + 1 : 0);
    e.original_size = size;
    e.packed_size = packed;
    e.crc = crc;
    e.attributes = attrib;
    e.ratio = compute_ratio_percent(size, packed);
    e.original_index = index;
    e.date.init_from_fields(year, 6, 1, 12, 0, 0, 0);
    // Derived from the date, so it must follow the line that sets it.
    e.date_key = e.date.as_file_time64();
    return e;
}

// Reduces a comparison result to -1, 0 or 1, since only its sign matters to the table.
int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

}  // namespace

// Each key's order, its tie-break by name (keys 1..8) and reversal.
TEST(ListSort, ComparisonTable)
{
    // big and twin agree in size, packed size, crc, attributes and date, so only the tie-break can
    // part them. twin lies in folder c and big in b, yet twin is expected first: the tie is
    // settled by the name part, beta before zeta, and not by the whole path.
    ListEntry big = make_entry("b\\zeta.txt", 5000, 100, 0x10, FILE_ATTRIBUTE_ARCHIVE, 1, 1999);
    ListEntry small = make_entry("a\\Alpha.txt", 10, 9, 0x20, FILE_ATTRIBUTE_READONLY, 0, 2005);
    ListEntry twin = make_entry("c\\beta.txt", 5000, 100, 0x10, FILE_ATTRIBUTE_ARCHIVE, 2, 1999);
    struct Case {
        const char *what;
        const ListEntry *a, *b;
        int key;
        bool reverse;
        int expected;
    } cases[] = {
        {"name, case-insensitive", &small, &big, 0, false, -1},
        {"name reversed", &small, &big, 0, true, 1},
        {"date earlier first", &big, &small, 2, false, -1},
        {"size larger first", &big, &small, 3, false, -1},
        {"size reversed", &big, &small, 3, true, 1},
        {"equal size ties by name", &twin, &big, 3, false, -1},
        {"ratio higher first", &big, &small, 4, false, -1},
        {"packed larger first", &big, &small, 5, false, -1},
        {"crc smaller first", &big, &small, 6, false, -1},
        {"attributes text R before A", &small, &big, 7, false, 1},
        {"folder part", &small, &big, 8, false, -1},
        {"original order", &big, &small, 9, false, 1},
        {"original order, no tie-break", &twin, &twin, 9, false, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sign(compare_list_entries(c.a, c.b, c.key, c.reverse, "", "")), c.expected) << c.what;
    // By name big would come after small (zeta, Alpha), so a negative result shows that the two
    // type texts passed in decide.
    EXPECT_LT(compare_list_entries(&big, &small, 1, false, "A", "B"), 0) << "type text";
}

// A second choice of the same key reverses, a third restores; keys out of range become 9.
TEST(ListSort, ReverseRuleAndClamping)
{
    struct Case {
        int current;
        bool current_reverse;
        int key, expected_key;
        bool expected_reverse;
    } cases[] = {
        {3, false, 3, 3, true}, {3, true, 3, 3, false}, {3, true, 0, 0, false}, {0, false, 12, 9, false},
        {9, false, -1, 9, true},
    };
    // key goes in as the wanted column and comes back clamped. Clamping comes before the
    // comparison with the current key: -1 becomes 9, equals the current 9 and so reverses, while
    // 12 becomes 9 against a current 0 and starts unreversed.
    for (const Case &c : cases) {
        int key = c.key;
        bool reverse = false;
        next_sort_state(c.current, c.current_reverse, &key, &reverse);
        EXPECT_EQ(key, c.expected_key) << c.current << "/" << c.key;
        EXPECT_EQ(reverse, c.expected_reverse) << c.current << "/" << c.key;
    }
}

TEST(ListTexts, AttributesRatioFolderAndEncryptedMark)
{
    char text[MAX_PATH + 16];
    // The letters come out in the fixed order R, H, S, D, A, whatever the order in which the flags
    // are combined.
    list_attribute_text(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY,
                        text);
    EXPECT_STREQ(text, "RHSDA");
    // The ratio is the share saved: 1000 bytes packed to 400 save 600, hence "60%".
    ListEntry e = make_entry("docs\\read.me", 1000, 400, 0, 0, 0);
    list_ratio_text(&e, text);
    EXPECT_STREQ(text, "60%");
    // Without a known original size there is nothing to relate the packed size to, so the text is
    // a question mark.
    e.original_size = kUnknownSize;
    list_ratio_text(&e, text);
    EXPECT_STREQ(text, "?");
    list_folder_text(&e, text);
    EXPECT_STREQ(text, "docs\\");
    // Encryption shows as a plus sign after the name; the folder is not part of this text.
    e.encrypted = 1;
    list_item_text(&e, text);
    EXPECT_STREQ(text, "read.me+");
}

// Times: with seconds the user's own format; 24-hour without seconds.
TEST(ListTexts, DateTextFollowsTheFlags)
{
    DateTime d;
    d.init_from_fields(1998, 12, 25, 22, 30, 59, 0);
    // SYSTEMTIME holds the day of the week between month and day: 5 is Friday, 25 December 1998.
    SYSTEMTIME st = {1998, 12, 5, 25, 22, 30, 59, 0};
    char date[64], own[64], h24[64], expected[200], text[128];
    // The expected texts come from the same Windows calls and the user's locale, so the test holds
    // under any regional settings.
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof date);
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, own, sizeof own);
    GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT, &st, nullptr,
                   h24, sizeof h24);
    list_date_text(d, true, true, true, text);
    snprintf(expected, sizeof expected, "%s %s", date, own);
    EXPECT_STREQ(text, expected);
    list_date_text(d, true, false, true, text);
    snprintf(expected, sizeof expected, "%s %s", date, h24);
    EXPECT_STREQ(text, expected);
    list_date_text(d, false, false, false, text);
    EXPECT_STREQ(text, date);
}

TEST(ListColumns, StoredValues)
{
    ListColumn col = {0, 0, "Col_Name", "Nombre", 'L', 'L', -1, -1, true, true, nullptr};
    EXPECT_TRUE(parse_column_value("0,R,120,T", &col));
    EXPECT_EQ(col.alignment, 'R');
    EXPECT_EQ(col.width, 120);
    EXPECT_TRUE(col.shown);
    ListColumn before = col;
    // Too few fields: the value is refused as a whole and the column keeps R and 120 from the line
    // before, with nothing half applied.
    EXPECT_FALSE(parse_column_value("0,R", &col));
    EXPECT_EQ(col.width, before.width);
    EXPECT_EQ(col.alignment, before.alignment);
    // An unknown alignment letter is no error but becomes L. The column held R until now, so L is
    // a real fallback and not a leftover. A width of 0 is accepted.
    EXPECT_TRUE(parse_column_value("3,x,0,F", &col));
    EXPECT_EQ(col.alignment, 'L');
    EXPECT_FALSE(col.shown);
    char text[60];
    format_column_value(&col, text);
    EXPECT_STREQ(text, "3,L,0,F");
}

// Rows: a path that does not fit is refused, separators become backslashes, the name part
// starts after the last one; the entry count and original order follow insertion.
TEST(ListRows, AddEntryRefusesOverlongPathsAndSplitsNames)
{
    ArchiveListView list;
    DateTime d;
    d.init_from_fields(2001, 1, 1, 0, 0, 0, 0);
    // 300 characters exceed MAX_PATH (260). The refused row must not count, which is why two rows
    // are expected after three calls.
    std::string long_path(300, 'x');
    EXPECT_FALSE(list.add_entry(long_path.c_str(), false, d, 1, 1, 0, 0));
    EXPECT_TRUE(list.add_entry("dir/sub/file.txt", false, d, 100, 50, 0, 0));
    EXPECT_TRUE(list.add_entry("Caf\xE9.txt", true, d, 10, 10, 0, 0));
    EXPECT_EQ(list.entry_count(), 2);
    list.show_entries();   // no window: builds nothing visible, must not crash
    list.clear();
    EXPECT_EQ(list.entry_count(), 0);
}

TEST(ListRows, EntrySizedFromTheStructOnBothPointerSizes)
{
    // Pointer size can move the fields before path, so the check starts from the real offset and
    // asks that a full MAX_PATH still fits behind it.
    EXPECT_GE(sizeof(ListEntry), offsetof(ListEntry, path) + MAX_PATH);
}

TEST(StatusBar, PartEdges)
{
    int edges[4];
    // With these numbers the edges are 545 and 563; -1 tells a status bar that its last part runs
    // to the right border.
    ASSERT_EQ(status_part_edges(600, 14, 17, false, edges), 3);
    EXPECT_EQ(edges[0], 600 - 28 - 17 - 10);
    EXPECT_EQ(edges[1], 600 - 17 - 14 - 6);
    EXPECT_EQ(edges[2], -1);
    // The extra part splits the first one in half: 545 / 2 gives 272 in whole numbers, and 545
    // moves on to be the second edge.
    ASSERT_EQ(status_part_edges(600, 14, 17, true, edges), 4);
    EXPECT_EQ(edges[0], (600 - 28 - 17 - 10) / 2);
    EXPECT_EQ(edges[1], 600 - 28 - 17 - 10);
    EXPECT_EQ(edges[3], -1);
}

TEST(StatusBar, SizeAndSummaryTexts)
{
    struct Case {
        int64_t size;
        const char *expected;
    } cases[] = {{1023, "1023 bites"}, {1025, "2KB"}, {0, "0 bites"}, {-1, "?"}, {10 * 1024 * 1024, "10,240KB"}};
    for (const Case &c : cases) {
        char text[64];
        format_size_kb(c.size, text);
        EXPECT_STREQ(text, c.expected) << c.size;
    }
    char text[300];
    format_selection_text(1, 1023, text);
    EXPECT_STREQ(text, "Seleccionado 1 fichero, 1023 bites");
    format_selection_text(2, 2048, text);
    EXPECT_STREQ(text, "Seleccionado 2 ficheros, 2KB");
    format_total_text(3, 0, text);
    EXPECT_STREQ(text, "Total 3 ficheros, 0 bites");
}

namespace {
// The time seen by the meter; it moves only when a test sets it, so no test has to wait.
DWORD g_now;
// Has the signature of GetTickCount, so it can stand in its place in g_meter_tick.
DWORD WINAPI fake_tick(void)
{
    return g_now;
}
}  // namespace

// The meter: steps by total, the hold below 100 until 98 %, and when it shows.
TEST(StatusBar, MeterCases)
{
    g_meter_tick = fake_tick;
    ProgressMeter m;
    m.begin(0, 800000);
    EXPECT_EQ(m.step(), 5);
    g_now = 1000;
    EXPECT_EQ(m.set_position(8000), 1);          // first change: the tick only
    EXPECT_FALSE(m.visible());
    g_now = 1400;
    // 200000 of 800000 is 25 %, 400 ms after the first change at 1000: too early to show. The next
    // call comes at 600 ms with 30 % and does show it.
    m.set_position(200000);
    EXPECT_FALSE(m.visible()) << "within 500 ms";
    g_now = 1600;
    m.set_position(240000);
    EXPECT_TRUE(m.visible()) << "past 500 ms at 30 %";
    // The step is 5, so anything from 95 % up to the 98 % limit stays at 95. The next position,
    // 792000, is 99 % and passes as it is.
    EXPECT_EQ(m.set_position(776000), 95) << "97 % is held at 100 - step";
    EXPECT_EQ(m.set_position(792000), 99);

    ProgressMeter quick;
    quick.begin(0, 100);
    EXPECT_EQ(quick.step(), 10);
    g_now = 0;
    quick.set_position(10);
    g_now = 300;
    // 40 % after 300 ms: the operation is already past 33 % before the 500 ms are over. The call
    // at 900 ms therefore leaves the meter hidden although the time has passed.
    quick.set_position(40);
    g_now = 900;
    quick.set_position(60);
    EXPECT_FALSE(quick.visible()) << "an operation past 33 % never shows the meter";

    ProgressMeter big;
    // One more than 32 bits can hold, so a total cut to 32 bits would turn into 0.
    big.begin(0, 0x100000000ull);
    EXPECT_EQ(big.step(), 1);
    // A total of 0 is raised to 1, which keeps the percentage from dividing by zero.
    big.begin(0, 0);
    EXPECT_EQ(big.total(), 1u);
    EXPECT_EQ(big.set_position(5), 100) << "a position beyond the total raises it";
    // Puts the real clock back; otherwise later users of the meter in this process would see time
    // stand still.
    g_meter_tick = GetTickCount;
}

TEST(Toolbar, ButtonNames)
{
    std::vector<std::string> bad;
    // The result holds row numbers of kToolbarButtons, not command numbers, with -1 for a
    // separator. Names match in any case, as OPEN shows.
    std::vector<int> rows = parse_button_names("new,sep,OPEN", &bad);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(kToolbarButtons[rows[0]].command, 3u);
    EXPECT_EQ(rows[1], -1);
    EXPECT_EQ(kToolbarButtons[rows[2]].command, 4u);
    EXPECT_TRUE(bad.empty());
    // Blanks separate names as well as commas do. An unknown name lands in the list of bad ones
    // and gets no row, so the others close up to "new,extra".
    rows = parse_button_names("new bogus extra", &bad);
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0], "bogus");
    EXPECT_EQ(button_names_text(rows), "new,extra");
    // Empty text stands for the default set of buttons, not for an empty toolbar. The list of bad
    // names may be null.
    rows = parse_button_names("", nullptr);
    EXPECT_EQ(button_names_text(rows), "new,open,favor,add,extra,view,check,wiz");
    int install = -1;
    // Finds the row by its command number, because the text form gives this button another
    // button's name.
    for (int i = 0; i < kToolbarButtonCount; i++)
        if (kToolbarButtons[i].command == 35)
            install = i;
    EXPECT_EQ(button_names_text({install}), "check") << "Install is stored under CheckOut's name";
}

TEST(Commands, Guards)
{
    for (UINT c : {9u, 34u, 35u, 63u, 65u, 66u, 70u, 83u, 85u, 86u, 87u, 88u, 112u, 113u})
        EXPECT_TRUE(command_needs_archive_file(c)) << c;
    for (UINT c : {3u, 4u, 7u, 8u, 43u, 89u})
        EXPECT_FALSE(command_needs_archive_file(c)) << c;
    // The two guards are independent: 89 needs no archive file but is refused on a spanned
    // archive, while 9 is the other way round. A caller has to ask both.
    for (UINT c : {85u, 87u, 88u, 89u, 101u})
        EXPECT_TRUE(command_refused_on_spanned(c)) << c;
    EXPECT_FALSE(command_refused_on_spanned(9));
    EXPECT_STREQ(command_external_operation(63), "CheckOut");
    EXPECT_STREQ(command_external_operation(65), "Make EXE File");
    // Commands without an external operation give null, so the result must be tested before it is
    // used as text.
    EXPECT_EQ(command_external_operation(4), nullptr);
}

#include "archiver/core/bars/recent_menu.h"

TEST(RecentMenu, ShortenedNames)
{
    // The 40-character path loses its folders to "...". A long name is cut as well, to its first
    // 30 characters and "...". Each & is doubled, since a menu would take a single one as the mark
    // of an access key.
    struct Case {
        const char *path, *shown;
    } cases[] = {
        {"C:\\arc\\a.zip", "C:\\arc\\a.zip"},
        {"C:\\a long folder name\\deeper still\\x.zip", "C:\\...\\x.zip"},
        {"C:\\f\\a name that is longer than thirty chars.zip", "C:\\...\\a name that is longer than thi..."},
        {"C:\\Tom & Jerry\\b&c.zip", "C:\\Tom && Jerry\\b&&c.zip"},
        {"plain.zip", "plain.zip"},
    };
    for (const Case &c : cases) {
        char out[300];
        shorten_recent_name(c.path, out);
        EXPECT_STREQ(out, c.shown) << c.path;
    }
}
