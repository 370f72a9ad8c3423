// FTP: the protocol engine of one FTP session.
//
// One control connection through a Telnet line layer, at most one data connection, and a hidden
// "Notification Sink" window for host-lookup completions, deferred notices and timers. Its owner
// (FTPOwner, in the client FTPConnection) calls the operations below; every outcome arrives later
// through one owner notification. Everything runs on the user-interface thread.
//
// The engine's source is split by concern:
//   control_connection.cpp  construction, connecting (address, host lookup), greeting, close
//   login.cpp               USER/PASS/ACCT and the FTP-proxy login styles
//   commands.cpp            sending commands, assembling replies, dispatch by command state
//   transfers.cpp           listings, transfers, SIZE, abort: the commands around a data
//                           connection and their replies
//   data_connection.cpp     opening and closing data connections and their socket notifications
//   notification_sink.cpp   the hidden window
//
// Reply phase: -1 not connected; 1 waiting for the greeting; 2 waiting for the reply to a
// command; 0 idle.
//   -1 --ConnectAddress--> 1 --greeting other than 1xx--> 0 --command sent--> 2 --final reply--> 0
//   any --QUIT reply, close notification, forced disconnect, connect failure--> -1
// At most one command is outstanding, except for a batch of SIZE commands (SizeBatch), whose
// replies are awaited in order; every reply handler returns the phase to 0 before it notifies the
// owner of the last outstanding reply.
#pragma once

#include "connection_parameters.h"
#include "data_wire.h"
#include "line_splitter.h"
#include "protocol.h"
#include "result_codes.h"

#include <new>
#include <string>
#include <vector>

class FTPNotificationSink;
class FTPOwner;
class FirewallProxy;
class Telnet;

// Makes the SOCKS connector of a control or data socket, reporting to owner (the socket's
// owner), for the SOCKS server proxyServer; the socket then owns it (ProtocolSocket::SetProxy).
// Set by the SOCKS client (CreateSocksProxy has this shape); while it is null, SOCKS
// connections fail with FTP_E_FAILED.
typedef FirewallProxy *(*SocksProxyFactory)(ProtocolSocket *socket, Protocol *owner,
                                              const SOCKADDR_IN &proxyServer, int variant,
                                              LPCSTR user, LPCSTR password);
extern SocksProxyFactory g_socksProxyFactory;

// Commands and the reply handler their reply goes to.
enum FtpCommandState {
    CMD_NONE = -1,
    CMD_USER = 0, CMD_PASS = 1, CMD_ACCT = 2, CMD_CWD = 3, CMD_QUIT = 4, CMD_PORT = 5,
    CMD_PASV = 6, CMD_TYPE = 7, CMD_MODE = 8, CMD_STRU = 9, CMD_RETR = 10, CMD_STOR = 11,
    CMD_REST = 12, CMD_RNFR = 13, CMD_RNTO = 14, CMD_ABOR = 15, CMD_DELE = 16, CMD_RMD = 17,
    CMD_MKD = 18, CMD_PWD = 19, CMD_LIST = 20, CMD_SITE = 21, CMD_SYST = 22, CMD_GENERIC = 23,
    CMD_NOOP = 24, CMD_SIZE = 25, CMD_RAW = 26,
};

enum FtpReplyPhase {
    PHASE_DISCONNECTED = -1, PHASE_IDLE = 0, PHASE_GREETING = 1, PHASE_COMMAND = 2,
};

// Login kinds of FTP::Login.
enum FtpLoginKind { LOGIN_USER = 0, LOGIN_PASSWORD = 1, LOGIN_ACCOUNT = 2 };

// What the data connection is for.
enum FtpDataOperation {
    DATA_NONE = -1, DATA_LIST = 0, DATA_LIST_ITEM = 1, DATA_DOWNLOAD = 2, DATA_UPLOAD = 3,
    DATA_SIZE = 4, DATA_S2S_SETUP = 5, DATA_S2S_DOWNLOAD = 6, DATA_S2S_UPLOAD = 7,
};

// State of the data connection: none, open, or closed by the peer (its socket may still hold
// bytes to read).
enum FtpDataState { DATA_STATE_NONE = -1, DATA_STATE_OPEN = 0, DATA_STATE_CLOSED = 1 };

// Representation types of TYPE.
enum FtpTransferType { TYPE_ASCII = 0, TYPE_EBCDIC = 1, TYPE_IMAGE = 2 };

