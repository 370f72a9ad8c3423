// Views that are common controls: CCtrlView, and the list and tree views.
//
// A control view's window is the control itself (a list view, a tree view),
// subclassed by the framework: the control paints itself, and the
// notifications it sends its parent come back to the view first (message
// reflection), so a view handles its own control's notifications with
// ON_NOTIFY_REFLECT entries. An owner-drawn control's WM_DRAWITEM (and
// WM_MEASUREITEM) reaches the view's virtual DrawItem (MeasureItem).
//
// GetListCtrl and GetTreeCtrl give the control wrapper for the view's own
// window; the wrapper is borrowed: it never destroys the window.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "cstring.h"
#include "listctrl.h"
#include "treectrl.h"
#include "view.h"

class CCtrlView : public CView
{
    DECLARE_DYNAMIC(CCtrlView)
public:
    // lpszClass: the control's window class; dwStyle: styles added to every window made.
    CCtrlView(LPCSTR lpszClass, DWORD dwStyle);

    // Paints one item of an owner-drawn control; nothing in the base.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    // Measures one item of an owner-drawn control; FALSE: the default size.
    virtual BOOL MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void OnDraw(CDC* pDC) override;  // the control paints itself
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnPaint();

    CString m_strClass;
    DWORD m_dwDefaultStyle;

    DECLARE_MESSAGE_MAP()
};

class CListView : public CCtrlView
{
    DECLARE_DYNCREATE(CListView)
public:
    CListView();
    ~CListView() override;

    CListCtrl& GetListCtrl() const;

protected:
    mutable CListCtrl m_listCtrl;  // borrowed view of this window
};

class CTreeView : public CCtrlView
{
    DECLARE_DYNCREATE(CTreeView)
public:
    CTreeView();
    ~CTreeView() override;

    CTreeCtrl& GetTreeCtrl() const;

protected:
    mutable CTreeCtrl m_treeCtrl;  // borrowed view of this window
};
