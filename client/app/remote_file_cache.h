// RemoteFileCache: the local copies of remote files downloaded for viewing or editing.
//
// An entry is keyed by "%s:%s:%s" (the session's identifying text, the remote item's folder path
// and its name) and holds a caller word, a reference count (one per editor still running on the
// copy) and the local copy's FileObject (folder in path, file name in name). Every copy lives in
// the "Cache Directory": MakeFileName picks a name there that a server cannot steer outside the
// folder and that no other entry of the table uses; DeleteAll removes every copy at exit.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "framework/cstring.h"
#include "ftp/fileobject.h"

class RemoteFileCache
{
public:
    RemoteFileCache() = default;
    RemoteFileCache(const RemoteFileCache&) = delete;
    RemoteFileCache& operator=(const RemoteFileCache&) = delete;
    ~RemoteFileCache() = default;  // copies stay on disk: DeleteAll is the exit's duty

    static CString MakeKey(LPCSTR session, const FileObject& remote);

    // Registers (or replaces) the local copy of the remote item with one reference.
    void Add(LPCSTR session, const FileObject& remote, const FileObject& local, DWORD word);
    // TRUE with the entry's copy, count and word when it exists and its file is still on disk;
    // an entry whose file is gone is removed (FALSE). Out-parameters are unchanged on FALSE.
    BOOL Find(LPCSTR session, const FileObject& remote, FileObject& local, LONG& references, DWORD& word);
    // Deletes the local copy and the entry; TRUE.
    BOOL Remove(LPCSTR session, const FileObject& remote);
    BOOL AddReference(LPCSTR session, const FileObject& remote);
    BOOL ReleaseReference(LPCSTR session, const FileObject& remote);
    // Deletes every local copy and empties the table.
    void DeleteAll();
    int GetCount() const { return static_cast<int>(m_entries.size()); }

    // A full path for a new copy of the remote item inside folder: the server's name made safe
    // (no folder parts, drive, device name or trailing dot survive), made unique against the
    // files already in the folder and the copies of the table by " (n)" before the extension.
    // Empty when folder is not an existing folder or no name fits in MAX_PATH.
    CString MakeFileName(LPCSTR folder, const FileObject& remote) const;

private:
    struct Entry
    {
        DWORD word = 0;
        LONG references = 0;
        std::unique_ptr<FileObject> local;
    };
    static CString LocalPath(const FileObject& local);
    bool UsesPath(const CString& path) const;

    std::map<std::string, Entry> m_entries;
};

// The local path of a copy: its folder joined with its name.
CString JoinLocalPath(LPCSTR folder, LPCSTR name);
