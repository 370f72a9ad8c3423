// SynchronizeView (see synchronize_view.h).
#include "synchronize_view.h"

#include "client_app.h"
#include "framework/module_state.h"
#include "ftp/ops/compare_operation.h"
#include "config/global_configuration.h"
#include "config/mime_type_manager.h"
#include "resource.h"
#include "synchronize_frame.h"
#include "synchronize_properties.h"
#include "ftp/ops/transfer_operation.h"
#include "ftp/ops/transfer_queue.h"

// Lists the rows of a comparison, lets the user queue them for transfer and keeps their cells up
// to date while the queue works. Each row carries its TransferNode pointer as item data, which is
// how reports about a node find their row again. OnInitialUpdate registers the view with the
// compare operation and the queue before starting the comparison. Commands gather ActionRows, have
// syncrules choose directions and pass them to QueueRows. EntryFinished answers whether the queue
// goes on or waits for a folder to be read again. Stopping brings the ends of both operations
// together in m_stop.
IMPLEMENT_DYNCREATE(SynchronizeView, OwnerDrawListView)

BEGIN_MESSAGE_MAP(SynchronizeView, OwnerDrawListView)
    ON_NOTIFY_REFLECT_EX(LVN_COLUMNCLICK, OnColumnClick)
    ON_NOTIFY_REFLECT_EX(LVN_ITEMCHANGED, OnItemChanged)
    ON_WM_CONTEXTMENU()
    ON_WM_SETCURSOR()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_QUEUE_SETTLED, OnQueueSettled)
    ON_COMMAND_RANGE(ID_SYNC_ALL, ID_SYNC_DIFFERENT, OnMaskCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_SYNC_ALL, ID_SYNC_DIFFERENT, OnUpdateMaskCommand)
    ON_COMMAND(ID_SYNC_ITEMS, OnItemSynchronize)
    ON_UPDATE_COMMAND_UI(ID_SYNC_ITEMS, OnUpdateItemSynchronize)
    ON_COMMAND(ID_SYNC_ITEM_UPLOAD, OnItemUpload)
    ON_UPDATE_COMMAND_UI(ID_SYNC_ITEM_UPLOAD, OnUpdateItemTransfer)
    ON_COMMAND(ID_SYNC_ITEM_DOWNLOAD, OnItemDownload)
    ON_UPDATE_COMMAND_UI(ID_SYNC_ITEM_DOWNLOAD, OnUpdateItemTransfer)
    ON_COMMAND(ID_SYNC_ITEM_PROPERTIES, OnItemProperties)
    ON_UPDATE_COMMAND_UI(ID_SYNC_ITEM_PROPERTIES, OnUpdateItemProperties)
END_MESSAGE_MAP()

using syncrules::ActionRow;

namespace {

const char* const kColumnTitles[] = { "Name", "Description", "Status" };
constexpr int kColumns = 3;
constexpr int kStandardFolderIcon = 7;
constexpr int kStandardFileIcon = 9;

// The mask of each command over all rows, by id.
int MaskOf(UINT id)
{
    switch (id) {
    case ID_SYNC_SOURCE_ONLY:
        return syncrules::kMaskSourceOnly;
    case ID_SYNC_SOURCE_NEWER:
        return syncrules::kMaskSourceNewer;
    case ID_SYNC_TARGET_ONLY:
        return syncrules::kMaskTargetOnly;
    case ID_SYNC_TARGET_NEWER:
        return syncrules::kMaskTargetNewer;
    case ID_SYNC_DIFFERENT:
        return syncrules::kMaskDifferent;
    // ID_SYNC_ALL has no case of its own and lands here, as does any other id.
    default:
        return syncrules::kMaskAll;
    }
}

// The image of a file row: its file type's icon, else the standard file icon.
int IconForName(LPCSTR name)
{
    ClientApp* app = GetClientApp();
    if (app == nullptr)
        return -1;
    const char* dot = strrchr(name, '.');
    // Names without a dot, or with the dot last, skip the lookup and get the standard file icon.
    if (MIMETypeManager* types = app->GetMIMETypeManager(); types != nullptr && dot != nullptr && dot[1] != '\0') {
        if (FileTypeRecord* record = types->FindByExtension(dot + 1)) {
            // A known type may still have no image; a negative index falls through to the standard
            // icon.
            const int index = app->GetFileTypeIconIndex(types->IndexOf(record));
            if (index >= 0)
                return index;
        }
    }
    return app->GetStandardIconIndex(kStandardFileIcon);
}

}  // namespace

SynchronizeView::~SynchronizeView() = default;

SynchronizeFrame* SynchronizeView::GetSynchronizeFrame() const
{
    // Null when the parent is another kind of frame, so callers check before use.
    return dynamic_cast<SynchronizeFrame*>(GetParentFrame());
}

CompareOperation* SynchronizeView::Compare() const
{
    SynchronizeFrame* frame = GetSynchronizeFrame();
    return frame != nullptr ? frame->GetCompareOperation() : nullptr;
}

TransferQueue* SynchronizeView::Queue() const
{
    SynchronizeFrame* frame = GetSynchronizeFrame();
    return frame != nullptr ? frame->GetTransferQueue() : nullptr;
}

