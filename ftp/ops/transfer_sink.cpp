// TransferSink (see transfer_sink.h).
#include "transfer_sink.h"

#include "transfer_operation.h"

// Turns messages posted to a hidden window into calls on the transfer operation, so its steps run
// from the message loop. Each handler checks the operation pointer first, because messages may
// still be waiting after DetachOperation has cleared it; those are dropped and answered with 0.
BEGIN_MESSAGE_MAP(TransferSink, CWnd)
    ON_MESSAGE(TransferOperationBase::WM_NEXT_ITEM, OnNextItemMessage)
    ON_MESSAGE(TransferOperationBase::WM_FINISH, OnFinishMessage)
    ON_MESSAGE(TransferOperationBase::WM_CLOSE_STEP, OnCloseStepMessage)
    ON_MESSAGE(TransferOperationBase::WM_START_FILE, OnStartFileMessage)
    ON_MESSAGE(TransferOperationBase::WM_ENTER_DIRECTORY, OnEnterDirectoryMessage)
    ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL TransferSink::CreateSink()
{
    RECT empty = {0, 0, 0, 0};
    // No parent, no style bits and an empty rectangle: the window exists to receive messages and
    // is not shown.
    return CreateEx(0, AfxRegisterWndClass(0), "Transfer Sink", 0, empty, nullptr, 0);
}

LRESULT TransferSink::OnNextItemMessage(WPARAM, LPARAM lParam)
{
    if (m_operation)
        m_operation->OnNextItem(lParam);
    return 0;
}

LRESULT TransferSink::OnFinishMessage(WPARAM, LPARAM)
{
    if (m_operation)
        m_operation->HandleFinishMessage();
    return 0;
}

LRESULT TransferSink::OnCloseStepMessage(WPARAM, LPARAM)
{
    if (m_operation)
        m_operation->HandleCloseStepMessage();
    return 0;
}

LRESULT TransferSink::OnStartFileMessage(WPARAM, LPARAM lParam)
{
    if (m_operation)
        m_operation->OnStartFile(lParam);
    return 0;
}

LRESULT TransferSink::OnEnterDirectoryMessage(WPARAM, LPARAM lParam)
{
    if (m_operation)
        m_operation->OnEnterDirectory(lParam);
    return 0;
}

void TransferSink::OnTimer(UINT_PTR nIDEvent)
{
    // Once detached, a late timer tick falls through to the framework's default handling.
    if (m_operation)
        m_operation->OnTimer(nIDEvent);
    else
        CWnd::OnTimer(nIDEvent);
}
