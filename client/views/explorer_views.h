// The panes of an Explorer window: the folder tree and the item list.
//
// ExplorerListView lists the items of one folder node of its FileSystemDocument. It keeps a
// reference on the shown folder and on the item of every row. The control is a virtual list: the
// rows are the view's own array of items (one pointer a row), the control keeps only their count,
// selection and focus and asks for texts, images and the drop mark when it needs them; sorting
// reorders the array and carries the selection and focus along. Rows arrive through the fill
// hint (9: 0/1 empty the list, 2 redraw off, 3 append the hint's items, 4 redraw on, 5 end of
// fill: sort again by the stored order and restore the top and focus rows); hint 3 shows the last
// folder of its path, 5 deletes the row of a removed item of the shown folder, 6 draws the rows of
// changed items again. A click on a
// column sorts ascending by it; a click on the sort column reverses the rows.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "framework/ctrlview.h"
#include "framework/droptarget.h"
#include "owner_draw_list_view.h"
#include "row_tip.h"

#include <memory>
#include <vector>

class COleDropSource;
class FileSystemCacheNode;
class FileSystemDocument;
struct ExplorerUpdateHint;
struct ItemInfo;
struct ListViewState;

// Hint codes the Explorer views answer (see ExplorerUpdateHint).
enum ExplorerHint
{
    kHintRedraw = 0,
    kHintShowFolder = 1,  // items[0]: the folder node (for the tree: a root)
    kHintSelectPath = 3,  // items: a path of nodes from a root
    kHintRevealPath = 4,
    kHintBusy = 2,        // value: 1 busy, 0 done
    kHintItemRemoved = 5,  // items: the path of the removed item
    kHintItemsChanged = 6, // items: the changed items of the shown folder
    kHintRefresh = 7,
    kHintStatusText = 8,   // items[0]: the text
    kHintFill = 9,        // value: sub-code 0-5; subject: the folder; items: rows to append
};

// The folder tree: one node per container of the document, each holding a reference on its
// item. Hint 1 inserts a root and selects it; hints 3 and 4 reveal a path from a root (nodes
// inserted on the way), 3 selecting the end, 4 only remembering it as the node to fill; hint 9
// fills the pending (or selected) node's children with the containers among the hint's items.
class ExplorerTreeView : public CTreeView, public CDropTargetWindow
{
    DECLARE_DYNCREATE(ExplorerTreeView)
public:
    ExplorerTreeView() = default;

    // Drops: only onto a node (its folder); empty space takes nothing. The node under the
    // point is drop-highlighted while the document accepts the data there.
    COleDropTarget& GetDropTarget() { return m_dropTarget; }
    HTREEITEM GetDropHighlight() const { return m_dropNode; }
    DROPEFFECT OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    void OnDragLeave() override;
    BOOL OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
    DROPEFFECT OnDropEx(COleDataObject* pDataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                        CPoint point) override;

