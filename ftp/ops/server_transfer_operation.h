// ServerTransferOperation: copies files and whole directories from one FTP server to another.
//
// It holds two lent connections, source and destination, and drives them one command at a time
// from its sink window and from their callbacks. Each file moves in one of three modes:
//   1  directly between the servers, the destination listening (PASV there, PORT at the source)
//   2  directly, the source listening
//   3  relayed through the client: each block read from the source is written to the
//      destination
// A failed direct attempt falls back to the next mode without asking anyone; "Disable Server To
// Server Transfers" starts every file in mode 3. Directories are created at the destination and
// listed at the source as they are met; their contents are transferred after the items that
// follow them in their parent's list (one item list per directory, in the order appended).
//
// Per file: CWD to the source directory, list the one item, SIZE; CWD to the destination
// directory, list the target, SIZE; the overwrite rules (and the replace prompt) decide; then
// the data connection set-up of the mode, both sides opened, and the end of both sides awaited.
//
// Side states (one per side's data transfer): 2 opening, 0x13 open, 0x14 waiting for data or
// room, 0x15 ready, 0x16 the data connection closed, 0x27 finished, 0x20 closed. A side counts
// as closed when its state has bit 0x20 (so 0x27 is closed): the file ends when both are.
//
// Texts come from the string table (ops_strings.rc); questions go through the prompt seam
// (message boxes) and the transfer prompts of ConnectionPrompts (replace, transfer type), the
// same the local-remote transfers ask through.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "framework/arrays.h"
#include "framework/cstring.h"
#include "ftp/fileobject.h"
#include "ftp/result_codes.h"
#include "transfer_operation.h"

class ConnectionPrompts;

class ConnectionSession;
class FTPConnection;

class ServerTransferOperation : public TransferOperationBase {
public:
    enum Side { SIDE_SOURCE = 1, SIDE_DESTINATION = 2 };
    enum SideState {
        SIDE_OPENING = 0x02, SIDE_OPEN = 0x13, SIDE_WAITING = 0x14, SIDE_READY = 0x15,
        SIDE_DATA_CLOSED = 0x16, SIDE_FINISHED = 0x27, SIDE_CLOSED = 0x20,
    };
    enum Mode { MODE_DESTINATION_LISTENS = 1, MODE_SOURCE_LISTENS = 2, MODE_RELAY = 3 };

    ServerTransferOperation();
    ~ServerTransferOperation() override;

    // A side state counts as closed when it has bit 0x20.
    static BOOL IsSideClosed(int state) { return (state & SIDE_CLOSED) != 0; }

    double GetTransferSeconds() const override;
    double GetBytesPerSecond() const override;
    // The mode of the file under way (3: the bytes pass through this program).
    int GetTransferMode() const override { return m_mode; }
    CString GetSourceDetail() const override;

    // Both sessions must be given (words 2 and 6); FALSE otherwise or without a sink.
    BOOL Create(const TransferOperationRequest &request) override;
    // Told at once, not through the pacer: a server-to-server copy's reports are few.
    void SetObserver(OperationObserver *observer) override
    {
        m_pacer.SetTarget(observer);
        m_observer = observer;
    }
    BOOL Start() override;
    void Cancel() override;

    void OnNextItem(LPARAM argument) override;
    void OnEnterDirectory(LPARAM exists) override;
    void EndListing() override;
    void OnStartFile(LPARAM restartOffset) override;
    void EndTransfers() override;
    void Finish() override;
    void OnCloseStep() override;
    void OnTimer(UINT_PTR id) override;

    // State, for the owner and tests.
    int GetSideState(int side) const { return side == SIDE_SOURCE ? m_sourceState : m_destinationState; }
    int GetActivity() const { return m_activity; }
    FTPConnection *GetConnection(int side) const { return side == SIDE_SOURCE ? m_source : m_destination; }
    // Relayed blocks the destination did not take whole (kept and written first later).
    DWORD GetHeldBlocks() const { return m_heldBlocks; }

protected:
    // The connections' events, for each side (tests may feed events through it).
    void OnEvent(int side, int event, FtpResult result, DWORD_PTR data);
    void ResumePrompt(int prompt, LPARAM argument) override;

private:
    // One list of items: array 0 the request's, then one per directory met.
    struct ItemList {
        CPtrArray *items = nullptr;
        BOOL owned = FALSE;        // the items and the array belong to the operation
        // The destination path relative to the starting destination, one name per level.
        std::vector<CString> components;
        const FileObject *directory = nullptr;   // the source directory it lists (none for array 0)
        CString sourcePath;        // its display source path, the path of the entries listed
    };

