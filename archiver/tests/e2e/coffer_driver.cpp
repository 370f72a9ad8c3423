// Driving a running coffer32.exe from the test process (see coffer_driver.h).
#include "coffer_driver.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace e2e {

// The condition is tested before the clock, so it runs at least once even with a bound of 0, and
// once more after the last sleep. Time spent inside the condition counts towards the bound but is
// not cut short.
bool poll(const std::function<bool()> &condition, DWORD bound, DWORD interval)
{
    const ULONGLONG end = GetTickCount64() + bound;
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount64() > end)
            return false;
        Sleep(interval);
    }
}

std::string read_bytes(const std::string &path)
{
    // All three share modes are granted so that the program can go on writing, renaming or
    // deleting the file while the test reads it.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    // An empty file gives an empty string, so the marker keeps a file that cannot be opened apart
    // from one without content.
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string out;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        out.append(buffer, read);
    CloseHandle(file);
    return out;
}

void write_bytes(const std::string &path, const std::string &bytes)
{
    // CREATE_ALWAYS empties an existing file first, so no old bytes remain behind shorter new
    // ones. A file that cannot be opened is left as it was, and the caller is not told.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Walks the folder depth first. `root` stays the same through the recursion while `relative`
// grows, so the paths stored do not depend on where the tree lies: below "C:\\t", the file
// "C:\\t\\docs\\a.txt" is stored as "docs\\a.txt".
static void collect(const std::string &root, const std::string &relative,
                    std::vector<std::pair<std::string, std::string>> *out)
{
    WIN32_FIND_DATAA data;
    const std::string folder = relative.empty() ? root : root + "\\" + relative;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    // A folder that cannot be listed adds nothing, so a missing root gives an empty list.
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = data.cFileName;
        // Both entries carry the directory attribute; following them would recurse into the same
        // folder or climb out of the tree.
        if (name == "." || name == "..")
            continue;
        const std::string rel = relative.empty() ? name : relative + "\\" + name;
        // A folder is entered but not recorded itself, so an empty folder leaves no trace in the
        // result.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            collect(root, rel, out);
        else
            out->push_back({rel, read_bytes(root + "\\" + rel)});
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

std::vector<std::pair<std::string, std::string>> tree_files(const std::string &folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    collect(folder, "", &files);
    // FindNextFile returns names in an order that depends on the file system; sorting makes two
    // listings comparable.
    std::sort(files.begin(), files.end());
    return files;
}

// Compares by relative path in two passes: the first finds files missing or changed against the
// expected tree, the second finds files only the actual tree has. A 3-byte a.txt where 5 bytes
// were expected gives "differs: a.txt (3 bytes, expected 5)".
std::string diff_trees(const std::string &expected, const std::string &actual)
{
    std::map<std::string, std::string> want, got;
    for (auto &f : tree_files(expected))
        want[f.first] = f.second;
    for (auto &f : tree_files(actual))
        got[f.first] = f.second;
    std::string out;
    for (auto &w : want) {
        auto g = got.find(w.first);
        if (g == got.end())
            out += "missing: " + w.first + "\n";
        else if (g->second != w.second)
            out += "differs: " + w.first + " (" + std::to_string(g->second.size()) + " bytes, expected " +
                   std::to_string(w.second.size()) + ")\n";
    }
    for (auto &g : got)
        if (!want.count(g.first))
            out += "extra: " + g.first + "\n";
    return out;
}

Coffer::~Coffer()
{
    // The buffer lies in the other process and is freed through the process handle, so it has to
    // go before the handle is closed. MEM_RELEASE requires a size of 0 and frees the whole
    // reservation.
    if (m_buffer)
        VirtualFreeEx(m_process, m_buffer, 0, MEM_RELEASE);
    if (m_process)
        CloseHandle(m_process);
}

// Has to succeed before the list, tree, toolbar and status bar readers are used, since they
// exchange their structures through m_buffer. False when the process cannot be opened or the
// memory cannot be allocated.
bool Coffer::attach(HWND main)
{
    m_main = main;
    // VM_OPERATION is needed to allocate and free memory in the program, VM_READ and VM_WRITE to
    // copy structures out of it and into it.
    m_process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION,
                            FALSE, m_pid);
    if (m_process)
        m_buffer = static_cast<char *>(VirtualAllocEx(m_process, nullptr, kBufferSize, MEM_COMMIT | MEM_RESERVE,
                                                      PAGE_READWRITE));
    return m_buffer != nullptr;
}

// Looked up again on each call, so no handle is kept that could go stale if the program recreates
// the control.
HWND Coffer::list() const
{
    return GetDlgItem(m_main, 9999);
}

HWND Coffer::toolbar() const
{
    // GetDlgItem searches direct children only, so a toolbar nested inside the 9996 window needs
    // its own step; if it is not there, it is sought directly under the main window.
    HWND band = GetDlgItem(m_main, 9996);
    HWND bar = band ? GetDlgItem(band, 9997) : nullptr;
    return bar ? bar : GetDlgItem(m_main, 9997);
}

std::string Coffer::class_of(HWND hwnd)
{
    // The buffer starts empty, so a window that has gone away gives an empty class name, which
    // matches none of the classes sought here.
    char name[128] = "";
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

std::string Coffer::text_of(HWND hwnd)
{
    char text[1024] = "";
    DWORD_PTR ignored = 0;
    // GetWindowText does not fetch the text of a control in another process, so WM_GETTEXT is sent
    // instead. Windows carries this message's buffer across processes, so m_buffer is not needed.
    // The text is cut at 1023 characters, and a hung program costs at most about 5 seconds and
    // gives an empty string.
    SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                        &ignored);
    return text;
}

namespace {
struct search {
    DWORD pid;
    std::vector<HWND> found;
};
// EnumWindows goes through the top-level windows of the whole desktop, so each is matched by its
// process id. Returning TRUE keeps the enumeration going; FALSE would end it at the first match.
BOOL CALLBACK collect_top(HWND hwnd, LPARAM lp)
{
    auto *s = reinterpret_cast<search *>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == s->pid)
        s->found.push_back(hwnd);
    return TRUE;
}
}  // namespace

