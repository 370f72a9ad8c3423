/* Display and text: colour depth, the faulty common-controls build, the mouse, the OEM font's
 * metrics, text widths and fitting texts into windows, transparent bitmaps. */
#include "services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coffer.h"
#include "common.h"
#include "settings/settings.h"
#include "system/system.h"

oem_metrics g_oem_metrics;
static int s_many_colors = -1;   /* -1: not tested yet */
static int s_primary_button;

bool display_has_many_colors(void)
{
    if (settings_get_int("Coffer", "LowRes", 0, kSettingsFile))
        return false;
    if (s_many_colors < 0) {
        HDC dc = GetDC(nullptr);
        s_many_colors = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) > 8 ? 1 : 0;
        ReleaseDC(nullptr, dc);
    }
    return s_many_colors == 1;
}

void forget_display_colors(void)
{
    s_many_colors = -1;
}

/* comctl32 4.71 before build 1712 draws drop-down buttons wrongly. */
bool is_bad_comctl32_471(void)
{
    return g_comctl32_version.version_ms() == 0x00040047u && (g_comctl32_version.version_ls() >> 16) < 1712;
}

int get_primary_mouse_button(void)
{
    if (!s_primary_button)
        s_primary_button = GetSystemMetrics(SM_SWAPBUTTON) ? 2 : 1;
    return s_primary_button;
}

void init_oem_font_metrics(HWND window)
{
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    g_oem_metrics.char_width = tm.tmAveCharWidth;
    g_oem_metrics.line_height = tm.tmHeight + tm.tmExternalLeading;
    SelectObject(dc, old);
    ReleaseDC(window, dc);
}

int text_width(HDC dc, const char *text, int count)
{
    return g_text_width(dc, text, count);
}

/**********************************************************************
 * fit_text_to_window
 *
 * shorten_text_to_width with the window's font (client width for -1). With 0x8000 the result
 * becomes the window's text and is freed unless 0x4000 (in place) is given too.
 */
char *fit_text_to_window(HWND window, char *text, int width, int flags)
{
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(window, WM_GETFONT, 0, 0)));
    if (width == -1) {
        RECT r;
        GetClientRect(window, &r);
        width = r.right - r.left;
    }
    const int style = flags & ~0x8000;
    char *fitted = shorten_text_to_width(dc, text, width, style == 0 ? 4 : style);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(window, dc);
    if (fitted && (flags & 0x8000)) {
        SetWindowTextA(window, fitted);
        if (!(flags & 0x4000)) {
            free(fitted);
            return nullptr;
        }
    }
    return fitted;
}

/**********************************************************************
 * set_path_text_fitted
 *
 * The control's text from a format with "%s", the path shortened (style 4) to what the
 * control's width leaves beside the format's own text.
 */
void set_path_text_fitted(HWND control, const char *format, const char *path)
{
    std::string own;
    for (const char *p = format; *p; p++) {
        if (p[0] == '%' && p[1] == 's') {
            p++;
            continue;
        }
        if (*p != '&')
            own += *p;
    }
    HWND parent = GetParent(control);
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(parent ? parent : control, WM_GETFONT, 0, 0)));
    RECT r;
    GetClientRect(control, &r);
    int room = (r.right - r.left) - g_text_width(dc, own.c_str(), -1);
    char shortened[MAX_PATH];
    lstrcpynA(shortened, path, sizeof shortened);
    shorten_text_to_width(dc, shortened, room > 0 ? room : 0, 4 | 0x4000);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(control, dc);
    char text[2 * MAX_PATH];
    snprintf(text, sizeof text, format, shortened);
    SetWindowTextA(control, text);
}

/* Draws the bitmap with the transparent colour left out (through a mask). */
void draw_bitmap_transparent(HDC dc, int x, int y, HBITMAP bitmap, COLORREF transparent, int x_offset, int width)
{
    BITMAP info;
    if (!GetObjectA(bitmap, sizeof info, &info))
        return;
    if (width <= 0)
        width = info.bmWidth;
    HDC image = CreateCompatibleDC(dc);
    HDC mask = CreateCompatibleDC(dc);
    HBITMAP mask_bitmap = CreateBitmap(width, info.bmHeight, 1, 1, nullptr);
    HGDIOBJ old_image = SelectObject(image, bitmap);
    HGDIOBJ old_mask = SelectObject(mask, mask_bitmap);
    SetBkColor(image, transparent);
    BitBlt(mask, 0, 0, width, info.bmHeight, image, x_offset, 0, SRCCOPY);
    COLORREF old_bk = SetBkColor(dc, RGB(255, 255, 255));
    COLORREF old_text = SetTextColor(dc, RGB(0, 0, 0));
    BitBlt(dc, x, y, width, info.bmHeight, image, x_offset, 0, SRCINVERT);
    BitBlt(dc, x, y, width, info.bmHeight, mask, 0, 0, SRCAND);
    BitBlt(dc, x, y, width, info.bmHeight, image, x_offset, 0, SRCINVERT);
    SetBkColor(dc, old_bk);
    SetTextColor(dc, old_text);
    SelectObject(image, old_image);
    SelectObject(mask, old_mask);
    DeleteObject(mask_bitmap);
    DeleteDC(mask);
    DeleteDC(image);
}

/* A new bitmap of the named resource drawn onto the background colour. */
bool load_bitmap_on_colour(HWND window, const char *name, HBITMAP *bitmap_out, COLORREF transparent,
                           COLORREF background)
{
    *bitmap_out = nullptr;
    HBITMAP source = LoadBitmapA(g_coffer.instance, name);
    if (!source)
        return false;
    BITMAP info;
    GetObjectA(source, sizeof info, &info);
    HDC screen = GetDC(window);
    HBITMAP result = CreateCompatibleBitmap(screen, info.bmWidth, info.bmHeight);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, result);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all = {0, 0, info.bmWidth, info.bmHeight};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    draw_bitmap_transparent(dc, 0, 0, source, transparent, 0, info.bmWidth);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(window, screen);
    DeleteObject(source);
    *bitmap_out = result;
    return true;
}
