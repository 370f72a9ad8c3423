// ConnectionSink (see connection_sink.h).
#include "connection_sink.h"

#include "ftp_connection.h"

// Turns a window timer into a one-shot reconnect call: CreateSink must succeed first, and the tick
// that matches m_timerId ends the timer before the connection is told.
BEGIN_MESSAGE_MAP(ConnectionSink, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL ConnectionSink::CreateSink()
{
    RECT empty = {0, 0, 0, 0};
    return CreateEx(0, AfxRegisterWndClass(0), "Connection Sink", 0, empty, nullptr, 0);
}

BOOL ConnectionSink::StartReconnectTimer(UINT milliseconds)
{
    if (m_timerId != 0 || !m_hWnd)
        return FALSE;
    m_timerId = SetTimer(RECONNECT_TIMER, milliseconds, nullptr);
    return m_timerId != 0;
}

void ConnectionSink::StopReconnectTimer()
{
    if (m_timerId != 0 && m_hWnd)
        KillTimer(m_timerId);
    m_timerId = 0;
}

void ConnectionSink::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == m_timerId && m_timerId != 0) {
        // Stopped first, so that OnReconnectTimer can start a new delay: StartReconnectTimer
        // refuses while m_timerId is set.
        StopReconnectTimer();
        if (m_connection)
            m_connection->OnReconnectTimer();
        return;
    }
    CWnd::OnTimer(nIDEvent);
}
