// TransferOperationBase (see transfer_operation.h).
#include "transfer_operation.h"


#include "connection_session.h"
#include "ftp_connection.h"
#include "ops_strings.h"

#include "appcontext/app_context.h"

#include <new>

TransferOperationBase::TransferOperationBase() = default;

TransferOperationBase::~TransferOperationBase()
{
    OperationSink::Destroy(m_sink);
}

void TransferOperationBase::OnSinkMessage(UINT message, LPARAM argument)
{
    switch (message) {
    case WM_NEXT_ITEM: OnNextItem(argument); break;
    case WM_FINISH: HandleFinishMessage(); break;
    case WM_CLOSE_STEP: HandleCloseStepMessage(); break;
    case WM_START_FILE: OnStartFile(argument); break;
    case WM_ENTER_DIRECTORY: OnEnterDirectory(argument); break;
    case WM_OPERATION_STEP: OnOperationStep(argument); break;
    default: break;
    }
}

COleDateTimeSpan TransferOperationBase::GetElapsedTime() const
{
    if (m_startTick == 0)
        return COleDateTimeSpan(0.0);
    return COleDateTimeSpan(double(GetTickCount64() - m_startTick) / (24.0 * 3600.0 * 1000.0));
}

double TransferOperationBase::GetTransferSeconds() const
{
    return double(m_transferMilliseconds) / 1000.0;
}

double TransferOperationBase::GetBytesPerSecond() const
{
    double seconds = GetTransferSeconds();
    return seconds > 0.0 ? double(m_bytesMoved) / seconds : 0.0;
}

BOOL TransferOperationBase::Create(const TransferOperationRequest &request)
{
    m_request = request;
    if (!m_sink) {
        m_sink = new (std::nothrow) OperationSink(this, "Transfer Sink");
        if (!m_sink)
            return FALSE;
    }
    return m_sink->m_hWnd != nullptr || m_sink->CreateSink();
}

BOOL TransferOperationBase::SetSinkTimer(UINT_PTR id)
{
    if (!m_sink || !m_sink->m_hWnd || !m_sink->SetTimer(id, TimerPeriod, nullptr))
        return FALSE;
    m_runningTimers |= 1u << id;
    return TRUE;
}

void TransferOperationBase::KillSinkTimer(UINT_PTR id)
{
    if ((m_runningTimers & (1u << id)) && m_sink && m_sink->m_hWnd)
        m_sink->KillTimer(id);
    m_runningTimers &= ~(1u << id);
}

BOOL TransferOperationBase::IsTimerRunning(UINT_PTR id) const
{
    return (m_runningTimers & (1u << id)) != 0;
}

BOOL TransferOperationBase::StartProgress()
{
    m_startTick = GetTickCount64();
    return SetSinkTimer(TIMER_PROGRESS);
}

BOOL TransferOperationBase::PostStep(UINT message, LPARAM argument)
{
    return m_sink && m_sink->m_hWnd && m_sink->PostMessage(message, 0, argument);
}

void TransferOperationBase::BeginClosing()
{
    if (m_closing || m_finished)
        return;
    m_closing = TRUE;
    if (IsTimerRunning(TIMER_PROGRESS) || SetSinkTimer(TIMER_CLOSING))
        return;
    BeginClosingByMessages();
}

void TransferOperationBase::BeginClosingByMessages()
{
    // No timer to be had: the closing steps run on posted messages.
    m_closing = TRUE;
    m_closeStepsByMessage = TRUE;
    PostStep(WM_CLOSE_STEP);
}

/*
 * HandleCloseStepMessage: one closing step. The fallback for a missing timer posts the next
 * step after this one, and tries for the closing timer again first, so the steps keep their
 * pace once a timer can be had; nothing is posted once the operation has finished. The steps
 * keep the timer's pace too: a step that comes sooner waits for the rest of the period, or for
 * the thread's next message, before it is posted again (posted at once, the steps kept the
 * thread busy for nothing).
 */
void TransferOperationBase::HandleCloseStepMessage()
{
    if (m_finished)
        return;
    std::weak_ptr<int> alive = m_life;
    ULONGLONG now = GetTickCount64();
    if (now - m_lastCloseStepTick >= TimerPeriod) {
        m_lastCloseStepTick = now;
        OnCloseStep();
        if (alive.expired() || m_finished || !m_closeStepsByMessage)
            return;
        if (SetSinkTimer(TIMER_CLOSING)) {
            m_closeStepsByMessage = FALSE;
            return;
        }
    } else {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(TimerPeriod - (now - m_lastCloseStepTick)), QS_ALLINPUT);
    }
    PostStep(WM_CLOSE_STEP);
}

