// Result codes of the FTP engine.
//
// Every engine operation returns, and every connection event carries, one 32-bit value:
//   0                      done
//   10035 (WSAEWOULDBLOCK) pending: exactly one notification or event with the outcome follows
//   other values < 0x20000000  a Windows Sockets or system error number, passed through unchanged
//                          (10058, WSAESHUTDOWN, marks a connection shut down by the peer)
//   0xE0000000 | n         the engine's own codes below (bit 29 set, customer bit set)
// A negative reply of the server that callers must tell apart is 0xE0000 followed by its three
// digits read as hexadecimal digits (reply 550 -> 0xE0000550); see ReplyCodeToResult in reply.h.
// Texts for the codes belong to the client shell (FormatResultCode); the engine never formats one.
#pragma once

#include <cstdint>

typedef uint32_t FtpResult;

// Success and the two Windows Sockets numbers the engine itself produces.
const FtpResult FTP_OK = 0;
const FtpResult FTP_PENDING = 10035;          // WSAEWOULDBLOCK: the outcome follows as a notification
const FtpResult FTP_PEER_SHUTDOWN = 10058;    // WSAESHUTDOWN: the peer closed the connection cleanly

const FtpResult FTP_E_FAILED = 0xE0000001;              // bad argument, no connection object, unusable reply
const FtpResult FTP_E_OUT_OF_MEMORY = 0xE0000002;
const FtpResult FTP_E_TOO_MANY_ACCEPTED = 0xE0000003;   // a listening socket served its five connections
const FtpResult FTP_E_NOT_CONNECTED = 0xE0000004;
const FtpResult FTP_E_ALREADY_CONNECTED = 0xE0000005;   // connected or connecting
const FtpResult FTP_E_BUSY = 0xE0000006;                // a command still waits for its reply
const FtpResult FTP_E_NO_DATA_CONNECTION = 0xE0000007;
const FtpResult FTP_E_USER_REFUSED = 0xE0000008;
const FtpResult FTP_E_PASSWORD_REFUSED = 0xE000000A;
const FtpResult FTP_E_ACCOUNT_REFUSED = 0xE000000B;
const FtpResult FTP_E_LOOKUP_PENDING = 0xE000000C;      // host name lookup started
const FtpResult FTP_E_CONNECT_PENDING = 0xE000000D;     // connection attempt under way
const FtpResult FTP_E_INVALID_ARGUMENT = 0xE000000E;    // null or empty argument, kind not taken
const FtpResult FTP_E_UNUSABLE_ITEM = 0xE000000F;       // empty name, item of the wrong kind, bad session path
const FtpResult FTP_E_LISTING_LINE = 0xE0000010;        // a listing line could not be parsed
const FtpResult FTP_E_ITEM_NOT_FOUND = 0xE0000011;      // item not found in a listing
const FtpResult FTP_E_END_OF_LISTING = 0xE0000012;
const FtpResult FTP_E_FIREWALL_USER = 0xE0000014;       // the firewall type needs a user and none was given
const FtpResult FTP_E_CANCELLED = 0xE0000015;           // cancelled by the user at a prompt
const FtpResult FTP_E_ABORT_TIMEOUT = 0xE0000016;       // an abort was not answered in time
const FtpResult FTP_E_STARTED = 0xE0000017;             // multi-step operation started
const FtpResult FTP_E_LOGIN_INCORRECT = 0xE0000018;     // password refused with "login incorrect"
const FtpResult FTP_E_DATA_CLOSED = 0xE0000019;         // the data connection closed
const FtpResult FTP_E_RECONNECT_EXHAUSTED = 0xE000001A;

// SOCKS failures occupy 0xE0000020 to 0xE0000031 (see the SOCKS client).
const FtpResult FTP_E_SOCKS_FIRST = 0xE0000020;
const FtpResult FTP_E_SOCKS_LAST = 0xE0000031;

// Login progress steps, reported with connection event 0.
const FtpResult FTP_S_CONNECTED = 0xE0000040;
const FtpResult FTP_S_WAITING_TO_RETRY = 0xE0000041;
const FtpResult FTP_S_LOGIN_SENT = 0xE0000042;
const FtpResult FTP_S_LOGGED_IN = 0xE0000043;
const FtpResult FTP_S_SYSTEM_QUERY = 0xE0000044;
const FtpResult FTP_S_SYSTEM_KNOWN = 0xE0000045;
const FtpResult FTP_S_UMASK_SENT = 0xE0000046;
const FtpResult FTP_S_UMASK_DONE = 0xE0000047;
const FtpResult FTP_S_DIRECTORY_STATUS = 0xE0000048;

// Login needs a password (reply 331) or an account (reply 332).
const FtpResult FTP_E_NEED_PASSWORD = 0xE0000331;
const FtpResult FTP_E_NEED_ACCOUNT = 0xE0000332;

// The server's negative replies that callers tell apart.
const FtpResult FTP_E_REPLY_421 = 0xE0000421;
const FtpResult FTP_E_REPLY_425 = 0xE0000425;
const FtpResult FTP_E_REPLY_426 = 0xE0000426;
const FtpResult FTP_E_REPLY_500 = 0xE0000500;
const FtpResult FTP_E_REPLY_502 = 0xE0000502;
const FtpResult FTP_E_REPLY_503 = 0xE0000503;
const FtpResult FTP_E_REPLY_504 = 0xE0000504;
const FtpResult FTP_E_REPLY_530 = 0xE0000530;
const FtpResult FTP_E_REPLY_550 = 0xE0000550;
const FtpResult FTP_E_REPLY_553 = 0xE0000553;

// True for the engine's own family (bit 29 and the customer bits set).
inline bool IsEngineResult(FtpResult r) { return (r & 0xE0000000u) == 0xE0000000u; }
