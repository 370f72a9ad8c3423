// The remote command dialogs (see remote_command_dialogs.h).
#include "remote_command_dialogs.h"

#include "config/file_type_record.h"
#include "config/mime_type_manager.h"
#include "config/path_utils.h"
#include "config/text_utils.h"
#include "framework/dc.h"
#include "framework/ddx.h"
#include "framework/prompt_hook.h"
#include "ftp/fileobject.h"
#include "ftp/line_splitter.h"
#include "dialog_util.h"
#include "options_dialogs_ids.h"

namespace {

// Asks for the details of remote commands and of opening remote files, and hands the answers back
// through pointers the caller owns. Plain input fields are tied to the caller's string in
// DoDataExchange, while the dialogs with choices write their results just before EndDialog.
// CurrentDirectoryDialog is the base of the change, create, delete and rename dialogs, and its
// FillItemNames lists the selected items. Local items can be named only after
// SetLocalFindDataReader has installed a reader, which is shared by the whole program.
LocalFindDataReader& LocalReader()
{
    static LocalFindDataReader reader;
    return reader;
}

}  // namespace

// Replaces the reader for every list filled from now on; with an empty one, lists of local items
// stay empty.
void SetLocalFindDataReader(LocalFindDataReader reader)
{
    LocalReader() = std::move(reader);
}

// --- CurrentDirectoryDialog -------------------------------------------------------------------------

CurrentDirectoryDialog::CurrentDirectoryDialog(UINT templateId, LPCSTR currentDirectory, CWnd* parent)
    : CDialog(templateId, parent), m_currentDirectory(currentDirectory)
{
}

// A derived dialog with its own OnInitDialog must call this one, or the current directory stays
// blank.
BOOL CurrentDirectoryDialog::OnInitDialog()
{
    const BOOL result = CDialog::OnInitDialog();
    SetCompactedPath(*this, IDC_CMD_CURRENT_DIRECTORY, m_currentDirectory);
    return result;
}

// The items are untyped pointers, and remote alone decides how they are read: as FileObject when
// set, otherwise by the installed reader. A flag that does not match the array would make the cast
// wrong. Null items and items that cannot be read are left out, so a row number need not equal the
// array index.
void CurrentDirectoryDialog::FillItemNames(int listId, const CPtrArray& items, BOOL remote)
{
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        void* item = items.GetAt(i);
        if (item == nullptr)
            continue;
        // Cleared for each item, so no name from the item before can remain.
        WIN32_FIND_DATAA data = {};
        bool read = false;
        if (remote)
            read = FileObjectToFindData(*static_cast<const FileObject*>(item), data) != FALSE;
        else if (LocalReader())
            read = LocalReader()(item, data);
        if (read)
            SendDlgItemMessage(listId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(data.cFileName));
    }
    // On an empty list this only returns an error and selects nothing.
    SendDlgItemMessage(listId, LB_SETCURSEL, 0);
}

// --- Change and create directory ---------------------------------------------------------------------

ChangeDirectoryDialog::ChangeDirectoryDialog(LPCSTR currentDirectory, CString* directoryName, CWnd* parent)
    : CurrentDirectoryDialog(IDD_CHANGE_DIRECTORY, currentDirectory, parent), m_directoryName(directoryName)
{
}

void ChangeDirectoryDialog::DoDataExchange(CDataExchange* pDX)
{
    // Works on the caller's string itself: its text is shown at the start and replaced when the
    // fields are read back. The pointer must be valid for as long as the dialog runs.
    DDX_Text(pDX, IDC_CMD_DIRECTORY_NAME, *m_directoryName);
}

CreateDirectoryDialog::CreateDirectoryDialog(LPCSTR currentDirectory, CString* newName, CWnd* parent)
    : CurrentDirectoryDialog(IDD_CREATE_DIRECTORY, currentDirectory, parent), m_newName(newName)
{
}

void CreateDirectoryDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_CMD_NEW_DIRECTORY, *m_newName);
}

// --- Delete and rename -------------------------------------------------------------------------------

DeleteDialog::DeleteDialog(const CPtrArray* items, LPCSTR currentDirectory, BOOL remote, CWnd* parent)
    : CurrentDirectoryDialog(IDD_DELETE, currentDirectory, parent), m_items(items), m_remote(remote)
{
}

BOOL DeleteDialog::OnInitDialog()
{
    const BOOL result = CurrentDirectoryDialog::OnInitDialog();
    // The list is for display: the names are read from the items here, and the array itself is not
    // changed.
    FillItemNames(IDC_CMD_DELETE_LIST, *m_items, m_remote);
    return result;
}

RenameDialog::RenameDialog(BOOL remote, LPCSTR currentDirectory, const CPtrArray* items, CString* newName,
                           CWnd* parent)
    : CurrentDirectoryDialog(IDD_RENAME, currentDirectory, parent), m_remote(remote), m_items(items),
      m_newName(newName)
{
}

BOOL RenameDialog::OnInitDialog()
{
    // The base call also shows the caller's *m_newName in the edit field through DoDataExchange,
    // so a name set beforehand appears there.
    CurrentDirectoryDialog::OnInitDialog();
    FillItemNames(IDC_CMD_RENAME_LIST, *m_items, m_remote);
    // The user types the new name: the caret starts in "To:".
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_CMD_RENAME_TO));
    // FALSE tells the dialog manager that the focus has been set; TRUE would move it to the first
    // control.
    return FALSE;
}

void RenameDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_CMD_RENAME_TO, *m_newName);
}

// --- Quote command -----------------------------------------------------------------------------------

QuoteCommandDialog::QuoteCommandDialog(CString* commandLine, CWnd* parent)
    : CDialog(IDD_QUOTE_COMMAND, parent), m_commandLine(commandLine)
{
}

void QuoteCommandDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_CMD_QUOTE_TEXT, *m_commandLine);
}

// Sends the colour requests of the dialog and its controls to OnCtlColor.
BEGIN_MESSAGE_MAP(QuoteCommandResponseDialog, CDialog)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

QuoteCommandResponseDialog::QuoteCommandResponseDialog(const LineEntry* lines, int count, CWnd* parent)
    : CDialog(IDD_QUOTE_RESPONSE, parent), m_lines(lines), m_count(count),
      m_windowBrush(::CreateSolidBrush(::GetSysColor(COLOR_WINDOW)))
{
}

QuoteCommandResponseDialog::~QuoteCommandResponseDialog()
{
    // The brush comes from CreateSolidBrush and belongs to this object, unlike the system brush
    // OnCtlColor returns for the face, which must not be deleted.
    if (m_windowBrush != nullptr)
        ::DeleteObject(m_windowBrush);
}

// The lines are taken by their length, so they need no terminator. Each one ends in CR LF, the
// line break an edit control shows, the last included: "200 OK" followed by a record without text
// gives "200 OK\r\n\r\n". A null array gives an empty text.
CString QuoteCommandResponseDialog::JoinReplyLines(const LineEntry* lines, int count)
{
    CString text;
    for (int i = 0; lines != nullptr && i < count; ++i) {
        // A record without text (length -1) is an empty line, never a read through a null text.
        if (lines[i].text != nullptr && lines[i].length > 0)
            text += CString(lines[i].text, lines[i].length);
        text += "\r\n";
    }
    return text;
}

BOOL QuoteCommandResponseDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The caller's records are read here and not copied earlier, so they must live until the
    // dialog is shown.
    SetDlgItemText(IDC_CMD_QUOTE_REPLY, JoinReplyLines(m_lines, m_count));
    // The focus on OK, so that the reply does not open all selected.
    GotoDlgCtrl(::GetDlgItem(m_hWnd, IDOK));
    return FALSE;
}

