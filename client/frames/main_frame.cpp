// MainFrame (see main_frame.h).
#include "main_frame.h"

#include "client_app.h"
#include "config/global_configuration.h"
#include "recent_session_list.h"
#include "resource.h"
#include "synchronize_frame.h"

// Sets up the main window with its toolbar and status bar, and passes commands on to the toolbar
// and the application. The toolbar's style word comes from the global configuration in OnCreate
// and goes back to it in OnDestroy, before the base handler runs; ToggleFlat changes it in
// between. Closing can be put off by a synchronize window that still has transfers to stop.
IMPLEMENT_DYNCREATE(MainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(MainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_CLOSE()
    ON_COMMAND(ID_VIEW_CUSTOMIZE_TOOLBAR, OnCustomizeToolbar)
    ON_COMMAND(ID_TOOLBAR_FLAT, OnToolbarFlat)
    ON_UPDATE_COMMAND_UI(ID_TOOLBAR_FLAT, OnUpdateToolbarFlat)
    ON_MESSAGE(WM_REFRESH_REMOTE_VIEWS, OnRefreshRemoteViews)
    ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

BOOL MainFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!CMDIFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // Set after the base call, so that the application's own window class is the one used.
    cs.lpszClass = ClientApp::kMainFrameClass;
    // The MDI client takes the scroll bars; the caption is the application's title alone.
    cs.style = (cs.style & ~FWS_ADDTOTITLE) | WS_HSCROLL | WS_VSCROLL;
    return TRUE;
}

int MainFrame::OnCreate(LPCREATESTRUCTA lpCreateStruct)
{
    if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    ClientApp* app = GetClientApp();
    GlobalConfiguration* config = app != nullptr ? app->GetGlobalConfiguration() : nullptr;
    const DWORD styleWord = config != nullptr ? static_cast<DWORD>(config->m_toolbarStyle.m_value)
                                              : CustomToolBar::kFlatStyle;
    if (!m_toolBar.Create(this, IDR_MAINFRAME, styleWord))
        return -1;
    static const UINT indicators[] = { ID_SEPARATOR };
    if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(indicators, 1))
        return -1;
    // The flags are added to those the bar already has, so what Create set is kept.
    m_toolBar.SetBarStyle(m_toolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    if (app != nullptr)
        SetWindowText(app->m_pszAppName);
    return 0;
}

void MainFrame::OnDestroy()
{
    ClientApp* app = GetClientApp();
    GlobalConfiguration* config = app != nullptr ? app->GetGlobalConfiguration() : nullptr;
    if (config != nullptr) {
        // The placement is stored only once start-up has set the flag; the toolbar style below is
        // stored either way.
        if (m_savePlacement) {
            WINDOWPLACEMENT placement = {};
            placement.length = sizeof placement;
            if (::GetWindowPlacement(m_hWnd, &placement)) {
                config->m_mainFrameWindowSize.m_placement = placement;
                config->m_mainFrameWindowSize.m_text.m_value = config->m_mainFrameWindowSize.Format();
            }
        }
        config->m_toolbarStyle.Set(static_cast<int>(m_toolBar.GetStyleWord()));
    }
    CMDIFrameWnd::OnDestroy();
}

void MainFrame::OnCustomizeToolbar()
{
    m_toolBar.Customize();
}

void MainFrame::OnToolbarFlat()
{
    m_toolBar.ToggleFlat();
}

void MainFrame::OnUpdateToolbarFlat(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck((m_toolBar.GetStyleWord() & CustomToolBar::kFlatStyle) ? 1 : 0);
}

LRESULT MainFrame::OnRefreshRemoteViews(WPARAM, LPARAM)
{
    if (ClientApp* app = GetClientApp())
        app->RefreshAllRemoteViews();
    return 0;
}

// Returning early leaves the window open, since it is the base handler that goes on to destroy it.
void MainFrame::OnClose()
{
    // A synchronize window with transfers under way stops them first; it closes this frame again
    // once it has gone.
    if (!SynchronizeFrame::StopAllForExit(this))
        return;
    CMDIFrameWnd::OnClose();
}

void MainFrame::OnInitMenuPopup(HMENU hPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    ClientApp* app = GetClientApp();
    // Runs for each popup that opens except the system menu, not for the File menu alone, so
    // UpdateMenu is handed other menus too.
    if (!bSysMenu && app != nullptr && app->GetRecentSessionList() != nullptr)
        app->GetRecentSessionList()->UpdateMenu(hPopupMenu);
    CMDIFrameWnd::OnInitMenuPopup(hPopupMenu, nIndex, bSysMenu);
}
