// SynchronizeOperation (see synchronize_operation.h).
#include "synchronize_operation.h"

#include "compare_item.h"

SynchronizeOperation::SynchronizeOperation(CompareSessions *compareSessions, TransferQueueSessions *queueSessions)
    : m_compare(compareSessions), m_queue(queueSessions)
{
}

SynchronizeOperation::~SynchronizeOperation()
{
    m_queue.SetListener(nullptr);
    m_compare.SetObserver(nullptr);
}

BOOL SynchronizeOperation::Create(const SynchronizeProfile &profile)
{
    if (!m_compare.Create(profile) || !m_queue.Create())
        return FALSE;
    m_compare.SetObserver(this);
    m_queue.SetListener(this);
    return TRUE;
}

BOOL SynchronizeOperation::Start()
{
    m_rows.clear();
    m_compared = FALSE;
    m_finished = FALSE;
    m_stopRequested = FALSE;
    m_queued = m_completed = m_failed = m_cancelled = 0;
    return m_compare.Start();
}

void SynchronizeOperation::Stop()
{
    if (m_finished)
        return;
    m_stopRequested = TRUE;
    if (m_queue.Cancel())
        return;   // the queue stops after the running request (QueueStopped)
    // The comparison ends with its report (CompareStopped), now or once its watchdog is done.
    if (m_compare.IsRunning() && !m_compare.IsRefreshing())
        m_compare.Stop();
}

int SynchronizeOperation::TransferKindFor(const TransferNode *row)
{
    CString ignored;
    int code = CompareItem::Compare(row, ignored);
    if (!row || !row->m_item || !CompareItem::QualifiesForTransfer(row, code))
        return 0;
    if (code == CompareCode::SourceOnly || code == CompareCode::SourceNewer)
        return 2;
    if (code == CompareCode::TargetOnly || code == CompareCode::TargetNewer)
        return 3;
    return 0;
}

/*
 * ComparisonFinished: every row the profile acts on becomes a request, marked queued in its
 * direction. A folder on one side only is copied whole (its contents were never listed).
 */
void SynchronizeOperation::ComparisonFinished()
{
    m_compared = TRUE;
    if (m_observer)
        m_observer->ComparisonFinished();
    if (m_stopRequested)
        return;   // a stopped comparison transfers nothing
    for (TransferNode *row : m_rows) {
        int kind = TransferKindFor(row);
        CompareTransferRequest request;
        if (!kind || !m_compare.BuildTransferRequest(row, request, kind))
            continue;
        m_compare.SetItemState(row, kind == 2 ? CompareState::QueuedUpload : CompareState::QueuedDownload);
        ++m_queued;
        m_queue.Add(request);
        if (m_observer)
            m_observer->UpdateCompareItem(row);
    }
}

void SynchronizeOperation::CompareStopped()
{
    if (m_compared && m_queued == 0)
        End();
}

void SynchronizeOperation::StartQueue()
{
    // A folder has been read again: the next request runs (an empty queue reports it is idle).
    m_queue.Start();
}

int SynchronizeOperation::EntryFinished(TransferRequest *entry, int outcome)
{
    LONG state;
    switch (outcome) {
    case TransferQueue::OUTCOME_CANCELLED:
        state = CompareState::Cancelled;
        ++m_cancelled;
        break;
    case TransferQueue::OUTCOME_FAILED:
        state = CompareState::Failed;
        ++m_failed;
        break;
    default:
        state = entry->kind == 2 ? CompareState::Transferred : CompareState::TransferredBack;
        ++m_completed;
        break;
    }
    int result = m_compare.SetItemState(entry->entry, state);
    if (m_observer)
        m_observer->UpdateCompareItem(entry->entry);
    // A refresh has started: the queue waits for it (StartQueue).
    return result != CompareOperation::ITEM_STATE_REFRESHING;
}

void SynchronizeOperation::QueueStopped(BOOL)
{
    if (!m_compare.IsRefreshing())
        End();
}

void SynchronizeOperation::End()
{
    if (m_finished)
        return;
    m_finished = TRUE;
    if (m_observer)
        m_observer->CompareStopped();
}

// --- forwarded reports ---

void SynchronizeOperation::SetStatusText(LPCSTR text)
{
    if (m_observer)
        m_observer->SetStatusText(text);
}

void SynchronizeOperation::LogLines(const LineEntry *lines, int count, int side)
{
    if (m_observer)
        m_observer->LogLines(lines, count, side);
}

void SynchronizeOperation::UpdateProgress(BOOL detail)
{
    if (m_observer)
        m_observer->UpdateProgress(detail);
}

void SynchronizeOperation::UpdateProgress(TransferRequest *, BOOL detail)
{
    if (m_observer)
        m_observer->UpdateProgress(detail);
}

void SynchronizeOperation::UpdateElapsed()
{
    if (m_observer)
        m_observer->UpdateElapsed();
}

void SynchronizeOperation::RequestAttention(BOOL flash)
{
    if (m_observer)
        m_observer->RequestAttention(flash);
}

void SynchronizeOperation::AddCompareItem(void *item)
{
    m_rows.push_back(static_cast<TransferNode *>(item));
    if (m_observer)
        m_observer->AddCompareItem(item);
}

void SynchronizeOperation::UpdateCompareItem(void *item)
{
    if (m_observer)
        m_observer->UpdateCompareItem(item);
}
