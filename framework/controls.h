// Wrappers of the standard controls: edit, button, static, combo box, list box,
// and the common controls spin button and progress bar.
//
// Each wrapper is a CWnd that adds member functions and no data: a call sends
// exactly one message (or calls one API) and returns the control's answer. A
// wrapper takes its window in one of three ways:
// - Create(...) makes a new control (the wrapper then owns it);
// - SubclassDlgItem / DDX_Control attach a control of a dialog template;
// - a borrowed view: m_hWnd set directly (CWnd::FromHandle style) never
//   destroys the window (see FromHandleTemp below).
//
// Owner-drawn list and combo boxes: the parent's WM_DRAWITEM, WM_MEASUREITEM,
// WM_COMPAREITEM and WM_DELETEITEM come back to the control's object (message
// reflection through CWnd::OnChildNotify) as the virtual functions DrawItem,
// MeasureItem, CompareItem and DeleteItem. A parent that handles one of these
// messages itself takes precedence. WM_MEASUREITEM of a fixed-height box is
// sent while the control is being created, before a template's control can
// be subclassed; such boxes get their height from the template or SetItemHeight.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <typeinfo>

#include "cstring.h"
#include "wnd.h"

namespace fw {

// Loads the common controls of the given ICC_ classes (once per class set).
void EnsureCommonControls(DWORD dwIccClasses);

// A wrapper object of class T for a window that has no object of that class:
// a borrowed view (never destroys the window), kept per thread until the
// window is gone. When the window's permanent object is a T, that object.
template <class T>
T* FromHandleTemp(HWND hWnd);

// Implementation detail of FromHandleTemp: the borrowed views of this thread.
CWnd* FindTempView(HWND hWnd, const std::type_info& type);
CWnd* KeepTempView(HWND hWnd, CWnd* pView);

template <class T>
T* FromHandleTemp(HWND hWnd)
{
    if (hWnd == nullptr)
        return nullptr;
    if (T* pPermanent = dynamic_cast<T*>(CWnd::FromHandlePermanent(hWnd)))
        return pPermanent;
    if (CWnd* pView = FindTempView(hWnd, typeid(T)))
        return static_cast<T*>(pView);
    T* pView = new T;
    pView->m_hWnd = hWnd;  // not in the handle map: never destroys the window
    return static_cast<T*>(KeepTempView(hWnd, pView));
}

}  // namespace fw

// --- CStatic -------------------------------------------------------------------------------

class CStatic : public CWnd
{
    DECLARE_DYNAMIC(CStatic)
public:
    using CWnd::Create;
    BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);
    HICON SetIcon(HICON hIcon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(hIcon))); }
    HICON GetIcon() const { return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, STM_GETICON, 0, 0)); }
    HBITMAP SetBitmap(HBITMAP hBitmap)
    {
        return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
    }
};

// --- CEdit ---------------------------------------------------------------------------------

