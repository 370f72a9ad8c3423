/* The DOS-command error dialog 2400: the failed command line, with a way to its output. */
#include "dialogs.h"

#include "coffer.h"
#include "common/common.h"
#include "hooks/ops_hooks.h"
#include "resource_ids.h"

namespace {

const char *s_command;

INT_PTR CALLBACK dos_error_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dialog_common_messages(hwnd, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG:
        center_dialog(hwnd);
        SetDlgItemTextA(hwnd, IDC_DOS_COMMAND, s_command ? s_command : "");
        /* Focus on "Aceptar", so the command is not shown selected. */
        SetFocus(GetDlgItem(hwnd, IDOK));
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_DOS_VIEW:
            EndDialog(hwnd, 1);
            return TRUE;
        case IDOK:
        case IDCANCEL:
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        case IDC_DOS_HELP:
            show_help(hwnd, HELP_CONTEXT, 151);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

/**********************************************************************
 * dos_error_dialog
 *
 * 1 when the user asked to see the command's output (then shown), else 2.
 */
int dos_error_dialog(const char *command)
{
    const char *saved = s_command;
    s_command = command;
    INT_PTR r = run_dialog(g_coffer.instance, IDD_DOS_ERROR, g_coffer.main_window, dos_error_proc);
    s_command = saved;
    if (r == 1) {
        g_ops.view_last_output(g_coffer.main_window);
        return 1;
    }
    return IDCANCEL;
}
