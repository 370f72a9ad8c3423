// Message-map entries for the common window messages.
//
// Each ON_WM_ macro makes one entry (see msgmap.h) whose thunk unpacks wParam
// and lParam and calls the handler of the same name with typed arguments:
//
//     BEGIN_MESSAGE_MAP(LogPane, CScrollView)
//         ON_WM_SIZE()          // void OnSize(UINT nType, int cx, int cy)
//         ON_WM_CONTEXTMENU()   // void OnContextMenu(CWnd* pWnd, CPoint pos)
//     END_MESSAGE_MAP()
//
// CWnd has a default handler for each (it does the window's default
// processing), so a handler can end with the base call, e.g. CWnd::OnSize.
// Window arguments are CWnd pointers from CWnd::FromHandle (temporary objects
// for windows without one), device contexts CDC pointers from CDC::FromHandle;
// menus are passed as HMENU.
//
// This header is included by wnd.h.
#pragma once

#include <windows.h>
#include <windowsx.h>

#include "dc.h"
#include "geometry.h"
#include "msgmap.h"

// A window entry whose thunk is the statement body (t: the target, c: the call).
#define FW_WND_ENTRY(message, body) \
    ON_MAP_ENTRY(message, 0, 0, 0, ::MsgKind::Window, [](CCmdTarget* t, ::MsgCall& c) { (void)c; body; })

#define FW_WND_ARG(h) CWnd::FromHandle(reinterpret_cast<HWND>(h))
#define FW_POINT_ARG(lp) CPoint(static_cast<LPARAM>(lp))

// void OnSize(UINT nType, int cx, int cy)
#define ON_WM_SIZE() \
    FW_WND_ENTRY(WM_SIZE, FW_THIS(t)->OnSize(static_cast<UINT>(c.wParam), \
                                             static_cast<short>(LOWORD(c.lParam)), static_cast<short>(HIWORD(c.lParam))))
// void OnMove(int x, int y)
#define ON_WM_MOVE() \
    FW_WND_ENTRY(WM_MOVE, FW_THIS(t)->OnMove(static_cast<short>(LOWORD(c.lParam)), static_cast<short>(HIWORD(c.lParam))))
// void OnPaint()
#define ON_WM_PAINT() FW_WND_ENTRY(WM_PAINT, FW_THIS(t)->OnPaint())
// BOOL OnEraseBkgnd(CDC* pDC)
#define ON_WM_ERASEBKGND() \
    FW_WND_ENTRY(WM_ERASEBKGND, c.result = FW_THIS(t)->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam))))
// void OnSetFocus(CWnd* pOldWnd)
#define ON_WM_SETFOCUS() FW_WND_ENTRY(WM_SETFOCUS, FW_THIS(t)->OnSetFocus(FW_WND_ARG(c.wParam)))
// void OnKillFocus(CWnd* pNewWnd)
#define ON_WM_KILLFOCUS() FW_WND_ENTRY(WM_KILLFOCUS, FW_THIS(t)->OnKillFocus(FW_WND_ARG(c.wParam)))
// int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
#define ON_WM_MOUSEACTIVATE() \
    FW_WND_ENTRY(WM_MOUSEACTIVATE, c.result = FW_THIS(t)->OnMouseActivate( \
        FW_WND_ARG(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)))
// BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
#define ON_WM_SETCURSOR() \
    FW_WND_ENTRY(WM_SETCURSOR, c.result = FW_THIS(t)->OnSetCursor(FW_WND_ARG(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)))

// void OnXxx(UINT nFlags, CPoint point) for the client-area mouse messages.
#define FW_MOUSE_ENTRY(message, memberFxn) \
    FW_WND_ENTRY(message, FW_THIS(t)->memberFxn(static_cast<UINT>(c.wParam), FW_POINT_ARG(c.lParam)))
