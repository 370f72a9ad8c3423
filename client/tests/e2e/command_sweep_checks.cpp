// The command sweep: what the test sees of the program, and what each command must visibly do.
#include "command_sweep.h"

namespace sweep {

// Judges what a command did by comparing two pictures of the program: a Scene taken before the
// command was chosen and fresh ones read while waiting. Look builds such a Scene from window
// handles, styles and list texts, and Check polls until the difference named by the action's Does
// value shows, returning an empty string for success and a description otherwise. Prepare changes
// files or windows so that a command has something visible to do, so it must run before the first
// Scene is taken; Restore undoes what would disturb later commands. Commands that toggle are
// chosen a second time inside Check, which tests the way back and leaves the starting state.
Scene CommandSweep::Look() const
{
    Scene scene;
    for (HWND hwnd : m_program->Windows()) {
        // GA_PARENT gives the parent and not the owner, so an owned dialog still counts as
        // top-level, while a dialog window embedded in another, such as a page of a property
        // sheet, is left out.
        if (::GetAncestor(hwnd, GA_PARENT) == ::GetDesktopWindow() && ::IsWindowVisible(hwnd) &&
            e2e::Program::ClassOf(hwnd) == "#32770")
            scene.dialogs.insert(hwnd);
    }
    scene.others = OtherWindows();
    scene.clipboard = ::GetClipboardSequenceNumber();
    if (m_list != nullptr && ::IsWindow(m_list)) {
        // The type bits are 0 for icons, 1 for report, 2 for small icons and 3 for list; ListMode
        // compares this number with the one in the action's text.
        scene.mode = static_cast<int>(::GetWindowLongA(m_list, GWL_STYLE) & LVS_TYPEMASK);
        // The timeout and SMTO_ABORTIFHUNG keep a hung program from blocking the test for good.
        DWORD_PTR selected = 0;
        ::SendMessageTimeoutA(m_list, LVM_GETSELECTEDCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &selected);
        scene.selected = static_cast<int>(selected);
        // The texts are kept in display order, so a new sorting shows up as a difference just as a
        // new folder does. RowCount is asked again on each pass, so the loop ends early if the
        // list shrinks while it is read.
        for (int row = 0; row < m_program->RowCount(m_list); ++row)
            scene.rows.push_back(m_program->Cell(m_list, row, 0));
    }
    if (m_list != nullptr && ::IsWindow(m_list)) {
        RECT rect = {};
        ::GetWindowRect(m_list, &rect);
        scene.listHeight = rect.bottom - rect.top;
    }
    // Bars are kept by handle and only while visible: hiding one takes it out of the set, and
    // showing the same window again makes the set equal to the earlier one.
    for (HWND hwnd : m_program->Windows()) {
        const std::string type = e2e::Program::ClassOf(hwnd);
        if ((type == "ToolbarWindow32" || type == "msctls_statusbar32") && ::IsWindowVisible(hwnd))
            scene.shownBars.insert(hwnd);
    }
    // IsChild is true for descendants at any depth, so controls nested inside panes are counted
    // too.
    if (m_child != nullptr && ::IsWindow(m_child))
        for (HWND hwnd : m_program->Windows())
            if (::IsChild(m_child, hwnd) && ::IsWindowVisible(hwnd))
                ++scene.shownChildWindows;
    for (HWND child : m_program->MdiChildren()) {
        RECT rect = {};
        ::GetWindowRect(child, &rect);
        // Four numbers go in for each window, so two windows give eight, and a move or a resize of
        // either makes the vectors differ.
        scene.placements.insert(scene.placements.end(), { rect.left, rect.top, rect.right, rect.bottom });
    }
    scene.children = m_program->MdiChildren().size();
    return scene;
}

std::set<HWND> CommandSweep::OtherWindows() const
{
    std::set<HWND> found;
    for (HWND hwnd = ::GetTopWindow(nullptr); hwnd != nullptr; hwnd = ::GetWindow(hwnd, GW_HWNDNEXT)) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(hwnd, &owner);
        // Leaves out the program under test and the test process itself. What remains is compared
        // with an earlier set to find a window that another program has just opened.
        if (owner != m_app->process_id() && owner != ::GetCurrentProcessId() && ::IsWindowVisible(hwnd))
            found.insert(hwnd);
    }
    return found;
}

