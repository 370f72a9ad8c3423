/* The Folders page (4500): start, extract and add folders each as system choice, last used or
 * a folder of its own; the working, check-out and temporary folders. */
#include "pages.h"

#include <commctrl.h>
#include <prsht.h>

#include <cstdio>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "resource_ids.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"

namespace {

constexpr int kFieldLimit = 241;

/* One radio group: the first two buttons and the own-folder button with its field. */
struct folder_group {
    // CheckRadioButton is given first and own as a range and clears what lies between, so the
    // three button ids must be consecutive, with second in the middle.
    int first, second, own, field;
    // Points to the member of folder_settings the group edits, so that fill and apply serve the
    // three groups with one loop.
    folder_setting folder_settings::*member;
};
const folder_group kGroups[] = {
    {IDC_FLD_START_SYSTEM, IDC_FLD_START_LAST, IDC_FLD_START_OWN, IDC_FLD_START_DIR, &folder_settings::def_dir},
    {IDC_FLD_EXTRACT_ARCHIVE, IDC_FLD_EXTRACT_LAST, IDC_FLD_EXTRACT_OWN, IDC_FLD_EXTRACT_DIR,
     &folder_settings::extract_to},
    {IDC_FLD_ADD_ARCHIVE, IDC_FLD_ADD_LAST, IDC_FLD_ADD_OWN, IDC_FLD_ADD_DIR, &folder_settings::add_dir},
};
/* The fields the "..." buttons fill, in button order. */
const int kBrowseFields[] = {IDC_FLD_START_DIR, IDC_FLD_EXTRACT_DIR, IDC_FLD_ADD_DIR,
                             IDC_FLD_WORK_DIR, IDC_FLD_CHECKOUT_DIR, IDC_FLD_TEMP_DIR};

/* Stored modes: 2 the first button, 0 the second, 1 a folder of its own. */
int button_of_mode(const folder_group &g, int mode)
{
    // A stored mode other than 1 or 2 also falls to the second button.
    return mode == 2 ? g.first : mode == 1 ? g.own : g.second;
}
int mode_of_buttons(HWND page, const folder_group &g)
{
    if (IsDlgButtonChecked(page, g.first) == BST_CHECKED)
        return 2;
    return IsDlgButtonChecked(page, g.own) == BST_CHECKED ? 1 : 0;
}

bool s_filling;   /* the page fills its fields: no radio changes */

void fill(HWND page)
{
    s_filling = true;
    for (const folder_group &g : kGroups) {
        const folder_setting &s = g_folders.*(g.member);
        CheckRadioButton(page, g.first, g.own, button_of_mode(g, s.mode));
        // A folder stored under another mode is not shown; the field has text when the folder is
        // the group's own choice.
        SetDlgItemTextA(page, g.field, s.mode == 1 ? s.folder : "");
    }
    char text[MAX_PATH];
    settings_get_string("directories", "WorkDir", "", text, sizeof text, kSettingsFile);
    SetDlgItemTextA(page, IDC_FLD_WORK_DIR, text);
    CheckDlgButton(page, IDC_FLD_MULTIMEDIA, settings_get_int("directories", "WorkDirMultimedia", 0, kSettingsFile));
    SetDlgItemTextA(page, IDC_FLD_CHECKOUT_DIR, g_folders.check_out_base);
    SetDlgItemTextA(page, IDC_FLD_TEMP_DIR, g_folders.temp_dir);
    for (int field : kBrowseFields)
        SendDlgItemMessageA(page, field, EM_LIMITTEXT, kFieldLimit, 0);
    s_filling = false;
}

/* A temporary folder must name a drive and take a new file; 0 or the message's id. */
int check_temp_folder(const char *folder)
{
    // An empty field is accepted as no temporary folder and is not probed.
    if (!folder[0])
        return 0;
    // A network path such as \\server\temp is refused here with 515, while D:\temp goes on to the
    // probe.
    if (!(IsCharAlphaA(folder[0]) && folder[1] == ':'))
        return 515;
    char probe[MAX_PATH];
    // With 0 as the number the call really creates the file, which proves that the folder exists
    // and can be written to. The file must then be deleted.
    if (!GetTempFileNameA(folder, "cyt", 0, probe))
        return 516;
    DeleteFileA(probe);
    return 0;
}

bool apply(HWND page)
{
    char temp[MAX_PATH];
    GetDlgItemTextA(page, IDC_FLD_TEMP_DIR, temp, sizeof temp);
    // Checked before anything is stored, so a refused page leaves the settings as they were. The
    // field goes back to the stored folder and takes the focus.
    if (int message = check_temp_folder(temp)) {
        message_box_printf(0, page, MB_OK | MB_ICONEXCLAMATION, load_res_string(UINT(message)), temp);
        SetDlgItemTextA(page, IDC_FLD_TEMP_DIR, g_folders.temp_dir);
        SetFocus(GetDlgItem(page, IDC_FLD_TEMP_DIR));
        return false;
    }
    for (const folder_group &g : kGroups) {
        folder_setting &s = g_folders.*(g.member);
        s.mode = mode_of_buttons(page, g);
        // Read for mode 1 alone; under the other modes the folder stored earlier stays in the
        // setting.
        if (s.mode == 1)
            GetDlgItemTextA(page, g.field, s.folder, sizeof s.folder);
    }
    // Compared without regard to case: C:\Temp typed over c:\temp is no change and does not raise
    // temp_dir_set.
    if (lstrcmpiA(temp, g_folders.temp_dir) != 0) {
        lstrcpynA(g_folders.temp_dir, temp, sizeof g_folders.temp_dir);
        g_folders.temp_dir_set = true;
    }
    GetDlgItemTextA(page, IDC_FLD_CHECKOUT_DIR, g_folders.check_out_base, sizeof g_folders.check_out_base);
    char work[MAX_PATH];
    GetDlgItemTextA(page, IDC_FLD_WORK_DIR, work, sizeof work);
    // The working folder and its check box have no place in g_folders here, so they are written
    // straight to the settings file; the rest goes through save_folder_settings, called once
    // g_folders is complete.
    settings_write_string("directories", "WorkDir", work, kSettingsFile);
    settings_write_string("directories", "WorkDirMultimedia",
                          IsDlgButtonChecked(page, IDC_FLD_MULTIMEDIA) == BST_CHECKED ? "1" : "0", kSettingsFile);
    save_folder_settings();
    // The new start folder takes effect at once, unless it is empty or an archive is open.
    if (g_folders.def_dir.mode == 1 && g_folders.def_dir.folder[0] && !g_ops.archive_open())
        SetCurrentDirectoryA(g_folders.def_dir.folder);
    return true;
}

void on_command(HWND page, int id, int code)
{
    // The six button ids are consecutive and follow the order of kBrowseFields:
    // IDC_FLD_BROWSE_FIRST + 3 fills IDC_FLD_WORK_DIR. A new button needs both the table and the 6
    // changed.
    if (id >= IDC_FLD_BROWSE_FIRST && id < IDC_FLD_BROWSE_FIRST + 6) {
        page_browse_folder(page, kBrowseFields[id - IDC_FLD_BROWSE_FIRST]);
        return;
    }
    if (s_filling)
        return;
    for (const folder_group &g : kGroups) {
        // Typing a folder selects the group's own-folder button. The test for length matters: the
        // branch below empties the field, which sends EN_CHANGE again, and without the test that
        // would undo the user's click.
        if (id == g.field && code == EN_CHANGE && GetWindowTextLengthA(GetDlgItem(page, g.field)) > 0)
            CheckRadioButton(page, g.first, g.own, g.own);
        else if ((id == g.first || id == g.second) && code == BN_CLICKED)
            SetDlgItemTextA(page, g.field, "");
    }
}

}  // namespace

INT_PTR CALLBACK folders_page_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dialog_common_messages(hwnd, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG:
        page_init(hwnd, lp);
        fill(hwnd);
        return TRUE;
    case WM_COMMAND:
        on_command(hwnd, LOWORD(wp), HIWORD(wp));
        return TRUE;
    case WM_NOTIFY:
        switch (reinterpret_cast<NMHDR *>(lp)->code) {
        case PSN_APPLY:
            // A false from apply is passed on as the page's answer, so the sheet learns that the
            // temporary folder was refused.
            page_result(hwnd, apply(hwnd));
            return TRUE;
        case PSN_HELP:
            show_help(hwnd, HELP_CONTEXT, 40);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
