// The Advanced page of the Global Configuration sheet: socket buffer sizes, cache directory,
// behaviour switches and the log file.
#include "global_pages.h"

#include <cstdlib>

#include "config/global_configuration.h"
#include "config/path_utils.h"
#include "framework/commdialogs.h"
#include "framework/ddx.h"
#include "framework/prompt_hook.h"
#include "options_dialogs_ids.h"

namespace {

// Both limits are themselves allowed, and CheckSize also quotes them in its message.
const int kMinBuffer = 1024;
const int kMaxBuffer = 65536;

// A stored size below 1 means the system's default, shown as 8192.
void LoadBufferSize(int stored, int& sized, CString& text)
{
    // The first result is the position of the radio button: 0 for the default, 1 for a given size.
    // A stored -1 gives 0 and "8192"; a stored 16384 gives 1 and "16384".
    sized = stored < 1 ? 0 : 1;
    text.Format("%d", stored < 1 ? 8192 : stored);
}

}  // namespace

// Each button that decides whether a field can be used leads to EnableFields, which works out all
// the fields afresh, so one handler serves them all.
BEGIN_MESSAGE_MAP(AdvancedGlobalPage, CPropertyPage)
    ON_BN_CLICKED(IDC_ADV_RECEIVE_DEFAULT, EnableFields)
    ON_BN_CLICKED(IDC_ADV_RECEIVE_SIZED, EnableFields)
    ON_BN_CLICKED(IDC_ADV_SEND_DEFAULT, EnableFields)
    ON_BN_CLICKED(IDC_ADV_SEND_SIZED, EnableFields)
    ON_BN_CLICKED(IDC_ADV_ENABLE_LOG_FILE, EnableFields)
    ON_BN_CLICKED(IDC_ADV_BROWSE_CACHE, OnBrowseCache)
    ON_BN_CLICKED(IDC_ADV_BROWSE_LOG_FILE, OnBrowseLogFile)
END_MESSAGE_MAP()

AdvancedGlobalPage::AdvancedGlobalPage(GlobalConfiguration* config)
    : CPropertyPage(IDD_GLOBAL_ADVANCED), m_config(config)
{
    // The settings are copied into members, and the configuration stays untouched until OnOK
    // writes them back.
    LoadBufferSize(config->m_receiveBufferSize, m_receiveSized, m_receiveSize);
    LoadBufferSize(config->m_sendBufferSize, m_sendSized, m_sendSize);
    m_cacheDirectory = config->m_cacheDirectory.m_value;
    m_newSessionWizard = config->m_newSessionUsesWizard != 0;
    m_transferLog = config->m_enableTransferLog != 0;
    m_recycleBin = config->m_moveFilesToRecycleBin != 0;
    m_keepAlive = config->m_keepAlive != 0;
    m_pasv = config->m_dataConnectionType == 2;
    m_noServerToServer = config->m_disableServerToServerTransfers != 0;
    m_enableLogFile = config->m_enableLogFile != 0;
    m_logFile = config->m_logFile.m_value;
}

// EnableFields reads the buttons, so it must follow the base call, which puts the stored values
// into the controls.
BOOL AdvancedGlobalPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    EnableFields();
    return TRUE;
}

void AdvancedGlobalPage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    // DDX_Radio takes the first button of a group and exchanges a position, so the default button
    // must come before the sized one in the dialog. The sizes travel as text, and their range is
    // left to CheckSize.
    DDX_Radio(pDX, IDC_ADV_RECEIVE_DEFAULT, m_receiveSized);
    DDX_Text(pDX, IDC_ADV_RECEIVE_SIZE, m_receiveSize);
    DDX_Radio(pDX, IDC_ADV_SEND_DEFAULT, m_sendSized);
    DDX_Text(pDX, IDC_ADV_SEND_SIZE, m_sendSize);
    DDX_Text(pDX, IDC_ADV_CACHE_DIRECTORY, m_cacheDirectory);
    DDX_Check(pDX, IDC_ADV_NEW_SESSION_WIZARD, m_newSessionWizard);
    DDX_Check(pDX, IDC_ADV_TRANSFER_LOG, m_transferLog);
    DDX_Check(pDX, IDC_ADV_RECYCLE_BIN, m_recycleBin);
    DDX_Check(pDX, IDC_ADV_KEEP_ALIVE, m_keepAlive);
    DDX_Check(pDX, IDC_ADV_PASV, m_pasv);
    DDX_Check(pDX, IDC_ADV_NO_SERVER_TO_SERVER, m_noServerToServer);
    DDX_Check(pDX, IDC_ADV_ENABLE_LOG_FILE, m_enableLogFile);
    DDX_Text(pDX, IDC_ADV_LOG_FILE, m_logFile);
}