// Works out where the dialog should stand, centred on its owner but kept inside the monitor's work
// area, and returns an empty string if it is there. With an owner at (100,100)-(900,700) and a
// dialog of 400 by 300, the expected corner is ((100+900-400)/2, (100+700-300)/2), which is
// (300,250).
std::string CommandSweep::PlacementFault(HWND dialog)
{
    RECT box = {}, area = {};
    ::GetWindowRect(dialog, &box);
    MONITORINFO monitor = {};
    // GetMonitorInfo fails unless the size is filled in beforehand.
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoA(::MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor);
    HWND owner = ::GetWindow(dialog, GW_OWNER);
    area = monitor.rcWork;
    // Without an owner, or with one that is hidden or minimised and so has no useful rectangle,
    // the dialog is expected in the middle of the work area.
    if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner))
        ::GetWindowRect(owner, &area);
    const RECT& work = monitor.rcWork;
    const int width = box.right - box.left, height = box.bottom - box.top;
    // The right edge is applied first and the left edge last, so a dialog wider than the work area
    // starts at its left edge. For a work area from 0 to 1920, an owner from 1700 to 1900 and a
    // width of 400, the centre gives 1600 and the limit 1920-400 makes it 1520.
    const int left = std::max<int>(work.left, std::min<int>((area.left + area.right - width) / 2, work.right - width));
    const int top = std::max<int>(work.top, std::min<int>((area.top + area.bottom - height) / 2, work.bottom - height));
    // Two pixels of tolerance allow for the rounding when odd sizes are halved.
    if (std::abs(box.left - left) <= 2 && std::abs(box.top - top) <= 2)
        return {};
    char text[256];
    std::snprintf(text, sizeof text, "the dialog stands at (%ld,%ld), not centred at (%d,%d) on its owner (%ld,%ld)-(%ld,%ld)",
                  box.left, box.top, left, top, area.left, area.top, area.right, area.bottom);
    return text;
}

// GetFocus would report only on the calling thread, so the dialog's own thread is asked. Returns 0
// when that thread has no focus window or the query fails.
int CommandSweep::FocusedId(HWND dialog)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(dialog, nullptr), &info) || info.hwndFocus == nullptr)
        return 0;
    return ::GetDlgCtrlID(info.hwndFocus);
}

// The set is ordered by handle value, so if two dialogs are new the one returned is not
// necessarily the one opened last.
HWND CommandSweep::NewDialog(const Scene& before) const
{
    for (HWND hwnd : Look().dialogs)
        if (before.dialogs.count(hwnd) == 0)
            return hwnd;
    return nullptr;
}

