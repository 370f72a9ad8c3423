// ConnectionSession: the live side of one open session (saved or quick-connect).
//
// It holds a private copy of the session's configuration, the description of the remote system
// (ServerDialect), and the effective credentials the login sends. Credentials start as the
// configuration's values; a credential is "settled" when its prompt flag is off and its stored
// text is not empty, and is otherwise asked for through ConnectionPrompts (the Enter form the
// first time, the Verify form pre-filled with the value last sent once it has been asked). The
// connection clears the settled flags after a refused login, which brings the Verify form up.
//
// The session does not own a connection: callers keep the FTPConnection in a slot of their own
// and hand it to EnsureConnected, which creates and connects it when needed.
#pragma once

#include <windows.h>

#include "config/session_configuration.h"
#include "connection_prompts.h"
#include "ftp/connection.h"
#include "ftp/server_dialect.h"

class ConnectionSession {
public:
    explicit ConnectionSession(const SessionConfiguration &configuration);
    virtual ~ConnectionSession();
    ConnectionSession(const ConnectionSession &) = delete;
    ConnectionSession &operator=(const ConnectionSession &) = delete;

    // Stores the server's system type (0 unknown, 1-11) and hands it to the dialect.
    void SetSystemType(int systemType);
    // Empty: the local zone. A name of the time-zone table: that zone. An unknown name: the
    // local zone and an empty zone name in this session; the configuration copy keeps the
    // stored name, so a later save does not erase a zone the table merely failed to find.
    void SetTimeZone(LPCSTR zoneName);

    // 0, or FTP_E_CANCELLED when the user cancelled (credential and flags unchanged).
    FtpResult PromptForUserName();
    FtpResult PromptForPassword();
    FtpResult PromptForAccount();

    // Makes a new FTPConnection for this session in *slot: FTP_E_OUT_OF_MEMORY, or FTP_E_FAILED
    // when its Create fails; the slot is empty then.
    FtpResult CreateConnection(Connection **slot);
    // Makes the slot hold a connected or connecting connection: 0 when it is connected already
    // (the callback is left alone); else the callback is set and the result of Reconnect (an
    // existing connection) or Connect (a new one) returned: 10035 while it runs.
    FtpResult EnsureConnected(Connection **slot, ConnectionCallback callback, DWORD_PTR context);

    // Writes the configuration copy to its record of the session database (renaming the record
    // first when the name changed). 1 when written; 0 for a quick-connect session or a failure.
    int SaveConfiguration();
    int SaveToDatabase() { return SaveConfiguration(); }
    // The session configuration sheet over the copy; its modal result.
    int EditConfiguration();

    // The effective user name is "anonymous" or "ftp" in any case.
    BOOL IsAnonymous() const;
    // "LIST Options", ANDed with the mask when the mask is not 0.
    int GetListOptions(int mask) const;
    // The session's own data connection type when its use flag is set, else the global one;
    // 2 (passive) without a global configuration.
    int GetDataConnectionType() const;

    // The prompt on show, or null.
    const CredentialPrompt *GetCurrentPrompt() const { return m_currentPrompt; }

    SessionConfiguration m_configuration;
    ServerDialect m_dialect;
    int m_systemType = 0;
    CString m_timeZoneName;
    CString m_userName, m_password, m_account;
    BOOL m_userNameSettled = FALSE, m_passwordSettled = FALSE, m_accountSettled = FALSE;
    BOOL m_userNameAsked = FALSE, m_passwordAsked = FALSE, m_accountAsked = FALSE;
    // The owner shows no message when the connection closes abnormally (set while it closes the
    // connection itself).
    BOOL m_suppressAbnormalCloseMessage = FALSE;

private:
    FtpResult Prompt(int kind, CString &value, BOOL &settled, BOOL &asked);

    CredentialPrompt *m_currentPrompt = nullptr;
};
