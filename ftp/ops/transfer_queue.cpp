// TransferQueue (see transfer_queue.h).
#include "transfer_queue.h"

#include "file_transfer_operation.h"
#include "file_transfer_support.h"
#include "ftp_connection.h"
#include "ops_strings.h"
#include "server_transfer_operation.h"

// Runs queued transfers one at a time, driven by messages the queue posts to its own sink window.
// Create has to succeed before the first Add or Start, because the post needs that window.
// StartNext then borrows connections, builds an operation for the head request and starts it.
// OperationFinished returns the connections, drops the request and posts again, so the next
// operation starts from the message loop and not inside the previous one's call stack. m_idle,
// m_current and m_operation carry the state between these steps.
void TransferQueue::OnSinkMessage(UINT message, LPARAM argument)
{
    if (message == WM_START_NEXT)
        StartNext(argument);
}

TransferQueue::TransferQueue(TransferQueueSessions *sessions) : m_sessions(sessions) {}

TransferQueue::~TransferQueue()
{
    // The window goes first, so a start message still in its queue cannot reach a half-destroyed
    // object.
    if (m_sink) {
        m_sink->DestroyWindow();
        delete m_sink;
    }
    if (m_operation) {
        // Destroyed mid-request: the operation must not report into a queue being torn down.
        m_operation->SetObserver(nullptr);
        delete m_operation;
        m_operation = nullptr;
    }
    FreeItemArrays();
}

BOOL TransferQueue::Create()
{
    if (m_sink)
        return TRUE;
    m_sink = new TransferQueueSink(this, "Transfer Queue Sink");
    if (!m_sink->CreateSink()) {
        delete m_sink;
        m_sink = nullptr;
        return FALSE;
    }
    return TRUE;
}

void TransferQueue::PostStart()
{
    if (m_sink && m_sink->GetSafeHwnd())
        m_sink->PostMessage(WM_START_NEXT, 0, 0);
}

void TransferQueue::Add(const TransferRequest &request)
{
    m_requests.push_back(request);
    // The flag is cleared when the message is posted, not when it is handled: three Adds in a row
    // on an idle queue give one post and three queued requests.
    if (m_idle) {
        m_idle = FALSE;
        PostStart();
    }
}

BOOL TransferQueue::Start()
{
    if (m_idle) {
        m_idle = FALSE;
        PostStart();
    }
    return TRUE;
}

BOOL TransferQueue::Cancel()
{
    if (!m_operation)
        return FALSE;
    // The status goes out before the cancel, so any text the operation reports while stopping
    // comes after it. The operation itself is deleted later, in OperationFinished.
    if (m_listener)
        m_listener->SetStatusText(filetransfer::load_text(IDS_OPS_QUEUE_CANCELED));
    m_operation->Cancel();
    return TRUE;
}

void TransferQueue::GiveBack(DWORD handle, FTPConnection *connection)
{
    // A local side has handle 0, and a session may have had no connection to lend; neither leaves
    // anything to return.
    if (handle && connection)
        m_sessions->ReturnConnection(handle, connection);
}

void TransferQueue::FreeItemArrays()
{
    // Only the arrays are freed; the items they point to belong to others. Resetting the pointers
    // lets this run again, as in the destructor after a finished request.
    delete m_sourceItems;
    delete m_destinationItems;
    m_sourceItems = nullptr;
    m_destinationItems = nullptr;
}

