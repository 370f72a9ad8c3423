// The control connection against the scripted fake server: connecting, greetings, reply
// assembly (multi-line replies, code mismatch, unreadable first lines, split receives) and
// the close of the connection.
#include "engine_harness.h"
#include "telnet.h"
#include "protocol_socket.h"
#include "framework/async_socket.h"

#include <algorithm>

using namespace harness;

TEST(ControlConnection, GreetingOutcomes)
{
    struct Case { const char *scenario; FtpResult result; const char *zone; };
    const Case cases[] = {
        {"multiline", FTP_OK, ""},
        {"greeting-1xx", FTP_OK, ""},                 // 120 first: the 220 is the greeting
        {"greeting-zone", FTP_OK, "EST"},
        {"greeting-421", FTP_E_REPLY_421, "(null)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        EngineSession s;
        ASSERT_TRUE(s.OpenScenario(c.scenario));
        ASSERT_EQ(s.owner.events[0].name, "connect") << s.owner.Describe();
        EXPECT_EQ(s.owner.events[0].result, c.result) << s.owner.Describe();
        EXPECT_EQ(s.owner.events[0].text, c.zone);
        EXPECT_TRUE(s.owner.Logged(LINE_INFO, "Control connection successfully established."));
    }
}

TEST(ControlConnection, OneXXGreetingKeepsWaitingThenAcceptsCommands)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("greeting-1xx"));
    EXPECT_TRUE(s.owner.Logged(LINE_RECEIVED, "120 Service ready in a moment"));
    EXPECT_EQ(s.owner.Count(), 1u) << s.owner.Describe();   // no result for the 120 itself
    EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_IDLE);
    ASSERT_TRUE(s.Run(s.ftp.Noop(), "NOOP"));
    EXPECT_EQ(s.owner.Last().name, "noop");
    EXPECT_EQ(s.owner.Last().result, FTP_OK);
}

TEST(ControlConnection, NoGreetingLeavesEveryCommandBusy)
{
    EngineSession s;
    ConnectionParameters p = LoopbackParameters(FakePort("no-greeting"));
    FtpResult r = s.ftp.Connect(&p);
    ASSERT_TRUE(r == FTP_OK || r == FTP_E_CONNECT_PENDING) << std::hex << r;
    ASSERT_TRUE(testenv::pump_until([&] { return s.ftp.IsConnected() != FALSE; }));
    testenv::pump_for(300);
    EXPECT_EQ(s.owner.Count(), 0u) << s.owner.Describe();
    EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_GREETING);
    EXPECT_EQ(s.ftp.Noop(), FTP_E_BUSY);
    EXPECT_EQ(s.ftp.PrintDirectory(), FTP_E_BUSY);
    EXPECT_EQ(s.ftp.Quote("HELP"), FTP_E_BUSY);
    EXPECT_EQ(s.ftp.Login("bob", LOGIN_USER), FTP_E_BUSY);
    // Connecting again while connecting is refused and changes nothing.
    EXPECT_EQ(s.ftp.Connect(&p), FTP_E_ALREADY_CONNECTED);
    EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_GREETING);
    // QUIT goes out even while a reply is awaited.
    EXPECT_EQ(s.ftp.Disconnect(0), FTP_PENDING);
    EXPECT_TRUE(s.owner.Logged(LINE_SENT, "QUIT"));
}

TEST(ControlConnection, ConnectArgumentsAndRefusal)
{
    EngineSession s;
    EXPECT_EQ(s.ftp.Connect(nullptr), FTP_E_FAILED);
    ConnectionParameters blank = LoopbackParameters(21);
    blank.m_hostAddress = "   ";
    EXPECT_EQ(s.ftp.Connect(&blank), FTP_E_FAILED);
    EXPECT_EQ(s.ftp.Login("bob", LOGIN_USER), FTP_E_NOT_CONNECTED);
    EXPECT_EQ(s.ftp.Disconnect(0), FTP_OK);   // nothing to disconnect

    // A port nobody listens on: the refusal arrives as the connect result.
    SOCKET probe = socket(AF_INET, SOCK_STREAM, 0);
    SOCKADDR_IN a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(probe, reinterpret_cast<SOCKADDR *>(&a), sizeof(a)), 0);
    int length = sizeof(a);
    getsockname(probe, reinterpret_cast<SOCKADDR *>(&a), &length);
    closesocket(probe);
    ASSERT_TRUE(s.Open(LoopbackParameters(ntohs(a.sin_port))));
    EXPECT_EQ(s.owner.events[0].name, "connect");
    EXPECT_EQ(s.owner.events[0].result, static_cast<FtpResult>(WSAECONNREFUSED));
    EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_DISCONNECTED);
    EXPECT_TRUE(s.owner.Logged(LINE_INFO, "Control connection could not be established (10061)."));
}