HBRUSH QuoteCommandResponseDialog::OnCtlColor(CDC* pDC, CWnd*, UINT nCtlColor)
{
    // A read-only edit control asks for its colours as a static one, so both kinds get the window
    // colours.
    if (nCtlColor != CTLCOLOR_EDIT && nCtlColor != CTLCOLOR_STATIC)
        return ::GetSysColorBrush(COLOR_3DFACE);  // the dialog's own face and its buttons
    // The text background must match the brush: the brush fills the control, the background colour
    // lies behind the letters, and a difference would show as bars.
    pDC->SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    ::SetBkColor(pDC->m_hDC, ::GetSysColor(COLOR_WINDOW));
    return m_windowBrush;
}

// --- Manual download ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(ManualDownloadDialog, CDialog)
    ON_BN_CLICKED(IDC_CMD_BROWSE, OnBrowse)
END_MESSAGE_MAP()

ManualDownloadDialog::ManualDownloadDialog(CString* remotePath, CString* localPath, int* transferType, CWnd* parent)
    : CDialog(IDD_MANUAL_DOWNLOAD, parent), m_remotePath(remotePath), m_localPath(localPath),
      m_transferType(transferType)
{
}

BOOL ManualDownloadDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (LPCSTR item : { "Use default transfer types", "ASCII", "Binary" })
        SendDlgItemMessage(IDC_CMD_TRANSFER_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // Types 1 and 2 are their own indices; anything else, including the -1 that OnOK stores,
    // selects the default entry.
    const int selection = *m_transferType == 1 ? 1 : (*m_transferType == 2 ? 2 : 0);
    SendDlgItemMessage(IDC_CMD_TRANSFER_TYPE, CB_SETCURSEL, static_cast<WPARAM>(selection));
    SetDlgItemText(IDC_CMD_FROM, *m_remotePath);
    SetDlgItemText(IDC_CMD_TO, *m_localPath);
    return TRUE;
}

