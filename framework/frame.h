// CFrameWnd: a window with a menu, control bars and a client pane of views.
//
// A frame is usually made by a document template (LoadFrame with the
// template's resource id and a creation context) and deletes itself when its
// window is destroyed. Its client area holds the control bars (tool bars at
// the top, status bars at the bottom, in the order they were created) and, in
// what is left, the pane: the child with id AFX_IDW_PANE_FIRST (a view, a
// splitter or the MDI client). RecalcLayout places them.
//
// Command routing (OnCmdMsg): the active view (which passes it on to its
// document and template), then the frame's own table, then the application.
// A command that an update handler has disabled is not carried out, also when
// it comes from an accelerator.
//
// Menus are brought up to date through the route when they drop down
// (WM_INITMENUPOPUP), and command items without a handler anywhere on the
// route are disabled (m_bAutoMenuEnable). Control bars update themselves the
// same way in idle time. The status bar with id AFX_IDW_STATUS_BAR shows the
// prompt of the menu item or tool bar button under the mouse (the command's
// string resource up to the first "\n") and "Ready" otherwise; tool tips show
// the text after the last "\n".
//
// PreTranslateMessage translates the frame's accelerators. The thread offers
// each input message to the window it is for and its parents first, so the
// focus window and the windows around it see a key before any accelerator.
//
// Closing (WM_CLOSE): the active document must agree (CanCloseFrame); the last
// frame of a document closes the document with it. Closing the application's
// main window first asks every document to save (CWinApp::SaveAllModified),
// then closes them all; its destruction ends the message loop.
#pragma once

#include <windows.h>

#include <string>

#include "cmdids.h"
#include "cmdui.h"
#include "lists.h"
#include "wnd.h"

class CDocument;
class CDocTemplate;
class CView;
class CControlBar;

// Frame styles (the low word of the window style of a top-level or MDI child frame).
#define FWS_ADDTOTITLE 0x00008000L   // the caption shows the active document's title
#define FWS_PREFIXTITLE 0x00004000L  // document title before the application title

// What a frame needs to make its views: passed to LoadFrame and on to OnCreateClient.
struct CCreateContext
{
    CRuntimeClass* m_pNewViewClass = nullptr;  // class of the views to make
    CDocument* m_pCurrentDoc = nullptr;        // document the views join
    CDocTemplate* m_pNewDocTemplate = nullptr; // template that made the frame
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CFrameWnd : public CWnd
{
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    static const CRect rectDefault;  // CW_USEDEFAULT position and size

    // A frame window. lpszClassName null: a framework class with the frame's icon.
    // lpszMenuName: a menu resource loaded for the frame.
    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCSTR lpszMenuName = nullptr,
                        DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
    // Creates the frame from resource nIDResource: its menu, accelerators, icon and title
    // (the string resource up to the first "\n"). When Create or LoadFrame fails the
    // object is left to the caller to delete; once created, it deletes itself with its window.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);

    BOOL IsFrameWnd() const override;

    // --- Views and documents ---------------------------------------------------------
    CView* GetActiveView() const { return m_pViewActive; }
    // Makes pViewNew the view that commands reach first (null: none). With bNotify the
    // old and new views hear of it (OnActivateView), and the new one takes the focus.
    virtual void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    // The active view's document; null without one.
    virtual CDocument* GetActiveDocument();
    // This frame; an MDI frame answers its active child.
    virtual CFrameWnd* GetActiveFrame();
    // Makes a view of the context's class with the given child id, joined to the context's document.
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    // Initial update after the template made the frame: picks an active view, sends
    // OnInitialUpdate to every view, and shows the frame (ActivateFrame) when asked.
    virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    // Shows the frame (-1: its normal way) and brings it forward.
    virtual void ActivateFrame(int nCmdShow = -1);

    // --- Layout and control bars ---------------------------------------------------------
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    // The bar with the id among the frame's own bars; null when none.
    CControlBar* GetControlBar(UINT nID);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    // Bars register themselves when created (in creation order) and leave when destroyed.
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);