    // The item of a tree node (null for none).
    FileSystemCacheNode* GetNodeItem(HTREEITEM node) const;
    // The node the item commands act on: the one marked for a context menu (drop-highlighted),
    // else the selected one; null without either.
    HTREEITEM GetTargetNode() const;
    // Starts editing the node's name in place (its end renames through the document).
    BOOL EditLabel(HTREEITEM node);
    // Drags the node's folder out with the document's data source (copy, move and link
    // allowed), the application's drag flag set meanwhile; the selection stays where it is.
    // The effect, or DROPEFFECT_NONE.
    DWORD DragOut(HTREEITEM node, COleDropSource* dropSource = nullptr);
    HTREEITEM GetPendingFill() const { return m_pendingFill; }
    bool IsBusy() const { return m_busy; }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo) override;

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    int OnCreate(LPCREATESTRUCTA lpCreateStruct);
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    BOOL OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnSelectionChanging(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnSelectionChanged(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    BOOL OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnRightClick(NMHDR* pNMHDR, LRESULT* pResult);
    // The "Folder" menu for the node under the point; its command goes to the frame with the
    // node marked as the target meanwhile. From the keyboard (-1, -1): the selected node.
    void OnContextMenu(CWnd* pWnd, CPoint point);
    FileSystemDocument* GetExplorerDocument() const;

    DECLARE_MESSAGE_MAP()

private:
    struct NodeCell
    {
        FileSystemCacheNode* item;
        bool listed;
    };
    HTREEITEM InsertNode(HTREEITEM parent, FileSystemCacheNode* item);
    HTREEITEM FindChildNode(HTREEITEM parent, FileSystemCacheNode* item) const;
    NodeCell* CellOf(HTREEITEM node) const;
    void SelectByProgram(HTREEITEM node);
    void FollowFolder(FileSystemCacheNode* folder);
    void SetBusy(bool busy);
    void RemoveContainer(const ExplorerUpdateHint& hint);
    void RefreshContainers(const ExplorerUpdateHint& hint);

    void SetDropNode(HTREEITEM node);

    COleDropTarget m_dropTarget;
    HTREEITEM m_dropNode = nullptr;
    HTREEITEM m_menuNode = nullptr;  // the node a context menu's command acts on
    bool m_dragAccepted = false;
    bool m_dragEntered = false;
    DWORD m_lastKeys = 0;
    DWORD m_enterKeys = 0;
    DROPEFFECT m_lastEffect = DROPEFFECT_NONE;
    HTREEITEM m_pendingFill = nullptr;
    bool m_expandOnFill = false;
    int m_inserted = 0;
    bool m_selectingByProgram = false;
    bool m_busy = false;
    HTREEITEM m_previousSelection = nullptr;  // re-selected when a listing fails or is refused
    HTREEITEM m_expanding = nullptr;          // the node whose expansion asked for a listing
};

class ExplorerListView : public OwnerDrawListView, public CDropTargetWindow
{
    DECLARE_DYNCREATE(ExplorerListView)
public:
    ExplorerListView() = default;
    ~ExplorerListView() override;

    enum SortOrder { kUnsorted = 0, kAscending = 1, kDescending = 2 };

    FileSystemCacheNode* GetShownFolder() const { return m_shownFolder; }
    FileSystemCacheNode* GetRowItem(int row) const;
    int GetRowCount() const;
    int GetSortColumn() const { return m_sortColumn; }
    int GetSortOrder() const { return m_sortOrder; }
    BOOL IsBusy() const { return m_busy; }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo) override;
    // As a click on the column's header (the sort is kept in the document's list state).
    void ClickColumn(int column);
    // Reads the columns' widths and header order, the view mode and the sort into state
    // (before the document stores it). A hidden column keeps what state says of it.
    void SaveColumnState(ListViewState& state) const;
    // Shows a column (inserted at its index with the state's width and every row's text) or
    // hides it (removed; its order becomes -1).
    void ShowColumn(int column, bool show);
    // How many columns the header shows.
    int GetColumnCount() const;
    // Starts editing the row's label in place (its end renames through the document).
    BOOL EditLabel(FileSystemCacheNode* item);
    // The items of the selected rows.
    std::vector<FileSystemCacheNode*> GetSelectedItems() const;
    // The tip over a row: the document's tool-tip detail of its item (empty: no tip, and none
    // while busy). The tip window shows it when the pointer rests on the row.
    CString GetRowTip(int row) const;
    HWND GetTipWindow() const { return m_rowTip.GetSafeHwnd(); }

    // The frame's view commands (explorer_list_commands.cpp). Mode and auto-arrange are kept
    // in the document's list state.
    DWORD GetViewMode() const;  // LVS_ICON, LVS_REPORT, LVS_SMALLICON or LVS_LIST
    void SetViewMode(DWORD mode);
    BOOL IsAutoArrange() const;
    void SetAutoArrange(BOOL on);
    // Sorts ascending by the key (0 name, 1 size, 2 type, 3 date), as a first click on its column.
    void SortByColumn(int column);
    void LineUpIcons();
    void SelectAll();
    void InvertSelection();
    // Up One Level: the document shows the parent of the shown folder.
    BOOL CanGoUp();
    BOOL GoUp();
    // Drags the items out with the document's data source (copy, move and link allowed); the
    // application's drag flag is set while the drag runs. The drop source decides when it ends
    // (null: the mouse button that started it). The effect, or DROPEFFECT_NONE.
    DWORD DragOut(const std::vector<FileSystemCacheNode*>& items, COleDropSource* dropSource = nullptr);

    // Drops: onto the row under the point (the document decides what that means), else the
    // shown folder; a folder row is drop-highlighted while the document accepts the data there.
    COleDropTarget& GetDropTarget() { return m_dropTarget; }
    int GetDropHighlight() const { return m_dropRow; }
    DROPEFFECT OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    void OnDragLeave() override;
    BOOL OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
    // A drag begun with the right button ends in the document's drop menu.
    DROPEFFECT OnDropEx(COleDataObject* pDataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                        CPoint point) override;

protected:
    // A virtual list (LVS_OWNERDATA) on top of the owner-drawn report.
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    FileSystemDocument* GetExplorerDocument() const;
    void OnInitialUpdate() override;
    int OnCreate(LPCREATESTRUCTA lpCreateStruct);
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    BOOL OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult);
    // A row's texts and image, asked of the document when the control needs them.
    BOOL OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
    // Type-ahead in the list: the next row (wrapping) whose name starts with the typed text.
    BOOL OnFindItem(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnOpenRow(NMHDR* pNMHDR, LRESULT* pResult);
    // The wait cursor while the document is busy.
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    // The row under the pointer goes to the tip; the tip's text request is answered here.
    void OnMouseMove(UINT nFlags, CPoint point);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void SetBusy(BOOL busy);
    // The item menus: "File" or "Folder" on a row (selected alone unless it already was),
    // "Whitespace" elsewhere; the chosen command goes to the frame. From the keyboard
    // (-1, -1) the focused row's place is used.
    void OnContextMenu(CWnd* pWnd, CPoint point);

    DECLARE_MESSAGE_MAP()

private:
    // Whether a hint names this pane's frame (or none).
    bool ForThisFrame(const ExplorerUpdateHint& hint) const;
    void ShowFolder(FileSystemCacheNode* folder);
    void AppendRow(FileSystemCacheNode* item);
    // The row of an item, -1 for none.
    int FindRow(FileSystemCacheNode* item) const;
    void RemoveRow(const ExplorerUpdateHint& hint);
    void RedrawRows(const ExplorerUpdateHint& hint);
    // Columns, header order, view mode and sort from the document's list state.
    void ApplyListViewState();
    // Records the sort in the document's list state.
    void StoreSort();
    void EndOfFill();
    void RefreshAll();
    void SortRows(DWORD column);
    void ReverseRows();
    // Puts the rows in the order `order` gives the array; the selected and focused items keep
    // their marks at their new rows (the scrolled place and the selection mark stay).
    template <typename Order>
    void ReorderRows(Order order);
    // Empties the list and lets go of the rows' items.
    void ClearRows();
    // Tells the control how many rows the array holds.
    void SetControlRowCount(UINT flags);

    void SetDropRow(int row);
    // A row's texts and image, asked of the document unless they are of the last row asked.
    const ItemInfo& RowInfo(FileSystemDocument* document, FileSystemCacheNode* node);

    COleDropTarget m_dropTarget;
    RowTip m_rowTip;
    int m_dropRow = -1;
    int m_hitRowAsked = -1;  // the row the effect was last asked for (-1: none or whitespace)
    bool m_dragAccepted = false;
    bool m_dragEntered = false;
    DWORD m_lastKeys = 0;
    DWORD m_enterKeys = 0;
    DROPEFFECT m_lastEffect = DROPEFFECT_NONE;
    FileSystemCacheNode* m_shownFolder = nullptr;
    bool m_menuOnShownFolder = false;  // the empty space's menu is up or its command runs
    int m_savedTop = 0;
    int m_savedFocus = 0;
    int m_sortColumn = 0;
    int m_sortOrder = kUnsorted;
    BOOL m_busy = FALSE;
    std::vector<FileSystemCacheNode*> m_rows;  // the rows' items, each holding a reference
    // The last row whose texts were asked (a painted row asks for each column in turn); forgotten
    // on every update and row deletion, so a changed or freed item is never answered from it.
    FileSystemCacheNode* m_infoNode = nullptr;
    std::unique_ptr<ItemInfo> m_info;
};
