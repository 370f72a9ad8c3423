// The standard control wrappers: creation, the few calls with logic, owner-draw
// reflection and the per-thread borrowed views.
#include "controls.h"

#include <memory>
#include <mutex>
#include <vector>

// Creates the controls, unpacks replies that need more than a cast, and hands owner-draw messages
// to virtual functions. Each Create here goes through CreateControl, which loads the
// common-control class first when one is needed. List and combo boxes share the CItemBox code and
// differ in the message table their constructors pass to it. Borrowed views sit in a per-thread
// list: FindTempView searches it, and KeepTempView adds to it after dropping the views of dead
// windows.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CItemBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CItemBox)
IMPLEMENT_DYNAMIC(CComboBox, CItemBox)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

namespace {

// Borrowed views made by FromHandleTemp: per thread, several classes per window.
struct TempView
{
    HWND hWnd;
    // Owned here, so erasing the entry deletes the wrapper and any pointer handed out for it
    // becomes invalid.
    std::unique_ptr<CWnd> view;
};

std::vector<TempView>& tempViews()
{
    thread_local std::vector<TempView> views;
    return views;
}

// Forgets the views of windows that are gone. A view's m_hWnd is cleared first:
// it was never in the handle map, so its destructor must not touch the window.
void PruneTempViews()
{
    auto& views = tempViews();
    for (auto it = views.begin(); it != views.end();) {
        if (!::IsWindow(it->hWnd)) {
            it->view->m_hWnd = nullptr;
            // erase returns the next entry, so the iterator advances only in the other branch.
            it = views.erase(it);
        } else {
            ++it;
        }
    }
}

BOOL CreateControl(CWnd* pWnd, LPCSTR lpszClass, LPCSTR lpszText, DWORD dwStyle, const RECT& rect,
                   CWnd* pParentWnd, UINT nID, DWORD dwIcc)
{
    if (dwIcc != 0)
        fw::EnsureCommonControls(dwIcc);
    // WS_CHILD is added for the caller, and it makes the system read nID as a control ID.
    return pWnd->CreateEx(0, lpszClass, lpszText, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

}  // namespace

namespace fw {

// Remembers loaded classes as a bit mask under a lock, since threads share it. With 0x10 loaded, a
// request for 0x30 does not match, so both bits are requested and the mask becomes 0x30. A failed
// call leaves the mask alone, so the next request tries again.
void EnsureCommonControls(DWORD dwIccClasses)
{
    static std::mutex lock;
    static DWORD loaded = 0;
    std::lock_guard<std::mutex> guard(lock);
    if ((loaded & dwIccClasses) == dwIccClasses)
        return;
    INITCOMMONCONTROLSEX icc = { sizeof icc, dwIccClasses };
    if (InitCommonControlsEx(&icc))
        loaded |= dwIccClasses;
}

CWnd* FindTempView(HWND hWnd, const std::type_info& type)
{
    for (TempView& entry : tempViews()) {
        // The exact dynamic type must match, not a base class, because FromHandleTemp casts the
        // result statically to the requested type. One window can therefore have both a CEdit view
        // and a CWnd view.
        if (entry.hWnd == hWnd && typeid(*entry.view) == type)
            return entry.view.get();
    }
    return nullptr;
}

// Takes ownership of pView; the returned pointer is borrowed from the list. Pruning happens only
// here, so views of destroyed windows stay until this thread adds another view.
CWnd* KeepTempView(HWND hWnd, CWnd* pView)
{
    PruneTempViews();
    tempViews().push_back(TempView{ hWnd, std::unique_ptr<CWnd>(pView) });
    return pView;
}

}  // namespace fw

// --- CStatic, CEdit -----------------------------------------------------------------------------

BOOL CStatic::Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, "STATIC", lpszText, dwStyle, rect, pParentWnd, nID, 0);
}

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, "EDIT", nullptr, dwStyle, rect, pParentWnd, nID, 0);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const
{
    DWORD start = 0, end = 0;
    // The two pointers receive full 32-bit positions, whereas the message's return value packs
    // them into 16 bits each.
    Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    nStartChar = static_cast<int>(start);
    nEndChar = static_cast<int>(end);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll)
{
    Send(EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
    // EM_SETSEL does not scroll by itself, so the caret is brought into view separately.
    if (!bNoScroll)
        Send(EM_SCROLLCARET);
}

int CEdit::GetLine(int nIndex, LPSTR lpszBuffer, int nMaxLength) const
{
    if (lpszBuffer == nullptr || nMaxLength <= 0)
        return 0;
    // EM_GETLINE reads the buffer size from its first word.
    if (nMaxLength >= static_cast<int>(sizeof(WORD)))
        *reinterpret_cast<WORD*>(lpszBuffer) = static_cast<WORD>(nMaxLength > 0xFFFF ? 0xFFFF : nMaxLength);
    else
        return 0;
    // The control overwrites the size word with text. A buffer of one byte cannot hold that word
    // and was turned away above.
    int copied = static_cast<int>(Send(EM_GETLINE, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
    if (copied < 0)
        copied = 0;
    // A line that fills the buffer gets no terminator: with 80 bytes and 80 copied, callers must
    // rely on the returned count.
    if (copied < nMaxLength)
        lpszBuffer[copied] = '\0';
    return copied;
}

// --- CButton ------------------------------------------------------------------------------------

BOOL CButton::Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, "BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID, 0);
}

void CButton::DrawItem(LPDRAWITEMSTRUCT)
{
}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The button counts as having handled the message even when DrawItem is the empty default, so
    // an owner-drawn button without an override stays blank.
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (pResult != nullptr)
            *pResult = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// --- CItemBox, CListBox, CComboBox -----------------------------------------------------------

namespace {

// Initialized by position, so the order must follow the fields of CItemBox::Messages, and the
// combo box table below must match it entry for entry. CItemBox keeps a reference, which is why
// both tables have static lifetime.
const CItemBox::Messages kListBoxMessages = {
    LB_GETCOUNT, LB_GETCURSEL, LB_SETCURSEL, LB_GETITEMDATA, LB_SETITEMDATA, LB_GETITEMHEIGHT, LB_SETITEMHEIGHT,
    LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_FINDSTRING, LB_FINDSTRINGEXACT,
    LB_SELECTSTRING,
};

const CItemBox::Messages kComboBoxMessages = {
    CB_GETCOUNT, CB_GETCURSEL, CB_SETCURSEL, CB_GETITEMDATA, CB_SETITEMDATA, CB_GETITEMHEIGHT, CB_SETITEMHEIGHT,
    CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_FINDSTRING, CB_FINDSTRINGEXACT,
    CB_SELECTSTRING,
};

}  // namespace

void CItemBox::ItemText(UINT lengthMessage, UINT textMessage, int nIndex, CString& rString) const
{
    // LB_ERR and CB_ERR are both -1.
    rString.Empty();
    const int length = Int(lengthMessage, static_cast<WPARAM>(nIndex));
    // Covers a bad index (-1) and an item with empty text (0); both leave the string empty.
    if (length <= 0)
        return;
    LPSTR buffer = rString.GetBuffer(length);
    const int copied = Int(textMessage, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(buffer));
    // Sets the string's length to what was really copied; an error gives 0 instead of passing -1
    // on.
    rString.ReleaseBuffer(copied < 0 ? 0 : copied);
}

void CItemBox::DrawItem(LPDRAWITEMSTRUCT)
{
}

void CItemBox::MeasureItem(LPMEASUREITEMSTRUCT)
{
}

int CItemBox::CompareItem(LPCOMPAREITEMSTRUCT)
{
    // Treats all items as equal, so a sorted owner-drawn box needs an override to get a real
    // order.
    return 0;
}

void CItemBox::DeleteItem(LPDELETEITEMSTRUCT)
{
}

BOOL CItemBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // TRUE is the answer for draw, measure and delete; only WM_COMPAREITEM replaces it, as its
    // result is the ordering itself.
    LRESULT result = TRUE;
    switch (message) {
    case WM_DRAWITEM:
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        break;
    case WM_MEASUREITEM:
        MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        break;
    case WM_COMPAREITEM:
        result = CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
        break;
    case WM_DELETEITEM:
        DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
        break;
    default:
        // Other reflected messages keep the base class's handling and result.
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    }
    if (pResult != nullptr)
        *pResult = result;
    return TRUE;
}

CListBox::CListBox() : CItemBox(kListBoxMessages)
{
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, "LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID, 0);
}

UINT CListBox::ItemFromPoint(POINT pt, BOOL& bOutside) const
{
    // The reply packs two values: 0x00010004 means the point is outside and the nearest item is 4.
    const DWORD result = static_cast<DWORD>(::SendMessageA(m_hWnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y)));
    bOutside = HIWORD(result) != 0;
    return LOWORD(result);
}

