// The command sweep of Quillon.exe, driven from outside with real input: in each window state
// every menu of the bar is opened from the keyboard, its items' states are read (through the
// menu probe loaded into the program) and compared with the states the commands must have, and
// every enabled item is chosen by its mnemonic and must do what the table of command_sweep.h
// says it does; then every toolbar button (the whole customisable set) is clicked and every
// accelerator pressed, and the list's menus on a file's row and on its empty space are opened
// with the right button and swept the same way. A command that is offered but does nothing
// fails the sweep, and so does one greyed where it should be offered.
#include "command_sweep.h"

// The local window with its list active on a file's row (the local window cannot be closed:
// its Close is greyed); File > Exit ends the program.
TEST_F(CommandSweep, LocalWindow)
{
    WriteSettings();
    WriteAllButtons();
    const std::string local = Join(m_base, "sync");
    e2e::SetString("Global", "Initial Local Folder", local);
    e2e::WriteBytes(Join(local, "sub\\three.txt"), "three\r\n");
    e2e::WriteBytes(Join(local, ".hidden-file"), "dot\r\n");
    // Three files whose names, sizes, types and dates give four different orders; no program
    // is registered for their types.
    e2e::WriteBytes(Join(local, "a-big.zzb"), std::string(3000, 'a'));
    e2e::WriteBytes(Join(local, "b-small.zzc"), "b");
    e2e::WriteBytes(Join(local, "c-mid.zza"), std::string(500, 'c'));
    e2e::SetMinutesAgo(Join(local, "a-big.zzb"), 300);
    e2e::SetMinutesAgo(Join(local, "b-small.zzc"), 60);
    e2e::SetMinutesAgo(Join(local, "c-mid.zza"), 180);
    m_sortOrders[ID_VIEW_BYNAME] = { "a-big.zzb", "b-small.zzc", "c-mid.zza" };
    m_sortOrders[ID_VIEW_BYSIZE] = { "b-small.zzc", "c-mid.zza", "a-big.zzb" };
    m_sortOrders[ID_VIEW_BYTYPE] = { "c-mid.zza", "a-big.zzb", "b-small.zzc" };
    m_sortOrders[ID_VIEW_BYDATE] = { "a-big.zzb", "c-mid.zza", "b-small.zzc" };
    ASSERT_NO_FATAL_FAILURE(Launch(""));

    HWND child = nullptr;
    ASSERT_TRUE(Poll([&] {
        for (HWND window : m_program->MdiChildren())
            if (m_program->ListShowing(window, "a-big.zzb") != nullptr)
                return (child = window) != nullptr;
        return false;
    })) << m_program->Describe();
    UseWindow(child, "a-big.zzb");
    // A local file without a program for its type asks which program should open it.
    m_override[ID_FILE_OPEN_ITEM] = { ID_FILE_OPEN_ITEM, Does::OpenDialog, "Open With" };
    // Properties is the shell's property sheet; Wine's shell answers with an error box for a
    // type no program is registered for. Either is a window of the program's.
    m_override[ID_FILE_PROPERTIES] = { ID_FILE_PROPERTIES, Does::OpenDialog, "" };
    // Hide Dot Files is for the remote windows: here only its mark turns over.
    m_override[ID_VIEW_HIDE_DOT_FILES] = { ID_VIEW_HIDE_DOT_FILES, Does::ToggleCheck, "" };
    m_folder = "sync";
    m_shownPath = local;
    Reselect();

    // Not connected, a local file selected: what needs a remote window or a folder is greyed.
    const std::set<UINT> greyed = {
        ID_FILE_RECONNECT, ID_FILE_DISCONNECT, ID_FILE_SESSION_CONFIGURATION, ID_FILE_DOWNLOAD, ID_FILE_SET_INITIAL_DIRECTORY,
        ID_FILE_MANUAL_DOWNLOAD, ID_FILE_MANUAL_UPLOAD, ID_FILE_RESUME, ID_FILE_MRU_FILE1, ID_EDIT_COPY_URL,
        ID_VIEW_LOG, ID_VIEW_GO_TO, ID_VIEW_STOP, ID_COMMANDS_QUOTE, ID_COMMANDS_ENABLE_LOG_FILE,
        ID_VIEW_AUTOARRANGE, ID_VIEW_LINEUP,
        ID_FILE_CLOSE,  // the local window stays as long as the program
    };
    // Checked by themselves: Paste after a Copy; Exit at the end.
    const std::set<UINT> skip = { ID_EDIT_PASTE, ID_APP_EXIT };
    for (const auto& menu : BarMenus()) {
        Route route{ Route::Bar, { menu.first }, {}, {}, "local window: " + menu.second };
        SweepMenu(route, greyed, skip);
    }
    SweepToolbar("local window", greyed, skip);
    SweepKeys("local window", greyed, skip);

    // The list's own menus: on a file's row and on empty space.
    POINT at = {};
    ASSERT_TRUE(m_reader->RowPoint(m_list, m_program->RowOf(m_list, "a-big.zzb"), at));
    SweepMenu(Route{ Route::Context, {}, at, {}, "local window: file row menu" }, greyed, skip);
    // The empty space's menu acts on the shown folder, whose Properties are the shell's (none
    // under Wine for a folder).
    std::set<UINT> folderGreyed = greyed;
    folderGreyed.erase(ID_FILE_SET_INITIAL_DIRECTORY);
    std::set<UINT> folderSkip = skip;
    folderSkip.insert(ID_FILE_PROPERTIES);
    SweepMenu(Route{ Route::Context, {}, e2e::ControlReader::ListWhitespace(m_list), {}, "local window: empty space menu" },
              folderGreyed, folderSkip);

    m_app->wait_until_painted(m_main, 5000);
    EXPECT_FALSE(testenv::save_screenshot(m_main, "sweep-local").empty());

    // File > Exit ends the program.
    const Scene before = Look();
    Invoke(Route{ Route::Bar, { 'F' }, {}, {}, "local window: File" }, 'X');
    const std::string failure = Check(*FindAction(ID_APP_EXIT), before, [] {}, [] { return -1; });
    Note("local window: File > Exit", failure);
    EXPECT_TRUE(failure.empty()) << failure << m_program->Describe();
}


