// FTP engine: construction, connecting the control connection, the greeting, and closing.
//
// Connecting takes one of three roads: a dotted IPv4 address is connected at once; a host name
// starts an asynchronous lookup whose completion arrives at the notification window; with the
// SOCKS firewall the control socket gets a SOCKS connector and connects by the host's name.
// The owner hears nothing when the TCP connection is up: the greeting is the outcome.
//
// A close of the control connection can arrive while received replies are being handled (an
// owner notification may pump messages). Then the line layer is not deleted under the running
// handler: the phase goes to -1 and the close is reported through a posted deferred notice once
// the handling has ended.
#include "ftp.h"

#include "framework/dispatch_scope.h"

#include "ftp_owner.h"
#include "notification_sink.h"
#include "protocol_socket.h"
#include "reply.h"
#include "socks_proxy.h"
#include "telnet.h"

#include <cstdio>
#include <cstring>
#include <new>

IMPLEMENT_DYNAMIC(FTP, Protocol)

// SOCKS connections go through our SOCKS 4/5 client; tests may put another factory here.
SocksProxyFactory g_socksProxyFactory = CreateSocksProxy;

// One socket notification of the engine: holds the engine in dispatch (deleting it inside the
// handler is deferred until the outermost notification has unwound) and counts the
// notifications on the stack for the lifetime of the handler.
class NotificationScope {
public:
    NotificationScope(FTP *engine, int &depth) : m_dispatch(engine), m_depth(depth) { ++m_depth; }
    ~NotificationScope() { --m_depth; }
    // The outermost notification, with the engine still there.
    bool Outermost() const { return m_depth == 1 && m_dispatch.alive(); }
    NotificationScope(const NotificationScope &) = delete;
    NotificationScope &operator=(const NotificationScope &) = delete;
private:
    fw::DispatchScope m_dispatch;   // closes last: a deferred delete runs after the count is down
    int &m_depth;
};

namespace {

void DestroyEngineNow(FTP *engine)
{
    void *whole = dynamic_cast<void *>(engine);
    engine->~FTP();
    ::operator delete(whole);
}

void DestroyEngineDeferred(void *object)
{
    DestroyEngineNow(static_cast<FTP *>(object));
}

}  // namespace

// A strict dotted IPv4 address: four decimal parts of 0 to 255. Network order, or INADDR_NONE.
static DWORD parse_dotted_address(const char *text)
{
    unsigned parts[4];
    int used = 0;
    if (std::sscanf(text, "%3u.%3u.%3u.%3u%n", &parts[0], &parts[1], &parts[2], &parts[3], &used) != 4)
        return INADDR_NONE;
    if (text[used] != '\0')
        return INADDR_NONE;
    for (unsigned part : parts)
        if (part > 255)
            return INADDR_NONE;
    for (const char *p = text; *p; ++p)
        if (!(*p == '.' || (*p >= '0' && *p <= '9')))
            return INADDR_NONE;
    return htonl(parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3]);
}

FTP::FTP(FTPOwner *owner) : m_owner(owner)
{
    std::memset(m_lookupBuffer, 0, sizeof(m_lookupBuffer));
    m_serverPort = htons(21);
}

FTP::~FTP()
{
    fw::NoteDestroyed(this);
    if (m_lookup) {
        WSACancelAsyncRequest(m_lookup);
        m_lookup = nullptr;
    }
    if (m_sink) {
        m_sink->StopTimer();
        m_sink->StopLoginDelay();
        m_sink->StopSizeBatchTimer();
        m_sink->DetachEngine();
        m_sink->DestroyWindow();
        delete m_sink;
        m_sink = nullptr;
    }
    CloseDataConnection();
    delete m_control;
    m_control = nullptr;
    ReleaseRetiredLayers();
}

void FTP::operator delete(FTP *engine, std::destroying_delete_t)
{
    if (fw::DeferDeleteIfDispatching(engine, &DestroyEngineDeferred))
        return;
    DestroyEngineNow(engine);
}

