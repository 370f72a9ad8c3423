// CMDIFrameWnd and CMDIChildWnd: the MDI client, menus, routing to the active
// child, keyboard handling and the window commands.
#include "mdi.h"

#include "dispatch_scope.h"
#include "doctemplate.h"
#include "document.h"
#include "module_state.h"
#include "winapp.h"

// Runs a main window that holds an MDI client and the document windows inside it, mostly by
// turning calls into messages to that client. The client keeps track of which child is active, so
// the menu, caption, commands and document look-ups ask it through MDIGetActive instead of storing
// a pointer. Commands reach the active child before the frame, while a child finds its frame by
// going two parents up. Activation and idle time lead back to OnUpdateFrameMenu, which keeps the
// menu bar in step. The client must exist before a child is made, because CreateChild refuses
// without it.
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_COMMAND_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, OnWindowCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, OnUpdateWindowCommand)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
    ON_WM_MDIACTIVATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

bool IsKeyboardMessage(UINT message)
{
    // The range also takes in WM_SYSKEYDOWN and WM_CHAR, so Alt combinations reach the accelerator
    // calls too.
    return message >= WM_KEYFIRST && message <= WM_KEYLAST;
}

// True when the menu (not its sub-menus) holds one of the window commands.
bool HoldsWindowCommand(HMENU hMenu)
{
    // An invalid handle gives -1, so the loop does not run and the answer is false.
    const int count = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < count; ++i) {
        const UINT id = ::GetMenuItemID(hMenu, i);
        if (id >= ID_WINDOW_NEW && id <= ID_WINDOW_SPLIT)
            return true;
    }
    return false;
}

}  // namespace

// --- CMDIFrameWnd ----------------------------------------------------------------------------------

BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    return CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext);
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCTA lpcs, CCreateContext*)
{
    // The creation context is not used, as the pane is the MDI client and not a view.
    // m_hMenuDefault must be set by now, or the client starts without a Window menu to list its
    // children in.
    return CreateClient(lpcs, GetWindowMenuPopup(m_hMenuDefault));
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCTA lpCreateStruct, HMENU hWindowMenu)
{
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | MDIS_ALLCHILDSTYLES;
    // Scroll bars asked for the frame belong to the area where the children move.
    const DWORD scrollBars = static_cast<DWORD>(lpCreateStruct->style) & (WS_HSCROLL | WS_VSCROLL);
    if (scrollBars != 0) {
        style |= scrollBars;
        // The bits leave the frame as the client takes them; otherwise both windows would show
        // scroll bars.
        ModifyStyle(WS_HSCROLL | WS_VSCROLL, 0, SWP_FRAMECHANGED | SWP_NOREDRAW);
    }
    // The client numbers its children upwards from this id and uses the numbers as command ids in
    // the Window menu, so the ids that follow it must stay free of other commands.
    CLIENTCREATESTRUCT ccs = { hWindowMenu, AFX_IDM_FIRST_MDICHILD };
    m_hWndMDIClient = ::CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr, style, 0, 0, 0, 0, m_hWnd,
                                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_PANE_FIRST)),
                                        AfxGetInstanceHandle(), &ccs);
    return m_hWndMDIClient != nullptr;
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // DefFrameProc needs the client's handle to act on child entries in the Window menu and to
    // pass on the focus. The handle is still null for messages that arrive before CreateClient,
    // such as WM_NCCREATE.
    return ::DefFrameProcA(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
    BOOL maximized = FALSE;
    HWND hActive = m_hWndMDIClient != nullptr
                       ? reinterpret_cast<HWND>(::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0,
                                                               reinterpret_cast<LPARAM>(&maximized)))
                       : nullptr;
    // The flag describes the window the client reports, even when the result below is null because
    // that window is going away or is no CMDIChildWnd.
    if (pbMaximized != nullptr)
        *pbMaximized = hActive != nullptr && maximized;
    CMDIChildWnd* pChild = dynamic_cast<CMDIChildWnd*>(FromHandlePermanent(hActive));
    // A child waiting for deletion may still be the client's active window. Reporting none keeps
    // commands and menu updates away from it.
    return pChild != nullptr && !fw::IsDeletePending(pChild) ? pChild : nullptr;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate)
{
    if (pWndActivate != nullptr)
        ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(pWndActivate->GetSafeHwnd()), 0);
}

void CMDIFrameWnd::MDICascade()
{
    ::SendMessageA(m_hWndMDIClient, WM_MDICASCADE, 0, 0);
}

