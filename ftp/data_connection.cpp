// FTP engine: opening and closing data connections, and their socket notifications.
//
// One data connection at a time, in one of three shapes:
//   passive        a data socket made before PASV; the reply's address is connected to, and the
//                  connect notification sends the transfer command (REST first when a restart
//                  offset waits);
//   active         a listening socket (backlog 1) whose address goes out with PORT; the server's
//                  connection, accepted there and owned by it, becomes the data socket;
//   active, SOCKS  a data socket whose SOCKS connector asks the proxy to listen (BIND); the
//                  proxy's reported address goes out with PORT, and the second BIND reply is
//                  the accept.
// In SOCKS mode a passive data socket connects through the proxy too.
//
// The PORT address is the listening socket's own; when that is 0 or 127.0.0.1 (the socket
// listens on every interface), the control connection's own address; when that is also 0 or
// 127.0.0.1, the first address of the local host name.
//
// Data state: -1 none; 0 open (or about to be: a listening socket waits); 1 closed by the
// peer. A download's socket outlives the peer's close until EndTransfer, so that the bytes still
// in it can be read; a listing's is read out and closed at once.
//
// The final reply of a transfer and the close of its data connection may come in either order;
// whichever comes second completes the transfer (see transfers.cpp).
#include "ftp.h"

#include "framework/dispatch_scope.h"

#include "data_wire.h"
#include "firewall_proxy.h"
#include "ftp_owner.h"
#include "notification_sink.h"
#include "protocol_socket.h"
#include "reply.h"
#include "telnet.h"

#include <cstdio>
#include <cstring>
#include <new>

static const DWORD LoopbackAddress = 0x7F000001;   // 127.0.0.1, host order

LocalHostAddressFunction g_localHostAddress = LookupLocalHostAddress;

DWORD LookupLocalHostAddress()
{
    char name[256];
    if (gethostname(name, sizeof(name)) != 0)
        return 0;
    name[sizeof(name) - 1] = '\0';
    const hostent *entry = gethostbyname(name);
    if (!entry || entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list ||
        !entry->h_addr_list[0])
        return 0;
    DWORD address;
    std::memcpy(&address, entry->h_addr_list[0], 4);
    return ntohl(address);
}

bool FTP::IsDataSocket(SOCKET socket) const
{
    return m_dataSocket && socket != INVALID_SOCKET && socket == m_dataSocket->m_hSocket;
}

bool FTP::IsListeningSocket(SOCKET socket) const
{
    return m_listenSocket && socket != INVALID_SOCKET && socket == m_listenSocket->m_hSocket;
}

bool FTP::DataConnectionOpen() const
{
    // A listening socket that has not accepted yet counts: the server's connection is coming.
    return m_dataState == DATA_STATE_OPEN && (m_dataSocket || m_listenSocket);
}

FtpResult FTP::OpenDataConnection()
{
    CloseDataConnection();
    FtpResult result;
    if (m_passive != m_styleSwitched)
        result = OpenPassive();
    else if (m_parameters.m_firewallLoginMode == FIREWALL_SOCKS)
        result = OpenActiveThroughSocks();
    else
        result = OpenActive();
    if (result == FTP_OK || result == FTP_PENDING)
        m_dataState = DATA_STATE_OPEN;
    return result;
}

// A data socket with the configured buffer sizes; null when it cannot be made (*result says why).
static ProtocolSocket *make_data_socket(Protocol *owner, BOOL listening, int sendSize, int receiveSize,
                                        FtpResult *result, BOOL receiveOnly = FALSE, BOOL noticesLater = FALSE)
{
    ProtocolSocket *socket = new (std::nothrow) ProtocolSocket(owner);
    if (!socket) {
        *result = FTP_E_OUT_OF_MEMORY;
        return nullptr;
    }
    if (!socket->Create(listening, 0, nullptr, receiveOnly, noticesLater) ||
        !socket->SetBufferSizes(sendSize, receiveSize)) {
        delete socket;
        *result = FTP_E_FAILED;
        return nullptr;
    }
    *result = FTP_OK;
    return socket;
}

