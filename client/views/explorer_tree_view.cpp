// ExplorerTreeView (see explorer_views.h).
#include "explorer_views.h"

#include <commctrl.h>

#include <vector>

#include "client_app.h"
#include "explorer_frame.h"
#include "explorer_view_helpers.h"
#include "file_system_cache.h"
#include "file_system_document.h"
#include "resource.h"
#include "framework/frame.h"
#include "framework/module_state.h"
#include "framework/oledata.h"
#include "framework/wait_cursor.h"

// Shows a FileSystemDocument's containers as a tree that is filled one level at a time. Each node
// carries a heap cell with a counted reference to its item, made in InsertNode and given up in
// OnDeleteItem. A user's selection or expansion asks the document for a listing; the answer
// returns through OnUpdate as fill steps, which work on the node in m_pendingFill or, when that is
// null, on the selected one. Selections made by the code go through SelectByProgram, whose flag
// keeps them from going back to the document as new requests.
IMPLEMENT_DYNCREATE(ExplorerTreeView, CTreeView)

namespace {

// Tree nodes carry a cell whose first member is the item.
int CALLBACK CompareTreeNodes(LPARAM a, LPARAM b, LPARAM context)
{
    // Each lParam is a cell pointer read as a pointer to its first member. Another member placed
    // before the item would break the sort.
    const auto* sort = reinterpret_cast<const SortContext*>(context);
    return sort->document->CompareItems(*reinterpret_cast<FileSystemCacheNode**>(a),
                                         *reinterpret_cast<FileSystemCacheNode**>(b), sort->column);
}

}  // namespace

// With the EX form a handler's return value matters: TRUE ends the notification here, FALSE lets
// the parent see it too. OnSelectionChanged returns FALSE for that reason; the other handlers keep
// theirs.
BEGIN_MESSAGE_MAP(ExplorerTreeView, CTreeView)
    ON_NOTIFY_REFLECT_EX(TVN_DELETEITEMA, OnDeleteItem)
    ON_NOTIFY_REFLECT_EX(TVN_SELCHANGINGA, OnSelectionChanging)
    ON_NOTIFY_REFLECT_EX(TVN_SELCHANGEDA, OnSelectionChanged)
    ON_NOTIFY_REFLECT_EX(TVN_ITEMEXPANDINGA, OnItemExpanding)
    ON_NOTIFY_REFLECT_EX(TVN_BEGINLABELEDITA, OnBeginLabelEdit)
    ON_NOTIFY_REFLECT_EX(TVN_BEGINDRAGA, OnBeginDrag)
    ON_NOTIFY_REFLECT_EX(TVN_BEGINRDRAGA, OnBeginDrag)
    ON_NOTIFY_REFLECT_EX(TVN_ENDLABELEDITA, OnEndLabelEdit)
    ON_NOTIFY_REFLECT_EX(NM_RCLICK, OnRightClick)
    ON_WM_CREATE()
    ON_WM_CONTEXTMENU()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

DWORD ExplorerTreeView::DragOut(HTREEITEM node, COleDropSource* dropSource)
{
    // A null node, or one whose cell cannot be read, gives a null item and ends the drag before it
    // starts.
    FileSystemCacheNode* item = GetNodeItem(node);
    if (item == nullptr)
        return DROPEFFECT_NONE;
    return DragItemsOut(GetExplorerDocument(), { item }, dropSource);
}

BOOL ExplorerTreeView::OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult)
{
    // Left and right drags share this handler; in both notifications itemNew is the node being
    // dragged.
    DragOut(reinterpret_cast<NMTREEVIEWA*>(pNMHDR)->itemNew.hItem);
    *pResult = 0;
    return TRUE;
}

