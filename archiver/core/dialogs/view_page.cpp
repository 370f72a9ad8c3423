/* The View page (4526) of the configuration sheet: the columns shown, lower-case names, full-row
 * select, grid lines and how a click opens an entry. OK writes the mouse choices to [ListView]
 * and applies everything to the list at once. */
#include "dialogs.h"
#include "pages.h"

#include "coffer.h"
#include "common/common.h"
#include "list/list_view.h"
#include "resource_ids.h"
#include "settings/options.h"
#include "settings/settings.h"

namespace {

// Carries the choices between the page's controls and three places: the [ListView] keys,
// g_options.lower, and g_list with its column table. init_page reads them into the controls,
// clicks then change nothing but controls, and apply_page writes them back on PSN_APPLY. The box
// of column i has the id IDC_VIEW_COLUMN_FIRST + i, so those ids must be consecutive and in the
// order of g_list_columns.
const char kListView[] = "ListView";

/* A column is shown when its width is not 0. */
bool column_shown(int i)
{
    // The live width is asked only while list_format is 0. In another format, or before the list
    // has a window, the shown flag of the table answers instead.
    if (HWND list = g_list.window())
        if (g_list.flags.list_format == 0)
            return SendMessageA(list, LVM_GETCOLUMNWIDTH, i, 0) != 0;
    return g_list_columns[i].shown;
}

void check(HWND page, int id, bool on)
{
    CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
}

bool checked(HWND page, int id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

/* With Explorer settings the other mouse choices are greyed; the underline choices belong to a
 * click style. */
void enable_mouse_choices(HWND page)
{
    // Greying leaves the ticks alone, so unticking the Explorer box brings back the choices made
    // before.
    const bool own = !checked(page, IDC_VIEW_EXPLORER);
    const int ids[] = {IDC_VIEW_ONE_CLICK, IDC_VIEW_DBL_CLICK, IDC_VIEW_ALWAYS_ULINE, IDC_VIEW_HOT_ULINE,
                       IDC_VIEW_NEVER_ULINE};
    for (int id : ids)
        EnableWindow(GetDlgItem(page, id), own);
}

void init_page(HWND page)
{
    for (int i = 0; i < kColumnCount; i++)
        check(page, IDC_VIEW_COLUMN_FIRST + i, column_shown(i));
    // The box is the reverse of the option: lower 0 ticks it, while 1 and 2 both leave it
    // unticked.
    check(page, IDC_VIEW_UPPER_CASE, !g_options.lower);
    check(page, IDC_VIEW_FULL_ROW, g_list.flags.full_row_select != 0);
    check(page, IDC_VIEW_GRID, g_list.flags.grid_lines != 0);
    // With no keys stored, the Explorer box is ticked, and the greyed choices behind it stand at
    // double-click and never underline.
    const int explorer = settings_get_int(kListView, "UseExplorerSettings", 1, kSettingsFile);
    const int one = settings_get_int(kListView, "OneClickActivate", 0, kSettingsFile);
    const int hot = settings_get_int(kListView, "HotUnderline", 0, kSettingsFile);
    const int always = settings_get_int(kListView, "AlwaysUnderline", 0, kSettingsFile);
    check(page, IDC_VIEW_EXPLORER, explorer != 0);
    check(page, one ? IDC_VIEW_ONE_CLICK : IDC_VIEW_DBL_CLICK, true);
    // One underline choice gets the tick even if the keys contradict each other: AlwaysUnderline
    // wins over HotUnderline, and neither means never.
    check(page, always ? IDC_VIEW_ALWAYS_ULINE : (hot ? IDC_VIEW_HOT_ULINE : IDC_VIEW_NEVER_ULINE), true);
    // Last, because it reads the Explorer box ticked above.
    enable_mouse_choices(page);
}

void write_flag(const char *key, bool on)
{
    settings_write_string(kListView, key, on ? "1" : "0", kSettingsFile);
}

void apply_page(HWND page)
{
    const bool explorer = checked(page, IDC_VIEW_EXPLORER);
    write_flag("UseExplorerSettings", explorer);
    // keys[i] and ids[i] describe the same choice, so the two arrays must keep the same order and
    // the loop's count of 5 must match them.
    const char *const keys[] = {"OneClickActivate", "DblClickActivate", "HotUnderline", "AlwaysUnderline",
                                "NeverUnderline"};
    const int ids[] = {IDC_VIEW_ONE_CLICK, IDC_VIEW_DBL_CLICK, IDC_VIEW_HOT_ULINE, IDC_VIEW_ALWAYS_ULINE,
                       IDC_VIEW_NEVER_ULINE};
    for (int i = 0; i < 5; i++) {
        // With Explorer settings the five keys get a null value instead of "1" or "0", so the
        // ticks of the greyed boxes are not stored.
        if (explorer)
            settings_write_string(kListView, keys[i], nullptr, kSettingsFile);
        else
            write_flag(keys[i], checked(page, ids[i]));
    }
    /* unticked keeps a lower-case mode of its own (2: smart lower case) */
    const int lower = checked(page, IDC_VIEW_UPPER_CASE) ? 0 : (g_options.lower ? g_options.lower : 1);
    // Compared before the option is overwritten. With lower at 2, an unticked box gives 2 again
    // and no repaint; a ticked box gives 0 and a repaint. From 0, unticking gives 1.
    const bool names_changed = lower != g_options.lower;
    g_options.lower = lower;
    bool shown[kColumnCount];
    for (int i = 0; i < kColumnCount; i++)
        shown[i] = checked(page, IDC_VIEW_COLUMN_FIRST + i);
    g_list.apply_view_choices(shown, checked(page, IDC_VIEW_FULL_ROW), checked(page, IDC_VIEW_GRID));
    // A repaint is enough for a change of case, since the list asks for its texts on demand.
    if (names_changed && g_list.window())
        InvalidateRect(g_list.window(), nullptr, TRUE);
}

}  // namespace

/**********************************************************************
 * view_page_proc
 */
INT_PTR CALLBACK view_page_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dialog_common_messages(hwnd, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG:
        config_page_init(hwnd, lp);
        init_page(hwnd);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDC_VIEW_DEFAULT) {
            // Sets the column boxes only; the table and the list keep their state until OK, and
            // the other boxes of the page are not reset.
            for (int i = 0; i < kColumnCount; i++)
                check(hwnd, IDC_VIEW_COLUMN_FIRST + i, g_list_columns[i].default_shown);
            return TRUE;
        }
        if (LOWORD(wp) == IDC_VIEW_EXPLORER) {
            enable_mouse_choices(hwnd);
            return TRUE;
        }
        break;
    case WM_NOTIFY: {
        NMHDR *nm = reinterpret_cast<NMHDR *>(lp);
        if (nm->code == PSN_APPLY) {
            apply_page(hwnd);
            SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        return config_page_notify(hwnd, nm);
    }
    }
    return FALSE;
}
