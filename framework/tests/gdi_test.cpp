// Geometry arithmetic, GDI object ownership and drawing through CDC on a memory bitmap.
#include <gtest/gtest.h>

#include "dc.h"
#include "gdi.h"
#include "geometry.h"
#include "wnd.h"

namespace {

::testing::AssertionResult SameRect(const RECT& actual, int l, int t, int r, int b)
{
    if (actual.left == l && actual.top == t && actual.right == r && actual.bottom == b)
        return ::testing::AssertionSuccess();
    // Returning an AssertionResult lets one EXPECT_TRUE print all eight coordinates instead of
    // stopping at the first edge that differs.
    return ::testing::AssertionFailure() << "got (" << actual.left << "," << actual.top << "," << actual.right
                                         << "," << actual.bottom << ") want (" << l << "," << t << "," << r
                                         << "," << b << ")";
}

TEST(GeometryTest, SetOperationsOnRectangles)
{
    struct Case
    {
        const char* name;
        CRect a, b;
        BOOL overlap;
        CRect intersection, unionRect;
    };
    // Right and bottom edges lie outside a rectangle, so 0..10 and 10..20 share no pixel and the
    // intersection is the null rectangle. In the last row the second rectangle has width 50 - 50 =
    // 0, so the union is the first one unchanged.
    const Case cases[] = {
        { "overlapping", CRect(0, 0, 10, 10), CRect(5, 5, 20, 20), TRUE, CRect(5, 5, 10, 10), CRect(0, 0, 20, 20) },
        { "touching edges do not overlap", CRect(0, 0, 10, 10), CRect(10, 0, 20, 10), FALSE, CRect(),
          CRect(0, 0, 20, 10) },
        { "contained", CRect(0, 0, 100, 100), CRect(10, 20, 30, 40), TRUE, CRect(10, 20, 30, 40),
          CRect(0, 0, 100, 100) },
        { "empty one ignored by union", CRect(0, 0, 10, 10), CRect(50, 50, 50, 60), FALSE, CRect(),
          CRect(0, 0, 10, 10) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRect inter;
        EXPECT_EQ(c.overlap, inter.IntersectRect(c.a, c.b));
        EXPECT_TRUE(SameRect(inter, c.intersection.left, c.intersection.top, c.intersection.right,
                             c.intersection.bottom));
        // The operator is compared with the method's result rather than the table, so the two
        // forms must agree.
        EXPECT_TRUE(SameRect(c.a & c.b, inter.left, inter.top, inter.right, inter.bottom));
        CRect uni;
        uni.UnionRect(c.a, c.b);
        EXPECT_TRUE(SameRect(uni, c.unionRect.left, c.unionRect.top, c.unionRect.right, c.unionRect.bottom));
        EXPECT_TRUE(SameRect(c.a | c.b, uni.left, uni.top, uni.right, uni.bottom));
    }
}

TEST(GeometryTest, SizesOffsetsAndNormalising)
{
    CRect r(30, 40, 10, 20);  // reversed on both axes
    // A rectangle counts as empty when right <= left or bottom <= top, so a reversed one is empty
    // until it is normalised.
    EXPECT_TRUE(r.IsRectEmpty());
    r.NormalizeRect();
    EXPECT_TRUE(SameRect(r, 10, 20, 30, 40));
    EXPECT_EQ(20, r.Width());
    EXPECT_EQ(CSize(20, 20), r.Size());
    // The centre is the mean of opposite edges: (10 + 30) / 2 = 20 and (20 + 40) / 2 = 30.
    EXPECT_EQ(CPoint(20, 30), r.CenterPoint());

    r.OffsetRect(CPoint(-10, -20));
    EXPECT_TRUE(SameRect(r, 0, 0, 20, 20));
    // Each edge moves inwards by its own amount: left 0 + 1, top 0 + 2, right 20 - 3 = 17, bottom
    // 20 - 4 = 16.
    r.DeflateRect(1, 2, 3, 4);
    EXPECT_TRUE(SameRect(r, 1, 2, 17, 16));
    r.InflateRect(1, 1);
    EXPECT_TRUE(SameRect(r, 0, 1, 18, 17));
    EXPECT_TRUE(r.PtInRect(CPoint(0, 1)));
    EXPECT_FALSE(r.PtInRect(CPoint(18, 5)));  // right edge is outside

    // TopLeft gives a reference into the rectangle, so assigning to it moves that corner alone;
    // right and bottom stay at 18 and 17 and the size changes.
    r.TopLeft() = CPoint(5, 6);
    EXPECT_TRUE(SameRect(r, 5, 6, 18, 17));
    EXPECT_EQ(CSize(3, -4), CPoint(5, 1) - CPoint(2, 5));
    EXPECT_TRUE(CRect().IsRectNull());
}

TEST(GeometryTest, MousePositionsKeepTheirSign)
{
    // Coordinates left of or above a window arrive as negative 16-bit values.
    EXPECT_EQ(CPoint(-5, 7), CPoint(static_cast<LPARAM>(MAKELONG(static_cast<WORD>(-5), 7))));
    // Both halves must be sign-extended: 0x8000 reads as -32768, where an unsigned reading would
    // give 32768.
    EXPECT_EQ(CPoint(32767, -32768), CPoint(static_cast<LPARAM>(MAKELONG(32767, 0x8000))));
}

// One brush handle passes through three stages: detached, borrowed and attached. GetObjectType
// serves as the probe, since it returns 0 once a handle no longer names a GDI object.
TEST(GdiObjectTest, OwnersDeleteTheirHandleAndBorrowersDoNot)
{
    HGDIOBJ kept;
    {
        CBrush brush(RGB(1, 2, 3));
        ASSERT_NE(nullptr, brush.m_hObject);
        kept = brush.Detach();
    }
    EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), GetObjectType(kept)) << "a detached handle outlives its wrapper";

