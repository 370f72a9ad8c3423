// Helpers shared by the dialogs of this folder.
#include "dialog_util.h"

#include "config/text_utils.h"
#include "framework/wnd.h"

// Helpers that look a control up by id and do nothing when the dialog lacks it, plus the
// byte-count text. The path is compacted before its ampersands are doubled, so the doubling does
// not count towards the width.
void SetCompactedPath(CWnd& dialog, int controlId, LPCSTR path)
{
    HWND control = ::GetDlgItem(dialog.m_hWnd, controlId);
    if (control == nullptr)
        return;
    ::SetWindowTextA(control, EscapeAmpersands(CompactPathToControl(path, control)));
}

void ShowControl(CWnd& dialog, int controlId, bool visible)
{
    if (HWND control = ::GetDlgItem(dialog.m_hWnd, controlId))
        ::ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

void EnableControl(CWnd& dialog, int controlId, bool enabled)
{
    if (HWND control = ::GetDlgItem(dialog.m_hWnd, controlId))
        ::EnableWindow(control, enabled);
}

CString FormatByteCount(ULONGLONG size)
{
    CString text;
    text.Format("%llu bytes", size);
    return text;
}
