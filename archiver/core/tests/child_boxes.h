// Reads the message boxes a child program shows: finds a dialog of class "#32770" owned by the
// child's process, its text, and closes it with a button. Bounded waits only.
#pragma once
#include <windows.h>

#include <string>

namespace coffertest {

struct ChildBox {
    HWND window = nullptr;
    std::string caption;
    std::string text;
};

inline BOOL CALLBACK find_child_box(HWND hwnd, LPARAM lp)
{
    auto *box = reinterpret_cast<std::pair<DWORD, ChildBox> *>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[16] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    if (pid != box->first || strcmp(cls, "#32770") != 0 || !IsWindowVisible(hwnd))
        return TRUE;
    box->second.window = hwnd;
    return FALSE;
}

// Waits for a box of the process; its caption and the text of its static control (id 0xFFFF).
inline ChildBox wait_child_box(DWORD pid, DWORD timeout_ms = 15000)
{
    std::pair<DWORD, ChildBox> search{pid, {}};
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeout_ms) {
        EnumWindows(find_child_box, reinterpret_cast<LPARAM>(&search));
        if (search.second.window) {
            char text[1024] = {};
            GetWindowTextA(search.second.window, text, sizeof text);
            search.second.caption = text;
            text[0] = 0;
            GetDlgItemTextA(search.second.window, 0xFFFF, text, sizeof text);
            search.second.text = text;
            return search.second;
        }
        Sleep(50);
    }
    return {};
}

// Presses a button of the box (IDOK, IDYES, IDNO ...).
inline void press_child_box(const ChildBox &box, int button)
{
    PostMessageA(box.window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
}

}  // namespace coffertest
