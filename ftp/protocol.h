// Protocol: the receiver of socket notifications in the FTP engine.
//
// A ProtocolSocket hands every notification to its owner, a Protocol: the Telnet line layer for
// the control connection, the FTP engine itself for data connections. The socket handle tells
// the owner which of its sockets a notification is about.
#pragma once

#include "framework/object.h"

#include <windows.h>

class ProtocolSocket;

class Protocol : public CObject {
    DECLARE_DYNAMIC(Protocol)
public:
    ~Protocol() override = default;

    // A lower layer has a line for the log.
    virtual void OnInfoText(LPCSTR text) = 0;
    // An outgoing connection completed (error 0) or failed.
    virtual void OnConnect(SOCKET socket, int error) = 0;
    // A listening socket accepted a connection (accepted is owned by the listening socket), or
    // failed to (accepted null).
    virtual void OnAccept(SOCKET socket, int error, ProtocolSocket *accepted) = 0;
    // Data can be read.
    virtual void OnReceive(SOCKET socket, int error) = 0;
    // The socket can take more data.
    virtual void OnSend(SOCKET socket, int error) = 0;
    // The peer closed or the connection broke.
    virtual void OnClose(SOCKET socket, int error) = 0;
    // A firewall connector set up a listening address (network order) for a data connection.
    virtual void OnProxyBound(SOCKET socket, DWORD address, WORD port, int error) = 0;

protected:
    Protocol() = default;
};
