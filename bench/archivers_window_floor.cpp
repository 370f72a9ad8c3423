// The floor of a windowed program's start and end under Wine, for the archiver stand-ins'
// benchmark (archivers_extract_bench.sh): registers a class, makes a top-level window, shows and
// paints it, destroys it and ends through its message loop, the least a windowed program does.
// With a command line it also runs that command as coffer32 runs its DOS stub (minimised, in a
// console of its own) and waits for it with its messages pumped before it ends: the least a
// windowed program does to have a console program do some work. Its exit code is then the
// command's.
#include <windows.h>

#include <cstring>

static LRESULT CALLBACK floor_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command, int show)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = floor_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "ArchiversWindowFloor";
    if (!RegisterClassA(&wc))
        return 1;
    HWND hwnd = CreateWindowA(wc.lpszClassName, "floor", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 600,
                              400, nullptr, nullptr, instance, nullptr);
    if (!hwnd)
        return 1;
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    MSG msg;
    DWORD code = 0;
    /* the shell hands the command over as one quoted argument */
    size_t length = command ? strlen(command) : 0;
    if (length >= 2 && command[0] == '"' && command[length - 1] == '"') {
        command[length - 1] = 0;
        command++;
    }
    if (command && *command) {
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = SW_SHOWMINNOACTIVE;
        PROCESS_INFORMATION pi = {};
        if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr, &si, &pi))
            return 1;
        CloseHandle(pi.hThread);
        while (MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hProcess);
    }
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return int(code);
}
