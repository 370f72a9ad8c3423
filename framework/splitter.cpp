// CSplitterWnd: panes, layout, bar dragging, and rows added and removed at run time.
#include "splitter.h"

#include <algorithm>

#include "dc.h"
#include "dispatch_scope.h"
#include "frame.h"
#include "view.h"

// Keeps a grid of child windows in step with two vectors of sizes, m_rows and m_cols. A pane is
// found through its control id, which encodes its cell, so there is no second list of panes to
// maintain. Resizing, dragging and adding or removing rows change ideal sizes or the vectors and
// then call RecalcLayout, which turns ideal sizes into current ones and moves the panes. Painting
// and bar hit tests read those current sizes, so they are only right after a layout. A pane lookup
// checks its cell against the vectors, which fixes the order of steps when rows come and go.
IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

namespace {

constexpr int kMaxPanes = 16;  // rows and columns each: pane ids leave room for 16

}  // namespace

CSplitterWnd::CSplitterWnd() = default;

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    // A splitter that already has a window is refused, so the grid is never reset under live
    // panes. With 16 as the limit, the highest pane id is AFX_IDW_PANE_FIRST + 15 * 16 + 15, or
    // 255 above the first.
    if (pParentWnd == nullptr || nRows < 1 || nCols < 1 || nRows > kMaxPanes || nCols > kMaxPanes || m_hWnd != nullptr)
        return FALSE;
    m_rows.assign(static_cast<size_t>(nRows), RowColInfo());
    m_cols.assign(static_cast<size_t>(nCols), RowColInfo());
    // The cells draw the borders: a border of the splitter itself would double them.
    const DWORD style = (dwStyle & ~static_cast<DWORD>(WS_BORDER)) | WS_CHILD | WS_CLIPCHILDREN;
    // COLOR_3DFACE + 1 is the Win32 form for a system colour used as a class brush; the + 1 keeps
    // colour index 0 distinct from no brush.
    LPCSTR lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1));
    return CWnd::CreateEx(0, lpszClass, nullptr, style, CRect(0, 0, 0, 0), pParentWnd, nID);
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext)
{
    // An occupied cell is refused: two panes with one id could not be told apart by GetPane.
    if (row < 0 || row >= GetRowCount() || col < 0 || col >= GetColumnCount() || pViewClass == nullptr ||
        GetPane(row, col) != nullptr)
        return FALSE;
    CObject* pObject = pViewClass->CreateObject();
    // The class may create any CObject, so the cast checks that it really is a window; if not, the
    // object is destroyed here, as nothing else owns it yet.
    CWnd* pWnd = dynamic_cast<CWnd*>(pObject);
    if (pWnd == nullptr) {
        delete pObject;
        return FALSE;
    }
    // A pane whose window was made and failed deletes itself (views do); one that never
    // got a window is deleted here.
    fw::DispatchScope scope(pWnd);
    CRect rect(CPoint(0, 0), sizeInit);
    if (!pWnd->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW & ~static_cast<DWORD>(WS_BORDER), rect, this,
                      static_cast<UINT>(IdFromRowCol(row, col)), pContext)) {
        // The scope is asked first because pWnd may already be gone, and even reading its handle
        // would then touch freed memory.
        if (scope.alive() && pWnd->GetSafeHwnd() == nullptr)
            delete pWnd;
        return FALSE;
    }
    // Sizes are recorded only after the pane exists, so a failed call leaves the row and column as
    // they were. The new size also applies to the other cells of the same row and column, and
    // shows at the next RecalcLayout.
    m_rows[static_cast<size_t>(row)].nIdealSize = sizeInit.cy;
    m_cols[static_cast<size_t>(col)].nIdealSize = sizeInit.cx;
    return TRUE;
}

