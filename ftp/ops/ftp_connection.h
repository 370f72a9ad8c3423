// FTPConnection: the Connection the client talks to an FTP server through.
//
// It owns one FTP protocol engine and turns the engine's outcomes into numbered events for the
// one client callback (ConnectionEvent below). Between the two it runs the login sequence:
// greeting and the server's time zone, USER/PASS/ACCT with the session's prompts, SYST and PWD
// to settle the system type and path syntax, an optional "SITE umask", and reconnects after a
// refused connection, a 421 or a refused login. It belongs to one ConnectionSession, which
// supplies the settings, the credentials, the prompts and the ServerDialect.
//
// Event 0 carries the progress of connecting and logging in:
//   FTP_S_CONNECTED (login begins), FTP_S_WAITING_TO_RETRY, FTP_S_LOGIN_SENT, FTP_S_LOGGED_IN,
//   FTP_S_SYSTEM_QUERY, FTP_S_SYSTEM_KNOWN, FTP_S_UMASK_SENT, FTP_S_UMASK_DONE, then 0 when the
//   connection is ready, or the failure.
// Log lines go out as event 25, one line (a LineEntry) per event, result 1.
//
// Lifetime: a client may delete the connection from inside its callback; every notification
// handler holds a fw::DispatchScope on it, so the object goes only when the handler unwinds
// (Connection's operator delete), and a handler never starts new work once it was deleted.
#pragma once

#include "ftp/connection.h"
#include "ftp/fileobject.h"
#include "ftp/ftp.h"
#include "ftp/ftp_owner.h"

#include <windows.h>

#include <string>
#include <vector>

class ConnectionSession;
class ConnectionSink;
class ServerDialect;

// Event numbers of the connection callback.
namespace ConnectionEvent {
const int Connect = 0;            // login progress and result
const int Closed = 1;             // control connection closed (result: the error)
const int ModeReply = 2;
const int StructureReply = 3;
const int Renamed = 4;
const int DirectoryMade = 5;
const int ListingStarted = 6;     // the data connection step of a listing
const int ListingData = 7;
const int ListingDone = 8;
const int DirectoryRemoved = 9;
const int DirectoryChanged = 10;
const int DirectoryPrinted = 11;  // data: the path text (0 on failure)
const int TransferStarted = 12;
const int DataReadable = 13;
const int DataWritable = 14;
const int Deleted = 15;
const int TransferDone = 16;
const int AbortDone = 17;
const int DeferredNotice = 18;    // data: the notice's value
const int SiteDone = 19;          // data: a ReplyRecord
const int QuoteDone = 20;         // data: a ReplyRecord
const int ItemListed = 21;        // data: the FileObject found (valid while the callback runs)
const int NoopDone = 22;
const int SizeDone = 23;          // data: pointer to the 32-bit size
const int ServerToServerReady = 24;  // data: the SOCKADDR_IN from PASV, or 0
const int LogLine = 25;           // data: one LineEntry
// Events 27-30 come from RemoteFileOperation.
}  // namespace ConnectionEvent

// The lines of a reply handed over with events 19 and 20.
struct ReplyRecord {
    const LineEntry *lines;
    int count;
};

// The item a single-item listing found among its lines, by the rules of the reply kind:
//   data connection (fromControlReply FALSE): no lines give FTP_E_REPLY_550;
//   control reply: two lines give FTP_E_REPLY_550, three are searched, other counts FTP_E_FAILED.
// Searching: the first line that parses completely gives 0 and the item; a line that does not
// parse and that the dialect reads as "no such file" gives FTP_E_REPLY_550; when the lines run
// out, FTP_E_ITEM_NOT_FOUND. Never 0 without an item.
// With wantedName, a line that parses counts only when it names that item (by the server's case
// rule): servers that expand "?", "*" or "[...]" answer a look-up of a missing "x y.txt" (asked
// as "x?y.txt") or "a[1].txt" with "x_y.txt" or "a1.txt", which must not pass for it.
FtpResult FindListedItem(const ServerDialect &dialect, const LineEntry *lines, int count, BOOL fromControlReply,
                         FileObject &item, LPCSTR wantedName = nullptr);
