// CWinThread: a thread's message loop with idle processing.
//
// Run is the loop: while the queue is empty it calls OnIdle with a count that
// grows by one per call (0, 1, 2, ...) until OnIdle answers FALSE; then it
// waits for the next message. Every message that is not an "idle" message
// (mouse moves without movement, paint and the caret's system timer do not
// count) starts the idle sequence again at 0. WM_QUIT ends the loop through
// ExitInstance, whose result is the loop's result.
#pragma once

#include <windows.h>

#include "cmdtarget.h"

class CWnd;

// Sent to the main window and its descendants during the first idle call
// (wParam TRUE: disable commands that have no handler), so that windows update
// their command states.
#define WM_IDLEUPDATECMDUI 0x0363

class CWinThread : public CCmdTarget
{
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();

    CWnd* m_pMainWnd = nullptr;  // not owned
    DWORD m_nThreadID = 0;       // the thread that runs the loop

    virtual CWnd* GetMainWnd() { return m_pMainWnd; }

    virtual BOOL InitInstance();
    virtual int Run();
    // Takes one message from the queue (waiting for it) and dispatches it; FALSE on WM_QUIT.
    virtual BOOL PumpMessage();
    // Offers the message to the windows it concerns (the window and its parents,
    // then the main window). TRUE when it was used up and must not be dispatched.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // One step of idle work; TRUE when there is more to do. Count 0 updates the
    // main window's command states; count 1 frees temporary window objects.
    virtual BOOL OnIdle(LONG lCount);
    // FALSE for messages that must not restart idle processing.
    virtual BOOL IsIdleMessage(MSG* pMsg);
    // The end of the loop; the result is the thread's exit code (WM_QUIT's wParam).
    virtual int ExitInstance();

    // The message most recently taken by PumpMessage.
    const MSG& GetCurrentLoopMessage() const { return m_msgCur; }

    // Pre-translates and dispatches one message already taken from the queue.
    void DispatchLoopMessage(MSG& msg);

protected:
    MSG m_msgCur = {};
    POINT m_ptCursorLast = { -1, -1 };
    UINT m_nMsgLast = 0;
};

// The CWinThread running on the calling thread: the application object on its
// own thread, else the thread object whose Run is active here; null otherwise.
CWinThread* AfxGetThread();