BOOL FTP::Create()
{
    m_controlPartial.Clear();
    m_listingPartial.Clear();
    if (!m_sink) {
        m_sink = new (std::nothrow) FTPNotificationSink(this);
        if (!m_sink)
            return FALSE;
        if (!m_sink->CreateSink()) {
            delete m_sink;
            m_sink = nullptr;
            return FALSE;
        }
    }
    m_currentType = TYPE_ASCII;
    m_currentFormat = 0;
    m_currentByteSize = 8;
    m_replyPhase = PHASE_DISCONNECTED;
    m_commandState = CMD_NONE;
    return TRUE;
}

FtpResult FTP::Connect(const ConnectionParameters *parameters)
{
    if (m_replyPhase != PHASE_DISCONNECTED || m_lookup)
        return FTP_E_ALREADY_CONNECTED;
    if (!parameters || !m_sink)
        return FTP_E_FAILED;
    m_parameters = *parameters;
    m_firewallLoginDone = FALSE;
    m_sizesOneAtATime = FALSE;   // another server, perhaps

    CString target;
    WORD port;
    if (m_parameters.m_firewall) {
        target = m_parameters.m_firewallAddress;
        port = m_parameters.FirewallPort();
    } else {
        target = m_parameters.m_hostAddress;
        port = m_parameters.ServerPort();
    }
    target.Trim();
    if (target.IsEmpty())
        return FTP_E_FAILED;
    m_serverPort = htons(port);

    DWORD address = parse_dotted_address(target);
    if (address != INADDR_NONE)
        return ConnectAddress(address, m_serverPort);

    // Names longer than a DNS name cannot resolve; refuse them before they reach the resolver.
    if (target.GetLength() > 255)
        return FTP_E_FAILED;
    m_lookup = WSAAsyncGetHostByName(m_sink->m_hWnd, WM_HOST_LOOKUP, target, m_lookupBuffer,
                                     sizeof(m_lookupBuffer));
    if (!m_lookup)
        return static_cast<FtpResult>(WSAGetLastError());
    return FTP_E_LOOKUP_PENDING;
}

// The first IPv4 address of the host entry the lookup wrote into buffer, or INADDR_NONE. The
// entry's pointers are checked to lie inside the buffer before they are followed.
static DWORD first_host_address(const char *buffer, size_t size)
{
    const hostent *entry = reinterpret_cast<const hostent *>(buffer);
    if (entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list)
        return INADDR_NONE;
    const char *begin = buffer;
    const char *end = buffer + size;
    const char *list = reinterpret_cast<const char *>(entry->h_addr_list);
    if (list < begin || list + sizeof(char *) > end)
        return INADDR_NONE;
    const char *first = entry->h_addr_list[0];
    if (!first || first < begin || first + 4 > end)
        return INADDR_NONE;
    DWORD address;
    std::memcpy(&address, first, 4);
    return address;
}

void FTP::OnHostLookup(HANDLE lookup, LPARAM status)
{
    if (!m_lookup || lookup != m_lookup)
        return;   // an old lookup
    m_lookup = nullptr;
    int error = WSAGETASYNCERROR(status);
    if (error != 0) {
        m_owner->OnConnectResult(static_cast<FtpResult>(error), nullptr);
        return;
    }
    DWORD address = first_host_address(m_lookupBuffer, sizeof(m_lookupBuffer));
    if (address == INADDR_NONE) {
        m_owner->OnConnectResult(FTP_E_FAILED, nullptr);
        return;
    }
    m_serverAddress = address;
    m_owner->OnConnectResult(ConnectAddress(address, m_serverPort), nullptr);
}

