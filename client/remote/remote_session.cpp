// RemoteDocument: opening a session, the connect road, the request machine, the event dispatch,
// disconnect, close, keep-alive and the command log (see remote_document.h).
#include "remote_document.h"

#include <cmath>
#include <cstring>

#include "client_app.h"
#include "config/global_configuration.h"
#include "config/options_dialogs/upload_resume_dialogs.h"
#include "config/session_database.h"
#include "debug_view.h"
#include "explorer_frame.h"
#include "explorer_views.h"
#include "file_system_cache.h"
#include "framework/clock.h"
#include "framework/doctemplate.h"
#include "framework/frame.h"
#include "framework/prompt_hook.h"
#include "local_document.h"
#include "ftp/line_splitter.h"
#include "ftp/ops/connection_session.h"
#include "ftp/ops/remote_file_operation.h"
#include "ftp/ops/ftp_connection.h"
#include "ftp/url_parser.h"
#include "resource.h"

// Drives a remote session as a request machine. A request is put in m_pendingRequest,
// ExecutePendingRequest connects if needed and issues the matching command, and the answer returns
// through ConnectionCallback to OnConnectionEvent, which picks the handler that ends or continues
// the request. A command answered at once, with anything but FTP_PENDING, has its handler called
// directly, so both roads end alike. Work that would close the document or take the connection
// over inside the connection's own callback is posted to a message-only window and runs from the
// message loop. Log lines take that road too, in batches.
IMPLEMENT_DYNCREATE(RemoteDocument, FileSystemDocument)

BEGIN_MESSAGE_MAP(RemoteDocument, FileSystemDocument)
    ON_COMMAND(ID_VIEW_REFRESH, OnRefresh)
    ON_UPDATE_COMMAND_UI(ID_VIEW_REFRESH, OnUpdateIdle)
    ON_COMMAND(ID_VIEW_GO_TO, OnGoTo)
    ON_UPDATE_COMMAND_UI(ID_VIEW_GO_TO, OnUpdateIdle)
    ON_COMMAND(ID_COMMANDS_QUOTE, OnQuote)
    ON_UPDATE_COMMAND_UI(ID_COMMANDS_QUOTE, OnUpdateIdle)
    ON_COMMAND(ID_VIEW_STOP, OnStop)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STOP, OnUpdateStop)
    ON_COMMAND(ID_FILE_DISCONNECT, OnDisconnectCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_DISCONNECT, OnUpdateDisconnect)
    ON_COMMAND(ID_FILE_RECONNECT, OnReconnectCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_RECONNECT, OnUpdateReconnect)
    ON_COMMAND(ID_COMMANDS_ENABLE_LOG_FILE, OnEnableLogFile)
    ON_UPDATE_COMMAND_UI(ID_COMMANDS_ENABLE_LOG_FILE, OnUpdateEnableLogFile)
    ON_COMMAND(ID_FILE_SESSION_CONFIGURATION, OnSessionConfiguration)
    ON_COMMAND(ID_FILE_RESUME, OnResumeCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_RESUME, OnUpdateResume)
    // Item operations (remote_file_ops.cpp).
    ON_COMMAND(ID_FILE_DELETE, OnDeleteCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_DELETE, OnUpdateDelete)
    ON_COMMAND(ID_FILE_RENAME, OnRenameCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_RENAME, OnUpdateRename)
    ON_COMMAND(ID_FILE_CREATE_DIRECTORY, OnCreateDirectoryCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_CREATE_DIRECTORY, OnUpdateConnectedIdle)
    ON_COMMAND(ID_FILE_PROPERTIES, OnPropertiesCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_PROPERTIES, OnUpdateProperties)
    ON_COMMAND(ID_EDIT_COPY_URL, OnCopyUrl)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY_URL, OnUpdateOneItem)
    ON_COMMAND(ID_EDIT_COPY_PATH, OnCopyPath)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY_PATH, OnUpdateOneItem)
    ON_COMMAND(ID_FILE_SET_INITIAL_DIRECTORY, OnSetInitialDirectory)
    ON_UPDATE_COMMAND_UI(ID_FILE_SET_INITIAL_DIRECTORY, OnUpdateOneItem)
    ON_COMMAND(ID_FILE_OPEN_ITEM, OnOpenItemCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_OPEN_ITEM, OnUpdateOneItem)
    ON_COMMAND(ID_FILE_OPEN_WITH, OnOpenWithCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_OPEN_WITH, OnUpdateOpenWith)
    // Transfers (remote_transfers.cpp).
    ON_COMMAND(ID_EDIT_COPY, OnCopyCommand)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateHasItems)
    ON_COMMAND(ID_EDIT_PASTE, OnPasteCommand)
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateIdle)
    ON_COMMAND(ID_FILE_DOWNLOAD, OnDownloadCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_DOWNLOAD, OnUpdateHasItems)
    ON_COMMAND(ID_FILE_MANUAL_DOWNLOAD, OnManualDownloadCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_MANUAL_DOWNLOAD, OnUpdateConnected)
    ON_COMMAND(ID_FILE_MANUAL_UPLOAD, OnManualUploadCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_MANUAL_UPLOAD, OnUpdateConnected)
END_MESSAGE_MAP()

namespace {

// Progress codes of the login and the retry wait. OnConnectEvent turns them into status texts and
// must not fall through to its failure branch on them.
constexpr FtpResult kLoggingIn = 0xE0000042;
constexpr FtpResult kWaitingToRetry = 0xE0000041;
constexpr UINT kDeferredMessage = WM_APP + 0x31;
// These travel in lParam beside plain stop flags: any value other than 2, 3 or 4 is handed to
// OnConnectionStopped as its flag. A stop flag must therefore not use one of these numbers.
constexpr LPARAM kDeferredClose = 2;
constexpr LPARAM kDeferredResume = 3;
constexpr LPARAM kDeferredLog = 4;

// Shared by every document. While a handler is set, OnOpenDocument, OpenUrl and LoadSession hand
// their work to it and return its answer.
RemoteSessionHandler* s_handler = nullptr;
// Used by ExecutePendingRequest only when the document holds no connection yet; an existing
// connection is brought up again through the session's EnsureConnected.
RemoteConnectionFactory s_factory = nullptr;

// Gives null both for a null connection and for one that is not FTP, so callers need a single test
// before using NOOP, QUOTE or the reconnect calls.
FTPConnection* AsFtp(Connection* connection)
{
    return dynamic_cast<FTPConnection*>(connection);
}

}  // namespace

