// The View page of the Global Configuration sheet: what the explorer views show, the initial
// local folder and the size of the log pane.
#include "global_pages.h"

#include <commctrl.h>

#include "config/global_configuration.h"
#include "config/path_utils.h"
#include "framework/ddx.h"
#include "options_dialogs_ids.h"

namespace {

// Each pair is the number of seconds an arrow has been held and the step used from then on: 1 at
// once, 50 after one second, 100 after two. The entry count is passed separately in OnInitDialog
// and must match this table.
const UDACCEL kLogBufferAccel[] = { { 0, 1 }, { 1, 50 }, { 2, 100 } };

}  // namespace

BEGIN_MESSAGE_MAP(ViewGlobalPage, CPropertyPage)
    ON_BN_CLICKED(IDC_VIEW_BROWSE_FOLDER, OnBrowseFolder)
END_MESSAGE_MAP()

ViewGlobalPage::ViewGlobalPage(GlobalConfiguration* config) : CPropertyPage(IDD_GLOBAL_VIEW), m_config(config)
{
    m_hideDotFiles = config->m_hideDotFiles != 0;
    m_pathInTitle = config->m_displayPathInTitleBar != 0;
    m_hideHidden = config->m_hideHiddenFiles != 0;
    m_explorerNames = config->m_displayExplorerFilenames != 0;
    m_attributesColumn = config->m_displayAttributesColumn != 0;
    m_localTime = config->m_displayLocalTimeForRemoteFiles != 0;
    m_initialFolder = config->m_initialLocalFolder.m_value;
    const int size = config->m_logBufferSize;
    // A stored size outside 50 to 5000 is replaced by 500 and not clamped to the nearer limit: 20
    // and 9000 both become 500, while 50 and 5000 are kept. The page thus starts with a number
    // that passes its own range check.
    m_logBufferSize = size >= 50 && size <= 5000 ? size : 500;
}

BOOL ViewGlobalPage::OnInitDialog()
{
    SendDlgItemMessage(IDC_VIEW_LOG_BUFFER_SPIN, UDM_SETRANGE32, 50, 5000);
    SendDlgItemMessage(IDC_VIEW_LOG_BUFFER_SPIN, UDM_SETACCEL, 3, reinterpret_cast<LPARAM>(kLogBufferAccel));
    return CPropertyPage::OnInitDialog();
}

// Moves values both ways between the controls and the members, in the direction pDX gives. OnOK
// stores these members without looking at the controls.
void ViewGlobalPage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_VIEW_HIDE_DOT_FILES, m_hideDotFiles);
    DDX_Check(pDX, IDC_VIEW_PATH_IN_TITLE, m_pathInTitle);
    DDX_Check(pDX, IDC_VIEW_HIDE_HIDDEN, m_hideHidden);
    DDX_Check(pDX, IDC_VIEW_EXPLORER_NAMES, m_explorerNames);
    DDX_Check(pDX, IDC_VIEW_ATTRIBUTES_COLUMN, m_attributesColumn);
    DDX_Check(pDX, IDC_VIEW_LOCAL_TIME, m_localTime);
    DDX_Text(pDX, IDC_VIEW_INITIAL_FOLDER, m_initialFolder);
    DDX_Text(pDX, IDC_VIEW_LOG_BUFFER, m_logBufferSize);
    // Follows the exchange of the same field, so the number tested is the one just read. The
    // limits repeat those of the constructor and of the spin control; change all three together.
    DDV_MinMaxInt(pDX, m_logBufferSize, 50, 5000);
}

BOOL ViewGlobalPage::OnKillActive()
{
    if (!CPropertyPage::OnKillActive())
        return FALSE;
    // An empty folder is accepted without a check. Otherwise ValidateDirectory may prompt, and on
    // failure the focus returns to the field and FALSE keeps the page active.
    if (!m_initialFolder.IsEmpty()) {
        if (!ValidateDirectory(m_hWnd, m_initialFolder)) {
            GotoDlgCtrl(::GetDlgItem(m_hWnd, IDC_VIEW_INITIAL_FOLDER));
            return FALSE;
        }
        // ValidateDirectory may have rewritten the entry, for example "C:" to "C:\", so the field
        // is updated to match the member.
        SetDlgItemText(IDC_VIEW_INITIAL_FOLDER, m_initialFolder);
    }
    return TRUE;
}

void ViewGlobalPage::OnOK()
{
    m_config->m_hideDotFiles.Set(m_hideDotFiles);
    m_config->m_displayPathInTitleBar.Set(m_pathInTitle);
    m_config->m_hideHiddenFiles.Set(m_hideHidden);
    m_config->m_displayExplorerFilenames.Set(m_explorerNames);
    m_config->m_displayAttributesColumn.Set(m_attributesColumn);
    m_config->m_displayLocalTimeForRemoteFiles.Set(m_localTime);
    m_config->m_initialLocalFolder.Set(m_initialFolder);
    m_config->m_logBufferSize.Set(m_logBufferSize);
}

void ViewGlobalPage::OnBrowseFolder()
{
    CString folder;
    // Browsing starts from the text now in the field, which may be newer than m_initialFolder. The
    // result goes back to the field only, and a cancelled dialog changes nothing.
    GetDlgItemText(IDC_VIEW_INITIAL_FOLDER, folder);
    if (BrowseForFolder(m_hWnd, "Select a local folder:", folder))
        SetDlgItemText(IDC_VIEW_INITIAL_FOLDER, folder);
}
