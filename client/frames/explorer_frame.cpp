// ExplorerFrame and ExplorerTriFrame (see explorer_frame.h).
#include "explorer_frame.h"

#include "client_app.h"
#include "config/global_configuration.h"
#include "debug_view.h"
#include "explorer_views.h"
#include "framework/doctemplate.h"
#include "framework/document.h"
#include "remote_document.h"
#include "resource.h"

// Builds the child windows around a folder tree and an item list, and carries their sizes from a
// closed window to the next through the global configuration. OnCreateClient settles m_isLocal
// before it builds the panes, because GetFrameState, ActivateFrame and SavePlacement pick the
// local or the remote settings by it. The three-pane frame calls the same CreateExplorerPanes, but
// inside the upper row of its outer splitter. On destruction its handler stores the row height
// first and then calls the base handler, which adds the other two values and calls Format for the
// text.
IMPLEMENT_DYNCREATE(ExplorerFrame, CMDIChildWnd)
IMPLEMENT_DYNCREATE(ExplorerTriFrame, ExplorerFrame)

BEGIN_MESSAGE_MAP(ExplorerFrame, CMDIChildWnd)
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_WM_DESTROY()
    ON_COMMAND(ID_NEXT_PANE, OnSwitchPane)
    ON_COMMAND(ID_PREV_PANE, OnSwitchPane)
    ON_COMMAND_RANGE(ID_VIEW_SMALLICON, ID_VIEW_DETAILS, OnViewMode)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_SMALLICON, ID_VIEW_DETAILS, OnUpdateViewMode)
    ON_COMMAND(ID_VIEW_BYNAME, OnArrangeByName)
    ON_COMMAND_RANGE(ID_VIEW_BYSIZE, ID_VIEW_BYDATE, OnArrangeBy)
    ON_COMMAND(ID_VIEW_AUTOARRANGE, OnAutoArrange)
    ON_UPDATE_COMMAND_UI(ID_VIEW_AUTOARRANGE, OnUpdateAutoArrange)
    ON_COMMAND(ID_VIEW_LINEUP, OnLineUpIcons)
    ON_UPDATE_COMMAND_UI(ID_VIEW_LINEUP, OnUpdateLineUpIcons)
    ON_COMMAND(ID_EDIT_SELECT_ALL, OnSelectAll)
    ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL, OnUpdateAlwaysEnabled)
    ON_COMMAND(ID_EDIT_INVERT_SELECTION, OnInvertSelection)
    ON_UPDATE_COMMAND_UI(ID_EDIT_INVERT_SELECTION, OnUpdateAlwaysEnabled)
    ON_COMMAND(ID_VIEW_UP_ONE_LEVEL, OnUpOneLevel)
    ON_UPDATE_COMMAND_UI(ID_VIEW_UP_ONE_LEVEL, OnUpdateUpOneLevel)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(ExplorerTriFrame, ExplorerFrame)
    ON_WM_DESTROY()
    ON_COMMAND(ID_VIEW_LOG, OnToggleLog)
    ON_UPDATE_COMMAND_UI(ID_VIEW_LOG, OnUpdateToggleLog)
END_MESSAGE_MAP()

namespace {

// The three values of a frame state.
enum { kStatusShown, kRowHeight, kTreeWidth };

CRect ClientOf(CWnd* wnd)
{
    CRect rect;
    ::GetClientRect(wnd->m_hWnd, &rect);
    return rect;
}

}  // namespace

// Points into the configuration object, so a write through it changes the settings in place. Null
// without a configuration; callers then use their own default sizes and save nothing.
ProfileFrameState* ExplorerFrame::GetFrameState() const
{
    GlobalConfiguration* config = AppGlobalConfiguration();
    if (config == nullptr)
        return nullptr;
    return m_isLocal ? &config->m_localExplorerFrameState : &config->m_remoteExplorerFrameState;
}

