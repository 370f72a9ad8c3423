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
//   notification_sink.cpp   the hidden window
//
// Reply phase: -1 not connected; 1 waiting for the greeting; 2 waiting for the reply to a
// command; 0 idle.
//   -1 --ConnectAddress--> 1 --greeting other than 1xx--> 0 --command sent--> 2 --final reply--> 0
//   any --QUIT reply, close notification, forced disconnect, connect failure--> -1
// At most one command is outstanding; every reply handler returns the phase to 0 before it
// notifies the owner.
#pragma once

#include "connection_parameters.h"
#include "line_splitter.h"
#include "protocol.h"
#include "result_codes.h"

#include <memory>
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
    enum { ABORT_TIMER = 1, LOGIN_DELAY_TIMER = 2 };
    // A refused login is reported no sooner than this.
    static const UINT LoginFailureDelay = 1000;
    // The most lines kept of one reply; later lines are logged but not kept.
    static const int MaxReplyLines = 1000;

    explicit FTP(FTPOwner *owner);
    ~FTP() override;
    FTP(const FTP &) = delete;
    FTP &operator=(const FTP &) = delete;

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
    FtpResult SendCommand(LPCSTR verb, LPCSTR argument, int state, LPCSTR logText = nullptr);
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

    // The text of the last line of the last complete reply.
    const CString &GetLastReplyText() const { return m_finalLine; }
    int GetReplyPhase() const { return m_replyPhase; }
    int GetCommandState() const { return m_commandState; }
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
    void OnControlReceive(int error);
    void OnControlClose(int error);
    // Reads one receive of the control connection and processes its lines; false when the
    // receive failed.
    bool ReadControl();
    // Deletes the line layer; inside a socket notification it is only retired (stopped and
    // deleted once the notification has unwound).
    void CloseControlConnection();
    void CloseDataConnection();
    void OnGreeting();

    // login.cpp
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
    void DispatchCommandReply(int state);
    // The result of the reply being dispatched (see ReplyCodeToResult).
    FtpResult ReplyResult() const;
    FtpResult CommandIfIdle(LPCSTR verb, LPCSTR argument, int state);
    void SetIdle();

    FTPOwner *m_owner;
    // Expires when the engine is destroyed: a handler that called out to the owner (which may
    // delete the engine) checks it before it touches the engine again.
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
    FTPNotificationSink *m_sink = nullptr;
    Telnet *m_control = nullptr;
    std::vector<Telnet *> m_retired;        // line layers closed inside a notification
    int m_notificationDepth = 0;            // socket notifications on the stack
    int m_receiveNesting = 0;               // above 0 while received control bytes are processed
    int m_closeError = 0;
    bool m_closedWhileReceiving = false;    // a close to report once the handling has ended
    int m_replyPhase = PHASE_DISCONNECTED;
    int m_commandState = CMD_NONE;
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

    // Transfer settings the data connections start from.
    PartialLine m_listingPartial;
    int m_currentType = 0, m_currentFormat = 0, m_currentByteSize = 8;
    int m_currentMode = 0, m_requestedMode = 0;
    int m_currentStructure = 0, m_requestedStructure = 0;

    FtpResult m_deferredLoginResult = 0;    // refused login waiting for its delay
};
