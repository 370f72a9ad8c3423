// Telnet: the line layer of the FTP control connection.
//
// Telnet owns the control socket, sends command lines ended by CR LF, sends the Telnet abort
// sequence (IAC IP in band, IAC DM as urgent data, then the command), and hands the socket's
// notifications on to its owner, the FTP engine.
//
// Sending never loses or splits a command. When the socket cannot take the whole line at once
// (the peer reads slowly), the rest waits in an outgoing queue and is sent on the next send
// notification, before the owner hears of it; the command counts as sent, so its reply will
// follow. Commands sent while the queue is not empty join the queue behind it, urgent bytes
// included, so the byte order on the wire is always the order of the calls.
#pragma once

#include "protocol.h"
#include "result_codes.h"

#include <deque>
#include <string>

class ProtocolSocket;

class Telnet : public Protocol {
    DECLARE_DYNAMIC(Telnet)
public:
    explicit Telnet(Protocol *owner);
    ~Telnet() override;
    Telnet(const Telnet &) = delete;
    Telnet &operator=(const Telnet &) = delete;

    // Makes the control socket (any local port and address) and switches off send coalescing.
    // False without an owner or when a step fails.
    BOOL Create();
    ProtocolSocket *GetSocket() const { return m_socket; }

    BOOL IsConnected() const;
    BOOL ConnectHost(LPCSTR host, UINT port);
    BOOL ConnectAddress(const SOCKADDR *address, int length);
    // One receive (see ProtocolSocket::ReceiveBytes); FTP_E_FAILED without a socket.
    int Receive(const unsigned char **data, int *length);
    DWORD LocalAddress();
    DWORD ProxyReportedAddress() const;
    // The last socket error, 0 without a socket.
    int LastError() const;
    // The control socket's handle, INVALID_SOCKET without one.
    SOCKET SocketHandle() const;

    // Sends the text and CR LF. 0 when the line was sent or queued behind bytes the socket could
    // not take yet; a socket error when the connection failed; FTP_E_FAILED without a socket;
    // FTP_E_OUT_OF_MEMORY when the line cannot be held.
    FtpResult SendLine(const char *text, int length);
    // Sends 255 244 (IAC IP) in band, 255 242 (IAC DM) as urgent data, then the text with
    // CR LF. Results as SendLine.
    FtpResult SendUrgent(const char *text, int length);
    // Bytes waiting for the socket to take them.
    size_t UnsentBytes() const;

    // Socket notifications, handed on to the owner.
    void OnInfoText(LPCSTR text) override;
    void OnConnect(SOCKET socket, int error) override;
    void OnAccept(SOCKET socket, int error, ProtocolSocket *accepted) override;
    void OnReceive(SOCKET socket, int error) override;
    void OnSend(SOCKET socket, int error) override;
    void OnClose(SOCKET socket, int error) override;
    void OnProxyBound(SOCKET socket, DWORD address, WORD port, int error) override;

private:
    struct Segment {
        std::string bytes;
        bool urgent;
    };
    // Queues bytes, or sends them at once when nothing is waiting.
    FtpResult Write(const char *bytes, size_t length, bool urgent);
    // Sends queued segments until the queue is empty or the socket would block. 0, or the
    // socket error that ended the connection.
    FtpResult Flush();

    ProtocolSocket *m_socket = nullptr;
    Protocol *m_owner = nullptr;
    std::deque<Segment> m_unsent;
    int m_lastError = 0;
};
