// SynchronizeFrame: the MDI child window of one synchronize run. It owns the run's session
// table, its compare operation and its transfer queue (both borrow connections from the table),
// and shows a toolbar, a two-row splitter (the SynchronizeView list above, a DebugView log pane
// below, which Toggle Log Window removes and makes again), the status line of the operations and
// a second status bar with the focused row's source and target paths.
//
// Stored state: "Synchronize ExplorerFrame State" (status line shown; list row height, 0 or
// less three quarters of the client height when shown, -1 with the log row hidden) read when the
// client area is made and written when the window is destroyed; "Synchronize Window Placement"
// written when the window closes.
//
// Closing while running asks the view to stop with closing set; the view closes the frame
// (CloseWhenDone) once the comparison and the queue have both stopped.
#pragma once

#include "ftp/ops/compare_operation.h"
#include "framework/mdi.h"
#include "framework/splitter.h"
#include "framework/statusbar.h"
#include "framework/toolbar.h"
#include "ftp/line_splitter.h"
#include "open_session_table.h"
#include "pane_status_bar.h"
#include "ftp/ops/transfer_queue.h"

#include <string>
#include <vector>

class DebugView;
class SynchronizeView;

// The session table as the compare operation and the transfer queue borrow from it.
class SynchronizeCompareSessions : public CompareSessions
{
public:
    explicit SynchronizeCompareSessions(OpenSessionTable& table) : m_table(table) {}
    ConnectionSession* LookupSession(DWORD handle) override { return m_table.LookupSession(handle); }
    BOOL OpenSession(LPCSTR sessionPath, DWORD& handle, ConnectionSession*& session,
                     FTPConnection*& connection) override;
    void GiveBack(DWORD handle, FTPConnection* connection) override;

private:
    OpenSessionTable& m_table;
};

class SynchronizeQueueSessions : public TransferQueueSessions
{
public:
    explicit SynchronizeQueueSessions(OpenSessionTable& table) : m_table(table) {}
    ConnectionSession* LookupSession(DWORD handle) override { return m_table.LookupSession(handle); }
    FTPConnection* TakeConnection(DWORD handle) override;
    void ReturnConnection(DWORD handle, FTPConnection* connection) override;

private:
    OpenSessionTable& m_table;
};

class SynchronizeFrame : public CMDIChildWnd
{
    DECLARE_DYNCREATE(SynchronizeFrame)
public:
    static constexpr const char* kClassName = "File Synchronize Frame";
    // The kept log lines and status text are handed over by this timer.
    enum { kFlushTimer = 1, kFlushPeriod = 200 };

    SynchronizeFrame();
    ~SynchronizeFrame() override;

    // The compare operation over the session table, initialised with the profile, then the
    // transfer queue and its sink window; sets running. FALSE when any step fails.
    BOOL CreateOperations(const SynchronizeProfile& profile);
    // The window in the main frame's MDI client, hidden until InitialUpdateFrame.
    BOOL CreateFrameWindow();

    // Kept and handed to the log pane in one batch a fifth of a second later (each append
    // scrolls and repaints the pane: one line at a time costs milliseconds).
    void AppendLogLines(const LineEntry* lines, int count);
    void FlushLog();
    // The status line's text, painted at once.
    void SetStatusText(LPCSTR text);
    // The operations' status texts: they change per folder and entry, and painting each costs
    // milliseconds, so the last one is shown with the kept log lines.
    void PostStatusText(LPCSTR text);
    // Hands over the kept log lines and status text now.
    void FlushPending();
    void SetPaneTexts(LPCSTR first, LPCSTR second);
    // Clears running and posts itself a close.
    void CloseWhenDone();

    CompareOperation* GetCompareOperation() const { return m_compare; }
    TransferQueue* GetTransferQueue() const { return m_queue; }
    OpenSessionTable& GetSessionTable() { return m_sessions; }
    SynchronizeView* GetListView() const;
    DebugView* GetLogView() const;
    BOOL IsLogShown() const { return m_logShown; }
    BOOL IsRunning() const { return m_running; }
    // Quitting the application: every synchronize window of the main frame with a comparison or
    // transfer under way is asked to stop and close, and asks the main frame to close again once
    // it has gone. TRUE when none runs (the quit may go on).
    static BOOL StopAllForExit(CMDIFrameWnd* mainFrame);
    CStatusBar& GetStatusLine() { return m_statusLine; }
    PaneStatusBar& GetPaneBar() { return m_paneBar; }
    CToolBar& GetToolBar() { return m_toolBar; }
    CSplitterWnd& GetSplitter() { return m_panes; }

    // Tests: the next allocation (by the application), CreateOperations or CreateFrameWindow
    // fails.
    static bool s_failAllocation;
    static bool s_failCreateOperations;
    static bool s_failCreateWindow;

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCTA lpcs, CCreateContext* pContext) override;
    int OnCreate(LPCREATESTRUCTA lpCreateStruct);
    void OnClose();
    void OnDestroy();
    void OnTimer(UINT_PTR id);

    void OnToggleLog();
    void OnUpdateToggleLog(CCmdUI* pCmdUI);
    void OnSynchronizeAll();
    void OnUpdateSynchronizeAll(CCmdUI* pCmdUI);
    void OnUpload();
    void OnUpdateUpload(CCmdUI* pCmdUI);
    void OnDownload();
    void OnUpdateDownload(CCmdUI* pCmdUI);
    void OnProperties();
    void OnUpdateProperties(CCmdUI* pCmdUI);
    void OnStop();
    void OnUpdateStop(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    OpenSessionTable m_sessions;
    SynchronizeCompareSessions m_compareSessions;
    SynchronizeQueueSessions m_queueSessions;
    CSplitterWnd m_panes;
    CompareOperation* m_compare = nullptr;
    TransferQueue* m_queue = nullptr;
    CToolBar m_toolBar;
    CStatusBar m_statusLine;
    PaneStatusBar m_paneBar;
    BOOL m_logShown = TRUE;
    // The panes' windows, kept when made: the splitter finds a pane by a child-window search,
    // which under Wine asks the server each time, and the log pane is reached once per log line.
    HWND m_listWindow = nullptr;
    HWND m_logWindow = nullptr;
    BOOL m_running = TRUE;
    BOOL m_closeMainAfter = FALSE;  // a quit waits for this window's stop
    struct PendingLine
    {
        std::string text;
        int kind;
    };
    std::vector<PendingLine> m_pendingLog;
    CString m_pendingStatus;
    bool m_statusPending = false;
};
