// CustomToolBar (see custom_toolbar.h).
#include "custom_toolbar.h"

#include "framework/frame.h"
#include "framework/module_state.h"
#include "framework/winapp.h"
#include "resource.h"

// Runs a toolbar whose buttons the user can rearrange and whose layout is kept in the registry for
// the current user. Creation registers the full set of button records, then restores the saved
// layout or falls back to the default one. While the user customises, the control asks back
// through reflected notifications, answered from those same records. The layout is written when
// customising ends and again when the window is destroyed.
IMPLEMENT_DYNAMIC(CustomToolBar, CToolBar)

BEGIN_MESSAGE_MAP(CustomToolBar, CToolBar)
    ON_NOTIFY_REFLECT_EX(TBN_GETBUTTONINFOA, OnButtonInfo)
    ON_NOTIFY_REFLECT_EX(TBN_RESET, OnResetLayout)
    ON_NOTIFY_REFLECT_EX(TBN_ENDADJUST, OnEndAdjust)
    ON_NOTIFY_REFLECT_EX(TBN_CUSTHELP, OnCustomizeHelp)
    ON_NOTIFY_REFLECT_EX(TBN_BEGINDRAG, OnDragAllowed)
    ON_NOTIFY_REFLECT_EX(TBN_ENDDRAG, OnDragAllowed)
    ON_WM_RBUTTONUP()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

const UINT kToolbarCommands[kToolbarCommandCount] = {
    ID_FILE_QUICK_CONNECT, ID_FILE_CONNECT, ID_FILE_RECONNECT, ID_FILE_DISCONNECT, ID_SEPARATOR,
    ID_EDIT_COPY, ID_EDIT_PASTE, ID_SEPARATOR,
    ID_VIEW_REFRESH, ID_VIEW_STOP, ID_SEPARATOR,
    ID_FILE_DELETE, ID_FILE_PROPERTIES, ID_SEPARATOR,
    ID_VIEW_UP_ONE_LEVEL, ID_SEPARATOR,
    ID_VIEW_LARGEICON, ID_VIEW_SMALLICON, ID_VIEW_LIST, ID_VIEW_DETAILS, ID_SEPARATOR,
    ID_TOOLS_QUICK_SYNCHRONIZE, ID_SEPARATOR,
    ID_HELP_FINDER, ID_SEPARATOR,
    ID_FILE_CREATE_DIRECTORY, ID_FILE_OPEN_URL, ID_FILE_DOWNLOAD, ID_FILE_MANUAL_DOWNLOAD, ID_FILE_RESUME,
    ID_EDIT_COPY_URL, ID_EDIT_COPY_PATH, ID_EDIT_SELECT_ALL, ID_EDIT_INVERT_SELECTION, ID_VIEW_HIDE_DOT_FILES,
    ID_OPTIONS_GLOBAL_CONFIG, ID_COMMANDS_QUOTE, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT,
};

namespace {
// The help context of the Customize Toolbar command.
constexpr DWORD kCustomizeHelpContext = 0x10000 + ID_VIEW_CUSTOMIZE_TOOLBAR;
}  // namespace

// Saving and restoring both build their key here, so they must keep agreeing on it. Registry key
// "A" with profile "B" gives "Software\A\B\Global"; without a registry key a fixed path takes the
// middle part.
CString CustomToolBar::StateKeyPath()
{
    CWinApp* app = AfxGetApp();
    CString path("Software\\");
    if (app != nullptr && app->m_pszRegistryKey != nullptr) {
        path += app->m_pszRegistryKey;
        path += "\\";
        path += app->m_pszProfileName;
    } else {
        path += "Ostrand Works\\Quillon";
    }
    return path + "\\Global";
}

BOOL CustomToolBar::Create(CWnd* pParentWnd, UINT nIDBitmap, DWORD styleWord)
{
    // Stored first because Initialise reads the flat bit from it.
    m_styleWord = styleWord;
    if (!CToolBar::CreateEx(pParentWnd, 0, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM,
                            AFX_IDW_TOOLBAR))
        return FALSE;
    if (!LoadBitmap(nIDBitmap))
        return FALSE;
    Initialise();
    return TRUE;
}

void CustomToolBar::Initialise()
{
    // CCS_ADJUSTABLE lets the user customise the bar; TBSTYLE_ALTDRAG makes dragging a button need
    // Alt instead of Shift.
    DWORD style = static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)) | CCS_ADJUSTABLE | TBSTYLE_ALTDRAG;
    if (m_styleWord & kFlatStyle)
        style |= TBSTYLE_FLAT;
    else
        style &= ~static_cast<DWORD>(TBSTYLE_FLAT);
    ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(style));
    // Must precede both ways of filling the bar: OnButtonInfo answers from these records, and the
    // default layout is added from them.
    SetButtons(kToolbarCommands, kToolbarCommandCount);  // the records the customise dialog offers

    m_infoRequested = FALSE;
    // A layout that was read but fails the check is dropped too; LoadDefaultLayout empties the bar
    // before filling it.
    if (RestoreState(HKEY_CURRENT_USER, StateKeyPath(), kStateValue) && CleanRestoredLayout())
        return;
    LoadDefaultLayout();
}

