// SessionDatabase and SessionTreeIterator: see session_database.h.
#include "session_database.h"

#include <sys/stat.h>

#include <vector>

#include "appcontext/app_context.h"
#include "global_configuration.h"
#include "framework/prompt_hook.h"

namespace {

// A key that holds this value is a folder. SessionTreeIterator goes by its presence alone, so it
// must not be written into a session's key.
const char kIsFolder[] = "Is Folder";
// One slash plus the nine characters of kRootName; GetItemPath cuts this many off, so the two must
// change together.
const int kRootPathLength = 10;  // "/FTP Sites"
const int kMaxFolderDepth = 64;  // deeper trees are not walked (a damaged tree cannot loop us)

void ShowError(LPCSTR text)
{
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
}

bool FileExists(const CString& path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// A path in the global setting wins. Otherwise the default is built and, when there is a
// configuration, stored there, so the next call takes the first branch. The result has no file
// extension.
CString DatabaseBasePath()
{
    const AppContext* context = GetAppContext();
    GlobalConfiguration* config = context != nullptr ? context->GetGlobalConfiguration() : nullptr;
    if (config != nullptr && !config->m_sessionDatabasePath.m_value.IsEmpty())
        return config->m_sessionDatabasePath.m_value;
    CString folder;
    if (context != nullptr) {
        folder = context->GetProgramDirectory();
    } else {
        char path[MAX_PATH] = "";
        GetModuleFileNameA(nullptr, path, sizeof path);
        folder = path;
        // Keeps the backslash, as the name is appended directly: "C:\Apps\Tool.exe" becomes
        // "C:\Apps\". Without a backslash ReverseFind gives -1, so Left(0) leaves the folder
        // empty.
        folder = folder.Left(folder.ReverseFind('\\') + 1);
    }
    const CString base = folder + "Quillon";
    if (config != nullptr)
        config->m_sessionDatabasePath.Set(base);
    return base;
}

}  // namespace

// Opens the database, or creates it on the first start. An early return leaves m_root invalid, so
// IsUsable answers false and the operations below give 0 or an empty result.
SessionDatabase::SessionDatabase()
{
    const CString base = DatabaseBasePath();
    if (!Open(base)) {
        const LONG error = GetLastError();
        // Only a missing data file makes a new database; a locked or damaged pair is reported.
        if (error != 12 || FileExists(base + ".dat")) {
            CString text;
            text.Format("Failed to open database (%ld)", static_cast<long>(error));
            ShowError(text);
            return;
        }
        if (!Create(base)) {
            CString text;
            text.Format("Failed to open database (%ld)", static_cast<long>(GetLastError()));
            ShowError(text);
            return;
        }
        CKeyRegistryKey root = CreateKey(kRootName);
        if (!root.IsValid()) {
            ShowError("Failed to create root key");
            return;
        }
        root.SetIntValue(kIsFolder, 1);
    }
    // An opened and a newly made database both come through here, so m_root is obtained by the
    // same path lookup in either case.
    m_root = OpenKey(CString("/") + kRootName);
    if (!m_root.IsValid())
        ShowError("Failed to open root key");
}

bool SessionDatabase::IsUsableItemName(LPCSTR name)
{
    // The slash separates the parts of an item path, so a name with one could not be found again
    // by FindItem.
    return name != nullptr && *name != '\0' && strchr(name, '/') == nullptr;
}

bool SessionDatabase::SaveRecord(CKeyRegistryKey key, const SessionConfiguration& record)
{
    BeginUpdate();
    // The result is kept rather than returned at once, because EndUpdate has to follow BeginUpdate
    // even when a value could not be written.
    const bool saved = record.Save(key) != FALSE;
    const bool written = EndUpdate() != 0;
    return saved && written;
}

// An unknown key id or an unusable database overwrites the record with an empty one whose
// quick-connect flag is 0; there is no other sign of failure.
void SessionDatabase::LoadSession(DWORD keyId, SessionConfiguration& record)
{
    CKeyRegistryKey key = IsUsable() && keyId != 0 ? OpenKeyById(keyId) : CKeyRegistryKey();
    if (!key.IsValid()) {
        record = SessionConfiguration(0);
        return;
    }
    record = SessionConfiguration(key);
}

void SessionDatabase::LoadFolder(DWORD keyId, SessionObject& folder)
{
    CKeyRegistryKey key = IsUsable() ? OpenKeyById(keyId) : CKeyRegistryKey();
    if (!key.IsValid()) {
        folder = SessionObject();
        return;
    }
    folder.m_name = key.GetName();
    folder.m_keyId = key.GetId();
    folder.m_parentKeyId = key.GetParentId();
}

CString SessionDatabase::GetFullPath(DWORD keyId)
{
    if (!IsUsable())
        return CString();
    CKeyRegistryKey key = OpenKeyById(keyId);
    return key.IsValid() ? key.GetPath() : CString();
}

// Cuts the root off: "/FTP Sites/Work/Box" gives "/Work/Box" and "/FTP Sites" itself gives "". An
// empty result can therefore mean the root or a failed lookup.
CString SessionDatabase::GetItemPath(DWORD keyId)
{
    const CString full = GetFullPath(keyId);
    if (full.GetLength() < kRootPathLength)
        return CString();  // not below "FTP Sites" (or no path at all)
    return full.Mid(kRootPathLength);
}

BOOL SessionDatabase::HasChildren(DWORD keyId)
{
    if (!IsUsable())
        return FALSE;
    CKeyRegistryKey key = OpenKeyById(keyId);
    if (!key.IsValid())
        return FALSE;
    // One step of the enumeration is enough; folders and sessions count alike.
    CKeyRegistryEnumerator children(key, 'K');
    CString name;
    return children.Next(name) ? TRUE : FALSE;
}

// The reverse of GetItemPath: the path is appended without a separator, so it has to start with a
// slash, as in "/Work/Box"; "" finds the root.
DWORD SessionDatabase::FindItem(LPCSTR path)
{
    if (!IsUsable() || path == nullptr)
        return 0;
    CKeyRegistryKey key = OpenKey(CString("/") + kRootName + path);
    return key.IsValid() ? key.GetId() : 0;
}

DWORD SessionDatabase::CreateSession(DWORD parentId, const SessionConfiguration& record, BOOL showMessage)
{
    if (!IsUsable() || !IsUsableItemName(record.m_name))
        return 0;
    CKeyRegistryKey parent = OpenKeyById(parentId);
    if (!parent.IsValid())
        return 0;
    // A taken name is refused before CreateKey, so SaveRecord below does not write over an item
    // that was already there.
    if (parent.OpenSubKey(record.m_name).IsValid()) {
        if (showMessage)
            AfxMessageBox("Attempted to create session with pre-existing name", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    CKeyRegistryKey key = parent.CreateKey(record.m_name);
    if (!key.IsValid())
        return 0;
    if (!SaveRecord(key, record)) {
        DeleteKey(key.GetId());  // no half-written session is left behind
        return 0;
    }
    return key.GetId();
}

DWORD SessionDatabase::CreateFolder(DWORD parentId, LPCSTR name, BOOL showMessage)
{
    if (!IsUsable() || !IsUsableItemName(name))
        return 0;
    CKeyRegistryKey parent = OpenKeyById(parentId);
    if (!parent.IsValid())
        return 0;
    if (parent.OpenSubKey(name).IsValid()) {
        if (showMessage)
            AfxMessageBox("Attempted to create folder with pre-existing name", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    CKeyRegistryKey key = parent.CreateKey(name);
    if (!key.IsValid())
        return 0;
    if (!key.SetIntValue(kIsFolder, 1)) {
        // Without the flag the key would pass for a session, so it is removed again.
        DeleteKey(key.GetId());
        return 0;
    }
    return key.GetId();
}

int SessionDatabase::DeleteItem(DWORD keyId)
{
    // Deleting the root or "FTP Sites" would leave a database no later start can open.
    if (!IsUsable() || keyId == 0 || keyId == GetRootId() || keyId == GetId())
        return 0;
    if (!OpenKeyById(keyId).IsValid())
        return 0;
    return DeleteKey(keyId);
}

int SessionDatabase::UpdateSession(const SessionConfiguration& record)
{
    if (!IsUsable() || record.m_keyId == 0 || record.m_keyId == GetRootId() || record.m_keyId == GetId()
        || !IsUsableItemName(record.m_name))
        return 0;
    CKeyRegistryKey key = OpenKeyById(record.m_keyId);
    if (!key.IsValid())
        return 0;
    // The rename comes first: if it is refused, the function returns before a value has been
    // written. Compare respects case, so a change from "box" to "Box" is a rename too.
    if (key.GetName().Compare(record.m_name) != 0 && !key.Rename(record.m_name))
        return 0;
    return SaveRecord(key, record) ? 1 : 0;
}

// Serves folders and sessions alike, as it touches the key's name and none of its values.
int SessionDatabase::RenameItem(const SessionObject& item)
{
    if (!IsUsable() || item.m_keyId == 0 || item.m_keyId == GetRootId() || item.m_keyId == GetId()
        || !IsUsableItemName(item.m_name))
        return 0;
    CKeyRegistryKey key = OpenKeyById(item.m_keyId);
    if (!key.IsValid())
        return 0;
    return key.Rename(item.m_name);
}

int SessionDatabase::IsFolder(DWORD keyId)
{
    if (!IsUsable())
        return 0;
    CKeyRegistryKey key = OpenKeyById(keyId);
    LONG value = 0;
    if (!key.IsValid() || !key.GetIntValue(kIsFolder, value))
        return 0;
    return static_cast<int>(value);
}

// The root is depth 0, so folders down to depth 64 are processed and a call for depth 65 returns
// at once.
void SessionDatabase::SetInAllSessionsBelow(CKeyRegistryKey folder, LPCSTR name, LONG value, int depth)
{
    if (depth > kMaxFolderDepth)
        return;
    // Names first: the values set below must not disturb the walk over the children.
    std::vector<CString> names;
    CKeyRegistryEnumerator children(folder, 'K');
    CString child;
    while (children.Next(child))
        names.push_back(child);
    for (const CString& n : names) {
        CKeyRegistryKey key = folder.OpenSubKey(n);
        if (!key.IsValid())
            continue;
        LONG isFolder = 0;
        if (key.GetIntValue(kIsFolder, isFolder) && isFolder != 0)
            SetInAllSessionsBelow(folder.OpenSubKey(n), name, value, depth + 1);
        else
            folder.OpenSubKey(n).SetIntValue(name, value);
    }
}

// One update bracket encloses the whole walk, recursion included.
void SessionDatabase::SetIntValueInAllSessions(LPCSTR name, LONG value)
{
    if (!IsUsable())
        return;
    BeginUpdate();
    SetInAllSessionsBelow(m_root, name, value, 0);
    EndUpdate();
}

// --- SessionTreeIterator --------------------------------------------------------------------

SessionTreeIterator::SessionTreeIterator(SessionDatabase& database, DWORD folderId)
    : m_folder(database.IsUsable() ? database.OpenKeyById(folderId) : CKeyRegistryKey()),
      m_children(m_folder, 'K')
{
}

// Sessions met on the way are skipped and used up, as the enumeration does not go back; folder is
// left untouched when none is found.
bool SessionTreeIterator::NextFolder(SessionFolder& folder)
{
    if (!m_folder.IsValid())
        return false;
    CString name;
    while (m_children.Next(name)) {
        CKeyRegistryKey child = m_folder.OpenSubKey(name);
        LONG value = 0;
        if (!child.IsValid() || !child.GetIntValue(kIsFolder, value))
            continue;
        folder.m_name = child.GetName();
        folder.m_keyId = child.GetId();
        folder.m_parentKeyId = child.GetParentId();
        return true;
    }
    return false;
}

// Loads the full record for each session found, even for callers such as the dialog's tree that
// need just the name and key id.
bool SessionTreeIterator::NextSession(SessionConfiguration& session)
{
    if (!m_folder.IsValid())
        return false;
    CString name;
    while (m_children.Next(name)) {
        CKeyRegistryKey child = m_folder.OpenSubKey(name);
        LONG value = 0;
        if (!child.IsValid() || child.GetIntValue(kIsFolder, value))
            continue;
        session = SessionConfiguration(m_folder.OpenSubKey(name));
        return true;
    }
    return false;
}
