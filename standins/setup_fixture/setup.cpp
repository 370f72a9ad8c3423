/* setup.exe, the installer the Install tests put into their archives: it records that it ran
 * (command line, current folder, its own path and the files beside it, which prove the archive
 * was extracted before it started) and, while a hold file exists, stays running with a window,
 * so that the "still running" path can be driven.
 *
 * Environment: SETUP_FIXTURE_LOG  the record, appended (default setup.log in the temp folder)
 *              SETUP_FIXTURE_HOLD a file; while it exists the program runs (checked every 100 ms)
 *              SETUP_FIXTURE_EXIT the exit code (default 0)
 * Record: "run", "cmdline <...>", "cwd <...>", "exe <...>", "file <name>" per file beside it,
 * then "exit <code>" when it ends. */
#include <windows.h>

#include <cstdlib>
#include <string>

static std::string env(const char *name)
{
    char value[MAX_PATH];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value) : std::string();
}

static void append_record(const std::string &text)
{
    std::string path = env("SETUP_FIXTURE_LOG");
    if (path.empty()) {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        path = std::string(temp) + "setup.log";
    }
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < 200 && h == INVALID_HANDLE_VALUE; ++tries) {
        h = CreateFileA(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            Sleep(10);   /* another run holds it for a moment */
    }
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD put;
    WriteFile(h, text.data(), (DWORD)text.size(), &put, nullptr);
    CloseHandle(h);
}

static std::string g_hold;

static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_TIMER:
        if (GetFileAttributesA(g_hold.c_str()) == INVALID_FILE_ATTRIBUTES)
            DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    char exe[MAX_PATH], cwd[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    GetCurrentDirectoryA(sizeof cwd, cwd);
    std::string record = std::string("run\ncmdline ") + GetCommandLineA() + "\ncwd " + cwd + "\nexe " + exe + "\n";
    std::string folder = exe;
    folder.erase(folder.rfind('\\') + 1);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                record += std::string("file ") + found.cFileName + "\n";
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    append_record(record);

    g_hold = env("SETUP_FIXTURE_HOLD");
    if (!g_hold.empty() && GetFileAttributesA(g_hold.c_str()) != INVALID_FILE_ATTRIBUTES) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = window_proc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = "SetupFixture";
        RegisterClassA(&wc);
        HWND hwnd = CreateWindowA("SetupFixture", "Instalaci\xF3n de prueba" /* code page 1252 */, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 320, 200, nullptr, nullptr, instance, nullptr);
        ShowWindow(hwnd, show);
        SetTimer(hwnd, 1, 100, nullptr);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    int code = atoi(env("SETUP_FIXTURE_EXIT").c_str());
    append_record("exit " + std::to_string(code) + "\n");
    return code;
}
