// FTPConnection and ConnectionSession against loopback servers: the login sequence on vsftpd,
// the greeting's time zone, the system type and path syntax, reconnects (refused port, 421,
// the nested wait, cancels), a refused password asked again, single-item listings, a VMS
// listing read entry by entry, the firewall's pre-connect prompt and a connection deleted from
// inside its own callback.
#include "connection_harness.h"

#include "ftp/timezone_table.h"

using namespace opsnet;

namespace {

class ConnectionTest : public AppTest {};

SessionConfiguration VsftpdSession()
{
    return LoopbackSession(ServerPort("vsftpd-login"), "quillftp", "quillpass");
}

// A loopback port with nothing listening on it.
int ClosedPort()
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    SOCKADDR_IN a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<SOCKADDR *>(&a), sizeof a);
    int size = sizeof a;
    getsockname(s, reinterpret_cast<SOCKADDR *>(&a), &size);
    closesocket(s);
    return ntohs(a.sin_port);
}

// A thread timer that cancels the target's reconnect wait from inside its local loop.
FTPConnection *g_cancelTarget = nullptr;
int g_stateAtCancel = -1;

void CALLBACK CancelFromTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    g_stateAtCancel = g_cancelTarget->GetWaitState();
    g_cancelTarget->CancelReconnect(FALSE);
}

}  // namespace

// vsftpd: USER and PASS, SYST settles UNIX, and the connection is ready; "SITE umask" goes out
// only when the session has a file creation mask.
TEST_F(ConnectionTest, LoginSequenceOnVsftpd)
{
    for (const char *mask : {"", "022"}) {
        SCOPED_TRACE(std::string("mask '") + mask + "'");
        SessionConfiguration config = VsftpdSession();
        config.m_fileCreationMask = mask;
        Live live(config);
        ASSERT_EQ(live.Start(), FTP_E_CONNECT_PENDING);
        FtpResult end = 1;
        ASSERT_TRUE(live.WaitForLoginEnd(&end)) << live.recorder.Describe();
        EXPECT_EQ(end, FTP_OK) << live.recorder.Describe();
        std::vector<FtpResult> expected = {FTP_S_CONNECTED, FTP_S_LOGIN_SENT, FTP_S_LOGGED_IN,
                                           FTP_S_SYSTEM_QUERY, FTP_S_SYSTEM_KNOWN};
        if (*mask) {
            expected.push_back(FTP_S_UMASK_SENT);
            expected.push_back(FTP_S_UMASK_DONE);
        }
        expected.push_back(FTP_OK);
        EXPECT_EQ(Sequence(live.recorder.LoginSequence()), Sequence(expected)) << live.recorder.Describe();
        EXPECT_EQ(live.session.m_systemType, SystemType::Unix);
        EXPECT_TRUE(live.session.m_dialect.IsPathSyntaxKnown());
        EXPECT_EQ(live.recorder.SentWithPrefix("SITE umask"), *mask != 0);
        if (*mask) {
            EXPECT_TRUE(live.recorder.SentWithPrefix("SITE umask 022"));
        }
        EXPECT_EQ(live.Connection()->GetLoginStep(), -1);
        // Connect on a connected connection starts nothing.
        EXPECT_EQ(live.slot->Connect(), FTP_OK);
    }
}

