// The command sweep of Quillon.exe's synchronize window and transfer window, driven from outside
// with real input like the other sweep cases (command_sweep.h): with each window active, the
// menu bar's menus, the main toolbar and the accelerators; then the synchronize window's own
// toolbar, its menu on a row and its menu on empty space, and the transfer window's Cancel.
// The cases that need a transfer under way (the transfer window, the synchronize window's Stop)
// work on the fixture's second server, which holds its transfers to 32 KB/s over the same files,
// so a transfer of a few megabytes stays under way while the sweep looks at the windows.
#include "command_sweep.h"

namespace {

// The port of the fixture's slow server.
int SlowPort()
{
    return testenv::fixture_port(std::string(kFixture) + "\\slow");
}

// The comparison the synchronize cases start from: the local folder "sync" against the served
// folder "mirror", as a mirror (every difference is offered), with one file of each result.
struct Difference
{
    const char* name;
    int localMinutesAgo;   // 0: no local copy
    int remoteMinutesAgo;  // 0: no copy on the server
};

const Difference kDifferences[] = {
    { "same.txt", 120, 120 },
    { "src-only.txt", 60, 0 },
    { "src-newer.txt", 30, 300 },
    { "tgt-only.txt", 0, 60 },
    { "tgt-newer.txt", 300, 30 },
};

ULONGLONG FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

class SyncSweep : public CommandSweep
{
protected:
    void SetUp() override
    {
        CommandSweep::SetUp();
        if (HasFatalFailure())
            return;
        m_local = Join(m_base, "sync");
        m_mirror = Join(m_remote, "mirror");
    }

    // The two copies of a file are of one size, so that only their times differ.
    std::string LocalBytes(const std::string& name) const { return "client copy of " + name + "\r\n"; }
    std::string RemoteBytes(const std::string& name) const { return "server copy of " + name + "\r\n"; }

    // Writes both sides of each difference anew (the same file's two copies differ in their
    // contents, so the side a transfer copied from can be told), dated the given minutes before
    // one whole minute (as listings show times), so that equal ages give equal times.
    void WriteDifferences(const std::vector<Difference>& differences)
    {
        FILETIME now;
        ::GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER minute{ { now.dwLowDateTime, now.dwHighDateTime } };
        minute.QuadPart -= minute.QuadPart % (60ULL * 10000000);
        auto date = [&](const std::string& path, int minutesAgo) {
            ULARGE_INTEGER at = minute;
            at.QuadPart -= static_cast<ULONGLONG>(minutesAgo) * 60 * 10000000;
            const FILETIME when{ at.LowPart, at.HighPart };
            HANDLE file = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                        nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
            ::SetFileTime(file, nullptr, nullptr, &when);
            ::CloseHandle(file);
        };
        for (const Difference& difference : differences) {
            const std::string local = Join(m_local, difference.name);
            const std::string remote = Join(m_mirror, difference.name);
            ::DeleteFileA(local.c_str());
            ::DeleteFileA(remote.c_str());
            if (difference.localMinutesAgo != 0) {
                e2e::WriteBytes(local, LocalBytes(difference.name));
                date(local, difference.localMinutesAgo);
            }
            if (difference.remoteMinutesAgo != 0) {
                e2e::WriteBytes(remote, RemoteBytes(difference.name));
                date(remote, difference.remoteMinutesAgo);
            }
        }
    }

    std::vector<Difference> AllDifferences() const { return { std::begin(kDifferences), std::end(kDifferences) }; }

