// CPropertySheet and CPropertyPage: page records, notifications and the modal loop.
#include "propsheet.h"

#include <algorithm>
#include <set>

#include "dispatch_scope.h"
#include "modal.h"
#include "module_state.h"
#include "prompt_hook.h"
#include "winapp.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

namespace {

const LPCSTR kDialogResourceType = MAKEINTRESOURCEA(5);  // RT_DIALOG

// Pages whose records this thread has handed to a sheet: only these may be
// named by a WM_INITDIALOG parameter.
std::set<const CDialog*>& knownPages()
{
    thread_local std::set<const CDialog*> pages;
    return pages;
}

// The sheet whose window comctl32 is creating on this thread (its callback
// carries no parameter of ours).
thread_local CPropertySheet* t_sheetBeingCreated = nullptr;

}  // namespace

// Maps the parameter of a page's WM_INITDIALOG back to its object. The stored pointer is only
// looked up among the known pages, not followed, so an unknown one yields null. lParam must point
// at a page record, because its dialog procedure is read first.
CDialog* fw::PageFromInitParam(LPARAM lParam)
{
    const auto* record = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
    if (record->pfnDlgProc != FwDialogProcedure)
        return nullptr;
    auto* pPage = reinterpret_cast<CDialog*>(record->lParam);
    return knownPages().count(pPage) != 0 ? pPage : nullptr;
}

// === CPropertyPage ============================================================================

CPropertyPage::CPropertyPage()
{
    // The record must start zeroed: PreparePageRecord keeps flags it finds there as the caller's
    // own.
    m_psp = PROPSHEETPAGEA{};
}

CPropertyPage::~CPropertyPage()
{
    // The set is per thread, so a page has to be destroyed on the thread that prepared its record;
    // otherwise its address stays listed there.
    knownPages().erase(this);
}

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CPropertyPage()
{
    Construct(nIDTemplate, nIDCaption);
}

CPropertyPage::CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption) : CPropertyPage()
{
    Construct(lpszTemplateName, nIDCaption);
}

void CPropertyPage::Construct(UINT nIDTemplate, UINT nIDCaption)
{
    Construct(MAKEINTRESOURCEA(nIDTemplate), nIDCaption);
}

void CPropertyPage::Construct(LPCSTR lpszTemplateName, UINT nIDCaption)
{
    SetTemplateName(lpszTemplateName, false);
    // Clearing the in-memory template makes PreparePageRecord take the named one, even if
    // ConstructIndirect was called earlier.
    m_lpIndirectTemplate = nullptr;
    m_nIDCaption = nIDCaption;
    // An empty caption lets PreparePageRecord load the text of nIDCaption; with an id of 0 the
    // page gets no title override.
    m_strCaption.Empty();
}

void CPropertyPage::ConstructIndirect(LPCDLGTEMPLATEA lpTemplate, UINT nIDTemplate, LPCSTR lpszCaption)
{
    m_lpIndirectTemplate = lpTemplate;
    m_lpszTemplateName = nullptr;
    m_nIDTemplate = nIDTemplate;
    m_nIDHelp = nIDTemplate;
    m_nIDCaption = 0;
    m_strCaption = lpszCaption;
}

CString CPropertyPage::GetPromptName() const
{
    return GetRuntimeClass()->m_lpszClassName;
}

