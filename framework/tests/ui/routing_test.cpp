// Command routing in the sample program: which object carries a command out,
// which menu items and tool bar buttons are enabled, checked and named, and in
// which order windows see a key before the accelerators do.
#include "sample_harness.h"

namespace uitest {
namespace {

using Trace = std::vector<std::string>;

// The trace without the views' update notices (a command's side effects).
Trace Actions()
{
    Trace actions;
    for (const std::string& entry : sample::Trace()) {
        // Order and duplicates are kept; only entries with the marker inside are dropped.
        // Something like "list:update:1" would go, while "list:viewcmd" stays.
        if (entry.find(":update:") == std::string::npos)
            actions.push_back(entry);
    }
    return actions;
}

class RoutingTest : public SampleWindow
{
protected:
    // The cast gives the conditional expression a common type, since pointers to the two view
    // classes do not convert to each other.
    void Activate(bool list) { Child()->SetActiveView(list ? static_cast<CView*>(List()) : Tree()); }
};

TEST_F(RoutingTest, CommandsGoFromTheActiveViewOutwards)
{
    struct Case
    {
        const char* name;
        UINT id;
        bool listActive;
        bool listDeclines;
        // The whole path is listed, including an object that was asked and declined. An empty
        // trace means that nobody carried the command out.
        Trace expected;
    };
    const Case cases[] = {
        { "view's own command", ID_SAMPLE_VIEWCMD, true, false, { "list:viewcmd" } },
        { "view before its document", ID_SAMPLE_SHARED, true, false, { "list:shared" } },
        { "declined by the view, taken by the document", ID_SAMPLE_SHARED, true, true,
          { "list:shared-declined", "doc:shared" } },
        { "the other view does not handle it: document", ID_SAMPLE_SHARED, false, false, { "doc:shared" } },
        { "frame's command", ID_SAMPLE_FRAMECMD, false, false, { "frame:framecmd" } },
        { "application's command", ID_SAMPLE_APPCMD, true, false, { "app:appcmd" } },
        { "list command while the tree is active: nobody", ID_SAMPLE_VIEWCMD, false, false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Activate(c.listActive);
        // Set for each row, so that the one row with a declining list does not affect those after
        // it. The trace is cleared after the set-up steps, which keeps entries caused by
        // activating a view out of the comparison.
        sample::Hooks().listDeclinesShared = c.listDeclines;
        sample::Trace().clear();
        Command(c.id);
        EXPECT_EQ(c.expected, Actions());
    }
}

TEST_F(RoutingTest, MenuItemsWithoutHandlerOnTheRouteAreDisabled)
{
    struct Case
    {
        const char* name;
        bool listActive;
        UINT id;
        bool enabled;
    };
    const Case cases[] = {
        { "nobody handles it", true, ID_SAMPLE_ORPHAN, false },
        { "the active list handles it", true, ID_SAMPLE_VIEWCMD, true },
        { "only the inactive list handles it", false, ID_SAMPLE_VIEWCMD, false },
        { "the document handles it", false, ID_SAMPLE_SHARED, true },
        { "the frame handles it", false, ID_SAMPLE_FRAMECMD, true },
        { "the application handles it", false, ID_SAMPLE_APPCMD, true },
        { "an update handler enables it", true, ID_SAMPLE_LOCKED, true },
    };
    HMENU popup = Popup("&Sample");
    ASSERT_NE(nullptr, popup);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The view has to be active before the menu opens, because the item states are worked out
        // at that moment along the current route.
        Activate(c.listActive);
        const UINT state = MenuStateAfterOpening(popup, c.id);
        EXPECT_EQ(c.enabled, (state & (MF_GRAYED | MF_DISABLED)) == 0);
    }

    // The framework's own handlers count as handlers: closing a document, showing bars.
    HMENU file = Popup("&File");
    EXPECT_EQ(0u, MenuStateAfterOpening(file, ID_FILE_CLOSE) & MF_GRAYED);
    EXPECT_EQ(0u, MenuStateAfterOpening(file, ID_APP_EXIT) & MF_GRAYED);
}

TEST_F(RoutingTest, UpdateHandlersCheckMarkAndRenameMenuItems)
{
    HMENU popup = Popup("&Sample");
    ASSERT_NE(nullptr, popup);
    EXPECT_EQ(0u, MenuStateAfterOpening(popup, ID_SAMPLE_MARK) & MF_CHECKED);
    Command(ID_SAMPLE_MARK);
    EXPECT_NE(0u, MenuStateAfterOpening(popup, ID_SAMPLE_MARK) & MF_CHECKED);

    // Gives two answers for one item: whether its mark is a radio mark, and whether it is set.
    // Both mask bits are needed, or the type or state would stay zero. FALSE makes the lookup go
    // by command id and not by position.
    auto radio = [&](UINT id) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE;
        ::GetMenuItemInfoA(popup, id, FALSE, &info);
        return std::make_pair((info.fType & MFT_RADIOCHECK) != 0, (info.fState & MFS_CHECKED) != 0);
    };
    // Called for its effect, with the result ignored: opening the popup runs the update handlers,
    // and radio() then reads what they left in the items.
    MenuStateAfterOpening(popup, ID_SAMPLE_MODE_A);
    EXPECT_EQ(std::make_pair(true, true), radio(ID_SAMPLE_MODE_A));
    EXPECT_EQ(std::make_pair(true, false), radio(ID_SAMPLE_MODE_B));
    Command(ID_SAMPLE_MODE_B);
    // The command changes the mode but not the marks already in the menu, so the popup has to be
    // opened again before they are read.
    MenuStateAfterOpening(popup, ID_SAMPLE_MODE_A);
    EXPECT_EQ(std::make_pair(true, false), radio(ID_SAMPLE_MODE_A));
    EXPECT_EQ(std::make_pair(true, true), radio(ID_SAMPLE_MODE_B));