    // Quillon started with the stored Quick Synchronize profile (mirror) of the local folder
    // against the served "mirror".
    void Start()
    {
        WriteSettings();
        WriteSession();
        WriteAllButtons();
        e2e::SetString("Global", "Initial Local Folder", m_local);
        const std::string profile = "Global\\Quick Synchronize\\Task 1";
        e2e::SetString(profile, "Name", "Task 1");
        e2e::SetDword(profile, "Type", 2);
        e2e::SetString(profile + "\\Sources\\Source0", "FileObjectPath", m_local);
        e2e::SetDword(profile + "\\Sources\\Source0", "IncludeSubdirectories", 1);
        e2e::SetString(profile + "\\Targets\\Target0", "SessionPath", std::string("/") + kSessionName);
        e2e::SetString(profile + "\\Targets\\Target0", "FileObjectPath", m_remoteUnix + "/mirror");
        ASSERT_NO_FATAL_FAILURE(Launch(""));
        // Hide Dot Files is for the remote windows: here only its mark turns over.
        m_override[ID_VIEW_HIDE_DOT_FILES] = { ID_VIEW_HIDE_DOT_FILES, Does::ToggleCheck, "" };
    }

    // Tools > Quick Synchronize, the stored profile taken with a click on OK: the window of a
    // new comparison, once it is ready. A window of an earlier comparison is closed first.
    void OpenSyncWindow(const std::string& row)
    {
        if (m_sync != nullptr && ::IsWindow(m_sync)) {
            ::PostMessageA(m_sync, WM_CLOSE, 0, 0);
            ASSERT_TRUE(Poll([&] { return !::IsWindow(m_sync); })) << m_program->Describe();
        }
        m_list = nullptr;
        Invoke(Route{ Route::Bar, { 'T' }, {}, {}, "Tools" }, 'Q');
        HWND dialog = nullptr;
        ASSERT_TRUE(Poll([&] { return (dialog = m_program->DialogCaptioned("Quick Synchronize")) != nullptr; }))
            << m_program->Describe();
        ASSERT_NO_FATAL_FAILURE(ClickButton(dialog, IDOK));
        ASSERT_TRUE(Poll([&] {
            return (m_sync = m_program->SyncFrame()) != nullptr && m_program->SyncStatus(m_sync) == "Ready." &&
                   m_program->ListIn(m_sync) != nullptr && m_program->RowOf(m_program->ListIn(m_sync), row) >= 0;
        }, 60000)) << m_program->Describe();
        m_child = m_sync;
        m_list = m_program->ListIn(m_sync);
        m_tree = nullptr;
        m_row = row;
        m_app->wait_until_painted(m_main, 5000);
    }

