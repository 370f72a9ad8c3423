// FTP engine: the login exchanges, plain and through the FTP proxy login styles.
//
// A plain login is USER, then PASS and ACCT as the server asks; the owner sends each step and
// hears each reply through OnLoginReply. Through an FTP proxy (firewall modes 2 to 6) the engine
// first carries out the proxy's part, whose commands are an external interface and are sent
// exactly as below ("user" and "host" are the parameters' user name and host address, "port" the
// parameters' port, used only when the use-specified-port flag is set):
//
//   mode 2  OPEN host                      332: proxy part done, owner told OnConnectResult(0);
//                                          any other reply: OnConnectResult(FTP_E_FAILED)
//   mode 3  USER user@host:port            then the plain login (PASS, ACCT as asked)
//   mode 4  USER user@host port            then the plain login
//   mode 5  USER fwuser, 331, PASS fwpass  2xx: proxy part done, USER user@host port follows
//   mode 6  USER user@host fwuser          331 to the owner (it sends PASS); 332 to that PASS
//                                          sends ACCT fwpass; 2xx to the ACCT: proxy part done
// The proxy part starts after the greeting, or from Login(USER) while it is still due.
//
// A refused login is reported only after a delay of one second (LoginFailureDelay), so that a
// client retrying at once cannot hammer the server. The delay runs on the notification window's
// timer: socket notifications and the user's cancel keep flowing meanwhile.
#include "ftp.h"

#include "ftp_owner.h"
#include "notification_sink.h"
#include "reply.h"

#include <cctype>
#include <cstdio>
#include <string>

// True while the proxy part of a firewall login (modes 2 to 6) is still to be done.
bool FTP::InFirewallLogin() const
{
    int mode = m_parameters.m_firewallLoginMode;
    return m_parameters.m_firewall && !m_firewallLoginDone && mode >= FIREWALL_OPEN &&
           mode <= FIREWALL_USER_FWUSER;
}

// "user@host" followed by separator and the port when the use-specified-port flag is set.
static std::string user_at_host(const ConnectionParameters &p, const char *separator)
{
    std::string text = std::string(p.m_userName) + "@" + std::string(p.m_hostAddress);
    if (p.m_useSpecifiedPort) {
        char port[16];
        std::snprintf(port, sizeof(port), "%s%hu", separator, p.ServerPort());
        text += port;
    }
    return text;
}

bool FTP::StartProxyLogin(FtpResult *result)
{
    const ConnectionParameters &p = m_parameters;
    switch (p.m_firewallLoginMode) {
    case FIREWALL_OPEN: {
        std::string line = "OPEN " + std::string(p.m_hostAddress);
        *result = Quote(line.c_str());
        return true;
    }
    case FIREWALL_USER_AT_COLON:
        *result = SendCommand("USER", user_at_host(p, ":").c_str(), CMD_USER);
        return true;
    case FIREWALL_USER_AT_BLANK:
        *result = SendCommand("USER", user_at_host(p, " ").c_str(), CMD_USER);
        return true;
    case FIREWALL_LOGIN_FIRST:
        *result = SendCommand("USER", p.m_firewallUser, CMD_USER);
        return true;
    case FIREWALL_USER_FWUSER: {
        std::string text = std::string(p.m_userName) + "@" + std::string(p.m_hostAddress) + " " +
                           std::string(p.m_firewallUser);
        *result = SendCommand("USER", text.c_str(), CMD_USER);
        return true;
    }
    default:
        return false;   // SOCKS and no firewall: a plain login
    }
}

// Mode 5, once the firewall has let us in: the USER for the real server.
FtpResult FTP::SendRealUser()
{
    return SendCommand("USER", user_at_host(m_parameters, " ").c_str(), CMD_USER);
}

FtpResult FTP::Login(LPCSTR text, int kind)
{
    if (m_replyPhase == PHASE_DISCONNECTED)
        return FTP_E_NOT_CONNECTED;
    if (m_replyPhase != PHASE_IDLE)
        return FTP_E_BUSY;
    switch (kind) {
    case LOGIN_USER: {
        m_parameters.m_userName = text;
        FtpResult result;
        if (InFirewallLogin() && StartProxyLogin(&result))
            return result;
        return SendCommand("USER", text, CMD_USER);
    }
    case LOGIN_PASSWORD:
        return SendCommand("PASS", text, CMD_PASS, "PASS <password>");
    case LOGIN_ACCOUNT:
        return SendCommand("ACCT", text, CMD_ACCT, "ACCT <account>");
    default:
        return FTP_E_INVALID_ARGUMENT;
    }
}

