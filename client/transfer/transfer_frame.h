// The transfer window: TransferFrame, a small fixed-size MDI child that owns one transfer
// operation of the engine and the TransferJob it runs, and TransferView, its only view, a form
// (dialog 186) that shows the paths, the type, both progress bars, elapsed and remaining time,
// throughput and a status line, with a Cancel button. The view is the operation's observer.
//
// Life: ClientApp::StartTransfer makes the frame, Start creates the operation from the job,
// the window is created and its initial update tells the operation to run. A close while it runs
// only cancels; the operation's end goes to ClientApp::OnTransferFinished and the frame then
// closes itself by a posted WM_CLOSE (the operation is deleted with the frame, after the
// notification has returned). Log lines of the transfer go to the log of the source or the
// destination session's document, found again by handle id.
#pragma once

#include <windows.h>

#include <memory>

#include "framework/formview.h"
#include "framework/mdi.h"
#include "ftp/ops/operation_observer.h"
#include "transfer_format.h"
#include "transfer_job.h"

class TransferOperationBase;

class TransferFrame : public CMDIChildWnd
{
    DECLARE_DYNCREATE(TransferFrame)
public:
    static constexpr const char* kWindowClass = "File Transfer Frame";

    explicit TransferFrame(bool serverToServer = false);
    ~TransferFrame() override;

    // Creates the operation (server-to-server when both sides are sessions, else local-remote)
    // and hands it the job's request. FALSE when it cannot be created or refuses the request;
    // the job is kept either way (the caller gives its tokens back on failure).
    BOOL Start(std::unique_ptr<TransferJob> job, DWORD_PTR context);
    // Creates the window in the main frame's MDI client and runs the initial update (which
    // starts the operation). FALSE when the window cannot be made; the frame object is then
    // the caller's to delete.
    BOOL CreateTransferWindow();

    TransferOperationBase* GetOperation() const { return m_operation.get(); }
    TransferJob* GetJob() const { return m_job.get(); }
    bool IsRunning() const { return m_running; }
    bool IsServerToServer() const { return m_serverToServer; }
    class TransferView* GetTransferView() const;

    // From the view: the operation ended with result (0 completed, 1 cancelled, 2 failed).
    void TransferFinished(const TransferOperationRequest& record, int result);
    // From the view: lines for the source (side 1) or the destination (side 2) session's log;
    // dropped when that document is no longer open.
    void ForwardLogLine(const LineEntry* lines, int count, int side);

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCTA lpcs, CCreateContext* pContext) override;
    void OnClose();
    void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<TransferOperationBase> m_operation;
    std::unique_ptr<TransferJob> m_job;
    DWORD_PTR m_context = 0;
    bool m_running = true;
    bool m_serverToServer = false;
    DWORD m_sourceId = 0;
    DWORD m_targetId = 0;
};

class TransferView : public CFormView, public OperationObserver
{
    DECLARE_DYNCREATE(TransferView)
public:
    enum { IDD = 186 };

    TransferView();

    void OnInitialUpdate() override;
    // The Cancel button: disabled at the first press, then the operation's cancel.
    void OnCancelTransfer();

    // OperationObserver.
    void SetItemPaths(LPCSTR source, LPCSTR destination) override;
    void SetTransferType(int type) override;
    void ShowFileStatistics(BOOL show) override;
    void OperationFinished(const TransferOperationRequest& request, int result) override;
    void SetStatusText(LPCSTR text) override;
    void LogLines(const LineEntry* lines, int count, int side) override;
    void UpdateProgress(BOOL detail) override;
    void UpdateElapsed() override;
    void RequestAttention(BOOL flash) override;

    // What the form shows (tests read them).
    CString m_status, m_source, m_destination, m_elapsed, m_remaining, m_throughput;
    CString m_fileBytes, m_totalBytes, m_files, m_type;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()

private:
    TransferFrame* Frame() const;
    TransferOperationBase* Operation() const;
    void ShowControl(int id, bool show);
    void SetProgress(int id, int percent);

    static const ULONGLONG kProgressDrawMs = 100;
    ULONGLONG m_lastDrawn = 0;  // when UpdateProgress last drew the form at once
};
