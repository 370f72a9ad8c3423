// Driving a running Quillon.exe from the test process: its windows found by class and caption,
// list views read and selected through a buffer in the program's memory (list messages carry
// pointers, which Windows does not carry across processes), dialog fields set and buttons
// pressed, and bounded polls. Plus the small file and registry helpers of the e2e tests.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "resource.h"
#include "testing/program_runner.h"

namespace e2e {

// Polls the condition every 50 ms until it holds; false when the bound (ms) ran out.
inline bool Poll(const std::function<bool()>& condition, DWORD bound = 30000)
{
    const ULONGLONG end = ::GetTickCount64() + bound;
    for (;;) {
        if (condition())
            return true;
        if (::GetTickCount64() > end)
            return false;
        ::Sleep(50);
    }
}

inline std::string CurrentDirectory()
{
    char folder[MAX_PATH] = "";
    ::GetCurrentDirectoryA(sizeof folder, folder);
    return folder;
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

// Dates the file the given minutes before now, on a whole minute (as listings show times).
inline void SetMinutesAgo(const std::string& path, int minutes)
{
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{ { now.dwLowDateTime, now.dwHighDateTime } };
    t.QuadPart -= t.QuadPart % (60ULL * 10000000);
    t.QuadPart -= static_cast<ULONGLONG>(minutes) * 60 * 10000000;
    const FILETIME when{ t.LowPart, t.HighPart };
    HANDLE file = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        ::SetFileTime(file, nullptr, nullptr, &when);
        ::CloseHandle(file);
    }
}

// The file's bytes; "<missing>" when it cannot be opened.
inline std::string ReadBytes(const std::string& path)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string out;
    char buffer[65536];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        out.append(buffer, read);
    ::CloseHandle(file);
    return out;
}

inline void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                ::DeleteFileA(path.c_str());
        } while (::FindNextFileA(find, &data));
        ::FindClose(find);
    }
    ::RemoveDirectoryA(folder.c_str());
}

// Values of the program's key "Software\Ostrand Works\Quillon\<section>".
inline HKEY SectionKey(const std::string& section, bool create)
{
    const std::string path = "Software\\Ostrand Works\\Quillon\\" + section;
    HKEY key = nullptr;
    const LONG rc = create ? ::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                               &key, nullptr)
                           : ::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key);
    return rc == ERROR_SUCCESS ? key : nullptr;
}

inline void SetString(const std::string& section, const char* name, const std::string& value)
{
    if (HKEY key = SectionKey(section, true)) {
        ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1));
        ::RegCloseKey(key);
    }
}

inline void SetDword(const std::string& section, const char* name, DWORD value)
{
    if (HKEY key = SectionKey(section, true)) {
        ::RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        ::RegCloseKey(key);
    }
}

// A text value; empty when missing.
inline std::string GetString(const std::string& section, const char* name)
{
    std::string out;
    if (HKEY key = SectionKey(section, false)) {
        char data[2048] = "";
        DWORD size = sizeof data - 1, type = 0;
        if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS &&
            type == REG_SZ)
            out.assign(data, size > 0 && data[size - 1] == '\0' ? size - 1 : size);
        ::RegCloseKey(key);
    }
    return out;
}

