// ServerTransferPrompts: the questions a server-to-server transfer puts to the user about one
// file: replace an existing target (with or without knowing it exists) and the transfer type of
// a file whose type is not settled.
//
// Like ConnectionPrompts, the engine opens no window itself: the application registers an
// object that shows the real dialogs, tests register scripted answers. Without one, every
// question is answered "cancel". Each call is modal for the caller: socket and timer
// notifications may arrive before it returns.
#pragma once

#include <windows.h>

#include "framework/cstring.h"

class ConnectionSession;

// Choices of the file replace prompt.
enum ReplaceChoice { REPLACE_CHOICE_REPLACE = 1, REPLACE_CHOICE_SKIP = 2, REPLACE_CHOICE_RESUME = 4 };
// Button sets of the file replace prompt: with Resume (the target is shorter than the source)
// and without.
enum { REPLACE_BUTTONS_WITH_RESUME = 22, REPLACE_BUTTONS_PLAIN = 6 };

struct FileReplacePrompt {
    ConnectionSession *sourceSession = nullptr;
    ConnectionSession *destinationSession = nullptr;
    CString name;                 // the destination name
    CString sourcePath;           // display path of the incoming file
    ULONGLONG sourceSize = 0;
    FILETIME sourceTime = {0, 0};
    CString destinationPath;      // in: display path of the target; out: as the prompt returns it
    ULONGLONG destinationSize = 0;
    FILETIME destinationTime = {0, 0};
    BOOL allowToAll = FALSE;      // the "to all" choices are offered
    DWORD buttonSet = REPLACE_BUTTONS_PLAIN;
    // Out: the choice (ReplaceChoice) and whether it holds for the rest of the operation.
    int choice = 0;
    BOOL toAll = FALSE;
};

class ServerTransferPrompts {
public:
    virtual ~ServerTransferPrompts() = default;
    // IDOK with prompt.choice and prompt.toAll set; any other value cancels the operation.
    virtual int AskFileReplace(FileReplacePrompt &prompt) = 0;
    // The target's existence could not be checked: IDYES replace, IDNO skip, other cancel.
    virtual int AskUnverifiedReplace(LPCSTR name, BOOL &toAll) = 0;
    // In: type the preselected type (2 binary); out: the type chosen (1 ASCII, 2 binary) and
    // whether it holds for every unknown file type of the operation. IDOK, or a cancel.
    virtual int AskTransferType(LPCSTR name, int &type, BOOL &useForAll) = 0;
};

// The registered prompts (null: every question is cancelled). Returns the previous object; the
// caller keeps ownership of both.
ServerTransferPrompts *SetServerTransferPrompts(ServerTransferPrompts *prompts);
ServerTransferPrompts *GetServerTransferPrompts();
