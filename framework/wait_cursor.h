// The hourglass cursor shown while the program is busy.
//
// CWaitCursor shows the wait cursor for its lifetime; instances nest, and the
// cursor that was current before the outermost one comes back when the last
// one ends. Restore() shows the wait cursor again after something (a message
// box, a dialog) changed the cursor in the meantime.
#pragma once

#include <windows.h>

class CWaitCursor
{
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    void Restore();
};

namespace fw {

// The shared nesting behind CWaitCursor and CCmdTarget::BeginWaitCursor (per thread:
// the cursor belongs to the thread's input state).
void WaitCursorBegin();
void WaitCursorEnd();  // extra calls beyond the begins are ignored
void WaitCursorRestore();
int WaitCursorDepth();

}  // namespace fw