// While a context menu is open its node comes first, because a right click does not move the
// selection. Otherwise the selected node is used, which may be null.
HTREEITEM ExplorerTreeView::GetTargetNode() const
{
    if (m_menuNode != nullptr)
        return m_menuNode;
    return reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

BOOL ExplorerTreeView::EditLabel(HTREEITEM node)
{
    if (node == nullptr)
        return FALSE;
    // The control needs the focus before it accepts TVM_EDITLABEL.
    SetFocus();
    return ::SendMessageA(m_hWnd, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(node)) != 0;
}

BOOL ExplorerTreeView::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    const auto* edit = reinterpret_cast<NMTVDISPINFOA*>(pNMHDR);
    FileSystemDocument* document = GetExplorerDocument();
    FileSystemCacheNode* item = GetNodeItem(edit->item.hItem);
    const BOOL allowed = document != nullptr && item != nullptr && document->CanRename({ item });
    *pResult = allowed ? FALSE : TRUE;  // TRUE refuses the edit
    // The frame's accelerators are translated before the edit box gets its keys, so they are
    // switched off while a name is typed.
    if (allowed)
        EnableFrameAccelerators(this, FALSE);
    return TRUE;
}

BOOL ExplorerTreeView::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    const auto* edit = reinterpret_cast<NMTVDISPINFOA*>(pNMHDR);
    *pResult = FALSE;
    // The FALSE above makes the control drop the typed text, so the label changes only when other
    // code sets it, as RefreshContainers does. pszText is null when the user cancelled the edit.
    EndNameEdit(this, GetExplorerDocument(), GetNodeItem(edit->item.hItem), edit->item.pszText);
    return TRUE;
}

BOOL ExplorerTreeView::OnRightClick(NMHDR*, LRESULT* pResult)
{
    // The control reports a right click to its parent first and sends itself WM_CONTEXTMENU
    // only when that report is not answered; in this window no WM_CONTEXTMENU followed a right
    // click on a node, and no menu came. The menu opens here, where the button came up, and the
    // control is told that the click was taken.
    const DWORD at = ::GetMessagePos();
    // The position packs two signed 16-bit screen coordinates. Going through short keeps negative
    // ones, found on a monitor left of or above the main one: 0xFFF6 becomes -10, not 65526.
    OnContextMenu(this, CPoint(static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))));
    *pResult = 1;
    return TRUE;
}

void ExplorerTreeView::OnContextMenu(CWnd*, CPoint point)
{
    CFrameWnd* frame = GetParentFrame();
    if (frame == nullptr || GetExplorerDocument() == nullptr)
        return;
    HTREEITEM node = nullptr;
    // Windows passes (-1, -1) when the menu is asked for from the keyboard. The selected node is
    // then meant, and the menu opens under its text, or at the pane's corner when the node has no
    // visible rectangle.
    if (point.x == -1 && point.y == -1) {
        node = reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, 0));
        RECT bounds = {};
        if (node != nullptr && TreeView_GetItemRect(m_hWnd, node, &bounds, TRUE))
            point = CPoint(bounds.left, bounds.bottom);
        else
            point = CPoint(0, 0);
        ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&point));
    } else {
        TVHITTESTINFO hit = {};
        hit.pt = point;
        ::ScreenToClient(m_hWnd, &hit.pt);
        node = reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        // The hit test also names a node for points on its button, its indent or the space right
        // of its label. Only the icon, the label and the state image count here.
        if (node != nullptr && !(hit.flags & TVHT_ONITEM))
            node = nullptr;
    }
    if (node == nullptr || GetNodeItem(node) == nullptr)
        return;
    // The frame routes commands through its active view, so this pane has to be active before the
    // chosen command is sent.
    if (frame->GetActiveView() != this)
        frame->SetActiveView(this);
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_CONTEXT_MENUS));
    if (menu == nullptr)
        return;
    // The node stays marked while its menu is open and its command runs.
    m_menuNode = node;
    ::SendMessageA(m_hWnd, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(node));
    // TPM_RETURNCMD hands the choice back instead of posting it. The command then runs inside the
    // SendMessage below while m_menuNode is still set, so GetTargetNode gives the node that was
    // clicked.
    const UINT command = static_cast<UINT>(::TrackPopupMenu(::GetSubMenu(menu, 0),
        TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y, 0, frame->GetSafeHwnd(), nullptr));
    ::DestroyMenu(menu);
    if (command != 0)
        frame->SendMessage(WM_COMMAND, command, 0);
    if (::IsWindow(m_hWnd)) {
        ::SendMessageA(m_hWnd, TVM_SELECTITEM, TVGN_DROPHILITE, 0);
        m_menuNode = nullptr;
    }
}

