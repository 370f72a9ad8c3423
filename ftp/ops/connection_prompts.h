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

class FileObject;
class ServerDialect;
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

// The transfer-type question for a file whose type is not settled.
struct TransferTypePrompt {
    CString fileName;
    int transferType = 2;      // in: preset; out: 1 ASCII, 2 binary
    BOOL useForAll = FALSE;    // out: use the type for every unknown type of the operation
};

// One side of the replace question: a remote file has its session's dialect, a local one none.
struct ReplacePromptFile {
    const ServerDialect *dialect = nullptr;
    CString path;
    ULONGLONG size = 0;
    FILETIME time = {0, 0};    // UTC
};

// Choices of the replace question, and its usual button sets: with Resume (the target is shorter
// than the source) and without.
enum ReplaceChoice { REPLACE_CHOICE_REPLACE = 1, REPLACE_CHOICE_SKIP = 2, REPLACE_CHOICE_RESUME = 4 };
enum { REPLACE_BUTTONS_WITH_RESUME = 22, REPLACE_BUTTONS_PLAIN = 6 };

// The replace question for a target that exists.
struct ReplacePrompt {
    CString name;
    ReplacePromptFile incoming;
    ReplacePromptFile existing;   // out: the path, changed by Rename...
    DWORD buttonSet = 6;          // 2 Yes, 4 No, 16 Resume, 32 Rename...
    BOOL allowToAll = TRUE;
    int choice = 0;               // out: ReplaceChoice
    BOOL toAll = FALSE;           // out
};

// Whether to upload a locally edited copy of a remote file.
struct ConfirmUploadPrompt {
    const FileObject *item = nullptr;
    const ServerDialect *dialect = nullptr;
    CString hostAddress;
    BOOL doNotShow = FALSE;       // in and out
};

// Whether to resume an interrupted transfer.
struct ResumeTransferPrompt {
    CString from, to;
    int answer = 0;               // out: 0 resume now, 1 later, 2 never
    BOOL showAgain = TRUE;        // in and out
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

    // The transfer prompts. Each answers as its dialog closes; the defaults (for implementers
    // that do not show them) answer as a cancel would.
    // IDOK with the type (and use-for-all) set; anything else: cancelled.
    virtual int AskTransferType(TransferTypePrompt &prompt) { (void)prompt; return IDCANCEL; }
    // IDOK with choice, toAll and the existing path set; IDCANCEL.
    virtual int AskFileReplace(ReplacePrompt &prompt) { (void)prompt; return IDCANCEL; }
    // The target's existence could not be checked: IDYES, IDNO (toAll set) or IDCANCEL.
    virtual int AskUnverifiedReplace(LPCSTR fileName, BOOL &toAll) { (void)fileName; (void)toAll; return IDCANCEL; }
    // IDYES or IDNO, doNotShow updated.
    virtual int AskConfirmUpload(ConfirmUploadPrompt &prompt) { (void)prompt; return IDNO; }
    // IDOK with answer and showAgain set, or IDCANCEL.
    virtual int AskResumeTransfer(ResumeTransferPrompt &prompt) { (void)prompt; return IDCANCEL; }

    // Ends the transfer prompt on show as its Cancel button would (its Ask call then answers
    // IDCANCEL); called when the connection it is about has gone. The default presses Cancel of
    // the calling thread's active dialog, which is where a modal prompt runs.
    virtual void CloseOpenPrompt();
};

// The registered prompts (null: every prompt is cancelled). Returns the previous object; the
// caller keeps ownership of both.
ConnectionPrompts *SetConnectionPrompts(ConnectionPrompts *prompts);
ConnectionPrompts *GetConnectionPrompts();
