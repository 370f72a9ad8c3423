// What the benchmarks of the compare operation share: its sessions (the one server session),
// an observer that counts the rows, and the profile comparing a local folder with a server one.
#pragma once

#include <windows.h>

#include "config/synchronize_profile.h"
#include "ftp/ops/compare_operation.h"
#include "ftp/ops/connection_session.h"
#include "ftp/ops/ftp_connection.h"

namespace benchutil {

// The one session of the compare: handle 1, a connection made for each run and dropped at its end.
class BenchSessions : public CompareSessions
{
public:
    explicit BenchSessions(const SessionConfiguration& config) : session(config) {}
    ConnectionSession* LookupSession(DWORD handle) override { return handle == 1 ? &session : nullptr; }
    BOOL OpenSession(LPCSTR, DWORD& handle, ConnectionSession*& out, FTPConnection*& connection) override
    {
        handle = 1;
        out = &session;
        connection = nullptr;
        return TRUE;
    }
    void GiveBack(DWORD, FTPConnection* connection) override
    {
        connection->Disconnect(1);
        delete connection;
    }
    ConnectionSession session;
};

// Counts the rows the compare reports and notes its end; shows nothing.
class RowCounter : public OperationObserver
{
public:
    unsigned long rows = 0;
    bool finished = false;
    void AddCompareItem(void*) override { ++rows; }
    void CompareStopped() override { finished = true; }
    void SetStatusText(LPCSTR) override {}
    void LogLines(const LineEntry*, int, int) override {}
    void UpdateProgress(BOOL) override {}
    void UpdateElapsed() override {}
    void RequestAttention(BOOL) override {}
};

// One item, named "bench", comparing the local folder (subfolders included) with the folder of
// the saved session "/bench", in the given direction (SynchronizeItem::m_type).
inline SynchronizeProfile BenchProfile(const char* localFolder, const char* remoteFolder, int type)
{
    SynchronizeProfile profile;
    SynchronizeItem item;
    item.m_name = "bench";
    item.m_type = type;
    SynchronizeSource source;
    source.m_fileObjectPath = localFolder;
    source.m_includeSubdirectories = 1;
    SynchronizeTarget target;
    target.m_sessionPath = "/bench";
    target.m_fileObjectPath = remoteFolder;
    item.m_sources.Add(source);
    item.m_targets.Add(target);
    profile.m_items.Add(item);
    return profile;
}

}  // namespace benchutil
