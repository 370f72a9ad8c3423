// ExplorerListView (see explorer_views.h).
#include "explorer_views.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "client_app.h"
#include "explorer_frame.h"
#include "explorer_view_helpers.h"
#include "file_system_cache.h"
#include "file_system_document.h"
#include "list_view_state.h"
#include "resource.h"
#include "framework/frame.h"
#include "framework/module_state.h"
#include "framework/oledata.h"
#include "framework/wait_cursor.h"

IMPLEMENT_DYNCREATE(ExplorerListView, OwnerDrawListView)

BEGIN_MESSAGE_MAP(ExplorerListView, OwnerDrawListView)
    ON_NOTIFY_REFLECT_EX(LVN_COLUMNCLICK, OnColumnClick)
    ON_NOTIFY_REFLECT_EX(LVN_DELETEITEM, OnDeleteItem)
    ON_NOTIFY_REFLECT_EX(LVN_GETDISPINFOA, OnGetDispInfo)
    ON_NOTIFY_REFLECT_EX(LVN_ODFINDITEMA, OnFindItem)
    ON_NOTIFY_REFLECT_EX(LVN_ODFINDITEMW, OnFindItem)
    ON_NOTIFY_REFLECT_EX(LVN_BEGINDRAG, OnBeginDrag)
    ON_NOTIFY_REFLECT_EX(LVN_BEGINRDRAG, OnBeginDrag)
    ON_NOTIFY_REFLECT_EX(LVN_BEGINLABELEDITA, OnBeginLabelEdit)
    ON_NOTIFY_REFLECT_EX(LVN_ENDLABELEDITA, OnEndLabelEdit)
    ON_NOTIFY_REFLECT_EX(NM_RETURN, OnOpenRow)
    ON_NOTIFY_REFLECT_EX(NM_DBLCLK, OnOpenRow)
    ON_WM_CONTEXTMENU()
    ON_WM_CREATE()
    ON_WM_SETCURSOR()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

namespace {

int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM context)
{
    const auto* sort = reinterpret_cast<const SortContext*>(context);
    return sort->document->CompareItems(reinterpret_cast<FileSystemCacheNode*>(a),
                                         reinterpret_cast<FileSystemCacheNode*>(b), sort->column);
}

}  // namespace

ExplorerListView::~ExplorerListView()
{
    // The control lets its rows go without a notice for each: the references end here.
    for (FileSystemCacheNode* node : m_rows)
        node->Release();
    m_rows.clear();
    if (m_shownFolder != nullptr) {
        m_shownFolder->Release();
        m_shownFolder = nullptr;
    }
}

FileSystemDocument* ExplorerListView::GetExplorerDocument() const
{
    return dynamic_cast<FileSystemDocument*>(m_pDocument);
}

BOOL ExplorerListView::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!OwnerDrawListView::PreCreateWindow(cs))
        return FALSE;
    cs.style |= LVS_OWNERDATA;  // fixed at creation: the control cannot become virtual later
    return TRUE;
}

int ExplorerListView::OnCreate(LPCREATESTRUCTA lpCreateStruct)
{
    if (OwnerDrawListView::OnCreate(lpCreateStruct) == -1)
        return -1;
    // A virtual list keeps only selection and focus; the drop mark is answered with the texts.
    ::SendMessageA(m_hWnd, LVM_SETCALLBACKMASK, LVIS_DROPHILITED, 0);
    m_dropTarget.Register(this);  // without OLE the pane still works, it only takes no drops
    m_rowTip.Create(m_hWnd);       // without it the rows only show no tips
    return 0;
}

// The row whose item lies under a point of the client area; -1 for none.
static int RowAt(HWND list, CPoint point)
{
    LVHITTESTINFO hit = {};
    hit.pt = point;
    const int row = static_cast<int>(::SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    return row >= 0 && (hit.flags & LVHT_ONITEM) ? row : -1;
}

void ExplorerListView::OnMouseMove(UINT nFlags, CPoint point)
{
    m_rowTip.Relay(WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y), RowAt(m_hWnd, point));
    Default();
}

CString ExplorerListView::GetRowTip(int row) const
{
    FileSystemDocument* document = GetExplorerDocument();
    FileSystemCacheNode* item = row >= 0 ? GetRowItem(row) : nullptr;
    if (m_busy || document == nullptr || item == nullptr)
        return CString();
    return document->GetItemDetail(item, FileSystemDocument::kDetailToolTip);
}