#define ON_WM_MOUSEMOVE() FW_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() FW_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() FW_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() FW_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() FW_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() FW_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
// BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt): pt in screen coordinates
#define ON_WM_MOUSEWHEEL() \
    FW_WND_ENTRY(WM_MOUSEWHEEL, c.result = FW_THIS(t)->OnMouseWheel( \
        LOWORD(c.wParam), static_cast<short>(HIWORD(c.wParam)), FW_POINT_ARG(c.lParam)))
// void OnCaptureChanged(CWnd* pWnd)
#define ON_WM_CAPTURECHANGED() FW_WND_ENTRY(WM_CAPTURECHANGED, FW_THIS(t)->OnCaptureChanged(FW_WND_ARG(c.lParam)))
// void OnCancelMode()
#define ON_WM_CANCELMODE() FW_WND_ENTRY(WM_CANCELMODE, FW_THIS(t)->OnCancelMode())

// void OnXxx(UINT nChar, UINT nRepCnt, UINT nFlags) for the keyboard messages.
#define FW_KEY_ENTRY(message, memberFxn) \
    FW_WND_ENTRY(message, FW_THIS(t)->memberFxn(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)))
#define ON_WM_KEYDOWN() FW_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() FW_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() FW_KEY_ENTRY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() FW_KEY_ENTRY(WM_SYSKEYDOWN, OnSysKeyDown)
// UINT OnGetDlgCode()
#define ON_WM_GETDLGCODE() FW_WND_ENTRY(WM_GETDLGCODE, c.result = FW_THIS(t)->OnGetDlgCode())

// void OnHScroll / OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar): pScrollBar null for a window's own bars.
#define ON_WM_HSCROLL() \
    FW_WND_ENTRY(WM_HSCROLL, FW_THIS(t)->OnHScroll(LOWORD(c.wParam), HIWORD(c.wParam), FW_WND_ARG(c.lParam)))
#define ON_WM_VSCROLL() \
    FW_WND_ENTRY(WM_VSCROLL, FW_THIS(t)->OnVScroll(LOWORD(c.wParam), HIWORD(c.wParam), FW_WND_ARG(c.lParam)))

// void OnContextMenu(CWnd* pWnd, CPoint pos): pos in screen coordinates, (-1,-1) from the keyboard
#define ON_WM_CONTEXTMENU() \
    FW_WND_ENTRY(WM_CONTEXTMENU, FW_THIS(t)->OnContextMenu(FW_WND_ARG(c.wParam), FW_POINT_ARG(c.lParam)))
// void OnInitMenuPopup(HMENU hPopupMenu, UINT nIndex, BOOL bSysMenu)
#define ON_WM_INITMENUPOPUP() \
    FW_WND_ENTRY(WM_INITMENUPOPUP, FW_THIS(t)->OnInitMenuPopup( \
        reinterpret_cast<HMENU>(c.wParam), LOWORD(c.lParam), static_cast<BOOL>(HIWORD(c.lParam))))
// void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu)
#define ON_WM_MENUSELECT() \
    FW_WND_ENTRY(WM_MENUSELECT, FW_THIS(t)->OnMenuSelect( \
        LOWORD(c.wParam), HIWORD(c.wParam), reinterpret_cast<HMENU>(c.lParam)))
// void OnEnterIdle(UINT nWhy, CWnd* pWho)
#define ON_WM_ENTERIDLE() \
    FW_WND_ENTRY(WM_ENTERIDLE, FW_THIS(t)->OnEnterIdle(static_cast<UINT>(c.wParam), FW_WND_ARG(c.lParam)))

// void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT)
#define ON_WM_DRAWITEM() \
    FW_WND_ENTRY(WM_DRAWITEM, FW_THIS(t)->OnDrawItem(static_cast<int>(c.wParam), \
                                                     reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam)); c.result = TRUE)
// void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT)
#define ON_WM_MEASUREITEM() \
    FW_WND_ENTRY(WM_MEASUREITEM, FW_THIS(t)->OnMeasureItem(static_cast<int>(c.wParam), \
                                                           reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam)); c.result = TRUE)
