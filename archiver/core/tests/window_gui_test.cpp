// coffer32's main window as the program shows it: children, properties, column headers, the
// close-when-empty message, and the exit code. The program runs in its own settings root.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <cstring>
#include <string>

#include "core_test_util.h"
#include "program_driver.h"
#include "testing/fixtures.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"

namespace {

using coffertest::ChildSettings;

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

// "Mostrar texto" ("ShowBtnText") puts each button's text under its picture: the buttons grow.
TEST(Coffer32Window, ShowButtonTextPutsTextUnderTheButtons)
{
    int heights[2] = {};
    for (int text : {0, 1}) {
        ChildSettings settings(text ? "window-btn-text" : "window-btn-plain");
        settings_write_int("Coffer", "ShowBtnText", text, kSettingsFile);
        testenv::ProgramRunner app;
        ASSERT_TRUE(app.start("coffer32.exe"));
        HWND main = app.wait_for_window("CofferWClass");
        ASSERT_NE(main, nullptr);
        HWND toolbar = coffertest::program_toolbar(main);
        ASSERT_NE(toolbar, nullptr);
        heights[text] = HIWORD(SendMessageA(toolbar, TB_GETBUTTONSIZE, 0, 0));
        EXPECT_TRUE(app.wait_until_painted(main));
        testenv::save_screenshot(main, text ? "coffer32_window_button_text" : "coffer32_window_button_plain");
        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(app.wait_for_exit(), 0);
    }
    EXPECT_GT(heights[1], heights[0] + 5) << "with text " << heights[1] << ", without " << heights[0];
}

// On a 1280x1024 screen a first start (no saved placement) shows every default toolbar button
// and a list of several lines: not the few hundred pixels of a window sized before its bars.
TEST(Coffer32Window, FirstStartIsWideEnoughForItsToolbar)
{
    ChildSettings settings("window-first-size");
    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("coffer32.exe"));
    HWND main = app.wait_for_window("CofferWClass");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(app.wait_until_painted(main));
    RECT window;
    GetWindowRect(main, &window);
    HWND toolbar = coffertest::program_toolbar(main);
    const int count = int(SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0));
    const int button_width = LOWORD(SendMessageA(toolbar, TB_GETBUTTONSIZE, 0, 0));
    ASSERT_GT(count, 5);
    testenv::save_screenshot(main, "coffer32_window_first_size");
    EXPECT_GE(window.right - window.left, count * button_width)
        << count << " buttons of " << button_width << " pixels in a window " << window.right - window.left << " wide";
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait_for_exit(), 0);
}

namespace {

// A visible top-level dialog box of the process (a message box), or null.
HWND program_box(DWORD pid)
{
    struct Search {
        DWORD pid;
        HWND found;
    } s = {pid, nullptr};
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            auto *s = reinterpret_cast<Search *>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            char cls[16] = "";
            GetClassNameA(w, cls, sizeof cls);
            if (owner == s->pid && IsWindowVisible(w) && !strcmp(cls, "#32770")) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

}  // namespace

// A file that is no archive, named on the command line: the box comes up active and Return
// closes it; then the main window comes up active too.
TEST(Coffer32Window, BoxesAndTheWindowComeUpActive)
{
    ChildSettings settings("window-active");
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string junk = std::string(temp) + "no-es-archivo.zip";
    HANDLE h = CreateFileA(junk.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n;
    WriteFile(h, "esto no es un archivo comprimido", 32, &n, nullptr);
    CloseHandle(h);
    // the test's own window in front first, as a user's other program would be
    HWND other = CreateWindowA("STATIC", "otro programa", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
    SetForegroundWindow(other);

    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("coffer32.exe", "\"" + junk + "\""));
    HWND box = nullptr;
    ASSERT_TRUE(coffertest::wait_for([&] { return (box = program_box(app.process_id())) != nullptr; }))
        << "no message box for the file";
    EXPECT_TRUE(coffertest::wait_for([&] { return GetForegroundWindow() == box; }, 10000))
        << "the box came up behind another window";
    testenv::save_screenshot(box, "coffer32_window_box_active");
    coffertest::press_key(VK_RETURN);
    EXPECT_TRUE(coffertest::wait_for([&] { return !IsWindow(box); }, 10000)) << "Return did not close the box";
    HWND main = app.wait_for_window("CofferWClass");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(coffertest::wait_for([&] { return GetForegroundWindow() == main; }, 10000))
        << "the main window came up inactive";
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait_for_exit(), 0);
    DestroyWindow(other);
    DeleteFileA(junk.c_str());
}