// Fills m_psp from the page's current state and registers the page as known. It runs again before
// each creation, so changes made between two showings take effect. The record borrows the caption
// and template, which must stay alive while comctl32 may read them.
void CPropertyPage::PreparePageRecord()
{
    // Flags the caller added stay; the ones the framework decides are set afresh.
    const DWORD callerFlags = m_psp.dwFlags & ~(PSP_DLGINDIRECT | PSP_USETITLE | PSP_USECALLBACK);
    m_psp.dwSize = sizeof(PROPSHEETPAGEA);
    m_psp.dwFlags = callerFlags | PSP_USECALLBACK;
    if (m_lpIndirectTemplate != nullptr) {
        m_psp.dwFlags |= PSP_DLGINDIRECT;
        m_psp.hInstance = AfxGetInstanceHandle();
        m_psp.pResource = m_lpIndirectTemplate;
    } else {
        m_psp.hInstance = AfxFindResourceHandle(m_lpszTemplateName, kDialogResourceType);
        m_psp.pszTemplate = m_lpszTemplateName;
    }
    // The text is loaded once and then kept, so a caption already set takes precedence over the
    // string id.
    if (m_nIDCaption != 0 && m_strCaption.IsEmpty())
        m_strCaption.LoadString(m_nIDCaption);
    if (!m_strCaption.IsEmpty()) {
        m_psp.dwFlags |= PSP_USETITLE;
        m_psp.pszTitle = m_strCaption;
    }
    m_psp.pfnDlgProc = FwDialogProcedure;
    m_psp.lParam = reinterpret_cast<LPARAM>(this);
    m_psp.pfnCallback = &CPropertyPage::PageCallback;
    // Without this entry both PageCallback and PageFromInitParam would refuse the page, and its
    // window could not be matched to the object.
    knownPages().insert(this);
}

UINT CALLBACK CPropertyPage::PageCallback(HWND, UINT message, LPPROPSHEETPAGEA ppsp)
{
    // PSPCB_CREATE arrives just before the page's window is made, which is the moment to announce
    // the object that window belongs to. The lookup comes first because pPage may only be followed
    // once it is known to be a live page.
    if (message == PSPCB_CREATE && ppsp != nullptr) {
        auto* pPage = reinterpret_cast<CPropertyPage*>(ppsp->lParam);
        if (knownPages().count(pPage) != 0 && pPage->m_hWnd == nullptr)
            fw::SetDialogBeingCreated(pPage);
    }
    return 1;  // let the page be created
}

