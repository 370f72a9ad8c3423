// CDialog: template loading, attaching the window, the modal loop and data exchange.
#include "dialog.h"

#include "ddx.h"
#include "dispatch_scope.h"
#include "modal.h"
#include "module_state.h"
#include "prompt_hook.h"
#include "winapp.h"

// Creates dialog windows from templates, ties each one to its C++ object and runs modal ones to a
// result. Creation marks the object for the current thread, and the dialog procedure attaches it
// on the first message, so WM_INITDIALOG already reaches the object's message map. DoModal wraps
// creation, its own message loop and destruction in a prompt request. The loop and EndDialog
// communicate through m_bEndModal and m_nModalResult, which have to be reset before the window is
// created because initialisation may already end the dialog.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
    ON_COMMAND(IDOK, HandleOK)
    ON_COMMAND(IDCANCEL, HandleCancel)
END_MESSAGE_MAP()

namespace {

// Per thread, because the dialog manager calls the procedure on the thread that creates the
// window.
thread_local CWnd* t_dialogBeingCreated = nullptr;

// Sets and restores the creation mark around one CreateDialog call.
class CreationMark
{
public:
    // Keeping the previous mark lets creations nest: a dialog created while another is being
    // created puts the outer mark back when it finishes.
    explicit CreationMark(CWnd* pWnd) : m_previous(fw::SetDialogBeingCreated(pWnd)) {}
    ~CreationMark() { fw::SetDialogBeingCreated(m_previous); }
    CreationMark(const CreationMark&) = delete;
    CreationMark& operator=(const CreationMark&) = delete;

private:
    CWnd* m_previous;
};

}  // namespace

CWnd* fw::SetDialogBeingCreated(CWnd* pWnd)
{
    CWnd* previous = t_dialogBeingCreated;
    t_dialogBeingCreated = pWnd;
    return previous;
}

// Needed only until the window has an object. The first message finds that object through the
// mark, or through the page record in WM_INITDIALOG, and subclasses the window.
INT_PTR CALLBACK FwDialogProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CWnd::FromHandlePermanent(hWnd) != nullptr)
        return FALSE;  // the object's window procedure has seen the message already

    CWnd* pDialog = t_dialogBeingCreated;
    if (pDialog != nullptr && pDialog->m_hWnd == nullptr) {
        // Cleared at once, so that another window created while this one is being set up cannot be
        // attached to the same object.
        t_dialogBeingCreated = nullptr;
    } else if (message == WM_INITDIALOG && lParam != 0) {
        // A property page created without the creation mark: WM_INITDIALOG brings
        // the page record, whose own parameter is the page object.
        pDialog = fw::PageFromInitParam(lParam);
        if (pDialog == nullptr || pDialog->m_hWnd != nullptr)
            return FALSE;
    } else {
        return FALSE;
    }
    // The parentheses around the member name stop a function-like macro such as the SubclassWindow
    // of windowsx.h from expanding here.
    if (!(pDialog->SubclassWindow)(hWnd))
        return FALSE;
    // WM_INITDIALOG is the first call when the template sets no font: hand it to the
    // object through its window procedure, where handlers are guarded.
    if (message == WM_INITDIALOG)
        return static_cast<INT_PTR>(::SendMessageA(hWnd, message, wParam, lParam));
    return FALSE;
}

// --- Construction ----------------------------------------------------------------------------

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_nIDTemplate(nIDTemplate),
      m_pParentWnd(pParentWnd)
{
}

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd) : m_pParentWnd(pParentWnd)
{
    SetTemplateName(lpszTemplateName, false);
}

// A null name counts as an integer resource: it gives id 0 and a null m_lpszTemplateName, which
// LoadTemplate answers with null. With keepHelpId, a help id other than 0 survives; if it is 0,
// the template id is used.
void CDialog::SetTemplateName(LPCSTR lpszTemplateName, bool keepHelpId)
{
    if (IS_INTRESOURCE(lpszTemplateName)) {
        m_nIDTemplate = static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpszTemplateName));
        if (!keepHelpId || m_nIDHelp == 0)
            m_nIDHelp = m_nIDTemplate;
        m_lpszTemplateName = lpszTemplateName;
    } else {
        // The text is copied first and the pointer then aimed at the copy, so the caller's string
        // may go away before the template is loaded.
        m_strTemplateName = lpszTemplateName;
        m_lpszTemplateName = m_strTemplateName;
    }
}

