// ConnectionPrompts: the one door through which the engine's sessions and operations ask the
// user something.
//
// The engine never opens a window itself. Whatever must be asked (a missing or refused user
// name, password or account; the session's configuration sheet) goes through the object
// registered with SetConnectionPrompts, which the application sets at start-up to its real
// dialogs and tests set to scripted answers. Arguments and answers are plain data: no window
// type crosses this interface.
//
// Every call is modal from the caller's point of view: it may run a nested message loop, so
// socket and timer notifications can arrive before it returns. Without a registered object
// every prompt answers "cancelled".
#pragma once

#include <windows.h>

#include "framework/cstring.h"

class SessionConfiguration;

// Which credential a login prompt asks for.
enum CredentialKind { CREDENTIAL_USER_NAME = 0, CREDENTIAL_PASSWORD = 1, CREDENTIAL_ACCOUNT = 2 };

// One login prompt: the Enter form (empty field) or the Verify form (pre-filled with the value
// last sent, after the server refused it).
struct CredentialPrompt {
    int kind = CREDENTIAL_USER_NAME;  // CredentialKind
    BOOL verify = FALSE;              // TRUE: the Verify form
    BOOL masked = TRUE;               // the field shows "*" for each character
    CString sessionName;              // the session asking (for the caption)
    CString hostAddress;
    CString text;                     // in: the field's initial text; out: the text entered
};

class ConnectionPrompts {
public:
    virtual ~ConnectionPrompts() = default;

    // Shows the login prompt; IDOK with prompt.text set to what was entered, any other value
    // when the user cancelled (prompt.text is then unchanged).
    virtual int PromptForCredential(CredentialPrompt &prompt) = 0;

    // Shows the session configuration sheet on the record, which OK edits in place; the sheet's
    // result (IDOK 1).
    virtual int EditSessionConfiguration(SessionConfiguration &configuration) = 0;
};

// The registered prompts (null: every prompt is cancelled). Returns the previous object; the
// caller keeps ownership of both.
ConnectionPrompts *SetConnectionPrompts(ConnectionPrompts *prompts);
ConnectionPrompts *GetConnectionPrompts();
