// The application object: the message loop with its idle counting, start-up
// through AfxWinMain, and PumpPendingMessages for callers with their own loops.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework.h"
#include "testing/message_pump.h"

namespace {

// Shared by the window handlers and the application overrides, so one list shows how messages and
// idle calls interleave. It outlives each test, hence the clearing in SetUp.
std::vector<std::string> g_log;

std::string Joined()
{
    std::string text;
    for (const auto& e : g_log)
        text += e + "; ";
    return text;
}

// A hidden window that logs WM_USER+n and can run a hook for WM_USER+3.
class LoopWindow : public CWnd
{
public:
    std::function<void()> onUser3;

    BOOL CreateHidden()
    {
        return CreateEx(0, AfxRegisterWndClass(0), "loop", 0, 0, 0, 0, 0, nullptr, nullptr);
    }

protected:
    LRESULT OnUser1(WPARAM wParam, LPARAM)
    {
        g_log.push_back("msg " + std::to_string(wParam));
        return 0;
    }
    LRESULT OnUser3(WPARAM, LPARAM)
    {
        g_log.push_back("u3");
        if (onUser3)
            onUser3();
        return 0;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(LoopWindow, CWnd)
    ON_MESSAGE(WM_USER + 1, OnUser1)
    ON_MESSAGE(WM_USER + 3, OnUser3)
END_MESSAGE_MAP()

// An application whose idle work is scripted by the test.
class ScriptedApp : public CWinApp
{
public:
    explicit ScriptedApp(LPCSTR name = nullptr) : CWinApp(name) {}

    std::function<BOOL(LONG)> idle;   // returns "more idle work"
    BOOL initResult = TRUE;
    int exitCode = -2;                // -2: the loop's own code

    BOOL InitInstance() override
    {
        g_log.push_back("init");
        return initResult;
    }
    // The base class does its idle work first, but its result is dropped: the script alone decides
    // whether another call follows. Without a script the answer is FALSE, one call per round.
    BOOL OnIdle(LONG lCount) override
    {
        CWinApp::OnIdle(lCount);
        g_log.push_back("idle " + std::to_string(lCount));
        return idle ? idle(lCount) : FALSE;
    }
    // Logs the base class's code before it can be replaced, so log and result may differ: with
    // exitCode 3 after a failed start the log says "exit 0" and the caller gets 3.
    int ExitInstance() override
    {
        int code = CWinApp::ExitInstance();
        g_log.push_back("exit " + std::to_string(code));
        return exitCode == -2 ? code : exitCode;
    }
};

// A bound for loops that should end by themselves: quits with -1 after 10 s.
void CALLBACK Watchdog(HWND, UINT, UINT_PTR, DWORD)
{
    // Makes Run return -1, a wrong exit code instead of an endless wait. It runs when the loop
    // dispatches WM_TIMER.
    PostQuitMessage(-1);
}

class WinAppTest : public ::testing::Test
{
protected:
    void SetUp() override { g_log.clear(); }
};

}  // namespace

// Counts 0 and 1 report more work, count 2 ends the round. The first end posts the message logged
// as "msg 5", which sets the count back to 0; the second quits with 42, which Run returns.
TEST_F(WinAppTest, RunCountsIdleCallsAndStartsAgainAfterAMessage)
{
    ScriptedApp app;
    LoopWindow window;
    ASSERT_TRUE(window.CreateHidden());
    int rounds = 0;
    app.idle = [&](LONG count) {
        if (count < 2)
            return TRUE;
        // The end of an idle round: the first one gets a message, the second quits.
        if (++rounds == 1)
            window.PostMessage(WM_USER + 1, 5);
        else
            PostQuitMessage(42);
        return FALSE;
    };
    testenv::pump_idle();
    // Without a window the requested id is ignored and SetTimer returns a new one, which KillTimer
    // needs. Left running, it would post its quit into a later test.
    UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, Watchdog);
    int result = app.Run();
    KillTimer(nullptr, watchdog);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(Joined(), "idle 0; idle 1; idle 2; msg 5; idle 0; idle 1; idle 2; exit 42; ");
}

// One application object serves all rows because a mouse move is judged against the one before:
// (10,10) counts, the same point again does not, (11,10) does. The order of these rows matters.
TEST_F(WinAppTest, OnlyRealMessagesRestartIdleWork)
{
    ScriptedApp app;
    struct Case { const char* name; UINT message; POINT pt; BOOL expected; };
    const Case cases[] = {
        { "first mouse move", WM_MOUSEMOVE, { 10, 10 }, TRUE },
        { "mouse move without movement", WM_MOUSEMOVE, { 10, 10 }, FALSE },
        { "mouse move to a new place", WM_MOUSEMOVE, { 11, 10 }, TRUE },
        { "paint", WM_PAINT, { 0, 0 }, FALSE },
        { "caret blink timer", 0x0118, { 0, 0 }, FALSE },
        { "timer", WM_TIMER, { 0, 0 }, TRUE },
        { "posted user message", WM_USER + 8, { 0, 0 }, TRUE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MSG msg = {};
        msg.message = c.message;
        msg.pt = c.pt;
        EXPECT_EQ(app.IsIdleMessage(&msg), c.expected);
    }
}

// On success idle 0 posts quit code 7, the loop ends and the log closes with "exit 7". On failure
// the loop is skipped, so there is no idle entry, but ExitInstance still runs and its 3 becomes
// the result.
TEST_F(WinAppTest, WinMainRunsStartUpAndTheLoop)
{
    struct Case { const char* name; BOOL initResult; const char* expectedLog; int expectedCode; };
    const Case cases[] = {
        { "start-up succeeds", TRUE, "init; idle 0; exit 7; ", 7 },
        { "start-up fails: the main window goes, ExitInstance decides the code", FALSE, "init; exit 0; ", 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        ScriptedApp app("Scripted");
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_STREQ(app.m_pszAppName, "Scripted");
        app.initResult = c.initResult;
        app.exitCode = c.initResult ? -2 : 3;
        app.idle = [](LONG) {
            PostQuitMessage(7);
            return FALSE;
        };
        LoopWindow main;
        ASSERT_TRUE(main.CreateHidden());
        app.m_pMainWnd = &main;
        char commandLine[] = "/S session";
        int code = AfxWinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOW);
        EXPECT_EQ(code, c.expectedCode);
        EXPECT_EQ(Joined(), c.expectedLog);
        EXPECT_STREQ(app.m_lpCmdLine, "/S session");
        EXPECT_EQ(app.m_nCmdShow, SW_SHOW);
        // A quit message closes no window, so the handle survives a good start; after a failed one
        // AfxWinMain has destroyed the window.
        EXPECT_EQ(main.GetSafeHwnd() != nullptr, c.initResult == TRUE);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST_F(WinAppTest, ApplicationNameDefaultsToTheProgramFile)
{
    ScriptedApp app;
    EXPECT_STREQ(app.m_pszAppName, app.m_pszExeName);
    CString exe(app.m_pszExeName);
    EXPECT_FALSE(exe.IsEmpty());
    EXPECT_EQ(exe.Find('\\'), -1);
    EXPECT_EQ(exe.Find('.'), -1);
}

TEST_F(WinAppTest, PumpPendingMessagesDispatchesWhatIsWaitingThenIdles)
{
    struct Case
    {
        const char* name;
        std::function<void(LoopWindow&)> prepare;
        int expectedResult;
        const char* expectedLog;
    };
    const Case cases[] = {
        { "waiting messages, then idle until it reports no more work",
          [](LoopWindow& w) {
              w.PostMessage(WM_USER + 1, 1);
              w.PostMessage(WM_USER + 1, 2);
          },
          1, "msg 1; msg 2; idle 0; idle 1; idle 2; " },
        { "a quit ends the round at once and is posted again",
          [](LoopWindow& w) {
              w.PostMessage(WM_USER + 1, 1);
              PostQuitMessage(9);
          },
          0, "msg 1; " },
        { "a message that posts itself again waits for the next round",
          [](LoopWindow& w) {
              // Each u3 posts the next one. That message is left for a later round, and its
              // presence ends idle work after "idle 0" although the script asks for more.
              w.onUser3 = [&w] { w.PostMessage(WM_USER + 3); };
              w.PostMessage(WM_USER + 3);
          },
          1, "u3; idle 0; " },
        { "a nested call inside a handler does not stretch the outer one",
          [](LoopWindow& w) {
              // The inner call takes over the waiting "msg 4" and idles through counts 0 to 2
              // before "inner done". The outer call then has nothing left to dispatch and idles
              // from 0 again.
              w.onUser3 = [] {
                  PumpPendingMessages();
                  g_log.push_back("inner done");
              };
              w.PostMessage(WM_USER + 3);
              w.PostMessage(WM_USER + 1, 4);
          },
          1, "u3; msg 4; idle 0; idle 1; idle 2; inner done; idle 0; idle 1; idle 2; " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedApp app;
        LoopWindow window;
        ASSERT_TRUE(window.CreateHidden());
        // A self-posting message stops idle work early: another message is waiting.
        app.idle = [](LONG count) { return count < 2; };
        testenv::pump_idle();
        c.prepare(window);
        g_log.clear();
        EXPECT_EQ(PumpPendingMessages(), c.expectedResult);
        EXPECT_EQ(Joined(), c.expectedLog);
        // The quit must be taken out here, or it would end loops that run later. Its wParam 9
        // shows that the exit code survived being posted again.
        if (c.expectedResult == 0) {
            MSG msg;
            ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
            EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
            EXPECT_EQ(msg.wParam, 9u);
        }
        // Otherwise the self-posting hook would supply a new message for each one that pump_idle
        // dispatches.
        window.onUser3 = nullptr;
        testenv::pump_idle();
    }
}

TEST_F(WinAppTest, PumpPendingMessagesWithoutAnApplicationOnlyDispatches)
{
    ASSERT_EQ(AfxGetApp(), nullptr);
    LoopWindow window;
    ASSERT_TRUE(window.CreateHidden());
    window.PostMessage(WM_USER + 1, 3);
    EXPECT_EQ(PumpPendingMessages(), 1);
    EXPECT_EQ(Joined(), "msg 3; ");
}

TEST_F(WinAppTest, SocketAndOleStartUpCanBeRepeated)
{
    WSADATA data = {};
    ASSERT_TRUE(AfxSocketInit(&data));
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    EXPECT_TRUE(AfxSocketInit());  // already started: just reports success

    EXPECT_FALSE(AfxOleIsInitialized());
    ASSERT_TRUE(AfxOleInit());
    EXPECT_TRUE(AfxOleInit());
    EXPECT_TRUE(AfxOleIsInitialized());
    // One call undoes both successful AfxOleInit calls, so repeated starts are not counted.
    AfxOleTerm();
    EXPECT_FALSE(AfxOleIsInitialized());
}

// Timer messages are made only when nothing is posted, so the marker left them behind: a timer
// that was due when the caller asked must be dispatched in the same round (a caller's wait loop
// that relies on a timer would otherwise never see it), once per timer.
TEST_F(WinAppTest, PumpPendingMessagesDispatchesTimersThatAreDue)
{
    LoopWindow window;
    ASSERT_TRUE(window.CreateHidden());
    // Static because a timer callback is a plain function that cannot capture locals. The timer
    // ids 1 and 2 are the indexes.
    static int s_fired[3];
    s_fired[1] = s_fired[2] = 0;
    struct Tick {
        static void CALLBACK Proc(HWND, UINT, UINT_PTR id, DWORD) { ++s_fired[id]; }
    };
    ASSERT_NE(::SetTimer(window.GetSafeHwnd(), 1, 1, Tick::Proc), 0u);
    ASSERT_NE(::SetTimer(window.GetSafeHwnd(), 2, 1, Tick::Proc), 0u);
    window.PostMessage(WM_USER + 1, 5);
    // Wait (bounded) until a timer message is ready, without taking anything out of the queue.
    for (int i = 0; i < 100 && !GetQueueStatus(QS_TIMER); ++i)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_TIMER);
    ASSERT_TRUE(GetQueueStatus(QS_TIMER) != 0) << "no timer became due";
    EXPECT_EQ(PumpPendingMessages(), 1);
    ::KillTimer(window.GetSafeHwnd(), 1);
    ::KillTimer(window.GetSafeHwnd(), 2);
    // Timers with a callback bypass the window's map, and no application is there to idle, so just
    // the posted message is logged.
    EXPECT_EQ(Joined(), "msg 5; ");
    // The wait stops when one timer is due, so the other may not be: the sum is 1 or 2. Neither
    // may fire twice, even if its 1 ms period runs out again during the call.
    EXPECT_GE(s_fired[1] + s_fired[2], 1);
    EXPECT_LE(s_fired[1], 1);
    EXPECT_LE(s_fired[2], 1);
}
