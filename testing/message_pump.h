// Test helper: run the thread's messages until a condition holds, never longer than a bound.
#pragma once

#include <windows.h>

#include <functional>

namespace testenv {

// Dispatches messages until done() is true; false when timeout_ms passed first. The default bound
// is generous: it costs nothing when the event comes, and a machine loaded three times over can
// take many seconds for what takes a fraction of one when idle.
inline bool pump_until(const std::function<bool()>& done, DWORD timeout_ms = 30000)
{
    const DWORD start = GetTickCount();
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
        if (GetTickCount() - start > timeout_ms)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// Dispatches everything that is waiting now, including what handlers post in
// turn, until the queue stays empty (bounded).
inline void pump_idle(DWORD timeout_ms = 2000)
{
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < timeout_ms) {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            return;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace testenv
