// Windows Sockets start-up and shut-down.
#include "socket_init.h"

#include <cstdlib>
#include <mutex>

namespace fw {
void DestroySocketWindow();  // socket_window.cpp
}

namespace {

std::mutex g_lock;
bool g_started = false;
WSADATA g_data = {};

void SocketTermAtExit()
{
    AfxSocketTerm();
}

}  // namespace

BOOL AfxSocketInit(WSADATA* lpwsaData)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_started) {
        WSADATA data = {};
        if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
            return FALSE;
        // WSAStartup can succeed with a version other than the one requested; that start still has
        // to be paired with WSACleanup before failing.
        if (LOBYTE(data.wVersion) != 1 || HIBYTE(data.wVersion) != 1) {
            WSACleanup();
            return FALSE;
        }
        g_data = data;
        g_started = true;
        std::atexit(SocketTermAtExit);
    }
    if (lpwsaData != nullptr)
        *lpwsaData = g_data;
    return TRUE;
}

void AfxSocketTerm()
{
    // Runs before the lock is taken and while the library is still started. The flag below makes a
    // second call, such as the one at exit, skip WSACleanup.
    fw::DestroySocketWindow();
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_started) {
        g_started = false;
        WSACleanup();
    }
}
