// Driving the real coffer32.exe as a user does: its own settings root, the window brought to the
// front, keys and clicks through SendInput, and the toolbar's button places read through a buffer
// in the program (toolbar messages carry pointers).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "settings/settings.h"
#include "testing/fixtures.h"
#include "testing/message_pump.h"

namespace coffertest {

// A settings root for the child, seeded with the version stamp and the classic interface; the
// child finds it through COFFER_SETTINGS_ROOT.
class ChildSettings {
public:
    explicit ChildSettings(const char *name) : m_scratch(name)
    {
        settings_write_string("WinIni", "win32_version", "7.0", kSettingsFile);
        settings_write_string("Coffer", "Wizard", "0", kSettingsFile);
        SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", m_scratch.root().c_str());
    }
    ~ChildSettings() { SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", nullptr); }

private:
    ScratchSettings m_scratch;
};

// Waits (pumping this thread's messages) until done() holds; false after timeout_ms.
inline bool wait_for(const std::function<bool()> &done, DWORD timeout_ms = 30000)
{
    return testenv::pump_until(done, timeout_ms);
}

// Brings the window forward (a user's click on its caption would do the same) and waits until
// it is the foreground window, so that keys reach it.
inline bool bring_forward(HWND window)
{
    return wait_for([&] {
        if (GetForegroundWindow() == window)
            return true;
        SetForegroundWindow(window);
        return false;
    });
}

// One key pressed and released; with_alt / with_shift hold those keys around it.
inline void press_key(WORD vk, bool with_alt = false, bool with_shift = false)
{
    INPUT in[6] = {};
    int n = 0;
    auto key = [&](WORD k, bool up) {
        in[n].type = INPUT_KEYBOARD;
        in[n].ki.wVk = k;
        in[n].ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        n++;
    };
    if (with_alt)
        key(VK_MENU, false);
    if (with_shift)
        key(VK_SHIFT, false);
    key(vk, false);
    key(vk, true);
    if (with_shift)
        key(VK_SHIFT, true);
    if (with_alt)
        key(VK_MENU, true);
    SendInput(n, in, sizeof(INPUT));
}

// A click at a screen point with the given button flags; each event carries its own place.
inline void mouse_click(POINT spot, DWORD down, DWORD up)
{
    INPUT clicks[2] = {};
    for (INPUT &c : clicks) {
        c.type = INPUT_MOUSE;
        c.mi.dx = MulDiv(spot.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        c.mi.dy = MulDiv(spot.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    clicks[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | down;
    clicks[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | up;
    SendInput(2, clicks, sizeof(INPUT));
}

inline void click_at(POINT spot)
{
    mouse_click(spot, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
}

inline void right_click_at(POINT spot)
{
    mouse_click(spot, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
}

// The path to a command in a menu: the item positions counted without separators, one per level.
inline bool find_menu_path(HMENU menu, UINT command, std::vector<int> *path)
{
    for (int i = 0, shown = 0; i < GetMenuItemCount(menu); i++) {
        if (GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR)
            continue;
        if (HMENU sub = GetSubMenu(menu, i)) {
            path->push_back(shown);
            if (find_menu_path(sub, command, path))
                return true;
            path->pop_back();
        } else if (GetMenuItemID(menu, i) == command) {
            path->push_back(shown);
            return true;
        }
        shown++;
    }
    return false;
}

// The main menu bar as coffer32.exe builds it (a menu of another process cannot be read): its
// "CofferMenu" with the browser-support item the program adds when the library is beside it,
// and the web page before About. Mailing is added before Exit, the last item, which moves no
// other. The caller destroys the menu.
inline HMENU program_menu_bar(void)
{
    const std::string exe = testenv::bin_dir() + "\\coffer32.exe";
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return nullptr;
    HMENU bar = nullptr;
    if (HRSRC res = FindResourceA(module, "CofferMenu", MAKEINTRESOURCEA(4)))   // RT_MENU
        bar = LoadMenuIndirectA(LockResource(LoadResource(module, res)));
    FreeLibrary(module);
    if (!bar)
        return nullptr;
    const std::string browser = testenv::bin_dir() + "\\cyinet32.dll";
    if (GetFileAttributesA(browser.c_str()) != INVALID_FILE_ATTRIBUTES)
        InsertMenuA(bar, 22, MF_BYCOMMAND | MF_STRING, 50, "browser");
    InsertMenuA(bar, 5, MF_BYCOMMAND | MF_STRING, 117, "web");
    return bar;
}

// Chooses a command of the main window's menu bar from the keyboard: Alt and the top menu's
// letter, the arrow keys down to the item (Right into a submenu), Enter. False when the menu
// bar has no such command or its top menu no letter.
inline bool choose_menu_command(HWND, UINT command)
{
    HMENU bar = program_menu_bar();
    bool chosen = false;
    for (int top = 0; bar && top < GetMenuItemCount(bar) && !chosen; top++) {
        std::vector<int> path;
        HMENU sub = GetSubMenu(bar, top);
        if (!sub || !find_menu_path(sub, command, &path))
            continue;
        char title[64] = "";
        GetMenuStringA(bar, top, title, sizeof title, MF_BYPOSITION);
        const char *amp = strchr(title, '&');
        if (!amp || !amp[1])
            break;
        press_key(WORD(toupper(static_cast<unsigned char>(amp[1]))), true);
        for (size_t level = 0; level < path.size(); level++) {
            if (level > 0)
                press_key(VK_RIGHT);
            for (int i = 0; i < path[level]; i++)
                press_key(VK_DOWN);
        }
        press_key(VK_RETURN);
        chosen = true;
    }
    if (bar)
        DestroyMenu(bar);
    return chosen;
}

inline POINT window_centre(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A visible control with the id in a visible top-level window of the process (a dialog or
// property sheet the program shows); null when there is none.
inline HWND find_program_control(DWORD pid, int id)
{
    struct Search {
        DWORD pid;
        int id;
        HWND found;
    } search = {pid, id, nullptr};
    EnumWindows(
        [](HWND top, LPARAM lp) -> BOOL {
            auto *s = reinterpret_cast<Search *>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(top, &owner);
            if (owner != s->pid || !IsWindowVisible(top))
                return TRUE;
            EnumChildWindows(
                top,
                [](HWND child, LPARAM lp2) -> BOOL {
                    auto *s2 = reinterpret_cast<Search *>(lp2);
                    if (GetDlgCtrlID(child) == s2->id && IsWindowVisible(child)) {
                        s2->found = child;
                        return FALSE;
                    }
                    return TRUE;
                },
                lp);
            return s->found ? FALSE : TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Waits for the control to come up in the program and clicks it.
inline bool click_program_control(DWORD pid, int id)
{
    HWND control = nullptr;
    if (!wait_for([&] { return (control = find_program_control(pid, id)) != nullptr; }))
        return false;
    click_at(window_centre(control));
    return true;
}

// The main window's toolbar (in its band when there is one).
inline HWND program_toolbar(HWND main)
{
    HWND band = GetDlgItem(main, 9996);
    return GetDlgItem(band ? band : main, 9997);
}

// The centre of a toolbar button in screen coordinates, read through a buffer in the program's
// process; false when the command has no button.
inline bool toolbar_button_centre(HWND toolbar, UINT command, POINT *centre)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(toolbar, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process)
        return false;
    void *remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
    RECT rc = {};
    DWORD_PTR ok = 0;
    bool found = remote &&
                 SendMessageTimeoutA(toolbar, TB_GETRECT, command, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG,
                                     5000, &ok) &&
                 ok && ReadProcessMemory(process, remote, &rc, sizeof rc, nullptr);
    if (remote)
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    if (!found)
        return false;
    POINT p = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ClientToScreen(toolbar, &p);
    *centre = p;
    return true;
}

}  // namespace coffertest
