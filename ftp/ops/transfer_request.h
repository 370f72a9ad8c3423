// TransferOperationRequest: what creates a transfer operation, and what the operation hands
// back, rebuilt, when it ends (OperationObserver::OperationFinished).
//
// Sessions and connections are lent to the operation for its run; the owner takes the
// connections back from the record it gets at the end. Item lists are pointer arrays of
// FileObjects on a remote side and of local items on the local side.
#pragma once

#include <windows.h>

#include "framework/arrays.h"
#include "framework/cstring.h"

class ConnectionSession;
class FTPConnection;

struct TransferOperationRequest {
    DWORD_PTR unused1 = 0;
    ConnectionSession *sourceSession = nullptr;      // null for an upload
    FTPConnection *sourceConnection = nullptr;
    CPtrArray *sourceItems = nullptr;
    DWORD_PTR unused5 = 0;
    ConnectionSession *destinationSession = nullptr; // null for a download
    FTPConnection *destinationConnection = nullptr;
    CPtrArray *destinationItems = nullptr;           // the first entry names the destination
    int resume = 0;              // take the restart parameters stored with the session
    int transferType = 0;        // 1 ASCII, 2 binary, other: per file from its file type
    int rememberedType = -1;     // -1 ask per unknown file type, else the type chosen for all
    int overwriteAction = 0;     // 0 ask, 1 replace, 2 skip, 3 replace older, 4 resume, other: global
    int mode = 0;                // 0 an ordinary transfer; others per operation
    CString text;                // kept and handed back unchanged
};
