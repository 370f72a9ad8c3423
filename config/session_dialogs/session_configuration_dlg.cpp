// The Session Configuration sheet and its pages: see session_configuration_dlg.h.
#include "session_configuration_dlg.h"

#include <cerrno>
#include <cstdlib>

#include "appcontext/app_context.h"
#include "config/global_configuration.h"
#include "config/path_utils.h"
#include "config/session_database.h"
#include "config/system_utils.h"
#include "framework/prompt_hook.h"
#include "host_fields.h"
#include "session_dialogs_ids.h"

// Carries one SessionConfiguration into property pages and back. The sheet and its pages all refer
// to the caller's record, which must therefore outlive the sheet. Each page fills its controls in
// OnInitDialog, checks them in OnKillActive and copies them to the record in OnOK, which does no
// checking of its own and relies on OnKillActive having passed. The OK button belongs to the sheet
// but depends on the host: the sheet sets it from the record, then the Site page keeps it in step
// with typing.
IMPLEMENT_DYNAMIC(GeneralPage, CPropertyPage)
IMPLEMENT_DYNAMIC(SitePage, CPropertyPage)
IMPLEMENT_DYNAMIC(AdvancedPage, CPropertyPage)
IMPLEMENT_DYNAMIC(SessionConfigurationDlg, CPropertySheet)

const OperatingSystemEntry kOperatingSystems[12] = {
    { "Automatic detect", 0 }, { "UNIX", 1 },   { "VMS", 2 },     { "MSDOS", 4 }, { "MacOS", 5 }, { "Windows NT", 3 },
    { "pSOS", 6 },             { "MVS", 7 },    { "NetWare", 8 }, { "VOS", 9 },   { "VM", 10 },   { "OS/400", 11 },
};