BOOL ExplorerListView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* notice = reinterpret_cast<NMHDR*>(lParam);
    if (!m_rowTip.IsTextRequest(notice))
        return OwnerDrawListView::OnNotify(wParam, lParam, pResult);
    m_rowTip.SetText(notice, static_cast<LPCSTR>(GetRowTip(m_rowTip.GetRow())));
    *pResult = 0;
    return TRUE;
}

void ExplorerListView::SetDropRow(int row)
{
    if (row == m_dropRow)
        return;
    const int previous = m_dropRow;
    m_dropRow = row;
    // The mark is the view's own (the control asks for it): both rows are drawn again.
    for (int changed : { previous, row }) {
        if (changed >= 0)
            ::SendMessageA(m_hWnd, LVM_REDRAWITEMS, static_cast<WPARAM>(changed), static_cast<LPARAM>(changed));
    }
}

DROPEFFECT ExplorerListView::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    FileSystemDocument* document = GetExplorerDocument();
    m_lastKeys = m_enterKeys = dwKeyState;
    m_dragAccepted = document != nullptr && !m_busy && document->CanAcceptData(pDataObject);
    m_dragEntered = false;
    SetDropRow(-1);
    m_lastEffect = DROPEFFECT_NONE;
    return m_dragAccepted ? OnDragOver(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT ExplorerListView::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    FileSystemDocument* document = GetExplorerDocument();
    if (!m_dragAccepted || document == nullptr)
        return DROPEFFECT_NONE;
    LVHITTESTINFO hit = {};
    hit.pt = point;
    int row = static_cast<int>(::SendMessageA(m_hWnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (row >= 0 && !(hit.flags & LVHT_ONITEM))
        row = -1;
    FileSystemCacheNode* item = row >= 0 ? GetRowItem(row) : nullptr;
    // The row asked last stays highlighted only while it is a folder that takes the data.
    const int asked = item != nullptr ? row : -1;
    if (m_dragEntered && asked == m_hitRowAsked && dwKeyState == m_lastKeys)
        return m_lastEffect;
    m_dragEntered = true;
    m_lastKeys = dwKeyState;
    m_hitRowAsked = asked;
    FileSystemCacheNode* target = item != nullptr ? item : m_shownFolder;
    BOOL isFolder = FALSE;
    m_lastEffect = target != nullptr ? document->GetDropEffect(target, pDataObject, dwKeyState, &isFolder)
                                     : DROPEFFECT_NONE;
    SetDropRow(item != nullptr && isFolder && m_lastEffect != DROPEFFECT_NONE ? row : -1);
    UpdateWindow();
    return m_lastEffect;
}

DROPEFFECT ExplorerListView::OnDropEx(COleDataObject* pDataObject, DROPEFFECT dropDefault, DROPEFFECT, CPoint point)
{
    if (!(m_enterKeys & MK_RBUTTON) || dropDefault == DROPEFFECT_NONE)
        return static_cast<DROPEFFECT>(-1);  // a left-button drop: OnDrop
    FileSystemCacheNode* target = m_dropRow >= 0 ? GetRowItem(m_dropRow) : m_shownFolder;
    OnDragLeave();
    return DropMenuOnto(GetExplorerDocument(), target, pDataObject, point, m_hWnd);
}

void ExplorerListView::OnDragLeave()
{
    SetDropRow(-1);
    m_dragEntered = false;
    m_hitRowAsked = -1;
}

BOOL ExplorerListView::OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint)
{
    FileSystemCacheNode* target = m_dropRow >= 0 ? GetRowItem(m_dropRow) : m_shownFolder;
    OnDragLeave();
    return DropOnto(GetExplorerDocument(), target, pDataObject, dropEffect);
}

void ExplorerListView::OnInitialUpdate()
{
    ::SendMessageA(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP, LVS_EX_HEADERDRAGDROP);
    ModifyStyle(0, LVS_SHAREIMAGELISTS | LVS_SHOWSELALWAYS | LVS_EDITLABELS);
    if (GetColumnCount() == 0)
        ApplyListViewState();
}

int ExplorerListView::GetColumnCount() const
{
    HWND header = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, LVM_GETHEADER, 0, 0));
    return header != nullptr ? static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

