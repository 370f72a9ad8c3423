// CAsyncSocket: socket calls and the delivery of notifications to the object.
#include "async_socket.h"

#include <cstdio>
#include <exception>

#include "dispatch_scope.h"
#include "exceptions.h"
#include "socket_window.h"

// Wraps Winsock calls in an object and turns window-message notifications into calls of its
// virtual handlers. A handle enters through Attach, called directly or by Socket, Create and
// Accept: it is registered for a message number first, and events are then requested under that
// number. Deliver later maps an event to its handler. Close and Detach undo this in the reverse
// direction, removing the registration while m_hSocket still holds the handle. Error paths that
// clean up save the Winsock error and set it again afterwards, because cleanup calls can overwrite
// it.
IMPLEMENT_DYNAMIC(CAsyncSocket, CObject)

namespace {

void DestroyNow(CAsyncSocket* p)
{
    // dynamic_cast to void* gives the start of the complete object, which is what the allocation
    // returned even if this base lies further in. It must be computed before the destructor runs,
    // as the dynamic type is gone afterwards.
    void* whole = dynamic_cast<void*>(p);
    p->~CAsyncSocket();
    ::operator delete(whole);
}

// Callback form of DestroyNow for the deferred path. The cast is valid only for a pointer that was
// a CAsyncSocket* when it became void*.
void DestroyDeferred(void* object)
{
    DestroyNow(static_cast<CAsyncSocket*>(object));
}

// Fills an IPv4 address from a dotted text (null or empty: any address).
bool MakeAddress(sockaddr_in& address, UINT port, LPCSTR dotted)
{
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    if (dotted == nullptr || *dotted == '\0') {
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    unsigned long value = inet_addr(dotted);
    // inet_addr returns the same value for a malformed text and for the broadcast address, so the
    // text itself decides which of the two it was.
    if (value == INADDR_NONE && lstrcmpA(dotted, "255.255.255.255") != 0) {
        WSASetLastError(WSAEINVAL);
        return false;
    }
    address.sin_addr.s_addr = value;
    return true;
}

void SplitAddress(const sockaddr_in& address, CString& text, UINT& port)
{
    // inet_ntoa returns a buffer that Winsock owns and may reuse on this thread's next socket
    // call, so the text goes into the caller's string at once.
    text = inet_ntoa(address.sin_addr);
    port = ntohs(address.sin_port);
}

}  // namespace

// Queues a notification in the form Winsock uses: the handle in wParam, the event in the low word
// of lParam and the error in the high word. FD_CLOSE (0x20) with error 10054 (0x2746) gives
// 0x27460020. The handler has not run when this returns; TRUE only means the message was queued.
BOOL fw::PostSocketNotification(CAsyncSocket* socket, long event, int error)
{
    if (socket == nullptr || socket->m_hSocket == INVALID_SOCKET || socket->m_nNotifyMessage == 0)
        return FALSE;
    return PostMessageA(fw::SocketWindow(), socket->m_nNotifyMessage, static_cast<WPARAM>(socket->m_hSocket),
                        WSAMAKESELECTREPLY(event, error));
}

void SocketNotifier::Deliver(CAsyncSocket* socket, SOCKET handle, long event, int error)
{
    if (fw::IsDeletePending(socket))
        return;  // deleted inside an earlier notification that is still on the stack
    // Declared outside the try block, so the catch blocks still run within the scope and a delete
    // made by the handler cannot take effect before they finish.
    fw::DispatchScope scope(socket);
    char text[256];
    try {
        switch (event) {
        case FD_READ:
            if (error == 0 && !socket->m_bReceiveReads) {
                u_long available = 0;
                if (ioctlsocket(handle, FIONREAD, &available) == SOCKET_ERROR) {
                    // The failed query's error replaces the 0, so OnReceive is still called and
                    // learns the reason.
                    error = WSAGetLastError();
                } else if (available == 0) {
                    // Nothing to read (an earlier Receive took it, or only urgent
                    // data came). Not passed on; but a receive call keeps further
                    // receive notifications coming, and this peek is one.
                    char byte;
                    // A positive result means a byte arrived after the count was taken, so the
                    // notification is passed on after all. MSG_PEEK leaves that byte in place for
                    // OnReceive.
                    if (recv(handle, &byte, 1, MSG_PEEK) <= 0)
                        return;
                }
            }
            socket->OnReceive(error);
            break;
        case FD_WRITE:
            socket->OnSend(error);
            break;
        case FD_OOB:
            socket->OnOutOfBandData(error);
            break;
        case FD_ACCEPT:
            socket->OnAccept(error);
            break;
        case FD_CONNECT:
            socket->OnConnect(error);
            break;
        case FD_CLOSE:
            socket->OnClose(error);
            break;
        default:
            break;
        }
    } catch (CException* e) {
        // An exception that supplies no message is reported by its class name.
        if (!e->GetErrorMessage(text, sizeof text))
            std::snprintf(text, sizeof text, "%s", e->GetRuntimeClass()->m_lpszClassName);
        // The text is already in the local buffer, so the report below does not need the exception
        // object any more.
        e->Delete();
        fw::ReportHandlerFailure(text);
    } catch (const std::exception& e) {
        fw::ReportHandlerFailure(e.what());
    } catch (...) {
        fw::ReportHandlerFailure("unknown exception");
    }
}

CAsyncSocket::CAsyncSocket() : m_hSocket(INVALID_SOCKET)
{
}

// An override of Close in a derived class does not run from here, since that part of the object is
// already destroyed. A class that relies on its override has to call it in its own destructor.
CAsyncSocket::~CAsyncSocket()
{
    if (m_hSocket != INVALID_SOCKET)
        CAsyncSocket::Close();
    fw::NoteDestroyed(this);
}

// A destroying delete receives the object still alive, and the language does not run the
// destructor for it. That is what makes postponing possible, and why DestroyNow calls the
// destructor explicitly.
void CAsyncSocket::operator delete(CAsyncSocket* p, std::destroying_delete_t)
{
    // In a notification of its own: destroyed when that returns; until then its
    // notifications are dropped.
    if (fw::DeferDeleteIfDispatching(p, &DestroyDeferred))
        return;
    DestroyNow(p);
}

CAsyncSocket* CAsyncSocket::FromHandle(SOCKET hSocket)
{
    return hSocket == INVALID_SOCKET ? nullptr : fw::SocketFromHandle(hSocket);
}

// Registration comes first because WSAAsyncSelect needs the number it yields. If AsyncSelect then
// fails, the handle and the registration stay set, and the caller has to undo them, as Attach
// does.
BOOL CAsyncSocket::AttachHandle(SOCKET hSocket, long lEvent)
{
    UINT message = fw::RegisterSocket(this, hSocket);
    if (message == 0) {
        WSASetLastError(WSAENOBUFS);
        return FALSE;
    }
    m_hSocket = hSocket;
    m_nNotifyMessage = message;
    // AsyncSelect stores the events only after success, so a failure leaves this at 0.
    m_lEvent = 0;
    return AsyncSelect(lEvent);
}

// Ends the registration but leaves m_hSocket set, because Close still needs the handle and Detach
// returns it. Without a registration it does nothing, so a repeated call is harmless.
void CAsyncSocket::ReleaseHandle(bool closing)
{
    if (m_hSocket == INVALID_SOCKET || m_nNotifyMessage == 0)
        return;
    // Stop the notifications first; any still queued find no registration. A socket about to
    // be closed is spared the call: closing it ends its notifications (and each socket call
    // is costly under Wine).
    if (!closing)
        WSAAsyncSelect(m_hSocket, fw::SocketWindow(), m_nNotifyMessage, 0);
    fw::UnregisterSocket(m_nNotifyMessage, m_hSocket);
    m_nNotifyMessage = 0;
    m_lEvent = 0;
}

// Takes ownership only on success. After a failure the object is empty again and the handle is
// still open, so the caller must close it, as Socket and Accept do.
BOOL CAsyncSocket::Attach(SOCKET hSocket, long lEvent)
{
    if (hSocket == INVALID_SOCKET || m_hSocket != INVALID_SOCKET) {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    if (!AttachHandle(hSocket, lEvent)) {
        int error = WSAGetLastError();
        // Undoes the registration if only the event request failed; if the registration itself
        // failed, no handle is set yet and this does nothing.
        ReleaseHandle();
        m_hSocket = INVALID_SOCKET;
        WSASetLastError(error);
        return FALSE;
    }
    return TRUE;
}

// The caller owns the returned handle and must close it. The result is INVALID_SOCKET when the
// object held none.
SOCKET CAsyncSocket::Detach()
{
    SOCKET handle = m_hSocket;
    ReleaseHandle();
    m_hSocket = INVALID_SOCKET;
    return handle;
}

BOOL CAsyncSocket::Socket(int nSocketType, long lEvent, int nProtocolType, int nAddressFormat)
{
    // Checked before the system socket is created, so a refused call has nothing to clean up.
    if (m_hSocket != INVALID_SOCKET) {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    SOCKET handle = socket(nAddressFormat, nSocketType, nProtocolType);
    if (handle == INVALID_SOCKET)
        return FALSE;
    if (!Attach(handle, lEvent)) {
        int error = WSAGetLastError();
        closesocket(handle);
        WSASetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL CAsyncSocket::Create(UINT nSocketPort, int nSocketType, long lEvent, LPCSTR lpszSocketAddress)
{
    if (!Socket(nSocketType, lEvent))
        return FALSE;
    if (!Bind(nSocketPort, lpszSocketAddress)) {
        int error = WSAGetLastError();
        // Leaves the object empty, so Create can be tried again, for example with another port.
        // The call is virtual, so a derived class's Close runs here.
        Close();
        WSASetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL CAsyncSocket::Bind(UINT nSocketPort, LPCSTR lpszSocketAddress)
{
    sockaddr_in address;
    if (!MakeAddress(address, nSocketPort, lpszSocketAddress))
        return FALSE;
    return Bind(reinterpret_cast<const SOCKADDR*>(&address), sizeof address);
}

// Like the other thin wrappers here, this has no check of its own for an empty object: Winsock
// receives INVALID_SOCKET and fails with WSAENOTSOCK.
BOOL CAsyncSocket::Bind(const SOCKADDR* lpSockAddr, int nSockAddrLen)
{
    return bind(m_hSocket, lpSockAddr, nSockAddrLen) != SOCKET_ERROR;
}

BOOL CAsyncSocket::Connect(LPCSTR lpszHostAddress, UINT nHostPort)
{
    // Bind reads an empty text as any address, but a connection needs a definite target, so it is
    // refused here.
    if (lpszHostAddress == nullptr || *lpszHostAddress == '\0') {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(nHostPort));
    address.sin_addr.s_addr = inet_addr(lpszHostAddress);
    if (address.sin_addr.s_addr == INADDR_NONE) {
        // Not a dotted address: look the name up (this blocks until the resolver answers).
        hostent* host = gethostbyname(lpszHostAddress);
        if (host == nullptr)
            return FALSE;  // WSAHOST_NOT_FOUND and friends, as the resolver set them
        // Exactly four bytes are copied into sin_addr below, so only an IPv4 answer with at least
        // one address is accepted.
        if (host->h_addrtype != AF_INET || host->h_length != 4 || host->h_addr_list[0] == nullptr) {
            WSASetLastError(WSAEINVAL);
            return FALSE;
        }
        // Only the first address is tried. It is copied out because the hostent belongs to
        // Winsock.
        CopyMemory(&address.sin_addr, host->h_addr_list[0], 4);
    }
    return Connect(reinterpret_cast<const SOCKADDR*>(&address), sizeof address);
}

BOOL CAsyncSocket::Connect(const SOCKADDR* lpSockAddr, int nSockAddrLen)
{
    return connect(m_hSocket, lpSockAddr, nSockAddrLen) != SOCKET_ERROR;
}

BOOL CAsyncSocket::Listen(int nConnectionBacklog)
{
    return listen(m_hSocket, nConnectionBacklog) != SOCKET_ERROR;
}

BOOL CAsyncSocket::Accept(CAsyncSocket& rConnectedSocket, SOCKADDR* lpSockAddr, int* lpSockAddrLen)
{
    // Checked before accept, so a refused call leaves the connection waiting in the queue for
    // another attempt.
    if (rConnectedSocket.m_hSocket != INVALID_SOCKET) {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    SOCKET handle = accept(m_hSocket, lpSockAddr, lpSockAddrLen);
    if (handle == INVALID_SOCKET)
        return FALSE;
    // The new socket inherited our notification number; it gets one of its own
    // (whatever was posted under ours for it is dropped, and re-asking reports
    // the events that are already due).
    if (!rConnectedSocket.Attach(handle, m_lEvent)) {
        // The connection has already left the queue and no object owns it, so it is closed here.
        int error = WSAGetLastError();
        closesocket(handle);
        WSASetLastError(error);
        return FALSE;
    }
    return TRUE;
}

// 0 means the peer has closed its side; SOCKET_ERROR with WSAEWOULDBLOCK means only that nothing
// has arrived yet.
int CAsyncSocket::Receive(void* lpBuf, int nBufLen, int nFlags)
{
    return recv(m_hSocket, static_cast<char*>(lpBuf), nBufLen, nFlags);
}

// May accept fewer bytes than nBufLen, so the caller must keep the rest. After WSAEWOULDBLOCK,
// OnSend tells when to continue.
int CAsyncSocket::Send(const void* lpBuf, int nBufLen, int nFlags)
{
    return send(m_hSocket, static_cast<const char*>(lpBuf), nBufLen, nFlags);
}

// The new mask replaces the old one, so lEvent must name every event wanted: asking for FD_WRITE
// alone ends the read notifications.
BOOL CAsyncSocket::AsyncSelect(long lEvent)
{
    if (m_hSocket == INVALID_SOCKET || m_nNotifyMessage == 0) {
        WSASetLastError(WSAENOTSOCK);
        return FALSE;
    }
    if (WSAAsyncSelect(m_hSocket, fw::SocketWindow(), m_nNotifyMessage, lEvent) == SOCKET_ERROR)
        return FALSE;
    // Set only after success, so it matches what Winsock reports; Accept passes it on to new
    // sockets.
    m_lEvent = lEvent;
    if (lEvent == 0) {
        // Silence means silence: notifications already queued under the old
        // number are dropped. Asking again later reports what is then due.
        fw::UnregisterSocket(m_nNotifyMessage, m_hSocket);
        m_nNotifyMessage = fw::RegisterSocket(this, m_hSocket);
    }
    return TRUE;
}

BOOL CAsyncSocket::GetSockName(CString& rSocketAddress, UINT& rSocketPort)
{
    sockaddr_in address = {};
    // On input the room available, on output the length of the address written.
    int length = sizeof address;
    if (!GetSockName(reinterpret_cast<SOCKADDR*>(&address), &length))
        return FALSE;
    SplitAddress(address, rSocketAddress, rSocketPort);
    return TRUE;
}

BOOL CAsyncSocket::GetSockName(SOCKADDR* lpSockAddr, int* lpSockAddrLen)
{
    return getsockname(m_hSocket, lpSockAddr, lpSockAddrLen) != SOCKET_ERROR;
}

BOOL CAsyncSocket::GetPeerName(CString& rPeerAddress, UINT& rPeerPort)
{
    sockaddr_in address = {};
    int length = sizeof address;
    if (!GetPeerName(reinterpret_cast<SOCKADDR*>(&address), &length))
        return FALSE;
    SplitAddress(address, rPeerAddress, rPeerPort);
    return TRUE;
}

BOOL CAsyncSocket::GetPeerName(SOCKADDR* lpSockAddr, int* lpSockAddrLen)
{
    return getpeername(m_hSocket, lpSockAddr, lpSockAddrLen) != SOCKET_ERROR;
}

BOOL CAsyncSocket::GetSockOpt(int nOptionName, void* lpOptionValue, int* lpOptionLen, int nLevel)
{
    return getsockopt(m_hSocket, nLevel, nOptionName, static_cast<char*>(lpOptionValue), lpOptionLen) !=
           SOCKET_ERROR;
}

BOOL CAsyncSocket::SetSockOpt(int nOptionName, const void* lpOptionValue, int nOptionLen, int nLevel)
{
    return setsockopt(m_hSocket, nLevel, nOptionName, static_cast<const char*>(lpOptionValue), nOptionLen) !=
           SOCKET_ERROR;
}

BOOL CAsyncSocket::IOCtl(long lCommand, DWORD* lpArgument)
{
    // Serves as both input and output. A null argument sends 0, and on failure the caller's value
    // is left unchanged.
    u_long value = lpArgument != nullptr ? *lpArgument : 0;
    if (ioctlsocket(m_hSocket, lCommand, &value) == SOCKET_ERROR)
        return FALSE;
    if (lpArgument != nullptr)
        *lpArgument = value;
    return TRUE;
}

BOOL CAsyncSocket::ShutDown(int nHow)
{
    return shutdown(m_hSocket, nHow) != SOCKET_ERROR;
}

// The registration goes before the handle is closed, since Windows may give the same handle value
// to a new socket right after. A second call finds INVALID_SOCKET and does nothing.
void CAsyncSocket::Close()
{
    if (m_hSocket == INVALID_SOCKET)
        return;
    ReleaseHandle(true);
    closesocket(m_hSocket);
    m_hSocket = INVALID_SOCKET;
}

// The default handlers are empty, so a derived class overrides just those it needs. Winsock
// repeats FD_READ only after a receive call, so an override that reads part of the data is
// notified again for the rest.
void CAsyncSocket::OnReceive(int)
{
}

void CAsyncSocket::OnSend(int)
{
}

void CAsyncSocket::OnOutOfBandData(int)
{
}

// FD_ACCEPT is likewise not repeated until accept is called, so an override normally calls Accept.
void CAsyncSocket::OnAccept(int)
{
}

void CAsyncSocket::OnConnect(int)
{
}

void CAsyncSocket::OnClose(int)
{
}