class CEdit : public CWnd
{
    DECLARE_DYNAMIC(CEdit)
public:
    using CWnd::Create;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    BOOL CanUndo() const { return static_cast<BOOL>(Send(EM_CANUNDO)); }
    int GetLineCount() const { return static_cast<int>(Send(EM_GETLINECOUNT)); }
    BOOL GetModify() const { return static_cast<BOOL>(Send(EM_GETMODIFY)); }
    void SetModify(BOOL bModified = TRUE) { Send(EM_SETMODIFY, bModified); }
    // Start and end (exclusive) of the selection.
    DWORD GetSel() const { return static_cast<DWORD>(Send(EM_GETSEL)); }
    void GetSel(int& nStartChar, int& nEndChar) const;
    // nEndChar -1 selects to the end; (0, -1) selects all, (-1, 0) removes the selection.
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE) { SetSel(LOWORD(dwSelection), HIWORD(dwSelection), bNoScroll); }
    void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE)
    {
        Send(EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(lpszNewText));
    }
    void SetPasswordChar(char ch) { Send(EM_SETPASSWORDCHAR, static_cast<unsigned char>(ch)); }
    char GetPasswordChar() const { return static_cast<char>(Send(EM_GETPASSWORDCHAR)); }
    void SetReadOnly(BOOL bReadOnly = TRUE) { Send(EM_SETREADONLY, bReadOnly); }
    // Maximum length in bytes; 0 restores the control's default.
    void LimitText(int nChars = 0) { Send(EM_LIMITTEXT, static_cast<WPARAM>(nChars)); }
    void SetLimitText(UINT nMax) { Send(EM_LIMITTEXT, nMax); }
    UINT GetLimitText() const { return static_cast<UINT>(Send(EM_GETLIMITTEXT)); }
    int LineFromChar(int nIndex = -1) const { return static_cast<int>(Send(EM_LINEFROMCHAR, static_cast<WPARAM>(nIndex))); }
    int LineIndex(int nLine = -1) const { return static_cast<int>(Send(EM_LINEINDEX, static_cast<WPARAM>(nLine))); }
    int LineLength(int nLine = -1) const { return static_cast<int>(Send(EM_LINELENGTH, static_cast<WPARAM>(nLine))); }
    // Copies line nIndex into the buffer (not NUL-terminated by the control; this adds one
    // when there is room). Returns the bytes copied.
    int GetLine(int nIndex, LPSTR lpszBuffer, int nMaxLength) const;
    void LineScroll(int nLines, int nChars = 0) { Send(EM_LINESCROLL, static_cast<WPARAM>(nChars), nLines); }
    int GetFirstVisibleLine() const { return static_cast<int>(Send(EM_GETFIRSTVISIBLELINE)); }
    void EmptyUndoBuffer() { Send(EM_EMPTYUNDOBUFFER); }
    BOOL Undo() { return static_cast<BOOL>(Send(EM_UNDO)); }
    void Clear() { Send(WM_CLEAR); }
    void Copy() { Send(WM_COPY); }
    void Cut() { Send(WM_CUT); }
    void Paste() { Send(WM_PASTE); }

private:
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
};

// --- CButton -------------------------------------------------------------------------------

class CButton : public CWnd
{
    DECLARE_DYNAMIC(CButton)
public:
    using CWnd::Create;
    BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
    int GetCheck() const { return static_cast<int>(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0)); }
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
    UINT GetState() const { return static_cast<UINT>(::SendMessageA(m_hWnd, BM_GETSTATE, 0, 0)); }
    void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, bHighlight); }
    UINT GetButtonStyle() const { return static_cast<UINT>(GetStyle() & 0xFFFF); }
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { SendMessage(BM_SETSTYLE, nStyle, bRedraw); }
    HICON SetIcon(HICON hIcon)
    {
        return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(hIcon)));
    }
    HBITMAP SetBitmap(HBITMAP hBitmap)
    {
        return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
    }
    // Owner-drawn buttons (BS_OWNERDRAW) draw here.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// --- CItemBox: what list boxes and combo boxes share --------------------------------------------

// The two controls keep items the same way under different message numbers: this base sends
// the right one for its kind, and reflects the owner-draw messages to the four virtuals.
class CItemBox : public CWnd
{
    DECLARE_DYNAMIC(CItemBox)
public:
    // The message numbers of one kind of box.
    struct Messages
    {
        UINT getCount, getCurSel, setCurSel, getItemData, setItemData, getItemHeight, setItemHeight;
        UINT addString, insertString, deleteString, resetContent, findString, findStringExact, selectString;
    };