TEST(ControlConnection, HostNameGoesThroughTheLookup)
{
    EngineSession s;
    ConnectionParameters p = LoopbackParameters(FakePort("greeting-zone"));
    p.m_hostAddress = " localhost ";
    EXPECT_EQ(s.ftp.Connect(&p), FTP_E_LOOKUP_PENDING);
    EXPECT_EQ(s.ftp.Connect(&p), FTP_E_ALREADY_CONNECTED);   // a lookup is under way
    ASSERT_TRUE(s.owner.WaitFor(2)) << s.owner.Describe();
    // The lookup's outcome: the connection is under way; then the greeting.
    EXPECT_EQ(s.owner.events[0].name, "connect");
    EXPECT_EQ(s.owner.events[0].result, FTP_E_CONNECT_PENDING);
    EXPECT_EQ(s.owner.events[1].name, "connect");
    EXPECT_EQ(s.owner.events[1].result, FTP_OK);
    EXPECT_EQ(s.owner.events[1].text, "EST");
}

TEST(ControlConnection, UnknownHostNameFailsAsConnectResult)
{
    EngineSession s;
    ConnectionParameters p = LoopbackParameters(21);
    p.m_hostAddress = "no-such-host.invalid";
    EXPECT_EQ(s.ftp.Connect(&p), FTP_E_LOOKUP_PENDING);
    ASSERT_TRUE(s.owner.WaitFor(1, 30000)) << s.owner.Describe();
    EXPECT_EQ(s.owner.events[0].name, "connect");
    EXPECT_NE(s.owner.events[0].result, FTP_OK);
    EXPECT_NE(s.owner.events[0].result, FTP_E_CONNECT_PENDING);
    EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_DISCONNECTED);
}

TEST(ControlConnection, ReplyAssembly)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("multiline"));
    // Every line of a multi-line reply is logged as received.
    EXPECT_TRUE(s.owner.Logged(LINE_RECEIVED, "220-Welcome to the fake server"));
    EXPECT_TRUE(s.owner.Logged(LINE_RECEIVED, "220 ready"));

    // Lines with other codes or a hyphen inside a reply are its text.
    ASSERT_TRUE(s.Run(s.ftp.Noop(), "NOOP 1"));
    EXPECT_EQ(s.owner.Last().result, FTP_OK);
    EXPECT_EQ(s.ftp.GetLastReplyText(), "200 Done");
    EXPECT_FALSE(s.owner.Logged(LINE_WARNING, "Reply code mismatch in multi-line reply from server."));

    // 230-A then 231 B: one reply, dispatched with the first code, and a warning.
    ASSERT_TRUE(s.Run(s.ftp.Noop(), "NOOP 2"));
    EXPECT_EQ(s.owner.Last().result, FTP_OK);
    EXPECT_TRUE(s.owner.Logged(LINE_WARNING, "Reply code mismatch in multi-line reply from server."));

    // A reply whose bytes arrive in four receives.
    ASSERT_TRUE(s.Run(s.ftp.Noop(), "NOOP 3"));
    EXPECT_EQ(s.owner.Last().result, FTP_OK);
    EXPECT_EQ(s.ftp.GetLastReplyText(), "200 ok");

    // QUIT: the reply, then the close.
    ASSERT_EQ(s.ftp.Disconnect(0), FTP_PENDING);
    ASSERT_TRUE(s.owner.WaitFor(s.owner.Count() + 1)) << s.owner.Describe();
    EXPECT_EQ(s.owner.Last().name, "closed");
    EXPECT_EQ(s.owner.Last().result, FTP_OK);
    EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_DISCONNECTED);
    EXPECT_TRUE(s.owner.Logged(LINE_SENT, "QUIT"));
    EXPECT_TRUE(s.owner.Logged(LINE_INFO, "Control connection closed normally."));
}

