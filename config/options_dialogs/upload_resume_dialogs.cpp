// Confirm Upload and Resume Transfer.
#include "upload_resume_dialogs.h"

#include "ftp/fileobject.h"
#include "ftp/server_dialect.h"
#include "dialog_util.h"
#include "options_dialogs_ids.h"

// --- ConfirmUploadDialog ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(ConfirmUploadDialog, CDialog)
    ON_BN_CLICKED(IDYES, OnYes)
    ON_BN_CLICKED(IDNO, OnNo)
END_MESSAGE_MAP()

ConfirmUploadDialog::ConfirmUploadDialog(BOOL* doNotShow, CWnd* parent)
    : CDialog(IDD_CONFIRM_UPLOAD, parent), m_doNotShow(doNotShow)
{
}

// Must run before DoModal, because OnInitDialog reads these members once while it fills the
// controls. The item and the dialect are kept as bare pointers and have to outlive the dialog,
// while m_host holds its own copy of the text.
void ConfirmUploadDialog::SetItem(const FileObject* item, const ServerDialect* dialect, LPCSTR hostAddress)
{
    m_item = item;
    m_dialect = dialect;
    m_host = hostAddress;
}

BOOL ConfirmUploadDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString name, path;
    if (m_item != nullptr && m_dialect != nullptr) {
        name = m_item->GetName();
        // When the path can't be built, whatever GetFullPath left in the string is dropped, so the
        // dialog shows the name with an empty path and not a partial one.
        if (!m_dialect->GetFullPath(*m_item, path))
            path.Empty();
    }
    SetDlgItemText(IDC_REP_NAME, name);
    SetDlgItemText(IDC_UPL_HOST, m_host);
    SetCompactedPath(*this, IDC_UPL_PATH, path);
    CheckDlgButton(IDC_REP_DO_NOT_SHOW, *m_doNotShow ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// Shared end of OnYes and OnNo. The box is read back only here, so a dialog closed in another way
// leaves *m_doNotShow as it was.
void ConfirmUploadDialog::Close(int result)
{
    *m_doNotShow = IsDlgButtonChecked(IDC_REP_DO_NOT_SHOW) == BST_CHECKED;
    EndDialog(result);
}

// --- ResumeTransferDialog ----------------------------------------------------------------------------

ResumeTransferDialog::ResumeTransferDialog(LPCSTR from, LPCSTR to, int* answer, BOOL* showAgain, CWnd* parent)
    : CDialog(IDD_RESUME_TRANSFER, parent), m_from(from), m_to(to), m_answer(answer), m_showAgain(showAgain)
{
}

BOOL ResumeTransferDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetCompactedPath(*this, IDC_RES_FROM, m_from);
    SetCompactedPath(*this, IDC_RES_TO, m_to);
    // CheckRadioButton clears the buttons whose ids lie between its first two arguments, so the
    // ids of the three choices must stay one range from IDC_RES_NOW to IDC_RES_NEVER.
    CheckRadioButton(IDC_RES_NOW, IDC_RES_NEVER, IDC_RES_NOW);
    CheckDlgButton(IDC_RES_SHOW_AGAIN, *m_showAgain ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void ResumeTransferDialog::OnOK()
{
    // GetCheckedRadioButton returns 0 when no button is checked; the default branch treats that
    // like IDC_RES_NOW.
    switch (GetCheckedRadioButton(IDC_RES_NOW, IDC_RES_NEVER)) {
    case IDC_RES_LATER:
        *m_answer = 1;
        break;
    case IDC_RES_NEVER:
        *m_answer = 2;
        break;
    default:
        *m_answer = 0;
        break;
    }
    *m_showAgain = IsDlgButtonChecked(IDC_RES_SHOW_AGAIN) == BST_CHECKED;
    EndDialog(IDOK);
}

// --- Plain-data calls ------------------------------------------------------------------------------

INT_PTR AskConfirmUpload(HWND parent, const FileObject* item, const ServerDialect* dialect, LPCSTR hostAddress,
                         BOOL& doNotShow)
{
    // The dialog writes to a local copy, and the caller's value changes only after IDYES or IDNO.
    // A cancelled or failed DoModal leaves doNotShow untouched.
    BOOL flag = doNotShow;
    ConfirmUploadDialog dialog(&flag, CWnd::FromHandle(parent));
    dialog.SetItem(item, dialect, hostAddress);
    const INT_PTR result = dialog.DoModal();
    if (result == IDYES || result == IDNO)
        doNotShow = flag;
    return result;
}

INT_PTR AskResumeTransfer(HWND parent, LPCSTR from, LPCSTR to, int& answer, BOOL& showAgain)
{
    int chosen = 0;
    BOOL again = showAgain;
    ResumeTransferDialog dialog(from, to, &chosen, &again, CWnd::FromHandle(parent));
    const INT_PTR result = dialog.DoModal();
    // Both results are copied out together on IDOK. After any other result the caller's answer
    // keeps its old value, not the 0 that chosen starts with.
    if (result == IDOK) {
        answer = chosen;
        showAgain = again;
    }
    return result;
}