    // A click on the dialog's button, once nothing lies over it.
    void ClickButton(HWND dialog, int id)
    {
        HWND button = ::GetDlgItem(dialog, id);
        ASSERT_NE(button, nullptr);
        RECT rect = {};
        ::GetWindowRect(button, &rect);
        const POINT at = { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
        ::SetForegroundWindow(dialog);
        ASSERT_TRUE(Poll([&] { return ::WindowFromPoint(at) == button; })) << "the button is covered";
        e2e::ClickAt(at);
    }

    std::string Status(const std::string& name) const { return m_program->Cell(m_list, m_program->RowOf(m_list, name), 2); }

    bool StatusIs(const std::string& name, const std::string& prefix) const
    {
        return Status(name).compare(0, prefix.size(), prefix) == 0;
    }

    // Empty when the rows were transferred (each in the direction its copies say) and the
    // window is ready again; else what was seen. Ready is Stop greyed: the queue has ended and
    // the folder of the last transfer has been read again. The status line does not tell it:
    // the pointer that clicked the window's toolbar button shows the button's prompt there,
    // and when it leaves the bar the line gets the idle "Ready" back in place of whatever
    // the queue wrote meanwhile (its "Ready." among them).
    std::string Transferred(const std::vector<std::string>& uploaded, const std::vector<std::string>& downloaded)
    {
        HWND toolbar = SyncToolbar();
        auto done = [&] {
            if (toolbar == nullptr || ButtonEnabled(toolbar, ID_SYNC_STOP))
                return false;
            for (const std::string& name : uploaded)
                if (!StatusIs(name, "Transferred") || e2e::ReadBytes(Join(m_mirror, name)) != LocalBytes(name))
                    return false;
            for (const std::string& name : downloaded)
                if (!StatusIs(name, "Transferred") || e2e::ReadBytes(Join(m_local, name)) != RemoteBytes(name))
                    return false;
            return true;
        };
        if (Poll(done, 60000))
            return {};
        return "not transferred as expected: status \"" + m_program->SyncStatus(m_sync) + "\", Stop " +
               (toolbar != nullptr && ButtonEnabled(toolbar, ID_SYNC_STOP) ? "offered" : "greyed") +
               m_program->DescribeList(m_list);
    }

    // The rows still offered as they were (not queued, not transferred).
    std::string Untouched(const std::vector<std::string>& names) const
    {
        for (const std::string& name : names)
            if (!StatusIs(name, "Ready for"))
                return name + " was touched: " + Status(name);
        return {};
    }

    HWND SyncToolbar() const
    {
        for (HWND hwnd : m_program->Windows())
            if (e2e::Program::ClassOf(hwnd) == "ToolbarWindow32" && ::IsChild(m_sync, hwnd))
                return hwnd;
        return nullptr;
    }

    bool ButtonEnabled(HWND toolbar, UINT id)
    {
        // The idle update sets the states; the program's idle time comes with the next message.
        m_app->wait_until_painted(m_main, 5000);
        return ::SendMessageA(toolbar, TB_ISBUTTONENABLED, id, 0) != 0;
    }

    // The synchronize window's toolbar button: enabled as expected, with the row selected.
    void ExpectButton(UINT id, const std::string& row, bool enabled)
    {
        m_row = row;
        Reselect();
        HWND toolbar = SyncToolbar();
        ASSERT_NE(toolbar, nullptr);
        const bool is = ButtonEnabled(toolbar, id);
        Note("synchronize toolbar: button " + std::to_string(id) + " with " + row + (is ? " [enabled]" : " [greyed]"), "");
        EXPECT_EQ(is, enabled) << "button " << id << " with " << row << " selected";
    }

    void ClickSyncButton(UINT id)
    {
        POINT at = {};
        ASSERT_TRUE(m_reader->ToolbarButton(SyncToolbar(), id, at));
        Invoke(Route{ Route::Button, {}, at, {}, "synchronize toolbar" }, 0);
    }

    // The states of the menu's items, by command (1 greyed, 0 offered); read as the menu shows.
    std::map<UINT, int> MenuStates(const Route& route)
    {
        std::map<UINT, int> states;
        std::vector<e2e::MenuProbeItem> items;
        if (OpenPath(route, items, route.path.size()))
            for (const e2e::MenuProbeItem& item : items)
                if (!(item.type & MFT_SEPARATOR))
                    states[item.id] = (item.state & MFS_GRAYED) != 0 ? 1 : 0;
        CloseMenus();
        return states;
    }

    std::string Describe(const std::map<UINT, int>& states) const
    {
        std::string out;
        for (const auto& state : states)
            out += " " + std::to_string(state.first) + (state.second ? " greyed;" : " offered;");
        return out;
    }

    Route RowMenu(const std::string& name)
    {
        POINT at = {};
        EXPECT_TRUE(m_reader->RowPoint(m_list, m_program->RowOf(m_list, name), at)) << name << m_program->DescribeList(m_list);
        return Route{ Route::Context, {}, at, {}, "synchronize window: menu on " + name };
    }

    Route WhitespaceMenu()
    {
        return Route{ Route::Context, {}, e2e::ControlReader::ListWhitespace(m_list), {}, "synchronize window: empty space menu" };
    }

    std::string m_local, m_mirror;
    HWND m_sync = nullptr;
};

// With the synchronize window or the transfer window active, the bar holds the main frame's
// menus: what needs an Explorer window is not on them. On the main toolbar (the whole
// customisable set) and among the accelerators every Explorer command is greyed.
const std::set<UINT> kNoExplorerGreyed = {
    ID_FILE_RECONNECT, ID_FILE_DISCONNECT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_VIEW_REFRESH, ID_VIEW_STOP,
    ID_FILE_DELETE, ID_FILE_PROPERTIES, ID_VIEW_UP_ONE_LEVEL, ID_VIEW_LARGEICON, ID_VIEW_SMALLICON, ID_VIEW_LIST,
    ID_VIEW_DETAILS, ID_FILE_CREATE_DIRECTORY, ID_FILE_DOWNLOAD, ID_FILE_MANUAL_DOWNLOAD, ID_FILE_RESUME,
    ID_EDIT_COPY_URL, ID_EDIT_COPY_PATH, ID_EDIT_SELECT_ALL, ID_EDIT_INVERT_SELECTION, ID_COMMANDS_QUOTE,
    ID_VIEW_GO_TO, ID_VIEW_LOG, ID_FILE_RENAME,
};

}  // namespace

// The synchronize window active: the bar's menus, the main toolbar and the keys; then its own
// toolbar, each button with the rows it acts on; Synchronize All carries out every difference
// but the large file, and Stop, offered only while the queue runs, stops that one.
TEST_F(SyncSweep, FrameCommands)
{
    WriteDifferences(AllDifferences());
    // Last by name, so the queue reaches it after the small files.
    const std::string big = "zz-large.bin";
    e2e::WriteBytes(Join(m_local, big), std::string(4 * 1024 * 1024, 'z'));
    m_sessionPort = SlowPort();
    ASSERT_GT(m_sessionPort, 0) << "the slow server did not start";
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenSyncWindow("same.txt"));
    EXPECT_TRUE(StatusIs(big, "Ready for upload")) << m_program->DescribeList(m_list);

