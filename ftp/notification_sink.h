// FTPNotificationSink: the FTP engine's hidden "Notification Sink" window.
//
// Receives the completions of asynchronous host-name lookups, the engine's deferred notices
// (posted so that they arrive after the current notification has unwound), the delayed report
// of a refused login, and the abort, login-delay and SIZE batch timers, and hands each to its engine.
#pragma once

#include "framework/wnd.h"

class FTP;

class FTPNotificationSink : public CWnd {
public:
    explicit FTPNotificationSink(FTP *ftp) : m_ftp(ftp) {}

    // Creates the window (unnamed registered class, no style, no parent).
    BOOL CreateSink();
    // The engine goes away: later messages are ignored.
    void DetachEngine() { m_ftp = nullptr; }

    // The abort timer (one at a time): started only when none runs.
    void StartTimer(UINT milliseconds);
    void StopTimer();
    UINT_PTR TimerId() const { return m_timerId; }
    // The timer that delays the report of a refused login.
    void StartLoginDelay(UINT milliseconds);
    void StopLoginDelay();
    // The time-out of a SIZE batch's answers (one-shot; started again replaces it).
    void StartSizeBatchTimer(UINT milliseconds);
    void StopSizeBatchTimer();

protected:
    LRESULT OnHostLookup(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeferredNotice(WPARAM wParam, LPARAM lParam);
    LRESULT OnLoginFailure(WPARAM wParam, LPARAM lParam);
    LRESULT OnReleaseLayers(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    FTP *m_ftp;
    UINT_PTR m_timerId = 0;
    UINT_PTR m_loginDelayId = 0;
    UINT_PTR m_sizeBatchId = 0;
};
