// The command sweep's machinery, shared by its test sources: the menu reader (through the
// probe loaded into the program), the table of what each command visibly does, the sweeps of
// a menu, a toolbar and the accelerators, and the remote window on the vsftpd fixture.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e_driver.h"
#include "e2e_input.h"
#include "e2e_session.h"
#include "framework/cmdids.h"
#include "menu_probe.h"
#include "resource.h"
#include "testing/fixtures.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"

namespace {

using e2e::Poll;

// Runs the probe's ReadMenu inside the program: the DLL is loaded there once, then each read
// is a thread of the program that fills a block in its memory.
class MenuReader
{
public:
    explicit MenuReader(DWORD pid) : m_pid(pid) {}
    ~MenuReader()
    {
        if (m_block != nullptr)
            ::VirtualFreeEx(m_process, m_block, 0, MEM_RELEASE);
        if (m_process != nullptr)
            ::CloseHandle(m_process);
        if (m_local != nullptr)
            ::FreeLibrary(m_local);
    }
    MenuReader(const MenuReader&) = delete;
    MenuReader& operator=(const MenuReader&) = delete;

    // Loads the probe into the program; the reason when it cannot.
    std::string Attach()
    {
        const std::string path = testenv::bin_dir() + "\\menu_probe.dll";
        m_local = ::LoadLibraryA(path.c_str());
        if (m_local == nullptr)
            return "the probe does not load here: " + path;
        m_process = ::OpenProcess(PROCESS_ALL_ACCESS, FALSE, m_pid);
        if (m_process == nullptr)
            return "the program cannot be opened";
        m_block = static_cast<char*>(::VirtualAllocEx(m_process, nullptr, sizeof(e2e::MenuProbeBlock) + MAX_PATH,
                                                      MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        SIZE_T done = 0;
        if (m_block == nullptr || !::WriteProcessMemory(m_process, m_block, path.c_str(), path.size() + 1, &done))
            return "no memory in the program";
        auto load = reinterpret_cast<LPTHREAD_START_ROUTINE>(
            reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "LoadLibraryA")));
        if (!RunThread(load, m_block))
            return "the probe's load did not run";
        // The probe's place in the program, and its function's offset in the probe.
        BYTE* remoteBase = nullptr;
        HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, m_pid);
        MODULEENTRY32 module = {};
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
        m_read = reinterpret_cast<LPTHREAD_START_ROUTINE>(remoteBase + (local - reinterpret_cast<BYTE*>(m_local)));
        return {};
    }

    // The items of the menu as the program holds them now; empty when it cannot be read.
    std::vector<e2e::MenuProbeItem> Read(HMENU menu)
    {
        std::vector<e2e::MenuProbeItem> items;
        e2e::MenuProbeBlock block = {};
        block.menu = menu;
        SIZE_T done = 0;
        if (m_read == nullptr || !::WriteProcessMemory(m_process, m_block, &block, sizeof block, &done) ||
            !RunThread(m_read, m_block) || !::ReadProcessMemory(m_process, m_block, &block, sizeof block, &done))
            return items;
        for (int i = 0; i < block.count; ++i)
            items.push_back(block.items[i]);
        return items;
    }

private:
    bool RunThread(LPTHREAD_START_ROUTINE start, void* parameter)
    {
        HANDLE thread = ::CreateRemoteThread(m_process, nullptr, 0, start, parameter, 0, nullptr);
        if (thread == nullptr)
            return false;
        const bool ended = ::WaitForSingleObject(thread, 30000) == WAIT_OBJECT_0;
        ::CloseHandle(thread);
        return ended;
    }

    DWORD m_pid;
    HMODULE m_local = nullptr;
    HANDLE m_process = nullptr;
    char* m_block = nullptr;
    LPTHREAD_START_ROUTINE m_read = nullptr;
};

