// The connection's prompts answered by the real dialogs (see connection_prompt_dialogs.h).
#include "connection_prompt_dialogs.h"

#include "login_prompts.h"
#include "session_configuration_dlg.h"

int DialogConnectionPrompts::PromptForCredential(CredentialPrompt& prompt)
{
    // The dialogs change the text only on OK; a copy keeps the caller's text on Cancel.
    CString text = prompt.text;
    const bool mask = prompt.masked != FALSE;
    int result = IDCANCEL;
    switch (prompt.kind) {
    case CREDENTIAL_USER_NAME:
        result = prompt.verify ? PromptVerifyUsername(text) : PromptEnterUsername(text);
        break;
    case CREDENTIAL_PASSWORD:
        result = prompt.verify ? PromptVerifyPassword(text, mask) : PromptEnterPassword(text, mask);
        break;
    case CREDENTIAL_ACCOUNT:
        result = prompt.verify ? PromptVerifyAccount(text) : PromptEnterAccount(text);
        break;
    default:
        return IDCANCEL;
    }
    if (result == IDOK)
        prompt.text = text;
    return result;
}

int DialogConnectionPrompts::EditSessionConfiguration(SessionConfiguration& configuration)
{
    SessionConfigurationDlg sheet(configuration, nullptr, nullptr, SessionConfigurationDlg::LastActivePage());
    return static_cast<int>(sheet.DoModal());
}
