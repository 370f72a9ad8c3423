// Start-up's order in the test process (main_routine with recording hooks): the setup steps, the
// association check of a normal start, and the caution before the first show on the faulty
// comctl32 4.71 build.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "recording_hooks.h"
#include "archiver/core/bars/status_bar.h"
#include "core_test_util.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "resource_ids.h"
#include "archiver/core/system/system.h"
#include "testing/fixtures.h"
#include "testing/message_pump.h"
#include "testing/screenshot.h"

namespace {

std::string g_status_during_setup;
bool g_decline_setup;

void close_main(HWND owner)
{
    PostMessageA(owner, WM_CLOSE, 0, 0);
}

class StartupFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        coffertest::reset_program_state();
        settings_write_string("WinIni", "win32_version", "7.0", kSettingsFile);
        settings_write_string("Coffer", "Wizard", "0", kSettingsFile);
        settings_write_string("Coffer", "AutoOpen", "0", kSettingsFile);
        settings_write_string("Coffer", "newinstance", "1", kSettingsFile);   // never hand over
        g_comctl32_version.set_dll("comctl32.dll", 0);
        m_program = testenv::bin_dir() + "\\coffer32.exe";   // the version ranges cy32.dll is checked against
        g_version_program_path = m_program.c_str();
    }
    void TearDown() override { g_version_program_path = nullptr; }
    // One start with recording hooks; the hooks that run last close the window.
    int start(const char *command_line)
    {
        ops_reset_hooks();
        g_status_during_setup.clear();
        g_ops.run_setup = [](HWND) {
            ops_recorded_calls().push_back("run_setup");
            return !g_decline_setup;
        };
        g_ops.complete_setup = [](HWND owner) {
            ops_recorded_calls().push_back("complete_setup");
            char text[128] = "";
            SendMessageA(g_status.window(), SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
            g_status_during_setup = text;
            close_main(owner);
        };
        g_ops.association_check = [](HWND owner) {
            ops_recorded_calls().push_back("association_check");
            close_main(owner);
        };
        std::string line = command_line;
        int rc = main_routine(g_coffer.instance, nullptr, line.data(), SW_SHOWNORMAL);
        UnregisterClassA(kMainWindowClass, g_coffer.instance);
        testenv::take_messages(nullptr, WM_QUIT, WM_QUIT);   // the quit of a start that ended before its loop
        return rc;
    }
    std::vector<std::string> hook_calls() const
    {
        std::vector<std::string> out;
        for (const std::string &c : ops_recorded_calls())
            if (c == "run_setup" || c == "complete_setup" || c == "association_check")
                out.push_back(c);
        return out;
    }
    std::string m_program;
    coffertest::ScratchSettings m_settings{"startup-flow"};
    coffertest::PromptRecorder m_prompts;
};

}  // namespace

// A normal start runs the association check; a setup switch runs the setup, then completes it
// with status 624 once the window shows; a declined setup ends the start before the window shows.
TEST_F(StartupFlow, SetupStepsAndTheAssociationCheck)
{
    struct Case {
        const char *command_line;
        bool decline;
        std::vector<std::string> calls;
    } cases[] = {
        {"", false, {"association_check"}},
        {"/install", false, {"run_setup", "complete_setup"}},
        {"/install", true, {"run_setup"}},
    };
    for (const Case &c : cases) {
        g_decline_setup = c.decline;
        EXPECT_EQ(start(c.command_line), 0) << c.command_line;
        EXPECT_EQ(hook_calls(), c.calls) << c.command_line;
        EXPECT_EQ(g_coffer.main_window, nullptr);
        if (c.calls.size() == 2) {
            EXPECT_EQ(g_status_during_setup, "Instalaci\xf3n r\xe1pida en curso");
        }
    }
    for (const coffertest::SeenBox &b : m_prompts.boxes())
        ADD_FAILURE() << b.text;
}

// On comctl32 4.71 before build 1712 a caution comes before the first show; Cancel ends the
// start without showing the window, OK shows it.
TEST_F(StartupFlow, CautionOnTheFaultyCommonControls)
{
    const uint32_t ms = g_comctl32_version.version_ms(), ls = g_comctl32_version.version_ls();
    g_comctl32_version.force_version(0x00040047u, 1000u << 16);
    {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_CAUTION)
            .Check([](testenv::DialogDriver &d) {
                EXPECT_FALSE(IsWindowVisible(FindWindowA(kMainWindowClass, nullptr)));
                testenv::save_screenshot(d.Dialog(), "coffer_startup_comctl32_caution");
            }, "before the window shows")
            .Click(IDCANCEL);
        EXPECT_EQ(driver.Run([&] { return INT_PTR(start("")); }), 0);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_TRUE(hook_calls().empty());
    }
    {
        testenv::DialogDriver driver;
        driver.WaitDialogId(IDD_CAUTION).Click(IDOK).ExpectClosed();
        EXPECT_EQ(driver.Run([&] { return INT_PTR(start("")); }), 0);
        EXPECT_TRUE(driver.Succeeded()) << driver.Report();
        EXPECT_EQ(hook_calls(), std::vector<std::string>{"association_check"});
    }
    g_comctl32_version.force_version(ms, ls);
}