FtpResult FTP::ConnectAddress(DWORD address, WORD port)
{
    if (address == INADDR_NONE)
        return FTP_E_FAILED;
    m_closeError = 0;
    m_serverAddress = address;
    m_serverPort = port;
    CloseControlConnection();
    m_controlPartial.Clear();
    m_replyTexts.clear();
    m_replyLineCount = 0;
    m_sizeBatch.clear();
    ClearSizeBatch();
    m_replyPhase = PHASE_GREETING;
    m_commandState = CMD_NONE;

    m_control = new (std::nothrow) Telnet(this);
    if (!m_control) {
        m_replyPhase = PHASE_DISCONNECTED;
        return FTP_E_OUT_OF_MEMORY;
    }
    if (!m_control->Create()) {
        CloseControlConnection();
        m_replyPhase = PHASE_DISCONNECTED;
        return FTP_E_FAILED;
    }

    SOCKADDR_IN target = {};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    target.sin_port = port;
    BOOL connected;
    if (m_parameters.m_firewallLoginMode == FIREWALL_SOCKS) {
        // The proxy server (or the connector, first) resolves the real host's name.
        ProtocolSocket *socket = m_control->GetSocket();
        FirewallProxy *proxy = g_socksProxyFactory
            ? g_socksProxyFactory(socket, m_control, target, m_parameters.m_socksVariant,
                                  m_parameters.m_firewallUser, m_parameters.m_firewallPassword)
            : nullptr;
        if (!proxy) {
            CloseControlConnection();
            m_replyPhase = PHASE_DISCONNECTED;
            return FTP_E_FAILED;
        }
        socket->SetProxy(proxy);
        connected = m_control->ConnectHost(m_parameters.m_hostAddress, m_parameters.ServerPort());
    } else {
        // The line layer reads on every notice and leaves the server's close to its own notice.
        m_control->GetSocket()->SetReceiveReads(TRUE);
        connected = m_control->ConnectAddress(reinterpret_cast<SOCKADDR *>(&target), sizeof(target));
    }
    if (connected)
        return FTP_OK;
    int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK)
        return FTP_E_CONNECT_PENDING;
    // A failed start leaves nothing behind, so that a new Connect is possible.
    CloseControlConnection();
    m_replyPhase = PHASE_DISCONNECTED;
    return static_cast<FtpResult>(error);
}

FtpResult FTP::Reconnect()
{
    return ConnectAddress(m_serverAddress, m_serverPort);
}

FtpResult FTP::Disconnect(int atOnce)
{
    if (m_replyPhase == PHASE_DISCONNECTED)
        return FTP_OK;
    if (!atOnce)
        return SendCommand("QUIT", nullptr, CMD_QUIT);
    CloseDataConnection();
    CloseControlConnection();
    m_replyPhase = PHASE_DISCONNECTED;
    m_commandState = CMD_NONE;
    m_firewallLoginDone = FALSE;
    return FTP_OK;
}

BOOL FTP::IsConnected() const
{
    return m_control ? m_control->IsConnected() : FALSE;
}

FtpResult FTP::PostDeferredNotice(DWORD value)
{
    if (m_sink)
        m_sink->PostMessage(WM_DEFERRED_NOTICE, 1, static_cast<LPARAM>(value));
    return FTP_PENDING;
}

void FTP::OnDeferredNotice(int flag, DWORD value)
{
    // A close notice for a connection the owner has replaced meanwhile (it connected again
    // before the notice came) must not close the new one.
    if (!flag && m_replyPhase != PHASE_DISCONNECTED)
        return;
    CloseDataConnection();
    CloseControlConnection();
    m_replyPhase = PHASE_DISCONNECTED;
    m_commandState = CMD_NONE;
    if (flag)
        m_owner->OnDeferredNotice(value);
    else
        m_owner->OnControlClosed(value);
}

void FTP::CloseControlConnection()
{
    ClearSizeBatch();
    if (!m_control)
        return;
    Telnet *control = m_control;
    m_control = nullptr;
    if (m_notificationDepth > 0) {
        // Its socket is still on the stack: stop it now, delete it after the unwinding.
        if (ProtocolSocket *socket = control->GetSocket())
            socket->AsyncSelect(0);
        m_retired.push_back(control);
        if (m_sink)
            m_sink->PostMessage(WM_RELEASE_LAYERS, 0, 0);
        return;
    }
    delete control;
}

