// CToolBarCtrl: the tool bar common control ("ToolbarWindow32").
//
// A thin wrapper: each call sends one message and returns the control's answer.
// Buttons are addressed by command id unless a name says "index". Tool bar
// frames (CToolBar) build on the same messages.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "controls.h"
#include "imagelist.h"

class CToolBarCtrl : public CWnd
{
    DECLARE_DYNAMIC(CToolBarCtrl)
public:
    using CWnd::Create;
    // Creates the control and tells it the size of TBBUTTON.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // --- Buttons -------------------------------------------------------------------------
    BOOL AddButtons(int nNumButtons, const TBBUTTON* lpButtons)
    {
        return B(TB_ADDBUTTONSA, static_cast<WPARAM>(nNumButtons), reinterpret_cast<LPARAM>(lpButtons));
    }
    BOOL InsertButton(int nIndex, const TBBUTTON* lpButton)
    {
        return B(TB_INSERTBUTTONA, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpButton));
    }
    BOOL DeleteButton(int nIndex) { return B(TB_DELETEBUTTON, static_cast<WPARAM>(nIndex)); }
    BOOL GetButton(int nIndex, TBBUTTON* lpButton) const
    {
        return B(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpButton));
    }
    int GetButtonCount() const { return static_cast<int>(Send(TB_BUTTONCOUNT)); }
    // The index of the button with the command id, -1 when none.
    int CommandToIndex(UINT nID) const { return static_cast<int>(Send(TB_COMMANDTOINDEX, nID)); }
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const
    {
        return B(TB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect));
    }
    // The index of the button at the point (client coordinates); negative over none.
    int HitTest(LPPOINT ppt) const { return static_cast<int>(Send(TB_HITTEST, 0, reinterpret_cast<LPARAM>(ppt))); }

    // --- States ------------------------------------------------------------------------------
    BOOL EnableButton(int nID, BOOL bEnable = TRUE) { return B(TB_ENABLEBUTTON, static_cast<WPARAM>(nID), MAKELONG(bEnable, 0)); }
    BOOL CheckButton(int nID, BOOL bCheck = TRUE) { return B(TB_CHECKBUTTON, static_cast<WPARAM>(nID), MAKELONG(bCheck, 0)); }
    BOOL PressButton(int nID, BOOL bPress = TRUE) { return B(TB_PRESSBUTTON, static_cast<WPARAM>(nID), MAKELONG(bPress, 0)); }
    BOOL HideButton(int nID, BOOL bHide = TRUE) { return B(TB_HIDEBUTTON, static_cast<WPARAM>(nID), MAKELONG(bHide, 0)); }
    BOOL Indeterminate(int nID, BOOL bIndeterminate = TRUE)
    {
        return B(TB_INDETERMINATE, static_cast<WPARAM>(nID), MAKELONG(bIndeterminate, 0));
    }
    BOOL IsButtonEnabled(int nID) const { return B(TB_ISBUTTONENABLED, static_cast<WPARAM>(nID)); }
    BOOL IsButtonChecked(int nID) const { return B(TB_ISBUTTONCHECKED, static_cast<WPARAM>(nID)); }
    BOOL IsButtonPressed(int nID) const { return B(TB_ISBUTTONPRESSED, static_cast<WPARAM>(nID)); }
    BOOL IsButtonHidden(int nID) const { return B(TB_ISBUTTONHIDDEN, static_cast<WPARAM>(nID)); }
    BOOL IsButtonIndeterminate(int nID) const { return B(TB_ISBUTTONINDETERMINATE, static_cast<WPARAM>(nID)); }
    // TBSTATE_ flags; -1 when there is no such button.
    int GetState(int nID) const { return static_cast<int>(Send(TB_GETSTATE, static_cast<WPARAM>(nID))); }
    BOOL SetState(int nID, UINT nState) { return B(TB_SETSTATE, static_cast<WPARAM>(nID), MAKELONG(nState, 0)); }
    BOOL SetCmdID(int nIndex, UINT nID) { return B(TB_SETCMDID, static_cast<WPARAM>(nIndex), nID); }

    // --- Images and sizes --------------------------------------------------------------------
    // Adds nNumButtons images from a bitmap resource of the module (or a bitmap handle
    // with hInst null); the index of the first, -1 on failure.
    int AddBitmap(int nNumButtons, UINT nBitmapID, HINSTANCE hInst);
    int AddBitmap(int nNumButtons, HBITMAP hBitmap);
    // Adds strings (each ends with a NUL, the list with two); the index of the first.
    int AddStrings(LPCSTR lpszStrings) { return static_cast<int>(Send(TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(lpszStrings))); }
    BOOL SetBitmapSize(SIZE size) { return B(TB_SETBITMAPSIZE, 0, MAKELONG(size.cx, size.cy)); }
    BOOL SetButtonSize(SIZE size) { return B(TB_SETBUTTONSIZE, 0, MAKELONG(size.cx, size.cy)); }
    void AutoSize() { Send(TB_AUTOSIZE); }
    int GetRows() const { return static_cast<int>(Send(TB_GETROWS)); }
    BOOL GetMaxSize(LPSIZE pSize) const { return B(TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(pSize)); }
    void SetIndent(int iIndent) { Send(TB_SETINDENT, static_cast<WPARAM>(iIndent)); }
    CImageList* SetImageList(CImageList* pImageList)
    {
        return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
            Send(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pImageList != nullptr ? pImageList->m_hImageList : nullptr))));
    }
    CImageList* GetImageList() const { return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(Send(TB_GETIMAGELIST))); }
    CImageList* SetDisabledImageList(CImageList* pImageList)
    {
        return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(Send(
            TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(pImageList != nullptr ? pImageList->m_hImageList : nullptr))));
    }
    DWORD GetStyle() const { return static_cast<DWORD>(Send(TB_GETSTYLE)); }
    void SetStyle(DWORD dwStyle) { Send(TB_SETSTYLE, 0, static_cast<LPARAM>(dwStyle)); }
    DWORD SetExtendedStyle(DWORD dwExStyle)
    {
        return static_cast<DWORD>(Send(TB_SETEXTENDEDSTYLE, 0, static_cast<LPARAM>(dwExStyle)));
    }

    // --- Tool tips, customisation, saved state ---------------------------------------------------
    HWND GetToolTips() const { return reinterpret_cast<HWND>(Send(TB_GETTOOLTIPS)); }
    void SetToolTips(HWND hWndToolTip) { Send(TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(hWndToolTip)); }
    // Opens the Customize Toolbar dialog.
    void Customize() { Send(TB_CUSTOMIZE); }
    // Saves or restores the buttons under HKEY, sub-key and value name (TB_SAVERESTORE).
    void SaveState(HKEY hKeyRoot, LPCSTR lpszSubKey, LPCSTR lpszValueName);
    void RestoreState(HKEY hKeyRoot, LPCSTR lpszSubKey, LPCSTR lpszValueName);

private:
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    BOOL B(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return static_cast<BOOL>(Send(message, wParam, lParam));
    }
};
