// pump_messages_during_operation over a table of posted messages: what is dispatched, what is
// dropped and what asks to stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_util.h"

namespace {

// Posts messages to real hidden windows, runs pump_messages_during_operation and compares its
// return value with what the windows received. The fixture's four windows share recording_proc,
// which appends to g_received and answers a stop request with g_stop_answer. SetUp drains the
// queue and resets both globals, so a test sees just the messages it posted. One test walks a
// table of single messages; the other covers a declined stop, the prompt and suspension.
struct Received {
    HWND hwnd;
    UINT msg;
};
std::vector<Received> g_received;
int g_stop_answer;

LRESULT CALLBACK recording_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // Answered here rather than by DefWindowProcA, because the pump's result follows this return
    // value: 0 makes it return 0.
    if (msg == WM_COFFER_STOP_REQUEST) {
        g_received.push_back({hwnd, msg});
        return g_stop_answer;
    }
    // A message missing from this list counts as not dispatched even when it arrives, so a new
    // table row needs its message added here.
    if (msg == WM_KEYDOWN || msg == WM_CHAR || msg == WM_SYSKEYDOWN || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP ||
        msg == WM_USER + 5 || msg == WM_RBUTTONDOWN || msg == WM_MOUSEMOVE)
        g_received.push_back({hwnd, msg});
    return DefWindowProcA(hwnd, msg, wp, lp);
}

class PumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coffertest::reset_program_state();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = recording_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "PumpTestWindow";
        // The class stays registered after a test, so from the second SetUp on this call fails and
        // the first registration serves.
        RegisterClassA(&wc);
        m_operation = CreateWindowExA(0, "PumpTestWindow", "op", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr,
                                      nullptr, nullptr);
        m_child = CreateWindowExA(0, "PumpTestWindow", "child", WS_CHILD, 0, 0, 20, 20, m_operation, nullptr, nullptr,
                                  nullptr);
        m_stop_button = CreateWindowExA(0, "PumpTestWindow", "stop", WS_CHILD, 30, 0, 20, 20, m_operation, nullptr,
                                        nullptr, nullptr);
        // This property sets the button apart from m_child: a press here must be dispatched, while
        // one on the operation window asks to stop.
        SetPropA(m_stop_button, kCancelProperty, reinterpret_cast<HANDLE>(1));
        m_other = CreateWindowExA(0, "PumpTestWindow", "other", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
        MSG msg;
        // Creating windows can leave messages queued, and the pump would meet them first.
        // Dispatching them may add records, so g_received is cleared afterwards.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        g_received.clear();
        g_stop_answer = 1;
    }
    void TearDown() override
    {
        // Properties must be removed before their window goes. Destroying m_operation below also
        // destroys its two children.
        RemovePropA(m_stop_button, kCancelProperty);
        DestroyWindow(m_other);
        DestroyWindow(m_operation);
    }
    HWND m_operation = nullptr, m_child = nullptr, m_stop_button = nullptr, m_other = nullptr;
};

}  // namespace