    MenuStateAfterOpening(popup, ID_SAMPLE_RENAME);
    EXPECT_EQ("&Rename " + std::string(Doc()->GetTitle()), MenuText(popup, ID_SAMPLE_RENAME));
}

TEST_F(RoutingTest, ToolBarButtonsFollowUpdateHandlersInIdleTime)
{
    // After the first idle pass (SetUp): states as the route decides.
    EXPECT_EQ(0u, ButtonState(ID_SAMPLE_ORPHAN) & TBSTATE_ENABLED) << "no handler";
    EXPECT_NE(0u, ButtonState(ID_SAMPLE_VIEWCMD) & TBSTATE_ENABLED) << "the active list handles it";
    EXPECT_EQ(0u, ButtonState(ID_SAMPLE_MARK) & TBSTATE_CHECKED);

    // Changes in the model show only once the loop is idle again.
    Doc()->m_bMarked = TRUE;
    Doc()->m_bLocked = TRUE;
    Child()->SetActiveView(Tree());
    EXPECT_EQ(0u, ButtonState(ID_SAMPLE_MARK) & TBSTATE_CHECKED) << "not before idle time";
    Idle();
    EXPECT_NE(0u, ButtonState(ID_SAMPLE_MARK) & TBSTATE_CHECKED);
    EXPECT_EQ(0u, ButtonState(ID_SAMPLE_LOCKED) & TBSTATE_ENABLED) << "disabled by its update handler";
    EXPECT_EQ(0u, ButtonState(ID_SAMPLE_VIEWCMD) & TBSTATE_ENABLED) << "the tree is active now";

    // The child's status bar indicator follows the document's mode the same way.
    Command(ID_SAMPLE_MODE_B);
    Idle();
    CStatusBar& bar = Child()->m_status;
    EXPECT_EQ("Mode B", std::string(bar.GetPaneText(bar.CommandToIndex(ID_INDICATOR_MODE))));
}

TEST_F(RoutingTest, DisabledCommandsAreNotCarriedOutEvenWhenSentDirectly)
{
    Doc()->m_bLocked = TRUE;
    sample::Trace().clear();
    Command(ID_SAMPLE_LOCKED);  // what an accelerator of a greyed item would send
    // Trace() here is the empty vector type of this file, while sample::Trace() is the recording.
    // The unfiltered recording is compared, so not even an update notice may appear.
    EXPECT_EQ(Trace(), sample::Trace());
    Doc()->m_bLocked = FALSE;
    Command(ID_SAMPLE_LOCKED);
    EXPECT_EQ(Trace{ "doc:locked-command" }, sample::Trace());
}

TEST_F(RoutingTest, KeysReachTheFocusWindowAndItsParentsBeforeAccelerators)
{
    struct Case
    {
        const char* name;
        UINT key;
        UINT swallowedByList;
        Trace expected;
    };
    // The second and third rows show where the search stops: F7 is taken at the document window
    // and the main window never sees it, while F9 passes both and ends as the application's
    // command.
    const Case cases[] = {
        { "the list uses the key itself", VK_F7, VK_F7, { "list:key-used" } },
        { "the document window's accelerator", VK_F7, 0, { "list:key-seen", "frame:key-seen", "doc:mark" } },
        { "the main window's accelerator", VK_F9, 0,
          { "list:key-seen", "frame:key-seen", "main:key-seen", "app:appcmd" } },
        { "a key nobody wants", VK_F11, 0, { "list:key-seen", "frame:key-seen", "main:key-seen" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sample::Hooks().listSwallowsKey = c.swallowedByList;
        sample::Trace().clear();
        MSG msg = { List()->m_hWnd, WM_KEYDOWN, c.key, 1, 0, {} };
        const bool used = m_app->PreTranslateMessage(&msg) != FALSE;
        // The last expected entry tells whether the key was used: "doc:mark" has no "key-seen" in
        // it, so TRUE is expected, while "main:key-seen" means that the key went by unused. A
        // row's expected trace must therefore not be empty.
        EXPECT_EQ(c.expected.back().find("key-seen") == std::string::npos, used);
        EXPECT_EQ(c.expected, Actions());
    }
}

}  // namespace
}  // namespace uitest
