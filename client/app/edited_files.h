// EditedFileRecord and EditedFileList: the external programs started on cached copies of remote
// files, watched from the application's idle work until they end.
//
// A record owns the process and thread handles of its program. The list polls the processes
// without waiting, in chunks of MAXIMUM_WAIT_OBJECTS - 1 (what a wait that also watches the
// message queue takes): a single wait over every record would fail, and check nothing, as soon
// as there were too many of them.
#pragma once

#include <windows.h>

#include <vector>

#include "framework/cstring.h"
#include "ftp/fileobject.h"

struct EditedFileRecord
{
    DWORD documentId = 0;       // handle id of the remote document that launched the program
    HANDLE process = nullptr;
    HANDLE thread = nullptr;
    DWORD callerWord = 0;       // given back with the record (the launching frame)
    FileObject local;           // the cached copy
    FileObject remote;          // the remote item it stands for
    DWORD transferType = 0;     // the type the copy was downloaded with
    FILETIME baseline = {};     // the copy's last-write time at launch, never later than the launch
    CString session;            // the session's identifying text (the cache key)

    // Closes both handles (either may already be closed).
    void CloseHandles();
};

class EditedFileList
{
public:
    EditedFileList() = default;
    EditedFileList(const EditedFileList&) = delete;
    EditedFileList& operator=(const EditedFileList&) = delete;
    ~EditedFileList() { Clear(); }

    void Add(const EditedFileRecord& record) { m_records.push_back(record); }
    int GetCount() const { return static_cast<int>(m_records.size()); }
    const EditedFileRecord& Get(int index) const { return m_records[index]; }

    // The index of a record whose process has ended, or -1 (none ended, or a wait failed).
    // Handles are polled chunk by chunk with a zero time-out.
    int FindEnded() const;
    // Takes record index out of the list (later records move down); its handles go with it.
    EditedFileRecord Take(int index);
    // Closes every record's handles and empties the list.
    void Clear();

    static constexpr DWORD kChunk = MAXIMUM_WAIT_OBJECTS - 1;  // 63

private:
    std::vector<EditedFileRecord> m_records;
};