int ExplorerTreeView::OnCreate(LPCREATESTRUCTA lpCreateStruct)
{
    if (CTreeView::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_dropTarget.Register(this);  // without OLE the pane still works, it only takes no drops
    return 0;
}

void ExplorerTreeView::SetDropNode(HTREEITEM node)
{
    // Drag-over calls come in a steady stream; sending the highlight again for the same node would
    // only redraw it.
    if (node == m_dropNode)
        return;
    ::SendMessageA(m_hWnd, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(node));
    m_dropNode = node;
}

DROPEFFECT ExplorerTreeView::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    FileSystemDocument* document = GetExplorerDocument();
    // The keys at entry are kept apart because the button is already up when the drop arrives.
    // OnDropEx reads m_enterKeys to tell a right-button drag from a left one.
    m_lastKeys = m_enterKeys = dwKeyState;
    // Whether the data can be taken at all is asked once per drag; OnDragOver then refuses at once
    // when the answer was no.
    m_dragAccepted = document != nullptr && document->CanAcceptData(pDataObject);
    m_dragEntered = false;
    SetDropNode(nullptr);
    m_lastEffect = DROPEFFECT_NONE;
    return m_dragAccepted ? OnDragOver(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT ExplorerTreeView::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    FileSystemDocument* document = GetExplorerDocument();
    if (!m_dragAccepted || document == nullptr)
        return DROPEFFECT_NONE;
    TVHITTESTINFO hit = {};
    hit.pt = point;
    auto node = reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // Unlike the context menu, a drop also accepts the expand button as part of the node.
    if (node != nullptr && !(hit.flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON)))
        node = nullptr;
    // The last effect is reused only while both node and keys are unchanged. m_dropNode holds
    // accepting nodes only, so over a node that refuses the data this is true each time and the
    // document is asked again.
    const bool moved = !m_dragEntered || node != m_dropNode;
    if (!moved && dwKeyState == m_lastKeys)
        return m_lastEffect;
    m_dragEntered = true;
    m_lastKeys = dwKeyState;
    FileSystemCacheNode* item = node != nullptr ? GetNodeItem(node) : nullptr;
    BOOL isFolder = FALSE;
    m_lastEffect = item != nullptr ? document->GetDropEffect(item, pDataObject, dwKeyState, &isFolder)
                                   : DROPEFFECT_NONE;  // empty space takes nothing
    // Only a node that accepts the data is highlighted, and both drop handlers take their target
    // from m_dropNode, so a drop lands where the highlight was.
    SetDropNode(m_lastEffect != DROPEFFECT_NONE ? node : nullptr);
    UpdateWindow();
    return m_lastEffect;
}

DROPEFFECT ExplorerTreeView::OnDropEx(COleDataObject* pDataObject, DROPEFFECT dropDefault, DROPEFFECT, CPoint point)
{
    if (!(m_enterKeys & MK_RBUTTON) || dropDefault == DROPEFFECT_NONE)
        return static_cast<DROPEFFECT>(-1);  // a left-button drop: OnDrop
    // Read before OnDragLeave, which clears m_dropNode. OnDrop keeps the same order.
    FileSystemCacheNode* target = m_dropNode != nullptr ? GetNodeItem(m_dropNode) : nullptr;
    OnDragLeave();
    return DropMenuOnto(GetExplorerDocument(), target, pDataObject, point, m_hWnd);
}

void ExplorerTreeView::OnDragLeave()
{
    SetDropNode(nullptr);
    m_dragEntered = false;
}

BOOL ExplorerTreeView::OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint)
{
    FileSystemCacheNode* target = m_dropNode != nullptr ? GetNodeItem(m_dropNode) : nullptr;
    OnDragLeave();
    return DropOnto(GetExplorerDocument(), target, pDataObject, dropEffect);  // a drop needs a highlighted node
}

