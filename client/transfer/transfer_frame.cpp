// TransferFrame and TransferView: the transfer window (see the header).
#include "transfer_frame.h"

#include <commctrl.h>

#include "client_app.h"
#include "config/global_configuration.h"
#include "config/text_utils.h"
#include "framework/ddx.h"
#include "framework/document.h"
#include "framework/module_state.h"
#include "ftp/ops/file_transfer_operation.h"
#include "ftp/ops/server_transfer_operation.h"
#include "resource.h"

// Runs one transfer in an MDI child window and shows its progress. TransferFrame owns the job and
// the operation; its Start must succeed before CreateTransferWindow, because
// TransferView::OnInitialUpdate fetches the operation through the frame, registers as its observer
// and sets it going. Status, paths and figures then arrive at the view, which fills the form,
// while log lines and the final result pass on to the frame and from there to the documents or
// ClientApp. m_running decides whether a close request cancels the transfer or closes the window.
IMPLEMENT_DYNCREATE(TransferFrame, CMDIChildWnd)
IMPLEMENT_DYNCREATE(TransferView, CFormView)

BEGIN_MESSAGE_MAP(TransferFrame, CMDIChildWnd)
    ON_WM_CLOSE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(TransferView, CFormView)
    ON_BN_CLICKED(IDC_XFER_CANCEL, OnCancelTransfer)
END_MESSAGE_MAP()

// --- TransferFrame ------------------------------------------------------------------------

TransferFrame::TransferFrame(bool serverToServer) : m_serverToServer(serverToServer) {}

TransferFrame::~TransferFrame()
{
    // The operation goes first: it may still hold the observer (the view is gone by now).
    if (m_operation)
        m_operation->SetObserver(nullptr);
    // Reset here rather than left to member destruction, so the operation goes while the frame's
    // other members, the job among them, still exist.
    m_operation.reset();
}

// Prepares the operation without running it; that waits for the view. The job is taken over at
// once, so after a failure it belongs to the frame and goes when the caller deletes that.
BOOL TransferFrame::Start(std::unique_ptr<TransferJob> job, DWORD_PTR context)
{
    m_job = std::move(job);
    if (!m_job)
        return FALSE;
    if (m_serverToServer)
        m_operation.reset(new (std::nothrow) ServerTransferOperation);
    else
        m_operation.reset(new (std::nothrow) FileTransferOperation);
    if (!m_operation)
        return FALSE;
    TransferOperationRequest request;
    m_job->Fill(request);
    // The ids are kept in the frame so that log lines and the final record can be matched to
    // documents that may close while the transfer runs.
    m_sourceId = m_job->sourceId;
    m_targetId = m_job->targetId;
    if (!m_operation->Create(request)) {
        m_operation.reset();
        return FALSE;
    }
    m_context = context;
    // Set before the window exists, so a close request is treated as a cancel from the start.
    m_running = true;
    return TRUE;
}

BOOL TransferFrame::CreateTransferWindow()
{
    CCreateContext context;
    // CreateView, called from OnCreateClient, makes the view from this class, so the context must
    // be filled before Create.
    context.m_pNewViewClass = RUNTIME_CLASS(TransferView);
    context.m_pCurrentFrame = this;
    if (!Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, rectDefault, nullptr, &context))
        return FALSE;
    // Leads to TransferView::OnInitialUpdate, which starts the operation, so it must follow a
    // successful Create.
    InitialUpdateFrame(nullptr, TRUE);
    return TRUE;
}

TransferView* TransferFrame::GetTransferView() const
{
    return dynamic_cast<TransferView*>(GetActiveView());
}