void TransferOperationBase::HandleFinishMessage()
{
    // Several WM_FINISH may be queued (each path to the end posts one): the first ends it.
    if (m_finished || m_openPrompts > 0)
        return;
    m_finished = TRUE;
    m_closeStepsByMessage = FALSE;
    KillSinkTimer(TIMER_PROGRESS);
    KillSinkTimer(TIMER_CLOSING);
    KillSinkTimer(TIMER_DRAG_WAIT);
    Finish();   // may delete the operation: nothing of it is touched afterwards
}

void TransferOperationBase::ReportFinished(const TransferOperationRequest &record)
{
    int result = m_cancelling ? RESULT_CANCELLED : m_result;
    if (m_observer)
        m_observer->OperationFinished(record, result);
}

BOOL TransferOperationBase::WaitForDragToEnd(int prompt, LPARAM argument)
{
    if (!IsAppDragInProgress())
        return FALSE;
    // Without its timer nothing would ever end the wait: the prompt is shown now instead.
    if (!SetSinkTimer(TIMER_DRAG_WAIT))
        return FALSE;
    m_pendingPrompt = prompt;
    m_pendingArgument = argument;
    if (m_observer)
        m_observer->RequestAttention(TRUE);
    return TRUE;
}

void TransferOperationBase::ResumePrompt(int prompt, LPARAM argument)
{
    if (prompt == PROMPT_TRANSFER_TYPE)
        PostStep(WM_START_FILE, argument);
}

void TransferOperationBase::OnTimer(UINT_PTR id)
{
    std::weak_ptr<int> alive = m_life;
    switch (id) {
    case TIMER_PROGRESS:
        if (m_observer)
            m_observer->UpdateElapsed();
        if (!alive.expired() && m_closing && !m_finished)
            OnCloseStep();
        break;
    case TIMER_CLOSING:
        if (!m_finished)
            OnCloseStep();
        break;
    case TIMER_DRAG_WAIT: {
        if (IsAppDragInProgress()) {
            if (m_observer)
                m_observer->RequestAttention(TRUE);
            break;
        }
        KillSinkTimer(TIMER_DRAG_WAIT);
        int prompt = m_pendingPrompt;
        m_pendingPrompt = PROMPT_NONE;
        if (m_observer)
            m_observer->RequestAttention(FALSE);
        if (!alive.expired() && prompt != PROMPT_NONE)
            ResumePrompt(prompt, m_pendingArgument);
        break;
    }
    default:
        break;
    }
}

// --- connecting ---

FtpResult ConnectOperationSession(ConnectionSession *session, FTPConnection *&connection, ConnectionCallback callback,
                                  DWORD_PTR context)
{
    ::Connection *slot = connection;
    FtpResult result = session->EnsureConnected(&slot, callback, context);
    connection = static_cast<FTPConnection *>(slot);
    if (connection)
        connection->SetCallback(context, callback);
    return result;
}

void DropUnsettledConnection(FTPConnection *&connection)
{
    // A connection that is not connected (its connect failed) owes no reply: it goes back.
    if (!connection || connection->IsSettled() || (!connection->IsConnected() && !connection->IsLoggingIn()))
        return;
    connection->SetCallback(0, nullptr);
    connection->Disconnect(1);
    delete connection;
    connection = nullptr;
}

BOOL LoginProgressText(FtpResult result, const ConnectionSession *session, CString &text)
{
    UINT id = 0;
    switch (result) {
    case FTP_S_WAITING_TO_RETRY: id = IDS_S2S_WAITING_TO_RETRY; break;
    case FTP_E_LOOKUP_PENDING: id = IDS_S2S_RESOLVING; break;
    case FTP_E_CONNECT_PENDING:
        text.Format(IDS_S2S_CONNECTING_TO, session ? static_cast<LPCSTR>(session->m_configuration.m_hostAddress) : "");
        return TRUE;
    case FTP_S_LOGGED_IN: id = IDS_S2S_LOGGED_IN; break;
    case FTP_S_SYSTEM_QUERY: id = IDS_S2S_SYSTEM_QUERY; break;
    case FTP_S_SYSTEM_KNOWN: id = IDS_S2S_SYSTEM_KNOWN; break;
    case FTP_S_UMASK_SENT: id = IDS_S2S_UMASK_SENT; break;
    case FTP_S_UMASK_DONE: id = IDS_S2S_UMASK_DONE; break;
    case FTP_S_LOGIN_SENT:
    case FTP_S_DIRECTORY_STATUS:
    case FTP_PENDING:
        text.Empty();
        return TRUE;
    default:
        return FALSE;
    }
    text.LoadString(id);
    return TRUE;
}
