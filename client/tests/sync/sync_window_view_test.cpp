// The synchronize view comparing a local folder with a folder of vsftpd whose files carry the
// times the test sets: one row per comparison code with its colours, the focused row's paths in
// the second status bar, the mask commands and their enabling, header clicks, Synchronize All and
// a second comparison, and closing while a queued transfer runs.
#include "sync_window_harness.h"

#include "ftp/ops/compare_item.h"
#include "ftp/ops/compare_operation.h"
#include "ftp/ops/transfer_queue.h"
#include "resource.h"
#include "sync_rules.h"

using namespace synctest;

namespace {

class SyncViewTest : public SyncWindowTest
{
protected:
    // Local source against the served target: one file per comparison code and a folder.
    void MakeCodeFiles()
    {
        MakeFile(m_local + "\\same.txt", 5, 0);
        MakeFile(m_remote + "\\same.txt", 5, 0);
        MakeFile(m_local + "\\newer.txt", 6, 60, 'n');
        MakeFile(m_remote + "\\newer.txt", 5, 0);
        MakeFile(m_local + "\\older.txt", 5, 0);
        MakeFile(m_remote + "\\older.txt", 7, 60);
        MakeFile(m_local + "\\only-local.dat", 3, 0, 'l');
        MakeFile(m_remote + "\\only-remote.txt", 3, 0);
        ::CreateDirectoryA((m_local + "\\sub").c_str(), nullptr);
        ::CreateDirectoryA((m_remote + "\\sub").c_str(), nullptr);
        MakeFile(m_local + "\\sub\\inner.txt", 2, 5, 'i');
    }
};

}  // namespace

