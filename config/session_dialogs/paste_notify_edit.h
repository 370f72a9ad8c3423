// PasteNotifyEdit: an edit field that tells its parent about pastes, and remembers where the
// focus went when it lost it (so the parent can ignore a focus loss to OK or Cancel).
#pragma once

#include "framework/wnd.h"

// Sent to the parent after a paste was handled; wParam: the control id.
inline constexpr UINT WM_PASTE_NOTIFY = WM_USER + 12;

class PasteNotifyEdit : public CWnd
{
    DECLARE_DYNAMIC(PasteNotifyEdit)
public:
    // The window that took the focus at the last focus loss (null when none).
    HWND GetFocusTakenBy() const { return m_focusTakenBy; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND m_focusTakenBy = nullptr;
};

// True when the focus left the edit for the control with this id of its dialog.
bool FocusWentTo(const PasteNotifyEdit& edit, HWND dialog, int id);
