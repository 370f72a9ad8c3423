// ConnectionSink: the hidden "Connection Sink" window of an FTPConnection, for its reconnect
// timer.
#pragma once

#include "framework/wnd.h"

class FTPConnection;

class ConnectionSink : public CWnd {
public:
    enum { RECONNECT_TIMER = 1 };

    explicit ConnectionSink(FTPConnection *connection) : m_connection(connection) {}

    // Creates the window (unnamed registered class, no style, no parent, empty rectangle).
    BOOL CreateSink();
    void DetachConnection() { m_connection = nullptr; }

    // Starts the reconnect timer; false when one is running already or it cannot start.
    BOOL StartReconnectTimer(UINT milliseconds);
    void StopReconnectTimer();
    BOOL IsTimerRunning() const { return m_timerId != 0; }

protected:
    void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    FTPConnection *m_connection;
    UINT_PTR m_timerId = 0;
};
