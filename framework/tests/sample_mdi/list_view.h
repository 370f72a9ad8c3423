// SampleListView: the document's names in an owner-drawn report list.
#pragma once

#include <vector>

#include "ctrlview.h"

class SampleDoc;

class SampleListView : public CListView
{
    DECLARE_DYNCREATE(SampleListView)
public:
    SampleDoc* GetSampleDoc() const;
    // Rows painted by DrawItem since the view was made, in order.
    std::vector<int> m_drawnRows;

    void OnInitialUpdate() override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void Fill();

    void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnViewCommand();
    BOOL OnShared(UINT nID);

    DECLARE_MESSAGE_MAP()
};