TEST_F(PumpTest, EachPostedMessageIsDispatchedDroppedOrAStopRequest)
{
    // The values index windows[] below, so both must keep the same order.
    enum Window { op, child, stop_button, other };
    enum Outcome { dispatched, dropped, stop };
    const LPARAM repeat = 1L << 30;   // previous key state: the key was already down
    struct Case {
        const char *name;
        Window window;
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        bool wizard;
        Outcome outcome;
    } cases[] = {
        {"key on the operation window", op, WM_KEYDOWN, 'A', 0, false, stop},
        {"key on a child of it", child, WM_KEYDOWN, 'A', 0, false, stop},
        {"key elsewhere", other, WM_KEYDOWN, 'A', 0, false, dropped},
        {"right click on it", op, WM_RBUTTONDOWN, 0, 0, false, stop},
        {"left press on it", op, WM_LBUTTONDOWN, 0, 0, false, stop},
        {"Shift alone", op, WM_KEYDOWN, VK_SHIFT, 0, false, dropped},
        {"Ctrl alone", op, WM_KEYDOWN, VK_CONTROL, 0, false, dropped},
        {"Alt+Tab passes", op, WM_SYSKEYDOWN, VK_TAB, 0, false, dispatched},
        {"Alt passes", op, WM_SYSKEYDOWN, VK_MENU, 0, false, dispatched},
        {"Esc with Alt passes", op, WM_SYSKEYDOWN, VK_ESCAPE, 0, false, dispatched},
        {"first character dropped", op, WM_CHAR, 'a', 0, false, dropped},
        {"repeated character stops", op, WM_CHAR, 'a', repeat, false, stop},
        {"press on Stop dispatched", stop_button, WM_LBUTTONDOWN, 0, 0, false, dispatched},
        {"release on Stop dispatched", stop_button, WM_LBUTTONUP, 0, 0, false, dispatched},
        {"press on Stop in the wizard", stop_button, WM_LBUTTONDOWN, 0, 0, true, dispatched},
        {"release, classic", other, WM_LBUTTONUP, 0, 0, false, dispatched},
        {"release, wizard", other, WM_LBUTTONUP, 0, 0, true, dropped},
        {"key on it in the wizard", op, WM_KEYDOWN, 'A', 0, true, dropped},
        {"mouse move never dispatched", op, WM_MOUSEMOVE, 0, 0, false, dropped},
        {"other messages dispatched", op, WM_USER + 5, 0, 0, false, dispatched},
    };
    const HWND windows[] = {m_operation, m_child, m_stop_button, m_other};
    for (const Case &c : cases) {
        g_received.clear();
        g_coffer.wizard_mode = c.wizard;
        HWND target = windows[c.window];
        // Posting puts the message in the queue, where the pump finds it; sending would call
        // recording_proc directly.
        ASSERT_TRUE(PostMessageA(target, c.msg, c.wp, c.lp));
        int result = pump_messages_during_operation(m_operation, 1);
        bool got_it = false, stop_sent = false;
        for (const Received &r : g_received) {
            // The request must reach the operation window itself, even when the key was posted to
            // its child.
            if (r.msg == WM_COFFER_STOP_REQUEST && r.hwnd == m_operation)
                stop_sent = true;
            else if (r.hwnd == target && r.msg == c.msg)
                got_it = true;
        }
        // A stop needs a nonzero result and a request, with the message itself swallowed; a
        // dropped message shows neither request nor arrival.
        EXPECT_EQ(result != 0, c.outcome == stop) << c.name;
        EXPECT_EQ(stop_sent, c.outcome == stop) << c.name;
        EXPECT_EQ(got_it, c.outcome == dispatched) << c.name;
    }
}

TEST_F(PumpTest, StopAnswerComesFromTheMessageOrThePromptAndSuspensionStopsAtOnce)
{
    g_stop_answer = 0;   // the operation window declines to stop
    PostMessageA(m_operation, WM_KEYDOWN, 'X', 0);
    EXPECT_EQ(pump_messages_during_operation(m_operation, 1), 0);

    static int prompts;
    prompts = 0;
    g_coffer.hooks.stop_prompt = [] { prompts++; return 1; };
    PostMessageA(m_operation, WM_KEYDOWN, 'X', 0);
    // g_stop_answer is still 0, so this 1 can come only from the prompt.
    EXPECT_EQ(pump_messages_during_operation(m_operation, 0), 1);
    EXPECT_EQ(prompts, 1);

    g_coffer.pumping_suspended = true;
    PostMessageA(m_operation, WM_USER + 5, 0, 0);
    EXPECT_EQ(pump_messages_during_operation(m_operation, 1), 1);
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, m_operation, WM_USER + 5, WM_USER + 5, PM_REMOVE)) << "left in the queue";
}