// The name a single-item listing of the path must answer with, or null when any answer will do:
// the last component of a path whose name holds a character a server may expand (a blank, sent
// as "?", or "?", "*", "["), on systems whose names can hold them.
LPCSTR ListedNameToCheck(const ServerDialect &dialect, LPCSTR path);

class FTPConnection : public Connection, private FTPOwner {
    DECLARE_DYNAMIC(FTPConnection)
public:
    FTPConnection();
    ~FTPConnection() override;

    // Connection
    BOOL IsConnected() override;
    BOOL Create(ConnectionSession *session) override;
    FtpResult Connect() override;
    FtpResult Disconnect(int atOnce) override;
    FtpResult Reconnect() override;
    FtpResult Rename(LPCSTR from, LPCSTR to) override;
    FtpResult MakeDirectory(LPCSTR path) override;
    FtpResult List(int options, LPCSTR path) override;
    FtpResult NextEntry(FileObject *item) override;
    FtpResult RemoveDirectory(LPCSTR path) override;
    FtpResult ChangeDirectory(LPCSTR path) override;
    FtpResult PrintDirectory() override;
    FtpResult DiscardListing() override;
    FtpResult Unsupported(DWORD_PTR first, DWORD_PTR second) override;
    FtpResult WriteData(const void *bytes, int length, int *count) override;
    FtpResult Delete(LPCSTR path) override;
    FtpResult EndTransfer() override;
    FtpResult ListItem(LPCSTR path, DWORD_PTR ignored, int options) override;
    FtpResult Abort(int seconds) override;

    // Flags: TRANSFER_UPLOAD, TRANSFER_ASCII, TRANSFER_SERVER_TO_SERVER.
    virtual FtpResult OpenTransfer(int flags, LPCSTR path, LPCSTR restartOffset);
    virtual FtpResult ReadData(const unsigned char **data, int *length);
    // SIZE in type "A" with TRANSFER_ASCII in flags, else "I".
    virtual FtpResult Size(LPCSTR path, DWORD_PTR ignored, int flags);
    // SIZE of each path, flags as for Size, the commands sent back to back: one event 23 per
    // path, in the order given; the connection takes a new command only from the last one
    // (FTP::SizeBatch).
    FtpResult SizeBatch(const std::vector<std::string> &paths, int flags);
    virtual FtpResult Site(LPCSTR text);
    virtual FtpResult System();
    virtual FtpResult Quote(LPCSTR line);
    virtual FtpResult Noop();
    virtual FtpResult PostDeferredNotice(DWORD flag);
    // PORT to the partner's address (null: PASV), representation type as for Size.
    virtual FtpResult ServerToServerSetup(int flags, const SOCKADDR_IN *partner);
    // 0 data connection type (2 passive), 1 receive buffer size, 2 send buffer size, 3 the
    // client reads on every data-readable event and takes 10058 as nothing to do (nonzero; see
    // FTP::SetDownloadReadsEveryNotice), 4 the client writes on every data-writable event until
    // a send would block or the data end (nonzero; FTP::SetUploadWritesEveryNotice); others do
    // nothing. Returns 0.
    virtual FtpResult SetOption(int option, int value);

    void GetLastReplyText(CString &out) const;
    // Ready for the next command: connected, logged in, no reconnect wait, no reply awaited and
    // no data connection open. A connection handed on in any other state would give the reply
    // still due to whoever sends next.
    BOOL IsSettled() const;
    // Connecting or logging in (a reconnect wait included): the login has not ended yet.
    BOOL IsLoggingIn() const { return m_loginStep != -1 || m_reconnectPending; }
    // Ends a pending reconnect wait; withStop also posts the deferred stop notice (event 18).
    void CancelReconnect(BOOL withStop);
    // Starts a reconnect wait: mode 1 refused or 421, 0 user or password refused, 2 login
    // incorrect. 0 when the wait runs (or ran, in a local loop), FTP_E_RECONNECT_EXHAUSTED when
    // the attempts are used up (mode 1), or a prompt's cancel.
    FtpResult ScheduleReconnect(int mode);

