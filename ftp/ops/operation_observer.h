// The interfaces through which long-running operations report to a view.
//
// OperationObserver: transfer, compare and queue operations report status, log lines, progress
// and their end. The transfer view and the synchronize view implement it, and the transfer
// queue implements it to watch its own transfers. Only status, log lines, progress, elapsed
// time and attention are required; the rest default to nothing.
//
// TransferQueueObserver: the transfer queue reports the state of its entries to the
// synchronize view.
#pragma once

#include <windows.h>

#include "ftp/line_splitter.h"

struct TransferOperationRequest;
struct TransferRequest;

class OperationObserver {
public:
    virtual ~OperationObserver() = default;

    // The item now being worked on; a null text leaves that side as it is.
    virtual void SetItemPaths(LPCSTR source, LPCSTR destination) { (void)source; (void)destination; }
    // -1 clears the display, 2 "Binary", any other value "ASCII".
    virtual void SetTransferType(int type) { (void)type; }
    // Per-file byte statistics are available (nonzero) or not (an external transfer).
    virtual void ShowFileStatistics(BOOL show) { (void)show; }
    // The compare operation has compared everything: the view sorts its rows.
    virtual void ComparisonFinished() {}
    // The operation has ended: the request rebuilt from what it still holds, and the result
    // (0 completed, 1 cancelled, 2 failed). The owner takes its connections back from it.
    virtual void OperationFinished(const TransferOperationRequest &request, int result) { (void)request; (void)result; }
    // Compare operation: a compared item to show, and an item whose state changed.
    virtual void AddCompareItem(void *item) { (void)item; }
    virtual void UpdateCompareItem(void *item) { (void)item; }
    // Compare operation: start the transfer queue; leave the busy state.
    virtual void StartQueue() {}
    virtual void CompareStopped() {}

    virtual void SetStatusText(LPCSTR text) = 0;
    // Log lines of the operation; side 1 the source session's log, 2 the destination's.
    virtual void LogLines(const LineEntry *lines, int count, int side) = 0;
    // Read the operation's statistics and redraw; with detail 0 only the totals changed.
    virtual void UpdateProgress(BOOL detail) = 0;
    virtual void UpdateElapsed() = 0;
    // Nonzero: flash the frame to ask for the user's attention; zero: stop.
    virtual void RequestAttention(BOOL flash) = 0;
};

class TransferQueueObserver {
public:
    virtual ~TransferQueueObserver() = default;
    virtual void SetStatusText(LPCSTR text) = 0;
    virtual void LogLines(const LineEntry *lines, int count, int side) = 0;
    virtual void UpdateProgress(TransferRequest *entry, BOOL detail) = 0;
    // The running entry ended: 0 cancelled, 1 failed, else its direction (2 or 3) when it
    // completed. Nonzero lets the queue go on.
    virtual int EntryFinished(TransferRequest *entry, int outcome) = 0;
    virtual void RequestAttention(BOOL flash) = 0;
    // The queue is idle; stopped 1 after the user stopped it.
    virtual void QueueStopped(BOOL stopped) = 0;
};
