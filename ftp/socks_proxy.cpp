// SocksProxy (see socks_proxy.h).
//
// The exchange, by variant (state numbers in brackets):
//
//   SOCKS 4:  connect to server -> request [4 CONNECT / 5 BIND] -> reply
//             CONNECT: [2]                       BIND: [6] second reply -> [2]
//   SOCKS 5:  connect to server -> greeting [3] -> method reply
//             method 2: user/password [7] -> status 0 -> request; method 0: request
//             request [4 CONNECT / 5 BIND] -> reply; CONNECT: [2]; BIND: [6] -> [2]
//
// Replies have fixed sizes (8 bytes for SOCKS 4, 2 for the method and login replies, 10 for a
// SOCKS 5 reply with an IPv4 address). Exactly the missing bytes of the awaited reply are read,
// never more: whatever the server or the far peer sends after the last reply (an FTP greeting,
// data) stays in the socket for the owner, and the socket layer keeps reporting it.
#include "socks_proxy.h"

#include "protocol_socket.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// A strict dotted IPv4 address (four decimal parts of 0 to 255, nothing else), network order;
// false for anything else, host names included.
bool parse_dotted(const char *text, DWORD *address)
{
    unsigned parts[4] = {};
    int part = 0;
    int digits = 0;
    for (const char *p = text; ; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (++digits > 3)
                return false;
            parts[part] = parts[part] * 10 + static_cast<unsigned>(*p - '0');
            if (parts[part] > 255)
                return false;
        } else if (*p == '.' || *p == '\0') {
            if (digits == 0)
                return false;
            if (*p == '\0')
                break;
            if (++part > 3)
                return false;
            digits = 0;
        } else {
            return false;
        }
    }
    if (part != 3)
        return false;
    *address = htonl(parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3]);
    return true;
}

// The first IPv4 address of a host name (network order), or the lookup's error.
int lookup_host(const char *host, DWORD *address)
{
    const hostent *entry = gethostbyname(host);
    if (!entry) {
        int error = WSAGetLastError();
        return error ? error : WSAHOST_NOT_FOUND;
    }
    if (entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list[0])
        return WSANO_DATA;
    std::memcpy(address, entry->h_addr_list[0], 4);
    return 0;
}

}  // namespace

// --- SocksProxy ----------------------------------------------------------------------------

using namespace SocksWire;

SocksProxy::SocksProxy(ProtocolSocket *socket, Protocol *owner) : m_socket(socket), m_owner(owner)
{
}

BOOL SocksProxy::InitByAddress(const SOCKADDR *proxyServer, int length, int mode, int variant,
                               LPCSTR user, LPCSTR password)
{
    if (!proxyServer || length < static_cast<int>(sizeof(SOCKADDR_IN)) || proxyServer->sa_family != AF_INET)
        return FALSE;
    const SOCKADDR_IN *server = reinterpret_cast<const SOCKADDR_IN *>(proxyServer);
    std::string userText, passwordText;
    try {
        userText = user ? user : "";
        passwordText = password ? password : "";
    } catch (const std::bad_alloc &) {
        return FALSE;
    }
    m_proxyAddress = server->sin_addr.s_addr;
    m_proxyPort = server->sin_port;
    m_user.swap(userText);
    m_password.swap(passwordText);
    m_mode = mode;
    m_variant = variant;
    return TRUE;
}

BOOL SocksProxy::InitByName(LPCSTR host, UINT port, int mode, int variant, LPCSTR user, LPCSTR password)
{
    if (!host || !*host)
        return FALSE;
    DWORD address;
    if (!parse_dotted(host, &address) && lookup_host(host, &address) != 0)
        return FALSE;
    SOCKADDR_IN server = {};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = address;
    server.sin_port = htons(static_cast<u_short>(port & 0xFFFF));
    return InitByAddress(reinterpret_cast<const SOCKADDR *>(&server), sizeof(server), mode, variant,
                         user, password);
}

