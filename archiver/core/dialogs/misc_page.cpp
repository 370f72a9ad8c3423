/* The Miscellaneous page (2300) of the configuration sheet: the wizard at the next start, the
 * extract menus of the new shell, the recycle bin for moves (each written at once to [Coffer]),
 * and options of the same meaning (kept with the options). */
#include "dialogs.h"
#include "pages.h"

#include "coffer.h"
#include "common/common.h"
#include "resource_ids.h"
#include "settings/options.h"
#include "settings/settings.h"

namespace {

struct stored_choice {
    int id;
    const char *key;   /* in [Coffer] */
    int def;
};
const stored_choice kStored[] = {
    {IDC_MISC_WIZARD, "wizard", 0},
    {IDC_MISC_EXTRACT95, "Extract95", 1},
    {IDC_MISC_RECYCLE, "RecycleBin", 1},
};

struct option_choice {
    int id;
    int32_t options_block::*field;
};
const option_choice kOptions[] = {
    {IDC_MISC_BEEP, &options_block::beep},
    {IDC_MISC_AUTO_OPEN, &options_block::auto_open},
    {IDC_MISC_RIGHT_POPUP, &options_block::right_button_popup},
    {IDC_MISC_LOG, &options_block::log},
};

}  // namespace

/**********************************************************************
 * misc_page_proc
 */
INT_PTR CALLBACK misc_page_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dialog_common_messages(hwnd, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG:
        config_page_init(hwnd, lp);
        if (g_coffer.chicago)
            SetDlgItemTextA(hwnd, IDC_MISC_EXTRACT95, load_res_string(789));
        for (const stored_choice &c : kStored)
            CheckDlgButton(hwnd, c.id, settings_get_int("Coffer", c.key, c.def, kSettingsFile) ? BST_CHECKED
                                                                                               : BST_UNCHECKED);
        for (const option_choice &c : kOptions)
            CheckDlgButton(hwnd, c.id, g_options.*c.field ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_NOTIFY: {
        NMHDR *nm = reinterpret_cast<NMHDR *>(lp);
        if (nm->code == PSN_APPLY) {
            for (const stored_choice &c : kStored)
                settings_write_string("Coffer", c.key, IsDlgButtonChecked(hwnd, c.id) == BST_CHECKED ? "1" : "0",
                                      kSettingsFile);
            for (const option_choice &c : kOptions)
                g_options.*c.field = IsDlgButtonChecked(hwnd, c.id) == BST_CHECKED ? 1 : 0;
            SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        return config_page_notify(hwnd, nm);
    }
    }
    return FALSE;
}
