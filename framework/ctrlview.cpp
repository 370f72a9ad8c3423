// Control views: the control's class, owner drawing and the borrowed control wrappers.
#include "ctrlview.h"

// Hosts a common control as a view by giving the window the control's own class, so Windows paints
// it and the view only steps in for owner drawing. OnChildNotify receives the reflected draw and
// measure messages and passes them to the virtual DrawItem and MeasureItem. The list and tree
// views lend out a wrapper member that shares the view's window handle without owning it.
IMPLEMENT_DYNAMIC(CCtrlView, CView)
IMPLEMENT_DYNCREATE(CListView, CCtrlView)
IMPLEMENT_DYNCREATE(CTreeView, CCtrlView)

BEGIN_MESSAGE_MAP(CCtrlView, CView)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CCtrlView::CCtrlView(LPCSTR lpszClass, DWORD dwStyle) : m_strClass(lpszClass), m_dwDefaultStyle(dwStyle)
{
}

BOOL CCtrlView::PreCreateWindow(CREATESTRUCTA& cs)
{
    INITCOMMONCONTROLSEX icc = { sizeof icc, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES };
    ::InitCommonControlsEx(&icc);
    // The pointer refers to m_strClass's own text, so the member must stay unchanged until the
    // window has been created.
    cs.lpszClass = m_strClass;
    cs.style |= m_dwDefaultStyle;
    return CView::PreCreateWindow(cs);
}

void CCtrlView::OnDraw(CDC*)
{
}

void CCtrlView::OnPaint()
{
    Default();  // the control's own painting, not OnDraw
}

void CCtrlView::DrawItem(LPDRAWITEMSTRUCT)
{
}

BOOL CCtrlView::MeasureItem(LPMEASUREITEMSTRUCT)
{
    return FALSE;
}

// WM_DRAWITEM counts as handled even when DrawItem draws nothing. WM_MEASUREITEM counts only if
// MeasureItem returns TRUE; otherwise *pResult is left untouched.
BOOL CCtrlView::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_DRAWITEM:
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (pResult != nullptr)
            *pResult = TRUE;
        return TRUE;
    case WM_MEASUREITEM:
        if (!MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)))
            return FALSE;
        if (pResult != nullptr)
            *pResult = TRUE;
        return TRUE;
    default:
        return CView::OnChildNotify(message, wParam, lParam, pResult);
    }
}

// --- CListView ------------------------------------------------------------------------------------

CListView::CListView() : CCtrlView(WC_LISTVIEWA, AFX_WS_DEFAULT_VIEW)
{
}

CListView::~CListView()
{
    // This body runs before m_listCtrl is destroyed, so the wrapper's destructor finds no window
    // to act on.
    m_listCtrl.m_hWnd = nullptr;
}

CListCtrl& CListView::GetListCtrl() const
{
    // Copied on every call, so the wrapper follows the view's current handle, null included.
    m_listCtrl.m_hWnd = m_hWnd;
    return m_listCtrl;
}

// --- CTreeView ------------------------------------------------------------------------------------

CTreeView::CTreeView() : CCtrlView(WC_TREEVIEWA, AFX_WS_DEFAULT_VIEW)
{
}

CTreeView::~CTreeView()
{
    // Cleared for the same reason as in CListView: the member's destructor runs next.
    m_treeCtrl.m_hWnd = nullptr;
}

CTreeCtrl& CTreeView::GetTreeCtrl() const
{
    m_treeCtrl.m_hWnd = m_hWnd;
    return m_treeCtrl;
}