// A session that knows its system is Windows NT asks PWD instead of SYST; the path syntax comes
// from the reply, else the initial directory, else the last directory, else "/".
TEST_F(ConnectionTest, PathSyntaxFallbackChain)
{
    struct Case { const char *scenario; const char *initial; const char *last; int syntax; char separator; bool printed; };
    const Case cases[] = {
        {"pwd-backslash", "D:\\x", "", SystemType::Unix, '\\', true},
        {"pwd-refused", "D:\\x", "C:/y", SystemType::MsDos, '\\', false},
        {"pwd-refused", "", "C:/y", SystemType::MsDos, '/', false},
        {"pwd-refused", "", "", SystemType::Unix, '/', false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + " " + c.initial + " " + c.last);
        SessionConfiguration config = LoopbackSession(FakePort(c.scenario));
        config.m_operatingSystem = SystemType::WindowsNT;
        config.m_initialDirectory = c.initial;
        config.m_lastDirectory = c.last;
        Live live(config);
        live.Start();
        FtpResult end = 1;
        ASSERT_TRUE(live.WaitForLoginEnd(&end)) << live.recorder.Describe();
        EXPECT_EQ(end, FTP_OK) << live.recorder.Describe();
        EXPECT_TRUE(live.recorder.SentWithPrefix("PWD"));
        EXPECT_FALSE(live.recorder.SentWithPrefix("SYST"));
        EXPECT_EQ(live.session.m_dialect.GetPathSyntax(), c.syntax);
        EXPECT_EQ(live.session.m_dialect.GetSeparator(), c.separator);
        const Event *printed = live.recorder.Find(ConnectionEvent::DirectoryPrinted);
        EXPECT_EQ(printed != nullptr, c.printed);
        if (printed) {
            EXPECT_EQ(printed->result, FTP_S_DIRECTORY_STATUS);
            EXPECT_EQ(printed->text, "\\root");
        }
        EXPECT_EQ(live.recorder.Count(ConnectionEvent::Connect, FTP_S_SYSTEM_KNOWN), 1);
    }
}

// A session without a zone learns it from the greeting and logs it; without a zone in the
// greeting it stays local, with its own log line. A session with a zone keeps it.
TEST_F(ConnectionTest, ServerTimeZoneFromTheGreeting)
{
    TimeZoneTable table;
    LPCSTR eastern = table.FindZoneByAbbreviation("EST");
    ASSERT_NE(eastern, nullptr);
    std::string expectedZone = eastern;
    std::string shown = table.GetCurrentZoneName(eastern);
    struct Case { const char *scenario; const char *sessionZone; std::string zone; std::string line; };
    const Case cases[] = {
        {"zone-greeting", "", expectedZone, "Time zone of server determined to be " + shown},
        {"plain-greeting", "", "", "Time zone of server could not be determined."},
        {"zone-greeting", "Tokyo Standard Time", "Tokyo Standard Time", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + " / " + c.sessionZone);
        SessionConfiguration config = LoopbackSession(FakePort(c.scenario));
        config.m_timeZone = c.sessionZone;
        Live live(config);
        live.Start();
        FtpResult end = 1;
        ASSERT_TRUE(live.WaitForLoginEnd(&end)) << live.recorder.Describe();
        EXPECT_EQ(end, FTP_OK) << live.recorder.Describe();
        EXPECT_EQ(std::string(live.session.m_timeZoneName), c.zone);
        if (!c.line.empty())
            EXPECT_TRUE(live.recorder.Logged(LINE_INFO, c.line)) << live.recorder.Describe();
        else
            EXPECT_FALSE(live.recorder.Logged(LINE_INFO, "Time zone of server could not be determined."));
    }
}

// A refused connection is tried "Retry Attempts" more times, each announced, then reported with
// 10061; with 0 attempts it is reported at once.
TEST_F(ConnectionTest, RefusedPortRetries)
{
    for (int attempts : {0, 2}) {
        SCOPED_TRACE(attempts);
        Global().m_retryAttempts.Set(attempts);
        Global().m_retryDelay.Set(0);
        Live live(LoopbackSession(ClosedPort()));
        live.Start();
        FtpResult end = 1;
        ASSERT_TRUE(live.WaitForLoginEnd(&end)) << live.recorder.Describe();
        EXPECT_EQ(end, FtpResult(10061)) << live.recorder.Describe();
        EXPECT_EQ(live.recorder.Count(ConnectionEvent::Connect, FTP_S_WAITING_TO_RETRY), attempts);
        EXPECT_FALSE(live.Connection()->IsReconnectPending());
        EXPECT_EQ(live.Connection()->GetRetryCount(), 0);
    }
}