// A message-only window that runs what a connection callback decided once the callback has
// returned: a close of the document, or the stop notice of a document without a connection.
// Documents are found again by handle id, so a document closed meanwhile is never touched.
class RemoteDeferredWindow
{
public:
    // Returns before the action runs, so a caller still inside a connection callback can go on
    // using the document and its connection.
    static void Post(DWORD handleId, LPARAM what)
    {
        HWND window = Window();
        if (window != nullptr)
            ::PostMessageA(window, kDeferredMessage, handleId, what);
    }

private:
    // Creates the window on first use and again if the stored handle has died. It belongs to the
    // thread that created it, so the posted actions run in that thread's message loop.
    static HWND Window()
    {
        static HWND s_window = nullptr;
        if (s_window != nullptr && ::IsWindow(s_window))
            return s_window;
        // Registering the class a second time just fails, and the window is then created from the
        // class already registered; that is why the result is not looked at.
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Procedure;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = "QuillonRemoteDeferred";
        ::RegisterClassA(&wc);
        // HWND_MESSAGE as parent makes the window message-only: it is not shown, not enumerated
        // and gets no broadcasts, only what is posted to it.
        s_window = ::CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                                     nullptr);
        return s_window;
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message != kDeferredMessage)
            return ::DefWindowProcA(window, message, wParam, lParam);
        ClientApp* app = GetClientApp();
        auto* document =
            app != nullptr ? dynamic_cast<RemoteDocument*>(app->FindRemoteDocument(static_cast<DWORD>(wParam))) : nullptr;
        if (document == nullptr)
            return 0;
        if (lParam == kDeferredClose)
            document->CloseDeferred();
        else if (lParam == kDeferredResume)
            document->RunWaitingResume();
        else if (lParam == kDeferredLog)
            document->FlushCommandLog();
        else
            document->OnConnectionStopped(static_cast<DWORD>(lParam));
        return 0;
    }
};

RemoteDocument::RemoteDocument()
{
    m_lastKeepAlive = m_lastActivity = COleDateTime::GetCurrentTime();
    m_activityPending = FALSE;
    // The operation gets the addresses of the two pointers, not their values, because LoadSession,
    // DetachConnection and AttachConnection replace the objects during the document's life.
    m_fileOperation = new RemoteFileOperation(&m_session, &m_connection);
}

RemoteDocument::~RemoteDocument()
{
    // The operation gives the callback back before the connection goes.
    if (m_fileOperation != nullptr && m_fileOperation->GetKind() != RemoteFileOperation::KIND_IDLE)
        m_fileOperation->End();
    delete m_fileOperation;
    m_fileOperation = nullptr;
    ReleaseOperationItems();
    if (m_connection != nullptr) {
        // The callback is cut before the delete, so that nothing the connection reports while
        // closing reaches a half-destroyed document.
        m_connection->SetCallback(0, nullptr);
        delete m_connection;
        m_connection = nullptr;
    }
    // The session goes after the connection, which was created with it and may still need it while
    // being destroyed.
    delete m_session;
    m_session = nullptr;
    FreeStaleItems();
    // Both nodes are reference counted; the document's references are given back while the cache
    // still exists.
    if (m_listNode != nullptr)
        m_listNode->Release();
    m_listNode = nullptr;
    if (m_shownNode != nullptr)
        m_shownNode->Release();
    m_shownNode = nullptr;
    delete m_cache;
    m_cache = nullptr;
    if (ClientApp* app = GetClientApp())
        app->RequestTimerUpdate();
}

// Returns the handler set before, so that a caller can put it back when done; SetConnectionFactory
// works the same way.
RemoteSessionHandler* RemoteDocument::SetSessionHandler(RemoteSessionHandler* handler)
{
    RemoteSessionHandler* previous = s_handler;
    s_handler = handler;
    return previous;
}

RemoteSessionHandler* RemoteDocument::GetSessionHandler()
{
    return s_handler;
}

RemoteConnectionFactory RemoteDocument::SetConnectionFactory(RemoteConnectionFactory factory)
{
    RemoteConnectionFactory previous = s_factory;
    s_factory = factory;
    return previous;
}

// Hands out the address of the state inside the global configuration, or null when there is no
// configuration.
ProfileListViewState* RemoteDocument::GetListViewStateSetting()
{
    GlobalConfiguration* config = AppGlobalConfiguration();
    return config != nullptr ? &config->m_remoteListViewState : nullptr;
}

// --- Opening ---------------------------------------------------------------------------

BOOL RemoteDocument::OnNewDocument()
{
    if (!FileSystemDocument::OnNewDocument())
        return FALSE;
    // A document may be initialized more than once, so the old cache is dropped before a new one
    // is made.
    delete m_cache;
    m_cache = new FileSystemCache;
    // While this is 0 the session has not come up yet: a failed connect then closes the document
    // (see ResetAfterFailure), and a successful one makes no offer to resume a transfer.
    m_sessionReady = 0;
    return TRUE;
}

// Opens a stored session by its path in the session database, such as "/Work/Server", not by a
// file name. The configuration is copied out of the database first, and LoadSession then starts
// the connection from that copy.
BOOL RemoteDocument::OnOpenDocument(LPCSTR lpszPathName)
{
    LoadListViewState();
    if (s_handler != nullptr)
        return s_handler->OpenSession(*this, lpszPathName);
    if (!OnNewDocument())
        return FALSE;
    CString text;
    if (lpszPathName == nullptr || lpszPathName[0] != '/') {
        text.Format("Invalid session path: %s", lpszPathName != nullptr ? lpszPathName : "");
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        return FALSE;
    }
    SessionConfiguration configuration(0);
    {
        // The database is closed again before anything else may open it.
        SessionDatabase database;
        // Key 0 covers both an unusable database and an unknown path, so the two cases share one
        // message.
        const DWORD key = database.IsUsable() ? database.FindItem(lpszPathName) : 0;
        if (key == 0) {
            text.Format("'%s' was not found in the session database.", lpszPathName);
            AfxMessageBox(text, MB_ICONEXCLAMATION);
            return FALSE;
        }
        database.LoadSession(key, configuration);
    }
    // Set only once the entry was found, so a failed open leaves the former value.
    m_sessionPath = lpszPathName;
    return LoadSession(configuration);
}

// Only feeds the recent list. The base method is not called, since the path names a database entry
// and not a file on disk; the title comes from LoadSession.
void RemoteDocument::SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU)
{
    ClientApp* app = GetClientApp();
    if (bAddToMRU && app != nullptr)
        app->AddToRecentFileList(lpszPathName);
}

// Turns a URL's path into the path sent to the server. "/pub/a%20b" becomes "pub/a b", relative to
// the login folder, while "/%2Fetc" becomes "/etc", from the root. A null path gives an empty one.
CString UrlPathToServerPath(LPCSTR urlPath)
{
    // The "/" after the host only separates; the rest names folders from the login folder, and
    // an encoded "/" at its start ("%2F") makes it a path from the server's root.
    CString path(urlPath != nullptr ? urlPath : "");
    // The one separating slash must go before decoding; afterwards it could not be told from a
    // slash that was written as "%2F".
    if (path.Left(1) == "/")
        path = path.Mid(1);
    // Decoding works on a copy, so a path with a malformed escape is kept as it was typed.
    CString decoded(path);
    if (Url::PercentDecode(decoded))
        path = decoded;
    return path;
}

