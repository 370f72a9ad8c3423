// OperationSink: the hidden top-level window through which an operation (a transfer, the
// compare operation, the transfer queue) runs its steps. Every step is a message the operation
// posts to its sink, and the sink's timers tick on it, so that each step runs from the message
// loop and socket callbacks never re-enter the operation directly. The sink forwards its own
// messages (WM_USER to WM_USER+0xFF) and its timers to its client; anything else takes the
// window's default course.
#pragma once

#include "framework/wnd.h"

class OperationSinkClient {
public:
    virtual ~OperationSinkClient() = default;
    // A posted step: the message and its lParam.
    virtual void OnSinkMessage(UINT message, LPARAM argument) = 0;
    virtual void OnSinkTimer(UINT_PTR id) { (void)id; }
};

class OperationSink : public CWnd {
public:
    // The title names the window (tests find a sink by it).
    OperationSink(OperationSinkClient *client, LPCSTR title) : m_client(client), m_title(title) {}

    BOOL CreateSink();
    // The client is going away: nothing more is forwarded.
    void DetachOperation() { m_client = nullptr; }
    // A client's end: detaches it, destroys the window and deletes the sink (deferred by the
    // framework while one of its messages is dispatched); the pointer is emptied.
    static void Destroy(OperationSink *&sink);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    OperationSinkClient *m_client;
    LPCSTR m_title;
};
