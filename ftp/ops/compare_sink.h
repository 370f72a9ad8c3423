// CompareSink: the hidden "Compare Sink" window of a compare operation. It forwards its posted
// messages and timers to the operation (compare_operation.h), so that every step runs from the
// message loop and socket callbacks never re-enter the operation directly.
#pragma once

#include "framework/wnd.h"

class CompareOperation;

class CompareSink : public CWnd {
public:
    explicit CompareSink(CompareOperation *operation) : m_operation(operation) {}

    BOOL CreateSink();
    void DetachOperation() { m_operation = nullptr; }

protected:
    LRESULT OnNextFolderMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnFinishMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnNextPairMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnListFolderMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnNextSizeMessage(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    CompareOperation *m_operation;
};
