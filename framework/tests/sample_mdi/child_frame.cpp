// SampleChildFrame: the panes, the bars and the frame's own commands.
#include "child_frame.h"

#include "list_view.h"
#include "log_view.h"
#include "sample_ids.h"
#include "trace.h"
#include "tree_view.h"

// Builds a document window from two status bars and two nested splitters, and lets a command
// remove the log pane and bring it back. OnCreateClient makes the windows from the outside in and
// gives up at the first failure. OnToggleLog and OnUpdateToggleLog share m_bLogShown, which has to
// agree with the number of rows in the outer splitter.
IMPLEMENT_DYNCREATE(SampleChildFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(SampleChildFrame, CMDIChildWnd)
    ON_COMMAND(ID_SAMPLE_FRAMECMD, OnFrameCommand)
    ON_COMMAND(ID_SAMPLE_TOGGLE_LOG, OnToggleLog)
    ON_UPDATE_COMMAND_UI(ID_SAMPLE_TOGGLE_LOG, OnUpdateToggleLog)
END_MESSAGE_MAP()

BOOL SampleChildFrame::OnCreateClient(LPCREATESTRUCTA, CCreateContext* pContext)
{
    static const UINT indicators[] = { ID_SEPARATOR, ID_INDICATOR_MODE };
    if (!m_status.Create(this) || !m_status.SetIndicators(indicators, 2))
        return FALSE;
    if (!m_paneStatus.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, IDW_PANE_STATUS) ||
        !m_paneStatus.SetIndicators(nullptr, 2))
        return FALSE;
    // The panes were made without ids, so they get their layout here: the first takes the spare
    // width, the second keeps 160.
    m_paneStatus.SetPaneInfo(0, ID_SEPARATOR, SBPS_STRETCH, 0);
    m_paneStatus.SetPaneInfo(1, ID_SEPARATOR, SBPS_NORMAL, 160);
    m_paneStatus.SetPaneText(0, "source: local");
    m_paneStatus.SetPaneText(1, "target: remote");

    // m_outer must exist first because it is the parent of m_inner. The id from IdFromRowCol(0, 0)
    // is what makes m_inner the pane of the upper row.
    if (!m_outer.CreateStatic(this, 2, 1) ||
        !m_inner.CreateStatic(&m_outer, 1, 2, WS_CHILD | WS_VISIBLE | WS_BORDER, m_outer.IdFromRowCol(0, 0)) ||
        !m_inner.CreateView(0, 0, RUNTIME_CLASS(SampleTreeView), CSize(160, 0), pContext) ||
        !m_inner.CreateView(0, 1, RUNTIME_CLASS(SampleListView), CSize(0, 0), pContext) ||
        !m_outer.CreateView(1, 0, RUNTIME_CLASS(SampleLogView), CSize(10, 10), pContext))
        return FALSE;
    m_outer.SetRowInfo(0, 230, 0);
    SetActiveView(static_cast<CView*>(m_inner.GetPane(0, 1)));
    return TRUE;
}

BOOL SampleChildFrame::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN)
        sample::Note("frame:key-seen");
    return CMDIChildWnd::PreTranslateMessage(pMsg);
}

void SampleChildFrame::OnFrameCommand()
{
    sample::Note("frame:framecmd");
}

void SampleChildFrame::OnToggleLog()
{
    if (m_bLogShown) {
        m_outer.DeleteRow(1);
    } else {
        CCreateContext context;
        CView* pList = static_cast<CView*>(m_inner.GetPane(0, 1));
        // A new view finds its document through the context, so the log pane is tied to the
        // document the list shows.
        context.m_pCurrentDoc = pList != nullptr ? pList->GetDocument() : nullptr;
        CRect client;
        m_outer.GetClientRect(&client);
        // The new row gets a quarter of the height, 100 of 400 for example. On failure the early
        // return leaves m_bLogShown false, matching the single row that remains.
        if (!m_outer.AppendRow(RUNTIME_CLASS(SampleLogView), client.Height() / 4, &context))
            return;
    }
    m_bLogShown = !m_bLogShown;
}

void SampleChildFrame::OnUpdateToggleLog(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bLogShown ? 1 : 0);
}