// The letter after the single '&' of a menu text (upper case), 0 without one.
char Mnemonic(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(::toupper(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

std::string Plain(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != '&')
            out += c;
    const size_t tab = out.find('\t');
    return tab == std::string::npos ? out : out.substr(0, tab);
}

// What a command must visibly do when it is chosen (each kind is looked for in the running
// program after the command; "undo" puts the window back as it was for the next one).
enum class Does
{
    OpenDialog,    // a dialog of the program with the caption comes up; Escape closes it
    AskQuestion,   // a message box whose text holds the text comes up; Escape answers it
    ToggleBar,     // the frame's bar of the named kind is shown or hidden (chosen again after)
    ToggleLog,     // the remote window's log pane goes or comes back (chosen again after)
    ListMode,      // the list takes the view mode (the text is the mode's number)
    SelectAll,     // every row of the list is selected
    Invert,        // the selection turns over
    Clipboard,     // the clipboard gets new contents (the text, when given, as its text)
    EditLabel,     // the name of the chosen item opens for editing; Escape ends it
    UpOneLevel,    // the list shows the parent folder (the named row appears)
    OpenFolder,    // the list shows the folder's contents (the named row appears)
    Refresh,       // a file made behind the program's back appears in the list
    HideDotFiles,  // a dot file's row goes (and comes back when chosen again)
    Arrange,       // the MDI children are placed anew
    Sort,          // the list's rows come in another order
    OtherProgram,  // another program's window comes up (the help viewer, a file's program)
    CloseWindow,   // the window closes
    Exit,          // the program ends
    ToggleCheck,   // the item's check mark turns over (chosen again after)
    ArrangeIcons,  // a minimised window's icon goes to its place at the bottom of the area
    Kept,          // the choice is stored: the case reads it back after the program ends
    ShowsFolder,   // the tree keeps the folder selected and the list shows it
};

struct Action
{
    UINT id;
    Does does;
    const char* text;  // caption, message text, row name or expected clipboard text
};

// What each command does, by command; a command offered in a state must have a row.
const Action kActions[] = {
    { ID_FILE_CONNECT, Does::OpenDialog, "Connect" },
    { ID_FILE_QUICK_CONNECT, Does::OpenDialog, "Quick Connect" },
    { ID_FILE_OPEN_URL, Does::OpenDialog, "Open URL" },
    { ID_FILE_SESSION_CONFIGURATION, Does::OpenDialog, "Session Configuration" },
    { ID_FILE_OPEN_WITH, Does::OpenDialog, "Open With" },
    { ID_FILE_DOWNLOAD, Does::OpenDialog, "" },
    { ID_FILE_MANUAL_DOWNLOAD, Does::OpenDialog, "Manual Download" },
    { ID_FILE_MANUAL_UPLOAD, Does::OpenDialog, "Manual Upload" },
    { ID_FILE_CREATE_DIRECTORY, Does::OpenDialog, "Create Directory" },
    { ID_FILE_DELETE, Does::AskQuestion, "delet" },
    { ID_FILE_RENAME, Does::EditLabel, "" },
    { ID_FILE_PROPERTIES, Does::OpenDialog, "Properties" },
    { ID_FILE_CLOSE, Does::CloseWindow, "" },
    { ID_APP_EXIT, Does::Exit, "" },
    { ID_EDIT_COPY, Does::Clipboard, "" },
    { ID_EDIT_COPY_URL, Does::Clipboard, "" },
    { ID_EDIT_COPY_PATH, Does::Clipboard, "" },
    { ID_EDIT_SELECT_ALL, Does::SelectAll, "" },
    { ID_EDIT_INVERT_SELECTION, Does::Invert, "" },
    { ID_VIEW_TOOLBAR, Does::ToggleBar, "ToolbarWindow32" },
    { ID_VIEW_STATUS_BAR, Does::ToggleBar, "msctls_statusbar32" },
    { ID_VIEW_LOG, Does::ToggleLog, "" },
    { ID_VIEW_LARGEICON, Does::ListMode, "0" },
    { ID_VIEW_SMALLICON, Does::ListMode, "2" },
    { ID_VIEW_LIST, Does::ListMode, "3" },
    { ID_VIEW_DETAILS, Does::ListMode, "1" },
    { ID_VIEW_UP_ONE_LEVEL, Does::UpOneLevel, "" },
    { ID_VIEW_GO_TO, Does::OpenDialog, "Change Directory" },
    { ID_VIEW_REFRESH, Does::Refresh, "" },
    { ID_VIEW_HIDE_DOT_FILES, Does::HideDotFiles, "" },
    { ID_VIEW_CUSTOMIZE_TOOLBAR, Does::OpenDialog, "Customize Toolbar" },
    { ID_VIEW_BYNAME, Does::Sort, "" },
    { ID_VIEW_BYSIZE, Does::Sort, "" },
    { ID_VIEW_BYTYPE, Does::Sort, "" },
    { ID_VIEW_BYDATE, Does::Sort, "" },
    { ID_COMMANDS_QUOTE, Does::OpenDialog, "Quote Command" },
    { ID_COMMANDS_ENABLE_LOG_FILE, Does::ToggleCheck, "" },
    { ID_TOOLS_QUICK_SYNCHRONIZE, Does::OpenDialog, "Quick Synchronize" },
    { ID_OPTIONS_GLOBAL_CONFIG, Does::OpenDialog, "Global Configuration" },
    { ID_OPTIONS_FILE_TYPES, Does::OpenDialog, "Global Configuration" },  // on its File Types page
    { ID_OPTIONS_DATABASE_LOCATION, Does::OpenDialog, "Browse for Folder" },
    { ID_WINDOW_CASCADE, Does::Arrange, "" },
    { ID_WINDOW_TILE_HORZ, Does::Arrange, "" },
    { ID_WINDOW_TILE_VERT, Does::Arrange, "" },
    { ID_WINDOW_ARRANGE, Does::ArrangeIcons, "" },
    { ID_FILE_SET_INITIAL_DIRECTORY, Does::Kept, "" },
    { ID_FILE_OPEN_ITEM, Does::OpenFolder, "" },
    { ID_HELP_FINDER, Does::OtherProgram, "" },
    { ID_APP_ABOUT, Does::OpenDialog, "About Quillon" },
};

const Action* FindAction(UINT id)
{
    for (const Action& action : kActions)
        if (action.id == id)
            return &action;
    return nullptr;
}

}  // namespace

namespace {

// How a command is reached: a path of mnemonics through the bar's menus, a context menu opened
// with the right button at a point, a toolbar button, or keys.
struct Route
{
    enum Kind { Bar, Context, Button, Keys } kind;
    std::vector<char> path;    // Bar: the bar letter, then the items' letters; Context: the items'
    POINT at{};                // Context: the right-click point; Button: the button's middle
    std::vector<WORD> keys;    // Keys: the chord
    std::string name;          // for messages
};

// What the test sees of the program before a command, to tell what the command did.
struct Scene
{
    std::set<HWND> dialogs;
    std::set<HWND> others;  // visible top-level windows of other programs
    DWORD clipboard = 0;
    int mode = -1;
    int selected = -1;
    std::vector<std::string> rows;
    std::set<HWND> shownBars;
    int shownChildWindows = 0;
    int listHeight = 0;  // the list pane's height (the log pane below it takes its share)
    std::vector<LONG> placements;  // each MDI child's rectangle, four numbers each
    size_t children = 0;
};

class CommandSweep : public QuillonSession
{
protected:
    // Starts Quillon.exe with the arguments and attaches the reader and the probe.
    void Launch(const std::string& arguments)
    {
        m_app.reset(new testenv::ProgramRunner);
        ASSERT_TRUE(m_app->start("Quillon.exe", arguments));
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

    // The Explorer window the sweep works in, its list and tree, and the row it keeps selected.
    void UseWindow(HWND child, const std::string& row)
    {
        m_child = child;
        m_list = m_program->ListShowing(child, row);
        m_tree = m_program->ControlOf(child, "SysTreeView32");
        m_row = row;
    }

    std::vector<HWND> OpenMenus() const
    {
        std::vector<HWND> open;
        for (HWND hwnd : m_program->Windows())
            if (e2e::Program::ClassOf(hwnd) == "#32768" && ::IsWindowVisible(hwnd))
                open.push_back(hwnd);
        return open;
    }

    HMENU MenuOf(HWND popup) const
    {
        DWORD_PTR menu = 0;
        ::SendMessageTimeoutA(popup, 0x01E1 /* MN_GETHMENU */, 0, 0, SMTO_ABORTIFHUNG, 5000, &menu);
        return reinterpret_cast<HMENU>(menu);
    }

    // Escape until no menu is open and the bar has left menu mode.
    void CloseMenus()
    {
        for (int i = 0; i < 4 && !OpenMenus().empty(); ++i) {
            const size_t open = OpenMenus().size();
            e2e::PressKeys({ VK_ESCAPE });
            Poll([&] { return OpenMenus().size() < open; }, 5000);
        }
        if (m_barMode) {
            e2e::PressKeys({ VK_ESCAPE });
            m_barMode = false;
        }
    }

    // The bar's menus: letter and popup.
    std::vector<std::pair<char, std::string>> BarMenus()
    {
        std::vector<std::pair<char, std::string>> menus;
        for (const e2e::MenuProbeItem& item : m_menus->Read(::GetMenu(m_main)))
            if (item.submenu != nullptr && Mnemonic(item.text) != 0)
                menus.push_back({ Mnemonic(item.text), Plain(item.text) });
        return menus;
    }

    // The pointer moved onto the main window's caption, where no menu opens: a pointer left
    // where a click went would stand on a popup that opens there (the bar's menus drop over the
    // toolbar and the top of the lists, a context menu opens at the click), and its motion
    // would highlight the row beneath it or open that row's submenu. Wine may also hand a
    // pointer motion back as input a while later, so a click's place can come back.
    void ParkPointer() const
    {
        RECT frame = {};
        ::GetWindowRect(m_main, &frame);
        MovePointer({ (frame.left + frame.right) / 2,
                      frame.top + ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYCAPTION) / 2 });
    }

    static bool PointerAt(POINT at)
    {
        POINT now = {};
        return ::GetCursorPos(&now) && std::abs(now.x - at.x) <= 2 && std::abs(now.y - at.y) <= 2;
    }

    // The pointer moved to the point, once it is there.
    void MovePointer(POINT at) const
    {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dx = ::MulDiv(at.x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = ::MulDiv(at.y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        ::SendInput(1, &input, sizeof input);
        Poll([&] { return PointerAt(at); }, 5000);
    }

    bool PointerOnMenus() const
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

    // A click of the left button at the point, the pointer parked once the button is up.
    void Click(POINT at, WORD held = 0) const
    {
        e2e::ClickAt(at, false, 1, held);
        ParkPointer();
    }

    // A right click at the point, the pointer brought there first; true once a menu is open.
    // A motion that Wine hands back late can move the pointer away while the button is down:
    // the pane then takes the press for the start of a drag, and no menu comes. Seen by the
    // pointer no longer standing where the click went, the click is made once more.
    bool RightClickOpensMenu(POINT at)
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

    // Opens the route's menus down to the last one, whose items come back (read once it shows).
    // The pointer stays off the popups, so only the keys choose in them.
    bool OpenPath(const Route& route, std::vector<e2e::MenuProbeItem>& items, size_t depth)
    {
        CloseMenus();
        ::SetForegroundWindow(m_main);
        ParkPointer();
        // Keys reach the menus only once the program takes input again (at start-up it may
        // still be filling its windows).
        m_app->wait_until_painted(m_main, 30000);
        size_t letter = 0;
        if (route.kind == Route::Bar) {
            e2e::PressKeys({ VK_MENU, static_cast<WORD>(route.path[0]) });
            m_barMode = true;
            letter = 1;
        } else if (!RightClickOpensMenu(route.at)) {
            return false;
        }
        size_t open = 1;
        for (;;) {
            if (!Poll([&] { return OpenMenus().size() >= open; }, 10000))
                return false;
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

    Scene Look() const
    {
        Scene scene;
        for (HWND hwnd : m_program->Windows()) {
            if (::GetAncestor(hwnd, GA_PARENT) == ::GetDesktopWindow() && ::IsWindowVisible(hwnd) &&
                e2e::Program::ClassOf(hwnd) == "#32770")
                scene.dialogs.insert(hwnd);
        }
        scene.others = OtherWindows();
        scene.clipboard = ::GetClipboardSequenceNumber();
        if (m_list != nullptr && ::IsWindow(m_list)) {
            scene.mode = static_cast<int>(::GetWindowLongA(m_list, GWL_STYLE) & LVS_TYPEMASK);
            DWORD_PTR selected = 0;
            ::SendMessageTimeoutA(m_list, LVM_GETSELECTEDCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &selected);
            scene.selected = static_cast<int>(selected);
            for (int row = 0; row < m_program->RowCount(m_list); ++row)
                scene.rows.push_back(m_program->Cell(m_list, row, 0));
        }
        if (m_list != nullptr && ::IsWindow(m_list)) {
            RECT rect = {};
            ::GetWindowRect(m_list, &rect);
            scene.listHeight = rect.bottom - rect.top;
        }
        for (HWND hwnd : m_program->Windows()) {
            const std::string type = e2e::Program::ClassOf(hwnd);
            if ((type == "ToolbarWindow32" || type == "msctls_statusbar32") && ::IsWindowVisible(hwnd))
                scene.shownBars.insert(hwnd);
        }
        if (m_child != nullptr && ::IsWindow(m_child))
            for (HWND hwnd : m_program->Windows())
                if (::IsChild(m_child, hwnd) && ::IsWindowVisible(hwnd))
                    ++scene.shownChildWindows;
        for (HWND child : m_program->MdiChildren()) {
            RECT rect = {};
            ::GetWindowRect(child, &rect);
            scene.placements.insert(scene.placements.end(), { rect.left, rect.top, rect.right, rect.bottom });
        }
        scene.children = m_program->MdiChildren().size();
        return scene;
    }

    std::set<HWND> OtherWindows() const
    {
        std::set<HWND> found;
        for (HWND hwnd = ::GetTopWindow(nullptr); hwnd != nullptr; hwnd = ::GetWindow(hwnd, GW_HWNDNEXT)) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(hwnd, &owner);
            if (owner != m_app->process_id() && owner != ::GetCurrentProcessId() && ::IsWindowVisible(hwnd))
                found.insert(hwnd);
        }
        return found;
    }

    // A dialog comes up centred on the window that owns it (the work area when it has none),
    // moved only as far as keeps it whole inside the work area; empty when it does.
    static std::string PlacementFault(HWND dialog)
    {
        RECT box = {}, area = {};
        ::GetWindowRect(dialog, &box);
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        ::GetMonitorInfoA(::MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor);
        HWND owner = ::GetWindow(dialog, GW_OWNER);
        area = monitor.rcWork;
        if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner))
            ::GetWindowRect(owner, &area);
        const RECT& work = monitor.rcWork;
        const int width = box.right - box.left, height = box.bottom - box.top;
        const int left = std::max<int>(work.left, std::min<int>((area.left + area.right - width) / 2, work.right - width));
        const int top = std::max<int>(work.top, std::min<int>((area.top + area.bottom - height) / 2, work.bottom - height));
        if (std::abs(box.left - left) <= 2 && std::abs(box.top - top) <= 2)
            return {};
        char text[256];
        std::snprintf(text, sizeof text, "the dialog stands at (%ld,%ld), not centred at (%d,%d) on its owner (%ld,%ld)-(%ld,%ld)",
                      box.left, box.top, left, top, area.left, area.top, area.right, area.bottom);
        return text;
    }

    // The control id of the focus in the dialog's thread (0: none).
    static int FocusedId(HWND dialog)
    {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(dialog, nullptr), &info) || info.hwndFocus == nullptr)
            return 0;
        return ::GetDlgCtrlID(info.hwndFocus);
    }
    // The Rename dialog's "To:" field.
    static constexpr int kRenameTo = 1031;

    HWND NewDialog(const Scene& before) const
    {
        for (HWND hwnd : Look().dialogs)
            if (before.dialogs.count(hwnd) == 0)
                return hwnd;
        return nullptr;
    }

    void Invoke(const Route& route, char letter, const std::vector<char>& inner = {})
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
        m_barMode = false;
    }

    // Makes the sweep's row the only selected one in the active list again, by a click.
    void Reselect()
    {
        if (m_list == nullptr || m_row.empty())
            return;
        CloseMenus();
        ::SetForegroundWindow(m_main);
        if (m_activeTree) {
            ClickTreeSelection();
            return;
        }
        const int row = m_program->RowOf(m_list, m_row);
        POINT at = {};
        // Already the only selected row of the focused list: a click on its name would start
        // editing the name, so none is needed.
        if (Look().selected == 1 && FocusOf(m_main) == m_list && RowSelected(row))
            return;
        // A press on a row that is selected among others leaves them selected until the button
        // comes up, and for good when the list takes the press for the start of a drag (a late
        // pointer motion under load is enough); a press on a row that is not selected makes it
        // the only selected one at once. So such a row is first taken out of the selection by a
        // click with Ctrl held, and clicked once it is out.
        if (RowSelected(row) && Look().selected > 1) {
            ASSERT_TRUE(RowClickPoint(row, at)) << m_program->Describe();
            Click(at, VK_CONTROL);
            ASSERT_TRUE(Poll([&] { return !RowSelected(row); }, 10000))
                << "a click with Ctrl did not take " << m_row << " out of the selection" << m_program->Describe();
        }
        ASSERT_TRUE(RowClickPoint(row, at)) << m_program->Describe();
        Click(at);
        EXPECT_TRUE(Poll([&] { return Look().selected == 1 && RowSelected(row); }, 10000))
            << "the click on " << m_row << " did not select it alone" << m_program->Describe();
    }

    // Where the next click on the row goes: its icon (a click on the name of a selected row
    // edits the name), left and right of its middle by turns, so that two clicks in a row never
    // make a double-click (which would open the row).
    bool RowClickPoint(int row, POINT& at)
    {
        if (!RowIconPoint(row, at)) {
            ADD_FAILURE() << "no row " << m_row << m_program->DescribeList(m_list);
            return false;
        }
        m_flip = !m_flip;
        at.x += (m_flip ? 1 : -1) * (::GetSystemMetrics(SM_CXDOUBLECLK) / 2 + 2);
        if (!Poll([&] { return ::WindowFromPoint(at) == m_list; })) {
            ADD_FAILURE() << "the row is covered";
            return false;
        }
        return true;
    }

    bool RowSelected(int row) const
    {
        DWORD_PTR state = 0;
        ::SendMessageTimeoutA(m_list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED, SMTO_ABORTIFHUNG, 5000,
                              &state);
        return (state & LVIS_SELECTED) != 0;
    }

    // The middle of the row's icon, in every view mode.
    bool RowIconPoint(int row, POINT& at) const
    {
        if (row < 0)
            return false;
        HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                                       m_app->process_id());
        void* buffer = ::VirtualAllocEx(process, nullptr, 64, MEM_COMMIT, PAGE_READWRITE);
        RECT rect = {};
        rect.left = LVIR_ICON;
        SIZE_T done = 0;
        ::WriteProcessMemory(process, buffer, &rect, sizeof rect, &done);
        DWORD_PTR ok = 0;
        ::SendMessageTimeoutA(m_list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buffer),
                              SMTO_ABORTIFHUNG, 5000, &ok);
        ::ReadProcessMemory(process, buffer, &rect, sizeof rect, &done);
        ::VirtualFreeEx(process, buffer, 0, MEM_RELEASE);
        ::CloseHandle(process);
        if (!ok)
            return false;
        at = { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
        ::ClientToScreen(m_list, &at);
        return true;
    }

    // Makes the tree the active pane by a click on its selected folder's icon (a click on the
    // name of the selected folder would start editing the name); none when it has the focus.
    void ClickTreeSelection()
    {
        if (FocusOf(m_main) == m_tree)
            return;
        POINT at = {};
        ASSERT_TRUE(TreeItemPoint(m_program->SelectedTreeItem(m_tree), at)) << m_program->Describe();
        at.x -= 14;
        Click(at);
        EXPECT_TRUE(Poll([&] { return FocusOf(m_main) == m_tree; }, 10000)) << "the tree did not take the focus";
    }

    bool TreeItemPoint(const std::string& text, POINT& at) const
    {
        DWORD_PTR item = 0;
        ::SendMessageTimeoutA(m_tree, TVM_GETNEXTITEM, TVGN_CARET, 0, SMTO_ABORTIFHUNG, 5000, &item);
        if (item == 0 || text.empty())
            return false;
        // The label's rectangle through the program's memory (the item goes in, the rectangle out).
        HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                                       m_app->process_id());
        void* buffer = ::VirtualAllocEx(process, nullptr, 64, MEM_COMMIT, PAGE_READWRITE);
        RECT rect = {};
        std::memcpy(&rect, &item, sizeof item);
        SIZE_T done = 0;
        ::WriteProcessMemory(process, buffer, &rect, sizeof rect, &done);
        DWORD_PTR ok = 0;
        ::SendMessageTimeoutA(m_tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000, &ok);
        ::ReadProcessMemory(process, buffer, &rect, sizeof rect, &done);
        ::VirtualFreeEx(process, buffer, 0, MEM_RELEASE);
        ::CloseHandle(process);
        if (!ok)
            return false;
        // A deep folder's name may lie right of the pane: the pane is scrolled as a user would.
        RECT client = {};
        ::GetClientRect(m_tree, &client);
        const bool left = rect.left < 16 && ::GetScrollPos(m_tree, SB_HORZ) > 0;
        if (left || rect.left + 16 > client.right) {
            if (++m_treeScrolls > 200)
                return false;
            ::SendMessageA(m_tree, WM_HSCROLL, left ? SB_LINELEFT : SB_LINERIGHT, 0);
            return TreeItemPoint(text, at);
        }
        m_treeScrolls = 0;
        at = { rect.left, (rect.top + rect.bottom) / 2 };
        ::ClientToScreen(m_tree, &at);
        return true;
    }

    // Waits for the command's effect; empty when it came, else what was seen. Undoes it.
    std::string Check(const Action& action, const Scene& before, const std::function<void()>& again,
                      const std::function<int()>& checked)
    {
        switch (action.does) {
        case Does::OpenDialog:
        case Does::AskQuestion: {
            HWND dialog = nullptr;
            if (!Poll([&] { return (dialog = NewDialog(before)) != nullptr; }, 15000))
                return "no dialog came up";
            const std::string caption = e2e::Program::TextOf(dialog);
            std::string text = caption;
            if (HWND message = ::GetDlgItem(dialog, 0xFFFF))
                text = e2e::Program::TextOf(message);
            m_app->wait_until_painted(dialog, 5000);
            // A picture of each dialog the first time it comes up (its icons, its place).
            if (m_pictured.insert(caption).second) {
                std::string name = "sweep-dialog-" + caption;
                for (char& c : name)
                    c = std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
                testenv::save_screenshot(m_main, name);
            }
            std::string failure;
            if (action.does == Does::OpenDialog && caption.find(action.text) == std::string::npos)
                failure = "the dialog \"" + caption + "\" came up";
            // The program's own dialogs and sheets (the system's, such as Browse for Folder, the
            // toolbar's Customize and the shell's Properties, stand where the system puts them).
            const bool own = ::GetWindowLongPtrA(dialog, GWLP_HINSTANCE) == ::GetWindowLongPtrA(m_main, GWLP_HINSTANCE);
            if (failure.empty() && action.does == Does::OpenDialog && own)
                failure = PlacementFault(dialog);
            // The user renames by typing: the caret starts in "To:".
            if (failure.empty() && caption == "Rename" && FocusedId(dialog) != kRenameTo)
                failure = "the Rename dialog's focus is on control " + std::to_string(FocusedId(dialog));
            std::string lower = text;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(::tolower(c)); });
            std::string lowerCaption = caption;
            std::transform(lowerCaption.begin(), lowerCaption.end(), lowerCaption.begin(),
                           [](char c) { return static_cast<char>(::tolower(c)); });
            if (action.does == Does::AskQuestion && lower.find(action.text) == std::string::npos &&
                lowerCaption.find(action.text) == std::string::npos)
                failure = "the box \"" + caption + "\": " + text;
            ::SetForegroundWindow(dialog);
            e2e::PressKeys({ VK_ESCAPE });
            if (!Poll([&] { return !::IsWindowVisible(dialog); }, 10000)) {
                ::PostMessageA(dialog, WM_CLOSE, 0, 0);
                Poll([&] { return !::IsWindowVisible(dialog); }, 10000);
                if (failure.empty())
                    failure = "\"" + caption + "\" did not close on Escape";
            }
            return failure;
        }
        case Does::ToggleBar: {
            auto changed = [&] { return Look().shownBars != before.shownBars; };
            if (!Poll(changed, 10000))
                return "nothing was shown or hidden";
            again();
            if (!Poll([&] { return !changed(); }, 10000))
                return "chosen again, it did not come back";
            return {};
        }
        case Does::ToggleLog: {
            // The log pane goes (the list takes its height) and comes back (the list shrinks again).
            if (!Poll([&] { return Look().listHeight > before.listHeight; }, 10000))
                return "the log pane did not go";
            const int alone = Look().listHeight;
            again();
            if (!Poll([&] { return Look().listHeight < alone; }, 10000))
                return "chosen again, the log pane did not come back";
            return {};
        }
        case Does::ListMode: {
            const int mode = std::atoi(action.text);
            if (!Poll([&] { return Look().mode == mode; }, 10000))
                return "the list stayed in mode " + std::to_string(Look().mode);
            return {};
        }
        case Does::SelectAll:
        case Does::Invert: {
            const int rows = static_cast<int>(before.rows.size());
            const int want = action.does == Does::SelectAll ? rows : rows - before.selected;
            if (!Poll([&] { return Look().selected == want; }, 10000))
                return std::to_string(Look().selected) + " of " + std::to_string(rows) + " rows selected";
            Reselect();
            return {};
        }
        case Does::Clipboard:
            if (!Poll([&] { return ::GetClipboardSequenceNumber() != before.clipboard; }, 10000))
                return "the clipboard did not change";
            return {};
        case Does::EditLabel: {
            HWND edit = nullptr;
            if (!Poll([&] {
                    for (HWND hwnd : m_program->Windows())
                        if (e2e::Program::ClassOf(hwnd) == "Edit" && ::IsWindowVisible(hwnd) &&
                            (::IsChild(m_list, hwnd) || ::IsChild(m_tree, hwnd)))
                            return (edit = hwnd) != nullptr;
                    return false;
                }, 10000))
                return "no name opened for editing";
            e2e::PressKeys({ VK_ESCAPE });
            Poll([&] { return !::IsWindowVisible(edit) || !::IsWindow(edit); }, 10000);
            return {};
        }
        case Does::OpenFolder: {
            // The folder's rows, once its listing has ended (its first rows come while the
            // window still refuses commands).
            if (!Poll([&] { return ListingEnded() && !Look().rows.empty() && Look().rows != before.rows; }, 15000))
                return "the list did not show the folder: " + ListingState();
            // Back up again with Backspace.
            ::SetForegroundWindow(m_main);
            e2e::PressKeys({ VK_BACK });
            if (!Poll([&] { return ListingEnded() && Look().rows == before.rows; }, 15000))
                return "Backspace did not go back to the folder: " + ListingState();
            Reselect();
            return {};
        }
        case Does::UpOneLevel: {
            if (!Poll([&] { return ListingEnded() && Look().rows != before.rows && RowShown(m_folder); }, 15000))
                return "the list did not show the parent folder: " + ListingState();
            // Into the folder again by a double-click on its row.
            POINT at = {};
            if (!m_reader->RowPoint(m_list, m_program->RowOf(m_list, m_folder), at))
                return "no row to go back";
            ::SetForegroundWindow(m_main);
            e2e::ClickAt(at, false, 2);
            ParkPointer();
            if (!Poll([&] { return ListingEnded() && Look().rows == before.rows; }, 15000))
                return "a double-click did not go back into the folder: " + ListingState();
            Reselect();
            return {};
        }
        case Does::Refresh:
            if (!Poll([&] { return ListingEnded() && RowShown(m_madeBehind); }, 15000))
                return "the file made meanwhile is not listed: " + ListingState();
            return {};
        case Does::HideDotFiles: {
            if (std::find(before.rows.begin(), before.rows.end(), ".hidden-file") == before.rows.end())
                return FlipsCheck(checked, again);  // a server that lists no dot files
            if (!Poll([&] { return ListingEnded() && !RowShown(".hidden-file"); }, 15000))
                return "the dot file is still listed: " + ListingState();
            again();
            if (!Poll([&] { return ListingEnded() && RowShown(".hidden-file"); }, 15000))
                return "chosen again, the dot file did not come back: " + ListingState();
            return {};
        }
        case Does::Sort: {
            const std::vector<std::string>& order = m_sortOrders[action.id];
            auto sorted = [&] {
                std::vector<std::string> seen;
                for (const std::string& row : Look().rows)
                    if (std::find(order.begin(), order.end(), row) != order.end())
                        seen.push_back(row);
                return seen == order;
            };
            if (!Poll(sorted, 15000)) {
                std::string rows;
                for (const std::string& row : Look().rows)
                    rows += " " + row;
                return "rows in the order" + rows;
            }
            return {};
        }
        case Does::Arrange:
            if (!Poll([&] { return Look().placements != before.placements; }, 10000))
                return "no window moved";
            return {};
        case Does::OtherProgram: {
            HWND help = nullptr;
            if (!Poll([&] {
                    for (HWND hwnd : OtherWindows())
                        if (before.others.count(hwnd) == 0)
                            return (help = hwnd) != nullptr;
                    return false;
                }, 20000))
                return "no other program's window came up";
            ::PostMessageA(help, WM_CLOSE, 0, 0);
            Poll([&] { return !::IsWindow(help); }, 10000);
            return {};
        }
        case Does::CloseWindow:
            if (!Poll([&] { return m_program->MdiChildren().size() < before.children; }, 10000))
                return "the window stayed";
            return {};
        case Does::Exit:
            return m_app->wait_for_exit(30000) == 0 ? std::string() : "the program did not end";
        case Does::ToggleCheck:
            return FlipsCheck(checked, again);
        case Does::Kept:
            return {};
        case Does::ShowsFolder:
            if (!Poll([&] { return m_program->SelectedTreeItem(m_tree) == m_folder && RowShown(m_row); }, 10000))
                return "the tree's folder is not shown";
            return {};
        case Does::ArrangeIcons:
            if (!Poll([&] { return Look().placements != before.placements; }, 10000))
                return "no icon moved";
            return {};
        }
        return "unknown";
    }

    // The states of the menu's items against the commands to be greyed; then every offered
    // command with a row in the table is chosen and checked. Sub-menus are opened in turn.
    void SweepMenu(const Route& route, const std::set<UINT>& greyed, const std::set<UINT>& skip,
                   const std::vector<char>& inner = {})
    {
        Route full = route;
        full.path.insert(full.path.end(), inner.begin(), inner.end());
        std::vector<e2e::MenuProbeItem> items;
        const size_t depth = full.path.size();
        ASSERT_TRUE(OpenPath(full, items, depth)) << route.name << ": the menu did not open" << m_program->Describe();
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
                SweepMenu(route, greyed, skip, deeper);
                continue;
            }
            const bool isGreyed = (item.state & MFS_GRAYED) != 0;
            m_seen.push_back(where + (isGreyed ? " [greyed]" : ""));
            if (item.id >= 0xFF00) {
                // The Window menu's list of windows: each named by its window's caption.
                const std::string title = Plain(item.text);
                const size_t space = title.find(' ');
                EXPECT_TRUE(space != std::string::npos && space + 1 < title.size())
                    << where << ": a window listed without its title";
                continue;
            }
            if (skip.count(item.id) != 0)
                continue;  // commands the case checks itself
            EXPECT_EQ(isGreyed, greyed.count(item.id) != 0)
                << where << " (" << item.id << ") is " << (isGreyed ? "greyed" : "offered");
            if (isGreyed)
                continue;
            const Action* action = ActionOf(item.id);
            if (action == nullptr) {
                ADD_FAILURE() << where << " (" << item.id << ") is offered and the table does not say what it does";
                continue;
            }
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

    // Every button of the toolbar: enabled exactly when its command is not to be greyed, and
    // when enabled a click does what the table says.
    void SweepToolbar(const std::string& state, const std::set<UINT>& greyed, const std::set<UINT>& skip)
    {
        HWND toolbar = nullptr;
        for (HWND hwnd : m_program->Windows())
            if (e2e::Program::ClassOf(hwnd) == "ToolbarWindow32" && ::GetParent(hwnd) == m_main)
                toolbar = hwnd;
        ASSERT_NE(toolbar, nullptr);
        DWORD_PTR count = 0;
        ::SendMessageTimeoutA(toolbar, TB_BUTTONCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
        std::vector<UINT> commands;
        for (UINT id : kToolbarOrder)
            if (::SendMessageA(toolbar, TB_COMMANDTOINDEX, id, 0) >= 0)
                commands.push_back(id);
        EXPECT_EQ(commands.size(), 32u) << "buttons on the bar";
        for (UINT id : commands) {
            if (skip.count(id) != 0)
                continue;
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

    // Every accelerator whose command is offered does what the table says.
    void SweepKeys(const std::string& state, const std::set<UINT>& greyed, const std::set<UINT>& skip)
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
            const std::string failure = Check(*action, before, [&] { Invoke(route, 0); }, [] { return -1; });
            Restore(*action);
            Note(route.name, failure);
            EXPECT_TRUE(failure.empty()) << route.name << ": " << failure << m_program->Describe();
        }
    }

    // The check mark turns over, and back when the command is chosen again.
    std::string FlipsCheck(const std::function<int()>& checked, const std::function<void()>& again)
    {
        const int before = m_checkBefore;
        if (before < 0)
            return "its check mark cannot be read";
        if (!Poll([&] { return checked() == 1 - before; }, 10000))
            return "its check mark did not turn over";
        again();
        if (!Poll([&] { return checked() == before; }, 10000))
            return "chosen again, its check mark did not turn back";
        return {};
    }
    int m_checkBefore = -1;

    // One line per command tried, with the time since the last one (the log shows where a slow
    // or stuck sweep spends its time).
    void Note(const std::string& where, const std::string& failure)
    {
        const ULONGLONG now = ::GetTickCount64();
        char line[4096];
        std::snprintf(line, sizeof line, "%6llu ms  %s%s%s\n", m_lastNote != 0 ? now - m_lastNote : 0ULL,
                      where.c_str(), failure.empty() ? "" : ": ",
                      (failure.empty() ? failure : failure + m_program->Describe()).c_str());
        std::fputs(line, stdout);
        // Also as it happens, beside the screenshots: a case that runs out of time loses its output.
        if (const char* folder = std::getenv("PROJECT_ARTIFACT_DIR")) {
            const std::string name = testenv::windows_path(folder) + "\\sweep-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
            if (FILE* file = std::fopen(name.c_str(), "a")) {
                std::fputs(line, file);
                std::fclose(file);
            }
        }
        m_lastNote = now;
    }
    ULONGLONG m_lastNote = 0;

    // The window's status line: a listing shows "Retrieving directory entries ..." and then
    // "<n> entries retrieved ...", and the count alone once it has ended; until then the
    // window's panes refuse the commands on their items (Backspace and a double-click too).
    std::string StatusLine() const
    {
        HWND bar = m_child != nullptr ? m_program->ControlOf(m_child, "msctls_statusbar32") : nullptr;
        return bar != nullptr ? e2e::Program::TextOf(bar) : std::string();
    }

    bool ListingEnded() const
    {
        std::string text = StatusLine();
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text.size() < 3 || text.compare(text.size() - 3, 3, "...") != 0;
    }

    std::string ListingState() const
    {
        std::string rows;
        for (const std::string& row : Look().rows)
            rows += " " + row;
        return "status \"" + StatusLine() + "\", rows" + rows;
    }

    bool RowShown(const std::string& name) const
    {
        const std::vector<std::string> rows = Look().rows;
        return std::find(rows.begin(), rows.end(), name) != rows.end();
    }

    // What a command needs first to show its effect: a file made behind the program's back for
    // Refresh, windows out of their arranged places, a minimised window's icon out of its
    // place, the list ordered by another key than the one the command sorts by.
    void Prepare(const Action& action)
    {
        switch (action.does) {
        case Does::Refresh:
            m_madeBehind = "made-" + std::to_string(++m_made) + ".txt";
            e2e::WriteBytes(Join(m_shownPath, m_madeBehind), "made\r\n");
            break;
        case Does::Arrange: {
            int offset = 40;
            for (HWND child : m_program->MdiChildren()) {
                if (::IsZoomed(child) || ::IsIconic(child))
                    ::SendMessageA(::GetParent(child), WM_MDIRESTORE, reinterpret_cast<WPARAM>(child), 0);
                ::SetWindowPos(child, nullptr, offset, offset + 7, 500 + offset, 300, SWP_NOZORDER | SWP_NOACTIVATE);
                offset += 23;
            }
            break;
        }
        case Does::ArrangeIcons:
            if (m_child != nullptr) {
                ::SendMessageA(::GetParent(m_child), WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_child), 0);
                ::ShowWindow(m_child, SW_MINIMIZE);
                ::SetWindowPos(m_child, nullptr, 300, 200, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
            }
            break;
        case Does::Sort:
            if (action.id == ID_VIEW_BYNAME)
                ClickHeader(1);  // by size first, so that by name has work to do
            break;
        default:
            break;
        }
    }

    // After Arrange Icons: the window comes back to its normal self.
    void Restore(const Action& action)
    {
        if (action.does == Does::ArrangeIcons && m_child != nullptr) {
            ::ShowWindow(m_child, SW_RESTORE);
            m_program->Activate(m_child);
            Reselect();
        }
    }

    void ClickHeader(int column)
    {
        HWND header = m_program->ControlOf(m_list, "SysHeader32");
        if (header == nullptr)
            return;
        RECT rect = {};
        HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                                       m_app->process_id());
        void* buffer = ::VirtualAllocEx(process, nullptr, 64, MEM_COMMIT, PAGE_READWRITE);
        DWORD_PTR ok = 0;
        SIZE_T done = 0;
        ::SendMessageTimeoutA(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000,
                              &ok);
        ::ReadProcessMemory(process, buffer, &rect, sizeof rect, &done);
        ::VirtualFreeEx(process, buffer, 0, MEM_RELEASE);
        ::CloseHandle(process);
        if (!ok)
            return;
        const std::vector<std::string> before = Look().rows;
        POINT at = { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
        ::ClientToScreen(header, &at);
        ::SetForegroundWindow(m_main);
        Click(at);
        Poll([&] { return Look().rows != before; }, 10000);
    }

    // The commands seen and a last picture; then File > Exit (the posted command stands in for
    // the menu swept elsewhere), a question about the connections answered Yes.
    void Exit(const char* shot)
    {
        for (const std::string& line : m_seen)
            std::printf("seen: %s\n", line.c_str());
        m_app->wait_until_painted(m_main, 5000);
        EXPECT_FALSE(testenv::save_screenshot(m_main, shot).empty());
        ::PostMessageA(m_main, WM_COMMAND, ID_APP_EXIT, 0);
        HWND question = nullptr;
        if (Poll([&] { return !::IsWindow(m_main) || (question = m_program->MessageBoxWith("connection")) != nullptr; },
                 20000) &&
            question != nullptr)
            m_program->Press(question, IDYES);
        EXPECT_EQ(m_app->wait_for_exit(60000), 0) << m_program->Describe();
    }

    // The table's row for the command, with this state's difference.
    const Action* ActionOf(UINT id)
    {
        const auto other = m_override.find(id);
        return other != m_override.end() ? &other->second : FindAction(id);
    }

    void WriteAllButtons();

    struct Accelerator
    {
        UINT id;
        std::vector<WORD> keys;
        const char* name;
    };
    static const std::vector<Accelerator> kAccelerators;
    static const std::vector<UINT> kToolbarOrder;

    std::unique_ptr<testenv::ProgramRunner> m_app;
    std::unique_ptr<e2e::Program> m_program;
    std::unique_ptr<e2e::ControlReader> m_reader;
    std::unique_ptr<MenuReader> m_menus;
    HWND m_main = nullptr, m_child = nullptr, m_list = nullptr, m_tree = nullptr;
    std::string m_row;
    bool m_activeTree = false;
    bool m_flip = false;
    mutable int m_treeScrolls = 0;
    // The captions of the dialogs pictured so far.
    std::set<std::string> m_pictured;
    std::map<UINT, Action> m_override;  // what a command does in this state when it differs
    bool m_barMode = false;
    std::string m_folder;      // the name of the folder the list shows
    std::string m_madeBehind;  // the file made for the next Refresh
    std::string m_shownPath;   // where the list's folder is on this machine
    int m_made = 0;
    std::map<UINT, std::vector<std::string>> m_sortOrders;
    std::vector<std::string> m_seen;
};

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

}  // namespace