// While the document is busy or not ready for a request the user's selection stays where it
// is; the view's own selections always go through.
BOOL ExplorerTreeView::OnSelectionChanging(NMHDR*, LRESULT* pResult)
{
    // TRUE in *pResult refuses the change. Fill steps without a pending node go to the selected
    // one, so a click during a listing could otherwise send them to the wrong folder.
    FileSystemDocument* document = GetExplorerDocument();
    *pResult = !m_selectingByProgram && (m_busy || document == nullptr || !document->IsReady()) ? TRUE : FALSE;
    return TRUE;
}

// A folder the user selects is handed to the document, which lists it; a selection the
// document itself made (a navigation) is not handed back. The node left is remembered: a
// listing that fails or is refused selects it again.
BOOL ExplorerTreeView::OnSelectionChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    if (m_selectingByProgram)
        return FALSE;
    const auto* info = reinterpret_cast<NMTREEVIEWA*>(pNMHDR);
    NodeCell* cell = CellOf(info->itemNew.hItem);
    FileSystemDocument* document = GetExplorerDocument();
    if (cell != nullptr && cell->item != nullptr && document != nullptr) {
        m_previousSelection = info->itemOld.hItem;
        // With no pending node the coming fill works on the selected node, which is now this one.
        // Clearing the flag below means that selecting a folder lists it without opening it.
        m_pendingFill = nullptr;
        m_expandOnFill = false;
        document->OnFolderSelected(cell->item);
    }
    return FALSE;
}

// A folder never listed asks the document for its sub-containers the first time it opens; it
// opens when they have arrived (the end of the fill expands it). A listed folder opens at once.
BOOL ExplorerTreeView::OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult)
{
    const auto* info = reinterpret_cast<NMTREEVIEWA*>(pNMHDR);
    *pResult = FALSE;
    const HTREEITEM node = info->itemNew.hItem;
    // Collapsing needs nothing from the document. While a fill is pending or a listing is being
    // asked for, the control may go on, but no second listing is started.
    if ((info->action & TVE_EXPAND) == 0 || m_pendingFill != nullptr || m_expanding != nullptr)
        return TRUE;
    NodeCell* cell = CellOf(node);
    if (cell == nullptr) {
        *pResult = TRUE;
        return TRUE;
    }
    const auto selected = reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, 0));
    // No listing is asked for the selected node here. The flag makes the next fill that ends well
    // open its target.
    if (node == selected) {
        m_expandOnFill = true;
        return TRUE;
    }
    if (cell->listed)
        return TRUE;
    FileSystemDocument* document = GetExplorerDocument();
    if (m_busy || document == nullptr || !document->IsReady()) {
        *pResult = TRUE;
        return TRUE;
    }
    m_pendingFill = node;
    // The selection does not move in this case. It is stored because a fill hint without an
    // object, the sign of failure, selects this node again.
    m_previousSelection = selected;
    m_expandOnFill = true;
    // Set only while ListContainer runs. A listing that ends within that call must not expand or
    // collapse this node itself, because the control is still in the middle of expanding it.
    m_expanding = node;
    document->AddItemReference(cell->item);
    const BOOL listing = document->ListContainer(cell->item);
    document->ReleaseItem(cell->item);
    m_expanding = nullptr;
    // A refused request leaves no fill to wait for, so the marks set above are taken back and the
    // expansion is stopped.
    if (!listing) {
        m_pendingFill = nullptr;
        m_previousSelection = nullptr;
        m_expandOnFill = false;
        *pResult = TRUE;
        return TRUE;
    }
    // A listing from the document's cache has ended already: the node opens now, with what
    // it holds. One still running opens the node when it ends.
    cell = CellOf(node);
    *pResult = cell == nullptr || (m_pendingFill == node && !cell->listed) ? TRUE : FALSE;
    return TRUE;
}

BOOL ExplorerTreeView::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // When SetBusyCursor has set the cursor the base class is not asked, since it would put its
    // own cursor back.
    return SetBusyCursor(m_busy != FALSE, nHitTest) || CTreeView::OnSetCursor(pWnd, nHitTest, message);
}

void ExplorerTreeView::SetBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    ShowBusyChange(m_hWnd, busy != FALSE);
}