void CMDIFrameWnd::MDITile(int nType)
{
    ::SendMessageA(m_hWndMDIClient, WM_MDITILE, static_cast<WPARAM>(nType), 0);
}

void CMDIFrameWnd::MDIIconArrange()
{
    ::SendMessageA(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0);
}

// The zero parameters mean: start from the active child and go to the next one, not the previous
// one.
void CMDIFrameWnd::MDINext()
{
    ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 0);
}

void CMDIFrameWnd::MDIMaximize(CWnd* pWnd)
{
    if (pWnd != nullptr)
        ::SendMessageA(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(pWnd->GetSafeHwnd()), 0);
}

void CMDIFrameWnd::MDIRestore(CWnd* pWnd)
{
    if (pWnd != nullptr)
        ::SendMessageA(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(pWnd->GetSafeHwnd()), 0);
}

// The message swaps the handles but does not repaint the bar, so a caller has to follow it with
// DrawMenuBar, as OnUpdateFrameMenu does.
HMENU CMDIFrameWnd::MDISetMenu(HMENU hFrameMenu, HMENU hWindowMenu)
{
    return reinterpret_cast<HMENU>(::SendMessageA(m_hWndMDIClient, WM_MDISETMENU,
                                                  reinterpret_cast<WPARAM>(hFrameMenu),
                                                  reinterpret_cast<LPARAM>(hWindowMenu)));
}

HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU hMenuBar)
{
    if (hMenuBar == nullptr)
        return nullptr;
    const int count = ::GetMenuItemCount(hMenuBar);
    // Popups are told apart by content, not position, and the first match wins. If the bar is
    // File, Edit, Window, Help and the tile commands sit in Window, the loop stops at i = 2.
    for (int i = 0; i < count; ++i) {
        HMENU hPopup = ::GetSubMenu(hMenuBar, i);
        if (hPopup != nullptr && HoldsWindowCommand(hPopup))
            return hPopup;
    }
    return nullptr;
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt)
{
    if (m_hWndMDIClient == nullptr)
        return;
    // The order of choice is the menu passed in, then the active child's shared menu, then the
    // frame's own.
    HMENU hMenu = hMenuAlt;
    if (hMenu == nullptr) {
        CMDIChildWnd* pChild = MDIGetActive();
        hMenu = pChild != nullptr && pChild->m_hMenuShared != nullptr ? pChild->m_hMenuShared : m_hMenuDefault;
    }
    // This runs at every idle update, so a bar that already shows the right menu is left alone;
    // without the test it would be redrawn each time.
    if (hMenu == nullptr || ::GetMenu(m_hWnd) == hMenu)
        return;
    MDISetMenu(hMenu, GetWindowMenuPopup(hMenu));
    DrawMenuBar();
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* pChild = MDIGetActive();
    // With no child open the frame itself is the answer, so a caller gets a frame either way.
    return pChild != nullptr ? static_cast<CFrameWnd*>(pChild) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument()
{
    CMDIChildWnd* pChild = MDIGetActive();
    return pChild != nullptr ? pChild->GetActiveDocument() : CFrameWnd::GetActiveDocument();
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo)
{
    // The active child first: its view, document and own commands come before the main frame's.
    CMDIChildWnd* pChild = MDIGetActive();
    if (pChild != nullptr) {
        fw::DispatchScope childScope(pChild);
        // The child is not touched after this call, because a handler may have closed it. FALSE
        // lets the frame try the command next.
        if (pChild->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    }
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (IsKeyboardMessage(pMsg->message)) {
        // The child frame and the windows in it have had their turn (the thread offers the
        // message from the focus window upwards): the MDI keys, then our accelerators.
        if (MDIGetActive() != nullptr && ::TranslateMDISysAccel(m_hWndMDIClient, pMsg))
            return TRUE;
        // While a child is open, an entry for Ctrl+F6 in this table is not reached, because the
        // MDI keys took it above. With no child open the table gets that key.
        if (m_hAccelTable != nullptr && ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg))
            return TRUE;
    }
    return FALSE;
}

void CMDIFrameWnd::OnSize(UINT nType, int, int)
{
    // No default processing: it would stretch the MDI client over the bars.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CMDIFrameWnd::OnSetFocus(CWnd*)
{
    Default();  // the MDI client passes the focus on to the active child
}

void CMDIFrameWnd::OnDestroy()
{
    // The bar must show the frame's own menu when the window goes, so that a template's
    // shared menu is not destroyed with it.
    if (m_hMenuDefault != nullptr && ::GetMenu(m_hWnd) != m_hMenuDefault)
        ::SetMenu(m_hWnd, m_hMenuDefault);
    CFrameWnd::OnDestroy();
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    BOOL maximized = FALSE;
    MDIGetActive(&maximized);
    CFrameWnd::OnUpdateFrameTitle(bAddToTitle && !maximized);
}

LRESULT CMDIFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam)
{
    // Null means the menu of whichever child is active now, so a bar left out of step is put right
    // at the next idle update.
    OnUpdateFrameMenu(nullptr);
    // Maximising or restoring a child changes the caption without telling the frame.
    m_bTitlePending = true;
    return CFrameWnd::OnIdleUpdateCmdUI(wParam, lParam);
}

void CMDIFrameWnd::OnWindowCommand(UINT nID)
{
    // The message map sends the whole range from ID_WINDOW_ARRANGE to ID_WINDOW_TILE_VERT here; an
    // id without a case does nothing.
    switch (nID) {
    case ID_WINDOW_ARRANGE: MDIIconArrange(); break;
    case ID_WINDOW_CASCADE: MDICascade(); break;
    case ID_WINDOW_TILE_HORZ: MDITile(MDITILE_HORIZONTAL); break;
    case ID_WINDOW_TILE_VERT: MDITile(MDITILE_VERTICAL); break;
    default: break;
    }
}

void CMDIFrameWnd::OnUpdateWindowCommand(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(MDIGetActive() != nullptr);
}

// --- CMDIChildWnd ----------------------------------------------------------------------------------

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    // The child's parent is the client, and the client's parent is the frame. The result is null
    // when that window is no CMDIFrameWnd, so callers test it.
    HWND hClient = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
    HWND hFrame = hClient != nullptr ? ::GetParent(hClient) : nullptr;
    return dynamic_cast<CMDIFrameWnd*>(FromHandlePermanent(hFrame));
}

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // Added after the base class has run, so that its choices for an ordinary frame cannot leave
    // these bits out.
    cs.style |= WS_CHILD;
    cs.dwExStyle |= WS_EX_MDICHILD;
    return TRUE;
}

