// Test helper: the one message pump of the tests and benchmarks. Run the thread's messages until a
// condition holds (never longer than a bound), dispatch what is waiting now, take posted messages
// off the queue, or wait for a process or a handle while the thread's windows keep answering.
#pragma once

#include <windows.h>

#include <functional>

namespace testenv {

// What a drain of the queue does with a WM_QUIT it meets.
enum class QuitMessage {
    drop,   // taken out like any other message (the test ends the application itself)
    keep,   // posted again and the drain stops, so that whoever looks for it finds it
};

// Dispatches messages until done() is true; false when timeout_ms passed first. done() is
// checked first and after every message, so a state that lasts only a few messages is caught. When the
// queue is empty, idle (if given) runs before the thread waits for the next message. The default
// bound is generous: it costs nothing when the event comes, and a machine loaded three times over
// can take many seconds for what takes a fraction of one when idle.
inline bool pump_until(const std::function<bool()>& done, DWORD timeout_ms = 30000,
                       const std::function<void()>& idle = nullptr)
{
    const DWORD start = GetTickCount();
    if (done())
        return true;
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            if (done())
                return true;
        }
        if (done())
            return true;
        const DWORD spent = GetTickCount() - start;
        if (spent > timeout_ms)
            return false;
        if (idle)
            idle();
        const DWORD left = timeout_ms - spent;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, left < 20 ? left : 20, QS_ALLINPUT);
    }
}

inline void pump_idle(DWORD timeout_ms = 10000, QuitMessage quit = QuitMessage::drop);

// Dispatches everything that is waiting (pump_idle) and then checks done(), until done() holds
// once the queue is empty; false when timeout_ms passed first. For a state that must still hold
// when the messages it caused have all been handled.
inline bool pump_until_settled(const std::function<bool()>& done, DWORD timeout_ms = 30000)
{
    const DWORD start = GetTickCount();
    for (;;) {
        pump_idle();
        if (done())
            return true;
        if (GetTickCount() - start > timeout_ms)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// Dispatches messages for ms milliseconds without a goal: lets stray notifications arrive.
inline void pump_for(DWORD ms)
{
    pump_until([] { return false; }, ms);
}

// Runs a pump of the caller's (an application's own PumpMessage, so that its accelerators and
// idle work apply) one message at a time until done() is true; false when timeout_ms passed first.
// pump_one takes exactly one message out of the queue.
inline bool pump_through(const std::function<void()>& pump_one, const std::function<bool()>& done,
                         DWORD timeout_ms = 30000)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeout_ms)
            return false;
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            pump_one();
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

// Dispatches everything that is waiting now, including what handlers post in turn, until the
// queue stays empty (bounded, so that a window posting to itself cannot hold the test).
inline void pump_idle(DWORD timeout_ms, QuitMessage quit)
{
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < timeout_ms) {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            return;
        if (msg.message == WM_QUIT && quit == QuitMessage::keep) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Dispatches what is waiting now for one window in the range first..last (0, 0: every message),
// including what its handlers post to it in turn (bounded).
inline void pump_window(HWND window, UINT first = 0, UINT last = 0, DWORD timeout_ms = 10000)
{
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < timeout_ms && PeekMessageA(&msg, window, first, last, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Takes the messages waiting for window (every window of the thread and its thread messages when
// null) in the range first..last off the queue without dispatching them; returns how many.
inline int take_messages(HWND window, UINT first, UINT last)
{
    int taken = 0;
    MSG msg;
    while (PeekMessageA(&msg, window, first, last, PM_REMOVE))
        ++taken;
    return taken;
}

// Waits until the handle (a process, an event) is signalled while the thread's messages are
// dispatched; false when timeout_ms passed first.
inline bool pump_until_signaled(HANDLE handle, DWORD timeout_ms = 30000)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (MsgWaitForMultipleObjects(1, &handle, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0)
            return true;
        pump_idle();
        if (GetTickCount() - start > timeout_ms)
            return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    }
}

}  // namespace testenv
