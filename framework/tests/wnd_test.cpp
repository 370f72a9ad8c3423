// Hidden windows: creation and destruction through the message map, posted
// messages and timers in order, deletion from inside a handler, exceptions in
// handlers, reflection of control notifications, subclassing and the handle map.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include "framework.h"
#include "testing/message_pump.h"

// <windowsx.h> (used by parts of the user interface) defines a macro of this name.
#ifdef SubclassWindow
#undef SubclassWindow
#endif

namespace {

std::vector<std::string> g_log;  // what the windows of a test did, in order

void Log(const std::string& text)
{
    g_log.push_back(text);
}

std::string Joined()
{
    std::string text;
    for (const auto& e : g_log)
        text += e + "; ";
    return text;
}

// The number is assigned at run time, so it cannot be a constant like WM_USER + 1 and the map
// needs ON_REGISTERED_MESSAGE for it.
const UINT g_pingMessage = RegisterWindowMessageA("FwTest.Ping");

// A hidden window as the engine's sink windows are made.
class SinkWindow : public CWnd
{
public:
    std::string name = "sink";
    // Points outside the window, because the count is read after the object is gone.
    int* destroyed = nullptr;           // counts destructor runs
    std::function<void(SinkWindow&, WPARAM)> onUser2;  // what WM_USER+2 does
    std::function<void(SinkWindow&)> onTimerHook;
    bool selfDeleteOnNcDestroy = false;

    ~SinkWindow() override
    {
        Log(name + " ~");
        if (destroyed != nullptr)
            ++*destroyed;
    }

    BOOL CreateHidden()
    {
        return CreateEx(0, AfxRegisterWndClass(0), "Test Sink", 0, 0, 0, 0, 0, nullptr, nullptr);
    }

protected:
    // The base result must be passed on, since -1 from WM_CREATE makes the creation fail.
    int OnCreate(LPCREATESTRUCTA cs)
    {
        Log(name + " create " + cs->lpszName);
        return CWnd::OnCreate(cs);
    }
    void OnDestroy()
    {
        Log(name + " destroy");
        CWnd::OnDestroy();
    }
    void OnTimer(UINT_PTR id)
    {
        Log(name + " timer " + std::to_string(id));
        if (onTimerHook)
            onTimerHook(*this);
        CWnd::OnTimer(id);
    }
    // wParam is unsigned and lParam signed, so a posted 0xFFFFFFFF is logged as 4294967295 and -9
    // keeps its sign.
    LRESULT OnUser1(WPARAM wParam, LPARAM lParam)
    {
        Log(name + " u1 " + std::to_string(wParam) + "," + std::to_string(lParam));
        return 0;
    }
    LRESULT OnUser2(WPARAM wParam, LPARAM)
    {
        // The hook may delete this window, so the entry is written before it and no member is
        // touched after it returns.
        Log(name + " u2 " + std::to_string(wParam));
        if (onUser2)
            onUser2(*this, wParam);
        return 0;
    }
    LRESULT OnPing(WPARAM wParam, LPARAM)
    {
        return static_cast<LRESULT>(wParam) * 2;
    }
    // Logs first, as members are off limits once the object has deleted itself. The flag is for
    // objects made with new.
    void PostNcDestroy() override
    {
        Log(name + " postncdestroy");
        if (selfDeleteOnNcDestroy)
            delete this;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SinkWindow, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_MESSAGE(WM_USER + 1, OnUser1)
    ON_MESSAGE(WM_USER + 2, OnUser2)
    ON_REGISTERED_MESSAGE(g_pingMessage, OnPing)
END_MESSAGE_MAP()

class WndTest : public ::testing::Test
{
protected:
    void SetUp() override { g_log.clear(); }
};

}  // namespace

// The handle is kept in a local because the object forgets it on destruction, and the later checks
// use it to show that both window and map entry are gone. The ping leaves no log entry, and there
// is no "sink ~" since the object itself is still alive.
TEST_F(WndTest, HiddenWindowLifecycleRunsThroughTheMap)
{
    SinkWindow sink;
    ASSERT_TRUE(sink.CreateHidden());
    HWND hWnd = sink.GetSafeHwnd();
    ASSERT_NE(hWnd, nullptr);
    EXPECT_FALSE(IsWindowVisible(hWnd));
    EXPECT_EQ(GetParent(hWnd), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), &sink);
    CString title;
    sink.GetWindowText(title);
    EXPECT_STREQ(title, "Test Sink");
    // The registered message number is only known at run time.
    EXPECT_EQ(sink.SendMessage(g_pingMessage, 21), 42);