namespace {

// Process-wide: the sheet's caption and the page active when the last sheet closed.
CString g_caption;
// Counts within the sheet that closed: 0 is General in a full sheet, but Site in a quick-connect
// sheet, which has no General page.
UINT g_lastActivePage = 0;

// A password character of 0 turns masking off. The repaint covers text already in the field.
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

// SitePage has a member of the same name that hides this one and calls it with a leading ::. The
// other pages reach it directly.
void Warn(LPCSTR text)
{
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// Works on a copy, so the caller's text keeps its blanks. A text of blanks alone comes back empty,
// which is how a blank host counts as no host.
CString LeadingBlanksCut(CString text)
{
    text.TrimLeft();
    return text;
}

int AddString(HWND combo, LPCSTR text)
{
    return static_cast<int>(::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

}  // namespace

// --- General page ---------------------------------------------------------------------------

GeneralPage::GeneralPage(SessionConfiguration* record) : CPropertyPage(IDD_SESSION_GENERAL), m_record(record) {}

BOOL GeneralPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    SetDlgItemText(IDC_SESSION_NAME, m_record->m_name);
    SetDlgItemText(IDC_DESCRIPTION, m_record->m_description);
    SetDlgItemText(IDC_LOCAL_DIRECTORY, m_record->m_initialLocalDirectory);
    SetDlgItemText(IDC_DOWNLOAD_DIRECTORY, m_record->m_defaultDownloadDirectory);
    return TRUE;
}

BOOL GeneralPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && (id == IDC_BROWSE_LOCAL || id == IDC_BROWSE_DOWNLOAD)) {
        const int field = id == IDC_BROWSE_LOCAL ? IDC_LOCAL_DIRECTORY : IDC_DOWNLOAD_DIRECTORY;
        CString path;
        GetDlgItemText(field, path);
        // The path carries the field's present text in and the chosen folder out. When the call
        // returns false the field keeps what was typed.
        if (BrowseForFolder(m_hWnd,
                            id == IDC_BROWSE_LOCAL ? "Select a folder to be used as the initial local directory:"
                                                   : "Select a folder to be used as the download directory:",
                            path))
            SetDlgItemText(field, path);
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

// Builds the full path the session would have under the new name and looks that path up in the
// database. The name is trimmed in place, so the caller must use the changed string afterwards.
LPCSTR GeneralPage::CheckName(const SessionConfiguration& record, CString& name)
{
    name.Trim();
    if (name.Find('/') >= 0)
        return kSessionNameSlashMessage;
    if (name.IsEmpty())
        return kSessionNameEmptyMessage;
    // The current path is read before the database is opened here: opens are exclusive.
    const CString current = record.m_keyId != 0 ? record.GetSessionPath() : CString();
    SessionDatabase database;
    CString wanted;
    if (record.m_keyId != 0) {
        const int slash = current.ReverseFind('/');
        // Swaps the last part of the path: "/Work/Old" with the name "New" gives "/Work/New". A
        // slash at position 0, or none at all, gives "/New".
        wanted = (slash >= 0 ? current.Left(slash) : CString()) + "/" + name;
    } else {
        // An unsaved record has no path yet, so its folder comes from the parent id, with the root
        // standing in for 0.
        const DWORD parent = record.m_parentKeyId != 0 ? record.m_parentKeyId : database.GetRootId();
        wanted = database.GetItemPath(parent) + "/" + name;
    }
    // A saved session that keeps its name would find itself, so an unchanged path skips the
    // lookup. For an unsaved record current is empty and the lookup is made every time.
    if (wanted != current && database.FindItem(wanted) != 0)
        return kSessionNameUniqueMessage;
    return nullptr;
}

// Returning FALSE keeps the user on this page, with the focus in the field that failed.
BOOL GeneralPage::OnKillActive()
{
    CString name;
    GetDlgItemText(IDC_SESSION_NAME, name);
    if (LPCSTR message = CheckName(*m_record, name)) {
        Warn(message);
        HWND field = ::GetDlgItem(m_hWnd, IDC_SESSION_NAME);
        GotoDlgCtrl(field);
        ::SendMessageA(field, EM_SETSEL, 0, -1);
        return FALSE;
    }
    // Puts the trimmed name in the field, because OnOK reads the field again and not this local
    // string.
    SetDlgItemText(IDC_SESSION_NAME, name);
    for (int id : { IDC_LOCAL_DIRECTORY, IDC_DOWNLOAD_DIRECTORY }) {
        CString directory;
        GetDlgItemText(id, directory);
        // Both folders are optional, so an empty field is accepted without a check.
        if (directory.IsEmpty())
            continue;
        if (!ValidateDirectory(m_hWnd, directory)) {
            GotoDlgCtrl(::GetDlgItem(m_hWnd, id));
            return FALSE;
        }
        SetDlgItemText(id, directory);
    }
    return TRUE;
}

void GeneralPage::OnOK()
{
    GetDlgItemText(IDC_SESSION_NAME, m_record->m_name);
    GetDlgItemText(IDC_DESCRIPTION, m_record->m_description);
    GetDlgItemText(IDC_LOCAL_DIRECTORY, m_record->m_initialLocalDirectory);
    GetDlgItemText(IDC_DOWNLOAD_DIRECTORY, m_record->m_defaultDownloadDirectory);
}

// --- Site page ------------------------------------------------------------------------------

SitePage::SitePage(SessionConfiguration* record) : CPropertyPage(IDD_SESSION_SITE), m_record(record) {}

BOOL SitePage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // Must come before the host field is used: the subclassed control is the source of
    // WM_PASTE_NOTIFY in WindowProc, and OnCommand passes m_host to FocusWentTo.
    m_host.SubclassDlgItem(IDC_HOST, this);
    // Five characters are enough for 65535, but they also admit 99999, so this limit does not
    // replace the check in OnKillActive.
    SendDlgItemMessage(IDC_PORT, EM_LIMITTEXT, 5, 0);
    const SessionConfiguration& r = *m_record;
    SetDlgItemText(IDC_HOST, r.m_hostAddress);
    CString port;
    // A stored port of 0 is shown as 21, the standard FTP port; 2121 is shown as it is.
    port.Format("%hu", static_cast<unsigned short>(r.m_hostPort == 0 ? 21 : r.m_hostPort));
    SetDlgItemText(IDC_PORT, port);
    CheckDlgButton(IDC_ANONYMOUS, r.m_anonymous ? BST_CHECKED : BST_UNCHECKED);
    // Starts with the application's anonymous password; an anonymous record that has a password of
    // its own overrides it. SetUpControls puts this value back whenever the box is ticked.
    m_anonymousPassword = AppAnonymousPassword();
    if (r.m_anonymous && !r.m_password.IsEmpty())
        m_anonymousPassword = r.m_password;
    SetDlgItemText(IDC_USER, r.m_userName);
    SetDlgItemText(IDC_PASSWORD, r.m_anonymous ? m_anonymousPassword : r.m_password);
    SetDlgItemText(IDC_ACCOUNT, r.m_account);
    // The account stays masked for every kind of login; SetUpControls switches the mask of the
    // password only.
    SendDlgItemMessage(IDC_ACCOUNT, EM_SETPASSWORDCHAR, '*', 0);
    SetDlgItemText(IDC_INITIAL_DIRECTORY, r.m_initialDirectory);
    // The fields already hold the record's values, so only the enabling and masking are set. A
    // refill here could blank a stored password or account.
    SetUpControls(false);
    return TRUE;
}

// Brings the login fields in line with the Anonymous box and the password-saving setting. With
// refill false the texts stay untouched; with true they are replaced as well.
void SitePage::SetUpControls(bool refill)
{
    const bool anonymous = IsDlgButtonChecked(IDC_ANONYMOUS) == BST_CHECKED;
    // Disabled password saving affects named logins only; the anonymous password can still be
    // edited.
    const bool noPasswords = !anonymous && IsPasswordSavingDisabled() != 0;
    Enable(m_hWnd, IDC_USER, !anonymous);
    Enable(m_hWnd, IDC_PASSWORD, !noPasswords);
    Enable(m_hWnd, IDC_PASSWORD_LABEL, !noPasswords);
    Enable(m_hWnd, IDC_ACCOUNT, !anonymous && !noPasswords);
    Enable(m_hWnd, IDC_ACCOUNT_LABEL, !anonymous && !noPasswords);
    SetMask(m_hWnd, IDC_PASSWORD, !anonymous);
    if (!refill)
        return;
    if (anonymous) {
        SetDlgItemText(IDC_USER, "anonymous");
        SetDlgItemText(IDC_PASSWORD, m_anonymousPassword);
        SetDlgItemText(IDC_ACCOUNT, "");
    } else if (noPasswords) {
        // The name comes from the record, so a name typed before the box was ticked does not
        // return when it is cleared.
        SetDlgItemText(IDC_USER, m_record->m_userName);
        SetDlgItemText(IDC_PASSWORD, "");
        SetDlgItemText(IDC_ACCOUNT, "");
    } else {
        SetDlgItemText(IDC_USER, m_record->m_userName);
        SetDlgItemText(IDC_PASSWORD, m_record->m_password);
        SetDlgItemText(IDC_ACCOUNT, m_record->m_account);
    }
}

void SitePage::UpdateOkButton()
{
    CString host;
    GetDlgItemText(IDC_HOST, host);
    // The OK button is a child of the sheet, not of this page, so it is reached through the parent
    // window.
    HWND sheet = ::GetParent(m_hWnd);
    if (sheet != nullptr)
        ::EnableWindow(::GetDlgItem(sheet, IDOK), LeadingBlanksCut(host).IsEmpty() ? FALSE : TRUE);
}

void SitePage::Warn(LPCSTR text)
{
    // The message box takes the focus from the host field. Without the flag, the resulting
    // EN_KILLFOCUS would run RecognizeUrl again while the first warning is still up.
    m_warning = true;
    ::Warn(text);
    m_warning = false;
}

bool SitePage::RecognizeUrl()
{
    return ApplyHostFieldUrl(*this, m_anonymousPassword, [this](LPCSTR text) { Warn(text); },
                             [this](const HostFieldUrl& url) {
                                 SetDlgItemText(IDC_USER, url.user);
                                 CheckDlgButton(IDC_ANONYMOUS, url.anonymous ? BST_CHECKED : BST_UNCHECKED);
                                 SetDlgItemText(IDC_PASSWORD, url.password);
                                 // Clears the account so that one entered for an earlier login is
                                 // not kept with the URL's user.
                                 SetDlgItemText(IDC_ACCOUNT, "");
                                 SetDlgItemText(IDC_INITIAL_DIRECTORY, url.path);
                                 // Runs after the box is set, because it reads the box. False
                                 // keeps the user and password just taken from the URL.
                                 SetUpControls(false);
                             });
}

BOOL SitePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == IDC_ANONYMOUS && code == BN_CLICKED) {
        // The box has already changed when the click arrives. If it is now clear, the password
        // field still holds the anonymous password, which is saved here before SetUpControls
        // overwrites it, so ticking the box again brings it back.
        if (IsDlgButtonChecked(IDC_ANONYMOUS) != BST_CHECKED)
            GetDlgItemText(IDC_PASSWORD, m_anonymousPassword);
        SetUpControls(true);
        return TRUE;
    }
    if (id == IDC_HOST && code == EN_CHANGE) {
        UpdateOkButton();
        return TRUE;
    }
    if (id == IDC_HOST && code == EN_KILLFOCUS) {
        HWND sheet = ::GetParent(m_hWnd);
        // Moving to OK leaves the URL to OnKillActive, and moving to Cancel should not raise a
        // warning about text being thrown away.
        if (!m_warning && !FocusWentTo(m_host, sheet, IDOK) && !FocusWentTo(m_host, sheet, IDCANCEL))
            RecognizeUrl();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

LRESULT SitePage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PASTE_NOTIFY && static_cast<int>(wParam) == IDC_HOST) {
        // A pasted URL is taken apart at once, without waiting for the focus to leave the field.
        RecognizeUrl();
        return 0;
    }
    return CPropertyPage::WindowProc(message, wParam, lParam);
}

