// Telnet line layer (see telnet.h).
#include "telnet.h"

#include "protocol_socket.h"

#include <new>
#include <stdexcept>

// Line layer between the FTP engine and its control socket. Every outgoing byte passes through
// Write into a queue of segments, which Flush drains into the socket; a full socket leaves the
// remainder queued until OnSend resumes it. Incoming notifications travel the other way, from the
// socket through the handlers here to the owner. Create must succeed before anything can be
// connected or sent; without a socket the methods return fixed fallback values.
IMPLEMENT_DYNAMIC(Telnet, Protocol)

// Telnet commands of the abort sequence.
static const char TELNET_IAC = '\xFF';   // interpret as command
static const char TELNET_IP = '\xF4';    // interrupt process
static const char TELNET_DM = '\xF2';    // data mark (sent urgent)

Telnet::Telnet(Protocol *owner) : m_owner(owner)
{
}

Telnet::~Telnet()
{
    delete m_socket;
}

BOOL Telnet::Create()
{
    if (!m_owner)
        return FALSE;
    ProtocolSocket *socket;
    try {
        socket = new ProtocolSocket(this);
    } catch (const std::bad_alloc &) {
        return FALSE;
    }
    if (!socket->Create(FALSE, 0, nullptr)) {
        delete socket;
        return FALSE;
    }
    // Commands are short and each waits for a reply: do not hold them back for coalescing.
    BOOL noDelay = TRUE;
    if (!socket->SetSockOpt(TCP_NODELAY, &noDelay, sizeof(noDelay), IPPROTO_TCP)) {
        delete socket;
        return FALSE;
    }
    // The old socket goes only once its replacement is fully set up, so a failed Create leaves the
    // previous connection and its queue intact. The queue is cleared because its bytes belonged to
    // the old connection.
    delete m_socket;
    m_socket = socket;
    m_unsent.clear();
    return TRUE;
}

BOOL Telnet::IsConnected() const
{
    return m_socket ? m_socket->IsConnected() : FALSE;
}

BOOL Telnet::ConnectHost(LPCSTR host, UINT port)
{
    return m_socket ? m_socket->ConnectHost(host, port) : FALSE;
}

BOOL Telnet::ConnectAddress(const SOCKADDR *address, int length)
{
    return m_socket ? m_socket->ConnectAddress(address, length) : FALSE;
}

int Telnet::Receive(const unsigned char **data, int *length)
{
    if (!m_socket) {
        *length = -1;
        return static_cast<int>(FTP_E_FAILED);
    }
    return m_socket->ReceiveBytes(data, length);
}

DWORD Telnet::LocalAddress()
{
    return m_socket ? m_socket->LocalAddress() : 0;
}

DWORD Telnet::ProxyReportedAddress() const
{
    return m_socket ? m_socket->ProxyReportedAddress() : static_cast<DWORD>(-1);
}

int Telnet::LastError() const
{
    // This is the calling thread's last socket error, not one stored per socket, so read it before
    // another socket call replaces it.
    return m_socket ? CAsyncSocket::GetLastError() : 0;
}

SOCKET Telnet::SocketHandle() const
{
    return m_socket ? m_socket->m_hSocket : INVALID_SOCKET;
}

size_t Telnet::UnsentBytes() const
{
    size_t total = 0;
    for (const Segment &segment : m_unsent)
        total += segment.bytes.size();
    return total;
}

FtpResult Telnet::Write(const char *bytes, size_t length, bool urgent)
{
    try {
        // The bytes are copied, so the caller's buffer may go away while the segment waits. The
        // urgent flag stays with its segment, which keeps urgent and ordinary bytes from being
        // merged into one send.
        m_unsent.push_back(Segment{std::string(bytes, length), urgent});
    } catch (const std::bad_alloc &) {
        return FTP_E_OUT_OF_MEMORY;
    }
    // Behind bytes that already wait, the new ones wait too; the send notification flushes.
    if (m_unsent.size() > 1)
        return FTP_OK;
    return Flush();
}

FtpResult Telnet::Flush()
{
    while (!m_unsent.empty()) {
        Segment &segment = m_unsent.front();
        int error = 0;
        int sent = m_socket->SendBytes(segment.bytes.data(), static_cast<int>(segment.bytes.size()),
                                       segment.urgent, &error);
        if (sent < 0) {
            // The socket is full: the rest goes out on the next send notification.
            if (error == WSAEWOULDBLOCK)
                return FTP_OK;
            // Left in place, the dead bytes would make later writes queue behind them and report
            // FTP_OK without trying the socket.
            m_unsent.clear();
            return static_cast<FtpResult>(error);
        }
        // After a partial send only the rest stays at the front: if 12 of 20 bytes were taken, the
        // loop goes on with the last 8.
        if (static_cast<size_t>(sent) < segment.bytes.size())
            segment.bytes.erase(0, static_cast<size_t>(sent));
        else
            m_unsent.pop_front();
    }
    return FTP_OK;
}

FtpResult Telnet::SendLine(const char *text, int length)
{
    if (!m_socket)
        return FTP_E_FAILED;
    // A null text or negative length sends an empty line, just CR LF.
    if (!text || length < 0)
        length = 0;
    std::string line;
    try {
        line.reserve(static_cast<size_t>(length) + 2);
        line.append(text ? text : "", static_cast<size_t>(length));
        line.append("\r\n");
    } catch (const std::bad_alloc &) {
        return FTP_E_OUT_OF_MEMORY;
    } catch (const std::length_error &) {
        return FTP_E_OUT_OF_MEMORY;
    }
    return Write(line.data(), line.size(), false);
}

FtpResult Telnet::SendUrgent(const char *text, int length)
{
    if (!m_socket)
        return FTP_E_FAILED;
    const char interrupt[2] = {TELNET_IAC, TELNET_IP};
    const char mark[2] = {TELNET_IAC, TELNET_DM};
    FtpResult result = Write(interrupt, sizeof(interrupt), false);
    // FTP_OK also covers queued bytes, so a full socket does not stop the sequence. If it blocks
    // at once, "ABOR" leaves segments of 2, 2 and 6 bytes, and UnsentBytes gives 10.
    if (result == FTP_OK)
        result = Write(mark, sizeof(mark), true);
    if (result == FTP_OK)
        result = SendLine(text, length);
    return result;
}

void Telnet::OnInfoText(LPCSTR text)
{
    m_owner->OnInfoText(text);
}

void Telnet::OnConnect(SOCKET, int error)
{
    m_owner->OnConnect(SocketHandle(), error);
}

void Telnet::OnAccept(SOCKET, int, ProtocolSocket *)
{
    // The control connection never listens.
}

void Telnet::OnReceive(SOCKET socket, int error)
{
    m_owner->OnReceive(socket, error);
}

void Telnet::OnSend(SOCKET, int error)
{
    // Finish what a full socket held back before the owner may send more.
    if (error == 0 && !m_unsent.empty()) {
        // Flush also returns FTP_OK when the socket fills again, so the owner can be notified with
        // error 0 while bytes still wait; whatever it sends then joins the queue behind them. A
        // hard failure reaches the owner as the error of this notification.
        FtpResult result = Flush();
        if (result != FTP_OK)
            error = static_cast<int>(result);
    }
    m_owner->OnSend(SocketHandle(), error);
}

void Telnet::OnClose(SOCKET, int error)
{
    m_owner->OnClose(SocketHandle(), error);
}

void Telnet::OnProxyBound(SOCKET, DWORD, WORD, int)
{
    // Only data connections ask a proxy for a listening address.
}
