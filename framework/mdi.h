// CMDIFrameWnd and CMDIChildWnd: the multiple-document main window and its
// document windows.
//
// The MDI frame's pane is the MDI client window, which holds the child frames.
// Commands go to the active child first (and through it to its active view and
// document), then to the main frame and the application. The menu bar shows
// the active child's template menu, or the frame's own menu when no child is
// open; the Window menu (the popup that holds the cascade and tile commands)
// lists the open children. Cascade, tile and arrange are handled here and are
// disabled while no child is open.
//
// Keyboard: the child frame translates its template's accelerators (into
// commands for the main frame), then the MDI keys (Ctrl+F4, Ctrl+F6) and the
// main frame's accelerators follow.
//
// A child frame is made by a template (LoadFrame with a creation context) or
// by hand with Create; it deletes itself when its window is destroyed.
#pragma once

#include <windows.h>

#include "frame.h"

class CMDIChildWnd;

class CMDIFrameWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd() = default;

    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;

    // The active child frame; *pbMaximized tells whether it is maximised. Null when none.
    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    void MDIActivate(CWnd* pWndActivate);
    void MDICascade();
    void MDITile(int nType = MDITILE_HORIZONTAL);
    void MDIIconArrange();
    void MDINext();
    void MDIMaximize(CWnd* pWnd);
    void MDIRestore(CWnd* pWnd);
    // Shows hMenu in the menu bar with hWindowMenu as its Window menu; returns the previous menu.
    HMENU MDISetMenu(HMENU hFrameMenu, HMENU hWindowMenu);

    // The popup of hMenuBar that is the Window menu: the one holding a window command; null when none.
    virtual HMENU GetWindowMenuPopup(HMENU hMenuBar);
    // Brings the menu bar in line with the active child (hMenuAlt: this menu instead).
    virtual void OnUpdateFrameMenu(HMENU hMenuAlt);

    CFrameWnd* GetActiveFrame() override;
    CDocument* GetActiveDocument() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // While the active child is maximised the system shows its title in the caption
    // already ("App - [Doc]"): the frame then shows its own title alone.
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;

    HWND m_hWndMDIClient = nullptr;

protected:
    BOOL OnCreateClient(LPCREATESTRUCTA lpcs, CCreateContext* pContext) override;
    // Makes the MDI client (id AFX_IDW_PANE_FIRST); the frame's scroll bar styles move to it.
    virtual BOOL CreateClient(LPCREATESTRUCTA lpCreateStruct, HMENU hWindowMenu);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);
    void OnDestroy();
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    void OnWindowCommand(UINT nID);
    void OnUpdateWindowCommand(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()
};

class CMDIChildWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIChildWnd() = default;

    // A child of pParentWnd's MDI client (null: the application's main window).
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                CMDIFrameWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    // Created hidden from the resource (the template's menu and accelerators when a
    // template made it); InitialUpdateFrame shows it.
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;

    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate();
    void MDIDestroy();
    void MDIMaximize();
    void MDIRestore();

    void ActivateFrame(int nCmdShow = -1) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    // Asks the MDI client to destroy the child (so its Window menu and activation follow).
    BOOL DestroyWindow() override;

    HMENU m_hMenuShared = nullptr;  // the template's menu shown while this child is active (not owned)

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateChild(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                     CMDIFrameWnd* pParentWnd, CCreateContext* pContext);
};
