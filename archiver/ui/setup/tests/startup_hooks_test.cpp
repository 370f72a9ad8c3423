// What start-up takes from this part: the list's activation styles from the shell's folder
// settings (a fake shell-settings call and seeded underline values), and a plain argument
// offered to the browser support's IBSIsDownload by the real program.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>

#include "recording_hooks.h"
#include "../../../core/tests/core_test_util.h"
#include "../../tests/ui_test_util.h"
#include "archiver/core/hooks/ops_hooks.h"
#include "archiver/core/list/list_view.h"
#include "archiver/core/settings/options.h"
#include "archiver/core/settings/settings.h"
#include "setup/setup.h"
#include "shell/shell.h"
#include "archiver/core/system/system.h"
#include "testing/fixtures.h"
#include "testing/program_runner.h"
#include "ui.h"

// With UseExplorerSettings on, the list takes the shell's styles: IconUnderline 3 with "Anchor
// Underline" "no" gives one-click and hover tracking (72); classic view gives none; with the
// setting off the list's own keys decide.
TEST(SetupStartupHooks, ListStylesFollowTheShellSettings)
{
    coffertest::reset_program_state();
    coffertest::ScratchSettings settings("ui-setup-list-styles");
    uitest::ScratchHives hives("SetupListStyles");
    ops_reset_hooks();
    ui_install();
    ASSERT_TRUE(g_comctl32_version.set_dll("comctl32.dll", 0));
    ASSERT_TRUE(g_comctl32_version.at_least_4_71());
    HKEY key;
    RegCreateKeyExA(g_shell.user, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", 0, nullptr, 0,
                    KEY_SET_VALUE, nullptr, &key, nullptr);
    BYTE value[4] = {3, 0, 0, 0};
    RegSetValueExA(key, "IconUnderline", 0, REG_BINARY, value, sizeof value);
    RegCloseKey(key);
    uitest::set_string(g_shell.user, "Software\\Microsoft\\Internet Explorer\\Main", "Anchor Underline", "no");
    static shell_view_flags s_flags;
    auto saved = g_shell_get_settings;
    g_shell_get_settings = [](shell_view_flags *flags) {
        *flags = s_flags;
        return true;
    };

    HWND parent = CreateWindowExA(0, "Static", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                  g_coffer.instance, nullptr);
    ASSERT_TRUE(g_list.create(parent));
    const DWORD mask = LVS_EX_ONECLICKACTIVATE | LVS_EX_TWOCLICKACTIVATE | LVS_EX_TRACKSELECT | LVS_EX_UNDERLINEHOT |
                       LVS_EX_UNDERLINECOLD;
    auto styles = [&] { return DWORD(SendMessageA(g_list.window(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)) & mask; };
    EXPECT_EQ(g_list.flags.use_explorer_settings, 1);
    EXPECT_EQ(styles(), 72u);
    bool shown[kColumnCount];
    std::fill(shown, shown + kColumnCount, true);
    s_flags = {true, false};
    g_list.apply_view_choices(shown, false, false);
    EXPECT_EQ(styles(), 0u) << "classic view";
    s_flags = {false, false};
    settings_write_string("ListView", "UseExplorerSettings", "0", kSettingsFile);
    settings_write_string("ListView", "OneClickActivate", "1", kSettingsFile);
    settings_write_string("ListView", "AlwaysUnderline", "1", kSettingsFile);
    g_list.apply_view_choices(shown, false, false);
    EXPECT_EQ(styles(), DWORD(LVS_EX_ONECLICKACTIVATE | LVS_EX_TRACKSELECT | LVS_EX_UNDERLINEHOT | LVS_EX_UNDERLINECOLD))
        << "the list's own keys";
    g_list.destroy();
    DestroyWindow(parent);
    g_shell_get_settings = saved;
    ops_reset_hooks();
}

// The real program offers a plain argument to IBSIsDownload (the stand-in's call log), and not
// a switch.
TEST(SetupStartupHooks, PlainArgumentOfferedToTheBrowserSupport)
{
    coffertest::ScratchSettings settings("ui-setup-is-download");
    settings_write_string("WinIni", "win32_version", "7.0", kSettingsFile);
    for (const char *key : {"Wizard", "AutoOpen", "AssocMsg", "ShowTips"})
        settings_write_string("Coffer", key, "0", kSettingsFile);
    const std::string folder = testenv::artifact_path("setup-is-download");
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string bin = testenv::bin_dir();
    for (const char *f : {"coffer32.exe", "coffer.hlp", "cywizard.hlp", "cy.com", "cycab.dll", "cy.pif", "cy32.dll",
                          "cyinet32.dll"})
        ASSERT_TRUE(CopyFileA((bin + "\\" + f).c_str(), (folder + "\\" + f).c_str(), FALSE)) << f;
    const std::string log = folder + "\\calls.log";
    DeleteFileA(log.c_str());
    SetEnvironmentVariableA("CYINET32_LOG", log.c_str());
    SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", settings.root().c_str());
    for (const char *args : {"/vscan", "C:\\nada\\download.zip"}) {
        testenv::ProgramRunner app;
        ASSERT_TRUE(app.start("..\\artifacts\\setup-is-download\\coffer32.exe", args));
        app.wait_for_window("CofferWClass");
        // the offer comes before the window; the program is ended by the runner
    }
    SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", nullptr);
    SetEnvironmentVariableA("CYINET32_LOG", nullptr);
    EXPECT_EQ(coffertest::without_cr(coffertest::read_file(log)), "IBSIsDownload C:\\nada\\download.zip\n");
}

// Start-up hands the setup whether this is a first installation: only settings without any
// version stamp are one (the finish page's help topic depends on it); too old a stamp runs the
// setup as an upgrade.
TEST(SetupStartupHooks, SetupLearnsAFirstInstallationFromTheOptions)
{
    coffertest::reset_program_state();
    ops_reset_hooks();
    ui_install();
    const bool quiet = g_coffer.setup_quiet;
    g_coffer.setup_quiet = true;   // the setup stops before its pages
    struct Case {
        const char *stamp;
        bool first_install;
    } cases[] = {{"", true}, {"4.1", false}};
    for (const Case &c : cases) {
        coffertest::ScratchSettings settings("ui-setup-first-install");
        if (c.stamp[0])
            settings_write_string("WinIni", "win32_version", c.stamp, kSettingsFile);
        g_setup.first_install = !c.first_install;
        ASSERT_TRUE(load_all_options()) << c.stamp << ": setup runs";
        ASSERT_TRUE(g_ops.run_setup(nullptr)) << c.stamp;
        EXPECT_EQ(g_setup.first_install, c.first_install) << c.stamp;
        EXPECT_TRUE(g_setup_mode) << c.stamp;
        g_setup_mode = false;
    }
    g_coffer.setup_quiet = quiet;
    ops_reset_hooks();
}
