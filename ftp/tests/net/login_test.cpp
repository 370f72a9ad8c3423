// Logins: the plain USER/PASS/ACCT paths and the FTP-proxy login styles against scripted
// dialogues, and a real vsftpd refusing a wrong password.
#include "engine_harness.h"

#include <string>
#include <vector>

using namespace harness;

namespace {

// One login step of a case: what the test sends when the previous outcome arrived.
struct Step {
    int kind;            // LOGIN_USER, LOGIN_PASSWORD, LOGIN_ACCOUNT
    const char *text;
    FtpResult outcome;   // the login notification that follows
};

// The notification names and results after the greeting, as "name:result" strings.
std::vector<std::string> outcomes(const RecordingOwner &owner, size_t from)
{
    std::vector<std::string> out;
    char buffer[64];
    for (size_t i = from; i < owner.events.size(); ++i) {
        std::snprintf(buffer, sizeof(buffer), "%s:%08lX", owner.events[i].name.c_str(),
                      static_cast<unsigned long>(owner.events[i].result));
        out.push_back(buffer);
    }
    return out;
}

std::string login(FtpResult r)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "login:%08lX", static_cast<unsigned long>(r));
    return buffer;
}

// When a thread timer was first handled.
ULONGLONG s_timerTick;
void CALLBACK NoteTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (s_timerTick == 0)
        s_timerTick = GetTickCount64();
}

}  // namespace

TEST(Login, PlainPaths)
{
    struct Case { const char *scenario; std::vector<Step> steps; };
    const Case cases[] = {
        {"login-331", {{LOGIN_USER, "bob", FTP_E_NEED_PASSWORD}, {LOGIN_PASSWORD, "secret", FTP_OK}}},
        {"login-230", {{LOGIN_USER, "bob", FTP_OK}}},           // 230 to USER: no PASS needed
        {"login-332", {{LOGIN_USER, "bob", FTP_E_NEED_PASSWORD},
                       {LOGIN_PASSWORD, "secret", FTP_E_NEED_ACCOUNT},
                       {LOGIN_ACCOUNT, "acc1", FTP_OK}}},
        {"login-user-332", {{LOGIN_USER, "bob", FTP_E_NEED_ACCOUNT},
                            {LOGIN_ACCOUNT, "acc1", FTP_E_ACCOUNT_REFUSED}}},
        {"login-503", {{LOGIN_USER, "bob", FTP_E_NEED_PASSWORD},
                       {LOGIN_PASSWORD, "secret", FTP_E_REPLY_503},
                       {LOGIN_ACCOUNT, "acc1", FTP_E_REPLY_503}}},
        {"login-refused", {{LOGIN_USER, "bob", FTP_E_NEED_PASSWORD},
                           {LOGIN_PASSWORD, "wrong", FTP_E_PASSWORD_REFUSED}}},
        {"login-incorrect", {{LOGIN_USER, "bob", FTP_E_NEED_PASSWORD},
                             {LOGIN_PASSWORD, "wrong", FTP_E_LOGIN_INCORRECT}}},
        {"login-user-refused", {{LOGIN_USER, "nobody", FTP_E_USER_REFUSED}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        EngineSession s;
        ASSERT_TRUE(s.OpenScenario(c.scenario));
        ASSERT_EQ(s.owner.Last().result, FTP_OK) << s.owner.Describe();
        std::vector<std::string> expected;
        for (const Step &step : c.steps) {
            ASSERT_TRUE(s.Run(s.ftp.Login(step.text, step.kind), step.text));
            expected.push_back(login(step.outcome));
        }
        EXPECT_EQ(outcomes(s.owner, 1), expected) << s.owner.Describe();
        // Secrets never reach the log.
        for (const LogLine &l : s.owner.log) {
            EXPECT_EQ(l.text.find("secret"), std::string::npos) << l.text;
            EXPECT_EQ(l.text.find("acc1"), std::string::npos) << l.text;
        }
    }
}

TEST(Login, SecretsAreLoggedMasked)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("login-332"));
    ASSERT_TRUE(s.Run(s.ftp.Login("bob", LOGIN_USER), "USER"));
    ASSERT_TRUE(s.Run(s.ftp.Login("secret", LOGIN_PASSWORD), "PASS"));
    ASSERT_TRUE(s.Run(s.ftp.Login("acc1", LOGIN_ACCOUNT), "ACCT"));
    EXPECT_TRUE(s.owner.Logged(LINE_SENT, "USER bob"));
    EXPECT_TRUE(s.owner.Logged(LINE_SENT, "PASS <password>"));
    EXPECT_TRUE(s.owner.Logged(LINE_SENT, "ACCT <account>"));
    EXPECT_TRUE(s.owner.Logged(LINE_RECEIVED, "332 Need account for login"));
}

