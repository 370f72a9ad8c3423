// CSplitterWnd: a static splitter, a grid of panes with bars the user can drag.
//
// CreateStatic makes the grid (rows x columns); CreateView then fills each
// cell with a view (or any window class with dynamic creation). A cell may
// hold another splitter, made with CreateStatic(this, ..., IdFromRowCol(r, c)):
// the nested splitter is sized with its cell. Panes are child windows with
// ids AFX_IDW_PANE_FIRST + 16 * row + column.
//
// Sizes: each row and column has an ideal size and a minimum (SetRowInfo,
// SetColumnInfo). RecalcLayout gives every row but the last its ideal size as
// far as there is room (a row whose ideal size is below its minimum is not
// shown: size 0) and the last row the rest, with a bar between neighbouring
// rows; columns alike. Dragging a bar sets the ideal size of the row or
// column before it.
//
// Rows can be added at the bottom and removed while the splitter lives
// (AppendRow, DeleteRow); the panes below a removed row move up (their ids
// follow). The active pane is the frame's active view when that is one of the
// panes.
//
// Commands and notifications that reach the splitter from its panes go on to
// its parent.
#pragma once

#include <windows.h>

#include <vector>

#include "cmdids.h"
#include "wnd.h"

class CView;
struct CCreateContext;

class CSplitterWnd : public CWnd
{
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd();

    // At most 16 rows and 16 columns.
    virtual BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                              UINT nID = AFX_IDW_PANE_FIRST);
    // Makes the pane of a cell (a window of pViewClass, joined to the context's document);
    // sizeInit becomes the ideal width of its column and height of its row.
    virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);
    // Destroys the pane of a cell (the cell stays, empty).
    virtual void DeleteView(int row, int col);

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    int GetColumnCount() const { return static_cast<int>(m_cols.size()); }
    // Current (laid out) and minimum size.
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    // Ideal and minimum size; RecalcLayout applies them.
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void SetColumnInfo(int col, int cxIdeal, int cxMin);

    CWnd* GetPane(int row, int col) const;
    int IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + row * 16 + col; }
    // TRUE when pWnd is one of the panes; its cell in *piRow, *piCol.
    BOOL IsChildPane(CWnd* pWnd, int* piRow, int* piCol) const;

    // The frame's active view when it is a pane of this splitter (else null), and its cell.
    virtual CWnd* GetActivePane(int* piRow = nullptr, int* piCol = nullptr);
    // Makes the cell's pane (or pWnd) the active view, or gives it the focus; for a nested
    // splitter, its first pane.
    virtual void SetActivePane(int row, int col, CWnd* pWnd = nullptr);

    virtual void RecalcLayout();

    // A new last row whose cells get views of pViewClass, cyHeight high; the row above
    // gives up the room. FALSE (and no new row) when a view cannot be made.
    virtual BOOL AppendRow(CRuntimeClass* pViewClass, int cyHeight, CCreateContext* pContext);
    // Removes a row with its panes; when the active pane was in it, the pane of the next
    // row (or row 0) becomes active. The last remaining row cannot be removed.
    virtual void DeleteRow(int row);

    // Sizes of the bar between panes and of the sunken border drawn round each pane.
    int m_cxSplitter = 6, m_cySplitter = 6;
    int m_cxBorder = 2, m_cyBorder = 2;

protected:
    struct RowColInfo
    {
        int nIdealSize = 0;
        int nMinSize = 0;
        int nCurSize = 0;
    };

    // Lays one direction out: sizes of the entries from the room available.
    void LayoutRowCol(std::vector<RowColInfo>& info, int nSize, int nSplitter) const;
    // The rectangle of a cell (inside its border).
    CRect CellRect(int row, int col) const;
    // What lies under a client point: a row bar (kind 1), a column bar (kind 2), or nothing (0).
    int HitTestBar(CPoint point, int* pIndex) const;
    void MovePaneIds(int fromRow, int delta);

    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnCaptureChanged(CWnd* pWnd);

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    std::vector<RowColInfo> m_rows;
    std::vector<RowColInfo> m_cols;
    int m_trackKind = 0;    // the bar being dragged: 1 row bar, 2 column bar, 0 none
    int m_trackIndex = 0;   // the row or column before it
    int m_trackOffset = 0;  // where in the bar the mouse took hold

    DECLARE_MESSAGE_MAP()
};
