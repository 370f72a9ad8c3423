// OpenURLDialog: see open_url_dialog.h.
#include "open_url_dialog.h"

#include "framework/prompt_hook.h"
#include "host_fields.h"
#include "session_dialogs_ids.h"

// Edits a copy of the caller's text in one field and hands it back only once CheckText accepts it.
// A refusal shows the message, returns the focus to the field and leaves the dialog open.
IMPLEMENT_DYNAMIC(OpenURLDialog, CDialog)

OpenURLDialog::OpenURLDialog(CString& text, CWnd* pParent) : CDialog(IDD_OPEN_URL, pParent), m_text(text)
{
}

BOOL OpenURLDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_HOST, m_text);
    return TRUE;
}

// Static and free of window access, so a text can be checked without opening the dialog.
LPCSTR OpenURLDialog::CheckText(const CString& text)
{
    if (text.IsEmpty())
        return kOpenUrlEmptyMessage;
    DWORD scheme = 0;
    CString host, path, user, password;
    WORD port = 0;
    // "host:21" does not count as a URL, so it reaches the character check and is refused for its
    // colon.
    if (ParseHostFieldUrl(text, scheme, host, port, path, user, password))
        return scheme == 1 ? nullptr : kOpenUrlSchemeMessage;
    return FindIllegalHostCharacter(text) >= 0 ? kOpenUrlInvalidMessage : nullptr;
}

void OpenURLDialog::OnOK()
{
    CString text;
    GetDlgItemText(IDC_HOST, text);
    if (LPCSTR message = CheckText(text)) {
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(::GetDlgItem(m_hWnd, IDC_HOST));
        return;
    }
    m_text = text;
    EndDialog(IDOK);
}
