/* The drawing state for button-style images made at start-up: two memory contexts and the
 * dithered brush of button face and highlight. */
#include "button_images.h"

#include "archiver/core/coffer.h"

namespace {
HDC s_image_dc;
HDC s_mask_dc;
HBRUSH s_dither;    /* face and highlight, alternate pixels */
HBITMAP s_dither_bitmap;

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