// By now the derived parts are gone, so virtual calls made while the window is destroyed reach
// CDialog's versions, not a derived class's.
CDialog::~CDialog()
{
    // A modeless dialog still open goes with its object; DestroyWindow keeps the
    // deletion rules of CWnd.
    if (m_hWnd != nullptr && CWnd::FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

// --- Templates and creation --------------------------------------------------------------------

LPCDLGTEMPLATEA CDialog::LoadTemplate() const
{
    // A template in memory takes precedence over any resource name.
    if (m_lpDialogTemplate != nullptr)
        return m_lpDialogTemplate;
    if (m_lpszTemplateName == nullptr)
        return nullptr;
    HINSTANCE module = AfxFindResourceHandle(m_lpszTemplateName, MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    HRSRC resource = ::FindResourceA(module, m_lpszTemplateName, MAKEINTRESOURCEA(5));
    if (resource == nullptr)
        return nullptr;
    HGLOBAL loaded = ::LoadResource(module, resource);
    return loaded != nullptr ? static_cast<LPCDLGTEMPLATEA>(::LockResource(loaded)) : nullptr;
}

// Refuses a second window for an object that already has one. TRUE means the window exists,
// although OnInitDialog may already have called EndDialog.
BOOL CDialog::CreateFromTemplate(LPCDLGTEMPLATEA lpTemplate, HWND hWndOwner)
{
    if (lpTemplate == nullptr || m_hWnd != nullptr)
        return FALSE;
    // A failed creation may take the object with it (PostNcDestroy deleting this).
    fw::DispatchScope scope(this);
    HWND hWnd;
    {
        // The inner block limits the mark to the system call, so the previous mark is back before
        // the result is examined.
        CreationMark mark(this);
        hWnd = ::CreateDialogIndirectParamA(AfxGetInstanceHandle(), lpTemplate, hWndOwner, FwDialogProcedure,
                                            reinterpret_cast<LPARAM>(this));
    }
    // This test comes first because the lines below read members of an object that may have been
    // deleted.
    if (!scope.alive())
        return FALSE;
    if (hWnd == nullptr) {
        // The window was attached and then died during creation, so the stale handle is dropped.
        if (m_hWnd != nullptr && !::IsWindow(m_hWnd))
            Detach();
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd)
{
    SetTemplateName(lpszTemplateName, true);
    // Without this, LoadTemplate would return a template left by InitModalIndirect instead of the
    // one just named.
    m_lpDialogTemplate = nullptr;
    // A null parent keeps the one given at construction.
    if (pParentWnd != nullptr)
        m_pParentWnd = pParentWnd;
    return CreateFromTemplate(LoadTemplate(), m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd)
{
    if (pParentWnd != nullptr)
        m_pParentWnd = pParentWnd;
    return CreateFromTemplate(lpDialogTemplate, m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr);
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd, UINT nIDTemplate)
{
    if (lpDialogTemplate == nullptr)
        return FALSE;
    // Only the pointer is kept, so the template must stay valid until DoModal has created the
    // window from it.
    m_lpDialogTemplate = lpDialogTemplate;
    if (pParentWnd != nullptr)
        m_pParentWnd = pParentWnd;
    if (nIDTemplate != 0) {
        m_nIDTemplate = nIDTemplate;
        if (m_nIDHelp == 0)
            m_nIDHelp = nIDTemplate;
    }
    return TRUE;
}

// --- Modal run ---------------------------------------------------------------------------------

CString CDialog::GetPromptName() const
{
    return GetRuntimeClass()->m_lpszClassName;
}

INT_PTR CDialog::DoModal()
{
    PromptRequest request;
    request.kind = PromptKind::Dialog;
    request.text = GetPromptName();
    request.id = m_nIDTemplate;
    request.helpId = m_nIDHelp;
    request.owner = fw::FindModalOwner(m_pParentWnd);
    request.subject = this;
    // All window work sits inside the callback, so a request that is answered without running it
    // creates no window.
    return RunPrompt(request, [this, owner = request.owner]() -> int {
        LPCDLGTEMPLATEA lpTemplate = LoadTemplate();
        if (lpTemplate == nullptr)
            return -1;
        // Taken only after the template was found, so a missing template never touches the owner.
        fw::ModalOwnerLock ownerLock(owner);
        m_bEndModal = FALSE;
        // Stays -1 if creation fails or the window is destroyed without EndDialog.
        m_nModalResult = -1;
        fw::DispatchScope scope(this);
        if (CreateFromTemplate(lpTemplate, owner) && scope.alive()) {
            // EndDialog called from OnInitDialog has already set the flag: the window is then not
            // shown and the loop exits at its first test.
            if (!m_bEndModal)
                ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
            RunModalLoop();
        }
        if (!scope.alive())
            return -1;
        if (m_hWnd != nullptr) {
            // Finish receives the handle, so it has to run while the window still exists.
            ownerLock.Finish(m_hWnd);
            DestroyWindow();
        }
        return m_nModalResult;
    });
}

void CDialog::RunModalLoop()
{
    m_bInModalLoop = TRUE;
    MSG msg;
    bool idleSent = false;
    while (!m_bEndModal && m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            // Tell the owner once per quiet spell that the dialog waits for input.
            if (!idleSent) {
                HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
                if (owner != nullptr)
                    ::SendMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(m_hWnd));
                idleSent = true;
                // The owner's handler may have ended the dialog, so the loop condition is tested
                // again. If the queue is still empty on that pass, control falls through to the
                // pump and the flag is reset for the next quiet spell.
                continue;
            }
        }
        idleSent = false;
        if (!fw::PumpModalMessage(m_hWnd)) {
            // The program is quitting: end the dialog and leave the quit for the outer loop.
            if (!m_bEndModal)
                m_nModalResult = IDCANCEL;
            break;
        }
    }
    m_bInModalLoop = FALSE;
}

// Inside the loop a later call replaces the result. Outside it only the first call counts, so a
// second EndDialog during OnInitDialog does not change the value.
void CDialog::EndDialog(int nResult)
{
    if (m_bInModalLoop || !m_bEndModal) {
        m_nModalResult = nResult;
        m_bEndModal = TRUE;
    }
    if (m_hWnd == nullptr)
        return;
    if (m_bInModalLoop) {
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0);  // wakes the loop up
        return;
    }
    ::EndDialog(m_hWnd, nResult);  // modeless: hidden; the owner destroys it
}

// --- Messages ----------------------------------------------------------------------------------

void fw::CenterOnOwner(HWND hWnd)
{
    RECT window = {};
    if (!::GetWindowRect(hWnd, &window))
        return;
    HWND owner = ::GetWindow(hWnd, GW_OWNER);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoA(::MonitorFromWindow(owner != nullptr ? owner : hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT area = monitor.rcWork;
    // A hidden or minimised owner has no useful rectangle on screen, so the work area set above
    // stays in use.
    if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner))
        ::GetWindowRect(owner, &area);
    const int width = window.right - window.left, height = window.bottom - window.top;
    // For an owner spanning 1700 to 1900 and a dialog 400 wide, left is (3600 - 400) / 2 = 1600.
    // With a work area ending at 1920 the right edge would be 2000, so left becomes 1520.
    int left = (area.left + area.right - width) / 2;
    int top = (area.top + area.bottom - height) / 2;
    const RECT& work = monitor.rcWork;
    left = left + width > work.right ? work.right - width : left;
    top = top + height > work.bottom ? work.bottom - height : top;
    // The left and top limits are applied last, so a dialog larger than the work area keeps its
    // top-left corner visible.
    left = left < work.left ? work.left : left;
    top = top < work.top ? work.top : top;
    ::SetWindowPos(hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    ::SetPropA(m_hWnd, kDialogTemplateProperty,
               reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(m_nIDTemplate)));
    RECT before = {};
    ::GetWindowRect(m_hWnd, &before);
    const BOOL result = OnInitDialog();
    // A top-level dialog that its initialisation left where the template put it (it may have
    // sized itself) is centred on its owner, not left at the owner's top-left corner.
    RECT after = {};
    if (m_hWnd != nullptr && ::GetWindowRect(m_hWnd, &after) && after.left == before.left && after.top == before.top &&
        !(::GetWindowLongA(m_hWnd, GWL_STYLE) & (WS_CHILD | DS_ABSALIGN)))
        fw::CenterOnOwner(m_hWnd);
    return result;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Window properties must be removed before the window is gone, and m_hWnd is read here before
    // the base class handles the final message.
    if (message == WM_NCDESTROY)
        ::RemovePropA(m_hWnd, kDialogTemplateProperty);
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (m_hWnd == nullptr || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST)
        return FALSE;
    // TRUE means the dialog manager has already processed the message, so it must not be
    // dispatched again.
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    // The lambda gives the exchange runner access to DoDataExchange, which is protected.
    return AfxRunDataExchange(this, bSaveAndValidate, [this](CDataExchange* pDX) { DoDataExchange(pDX); });
}

// --- Helpers -----------------------------------------------------------------------------------

void CDialog::NextDlgCtrl() const
{
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, FALSE);
}

void CDialog::PrevDlgCtrl() const
{
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, FALSE);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (pWndCtrl != nullptr)
        GotoDlgCtrl(pWndCtrl->m_hWnd);
}