FileSystemCacheNode* ExplorerFrame::GetCurrentFolder() const
{
    auto* tree = dynamic_cast<ExplorerTreeView*>(GetTreeView());
    if (tree == nullptr || tree->GetSafeHwnd() == nullptr)
        return nullptr;
    auto* selected = reinterpret_cast<HTREEITEM>(
        ::SendMessageA(tree->GetSafeHwnd(), TVM_GETNEXTITEM, TVGN_CARET, 0));
    return selected != nullptr ? tree->GetNodeItem(selected) : nullptr;
}

BOOL ExplorerFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!CMDIChildWnd::PreCreateWindow(cs))
        return FALSE;
    cs.style &= ~FWS_ADDTOTITLE;  // the document sets the caption itself
    return TRUE;
}

// GetKeyState is negative while a key is down, so the tests for >= 0 accept Tab only without Ctrl
// and Alt. Shift is not tested: with two panes, Shift+Tab makes the same move. What neither case
// takes goes to the base class, which handles accelerators.
BOOL ExplorerFrame::PreTranslateMessage(MSG* pMsg)
{
    // While a label is edited, keys go to the edit control and never fire a command.
    if (!m_acceleratorsEnabled && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        ::TranslateMessage(pMsg);
        ::DispatchMessageA(pMsg);
        // The message has already been dispatched here; FALSE would make the message loop dispatch
        // it a second time.
        return TRUE;
    }
    // Tab in the tree or the list moves to the other pane.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB && ::GetKeyState(VK_CONTROL) >= 0 &&
        ::GetKeyState(VK_MENU) >= 0 && GetTreeView() != nullptr && GetListView() != nullptr &&
        (pMsg->hwnd == GetTreeView()->GetSafeHwnd() || pMsg->hwnd == GetListView()->GetSafeHwnd())) {
        OnSwitchPane();
        return TRUE;
    }
    return CMDIChildWnd::PreTranslateMessage(pMsg);
}

BOOL ExplorerFrame::EnableAccelerators(BOOL enable)
{
    const BOOL previous = m_acceleratorsEnabled;
    m_acceleratorsEnabled = enable;
    return previous;
}

void ExplorerFrame::SetStatusBarText(LPCSTR text)
{
    m_statusBar.SetPaneText(0, text);
    m_statusBar.UpdateWindow();
}

BOOL ExplorerFrame::CreateExplorerPanes(CWnd* parent, UINT id, CCreateContext* pContext, int treeWidth,
                                        int clientWidth)
{
    if (!m_panes.CreateStatic(parent, 1, 2, WS_CHILD | WS_VISIBLE | (parent != this ? WS_BORDER : 0), id) ||
        !m_panes.CreateView(0, 0, RUNTIME_CLASS(ExplorerTreeView), CSize(clientWidth / 4, 0), pContext) ||
        !m_panes.CreateView(0, 1, RUNTIME_CLASS(ExplorerListView), CSize(0, 0), pContext))
        return FALSE;
    // A negative width means none is stored: with a client width of 800, -1 gives the tree 200 and
    // the list 600. A stored 900 in the same window leaves the list 800 - 900, which is raised to
    // 0 below.
    const int tree = treeWidth < 0 ? clientWidth / 4 : treeWidth;
    m_panes.SetColumnInfo(0, tree, 0);
    m_panes.SetColumnInfo(1, clientWidth - tree > 0 ? clientWidth - tree : 0, 0);
    return TRUE;
}

BOOL ExplorerFrame::OnCreateClient(LPCREATESTRUCTA, CCreateContext* pContext)
{
    // Without a document the window counts as local. This has to be set before GetFrameState,
    // which reads it.
    m_isLocal = pContext == nullptr || pContext->m_pCurrentDoc == nullptr ||
                !pContext->m_pCurrentDoc->IsKindOf(RUNTIME_CLASS(RemoteDocument));
    ProfileFrameState* state = GetFrameState();
    static const UINT indicators[] = { ID_SEPARATOR };
    if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(indicators, 1))
        return FALSE;
    if (state != nullptr && state->m_values[kStatusShown] == 0)
        m_statusBar.ShowWindow(SW_HIDE);
    const int treeWidth = state != nullptr ? state->m_values[kTreeWidth] : -1;
    if (!CreateExplorerPanes(this, AFX_IDW_PANE_FIRST, pContext, treeWidth, ClientOf(this).Width()))
        return FALSE;
    SetActiveView(static_cast<CView*>(GetTreeView()));
    return TRUE;
}