BOOL CMDIChildWnd::CreateChild(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                               CMDIFrameWnd* pParentWnd, CCreateContext* pContext)
{
    // Null also arrives from LoadFrame when its parent is not an MDI frame; in both cases the
    // application's main window is tried.
    if (pParentWnd == nullptr) {
        CWinApp* app = AfxGetApp();
        pParentWnd = app != nullptr ? dynamic_cast<CMDIFrameWnd*>(app->m_pMainWnd) : nullptr;
    }
    if (pParentWnd == nullptr || pParentWnd->m_hWndMDIClient == nullptr)
        return FALSE;
    // The window's parent is the client and not the frame, as WS_EX_MDICHILD requires.
    return CreateWithContext(lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect,
                             CWnd::FromHandle(pParentWnd->m_hWndMDIClient), nullptr, WS_EX_MDICHILD, pContext);
}

BOOL CMDIChildWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext)
{
    // Kept because OnUpdateFrameTitle falls back on it when there is no document title to show.
    m_strTitle = lpszWindowName != nullptr ? lpszWindowName : "";
    return CreateChild(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, pContext);
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    LPCSTR resource = MAKEINTRESOURCEA(nIDResource);
    LPCSTR lpszClass = PrepareFrameClass(nIDResource);

    // A template shares its menu and accelerators with all of its windows.
    if (pContext != nullptr && pContext->m_pNewDocTemplate != nullptr) {
        // The template's menu replaces any earlier one, while an accelerator table that was set
        // beforehand is kept.
        m_hMenuShared = pContext->m_pNewDocTemplate->m_hMenuShared;
        if (m_hAccelTable == nullptr)
            m_hAccelTable = pContext->m_pNewDocTemplate->m_hAccelTable;
    } else if (m_hAccelTable == nullptr) {
        m_hAccelTable = ::LoadAcceleratorsA(AfxFindResourceHandle(resource, RT_ACCELERATOR), resource);
    }

    // Hidden until the initial update shows and activates it.
    return CreateChild(lpszClass, m_strTitle, dwDefaultStyle & ~static_cast<DWORD>(WS_VISIBLE), rectDefault,
                       dynamic_cast<CMDIFrameWnd*>(pParentWnd), pContext);
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // DefMDIChildProc, unlike the ordinary default procedure, keeps the client informed when a
    // child is moved, sized, maximised or activated.
    return ::DefMDIChildProcA(m_hWnd, message, wParam, lParam);
}