// Flags of FTP::OpenTransfer.
enum FtpTransferFlags { TRANSFER_UPLOAD = 0x2, TRANSFER_ASCII = 0x10, TRANSFER_SERVER_TO_SERVER = 0x1000 };

// Data connection types of FTP::SetDataConnectionType.
enum { DATA_CONNECTION_ACTIVE = 1, DATA_CONNECTION_PASSIVE = 2 };

// The first IPv4 address of the local host name (host order), 0 when none. Active data
// connections fall back to it for the PORT address; tests put a loopback address here.
typedef DWORD (*LocalHostAddressFunction)();
extern LocalHostAddressFunction g_localHostAddress;
DWORD LookupLocalHostAddress();

class FTP : public Protocol {
    DECLARE_DYNAMIC(FTP)
public:
    // Messages of the notification window.
    enum {
        WM_HOST_LOOKUP = WM_USER + 5,      // lookup handle; low word length, high word error
        WM_DEFERRED_NOTICE = WM_USER + 6,  // flag; value
        WM_LOGIN_FAILURE = WM_USER + 7,    // result of a refused login, after its delay
        WM_RELEASE_LAYERS = WM_USER + 8,   // delete line layers retired inside a notification
    };
    // Timers of the notification window.
    enum { ABORT_TIMER = 1, LOGIN_DELAY_TIMER = 2, SIZE_BATCH_TIMER = 3 };
    // A refused login is reported no sooner than this.
    static const UINT LoginFailureDelay = 1000;
    // A batch of SIZE commands whose answers stop for this long is checked with a NOOP: servers
    // that drop the commands that arrive behind the first one never answer them.
    static const UINT SizeBatchQuietLimit = 3000;
    // The most lines kept of one reply; later lines are logged but not kept.
    static const int MaxReplyLines = 1000;

    explicit FTP(FTPOwner *owner);
    ~FTP() override;
    FTP(const FTP &) = delete;
    FTP &operator=(const FTP &) = delete;
    // The owner may delete the engine from inside one of its notifications: every handler that
    // calls out to the owner holds a fw::DispatchScope on the engine, so the engine is destroyed
    // only once that handler has unwound, and the handler touches nothing more after a delete.
    void operator delete(FTP *engine, std::destroying_delete_t);

    // Makes the notification window and sets the initial state. False when the window cannot
    // be made.
    BOOL Create();

    // --- connecting (control_connection.cpp) ---
    // FTP_E_ALREADY_CONNECTED when connected or connecting; FTP_E_FAILED for null parameters or
    // an empty address; 0 or FTP_E_CONNECT_PENDING for a dotted address; FTP_E_LOOKUP_PENDING
    // when a host-name lookup started; else the socket error.
    FtpResult Connect(const ConnectionParameters *parameters);
    // Connects the control connection to an address and port, both network order.
    FtpResult ConnectAddress(DWORD address, WORD port);
    // ConnectAddress with the last address and port (no new lookup).
    FtpResult Reconnect();
    // 0 when not connected. atOnce 0 sends QUIT (also while a reply is awaited); otherwise
    // closes the data and control connections at once.
    FtpResult Disconnect(int atOnce);
    BOOL IsConnected() const;
    // Posts a deferred notice with the value; the owner hears it as OnDeferredNotice. 10035.
    FtpResult PostDeferredNotice(DWORD value);

    // --- login (login.cpp) ---
    // kind 0 USER (through the proxy login step while a firewall login is due), 1 PASS,
    // 2 ACCT. FTP_E_NOT_CONNECTED, FTP_E_BUSY, FTP_E_INVALID_ARGUMENT, or 10035.
    FtpResult Login(LPCSTR text, int kind);

    // --- commands (commands.cpp) ---
    // Sends "verb argument" (the argument only when not empty) and awaits its reply in the
    // given state; logs logText, or the line when logText is null. 10035, or the failure.
    FtpResult SendCommand(LPCSTR verb, LPCSTR argument, FtpCommandState state, LPCSTR logText = nullptr);
    // Sends a raw line as typed; the reply comes back with OnQuoteReply.
    FtpResult Quote(LPCSTR line);
    FtpResult ChangeDirectory(LPCSTR path);
    FtpResult MakeDirectory(LPCSTR path);
    FtpResult RemoveDirectory(LPCSTR path);
    FtpResult Delete(LPCSTR path);
    FtpResult Site(LPCSTR text);
    FtpResult Rename(LPCSTR from, LPCSTR to);
    FtpResult System();
    FtpResult Noop();
    FtpResult PrintDirectory();
    // Gives the owner one log line (nothing for a null text).
    void Log(LPCSTR text, int kind);

