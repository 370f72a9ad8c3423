// The connection's prompts answered by the real dialogs: the six login prompts and the Session
// Configuration sheet. The application registers one object with SetConnectionPrompts at
// start-up; tests of the engine register scripted answers instead.
#pragma once

#include "ftp/ops/connection_prompts.h"

class DialogConnectionPrompts : public ConnectionPrompts
{
public:
    int PromptForCredential(CredentialPrompt& prompt) override;
    int EditSessionConfiguration(SessionConfiguration& configuration) override;
};
