/* The web browser: which program opens ".htm" files, and opening the program's web pages. */
#include "services.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "coffer.h"
#include "common.h"

UINT (WINAPI *g_win_exec)(LPCSTR command, UINT show) = WinExec;
HINSTANCE (WINAPI *g_shell_execute)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT) = ShellExecuteA;

/**********************************************************************
 * find_web_browser
 *
 * The program that opens "$cytemp$.htm" in the temporary folder. The probe file is written
 * when missing and removed afterwards only when this call wrote it (a user's file of that
 * name stays). True for a known browser (IEXPLORE, NETSCAPE, MOSAIC, AIRMOS in its path).
 */
bool find_web_browser(char *out)
{
    out[0] = '\0';
    char folder[MAX_PATH];
    DWORD n = GetTempPathA(sizeof folder, folder);
    if (n == 0 || n + 16 > sizeof folder)
        return false;
    std::string probe = std::string(folder) + "$cytemp$.htm";
    bool wrote = false;
    HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        DWORD written;
        WriteFile(h, "\r\n", 2, &written, nullptr);
        CloseHandle(h);
        wrote = true;
    }
    char program[MAX_PATH] = "";
    HINSTANCE rc = FindExecutableA(probe.c_str(), folder, program);
    if (wrote)
        DeleteFileA(probe.c_str());
    if (reinterpret_cast<INT_PTR>(rc) <= 32 || !program[0])
        return false;
    strcpy(out, program);
    char upper[MAX_PATH];
    strcpy(upper, program);
    CharUpperA(upper);
    for (const char *known : {"IEXPLORE", "NETSCAPE", "MOSAIC", "AIRMOS"})
        if (strstr(upper, known))
            return true;
    return false;
}

/**********************************************************************
 * open_web_page
 *
 * Opens the address held in the string resource; when the shell cannot, runs the browser
 * with the address, the browser's path quoted (it may hold blanks).
 */
bool open_web_page(const char *browser, UINT url_string_id)
{
    char url[kResStringSize];
    lstrcpynA(url, load_res_string(url_string_id), sizeof url);
    HINSTANCE rc = g_shell_execute(g_coffer.main_window, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(rc) > 32)
        return true;
    if (!browser || !browser[0])
        return false;
    std::string command = "\"" + std::string(browser) + "\" " + url;
    return g_win_exec(command.c_str(), SW_SHOWNORMAL) > 31;
}
