// The synchronize window's window-free decisions: directions per code and command, enabling,
// row colours, the progress text past 4 GiB, the list row height, header clicks and the stop
// and close bookkeeping.
#include <gtest/gtest.h>

#include <string>

#include "sync_rules.h"

using namespace syncrules;

namespace {

int g_item;  // any item

std::vector<ActionRow> Rows(std::initializer_list<std::pair<int, int>> codesAndOwn)
{
    std::vector<ActionRow> rows;
    int index = 0;
    for (const auto& [code, own] : codesAndOwn) {
        ActionRow row;
        row.row = index++;
        row.item = &g_item;
        row.code = code;
        row.ownDirection = own;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(SyncWindowRules, DirectionsPerCodeMaskAndForcedDirection)
{
    // One row of each code: invalid, same, source only, target only, source newer, target newer.
    const int codes[] = { 0, 1, 2, 4, 8, 16 };
    struct Case
    {
        const char* name;
        int mask, forced;
        int expected[6];
        int count;
    } cases[] = {
        { "all", 31, 0, { 0, 0, 2, 3, 2, 3 }, 4 },
        { "source only", 2, 0, { 0, 0, 2, 0, 0, 0 }, 1 },
        { "source newer", 8, 0, { 0, 0, 0, 0, 2, 0 }, 1 },
        { "target only", 4, 0, { 0, 0, 0, 3, 0, 0 }, 1 },
        { "target newer", 16, 0, { 0, 0, 0, 0, 0, 3 }, 1 },
        { "different", 24, 0, { 0, 0, 0, 0, 2, 3 }, 2 },
        // Forced directions skip only the opposite side's only-rows.
        { "forced upload", 31, 2, { 2, 2, 2, 0, 2, 2 }, 5 },
        { "forced download", 31, 3, { 3, 3, 0, 3, 3, 3 }, 5 },
    };
    for (const Case& c : cases) {
        std::vector<ActionRow> rows;
        for (int code : codes) {
            ActionRow row;
            row.item = &g_item;
            row.code = code;
            row.direction = 7;  // stale from an earlier command
            rows.push_back(row);
        }
        EXPECT_EQ(ChooseDirections(rows, c.mask, c.forced), c.count) << c.name;
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].direction, c.expected[i]) << c.name << ", code " << codes[i];
    }
}

TEST(SyncWindowRules, RowsWithoutItemGetNothing)
{
    std::vector<ActionRow> rows = Rows({ { 2, 2 }, { 8, 2 } });
    rows[1].item = nullptr;
    EXPECT_EQ(ChooseDirections(rows, 31, 0), 1);
    EXPECT_EQ(rows[1].direction, 0);
    EXPECT_EQ(ChooseDirections(rows, 31, 2), 1);
    EXPECT_FALSE(EveryRowHasDirection(rows));
}

TEST(SyncWindowRules, EnablingOfTheChosenRows)
{
    // The frame's Upload: disabled when any selected row is target only.
    std::vector<ActionRow> rows = Rows({ { 2, 2 }, { 8, 2 }, { 4, 2 } });
    ChooseDirections(rows, 31, 2);
    EXPECT_FALSE(EveryRowHasDirection(rows));
    rows.pop_back();
    ChooseDirections(rows, 31, 2);
    EXPECT_TRUE(EveryRowHasDirection(rows));
    // An empty selection enables nothing.
    std::vector<ActionRow> none;
    EXPECT_EQ(ChooseDirections(none, 31, 0), 0);
    EXPECT_FALSE(EveryRowHasDirection(none));

    // The item menu: same own direction and a direction for every row.
    struct Case
    {
        std::vector<ActionRow> rows;
        bool enabled;
        int upload, download;
    } cases[] = {
        { Rows({ { 2, 2 }, { 8, 2 } }), true, 2, 3 },
        { Rows({ { 2, 3 }, { 16, 3 } }), true, 3, 2 },
        { Rows({ { 2, 2 }, { 8, 3 } }), false, 2, 3 },
        { Rows({ { 2, 2 }, { 1, 2 } }), false, 2, 3 },  // an identical row gets no direction
    };
    for (Case& c : cases) {
        ChooseDirections(c.rows, 31, 0);
        EXPECT_EQ(SameOwnDirection(c.rows), c.enabled);
        EXPECT_EQ(ItemMenuUploadDirection(c.rows), c.upload);
        EXPECT_EQ(ItemMenuDownloadDirection(c.rows), c.download);
    }
}

TEST(SyncWindowRules, RowColoursByCode)
{
    const COLORREF windowText = RGB(1, 2, 3), window = RGB(4, 5, 6);
    struct Case
    {
        int code;
        COLORREF text, background;
    } cases[] = {
        { 0, RGB(255, 255, 255), RGB(192, 0, 0) },  { 1, windowText, window },
        { 2, RGB(0, 0, 128), RGB(192, 192, 192) },  { 4, RGB(0, 128, 0), RGB(192, 192, 192) },
        { 8, RGB(192, 0, 0), RGB(192, 192, 192) },  { 16, RGB(192, 0, 0), RGB(192, 192, 192) },
        { 24, windowText, window },
    };
    for (const Case& c : cases) {
        COLORREF text = 0, background = 0;
        RowColours(c.code, windowText, window, text, background);
        EXPECT_EQ(text, c.text) << c.code;
        EXPECT_EQ(background, c.background) << c.code;
    }
}

TEST(SyncWindowRules, ProgressTextIn64Bits)
{
    const ULONGLONG MB = 1000000;
    struct Case
    {
        bool started;
        ULONGLONG done, total;
        const char* text;
    } cases[] = {
        { false, 5, 10, "Transferring ..." },
        { true, 0, 0, "Transferring ..." },
        { true, 0, 60 * MB, "Transferring (0%)" },
        // Past 42.9 MB "done x 100" no longer fits 32 bits.
        { true, 45 * MB, 60 * MB, "Transferring (75%)" },
        { true, 60 * MB, 60 * MB, "Transferring (100%)" },
        { true, 0xFFFFFFFFULL / 2, 0xFFFFFFFFULL, "Transferring (49%)" },
        { true, 0xFFFFFFF0ULL, 0xFFFFFFFFULL, "Transferring (99%)" },
        { true, 6ULL << 32, 5ULL << 32, "Transferring (100%)" },  // more done than listed
        { true, ~0ULL / 2, ~0ULL, "Transferring (49%)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(ProgressText(c.started, c.done, c.total)), c.text) << c.done << "/" << c.total;
}

TEST(SyncWindowRules, ListRowHeightAndHeaderClicks)
{
    EXPECT_EQ(ListRowHeight(0, 400), 300);
    EXPECT_EQ(ListRowHeight(-1, 400), 300);
    EXPECT_EQ(ListRowHeight(-20, 400), 300);
    EXPECT_EQ(ListRowHeight(120, 400), 120);

    struct Case
    {
        int column, sortColumn, sortOrder;
        bool changed;
        int newColumn, newOrder;
        DWORD word;
    } cases[] = {
        { 0, 0, 1, true, 0, 2, 0x80000000u },
        { 0, 0, 2, true, 0, 1, 0u },
        { 0, 0, 0, true, 0, 2, 0x80000000u },  // anything else becomes descending
        { 1, 0, 2, true, 1, 1, 1u },
        { 2, 0, 1, false, 0, 1, 0u },  // Status: nothing
        { 2, 2, 1, false, 2, 1, 2u },
    };
    for (const Case& c : cases) {
        int column = c.sortColumn, order = c.sortOrder;
        EXPECT_EQ(HeaderClick(c.column, column, order), c.changed) << c.column;
        EXPECT_EQ(column, c.newColumn);
        EXPECT_EQ(order, c.newOrder);
        EXPECT_EQ(SortWord(column, order), c.word);
    }
}

TEST(SyncWindowRules, StopAndCloseWaitForBothOperations)
{
    // Nothing runs: a stop ends at once, a close closes at once.
    EXPECT_EQ(StopTracker().Stop(false, false, false), StopTracker::kDone);
    EXPECT_EQ(StopTracker().Stop(true, false, false), StopTracker::kClose);

    // Close during a queued transfer and a comparison: closes only after both reported.
    StopTracker both;
    EXPECT_EQ(both.Stop(true, true, true), StopTracker::kWait);
    EXPECT_EQ(both.QueueStopped(), StopTracker::kWait);
    EXPECT_EQ(both.CompareStopped(), StopTracker::kClose);

    // A plain stop followed by a close request while the queue still stops: the close sticks.
    StopTracker later;
    EXPECT_EQ(later.Stop(false, false, true), StopTracker::kWait);
    EXPECT_EQ(later.Stop(true, false, false), StopTracker::kWait);
    EXPECT_TRUE(later.IsClosing());
    EXPECT_EQ(later.QueueStopped(), StopTracker::kClose);
}