namespace {

// The whole customisable set on the bar, as the bar itself would keep it after a user put every
// button on it: a toolbar control of this process with the program's 40 records saves the
// arrangement under the program's key.
void CommandSweep::WriteAllButtons()
{
    INITCOMMONCONTROLSEX init = { sizeof init, ICC_BAR_CLASSES };
    ::InitCommonControlsEx(&init);
    HWND owner = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND bar = ::CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    ::SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    std::vector<TBBUTTON> buttons;
    const std::vector<UINT>& order = kToolbarOrder;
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
            TBBUTTON separator = {};
            separator.fsStyle = BTNS_SEP;
            buttons.push_back(separator);
        }
    }
    ::SendMessageA(bar, TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    const std::string key = std::string(kProductKey) + "\\Global";
    TBSAVEPARAMSA params = { HKEY_CURRENT_USER, key.c_str(), "Custom ToolBar" };
    ::SendMessageA(bar, TB_SAVERESTOREA, TRUE, reinterpret_cast<LPARAM>(&params));
    ::DestroyWindow(owner);
    EXPECT_FALSE(e2e::GetString("Global", "Custom ToolBar").empty() && !e2e::SectionKey("Global", false));
}

}  // namespace

namespace {

class RemoteSweep : public CommandSweep
{
protected:
    // Quillon started on the saved session: the remote window shows the served folder, which
    // holds a folder "data" and three files of different names, sizes and dates.
    void OpenRemote()
    {
        WriteSettings();
        WriteSession();
        WriteAllButtons();
        ::CreateDirectoryA(Join(m_remote, "data").c_str(), nullptr);
        e2e::WriteBytes(Join(m_remote, "data\\inside.txt"), "inside\r\n");
        e2e::WriteBytes(Join(m_remote, ".hidden-file"), "dot\r\n");
        e2e::WriteBytes(Join(m_remote, "a-big.txt"), std::string(3000, 'a'));
        e2e::WriteBytes(Join(m_remote, "b-small.txt"), "b");
        e2e::WriteBytes(Join(m_remote, "c-mid.txt"), std::string(500, 'c'));
        e2e::SetMinutesAgo(Join(m_remote, "a-big.txt"), 300);
        e2e::SetMinutesAgo(Join(m_remote, "b-small.txt"), 60);
        e2e::SetMinutesAgo(Join(m_remote, "c-mid.txt"), 180);
        m_sortOrders[ID_VIEW_BYNAME] = { "a-big.txt", "b-small.txt", "c-mid.txt" };
        m_sortOrders[ID_VIEW_BYSIZE] = { "b-small.txt", "c-mid.txt", "a-big.txt" };
        m_sortOrders[ID_VIEW_BYTYPE] = { "a-big.txt", "b-small.txt", "c-mid.txt" };
        m_sortOrders[ID_VIEW_BYDATE] = { "a-big.txt", "c-mid.txt", "b-small.txt" };
        ASSERT_NO_FATAL_FAILURE(Launch(std::string("/S /") + kSessionName));
        HWND child = nullptr;
        ASSERT_TRUE(Poll([&] {
            child = m_program->MdiChildWithCaption(kSessionName);
            return child != nullptr && m_program->ListShowing(child, "c-mid.txt") != nullptr &&
                   m_program->RowOf(m_program->ListShowing(child, "c-mid.txt"), "data") >= 0;
        })) << m_program->Describe();
        m_program->Activate(child);
        UseWindow(child, "data");
        m_folder = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_shownPath = m_remote;
        // The window's Rename command asks for the new name in a dialog; the list's own menu
        // edits the name in place.
        m_override[ID_FILE_RENAME] = { ID_FILE_RENAME, Does::OpenDialog, "Rename" };
    }

