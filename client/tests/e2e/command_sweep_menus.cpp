// The command sweep: the program started and ended, its menus read and opened, commands invoked
// through the bar, context menus, toolbar buttons and keys.
#include "command_sweep.h"

namespace sweep {

// Drives the started program through its own menus, toolbar and accelerator keys and compares what
// each command does with a table of expected actions. Launch must succeed before the sweeps, since
// it creates the runner, window driver and menu reader they share. Each sweep describes a way to a
// command as a Route, takes a Scene with Look, invokes the route and hands that Scene to Check,
// then restores and notes the result. Menu contents come from a probe library loaded into the
// program. m_barMode remembers that an Alt letter put the bar into menu mode, so that CloseMenus
// can leave it again.
const std::vector<CommandSweep::Accelerator> CommandSweep::kAccelerators = {
    { ID_EDIT_COPY, { VK_CONTROL, 'C' }, "Ctrl+C" },
    { ID_EDIT_SELECT_ALL, { VK_CONTROL, 'A' }, "Ctrl+A" },
    { ID_VIEW_GO_TO, { VK_CONTROL, 'G' }, "Ctrl+G" },
    { ID_COMMANDS_QUOTE, { VK_CONTROL, 'U' }, "Ctrl+U" },
    { ID_VIEW_LOG, { VK_CONTROL, 'L' }, "Ctrl+L" },
    { ID_FILE_RENAME, { VK_F2 }, "F2" },
    { ID_VIEW_REFRESH, { VK_F5 }, "F5" },
    { ID_FILE_DELETE, { VK_DELETE }, "Delete" },
    { ID_FILE_PROPERTIES, { VK_MENU, VK_RETURN }, "Alt+Enter" },
};

// The bar's 32 commands in the order of the program's command table.
const std::vector<UINT> CommandSweep::kToolbarOrder = {
    ID_FILE_QUICK_CONNECT, ID_FILE_CONNECT, ID_FILE_RECONNECT, ID_FILE_DISCONNECT, ID_EDIT_COPY, ID_EDIT_PASTE,
    ID_VIEW_REFRESH, ID_VIEW_STOP, ID_FILE_DELETE, ID_FILE_PROPERTIES, ID_VIEW_UP_ONE_LEVEL, ID_VIEW_LARGEICON,
    ID_VIEW_SMALLICON, ID_VIEW_LIST, ID_VIEW_DETAILS, ID_TOOLS_QUICK_SYNCHRONIZE, ID_HELP_FINDER,
    ID_FILE_CREATE_DIRECTORY, ID_FILE_OPEN_URL, ID_FILE_DOWNLOAD, ID_FILE_MANUAL_DOWNLOAD, ID_FILE_RESUME,
    ID_EDIT_COPY_URL, ID_EDIT_COPY_PATH, ID_EDIT_SELECT_ALL, ID_EDIT_INVERT_SELECTION, ID_VIEW_HIDE_DOT_FILES,
    ID_OPTIONS_GLOBAL_CONFIG, ID_COMMANDS_QUOTE, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT,
};


// The whole customisable set on the bar, as the bar itself would keep it after a user put every
// button on it: a toolbar control of this process with the program's 40 records saves the
// arrangement under the program's key.
void CommandSweep::WriteAllButtons()
{
    // Registers the toolbar class in this process; without it the bar's creation could fail.
    INITCOMMONCONTROLSEX init = { sizeof init, ICC_BAR_CLASSES };
    ::InitCommonControlsEx(&init);
    // The owner is never shown, and destroying it at the end also destroys the bar, which is its
    // child.
    HWND owner = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND bar = ::CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    ::SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    std::vector<TBBUTTON> buttons;
    const std::vector<UINT>& order = kToolbarOrder;
    // Counts commands only, so a separator takes no picture: ID_FILE_DISCONNECT gets 3, its
    // separator none, and ID_EDIT_COPY gets 4.
    int picture = 0;
    // The program's table: its separators stand after these commands.
    const std::set<UINT> separatorAfter = { ID_FILE_DISCONNECT, ID_EDIT_PASTE, ID_VIEW_STOP, ID_FILE_PROPERTIES,
                                            ID_VIEW_UP_ONE_LEVEL, ID_VIEW_DETAILS, ID_TOOLS_QUICK_SYNCHRONIZE,
                                            ID_HELP_FINDER };
    for (UINT id : order) {
        TBBUTTON button = {};
        button.iBitmap = picture++;
        button.idCommand = static_cast<int>(id);
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = BTNS_BUTTON;
        buttons.push_back(button);
        if (separatorAfter.count(id) != 0) {
            // 32 commands and the 8 separators give the 40 records.
            TBBUTTON separator = {};
            separator.fsStyle = BTNS_SEP;
            buttons.push_back(separator);
        }
    }
    ::SendMessageA(bar, TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    const std::string key = std::string(kProductKey) + "\\Global";
    // The structure holds only a pointer to the key's text, so the string must outlive the
    // message; TRUE in that message means save rather than restore.
    TBSAVEPARAMSA params = { HKEY_CURRENT_USER, key.c_str(), "Custom ToolBar" };
    ::SendMessageA(bar, TB_SAVERESTOREA, TRUE, reinterpret_cast<LPARAM>(&params));
    ::DestroyWindow(owner);
    EXPECT_FALSE(e2e::GetString("Global", "Custom ToolBar").empty() && !e2e::SectionKey("Global", false));
}

// Loads the probe into both processes and works out where its ReadMenu lies in the program.
// Returns an empty string on success and otherwise the reason, which Launch puts in its failure
// message. m_read is set last, so it stays null after any early return.
std::string MenuReader::Attach()
{
    const std::string path = testenv::bin_dir() + "\\menu_probe.dll";
    // The local copy serves only to find the function's offset within the library.
    m_local = ::LoadLibraryA(path.c_str());
    if (m_local == nullptr)
        return "the probe does not load here: " + path;
    m_process = ::OpenProcess(PROCESS_ALL_ACCESS, FALSE, m_pid);
    if (m_process == nullptr)
        return "the program cannot be opened";
    // One block serves two uses in turn: first the library's path for the loader, later the
    // request and answer of each menu read.
    m_block = static_cast<char*>(::VirtualAllocEx(m_process, nullptr, sizeof(e2e::MenuProbeBlock) + MAX_PATH,
                                                  MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    SIZE_T done = 0;
    if (m_block == nullptr || !::WriteProcessMemory(m_process, m_block, path.c_str(), path.size() + 1, &done))
        return "no memory in the program";
    // kernel32 sits at the same address in processes of the same bitness, so the address found
    // here is valid there. LoadLibraryA takes a single pointer, as a thread routine does, and can
    // therefore be started as one.
    auto load = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "LoadLibraryA")));
    // This only tells that the loading thread ended; whether the library really got in shows in
    // the module list below.
    if (!RunThread(load, m_block))
        return "the probe's load did not run";
    // The probe's place in the program, and its function's offset in the probe.
    BYTE* remoteBase = nullptr;
    // The library may load at a different base in the program than here, so its base there has to
    // be looked up.
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, m_pid);
    MODULEENTRY32 module = {};
    // Module32First fails unless the structure's size is filled in beforehand.
    module.dwSize = sizeof module;
    for (BOOL more = ::Module32First(snapshot, &module); more; more = ::Module32Next(snapshot, &module))
        if (_stricmp(module.szModule, "menu_probe.dll") == 0)
            remoteBase = module.modBaseAddr;
    ::CloseHandle(snapshot);
    if (remoteBase == nullptr)
        return "the probe is not among the program's modules";
    auto* local = reinterpret_cast<BYTE*>(reinterpret_cast<void*>(::GetProcAddress(m_local, "ReadMenu")));
    if (local == nullptr)
        return "the probe has no ReadMenu";
    // The offset is the same in both copies: with the library at 0x10000000 here, ReadMenu at
    // 0x10001200 and a base of 0x20000000 there, the result is 0x20001200.
    m_read = reinterpret_cast<LPTHREAD_START_ROUTINE>(remoteBase + (local - reinterpret_cast<BYTE*>(m_local)));
    return {};
}

