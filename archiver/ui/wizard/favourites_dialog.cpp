/* The classic interface's "Carpetas Favoritos Zip" dialog (11000): the archives of the favourite
 * Zip folders in the found-archive list, opened with "Abrir"; the search dialog and the options
 * sheet's first two pages are reached from it. */
#include "wizard_internal.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/common/common.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "resource_ids.h"

#include "archiver/core/paths/paths.h"
#include "archiver/core/settings/settings.h"

// Runs the modal archive list and returns the picked path to favorites_choose_archive through
// s_chosen. The handlers refill g_found, then show_list copies it into the control, selects a row
// and refreshes the caption and the OK button. g_found and g_wiz_options are shared with the list
// and search code, so the options are loaded before the dialog starts: WM_INITDIALOG already reads
// the favourites count.
static char s_chosen[MAX_PATH];
constexpr UINT WM_WIZ_FIRST_SEARCH = WM_APP + 40;
constexpr int kFilterCount = 6;

// Derives the OK button and the caption from the current selection and g_found. sort_column
// indexes sort_texts directly, so it has to stay within 0 to 2.
static void update_state(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_WIZ_FOUND_LIST);
    const bool selected = !found_list_get_selection(list).empty();
    EnableWindow(GetDlgItem(dialog, IDOK), selected);
    static const UINT sort_texts[] = {9064, 9063, 9065};
    const UINT list_text = g_found.kind == 1 ? 9061 : g_found.kind == 3 ? 9062 : 9060;
    std::string caption = std::string(load_res_string(list_text)) + load_res_string(sort_texts[g_found.sort_column]);
    // With no favourites at all the ordinary caption stays; text 772 replaces it only when folders
    // exist but gave no rows.
    if (g_found.kind == 1 && g_found.rows.empty() && g_wiz_options.favourites.count > 0) {
        /* favourites, but none of them holds a file of the chosen type */
        char text[300];
        snprintf(text, sizeof text, load_res_string(772), wizard_current_filter().name.c_str());
        caption = text;
    }
    SetDlgItemTextA(dialog, IDC_WIZ_LIST_CAPTION, caption.c_str());
}

// The rows go in first, because the selection is set in the control and update_state then reads it
// back. An empty `select` equals no full path, so the first row gets selected.
static void show_list(HWND dialog, const std::string &select)
{
    HWND list = GetDlgItem(dialog, IDC_WIZ_FOUND_LIST);
    found_list_show(list);
    found_list_select_path(list, select);
    update_state(dialog);
}

/* Another file type: the favourites are listed again; search results are searched for again
 * after 694 (they were found by the old type). */
static void filter_changed(HWND dialog)
{
    const int chosen = int(SendDlgItemMessageA(dialog, IDC_WIZ_FAV_FILTER, CB_GETCURSEL, 0, 0));
    if (chosen < 0)
        return;
    // The combo counts from 0 and the setting from 1: the third entry, index 2, is stored as 3.
    // This has to precede wizard_current_filter and the refill, which both read the setting back.
    settings_write_int("Coffer", "FilterIndex", chosen + 1, kSettingsFile);
    if (g_found.kind == 2 || g_found.kind == 4) {
        char text[400];
        snprintf(text, sizeof text, load_res_string(694), wizard_current_filter().name.c_str());
        // If the user declines, or the repeated search returns false, the rows on show stay as
        // they are while the new filter remains stored.
        if (message_box(0, dialog, text, MB_YESNO | MB_ICONQUESTION) == IDYES && search_dialog_repeat(dialog))
            show_list(dialog, "");
        return;
    }
    found_list_fill_from_favourites();
    show_list(dialog, "");
}