    // --- Status texts ------------------------------------------------------------------
    // Shows the text, or a command's prompt, in the message pane (pane 0 of the status
    // bar with id AFX_IDW_STATUS_BAR); AFX_IDS_IDLEMESSAGE gives the idle text.
    void SetMessageText(LPCSTR lpszText);
    void SetMessageText(UINT nID);
    // The status bar that shows messages: the frame's own bar with id AFX_IDW_STATUS_BAR.
    virtual CWnd* GetMessageBar();
    // The prompt of a command; the idle text for AFX_IDS_IDLEMESSAGE.
    virtual void GetMessageString(UINT nID, CString& rMessage) const;

    // --- Title ---------------------------------------------------------------------------
    const CString& GetTitle() const { return m_strTitle; }
    void SetTitle(LPCSTR lpszTitle) { m_strTitle = lpszTitle; }
    // Refreshes the caption from the title and the active document (FWS_ADDTOTITLE).
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    // Asks for a caption refresh in the next idle pass.
    void DelayUpdateFrameTitle() { m_bTitlePending = true; }

    // --- Routing -------------------------------------------------------------------------
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Menus dropped down from this frame are updated through the command route, and
    // command items without a handler are disabled.
    BOOL m_bAutoMenuEnable = TRUE;

    HMENU m_hMenuDefault = nullptr;  // the frame's own menu (owned)
    HACCEL m_hAccelTable = nullptr;  // accelerators of the frame (from its resource or template)
    UINT m_nIDHelp = 0;              // resource id the frame was loaded from

protected:
    // The first steps of LoadFrame for any frame: help id, title from the string resource (up
    // to the first "\n"), and a window class with the resource's icon. Returns the class name.
    LPCSTR PrepareFrameClass(UINT nIDResource);
    // Makes the client area: by default one view of the context's class (when it names one).
    virtual BOOL OnCreateClient(LPCREATESTRUCTA lpcs, CCreateContext* pContext);
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void PostNcDestroy() override;  // deletes the frame
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Text for the title: "AppTitle - DocTitle" (or the reverse with FWS_PREFIXTITLE).
    void UpdateFrameTitleForDocument(LPCSTR lpszDocName);

    int OnCreate(LPCREATESTRUCTA lpCreateStruct);
    void OnDestroy();
    void OnClose();
    // The user's session is ending: the main window asks the documents, then closes them.
    LRESULT OnQueryEndSession(WPARAM wParam, LPARAM lParam);
    LRESULT OnEndSession(WPARAM wParam, LPARAM lParam);
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnInitMenuPopup(HMENU hPopupMenu, UINT nIndex, BOOL bSysMenu);
    void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    BOOL OnBarCheck(UINT nID);
    void OnUpdateKeyIndicator(CCmdUI* pCmdUI);
    BOOL OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);

    CString m_strTitle;
    CView* m_pViewActive = nullptr;
    CPtrList m_listControlBars;
    CCreateContext* m_pPendingContext = nullptr;  // the context while the window is being created
    bool m_bInRecalcLayout = false;
    bool m_bTitlePending = true;
    bool m_bLayoutPending = false;
    UINT m_nIDLastMessage = 0;  // what the message pane shows (a command id, or the idle text)
    bool m_bInCreate = false;   // a failed creation leaves the object to the caller
    CString m_strTipText;       // the last tool tip handed out (it must outlive the notification)
    std::wstring m_wideTipText;

    friend class CView;
    friend class CControlBar;

    // Creates the window with the context at hand for OnCreate; a failure leaves the object alive.
    BOOL CreateWithContext(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                           CWnd* pParentWnd, HMENU hMenu, DWORD dwExStyle, CCreateContext* pContext);

    DECLARE_MESSAGE_MAP()
};
