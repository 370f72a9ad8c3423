// CHeaderCtrl: creation.
#include "headerctrl.h"

// Creates the header window, always as a child, after requesting its common control class.
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)

BOOL CHeaderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    fw::EnsureCommonControls(ICC_LISTVIEW_CLASSES);
    return CreateEx(0, WC_HEADERA, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}
