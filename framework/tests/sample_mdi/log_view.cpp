// SampleLogView: lines from the document's hints, drawn at scrolled positions.
#include "log_view.h"

#include <string>

#include "dc.h"
#include "sample_doc.h"
#include "trace.h"

// Keeps its own list of the log lines the document sends and draws them one below the other. The
// line height, measured from the GUI font in OnInitialUpdate, sets both the scroll range and the
// drawing positions, so measuring, layout and drawing must use the same font.
IMPLEMENT_DYNCREATE(SampleLogView, CScrollView)

void SampleLogView::OnInitialUpdate()
{
    sample::Note("log:initial-update");
    CClientDC dc(this);
    dc.SelectObject(::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm = {};
    dc.GetTextMetrics(&tm);
    m_lineHeight = tm.tmHeight + tm.tmExternalLeading;
    UpdateSizes();
}

void SampleLogView::UpdateSizes()
{
    // The height is one line height per entry: 3 lines of 16 give 48.
    SetScrollSizes(MM_TEXT, CSize(400, m_lineHeight * static_cast<int>(m_lines.size())), sizeDefault,
                   CSize(8, m_lineHeight));
}

void SampleLogView::OnUpdate(CView*, LPARAM lHint, CObject* pHint)
{
    sample::Note("log:update:" + std::to_string(lHint));
    if (lHint == kHintLog && pHint != nullptr) {
        m_lines.push_back(static_cast<SampleLogLine*>(pHint)->m_text);
        // The range must grow before the scroll, because GetTotalSize supplies the target that
        // brings the newest line into view.
        UpdateSizes();
        ScrollToPosition(CPoint(0, GetTotalSize().cy));
    }
}

void SampleLogView::OnDraw(CDC* pDC)
{
    pDC->SelectObject(::GetStockObject(DEFAULT_GUI_FONT));
    pDC->SetBkMode(TRANSPARENT);
    for (size_t i = 0; i < m_lines.size(); ++i)
        pDC->TextOut(2, static_cast<int>(i) * m_lineHeight, m_lines[i]);
}
