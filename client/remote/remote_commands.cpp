// RemoteDocument: the window's session commands: Refresh, Change Directory, Quote Command, Stop,
// Disconnect, Reconnect, Session Configuration and "Enable Log File" (see remote_document.h).
#include "remote_document.h"

#include "client_app.h"
#include "config/global_configuration.h"
#include "config/options_dialogs/remote_command_dialogs.h"
#include "config/session_dialogs/session_configuration_dlg.h"
#include "file_system_cache.h"
#include "framework/cmdui.h"
#include "framework/frame.h"
#include "ftp/ops/connection_session.h"
#include "ftp/ops/ftp_connection.h"

void RemoteDocument::OnUpdateIdle(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pendingRequest == kRequestNone && m_session != nullptr);
}

void RemoteDocument::OnUpdateConnected(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_session != nullptr && IsConnected());
}

void RemoteDocument::OnUpdateConnectedIdle(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pendingRequest == kRequestNone && m_session != nullptr && IsConnected());
}

void RemoteDocument::OnRefresh()
{
    // Not connected, the listing connects first.
    if (m_pendingRequest != kRequestNone || m_session == nullptr)
        return;
    m_requestFrame = GetFirstFrame();
    RefreshFolder();
}

void RemoteDocument::OnGoTo()
{
    CFrameWnd* frame = GetFirstFrame();
    if (frame == nullptr || m_shownNode == nullptr || m_pendingRequest != kRequestNone || m_session == nullptr)
        return;
    CString current;
    m_session->m_dialect.GetFullPath(m_shownNode->GetItem(), current);
    CString typed;
    ChangeDirectoryDialog dialog(current, &typed, frame);
    if (dialog.DoModal() != IDOK)
        return;
    ChangeDirectory(typed);
}

void RemoteDocument::OnQuote()
{
    CFrameWnd* frame = GetFirstFrame();
    if (frame == nullptr || m_pendingRequest != kRequestNone)
        return;
    CString command;
    QuoteCommandDialog dialog(&command, frame);
    if (dialog.DoModal() != IDOK || m_shownNode == nullptr)
        return;
    QuoteCommand(command);
}

void RemoteDocument::OnStop()
{
    CancelRequest();
}

void RemoteDocument::OnUpdateStop(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_cancelRequested && m_pendingRequest != kRequestNone);
}

void RemoteDocument::OnDisconnectCommand()
{
    Disconnect();
}

void RemoteDocument::OnUpdateDisconnect(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsConnected());
}

void RemoteDocument::OnReconnectCommand()
{
    Reconnect();
}

void RemoteDocument::OnUpdateReconnect(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_session != nullptr && !IsConnected());
}

void RemoteDocument::OnEnableLogFile()
{
    ClientApp* app = GetClientApp();
    GlobalConfiguration* config = app != nullptr ? app->GetGlobalConfiguration() : nullptr;
    if (config != nullptr)
        config->m_enableLogFile.m_value = config->m_enableLogFile.m_value != 0 ? 0 : 1;
}

void RemoteDocument::OnUpdateEnableLogFile(CCmdUI* pCmdUI)
{
    ClientApp* app = GetClientApp();
    GlobalConfiguration* config = app != nullptr ? app->GetGlobalConfiguration() : nullptr;
    pCmdUI->Enable(config != nullptr);
    pCmdUI->SetCheck(config != nullptr && config->m_enableLogFile.m_value != 0 ? 1 : 0);
}

// The sheet edits a copy, so that the session keeps a whole record while the sheet is up (the
// connection's events go on meanwhile); OK takes the copy, applies the data connection type to
// a connection there is, and saves the session (a quick-connect session is not saved).
void RemoteDocument::OnSessionConfiguration()
{
    if (m_session == nullptr)
        return;
    SessionConfiguration record = m_session->m_configuration;
    SessionConfigurationDlg sheet(record, record.m_name, GetFirstFrame(), SessionConfigurationDlg::LastActivePage());
    if (sheet.DoModal() != IDOK || m_session == nullptr)
        return;
    m_session->m_configuration = record;
    if (auto* connection = dynamic_cast<FTPConnection*>(m_connection))
        connection->SetOption(0, m_session->GetDataConnectionType());
    m_session->SaveToDatabase();
}