// A stored width of -1: the client width shared by the columns (no empty band is left after the
// last one).
static int ColumnWidth(const ListViewState& state, int column, HWND list)
{
    if (state.columns[column].width >= 0)
        return state.columns[column].width;
    RECT client = {};
    ::GetClientRect(list, &client);
    const int count = state.columnCount > 0 ? state.columnCount : 1;
    const int width = (client.right - client.left) / count;
    return width > 20 ? width : 100;
}

static void InsertStateColumn(HWND list, const ListViewState& state, int column)
{
    LVCOLUMNA info = {};
    info.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    info.pszText = const_cast<char*>(state.columns[column].title);
    info.cx = ColumnWidth(state, column, list);
    info.fmt = state.columns[column].alignment == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
    info.iSubItem = column;
    ::SendMessageA(list, LVM_INSERTCOLUMNA, column, reinterpret_cast<LPARAM>(&info));
}

void ExplorerListView::ApplyListViewState()
{
    FileSystemDocument* document = GetExplorerDocument();
    if (document == nullptr)
        return;
    const ListViewState& state = document->GetListViewState();
    const DWORD mode = state.words[ListViewState::kViewMode] & LVS_TYPEMASK;
    ModifyStyle(LVS_TYPEMASK | LVS_AUTOARRANGE,
                mode | (state.words[ListViewState::kAutoArrange] != 0 ? LVS_AUTOARRANGE : 0));
    const int count = state.columnCount < ListViewState::kColumns ? state.columnCount : ListViewState::kColumns;
    for (int column = 0; column < count; ++column)
        InsertStateColumn(m_hWnd, state, column);
    // The header order of the shown columns: by their stored orders (a negative one goes last),
    // so the shown columns keep their relative order whatever is hidden.
    std::vector<int> order;
    for (int column = 0; column < count; ++column)
        order.push_back(column);
    auto key = [&](int column) { return state.columns[column].order < 0 ? count : state.columns[column].order; };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    if (count > 0)
        ::SendMessageA(m_hWnd, LVM_SETCOLUMNORDERARRAY, count, reinterpret_cast<LPARAM>(order.data()));
    const unsigned long sortOrder = state.words[ListViewState::kSortOrder];
    const unsigned long sortColumn = state.words[ListViewState::kSortColumn];
    m_sortOrder = sortOrder == kAscending || sortOrder == kDescending ? static_cast<int>(sortOrder) : kUnsorted;
    m_sortColumn = sortColumn < static_cast<unsigned long>(ListViewState::kColumns) ? static_cast<int>(sortColumn) : 0;
}

void ExplorerListView::StoreSort()
{
    if (FileSystemDocument* document = GetExplorerDocument()) {
        ListViewState& state = document->GetListViewStateForUpdate();
        state.words[ListViewState::kSortOrder] = static_cast<unsigned long>(m_sortOrder);
        state.words[ListViewState::kSortColumn] = static_cast<unsigned long>(m_sortColumn);
    }
}

void ExplorerListView::SaveColumnState(ListViewState& state) const
{
    if (m_hWnd == nullptr)
        return;
    const LONG_PTR style = ::GetWindowLongPtrA(m_hWnd, GWL_STYLE);
    state.words[ListViewState::kViewMode] =
        (state.words[ListViewState::kViewMode] & ~static_cast<unsigned long>(LVS_TYPEMASK)) |
        static_cast<unsigned long>(style & LVS_TYPEMASK);
    const int count = GetColumnCount();
    if (count <= 0 || count > ListViewState::kColumns)
        return;
    std::vector<int> order(static_cast<size_t>(count));
    if (!::SendMessageA(m_hWnd, LVM_GETCOLUMNORDERARRAY, count, reinterpret_cast<LPARAM>(order.data())))
        return;
    for (int position = 0; position < count; ++position) {
        if (order[position] >= 0 && order[position] < ListViewState::kColumns)
            state.columns[order[position]].order = position;
    }
    // The header's widths (LVM_GETCOLUMNWIDTH answers the list mode's one width there).
    for (int column = 0; column < count; ++column) {
        LVCOLUMNA info = {};
        info.mask = LVCF_WIDTH;
        if (::SendMessageA(m_hWnd, LVM_GETCOLUMNA, column, reinterpret_cast<LPARAM>(&info)))
            state.columns[column].width = info.cx;
    }
}

