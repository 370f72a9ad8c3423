// SampleChildFrame: a document window with a nested splitter (tree and list
// beside each other above a log pane) and two status bars.
#pragma once

#include "mdi.h"
#include "splitter.h"
#include "statusbar.h"

class SampleChildFrame : public CMDIChildWnd
{
    DECLARE_DYNCREATE(SampleChildFrame)
public:
    CSplitterWnd m_outer;       // row 0: m_inner; row 1: the log pane (when shown)
    CSplitterWnd m_inner;       // tree | list
    CStatusBar m_status;        // the message bar: free text and the mode indicator
    CStatusBar m_paneStatus;    // a second bar with two free-text panes
    bool m_bLogShown = true;

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnCreateClient(LPCREATESTRUCTA lpcs, CCreateContext* pContext) override;

    void OnFrameCommand();
    void OnToggleLog();
    void OnUpdateToggleLog(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()
};
