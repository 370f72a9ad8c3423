// FTPNotificationSink (see notification_sink.h).
#include "notification_sink.h"

#include "ftp.h"

// Turns window messages and timer ticks into calls on the engine, so that its asynchronous work
// resumes from the message loop. Each message handler answers -1 once the engine pointer is null,
// and 0 after delivering. The three timers share one tick handler and are told apart by the ids
// kept when they were started; an id of zero means that the timer is not running.
BEGIN_MESSAGE_MAP(FTPNotificationSink, CWnd)
    ON_MESSAGE(FTP::WM_HOST_LOOKUP, OnHostLookup)
    ON_MESSAGE(FTP::WM_DEFERRED_NOTICE, OnDeferredNotice)
    ON_MESSAGE(FTP::WM_LOGIN_FAILURE, OnLoginFailure)
    ON_MESSAGE(FTP::WM_RELEASE_LAYERS, OnReleaseLayers)
    ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL FTPNotificationSink::CreateSink()
{
    RECT empty = {0, 0, 0, 0};
    return CreateEx(0, AfxRegisterWndClass(0), "Notification Sink", 0, empty, nullptr, 0);
}

void FTPNotificationSink::StartTimer(UINT milliseconds)
{
    // A running timer keeps its first deadline: SetTimer with an id already in use would start the
    // interval afresh.
    if (m_timerId == 0)
        m_timerId = SetTimer(FTP::ABORT_TIMER, milliseconds, nullptr);
}

void FTPNotificationSink::StopTimer()
{
    // KillTimer needs a live window; the id is cleared regardless, so that a later StartTimer is
    // not refused.
    if (m_timerId != 0 && m_hWnd)
        KillTimer(m_timerId);
    m_timerId = 0;
}

void FTPNotificationSink::StartLoginDelay(UINT milliseconds)
{
    StopLoginDelay();
    m_loginDelayId = SetTimer(FTP::LOGIN_DELAY_TIMER, milliseconds, nullptr);
}

void FTPNotificationSink::StopLoginDelay()
{
    if (m_loginDelayId != 0 && m_hWnd)
        KillTimer(m_loginDelayId);
    m_loginDelayId = 0;
}

void FTPNotificationSink::StartSizeBatchTimer(UINT milliseconds)
{
    m_sizeBatchId = SetTimer(FTP::SIZE_BATCH_TIMER, milliseconds, nullptr);
}

void FTPNotificationSink::StopSizeBatchTimer()
{
    if (m_sizeBatchId != 0 && m_hWnd)
        KillTimer(m_sizeBatchId);
    m_sizeBatchId = 0;
}

LRESULT FTPNotificationSink::OnHostLookup(WPARAM wParam, LPARAM lParam)
{
    if (!m_ftp)
        return -1;
    m_ftp->OnHostLookup(reinterpret_cast<HANDLE>(wParam), lParam);
    return 0;
}

LRESULT FTPNotificationSink::OnDeferredNotice(WPARAM wParam, LPARAM lParam)
{
    if (!m_ftp)
        return -1;
    m_ftp->OnDeferredNotice(static_cast<int>(wParam), static_cast<DWORD>(lParam));
    return 0;
}

LRESULT FTPNotificationSink::OnLoginFailure(WPARAM wParam, LPARAM)
{
    if (!m_ftp)
        return -1;
    m_ftp->OnLoginFailure(static_cast<FtpResult>(wParam));
    return 0;
}

LRESULT FTPNotificationSink::OnReleaseLayers(WPARAM, LPARAM)
{
    if (!m_ftp)
        return -1;
    m_ftp->ReleaseRetiredLayers();
    return 0;
}

void FTPNotificationSink::OnTimer(UINT_PTR nIDEvent)
{
    if (m_ftp) {
        if (nIDEvent == m_timerId && m_timerId != 0) {
            m_ftp->OnTimer(nIDEvent);
        } else if (nIDEvent == m_loginDelayId && m_loginDelayId != 0) {
            // Windows timers repeat until killed, so this one is stopped before the engine runs; a
            // delay the engine starts during the call then survives.
            StopLoginDelay();
            m_ftp->OnTimer(nIDEvent);
        } else if (nIDEvent == m_sizeBatchId && m_sizeBatchId != 0) {
            StopSizeBatchTimer();
            m_ftp->OnTimer(nIDEvent);
        }
    }
    CWnd::OnTimer(nIDEvent);
}