    // --- listings and transfers (transfers.cpp) ---
    // Each of List, ListItem, OpenTransfer, Size and ServerToServerSetup refuses with
    // FTP_E_BUSY unless the engine is idle, and with FTP_E_INVALID_ARGUMENT for a path that
    // holds a line break; it answers 10035 once its first command is sent, or the failure of
    // opening the data connection (nothing more follows then).
    // A listing of the path (null or empty: the current directory) with ListFlags options;
    // lines come through NextEntry after OnListingStarted and OnListingData.
    FtpResult List(int flags, LPCSTR path);
    // A listing of one item; its lines come with OnListItemComplete.
    FtpResult ListItem(LPCSTR path, int flags);
    // A download (RETR) or, with TRANSFER_UPLOAD, an upload (STOR) of the path, in ASCII with
    // TRANSFER_ASCII else image type; restartOffset (decimal digits; null or empty for none) is
    // sent with REST first. With TRANSFER_SERVER_TO_SERVER the data connection was arranged by
    // ServerToServerSetup and RETR or STOR go out at once.
    FtpResult OpenTransfer(LPCSTR path, int flags, LPCSTR restartOffset);
    // SIZE of the path in the given representation type (TYPE first when it differs).
    FtpResult Size(LPCSTR path, int type);
    // SIZE of each path in the given type, the commands written back to back in one send (after
    // TYPE and its reply when the type differs) and their replies read in order: exactly one
    // OnSizeReply per path, in the order given. The engine stays busy until the last reply, which
    // it reports idle like any command. A failed TYPE reports every path failed. Nothing is sent
    // for an empty list (FTP_E_INVALID_ARGUMENT) or a path with a line break.
    // Some servers read only the first command of what arrives together and drop the rest. When
    // the answers of a batch stop for SizeBatchQuietLimit ms, a NOOP goes out behind them: a
    // server that was only slow answers the SIZE commands still due first, and the NOOP's 200
    // after them is passed over; a 200 while answers are still due means the server dropped
    // them, and they are sent again one at a time, as every later batch of this engine is.
    FtpResult SizeBatch(const std::vector<std::string> &paths, int type);
    // One half of a server-to-server transfer: TYPE when needed, then PORT to the partner's
    // address record, or PASV without one. The outcome is OnServerToServerSetup.
    FtpResult ServerToServerSetup(int type, const SOCKADDR_IN *partner);
    // One receive of the data connection: 0 with *data and *length set (valid until the next
    // read), 10058 once the server has closed, or the socket error (10035: nothing yet);
    // FTP_E_NO_DATA_CONNECTION without one.
    FtpResult ReadData(const unsigned char **data, int *length);
    // One send: 0 with *count the bytes taken, or the socket error with *count 0;
    // FTP_E_NO_DATA_CONNECTION without a data connection or before the transfer has started.
    FtpResult WriteData(const void *bytes, int length, int *count);
    // Ends a file transfer: an upload's sending direction is shut down (the server sees the
    // end of the file), then the data connection is closed.
    FtpResult EndTransfer();
    // The next listing line (owned by the engine, valid until the listing is discarded or a new
    // one starts) with *result 0; past the last line null with FTP_E_END_OF_LISTING when the
    // listing is complete, else null with 10035. *length (when given) is the line's byte count.
    LPCSTR NextEntry(FtpResult *result, int *length = nullptr);
    void DiscardListing();
    // Aborts the running listing or transfer: Telnet interrupt, urgent data mark and ABOR, sent
    // even while a reply is awaited. With seconds of 1 or more, an abort that is not answered
    // in time closes everything and reports FTP_E_ABORT_TIMEOUT. FTP_E_FAILED when no listing
    // or transfer runs; else 10035 (OnAbortComplete follows) or the send error.
    FtpResult Abort(int seconds);
    // which 0: the data sockets' send buffer size, else their receive buffer size; 0 leaves the
    // system's default.
    void SetBufferSize(int size, int which);
    // DATA_CONNECTION_PASSIVE (2) for PASV, any other value for PORT.
    void SetDataConnectionType(int type);
    // TRUE: the owner reads on every readable notice of a download (OnDataReadable) and takes a
    // read of the server's close (10058) as nothing to do, so the notices of a directly
    // connected download come without a check that bytes wait (one socket call less each).
    void SetDownloadReadsEveryNotice(BOOL on) { m_downloadReadsEveryNotice = on; }
    // TRUE: the owner writes on every writable notice of an upload (OnDataWritable) until a send
    // would block or the data end. A directly connected upload is then offered to the owner when
    // it starts, and its socket's notices are asked for only when bytes are left to send.
    void SetUploadWritesEveryNotice(BOOL on) { m_uploadWritesEveryNotice = on; }
    // Sends TYPE A, E or I for TYPE_ASCII, TYPE_EBCDIC or TYPE_IMAGE; FTP_E_FAILED for others.
    FtpResult SetType(int type);

