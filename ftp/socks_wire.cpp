// SocksWire (see socks_wire.h).
#include "socks_wire.h"

#include <cstring>

namespace {

// The user id of every SOCKS 4 request; the configured user goes only to SOCKS 5 servers.
const char Socks4UserId[] = "nobody";

void put_word(SocksWire::Bytes &out, WORD value)     // value in network order
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(&value);
    out.insert(out.end(), p, p + 2);
}

void put_dword(SocksWire::Bytes &out, DWORD value)   // value in network order
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(&value);
    out.insert(out.end(), p, p + 4);
}

}  // namespace

namespace SocksWire {

Bytes Socks4Request(int command, WORD port, DWORD address)
{
    Bytes out;
    out.push_back(4);
    out.push_back(static_cast<unsigned char>(command));
    put_word(out, port);
    put_dword(out, address);
    out.insert(out.end(), Socks4UserId, Socks4UserId + sizeof(Socks4UserId));  // with its NUL
    return out;
}

bool OffersLogin(int variant)
{
    return variant != 4 && variant != 5;
}

Bytes Socks5Greeting(int variant)
{
    if (OffersLogin(variant))
        return Bytes{5, 2, METHOD_NONE, METHOD_USER_PASSWORD};
    return Bytes{5, 1, METHOD_NONE};
}

bool LoginRequest(const std::string &user, const std::string &password, Bytes &out)
{
    // A length byte cannot carry more; cutting would send another name or password.
    if (user.size() > MaxFieldLength || password.size() > MaxFieldLength)
        return false;
    Bytes message;
    message.push_back(1);
    message.push_back(static_cast<unsigned char>(user.size()));
    message.insert(message.end(), user.begin(), user.end());
    message.push_back(static_cast<unsigned char>(password.size()));
    message.insert(message.end(), password.begin(), password.end());
    out.swap(message);
    return true;
}

bool Socks5RequestByName(int command, const std::string &host, WORD port, Bytes &out)
{
    if (host.size() > MaxFieldLength)
        return false;
    Bytes message{5, static_cast<unsigned char>(command), 0, 3, static_cast<unsigned char>(host.size())};
    message.insert(message.end(), host.begin(), host.end());
    put_word(message, port);
    out.swap(message);
    return true;
}

Bytes Socks5RequestByAddress(int command, DWORD address, WORD port)
{
    Bytes out{5, static_cast<unsigned char>(command), 0, 1};
    put_dword(out, address);
    put_word(out, port);
    return out;
}

FtpResult CheckSocks4Reply(const unsigned char *reply)
{
    // Servers answer with version 0 as the protocol says, some with 4.
    if (reply[0] != 0 && reply[0] != 4)
        return FTP_E_SOCKS_VERSION;
    switch (reply[1]) {
    case 90: return FTP_OK;
    case 91: return FTP_E_SOCKS4_FAILURE;
    case 92: return FTP_E_SOCKS4_IDENTD;
    case 93: return FTP_E_SOCKS4_USER_ID;
    default: return FTP_E_SOCKS4_REFUSED;
    }
}

FtpResult CheckMethodReply(const unsigned char *reply, int variant, int *method)
{
    *method = reply[1];
    if (reply[0] != 5)
        return FTP_E_SOCKS_VERSION;
    if (reply[1] == METHOD_NONE)
        return FTP_OK;
    // A server that picks user name/password when it was not offered breaks the protocol;
    // the credentials are not sent to it.
    if (reply[1] == METHOD_USER_PASSWORD && OffersLogin(variant))
        return FTP_OK;
    return FTP_E_SOCKS5_METHOD;
}

FtpResult CheckLoginReply(const unsigned char *reply)
{
    // The version byte of this reply is not checked: servers differ (1 or 5).
    return reply[1] == 0 ? FTP_OK : FTP_E_SOCKS5_LOGIN;
}

FtpResult CheckSocks5Reply(const unsigned char *reply)
{
    if (reply[0] != 5)
        return FTP_E_SOCKS_VERSION;
    if (reply[1] != 0) {
        if (reply[1] <= 8)
            return FTP_E_SOCKS5_FAILURE + (reply[1] - 1u);
        return FTP_E_SOCKS5_UNKNOWN;
    }
    if (reply[3] != 1)
        return FTP_E_SOCKS5_REPLY_ADDRESS;
    return FTP_OK;
}

void Socks4ReplyEndpoint(const unsigned char *reply, DWORD *address, WORD *port)
{
    std::memcpy(port, reply + 2, 2);
    std::memcpy(address, reply + 4, 4);
}

void Socks5ReplyEndpoint(const unsigned char *reply, DWORD *address, WORD *port)
{
    std::memcpy(address, reply + 4, 4);
    std::memcpy(port, reply + 8, 2);
}

}  // namespace SocksWire