// A remote window on the vsftpd with its list active on the folder "data": the menu bar's
// menus (File > Set Initial Directory keeps "data").
TEST_F(RemoteSweep, ListMenus)
{
    ASSERT_NO_FATAL_FAILURE(OpenRemote());
    m_keptInitial = m_remoteUnix + "/data";
    Reselect();
    SweepBarMenus("remote list");
    Finish("sweep-remote-list");
}

// The same window's toolbar buttons and keys; none of them sets the initial folder.
TEST_F(RemoteSweep, ListButtons)
{
    ASSERT_NO_FATAL_FAILURE(OpenRemote());
    m_keptInitial = m_remoteUnix;
    Reselect();
    SweepButtonsAndKeys("remote list");
    Finish("sweep-remote-list-buttons");
}

// The list's own menus, on a file's row and on empty space, then File > Disconnect and
// File > Reconnect.
TEST_F(RemoteSweep, ListContextMenus)
{
    ASSERT_NO_FATAL_FAILURE(OpenRemote());
    m_keptInitial = m_remoteUnix;
    POINT at = {};
    m_row = "c-mid.txt";
    Reselect();
    ASSERT_TRUE(m_reader->RowPoint(m_list, m_program->RowOf(m_list, "c-mid.txt"), at));
    std::set<UINT> fileGreyed = m_greyed;
    fileGreyed.erase(ID_FILE_OPEN_WITH);
    SweepMenu(Route{ Route::Context, {}, at, {}, "remote list: file row menu" }, fileGreyed,
              { ID_EDIT_PASTE, ID_FILE_OPEN_ITEM });
    m_row = "data";
    Reselect();
    SweepMenu(Route{ Route::Context, {}, e2e::ControlReader::ListWhitespace(m_list), {}, "remote list: empty space menu" },
              m_greyed, m_skip);
    DisconnectAndReconnect();
    Finish("sweep-remote-list-context");
}

// The list's menu on the folder "data".
TEST_F(RemoteSweep, FolderRowMenu)
{
    ASSERT_NO_FATAL_FAILURE(OpenRemote());
    m_keptInitial = m_remoteUnix;
    Reselect();
    POINT at = {};
    ASSERT_TRUE(m_reader->RowPoint(m_list, m_program->RowOf(m_list, "data"), at));
    SweepMenu(Route{ Route::Context, {}, at, {}, "remote list: folder row menu" }, m_greyed, m_skip);
    Finish("sweep-remote-folder-row-menu");
}

// The tree's menu on the served folder's node, opened with the right button (the tree active:
// opened from there, its folder stays the one shown).
TEST_F(RemoteSweep, TreeMenu)
{
    ASSERT_NO_FATAL_FAILURE(OpenRemote());
    m_keptInitial = m_remoteUnix;
    m_override[ID_FILE_OPEN_ITEM] = { ID_FILE_OPEN_ITEM, Does::ShowsFolder, "" };
    m_activeTree = true;
    Reselect();
    POINT at = {};
    ASSERT_TRUE(TreeItemPoint(m_program->SelectedTreeItem(m_tree), at)) << m_program->Describe();
    at.x += 8;
    const Route menu{ Route::Context, {}, at, {}, "remote tree: folder menu" };
    // A picture of the menu as it opens beside the node.
    std::vector<e2e::MenuProbeItem> items;
    ASSERT_TRUE(OpenPath(menu, items, 0)) << m_program->Describe();
    EXPECT_FALSE(testenv::save_screenshot(m_main, "sweep-remote-tree-menu-open").empty());
    CloseMenus();
    SweepMenu(menu, m_greyed, m_skip);
    Finish("sweep-remote-tree-menu");
}

// A second window opened by File > Open URL on a port where nothing listens. The user's
// settings ask for no further attempts, so the failure is reported at once.
TEST_F(RemoteSweep, RefusedConnectionWindow)
{
    e2e::SetDword("Global", "Retry Attempts", 0);
    ASSERT_NO_FATAL_FAILURE(OpenRemote());
    m_keptInitial = m_remoteUnix;
    Reselect();
    UnconnectedWindow();
    Finish("sweep-remote-refused");
}

// The same window with its tree active on the served folder's node: the menu bar's menus.
TEST_F(RemoteSweep, TreeMenus)
{
    ASSERT_NO_FATAL_FAILURE(OpenRemote());
    // Opened from the tree, the tree's folder is the one shown: it stays so.
    m_override[ID_FILE_OPEN_ITEM] = { ID_FILE_OPEN_ITEM, Does::ShowsFolder, "" };
    m_activeTree = true;
    m_keptInitial = m_remoteUnix;
    Reselect();
    SweepBarMenus("remote tree");
    Finish("sweep-remote-tree");
}

// The tree active: the toolbar buttons and keys.
TEST_F(RemoteSweep, TreeButtons)
{
    ASSERT_NO_FATAL_FAILURE(OpenRemote());
    m_override[ID_FILE_OPEN_ITEM] = { ID_FILE_OPEN_ITEM, Does::ShowsFolder, "" };
    m_activeTree = true;
    m_keptInitial = m_remoteUnix;
    Reselect();
    SweepButtonsAndKeys("remote tree");
    Finish("sweep-remote-tree-buttons");
}
