// What every modal window of the framework shares (dialogs and property sheets): choosing the
// owner, keeping the owner disabled while the modal window runs, handing activation back, and
// routing one message of the modal loop.
#pragma once

#include <windows.h>

class CWnd;

namespace fw {

// The owner of a modal window: the given parent, else the main window's last active popup,
// else the active window; a child window cannot own a popup, so its top-level window does.
HWND FindModalOwner(const CWnd* pParentWnd);

// Disables the owner for as long as a modal window runs. Finish gives the owner back before the
// modal window goes (so that activation returns to it); the destructor re-enables an owner that
// Finish did not reach (the modal object was deleted during its loop).
class ModalOwnerLock
{
public:
    explicit ModalOwnerLock(HWND hWndOwner);
    ~ModalOwnerLock();
    ModalOwnerLock(const ModalOwnerLock&) = delete;
    ModalOwnerLock& operator=(const ModalOwnerLock&) = delete;

    // Re-enables the owner, hides the modal window without activating anything else and gives
    // the owner the activation when nothing has it.
    void Finish(HWND hWndModal);

private:
    void Release();

    HWND m_hWndOwner;
    bool m_disabled;
};

// Waits for and routes one message of a modal loop: keyboard messages of the modal window and
// its children go through its pre-translation chain first. Returns false when WM_QUIT arrived;
// the quit is posted again so that the outer loop ends too.
bool PumpModalMessage(HWND hWndModal);

}  // namespace fw