// Opens an address typed or passed as a URL by building a temporary configuration from its parts
// and giving it to LoadSession. Text that does not parse as a URL is taken as a host name; a URL
// with a scheme other than FTP is refused.
BOOL RemoteDocument::OpenUrl(LPCSTR url)
{
    if (s_handler != nullptr)
        return s_handler->OpenUrl(*this, url);
    if (url == nullptr || *url == '\0') {
        AfxMessageBox("Invalid host address.", MB_ICONEXCLAMATION);
        return FALSE;
    }
    DWORD scheme = 0;
    CString host, path, user, password;
    WORD port = 21;
    int transferType = -1;
    if (!ParseFtpUrl(url, scheme, host, port, path, user, password, transferType)) {
        // Not a URL: a bare host name, logged in anonymously on port 21.
        host = url;
        // Each value used below is set anew, so nothing a failed parse may have written carries
        // over.
        port = 21;
        user = "anonymous";
        password = AppAnonymousPassword();
        transferType = -1;
        path.Empty();
    } else if (scheme != 1) {
        CString schemeText(url);
        const int colon = schemeText.Find(':');
        if (colon >= 0)
            schemeText = schemeText.Left(colon);
        CString text;
        text.Format("Invalid URL scheme given ('%s').\n\nURL's must represent an FTP resource.",
                    static_cast<LPCSTR>(schemeText));
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        return FALSE;
    }
    // Catches a URL that parsed but named no host.
    if (host.IsEmpty()) {
        AfxMessageBox("Invalid host address.", MB_ICONEXCLAMATION);
        return FALSE;
    }
    // A temporary session: quick-connect, so closing never writes it to the database.
    SessionConfiguration configuration(1);
    configuration.m_hostAddress = host;
    // Port 21 counts as not specified, even when the address spells it out.
    configuration.m_useSpecifiedHostPort = port != 21 ? 1 : 0;
    configuration.m_hostPort = port;
    configuration.m_userName = user;
    configuration.m_password = password;
    // Both customary anonymous names are recognized in any letter case, so "ftp" and "ANONYMOUS"
    // set the flag as well.
    configuration.m_anonymous = user.CompareNoCase("Anonymous") == 0 || user.CompareNoCase("FTP") == 0 ? 1 : 0;
    configuration.m_promptForUserName = user.IsEmpty() ? 1 : 0;
    configuration.m_promptForPassword = password.IsEmpty() ? 1 : 0;
    configuration.m_promptForAccount = 1;
    configuration.m_initialDirectory = UrlPathToServerPath(path);
    configuration.m_useInitialDirectory = configuration.m_initialDirectory.IsEmpty() ? 0 : 1;
    // Kept apart from the configuration; -1 means that no transfer type is known, as with a bare
    // host name.
    m_urlTransferType = transferType;
    m_url = url;
    return LoadSession(configuration);
}

// Common end of both opening roads: makes the session object, prepares frame and views, picks the
// first request and starts it. TRUE means that the request was started, not that a connection
// exists; a later connect failure is told by OnConnectEvent.
BOOL RemoteDocument::LoadSession(const SessionConfiguration& configuration)
{
    if (s_handler != nullptr)
        return s_handler->LoadSession(*this, configuration);
    // OpenUrl comes here without having called OnNewDocument, so the cache may still be missing.
    if (m_cache == nullptr && !OnNewDocument())
        return FALSE;
    delete m_session;
    // The session holds its own configuration, built from the caller's local one, and belongs to
    // this document until the destructor or the next LoadSession.
    m_session = new ConnectionSession(configuration);
    SetTitle(configuration.m_name.IsEmpty() ? configuration.m_hostAddress : configuration.m_name);
    // The view and its frame must exist by now; without them there is nowhere to show the session,
    // and the open fails.
    m_requestFrame = GetFirstFrame();
    if (m_requestFrame == nullptr)
        return FALSE;
    UpdateFrameTitle(nullptr);
    AttachImageLists();
    m_requestFrame->UpdateWindow();
    // The views get their line limit before the first request, which is what starts to fill the
    // log.
    LogLimitHint limit;
    if (GlobalConfiguration* config = AppGlobalConfiguration())
        limit.maxLines = config->m_logBufferSize.m_value;
    UpdateAllViews(nullptr, kLogLimitHint, &limit);
    m_currentPath.Empty();
    m_currentPathValid = FALSE;
    m_lastKeepAlive = m_lastActivity = COleDateTime::GetCurrentTime();
    m_activityPending = FALSE;
    ChooseInitialRequest();
    // kRequestStarted is the usual answer, as a connect mostly finishes later through events; 0
    // means nothing was left to do.
    const FtpResult result = ExecutePendingRequest(TRUE);
    return result == 0 || result == kRequestStarted;
}

// Picks the first folder in this order: the last folder, if restoring is switched on and one was
// stored; the configured initial folder; else the folder the server starts in. With last
// "/pub/new" and initial "/pub", restoring opens "/pub/new" and otherwise "/pub" is used.
void RemoteDocument::ChooseInitialRequest()
{
    const SessionConfiguration& configuration = m_session->m_configuration;
    // The session's local folder is shown in the local window.
    CString localFolder = configuration.m_initialLocalDirectory;
    localFolder.Trim();
    ClientApp* app = GetClientApp();
    if (!localFolder.IsEmpty() && app != nullptr) {
        if (auto* local = dynamic_cast<LocalDocument*>(app->GetLocalDocument()))
            local->Navigate(localFolder);
    }
    // An old target would make ExecutePendingRequest change to that folder instead of the one
    // chosen here.
    m_targetPath.Empty();
    GlobalConfiguration* config = AppGlobalConfiguration();
    if (config != nullptr && config->m_restoreSessionDirectory.m_value != 0 && !configuration.m_lastDirectory.IsEmpty()) {
        m_pendingRequest = kRequestChangeDirectory;
        m_requestArgument = configuration.m_lastDirectory;
    } else if (!configuration.m_useInitialDirectory || configuration.m_initialDirectory.IsEmpty()) {
        m_pendingRequest = kRequestFirstFolder;
    } else {
        // Unlike kRequestChangeDirectory, this request also accepts a path relative to the login
        // folder, which is made whole before it is sent.
        m_pendingRequest = kRequestOpen;
        m_openMode = kOpenChangeToArgument;
        m_requestArgument = configuration.m_initialDirectory;
    }
}

// Null while the document has no view, as may be the case early in opening or late in closing;
// callers test for it.
CFrameWnd* RemoteDocument::GetFirstFrame() const
{
    POSITION pos = GetFirstViewPosition();
    CView* view = pos != nullptr ? GetNextView(pos) : nullptr;
    return view != nullptr ? view->GetParentFrame() : nullptr;
}

// --- Helpers ---------------------------------------------------------------------------

