// SampleTreeView: filling and the reflected selection notification.
#include "tree_view.h"

#include <string>

#include "sample_doc.h"
#include "trace.h"

// Fills the tree once from the document at the initial update and afterwards only notes hints and
// selection changes. The tree control sends its notification to its parent, and the reflect entry
// in the message map brings it back to this class.
IMPLEMENT_DYNCREATE(SampleTreeView, CTreeView)

BEGIN_MESSAGE_MAP(SampleTreeView, CTreeView)
    ON_NOTIFY_REFLECT(TVN_SELCHANGEDA, OnSelChanged)
END_MESSAGE_MAP()

BOOL SampleTreeView::PreCreateWindow(CREATESTRUCTA& cs)
{
    // The styles are added before the base call so that the control is created with them.
    cs.style |= TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
    return CTreeView::PreCreateWindow(cs);
}

void SampleTreeView::OnInitialUpdate()
{
    sample::Note("tree:initial-update");
    CTreeCtrl& tree = GetTreeCtrl();
    // Emptying first keeps a repeated initial update from doubling the items.
    tree.DeleteAllItems();
    auto* pDoc = static_cast<SampleDoc*>(GetDocument());
    if (pDoc == nullptr)
        return;
    HTREEITEM root = tree.InsertItem(pDoc->GetTitle());
    for (const CString& item : pDoc->m_items)
        tree.InsertItem(item, root);
    tree.Expand(root, TVE_EXPAND);
}

void SampleTreeView::OnUpdate(CView*, LPARAM lHint, CObject*)
{
    sample::Note("tree:update:" + std::to_string(lHint));
}

void SampleTreeView::OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* change = reinterpret_cast<NMTREEVIEWA*>(pNMHDR);
    sample::Note("tree:selected:" + std::string(GetTreeCtrl().GetItemText(change->itemNew.hItem)));
    *pResult = 0;
}