// Reflected to the control's own object: void DrawItem(LPDRAWITEMSTRUCT), void MeasureItem(LPMEASUREITEMSTRUCT)
#define ON_WM_DRAWITEM_REFLECT() \
    FW_WND_ENTRY(WM_REFLECT_BASE + WM_DRAWITEM, \
                 FW_THIS(t)->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam)); c.result = TRUE)
#define ON_WM_MEASUREITEM_REFLECT() \
    FW_WND_ENTRY(WM_REFLECT_BASE + WM_MEASUREITEM, \
                 FW_THIS(t)->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam)); c.result = TRUE)

// HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor): one handler for every WM_CTLCOLOR
// message; nCtlColor is CTLCOLOR_EDIT, CTLCOLOR_STATIC, ...
#define FW_CTLCOLOR_ENTRY(message, kind) \
    FW_WND_ENTRY(message, c.result = reinterpret_cast<LRESULT>(FW_THIS(t)->OnCtlColor( \
        CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)), FW_WND_ARG(c.lParam), (kind))))
#define ON_WM_CTLCOLOR() \
    FW_CTLCOLOR_ENTRY(WM_CTLCOLORMSGBOX, CTLCOLOR_MSGBOX) \
    FW_CTLCOLOR_ENTRY(WM_CTLCOLOREDIT, CTLCOLOR_EDIT) \
    FW_CTLCOLOR_ENTRY(WM_CTLCOLORLISTBOX, CTLCOLOR_LISTBOX) \
    FW_CTLCOLOR_ENTRY(WM_CTLCOLORBTN, CTLCOLOR_BTN) \
    FW_CTLCOLOR_ENTRY(WM_CTLCOLORDLG, CTLCOLOR_DLG) \
    FW_CTLCOLOR_ENTRY(WM_CTLCOLORSCROLLBAR, CTLCOLOR_SCROLLBAR) \
    FW_CTLCOLOR_ENTRY(WM_CTLCOLORSTATIC, CTLCOLOR_STATIC)

// void OnShowWindow(BOOL bShow, UINT nStatus)
#define ON_WM_SHOWWINDOW() \
    FW_WND_ENTRY(WM_SHOWWINDOW, FW_THIS(t)->OnShowWindow(static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam)))
// void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
#define ON_WM_ACTIVATE() \
    FW_WND_ENTRY(WM_ACTIVATE, FW_THIS(t)->OnActivate(LOWORD(c.wParam), FW_WND_ARG(c.lParam), \
                                                     static_cast<BOOL>(HIWORD(c.wParam))))
// void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd): sent to MDI children
#define ON_WM_MDIACTIVATE() \
    FW_WND_ENTRY(WM_MDIACTIVATE, FW_THIS(t)->OnMDIActivate( \
        reinterpret_cast<HWND>(c.lParam) == ::CWnd::GetCurrentMessage()->hwnd, \
        FW_WND_ARG(c.lParam), FW_WND_ARG(c.wParam)))
// void OnGetMinMaxInfo(MINMAXINFO*)
#define ON_WM_GETMINMAXINFO() \
    FW_WND_ENTRY(WM_GETMINMAXINFO, FW_THIS(t)->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(c.lParam)))
// void OnWindowPosChanged(WINDOWPOS*)
#define ON_WM_WINDOWPOSCHANGED() \
    FW_WND_ENTRY(WM_WINDOWPOSCHANGED, FW_THIS(t)->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(c.lParam)))
// void OnSysCommand(UINT nID, LPARAM lParam)
#define ON_WM_SYSCOMMAND() \
    FW_WND_ENTRY(WM_SYSCOMMAND, FW_THIS(t)->OnSysCommand(static_cast<UINT>(c.wParam), c.lParam))
// void OnSysColorChange()
#define ON_WM_SYSCOLORCHANGE() FW_WND_ENTRY(WM_SYSCOLORCHANGE, FW_THIS(t)->OnSysColorChange())
