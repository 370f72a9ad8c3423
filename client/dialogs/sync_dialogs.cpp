// QuickSynchronizeDialog and ManualUploadDialog (see sync_dialogs.h).
#include "sync_dialogs.h"

#include "config/path_utils.h"
#include "config/session_configuration.h"
#include "config/session_database.h"
#include "config/session_dialogs/connect_dialog.h"
#include "framework/commdialogs.h"
#include "framework/prompt_hook.h"
#include "resource.h"

namespace {

// Runs two dialogs, one for the first task of a synchronize profile and one for a single upload.
// Each copies its members into the controls in OnInitDialog, and the browse handlers change only
// the controls. OnOK checks the entered text and stores it in the members just before the base
// class closes the dialog, so a refused entry changes nothing and keeps the dialog open.
bool PathExists(const CString& path)
{
    return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// --- Quick Synchronize -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(QuickSynchronizeDialog, CDialog)
    ON_BN_CLICKED(IDC_QS_BROWSE_LOCAL, OnBrowseLocal)
    ON_BN_CLICKED(IDC_QS_BROWSE_SESSION, OnBrowseSession)
END_MESSAGE_MAP()

QuickSynchronizeDialog::QuickSynchronizeDialog(SynchronizeProfile& profile, CWnd* pParent)
    : CDialog(IDD_QUICK_SYNCHRONIZE, pParent), m_profile(profile)
{
}

// Makes sure the profile has a first task with one source and one target, which OnOK later indexes
// without checking. These additions stay in m_profile even if the user cancels.
BOOL QuickSynchronizeDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The direction constants serve as list indexes here and in OnOK, so the order of these
    // entries must match them.
    for (const char* entry : { "Upload only", "Download only", "Mirror" })
        SendDlgItemMessage(IDC_QS_DIRECTION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    if (m_profile.m_items.GetSize() == 0) {
        SynchronizeItem task;
        task.m_name = "Task 1";
        m_profile.m_items.Add(task);
    }
    SynchronizeItem& task = m_profile.m_items[0];
    if (task.m_sources.GetSize() == 0)
        task.m_sources.Add(SynchronizeSource());
    if (task.m_targets.GetSize() == 0)
        task.m_targets.Add(SynchronizeTarget());
    const SynchronizeSource& source = task.m_sources[0];
    const SynchronizeTarget& target = task.m_targets[0];
    CheckDlgButton(IDC_QS_SUBDIRECTORIES, source.m_includeSubdirectories ? BST_CHECKED : BST_UNCHECKED);
    int direction;
    // Direction is not stored as such: type 0 with a session path on the source means download,
    // type 0 without one means upload, and any other type shows as Mirror. For a download the
    // local path is therefore the target's.
    if (task.m_type == 0 && !source.m_sessionPath.IsEmpty()) {
        direction = kDownloadOnly;
        SetDlgItemText(IDC_QS_LOCAL_PATH, target.m_fileObjectPath);
        SetDlgItemText(IDC_QS_SESSION, source.m_sessionPath);
        SetDlgItemText(IDC_QS_REMOTE_PATH, source.m_fileObjectPath);
    } else {
        direction = task.m_type == 0 ? kUploadOnly : kMirror;
        SetDlgItemText(IDC_QS_LOCAL_PATH, source.m_fileObjectPath);
        SetDlgItemText(IDC_QS_SESSION, target.m_sessionPath);
        SetDlgItemText(IDC_QS_REMOTE_PATH, target.m_fileObjectPath);
    }
    SendDlgItemMessage(IDC_QS_DIRECTION, CB_SETCURSEL, static_cast<WPARAM>(direction), 0);
    return TRUE;
}

// Moves the focus to the field at fault once the message is closed.
BOOL QuickSynchronizeDialog::Refuse(LPCSTR message, int field)
{
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    GotoDlgCtrl(::GetDlgItem(m_hWnd, field));
    return FALSE;
}

void QuickSynchronizeDialog::OnOK()
{
    CString local, session, remote;
    GetDlgItemText(IDC_QS_LOCAL_PATH, local);
    GetDlgItemText(IDC_QS_SESSION, session);
    GetDlgItemText(IDC_QS_REMOTE_PATH, remote);
    if (local.IsEmpty()) {
        Refuse("Empty local path.\n\nPlease enter a valid local path.", IDC_QS_LOCAL_PATH);
        return;
    }
    if (session.IsEmpty()) {
        Refuse("Empty session path.\n\nPlease enter a valid session path.", IDC_QS_SESSION);
        return;
    }
    if (remote.IsEmpty()) {
        Refuse("Empty remote directory.\n\nPlease enter a valid remote directory.", IDC_QS_REMOTE_PATH);
        return;
    }
    // Files pass as well as folders, since only existence is tested.
    if (!PathExists(local)) {
        Refuse("Local item path is invalid.\n\nPlease enter a valid file path or directory.", IDC_QS_LOCAL_PATH);
        return;
    }
    // The inner scope destroys the database object before a message box can wait on the user. A
    // database that cannot be used is reported like an unknown session.
    bool known;
    {
        SessionDatabase database;
        known = database.IsUsable() && database.FindItem(session) != 0;
    }
    if (!known) {
        Refuse("Session path is invalid.\n\nPlease enter a valid session path.", IDC_QS_SESSION);
        return;
    }

    SynchronizeItem& task = m_profile.m_items[0];
    SynchronizeSource& source = task.m_sources[0];
    SynchronizeTarget& target = task.m_targets[0];
    source.m_includeSubdirectories = IsDlgButtonChecked(IDC_QS_SUBDIRECTORIES) == BST_CHECKED ? 1 : 0;
    const int direction = static_cast<int>(SendDlgItemMessage(IDC_QS_DIRECTION, CB_GETCURSEL));
    // The session path on the local side is emptied because OnInitDialog tells a download from an
    // upload by it; a leftover would reopen an upload as a download.
    if (direction == kDownloadOnly) {
        task.m_type = 0;
        source.m_sessionPath = session;
        source.m_fileObjectPath = remote;
        target.m_sessionPath.Empty();
        target.m_fileObjectPath = local;
    } else {
        // Mirror is stored as 2. No selection (CB_ERR, -1) also lands here and is stored as an
        // upload.
        task.m_type = direction == kMirror ? 2 : 0;
        source.m_sessionPath.Empty();
        source.m_fileObjectPath = local;
        target.m_sessionPath = session;
        target.m_fileObjectPath = remote;
    }
    CDialog::OnOK();
}

void QuickSynchronizeDialog::OnBrowseLocal()
{
    CString folder;
    GetDlgItemText(IDC_QS_LOCAL_PATH, folder);
    // The field is rewritten only when a folder was chosen, but gets the focus either way.
    if (BrowseForFolder(m_hWnd, "Select the local directory path:", folder))
        SetDlgItemText(IDC_QS_LOCAL_PATH, folder);
    GotoDlgCtrl(::GetDlgItem(m_hWnd, IDC_QS_LOCAL_PATH));
}

void QuickSynchronizeDialog::OnBrowseSession()
{
    CString path;
    GetDlgItemText(IDC_QS_SESSION, path);
    // The picker works on this temporary configuration, from which only the session path is taken.
    SessionConfiguration chosen(0);
    ConnectDialog picker(chosen, this);
    picker.SetPickMode(path, TRUE);
    if (picker.DoModal() == IDOK) {
        SetDlgItemText(IDC_QS_SESSION, chosen.GetSessionPath());
        GotoDlgCtrl(::GetDlgItem(m_hWnd, IDC_QS_SESSION));
    }
}

// --- Manual Upload -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(ManualUploadDialog, CDialog)
    ON_BN_CLICKED(IDC_MU_BROWSE, OnBrowse)
END_MESSAGE_MAP()

ManualUploadDialog::ManualUploadDialog(CString& remoteName, CString& localPath, int& transferType, CWnd* pParent)
    : CDialog(IDD_MANUAL_UPLOAD, pParent), m_remoteName(remoteName), m_localPath(localPath),
      m_transferType(transferType)
{
}

BOOL ManualUploadDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const char* entry : { "Use default transfer types", "ASCII", "Binary" })
        SendDlgItemMessage(IDC_MU_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    // Values other than 1 and 2 select the default entry, including the -1 that OnOK stores for
    // it.
    const int selection = m_transferType == 1 ? 1 : (m_transferType == 2 ? 2 : 0);
    SendDlgItemMessage(IDC_MU_TYPE, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
    SetDlgItemText(IDC_MU_LOCAL, m_localPath);
    SetDlgItemText(IDC_MU_REMOTE, m_remoteName);
    return TRUE;
}

void ManualUploadDialog::OnOK()
{
    CString local, remote;
    GetDlgItemText(IDC_MU_LOCAL, local);
    GetDlgItemText(IDC_MU_REMOTE, remote);
    CString folder, name;
    // The split only validates the text and shows whether it has a name part; the folder is not
    // used further.
    if (!SplitFileDialogPath(local, folder, name)) {
        AfxMessageBox("Invalid local path specified.", MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(::GetDlgItem(m_hWnd, IDC_MU_LOCAL));
        return;
    }
    // Without a name part the existence test is skipped. With one, the path must be an existing
    // file: a missing path and a directory are both refused.
    if (!name.IsEmpty()) {
        const DWORD attributes = ::GetFileAttributesA(local);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            AfxMessageBox("Invalid filename.", MB_OK | MB_ICONEXCLAMATION);
            GotoDlgCtrl(::GetDlgItem(m_hWnd, IDC_MU_LOCAL));
            return;
        }
    }
    const int selection = static_cast<int>(SendDlgItemMessage(IDC_MU_TYPE, CB_GETCURSEL));
    // List index and stored value differ for the first entry: index 0, or no selection, becomes
    // -1.
    m_transferType = selection == 1 ? 1 : (selection == 2 ? 2 : -1);
    m_localPath = local;
    m_remoteName = remote;
    CDialog::OnOK();
}

void ManualUploadDialog::OnBrowse()
{
    // The dialog accepts existing files only, but the field can still be edited by hand, so OnOK
    // checks again.
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, "All files (*.*)|*.*||", this);
    dialog.m_ofn.lpstrTitle = "Upload File";
    if (dialog.DoModal() == IDOK)
        SetDlgItemText(IDC_MU_LOCAL, dialog.GetPathName());
}