namespace {

HDROP make_drop(const char *name)
{
    const size_t size = sizeof(DROPFILES) + strlen(name) + 2;
    HGLOBAL mem = GlobalAlloc(GHND, size);
    DROPFILES *df = static_cast<DROPFILES *>(GlobalLock(mem));
    df->pFiles = sizeof(DROPFILES);
    strcpy(reinterpret_cast<char *>(df) + sizeof(DROPFILES), name);
    GlobalUnlock(mem);
    return static_cast<HDROP>(mem);
}

}  // namespace

// A file dropped on the window while start-up still opens the archive of the command line is
// held and delivered once the window is shown.
TEST_F(StartupFlow, DropDuringStartupIsDeliveredAfterTheShow)
{
    ops_reset_hooks();
    static std::vector<std::string> calls;
    calls.clear();
    auto open = [](const char *path, bool at_startup) {
        calls.push_back(std::string("open_file ") + path + (at_startup ? " startup" : ""));
        SendMessageA(g_coffer.main_window, WM_DROPFILES, reinterpret_cast<WPARAM>(make_drop("C:\\dropped.zip")), 0);
        calls.push_back("dropped");
        return true;
    };
    auto drop = [](HWND owner, UINT message, HDROP d) {
        EXPECT_EQ(message, UINT(WM_DROPFILES));
        char name[MAX_PATH] = "";
        DragQueryFileA(d, 0, name, sizeof name);
        DragFinish(d);
        calls.push_back(std::string("drop_files ") + name + (IsWindowVisible(owner) ? " shown" : " hidden"));
        PostMessageA(owner, WM_CLOSE, 0, 0);
    };
    std::string line = "C:\\x\\a.zip";
    g_ops.open_file = open;
    g_ops.drop_message = drop;
    g_ops.association_check = [](HWND) { calls.push_back("association_check"); };
    EXPECT_EQ(main_routine(g_coffer.instance, nullptr, line.data(), SW_SHOWNORMAL), 0);
    UnregisterClassA(kMainWindowClass, g_coffer.instance);
    EXPECT_EQ(calls, (std::vector<std::string>{"open_file C:\\x\\a.zip startup", "dropped", "association_check",
                                               "drop_files C:\\dropped.zip shown"}));
}

// While a menu is open the status bar shows the item's help line (why a greyed item is greyed, the
// popup's Esc hint); when the menu closes the bar shows its summary again.
TEST_F(StartupFlow, MenuHelpLinesInTheStatusBar)
{
    ops_reset_hooks();
    static std::vector<std::string> texts;
    texts.clear();
    g_ops.association_check = [](HWND owner) {
        auto status = [] {
            char text[600] = "";
            SendMessageA(g_status.window(), SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
            return std::string(text);
        };
        const std::string idle = status();
        HMENU menu = GetMenu(owner);
        SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(IDM_EXTRACT, MF_GRAYED), reinterpret_cast<LPARAM>(menu));
        texts.push_back(status());
        SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(0, MF_POPUP), reinterpret_cast<LPARAM>(menu));
        texts.push_back(status());
        SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        texts.push_back(status() == idle ? "summary" : status());
        close_main(owner);
    };
    std::string line;
    EXPECT_EQ(main_routine(g_coffer.instance, nullptr, line.data(), SW_SHOWNORMAL), 0);
    UnregisterClassA(kMainWindowClass, g_coffer.instance);
    auto resource = [](UINT id) {
        char text[600] = "";
        LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
        return std::string(text);
    };
    EXPECT_EQ(texts, (std::vector<std::string>{resource(IDS_MENU_NEED_ARCHIVE), resource(IDS_MENU_ESC), "summary"}));
    EXPECT_FALSE(texts[0].empty());
}

// Coming back to the program checks the copies handed to other programs, but not over a dialog
// of the program (the check may ask).
TEST_F(StartupFlow, ActivationChecksViewedCopies)
{
    ops_reset_hooks();
    static int checks_with_dialog, checks_without;
    checks_with_dialog = checks_without = 0;
    static int ignored;   // checks of the window's own activations at start
    static int *counter;
    counter = &ignored;
    g_ops.check_viewed_files = [] { ++*counter; };
    g_ops.association_check = [](HWND owner) {
        auto activate = [owner] {
            SendMessageA(owner, WM_ACTIVATEAPP, TRUE, 0);
            testenv::pump_window(owner, WM_USER + 305, WM_USER + 305);   // the posted check
        };
        counter = &ignored;
        testenv::pump_window(owner, WM_USER + 305, WM_USER + 305);
        counter = &checks_without;
        activate();
        HWND dialog = CreateWindowExA(0, "STATIC", "dialog", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, owner, nullptr,
                                      nullptr, nullptr);
        SetActiveWindow(dialog);
        counter = &checks_with_dialog;
        activate();
        DestroyWindow(dialog);
        close_main(owner);
    };
    std::string line;
    EXPECT_EQ(main_routine(g_coffer.instance, nullptr, line.data(), SW_SHOWNORMAL), 0);
    UnregisterClassA(kMainWindowClass, g_coffer.instance);
    EXPECT_EQ(checks_without, 1);
    EXPECT_EQ(checks_with_dialog, 0);
}