    FtpDataState GetDataState() const { return m_dataState; }
    // A data connection (or a listening socket for one) is open.
    BOOL HasDataConnection() const { return m_dataSocket != nullptr || m_listenSocket != nullptr; }
    FtpDataOperation GetDataOperation() const { return m_dataOperation; }
    FtpTransferType GetCurrentType() const { return m_currentType; }
    BOOL IsPassive() const { return m_passive != m_styleSwitched; }
    // The size of the last positive SIZE reply in full (OnSizeReply carries it in 32 bits, the
    // largest 32-bit value standing for anything larger).
    unsigned long long GetLastSize() const { return m_lastSize; }
    // The server was found dropping commands sent back to back: SIZE batches go one at a time.
    BOOL SendsSizesOneAtATime() const { return m_sizesOneAtATime; }

    // The text of the last line of the last complete reply.
    const CString &GetLastReplyText() const { return m_finalLine; }
    FtpReplyPhase GetReplyPhase() const { return m_replyPhase; }
    FtpCommandState GetCommandState() const { return m_commandState; }
    Telnet *GetControl() const { return m_control; }
    const ConnectionParameters &GetParameters() const { return m_parameters; }

    // --- notifications of the notification window ---
    void OnHostLookup(HANDLE lookup, LPARAM status);
    void OnDeferredNotice(int flag, DWORD value);
    void OnLoginFailure(FtpResult result);
    void OnTimer(UINT_PTR id);
    void ReleaseRetiredLayers();

    // --- socket notifications (Protocol) ---
    void OnInfoText(LPCSTR text) override;
    void OnConnect(SOCKET socket, int error) override;
    void OnAccept(SOCKET socket, int error, ProtocolSocket *accepted) override;
    void OnReceive(SOCKET socket, int error) override;
    void OnSend(SOCKET socket, int error) override;
    void OnClose(SOCKET socket, int error) override;
    void OnProxyBound(SOCKET socket, DWORD address, WORD port, int error) override;

private:
    // control_connection.cpp
    bool IsControlSocket(SOCKET socket) const;
    void OnControlConnect(int error);
    // True when control bytes were read and handled (and the engine is still there).
    bool OnControlReceive(int error);
    void OnControlClose(int error);
    // At the end of the outermost notification: reads the reply that is there already when the
    // server's end of a data connection was read during it, without waiting for its notice.
    void ReadRepliesAlreadyThere();
    // Reads one receive of the control connection and processes its lines; false when the
    // receive failed.
    bool ReadControl();
    // Deletes the line layer; inside a socket notification it is only retired (stopped and
    // deleted once the notification has unwound).
    void CloseControlConnection();
    void OnGreeting();

