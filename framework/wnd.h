// CWnd: the object behind a window handle.
//
// A CWnd is attached to at most one window (m_hWnd) and every window created
// through CreateEx is attached to its CWnd for its whole life, from its very
// first message to WM_NCDESTROY. All such windows run through one static
// window procedure, which finds the object in the thread's handle map and
// calls WindowProc; message maps (ON_MESSAGE, ON_WM_TIMER, ...) then pick the
// handler. No exception leaves the window procedure.
//
// Hidden windows, the main use today, are made like this:
//
//     m_sink->CreateEx(0, AfxRegisterWndClass(0), "Transfer Sink", 0, 0, 0, 0, 0,
//                      nullptr, nullptr);
//
// Deleting a CWnd (or its owner) from inside one of its own handlers is safe:
// the object is destroyed once that handler has returned, and in the meantime
// it receives nothing more (see dispatch_scope.h). The same holds for
// PostNcDestroy implementations that delete this.
//
// A window and its object belong to the thread that created the window: the
// handle map is per thread, and the object is deleted on that thread.
//
// Derive with CWnd as the first base class when a class has several; GCC
// otherwise warns (needlessly) about the deleting destructor.
#pragma once

#include <windows.h>

#include <new>

#include "cmdtarget.h"
#include "cstring.h"
#include "geometry.h"

struct CCreateContext;
class CDC;
class CFont;
class CFrameWnd;

class CWnd : public CCmdTarget
{
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Deletion defers itself while the object is handling a message.
    void operator delete(CWnd* p, std::destroying_delete_t);

    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return GetSafeHwnd(); }

    // --- Handle map --------------------------------------------------------------------
    // The object attached to a window of this thread; for a window without one, a
    // temporary object that lives until the next idle pass (DeleteTempMap). Null for null.
    static CWnd* FromHandle(HWND hWnd);
    // Only attached objects; null for windows without one.
    static CWnd* FromHandlePermanent(HWND hWnd);
    // Frees the temporary objects made by FromHandle.
    static void DeleteTempMap();

    // Attach makes this object the window's object without seeing its messages;
    // SubclassWindow also routes its messages here. Both fail when this object
    // already has a window or the window already has an object.
    BOOL Attach(HWND hWndNew);
    HWND Detach();
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    // --- Creation and destruction --------------------------------------------------------
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                  int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                  LPVOID lpParam = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    // A child window (WS_CHILD is added).
    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
    virtual BOOL DestroyWindow();

    // --- Messages ----------------------------------------------------------------------
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);

    // The message being handled on this thread (hwnd, message, wParam, lParam);
    // valid inside a handler.
    static const MSG* GetCurrentMessage();

    // Offers a message of the thread's loop to this window before dispatch
    // (accelerators, dialog keys). TRUE: it was used up.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Offers the message to the window it is for and its parents up to hWndStop.
    static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);

    // --- Message boxes (through the prompt seam, see prompt_hook.h) --------------------
    int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = MB_OK);

    // --- Thin wrappers -------------------------------------------------------------------
    BOOL IsWindow() const { return m_hWnd != nullptr && ::IsWindow(m_hWnd); }
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
    void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
    void GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE)
    {
        ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
    }
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void SetWindowText(LPCSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }
    int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const
    {
        return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
    }
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
    CWnd* GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    BOOL FlashWindow(BOOL bInvert) { return ::FlashWindow(m_hWnd, bInvert); }
    void SetRedraw(BOOL bRedraw = TRUE) { ::SendMessageA(m_hWnd, WM_SETREDRAW, bRedraw, 0); }
    void ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
    void ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
    void ClientToScreen(LPRECT lpRect) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(lpRect), 2); }
    void ScreenToClient(LPRECT lpRect) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2); }
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
    void ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
    BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, HRGN hrgnUpdate = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    {
        return ::RedrawWindow(m_hWnd, lpRectUpdate, hrgnUpdate, flags);
    }
    BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
    BOOL SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE)
    {
        lpScrollInfo->cbSize = sizeof(SCROLLINFO);
        return ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
    }
    int GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
    void ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = nullptr, LPCRECT lpClipRect = nullptr)
    {
        ::ScrollWindow(m_hWnd, xAmount, yAmount, lpRect, lpClipRect);
    }
    BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const
    {
        lpwndpl->length = sizeof(WINDOWPLACEMENT);
        return ::GetWindowPlacement(m_hWnd, lpwndpl);
    }
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) { return ::SetWindowPlacement(m_hWnd, lpwndpl); }
    HMENU GetMenu() const { return ::GetMenu(m_hWnd); }
    void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
    void SetFont(HFONT hFont, BOOL bRedraw = TRUE) { ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), bRedraw); }
    HFONT GetFontHandle() const { return reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)); }

    // --- Drawing (wnd_paint.cpp) ----------------------------------------------------------
    // The window's font as a borrowed CFont (null for the system font); the font must
    // outlive the window's use of it.
    CFont* GetFont() const;
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    // The client area's DC as a borrowed CDC; give it back with ReleaseDC (or use CClientDC).
    CDC* GetDC();
    int ReleaseDC(CDC* pDC);

    // --- The window tree (wnd_tree.cpp) ---------------------------------------------------
    // The nearest frame window above this one (null when there is none).
    CFrameWnd* GetParentFrame() const;
    // The outermost frame above this one, or this window itself when it is a frame without one.
    CFrameWnd* GetTopLevelFrame() const;
    // A child with the id, searched among the direct children first and then deeper;
    // bOnlyPerm: only windows that have their own object.
    CWnd* GetDescendantWindow(int nID, BOOL bOnlyPerm = FALSE) const;
    // Sends the message to every descendant (bDeep) or to the direct children only.
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE,
                                  BOOL bOnlyPerm = FALSE);
    // TRUE for CFrameWnd and the classes derived from it.
    virtual BOOL IsFrameWnd() const;