void RemoteDocument::ShowWaitCursor(BOOL busy)
{
    // The state is kept in m_busy and also sent to the views as a hint, so a view need not ask for
    // it.
    m_busy = busy;
    ExplorerUpdateHint hint;
    hint.value = busy ? 1 : 0;
    UpdateAllViews(nullptr, kHintBusy, &hint);
}

// Remembers the text and shows it in the first explorer frame found; the loop stops there, so
// other frames of the document are not updated.
void RemoteDocument::SetStatusText(LPCSTR text)
{
    m_status = text;
    for (POSITION pos = GetFirstViewPosition(); pos != nullptr;) {
        CView* view = GetNextView(pos);
        if (auto* frame = dynamic_cast<ExplorerFrame*>(view->GetParentFrame())) {
            frame->SetStatusBarText(text);
            break;
        }
    }
}

BOOL RemoteDocument::IsConnected()
{
    return m_connection != nullptr && m_connection->IsConnected();
}

// Ends in OnConnectionStopped with the given flag on either road: as a DeferredNotice event when
// the connection accepts the notice, else by the deferred window. Flag 0 asks for the document to
// close, unless a cancel is under way; another flag only drops the connection.
void RemoteDocument::PostDeferredNotice(DWORD flag)
{
    FTPConnection* connection = AsFtp(m_connection);
    if (connection != nullptr && connection->PostDeferredNotice(flag) == FTP_PENDING)
        return;
    // No connection to carry the notice (or it refused): the document posts it itself, so the
    // outcome still arrives after the caller has returned.
    RemoteDeferredWindow::Post(GetHandleId(), static_cast<LPARAM>(flag));
}

// Ends a connect that failed or was canceled. If the session never came up, notice 0 is posted and
// OnConnectionStopped closes the empty window; a session that was up before keeps its window and
// the folder shown.
void RemoteDocument::ResetAfterFailure()
{
    ShowWaitCursor(FALSE);
    m_pendingRequest = kRequestNone;
    if (m_sessionReady == 0)
        PostDeferredNotice(0);
}

// --- The request machine ---------------------------------------------------------------

FtpResult RemoteDocument::ChangeDirectoryTo(LPCSTR path)
{
    // Needs a connection, which ExecutePendingRequest has made sure of. With FTP_PENDING the
    // answer comes later as a DirectoryChanged event. The caller gets kRequestStarted in both
    // cases and must not handle the result a second time.
    const FtpResult result = m_connection->ChangeDirectory(path);
    if (result != FTP_PENDING)
        OnChangeDirectoryDone(result);
    return kRequestStarted;
}

FtpResult RemoteDocument::PrintDirectory()
{
    const FtpResult result = m_connection->PrintDirectory();
    // An immediate answer carries no path text, hence the null; the path comes with the
    // DirectoryPrinted event.
    if (result != FTP_PENDING)
        OnCurrentDirectoryDone(result, nullptr);
    return kRequestStarted;
}

// Runs the request in m_pendingRequest, and may be entered twice for one request. Without a
// connection it starts the connect and returns with the request still pending; when the Connect
// event reports 0, OnConnectEvent calls it again and it goes on to the switch below. With
// checkTarget, requests bound to a folder first change to m_targetPath if the server stands
// elsewhere.
FtpResult RemoteDocument::ExecutePendingRequest(BOOL checkTarget)
{
    if (m_session == nullptr)
        return 0;
    if (!IsConnected()) {
        // A new login starts in a folder of the server's choosing, so the former path no longer
        // holds.
        m_currentPath.Empty();
        m_currentPathValid = FALSE;
        ShowWaitCursor(TRUE);
        CString text;
        text.Format("Establishing a connection to %s ...", static_cast<LPCSTR>(m_session->m_configuration.m_hostAddress));
        SetStatusText(text);
        FtpResult result;
        if (s_factory != nullptr && m_connection == nullptr) {
            m_connection = s_factory(*m_session);
            // A connection that cannot be created is dropped and counted as FTP_E_FAILED, so it
            // takes the same failure road as a refused connect.
            if (m_connection == nullptr || !m_connection->Create(m_session)) {
                delete m_connection;
                m_connection = nullptr;
                result = FTP_E_FAILED;
            } else {
                // Must come before Connect, whose progress events are already meant for this
                // document.
                m_connection->SetCallback(reinterpret_cast<DWORD_PTR>(this), ConnectionCallback);
                result = m_connection->Connect();
            }
        } else {
            result = m_session->EnsureConnected(&m_connection, ConnectionCallback, reinterpret_cast<DWORD_PTR>(this));
        }
        // FTP_PENDING passes here too and OnConnectEvent ignores it, leaving the request waiting;
        // another code becomes a status text or a failure message. Only 0, already connected,
        // continues below.
        if (result != 0) {
            OnConnectEvent(result);
            return kRequestStarted;
        }
    }
    // Reconnect relies on this: it wants the connection and no folder command after it.
    if (m_pendingRequest == kRequestNone)
        return 0;
    const ServerDialect& dialect = m_session->m_dialect;
    // Names are compared by the server's own rules, not byte by byte. With target "/a" and current
    // folder "/b" this is TRUE, and a list request sends a change to "/a" first while
    // m_pendingRequest still says list.
    m_targetDiffers = checkTarget && !m_targetPath.IsEmpty() && dialect.CompareNames(m_targetPath, m_currentPath) != 0;
    FTPConnection* ftp = AsFtp(m_connection);
    switch (m_pendingRequest) {
    case kRequestOpen:
        switch (m_openMode) {
        case kOpenChangeToArgument:
            // A path relative to the login folder (a URL's) is made whole from that folder, asked
            // first when the login did not tell it, so that the folder and any file it names get
            // full paths.
            if (!m_requestArgument.IsEmpty() && !dialect.IsAbsolutePath(m_requestArgument)) {
                // The request stays as it is, so this case can be entered again once the login
                // folder is known.
                if (!m_currentPathValid)
                    return PrintDirectory();
                // On a server with Unix paths, "pub/a.txt" with login folder "/home/u" becomes
                // "/home/u/pub/a.txt". If it cannot be resolved, the relative path is sent
                // unchanged.
                CString whole;
                if (dialect.ResolveRelativePath(m_requestArgument, m_currentPath, whole) == 1)
                    m_requestArgument = whole;
            }
            return ChangeDirectoryTo(m_requestArgument);
        case kOpenChangeToTarget:
            return ChangeDirectoryTo(m_targetPath);
        // Asks for the entry of one path instead of a folder's contents; the answer goes to
        // OnListItemDone, with no entry when it fails at once.
        case kOpenListItem: {
            const FtpResult result = m_connection->ListItem(m_requestArgument, 0, m_session->GetListOptions(0x201));
            if (result != FTP_PENDING)
                OnListItemDone(nullptr, result);
            return kRequestStarted;
        }
        default:
            return kRequestUnknown;
        }
    case kRequestFirstFolder:
        // If the login already told the folder, no further command is needed.
        if (m_currentPathValid) {
            // A copy is passed because the handler receives a plain pointer, which would go bad if
            // it assigned m_currentPath.
            const CString path = m_currentPath;
            OnCurrentDirectoryDone(0, path);
            return kRequestStarted;
        }
        return PrintDirectory();
    case kRequestList:
        if (m_targetDiffers)
            return ChangeDirectoryTo(m_targetPath);
        // The listing is filled into this node, so a list request without one cannot start.
        if (m_listNode == nullptr)
            return kRequestNoTarget;
        return StartList();
    case kRequestChangeDirectory:
        // A differing target wins over the argument.
        return ChangeDirectoryTo(m_targetDiffers ? m_targetPath : m_requestArgument);
    case kRequestMakeDirectory: {
        if (m_targetDiffers)
            return ChangeDirectoryTo(m_targetPath);
        const FtpResult result = m_connection->MakeDirectory(m_requestArgument);
        if (result != FTP_PENDING)
            OnMakeDirectoryDone(result);
        return kRequestStarted;
    }
    case kRequestKeepAlive: {
        // NOOP exists only for FTP; another kind of connection ends the request at once with
        // FTP_E_FAILED. The target folder plays no part here.
        const FtpResult result = ftp != nullptr ? ftp->Noop() : FTP_E_FAILED;
        if (result != FTP_PENDING)
            OnKeepAliveDone(result);
        return kRequestStarted;
    }
    case kRequestQuote: {
        if (m_targetDiffers)
            return ChangeDirectoryTo(m_targetPath);
        // The line is sent in the target folder, as a command typed by the user may depend on
        // where the server stands.
        const FtpResult result = ftp != nullptr ? ftp->Quote(m_requestArgument) : FTP_E_FAILED;
        if (result != FTP_PENDING)
            OnQuoteDone(nullptr, result);
        return kRequestStarted;
    }
    default:
        return kRequestUnknown;
    }
}