// Sends the menu handle over in the shared block, runs ReadMenu on it in the program and copies
// the filled block back. A failed step gives an empty list, the same as a menu without items, and
// OpenPath takes either as a failure.
std::vector<e2e::MenuProbeItem> MenuReader::Read(HMENU menu)
{
    std::vector<e2e::MenuProbeItem> items;
    e2e::MenuProbeBlock block = {};
    block.menu = menu;
    SIZE_T done = 0;
    // m_read is null until Attach has succeeded. The steps must run in this order, and && stops at
    // the first that fails.
    if (m_read == nullptr || !::WriteProcessMemory(m_process, m_block, &block, sizeof block, &done) ||
        !RunThread(m_read, m_block) || !::ReadProcessMemory(m_process, m_block, &block, sizeof block, &done))
        return items;
    for (int i = 0; i < block.count; ++i)
        items.push_back(block.items[i]);
    return items;
}

// Runs a routine in the program and waits up to 30 seconds for it. True means only that the thread
// ended; its exit code is not read, so callers judge the outcome by other means.
bool MenuReader::RunThread(LPTHREAD_START_ROUTINE start, void* parameter)
{
    HANDLE thread = ::CreateRemoteThread(m_process, nullptr, 0, start, parameter, 0, nullptr);
    if (thread == nullptr)
        return false;
    const bool ended = ::WaitForSingleObject(thread, 30000) == WAIT_OBJECT_0;
    ::CloseHandle(thread);
    return ended;
}

