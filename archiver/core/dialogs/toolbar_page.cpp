/* The Toolbar page (203) of the configuration sheet: large buttons, high colour, text, tips and
 * flat buttons, and the toolbar's own customise dialog. OK with a change stores the five
 * options and has the window rebuild toolbar and status bar (command 149). */
#include "dialogs.h"
#include "pages.h"

#include "bars/toolbar.h"
#include "coffer.h"
#include "common/common.h"
#include "common/services.h"
#include "resource_ids.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "system/system.h"

namespace {

// Ties each check box to its option by the settings key alone: field_of finds the option_field for
// the key, so filling and storing are both one loop over kChoices. WM_INITDIALOG ticks the boxes
// from g_options, and a click on large buttons only changes what is enabled. PSN_APPLY then
// compares the boxes with g_options and stores the differences, so the five options stay untouched
// until then.
struct toolbar_choice {
    int id;
    const char *key;
};
const toolbar_choice kChoices[] = {
    {IDC_TB_LARGE, "LargeBtn"}, {IDC_TB_HIGH_COLOR, "256ColorBtn"}, {IDC_TB_TEXT, "ShowBtnText"},
    {IDC_TB_TIPS, "ToolTips"},  {IDC_TB_FLAT, "FlatBtns"},
};

// The comparison is case-sensitive. A key without a row gives nullptr, and both loops of the page
// then skip that box: it is neither filled nor stored.
const option_field *field_of(const char *key)
{
    for (int i = 0; i < kOptionFieldCount; i++)
        if (lstrcmpA(kOptionFields[i].key, key) == 0)
            return &kOptionFields[i];
    return nullptr;
}

/* High colour needs large buttons, a display of many colours and comctl32 4.70 or later. */
void update_high_colour(HWND page)
{
    // Only the enabled state changes. A greyed box keeps its tick, so a stored high-colour choice
    // survives an OK made with large buttons off.
    const bool possible = IsDlgButtonChecked(page, IDC_TB_LARGE) == BST_CHECKED && display_has_many_colors() &&
                          g_comctl32_version.at_least_4_70();
    EnableWindow(GetDlgItem(page, IDC_TB_HIGH_COLOR), possible);
    SetDlgItemTextA(page, IDC_TB_NOTE, possible ? "" : load_res_string(911));
}

}  // namespace

/**********************************************************************
 * toolbar_page_proc
 */
INT_PTR CALLBACK toolbar_page_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dialog_common_messages(hwnd, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG:
        config_page_init(hwnd, lp);
        for (const toolbar_choice &c : kChoices)
            if (const option_field *f = field_of(c.key))
                CheckDlgButton(hwnd, c.id, option_get(&g_options, *f) ? BST_CHECKED : BST_UNCHECKED);
        EnableWindow(GetDlgItem(hwnd, IDC_TB_FLAT), g_comctl32_version.at_least_4_70());
        // Comes after the loop because it reads the tick of the large-buttons box.
        update_high_colour(hwnd);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDC_TB_LARGE) {
            update_high_colour(hwnd);
            return TRUE;
        }
        if (LOWORD(wp) == IDC_TB_SELECT) {
            HWND sheet = GetParent(hwnd);
            // The sheet takes no input while the customise dialog is up. It has to be enabled
            // again before it is activated.
            EnableWindow(sheet, FALSE);
            toolbar_customize_over(sheet);
            EnableWindow(sheet, TRUE);
            SetActiveWindow(sheet);
            return TRUE;
        }
        break;
    case WM_NOTIFY: {
        NMHDR *nm = reinterpret_cast<NMHDR *>(lp);
        if (nm->code == PSN_APPLY) {
            bool changed = false;
            for (const toolbar_choice &c : kChoices) {
                const option_field *f = field_of(c.key);
                if (!f)
                    continue;
                const int value = IsDlgButtonChecked(hwnd, c.id) == BST_CHECKED ? 1 : 0;
                if (option_get(&g_options, *f) != value) {
                    // The running option and the settings file are changed together, and only for
                    // a box that differs: option 0 with a ticked box gives value 1, which is
                    // stored in both.
                    option_set(&g_options, *f, value);
                    settings_write_int("Coffer", c.key, value, kSettingsFile);
                    changed = true;
                }
            }
            if (changed && g_coffer.main_window)
                PostMessageA(g_coffer.main_window, WM_COMMAND, 149, 0);
            // A dialog procedure answers a notification through DWLP_MSGRESULT; the TRUE it
            // returns only says that the message was handled.
            SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        return config_page_notify(hwnd, nm);
    }
    }
    return FALSE;
}