// Stops whatever runs, by state: a waiting reconnect is called off, a connect under way or an idle
// session is only reset, and a running command is aborted. A second call while an abort is under
// way does nothing.
void RemoteDocument::CancelRequest()
{
    if (m_cancelRequested)
        return;
    FTPConnection* ftp = AsFtp(m_connection);
    if (ftp != nullptr && ftp->IsReconnectPending()) {
        ftp->CancelReconnect(FALSE);
    } else if (!IsConnected()) {
        ShowWaitCursor(FALSE);
        m_pendingRequest = kRequestNone;
    } else if (m_pendingRequest == kRequestNone) {
        ShowWaitCursor(FALSE);
    } else {
        SetStatusText("Canceling current operation ... ");
        // Set before the abort, because it decides how OnConnectionStopped reads notice 0: with
        // the flag the session goes back to "Idle" and stays open, without it the document would
        // close.
        m_cancelRequested = TRUE;
        if (m_connection->Abort(2) != FTP_PENDING)
            PostDeferredNotice(0);
    }
}

// --- Events --------------------------------------------------------------------------

void RemoteDocument::ConnectionCallback(DWORD_PTR context, int event, FtpResult result, DWORD_PTR data)
{
    // The context is this document's address; SetCallback(0, nullptr) is how the document detaches
    // itself.
    if (context == 0)
        return;
    reinterpret_cast<RemoteDocument*>(context)->OnConnectionEvent(event, result, data);
}

// Entry point for what the connection and the item operation report. The event number decides both
// the handler and the meaning of data, which each cast below relies on.
void RemoteDocument::OnConnectionEvent(int event, FtpResult result, DWORD_PTR data)
{
    ::AfxGetSystemTimeAsFileTime(&m_lastActivityUtc);
    // Only the raw system time is taken here, since a listing can bring an event per line;
    // ActivityTime converts it when somebody asks.
    m_activityPending = TRUE;
    switch (event) {
    case ConnectionEvent::Connect:
        // While an item operation connects, its own report tells a failure; only the
        // progress texts are shown.
        if (m_pendingRequest >= kRequestRename && m_pendingRequest <= kRequestResolveLink &&
            (result == 0 || ((result & 0xE0000000u) == 0xE0000000u && result != FTP_S_CONNECTED &&
                             result != 0xE000000C && result != 0xE000000D && result != kLoggingIn)))
            break;
        // During an item operation only some codes get this far: 0xE000000C still shows "Resolving
        // hostname ...", but 0xE0000043 is held back. A 0 is held back as well, since
        // OnConnectEvent would run ExecutePendingRequest, which has no case for those operations.
        // The range test needs the enum values from kRequestRename to kRequestResolveLink to stay
        // together.
        OnConnectEvent(result);
        break;
    // The item operation reports through this same callback, with event numbers of its own that
    // must not collide with those of the connection.
    case RemoteFileOperation::EVENT_RENAMED:
        OnRenameDone(result);
        break;
    case RemoteFileOperation::EVENT_DELETED:
        OnDeleteDone(result);
        break;
    case RemoteFileOperation::EVENT_PERMISSIONS_CHANGED:
        OnChangePermissionsDone(result);
        break;
    case RemoteFileOperation::EVENT_LINK_RESOLVED:
        OnResolveLinkDone(result, reinterpret_cast<const FileObject*>(data));
        break;
    case ConnectionEvent::Closed:
        OnDisconnectEvent(result);
        break;
    case ConnectionEvent::DirectoryMade:
        OnMakeDirectoryDone(result);
        break;
    case ConnectionEvent::ListingStarted:
        OnListStarted(result);
        break;
    case ConnectionEvent::ListingData:
        OnEntriesArrived(result);
        break;
    case ConnectionEvent::ListingDone:
        OnListDone(result);
        break;
    case ConnectionEvent::DirectoryChanged:
        OnChangeDirectoryDone(result);
        break;
    case ConnectionEvent::DirectoryPrinted:
        OnCurrentDirectoryDone(result, reinterpret_cast<LPCSTR>(data));
        break;
    case ConnectionEvent::AbortDone:
        OnListCanceled(result);
        break;
    case ConnectionEvent::DeferredNotice:
        OnConnectionStopped(static_cast<DWORD>(result));
        break;
    case ConnectionEvent::QuoteDone:
        OnQuoteDone(reinterpret_cast<const ReplyRecord*>(data), result);
        break;
    case ConnectionEvent::ItemListed:
        OnListItemDone(reinterpret_cast<const FileObject*>(data), result);
        break;
    case ConnectionEvent::NoopDone:
        OnKeepAliveDone(result);
        break;
    case ConnectionEvent::LogLine:
        // For this event result is no result code but the number of lines that data points to.
        OnCommandLog(reinterpret_cast<const LineEntry*>(data), static_cast<int>(result));
        break;
    default:
        break;
    }
    // A resume that waited for the connection starts once the request has ended, after this
    // callback has returned (the transfer takes the connection over).
    if (m_resumeWanted && m_pendingRequest == kRequestNone)
        RemoteDeferredWindow::Post(GetHandleId(), kDeferredResume);
}

