// TransferQueue: runs single-item transfer requests one after the other, each through its own
// transfer operation (server-to-server when both sides are sessions, else local-remote). The
// synchronize window fills it and listens through TransferQueueObserver; the queue observes the
// running operation, forwards its status, log and progress, and when it ends gives the borrowed
// connections back to the session table and posts itself the next request.
#pragma once

#include <windows.h>

#include <list>

#include "compare_operation.h"
#include "framework/wnd.h"
#include "operation_observer.h"
#include "operation_sink.h"
#include "transfer_item_tree.h"
#include "transfer_request.h"

class FTPConnection;
class TransferOperationBase;
class TransferQueue;

// The open-session table as the queue borrows from it (the client shell implements it).
class TransferQueueSessions : public SessionLookup {
public:
    // The connection parked for the session (the table then holds none), or null.
    virtual FTPConnection *TakeConnection(DWORD handle) = 0;
    // Parks the connection again (or closes it when one is parked already).
    virtual void ReturnConnection(DWORD handle, FTPConnection *connection) = 0;
};

// One queued transfer: the listener's entry, the kind (2: outcome 2 when completed, else 3),
// each side a session handle (0: local) and its item (not owned), the transfer type and the
// fallback type (-1: ask, or take the one the queue remembers).
struct TransferRequest : CompareTransferRequest {
    TransferRequest() = default;
    TransferRequest(const CompareTransferRequest &other) : CompareTransferRequest(other) {}
};

// The queue's hidden "Transfer Queue Sink" window: WM_USER+1 runs the next request.
using TransferQueueSink = OperationSink;

class TransferQueue : public OperationObserver, private OperationSinkClient {
public:
    enum { WM_START_NEXT = WM_USER + 1 };
    // What the listener learns of a finished entry.
    enum { OUTCOME_CANCELLED = 0, OUTCOME_FAILED = 1 };

    explicit TransferQueue(TransferQueueSessions *sessions);
    ~TransferQueue() override;
    TransferQueue(const TransferQueue &) = delete;
    TransferQueue &operator=(const TransferQueue &) = delete;

    // Makes the sink window; FALSE when it cannot be made.
    virtual BOOL Create();
    // With a request running: shows the cancel status and cancels its operation; the queue then
    // stops after it (QueueStopped(1)) and keeps the rest. 1 when a request was running, else 0.
    virtual BOOL Cancel();
    virtual void SetListener(TransferQueueObserver *listener) { m_listener = listener; }
    // Runs the head request (WM_USER+1).
    virtual void StartNext(LPARAM unused);

    // Appends a copy; an idle queue starts (one post), a running one only grows.
    void Add(const TransferRequest &request);
    // Starts an idle queue; 1 (the queue is running) either way.
    BOOL Start();

    BOOL IsIdle() const { return m_idle; }
    // The running operation (its statistics getters), or null when none runs.
    TransferOperationBase *GetCurrentTransfer() const { return m_operation; }
    int GetCount() const { return int(m_requests.size()); }
    int GetRememberedFallbackType() const { return m_rememberedFallback; }

    // OperationObserver, as the running operation reports.
    void OperationFinished(const TransferOperationRequest &record, int result) override;
    void SetStatusText(LPCSTR text) override;
    void LogLines(const LineEntry *lines, int count, int side) override;
    void UpdateProgress(BOOL detail) override;
    void UpdateElapsed() override {}
    void RequestAttention(BOOL flash) override;
    void SetItemPaths(LPCSTR, LPCSTR) override {}
    void SetTransferType(int) override {}
    void ShowFileStatistics(BOOL) override {}

private:
    void OnSinkMessage(UINT message, LPARAM argument) override;
    void PostStart();
    void GiveBack(DWORD handle, FTPConnection *connection);
    void FreeItemArrays();

    TransferQueueSessions *m_sessions;
    TransferOperationBase *m_operation = nullptr;
    int m_rememberedFallback = -1;
    TransferQueueObserver *m_listener = nullptr;
    TransferQueueSink *m_sink = nullptr;
    BOOL m_idle = TRUE;
    TransferRequest *m_current = nullptr;
    std::list<TransferRequest> m_requests;
    // The one-entry item arrays lent to the running operation.
    CPtrArray *m_sourceItems = nullptr;
    CPtrArray *m_destinationItems = nullptr;
};