BOOL ExplorerTreeView::PreCreateWindow(CREATESTRUCTA& cs)
{
    // TVS_SHOWSELALWAYS keeps the selected folder marked while another pane has the focus.
    // EditLabel depends on TVS_EDITLABELS.
    cs.style |= TVS_HASLINES | TVS_HASBUTTONS | TVS_SHOWSELALWAYS | TVS_EDITLABELS;
    return CTreeView::PreCreateWindow(cs);
}

FileSystemDocument* ExplorerTreeView::GetExplorerDocument() const
{
    // Gives null when no document is attached or it is of another type, so callers have to allow
    // for that.
    return dynamic_cast<FileSystemDocument*>(m_pDocument);
}

// Returns the pointer InsertNode stored with the node. The cell belongs to the node and is deleted
// in OnDeleteItem, so it must be fetched again after a call that can remove nodes, as
// OnItemExpanding does after a listing.
ExplorerTreeView::NodeCell* ExplorerTreeView::CellOf(HTREEITEM node) const
{
    if (node == nullptr)
        return nullptr;
    TVITEMA item = {};
    item.mask = TVIF_PARAM;
    item.hItem = node;
    if (!::SendMessageA(m_hWnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    return reinterpret_cast<NodeCell*>(item.lParam);
}

FileSystemCacheNode* ExplorerTreeView::GetNodeItem(HTREEITEM node) const
{
    NodeCell* cell = CellOf(node);
    return cell != nullptr ? cell->item : nullptr;
}

HTREEITEM ExplorerTreeView::InsertNode(HTREEITEM parent, FileSystemCacheNode* item)
{
    FileSystemDocument* document = GetExplorerDocument();
    if (document == nullptr || item == nullptr)
        return nullptr;
    ItemInfo info;
    document->GetItemInfo(item, info);
    // A new cell counts as not listed. Its item's reference is taken before the insertion, so the
    // control does not hold a node with an uncounted item; when the insertion fails, both are
    // undone.
    auto* cell = new NodeCell{ item, false };
    document->AddItemReference(item);
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent != nullptr ? parent : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    // The control copies the text during the insertion, so info may go away when this method
    // returns.
    insert.item.pszText = const_cast<char*>(static_cast<LPCSTR>(info.texts[0]));
    insert.item.iImage = info.image;
    insert.item.iSelectedImage = info.image;
    insert.item.lParam = reinterpret_cast<LPARAM>(cell);
    // A count of 1 draws the expand button although no child node exists yet. Pressing it is what
    // leads to the first listing through OnItemExpanding.
    insert.item.cChildren = document->HasSubContainers(item) ? 1 : 0;
    auto* node = reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    if (node == nullptr) {
        document->ReleaseItem(item);
        delete cell;
        return nullptr;
    }
    // The parent may have been inserted without an expand button; now that it has a child it needs
    // one.
    if (parent != nullptr) {
        TVITEMA children = {};
        children.mask = TVIF_CHILDREN;
        children.hItem = parent;
        children.cChildren = 1;
        ::SendMessageA(m_hWnd, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&children));
    }
    return node;
}

// Walks the siblings one by one and compares through the document's IsSameNode instead of by
// pointer. A null parent searches the roots, and without a document nothing matches.
HTREEITEM ExplorerTreeView::FindChildNode(HTREEITEM parent, FileSystemCacheNode* item) const
{
    FileSystemDocument* document = GetExplorerDocument();
    auto* node = reinterpret_cast<HTREEITEM>(::SendMessageA(
        m_hWnd, TVM_GETNEXTITEM, parent != nullptr ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(parent)));
    for (; node != nullptr;
         node = reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(node)))) {
        FileSystemCacheNode* candidate = GetNodeItem(node);
        if (candidate != nullptr && document != nullptr && document->IsSameNode(candidate, item))
            return node;
    }
    return nullptr;
}

