// CScrollView: scroll sizes, bars, positions and the origin of drawing.
#include "scrollview.h"

#include <algorithm>

#include "dc.h"

// Keeps a document's size in pixels, works out from it and the client area which scroll bars are
// needed, and turns bar, wheel and program requests into moves of the window's contents. The
// scroll position lives in the bars themselves, so a direction without a bar counts as position 0.
// SetScrollSizes supplies the sizes from which limits, steps and bars are computed; a later change
// of window size only recomputes the bars. Bar and wheel requests meet in OnScrollBy, and
// OnPrepareDC applies the same position to drawing.
IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

const SIZE CScrollView::sizeDefault = { 0, 0 };

namespace {

// Logical sizes to pixels for a mapping mode (MM_TEXT: unchanged).
CSize ToDevice(CWnd* pWnd, int nMapMode, SIZE size)
{
    if (nMapMode == MM_TEXT)
        return CSize(size);
    CClientDC dc(pWnd);
    dc.SetMapMode(nMapMode);
    POINT points[2] = { { 0, 0 }, { size.cx, size.cy } };
    dc.LPtoDP(points, 2);
    // In the metric and English modes y grows upwards, so a positive height converts to a negative
    // pixel distance. Where 254 units map to 96 pixels, (254, 254) becomes (96, -96) and is
    // returned as 96 by 96.
    return CSize(std::abs(points[1].x - points[0].x), std::abs(points[1].y - points[0].y));
}

}  // namespace

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine)
{
    m_nMapMode = nMapMode;
    m_totalLog = CSize(std::max<LONG>(sizeTotal.cx, 0), std::max<LONG>(sizeTotal.cy, 0));
    m_totalDev = ToDevice(this, nMapMode, m_totalLog);
    m_pageDev = ToDevice(this, nMapMode, sizePage);
    m_lineDev = ToDevice(this, nMapMode, sizeLine);
    // Without a window the sizes are only stored; the bars then follow from the first OnSize.
    if (m_hWnd != nullptr) {
        UpdateBars();
        Invalidate(TRUE);
    }
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const
{
    nMapMode = m_nMapMode;
    sizeTotal = m_totalDev;
    CRect client;
    GetClientRect(&client);
    sizePage = CSize(m_pageDev.cx > 0 ? m_pageDev.cx : client.Width(), m_pageDev.cy > 0 ? m_pageDev.cy : client.Height());
    // The tenth is taken from the page just resolved: a client height of 240 with no page or line
    // given yields a page of 240 and a line of 24. The minimum of 1 keeps a line step moving in a
    // tiny window.
    sizeLine = CSize(m_lineDev.cx > 0 ? m_lineDev.cx : std::max<LONG>(sizePage.cx / 10, 1),
                     m_lineDev.cy > 0 ? m_lineDev.cy : std::max<LONG>(sizePage.cy / 10, 1));
}

int CScrollView::ScrollLimit(int nBar) const
{
    CRect client;
    GetClientRect(&client);
    const int room = nBar == SB_HORZ ? client.Width() : client.Height();
    const int total = nBar == SB_HORZ ? m_totalDev.cx : m_totalDev.cy;
    return std::max(total - room, 0);
}

int CScrollView::BarPosition(int nBar) const
{
    const DWORD bar = nBar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    return (GetStyle() & bar) ? ::GetScrollPos(m_hWnd, nBar) : 0;
}

CPoint CScrollView::GetDeviceScrollPosition() const
{
    return CPoint(BarPosition(SB_HORZ), BarPosition(SB_VERT));
}

CPoint CScrollView::GetScrollPosition() const
{
    CPoint position = GetDeviceScrollPosition();
    if (m_nMapMode != MM_TEXT && m_hWnd != nullptr) {
        CClientDC dc(const_cast<CScrollView*>(this));
        dc.SetMapMode(m_nMapMode);
        // The fresh DC has no scrolled origin, so this converts the distance from the document's
        // start; in modes where y grows upwards the result's y is zero or negative.
        dc.DPtoLP(&position);
    }
    return position;
}

void CScrollView::UpdateBars()
{
    // Showing or hiding a bar changes the client area and sends WM_SIZE, which comes back here
    // through OnSize while the loop below is still working.
    if (m_bInUpdateBars || m_hWnd == nullptr)
        return;
    m_bInUpdateBars = true;
    // The room is the client area without the bars: a bar shown now gives its room back when
    // it is no longer needed (measured with the bars, a view made small and then large again
    // kept them). Showing one bar narrows the room for the other.
    CRect client;
    GetClientRect(&client);
    const int barWidth = ::GetSystemMetrics(SM_CXVSCROLL), barHeight = ::GetSystemMetrics(SM_CYHSCROLL);
    const int width = client.Width() + ((GetStyle() & WS_VSCROLL) ? barWidth : 0);
    const int height = client.Height() + ((GetStyle() & WS_HSCROLL) ? barHeight : 0);
    bool horizontal = false, vertical = false;
    // The second round lets a vertical bar found in the first affect the horizontal test. With
    // 17-pixel bars, a 200 by 100 room and a 190 by 150 total, round one wants only the vertical
    // bar; round two sees 190 > 183 and adds the horizontal one.
    for (int round = 0; round < 2; ++round) {
        horizontal = width > 0 && m_totalDev.cx > width - (vertical ? barWidth : 0);
        vertical = height > 0 && m_totalDev.cy > height - (horizontal ? barHeight : 0);
    }
    const int bars[2] = { SB_HORZ, SB_VERT };
    for (int nBar : bars) {
        const int room = nBar == SB_HORZ ? width - (vertical ? barWidth : 0) : height - (horizontal ? barHeight : 0);
        const int total = nBar == SB_HORZ ? m_totalDev.cx : m_totalDev.cy;
        const bool needed = total > room && room > 0;
        const DWORD style = nBar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
        const bool shown = (GetStyle() & style) != 0;
        if (needed) {
            SCROLLINFO info = {};
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            info.nMin = 0;
            // A bar's highest position is nMax - nPage + 1, which here gives total - room, the
            // same limit that ScrollLimit computes.
            info.nMax = total - 1;
            info.nPage = static_cast<UINT>(room);
            info.nPos = std::min(BarPosition(nBar), total - room);
            SetScrollInfo(nBar, &info, TRUE);
        } else if (shown) {
            // Back to the origin before the bar goes.
            const int old = BarPosition(nBar);
            // The contents move back by the old position because BarPosition answers 0 once the
            // bar's style is gone.
            if (old != 0)
                ScrollWindow(nBar == SB_HORZ ? old : 0, nBar == SB_VERT ? old : 0);
            SCROLLINFO info = {};
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            SetScrollInfo(nBar, &info, TRUE);
        }
        if (needed != shown)
            ::ShowScrollBar(m_hWnd, nBar, needed);
    }
    m_bInUpdateBars = false;
}

void CScrollView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    UpdateBars();
}