void CSplitterWnd::DeleteView(int row, int col)
{
    CWnd* pPane = GetPane(row, col);
    if (pPane == nullptr)
        return;
    // The row and column keep their sizes, so the empty cell still takes up its room and can be
    // filled again with CreateView.
    pPane->DestroyWindow();  // a view leaves the frame's active view and deletes itself
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const
{
    // An index outside the grid gives 0 for both values instead of leaving the caller's variables
    // unset.
    cyCur = cyMin = 0;
    if (row >= 0 && row < GetRowCount()) {
        cyCur = m_rows[static_cast<size_t>(row)].nCurSize;
        cyMin = m_rows[static_cast<size_t>(row)].nMinSize;
    }
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const
{
    cxCur = cxMin = 0;
    if (col >= 0 && col < GetColumnCount()) {
        cxCur = m_cols[static_cast<size_t>(col)].nCurSize;
        cxMin = m_cols[static_cast<size_t>(col)].nMinSize;
    }
}

void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin)
{
    if (row < 0 || row >= GetRowCount())
        return;
    // Negative sizes become 0. An ideal size below the minimum is accepted as it is, and
    // LayoutRowCol then collapses the row unless it is the last one.
    m_rows[static_cast<size_t>(row)].nIdealSize = std::max(cyIdeal, 0);
    m_rows[static_cast<size_t>(row)].nMinSize = std::max(cyMin, 0);
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin)
{
    if (col < 0 || col >= GetColumnCount())
        return;
    m_cols[static_cast<size_t>(col)].nIdealSize = std::max(cxIdeal, 0);
    m_cols[static_cast<size_t>(col)].nMinSize = std::max(cxMin, 0);
}

CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    if (m_hWnd == nullptr || row < 0 || row >= GetRowCount() || col < 0 || col >= GetColumnCount())
        return nullptr;
    // The lookup goes by control id among the direct children, so it follows whatever MovePaneIds
    // has renumbered.
    HWND hPane = ::GetDlgItem(m_hWnd, IdFromRowCol(row, col));
    return hPane != nullptr ? FromHandle(hPane) : nullptr;
}

BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* piRow, int* piCol) const
{
    // Only direct children count: a window inside a pane, or a pane of a nested splitter, is not a
    // pane of this one.
    if (pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr || ::GetParent(pWnd->GetSafeHwnd()) != m_hWnd)
        return FALSE;
    const int offset = pWnd->GetDlgCtrlID() - AFX_IDW_PANE_FIRST;
    if (offset < 0)
        return FALSE;
    // Reverses IdFromRowCol: an offset of 35 gives row 35 / 16 = 2 and column 35 % 16 = 3. A child
    // whose id decodes to a cell outside the grid is rejected below, and the output values are
    // then left alone.
    const int row = offset / 16;
    const int col = offset % 16;
    if (row >= GetRowCount() || col >= GetColumnCount())
        return FALSE;
    if (piRow != nullptr)
        *piRow = row;
    if (piCol != nullptr)
        *piCol = col;
    return TRUE;
}

CWnd* CSplitterWnd::GetActivePane(int* piRow, int* piCol)
{
    CFrameWnd* pFrame = GetParentFrame();
    CWnd* pView = pFrame != nullptr ? pFrame->GetActiveView() : nullptr;
    if (pView != nullptr && IsChildPane(pView, piRow, piCol))
        return pView;
    // Panes that are not views never become the frame's active view, so the focus decides for
    // them. The focus must be on the pane itself, not on a child of it.
    CWnd* pFocus = GetFocus();
    if (pFocus != nullptr && IsChildPane(pFocus, piRow, piCol))
        return pFocus;
    return nullptr;
}

void CSplitterWnd::SetActivePane(int row, int col, CWnd* pWnd)
{
    // A given pWnd takes precedence, and row and col are then not used.
    CWnd* pPane = pWnd != nullptr ? pWnd : GetPane(row, col);
    if (pPane == nullptr)
        return;
    // A nested splitter is not a view: its first pane stands in for it.
    if (pPane->IsKindOf(RUNTIME_CLASS(CSplitterWnd))) {
        // The call recurses, so with several levels of nesting it ends at the first pane that is
        // not a splitter.
        static_cast<CSplitterWnd*>(pPane)->SetActivePane(0, 0);
        return;
    }
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame != nullptr && pPane->IsKindOf(RUNTIME_CLASS(CView)))
        pFrame->SetActiveView(static_cast<CView*>(pPane));
    else
        pPane->SetFocus();
}

// --- Layout ---------------------------------------------------------------------------------------

void CSplitterWnd::LayoutRowCol(std::vector<RowColInfo>& info, int nSize, int nSplitter) const
{
    // Every entry but the last gets its ideal size (none when that is below its minimum) as
    // far as there is room, always leaving room for the bar after it, so that a collapsed
    // neighbour can be dragged open again. The last entry gets what is left.
    int remaining = std::max(nSize, 0);
    // Example with a bar of 6 and ideal sizes 100 and 150 before the last entry: a size of 300
    // gives 100, 150 and 38. A size of 200 gives 100, 88 and 0, and both bars still fit, since 100
    // + 6 + 88 + 6 = 200.
    const size_t count = info.size();
    for (size_t i = 0; i < count; ++i) {
        RowColInfo& entry = info[i];
        if (i + 1 == count) {
            entry.nCurSize = remaining;
            break;
        }
        // Dragging a bar until the size falls below the minimum therefore snaps the entry shut,
        // while the ideal size keeps following the mouse and opens it again once it reaches the
        // minimum.
        const int wanted = entry.nIdealSize < entry.nMinSize ? 0 : entry.nIdealSize;
        entry.nCurSize = std::min(wanted, std::max(remaining - nSplitter, 0));
        remaining = std::max(remaining - entry.nCurSize - nSplitter, 0);
    }
}