// A folder the document lists without naming it first (one opened from the list, the parent
// of Up One Level): its node is found by the folder's chain of parents, inserted where missing
// below a root the tree already has, and selected, so that its children go under it.
void ExplorerTreeView::FollowFolder(FileSystemCacheNode* folder)
{
    FileSystemDocument* document = GetExplorerDocument();
    const auto selected = reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, 0));
    FileSystemCacheNode* shown = GetNodeItem(selected);
    // When the folder is already selected m_pendingFill stays null, and the fill finds the right
    // node through the selection.
    if (folder == nullptr || document == nullptr || (shown != nullptr && document->IsSameNode(shown, folder)))
        return;
    std::vector<FileSystemCacheNode*> chain;
    // Inserting at the front turns the walk upwards into a path from the top: a folder B in A
    // below root R gives R, A, B.
    for (FileSystemCacheNode* step = folder; step != nullptr; step = step->GetParent())
        chain.insert(chain.begin(), step);
    // A root is only looked up, not inserted, so a folder under an unknown root leaves the tree as
    // it is.
    HTREEITEM node = FindChildNode(nullptr, chain.front());
    for (size_t i = 1; node != nullptr && i < chain.size(); ++i) {
        HTREEITEM next = FindChildNode(node, chain[i]);
        node = next != nullptr ? next : InsertNode(node, chain[i]);
    }
    if (node == nullptr)
        return;  // not below a root of this tree
    // The fill under way puts its children under this node. Selecting by program leaves the mark
    // alone, where a user's selection would clear it and ask for another listing.
    m_pendingFill = node;
    SelectByProgram(node);
}

// Hint 5: the node at the end of the hint's path goes (a path not found whole changes nothing).
void ExplorerTreeView::RemoveContainer(const ExplorerUpdateHint& hint)
{
    FileSystemDocument* document = GetExplorerDocument();
    // The last element is the item that went. The tree has nodes for containers only, so other
    // items need no search.
    if (hint.items.empty() || !document->IsContainer(static_cast<FileSystemCacheNode*>(hint.items.back())))
        return;
    // Starting from null makes the first path element a search among the roots; each later one is
    // looked for under the node just found.
    HTREEITEM node = nullptr;
    for (void* element : hint.items) {
        node = FindChildNode(node, static_cast<FileSystemCacheNode*>(element));
        if (node == nullptr)
            return;
    }
    // The selection is cleared before the node goes. Otherwise the control would select a
    // neighbour, and OnSelectionChanged would have the document list it.
    if (node == reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, 0)))
        SelectByProgram(nullptr);
    ::SendMessageA(m_hWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(node));
}

// Hint 6: each changed container below the selected node gets its text and image again, or a
// node when it has none yet.
void ExplorerTreeView::RefreshContainers(const ExplorerUpdateHint& hint)
{
    FileSystemDocument* document = GetExplorerDocument();
    const auto selected = reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (selected == nullptr)
        return;
    for (void* element : hint.items) {
        auto* item = static_cast<FileSystemCacheNode*>(element);
        if (item == nullptr || !document->IsContainer(item))
            continue;
        const HTREEITEM child = FindChildNode(selected, item);
        if (child == nullptr) {
            InsertNode(selected, item);
            continue;
        }
        ItemInfo info;
        document->GetItemInfo(item, info);
        TVITEMA update = {};
        // The child count and the cell are left out of the mask, so the node keeps its expand
        // button and its listed state.
        update.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        update.hItem = child;
        update.pszText = const_cast<char*>(static_cast<LPCSTR>(info.texts[0]));
        update.iImage = update.iSelectedImage = info.image;
        ::SendMessageA(m_hWnd, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&update));
    }
}

void ExplorerTreeView::SelectByProgram(HTREEITEM node)
{
    // TVM_SELECTITEM sends its notifications before it returns, so the flag covers both selection
    // handlers and can be dropped straight afterwards.
    m_selectingByProgram = true;
    ::SendMessageA(m_hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node));
    m_selectingByProgram = false;
}

BOOL ExplorerTreeView::OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult)
{
    // The control sends this for each node that goes, including those below a deleted node and
    // those left when the window is destroyed. This is therefore the one place where an inserted
    // node's cell is freed.
    const auto* info = reinterpret_cast<NMTREEVIEWA*>(pNMHDR);
    auto* cell = reinterpret_cast<NodeCell*>(info->itemOld.lParam);
    if (cell != nullptr) {
        // The reference goes back through the document that counted it. When none is attached any
        // more, the item is released directly.
        if (FileSystemDocument* document = GetExplorerDocument())
            document->ReleaseItem(cell->item);
        else
            cell->item->Release();
        delete cell;
    }
    // A remembered handle must not outlive its node. With m_pendingFill cleared, later fill steps
    // fall back to the selected node.
    if (info->itemOld.hItem == m_pendingFill)
        m_pendingFill = nullptr;
    if (info->itemOld.hItem == m_previousSelection)
        m_previousSelection = nullptr;
    *pResult = 0;
    return TRUE;
}

