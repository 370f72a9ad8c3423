// Add-on library stand-in: its "Uninstall" entry, called with (window, flag), appends
// "Uninstall <flag>" to the log named by ADDON_LOG and answers ADDON_ANSWER (1 or 0 by build).
#include <windows.h>

#include <cstdio>

extern "C" __declspec(dllexport) int WINAPI Uninstall(HWND, int flag)
{
    char path[MAX_PATH];
    if (GetEnvironmentVariableA("ADDON_LOG", path, sizeof path)) {
        if (FILE *f = fopen(path, "ab")) {
            fprintf(f, "Uninstall %d\r\n", flag);
            fclose(f);
        }
    }
    return ADDON_ANSWER;
}
