/* coffer32's main window: class registration, creation and the window procedure. */
#include "coffer.h"

#include <commctrl.h>

#include "resource_ids.h"

const char kMainWindowClass[] = "CofferWClass";

/**********************************************************************
 * main_wnd_proc
 *
 * Window procedure of the main window: menu commands and the close protocol.
 */
static LRESULT CALLBACK main_wnd_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        g_coffer.main_window = hwnd;
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDM_EXIT:
        case IDM_SAVE_AND_EXIT:
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    case WM_DESTROY:
        g_coffer.main_window = nullptr;
        PostQuitMessage(g_coffer.exit_code);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

/**********************************************************************
 * register_main_window_class
 *
 * Registers "CofferWClass" with the menu "CofferMenu" and icon resource 1.
 */
bool register_main_window_class(HINSTANCE instance)
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, 0x4FF};
    InitCommonControlsEx(&icc);

    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = main_wnd_proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_COFFER));
    wc.hIconSm = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_COFFER), IMAGE_ICON, 16, 16, 0));
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  /* IDC_ARROW */
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszMenuName = "CofferMenu";
    wc.lpszClassName = kMainWindowClass;
    return RegisterClassExA(&wc) != 0;
}

/**********************************************************************
 * create_main_window
 *
 * Creates the (still hidden) main window. True on success.
 */
bool create_main_window(HINSTANCE instance, HINSTANCE, int, const char *)
{
    HWND hwnd = CreateWindowExA(WS_EX_ACCEPTFILES, kMainWindowClass, "Coffer", WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 640, 440, nullptr, nullptr, instance, nullptr);
    return hwnd != nullptr;
}

/**********************************************************************
 * close_main_window
 *
 * Destroys the main window when there is one. Returns 0.
 */
int close_main_window(void)
{
    if (g_coffer.main_window)
        DestroyWindow(g_coffer.main_window);
    return 0;
}
