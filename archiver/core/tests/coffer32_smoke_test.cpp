// coffer32 starts, shows its main window with the Spanish menu, and ends cleanly when closed.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "testing/fixtures.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"

namespace {
// Settings of its own for the child, with the version stamp of an installed copy (without it
// the first start runs setup) and the start-up questions off.
class SmokeSettings {
public:
    SmokeSettings()
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, kBase);
        RegSetKeyValueA(HKEY_CURRENT_USER, (std::string(kRoot) + "\\WinIni").c_str(), "win32_version", REG_SZ, "7.0", 4);
        for (const char *key : {"Wizard", "AutoOpen", "AssocMsg", "ShowTips"})
            RegSetKeyValueA(HKEY_CURRENT_USER, (std::string(kRoot) + "\\Coffer").c_str(), key, REG_SZ, "0", 2);
        SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", kRoot);
    }
    ~SmokeSettings()
    {
        SetEnvironmentVariableA("COFFER_SETTINGS_ROOT", nullptr);
        RegDeleteTreeA(HKEY_CURRENT_USER, kBase);
    }

private:
    static constexpr const char *kBase = "Software\\CofferTests\\smoke";
    static constexpr const char *kRoot = "Software\\CofferTests\\smoke\\Coffer";
};
}  // namespace

TEST(Coffer32Smoke, StartsShowsMainWindowAndClosesCleanly)
{
    SmokeSettings settings;
    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("coffer32.exe"));
    HWND main = app.wait_for_window("CofferWClass");
    ASSERT_NE(main, nullptr) << "no CofferWClass window appeared";

    EXPECT_NE(GetMenu(main), nullptr);
    EXPECT_TRUE(app.wait_until_painted(main));
    EXPECT_FALSE(testenv::save_screenshot(main, "coffer32_main_window").empty());

    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait_for_exit(), 0);
}

// The class's menu is the "CofferMenu" resource, in Spanish. (Menus of another process cannot be
// read under Wine, so the resource is read from the program file itself.)
TEST(Coffer32Smoke, MainMenuResourceIsSpanish)
{
    std::string exe = testenv::bin_dir() + "\\coffer32.exe";
    HMODULE mod = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(mod, nullptr);
    HMENU menu = LoadMenuA(mod, "CofferMenu");
    ASSERT_NE(menu, nullptr);
    char first[64] = {};
    GetMenuStringA(menu, 0, first, sizeof first, MF_BYPOSITION);
    EXPECT_STREQ(first, "&Archivo");
    DestroyMenu(menu);
    FreeLibrary(mod);
}
