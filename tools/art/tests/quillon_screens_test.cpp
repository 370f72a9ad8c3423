// Quillon as a user sees it, driven by real keys: the main window with its toolbar and local
// window, the toolbar's customise dialog (View > Customize Toolbar...) and the About box
// (Help > About Quillon...). The screenshots go to the artifacts folder to be looked at.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "client/tests/e2e/e2e_input.h"
#include "screen_steps.h"
#include "testing/program_runner.h"
#include "testing/screenshot.h"

using namespace arttest;

namespace {

// The program reads the real key: for the test the Connect dialog stays closed at start-up and
// the session database lives in a temporary folder; both values are put back afterwards.
class QuillonScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        m_folder = std::string(temp) + "quillon-art-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(m_folder.c_str(), nullptr);
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Ostrand Works\\Quillon\\Global", 0,
                                                 nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr));
        keep("Session Database Path", m_database);
        keep("Connect Dialog on Startup", m_connect);
        const std::string base = m_folder + "\\Quillon";
        RegSetValueExA(m_key, "Session Database Path", 0, REG_SZ, reinterpret_cast<const BYTE *>(base.c_str()),
                       DWORD(base.size() + 1));
        const DWORD off = 0;
        RegSetValueExA(m_key, "Connect Dialog on Startup", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&off),
                       sizeof off);
    }
    void TearDown() override
    {
        restore("Session Database Path", m_database);
        restore("Connect Dialog on Startup", m_connect);
        RegCloseKey(m_key);
        for (const char *ext : {".dat", ".idx"})
            DeleteFileA((m_folder + "\\Quillon" + ext).c_str());
        RemoveDirectoryA(m_folder.c_str());
    }

private:
    struct Saved {
        bool existed = false;
        DWORD type = 0;
        std::string data;
    };
    void keep(const char *name, Saved &saved)
    {
        char data[1024];
        DWORD size = sizeof data;
        saved.existed = RegQueryValueExA(m_key, name, nullptr, &saved.type, reinterpret_cast<BYTE *>(data), &size) ==
                        ERROR_SUCCESS;
        if (saved.existed)
            saved.data.assign(data, size);
    }
    void restore(const char *name, const Saved &saved)
    {
        if (saved.existed)
            RegSetValueExA(m_key, name, 0, saved.type, reinterpret_cast<const BYTE *>(saved.data.data()),
                           DWORD(saved.data.size()));
        else
            RegDeleteValueA(m_key, name);
    }

    std::string m_folder;
    HKEY m_key = nullptr;
    Saved m_database, m_connect;
};

// Opens a menu of the bar by its mnemonic, then picks the item by its own.
void pick_from_menu(HWND main, DWORD pid, WORD menu_key, WORD item_key)
{
    bring_to_front(main);
    e2e::PressKeys({VK_MENU, menu_key});
    ASSERT_NE(wait_for_own_window(pid, "#32768", nullptr), nullptr) << "the menu did not open";
    e2e::PressKeys({item_key});
}

TEST_F(QuillonScreens, MainWindowCustomiseDialogAndAboutBox)
{
    testenv::ProgramRunner app;
    ASSERT_TRUE(app.start("Quillon.exe"));
    HWND main = app.wait_for_window("Quillon_MainFrame", 60000);
    ASSERT_NE(main, nullptr) << "no main window";
    ASSERT_TRUE(wait_until_painted(app, main)) << "the main window was never painted";
    EXPECT_FALSE(testenv::save_screenshot(main, "art-quillon-main").empty());

    pick_from_menu(main, app.process_id(), 'V', 'Z');
    HWND customise = wait_for_own_window(app.process_id(), "#32770", "Customize Toolbar");
    ASSERT_NE(customise, nullptr) << "View > Customize Toolbar... opened no dialog";
    ASSERT_TRUE(wait_until_painted(app, customise));
    EXPECT_FALSE(testenv::save_screenshot(customise, "art-quillon-customise").empty());
    bring_to_front(customise);
    e2e::PressKeys({VK_ESCAPE});
    ASSERT_TRUE(wait_until_gone(app.process_id(), "#32770")) << "the customise dialog stayed open";

    pick_from_menu(main, app.process_id(), 'H', 'A');
    HWND about = wait_for_own_window(app.process_id(), "#32770", "About Quillon");
    ASSERT_NE(about, nullptr) << "Help > About Quillon... opened no box";
    ASSERT_TRUE(wait_until_painted(app, about));
    EXPECT_FALSE(testenv::save_screenshot(about, "art-quillon-about").empty());
    bring_to_front(about);
    e2e::PressKeys({VK_ESCAPE});
    ASSERT_TRUE(wait_until_gone(app.process_id(), "#32770")) << "the About box stayed open";

    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait_for_exit(60000), 0);
}

}  // namespace
