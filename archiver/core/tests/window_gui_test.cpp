// coffer32's main window as the program shows it: children, properties, column headers, the
// close-when-empty message, and the exit code. The program runs in its own settings root.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <string>

#include "core_test_util.h"
#include "testing/fixtures.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"

namespace {

// A settings root for the child, seeded with the version stamp and the classic interface.
class ChildSettings {
public:
    explicit ChildSettings(const char *name) : m_scratch(name)
    {
        settings_write_string("WinIni", "win32_version", "7.0", kSettingsFile);
        settings_write_string("Coffer", "Wizard", "0", kSettingsFile);
        SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", m_scratch.root().c_str());
    }
    ~ChildSettings() { SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", nullptr); }

private:
    coffertest::ScratchSettings m_scratch;
};

std::string class_of(HWND hwnd)
{
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

}  // namespace

TEST(Coffer32Window, StartsWithItsChildrenAndProperties)
{
    ChildSettings settings("window-start");
    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("coffer32.exe"));
    HWND main = app.wait_for_window("CofferWClass");
    ASSERT_NE(main, nullptr);
    char title[32] = {};
    GetWindowTextA(main, title, sizeof title);
    EXPECT_STREQ(title, "Coffer");
    EXPECT_EQ(reinterpret_cast<INT_PTR>(GetPropA(main, "busy")), 2);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(GetPropA(main, "ViewChain")), 1);

    HWND list = GetDlgItem(main, 9999);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(class_of(list), "SysListView32");
    HWND status = GetDlgItem(main, 10011);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(class_of(status), "msctls_statusbar32");
    // the toolbar sits in its band when there is one
    HWND band = GetDlgItem(main, 9996);
    HWND toolbar = GetDlgItem(band ? band : main, 9997);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(class_of(toolbar), "ToolbarWindow32");
    char text[32] = "";
    GetWindowTextA(toolbar, text, sizeof text);
    EXPECT_STREQ(text, "ToolBar");
    GetWindowTextA(status, text, sizeof text);
    EXPECT_STREQ(text, "StatusBar");
    if (band) {
        GetWindowTextA(band, text, sizeof text);
        EXPECT_STREQ(text, "ToolBand");
    }

    // nine columns; three parts without an archive
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 9);
    EXPECT_EQ(SendMessageA(status, SB_GETPARTS, 0, 0), 3);

    // the list lies between the bar and the status bar
    RECT lr, sr, mr;
    GetWindowRect(list, &lr);
    GetWindowRect(status, &sr);
    GetClientRect(main, &mr);
    EXPECT_LE(lr.bottom, sr.top);
    EXPECT_GT(lr.bottom - lr.top, 50);

    EXPECT_TRUE(app.wait_until_painted(main));
    EXPECT_FALSE(testenv::save_screenshot(main, "coffer32_window_start").empty());
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait_for_exit(), 0);
}

// WM_USER+358 closes the window when no archive is open.
TEST(Coffer32Window, CloseWhenEmptyMessage)
{
    ChildSettings settings("window-close-empty");
    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("coffer32.exe"));
    HWND main = app.wait_for_window("CofferWClass");
    ASSERT_NE(main, nullptr);
    PostMessageA(main, WM_USER + 358, 0, 0);
    EXPECT_EQ(app.wait_for_exit(), 0);
}
