// The real program: with the wizard as the start-up interface coffer32 opens in the wizard
// (the main window hidden, its property "wizard" naming the frame); Classic hands over to the
// main window, and the main window's wizard command comes back to it; Close in the wizard ends
// the program.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "../../../core/tests/core_test_util.h"
#include "resource_ids.h"
#include "settings/settings.h"
#include "testing/fixtures.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"

namespace {

// The wizard frame of process `pid`, waited for.
HWND wait_frame(DWORD pid)
{
    HWND found = nullptr;
    testenv::pump_until(
        [&] {
            for (HWND w = FindWindowA("#32770", nullptr); w; w = FindWindowExA(nullptr, w, "#32770", nullptr)) {
                DWORD owner_pid = 0;
                GetWindowThreadProcessId(w, &owner_pid);
                if (owner_pid == pid && IsWindowVisible(w) && GetDlgItem(w, IDC_WIZ_CLASSIC) && GetDlgItem(w, 8201)) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        20000);
    return found;
}

TEST(WizardProgram, StartsInTheWizardAndSwitches)
{
    coffertest::ScratchSettings scratch("wizard-program");
    settings_write_string("WinIni", "win32_version", "7.0", kSettingsFile);
    settings_write_string("Coffer", "Wizard", "1", kSettingsFile);
    settings_write_string("Coffer", "AutoOpen", "0", kSettingsFile);
    settings_write_string("Coffer", "AssocMsg", "0", kSettingsFile);
    settings_write_string("Coffer", "ShowTips", "0", kSettingsFile);
    settings_write_string("WIZARD", "WizSearchDone", "1", kSettingsFile);
    settings_write_string("WIZARD", "ModeSwitchDlg", "0", kSettingsFile);
    SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", scratch.root().c_str());

    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("coffer32.exe"));
    HWND frame = wait_frame(app.process_id());
    ASSERT_NE(frame, nullptr) << "no wizard";
    HWND main = FindWindowA("CofferWClass", nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_EQ(GetPropA(main, "wizard"), frame);
    testenv::save_screenshot(frame, "coffer_wizard_program_start");

    PostMessageA(frame, WM_COMMAND, IDC_WIZ_CLASSIC, 0);
    EXPECT_TRUE(testenv::pump_until([&] { return IsWindowVisible(main) && !IsWindow(frame); }, 20000))
        << "Classic shows the main window";
    EXPECT_EQ(GetPropA(main, "wizard"), nullptr);

    PostMessageA(main, WM_COMMAND, IDM_WIZARD, 0);
    frame = wait_frame(app.process_id());
    ASSERT_NE(frame, nullptr) << "the window's wizard command";
    PostMessageA(frame, WM_COMMAND, IDC_WIZ_CLOSE, 0);
    EXPECT_EQ(app.wait_for_exit(), 1) << "Close in the wizard ends the program";
    SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", nullptr);
}

}  // namespace
