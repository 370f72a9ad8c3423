// CView: a child window that shows (part of) a document inside a frame.
//
// Views are made by their frame from a creation context (CFrameWnd::CreateView,
// CSplitterWnd::CreateView) and join the context's document when their window
// is created; they leave it, and delete themselves, when their window is
// destroyed. Before the frame is first shown every view gets OnInitialUpdate;
// afterwards the document reaches its views through UpdateAllViews, which
// calls OnUpdate. Painting goes through OnDraw.
//
// The active view of a frame is the one that commands are routed to first
// (CFrameWnd::GetActiveView); clicking a view makes it active. A view routes
// commands to its own table, then to its document.
#pragma once

#include <windows.h>

#include "cmdids.h"
#include "wnd.h"

class CDocument;
class CDC;

// The window style of views made by the framework.
#define AFX_WS_DEFAULT_VIEW (WS_CHILD | WS_VISIBLE | WS_BORDER)

class CView : public CWnd
{
    DECLARE_DYNAMIC(CView)
public:
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }

    // Called once, before the frame is first shown; the default is OnUpdate(null, 0, null).
    virtual void OnInitialUpdate();
    // Commands: the view's own table, then its document's.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo) override;

protected:
    CView() = default;

    // The document changed (lHint and pHint say how; the sender is a view or null).
    // The default repaints the whole view.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    // Paints the view on pDC (already prepared by OnPrepareDC).
    virtual void OnDraw(CDC* pDC) = 0;
    // Sets up the DC for drawing (mapping mode, origin); nothing in the base.
    virtual void OnPrepareDC(CDC* pDC);
    // The view became or stopped being the active view of its frame. Activation
    // takes the keyboard focus when the view's top-level window is active.
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void PostNcDestroy() override;  // deletes the view

    int OnCreate(LPCREATESTRUCTA lpCreateStruct);
    void OnDestroy();
    void OnPaint();
    int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    void OnSetFocus(CWnd* pOldWnd);
    LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);

    CDocument* m_pDocument = nullptr;

    friend class CDocument;
    friend class CFrameWnd;

    DECLARE_MESSAGE_MAP()
};
