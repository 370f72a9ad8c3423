// The Explorer windows' own commands in the local window, run inside the test process: the
// view modes and arrangement, selection, Up One Level, Tab between the panes, the tree's
// listing of a folder it opens, Copy Path, Set Initial Directory, the Rename dialog, a shortcut
// to a folder, label editing that the document refuses; and the menus and dialogs around them.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "client_app.h"
#include "config/global_configuration.h"
#include "config/options_dialogs/options_dialogs_ids.h"
#include "explorer_frame.h"
#include "explorer_views.h"
#include "file_system_cache.h"
#include "framework/cmdids.h"
#include "framework/cmdui.h"
#include "framework/doctemplate.h"
#include "local_document.h"
#include "local_test_files.h"
#include "recent_session_list.h"
#include "shell_harness.h"
#include "testing/dialog_driver.h"
#include "testing/screenshot.h"

using shelltest::ShellTest;
using localtest::LongPath;
using localtest::MakeShortcut;
using localtest::WriteFile;

namespace {

// Whether the command is enabled, as the menu would show it.
bool Enabled(CFrameWnd* frame, UINT id)
{
    // Enable is overridden to record the state it is given instead of changing a menu item. The
    // flag starts false, so a command for which Enable is never called reads as disabled.
    struct Probe : CCmdUI
    {
        bool enabled = false;
        void Enable(BOOL on) override { enabled = on != FALSE; }
    } probe;
    probe.m_nID = id;
    probe.DoUpdate(frame, TRUE);
    return probe.enabled;
}

// The local window opened on a temporary folder holding files, a folder with a folder inside
// and a shortcut to that folder.
class ExplorerCommandsTest : public ShellTest
{
protected:
    // The base SetUp has to run first because the paths are built from its m_folder. COM is
    // initialised before MakeShortcut, since shell links are COM objects.
    void SetUp() override
    {
        ShellTest::SetUp();
        ::CoInitialize(nullptr);
        m_files = LongPath(m_folder) + "\\files";
        ::CreateDirectoryA(m_files.c_str(), nullptr);
        ::CreateDirectoryA((m_files + "\\sub").c_str(), nullptr);
        ::CreateDirectoryA((m_files + "\\sub\\inner").c_str(), nullptr);
        WriteFile(m_files + "\\a.txt", "a");
        // The sizes differ on purpose, 1 byte for a.txt and 3000 here, so that sorting by size has
        // a definite order.
        WriteFile(m_files + "\\b.bin", std::string(3000, 'b'));
        WriteFile(m_files + "\\sub\\in-sub.txt", "s");
        MakeShortcut(m_files + "\\to-sub.lnk", m_files + "\\sub");
        // The setting is written before any test calls StartLocal, so the local window opens on
        // this folder. The tests count on that and do no navigation of their own first.
        SetString("Global", "Initial Local Folder", m_files);
    }
    // CoUninitialize comes last, so COM is still available while the base class tears down what
    // the test started.
    void TearDown() override
    {
        ShellTest::TearDown();
        ::CoUninitialize();
    }

    // Fills the pointers that the other helpers use without checking, so a test must call it first
    // and stop if it returns false, hence ASSERT_TRUE around each call. The window gets a fixed
    // size to keep the layout the same from run to run.
    bool StartLocal()
    {
        if (!Start())
            return false;
        m_document = dynamic_cast<LocalDocument*>(m_app->GetLocalDocument());
        if (m_document == nullptr || m_document->GetFrame() == nullptr)
            return false;
        m_frame = m_document->GetFrame();
        m_list = dynamic_cast<ExplorerListView*>(m_frame->GetListView());
        m_tree = dynamic_cast<ExplorerTreeView*>(m_frame->GetTreeView());
        ::MoveWindow(m_frame->GetSafeHwnd(), 0, 0, 760, 420, TRUE);
        ::SetForegroundWindow(m_main->GetSafeHwnd());
        m_list->SetFocus();
        // Lets the messages caused by the move and the focus change be handled before a test reads
        // the panes.
        testenv::pump_idle();
        return m_list != nullptr && m_tree != nullptr;
    }

