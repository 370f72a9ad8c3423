// The thin wrappers of the spin button, progress bar, tool bar and header controls.
#include <gtest/gtest.h>

#include <string>

#include "controls.h"
#include "headerctrl.h"
#include "toolbarctrl.h"
#include "wnd.h"

namespace {

// Drives the wrapper classes against live controls: a test opens a Host popup, creates its control
// with that window as parent, stores values through the wrapper's setters and checks them through
// getters or return values. Host must come first, since Create needs the parent; declared first,
// it is also destroyed last. Tests share no state, but inside a test later lines rely on what
// earlier ones left behind.
class Host : public CWnd
{
public:
    Host()
    {
        // A window class may name a system colour in place of a brush handle; the index goes in
        // plus one, so that colour 0 is not taken for no brush.
        CreateEx(0, AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)), "Common controls",
                 WS_POPUP | WS_VISIBLE | WS_CAPTION, 60, 60, 400, 300, nullptr, nullptr);
    }
};

}  // namespace

// A spin button with its buddy edit: range, position shown in the buddy, acceleration.
TEST(SpinButton, RangeBuddyPositionAndAcceleration)
{
    Host host;
    CEdit buddy;
    ASSERT_TRUE(buddy.Create(WS_VISIBLE | WS_BORDER, RECT{ 10, 10, 80, 30 }, &host, 11));
    CSpinButtonCtrl spin;
    // UDS_SETBUDDYINT makes the spin button write its position into the buddy, and UDS_NOTHOUSANDS
    // keeps separators out, which is why 12345 reads back as plain "12345".
    ASSERT_TRUE(spin.Create(WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_NOTHOUSANDS, RECT{ 0, 0, 0, 0 }, &host, 12));
    spin.SetBuddy(&buddy);
    EXPECT_EQ(&buddy, spin.GetBuddy());
    spin.SetRange32(0, 32000);
    int lower = -1, upper = -1;
    spin.GetRange32(lower, upper);
    EXPECT_EQ(0, lower);
    EXPECT_EQ(32000, upper);
    spin.SetPos(12345);
    EXPECT_EQ(12345, spin.GetPos());
    CString shown;
    buddy.GetWindowText(shown);
    EXPECT_EQ("12345", std::string(shown)) << "the buddy shows the position";

    // Step 1 at once, 50 after one second, 100 after two, 500 after four.
    UDACCEL steps[] = { { 0, 1 }, { 1, 50 }, { 2, 100 }, { 4, 500 } };
    EXPECT_TRUE(spin.SetAccel(4, steps));
    UDACCEL read[4] = {};
    EXPECT_EQ(4u, spin.GetAccel(4, read));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(steps[i].nSec, read[i].nSec) << "step " << i;
        EXPECT_EQ(steps[i].nInc, read[i].nInc) << "step " << i;
    }
}

TEST(ProgressBar, PositionMovesWithinTheRange)
{
    Host host;
    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_VISIBLE, RECT{ 10, 40, 300, 60 }, &host, 13));
    progress.SetRange32(0, 1000);
    int lower = -1, upper = -1;
    progress.GetRange(lower, upper);
    EXPECT_EQ(0, lower);
    EXPECT_EQ(1000, upper);
    // The calls answer with the position before the move: 0 for SetPos(200), 200 for
    // OffsetPos(50), then 250 for StepIt, which adds the step of 100 and ends at 350.
    EXPECT_EQ(0, progress.SetPos(200));
    EXPECT_EQ(200, progress.OffsetPos(50));
    EXPECT_EQ(250, progress.GetPos());
    progress.SetStep(100);
    EXPECT_EQ(250, progress.StepIt());
    EXPECT_EQ(350, progress.GetPos());
}

TEST(ToolBarCtrl, ButtonsAndTheirStates)
{
    Host host;
    CToolBarCtrl bar;
    ASSERT_TRUE(bar.Create(WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_TOP, RECT{ 0, 0, 0, 0 }, &host, 134));
    EXPECT_EQ(0, bar.AddBitmap(3, IDB_STD_SMALL_COLOR, HINST_COMMCTRL));
    TBBUTTON buttons[] = {
        { 0, 2000, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, -1 },
        { 0, 0, 0, BTNS_SEP, {}, 0, -1 },
        { 1, 2001, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, -1 },
        { 2, 2002, TBSTATE_ENABLED, BTNS_CHECK, {}, 0, -1 },
    };
    ASSERT_TRUE(bar.AddButtons(4, buttons));
    EXPECT_EQ(4, bar.GetButtonCount());
    // Separators take up an index too: 2001 is the third entry and so has index 2. An unknown
    // command gives -1.
    EXPECT_EQ(2, bar.CommandToIndex(2001));
    EXPECT_EQ(-1, bar.CommandToIndex(9999));
    EXPECT_TRUE(bar.EnableButton(2001, FALSE));
    EXPECT_FALSE(bar.IsButtonEnabled(2001));
    EXPECT_TRUE(bar.CheckButton(2002));
    EXPECT_TRUE(bar.IsButtonChecked(2002));
    EXPECT_TRUE(bar.HideButton(2000));
    EXPECT_TRUE(bar.IsButtonHidden(2000));
    EXPECT_NE(0, bar.GetState(2002) & TBSTATE_CHECKED);
    EXPECT_EQ(-1, bar.GetState(9999));
    TBBUTTON read = {};
    ASSERT_TRUE(bar.GetButton(3, &read));
    EXPECT_EQ(2002, read.idCommand);
    // Index 1 is the separator, so four entries become three.
    EXPECT_TRUE(bar.DeleteButton(1));
    EXPECT_EQ(3, bar.GetButtonCount());
}

TEST(HeaderCtrl, ItemsInOrder)
{
    Host host;
    CHeaderCtrl header;
    ASSERT_TRUE(header.Create(WS_VISIBLE | HDS_HORZ, RECT{ 10, 100, 300, 120 }, &host, 14));
    const char* titles[] = { "Name", "Size", "Date" };
    for (int i = 0; i < 3; ++i) {
        HDITEMA item = {};
        item.mask = HDI_TEXT | HDI_WIDTH;
        item.pszText = const_cast<char*>(titles[i]);
        item.cxy = 80;
        EXPECT_EQ(i, header.InsertItem(i, &item));
    }
    EXPECT_EQ(3, header.GetItemCount());
    // The array lists item indexes from left to right: item 2 (Date), then 0 and 1.
    // OrderToIndex(0) therefore gives 2, while GetItem(1) still finds Size, as indexes do not move
    // with the display order.
    int order[3] = { 2, 0, 1 };
    EXPECT_TRUE(header.SetOrderArray(3, order));
    int read[3] = {};
    EXPECT_TRUE(header.GetOrderArray(read, 3));
    EXPECT_EQ(2, read[0]);
    EXPECT_EQ(2, header.OrderToIndex(0));
    char text[16] = {};
    HDITEMA item = {};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ASSERT_TRUE(header.GetItem(1, &item));
    EXPECT_STREQ("Size", text);
    EXPECT_TRUE(header.DeleteItem(0));
    EXPECT_EQ(2, header.GetItemCount());
}
