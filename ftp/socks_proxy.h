// SocksProxy: the SOCKS 4 and SOCKS 5 client of the FTP engine.
//
// With the SOCKS firewall every connection of the engine goes through the SOCKS server: the
// control connection with a CONNECT request, an active data connection with a BIND request, a
// passive data connection with a CONNECT to the address of the PASV reply. A SocksProxy sits
// inside one ProtocolSocket (which owns it): it connects that socket to the SOCKS server, runs
// the exchange on the socket's first received bytes, and only then tells the socket's owner
// that the path is connected (OnConnect), that a listening address is ready (OnProxyBound,
// first BIND reply) or that the expected peer has connected (OnAccept, second BIND reply).
// From then on receive notifications go straight to the owner.
//
// Speaks SOCKS 4 (no 4A host names: a name is looked up here and sent as an address; the user
// id is always "nobody") and SOCKS 5 (RFC 1928) with user name and password (RFC 1929).
// Variant 4 is SOCKS 4; variant 5 SOCKS 5 offering no authentication only; any other variant
// SOCKS 5 offering no authentication and user name/password.
//
// Every failure ends in state SOCKS_IDLE with exactly one owner notification carrying a SOCKS
// result code (socks_wire.h), a socket error, 10058 (the server closed) or FTP_E_INVALID_ARGUMENT (a
// user name, password or host name longer than the 255 bytes a SOCKS 5 field can carry; it
// is refused, never cut) or FTP_E_OUT_OF_MEMORY. Nothing is retried.
#pragma once

#include "firewall_proxy.h"
#include "protocol.h"
#include "result_codes.h"
#include "socks_wire.h"

#include <functional>
#include <string>
#include <vector>

class ProtocolSocket;

class SocksProxy : public FirewallProxy {
public:
    // The states of the exchange.
    enum State {
        SOCKS_NEW = -1,
        SOCKS_IDLE = 0,              // failed, or nothing under way
        SOCKS_CLOSED = 1,            // the connection closed
        SOCKS_ESTABLISHED = 2,
        SOCKS_GREETING_SENT = 3,     // SOCKS 5 method reply awaited
        SOCKS_REQUEST_SENT = 4,      // CONNECT reply awaited
        SOCKS_BIND_SENT = 5,         // first BIND reply awaited
        SOCKS_BIND_WAITING = 6,      // second BIND reply (the peer connected) awaited
        SOCKS_LOGIN_SENT = 7,        // SOCKS 5 user name/password reply awaited
    };
    static const int ModeSocks = 1;

    // The proxy of one socket; notifications go to owner, the socket's own owner. Neither is
    // owned here (the socket owns the proxy).
    SocksProxy(ProtocolSocket *socket, Protocol *owner);
    ~SocksProxy() override = default;
    SocksProxy(const SocksProxy &) = delete;
    SocksProxy &operator=(const SocksProxy &) = delete;

    // Sets the SOCKS server (an IPv4 address record) and the client's choices. FALSE for a record
    // that is not IPv4.
    BOOL InitByAddress(const SOCKADDR *proxyServer, int length, int mode, int variant, LPCSTR user,
                       LPCSTR password);
    // The same with the server given by a dotted address or a host name (looked up here, first
    // address). FALSE, nothing changed, when the lookup fails.
    BOOL InitByName(LPCSTR host, UINT port, int mode, int variant, LPCSTR user, LPCSTR password);

    // Start the exchange: the socket connects to the SOCKS server and the request follows when
    // that connection is up. The socket's boolean convention: usually FALSE with 10035 as the
    // last socket error; the outcome comes as one owner notification.
    BOOL ConnectByName(LPCSTR host, UINT port) override;
    BOOL ConnectByAddress(const SOCKADDR *address, int length) override;
    BOOL Listen(LPCSTR host, UINT port) override;

    void OnProxyConnected(ProtocolSocket *socket, int error) override;
    void OnReceive(int error) override;
    void OnClose(int error) override;

    BOOL IsEstablished() const override { return m_state == SOCKS_ESTABLISHED; }
    DWORD ReportedAddress() const override { return m_reportedAddress; }

    int GetState() const { return m_state; }
    int GetVariant() const { return m_variant; }
    // The SOCKS server, network order.
    DWORD ProxyAddress() const { return m_proxyAddress; }
    WORD ProxyPort() const { return m_proxyPort; }

private:
    BOOL Start(LPCSTR host, DWORD address, UINT port, bool bind);
    void SendSocks4Request();
    void SendLogin();
    void SendSocks5Request();
    // Sends the whole message; on failure reports it (Fail) and returns false.
    bool SendMessage(const SocksWire::Bytes &message);
    // Builds a message (false from build: a field does not fit its length byte), sends it and
    // waits in the state for a reply of replySize bytes; every failure is reported.
    void SendBuilt(const std::function<bool(SocksWire::Bytes &)> &build, int state, int replySize);
    void Expect(int state, int count);
    void HandleReply();
    void HandleSocks4Reply();
    void HandleSocks5Reply();
    // Ends the exchange (state SOCKS_IDLE) and tells the owner through the notification of the
    // step that failed.
    void Fail(FtpResult result);
    SOCKET Handle() const;

    ProtocolSocket *m_socket;
    Protocol *m_owner;
    int m_mode = 0;
    int m_variant = -1;
    DWORD m_proxyAddress = INADDR_NONE;
    WORD m_proxyPort = 0;
    std::string m_destinationName;            // kept only when the destination is not dotted
    DWORD m_destinationAddress = INADDR_NONE;
    WORD m_destinationPort = 0;
    int m_state = SOCKS_NEW;
    int m_bind = -1;
    DWORD m_reportedAddress = INADDR_NONE;
    unsigned char m_reply[32] = {};
    int m_received = 0;
    int m_expected = 0;
    std::string m_user;
    std::string m_password;
};

// Makes the SOCKS connector of one socket: the proxy for socket, reporting to owner (the
// socket's owner), for the SOCKS server proxyServer. Null when it cannot be made. The caller
// attaches it to the socket (ProtocolSocket::SetProxy), which then owns it.
FirewallProxy *CreateSocksProxy(ProtocolSocket *socket, Protocol *owner, const SOCKADDR_IN &proxyServer,
                                int variant, LPCSTR user, LPCSTR password);
