// ProtocolSocket: one non-blocking TCP socket of the FTP engine.
//
// The framework's CAsyncSocket delivers the socket's notifications as window messages on the
// user-interface thread; ProtocolSocket hands each to its owner (a Protocol) together with its
// handle, so that one owner can drive several sockets. A listening socket accepts at most
// five connections in its life and owns them; the sixth is refused with
// FTP_E_TOO_MANY_ACCEPTED without being accepted. Every receive lands in one buffer per socket,
// sized like the socket's receive buffer, which stays valid until the next receive.
#pragma once

#include "framework/async_socket.h"
#include "protocol.h"

#include <vector>

class FirewallProxy;

class ProtocolSocket : public CAsyncSocket {
public:
    // Notifications seen so far (the bits of m_notificationsSeen).
    enum {
        SEEN_RECEIVE = 1, SEEN_SEND = 2, SEEN_URGENT = 4, SEEN_ACCEPT = 8, SEEN_CONNECT = 16,
        SEEN_CLOSE = 32,
    };
    static const int MaxAccepted = 5;

    explicit ProtocolSocket(Protocol *owner);
    ~ProtocolSocket() override;
    ProtocolSocket(const ProtocolSocket &) = delete;
    ProtocolSocket &operator=(const ProtocolSocket &) = delete;

    // Creates a stream socket on the local port (0 for any) and address (null for any; a
    // connecting socket on any port and address is bound by its connect, not before). A
    // listening socket asks for accept notifications only; any other for receive, send, urgent
    // data, connect and close (receiveOnly: not for send, which a socket that only receives
    // never needs; each notice is a message), and gets its receive buffer. False without an
    // owner or when a step fails. noticesLater (a connecting socket): only the connect is
    // reported until ArmNotices; the owner moves what it can before that on its own.
    BOOL Create(BOOL listening, UINT port, LPCSTR localAddress, BOOL receiveOnly = FALSE,
                BOOL noticesLater = FALSE);

    // A socket made with noticesLater: TRUE until its other notices are asked for.
    BOOL NoticesLater() const { return m_noticesLater; }
    // Asks for the notices a socket made with noticesLater was made without (receive, send
    // unless it only receives, urgent data, close, and the connect while it is still in
    // progress); nothing for any other. When a receive has already met the peer's close, its
    // close notice is posted at once. FALSE when the system refuses.
    BOOL ArmNotices();
    // The notices of a socket made with noticesLater will never be asked for (its end is known).
    void ClearNoticesLater() { m_noticesLater = FALSE; }
    // Whether the peer's close has been met: TRUE once a receive got it; else one peek at the
    // socket (a receive that leaves the bytes where they are) tells. For a socket whose owner
    // stopped reading with bytes possibly left, before its notices are asked for.
    BOOL PeerClosed();
    // True when a receive has met the stream's end already (asks the system nothing).
    bool EndReceived() const { return m_lastReceive == RECEIVED_CLOSE; }

    // Sets the send and receive buffer size options (a size of 0 or less leaves that one
    // alone); the receive buffer of this socket (and of the connections a listening socket
    // accepts) then takes the receive size, up to 4 MiB. False when the system refuses a size
    // or the buffer cannot be allocated.
    BOOL SetBufferSizes(int sendSize, int receiveSize);

    // TRUE: every receive notice is passed to the owner unchecked (see CAsyncSocket's
    // m_bReceiveReads), for an owner that reads on each one and takes a read of the peer's close
    // (10058) as nothing to do, leaving the close to its own notice. FALSE (the default): a
    // notice with nothing to read, the peer's close among them, is not passed on.
    void SetReceiveReads(BOOL on);

    // Attaches a firewall connector (owned; replaces and deletes any earlier one; null removes).
    void SetProxy(FirewallProxy *proxy);
    FirewallProxy *GetProxy() const { return m_proxy; }

    // Connects by host name or by address, through the proxy when one is attached. False with
    // the last socket error set (10035: the connection is in progress).
    BOOL ConnectHost(LPCSTR host, UINT port);
    BOOL ConnectAddress(const SOCKADDR *address, int length);
    // Asks the attached proxy for a listening address for a data connection.
    BOOL ProxyListen(LPCSTR host, UINT port);
    BOOL IsConnected() const;
    // The address the proxy server reported, network order; (DWORD)-1 without a proxy.
    DWORD ProxyReportedAddress() const;

    // One send; urgent sends the bytes as out-of-band data. The number of bytes taken, or -1
    // with the socket error in *error when error is given.
    int SendBytes(const void *bytes, int length, BOOL urgent, int *error);
    // One receive of up to the whole buffer: 0 with *data and *length set when bytes came;
    // 10058 with *length -1 when the peer shut the connection down; else the socket error with
    // *length -1.
    int ReceiveBytes(const unsigned char **data, int *length);

    // The socket's own port and IPv4 address, host order (0 when unknown).
    UINT LocalPort();
    DWORD LocalAddress();

    // Deletes the accepted sockets and sets the accepted count back to 0.
    void CloseAccepted();
    int AcceptedCount() const { return m_acceptedCount; }
    ProtocolSocket *AcceptedAt(int index) const { return m_accepted[index]; }
    DWORD NotificationsSeen() const { return m_notificationsSeen; }

protected:
    void OnReceive(int nErrorCode) override;
    void OnSend(int nErrorCode) override;
    void OnOutOfBandData(int nErrorCode) override;
    void OnAccept(int nErrorCode) override;
    void OnConnect(int nErrorCode) override;
    void OnClose(int nErrorCode) override;

private:
    // Allocates the receive buffer: the requested size (above 0) within a generous bound, else
    // the socket's receive buffer option within the default bounds.
    BOOL AllocateReceiveBuffer(int requested = 0);

    ProtocolSocket *m_accepted[MaxAccepted] = {};
    int m_acceptedCount = 0;
    int m_receiveBufferSize = -1;
    int m_requestedReceiveSize = 0;     // receive size set through SetBufferSizes, 0 for none
    std::vector<unsigned char> m_receiveBuffer;
    Protocol *m_owner = nullptr;
    FirewallProxy *m_proxy = nullptr;
    BOOL m_connected = FALSE;
    DWORD m_notificationsSeen = 0;
    BOOL m_noticesLater = FALSE;
    BOOL m_receiveOnly = FALSE;
    // What the last receive met: bytes, nothing yet (would block), the peer's close, or none made.
    enum { RECEIVED_NONE, RECEIVED_BYTES, RECEIVED_NOTHING, RECEIVED_CLOSE } m_lastReceive = RECEIVED_NONE;
};