void CPropertyPage::SetModified(BOOL bChanged)
{
    // The sheet is the parent of the page's window; before that window exists there is nothing to
    // tell and the call has no effect.
    HWND sheet = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
    if (sheet != nullptr)
        ::SendMessageA(sheet, bChanged ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CPropertyPage::CancelToClose()
{
    HWND sheet = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
    if (sheet != nullptr)
        ::SendMessageA(sheet, PSM_CANCELTOCLOSE, 0, 0);
}

LRESULT CPropertyPage::QuerySiblings(WPARAM wParam, LPARAM lParam)
{
    HWND sheet = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
    return sheet != nullptr ? ::SendMessageA(sheet, PSM_QUERYSIBLINGS, wParam, lParam) : 0;
}

BOOL CPropertyPage::OnSetActive()
{
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    // A failed data exchange refuses the deactivation, so the user stays on the page until its
    // fields are valid.
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply()
{
    // Nothing is read from the controls here; the fields were already transferred when
    // OnKillActive accepted the page.
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset()
{
    OnCancel();
}

BOOL CPropertyPage::OnQueryCancel()
{
    return TRUE;
}

LRESULT CPropertyPage::OnWizardBack()
{
    // For both wizard steps 0 moves on, -1 stays on this page, and another value names the dialog
    // template id of the page to go to.
    return 0;
}

LRESULT CPropertyPage::OnWizardNext()
{
    return 0;
}

BOOL CPropertyPage::OnWizardFinish()
{
    return TRUE;
}

// Empty so that accepting a page does not run the CDialog version: the sheet, not a single page,
// decides when to close. OnCancel is empty for the same reason.
void CPropertyPage::OnOK()
{
}

void CPropertyPage::OnCancel()
{
}

BOOL CPropertyPage::PreTranslateMessage(MSG*)
{
    // Keyboard handling is left to the sheet's PreTranslateMessage.
    return FALSE;
}

// Turns the sheet's PSN_ notifications into the virtual calls above and records in the sheet how
// it is about to end. RunModalLoop later reads that record.
BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    HWND sheet = ::GetParent(m_hWnd);
    // The codes count downwards from PSN_FIRST, so PSN_APPLY is PSN_FIRST - 2 and the range test
    // looks reversed. Notifications from controls on the page go to CDialog.
    if (header == nullptr || header->hwndFrom != sheet || header->code > PSN_FIRST || header->code < PSN_LAST)
        return CDialog::OnNotify(wParam, lParam, pResult);

    // Taken before the virtual calls, because one of them may remove the page and clear m_pSheet.
    CPropertySheet* pSheet = m_pSheet;
    LRESULT result = 0;
    switch (header->code) {
    case PSN_SETACTIVE:
        // -1 refuses activation and makes the sheet try another page; only an accepted page
        // becomes the last active one.
        result = OnSetActive() ? 0 : -1;
        if (result == 0 && pSheet != nullptr) {
            const int index = pSheet->GetPageIndex(this);
            if (index >= 0)
                pSheet->m_nLastActive = index;
        }
        break;
    case PSN_KILLACTIVE:
        // The answer is inverted here and in the cancel and finish cases: TRUE tells the sheet to
        // stop, while the virtual methods return TRUE to go on.
        result = OnKillActive() ? FALSE : TRUE;
        break;
    case PSN_APPLY: {
        // A refusal keeps the sheet open. Accepting on OK notes IDOK, Apply Now notes nothing, and
        // an ID_WIZFINISH already noted is not overwritten.
        const bool accepted = OnApply() != FALSE;
        result = accepted ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
        // lParam TRUE: the sheet closes after this round (OK), FALSE: Apply Now.
        if (accepted && pSheet != nullptr && reinterpret_cast<PSHNOTIFY*>(header)->lParam != 0 &&
            pSheet->m_nPendingResult != ID_WIZFINISH)
            pSheet->m_nPendingResult = IDOK;
        break;
    }
    case PSN_RESET:
        OnReset();
        // Also replaces an IDOK left by an earlier round in which one page accepted and another
        // refused.
        if (pSheet != nullptr)
            pSheet->m_nPendingResult = IDCANCEL;
        break;
    case PSN_QUERYCANCEL:
        result = OnQueryCancel() ? FALSE : TRUE;
        break;
    case PSN_WIZBACK:
        result = OnWizardBack();
        break;
    case PSN_WIZNEXT:
        result = OnWizardNext();
        break;
    case PSN_WIZFINISH: {
        const bool accepted = OnWizardFinish() != FALSE;
        result = accepted ? FALSE : TRUE;
        if (accepted && pSheet != nullptr)
            pSheet->m_nPendingResult = ID_WIZFINISH;
        break;
    }
    default:
        return CDialog::OnNotify(wParam, lParam, pResult);
    }
    // The sheet reads the answer as the message's result; dialog windows also keep it
    // where DefDlgProc would put it.
    if (m_hWnd != nullptr)
        ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, result);
    if (pResult != nullptr)
        *pResult = result;
    return TRUE;
}

// === CPropertySheet ===========================================================================

CPropertySheet::CPropertySheet()
{
    CommonConstruct(nullptr, 0);
}

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    Construct(nIDCaption, pParentWnd, iSelectPage);
}

CPropertySheet::CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    Construct(pszCaption, pParentWnd, iSelectPage);
}

