// A program that only says it ran: it writes its command line into "<its own path>.ran".
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char path[MAX_PATH + 8];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (!n || n >= MAX_PATH)
        return 1;
    lstrcatA(path, ".ran");
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 1;
    const char *line = GetCommandLineA();
    DWORD written;
    WriteFile(h, line, DWORD(lstrlenA(line)), &written, nullptr);
    CloseHandle(h);
    return 0;
}
