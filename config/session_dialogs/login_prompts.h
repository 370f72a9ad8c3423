// The six login prompts: a credential the session does not hold (Enter forms) or one the
// server refused (Verify forms). Each edits one text owned by the caller: the field opens with
// the text, OK writes the field back (an empty text is accepted), Cancel leaves it alone.
//
// The Prompt* functions are the whole interface for the connection session: plain text in and
// out, IDOK or IDCANCEL back. Every dialog offers itself to the prompt seam (RunPrompt, kind
// Dialog, its template id), so callers' tests can answer it without a window.
#pragma once

#include "framework/cstring.h"
#include "framework/dialog.h"

// One text field with an explanatory line, OK and Cancel; masked with '*' when asked.
class LoginPromptDialog : public CDialog
{
    DECLARE_DYNAMIC(LoginPromptDialog)
public:
    LoginPromptDialog(UINT templateId, int editId, CString& target, bool mask, CWnd* pParent);

    CString m_text;  // the field's value

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    int m_editId;
    CString& m_target;
    bool m_mask;
};

class EnterUsernameDialog : public LoginPromptDialog
{
    DECLARE_DYNAMIC(EnterUsernameDialog)
public:
    EnterUsernameDialog(CString& target, CWnd* pParent = nullptr);
};

class VerifyUsernameDialog : public LoginPromptDialog
{
    DECLARE_DYNAMIC(VerifyUsernameDialog)
public:
    VerifyUsernameDialog(CString& target, CWnd* pParent = nullptr);
};

class EnterPasswordDialog : public LoginPromptDialog
{
    DECLARE_DYNAMIC(EnterPasswordDialog)
public:
    EnterPasswordDialog(CString& target, BOOL mask, CWnd* pParent = nullptr);
};

class VerifyPasswordDialog : public LoginPromptDialog
{
    DECLARE_DYNAMIC(VerifyPasswordDialog)
public:
    VerifyPasswordDialog(CString& target, BOOL mask, CWnd* pParent = nullptr);
};

// Accounts are always masked.
class EnterAccountDialog : public LoginPromptDialog
{
    DECLARE_DYNAMIC(EnterAccountDialog)
public:
    EnterAccountDialog(CString& target, CWnd* pParent = nullptr);
};

class VerifyAccountDialog : public LoginPromptDialog
{
    DECLARE_DYNAMIC(VerifyAccountDialog)
public:
    VerifyAccountDialog(CString& target, CWnd* pParent = nullptr);
};

// One call per prompt: the text is shown and, on IDOK, replaced by what the user typed.
int PromptEnterUsername(CString& user, CWnd* pParent = nullptr);
int PromptVerifyUsername(CString& user, CWnd* pParent = nullptr);
int PromptEnterPassword(CString& password, bool mask, CWnd* pParent = nullptr);
int PromptVerifyPassword(CString& password, bool mask, CWnd* pParent = nullptr);
int PromptEnterAccount(CString& account, CWnd* pParent = nullptr);
int PromptVerifyAccount(CString& account, CWnd* pParent = nullptr);