// The ASSERT macros leave only this method, so a caller has to check for a fatal failure itself,
// as OpenRemote does.
void CommandSweep::Launch(const std::string& arguments)
{
    m_app.reset(new testenv::ProgramRunner);
    ASSERT_TRUE(m_app->start("Quillon.exe", arguments));
    // The driver and the readers take the process id when they are constructed, so the program
    // must already be running.
    m_program.reset(new e2e::Program(*m_app));
    m_reader.reset(new e2e::ControlReader(m_app->process_id()));
    m_main = m_app->wait_for_window("Quillon_MainFrame");
    ASSERT_NE(m_main, nullptr);
    ASSERT_TRUE(m_program->Attach(m_main));
    ASSERT_TRUE(m_app->wait_until_painted(m_main));
    m_menus.reset(new MenuReader(m_app->process_id()));
    const std::string failure = m_menus->Attach();
    ASSERT_TRUE(failure.empty()) << failure;
}

// #32768 is the system's window class for popup menus. Each open level has a window of its own, so
// the number found tells how deep the menus are open.
std::vector<HWND> CommandSweep::OpenMenus() const
{
    std::vector<HWND> open;
    for (HWND hwnd : m_program->Windows())
        if (e2e::Program::ClassOf(hwnd) == "#32768" && ::IsWindowVisible(hwnd))
            open.push_back(hwnd);
    return open;
}

// Asks the popup window for the menu it displays; the time limit keeps a hung program from
// blocking the test.
HMENU CommandSweep::MenuOf(HWND popup) const
{
    DWORD_PTR menu = 0;
    ::SendMessageTimeoutA(popup, 0x01E1 /* MN_GETHMENU */, 0, 0, SMTO_ABORTIFHUNG, 5000, &menu);
    return reinterpret_cast<HMENU>(menu);
}

// Closes the menus level by level, waiting for the count to drop after each Escape so that the
// next one meets the level above. With File and one submenu open from the bar, two Escapes close
// the popups and a third leaves the bar.
void CommandSweep::CloseMenus()
{
    for (int i = 0; i < 4 && !OpenMenus().empty(); ++i) {
        const size_t open = OpenMenus().size();
        e2e::PressKeys({ VK_ESCAPE });
        Poll([&] { return OpenMenus().size() < open; }, 5000);
    }
    // Once its last popup is closed the bar still holds the keyboard. A context menu never sets
    // the flag, so no stray Escape reaches the window after one.
    if (m_barMode) {
        e2e::PressKeys({ VK_ESCAPE });
        m_barMode = false;
    }
}

// Lists the bar's menus as letter and plain name. Entries without a submenu or a letter are left
// out, because OpenPath reaches a bar menu only by its letter.
std::vector<std::pair<char, std::string>> CommandSweep::BarMenus()
{
    std::vector<std::pair<char, std::string>> menus;
    for (const e2e::MenuProbeItem& item : m_menus->Read(::GetMenu(m_main)))
        if (item.submenu != nullptr && Mnemonic(item.text) != 0)
            menus.push_back({ Mnemonic(item.text), Plain(item.text) });
    return menus;
}

// Rests the pointer in the middle of the title bar, away from the menus, where hovering could
// change the selected item. For a frame from 100 to 900 with its top at 50, a border of 4 and a
// caption of 20, that is the point (500, 64).
void CommandSweep::ParkPointer() const
{
    RECT frame = {};
    ::GetWindowRect(m_main, &frame);
    MovePointer({ (frame.left + frame.right) / 2,
                  frame.top + ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYCAPTION) / 2 });
}

// Two pixels of tolerance absorb the rounding of absolute mouse coordinates.
bool CommandSweep::PointerAt(POINT at)
{
    POINT now = {};
    return ::GetCursorPos(&now) && std::abs(now.x - at.x) <= 2 && std::abs(now.y - at.y) <= 2;
}

