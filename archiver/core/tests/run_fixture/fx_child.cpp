// A child program for the run tests; it lives until the test lets it go, so no test depends on
// how long anything takes.
//   fx_child hidden <stop file>                  no window; ends when the stop file exists
//   fx_child late-window <show file> <stop file> shows the window "fx child" once the show file
//                                                exists, ends when the stop file exists
// Every wait is bounded (60 s), so a failed test never leaves it behind.
#include <windows.h>

#include <string>
#include <vector>

namespace {

bool exists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Pumps the thread's messages until the file exists; false after 60 s.
bool wait_for_file(const std::string &path)
{
    const DWORD start = GetTickCount();
    while (!exists(path)) {
        if (GetTickCount() - start > 60000)
            return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

std::vector<std::string> arguments()
{
    std::vector<std::string> out;
    int argc = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; i < argc; i++) {
        char text[MAX_PATH * 2];
        WideCharToMultiByte(CP_ACP, 0, argv[i], -1, text, sizeof text, nullptr, nullptr);
        out.push_back(text);
    }
    LocalFree(argv);
    return out;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    std::vector<std::string> args = arguments();
    if (args.size() == 2 && args[0] == "hidden")
        return wait_for_file(args[1]) ? 0 : 2;
    if (args.size() == 3 && args[0] == "late-window") {
        if (!wait_for_file(args[1]))
            return 2;
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = instance;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "FxChildWindow";
        RegisterClassA(&wc);
        HWND hwnd = CreateWindowA("FxChildWindow", "fx child", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                                  nullptr, nullptr, instance, nullptr);
        bool ok = wait_for_file(args[2]);
        DestroyWindow(hwnd);
        return ok ? 0 : 2;
    }
    return 3;
}
