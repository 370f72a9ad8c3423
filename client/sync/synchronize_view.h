// SynchronizeView: the list of compared items in the synchronize window. The compare operation
// reports its rows one at a time (OperationObserver); each row's data is the operation's
// TransferNode (never freed here), coloured by its comparison code. Commands choose rows and
// directions (sync_rules.h) and hand the rows to the transfer queue as requests; the queue's
// reports (TransferQueueObserver) follow each queued row with a percentage and a state text.
//
// Busy (the wait cursor, the commands disabled) lasts while the comparison runs and while rows
// are queued or sorted. Stop is enabled while anything runs: the comparison, or a queue that is
// not idle. A stop asks both operations; a stop for a close closes the frame only once both have
// stopped.
#pragma once

#include <vector>

#include "ftp/ops/compare_item.h"
#include "ftp/ops/operation_observer.h"
#include "framework/cmdui.h"
#include "owner_draw_list_view.h"
#include "sync_rules.h"

class CompareOperation;
class SynchronizeFrame;
class TransferQueue;
class TransferOperationBase;

class SynchronizeView : public OwnerDrawListView, public OperationObserver, public TransferQueueObserver
{
    DECLARE_DYNCREATE(SynchronizeView)
public:
    // Posted to itself when the queue went idle at its request during a stop.
    enum { WM_QUEUE_SETTLED = WM_USER + 40 };

    SynchronizeView() = default;
    ~SynchronizeView() override;

    void OnInitialUpdate() override;
    void GetItemColors(int item, COLORREF& text, COLORREF& background) override;

    // Commands. Mask commands act on all rows; the frame's Upload and Download on the selected
    // rows with the direction forced; the item menu's on the rows of the context menu.
    void SynchronizeAll(int mask);
    BOOL CanSynchronizeAll(int mask);
    void SynchronizeSelected(int forced);
    BOOL CanSynchronizeSelected(int forced);
    void ShowSelectedProperties();
    BOOL CanShowSelectedProperties();
    void Stop(BOOL closing);
    BOOL CanStop() const;
    BOOL IsBusy() const { return m_busy; }

    int GetRowCount() const;
    TransferNode* GetRowItem(int row) const;
    int FindRow(const TransferNode* item) const;
    CString GetCellText(int row, int column) const;
    int GetSortColumn() const { return m_sortColumn; }
    int GetSortOrder() const { return m_sortOrder; }
    // Tests: the rows the next context menu acts on, as if it had been opened there.
    void SetActionRowsForTest(const std::vector<int>& rows);

    // OperationObserver (the compare operation).
    void ComparisonFinished() override;
    void AddCompareItem(void* item) override;
    void UpdateCompareItem(void* item) override;
    void StartQueue() override;
    void CompareStopped() override;
    void SetStatusText(LPCSTR text) override;
    void LogLines(const LineEntry* lines, int count, int side) override;
    void UpdateProgress(BOOL) override {}
    // The operation's half-second tick: the rows so far are drawn.
    void UpdateElapsed() override;
    void RequestAttention(BOOL flash) override;

    // TransferQueueObserver (the transfer queue).
    void UpdateProgress(TransferRequest* entry, BOOL detail) override;
    int EntryFinished(TransferRequest* entry, int outcome) override;
    void QueueStopped(BOOL stopped) override;
    // The row's Status column from the operation's 64-bit counts (none: "Transferring ...").
    void ShowProgress(const TransferNode* item, const TransferOperationBase* operation, BOOL detail);

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnDestroy();
    LRESULT OnQueueSettled(WPARAM, LPARAM);

    void OnMaskCommand(UINT id);
    void OnUpdateMaskCommand(CCmdUI* pCmdUI);
    void OnItemSynchronize();
    void OnUpdateItemSynchronize(CCmdUI* pCmdUI);
    void OnItemUpload();
    void OnItemDownload();
    void OnUpdateItemTransfer(CCmdUI* pCmdUI);
    void OnItemProperties();
    void OnUpdateItemProperties(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    SynchronizeFrame* GetSynchronizeFrame() const;
    CompareOperation* Compare() const;
    TransferQueue* Queue() const;

    void SetUpColumns();
    std::vector<syncrules::ActionRow> AllRows() const;
    std::vector<syncrules::ActionRow> SelectedRows() const;
    syncrules::ActionRow MakeRow(int row) const;
    // Queues every row with a direction; not while busy.
    void QueueRows(std::vector<syncrules::ActionRow>& rows);
    void SetStatusColumn(int row, TransferNode* node);
    void Sort();
    void SetBusy(bool busy);
    // The view's own status texts, shown at once (the operations' go through the frame's flush).
    void ShowStatus(LPCSTR text);
    // Drawing of the list on or off (WM_SETREDRAW); on again invalidates it.
    void SetRedraw(bool on);
    void ApplyStopOutcome(syncrules::StopTracker::Outcome outcome);
    // After a failed or cancelled row: when nothing of its folder is queued any more and rows of
    // it wait for the folder to be read again, that reading starts. The compare operation's
    // answer (ITEM_STATE_REFRESHING when it started).
    int RefreshWaitingFolder(TransferNode* node);
    // The item properties of one row; FALSE when there are none to show (a directory).
    BOOL ShowProperties(const syncrules::ActionRow& row, bool show);

    bool m_busy = false;
    int m_sortOrder = 1;
    int m_sortColumn = 0;
    std::vector<syncrules::ActionRow> m_actionRows;
    int m_hitRow = -1;
    syncrules::StopTracker m_stop;
    bool m_stopAsked = false;
    bool m_stopping = false;  // inside Stop's requests
    bool m_redrawOff = false;
    // The comparison's drawing of the list: rows drawn at the last tick that drew, and when.
    int m_drawnRows = 0;
    ULONGLONG m_drawnTick = 0;
    enum { kFullListDrawPeriod = 2000 };
};