// The text of a row's column; "" for a column the item has no text for.
static LPCSTR RowText(const ItemInfo& info, int column)
{
    constexpr int kTexts = static_cast<int>(sizeof(info.texts) / sizeof(info.texts[0]));
    return column >= 0 && column < kTexts ? static_cast<LPCSTR>(info.texts[column]) : "";
}

void ExplorerListView::ShowColumn(int column, bool show)
{
    FileSystemDocument* document = GetExplorerDocument();
    if (document == nullptr || m_hWnd == nullptr || column <= 0 || column >= ListViewState::kColumns)
        return;
    ListViewState& state = document->GetListViewStateForUpdate();
    const bool shown = column < GetColumnCount();
    if (show == shown || (show && column != GetColumnCount()))
        return;  // only the last column comes and goes
    if (!show) {
        SaveColumnState(state);  // keeps the width the user gave it
        ::SendMessageA(m_hWnd, LVM_DELETECOLUMN, column, 0);
        state.columns[column].order = -1;
        Invalidate();
        return;
    }
    InsertStateColumn(m_hWnd, state, column);
    state.columns[column].order = column;
    Invalidate();  // the rows' texts of the new column are asked as they are drawn
}

int ExplorerListView::GetRowCount() const
{
    return static_cast<int>(m_rows.size());
}

FileSystemCacheNode* ExplorerListView::GetRowItem(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < m_rows.size() ? m_rows[static_cast<size_t>(row)] : nullptr;
}

void ExplorerListView::SetControlRowCount(UINT flags)
{
    ::SendMessageA(m_hWnd, LVM_SETITEMCOUNT, m_rows.size(), flags);
}

void ExplorerListView::ClearRows()
{
    std::vector<FileSystemCacheNode*> rows;
    rows.swap(m_rows);
    m_infoNode = nullptr;
    m_dropRow = -1;
    ::SendMessageA(m_hWnd, LVM_DELETEALLITEMS, 0, 0);
    FileSystemDocument* document = GetExplorerDocument();
    for (FileSystemCacheNode* node : rows) {
        if (document != nullptr)
            document->ReleaseItem(node);
        else
            node->Release();
    }
}

