// The connection's prompts answered by the real dialogs (see connection_prompt_dialogs.h).
#include "connection_prompt_dialogs.h"

#include "login_prompts.h"
#include "session_configuration_dlg.h"

#include "config/options_dialogs/choose_transfer_type_dialog.h"
#include "config/options_dialogs/confirm_replace_dialogs.h"
#include "config/options_dialogs/upload_resume_dialogs.h"

// Answers the engine's prompts by unpacking each request into a modal dialog call and returning
// the dialog's result code as an int. Where answers come back through local variables, they are
// copied into the prompt only on IDOK, so a cancelled prompt leaves the caller's values as they
// were. The methods keep no state between calls, and no parent window is passed on.
int DialogConnectionPrompts::PromptForCredential(CredentialPrompt& prompt)
{
    // The dialogs change the text only on OK; a copy keeps the caller's text on Cancel.
    CString text = prompt.text;
    const bool mask = prompt.masked != FALSE;
    int result = IDCANCEL;
    // The verify flag chooses between confirming a known value and asking for a new one; the mask
    // matters only for passwords. An unknown kind shows nothing and counts as Cancel.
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
    // The sheet gets the caller's configuration itself, with no copy in between, and opens on the
    // page that LastActivePage reports.
    SessionConfigurationDlg sheet(configuration, nullptr, nullptr, SessionConfigurationDlg::LastActivePage());
    return static_cast<int>(sheet.DoModal());
}

int DialogConnectionPrompts::AskTransferType(TransferTypePrompt& prompt)
{
    int type = prompt.transferType;
    BOOL useForAll = FALSE;
    // The leading :: is needed: inside the class the plain name finds this method, which hides the
    // free function. The other Ask methods do the same.
    const INT_PTR result = ::AskTransferType(nullptr, prompt.fileName, type, useForAll);
    if (result == IDOK) {
        prompt.transferType = type;
        prompt.useForAll = useForAll;
    }
    return static_cast<int>(result);
}

static ReplaceFileInfo replace_file_info(const ReplacePromptFile& file)
{
    ReplaceFileInfo info;
    info.dialect = file.dialect;
    info.path = file.path;
    info.size = file.size;
    info.time = file.time;
    return info;
}

int DialogConnectionPrompts::AskFileReplace(ReplacePrompt& prompt)
{
    ReplaceQuestion question;
    question.name = prompt.name;
    question.incoming = replace_file_info(prompt.incoming);
    question.existing = replace_file_info(prompt.existing);
    question.buttonSet = prompt.buttonSet;
    question.allowToAll = prompt.allowToAll;
    const ReplaceAnswer answer = ::AskFileReplace(nullptr, question);
    // The path of the existing file is an answer too, so after OK the caller must read
    // prompt.existing.path again instead of using the one it passed in.
    if (answer.result == IDOK) {
        prompt.choice = answer.choice;
        prompt.toAll = answer.toAll;
        prompt.existing.path = answer.existingPath;
    }
    return static_cast<int>(answer.result);
}

int DialogConnectionPrompts::AskUnverifiedReplace(LPCSTR fileName, BOOL& toAll)
{
    // toAll is handed straight through, without the IDOK test used above, so the dialog function
    // decides when it changes.
    return static_cast<int>(::AskUnverifiedReplace(nullptr, fileName, toAll));
}

int DialogConnectionPrompts::AskConfirmUpload(ConfirmUploadPrompt& prompt)
{
    return static_cast<int>(::AskConfirmUpload(nullptr, prompt.item, prompt.dialect, prompt.hostAddress, prompt.doNotShow));
}

int DialogConnectionPrompts::AskResumeTransfer(ResumeTransferPrompt& prompt)
{
    // Work on copies, so that neither the choice nor the show-again flag reaches the prompt unless
    // the user confirms.
    int answer = prompt.answer;
    BOOL showAgain = prompt.showAgain;
    const INT_PTR result = ::AskResumeTransfer(nullptr, prompt.from, prompt.to, answer, showAgain);
    if (result == IDOK) {
        prompt.answer = answer;
        prompt.showAgain = showAgain;
    }
    return static_cast<int>(result);
}
