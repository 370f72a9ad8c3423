/* The frame's side picture (and the About box's, from a pair of its own): which bitmap resource
 * suits the display (the "bmp" and "LowRes" settings, the display depth, the control's size),
 * loaded with a palette made from its own colour table, kept in a memory context and drawn
 * centred on black inside the control. */
#include "wizard_internal.h"

#include "archiver/core/coffer.h"
#include "archiver/core/settings/settings.h"

/* One loaded picture. */
struct side_picture {
    HBITMAP bitmap;
    HPALETTE palette;
    HDC memory;
    HGDIOBJ old_bitmap;
    SIZE size;
    const char *name;
};
static side_picture s_frame;   /* the frame's */
static side_picture s_about;   /* the About box's, while it is open */

/* The frame's pictures: the large one replaced when it is more than 2 pixels wider or taller
 * than the control. The About box's: the large one replaced when it does not fit the control
 * less a 6-pixel margin on each side. */
static const picture_set kFramePictures = {"WIZ_DEFAULT_BMP256B", "WIZ_DEFAULT_BMP", "WIZ_DEFAULT_BMP16", 2};
static const picture_set kAboutPictures = {"ABOUT_BMP256B", "ABOUT_BMP256", "ABOUT_BMP16", -12};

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
const char *picture_choice(const picture_set &set, bool draw_colour, bool low_res, int bits, int control_cx,
                           int control_cy)
{
    if (!draw_colour || bits < 8 || low_res)
        return set.colours16;
    const BITMAPINFOHEADER *large = bitmap_resource(set.large);
    if (!large || large->biWidth > control_cx + set.slack || large->biHeight > control_cy + set.slack)
        return set.normal;
    return set.large;
}

const char *side_bitmap_choice(bool draw_colour, bool low_res, int bits, int control_cx, int control_cy)
{
    return picture_choice(kFramePictures, draw_colour, low_res, bits, control_cx, control_cy);
}

const char *about_bitmap_choice(bool draw_colour, bool low_res, int bits, int control_cx, int control_cy)
{
    return picture_choice(kAboutPictures, draw_colour, low_res, bits, control_cx, control_cy);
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

static void picture_free(side_picture *p)
{
    if (p->memory) {
        SelectObject(p->memory, p->old_bitmap);
        DeleteDC(p->memory);
    }
    if (p->bitmap)
        DeleteObject(p->bitmap);
    if (p->palette)
        DeleteObject(p->palette);
    p->memory = nullptr;
    p->bitmap = nullptr;
    p->palette = nullptr;
}

void wizard_bitmap_free(void)
{
    picture_free(&s_frame);
}

/* Loads the picture of `set` that suits `control`; its name. */
static const char *picture_load(side_picture *p, const picture_set &set, HWND control)
{
    picture_free(p);
    RECT r = {0, 0, 0, 0};
    if (control)
        GetClientRect(control, &r);
    const bool colour = settings_get_int("Coffer", "bmp", 1, kSettingsFile) != 0;
    const bool low_res = settings_get_int("Coffer", "LowRes", 0, kSettingsFile) != 0;
    p->name = picture_choice(set, colour, low_res, g_wizard_seams.display_bits(), r.right - 2, r.bottom - 2);
    HDC screen = GetDC(nullptr);
    if (!colour) {
        p->bitmap = LoadBitmapA(g_coffer.instance, p->name);
    } else if (const BITMAPINFOHEADER *info = bitmap_resource(p->name)) {
        p->palette = palette_of(info);
        HPALETTE old = p->palette ? SelectPalette(screen, p->palette, FALSE) : nullptr;
        RealizePalette(screen);
        const BYTE *bits = reinterpret_cast<const BYTE *>(info) + info->biSize +
                           (info->biBitCount <= 8 ? (1 << info->biBitCount) * sizeof(RGBQUAD) : 0);
        p->bitmap = CreateDIBitmap(screen, info, CBM_INIT, bits, reinterpret_cast<const BITMAPINFO *>(info),
                                   DIB_RGB_COLORS);
        if (old)
            SelectPalette(screen, old, FALSE);
    }
    if (p->bitmap) {
        BITMAP bm;
        GetObjectA(p->bitmap, sizeof bm, &bm);
        p->size = {bm.bmWidth, bm.bmHeight};
        p->memory = CreateCompatibleDC(screen);
        p->old_bitmap = SelectObject(p->memory, p->bitmap);
    }
    ReleaseDC(nullptr, screen);
    return p->name;
}

/**********************************************************************
 * wizard_bitmap_show
 *
 * Loads the picture for `control` unless one is loaded (or `reload`); the name chosen.
 */
const char *wizard_bitmap_show(bool reload, HWND control)
{
    if (s_frame.bitmap && !reload)
        return s_frame.name;
    return picture_load(&s_frame, kFramePictures, control);
}

/* Black inside a 1-pixel border around the picture, which is centred and cut to the control. */
static void picture_paint(const side_picture &p, HWND control, HDC dc)
{
    RECT r;
    GetClientRect(control, &r);
    InflateRect(&r, -1, -1);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (!p.memory)
        return;
    HPALETTE old = p.palette ? SelectPalette(dc, p.palette, FALSE) : nullptr;
    RealizePalette(dc);
    int cx = r.right - r.left, cy = r.bottom - r.top;
    int w = p.size.cx < cx ? p.size.cx : cx, h = p.size.cy < cy ? p.size.cy : cy;
    BitBlt(dc, r.left + (cx - w) / 2, r.top + (cy - h) / 2, w, h, p.memory, (p.size.cx - w) / 2,
           (p.size.cy - h) / 2, SRCCOPY);
    if (old)
        SelectPalette(dc, old, FALSE);
}

void wizard_bitmap_paint(HWND control, HDC dc)
{
    picture_paint(s_frame, control, dc);
}

void wizard_bitmap_realize(HWND frame)
{
    if (!s_frame.palette)
        return;
    HDC dc = GetDC(frame);
    HPALETTE old = SelectPalette(dc, s_frame.palette, FALSE);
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

/* The About box's picture control: painted from its own picture, freed with the control. */
static LRESULT CALLBACK about_picture_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(hwnd, "wiz.about"));
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        picture_paint(s_about, hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_NCDESTROY) {
        RemovePropA(hwnd, "wiz.about");
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        picture_free(&s_about);
    }
    return CallWindowProcA(old, hwnd, msg, wp, lp);
}

/**********************************************************************
 * about_bitmap_show
 *
 * The About pair's picture in `control` (the About box's 11019); null when none could be
 * loaded, and the box then shows its classic picture.
 */
const char *about_bitmap_show(HWND control)
{
    if (!control)
        return nullptr;
    const char *name = picture_load(&s_about, kAboutPictures, control);
    if (!s_about.bitmap)
        return nullptr;
    if (!GetPropA(control, "wiz.about")) {
        LONG_PTR old = SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(about_picture_proc));
        SetPropA(control, "wiz.about", reinterpret_cast<HANDLE>(old));
    }
    InvalidateRect(control, nullptr, TRUE);
    return name;
}
