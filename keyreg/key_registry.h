// CKeyRegistry: a registry-like tree of named keys holding named string and 32-bit integer
// values, kept in one data file (<base>.dat) and one index file (<base>.idx) of the record engine.
//
// A CKeyRegistry is both the object that opens the files and the root key of its tree. Key
// handles (CKeyRegistryKey) are small values that callers copy freely; every operation on a
// handle reaches the files through the handle's owner, so a handle must not outlive its registry.
//
// Failures never throw to the caller: an operation returning a key returns an invalid key
// (IsValid() false), the others return 0 and flag the handle; the process-wide last error says
// why: 0 none, -1 a tree-level failure (key or value missing, name already there), -3 the
// registry is already open, -4 all three registry slots are in use, otherwise the record engine's
// error code (12 a file cannot be opened: GetLastSystemError() then tells a missing file (ENOENT)
// from one in use (EACCES); 14 not closed cleanly; 2 duplicate key; 4 key not found). Only an
// exception nobody expects is shown ("Internal Application Error: File: %s, Line: %d") and
// passed on.
//
// Every change is written through to the files before the operation returns (or, inside
// BeginUpdate/EndUpdate, before EndUpdate returns), so a copy of the files taken between two
// operations is a consistent database (with its update mark set).
#pragma once

#include <windows.h>

#include "framework/cstring.h"
#include "registry_errors.h"

class CKeyRegistry;

// A key of the tree, by value.
class CKeyRegistryKey
{
public:
    CKeyRegistryKey();   // an invalid key without an owner
    CKeyRegistryKey(const CKeyRegistryKey&) = default;
    CKeyRegistryKey& operator=(const CKeyRegistryKey&) = default;
    virtual ~CKeyRegistryKey() = default;

    // Key by a "/"-separated path; a leading "/" starts at the root, otherwise at this key.
    CKeyRegistryKey OpenKey(LPCSTR path);
    CKeyRegistryKey OpenKeyById(DWORD id);
    CKeyRegistryKey OpenSubKey(LPCSTR name);
    // New child of this key; invalid (last error -1) when the name is taken.
    CKeyRegistryKey CreateKey(LPCSTR name);
    // "/" + names from the root; "" with the last error set when the path cannot be built.
    CString GetPath();
    // Deletes the key with that id and everything below it: 1 or 0.
    int DeleteKey(DWORD id);
    // Renames this key (same id and parent); 0 with nothing changed when a sibling has the name.
    int Rename(LPCSTR newName);
    int GetStringValue(LPCSTR name, CString& value);
    int GetIntValue(LPCSTR name, LONG& value);
    int SetStringValue(LPCSTR name, LPCSTR text);
    int SetIntValue(LPCSTR name, LONG value);

    CString GetName() const { return m_name; }
    DWORD GetId() const { return m_id; }
    DWORD GetParentId() const { return m_parentId; }
    bool IsValid() const { return m_error == 0; }

protected:
    friend class CKeyRegistryEnumerator;
    CKeyRegistryKey(CKeyRegistry* owner, LPCSTR name, DWORD parentId, DWORD id);
    static CKeyRegistryKey InvalidKey(LONG error);

    DWORD m_id;
    DWORD m_parentId;
    CString m_name;
    CKeyRegistry* m_owner;
    int m_error;

private:
    CKeyRegistryKey CreateKeyBody(LPCSTR name);
    int DeleteKeyBody(DWORD id, int depth);
    int RenameBody(LPCSTR newName);
    int SetValueBody(char kind, LPCSTR name, LPCSTR text, LONG value);
    CKeyRegistryKey FindKeyByPath(LPCSTR path);
};

// The registry: opens and creates the file pair and is the root key of the tree.
class CKeyRegistry : public CKeyRegistryKey
{
public:
    CKeyRegistry();            // starts the record engine (once per process)
    ~CKeyRegistry() override;  // closes the files
    CKeyRegistry(const CKeyRegistry&) = delete;
    CKeyRegistry& operator=(const CKeyRegistry&) = delete;

    // Open or create <basePath>.dat and <basePath>.idx. The result is in IsValid() and
    // GetLastError(); both return 1 on success, 0 on failure.
    int Open(LPCSTR basePath);
    int Create(LPCSTR basePath);
    void CloseFiles();

    // Defers writing the changes through until the matching EndUpdate, so that a caller making
    // many changes at once (the values of one session) pays for one write-through instead of one
    // per change. Calls nest. A copy of the files taken inside an update need not be consistent.
    void BeginUpdate() { ++m_updateDepth; }
    int EndUpdate();   // 1, or 0 (last error set) when the changes could not be written

    bool IsOpen() const { return m_open != 0; }
    CString GetBasePath() const { return m_basePath; }
    int GetDataFile() const { return m_firstFile; }
    int GetIdFile() const { return m_firstFile + 1; }
    int GetMemberFile() const { return m_firstFile + 2; }

    static LONG GetLastError();
    static LONG GetLastSystemError();   // the system error code of the last engine failure
    static void Shutdown();             // stops the record engine (the application, at exit)

    // Writes the changes of both files through (nothing inside BeginUpdate/EndUpdate): 0 or the
    // first engine error met.
    int FlushChanges();

private:
    friend class CKeyRegistryKey;
    int CheckFile(LPCSTR fileName, int fileNumber);
    void CloseBoth();
    // Takes a free slot of the process for a database about to be opened or created and sets
    // the first file number; -1 (the errors set) when this registry is open or none is free.
    int ClaimSlot();

    CString m_basePath;
    int m_open;
    int m_firstFile;
    int m_updateDepth = 0;
};

// Children of a key, in the order of the member index: 'I' values, then 'K' keys, then 'S'
// values, each by name. kind is 'K', 'S', 'I' or '*' for all.
class CKeyRegistryEnumerator
{
public:
    CKeyRegistryEnumerator(const CKeyRegistryKey& key, char kind);
    // 1 and the next child's name (trailing blanks cut) while there is one of the kind asked.
    int Next(CString& name);
    char LastKind() const { return m_lastKind; }

private:
    CKeyRegistryKey m_key;
    unsigned char m_cursor[248];
    char m_kind;
    char m_lastKind;
    bool m_started;
};
