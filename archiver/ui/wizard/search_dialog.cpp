/* The search dialog (8600) of the list page: the hard disks of this PC, the favourite folders,
 * one drive, or a file chosen in the file dialog. While a search runs the choices are disabled,
 * Cancel stops it (after 9028) and the progress texts name the folder being searched. */
#include "wizard_internal.h"

#include <commdlg.h>

#include <cstdio>
#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "resource_ids.h"
#include "archiver/core/settings/settings.h"

// Runs the modal search dialog and leaves what it finds in g_found, returning whether a result was
// accepted. Two entry functions set the text and the repeat flag, then open different templates on
// one dialog procedure. OK starts the walk inside its own message handler; the stop callback pumps
// messages between folders, so the same procedure is entered again while the walk is still on the
// stack. The static flags carry state between those two levels: one blocks a second start, the
// other carries a confirmed Cancel back to the walk.
static bool s_running, s_stop;
static HWND s_dialog;
// Kept between dialogs, so the drive last searched is preselected the next time.
static char s_last_drive = 'C';
static UINT s_message_id;
static bool s_repeat;   /* start the last search at once */

// Called by search_walk_tree before each folder. The window is tested after the pump, because a
// dispatched message may have destroyed the dialog.
static bool dialog_stop(folder_search *)
{
    pump_messages_during_operation(nullptr, 0);
    return s_stop || !IsWindow(s_dialog);
}

static void dialog_progress(folder_search *s, const char *folder)
{
    char text[MAX_PATH + 64];
    // The walk counts a folder before it reports it, so the number includes the one named below.
    snprintf(text, sizeof text, load_res_string(9026), s->folders, s->files ? int(s->files->size()) : 0);
    SetDlgItemTextA(s_dialog, IDC_WIZ_SEARCH_COUNT, text);
    snprintf(text, sizeof text, load_res_string(9027), folder);
    SetDlgItemTextA(s_dialog, IDC_WIZ_SEARCH_FOLDER, text);
}

/* Walks `roots`; the found list becomes the result (kind 2 or 4). False when stopped. */
static bool run_search(HWND dialog, const std::vector<std::string> &roots, int kind)
{
    // These are not enabled again here: the caller ends the dialog whether the walk completes or
    // is stopped.
    for (int id : {IDC_WIZ_FIND_DISKS, IDC_WIZ_FIND_FAVOURITES, IDC_WIZ_FIND_DRIVE, IDC_WIZ_FIND_DRIVES,
                   IDC_WIZ_FIND_BROWSE, IDOK})
        EnableWindow(GetDlgItem(dialog, id), FALSE);
    // Collected locally, so a stopped search leaves the previous g_found untouched.
    std::vector<found_archive> files;
    folder_search s;
    s.pattern = wizard_current_filter().patterns;
    s.files = &files;
    s.stop = dialog_stop;
    s.progress = dialog_progress;
    s_running = true;
    s_stop = false;
    SetPropA(GetDlgItem(dialog, IDCANCEL), kCancelProperty, reinterpret_cast<HANDLE>(1));
    bool completed = true;
    for (const std::string &root : roots)
        if (!(completed = search_walk_tree(root, true, &s)))
            break;
    s_running = false;
    // The dialog may have gone while messages were being pumped.
    if (IsWindow(dialog))
        RemovePropA(GetDlgItem(dialog, IDCANCEL), kCancelProperty);
    if (!completed)
        return false;
    g_found.rows = files;
    g_found.kind = kind;
    g_found.search_roots = roots;
    sort_found_archives(&g_found.rows, g_found.sort_column, g_found.reverse);
    g_found.current = true;
    return true;
}

/* The file dialog (title 9030, filter 9049, "*.zip" and "ZIP" by default). */
static bool choose_file(HWND dialog)
{
    char filter[128];
    // Copies at most 111 characters and a null, which leaves room for the pattern appended below.
    lstrcpynA(filter, load_res_string(9049), sizeof filter - 16);
    size_t n = strlen(filter);
    // A filter is a text and a pattern, each ended by a null, with one more null closing the list.
    // With a text of 20 characters the pattern starts at offset 21 and the two nulls fall at 26
    // and 27.
    memcpy(filter + n + 1, "*.zip\0\0", 7);
    char title[128];
    lstrcpynA(title, load_res_string(9030), sizeof title);
    char path[MAX_PATH] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrTitle = title;
    ofn.lpstrDefExt = "ZIP";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ofn))
        return false;
    g_found.rows.clear();
    const char *slash = strrchr(path, '\\');
    // "C:\a\b.zip" splits into the folder "C:\a" and the name "b.zip", which then serves as the
    // search pattern.
    std::string folder(path, slash ? size_t(slash - path) : 0);
    std::vector<found_archive> all;
    find_archives_in_folder(folder.c_str(), slash ? slash + 1 : path, &all);
    g_found.rows = all;
    g_found.kind = 3;
    g_found.current = true;
    return true;
}

