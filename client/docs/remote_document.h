// RemoteDocument: the document of a remote Explorer window (tree, list and log panes in an
// ExplorerTriFrame): one FTP session, its ConnectionSession and its connection.
//
// All network work runs on the GUI thread: the document starts one request on the connection
// (pendingRequest), the connection answers later through ConnectionCallback with an event and a
// result, and the completion for that event decides the next step. A request whose folder is not
// the server's current one runs in legs: CWD to the folder, PWD to confirm it, then the command.
// The request machine and the session's life are in client/remote/remote_session.cpp, listing
// and navigation in client/remote/remote_listing.cpp.
//
// Tests may install a RemoteSessionHandler, which then receives the open requests instead of the
// document (the window opens without connecting), or a connection factory, which replaces the
// FTPConnection the session would make (a scripted connection).
#pragma once

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "config/session_configuration.h"
#include "file_system_document.h"
#include "framework/oledate.h"
#include "ftp/fileobject.h"
#include "ftp/result_codes.h"
#include "transfer_job.h"

class CCmdUI;
class CFrameWnd;
class COleDataObject;
class CWnd;
class Connection;
class ConnectionSession;
class FTPConnection;
class FileObject;
class FileSystemCache;
class FileSystemCacheNode;
class RemoteDocument;
class RemoteFileOperation;
struct EditedFileRecord;
struct LineEntry;
struct TransferJob;
struct ReplyRecord;

// The server path an FTP URL's path names: relative to the login folder, except that an
// encoded "/" ("%2F") at its start makes it absolute; percent escapes decoded. Empty for none.
CString UrlPathToServerPath(LPCSTR urlPath);

class RemoteSessionHandler
{
public:
    virtual ~RemoteSessionHandler() = default;
    virtual BOOL OpenSession(RemoteDocument& document, LPCSTR sessionPath) = 0;
    virtual BOOL LoadSession(RemoteDocument& document, const SessionConfiguration& session) = 0;
    virtual BOOL OpenUrl(RemoteDocument& document, LPCSTR url) = 0;
};

// Makes the connection of a session (tests: a scripted one); null: the session's own.
using RemoteConnectionFactory = FTPConnection* (*)(ConnectionSession& session);

// Kinds of the request in flight (pendingRequest).
enum RemoteRequest
{
    kRequestNone = 0,
    kRequestRename = 1,
    kRequestDelete = 2,
    kRequestPermissions = 3,
    kRequestResolveLink = 4,
    kRequestOpen = 5,           // openMode says how
    kRequestFirstFolder = 6,    // PWD
    kRequestList = 7,
    kRequestChangeDirectory = 8,
    kRequestMakeDirectory = 9,
    kRequestKeepAlive = 10,
    kRequestQuote = 11,
};

// How an open request proceeds (openMode).
enum RemoteOpenMode
{
    kOpenNone = -1,
    kOpenChangeToArgument = 0,
    kOpenChangeToTarget = 1,   // the parent of a named item
    kOpenListItem = 2,
};

// What opening a remote file does (a file type's "Remote File Open Action", the open dialogs).
enum RemoteOpenAction
{
    kOpenActionAsk = 1,
    kOpenActionOpen = 2,       // with the file type's program
    kOpenActionOpenWith = 3,   // with a program the user picks
    kOpenActionSaveAs = 4,
};

// ExecutePendingRequest's answers.
constexpr FtpResult kRequestStarted = 0xE0000017;
constexpr FtpResult kRequestNoTarget = 0xE0000001;
constexpr FtpResult kRequestUnknown = 0xE000000E;