void TransferQueue::StartNext(LPARAM)
{
    if (m_operation)
        return;   // a stray post while a request runs
    if (m_requests.empty()) {
        m_idle = TRUE;
        if (m_listener)
            m_listener->QueueStopped(FALSE);
        return;
    }
    // A std::list keeps its elements in place, so this pointer survives an Add made while the
    // request runs.
    m_current = &m_requests.front();
    const TransferRequest &request = *m_current;
    TransferOperationBase *operation;
    if (request.sourceHandle && request.destinationHandle)
        operation = new ServerTransferOperation;
    else
        operation = new FileTransferOperation;

    m_sourceItems = new CPtrArray;
    m_sourceItems->Add(request.source);
    m_destinationItems = new CPtrArray;
    m_destinationItems->Add(request.destination);

    TransferOperationRequest record;
    record.sourceItems = m_sourceItems;
    record.destinationItems = m_destinationItems;
    if (request.sourceHandle) {
        record.sourceSession = m_sessions->LookupSession(request.sourceHandle);
        record.sourceConnection = m_sessions->TakeConnection(request.sourceHandle);
    }
    if (request.destinationHandle) {
        record.destinationSession = m_sessions->LookupSession(request.destinationHandle);
        record.destinationConnection = m_sessions->TakeConnection(request.destinationHandle);
    }
    record.resume = 1;
    record.transferType = request.transferType;
    // The request's own choice wins over the queue's: fallbackType 1 gives 1, while -1 with a
    // remembered 2 gives 2.
    record.rememberedType = request.fallbackType != -1 ? request.fallbackType : m_rememberedFallback;
    record.overwriteAction = -1;   // the global "Overwrite Action"
    record.mode = 0;

    if (!operation->Create(record)) {
        // The request stays at the head for a later Start; the connections just borrowed go
        // back to the table, or every failed attempt would strand a logged-in connection.
        operation->SetObserver(nullptr);
        delete operation;
        GiveBack(request.sourceHandle, record.sourceConnection);
        GiveBack(request.destinationHandle, record.destinationConnection);
        FreeItemArrays();
        m_current = nullptr;
        m_idle = TRUE;
        return;
    }
    // Both are set before Start, so a report made from within Start already finds the operation
    // and its observer.
    m_operation = operation;
    operation->SetObserver(this);
    operation->Start();
}

void TransferQueue::OperationFinished(const TransferOperationRequest &record, int result)
{
    if (!m_current)
        return;
    TransferRequest *request = m_current;
    // With nothing refused, a completed kind 2 gives 2 and another kind 3; a single refused item
    // turns either into 1.
    int outcome;
    // A request whose file (or a part of whose folder) the server refused has not been carried
    // out, though the operation went on to its end.
    if (result == TransferOperationBase::RESULT_COMPLETED && m_operation && m_operation->GetItemsRefused() > 0)
        outcome = OUTCOME_FAILED;
    else if (result == TransferOperationBase::RESULT_COMPLETED)
        outcome = request->kind == 2 ? 2 : 3;
    else if (result == TransferOperationBase::RESULT_CANCELLED)
        outcome = OUTCOME_CANCELLED;
    else
        outcome = OUTCOME_FAILED;

    GiveBack(request->sourceHandle, record.sourceConnection);
    GiveBack(request->destinationHandle, record.destinationConnection);

    // The listener gets a pointer into the list, so it is called before pop_front destroys the
    // request. Without a listener the queue goes on.
    int goOn = m_listener ? m_listener->EntryFinished(request, outcome) : 1;

    m_requests.pop_front();
    m_current = nullptr;
    // The first type other than -1 sticks; later records do not replace it.
    if (m_rememberedFallback == -1)
        m_rememberedFallback = record.rememberedType;
    // Called from inside the operation's own finish step, which touches nothing afterwards.
    delete m_operation;
    m_operation = nullptr;
    FreeItemArrays();

    // Cancelling outranks the listener's answer: the queue stops even if goOn is 1.
    if (result == TransferOperationBase::RESULT_CANCELLED) {
        m_idle = TRUE;
        if (m_listener) {
            m_listener->SetStatusText(filetransfer::load_text(IDS_OPS_QUEUE_STOPPED));
            m_listener->QueueStopped(TRUE);
        }
    } else if (!goOn) {
        m_idle = TRUE;
    } else {
        // Posted even when no request is left: StartNext then finds the list empty, sets m_idle
        // and reports QueueStopped(FALSE).
        PostStart();
    }
}

void TransferQueue::SetStatusText(LPCSTR text)
{
    if (m_listener)
        m_listener->SetStatusText(text);
}

void TransferQueue::LogLines(const LineEntry *lines, int count, int side)
{
    if (m_listener)
        m_listener->LogLines(lines, count, side);
}

void TransferQueue::UpdateProgress(BOOL detail)
{
    if (m_listener)
        m_listener->UpdateProgress(m_current, detail);
}

void TransferQueue::RequestAttention(BOOL flash)
{
    if (m_listener)
        m_listener->RequestAttention(flash);
}
