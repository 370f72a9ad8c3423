// The message loop and idle processing of a thread.
#include "winthread.h"

#include "wnd.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

namespace {

thread_local CWinThread* t_runningThread = nullptr;

// WM_SYSTIMER: the caret's blink timer; never a reason to run idle work again.
constexpr UINT kSystemTimerMessage = 0x0118;

BOOL CALLBACK SendIdleUpdate(HWND hWnd, LPARAM)
{
    SendMessageA(hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
    return TRUE;
}

}  // namespace

CWinThread::CWinThread() : m_nThreadID(GetCurrentThreadId())
{
}

BOOL CWinThread::InitInstance()
{
    return FALSE;
}

int CWinThread::Run()
{
    CWinThread* previous = t_runningThread;
    t_runningThread = this;
    m_nThreadID = GetCurrentThreadId();

    BOOL idle = TRUE;
    LONG idleCount = 0;
    MSG peek;
    int result = 0;
    for (;;) {
        while (idle && !PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++))
                idle = FALSE;
        }
        bool quit = false;
        do {
            if (!PumpMessage()) {
                quit = true;
                break;
            }
            if (IsIdleMessage(&m_msgCur)) {
                idle = TRUE;
                idleCount = 0;
            }
        } while (PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE));
        if (quit) {
            result = ExitInstance();
            break;
        }
    }
    t_runningThread = previous;
    return result;
}

BOOL CWinThread::PumpMessage()
{
    // -1 (an error) can only come from a bad window filter, which we do not
    // use; it ends the loop rather than spinning on it.
    if (GetMessageA(&m_msgCur, nullptr, 0, 0) <= 0)
        return FALSE;
    DispatchLoopMessage(m_msgCur);
    return TRUE;
}

void CWinThread::DispatchLoopMessage(MSG& msg)
{
    if (!PreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->hwnd == nullptr)
        return FALSE;  // thread messages have no window to offer them to
    CWnd* main = GetMainWnd();
    HWND mainHwnd = main != nullptr ? main->GetSafeHwnd() : nullptr;
    if (CWnd::WalkPreTranslateTree(mainHwnd, pMsg))
        return TRUE;
    // A window outside the main window's family (a modeless popup): the main
    // window still gets its accelerators.
    if (mainHwnd != nullptr && pMsg->hwnd != mainHwnd && !IsChild(mainHwnd, pMsg->hwnd))
        return main->PreTranslateMessage(pMsg);
    return FALSE;
}

BOOL CWinThread::OnIdle(LONG lCount)
{
    if (lCount <= 0) {
        CWnd* main = GetMainWnd();
        HWND mainHwnd = main != nullptr ? main->GetSafeHwnd() : nullptr;
        if (mainHwnd != nullptr && IsWindowVisible(mainHwnd) && !IsIconic(mainHwnd)) {
            SendIdleUpdate(mainHwnd, 0);
            EnumChildWindows(mainHwnd, SendIdleUpdate, 0);
        }
        return TRUE;
    }
    CWnd::DeleteTempMap();
    return FALSE;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg)
{
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        // Only a real movement counts.
        if (pMsg->message == m_nMsgLast && pMsg->pt.x == m_ptCursorLast.x && pMsg->pt.y == m_ptCursorLast.y)
            return FALSE;
        m_ptCursorLast = pMsg->pt;
        m_nMsgLast = pMsg->message;
        return TRUE;
    }
    return pMsg->message != WM_PAINT && pMsg->message != kSystemTimerMessage;
}

int CWinThread::ExitInstance()
{
    return static_cast<int>(m_msgCur.wParam);
}

namespace fw {
CWinThread* RunningThread()
{
    return t_runningThread;
}
}  // namespace fw