CComboBox::CComboBox() : CItemBox(kComboBoxMessages)
{
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, "COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID, 0);
}

// --- CSpinButtonCtrl, CProgressCtrl -------------------------------------------------------------

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // The up-down class comes from the common controls library, so its ICC_ bit is passed to have
    // it registered before creation.
    return CreateControl(this, UPDOWN_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID, ICC_UPDOWN_CLASS);
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy)
{
    // A null pWndBuddy sends a null handle. The reply is the former buddy's handle, which is
    // turned into a wrapper for the caller.
    HWND previous = reinterpret_cast<HWND>(
        SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(pWndBuddy != nullptr ? pWndBuddy->m_hWnd : nullptr)));
    return CWnd::FromHandle(previous);
}

CWnd* CSpinButtonCtrl::GetBuddy() const
{
    return CWnd::FromHandle(reinterpret_cast<HWND>(::SendMessageA(m_hWnd, UDM_GETBUDDY, 0, 0)));
}

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, PROGRESS_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID, ICC_PROGRESS_CLASS);
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const
{
    // The control fills in both limits through this structure, so the message's return value,
    // which holds just one of them, is ignored.
    PBRANGE range = {};
    ::SendMessageA(m_hWnd, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    nLower = range.iLow;
    nUpper = range.iHigh;
}