CRect CSplitterWnd::CellRect(int row, int col) const
{
    // A cell starts after the current sizes of the entries before it plus one bar for each: with
    // rows of 100 and 150 and a bar of 6, row 2 starts at 100 + 6 + 150 + 6 = 262.
    int top = 0;
    for (int r = 0; r < row; ++r)
        top += m_rows[static_cast<size_t>(r)].nCurSize + m_cySplitter;
    int left = 0;
    for (int c = 0; c < col; ++c)
        left += m_cols[static_cast<size_t>(c)].nCurSize + m_cxSplitter;
    return CRect(left, top, left + m_cols[static_cast<size_t>(col)].nCurSize,
                 top + m_rows[static_cast<size_t>(row)].nCurSize);
}

void CSplitterWnd::RecalcLayout()
{
    // Callers may change sizes before the window exists; the layout then happens when the window
    // gets its size.
    if (m_hWnd == nullptr || m_rows.empty() || m_cols.empty())
        return;
    CRect client;
    GetClientRect(&client);
    LayoutRowCol(m_rows, client.Height(), m_cySplitter);
    LayoutRowCol(m_cols, client.Width(), m_cxSplitter);

    for (int row = 0; row < GetRowCount(); ++row) {
        for (int col = 0; col < GetColumnCount(); ++col) {
            // Cells without a pane are skipped, which also lets a layout run while the grid is
            // only partly filled.
            CWnd* pPane = GetPane(row, col);
            if (pPane == nullptr)
                continue;
            CRect cell = CellRect(row, col);
            // A nested splitter draws its own cells' borders.
            if (!pPane->IsKindOf(RUNTIME_CLASS(CSplitterWnd)))
                cell.DeflateRect(m_cxBorder, m_cyBorder);
            // With a border of 2, a cell 4 wide leaves nothing for the pane. The pane is then
            // hidden, and shown again by a later layout that gives it room.
            const bool visible = cell.Width() > 0 && cell.Height() > 0;
            if (!visible)
                cell.SetRect(cell.left, cell.top, cell.left, cell.top);
            // A nested splitter that changes size here gets WM_SIZE and lays out its own cells in
            // turn.
            pPane->SetWindowPos(nullptr, cell.left, cell.top, cell.Width(), cell.Height(),
                                SWP_NOZORDER | SWP_NOACTIVATE | (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        }
    }
    // Borders and bars are painted by the splitter itself, so they have to be redrawn at their new
    // places.
    Invalidate(TRUE);
}

void CSplitterWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // A minimised window has no useful client size; laying out for it would collapse the panes for
    // nothing.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CSplitterWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The bars are simply what this fill leaves visible between the cells. WS_CLIPCHILDREN, set in
    // CreateStatic, keeps it from painting over the panes.
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_3DFACE));
    for (int row = 0; row < GetRowCount(); ++row) {
        for (int col = 0; col < GetColumnCount(); ++col) {
            CWnd* pPane = GetPane(row, col);
            if (pPane != nullptr && pPane->IsKindOf(RUNTIME_CLASS(CSplitterWnd)))
                continue;
            CRect cell = CellRect(row, col);
            // The same limit as in RecalcLayout: a cell too small to show its pane gets no edge
            // either. A cell with no pane is still drawn.
            if (cell.Width() > 2 * m_cxBorder && cell.Height() > 2 * m_cyBorder)
                dc.DrawEdge(&cell, EDGE_SUNKEN, BF_RECT);
        }
    }
}

// --- Dragging the bars ----------------------------------------------------------------------------

