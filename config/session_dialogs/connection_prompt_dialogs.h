// The connection's prompts answered by the real dialogs: the six login prompts, the Session
// Configuration sheet and the five transfer prompts (options dialogs). The application registers one object with SetConnectionPrompts at
// start-up; tests of the engine register scripted answers instead.
#pragma once

#include "ftp/ops/connection_prompts.h"

class DialogConnectionPrompts : public ConnectionPrompts
{
public:
    int PromptForCredential(CredentialPrompt& prompt) override;
    int EditSessionConfiguration(SessionConfiguration& configuration) override;
    int AskTransferType(TransferTypePrompt& prompt) override;
    int AskFileReplace(ReplacePrompt& prompt) override;
    int AskUnverifiedReplace(LPCSTR fileName, BOOL& toAll) override;
    int AskConfirmUpload(ConfirmUploadPrompt& prompt) override;
    int AskResumeTransfer(ResumeTransferPrompt& prompt) override;
};