void ExplorerListView::OnUpdate(CView*, LPARAM lHint, CObject* pHint)
{
    auto* hint = dynamic_cast<ExplorerUpdateHint*>(pHint);
    m_infoNode = nullptr;
    switch (lHint) {
    case kHintRedraw:
        if (hint == nullptr)
            Invalidate();
        break;
    case kHintShowFolder:
        if (hint != nullptr && !hint->items.empty())
            ShowFolder(static_cast<FileSystemCacheNode*>(hint->items[0]));
        break;
    case kHintBusy:
        if (hint != nullptr)
            SetBusy(hint->value != 0);
        break;
    case kHintSelectPath:
        if (hint != nullptr && ForThisFrame(*hint) && !hint->items.empty())
            ShowFolder(static_cast<FileSystemCacheNode*>(hint->items.back()));
        break;
    case kHintItemRemoved:
        if (hint != nullptr && ForThisFrame(*hint))
            RemoveRow(*hint);
        break;
    case kHintItemsChanged:
        if (hint != nullptr && ForThisFrame(*hint))
            RedrawRows(*hint);
        break;
    case kHintRefresh:
        RefreshAll();
        break;
    case kHintFill: {
        if (hint == nullptr || hint->subject != m_shownFolder || m_shownFolder == nullptr)
            break;
        if (!ForThisFrame(*hint))
            break;
        switch (hint->value) {
        case 0:
        case 1:
            m_savedTop = static_cast<int>(::SendMessageA(m_hWnd, LVM_GETTOPINDEX, 0, 0));
            m_savedFocus = static_cast<int>(
                ::SendMessageA(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
            ClearRows();
            break;
        case 2:
            ::SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
            break;
        case 3:
            for (void* item : hint->items)
                AppendRow(static_cast<FileSystemCacheNode*>(item));
            SetControlRowCount(LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
            break;
        case 4:
            ::SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
            break;
        case 5:
            EndOfFill();
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

bool ExplorerListView::ForThisFrame(const ExplorerUpdateHint& hint) const
{
    return hint.target == nullptr || hint.target == GetParentFrame();
}

int ExplorerListView::FindRow(FileSystemCacheNode* item) const
{
    const auto found = item != nullptr ? std::find(m_rows.begin(), m_rows.end(), item) : m_rows.end();
    return found != m_rows.end() ? static_cast<int>(found - m_rows.begin()) : -1;
}

// Hint 5: the hint's items are the removed item's path; its row goes when its folder (the
// second-last item) is the shown one.
void ExplorerListView::RemoveRow(const ExplorerUpdateHint& hint)
{
    FileSystemDocument* document = GetExplorerDocument();
    if (document == nullptr || hint.items.size() < 2 || m_shownFolder == nullptr)
        return;
    auto* folder = static_cast<FileSystemCacheNode*>(hint.items[hint.items.size() - 2]);
    auto* removed = static_cast<FileSystemCacheNode*>(hint.items.back());
    if (!document->IsSameNode(folder, m_shownFolder))
        return;
    for (size_t row = 0; row < m_rows.size(); ++row) {
        FileSystemCacheNode* item = m_rows[row];
        if (document->IsSameNode(item, removed)) {
            // Out of the array first: the control may draw the rows below while it deletes.
            m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(row));
            m_infoNode = nullptr;
            if (m_dropRow == static_cast<int>(row))
                m_dropRow = -1;
            else if (m_dropRow > static_cast<int>(row))
                --m_dropRow;
            ::SendMessageA(m_hWnd, LVM_DELETEITEM, row, 0);
            document->ReleaseItem(item);
            return;
        }
    }
}

// Hint 6: the rows of the changed items are drawn again; their texts and images are asked anew.
void ExplorerListView::RedrawRows(const ExplorerUpdateHint& hint)
{
    for (void* item : hint.items) {
        const int row = FindRow(static_cast<FileSystemCacheNode*>(item));
        if (row >= 0)
            ::SendMessageA(m_hWnd, LVM_REDRAWITEMS, static_cast<WPARAM>(row), static_cast<LPARAM>(row));
    }
    UpdateWindow();
}

void ExplorerListView::ShowFolder(FileSystemCacheNode* folder)
{
    if (folder == nullptr || folder == m_shownFolder)
        return;
    ClearRows();
    if (m_shownFolder != nullptr)
        m_shownFolder->Release();
    m_savedTop = 0;
    m_savedFocus = 0;
    m_shownFolder = folder;
    m_shownFolder->AddRef();
    UpdateWindow();
}

void ExplorerListView::AppendRow(FileSystemCacheNode* node)
{
    FileSystemDocument* document = GetExplorerDocument();
    if (node == nullptr || document == nullptr)
        return;
    // Texts and image are asked when the control shows or reads the row (OnGetDispInfo): a
    // folder of thousands of files costs only the rows on screen. The caller tells the control
    // the new count.
    document->AddItemReference(node);
    m_rows.push_back(node);
}

BOOL ExplorerListView::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    auto* request = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
    LVITEMA& item = request->item;
    FileSystemCacheNode* node = GetRowItem(item.iItem);
    if (item.mask & LVIF_STATE) {
        item.state &= ~LVIS_DROPHILITED;
        if (node != nullptr && item.iItem == m_dropRow)
            item.state |= LVIS_DROPHILITED;
    }
    FileSystemDocument* document = GetExplorerDocument();
    if (node == nullptr || document == nullptr)
        return TRUE;
    const ItemInfo& info = RowInfo(document, node);
    if ((item.mask & LVIF_TEXT) && item.pszText != nullptr && item.cchTextMax > 0)
        ::lstrcpynA(item.pszText, RowText(info, item.iSubItem), item.cchTextMax);
    if (item.mask & LVIF_IMAGE)
        item.iImage = info.image;
    return TRUE;
}

const ItemInfo& ExplorerListView::RowInfo(FileSystemDocument* document, FileSystemCacheNode* node)
{
    if (m_info == nullptr)
        m_info = std::make_unique<ItemInfo>();
    if (node != m_infoNode) {
        *m_info = ItemInfo();
        document->GetItemInfo(node, *m_info);
        m_infoNode = node;
    }
    return *m_info;
}

// The control says a row is going: the remembered texts may be of its item. The references are
// let go where the rows leave the array (ClearRows, RemoveRow, the destructor).
BOOL ExplorerListView::OnDeleteItem(NMHDR*, LRESULT* pResult)
{
    m_infoNode = nullptr;
    *pResult = 0;
    return TRUE;
}

BOOL ExplorerListView::OnFindItem(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = -1;
    FileSystemDocument* document = GetExplorerDocument();
    const int count = GetRowCount();
    if (document == nullptr || count == 0)
        return TRUE;
    int start = 0;
    UINT flags = 0;
    CString wanted;
    if (pNMHDR->code == LVN_ODFINDITEMW) {
        const auto* find = reinterpret_cast<NMLVFINDITEMW*>(pNMHDR);
        start = find->iStart;
        flags = find->lvfi.flags;
        if ((flags & (LVFI_STRING | LVFI_PARTIAL)) && find->lvfi.psz != nullptr) {
            char text[MAX_PATH] = "";
            ::WideCharToMultiByte(CP_ACP, 0, find->lvfi.psz, -1, text, sizeof text, nullptr, nullptr);
            wanted = text;
        }
    } else {
        const auto* find = reinterpret_cast<NMLVFINDITEMA*>(pNMHDR);
        start = find->iStart;
        flags = find->lvfi.flags;
        if ((flags & (LVFI_STRING | LVFI_PARTIAL)) && find->lvfi.psz != nullptr)
            wanted = find->lvfi.psz;
    }
    if (!(flags & (LVFI_STRING | LVFI_PARTIAL)) || wanted.IsEmpty())
        return TRUE;
    if (start < 0 || start >= count)
        start = 0;
    const int length = wanted.GetLength();
    const int span = (flags & LVFI_WRAP) ? count : count - start;
    for (int step = 0; step < span; ++step) {
        const int row = (start + step) % count;
        LPCSTR name = RowText(RowInfo(document, m_rows[static_cast<size_t>(row)]), 0);
        const bool match = (flags & LVFI_PARTIAL) ? ::CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, name,
                                                                     std::min<int>(length, ::lstrlenA(name)),
                                                                     wanted, length) == CSTR_EQUAL
                                                  : ::lstrcmpiA(name, wanted) == 0;
        if (match) {
            *pResult = row;
            break;
        }
    }
    return TRUE;
}

template <typename Order>
void ExplorerListView::ReorderRows(Order order)
{
    const size_t count = m_rows.size();
    if (count < 2)
        return;
    // The marks by old row: the control keeps selection and focus by position.
    std::vector<char> selected(count, 0);
    size_t selectedCount = 0;
    for (int row = -1;
         (row = static_cast<int>(::SendMessageA(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))) >= 0;) {
        if (static_cast<size_t>(row) >= count)
            break;
        selected[static_cast<size_t>(row)] = 1;
        ++selectedCount;
    }
    const int focus = static_cast<int>(::SendMessageA(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    std::vector<size_t> places(count);
    for (size_t i = 0; i < count; ++i)
        places[i] = i;
    order(places);
    std::vector<FileSystemCacheNode*> rows(count);
    for (size_t i = 0; i < count; ++i)
        rows[i] = m_rows[places[i]];
    m_rows.swap(rows);
    m_infoNode = nullptr;
    // Every row selected, or none: nothing moves.
    if (selectedCount != 0 && selectedCount != count) {
        LVITEMA state = {};
        state.stateMask = LVIS_SELECTED;
        ::SendMessageA(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
        state.state = LVIS_SELECTED;
        for (size_t i = 0; i < count; ++i) {
            if (selected[places[i]])
                ::SendMessageA(m_hWnd, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&state));
        }
    }
    if (focus >= 0 && static_cast<size_t>(focus) < count) {
        const size_t moved = static_cast<size_t>(std::find(places.begin(), places.end(), static_cast<size_t>(focus)) - places.begin());
        if (moved != static_cast<size_t>(focus)) {
            LVITEMA state = {};
            state.stateMask = state.state = LVIS_FOCUSED;
            ::SendMessageA(m_hWnd, LVM_SETITEMSTATE, moved, reinterpret_cast<LPARAM>(&state));
        }
    }
    Invalidate();
}

void ExplorerListView::SortRows(DWORD column)
{
    FileSystemDocument* document = GetExplorerDocument();
    if (document == nullptr)
        return;
    SortContext context = { document, column };
    // The order of the control's own sort of such rows: a stable merge that puts a row before
    // the ones ahead of it when they compare greater.
    ReorderRows([this, &context](std::vector<size_t>& places) {
        std::stable_sort(places.begin(), places.end(), [this, &context](size_t a, size_t b) {
            return CompareRows(reinterpret_cast<LPARAM>(m_rows[b]), reinterpret_cast<LPARAM>(m_rows[a]),
                               reinterpret_cast<LPARAM>(&context)) > 0;
        });
    });
}

void ExplorerListView::ReverseRows()
{
    ReorderRows([](std::vector<size_t>& places) { std::reverse(places.begin(), places.end()); });
}

void ExplorerListView::ClickColumn(int column)
{
    if (column != m_sortColumn || m_sortOrder == kUnsorted) {
        SortRows(static_cast<DWORD>(column));
        m_sortColumn = column;
        m_sortOrder = kAscending;
        StoreSort();
        return;
    }
    m_sortOrder = m_sortOrder == kDescending ? kAscending : kDescending;
    ReverseRows();
    StoreSort();
}

BOOL ExplorerListView::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    ClickColumn(reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem);
    *pResult = 0;
    return TRUE;
}

// Hint 7 (settings changed, image lists made anew): the document's image lists go on again,
// every row's texts and image are asked anew, and the rows are sorted again by the stored order
// with the top row and the focus kept.
void ExplorerListView::RefreshAll()
{
    FileSystemDocument* document = GetExplorerDocument();
    if (document == nullptr || m_hWnd == nullptr)
        return;
    CWaitCursor wait;
    ::SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
    HIMAGELIST small = nullptr, large = nullptr;
    document->GetImageLists(small, large);
    ModifyStyle(0, LVS_SHAREIMAGELISTS);
    ::SendMessageA(m_hWnd, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
    ::SendMessageA(m_hWnd, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(large));
    m_infoNode = nullptr;  // the rows' texts and images are asked anew as they are drawn
    const int rows = GetRowCount();
    if (rows > 0)
        ::SendMessageA(m_hWnd, LVM_REDRAWITEMS, 0, rows - 1);
    ::SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
    m_savedTop = static_cast<int>(::SendMessageA(m_hWnd, LVM_GETTOPINDEX, 0, 0));
    m_savedFocus = static_cast<int>(::SendMessageA(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    EndOfFill();
    Invalidate();
}

void ExplorerListView::EndOfFill()
{
    const int rows = GetRowCount();
    if (rows > 0 && m_sortOrder != kUnsorted)
        SortRows(static_cast<DWORD>(m_sortColumn) | (m_sortOrder == kDescending ? 0x80000000u : 0));
    if (rows > 0) {
        const int perPage = static_cast<int>(::SendMessageA(m_hWnd, LVM_GETCOUNTPERPAGE, 0, 0));
        int last = m_savedTop + perPage - 1;
        if (last >= rows)
            last = rows - 1;
        ::SendMessageA(m_hWnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(last < 0 ? 0 : last), FALSE);
        if (m_savedFocus < 0 || m_savedFocus >= rows)
            m_savedFocus = 0;
        LVITEMA state = {};
        state.stateMask = LVIS_FOCUSED;
        state.state = LVIS_FOCUSED;
        ::SendMessageA(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(m_savedFocus), reinterpret_cast<LPARAM>(&state));
    }
    UpdateWindow();
}

std::vector<FileSystemCacheNode*> ExplorerListView::GetSelectedItems() const
{
    // The empty space's menu acts on the shown folder (its Properties are the folder's).
    if (m_menuOnShownFolder && m_shownFolder != nullptr)
        return { m_shownFolder };
    std::vector<FileSystemCacheNode*> items;
    for (int row = -1;
         (row = static_cast<int>(::SendMessageA(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))) >= 0;) {
        if (FileSystemCacheNode* item = GetRowItem(row))
            items.push_back(item);
    }
    return items;
}

DWORD ExplorerListView::DragOut(const std::vector<FileSystemCacheNode*>& items, COleDropSource* dropSource)
{
    return m_busy ? DROPEFFECT_NONE : DragItemsOut(GetExplorerDocument(), items, dropSource);
}

BOOL ExplorerListView::OnBeginDrag(NMHDR*, LRESULT* pResult)
{
    DragOut(GetSelectedItems());
    *pResult = 0;
    return TRUE;
}

BOOL ExplorerListView::EditLabel(FileSystemCacheNode* item)
{
    const int row = FindRow(item);
    if (row < 0)
        return FALSE;
    SetFocus();
    return ::SendMessageA(m_hWnd, LVM_EDITLABELA, row, 0) != 0;
}

// The document decides which names may change; a refused row never shows an edit box.
BOOL ExplorerListView::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    const auto* edit = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
    FileSystemDocument* document = GetExplorerDocument();
    FileSystemCacheNode* item = GetRowItem(edit->item.iItem);
    const BOOL allowed = !m_busy && document != nullptr && item != nullptr && document->CanRename({ item });
    *pResult = allowed ? FALSE : TRUE;  // TRUE refuses the edit
    if (allowed)
        EnableFrameAccelerators(this, FALSE);
    return TRUE;
}

BOOL ExplorerListView::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    return SetBusyCursor(m_busy != FALSE, nHitTest) || OwnerDrawListView::OnSetCursor(pWnd, nHitTest, message);
}

void ExplorerListView::SetBusy(BOOL busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    ShowBusyChange(m_hWnd, busy != FALSE);
}

BOOL ExplorerListView::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    const auto* edit = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
    *pResult = FALSE;
    EndNameEdit(this, GetExplorerDocument(), GetRowItem(edit->item.iItem), edit->item.pszText);
    return TRUE;
}

BOOL ExplorerListView::OnOpenRow(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (m_busy)
        return FALSE;
    if (CFrameWnd* frame = GetParentFrame())
        frame->SendMessage(WM_COMMAND, ID_FILE_OPEN_ITEM, 0);
    return FALSE;
}

void ExplorerListView::OnContextMenu(CWnd*, CPoint point)
{
    FileSystemDocument* document = GetExplorerDocument();
    CFrameWnd* frame = GetParentFrame();
    if (document == nullptr || frame == nullptr || m_busy)
        return;
    int row = -1;
    if (point.x == -1 && point.y == -1) {
        row = static_cast<int>(::SendMessageA(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED | LVNI_SELECTED));
        RECT bounds = {};
        bounds.left = LVIR_LABEL;
        if (row >= 0 && ::SendMessageA(m_hWnd, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&bounds)))
            point = CPoint(bounds.left, bounds.bottom);
        else
            point = CPoint(0, 0);
        ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&point));
    } else {
        LVHITTESTINFO hit = {};
        hit.pt = point;
        ::ScreenToClient(m_hWnd, &hit.pt);
        row = static_cast<int>(::SendMessageA(m_hWnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        if (row >= 0 && !(hit.flags & LVHT_ONITEM))
            row = -1;
        // A row not yet selected is selected alone; whitespace clears the selection, so that
        // its Paste goes into the shown folder, not into a folder still selected.
        if (row < 0 || !(::SendMessageA(m_hWnd, LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED)) {
            LVITEMA state = {};
            state.stateMask = LVIS_SELECTED;
            ::SendMessageA(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
            if (row >= 0) {
                state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
                ::SendMessageA(m_hWnd, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
            }
        }
    }
    // The menu's commands act on this pane's rows.
    if (frame->GetActiveView() != this)
        frame->SetActiveView(this);
    FileSystemCacheNode* item = row >= 0 ? GetRowItem(row) : nullptr;
    const int submenu = item == nullptr ? 2 : document->IsContainer(item) ? 0 : 1;
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_CONTEXT_MENUS));
    if (menu == nullptr)
        return;
    // While the empty space's menu is up and its command runs, the items it acts on are the
    // shown folder (the menu's states are asked for while it opens).
    m_menuOnShownFolder = item == nullptr;
    const UINT command = static_cast<UINT>(::TrackPopupMenu(::GetSubMenu(menu, submenu),
        TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y, 0, frame->GetSafeHwnd(), nullptr));
    ::DestroyMenu(menu);
    if (command != 0)
        frame->SendMessage(WM_COMMAND, command, 0);
    if (::IsWindow(m_hWnd))
        m_menuOnShownFolder = false;
}

BOOL ExplorerListView::OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo)
{
    return RefuseWhileBusy(m_busy != FALSE, nID, nCode, pExtra)
           || OwnerDrawListView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