// Takes success, progress and failure of a connect alike. Known progress codes only change the
// status text and return; what is left after the switch is a failure.
void RemoteDocument::OnConnectEvent(FtpResult result)
{
    const LPCSTR host = m_session != nullptr ? static_cast<LPCSTR>(m_session->m_configuration.m_hostAddress) : "";
    CString text;
    switch (result) {
    // The connection is ready for commands. The request that caused the connect is still in
    // m_pendingRequest and is carried on now; the offer to resume is made only to a session that
    // was up before.
    case 0:
        if (m_sessionReady != 0)
            OfferResumeTransfer();
        ExecutePendingRequest(TRUE);
        return;
    case FTP_S_CONNECTED:
        ShowWaitCursor(FALSE);
        // The modified flag stands for a live connection or a running transfer, not for unsaved
        // edits. OnDisconnectEvent and EndTransferUse take it back.
        SetModifiedFlag(TRUE);
        text.Format("Connection to %s established.", host);
        SetStatusText(text);
        return;
    case FTP_E_CANCELLED:
        // The user's own cancel needs no message box.
        ResetAfterFailure();
        return;
    case FTP_PENDING:
    case FTP_S_DIRECTORY_STATUS:  // the login's PWD: progress, never a failure
        return;
    case 0xE000000C:
        SetStatusText("Resolving hostname ...");
        return;
    case 0xE000000D:
        text.Format("Connecting to %s ...", host);
        SetStatusText(text);
        return;
    case kLoggingIn:
        SetStatusText("Logging in ...");
        return;
    case 0xE0000043:
        SetStatusText("Logged in successfully.");
        return;
    case 0xE0000044:
        SetStatusText("Determining the remote system type.");
        return;
    case 0xE0000045:
        SetStatusText("Remote system type determined.");
        return;
    case 0xE0000046:
        SetStatusText("Setting the file creation mask.");
        return;
    case 0xE0000047:
        SetStatusText("File creation mask reply received.");
        return;
    case kWaitingToRetry:
        // The wait for the next attempt still counts as busy, though an earlier step may have
        // switched the cursor off.
        ShowWaitCursor(TRUE);
        SetStatusText("Waiting to retry connection...");
        return;
    default:
        break;
    }
    text.Format("Attempt to connect to %s failed.", host);
    SetStatusText(text);
    CString message;
    message.Format("Attempt to connect to %s failed.\n\n%s", host, static_cast<LPCSTR>(FormatResultCode(result)));
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    // Comes after the message box, whose own message loop would otherwise run the posted close
    // while the box is still open.
    ResetAfterFailure();
}

// Receives the notices sent by PostDeferredNotice and ends the current request. A requested cancel
// comes first and leaves the session open whatever the flag; then 0 asks for the document to
// close, and another flag throws away the connection but keeps the window.
void RemoteDocument::OnConnectionStopped(DWORD flag)
{
    ShowWaitCursor(FALSE);
    m_pendingRequest = kRequestNone;
    if (m_cancelRequested) {
        m_cancelRequested = FALSE;
        SetStatusText("Idle");
        return;
    }
    if (flag == 0) {
        // Decided inside the connection's callback: the close runs once it has returned.
        if (m_transferCount == 0 && !m_closePosted) {
            // Several notices may arrive before the message loop runs; this keeps the close from
            // being posted twice. A document lent to a transfer is not closed.
            m_closePosted = TRUE;
            RemoteDeferredWindow::Post(GetHandleId(), kDeferredClose);
        }
        return;
    }
    SetStatusText("Not connected");
    if (m_connection != nullptr) {
        Connection* connection = m_connection;
        // The member is cleared first, so anything that runs during the disconnect already sees a
        // document without a connection.
        m_connection = nullptr;
        connection->SetCallback(0, nullptr);
        connection->Disconnect(1);
        delete connection;  // deferred by the connection while its own notice runs
    }
}

void RemoteDocument::CloseDeferred()
{
    // Cleared before the test, so that a close refused because of a transfer can be posted again
    // later. The count is checked anew, as a transfer may have begun since the post.
    m_closePosted = FALSE;
    if (m_transferCount != 0)
        return;
    OnCloseDocument();
}

// Handles the end of a connection: result 0 is an orderly close, anything else a broken one. The
// folder path is forgotten in both cases.
void RemoteDocument::OnDisconnectEvent(FtpResult result)
{
    // A running transfer still needs the flag; EndTransferUse clears it when the last one ends.
    if (m_transferCount == 0)
        SetModifiedFlag(FALSE);
    m_currentPath.Empty();
    m_currentPathValid = FALSE;
    // Must be cleared before a notice is posted below, or OnConnectionStopped would take that
    // notice for the end of a cancel and keep the window open.
    m_cancelRequested = FALSE;
    SetStatusText("Not connected");
    if (result == 0) {
        GlobalConfiguration* config = AppGlobalConfiguration();
        // The window closes by itself only if the option asks for it, no transfer has the document
        // marked as modified and no request is pending.
        if (!IsModified() && m_pendingRequest == kRequestNone && config != nullptr &&
            config->m_closeOnDisconnect.m_value != 0 && m_connection != nullptr) {
            FTPConnection* ftp = AsFtp(m_connection);
            if (ftp != nullptr && ftp->IsReconnectPending())
                ftp->CancelReconnect(TRUE);
            else
                PostDeferredNotice(0);
        }
        ShowWaitCursor(FALSE);
        return;
    }
    // The session can switch this message off, and then the notice that would close the document
    // is not sent either.
    if (m_session != nullptr && !m_session->m_suppressAbnormalCloseMessage) {
        CString text;
        text.Format("Connection for %s terminated abnormally.", static_cast<LPCSTR>(GetTitle()));
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        PostDeferredNotice(0);
    }
}

// The result has no name because it is not used: a keep-alive that failed ends quietly, just like
// one that worked.
void RemoteDocument::OnKeepAliveDone(FtpResult)
{
    ShowWaitCursor(FALSE);
    m_pendingRequest = kRequestNone;
}

// On success the folder is read again so that the new directory shows; on failure the server's
// last reply is added to the message, unless it is blank.
void RemoteDocument::OnMakeDirectoryDone(FtpResult result)
{
    ShowWaitCursor(FALSE);
    // The request ends before the message box opens, so code run by the box's message loop finds
    // the session idle.
    m_pendingRequest = kRequestNone;
    if (result != 0) {
        // The server's reply says why (exists, no permission, ...).
        CString text = "Create directory failed!", reply;
        if (FTPConnection* connection = AsFtp(m_connection))
            connection->GetLastReplyText(reply);
        reply.Trim();
        if (!reply.IsEmpty())
            text += "\n\n" + reply;
        AfxMessageBox(text, MB_ICONEXCLAMATION);
    } else
        RefreshFolder();
}

