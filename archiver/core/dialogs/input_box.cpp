/* The one-line input dialog 1700. The caller gives the buffer's size, so the edit never takes
 * more than fits. */
#include "dialogs.h"

#include "coffer.h"
#include "common/common.h"
#include "resource_ids.h"

namespace {

struct input_request {
    const char *prompt;
    char *buffer;
    int size;
};
input_request *s_input;

INT_PTR CALLBACK input_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (dialog_common_messages(hwnd, msg, wp, lp))
        return TRUE;
    switch (msg) {
    case WM_INITDIALOG:
        center_dialog(hwnd);
        SetDlgItemTextA(hwnd, IDC_INPUT_PROMPT, s_input->prompt ? s_input->prompt : "");
        SendDlgItemMessageA(hwnd, IDC_INPUT_TEXT, EM_LIMITTEXT, WPARAM(s_input->size - 1), 0);
        SetDlgItemTextA(hwnd, IDC_INPUT_TEXT, s_input->buffer);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
            GetDlgItemTextA(hwnd, IDC_INPUT_TEXT, s_input->buffer, s_input->size);
            EndDialog(hwnd, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        case IDC_INPUT_HELP:
            show_help(hwnd, HELP_CONTEXT, 172);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

/**********************************************************************
 * input_box
 *
 * Shows the main window first when it is hidden. True on OK (the buffer holds the text).
 */
bool input_box(const char *prompt, char *buffer, int size)
{
    if (!buffer || size < 2)
        return false;
    if (g_coffer.main_window && !IsWindowVisible(g_coffer.main_window))
        ShowWindow(g_coffer.main_window, SW_SHOWNORMAL);
    input_request req = {prompt, buffer, size};
    input_request *saved = s_input;
    s_input = &req;
    INT_PTR r = run_dialog(g_coffer.instance, IDD_INPUT, g_coffer.main_window, input_proc);
    s_input = saved;
    return r == IDOK;
}