BOOL TransferFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    WNDCLASSA existing;
    const HINSTANCE instance = AfxGetInstanceHandle();
    // The class is registered by the first transfer window; later ones find it and skip this
    // block.
    if (!::GetClassInfoA(instance, kWindowClass, &existing)) {
        WNDCLASSA windowClass = {};
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = FwWindowProcedure;
        windowClass.hInstance = instance;
        windowClass.hIcon = ::LoadIconA(instance, MAKEINTRESOURCEA(IDI_TRANSFER_FRAME));
        windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        // A system colour used as a class background is passed as its index plus one, so that
        // index 0 is not taken for a null brush.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kWindowClass;
        if (!::RegisterClassA(&windowClass))
            return FALSE;
    }
    cs.lpszClass = kWindowClass;
    if (!CMDIChildWnd::PreCreateWindow(cs))
        return FALSE;
    // No sizing border and no maximise box: the form has one size.
    cs.style = (cs.style & (WS_MINIMIZE | WS_MAXIMIZE | WS_HSCROLL | WS_VSCROLL | 0x7FFF)) | WS_CHILD | WS_CAPTION |
               WS_SYSMENU | WS_MINIMIZEBOX;
    // The saved position when it lies inside the MDI client area, else the top-left corner.
    cs.x = cs.y = 0;
    GlobalConfiguration* config = AppGlobalConfiguration();
    CWinApp* app = AfxGetApp();
    auto* main = app != nullptr ? dynamic_cast<CMDIFrameWnd*>(app->m_pMainWnd) : nullptr;
    if (config != nullptr && main != nullptr && main->m_hWndMDIClient != nullptr) {
        RECT client;
        ::GetClientRect(main->m_hWndMDIClient, &client);
        const RECT& saved = config->m_transferWindowPlacement.m_placement.rcNormalPosition;
        // Only the top-left corner is tested, and the far edges are exclusive. In a client area of
        // 800 by 600, a saved corner at 700, 550 is used although the window may reach beyond the
        // area, while 800, 0 is refused.
        if (saved.left >= 0 && saved.left < client.right && saved.top >= 0 && saved.top < client.bottom) {
            cs.x = saved.left;
            cs.y = saved.top;
        }
    }
    return TRUE;
}

BOOL TransferFrame::OnCreateClient(LPCREATESTRUCTA, CCreateContext* pContext)
{
    return CreateView(pContext) != nullptr;
}

void TransferFrame::OnClose()
{
    // While the transfer runs the window stays open and only a cancel is requested.
    // TransferFinished posts another WM_CLOSE once the operation has ended, and that one reaches
    // the base class.
    if (m_running) {
        if (TransferView* view = GetTransferView())
            view->OnCancelTransfer();
        return;
    }
    CMDIChildWnd::OnClose();
}

void TransferFrame::OnDestroy()
{
    if (GlobalConfiguration* config = AppGlobalConfiguration()) {
        WINDOWPLACEMENT placement = {};
        // GetWindowPlacement needs the length filled in before the call.
        placement.length = sizeof placement;
        if (::GetWindowPlacement(m_hWnd, &placement)) {
            ProfileWindowPlacement& setting = config->m_transferWindowPlacement;
            setting.m_placement = placement;
            // The text form is rebuilt along with the placement, so both hold the same position.
            setting.m_text.m_value = setting.Format();
        }
    }
    CMDIChildWnd::OnDestroy();
}

void TransferFrame::TransferFinished(const TransferOperationRequest& record, int result)
{
    // The record arrives const, so the document ids are added to a copy.
    TransferOperationRequest finished = record;
    finished.unused1 = m_sourceId;
    finished.unused5 = m_targetId;
    // Must be cleared before WM_CLOSE is handled, or OnClose would ask for a cancel again instead
    // of closing.
    m_running = false;
    if (ClientApp* app = GetClientApp())
        app->OnTransferFinished(finished, *m_job, result);
    // Posted rather than sent: this call comes from the operation through the view, and closing at
    // once would destroy the frame, and with it the operation, while they are still on the call
    // stack.
    if (m_hWnd != nullptr)
        PostMessage(WM_CLOSE);
}