static INT_PTR CALLBACK favourites_dialog_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp)
{
    HWND list = GetDlgItem(dialog, IDC_WIZ_FOUND_LIST);
    switch (msg) {
    case WM_INITDIALOG: {
        fill_filter_combo(dialog, IDC_WIZ_FAV_FILTER, kFilterCount, 1);
        found_list_fill_from_favourites();
        // The archive now open is preselected when it is among the rows; otherwise the first row
        // is.
        const char *current = g_ops.archive_open() ? g_ops.archive_path() : "";
        show_list(dialog, current ? current : "");
        /* no favourite folder yet: the favourite-folder search first, once the dialog shows */
        if (g_wiz_options.favourites.count == 0)
            PostMessageA(dialog, WM_WIZ_FIRST_SEARCH, 0, 0);
        return TRUE;
    }
    case WM_WIZ_FIRST_SEARCH:
        pump_messages_during_operation(nullptr, 0);
        // The nested dialog runs its own message loop, so this window is checked again before use.
        // The combo is refilled because that dialog may have stored another FilterIndex.
        if (favourite_search_dialog(dialog) && IsWindow(dialog)) {
            fill_filter_combo(dialog, IDC_WIZ_FAV_FILTER, kFilterCount, 1);
            found_list_fill_from_favourites();
            show_list(dialog, "");
        }
        return TRUE;
    case WM_NOTIFY: {
        const NMHDR *hdr = reinterpret_cast<const NMHDR *>(lp);
        if (hdr->idFrom != IDC_WIZ_FOUND_LIST)
            break;
        // A double click counts only while OK is enabled, that is, with a row selected. IDOK is
        // posted so that the notification returns before the dialog ends.
        if (hdr->code == LVN_ITEMCHANGED)
            update_state(dialog);
        else if (hdr->code == NM_DBLCLK && IsWindowEnabled(GetDlgItem(dialog, IDOK)))
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        else if (hdr->code == LVN_COLUMNCLICK)
            found_list_column_click(list, reinterpret_cast<const NMLISTVIEW *>(lp)->iSubItem);
        // Reached by each notification from the list, so the caption also follows a column click
        // that changed the sort.
        update_state(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_WIZ_FAV_FILTER:
            if (HIWORD(wp) == CBN_SELCHANGE)
                filter_changed(dialog);
            return TRUE;
        case IDOK: {
            std::string path = found_list_get_selection(list);
            if (path.empty())
                return TRUE;
            // The file may have disappeared since the folder was read; the dialog then stays open
            // for another choice.
            if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
                char text[MAX_PATH + 64];
                snprintf(text, sizeof text, load_res_string(314), path.c_str());
                message_box(0, dialog, text, MB_OK | MB_ICONEXCLAMATION);
                return TRUE;
            }
            const int filter = int(SendDlgItemMessageA(dialog, IDC_WIZ_FAV_FILTER, CB_GETCURSEL, 0, 0));
            if (filter >= 0)
                settings_write_int("Coffer", "FilterIndex", filter + 1, kSettingsFile);
            // Copied before EndDialog because `path` is local to this handler, while the caller
            // reads the result after the dialog has closed.
            lstrcpynA(s_chosen, path.c_str(), sizeof s_chosen);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDC_WIZ_OPTIONS:
            // Changed options can alter the favourite folders, so only a list built from them is
            // refilled; search results are left alone.
            if (wizard_options_sheet(dialog, false) && g_found.kind == 1) {
                found_list_fill_from_favourites();
                show_list(dialog, found_list_get_selection(list));
            }
            return TRUE;
        case IDC_WIZ_SEARCH:
            if (search_dialog(dialog, 693))
                show_list(dialog, "");
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

/**********************************************************************
 * favorites_choose_archive
 *
 * Dialog 11000; 1 with the chosen archive's path in `path`.
 */
int favorites_choose_archive(HWND owner, char *path)
{
    wizard_load_options();
    // Cleared so that a path from an earlier call can't be returned.
    s_chosen[0] = '\0';
    const WORD saved_topic = g_coffer.help_topic;
    g_coffer.help_topic = 213;
    INT_PTR r = run_dialog(g_coffer.instance, IDD_WIZ_FAVOURITES, owner, favourites_dialog_proc);
    g_coffer.help_topic = saved_topic;
    // Saved on cancel too, since option changes made from the dialog don't depend on an archive
    // being chosen.
    if (g_wiz_options.changed)
        wizard_save_options();
    if (r != IDOK || !s_chosen[0])
        return 0;
    // `path` needs room for MAX_PATH characters; it is left untouched when 0 is returned.
    lstrcpynA(path, s_chosen, MAX_PATH);
    return 1;
}