void ManualDownloadDialog::OnOK()
{
    CString remote, local;
    GetDlgItemText(IDC_CMD_FROM, remote);
    GetDlgItemText(IDC_CMD_TO, local);
    CString folder, name;
    // The path is checked before any result is written, so a refused path keeps the dialog open
    // with the caller's values untouched.
    if (!SplitFileDialogPath(local, folder, name)) {
        AfxMessageBox("Invalid local path specified.", MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(::GetDlgItem(m_hWnd, IDC_CMD_TO));
        return;
    }
    // No selection is reported as -1 and ends up like index 0: the type becomes -1, use the
    // defaults.
    const int selection = static_cast<int>(SendDlgItemMessage(IDC_CMD_TRANSFER_TYPE, CB_GETCURSEL));
    *m_transferType = selection == 1 ? 1 : (selection == 2 ? 2 : -1);
    *m_remotePath = remote;
    *m_localPath = local;
    EndDialog(IDOK);
}

void ManualDownloadDialog::OnBrowse()
{
    CString local, folder, name;
    GetDlgItemText(IDC_CMD_TO, local);
    // Browsing starts from the folder part of the typed path, or from no folder when the path
    // cannot be split. A chosen folder then replaces the whole text, file name included.
    if (!SplitFileDialogPath(local, folder, name))
        folder.Empty();
    if (BrowseForFolder(m_hWnd, "Select a folder to be used as the download directory:", folder))
        SetDlgItemText(IDC_CMD_TO, folder);
}

// --- Opening remote files ----------------------------------------------------------------------------

OpenRemoteFileDialog::OpenRemoteFileDialog(const FileTypeRecord* record, int* action, BOOL* remember, CWnd* parent)
    : CDialog(IDD_OPEN_REMOTE_FILE, parent), m_record(record), m_action(action), m_remember(remember)
{
}

// Takes the program out of the stored command line and then expands the percent variables in it.
// It fails when no program can be extracted or nothing is left after the expansion, so TRUE means
// a non-empty text, not that the file exists.
BOOL OpenRemoteFileDialog::GetOpenCommand(const FileTypeRecord& record, CString& program)
{
    program.Empty();
    if (!MIMETypeManager::ExtractProgramPath(record.m_application.m_value, program) || program.IsEmpty())
        return FALSE;
    program = MIMETypeManager::ExpandPercentVariables(program);
    return !program.IsEmpty();
}

BOOL OpenRemoteFileDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SendDlgItemMessage(IDC_CMD_WARNING_ICON, STM_SETICON,
                       reinterpret_cast<WPARAM>(::LoadIconA(nullptr, MAKEINTRESOURCEA(32515))));  // IDI_WARNING
    SetDlgItemText(IDC_CMD_FILE_TYPE, m_record->m_name);
    const CString application = m_record->m_application.m_value;
    CString program;
    // Tested before GetOpenCommand, so that a type without an application shows a blank field and
    // not the message for an unusable command. In both cases opening is disabled and only saving
    // remains.
    if (application.IsEmpty()) {
        SetDlgItemText(IDC_CMD_PROGRAM, "");
        EnableControl(*this, IDC_CMD_OPEN_IT, false);
    } else if (!GetOpenCommand(*m_record, program)) {
        SetDlgItemText(IDC_CMD_PROGRAM, "<invalid open command>");
        EnableControl(*this, IDC_CMD_OPEN_IT, false);
    } else {
        // Shows the stored command as it is; the extracted program served only to test it.
        SetCompactedPath(*this, IDC_CMD_PROGRAM, application);
    }
    // The radio ids run downwards (1169, 1163): checked one by one, not as a range.
    CheckDlgButton(IDC_CMD_OPEN_IT, BST_UNCHECKED);
    // Saving is preselected, so confirming at once never opens the file.
    CheckDlgButton(IDC_CMD_SAVE_IT, BST_CHECKED);
    CheckDlgButton(IDC_CMD_REMEMBER, BST_UNCHECKED);
    return TRUE;
}

void OpenRemoteFileDialog::OnOK()
{
    *m_action = IsDlgButtonChecked(IDC_CMD_OPEN_IT) == BST_CHECKED ? 2 : 4;
    *m_remember = IsDlgButtonChecked(IDC_CMD_REMEMBER) == BST_CHECKED;
    // The results are 2 for open and 4 for save, and they are set only on this path.
    // OpenUnknownRemoteFileDialog below uses the same 4 for saving and 3 for choosing a program.
    EndDialog(IDOK);
}

BEGIN_MESSAGE_MAP(OpenUnknownRemoteFileDialog, CDialog)
    ON_BN_CLICKED(IDC_CMD_OPEN_WITH, OnOpenWith)
    ON_BN_CLICKED(IDC_CMD_SAVE_AS, OnSaveAs)
END_MESSAGE_MAP()

OpenUnknownRemoteFileDialog::OpenUnknownRemoteFileDialog(int* action, CWnd* parent)
    : CDialog(IDD_OPEN_UNKNOWN_REMOTE, parent), m_action(action)
{
}

BOOL OpenUnknownRemoteFileDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The icon is a shared system icon, so nothing has to free it.
    SendDlgItemMessage(IDC_CMD_WARNING_ICON, STM_SETICON,
                       reinterpret_cast<WPARAM>(::LoadIconA(nullptr, MAKEINTRESOURCEA(32515))));  // IDI_WARNING
    return TRUE;
}

void OpenUnknownRemoteFileDialog::OnOpenWith()
{
    *m_action = 3;
    // Only the choice is reported: picking the program is left to the caller, who sees IDOK with
    // action 3.
    EndDialog(IDOK);
}

void OpenUnknownRemoteFileDialog::OnSaveAs()
{
    *m_action = 4;
    // Both buttons end with IDOK, so the caller has to tell them apart by the action.
    EndDialog(IDOK);
}