int CSplitterWnd::HitTestBar(CPoint point, int* pIndex) const
{
    // Rows are tested first, so where two bars cross the row bar wins. With a first row of 100 and
    // a bar of 6, y from 100 to 105 hits bar 0. The last entry has no bar after it.
    int y = 0;
    for (int row = 0; row + 1 < GetRowCount(); ++row) {
        y += m_rows[static_cast<size_t>(row)].nCurSize;
        if (point.y >= y && point.y < y + m_cySplitter) {
            *pIndex = row;
            return 1;
        }
        y += m_cySplitter;
    }
    int x = 0;
    for (int col = 0; col + 1 < GetColumnCount(); ++col) {
        x += m_cols[static_cast<size_t>(col)].nCurSize;
        if (point.x >= x && point.x < x + m_cxSplitter) {
            *pIndex = col;
            return 2;
        }
        x += m_cxSplitter;
    }
    return 0;
}

BOOL CSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // The pWnd test leaves the cursor over a pane to that pane.
    if (nHitTest == HTCLIENT && pWnd == this) {
        CPoint point;
        ::GetCursorPos(&point);
        ScreenToClient(&point);
        int index = 0;
        const int kind = m_trackKind != 0 ? m_trackKind : HitTestBar(point, &index);
        if (kind != 0) {
            ::SetCursor(::LoadCursorA(nullptr, kind == 1 ? IDC_SIZENS : IDC_SIZEWE));
            // TRUE ends the handling; passing the message on could put the class arrow back.
            return TRUE;
        }
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CSplitterWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    int index = 0;
    const int kind = HitTestBar(point, &index);
    if (kind == 0) {
        CWnd::OnLButtonDown(nFlags, point);
        return;
    }
    m_trackKind = kind;
    m_trackIndex = index;
    // Only the edge next to the bar matters, so the other index is simply 0.
    const CRect cell = CellRect(kind == 1 ? index : 0, kind == 2 ? index : 0);
    // Remembering the distance from the bar's near edge keeps the bar from jumping to the pointer.
    // With a row bottom of 100, a press at y 103 stores 3, and moving to y 153 then gives a size
    // of 153 - 3 - 0 = 150 for row 0.
    m_trackOffset = kind == 1 ? point.y - cell.bottom : point.x - cell.right;
    // The capture keeps mouse messages coming while the pointer is over a pane or outside the
    // window.
    SetCapture();
}

void CSplitterWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_trackKind == 0) {
        CWnd::OnMouseMove(nFlags, point);
        return;
    }
    // The bar follows the mouse: the size of the row or column before it changes.
    const CRect cell = CellRect(m_trackKind == 1 ? m_trackIndex : 0, m_trackKind == 2 ? m_trackIndex : 0);
    CRect client;
    GetClientRect(&client);
    if (m_trackKind == 1) {
        // The mouse can be outside the client area during a drag, so the size is limited to it;
        // LayoutRowCol then also keeps room for the bar.
        const int size = std::clamp(static_cast<int>(point.y - m_trackOffset - cell.top), 0, client.Height());
        m_rows[static_cast<size_t>(m_trackIndex)].nIdealSize = size;
    } else {
        const int size = std::clamp(static_cast<int>(point.x - m_trackOffset - cell.left), 0, client.Width());
        m_cols[static_cast<size_t>(m_trackIndex)].nIdealSize = size;
    }
    RecalcLayout();
    // Paints at once, so the bars keep up with the mouse instead of waiting for the queue to
    // empty.
    UpdateWindow();
}

void CSplitterWnd::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_trackKind == 0) {
        CWnd::OnLButtonUp(nFlags, point);
        return;
    }
    // Applies the release position, which may differ from the last move seen. The drag state must
    // still be set for this call.
    OnMouseMove(nFlags, point);
    // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED and so re-enters
    // OnCaptureChanged.
    m_trackKind = 0;
    ::ReleaseCapture();
}

void CSplitterWnd::OnCaptureChanged(CWnd* pWnd)
{
    // Losing the capture to another window ends the drag, and the bar stays where it had got to.
    m_trackKind = 0;
    CWnd::OnCaptureChanged(pWnd);
}

// --- Rows at run time ----------------------------------------------------------------------------

void CSplitterWnd::MovePaneIds(int fromRow, int delta)
{
    // Ids must stay unique while they move: upwards in order, downwards in reverse.
    const int rows = GetRowCount();
    auto move = [&](int row) {
        for (int col = 0; col < GetColumnCount(); ++col) {
            // GetPane would not do here: the ids being moved can lie in a row that m_rows no
            // longer covers.
            HWND hPane = ::GetDlgItem(m_hWnd, IdFromRowCol(row, col));
            if (hPane != nullptr)
                ::SetWindowLongPtrA(hPane, GWLP_ID, IdFromRowCol(row + delta, col));
        }
    };
    if (delta < 0) {
        // DeleteRow has already erased its entry, so the old last row has index rows. Removing row
        // 0 of 3 leaves rows at 2: row 1 becomes 0, then row 2 becomes 1, each moving into ids
        // just vacated.
        for (int row = fromRow; row < rows + 1; ++row)
            move(row);
    } else {
        for (int row = rows; row >= fromRow; --row)
            move(row);
    }
}