TEST_F(SyncViewTest, OneRowPerCodeWithItsColoursAndPaths)
{
    MakeCodeFiles();
    SynchronizeFrame* frame = Open(Profile(2));
    ASSERT_NE(frame, nullptr);
    SynchronizeView* view = frame->GetListView();
    ASSERT_NE(view, nullptr);
    // The comparison's log lines reach the pane by themselves, in batches.
    ASSERT_NE(frame->GetLogView(), nullptr);
    EXPECT_TRUE(testenv::pump_until_settled([&] { return frame->GetLogView()->GetStore().GetCount() > 5; }, 10000));
    EXPECT_EQ(StatusLine(frame), "Ready.");
    EXPECT_FALSE(view->IsBusy());
    EXPECT_FALSE(view->CanStop());
    char caption[64] = "";
    ::GetWindowTextA(frame->m_hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, "Quick Synchronize");

    struct Case
    {
        const char* name;
        int code;
        COLORREF text, background;
    } cases[] = {
        { "same.txt", 1, ::GetSysColor(COLOR_WINDOWTEXT), ::GetSysColor(COLOR_WINDOW) },
        { "only-local.dat", 2, RGB(0, 0, 128), RGB(192, 192, 192) },
        { "only-remote.txt", 4, RGB(0, 128, 0), RGB(192, 192, 192) },
        { "newer.txt", 8, RGB(192, 0, 0), RGB(192, 192, 192) },
        { "older.txt", 16, RGB(192, 0, 0), RGB(192, 192, 192) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = RowNamed(view, c.name);
        ASSERT_GE(row, 0) << Describe(frame);
        CString text;
        EXPECT_EQ(CompareItem::Compare(view->GetRowItem(row), text), c.code);
        EXPECT_EQ(std::string(view->GetCellText(row, 1)), std::string(text));
        COLORREF foreground = 0, background = 0;
        view->GetItemColors(row, foreground, background);
        EXPECT_EQ(foreground, c.text);
        EXPECT_EQ(background, c.background);
    }
    EXPECT_GE(RowNamed(view, ".\\sub"), 0) << "the folder row shows its relative path";
    // The toolbar follows the commands' states on idle: nothing runs, rows can be queued.
    Idle();
    const HWND toolbar = frame->GetToolBar().m_hWnd;
    EXPECT_FALSE(::SendMessageA(toolbar, TB_ISBUTTONENABLED, ID_SYNC_STOP, 0));
    EXPECT_TRUE(::SendMessageA(toolbar, TB_ISBUTTONENABLED, ID_SYNC_ALL, 0));
    EXPECT_TRUE(::SendMessageA(toolbar, TB_ISBUTTONCHECKED, ID_SYNC_TOGGLE_LOG, 0));
    EXPECT_GE(RowNamed(view, "inner.txt"), 0);
    testenv::pump_idle();
    testenv::save_screenshot(m_main->m_hWnd, "sync-window-rows");

    // The focused row's source and target paths.
    const int row = RowNamed(view, "newer.txt");
    LVITEMA state = {};
    state.stateMask = state.state = LVIS_FOCUSED | LVIS_SELECTED;
    ::SendMessageA(view->m_hWnd, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    testenv::pump_idle();
    EXPECT_EQ(std::string(frame->GetPaneBar().GetFullText(0)), m_local + "\\newer.txt");
    const std::string target = static_cast<LPCSTR>(frame->GetPaneBar().GetFullText(1));
    const std::string ending = "/" + m_remoteName + "/newer.txt";
    EXPECT_TRUE(target.size() > ending.size() && target.compare(target.size() - ending.size(), ending.size(), ending) == 0)
        << target;
}

// Upload only: Synchronize All queues the source-only and source-newer rows, the queue copies
// them, each row ends "transferred", and a second comparison finds nothing left to send.
TEST_F(SyncViewTest, SynchronizeAllThenASecondCompareFindsNothingToSend)
{
    MakeCodeFiles();
    ScriptedPrompts prompts({}, IDOK);
    SynchronizeFrame* frame = Open(Profile(0));
    ASSERT_NE(frame, nullptr);
    SynchronizeView* view = frame->GetListView();
    // Upload only: target-only and target-newer rows are not shown.
    EXPECT_LT(RowNamed(view, "only-remote.txt"), 0) << Describe(frame);
    EXPECT_LT(RowNamed(view, "older.txt"), 0);
    ASSERT_TRUE(view->CanSynchronizeAll(syncrules::kMaskAll));

    frame->SendMessage(WM_COMMAND, ID_SYNC_ALL, 0);
    TransferQueue* queue = frame->GetTransferQueue();
    EXPECT_FALSE(queue->IsIdle());
    EXPECT_TRUE(view->CanStop()) << "Stop stays enabled while the queue runs";
    for (const char* name : { "newer.txt", "only-local.dat", "inner.txt" })
        EXPECT_EQ(std::string(view->GetCellText(RowNamed(view, name), 2)).find("Queued"), 0u) << name << Describe(frame);
    testenv::save_screenshot(m_main->m_hWnd, "sync-window-queued");
    // The queue also rests while a folder is read again after its last transfer.
    CompareOperation* compare = frame->GetCompareOperation();
    ASSERT_TRUE(testenv::pump_until_settled([&] { return queue->IsIdle() && queue->GetCount() == 0 && !compare->IsRunning(); }))
        << Describe(frame);
    EXPECT_FALSE(view->CanStop());
    testenv::save_screenshot(m_main->m_hWnd, "sync-window-synchronized");

    for (const char* name : { "newer.txt", "only-local.dat", "inner.txt" }) {
        const int row = RowNamed(view, name);
        EXPECT_EQ(view->GetRowItem(row)->m_transferState, CompareState::Transferred) << name << Describe(frame)
                                                                                    << Prompts(prompts);
    }
    EXPECT_EQ(ReadFileText(m_remote + "\\newer.txt"), std::string(6, 'n'));
    EXPECT_EQ(ReadFileText(m_remote + "\\only-local.dat"), std::string(3, 'l'));
    EXPECT_EQ(ReadFileText(m_remote + "\\sub\\inner.txt"), std::string(2, 'i'));
    EXPECT_EQ(ReadFileText(m_remote + "\\same.txt"), std::string(5, 'x')) << "identical rows are left alone";

    frame->PostMessage(WM_CLOSE, 0, 0);
    ASSERT_TRUE(testenv::pump_until_settled([&] { return Frames().empty(); }));

    // The uploaded copies are newer on the server now: nothing qualifies for an upload.
    SynchronizeFrame* second = Open(Profile(0));
    ASSERT_NE(second, nullptr);
    SynchronizeView* list = second->GetListView();
    for (int row = 0; row < list->GetRowCount(); ++row) {
        CString text;
        const int code = CompareItem::Compare(list->GetRowItem(row), text);
        EXPECT_TRUE(code == 1) << Describe(second);
    }
    EXPECT_FALSE(list->CanSynchronizeAll(syncrules::kMaskAll));
    testenv::save_screenshot(m_main->m_hWnd, "sync-window-second-compare");
}

namespace {

// Whether a command is enabled for the frame, as its menus and toolbar ask.
class Probe : public CCmdUI
{
public:
    explicit Probe(UINT id) { m_nID = id; }
    void Enable(BOOL on) override
    {
        enabled = on != FALSE;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check) override { checked = check; }
    bool enabled = false;
    int checked = -1;
};

bool Enabled(CWnd* frame, UINT id)
{
    Probe probe(id);
    probe.DoUpdate(frame, TRUE);
    return probe.enabled;
}

void Select(SynchronizeView* view, const std::vector<int>& rows)
{
    LVITEMA state = {};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(view->m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    for (int row : rows) {
        state.state = LVIS_SELECTED;
        ::SendMessageA(view->m_hWnd, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    }
}

}  // namespace

// The mask commands and the chosen-row commands: enabling by the rows' codes and directions,
// and Synchronize Different Items copying each newer file its own way and nothing else.
TEST_F(SyncViewTest, MaskCommandsAndTheirEnabling)
{
    MakeCodeFiles();
    SynchronizeFrame* frame = Open(Profile(2));
    ASSERT_NE(frame, nullptr);
    SynchronizeView* view = frame->GetListView();
    const int same = RowNamed(view, "same.txt"), newer = RowNamed(view, "newer.txt"),
              older = RowNamed(view, "older.txt"), sourceOnly = RowNamed(view, "only-local.dat"),
              targetOnly = RowNamed(view, "only-remote.txt");
    ASSERT_TRUE(same >= 0 && newer >= 0 && older >= 0 && sourceOnly >= 0 && targetOnly >= 0) << Describe(frame);

    // Every mask command finds a row of its code.
    for (UINT id = ID_SYNC_ALL; id <= ID_SYNC_DIFFERENT; ++id)
        EXPECT_TRUE(Enabled(frame, id)) << id;
    EXPECT_TRUE(Enabled(frame, ID_SYNC_STOP) == false) << "nothing runs";

    // The frame's Upload and Download on the selected rows.
    struct Case
    {
        std::vector<int> rows;
        bool upload, download, properties;
    } cases[] = {
        { { newer, sourceOnly }, true, false, false },
        { { newer, targetOnly }, false, true, false },  // a target-only row cannot be uploaded
        { { older }, true, true, true },
        { { same }, true, true, true },
        { {}, false, false, false },
    };
    for (const Case& c : cases) {
        Select(view, c.rows);
        EXPECT_EQ(Enabled(frame, ID_SYNC_UPLOAD), c.upload) << c.rows.size();
        EXPECT_EQ(Enabled(frame, ID_SYNC_DOWNLOAD), c.download) << c.rows.size();
        EXPECT_EQ(Enabled(frame, ID_SYNC_PROPERTIES), c.properties) << c.rows.size();
    }
    // Properties is for files: the folder row has none.
    Select(view, { RowNamed(view, ".\\sub") });
    EXPECT_FALSE(Enabled(frame, ID_SYNC_PROPERTIES));

    // The item menu: Upload and Download need every row to get a direction.
    view->SetActionRowsForTest({ newer, sourceOnly });
    EXPECT_TRUE(Enabled(frame, ID_SYNC_ITEMS));
    EXPECT_TRUE(Enabled(frame, ID_SYNC_ITEM_UPLOAD));
    EXPECT_TRUE(Enabled(frame, ID_SYNC_ITEM_DOWNLOAD));
    view->SetActionRowsForTest({ newer, same });
    EXPECT_FALSE(Enabled(frame, ID_SYNC_ITEMS));
    EXPECT_FALSE(Enabled(frame, ID_SYNC_ITEM_UPLOAD));
    EXPECT_TRUE(Enabled(frame, ID_SYNC_ITEM_PROPERTIES) == false) << "two rows";
    view->SetActionRowsForTest({ older });
    EXPECT_TRUE(Enabled(frame, ID_SYNC_ITEM_PROPERTIES));

    // Synchronize Different Items: the newer side wins, only-rows stay.
    frame->SendMessage(WM_COMMAND, ID_SYNC_DIFFERENT, 0);
    EXPECT_EQ(view->GetRowItem(newer)->m_transferState, CompareState::QueuedUpload);
    EXPECT_EQ(view->GetRowItem(older)->m_transferState, CompareState::QueuedDownload);
    EXPECT_EQ(view->GetRowItem(sourceOnly)->m_transferState, CompareState::NotTransferred);
    EXPECT_EQ(view->GetRowItem(targetOnly)->m_transferState, CompareState::NotTransferred);
    EXPECT_TRUE(Enabled(frame, ID_SYNC_STOP)) << "the queue runs";
    ASSERT_TRUE(testenv::pump_until_settled([&] { return frame->GetTransferQueue()->IsIdle(); })) << Describe(frame);
    EXPECT_EQ(ReadFileText(m_remote + "\\newer.txt"), std::string(6, 'n'));
    EXPECT_EQ(ReadFileText(m_local + "\\older.txt"), std::string(7, 'x'));
    EXPECT_EQ(ReadFileText(m_local + "\\only-remote.txt"), "<missing>");
    EXPECT_EQ(ReadFileText(m_remote + "\\only-local.dat"), "<missing>");
    EXPECT_EQ(view->GetRowItem(older)->m_transferState, CompareState::TransferredBack) << Describe(frame);
}

namespace {

// Shows the view's context menu at a point, saves a screenshot while it is open and closes it
// without a choice; the texts and enabled states of its items.
std::vector<std::pair<std::string, bool>> g_menuItems;
std::string g_menuShot;

void CALLBACK ShootMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    HWND menu = ::FindWindowA("#32768", nullptr);
    if (menu != nullptr) {
        HMENU handle = reinterpret_cast<HMENU>(::SendMessageA(menu, 0x01E1 /* MN_GETHMENU */, 0, 0));
        for (int i = 0; handle != nullptr && i < ::GetMenuItemCount(handle); ++i) {
            char text[128] = "";
            ::GetMenuStringA(handle, i, text, sizeof text, MF_BYPOSITION);
            const UINT state = ::GetMenuState(handle, i, MF_BYPOSITION);
            if (text[0] != '\0')
                g_menuItems.emplace_back(text, !(state & (MF_GRAYED | MF_DISABLED)));
        }
    }
    testenv::save_screenshot(::GetDesktopWindow(), g_menuShot);
    ::EndMenu();
}

std::vector<std::pair<std::string, bool>> ContextMenu(SynchronizeView* view, POINT client, const std::string& shot)
{
    g_menuItems.clear();
    g_menuShot = shot;
    ::ClientToScreen(view->m_hWnd, &client);
    ::SetTimer(nullptr, 0, 300, ShootMenu);
    view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->m_hWnd), MAKELPARAM(client.x, client.y));
    return g_menuItems;
}

POINT RowPoint(SynchronizeView* view, int row)
{
    RECT rect = {};
    rect.left = LVIR_LABEL;
    ::SendMessageA(view->m_hWnd, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
    return POINT{ rect.left + 4, (rect.top + rect.bottom) / 2 };
}

void ClickHeader(SynchronizeView* view, int column)
{
    NMLISTVIEW notice = {};
    notice.hdr.hwndFrom = view->m_hWnd;
    notice.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(view->m_hWnd));
    notice.hdr.code = LVN_COLUMNCLICK;
    notice.iItem = -1;
    notice.iSubItem = column;
    ::SendMessageA(::GetParent(view->m_hWnd), WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
}

std::vector<std::string> Names(SynchronizeView* view)
{
    std::vector<std::string> names;
    for (int row = 0; row < view->GetRowCount(); ++row)
        names.push_back(static_cast<LPCSTR>(view->GetCellText(row, 0)));
    return names;
}

}  // namespace

// Popups 8 (on a selected row) and 9 (on the whitespace), and header clicks: a click on the
// sort column toggles the order, another column sorts ascending, the Status column nothing.
TEST_F(SyncViewTest, ContextMenusAndHeaderClicks)
{
    MakeCodeFiles();
    SynchronizeFrame* frame = Open(Profile(2));
    ASSERT_NE(frame, nullptr);
    SynchronizeView* view = frame->GetListView();
    const int newer = RowNamed(view, "newer.txt");
    Select(view, { newer });
    auto items = ContextMenu(view, RowPoint(view, newer), "sync-window-item-menu");
    const std::vector<std::pair<std::string, bool>> itemMenu = {
        { "&Synchronize", true }, { "&Upload", true }, { "&Download", true }, { "P&roperties", true } };
    EXPECT_EQ(items, itemMenu);

    RECT client;
    ::GetClientRect(view->m_hWnd, &client);
    items = ContextMenu(view, POINT{ 20, client.bottom - 10 }, "sync-window-background-menu");
    const std::vector<std::pair<std::string, bool>> backgroundMenu = {
        { "Synchronize &All", true },
        { "Synchronize &Source-Only Items", true },
        { "Synchronize Source &Newer Items", true },
        { "Synchronize &Target-Only Items", true },
        { "Synchronize Target Ne&wer Items", true },
        { "Synchronize &Different Items", true } };
    EXPECT_EQ(items, backgroundMenu);

    // Header clicks.
    GlobalConfiguration* config = m_app->GetGlobalConfiguration();
    const std::vector<std::string> ascending = Names(view);
    EXPECT_EQ(view->GetSortColumn(), 0);
    EXPECT_EQ(view->GetSortOrder(), 1);
    ClickHeader(view, 2);
    EXPECT_EQ(Names(view), ascending) << "the Status header does nothing";
    EXPECT_EQ(view->GetSortOrder(), 1);
    ClickHeader(view, 0);
    EXPECT_EQ(view->GetSortOrder(), 2);
    EXPECT_EQ(config->m_synchronizeListViewState.m_view3, 2u);
    EXPECT_NE(Names(view), ascending);
    EXPECT_EQ(StatusLine(frame), "Ready.");
    ClickHeader(view, 0);
    EXPECT_EQ(view->GetSortOrder(), 1);
    EXPECT_EQ(Names(view), ascending);
    ClickHeader(view, 1);
    EXPECT_EQ(view->GetSortColumn(), 1);
    EXPECT_EQ(view->GetSortOrder(), 1);
    EXPECT_EQ(config->m_synchronizeListViewState.m_view4, 1);

    // Closing stores the three columns.
    frame->SendMessage(WM_CLOSE, 0, 0);
    ASSERT_TRUE(testenv::pump_until_settled([&] { return Frames().empty(); }));
    EXPECT_EQ(config->m_synchronizeListViewState.m_columnCount, 3);
}
