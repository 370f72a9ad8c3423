// SessionConfiguration: the record of one saved FTP session, stored as named values of its key
// in the session database. A record not loaded from the database (Quick Connect, a URL) carries
// the quick-connect flag and is never stored.
//
// Passwords and accounts are stored scrambled (scrambler.h); a stored text shorter than nine
// characters loads as empty. When the machine policy "Disable Passwords" is set, a session that
// is not anonymous is saved without password and account.
#pragma once

#include "keyreg/key_registry.h"
#include "restart_parameters.h"
#include "session_object.h"

class SessionConfiguration : public SessionObject
{
    DECLARE_SERIAL(SessionConfiguration)
public:
    int m_operatingSystem = 0;
    CString m_timeZone;
    CString m_hostAddress;
    int m_useSpecifiedHostPort = 0;
    int m_hostPort = 21;
    CString m_description;
    CString m_userName;
    CString m_password;
    CString m_account;
    int m_anonymous = 0;
    int m_promptForUserName = 1;
    int m_promptForPassword = 1;
    int m_promptForAccount = 1;
    int m_useInitialDirectory = 0;
    CString m_initialDirectory;
    int m_saveLastDirectory = 0;
    CString m_lastDirectory;
    CString m_initialLocalDirectory;
    CString m_defaultDownloadDirectory;
    int m_fileSystemCase = 0;
    CString m_fileCreationMask;
    int m_useDataConnectionType = 0;
    int m_dataConnectionType = 2;
    int m_listOptions = 0;  // bit 1024: resolve symbolic links
    ProfileRestartParameters m_restartParameters;
    int m_quickConnect = 1;  // not stored

    static const int kResolveLinks = 1024;

    explicit SessionConfiguration(int quickConnect = 1) : m_quickConnect(quickConnect) {}
    // Loads the session stored in key (quick-connect flag 0).
    explicit SessionConfiguration(CKeyRegistryKey key);
    SessionConfiguration(const SessionConfiguration&) = default;
    SessionConfiguration& operator=(const SessionConfiguration&) = default;

    // Writes every value into the session's key; true when every write succeeded.
    BOOL Save(CKeyRegistryKey key) const;
    // "/folder/name" below "FTP Sites"; empty for key id 0 (opens a session database).
    CString GetSessionPath() const;

private:
    void Load(CKeyRegistryKey& key);
};