CPropertySheet::~CPropertySheet()
{
    // Destroys the window only if it is still mapped to this object, and does so here, while this
    // class's message handling is still in effect.
    if (m_hWnd != nullptr && CWnd::FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

void CPropertySheet::CommonConstruct(CWnd* pParentWnd, UINT iSelectPage)
{
    m_psh = PROPSHEETHEADERA{};
    m_psh.dwSize = sizeof(PROPSHEETHEADERA);
    m_psh.nStartPage = iSelectPage;
    m_pParentWnd = pParentWnd;
}

void CPropertySheet::Construct(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    CommonConstruct(pParentWnd, iSelectPage);
    m_strCaption.LoadString(nIDCaption);
}

void CPropertySheet::Construct(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    CommonConstruct(pParentWnd, iSelectPage);
    m_strCaption = pszCaption;
}

// --- Pages -------------------------------------------------------------------------------------

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    // A page can be in the sheet once; adding it again is ignored.
    if (pPage == nullptr || GetPageIndex(pPage) >= 0)
        return;
    m_pages.push_back(pPage);
    pPage->m_pSheet = this;
    // Before the window exists the list is enough, since CreateSheetWindow prepares every page. A
    // live sheet needs the page handed over now, and a failure undoes both the list entry and the
    // back pointer.
    if (m_hWnd == nullptr)
        return;
    pPage->PreparePageRecord();
    HPROPSHEETPAGE hPage = ::CreatePropertySheetPageA(&pPage->m_psp);
    if (hPage == nullptr || !::SendMessageA(m_hWnd, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(hPage))) {
        if (hPage != nullptr)
            ::DestroyPropertySheetPage(hPage);
        m_pages.pop_back();
        pPage->m_pSheet = nullptr;
    }
}

void CPropertySheet::RemovePage(CPropertyPage* pPage)
{
    const int index = GetPageIndex(pPage);
    if (index >= 0)
        RemovePage(index);
}

void CPropertySheet::RemovePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount())
        return;
    CPropertyPage* pPage = m_pages[static_cast<size_t>(nPage)];
    // The control is told while the page is still listed, so notifications sent during the removal
    // find the page at its usual index.
    if (m_hWnd != nullptr)
        ::SendMessageA(m_hWnd, PSM_REMOVEPAGE, static_cast<WPARAM>(nPage), 0);  // destroys the page window
    m_pages.erase(m_pages.begin() + nPage);
    pPage->m_pSheet = nullptr;
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    if (nPage < 0 || nPage >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(nPage)];
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const
{
    auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

int CPropertySheet::GetActiveIndex() const
{
    // Without a window this is the page to start with, which after a closed showing is the one
    // RememberActivePage stored.
    if (m_hWnd == nullptr)
        return static_cast<int>(m_psh.nStartPage);
    HWND page = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
    for (int i = 0; page != nullptr && i < GetPageCount(); ++i) {
        if (m_pages[static_cast<size_t>(i)]->m_hWnd == page)
            return i;
    }
    // A sheet that has ended itself shows no page any more: the one last activated.
    return m_nLastActive;
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount())
        return FALSE;
    if (m_hWnd == nullptr) {
        m_psh.nStartPage = static_cast<UINT>(nPage);
        return TRUE;
    }
    return static_cast<BOOL>(::SendMessageA(m_hWnd, PSM_SETCURSEL, static_cast<WPARAM>(nPage), 0));
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage)
{
    // A page that is not in the sheet gives index -1, which the other overload rejects with FALSE.
    return SetActivePage(GetPageIndex(pPage));
}

void CPropertySheet::RememberActivePage()
{
    const int index = GetActiveIndex();
    // The last active index can lie past the end once pages have been removed, so it is checked
    // before it is stored.
    if (index >= 0 && index < GetPageCount())
        m_psh.nStartPage = static_cast<UINT>(index);
}

// --- Look and buttons --------------------------------------------------------------------------

void CPropertySheet::SetTitle(LPCSTR lpszText, UINT nStyle)
{
    // Kept in the member as well, because CreateSheetWindow takes the caption from there when the
    // sheet is shown later.
    m_strCaption = lpszText;
    m_psh.dwFlags = (m_psh.dwFlags & ~PSH_PROPTITLE) | (nStyle & PSH_PROPTITLE);
    if (m_hWnd != nullptr)
        ::SendMessageA(m_hWnd, PSM_SETTITLEA, nStyle, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(m_strCaption)));
}

void CPropertySheet::SetWizardMode()
{
    m_psh.dwFlags |= PSH_WIZARD;
}

void CPropertySheet::SetWizardButtons(DWORD dwFlags)
{
    // Posted, not sent, so that a call from OnSetActive takes effect after the page change is
    // complete. Without a window the request is dropped.
    if (m_hWnd != nullptr)
        ::PostMessageA(m_hWnd, PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(dwFlags));
}

void CPropertySheet::SetFinishText(LPCSTR lpszText)
{
    // Stored so that CreateSheetWindow can send it once there is a window.
    m_strFinishText = lpszText;
    if (m_hWnd != nullptr)
        ::SendMessageA(m_hWnd, PSM_SETFINISHTEXTA, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(m_strFinishText)));
}

