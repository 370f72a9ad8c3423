// SessionConfiguration: see session_configuration.h.
#include "session_configuration.h"

#include "config/system_utils.h"
#include "scrambler.h"
#include "session_database.h"

// Moves one session between its registry-style key and the members. Load goes through helpers that
// leave a member alone when its value is missing, so the initial values serve as defaults, while
// secrets, link options and restart data are assigned in every case. Save writes the values under
// the same names, so a name changed in one must change in the other. GetSessionPath depends on the
// id that Load takes from the key.
IMPLEMENT_SERIAL(SessionConfiguration, SessionObject, 0)

namespace {

// A stored secret: the scrambled form has eight key digits and at least one byte.
const int kMinScrambledLength = 9;

// A missing value keeps the member, so loading into an object already in use leaves its earlier
// number in place.
void ReadInt(CKeyRegistryKey& key, LPCSTR name, int& member)
{
    LONG value = 0;
    if (key.GetIntValue(name, value))
        member = static_cast<int>(value);
}

// Reads into a local so that a failed read cannot disturb the member.
void ReadText(CKeyRegistryKey& key, LPCSTR name, CString& member)
{
    CString value;
    if (key.GetStringValue(name, value))
        member = value;
}

// Unlike ReadInt and ReadText, a missing or too short value gives an empty text, so a reload
// clears an earlier secret. Even a one-character secret takes ten digits.
CString ReadSecret(CKeyRegistryKey& key, LPCSTR name)
{
    CString stored;
    if (!key.GetStringValue(name, stored) || stored.GetLength() < kMinScrambledLength)
        return CString();
    return UnscrambleString(stored);
}

}  // namespace

SessionConfiguration::SessionConfiguration(CKeyRegistryKey key) : m_quickConnect(0)
{
    Load(key);
}

void SessionConfiguration::Load(CKeyRegistryKey& key)
{
    m_name = key.GetName();
    m_keyId = key.GetId();
    m_parentKeyId = key.GetParentId();

    ReadInt(key, "Operating System", m_operatingSystem);
    ReadText(key, "Time Zone", m_timeZone);
    ReadText(key, "Host Address", m_hostAddress);
    ReadInt(key, "Use Specified Host Port", m_useSpecifiedHostPort);
    ReadInt(key, "Host Port", m_hostPort);
    ReadText(key, "Description", m_description);
    ReadText(key, "User Name", m_userName);
    m_password = ReadSecret(key, "Password");
    m_account = ReadSecret(key, "Account");
    ReadInt(key, "Anonymous", m_anonymous);
    ReadInt(key, "Prompt For User Name", m_promptForUserName);
    ReadInt(key, "Prompt For Password", m_promptForPassword);
    ReadInt(key, "Prompt For Account", m_promptForAccount);
    ReadInt(key, "Use Initial Directory", m_useInitialDirectory);
    ReadText(key, "Initial Directory", m_initialDirectory);
    ReadInt(key, "Save Last Directory", m_saveLastDirectory);
    ReadText(key, "Last Directory", m_lastDirectory);
    ReadText(key, "Initial Local Directory", m_initialLocalDirectory);
    ReadText(key, "Default Download Directory", m_defaultDownloadDirectory);
    ReadInt(key, "File System Case", m_fileSystemCase);
    ReadText(key, "File Creation Mask", m_fileCreationMask);

    // Older sessions had a data connection type without the flag that says it is used.
    LONG value = 0;
    // The type must be copied out before the next read reuses value.
    const bool typeFound = key.GetIntValue("Data Connection Type", value) != 0;
    if (typeFound)
        m_dataConnectionType = static_cast<int>(value);
    // A stored flag wins, even 0 beside a stored type. Without the flag, a stored type counts as
    // in use and a missing one as not.
    if (key.GetIntValue("Use Data Connection Type", value))
        m_useDataConnectionType = static_cast<int>(value);
    else
        m_useDataConnectionType = typeFound ? 1 : 0;

    // Older sessions had only "Resolve Symbolic Links".
    if (key.GetIntValue("LIST Options", value)) {
        m_listOptions = static_cast<int>(value);
    } else {
        LONG resolve = 1;
        if (!key.GetIntValue("Resolve Symbolic Links", resolve))
            resolve = 1;
        // With neither value stored, resolve is 1 and links are resolved; a stored 0 or negative
        // number gives no options.
        m_listOptions = resolve > 0 ? kResolveLinks : 0;
    }

    CString restart;
    key.GetStringValue("Restart Parameters", restart);
    // An empty text fails at the first number and resets the record, so no transfer is pending.
    m_restartParameters.Parse(restart);
}

