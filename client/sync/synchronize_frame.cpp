// SynchronizeFrame (see synchronize_frame.h).
#include "synchronize_frame.h"

#include <cstring>
#include <new>

#include "client_app.h"
#include "framework/module_state.h"
#include "config/global_configuration.h"
#include "debug_view.h"
#include "ftp/ops/ftp_connection.h"
#include "resource.h"
#include "sync_rules.h"
#include "synchronize_view.h"

IMPLEMENT_DYNCREATE(SynchronizeFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(SynchronizeFrame, CMDIChildWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_COMMAND(ID_SYNC_TOGGLE_LOG, OnToggleLog)
    ON_UPDATE_COMMAND_UI(ID_SYNC_TOGGLE_LOG, OnUpdateToggleLog)
    ON_COMMAND(ID_SYNC_ALL, OnSynchronizeAll)
    ON_UPDATE_COMMAND_UI(ID_SYNC_ALL, OnUpdateSynchronizeAll)
    ON_COMMAND(ID_SYNC_UPLOAD, OnUpload)
    ON_UPDATE_COMMAND_UI(ID_SYNC_UPLOAD, OnUpdateUpload)
    ON_COMMAND(ID_SYNC_DOWNLOAD, OnDownload)
    ON_UPDATE_COMMAND_UI(ID_SYNC_DOWNLOAD, OnUpdateDownload)
    ON_COMMAND(ID_SYNC_PROPERTIES, OnProperties)
    ON_UPDATE_COMMAND_UI(ID_SYNC_PROPERTIES, OnUpdateProperties)
    ON_COMMAND(ID_SYNC_STOP, OnStop)
    ON_UPDATE_COMMAND_UI(ID_SYNC_STOP, OnUpdateStop)
END_MESSAGE_MAP()

bool SynchronizeFrame::s_failAllocation = false;
// A one-shot switch: the next CreateOperations clears it and fails before it allocates anything.
bool SynchronizeFrame::s_failCreateOperations = false;
// The same for CreateFrameWindow, which then fails without creating a window.
bool SynchronizeFrame::s_failCreateWindow = false;

namespace {

// The three values of the frame state.
enum { kStatusShown, kRowHeight };

CRect ClientOf(CWnd* wnd)
{
    CRect rect;
    ::GetClientRect(wnd->m_hWnd, &rect);
    return rect;
}

}  // namespace

// --- Sessions lent to the operations ------------------------------------------------------------

BOOL SynchronizeCompareSessions::OpenSession(LPCSTR sessionPath, DWORD& handle, ConnectionSession*& session,
                                             FTPConnection*& connection)
{
    // Set before anything can fail, so the caller sees null both when the session cannot be opened
    // and when no connection is parked. TRUE with a null connection means the session is open but
    // the caller has to connect by itself.
    connection = nullptr;
    if (m_table.OpenSession(sessionPath, session, handle) != 0)
        return FALSE;
    // The table parks plain Connection objects. One that is no FTPConnection is put back at once,
    // because after the failed cast nobody else would hold it.
    Connection* parked = m_table.TakeConnection(handle);
    connection = dynamic_cast<FTPConnection*>(parked);
    if (parked != nullptr && connection == nullptr)
        m_table.ReturnConnection(handle, parked);
    return TRUE;
}

void SynchronizeCompareSessions::GiveBack(DWORD handle, FTPConnection* connection)
{
    // Null is accepted, so an operation can give back whatever it holds. After this call the
    // connection belongs to the table, which may already have deleted it, and the caller must not
    // use it again.
    if (connection != nullptr)
        m_table.ReturnConnection(handle, connection);
}

FTPConnection* SynchronizeQueueSessions::TakeConnection(DWORD handle)
{
    // Taking empties the table's slot, so the queue has the connection to itself until
    // ReturnConnection. Null tells the queue that none was available.
    Connection* parked = m_table.TakeConnection(handle);
    auto* connection = dynamic_cast<FTPConnection*>(parked);
    if (parked != nullptr && connection == nullptr)
        m_table.ReturnConnection(handle, parked);
    return connection;
}

void SynchronizeQueueSessions::ReturnConnection(DWORD handle, FTPConnection* connection)
{
    if (connection != nullptr)
        m_table.ReturnConnection(handle, connection);
}

// --- Construction ------------------------------------------------------------------------------

SynchronizeFrame::SynchronizeFrame() : m_compareSessions(m_sessions), m_queueSessions(m_sessions) {}

// The operations are deleted in this body, while the session table they borrow from still exists;
// the members are destroyed only afterwards. Each is detached from its receiver first, so that
// nothing it does while being deleted reaches a view.
SynchronizeFrame::~SynchronizeFrame()
{
    // The queue first: its running transfer (if any) borrows from the table, not from the
    // comparison.
    if (m_queue != nullptr) {
        m_queue->SetListener(nullptr);
        delete m_queue;
    }
    if (m_compare != nullptr) {
        m_compare->SetObserver(nullptr);
        delete m_compare;
    }
}

// Builds the comparison and then the queue, both borrowing from the frame's session table through
// their adapters. It is meant to run once per frame, since it overwrites both pointers. After a
// failure whatever was already built stays in the members, and the destructor frees it.
BOOL SynchronizeFrame::CreateOperations(const SynchronizeProfile& profile)
{
    if (s_failCreateOperations) {
        s_failCreateOperations = false;
        return FALSE;
    }
    m_compare = new (std::nothrow) CompareOperation(&m_compareSessions);
    if (m_compare == nullptr || !m_compare->Create(profile))
        return FALSE;
    m_queue = new (std::nothrow) TransferQueue(&m_queueSessions);
    if (m_queue == nullptr || !m_queue->Create())
        return FALSE;
    // Set only once both operations exist. From here OnClose asks the view to stop instead of
    // closing, until CloseWhenDone clears the flag.
    m_running = TRUE;
    return TRUE;
}

BOOL SynchronizeFrame::CreateFrameWindow()
{
    if (s_failCreateWindow) {
        s_failCreateWindow = false;
        return FALSE;
    }
    // No class name is given because PreCreateWindow fills in the frame's own. The caption is
    // empty for the same reason that the title style is removed there: the view sets it.
    return Create(nullptr, "", WS_CHILD | WS_OVERLAPPEDWINDOW, rectDefault, nullptr, nullptr);
}

BOOL SynchronizeFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!CMDIChildWnd::PreCreateWindow(cs))
        return FALSE;
    // Registered before each creation; a class already registered is as good.
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = FwWindowProcedure;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_SYNCHRONIZE_FRAME));
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    // Win32 takes a system colour in place of a brush only as its index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    // The second synchronize window finds the class registered by the first; that error is
    // accepted, any other stops the creation.
    if (!::RegisterClassA(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return FALSE;
    cs.lpszClass = kClassName;
    cs.style &= ~FWS_ADDTOTITLE;  // the view sets the caption
    return TRUE;
}

int SynchronizeFrame::OnCreate(LPCREATESTRUCTA lpCreateStruct)
{
    // Each failure in this handler returns -1, which makes Windows abandon the creation of the
    // window.
    if (CMDIChildWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!m_toolBar.Create(this) || !m_toolBar.LoadToolBar(IDR_SYNCHRONIZE_TOOLBAR))
        return -1;
    m_toolBar.SetBarStyle(m_toolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    static const UINT panes[] = { ID_SEPARATOR, ID_SEPARATOR };
    // This bar takes the id after AFX_IDW_STATUS_BAR, so that two status bars can live in one
    // frame under different ids.
    if (!m_paneBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR + 1) ||
        !m_paneBar.SetIndicators(panes, 2))
        return -1;
    // The first pane takes the width the second leaves over. SetPaneTexts fills both.
    m_paneBar.SetPaneInfo(0, ID_SEPARATOR, SBPS_STRETCH, 0);
    m_paneBar.SetPaneInfo(1, ID_SEPARATOR, SBPS_NORMAL, 0);
    return 0;
}

BOOL SynchronizeFrame::OnCreateClient(LPCREATESTRUCTA, CCreateContext* pContext)
{
    GlobalConfiguration* config = AppGlobalConfiguration();
    // Without a configuration the pointer stays null, and the defaults below apply: the status
    // line is shown and the list takes three quarters of the height.
    ProfileFrameState* state = config != nullptr ? &config->m_synchronizeExplorerFrameState : nullptr;

    static const UINT indicators[] = { ID_SEPARATOR };
    if (!m_statusLine.Create(this) || !m_statusLine.SetIndicators(indicators, 1))
        return FALSE;
    m_statusLine.SetPaneInfo(0, ID_SEPARATOR, SBPS_STRETCH | SBPS_NOBORDERS, 0);
    // The line is created even when it is to be hidden, so SetStatusText always has a window to
    // write to.
    if (state != nullptr && state->m_values[kStatusShown] == 0)
        m_statusLine.ShowWindow(SW_HIDE);

    CCreateContext context;
    if (pContext != nullptr)
        context = *pContext;
    // Both views are created even if the log was hidden last time, because a static splitter needs
    // a view in each pane. The unwanted row is deleted below, and the 10 x 10 sizes are replaced
    // by SetRowInfo.
    if (!m_panes.CreateStatic(this, 2, 1) ||
        !m_panes.CreateView(0, 0, RUNTIME_CLASS(SynchronizeView), CSize(10, 10), &context) ||
        !m_panes.CreateView(1, 0, RUNTIME_CLASS(DebugView), CSize(10, 10), &context))
        return FALSE;
    // The window handles are kept rather than view pointers. GetListView and GetLogView look them
    // up each time and get null for a view that is gone.
    m_listWindow = m_panes.GetPane(0, 0)->GetSafeHwnd();
    m_logWindow = m_panes.GetPane(1, 0)->GetSafeHwnd();

    const int stored = state != nullptr ? state->m_values[kRowHeight] : 0;
    const CRect client = ClientOf(this);
    // OnDestroy stores -1 for a hidden log, so a negative height means that the log row has to go.
    // Zero means no stored height and keeps the log.
    if (stored < 0) {
        m_panes.DeleteRow(1);
        m_logWindow = nullptr;
        m_logShown = FALSE;
    } else {
        const int height = syncrules::ListRowHeight(stored, client.Height());
        m_panes.SetRowInfo(0, height, 0);
        // With a client height of 400 and nothing stored, the list gets 300 and the log 100. A
        // stored height of 500 would leave less than nothing, so the log row is held at 0.
        m_panes.SetRowInfo(1, client.Height() - height > 0 ? client.Height() - height : 0, 0);
        if (DebugView* log = GetLogView(); log != nullptr && config != nullptr)
            log->SetMaxLines(config->m_logBufferSize.m_value);
    }
    SetActiveView(static_cast<CView*>(m_panes.GetPane(0, 0)));
    return TRUE;
}

SynchronizeView* SynchronizeFrame::GetListView() const
{
    // The handle is looked up in the permanent map and the result is cast, so a destroyed or
    // foreign window gives null. Callers must test for it, as the command handlers below do.
    return m_panes.m_hWnd != nullptr ? dynamic_cast<SynchronizeView*>(CWnd::FromHandlePermanent(m_listWindow)) : nullptr;
}

DebugView* SynchronizeFrame::GetLogView() const
{
    // A hidden log gives null as well, which AppendLogLines takes as a sign to drop its lines.
    return m_logShown && m_panes.m_hWnd != nullptr ? dynamic_cast<DebugView*>(CWnd::FromHandlePermanent(m_logWindow))
                                                   : nullptr;
}

// --- Services for the view ----------------------------------------------------------------------

void SynchronizeFrame::AppendLogLines(const LineEntry* lines, int count)
{
    if (GetLogView() == nullptr || lines == nullptr || count < 1)
        return;
    // Log lines and posted status text share one timer, started only when neither is waiting.
    // Restarting it for each line would keep pushing the flush back while lines arrive steadily.
    if (m_pendingLog.empty() && !m_statusPending)
        SetTimer(kFlushTimer, kFlushPeriod, nullptr);
    for (int i = 0; i < count; ++i) {
        const LineEntry& line = lines[i];
        // A negative length means the text ends at its null character; otherwise exactly that many
        // characters are taken. A null text becomes an empty line.
        const size_t length = line.text == nullptr ? 0 : line.length < 0 ? strlen(line.text) : size_t(line.length);
        // The text is copied, because the flush comes after the caller's buffers may have gone.
        m_pendingLog.push_back({ std::string(line.text != nullptr ? line.text : "", length), line.kind });
    }
}

void SynchronizeFrame::FlushLog()
{
    if (m_pendingLog.empty())
        return;
    if (DebugView* log = GetLogView()) {
        // Lines the pane's limit would drop at once are not handed over.
        const int limit = log->GetStore().GetMaxLines();
        // With a limit of 1000 and 1500 lines waiting, first is 500 and the last 1000 are handed
        // over. A limit of 0 or less hands over all of them.
        const size_t first =
            limit > 0 && m_pendingLog.size() > size_t(limit) ? m_pendingLog.size() - size_t(limit) : 0;
        std::vector<LineEntry> entries(m_pendingLog.size() - first);
        for (size_t i = 0; i < entries.size(); ++i) {
            // The entries only point into m_pendingLog, so it must not change until AppendLines
            // has returned.
            entries[i].text = m_pendingLog[first + i].text.c_str();
            entries[i].length = static_cast<int>(m_pendingLog[first + i].text.size());
            entries[i].kind = m_pendingLog[first + i].kind;
        }
        log->AppendLines(entries.data(), static_cast<int>(entries.size()));
    }
    // Also reached without a log pane, so waiting lines do not pile up for a log that is hidden.
    m_pendingLog.clear();
}

void SynchronizeFrame::FlushPending()
{
    FlushLog();
    // SetStatusText clears the waiting flag itself.
    if (m_statusPending)
        SetStatusText(m_pendingStatus);
}

void SynchronizeFrame::OnTimer(UINT_PTR id)
{
    if (id != kFlushTimer) {
        CMDIChildWnd::OnTimer(id);
        return;
    }
    // Stopped before the flush, which makes the timer fire once per batch. The next line or status
    // text after the flush starts it again.
    KillTimer(kFlushTimer);
    FlushPending();
}

void SynchronizeFrame::SetStatusText(LPCSTR text)
{
    // A text set directly replaces one still waiting; otherwise the timer would later put the
    // older text over it.
    m_statusPending = false;
    if (m_statusLine.m_hWnd == nullptr)
        return;
    m_statusLine.SetPaneText(0, text != nullptr ? text : "");
    // Painted at once, so the text appears even if the caller keeps the thread busy afterwards.
    m_statusLine.UpdateWindow();
}

void SynchronizeFrame::PostStatusText(LPCSTR text)
{
    // Only the latest text is kept, so a quick series of posts costs one repaint per timer period.
    m_pendingStatus = text != nullptr ? text : "";
    // Tested before the flag is set below; the other way round the timer would never be started
    // from here.
    if (!m_statusPending && m_pendingLog.empty())
        SetTimer(kFlushTimer, kFlushPeriod, nullptr);
    m_statusPending = true;
}

void SynchronizeFrame::SetPaneTexts(LPCSTR first, LPCSTR second)
{
    if (m_paneBar.m_hWnd == nullptr)
        return;
    m_paneBar.SetPaneText(0, first != nullptr ? first : "");
    m_paneBar.SetPaneText(1, second != nullptr ? second : "");
}

void SynchronizeFrame::CloseWhenDone()
{
    // Cleared first, so that the close posted below passes the test in OnClose and does not ask
    // the view to stop again.
    m_running = FALSE;
    // Posted rather than sent, so the caller returns before its window is destroyed.
    PostMessage(WM_CLOSE, 0, 0);
}

// --- Closing ------------------------------------------------------------------------------------

void SynchronizeFrame::OnClose()
{
    // While the operations may run, the request only becomes a stop with closing set, and the
    // window stays open. The real close comes with the message from CloseWhenDone. If the list
    // view is gone there is nobody to ask, and the window closes directly.
    if (m_running) {
        if (SynchronizeView* view = GetListView()) {
            view->Stop(TRUE);
            return;
        }
    }
    if (GlobalConfiguration* config = AppGlobalConfiguration()) {
        WINDOWPLACEMENT placement = {};
        // GetWindowPlacement needs the length filled in beforehand.
        placement.length = sizeof placement;
        if (::GetWindowPlacement(m_hWnd, &placement)) {
            config->m_synchronizeWindowPlacement.m_placement = placement;
            // The text form is brought up to date together with the structure, so both describe
            // the same placement.
            config->m_synchronizeWindowPlacement.m_text.m_value = config->m_synchronizeWindowPlacement.Format();
        }
    }
    CMDIChildWnd::OnClose();
}

// TRUE means that no synchronize window has anything to stop. FALSE means that at least one is
// still stopping; each of those is asked to close and posts WM_CLOSE to the main frame from its
// OnDestroy.
BOOL SynchronizeFrame::StopAllForExit(CMDIFrameWnd* mainFrame)
{
    if (mainFrame == nullptr || mainFrame->m_hWndMDIClient == nullptr)
        return TRUE;
    BOOL none = TRUE;
    for (HWND child = ::GetWindow(mainFrame->m_hWndMDIClient, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        // Other kinds of child windows give null here and are skipped.
        auto* frame = dynamic_cast<SynchronizeFrame*>(CWnd::FromHandlePermanent(child));
        SynchronizeView* view = frame != nullptr ? frame->GetListView() : nullptr;
        if (view == nullptr || !view->CanStop())
            continue;
        none = FALSE;
        // A repeated exit request finds the flag set and does not post a second close to the same
        // window. The close is posted, not sent, so the chain of siblings does not change during
        // the walk.
        if (!frame->m_closeMainAfter) {
            frame->m_closeMainAfter = TRUE;
            frame->PostMessage(WM_CLOSE, 0, 0);
        }
    }
    return none;
}

void SynchronizeFrame::OnDestroy()
{
    // Continues the exit that StopAllForExit held up. Posting lets this window finish its
    // destruction before the main frame handles the message.
    if (m_closeMainAfter) {
        if (CMDIFrameWnd* mainFrame = GetMDIFrame())
            mainFrame->PostMessage(WM_CLOSE, 0, 0);
    }
    // The views go after this: the operations must not report to them any more.
    if (m_compare != nullptr)
        m_compare->SetObserver(nullptr);
    if (m_queue != nullptr)
        m_queue->SetListener(nullptr);
    if (GlobalConfiguration* config = AppGlobalConfiguration()) {
        ProfileFrameState& state = config->m_synchronizeExplorerFrameState;
        int height = -1, minimum = 0;
        // The row height is read while the splitter still exists, before the base class handler
        // runs.
        if (m_logShown && m_panes.m_hWnd != nullptr)
            m_panes.GetRowInfo(0, height, minimum);
        // A hidden log is stored as -1, which OnCreateClient reads as a request to remove the row.
        state.m_values[kRowHeight] = m_logShown ? height : -1;
        // The style bit is read instead of calling IsWindowVisible, which would also report a
        // shown line as hidden whenever a parent window is hidden.
        state.m_values[kStatusShown] =
            m_statusLine.m_hWnd != nullptr && (::GetWindowLongA(m_statusLine.m_hWnd, GWL_STYLE) & WS_VISIBLE) ? 1 : 0;
        state.m_text.m_value = state.Format();
    }
    CMDIChildWnd::OnDestroy();
}

// --- Commands -----------------------------------------------------------------------------------

void SynchronizeFrame::OnToggleLog()
{
    // Lines that are waiting go to the pane before it may be deleted.
    FlushLog();
    if (m_logShown) {
        // The list is made active first; otherwise the frame would keep the log as its active view
        // after its window is destroyed.
        if (GetActiveView() == m_panes.GetPane(1, 0))
            SetActiveView(static_cast<CView*>(m_panes.GetPane(0, 0)));
        m_panes.DeleteRow(1);
        m_logWindow = nullptr;
    } else {
        GlobalConfiguration* config = AppGlobalConfiguration();
        const CRect client = ClientOf(&m_panes);
        const int stored = config != nullptr ? config->m_synchronizeExplorerFrameState.m_values[kRowHeight] : 0;
        // The height comes from the configuration. A log that was hidden at the last close has -1
        // there, so the list gets three quarters.
        const int height = syncrules::ListRowHeight(stored, client.Height());
        CCreateContext context;
        // If the row cannot be added, the handler returns before the flag changes, and the log
        // still counts as hidden.
        if (!m_panes.AppendRow(RUNTIME_CLASS(DebugView), client.Height() - height > 0 ? client.Height() - height : 0,
                               &context))
            return;
        m_logWindow = m_panes.GetPane(1, 0)->GetSafeHwnd();
        if (auto* log = dynamic_cast<DebugView*>(m_panes.GetPane(1, 0))) {
            if (config != nullptr)
                log->SetMaxLines(config->m_logBufferSize.m_value);
            // The pane joins a window that is already running, so its initial update is called by
            // hand.
            log->OnInitialUpdate();
        }
        m_panes.SetRowInfo(0, height, 0);
        m_panes.RecalcLayout();
    }
    // Changed last, after both branches have succeeded. GetLogView depends on it, which is why the
    // new pane is reached through the splitter above.
    m_logShown = !m_logShown;
}

void SynchronizeFrame::OnUpdateToggleLog(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_logShown ? 1 : 0);
}

void SynchronizeFrame::OnSynchronizeAll()
{
    if (SynchronizeView* view = GetListView())
        view->SynchronizeAll(syncrules::kMaskAll);
}

void SynchronizeFrame::OnUpdateSynchronizeAll(CCmdUI* pCmdUI)
{
    SynchronizeView* view = GetListView();
    // Asks with the same mask as the command, so the button is enabled for the same rows it would
    // act on.
    pCmdUI->Enable(view != nullptr && view->CanSynchronizeAll(syncrules::kMaskAll));
}

void SynchronizeFrame::OnUpload()
{
    // Forced direction 2 copies source to target even where the target is newer; target-only rows
    // get no direction.
    if (SynchronizeView* view = GetListView())
        view->SynchronizeSelected(2);
}

void SynchronizeFrame::OnUpdateUpload(CCmdUI* pCmdUI)
{
    SynchronizeView* view = GetListView();
    pCmdUI->Enable(view != nullptr && view->CanSynchronizeSelected(2));
}

void SynchronizeFrame::OnDownload()
{
    // Forced direction 3 copies target to source; here the source-only rows get none.
    if (SynchronizeView* view = GetListView())
        view->SynchronizeSelected(3);
}

void SynchronizeFrame::OnUpdateDownload(CCmdUI* pCmdUI)
{
    SynchronizeView* view = GetListView();
    pCmdUI->Enable(view != nullptr && view->CanSynchronizeSelected(3));
}

void SynchronizeFrame::OnProperties()
{
    if (SynchronizeView* view = GetListView())
        view->ShowSelectedProperties();
}

void SynchronizeFrame::OnUpdateProperties(CCmdUI* pCmdUI)
{
    SynchronizeView* view = GetListView();
    pCmdUI->Enable(view != nullptr && view->CanShowSelectedProperties());
}

void SynchronizeFrame::OnStop()
{
    // FALSE stops the operations but leaves the window open, while OnClose passes TRUE.
    if (SynchronizeView* view = GetListView())
        view->Stop(FALSE);
}

void SynchronizeFrame::OnUpdateStop(CCmdUI* pCmdUI)
{
    SynchronizeView* view = GetListView();
    // The same question decides in StopAllForExit whether this window holds up the exit.
    pCmdUI->Enable(view != nullptr && view->CanStop());
}