BOOL CPropertySheet::PressButton(int nButton)
{
    if (m_hWnd == nullptr)
        return FALSE;
    ::PostMessageA(m_hWnd, PSM_PRESSBUTTON, static_cast<WPARAM>(nButton), 0);
    return TRUE;
}

CWnd* CPropertySheet::GetTabControl() const
{
    if (m_hWnd == nullptr)
        return nullptr;
    return CWnd::FromHandle(reinterpret_cast<HWND>(::SendMessageA(m_hWnd, PSM_GETTABCONTROL, 0, 0)));
}

// --- Creation and the modal loop ---------------------------------------------------------------

int CALLBACK CPropertySheet::SheetCallback(HWND hWnd, UINT message, LPARAM)
{
    if (message == PSCB_INITIALIZED && t_sheetBeingCreated != nullptr && hWnd != nullptr) {
        CPropertySheet* pSheet = t_sheetBeingCreated;
        // Cleared at once, so that this object is attached to one window only. The parentheses
        // around SubclassWindow below keep the windowsx.h macro of that name from expanding.
        t_sheetBeingCreated = nullptr;
        if (pSheet->m_hWnd == nullptr)
            (pSheet->SubclassWindow)(hWnd);
    }
    return 0;
}

// Builds the sheet for both DoModal and Create, always modeless to comctl32; the modal behaviour
// comes from RunModalLoop. Returns null when a window already exists, when there are no pages, or
// when creation fails or OnInitDialog destroys the window.
HWND CPropertySheet::CreateSheetWindow(HWND hWndOwner, BOOL bVisible)
{
    if (m_hWnd != nullptr || m_pages.empty())
        return nullptr;
    m_pageRecords.clear();
    for (CPropertyPage* pPage : m_pages) {
        pPage->PreparePageRecord();
        m_pageRecords.push_back(pPage->m_psp);
    }
    m_psh.dwSize = sizeof(PROPSHEETHEADERA);
    m_psh.dwFlags |= PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_USECALLBACK;
    m_psh.dwFlags &= ~PSH_WIZARD97;
    m_psh.hwndParent = hWndOwner;
    m_psh.hInstance = AfxGetInstanceHandle();
    m_psh.pszCaption = m_strCaption;
    m_psh.nPages = static_cast<UINT>(m_pageRecords.size());
    // A start page left over from a longer page list falls back to the first page.
    if (m_psh.nStartPage >= m_psh.nPages)
        m_psh.nStartPage = 0;
    // Taken only after the loop, because push_back may move the records. The header points into
    // the vector, so it must not change while the sheet is being created.
    m_psh.ppsp = m_pageRecords.data();
    m_psh.pfnCallback = &CPropertySheet::SheetCallback;
    m_nPendingResult = 0;
    m_nLastActive = static_cast<int>(m_psh.nStartPage);

    // Saved and restored so that a sheet created while another is being created does not lose the
    // outer one.
    CPropertySheet* previous = t_sheetBeingCreated;
    t_sheetBeingCreated = this;
    HWND hWnd = reinterpret_cast<HWND>(::PropertySheetA(&m_psh));
    t_sheetBeingCreated = previous;
    // PropertySheetA reports failure as -1, so a null test alone would miss it.
    if (hWnd == nullptr || reinterpret_cast<INT_PTR>(hWnd) == -1)
        return nullptr;
    if (m_hWnd == nullptr)
        (SubclassWindow)(hWnd);  // the callback did not run
    if (!m_strFinishText.IsEmpty())
        ::SendMessageA(m_hWnd, PSM_SETFINISHTEXTA, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(m_strFinishText)));
    RECT before = {};
    ::GetWindowRect(m_hWnd, &before);
    OnInitDialog();
    // As a dialog: a top-level sheet its initialisation left where the control put it (the
    // owner's top-left corner) is centred on its owner.
    RECT after = {};
    // A sheet at (100, 80) before and after OnInitDialog is centred; one that OnInitDialog moved
    // to (300, 200) stays there. The handle is tested again because OnInitDialog may have
    // destroyed the window.
    if (m_hWnd != nullptr && ::GetWindowRect(m_hWnd, &after) && after.left == before.left && after.top == before.top &&
        !(::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CHILD))
        fw::CenterOnOwner(m_hWnd);
    if (bVisible && m_hWnd != nullptr)
        ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
    return m_hWnd;
}