// 421 schedules a reconnect; the attempts used up, the 421 is reported. A wait asked for while
// the sink's timer is taken runs in a local message loop and reconnects from there; a cancel
// ends either kind of wait (with the stop notice when asked).
TEST_F(ConnectionTest, ReconnectWaitsAndCancels)
{
    Global().m_retryAttempts.Set(1);
    Global().m_retryDelay.Set(0);
    {
        SCOPED_TRACE("421 twice");
        Live live(LoopbackSession(FakePort("greeting-421")));
        live.Start();
        FtpResult end = 1;
        ASSERT_TRUE(live.WaitForLoginEnd(&end)) << live.recorder.Describe();
        EXPECT_EQ(end, FTP_E_REPLY_421);
        EXPECT_EQ(live.recorder.Count(ConnectionEvent::Connect, FTP_S_WAITING_TO_RETRY), 1);
        EXPECT_EQ(live.recorder.Count(ConnectionEvent::Closed, 0) + live.recorder.Count(ConnectionEvent::Closed, 10058), 0)
            << live.recorder.Describe();
    }

    Global().m_retryAttempts.Set(3);
    Global().m_retryDelay.Set(30);   // long: only a cancel or the local loop's own end moves on
    {
        SCOPED_TRACE("timer wait cancelled with stop");
        Live live(LoopbackSession(FakePort("greeting-421")));
        live.Start();
        ASSERT_TRUE(testenv::pump_until([&] { return live.Connection()->GetWaitState() == 2; }, 10000)) << live.recorder.Describe();
        EXPECT_TRUE(live.Connection()->IsReconnectPending());
        live.Connection()->CancelReconnect(TRUE);
        EXPECT_EQ(live.Connection()->GetWaitState(), 4);
        EXPECT_FALSE(live.Connection()->IsReconnectPending());
        ASSERT_TRUE(live.WaitForEvent(ConnectionEvent::DeferredNotice, 5000)) << live.recorder.Describe();
        EXPECT_EQ(live.recorder.Count(ConnectionEvent::Connect, FTP_S_WAITING_TO_RETRY), 1);
    }
    {
        SCOPED_TRACE("nested wait cancelled from inside its loop");
        Live live(LoopbackSession(FakePort("greeting-421")));
        live.Start();
        ASSERT_TRUE(testenv::pump_until([&] { return live.Connection()->GetWaitState() == 2; }, 10000)) << live.recorder.Describe();
        // The sink's timer is taken: this wait runs in a local loop, which a thread timer
        // cancels from inside.
        g_cancelTarget = live.Connection();
        g_stateAtCancel = -1;
        UINT_PTR timer = SetTimer(nullptr, 0, 200, CancelFromTimer);
        ASSERT_NE(timer, 0u);
        ULONGLONG before = GetTickCount64();
        EXPECT_EQ(live.Connection()->ScheduleReconnect(1), FTP_OK);
        EXPECT_LT(GetTickCount64() - before, 20000u);   // ended by the cancel, not the 30 s delay
        EXPECT_EQ(g_stateAtCancel, 1);                     // the cancel came while the local loop ran
        EXPECT_EQ(live.Connection()->GetWaitState(), 3);
        EXPECT_FALSE(live.Connection()->IsReconnectPending());
        EXPECT_EQ(live.Connection()->GetRetryCount(), 0);
        live.recorder.react = nullptr;
    }
    Global().m_retryDelay.Set(1);
    {
        SCOPED_TRACE("nested wait that runs out reconnects");
        Live live(LoopbackSession(FakePort("greeting-421")));
        live.Start();
        ASSERT_TRUE(testenv::pump_until([&] { return live.Connection()->GetWaitState() == 2; }, 10000)) << live.recorder.Describe();
        size_t before = live.recorder.events.size();
        EXPECT_EQ(live.Connection()->ScheduleReconnect(1), FTP_OK);
        // The local loop ended by itself and connected again at once.
        bool connectedAgain = false;
        for (size_t i = before; i < live.recorder.events.size(); ++i)
            connectedAgain |= live.recorder.events[i].event == ConnectionEvent::Connect &&
                              live.recorder.events[i].result == FTP_E_CONNECT_PENDING;
        EXPECT_TRUE(connectedAgain) << live.recorder.Describe();
        live.Connection()->CancelReconnect(FALSE);
    }
}

