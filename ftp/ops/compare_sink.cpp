// CompareSink (see compare_sink.h).
#include "compare_sink.h"

#include "compare_operation.h"

// Turns the posted step messages and timer ticks into calls on the matching CompareOperation
// methods, so that a step can post the next one and return first. The lParam carries a step's
// argument where it has one, such as the retry flag of WM_NEXT_FOLDER. Once DetachOperation has
// cleared the pointer, messages still queued are consumed without effect.
BEGIN_MESSAGE_MAP(CompareSink, CWnd)
    ON_MESSAGE(CompareOperation::WM_NEXT_FOLDER, OnNextFolderMessage)
    ON_MESSAGE(CompareOperation::WM_FINISH, OnFinishMessage)
    ON_MESSAGE(CompareOperation::WM_NEXT_PAIR, OnNextPairMessage)
    ON_MESSAGE(CompareOperation::WM_LIST_FOLDER, OnListFolderMessage)
    ON_MESSAGE(CompareOperation::WM_NEXT_SIZE, OnNextSizeMessage)
    ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL CompareSink::CreateSink()
{
    RECT empty = {0, 0, 0, 0};
    // Style 0 leaves out WS_VISIBLE, so the window stays hidden.
    return CreateEx(0, AfxRegisterWndClass(0), "Compare Sink", 0, empty, nullptr, 0);
}

LRESULT CompareSink::OnNextFolderMessage(WPARAM, LPARAM lParam)
{
    if (m_operation)
        m_operation->OnNextFolder(lParam);
    return 0;
}

LRESULT CompareSink::OnFinishMessage(WPARAM, LPARAM lParam)
{
    // ResolveRoot posts 1 here when the target cannot be used.
    if (m_operation)
        m_operation->Finish(lParam != 0);
    return 0;
}

LRESULT CompareSink::OnNextPairMessage(WPARAM, LPARAM)
{
    if (m_operation)
        m_operation->OnNextPair();
    return 0;
}

LRESULT CompareSink::OnListFolderMessage(WPARAM, LPARAM lParam)
{
    if (m_operation)
        m_operation->OnListFolder(lParam);
    return 0;
}

LRESULT CompareSink::OnNextSizeMessage(WPARAM, LPARAM lParam)
{
    if (m_operation)
        m_operation->OnNextSize(lParam);
    return 0;
}

void CompareSink::OnTimer(UINT_PTR nIDEvent)
{
    if (m_operation)
        m_operation->OnTimer(nIDEvent);
    CWnd::OnTimer(nIDEvent);
}