    // No remote window is open: Session Database Location is offered (its folder dialog).
    const std::set<UINT>& greyed = kNoExplorerGreyed;
    const std::set<UINT> skip = { ID_FILE_MRU_FILE1, ID_APP_EXIT };
    for (const auto& menu : BarMenus())
        SweepMenu(Route{ Route::Bar, { menu.first }, {}, {}, "synchronize window: " + menu.second }, greyed, skip);
    SweepToolbar("synchronize window", greyed, skip);
    SweepKeys("synchronize window", greyed, skip);
    m_program->Activate(m_sync);

    // The window's own toolbar. The log pane goes and comes back.
    Reselect();
    HWND toolbar = SyncToolbar();
    ASSERT_NE(toolbar, nullptr) << m_program->Describe();
    for (UINT id : { ID_SYNC_TOGGLE_LOG, ID_SYNC_ALL, ID_SYNC_UPLOAD, ID_SYNC_DOWNLOAD, ID_SYNC_PROPERTIES })
        EXPECT_TRUE(ButtonEnabled(toolbar, id)) << "button " << id << " greyed with same.txt selected";
    EXPECT_FALSE(ButtonEnabled(toolbar, ID_SYNC_STOP)) << "Stop offered with nothing running";
    {
        POINT at = {};
        ASSERT_TRUE(m_reader->ToolbarButton(toolbar, ID_SYNC_TOGGLE_LOG, at));
        const Route route{ Route::Button, {}, at, {}, "synchronize toolbar: Toggle Log Window" };
        const Scene before = Look();
        Invoke(route, 0);
        const std::string failure = Check(Action{ ID_SYNC_TOGGLE_LOG, Does::ToggleLog, "" }, before,
                                          [&] { Invoke(route, 0); }, [] { return -1; });
        Note(route.name, failure);
        EXPECT_TRUE(failure.empty()) << failure << m_program->Describe();
    }
    // Properties of the selected row: the item's sheet.
    {
        m_row = "same.txt";
        Reselect();
        const Scene before = Look();
        ClickSyncButton(ID_SYNC_PROPERTIES);
        const std::string failure = Check(Action{ ID_SYNC_PROPERTIES, Does::OpenDialog, "Synchronize Item Properties" },
                                          before, [] {}, [] { return -1; });
        Note("synchronize toolbar: Properties", failure);
        EXPECT_TRUE(failure.empty()) << failure << m_program->Describe();
    }
    // Upload is not offered for a row found on the server only, Download not for one found here
    // only; each copies the selected row its way, whatever its times say.
    ExpectButton(ID_SYNC_UPLOAD, "tgt-only.txt", false);
    ExpectButton(ID_SYNC_DOWNLOAD, "src-only.txt", false);
    ExpectButton(ID_SYNC_UPLOAD, "tgt-newer.txt", true);
    ClickSyncButton(ID_SYNC_UPLOAD);
    std::string failure = Transferred({ "tgt-newer.txt" }, {});
    Note("synchronize toolbar: Upload", failure);
    EXPECT_TRUE(failure.empty()) << failure;
    ExpectButton(ID_SYNC_DOWNLOAD, "src-newer.txt", true);
    ClickSyncButton(ID_SYNC_DOWNLOAD);
    failure = Transferred({}, { "src-newer.txt" });
    Note("synchronize toolbar: Download", failure);
    EXPECT_TRUE(failure.empty()) << failure;

