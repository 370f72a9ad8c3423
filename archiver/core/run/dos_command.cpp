/* Running an external DOS command through the stub "cy.com", which runs it and writes its exit
 * code into a status file; the window waits as for any program. */
#include "run.h"
#include "run_int.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bars/status_bar.h"
#include "coffer.h"
#include "common/common.h"
#include "common/services.h"
#include "hooks/ops_hooks.h"
#include "paths/paths.h"

char g_dos_status_file[MAX_PATH];

namespace {

constexpr int kDosCommandMax = 127;
constexpr int kStatusUnreadable = 220;

const char *s_status_file;   /* the file the running command's stub writes */

/* The stub writes its status file whole (renamed into place), so any content means done. */
bool status_file_written(void)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    return s_status_file && GetFileAttributesExA(s_status_file, GetFileExInfoStandard, &data) &&
           (data.nFileSizeLow || data.nFileSizeHigh);
}

/* The first four characters as a decimal number; 220 when missing, empty or not a number. */
int read_status_file(const char *path)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return kStatusUnreadable;
    char text[5] = {};
    DWORD n = 0;
    ReadFile(h, text, 4, &n, nullptr);
    CloseHandle(h);
    if (n == 0 || text[0] < '0' || text[0] > '9')
        return kStatusUnreadable;
    return atoi(text);
}

}  // namespace

/**********************************************************************
 * run_dos_command_line
 *
 * "<program folder>cy.com ,<status file> <command>", minimised or normal, waited for. The
 * exit status from the status file (220 unreadable); -1 when it did not run.
 */
int run_dos_command_line(const char *command, bool minimised)
{
    if (int(strlen(command)) > kDosCommandMax) {
        message_box_printf(0, g_coffer.main_window, MB_ICONEXCLAMATION, load_res_string(395), command);
        return -1;
    }
    char status_file[MAX_PATH];
    bool own_status = !g_dos_status_file[0];
    if (own_status) {
        char folder[MAX_PATH];
        if (g_coffer.temp_prefix[0])
            lstrcpynA(folder, g_coffer.temp_prefix, sizeof folder);
        else
            GetTempPathA(sizeof folder, folder);
        if (!GetTempFileNameA(folder, "cys", 0, status_file)) {
            message_box(0, g_coffer.main_window, load_res_string(559), MB_ICONEXCLAMATION);
            return -1;
        }
    } else {
        lstrcpynA(status_file, g_dos_status_file, sizeof status_file);
        DeleteFileA(status_file);
    }
    /* the stub reads a quoted status file whole (a temporary folder may hold blanks) */
    std::string status_arg = status_file;
    if (status_arg.find(' ') != std::string::npos)
        status_arg = "\"" + status_arg + "\"";
    std::string line = std::string(g_program_folder) + "cy.com ," + status_arg + " " + command;
    log_printf("%s", line.c_str());

    std::string program, arguments;
    split_program_and_arguments(command, &program, &arguments);
    const char *name = file_name_part(program.c_str());
    char status[MAX_PATH + 64];
    snprintf(status, sizeof status, load_res_string(396), name);
    if (g_status.window())
        g_status.set_text(0, status);
    busy_begin();

    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = WORD(minimised ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL);
    PROCESS_INFORMATION pi = {};
    int result = -1;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr, &si,
                        &pi)) {
        message_box(0, g_coffer.main_window, load_res_string(559), MB_ICONEXCLAMATION);
    } else {
        CloseHandle(pi.hThread);
        UINT tag = g_coffer.main_window ? start_process_waiter(pi.hProcess) : 0;
        if (tag) {
            WaitForInputIdle(pi.hProcess, 10000);
            const char *saved = s_status_file;
            s_status_file = status_file;
            wait_for_run(tag, pi.dwProcessId, name, run_wait_dos, status_file_written);
            s_status_file = saved;
        } else if (!g_coffer.main_window) {
            WaitForSingleObject(pi.hProcess, INFINITE);
        }
        /* the status file is written last; wait for the stub itself to be gone */
        WaitForSingleObject(pi.hProcess, 10000);
        CloseHandle(pi.hProcess);
        result = read_status_file(status_file);
    }
    busy_end();
    if (g_status.window())
        g_status.show_selection_summary();
    if (g_coffer.main_window)
        EnableMenuItem(GetMenu(g_coffer.main_window), 29, MF_BYCOMMAND | MF_ENABLED);
    if (own_status)
        DeleteFileA(status_file);
    return result;
}

/**********************************************************************
 * run_dos_command
 *
 * The prepared archiver command (g_coffer.command) of the open archive.
 */
int run_dos_command(bool minimised)
{
    if (!g_ops.archive_open())
        return -1;
    return run_dos_command_line(g_coffer.command, minimised);
}