TEST(Login, RefusalsWaitWithoutBlockingTheThread)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("login-incorrect"));
    ASSERT_TRUE(s.Run(s.ftp.Login("bob", LOGIN_USER), "USER"));

    // A timer message that comes due while the refusal waits is handled before the refusal
    // arrives: the delay does not hold the thread.
    ASSERT_EQ(s.ftp.Login("wrong", LOGIN_PASSWORD), FTP_PENDING);
    ASSERT_TRUE(testenv::pump_until([&] { return s.owner.Logged(LINE_RECEIVED, "530 Login Incorrect."); }));
    ULONGLONG replyTick = 0;
    for (const LogLine &l : s.owner.log)
        if (l.text == "530 Login Incorrect.")
            replyTick = l.tick;
    EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_IDLE);
    s_timerTick = 0;
    UINT_PTR timer = SetTimer(nullptr, 0, 10, NoteTimer);
    ASSERT_TRUE(testenv::pump_until([&] { return s.owner.Count() >= 3; }));
    KillTimer(nullptr, timer);
    EXPECT_NE(s_timerTick, 0u);
    EXPECT_LT(s_timerTick, s.owner.Last().tick);
    EXPECT_EQ(s.owner.Last().name, "login");
    EXPECT_EQ(s.owner.Last().result, FTP_E_LOGIN_INCORRECT);
    // Reported no sooner than the delay (a lower bound only).
    EXPECT_GE(s.owner.Last().tick - replyTick, 900u);
}

TEST(Login, ProxyStyles)
{
    struct Case {
        const char *scenario;
        int mode;
        int useSpecifiedPort;
        std::vector<Step> steps;       // sent after the first outcome
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // 2: OPEN host; 332 means the proxy part is done and the connect result follows.
        {"proxy-open", FIREWALL_OPEN, 1,
         {{LOGIN_USER, "bob", FTP_E_NEED_PASSWORD}, {LOGIN_PASSWORD, "secret", FTP_OK}},
         {"connect:00000000", login(FTP_E_NEED_PASSWORD), login(FTP_OK)}},
        {"proxy-open-refused", FIREWALL_OPEN, 1, {}, {"connect:E0000001"}},
        // 3 and 4: the greeting starts USER user@host[:| ]port; the owner goes on with PASS.
        {"proxy-user-at-colon", FIREWALL_USER_AT_COLON, 1,
         {{LOGIN_PASSWORD, "secret", FTP_OK}},
         {login(FTP_E_NEED_PASSWORD), login(FTP_OK)}},
        {"proxy-user-at", FIREWALL_USER_AT_COLON, 0, {}, {login(FTP_OK)}},
        {"proxy-user-at-blank", FIREWALL_USER_AT_BLANK, 1,
         {{LOGIN_PASSWORD, "secret", FTP_OK}},
         {login(FTP_E_NEED_PASSWORD), login(FTP_OK)}},
        // 5: the firewall login runs by itself, then USER for the real server.
        {"proxy-login-first", FIREWALL_LOGIN_FIRST, 1,
         {{LOGIN_PASSWORD, "secret", FTP_OK}},
         {login(FTP_E_NEED_PASSWORD), login(FTP_OK)}},
        {"proxy-login-first-refused", FIREWALL_LOGIN_FIRST, 1, {}, {"connect:E0000001"}},
        // 6: USER user@host fwuser; the 332 to PASS is answered with ACCT fwpass.
        {"proxy-user-fwuser", FIREWALL_USER_FWUSER, 1,
         {{LOGIN_PASSWORD, "secret", FTP_OK}},
         {login(FTP_E_NEED_PASSWORD), login(FTP_OK)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        EngineSession s;
        ConnectionParameters p;
        p.m_userName = "bob";
        p.m_hostAddress = "ftp.example.com";
        p.m_useSpecifiedPort = c.useSpecifiedPort;
        p.m_port = 2121;
        p.m_firewall = 1;
        p.m_firewallAddress = "127.0.0.1";
        p.m_firewallPort = FakePort(c.scenario);
        p.m_firewallUser = "fwuser";
        p.m_firewallPassword = "fwpass";
        p.m_firewallLoginMode = c.mode;
        ASSERT_TRUE(s.Open(p));
        for (const Step &step : c.steps) {
            ASSERT_TRUE(s.Run(s.ftp.Login(step.text, step.kind), step.text)) << s.owner.Describe();
        }
        testenv::pump_for(100);
        EXPECT_EQ(outcomes(s.owner, 0), c.expected) << s.owner.Describe();
        for (const LogLine &l : s.owner.log)
            EXPECT_EQ(l.text.find("fwpass"), std::string::npos) << l.text;
    }
}

// A real server: vsftpd with a local account refuses a wrong password with
// "530 Login incorrect.", which is told apart from other refusals.
TEST(Login, RealServerPasswordChecks)
{
    int port = VsftpdLoginPort();
    ASSERT_NE(port, 0);
    {
        EngineSession s;
        ASSERT_TRUE(s.Open(LoopbackParameters(port)));
        ASSERT_EQ(s.owner.Last().result, FTP_OK) << s.owner.Describe();
        ASSERT_TRUE(s.Run(s.ftp.Login("quillftp", LOGIN_USER), "USER"));
        EXPECT_EQ(s.owner.Last().result, FTP_E_NEED_PASSWORD);
        ASSERT_TRUE(s.Run(s.ftp.Login("not-the-password", LOGIN_PASSWORD), "PASS"));
        EXPECT_EQ(s.owner.Last().result, FTP_E_LOGIN_INCORRECT) << s.owner.Describe();
    }
    {
        EngineSession s;
        ASSERT_TRUE(s.Open(LoopbackParameters(port)));
        ASSERT_TRUE(s.Run(s.ftp.Login("quillftp", LOGIN_USER), "USER"));
        ASSERT_TRUE(s.Run(s.ftp.Login("quillpass", LOGIN_PASSWORD), "PASS"));
        EXPECT_EQ(s.owner.Last().result, FTP_OK) << s.owner.Describe();
    }
}
