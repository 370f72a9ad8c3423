// Connection base (see connection.h).
#include "connection.h"

#include "framework/dispatch_scope.h"

namespace {

void DestroyNow(Connection *p)
{
    // Taken before the destructor runs, while the dynamic type is still known: the memory to free
    // starts at the most derived object, not necessarily at p.
    void *whole = dynamic_cast<void *>(p);
    p->~Connection();
    ::operator delete(whole);
}

void DestroyDeferred(void *object)
{
    DestroyNow(static_cast<Connection *>(object));
}

}  // namespace

IMPLEMENT_DYNAMIC(Connection, CObject)

Connection::~Connection()
{
    fw::NoteDestroyed(this);
}

DWORD_PTR Connection::SetCallback(DWORD_PTR context, ConnectionCallback callback)
{
    m_clientContext = context;
    m_clientCallback = callback;
    return context;
}

void Connection::Notify(int event, FtpResult result, DWORD_PTR data)
{
    if (m_clientCallback)
        m_clientCallback(m_clientContext, event, result, data);
}

void Connection::operator delete(Connection *p, std::destroying_delete_t)
{
    // A destroying delete is entered before any destructor, so a deferred connection stays whole
    // until DestroyDeferred ends it.
    if (fw::DeferDeleteIfDispatching(p, &DestroyDeferred))
        return;
    DestroyNow(p);
}
