/* The wizard's two fonts ("MS Sans Serif" 8 points, bold and normal, made once), the etched
 * heading lines, and small control helpers the pages share. */
#include "wizard_internal.h"

#include <cstring>

#include "archiver/core/coffer.h"
#include "archiver/core/hooks/ops_hooks.h"

// Two GDI fonts are made on first need, handed to controls by WM_SETFONT and kept until
// wizard_delete_fonts. The controls don't own them, so deletion has to wait until no control uses
// them. Etched lines come from a replacement window procedure that keeps the control's former one
// in a window property. The other helpers show or hide a control and add the archive's file name
// to a caption.
static HFONT s_bold, s_normal;

static HFONT make_font(int weight)
{
    HDC screen = GetDC(nullptr);
    // A negative height means character height rather than cell height: at 96 dpi, 8 * 96 / 72
    // rounds to 11, giving -11.
    int height = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                       "MS Sans Serif");
}

void wizard_create_fonts(void)
{
    if (!s_bold)
        s_bold = make_font(FW_BOLD);
    if (!s_normal)
        s_normal = make_font(FW_NORMAL);
}

void wizard_set_bold_font(HWND dialog, int control)
{
    wizard_create_fonts();
    SendDlgItemMessageA(dialog, control, WM_SETFONT, WPARAM(s_bold), TRUE);
}

void wizard_apply_normal_font(HWND dialog)
{
    wizard_create_fonts();
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageA(child, WM_SETFONT, WPARAM(s_normal), TRUE);
}

void wizard_delete_fonts(void)
{
    if (s_bold)
        DeleteObject(s_bold);
    if (s_normal)
        DeleteObject(s_normal);
    s_bold = s_normal = nullptr;
}

static LRESULT CALLBACK etched_line_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(hwnd, "wiz.line"));
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        RECT shadow = {r.left, 0, r.right, 1}, light = {r.left, 1, r.right, 2};
        FillRect(dc, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
        FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        EndPaint(hwnd, &ps);
        return 0;
    }
    // The last message a window receives. `old` was read before the property goes, so the former
    // procedure still gets this message for its own cleanup.
    if (msg == WM_NCDESTROY) {
        RemovePropA(hwnd, "wiz.line");
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    }
    return CallWindowProcA(old, hwnd, msg, wp, lp);
}

void wizard_subclass_etched_line(HWND control)
{
    // A second subclassing would store etched_line_proc as its own predecessor, and forwarded
    // messages would then recurse without end.
    if (!control || GetPropA(control, "wiz.line"))
        return;
    LONG_PTR old = SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(etched_line_proc));
    SetPropA(control, "wiz.line", reinterpret_cast<HANDLE>(old));
    InvalidateRect(control, nullptr, TRUE);
}

void wizard_show_control(HWND dialog, int id, bool show)
{
    if (HWND control = GetDlgItem(dialog, id))
        ShowWindow(control, show ? SW_SHOWNA : SW_HIDE);
}

void wizard_append_archive_name(HWND window)
{
    const char *path = g_ops.archive_path();
    if (!path || !*path)
        return;
    const char *name = strrchr(path, '\\');
    name = name ? name + 1 : path;
    char caption[600];
    // At most 299 characters of caption, 2 for " [", 280 of name, "]" and the terminator make 583,
    // within the 600 bytes.
    GetWindowTextA(window, caption, 300);
    lstrcatA(caption, " [");
    strncat(caption, name, 280);
    lstrcatA(caption, "]");
    SetWindowTextA(window, caption);
}