void ExplorerFrame::ActivateFrame(int nCmdShow)
{
    GlobalConfiguration* config = AppGlobalConfiguration();
    if (config != nullptr && nCmdShow != SW_HIDE) {
        const WINDOWPLACEMENT& saved =
            (m_isLocal ? config->m_localFrameWindowSize : config->m_remoteFrameWindowSize).m_placement;
        bool apply = saved.rcNormalPosition.right != 0 && saved.rcNormalPosition.bottom != 0;
        if (apply && !m_isLocal) {
            // A second remote window keeps the cascaded position.
            ClientApp* app = GetClientApp();
            CMultiDocTemplate* remote = app != nullptr ? app->GetRemoteTemplate() : nullptr;
            int count = 0;
            for (POSITION pos = remote != nullptr ? remote->GetFirstDocPosition() : nullptr; pos != nullptr;) {
                remote->GetNextDoc(pos);
                ++count;
            }
            // The documents counted include this window's own, so 1 means it is the only remote
            // one; with a second one open the count is 2 and the saved placement is not applied.
            apply = count == 1;
        }
        if (apply) {
            WINDOWPLACEMENT placement = saved;
            placement.length = sizeof placement;
            // Moves the window without showing it; the base class then shows it as nCmdShow asks,
            // and a saved maximised state is not brought back from here.
            placement.showCmd = SW_HIDE;
            ::SetWindowPlacement(m_hWnd, &placement);
        }
    }
    CMDIChildWnd::ActivateFrame(nCmdShow);
}

void ExplorerFrame::OnDestroy()
{
    // At WM_DESTROY the child windows still exist, so the placement, the splitter's column and the
    // bar's style can still be read; the base handler comes last.
    SavePlacement();
    if (ProfileFrameState* state = GetFrameState()) {
        int width = 0, minimum = 0;
        if (m_panes.m_hWnd != nullptr)
            m_panes.GetColumnInfo(0, width, minimum);
        state->m_values[kTreeWidth] = width;
        // The bar's own flag: the frame itself may already be hidden while it is destroyed.
        state->m_values[kStatusShown] =
            m_statusBar.m_hWnd != nullptr && (::GetWindowLongA(m_statusBar.m_hWnd, GWL_STYLE) & WS_VISIBLE) ? 1 : 0;
        // Formatted last, once all the values are in, including the row height that
        // ExplorerTriFrame::OnDestroy stores before it calls this handler.
        state->m_text.m_value = state->Format();
    }
    CMDIChildWnd::OnDestroy();
}

BOOL ExplorerTriFrame::OnCreateClient(LPCREATESTRUCTA, CCreateContext* pContext)
{
    if (pContext == nullptr || pContext->m_pCurrentDoc == nullptr)
        return FALSE;
    m_isLocal = !pContext->m_pCurrentDoc->IsKindOf(RUNTIME_CLASS(RemoteDocument));
    ProfileFrameState* state = GetFrameState();
    GlobalConfiguration* config = AppGlobalConfiguration();
    const int rowHeight = state != nullptr ? state->m_values[kRowHeight] : 1000;
    const int treeWidth = state != nullptr ? state->m_values[kTreeWidth] : 200;

    static const UINT indicators[] = { ID_SEPARATOR };
    if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(indicators, 1))
        return FALSE;
    if (config != nullptr && config->m_remoteExplorerFrameState.m_values[kStatusShown] == 0)
        m_statusBar.ShowWindow(SW_HIDE);

    const CRect client = ClientOf(this);
    if (!m_outer.CreateStatic(this, 2, 1) ||
        !m_outer.CreateView(1, 0, RUNTIME_CLASS(DebugView), CSize(10, 10), pContext) ||
        !CreateExplorerPanes(&m_outer, m_outer.IdFromRowCol(0, 0), pContext, treeWidth, client.Width()))
        return FALSE;
    if (config != nullptr) {
        if (auto* log = dynamic_cast<DebugView*>(m_outer.GetPane(1, 0)))
            log->SetMaxLines(config->m_logBufferSize.m_value);
    }
    // A negative height records that the log was hidden at the last close. The row was made above
    // all the same and is removed here, so OnToggleLog finds a one-row splitter to append to.
    if (rowHeight < 0) {
        m_outer.DeleteRow(1);
        m_logShown = FALSE;
    } else {
        // A shown log keeps a visible height: a stored row that leaves it less (the default's
        // 1000 in a smaller window) gives the panes three quarters of the height.
        constexpr int kMinimumLogHeight = 48;
        const bool tooTall = client.Height() > 2 * kMinimumLogHeight && rowHeight > client.Height() - kMinimumLogHeight;
        // With a client height of 600, the default 1000 exceeds 600 - 48 = 552, so the panes get
        // 450 and the log 150. A stored 400 is kept and leaves the log 200.
        const int height = tooTall ? client.Height() * 3 / 4 : rowHeight;
        m_outer.SetRowInfo(0, height, 0);
        m_outer.SetRowInfo(1, client.Height() - height > 0 ? client.Height() - height : 0, 0);
        m_logShown = TRUE;
    }
    SetActiveView(static_cast<CView*>(GetTreeView()));
    return TRUE;
}