    {
        CGdiObject* borrowed = CGdiObject::FromHandle(kept);
        ASSERT_NE(nullptr, borrowed);
        // Although asked for through the base class, the wrapper has the class that matches the
        // handle's type.
        EXPECT_TRUE(borrowed->IsKindOf(RUNTIME_CLASS(CBrush)));
        EXPECT_EQ(borrowed, CBrush::FromHandle(static_cast<HBRUSH>(kept))) << "one wrapper per handle";
        // Discards the temporary wrappers, so borrowed must not be used after this call.
        CGdiObject::DeleteTempMap();
    }
    EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), GetObjectType(kept)) << "a borrowed wrapper never deletes";

    HGDIOBJ owned;
    {
        CBrush brush;
        ASSERT_TRUE(brush.Attach(kept));
        // The refused Attach must leave the first handle in place, as the check after this block
        // relies on it being deleted.
        EXPECT_FALSE(brush.Attach(GetStockObject(WHITE_BRUSH))) << "one handle per wrapper";
        // Copies the handle value out, because the wrapper is gone by the time it is probed.
        owned = brush.m_hObject;
    }
    EXPECT_EQ(0u, GetObjectType(owned)) << "an attached handle is deleted with its owner";

    {
        CBrush system;
        ASSERT_TRUE(system.CreateSysColorBrush(COLOR_WINDOW));
        owned = system.m_hObject;
    }
    EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), GetObjectType(owned)) << "system-colour brushes are shared";
}

TEST(GdiObjectTest, PointFontsTakeTheDeviceResolution)
{
    CDC screen;
    ASSERT_TRUE(screen.CreateCompatibleDC(nullptr));
    const int dpi = screen.GetDeviceCaps(LOGPIXELSY);
    CFont font;
    // The size is in tenths of a point, so 100 means 10 points. The height is negative because it
    // measures the characters without internal leading; at 96 dpi it is -MulDiv(10, 96, 72) = -13.
    ASSERT_TRUE(font.CreatePointFont(100, "Courier New", &screen));
    LOGFONTA lf = {};
    ASSERT_EQ(static_cast<int>(sizeof lf), font.GetLogFont(&lf));
    EXPECT_EQ(-MulDiv(10, dpi, 72), lf.lfHeight);
    EXPECT_STREQ("Courier New", lf.lfFaceName);
}

// A 40x30 memory bitmap selected into a memory DC.
class MemoryCanvas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dc.CreateCompatibleDC(nullptr));
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = 40;
        // A negative height makes the bitmap top-down, with row 0 at the top.
        bi.bmiHeader.biHeight = -30;
        bi.bmiHeader.biPlanes = 1;
        // With 32 bits per pixel, colours are stored exactly, so GetPixel can be compared with the
        // RGB value drawn.
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        ASSERT_TRUE(m_bitmap.Attach(CreateDIBSection(m_dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0)));
        m_old = m_dc.SelectObject(&m_bitmap);
        // The white ground is what the tests take to mean "not drawn on".
        m_dc.FillSolidRect(0, 0, 40, 30, RGB(255, 255, 255));
    }
    // Members are destroyed in reverse order, m_bitmap before m_dc, and GDI does not delete a
    // bitmap that is still selected. Selecting the old one back frees it first. m_old is null if
    // SetUp stopped early, since TearDown still runs then.
    void TearDown() override
    {
        if (m_old != nullptr)
            m_dc.SelectObject(m_old);
    }

    CDC m_dc;
    CBitmap m_bitmap;
    CBitmap* m_old = nullptr;
};