// Sends a NOOP when the session has been quiet, and may be called as often as a timer likes. It
// does nothing unless the session is connected and idle and more than a minute has passed since
// both the last keep-alive and the last event.
void RemoteDocument::KeepAlive()
{
    if (m_pendingRequest != kRequestNone || !IsConnected())
        return;
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // Over a minute in whole milliseconds: dates are fractions of days, and exactly one minute
    // must not pass for more by a rounding error.
    auto overAMinute = [&now](const COleDateTime& since) {
        // One minute is 1/1440 day, which gives 60000 after rounding and is not over the limit;
        // 60001 is.
        return std::llround((now - since).GetTotalDays() * 86400000.0) > 60000;
    };
    if (!overAMinute(m_lastKeepAlive) || !overAMinute(ActivityTime()))
        return;
    ShowWaitCursor(TRUE);
    m_pendingRequest = kRequestKeepAlive;
    ExecutePendingRequest(TRUE);
    // Set whatever the outcome, so a NOOP that fails at once is not repeated on the next call but
    // a minute later.
    m_lastKeepAlive = now;
}

// Converts the time of the last event on demand and keeps it, so repeated calls without new events
// cost nothing.
const COleDateTime& RemoteDocument::ActivityTime()
{
    if (m_activityPending) {
        m_lastActivity = COleDateTime(m_lastActivityUtc);
        m_activityPending = FALSE;
    }
    return m_lastActivity;
}

// Asks about a transfer left unfinished in the stored session. Answer 0 resumes it, 2 forgets it,
// and the preset 1 leaves the record for a later connect.
void RemoteDocument::OfferResumeTransfer()
{
    GlobalConfiguration* config = AppGlobalConfiguration();
    if (config == nullptr || config->m_promptToResumeOnConnect.m_value == 0 || m_session == nullptr)
        return;
    ProfileRestartParameters& record = m_session->m_configuration.m_restartParameters;
    if (!record.IsPending())
        return;
    int answer = 1;
    BOOL showAgain = TRUE;
    CFrameWnd* frame = GetFirstFrame();
    // Leaving the dialog in any way but OK changes nothing, not even the "ask again" option.
    if (AskResumeTransfer(frame != nullptr ? frame->GetSafeHwnd() : nullptr, record.m_sourcePath,
                          record.m_destinationPath, answer, showAgain) != IDOK)
        return;
    config->m_promptToResumeOnConnect.m_value = showAgain ? 1 : 0;
    if (answer == 0) {
        ResumeTransfer();
    } else if (answer == 2) {
        record.Reset();
        // Written at once, so that the discarded transfer is not offered again from the database.
        m_session->SaveToDatabase();
    }
}

void RemoteDocument::ResumeTransfer()
{
    ++m_resumeRequests;
    // Stays set until RunWaitingResume can act. If a request is still running when the posted
    // message arrives, OnConnectionEvent posts another one after that request has ended.
    m_resumeWanted = TRUE;
    // The offer is answered inside the connection's callback, while the first folder is still
    // being found: the transfer starts from the message loop once no request runs.
    RemoteDeferredWindow::Post(GetHandleId(), kDeferredResume);
}

// May be called more often than there are resumes, as several messages can be queued; only the
// first that finds the session idle starts the transfer.
void RemoteDocument::RunWaitingResume()
{
    if (!m_resumeWanted || m_pendingRequest != kRequestNone)
        return;
    // Cleared before the start, so events raised by the transfer do not post it again.
    m_resumeWanted = FALSE;
    StartResume();
}

// --- Transfers borrowing the session ------------------------------------------------

void RemoteDocument::BeginTransferUse()
{
    // While the count is above 0, SaveModified refuses to close and OnConnectionStopped posts no
    // close. Each call needs a matching EndTransferUse.
    ++m_transferCount;
    SetModifiedFlag(TRUE);
}

void RemoteDocument::EndTransferUse()
{
    // An extra call leaves the count at 0 instead of making it negative.
    if (m_transferCount > 0)
        --m_transferCount;
    // With a live connection the flag stays set, since it stands for that as well.
    if (m_transferCount == 0 && !IsConnected())
        SetModifiedFlag(FALSE);
}

// Lends the connection to a transfer: the caller owns it from here on, and its events no longer
// reach the document. Returns null if there was none.
Connection* RemoteDocument::DetachConnection()
{
    Connection* connection = m_connection;
    if (connection != nullptr)
        connection->SetCallback(0, nullptr);
    m_connection = nullptr;
    return connection;
}

// Takes ownership of the connection in either case. If the document has got another one meanwhile,
// the returned connection is closed and deleted.
void RemoteDocument::AttachConnection(Connection* connection)
{
    if (connection == nullptr)
        return;
    if (m_connection == nullptr) {
        m_connection = connection;
        m_connection->SetCallback(reinterpret_cast<DWORD_PTR>(this), ConnectionCallback);
        // The transfer may have changed the server's folder, so the path has to be asked for
        // again.
        m_currentPath.Empty();
        m_currentPathValid = FALSE;
        return;
    }
    connection->SetCallback(0, nullptr);
    connection->Disconnect(1);
    delete connection;
}

// --- Disconnect, reconnect, close ---------------------------------------------------

