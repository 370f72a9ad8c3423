// The in-window drag's cursors: the program's own DRPFIL cursors from its resources, shown as
// the pointer crosses our window (no target) and a window with WS_EX_ACCEPTFILES: one entry or
// the whole archive, several entries, not allowed; the cursor of before the drag comes back.
// The pointer moves one scripted step per turn of the drag loop (as in the drag's other tests:
// input synthesised under Wine on Xvfb is no stable source) and each step reads GetCursor.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ops_test_support.h"
#include "whole_archive.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;

namespace {

std::vector<std::function<void()>> s_script;
size_t s_step;
int s_idle_turns;
POINT s_pointer;
bool s_down;
std::vector<HCURSOR> s_seen;   // GetCursor at each step, as the loop had set it

void run_step()
{
    if (s_step < s_script.size()) {
        s_seen.push_back(GetCursor());
        s_script[s_step++]();
        return;
    }
    if (++s_idle_turns == 2000) {
        ADD_FAILURE() << "the drag loop went on after the script (step " << s_step << ")";
        s_down = false;
    }
    Sleep(1);
}
bool pointer_down()
{
    return s_down;
}
BOOL WINAPI pointer_position(POINT *p)
{
    *p = s_pointer;
    return TRUE;
}

int s_drops;
LRESULT CALLBACK target_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_DROPFILES) {
        s_drops++;
        DragFinish(reinterpret_cast<HDROP>(wp));
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

HCURSOR own(const char *name)
{
    return LoadCursorA(GetModuleHandleA(nullptr), name);
}

class DragCursors : public ::testing::Test {
protected:
    void SetUp() override
    {
        world = std::make_unique<OpsWorld>("drag-cursors");
        WNDCLASSA wc = {};
        wc.lpfnWndProc = target_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "CofferCursorTarget";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassA(&wc);
        target = CreateWindowExA(WS_EX_ACCEPTFILES | WS_EX_TOPMOST, "CofferCursorTarget", "destino",
                                 WS_OVERLAPPEDWINDOW | WS_VISIBLE, 800, 100, 240, 180, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(target, nullptr);
        UpdateWindow(target);
        g_ops.list_drag = [](HWND, bool, POINT) {};
        g_drag_poll = run_step;
        saved_button = g_drag_button_down;
        saved_position = g_drag_cursor_pos;
        g_drag_button_down = pointer_down;
        g_drag_cursor_pos = pointer_position;
        s_drops = 0;
        std::string dir = opstest::scratch_dir("drag-cursors-zip");
        std::string archive = dir + "\\apps.zip";
        ASSERT_TRUE(CopyFileA((testenv::fixture_dir("arcdrop") + "\\co\\apps.zip").c_str(), archive.c_str(), FALSE));
        ASSERT_TRUE(open_archive_file(archive.c_str(), false));
        ASSERT_GT(g_list.entry_count(), 1);
        RECT r;
        GetWindowRect(world->main(), &r);
        press = {r.left + 100, r.top + 120};
        ours = {r.left + 300, r.top + 200};
        GetClientRect(target, &r);
        over = {r.right / 2, r.bottom / 2};
        ClientToScreen(target, &over);
    }
    void TearDown() override
    {
        s_down = false;
        g_drag_poll = nullptr;
        g_drag_button_down = saved_button;
        g_drag_cursor_pos = saved_position;
        DestroyWindow(target);
        world.reset();
    }
    // Press, out over our window, over the target, back to ours, release there (nothing dropped):
    // the cursors the loop showed at each of the three places.
    std::vector<HCURSOR> cross(bool whole)
    {
        s_script = {[&] { s_pointer = ours; }, [&] { s_pointer = over; }, [&] { s_pointer = ours; },
                    [] { s_down = false; }};
        s_step = 0;
        s_idle_turns = 0;
        s_seen.clear();
        s_pointer = press;
        s_down = true;
        EXPECT_EQ(track_list_drag(g_list.window(), whole, press), 0);
        s_down = false;
        // the first step ran before the drag began (still inside the double-click rectangle)
        return s_seen.size() == 4 ? std::vector<HCURSOR>(s_seen.begin() + 1, s_seen.end()) : s_seen;
    }
    std::unique_ptr<OpsWorld> world;
    HWND target = nullptr;
    bool (*saved_button)(void) = nullptr;
    BOOL (WINAPI *saved_position)(POINT *) = nullptr;
    POINT press, ours, over;
};

}  // namespace

TEST_F(DragCursors, EachStateShowsItsCursorAndTheOldOneReturns)
{
    PromptRecorder boxes;
    const HCURSOR none = own("DRPFIL_NOTALLOWED"), single = own("DRPFIL_SINGLE"), multiple = own("DRPFIL_MULTIPLE");
    ASSERT_NE(none, nullptr);
    ASSERT_NE(single, nullptr);
    ASSERT_NE(multiple, nullptr);
    EXPECT_TRUE(none != single && single != multiple && none != multiple);
    ASSERT_EQ(WindowFromPoint(over), target);

    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    struct Case {
        const char *name;
        bool whole;
        int selected;   // entries selected first (-1: all)
        HCURSOR over_target;
    } cases[] = {
        {"whole archive", true, -1, single},
        {"one entry", false, 1, single},
        {"several entries", false, -1, multiple},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_list.select_all(c.selected < 0);
        if (c.selected == 1)
            g_list.select_only(0);
        SetCursor(arrow);
        EXPECT_EQ(cross(c.whole), (std::vector<HCURSOR>{none, c.over_target, none}));
        EXPECT_EQ(GetCursor(), arrow) << "the cursor of before the drag";
        EXPECT_EQ(s_drops, 0);
    }
}
