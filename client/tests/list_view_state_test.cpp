// The list-view state an Explorer document reads from its stored setting and writes back.
#include <gtest/gtest.h>

#include <string>

#include "config/profile_settings.h"
#include "list_view_state.h"

namespace {

TEST(ListViewState, ReadFromStoredTextsAsATable)
{
    const struct
    {
        const char* text;
        bool attributes;
        int columnCount;
        int orders[5];
        int widths[5];
        unsigned long words[4];
    } cases[] = {
        // Fewer than 4 stored columns: the defaults (the words are still taken).
        { "2,3,7,1,3,100,1,0,90,1,1,80,1,2", false, 4, { 0, 1, 2, 3, 4 }, { -1, -1, -1, -1, -1 }, { 7, 2, 3, 1 } },
        // 4 columns: their orders and widths; "Attributes" keeps order 4 and the default width.
        { "2,3,7,0,4,100,1,3,90,1,2,80,1,1,70,1,0", true, 5, { 3, 2, 1, 0, 4 }, { 100, 90, 80, 70, -1 }, { 7, 2, 3, 0 } },
        // 5 columns: "Attributes" too, even when not shown.
        { "1,1,1,0,5,10,1,4,20,1,3,30,1,2,40,1,1,50,1,0", false, 4, { 4, 3, 2, 1, 0 }, { 10, 20, 30, 40, 50 }, { 1, 1, 1, 0 } },
        // Damaged texts give the defaults.
        { "letters", false, 4, { 0, 1, 2, 3, 4 }, { -1, -1, -1, -1, -1 }, { 1, 1, 1, 0 } },
        { "", true, 5, { 0, 1, 2, 3, 4 }, { -1, -1, -1, -1, -1 }, { 1, 1, 1, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ProfileListViewState stored;
        stored.Parse(c.text);
        ListViewState state;
        state.Load(stored, c.attributes);
        EXPECT_EQ(state.columnCount, c.columnCount);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(state.columns[i].order, c.orders[i]) << "column " << i;
            EXPECT_EQ(state.columns[i].width, c.widths[i]) << "column " << i;
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(state.words[i], c.words[i]) << "word " << i;
    }
}

TEST(ListViewState, ClosingStoresFiveColumnsAndTheWordsInTheirPlaces)
{
    ProfileListViewState stored;
    stored.Parse("2,3,7,0,4,100,1,3,90,1,2,80,1,1,70,1,0");
    ListViewState state;
    state.Load(stored, false);
    ASSERT_EQ(state.columnCount, 4);
    ProfileListViewState written;
    state.Store(written);
    EXPECT_EQ(std::string(written.Format()), "2,3,7,0,5,100,1,3,90,1,2,80,1,1,70,1,0,-1,1,4");

    // Read back, it is the same layout (a hidden column keeps its place).
    ListViewState again;
    again.Load(written, true);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(again.columns[i].order, state.columns[i].order);
        EXPECT_EQ(again.columns[i].width, state.columns[i].width);
    }
    EXPECT_STREQ(again.columns[3].title, "Date Modified");
    EXPECT_EQ(again.columns[1].alignment, 1);
}

}  // namespace
