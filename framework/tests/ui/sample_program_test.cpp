// The sample MDI program as a user starts it: its main window appears with a
// document window in it, looks right (screenshot), and closing it ends the program.
#include <gtest/gtest.h>

#include "main_frame.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"

namespace {

BOOL CALLBACK CountMdiChildren(HWND hWnd, LPARAM lParam)
{
    char name[64] = {};
    ::GetClassNameA(::GetParent(hWnd), name, sizeof name);
    if (lstrcmpiA(name, "MDIClient") == 0)
        ++*reinterpret_cast<int*>(lParam);
    return TRUE;
}

TEST(SampleProgramTest, StartsWithOneDocumentWindowAndEndsWhenClosed)
{
    testenv::ProgramRunner program;
    ASSERT_TRUE(program.start("fw_sample_mdi.exe"));
    HWND main = program.wait_for_window(SAMPLE_MAIN_CLASS);
    ASSERT_NE(nullptr, main);

    // The program has settled and painted: its document window is there.
    ASSERT_TRUE(program.wait_until_painted(main));
    int children = 0;
    ::EnumChildWindows(main, CountMdiChildren, reinterpret_cast<LPARAM>(&children));
    EXPECT_EQ(1, children);
    EXPECT_FALSE(testenv::save_screenshot(main, "fw_sample_mdi_started").empty());

    ::PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, program.wait_for_exit(20000)) << "closing the main window ends the message loop";
}

}  // namespace