TEST_F(MemoryCanvas, ThreeDimensionalBordersColourEachEdge)
{
    const COLORREF light = RGB(255, 0, 0);
    const COLORREF dark = RGB(0, 0, 255);
    m_dc.Draw3dRect(CRect(5, 5, 15, 12), light, dark);
    struct Probe
    {
        const char* where;
        int x, y;
        COLORREF expected;
    };
    // The rectangle covers columns 5 to 14 and rows 5 to 11, as 15 and 12 are outside. Both
    // corners where light meets dark belong to the dark edges.
    const Probe probes[] = {
        { "top edge", 8, 5, light },        { "left edge", 5, 9, light },
        { "right edge", 14, 8, dark },      { "bottom edge", 8, 11, dark },
        { "top-right corner", 14, 5, dark }, { "bottom-left corner", 5, 11, dark },
        { "inside untouched", 9, 8, RGB(255, 255, 255) }, { "outside untouched", 15, 12, RGB(255, 255, 255) },
    };
    for (const Probe& p : probes)
        EXPECT_EQ(p.expected, m_dc.GetPixel(p.x, p.y)) << p.where;
}

TEST_F(MemoryCanvas, SelectObjectHandsBackWhatWasSelected)
{
    CBrush red(RGB(255, 0, 0));
    CBrush* previous = m_dc.SelectObject(&red);
    ASSERT_NE(nullptr, previous);
    CPen none;
    // A null pen draws no outline, so the brush alone colours the rectangle.
    ASSERT_TRUE(none.CreatePen(PS_NULL, 0, 0));
    CPen* oldPen = m_dc.SelectObject(&none);
    m_dc.Rectangle(CRect(0, 0, 10, 10));
    EXPECT_EQ(RGB(255, 0, 0), m_dc.GetPixel(4, 4));

    // Putting the old objects back gives ours back, so they can be deleted while the DC lives on.
    CBrush* back = m_dc.SelectObject(previous);
    ASSERT_NE(nullptr, back);
    // Handles are compared, not wrapper addresses, because the returned wrapper need not be the
    // object red itself.
    EXPECT_EQ(red.m_hObject, back->m_hObject);
    EXPECT_EQ(previous->m_hObject, ::GetCurrentObject(m_dc, OBJ_BRUSH));
    // The pen and brush are locals and die before the fixture's DC, so both must be out of it by
    // then.
    m_dc.SelectObject(oldPen);
    EXPECT_NE(static_cast<HGDIOBJ>(none), ::GetCurrentObject(m_dc, OBJ_PEN));
}

TEST_F(MemoryCanvas, TextIsClippedToTheRectangleGiven)
{
    m_dc.SetTextColor(RGB(0, 0, 0));
    // Keeps the text background from being painted, so a pixel that is not white can come from a
    // glyph alone.
    m_dc.SetBkMode(TRANSPARENT);
    CRect clip(0, 0, 6, 30);
    m_dc.DrawText(CString("WWWWWWWW"), &clip, DT_SINGLELINE | DT_LEFT | DT_TOP);
    bool inkInside = false, inkOutside = false;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            // The conditional yields one of the two variables itself, and the assignment sets that
            // one. Columns 0 to 5 are inside the clip rectangle.
            if (m_dc.GetPixel(x, y) != RGB(255, 255, 255))
                (x < 6 ? inkInside : inkOutside) = true;
        }
    }
    // Guards against a hollow pass: with no text drawn at all, the outside check would succeed
    // too.
    EXPECT_TRUE(inkInside);
    EXPECT_FALSE(inkOutside);
    EXPECT_GT(m_dc.GetTextExtent(CString("WW")).cx, m_dc.GetTextExtent(CString("W")).cx);
}

}  // namespace

namespace {

TEST(WindowDrawingTest, FontsAndDeviceContextsOfAWindow)
{
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, "STATIC", "text", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr));
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(90, "Courier New"));
    window.SetFont(&font, FALSE);
    ASSERT_NE(nullptr, window.GetFont());
    EXPECT_EQ(font.m_hObject, window.GetFont()->m_hObject);
    EXPECT_TRUE(window.GetFont() != &font) << "a borrowed wrapper, not the owner";

    // The second round shows that a DC can be obtained again after the first was released.
    for (int round = 0; round < 2; ++round) {
        CDC* pDC = window.GetDC();
        ASSERT_NE(nullptr, pDC);
        EXPECT_NE(nullptr, pDC->m_hDC);
        EXPECT_EQ(1, window.ReleaseDC(pDC));
    }
    // Takes the font away from the window before the local CFont, which owns the handle, is
    // destroyed.
    window.SetFont(static_cast<CFont*>(nullptr), FALSE);
    EXPECT_EQ(nullptr, window.GetFont()) << "the system font";
    window.DestroyWindow();
}

}  // namespace
