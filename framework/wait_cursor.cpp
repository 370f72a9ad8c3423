// Nesting of the wait cursor per thread.
#include "wait_cursor.h"

namespace fw {

namespace {

struct WaitCursorState
{
    int depth = 0;
    HCURSOR previous = nullptr;  // the cursor before the outermost begin
};

// One state per thread, so nesting on one thread never affects another and no lock is needed.
WaitCursorState& state()
{
    thread_local WaitCursorState s;
    return s;
}

}  // namespace

void WaitCursorBegin()
{
    WaitCursorState& s = state();
    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    HCURSOR before = SetCursor(wait);
    // Only the outermost begin saves the cursor, as an inner one would save the wait cursor
    // itself. Two nested pairs take depth through 1, 2, 1, 0.
    if (s.depth++ == 0)
        s.previous = before;
}

void WaitCursorEnd()
{
    WaitCursorState& s = state();
    // An end without a begin is ignored, keeping depth from going negative.
    if (s.depth == 0)
        return;
    if (--s.depth == 0) {
        SetCursor(s.previous);
        s.previous = nullptr;
    }
}

void WaitCursorRestore()
{
    if (state().depth > 0)
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

int WaitCursorDepth()
{
    return state().depth;
}

}  // namespace fw

CWaitCursor::CWaitCursor()
{
    fw::WaitCursorBegin();
}

CWaitCursor::~CWaitCursor()
{
    fw::WaitCursorEnd();
}

void CWaitCursor::Restore()
{
    fw::WaitCursorRestore();
}