BOOL SocksProxy::ConnectByName(LPCSTR host, UINT port)
{
    if (!host || !*host) {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    DWORD address = INADDR_NONE;
    bool dotted = parse_dotted(host, &address);
    return Start(dotted ? nullptr : host, address, port, false);
}

BOOL SocksProxy::ConnectByAddress(const SOCKADDR *address, int length)
{
    if (!address || length < static_cast<int>(sizeof(SOCKADDR_IN))) {
        WSASetLastError(WSAEFAULT);
        return FALSE;
    }
    if (address->sa_family != AF_INET) {
        WSASetLastError(WSAEAFNOSUPPORT);
        return FALSE;
    }
    const SOCKADDR_IN *target = reinterpret_cast<const SOCKADDR_IN *>(address);
    return Start(nullptr, target->sin_addr.s_addr, ntohs(target->sin_port), false);
}

BOOL SocksProxy::Listen(LPCSTR host, UINT port)
{
    if (!host || !*host) {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    DWORD address = INADDR_NONE;
    bool dotted = parse_dotted(host, &address);
    return Start(dotted ? nullptr : host, address, port, true);
}

// Records the destination (a name only when it is not dotted; the address in network order,
// the port in host order) and connects the socket itself to the SOCKS server.
BOOL SocksProxy::Start(LPCSTR host, DWORD address, UINT port, bool bind)
{
    if (!m_socket || !m_owner || m_proxyAddress == INADDR_NONE) {
        WSASetLastError(WSAEDESTADDRREQ);
        return FALSE;
    }
    try {
        m_destinationName = host ? host : "";
    } catch (const std::bad_alloc &) {
        WSASetLastError(WSAENOBUFS);
        return FALSE;
    }
    m_destinationAddress = address;
    m_destinationPort = htons(static_cast<u_short>(port & 0xFFFF));
    m_state = SOCKS_NEW;
    m_bind = bind ? 1 : 0;
    m_received = 0;
    m_expected = 0;

    SOCKADDR_IN server = {};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = m_proxyAddress;
    server.sin_port = m_proxyPort;
    return m_socket->CAsyncSocket::Connect(reinterpret_cast<const SOCKADDR *>(&server), sizeof(server));
}

SOCKET SocksProxy::Handle() const
{
    return m_socket ? m_socket->m_hSocket : INVALID_SOCKET;
}

void SocksProxy::OnProxyConnected(ProtocolSocket *, int error)
{
    if (error != 0) {
        m_state = SOCKS_IDLE;
        m_owner->OnConnect(Handle(), error);
        return;
    }
    if (m_variant == 4) {
        SendSocks4Request();
        return;
    }
    SendBuilt([this](Bytes &greeting) {
        greeting = Socks5Greeting(m_variant);
        return true;
    }, SOCKS_GREETING_SENT, MethodReplySize);
}

void SocksProxy::SendSocks4Request()
{
    // SOCKS 4 carries only an address: a name is looked up on this machine.
    DWORD address = m_destinationAddress;
    if (!m_destinationName.empty()) {
        int error = lookup_host(m_destinationName.c_str(), &address);
        if (error != 0) {
            Fail(static_cast<FtpResult>(error));
            return;
        }
    }
    SendBuilt([this, address](Bytes &request) {
        request = Socks4Request(m_bind == 1 ? BIND : CONNECT, m_destinationPort, address);
        return true;
    }, m_bind == 1 ? SOCKS_BIND_SENT : SOCKS_REQUEST_SENT, Socks4ReplySize);
}

void SocksProxy::SendLogin()
{
    SendBuilt([this](Bytes &message) { return LoginRequest(m_user, m_password, message); }, SOCKS_LOGIN_SENT,
              LoginReplySize);
}

void SocksProxy::SendSocks5Request()
{
    int command = m_bind == 1 ? BIND : CONNECT;
    SendBuilt([this, command](Bytes &message) {
        // A name goes as a name, for the SOCKS server to look up.
        if (!m_destinationName.empty())
            return Socks5RequestByName(command, m_destinationName, m_destinationPort, message);
        message = Socks5RequestByAddress(command, m_destinationAddress, m_destinationPort);
        return true;
    }, m_bind == 1 ? SOCKS_BIND_SENT : SOCKS_REQUEST_SENT, Socks5ReplySize);
}

void SocksProxy::SendBuilt(const std::function<bool(Bytes &)> &build, int state, int replySize)
{
    Bytes message;
    bool fits;
    try {
        fits = build(message);
    } catch (const std::bad_alloc &) {
        Fail(FTP_E_OUT_OF_MEMORY);
        return;
    }
    if (!fits) {
        Fail(FTP_E_INVALID_ARGUMENT);
        return;
    }
    if (SendMessage(message))
        Expect(state, replySize);
}

bool SocksProxy::SendMessage(const Bytes &message)
{
    // The messages are small and go out on a fresh connection, so the socket takes them at
    // once. A send that fails or would block is a failed step: no send notification reaches
    // this proxy, so a rest kept for later would never go out and the owner would wait for ever.
    size_t sent = 0;
    while (sent < message.size()) {
        int count = m_socket->CAsyncSocket::Send(message.data() + sent, static_cast<int>(message.size() - sent));
        if (count == SOCKET_ERROR || count <= 0) {
            int error = count == SOCKET_ERROR ? WSAGetLastError() : 0;
            // 10035 means "pending" to the engine; here nothing is pending any more.
            Fail(error == 0 || error == WSAEWOULDBLOCK ? FTP_E_FAILED : static_cast<FtpResult>(error));
            return false;
        }
        sent += static_cast<size_t>(count);
    }
    return true;
}

void SocksProxy::Expect(int state, int count)
{
    m_state = state;
    m_received = 0;
    m_expected = count;
}

void SocksProxy::OnReceive(int error)
{
    switch (m_state) {
    case SOCKS_CLOSED:
    case SOCKS_ESTABLISHED:
        m_owner->OnReceive(Handle(), error);
        return;
    case SOCKS_NEW:
    case SOCKS_IDLE:
        // Nothing awaited: the exchange failed (and was reported) or has not started.
        return;
    default:
        break;
    }
    if (error != 0) {
        Fail(static_cast<FtpResult>(error));
        return;
    }
    int count = m_socket->CAsyncSocket::Receive(m_reply + m_received, m_expected - m_received);
    if (count == SOCKET_ERROR) {
        int receiveError = WSAGetLastError();
        if (receiveError != WSAEWOULDBLOCK)
            Fail(static_cast<FtpResult>(receiveError));
        return;
    }
    if (count == 0) {
        Fail(FTP_PEER_SHUTDOWN);
        return;
    }
    m_received += count;
    if (m_received >= m_expected)
        HandleReply();
}

void SocksProxy::HandleReply()
{
    if (m_variant == 4)
        HandleSocks4Reply();
    else
        HandleSocks5Reply();
}

void SocksProxy::HandleSocks4Reply()
{
    FtpResult result = CheckSocks4Reply(m_reply);
    if (result != FTP_OK) {
        Fail(result);
        return;
    }
    DWORD address;
    WORD port;
    Socks4ReplyEndpoint(m_reply, &address, &port);
    switch (m_state) {
    case SOCKS_REQUEST_SENT:
        m_reportedAddress = address;
        m_state = SOCKS_ESTABLISHED;
        m_owner->OnConnect(Handle(), 0);
        return;
    case SOCKS_BIND_SENT:
        m_reportedAddress = address;
        Expect(SOCKS_BIND_WAITING, Socks4ReplySize);
        m_owner->OnProxyBound(Handle(), address, port, 0);
        return;
    case SOCKS_BIND_WAITING:
        m_state = SOCKS_ESTABLISHED;
        m_owner->OnAccept(Handle(), 0, m_socket);
        return;
    default:
        Fail(FTP_E_FAILED);   // no SOCKS 4 reply is awaited in another state
        return;
    }
}

void SocksProxy::HandleSocks5Reply()
{
    FtpResult result;
    switch (m_state) {
    case SOCKS_GREETING_SENT: {
        int method;
        result = CheckMethodReply(m_reply, m_variant, &method);
        if (result != FTP_OK)
            Fail(result);
        else if (method == METHOD_USER_PASSWORD)
            SendLogin();
        else
            SendSocks5Request();
        return;
    }
    case SOCKS_LOGIN_SENT:
        result = CheckLoginReply(m_reply);
        if (result != FTP_OK)
            Fail(result);
        else
            SendSocks5Request();
        return;
    case SOCKS_REQUEST_SENT:
    case SOCKS_BIND_SENT:
    case SOCKS_BIND_WAITING:
        break;
    default:
        Fail(FTP_E_FAILED);   // no SOCKS 5 reply is awaited in another state
        return;
    }

    result = CheckSocks5Reply(m_reply);
    if (result != FTP_OK) {
        Fail(result);
        return;
    }
    DWORD address;
    WORD port;
    Socks5ReplyEndpoint(m_reply, &address, &port);
    if (m_state == SOCKS_REQUEST_SENT) {
        m_reportedAddress = address;
        m_state = SOCKS_ESTABLISHED;
        m_owner->OnConnect(Handle(), 0);
    } else if (m_state == SOCKS_BIND_SENT) {
        // An address of 0 is passed on as 0: the engine then uses the address the control
        // connection's proxy reported.
        m_reportedAddress = address;
        Expect(SOCKS_BIND_WAITING, Socks5ReplySize);
        m_owner->OnProxyBound(Handle(), address, port, 0);
    } else {
        m_state = SOCKS_ESTABLISHED;
        m_owner->OnAccept(Handle(), 0, m_socket);
    }
}

void SocksProxy::Fail(FtpResult result)
{
    int failedState = m_state;
    m_state = SOCKS_IDLE;
    m_received = 0;
    m_expected = 0;
    int code = static_cast<int>(result);
    switch (failedState) {
    case SOCKS_BIND_SENT:
        m_owner->OnProxyBound(Handle(), 0, 0, code);
        break;
    case SOCKS_BIND_WAITING:
        m_owner->OnAccept(Handle(), code, m_socket);
        break;
    default:
        // The connection to the server, the greeting, the login and CONNECT requests, and a
        // request that could not be sent at all.
        m_owner->OnConnect(Handle(), code);
        break;
    }
}

void SocksProxy::OnClose(int)
{
    // A server that refuses often answers and closes at once (dante does), and the close can
    // be handled before the receive notification of the answer. Take the awaited reply now:
    // the owner then hears the server's reason, as it would have in the other order, and the
    // reply's bytes never reach it as data. Without a whole reply the close alone tells it.
    while (m_state >= SOCKS_GREETING_SENT && m_received < m_expected) {
        int count = m_socket->CAsyncSocket::Receive(m_reply + m_received, m_expected - m_received);
        if (count == SOCKET_ERROR || count == 0)
            break;
        m_received += count;
        if (m_received >= m_expected)
            HandleReply();
    }
    // The socket tells its owner of the close itself, right after this.
    m_state = SOCKS_CLOSED;
}

FirewallProxy *CreateSocksProxy(ProtocolSocket *socket, Protocol *owner, const SOCKADDR_IN &proxyServer,
                                int variant, LPCSTR user, LPCSTR password)
{
    if (!socket || !owner)
        return nullptr;
    SocksProxy *proxy = new (std::nothrow) SocksProxy(socket, owner);
    if (!proxy)
        return nullptr;
    if (!proxy->InitByAddress(reinterpret_cast<const SOCKADDR *>(&proxyServer), sizeof(proxyServer),
                              SocksProxy::ModeSocks, variant, user, password)) {
        delete proxy;
        return nullptr;
    }
    return proxy;
}
