// ProtocolSocket (see protocol_socket.h).
#include "protocol_socket.h"

#include "firewall_proxy.h"
#include "result_codes.h"

// The receive buffer follows the socket's receive buffer option within these bounds: a system
// that reports nothing usable still gets a working buffer, and a huge option value does not
// make every socket hold megabytes.
static const int MinReceiveBuffer = 4096;
static const int MaxReceiveBuffer = 256 * 1024;
// A size the caller asks for explicitly is honoured up to this: each receive costs about the
// same whatever its size, so large reads are what makes a fast download.
static const int MaxRequestedReceiveBuffer = 4 * 1024 * 1024;

// The receive buffer of the last socket closed on this thread, handed to the next socket made:
// a tree's every file has a data connection of its own, and a buffer of a few hundred KiB
// allocated and cleared for each cost more than the file's own bytes. Only buffers within the
// usual bound are kept (a large requested one goes with its socket).
static std::vector<unsigned char> &spare_receive_buffer()
{
    thread_local std::vector<unsigned char> spare;
    return spare;
}

ProtocolSocket::ProtocolSocket(Protocol *owner) : m_owner(owner)
{
}

void ProtocolSocket::SetReceiveReads(BOOL on)
{
    m_bReceiveReads = on;
}

// The framework's sockets free themselves through a destroying delete (deferred while inside a
// notification); GCC cannot pair that with the plain new and warns at every deleting destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
ProtocolSocket::~ProtocolSocket()
{
    // A socket that never got a notification may still have one queued for its window.
    if (m_notificationsSeen == 0 && m_hSocket != INVALID_SOCKET)
        AsyncSelect(0);
    CloseAccepted();
    delete m_proxy;
    m_proxy = nullptr;
    if (m_hSocket != INVALID_SOCKET)
        Close();
    std::vector<unsigned char> &spare = spare_receive_buffer();
    if (m_receiveBuffer.size() > spare.size() && m_receiveBuffer.size() <= size_t(MaxReceiveBuffer))
        spare.swap(m_receiveBuffer);
}
#pragma GCC diagnostic pop

BOOL ProtocolSocket::AllocateReceiveBuffer(int requested)
{
    int size = 0;
    if (requested > 0) {
        size = requested > MaxRequestedReceiveBuffer ? MaxRequestedReceiveBuffer : requested;
    } else {
        // A new socket's option is the system's default, the same for every socket: asked
        // once (each call costs a round trip under Wine, one per data connection otherwise).
        static int systemReceiveSize = 0;
        if (systemReceiveSize <= 0) {
            int optionLength = sizeof(size);
            if (!GetSockOpt(SO_RCVBUF, &size, &optionLength, SOL_SOCKET))
                return FALSE;
            systemReceiveSize = size;
        }
        size = systemReceiveSize;
        if (size > MaxReceiveBuffer)
            size = MaxReceiveBuffer;
    }
    if (size < MinReceiveBuffer)
        size = MinReceiveBuffer;
    try {
        // The bytes are only ever read after a receive has written them: an earlier socket's
        // buffer serves as it is.
        if (m_receiveBuffer.size() < static_cast<size_t>(size)) {
            std::vector<unsigned char> &spare = spare_receive_buffer();
            if (spare.size() >= static_cast<size_t>(size)) {
                m_receiveBuffer.swap(spare);
            } else {
                m_receiveBuffer.clear();
                m_receiveBuffer.shrink_to_fit();
                m_receiveBuffer.resize(static_cast<size_t>(size));
            }
        }
    } catch (const std::bad_alloc &) {
        m_receiveBufferSize = -1;
        return FALSE;
    }
    m_receiveBufferSize = size;
    return TRUE;
}

BOOL ProtocolSocket::Create(BOOL listening, UINT port, LPCSTR localAddress, BOOL receiveOnly, BOOL noticesLater)
{
    if (!m_owner)
        return FALSE;
    m_noticesLater = !listening && noticesLater;
    m_receiveOnly = receiveOnly;
    m_lastReceive = RECEIVED_NONE;
    long events = listening ? FD_ACCEPT : (FD_READ | FD_OOB | FD_CONNECT | FD_CLOSE | (receiveOnly ? 0 : FD_WRITE));
    if (m_noticesLater)
        events = FD_CONNECT;
    // A socket that only connects, on any port and address, is left unbound: the connect binds
    // it (a bind of its own is one more costly socket call per data connection under Wine).
    BOOL made = !listening && (port & 0xFFFF) == 0 && (!localAddress || !*localAddress)
        ? CAsyncSocket::Socket(SOCK_STREAM, events)
        : CAsyncSocket::Create(port & 0xFFFF, SOCK_STREAM, events, localAddress);
    if (!made)
        return FALSE;
    return listening ? TRUE : AllocateReceiveBuffer();
}