FtpResult FTP::CreateDataSocket()
{
    FtpResult result;
    // A download or listing connected directly only receives: no send notices for it.
    BOOL receiveOnly = (m_dataOperation == DATA_DOWNLOAD || m_dataOperation == DATA_LIST ||
                        m_dataOperation == DATA_LIST_ITEM) &&
                       m_parameters.m_firewallLoginMode != FIREWALL_SOCKS;
    // A transfer whose owner moves the data on every notice is moved first when it starts: by
    // then a small file has usually come whole, or gone whole into the socket, and the socket's
    // other notices (a message each) are asked for only when bytes are still to come or to go
    // (see ReadStartedDownload and WriteStartedUpload). Not through SOCKS: the proxy's
    // handshake runs on the socket's notices.
    bool direct = m_parameters.m_firewallLoginMode != FIREWALL_SOCKS;
    BOOL noticesLater = direct && ((m_dataOperation == DATA_DOWNLOAD && m_downloadReadsEveryNotice) ||
                                   (m_dataOperation == DATA_UPLOAD && m_uploadWritesEveryNotice));
    m_dataSocket = make_data_socket(this, FALSE, m_sendBufferSize, m_receiveBufferSize, &result, receiveOnly,
                                    noticesLater);
    m_dataSocketOwned = m_dataSocket != nullptr;
    // The listing reader reads on every notice and leaves the server's close to its own notice;
    // a download's owner says whether it does the same.
    if (m_dataSocket && receiveOnly && (m_dataOperation != DATA_DOWNLOAD || m_downloadReadsEveryNotice))
        m_dataSocket->SetReceiveReads(TRUE);
    return result;
}

void FTP::ArmDataNotices()
{
    if (!m_dataSocket || !m_dataSocket->NoticesLater())
        return;
    if (!m_dataSocket->ArmNotices()) {
        // Without its notices the transfer would wait for ever: it ends as a failed close.
        int error = WSAGetLastError();
        fw::PostSocketNotification(m_dataSocket, FD_CLOSE, error != 0 ? error : static_cast<int>(FTP_E_FAILED));
    }
}

void FTP::ReadStartedDownload()
{
    if (!m_dataSocket || !m_dataSocket->NoticesLater())
        return;
    SOCKET socket = m_dataSocket->m_hSocket;
    fw::DispatchScope scope(this);
    m_owner->OnDataReadable(FTP_OK);
    if (!scope.alive() || !IsDataSocket(socket) || !m_dataSocket->NoticesLater())
        return;
    if (!m_dataSocket->PeerClosed()) {
        ArmDataNotices();
        return;
    }
    // The whole file is in and the server has closed: what its notices would say is said now.
    m_dataSocket->ClearNoticesLater();
    OnDataClose(socket, 0);
}

void FTP::WriteStartedUpload()
{
    if (!m_dataSocket)
        return;
    SOCKET socket = m_dataSocket->m_hSocket;
    fw::DispatchScope scope(this);
    m_owner->OnDataWritable(FTP_OK);
    // A file sent whole has been ended by its owner (the socket is gone); else the send that
    // would block, or a failure, is followed by the notices.
    if (scope.alive() && IsDataSocket(socket))
        ArmDataNotices();
}

FtpResult FTP::OpenPassive()
{
    FtpResult result = CreateDataSocket();
    if (result != FTP_OK)
        return result;
    return SendCommand("PASV", nullptr, CMD_PASV);
}

bool FTP::AttachSocksProxy(ProtocolSocket *socket)
{
    SOCKADDR_IN proxyServer = {};
    proxyServer.sin_family = AF_INET;
    proxyServer.sin_addr.s_addr = m_serverAddress;
    proxyServer.sin_port = m_serverPort;
    FirewallProxy *proxy = g_socksProxyFactory
        ? g_socksProxyFactory(socket, this, proxyServer, m_parameters.m_socksVariant,
                              m_parameters.m_firewallUser, m_parameters.m_firewallPassword)
        : nullptr;
    if (!proxy)
        return false;
    socket->SetProxy(proxy);
    return true;
}

FtpResult FTP::OpenActiveThroughSocks()
{
    FtpResult result = CreateDataSocket();
    if (result != FTP_OK)
        return result;
    if (!AttachSocksProxy(m_dataSocket))
        return FTP_E_FAILED;
    // The proxy server listens for a connection from the FTP server; its address comes back
    // with OnProxyBound, and PORT goes out then.
    if (m_dataSocket->ProxyListen(m_parameters.m_hostAddress, m_parameters.ServerPort()))
        return FTP_OK;
    return static_cast<FtpResult>(WSAGetLastError());
}

