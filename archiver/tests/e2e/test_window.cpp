/*
 * Runs a one-window program from the caller's TestWindow: command line, OLE, window and message
 * loop in that order, with an exit code from 2 to 5 when a step fails. Messages go to the caller's
 * hook first and to the frame's painting and quitting after it. The window procedure reaches the
 * caller's table through g_window, so the table must outlive the loop.
 */
#include "test_window.h"

#include <ole2.h>
#include <shellapi.h>

namespace e2e {

namespace {

const TestWindow *g_window;

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    LRESULT result = 0;
    if (g_window->message && g_window->message(hwnd, msg, wp, lp, &result))
        return result;
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        DrawTextA(dc, g_window->label, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        if (g_window->destroyed)
            g_window->destroyed(hwnd);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

int run_test_window(HINSTANCE instance, const TestWindow &window)
{
    // Set before CreateWindowA, which already sends messages to window_proc before it returns.
    g_window = &window;
    int argc = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 4)
        return 2;
    const int x = _wtoi(argv[1]), y = _wtoi(argv[2]);
    const std::vector<std::wstring> rest(argv + 3, argv + argc);
    LocalFree(argv);
    if (!window.arguments(rest))
        return 2;
    if (FAILED(OleInitialize(nullptr)))
        return 3;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = window.cls;
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowA(window.cls, window.title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 260, 160, nullptr,
                              nullptr, instance, nullptr);
    if (!hwnd)
        return 4;
    if (window.created && !window.created(hwnd))
        return 5;
    MSG msg;
    // GetMessageA gives 0 for WM_QUIT and -1 for an error; the test for > 0 ends the loop on both.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    OleUninitialize();
    return 0;
}

}  // namespace e2e