// The running program's windows, seen from outside.
class Program
{
public:
    explicit Program(testenv::ProgramRunner& runner) : m_pid(runner.process_id()) {}
    ~Program()
    {
        if (m_buffer != nullptr)
            ::VirtualFreeEx(m_process, m_buffer, 0, MEM_RELEASE);
        if (m_process != nullptr)
            ::CloseHandle(m_process);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Attach(HWND main)
    {
        m_main = main;
        m_process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION,
                                  FALSE, m_pid);
        if (m_process != nullptr)
            m_buffer = static_cast<char*>(
                ::VirtualAllocEx(m_process, nullptr, kBufferSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        return m_buffer != nullptr;
    }

    // Every window of the process: top-level windows and all their descendants.
    std::vector<HWND> Windows() const
    {
        WindowSearch search{ m_pid, {} };
        ::EnumWindows(CollectProcessWindows, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    static std::string ClassOf(HWND hwnd)
    {
        char name[128] = "";
        ::GetClassNameA(hwnd, name, sizeof name);
        return name;
    }
    static std::string TextOf(HWND hwnd)
    {
        char text[512] = "";
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                              &ignored);
        return text;
    }

    std::vector<HWND> MdiChildren() const
    {
        std::vector<HWND> children;
        HWND client = ::FindWindowExA(m_main, nullptr, "MDIClient", nullptr);
        for (HWND child = client != nullptr ? ::GetWindow(client, GW_CHILD) : nullptr; child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT))
            children.push_back(child);
        return children;
    }

    // A visible MDI child whose caption contains the text (not a synchronize window).
    HWND MdiChildWithCaption(const std::string& part) const
    {
        for (HWND child : MdiChildren())
            if (::IsWindowVisible(child) && ClassOf(child) != kSyncClass &&
                TextOf(child).find(part) != std::string::npos)
                return child;
        return nullptr;
    }

    // Brings the MDI child to the top, as the Window menu does.
    void Activate(HWND child) const
    {
        HWND client = ::GetParent(child);
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0, SMTO_ABORTIFHUNG, 5000,
                              &ignored);
    }

    HWND SyncFrame() const
    {
        for (HWND child : MdiChildren())
            if (ClassOf(child) == kSyncClass && ::IsWindowVisible(child))
                return child;
        return nullptr;
    }

    // The synchronize window's status line (its first pane).
    std::string SyncStatus(HWND frame) const
    {
        HWND bar = ::GetDlgItem(frame, 0xE801);
        return bar != nullptr ? TextOf(bar) : std::string();
    }

    // The transfer window while it is open (it closes itself once the transfer has ended).
    HWND TransferFrame() const
    {
        for (HWND child : MdiChildren())
            if (ClassOf(child) == kTransferClass)
                return child;
        return nullptr;
    }

    // The transfer window's status line ("Remote file closed." once the server confirmed a file).
    std::string TransferStatus(HWND frame) const
    {
        for (HWND child : Descendants(frame))
            if (::GetDlgCtrlID(child) == IDC_XFER_STATUS)
                return TextOf(child);
        return {};
    }

    // The first list view inside the window.
    HWND ListIn(HWND window) const
    {
        for (HWND child : Descendants(window))
            if (ClassOf(child) == WC_LISTVIEWA)
                return child;
        return nullptr;
    }

    // The list view inside the window that shows a row of this name.
    HWND ListShowing(HWND window, const std::string& name) const
    {
        for (HWND child : Descendants(window))
            if (ClassOf(child) == WC_LISTVIEWA && RowOf(child, name) >= 0)
                return child;
        return nullptr;
    }

    // A visible top-level dialog of the process with this caption.
    HWND DialogCaptioned(const std::string& caption) const
    {
        for (HWND hwnd : TopLevel())
            if (ClassOf(hwnd) == "#32770" && ::IsWindowVisible(hwnd) && TextOf(hwnd) == caption)
                return hwnd;
        return nullptr;
    }

    // A visible message box of the process whose text contains the part.
    HWND MessageBoxWith(const std::string& part) const
    {
        for (HWND hwnd : TopLevel()) {
            HWND text = ::GetDlgItem(hwnd, 0xFFFF);
            if (ClassOf(hwnd) == "#32770" && ::IsWindowVisible(hwnd) && text != nullptr &&
                TextOf(text).find(part) != std::string::npos)
                return hwnd;
        }
        return nullptr;
    }

    // A visible top-level dialog of the process holding a control of this class.
    HWND DialogWith(const char* controlClass) const
    {
        for (HWND hwnd : TopLevel()) {
            if (ClassOf(hwnd) != "#32770" || !::IsWindowVisible(hwnd))
                continue;
            for (HWND child : Descendants(hwnd))
                if (ClassOf(child) == controlClass)
                    return hwnd;
        }
        return nullptr;
    }

    int RowCount(HWND list) const
    {
        DWORD_PTR count = 0;
        if (!::SendMessageTimeoutA(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count))
            return 0;
        return static_cast<int>(count);
    }

    std::string Cell(HWND list, int row, int column) const
    {
        LVITEMA item = {};
        item.iSubItem = column;
        item.cchTextMax = kTextSize;
        item.pszText = m_buffer + kTextOffset;
        SIZE_T done = 0;
        if (!::WriteProcessMemory(m_process, m_buffer, &item, sizeof item, &done))
            return {};
        DWORD_PTR length = 0;
        if (!::SendMessageTimeoutA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(m_buffer),
                                   SMTO_ABORTIFHUNG, 5000, &length))
            return {};
        char text[kTextSize] = "";
        ::ReadProcessMemory(m_process, m_buffer + kTextOffset, text, sizeof text - 1, &done);
        text[kTextSize - 1] = '\0';
        return text;
    }

