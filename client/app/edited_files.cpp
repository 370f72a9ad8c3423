// EditedFileList: the chunked poll of the editors' processes.
#include "edited_files.h"

void EditedFileRecord::CloseHandles()
{
    if (process != nullptr)
        ::CloseHandle(process);
    if (thread != nullptr)
        ::CloseHandle(thread);
    process = nullptr;
    thread = nullptr;
}

int EditedFileList::FindEnded() const
{
    const DWORD count = static_cast<DWORD>(m_records.size());
    HANDLE handles[kChunk];
    for (DWORD first = 0; first < count; first += kChunk) {
        const DWORD n = count - first < kChunk ? count - first : kChunk;
        for (DWORD i = 0; i < n; ++i)
            handles[i] = m_records[first + i].process;
        // A plain wait: a poll that also watches the message queue reports waiting input
        // instead of a process that has ended, and the ended program would go unseen for as long
        // as input keeps coming.
        const DWORD result = ::WaitForMultipleObjects(n, handles, FALSE, 0);
        if (result < WAIT_OBJECT_0 + n)
            return static_cast<int>(first + (result - WAIT_OBJECT_0));
        if (result == WAIT_FAILED)
            return -1;
    }
    return -1;
}

EditedFileRecord EditedFileList::Take(int index)
{
    EditedFileRecord record = std::move(m_records[index]);
    m_records.erase(m_records.begin() + index);
    return record;
}

void EditedFileList::Clear()
{
    for (EditedFileRecord& record : m_records)
        record.CloseHandles();
    m_records.clear();
}
