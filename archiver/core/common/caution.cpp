/* The caution dialog 1400: a text with an information icon and a "don't show again" box whose
 * answer is kept in settings section "caution". */
#include "common.h"

#include "coffer.h"
#include "resource_ids.h"
#include "settings/settings.h"

static const char kCautionSection[] = "caution";

struct caution_request {
    const char *text;
    const char *key;
    WORD help_topic;
};
static caution_request s_caution;

static INT_PTR CALLBACK caution_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dialog_common_messages(hwnd, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG:
        center_dialog(hwnd);
        if (s_caution.text)
            SetDlgItemTextA(hwnd, IDC_CAUTION_TEXT, s_caution.text);
        SendDlgItemMessageA(hwnd, IDC_CAUTION_ICON, STM_SETICON,
                            reinterpret_cast<WPARAM>(LoadIconA(nullptr, MAKEINTRESOURCEA(32516))), 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
            if (IsDlgButtonChecked(hwnd, IDC_CAUTION_DONT_SHOW) == BST_CHECKED)
                settings_write_string(kCautionSection, s_caution.key, "1", kSettingsFile);
            EndDialog(hwnd, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(hwnd, 0);
            return TRUE;
        case IDC_CAUTION_HELP:
            show_help(hwnd, HELP_CONTEXT, s_caution.help_topic);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

/**********************************************************************
 * show_caution_dialog
 *
 * Returns 1 at once when the caution was turned off ("caution" key set); otherwise asks:
 * OK returns 1 (and turns the caution off when the box was ticked), Cancel 0.
 */
int show_caution_dialog(HWND owner, const char *text, const char *key, WORD help_topic)
{
    if (settings_get_int(kCautionSection, key, 0, kSettingsFile) != 0)
        return 1;
    const caution_request saved = s_caution;
    s_caution = {text, key, help_topic};
    const WORD saved_topic = g_coffer.help_topic;
    g_coffer.help_topic = help_topic;
    INT_PTR result = run_dialog(g_coffer.instance, IDD_CAUTION, owner, caution_proc);
    g_coffer.help_topic = saved_topic;
    s_caution = saved;
    return result == 1 ? 1 : 0;
}