std::vector<HWND> Coffer::top_level() const
{
    search s{m_pid, {}};
    EnumWindows(collect_top, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

HWND Coffer::dialog(const std::string &caption, bool partial) const
{
    for (HWND hwnd : top_level()) {
        // "#32770" is the window class Windows gives to dialog boxes. Hidden ones are passed over
        // because a program may create a dialog before showing it.
        if (class_of(hwnd) != "#32770" || !IsWindowVisible(hwnd))
            continue;
        const std::string text = text_of(hwnd);
        if (partial ? text.find(caption) != std::string::npos : text == caption)
            return hwnd;
    }
    return nullptr;
}

HWND Coffer::message_box(const std::string &part) const
{
    for (HWND hwnd : top_level()) {
        // The message is expected in a child with the id 0xFFFF, so a dialog without such a child
        // cannot match.
        HWND text = GetDlgItem(hwnd, 0xFFFF);
        if (class_of(hwnd) == "#32770" && IsWindowVisible(hwnd) && text &&
            text_of(text).find(part) != std::string::npos)
            return hwnd;
    }
    return nullptr;
}

HWND Coffer::wait_dialog(const std::string &caption, bool partial, DWORD bound) const
{
    HWND found = nullptr;
    // The condition stores what it finds, so the window that ended the wait is the one returned.
    // When time runs out the last attempt has stored null.
    poll([&] { return (found = dialog(caption, partial)) != nullptr; }, bound);
    return found;
}

HWND Coffer::wait_message_box(const std::string &part, DWORD bound) const
{
    HWND found = nullptr;
    poll([&] { return (found = message_box(part)) != nullptr; }, bound);
    return found;
}

static BOOL CALLBACK collect_child(HWND child, LPARAM lp)
{
    reinterpret_cast<std::vector<HWND> *>(lp)->push_back(child);
    return TRUE;
}

// EnumChildWindows goes down into children of children by itself, so the callback only collects.
static std::vector<HWND> descendants(HWND window)
{
    std::vector<HWND> found;
    EnumChildWindows(window, collect_child, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND Coffer::descendant(HWND window, int id, const char *cls)
{
    // IsWindowVisible also takes the ancestors into account, so a control on a hidden page is
    // skipped even when its own visible style is set. This matters where several pages use the
    // same control id.
    for (HWND child : descendants(window))
        if (GetDlgCtrlID(child) == id && IsWindowVisible(child) && (!cls || class_of(child) == cls))
            return child;
    return nullptr;
}

std::string Coffer::describe_children(HWND window)
{
    std::string out;
    for (HWND child : descendants(window))
        out += "\n  " + std::to_string(GetDlgCtrlID(child)) + " [" + class_of(child) + "] \"" + text_of(child) + "\"" +
               (IsWindowVisible(child) ? "" : " (hidden)");
    return out;
}

std::string Coffer::describe() const
{
    std::string out = "\nwindows of coffer32:";
    for (HWND hwnd : top_level())
        if (IsWindowVisible(hwnd)) {
            out += "\n  [" + class_of(hwnd) + "] \"" + text_of(hwnd) + "\"";
            // A window with a message text, such as a message box, gets it appended, so a failure
            // report shows what the program was complaining about.
            if (HWND message = GetDlgItem(hwnd, 0xFFFF))
                out += ": " + text_of(message);
        }
    return out;
}

/* The main window's "busy" mark clear, seen twice 150 ms apart. */
static bool wait_window_idle(HWND main, DWORD bound)
{
    // GetProp gives null for a window without the property, which therefore counts as idle; only
    // the value 1 means busy.
    const auto idle = [main] { return reinterpret_cast<UINT_PTR>(GetPropA(main, "busy")) != 1; };
    return poll([&] {
        if (!idle())
            return false;
        // The second look catches a short gap between two pieces of busy work. If the mark is back
        // after 150 ms, poll starts over with the first look.
        Sleep(150);
        return idle();
    }, bound);
}

bool Coffer::wait_idle(DWORD bound) const
{
    return wait_window_idle(m_main, bound);
}

bool Coffer::bring_to_front(HWND hwnd) const
{
    // Only top-level windows can be in the foreground, so a control passed in is replaced by the
    // window that holds it.
    HWND root = GetAncestor(hwnd, GA_ROOT);
    return poll([&] {
        if (GetForegroundWindow() == root)
            return true;
        // Windows may refuse the request or carry it out later, so its result is not relied on:
        // the next round asks which window is in front and repeats the request if needed.
        SetForegroundWindow(root);
        return false;
    }, 10000);
}

static INPUT key_event(WORD vk, bool up)
{
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    // Given beside the virtual key because a program can read the scan code from the key message.
    in.ki.wScan = WORD(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

void Coffer::key(WORD vk, std::initializer_list<WORD> modifiers)
{
    send_key(vk, modifiers);
    Sleep(100);
}

void Coffer::send_key(WORD vk, std::initializer_list<WORD> modifiers)
{
    // The whole chord goes into one SendInput call, so other input cannot come between its events.
    // Ctrl+Shift+X becomes six: Ctrl down, Shift down, X down, X up, Shift up, Ctrl up.
    std::vector<INPUT> events;
    for (WORD m : modifiers)
        events.push_back(key_event(m, false));
    events.push_back(key_event(vk, false));
    events.push_back(key_event(vk, true));
    // Walks backwards so that the modifiers are released in the reverse order of pressing; with
    // none given the loop does not run.
    for (auto m = modifiers.end(); m != modifiers.begin();)
        events.push_back(key_event(*--m, true));
    SendInput(UINT(events.size()), events.data(), sizeof(INPUT));
}

void Coffer::type(const std::string &text)
{
    // Each byte is sent as the UTF-16 unit of the same value. It must be unsigned: a signed 0xE9
    // would widen to 0xFFE9 instead of 0x00E9.
    for (unsigned char c : text) {
        INPUT in[2] = {};
        for (INPUT &e : in) {
            e.type = INPUT_KEYBOARD;
            e.ki.wScan = c;
            // With this flag the character is taken from wScan and wVk has to be 0, which the
            // zeroed structure ensures. No keyboard layout or modifier is involved.
            e.ki.dwFlags = KEYEVENTF_UNICODE;
        }
        in[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof(INPUT));
    }
    Sleep(100);
}

void Coffer::click_at(POINT screen, bool right, bool twice)
{
    send_click(screen, right, twice);
    Sleep(100);
}

void Coffer::send_click(POINT screen, bool right, bool twice)
{
    INPUT events[4] = {};
    for (INPUT &e : events) {
        e.type = INPUT_MOUSE;
        // Absolute mouse input uses a scale of 0 to 65535 across the primary screen. On one 1920
        // pixels wide, x = 960 becomes 960 * 65535 / 1919, rounded to 32785, and the last column,
        // 1919, becomes exactly 65535.
        e.mi.dx = MulDiv(screen.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        e.mi.dy = MulDiv(screen.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    const DWORD down = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    const DWORD up = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    // Both press and release pairs are always filled in, and the count passed below decides
    // whether the second is sent. Sending both in one call keeps them within the double-click
    // time.
    for (int i = 0; i < 4; i += 2) {
        events[i].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | down;
        events[i + 1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | up;
    }
    SendInput(twice ? 4 : 2, events, sizeof(INPUT));
}

bool Coffer::move_pointer(POINT screen)
{
    INPUT e = {};
    e.type = INPUT_MOUSE;
    e.mi.dx = MulDiv(screen.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    e.mi.dy = MulDiv(screen.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    e.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &e, sizeof(INPUT));
    return poll([&] {
        POINT now;
        // One pixel of difference is allowed because the position goes through the 0 to 65535
        // scale and back, and may be rounded.
        return GetCursorPos(&now) && std::abs(now.x - screen.x) <= 1 && std::abs(now.y - screen.y) <= 1;
    }, 5000, 10);
}

// Runs as one sequence: wait for idle, press, get the drag loop started, move to the target, wait
// for `arrived`, release. A failed step does not end it early; the outcomes are kept and joined at
// the end, so the button is released in every case.
bool Coffer::drag(HWND source, POINT from, POINT to, const DragWaits &waits)
{
    auto send = [](POINT at, DWORD flags) {
        INPUT e = {};
        e.type = INPUT_MOUSE;
        e.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        e.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        e.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
        SendInput(1, &e, sizeof(INPUT));
    };
    /* a busy program's message pump drops mouse input: the press and the move that begin the
     * drag would be lost, and no drag would ever start */
    const bool idle = wait_window_idle(GetAncestor(source, GA_ROOT), 30000);
    // The pointer is brought to the start without a button first, so that the press does not also
    // have to carry the move there.
    send(from, 0);
    send(from, MOUSEEVENTF_LEFTDOWN);
    POINT start = from;
    if (waits.after_first_move) {
        /* out of the drag square, towards the end point */
        const int dx = to.x > from.x ? 1 : to.x < from.x ? -1 : 0;
        // Gives a direction of -1, 0 or 1 on each axis, so an axis without distance stays still.
        // With a drag width of 4, a drag from (100, 100) to (300, 100) makes its first move to
        // (112, 100).
        const int dy = to.y > from.y ? 1 : to.y < from.y ? -1 : 0;
        start = {from.x + dx * 3 * GetSystemMetrics(SM_CXDRAG), from.y + dy * 3 * GetSystemMetrics(SM_CYDRAG)};
        send(start, 0);
    }
    /* the moves go to the drag only once its loop holds the mouse; until then the hand keeps
     * moving outside the press's square, as a hand does: the list begins its drag on a move it
     * reads there with the button down, and a single move gave it one chance only */
    const DWORD thread = GetWindowThreadProcessId(source, nullptr);
    // Its lowest bit switches the x position between start.x + 1 and start.x, so each event is a
    // real move.
    int nudge = 0;
    const bool taken = poll([&] {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        // The source window may capture the mouse itself while it handles the press, so its own
        // capture does not yet count as a drag loop.
        if (GetGUIThreadInfo(thread, &info) && info.hwndCapture != nullptr && info.hwndCapture != source)
            return true;
        if (waits.after_first_move)
            send({start.x + (++nudge & 1), start.y}, 0);
        return false;
    }, 10000);
    // Integer steps from the start point; the multiplication comes before the division, so the
    // last step lands exactly on `to`. From x = 112 to 300 the first step is 112 + 188 / 12 = 127
    // and the twelfth is 300.
    const int steps = 12;
    for (int i = 1; i <= steps; ++i)
        send({start.x + (to.x - start.x) * i / steps, start.y + (to.y - start.y) * i / steps}, 0);
    /* a hand keeps moving over the target until it shows it is under the drag: the drag loop
     * may have taken the moves above before it asked the target (seen under Wine: the loop held
     * the mouse, the target never heard of the drag) */
    int wiggle = 0;
    // Not waited for when no drag loop took the mouse, as the result is false by then anyway, nor
    // when the caller gave no condition.
    const bool arrived = !taken || !waits.arrived || poll([&] {
        if (waits.arrived())
            return true;
        send({to.x + (wiggle++ & 1), to.y}, 0);
        return false;
    }, 10000);
    // Sent even after a failed step, since a button left down would affect all later input. It
    // carries `to` itself, so a one-pixel wiggle does not shift the drop point.
    send(to, MOUSEEVENTF_LEFTUP);
    return idle && taken && arrived;
}

void Coffer::click_control(HWND control)
{
    RECT rc = {};
    GetWindowRect(control, &rc);
    click_at({(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
}

HWND Coffer::focus() const
{
    // GetFocus sees only the calling thread's own windows, so the state of the main window's
    // thread is queried. cbSize must be set or the call fails.
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(m_main, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

std::string Coffer::input_state() const
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(m_main, nullptr), &info))
        return "\n(no input state)";
    // Needs a branch for null because any of these windows may be absent. The foreground window
    // can belong to another program, which helps to explain keys that went astray.
    auto name = [](HWND w) {
        if (!w)
            return std::string("none");
        return std::to_string(GetDlgCtrlID(w)) + " " + class_of(w) + " \"" + text_of(w) + "\"";
    };
    return "\nactive: " + name(info.hwndActive) + "\nfocus: " + name(info.hwndFocus) + "\ncapture: " +
           name(info.hwndCapture) + "\nforeground: " + name(GetForegroundWindow());
}

bool Coffer::click_to_focus(HWND control, DWORD bound) const
{
    const auto focused = [&] {
        HWND now = focus();
        // A child with the focus counts too: a combo box passes it on to the edit field inside it.
        return now && (now == control || IsChild(control, now));
    };
    // Clicked once only; the poll watches for the effect and does not repeat the click, which
    // could otherwise toggle a check box twice.
    click_control(control);
    return poll(focused, bound);
}

bool Coffer::replace_text(HWND field, const std::string &text) const
{
    // The results of this step and the next are not checked, because the comparison of the field's
    // text at the end decides whether the whole sequence worked.
    bring_to_front(field);
    /* keys go where the focus is when the program reads them */
    click_to_focus(field);
    /* the old text is deleted once all of it is selected: a Shift+End not yet taken (it was lost
       once under load) would have left the rest of the old text behind the new. The keys go
       even when all of it looks selected already: a dialog selects its field's text when it
       gives it the focus, and the click above, still queued, then puts the caret inside it
       (seen once under load: the new text typed into the middle of the old). Keys queued after
       the click are taken after it. */
    char cls[32] = {};
    GetClassNameA(field, cls, sizeof cls);
    // A combo box does not answer EM_GETSEL itself and has its own message for the selection in
    // its edit field. Both return the start in the low word and the end in the high word.
    const UINT get_selection = lstrcmpiA(cls, "ComboBox") == 0 ? CB_GETEDITSEL : EM_GETSEL;
    auto all_selected = [&] {
        const size_t length = text_of(field).size();
        DWORD_PTR selection = 0;
        // For "guia.txt" the selection must run from 0 to 8, a result of 0x00080000. An empty
        // field passes with 0 and 0.
        return SendMessageTimeoutA(field, get_selection, 0, 0, SMTO_ABORTIFHUNG, 5000, &selection)
               && LOWORD(selection) == 0 && HIWORD(selection) == length;
    };
    // The first round is unconditional, and up to two more follow only while the selection is
    // incomplete.
    for (int attempt = 0; attempt < 3 && (attempt == 0 || !all_selected()); ++attempt) {
        key(VK_HOME);
        key(VK_END, {VK_SHIFT});
        poll(all_selected, 5000);
    }
    // Deleting is a step of its own, so that an empty new text clears the field too.
    key(VK_DELETE);
    type(text);
    return poll([&] { return text_of(field) == text; }, 10000);
}

int Coffer::row_count() const
{
    DWORD_PTR count = 0;
    // A timeout gives 0, so callers that loop over the rows do nothing instead of failing.
    if (!SendMessageTimeoutA(list(), LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count))
        return 0;
    return int(count);
}

std::string Coffer::cell(int row, int column) const
{
    // The structure goes to the start of m_buffer and the text comes back at offset 1024, so the
    // two do not overlap. It is copied byte for byte and holds pointers, so the test and the
    // program must have the same pointer size.
    LVITEMA item = {};
    item.iSubItem = column;
    item.cchTextMax = kTextSize;
    // This is an address in the program's memory, where the list writes the text; it must not be
    // dereferenced here.
    item.pszText = m_buffer + kTextOffset;
    SIZE_T done = 0;
    if (!WriteProcessMemory(m_process, m_buffer, &item, sizeof item, &done))
        return {};
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(list(), LVM_GETITEMTEXTA, WPARAM(row), reinterpret_cast<LPARAM>(m_buffer),
                             SMTO_ABORTIFHUNG, 5000, &length))
        return {};
    char text[kTextSize] = "";
    // Reads one byte less than the local array holds, so the text stays terminated even when it
    // fills the whole area.
    ReadProcessMemory(m_process, m_buffer + kTextOffset, text, sizeof text - 1, &done);
    text[kTextSize - 1] = '\0';
    return text;
}

std::string Coffer::tree_text(HWND tree, HTREEITEM item) const
{
    // Uses the same buffer layout as cell(), so calls that go through m_buffer must not overlap.
    TVITEMA query = {};
    query.mask = TVIF_TEXT;
    query.hItem = item;
    query.pszText = m_buffer + kTextOffset;
    query.cchTextMax = kTextSize;
    SIZE_T done = 0;
    if (!WriteProcessMemory(m_process, m_buffer, &query, sizeof query, &done))
        return {};
    DWORD_PTR ok = 0;
    if (!SendMessageTimeoutA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(m_buffer), SMTO_ABORTIFHUNG, 5000, &ok) ||
        !ok)
        return {};
    char text[kTextSize] = "";
    ReadProcessMemory(m_process, m_buffer + kTextOffset, text, sizeof text - 1, &done);
    text[kTextSize - 1] = '\0';
    return text;
}

namespace {

HTREEITEM tree_next(HWND tree, UINT relation, HTREEITEM item)
{
    DWORD_PTR next = 0;
    // A timeout looks like the end of the chain, so the loops built on this function end instead
    // of hanging.
    if (!SendMessageTimeoutA(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item), SMTO_ABORTIFHUNG, 5000,
                             &next))
        return nullptr;
    return reinterpret_cast<HTREEITEM>(next);
}

}  // namespace

std::vector<std::string> Coffer::tree_selection(HWND tree) const
{
    std::vector<std::string> path;
    // Climbs from the selected item to its parents and puts each text in front, so the result
    // reads from the top down.
    for (HTREEITEM item = tree_next(tree, TVGN_CARET, nullptr); item; item = tree_next(tree, TVGN_PARENT, item))
        path.insert(path.begin(), tree_text(tree, item));
    return path;
}

std::vector<std::string> Coffer::tree_repeats(HWND tree) const
{
    std::vector<std::string> repeats;
    // A stack of items still to be searched takes the place of recursion. It starts with TVI_ROOT,
    // which stands for the level above the top items.
    std::vector<std::pair<HTREEITEM, std::string>> parents = {{TVI_ROOT, "(top)"}};
    while (!parents.empty()) {
        const auto parent = parents.back();
        parents.pop_back();
        std::vector<std::string> seen;
        // TVI_ROOT is not a real item here, so the first top item is fetched with TVGN_ROOT and
        // children of other items with TVGN_CHILD.
        HTREEITEM child = parent.first == TVI_ROOT ? tree_next(tree, TVGN_ROOT, nullptr)
                                                   : tree_next(tree, TVGN_CHILD, parent.first);
        for (; child; child = tree_next(tree, TVGN_NEXT, child)) {
            std::string text = tree_text(tree, child);
            // Each item is compared with all earlier siblings, so a text listed twice gives one
            // entry and one listed three times gives three (one for the second item, two for the
            // third).
            for (const std::string &other : seen)
                if (other == text)
                    repeats.push_back(parent.second + " > " + text);
            seen.push_back(text);
            parents.push_back({child, text});
        }
    }
    return repeats;
}

int Coffer::row_of(const std::string &name) const
{
    const int count = row_count();
    // The comparison ignores case and the first matching row wins. Each row costs a round trip to
    // the program, so a long list takes noticeable time.
    for (int row = 0; row < count; ++row)
        if (lstrcmpiA(cell(row, 0).c_str(), name.c_str()) == 0)
            return row;
    return -1;
}

std::vector<std::string> Coffer::names() const
{
    std::vector<std::string> out;
    const int count = row_count();
    for (int row = 0; row < count; ++row)
        out.push_back(cell(row, 0));
    return out;
}

bool Coffer::row_selected(int row) const
{
    DWORD_PTR state = 0;
    // The last argument tells the list which state bits to report. On a timeout `state` stays 0
    // and the row counts as not selected.
    SendMessageTimeoutA(list(), LVM_GETITEMSTATE, WPARAM(row), LVIS_SELECTED, SMTO_ABORTIFHUNG, 5000, &state);
    return (state & LVIS_SELECTED) != 0;
}

int Coffer::row_image(int row) const
{
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    // Preset so that a failed read at the end still returns -1, the value for no image.
    item.iImage = -1;
    SIZE_T done = 0;
    if (!WriteProcessMemory(m_process, m_buffer, &item, sizeof item, &done))
        return -1;
    DWORD_PTR ok = 0;
    if (!SendMessageTimeoutA(list(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(m_buffer), SMTO_ABORTIFHUNG, 5000,
                             &ok) || !ok)
        return -1;
    ReadProcessMemory(m_process, m_buffer, &item, sizeof item, &done);
    return item.iImage;
}

bool Coffer::item_rect(int row, int part, RECT *out) const
{
    RECT rect = {};
    // LVM_GETITEMRECT reads the wanted part from the `left` field before it overwrites the
    // rectangle, so the structure has to be written to the program first.
    rect.left = part;
    SIZE_T done = 0;
    WriteProcessMemory(m_process, m_buffer, &rect, sizeof rect, &done);
    DWORD_PTR ok = 0;
    if (!SendMessageTimeoutA(list(), LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(m_buffer),
                             SMTO_ABORTIFHUNG, 5000, &ok) || !ok)
        return false;
    return ReadProcessMemory(m_process, m_buffer, out, sizeof *out, &done) != FALSE;
}

std::vector<COLORREF> Coffer::row_icon_pixels(int row) const
{
    RECT rect;
    if (!item_rect(row, LVIR_ICON, &rect))
        return {};
    // Centres the 16-pixel square in the icon area, which can be larger: in an area 20 pixels wide
    // the icon starts 2 pixels in.
    POINT corner = {rect.left + (rect.right - rect.left - 16) / 2, rect.top + (rect.bottom - rect.top - 16) / 2};
    ClientToScreen(list(), &corner);
    // Two opposite corners are probed. If another window lies over either, the screen does not
    // show the list there and the pixels would belong to something else.
    for (POINT p : {corner, POINT{corner.x + 15, corner.y + 15}})
        if (WindowFromPoint(p) != list())
            return {};
    std::vector<COLORREF> pixels;
    HDC screen = GetDC(nullptr);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels.push_back(GetPixel(screen, corner.x + x, corner.y + y));
    ReleaseDC(nullptr, screen);
    return pixels;
}

bool Coffer::row_point(int row, POINT *out) const
{
    RECT rect;
    if (!item_rect(row, LVIR_LABEL, &rect))
        return false;
    // Stays 8 pixels from the label's left edge, because the middle of a wide label could lie
    // beyond the name's text.
    POINT at = {rect.left + 8, (rect.top + rect.bottom) / 2};
    ClientToScreen(list(), &at);
    *out = at;
    return true;
}

bool Coffer::click_row(int row) const
{
    POINT at;
    // A negative row is refused first, so the -1 that row_of gives for an unknown name can be
    // passed straight in.
    if (row < 0 || !row_point(row, &at))
        return false;
    // Waits for a window that still covers the point, such as a closing dialog, to go away; the
    // click would land on it otherwise.
    if (!poll([&] { return WindowFromPoint(at) == list(); }, 10000))
        return false;
    bring_to_front(m_main);
    /* a click that only activated the window is repeated further along, never as a double-click */
    const int step = GetSystemMetrics(SM_CXDOUBLECLK) + 4;
    for (int attempt = 0; attempt < 3; ++attempt) {
        send_click({at.x + attempt * step, at.y});
        if (poll([&] { return row_selected(row); }, 5000, 10))
            return true;
    }
    return false;
}

bool Coffer::button_enabled(UINT command) const
{
    DWORD_PTR state = 0;
    SendMessageTimeoutA(toolbar(), TB_GETSTATE, command, 0, SMTO_ABORTIFHUNG, 5000, &state);
    // TB_GETSTATE answers -1 for a command that is not on the toolbar. That value has all bits set
    // and would pass the enabled test, so it is ruled out first.
    return state != DWORD_PTR(-1) && (state & TBSTATE_ENABLED) != 0;
}

bool Coffer::click_button(UINT command) const
{
    RECT rect = {};
    SIZE_T done = 0;
    WriteProcessMemory(m_process, m_buffer, &rect, sizeof rect, &done);
    DWORD_PTR ok = 0;
    // TB_GETRECT takes the command id and gives the rectangle in the toolbar's own coordinates,
    // which are turned into screen coordinates for the click. Whether the button is enabled is not
    // checked.
    if (!SendMessageTimeoutA(toolbar(), TB_GETRECT, command, reinterpret_cast<LPARAM>(m_buffer), SMTO_ABORTIFHUNG,
                             5000, &ok) || !ok)
        return false;
    ReadProcessMemory(m_process, m_buffer, &rect, sizeof rect, &done);
    POINT at = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(toolbar(), &at);
    bring_to_front(m_main);
    click_at(at);
    return true;
}

int Coffer::selected_count() const
{
    DWORD_PTR count = 0;
    SendMessageTimeoutA(list(), LVM_GETSELECTEDCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
    return int(count);
}

int Coffer::sorted_column() const
{
    DWORD_PTR header = 0;
    SendMessageTimeoutA(list(), LVM_GETHEADER, 0, 0, SMTO_ABORTIFHUNG, 5000, &header);
    if (!header)
        return -1;
    DWORD_PTR count = 0;
    SendMessageTimeoutA(HWND(header), HDM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
    // The header's items are asked one after another for their format only, through m_buffer in
    // both directions. An item that does not answer is skipped.
    for (int i = 0; i < int(count); ++i) {
        HDITEMA item = {};
        item.mask = HDI_FORMAT;
        SIZE_T done = 0;
        WriteProcessMemory(m_process, m_buffer, &item, sizeof item, &done);
        DWORD_PTR ok = 0;
        if (!SendMessageTimeoutA(HWND(header), HDM_GETITEMA, WPARAM(i), reinterpret_cast<LPARAM>(m_buffer),
                                 SMTO_ABORTIFHUNG, 5000, &ok) || !ok)
            continue;
        ReadProcessMemory(m_process, m_buffer, &item, sizeof item, &done);
        // The arrow may be drawn as an image or by the header's own sort flags, so either one
        // marks the column; the first match is returned.
        if (item.fmt & (HDF_IMAGE | HDF_SORTUP | HDF_SORTDOWN))
            return i;
    }
    return -1;
}

BYTE Coffer::button_style(UINT command) const
{
    // Starts at -1, which is also the toolbar's answer for an unknown command, so a timeout and an
    // absent button take the same way out.
    DWORD_PTR index = DWORD_PTR(-1);
    SendMessageTimeoutA(toolbar(), TB_COMMANDTOINDEX, command, 0, SMTO_ABORTIFHUNG, 5000, &index);
    if (int(index) < 0)
        return 0;
    TBBUTTON button = {};
    SIZE_T done = 0;
    DWORD_PTR ok = 0;
    // TB_GETBUTTON wants the position on the toolbar and not the command, hence the conversion
    // above. It only fills the structure, so nothing is written to the buffer beforehand.
    if (!SendMessageTimeoutA(toolbar(), TB_GETBUTTON, index, reinterpret_cast<LPARAM>(m_buffer), SMTO_ABORTIFHUNG,
                             5000, &ok) || !ok)
        return 0;
    ReadProcessMemory(m_process, m_buffer, &button, sizeof button, &done);
    return button.fsStyle;
}

bool Coffer::button_rect(UINT command, RECT *out) const
{
    RECT rect = {};
    SIZE_T done = 0;
    DWORD_PTR ok = 0;
    if (!SendMessageTimeoutA(toolbar(), TB_GETRECT, command, reinterpret_cast<LPARAM>(m_buffer), SMTO_ABORTIFHUNG,
                             5000, &ok) || !ok)
        return false;
    ReadProcessMemory(m_process, m_buffer, &rect, sizeof rect, &done);
    // Treats the rectangle as two points and maps both from the toolbar to the screen. `out` is
    // written only after that, so it keeps its value on failure.
    MapWindowPoints(toolbar(), nullptr, reinterpret_cast<POINT *>(&rect), 2);
    *out = rect;
    return true;
}

HWND Coffer::status_bar() const
{
    // Found by its window class, so no control id is needed; only direct children of the main
    // window are searched.
    return FindWindowExA(m_main, nullptr, STATUSCLASSNAMEA, nullptr);
}

std::vector<int> Coffer::status_edges() const
{
    DWORD_PTR count = 0;
    // Asks for up to 8 edges, 8 integers of 4 bytes at the start of m_buffer. The answer is the
    // number of parts; an edge of -1 means the part reaches to the end of the bar.
    if (!SendMessageTimeoutA(status_bar(), SB_GETPARTS, 8, reinterpret_cast<LPARAM>(m_buffer), SMTO_ABORTIFHUNG, 5000,
                             &count))
        return {};
    std::vector<int> edges(count);
    SIZE_T done = 0;
    ReadProcessMemory(m_process, m_buffer, edges.data(), edges.size() * sizeof(int), &done);
    return edges;
}

std::vector<std::pair<UINT, bool>> Coffer::buttons() const
{
    std::vector<std::pair<UINT, bool>> out;
    DWORD_PTR count = 0;
    SendMessageTimeoutA(toolbar(), TB_BUTTONCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
    for (int i = 0; i < int(count); ++i) {
        TBBUTTON button = {};
        SIZE_T done = 0;
        DWORD_PTR ok = 0;
        if (!SendMessageTimeoutA(toolbar(), TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(m_buffer),
                                 SMTO_ABORTIFHUNG, 5000, &ok) || !ok)
            continue;
        ReadProcessMemory(m_process, m_buffer, &button, sizeof button, &done);
        // Separators take up positions on the toolbar as well, and hidden buttons still answer, so
        // both have to be filtered out here.
        if (!(button.fsStyle & BTNS_SEP) && !(button.fsState & TBSTATE_HIDDEN))
            out.push_back({UINT(button.idCommand), (button.fsState & TBSTATE_ENABLED) != 0});
    }
    return out;
}

std::vector<HWND> Coffer::popup_menus() const
{
    /* each popup's place is read once: one closing meanwhile has none, and a sort whose order
     * changed under it (rectangles read again for each comparison) may run off its range */
    std::vector<std::pair<LONG, HWND>> found;
    for (HWND w : top_level()) {
        RECT rect;
        // "#32768" is the window class of popup menus.
        if (class_of(w) == "#32768" && IsWindowVisible(w) && GetWindowRect(w, &rect))
            found.push_back({rect.left, w});
    }
    // Sorts by the left edge, largest first: menus at 200 and 350 come out as 350, 200, with the
    // submenu before the menu it opened from. Equal edges keep the order of the enumeration.
    std::stable_sort(found.begin(), found.end(),
                     [](const std::pair<LONG, HWND> &a, const std::pair<LONG, HWND> &b) { return a.first > b.first; });
    std::vector<HWND> menus;
    for (const auto &menu : found)
        menus.push_back(menu.second);
    return menus;
}

// Copies the popup's area of the screen into a bitmap and looks for rows of pixels mostly in the
// highlight colour. It judges what is actually displayed, so another window over the popup would
// be read in its place.
Coffer::Highlight Coffer::highlighted_item(HWND popup)
{
    Highlight out;
    RECT rc;
    if (!GetWindowRect(popup, &rc))
        return out;
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0)
        return out;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A negative height stores the top line first, so y counts downwards as on the screen. At 32
    // bits a pixel the lines need no padding, and pixel (x, y) is px[y * w + x].
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bitmap);
    BitBlt(mem, 0, 0, w, h, screen, rc.left, rc.top, SRCCOPY);
    // GDI may hold the copy back in a batch; it must be finished before the bitmap's memory is
    // read directly.
    GdiFlush();
    const DWORD *px = static_cast<const DWORD *>(bits);
    // A COLORREF has red in its lowest byte, a DIB pixel has blue there. RGB(0, 120, 215) is
    // 0xD77800 as a COLORREF and 0x0078D7 in the bitmap. The comparisons mask out the top byte,
    // which carries no colour.
    auto as_dib = [](COLORREF c) { return DWORD(GetRValue(c)) << 16 | DWORD(GetGValue(c)) << 8 | GetBValue(c); };
    const DWORD highlight = as_dib(GetSysColor(COLOR_HIGHLIGHT));
    const DWORD highlight_text = as_dib(GetSysColor(COLOR_HIGHLIGHTTEXT));
    int text = 0, other = 0;
    for (int y = 0; y < h; ++y) {
        int marked = 0;
        for (int x = 0; x < w; ++x)
            marked += (px[y * w + x] & 0xFFFFFF) == highlight;
        // In a popup 180 pixels wide a line needs at least 60 highlighted pixels. A full line is
        // not demanded, because text and borders take up part of it.
        if (marked < w / 3)
            continue;   /* not a row of the highlight band */
        if (!out.found)
            out.top = y;
        out.found = true;
        // Measured from the first matching line to the latest one, so lines between them that text
        // pushed below the threshold still count. With the top at 22 and the last match at 41 the
        // height is 20.
        out.height = y - out.top + 1;
        /* only inside the band: the popup's frame has highlight-coloured (white) edges */
        int left = 0, right = w - 1;
        while (left < w && (px[y * w + left] & 0xFFFFFF) != highlight)
            ++left;
        while (right > left && (px[y * w + right] & 0xFFFFFF) != highlight)
            --right;
        for (int x = left; x <= right; ++x) {
            text += (px[y * w + x] & 0xFFFFFF) == highlight_text;
            other += (px[y * w + x] & 0xFFFFFF) != highlight;
        }
    }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one is put
    // back first.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    // One pixel of the exact highlight-text colour is enough, as smoothed letters contain many
    // blended shades. A greyed item has none, and neither has a band whose text is not drawn yet,
    // so `drawn` should be checked before `enabled` is trusted.
    out.enabled = out.found && text > 0;
    out.drawn = out.found && other > 0;
    return out;
}

bool Coffer::in_menu_mode(HWND window)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    // The flags and the menu owner are both consulted, and either is enough. If the thread cannot
    // be queried the answer is false.
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) &&
           ((info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) || info.hwndMenuOwner);
}

}  // namespace e2e