    // Connected and idle, the folder "data" chosen: what needs a file, a broken connection or
    // a running request is greyed.
    const std::set<UINT> m_greyed = {
        ID_FILE_RECONNECT, ID_FILE_OPEN_WITH, ID_FILE_RESUME, ID_VIEW_STOP, ID_VIEW_AUTOARRANGE, ID_VIEW_LINEUP,
        ID_OPTIONS_DATABASE_LOCATION,  // not while a remote window is open
    };
    // Checked by themselves: Paste after a Copy; the recent session, Disconnect, Close and
    // Exit at the end.
    const std::set<UINT> m_skip = { ID_EDIT_PASTE, ID_FILE_MRU_FILE1, ID_FILE_DISCONNECT, ID_FILE_CLOSE, ID_APP_EXIT };

    void SweepBarMenus(const std::string& state)
    {
        for (const auto& menu : BarMenus()) {
            Route route{ Route::Bar, { menu.first }, {}, {}, state + ": " + menu.second };
            SweepMenu(route, m_greyed, m_skip);
        }
    }

    void SweepButtonsAndKeys(const std::string& state)
    {
        SweepToolbar(state, m_greyed, m_skip);
        SweepKeys(state, m_greyed, m_skip);
    }

    // File > Disconnect: the window stays, unconnected, with what needs the connection greyed
    // and Reconnect offered, and the Window menu still names it; File > Reconnect lists again.
    void DisconnectAndReconnect()
    {
        const Route file{ Route::Bar, { 'F' }, {}, {}, "remote: File" };
        Invoke(file, 'C');
        HWND question = nullptr;
        if (Poll([&] { return (question = m_program->MessageBoxWith("connection")) != nullptr; }, 5000))
            m_program->Press(question, IDYES);
        auto state = [&](UINT id) {
            std::vector<e2e::MenuProbeItem> items;
            int greyed = -1;
            if (OpenPath(file, items, 1)) {
                for (const e2e::MenuProbeItem& item : items)
                    if (item.id == id)
                        greyed = (item.state & MFS_GRAYED) != 0 ? 1 : 0;
            }
            CloseMenus();
            return greyed;
        };
        const bool disconnected = Poll([&] { return state(ID_FILE_RECONNECT) == 0; }, 15000);
        Note("remote: File > Disconnect", disconnected ? "" : "Reconnect was never offered");
        EXPECT_TRUE(disconnected) << m_program->Describe();
        for (UINT id : { ID_FILE_DISCONNECT, ID_FILE_CREATE_DIRECTORY, ID_FILE_MANUAL_DOWNLOAD, ID_FILE_MANUAL_UPLOAD })
            EXPECT_EQ(state(id), 1) << "command " << id << " offered while disconnected";
        SweepMenu(Route{ Route::Bar, { 'W' }, {}, {}, "remote, disconnected: Window" }, {}, {});
        const std::vector<std::string> before = Look().rows;
        Invoke(file, 'R');
        const bool listed = Poll([&] { return m_program->RowOf(m_list, "c-mid.txt") >= 0 && state(ID_FILE_DISCONNECT) == 0; },
                                 30000);
        Note("remote: File > Reconnect", listed ? "" : "the window did not connect and list again");
        EXPECT_TRUE(listed) << m_program->Describe();
    }