void FTP::ReleaseRetiredLayers()
{
    if (m_notificationDepth > 0)
        return;
    std::vector<Telnet *> retired;
    retired.swap(m_retired);
    for (Telnet *control : retired)
        delete control;
}

bool FTP::IsControlSocket(SOCKET socket) const
{
    return m_control && socket != INVALID_SOCKET && socket == m_control->SocketHandle();
}

void FTP::OnInfoText(LPCSTR text)
{
    Log(text, LINE_INFO);
}

// Socket notifications: the control connection's go to the control handlers, the rest to the
// data connection's (which match the handle against their own sockets).
void FTP::OnConnect(SOCKET socket, int error)
{
    NotificationScope scope(this, m_notificationDepth);
    if (IsControlSocket(socket))
        OnControlConnect(error);
    else
        OnDataConnect(socket, error);
    if (scope.Outermost())
        ReadRepliesAlreadyThere();
}

void FTP::OnAccept(SOCKET socket, int error, ProtocolSocket *accepted)
{
    NotificationScope scope(this, m_notificationDepth);
    OnDataAccept(socket, error, accepted);
    if (scope.Outermost())
        ReadRepliesAlreadyThere();
}

void FTP::OnReceive(SOCKET socket, int error)
{
    NotificationScope scope(this, m_notificationDepth);
    if (IsControlSocket(socket))
        OnControlReceive(error);
    else
        OnDataReceive(socket, error);
    if (scope.Outermost())
        ReadRepliesAlreadyThere();
}

void FTP::OnSend(SOCKET socket, int error)
{
    // The line layer finishes held-back command bytes itself; only data sockets matter here.
    NotificationScope scope(this, m_notificationDepth);
    if (!IsControlSocket(socket))
        OnDataSend(socket, error);
    if (scope.Outermost())
        ReadRepliesAlreadyThere();
}

void FTP::OnClose(SOCKET socket, int error)
{
    NotificationScope scope(this, m_notificationDepth);
    if (IsControlSocket(socket))
        OnControlClose(error);
    else
        OnDataClose(socket, error);
    if (scope.Outermost())
        ReadRepliesAlreadyThere();
}

void FTP::OnProxyBound(SOCKET socket, DWORD address, WORD port, int error)
{
    NotificationScope scope(this, m_notificationDepth);
    OnDataProxyBound(socket, address, port, error);
}

void FTP::OnControlConnect(int error)
{
    char text[80];
    if (error != 0) {
        std::snprintf(text, sizeof(text), "Control connection could not be established (%d).", error);
        Log(text, LINE_INFO);
        CloseControlConnection();
        m_replyPhase = PHASE_DISCONNECTED;
        m_owner->OnConnectResult(static_cast<FtpResult>(error), nullptr);
        return;
    }
    Log("Control connection successfully established.", LINE_INFO);
}

bool FTP::ReadControl()
{
    if (!m_control)
        return false;
    const unsigned char *data = nullptr;
    int length = -1;
    if (m_control->Receive(&data, &length) != 0 || length <= 0)
        return false;
    int count = 0;
    SplitLines(data, length, m_splitLines, count, m_controlPartial);
    if (m_controlPartial.cutLines > 0) {
        m_controlPartial.cutLines = 0;
        char text[96];
        std::snprintf(text, sizeof(text), "Reply line from server longer than %d bytes; cut.", MaxLineLength);
        Log(text, LINE_WARNING);
    }
    // Take the lines out before handling them: a handler that pumps messages may receive again.
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        lines.emplace_back(m_splitLines[i].text, static_cast<size_t>(m_splitLines[i].length));
    m_splitLines.FreeAll();
    fw::DispatchScope scope(this);
    ProcessReplyLines(lines);
    return scope.alive();
}