void TransferFrame::ForwardLogLine(const LineEntry* lines, int count, int side)
{
    ClientApp* app = GetClientApp();
    if (app == nullptr || lines == nullptr)
        return;
    // Side 2 is the target and any other value the source. The document is looked up on each call,
    // and the lines are dropped when it no longer exists or is not a transfer endpoint.
    auto* endpoint = dynamic_cast<TransferEndpoint*>(app->FindRemoteDocument(side == 2 ? m_targetId : m_sourceId));
    if (endpoint == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        endpoint->AddTransferLogLine(lines[i]);
}

// --- TransferView -------------------------------------------------------------------------

TransferView::TransferView() : CFormView(IDD) {}

TransferFrame* TransferView::Frame() const
{
    return dynamic_cast<TransferFrame*>(GetParentFrame());
}

// Null when the view has no transfer frame or the frame has no operation, so callers test the
// result.
TransferOperationBase* TransferView::Operation() const
{
    TransferFrame* frame = Frame();
    return frame != nullptr ? frame->GetOperation() : nullptr;
}

// UpdateData(FALSE) copies these members to the controls, so the methods below set a member and
// then call it. The estimate is not in this list and is written to its control directly.
void TransferView::DoDataExchange(CDataExchange* pDX)
{
    CFormView::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_XFER_STATUS, m_status);
    DDX_Text(pDX, IDC_XFER_SOURCE, m_source);
    DDX_Text(pDX, IDC_XFER_DESTINATION, m_destination);
    DDX_Text(pDX, IDC_XFER_ELAPSED, m_elapsed);
    DDX_Text(pDX, IDC_XFER_REMAINING, m_remaining);
    DDX_Text(pDX, IDC_XFER_THROUGHPUT, m_throughput);
    DDX_Text(pDX, IDC_XFER_FILE_BYTES, m_fileBytes);
    DDX_Text(pDX, IDC_XFER_TOTAL_BYTES, m_totalBytes);
    DDX_Text(pDX, IDC_XFER_FILES, m_files);
    DDX_Text(pDX, IDC_XFER_TYPE, m_type);
}

