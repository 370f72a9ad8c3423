// TransferOperationBase: the abstract transfer operation.
//
// A transfer runs on the user-interface thread as a chain of small steps. Each step posts the
// next one to the operation's hidden OperationSink window ("Transfer Sink") (messages below), and the connections'
// callbacks arrive in between. The operation reports to an OperationObserver. Timers of the
// sink, 500 ms each:
//   1  progress: started by StartProgress; each tick updates the elapsed time and, while the
//      operation is closing, runs a closing step
//   2  closing: started by BeginClosing when timer 1 is not running; each tick a closing step
//      (when it cannot be made, WM_CLOSE_STEP messages take its place, posted again after each
//      step until the operation has finished)
//   3  drag wait: a prompt that must wait until a drag and drop has ended (WaitForDragToEnd)
// Finish runs once, however many WM_FINISH messages were queued.
//
// Calling order for an owner: construct, Create (FALSE: discard it), SetObserver, Start; the
// operation ends with OperationFinished from Finish, and the owner then deletes it. Deleting it
// from inside that notification is safe (the sink's deferred destruction).
#pragma once

#include <windows.h>

#include <memory>

#include "framework/cstring.h"
#include "framework/oledate.h"
#include "ftp/connection.h"
#include "operation_observer.h"
#include "operation_sink.h"
#include "report_pacer.h"
#include "transfer_request.h"

class ConnectionSession;
class FTPConnection;
class OperationSink;

// Connecting a session for an operation (the transfer operations and the compare operation).
// The session's connection in `connection` is connected, one made when there is none, and the
// operation's callback installed on it; the login's first result (FTP_PENDING while it goes on,
// the rest arriving as event 0).
FtpResult ConnectOperationSession(ConnectionSession *session, FTPConnection *&connection, ConnectionCallback callback,
                                  DWORD_PTR context);
// Login progress: TRUE for a result that only reports how the login goes, with the status text
// to show (empty for none); FALSE for the end of a login (success, cancel, failure) and for
// FTP_S_CONNECTED, whose text depends on the operation.
BOOL LoginProgressText(FtpResult result, const ConnectionSession *session, CString &text);
// A connection an operation hands back at its end must be settled (FTPConnection::IsSettled):
// one that a cancel left logging in, awaiting a reply (the late 226 or 426 of an aborted
// transfer) or holding a data connection is closed and destroyed here, and the slot emptied, so
// that its owner connects anew instead of reading that reply as the answer to its next command.
void DropUnsettledConnection(FTPConnection *&connection);

class TransferOperationBase : private OperationSinkClient {
public:
    enum {
        WM_NEXT_ITEM = WM_USER + 1,
        WM_FINISH = WM_USER + 2,
        WM_CLOSE_STEP = WM_USER + 8,
        WM_START_FILE = WM_USER + 9,
        WM_ENTER_DIRECTORY = WM_USER + 10,
        WM_OPERATION_STEP = WM_USER + 11,   // a step of the operation's own (OnOperationStep)
    };
    enum { TIMER_PROGRESS = 1, TIMER_CLOSING = 2, TIMER_DRAG_WAIT = 3 };
    static const UINT TimerPeriod = 500;
    // Prompts that wait for a drag and drop to end.
    enum { PROMPT_NONE = 0, PROMPT_TRANSFER_TYPE = 1, PROMPT_REPLACE = 2 };
    // Results of OperationFinished.
    enum { RESULT_COMPLETED = 0, RESULT_CANCELLED = 1, RESULT_FAILED = 2 };

    TransferOperationBase();
    virtual ~TransferOperationBase();
    TransferOperationBase(const TransferOperationBase &) = delete;
    TransferOperationBase &operator=(const TransferOperationBase &) = delete;

    // Statistics, read by the observer on UpdateProgress.
    virtual COleDateTimeSpan GetElapsedTime() const;
    virtual double GetTransferSeconds() const;
    // Bytes moved per transfer second; 0.0 before any transfer time.
    virtual double GetBytesPerSecond() const;
    virtual DWORD GetTotalBytes() const { return DWORD(m_totalBytes); }
    virtual DWORD GetBytesDone() const { return DWORD(m_bytesDone); }
    virtual DWORD GetFileSize() const { return DWORD(m_fileSize); }
    virtual DWORD GetFileBytesDone() const { return DWORD(m_fileBytesDone); }
    virtual DWORD GetFilesDone() const { return m_filesDone; }
    virtual DWORD GetTotalFiles() const { return m_totalFiles; }
    virtual DWORD GetFilesSkipped() const { return m_filesSkipped; }
    // Files and folders the server refused (not opened, not made); the operation goes on past
    // them and still completes.
    virtual DWORD GetItemsRefused() const { return m_itemsRefused; }
    // The byte counts whole (the 32-bit getters above cannot count past 4 GiB).
    virtual ULONGLONG GetTotalBytes64() const { return m_totalBytes; }
    virtual ULONGLONG GetBytesDone64() const { return m_bytesDone; }
    virtual ULONGLONG GetFileSize64() const { return m_fileSize; }
    virtual ULONGLONG GetFileBytesDone64() const { return m_fileBytesDone; }
    // 3 when the bytes pass through this program (per-file statistics exist).
    virtual int GetTransferMode() const { return 3; }
    virtual CString GetSourceDetail() const { return CString(); }

