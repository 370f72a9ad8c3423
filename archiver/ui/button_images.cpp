/* Button-style image drawing: normal, checked (over the dithered face) and disabled (embossed:
 * the image's shape in the highlight colour one pixel down and right, then in the shadow colour
 * in place), the shape taken from a monochrome mask in which white is the background. */
#include "button_images.h"

#include "coffer.h"

namespace {
HDC s_image_dc;     /* the strip */
HDC s_mask_dc;      /* the monochrome mask of one cell */
HBRUSH s_dither;    /* face and highlight, alternate pixels */
HBITMAP s_dither_bitmap;

/* Destination where the mask is 1 (background), the selected brush where it is 0. */
constexpr DWORD kRopPSDPxax = 0x00B8074A;

HBRUSH make_dither_brush(void)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF light = g_coffer.chicago ? GetSysColor(COLOR_BTNHIGHLIGHT) : RGB(255, 255, 255);
    /* an 8 x 8 pattern: a two-colour bitmap whose colour table holds face (0) and light (1) */
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info = {};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = 8;
    info.header.biHeight = 8;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.colours[0] = {GetBValue(face), GetGValue(face), GetRValue(face), 0};
    info.colours[1] = {GetBValue(light), GetGValue(light), GetRValue(light), 0};
    DWORD rows[8];   /* each row padded to 32 bits */
    for (int y = 0; y < 8; y++)
        rows[y] = (y & 1) ? 0x55 : 0xAA;
    HDC screen = GetDC(nullptr);
    s_dither_bitmap = CreateDIBitmap(screen, &info.header, CBM_INIT, rows, reinterpret_cast<BITMAPINFO *>(&info),
                                     DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return s_dither_bitmap ? CreatePatternBrush(s_dither_bitmap) : nullptr;
}
}  // namespace

bool button_images_init(void)
{
    if (s_image_dc)
        return true;
    s_image_dc = CreateCompatibleDC(nullptr);
    s_mask_dc = CreateCompatibleDC(nullptr);
    s_dither = make_dither_brush();
    if (!s_image_dc || !s_mask_dc || !s_dither) {
        button_images_free();
        return false;
    }
    return true;
}

void button_images_free(void)
{
    if (s_image_dc)
        DeleteDC(s_image_dc);
    if (s_mask_dc)
        DeleteDC(s_mask_dc);
    if (s_dither)
        DeleteObject(s_dither);
    if (s_dither_bitmap)
        DeleteObject(s_dither_bitmap);
    s_image_dc = s_mask_dc = nullptr;
    s_dither = nullptr;
    s_dither_bitmap = nullptr;
}

/**********************************************************************
 * button_image_draw
 */
bool button_image_draw(HDC dc, int x, int y, HBITMAP strip, int cell, int cx, int cy, button_image_state state)
{
    if (!s_image_dc || !strip || cx <= 0 || cy <= 0)
        return false;
    HGDIOBJ old_image = SelectObject(s_image_dc, strip);
    const int sx = cell * cx;
    if (state == kImageNormal) {
        BitBlt(dc, x, y, cx, cy, s_image_dc, sx, 0, SRCCOPY);
        SelectObject(s_image_dc, old_image);
        return true;
    }
    /* the mask: 1 where the cell is white (background), 0 where it holds the image */
    HBITMAP mask = CreateBitmap(cx, cy, 1, 1, nullptr);
    if (!mask) {
        SelectObject(s_image_dc, old_image);
        return false;
    }
    HGDIOBJ old_mask = SelectObject(s_mask_dc, mask);
    const COLORREF old_back = SetBkColor(s_image_dc, RGB(255, 255, 255));
    BitBlt(s_mask_dc, 0, 0, cx, cy, s_image_dc, sx, 0, SRCCOPY);
    SetBkColor(s_image_dc, old_back);

    /* monochrome sources map 1 to the background colour and 0 to the text colour */
    const COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
    if (state == kImageChecked) {
        HGDIOBJ old_brush = SelectObject(dc, s_dither);
        PatBlt(dc, x, y, cx, cy, PATCOPY);
        SelectObject(dc, old_brush);
        /* the image over the dither where the mask is 0 */
        BitBlt(dc, x, y, cx, cy, s_image_dc, sx, 0, SRCINVERT);
        BitBlt(dc, x, y, cx, cy, s_mask_dc, 0, 0, SRCAND);
        BitBlt(dc, x, y, cx, cy, s_image_dc, sx, 0, SRCINVERT);
    } else {
        HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
        RECT r = {x, y, x + cx, y + cy};
        FillRect(dc, &r, face);
        HBRUSH light = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
        HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ old_brush = SelectObject(dc, light);
        BitBlt(dc, x + 1, y + 1, cx - 1, cy - 1, s_mask_dc, 0, 0, kRopPSDPxax);
        SelectObject(dc, shadow);
        BitBlt(dc, x, y, cx, cy, s_mask_dc, 0, 0, kRopPSDPxax);
        SelectObject(dc, old_brush);
        DeleteObject(light);
        DeleteObject(shadow);
    }
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    SelectObject(s_mask_dc, old_mask);
    DeleteObject(mask);
    SelectObject(s_image_dc, old_image);
    return true;
}
