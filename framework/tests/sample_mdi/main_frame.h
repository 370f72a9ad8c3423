// SampleMainFrame: the MDI main window with its tool bar and status bar.
#pragma once

#include "mdi.h"
#include "statusbar.h"
#include "toolbar.h"

// The main window's class, registered by the application with the system's default
// window procedure (the framework takes the window over when it is created).
#define SAMPLE_MAIN_CLASS "FwSampleMainFrame"

class SampleMainFrame : public CMDIFrameWnd
{
    DECLARE_DYNCREATE(SampleMainFrame)
public:
    CToolBar m_toolBar;
    CStatusBar m_statusBar;

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    int OnCreate(LPCREATESTRUCTA lpCreateStruct);

    DECLARE_MESSAGE_MAP()
};
