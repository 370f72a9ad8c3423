// CompareOperationBase (see compare_operation_base.h).
#include "compare_operation_base.h"

#include <new>

// Runs the operation's steps from one owned hidden window: posted messages come back as calls to
// the derived class, and until Create has made the window, posts and timer requests do nothing.
CompareOperationBase::~CompareOperationBase()
{
    OperationSink::Destroy(m_sink);
}

BOOL CompareOperationBase::Create()
{
    // A sink whose window could not be made is kept, so a later call retries only the window.
    if (!m_sink) {
        m_sink = new (std::nothrow) OperationSink(this, "Compare Sink");
        if (!m_sink)
            return FALSE;
    }
    return m_sink->m_hWnd != nullptr || m_sink->CreateSink();
}

void CompareOperationBase::OnSinkMessage(UINT message, LPARAM argument)
{
    switch (message) {
    case WM_NEXT_FOLDER: OnNextFolder(argument); break;
    case WM_FINISH: Finish(argument != 0); break;
    case WM_NEXT_PAIR: OnNextPair(); break;
    case WM_NEXT_SIZE: OnNextSize(argument); break;
    case WM_LIST_FOLDER: OnListFolder(argument); break;
    default: break;
    }
}

void CompareOperationBase::Post(UINT message, LPARAM argument)
{
    if (m_sink && m_sink->m_hWnd)
        m_sink->PostMessage(message, 0, argument);
}

void CompareOperationBase::SetStatusText(LPCSTR text)
{
    if (m_observer)
        m_observer->SetStatusText(text);
}

BOOL CompareOperationBase::SetSinkTimer(UINT_PTR id, UINT milliseconds)
{
    // FALSE tells AskTransferType that no tick will come, so it prompts at once instead of waiting
    // for the drag to end.
    return m_sink && m_sink->m_hWnd && m_sink->SetTimer(id, milliseconds, nullptr);
}

void CompareOperationBase::KillSinkTimer(UINT_PTR id)
{
    if (m_sink && m_sink->m_hWnd)
        m_sink->KillTimer(id);
}
