// SocksWire: the SOCKS 4 and SOCKS 5 messages as bytes, and the checks of the server's replies.
//
// Pure functions of their arguments, apart from any socket: SocksProxy (socks_proxy.h) sends
// what these build and hands them the replies it read; tests and the native fuzz build call
// them directly. A reply is checked only once its fixed size has been read (the sizes below),
// so no function here reads beyond that size.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "result_codes.h"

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
