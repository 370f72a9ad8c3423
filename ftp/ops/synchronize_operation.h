// SynchronizeOperation: a whole synchronize run of a SynchronizeProfile without a window. The
// comparison runs first (CompareOperation); then every row whose code the profile item's
// synchronize type acts on is queued in the TransferQueue (source-only and source-newer rows
// copied to the target, target-only and target-newer rows back to the source), each finished
// request is reported to the comparison (SetItemState), whose refresh reads a folder again
// after its last transfer and then lets the queue go on. The run ends when the queue is idle.
//
// It plays the part of the synchronize window for the two operations: their observer and the
// queue's listener. What they report (status, log lines, rows, progress) goes on to an optional
// observer of its own; CompareStopped() there tells that the whole run has ended.
#pragma once

#include <windows.h>

#include <vector>

#include "compare_operation.h"
#include "operation_observer.h"
#include "transfer_queue.h"

class SynchronizeOperation : public OperationObserver, public TransferQueueObserver {
public:
    // The two views of the open-session table (usually one object).
    SynchronizeOperation(CompareSessions *compareSessions, TransferQueueSessions *queueSessions);
    ~SynchronizeOperation() override;
    SynchronizeOperation(const SynchronizeOperation &) = delete;
    SynchronizeOperation &operator=(const SynchronizeOperation &) = delete;

    // Makes both operations' sink windows; FALSE when one cannot be made.
    BOOL Create(const SynchronizeProfile &profile);
    void SetObserver(OperationObserver *observer) { m_observer = observer; }
    BOOL Start();
    // Cancels the running transfer (the queue keeps the rest, the run ends) or stops the
    // comparison (nothing is transferred); the end is reported as for a finished run.
    void Stop();

    BOOL IsFinished() const { return m_finished; }
    // Requests queued, and how they ended: completed, failed, cancelled.
    int GetQueuedCount() const { return m_queued; }
    int GetCompletedCount() const { return m_completed; }
    int GetFailedCount() const { return m_failed; }
    int GetCancelledCount() const { return m_cancelled; }
    CompareOperation &GetCompare() { return m_compare; }
    TransferQueue &GetQueue() { return m_queue; }

    // The kind of transfer a row asks for under its profile item's type: 2 source to target, 3
    // target to source, 0 none.
    static int TransferKindFor(const TransferNode *row);

    // OperationObserver (the comparison) and TransferQueueObserver (the queue).
    void SetStatusText(LPCSTR text) override;
    void LogLines(const LineEntry *lines, int count, int side) override;
    void UpdateProgress(BOOL detail) override;
    void UpdateProgress(TransferRequest *entry, BOOL detail) override;
    void UpdateElapsed() override;
    void RequestAttention(BOOL flash) override;
    void AddCompareItem(void *item) override;
    void UpdateCompareItem(void *item) override;
    void ComparisonFinished() override;
    void CompareStopped() override;
    void StartQueue() override;
    int EntryFinished(TransferRequest *entry, int outcome) override;
    void QueueStopped(BOOL stopped) override;

private:
    void End();

    CompareOperation m_compare;
    TransferQueue m_queue;
    OperationObserver *m_observer = nullptr;
    std::vector<TransferNode *> m_rows;
    BOOL m_compared = FALSE, m_finished = FALSE, m_stopRequested = FALSE;
    int m_queued = 0, m_completed = 0, m_failed = 0, m_cancelled = 0;
};
