// The real program: with the wizard as the start-up interface coffer32 opens in the wizard
// (the main window hidden, its property "wizard" naming the frame); Classic hands over to the
// main window, and the main window's wizard command comes back to it; Close in the wizard ends
// the program. The setup of a first start, told to start with the wizard, goes on in the
// frame.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "../../../core/tests/core_test_util.h"
#include "resource_ids.h"
#include "archiver/core/settings/settings.h"
#include "testing/fixtures.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"

namespace {

// A visible dialog of process `pid` holding a visible control `id` (and not `previous`).
HWND wait_dialog_with(DWORD pid, int id, HWND previous = nullptr)
{
    HWND found = nullptr;
    testenv::pump_until(
        [&] {
            for (HWND w = FindWindowA("#32770", nullptr); w; w = FindWindowExA(nullptr, w, "#32770", nullptr)) {
                DWORD owner_pid = 0;
                GetWindowThreadProcessId(w, &owner_pid);
                HWND control = GetDlgItem(w, id);
                if (owner_pid == pid && w != previous && IsWindowVisible(w) && control && IsWindowVisible(control)) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        20000);
    return found;
}

// The wizard frame of process `pid` on its welcome page, waited for.
HWND wait_frame(DWORD pid)
{
    return wait_dialog_with(pid, 8201);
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

// A first start's setup told to start with the wizard goes on in the wizard frame in setup mode
// ("Instalaci\xf3n de Coffer", the favourite-folder search); leaving it there asks whether to end the
// unfinished installation, and Yes ends the program with the setup still pending.
TEST(WizardProgram, SetupChoosingTheWizardGoesOnInTheFrame)
{
    coffertest::ScratchSettings settings("wizard-setup-branch");
    settings_write_string("Coffer", "ShowTips", "0", kSettingsFile);
    const std::string folder = testenv::artifact_path("wizard-setup-branch");
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string bin = testenv::bin_dir();
    for (const char *f : {"coffer32.exe", "coffer.hlp", "cywizard.hlp", "cy.com", "cycab.dll", "cy.pif", "cy32.dll"})
        ASSERT_TRUE(CopyFileA((bin + "\\" + f).c_str(), (folder + "\\" + f).c_str(), FALSE)) << f;
    SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", settings.root().c_str());
    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("..\\artifacts\\wizard-setup-branch\\coffer32.exe"));
    SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", nullptr);
    const DWORD pid = app.process_id();
    auto press = [](HWND dialog, int id) {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    };
    HWND intro = wait_dialog_with(pid, 10092);
    ASSERT_NE(intro, nullptr) << "no setup intro";
    press(intro, 12324);
    HWND type = wait_dialog_with(pid, 10101, intro);
    ASSERT_NE(type, nullptr) << "no start-up interface page";
    SendMessageA(GetDlgItem(type, 10102), BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageA(GetDlgItem(type, 10101), BM_SETCHECK, BST_CHECKED, 0);
    press(type, 12324);
    HWND frame = wait_dialog_with(pid, IDC_WIZ_SEARCH_FULL);
    ASSERT_NE(frame, nullptr) << "the frame's search page";
    char caption[100] = "";
    GetWindowTextA(frame, caption, sizeof caption);
    EXPECT_STREQ(caption, "Instalaci\xf3n de Coffer");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(frame, IDC_WIZ_CLASSIC)));
    testenv::save_screenshot(frame, "coffer_wizard_program_setup_search");
    press(frame, IDC_WIZ_CLOSE);
    HWND question = wait_dialog_with(pid, 0xFFFF, frame);
    ASSERT_NE(question, nullptr) << "no question";
    char text[300] = "";
    GetDlgItemTextA(question, 0xFFFF, text, sizeof text);
    EXPECT_NE(std::string(text).find("La instalaci\xf3n no ha terminado"), std::string::npos) << text;
    press(question, IDYES);
    EXPECT_EQ(app.wait_for_exit(), 0);
    char pending[8] = "";
    settings_get_string("Coffer", "Setup", "", pending, sizeof pending, kSettingsFile);
    EXPECT_STREQ(pending, "1") << "still pending";
}

}  // namespace