    // data_connection.cpp
    bool IsDataSocket(SOCKET socket) const;
    bool IsListeningSocket(SOCKET socket) const;
    // The data connection still carries (or is about to carry) the transfer.
    bool DataConnectionOpen() const;
    FtpResult OpenDataConnection();
    // A new connecting data socket with the buffer options, owned by the engine.
    FtpResult CreateDataSocket();
    FtpResult OpenPassive();
    FtpResult OpenActive();
    FtpResult OpenActiveThroughSocks();
    // Gives a data socket a SOCKS connector for the firewall (SOCKS mode only). False when it
    // cannot be made.
    bool AttachSocksProxy(ProtocolSocket *socket);
    FtpResult ConnectPassive(const SOCKADDR_IN &address);
    FtpResult SendPort(DWORD address, WORD port);
    void CloseDataConnection();
    // A step of setting up the data connection came back: an abort asked for meanwhile, or the
    // step's failure (reported by data operation), ends it. True when it ended.
    bool EndSetUpOnAbortOrError(int error);
    void OnDataConnect(SOCKET socket, int error);
    void OnDataAccept(SOCKET socket, int error, ProtocolSocket *accepted);
    void OnDataReceive(SOCKET socket, int error);
    void OnDataSend(SOCKET socket, int error);
    void OnDataClose(SOCKET socket, int error);
    // A data socket made with its notices held back (the owner moves the data on every notice):
    // ArmDataNotices asks for them (nothing for any other socket). When the transfer starts,
    // ReadStartedDownload lets the owner read first and then either reports the server's close
    // or arms them; WriteStartedUpload lets the owner write and arms them unless it ended the
    // data.
    void ArmDataNotices();
    void ReadStartedDownload();
    void WriteStartedUpload();
    void OnDataProxyBound(SOCKET socket, DWORD address, WORD port, int error);
    // Through SOCKS: the proxy reports the server's connection to the data socket.
    void OnDataLinkedThroughProxy();
    // Reads one receive of a listing into the listing lines; 0, or the receive's result.
    int ReadListing(bool announce);
    // Reads and drops what an aborted transfer still receives.
    void DrainAborted();

    // transfers.cpp
    FtpResult StartListing(FtpDataOperation operation, int flags, LPCSTR path);
    // Resets the transfer state and opens the data connection, or sends TYPE first when the
    // current type is not the one wanted.
    FtpResult StartDataOperation(FtpDataOperation operation, int type);
    // REST when a restart offset waits, else LIST, RETR or STOR.
    FtpResult SendTransferCommand();
    void ReportDataFailure(FtpResult result);
    void FailDataOperation(FtpResult result);
    void FallBackToOtherStyle(FtpResult result);
    void OnDataCommandReply(FtpCommandState state);
    void OnTypeReply();
    void OnPortReply();
    void OnPassiveReply();
    void OnRestReply();
    void OnTransferReply();
    void OnListReply();
    void OnAbortReply();
    void OnAbortTimeout();
    // After a reply that precedes the transfer command: when an abort was asked for, closes the
    // data connection, awaits the ABOR reply and returns true (the step must not go on).
    bool StopForAbort();
    // The phase after a final reply of the transfer: idle, or awaiting the ABOR reply.
    void EndTransferReply();
    void CompleteListing(FtpResult result);
    // Writes the SIZE commands of m_sizeBatch; 10035 once they went out.
    FtpResult SendSizeBatch();
    // Reports every path of m_sizeBatch failed (its TYPE was refused), busy until the last.
    void FailSizeBatch(FtpResult result);
    // The reply to a SIZE command of a batch (or of Size), or to the NOOP sent to check a batch.
    void OnSizeCommandReply();
    // Sends the next SIZE of the batch alone; 10035 once it went out.
    FtpResult SendNextSizeAlone();
    // The batch's answers have been quiet too long: the NOOP check goes out.
    void OnSizeBatchQuiet();
    // Forgets the batch under way and stops its timer.
    void ClearSizeBatch();

    // login.cpp
    // A 2xx to USER or PASS: the login is complete, or the firewall's part of it is done and
    // the real server's USER follows (login-first firewalls).
    void OnLoginStepAccepted(bool firewallPhase);
    bool InFirewallLogin() const;
    // Sends the first command of the proxy login style; false when the style has none (plain
    // login), with *result the send result otherwise.
    bool StartProxyLogin(FtpResult *result);
    FtpResult SendRealUser();
    void OnUserReply();
    void OnPassReply();
    void OnAcctReply();
    bool OnProxyOpenReply();
    void DeferLoginFailure(FtpResult result);

    // commands.cpp
    void ProcessReplyLines(const std::vector<std::string> &lines);
    void AddReplyLine(const std::string &line);
    void CompleteReply();
    void DispatchReply();
    void DispatchCommandReply(FtpCommandState state);
    // The result of the reply being dispatched (see ReplyCodeToResult).
    FtpResult ReplyResult() const;
    FtpResult CommandIfIdle(LPCSTR verb, LPCSTR argument, FtpCommandState state);
    void SetIdle();

