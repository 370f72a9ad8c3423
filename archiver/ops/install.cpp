/* Install: the open archive extracted into a temporary install folder of its own and its setup
 * program started from there (by its full name, quoted); the folder is removed once the program
 * (and any "_isdel.exe" it left running) has ended, unless the user stops waiting. Change
 * tracking belongs to the setup-support library (tracking_available and its steps in
 * archiver/ui): without it the tracking box stays hidden; when the box is ticked its save runs
 * before the setup program starts and its post-setup step (or, when asked, its change viewer)
 * once it has ended. */
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/common/services.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/paths/paths.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"
#include "archiver/ui/ui.h"
#include "ops.h"
#include "whole_archive.h"

namespace {

constexpr int kDialog = 1200;
constexpr int kText = 1201, kTrack = 1202, kTrackText = 1203, kHelp = 1204, kMinimize = 1208;
/* the library's change viewer instead of its plain post-setup step; only with tracking ticked */
constexpr int kViewChanges = 17300;

bool s_installing = false;

struct install_request {
    std::string text;
    bool minimize = false;
    bool track = false;
    bool view_changes = false;
};

INT_PTR CALLBACK install_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp)
{
    install_request *rq = static_cast<install_request *>(GetPropA(dialog, "Install"));
    switch (msg) {
    case WM_INITDIALOG: {
        rq = reinterpret_cast<install_request *>(lp);
        SetPropA(dialog, "Install", rq);
        SetPropA(dialog, kDialogTemplateProperty, reinterpret_cast<HANDLE>(UINT_PTR(kDialog)));
        SetDlgItemTextA(dialog, kText, rq->text.c_str());
        CheckDlgButton(dialog, kMinimize, g_options.install_minimize ? BST_CHECKED : BST_UNCHECKED);
        bool tracking = tracking_available();
        ShowWindow(GetDlgItem(dialog, kTrack), tracking ? SW_SHOW : SW_HIDE);
        ShowWindow(GetDlgItem(dialog, kTrackText), tracking ? SW_SHOW : SW_HIDE);
        CheckDlgButton(dialog, kTrack, tracking ? BST_CHECKED : BST_UNCHECKED);
        ShowWindow(GetDlgItem(dialog, kViewChanges), tracking ? SW_SHOW : SW_HIDE);
        EnableWindow(GetDlgItem(dialog, kViewChanges), tracking);
        if (tracking)
            SetDlgItemTextA(dialog, kTrackText, load_res_string(492));
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
            rq->minimize = IsDlgButtonChecked(dialog, kMinimize) == BST_CHECKED;
            rq->track = IsWindowVisible(GetDlgItem(dialog, kTrack)) && IsDlgButtonChecked(dialog, kTrack) == BST_CHECKED;
            rq->view_changes = rq->track && IsDlgButtonChecked(dialog, kViewChanges) == BST_CHECKED;
            g_options.install_minimize = rq->minimize;
            EndDialog(dialog, IDOK);
            return TRUE;
        case kTrack:
            EnableWindow(GetDlgItem(dialog, kViewChanges), IsDlgButtonChecked(dialog, kTrack) == BST_CHECKED);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case kHelp: show_help(dialog, HELP_CONTEXT, 1204); return TRUE;
        }
        break;
    case WM_DESTROY:
        RemovePropA(dialog, "Install");
        RemovePropA(dialog, kDialogTemplateProperty);
        break;
    }
    return FALSE;
}

