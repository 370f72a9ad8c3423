// Window capture through GDI: the window's screen rectangle copied into a DIB, saved as PNG.
#include "screenshot.h"

#include "fixtures.h"
#include "png_writer.h"

#include <vector>

namespace testenv {

namespace {

DWORD WINAPI paint_now(void *hwnd)
{
    RedrawWindow(static_cast<HWND>(hwnd), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    return 0;
}

}  // namespace

std::string save_screenshot(HWND hwnd, const std::string &name)
{
    // The screen holds what the window last painted: a change not painted yet (rows moved by a
    // scroll whose uncovered band still shows the old rows) is painted first. The window's
    // thread paints on a sent message, so a hung program costs a bound, not the test.
    if (HANDLE painter = CreateThread(nullptr, 0, paint_now, hwnd, 0, nullptr)) {
        WaitForSingleObject(painter, 5000);
        CloseHandle(painter);
    }
    RECT window, rc;
    if (!GetWindowRect(hwnd, &window))
        return {};
    // The part on the screen: a maximised window's frame lies outside it, and a copy from
    // outside the screen gives a black picture.
    const RECT screen_rect = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                              GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                              GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    if (!IntersectRect(&rc, &window, &screen_rect))
        return {};
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0)
        return {};

    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;  // top-down rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::string written;
    if (dib && bits) {
        HGDIOBJ old = SelectObject(mem, dib);
        // A copy of the screen: under Wine, PrintWindow of another process's window gives a
        // black picture. GUI tests take turns on the desktop, so nothing covers the window.
        BitBlt(mem, 0, 0, w, h, screen, rc.left, rc.top, SRCCOPY);
        GdiFlush();
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        const uint8_t *src = static_cast<const uint8_t *>(bits);
        for (size_t i = 0; i < size_t(w) * h; ++i) {  // BGRX -> RGB
            rgb[i * 3 + 0] = src[i * 4 + 2];
            rgb[i * 3 + 1] = src[i * 4 + 1];
            rgb[i * 3 + 2] = src[i * 4 + 0];
        }
        SelectObject(mem, old);
        std::string path = artifact_path("screenshots/" + name + ".png");
        if (write_png(path, w, h, rgb))
            written = path;
    }
    if (dib)
        DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return written;
}

}  // namespace testenv
