// FTPConnection: connecting, the login sequence and reconnects.
//
// Connect picks the firewall, fills the engine's parameters and starts it. The greeting learns
// the server's time zone and starts the login: USER when the user name is settled, else straight
// to the post-login steps (a server that wants a login answers them with 530, which brings up
// the user-name prompt). Post-login steps, by the login step:
//   0  SYST while the system type is unknown, else PWD while the path syntax is unknown
//   1  "SITE umask <mask>" when the session has a file creation mask
//  -1  done: event 0 with 0
// Refusals reconnect: a refused connection or a 421 waits "Retry Delay" seconds and tries again,
// up to "Retry Attempts" times (mode 1); a refused user or password does the same and then asks
// again (mode 0); "login incorrect" clears the settled credentials, asks for the user name again
// (the Verify form) and retries after one second (mode 2). The wait runs on the sink's timer, or
// in a local message loop when the timer is taken.
#include "ftp_connection.h"

#include "connection_session.h"
#include "connection_sink.h"
#include "firewall_exclusion.h"
#include "ops_strings.h"

#include "appcontext/app_context.h"
#include "config/global_configuration.h"
#include "framework/dispatch_scope.h"
#include "framework/pump.h"
#include "ftp/timezone_table.h"

#define CONNECTION_SCOPE fw::DispatchScope scope(static_cast<Connection *>(this))

// Firewall types that send the FTP user name in their first command: the user name must be
// known before connecting. Type 6 ("USER user@host fwuser") sends it too.
static bool firewall_needs_user(int type)
{
    return type >= FIREWALL_USER_AT_COLON && type <= FIREWALL_USER_FWUSER;
}

/*
 * Connect: 0 when connected already; FTP_E_FAILED without a global configuration;
 * FTP_E_FIREWALL_USER when a firewall that needs the user name gets none; else the engine's
 * connect result (10035-style pending codes while it runs).
 */
FtpResult FTPConnection::Connect()
{
    if (IsConnected())
        return FTP_OK;
    GlobalConfiguration *global = AppGlobalConfiguration();
    if (!global || !m_engine || !m_session)
        return FTP_E_FAILED;
    SetOption(1, global->m_receiveBufferSize);
    SetOption(2, global->m_sendBufferSize);
    SetOption(0, m_session->GetDataConnectionType());

    const SessionConfiguration &config = m_session->m_configuration;
    BOOL useFirewall = FALSE;
    if (!IsFirewallExcluded(config.m_hostAddress, global->m_firewallDomainExclusionList.m_entries))
        useFirewall = global->m_useFirewall != 0;
    int firewallType = global->m_firewallType;
    if (useFirewall && firewall_needs_user(firewallType) && m_session->PromptForUserName() != FTP_OK)
        return FTP_E_FIREWALL_USER;

    m_loginStep = 0;
    ConnectionParameters parameters;
    parameters.m_userName = m_session->m_userName;
    parameters.m_hostAddress = config.m_hostAddress;
    parameters.m_useSpecifiedPort = config.m_useSpecifiedHostPort;
    parameters.m_port = config.m_hostPort & 0xFFFF;
    parameters.m_firewall = useFirewall;
    parameters.m_firewallAddress = static_cast<LPCSTR>(global->m_firewallAddress);
    parameters.m_firewallPort = global->m_firewallPort & 0xFFFF;
    parameters.m_firewallUser = static_cast<LPCSTR>(global->m_firewallUser);
    parameters.m_firewallPassword = static_cast<LPCSTR>(global->m_firewallPassword);
    parameters.m_firewallLoginMode = useFirewall ? firewallType : FIREWALL_NONE;
    parameters.m_socksVariant = global->m_firewallVersion;
    return m_engine->Connect(&parameters);
}

void FTPConnection::LearnServerZone(LPCSTR abbreviation)
{
    TimeZoneTable table;
    LPCSTR zone = (abbreviation && *abbreviation) ? table.FindZoneByAbbreviation(abbreviation) : nullptr;
    CString text;
    if (zone) {
        CString name = zone;
        m_session->SetTimeZone(name);
        LPCSTR shown = table.GetCurrentZoneName(name);
        text.Format(IDS_OPS_ZONE_DETERMINED, shown ? shown : static_cast<LPCSTR>(name));
    } else {
        m_session->SetTimeZone("");
        text.LoadString(IDS_OPS_ZONE_UNDETERMINED);
    }
    LogText(text, LINE_INFO);
}