    // Synchronize All: the two files found on one side only go across; the queue then holds on
    // the large file, and Stop is offered.
    ExpectButton(ID_SYNC_ALL, "same.txt", true);
    ClickSyncButton(ID_SYNC_ALL);
    const bool running = Poll([&] {
        return StatusIs("src-only.txt", "Transferred") && StatusIs("tgt-only.txt", "Transferred") &&
               StatusIs(big, "Transferring") && ButtonEnabled(toolbar, ID_SYNC_STOP);
    }, 60000);
    Note("synchronize toolbar: Synchronize All", running ? "" : "the queue did not go through the rows");
    ASSERT_TRUE(running) << m_program->DescribeList(m_list) << m_program->Describe();
    EXPECT_EQ(e2e::ReadBytes(Join(m_mirror, "src-only.txt")), LocalBytes("src-only.txt"));
    EXPECT_EQ(e2e::ReadBytes(Join(m_local, "tgt-only.txt")), RemoteBytes("tgt-only.txt"));
    m_app->wait_until_painted(m_main, 5000);
    EXPECT_FALSE(testenv::save_screenshot(m_main, "sweep-sync-running").empty());
    ClickSyncButton(ID_SYNC_STOP);
    const bool stopped = Poll([&] {
        return StatusIs(big, "Transfer canceled") && !ButtonEnabled(toolbar, ID_SYNC_STOP);
    }, 60000);
    Note("synchronize toolbar: Stop", stopped ? "" : "the queue did not stop");
    EXPECT_TRUE(stopped) << m_program->DescribeList(m_list) << m_program->Describe();
    EXPECT_LT(FileSize(Join(m_mirror, big)), 4u * 1024 * 1024) << "the large file went across whole";
    Exit("sweep-sync-frame");
}