// Asks the controls and not the members, because a click changes a member only at the next data
// exchange.
void AdvancedGlobalPage::EnableFields()
{
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ADV_RECEIVE_SIZE), IsDlgButtonChecked(IDC_ADV_RECEIVE_SIZED) == BST_CHECKED);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ADV_SEND_SIZE), IsDlgButtonChecked(IDC_ADV_SEND_SIZED) == BST_CHECKED);
    const BOOL log = IsDlgButtonChecked(IDC_ADV_ENABLE_LOG_FILE) == BST_CHECKED;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ADV_LOG_FILE), log);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ADV_BROWSE_LOG_FILE), log);
}

bool AdvancedGlobalPage::CheckSize(int radio, int edit)
{
    // With the default chosen, the size is not used, so its text may be anything.
    if (IsDlgButtonChecked(radio) != BST_CHECKED)
        return true;
    CString text;
    GetDlgItemText(edit, text);
    // Text without a leading number gives 0 and is refused. A number too large for a long is
    // clamped to the largest one and refused as well.
    const long size = std::strtol(text, nullptr, 10);
    if (size >= kMinBuffer && size <= kMaxBuffer)
        return true;
    CString message;
    message.Format("Please enter a buffer size between %d and %d.", kMinBuffer, kMaxBuffer);
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    GotoDlgCtrl(::GetDlgItem(m_hWnd, edit));
    // Selects the whole text so that typing replaces it.
    SendDlgItemMessage(edit, EM_SETSEL, 0, -1);
    return false;
}

// FALSE keeps the user on this page. The base call comes first because the directory check below
// reads m_cacheDirectory, which must already hold the text of the field.
BOOL AdvancedGlobalPage::OnKillActive()
{
    if (!CPropertyPage::OnKillActive())
        return FALSE;
    if (!CheckSize(IDC_ADV_RECEIVE_SIZED, IDC_ADV_RECEIVE_SIZE) || !CheckSize(IDC_ADV_SEND_SIZED, IDC_ADV_SEND_SIZE))
        return FALSE;
    // Also when empty: the cache directory must be usable.
    if (!ValidateDirectory(m_hWnd, m_cacheDirectory)) {
        GotoDlgCtrl(::GetDlgItem(m_hWnd, IDC_ADV_CACHE_DIRECTORY));
        return FALSE;
    }
    // Writes the checked directory back, so the field and the member agree.
    SetDlgItemText(IDC_ADV_CACHE_DIRECTORY, m_cacheDirectory);
    return TRUE;
}

void AdvancedGlobalPage::OnOK()
{
    // The default is stored as -1, which LoadBufferSize turns back into the default choice. The
    // conversion relies on the range check in OnKillActive.
    m_config->m_receiveBufferSize.Set(m_receiveSized == 1 ? std::atoi(m_receiveSize) : -1);
    m_config->m_sendBufferSize.Set(m_sendSized == 1 ? std::atoi(m_sendSize) : -1);
    m_config->m_cacheDirectory.Set(m_cacheDirectory);
    m_config->m_newSessionUsesWizard.Set(m_newSessionWizard);
    m_config->m_enableTransferLog.Set(m_transferLog);
    m_config->m_moveFilesToRecycleBin.Set(m_recycleBin);
    m_config->m_keepAlive.Set(m_keepAlive);
    // Just two values are written: a stored value other than 2 is shown as unchecked and becomes
    // 1.
    m_config->m_dataConnectionType.Set(m_pasv ? 2 : 1);
    m_config->m_disableServerToServerTransfers.Set(m_noServerToServer);
    m_config->m_enableLogFile.Set(m_enableLogFile);  // lasts this run: the key is never saved
    m_config->m_logFile.Set(m_logFile);
}

// Starts from the text now in the field, which may not have reached the member yet. Cancelling
// leaves the field alone.
void AdvancedGlobalPage::OnBrowseCache()
{
    CString folder;
    GetDlgItemText(IDC_ADV_CACHE_DIRECTORY, folder);
    if (BrowseForFolder(m_hWnd, "Select a folder to be used as the cache directory:", folder))
        SetDlgItemText(IDC_ADV_CACHE_DIRECTORY, folder);
}

void AdvancedGlobalPage::OnBrowseLogFile()
{
    CString current, folder, name;
    GetDlgItemText(IDC_ADV_LOG_FILE, current);
    // Only the name is used from the current path; the dialog opens in the download directory,
    // whatever folder the path names.
    SplitPath(current, folder, name);
    CFileDialog dialog(FALSE, nullptr, name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                       "All files (*.*)|*.*||", this);
    dialog.SetTitle("Log File");
    dialog.SetInitialFolder(m_config->m_downloadDirectory.m_value);
    // The choice goes into the field only; the member follows at the next data exchange and the
    // configuration in OnOK.
    if (dialog.DoModal() == IDOK)
        SetDlgItemText(IDC_ADV_LOG_FILE, dialog.GetPathName());
}