TEST(ControlConnection, UnreadableFirstLineIsLoggedAndTheReplyStaysOpen)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("bad-first-line"));
    ASSERT_TRUE(s.Run(s.ftp.Noop(), "NOOP"));
    EXPECT_TRUE(s.owner.Logged(LINE_ERROR, "Invalid syntax for first reply line from server."));
    EXPECT_EQ(s.owner.Last().name, "noop");
    EXPECT_EQ(s.owner.Last().result, FTP_OK);
    EXPECT_EQ(s.ftp.GetLastReplyText(), "200 ok");
    // The next reply starts clean.
    ASSERT_TRUE(s.Run(s.ftp.Noop(), "NOOP 2"));
    EXPECT_EQ(s.ftp.GetLastReplyText(), "201 next reply is clean");
    EXPECT_EQ(s.owner.Count(), 3u) << s.owner.Describe();
}

// The server's close is logged and reported with its error: 0 for a clean close, the socket
// error for a broken connection; the engine is disconnected and takes no command. Wine reports
// a connection reset as a normal close (its own look at the socket takes the error), so the
// broken connection gets the close notice that Windows sends for a reset (WSAECONNRESET)
// through the socket's notification window, while a NOOP waits on a server that never answers.
TEST(ControlConnection, PeerCloseIsReported)
{
    struct Case {
        const char *scenario;
        FtpResult error;       // 0: the server closes; else the notice carries this error
        const char *logged;
    };
    const Case cases[] = {
        {"close-after-greeting", 0, "Control connection closed normally."},
        {"control-noop-unanswered", WSAECONNRESET, "Control connection closed with error code 10054."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        EngineSession s;
        ASSERT_TRUE(s.OpenScenario(c.scenario));
        EXPECT_EQ(s.owner.events[0].result, FTP_OK);
        if (c.error != 0) {
            ASSERT_EQ(s.ftp.Noop(), FTP_PENDING);
            ASSERT_TRUE(fw::PostSocketNotification(s.ftp.GetControl()->GetSocket(), FD_CLOSE,
                                                   static_cast<int>(c.error)));
        }
        ASSERT_TRUE(s.owner.WaitFor(2)) << s.owner.Describe();
        EXPECT_EQ(s.owner.events[1].name, "closed") << s.owner.Describe();
        EXPECT_EQ(s.owner.events[1].result, c.error);
        EXPECT_TRUE(s.owner.Logged(LINE_INFO, c.logged)) << s.owner.Describe();
        EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_DISCONNECTED);
        EXPECT_EQ(s.ftp.GetControl(), nullptr);
        EXPECT_EQ(s.ftp.Noop(), FTP_E_BUSY);
        testenv::pump_for(100);
        EXPECT_EQ(s.owner.Count(), 2u) << s.owner.Describe();   // reported once
    }
}

// The peer decides how long replies get: lines beyond the kept number are logged but not kept,
// an overlong line is cut, and both are reported as warnings; the replies still complete.
TEST(ControlConnection, LongRepliesStayBounded)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("long-reply"));
    ASSERT_TRUE(s.Run(s.ftp.Quote("STAT"), "STAT"));
    const Event &stat = s.owner.Last();
    EXPECT_EQ(stat.name, "quote");
    size_t lines = 1 + static_cast<size_t>(std::count(stat.text.begin(), stat.text.end(), '\n'));
    EXPECT_EQ(lines, static_cast<size_t>(FTP::MaxReplyLines));
    EXPECT_EQ(s.ftp.GetLastReplyText(), "211 End");
    EXPECT_TRUE(s.owner.Logged(LINE_WARNING, "Reply from server has too many lines; further lines are not kept."));

    ASSERT_TRUE(s.Run(s.ftp.Noop(), "NOOP"));
    EXPECT_EQ(s.owner.Last().result, FTP_OK);
    EXPECT_EQ(s.ftp.GetLastReplyText().GetLength(), MaxLineLength);
    EXPECT_TRUE(s.owner.Logged(LINE_WARNING, "Reply line from server longer than 8192 bytes; cut."));
    ASSERT_TRUE(s.Run(s.ftp.Noop(), "NOOP 2"));
    EXPECT_EQ(s.ftp.GetLastReplyText(), "200 short again");
}