// The synchronize window's menu on a row. Its Upload and Download are offered when every row it
// acts on has a direction of its own (a file found on one side only has one; two identical
// copies have none); each command is carried out on a row of its own.
TEST_F(SyncSweep, RowMenu)
{
    WriteDifferences(AllDifferences());
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenSyncWindow("same.txt"));

    struct RowCase
    {
        const char* row;
        std::set<UINT> greyed;
    };
    const RowCase cases[] = {
        { "same.txt", { ID_SYNC_ITEMS, ID_SYNC_ITEM_UPLOAD, ID_SYNC_ITEM_DOWNLOAD } },
        { "src-only.txt", {} },
        { "tgt-only.txt", {} },
        { "src-newer.txt", {} },
        { "tgt-newer.txt", {} },
    };
    for (const RowCase& row : cases) {
        const std::map<UINT, int> states = MenuStates(RowMenu(row.row));
        const std::map<UINT, int> expected = {
            { ID_SYNC_ITEMS, static_cast<int>(row.greyed.count(ID_SYNC_ITEMS)) },
            { ID_SYNC_ITEM_UPLOAD, static_cast<int>(row.greyed.count(ID_SYNC_ITEM_UPLOAD)) },
            { ID_SYNC_ITEM_DOWNLOAD, static_cast<int>(row.greyed.count(ID_SYNC_ITEM_DOWNLOAD)) },
            { ID_SYNC_ITEM_PROPERTIES, 0 },
        };
        Note(std::string("synchronize window: menu on ") + row.row + ":" + Describe(states), "");
        EXPECT_EQ(states, expected) << row.row << ":" << Describe(states);
    }

    // Each command on a row of its own: Synchronize copies the newer copy over the older one,
    // Upload and Download copy the row their way, Properties shows the item's sheet.
    Invoke(RowMenu("src-newer.txt"), 'S');
    std::string failure = Transferred({ "src-newer.txt" }, {});
    Note("synchronize window: menu on src-newer.txt > Synchronize", failure);
    EXPECT_TRUE(failure.empty()) << failure;
    Invoke(RowMenu("src-only.txt"), 'U');
    failure = Transferred({ "src-only.txt" }, {});
    Note("synchronize window: menu on src-only.txt > Upload", failure);
    EXPECT_TRUE(failure.empty()) << failure;
    Invoke(RowMenu("tgt-newer.txt"), 'D');
    failure = Transferred({}, { "tgt-newer.txt" });
    Note("synchronize window: menu on tgt-newer.txt > Download", failure);
    EXPECT_TRUE(failure.empty()) << failure;
    EXPECT_TRUE(Untouched({ "tgt-only.txt" }).empty()) << m_program->DescribeList(m_list);
    {
        const Scene before = Look();
        Invoke(RowMenu("same.txt"), 'R');
        failure = Check(Action{ ID_SYNC_ITEM_PROPERTIES, Does::OpenDialog, "Synchronize Item Properties" }, before,
                        [] {}, [] { return -1; });
        Note("synchronize window: menu on same.txt > Properties", failure);
        EXPECT_TRUE(failure.empty()) << failure << m_program->Describe();
    }
    Exit("sweep-sync-row-menu");
}

// The synchronize window's menu on empty space: on a fresh comparison with every kind of
// difference all six commands are offered, and each carries out exactly the rows of its kind;
// with nothing to do they are greyed.
TEST_F(SyncSweep, EmptySpaceMenu)
{
    WriteDifferences(AllDifferences());
    ASSERT_NO_FATAL_FAILURE(Start());
    struct MaskCase
    {
        char letter;
        const char* name;
        std::vector<std::string> uploaded, downloaded, untouched;
    };
    const MaskCase cases[] = {
        { 'A', "Synchronize All", { "src-only.txt", "src-newer.txt" }, { "tgt-only.txt", "tgt-newer.txt" }, {} },
        { 'S', "Synchronize Source-Only Items", { "src-only.txt" }, {}, { "src-newer.txt", "tgt-only.txt", "tgt-newer.txt" } },
        { 'N', "Synchronize Source Newer Items", { "src-newer.txt" }, {}, { "src-only.txt", "tgt-only.txt", "tgt-newer.txt" } },
        { 'T', "Synchronize Target-Only Items", {}, { "tgt-only.txt" }, { "src-only.txt", "src-newer.txt", "tgt-newer.txt" } },
        { 'W', "Synchronize Target Newer Items", {}, { "tgt-newer.txt" }, { "src-only.txt", "src-newer.txt", "tgt-only.txt" } },
        { 'D', "Synchronize Different Items", { "src-newer.txt" }, { "tgt-newer.txt" }, { "src-only.txt", "tgt-only.txt" } },
    };
    const std::map<UINT, int> allOffered = {
        { ID_SYNC_ALL, 0 }, { ID_SYNC_SOURCE_ONLY, 0 }, { ID_SYNC_SOURCE_NEWER, 0 },
        { ID_SYNC_TARGET_ONLY, 0 }, { ID_SYNC_TARGET_NEWER, 0 }, { ID_SYNC_DIFFERENT, 0 },
    };
    for (const MaskCase& mask : cases) {
        // A fresh comparison: both sides as they were at the start.
        WriteDifferences(AllDifferences());
        ASSERT_NO_FATAL_FAILURE(OpenSyncWindow("same.txt"));
        const std::map<UINT, int> states = MenuStates(WhitespaceMenu());
        EXPECT_EQ(states, allOffered) << mask.name << ":" << Describe(states);
        Invoke(WhitespaceMenu(), mask.letter);
        std::string failure = Transferred(mask.uploaded, mask.downloaded);
        if (failure.empty())
            failure = Untouched(mask.untouched);
        Note(std::string("synchronize window: empty space menu > ") + mask.name, failure);
        EXPECT_TRUE(failure.empty()) << mask.name << ": " << failure << m_program->DescribeList(m_list);
    }

    // Both sides alike: nothing is offered.
    WriteDifferences({ { "src-only.txt", 60, 60 }, { "src-newer.txt", 30, 30 }, { "tgt-only.txt", 60, 60 },
                       { "tgt-newer.txt", 30, 30 } });
    ASSERT_NO_FATAL_FAILURE(OpenSyncWindow("same.txt"));
    std::map<UINT, int> allGreyed = allOffered;
    for (auto& state : allGreyed)
        state.second = 1;
    const std::map<UINT, int> states = MenuStates(WhitespaceMenu());
    Note("synchronize window: empty space menu, nothing to do:" + Describe(states), "");
    EXPECT_EQ(states, allGreyed) << Describe(states);
    Exit("sweep-sync-empty-space-menu");
}

