// coffer32 as a user sees it, driven by real input: the main window with no archive (the buttons
// that need one greyed), with an archive open and its toolbar of large buttons (the default), the
// toolbar's customise dialog (right button on the toolbar, "Seleccionar Botones...") and the small
// buttons ("Botones grandes" from the same menu turned off). The screenshots go to the artifacts
// folder to be looked at.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "client/tests/e2e/e2e_input.h"
#include "screen_steps.h"
#include "archiver/core/settings/settings.h"
#include "testing/fixtures.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"

using namespace arttest;

namespace {

constexpr int kToolbarId = 9997;

// The toolbar's menu, opened by the right button on its first button.
void open_toolbar_menu(HWND main, DWORD pid)
{
    // After "Botones grandes" the program makes its toolbar anew: wait for the new one.
    HWND toolbar = nullptr;
    for (const ULONGLONG end = GetTickCount64() + 30000; !toolbar && GetTickCount64() < end; Sleep(50)) {
        HWND band = FindWindowExA(main, nullptr, nullptr, "ToolBand");
        toolbar = band ? GetDlgItem(band, kToolbarId) : GetDlgItem(main, kToolbarId);
        if (toolbar && !IsWindowVisible(toolbar))
            toolbar = nullptr;
    }
    ASSERT_NE(toolbar, nullptr) << "no toolbar";
    RECT first = {};
    GetWindowRect(toolbar, &first);
    bring_to_front(main);
    e2e::ClickAt({first.left + 10, first.top + 10}, true);
    if (!wait_for_own_window(pid, "#32768", nullptr)) {
        testenv::save_screenshot(GetDesktopWindow(), "art-coffer-no-toolbar-menu");
        FAIL() << "the toolbar's menu did not open after a right click at " << first.left + 10 << ","
               << first.top + 10;
    }
}

TEST(CofferScreens, MainWindowCustomiseDialogAndSmallButtons)
{
    const std::string root = "Software\\CofferArtTests\\Coffer";
    settings_set_root(root.c_str());
    delete_settings_key();
    settings_write_string("WinIni", "win32_version", "7.0", kSettingsFile);
    settings_write_string("Coffer", "Wizard", "0", kSettingsFile);
    settings_write_string("Coffer", "AssocMsg", "0", kSettingsFile);  // no question about the zip association
    SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", root.c_str());

    {
        // No archive open: the buttons that need one are greyed.
        testenv::ProgramRunner bare;
        ASSERT_TRUE(bare.start("coffer32.exe"));
        HWND main = bare.wait_for_window("CofferWClass", 60000);
        ASSERT_NE(main, nullptr) << "no main window";
        ASSERT_TRUE(wait_until_painted(bare, main));
        EXPECT_FALSE(testenv::save_screenshot(main, "art-coffer-greyed").empty());
        PostMessageA(main, WM_CLOSE, 0, 0);
        ASSERT_EQ(bare.wait_for_exit(60000), 0);
    }

    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("coffer32.exe", "\"" + testenv::corpus_path("archives\\zip\\Zip.EntryComment.zip") + "\""));
    HWND main = app.wait_for_window("CofferWClass", 60000);
    ASSERT_NE(main, nullptr) << "no main window";
    ASSERT_TRUE(wait_until_painted(app, main));
    EXPECT_FALSE(testenv::save_screenshot(main, "art-coffer-main").empty());

    open_toolbar_menu(main, app.process_id());
    e2e::PressKeys({VK_UP});  // from the top round to the last item, "Seleccionar Botones..."
    e2e::PressKeys({VK_RETURN});
    HWND customise = wait_for_own_window(app.process_id(), "#32770", "Seleccionar Botones");
    ASSERT_NE(customise, nullptr) << "\"Seleccionar Botones...\" opened no dialog";
    ASSERT_TRUE(wait_until_painted(app, customise));
    EXPECT_FALSE(testenv::save_screenshot(customise, "art-coffer-customise").empty());
    bring_to_front(customise);
    e2e::PressKeys({VK_ESCAPE});
    ASSERT_TRUE(wait_until_gone(app.process_id(), "#32770")) << "the customise dialog stayed open";

    open_toolbar_menu(main, app.process_id());
    e2e::PressKeys({VK_DOWN});  // the first item, "Botones grandes"
    e2e::PressKeys({VK_RETURN});
    ASSERT_TRUE(wait_until_gone(app.process_id(), "#32768"));
    ASSERT_TRUE(wait_until_painted(app, main));
    EXPECT_FALSE(testenv::save_screenshot(main, "art-coffer-small-buttons").empty());

    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait_for_exit(60000), 0);
    delete_settings_key();
}

}  // namespace