BOOL SynchronizeView::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!OwnerDrawListView::PreCreateWindow(cs))
        return FALSE;
    // LVS_SHAREIMAGELISTS keeps the list from destroying the image lists when it goes: they belong
    // to the application and are used beyond this window.
    cs.style |= LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | LVS_AUTOARRANGE;
    return TRUE;
}

// --- Initial update and columns ----------------------------------------------------------------

void SynchronizeView::SetUpColumns()
{
    GlobalConfiguration* config = AppGlobalConfiguration();
    SynchronizeFrame* frame = GetSynchronizeFrame();
    CRect client;
    ::GetClientRect(frame != nullptr ? frame->m_hWnd : m_hWnd, &client);
    // A width of -1 means not stored; order[i] is the display position of column i.
    int widths[kColumns] = { -1, -1, -1 };
    int order[kColumns] = { 0, 1, 2 };
    if (config != nullptr) {
        const ProfileListViewState& state = config->m_synchronizeListViewState;
        m_sortOrder = static_cast<int>(state.m_view3);
        m_sortColumn = state.m_view4;
        if (state.m_columnCount >= kColumns && state.m_columns.GetSize() >= kColumns) {
            // The stored positions must be a permutation. {0, 2, 2} repeats 2, so the order falls
            // back to 0, 1, 2, while the stored widths are still used.
            bool seen[kColumns] = {};
            bool valid = true;
            for (int i = 0; i < kColumns; ++i) {
                widths[i] = state.m_columns[i].m_width;
                order[i] = state.m_columns[i].m_third;
                if (order[i] < 0 || order[i] >= kColumns || seen[order[i]])
                    valid = false;
                else
                    seen[order[i]] = true;
            }
            if (!valid)
                for (int i = 0; i < kColumns; ++i)
                    order[i] = i;
        }
    }
    // The sort column comes from the stored state as well and has to name an existing column.
    if (m_sortColumn < 0 || m_sortColumn >= kColumns)
        m_sortColumn = 0;
    for (int i = 0; i < kColumns; ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = LVCFMT_LEFT;
        column.pszText = const_cast<char*>(kColumnTitles[i]);
        // With a client area 800 wide, a column without a stored width gets 200. The frame is
        // measured when there is one, not the list itself.
        column.cx = widths[i] < 0 ? client.Width() / 4 : widths[i];
        ::SendMessageA(m_hWnd, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
    // The header shows the columns in their stored display order.
    int displayOrder[kColumns];
    // The list wants the column at each position, the reverse of what is stored. Stored {2, 0, 1}
    // becomes {1, 2, 0}: column 1 is shown first, then 2, then 0.
    for (int i = 0; i < kColumns; ++i)
        displayOrder[order[i]] = i;
    ::SendMessageA(m_hWnd, LVM_SETCOLUMNORDERARRAY, kColumns, reinterpret_cast<LPARAM>(displayOrder));
}

void SynchronizeView::OnInitialUpdate()
{
    if (ClientApp* app = GetClientApp()) {
        ::SendMessageA(m_hWnd, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(app->m_largeImages.m_hImageList));
        ::SendMessageA(m_hWnd, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(app->m_smallImages.m_hImageList));
    }
    ModifyStyle(LVS_TYPEMASK, LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | LVS_AUTOARRANGE);
    ::SendMessageA(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP, LVS_EX_HEADERDRAGDROP);
    HWND header = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, LVM_GETHEADER, 0, 0));
    // Columns are inserted into an empty header, so a repeated initial update does not add them
    // twice.
    if (header != nullptr && ::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0) == 0)
        SetUpColumns();

    SynchronizeFrame* frame = GetSynchronizeFrame();
    if (frame != nullptr) {
        frame->SetWindowText("Quick Synchronize");
        frame->SetTitle("Quick Synchronize");
    }
    CompareOperation* compare = Compare();
    TransferQueue* queue = Queue();
    if (compare == nullptr || queue == nullptr)
        return;
    // Busy state, observer and listener are in place before Start, so that no report can come
    // before the view is ready for it.
    SetBusy(true);
    compare->SetObserver(this);
    queue->SetListener(this);
    // Rows arrive by the thousand: the list is drawn on the operation's half-second tick and at
    // the end, not after every row (each insert into a drawn list costs milliseconds).
    SetRedraw(false);
    if (!compare->Start()) {
        // Nothing was started, so the drawing and the busy state are put back here; otherwise the
        // list would stay frozen under a wait cursor.
        SetRedraw(true);
        SetBusy(false);
    }
}

