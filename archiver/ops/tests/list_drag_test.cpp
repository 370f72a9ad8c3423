// The in-window drag, the pointer's moves and button given one step per turn of the drag loop: a press that stays inside the double-click rectangle starts
// nothing; a whole-archive drag and an entry drag onto a window with WS_EX_ACCEPTFILES post it
// the right names at the drop point.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

#include "ops_test_support.h"
#include "whole_archive.h"
#include "testing/message_pump.h"

using opstest::OpsWorld;
using opstest::PromptRecorder;

namespace {

std::vector<std::function<void()>> s_script;
size_t s_step;
int s_cursor_calls;

int s_idle_turns;
constexpr DWORD kUp = 0;
void button(DWORD flag);
// One step per turn; a loop still turning long after the script ended is a failure, and the
// button is let go so that the test ends.
void run_step()
{
    if (s_step < s_script.size()) {
        s_script[s_step++]();
        return;
    }
    if (++s_idle_turns == 2000) {
        ADD_FAILURE() << "the drag loop went on after the script (step " << s_step << ")";
        button(kUp);
    }
    Sleep(1);
}

HCURSOR WINAPI count_cursor(HCURSOR c)
{
    s_cursor_calls++;
    return c;
}

// The pointer the drag loop reads: under Wine on Xvfb, input synthesised with SendInput is not
// a stable source (a move makes Wine read the X pointer, whose buttons are all up), so the loop
// reads this one, changed by the script one step per turn.
POINT s_pointer;
bool s_down;
void move_to(POINT p)
{
    s_pointer = p;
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
void button(DWORD flag)
{
    s_down = flag != kUp;
}

struct Received {
    std::vector<std::string> names;
    POINT point = {-100, -100};
    bool nonclient = false;
    int drops = 0;
};
Received s_received;

LRESULT CALLBACK target_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_DROPFILES) {
        HDROP drop = reinterpret_cast<HDROP>(wp);
        s_received.drops++;
        s_received.nonclient = !DragQueryPoint(drop, &s_received.point);
        char name[MAX_PATH];
        for (UINT i = 0, n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0); i < n; i++)
            if (DragQueryFileA(drop, i, name, sizeof name))
                s_received.names.push_back(name);
        DragFinish(drop);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

std::string class_of(HWND w)
{
    char cls[64] = "";
    GetClassNameA(w, cls, sizeof cls);
    return cls;
}

class ListDrag : public ::testing::Test {
protected:
    void SetUp() override
    {
        world = std::make_unique<OpsWorld>("list-drag");
        WNDCLASSA wc = {};
        wc.lpfnWndProc = target_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "CofferDragTarget";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassA(&wc);
        target = CreateWindowExA(WS_EX_ACCEPTFILES | WS_EX_TOPMOST, "CofferDragTarget", "destino",
                                 WS_OVERLAPPEDWINDOW | WS_VISIBLE, 800, 100, 240, 180, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(target, nullptr);
        UpdateWindow(target);
        g_ops.list_drag = [](HWND, bool, POINT) {};   // the list's own drag detection stays out
        g_drag_set_cursor = count_cursor;
        g_drag_poll = run_step;
        saved_button = g_drag_button_down;
        saved_position = g_drag_cursor_pos;
        g_drag_button_down = pointer_down;
        g_drag_cursor_pos = pointer_position;
        s_cursor_calls = 0;
        s_step = 0;
        s_received = Received();
        std::string dir = opstest::scratch_dir("list-drag-zip");
        archive = dir + "\\a.zip";
        ASSERT_TRUE(CopyFileA((testenv::fixture_dir("arcdrop") + "\\drop\\a.zip").c_str(), archive.c_str(), FALSE));
        ASSERT_TRUE(open_archive_file(archive.c_str(), false));
        GetWindowRect(world->main(), &main_rect);
        press = {main_rect.left + 100, main_rect.top + 120};
    }
    void TearDown() override
    {
        button(kUp);
        g_drag_poll = nullptr;
        g_drag_set_cursor = SetCursor;
        g_drag_button_down = saved_button;
        g_drag_cursor_pos = saved_position;
        DestroyWindow(target);
        world.reset();
    }
    // The button goes down at the press point; the script runs one step per turn of the loop.
    int drag(bool whole, std::vector<std::function<void()>> script)
    {
        s_script = std::move(script);
        s_step = 0;
        s_idle_turns = 0;
        move_to(press);
        button(1);
        int result = track_list_drag(g_list.window(), whole, press);
        button(kUp);
        testenv::pump_window(target);
        return result;
    }
    POINT target_center()
    {
        RECT r;
        GetClientRect(target, &r);
        POINT p = {r.right / 2, r.bottom / 2};
        ClientToScreen(target, &p);
        return p;
    }
    std::unique_ptr<OpsWorld> world;
    HWND target = nullptr;
    bool (*saved_button)(void) = nullptr;
    BOOL (WINAPI *saved_position)(POINT *) = nullptr;
    std::string archive;
    RECT main_rect;
    POINT press;
};

}  // namespace

// Moving less than the double-click rectangle and releasing starts nothing.
TEST_F(ListDrag, APressInsideTheDoubleClickRectangleStartsNothing)
{
    PromptRecorder boxes;
    int half = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
    EXPECT_EQ(drag(true, {[&] { move_to({press.x + half, press.y}); }, [] { button(kUp); }}), 0);
    EXPECT_EQ(s_step, 2u) << "the loop saw both steps";
    EXPECT_EQ(s_cursor_calls, 0) << "no drag cursor";
    EXPECT_EQ(s_received.drops, 0);
}

// The whole archive dragged over the target and released: the archive's name at the client point.
TEST_F(ListDrag, WholeArchiveDragPostsTheArchive)
{
    PromptRecorder boxes;
    POINT to = target_center();
    ASSERT_EQ(WindowFromPoint(to), target) << class_of(WindowFromPoint(to));
    EXPECT_EQ(drag(true, {[&] { move_to(to); }, [] { button(kUp); }}), 1);
    EXPECT_GT(s_cursor_calls, 0);
    ASSERT_EQ(s_received.drops, 1);
    EXPECT_EQ(s_received.names, std::vector<std::string>{archive});
    POINT client = to;
    ScreenToClient(target, &client);
    EXPECT_EQ(s_received.point.x, client.x);
    EXPECT_EQ(s_received.point.y, client.y);
    EXPECT_FALSE(s_received.nonclient);
}

// Released over our own window (no target) nothing is posted; an entry drag without a selection
// does nothing; with the entry selected it is extracted (no dialog) and its file posted.
TEST_F(ListDrag, EntryDragExtractsAndPostsTheFile)
{
    PromptRecorder boxes;
    POINT own = {main_rect.left + 300, main_rect.top + 200};
    EXPECT_EQ(drag(true, {[&] { move_to(own); }, [] { button(kUp); }}), 0);
    g_list.select_all(false);
    EXPECT_EQ(drag(false, {[] { button(kUp); }}), 0) << "no selection";
    EXPECT_EQ(s_step, 0u) << "no loop without a selection";
    EXPECT_EQ(s_received.drops, 0);

    std::string out = opstest::scratch_dir("list-drag-out");
    g_folders.extract_to.mode = 0;
    lstrcpynA(g_folders.extract_to.folder, out.c_str(), MAX_PATH);
    g_options.prompt_drag = 0;
    g_options.extract_use_path = 1;
    g_list.select_all(true);
    ASSERT_EQ(g_list.selected_count(), 1);
    POINT to = target_center();
    EXPECT_EQ(drag(false, {[&] { move_to(to); }, [] { button(kUp); }}), 1)
        << boxes.all() << opstest::output_log_text();
    ASSERT_EQ(s_received.drops, 1);
    EXPECT_EQ(s_received.names, std::vector<std::string>{out + "\\a.txt"});
    EXPECT_EQ(opstest::read_file(out + "\\a.txt"), "a\r\n");
}
