// PasteNotifyEdit: see paste_notify_edit.h.
#include "paste_notify_edit.h"

// Watches an edit field's messages to record who took the focus and to report pastes to the
// parent.
IMPLEMENT_DYNAMIC(PasteNotifyEdit, CWnd)

LRESULT PasteNotifyEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KILLFOCUS)
        m_focusTakenBy = reinterpret_cast<HWND>(wParam);  // before EN_KILLFOCUS goes out
    // The edit handles the paste first, so the parent already finds the new text when the notice
    // arrives.
    const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    if (message == WM_PASTE && m_hWnd != nullptr)
        ::SendMessageA(::GetParent(m_hWnd), WM_PASTE_NOTIFY, ::GetDlgCtrlID(m_hWnd), 0);
    return result;
}

bool FocusWentTo(const PasteNotifyEdit& edit, HWND dialog, int id)
{
    // The null test matters: a missing control also gives null and would otherwise match.
    HWND to = edit.GetFocusTakenBy();
    return to != nullptr && to == ::GetDlgItem(dialog, id);
}