namespace {

class TransferSweep : public RemoteSweep
{
protected:
    // File > Download of the file selected in the remote window, into the download folder the
    // folder dialog offers: the transfer window, once its transfer runs.
    HWND StartDownload(const std::string& name)
    {
        m_program->Activate(m_remoteWindow);
        m_child = m_remoteWindow;
        m_list = m_remoteList;
        m_row = name;
        Reselect();
        Invoke(Route{ Route::Bar, { 'F' }, {}, {}, "remote: File" }, 'W');
        HWND browse = nullptr;
        EXPECT_TRUE(Poll([&] { return (browse = m_program->DialogWith("SysTreeView32")) != nullptr; }))
            << m_program->Describe();
        if (browse == nullptr)
            return nullptr;
        EXPECT_TRUE(Poll([&] { return m_program->SelectedTreeItem(m_program->ControlOf(browse, "SysTreeView32")) == "download"; },
                         10000));
        ClickButton(browse, IDOK);
        HWND transfer = nullptr;
        EXPECT_TRUE(Poll([&] {
            transfer = m_program->TransferFrame();
            return transfer != nullptr && ::IsWindowVisible(transfer) &&
                   FileSize(Join(Join(m_base, "download"), name)) > 0;
        }, 60000)) << m_program->Describe();
        return transfer;
    }