// The Scene must date from before the command was chosen. The callback again chooses the same
// command once more, and checked reads its check mark as 0 or 1.
std::string CommandSweep::Check(const Action& action, const Scene& before, const std::function<void()>& again, const std::function<int()>& checked)
{
    switch (action.does) {
    case Does::OpenDialog:
    case Does::AskQuestion: {
        HWND dialog = nullptr;
        // The lambda stores the handle as it tests it, so the dialog found by the last poll is the
        // one examined below.
        if (!Poll([&] { return (dialog = NewDialog(before)) != nullptr; }, 15000))
            return "no dialog came up";
        const std::string caption = e2e::Program::TextOf(dialog);
        std::string text = caption;
        // 0xFFFF is the control id a message box gives its text. A dialog without such a control
        // is judged by its caption alone.
        if (HWND message = ::GetDlgItem(dialog, 0xFFFF))
            text = e2e::Program::TextOf(message);
        m_app->wait_until_painted(dialog, 5000);
        // A picture of each dialog the first time it comes up (its icons, its place).
        if (m_pictured.insert(caption).second) {
            std::string name = "sweep-dialog-" + caption;
            // Characters unfit for a file name become underscores: "Open With" gives
            // "sweep-dialog-Open_With". The cast is needed because isalnum is undefined for
            // negative char values.
            for (char& c : name)
                c = std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
            testenv::save_screenshot(m_main, name);
        }
        // Failures are collected here and not returned at once, because the dialog must still be
        // closed below; left open, it would stand in the way of the next commands.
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
        // Only the program's texts are lowered, so the action's text for a question must itself be
        // written in lower case to match.
        std::string lower = text;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(::tolower(c)); });
        std::string lowerCaption = caption;
        std::transform(lowerCaption.begin(), lowerCaption.end(), lowerCaption.begin(),
                       [](char c) { return static_cast<char>(::tolower(c)); });
        if (action.does == Does::AskQuestion && lower.find(action.text) == std::string::npos &&
            lowerCaption.find(action.text) == std::string::npos)
            failure = "the box \"" + caption + "\": " + text;
        ::SetForegroundWindow(dialog);
        // Escape cancels, so the command behind the dialog is not carried out. The keys go to the
        // foreground window, hence the call before.
        e2e::PressKeys({ VK_ESCAPE });
        if (!Poll([&] { return !::IsWindowVisible(dialog); }, 10000)) {
            ::PostMessageA(dialog, WM_CLOSE, 0, 0);
            // A dialog that ignored Escape is closed by message so the sweep can go on, but this
            // still counts as a failure. An earlier failure keeps its own text.
            Poll([&] { return !::IsWindowVisible(dialog); }, 10000);
            if (failure.empty())
                failure = "\"" + caption + "\" did not close on Escape";
        }
        return failure;
    }
    case Does::ToggleBar: {
        // Each call takes a fresh Scene, so the same lambda serves both directions: first it must
        // become true, then false again.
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
        // The height without the pane is the mark for the way back: if the list grew from 300 to
        // 450, it must next fall below 450.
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
        // With 10 rows of which 3 were selected, Select All must give 10 and Invert 7. Both
        // numbers come from the Scene before the command.
        const int want = action.does == Does::SelectAll ? rows : rows - before.selected;
        if (!Poll([&] { return Look().selected == want; }, 10000))
            return std::to_string(Look().selected) + " of " + std::to_string(rows) + " rows selected";
        // Back to the single selected row, since which commands are offered depends on the
        // selection.
        Reselect();
        return {};
    }
    case Does::Clipboard:
        // The sequence number moves with each change of the clipboard, so copying the same text
        // twice is still noticed, and the clipboard need not be opened.
        if (!Poll([&] { return ::GetClipboardSequenceNumber() != before.clipboard; }, 10000))
            return "the clipboard did not change";
        return {};
    case Does::EditLabel: {
        HWND edit = nullptr;
        // The label editor is an Edit control inside the list or the tree; an Edit elsewhere in
        // the program does not count.
        if (!Poll([&] {
                for (HWND hwnd : m_program->Windows())
                    if (e2e::Program::ClassOf(hwnd) == "Edit" && ::IsWindowVisible(hwnd) &&
                        (::IsChild(m_list, hwnd) || ::IsChild(m_tree, hwnd)))
                        return (edit = hwnd) != nullptr;
                return false;
            }, 10000))
            return "no name opened for editing";
        // Escape drops the edit, so the file or folder keeps its name for the checks that follow.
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
        // The way back is proved by the same rows in the same order as before the command.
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
        // The parent folder's list is now shown, so the row to open is the one named m_folder,
        // which the test must have set to the name of the folder it started in.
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
        // The file is the one Prepare wrote directly to disk, so its row can only come from a new
        // listing.
        if (!Poll([&] { return ListingEnded() && RowShown(m_madeBehind); }, 15000))
            return "the file made meanwhile is not listed: " + ListingState();
        return {};
    case Does::HideDotFiles: {
        // Hiding can be seen only if the dot file was listed to begin with; otherwise the check
        // mark is the only evidence.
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
        // Only files named in the expected order are compared, so folders and other files may
        // stand anywhere. By date, rows "sub, a-big.zzb, .hidden-file, c-mid.zza, b-small.zzc"
        // reduce to a-big, c-mid, b-small, which matches.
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
        // Prepare has staggered the windows beforehand, so arranging them has to move at least
        // one.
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
        // The result of this wait is not part of the verdict: the command has done its work once
        // the window came up.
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
    // Passes without looking at anything.
    case Does::Kept:
        return {};
    case Does::ShowsFolder:
        // Both halves are needed: the tree must still have the folder selected, and the list must
        // show a row known to be in it.
        if (!Poll([&] { return m_program->SelectedTreeItem(m_tree) == m_folder && RowShown(m_row); }, 10000))
            return "the tree's folder is not shown";
        return {};
    case Does::ArrangeIcons:
        // A minimised window's rectangle is that of its icon, so the placements serve here as
        // well.
        if (!Poll([&] { return Look().placements != before.placements; }, 10000))
            return "no icon moved";
        return {};
    }
    // Reached only by a Does value that has no case, since each case above returns.
    return "unknown";
}

