// The hidden window that receives the socket notifications of one thread.
//
// Internal to the socket classes. Each socket of the thread is registered
// under its own notification message number; WSAAsyncSelect posts the socket's
// events with that number to the window, and the window finds the object by
// it. A number is not reused while a socket holds it, and numbers are handed
// out in rotation, so a notification left in the queue for a closed socket
// finds nobody (or a socket with a different handle) and is dropped.
#pragma once

#include <windows.h>

class CAsyncSocket;

namespace fw {

// This thread's socket window, created on first use; null when it cannot be made.
HWND SocketWindow();

// Registers a socket: returns its new notification message number (0 when the
// window cannot be made or no number is free).
UINT RegisterSocket(CAsyncSocket* socket, SOCKET handle);
// Forgets a socket's registration.
void UnregisterSocket(UINT message, SOCKET handle);
// The socket object registered under a handle on this thread, or null.
CAsyncSocket* SocketFromHandle(SOCKET handle);

// Posts a notification for the socket as Windows Sockets would. For tests
// that need an order of events the local network stack does not produce
// (a close reported before the data was read).
BOOL PostSocketNotification(CAsyncSocket* socket, long event, int error);

// Destroys this thread's socket window (sockets still registered stop getting notifications).
void DestroySocketWindow();

}  // namespace fw

// Hands one notification to its socket object (async_socket.cpp).
struct SocketNotifier
{
    static void Deliver(CAsyncSocket* socket, SOCKET handle, long event, int error);
};
