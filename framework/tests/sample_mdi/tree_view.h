// SampleTreeView: the document as a one-level tree.
#pragma once

#include "ctrlview.h"

// Shows the document's title as the root with its items beneath; later updates are traced and do
// not refill the tree.
class SampleTreeView : public CTreeView
{
    DECLARE_DYNCREATE(SampleTreeView)
public:
    void OnInitialUpdate() override;

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()
};
