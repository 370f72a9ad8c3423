// OwnerDrawListView (see owner_draw_list_view.h).
#include "owner_draw_list_view.h"

#include <commctrl.h>

#include <vector>

// Paints the rows of a report-mode list view itself, one DrawItem call per row. DrawItem reads the
// row's text, image and state from the control, picks highlight colours or asks GetItemColors,
// fills the row, then draws icons, column 0 and the other columns through DrawCellText. ColumnRect
// supplies the horizontal extent of the cells from the header. The highlight depends on the focus,
// so the focus handlers call RepaintSelection when the focus enters or leaves the list, and OnSize
// records the width that DrawItem uses to stretch a row.
IMPLEMENT_DYNCREATE(OwnerDrawListView, CListView)

BEGIN_MESSAGE_MAP(OwnerDrawListView, CListView)
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

BOOL OwnerDrawListView::PreCreateWindow(CREATESTRUCTA& cs)
{
    // The view type is a multi-bit field, so it is cleared before LVS_REPORT is set; otherwise
    // bits of another type could combine with it.
    cs.style = (cs.style & ~(LVS_TYPEMASK)) | LVS_REPORT | LVS_OWNERDRAWFIXED;
    return CListView::PreCreateWindow(cs);
}

void OwnerDrawListView::GetItemColors(int, COLORREF& text, COLORREF& background)
{
    text = ::GetSysColor(COLOR_WINDOWTEXT);
    background = ::GetSysColor(COLOR_WINDOW);
}

COLORREF OwnerDrawListView::GetBackgroundColor()
{
    return ::GetSysColor(COLOR_WINDOW);
}

void OwnerDrawListView::OnSize(UINT nType, int cx, int cy)
{
    // DrawItem stretches the row to this width when the columns end before the client area does.
    m_clientWidth = cx;
    CListView::OnSize(nType, cx, cy);
}

bool OwnerDrawListView::IsChildWindow(CWnd* other) const
{
    // A child taking the focus, such as the label edit box, counts as staying in the list, so the
    // focus handlers skip the repaint. A null window, as when another application's window is
    // involved, is not a child.
    return other != nullptr && other->m_hWnd != nullptr && ::GetParent(other->m_hWnd) == m_hWnd;
}

void OwnerDrawListView::OnSetFocus(CWnd* pOldWnd)
{
    // The base class handles the change first, so the control knows its new focus state before
    // RepaintSelection forces a paint.
    CListView::OnSetFocus(pOldWnd);
    if (!IsChildWindow(pOldWnd) && m_fullRowSelection && (GetStyle() & LVS_TYPEMASK) == LVS_REPORT)
        RepaintSelection();
}

void OwnerDrawListView::OnKillFocus(CWnd* pNewWnd)
{
    CListView::OnKillFocus(pNewWnd);
    if (!IsChildWindow(pNewWnd) && m_fullRowSelection && (GetStyle() & LVS_TYPEMASK) == LVS_REPORT)
        RepaintSelection();
}

void OwnerDrawListView::RepaintSelection()
{
    auto invalidateRow = [this](int item) {
        RECT bounds = {}, label = {};
        // LVM_GETITEMRECT reads the wanted part from left and then overwrites the rectangle, so
        // left must be set before each request.
        bounds.left = LVIR_BOUNDS;
        label.left = LVIR_LABEL;
        if (!::SendMessageA(m_hWnd, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&bounds)) ||
            !::SendMessageA(m_hWnd, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&label)))
            return;
        bounds.left = label.left;
        ::InvalidateRect(m_hWnd, &bounds, FALSE);
    };
    // The focused row is repainted whatever the style, because its focus rectangle appears and
    // disappears with the focus.
    const int focused = static_cast<int>(::SendMessageA(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    if (focused >= 0)
        invalidateRow(focused);
    if (!(GetStyle() & LVS_SHOWSELALWAYS)) {
        // The search begins after the given index, so -1 starts at the top and the last item found
        // continues it. The loop ends when the control returns -1. With LVS_SHOWSELALWAYS the
        // selected rows look the same in both states and need no repaint.
        for (int item = -1;
             (item = static_cast<int>(::SendMessageA(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(item), LVNI_SELECTED))) >= 0;)
            invalidateRow(item);
    }
    ::UpdateWindow(m_hWnd);
}

// Fails without touching rect when there is no header or no such item, which lets DrawItem preset
// a fallback. The vertical extent comes from row. With the list scrolled right by 30, origin.x is
// -30, and a header item at 100 to 180 gives a cell at 70 to 150.
bool OwnerDrawListView::ColumnRect(int column, const RECT& row, RECT& rect) const
{
    HWND header = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, LVM_GETHEADER, 0, 0));
    RECT item = {};
    if (header == nullptr || !::SendMessageA(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&item)))
        return false;
    // The header scrolls with the list: its items' x are the list's x plus the header's offset.
    POINT origin = { 0, 0 };
    ::MapWindowPoints(header, m_hWnd, &origin, 1);
    rect.left = item.left + origin.x;
    rect.right = item.right + origin.x;
    rect.top = row.top;
    rect.bottom = row.bottom;
    return true;
}

void OwnerDrawListView::DrawCellText(HDC dc, int, int, LPCSTR text, const RECT& rect, UINT format)
{
    // DrawTextA takes a modifiable rectangle, so it gets a copy.
    RECT r = rect;
    ::DrawTextA(dc, text, -1, &r, format);
}

