// Button-style image drawing read back from a 24-bit memory bitmap: a cell drawn as it is, over
// the dithered face when checked, embossed when disabled; white counts as the background. The
// three forms are also drawn in a window and saved as a screenshot.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "button_images.h"
#include "testing/screenshot.h"

namespace {

constexpr int kCell = 8;
constexpr COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(200, 0, 0), kGreen = RGB(0, 160, 0);

// A 24-bit section whose pixels the test reads and writes directly.
struct Pixels {
    HBITMAP bitmap = nullptr;
    BYTE *bits = nullptr;
    int width = 0, height = 0;
    Pixels(int w, int h) : width(w), height(h)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;   // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void *p = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<BYTE *>(p);
    }
    ~Pixels() { DeleteObject(bitmap); }
    BYTE *at(int x, int y) const { return bits + y * ((width * 3 + 3) & ~3) + x * 3; }
    COLORREF get(int x, int y) const
    {
        GdiFlush();
        const BYTE *p = at(x, y);
        return RGB(p[2], p[1], p[0]);
    }
    void set(int x, int y, COLORREF c)
    {
        BYTE *p = at(x, y);
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
    }
};

// Cell 0 all green (never to be drawn), cell 1 white with a red square at 2..5 and a black dot.
void make_strip(Pixels &strip)
{
    for (int y = 0; y < kCell; y++)
        for (int x = 0; x < 2 * kCell; x++) {
            COLORREF c = x < kCell ? kGreen : kWhite;
            const int cx = x - kCell;
            if (x >= kCell && cx >= 2 && cx <= 5 && y >= 2 && y <= 5)
                c = kRed;
            if (x >= kCell && cx == 6 && y == 1)
                c = RGB(0, 0, 0);
            strip.set(x, y, c);
        }
}

class ButtonImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(button_images_init());
        make_strip(m_strip);
    }
    void TearDown() override { button_images_free(); }
    // Draws cell 1 in the given form into a blue target and returns it.
    void draw(Pixels &target, button_image_state state)
    {
        for (int y = 0; y < kCell; y++)
            for (int x = 0; x < kCell; x++)
                target.set(x, y, RGB(0, 0, 255));
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, target.bitmap);
        EXPECT_TRUE(button_image_draw(dc, 0, 0, m_strip.bitmap, 1, kCell, kCell, state));
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    bool shape(int x, int y) const { return x >= 0 && y >= 0 && m_strip.get(kCell + x, y) != kWhite; }
    Pixels m_strip{2 * kCell, kCell};
};

const Pixels *g_strip;   // the strip the screenshot's window draws

// Paints the three forms of cell 1, each enlarged eight times.
LRESULT CALLBACK paint_three_forms(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg != WM_PAINT)
        return DefWindowProcA(w, msg, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    const button_image_state states[] = {kImageNormal, kImageChecked, kImageDisabled};
    for (int i = 0; i < 3; i++) {
        // each form drawn small, then enlarged eight times beside the others
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP cell = CreateCompatibleBitmap(dc, kCell, kCell);
        HGDIOBJ old = SelectObject(mem, cell);
        button_image_draw(mem, 0, 0, g_strip->bitmap, 1, kCell, kCell, states[i]);
        StretchBlt(dc, 10 + i * 80, 10, kCell * 8, kCell * 8, mem, 0, 0, kCell, kCell, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(cell);
        DeleteDC(mem);
    }
    EndPaint(w, &ps);
    return 0;
}

}  // namespace

TEST_F(ButtonImages, NormalCheckedAndDisabledForms)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT),
                   dark = GetSysColor(COLOR_BTNSHADOW);
    ASSERT_NE(face, light);
    Pixels target(kCell, kCell);

    draw(target, kImageNormal);
    for (int y = 0; y < kCell; y++)
        for (int x = 0; x < kCell; x++)
            ASSERT_EQ(target.get(x, y), m_strip.get(kCell + x, y)) << "normal " << x << "," << y;

    draw(target, kImageChecked);
    for (int y = 0; y < kCell; y++)
        for (int x = 0; x < kCell; x++) {
            const COLORREF c = target.get(x, y);
            if (shape(x, y)) {
                EXPECT_EQ(c, m_strip.get(kCell + x, y)) << "checked keeps the image at " << x << "," << y;
            } else {
                EXPECT_TRUE(c == face || c == light) << "checked background " << x << "," << y << ": " << std::hex << c;
                if (x > 0 && !shape(x - 1, y)) {
                    EXPECT_NE(c, target.get(x - 1, y)) << "dithered at " << x << "," << y;
                }
            }
        }

    draw(target, kImageDisabled);
    for (int y = 0; y < kCell; y++)
        for (int x = 0; x < kCell; x++) {
            const COLORREF want = shape(x, y) ? dark : shape(x - 1, y - 1) ? light : face;
            EXPECT_EQ(target.get(x, y), want) << "disabled " << x << "," << y;
        }
}

TEST_F(ButtonImages, ScreenshotOfTheThreeForms)
{
    g_strip = &m_strip;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = paint_three_forms;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = "ButtonImagesTest";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "ButtonImagesTest", "Imagenes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 280, 130,
                             nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(w, nullptr);
    UpdateWindow(w);
    EXPECT_FALSE(testenv::save_screenshot(w, "coffer_button_images").empty());
    DestroyWindow(w);
    UnregisterClassA("ButtonImagesTest", wc.hInstance);
}