TEST(ControlConnection, DeferredNoticeClosesAndReports)
{
    EngineSession s;
    ASSERT_TRUE(s.OpenScenario("greeting-1xx"));
    EXPECT_EQ(s.ftp.PostDeferredNotice(7), FTP_PENDING);
    EXPECT_EQ(s.owner.Count(), 1u);   // nothing before the message is handled
    ASSERT_TRUE(s.owner.WaitFor(2));
    EXPECT_EQ(s.owner.Last().name, "notice");
    EXPECT_EQ(s.owner.Last().value, 7u);
    EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_DISCONNECTED);
    EXPECT_EQ(s.ftp.GetControl(), nullptr);
    // Connecting again to the same address works after it.
    EXPECT_EQ(s.ftp.Reconnect(), FTP_E_CONNECT_PENDING);
    ASSERT_TRUE(s.owner.WaitFor(3));
    EXPECT_EQ(s.owner.Last().name, "connect");
    EXPECT_EQ(s.owner.Last().result, FTP_OK);
}

// The owner may delete the engine from inside a notification (a window closing while a reply
// is handled): the engine stops handling the rest of the receive and nothing touches it again.
TEST(ControlConnection, OwnerDeletesTheEngineInsideANotification)
{
    RecordingOwner owner;
    FTP *ftp = new FTP(&owner);
    ASSERT_TRUE(ftp->Create());
    ConnectionParameters p = LoopbackParameters(FakePort("two-replies-at-once"));
    ftp->Connect(&p);
    ASSERT_TRUE(owner.WaitFor(1));
    ASSERT_EQ(owner.Last().result, FTP_OK);
    owner.react = [&](const Event &e) {
        if (e.name == "noop") {
            delete ftp;
            ftp = nullptr;
        }
    };
    ASSERT_EQ(ftp->Noop(), FTP_PENDING);
    ASSERT_TRUE(owner.WaitFor(2));
    EXPECT_EQ(ftp, nullptr);
    testenv::pump_for(300);   // queued notifications of the deleted engine go nowhere
    EXPECT_EQ(owner.Count(), 2u) << owner.Describe();
    EXPECT_FALSE(owner.Logged(LINE_RECEIVED, "200 unsolicited second"));
}

// A reply handler that closes the connection at once still gives the owner exactly one close
// notice, after the handler has unwound; a handler that connects again at once gets no stale
// close notice for the connection it replaced, and the new connection stays up.
TEST(ControlConnection, ForcedDisconnectInsideAReplyHandlerIsReported)
{
    for (bool reconnect : {false, true}) {
        SCOPED_TRACE(reconnect ? "disconnect and connect again" : "disconnect");
        EngineSession s;
        ASSERT_TRUE(s.OpenScenario("cwd-then-forced-close"));
        ConnectionParameters again = LoopbackParameters(FakePort("cwd-then-forced-close"));
        bool insideHandler = false;
        s.owner.react = [&](const Event &e) {
            if (e.name != "cwd")
                return;
            insideHandler = true;
            EXPECT_EQ(s.ftp.Disconnect(1), FTP_OK);
            if (reconnect) {
                FtpResult r = s.ftp.Connect(&again);
                EXPECT_TRUE(r == FTP_OK || r == FTP_E_CONNECT_PENDING) << std::hex << r;
            }
            insideHandler = false;
        };
        ASSERT_TRUE(s.Run(s.ftp.ChangeDirectory("/pub"), "CWD"));
        const char *awaited = reconnect ? "connect" : "closed";
        ASSERT_TRUE(testenv::pump_until([&] { return s.owner.Last().name == awaited; }, 10000)) << s.owner.Describe();
        s.owner.react = nullptr;
        testenv::pump_for(300);
        int closes = 0;
        for (const Event &e : s.owner.events)
            closes += e.name == "closed";
        EXPECT_EQ(closes, reconnect ? 0 : 1) << s.owner.Describe();
        EXPECT_FALSE(insideHandler);
        if (reconnect) {
            EXPECT_EQ(s.owner.Last().name, "connect") << s.owner.Describe();
            EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_IDLE);
            EXPECT_TRUE(s.ftp.IsConnected());
        } else {
            EXPECT_EQ(s.ftp.GetReplyPhase(), PHASE_DISCONNECTED);
        }
    }
}