protected:
    // --- Dispatch ------------------------------------------------------------------------
    // The window's message handling: OnWndMsg, else DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // WM_COMMAND to OnCommand, WM_NOTIFY to OnNotify, control messages reflected
    // to the control's object, the rest through the message map. TRUE when handled.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A menu command, accelerator or control notification: the control's own
    // object first (reflection), then OnCmdMsg of this object.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // A WM_NOTIFY: the control's own object first (reflection), then OnCmdMsg.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Called on the control's object with a notification meant for its parent;
    // TRUE when the control handled it (reflected message map entries).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // What the window's class (or the procedure it was subclassed from) does.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default handling of the message being handled now.
    LRESULT Default();
    // Last call for the object after its window is gone; windows that own
    // themselves delete this here.
    virtual void PostNcDestroy();
    // A last look at the creation parameters.
    virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);

    // Default handlers for the messages that have ON_WM_ macros below.
    int OnCreate(LPCREATESTRUCTA lpCreateStruct);
    void OnDestroy();
    void OnNcDestroy();
    void OnTimer(UINT_PTR nIDEvent);
    void OnClose();

    // Default handlers of the window-message entries of wndmsg.h (wndmsg.cpp): each
    // does the default processing of the message being handled.
    void OnSize(UINT nType, int cx, int cy);
    void OnMove(int x, int y);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);
    int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    void OnCaptureChanged(CWnd* pWnd);
    void OnCancelMode();
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    UINT OnGetDlgCode();
    void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    void OnContextMenu(CWnd* pWnd, CPoint pos);
    void OnInitMenuPopup(HMENU hPopupMenu, UINT nIndex, BOOL bSysMenu);
    void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
    void OnEnterIdle(UINT nWhy, CWnd* pWho);
    // Owner drawing: a control's own object gets the message first (reflection).
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnSysColorChange();

    WNDPROC m_pfnSuper = nullptr;  // procedure of a subclassed window; null: DefWindowProcA

    DECLARE_MESSAGE_MAP()

private:
    friend LRESULT CALLBACK FwWindowProcedure(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT CALLBACK FwCreationHook(int, WPARAM, LPARAM);
    friend struct WndCreation;

    void AttachHandle(HWND hWnd);  // map entry, no checks
    void FinishNcDestroy();
    static LRESULT Dispatch(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
};

// The window procedure of every class registered with AfxRegisterWndClass, and
// of every window subclassed by the framework.
LRESULT CALLBACK FwWindowProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Registers (once) a window class served by the framework with the given class
// style, cursor, background brush and icon, and returns its name. The name stays
// valid for the life of the process.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                           HICON hIcon = nullptr);

// What a handler that throws leaves behind: the text goes here (default: the
// debugger output). Replaceable for tests; returns the previous reporter.
using HandlerFailureReporter = void (*)(const char* what);
HandlerFailureReporter SetHandlerFailureReporter(HandlerFailureReporter reporter);

// --- Window-message entries for CWnd-derived classes ----------------------------------------

// int OnCreate(LPCREATESTRUCT): -1 stops the creation.
#define ON_WM_CREATE() \
    ON_MAP_ENTRY(WM_CREATE, 0, 0, 0, ::MsgKind::Window, [](CCmdTarget* t, ::MsgCall& c) { \
        c.result = FW_THIS(t)->OnCreate(reinterpret_cast<LPCREATESTRUCTA>(c.lParam)); })

// void OnDestroy()
#define ON_WM_DESTROY() \
    ON_MAP_ENTRY(WM_DESTROY, 0, 0, 0, ::MsgKind::Window, \
        [](CCmdTarget* t, ::MsgCall&) { FW_THIS(t)->OnDestroy(); })

// void OnNcDestroy()
#define ON_WM_NCDESTROY() \
    ON_MAP_ENTRY(WM_NCDESTROY, 0, 0, 0, ::MsgKind::Window, \
        [](CCmdTarget* t, ::MsgCall&) { FW_THIS(t)->OnNcDestroy(); })

// void OnTimer(UINT_PTR nIDEvent)
#define ON_WM_TIMER() \
    ON_MAP_ENTRY(WM_TIMER, 0, 0, 0, ::MsgKind::Window, \
        [](CCmdTarget* t, ::MsgCall& c) { FW_THIS(t)->OnTimer(static_cast<UINT_PTR>(c.wParam)); })

// void OnClose()
#define ON_WM_CLOSE() \
    ON_MAP_ENTRY(WM_CLOSE, 0, 0, 0, ::MsgKind::Window, \
        [](CCmdTarget* t, ::MsgCall&) { FW_THIS(t)->OnClose(); })

// The ON_WM_ entries of the common window messages.
#include "wndmsg.h"
