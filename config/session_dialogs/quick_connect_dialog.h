// QuickConnectDialog: fills a quick-connect SessionConfiguration from a host (or an ftp URL
// typed or pasted into the host field), a port, a login and an initial directory. The host of
// the last Quick Connect confirmed with OK is offered again for the rest of the run.
#pragma once

#include "config/session_configuration.h"
#include "framework/cstring.h"
#include "framework/dialog.h"
#include "paste_notify_edit.h"

class QuickConnectDialog : public CDialog
{
    DECLARE_DYNAMIC(QuickConnectDialog)
public:
    QuickConnectDialog(SessionConfiguration& configuration, CWnd* pParent = nullptr);
    ~QuickConnectDialog() override;

    // The last host list of the run (at most one entry); for tests, which start each case afresh.
    static void ForgetLastHost();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ArrangeLogin(bool fill);
    // Takes an ftp URL in the host field apart; false (after telling the user) for another scheme.
    bool RecognizeUrl();
    void Warn(LPCSTR text);
    // Systems before version 4 draw edit fields and message-box parts with the dialog's colours:
    // the window colours when enabled, grey text on the button face when disabled. The brush
    // for a WM_CTLCOLOR* message there, null where the framework's colouring applies.
    HBRUSH OldSystemColours(UINT message, HDC dc, HWND control);

    SessionConfiguration& m_configuration;
    CString m_anonymousPassword;
    PasteNotifyEdit m_host;
    bool m_warning = false;  // a message box of ours is up: focus losses are ours
    HBRUSH m_buttonFace = nullptr;
};