void FTPConnection::OnConnectResult(FtpResult result, LPCSTR zone)
{
    CONNECTION_SCOPE;
    if (result == FTP_E_CONNECT_PENDING || result == FTP_E_LOOKUP_PENDING) {
        Notify(ConnectionEvent::Connect, result);
        return;
    }
    if (result != FTP_OK) {
        if (result == 10061 || result == FTP_E_REPLY_421) {
            FtpResult scheduled = ScheduleReconnect(1);
            if (scheduled != FTP_E_RECONNECT_EXHAUSTED)
                return;
        }
        m_loginStep = -1;
        if (scope.alive())
            Notify(ConnectionEvent::Connect, result);
        return;
    }
    if (m_session->m_timeZoneName.IsEmpty()) {
        LearnServerZone(zone);
        if (!scope.alive())
            return;
    }
    FtpResult step = StartLogin();
    if (scope.alive())
        Notify(ConnectionEvent::Connect, step);
}

FtpResult FTPConnection::StartLogin()
{
    CONNECTION_SCOPE;
    Notify(ConnectionEvent::Connect, FTP_S_CONNECTED);
    if (!scope.alive())
        return FTP_E_FAILED;
    if (m_session->m_userNameSettled) {
        // Through the prompt, which shows nothing for a settled name but marks it asked: after
        // a refused login the name then comes back in the Verify form, pre-filled.
        m_session->PromptForUserName();
        FtpResult result = m_engine->Login(m_session->m_userName, LOGIN_USER);
        return result == FTP_PENDING ? FTP_S_LOGIN_SENT : result;
    }
    m_retryCount = 0;
    return ContinuePostLogin();
}

/*
 * SendLoginStep: the prompt of one credential (skipped when settled), then its login command.
 * The result goes out as the given event: 0 during the login, 10 or 11 when a CWD or PWD reply
 * asked for it.
 */
FtpResult FTPConnection::SendLoginStep(int kind, int event)
{
    CONNECTION_SCOPE;
    FtpResult result;
    const CString *value;
    switch (kind) {
    case LOGIN_USER: result = m_session->PromptForUserName(); value = &m_session->m_userName; break;
    case LOGIN_PASSWORD: result = m_session->PromptForPassword(); value = &m_session->m_password; break;
    case LOGIN_ACCOUNT: result = m_session->PromptForAccount(); value = &m_session->m_account; break;
    default: return FTP_E_INVALID_ARGUMENT;
    }
    if (!scope.alive())
        return result;
    if (result == FTP_OK) {
        result = m_engine->Login(*value, kind);
        if (result == FTP_PENDING)
            result = FTP_S_LOGIN_SENT;
    }
    Notify(event, result);
    return result;
}

bool FTPConnection::AnswerLoginRequest(FtpResult result, int event)
{
    if (result == FTP_E_REPLY_530) {
        SendLoginStep(LOGIN_USER, event);
        return true;
    }
    if (result == FTP_E_NEED_ACCOUNT) {
        SendLoginStep(LOGIN_ACCOUNT, event);
        return true;
    }
    return false;
}

void FTPConnection::OnLoginReply(FtpResult result)
{
    CONNECTION_SCOPE;
    switch (result) {
    case FTP_OK: {
        m_retryCount = 0;
        Notify(ConnectionEvent::Connect, FTP_S_LOGGED_IN);
        if (!scope.alive())
            return;
        FtpResult next = ContinuePostLogin();
        if (scope.alive())
            Notify(ConnectionEvent::Connect, next);
        return;
    }
    case FTP_E_NEED_PASSWORD:
        SendLoginStep(LOGIN_PASSWORD, ConnectionEvent::Connect);
        return;
    case FTP_E_NEED_ACCOUNT:
        SendLoginStep(LOGIN_ACCOUNT, ConnectionEvent::Connect);
        return;
    case FTP_E_ACCOUNT_REFUSED:
        m_session->m_userNameAsked = m_session->m_passwordAsked = m_session->m_accountAsked = FALSE;
        SendLoginStep(LOGIN_USER, ConnectionEvent::Connect);
        return;
    case FTP_E_LOGIN_INCORRECT:
    case FTP_E_USER_REFUSED:
    case FTP_E_PASSWORD_REFUSED: {
        FtpResult scheduled = ScheduleReconnect(result == FTP_E_LOGIN_INCORRECT ? 2 : 0);
        if (scheduled != FTP_OK && scope.alive())
            Notify(ConnectionEvent::Connect, scheduled == FTP_E_RECONNECT_EXHAUSTED ? result : scheduled);
        return;
    }
    default:
        Notify(ConnectionEvent::Connect, result);
        return;
    }
}

