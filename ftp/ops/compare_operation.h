// CompareOperation: compares the folders of a SynchronizeProfile, a local side against a
// remote one, and reports one row (a TransferNode of its own TransferItemTree, seen as a
// CompareItem) per name found on either side.
//
// The profile's items are taken in order; within an item each source is paired with each
// target, the local side's index moving first. A pair has exactly one remote side, whose saved
// session is found through CompareSessions: an open, connected session lends its connection,
// otherwise one is made for the run. Per pair:
//   pair step (WM_NEXT_PAIR)      connect, then the pair's TransferItem and root node; a source
//                                 root whose last component holds "*" or "?" is split into the
//                                 folder (the root) and a file mask applied to the root folder
//   folder step (WM_NEXT_FOLDER)  the next folder of the queue (the root first): CWD there on the
//                                 remote side. A root may be a folder or a file on either side
//                                 (compare_roots.cpp): the remote root is taken as a folder first
//                                 and as a file when CWD fails, a relative one named by PWD, a
//                                 file found by listing its single name. Folders found on one
//                                 side only, or below the root when the source does not include
//                                 subdirectories, are shown, not entered
//   listing (WM_LIST_FOLDER)      the local folder read, the remote folder listed, the entries
//                                 merged by name (case ignored) and kind; the rows reported
//                                 (observer's AddCompareItem), sub-folders queued
//   size step (WM_NEXT_SIZE)      each file on both sides: its transfer type settled (its file
//                                 type, the global type, or asked) and SIZE on the remote side;
//                                 the files that follow with the same type are sized in the same
//                                 batch (commands back to back, answers in order)
//   end of pair                   the connection given back, the next pair
// After the comparison the synchronize window reports each finished transfer (SetItemState);
// the last one of a folder has the folder read again (a refresh through the same steps, rows
// updated rather than added), after which the observer is asked to start the queue again.
// Everything runs on the GUI thread, driven by the hidden "Compare Sink" window of the base
// (CompareOperationBase). The operation
// never transfers: the synchronize window turns rows into transfer requests for the queue
// (GetDirection, QualifiesForTransfer and the paths of compare_item.h, GetItemInfo below).
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "config/synchronize_profile.h"
#include "compare_operation_base.h"
#include "framework/cstring.h"
#include "ftp/result_codes.h"
#include "transfer_item_tree.h"

class ConnectionSession;
class FTPConnection;

// What GetItemInfo fills for the synchronize window's item properties.
struct CompareItemInfo {
    DWORD flags = 0;   // 0x10: a directory
    ConnectionSession *sourceSession = nullptr;
    const FileObject *source = nullptr;
    ULONGLONG sourceSize = 0;   // the answer to SIZE; 0: none
    ConnectionSession *targetSession = nullptr;
    const FileObject *target = nullptr;
    ULONGLONG targetSize = 0;
};

// One transfer a compared row asks for, as the synchronize window hands it to the transfer
// queue: copy the source item into the destination item (a folder), each side a session handle
// of the row's pair (0: local) and an entry of the row or of its parent folder (not owned).
struct CompareTransferRequest {
    TransferNode *entry = nullptr;
    int kind = 0;                   // 2: source side to target side; other: target to source
    DWORD sourceHandle = 0;
    FileObject *source = nullptr;
    DWORD destinationHandle = 0;
    FileObject *destination = nullptr;
    int transferType = -1;          // -1: chosen per file (its file type, or asked)
    int fallbackType = -1;          // the type chosen for all, or -1
};

class CompareOperation : public CompareOperationBase {
public:
    enum { TIMER_ELAPSED = 1, TIMER_PROMPT_WAIT = 3 };
    // Results of SetItemState.
    enum { ITEM_STATE_IGNORED = 0, ITEM_STATE_STORED = 1, ITEM_STATE_WAITING = 2, ITEM_STATE_REFRESHING = 3 };

    explicit CompareOperation(CompareSessions *sessions);
    ~CompareOperation() override;
    CompareOperation(const CompareOperation &) = delete;
    CompareOperation &operator=(const CompareOperation &) = delete;