    int GetCount() const { return Int(m_msgs.getCount); }
    int GetCurSel() const { return Int(m_msgs.getCurSel); }
    // LB_ERR (CB_ERR) when nSelect is -1 (no selection) as well as on a failure.
    int SetCurSel(int nSelect) { return Int(m_msgs.setCurSel, static_cast<WPARAM>(nSelect)); }
    DWORD_PTR GetItemData(int nIndex) const
    {
        return static_cast<DWORD_PTR>(::SendMessageA(m_hWnd, m_msgs.getItemData, static_cast<WPARAM>(nIndex), 0));
    }
    int SetItemData(int nIndex, DWORD_PTR dwItemData)
    {
        return Int(m_msgs.setItemData, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData));
    }
    void* GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
    int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData)); }
    int SetItemHeight(int nIndex, UINT cyItemHeight)
    {
        return Int(m_msgs.setItemHeight, static_cast<WPARAM>(nIndex), cyItemHeight);
    }
    int GetItemHeight(int nIndex) const { return Int(m_msgs.getItemHeight, static_cast<WPARAM>(nIndex)); }

    // Each returns the new item's index or an error (LB_ERR/LB_ERRSPACE, CB_ERR/CB_ERRSPACE).
    int AddString(LPCSTR lpszItem) { return Int(m_msgs.addString, 0, reinterpret_cast<LPARAM>(lpszItem)); }
    int InsertString(int nIndex, LPCSTR lpszItem)
    {
        return Int(m_msgs.insertString, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszItem));
    }
    // The remaining count, or the error.
    int DeleteString(UINT nIndex) { return Int(m_msgs.deleteString, nIndex); }
    void ResetContent() { SendMessage(m_msgs.resetContent); }
    int FindString(int nStartAfter, LPCSTR lpszItem) const
    {
        return Int(m_msgs.findString, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem));
    }
    int FindStringExact(int nIndexStart, LPCSTR lpszFind) const
    {
        return Int(m_msgs.findStringExact, static_cast<WPARAM>(nIndexStart), reinterpret_cast<LPARAM>(lpszFind));
    }
    int SelectString(int nStartAfter, LPCSTR lpszItem)
    {
        return Int(m_msgs.selectString, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem));
    }

    // Owner-drawn boxes.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    // <0, 0, >0 as for a sorted box's order; the default keeps insertion order.
    virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
    virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);

protected:
    explicit CItemBox(const Messages& msgs) : m_msgs(msgs) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    int Int(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return static_cast<int>(::SendMessageA(m_hWnd, message, wParam, lParam));
    }
    // The item's text through a length and a text message; empty for a bad index.
    void ItemText(UINT lengthMessage, UINT textMessage, int nIndex, CString& rString) const;

private:
    const Messages& m_msgs;
};

// --- CListBox ------------------------------------------------------------------------------

class CListBox : public CItemBox
{
    DECLARE_DYNAMIC(CListBox)
public:
    CListBox();
    using CWnd::Create;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetSel(int nIndex) const { return Int(LB_GETSEL, static_cast<WPARAM>(nIndex)); }
    int SetSel(int nIndex, BOOL bSelect = TRUE) { return Int(LB_SETSEL, bSelect, nIndex); }
    int GetSelCount() const { return Int(LB_GETSELCOUNT); }
    int GetSelItems(int nMaxItems, LPINT rgIndex) const
    {
        return Int(LB_GETSELITEMS, static_cast<WPARAM>(nMaxItems), reinterpret_cast<LPARAM>(rgIndex));
    }
    int GetTopIndex() const { return Int(LB_GETTOPINDEX); }
    int SetTopIndex(int nIndex) { return Int(LB_SETTOPINDEX, static_cast<WPARAM>(nIndex)); }
    int GetCaretIndex() const { return Int(LB_GETCARETINDEX); }
    int SetCaretIndex(int nIndex, BOOL bScroll = TRUE) { return Int(LB_SETCARETINDEX, static_cast<WPARAM>(nIndex), bScroll); }
    int GetItemRect(int nIndex, LPRECT lpRect) const
    {
        return Int(LB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect));
    }
    int GetText(int nIndex, LPSTR lpszBuffer) const
    {
        return Int(LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer));
    }
    // The item's text; empty (and LB_ERR returned by the other form) for a bad index.
    void GetText(int nIndex, CString& rString) const { ItemText(LB_GETTEXTLEN, LB_GETTEXT, nIndex, rString); }
    int GetTextLen(int nIndex) const { return Int(LB_GETTEXTLEN, static_cast<WPARAM>(nIndex)); }
    void SetColumnWidth(int cxWidth) { SendMessage(LB_SETCOLUMNWIDTH, static_cast<WPARAM>(cxWidth)); }
    void SetHorizontalExtent(int cxExtent) { SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(cxExtent)); }
    // Index of the item at the point (client coordinates) in the low word; high word
    // non-zero when the point is outside every item.
    UINT ItemFromPoint(POINT pt, BOOL& bOutside) const;
};

