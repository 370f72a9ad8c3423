// CAsyncSocket: a non-blocking Windows Sockets socket whose events arrive as
// calls of virtual member functions on the thread that created it.
//
// Each socket asks WSAAsyncSelect to report its events to one hidden window
// per thread (socket_window.cpp); that window maps the notification back to
// the object and calls OnReceive, OnSend, OnOutOfBandData, OnAccept, OnConnect
// or OnClose with the event's error code (0 for none).
//
// Guarantees the owners rely on:
// - Every socket gets a notification message number of its own, so a
//   notification still queued for a socket that was closed (or deleted) is
//   dropped, even when a new socket has been given the same handle.
// - Deleting the socket (or its owner) inside one of its notifications is
//   safe: it is destroyed when the notification returns and gets no further
//   calls (see dispatch_scope.h).
// - OnClose leaves the socket open: data that arrived before the close can
//   still be read inside OnClose (or later) with Receive.
// - A receive notification with nothing left to read (the data was already
//   taken by an earlier Receive) is not passed on, and receive notifications
//   keep coming for data that arrives later. A class whose OnReceive always
//   calls Receive may set m_bReceiveReads: its notifications are then passed
//   on unchecked (the receive that would block keeps them coming), which
//   spares a call per notification.
//
// The functions return the results of the underlying calls: FALSE or
// SOCKET_ERROR on failure, with the reason in GetLastError(); an operation that
// cannot finish at once fails with WSAEWOULDBLOCK (10035) and completes later
// through a notification.
//
// Derive with CAsyncSocket as the first base class when a class has several.
#pragma once

#include <windows.h>

#include <new>

#include "cstring.h"
#include "object.h"

class CAsyncSocket;
namespace fw {
BOOL PostSocketNotification(CAsyncSocket* socket, long event, int error);
}

class CAsyncSocket : public CObject
{
    DECLARE_DYNAMIC(CAsyncSocket)
public:
    CAsyncSocket();
    ~CAsyncSocket() override;
    CAsyncSocket(const CAsyncSocket&) = delete;
    CAsyncSocket& operator=(const CAsyncSocket&) = delete;

    // Deletion defers itself while the socket is handling a notification.
    void operator delete(CAsyncSocket* p, std::destroying_delete_t);

    enum { receives = 0, sends = 1, both = 2 };  // ShutDown directions

    static constexpr long kAllEvents = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

    SOCKET m_hSocket;

    operator SOCKET() const { return m_hSocket; }

    // The object of a socket handle of this thread; null when none.
    static CAsyncSocket* FromHandle(SOCKET hSocket);
    // Takes over an existing socket and asks for the given events.
    BOOL Attach(SOCKET hSocket, long lEvent = kAllEvents);
    // Gives the handle up: notifications stop, the socket stays open (non-blocking).
    SOCKET Detach();

    // A socket of the type, bound to the port (0: any) and address (dotted
    // IPv4; null: any), reporting the given events.
    BOOL Create(UINT nSocketPort = 0, int nSocketType = SOCK_STREAM, long lEvent = kAllEvents,
                LPCSTR lpszSocketAddress = nullptr);
    BOOL Socket(int nSocketType = SOCK_STREAM, long lEvent = kAllEvents, int nProtocolType = 0,
                int nAddressFormat = PF_INET);
    BOOL Bind(UINT nSocketPort, LPCSTR lpszSocketAddress = nullptr);
    BOOL Bind(const SOCKADDR* lpSockAddr, int nSockAddrLen);

    // Connects to a host given by name (looked up here, blocking, when it is not
    // a dotted address) or by address. Usually FALSE with WSAEWOULDBLOCK; the
    // outcome then comes as OnConnect(error).
    BOOL Connect(LPCSTR lpszHostAddress, UINT nHostPort);
    BOOL Connect(const SOCKADDR* lpSockAddr, int nSockAddrLen);
    BOOL Listen(int nConnectionBacklog = 5);
    // Accepts a waiting connection into rConnectedSocket (which must not hold a
    // socket yet); the new socket reports the events this one asked for.
    virtual BOOL Accept(CAsyncSocket& rConnectedSocket, SOCKADDR* lpSockAddr = nullptr,
                        int* lpSockAddrLen = nullptr);

    virtual int Receive(void* lpBuf, int nBufLen, int nFlags = 0);
    virtual int Send(const void* lpBuf, int nBufLen, int nFlags = 0);

    // Chooses the events reported from now on. 0 stops all notifications,
    // including those already waiting in the queue.
    BOOL AsyncSelect(long lEvent = kAllEvents);

    BOOL GetSockName(CString& rSocketAddress, UINT& rSocketPort);
    BOOL GetSockName(SOCKADDR* lpSockAddr, int* lpSockAddrLen);
    BOOL GetPeerName(CString& rPeerAddress, UINT& rPeerPort);
    BOOL GetPeerName(SOCKADDR* lpSockAddr, int* lpSockAddrLen);
    BOOL GetSockOpt(int nOptionName, void* lpOptionValue, int* lpOptionLen, int nLevel = SOL_SOCKET);
    BOOL SetSockOpt(int nOptionName, const void* lpOptionValue, int nOptionLen, int nLevel = SOL_SOCKET);
    BOOL IOCtl(long lCommand, DWORD* lpArgument);
    BOOL ShutDown(int nHow = sends);
    // Stops notifications and closes the socket; queued notifications are dropped.
    virtual void Close();

    static int GetLastError() { return WSAGetLastError(); }

    // The events this socket currently asks for.
    long GetSelectedEvents() const { return m_lEvent; }

protected:
    // TRUE: OnReceive always calls Receive, so a receive notification is passed
    // on without first asking whether bytes wait (each socket call is costly
    // under Wine; a receive that would block re-arms the notifications as well).
    BOOL m_bReceiveReads = FALSE;

    virtual void OnReceive(int nErrorCode);
    virtual void OnSend(int nErrorCode);
    virtual void OnOutOfBandData(int nErrorCode);
    virtual void OnAccept(int nErrorCode);
    virtual void OnConnect(int nErrorCode);
    virtual void OnClose(int nErrorCode);

private:
    friend struct SocketNotifier;
    friend BOOL fw::PostSocketNotification(CAsyncSocket*, long, int);

    // Registers the handle with this thread's socket window and asks for lEvent.
    BOOL AttachHandle(SOCKET hSocket, long lEvent);
    // Removes the handle from the window's maps and stops its notifications (closing: the
    // caller closes the socket next, which stops them).
    void ReleaseHandle(bool closing = false);

    long m_lEvent = 0;
    UINT m_nNotifyMessage = 0;  // this socket's notification message number
};