    // State, for the owner and tests.
    FTP *GetEngine() const { return m_engine; }
    ConnectionSession *GetSession() const { return m_session; }
    int GetLoginStep() const { return m_loginStep; }
    int GetRetryCount() const { return m_retryCount; }
    BOOL IsReconnectPending() const { return m_reconnectPending; }
    // 0 none or fired, 1 local loop, 2 sink timer, 3 cancelled, 4 cancelled with stop.
    int GetWaitState() const { return m_waitState; }

    // The reconnect timer fired (ConnectionSink).
    void OnReconnectTimer();

private:
    // Login sequence (ftp_connection_login.cpp).
    FtpResult StartLogin();
    FtpResult SendLoginStep(int kind, int event);
    FtpResult ContinuePostLogin();
    void DoReconnect();
    FtpResult WaitToReconnect(UINT milliseconds);
    void LearnServerZone(LPCSTR abbreviation);
    void SettlePathSyntax(LPCSTR path);
    void LogText(LPCSTR text, int kind);
    // Answers 530 and 332 with the login prompts (event given); true when it did.
    bool AnswerLoginRequest(FtpResult result, int event);
    void ReportListedItem(FtpResult result, const LineEntry *lines, int count, BOOL fromControlReply);

    // FTPOwner
    void OnConnectResult(FtpResult result, LPCSTR zone) override;
    void OnControlClosed(FtpResult error) override;
    void OnModeReply(FtpResult result) override;
    void OnStructureReply(FtpResult result) override;
    void OnLoginReply(FtpResult result) override;
    void OnRenameReply(FtpResult result) override;
    void OnMakeDirectoryReply(FtpResult result) override;
    void OnListingStarted(FtpResult result) override;
    void OnListingData(FtpResult result) override;
    void OnListingComplete(FtpResult result) override;
    void OnRemoveDirectoryReply(FtpResult result) override;
    void OnChangeDirectoryReply(FtpResult result) override;
    void OnPrintDirectoryReply(FtpResult result, LPCSTR path) override;
    void OnTransferStarted(FtpResult result) override;
    void OnDataReadable(FtpResult result) override;
    void OnDataWritable(FtpResult result) override;
    void OnDeleteReply(FtpResult result) override;
    void OnTransferComplete(FtpResult result) override;
    void OnAbortComplete(FtpResult result) override;
    void OnDeferredNotice(DWORD value) override;
    void OnGenericReply(const LineEntry *lines, int count, FtpResult result) override;
    void OnListItemComplete(const ReplyLineArray &lines, int count, FtpResult result) override;
    void OnSiteReply(const LineEntry *lines, int count, FtpResult result) override;
    void OnSystemReply(int systemType, FtpResult result) override;
    void OnNoopReply(FtpResult result) override;
    void OnSizeReply(FtpResult result, DWORD size) override;
    void OnQuoteReply(const LineEntry *lines, int count, FtpResult result) override;
    void OnServerToServerSetup(FtpResult result, const SOCKADDR_IN *address) override;
    void OnLogLines(const LineEntry *lines, int count) override;

    FTP *m_engine = nullptr;
    ConnectionSession *m_session = nullptr;
    int m_loginStep = -1;           // -1 idle, 0 system type and path syntax, 1 file creation mask
    int m_retryCount = 0;
    ConnectionSink *m_sink = nullptr;
    BOOL m_reconnectPending = FALSE;
    int m_waitState = 0;
    int m_listingPending = 0;       // ServerDialect::ParseListingLine's word
    FileObject m_scratch;
    // The single-item listing: its path, and whether it was asked again with the literal path.
    CString m_itemPath;
    int m_itemOptions = 0;
    BOOL m_itemRetried = FALSE;
};