    static void SourceDispatch(DWORD_PTR context, int event, FtpResult result, DWORD_PTR data);
    static void DestinationDispatch(DWORD_PTR context, int event, FtpResult result, DWORD_PTR data);

    FTPConnection *&Connection(int side) { return side == SIDE_SOURCE ? m_source : m_destination; }
    ConnectionSession *Session(int side) const { return side == SIDE_SOURCE ? m_sourceSession : m_destinationSession; }
    int &SideState(int side) { return side == SIDE_SOURCE ? m_sourceState : m_destinationState; }
    BOOL IsUsable(FTPConnection *connection) const;
    // Items of the arrays not taken yet.
    bool ItemsLeft() const;
    // The session's LIST options masked with 0x601 on a UNIX server, else none.
    int ListOptions(int side) const;
    // The restart offset as text, null for none.
    LPCSTR RestartText() const;
    FtpResult ConnectSide(int side);

    // Events.
    void OnLoginResult(int side, FtpResult result);
    void OnDirectoryChanged(int side, FtpResult result);
    void OnItemListed(int side, FtpResult result, const FileObject *item);
    void OnSizeResult(int side, FtpResult result, DWORD size);
    void OnDirectoryMade(FtpResult result);
    void OnListingStarted(FtpResult result);
    void OnListingData(FtpResult result);
    void OnListingDone(FtpResult result);
    void OnServerToServerReady(int side, FtpResult result, const SOCKADDR_IN *address);
    void OnTransferStarted(int side, FtpResult result);
    void OnTransferDone(int side, FtpResult result);
    void OnConnectionClosed(int side, FtpResult result);
    void OnLogLine(int side, const LineEntry *line);

    // Steps.
    BOOL TakeItem(const FileObject *item);
    void ChangeDestinationDirectory(LPCSTR path);
    void CheckSize(int side);
    void DecideOnTarget();
    void OnOperationStep(LPARAM argument) override;
    void AskReplace();
    void AskUnverifiedReplace();
    // One question asked through the registered prompts with the prompt counters up; false when
    // the operation is gone, or its connection lost, by the time the question ends.
    bool AskCounted(const std::function<int(ConnectionPrompts &)> &ask, int *answer);
    void SkipFile(UINT logId);
    void OpenForRelay();
    void OpenBothDirect();
    void OpenSource();
    void AfterOpenFailure();
    // A side refused its file while the other had opened or was opening it: the other side's
    // transfer is ended (see the .cpp), the empty file the destination made is deleted, and the
    // file counts as refused; the next item follows.
    void AbandonFile(int refusingSide);
    void EndAbandonedSide(int side);
    // ABOR with a time limit on a side being ended; its reply (or the limit) closes the side.
    void AbortEndedSide(int side, int seconds);
    void ShowOpenFailure(int side, FtpResult result);
    CString ReplyText(int side, UINT withReply, UINT withoutReply);
    void ShowDeferredOpenFailure();
    void CheckOpeningWait();
    void AbortSilentSide(int side);
    void AbandonedFileEnded();
    void OnAbandonedFileDeleted();
    // The box of a side's failed end; the operation fails.
    void ReportTransferFailure(int side);
    void RelayLoop();
    void FileEnded();
    // Reads the next entries of the listing into the array being filled; FALSE after a failure
    // that ended the operation.
    BOOL DrainListing();
    // The end, once both sides are closed and no box is open (see the .cpp).
    void RequestFinish();
    void CheckFinish();
    void Fail(UINT textId, UINT icon = MB_ICONEXCLAMATION);
    int MessageBox(const CString &text, UINT type);
    void SetStatus(UINT id);
    void SetStatusText(LPCSTR text);
    void Log(int side, LPCSTR text, int kind = 4);
    void LogFormat(int side, UINT id, ...);
    void SendAbort(int side);

    ConnectionSession *m_sourceSession = nullptr;
    ConnectionSession *m_destinationSession = nullptr;
    FTPConnection *m_source = nullptr;
    FTPConnection *m_destination = nullptr;