BOOL ProtocolSocket::SetBufferSizes(int sendSize, int receiveSize)
{
    if (sendSize > 0 && !SetSockOpt(SO_SNDBUF, &sendSize, sizeof(sendSize), SOL_SOCKET))
        return FALSE;
    if (receiveSize > 0) {
        if (!SetSockOpt(SO_RCVBUF, &receiveSize, sizeof(receiveSize), SOL_SOCKET))
            return FALSE;
        m_requestedReceiveSize = receiveSize;
        if (m_receiveBufferSize > 0)
            return AllocateReceiveBuffer(receiveSize);
    }
    return TRUE;
}

void ProtocolSocket::SetProxy(FirewallProxy *proxy)
{
    if (proxy == m_proxy)
        return;
    delete m_proxy;
    m_proxy = proxy;
}

BOOL ProtocolSocket::ConnectHost(LPCSTR host, UINT port)
{
    if (m_proxy)
        return m_proxy->ConnectByName(host, port & 0xFFFF);
    return CAsyncSocket::Connect(host, port & 0xFFFF);
}

BOOL ProtocolSocket::ConnectAddress(const SOCKADDR *address, int length)
{
    if (m_proxy)
        return m_proxy->ConnectByAddress(address, length);
    return CAsyncSocket::Connect(address, length);
}

BOOL ProtocolSocket::ProxyListen(LPCSTR host, UINT port)
{
    return m_proxy ? m_proxy->Listen(host, port & 0xFFFF) : FALSE;
}

BOOL ProtocolSocket::IsConnected() const
{
    return m_proxy ? m_proxy->IsEstablished() : m_connected;
}

DWORD ProtocolSocket::ProxyReportedAddress() const
{
    return m_proxy ? m_proxy->ReportedAddress() : static_cast<DWORD>(-1);
}

int ProtocolSocket::SendBytes(const void *bytes, int length, BOOL urgent, int *error)
{
    int sent = CAsyncSocket::Send(bytes, length, urgent ? MSG_OOB : 0);
    if (sent == SOCKET_ERROR) {
        if (error)
            *error = CAsyncSocket::GetLastError();
        return -1;
    }
    return sent;
}

int ProtocolSocket::ReceiveBytes(const unsigned char **data, int *length)
{
    *length = -1;
    if (m_receiveBufferSize <= 0)
        return static_cast<int>(FTP_E_FAILED);
    // Nothing follows a stream's end: no call needed to be told again.
    if (m_lastReceive == RECEIVED_CLOSE)
        return static_cast<int>(FTP_PEER_SHUTDOWN);
    int received = CAsyncSocket::Receive(m_receiveBuffer.data(), m_receiveBufferSize, 0);
    if (received == SOCKET_ERROR) {
        int error = CAsyncSocket::GetLastError();
        m_lastReceive = error == WSAEWOULDBLOCK ? RECEIVED_NOTHING : RECEIVED_NONE;
        return error;
    }
    if (received == 0) {
        m_lastReceive = RECEIVED_CLOSE;
        return static_cast<int>(FTP_PEER_SHUTDOWN);
    }
    m_lastReceive = RECEIVED_BYTES;
    *data = m_receiveBuffer.data();
    *length = received;
    return 0;
}

BOOL ProtocolSocket::PeerClosed()
{
    if (m_lastReceive == RECEIVED_CLOSE)
        return TRUE;
    if (m_lastReceive == RECEIVED_NOTHING)
        return FALSE;
    char byte;
    if (CAsyncSocket::Receive(&byte, 1, MSG_PEEK) != 0)
        return FALSE;
    m_lastReceive = RECEIVED_CLOSE;
    return TRUE;
}

BOOL ProtocolSocket::ArmNotices()
{
    if (!m_noticesLater)
        return TRUE;
    m_noticesLater = FALSE;
    // A close already met by a receive would never be reported again by the system.
    if (m_lastReceive == RECEIVED_CLOSE)
        return fw::PostSocketNotification(this, FD_CLOSE, 0);
    // Bytes, room to send or a close that are already there are reported by the system at once.
    return AsyncSelect(FD_READ | FD_OOB | FD_CLOSE | (m_receiveOnly ? 0 : FD_WRITE) | (m_connected ? 0 : FD_CONNECT));
}