void OwnerDrawListView::DrawItem(LPDRAWITEMSTRUCT draw)
{
    const int item = static_cast<int>(draw->itemID);
    HDC dc = draw->hDC;
    char text[260] = "";
    LVITEMA lv = {};
    lv.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
    lv.iItem = item;
    lv.pszText = text;
    lv.cchTextMax = sizeof text;
    // The mask must cover the high bits too: the overlay index and the state image index travel in
    // the state value next to the selected and focused flags.
    lv.stateMask = 0xFFFF;
    ::SendMessageA(m_hWnd, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lv));

    const bool focused = ::GetFocus() == m_hWnd;
    // A selected row loses its highlight when the list lacks the focus, unless the style keeps it
    // shown. A drop target is highlighted regardless of focus.
    const bool highlighted = ((lv.state & LVIS_SELECTED) && (focused || (GetStyle() & LVS_SHOWSELALWAYS))) ||
                             (lv.state & LVIS_DROPHILITED);
    RECT bounds = {}, label = {};
    bounds.left = LVIR_BOUNDS;
    label.left = LVIR_LABEL;
    ::SendMessageA(m_hWnd, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&bounds));
    ::SendMessageA(m_hWnd, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&label));
    if (m_fullRowSelection && bounds.right < m_clientWidth)
        bounds.right = m_clientWidth;

    COLORREF textColour, background;
    if (highlighted) {
        textColour = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        background = ::GetSysColor(COLOR_HIGHLIGHT);
    } else {
        GetItemColors(item, textColour, background);
    }
    // The device context is lent by the control, so the old colours are kept and put back at the
    // end.
    const COLORREF oldText = ::SetTextColor(dc, textColour);
    const COLORREF oldBack = ::SetBkColor(dc, background);
    HBRUSH brush = ::CreateSolidBrush(background);
    ::FillRect(dc, &bounds, brush);
    ::DeleteObject(brush);

    // The first column's cell: where the header shows column 0 (icons at its left).
    RECT first = label;
    if (ColumnRect(0, bounds, first)) {
        // The label starts after the icons, so the later of the two left edges wins: a column at 0
        // to 200 with its label at 20 gives 20 to 200, and the text gets 22 to 198. If ColumnRect
        // fails, the label rectangle is used as it is.
        first.left = label.left > first.left ? label.left : first.left;
    }
    // State images are numbered from 1, with 0 meaning none: a state field of 0x2000 gives 2,
    // which draws image 1 of the list.
    const int stateImage = static_cast<int>((lv.state & LVIS_STATEIMAGEMASK) >> 12);
    HIMAGELIST states = reinterpret_cast<HIMAGELIST>(::SendMessageA(m_hWnd, LVM_GETIMAGELIST, LVSIL_STATE, 0));
    if (stateImage != 0 && states != nullptr)
        ::ImageList_Draw(states, stateImage - 1, dc, bounds.left, bounds.top, ILD_TRANSPARENT);
    HIMAGELIST small = reinterpret_cast<HIMAGELIST>(::SendMessageA(m_hWnd, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    if (small != nullptr && lv.iImage >= 0) {
        RECT icon = {};
        icon.left = LVIR_ICON;
        ::SendMessageA(m_hWnd, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&icon));
        // The overlay bits sit at the same position in the item state and in the draw flags, so
        // they are passed on without a shift.
        const UINT overlay = lv.state & LVIS_OVERLAYMASK;
        if (lv.state & LVIS_CUT)
            ::ImageList_DrawEx(small, lv.iImage, dc, icon.left, icon.top, 0, 0, GetBackgroundColor(), CLR_DEFAULT,
                               ILD_NORMAL | overlay);
        else
            ::ImageList_Draw(small, lv.iImage, dc, icon.left, icon.top, ILD_TRANSPARENT | overlay);
    }
    const UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (first.right - first.left > 4) {
        RECT r = { first.left + 2, first.top, first.right - 2, first.bottom };
        DrawCellText(dc, item, 0, text, r, flags);
    }

    // The other columns, each in its header item's rectangle (the header's order, not the index).
    HWND header = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, LVM_GETHEADER, 0, 0));
    const int columns = header != nullptr ? static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    for (int column = 1; column < columns; ++column) {
        RECT cell;
        // The text has a 6-pixel margin on each side, so a cell of 12 pixels or less has no room
        // for it; one of 13 leaves a single pixel.
        if (!ColumnRect(column, bounds, cell) || cell.right - cell.left <= 12)
            continue;
        // A longer text is cut to 259 characters plus the NUL.
        char sub[260] = "";
        LVITEMA subItem = {};
        subItem.iSubItem = column;
        subItem.pszText = sub;
        subItem.cchTextMax = sizeof sub;
        ::SendMessageA(m_hWnd, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(&subItem));
        if (sub[0] == '\0')
            continue;
        LVCOLUMNA info = {};
        info.mask = LVCF_FMT;
        ::SendMessageA(m_hWnd, LVM_GETCOLUMNA, column, reinterpret_cast<LPARAM>(&info));
        UINT align = DT_LEFT;
        // The justification is a field of several bits, so it is masked and compared whole instead
        // of being tested bit by bit.
        if ((info.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT)
            align = DT_RIGHT;
        else if ((info.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER)
            align = DT_CENTER;
        RECT r = { cell.left + 6, cell.top, cell.right - 6, cell.bottom };
        DrawCellText(dc, item, column, sub, r, flags | align);
    }
    // Drawn after the fill and the texts so that they do not cover it.
    if ((lv.state & LVIS_FOCUSED) && focused)
        ::DrawFocusRect(dc, &bounds);
    ::SetTextColor(dc, oldText);
    ::SetBkColor(dc, oldBack);
}
