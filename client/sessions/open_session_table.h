// OpenSessionTable: the saved sessions a synchronize window has opened, each under a small
// process-wide handle id (the first is 1), with at most one idle connection parked per session.
// An operation takes the parked connection (or makes one from the session) and gives it back
// when it ends; a second connection given back for the same session is closed.
#pragma once

#include <windows.h>

#include <map>

#include "framework/cstring.h"

class Connection;
class ConnectionSession;

class OpenSessionTable
{
public:
    static constexpr DWORD kInvalidArgument = 0xE000000F;
    static constexpr DWORD kOutOfMemory = 0xE0000002;

    OpenSessionTable() = default;
    ~OpenSessionTable();
    OpenSessionTable(const OpenSessionTable&) = delete;
    OpenSessionTable& operator=(const OpenSessionTable&) = delete;

    // The session at the saved path ("/folder/name"), opened once: a path already in the table
    // (in any letter case) gives its id and session again. 0, or 0xE000000F for an empty or
    // relative path, a folder, or one the session database does not hold; the outputs are
    // cleared first.
    DWORD OpenSession(LPCSTR path, ConnectionSession*& session, DWORD& handleId);
    DWORD FindByName(LPCSTR path) const;
    ConnectionSession* LookupSession(DWORD handleId) const;
    // The parked connection (the entry then holds none), or null.
    Connection* TakeConnection(DWORD handleId);
    // Clears the connection's callback and parks it; when one is parked already, or the id is
    // unknown, the connection is disconnected and deleted instead. FALSE for a null connection
    // or an unknown id.
    BOOL ReturnConnection(DWORD handleId, Connection* connection);

    int GetCount() const { return static_cast<int>(m_entries.size()); }

private:
    struct Entry
    {
        ConnectionSession* session = nullptr;
        Connection* connection = nullptr;
    };
    static void CloseConnection(Connection* connection);

    std::map<DWORD, Entry> m_entries;
};
