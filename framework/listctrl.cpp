// CListCtrl: the calls that need more than one message or a buffer.
#include "listctrl.h"

#include <cstring>

#include "headerctrl.h"

// Wraps list-view messages that need a filled-in structure, a text buffer or a handle turned into
// a wrapper object. The short overloads pack their arguments into an LVITEMA or LVCOLUMNA and pass
// it to the overload that sends the message. In these structures the mask decides which fields the
// control reads, so unused arguments can be passed as zero. Every call goes to m_hWnd through
// SendMessageA, so results are immediate and the control keeps all the state.
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // Must come before CreateEx: the list-view window class has to be registered for the creation
    // to succeed.
    fw::EnsureCommonControls(ICC_LISTVIEW_CLASSES);
    return CreateEx(0, WC_LISTVIEWA, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

CImageList* CListCtrl::GetImageList(int nImageList) const
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(Send(LVM_GETIMAGELIST, static_cast<WPARAM>(nImageList))));
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageList)
{
    // Both branches yield an HIMAGELIST, so this picks the inline overload rather than calling
    // itself. A null list removes the control's current one.
    HIMAGELIST previous = SetImageList(pImageList != nullptr ? pImageList->m_hImageList : nullptr, nImageList);
    return CImageList::FromHandle(previous);
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    return fw::FromHandleTemp<CHeaderCtrl>(reinterpret_cast<HWND>(Send(LVM_GETHEADER)));
}

int CListCtrl::InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_TEXT;
    column.fmt = nFormat;
    column.pszText = const_cast<LPSTR>(lpszColumnHeading);
    // -1 means "not given": the mask bit stays off and the control ignores the field. A width of 0
    // is passed on as a real width.
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &column);
}

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem)
{
    return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem, int nImage)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

// In a sorted list the control may place the item elsewhere than nItem, so callers should go on
// with the returned index.
int CListCtrl::InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam)
{
    LVITEMA item = {};
    item.mask = nMask;
    item.iItem = nItem;
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.state = nState;
    item.stateMask = nStateMask;
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(&item);
}

BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCSTR lpszItem, int nImage, UINT nState,
                        UINT nStateMask, LPARAM lParam)
{
    LVITEMA item = {};
    item.mask = nMask;
    item.iItem = nItem;
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.iImage = nImage;
    item.state = nState;
    item.stateMask = nStateMask;
    item.lParam = lParam;
    return SetItem(&item);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // LVM_GETITEMTEXT does not say reliably whether the text was cut (and a cut text
    // may lack its NUL): grow the buffer until the text ends well inside it.
    CString text;
    // Tries 256, 1024, 4096 and so on, up to 16777216 bytes.
    for (int size = 256; size <= (1 << 24); size *= 4) {
        LPSTR buffer = text.GetBuffer(size);
        // The extra 1 counts the terminator's place, which GetBuffer(size) provides beyond the
        // size characters.
        const int length = GetItemText(nItem, nSubItem, buffer, size + 1);
        if (length < size) {
            text.ReleaseBuffer(length);
            return text;
        }
        // Drops this attempt's text; after the last size the caller therefore gets an empty
        // string.
        text.ReleaseBuffer(0);
    }
    return text;
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const
{
    if (lpszText == nullptr || nLen <= 0)
        return 0;
    // If the control writes nothing, as for an item that does not exist, the result is empty text
    // and 0.
    lpszText[0] = '\0';
    LVITEMA item = {};
    item.iSubItem = nSubItem;
    item.cchTextMax = nLen - 1;  // the control may fill all it is given, without a NUL
    item.pszText = lpszText;
    Send(LVM_GETITEMTEXTA, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item));
    // With nLen 257 the control is told 256, so byte 256 is out of its reach and always ends the
    // text.
    lpszText[nLen - 1] = '\0';
    // Some controls answer with their own buffer instead of copying.
    if (item.pszText != lpszText && item.pszText != nullptr)
        lstrcpynA(lpszText, item.pszText, nLen);
    return static_cast<int>(strnlen(lpszText, static_cast<size_t>(nLen)));
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR lpszText)
{
    LVITEMA item = {};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPSTR>(lpszText);
    return static_cast<BOOL>(Send(LVM_SETITEMTEXTA, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    // A result of 0 can mean either failure or a stored value of 0.
    if (!GetItem(&item))
        return 0;
    return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    return SetItem(nItem, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(dwData));
}

// Only the bits in nMask change: nState 0 with nMask LVIS_SELECTED deselects the item and leaves
// its focus alone.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEMA item = {};
    item.state = nState;
    item.stateMask = nMask;
    return SetItemState(nItem, &item);
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const
{
    if (lpRect == nullptr)
        return FALSE;
    // The message reads the wanted part of the item from left, then overwrites the whole rectangle
    // with the answer.
    lpRect->left = static_cast<LONG>(nCode);
    return static_cast<BOOL>(Send(LVM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
}

int CListCtrl::HitTest(POINT pt, UINT* pFlags) const
{
    LVHITTESTINFO info = {};
    info.pt = pt;
    const int item = static_cast<int>(Send(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    if (pFlags != nullptr)
        *pFlags = info.flags;
    return item;
}

CEdit* CListCtrl::EditLabel(int nItem)
{
    return fw::FromHandleTemp<CEdit>(reinterpret_cast<HWND>(Send(LVM_EDITLABELA, static_cast<WPARAM>(nItem))));
}

CEdit* CListCtrl::GetEditControl() const
{
    return fw::FromHandleTemp<CEdit>(reinterpret_cast<HWND>(Send(LVM_GETEDITCONTROL)));
}

CImageList* CListCtrl::CreateDragImage(int nItem, LPPOINT lpPoint)
{
    // A local point lets callers pass a null lpPoint, and leaves theirs untouched on failure.
    POINT origin = {};
    HIMAGELIST hImageList = reinterpret_cast<HIMAGELIST>(
        Send(LVM_CREATEDRAGIMAGE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&origin)));
    if (hImageList == nullptr)
        return nullptr;
    if (lpPoint != nullptr)
        *lpPoint = origin;
    // The control hands over the new image list, so it gets its own wrapper instead of a borrowed
    // one from FromHandle.
    auto* pImageList = new CImageList;
    pImageList->Attach(hImageList);
    return pImageList;
}
