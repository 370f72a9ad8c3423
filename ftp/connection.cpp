// Connection base (see connection.h).
#include "connection.h"

IMPLEMENT_DYNAMIC(Connection, CObject)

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