BOOL SitePage::OnKillActive()
{
    CString host;
    WORD port = 0;
    // RecognizeUrl is handed in because a click on OK skips it when the focus leaves the host
    // field. The host and port returned here are dropped; OnOK reads the controls again.
    if (!CheckHostAndPortFields(*this, [this] { return RecognizeUrl(); }, [this](LPCSTR text) { Warn(text); },
                                host, port))
        return FALSE;
    return TRUE;
}

void SitePage::OnOK()
{
    SessionConfiguration& r = *m_record;
    CString host, portText;
    GetDlgItemText(IDC_HOST, host);
    host.Trim();
    GetDlgItemText(IDC_PORT, portText);
    WORD port = 21;
    // The result is ignored because OnKillActive has already checked the text; port starts at 21
    // for the case where nothing is written to it.
    ReadHostPort(portText, port);
    r.m_hostAddress = host;
    r.m_hostPort = port;
    // Only a port other than 21 counts as specified: 21 stores 0, 2121 stores 1.
    r.m_useSpecifiedHostPort = port != 21 ? 1 : 0;
    GetDlgItemText(IDC_INITIAL_DIRECTORY, r.m_initialDirectory);
    r.m_useInitialDirectory = r.m_initialDirectory.IsEmpty() ? 0 : 1;
    GetDlgItemText(IDC_USER, r.m_userName);
    GetDlgItemText(IDC_PASSWORD, r.m_password);
    GetDlgItemText(IDC_ACCOUNT, r.m_account);
    r.m_anonymous = IsDlgButtonChecked(IDC_ANONYMOUS) == BST_CHECKED ? 1 : 0;
    // Needs m_anonymous from the line above. An empty name asks for a prompt only in a named
    // login, while an empty password or account sets its prompt flag in either kind.
    r.m_promptForUserName = !r.m_anonymous && r.m_userName.IsEmpty() ? 1 : 0;
    r.m_promptForPassword = r.m_password.IsEmpty() ? 1 : 0;
    r.m_promptForAccount = r.m_account.IsEmpty() ? 1 : 0;
}

