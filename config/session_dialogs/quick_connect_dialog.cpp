// QuickConnectDialog: see quick_connect_dialog.h.
#include "quick_connect_dialog.h"

#include "appcontext/app_context.h"
#include "framework/prompt_hook.h"
#include "host_fields.h"
#include "session_dialogs_ids.h"

// Collects host, port, login and folder for a single connection and writes them to the caller's
// SessionConfiguration on OK. An FTP URL in the host field is spread over the other fields on
// paste, on focus loss or at OK. Ticking or unticking the anonymous box goes through ArrangeLogin,
// which sets enabling, masking and, on request, the texts. The host of the last accepted dialog is
// kept in file-level state and offered next time.
IMPLEMENT_DYNAMIC(QuickConnectDialog, CDialog)

namespace {

// The last host list: lives for the run, never stored.
CString g_lastHost;
bool g_haveLastHost = false;

void SetMask(HWND dialog, int id, bool mask)
{
    HWND edit = ::GetDlgItem(dialog, id);
    ::SendMessageA(edit, EM_SETPASSWORDCHAR, mask ? '*' : 0, 0);
    ::InvalidateRect(edit, nullptr, TRUE);
}

}  // namespace

QuickConnectDialog::QuickConnectDialog(SessionConfiguration& configuration, CWnd* pParent)
    : CDialog(IDD_QUICK_CONNECT, pParent), m_configuration(configuration)
{
    // Owned by the dialog and kept until the destructor, because the system goes on painting with
    // a brush returned for a colour message.
    m_buttonFace = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
}

QuickConnectDialog::~QuickConnectDialog()
{
    if (m_buttonFace != nullptr)
        ::DeleteObject(m_buttonFace);
}

// Sets the colours for edit fields and message boxes when the application context reports no shell
// namespace. Null means the default handling applies.
HBRUSH QuickConnectDialog::OldSystemColours(UINT message, HDC dc, HWND control)
{
    const AppContext* context = GetAppContext();
    if (context == nullptr || context->HasShellNamespace())
        return nullptr;
    char className[16] = {};
    ::GetClassNameA(control, className, sizeof className);
    const bool edit = lstrcmpiA(className, "Edit") == 0;
    // A disabled or read-only edit field asks with WM_CTLCOLORSTATIC.
    if (message != WM_CTLCOLORMSGBOX && !(edit && (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC)))
        return nullptr;
    if (::IsWindowEnabled(control)) {
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
        ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
        // A system brush, which must not be deleted, unlike m_buttonFace.
        return ::GetSysColorBrush(COLOR_WINDOW);
    }
    ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    return m_buttonFace;
}

void QuickConnectDialog::ForgetLastHost()
{
    g_lastHost.Empty();
    g_haveLastHost = false;
}

BOOL QuickConnectDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_host.SubclassDlgItem(IDC_HOST, this);
    SendDlgItemMessage(IDC_PORT, EM_LIMITTEXT, 5, 0);

    // The remembered host wins over the configuration's own address.
    SetDlgItemText(IDC_HOST, g_haveLastHost ? g_lastHost : m_configuration.m_hostAddress);
    // Each dialog starts at port 21, whatever the configuration held before.
    m_configuration.m_useSpecifiedHostPort = 0;
    m_configuration.m_hostPort = 21;
    CString port;
    port.Format("%hu", static_cast<unsigned short>(m_configuration.m_hostPort));
    SetDlgItemText(IDC_PORT, port);
    CheckDlgButton(IDC_ANONYMOUS, BST_CHECKED);
    m_anonymousPassword = AppAnonymousPassword();
    // A password already in the configuration replaces the application's anonymous one as the text
    // offered.
    if (!m_configuration.m_password.IsEmpty())
        m_anonymousPassword = m_configuration.m_password;
    SetDlgItemText(IDC_USER, m_configuration.m_userName);
    SetDlgItemText(IDC_INITIAL_DIRECTORY, m_configuration.m_initialDirectory);
    ArrangeLogin(true);
    return FALSE;  // no initial focus from the dialog manager
}

