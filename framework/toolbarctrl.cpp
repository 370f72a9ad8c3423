// CToolBarCtrl: creation, bitmaps and the saved button state.
#include "toolbarctrl.h"

// Creates the control and packs arguments into the structures that its messages read through a
// pointer. Those structures live on the stack, which is enough because SendMessage returns only
// after the control has handled the message.
IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)

BOOL CToolBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    fw::EnsureCommonControls(ICC_BAR_CLASSES);
    if (!CreateEx(0, TOOLBARCLASSNAMEA, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID))
        return FALSE;
    // The control tells from this size which layout of TBBUTTON the caller uses, so it must arrive
    // before bitmaps or buttons are added.
    Send(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    return TRUE;
}

int CToolBarCtrl::AddBitmap(int nNumButtons, UINT nBitmapID, HINSTANCE hInst)
{
    TBADDBITMAP bitmap = { hInst, nBitmapID };
    return static_cast<int>(Send(TB_ADDBITMAP, static_cast<WPARAM>(nNumButtons), reinterpret_cast<LPARAM>(&bitmap)));
}

int CToolBarCtrl::AddBitmap(int nNumButtons, HBITMAP hBitmap)
{
    // A null instance makes the control read the second field as a bitmap handle, not a resource
    // id.
    TBADDBITMAP bitmap = { nullptr, reinterpret_cast<UINT_PTR>(hBitmap) };
    return static_cast<int>(Send(TB_ADDBITMAP, static_cast<WPARAM>(nNumButtons), reinterpret_cast<LPARAM>(&bitmap)));
}

void CToolBarCtrl::SaveState(HKEY hKeyRoot, LPCSTR lpszSubKey, LPCSTR lpszValueName)
{
    TBSAVEPARAMSA params = { hKeyRoot, lpszSubKey, lpszValueName };
    Send(TB_SAVERESTOREA, TRUE, reinterpret_cast<LPARAM>(&params));
}

void CToolBarCtrl::RestoreState(HKEY hKeyRoot, LPCSTR lpszSubKey, LPCSTR lpszValueName)
{
    TBSAVEPARAMSA params = { hKeyRoot, lpszSubKey, lpszValueName };
    Send(TB_SAVERESTOREA, FALSE, reinterpret_cast<LPARAM>(&params));
}
