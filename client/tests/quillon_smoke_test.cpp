// Quillon starts, shows its main frame, and ends cleanly when the frame is closed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "testing/program_runner.h"
#include "testing/screenshot.h"

TEST(QuillonSmoke, StartsShowsMainFrameAndClosesCleanly)
{
    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("Quillon.exe"));
    HWND frame = app.wait_for_window("Quillon_MainFrame");
    ASSERT_NE(frame, nullptr) << "no Quillon_MainFrame window appeared";

    char title[64] = {};
    GetWindowTextA(frame, title, sizeof title);
    EXPECT_STREQ(title, "Quillon");
    EXPECT_TRUE(app.wait_until_painted(frame));
    EXPECT_FALSE(testenv::save_screenshot(frame, "quillon_main_frame").empty());

    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait_for_exit(), 0);
}

namespace {

struct CaptionSearch
{
    DWORD pid;
    const char* caption;
    HWND found;
};

BOOL CALLBACK MatchCaption(HWND hwnd, LPARAM lp)
{
    auto* s = reinterpret_cast<CaptionSearch*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    char text[64] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    if (owner == s->pid && IsWindowVisible(hwnd) && strcmp(text, s->caption) == 0) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// A top-level window of the process with this caption, waited for with a bound.
HWND WaitForCaption(DWORD pid, const char* caption)
{
    CaptionSearch search = { pid, caption, nullptr };
    const DWORD start = GetTickCount();
    while (search.found == nullptr && GetTickCount() - start < 20000) {
        EnumWindows(MatchCaption, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr)
            Sleep(50);
    }
    return search.found;
}

}  // namespace

// The File menu reaches the session dialogs: Quick Connect and Open URL open and close.
TEST(QuillonSmoke, FileMenuOpensSessionDialogs)
{
    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("Quillon.exe"));
    HWND frame = app.wait_for_window("Quillon_MainFrame");
    ASSERT_NE(frame, nullptr);
    const struct
    {
        UINT command;
        const char* caption;
        const char* shot;
    } commands[] = {
        { 32801, "Quick Connect", "quillon_quick_connect" },
        { 32802, "Open URL", "quillon_open_url" },
    };
    for (const auto& c : commands) {
        PostMessageA(frame, WM_COMMAND, c.command, 0);
        HWND dialog = WaitForCaption(app.process_id(), c.caption);
        ASSERT_NE(dialog, nullptr) << c.caption;
        EXPECT_TRUE(app.wait_until_painted(dialog));
        EXPECT_FALSE(testenv::save_screenshot(dialog, c.shot).empty());
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        const DWORD start = GetTickCount();
        while (IsWindow(dialog) && GetTickCount() - start < 20000)
            Sleep(20);
        EXPECT_FALSE(IsWindow(dialog)) << c.caption;
    }
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait_for_exit(), 0);
}
