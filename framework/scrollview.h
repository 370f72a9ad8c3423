// CScrollView: a view larger than its window, with scroll bars.
//
// SetScrollSizes gives the total size of what the view draws (in the logical
// units of its mapping mode) and the page and line steps; the scroll bars
// appear only in the directions where the total exceeds the window. OnDraw
// draws in document coordinates: OnPrepareDC moves the origin by the scroll
// position. The thumb is tracked with the full 32-bit position, so totals
// above 32767 pixels scroll correctly.
#pragma once

#include <windows.h>

#include "view.h"

class CScrollView : public CView
{
    DECLARE_DYNAMIC(CScrollView)
public:
    static const SIZE sizeDefault;  // (0, 0): one tenth (line) or the window's size (page)

    // nMapMode: MM_TEXT or another fixed mapping mode (MM_LOMETRIC, ...).
    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                        const SIZE& sizeLine = sizeDefault);
    CSize GetTotalSize() const { return m_totalLog; }
    // The top-left point shown, in logical units.
    CPoint GetScrollPosition() const;
    CPoint GetDeviceScrollPosition() const;
    // Scrolls so that the logical point is at the top left, as far as the total allows.
    void ScrollToPosition(POINT pt);
    void GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const;

protected:
    CScrollView() = default;

    void OnPrepareDC(CDC* pDC) override;
    // One scroll request (SB_ code for each bar packed as MAKEWORD(horizontal, vertical)).
    virtual BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE);
    virtual BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE);
    // Shows, hides and sets the scroll bars for the window's size and the total.
    void UpdateBars();

    void OnSize(UINT nType, int cx, int cy);
    void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);

    int m_nMapMode = MM_TEXT;
    CSize m_totalLog;  // logical units
    CSize m_totalDev;  // device units (pixels)
    CSize m_pageDev;   // 0: the window's size
    CSize m_lineDev;   // 0: a tenth of the page
    bool m_bInUpdateBars = false;

    DECLARE_MESSAGE_MAP()

private:
    int ScrollLimit(int nBar) const;
    int BarPosition(int nBar) const;
    // A step on one bar: the new position for the code, or the old one when the code does not move.
    int NewPosition(int nBar, UINT nSBCode) const;
};
