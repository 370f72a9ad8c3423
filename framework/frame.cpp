// CFrameWnd: creation from resources, layout, command routing, menus, status texts
// and the close protocol.
#include "frame.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "controlbar.h"
#include "dispatch_scope.h"
#include "document.h"
#include "module_state.h"
#include "statusbar.h"
#include "view.h"
#include "winapp.h"
#include "winthread.h"

// Runs a top-level or child frame window from creation to closing. Creation stores the context and
// menu, and OnCreate uses that context to make the view in the first pane. Afterwards RecalcLayout
// divides the client area between the control bars and that pane, while OnCmdMsg sends commands
// through the active view, the frame and the application. Layout and title changes are often just
// flagged and carried out by OnIdleUpdateCmdUI. Handlers may destroy the frame they run in, so
// DispatchScope guards the calls after which the object is still used. A frame deletes itself in
// PostNcDestroy, except while its creation is in progress.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_QUERYENDSESSION, OnQueryEndSession)
    ON_MESSAGE(WM_ENDSESSION, OnEndSession)
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_ERASEBKGND()
    ON_WM_INITMENUPOPUP()
    ON_WM_MENUSELECT()
    ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
    ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
    ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
    ON_UPDATE_COMMAND_UI_RANGE(ID_INDICATOR_CAPS, ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
    ON_NOTIFY_EX_RANGE(TTN_GETDISPINFOA, 0, 0xFFFF, OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_GETDISPINFOW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

namespace {

// Asks a command's update handlers whether the command is enabled, changing nothing.
class EnableProbe : public CCmdUI
{
public:
    // Stores the answer for OnCommand to read after routing; no menu item or button is touched. If
    // several handlers call it, the last one decides.
    void Enable(BOOL bOn) override
    {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCSTR) override {}

    // Starts as TRUE so that a command without an update handler counts as enabled and still runs.
    BOOL m_bEnabled = TRUE;
};

bool IsKeyboardMessage(UINT message)
{
    return message >= WM_KEYFIRST && message <= WM_KEYLAST;
}

}  // namespace

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::IsFrameWnd() const
{
    return TRUE;
}

// --- Creation ------------------------------------------------------------------------------------

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext)
{
    HMENU hMenu = nullptr;
    // A menu that was asked for but cannot be loaded fails the call before any window exists. A
    // null name simply means a frame without a menu.
    if (lpszMenuName != nullptr) {
        hMenu = ::LoadMenuA(AfxFindResourceHandle(lpszMenuName, RT_MENU), lpszMenuName);
        if (hMenu == nullptr)
            return FALSE;
    }
    m_strTitle = lpszWindowName != nullptr ? lpszWindowName : "";
    return CreateWithContext(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, hMenu, dwExStyle,
                             pContext);
}

BOOL CFrameWnd::CreateWithContext(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                                  CWnd* pParentWnd, HMENU hMenu, DWORD dwExStyle, CCreateContext* pContext)
{
    // While the window is being made a failure must not delete the object: the
    // caller still holds it and deletes it after a failed Create or LoadFrame.
    m_pPendingContext = pContext;
    // PostNcDestroy reads this flag. It has to stay set until the failure cleanup below is over,
    // because DestroyWindow there would otherwise delete the object the caller still holds.
    m_bInCreate = true;
    m_hMenuDefault = hMenu;
    // rectDefault lets the system choose the position and the size.
    int x = rect.left, y = rect.top, cx, cy;
    // Only the left edge is tested, so a caller wanting the system's choice passes rectDefault.
    // Any other rectangle is turned from edges into a size: left 10, right 210 gives a width of
    // 200.
    if (rect.left == CW_USEDEFAULT) {
        cx = cy = CW_USEDEFAULT;
    } else {
        cx = rect.right - rect.left;
        cy = rect.bottom - rect.top;
    }
    const BOOL created = CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, cx, cy,
                                  pParentWnd != nullptr ? pParentWnd->GetSafeHwnd() : nullptr, hMenu, pContext);
    m_pPendingContext = nullptr;
    if (!created) {
        if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
            DestroyWindow();
        // A window that was destroyed with its menu attached has already taken the menu along, so
        // IsMenu keeps the handle from being destroyed twice.
        if (hMenu != nullptr && ::IsMenu(hMenu))
            ::DestroyMenu(hMenu);  // still ours: the window never took it
        m_hMenuDefault = nullptr;
    }
    m_bInCreate = false;
    return created;
}

