// Command-UI updates: menu items, plain windows, and the walk over a menu.
#include "cmdui.h"

#include "cstring.h"
#include "wnd.h"

// Brings menu items and controls in line with what the command route can do now.
// UpdateMenuCommands walks a menu with one CCmdUI, and DoUpdate sends each id through OnCmdMsg.
// The handler found there calls back into Enable, SetCheck, SetRadio or SetText, which act on the
// item at m_nIndex when m_hMenu is set and otherwise on the window m_pOther. Enable notes the call
// in m_bEnableChanged before anything else, so that DoUpdate's automatic enabling leaves the
// handler's choice alone.
void CCmdUI::Enable(BOOL bOn)
{
    m_bEnableChanged = TRUE;
    if (m_hMenu != nullptr) {
        ::EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
        return;
    }
    if (m_pOther == nullptr || m_pOther->GetSafeHwnd() == nullptr)
        return;
    // A control that is disabled while it has the focus would leave the keyboard
    // stranded: the focus moves on to the next control of its dialog first.
    HWND hWnd = m_pOther->GetSafeHwnd();
    if (!bOn && ::GetFocus() == hWnd) {
        HWND hParent = ::GetParent(hWnd);
        if (hParent != nullptr)
            ::SendMessageA(hParent, WM_NEXTDLGCTL, 0, FALSE);
    }
    ::EnableWindow(hWnd, bOn);
}

void CCmdUI::SetCheck(int nCheck)
{
    if (m_hMenu != nullptr) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        // Type and state are read, changed and written back together, so bits set earlier, such as
        // the grayed state from Enable, survive a change of the mark.
        info.fMask = MIIM_FTYPE | MIIM_STATE;
        if (!::GetMenuItemInfoA(m_hMenu, m_nIndex, TRUE, &info))
            return;
        info.fType &= ~MFT_RADIOCHECK;
        info.fState = (info.fState & ~MFS_CHECKED) | (nCheck != 0 ? MFS_CHECKED : 0);
        ::SetMenuItemInfoA(m_hMenu, m_nIndex, TRUE, &info);
        return;
    }
    if (m_pOther == nullptr || m_pOther->GetSafeHwnd() == nullptr)
        return;
    HWND hWnd = m_pOther->GetSafeHwnd();
    // Only a control that reports itself as a button gets the check message; other windows are
    // left alone.
    if (::SendMessageA(hWnd, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)
        ::SendMessageA(hWnd, BM_SETCHECK, static_cast<WPARAM>(nCheck), 0);
}

void CCmdUI::SetRadio(BOOL bOn)
{
    if (m_hMenu != nullptr) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE;
        if (!::GetMenuItemInfoA(m_hMenu, m_nIndex, TRUE, &info))
            return;
        info.fType |= MFT_RADIOCHECK;
        info.fState = (info.fState & ~MFS_CHECKED) | (bOn ? MFS_CHECKED : 0);
        ::SetMenuItemInfoA(m_hMenu, m_nIndex, TRUE, &info);
        return;
    }
    // SetCheck is virtual, so outside menus a derived class that overrides only SetCheck handles
    // radio marks too.
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCSTR lpszText)
{
    if (lpszText == nullptr)
        lpszText = "";
    if (m_hMenu != nullptr) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING;
        info.dwTypeData = const_cast<LPSTR>(lpszText);
        ::SetMenuItemInfoA(m_hMenu, m_nIndex, TRUE, &info);
        return;
    }
    if (m_pOther == nullptr || m_pOther->GetSafeHwnd() == nullptr)
        return;
    // Only when it differs: setting a window's text repaints it.
    CString current;
    m_pOther->GetWindowText(current);
    if (current != lpszText)
        m_pOther->SetWindowText(lpszText);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (pTarget == nullptr || m_nID == 0 || LOWORD(m_nID) == 0xFFFF)
        return TRUE;  // separators and items without a command
    // Cleared for each item, because UpdateMenuCommands reuses one object for the whole menu.
    m_bEnableChanged = FALSE;
    m_bContinueRouting = FALSE;
    BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // A handler that calls Enable and then ContinueRouting can leave the update unhandled, yet its
    // choice stands.
    if (!handled && bDisableIfNoHndler && !m_bEnableChanged) {
        CmdHandlerInfo info = {};
        // Passing info turns the call into a lookup: the command's handler is found but not run.
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}

namespace fw {

void UpdateMenuCommands(HMENU hMenu, CCmdTarget* pTarget, BOOL bAutoMenuEnable)
{
    if (hMenu == nullptr || pTarget == nullptr)
        return;
    CCmdUI state;
    state.m_hMenu = hMenu;
    // The count is read again each time: an update handler may change the menu.
    for (state.m_nIndex = 0; static_cast<int>(state.m_nIndex) < ::GetMenuItemCount(hMenu); ++state.m_nIndex) {
        state.m_nIndexMax = static_cast<UINT>(::GetMenuItemCount(hMenu));
        const UINT id = ::GetMenuItemID(hMenu, static_cast<int>(state.m_nIndex));
        if (id == 0 || id == static_cast<UINT>(-1))
            continue;  // separator or sub-menu
        state.m_nID = id;
        // SC_CLOSE (0xF060), for example, still reaches an update handler but is not grayed when
        // none exists.
        state.DoUpdate(pTarget, bAutoMenuEnable && id < 0xF000);
    }
}

namespace {

BOOL LoadCommandString(UINT nID, CString& rText)
{
    rText.Empty();
    // String resource ids have 16 bits, so a larger command id cannot name one.
    if (nID == 0 || nID >= 0x10000)
        return FALSE;
    return rText.LoadString(nID) && !rText.IsEmpty();
}

}  // namespace

BOOL LoadCommandPrompt(UINT nID, CString& rPrompt)
{
    CString text;
    if (!LoadCommandString(nID, text)) {
        rPrompt.Empty();
        return FALSE;
    }
    const int newline = text.Find('\n');
    // "Open a file\nOpen" has its newline at 11, so Left(11) gives "Open a file". Without a
    // newline the whole text is the prompt.
    rPrompt = newline >= 0 ? text.Left(newline) : text;
    return TRUE;
}

BOOL LoadCommandTip(UINT nID, CString& rTip)
{
    CString text;
    if (!LoadCommandString(nID, text)) {
        rTip.Empty();
        return FALSE;
    }
    // In "Open a file\nOpen" the tip starts at 12 and reads "Open". A text without a newline is
    // all prompt and has no tip.
    const int newline = text.ReverseFind('\n');
    if (newline < 0) {
        rTip.Empty();
        return FALSE;
    }
    rTip = text.Mid(newline + 1);
    return !rTip.IsEmpty();
}

}  // namespace fw