BOOL SessionConfiguration::Save(CKeyRegistryKey key) const
{
    // These strings must live until the writes below, which pass pointers into them.
    const CString password = ScrambleString(m_password);
    const CString account = ScrambleString(m_account);
    bool ok = key.SetIntValue("Operating System", m_operatingSystem) != 0;
    // The call stands left of "&& ok" so that it runs even after an earlier failure. The other
    // order would skip all remaining values once one had failed; this way one failure only makes
    // the result FALSE.
    ok = key.SetStringValue("Time Zone", m_timeZone) && ok;
    ok = key.SetStringValue("Host Address", m_hostAddress) && ok;
    ok = key.SetIntValue("Use Specified Host Port", m_useSpecifiedHostPort) && ok;
    ok = key.SetIntValue("Host Port", m_hostPort) && ok;
    ok = key.SetStringValue("Description", m_description) && ok;
    ok = key.SetStringValue("User Name", m_userName) && ok;
    // An anonymous session keeps its secrets even when password saving is disabled. Otherwise
    // empty texts are written rather than nothing, which replaces secrets stored earlier.
    const bool keepSecrets = m_anonymous != 0 || IsPasswordSavingDisabled() == 0;
    ok = key.SetStringValue("Password", keepSecrets ? static_cast<LPCSTR>(password) : "") && ok;
    ok = key.SetStringValue("Account", keepSecrets ? static_cast<LPCSTR>(account) : "") && ok;
    ok = key.SetIntValue("Anonymous", m_anonymous) && ok;
    ok = key.SetIntValue("Prompt For User Name", m_promptForUserName) && ok;
    ok = key.SetIntValue("Prompt For Password", m_promptForPassword) && ok;
    ok = key.SetIntValue("Prompt For Account", m_promptForAccount) && ok;
    ok = key.SetIntValue("Use Initial Directory", m_useInitialDirectory) && ok;
    ok = key.SetStringValue("Initial Directory", m_initialDirectory) && ok;
    ok = key.SetIntValue("Save Last Directory", m_saveLastDirectory) && ok;
    ok = key.SetStringValue("Last Directory", m_lastDirectory) && ok;
    ok = key.SetStringValue("Initial Local Directory", m_initialLocalDirectory) && ok;
    ok = key.SetStringValue("Default Download Directory", m_defaultDownloadDirectory) && ok;
    ok = key.SetIntValue("File System Case", m_fileSystemCase) && ok;
    ok = key.SetStringValue("File Creation Mask", m_fileCreationMask) && ok;
    // Writing both the flag and the type means the next Load needs no fallback for them; the same
    // goes for the list options below.
    ok = key.SetIntValue("Use Data Connection Type", m_useDataConnectionType) && ok;
    ok = key.SetIntValue("Data Connection Type", m_dataConnectionType) && ok;
    ok = key.SetIntValue("LIST Options", m_listOptions) && ok;
    // A reset record is written as two zeros and three empty lines. Parse finds no offset in that
    // and resets again, so the state survives.
    ok = key.SetStringValue("Restart Parameters", m_restartParameters.Format()) && ok;
    return ok ? TRUE : FALSE;
}

CString SessionConfiguration::GetSessionPath() const
{
    // Id 0 stands for a session without a key, which has no path to look up.
    if (m_keyId == 0)
        return CString();
    SessionDatabase database;
    return database.GetItemPath(m_keyId);
}