LPCSTR CFrameWnd::PrepareFrameClass(UINT nIDResource)
{
    m_nIDHelp = nIDResource;
    LPCSTR resource = MAKEINTRESOURCEA(nIDResource);
    CString text;
    // The resource string may hold several parts separated by newlines, and the first one is the
    // title: "Editor\nText" gives "Editor". Without a string, m_strTitle keeps its value and
    // LoadFrame uses that as the caption.
    if (text.LoadString(nIDResource)) {
        const int newline = text.Find('\n');
        m_strTitle = newline >= 0 ? text.Left(newline) : text;
    }
    HICON hIcon = ::LoadIconA(AfxFindResourceHandle(resource, RT_GROUP_ICON), resource);
    return AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                               reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), hIcon);
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    LPCSTR resource = MAKEINTRESOURCEA(nIDResource);
    LPCSTR lpszClass = PrepareFrameClass(nIDResource);
    // An accelerator table that is already set is kept, so a second load does not replace it. A
    // resource without accelerators leaves the handle null, which PreTranslateMessage checks.
    if (m_hAccelTable == nullptr)
        m_hAccelTable = ::LoadAcceleratorsA(AfxFindResourceHandle(resource, RT_ACCELERATOR), resource);

    // Only a frame that can have a menu (not a child window) loads one.
    HMENU hMenu = nullptr;
    if ((dwDefaultStyle & WS_CHILD) == 0)
        hMenu = ::LoadMenuA(AfxFindResourceHandle(resource, RT_MENU), resource);

    if (!CreateWithContext(lpszClass, m_strTitle, dwDefaultStyle, rectDefault, pParentWnd, hMenu, 0, pContext))
        return FALSE;
    // With a context the views are not told yet: that is left to the caller, and
    // InitialUpdateFrame sends the same message once the frame is to be made visible.
    if (pContext == nullptr)
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCTA lpCreateStruct)
{
    // This runs inside the CreateEx call of CreateWithContext, which clears the pointer as soon as
    // that call returns; the context must not be kept beyond creation.
    CCreateContext* pContext = m_pPendingContext;
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Returning -1 makes the system abandon the window, so a view that cannot be created makes
    // Create or LoadFrame fail as a whole.
    if (!OnCreateClient(lpCreateStruct, pContext))
        return -1;
    // The idle text once the window (and the bars a derived OnCreate adds) exist.
    PostMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCTA, CCreateContext* pContext)
{
    // The view gets the id AFX_IDW_PANE_FIRST, by which RecalcLayout and InitialUpdateFrame later
    // find it. With no view class the frame is created with an empty client area, which counts as
    // success.
    if (pContext != nullptr && pContext->m_pNewViewClass != nullptr)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    if (pContext == nullptr || pContext->m_pNewViewClass == nullptr)
        return nullptr;
    CObject* pObject = pContext->m_pNewViewClass->CreateObject();
    // The runtime class may describe something that is not a window. Such an object is deleted
    // here, and deleting the null result of a failed CreateObject does nothing.
    CWnd* pView = dynamic_cast<CWnd*>(pObject);
    if (pView == nullptr) {
        delete pObject;
        return nullptr;
    }
    // A view whose window was made and failed deletes itself; one that never got a
    // window is deleted here.
    fw::DispatchScope scope(pView);
    // The rectangle is empty because the size is not known yet; the RecalcLayout call at the end
    // of OnCreate gives the pane its place.
    if (!pView->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID, pContext)) {
        if (scope.alive())
            delete pView;  // takes effect when the scope closes
        return nullptr;
    }
    return pView;
}

