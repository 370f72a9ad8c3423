// ShortcutNameDialog: see shortcut_name_dialog.h.
#include "shortcut_name_dialog.h"

#include "framework/prompt_hook.h"
#include "session_dialogs_ids.h"

// Edits the caller's string through a reference, so that string must outlive the dialog; it
// changes only when OK accepts a label.
IMPLEMENT_DYNAMIC(ShortcutNameDialog, CDialog)

ShortcutNameDialog::ShortcutNameDialog(CString& name, LPCSTR caption, CWnd* pParent)
    : CDialog(IDD_SHORTCUT_NAME, pParent), m_name(name), m_caption(caption != nullptr ? caption : "")
{
}

BOOL ShortcutNameDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_SHORTCUT_LABEL, m_name);
    SetDlgItemText(IDC_SHORTCUT_SESSION, m_name);
    SetWindowText(m_caption);
    return TRUE;
}

void ShortcutNameDialog::OnOK()
{
    CString label;
    GetDlgItemText(IDC_SHORTCUT_LABEL, label);
    label.Trim();
    if (label.IsEmpty()) {
        AfxMessageBox(kShortcutNameEmptyMessage, MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(::GetDlgItem(m_hWnd, IDC_SHORTCUT_LABEL));
        // Leaving without EndDialog keeps the dialog open, with the focus back in the label field
        // for another try.
        return;
    }
    m_name = label;
    EndDialog(IDOK);
}
