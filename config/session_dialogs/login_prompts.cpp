// The login prompts: see login_prompts.h.
#include "login_prompts.h"

#include "framework/ddx.h"
#include "session_dialogs_ids.h"

// Shows a modal one-field dialog and turns its outcome into IDOK or IDCANCEL. Each Prompt function
// builds its dialog on the stack around the caller's string and runs it. The shared base class
// copies that string into m_text, lets data exchange move m_text to and from the edit field, and
// writes it back in OnOK. The derived classes differ just in template, field id and masking.
IMPLEMENT_DYNAMIC(LoginPromptDialog, CDialog)
IMPLEMENT_DYNAMIC(EnterUsernameDialog, LoginPromptDialog)
IMPLEMENT_DYNAMIC(VerifyUsernameDialog, LoginPromptDialog)
IMPLEMENT_DYNAMIC(EnterPasswordDialog, LoginPromptDialog)
IMPLEMENT_DYNAMIC(VerifyPasswordDialog, LoginPromptDialog)
IMPLEMENT_DYNAMIC(EnterAccountDialog, LoginPromptDialog)
IMPLEMENT_DYNAMIC(VerifyAccountDialog, LoginPromptDialog)

LoginPromptDialog::LoginPromptDialog(UINT templateId, int editId, CString& target, bool mask, CWnd* pParent)
    : CDialog(templateId, pParent), m_editId(editId), m_target(target), m_mask(mask)
{
}

BOOL LoginPromptDialog::OnInitDialog()
{
    // Has to come before the base call, whose UpdateData(FALSE) fills the field from m_text.
    // Editing a copy is what keeps the caller's string intact until OK.
    m_text = m_target;
    // No length limit beyond the control's largest.
    SendDlgItemMessage(m_editId, EM_LIMITTEXT, 0, 0);
    // Set before the text goes in, so a masked credential never appears in clear; 0 switches
    // masking off.
    SendDlgItemMessage(m_editId, EM_SETPASSWORDCHAR, m_mask ? '*' : 0, 0);
    return CDialog::OnInitDialog();
}

void LoginPromptDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, m_editId, m_text);
}

void LoginPromptDialog::OnOK()
{
    // A failed exchange keeps the dialog open and the caller's string unchanged.
    if (!UpdateData(TRUE))
        return;
    // m_target is a reference, so the caller's string must outlive the dialog.
    m_target = m_text;
    EndDialog(IDOK);
}

EnterUsernameDialog::EnterUsernameDialog(CString& target, CWnd* pParent)
    : LoginPromptDialog(IDD_ENTER_USERNAME, IDC_USER, target, false, pParent)
{
}

VerifyUsernameDialog::VerifyUsernameDialog(CString& target, CWnd* pParent)
    : LoginPromptDialog(IDD_VERIFY_USERNAME, IDC_USER, target, false, pParent)
{
}

EnterPasswordDialog::EnterPasswordDialog(CString& target, BOOL mask, CWnd* pParent)
    : LoginPromptDialog(IDD_ENTER_PASSWORD, IDC_PASSWORD, target, mask != FALSE, pParent)
{
}

VerifyPasswordDialog::VerifyPasswordDialog(CString& target, BOOL mask, CWnd* pParent)
    : LoginPromptDialog(IDD_VERIFY_PASSWORD, IDC_PASSWORD, target, mask != FALSE, pParent)
{
}

EnterAccountDialog::EnterAccountDialog(CString& target, CWnd* pParent)
    : LoginPromptDialog(IDD_ENTER_ACCOUNT, IDC_ACCOUNT, target, true, pParent)
{
}

VerifyAccountDialog::VerifyAccountDialog(CString& target, CWnd* pParent)
    : LoginPromptDialog(IDD_VERIFY_ACCOUNT, IDC_ACCOUNT, target, true, pParent)
{
}

namespace {

// Folds every result other than IDOK, DoModal's failure values included, into IDCANCEL, so a
// dialog that could not be created reads as a cancelled prompt.
int ResultOf(INT_PTR result)
{
    return result == IDOK ? IDOK : IDCANCEL;
}

}  // namespace

int PromptEnterUsername(CString& user, CWnd* pParent)
{
    EnterUsernameDialog dialog(user, pParent);
    return ResultOf(dialog.DoModal());
}

int PromptVerifyUsername(CString& user, CWnd* pParent)
{
    VerifyUsernameDialog dialog(user, pParent);
    return ResultOf(dialog.DoModal());
}

int PromptEnterPassword(CString& password, bool mask, CWnd* pParent)
{
    EnterPasswordDialog dialog(password, mask, pParent);
    return ResultOf(dialog.DoModal());
}

int PromptVerifyPassword(CString& password, bool mask, CWnd* pParent)
{
    VerifyPasswordDialog dialog(password, mask, pParent);
    return ResultOf(dialog.DoModal());
}

int PromptEnterAccount(CString& account, CWnd* pParent)
{
    EnterAccountDialog dialog(account, pParent);
    return ResultOf(dialog.DoModal());
}

int PromptVerifyAccount(CString& account, CWnd* pParent)
{
    VerifyAccountDialog dialog(account, pParent);
    return ResultOf(dialog.DoModal());
}