static INT_PTR CALLBACK search_dialog_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        s_dialog = dialog;
        char text[600];
        snprintf(text, sizeof text, load_res_string(s_message_id), wizard_current_filter().name.c_str());
        SetDlgItemTextA(dialog, IDC_WIZ_FIND_TEXT, text);
        // Only a repeat after a one-drive result (kind 4) starts with the drive choice; otherwise
        // the hard disks are checked.
        const bool one_drive = s_repeat && g_found.kind == 4;
        CheckRadioButton(dialog, IDC_WIZ_FIND_DISKS, IDC_WIZ_FIND_DRIVE, one_drive ? IDC_WIZ_FIND_DRIVE : IDC_WIZ_FIND_DISKS);
        HWND combo = GetDlgItem(dialog, IDC_WIZ_FIND_DRIVES);
        for (const std::string &root : search_drive_roots(26)) {
            int i = int(SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(root.c_str())));
            if (root[0] == s_last_drive)
                SendMessageA(combo, CB_SETCURSEL, i, 0);
        }
        // No selection means the remembered drive is not in the list, so the first entry is taken.
        if (SendMessageA(combo, CB_GETCURSEL, 0, 0) < 0)
            SendMessageA(combo, CB_SETCURSEL, 0, 0);
        // Posted rather than sent, so the search starts only after this initialisation has
        // returned.
        if (s_repeat)
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK: {
            // A second OK can arrive through the pump while the first is still walking.
            if (s_running)
                return TRUE;
            if (IsDlgButtonChecked(dialog, IDC_WIZ_FIND_FAVOURITES) == BST_CHECKED) {
                found_list_fill_from_favourites();
                EndDialog(dialog, IDOK);
                return TRUE;
            }
            std::vector<std::string> roots;
            int kind = 2;
            if (IsDlgButtonChecked(dialog, IDC_WIZ_FIND_DRIVE) == BST_CHECKED) {
                char drive[8] = "";
                GetDlgItemTextA(dialog, IDC_WIZ_FIND_DRIVES, drive, sizeof drive);
                // With no drive to search the dialog simply stays open.
                if (!drive[0])
                    return TRUE;
                s_last_drive = drive[0];
                roots.push_back(drive);
                kind = 4;
            } else {
                // These roots end at the SearchMaxDrive setting, while the drive list offers
                // everything up to Z:.
                roots = g_search_disk_roots();
            }
            bool done = run_search(dialog, roots, kind);
            if (IsWindow(dialog))
                EndDialog(dialog, done ? IDOK : IDCANCEL);
            return TRUE;
        }
        case IDC_WIZ_FIND_BROWSE:
            if (choose_file(dialog))
                EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            if (s_running) {
                // Only the flag is set. The walk sees it before its next folder and unwinds to the
                // OK case, which ends the dialog with IDCANCEL; after No the walk goes on.
                if (message_box(0, dialog, load_res_string(9028), MB_YESNO | MB_ICONQUESTION) == IDYES)
                    s_stop = true;
                return TRUE;
            }
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

/**********************************************************************
 * search_dialog
 */
bool search_dialog(HWND owner, UINT message_id)
{
    s_message_id = message_id;
    s_repeat = false;
    // The dialog is modal, so the help topic is replaced just for its duration and then put back.
    const WORD saved_topic = g_wizard.help_override;
    g_wizard.help_override = 20008;
    INT_PTR r = run_dialog(g_coffer.instance, IDD_WIZ_SEARCH, owner, search_dialog_proc);
    g_wizard.help_override = saved_topic;
    return r == IDOK;
}

/**********************************************************************
 * search_dialog_repeat
 *
 * After the filter changed: the same kind of search again, started without a click, in the
 * dialog that replaces the results (8800).
 */
bool search_dialog_repeat(HWND owner)
{
    s_message_id = 693;
    s_repeat = true;
    const WORD saved_topic = g_wizard.help_override;
    g_wizard.help_override = 20008;
    INT_PTR r = run_dialog(g_coffer.instance, IDD_WIZ_SEARCH_AGAIN, owner, search_dialog_proc);
    g_wizard.help_override = saved_topic;
    s_repeat = false;
    return r == IDOK;
}
