// CTreeCtrl: the calls that need more than one message or a buffer.
#include "treectrl.h"

#include <cstring>

// Fills the structures that the tree-view messages need and turns the answers into values or
// wrapper objects. The short insertions go through the long InsertItem and the single-property
// setters through the long SetItem, and each of those passes its structure to the one-message
// overload in the header. The item getters work the other way, with a TVITEMA whose mask names
// what GetItem should fill in. The items themselves are held by the control, not by this class.
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // The window class has to be registered before CreateEx can name it.
    fw::EnsureCommonControls(ICC_TREEVIEW_CLASSES);
    return CreateEx(0, WC_TREEVIEWA, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

CImageList* CTreeCtrl::GetImageList(UINT nImageList) const
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(Send(TVM_GETIMAGELIST, nImageList)));
}

CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageList)
{
    // Passing a raw handle picks the HIMAGELIST overload; a null pointer becomes a null handle,
    // which removes the list from the control.
    return CImageList::FromHandle(SetImageList(pImageList != nullptr ? pImageList->m_hImageList : nullptr, nImageList));
}

// nMask decides which values count: the control ignores a field whose TVIF_ bit is missing, so the
// shorter overloads can pass zeros for the rest.
HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    TVINSERTSTRUCTA insert = {};
    insert.hParent = hParent;
    insert.hInsertAfter = hInsertAfter;
    insert.item.mask = nMask;
    insert.item.pszText = const_cast<LPSTR>(lpszItem);
    insert.item.iImage = nImage;
    insert.item.iSelectedImage = nSelectedImage;
    insert.item.state = nState;
    insert.item.stateMask = nStateMask;
    insert.item.lParam = lParam;
    return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0,
                      hParent, hInsertAfter);
}

BOOL CTreeCtrl::SetItem(HTREEITEM hItem, UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                        UINT nStateMask, LPARAM lParam)
{
    TVITEMA item = {};
    item.hItem = hItem;
    item.mask = nMask;
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.iImage = nImage;
    item.iSelectedImage = nSelectedImage;
    item.state = nState;
    item.stateMask = nStateMask;
    item.lParam = lParam;
    return SetItem(&item);
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
    // TVM_GETITEM does not report the full length: grow until the text ends early.
    CString text;
    // The sizes run 256, 1024, 4096 and on to 16777216. A text of 300 characters is cut in the
    // first round and fits in the second; one too long even for the last size gives an empty
    // string.
    for (int size = 256; size <= (1 << 24); size *= 4) {
        TVITEMA item = {};
        item.hItem = hItem;
        item.mask = TVIF_TEXT;
        item.cchTextMax = size;
        item.pszText = text.GetBuffer(size);
        item.pszText[0] = '\0';
        if (!GetItem(&item)) {
            text.ReleaseBuffer(0);
            return text;
        }
        // The control may answer with its own buffer instead of copying.
        if (item.pszText != nullptr && item.pszText != text.GetBuffer(size)) {
            CString own(item.pszText);
            text.ReleaseBuffer(0);
            return own;
        }
        // The bounded scan stays inside the buffer even if a cut text has no terminator.
        const int length = static_cast<int>(strnlen(item.pszText, static_cast<size_t>(size)));
        // A length of size - 1 can be a whole text or a cut one, so 255 characters in the first
        // buffer are read again with 1024.
        if (length < size - 1) {
            text.ReleaseBuffer(length);
            return text;
        }
        text.ReleaseBuffer(0);
    }
    return text;
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCSTR lpszItem)
{
    return SetItem(hItem, TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0);
}

// On failure both outputs keep the values the caller gave them.
BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const
{
    TVITEMA item = {};
    item.hItem = hItem;
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    if (!GetItem(&item))
        return FALSE;
    nImage = item.iImage;
    nSelectedImage = item.iSelectedImage;
    return TRUE;
}

// Both images are written together; to change one, read the other first and pass it back.
BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage)
{
    return SetItem(hItem, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, nImage, nSelectedImage, 0, 0, 0);
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const
{
    TVITEMA item = {};
    item.hItem = hItem;
    item.mask = TVIF_STATE;
    item.stateMask = nStateMask;
    if (!GetItem(&item))
        return 0;
    // The control may report bits outside the mask. With TVIS_STATEIMAGEMASK (0xF000) a state of
    // 0x2022 becomes 0x2000, which GetStateImage shifts down to 2.
    return item.state & nStateMask;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask)
{
    return SetItem(hItem, TVIF_STATE, nullptr, 0, 0, nState, nStateMask, 0);
}

// Zero means either a failed read or a stored zero.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const
{
    TVITEMA item = {};
    item.hItem = hItem;
    item.mask = TVIF_PARAM;
    if (!GetItem(&item))
        return 0;
    return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData)
{
    return SetItem(hItem, TVIF_PARAM, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(dwData));
}

// The rectangle is input as well as output, so its old contents are lost even when the call fails,
// as it does for an item under a collapsed parent.
BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const
{
    if (lpRect == nullptr)
        return FALSE;
    // TVM_GETITEMRECT takes the item handle in the rectangle's first bytes.
    *reinterpret_cast<HTREEITEM*>(lpRect) = hItem;
    return static_cast<BOOL>(Send(TVM_GETITEMRECT, bTextOnly, reinterpret_cast<LPARAM>(lpRect)));
}

HTREEITEM CTreeCtrl::HitTest(POINT pt, UINT* pFlags) const
{
    TVHITTESTINFO info = {};
    info.pt = pt;
    HTREEITEM hItem = HitTest(&info);
    // The flags are passed on even when no item was hit, since they tell where the point lies.
    if (pFlags != nullptr)
        *pFlags = info.flags;
    return hItem;
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM hItem)
{
    return fw::FromHandleTemp<CEdit>(reinterpret_cast<HWND>(Send(TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(hItem))));
}

CEdit* CTreeCtrl::GetEditControl() const
{
    return fw::FromHandleTemp<CEdit>(reinterpret_cast<HWND>(Send(TVM_GETEDITCONTROL)));
}

CImageList* CTreeCtrl::CreateDragImage(HTREEITEM hItem)
{
    HIMAGELIST hImageList = reinterpret_cast<HIMAGELIST>(Send(TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(hItem)));
    // Testing first avoids allocating a wrapper for nothing. Unlike the lists from GetImageList,
    // this one is new and belongs to the caller, hence Attach and not FromHandle.
    if (hImageList == nullptr)
        return nullptr;
    auto* pImageList = new CImageList;
    pImageList->Attach(hImageList);
    return pImageList;
}