    void ClickButton(HWND window, int id)
    {
        HWND button = ::GetDlgItem(window, id);
        if (button == nullptr)
            for (HWND child : m_program->Windows())
                if (::IsChild(window, child) && ::GetDlgCtrlID(child) == id)
                    button = child;
        ASSERT_NE(button, nullptr);
        RECT rect = {};
        ::GetWindowRect(button, &rect);
        const POINT at = { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
        ::SetForegroundWindow(::GetAncestor(window, GA_ROOT));
        ASSERT_TRUE(Poll([&] { return ::WindowFromPoint(at) == button; })) << "the button is covered" << m_program->Describe();
        e2e::ClickAt(at);
    }

    HWND m_remoteWindow = nullptr, m_remoteList = nullptr;
};

}  // namespace

// The transfer window active while its download runs (the server is slow): the bar's menus,
// the main toolbar and the keys; then its Cancel button ends the transfer and the window.
TEST_F(TransferSweep, Window)
{
    const std::string big = "large.bin";
    const size_t size = 16 * 1024 * 1024;
    e2e::WriteBytes(Join(m_remote, big), std::string(size, 'x'));
    m_sessionPort = SlowPort();
    ASSERT_GT(m_sessionPort, 0) << "the slow server did not start";
    ASSERT_NO_FATAL_FAILURE(OpenRemote());
    m_keptInitial = m_remoteUnix;
    m_remoteWindow = m_child;
    m_remoteList = m_list;
    HWND transfer = StartDownload(big);
    ASSERT_NE(transfer, nullptr);
    m_child = transfer;
    m_list = nullptr;
    m_tree = nullptr;
    m_row.clear();
    m_program->Activate(transfer);
    const std::string caption = e2e::Program::TextOf(transfer);
    EXPECT_NE(caption.find(" - Transferring Files..."), std::string::npos) << caption;
    // The window has its form's size: the whole form shows, without scroll bars.
    HWND cancel = nullptr;
    for (HWND hwnd : m_program->Windows())
        if (::IsChild(transfer, hwnd) && ::GetDlgCtrlID(hwnd) == IDC_XFER_CANCEL)
            cancel = hwnd;
    ASSERT_NE(cancel, nullptr) << m_program->Describe();
    auto formShown = [&](const char* when) {
        HWND form = ::GetParent(cancel);
        RECT button = {}, shown = {}, inside = {};
        ::GetWindowRect(cancel, &button);
        ::GetClientRect(form, &shown);
        ::MapWindowPoints(form, nullptr, reinterpret_cast<POINT*>(&shown), 2);
        ::IntersectRect(&inside, &button, &shown);
        EXPECT_TRUE(::EqualRect(&inside, &button)) << when << ": Cancel lies partly outside the form's shown part";
        EXPECT_EQ(::GetWindowLongA(form, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0) << when << ": the form has scroll bars";
    };
    formShown("opened");

    // The window's place, to put it back after the arrangements the sweep tries (tiled, its
    // form no longer fits it).
    RECT placed = {};
    ::GetWindowRect(transfer, &placed);
    ::MapWindowPoints(nullptr, ::GetParent(transfer), reinterpret_cast<POINT*>(&placed), 2);

    // What needs a remote window is not on the main frame's menus; Session Database Location is
    // not offered while a remote window is open. Hide Dot Files is a setting of all windows:
    // here only its mark turns over.
    std::set<UINT> greyed = kNoExplorerGreyed;
    greyed.insert(ID_OPTIONS_DATABASE_LOCATION);
    m_override[ID_VIEW_HIDE_DOT_FILES] = { ID_VIEW_HIDE_DOT_FILES, Does::ToggleCheck, "" };
    const std::set<UINT> skip = { ID_FILE_MRU_FILE1, ID_APP_EXIT };
    for (const auto& menu : BarMenus())
        SweepMenu(Route{ Route::Bar, { menu.first }, {}, {}, "transfer window: " + menu.second }, greyed, skip);
    SweepToolbar("transfer window", greyed, skip);
    SweepKeys("transfer window", greyed, skip);
    ASSERT_TRUE(::IsWindow(transfer)) << "the transfer ended during the sweep";
    ::SetWindowPos(transfer, nullptr, placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    m_program->Activate(transfer);
    m_app->wait_until_painted(m_main, 5000);
    // Back at its size, the form's bars of the tiled window have gone.
    formShown("tiled and put back");
    EXPECT_FALSE(testenv::save_screenshot(m_main, "sweep-transfer").empty());

    // Cancel: the transfer stops and its window goes; the file did not come whole.
    ClickButton(transfer, IDC_XFER_CANCEL);
    const bool gone = Poll([&] { return !::IsWindow(transfer); }, 60000);
    Note("transfer window: Cancel", gone ? "" : "the window stayed");
    EXPECT_TRUE(gone) << m_program->Describe();
    EXPECT_LT(FileSize(Join(Join(m_base, "download"), big)), size);
    m_child = m_remoteWindow;
    m_list = m_remoteList;
    m_row = "data";
    m_program->Activate(m_child);
    Finish("sweep-transfer-cancelled");
}