BOOL CSplitterWnd::AppendRow(CRuntimeClass* pViewClass, int cyHeight, CCreateContext* pContext)
{
    if (m_hWnd == nullptr || GetRowCount() >= kMaxPanes || pViewClass == nullptr)
        return FALSE;
    const int newRow = GetRowCount();
    RowColInfo& above = m_rows[static_cast<size_t>(newRow - 1)];
    // Kept so that a failed append can put the row above back as it was.
    const int aboveIdeal = above.nIdealSize;
    const int height = std::max(cyHeight, 0);
    // The row above gives up the new row's height and the bar between them.
    above.nIdealSize = std::max(above.nCurSize - height - m_cySplitter, 0);
    RowColInfo added;
    added.nIdealSize = height;
    // The entry must exist before CreateView, which refuses rows outside the grid. The push may
    // reallocate the vector, so the reference above must not be used after it.
    m_rows.push_back(added);

    for (int col = 0; col < GetColumnCount(); ++col) {
        // CreateView stores the width it is given as the column's ideal size; passing the present
        // value keeps the columns unchanged.
        const int width = m_cols[static_cast<size_t>(col)].nIdealSize;
        if (!CreateView(newRow, col, pViewClass, CSize(width, height), pContext)) {
            // The panes made so far go before the entry is popped, since DeleteView finds them
            // only while the row counts as part of the grid.
            for (int made = 0; made < col; ++made)
                DeleteView(newRow, made);
            m_rows.pop_back();
            m_rows[static_cast<size_t>(newRow - 1)].nIdealSize = aboveIdeal;
            RecalcLayout();
            return FALSE;
        }
        m_cols[static_cast<size_t>(col)].nIdealSize = width;
    }
    // If the row above was 300 high, a new row of 80 with a bar of 6 leaves it an ideal of 214,
    // and the new last row gets the remaining 80. Laying out first means the views have their size
    // when the initial update reaches them.
    RecalcLayout();
    // Views added to a splitter already on the screen would otherwise never be initialised.
    if (IsWindowVisible()) {
        for (int col = 0; col < GetColumnCount(); ++col) {
            if (CWnd* pPane = GetPane(newRow, col))
                pPane->SendMessage(WM_INITIALUPDATE);
        }
    }
    return TRUE;
}

void CSplitterWnd::DeleteRow(int row)
{
    if (m_hWnd == nullptr || row < 0 || row >= GetRowCount() || GetRowCount() < 2)
        return;
    int activeRow = -1, activeCol = 0;
    if (GetActivePane(&activeRow, &activeCol) != nullptr && activeRow == row) {
        // The next row is used while its old index still holds. Removing row 1 of 3 activates row
        // 2, which becomes row 1 below; removing the last row wraps to row 0.
        const int next = row + 1 < GetRowCount() ? row + 1 : 0;
        SetActivePane(next, activeCol);
    }
    for (int col = 0; col < GetColumnCount(); ++col)
        DeleteView(row, col);
    // The order matters: DeleteView needs the row to be in the grid still, and MovePaneIds expects
    // it to be gone. When the last row goes, the one above becomes last and takes the free room in
    // the layout.
    m_rows.erase(m_rows.begin() + row);
    MovePaneIds(row + 1, -1);
    RecalcLayout();
}

// --- Routing -------------------------------------------------------------------------------------

BOOL CSplitterWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The splitter's own handlers come first; the frame sees only what they leave unhandled.
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    // A pane's notification nobody here took: the frame's route may want it.
    CFrameWnd* pFrame = GetParentFrame();
    return pFrame != nullptr && pFrame->OnCmdMsg(LOWORD(wParam), HIWORD(wParam), nullptr, nullptr);
}

BOOL CSplitterWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (CWnd::OnNotify(wParam, lParam, pResult))
        return TRUE;
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    CFrameWnd* pFrame = GetParentFrame();
    // The header and the result pointer travel together, so a handler on the frame's route can set
    // the value returned to the control.
    NotifyInfo info = { header, pResult };
    return pFrame != nullptr &&
           pFrame->OnCmdMsg(static_cast<UINT>(header->idFrom), MakeNotifyCode(WM_NOTIFY, header->code), &info,
                            nullptr);
}