class RemoteDocument : public FileSystemDocument, public TransferEndpoint
{
    DECLARE_DYNCREATE(RemoteDocument)
public:
    RemoteDocument();
    ~RemoteDocument() override;

    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCSTR lpszPathName) override;
    // Stores no path: an opened session's path goes to the application's recent list.
    void SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU = TRUE) override;
    void OnCloseDocument() override;
    BOOL SaveModified() override;
    ProfileListViewState* GetListViewStateSetting() override;
    void OnSettingsChanged(const GlobalConfiguration& previous, const GlobalConfiguration& current) override;

    BOOL LoadSession(const SessionConfiguration& session);
    BOOL OpenUrl(LPCSTR url);

    // --- Request machine (remote_session.cpp) ------------------------------------------
    FtpResult ExecutePendingRequest(BOOL checkTarget);
    void CancelRequest();
    BOOL IsConnected();
    static void ConnectionCallback(DWORD_PTR context, int event, FtpResult result, DWORD_PTR data);
    void OnConnectionEvent(int event, FtpResult result, DWORD_PTR data);
    void BeginTransferUse();
    void EndTransferUse();
    Connection* DetachConnection();
    void AttachConnection(Connection* connection);
    // From idle time: a NOOP after a full idle minute.
    void KeepAlive();
    // Disconnect and Reconnect commands.
    void Disconnect();
    BOOL Reconnect();
    // Lines for the log file and the log pane (event 25; the transfer window too). They are
    // written together once the message loop runs again (FlushCommandLog).
    void OnCommandLog(const LineEntry* lines, int count);
    void FlushCommandLog();

    // --- Listing and navigation (remote_listing.cpp) ------------------------------------
    int ShowFolder(FileSystemCacheNode* folder, int flags);
    void EndListing();
    void RefreshFolder();
    int ShowPath(LPCSTR path);
    void ShowFirstFolder();
    // Change Directory and Quote Command, with the typed text (the commands ask for it).
    BOOL ChangeDirectory(LPCSTR path);
    BOOL QuoteCommand(LPCSTR commandLine);
    // The folder the window shows (null before the first folder).
    FileSystemCacheNode* GetShownFolder() const { return m_shownNode; }
    FileSystemCache* GetCache() const { return m_cache; }

    // Opens a remote file: a cached copy is offered first; then the file type's "Remote File Open
    // Action" decides (1 or an unknown type: asked), and the file is downloaded into the cache and
    // opened with the type's program or a chosen one, or saved where the user says.
    virtual void OpenRemoteFile(const FileObject& item, CFrameWnd* frame, int transferType);
    // What opening item does: kOpenActionOpen, kOpenActionOpenWith, kOpenActionSaveAs, or 0
    // (cancelled). Asks through the open dialogs where the type says so or there is no type; a
    // choice to be remembered is written back into the type.
    int ChooseOpenAction(const FileObject& item, CFrameWnd* frame);
    // Open With: a program is chosen (with the transfer type unless transferType fixes it) and
    // the file downloaded into the cache for it. FALSE when cancelled or nothing started.
    BOOL OpenWithChosenProgram(const FileObject& item, CFrameWnd* frame, int transferType);
    // The Open With command on one file: a cached copy is offered first (Yes: the chosen
    // program runs on it).
    void OpenWith(const FileObject& item, CFrameWnd* frame);
    // Save as: the file dialog (its filter gives the transfer type) and a download to the chosen
    // file. FALSE when cancelled or nothing started.
    BOOL SaveRemoteFileAs(const FileObject& item, CFrameWnd* frame, int transferType);
    // Downloads item into a new copy in the cache folder (purpose 2: opened with its type's
    // program, 3: with program). FALSE when no copy name or transfer could be had.
    BOOL DownloadIntoCache(const FileObject& item, int transferType, int purpose, LPCSTR program);
    const std::vector<FileObject>& GetOfferedFiles() const { return m_offeredFiles; }
    // After login: offers to resume the session's interrupted transfer ("Prompt to Resume on
    // Connect"): now runs ResumeTransfer, never clears the record and saves the session.
    void OfferResumeTransfer();
    // The resume command: continues the session's interrupted transfer (its restart record:
    // 1 downloads, 2 uploads) through the transfer window, then clears the record and saves the
    // session. It waits for the connection to be idle: asked during a request (the offer comes
    // while the first folder is found), it starts once that request has ended.
    virtual void ResumeTransfer();
    // How often a resume was asked (the command or the offer's "now").
    int GetResumeRequests() const { return m_resumeRequests; }
    BOOL IsResumeWaiting() const { return m_resumeWanted; }

    // --- Item operations (remote_file_ops.cpp) -------------------------------------------
    // Delete (folders recursively), rename, permissions and link resolution run as the
    // embedded RemoteFileOperation; its report (events 27-30) ends the request. Each start
    // answers kRequestStarted, or the refusal (kRequestNoTarget while a request runs).
    BOOL CanDeleteItems(const std::vector<FileSystemCacheNode*>& items) const;
    BOOL CanRenameItems(const std::vector<FileSystemCacheNode*>& items) const;
    // One item on a UNIX server, no request running.
    BOOL CanChangePermissions(const std::vector<FileSystemCacheNode*>& items) const;
    FtpResult DeleteItems(const std::vector<FileSystemCacheNode*>& items);
    HRESULT RenameItem(FileSystemCacheNode* item, LPCSTR newName) override;
    FtpResult StartRename(FileSystemCacheNode* item, LPCSTR newName);
    FtpResult ChangePermissions(const std::vector<FileSystemCacheNode*>& items, DWORD bits, DWORD mask);
    FtpResult ResolveLink(FileSystemCacheNode* link);
    // MKD of name in the shown folder.
    FtpResult MakeDirectory(LPCSTR name);
    // "ftp://" [user "@" unless anonymous] host [":" port unless 0 or 21] [the full path when
    // it begins with "/"].
    CString MakeItemUrl(const FileObject& item) const;
    CString GetItemPath(const FileObject& item) const;
    // A typed remote path split by the server's path syntax into its folder (without a trailing
    // separator) and last name; FALSE when it is no path of that syntax.
    BOOL SplitRemotePath(LPCSTR path, CString& folder, CString& name) const;
    // The active pane's items: the list's selected rows, or the tree's folder (the one marked
    // for a context menu, else the selected one).
    std::vector<FileSystemCacheNode*> GetSelectedItems() const;
    // Opens an item: a folder is shown, an unresolved link resolved, a file handed to
    // OpenRemoteFile.
    void OpenItem(FileSystemCacheNode* item);
    int GetOperationKind() const;

    // --- Transfers (remote_transfers.cpp) --------------------------------------------------
    // The transfer window borrows the connection (only while no request runs) and gives it back.
    ConnectionSession* GetTransferSession() override;
    FTPConnection* BeginTransferOperation() override;
    void EndTransferOperation(FTPConnection* connection) override;
    void OnTransferFinished(const TransferJob& job, bool asSource, int result) override;
    void AddTransferLogLine(const LineEntry& line) override;
    // The items as a "FilePropertyList" block (clipboard and drags).
    COleDataSource* CreateDataSource(const std::vector<FileSystemCacheNode*>& items) override;
    BOOL CopyToClipboard(const std::vector<FileSystemCacheNode*>& items);
    // The folder a paste or drop onto target means: a folder itself, a file or a resolved file
    // link its parent, a link to a folder its node; null for anything else.
    FileSystemCacheNode* DropFolder(FileSystemCacheNode* target) const;
    // Local files (full paths) uploaded into the folder target means, with the transfer type.
    BOOL UploadLocalFiles(const std::vector<CString>& paths, FileSystemCacheNode* target, int transferType);
    // A "FilePropertyList" block of a remote window: a server-to-server transfer into the folder
    // target means. This window's own items are copied within the server (through a second
    // connection), except onto their own folder or into one of themselves.
    BOOL AcceptRemoteBlock(HGLOBAL block, FileSystemCacheNode* target, int transferType);
    // Whether this window's own items may go into folder: not their own folder, not one of
    // them or a folder below one.
    BOOL MayReceiveOwnItems(const std::vector<FileObject>& items, FileSystemCacheNode* folder) const;
    // Move Here of the own-items drop menu: the one dragged item renamed into the folder target
    // means.
    BOOL MoveOwnItems(COleDataObject* data, FileSystemCacheNode* target);
    // Paste: local files (file-drop list) upload, another window's remote items transfer.
    BOOL PasteFromClipboard(FileSystemCacheNode* target);
    // The folder downloads go to: the session's, else the global "Default Download Directory";
    // when neither is set or it does not exist, asked (stored in "Download Directory").
    // FALSE on Cancel.
    BOOL ChooseDownloadFolder(const std::vector<FileSystemCacheNode*>& items, CString& folder);
    BOOL DownloadItems(const std::vector<FileSystemCacheNode*>& items, LPCSTR folder, int purpose, int transferType);
    // What a dragged block is to this window: 4 its own items, 7 another remote window's, 5
    // local files, -1 nothing it takes (the sub-menu of the context menus a right-button drop
    // shows).
    int GetDropMenuIndex(COleDataObject* data) const;
    // The drop target test: a file stands for its folder; own items never drop on their own
    // folder or on one of the dragged folders. DROPEFFECT_COPY or DROPEFFECT_NONE.
    DWORD GetRemoteDropEffect(COleDataObject* data, FileSystemCacheNode* target);
    // A drop on target: local files upload, another window's items transfer server to server,
    // with the transfer type (1 ASCII, 2 binary, -1 by file type).
    BOOL DropData(COleDataObject* data, FileSystemCacheNode* target, int transferType);
    // A right-button drop: the fitting drop menu at point (screen), then its choice carried
    // out. The command chosen (0: none).
    UINT ShowDropMenu(HWND owner, COleDataObject* data, FileSystemCacheNode* target, POINT point);
    // The panes' drop interface over the above.
    BOOL CanAcceptData(COleDataObject* data) override;
    DROPEFFECT GetDropEffect(FileSystemCacheNode* target, COleDataObject* data, DWORD keyState, BOOL* isFolder) override;
    BOOL Drop(FileSystemCacheNode* target, COleDataObject* data, int kind) override;
    DROPEFFECT DropMenu(FileSystemCacheNode* target, COleDataObject* data, CPoint point, HWND owner) override;
    BOOL CanRename(const std::vector<FileSystemCacheNode*>& items) override { return CanRenameItems(items); }
    // --- Editing remote files (client/remote/remote_editing.cpp) ------------------------------
    // The session's text that keys this document's copies in the remote-file cache.
    CString GetCacheSessionText() const;
    // Starts program on the cached copy local of remote (in the copy's folder): "%1" in program
    // is replaced by the path, else the path follows it (quoted when it holds a blank). On
    // success the copy is registered with the cache and watched as an edited file; FALSE after
    // the failure was shown (or, for an over-long expansion, silently).
    BOOL LaunchEditor(LPCSTR program, CFrameWnd* frame, const FileObject& remote, const FileObject& local,
                      int transferType);
    // An edited file's program has ended: handles closed, cache reference released, and a copy
    // written since launch uploaded by "Remote Edit Upload Action" (1 upload, 2 not, else asked).
    void CheckEditedFile(EditedFileRecord& record);
    // With a cached copy of the item, asks whether to view it: Yes opens it with its type's
    // program (TRUE: nothing more to do), No drops the copy (FALSE, as without one).
    BOOL OfferCachedCopy(const FileObject& remote, CFrameWnd* frame);
    // A download into the cache (purpose 2 or 3) has ended: a completed one launches program
    // (null: the file type's) on the copy, its first target item.
    BOOL OpenDownloadedCopy(const TransferJob& job, int result, LPCSTR program, CFrameWnd* frame);
    // The file type's program for a remote item; empty when its type has none.
    static CString ProgramForItem(const FileObject& item);
    // Starts the upload of an edited copy to the remote item's folder (purpose 8).
    BOOL UploadEditedFile(const EditedFileRecord& record);
    // Tests take the edited copies' uploads here instead of the transfer window.
    std::function<BOOL(const TransferJob& job)> m_editedUploadHook;

    // Row texts: name (drives by their kind), size, type (a file's type by its extension),
    // date, permissions; the image from the application's icon table.
    void GetItemInfo(FileSystemCacheNode* item, ItemInfo& info) override;
    // The icon alone: a folder shows its open picture, a file its type's.
    static int GetItemIcon(const FileObject& item);
    // Detail text of an item; kDetailToolTip: permissions, owner and group.
    CString GetItemDetail(FileSystemCacheNode* item, int kind) override;
    // Puts the application's image lists on the window's list and tree.
    void AttachImageLists();
    void OnFolderSelected(FileSystemCacheNode* folder) override;
    // Idle and connected. An expanded tree folder is entered (shown and listed).
    BOOL IsReady() override;
    BOOL ListContainer(FileSystemCacheNode* folder) override;

    // State, for the commands and tests.
    int GetPendingRequest() const { return m_pendingRequest; }
    int GetOpenMode() const { return m_openMode; }
    BOOL IsBusy() const { return m_busy; }
    CString GetStatusText() const { return m_status; }
    ConnectionSession* GetSession() const { return m_session; }
    Connection* GetConnection() const { return m_connection; }
    const CString& GetCurrentPath() const { return m_currentPath; }
    BOOL IsCurrentPathValid() const { return m_currentPathValid; }
    BOOL IsSessionReady() const { return m_sessionReady != 0; }
    int GetStaleItemCount() const { return static_cast<int>(m_staleItems.size()); }
    int GetTransferCount() const { return m_transferCount; }

    // What the window was opened on (kept for the handler seam and the title).
    CString m_sessionPath;
    CString m_url;

    // Replaces the handler for every remote document (null: the document opens for real);
    // returns the previous.
    static RemoteSessionHandler* SetSessionHandler(RemoteSessionHandler* handler);
    static RemoteSessionHandler* GetSessionHandler();
    static RemoteConnectionFactory SetConnectionFactory(RemoteConnectionFactory factory);

