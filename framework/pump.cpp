// PumpPendingMessages: one bounded round of dispatching and idle work.
//
// "Waiting when called" is made exact with a marker: a private thread message
// is posted first, and dispatching stops once it comes back out of the queue
// (posted messages leave the queue in order). If a nested loop swallows the
// marker, the round ends when the queue is empty, as it would without one.
// Timer messages are made only when nothing is posted, so they come after the
// marker: the timers due then are dispatched too, each once.
#include "pump.h"

#include <utility>
#include <vector>

#include "winthread.h"

namespace {

UINT MarkerMessage()
{
    static const UINT message = RegisterWindowMessageA("Fw.PumpPendingMessages.Marker");
    return message;
}

thread_local LPARAM t_lastMarker = 0;  // the newest marker posted on this thread
thread_local LPARAM t_seenMarker = 0;  // the newest marker taken out of the queue

}  // namespace

int PumpPendingMessages()
{
    const UINT marker = MarkerMessage();
    const LPARAM mine = ++t_lastMarker;
    const bool marked = marker != 0 && PostThreadMessageA(GetCurrentThreadId(), marker, 0, mine);

    CWinThread* thread = AfxGetThread();
    MSG msg;
    while (!(marked && t_seenMarker >= mine) && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return 0;
        }
        if (msg.hwnd == nullptr && msg.message == marker) {
            // Also an outer call's marker, met by this nested call: remember it for that call.
            if (msg.lParam > t_seenMarker)
                t_seenMarker = msg.lParam;
            continue;
        }
        if (thread != nullptr) {
            thread->DispatchLoopMessage(msg);
        } else {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    // A quit requested before the call counts as waiting too; the queue hands it
    // out only after its posted messages, so ask for it by itself.
    if (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return 0;
    }

    // Timers that are due: one message each (a short period must not keep the round going).
    std::vector<std::pair<HWND, WPARAM>> timersSeen;
    while (PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE) && msg.message == WM_TIMER) {
        const std::pair<HWND, WPARAM> timer(msg.hwnd, msg.wParam);
        bool again = false;
        for (const auto& seen : timersSeen)
            again = again || seen == timer;
        if (again || !PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
            break;
        timersSeen.push_back(timer);
        if (thread != nullptr) {
            thread->DispatchLoopMessage(msg);
        } else {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    if (thread != nullptr) {
        for (LONG count = 0; thread->OnIdle(count); ++count) {
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
                break;
        }
    }
    return 1;
}
