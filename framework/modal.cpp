// Modal window helpers shared by dialogs and property sheets.
#include "modal.h"

#include "winapp.h"
#include "wnd.h"

// Picks the window that will own a modal window, keeps that owner disabled and routes the messages
// of the modal loop one at a time. ModalOwnerLock records whether it disabled the owner itself, so
// an owner that was disabled beforehand is left that way. Finish has to run while the modal window
// still exists, since it hides that window before passing activation on.
HWND fw::FindModalOwner(const CWnd* pParentWnd)
{
    HWND owner = nullptr;
    if (pParentWnd != nullptr && pParentWnd->m_hWnd != nullptr)
        owner = pParentWnd->m_hWnd;
    if (owner == nullptr) {
        CWinApp* app = AfxGetApp();
        if (app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd->m_hWnd != nullptr)
            owner = ::GetLastActivePopup(app->m_pMainWnd->m_hWnd);
    }
    if (owner == nullptr)
        owner = ::GetActiveWindow();
    while (owner != nullptr && (::GetWindowLongPtrA(owner, GWL_STYLE) & WS_CHILD) != 0)
        owner = ::GetParent(owner);
    return owner;
}

fw::ModalOwnerLock::ModalOwnerLock(HWND hWndOwner)
    : m_hWndOwner(hWndOwner), m_disabled(hWndOwner != nullptr && ::IsWindowEnabled(hWndOwner))
{
    if (m_disabled)
        ::EnableWindow(m_hWndOwner, FALSE);
}

fw::ModalOwnerLock::~ModalOwnerLock()
{
    Release();
}

// The owner may have been destroyed during the loop, hence the IsWindow check. Clearing the flag
// makes a second call, such as the destructor's after Finish, do nothing.
void fw::ModalOwnerLock::Release()
{
    if (m_disabled && ::IsWindow(m_hWndOwner))
        ::EnableWindow(m_hWndOwner, TRUE);
    m_disabled = false;
}

void fw::ModalOwnerLock::Finish(HWND hWndModal)
{
    // Windows does not activate a disabled window, so the owner is enabled before the modal window
    // is hidden.
    Release();
    if (hWndModal == nullptr)
        return;
    ::SetWindowPos(hWndModal, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    if (m_hWndOwner != nullptr && ::GetActiveWindow() == nullptr)
        ::SetActiveWindow(m_hWndOwner);
}

bool fw::PumpModalMessage(HWND hWndModal)
{
    MSG msg;
    if (::GetMessageA(&msg, nullptr, 0, 0) <= 0) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
    }
    const bool forModal = msg.hwnd == hWndModal || ::IsChild(hWndModal, msg.hwnd);
    if (forModal && CWnd::WalkPreTranslateTree(hWndModal, &msg))
        return true;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
    return true;
}