FtpResult FTP::OpenActive()
{
    FtpResult result;
    m_listenSocket = make_data_socket(this, TRUE, m_sendBufferSize, m_receiveBufferSize, &result);
    if (!m_listenSocket)
        return result;
    if (!m_listenSocket->Listen(1))
        return static_cast<FtpResult>(WSAGetLastError());
    DWORD address = m_listenSocket->LocalAddress();
    if ((address == 0 || address == LoopbackAddress) && m_control)
        address = m_control->LocalAddress();
    if (address == 0 || address == LoopbackAddress)
        address = g_localHostAddress ? g_localHostAddress() : 0;
    UINT port = m_listenSocket->LocalPort();
    if (port == 0)
        return FTP_E_FAILED;
    return SendPort(address, static_cast<WORD>(port));
}

FtpResult FTP::SendPort(DWORD address, WORD port)
{
    std::string argument = FormatPortArgument(address, port);
    return SendCommand("PORT", argument.c_str(), CMD_PORT);
}

FtpResult FTP::ConnectPassive(const SOCKADDR_IN &address)
{
    if (!m_dataSocket)
        return FTP_E_FAILED;
    // The data socket is unbound until this connect picks its port, so it can never be handed
    // the passive port itself (a socket bound before PASV could, and would reach itself).
    bool socks = m_parameters.m_firewallLoginMode == FIREWALL_SOCKS;
    if (socks && !AttachSocksProxy(m_dataSocket))
        return FTP_E_FAILED;
    if (m_dataSocket->ConnectAddress(reinterpret_cast<const SOCKADDR *>(&address), sizeof(address)))
        return FTP_PENDING;   // the connect notification follows all the same
    int error = WSAGetLastError();
    return error == WSAEWOULDBLOCK ? FTP_PENDING : static_cast<FtpResult>(error);
}

void FTP::CloseDataConnection()
{
    m_dataState = DATA_STATE_NONE;
    // A server sends a transfer's reply as it closes the data connection: once its end has been
    // read, the reply is mostly there already.
    if (m_dataSocket && m_dataSocket->EndReceived())
        m_replyMayBeThere = true;
    if (m_listenSocket) {
        // The accepted connections, the data socket among them, belong to the listening socket.
        if (m_dataSocket && m_dataSocketOwned)
            delete m_dataSocket;
        m_dataSocket = nullptr;
        m_listenSocket->CloseAccepted();
        delete m_listenSocket;
        m_listenSocket = nullptr;
    } else if (m_dataSocket) {
        delete m_dataSocket;
        m_dataSocket = nullptr;
    }
    m_dataSocketOwned = false;
    m_dataLinked = false;
}

void FTP::OnDataLinkedThroughProxy()
{
    // No send notice follows the proxy's report (the socket has been writable all along), so
    // an upload whose start was announced before is told here that it can write.
    m_dataLinked = true;
    if (m_dataOperation == DATA_UPLOAD && m_transferStarted && !m_abortRequested)
        m_owner->OnDataWritable(FTP_OK);
}

// --- socket notifications ---

bool FTP::EndSetUpOnAbortOrError(int error)
{
    if (m_abortRequested) {
        // Aborted meanwhile: no transfer command; the ABOR reply completes the abort.
        CloseDataConnection();
        return true;
    }
    if (error != 0) {
        // Nothing more is sent, not even a waiting REST (a proxy that cannot listen for us
        // would never see the server connect: that is said now too).
        CloseDataConnection();
        ReportDataFailure(static_cast<FtpResult>(error));
        return true;
    }
    return false;
}

void FTP::OnDataConnect(SOCKET socket, int error)
{
    if (!IsDataSocket(socket))
        return;   // a socket closed since
    char text[96];
    if (error != 0)
        std::snprintf(text, sizeof(text), "Data connection %lX could not be established (%d).",
                      static_cast<unsigned long>(socket), error);
    else
        std::snprintf(text, sizeof(text), "Data connection %lX connected.", static_cast<unsigned long>(socket));
    Log(text, LINE_INFO);
    if (EndSetUpOnAbortOrError(error))
        return;
    m_dataLinked = true;
    FtpResult result = SendTransferCommand();
    if (result != FTP_PENDING)
        FailDataOperation(result);
}

