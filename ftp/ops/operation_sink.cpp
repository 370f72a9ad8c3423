// OperationSink (see operation_sink.h).
#include "operation_sink.h"

BOOL OperationSink::CreateSink()
{
    RECT empty = {0, 0, 0, 0};
    return CreateEx(0, AfxRegisterWndClass(0), m_title, 0, empty, nullptr, 0);
}

void OperationSink::Destroy(OperationSink *&sink)
{
    if (!sink)
        return;
    sink->DetachOperation();
    // The client is detached first, so messages sent while the window is being destroyed reach
    // nobody; m_hWnd is null when CreateSink failed or was not called.
    if (sink->m_hWnd)
        sink->DestroyWindow();
    delete sink;
    sink = nullptr;
}

LRESULT OperationSink::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_USER && message <= WM_USER + 0xFF) {
        if (m_client)
            m_client->OnSinkMessage(message, lParam);
        // Answered here even without a client, so steps still queued after a detach are dropped.
        return 0;
    }
    if (message == WM_TIMER) {
        if (m_client)
            m_client->OnSinkTimer(UINT_PTR(wParam));
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