// Expects the mark to turn over and, after a second choice, to turn back: from 0 to 1-0=1 and to 0
// again.
std::string CommandSweep::FlipsCheck(const std::function<int()>& checked, const std::function<void()>& again)
{
    // The mark has to be read before the command is chosen; by the time this runs it may already
    // have turned. A negative value means it could not be read.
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

void CommandSweep::Note(const std::string& where, const std::string& failure)
{
    // The time printed is that since the previous note, 0 for the first one. It is taken before
    // the state is described and written out, so that work counts towards the next line.
    const ULONGLONG now = ::GetTickCount64();
    char line[4096];
    // Describe is called only for a failure. A text longer than the buffer is cut off and can lose
    // its line end.
    std::snprintf(line, sizeof line, "%6llu ms  %s%s%s\n", m_lastNote != 0 ? now - m_lastNote : 0ULL,
                  where.c_str(), failure.empty() ? "" : ": ",
                  (failure.empty() ? failure : failure + m_program->Describe()).c_str());
    std::fputs(line, stdout);
    // Also as it happens, beside the screenshots: a case that runs out of time loses its output.
    if (const char* folder = std::getenv("PROJECT_ARTIFACT_DIR")) {
        // The log is named after the running test, so each case has its own file; outside a
        // running test there would be no test info to read.
        const std::string name = testenv::windows_path(folder) + "\\sweep-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        // Opened for appending and closed again for each line, so what was noted so far is on disk
        // if the process is killed.
        if (FILE* file = std::fopen(name.c_str(), "a")) {
            std::fputs(line, file);
            std::fclose(file);
        }
    }
    m_lastNote = now;
}

std::string CommandSweep::StatusLine() const
{
    HWND bar = m_child != nullptr ? m_program->ControlOf(m_child, "msctls_statusbar32") : nullptr;
    return bar != nullptr ? e2e::Program::TextOf(bar) : std::string();
}

// A status text ending in three dots means a listing is still running: "Listing...  " gives false
// once the blanks are dropped. An empty or very short text counts as ended, which is why callers
// also look at the rows.
bool CommandSweep::ListingEnded() const
{
    std::string text = StatusLine();
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text.size() < 3 || text.compare(text.size() - 3, 3, "...") != 0;
}

std::string CommandSweep::ListingState() const
{
    std::string rows;
    for (const std::string& row : Look().rows)
        rows += " " + row;
    return "status \"" + StatusLine() + "\", rows" + rows;
}

bool CommandSweep::RowShown(const std::string& name) const
{
    // The rows are copied once, because begin and end must come from the same vector and each Look
    // returns a new one.
    const std::vector<std::string> rows = Look().rows;
    return std::find(rows.begin(), rows.end(), name) != rows.end();
}

void CommandSweep::Prepare(const Action& action)
{
    switch (action.does) {
    case Does::Refresh:
        // The counter gives a new name each time, made-1.txt and then made-2.txt, so a file listed
        // by an earlier refresh cannot pass for the new one.
        m_madeBehind = "made-" + std::to_string(++m_made) + ".txt";
        e2e::WriteBytes(Join(m_shownPath, m_madeBehind), "made\r\n");
        break;
    case Does::Arrange: {
        // Each window gets its own place and size: the first stands at (40,47) and is 540 wide,
        // the second at (63,70) and is 563 wide.
        int offset = 40;
        for (HWND child : m_program->MdiChildren()) {
            // A maximised or minimised window is restored first, so that the position set next
            // applies to its normal state. WM_MDIRESTORE goes to the MDI client, which is the
            // parent.
            if (::IsZoomed(child) || ::IsIconic(child))
                ::SendMessageA(::GetParent(child), WM_MDIRESTORE, reinterpret_cast<WPARAM>(child), 0);
            ::SetWindowPos(child, nullptr, offset, offset + 7, 500 + offset, 300, SWP_NOZORDER | SWP_NOACTIVATE);
            offset += 23;
        }
        break;
    }
    case Does::ArrangeIcons:
        // The window is minimised and its icon put at (300,200), away from where arranging would
        // leave it, so the command has something to move.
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

void CommandSweep::Restore(const Action& action)
{
    // Only the minimised window needs undoing. It is restored and activated before the row is
    // selected, since Reselect works with real clicks on the list.
    if (action.does == Does::ArrangeIcons && m_child != nullptr) {
        ::ShowWindow(m_child, SW_RESTORE);
        m_program->Activate(m_child);
        Reselect();
    }
}

// An override set by the test for its window state wins over the common table. The result can
// point into m_override, so it holds only as long as that entry does.
const Action* CommandSweep::ActionOf(UINT id)
{
    const auto other = m_override.find(id);
    return other != m_override.end() ? &other->second : FindAction(id);
}

}  // namespace sweep
