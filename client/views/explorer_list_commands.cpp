// ExplorerListView: the operations the frame's view commands call (view mode, arrangement,
// sorting by a key, selection). Each change of mode or arrangement is kept in the document's
// list state, so the next window opens the same way.
#include "explorer_views.h"

#include <commctrl.h>

#include "file_system_document.h"
#include "list_view_state.h"

DWORD ExplorerListView::GetViewMode() const
{
    return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_STYLE)) & LVS_TYPEMASK;
}

void ExplorerListView::SetViewMode(DWORD mode)
{
    mode &= LVS_TYPEMASK;
    if (GetViewMode() != mode) {
        ModifyStyle(LVS_TYPEMASK, mode);
        // The rows keep their places from the last icon layout unless laid out again.
        if (mode == LVS_ICON || mode == LVS_SMALLICON)
            ::SendMessageA(m_hWnd, LVM_ARRANGE, LVA_DEFAULT, 0);
        Invalidate();
    }
    if (FileSystemDocument* document = GetExplorerDocument())
        document->GetListViewStateForUpdate().words[ListViewState::kViewMode] = mode;
}

BOOL ExplorerListView::IsAutoArrange() const
{
    return (::GetWindowLongPtrA(m_hWnd, GWL_STYLE) & LVS_AUTOARRANGE) != 0;
}

void ExplorerListView::SetAutoArrange(BOOL on)
{
    ModifyStyle(on ? 0 : LVS_AUTOARRANGE, on ? LVS_AUTOARRANGE : 0);
    if (on)
        ::SendMessageA(m_hWnd, LVM_ARRANGE, LVA_DEFAULT, 0);
    if (FileSystemDocument* document = GetExplorerDocument())
        document->GetListViewStateForUpdate().words[ListViewState::kAutoArrange] = on ? 1 : 0;
}

void ExplorerListView::SortByColumn(int column)
{
    SortRows(static_cast<DWORD>(column));
    m_sortColumn = column;
    m_sortOrder = kAscending;
    StoreSort();
    if (GetViewMode() == LVS_ICON || GetViewMode() == LVS_SMALLICON)
        ::SendMessageA(m_hWnd, LVM_ARRANGE, LVA_DEFAULT, 0);
}

void ExplorerListView::LineUpIcons()
{
    ::SendMessageA(m_hWnd, LVM_ARRANGE, LVA_SNAPTOGRID, 0);
}

void ExplorerListView::SelectAll()
{
    LVITEMA state = {};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    ::SendMessageA(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
}

void ExplorerListView::InvertSelection()
{
    for (int row = 0; row < GetRowCount(); ++row) {
        LVITEMA state = {};
        state.stateMask = LVIS_SELECTED;
        state.state = (::SendMessageA(m_hWnd, LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED) ? 0 : LVIS_SELECTED;
        ::SendMessageA(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
    }
}

BOOL ExplorerListView::CanGoUp()
{
    FileSystemDocument* document = GetExplorerDocument();
    return !m_busy && document != nullptr && m_shownFolder != nullptr && document->CanGoUp(m_shownFolder);
}

BOOL ExplorerListView::GoUp()
{
    FileSystemDocument* document = GetExplorerDocument();
    if (!CanGoUp())
        return FALSE;
    FileSystemCacheNode* folder = m_shownFolder;
    document->AddItemReference(folder);  // showing the parent lets go of the shown folder
    const BOOL done = document->GoUp(folder);
    document->ReleaseItem(folder);
    return done;
}
