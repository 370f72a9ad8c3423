/* The wizard's hooks into the window and its program seams (starting programs, opening and
 * extracting through the archive operations), which tests replace. */
#include "wizard.h"

#include "wizard_internal.h"

#include <cstdio>

#include "archiver/ops/ops.h"
#include "archiver/ui/setup/setup_wizard.h"
#include "archiver/ui/ui.h"
#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/hooks/ops_hooks.h"

static HANDLE s_started_process;   /* the last program started, until taken */

HANDLE wizard_take_started_process(void)
{
    HANDLE process = s_started_process;
    s_started_process = nullptr;
    return process;
}

/* CreateProcess with the application's full name, so that no other program of that name on the
 * search path or in the current folder is taken. */
static bool start_program(const char *application, const char *command_line)
{
    char line[2 * MAX_PATH + 8];
    lstrcpynA(line, command_line, sizeof line);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(application, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    if (s_started_process)
        CloseHandle(s_started_process);
    s_started_process = pi.hProcess;
    return true;
}

static bool open_archive(const char *path)
{
    char quoted[MAX_PATH + 3];
    snprintf(quoted, sizeof quoted, "\"%s\"", path);
    return g_ops.open_file(quoted, false);
}

static bool extract_all(const char *folder, bool overwrite)
{
    CreateDirectoryA(folder, nullptr);
    bool failed = true;
    extract_entries(false, nullptr, folder, true, overwrite, &failed);
    return !failed && !g_stop_requested;
}

static int display_bits(void)
{
    HDC screen = GetDC(nullptr);
    int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return bits;
}

wizard_seams g_wizard_seams = {start_program, open_archive, extract_all, display_bits};

void wizard_reset_seams(void)
{
    g_wizard_seams = {start_program, open_archive, extract_all, display_bits};
}

/**********************************************************************
 * wizard_install
 */
void wizard_install(void)
{
    g_ops.wizard = wizard_run;
    g_setup_wizard_branch = setup_run_wizard;
    g_about_wizard_picture = about_bitmap_show;
    g_ops.wizard_may_run = [] {
        if (g_coffer.chicago || g_coffer.win_nt)
            return true;
        message_box(0, g_coffer.main_window, load_res_string(9056), MB_OK | MB_ICONEXCLAMATION);
        return false;
    };
    g_ops.wizard_confirm_switch = [] { return wizard_confirm_mode_switch(g_coffer.main_window) != 0; };
    /* File/Favourites: the favourites dialog; the chosen archive opens and its folder is offered */
    static void (*s_open_dialog)(HWND, bool) = g_ops.open_dialog;
    s_open_dialog = g_ops.open_dialog;
    g_ops.open_dialog = [](HWND owner, bool favourites) {
        if (!favourites) {
            s_open_dialog(owner, false);
            return;
        }
        char path[MAX_PATH];
        if (favorites_choose_archive(owner, path) && g_wizard_seams.open_archive(path))
            offer_folder_to_favourites(owner, path);
    };
}