    // The image a row shows (its index in the list's small image list), or -2 when not read.
    int RowImage(HWND list, int row) const
    {
        LVITEMA item = {};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        SIZE_T done = 0;
        if (!::WriteProcessMemory(m_process, m_buffer, &item, sizeof item, &done))
            return -2;
        DWORD_PTR ok = 0;
        if (!::SendMessageTimeoutA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(m_buffer), SMTO_ABORTIFHUNG, 5000, &ok) ||
            !ok)
            return -2;
        ::ReadProcessMemory(m_process, m_buffer, &item, sizeof item, &done);
        return item.iImage;
    }

    // The row whose first column is the name (or ends in "\name" / "/name"), or -1.
    int RowOf(HWND list, const std::string& name) const
    {
        const int count = RowCount(list);
        for (int row = 0; row < count; ++row) {
            const std::string cell = Cell(list, row, 0);
            if (cell == name || (cell.size() > name.size() && cell.compare(cell.size() - name.size(), name.size(), name) == 0 &&
                                 (cell[cell.size() - name.size() - 1] == '\\' || cell[cell.size() - name.size() - 1] == '/')))
                return row;
        }
        return -1;
    }

    int CountRowsWith(HWND list, int column, const std::string& prefix) const
    {
        int found = 0;
        const int count = RowCount(list);
        for (int row = 0; row < count; ++row)
            if (Cell(list, row, column).compare(0, prefix.size(), prefix) == 0)
                ++found;
        return found;
    }

    // Makes the row the only selected one and the focused one, as a click would.
    bool SelectRow(HWND list, int row) const
    {
        if (row < 0)
            return false;
        LVITEMA item = {};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SIZE_T done = 0;
        ::WriteProcessMemory(m_process, m_buffer, &item, sizeof item, &done);
        DWORD_PTR result = 0;
        ::SendMessageTimeoutA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(m_buffer),
                              SMTO_ABORTIFHUNG, 5000, &result);
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::WriteProcessMemory(m_process, m_buffer, &item, sizeof item, &done);
        ::SendMessageTimeoutA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(m_buffer),
                              SMTO_ABORTIFHUNG, 5000, &result);
        DWORD_PTR state = 0;
        ::SendMessageTimeoutA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED, SMTO_ABORTIFHUNG, 5000,
                              &state);
        return (state & LVIS_SELECTED) != 0;
    }

    // Clicks the row's name with the mouse, as a user does: the list becomes the active view and
    // the row the selected one. False (with the reason in ClickFailure) when another window stays
    // over the row, when a dialog comes up instead, or when no click selects it.
    bool ClickRow(HWND list, int row) const
    {
        m_clickFailure.clear();
        if (row < 0) {
            m_clickFailure = "no such row";
            return false;
        }
        RECT rect = {};
        rect.left = LVIR_LABEL;
        SIZE_T done = 0;
        ::WriteProcessMemory(m_process, m_buffer, &rect, sizeof rect, &done);
        DWORD_PTR ok = 0;
        if (!::SendMessageTimeoutA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(m_buffer),
                                   SMTO_ABORTIFHUNG, 5000, &ok) || !ok) {
            m_clickFailure = "row " + std::to_string(row) + " has no rectangle";
            return false;
        }
        ::ReadProcessMemory(m_process, m_buffer, &rect, sizeof rect, &done);
        POINT at = { rect.left + 8, (rect.top + rect.bottom) / 2 };
        ::ClientToScreen(list, &at);
        // A window still over the row (a progress window on its way out) would take the click.
        if (!Poll([&] { return ::WindowFromPoint(at) == list; })) {
            const HWND over = FrameAt(at);
            m_clickFailure = "row " + std::to_string(row) + " stayed covered by [" + ClassOf(over) + "] \"" +
                             TextOf(over) + "\"";
            return false;
        }
        ::SetForegroundWindow(::GetAncestor(list, GA_ROOT));
        auto selected = [&] {
            DWORD_PTR state = 0;
            ::SendMessageTimeoutA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED, SMTO_ABORTIFHUNG,
                                  5000, &state);
            return (state & LVIS_SELECTED) != 0;
        };
        const size_t dialogsBefore = VisibleDialogs().size();
        // The button events carry the point themselves. Sent without one after SetCursorPos, they
        // land where Wine has the pointer by then, which on a loaded machine was now and then not
        // yet the new point: about one first click in four selected nothing, and now and then
        // the previously clicked row was opened as by a double-click (a binary file's "unknown
        // type" question stayed up and no later click could select anything).
        // A click that only activated the window is repeated, as a person would, a little further
        // along the name each time, so that two clicks never make a double-click.
        const int step = ::GetSystemMetrics(SM_CXDOUBLECLK) + 4;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const POINT spot = { at.x + attempt * step, at.y };
            INPUT clicks[2] = {};
            for (INPUT& click : clicks) {
                click.type = INPUT_MOUSE;
                click.mi.dx = ::MulDiv(spot.x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
                click.mi.dy = ::MulDiv(spot.y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
            }
            clicks[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
            clicks[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
            ::SendInput(2, clicks, sizeof(INPUT));
            if (Poll(selected, 5000))
                return true;
            if (VisibleDialogs().size() > dialogsBefore) {
                m_clickFailure = "a dialog came up instead of a selection of row " + std::to_string(row);
                return false;
            }
        }
        m_clickFailure = "row " + std::to_string(row) + " was clicked 3 times and never selected";
        return false;
    }

    // Why the last ClickRow failed, for failure messages.
    const std::string& ClickFailure() const { return m_clickFailure; }

    // The text of the selected item of a tree view; empty when none.
    std::string SelectedTreeItem(HWND tree) const
    {
        DWORD_PTR item = 0;
        if (!::SendMessageTimeoutA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0, SMTO_ABORTIFHUNG, 5000, &item) || item == 0)
            return {};
        TVITEMA query = {};
        query.mask = TVIF_TEXT;
        query.hItem = reinterpret_cast<HTREEITEM>(item);
        query.pszText = m_buffer + kTextOffset;
        query.cchTextMax = kTextSize;
        SIZE_T done = 0;
        ::WriteProcessMemory(m_process, m_buffer, &query, sizeof query, &done);
        DWORD_PTR ok = 0;
        if (!::SendMessageTimeoutA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(m_buffer), SMTO_ABORTIFHUNG, 5000,
                                   &ok) || !ok)
            return {};
        char text[kTextSize] = "";
        ::ReadProcessMemory(m_process, m_buffer + kTextOffset, text, sizeof text - 1, &done);
        text[kTextSize - 1] = '\0';
        return text;
    }

    // The first descendant of the class.
    HWND ControlOf(HWND window, const char* controlClass) const
    {
        for (HWND child : Descendants(window))
            if (ClassOf(child) == controlClass)
                return child;
        return nullptr;
    }

    void SetText(HWND dialog, int id, const std::string& text) const
    {
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutA(::GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                              SMTO_ABORTIFHUNG, 5000, &ignored);
    }
    std::string GetText(HWND dialog, int id) const { return TextOf(::GetDlgItem(dialog, id)); }

    // Presses a dialog button as a click does (the dialog gets its command).
    void Press(HWND dialog, int id) const
    {
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
    }

    // The rows of a list, for failure messages.
    std::string DescribeList(HWND list) const
    {
        std::string out;
        const int count = RowCount(list);
        for (int row = 0; row < count; ++row)
            out += "\n  row " + Cell(list, row, 0) + " | " + Cell(list, row, 1) + " | " + Cell(list, row, 2);
        return out;
    }

    // The visible top-level windows and MDI children, for failure messages.
    std::string Describe() const
    {
        std::string out = "\nwindows:";
        for (HWND hwnd : TopLevel())
            if (::IsWindowVisible(hwnd)) {
                out += "\n  [" + ClassOf(hwnd) + "] \"" + TextOf(hwnd) + "\"";
                if (HWND message = ::GetDlgItem(hwnd, 0xFFFF))  // a message box's text
                    out += ": " + TextOf(message);
            }
        for (HWND child : MdiChildren()) {
            out += "\n  child [" + ClassOf(child) + "] \"" + TextOf(child) + "\"";
            if (ClassOf(child) == kSyncClass)
                out += " status \"" + SyncStatus(child) + "\"";
            if (ClassOf(child) == kTransferClass)
                out += " status \"" + TransferStatus(child) + "\"";
        }
        return out;
    }

