// ConnectionSession (see connection_session.h).
#include "connection_session.h"

#include "appcontext/app_context.h"
#include "config/global_configuration.h"
#include "config/session_database.h"
#include "ftp_connection.h"

#include <new>

// Holds a session's credentials, server dialect and connection set-up, working on its own copy of
// the configuration. A credential starts as settled when it is non-empty and the configuration
// does not ask to prompt for it; the prompt methods show a dialog just for an unsettled one.
// EnsureConnected reuses or creates the connection in the caller's slot and starts it with the
// caller's callback.
ConnectionSession::ConnectionSession(const SessionConfiguration &configuration)
    : m_configuration(configuration)
{
    SetSystemType(m_configuration.m_operatingSystem);
    SetTimeZone(m_configuration.m_timeZone);
    m_userName = m_configuration.m_userName;
    m_password = m_configuration.m_password;
    m_account = m_configuration.m_account;
    m_userNameSettled = !m_configuration.m_promptForUserName && !m_userName.IsEmpty();
    m_passwordSettled = !m_configuration.m_promptForPassword && !m_password.IsEmpty();
    m_accountSettled = !m_configuration.m_promptForAccount && !m_account.IsEmpty();
}

ConnectionSession::~ConnectionSession() = default;

void ConnectionSession::SetSystemType(int systemType)
{
    m_systemType = systemType;
    m_dialect.SetSystemType(systemType);
}

void ConnectionSession::SetTimeZone(LPCSTR zoneName)
{
    // Null and empty are treated alike: both clear the stored name.
    if (zoneName == nullptr || *zoneName == '\0') {
        m_timeZoneName.Empty();
        m_dialect.SetServerTimeZone("");
        return;
    }
    m_timeZoneName = zoneName;
    if (!m_dialect.SetServerTimeZone(zoneName))
        m_timeZoneName.Empty();   // the dialect fell back to the local zone
}

/*
 * Prompt: one credential. A settled credential is only marked asked. Asked before: the Verify
 * form on the value last sent. Otherwise the Enter form on an empty field (masked for a
 * password unless the session is anonymous). A cancel changes nothing.
 */
FtpResult ConnectionSession::Prompt(int kind, CString &value, BOOL &settled, BOOL &asked)
{
    // A password with no stored value gets the Enter form on the first call, which leaves settled
    // and asked TRUE. A second call then returns FTP_OK without a dialog. The Verify form needs
    // settled cleared while asked stays TRUE, and that is not done here.
    if (!settled) {
        CredentialPrompt prompt;
        prompt.kind = kind;
        prompt.verify = asked;
        prompt.masked = kind == CREDENTIAL_PASSWORD && (asked || !m_configuration.m_anonymous);
        prompt.sessionName = m_configuration.m_name;
        prompt.hostAddress = m_configuration.m_hostAddress;
        if (asked)
            prompt.text = value;
        ConnectionPrompts *prompts = GetConnectionPrompts();
        m_currentPrompt = &prompt;
        int answer = prompts ? prompts->PromptForCredential(prompt) : IDCANCEL;
        // The prompt lives on this stack frame, so the pointer is valid just during the modal
        // call.
        m_currentPrompt = nullptr;
        if (answer != IDOK)
            return FTP_E_CANCELLED;
        value = prompt.text;
        settled = TRUE;
    }
    asked = TRUE;
    return FTP_OK;
}

FtpResult ConnectionSession::PromptForUserName()
{
    return Prompt(CREDENTIAL_USER_NAME, m_userName, m_userNameSettled, m_userNameAsked);
}

FtpResult ConnectionSession::PromptForPassword()
{
    return Prompt(CREDENTIAL_PASSWORD, m_password, m_passwordSettled, m_passwordAsked);
}

FtpResult ConnectionSession::PromptForAccount()
{
    return Prompt(CREDENTIAL_ACCOUNT, m_account, m_accountSettled, m_accountAsked);
}

FtpResult ConnectionSession::CreateConnection(Connection **slot)
{
    *slot = nullptr;
    FTPConnection *connection = new (std::nothrow) FTPConnection;
    if (!connection)
        return FTP_E_OUT_OF_MEMORY;
    // The slot is still null on this path, so a later EnsureConnected creates a fresh connection.
    if (!connection->Create(this)) {
        delete connection;
        return FTP_E_FAILED;
    }
    *slot = connection;
    return FTP_OK;
}

FtpResult ConnectionSession::EnsureConnected(Connection **slot, ConnectionCallback callback, DWORD_PTR context)
{
    // An open connection keeps its present callback and context; the ones passed in are not
    // installed.
    if (*slot && (*slot)->IsConnected())
        return FTP_OK;
    if (*slot) {
        (*slot)->SetCallback(context, callback);
        return (*slot)->Reconnect();
    }
    FtpResult result = CreateConnection(slot);
    if (result != FTP_OK)
        return result;
    (*slot)->SetCallback(context, callback);
    // The slot stays filled even if Connect fails, so a later call with it goes through Reconnect.
    return (*slot)->Connect();
}

int ConnectionSession::SaveConfiguration()
{
    // A quick-connect session is not written; its 0 is the same answer as for a failed save.
    if (m_configuration.m_quickConnect)
        return 0;
    SessionDatabase database;
    if (!database.IsUsable())
        return 0;
    return database.UpdateSession(m_configuration) ? 1 : 0;
}

int ConnectionSession::EditConfiguration()
{
    ConnectionPrompts *prompts = GetConnectionPrompts();
    return prompts ? prompts->EditSessionConfiguration(m_configuration) : IDCANCEL;
}

BOOL ConnectionSession::IsAnonymous() const
{
    // Judged by the current user name, so one typed at a prompt counts too, whatever m_anonymous
    // says.
    return m_userName.CompareNoCase("anonymous") == 0 || m_userName.CompareNoCase("ftp") == 0;
}

int ConnectionSession::GetListOptions(int mask) const
{
    int options = m_configuration.m_listOptions;
    // A mask of 0 returns all options. With options 0x241 and mask 0x601 the result is 0x201.
    return mask ? options & mask : options;
}

int ConnectionSession::GetDataConnectionType() const
{
    // The session's own type wins when enabled, then the global one; without a global
    // configuration the answer is 2.
    if (m_configuration.m_useDataConnectionType)
        return m_configuration.m_dataConnectionType;
    GlobalConfiguration *global = AppGlobalConfiguration();
    return global ? int(global->m_dataConnectionType) : 2;
}