UINT ProtocolSocket::LocalPort()
{
    SOCKADDR_IN name = {};
    int length = sizeof(name);
    if (!GetSockName(reinterpret_cast<SOCKADDR *>(&name), &length))
        return 0;
    return ntohs(name.sin_port);
}

DWORD ProtocolSocket::LocalAddress()
{
    SOCKADDR_IN name = {};
    int length = sizeof(name);
    if (!GetSockName(reinterpret_cast<SOCKADDR *>(&name), &length))
        return 0;
    return ntohl(name.sin_addr.s_addr);
}

void ProtocolSocket::CloseAccepted()
{
    for (ProtocolSocket *&slot : m_accepted) {
        delete slot;
        slot = nullptr;
    }
    m_acceptedCount = 0;
}

void ProtocolSocket::OnReceive(int nErrorCode)
{
    m_notificationsSeen |= SEEN_RECEIVE;
    if (m_proxy)
        m_proxy->OnReceive(nErrorCode);
    else
        m_owner->OnReceive(m_hSocket, nErrorCode);
}

void ProtocolSocket::OnSend(int nErrorCode)
{
    m_notificationsSeen |= SEEN_SEND;
    m_owner->OnSend(m_hSocket, nErrorCode);
}

void ProtocolSocket::OnOutOfBandData(int nErrorCode)
{
    m_notificationsSeen |= SEEN_URGENT;
    // The engine never expects urgent data from a server: read and drop it.
    if (nErrorCode == 0) {
        char discard[10];
        CAsyncSocket::Receive(discard, sizeof(discard), MSG_OOB);
    }
}

void ProtocolSocket::OnAccept(int nErrorCode)
{
    m_notificationsSeen |= SEEN_ACCEPT;
    if (nErrorCode != 0) {
        m_owner->OnAccept(m_hSocket, nErrorCode, nullptr);
        return;
    }
    if (m_acceptedCount >= MaxAccepted) {
        m_owner->OnAccept(m_hSocket, static_cast<int>(FTP_E_TOO_MANY_ACCEPTED), nullptr);
        return;
    }
    int slot = 0;
    while (slot < MaxAccepted && m_accepted[slot])
        ++slot;
    if (slot == MaxAccepted) {
        m_owner->OnAccept(m_hSocket, static_cast<int>(FTP_E_TOO_MANY_ACCEPTED), nullptr);
        return;
    }
    ProtocolSocket *accepted;
    try {
        accepted = new ProtocolSocket(m_owner);
    } catch (const std::bad_alloc &) {
        m_owner->OnAccept(m_hSocket, static_cast<int>(FTP_E_OUT_OF_MEMORY), nullptr);
        return;
    }
    m_accepted[slot] = accepted;
    if (!Accept(*accepted)) {
        int error = CAsyncSocket::GetLastError();
        delete accepted;
        m_accepted[slot] = nullptr;
        m_owner->OnAccept(m_hSocket, error, nullptr);
        return;
    }
    accepted->AsyncSelect(FD_READ | FD_WRITE | FD_OOB | FD_CLOSE);
    ++m_acceptedCount;
    accepted->m_requestedReceiveSize = m_requestedReceiveSize;
    if (!accepted->AllocateReceiveBuffer(m_requestedReceiveSize)) {
        delete accepted;
        m_accepted[slot] = nullptr;
        m_owner->OnAccept(m_hSocket, static_cast<int>(FTP_E_OUT_OF_MEMORY), nullptr);
        return;
    }
    m_owner->OnAccept(m_hSocket, 0, accepted);
}

void ProtocolSocket::OnConnect(int nErrorCode)
{
    m_notificationsSeen |= SEEN_CONNECT;
    if (m_proxy) {
        m_proxy->OnProxyConnected(this, nErrorCode);
        return;
    }
    m_connected = nErrorCode == 0;
    m_owner->OnConnect(m_hSocket, nErrorCode);
}

void ProtocolSocket::OnClose(int nErrorCode)
{
    m_notificationsSeen |= SEEN_CLOSE;
    if (m_proxy)
        m_proxy->OnClose(nErrorCode);
    m_connected = FALSE;
    m_owner->OnClose(m_hSocket, nErrorCode);
}
