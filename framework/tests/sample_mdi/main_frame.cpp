// SampleMainFrame: window class, bars and key tracing.
#include "main_frame.h"

#include "sample_ids.h"
#include "trace.h"

// Builds the main window with a tool bar on it and a status bar, and notes key presses that pass
// through the frame. PreCreateWindow settles class and placement before the window exists;
// OnCreate then adds the bars, and a failure there returns -1, which stops the creation.
IMPLEMENT_DYNCREATE(SampleMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(SampleMainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

BOOL SampleMainFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!CMDIFrameWnd::PreCreateWindow(cs))
        return FALSE;
    cs.lpszClass = SAMPLE_MAIN_CLASS;
    // A fixed place and size, so screenshots are comparable.
    cs.x = 10;
    cs.y = 10;
    cs.cx = 960;
    cs.cy = 680;
    return TRUE;
}

int SampleMainFrame::OnCreate(LPCREATESTRUCTA lpCreateStruct)
{
    if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!m_toolBar.Create(this) || !m_toolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    m_toolBar.SetBarStyle(m_toolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY);
    // The count passed to SetIndicators must match the length of this array.
    static const UINT indicators[] = { ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM };
    if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(indicators, 3))
        return -1;
    return 0;
}

BOOL SampleMainFrame::PreTranslateMessage(MSG* pMsg)
{
    // Only records the key; the base class still decides whether it is consumed.
    if (pMsg->message == WM_KEYDOWN)
        sample::Note("main:key-seen");
    return CMDIFrameWnd::PreTranslateMessage(pMsg);
}
