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
// result code below, a socket error, 10058 (the server closed) or FTP_E_INVALID_ARGUMENT (a
// user name, password or host name longer than the 255 bytes a SOCKS 5 field can carry; it
// is refused, never cut) or FTP_E_OUT_OF_MEMORY. Nothing is retried.
#pragma once

#include "firewall_proxy.h"
#include "protocol.h"
#include "result_codes.h"

#include <functional>
#include <string>
#include <vector>

class ProtocolSocket;

// SOCKS failures (the engine's 0xE0000020 to 0xE0000031).
const FtpResult FTP_E_SOCKS_FORMAT = 0xE0000020;            // unexpected format (not produced)
const FtpResult FTP_E_SOCKS_VERSION = 0xE0000021;           // reply version byte not accepted
const FtpResult FTP_E_SOCKS4_FAILURE = 0xE0000022;          // SOCKS 4 code 91
const FtpResult FTP_E_SOCKS4_IDENTD = 0xE0000023;           // SOCKS 4 code 92
const FtpResult FTP_E_SOCKS4_USER_ID = 0xE0000024;          // SOCKS 4 code 93
const FtpResult FTP_E_SOCKS4_REFUSED = 0xE0000025;          // SOCKS 4 code other than 90-93
const FtpResult FTP_E_SOCKS5_FAILURE = 0xE0000026;          // SOCKS 5 code 1
const FtpResult FTP_E_SOCKS5_NOT_ALLOWED = 0xE0000027;      // 2
const FtpResult FTP_E_SOCKS5_NET_UNREACHABLE = 0xE0000028;  // 3
const FtpResult FTP_E_SOCKS5_HOST_UNREACHABLE = 0xE0000029; // 4
const FtpResult FTP_E_SOCKS5_REFUSED = 0xE000002A;          // 5
const FtpResult FTP_E_SOCKS5_TIMED_OUT = 0xE000002B;        // 6
const FtpResult FTP_E_SOCKS5_COMMAND = 0xE000002C;          // 7
const FtpResult FTP_E_SOCKS5_ADDRESS_TYPE = 0xE000002D;     // 8
const FtpResult FTP_E_SOCKS5_METHOD = 0xE000002E;           // no offered method accepted
const FtpResult FTP_E_SOCKS5_REPLY_ADDRESS = 0xE000002F;    // reply address type other than IPv4
const FtpResult FTP_E_SOCKS5_UNKNOWN = 0xE0000030;          // SOCKS 5 code above 8
const FtpResult FTP_E_SOCKS5_LOGIN = 0xE0000031;            // user name/password refused

// The SOCKS messages as bytes, and the checks of the replies. Addresses and ports are in
// network order, as they travel.
namespace SocksWire {

enum Command { CONNECT = 1, BIND = 2 };
enum Method { METHOD_NONE = 0, METHOD_USER_PASSWORD = 2 };

const int Socks4ReplySize = 8;      // version, code, port (2), address (4)
const int MethodReplySize = 2;      // version, method
const int LoginReplySize = 2;       // version, status
const int Socks5ReplySize = 10;     // version, code, reserved, type, IPv4 address (4), port (2)
const size_t MaxFieldLength = 255;  // a SOCKS 5 length byte

typedef std::vector<unsigned char> Bytes;

// 4, command, port, address, "nobody", 0: 15 bytes.
Bytes Socks4Request(int command, WORD port, DWORD address);
// Variant 5: 5, 1, 0 (no authentication only); other variants: 5, 2, 0, 2.
Bytes Socks5Greeting(int variant);
// True when the variant offers user name/password.
bool OffersLogin(int variant);
// 1, length, user, length, password. False (out untouched) when a text is over 255 bytes.
bool LoginRequest(const std::string &user, const std::string &password, Bytes &out);
// 5, command, 0, 3, length, name, port. False (out untouched) when the name is over 255 bytes.
bool Socks5RequestByName(int command, const std::string &host, WORD port, Bytes &out);
// 5, command, 0, 1, address, port: 10 bytes.
Bytes Socks5RequestByAddress(int command, DWORD address, WORD port);

// 0 when the reply is a grant, else the SOCKS result code. The reply sizes are given above.
FtpResult CheckSocks4Reply(const unsigned char *reply);
// Also gives the chosen method; a method that was not offered is refused like method 255.
FtpResult CheckMethodReply(const unsigned char *reply, int variant, int *method);
FtpResult CheckLoginReply(const unsigned char *reply);
FtpResult CheckSocks5Reply(const unsigned char *reply);

// The address and port a reply carries (network order).
void Socks4ReplyEndpoint(const unsigned char *reply, DWORD *address, WORD *port);
void Socks5ReplyEndpoint(const unsigned char *reply, DWORD *address, WORD *port);

}  // namespace SocksWire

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