    FTPOwner *m_owner;
    FTPNotificationSink *m_sink = nullptr;
    Telnet *m_control = nullptr;
    std::vector<Telnet *> m_retired;        // line layers closed inside a notification
    int m_notificationDepth = 0;            // socket notifications on the stack
    int m_receiveNesting = 0;               // above 0 while received control bytes are processed
    int m_closeError = 0;
    bool m_closedWhileReceiving = false;    // a close to report once the handling has ended
    bool m_replyMayBeThere = false;         // the server ended the data connection just now
    FtpReplyPhase m_replyPhase = PHASE_DISCONNECTED;
    FtpCommandState m_commandState = CMD_NONE;
    BOOL m_firewallLoginDone = FALSE;
    ConnectionParameters m_parameters;
    DWORD m_serverAddress = INADDR_NONE;    // network order
    WORD m_serverPort = 0;                  // network order
    HANDLE m_lookup = nullptr;
    char m_lookupBuffer[MAXGETHOSTSTRUCT];

    // Reply assembly.
    PartialLine m_controlPartial;
    ReplyLineArray m_splitLines;
    std::vector<std::string> m_replyTexts;  // lines of the reply being assembled
    int m_replyLineCount = 0;               // lines seen, kept or not
    int m_replyCode = -1;                   // code of the first line; -1 when it did not parse
    char m_replyDigits[3] = {0, 0, 0};
    const LineEntry *m_replyEntries = nullptr;   // the reply's lines while it is dispatched
    int m_replyEntryCount = 0;
    CString m_finalLine;
    CString m_renameTarget;

    // Data connection.
    ProtocolSocket *m_listenSocket = nullptr;   // active mode: waits for the server
    ProtocolSocket *m_dataSocket = nullptr;     // the connection (owned unless accepted)
    bool m_dataSocketOwned = false;             // false when the listening socket owns it
    // The data socket reaches the server: connected, accepted, or (through SOCKS) the proxy has
    // reported the server's connection. Until then nothing may be sent on it.
    bool m_dataLinked = false;
    FtpDataState m_dataState = DATA_STATE_NONE;
    FtpDataOperation m_dataOperation = DATA_NONE;
    int m_transferReplyCode = -1;
    BOOL m_abortReplySeen = FALSE;
    int m_abortReplyCode = -1;
    BOOL m_abortRequested = FALSE;
    BOOL m_transferStarted = FALSE;
    std::string m_path;
    std::string m_listOptions;
    bool m_listLiteralPath = false;             // LIST_LITERAL_PATH: blanks go out as they are
    std::string m_restartOffset;                // REST argument still to send
    DWORD m_partnerAddress = INADDR_NONE;       // server-to-server PORT target, host order
    WORD m_partnerPort = 0;
    BOOL m_passive = TRUE;
    BOOL m_styleSwitched = FALSE;
    int m_sendBufferSize = 0, m_receiveBufferSize = 0;
    BOOL m_downloadReadsEveryNotice = FALSE;
    BOOL m_uploadWritesEveryNotice = FALSE;
    unsigned long long m_lastSize = 0;
    std::vector<std::string> m_sizeBatch;       // SIZE paths waiting for their TYPE reply
    int m_sizesAwaited = 0;                     // SIZE replies still to come of a batch
    std::vector<std::string> m_sizesSent;       // the batch's paths; answers due from m_sizeNext
    size_t m_sizeNext = 0;
    BOOL m_sizesOneAtATime = FALSE;             // the server drops commands sent back to back
    BOOL m_sizeBatchSerial = FALSE;             // this batch goes one command at a time
    BOOL m_sizeCheckSent = FALSE;               // the NOOP check's 200 is still due
    BOOL m_sizeAnswerHeld = FALSE;              // the last answer, held until the check's 200
    FtpResult m_heldSizeResult = 0;
    DWORD m_heldSize = 0;

    // Listing lines.
    ReplyLineArray m_listingLines;
    int m_listingCount = 0;
    int m_listingReadIndex = 0;
    BOOL m_listingComplete = FALSE;
    std::vector<LineEntry> m_listingLog;        // new lines of one read, for the log

    // Transfer settings the data connections start from.
    PartialLine m_listingPartial;
    FtpTransferType m_currentType = TYPE_ASCII, m_requestedType = TYPE_ASCII;
    int m_currentFormat = 0, m_currentByteSize = 8;
    int m_requestedFormat = 0;
    int m_currentMode = 0, m_requestedMode = 0;
    int m_currentStructure = 0, m_requestedStructure = 0;

    FtpResult m_deferredLoginResult = 0;    // refused login waiting for its delay
};
