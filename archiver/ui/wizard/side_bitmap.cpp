/* The frame's side picture: which bitmap resource suits the display (the "bmp" and "LowRes"
 * settings, the display depth, the control's size), loaded with a palette made from its own
 * colour table, kept in a memory context and drawn centred on black inside the control. */
#include "wizard_internal.h"

#include "coffer.h"
#include "settings/settings.h"

static HBITMAP s_bitmap;
static HPALETTE s_palette;
static HDC s_memory;
static HGDIOBJ s_old_bitmap;
static SIZE s_size;

static const BITMAPINFOHEADER *bitmap_resource(const char *name)
{
    HRSRC found = FindResourceA(g_coffer.instance, name, MAKEINTRESOURCEA(2));   /* RT_BITMAP */
    HGLOBAL loaded = found ? LoadResource(g_coffer.instance, found) : nullptr;
    if (!loaded || SizeofResource(g_coffer.instance, found) < sizeof(BITMAPINFOHEADER))
        return nullptr;
    return static_cast<const BITMAPINFOHEADER *>(LockResource(loaded));
}

/**********************************************************************
 * side_bitmap_choice
 *
 * "bmp" 0: the 16-colour picture as is. At 8 bits or more without LowRes: the large 256-colour
 * picture, or the normal one when the large is more than 2 pixels wider or taller than the
 * control. Otherwise the 16-colour picture with its palette.
 */
const char *side_bitmap_choice(bool draw_colour, bool low_res, int bits, int control_cx, int control_cy)
{
    if (!draw_colour || bits < 8 || low_res)
        return "WIZ_DEFAULT_BMP16";
    const BITMAPINFOHEADER *large = bitmap_resource("WIZ_DEFAULT_BMP256B");
    if (!large || large->biWidth > control_cx + 2 || large->biHeight > control_cy + 2)
        return "WIZ_DEFAULT_BMP";
    return "WIZ_DEFAULT_BMP256B";
}

/* A palette of the bitmap's colour table: 2^bits entries up to 8 bits, red-green-blue, flags 0. */
static HPALETTE palette_of(const BITMAPINFOHEADER *info)
{
    if (info->biBitCount > 8)
        return nullptr;
    int count = 1 << info->biBitCount;
    LOGPALETTE *lp = static_cast<LOGPALETTE *>(
        HeapAlloc(GetProcessHeap(), 0, sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY)));
    if (!lp)
        return nullptr;
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(count);
    const RGBQUAD *table = reinterpret_cast<const RGBQUAD *>(reinterpret_cast<const BYTE *>(info) + info->biSize);
    for (int i = 0; i < count; i++)
        lp->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    HPALETTE palette = CreatePalette(lp);
    HeapFree(GetProcessHeap(), 0, lp);
    return palette;
}

void wizard_bitmap_free(void)
{
    if (s_memory) {
        SelectObject(s_memory, s_old_bitmap);
        DeleteDC(s_memory);
    }
    if (s_bitmap)
        DeleteObject(s_bitmap);
    if (s_palette)
        DeleteObject(s_palette);
    s_memory = nullptr;
    s_bitmap = nullptr;
    s_palette = nullptr;
}

/**********************************************************************
 * wizard_bitmap_show
 *
 * Loads the picture for `control` unless one is loaded (or `reload`); the name chosen.
 */
const char *wizard_bitmap_show(bool reload, HWND control)
{
    static const char *s_name;
    if (s_bitmap && !reload)
        return s_name;
    wizard_bitmap_free();
    RECT r = {0, 0, 0, 0};
    if (control)
        GetClientRect(control, &r);
    const bool colour = settings_get_int("Coffer", "bmp", 1, kSettingsFile) != 0;
    const bool low_res = settings_get_int("Coffer", "LowRes", 0, kSettingsFile) != 0;
    s_name = side_bitmap_choice(colour, low_res, g_wizard_seams.display_bits(), r.right - 2, r.bottom - 2);
    HDC screen = GetDC(nullptr);
    if (!colour) {
        s_bitmap = LoadBitmapA(g_coffer.instance, s_name);
    } else if (const BITMAPINFOHEADER *info = bitmap_resource(s_name)) {
        s_palette = palette_of(info);
        HPALETTE old = s_palette ? SelectPalette(screen, s_palette, FALSE) : nullptr;
        RealizePalette(screen);
        const BYTE *bits = reinterpret_cast<const BYTE *>(info) + info->biSize +
                           (info->biBitCount <= 8 ? (1 << info->biBitCount) * sizeof(RGBQUAD) : 0);
        s_bitmap = CreateDIBitmap(screen, info, CBM_INIT, bits, reinterpret_cast<const BITMAPINFO *>(info),
                                  DIB_RGB_COLORS);
        if (old)
            SelectPalette(screen, old, FALSE);
    }
    if (s_bitmap) {
        BITMAP bm;
        GetObjectA(s_bitmap, sizeof bm, &bm);
        s_size = {bm.bmWidth, bm.bmHeight};
        s_memory = CreateCompatibleDC(screen);
        s_old_bitmap = SelectObject(s_memory, s_bitmap);
    }
    ReleaseDC(nullptr, screen);
    return s_name;
}

/* Black inside a 1-pixel border around the picture, which is centred and cut to the control. */
void wizard_bitmap_paint(HWND control, HDC dc)
{
    RECT r;
    GetClientRect(control, &r);
    InflateRect(&r, -1, -1);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (!s_memory)
        return;
    HPALETTE old = s_palette ? SelectPalette(dc, s_palette, FALSE) : nullptr;
    RealizePalette(dc);
    int cx = r.right - r.left, cy = r.bottom - r.top;
    int w = s_size.cx < cx ? s_size.cx : cx, h = s_size.cy < cy ? s_size.cy : cy;
    BitBlt(dc, r.left + (cx - w) / 2, r.top + (cy - h) / 2, w, h, s_memory, (s_size.cx - w) / 2, (s_size.cy - h) / 2,
           SRCCOPY);
    if (old)
        SelectPalette(dc, old, FALSE);
}

void wizard_bitmap_realize(HWND frame)
{
    if (!s_palette)
        return;
    HDC dc = GetDC(frame);
    HPALETTE old = SelectPalette(dc, s_palette, FALSE);
    if (RealizePalette(dc))
        InvalidateRect(GetDlgItem(frame, 8106), nullptr, FALSE);
    SelectPalette(dc, old, FALSE);
    ReleaseDC(frame, dc);
}

/* The side-picture control paints the picture; after each paint the frame realises it again. */
static LRESULT CALLBACK side_bitmap_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(hwnd, "wiz.side"));
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        wizard_bitmap_paint(hwnd, dc);
        EndPaint(hwnd, &ps);
        PostMessageA(GetParent(hwnd), WM_WIZ_REPAINT_BITMAP, 0, 0);
        return 0;
    }
    if (msg == WM_NCDESTROY) {
        RemovePropA(hwnd, "wiz.side");
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    }
    return CallWindowProcA(old, hwnd, msg, wp, lp);
}

void wizard_subclass_side_bitmap(HWND control)
{
    if (!control || GetPropA(control, "wiz.side"))
        return;
    LONG_PTR old = SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(side_bitmap_proc));
    SetPropA(control, "wiz.side", reinterpret_cast<HANDLE>(old));
    InvalidateRect(control, nullptr, TRUE);
}