// A client that disconnects while a reconnect wait runs (a refused password, the connection
// still up) hears the close it asked for, and the wait is over: no reconnect follows.
TEST_F(ConnectionTest, DisconnectDuringTheReconnectWait)
{
    Global().m_retryAttempts.Set(3);
    Global().m_retryDelay.Set(30);   // only the disconnect may end the wait within the test
    Live live(LoopbackSession(FakePort("password-refused-then-quit")));
    live.Start();
    ASSERT_TRUE(testenv::pump_until([&] { return live.Connection()->GetWaitState() == 2; }, 15000)) << live.recorder.Describe();
    ASSERT_TRUE(live.Connection()->IsConnected());
    EXPECT_EQ(live.Connection()->Disconnect(0), FTP_PENDING);
    EXPECT_FALSE(live.Connection()->IsReconnectPending());
    EXPECT_EQ(live.Connection()->GetWaitState(), 3);
    ASSERT_TRUE(live.WaitForEvent(ConnectionEvent::Closed, 15000)) << live.recorder.Describe();
    EXPECT_FALSE(live.Connection()->IsConnected());
    EXPECT_TRUE(live.recorder.Logged(LINE_RECEIVED, "221 Goodbye")) << live.recorder.Describe();
    EXPECT_EQ(live.recorder.Count(ConnectionEvent::Connect, FTP_S_WAITING_TO_RETRY), 1);
}

// A user or password refused without "login incorrect" is tried again after the retry delay
// while attempts remain (the connection stays up: the login starts over on it); with none left
// the login is asked for again, and a cancel there ends the connect.
TEST_F(ConnectionTest, RefusedLoginRetriesThenAsks)
{
    Global().m_retryDelay.Set(0);
    {
        SCOPED_TRACE("one attempt");
        Global().m_retryAttempts.Set(1);
        Live live(LoopbackSession(FakePort("password-refused-once")));
        live.Start();
        FtpResult end = 1;
        ASSERT_TRUE(live.WaitForLoginEnd(&end, 20000)) << live.recorder.Describe();
        EXPECT_EQ(end, FTP_OK) << live.recorder.Describe();
        EXPECT_EQ(live.recorder.Count(ConnectionEvent::Connect, FTP_S_WAITING_TO_RETRY), 1);
        EXPECT_EQ(live.recorder.Count(ConnectionEvent::Connect, FTP_S_CONNECTED), 2);
    }
    {
        SCOPED_TRACE("no attempts: asked, cancelled");
        Global().m_retryAttempts.Set(0);
        ScriptedPrompts prompts;   // cancels
        Live live(LoopbackSession(FakePort("password-refused-once")));
        live.Start();
        FtpResult end = 1;
        ASSERT_TRUE(live.WaitForLoginEnd(&end, 20000)) << live.recorder.Describe();
        EXPECT_EQ(end, FTP_E_CANCELLED) << live.recorder.Describe();
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].kind, CREDENTIAL_USER_NAME);
        EXPECT_TRUE(prompts.shown[0].verify);
        EXPECT_EQ(prompts.shown[0].initial, "bob");
        EXPECT_FALSE(live.session.m_passwordSettled);
    }
}