// Starts the delay after which a refused login is reported.
void FTP::DeferLoginFailure(FtpResult result)
{
    m_deferredLoginResult = result;
    if (m_sink)
        m_sink->StartLoginDelay(LoginFailureDelay);
}

void FTP::OnLoginFailure(FtpResult result)
{
    m_owner->OnLoginReply(result);
}

void FTP::OnLoginStepAccepted(bool firewallPhase)
{
    if (firewallPhase) {
        m_firewallLoginDone = TRUE;
        // A login-first firewall has let us through (after USER alone when it needs no
        // password): the real server's USER follows.
        if (m_parameters.m_firewallLoginMode == FIREWALL_LOGIN_FIRST) {
            FtpResult result = SendRealUser();
            if (result != FTP_PENDING)
                m_owner->OnLoginReply(result);
            return;
        }
    }
    m_owner->OnLoginReply(FTP_OK);
}

void FTP::OnUserReply()
{
    bool firewallPhase = InFirewallLogin();
    int mode = m_parameters.m_firewallLoginMode;
    int code = m_replyCode;
    SetIdle();
    if (code >= 200 && code <= 299) {
        OnLoginStepAccepted(firewallPhase);
    } else if (code == 331) {
        if (firewallPhase && mode == FIREWALL_LOGIN_FIRST) {
            FtpResult result = SendCommand("PASS", m_parameters.m_firewallPassword, CMD_PASS,
                                           "PASS <password>");
            if (result != FTP_PENDING)
                m_owner->OnConnectResult(result, nullptr);
            return;
        }
        m_owner->OnLoginReply(FTP_E_NEED_PASSWORD);
    } else if (code == 332) {
        m_owner->OnLoginReply(FTP_E_NEED_ACCOUNT);
    } else if (firewallPhase && mode == FIREWALL_LOGIN_FIRST) {
        m_owner->OnConnectResult(FTP_E_FAILED, nullptr);
    } else {
        DeferLoginFailure(FTP_E_USER_REFUSED);
    }
}

// True when the final reply line says "login incorrect", in any case.
static bool says_login_incorrect(const CString &line)
{
    std::string text(line);
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find("login incorrect") != std::string::npos;
}

void FTP::OnPassReply()
{
    bool firewallPhase = InFirewallLogin();
    int mode = m_parameters.m_firewallLoginMode;
    int code = m_replyCode;
    SetIdle();
    if (code >= 200 && code <= 299) {
        OnLoginStepAccepted(firewallPhase);
    } else if (code == 332) {
        if (firewallPhase && mode == FIREWALL_USER_FWUSER) {
            FtpResult result = SendCommand("ACCT", m_parameters.m_firewallPassword, CMD_ACCT,
                                           "ACCT <account>");
            if (result != FTP_PENDING)
                m_owner->OnLoginReply(result);
            return;
        }
        m_owner->OnLoginReply(FTP_E_NEED_ACCOUNT);
    } else if (code == 503) {
        m_owner->OnLoginReply(FTP_E_REPLY_503);
    } else if (firewallPhase && mode == FIREWALL_LOGIN_FIRST) {
        m_owner->OnConnectResult(FTP_E_FAILED, nullptr);
    } else {
        DeferLoginFailure(says_login_incorrect(m_finalLine) ? FTP_E_LOGIN_INCORRECT
                                                            : FTP_E_PASSWORD_REFUSED);
    }
}

void FTP::OnAcctReply()
{
    bool firewallPhase = InFirewallLogin();
    int code = m_replyCode;
    SetIdle();
    if (code >= 200 && code <= 299) {
        if (firewallPhase)
            m_firewallLoginDone = TRUE;
        m_owner->OnLoginReply(FTP_OK);
    } else if (code == 503) {
        m_owner->OnLoginReply(FTP_E_REPLY_503);
    } else {
        m_owner->OnLoginReply(FTP_E_ACCOUNT_REFUSED);
    }
}

// The reply to a proxy's OPEN (mode 2); false when no proxy login is under way, so that the
// reply is an ordinary raw command's.
bool FTP::OnProxyOpenReply()
{
    if (!InFirewallLogin() || m_parameters.m_firewallLoginMode != FIREWALL_OPEN)
        return false;
    int code = m_replyCode;
    SetIdle();
    if (code == 332) {
        m_firewallLoginDone = TRUE;
        m_owner->OnConnectResult(FTP_OK, nullptr);
    } else {
        m_owner->OnConnectResult(FTP_E_FAILED, nullptr);
    }
    return true;
}