    std::vector<ItemList> m_lists;
    int m_listIndex = 0, m_itemIndex = 0, m_fillIndex = -1;
    CPtrArray *m_destinationItems = nullptr;
    FileObject *m_destinationItem = nullptr;
    int m_overwriteAction = 0;
    BOOL m_typeRemembered = FALSE;
    int m_rememberedType = 0;

    // The current item.
    const FileObject *m_item = nullptr;
    BOOL m_isDirectory = FALSE;
    CString m_sourceDirectory, m_sourceName, m_sourcePath;
    ULONGLONG m_sourceSize = 0;
    BOOL m_sourceSizeKnown = FALSE;
    FILETIME m_sourceTime = {0, 0};
    int m_itemType = 0;
    CString m_destinationDirectory, m_destinationName, m_destinationPath;
    BOOL m_targetExists = FALSE;
    ULONGLONG m_targetSize = 0;
    FILETIME m_targetTime = {0, 0};
    BOOL m_resumable = FALSE;
    FtpResult m_itemCheck = 0;

    int m_mode = MODE_RELAY;
    int m_fileMode = MODE_DESTINATION_LISTENS;   // the mode each file starts in
    int m_activity = 0;
    BOOL m_phase = FALSE;
    int m_flags = 0;
    CString m_restartText;
    ULONGLONG m_restartOffset = 0;
    ULONGLONG m_fileMoved = 0;   // bytes moved of the current file
    int m_sourceState = SIDE_CLOSED, m_destinationState = SIDE_CLOSED;
    // The block read from the source and not yet written: a copy, because the engine's receive
    // buffer is reused by the next read.
    std::vector<unsigned char> m_pending;
    size_t m_pendingOffset = 0;
    DWORD m_heldBlocks = 0;
    // The relayed file has been read to its end before the source's data close was reported:
    // the source's data connection stays open for that report.
    BOOL m_relayDrained = FALSE;

    ULONGLONG m_fileStart = 0;
    BOOL m_transferring = FALSE;
    ULONGLONG m_accumulatedMs = 0;
    ULONGLONG m_resumedBytes = 0;

    // Closing.
    BOOL m_abortSent[3] = {FALSE, FALSE, FALSE};
    BOOL m_sideClosed[3] = {FALSE, FALSE, FALSE};
    int m_closeStep = 0;
    ULONGLONG m_lastEvent = 0, m_stepStart = 0, m_stepLimitMs = 0;
    int m_currentSide = 0;
    BOOL m_finishPending = FALSE;
    int m_transferPrompts = 0;        // transfer prompts on show (type, replace)
    BOOL m_connectionLost = FALSE;    // a connection closed while the operation ran

    // The listening side's data address of the direct transfer under way.
    SOCKADDR_IN m_listenAddress = {};
    BOOL m_listenAddressKnown = FALSE;
    // The current file is given up after one side's refusal (AbandonFile); the destination's
    // empty file is being deleted.
    BOOL m_abandoning = FALSE;
    BOOL m_deletingAbandoned = FALSE;
    BOOL m_destinationAccepted = FALSE;   // the destination accepted STOR for the current file
    int m_abandonAbort = 0;               // the side whose ABOR reply is awaited (0: none)
    int m_abortWhenOpen = 0;              // the side to abort once its transfer has begun
    ULONGLONG m_abortWhenOpenSince = 0;   // since when it waits for that (CheckOpeningWait)
    // The side being ended is not ended for a refusal but because the other side's data
    // connection failed: once both are closed the file goes on as after a failed opening.
    BOOL m_retryAfterEnd = FALSE;
    // A side whose opening failed (not a refusal) while the other had not answered yet: its box
    // waits for that answer, which may be the refusal that caused it.
    int m_deferredOpenFailure = 0;
    FtpResult m_deferredOpenResult = 0;
    int m_deferredFailure = 0;            // the side whose failed end waits for the other's opening
    ULONGLONG m_deferredFailureSince = 0; // since when it waits (CheckOpeningWait)
    // A side aborted as it stood because it did not answer or end in time after the other side
    // failed (CheckOpeningWait): its replies only close it (the failure is reported).
    int m_silentAbort = 0;
    // The side whose end the run waits for after the other side's failed end was reported.
    int m_endAfterFailure = 0;
    ULONGLONG m_endAfterFailureSince = 0;
};