    // Makes the sink window and keeps a copy of the profile; FALSE without the window.
    BOOL Create(const SynchronizeProfile &profile);
    // Counters cleared, timer 1 started, the first pair step run at once.
    BOOL Start();
    // Stops a run. A command under way on the connection is aborted first; the closing watchdog
    // (timer 1, each half second) waits for the abort to be acknowledged, reports "Graceful
    // closure failed..." after more than 2 s and, more than 1 s later, "Forceful closure
    // failed..." and destroys the connection. Then a lent connection goes back to its session,
    // one made for the run is destroyed, and the run finishes with its report. TRUE while the
    // stop is under way (the end comes later), FALSE once stopped or when nothing ran.
    BOOL Stop();

    // The target server's case rule (1 upper, 2 lower) applied to a name for the target.
    CString MapTargetNameCase(LPCSTR name) const;
    // The sort function of the synchronize list (lParam1, lParam2: rows; lParamSort: column in
    // the low 31 bits, descending in bit 31).
    typedef int(CALLBACK *ItemComparator)(LPARAM, LPARAM, LPARAM);
    static ItemComparator GetItemComparator();
    // The transfer a row asks for, kind 2 from the source side to the target side, any other
    // kind the other way: the row's entry on the one side into the parent folder's entry on the
    // other (a root row: into the root's own entry). FALSE for no row, no pair, a root folder,
    // or a side without its entry.
    BOOL BuildTransferRequest(TransferNode *item, CompareTransferRequest &request, int kind) const;
    // The row's directory flag, sessions, entries and sizes; FALSE for a row without pair or
    // whose entry cannot be read.
    BOOL GetItemInfo(const TransferNode *item, CompareItemInfo &info) const;
    // Stores a row's transfer state (CompareState). 0: no row, no pair, or a root folder; 1:
    // stored; 2: stored, another row of the folder is still queued; 3: the last transfer of the
    // folder has completed (5 or 6) and the folder is being read again: its rows are updated
    // (observer's UpdateCompareItem), then the observer's StartQueue follows.
    int SetItemState(TransferNode *item, LONG state);
    // The remote connection's listing discarded.
    void EndListing();

    TransferItemTree &GetTree() { return m_tree; }
    BOOL IsRunning() const { return m_running; }
    BOOL IsRefreshing() const { return m_refresh; }
    DWORD GetFilesCounted() const { return m_filesCounted; }
    ULONGLONG GetBytesCounted() const { return m_bytesCounted; }

    // The steps the sink runs (CompareOperationBase).
    void OnNextPair() override;
    void OnNextFolder(LPARAM retry) override;
    void OnListFolder(LPARAM list) override;
    void OnNextSize(LPARAM retry) override;
    void Finish(bool report) override;
    void OnTimer(UINT_PTR id) override;

private:

    struct PairPosition {
        int item, source, target;
    };

    static void Dispatch(DWORD_PTR context, int event, FtpResult result, DWORD_PTR data);
    void OnEvent(int event, FtpResult result, DWORD_PTR data);
    void OnLoginResult(FtpResult result);
    void SetUpPair();
    void EndPair();
    void OnChangeDirectory(FtpResult result);
    void OnPrintDirectory(FtpResult result, LPCSTR path);
    void OnListingStarted(FtpResult result);
    void OnListingData(FtpResult result);
    void OnListingDone(FtpResult result);
    void OnConnectionClosed(FtpResult result);
    // fromReply: called from the engine's SIZE reply (the engine idle again after the last of a
    // batch), so the next file's SIZE goes out at once instead of through a posted step.
    void OnSize(FtpResult result, ULONGLONG size, bool fromReply = true);
    // The files sized together with the first (see OnNextSize).
    void GatherSizeBatch(TransferNode *first, int type);
    // The closing watchdog of a stop, and its end.
    void OnCloseStep();
    void EndStop();
    // Timer 3: the transfer-type prompt held back until a drag and drop has ended.
    void OnPromptWait();
    // The type a file moves in: its registered file type's, else the global "Transfer Type"
    // (0: ask).
    static int FileTransferType(LPCSTR name);
    // Asks for the type of an unknown file; FALSE when the prompt waits for a drag and drop to
    // end or the run ended.
    BOOL AskTransferType(LPCSTR name, int &type);
    void ConnectPair(LPCSTR sessionPath);
    // The pair's root: each side's kind found out (a remote root of unknown kind is taken as a
    // folder first, as a file on the second try), paths settled, CWD sent.
    void ResolveRoot(TransferNode *node, BOOL retry);
    void OnRootChangeDirectory(FtpResult result);
    void OnRootPrintDirectory(FtpResult result, LPCSTR path);
    // A file root: the remote name listed on its own.
    void CheckRemoteStatus();
    void OnItemStatus(FtpResult result, const FileObject *item);
    void ListRoot();
    // The root shown, the box, the next folder.
    void SkipRoot(TransferNode *node, UINT box);
    static void DeleteSide(TransferNode *node, int side);
    bool RemoteRootIsFolder() const { return m_remoteSide == 1 ? m_root.sourceIsFolder : m_root.targetIsFolder; }
    void ReadLocalFolder();
    void RefreshLocalEntry(LPCSTR folder, const WIN32_FIND_DATAA &data);
    void RefreshRemoteEntry(const FileObject &entry);
    // Takes the remote entries listed so far; FALSE after an error that ended the run.
    BOOL TakeRemoteEntries();
    void ReportFolder();
    // The entry is kept under the root's file mask (always outside the root or without one).
    bool PassesMask(const char *name, bool directory) const;
    void Show(TransferNode *node);
    void EndRun(UINT boxText);
    void DropConnection(bool giveBack);
    void Box(const CString &text, UINT type = MB_ICONEXCLAMATION);
    void SetStatus(UINT id);
    int LocalSide() const { return m_remoteSide == 1 ? 2 : 1; }
    FileObject *&LocalObject(TransferNode *node) const { return m_remoteSide == 1 ? node->m_side2 : node->m_side1; }
    FileObject *&RemoteObject(TransferNode *node) const { return m_remoteSide == 1 ? node->m_side1 : node->m_side2; }