    // Asks the control for its text rather than the document, so the result is what the user sees.
    // The item is zeroed, so iSubItem is 0 and only the first column, the name, is read.
    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < m_list->GetRowCount(); ++row) {
            char text[MAX_PATH] = "";
            LVITEMA item = {};
            item.pszText = text;
            item.cchTextMax = MAX_PATH;
            ::SendMessageA(m_list->GetSafeHwnd(), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
            names.push_back(text);
        }
        return names;
    }
    // Matches the whole displayed name, case included, and gives -1 when no row has it. Tests use
    // a result of 0 or more to mean that a folder's contents are on show.
    int RowOf(const std::string& name) const
    {
        const std::vector<std::string> names = RowNames();
        for (size_t row = 0; row < names.size(); ++row)
            if (names[row] == name)
                return static_cast<int>(row);
        return -1;
    }
    // Replaces the selection instead of adding to it. Each name must be listed: RowOf gives -1 for
    // a missing one, and LVM_SETITEMSTATE takes -1 to mean every row.
    void Select(const std::vector<std::string>& names)
    {
        LVITEMA state = {};
        // The state is still 0 here while the mask names both bits, so sending it to item -1
        // clears selection and focus on all rows.
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageA(m_list->GetSafeHwnd(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
        for (size_t i = 0; i < names.size(); ++i) {
            // Only the first name takes the focus. For { "a.txt", "b.bin" } the first row becomes
            // selected and focused, the second just selected.
            state.state = LVIS_SELECTED | (i == 0 ? LVIS_FOCUSED : 0);
            ::SendMessageA(m_list->GetSafeHwnd(), LVM_SETITEMSTATE, RowOf(names[i]), reinterpret_cast<LPARAM>(&state));
        }
    }
    int SelectedCount() const
    {
        return static_cast<int>(::SendMessageA(m_list->GetSafeHwnd(), LVM_GETSELECTEDCOUNT, 0, 0));
    }
    void FrameCommand(UINT id) { m_frame->SendMessage(WM_COMMAND, id, 0); }

    // The condition done describes the outcome the test expects from the key, and held is a
    // modifier such as VK_CONTROL, with 0 for none.
    bool PressKey(UINT vk, const std::function<bool()>& done, UINT held = 0)
    {
        return localtest::PressKey(m_app, m_list->GetSafeHwnd(), vk, done, held);
    }

    HTREEITEM TreeSelection() const
    {
        return reinterpret_cast<HTREEITEM>(::SendMessageA(m_tree->GetSafeHwnd(), TVM_GETNEXTITEM, TVGN_CARET, 0));
    }
    std::string TreeText(HTREEITEM node) const
    {
        char text[MAX_PATH] = "";
        TVITEMA item = {};
        item.mask = TVIF_TEXT;
        item.hItem = node;
        item.pszText = text;
        item.cchTextMax = MAX_PATH;
        ::SendMessageA(m_tree->GetSafeHwnd(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        return text;
    }
    // Looks at direct children only and just at nodes already in the control. It never causes a
    // listing, so null can also mean that the parent has not been listed yet, which the on-demand
    // test relies on.
    HTREEITEM TreeChild(HTREEITEM parent, const std::string& text) const
    {
        for (auto child = reinterpret_cast<HTREEITEM>(::SendMessageA(m_tree->GetSafeHwnd(), TVM_GETNEXTITEM, TVGN_CHILD,
                                                                      reinterpret_cast<LPARAM>(parent)));
             child != nullptr; child = reinterpret_cast<HTREEITEM>(::SendMessageA(m_tree->GetSafeHwnd(), TVM_GETNEXTITEM,
                                                                                   TVGN_NEXT, reinterpret_cast<LPARAM>(child))))
            if (TreeText(child) == text)
                return child;
        return nullptr;
    }
    std::string m_files;
    // These four are null until StartLocal succeeds. Tests that call only Start must not use the
    // list or tree helpers.
    LocalDocument* m_document = nullptr;
    ExplorerFrame* m_frame = nullptr;
    ExplorerListView* m_list = nullptr;
    ExplorerTreeView* m_tree = nullptr;
};

// The view mode is a value held in the style's type bits, not a set of flags: LVS_ICON is 0 and
// LVS_LIST is 3, which contains the bits of both LVS_REPORT and LVS_SMALLICON. The masked value
// must therefore be compared whole.
DWORD ModeOf(ExplorerListView* list)
{
    return static_cast<DWORD>(::GetWindowLongA(list->GetSafeHwnd(), GWL_STYLE)) & LVS_TYPEMASK;
}

// Each view command gives its mode, marks it in the menu and is kept in the document's list
// state; the arrangement commands are offered only in the icon modes.
TEST_F(ExplorerCommandsTest, ViewModesArrangeAndSortAsTheMenusSay)
{
    ASSERT_TRUE(StartLocal());
    const struct
    {
        UINT command;
        DWORD mode;
        bool arrangeable;
    } modes[] = {
        { ID_VIEW_LARGEICON, LVS_ICON, true },
        { ID_VIEW_SMALLICON, LVS_SMALLICON, true },
        { ID_VIEW_LIST, LVS_LIST, false },
        { ID_VIEW_DETAILS, LVS_REPORT, false },
    };
    for (const auto& mode : modes) {
        FrameCommand(mode.command);
        testenv::pump_idle();
        EXPECT_EQ(ModeOf(m_list), mode.mode) << mode.command;
        EXPECT_EQ(m_document->GetListViewState().words[ListViewState::kViewMode], mode.mode);
        EXPECT_EQ(Enabled(m_frame, ID_VIEW_AUTOARRANGE), mode.arrangeable) << mode.command;
        EXPECT_EQ(Enabled(m_frame, ID_VIEW_LINEUP), mode.arrangeable) << mode.command;
        // The four rows are sub, a.txt, b.bin and the shortcut. The folder inner lies one level
        // down and is not among them.
        EXPECT_EQ(RowNames().size(), 4u) << "every row stays in every mode";
    }
    // The loop ends in Details, where arranging is not offered, so an icon mode has to be set
    // again before the arrangement commands are tried.
    FrameCommand(ID_VIEW_LARGEICON);
    // The command is a toggle, so the checks compare with the earlier state and do not depend on
    // the default. If it was on, the stored word must become 0; if off, 1.
    const bool before = m_list->IsAutoArrange() != FALSE;
    FrameCommand(ID_VIEW_AUTOARRANGE);
    EXPECT_NE(m_list->IsAutoArrange() != FALSE, before);
    EXPECT_EQ(m_document->GetListViewState().words[ListViewState::kAutoArrange], before ? 0u : 1u);
    FrameCommand(ID_VIEW_LINEUP);
    EXPECT_FALSE(testenv::save_screenshot(m_main->GetSafeHwnd(), "quillon-local-large-icons").empty());

    // Arrange by size: folders first, then the files from the smallest.
    FrameCommand(ID_VIEW_DETAILS);
    FrameCommand(ID_VIEW_BYSIZE);
    // The column is checked apart from the row order, because a.txt comes before b.bin by name as
    // well as by size.
    EXPECT_EQ(m_list->GetSortColumn(), 1);
    EXPECT_EQ(m_list->GetSortOrder(), ExplorerListView::kAscending);
    EXPECT_LT(RowOf("sub"), RowOf("a.txt")) << "folders first";
    EXPECT_LT(RowOf("a.txt"), RowOf("b.bin"));
    FrameCommand(ID_VIEW_BYNAME);
    EXPECT_EQ(m_list->GetSortColumn(), 0);
    EXPECT_EQ(Exit(), 0);
}

// Ctrl+A selects every row, Invert Selection the others; Tab and Shift+Tab move between the
// panes; Backspace shows the parent folder, in the list and in the tree.
TEST_F(ExplorerCommandsTest, SelectionTabAndBackspace)
{
    ASSERT_TRUE(StartLocal());
    ASSERT_TRUE(PressKey('A', [&] { return SelectedCount() == 4; }, VK_CONTROL)) << SelectedCount();
    Select({ "a.txt" });
    // Of four rows only a.txt was selected, so inverting leaves the other three.
    FrameCommand(ID_EDIT_INVERT_SELECTION);
    EXPECT_EQ(SelectedCount(), 3);
    EXPECT_FALSE(::SendMessageA(m_list->GetSafeHwnd(), LVM_GETITEMSTATE, RowOf("a.txt"), LVIS_SELECTED));

    m_list->SetFocus();
    ASSERT_TRUE(PressKey(VK_TAB, [&] { return ::GetFocus() == m_tree->GetSafeHwnd(); }));
    // The active view is checked as well as the keyboard focus, since the frame's commands act on
    // the active pane and the two must move together.
    EXPECT_EQ(m_frame->GetActiveView(), m_tree);
    ASSERT_TRUE(PressKey(VK_TAB, [&] { return ::GetFocus() == m_list->GetSafeHwnd(); }, VK_SHIFT));
    EXPECT_EQ(m_frame->GetActiveView(), m_list);

    EXPECT_TRUE(Enabled(m_frame, ID_VIEW_UP_ONE_LEVEL));
    // The folder "files" is created directly inside the test's own folder, so a row with that name
    // shows up only when the parent is listed.
    ASSERT_TRUE(PressKey(VK_BACK, [&] { return RowOf("files") >= 0; })) << "the parent was not listed";
    EXPECT_EQ(TreeText(TreeSelection()), m_company);
    EXPECT_EQ(Exit(), 0);
}

// A tree folder never listed lists its folders when it opens, once; a shortcut to a folder
// opened from the list shows that folder.
TEST_F(ExplorerCommandsTest, TreeOpensAFolderOnDemandAndAShortcutNavigates)
{
    ASSERT_TRUE(StartLocal());
    const HTREEITEM files = TreeSelection();
    ASSERT_EQ(TreeText(files), "files");
    const HTREEITEM sub = TreeChild(files, "sub");
    ASSERT_NE(sub, nullptr);
    // The node for sub exists already because its parent was listed, but its own children are
    // unknown until it is opened.
    EXPECT_EQ(TreeChild(sub, "inner"), nullptr);
    // Listings made during start-up are already counted here, so the checks below look at the
    // increase, not at an absolute number.
    const int listings = m_document->GetListingCount();
    ::SendMessageA(m_tree->GetSafeHwnd(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(sub));
    testenv::pump_idle();
    EXPECT_NE(TreeChild(sub, "inner"), nullptr);
    EXPECT_TRUE(::SendMessageA(m_tree->GetSafeHwnd(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(sub), TVIS_EXPANDED) &
                TVIS_EXPANDED);
    EXPECT_EQ(m_document->GetListingCount(), listings + 1);
    EXPECT_EQ(TreeSelection(), files) << "opening a folder does not select it";
    EXPECT_GE(RowOf("a.txt"), 0) << "nor change the list";
    ::SendMessageA(m_tree->GetSafeHwnd(), TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(sub));
    ::SendMessageA(m_tree->GetSafeHwnd(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(sub));
    testenv::pump_idle();
    // The collapse and second expand must leave the count where the first expand put it: if it was
    // 3 before, it is 4 after both.
    EXPECT_EQ(m_document->GetListingCount(), listings + 1) << "a listed folder opens without a listing";

    // The list shows the shortcut without its .lnk extension, so the row is looked up as "to-sub"
    // although the file is to-sub.lnk.
    Select({ "to-sub" });
    m_list->SetFocus();
    ASSERT_TRUE(PressKey(VK_RETURN, [&] { return RowOf("in-sub.txt") >= 0; })) << "the shortcut did not show its folder";
    // The tree must select the target folder's own node, not stay on the folder that holds the
    // shortcut.
    EXPECT_EQ(TreeText(TreeSelection()), "sub");
    EXPECT_EQ(Exit(), 0);
}

// Copy Path puts the item's path on the clipboard; Set Initial Directory takes a folder only;
// Shift+F2 asks the new name in the Rename dialog, its caret in "To:".
TEST_F(ExplorerCommandsTest, CopyPathInitialDirectoryAndTheRenameDialog)
{
    ASSERT_TRUE(StartLocal());
    Select({ "a.txt" });
    ASSERT_TRUE(Enabled(m_frame, ID_EDIT_COPY_PATH));
    EXPECT_FALSE(Enabled(m_frame, ID_FILE_SET_INITIAL_DIRECTORY)) << "a file is no initial folder";
    FrameCommand(ID_EDIT_COPY_PATH);
    EXPECT_EQ(shelltest::ClipboardText(), m_files + "\\a.txt");
    Select({ "a.txt", "b.bin" });
    EXPECT_FALSE(Enabled(m_frame, ID_EDIT_COPY_PATH)) << "one item only";

    Select({ "sub" });
    ASSERT_TRUE(Enabled(m_frame, ID_FILE_SET_INITIAL_DIRECTORY));
    FrameCommand(ID_FILE_SET_INITIAL_DIRECTORY);
    // This checks the value in memory right after the command. The stored setting is read at the
    // end of the test, once Exit has run.
    EXPECT_EQ(std::string(m_app->GetGlobalConfiguration()->m_initialLocalFolder.m_value), m_files + "\\sub");

    Select({ "b.bin" });
    m_list->SetFocus();
    testenv::DialogDriver driver;
    // The steps are only queued here. They have to be set up before Run, because the key press
    // inside Run opens the dialog and the steps act on it while it is up.
    driver.WaitDialog("Rename")
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ(d.FocusId(), IDC_CMD_RENAME_TO); }, "focus in To:")
        .Check([](testenv::DialogDriver& d) { EXPECT_EQ(d.Selection(IDC_CMD_RENAME_LIST), "b.bin"); }, "From:")
        .Type(IDC_CMD_RENAME_TO, "c.bin")
        .Click(IDOK)
        .ExpectClosed();
    driver.Run([&] {
        PressKey(VK_F2, [&] { return RowOf("c.bin") >= 0; }, VK_SHIFT);
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // The new row shows that the list was updated; this shows that the file on disk was renamed
    // too.
    EXPECT_NE(::GetFileAttributesA((m_files + "\\c.bin").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Exit(), 0);
    std::string stored;
    ASSERT_TRUE(GetString("Global", "Initial Local Folder", stored));
    EXPECT_EQ(stored, m_files + "\\sub");
}

// Label editing begins only where the document allows a rename: not on the desktop's "My
// Computer", as on a file.
TEST_F(ExplorerCommandsTest, LabelEditingAsksTheDocument)
{
    ASSERT_TRUE(StartLocal());
    const int file = RowOf("a.txt");
    ASSERT_GE(file, 0);
    // LVM_EDITLABELA needs the list to have the focus. It returns the edit control's handle, or
    // null when editing does not begin, and the test tells the two cases apart by that.
    m_list->SetFocus();
    EXPECT_NE(::SendMessageA(m_list->GetSafeHwnd(), LVM_EDITLABELA, file, 0), 0);
    ::SendMessageA(m_list->GetSafeHwnd(), LVM_CANCELEDITLABEL, 0, 0);
    // The cancelled edit is finished off before the list is filled with another folder.
    testenv::pump_idle();
    ASSERT_TRUE(m_document->Navigate(nullptr));  // the desktop
    testenv::pump_idle();
    // The row is found by what the document says of it, a container that may not be renamed,
    // because its displayed name depends on the system's language. The loop stops at the first
    // such row.
    int computer = -1;
    for (int row = 0; row < m_list->GetRowCount() && computer < 0; ++row) {
        std::vector<FileSystemCacheNode*> one = { m_list->GetRowItem(row) };
        if (m_document->IsContainer(one[0]) && !m_document->CanRename(one))
            computer = row;
    }
    ASSERT_GE(computer, 0) << "no row of the desktop refuses a rename";
    m_list->SetFocus();
    EXPECT_EQ(::SendMessageA(m_list->GetSafeHwnd(), LVM_EDITLABELA, computer, 0), 0);
    // The null return above could hide an edit box opened by other means, so the control is also
    // asked directly for one.
    EXPECT_EQ(::SendMessageA(m_list->GetSafeHwnd(), LVM_GETEDITCONTROL, 0, 0), 0);
    EXPECT_EQ(Exit(), 0);
}

// While the document reports itself busy both panes show the wait cursor over themselves, Enter
// opens nothing and the item commands are greyed; when it is done the class cursor and the
// commands are back.
TEST_F(ExplorerCommandsTest, BusyPanesShowTheWaitCursor)
{
    ASSERT_TRUE(StartLocal());
    // Imitates the busy notice without real work. The null sender means that no view is left out,
    // so both panes get the hint; 1 starts the busy state and 0 ends it.
    auto busy = [&](int value) {
        ExplorerUpdateHint hint;
        hint.value = value;
        m_document->UpdateAllViews(nullptr, kHintBusy, &hint);
    };
    // System cursors loaded this way are shared, so the handle can be compared with GetCursor and
    // must not be destroyed.
    const HCURSOR wait = ::LoadCursorA(nullptr, IDC_WAIT);
    busy(1);
    for (CWnd* pane : { static_cast<CWnd*>(m_list), static_cast<CWnd*>(m_tree) }) {
        ::SetCursor(nullptr);
        // The cursor was cleared just before, so a wait cursor left by the previous pane cannot
        // pass for this one's answer. The message carries the hit-test code in the low word and
        // the mouse message in the high word.
        pane->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(pane->GetSafeHwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(::GetCursor(), wait);
    }
    Select({ "sub" });
    m_list->SetFocus();
    // Nothing is expected to happen, so the condition is never true and the result is ignored. The
    // proof is that a.txt is still listed afterwards.
    PressKey(VK_RETURN, [] { return false; });
    EXPECT_GE(RowOf("a.txt"), 0) << "a busy list opened a folder";
    // The item commands are greyed in either pane and a copy does nothing.
    const UINT itemCommands[] = { ID_EDIT_COPY, ID_FILE_DELETE, ID_FILE_PROPERTIES, ID_EDIT_COPY_PATH,
                                  ID_FILE_RENAME, ID_FILE_OPEN_ITEM };
    for (CView* pane : { static_cast<CView*>(m_list), static_cast<CView*>(m_tree) }) {
        // Enabled asks through the frame, so each pane has to be made the active view before its
        // answer is the one tested.
        m_frame->SetActiveView(pane);
        for (UINT id : itemCommands)
            EXPECT_FALSE(Enabled(m_frame, id)) << "command " << id << " offered while busy";
    }
    m_frame->SetActiveView(m_list);
    // The sequence number changes whenever the clipboard's contents do, so an equal number shows
    // that nothing was copied, whatever the clipboard held before.
    const DWORD clipboard = ::GetClipboardSequenceNumber();
    m_frame->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
    testenv::pump_idle();
    EXPECT_EQ(::GetClipboardSequenceNumber(), clipboard) << "a busy pane copied";
    // The row for sub is still selected and the list is active again, so the end of the busy state
    // is the only thing that can bring the commands back.
    busy(0);
    for (UINT id : itemCommands)
        EXPECT_TRUE(Enabled(m_frame, id)) << "command " << id << " greyed after the busy time";
    ::SetCursor(nullptr);
    m_list->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_list->GetSafeHwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_NE(::GetCursor(), wait);
    EXPECT_EQ(Exit(), 0);
}

// No two items of one menu share a mnemonic, in the main menu, the Explorer menu and the panes'
// menus.
TEST_F(ExplorerCommandsTest, NoMenuRepeatsAMnemonic)
{
    // A std::function, because the lambda calls itself for submenus and needs a name it can
    // capture.
    std::function<void(HMENU, const std::string&)> check = [&](HMENU menu, const std::string& where) {
        // A new set for each menu level: a mnemonic works only within the open menu, so a submenu
        // may reuse its parent's letters.
        std::set<char> seen;
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            char text[128] = "";
            ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            const char* amp = std::strchr(text, '&');
            // A doubled ampersand is a literal one and marks no mnemonic, so both characters are
            // skipped. In "A && &B" the search passes the pair and stops at the one before B.
            while (amp != nullptr && amp[1] == '&')
                amp = std::strchr(amp + 2, '&');
            if (amp != nullptr && amp[1] != '\0') {
                // Mnemonics ignore case, so "&Copy" and "&cut" would clash as 'C'. The cast to
                // unsigned char keeps characters above 127 from reaching toupper as negative
                // values.
                const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(amp[1])));
                EXPECT_TRUE(seen.insert(key).second) << where << ": \"" << text << "\" repeats '" << key << "'";
            }
            if (HMENU sub = ::GetSubMenu(menu, i))
                check(sub, where + " > " + text);
        }
    };
    for (UINT id : { 128u, 129u, 130u }) {
        HMENU menu = ::LoadMenuA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
        ASSERT_NE(menu, nullptr) << id;
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            char text[64] = "";
            ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            // Checking starts inside each popup; the menu id and the popup's title go into the
            // failure text to show where a repeat is.
            if (HMENU sub = ::GetSubMenu(menu, i))
                check(sub, std::to_string(id) + " " + text);
        }
        ::DestroyMenu(menu);
    }
}

// The recent sessions are File menu items (numbered, the current first) that open the session;
// an empty list shows one greyed item.
TEST_F(ExplorerCommandsTest, RecentSessionsInTheFileMenu)
{
    ASSERT_TRUE(Start());
    // This is a separate copy of the menu, not the one on the window, so the test may change it
    // and has to destroy it.
    HMENU menu = ::LoadMenuA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_QUILLONTYPE));
    HMENU file = ::GetSubMenu(menu, 0);
    const int items = ::GetMenuItemCount(file);
    // The items are filled in when the popup is about to open, so sending this message stands in
    // for the user opening the File menu.
    m_main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_EQ(::GetMenuItemCount(file), items);
    EXPECT_EQ(::GetMenuState(file, ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));

    m_app->AddToRecentFileList("/Older");
    // Added last, so it is listed first. The ampersand in the name must be doubled in the menu
    // text, or it would be taken for a mnemonic.
    m_app->AddToRecentFileList("/Sites/A & B");
    m_main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    char text[64] = "";
    ::GetMenuStringA(file, ID_FILE_MRU_FILE1, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&1 /Sites/A && B");
    ::GetMenuStringA(file, ID_FILE_MRU_FILE1 + 1, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&2 /Older");
    // The first session takes the place of the greyed item and the second adds one, giving items +
    // 1. The same popup was filled twice, so this also shows that the earlier entry is replaced,
    // not kept.
    EXPECT_EQ(::GetMenuItemCount(file), items + 1);
    EXPECT_EQ(::GetMenuState(file, ID_FILE_MRU_FILE1 + 1, MF_BYCOMMAND) & MF_GRAYED, 0u);
    ::DestroyMenu(menu);

    // Command ids follow the list's order, so the second id opens the entry at index 1, "/Older".
    Command(ID_FILE_MRU_FILE1 + 1);
    testenv::pump_idle();
    POSITION position = m_app->GetRemoteTemplate()->GetFirstDocPosition();
    auto* remote = position != nullptr ? dynamic_cast<RemoteDocument*>(m_app->GetRemoteTemplate()->GetNextDoc(position))
                                       : nullptr;
    ASSERT_NE(remote, nullptr) << "the recent session did not open";
    EXPECT_EQ(std::string(remote->m_sessionPath), "/Older");
    EXPECT_EQ(std::string((*m_app->GetRecentSessionList())[0]), "/Older") << "the opened session goes first";
    EXPECT_EQ(Exit(), 0);
}

// Help Topics and Print Setup go to the framework: offered in every window, the help file
// being the program's own beside it.
TEST_F(ExplorerCommandsTest, HelpTopicsAndPrintSetupAreOffered)
{
    ASSERT_TRUE(StartLocal());
    for (CFrameWnd* frame : { static_cast<CFrameWnd*>(m_main), static_cast<CFrameWnd*>(m_frame) }) {
        EXPECT_TRUE(Enabled(frame, ID_HELP_FINDER));
        EXPECT_TRUE(Enabled(frame, ID_FILE_PRINT_SETUP));
    }
    char program[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string help = program;
    // Everything up to the last dot is kept and the extension replaced: a program app.exe gives
    // app.HLP in the same folder. The comparison is exact, capitals included.
    help = help.substr(0, help.rfind('.')) + ".HLP";
    EXPECT_EQ(std::string(m_app->GetHelpFilePath()), help);
    EXPECT_EQ(Exit(), 0);
}

// A dialog opens in the middle of the main window, not at its top-left corner.
TEST_F(ExplorerCommandsTest, DialogsAreCentredOnTheMainWindow)
{
    ASSERT_TRUE(Start());
    ::MoveWindow(m_main->GetSafeHwnd(), 40, 30, 900, 700, TRUE);
    RECT main = {}, dialog = {};
    ::GetWindowRect(m_main->GetSafeHwnd(), &main);
    testenv::DialogDriver driver;
    // The rectangle must be read by a step while the dialog is open, since its window is gone by
    // the time Run returns.
    driver.WaitDialog("About Quillon")
        .Check([&](testenv::DialogDriver& d) { ::GetWindowRect(d.Dialog(), &dialog); }, "where")
        .Click(IDOK)
        .ExpectClosed();
    driver.Run([&] {
        Command(ID_APP_ABOUT);
        return 0;
    });
    EXPECT_TRUE(driver.Succeeded()) << driver.Report();
    // Two pixels of tolerance allow for the halves lost when odd widths and heights are divided by
    // 2.
    EXPECT_NEAR((dialog.left + dialog.right) / 2, (main.left + main.right) / 2, 2);
    EXPECT_NEAR((dialog.top + dialog.bottom) / 2, (main.top + main.bottom) / 2, 2);
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
