// OpenSessionTable (see open_session_table.h).
#include "open_session_table.h"

#include <new>

#include "config/session_database.h"
#include "ftp/connection.h"
#include "ftp/ops/connection_session.h"

namespace {
// All tables in the process draw from this one sequence. It starts at 1 because FindByName answers
// 0 for a path it does not find.
DWORD s_nextHandleId = 1;
}  // namespace

OpenSessionTable::~OpenSessionTable()
{
    // A parked connection is closed before its session is deleted. One that is taken out at this
    // moment is unknown to the table and stays with its holder.
    for (auto& [id, entry] : m_entries) {
        CloseConnection(entry.connection);
        delete entry.session;
    }
}

void OpenSessionTable::CloseConnection(Connection* connection)
{
    if (connection == nullptr)
        return;
    // The callback is removed first, so the disconnect that follows has no receiver to report to.
    connection->SetCallback(0, nullptr);
    connection->Disconnect(1);
    delete connection;
}

DWORD OpenSessionTable::OpenSession(LPCSTR path, ConnectionSession*& session, DWORD& handleId)
{
    session = nullptr;
    handleId = 0;
    if (path == nullptr || path[0] == '\0')
        return kInvalidArgument;
    // A path already in the table is answered here without opening the session database.
    if (const DWORD found = FindByName(path)) {
        handleId = found;
        session = m_entries[found].session;
        return 0;
    }
    if (path[0] != '/')
        return kInvalidArgument;

    SessionConfiguration configuration(0);
    {
        SessionDatabase database;
        const DWORD key = database.IsUsable() ? database.FindItem(path) : 0;
        if (key == 0 || database.IsFolder(key))  // a folder is no session to connect to
            return kInvalidArgument;
        database.LoadSession(key, configuration);
    }
    auto* opened = new (std::nothrow) ConnectionSession(configuration);
    if (opened == nullptr)
        return kOutOfMemory;
    handleId = s_nextHandleId++;
    // The entry starts without a connection, so the first TakeConnection for this id gives null
    // and the caller has to make one.
    m_entries[handleId] = Entry{ opened, nullptr };
    session = opened;
    return 0;
}

DWORD OpenSessionTable::FindByName(LPCSTR path) const
{
    if (path == nullptr)
        return 0;
    for (const auto& [id, entry] : m_entries) {
        if (entry.session->m_configuration.GetSessionPath().CompareNoCase(path) == 0)
            return id;
    }
    return 0;
}

ConnectionSession* OpenSessionTable::LookupSession(DWORD handleId) const
{
    const auto found = m_entries.find(handleId);
    return found != m_entries.end() ? found->second.session : nullptr;
}

Connection* OpenSessionTable::TakeConnection(DWORD handleId)
{
    const auto found = m_entries.find(handleId);
    if (found == m_entries.end())
        return nullptr;
    Connection* connection = found->second.connection;
    // Emptying the slot hands ownership to the caller and keeps two operations from using one
    // connection.
    found->second.connection = nullptr;
    return connection;
}

BOOL OpenSessionTable::ReturnConnection(DWORD handleId, Connection* connection)
{
    if (connection == nullptr)
        return FALSE;
    connection->SetCallback(0, nullptr);
    const auto found = m_entries.find(handleId);
    if (found == m_entries.end()) {
        CloseConnection(connection);  // nobody else would
        return FALSE;
    }
    // If two operations each made a connection for id 1, the first one returned is parked and the
    // second is closed here, still with TRUE.
    if (found->second.connection != nullptr) {
        CloseConnection(connection);
        return TRUE;
    }
    found->second.connection = connection;
    return TRUE;
}