// --- Advanced page --------------------------------------------------------------------------

AdvancedPage::AdvancedPage(SessionConfiguration* record) : CPropertyPage(IDD_SESSION_ADVANCED), m_record(record) {}

BOOL AdvancedPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    const SessionConfiguration& r = *m_record;

    HWND systems = ::GetDlgItem(m_hWnd, IDC_OPERATING_SYSTEM);
    // A code missing from the table leaves row 0, "Automatic detect", selected.
    int selected = 0;
    // Rows must stay in table order, since OnOK uses the selected row as an index. Row and code
    // differ: "Windows NT" is row 5 with code 3.
    for (int i = 0; i < 12; ++i) {
        AddString(systems, kOperatingSystems[i].text);
        if (kOperatingSystems[i].code == r.m_operatingSystem)
            selected = i;
    }
    ::SendMessageA(systems, CB_SETCURSEL, selected, 0);

    HWND zones = ::GetDlgItem(m_hWnd, IDC_TIME_ZONE);
    AddString(zones, "Automatic detect");
    for (int i = 0; i < m_zones.GetCount(); ++i)
        AddString(zones, m_zones.GetDisplayName(i));
    // Row 0 is "Automatic detect", so zones sit one row lower than in the table: zone 4 is row 5,
    // and an empty name gives -1 + 1 = 0.
    const int zone = r.m_timeZone.IsEmpty() ? -1 : m_zones.FindIndexByName(r.m_timeZone);
    ::SendMessageA(zones, CB_SETCURSEL, zone + 1, 0);

    HWND conversion = ::GetDlgItem(m_hWnd, IDC_FILENAME_CONVERSION);
    for (LPCSTR text : { "Preserve case", "Uppercase", "Lowercase" })
        AddString(conversion, text);
    ::SendMessageA(conversion, CB_SETCURSEL, r.m_fileSystemCase >= 0 && r.m_fileSystemCase <= 2 ? r.m_fileSystemCase : 0, 0);

    CheckDlgButton(IDC_ALL_ENTRIES, (r.m_listOptions & 1) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_LONG_FORMAT, (r.m_listOptions & 512) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_RESOLVE_LINKS, (r.m_listOptions & 1024) ? BST_CHECKED : BST_UNCHECKED);
    // The third state means the record has no connection type of its own. Otherwise type 2 is
    // checked and other types are unchecked.
    CheckDlgButton(IDC_PASV, !r.m_useDataConnectionType      ? BST_INDETERMINATE
                             : r.m_dataConnectionType == 2 ? BST_CHECKED
                                                           : BST_UNCHECKED);
    SetDlgItemText(IDC_FILE_CREATION_MASK, r.m_fileCreationMask);
    return TRUE;
}

