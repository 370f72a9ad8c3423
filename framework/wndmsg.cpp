// CWnd's default handlers of the common window messages (the entries of wndmsg.h).
#include "wnd.h"

#include "dispatch_scope.h"


// Supplies the fallback behaviour for window messages: the simple handlers ignore their typed
// arguments and call Default(), which works on the message being handled now. An override that
// passes changed plain arguments to the base call therefore does not alter the default processing,
// and the base call belongs inside the handling of that same message. Owner-draw and colour
// messages are first offered to the control's own object through OnChildNotify and reach Default()
// only when that gives no answer.
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
// The map entry stores this value in c.result as the reply to the message, so an override that
// ends with the base call must return what it gets here.
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnCancelMode() { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnHScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnInitMenuPopup(HMENU, UINT, BOOL) { Default(); }
void CWnd::OnMenuSelect(UINT, UINT, HMENU) { Default(); }
void CWnd::OnEnterIdle(UINT, CWnd*) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnMDIActivate(BOOL, CWnd*, CWnd*) { Default(); }
// The map entry passes the structure lParam points to, so limits written into it before the base
// call are seen by the default processing.
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnSysColorChange() { Default(); }

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    // The control's own object may draw itself (reflection); else the default.
    if (lpDrawItemStruct != nullptr && lpDrawItemStruct->CtlType != ODT_MENU) {
        // For a menu item hwndItem holds a menu handle, not a window, which is why ODT_MENU is
        // ruled out before this lookup.
        CWnd* pControl = FromHandlePermanent(lpDrawItemStruct->hwndItem);
        if (pControl != nullptr && pControl != this && !fw::IsDeletePending(pControl)) {
            // OnChildNotify is called directly here, not through the control's window procedure,
            // so the scope marks the control as busy: if its handler deletes it, destruction waits
            // until the handler has returned.
            fw::DispatchScope scope(pControl);
            const MSG* current = GetCurrentMessage();
            // Filled by the control but not passed on; the ON_WM_DRAWITEM entry answers TRUE in
            // either case.
            LRESULT result = 0;
            if (pControl->OnChildNotify(WM_DRAWITEM, current->wParam, current->lParam, &result))
                return;
        }
    }
    Default();
}

void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    if (lpMeasureItemStruct != nullptr && lpMeasureItemStruct->CtlType != ODT_MENU) {
        // MEASUREITEMSTRUCT carries no window handle, unlike DRAWITEMSTRUCT, so the control is
        // found by its id among the direct children.
        CWnd* pControl = FromHandlePermanent(::GetDlgItem(m_hWnd, nIDCtl));
        if (pControl != nullptr && pControl != this && !fw::IsDeletePending(pControl)) {
            fw::DispatchScope scope(pControl);
            const MSG* current = GetCurrentMessage();
            LRESULT result = 0;
            if (pControl->OnChildNotify(WM_MEASUREITEM, current->wParam, current->lParam, &result))
                return;
        }
    }
    Default();
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT)
{
    // A control that colours itself answers its reflected message with a brush.
    const MSG* current = GetCurrentMessage();
    // pWnd may be a temporary object made by FromHandle; looking its handle up again yields only
    // an object really attached to the control.
    CWnd* pControl = pWnd != nullptr ? FromHandlePermanent(pWnd->m_hWnd) : nullptr;
    if (pControl != nullptr && pControl != this && !fw::IsDeletePending(pControl)) {
        fw::DispatchScope scope(pControl);
        LRESULT brush = 0;
        // One handler serves all the WM_CTLCOLOR messages, so current->message tells the control
        // which one arrived, for example WM_CTLCOLOREDIT. A control that reports the message
        // handled but leaves the brush at 0 still gets the default brush.
        if (pControl->OnChildNotify(current->message, current->wParam, current->lParam, &brush) && brush != 0)
            return reinterpret_cast<HBRUSH>(brush);
    }
    return reinterpret_cast<HBRUSH>(Default());
}