// A refused password: the settled flags are cleared, the user name is asked again in the
// Verify form pre-filled, then the password in the Verify form with the value last sent; the
// second try logs in.
TEST_F(ConnectionTest, RefusedPasswordAskedAgainInTheVerifyForm)
{
    ScriptedPrompts prompts;
    prompts.answers.push_back({IDOK, "wrong-password"});   // Enter Password
    prompts.answers.push_back({IDOK, "quillftp"});         // Verify Username
    prompts.answers.push_back({IDOK, "quillpass"});        // Verify Password
    SessionConfiguration config = VsftpdSession();
    config.m_password = "";
    config.m_promptForPassword = 1;
    Live live(config);
    live.Start();
    FtpResult end = 1;
    ASSERT_TRUE(live.WaitForLoginEnd(&end, 30000)) << live.recorder.Describe();
    EXPECT_EQ(end, FTP_OK) << live.recorder.Describe();
    ASSERT_EQ(prompts.shown.size(), 3u) << live.recorder.Describe();
    EXPECT_EQ(prompts.shown[0].kind, CREDENTIAL_PASSWORD);
    EXPECT_FALSE(prompts.shown[0].verify);
    EXPECT_EQ(prompts.shown[1].kind, CREDENTIAL_USER_NAME);
    EXPECT_TRUE(prompts.shown[1].verify);
    EXPECT_EQ(prompts.shown[1].initial, "quillftp");
    EXPECT_EQ(prompts.shown[2].kind, CREDENTIAL_PASSWORD);
    EXPECT_TRUE(prompts.shown[2].verify);
    EXPECT_EQ(prompts.shown[2].initial, "wrong-password");
    EXPECT_EQ(live.session.m_password, CString("quillpass"));
    EXPECT_EQ(live.session.m_configuration.m_password, CString(""));
}