// Waits until the pointer has arrived but does not report a timeout; a caller that depends on the
// position asks PointerAt.
void CommandSweep::MovePointer(POINT at) const
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    // Absolute coordinates run from 0 to 65535 across the primary screen: on a screen 1920 wide, x
    // = 960 becomes 32785.
    input.mi.dx = ::MulDiv(at.x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = ::MulDiv(at.y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    ::SendInput(1, &input, sizeof input);
    Poll([&] { return PointerAt(at); }, 5000);
}

bool CommandSweep::PointerOnMenus() const
{
    POINT at = {};
    if (!::GetCursorPos(&at))
        return false;
    for (HWND popup : OpenMenus()) {
        RECT rect = {};
        if (::GetWindowRect(popup, &rect) && ::PtInRect(&rect, at))
            return true;
    }
    return false;
}

void CommandSweep::Click(POINT at, WORD held) const
{
    e2e::ClickAt(at, false, 1, held);
    ParkPointer();
}

// Tries a second time only when the pointer has left the point, since the first click may then
// have landed elsewhere. If the pointer is in place and no menu came within 10 seconds, the answer
// is false at once.
bool CommandSweep::RightClickOpensMenu(POINT at)
{
    for (int attempt = 0;; ++attempt) {
        MovePointer(at);
        e2e::ClickAt(at, true);
        if (Poll([&] { return !OpenMenus().empty(); }, 10000))
            return true;
        if (attempt == 1 || PointerAt(at))
            return false;
    }
}

// Opens the menus along the route's first depth letters and reads the innermost one into items. On
// success the menus stay open, so the caller either presses a letter or calls CloseMenus. For a
// bar path of V, S and depth 2, Alt+V opens the first popup and S the second; a context menu is
// opened by the click, so all its letters lead to submenus.
bool CommandSweep::OpenPath(const Route& route, std::vector<e2e::MenuProbeItem>& items, size_t depth)
{
    // Menus left open would spoil the count of popups that the loop below waits for.
    CloseMenus();
    ::SetForegroundWindow(m_main);
    ParkPointer();
    // Keys reach the menus only once the program takes input again (at start-up it may
    // still be filling its windows).
    m_app->wait_until_painted(m_main, 30000);
    // A dialog the last command opened may be hidden but not yet ended: its owner stays
    // disabled until then and takes no click (a right-click there was lost under load).
    Poll([&] { return ::IsWindowEnabled(m_main) != FALSE; }, 30000);
    size_t letter = 0;
    if (route.kind == Route::Bar) {
        e2e::PressKeys({ VK_MENU, static_cast<WORD>(route.path[0]) });
        m_barMode = true;
        letter = 1;
    } else if (!RightClickOpensMenu(route.at)) {
        return false;
    }
    // The number of popups that must be visible before the next letter is sent; a letter pressed
    // too early would go to the level above.
    size_t open = 1;
    for (;;) {
        if (!Poll([&] { return OpenMenus().size() >= open; }, 10000))
            return false;
        // A popup may open right under the pointer, which would then select an item of its own.
        if (PointerOnMenus())
            ParkPointer();
        if (letter >= depth)
            break;
        e2e::PressKeys({ static_cast<WORD>(route.path[letter++]) });
        ++open;
    }
    // The newest popup is the one the last letter opened.
    HWND newest = nullptr;
    for (HWND popup : OpenMenus())
        if (newest == nullptr || ::GetWindow(popup, GW_HWNDPREV) == nullptr)
            newest = popup;
    std::vector<HWND> all = OpenMenus();
    // The topmost in z-order is the last opened.
    for (HWND hwnd = ::GetTopWindow(nullptr); hwnd != nullptr; hwnd = ::GetWindow(hwnd, GW_HWNDNEXT))
        if (std::find(all.begin(), all.end(), hwnd) != all.end()) {
            newest = hwnd;
            break;
        }
    items = m_menus->Read(MenuOf(newest));
    return !items.empty();
}

// Carries out the route once. Buttons and keys act directly and ignore letter; a menu route is
// reopened along its path plus inner, and letter then chooses the command.
void CommandSweep::Invoke(const Route& route, char letter, const std::vector<char>& inner)
{
    if (route.kind == Route::Button) {
        CloseMenus();
        ::SetForegroundWindow(m_main);
        Click(route.at);
        return;
    }
    if (route.kind == Route::Keys) {
        CloseMenus();
        ::SetForegroundWindow(m_main);
        e2e::PressKeys(route.keys);
        return;
    }
    Route full = route;
    full.path.insert(full.path.end(), inner.begin(), inner.end());
    std::vector<e2e::MenuProbeItem> ignored;
    if (!OpenPath(full, ignored, full.path.size())) {
        ADD_FAILURE() << route.name << ": the menu did not open to choose " << letter << m_program->Describe();
        return;
    }
    e2e::PressKeys({ static_cast<WORD>(letter) });
    // Choosing a command ends the bar's menu mode. With the flag still set, CloseMenus would send
    // an Escape that could dismiss the dialog the command has just opened.
    m_barMode = false;
}

// Reads the menu at route plus inner once, then tries its items one at a time, reopening the menu
// for each. Submenus are swept by recursion.
void CommandSweep::SweepMenu(const Route& route, const std::set<UINT>& greyed, const std::set<UINT>& skip, const std::vector<char>& inner)
{
    Route full = route;
    full.path.insert(full.path.end(), inner.begin(), inner.end());
    std::vector<e2e::MenuProbeItem> items;
    const size_t depth = full.path.size();
    ASSERT_TRUE(OpenPath(full, items, depth)) << route.name << ": the menu did not open" << m_program->Describe();
    // The items are copies, so they remain usable after the menu closes.
    CloseMenus();
    std::set<char> letters;
    for (const e2e::MenuProbeItem& item : items) {
        if (item.type & MFT_SEPARATOR)
            continue;
        const std::string where = route.name + " > " + Plain(item.text);
        const char letter = Mnemonic(item.text);
        if (letter != 0) {
            EXPECT_TRUE(letters.insert(letter).second) << where << ": its letter " << letter << " is taken twice";
        }
        if (item.submenu != nullptr) {
            std::vector<char> deeper = inner;
            deeper.push_back(letter);
            // The route goes on unchanged and the letters travel in deeper, because both this
            // method and Invoke append them to the path themselves.
            SweepMenu(route, greyed, skip, deeper);
            continue;
        }
        const bool isGreyed = (item.state & MFS_GRAYED) != 0;
        // Collected before any skipping, so the list Exit prints also holds the greyed and skipped
        // items.
        m_seen.push_back(where + (isGreyed ? " [greyed]" : ""));
        if (item.id >= 0xFF00) {
            // The Window menu's list of windows: each named by its window's caption.
            const std::string title = Plain(item.text);
            // The title follows the number: "1 site" has its space at 1 and passes, while "1 " has
            // nothing after it and fails.
            const size_t space = title.find(' ');
            EXPECT_TRUE(space != std::string::npos && space + 1 < title.size())
                << where << ": a window listed without its title";
            continue;
        }
        if (skip.count(item.id) != 0)
            continue;  // commands the case checks itself
        // Checks both directions: an item greyed but not expected to be fails, and so does one
        // offered that should be greyed.
        EXPECT_EQ(isGreyed, greyed.count(item.id) != 0)
            << where << " (" << item.id << ") is " << (isGreyed ? "greyed" : "offered");
        if (isGreyed)
            continue;
        const Action* action = ActionOf(item.id);
        if (action == nullptr) {
            ADD_FAILURE() << where << " (" << item.id << ") is offered and the table does not say what it does";
            continue;
        }
        // Reopens the menu to read the item's check mark afresh: 1 checked, 0 not, -1 when the
        // menu did not open or no longer holds the item.
        auto checked = [&] {
            std::vector<e2e::MenuProbeItem> now;
            int state = -1;
            if (OpenPath(full, now, depth)) {
                for (const e2e::MenuProbeItem& entry : now)
                    if (entry.id == item.id)
                        state = (entry.state & MFS_CHECKED) != 0 ? 1 : 0;
            }
            CloseMenus();
            return state;
        };
        m_checkBefore = (item.state & MFS_CHECKED) != 0 ? 1 : 0;
        Prepare(*action);
        // Taken after Prepare, so that the preparation is not mistaken for an effect of the
        // command.
        const Scene before = Look();
        Invoke(route, letter, inner);
        const std::string failure = Check(*action, before, [&] { Invoke(route, letter, inner); }, checked);
        Restore(*action);
        Note(where, failure);
        EXPECT_TRUE(failure.empty()) << where << ": " << failure << m_program->Describe() << "\n"
                                     << testenv::save_screenshot(m_main, "sweep-fail");
        CloseMenus();
    }
}

void CommandSweep::SweepToolbar(const std::string& state, const std::set<UINT>& greyed, const std::set<UINT>& skip)
{
    HWND toolbar = nullptr;
    // Only a toolbar directly under the main frame counts, not one inside another window.
    for (HWND hwnd : m_program->Windows())
        if (e2e::Program::ClassOf(hwnd) == "ToolbarWindow32" && ::GetParent(hwnd) == m_main)
            toolbar = hwnd;
    ASSERT_NE(toolbar, nullptr);
    DWORD_PTR count = 0;
    ::SendMessageTimeoutA(toolbar, TB_BUTTONCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
    std::vector<UINT> commands;
    // The index is negative for a command that is not on the bar.
    for (UINT id : kToolbarOrder)
        if (::SendMessageA(toolbar, TB_COMMANDTOINDEX, id, 0) >= 0)
            commands.push_back(id);
    EXPECT_EQ(commands.size(), 32u) << "buttons on the bar";
    for (UINT id : commands) {
        if (skip.count(id) != 0)
            continue;
        // An earlier button may have changed the selection, on which the enabled states can
        // depend.
        Reselect();
        // The idle update sets the states; the program's idle time comes with the next message.
        m_app->wait_until_painted(m_main, 5000);
        const bool enabled = ::SendMessageA(toolbar, TB_ISBUTTONENABLED, id, 0) != 0;
        const std::string where = state + ": toolbar button " + std::to_string(id);
        EXPECT_EQ(!enabled, greyed.count(id) != 0) << where << " is " << (enabled ? "enabled" : "greyed");
        if (!enabled)
            continue;
        const Action* action = ActionOf(id);
        if (action == nullptr) {
            ADD_FAILURE() << where << " is enabled and the table does not say what it does";
            continue;
        }
        Route route{ Route::Button, {}, {}, {}, where };
        // A button whose place cannot be found ends the whole sweep, unlike the failures above,
        // which only pass on to the next button.
        ASSERT_TRUE(m_reader->ToolbarButton(toolbar, id, route.at));
        auto checked = [&] {
            m_app->wait_until_painted(m_main, 5000);
            return ::SendMessageA(toolbar, TB_ISBUTTONCHECKED, id, 0) != 0 ? 1 : 0;
        };
        m_checkBefore = checked();
        Prepare(*action);
        const Scene before = Look();
        Invoke(route, 0);
        const std::string failure = Check(*action, before, [&] { Invoke(route, 0); }, checked);
        Restore(*action);
        Note(where, failure);
        EXPECT_TRUE(failure.empty()) << where << ": " << failure << m_program->Describe();
    }
}

// Presses each accelerator whose command is neither greyed nor skipped. Every key left must have
// an entry in the action table, or the sweep stops.
void CommandSweep::SweepKeys(const std::string& state, const std::set<UINT>& greyed, const std::set<UINT>& skip)
{
    for (const auto& accelerator : kAccelerators) {
        if (greyed.count(accelerator.id) != 0 || skip.count(accelerator.id) != 0)
            continue;
        const Action* action = ActionOf(accelerator.id);
        ASSERT_NE(action, nullptr);
        Reselect();
        Route route{ Route::Keys, {}, {}, accelerator.keys, state + ": " + accelerator.name };
        Prepare(*action);
        const Scene before = Look();
        Invoke(route, 0);
        // A key shows no check mark, so the callback gives -1, the value the menu sweep uses for
        // an unknown state.
        const std::string failure = Check(*action, before, [&] { Invoke(route, 0); }, [] { return -1; });
        Restore(*action);
        Note(route.name, failure);
        EXPECT_TRUE(failure.empty()) << route.name << ": " << failure << m_program->Describe();
    }
}

void CommandSweep::Exit(const char* shot)
{
    for (const std::string& line : m_seen)
        std::printf("seen: %s\n", line.c_str());
    m_app->wait_until_painted(m_main, 5000);
    EXPECT_FALSE(testenv::save_screenshot(m_main, shot).empty());
    ::PostMessageA(m_main, WM_COMMAND, ID_APP_EXIT, 0);
    HWND question = nullptr;
    // The wait ends when the window is gone or when the program asks about its open connection.
    // question stays null in the first case, and nothing is pressed then.
    if (Poll([&] { return !::IsWindow(m_main) || (question = m_program->MessageBoxWith("connection")) != nullptr; },
             20000) &&
        question != nullptr)
        m_program->Press(question, IDYES);
    EXPECT_EQ(m_app->wait_for_exit(60000), 0) << m_program->Describe();
}

}  // namespace sweep