void ExplorerTriFrame::OnToggleLog()
{
    if (m_logShown) {
        // DeleteRow destroys the log view, so the frame must not still hold it as its active view.
        if (GetActiveView() == m_outer.GetPane(1, 0))
            SetActiveView(static_cast<CView*>(GetTreeView()));
        m_outer.DeleteRow(1);
    } else {
        GlobalConfiguration* config = AppGlobalConfiguration();
        ProfileFrameState* state = GetFrameState();
        const CRect client = ClientOf(&m_outer);
        // In a window that opened without the log the stored height is -1, and the panes get three
        // quarters: 300 of 400, with 100 for the log.
        int rowHeight = state != nullptr ? state->m_values[kRowHeight] : -1;
        if (rowHeight < 0)
            rowHeight = client.Height() * 3 / 4;
        CCreateContext context;
        context.m_pCurrentDoc = GetActiveDocument();
        const int logHeight = client.Height() - rowHeight > 0 ? client.Height() - rowHeight : 0;
        // On failure the return skips the toggle at the end, so m_logShown stays FALSE and matches
        // the single row.
        if (!m_outer.AppendRow(RUNTIME_CLASS(DebugView), logHeight, &context))
            return;
        // A new pane starts empty with the configured limit (not the default 50 lines).
        if (auto* log = dynamic_cast<DebugView*>(m_outer.GetPane(1, 0))) {
            if (config != nullptr)
                log->SetMaxLines(config->m_logBufferSize.m_value);
            // The framework sends the initial update to views made with the frame; this one is
            // made later and has to get it by hand.
            log->OnInitialUpdate();
        }
        m_outer.SetRowInfo(0, rowHeight, 0);
        m_outer.RecalcLayout();
    }
    m_logShown = !m_logShown;
}

void ExplorerTriFrame::OnUpdateToggleLog(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_logShown ? 1 : 0);
}

void ExplorerTriFrame::OnDestroy()
{
    if (ProfileFrameState* state = GetFrameState()) {
        int height = -1, minimum = 0;
        if (m_logShown && m_outer.m_hWnd != nullptr)
            m_outer.GetRowInfo(0, height, minimum);
        // -1 is what OnCreateClient tests for to open the next window without the log.
        state->m_values[kRowHeight] = m_logShown ? height : -1;
    }
    ExplorerFrame::OnDestroy();
}

LRESULT ExplorerFrame::OnSetText(WPARAM, LPARAM)
{
    // The default handling stores the new caption, which has to be in place before the client
    // reads it for the menu.
    const LRESULT result = Default();
    // The MDI client writes its list of windows when one comes, goes or is activated; asked
    // again, it takes every window's caption as it is now.
    if (HWND client = ::GetParent(m_hWnd)) {
        ::SendMessageA(client, WM_MDIREFRESHMENU, 0, 0);
        ::DrawMenuBar(::GetParent(client));
    }
    return result;
}
