// The Firewall page of the Global Configuration sheet: the firewall kind (three settings behind
// one list), address, port, login, and the domains that bypass the firewall.
#include "global_pages.h"

#include <commctrl.h>

#include <cstdlib>

#include "config/global_configuration.h"
#include "framework/prompt_hook.h"
#include "options_dialogs_ids.h"

// Maps three stored firewall settings to one choice in a list and back, and edits all settings on
// copies. A row number in this table is also the combo box entry and the value of m_kind, so the
// table, the entries and FirewallKindIndex must keep the same order. The constructor copies the
// configuration, OnInitDialog shows the copies, OnKillActive reads the controls back and checks
// them, and OnOK stores the result. OnOK reads no control itself, so it depends on that earlier
// read.
const FirewallKind kFirewallKinds[9] = {
    { "None", 0, 0, -1, 0, false },
    { "SOCKS version 4", 1, 1, 4, 1080, false },
    { "SOCKS version 5 (no authentication)", 1, 1, 5, 1080, false },
    { "SOCKS version 5 (username/password)", 1, 1, 6, 1080, true },
    { "OPEN host", 1, 2, -1, 21, false },
    { "USER user@host:port", 1, 3, -1, 21, false },
    { "USER user@host port", 1, 4, -1, 21, false },
    { "USER user@host port (with login)", 1, 5, -1, 21, true },
    { "USER user@host login", 1, 6, -1, 21, true },
};

// Finds the table row for stored settings. Type 1 covers three rows told apart by version: 4 gives
// row 1, 5 gives row 2, and anything else, such as the table's own 6, gives row 3.
int FirewallKindIndex(int type, int version)
{
    if (type == 1)
        return version == 4 ? 1 : (version == 5 ? 2 : 3);
    // Types 2 to 6 follow in order from row 4, so type 3 gives row 5.
    if (type >= 2 && type <= 6)
        return type + 2;
    // Type 0 and unknown types become None, which keeps the result a valid row number.
    return 0;
}

BEGIN_MESSAGE_MAP(FirewallGlobalPage, CPropertyPage)
    ON_CONTROL(CBN_SELCHANGE, IDC_FW_KIND, OnKindChanged)
    ON_BN_CLICKED(IDC_FW_ADD, OnAdd)
    ON_BN_CLICKED(IDC_FW_REMOVE, OnRemove)
    ON_BN_CLICKED(IDC_FW_EDIT, OnEdit)
    ON_NOTIFY(LVN_BEGINLABELEDITA, IDC_FW_EXCLUSIONS, OnBeginLabelEdit)
    ON_NOTIFY(LVN_ENDLABELEDITA, IDC_FW_EXCLUSIONS, OnEndLabelEdit)
END_MESSAGE_MAP()

FirewallGlobalPage::FirewallGlobalPage(GlobalConfiguration* config)
    : CPropertyPage(IDD_GLOBAL_FIREWALL), m_config(config)
{
    // config must not be null: it is read here, and OnOK writes through the kept pointer.
    m_kind = FirewallKindIndex(config->m_firewallType, config->m_firewallVersion);
    m_address = config->m_firewallAddress.m_value;
    m_port.Format("%u", static_cast<unsigned>(config->m_firewallPort.m_value));
    m_user = config->m_firewallUser.m_value;
    m_password = config->m_firewallPassword.m_value;
    for (INT_PTR i = 0; i < config->m_firewallDomainExclusionList.m_entries.GetSize(); ++i)
        m_exclusions.push_back(config->m_firewallDomainExclusionList.m_entries.GetAt(i));
}