void TransferView::ShowControl(int id, bool show)
{
    if (HWND control = ::GetDlgItem(m_hWnd, id))
        ::ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

void TransferView::SetProgress(int id, int percent)
{
    ::SendDlgItemMessageA(m_hWnd, id, PBM_SETPOS, WPARAM(percent), 0);
}

void TransferView::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    TransferFrame* frame = Frame();
    TransferOperationBase* operation = Operation();
    if (frame == nullptr || operation == nullptr)
        return;
    CString format, caption;
    format.LoadString(IDS_XFER_CAPTION);
    caption.Format(format, static_cast<LPCSTR>(operation->GetSourceDetail()));
    frame->SetWindowText(caption);
    m_source.Empty();
    m_destination.Empty();
    // Sets the layout the window opens with; ShowFileStatistics can switch it later.
    const bool fileProgress = !frame->IsServerToServer();
    ShowControl(IDC_XFER_FILE_PROGRESS, fileProgress);
    ShowControl(IDC_XFER_FILE_BYTES, fileProgress);
    ShowControl(IDC_XFER_EXTERNAL, false);
    ShowControl(IDC_XFER_ESTIMATE, false);
    ::SendDlgItemMessageA(m_hWnd, IDC_XFER_FILE_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    ::SendDlgItemMessageA(m_hWnd, IDC_XFER_TOTAL_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    m_status.Empty();
    UpdateData(FALSE);

    // The frame takes the form's size.
    const CSize form = GetTotalSize();
    if (form.cx > 0 && form.cy > 0) {
        // The form's size is a client size, so it is enlarged by the frame's borders and caption.
        // The adjusted left and top can be negative, hence the differences: a 400 wide form with
        // borders of 8 runs from -8 to 408 and needs 416. The position chosen in PreCreateWindow
        // is kept.
        RECT rect = {0, 0, form.cx, form.cy};
        ::AdjustWindowRectEx(&rect, DWORD(::GetWindowLongA(frame->m_hWnd, GWL_STYLE)), FALSE,
                             DWORD(::GetWindowLongA(frame->m_hWnd, GWL_EXSTYLE)));
        ::SetWindowPos(frame->m_hWnd, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The observer is set before the start so that no early call is missed, and both come last,
    // when the labels, bar ranges and window size are ready.
    operation->SetObserver(this);
    operation->Start();
}

void TransferView::OnCancelTransfer()
{
    // The disabled button doubles as the mark that a cancel was already requested. Both the button
    // and the frame's OnClose come here, so repeated clicks or closes do not call Cancel again.
    HWND button = ::GetDlgItem(m_hWnd, IDC_XFER_CANCEL);
    if (button != nullptr && !::IsWindowEnabled(button))
        return;
    if (button != nullptr)
        ::EnableWindow(button, FALSE);
    if (TransferOperationBase* operation = Operation())
        operation->Cancel();
}

void TransferView::SetItemPaths(LPCSTR source, LPCSTR destination)
{
    // A null path leaves the text shown before. The path is compacted before it is escaped, so
    // that added ampersands do not count against the control's width.
    if (source != nullptr)
        m_source = EscapeAmpersands(CompactPathToControl(source, ::GetDlgItem(m_hWnd, IDC_XFER_SOURCE)));
    if (destination != nullptr)
        m_destination =
            EscapeAmpersands(CompactPathToControl(destination, ::GetDlgItem(m_hWnd, IDC_XFER_DESTINATION)));
    UpdateData(FALSE);
}

void TransferView::SetTransferType(int type)
{
    // -1 shows nothing, 2 shows "Binary" and any other value "ASCII".
    m_type = type == -1 ? "" : type == 2 ? "Binary" : "ASCII";
    UpdateData(FALSE);
}

// Switches between two groups: the bar and byte count of the current file, or the external note
// and the finish estimate. Exactly one group is shown after each call.
void TransferView::ShowFileStatistics(BOOL show)
{
    ShowControl(IDC_XFER_FILE_PROGRESS, show != FALSE);
    ShowControl(IDC_XFER_FILE_BYTES, show != FALSE);
    ShowControl(IDC_XFER_EXTERNAL, show == FALSE);
    ShowControl(IDC_XFER_ESTIMATE, show == FALSE);
}

void TransferView::OperationFinished(const TransferOperationRequest& request, int result)
{
    if (TransferFrame* frame = Frame())
        frame->TransferFinished(request, result);
}

void TransferView::SetStatusText(LPCSTR text)
{
    m_status = text;
    UpdateData(FALSE);
}

void TransferView::LogLines(const LineEntry* lines, int count, int side)
{
    if (TransferFrame* frame = Frame())
        frame->ForwardLogLine(lines, count, side);
}

void TransferView::UpdateProgress(BOOL detail)
{
    TransferOperationBase* operation = Operation();
    if (operation == nullptr)
        return;
    // The figures are read once per call, so all the texts and both bars are computed from the
    // same copy.
    const TransferFigures figures = ReadTransferFigures(*operation);
    const TransferTexts texts = FormatTransferTexts(figures, detail != FALSE);
    m_elapsed = texts.elapsed;
    m_throughput = texts.throughput;
    m_remaining = texts.remaining;
    m_fileBytes = texts.fileBytes;
    m_files = texts.files;
    m_totalBytes = texts.totalBytes;
    SetProgress(IDC_XFER_FILE_PROGRESS, texts.filePercent);
    SetProgress(IDC_XFER_TOTAL_PROGRESS, texts.totalPercent);
    // The estimate is filled only with detail and outside mode 3; in other cases the text is
    // empty, and the control is left as it was.
    if (detail && figures.transferMode != 3)
        ::SetDlgItemTextA(m_hWnd, IDC_XFER_ESTIMATE, texts.estimate);
    UpdateData(FALSE);
    // Progress comes with every block a file moves, and with every file of a tree of small
    // ones: drawn at once on each, the form cost more than the files. The figures are set every
    // time; the form is drawn at once at most every kProgressDrawMs, between those by its next
    // paint, so it stays current even while the queue never empties.
    const ULONGLONG now = ::GetTickCount64();
    // Without RDW_UPDATENOW the area is only marked, and several calls merge into one later paint.
    // RDW_ALLCHILDREN is needed because the texts and bars are child windows.
    UINT flags = RDW_INVALIDATE | RDW_ALLCHILDREN;
    // 0 means nothing has been drawn yet, so the first call draws at once.
    if (m_lastDrawn == 0 || now - m_lastDrawn >= kProgressDrawMs) {
        m_lastDrawn = now;
        flags |= RDW_UPDATENOW;
    }
    ::RedrawWindow(m_hWnd, nullptr, nullptr, flags);
}

void TransferView::UpdateElapsed()
{
    if (TransferOperationBase* operation = Operation()) {
        // Only the clock changes here; UpdateData writes the other members back with the values
        // they already had. The factor turns days into seconds.
        m_elapsed = FormatTransferSpan(double(operation->GetElapsedTime()) * 86400.0);
        UpdateData(FALSE);
    }
}

void TransferView::RequestAttention(BOOL flash)
{
    // FlashWindow with TRUE toggles the caption's highlight, so continued flashing takes repeated
    // calls; FALSE returns it to its normal state.
    if (TransferFrame* frame = Frame())
        ::FlashWindow(frame->m_hWnd, flash);
}