void CFrameWnd::PostNcDestroy()
{
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) {
        // The main window is gone: the message loop ends.
        app->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
    // Frames must therefore be allocated with new, and nothing may touch the object after this.
    // During creation the caller remains the owner and deletes it after a failure.
    if (!m_bInCreate)
        delete this;
}

void CFrameWnd::OnDestroy()
{
    // The window takes its menu with it: make sure that is the frame's own one and
    // not a template's shared menu still in use by other windows.
    if (m_hMenuDefault != nullptr && (GetStyle() & WS_CHILD) == 0 && ::GetMenu(m_hWnd) != m_hMenuDefault)
        ::SetMenu(m_hWnd, m_hMenuDefault);
    CWnd::OnDestroy();
}

// --- Views and documents --------------------------------------------------------------------

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* pViewOld = m_pViewActive;
    // Setting the view that is already active does nothing, so no repeated activation notices go
    // out. A null view is accepted and leaves the frame without an active one.
    if (pViewNew == pViewOld)
        return;
    m_pViewActive = nullptr;  // neither view is active while they hear of the change
    if (bNotify && pViewOld != nullptr)
        pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
    m_pViewActive = pViewNew;
    if (bNotify && pViewNew != nullptr)
        pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
    m_bTitlePending = true;  // the active document may have changed
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* pView = GetActiveView();
    return pView != nullptr ? pView->GetDocument() : nullptr;
}

CFrameWnd* CFrameWnd::GetActiveFrame()
{
    return this;
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL bMakeVisible)
{
    CView* pView = GetActiveView();
    if (pView == nullptr) {
        CWnd* pPane = GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
        if (pPane != nullptr && pPane->IsKindOf(RUNTIME_CLASS(CView))) {
            pView = static_cast<CView*>(pPane);
            // No notice is sent at this point because the view has not had its initial update. The
            // explicit OnActivateView call below makes up for it once the frame is shown.
            SetActiveView(pView, FALSE);
        }
    }
    RecalcLayout();
    if (bMakeVisible) {
        // The initial update goes out before the frame is shown, so views are filled when they
        // first appear. When bMakeVisible is FALSE neither happens here.
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
        ActivateFrame(-1);
        // Asked for again because the initial update and the activation run view code that may
        // have changed or cleared the active view.
        pView = GetActiveView();
        if (pView != nullptr)
            pView->OnActivateView(TRUE, pView, pView);
    }
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    // With -1 the frame works out what is needed: a hidden frame is shown normally, a minimized
    // one is restored, and one already visible stays as it is, without being raised.
    if (nCmdShow == -1) {
        if (!IsWindowVisible())
            nCmdShow = SW_SHOWNORMAL;
        else if (IsIconic())
            nCmdShow = SW_RESTORE;
    }
    if (nCmdShow != -1) {
        ShowWindow(nCmdShow);
        ::BringWindowToTop(m_hWnd);
    }
}

// --- Layout and control bars --------------------------------------------------------------------

void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    // The list holds pointers and a bar is entered once at most; a duplicate would take two strips
    // from the client area. The layout waits for the idle update, so adding several bars costs one
    // pass.
    if (pBar != nullptr && m_listControlBars.Find(pBar) == nullptr) {
        m_listControlBars.AddTail(pBar);
        m_bLayoutPending = true;
    }
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar)
{
    POSITION pos = m_listControlBars.Find(pBar);
    if (pos != nullptr) {
        m_listControlBars.RemoveAt(pos);
        m_bLayoutPending = true;
    }
}