BOOL FirewallGlobalPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    for (const FirewallKind& kind : kFirewallKinds)
        SendDlgItemMessage(IDC_FW_KIND, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind.text));
    // CB_SETCURSEL sends no CBN_SELCHANGE, so OnKindChanged does not replace the stored port with
    // the default.
    SendDlgItemMessage(IDC_FW_KIND, CB_SETCURSEL, static_cast<WPARAM>(m_kind));
    // Five digits hold 65535 but also 99999, so OnKillActive still checks the range.
    SendDlgItemMessage(IDC_FW_PORT, EM_LIMITTEXT, 5);
    SetDlgItemText(IDC_FW_ADDRESS, m_address);
    SetDlgItemText(IDC_FW_PORT, m_port);
    SetDlgItemText(IDC_FW_USER, m_user);
    SetDlgItemText(IDC_FW_PASSWORD, m_password);

    HWND list = List();
    RECT client;
    ::GetClientRect(list, &client);
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<LPSTR>("Domain Mask");
    column.cx = client.right * 7 / 8;
    ::SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    for (size_t i = 0; i < m_exclusions.size(); ++i) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(m_exclusions[i]));
        ::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    // Edit and Remove act on the focused row, so one gets the focus from the start.
    if (!m_exclusions.empty())
        ListView_SetItemState(list, 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    EnableFields();
    return TRUE;
}

void FirewallGlobalPage::EnableFields()
{
    // The index is not checked here; FirewallKindIndex and OnKindChanged keep m_kind within 0 to
    // 8.
    const FirewallKind& kind = kFirewallKinds[m_kind];
    const BOOL any = m_kind != 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FW_ADDRESS), any);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FW_PORT), any);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FW_USER), kind.loginRequired);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FW_PASSWORD), kind.loginRequired);
}

void FirewallGlobalPage::OnKindChanged()
{
    const int selection = static_cast<int>(SendDlgItemMessage(IDC_FW_KIND, CB_GETCURSEL));
    // CB_GETCURSEL gives -1 when nothing is selected; the former kind then stays.
    if (selection < 0 || selection >= 9)
        return;
    m_kind = selection;
    // The default replaces whatever port was there: SOCKS version 4 puts in 1080, OPEN host 21.
    // None has 0, which leaves the field blank.
    CString port;
    if (kFirewallKinds[m_kind].defaultPort != 0)
        port.Format("%d", kFirewallKinds[m_kind].defaultPort);
    SetDlgItemText(IDC_FW_PORT, port);
    EnableFields();
}

// The kind is not read, since OnKindChanged keeps it current. The masks are cleared and collected
// again from the rows, so repeated calls add no duplicates.
void FirewallGlobalPage::ReadFields()
{
    GetDlgItemText(IDC_FW_ADDRESS, m_address);
    GetDlgItemText(IDC_FW_PORT, m_port);
    GetDlgItemText(IDC_FW_USER, m_user);
    GetDlgItemText(IDC_FW_PASSWORD, m_password);
    m_exclusions.clear();
    HWND list = List();
    const int count = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // The control copies at most 1023 characters and a terminating null, so a longer mask is
        // cut.
        char text[1024] = "";
        LVITEMA item = {};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ::SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        m_exclusions.push_back(text);
    }
}

// FALSE keeps the user on this page, with the focus in the field that failed. The trimmed address
// is written back first, so the user sees what is checked and an address of blanks counts as
// empty.
BOOL FirewallGlobalPage::OnKillActive()
{
    ReadFields();
    const UINT warn = MB_OK | MB_ICONEXCLAMATION;
    m_address.Trim();
    SetDlgItemText(IDC_FW_ADDRESS, m_address);
    if (m_kind != 0) {
        if (m_address.IsEmpty()) {
            AfxMessageBox("You must fill in the firewall address field with a hostname or IP address.", warn);
            GotoDlgCtrl(::GetDlgItem(m_hWnd, IDC_FW_ADDRESS));
            return FALSE;
        }
        // Blank text converts to 0 and so fails the range check, as does 65536.
        const long port = std::strtol(m_port, nullptr, 10);
        if (port < 1 || port > 65535) {
            AfxMessageBox("The firewall port must be between 1 and 65535.", warn);
            GotoDlgCtrl(::GetDlgItem(m_hWnd, IDC_FW_PORT));
            return FALSE;
        }
    }
    // True for rows 3, 7 and 8. For the others the login fields are disabled, so their content is
    // not checked.
    if (kFirewallKinds[m_kind].loginRequired) {
        if (m_user.IsEmpty()) {
            AfxMessageBox("You must fill in the user field with a valid firewall login ID.", warn);
            GotoDlgCtrl(::GetDlgItem(m_hWnd, IDC_FW_USER));
            return FALSE;
        }
        if (m_password.IsEmpty()) {
            AfxMessageBox("You must fill in the password field with a valid password.", warn);
            GotoDlgCtrl(::GetDlgItem(m_hWnd, IDC_FW_PASSWORD));
            return FALSE;
        }
    }
    return TRUE;
}