    SynchronizeProfile m_profile;
    TransferItemTree m_tree;

    std::vector<PairPosition> m_pairs;
    std::vector<PairPosition> m_pairOfItem;   // by the tree's item index
    size_t m_nextPair = 0;
    BOOL m_running = FALSE, m_stopping = FALSE, m_connecting = FALSE;
    PairPosition m_pair = {-1, -1, -1};

    // The pair under way.
    TransferItem *m_item = nullptr;
    int m_remoteSide = 0;            // 1 the source is remote, 2 the target
    DWORD m_handle = 0;
    ConnectionSession *m_session = nullptr;
    FTPConnection *m_connection = nullptr;
    BOOL m_lent = FALSE;             // the connection is the open session's
    BOOL m_includeSubdirectories = TRUE;
    BOOL m_hasMask = FALSE;
    CString m_mask;
    std::vector<TransferNode *> m_folders;   // the folder queue (the tree owns the nodes)
    size_t m_folderIndex = 0;
    TransferNode *m_current = nullptr;
    CString m_localFolder, m_remoteFolder;
    BOOL m_rootCheck = FALSE;
    unsigned m_remoteEntries = 0;
    int m_sizeIndex = 0;
    TransferNode *m_sized = nullptr;
    BOOL m_pendingPrompt = FALSE;
    int m_typePrompts = 0;   // transfer-type questions on show
    bool m_sizeFromReply = false;   // the size step runs inside the engine's SIZE reply
    // The batch whose SIZE answers are awaited, in order (empty for a single SIZE), and how many
    // have come.
    static const size_t MaxSizeBatch = 64;
    std::vector<TransferNode *> m_sizeBatch;
    size_t m_sizeAnswered = 0;
    BOOL m_sameTypeForAll = FALSE;
    int m_rememberedType = 1;
    BOOL m_refresh = FALSE;          // a folder read again after transfers
    // The root being resolved.
    struct RootState {
        CString sourceFolder, sourceName, sourceFull;
        CString targetFolder, targetName, targetFull;
        BOOL sourceIsFolder = TRUE, targetIsFolder = TRUE;
        BOOL sourcePresent = FALSE, targetPresent = FALSE;
        BOOL kindAssumed = FALSE;    // the remote root came without attributes
        BOOL retry = FALSE;          // second try: the assumed side taken as a file
    } m_root;
    BOOL m_sourceIsFile = FALSE;     // the current item is a root whose source is a file
    // The stop under way: its watchdog stage (1 abort sent, 2 graceful closure failed), when the
    // stage began, and whether the connection has acknowledged the abort.
    int m_closeStage = 0;
    ULONGLONG m_closeStageTick = 0;
    BOOL m_abortAcknowledged = FALSE;

    ULONGLONG m_startTick = 0;
    DWORD m_filesCounted = 0;
    ULONGLONG m_bytesCounted = 0;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};
