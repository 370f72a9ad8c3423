/* Offering the program's web page or its help: dialog 100. */
#include "services.h"

#include "coffer.h"
#include "common.h"
#include "resource_ids.h"

// Lets the user choose between a web page and a help topic, then opens the choice.
// offer_web_page_or_help goes straight to the help when there is no browser; otherwise
// web_or_help_question runs the dialog. The two string ids reach web_or_help_proc through these
// statics, because run_dialog passes no parameter. The id of the pressed button comes back as the
// dialog result.
static UINT s_text_id;
static UINT s_caption_id;

static INT_PTR CALLBACK web_or_help_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dialog_common_messages(hwnd, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG:
        SetDlgItemTextA(hwnd, IDC_WOH_TEXT, load_res_string(s_text_id));
        SetWindowTextA(hwnd, load_res_string(s_caption_id));
        center_window_over(hwnd, GetParent(hwnd));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_WOH_WEB:
        case IDC_WOH_HELP:
        case IDCANCEL:
            EndDialog(hwnd, LOWORD(wp));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

HWND active_popup(void)
{
    HWND base = g_coffer.wizard_mode && g_coffer.wizard_window ? g_coffer.wizard_window : g_coffer.main_window;
    return base ? GetLastActivePopup(base) : nullptr;
}

int web_or_help_question(UINT text_id, UINT caption_id)
{
    s_text_id = text_id;
    s_caption_id = caption_id;
    return int(run_dialog(g_coffer.instance, IDD_WEB_OR_HELP, active_popup(), web_or_help_proc));
}

int offer_web_page_or_help(UINT question_id, UINT url_id, WORD help_topic)
{
    char browser[MAX_PATH];
    find_web_browser(browser);
    // The buffer decides, not the return value, so find_web_browser must leave it empty when it
    // finds nothing.
    if (!browser[0]) {
        show_help(g_coffer.main_window, HELP_CONTEXT, help_topic);
        return IDC_WOH_HELP;
    }
    int answer = web_or_help_question(question_id, IDS_WEB_OR_HELP_CAPTION);
    // Cancel and a dialog that could not be created (-1) both end as 0.
    if (answer == IDC_WOH_WEB)
        open_web_page(browser, url_id);
    else if (answer == IDC_WOH_HELP)
        show_help(g_coffer.main_window, HELP_CONTEXT, help_topic);
    else
        return 0;
    return answer;
}
