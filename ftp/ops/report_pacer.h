// ReportPacer: what an operation tells its observer, with the routine reports of a run of many
// small files held to a steady pace.
//
// A tree of small files moves a file every few milliseconds; drawing the item paths, the status
// and the progress of each (and a log line per command) would cost the view more than the files
// cost the transfer. The operation hands its observer's calls to the pacer instead:
//   - the Routine* calls (the item paths, the transfer type, the status of the routine steps of
//     a file, the progress between two files, the log lines) are kept, the latest of each (every
//     log line, in order), and handed on together when ReportPeriodMs has passed since the last
//     delivery;
//   - every other call (a failure's status, the progress within a file, the elapsed time on the
//     operation's timer, the end) first hands on what is kept, then itself, at once.
// So the observer sees the same lines and the latest of everything else, at most every
// ReportPeriodMs while files go by, and everything before the operation's end or a prompt
// (Flush). A pacer without a target drops what it is given.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "operation_observer.h"

class ReportPacer : public OperationObserver {
public:
    static const ULONGLONG ReportPeriodMs = 200;

    // The observer reports go to; what is kept goes to the previous one first.
    void SetTarget(OperationObserver *target);
    OperationObserver *GetTarget() const { return m_target; }

    // The routine reports: kept, and handed on with the next delivery due.
    void RoutineItemPaths(LPCSTR source, LPCSTR destination);
    void RoutineTransferType(int type);
    void RoutineStatus(LPCSTR text);
    void RoutineProgress(BOOL detail);
    void RoutineLogLine(const LineEntry &line, int side);
    // Hands on everything kept, now.
    void Flush();

    // OperationObserver: each hands on what is kept, then itself.
    void SetItemPaths(LPCSTR source, LPCSTR destination) override;
    void SetTransferType(int type) override;
    void ShowFileStatistics(BOOL show) override;
    void ComparisonFinished() override;
    void OperationFinished(const TransferOperationRequest &request, int result) override;
    void AddCompareItem(void *item) override;
    void UpdateCompareItem(void *item) override;
    void StartQueue() override;
    void CompareStopped() override;
    void SetStatusText(LPCSTR text) override;
    void LogLines(const LineEntry *lines, int count, int side) override;
    void UpdateProgress(BOOL detail) override;
    void UpdateElapsed() override;
    void RequestAttention(BOOL flash) override;

private:
    struct KeptLine {
        std::string text;
        int kind;
        int side;
    };
    // Hands on what is kept when the period has passed.
    void FlushWhenDue();
    void Drop();

    OperationObserver *m_target = nullptr;
    ULONGLONG m_lastDelivery = 0;
    bool m_kept = false;
    bool m_hasSource = false, m_hasDestination = false, m_hasType = false, m_hasStatus = false;
    bool m_hasProgress = false;
    std::string m_source, m_destination, m_status;
    int m_type = 0;
    BOOL m_detail = FALSE;
    std::vector<KeptLine> m_lines;
};
