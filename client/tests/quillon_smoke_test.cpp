// Quillon starts, shows its main frame, opens the Global Configuration from its Options menu, and
// ends cleanly when the frame is closed.
#include <gtest/gtest.h>

#include "testing/program_runner.h"
#include "testing/screenshot.h"

#include <string>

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

// The top-level dialog of this caption, waited for with a bound.
HWND WaitForDialog(const char* caption)
{
    for (int i = 0; i < 500; ++i) {
        HWND dialog = FindWindowA("#32770", caption);
        if (dialog != nullptr && IsWindowVisible(dialog))
            return dialog;
        Sleep(20);
    }
    return nullptr;
}

// The caption of the page on top of a property sheet: its visible page window's text.
std::string ActivePageCaption(HWND sheet)
{
    for (HWND page = FindWindowExA(sheet, nullptr, "#32770", nullptr); page != nullptr;
         page = FindWindowExA(sheet, page, "#32770", nullptr)) {
        if (IsWindowVisible(page)) {
            char text[64] = "";
            GetWindowTextA(page, text, sizeof text);
            return text;
        }
    }
    return "";
}

}  // namespace

// The Options menu reaches the Global Configuration sheet and its File Types page.
TEST(QuillonSmoke, OptionsMenuOpensTheGlobalConfiguration)
{
    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("Quillon.exe"));
    HWND frame = app.wait_for_window("Quillon_MainFrame");
    ASSERT_NE(frame, nullptr);

    struct Case
    {
        UINT command;
        const char* page;
        const char* picture;
    };
    // The commands of the Options menu.
    for (const Case& c : { Case{ 32801, "General", "quillon-options-global" },
                           Case{ 32802, "File Types", "quillon-options-file-types" } }) {
        SCOPED_TRACE(c.picture);
        PostMessageA(frame, WM_COMMAND, c.command, 0);
        HWND sheet = WaitForDialog("Global Configuration");
        ASSERT_NE(sheet, nullptr) << "the sheet did not open";
        EXPECT_EQ(ActivePageCaption(sheet), c.page);
        EXPECT_TRUE(app.wait_until_painted(sheet));
        EXPECT_FALSE(testenv::save_screenshot(sheet, c.picture).empty());
        PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
        for (int i = 0; i < 500 && IsWindow(sheet); ++i)
            Sleep(20);
        EXPECT_FALSE(IsWindow(sheet));
    }
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait_for_exit(), 0);
}
