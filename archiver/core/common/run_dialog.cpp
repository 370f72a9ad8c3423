/* Running modal dialogs: the current dialog id and the busy cursor around the modal loop, the
 * template id as a window property (read by the help and by scripted tests), the messages every
 * dialog procedure passes here first, and the centring rule. */
#include "common.h"

#include "coffer.h"

const char kDialogTemplateProperty[] = "Fw.DialogTemplate";
static const char kProcProperty[] = "coffer.dlgproc";

/* The dialog about to be created by run_dialog: its procedure and template id. The first
 * message of the new dialog arrives inside DialogBoxParamA, before any other dialog is made. */
static DLGPROC s_pending_proc;
static UINT s_pending_id;

/* Stands in front of the dialog's own procedure: marks the window with its template id. */
static INT_PTR CALLBACK dialog_thunk(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    DLGPROC proc = reinterpret_cast<DLGPROC>(GetPropA(hwnd, kProcProperty));
    if (!proc && s_pending_proc) {
        proc = s_pending_proc;
        s_pending_proc = nullptr;
        SetPropA(hwnd, kProcProperty, reinterpret_cast<HANDLE>(proc));
        SetPropA(hwnd, kDialogTemplateProperty, reinterpret_cast<HANDLE>(UINT_PTR(s_pending_id)));
    }
    if (!proc)
        return FALSE;
    if (msg == WM_INITDIALOG)
        lp = 0;
    INT_PTR result = proc(hwnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        RemovePropA(hwnd, kProcProperty);
        RemovePropA(hwnd, kDialogTemplateProperty);
    }
    return result;
}

/**********************************************************************
 * run_dialog
 *
 * Runs dialog resource dialog_id modally with it as the current dialog id and the busy cursor
 * off; restores both. A failure to create the dialog (-1) is a failed Windows call.
 */
INT_PTR run_dialog(HINSTANCE instance, UINT dialog_id, HWND owner, DLGPROC proc)
{
    const WORD saved_id = g_coffer.dialog_id;
    const WORD saved_topic = g_coffer.help_topic;
    const bool busy_cursor = g_coffer.busy_cursor_active;
    g_coffer.dialog_id = WORD(dialog_id);
    g_coffer.busy_cursor_active = false;
    s_pending_proc = proc;
    s_pending_id = dialog_id;
    INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(dialog_id), owner, dialog_thunk, 0);
    s_pending_proc = nullptr;
    g_coffer.dialog_id = saved_id;
    g_coffer.help_topic = saved_topic;
    g_coffer.busy_cursor_active = busy_cursor;
    if (result == -1)
        win32_api_failure("misc", 1457);
    return result;
}

INT_PTR dialog_box_param(HINSTANCE instance, LPCSTR templ, HWND owner, DLGPROC proc)
{
    return DialogBoxParamA(instance, templ, owner, proc, 0);
}

/**********************************************************************
 * dialog_common_messages
 *
 * Every dialog procedure calls this first. When a message box is about to show and the dialog
 * loses activation to it, the box is centred over the main window. Returns 0 (not handled).
 */
INT_PTR dialog_common_messages(HWND, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_ACTIVATE && LOWORD(wp) == WA_INACTIVE && g_coffer.message_box_pending) {
        g_coffer.message_box_pending = false;
        HWND box = reinterpret_cast<HWND>(lp);
        if (box)
            center_window_over(box, g_coffer.main_window);
    }
    return 0;
}

/**********************************************************************
 * set_default_push_button
 *
 * Makes the button the dialog's default push button; the old default becomes a plain one.
 */
void set_default_push_button(HWND dialog, int button_id)
{
    LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(def) == DC_HASDEFID && LOWORD(def) != button_id) {
        EnableWindow(GetDlgItem(dialog, button_id), TRUE);
        SendMessageA(dialog, DM_SETDEFID, button_id, 0);
        SendDlgItemMessageA(dialog, LOWORD(def), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
    SendDlgItemMessageA(dialog, button_id, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

/**********************************************************************
 * center_window_over
 *
 * Centres the window over the reference window (over the work area without one) and keeps it
 * inside the work area.
 */
void center_window_over(HWND window, HWND reference)
{
    RECT work;
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
        SetRect(&work, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    RECT over = work;
    if (reference && IsWindow(reference) && !IsIconic(reference))
        GetWindowRect(reference, &over);
    RECT rect;
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    int left = over.left + ((over.right - over.left) - width) / 2;
    int top = over.top + ((over.bottom - over.top) - height) / 2;
    if (left + width > work.right)
        left = work.right - width;
    if (top + height > work.bottom)
        top = work.bottom - height;
    if (left < work.left)
        left = work.left;
    if (top < work.top)
        top = work.top;
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void center_dialog(HWND dialog)
{
    center_window_over(dialog, g_coffer.main_window);
}