private:
    static constexpr const char* kSyncClass = "File Synchronize Frame";
    static constexpr const char* kTransferClass = "File Transfer Frame";
    enum { kBufferSize = 8192, kTextOffset = 1024, kTextSize = 1024 };

    // The frame holding the screen point: the MDI child or the top-level window it lies in.
    static HWND FrameAt(POINT at)
    {
        HWND hwnd = ::WindowFromPoint(at);
        for (HWND parent; hwnd != nullptr && (parent = ::GetAncestor(hwnd, GA_PARENT)) != nullptr &&
                          parent != ::GetDesktopWindow() && ClassOf(parent) != "MDIClient";)
            hwnd = parent;
        return hwnd;
    }

    // The process's visible top-level dialogs (message boxes among them).
    std::vector<HWND> VisibleDialogs() const
    {
        std::vector<HWND> dialogs;
        for (HWND hwnd : TopLevel())
            if (ClassOf(hwnd) == "#32770" && ::IsWindowVisible(hwnd))
                dialogs.push_back(hwnd);
        return dialogs;
    }

    std::vector<HWND> TopLevel() const
    {
        std::vector<HWND> top;
        for (HWND hwnd : Windows())
            if (::GetAncestor(hwnd, GA_PARENT) == ::GetDesktopWindow())
                top.push_back(hwnd);
        return top;
    }

    static std::vector<HWND> Descendants(HWND parent)
    {
        std::vector<HWND> found;
        ::EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&found));
        return found;
    }

    struct WindowSearch
    {
        DWORD pid;
        std::vector<HWND> found;
    };
    // Enumeration callbacks (the system's calling convention, so no lambdas).
    static BOOL CALLBACK CollectChild(HWND child, LPARAM lp)
    {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(child);
        return TRUE;
    }
    static BOOL CALLBACK CollectProcessWindows(HWND hwnd, LPARAM lp)
    {
        auto* search = reinterpret_cast<WindowSearch*>(lp);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(hwnd, &owner);
        if (owner == search->pid) {
            search->found.push_back(hwnd);
            ::EnumChildWindows(hwnd, CollectChild, reinterpret_cast<LPARAM>(&search->found));
        }
        return TRUE;
    }

    DWORD m_pid;
    HWND m_main = nullptr;
    HANDLE m_process = nullptr;
    char* m_buffer = nullptr;
    mutable std::string m_clickFailure;
};

}  // namespace e2e
