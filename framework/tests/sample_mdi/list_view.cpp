// SampleListView: filling, owner drawing, reflected notifications and its commands.
#include "list_view.h"

#include <string>

#include "dc.h"
#include "sample_doc.h"
#include "sample_ids.h"
#include "trace.h"

// Shows the document's items in a two-column report list that it draws itself, and leaves notes in
// the trace about updates, keys, selections and commands. OnInitialUpdate sets up the columns and
// fills the rows, and later OnUpdate calls refill or just repaint depending on the hint. Values in
// sample::Hooks() let the outside decide whether a key is swallowed or the shared command is
// declined.
IMPLEMENT_DYNCREATE(SampleListView, CListView)

BEGIN_MESSAGE_MAP(SampleListView, CListView)
    ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, OnItemChanged)
    ON_COMMAND(ID_SAMPLE_VIEWCMD, OnViewCommand)
    ON_COMMAND_EX(ID_SAMPLE_SHARED, OnShared)
END_MESSAGE_MAP()

SampleDoc* SampleListView::GetSampleDoc() const
{
    return static_cast<SampleDoc*>(GetDocument());
}

BOOL SampleListView::PreCreateWindow(CREATESTRUCTA& cs)
{
    // The style has to be set before the window is created; the owner-draw bit is what makes the
    // list call DrawItem for its rows.
    cs.style |= LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS;
    return CListView::PreCreateWindow(cs);
}

void SampleListView::OnInitialUpdate()
{
    sample::Note("list:initial-update");
    CListCtrl& list = GetListCtrl();
    // The columns come before Fill, which writes the length into column 1.
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 160);
    list.InsertColumn(1, "Length", LVCFMT_RIGHT, 80);
    Fill();
}

void SampleListView::Fill()
{
    CListCtrl& list = GetListCtrl();
    // Emptying the list first keeps a second call from doubling the rows; without a document the
    // list simply stays empty.
    list.DeleteAllItems();
    SampleDoc* pDoc = GetSampleDoc();
    if (pDoc == nullptr)
        return;
    for (size_t i = 0; i < pDoc->m_items.size(); ++i) {
        const int row = list.InsertItem(static_cast<int>(i), pDoc->m_items[i]);
        CString length;
        length.Format("%d", pDoc->m_items[i].GetLength());
        list.SetItemText(row, 1, length);
    }
}

void SampleListView::OnUpdate(CView*, LPARAM lHint, CObject*)
{
    sample::Note("list:update:" + std::to_string(lHint));
    // Only hint 0 rebuilds the rows. Hint 3, for instance, is noted as "list:update:3" and leads
    // to a repaint alone.
    if (lHint == 0)
        Fill();
    Invalidate();
}

void SampleListView::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    const int row = static_cast<int>(lpDrawItemStruct->itemID);
    // Keeps a record of painted rows in drawing order, with repeats when a row is painted again.
    m_drawnRows.push_back(row);
    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    const bool selected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
    CRect rect(lpDrawItemStruct->rcItem);
    pDC->FillSolidRect(&rect, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    pDC->SetTextColor(::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    pDC->SetBkMode(TRANSPARENT);

    CListCtrl& list = GetListCtrl();
    int left = rect.left;
    for (int column = 0; column < 2; ++column) {
        const int width = list.GetColumnWidth(column);
        // Text is inset by 4 on both sides: with rect.left 0 and widths 160 and 80, the cells run
        // from 4 to 156 and from 164 to 236.
        CRect cell(left + 4, rect.top, left + width - 4, rect.bottom);
        pDC->DrawText(list.GetItemText(row, column), &cell,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | (column == 1 ? DT_RIGHT : DT_LEFT));
        left += width;
    }
    if (lpDrawItemStruct->itemState & ODS_FOCUS)
        pDC->DrawFocusRect(&rect);
}

BOOL SampleListView::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        // A hook value of 0 means no key is swallowed. Returning TRUE ends the key's handling
        // here, so the base class does not see it.
        if (sample::Hooks().listSwallowsKey != 0 && pMsg->wParam == sample::Hooks().listSwallowsKey) {
            sample::Note("list:key-used");
            return TRUE;
        }
        sample::Note("list:key-seen");
    }
    return CListView::PreTranslateMessage(pMsg);
}

void SampleListView::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* change = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    // The notification also comes for deselection and other state changes; comparing old and new
    // state notes only the step from unselected to selected.
    if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) &&
        !(change->uOldState & LVIS_SELECTED))
        sample::Note("list:selected:" + std::to_string(change->iItem));
    *pResult = 0;
}

void SampleListView::OnViewCommand()
{
    sample::Note("list:viewcmd");
}

// Returning FALSE tells the _EX entry that the command was not taken, so routing looks further for
// a handler.
BOOL SampleListView::OnShared(UINT)
{
    if (sample::Hooks().listDeclinesShared) {
        sample::Note("list:shared-declined");
        return FALSE;
    }
    sample::Note("list:shared");
    return TRUE;
}
