// Steps of the screenshot tests: a program's own windows found by class and caption.
#include "screen_steps.h"

#include <cstring>

namespace arttest {

namespace {

// Carries the criteria into the EnumWindows callback and the result out. A null caption accepts
// any caption.
struct Search {
    DWORD pid;
    const char *window_class;
    const char *caption;
    HWND found;
};

// Class and caption must match exactly, including case, and hidden windows do not count. Returning
// FALSE ends the enumeration, so the first match wins.
BOOL CALLBACK match(HWND window, LPARAM param)
{
    Search *search = reinterpret_cast<Search *>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char name[64] = "", text[256] = "";
    GetClassNameA(window, name, sizeof name);
    GetWindowTextA(window, text, sizeof text);
    if (pid == search->pid && IsWindowVisible(window) && strcmp(name, search->window_class) == 0 &&
        (!search->caption || strcmp(text, search->caption) == 0)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND find_own_window(DWORD pid, const char *window_class, const char *caption)
{
    Search search = {pid, window_class, caption, nullptr};
    EnumWindows(match, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

// Looks at least once, even with a timeout of zero, then every 50 ms.
HWND wait_for_own_window(DWORD pid, const char *window_class, const char *caption, DWORD timeout_ms)
{
    const DWORD start = GetTickCount();
    do {
        if (HWND window = find_own_window(pid, window_class, caption))
            return window;
        Sleep(50);
    } while (GetTickCount() - start < timeout_ms);
    return nullptr;
}

// Captions are ignored, so any visible window of this class in the process keeps the wait going. A
// window that is merely hidden counts as gone.
bool wait_until_gone(DWORD pid, const char *window_class, DWORD timeout_ms)
{
    const DWORD start = GetTickCount();
    do {
        if (!find_own_window(pid, window_class, nullptr))
            return true;
        Sleep(50);
    } while (GetTickCount() - start < timeout_ms);
    return false;
}

// Waits in slices of 10 s so that a program that has exited, or a destroyed window, ends the wait
// early. The timeout is checked only between slices, so the call can run past it.
bool wait_until_painted(testenv::ProgramRunner &app, HWND window, DWORD timeout_ms)
{
    const DWORD start = GetTickCount();
    do {
        if (app.wait_until_painted(window, 10000))
            return true;
        // Here -1 is taken to mean the program is still running.
        if (app.wait_for_exit(0) != -1 || !IsWindow(window))
            return false;
    } while (GetTickCount() - start < timeout_ms);
    return false;
}

// The tests call this before sending keys or clicks, since real input goes to whatever window is
// in front.
void bring_to_front(HWND window)
{
    SetForegroundWindow(window);
    SetActiveWindow(window);
    SetFocus(window);
}

}  // namespace arttest
