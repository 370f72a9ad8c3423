// The General page of the Global Configuration sheet: default transfer type and overwrite
// action, prompts, anonymous password, download directory and the retry settings.
#include "global_pages.h"

#include <commctrl.h>

#include "config/global_configuration.h"
#include "config/path_utils.h"
#include "framework/ddx.h"
#include "options_dialogs_ids.h"

namespace {

// Spin controls: step 1 at once, 50 after one second, 100 after two, 500 after four.
const UDACCEL kRetryAccel[] = { { 0, 1 }, { 1, 50 }, { 2, 100 }, { 4, 500 } };

}  // namespace

BEGIN_MESSAGE_MAP(GeneralGlobalPage, CPropertyPage)
    ON_BN_CLICKED(IDC_GEN_BROWSE_DOWNLOAD, OnBrowseDownload)
END_MESSAGE_MAP()

GeneralGlobalPage::GeneralGlobalPage(GlobalConfiguration* config) : CPropertyPage(IDD_GLOBAL_GENERAL), m_config(config)
{
    // Stored types 1 and 2 become combo indices 0 and 1; anything else, such as 0 or 7, becomes 2,
    // the prompt entry. kTypes in OnOK is the inverse, so a stored 7 is written back as 0.
    const int type = config->m_transferType;
    m_transferType = type == 1 ? 0 : (type == 2 ? 1 : 2);
    const int action = config->m_overwriteAction;
    // Here the combo index is the stored value itself, so the order of the entries added in
    // OnInitDialog is part of the stored format. A value outside 0-3 falls back to 0, confirm.
    m_overwriteAction = action >= 1 && action <= 3 ? action : 0;
    // Comparing with 0 leaves exactly 0 or 1 for the check boxes; a 2 would stand for a button's
    // indeterminate state.
    m_promptResume = config->m_promptToResumeOnConnect != 0;
    m_promptOnClose = config->m_promptOnClose != 0;
    m_closeOnDisconnect = config->m_closeOnDisconnect != 0;
    m_restoreDirectory = config->m_restoreSessionDirectory != 0;
    m_anonymousPassword = config->m_anonymousPassword.m_value;
    m_downloadDirectory = config->m_defaultDownloadDirectory.m_value;
    // Too large a value is replaced by a default, not clamped: 32000 stays, 40000 becomes 10. The
    // limits here, in the spin ranges and in DoDataExchange must change together.
    m_retryAttempts = config->m_retryAttempts > 32000 ? 10 : static_cast<int>(config->m_retryAttempts);
    m_retryDelay = config->m_retryDelay > 60 ? 5 : static_cast<int>(config->m_retryDelay);
}

BOOL GeneralGlobalPage::OnInitDialog()
{
    // The entries must be in place before the base OnInitDialog at the end, which moves the
    // members into the controls: an index cannot be selected in an empty combo box.
    for (LPCSTR item : { "ASCII", "Binary", "Prompt for type" })
        SendDlgItemMessage(IDC_GEN_TRANSFER_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    for (LPCSTR item : { "Confirm overwrite", "Always overwrite", "Never overwrite", "Overwrite if older" })
        SendDlgItemMessage(IDC_GEN_OVERWRITE_ACTION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendDlgItemMessage(IDC_GEN_RETRY_ATTEMPTS_SPIN, UDM_SETRANGE32, 0, 32000);
    SendDlgItemMessage(IDC_GEN_RETRY_DELAY_SPIN, UDM_SETRANGE32, 0, 60);
    for (int spin : { IDC_GEN_RETRY_ATTEMPTS_SPIN, IDC_GEN_RETRY_DELAY_SPIN })
        SendDlgItemMessage(spin, UDM_SETACCEL, 4, reinterpret_cast<LPARAM>(kRetryAccel));
    return CPropertyPage::OnInitDialog();
}

void GeneralGlobalPage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_GEN_TRANSFER_TYPE, m_transferType);
    DDX_CBIndex(pDX, IDC_GEN_OVERWRITE_ACTION, m_overwriteAction);
    DDX_Check(pDX, IDC_GEN_PROMPT_RESUME, m_promptResume);
    DDX_Check(pDX, IDC_GEN_PROMPT_ON_CLOSE, m_promptOnClose);
    DDX_Check(pDX, IDC_GEN_CLOSE_ON_DISCONNECT, m_closeOnDisconnect);
    DDX_Check(pDX, IDC_GEN_RESTORE_DIRECTORY, m_restoreDirectory);
    DDX_Text(pDX, IDC_GEN_ANONYMOUS_PASSWORD, m_anonymousPassword);
    DDX_Text(pDX, IDC_GEN_DOWNLOAD_DIRECTORY, m_downloadDirectory);
    DDX_Text(pDX, IDC_GEN_RETRY_ATTEMPTS, m_retryAttempts);
    // Each range check directly follows the exchange of its own field, because a failed check
    // returns the focus to the control exchanged last.
    DDV_MinMaxInt(pDX, m_retryAttempts, 0, 32000);
    DDX_Text(pDX, IDC_GEN_RETRY_DELAY, m_retryDelay);
    DDV_MinMaxInt(pDX, m_retryDelay, 0, 60);
}

BOOL GeneralGlobalPage::OnKillActive()
{
    // The base call comes first because it reads the controls into the members; the check below
    // would otherwise see the old directory. An empty directory is accepted unchecked.
    if (!CPropertyPage::OnKillActive())
        return FALSE;
    if (!m_downloadDirectory.IsEmpty()) {
        if (!ValidateDirectory(m_hWnd, m_downloadDirectory)) {
            GotoDlgCtrl(::GetDlgItem(m_hWnd, IDC_GEN_DOWNLOAD_DIRECTORY));
            return FALSE;
        }
        SetDlgItemText(IDC_GEN_DOWNLOAD_DIRECTORY, m_downloadDirectory);  // the check may complete it
    }
    return TRUE;
}

void GeneralGlobalPage::OnOK()
{
    // The members are stored without another exchange, so they must have been refreshed when the
    // page was left. A combo without a selection (-1) is stored as 0.
    static const int kTypes[] = { 1, 2, 0 };
    m_config->m_transferType.Set(kTypes[m_transferType >= 0 && m_transferType <= 2 ? m_transferType : 2]);
    m_config->m_overwriteAction.Set(m_overwriteAction >= 0 && m_overwriteAction <= 3 ? m_overwriteAction : 0);
    m_config->m_promptToResumeOnConnect.Set(m_promptResume);
    m_config->m_promptOnClose.Set(m_promptOnClose);
    m_config->m_closeOnDisconnect.Set(m_closeOnDisconnect);
    m_config->m_restoreSessionDirectory.Set(m_restoreDirectory);
    m_config->m_anonymousPassword.Set(m_anonymousPassword);
    m_config->m_defaultDownloadDirectory.Set(m_downloadDirectory);
    m_config->m_retryAttempts.Set(m_retryAttempts);
    m_config->m_retryDelay.Set(m_retryDelay);
}

void GeneralGlobalPage::OnBrowseDownload()
{
    CString folder;
    // The text on screen may not have reached m_downloadDirectory yet. The choice goes back only
    // to the control; the member gets it at the next exchange.
    GetDlgItemText(IDC_GEN_DOWNLOAD_DIRECTORY, folder);
    if (BrowseForFolder(m_hWnd, "Select a folder to be used as the download directory:", folder))
        SetDlgItemText(IDC_GEN_DOWNLOAD_DIRECTORY, folder);
}
