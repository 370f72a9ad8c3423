// SampleLogView: the lines the document logs, in a scroll view.
#pragma once

#include <vector>

#include "scrollview.h"

class SampleLogView : public CScrollView
{
    DECLARE_DYNCREATE(SampleLogView)
public:
    std::vector<CString> m_lines;
    int m_lineHeight = 16;

    void OnInitialUpdate() override;
    using CScrollView::OnPrepareDC;

protected:
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDraw(CDC* pDC) override;
    void UpdateSizes();
};