void CScrollView::OnPrepareDC(CDC* pDC)
{
    pDC->SetMapMode(m_nMapMode);
    const CPoint position = GetDeviceScrollPosition();
    // The viewport origin is in device units, so the pixel position fits every mapping mode. At
    // position 120, document pixel 150 is drawn at client row 30.
    pDC->SetViewportOrg(-position.x, -position.y);
}

void CScrollView::ScrollToPosition(POINT pt)
{
    CPoint device(pt);
    if (m_nMapMode != MM_TEXT) {
        CClientDC dc(this);
        dc.SetMapMode(m_nMapMode);
        dc.LPtoDP(&device);
        // Positions count from 0 upwards, so the negative y that GetScrollPosition can return is
        // accepted here as well.
        device.x = std::abs(device.x);
        device.y = std::abs(device.y);
    }
    const CPoint old = GetDeviceScrollPosition();
    const int x = (GetStyle() & WS_HSCROLL) ? std::clamp(static_cast<int>(device.x), 0, ScrollLimit(SB_HORZ)) : 0;
    const int y = (GetStyle() & WS_VSCROLL) ? std::clamp(static_cast<int>(device.y), 0, ScrollLimit(SB_VERT)) : 0;
    if (x != old.x)
        SetScrollPos(SB_HORZ, x);
    if (y != old.y)
        SetScrollPos(SB_VERT, y);
    // The contents move opposite to the position: going from 0 to 50 shifts them by -50.
    if (x != old.x || y != old.y)
        ScrollWindow(old.x - x, old.y - y);
}

