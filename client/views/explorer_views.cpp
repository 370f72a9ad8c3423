// ExplorerTreeView and ExplorerListView (see explorer_views.h).
#include "explorer_views.h"

#include <commctrl.h>

IMPLEMENT_DYNCREATE(ExplorerTreeView, CTreeView)
IMPLEMENT_DYNCREATE(ExplorerListView, CListView)

BOOL ExplorerTreeView::PreCreateWindow(CREATESTRUCTA& cs)
{
    cs.style |= TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_EDITLABELS;
    return CTreeView::PreCreateWindow(cs);
}

BOOL ExplorerListView::PreCreateWindow(CREATESTRUCTA& cs)
{
    cs.style |= LVS_REPORT | LVS_SHOWSELALWAYS | LVS_EDITLABELS;
    return CListView::PreCreateWindow(cs);
}