BOOL CPropertySheet::OnInitDialog()
{
    return TRUE;
}

INT_PTR CPropertySheet::DoModal()
{
    PromptRequest request;
    request.kind = PromptKind::Dialog;
    request.text = GetRuntimeClass()->m_lpszClassName;
    request.caption = m_strCaption;
    request.owner = fw::FindModalOwner(m_pParentWnd);
    request.subject = this;
    // A handler's answer becomes the result without any window. Otherwise the result is the ending
    // button or the EndDialog id, or -1 when the sheet could not be created or its object was
    // destroyed meanwhile.
    return RunPrompt(request, [this, owner = request.owner]() -> int {
        fw::ModalOwnerLock ownerLock(owner);
        m_bModeless = FALSE;
        m_bEndModal = FALSE;
        m_nModalResult = IDCANCEL;
        fw::DispatchScope scope(this);
        const bool created = CreateSheetWindow(owner, TRUE) != nullptr && scope.alive();
        if (created)
            RunModalLoop();
        // Once the object is gone no member may be touched, so this test comes before the use of
        // m_hWnd.
        if (!scope.alive())
            return -1;
        if (m_hWnd != nullptr) {
            // Has to precede DestroyWindow, as the current page is asked of the live window.
            RememberActivePage();
            ownerLock.Finish(m_hWnd);
            DestroyWindow();
        }
        return created ? m_nModalResult : -1;
    });
}

void CPropertySheet::RunModalLoop()
{
    m_bInModalLoop = TRUE;
    for (;;) {
        // Tested before the page query, so an id given to EndDialog is not replaced by the pending
        // result. It also catches an EndDialog made in OnInitDialog, before a message is pumped.
        if (m_bEndModal || m_hWnd == nullptr || !::IsWindow(m_hWnd))
            break;
        // The sheet has ended itself (OK, Cancel, Finish) when it has no page left.
        if (::SendMessageA(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0) == 0) {
            // On OK the pages' PSN_APPLY left IDOK here; if no notification left a result, the
            // sheet counts as cancelled.
            m_nModalResult = m_nPendingResult != 0 ? m_nPendingResult : IDCANCEL;
            break;
        }
        if (!fw::PumpModalMessage(m_hWnd)) {
            m_nModalResult = IDCANCEL;
            break;
        }
    }
    m_bInModalLoop = FALSE;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle)
{
    if (pParentWnd != nullptr)
        m_pParentWnd = pParentWnd;
    (void)dwExStyle;
    m_bModeless = TRUE;
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    // A style of -1 means the default, which is visible; other styles matter only for WS_VISIBLE.
    const BOOL visible = dwStyle == static_cast<DWORD>(-1) || (dwStyle & WS_VISIBLE) != 0;
    return CreateSheetWindow(owner, visible) != nullptr;
}

void CPropertySheet::EndDialog(int nEndID)
{
    m_nModalResult = nEndID;
    m_bEndModal = TRUE;
    if (m_hWnd == nullptr)
        return;
    // The loop may be waiting for a message; the empty WM_NULL wakes it to see m_bEndModal, and
    // DoModal then destroys the window.
    if (m_bInModalLoop) {
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
        return;
    }
    if (m_bModeless)
        DestroyWindow();
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg)
{
    // Only keyboard messages go to the sheet, which handles Tab, Enter, Esc and the page-switching
    // keys itself.
    if (m_hWnd == nullptr || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST)
        return FALSE;
    return static_cast<BOOL>(::SendMessageA(m_hWnd, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(pMsg)));
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Must run before the base class handles the window's last message. The page windows are gone
    // by then, so the index comes from m_nLastActive.
    if (message == WM_NCDESTROY)
        RememberActivePage();
    return CWnd::WindowProc(message, wParam, lParam);
}

void CPropertySheet::PostNcDestroy()
{
    // The records are needed no longer once the window is gone; the next creation builds them
    // again.
    m_pageRecords.clear();
    CWnd::PostNcDestroy();
}