void SynchronizeView::SetRedraw(bool on)
{
    // Asking for the state already in force does nothing, so callers may turn drawing on without
    // knowing whether it was off.
    if (m_redrawOff == !on)
        return;
    m_redrawOff = !on;
    ::SendMessageA(m_hWnd, WM_SETREDRAW, on ? TRUE : FALSE, 0);
    // Nothing was painted while drawing was off, so the whole list is marked for painting.
    if (on)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void SynchronizeView::UpdateElapsed()
{
    // Drawing is on except while rows are being collected; then the list paints itself and the
    // tick has nothing to do.
    if (!m_redrawOff)
        return;
    // Turning drawing on costs time in proportion to the rows (the list measures them all): once
    // the page is full only the scroll bar changes, so a full list is drawn every few seconds.
    const int rows = GetRowCount();
    if (rows == m_drawnRows)
        return;
    const ULONGLONG now = ::GetTickCount64();
    const int page = static_cast<int>(::SendMessageA(m_hWnd, LVM_GETCOUNTPERPAGE, 0, 0));
    // The test uses the rows drawn last time. With 30 to a page, a list last drawn with 12 rows is
    // drawn again on the next tick; once 45 have been drawn, further draws wait for
    // kFullListDrawPeriod.
    if (m_drawnRows > page && now - m_drawnTick < kFullListDrawPeriod)
        return;
    m_drawnRows = rows;
    m_drawnTick = now;
    // The window is painted at once between on and off: a paint message left in the queue would
    // arrive after drawing had been turned off again.
    SetRedraw(true);
    ::UpdateWindow(m_hWnd);
    SetRedraw(false);
}

// The widths and the order are asked of the list, so this must be done before the base class
// handles the destruction.
void SynchronizeView::OnDestroy()
{
    if (GlobalConfiguration* config = AppGlobalConfiguration()) {
        ProfileListViewState& state = config->m_synchronizeListViewState;
        int order[kColumns] = { 0, 1, 2 };
        ::SendMessageA(m_hWnd, LVM_GETCOLUMNORDERARRAY, kColumns, reinterpret_cast<LPARAM>(order));
        state.m_view3 = static_cast<unsigned long>(m_sortOrder);
        state.m_view4 = m_sortColumn;
        state.m_columnCount = kColumns;
        state.m_columns.SetSize(kColumns);
        for (int i = 0; i < kColumns; ++i) {
            ListViewColumn column;
            column.m_width = static_cast<int>(::SendMessageA(m_hWnd, LVM_GETCOLUMNWIDTH, i, 0));
            column.m_second = 1;
            // Turns the list's order back into a position per column, the form SetUpColumns reads.
            // {1, 2, 0} gives column 0 position 2, column 1 position 0 and column 2 position 1.
            for (int position = 0; position < kColumns; ++position)
                if (order[position] == i)
                    column.m_third = position;
            state.m_columns[i] = column;
        }
        // The text comes last, when the sort fields and all columns have their new values.
        state.m_text.m_value = state.Format();
    }
    OwnerDrawListView::OnDestroy();
}

// --- Rows --------------------------------------------------------------------------------------

int SynchronizeView::GetRowCount() const
{
    return static_cast<int>(::SendMessageA(m_hWnd, LVM_GETITEMCOUNT, 0, 0));
}

// Gives the node that AddCompareItem put into the row, or null when the list has no such row.
TransferNode* SynchronizeView::GetRowItem(int row) const
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!::SendMessageA(m_hWnd, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    return reinterpret_cast<TransferNode*>(item.lParam);
}

int SynchronizeView::FindRow(const TransferNode* node) const
{
    // A null node must not be searched for: it would match a row whose item data is 0.
    if (node == nullptr)
        return -1;
    LVFINDINFOA find = {};
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(node);
    return static_cast<int>(::SendMessageA(m_hWnd, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

CString SynchronizeView::GetCellText(int row, int column) const
{
    // Starts empty, so a row that does not exist gives "". Text beyond 1023 characters is cut off.
    char text[1024] = "";
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ::SendMessageA(m_hWnd, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

void SynchronizeView::GetItemColors(int item, COLORREF& text, COLORREF& background)
{
    // The comparison is made anew each time the list asks, so a row takes the colours of its
    // node's present state once it is redrawn. Without a node the code is -1.
    TransferNode* node = GetRowItem(item);
    CString unused;
    const int code = node != nullptr ? CompareItem::Compare(node, unused) : -1;
    syncrules::RowColours(code, ::GetSysColor(COLOR_WINDOWTEXT), ::GetSysColor(COLOR_WINDOW), text, background);
}

// The text is made from the node, so its new state has to be stored before this is called.
// Redrawing the whole row also renews its colours.
void SynchronizeView::SetStatusColumn(int row, TransferNode* node)
{
    CString status;
    CompareItem::GetStatusText(node, status, -1);
    LVITEMA item = {};
    item.iSubItem = 2;
    item.pszText = const_cast<char*>(static_cast<LPCSTR>(status));
    ::SendMessageA(m_hWnd, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    ::SendMessageA(m_hWnd, LVM_REDRAWITEMS, row, row);
}

// Takes a snapshot of one row. The row number is its present position, which a later sort makes
// stale; the direction is left for ChooseDirections to fill in.
ActionRow SynchronizeView::MakeRow(int row) const
{
    ActionRow action;
    action.row = row;
    TransferNode* node = GetRowItem(row);
    action.item = node;
    if (node != nullptr) {
        CString unused;
        action.code = CompareItem::Compare(node, unused);
        action.ownDirection = CompareItem::GetDirection(node);
    }
    return action;
}

std::vector<ActionRow> SynchronizeView::AllRows() const
{
    std::vector<ActionRow> rows;
    const int count = GetRowCount();
    rows.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row)
        rows.push_back(MakeRow(row));
    return rows;
}

std::vector<ActionRow> SynchronizeView::SelectedRows() const
{
    std::vector<ActionRow> rows;
    // The search begins after the given row, so -1 includes row 0. The list answers -1 when no
    // further row is selected, which ends the loop.
    for (int row = -1;;) {
        row = static_cast<int>(::SendMessageA(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED));
        if (row < 0)
            break;
        rows.push_back(MakeRow(row));
    }
    return rows;
}

void SynchronizeView::SetActionRowsForTest(const std::vector<int>& rows)
{
    // Sets what OnContextMenu would have left behind, so the item commands can run without a menu.
    m_actionRows.clear();
    for (int row : rows)
        m_actionRows.push_back(MakeRow(row));
    m_hitRow = rows.empty() ? -1 : rows.front();
}

// --- Queueing ----------------------------------------------------------------------------------

void SynchronizeView::QueueRows(std::vector<ActionRow>& rows)
{
    CompareOperation* compare = Compare();
    TransferQueue* queue = Queue();
    // Refused while busy, even if a command gets here without its enabling having been checked.
    if (m_busy || compare == nullptr || queue == nullptr)
        return;
    SetBusy(true);
    for (const ActionRow& row : rows) {
        auto* node = static_cast<TransferNode*>(row.item);
        // Direction 0 means that nothing was chosen for this row.
        if (row.direction == 0 || row.row < 0 || node == nullptr)
            continue;
        CompareTransferRequest request;
        // A row for which no request can be built is passed over and keeps its state; the rows
        // after it are still queued.
        if (!compare->BuildTransferRequest(node, request, row.direction))
            continue;
        queue->Add(TransferRequest(request));
        // Direction 2 is an upload, any other non-zero one a download. The state is set before the
        // status cell, which is written from it.
        node->m_transferState = row.direction == 2 ? CompareState::QueuedUpload : CompareState::QueuedDownload;
        SetStatusColumn(row.row, node);
    }
    // Busy covers the queueing, not the transfers, so more rows can be queued while earlier ones
    // are under way.
    SetBusy(false);
}

void SynchronizeView::SynchronizeAll(int mask)
{
    std::vector<ActionRow> rows = AllRows();
    syncrules::ChooseDirections(rows, mask, 0);
    QueueRows(rows);
}

BOOL SynchronizeView::CanSynchronizeAll(int mask)
{
    if (m_busy)
        return FALSE;
    std::vector<ActionRow> rows = AllRows();
    // A single row with something to do is enough here, while CanSynchronizeSelected wants a
    // direction for every selected row. The choice is made on a temporary list and queues nothing.
    return syncrules::ChooseDirections(rows, mask, 0) > 0;
}

void SynchronizeView::SynchronizeSelected(int forced)
{
    std::vector<ActionRow> rows = SelectedRows();
    syncrules::ChooseDirections(rows, syncrules::kMaskAll, forced);
    QueueRows(rows);
}

BOOL SynchronizeView::CanSynchronizeSelected(int forced)
{
    if (m_busy)
        return FALSE;
    std::vector<ActionRow> rows = SelectedRows();
    syncrules::ChooseDirections(rows, syncrules::kMaskAll, forced);
    return syncrules::EveryRowHasDirection(rows);
}

void SynchronizeView::OnMaskCommand(UINT id)
{
    SynchronizeAll(MaskOf(id));
}

void SynchronizeView::OnUpdateMaskCommand(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanSynchronizeAll(MaskOf(pCmdUI->m_nID)));
}

void SynchronizeView::OnItemSynchronize()
{
    // Works on the rows kept when the menu was opened, not on the selection at the time of the
    // command.
    syncrules::ChooseDirections(m_actionRows, syncrules::kMaskAll, 0);
    QueueRows(m_actionRows);
}

void SynchronizeView::OnUpdateItemSynchronize(CCmdUI* pCmdUI)
{
    // A copy, so that merely updating the menu does not write directions into the rows the command
    // will use.
    std::vector<ActionRow> rows = m_actionRows;
    syncrules::ChooseDirections(rows, syncrules::kMaskAll, 0);
    pCmdUI->Enable(!m_busy && syncrules::EveryRowHasDirection(rows));
}

void SynchronizeView::OnItemUpload()
{
    // The direction to force is worked out from the kept rows before ChooseDirections changes
    // them.
    syncrules::ChooseDirections(m_actionRows, syncrules::kMaskAll, syncrules::ItemMenuUploadDirection(m_actionRows));
    QueueRows(m_actionRows);
}

void SynchronizeView::OnItemDownload()
{
    syncrules::ChooseDirections(m_actionRows, syncrules::kMaskAll, syncrules::ItemMenuDownloadDirection(m_actionRows));
    QueueRows(m_actionRows);
}

// Serves both the upload and the download item, so the two are enabled together: not busy, and the
// rows agree in their own direction.
void SynchronizeView::OnUpdateItemTransfer(CCmdUI* pCmdUI)
{
    std::vector<ActionRow> rows = m_actionRows;
    syncrules::ChooseDirections(rows, syncrules::kMaskAll, 0);
    pCmdUI->Enable(!m_busy && syncrules::SameOwnDirection(rows));
}

// --- Properties --------------------------------------------------------------------------------

BOOL SynchronizeView::ShowProperties(const ActionRow& row, bool show)
{
    // With show FALSE this is just the test for enabling the command. Both uses go through the
    // same checks, so an enabled command finds what it needs as long as the row has not changed.
    CompareOperation* compare = Compare();
    auto* node = static_cast<TransferNode*>(row.item);
    if (compare == nullptr || node == nullptr)
        return FALSE;
    CompareItemInfo info;
    if (!compare->GetItemInfo(node, info) || info.flags != 0)
        return FALSE;
    if (show) {
        SynchronizePropertiesDialog sheet(info, GetSynchronizeFrame());
        sheet.DoModal();
    }
    return TRUE;
}

void SynchronizeView::ShowSelectedProperties()
{
    // The sheet describes one row, so a larger or empty selection does nothing.
    std::vector<ActionRow> rows = SelectedRows();
    if (rows.size() == 1)
        ShowProperties(rows.front(), true);
}

BOOL SynchronizeView::CanShowSelectedProperties()
{
    std::vector<ActionRow> rows = SelectedRows();
    return !m_busy && rows.size() == 1 && ShowProperties(rows.front(), false);
}

void SynchronizeView::OnItemProperties()
{
    if (m_actionRows.size() == 1)
        ShowProperties(m_actionRows.front(), true);
}

void SynchronizeView::OnUpdateItemProperties(CCmdUI* pCmdUI)
{
    // The count is tested before front(), which must not be called on an empty list.
    pCmdUI->Enable(!m_busy && m_actionRows.size() == 1 && ShowProperties(m_actionRows.front(), false));
}

// --- Sorting and header clicks ------------------------------------------------------------------

void SynchronizeView::Sort()
{
    // LVM_SORTITEMS hands the comparator the item data of two rows, here their nodes, along with
    // the word that packs column and order. The rows therefore need no texts to be sorted.
    CompareOperation* compare = Compare();
    if (compare == nullptr)
        return;
    // A status text still waiting for the frame's timer would otherwise be shown later, over the
    // newer texts set here.
    if (SynchronizeFrame* frame = GetSynchronizeFrame())
        frame->FlushPending();
    ShowStatus("Sorting...");
    ::SendMessageA(m_hWnd, LVM_SORTITEMS, static_cast<WPARAM>(syncrules::SortWord(m_sortColumn, m_sortOrder)),
                   reinterpret_cast<LPARAM>(CompareOperation::GetItemComparator()));
    ShowStatus("Ready.");
}

BOOL SynchronizeView::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    // While busy, rows may still be arriving or being queued by their row numbers; a click is
    // swallowed without changing the order.
    if (m_busy)
        return TRUE;
    // HeaderClick changes the sort column and order in place; when it answers false there is
    // nothing to sort.
    if (!syncrules::HeaderClick(reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem, m_sortColumn, m_sortOrder))
        return TRUE;
    if (GlobalConfiguration* config = AppGlobalConfiguration()) {
        // Stored at once and not just in OnDestroy, so a synchronize window opened meanwhile
        // starts with the same order.
        config->m_synchronizeListViewState.m_view3 = static_cast<unsigned long>(m_sortOrder);
        config->m_synchronizeListViewState.m_view4 = m_sortColumn;
    }
    HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    Sort();
    ::SetCursor(previous);
    return TRUE;
}

// --- Focus and context menu ---------------------------------------------------------------------

BOOL SynchronizeView::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const auto* change = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    // Acts when a row gains the focus. Changes of selection alone, and the loss of focus, leave
    // the path texts as they are.
    if (!(change->uChanged & LVIF_STATE) || !(change->uNewState & LVIS_FOCUSED) || (change->uOldState & LVIS_FOCUSED))
        return FALSE;
    SynchronizeFrame* frame = GetSynchronizeFrame();
    if (frame == nullptr)
        return FALSE;
    TransferNode* node = GetRowItem(change->iItem);
    if (node == nullptr) {
        frame->SetPaneTexts("", "");
        return FALSE;
    }
    CString source, target;
    CompareItem::GetPaths(node, source, target);
    frame->SetPaneTexts(source, target);
    return FALSE;
}

void SynchronizeView::OnContextMenu(CWnd*, CPoint point)
{
    SynchronizeFrame* frame = GetSynchronizeFrame();
    if (frame == nullptr)
        return;
    m_hitRow = -1;
    if (point.x == -1 && point.y == -1) {
        // From the keyboard: at the focused row.
        m_hitRow = static_cast<int>(::SendMessageA(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
        // Stays zero when no row has the focus; the menu then opens 8 pixels inside the list's top
        // left corner.
        RECT rect = {};
        if (m_hitRow >= 0) {
            // LVM_GETITEMRECT reads from left which part of the item is wanted, then overwrites
            // the rectangle with the answer.
            rect.left = LVIR_BOUNDS;
            ::SendMessageA(m_hWnd, LVM_GETITEMRECT, m_hitRow, reinterpret_cast<LPARAM>(&rect));
        }
        POINT at = { rect.left + 8, rect.top + 8 };
        ::ClientToScreen(m_hWnd, &at);
        point = CPoint(at.x, at.y);
    } else {
        LVHITTESTINFO hit = {};
        hit.pt = point;
        ::ScreenToClient(m_hWnd, &hit.pt);
        const int row = static_cast<int>(::SendMessageA(m_hWnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        // A hit that is not on an item, such as the empty space below the rows, counts as no row.
        m_hitRow = row >= 0 && (hit.flags & LVHT_ONITEM) ? row : -1;
    }
    // Keeps the rows for the item commands and their enabling, which read m_actionRows and not the
    // selection.
    m_actionRows = SelectedRows();
    // The menu for rows needs both a row under the pointer and a selection; anything else gets the
    // general one.
    const int submenu = m_hitRow >= 0 && !m_actionRows.empty() ? 8 : 9;
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_CONTEXT_MENUS));
    if (menu == nullptr)
        return;
    // The frame owns the menu, so that its items are enabled through the frame's routing.
    const UINT command = static_cast<UINT>(::TrackPopupMenu(::GetSubMenu(menu, submenu),
        TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y, 0, frame->GetSafeHwnd(), nullptr));
    ::DestroyMenu(menu);
    // TPM_RETURNCMD returns the chosen id instead of posting it, so the command is sent here,
    // after the menu is gone. 0 means the menu was dismissed.
    if (command != 0)
        frame->SendMessage(WM_COMMAND, command, 0);
}

BOOL SynchronizeView::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (m_busy) {
        ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
        // TRUE ends the handling, so the base class cannot replace the wait cursor.
        return TRUE;
    }
    return OwnerDrawListView::OnSetCursor(pWnd, nHitTest, message);
}

void SynchronizeView::SetBusy(bool busy)
{
    m_busy = busy;
    // Windows asks for a cursor when the mouse moves. If it rests over the list, the change is
    // made here so that it shows at once.
    POINT cursor;
    if (::GetCursorPos(&cursor) && ::WindowFromPoint(cursor) == m_hWnd)
        ::SetCursor(::LoadCursorA(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

// --- Stopping ----------------------------------------------------------------------------------

BOOL SynchronizeView::CanStop() const
{
    CompareOperation* compare = Compare();
    TransferQueue* queue = Queue();
    // The queue is asked separately because transfers go on after QueueRows has cleared busy.
    return m_busy || (compare != nullptr && compare->IsRunning()) || (queue != nullptr && !queue->IsIdle());
}

void SynchronizeView::Stop(BOOL closing)
{
    CompareOperation* compare = Compare();
    TransferQueue* queue = Queue();
    bool comparePending = false, queuePending = false;
    // A refresh may end inside the compare operation's Stop: it must not start the queue again.
    m_stopping = true;
    if (compare != nullptr && compare->IsRunning()) {
        // TRUE means the comparison has yet to end and will report it; FALSE that there is nothing
        // to wait for on its part.
        comparePending = compare->Stop() != FALSE;
        // The rows found so far remain in the list, so they must become visible although the
        // comparison did not finish.
        SetRedraw(true);
    }
    if (queue != nullptr && !queue->IsIdle()) {
        // A running transfer reports its end (QueueStopped, or EntryFinished refused below);
        // a queue with nothing running yet is left with its start post and goes idle with it.
        queuePending = queue->Cancel() != FALSE;
    }
    m_stopping = false;
    // A second Stop must not forget that the queue's end is still awaited from the first.
    m_stopAsked = m_stopAsked || queuePending;
    // The tracker is told what is still pending. With neither operation pending the stop can be
    // settled right here.
    ApplyStopOutcome(m_stop.Stop(closing != FALSE, comparePending, queuePending));
}

void SynchronizeView::ApplyStopOutcome(syncrules::StopTracker::Outcome outcome)
{
    // While something is still pending, busy and m_stopAsked stay as they are; a later report
    // comes back here.
    if (outcome == syncrules::StopTracker::kWait)
        return;
    m_stopAsked = false;
    SetBusy(false);
    if (outcome == syncrules::StopTracker::kClose) {
        SynchronizeFrame* frame = GetSynchronizeFrame();
        // CloseWhenDone clears running, so the frame is not asked to close a second time.
        if (frame != nullptr && frame->IsRunning())
            frame->CloseWhenDone();
    }
}

LRESULT SynchronizeView::OnQueueSettled(WPARAM, LPARAM)
{
    // Comes from the message EntryFinished posts, and so runs after the queue has received its
    // answer. QueueStopped may have settled the stop by then.
    if (!m_stop.IsPending())
        return 0;  // the queue's own report came first
    ApplyStopOutcome(m_stop.QueueStopped());
    return 0;
}

// --- Compare observer ---------------------------------------------------------------------------

void SynchronizeView::ComparisonFinished()
{
    // Busy is cleared last, so header clicks and queueing are refused until the rows are in their
    // final order.
    SetRedraw(true);
    Sort();
    SetBusy(false);
}

void SynchronizeView::AddCompareItem(void* item)
{
    auto* node = static_cast<TransferNode*>(item);
    if (node == nullptr)
        return;
    CString description;
    const int code = CompareItem::Compare(node, description);
    const int kind = CompareItem::GetKind(node);
    // Files of kind COMPARE_KIND_ROOT_FILE are listed whatever the comparison says; other items
    // need to qualify for a transfer.
    if (kind != COMPARE_KIND_ROOT_FILE && !CompareItem::QualifiesForTransfer(node, code))
        return;
    CString name, type;
    int image;
    ClientApp* app = GetClientApp();
    if (kind == COMPARE_KIND_DIRECTORY) {
        // A folder row shows its relative path, while the other kinds show the name that
        // GetTypeName gives.
        CompareItem::GetRelativePath(node, name);
        image = app != nullptr ? app->GetStandardIconIndex(kStandardFolderIcon) : -1;
    } else {
        CompareItem::GetTypeName(node, name, type);
        image = IconForName(name);
    }
    LVITEMA row = {};
    row.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE | LVIF_INDENT;
    // The present count as index puts the row at the end.
    row.iItem = GetRowCount();
    row.pszText = const_cast<char*>(static_cast<LPCSTR>(name));
    // The row keeps the pointer, not a copy, so the node has to live as long as its row. FindRow,
    // the sort and the colours depend on it.
    row.lParam = reinterpret_cast<LPARAM>(node);
    row.iImage = image;
    // Files inside a folder are set in by one step; folders and root files start at the edge.
    row.iIndent = kind == COMPARE_KIND_FILE ? 1 : 0;
    const int index = static_cast<int>(::SendMessageA(m_hWnd, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row)));
    if (index < 0)
        return;
    // An insert fills the first column alone, so description and status follow as separate cells.
    LVITEMA cell = {};
    cell.iSubItem = 1;
    cell.pszText = const_cast<char*>(static_cast<LPCSTR>(description));
    ::SendMessageA(m_hWnd, LVM_SETITEMTEXTA, index, reinterpret_cast<LPARAM>(&cell));
    CString status;
    CompareItem::GetStatusText(node, status, code);
    cell.iSubItem = 2;
    cell.pszText = const_cast<char*>(static_cast<LPCSTR>(status));
    ::SendMessageA(m_hWnd, LVM_SETITEMTEXTA, index, reinterpret_cast<LPARAM>(&cell));
}

void SynchronizeView::UpdateCompareItem(void* item)
{
    auto* node = static_cast<TransferNode*>(item);
    const int row = FindRow(node);
    // Items that AddCompareItem left out have no row, and their changes are ignored.
    if (row < 0)
        return;
    CString description;
    CompareItem::Compare(node, description);
    LVITEMA cell = {};
    cell.iSubItem = 1;
    cell.pszText = const_cast<char*>(static_cast<LPCSTR>(description));
    ::SendMessageA(m_hWnd, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&cell));
    ::SendMessageA(m_hWnd, LVM_REDRAWITEMS, row, row);
}

void SynchronizeView::StartQueue()
{
    // A folder read again after its last transfer: the queue goes on, unless a stop is under way.
    // A refresh that ends during a stop (stopped or not) reports here rather than through
    // CompareStopped: it settles the comparison's part of the stop.
    if (m_stopping || m_stopAsked || m_stop.IsPending()) {
        // With m_stopping set, the call comes from within Stop or EntryFinished, which tells the
        // tracker itself from the result of the compare operation's Stop. Reporting here too would
        // count the same end twice.
        if (m_stop.IsPending() && !m_stopping)
            ApplyStopOutcome(m_stop.CompareStopped());
        return;
    }
    if (TransferQueue* queue = Queue())
        queue->Start();
}

void SynchronizeView::CompareStopped()
{
    SetRedraw(true);
    SetBusy(false);
    // When the queue still has to end, the tracker can answer kWait, and the queue's report then
    // settles the stop.
    ApplyStopOutcome(m_stop.CompareStopped());
}

void SynchronizeView::SetStatusText(LPCSTR text)
{
    if (SynchronizeFrame* frame = GetSynchronizeFrame())
        frame->PostStatusText(text);
}

void SynchronizeView::ShowStatus(LPCSTR text)
{
    // Painted immediately: a long step such as the sort keeps the timer from running, and a kept
    // text would not be seen in time.
    if (SynchronizeFrame* frame = GetSynchronizeFrame())
        frame->SetStatusText(text);
}

void SynchronizeView::LogLines(const LineEntry* lines, int count, int)
{
    if (SynchronizeFrame* frame = GetSynchronizeFrame())
        frame->AppendLogLines(lines, count);
}

void SynchronizeView::RequestAttention(BOOL flash)
{
    if (SynchronizeFrame* frame = GetSynchronizeFrame())
        ::FlashWindow(frame->m_hWnd, flash);
}

// --- Queue observer -----------------------------------------------------------------------------

void SynchronizeView::UpdateProgress(TransferRequest* entry, BOOL detail)
{
    TransferQueue* queue = Queue();
    // The byte counts come from the transfer the queue is running now; the entry just tells which
    // row to write to.
    if (entry != nullptr && queue != nullptr)
        ShowProgress(entry->entry, queue->GetCurrentTransfer(), detail);
}

void SynchronizeView::ShowProgress(const TransferNode* item, const TransferOperationBase* operation, BOOL detail)
{
    const int row = FindRow(item);
    if (row < 0)
        return;
    // Without an operation the text is made from 0 of 0.
    ULONGLONG done = 0, total = 0;
    if (operation != nullptr) {
        done = operation->GetBytesDone64();
        total = operation->GetTotalBytes64();
    }
    const CString text = syncrules::ProgressText(detail != FALSE, done, total);
    LVITEMA cell = {};
    // Takes the place of the status text while the transfer runs; SetStatusColumn writes the final
    // status when the entry ends.
    cell.iSubItem = 2;
    cell.pszText = const_cast<char*>(static_cast<LPCSTR>(text));
    ::SendMessageA(m_hWnd, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&cell));
    ::SendMessageA(m_hWnd, LVM_REDRAWITEMS, row, row);
}

// The answer steers the queue: 1 lets it take the next entry, 0 holds it back, either because a
// folder is being read again or because a stop was asked for.
int SynchronizeView::EntryFinished(TransferRequest* entry, int outcome)
{
    TransferNode* node = entry != nullptr ? entry->entry : nullptr;
    const int row = FindRow(node);
    // An entry without a row has no state to store or show, so the answer depends on the stop
    // alone.
    if (row < 0)
        return m_stopAsked ? 0 : 1;
    LONG state;
    switch (outcome) {
    case TransferQueue::OUTCOME_CANCELLED:
        state = CompareState::Cancelled;
        break;
    case TransferQueue::OUTCOME_FAILED:
        state = CompareState::Failed;
        break;
    default:
        // Outcome 2 is stored as Transferred, any other that is neither cancelled nor failed as
        // TransferredBack.
        state = outcome == 2 ? CompareState::Transferred : CompareState::TransferredBack;
        break;
    }
    // The compare operation stores the state; the last finished row of a folder has the folder
    // read again, and the queue waits for it (StartQueue).
    CompareOperation* compare = Compare();
    // Without a compare operation the state goes straight into the node, and the row is treated as
    // stored with no folder to wait for.
    int answer = CompareOperation::ITEM_STATE_STORED;
    if (compare != nullptr)
        answer = compare->SetItemState(node, state);
    else
        node->m_transferState = state;
    // A failed or cancelled row has its folder read by no one; when it was the folder's last
    // queued row, the rows that finished before it still wait for that ("Delayed ...").
    if (answer == CompareOperation::ITEM_STATE_STORED && compare != nullptr && !m_stopAsked &&
        (state == CompareState::Cancelled || state == CompareState::Failed))
        answer = RefreshWaitingFolder(node);
    CString description;
    if (answer == CompareOperation::ITEM_STATE_REFRESHING)
        description = "Pending ...";
    else if (answer == CompareOperation::ITEM_STATE_WAITING)
        description = "Delayed ...";
    else
        CompareItem::Compare(node, description);
    // Written after the state has been stored, since Compare describes the node as it is now. The
    // two waiting texts replace that description until the folder has been read.
    LVITEMA cell = {};
    cell.iSubItem = 1;
    cell.pszText = const_cast<char*>(static_cast<LPCSTR>(description));
    ::SendMessageA(m_hWnd, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&cell));
    SetStatusColumn(row, node);
    if (m_stopAsked) {
        // A refresh started as the stop came is stopped with it.
        if (answer == CompareOperation::ITEM_STATE_REFRESHING && compare != nullptr) {
            // As in Stop, the refresh may end inside the call and reach StartQueue, which must
            // neither start the queue nor settle the stop.
            m_stopping = true;
            const bool pending = compare->Stop() != FALSE;
            m_stopping = false;
            // Adds the comparison's part to the stop already under way, without itself asking for
            // the window to close.
            ApplyStopOutcome(m_stop.Stop(false, pending, false));
        }
        // The queue goes idle without a report when told not to go on: settle the stop after it.
        PostMessage(WM_QUEUE_SETTLED, 0, 0);
        // The queue must not begin another entry once a stop was asked for.
        return 0;
    }
    // While the folder is read the queue waits, and StartQueue sets it going again. A row that is
    // just delayed or stored does not hold it up.
    return answer == CompareOperation::ITEM_STATE_REFRESHING ? 0 : 1;
}

// Looks for a finished sibling whose folder still waits to be read, and starts that reading if no
// row of the folder is queued any more. Say A shows "Delayed ..." and B has just failed: if C is
// still queued, nothing is done, as C's end will deal with it; without C, A's state is stored
// again. The caller must have made sure that there is a compare operation.
int SynchronizeView::RefreshWaitingFolder(TransferNode* node)
{
    TransferNode* folder = node->m_parent;
    if (folder == nullptr)
        return CompareOperation::ITEM_STATE_STORED;
    TransferNode* waiting = nullptr;
    for (int i = 0; i < folder->GetChildCount(); ++i) {
        TransferNode* child = folder->GetChild(i);
        const LONG state = child->m_transferState;
        if (state == CompareState::QueuedUpload || state == CompareState::QueuedDownload)
            return CompareOperation::ITEM_STATE_STORED;  // the folder's last row asks for it
        // After the first match no more rows are looked up, but the loop goes on, since a later
        // sibling may still be queued.
        const int row = waiting == nullptr ? FindRow(child) : -1;
        // The cell text is what marks a row as waiting, so it must stay the same as the text
        // EntryFinished writes.
        if (row >= 0 && (state == CompareState::Transferred || state == CompareState::TransferredBack) &&
            GetCellText(row, 1) == "Delayed ...")
            waiting = child;
    }
    // Stored again as it is: with nothing of the folder queued, that starts the reading.
    return waiting != nullptr ? Compare()->SetItemState(waiting, waiting->m_transferState)
                              : CompareOperation::ITEM_STATE_STORED;
}

void SynchronizeView::QueueStopped(BOOL stopped)
{
    if (stopped) {
        ShowStatus("Ready.");
        // The queue's end may be the last one awaited; the outcome then clears busy and, if asked
        // for, closes the window.
        ApplyStopOutcome(m_stop.QueueStopped());
        return;
    }
    ShowStatus("Ready.");
    // The queue can also run out by itself after a stop was asked for; without this the stop would
    // go on waiting for it.
    if (m_stopAsked)
        ApplyStopOutcome(m_stop.QueueStopped());
}