// With fill false only enabling and masking change; with fill true the user and password for the
// current state of the box are loaded too.
void QuickConnectDialog::ArrangeLogin(bool fill)
{
    const bool anonymous = IsDlgButtonChecked(IDC_ANONYMOUS) == BST_CHECKED;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_USER), !anonymous);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PASSWORD), TRUE);
    SetMask(m_hWnd, IDC_PASSWORD, !anonymous);
    if (!fill)
        return;
    if (anonymous) {
        SetDlgItemText(IDC_USER, "anonymous");
        SetDlgItemText(IDC_PASSWORD, m_anonymousPassword);
    } else {
        SetDlgItemText(IDC_USER, m_configuration.m_userName);
        SetDlgItemText(IDC_PASSWORD, m_configuration.m_password);
    }
}

// The flag keeps the focus loss caused by the message box from reading the URL again and warning
// twice.
void QuickConnectDialog::Warn(LPCSTR text)
{
    m_warning = true;
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    m_warning = false;
}

bool QuickConnectDialog::RecognizeUrl()
{
    return ApplyHostFieldUrl(*this, m_anonymousPassword, [this](LPCSTR text) { Warn(text); },
                             [this](const HostFieldUrl& url) {
                                 SetDlgItemText(IDC_USER, url.user);
                                 CheckDlgButton(IDC_ANONYMOUS, url.anonymous ? BST_CHECKED : BST_UNCHECKED);
                                 SetDlgItemText(IDC_PASSWORD, url.password);
                                 SetDlgItemText(IDC_INITIAL_DIRECTORY, url.path);
                                 // Passing false keeps the user and password just set from the
                                 // URL; true would overwrite them.
                                 ArrangeLogin(false);
                             });
}

BOOL QuickConnectDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == IDC_ANONYMOUS && code == BN_CLICKED) {
        // An unticked box here means the field still shows the anonymous password, which is saved
        // before ArrangeLogin replaces it.
        if (IsDlgButtonChecked(IDC_ANONYMOUS) != BST_CHECKED)
            GetDlgItemText(IDC_PASSWORD, m_anonymousPassword);
        ArrangeLogin(true);
        return TRUE;
    }
    if (id == IDC_HOST && code == EN_KILLFOCUS) {
        // OK reads the URL itself, and Cancel should not be held up by a warning.
        if (!m_warning && !FocusWentTo(m_host, m_hWnd, IDOK) && !FocusWentTo(m_host, m_hWnd, IDCANCEL))
            RecognizeUrl();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT QuickConnectDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PASTE_NOTIFY && static_cast<int>(wParam) == IDC_HOST) {
        RecognizeUrl();
        return 0;
    }
    if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORMSGBOX) {
        // A null brush falls through to the base class.
        if (HBRUSH brush = OldSystemColours(message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)))
            return reinterpret_cast<LRESULT>(brush);
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void QuickConnectDialog::OnOK()
{
    CString host;
    WORD port = 0;
    // Any failure leaves the dialog open and the configuration unchanged.
    if (!CheckHostAndPortFields(*this, [this] { return RecognizeUrl(); }, [this](LPCSTR text) { Warn(text); },
                                host, port))
        return;

    CString user, password, directory;
    // Read only after the check, as a URL found there may just have rewritten these fields.
    GetDlgItemText(IDC_USER, user);
    GetDlgItemText(IDC_PASSWORD, password);
    GetDlgItemText(IDC_INITIAL_DIRECTORY, directory);
    const bool anonymousBox = IsDlgButtonChecked(IDC_ANONYMOUS) == BST_CHECKED;

    SessionConfiguration& c = m_configuration;
    c.m_hostAddress = host;
    c.m_hostPort = port;
    c.m_useSpecifiedHostPort = port != 21 ? 1 : 0;
    c.m_userName = user;
    c.m_password = password;
    c.m_account.Empty();
    c.m_initialDirectory = directory;
    c.m_useInitialDirectory = directory.IsEmpty() ? 0 : 1;
    // The account is always cleared, so it has to be asked for if the server wants one.
    c.m_promptForAccount = 1;
    if (anonymousBox) {
        c.m_anonymous = 1;
        c.m_promptForUserName = 0;
    } else {
        // An unticked box with user "ftp" still counts as anonymous, while an empty user means a
        // named login whose name is asked for later.
        c.m_anonymous = IsAnonymousUserName(user) ? 1 : 0;
        c.m_promptForUserName = user.IsEmpty() ? 1 : 0;
    }
    c.m_promptForPassword = password.IsEmpty() ? 1 : 0;

    // Reached only on success, so Cancel keeps the host remembered earlier.
    g_lastHost = host;
    g_haveLastHost = true;
    EndDialog(IDOK);
}