    // Keeps the request and makes the sink window; FALSE when the window cannot be made.
    // Overriders call it first.
    virtual BOOL Create(const TransferOperationRequest &request);
    // The observer is told through the pacer (report_pacer.h): m_observer is the pacer while
    // there is an observer, else null.
    virtual void SetObserver(OperationObserver *observer)
    {
        m_pacer.SetTarget(observer);
        m_observer = observer != nullptr ? &m_pacer : nullptr;
    }
    virtual BOOL Start() = 0;
    virtual void Cancel() = 0;

    // The steps, driven by the sink.
    virtual void OnNextItem(LPARAM argument) = 0;
    virtual void OnEnterDirectory(LPARAM argument) = 0;
    virtual void EndListing() = 0;
    virtual void OnStartFile(LPARAM restartOffset) = 0;
    virtual void OnOperationStep(LPARAM argument) { (void)argument; }
    virtual void EndTransfers() = 0;
    // Ends the operation: rebuilds the request and calls OperationFinished (see ReportFinished).
    virtual void Finish() = 0;
    virtual void OnCloseStep() = 0;
    // Timers 1-3 as described above; overriders handle their own and pass the rest on.
    virtual void OnTimer(UINT_PTR id);

    // The sink's entry points: Finish at most once; a closing step that re-posts itself until
    // the operation has finished.
    void HandleFinishMessage();
    void HandleCloseStepMessage();
    // The sink's messages and timers, to the steps above.
    void OnSinkMessage(UINT message, LPARAM argument) override;
    void OnSinkTimer(UINT_PTR id) override { OnTimer(id); }

    OperationObserver *GetObserver() const { return m_pacer.GetTarget(); }
    BOOL IsFinished() const { return m_finished; }
    BOOL IsClosing() const { return m_closing; }
    // The timers that run now (for the owner's and tests' questions).
    BOOL IsTimerRunning(UINT_PTR id) const;
    int GetPendingPrompt() const { return m_pendingPrompt; }
    // Message boxes open now; the operation neither advances nor finishes while above 0.
    LONG m_openPrompts = 0;

protected:
    // Starts timer 1 and the elapsed time.
    BOOL StartProgress();
    // Switches to the closing steps: timer 1 when it runs, else timer 2, else WM_CLOSE_STEP.
    void BeginClosing();
    // The closing steps on posted WM_CLOSE_STEP messages (the fallback when no timer can be had).
    void BeginClosingByMessages();
    // Posts a step to the sink.
    BOOL PostStep(UINT message, LPARAM argument = 0);
    // While the application's drag flag is set, the prompt is held back: timer 3 runs, the
    // observer is asked to flash, and the prompt is entered again once the drag has ended
    // (ResumePrompt). TRUE when the prompt was held back.
    BOOL WaitForDragToEnd(int prompt, LPARAM argument = 0);
    // Enters a held-back prompt again: the transfer-type prompt by posting WM_START_FILE with
    // its argument; the replace prompt is the concrete operation's to resume.
    virtual void ResumePrompt(int prompt, LPARAM argument);
    // Calls OperationFinished with the record and the result (1 while a cancel is in progress,
    // else m_result).
    void ReportFinished(const TransferOperationRequest &record);

    // Counting, for the statistics.
    void AddTransferTime(ULONGLONG milliseconds) { m_transferMilliseconds += milliseconds; }

    TransferOperationRequest m_request;
    ReportPacer m_pacer;
    OperationObserver *m_observer = nullptr;
    OperationSink *m_sink = nullptr;
    int m_result = RESULT_COMPLETED;
    BOOL m_cancelling = FALSE;
    ULONGLONG m_totalBytes = 0, m_bytesDone = 0, m_bytesMoved = 0, m_fileSize = 0, m_fileBytesDone = 0;
    DWORD m_filesDone = 0, m_totalFiles = 0, m_filesSkipped = 0;
    DWORD m_itemsRefused = 0;

    // Expires when the operation is deleted: a step that called out (the owner may delete the
    // operation from inside a notification) checks it before it goes on.
    std::shared_ptr<int> m_life = std::make_shared<int>(0);

    // Starts one of the sink's timers; FALSE when it cannot be had (the callers then carry on
    // without it).
    virtual BOOL SetSinkTimer(UINT_PTR id);

private:
    void KillSinkTimer(UINT_PTR id);

    ULONGLONG m_startTick = 0;
    ULONGLONG m_transferMilliseconds = 0;
    BOOL m_finished = FALSE;
    BOOL m_closing = FALSE;
    BOOL m_closeStepsByMessage = FALSE;
    ULONGLONG m_lastCloseStepTick = 0;   // the last closing step run by a message
    UINT m_runningTimers = 0;   // bit n: timer n runs
    int m_pendingPrompt = PROMPT_NONE;
    LPARAM m_pendingArgument = 0;
};