// The login's other branches, each a scripted dialogue: a 530 or 332 to SYST, PWD or the umask
// SITE brings up the user-name or account prompt and the login goes on from there; 332 to PASS
// sends the account with ACCT; a system type nobody knows and a refused SYST both count as
// UNIX; a session without a settled user name sends no USER before the server asks for it.
TEST_F(ConnectionTest, LoginBranches)
{
    struct Case {
        const char *scenario;
        const char *user;               // empty: the user name is not settled
        int operatingSystem;
        const char *mask;
        std::vector<int> prompts;       // the credential kinds asked, in order
        int systemType;                 // after the login
        std::vector<std::string> sent;  // the commands, in order
    };
    const std::vector<Case> cases = {
        {"login-syst-530", "", 0, "", {CREDENTIAL_USER_NAME}, SystemType::Unix,
         {"SYST", "USER bob", "PASS <password>", "SYST"}},
        {"login-syst-332", "bob", 0, "", {CREDENTIAL_ACCOUNT}, SystemType::Unix,
         {"USER bob", "SYST", "ACCT <account>", "SYST"}},
        {"login-acct", "bob", 0, "", {CREDENTIAL_ACCOUNT}, SystemType::Unix,
         {"USER bob", "PASS <password>", "ACCT <account>", "SYST"}},
        {"login-pwd-530", "", SystemType::WindowsNT, "", {CREDENTIAL_USER_NAME}, SystemType::WindowsNT,
         {"PWD", "USER bob", "PASS <password>", "PWD"}},
        {"login-site-332", "bob", 0, "022", {CREDENTIAL_ACCOUNT}, SystemType::Unix,
         {"USER bob", "PASS <password>", "SYST", "SITE umask 022", "ACCT <account>", "SITE umask 022"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        ScriptedPrompts prompts;
        prompts.answers.push_back({IDOK, *c.user ? "acct1" : "bob"});
        SessionConfiguration config = LoopbackSession(FakePort(c.scenario), c.user);
        config.m_operatingSystem = c.operatingSystem;
        config.m_fileCreationMask = c.mask;
        Live live(config);
        live.Start();
        FtpResult end = 1;
        ASSERT_TRUE(live.WaitForLoginEnd(&end)) << live.recorder.Describe();
        EXPECT_EQ(end, FTP_OK) << live.recorder.Describe();
        std::vector<int> asked;
        for (const ScriptedPrompts::Shown &shown : prompts.shown)
            asked.push_back(shown.kind);
        EXPECT_EQ(asked, c.prompts);
        EXPECT_EQ(live.session.m_systemType, c.systemType);
        EXPECT_TRUE(live.session.m_dialect.IsPathSyntaxKnown());
        std::vector<std::string> sent;
        for (const Event &e : live.recorder.events)
            if (e.event == ConnectionEvent::LogLine && e.kind == LINE_SENT)
                sent.push_back(e.text);
        EXPECT_EQ(sent, c.sent);
        EXPECT_TRUE(live.Connection()->IsSettled());
    }
}

// After the login, a 530 to CWD logs in again with the settled user name (no prompt) and a 332
// asks for the account; the CWD's event carries the login command sent, the login's end comes
// as event 0.
TEST_F(ConnectionTest, LoginAskedForByACommand)
{
    struct Case {
        const char *scenario;
        std::vector<int> prompts;
        std::vector<std::string> after;   // what went out after the CWD
    };
    const std::vector<Case> cases = {
        {"login-cwd-530", {}, {"USER bob", "PASS <password>"}},
        {"login-cwd-332", {CREDENTIAL_ACCOUNT}, {"ACCT <account>"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        ScriptedPrompts prompts;
        prompts.answers.push_back({IDOK, "acct1"});
        Live live(LoopbackSession(FakePort(c.scenario)));
        live.Start();
        FtpResult end = 1;
        ASSERT_TRUE(live.WaitForLoginEnd(&end)) << live.recorder.Describe();
        ASSERT_EQ(end, FTP_OK);
        const size_t from = live.recorder.events.size();
        ASSERT_EQ(live.Connection()->ChangeDirectory("/data"), FTP_PENDING);
        ASSERT_TRUE(live.WaitForEvent(ConnectionEvent::DirectoryChanged, 15000, from)) << live.recorder.Describe();
        FtpResult again = 1;
        ASSERT_TRUE(live.WaitForLoginEnd(&again, 15000, from)) << live.recorder.Describe();
        EXPECT_EQ(again, FTP_OK) << live.recorder.Describe();
        const Event *changed = nullptr;
        std::vector<std::string> sent;
        for (size_t i = from; i < live.recorder.events.size(); ++i) {
            const Event &e = live.recorder.events[i];
            if (e.event == ConnectionEvent::DirectoryChanged && !changed)
                changed = &e;
            if (e.event == ConnectionEvent::LogLine && e.kind == LINE_SENT && e.text != "CWD /data")
                sent.push_back(e.text);
        }
        EXPECT_EQ(changed->result, FTP_S_LOGIN_SENT);
        EXPECT_EQ(sent, c.after);
        std::vector<int> asked;
        for (const ScriptedPrompts::Shown &shown : prompts.shown)
            asked.push_back(shown.kind);
        EXPECT_EQ(asked, c.prompts);
        EXPECT_TRUE(live.Connection()->IsSettled());
    }
}

// Single-item listings over the data connection: a file found on vsftpd, a missing one reported
// as 550; a path with blanks that the server does not match as "?" is asked once more as it
// stands; files that a server's pattern matched in place of the asked one are not taken for it.
TEST_F(ConnectionTest, SingleItemListings)
{
    {
        Live live(VsftpdSession());
        live.Start();
        FtpResult end = 1;
        ASSERT_TRUE(live.WaitForLoginEnd(&end)) << live.recorder.Describe();
        ASSERT_EQ(end, FTP_OK);
        struct Case { const char *path; FtpResult result; const char *name; };
        for (const Case &c : {Case{"pub/readme.txt", FTP_OK, "readme.txt"}, Case{"pub/missing.txt", FTP_E_REPLY_550, ""}}) {
            size_t from = live.recorder.events.size();
            ASSERT_EQ(live.slot->ListItem(c.path, 0, LIST_DIRECTORY), FTP_PENDING);
            ASSERT_TRUE(live.WaitForEvent(ConnectionEvent::ItemListed, 15000, from)) << live.recorder.Describe();
            const Event *e = nullptr;
            for (size_t i = from; i < live.recorder.events.size(); ++i)
                if (live.recorder.events[i].event == ConnectionEvent::ItemListed)
                    e = &live.recorder.events[i];
            EXPECT_EQ(Hex(e->result), Hex(c.result)) << c.path;
            EXPECT_EQ(e->text, c.name) << c.path;
        }
    }
    {
        Live live(LoopbackSession(FakePort("list-item-blanks")));
        live.Start();
        FtpResult end = 1;
        ASSERT_TRUE(live.WaitForLoginEnd(&end)) << live.recorder.Describe();
        ASSERT_EQ(live.slot->ListItem("my file.txt", 0, LIST_DIRECTORY), FTP_PENDING);
        ASSERT_TRUE(live.WaitForEvent(ConnectionEvent::ItemListed)) << live.recorder.Describe();
        const Event *e = live.recorder.Find(ConnectionEvent::ItemListed);
        EXPECT_EQ(e->result, FTP_OK) << live.recorder.Describe();
        EXPECT_EQ(e->text, "my file.txt");
        EXPECT_EQ(live.recorder.Count(ConnectionEvent::ItemListed, FTP_OK), 1);
        EXPECT_TRUE(live.recorder.SentWithPrefix("LIST -d my file.txt"));
    }
    {
        // A server that expands the pattern answers with other files: they never pass for the
        // asked one (the blank is asked once more as it stands, brackets are not).
        Live live(LoopbackSession(FakePort("list-item-wildcards")));
        live.Start();
        FtpResult end = 1;
        ASSERT_TRUE(live.WaitForLoginEnd(&end)) << live.recorder.Describe();
        struct Case { const char *path; FtpResult result; };
        for (const Case &c : {Case{"x y.txt", FTP_E_REPLY_550}, Case{"nostar[1].txt", FTP_E_ITEM_NOT_FOUND}}) {
            size_t from = live.recorder.events.size();
            ASSERT_EQ(live.slot->ListItem(c.path, 0, LIST_DIRECTORY), FTP_PENDING) << c.path;
            ASSERT_TRUE(live.WaitForEvent(ConnectionEvent::ItemListed, 15000, from)) << live.recorder.Describe();
            const Event *e = nullptr;
            for (size_t i = from; i < live.recorder.events.size(); ++i)
                if (live.recorder.events[i].event == ConnectionEvent::ItemListed)
                    e = &live.recorder.events[i];
            EXPECT_EQ(Hex(e->result), Hex(c.result)) << c.path << "\n" << live.recorder.Describe();
            EXPECT_EQ(e->text, "") << c.path;
        }
        EXPECT_EQ(live.recorder.Count(ConnectionEvent::ItemListed, FTP_OK), 0);
    }
}

// NextEntry on a VMS listing: the name line of a two-line entry gives FTP_E_LISTING_LINE, the
// details line the item; a one-line entry follows; then the end.
TEST_F(ConnectionTest, VmsListingEntryByEntry)
{
    SessionConfiguration config = LoopbackSession(FakePort("vms-listing"));
    config.m_operatingSystem = SystemType::Vms;
    Live live(config);
    live.Start();
    FtpResult end = 1;
    ASSERT_TRUE(live.WaitForLoginEnd(&end)) << live.recorder.Describe();
    ASSERT_EQ(end, FTP_OK) << live.recorder.Describe();
    ASSERT_EQ(live.slot->List(0, nullptr), FTP_PENDING);
    ASSERT_TRUE(live.WaitForEvent(ConnectionEvent::ListingDone)) << live.recorder.Describe();
    std::vector<std::string> got;
    FileObject item;
    for (int i = 0; i < 10; ++i) {
        FtpResult r = live.slot->NextEntry(&item);
        if (r == FTP_E_END_OF_LISTING) {
            got.push_back("end");
            break;
        }
        got.push_back(r == FTP_OK ? std::string(item.GetName()) + ";" + std::to_string(item.version) : Hex(r));
    }
    EXPECT_EQ(got, (std::vector<std::string>{Hex(FTP_E_LISTING_LINE), "VERY-LONG-FILE-NAME-THAT-FILLS-THE-COLUMN.TXT;2",
                                             "SUB;1", "end"}));
    // The listing events in their order: started, data, done.
    std::vector<int> order;
    for (const Event &e : live.recorder.events)
        if (e.event >= ConnectionEvent::ListingStarted && e.event <= ConnectionEvent::ListingDone)
            order.push_back(e.event);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), ConnectionEvent::ListingStarted);
    EXPECT_EQ(order.back(), ConnectionEvent::ListingDone);
}

// Firewall types that put the user name into their first command (3 to 6) ask for a missing
// user name before connecting: a cancel ends the connect with FTP_E_FIREWALL_USER; type 6 then
// sends "USER user@host fwuser". Other types and excluded hosts never ask.
TEST_F(ConnectionTest, FirewallAsksForTheUserNameFirst)
{
    Global().m_useFirewall.Set(1);
    Global().m_firewallAddress.Set("127.0.0.1");
    Global().m_firewallPort.Set(FakePort("firewall-fwuser"));
    Global().m_firewallUser.Set("fwu");
    SessionConfiguration config = LoopbackSession(21, "", "secret");
    config.m_hostAddress = "real.example";
    config.m_useSpecifiedHostPort = 0;
    struct Case { int type; bool asks; };
    for (const Case &c : {Case{3, true}, Case{4, true}, Case{5, true}, Case{6, true}, Case{2, false}}) {
        SCOPED_TRACE(c.type);
        Global().m_firewallType.Set(c.type);
        ScriptedPrompts prompts;   // empty: cancels
        ConnectionSession session(config);
        Connection *slot = nullptr;
        ASSERT_EQ(session.CreateConnection(&slot), FTP_OK);
        FtpResult r = slot->Connect();
        EXPECT_EQ(prompts.shown.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(r, FTP_E_FIREWALL_USER);
        }
        slot->Disconnect(1);
        delete slot;
    }
    {
        Global().m_firewallType.Set(6);
        ScriptedPrompts prompts;
        prompts.answers.push_back({IDOK, "bob"});
        Live live(config);
        EXPECT_EQ(live.Start(), FTP_E_CONNECT_PENDING);
        ASSERT_TRUE(testenv::pump_until([&] { return live.recorder.SentWithPrefix("USER bob@real.example fwu"); }, 10000))
            << live.recorder.Describe();
    }
    {
        Global().m_firewallDomainExclusionList.Split("*.example");
        ScriptedPrompts prompts;
        ConnectionSession session(config);
        Connection *slot = nullptr;
        ASSERT_EQ(session.CreateConnection(&slot), FTP_OK);
        slot->Connect();   // excluded: straight to real.example, no prompt
        EXPECT_TRUE(prompts.shown.empty());
        slot->Disconnect(1);
        delete slot;
    }
}

// The client deletes the connection from inside its own callback (as a window closing on the
// event would): the connection goes once the notification has unwound, and nothing follows.
TEST_F(ConnectionTest, DeletedFromInsideItsCallback)
{
    for (FtpResult at : {FTP_S_LOGGED_IN, FtpResult(FTP_OK)}) {
        SCOPED_TRACE(Hex(at));
        Live live(VsftpdSession());
        bool deleted = false;
        live.recorder.react = [&](const Event &e) {
            if (!deleted && e.event == ConnectionEvent::Connect && e.result == at) {
                deleted = true;
                delete live.slot;
                live.slot = nullptr;
            }
        };
        live.Start();
        ASSERT_TRUE(testenv::pump_until([&] { return deleted; }, 15000)) << live.recorder.Describe();
        size_t count = live.recorder.events.size();
        testenv::pump_for(500);
        EXPECT_EQ(live.recorder.events.size(), count) << live.recorder.Describe();
    }
}