    // A second window whose connection never comes up (nothing listens on port 1): while the
    // failure's box is up the Window menu names both windows, the second by its host; answered,
    // the box takes that window with it.
    void UnconnectedWindow()
    {
        const std::vector<HWND> before = m_program->MdiChildren();
        Invoke(Route{ Route::Bar, { 'F' }, {}, {}, "remote: File" }, 'P');
        HWND dialog = nullptr;
        ASSERT_TRUE(Poll([&] { return (dialog = m_program->DialogCaptioned("Open URL")) != nullptr; })) << m_program->Describe();
        m_program->SetText(dialog, IDC_HOST, "ftp://127.0.0.1:1/");
        ::SetForegroundWindow(dialog);
        e2e::PressKeys({ VK_RETURN });
        HWND second = nullptr;
        ASSERT_TRUE(Poll([&] {
            for (HWND child : m_program->MdiChildren())
                if (std::find(before.begin(), before.end(), child) == before.end())
                    second = child;
            return second != nullptr;
        })) << m_program->Describe();
        HWND box = nullptr;
        ASSERT_TRUE(Poll([&] { return (box = m_program->MessageBoxWith("Attempt to connect to 127.0.0.1 failed.")) != nullptr; }, 90000))
            << m_program->Describe();
        const std::string caption = e2e::Program::TextOf(second);
        Note("remote: unconnected window \"" + caption + "\"", caption == "127.0.0.1" ? "" : "not named by its host");
        EXPECT_EQ(caption, "127.0.0.1");
        // The Window menu's list of windows, read as it stands with the box up.
        std::vector<std::string> listed;
        for (const e2e::MenuProbeItem& bar : m_menus->Read(::GetMenu(m_main)))
            if (bar.submenu != nullptr && Plain(bar.text) == "Window")
                for (const e2e::MenuProbeItem& item : m_menus->Read(bar.submenu))
                    if (item.text[0] == '&' && item.text[1] >= '1' && item.text[1] <= '9')
                        listed.push_back(item.text);
        std::string names;
        for (const std::string& name : listed)
            names += "[" + name + "] ";
        EXPECT_EQ(listed.size(), 3u) << names;
        EXPECT_TRUE(std::find_if(listed.begin(), listed.end(), [](const std::string& name) {
                        return name.size() > 10 && name.compare(name.size() - 10, 10, " 127.0.0.1") == 0;
                    }) != listed.end())
            << names;
        ::SetForegroundWindow(box);
        e2e::PressKeys({ VK_RETURN });
        EXPECT_TRUE(Poll([&] { return !::IsWindow(second); })) << "the never-connected window stayed" << m_program->Describe();
        SweepMenu(Route{ Route::Bar, { 'W' }, {}, {}, "remote, after the refused connection: Window" }, {}, {});
        m_program->Activate(m_child);
    }

    void Finish(const char* shot)
    {
        Exit(shot);
        // Set Initial Directory kept the chosen folder in the saved session.
        EXPECT_EQ(SessionString("Initial Directory"), m_keptInitial);
    }

    std::string m_keptInitial;
};

}  // namespace
