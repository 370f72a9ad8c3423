// TransferJob: one transfer as the client asks for it, and what fills the engine's
// TransferOperationRequest.
//
// It holds what the request only points to: the purpose (what the completion does), the two
// documents' handle ids, the busy tokens the remote sides lent (their detached connections),
// and the items as owned copies, with the pointer arrays the request names. The job lives in the
// transfer window for the whole run; the documents are found again by handle id at the end, so a
// document closed meanwhile is simply not told.
//
// TransferEndpoint: what a remote document lends a transfer. Its session, and its connection
// (detached while the transfer runs: the document's busy token) taken back at the end.
#pragma once

#include <windows.h>

#include <vector>

#include "framework/arrays.h"
#include "framework/cstring.h"
#include "ftp/fileobject.h"
#include "ftp/line_splitter.h"
#include "ftp/ops/transfer_request.h"

class ConnectionSession;
class FTPConnection;
struct TransferJob;

// Purposes of a transfer: what its completion does.
enum TransferPurpose
{
    kPurposeUpload = 0,          // upload by drop or paste: the target refreshes
    kPurposeOpenByType = 2,      // download to open with the file type's program
    kPurposeOpenWith = 3,        // download to open with a chosen program
    kPurposeRemoteToRemote = 5,
    kPurposeDownload = 6,        // download by drop or paste: the local window refreshes
    kPurposeManualDownload = 7,
    kPurposeEditedFile = 8,
};

// The transfer mode that continues the file of the session's restart record (its items unused).
constexpr int kTransferModeContinue = 5;

class TransferEndpoint
{
public:
    virtual ~TransferEndpoint() = default;
    virtual ConnectionSession* GetTransferSession() = 0;
    // Detaches the document's connection for a transfer; null when it cannot be lent now.
    virtual FTPConnection* BeginTransferOperation() = 0;
    // Takes the connection back (null when the transfer had to destroy it) and re-enables the
    // document's own operations.
    virtual void EndTransferOperation(FTPConnection* connection) = 0;
    // A transfer that involved this document ended (result 0 completed, 1 cancelled, 2 failed);
    // asSource tells which side it was.
    virtual void OnTransferFinished(const TransferJob& job, bool asSource, int result) = 0;
    // One line of the transfer for this session's command log (and its log file).
    virtual void AddTransferLogLine(const LineEntry& line) = 0;
};

struct TransferJob
{
    int purpose = kPurposeDownload;
    DWORD sourceId = 0;                    // handle ids of the documents (0: the local side)
    DWORD targetId = 0;
    ConnectionSession* sourceSession = nullptr;
    ConnectionSession* targetSession = nullptr;
    FTPConnection* sourceToken = nullptr;  // the lent connections
    FTPConnection* targetToken = nullptr;
    std::vector<FileObject> sourceItems;   // owned copies
    std::vector<FileObject> targetItems;   // the first names the destination
    int transferType = -1;                 // 1 ASCII, 2 binary, other: by file type
    int overwriteAction = -1;              // other than 0-4: the global "Overwrite Action"
    int mode = 0;                          // kTransferModeContinue: the session's restart record
    int resume = 0;                        // nonzero: the operation keeps the session's restart record
    CString claimedFile;                   // a file made for the download to write: deleted unless it completes
    CString text;

    // Whether both sides are remote sessions (a server-to-server transfer).
    bool IsServerToServer() const { return sourceSession != nullptr && targetSession != nullptr; }
    // Fills the request: ids in words 1 and 5, sessions, lent connections, pointer arrays over
    // the owned items, type, overwrite action, mode and text. The arrays stay valid while the
    // job lives and its item vectors are not changed.
    void Fill(TransferOperationRequest& request);

private:
    CPtrArray m_sourcePointers;
    CPtrArray m_targetPointers;
};

// The folder a download lands in, as the destination item of a request: path the folder's
// parent, name the folder's own name; a drive root ("C:\") is the path alone with no name.
// FALSE for anything but an absolute drive path.
BOOL MakeLocalFolderItem(LPCSTR folder, FileObject& item);
