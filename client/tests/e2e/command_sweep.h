// The command sweep's machinery, shared by its test sources: the menu reader (through the
// probe loaded into the program), the table of what each command visibly does, the sweeps of
// a menu, a toolbar and the accelerators, and the remote window on the vsftpd fixture. The
// members are defined once, by group: command_sweep_menus.cpp (the program, its menus, toolbar
// and keys), command_sweep_lists.cpp (the Explorer window's list and tree),
// command_sweep_checks.cpp (what each command does) and command_sweep_remote.cpp (the remote
// window).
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

namespace sweep {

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
    std::string Attach();

    // The items of the menu as the program holds them now; empty when it cannot be read.
    std::vector<e2e::MenuProbeItem> Read(HMENU menu);

private:
    bool RunThread(LPTHREAD_START_ROUTINE start, void* parameter);

    DWORD m_pid;
    HMODULE m_local = nullptr;
    HANDLE m_process = nullptr;
    char* m_block = nullptr;
    LPTHREAD_START_ROUTINE m_read = nullptr;
};

// The letter after the single '&' of a menu text (upper case), 0 without one.
inline char Mnemonic(const std::string& text)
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

inline std::string Plain(const std::string& text)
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
inline const Action kActions[] = {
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

inline const Action* FindAction(UINT id)
{
    for (const Action& action : kActions)
        if (action.id == id)
            return &action;
    return nullptr;
}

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
    void Launch(const std::string& arguments);

    // The Explorer window the sweep works in, its list and tree, and the row it keeps selected.
    void UseWindow(HWND child, const std::string& row);

    std::vector<HWND> OpenMenus() const;

    HMENU MenuOf(HWND popup) const;

    // Escape until no menu is open and the bar has left menu mode.
    void CloseMenus();

    // The bar's menus: letter and popup.
    std::vector<std::pair<char, std::string>> BarMenus();

    // The pointer moved onto the main window's caption, where no menu opens: a pointer left
    // where a click went would stand on a popup that opens there (the bar's menus drop over the
    // toolbar and the top of the lists, a context menu opens at the click), and its motion
    // would highlight the row beneath it or open that row's submenu. Wine may also hand a
    // pointer motion back as input a while later, so a click's place can come back.
    void ParkPointer() const;

    static bool PointerAt(POINT at);

    // The pointer moved to the point, once it is there.
    void MovePointer(POINT at) const;

    bool PointerOnMenus() const;

    // A click of the left button at the point, the pointer parked once the button is up.
    void Click(POINT at, WORD held = 0) const;

    // A right click at the point, the pointer brought there first; true once a menu is open.
    // A motion that Wine hands back late can move the pointer away while the button is down:
    // the pane then takes the press for the start of a drag, and no menu comes. Seen by the
    // pointer no longer standing where the click went, the click is made once more.
    bool RightClickOpensMenu(POINT at);

    // Opens the route's menus down to the last one, whose items come back (read once it shows).
    // The pointer stays off the popups, so only the keys choose in them.
    bool OpenPath(const Route& route, std::vector<e2e::MenuProbeItem>& items, size_t depth);

    Scene Look() const;

    std::set<HWND> OtherWindows() const;

    // A dialog comes up centred on the window that owns it (the work area when it has none),
    // moved only as far as keeps it whole inside the work area; empty when it does.
    static std::string PlacementFault(HWND dialog);

    // The control id of the focus in the dialog's thread (0: none).
    static int FocusedId(HWND dialog);
    // The Rename dialog's "To:" field.
    static constexpr int kRenameTo = 1031;

    HWND NewDialog(const Scene& before) const;

    void Invoke(const Route& route, char letter, const std::vector<char>& inner = {});

    // Makes the sweep's row the only selected one in the active list again, by a click.
    void Reselect();

    // Where the next click on the row goes: its icon (a click on the name of a selected row
    // edits the name), left and right of its middle by turns, so that two clicks in a row never
    // make a double-click (which would open the row).
    bool RowClickPoint(int row, POINT& at);

    bool RowSelected(int row) const;

    // The middle of the row's icon, in every view mode.
    bool RowIconPoint(int row, POINT& at) const;

    // Makes the tree the active pane by a click on its selected folder's icon (a click on the
    // name of the selected folder would start editing the name); none when it has the focus.
    void ClickTreeSelection();

    bool TreeItemPoint(const std::string& text, POINT& at) const;

    // Waits for the command's effect; empty when it came, else what was seen. Undoes it.
    std::string Check(const Action& action, const Scene& before, const std::function<void()>& again,
                      const std::function<int()>& checked);

    // The states of the menu's items against the commands to be greyed; then every offered
    // command with a row in the table is chosen and checked. Sub-menus are opened in turn.
    void SweepMenu(const Route& route, const std::set<UINT>& greyed, const std::set<UINT>& skip,
                   const std::vector<char>& inner = {});

    // Every button of the toolbar: enabled exactly when its command is not to be greyed, and
    // when enabled a click does what the table says.
    void SweepToolbar(const std::string& state, const std::set<UINT>& greyed, const std::set<UINT>& skip);

    // Every accelerator whose command is offered does what the table says.
    void SweepKeys(const std::string& state, const std::set<UINT>& greyed, const std::set<UINT>& skip);

    // The check mark turns over, and back when the command is chosen again.
    std::string FlipsCheck(const std::function<int()>& checked, const std::function<void()>& again);
    int m_checkBefore = -1;

    // One line per command tried, with the time since the last one (the log shows where a slow
    // or stuck sweep spends its time).
    void Note(const std::string& where, const std::string& failure);
    ULONGLONG m_lastNote = 0;

    // The window's status line: a listing shows "Retrieving directory entries ..." and then
    // "<n> entries retrieved ...", and the count alone once it has ended; until then the
    // window's panes refuse the commands on their items (Backspace and a double-click too).
    std::string StatusLine() const;

    bool ListingEnded() const;

    std::string ListingState() const;

    bool RowShown(const std::string& name) const;

    // What a command needs first to show its effect: a file made behind the program's back for
    // Refresh, windows out of their arranged places, a minimised window's icon out of its
    // place, the list ordered by another key than the one the command sorts by.
    void Prepare(const Action& action);

    // After Arrange Icons: the window comes back to its normal self.
    void Restore(const Action& action);

    void ClickHeader(int column);

    // The commands seen and a last picture; then File > Exit (the posted command stands in for
    // the menu swept elsewhere), a question about the connections answered Yes.
    void Exit(const char* shot);

    // The table's row for the command, with this state's difference.
    const Action* ActionOf(UINT id);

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

class RemoteSweep : public CommandSweep
{
protected:
    // Quillon started on the saved session: the remote window shows the served folder, which
    // holds a folder "data" and three files of different names, sizes and dates.
    void OpenRemote();

    // Connected and idle, the folder "data" chosen: what needs a file, a broken connection or
    // a running request is greyed.
    const std::set<UINT> m_greyed = {
        ID_FILE_RECONNECT, ID_FILE_OPEN_WITH, ID_FILE_RESUME, ID_VIEW_STOP, ID_VIEW_AUTOARRANGE, ID_VIEW_LINEUP,
        ID_OPTIONS_DATABASE_LOCATION,  // not while a remote window is open
    };
    // Checked by themselves: Paste after a Copy; the recent session, Disconnect, Close and
    // Exit at the end.
    const std::set<UINT> m_skip = { ID_EDIT_PASTE, ID_FILE_MRU_FILE1, ID_FILE_DISCONNECT, ID_FILE_CLOSE, ID_APP_EXIT };

    void SweepBarMenus(const std::string& state);

    void SweepButtonsAndKeys(const std::string& state);

    // File > Disconnect: the window stays, unconnected, with what needs the connection greyed
    // and Reconnect offered, and the Window menu still names it; File > Reconnect lists again.
    void DisconnectAndReconnect();

    // A second window whose connection never comes up (nothing listens on port 1): while the
    // failure's box is up the Window menu names both windows, the second by its host; answered,
    // the box takes that window with it.
    void UnconnectedWindow();

    void Finish(const char* shot);

    std::string m_keptInitial;
};

}  // namespace sweep

using namespace sweep;
