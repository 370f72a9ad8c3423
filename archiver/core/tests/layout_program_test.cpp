// The list's layout and the window's maximised state outlive the real coffer32.exe: the View
// page's choices made with the mouse, the window maximised from its caption, the program left
// through its menu; the next start shows them. Restore Defaults stores the toolbar's default
// buttons (not the ones it had).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "program_driver.h"
#include "resource_ids.h"
#include "testing/fixtures.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"

namespace {

// Serves both as the offset of the check box on the View page and as the column index in the list,
// so the two must number the columns alike.
constexpr int kCrcColumn = 6;

// A missing key gives an empty string, so a setting that was not written shows up as a failed
// comparison.
std::string list_setting(const char *key)
{
    char value[100] = "";
    settings_get_string("ListView", key, "", value, sizeof value, kSettingsFile);
    return value;
}

std::string coffer_setting(const char *section, const char *key)
{
    char value[2000] = "";
    settings_get_string(section, key, "", value, sizeof value, kSettingsFile);
    return value;
}

// Gives the window back only once it is painted and in front, because the test then works with
// mouse and keyboard input that goes to whatever lies there. Null stands for a failure at any of
// these steps.
HWND start(testenv::ProgramRunner &app)
{
    if (!app.start("coffer32.exe"))
        return nullptr;
    HWND main = app.wait_for_window("CofferWClass");
    if (main && app.wait_until_painted(main) && coffertest::bring_forward(main))
        return main;
    return nullptr;
}

// Leaves the program through File > Exit and waits for it to end.
bool exit_through_menu(testenv::ProgramRunner &app, HWND main)
{
    // The chain stops at the first step that fails, so the 30 second wait begins only after the
    // command was chosen.
    return coffertest::bring_forward(main) && coffertest::choose_menu_command(main, IDM_EXIT) &&
           app.wait_for_exit(30000) == 0;
}

// The maximise button of the caption, clicked.
void click_maximise_box(HWND main)
{
    // Counts from the right edge: the frame, the close button, then half of the maximise button.
    // With right 800, frame 4 and button 18, x is 800 - 4 - 18 - 9 = 769. The position is in
    // screen coordinates.
    RECT r;
    GetWindowRect(main, &r);
    const int frame = GetSystemMetrics(SM_CXSIZEFRAME);
    const int button = GetSystemMetrics(SM_CXSIZE);
    coffertest::click_at({r.right - frame - button - button / 2, r.top + GetSystemMetrics(SM_CYSIZEFRAME) +
                                                                     GetSystemMetrics(SM_CYCAPTION) / 2});
}

}  // namespace

TEST(Coffer32Layout, ViewChoicesAndMaximisedWindowOutliveTheProgram)
{
    coffertest::ChildSettings settings("layout-program");
    // Seeds a button list containing "help", which the last part of the test expects Restore
    // Defaults to remove.
    settings_write_string("ToolBar", "Buttons", "new open help", kSettingsFile);
    {
        testenv::ProgramRunner app;
        HWND main = start(app);
        ASSERT_NE(main, nullptr) << "coffer32 did not come up in front";
        HWND list = GetDlgItem(main, 9999);
        ASSERT_NE(list, nullptr);

        // The list's own menu, "Seleccionar Columnas...": the View page of the configuration.
        bool menu = false;
        // Up to three right clicks, each given 8 seconds. "#32768" is the window class of Windows
        // popup menus, and the search spans the desktop, not just this program.
        for (int attempt = 0; attempt < 3 && !menu; attempt++) {
            coffertest::right_click_at(coffertest::window_centre(list));
            menu = coffertest::wait_for([&] { return FindWindowA("#32768", nullptr) != nullptr; }, 8000);
        }
        testenv::save_screenshot(main, "coffer_layout_list_menu");
        ASSERT_TRUE(menu) << "no menu on the list";
        coffertest::press_key('C');
        const DWORD pid = app.process_id();
        ASSERT_TRUE(coffertest::click_program_control(pid, IDC_VIEW_GRID)) << "the View page did not come up";
        ASSERT_TRUE(coffertest::click_program_control(pid, IDC_VIEW_FULL_ROW));
        ASSERT_TRUE(coffertest::click_program_control(pid, IDC_VIEW_COLUMN_FIRST + kCrcColumn));
        testenv::save_screenshot(GetAncestor(coffertest::find_program_control(pid, IDC_VIEW_GRID), GA_ROOT),
                                 "coffer_layout_view_page");
        ASSERT_TRUE(coffertest::click_program_control(pid, IDOK));
        // The click returns before the program has dealt with it, so the test waits for the style
        // to show on the list. The message carries no pointers and so works across processes.
        ASSERT_TRUE(coffertest::wait_for([&] {
            return (SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_GRIDLINES) != 0;
        })) << "the View page's OK left the list without grid lines";

        ASSERT_TRUE(coffertest::bring_forward(main));
        click_maximise_box(main);
        ASSERT_TRUE(coffertest::wait_for([&] { return IsZoomed(main) != FALSE; })) << "the window was not maximised";
        testenv::save_screenshot(main, "coffer_layout_maximised");
        ASSERT_TRUE(exit_through_menu(app, main));
    }
    // Read after the program has ended, so values stored on the way out are included.
    EXPECT_EQ(list_setting("GridLines"), "1");
    EXPECT_EQ(list_setting("FullRowSelect"), "1");
    EXPECT_EQ(list_setting("ListFormat"), "0");
    EXPECT_EQ(coffer_setting("Coffer", "Main").substr(0, 2), "1,") << coffer_setting("Coffer", "Main");

    {
        testenv::ProgramRunner app;
        HWND main = start(app);
        ASSERT_NE(main, nullptr);
        HWND list = GetDlgItem(main, 9999);
        EXPECT_TRUE(IsZoomed(main)) << "the window closed maximised came back at its normal size";
        const DWORD ext = DWORD(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
        EXPECT_TRUE(ext & LVS_EX_GRIDLINES);
        EXPECT_TRUE(ext & LVS_EX_FULLROWSELECT);
        // A hidden column keeps its index with width 0. The check on column 0 below shows that
        // widths are really being reported, since a failed query would also give 0.
        EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, kCrcColumn, 0), 0) << "the CRC column came back";
        EXPECT_GT(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 0);
        testenv::save_screenshot(main, "coffer_layout_restarted");

        // Restore Defaults, answered Yes.
        ASSERT_TRUE(coffertest::choose_menu_command(main, IDM_DEFAULT_OPTIONS));
        ASSERT_TRUE(coffertest::click_program_control(app.process_id(), IDYES)) << "no question 547";
        // Polls the settings because the program handles the answer in its own time.
        EXPECT_TRUE(coffertest::wait_for([&] {
            return coffer_setting("ToolBar", "Buttons").find("help") == std::string::npos;
        })) << "the old toolbar buttons were written back: " << coffer_setting("ToolBar", "Buttons");
        // An empty or missing value would also lack "help", so a button of the default set must be
        // present as well.
        EXPECT_NE(coffer_setting("ToolBar", "Buttons").find("extra"), std::string::npos)
            << coffer_setting("ToolBar", "Buttons");
        ASSERT_TRUE(exit_through_menu(app, main));
    }
}