FtpResult FTPConnection::ContinuePostLogin()
{
    if (m_loginStep == 0) {
        if (m_session->m_systemType == 0) {
            FtpResult result = m_engine->System();
            return result == FTP_PENDING ? FTP_S_SYSTEM_QUERY : result;
        }
        if (!m_session->m_dialect.IsPathSyntaxKnown()) {
            FtpResult result = m_engine->PrintDirectory();
            return result == FTP_PENDING ? FTP_S_SYSTEM_QUERY : result;
        }
        m_loginStep = 1;
    }
    if (m_loginStep == 1) {
        const CString &mask = m_session->m_configuration.m_fileCreationMask;
        if (!mask.IsEmpty()) {
            CString command = "umask " + mask;
            FtpResult result = m_engine->Site(command);
            return result == FTP_PENDING ? FTP_S_UMASK_SENT : result;
        }
        m_loginStep = -1;
    }
    return FTP_OK;
}

void FTPConnection::OnSystemReply(int systemType, FtpResult result)
{
    CONNECTION_SCOPE;
    if (m_loginStep != 0)
        return;
    if (AnswerLoginRequest(result, ConnectionEvent::Connect))
        return;
    // Anything but a recognised type, a failed SYST included, counts as UNIX.
    if (result != FTP_OK || systemType < SystemType::Unix || systemType > SystemType::Os400)
        systemType = SystemType::Unix;
    m_session->SetSystemType(systemType);
    if (m_session->m_dialect.IsPathSyntaxKnown()) {
        Notify(ConnectionEvent::Connect, FTP_S_SYSTEM_KNOWN);
        if (!scope.alive())
            return;
    }
    FtpResult next = ContinuePostLogin();
    if (scope.alive())
        Notify(ConnectionEvent::Connect, next);
}

// The path syntax from the PWD path, else the session's initial directory, else its last
// directory, else "/", which always settles one.
void FTPConnection::SettlePathSyntax(LPCSTR path)
{
    ServerDialect &dialect = m_session->m_dialect;
    const SessionConfiguration &config = m_session->m_configuration;
    if (path && dialect.DetectPathSyntax(path))
        return;
    if (!config.m_initialDirectory.IsEmpty() && dialect.DetectPathSyntax(config.m_initialDirectory))
        return;
    if (!config.m_lastDirectory.IsEmpty() && dialect.DetectPathSyntax(config.m_lastDirectory))
        return;
    dialect.DetectPathSyntax("/");
}

void FTPConnection::OnPrintDirectoryReply(FtpResult result, LPCSTR path)
{
    CONNECTION_SCOPE;
    if (m_loginStep != 0) {
        if (AnswerLoginRequest(result, ConnectionEvent::DirectoryPrinted))
            return;
        Notify(ConnectionEvent::DirectoryPrinted, result, reinterpret_cast<DWORD_PTR>(result == FTP_OK ? path : nullptr));
        return;
    }
    if (AnswerLoginRequest(result, ConnectionEvent::DirectoryPrinted))
        return;
    if (result == FTP_OK && path) {
        Notify(ConnectionEvent::DirectoryPrinted, FTP_S_DIRECTORY_STATUS, reinterpret_cast<DWORD_PTR>(path));
        if (!scope.alive())
            return;
    }
    SettlePathSyntax(result == FTP_OK ? path : nullptr);
    Notify(ConnectionEvent::Connect, FTP_S_SYSTEM_KNOWN);
    if (!scope.alive())
        return;
    if (m_loginStep == 0)
        m_loginStep = 1;
    FtpResult next = ContinuePostLogin();
    if (scope.alive())
        Notify(ConnectionEvent::Connect, next);
}

void FTPConnection::OnSiteReply(const LineEntry *lines, int count, FtpResult result)
{
    CONNECTION_SCOPE;
    if (m_loginStep != 1) {
        ReplyRecord record = {lines, count};
        Notify(ConnectionEvent::SiteDone, result, reinterpret_cast<DWORD_PTR>(&record));
        return;
    }
    if (AnswerLoginRequest(result, ConnectionEvent::Connect))
        return;
    // Whatever the server thought of the mask, the login is complete.
    Notify(ConnectionEvent::Connect, FTP_S_UMASK_DONE);
    m_loginStep = -1;
    if (scope.alive())
        Notify(ConnectionEvent::Connect, FTP_OK);
}