void CDialog::GotoDlgCtrl(HWND hWndCtrl)
{
    // The last argument TRUE makes the first one a control handle; FALSE makes it a direction, 0
    // for next and other values for previous.
    if (hWndCtrl != nullptr)
        ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hWndCtrl), TRUE);
}

void CDialog::SetDefID(UINT nID)
{
    ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0);
}

// The id is in the low word and DC_HASDEFID in the high word, so default button 1 comes back as
// 0x534B0001. Zero means no default button.
DWORD CDialog::GetDefID() const
{
    return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0));
}

void CDialog::MapDialogRect(LPRECT lpRect) const
{
    ::MapDialogRect(m_hWnd, lpRect);
}

void CDialog::GetDlgItemText(int nID, CString& rString) const
{
    rString.Empty();
    HWND hWnd = ::GetDlgItem(m_hWnd, nID);
    if (hWnd == nullptr)
        return;
    const int length = ::GetWindowTextLengthA(hWnd);
    if (length <= 0)
        return;
    LPSTR buffer = rString.GetBuffer(length);
    const int copied = ::GetWindowTextA(hWnd, buffer, length + 1);
    // The reported length can exceed the real one, so the string is cut to the number of bytes
    // actually copied.
    rString.ReleaseBuffer(copied > 0 ? copied : 0);
}

// Tests each id in the inclusive range, so the group's ids should be consecutive; the lowest
// checked one is returned.
int CDialog::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const
{
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id) {
        if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED)
            return id;
    }
    return 0;
}