// --- CComboBox -----------------------------------------------------------------------------

class CComboBox : public CItemBox
{
    DECLARE_DYNAMIC(CComboBox)
public:
    CComboBox();
    using CWnd::Create;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    DWORD GetEditSel() const { return static_cast<DWORD>(::SendMessageA(m_hWnd, CB_GETEDITSEL, 0, 0)); }
    BOOL LimitText(int nMaxChars) { return Int(CB_LIMITTEXT, static_cast<WPARAM>(nMaxChars)); }
    BOOL SetEditSel(int nStartChar, int nEndChar) { return Int(CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar)); }
    int GetLBText(int nIndex, LPSTR lpszText) const
    {
        return Int(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszText));
    }
    // The item's text; empty for a bad index.
    void GetLBText(int nIndex, CString& rString) const { ItemText(CB_GETLBTEXTLEN, CB_GETLBTEXT, nIndex, rString); }
    int GetLBTextLen(int nIndex) const { return Int(CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex)); }
    int SetDroppedWidth(UINT nWidth) { return Int(CB_SETDROPPEDWIDTH, nWidth); }
    BOOL GetDroppedState() const { return Int(CB_GETDROPPEDSTATE); }
    void ShowDropDown(BOOL bShowIt = TRUE) { SendMessage(CB_SHOWDROPDOWN, bShowIt); }
    void Clear() { SendMessage(WM_CLEAR); }
    void Copy() { SendMessage(WM_COPY); }
    void Cut() { SendMessage(WM_CUT); }
    void Paste() { SendMessage(WM_PASTE); }
};

// --- CSpinButtonCtrl -------------------------------------------------------------------------

class CSpinButtonCtrl : public CWnd
{
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    using CWnd::Create;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Acceleration steps: after nSec seconds of holding, the value moves by nInc.
    BOOL SetAccel(int nAccel, UDACCEL* pAccel)
    {
        return static_cast<BOOL>(SendMessage(UDM_SETACCEL, static_cast<WPARAM>(nAccel), reinterpret_cast<LPARAM>(pAccel)));
    }
    UINT GetAccel(int nAccel, UDACCEL* pAccel) const
    {
        return static_cast<UINT>(::SendMessageA(m_hWnd, UDM_GETACCEL, static_cast<WPARAM>(nAccel), reinterpret_cast<LPARAM>(pAccel)));
    }
    int SetBase(int nBase) { return static_cast<int>(SendMessage(UDM_SETBASE, static_cast<WPARAM>(nBase))); }
    UINT GetBase() const { return static_cast<UINT>(::SendMessageA(m_hWnd, UDM_GETBASE, 0, 0)); }
    CWnd* SetBuddy(CWnd* pWndBuddy);
    CWnd* GetBuddy() const;
    // The position; the high word is non-zero when the buddy's text is no valid number.
    int GetPos() const { return static_cast<int>(::SendMessageA(m_hWnd, UDM_GETPOS, 0, 0)); }
    int SetPos(int nPos) { return static_cast<int>(SendMessage(UDM_SETPOS, 0, MAKELPARAM(nPos, 0))); }
    void SetRange(short nLower, short nUpper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower)); }
    void SetRange32(int nLower, int nUpper) { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper); }
    void GetRange32(int& nLower, int& nUpper) const
    {
        ::SendMessageA(m_hWnd, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLower), reinterpret_cast<LPARAM>(&nUpper));
    }
};

// --- CProgressCtrl ---------------------------------------------------------------------------

class CProgressCtrl : public CWnd
{
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    using CWnd::Create;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    void SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
    void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper); }
    void GetRange(int& nLower, int& nUpper) const;
    // Each returns the previous position.
    int SetPos(int nPos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos))); }
    int GetPos() const { return static_cast<int>(::SendMessageA(m_hWnd, PBM_GETPOS, 0, 0)); }
    int OffsetPos(int nPos) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(nPos))); }
    int SetStep(int nStep) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(nStep))); }
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};
