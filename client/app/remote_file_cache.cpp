// RemoteFileCache: the table of downloaded copies and the names they get in the cache folder.
#include "remote_file_cache.h"

#include "client_app.h"

// Keeps the table that maps a remote item to its downloaded copy on disk, and picks file names for
// new copies. A copy's life runs from MakeFileName, which only proposes a path, through Add, which
// records it, to Remove or DeleteAll, which delete the file. Lookups build their key with MakeKey,
// so session text, path and name must match exactly. References are counted here, but a falling
// count deletes nothing.
CString JoinLocalPath(LPCSTR folder, LPCSTR name)
{
    CString path = folder != nullptr ? folder : "";
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\')
        path += '\\';
    path += name != nullptr ? name : "";
    return path;
}

CString RemoteFileCache::MakeKey(LPCSTR session, const FileObject& remote)
{
    CString key;
    key.Format("%s:%s:%s", session != nullptr ? session : "", remote.GetPath(), remote.GetName());
    return key;
}

CString RemoteFileCache::LocalPath(const FileObject& local)
{
    return JoinLocalPath(local.GetPath(), local.GetName());
}

void RemoteFileCache::Add(LPCSTR session, const FileObject& remote, const FileObject& local, DWORD word)
{
    Entry& entry = m_entries[std::string(MakeKey(session, remote))];
    entry.word = word;
    entry.references = 1;
    entry.local = std::make_unique<FileObject>(local);
}

BOOL RemoteFileCache::Find(LPCSTR session, const FileObject& remote, FileObject& local, LONG& references,
                           DWORD& word)
{
    auto it = m_entries.find(std::string(MakeKey(session, remote)));
    if (it == m_entries.end())
        return FALSE;
    // The copy may have been deleted outside the program, so the disk is asked on each call;
    // erasing the stale entry also frees its name for MakeFileName.
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA(LocalPath(*it->second.local), &data);
    if (find == INVALID_HANDLE_VALUE) {
        m_entries.erase(it);
        return FALSE;
    }
    ::FindClose(find);
    local = *it->second.local;
    references = it->second.references;
    word = it->second.word;
    return TRUE;
}

BOOL RemoteFileCache::Remove(LPCSTR session, const FileObject& remote)
{
    auto it = m_entries.find(std::string(MakeKey(session, remote)));
    // A missing entry still gives TRUE. A failed DeleteFileA, say on a file held open, is ignored
    // and the entry goes anyway.
    if (it != m_entries.end()) {
        ::DeleteFileA(LocalPath(*it->second.local));
        m_entries.erase(it);
    }
    return TRUE;
}

BOOL RemoteFileCache::AddReference(LPCSTR session, const FileObject& remote)
{
    auto it = m_entries.find(std::string(MakeKey(session, remote)));
    if (it == m_entries.end())
        return FALSE;
    ++it->second.references;
    return TRUE;
}

BOOL RemoteFileCache::ReleaseReference(LPCSTR session, const FileObject& remote)
{
    auto it = m_entries.find(std::string(MakeKey(session, remote)));
    if (it == m_entries.end())
        return FALSE;
    // Reaching 0 removes neither entry nor file; callers can read the count through Find and act
    // on it.
    --it->second.references;
    return TRUE;
}

void RemoteFileCache::DeleteAll()
{
    for (auto& pair : m_entries)
        ::DeleteFileA(LocalPath(*pair.second.local));
    m_entries.clear();
}

bool RemoteFileCache::UsesPath(const CString& path) const
{
    for (const auto& pair : m_entries) {
        // Windows ignores case in file names but the keys do not: remote "Readme" and "README" are
        // two entries and need two local names.
        if (LocalPath(*pair.second.local).CompareNoCase(path) == 0)
            return true;
    }
    return false;
}

CString RemoteFileCache::MakeFileName(LPCSTR folder, const FileObject& remote) const
{
    const DWORD attributes = folder != nullptr ? ::GetFileAttributesA(folder) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return CString();

    // Only the last part of a name that holds separators counts; what the local rules refuse
    // (a device, a trailing dot or blank, "..") gets a leading "_" and trailing dots and blanks
    // cut, and "file" is the last resort.
    CString name = remote.GetName();
    const int separator = name.FindOneOf("/\\");
    if (separator >= 0) {
        int last = name.GetLength() - 1;
        while (last >= 0 && name[last] != '/' && name[last] != '\\')
            --last;
        name = name.Mid(last + 1);
    }
    CString safe = MakeSafeLocalName(name);
    if (safe.IsEmpty()) {
        CString trimmed = MakeValidFileName(name);
        trimmed.TrimRight(". ");
        safe = MakeSafeLocalName("_" + trimmed);
        if (safe.IsEmpty() || safe == "_")
            safe = "file";
    }

    CString stem = safe;
    CString extension;
    const int dot = safe.ReverseFind('.');
    // A leading dot starts no extension: ".profile" stays whole as the stem, while "a.tar.gz"
    // splits into "a.tar" and ".gz".
    if (dot > 0) {
        stem = safe.Left(dot);
        extension = safe.Mid(dot);
    }
    const CString base = JoinLocalPath(folder, "");
    // Room for " (nnnn)" and the terminating null.
    const int room = MAX_PATH - 1 - base.GetLength() - extension.GetLength() - 8;
    // With base "C:\Temp\" (8 characters) and ".txt", room is 260 - 1 - 8 - 4 - 8 = 239; a very
    // long folder or extension leaves none.
    if (room < 1)
        return CString();
    if (stem.GetLength() > room)
        stem = stem.Left(room);

    for (int n = 1; n < 10000; ++n) {
        CString candidate = base + stem;
        if (n > 1) {
            CString number;
            number.Format(" (%d)", n);
            candidate += number;
        }
        candidate += extension;
        // Both tests are needed: an entry keeps its name even when its file has gone, and the
        // folder may hold files the table does not know. Nothing is reserved here, so a second
        // call before the copy exists or is added returns the same path.
        if (!UsesPath(candidate) && ::GetFileAttributesA(candidate) == INVALID_FILE_ATTRIBUTES)
            return candidate;
    }
    return CString();
}