// The step results are not limited and may be negative or past the end; OnScroll clamps them. A
// line up of 24 from position 10 gives -14, which becomes a move of -10.
int CScrollView::NewPosition(int nBar, UINT nSBCode) const
{
    int mapMode;
    SIZE total, page, line;
    GetDeviceScrollSizes(mapMode, total, page, line);
    const int pageStep = nBar == SB_HORZ ? page.cx : page.cy;
    const int lineStep = nBar == SB_HORZ ? line.cx : line.cy;
    const int position = BarPosition(nBar);
    switch (nSBCode) {
    case SB_TOP: return 0;
    case SB_BOTTOM: return ScrollLimit(nBar);
    case SB_LINEUP: return position - lineStep;
    case SB_LINEDOWN: return position + lineStep;
    case SB_PAGEUP: return position - pageStep;
    case SB_PAGEDOWN: return position + pageStep;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The message carries 16 bits only; the bar knows the whole position.
        SCROLLINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        if (::GetScrollInfo(m_hWnd, nBar, &info))
            return info.nTrackPos;
        return position;
    }
    default: return position;
    }
}

BOOL CScrollView::OnScroll(UINT nScrollCode, UINT, BOOL bDoScroll)
{
    // A byte of 0xFF means that this bar has no request, which lets one call carry a code for
    // either bar or both.
    const UINT hCode = LOBYTE(nScrollCode);
    const UINT vCode = HIBYTE(nScrollCode);
    CSize by;
    if (hCode != 0xFF && (GetStyle() & WS_HSCROLL))
        by.cx = std::clamp(NewPosition(SB_HORZ, hCode), 0, ScrollLimit(SB_HORZ)) - BarPosition(SB_HORZ);
    if (vCode != 0xFF && (GetStyle() & WS_VSCROLL))
        by.cy = std::clamp(NewPosition(SB_VERT, vCode), 0, ScrollLimit(SB_VERT)) - BarPosition(SB_VERT);
    return OnScrollBy(by, bDoScroll);
}

// The distance must already be clamped, since the bars and the contents are moved by it without a
// further check. With bDoScroll FALSE the result only tells whether there is something to scroll.
BOOL CScrollView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll)
{
    if (sizeScroll.cx == 0 && sizeScroll.cy == 0)
        return FALSE;
    if (bDoScroll) {
        const CPoint old = GetDeviceScrollPosition();
        if (sizeScroll.cx != 0)
            SetScrollPos(SB_HORZ, old.x + sizeScroll.cx);
        if (sizeScroll.cy != 0)
            SetScrollPos(SB_VERT, old.y + sizeScroll.cy);
        ScrollWindow(-sizeScroll.cx, -sizeScroll.cy);
        UpdateWindow();
    }
    return TRUE;
}

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar)
{
    if (pScrollBar != nullptr && pScrollBar->GetSafeHwnd() != nullptr) {
        CView::OnHScroll(nSBCode, nPos, pScrollBar);  // a scroll bar control of its own
        return;
    }
    OnScroll(MAKEWORD(nSBCode, 0xFF), nPos);
}

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar)
{
    if (pScrollBar != nullptr && pScrollBar->GetSafeHwnd() != nullptr) {
        CView::OnVScroll(nSBCode, nPos, pScrollBar);
        return;
    }
    OnScroll(MAKEWORD(0xFF, nSBCode), nPos);
}

BOOL CScrollView::OnMouseWheel(UINT, short zDelta, CPoint)
{
    if ((GetStyle() & WS_VSCROLL) == 0)
        return FALSE;
    int mapMode;
    SIZE total, page, line;
    GetDeviceScrollSizes(mapMode, total, page, line);
    UINT lines = 3;
    ::SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // WHEEL_PAGESCROLL is the largest UINT value, so it has to be tested before the count is cast
    // and multiplied.
    const int step = lines == WHEEL_PAGESCROLL ? page.cy : static_cast<int>(lines) * line.cy;
    // A positive delta turns the wheel away from the user and lowers the position. With a step of
    // 72, a delta of 120 moves 72 pixels up and -30 moves 18 down.
    const int target = BarPosition(SB_VERT) - MulDiv(zDelta, step, WHEEL_DELTA);
    const int by = std::clamp(target, 0, ScrollLimit(SB_VERT)) - BarPosition(SB_VERT);
    return OnScrollBy(CSize(0, by), TRUE);
}