void FTP::OnDataAccept(SOCKET socket, int error, ProtocolSocket *accepted)
{
    bool socks = m_parameters.m_firewallLoginMode == FIREWALL_SOCKS;
    // Through SOCKS the data socket itself reports the proxy's accept; otherwise the listening
    // socket does.
    if (socks ? !IsDataSocket(socket) : !IsListeningSocket(socket))
        return;
    char text[112];
    if (error != 0) {
        std::snprintf(text, sizeof(text), "Data connection failure reported on listening socket %lX (%d).",
                      static_cast<unsigned long>(socket), error);
        Log(text, LINE_INFO);
        if (!socks && m_dataSocket)
            return;   // the transfer's own connection is up; a stray one failed
        CloseDataConnection();
        ReportDataFailure(static_cast<FtpResult>(error));
        return;
    }
    SOCKET handle = accepted ? accepted->m_hSocket : socket;
    std::snprintf(text, sizeof(text), "Data connection %lX accepted.", static_cast<unsigned long>(handle));
    Log(text, LINE_INFO);
    if (socks) {
        // The proxy has the server's connection: the data socket reaches the server now.
        OnDataLinkedThroughProxy();
        return;
    }
    if (!accepted)
        return;
    if (m_dataSocket) {
        // The first connection carries the transfer; a later one (another local program
        // guessing the port) gets nothing and is closed with the listening socket.
        Log("Further connection on the listening socket ignored.", LINE_WARNING);
        return;
    }
    m_dataSocket = accepted;
    m_dataSocketOwned = false;
    m_dataLinked = true;   // its send notice follows as for any accepted socket
}

void FTP::OnDataProxyBound(SOCKET socket, DWORD address, WORD port, int error)
{
    if (!IsDataSocket(socket))
        return;
    if (EndSetUpOnAbortOrError(error))
        return;
    // A proxy that listens on all its interfaces reports 0.0.0.0: the FTP server reaches it at
    // the address the control connection's proxy reported.
    if (address == 0 && m_control)
        address = m_control->ProxyReportedAddress();
    FtpResult result = SendPort(ntohl(address), ntohs(port));
    if (result != FTP_PENDING)
        FailDataOperation(result);
}

void FTP::DrainAborted()
{
    // After ABOR the bytes are of no use, but they must be taken off the socket: a server's
    // close only shows once everything before it has been read.
    if (!m_dataSocket)
        return;
    const unsigned char *data;
    int length;
    // Bounded per notification: a further one comes while bytes remain.
    for (int reads = 0; reads < 64 && m_dataSocket->ReceiveBytes(&data, &length) == 0; ++reads) {
    }
}

int FTP::ReadListing(bool announce)
{
    const unsigned char *data = nullptr;
    int length = -1;
    int received = m_dataSocket ? m_dataSocket->ReceiveBytes(&data, &length) : static_cast<int>(FTP_E_FAILED);
    if (received != 0)
        return received;
    int before = m_listingCount;
    SplitLines(data, length, m_listingLines, m_listingCount, m_listingPartial);
    if (m_listingPartial.cutLines > 0) {
        m_listingPartial.cutLines = 0;
        char text[96];
        std::snprintf(text, sizeof(text), "Listing line from server longer than %d bytes; cut.", MaxLineLength);
        Log(text, LINE_WARNING);
    }
    if (m_listingCount == before)
        return 0;
    m_listingLog.clear();
    for (int i = before; i < m_listingCount; ++i) {
        LineEntry entry;
        entry.text = m_listingLines[i].text ? m_listingLines[i].text : "";
        entry.length = m_listingLines[i].text ? m_listingLines[i].length : 0;
        entry.kind = LINE_RECEIVED;
        m_listingLog.push_back(entry);
    }
    fw::DispatchScope scope(this);
    m_owner->OnLogLines(m_listingLog.data(), static_cast<int>(m_listingLog.size()));
    if (!scope.alive())
        return static_cast<int>(FTP_E_FAILED);
    if (announce && m_transferStarted)
        m_owner->OnListingData(FTP_OK);
    return 0;
}