CControlBar* CFrameWnd::GetControlBar(UINT nID)
{
    POSITION pos = m_listControlBars.GetHeadPosition();
    while (pos != nullptr) {
        auto* pBar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        // A bar may be listed before it has a window or after losing it, and without a window
        // there is no control id to compare.
        if (pBar->GetSafeHwnd() != nullptr && static_cast<UINT>(pBar->GetDlgCtrlID()) == nID)
            return pBar;
    }
    return nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay)
{
    if (pBar == nullptr || pBar->GetSafeHwnd() == nullptr)
        return;
    // RecalcLayout skips hidden bars, so the pane grows or shrinks only when the layout runs
    // again. A delayed change leaves that to idle time, which suits changing several bars in a
    // row.
    pBar->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (bDelay)
        m_bLayoutPending = true;
    else
        RecalcLayout();
}

void CFrameWnd::RecalcLayout(BOOL)
{
    if (m_bInRecalcLayout || m_hWnd == nullptr || !::IsWindow(m_hWnd))
        return;
    // Moving bars and the pane can send messages that lead back here; the flag makes such nested
    // calls return at once. Clearing the pending mark first keeps a request made during the pass
    // for the next idle update.
    m_bInRecalcLayout = true;
    m_bLayoutPending = false;

    CRect rect;
    GetClientRect(&rect);
    // Bars take their strips from the edges in the order they were made; the pane gets the rest.
    POSITION pos = m_listControlBars.GetHeadPosition();
    while (pos != nullptr) {
        auto* pBar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        if (!pBar->IsVisible())
            continue;
        const DWORD align = pBar->GetBarStyle() & CBRS_ALIGN_ANY;
        // Bars with no alignment bit are treated like top bars: measured horizontally here and
        // placed by the last branch below.
        const bool horizontal = align == 0 || (align & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
        const CSize size = pBar->CalcFixedLayout(TRUE, horizontal);
        CRect place = rect;
        if (align & CBRS_ALIGN_BOTTOM) {
            // The clamp keeps a bar from reaching past the space that is left. In a 400 by 300
            // client area, a 28 high top bar and then a 20 high bottom bar leave the pane 28 to
            // 280, so 400 by 252.
            place.top = std::max(rect.top, rect.bottom - size.cy);
            rect.bottom = place.top;
        } else if (align & CBRS_ALIGN_LEFT) {
            place.right = std::min(rect.right, rect.left + size.cx);
            rect.left = place.right;
        } else if (align & CBRS_ALIGN_RIGHT) {
            place.left = std::max(rect.left, rect.right - size.cx);
            rect.right = place.left;
        } else {
            place.bottom = std::min(rect.bottom, rect.top + size.cy);
            rect.top = place.bottom;
        }
        pBar->SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(),
                           SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Keeps the pane's width and height from going negative when little or no room is left.
    if (rect.right < rect.left)
        rect.right = rect.left;
    if (rect.bottom < rect.top)
        rect.bottom = rect.top;
    HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
    if (pane != nullptr)
        ::SetWindowPos(pane, nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    m_bInRecalcLayout = false;
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);  // an MDI child's default processing needs it
    // A minimized frame has no useful client area, so the bars and the pane keep their places
    // until it is restored.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd)
{
    // Focus given to the frame is handed on to the active view, so typing reaches the view after
    // the user returns to the window.
    if (m_pViewActive != nullptr && m_pViewActive->GetSafeHwnd() != nullptr)
        m_pViewActive->SetFocus();
    else
        CWnd::OnSetFocus(pOldWnd);
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* pDC)
{
    if (m_pViewActive != nullptr)
        return TRUE;  // the pane covers the client area
    return CWnd::OnEraseBkgnd(pDC);
}

BOOL CFrameWnd::OnBarCheck(UINT nID)
{
    CControlBar* pBar = GetControlBar(nID);
    // FALSE lets the command travel on, so a frame further along the route that owns the bar can
    // still toggle it.
    if (pBar == nullptr)
        return FALSE;
    // The layout runs at once rather than at idle time, so the pane fills or frees the strip
    // together with the bar.
    ShowControlBar(pBar, !pBar->IsVisible(), FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    CControlBar* pBar = GetControlBar(pCmdUI->m_nID);
    if (pBar != nullptr) {
        pCmdUI->Enable(TRUE);
        pCmdUI->SetCheck(pBar->IsVisible() ? 1 : 0);
        return;
    }
    // No such bar here: disabled unless a frame further along the route has it.
    pCmdUI->Enable(FALSE);
    // If a later handler finds the bar, its own Enable call replaces the FALSE set just before.
    pCmdUI->ContinueRouting();
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI)
{
    int key;
    switch (pCmdUI->m_nID) {
    case ID_INDICATOR_CAPS: key = VK_CAPITAL; break;
    case ID_INDICATOR_NUM: key = VK_NUMLOCK; break;
    case ID_INDICATOR_SCRL: key = VK_SCROLL; break;
    default: pCmdUI->ContinueRouting(); return;
    }
    // The low bit of GetKeyState is the toggle state, not whether the key is held down, so the
    // Caps Lock pane stays enabled after the key is released.
    pCmdUI->Enable((::GetKeyState(key) & 1) != 0);
}

// --- Status texts ----------------------------------------------------------------------------------

CWnd* CFrameWnd::GetMessageBar()
{
    return GetControlBar(AFX_IDW_STATUS_BAR);
}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const
{
    if (nID == AFX_IDS_IDLEMESSAGE) {
        // A missing or empty string resource falls back to a fixed text, so the status bar does
        // not go blank when idle.
        if (!rMessage.LoadString(AFX_IDS_IDLEMESSAGE) || rMessage.IsEmpty())
            rMessage = "Ready";
        return;
    }
    fw::LoadCommandPrompt(nID, rMessage);
}

void CFrameWnd::SetMessageText(LPCSTR lpszText)
{
    // Sent rather than posted because the message carries a bare pointer, which needs to be valid
    // just until this call returns.
    SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(lpszText != nullptr ? lpszText : ""));
}

void CFrameWnd::SetMessageText(UINT nID)
{
    SendMessage(WM_SETMESSAGESTRING, nID, 0);
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    const UINT previous = m_nIDLastMessage;
    CString text;
    // A text pointer takes priority over an id. Text has no id, so 0 is remembered for it; with
    // both parameters 0 the bar is cleared.
    if (lParam != 0) {
        text = reinterpret_cast<LPCSTR>(lParam);
        m_nIDLastMessage = 0;
    } else {
        m_nIDLastMessage = static_cast<UINT>(wParam);
        if (wParam != 0)
            GetMessageString(static_cast<UINT>(wParam), text);
    }
    CWnd* pBar = GetMessageBar();
    // A status bar shows the text in its first pane, leaving the others alone; any other window in
    // that role gets it as its window text. Without a bar the id is still recorded.
    if (auto* pStatus = dynamic_cast<CStatusBar*>(pBar))
        pStatus->SetPaneText(0, text);
    else if (pBar != nullptr)
        pBar->SetWindowText(text);
    return previous;
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu)
{
    // The pair 0xFFFF and a null menu has to be tested first: 0xFFFF also contains the separator
    // and popup bits, so the next branch would catch it and leave the text blank.
    if (nFlags == 0xFFFF && hSysMenu == nullptr)
        SetMessageText(AFX_IDS_IDLEMESSAGE);  // the menu closed
    else if (nFlags & (MF_SEPARATOR | MF_POPUP))
        SetMessageText("");
    else
        SetMessageText(nItemID);
    CWnd::OnMenuSelect(nItemID, nFlags, hSysMenu);
}

BOOL CFrameWnd::OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult)
{
    UINT id = nID;
    bool byWindow = false;
    if (pNMHDR->code == TTN_GETDISPINFOA)
        byWindow = (reinterpret_cast<NMTTDISPINFOA*>(pNMHDR)->uFlags & TTF_IDISHWND) != 0;
    else
        byWindow = (reinterpret_cast<NMTTDISPINFOW*>(pNMHDR)->uFlags & TTF_IDISHWND) != 0;
    // With TTF_IDISHWND the tip belongs to a control and idFrom is its window handle, so the
    // command id has to be read from that window.
    if (byWindow)
        id = static_cast<UINT>(::GetDlgCtrlID(reinterpret_cast<HWND>(pNMHDR->idFrom)));

    CString tip;
    // FALSE lets another handler supply the tip when this command has no tip text.
    if (id == 0 || !fw::LoadCommandTip(id, tip))
        return FALSE;
    // The text must outlive this call: it is kept in the frame until the next tip.
    m_strTipText = tip;
    if (pNMHDR->code == TTN_GETDISPINFOA) {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(pNMHDR);
        info->lpszText = const_cast<LPSTR>(static_cast<LPCSTR>(m_strTipText));
        info->hinst = nullptr;
    } else {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
        // The -1 makes the count include the terminating null: "Save" gives 5. Should the
        // conversion fail, the buffer is one null character, so the control still gets a valid
        // empty string.
        const int length = ::MultiByteToWideChar(CP_ACP, 0, m_strTipText, -1, nullptr, 0);
        m_wideTipText.assign(length > 0 ? static_cast<size_t>(length) : 1, L'\0');
        if (length > 0)
            ::MultiByteToWideChar(CP_ACP, 0, m_strTipText, -1, m_wideTipText.data(), length);
        info->lpszText = m_wideTipText.data();
        info->hinst = nullptr;
    }
    *pResult = 0;
    return TRUE;
}

// --- Title ---------------------------------------------------------------------------------------

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    // Cleared even if the frame style forbids the document name, as otherwise each idle update
    // would try again.
    m_bTitlePending = false;
    if ((GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    CDocument* pDoc = GetActiveDocument();
    if (bAddToTitle && pDoc != nullptr)
        UpdateFrameTitleForDocument(pDoc->GetTitle());
    else
        UpdateFrameTitleForDocument(nullptr);
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCSTR lpszDocName)
{
    CString text;
    // With the title "Editor" and the document "Report", FWS_PREFIXTITLE gives "Report - Editor"
    // and its absence "Editor - Report". No document name leaves just the title.
    if (lpszDocName == nullptr || *lpszDocName == '\0')
        text = m_strTitle;
    else if (GetStyle() & FWS_PREFIXTITLE)
        text.Format("%s - %s", lpszDocName, static_cast<LPCSTR>(m_strTitle));
    else if (m_strTitle.IsEmpty())
        text = lpszDocName;
    else
        text.Format("%s - %s", static_cast<LPCSTR>(m_strTitle), lpszDocName);
    CString current;
    GetWindowText(current);
    // The caption is set only when it differs, so repeated title updates do not redraw it
    // needlessly.
    if (current != text)
        SetWindowText(text);
}

// --- Idle and menus ----------------------------------------------------------------------------------

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    // Work flagged since the last idle time is done once here, however many changes asked for it.
    // Both calls clear their own flag.
    if (m_bLayoutPending)
        RecalcLayout();
    if (m_bTitlePending)
        OnUpdateFrameTitle(TRUE);
    return 0;
}

void CFrameWnd::OnInitMenuPopup(HMENU hPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CWnd::OnInitMenuPopup(hPopupMenu, nIndex, bSysMenu);
    // The system menu holds window commands such as Move and Close, which have no update handlers
    // in the command route.
    if (bSysMenu)
        return;
    fw::UpdateMenuCommands(hPopupMenu, this, m_bAutoMenuEnable);
}

// --- Routing -------------------------------------------------------------------------------------------

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo)
{
    // The active view first (it passes on to its document), then the frame, then the application.
    // A handler may close the window (and its views) it was reached through: the
    // objects on the route stay in memory until the routing has unwound.
    fw::DispatchScope frameScope(this);
    CView* pView = GetActiveView();
    // A view already marked for deletion is passed over, and the command goes on to the frame and
    // the application.
    if (pView != nullptr && !fw::IsDeletePending(pView)) {
        fw::DispatchScope viewScope(pView);
        if (pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    }
    if (!frameScope.alive())
        return TRUE;  // the view's handler closed this frame: the command was carried out
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A menu command or an accelerator: not carried out when its update handler has
    // disabled it (an accelerator fires even for a greyed menu item).
    if (lParam == 0) {
        // Menu commands and accelerators come with lParam 0, while a control sends its window
        // handle there; commands from controls therefore skip the test.
        const UINT nID = LOWORD(wParam);
        if (nID != 0) {
            EnableProbe probe;
            probe.m_nID = nID;
            // The probe takes the same route as the command itself, so the handler that greys the
            // menu item also blocks its accelerator. TRUE below then reports the command as
            // handled, although nothing ran.
            OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &probe, nullptr);
            if (!probe.m_bEnabled)
                return TRUE;
        }
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    // TranslateAccelerator sends the command before it returns, so a match must end here or the
    // key would also be handled as ordinary input.
    if (IsKeyboardMessage(pMsg->message) && m_hAccelTable != nullptr &&
        ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg))
        return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}

// --- Closing ---------------------------------------------------------------------------------------------

void CFrameWnd::OnClose()
{
    // The document of this frame's own active view: an MDI main frame has none (the
    // documents belong to its children) and takes the application-exit path below.
    CDocument* pDocument = CFrameWnd::GetActiveDocument();
    // The document may refuse, for instance after the user cancels a save prompt, and then nothing
    // has been changed yet.
    if (pDocument != nullptr && !pDocument->CanCloseFrame(this))
        return;

    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) {
        // Application exit: every document is asked first, then all are closed.
        if (pDocument == nullptr && !app->SaveAllModified())
            return;
        // Closing the documents can destroy this frame, so its members may be read afterwards only
        // once the scope and the window handle show that it still exists.
        fw::DispatchScope scope(this);
        app->CloseAllDocuments(FALSE);
        if (!scope.alive() || m_hWnd == nullptr)
            return;  // closing the documents took this frame with them
        // Fetched again because the document found earlier may have been deleted by the call
        // above.
        pDocument = CFrameWnd::GetActiveDocument();
    }

    // The last frame of a document closes the document, which destroys the frame.
    if (pDocument != nullptr && pDocument->m_bAutoDelete) {
        bool otherFrame = false;
        POSITION pos = pDocument->GetFirstViewPosition();
        // One view in another frame is enough to keep the document open. With two frames on a
        // document, closing the first destroys just that frame, and closing the second closes the
        // document.
        while (pos != nullptr && !otherFrame)
            otherFrame = pDocument->GetNextView(pos)->GetParentFrame() != this;
        if (!otherFrame) {
            pDocument->OnCloseDocument();
            return;
        }
        pDocument->PreCloseFrame(this);
    }
    DestroyWindow();
}

LRESULT CFrameWnd::OnQueryEndSession(WPARAM, LPARAM)
{
    CWinApp* app = AfxGetApp();
    // The main frame answers for the whole application: a FALSE from SaveAllModified asks Windows
    // not to end the session. Other frames agree without asking.
    if (app != nullptr && app->m_pMainWnd == this)
        return app->SaveAllModified();
    return TRUE;
}

LRESULT CFrameWnd::OnEndSession(WPARAM wParam, LPARAM)
{
    CWinApp* app = AfxGetApp();
    // wParam is zero when the session end was called off after the query; the documents must then
    // stay open.
    if (wParam && app != nullptr && app->m_pMainWnd == this)
        app->CloseAllDocuments(TRUE);
    return 0;
}
