// OwnerDrawListView: the list view base of the file lists. The control runs in report mode with
// fixed-height owner drawing; each row is painted here, highlighted across its full width when
// selected, every column clipped with an ellipsis. Derived views give the colours.
//
// Columns are painted in the order the header shows them: each one in its own header item's
// rectangle, so a column the user dragged elsewhere keeps its texts under its title.
#pragma once

#include "framework/ctrlview.h"

class OwnerDrawListView : public CListView
{
    DECLARE_DYNCREATE(OwnerDrawListView)
public:
    OwnerDrawListView() = default;

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    virtual void GetItemColors(int item, COLORREF& text, COLORREF& background);
    virtual COLORREF GetBackgroundColor();
    // Invalidates the focused row (and every selected row when the control hides its selection
    // without focus), then paints at once.
    void RepaintSelection();

    BOOL m_fullRowSelection = TRUE;

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    // Draws one cell's text (the label for column 0) in rect; tests watch where cells go.
    virtual void DrawCellText(HDC dc, int item, int column, LPCSTR text, const RECT& rect, UINT format);
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);

    int m_clientWidth = 0;

    DECLARE_MESSAGE_MAP()

private:
    // The column's rectangle in the row, from its header item (in the list's coordinates).
    bool ColumnRect(int column, const RECT& row, RECT& rect) const;
    bool IsChildWindow(CWnd* other) const;
};