bool FTP::OnControlReceive(int error)
{
    fw::DispatchScope scope(this);
    bool wasConnected = m_replyPhase != PHASE_DISCONNECTED;
    ++m_receiveNesting;
    bool read = error == 0 && ReadControl();
    if (!scope.alive())
        return false;   // the owner deleted the engine while a reply was handled
    --m_receiveNesting;
    // The connection ended while the replies were handled: by the server's close, or by a
    // forced disconnect from inside a reply handler. Either way the owner learns it now,
    // through the queue, once the handling has unwound.
    if (m_receiveNesting == 0 && (m_closedWhileReceiving || (wasConnected && m_replyPhase == PHASE_DISCONNECTED))) {
        m_closedWhileReceiving = false;
        if (m_sink)
            m_sink->PostMessage(WM_DEFERRED_NOTICE, 0, static_cast<LPARAM>(m_closeError));
        return false;
    }
    return read;
}

// A server sends a transfer's reply as it closes the data connection, so the reply is mostly
// there once the handler that read the connection's end returns: it is read then, without a
// trip through the message queue for its notice (which, still posted, finds nothing to read).
// A reply handled here may end another transfer; bounded so that the message loop still gets
// its turns.
void FTP::ReadRepliesAlreadyThere()
{
    for (int round = 0; round < 8 && m_replyMayBeThere; ++round) {
        m_replyMayBeThere = false;
        if (!m_control || m_replyPhase == PHASE_IDLE || m_replyPhase == PHASE_DISCONNECTED)
            return;
        if (!OnControlReceive(0))
            return;
    }
    m_replyMayBeThere = false;
}

void FTP::OnControlClose(int error)
{
    char text[80];
    if (error != 0)
        std::snprintf(text, sizeof(text), "Control connection closed with error code %d.", error);
    else
        std::snprintf(text, sizeof(text), "Control connection closed normally.");
    Log(text, LINE_INFO);

    // Replies that arrived before the close are still handled.
    fw::DispatchScope scope(this);
    ++m_receiveNesting;
    while (m_control && ReadControl() && scope.alive()) {
    }
    if (!scope.alive())
        return;
    --m_receiveNesting;

    m_closeError = error;
    if (m_receiveNesting > 0) {
        // A reply handler further up the stack is still running: it reports the close.
        m_closedWhileReceiving = true;
        m_replyPhase = PHASE_DISCONNECTED;
        m_firewallLoginDone = FALSE;
        return;
    }
    CloseControlConnection();
    m_replyPhase = PHASE_DISCONNECTED;
    m_commandState = CMD_NONE;
    m_firewallLoginDone = FALSE;
    m_owner->OnControlClosed(static_cast<FtpResult>(error));
}

void FTP::OnTimer(UINT_PTR id)
{
    if (id == LOGIN_DELAY_TIMER) {
        FtpResult result = m_deferredLoginResult;
        m_deferredLoginResult = 0;
        if (m_sink)
            m_sink->PostMessage(WM_LOGIN_FAILURE, static_cast<WPARAM>(result), 0);
        return;
    }
    if (id == ABORT_TIMER)
        OnAbortTimeout();
    else if (id == SIZE_BATCH_TIMER)
        OnSizeBatchQuiet();
}

void FTP::OnGreeting()
{
    int code = m_replyCode;
    if (code >= 100 && code <= 199)
        return;   // the real greeting is still to come
    m_replyPhase = PHASE_IDLE;
    m_commandState = CMD_NONE;
    if (code >= 200 && code <= 299) {
        if (InFirewallLogin()) {
            FtpResult result;
            if (StartProxyLogin(&result)) {
                if (result != FTP_PENDING)
                    m_owner->OnConnectResult(result, nullptr);
                return;
            }
        }
        std::string zone = ParseGreetingTimeZone(m_finalLine, m_finalLine.GetLength());
        m_owner->OnConnectResult(FTP_OK, zone.c_str());
        return;
    }
    m_owner->OnConnectResult(ReplyResult(), nullptr);
}