void ExplorerTreeView::OnUpdate(CView*, LPARAM lHint, CObject* pHint)
{
    auto* hint = dynamic_cast<ExplorerUpdateHint*>(pHint);
    FileSystemDocument* document = GetExplorerDocument();
    // A hint that names a target frame is for that window alone; trees in other frames ignore it.
    if (hint != nullptr && hint->target != nullptr && hint->target != GetParentFrame())
        return;
    switch (lHint) {
    case kHintBusy:
        if (hint != nullptr)
            SetBusy(hint->value != 0);
        break;
    case kHintItemRemoved:
        if (hint != nullptr && document != nullptr)
            RemoveContainer(*hint);
        break;
    case kHintItemsChanged:
        if (hint != nullptr && document != nullptr)
            RefreshContainers(*hint);
        break;
    case kHintRefresh: {
        CWaitCursor wait;
        ::SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
        // The same image list is set again, with drawing off so that the pane is painted once, by
        // the Invalidate below.
        const LPARAM images = ::SendMessageA(m_hWnd, TVM_GETIMAGELIST, TVSIL_NORMAL, 0);
        ::SendMessageA(m_hWnd, TVM_SETIMAGELIST, TVSIL_NORMAL, images);
        ::SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
        Invalidate();
        break;
    }
    case kHintStatusText:
        // For this hint the first element is a character string, not a cache node as in the
        // others.
        if (hint != nullptr && !hint->items.empty() && hint->items[0] != nullptr) {
            if (auto* frame = dynamic_cast<ExplorerFrame*>(GetParentFrame()))
                frame->SetStatusBarText(static_cast<LPCSTR>(hint->items[0]));
        }
        break;
    case kHintShowFolder:
        if (hint != nullptr && !hint->items.empty() && hint->items[0] != nullptr) {
            // The root is selected by program, so no listing is asked for here. The flag set after
            // it opens the root when its fill ends.
            HTREEITEM root = InsertNode(nullptr, static_cast<FileSystemCacheNode*>(hint->items[0]));
            if (root != nullptr) {
                SelectByProgram(root);
                m_expandOnFill = true;
            }
        }
        break;
    case kHintSelectPath:
    case kHintRevealPath: {
        if (hint == nullptr || hint->items.empty())
            break;
        // Walks the path from the root down and adds what is missing. For R, A, B with only R in
        // the tree, A goes under R and B under A.
        HTREEITEM node = nullptr;
        for (void* element : hint->items) {
            auto* item = static_cast<FileSystemCacheNode*>(element);
            HTREEITEM next = FindChildNode(node, item);
            if (next == nullptr)
                next = InsertNode(node, item);
            if (next == nullptr)
                return;
            node = next;
        }
        const auto selected = reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, 0));
        if (node != selected) {
            // Both hints make the node the target of the next fill, but only kHintSelectPath also
            // moves the selection. A node already selected needs neither.
            m_pendingFill = node;
            if (lHint == kHintSelectPath)
                SelectByProgram(node);
        }
        break;
    }
    case kHintFill: {
        if (hint == nullptr && m_previousSelection != nullptr) {
            // The listing failed or was refused: back to where the user came from.
            const HTREEITEM previous = m_previousSelection;
            m_previousSelection = nullptr;
            SelectByProgram(previous);
        }
        if (hint == nullptr || document == nullptr)
            break;
        // Steps 0 and 1 begin a fill. With no node waiting for it, the tree may be on another
        // folder, so it first moves to the one being listed.
        if ((hint->value == 0 || hint->value == 1) && m_pendingFill == nullptr)
            FollowFolder(static_cast<FileSystemCacheNode*>(hint->subject));
        // The target is worked out again for each step, so m_pendingFill has to stay the same from
        // the first step until 5 or 6 clears it.
        HTREEITEM target = m_pendingFill != nullptr
                               ? m_pendingFill
                               : reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, 0));
        NodeCell* cell = CellOf(target);
        if (cell == nullptr)
            break;
        auto deleteChildren = [this, target] {
            // A selection inside the subtree moves to the target first: left there, the control
            // would hand it on from sibling to sibling as they go, and each would be listed.
            for (auto node = reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, 0));
                 node != nullptr && node != target;
                 node = reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_PARENT,
                                                                    reinterpret_cast<LPARAM>(node)))) {
                const auto parent = reinterpret_cast<HTREEITEM>(
                    ::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(node)));
                // Climbs from the selection until a direct child of the target is met. With target
                // A and the selection at A\B\C, C's parent is B, then B's parent is A, so A is
                // selected.
                if (parent == target) {
                    SelectByProgram(target);
                    break;
                }
            }
            HTREEITEM child;
            // The first child is asked for anew each time, because a deleted node's handle cannot
            // lead to its next sibling.
            while ((child = reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_CHILD,
                                                                         reinterpret_cast<LPARAM>(target)))) != nullptr)
                ::SendMessageA(m_hWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(child));
        };
        // The value is the step of the fill: 0 starts afresh, 1 starts but keeps a level already
        // listed, 2 and 4 switch drawing off and on, 3 inserts, 5 ends with the node sorted and
        // opened, and 6 ends with it collapsed.
        switch (hint->value) {
        case 0:
            deleteChildren();
            // Marking the node unlisted makes step 3 insert again and step 5 set the child count
            // again.
            cell->listed = false;
            m_inserted = 0;
            break;
        case 1:
            // A listed node keeps its children, and step 3 then inserts nothing, so no folder
            // appears twice.
            if (!cell->listed)
                deleteChildren();
            m_inserted = 0;
            break;
        case 2:
            ::SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
            break;
        case 3:
            if (!cell->listed) {
                for (void* element : hint->items) {
                    auto* item = static_cast<FileSystemCacheNode*>(element);
                    // Only containers get a node. Those that could be inserted are counted for the
                    // expand button set in step 5.
                    if (document->IsContainer(item) && InsertNode(target, item) != nullptr)
                        ++m_inserted;
                }
            }
            break;
        case 4:
            ::SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
            break;
        case 5: {
            UpdateWindow();
            // The context may live on the stack because the sort ends before SendMessage returns.
            // Column 0 is used for the comparison.
            SortContext context = { document, 0 };
            TVSORTCB sort = { target, CompareTreeNodes, reinterpret_cast<LPARAM>(&context) };
            ::SendMessageA(m_hWnd, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
            if (m_expandOnFill && target != m_expanding)  // an expansion under way opens by itself
                ::SendMessageA(m_hWnd, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(target));
            // Only a newly listed node takes its count from m_inserted; zero removes an expand
            // button that turned out to lead nowhere. For a node listed before, m_inserted is 0
            // although its children are still there, so its count is left alone.
            if (!cell->listed) {
                cell->listed = true;
                TVITEMA children = {};
                children.mask = TVIF_CHILDREN;
                children.hItem = target;
                children.cChildren = m_inserted;
                ::SendMessageA(m_hWnd, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&children));
            }
            // Cleared after the expansion, not before it. Until then OnItemExpanding sees the
            // target as pending or selected and starts no new listing. In the selected case it
            // also sets m_expandOnFill again, which is undone here.
            m_pendingFill = nullptr;
            m_previousSelection = nullptr;
            m_expandOnFill = false;
            break;
        }
        // The listed mark is not set here, so a folder that step 0 started afresh is asked for
        // again when the user next opens it.
        case 6:
            UpdateWindow();
            if (m_expandOnFill && target != m_expanding)
                ::SendMessageA(m_hWnd, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(target));
            m_pendingFill = nullptr;
            m_previousSelection = nullptr;
            m_expandOnFill = false;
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

BOOL ExplorerTreeView::OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo)
{
    // TRUE from RefuseWhileBusy ends the routing here, before the base class can pass the command
    // on.
    return RefuseWhileBusy(m_busy, nID, nCode, pExtra) || CTreeView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
