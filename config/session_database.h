// SessionDatabase: the tree of saved sessions and folders in the key/value tree of the session
// database files (<base>.dat and <base>.idx).
//
// Every item lives below the key "FTP Sites"; a folder is a key with the integer "Is Folder",
// a session a key without it (its values: session_configuration.h). Item paths are relative to
// "FTP Sites" ("/folder/name"; "FTP Sites" itself is ""). The base path is the global setting
// "Session Database Path"; when empty, the program's folder + "Quillon", stored back into the
// setting.
//
// A SessionDatabase is made on the stack for each use and closes the files in its destructor.
// Opens are exclusive and at most three trees can be open in a process, so never hold one across
// a modal dialog or a call that opens another. The constructor's three messages are the only
// reports; the operations answer 0, an empty path or an invalid key.
#pragma once

#include "keyreg/key_registry.h"
#include "session_configuration.h"
#include "session_object.h"

class SessionDatabase : public CKeyRegistry
{
public:
    static constexpr const char* kRootName = "FTP Sites";

    SessionDatabase();
    ~SessionDatabase() override = default;

    // Opened (or created) with its root key.
    bool IsUsable() const { return m_root.IsValid(); }
    DWORD GetRootId() const { return m_root.IsValid() ? m_root.GetId() : 0; }

    void LoadSession(DWORD keyId, SessionConfiguration& record);
    void LoadFolder(DWORD keyId, SessionObject& folder);
    CString GetItemPath(DWORD keyId);
    CString GetFullPath(DWORD keyId);
    BOOL HasChildren(DWORD keyId);
    DWORD FindItem(LPCSTR path);
    // New session or folder below parentId named after the record (or name); the new key id,
    // or 0 (the name is taken, empty or holds "/", or a write failed).
    DWORD CreateSession(DWORD parentId, const SessionConfiguration& record, BOOL showMessage);
    DWORD CreateFolder(DWORD parentId, LPCSTR name, BOOL showMessage);
    // Deletes an item and everything below it; refuses 0 and "FTP Sites".
    int DeleteItem(DWORD keyId);
    // Writes the record back to its key, renaming the key first when the name changed; 0 when a
    // step failed (a rename onto a sibling's name changes nothing).
    int UpdateSession(const SessionConfiguration& record);
    int RenameItem(const SessionObject& item);
    // Stores the integer in every session of the tree (folders are not given it).
    void SetIntValueInAllSessions(LPCSTR name, LONG value);
    int IsFolder(DWORD keyId);

private:
    static bool IsUsableItemName(LPCSTR name);
    void SetInAllSessionsBelow(CKeyRegistryKey folder, LPCSTR name, LONG value, int depth);
    // Writes a record inside one update bracket; true when everything reached the files.
    bool SaveRecord(CKeyRegistryKey key, const SessionConfiguration& record);

    CKeyRegistryKey m_root;
};

// The children of one folder, folders or sessions, in the tree's order (byte order of names).
// One iterator serves either folders or sessions: both steps share the enumeration.
class SessionTreeIterator
{
public:
    SessionTreeIterator(SessionDatabase& database, DWORD folderId);
    bool NextFolder(SessionFolder& folder);
    bool NextSession(SessionConfiguration& session);

private:
    CKeyRegistryKey m_folder;
    CKeyRegistryEnumerator m_children;
};
