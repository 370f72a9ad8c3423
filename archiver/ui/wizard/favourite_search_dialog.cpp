/* Dialog 5400, the classic interface's twin of the setup page "SETUP_WIZSEARCH": the favourite
 * Zip folders found by a quick search of the usual download folders or by a walk of the hard
 * disks, for the file type chosen in its filter box (stored as [Coffer] "FilterIndex"). */
#include "wizard_internal.h"

#include <cstdio>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/paths/paths.h"
#include "resource_ids.h"
#include "archiver/core/settings/settings.h"

constexpr int kFilterCount = 6;

static void set_running(HWND dialog, bool running)
{
    for (int id : {IDOK, IDC_WIZ_SEARCH_FULL, IDC_WIZ_SEARCH_QUICK, IDC_WIZ_FAV_FILTER})
        EnableWindow(GetDlgItem(dialog, id), !running);
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    if (running)
        SetPropA(cancel, kCancelProperty, reinterpret_cast<HANDLE>(1));
    else
        RemovePropA(cancel, kCancelProperty);
}

/* OK: the filter is stored, the search runs, the favourites are stored and counted (9041). */
static void run_search(HWND dialog)
{
    const int chosen = int(SendDlgItemMessageA(dialog, IDC_WIZ_FAV_FILTER, CB_GETCURSEL, 0, 0));
    if (chosen >= 0)
        settings_write_int("Coffer", "FilterIndex", chosen + 1, kSettingsFile);
    folder_search s;
    s.pattern = wizard_current_filter().patterns;
    const bool full = IsDlgButtonChecked(dialog, IDC_WIZ_SEARCH_FULL) == BST_CHECKED;
    set_running(dialog, true);
    const bool completed = favourite_search_run(dialog, full, &s);
    if (!IsWindow(dialog))
        return;
    set_running(dialog, false);
    if (!completed) {
        EndDialog(dialog, IDCANCEL);
        return;
    }
    search_store_favourites(dialog, s);
    char text[300];
    snprintf(text, sizeof text, load_res_string(9041), g_wiz_options.favourites.count);
    message_box(0, dialog, text, MB_OK | MB_ICONINFORMATION);
    EndDialog(dialog, IDOK);
}

static INT_PTR CALLBACK favourite_search_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        fill_filter_combo(dialog, IDC_WIZ_FAV_FILTER, kFilterCount, 1);
        CheckRadioButton(dialog, IDC_WIZ_SEARCH_FULL, IDC_WIZ_SEARCH_QUICK, IDC_WIZ_SEARCH_FULL);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
            if (!favourite_search_running())
                run_search(dialog);
            return TRUE;
        case IDCANCEL:
            if (favourite_search_running())
                favourite_search_ask_stop(dialog);
            else
                EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

/**********************************************************************
 * favourite_search_dialog
 */
bool favourite_search_dialog(HWND owner)
{
    wizard_load_options();
    const WORD saved_topic = g_coffer.help_topic;
    g_coffer.help_topic = 211;
    INT_PTR r = run_dialog(g_coffer.instance, IDD_WIZ_FAVOURITE_SEARCH, owner, favourite_search_proc);
    g_coffer.help_topic = saved_topic;
    return r == IDOK;
}