void RemoteDocument::Disconnect()
{
    if (m_connection == nullptr || !IsConnected())
        return;
    if (m_pendingRequest == kRequestNone) {
        // QUIT: the close comes back as event 1 (a normal close keeps the window).
        const FtpResult result = m_connection->Disconnect(0);
        // An immediate answer is passed on by hand, as no Closed event can be expected for it.
        if (result != FTP_PENDING)
            OnDisconnectEvent(result);
        return;
    }
    if (AfxMessageBox("An operation is in progress.  Do you want to disconnect?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    GlobalConfiguration* config = AppGlobalConfiguration();
    FTPConnection* ftp = AsFtp(m_connection);
    // Between two connect attempts there is no command to stop, so calling off the reconnect is
    // enough.
    if (ftp != nullptr && ftp->IsReconnectPending()) {
        ftp->CancelReconnect(TRUE);
        return;
    }
    // Without "Close on Disconnect" the stop notice only ends the operation; the window stays.
    if (config == nullptr || config->m_closeOnDisconnect.m_value == 0)
        m_cancelRequested = TRUE;
    // With "Close on Disconnect" set, m_cancelRequested stays as it was and this notice leads to
    // the close of the document.
    PostDeferredNotice(0);
}

BOOL RemoteDocument::Reconnect()
{
    if (m_session == nullptr || IsConnected())
        return FALSE;
    // Connects and issues no folder request: the folder shown stays.
    m_pendingRequest = kRequestNone;
    // With no request pending this returns 0 if the connect finishes at once and kRequestStarted
    // otherwise; TRUE therefore also covers a connect still under way.
    const FtpResult result = ExecutePendingRequest(TRUE);
    return result == 0 || result == kRequestStarted;
}

// Saves nothing, but decides whether the document may close. A transfer forbids it outright; a
// live connection needs the user's consent if the option asks for it.
BOOL RemoteDocument::SaveModified()
{
    CString text;
    if (m_transferCount > 0) {
        text.Format("A transfer is in progress with %s.  The transfer must be stopped before closing the connection.",
                    static_cast<LPCSTR>(GetTitle()));
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        return FALSE;
    }
    GlobalConfiguration* config = AppGlobalConfiguration();
    if (config != nullptr && config->m_promptOnClose.m_value != 0 && IsConnected()) {
        text.Format("Do you want to close the connection for %s?", static_cast<LPCSTR>(GetTitle()));
        if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return FALSE;
    }
    FTPConnection* ftp = AsFtp(m_connection);
    if (ftp != nullptr && ftp->IsReconnectPending()) {
        // A waiting reconnect is called off first and this close is refused.
        ftp->CancelReconnect(TRUE);
        return FALSE;
    }
    return TRUE;
}

void RemoteDocument::OnCloseDocument()
{
    FlushCommandLog();  // the last lines reach the log file and pane
    if (m_session != nullptr)
        m_session->SaveToDatabase();  // a quick-connect session is never written
    if (m_connection != nullptr) {
        // Cut before the disconnect, so that no Closed event brings up messages or posts notices
        // for a closing document. The destructor deletes the connection itself.
        m_connection->SetCallback(0, nullptr);
        if (m_connection->IsConnected())
            m_connection->Disconnect(1);
    }
    FileSystemDocument::OnCloseDocument();
}

// --- Command log -------------------------------------------------------------------

// The connection reports a listing's every line as an event of its own: the lines wait here
// and go to the log file and the pane together once the message loop runs again (one file open
// and one pane update for the whole batch instead of one per line).
void RemoteDocument::OnCommandLog(const LineEntry* lines, int count)
{
    if (lines == nullptr || count < 1)
        return;
    for (int i = 0; i < count; ++i) {
        // A negative length marks zero-terminated text: "220 Hi" with length -1 counts 6. A line
        // without text is kept as an empty one.
        const int length = lines[i].text == nullptr ? 0
                           : lines[i].length >= 0 ? lines[i].length
                                                  : static_cast<int>(std::strlen(lines[i].text));
        // The offset is stored instead of a pointer, because appending can move the buffer. Two
        // lines of 10 and 5 characters get the offsets 0 and 10.
        m_pendingLog.push_back({ m_pendingLogText.size(), length, lines[i].kind });
        if (length > 0)
            m_pendingLogText.append(lines[i].text, static_cast<size_t>(length));
    }
    // One message serves the whole batch; lines that come before it runs are simply added.
    if (!m_logFlushPosted) {
        m_logFlushPosted = TRUE;
        RemoteDeferredWindow::Post(GetHandleId(), kDeferredLog);
    }
}

// Writes the waiting lines to the log file, if one is configured, and then shows them in the
// views. Also called directly on closing, so it must cope with an empty list.
void RemoteDocument::FlushCommandLog()
{
    // Cleared even when nothing waits, so the next line can post a new flush.
    m_logFlushPosted = FALSE;
    if (m_pendingLog.empty())
        return;
    std::vector<PendingLogLine> batch;
    std::string texts;
    // Both lists are emptied before anything else is called; lines that arrive during the output
    // start a new batch instead of changing this one.
    batch.swap(m_pendingLog);
    texts.swap(m_pendingLogText);
    std::vector<LineEntry> lines(batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
        // Pointers can be taken now that the text no longer grows. The lines lie end to end
        // without a terminator, so length alone tells where one stops.
        lines[i].text = texts.data() + batch[i].offset;
        lines[i].length = batch[i].length;
        lines[i].kind = batch[i].kind;
    }
    const int count = static_cast<int>(lines.size());
    GlobalConfiguration* config = AppGlobalConfiguration();
    if (config != nullptr && config->m_enableLogFile.m_value != 0 && !config->m_logFile.m_value.IsEmpty()) {
        // Creates the file if it is missing and opens it without sharing. If another program holds
        // it, the open fails and this batch appears only in the pane.
        HANDLE file = ::CreateFileA(config->m_logFile.m_value, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            // OPEN_ALWAYS starts at the beginning of an existing file, so the position is moved to
            // its end to append.
            if (::SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER) {
                // One write per line: a failed write is skipped and the next line tried.
                std::string text;
                for (int i = 0; i < count; ++i) {
                    DWORD written = 0;
                    text.assign(lines[i].text, static_cast<size_t>(lines[i].length));
                    // Text and line end are joined first, so that a line goes out in a single
                    // write.
                    text += "\r\n";
                    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
                }
            }
            ::CloseHandle(file);
        }
    }
    LogLinesHint hint;
    // The hint points into local buffers that vanish on return, so a view has to copy what it
    // wants to keep.
    hint.entries = lines.data();
    hint.count = count;
    UpdateAllViews(nullptr, kLogLinesHint, &hint);
}

// --- Settings ----------------------------------------------------------------------

void RemoteDocument::OnSettingsChanged(const GlobalConfiguration& previous, const GlobalConfiguration& current)
{
    FileSystemDocument::OnSettingsChanged(previous, current);
    // Only values that really changed are passed on, here and below, so saving the options
    // unchanged disturbs neither the views nor the connection.
    if (current.m_logBufferSize.m_value != previous.m_logBufferSize.m_value) {
        LogLimitHint limit;
        limit.maxLines = current.m_logBufferSize.m_value;
        UpdateAllViews(nullptr, kLogLimitHint, &limit);
    }
    if (FTPConnection* ftp = AsFtp(m_connection)) {
        if (current.m_receiveBufferSize.m_value != previous.m_receiveBufferSize.m_value)
            ftp->SetOption(1, current.m_receiveBufferSize.m_value);
        if (current.m_sendBufferSize.m_value != previous.m_sendBufferSize.m_value)
            ftp->SetOption(2, current.m_sendBufferSize.m_value);
        // A session with its own data connection type keeps it; the global one counts only for the
        // others.
        if (current.m_dataConnectionType.m_value != previous.m_dataConnectionType.m_value && m_session != nullptr &&
            !m_session->m_configuration.m_useDataConnectionType)
            ftp->SetOption(0, current.m_dataConnectionType.m_value);
    }
    // These two options change how entries are shown, so the folder is shown again. That is done
    // only while no request runs and a folder is on display.
    if (IsConnected() && m_pendingRequest == kRequestNone &&
        (current.m_hideDotFiles.m_value != previous.m_hideDotFiles.m_value ||
         current.m_displayLocalTimeForRemoteFiles.m_value != previous.m_displayLocalTimeForRemoteFiles.m_value) &&
        m_shownNode != nullptr) {
        m_requestFrame = GetFirstFrame();
        ShowFolder(m_shownNode, 4);
    }
}
