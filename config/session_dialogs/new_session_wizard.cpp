// The New Session wizard: see new_session_wizard.h.
#include "new_session_wizard.h"

#include "appcontext/app_context.h"
#include "config/session_database.h"
#include "config/system_utils.h"
#include "framework/prompt_hook.h"
#include "host_fields.h"
#include "session_configuration_dlg.h"
#include "session_dialogs_ids.h"

// Runs a four-page wizard that fills one SessionConfiguration owned by the caller. The pages hold
// no pointer to each other: each reads the shared record when it is first shown and writes it when
// it is left or finished, so a later page sees what an earlier one stored. The address page seeds
// the login defaults and can take a whole FTP URL apart. The sheet rearranges its buttons once,
// shows and enables them as the active page asks, and checks the final name against the session
// database.
IMPLEMENT_DYNAMIC(NewSessionWizardPageIntro, CPropertyPage)
IMPLEMENT_DYNAMIC(NewSessionWizardPageLogin, CPropertyPage)
IMPLEMENT_DYNAMIC(NewSessionWizardPageDirectories, CPropertyPage)
IMPLEMENT_DYNAMIC(NewSessionWizardPageFinish, CPropertyPage)
IMPLEMENT_DYNAMIC(NewSessionWizard, CPropertySheet)

namespace {

// The edit field does not repaint itself when its password character changes, hence the
// invalidation.
void SetMask(HWND page, int id, bool mask)
{
    HWND edit = ::GetDlgItem(page, id);
    ::SendMessageA(edit, EM_SETPASSWORDCHAR, mask ? '*' : 0, 0);
    ::InvalidateRect(edit, nullptr, TRUE);
}

void Enable(HWND page, int id, bool enable)
{
    ::EnableWindow(::GetDlgItem(page, id), enable ? TRUE : FALSE);
}

// The rectangle of a sheet's control in the sheet's client coordinates.
RECT ClientRectOf(HWND sheet, int id)
{
    // A missing control yields an all-zero rectangle, which the width test in OnInitDialog then
    // rejects for Help.
    RECT r = {};
    HWND control = ::GetDlgItem(sheet, id);
    if (control != nullptr) {
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
}

void MoveTo(HWND sheet, int id, int left, int top)
{
    HWND control = ::GetDlgItem(sheet, id);
    if (control != nullptr)
        ::SetWindowPos(control, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// --- The sheet ------------------------------------------------------------------------------

NewSessionWizard::NewSessionWizard(SessionConfiguration& configuration, CWnd* pParent, UINT firstPage)
    : m_configuration(configuration)
{
    // The order of these calls gives the pages their indexes, 0 to 3, which firstPage refers to.
    AddPage(&m_intro);
    AddPage(&m_login);
    AddPage(&m_directories);
    AddPage(&m_finish);
    // An index past the last page, such as 4, starts at page 0.
    Construct("New Session", pParent, firstPage < 4 ? firstPage : 0);
    SetWizardMode();
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    m_psh.dwFlags &= ~static_cast<DWORD>(PSH_HASHELP);
}

BOOL NewSessionWizard::OnInitDialog()
{
    // The base call comes first, and all four rectangles are read before any button moves, as the
    // shift is worked out from the original positions.
    const BOOL result = CPropertySheet::OnInitDialog();
    // Help goes and Cancel takes its place; Back and Next follow to the right; Finish sits
    // where Next now is.
    const RECT help = ClientRectOf(m_hWnd, IDHELP);
    const RECT cancel = ClientRectOf(m_hWnd, IDCANCEL);
    const RECT back = ClientRectOf(m_hWnd, ID_WIZBACK);
    const RECT next = ClientRectOf(m_hWnd, ID_WIZNEXT);
    // With Help at left 400 and Cancel at 320 the shift is 80, so Back goes from 150 to 230 and
    // Next from 225 to 305, keeping the gaps between them.
    const int shift = help.left - cancel.left;
    if (HWND helpButton = ::GetDlgItem(m_hWnd, IDHELP))
        ::ShowWindow(helpButton, SW_HIDE);
    // Only a Help button in the row of buttons leaves a gap (this system's sheet may already have
    // moved a hidden Help out of the row).
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    if (help.right > help.left && help.top == cancel.top && help.left > cancel.left && help.right <= client.right) {
        MoveTo(m_hWnd, IDCANCEL, help.left, help.top);
        MoveTo(m_hWnd, ID_WIZBACK, back.left + shift, back.top);
        MoveTo(m_hWnd, ID_WIZNEXT, next.left + shift, next.top);
    }
    // Read again, since Next may or may not have moved; Finish lands on it in both cases. The two
    // can share a place because no page shows both.
    const RECT movedNext = ClientRectOf(m_hWnd, ID_WIZNEXT);
    MoveTo(m_hWnd, ID_WIZFINISH, movedNext.left, movedNext.top);
    return result;
}

// Pages call this from OnSetActive and whenever a required field changes. An enabled bit has no
// effect unless the same bit is in shown.
void NewSessionWizard::ShowWizardButtons(DWORD shown, DWORD enabled)
{
    if (m_hWnd == nullptr)
        return;
    const struct
    {
        DWORD bit;
        int id;
    } buttons[] = { { kBack, ID_WIZBACK }, { kNext, ID_WIZNEXT }, { kFinish, ID_WIZFINISH } };
    for (const auto& b : buttons) {
        HWND button = ::GetDlgItem(m_hWnd, b.id);
        if (button == nullptr)
            continue;
        // With shown 3 and enabled 2, Back is visible but grey, Next can be used and Finish is
        // hidden.
        if (shown & b.bit) {
            ::ShowWindow(button, SW_SHOW);
            ::EnableWindow(button, (enabled & b.bit) ? TRUE : FALSE);
        } else {
            ::ShowWindow(button, SW_HIDE);
        }
    }
    // Cancel and hidden buttons are included, so that a default style left on one of them is
    // cleared too.
    for (int id : { ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDCANCEL }) {
        if (HWND button = ::GetDlgItem(m_hWnd, id))
            ::SendMessageA(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
}

// Expects a name already trimmed by the caller; it tests the text exactly as given.
bool NewSessionWizard::ValidateSessionName(const CString& name)
{
    if (name.IsEmpty())
        return false;
    // The slash joins folder and name in the lookup below, so a name holding one would be looked
    // up as a deeper path.
    if (name.Find('/') >= 0) {
        AfxMessageBox(kWizardNameSlashMessage, MB_OK);
        return false;
    }
    bool taken = false;
    {
        // The inner block ends the database object's life before a message box can hold the
        // function up.
        SessionDatabase database;
        // A parent id of 0 stands for the root folder.
        const DWORD parent = m_configuration.m_parentKeyId != 0 ? m_configuration.m_parentKeyId : database.GetRootId();
        // For a parent path P and the name "work" this looks up P/work; a nonzero id means the
        // name is in use.
        taken = database.FindItem(database.GetItemPath(parent) + "/" + name) != 0;
    }
    if (taken) {
        AfxMessageBox(kSessionNameUniqueMessage, MB_OK);
        return false;
    }
    return true;
}

// --- Intro ----------------------------------------------------------------------------------

NewSessionWizardPageIntro::NewSessionWizardPageIntro() : CPropertyPage(IDD_WIZARD_INTRO) {}

// The cast is unchecked, so the page may be added to a NewSessionWizard and to no other sheet.
NewSessionWizard* NewSessionWizardPageIntro::Wizard() const
{
    return static_cast<NewSessionWizard*>(GetSheet());
}

// Runs when the page is first shown and not on a later return, so coming Back here does not reset
// the login chosen meanwhile.
BOOL NewSessionWizardPageIntro::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // From here on m_host sees the field's messages, which the paste notice and the record of
    // where the focus went depend on.
    m_host.SubclassDlgItem(IDC_HOST, this);
    // Five digits hold 65535 but also let 99999 through; the range is checked on Next.
    SendDlgItemMessage(IDC_PORT, EM_LIMITTEXT, 5, 0);
    SessionConfiguration& c = Wizard()->Configuration();
    SetDlgItemText(IDC_HOST, c.m_hostAddress);
    CString port;
    port.Format("%u", static_cast<unsigned>(c.m_hostPort));
    SetDlgItemText(IDC_PORT, port);
    // Anonymous until the login page says otherwise.
    c.m_anonymous = 1;
    c.m_userName = "anonymous";
    c.m_promptForUserName = 0;
    c.m_password = AppAnonymousPassword();
    // With no anonymous password to offer, the session has to ask for one.
    c.m_promptForPassword = c.m_password.IsEmpty() ? 1 : 0;
    return TRUE;
}

// Back is shown but stays grey, as no page comes before this one. Trimming the left side is enough
// to make a text of blanks count as empty.
void NewSessionWizardPageIntro::UpdateButtons()
{
    CString host;
    GetDlgItemText(IDC_HOST, host);
    host.TrimLeft();
    Wizard()->ShowWizardButtons(NewSessionWizard::kBack | NewSessionWizard::kNext,
                                host.IsEmpty() ? 0 : NewSessionWizard::kNext);
}

BOOL NewSessionWizardPageIntro::OnSetActive()
{
    UpdateButtons();
    return TRUE;
}

// The message box takes the focus from the host field and so raises EN_KILLFOCUS. While m_warning
// is set, OnCommand ignores that; otherwise the same URL would be read again and a second warning
// would open on top of the first.
void NewSessionWizardPageIntro::Warn(LPCSTR text)
{
    m_warning = true;
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    m_warning = false;
}

// False means the URL had another scheme and was already reported. The lambda writes to the record
// instead of to controls, because the login and directory fields belong to later pages, which load
// them from the record in OnInitDialog.
bool NewSessionWizardPageIntro::RecognizeUrl()
{
    SessionConfiguration& c = Wizard()->Configuration();
    return ApplyHostFieldUrl(*this, AppAnonymousPassword(), [this](LPCSTR text) { Warn(text); },
                             [&c](const HostFieldUrl& url) {
                                 // For a URL without a user, url.user would be "Anonymous"; the
                                 // wizard keeps its own lower-case spelling instead.
                                 c.m_userName = url.userGiven ? url.user : CString("anonymous");
                                 c.m_anonymous = url.anonymous ? 1 : 0;
                                 c.m_password = url.password;
                                 c.m_initialDirectory = url.path;
                             });
}

BOOL NewSessionWizardPageIntro::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // Also raised when code sets the text, so a host filled in from a URL updates Next as well.
    if (id == IDC_HOST && code == EN_CHANGE) {
        UpdateButtons();
        return TRUE;
    }
    if (id == IDC_HOST && code == EN_KILLFOCUS) {
        // Next, Finish and Cancel are children of the sheet, not of this page, so their ids must
        // be looked up in the parent.
        HWND sheet = ::GetParent(m_hWnd);
        // Next reads the URL itself in OnWizardNext, so reading it here too could warn twice, and
        // a user who is cancelling should not be stopped by a warning. Any other focus change
        // reads the URL at once.
        if (!m_warning && !FocusWentTo(m_host, sheet, ID_WIZNEXT) && !FocusWentTo(m_host, sheet, ID_WIZFINISH)
            && !FocusWentTo(m_host, sheet, IDCANCEL))
            RecognizeUrl();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

LRESULT NewSessionWizardPageIntro::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A pasted URL is split up immediately, without waiting for the field to lose the focus.
    if (message == WM_PASTE_NOTIFY && static_cast<int>(wParam) == IDC_HOST) {
        RecognizeUrl();
        return 0;
    }
    return CPropertyPage::WindowProc(message, wParam, lParam);
}

// Returning -1 keeps the wizard on this page; 0 goes on to the next. The record's address and port
// are written only after both fields pass.
LRESULT NewSessionWizardPageIntro::OnWizardNext()
{
    CString host;
    WORD port = 0;
    if (!CheckHostAndPortFields(*this, [this] { return RecognizeUrl(); }, [this](LPCSTR text) { Warn(text); },
                                host, port))
        return -1;
    SessionConfiguration& c = Wizard()->Configuration();
    c.m_hostAddress = host;
    c.m_hostPort = port;
    // Port 21 gives 0, port 2121 gives 1.
    c.m_useSpecifiedHostPort = port != 21 ? 1 : 0;
    // Fills only an empty name, so a host changed after going Back does not replace the name
    // already set.
    if (c.m_name.IsEmpty())
        c.m_name = host;
    return 0;
}

// --- Login ----------------------------------------------------------------------------------

NewSessionWizardPageLogin::NewSessionWizardPageLogin() : CPropertyPage(IDD_WIZARD_LOGIN) {}

NewSessionWizard* NewSessionWizardPageLogin::Wizard() const
{
    return static_cast<NewSessionWizard*>(GetSheet());
}

BOOL NewSessionWizardPageLogin::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    const SessionConfiguration& c = Wizard()->Configuration();
    CheckDlgButton(IDC_ANONYMOUS, c.m_anonymous ? BST_CHECKED : BST_UNCHECKED);
    m_anonymousPassword = AppAnonymousPassword();
    // A password the record already holds, for example from a URL, takes precedence over the
    // application's anonymous one.
    if (c.m_anonymous && !c.m_password.IsEmpty())
        m_anonymousPassword = c.m_password;
    SetDlgItemText(IDC_USER, c.m_userName);
    SetDlgItemText(IDC_PASSWORD, c.m_anonymous ? m_anonymousPassword : c.m_password);
    return TRUE;
}

// Puts the fields into one of three states: anonymous, named login with password saving disabled,
// or plain named login. With fill false the texts stay as typed, apart from the password in the
// second state; with fill true they are loaded for the login kind just chosen.
void NewSessionWizardPageLogin::Arrange(bool fill)
{
    const SessionConfiguration& c = Wizard()->Configuration();
    const bool anonymous = IsDlgButtonChecked(IDC_ANONYMOUS) == BST_CHECKED;
    if (anonymous) {
        Enable(m_hWnd, IDC_USER, false);
        Enable(m_hWnd, IDC_PASSWORD, true);
        Enable(m_hWnd, IDC_PASSWORD_LABEL, true);
        // An anonymous password is shown in clear, a named user's is masked.
        SetMask(m_hWnd, IDC_PASSWORD, false);
        if (fill) {
            SetDlgItemText(IDC_USER, "anonymous");
            SetDlgItemText(IDC_PASSWORD, m_anonymousPassword);
        }
    } else if (IsPasswordSavingDisabled() != 0) {
        Enable(m_hWnd, IDC_USER, true);
        Enable(m_hWnd, IDC_PASSWORD, false);
        Enable(m_hWnd, IDC_PASSWORD_LABEL, false);
        SetMask(m_hWnd, IDC_PASSWORD, true);
        // Cleared even when fill is false, so OnKillActive stores an empty password and sets the
        // flag that asks for it at connect time.
        SetDlgItemText(IDC_PASSWORD, "");
        if (fill)
            SetDlgItemText(IDC_USER, c.m_userName);
    } else {
        Enable(m_hWnd, IDC_USER, true);
        Enable(m_hWnd, IDC_PASSWORD, true);
        Enable(m_hWnd, IDC_PASSWORD_LABEL, true);
        SetMask(m_hWnd, IDC_PASSWORD, true);
        if (fill) {
            SetDlgItemText(IDC_USER, c.m_userName);
            SetDlgItemText(IDC_PASSWORD, c.m_password);
        }
    }
}

BOOL NewSessionWizardPageLogin::OnSetActive()
{
    Wizard()->ShowWizardButtons(NewSessionWizard::kBack | NewSessionWizard::kNext,
                                NewSessionWizard::kBack | NewSessionWizard::kNext);
    // Coming back to the page must not overwrite what the user typed, so nothing is filled in.
    Arrange(false);
    return TRUE;
}

BOOL NewSessionWizardPageLogin::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_ANONYMOUS && HIWORD(wParam) == BN_CLICKED) {
        // Relies on the box having toggled before the click arrives: unticked now means the field
        // still holds the anonymous password. It is saved before Arrange replaces it, so ticking
        // the box again brings it back.
        if (IsDlgButtonChecked(IDC_ANONYMOUS) != BST_CHECKED)
            GetDlgItemText(IDC_PASSWORD, m_anonymousPassword);
        Arrange(true);
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

// Stores the login however the page is left, and returns TRUE since no login text is refused.
BOOL NewSessionWizardPageLogin::OnKillActive()
{
    SessionConfiguration& c = Wizard()->Configuration();
    GetDlgItemText(IDC_USER, c.m_userName);
    GetDlgItemText(IDC_PASSWORD, c.m_password);
    // The conditional applies to the whole "or": user "FTP" with the box unticked still gives 1.
    c.m_anonymous = IsDlgButtonChecked(IDC_ANONYMOUS) == BST_CHECKED || IsAnonymousUserName(c.m_userName) ? 1 : 0;
    // An empty user or password is not an error; it turns on the matching prompt.
    c.m_promptForUserName = c.m_userName.IsEmpty() ? 1 : 0;
    c.m_promptForPassword = c.m_password.IsEmpty() ? 1 : 0;
    return TRUE;
}

// --- Directories ----------------------------------------------------------------------------

NewSessionWizardPageDirectories::NewSessionWizardPageDirectories() : CPropertyPage(IDD_WIZARD_DIRECTORIES) {}

NewSessionWizard* NewSessionWizardPageDirectories::Wizard() const
{
    return static_cast<NewSessionWizard*>(GetSheet());
}

BOOL NewSessionWizardPageDirectories::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    const SessionConfiguration& c = Wizard()->Configuration();
    SetDlgItemText(IDC_INITIAL_DIRECTORY, c.m_initialDirectory);
    CheckDlgButton(IDC_REMEMBER_DIRECTORY, c.m_saveLastDirectory ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

BOOL NewSessionWizardPageDirectories::OnSetActive()
{
    Wizard()->ShowWizardButtons(NewSessionWizard::kBack | NewSessionWizard::kNext,
                                NewSessionWizard::kBack | NewSessionWizard::kNext);
    return TRUE;
}

BOOL NewSessionWizardPageDirectories::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && (id == IDC_DEFAULT_DIRECTORY || id == IDC_SPECIFIC_DIRECTORY)) {
        // Either button leads here, so the field's state is taken from the default button rather
        // than from the id that was clicked.
        Enable(m_hWnd, IDC_INITIAL_DIRECTORY, IsDlgButtonChecked(IDC_DEFAULT_DIRECTORY) != BST_CHECKED);
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL NewSessionWizardPageDirectories::OnKillActive()
{
    SessionConfiguration& c = Wizard()->Configuration();
    GetDlgItemText(IDC_INITIAL_DIRECTORY, c.m_initialDirectory);
    // The flag follows the text: an empty directory means none is used.
    c.m_useInitialDirectory = c.m_initialDirectory.IsEmpty() ? 0 : 1;
    c.m_saveLastDirectory = IsDlgButtonChecked(IDC_REMEMBER_DIRECTORY) == BST_CHECKED ? 1 : 0;
    return TRUE;
}

// --- Finish ---------------------------------------------------------------------------------

NewSessionWizardPageFinish::NewSessionWizardPageFinish() : CPropertyPage(IDD_WIZARD_FINISH) {}

NewSessionWizard* NewSessionWizardPageFinish::Wizard() const
{
    return static_cast<NewSessionWizard*>(GetSheet());
}

BOOL NewSessionWizardPageFinish::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    const SessionConfiguration& c = Wizard()->Configuration();
    SendDlgItemMessage(IDC_DESCRIPTION, EM_LIMITTEXT, 512, 0);
    // On a normal run the name is the host by now, put there by the address page when it was
    // empty.
    SetDlgItemText(IDC_WIZARD_NAME, c.m_name);
    SetDlgItemText(IDC_DESCRIPTION, c.m_description);
    return TRUE;
}

// The name is not trimmed here, so a name of blanks enables Finish; OnWizardFinish trims it and
// then stays on the page without a message.
void NewSessionWizardPageFinish::UpdateButtons()
{
    CString name;
    GetDlgItemText(IDC_WIZARD_NAME, name);
    Wizard()->ShowWizardButtons(NewSessionWizard::kBack | NewSessionWizard::kFinish,
                                NewSessionWizard::kBack | (name.IsEmpty() ? 0 : NewSessionWizard::kFinish));
}

BOOL NewSessionWizardPageFinish::OnSetActive()
{
    UpdateButtons();
    return TRUE;
}

BOOL NewSessionWizardPageFinish::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_WIZARD_NAME && HIWORD(wParam) == EN_CHANGE) {
        UpdateButtons();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL NewSessionWizardPageFinish::OnWizardFinish()
{
    CString name;
    GetDlgItemText(IDC_WIZARD_NAME, name);
    name.Trim();
    // On failure the name field gets the focus with its text selected, ready to be overtyped, and
    // FALSE keeps the wizard open. The record's name and description are untouched until the check
    // has passed.
    if (!Wizard()->ValidateSessionName(name)) {
        HWND field = ::GetDlgItem(m_hWnd, IDC_WIZARD_NAME);
        GotoDlgCtrl(field);
        ::SendMessageA(field, EM_SETSEL, 0, -1);
        return FALSE;
    }
    SessionConfiguration& c = Wizard()->Configuration();
    c.m_name = name;
    GetDlgItemText(IDC_DESCRIPTION, c.m_description);
    return TRUE;
}