/* Waits for the process with the window's messages dispatched; true when it ended. */
bool wait_for_process(HANDLE process, DWORD milliseconds)
{
    DWORD start = GetTickCount();
    for (;;) {
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds)
            return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        DWORD r = MsgWaitForMultipleObjects(1, &process, FALSE, milliseconds - elapsed, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0)
            return true;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

/* Starts the program by its full name, quoted, from its folder. */
HANDLE start_setup(const std::string &program, const std::string &folder)
{
    std::string command = "\"" + program + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    output_log_printf(load_res_string(21121), program.c_str());
    return pi.hProcess;
}

void remove_folder_tree(const char *folder)
{
    delete_folder_contents(folder);
    RemoveDirectoryA(folder);
}

/* While the program runs, 681 (497 when its changes are tracked; OK waits on, Cancel leaves the
 * folder: false). */
bool wait_for_program(HWND owner, HANDLE process, const char *name, const char *folder, bool tracked)
{
    char text[900];
    snprintf(text, sizeof text, load_res_string(tracked ? 497 : 681), name);
    while (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
        if (message_box(0, owner, text, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
            message_box_printf(0, owner, MB_ICONINFORMATION, load_res_string(543), folder);
            return false;
        }
        wait_for_process(process, 30000);
    }
    return true;
}

/* The helper some setup programs leave behind to delete their files once they have ended
 * ("_isdel.exe"): a handle to wait on while one still runs, else null. */
HANDLE running_setup_helper(void)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return nullptr;
    HANDLE found = nullptr;
    PROCESSENTRY32 pe = {};
    pe.dwSize = sizeof pe;
    for (BOOL more = Process32First(snapshot, &pe); more && !found; more = Process32Next(snapshot, &pe)) {
        if (_stricmp(file_name_part(pe.szExeFile), "_isdel.exe") != 0)
            continue;
        found = OpenProcess(SYNCHRONIZE, FALSE, pe.th32ProcessID);
        if (found && WaitForSingleObject(found, 0) != WAIT_TIMEOUT) {   /* already ended */
            CloseHandle(found);
            found = nullptr;
        }
    }
    CloseHandle(snapshot);
    return found;
}

/* Before the clean-up: the setup program, then any "_isdel.exe" it left running, must end. */
bool wait_before_clean_up(HWND owner, HANDLE process, const std::string &program, const char *folder, bool tracked)
{
    if (!wait_for_program(owner, process, file_name_part(program.c_str()), folder, tracked))
        return false;
    while (HANDLE helper = running_setup_helper()) {
        bool ended = wait_for_program(owner, helper, "_isdel.exe", folder, tracked);
        CloseHandle(helper);
        if (!ended)
            return false;
    }
    return true;
}

/* The install after OK: the folder, the tracking's save, the extraction, the setup program and
 * the clean-up, with the post-setup step once the program has ended. */
void install_run(HWND owner, const install_request &rq)
{
    const current_archive &a = g_current_archive;
    char folder[MAX_PATH] = "";
    std::string program;
    if (a.run_directly) {
        program = a.path;
        folder_of_path(a.path, folder);
    } else {
        char setup[MAX_PATH];
        if (!make_install_folder(folder)) {
            message_box(0, owner, load_res_string(358), MB_ICONEXCLAMATION);
            return;
        }
        if (!safe_target_path(folder, a.setup_program, setup)) {
            remove_folder_tree(folder);
            return;
        }
        program = setup;
    }
    /* the library saves the configuration before anything is extracted or run; the first tracked
     * install says once what the user should know about it */
    if (rq.track && !settings_get_int("Coffer", "NoInstallCaution", 0, kSettingsFile)) {
        message_box(0, owner, load_res_string(1277), MB_ICONINFORMATION);
        settings_write_int("Coffer", "NoInstallCaution", 1, kSettingsFile);
    }
    bool tracked = false;
    if (rq.track && !tracking_before_setup(owner, program.c_str(), &tracked)) {
        if (!a.run_directly)
            remove_folder_tree(folder);
        return;
    }
    if (!a.run_directly) {
        output_log_printf(load_res_string(531), folder);
        char status[MAX_PATH + 100];
        snprintf(status, sizeof status, load_res_string(498), folder);
        if (g_coffer.hooks.set_status_text)
            g_coffer.hooks.set_status_text(status);
        if (!extract_all_entries(folder, true)) {
            remove_folder_tree(folder);
            return;
        }
    }
    if (rq.minimize && g_coffer.main_window)
        ShowWindow(g_coffer.main_window, SW_MINIMIZE);
    HANDLE process = start_setup(program, folder);
    if (!process) {
        DWORD error = GetLastError();
        if (rq.minimize && g_coffer.main_window)
            ShowWindow(g_coffer.main_window, SW_RESTORE);
        SetLastError(error);
        show_last_error_box(owner);
        if (!a.run_directly)
            remove_folder_tree(folder);
        return;
    }
    bool clean = wait_before_clean_up(owner, process, program, folder, tracked);
    if (rq.minimize && g_coffer.main_window)
        ShowWindow(g_coffer.main_window, SW_RESTORE);
    if (clean && !a.run_directly)
        remove_folder_tree(folder);
    /* a program the user stopped waiting for is not followed: its changes are not recorded */
    if (tracked && clean)
        tracking_after_setup(owner, process, rq.view_changes);
    CloseHandle(process);
}

}  // namespace

bool make_install_folder(char *folder)
{
    for (int n = 0; n < 100; n++) {
        char number[8] = "";
        if (n)
            snprintf(number, sizeof number, "%d", n);
        snprintf(folder, MAX_PATH, "%s%s%s", g_coffer.temp_prefix, "install", number);
        if (CreateDirectoryA(folder, nullptr))
            return true;
    }
    folder[0] = '\0';
    return false;
}

/**********************************************************************
 * install_command
 */
void install_command(HWND owner)
{
    const current_archive &a = g_current_archive;
    if (!a.type || a.listing || s_installing)
        return;
    if (a.own_installation) {
        message_box(0, owner, load_res_string(490), MB_ICONEXCLAMATION);
        return;
    }
    if (!a.run_directly && (strchr(a.setup_program, '\\') || strchr(a.setup_program, '/'))) {
        message_box(0, owner, load_res_string(605), MB_ICONEXCLAMATION);
        return;
    }
    if (!a.run_directly && !a.setup_program[0])
        return;
    install_request rq;
    char text[900];
    snprintf(text, sizeof text, load_res_string(a.run_directly ? 910 : 491),
             a.run_directly ? file_name_part(a.path) : a.setup_program);
    rq.text = text;
    if (DialogBoxParamA(g_coffer.instance, MAKEINTRESOURCEA(kDialog), owner, install_proc,
                        reinterpret_cast<LPARAM>(&rq)) != IDOK)
        return;

    s_installing = true;
    install_run(owner, rq);
    if (g_coffer.hooks.set_status_text)
        g_coffer.hooks.set_status_text("");
    s_installing = false;
}

bool install_running(void)
{
    return s_installing;
}
