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
#include <vector>

#include "config/session_configuration.h"
#include "file_system_document.h"
#include "framework/oledate.h"
#include "ftp/fileobject.h"
#include "ftp/result_codes.h"

class CCmdUI;
class CFrameWnd;
class Connection;
class ConnectionSession;
class FTPConnection;
class FileObject;
class FileSystemCache;
class FileSystemCacheNode;
class RemoteDocument;
struct EditedFileRecord;
struct LineEntry;
struct TransferJob;
struct ReplyRecord;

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

// ExecutePendingRequest's answers.
constexpr FtpResult kRequestStarted = 0xE0000017;
constexpr FtpResult kRequestNoTarget = 0xE0000001;
constexpr FtpResult kRequestUnknown = 0xE000000E;

class RemoteDocument : public FileSystemDocument
{
    DECLARE_DYNCREATE(RemoteDocument)
public:
    RemoteDocument();
    ~RemoteDocument() override;

    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCSTR lpszPathName) override;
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
    // Lines for the log file and the log pane (event 25; the transfer window too).
    void OnCommandLog(const LineEntry* lines, int count);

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

    // A file named by the open request (a URL's file): handed to the file operations to open
    // or download; until they exist it is remembered (GetOfferedFiles).
    virtual void OpenRemoteFile(const FileObject& item, CFrameWnd* frame, int transferType);
    const std::vector<FileObject>& GetOfferedFiles() const { return m_offeredFiles; }
    // After login: offers to resume the session's interrupted transfer ("Prompt to Resume on
    // Connect"): now runs ResumeTransfer, never clears the record and saves the session.
    void OfferResumeTransfer();
    // The resume command (a transfer of the file operations); until they exist it is counted.
    virtual void ResumeTransfer() { ++m_resumeRequests; }
    int GetResumeRequests() const { return m_resumeRequests; }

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

    void GetItemInfo(FileSystemCacheNode* item, ItemInfo& info) override;
    void OnFolderSelected(FileSystemCacheNode* folder) override;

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
    void ShowInList(FileSystemCacheNode* folder);
    // The frame's caption: the session's title and the shown folder.
    void UpdateFrameTitle(FileSystemCacheNode* folder);
    // The node at a remote path (created on the way with create).
    FileSystemCacheNode* NodeOfPath(LPCSTR path, BOOL create, std::vector<FileSystemCacheNode*>* chain);
    void FreeStaleItems();
    void CloseDeferred();

    // Commands.
    void OnRefresh();
    void OnGoTo();
    void OnQuote();
    void OnStop();
    void OnDisconnectCommand();
    void OnReconnectCommand();
    void OnEnableLogFile();
    void OnUpdateIdle(CCmdUI* pCmdUI);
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
    BOOL m_targetDiffers = FALSE;
    int m_openMode = kOpenNone;
    int m_urlTransferType = -1;
    COleDateTime m_lastKeepAlive;
    COleDateTime m_lastActivity;
    CString m_targetPath;
    CString m_requestArgument;
    BOOL m_busy = FALSE;
    CString m_status;
    BOOL m_closePosted = FALSE;
    std::vector<FileObject> m_offeredFiles;
    int m_resumeRequests = 0;
};
