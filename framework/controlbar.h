// CControlBar: the common part of tool bars and status bars.
//
// A control bar is a child of a frame along one of its edges. It registers
// itself with the frame when its window is created (the frame lays the bars
// out in that order, see CFrameWnd::RecalcLayout) and leaves when destroyed.
// In idle time it brings its items up to date through the frame's command
// route (OnUpdateCmdUI). Bars are not docked or floated: they stay where the
// frame puts them.
//
// Bar styles (CBRS_) are the framework's own and are kept in m_dwStyle, not
// in the window style.
#pragma once

#include <windows.h>

#include "geometry.h"
#include "wnd.h"

class CFrameWnd;

#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_BORDER_ANY 0x0F00L
#define CBRS_TOOLTIPS 0x0010L     // tool tips from the commands' strings
#define CBRS_FLYBY 0x0020L        // the status bar shows the prompt of the button under the mouse
#define CBRS_SIZE_DYNAMIC 0x0004L
#define CBRS_SIZE_FIXED 0x0002L
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_ALL 0x0040FFFFL  // every bar style bit (removed from the window style on creation)

class CControlBar : public CWnd
{
    DECLARE_DYNAMIC(CControlBar)
public:
    ~CControlBar() override;

    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle);
    // The size the bar wants: with bStretch, as wide (bHorz) or high as the frame's client area.
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    // Brings the bar's items up to date through pTarget's command route.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;
    BOOL IsVisible() const { return m_hWnd != nullptr && (GetStyle() & WS_VISIBLE) != 0; }
    // The frame the bar belongs to (its parent frame); null before creation.
    CFrameWnd* GetBarFrame() const { return m_pFrame; }
    // The frame whose command route updates the bar and receives its commands.
    CFrameWnd* GetCommandTarget() const;

protected:
    CControlBar() = default;

    // Splits the CBRS_ bits off a requested window style (kept in m_dwStyle).
    DWORD TakeBarStyle(DWORD dwStyle);
    // Joins the parent frame's bar list; call once the window exists.
    void AttachToFrame();

    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    void OnDestroy();
    // Bars have the button face behind them, whatever the frame's background.
    BOOL OnEraseBkgnd(CDC* pDC);

    DWORD m_dwStyle = 0;
    CFrameWnd* m_pFrame = nullptr;

    DECLARE_MESSAGE_MAP()
};
