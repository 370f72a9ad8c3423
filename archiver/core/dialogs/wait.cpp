/* The dialog 400 shown while the program waits for another program: stop waiting, bring the
 * program forward, or (when the user turned elsewhere) go on waiting. */
#include "dialogs.h"

#include <cstdio>

#include "coffer.h"
#include "common/common.h"
#include "resource_ids.h"

namespace {

const char *s_program;

INT_PTR CALLBACK wait_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dialog_common_messages(hwnd, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG: {
        center_dialog(hwnd);
        char text[MAX_PATH + 64];
        snprintf(text, sizeof text, load_res_string(477), s_program);
        SetDlgItemTextA(hwnd, IDC_WAIT_TEXT, text);
        snprintf(text, sizeof text, load_res_string(478), s_program);
        SetDlgItemTextA(hwnd, IDCANCEL, text);
        return TRUE;
    }
    case WM_ACTIVATE:
        /* Ended from the queue, not inside the activation change. */
        if (LOWORD(wp) == WA_INACTIVE)
            PostMessageA(hwnd, WM_COFFER_WAIT_INACTIVE, 0, 0);
        break;
    case WM_COFFER_WAIT_INACTIVE:
        EndDialog(hwnd, WM_COFFER_WAIT_INACTIVE);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
            EndDialog(hwnd, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(hwnd, 2);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

/**********************************************************************
 * wait_dialog
 *
 * 1 stop waiting, 2 bring the program forward, WM_COFFER_WAIT_INACTIVE when the dialog lost
 * the activation (go on waiting).
 */
int wait_dialog(const char *program_name)
{
    const char *saved = s_program;
    s_program = program_name ? program_name : "";
    INT_PTR r = run_dialog(g_coffer.instance, IDD_WAIT, g_coffer.main_window, wait_proc);
    s_program = saved;
    return int(r);
}