protected:
    void OnConnectEvent(FtpResult result);
    void OnDisconnectEvent(FtpResult result);
    void OnMakeDirectoryDone(FtpResult result);
    void OnListStarted(FtpResult result);
    void OnEntriesArrived(FtpResult result);
    void OnListDone(FtpResult result);
    void OnChangeDirectoryDone(FtpResult result);
    void OnCurrentDirectoryDone(FtpResult result, LPCSTR path);
    void OnListCanceled(FtpResult result);
    void OnConnectionStopped(DWORD flag);
    void OnQuoteDone(const ReplyRecord* reply, FtpResult result);
    void OnListItemDone(const FileObject* item, FtpResult result);
    void OnKeepAliveDone(FtpResult result);
    // Item operation reports (remote_file_ops.cpp).
    void OnRenameDone(FtpResult result);
    void OnDeleteDone(FtpResult result);
    void OnChangePermissionsDone(FtpResult result);
    void OnResolveLinkDone(FtpResult result, const FileObject* item);
    FtpResult StartFileOperation(int kind, FileSystemCacheNode* refresh);
    void EndFileOperation(BOOL succeeded);
    void ReleaseOperationItems();
    void UpdateCachedItem(FileSystemCacheNode* node, DWORD attributes, const FileObject* from);
    void OnDeleteCommand();
    void OnUpdateDelete(CCmdUI* pCmdUI);
    void OnRenameCommand();
    void OnUpdateRename(CCmdUI* pCmdUI);
    void OnCreateDirectoryCommand();
    void OnPropertiesCommand();
    void OnUpdateProperties(CCmdUI* pCmdUI);
    void OnCopyUrl();
    void OnCopyPath();
    void OnUpdateOneItem(CCmdUI* pCmdUI);
    void OnSetInitialDirectory();
    void OnOpenItemCommand();
    void OnCopyCommand();
    void OnPasteCommand();
    void OnDownloadCommand();
    void OnManualDownloadCommand();
    void OnManualUploadCommand();
    void OnOpenWithCommand();
    void OnUpdateOpenWith(CCmdUI* pCmdUI);
    void OnUpdateHasItems(CCmdUI* pCmdUI);
    void OnResumeCommand();
    void OnUpdateResume(CCmdUI* pCmdUI);
    // Starts the transfer of the restart record now; FALSE when there is none or it could not
    // start (the record is kept).
    BOOL StartResume();
    // Runs a resume that waited for the connection, once no request runs.
    void RunWaitingResume();

    void ChooseInitialRequest();
    void ResetAfterFailure();
    void PostDeferredNotice(DWORD flag);
    void ShowWaitCursor(BOOL busy);
    void SetStatusText(LPCSTR text);
    CFrameWnd* GetFirstFrame() const;
    FtpResult ChangeDirectoryTo(LPCSTR path);
    FtpResult PrintDirectory();
    FtpResult StartList();
    // Hint 9 with a sub-code for the listed folder.
    void SendFill(FileSystemCacheNode* folder, int code, FileSystemCacheNode* item = nullptr);
    // Hint 9/3 with many rows at once (the views take each item of the hint's array); rows is
    // emptied.
    void SendRows(FileSystemCacheNode* folder, std::vector<void*>& rows);
    // Sends 9/4 for an open batch of rows.
    void CloseFillBatch();
    void ShowInList(FileSystemCacheNode* folder);
    // The frame's caption: the session's title and the shown folder.
    void UpdateFrameTitle(FileSystemCacheNode* folder);
    // The node at a remote path (created on the way with create).
    FileSystemCacheNode* NodeOfPath(LPCSTR path, BOOL create, std::vector<FileSystemCacheNode*>* chain);
    void FreeStaleItems();
    void CloseDeferred();
    // m_lastActivity, with the latest event's stamp taken in.
    const COleDateTime& ActivityTime();

    // Commands.
    void OnRefresh();
    void OnGoTo();
    void OnQuote();
    void OnStop();
    void OnDisconnectCommand();
    void OnReconnectCommand();
    void OnEnableLogFile();
    void OnSessionConfiguration();
    void OnUpdateIdle(CCmdUI* pCmdUI);
    // Commands that need the connection (Manual Download, Manual Upload; Create Directory also
    // an idle one).
    void OnUpdateConnected(CCmdUI* pCmdUI);
    void OnUpdateConnectedIdle(CCmdUI* pCmdUI);
    void OnUpdateStop(CCmdUI* pCmdUI);
    void OnUpdateDisconnect(CCmdUI* pCmdUI);
    void OnUpdateReconnect(CCmdUI* pCmdUI);
    void OnUpdateEnableLogFile(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()

    friend class RemoteDeferredWindow;

private:
    ConnectionSession* m_session = nullptr;
    Connection* m_connection = nullptr;
    FileSystemCache* m_cache = nullptr;
    int m_pendingRequest = kRequestNone;
    CFrameWnd* m_requestFrame = nullptr;
    BOOL m_cancelRequested = FALSE;
    int m_transferCount = 0;
    // The folder a listing fills: taken by ShowFolder, released when the listing ends.
    FileSystemCacheNode* m_listNode = nullptr;
    CString m_currentPath;
    BOOL m_currentPathValid = FALSE;
    CString m_shownPath;
    BOOL m_shownPathValid = FALSE;
    FileSystemCacheNode* m_shownNode = nullptr;  // one reference
    int m_sessionReady = 0;
    int m_hiddenCount = 0;
    // The children a listing replaces, kept for reconciliation with the folder they came from
    // (both hold a reference); freed on every path that abandons the listing.
    std::vector<FileSystemCacheNode*> m_staleItems;
    FileSystemCacheNode* m_staleNode = nullptr;
    // The entries a listing has added to its folder, by the cache's sameness (kind, name in the
    // cache's case rule, version): a server that names an entry twice gets one row, without a
    // search of the growing folder per entry.
    std::unordered_set<std::string> m_listedKeys;
    FileSystemCacheNode* m_listedKeysNode = nullptr;  // the folder they belong to (no reference)
    // The listed folder whose views take rows with redraw off (hint 9/2 sent, 9/4 not yet), and
    // when that began: the views draw again at most every kFillBatchMs while entries arrive, and
    // always when the listing ends or is abandoned.
    FileSystemCacheNode* m_fillBatchNode = nullptr;  // the listing's node (held by it)
    ULONGLONG m_fillBatchStart = 0;
    BOOL m_targetDiffers = FALSE;
    int m_openMode = kOpenNone;
    int m_urlTransferType = -1;
    COleDateTime m_lastKeepAlive;
    COleDateTime m_lastActivity;
    // Every event restamps the activity; the instant is kept as it comes (a date conversion per
    // event would cost a time-zone look-up for each of a listing's lines) and made the date
    // m_lastActivity when it is read (ActivityTime).
    FILETIME m_lastActivityUtc = {};
    BOOL m_activityPending = FALSE;
    CString m_targetPath;
    CString m_requestArgument;
    BOOL m_busy = FALSE;
    CString m_status;
    BOOL m_closePosted = FALSE;
    std::vector<FileObject> m_offeredFiles;
    // Item operations: the operation, copies of its items (the operation points into them),
    // their nodes and the folder to refresh (each holding a reference).
    RemoteFileOperation* m_fileOperation = nullptr;
    std::vector<FileObject> m_operationItems;
    std::vector<FileSystemCacheNode*> m_operationNodes;
    FileSystemCacheNode* m_refreshItem = nullptr;
    int m_resumeRequests = 0;
    // Log lines waiting for FlushCommandLog (copies: the connection's texts do not outlive its
    // callback).
    struct PendingLogLine
    {
        size_t offset;  // in m_pendingLogText
        int length;
        int kind;
    };
    std::vector<PendingLogLine> m_pendingLog;
    std::string m_pendingLogText;
    BOOL m_logFlushPosted = FALSE;
    BOOL m_resumeWanted = FALSE;
};
