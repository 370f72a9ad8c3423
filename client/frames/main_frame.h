// MainFrame: Quillon's multiple-document main window, with the customisable toolbar and a
// one-pane status bar. Its placement and the toolbar's style word go to the global settings
// ("MainFrame Window Size", "Toolbar Style") when it is destroyed.
#pragma once

#include "framework/mdi.h"
#include "framework/statusbar.h"
#include "custom_toolbar.h"

class MainFrame : public CMDIFrameWnd
{
    DECLARE_DYNCREATE(MainFrame)
public:
    MainFrame() = default;

    CustomToolBar m_toolBar;
    CStatusBar m_statusBar;
    // Set by start-up after the first show: only then is the placement worth keeping.
    BOOL m_savePlacement = FALSE;

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    int OnCreate(LPCREATESTRUCTA lpCreateStruct);
    void OnDestroy();
    void OnClose();
    void OnCustomizeToolbar();
    void OnToolbarFlat();
    void OnUpdateToolbarFlat(CCmdUI* pCmdUI);
    LRESULT OnRefreshRemoteViews(WPARAM wParam, LPARAM lParam);
    // The File menu shows the recent sessions before its commands are updated.
    void OnInitMenuPopup(HMENU hPopupMenu, UINT nIndex, BOOL bSysMenu);

    DECLARE_MESSAGE_MAP()
};