void CMDIChildWnd::MDIActivate()
{
    if (CMDIFrameWnd* pFrame = GetMDIFrame())
        pFrame->MDIActivate(this);
}

void CMDIChildWnd::MDIDestroy()
{
    // The message is sent straight to the parent and is complete on return. The object may be
    // deleted by then, so a caller that goes on using it needs a guard like the one in
    // DestroyWindow.
    HWND hClient = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
    if (hClient != nullptr)
        ::SendMessageA(hClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIMaximize()
{
    if (CMDIFrameWnd* pFrame = GetMDIFrame())
        pFrame->MDIMaximize(this);
}

void CMDIChildWnd::MDIRestore()
{
    if (CMDIFrameWnd* pFrame = GetMDIFrame())
        pFrame->MDIRestore(this);
}

BOOL CMDIChildWnd::DestroyWindow()
{
    HWND hWnd = m_hWnd;
    if (hWnd == nullptr)
        return FALSE;
    CMDIFrameWnd* pFrame = GetMDIFrame();
    if (pFrame == nullptr)
        return CFrameWnd::DestroyWindow();
    fw::DispatchScope scope(this);  // PostNcDestroy deletes this
    MDIDestroy();
    // alive() has to come first, since m_hWnd may not be read once the object is gone.
    if (scope.alive() && m_hWnd == hWnd && ::IsWindow(hWnd))
        return CFrameWnd::DestroyWindow();  // the client would not: destroy it ourselves
    return TRUE;
}

void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    CMDIFrameWnd* pFrame = GetMDIFrame();
    if (pFrame == nullptr) {
        CFrameWnd::ActivateFrame(nCmdShow);
        return;
    }
    // -1 lets the window's state decide. A hidden child opens maximised if another active child is
    // maximised, otherwise normal; a minimised one is restored; a visible one keeps -1, and
    // ShowWindow is skipped.
    if (nCmdShow == -1) {
        if (!IsWindowVisible()) {
            // A new window follows a maximised one in being maximised.
            BOOL maximized = FALSE;
            CMDIChildWnd* pActive = pFrame->MDIGetActive(&maximized);
            nCmdShow = pActive != nullptr && pActive != this && maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        } else if (IsIconic()) {
            nCmdShow = SW_RESTORE;
        }
    }
    if (nCmdShow != -1)
        ShowWindow(nCmdShow);
    pFrame->MDIActivate(this);
    // Covers a child that was active already, for which no activation message need follow.
    pFrame->OnUpdateFrameMenu(nullptr);
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* pMsg)
{
    // The template's accelerators make commands for the main frame, which routes them
    // back through the active child.
    if (IsKeyboardMessage(pMsg->message) && m_hAccelTable != nullptr) {
        CMDIFrameWnd* pFrame = GetMDIFrame();
        // When this fails, the key goes on to the frame, so a template's accelerator wins over the
        // same key in the frame's table.
        if (pFrame != nullptr && ::TranslateAcceleratorA(pFrame->m_hWnd, m_hAccelTable, pMsg))
            return TRUE;
    }
    return FALSE;
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    m_bTitlePending = false;
    if ((GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    CDocument* pDoc = GetActiveDocument();
    CString text = bAddToTitle && pDoc != nullptr ? pDoc->GetTitle() : m_strTitle;
    CString current;
    GetWindowText(current);
    // Setting the same text again would repaint the caption for nothing.
    if (current != text)
        SetWindowText(text);
    if (CMDIFrameWnd* pFrame = GetMDIFrame())
        pFrame->DelayUpdateFrameTitle();
}

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd)
{
    CFrameWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    CMDIFrameWnd* pFrame = GetMDIFrame();
    if (pFrame == nullptr)
        return;
    // In a switch between two children the losing one leaves the menu alone, because the gaining
    // one gets its own message. This avoids showing the default menu in between.
    if (bActivate)
        pFrame->OnUpdateFrameMenu(m_hMenuShared != nullptr ? m_hMenuShared : pFrame->m_hMenuDefault);
    else if (pActivateWnd == nullptr)
        pFrame->OnUpdateFrameMenu(pFrame->m_hMenuDefault);  // the last child went
    pFrame->DelayUpdateFrameTitle();
}

void CMDIChildWnd::OnDestroy()
{
    // The frame is looked up while m_hWnd is still set, because GetMDIFrame starts from it.
    if (CMDIFrameWnd* pFrame = GetMDIFrame())
        pFrame->DelayUpdateFrameTitle();
    CFrameWnd::OnDestroy();
}