LPCSTR AdvancedPage::CheckMask(const CString& mask)
{
    if (mask.IsEmpty())
        return nullptr;
    // Must precede strtoul, which would skip leading blanks, accept a sign and stop quietly at the
    // first bad character.
    for (int i = 0; i < mask.GetLength(); ++i) {
        if (mask[i] < '0' || mask[i] > '7')
            return "Invalid octal digit used in file creation mask.";
    }
    // strtoul sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // taken for a new one.
    errno = 0;
    const unsigned long value = strtoul(mask, nullptr, 8);
    if (errno == ERANGE || value > 0xFFFFFFFFul)
        return "Value out of range in file creation mask.";
    // The limit is 512: "777" is 511 and passes, "1000" is 512 and is refused.
    if (value >= 0777 + 1)
        return "Invalid mask value in file creation mask.";
    return nullptr;
}

BOOL AdvancedPage::OnKillActive()
{
    CString mask;
    GetDlgItemText(IDC_FILE_CREATION_MASK, mask);
    if (LPCSTR message = CheckMask(mask)) {
        Warn(message);
        HWND field = ::GetDlgItem(m_hWnd, IDC_FILE_CREATION_MASK);
        GotoDlgCtrl(field);
        ::SendMessageA(field, EM_SETSEL, 0, -1);
        return FALSE;
    }
    return TRUE;
}

