/* The program's font for the archive list, chosen with the common font dialog. */
#include "services.h"

#include <commdlg.h>

#include "coffer.h"
#include "common.h"
#include "resource_ids.h"

LOGFONTA g_program_font;
bool g_program_font_set;

static const WORD kFontHelpTopic = 38;
static const int kFontHelpButton = 1038;   /* the font dialog's Help button (pshHelp) */

/* Centres the dialog, marks it with its dialog id and answers its Help button. */
static UINT_PTR CALLBACK font_hook(HWND hwnd, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        SetPropA(hwnd, kDialogTemplateProperty, reinterpret_cast<HANDLE>(UINT_PTR(DLGID_FONT)));
        center_dialog(hwnd);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == kFontHelpButton) {
            show_help(hwnd, HELP_CONTEXT, kFontHelpTopic);
            return TRUE;
        }
        break;
    case WM_NCDESTROY:
        RemovePropA(hwnd, kDialogTemplateProperty);
        break;
    }
    return FALSE;
}

/**********************************************************************
 * set_program_font
 *
 * The font dialog, starting from the current font; OK keeps the choice and repaints the main
 * window; a failure of the dialog is shown.
 */
bool set_program_font(void)
{
    LOGFONTA font = g_program_font;
    if (!g_program_font_set)
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    CHOOSEFONTA cf = {};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = g_coffer.main_window;
    cf.lpLogFont = &font;
    cf.Flags = CF_SCREENFONTS | CF_SHOWHELP | CF_ENABLEHOOK | CF_INITTOLOGFONTSTRUCT;
    cf.lpfnHook = font_hook;
    const WORD saved_dialog = g_coffer.dialog_id;
    g_coffer.dialog_id = DLGID_FONT;
    BOOL chosen = ChooseFontA(&cf);
    g_coffer.dialog_id = saved_dialog;
    if (!chosen) {
        DWORD error = CommDlgExtendedError();
        if (error)
            show_common_dialog_error(error);
        return false;
    }
    g_program_font = font;
    g_program_font_set = true;
    if (g_coffer.main_window)
        InvalidateRect(g_coffer.main_window, nullptr, TRUE);
    return true;
}

/* The logical height of a size in tenths of a point. */
int font_height_from_decipoints(int size, HDC dc)
{
    POINT pt = {0, (size * GetDeviceCaps(dc, LOGPIXELSY) / 72 + 5)};
    DPtoLP(dc, &pt, 1);
    return pt.y / -10;
}
