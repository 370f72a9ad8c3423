// FirewallProxy: a connector that sits inside a ProtocolSocket and sets up the path through a
// firewall (the SOCKS client) before the owner sees the connection.
//
// While a proxy is attached, the socket routes connect, listen and the first received bytes
// through it; the proxy forwards to the owner once the path is up.
#pragma once

#include <windows.h>

class ProtocolSocket;

class FirewallProxy {
public:
    virtual ~FirewallProxy() = default;

    // Connects through the proxy server to a host by name or by address; the socket's boolean
    // convention (false with the last error, 10035 meaning in progress).
    virtual BOOL ConnectByName(LPCSTR host, UINT port) = 0;
    virtual BOOL ConnectByAddress(const SOCKADDR *address, int length) = 0;
    // Asks the proxy server for a listening address for a data connection from host:port.
    virtual BOOL Listen(LPCSTR host, UINT port) = 0;
    // Notifications of the socket the proxy sits in.
    virtual void OnProxyConnected(ProtocolSocket *socket, int error) = 0;
    virtual void OnReceive(int error) = 0;
    virtual void OnClose(int error) = 0;
    // The path through the proxy is up.
    virtual BOOL IsEstablished() const = 0;
    // The address the proxy server reported for this connection, network order.
    virtual DWORD ReportedAddress() const = 0;
};