void FTP::OnDataReceive(SOCKET socket, int error)
{
    if (!IsDataSocket(socket))
        return;
    if (m_abortRequested) {
        DrainAborted();
        return;
    }
    switch (m_dataOperation) {
    case DATA_LIST:
    case DATA_LIST_ITEM: {
        bool list = m_dataOperation == DATA_LIST;
        int result = error != 0 ? error : ReadListing(list);
        // Would-block means nothing to read yet; a clean end is reported by the close.
        if (result == 0 || result == WSAEWOULDBLOCK || result == static_cast<int>(FTP_PEER_SHUTDOWN))
            return;
        if (list) {
            m_owner->OnListingData(static_cast<FtpResult>(result));
        } else {
            // The item's listing ends here: neither the close nor the reply reports it again.
            m_dataOperation = DATA_NONE;
            m_listingComplete = TRUE;
            fw::DispatchScope scope(this);
            m_owner->OnListItemComplete(m_listingLines, m_listingCount, static_cast<FtpResult>(result));
            if (scope.alive())
                DiscardListing();
        }
        break;
    }
    case DATA_DOWNLOAD:
        m_owner->OnDataReadable(static_cast<FtpResult>(error));
        break;
    default:
        break;
    }
}

void FTP::OnDataSend(SOCKET socket, int error)
{
    if (!IsDataSocket(socket) || m_dataOperation != DATA_UPLOAD)
        return;
    if (error != 0)
        m_owner->OnDataWritable(static_cast<FtpResult>(error));
    else if (m_transferStarted && !m_abortRequested)
        m_owner->OnDataWritable(FTP_OK);
}

void FTP::OnDataClose(SOCKET socket, int error)
{
    if (!IsDataSocket(socket))
        return;
    char text[96];
    if (error != 0)
        std::snprintf(text, sizeof(text), "Data connection %lX closed with error code %d.",
                      static_cast<unsigned long>(socket), error);
    else
        std::snprintf(text, sizeof(text), "Data connection %lX closed normally.", static_cast<unsigned long>(socket));
    Log(text, LINE_INFO);
    m_dataState = DATA_STATE_CLOSED;
    fw::DispatchScope scope(this);

    switch (m_dataOperation) {
    case DATA_LIST:
    case DATA_LIST_ITEM: {
        bool list = m_dataOperation == DATA_LIST;
        if (m_abortRequested) {
            DrainAborted();
        } else {
            while (m_dataSocket && ReadListing(list) == 0) {
                if (!scope.alive())
                    return;
            }
            if (!scope.alive())
                return;
            // A last line without its line end is a line all the same.
            if (!m_listingPartial.buffer.empty()) {
                static const unsigned char lineEnd = '\n';
                SplitLines(&lineEnd, 1, m_listingLines, m_listingCount, m_listingPartial);
            }
        }
        m_listingPartial.Clear();
        CloseDataConnection();
        m_listingComplete = TRUE;
        if (m_abortReplySeen) {
            // The ABOR reply came first and left the abort to this close.
            if (m_sink)
                m_sink->StopTimer();
            m_owner->OnAbortComplete(ReplyCodeToResult(m_abortReplyCode));
        } else if (m_replyPhase == PHASE_IDLE) {
            CompleteListing(static_cast<FtpResult>(error));
        }
        break;
    }
    case DATA_DOWNLOAD:
    case DATA_UPLOAD:
        if (m_abortRequested)
            DrainAborted();
        // Servers that refuse RETR or STOR may close the data connection before they say so:
        // a transfer that has not started is not reported as complete. The close is reported
        // when the 1xx reply comes after all; a refusal ends the transfer without it.
        if (!m_transferStarted)
            break;
        m_owner->OnTransferComplete(FTP_E_DATA_CLOSED);
        if (!scope.alive())
            return;
        if (m_replyPhase == PHASE_IDLE || (m_replyPhase == PHASE_COMMAND && m_commandState == CMD_ABOR)) {
            m_owner->OnTransferComplete(ReplyCodeToResult(m_transferReplyCode));
            if (!scope.alive())
                return;
        }
        if (m_abortReplySeen) {
            if (m_sink)
                m_sink->StopTimer();
            m_owner->OnAbortComplete(ReplyCodeToResult(m_abortReplyCode));
        }
        break;
    default:
        break;
    }
}