void AdvancedPage::OnOK()
{
    SessionConfiguration& r = *m_record;
    const int system = static_cast<int>(SendDlgItemMessage(IDC_OPERATING_SYSTEM, CB_GETCURSEL));
    // CB_GETCURSEL gives -1 when nothing is selected; that falls back to code 0, automatic
    // detection.
    r.m_operatingSystem = system >= 0 && system < 12 ? kOperatingSystems[system].code : 0;
    const int zone = static_cast<int>(SendDlgItemMessage(IDC_TIME_ZONE, CB_GETCURSEL));
    // Undoes the shift by one from OnInitDialog: row 5 reads zone 4, and row 0 stores an empty
    // name.
    r.m_timeZone = zone >= 1 && m_zones.GetName(zone - 1) != nullptr ? CString(m_zones.GetName(zone - 1)) : CString();
    const int conversion = static_cast<int>(SendDlgItemMessage(IDC_FILENAME_CONVERSION, CB_GETCURSEL));
    r.m_fileSystemCase = conversion >= 0 && conversion <= 2 ? conversion : 0;
    // Builds the value afresh from the three boxes: all entries with resolved links gives 1 + 1024
    // = 1025.
    r.m_listOptions = (IsDlgButtonChecked(IDC_ALL_ENTRIES) == BST_CHECKED ? 1 : 0)
                      | (IsDlgButtonChecked(IDC_LONG_FORMAT) == BST_CHECKED ? 512 : 0)
                      | (IsDlgButtonChecked(IDC_RESOLVE_LINKS) == BST_CHECKED ? 1024 : 0);
    switch (IsDlgButtonChecked(IDC_PASV)) {
    case BST_UNCHECKED:
        r.m_useDataConnectionType = 1;
        r.m_dataConnectionType = 1;
        break;
    case BST_CHECKED:
        r.m_useDataConnectionType = 1;
        r.m_dataConnectionType = 2;
        break;
    default: {
        r.m_useDataConnectionType = 0;
        GlobalConfiguration* global = AppGlobalConfiguration();
        // The record still gets a usable type when it follows the global setting: the global one,
        // or 2 if there is no global configuration.
        r.m_dataConnectionType = global != nullptr ? static_cast<int>(global->m_dataConnectionType) : 2;
        break;
    }
    }
    GetDlgItemText(IDC_FILE_CREATION_MASK, r.m_fileCreationMask);
}

// --- The sheet ------------------------------------------------------------------------------

SessionConfigurationDlg::SessionConfigurationDlg(SessionConfiguration& record, LPCSTR title, CWnd* pParent,
                                                 UINT startPage)
    : m_record(record), m_general(&record), m_site(&record), m_advanced(&record)
{
    g_caption = CaptionFor(record, title);
    if (!record.m_quickConnect)
        AddPage(&m_general);
    AddPage(&m_site);
    AddPage(&m_advanced);
    // The pages must be added first, because the start page is checked against their count: page 2
    // in a two-page quick-connect sheet becomes 0.
    Construct(static_cast<LPCSTR>(g_caption), pParent, startPage < static_cast<UINT>(GetPageCount()) ? startPage : 0);
    // With no Apply button, the pages write the record only when the sheet is confirmed with OK.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    m_psh.dwFlags &= ~static_cast<DWORD>(PSH_HASHELP);
}

CString SessionConfigurationDlg::CaptionFor(const SessionConfiguration& record, LPCSTR title)
{
    CString caption = "Session Configuration";
    if (record.m_quickConnect)
        caption += " - <Quick Connect>";
    else if (title != nullptr && *title != '\0')
        caption += CString(" - ") + title;
    return caption;
}

UINT SessionConfigurationDlg::LastActivePage()
{
    return g_lastActivePage;
}

BOOL SessionConfigurationDlg::OnInitDialog()
{
    // The Site page may not exist yet when the sheet opens on another page, so the first state of
    // OK comes from the record's host.
    const BOOL result = CPropertySheet::OnInitDialog();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), LeadingBlanksCut(m_record.m_hostAddress).IsEmpty() ? FALSE : TRUE);
    return result;
}

INT_PTR SessionConfigurationDlg::DoModal()
{
    const INT_PTR result = CPropertySheet::DoModal();
    const int active = GetActiveIndex();
    // Remembered whatever the result, so a cancelled sheet counts too; a negative index leaves the
    // earlier value.
    if (active >= 0)
        g_lastActivePage = static_cast<UINT>(active);
    return result;
}