    ASSERT_TRUE(sink.DestroyWindow());
    EXPECT_EQ(sink.GetSafeHwnd(), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_EQ(Joined(), "sink create Test Sink; sink destroy; sink postncdestroy; ");
}

TEST_F(WndTest, PostedMessagesAndTimersArriveInOrderWithTheirParameters)
{
    SinkWindow sink;
    ASSERT_TRUE(sink.CreateHidden());
    int ticks = 0;
    // The third tick kills the timer from inside its own handler and posts one more message, which
    // arrives as "u1 9,-9".
    sink.onTimerHook = [&](SinkWindow& w) {
        if (++ticks == 3) {
            w.KillTimer(7);
            w.PostMessage(WM_USER + 1, 9, -9);
        }
    };
    // Posted messages come before timer messages; a timer once killed is silent.
    ASSERT_TRUE(sink.PostMessage(WM_USER + 1, 1, 2));
    ASSERT_TRUE(sink.PostMessage(WM_USER + 2, 3));
    ASSERT_TRUE(sink.PostMessage(WM_USER + 1, 0xFFFFFFFFu, 0x7FFFFFFF));
    ASSERT_EQ(sink.SetTimer(7, 1), 7u);
    // Eight entries are one create, three posted messages, three ticks and the message from the
    // third tick.
    ASSERT_TRUE(testenv::pump_until([] { return g_log.size() >= 8; })) << Joined();
    // This message marks the end of the log, so another tick dispatched before it would show up in
    // the comparison.
    sink.PostMessage(WM_USER + 2, 99);
    ASSERT_TRUE(testenv::pump_until([] { return g_log.back() == "sink u2 99"; })) << Joined();
    EXPECT_EQ(Joined(),
              "sink create Test Sink; sink u1 1,2; sink u2 3; sink u1 4294967295,2147483647; "
              "sink timer 7; sink timer 7; sink timer 7; sink u1 9,-9; sink u2 99; ");
}

// The framework has to keep the object until its handler has returned, so in each expected log
// "sink after" stands before "sink ~". The posted WM_USER+1 does not show up, because its window
// is destroyed before it can be dispatched.
TEST_F(WndTest, DeletingTheWindowInsideItsOwnHandlerIsDeferred)
{
    // Each case deletes the window (or its owner) from inside WM_USER+2 and then
    // still uses the object before returning. WM_USER+1 was posted behind it.
    struct Owner
    {
        SinkWindow* sink = nullptr;
        // Takes the window down before the object, so the destroy handlers still run on a complete
        // SinkWindow and log their entries.
        ~Owner()
        {
            if (sink != nullptr) {
                sink->DestroyWindow();
                delete sink;
            }
        }
    };
    struct Case
    {
        const char* name;
        std::function<void(SinkWindow&, Owner*&)> deleteInside;
        const char* expectedLog;
    };
    const Case cases[] = {
        // The derived part goes first, so the window's last messages reach only the CWnd part.
        { "delete this",
          [](SinkWindow& w, Owner*& owner) {
              // The owner lets go first; otherwise the delete at the end of the loop would free
              // the sink a second time.
              owner->sink = nullptr;
              delete &w;
          },
          "sink u2 0; sink after; sink ~; " },
        { "owner deletes its sink",
          [](SinkWindow&, Owner*& owner) {
              delete owner;
              // The parameter is a reference to the loop's own pointer, so clearing it turns the
              // later delete into a no-op.
              owner = nullptr;
          },
          "sink u2 0; sink destroy; sink postncdestroy; sink after; sink ~; " },
        { "DestroyWindow with a self-deleting PostNcDestroy",
          [](SinkWindow& w, Owner*& owner) {
              owner->sink = nullptr;
              // Set just before the destruction, which then reaches PostNcDestroy and its "delete
              // this" still inside the WM_USER+2 handler.
              w.selfDeleteOnNcDestroy = true;
              w.DestroyWindow();
          },
          "sink u2 0; sink destroy; sink postncdestroy; sink after; sink ~; " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        int destroyed = 0;
        auto* owner = new Owner;
        owner->sink = new SinkWindow;
        SinkWindow* sink = owner->sink;
        sink->destroyed = &destroyed;
        ASSERT_TRUE(sink->CreateHidden());
        HWND hWnd = sink->GetSafeHwnd();
        sink->onUser2 = [&](SinkWindow& w, WPARAM) {
            c.deleteInside(w, owner);
            // Still inside the handler: the object must be whole.
            EXPECT_EQ(destroyed, 0);
            Log(w.name + " after");
        };
        sink->PostMessage(WM_USER + 2, 0);
        sink->PostMessage(WM_USER + 1, 5, 5);
        g_log.clear();
        ASSERT_TRUE(testenv::pump_until([&] { return destroyed > 0; })) << Joined();
        // Gives a wrongly kept WM_USER+1 or a second destruction time to appear before the log and
        // the count of 1 are checked.
        testenv::pump_idle(200);
        EXPECT_EQ(Joined(), c.expectedLog);
        EXPECT_EQ(destroyed, 1);
        EXPECT_FALSE(IsWindow(hWnd));
        delete owner;  // the sink is gone already
    }
}

TEST_F(WndTest, DeletedWindowGetsNothingFromANestedLoop)
{
    // A handler deletes its window and then runs a nested message loop (as a
    // message box would): queued messages and timers of the deleted window are
    // not delivered to it.
    int destroyed = 0;
    auto* doomed = new SinkWindow;
    doomed->name = "doomed";
    doomed->destroyed = &destroyed;
    ASSERT_TRUE(doomed->CreateHidden());
    SinkWindow other;
    other.name = "other";
    ASSERT_TRUE(other.CreateHidden());

    doomed->onUser2 = [&](SinkWindow& w, WPARAM) {
        // Timer and message are set up before the delete, so both are pending for a window whose
        // object is already given up when the nested loop starts.
        w.SetTimer(3, 1);
        w.PostMessage(WM_USER + 1, 1, 1);
        delete &w;
        other.PostMessage(WM_USER + 1, 7, 7);
        testenv::pump_until([] { return !g_log.empty() && g_log.back() == "other u1 7,7"; });
        // Lets the 1 ms timer come due, so the next pump would deliver it if it had survived.
        Sleep(20);
        testenv::pump_idle(100);
        Log("nested loop over");
    };
    doomed->PostMessage(WM_USER + 2, 0);
    g_log.clear();
    ASSERT_TRUE(testenv::pump_until([&] { return destroyed > 0; })) << Joined();
    // The destructor entry comes last: the object stays until the outer handler returns, even
    // though a whole message loop ran in between.
    EXPECT_EQ(Joined(),
              "doomed u2 0; other u1 7,7; nested loop over; doomed ~; ");
}

TEST_F(WndTest, MemberWindowDestroyedWithItsOwnerInsideItsHandler)
{
    // The sink is a member: deleting the owner destroys it at once. The framework
    // must not touch it once its handler returns.
    struct Owner
    {
        SinkWindow sink;
    };
    auto* owner = new Owner;
    owner->sink.name = "member";
    ASSERT_TRUE(owner->sink.CreateHidden());
    HWND hWnd = owner->sink.GetSafeHwnd();
    owner->sink.onUser2 = [&owner](SinkWindow&, WPARAM) {
        // The closure is stored in the window being deleted, so the captured reference must not be
        // used after the delete. The pointer is therefore copied and cleared first.
        Owner* doomed = owner;
        owner = nullptr;
        delete doomed;
    };
    PostMessageA(hWnd, WM_USER + 2, 0, 0);
    PostMessageA(hWnd, WM_USER + 1, 1, 1);
    g_log.clear();
    ASSERT_TRUE(testenv::pump_until([&] { return owner == nullptr; }));
    testenv::pump_idle(200);
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
    // Unlike the heap windows, a member cannot outlive its owner. Its destructor runs inside the
    // handler, and CWnd destroys the window after the SinkWindow part has gone, hence no "destroy"
    // or "postncdestroy" entry.
    EXPECT_EQ(Joined(), "member u2 0; member ~; ");
}

namespace {

class ThrowingWindow : public CWnd
{
public:
    bool throwOnCreate = false;

protected:
    int OnCreate(LPCREATESTRUCTA cs)
    {
        if (throwOnCreate)
            throw std::runtime_error("create failed");
        return CWnd::OnCreate(cs);
    }
    LRESULT OnStd(WPARAM, LPARAM) { throw std::runtime_error("std failure"); }
    // Framework exceptions are thrown as pointers, so this one has to be caught separately from
    // the standard ones, which are thrown by value.
    LRESULT OnFramework(WPARAM, LPARAM) { throw new CNotSupportedException; }
    LRESULT OnOther(WPARAM, LPARAM) { throw 42; }
    LRESULT OnFine(WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam) + 1; }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ThrowingWindow, CWnd)
    ON_WM_CREATE()
    ON_MESSAGE(WM_USER + 1, OnStd)
    ON_MESSAGE(WM_USER + 2, OnFramework)
    ON_MESSAGE(WM_USER + 3, OnOther)
    ON_MESSAGE(WM_USER + 4, OnFine)
END_MESSAGE_MAP()

std::vector<std::string> g_failures;

void RecordFailure(const char* what)
{
    g_failures.push_back(what);
}

}  // namespace

// Each throwing message must come back as result 0 with exactly one report, and WM_USER+4 sent
// after it with 1 must still give 2.
TEST_F(WndTest, ExceptionsNeverLeaveTheWindowProcedure)
{
    g_failures.clear();
    // The reporter setting outlives this test, so the earlier one is kept and put back at the end.
    HandlerFailureReporter previous = SetHandlerFailureReporter(&RecordFailure);

    ThrowingWindow window;
    ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), "", 0, 0, 0, 0, 0, nullptr, nullptr));
    struct Case { const char* name; UINT message; const char* reported; };
    const Case cases[] = {
        { "standard exception", WM_USER + 1, "std failure" },
        { "framework exception", WM_USER + 2, nullptr },
        { "anything else", WM_USER + 3, "unknown exception" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_failures.clear();
        EXPECT_EQ(window.SendMessage(c.message), 0);
        ASSERT_EQ(g_failures.size(), 1u);
        if (c.reported != nullptr) {
            EXPECT_EQ(g_failures[0], c.reported);
        }
        // The window still works.
        EXPECT_EQ(window.SendMessage(WM_USER + 4, 1), 2);
    }

    // A creation handler that throws makes the creation fail, cleanly.
    ThrowingWindow failing;
    failing.throwOnCreate = true;
    g_failures.clear();
    EXPECT_FALSE(failing.CreateEx(0, AfxRegisterWndClass(0), "", 0, 0, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(failing.GetSafeHwnd(), nullptr);
    EXPECT_EQ(g_failures.size(), 1u);

    SetHandlerFailureReporter(previous);
}

namespace {

constexpr UINT kChildId = 55;

// A control that handles some of its own notifications (reflected by the parent).
class ReflectingChild : public CWnd
{
protected:
    void OnReflectClick(NMHDR*, LRESULT* result)
    {
        Log("child click");
        *result = 11;
    }
    void OnReflectChange() { Log("child change"); }
    // For a plain message handler the return value is the answer itself; OnReflectClick has to
    // store its answer through result.
    LRESULT OnReflectColor(WPARAM, LPARAM) { Log("child color"); return 77; }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReflectingChild, CWnd)
    ON_NOTIFY_REFLECT(NM_CLICK, OnReflectClick)
    ON_CONTROL_REFLECT(EN_CHANGE, OnReflectChange)
    ON_MESSAGE(WM_REFLECT_BASE + WM_CTLCOLOREDIT, OnReflectColor)
END_MESSAGE_MAP()

class ParentWindow : public CWnd
{
protected:
    // The child handles the same code, so this entry must stay out of the log. It is here to show
    // that reflection stops the parent's handler.
    void OnParentClick(NMHDR*, LRESULT*) { Log("parent click"); }
    void OnParentDoubleClick(NMHDR*, LRESULT* result)
    {
        Log("parent dblclk");
        *result = 22;
    }
    void OnParentChange() { Log("parent change"); }
    void OnParentFocus() { Log("parent focus"); }
    void OnMenuCommand() { Log("parent menu"); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ParentWindow, CWnd)
    ON_NOTIFY(NM_CLICK, kChildId, OnParentClick)
    ON_NOTIFY(NM_DBLCLK, kChildId, OnParentDoubleClick)
    ON_CONTROL(EN_CHANGE, kChildId, OnParentChange)
    ON_CONTROL(EN_SETFOCUS, kChildId, OnParentFocus)
    ON_COMMAND(77, OnMenuCommand)
END_MESSAGE_MAP()

}  // namespace

// Each row sends to the parent, as a control does, and the log shows who answered. NM_CLICK and
// EN_CHANGE have handlers on both sides and stop at the child; NM_DBLCLK and EN_SETFOCUS have none
// in the child and go on to the parent.
TEST_F(WndTest, ControlNotificationsAreReflectedToTheControlFirst)
{
    ParentWindow parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "parent", 0, 0, 0, 100, 100, nullptr, nullptr));
    ReflectingChild child;
    RECT rect = { 0, 0, 10, 10 };
    ASSERT_TRUE(child.Create(AfxRegisterWndClass(0), "child", 0, rect, &parent, kChildId));
    EXPECT_EQ(child.GetDlgCtrlID(), static_cast<int>(kChildId));

    auto notify = [&](UINT code) {
        NMHDR header = { child.GetSafeHwnd(), kChildId, code };
        return parent.SendMessage(WM_NOTIFY, kChildId, reinterpret_cast<LPARAM>(&header));
    };
    auto command = [&](UINT code, HWND from) {
        // The low word carries the id and the high word the code. Without a control handle the id
        // is 77 and lParam is 0, which is how a menu command looks.
        return parent.SendMessage(WM_COMMAND, MAKEWPARAM(from != nullptr ? kChildId : 77, code),
                                  reinterpret_cast<LPARAM>(from));
    };
    struct Case
    {
        const char* name;
        std::function<LRESULT()> send;
        LRESULT expectedResult;
        const char* expectedLog;
    };
    const Case cases[] = {
        { "notification the child handles", [&] { return notify(static_cast<UINT>(NM_CLICK)); }, 11,
          "child click; " },
        { "notification only the parent handles", [&] { return notify(static_cast<UINT>(NM_DBLCLK)); }, 22,
          "parent dblclk; " },
        { "control command the child handles", [&] { return command(EN_CHANGE, child.GetSafeHwnd()); }, 0,
          "child change; " },
        { "control command only the parent handles",
          [&] { return command(EN_SETFOCUS, child.GetSafeHwnd()); }, 0, "parent focus; " },
        { "menu command", [&] { return command(0, nullptr); }, 0, "parent menu; " },
        { "control colour message",
          [&] {
              return parent.SendMessage(WM_CTLCOLOREDIT, 0, reinterpret_cast<LPARAM>(child.GetSafeHwnd()));
          },
          77, "child color; " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        EXPECT_EQ(c.send(), c.expectedResult);
        EXPECT_EQ(Joined(), c.expectedLog);
    }
}

namespace {

// Takes over a window of a system class and keeps the class's own behaviour.
class StaticOverlay : public CWnd
{
protected:
    LRESULT OnPing(WPARAM, LPARAM) { return 1234; }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(StaticOverlay, CWnd)
    ON_MESSAGE(WM_USER + 5, OnPing)
END_MESSAGE_MAP()

}  // namespace

TEST_F(WndTest, WindowsOfOtherClassesKeepTheirProcedure)
{
    // Created through CreateEx: the class procedure of STATIC still answers what
    // the map does not handle.
    StaticOverlay created;
    ASSERT_TRUE(created.CreateEx(0, "STATIC", "initial", 0, 0, 0, 50, 20, nullptr, nullptr));
    EXPECT_EQ(created.SendMessage(WM_USER + 5), 1234);
    created.SetWindowText("changed");
    CString text;
    created.GetWindowText(text);
    EXPECT_STREQ(text, "changed");

    // Subclassed after the fact, then given back.
    HWND raw = CreateWindowExA(0, "STATIC", "raw", 0, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(raw, nullptr);
    // Kept for comparison after UnsubclassWindow, which has to put this very procedure back.
    const LONG_PTR originalProc = GetWindowLongPtrA(raw, GWLP_WNDPROC);
    StaticOverlay overlay;
    ASSERT_TRUE(overlay.SubclassWindow(raw));
    // The temporary object is refused and destroyed at once; the checks below show that this
    // leaves raw and its first overlay working.
    EXPECT_FALSE(StaticOverlay().SubclassWindow(raw));  // one object per window
    EXPECT_EQ(SendMessageA(raw, WM_USER + 5, 0, 0), 1234);
    overlay.SetWindowText("through the overlay");
    overlay.GetWindowText(text);
    EXPECT_STREQ(text, "through the overlay");
    EXPECT_EQ(overlay.UnsubclassWindow(), raw);
    EXPECT_EQ(GetWindowLongPtrA(raw, GWLP_WNDPROC), originalProc);
    // The same message gave 1234 through the overlay. STATIC does not know it, so the default
    // answer 0 comes back.
    EXPECT_EQ(SendMessageA(raw, WM_USER + 5, 0, 0), 0);
    EXPECT_TRUE(IsWindow(raw));
    DestroyWindow(raw);
}

// A permanent entry belongs to an attached or created CWnd, a temporary one to a wrapper that
// FromHandle makes on demand. FromHandlePermanent reports just the first kind, FromHandle accepts
// either.
TEST_F(WndTest, HandleMapKeepsPermanentAndTemporaryObjectsApart)
{
    HWND raw = CreateWindowExA(0, "STATIC", "raw", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);

    CWnd* temporary = CWnd::FromHandle(raw);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary->GetSafeHwnd(), raw);
    EXPECT_EQ(CWnd::FromHandle(raw), temporary);
    // The pointer in temporary is dead after this and is not used again.
    CWnd::DeleteTempMap();  // frees the wrapper, never the window
    EXPECT_TRUE(IsWindow(raw));

    {
        CWnd attached;
        ASSERT_TRUE(attached.Attach(raw));
        EXPECT_EQ(CWnd::FromHandlePermanent(raw), &attached);
        // The permanent object takes precedence, so no temporary wrapper is made beside it.
        EXPECT_EQ(CWnd::FromHandle(raw), &attached);
        // Detaching first is what keeps the window alive at the end of this block, since the CWnd
        // destructor destroys a window that is still attached.
        EXPECT_EQ(attached.Detach(), raw);
        EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
    }
    EXPECT_TRUE(IsWindow(raw));  // a detached object does not take the window with it

    {
        CWnd owning;
        ASSERT_TRUE(owning.Attach(raw));
    }
    EXPECT_FALSE(IsWindow(raw));  // an attached object does
}
