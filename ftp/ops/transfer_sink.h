// TransferSink: the hidden "Transfer Sink" window of a transfer operation. It only forwards its
// posted messages and timers to the operation (transfer_operation.h).
#pragma once

#include "framework/wnd.h"

class TransferOperationBase;

class TransferSink : public CWnd {
public:
    explicit TransferSink(TransferOperationBase *operation) : m_operation(operation) {}

    BOOL CreateSink();
    void DetachOperation() { m_operation = nullptr; }

protected:
    LRESULT OnNextItemMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnFinishMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnCloseStepMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnStartFileMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnEnterDirectoryMessage(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    TransferOperationBase *m_operation;
};