BOOL CustomToolBar::CleanRestoredLayout()
{
    // Each deletion moves the next button to index 0, so the index stays put. Separator,
    // separator, Copy, Paste becomes Copy, Paste and passes the count below; separator, Copy
    // leaves one button and is rejected.
    while (GetCount() > 0 && (GetButtonStyle(0) & TBSTYLE_SEP))
        ::SendMessageA(m_hWnd, TB_DELETEBUTTON, 0, 0);
    if (GetCount() < 2)
        return FALSE;
    for (int i = 0; i < GetCount(); ++i) {
        if (GetButtonStyle(i) & TBSTYLE_SEP)
            continue;
        const UINT id = GetItemID(i);
        bool known = false;
        for (UINT command : kToolbarCommands)
            known = known || (command != ID_SEPARATOR && command == id);
        // A single command outside kToolbarCommands rejects the whole layout, not just that
        // button. ID_SEPARATOR is left out of the match, so a normal button carrying that id
        // counts as unknown.
        if (!known)
            return FALSE;
    }
    if (m_pFrame != nullptr)
        m_pFrame->RecalcLayout();
    return TRUE;
}

void CustomToolBar::LoadDefaultLayout()
{
    // Reset calls this on a filled bar, so the old buttons go first. Only the first
    // kDefaultToolbarButtons records are then added, which makes the order of kToolbarCommands
    // decide the default layout.
    while (GetCount() > 0)
        ::SendMessageA(m_hWnd, TB_DELETEBUTTON, 0, 0);
    ::SendMessageA(m_hWnd, TB_ADDBUTTONSA, kDefaultToolbarButtons, reinterpret_cast<LPARAM>(m_available.data()));
    if (m_pFrame != nullptr)
        m_pFrame->RecalcLayout();
}

void CustomToolBar::SaveLayout()
{
    SaveState(HKEY_CURRENT_USER, StateKeyPath(), kStateValue);
}

void CustomToolBar::ToggleFlat()
{
    // The word and the window style are both flipped, not set, so they must agree beforehand, as
    // Initialise leaves them; otherwise the menu's check mark would show the opposite of the bar.
    m_styleWord ^= kFlatStyle;
    DWORD style = static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE));
    style ^= TBSTYLE_FLAT;
    ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(style));
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

BOOL CustomToolBar::OnButtonInfo(NMHDR* pNMHDR, LRESULT* pResult)
{
    // The base answers from the records (a tip copied only into a positive buffer size, cut
    // and terminated); an index past the records ends the list.
    CToolBar::OnGetButtonInfoA(pNMHDR, pResult);
    if (*pResult)
        m_infoRequested = TRUE;
    // TRUE ends the handling of a reflected notification here, so the parent window does not get
    // it as well.
    return TRUE;
}

BOOL CustomToolBar::OnResetLayout(NMHDR*, LRESULT* pResult)
{
    LoadDefaultLayout();
    *pResult = 0;
    return TRUE;
}

BOOL CustomToolBar::OnEndAdjust(NMHDR*, LRESULT* pResult)
{
    // Saving now keeps the new arrangement even if the program ends without destroying the window.
    SaveLayout();
    if (m_pFrame != nullptr)
        m_pFrame->RecalcLayout();
    *pResult = 0;
    return TRUE;
}

BOOL CustomToolBar::OnCustomizeHelp(NMHDR*, LRESULT* pResult)
{
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd != nullptr)
        ::WinHelpA(app->m_pMainWnd->m_hWnd, nullptr, HELP_CONTEXT, kCustomizeHelpContext);
    *pResult = 0;
    return TRUE;
}

// Serves both the start and the end of a drag; it keeps no state between them.
BOOL CustomToolBar::OnDragAllowed(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    return TRUE;
}

void CustomToolBar::OnRButtonUp(UINT, CPoint point)
{
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_TOOLBAR_POPUP));
    if (menu == nullptr)
        return;
    HMENU popup = ::GetSubMenu(menu, 0);
    ::CheckMenuItem(popup, ID_TOOLBAR_FLAT, MF_BYCOMMAND | ((m_styleWord & kFlatStyle) ? MF_CHECKED : MF_UNCHECKED));
    ::ClientToScreen(m_hWnd, &point);
    // TPM_RETURNCMD hands the choice back instead of sending WM_COMMAND, so it is carried out
    // below; 0, for a dismissed menu, matches neither branch. The popup belongs to the loaded menu
    // and is freed with it.
    const UINT command = static_cast<UINT>(::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN,
                                                            point.x, point.y, 0, m_hWnd, nullptr));
    ::DestroyMenu(menu);
    if (command == ID_TOOLBAR_FLAT)
        ToggleFlat();
    else if (command == ID_VIEW_CUSTOMIZE_TOOLBAR)
        Customize();
}

void CustomToolBar::OnDestroy()
{
    // Runs before the base handler, while the window still holds the buttons to be saved.
    SaveLayout();
    CToolBar::OnDestroy();
}