// --- reconnects ---

FtpResult FTPConnection::ScheduleReconnect(int mode)
{
    CONNECTION_SCOPE;
    GlobalConfiguration *global = AppGlobalConfiguration();
    int attempts = global ? int(global->m_retryAttempts) : 0;
    int delay = global ? int(global->m_retryDelay) : 0;
    if (delay < 0)
        delay = 0;
    if (mode == 0 && m_retryCount >= attempts)
        mode = 2;
    if (mode == 0 || mode == 1) {
        if (m_retryCount >= attempts) {
            m_retryCount = 0;
            return FTP_E_RECONNECT_EXHAUSTED;
        }
        Notify(ConnectionEvent::Connect, FTP_S_WAITING_TO_RETRY);
        if (!scope.alive())
            return FTP_OK;
        return WaitToReconnect(UINT(delay) * 1000u);
    }
    // Login incorrect: ask again, with the values last sent in the Verify form.
    m_retryCount = 0;
    m_session->m_userNameSettled = m_session->m_passwordSettled = m_session->m_accountSettled = FALSE;
    FtpResult prompted = m_session->PromptForUserName();
    if (prompted != FTP_OK || !scope.alive())
        return prompted;
    return WaitToReconnect(1000);
}

/*
 * WaitToReconnect: on the sink's timer when it is free (wait state 2; the timer calls
 * OnReconnectTimer), else in a local message loop here (wait state 1) that ends when the delay
 * has passed, which reconnects at once, or when CancelReconnect sets state 3 or 4.
 */
FtpResult FTPConnection::WaitToReconnect(UINT milliseconds)
{
    CONNECTION_SCOPE;
    m_reconnectPending = TRUE;
    m_waitState = 0;
    if (m_sink && m_sink->StartReconnectTimer(milliseconds)) {
        m_waitState = 2;
        return FTP_OK;
    }
    m_waitState = 1;
    ULONGLONG end = GetTickCount64() + milliseconds;
    while (scope.alive() && m_waitState == 1) {
        ULONGLONG now = GetTickCount64();
        if (now >= end)
            break;
        PumpPendingMessages();
        // The pump's round ends at its marker, which always leaves the queue before a timer
        // message is made: timers (the engine's, a caller's cancel) are dispatched here.
        MSG msg;
        while (scope.alive() && m_waitState == 1 && PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
            DispatchMessageA(&msg);
        if (!scope.alive() || m_waitState != 1)
            break;
        DWORD remaining = DWORD(end - GetTickCount64() > 100 ? 100 : end - GetTickCount64());
        MsgWaitForMultipleObjects(0, nullptr, FALSE, remaining, QS_ALLINPUT);
    }
    if (!scope.alive())
        return FTP_OK;
    if (m_waitState == 1) {
        DoReconnect();
        return FTP_OK;
    }
    // Cancelled.
    if (m_waitState == 4 && m_engine)
        m_engine->PostDeferredNotice(1);
    m_retryCount = 0;
    m_reconnectPending = FALSE;
    return FTP_OK;
}

void FTPConnection::OnReconnectTimer()
{
    CONNECTION_SCOPE;
    if (!m_reconnectPending)
        return;
    DoReconnect();
}

void FTPConnection::DoReconnect()
{
    CONNECTION_SCOPE;
    m_reconnectPending = FALSE;
    m_waitState = 0;
    ++m_retryCount;
    FtpResult result = Connect();
    if (result == FTP_OK && scope.alive()) {
        m_loginStep = 0;
        result = StartLogin();
    }
    if (scope.alive())
        Notify(ConnectionEvent::Connect, result);
}

void FTPConnection::CancelReconnect(BOOL withStop)
{
    if (!m_reconnectPending)
        return;
    if (m_waitState == 1) {
        // The local loop sees it and ends itself.
        m_waitState = withStop ? 4 : 3;
        return;
    }
    if (m_sink)
        m_sink->StopReconnectTimer();
    if (withStop && m_engine)
        m_engine->PostDeferredNotice(1);
    m_retryCount = 0;
    m_reconnectPending = FALSE;
    m_waitState = withStop ? 4 : 3;
}