void FirewallGlobalPage::OnOK()
{
    const FirewallKind& kind = kFirewallKinds[m_kind];
    m_config->m_firewallAddress.Set(m_address);
    // A blank port, as choosing None leaves it, is stored as 0.
    m_config->m_firewallPort.Set(static_cast<int>(std::strtoul(m_port, nullptr, 10)));
    m_config->m_firewallUser.Set(m_user);
    m_config->m_firewallPassword.Set(m_password);
    // These three values come from the table row, and FirewallKindIndex finds that row again: row
    // 3 stores type 1 and version 6, which lead back to 3.
    m_config->m_useFirewall.Set(kind.useFirewall);
    m_config->m_firewallType.Set(kind.type);
    m_config->m_firewallVersion.Set(kind.version);
    CStringArray& entries = m_config->m_firewallDomainExclusionList.m_entries;
    // Without this the former masks would stay in front of the edited ones.
    entries.RemoveAll();
    for (const CString& entry : m_exclusions)
        entries.Add(entry);
}

// Appends a placeholder row and opens it for typing. A list view must have the keyboard focus
// before it gets LVM_EDITLABELA, hence SetFocus first. m_exclusions learns of the row in
// ReadFields.
void FirewallGlobalPage::OnAdd()
{
    HWND list = List();
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<LPSTR>("*");
    const int index = static_cast<int>(::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (index < 0)
        return;
    ::SetFocus(list);
    ListView_SetItemState(list, index, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    ::SendMessageA(list, LVM_EDITLABELA, static_cast<WPARAM>(index), 0);
}

void FirewallGlobalPage::OnRemove()
{
    HWND list = List();
    const int focused = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
    if (focused < 0)
        return;
    ListView_DeleteItem(list, focused);
    const int count = ListView_GetItemCount(list);
    if (count == 0)
        return;
    // count is taken after the deletion. With four rows, removing row 3 leaves 3 and selects row
    // 2; removing row 1 selects the row that moved up to 1.
    const int next = focused < count ? focused : count - 1;
    ListView_SetItemState(list, next, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
}

void FirewallGlobalPage::OnEdit()
{
    HWND list = List();
    // The list remembers its focused row while the keyboard focus is on the button, so the click
    // still finds it.
    const int focused = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
    if (focused < 0)
        return;
    ::SetFocus(list);
    ::SendMessageA(list, LVM_EDITLABELA, static_cast<WPARAM>(focused), 0);
}

void FirewallGlobalPage::OnBeginLabelEdit(NMHDR*, LRESULT* result)
{
    *result = FALSE;  // always allowed
}

// TRUE makes the control take the new text, FALSE keeps the former one. Empty text is refused, so
// an edit cannot leave a blank mask.
void FirewallGlobalPage::OnEndLabelEdit(NMHDR* header, LRESULT* result)
{
    const auto* info = reinterpret_cast<const NMLVDISPINFOA*>(header);
    // Null text: the edit was cancelled, the entry stays.
    *result = info->item.pszText != nullptr && info->item.pszText[0] != '\0';
}
