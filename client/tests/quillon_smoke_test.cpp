// Quillon starts, shows its main frame, and ends cleanly when the frame is closed.
#include <gtest/gtest.h>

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
