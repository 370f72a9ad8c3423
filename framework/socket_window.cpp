// The per-thread socket notification window and its registry of sockets.
#include "socket_window.h"

#include <unordered_map>

#include "async_socket.h"
#include "module_state.h"

namespace fw {

namespace {

// Notification numbers handed to sockets, in rotation. The window is private,
// so the whole application range is ours.
constexpr UINT kFirstMessage = WM_USER + 0x100;
// Registered window messages begin at 0xC000, so the range ends just below them and leaves 47872
// numbers per thread.
constexpr UINT kLastMessage = 0xBFFF;

// The handle is kept beside the object so that a late message can be compared with the number's
// present holder.
struct Registration
{
    CAsyncSocket* socket;
    SOCKET handle;
};

// Each thread has its own state, so the maps need no lock, but a socket must be registered, looked
// up and unregistered on the same thread.
struct SocketThreadState
{
    HWND window = nullptr;
    std::unordered_map<UINT, Registration> byMessage;
    std::unordered_map<SOCKET, CAsyncSocket*> byHandle;
    UINT nextMessage = kFirstMessage;
};

// Made on first use and kept for the thread's life (sockets closed late at exit still find it).
SocketThreadState& threadState()
{
    thread_local SocketThreadState* state = nullptr;
    if (state == nullptr)
        state = new SocketThreadState;
    return *state;
}

LRESULT CALLBACK SocketWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message < kFirstMessage || message > kLastMessage)
        return DefWindowProcA(hWnd, message, wParam, lParam);
    SocketThreadState& st = threadState();
    auto it = st.byMessage.find(message);
    const SOCKET handle = static_cast<SOCKET>(wParam);
    // Nobody under this number, or a different socket: a leftover of a closed socket.
    if (it == st.byMessage.end() || it->second.handle != handle)
        return 0;
    // The socket pointer is read before the call and the iterator is not used after it, so the
    // maps may change while the notification is handled.
    SocketNotifier::Deliver(it->second.socket, handle, WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam));
    return 0;
}

LPCSTR SocketWindowClass()
{
    static const char name[] = "Fw.SocketNotificationWindow";
    HINSTANCE instance = AfxGetInstanceHandle();
    WNDCLASSA existing;
    // The class belongs to the module, not the thread: a second thread's window finds it already
    // registered.
    if (!GetClassInfoA(instance, name, &existing)) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = SocketWindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = name;
        RegisterClassA(&wc);
    }
    return name;
}

}  // namespace

HWND SocketWindow()
{
    SocketThreadState& st = threadState();
    if (st.window == nullptr || !IsWindow(st.window))
        st.window = CreateWindowExA(0, SocketWindowClass(), "Socket Notification Sink", 0, 0, 0, 0, 0,
                                    HWND_MESSAGE, nullptr, AfxGetInstanceHandle(), nullptr);
    return st.window;
}

UINT RegisterSocket(CAsyncSocket* socket, SOCKET handle)
{
    if (SocketWindow() == nullptr)
        return 0;
    SocketThreadState& st = threadState();
    const UINT count = kLastMessage - kFirstMessage + 1;
    for (UINT tried = 0; tried < count; ++tried) {
        UINT message = st.nextMessage;
        // The search resumes after the last number handed out, even if lower ones are free, which
        // delays reuse while old messages may still be queued.
        st.nextMessage = message == kLastMessage ? kFirstMessage : message + 1;
        if (st.byMessage.find(message) == st.byMessage.end()) {
            st.byMessage[message] = Registration{ socket, handle };
            st.byHandle[handle] = socket;
            return message;
        }
    }
    return 0;
}

void UnregisterSocket(UINT message, SOCKET handle)
{
    SocketThreadState& st = threadState();
    auto it = st.byMessage.find(message);
    // A number that has passed to another handle is left alone, so a repeated or late call does
    // not remove the new holder.
    if (it == st.byMessage.end() || it->second.handle != handle)
        return;
    CAsyncSocket* socket = it->second.socket;
    st.byMessage.erase(it);
    auto byHandle = st.byHandle.find(handle);
    // The handle may have been registered again for another object, whose entry must stay.
    if (byHandle != st.byHandle.end() && byHandle->second == socket)
        st.byHandle.erase(byHandle);
}

CAsyncSocket* SocketFromHandle(SOCKET handle)
{
    SocketThreadState& st = threadState();
    auto it = st.byHandle.find(handle);
    return it != st.byHandle.end() ? it->second : nullptr;
}

void DestroySocketWindow()
{
    SocketThreadState& st = threadState();
    if (st.window != nullptr) {
        DestroyWindow(st.window);
        // Clearing the handle lets SocketWindow create a new window later; the registrations stay
        // in the maps.
        st.window = nullptr;
    }
}

}  // namespace fw
