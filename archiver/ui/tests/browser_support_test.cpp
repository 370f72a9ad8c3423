// Browser-download support through the cyinet32.dll stand-in copied into a program folder of
// the test's own: the entries called with their arguments (the stand-in's call log), the version
// check that refuses a library whose range excludes the program (but not for uninstall), a
// library without an entry, a missing library, and the files removed after uninstall.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "../../core/tests/core_test_util.h"
#include "shell/shell.h"
#include "archiver/core/system/system.h"
#include "testing/fixtures.h"
#include "ui_test_util.h"

namespace {

class BrowserSupportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coffertest::reset_program_state();
        m_folder = testenv::artifact_path("cyinet32-" + std::string(
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        CreateDirectoryA(m_folder.c_str(), nullptr);
        m_log = m_folder + "\\calls.log";
        DeleteFileA(m_log.c_str());
        DeleteFileA((m_folder + "\\cyinet32.dll").c_str());
        SetEnvironmentVariableA("CYINET32_LOG", m_log.c_str());
        uitest::set_program_folder((m_folder + "\\").c_str());
        m_program = testenv::bin_dir() + "\\coffer32.exe";
        g_version_program_path = m_program.c_str();
    }
    void TearDown() override
    {
        g_version_program_path = nullptr;
        SetEnvironmentVariableA("CYINET32_LOG", nullptr);
        DeleteFileA((m_folder + "\\cyinet32.dll").c_str());
        DeleteFileA(m_log.c_str());
        RemoveDirectoryA(m_folder.c_str());
    }
    void install(const char *build)
    {
        ASSERT_TRUE(CopyFileA((testenv::bin_dir() + "\\" + build + ".dll").c_str(),
                              (m_folder + "\\cyinet32.dll").c_str(), FALSE))
            << build;
    }
    std::string calls() { return coffertest::without_cr(coffertest::read_file(m_log)); }
    std::string m_folder, m_log, m_program;
    coffertest::ScratchSettings m_settings{"ui-cyinet32"};
    coffertest::PromptRecorder m_prompts;
};

TEST_F(BrowserSupportTest, EntriesCalledWithTheirArguments)
{
    install("cyinet32");
    EXPECT_TRUE(ibs_helper_present());
    EXPECT_EQ(ibs_configure(nullptr), 1);
    EXPECT_EQ(ibs_install(nullptr), 1);
    EXPECT_EQ(ibs_is_download(nullptr, "C:\\files\\plain.zip", 0, 0), 0);
    EXPECT_EQ(ibs_is_download(nullptr, "C:\\files\\download.zip", 0, 0), 1);
    EXPECT_EQ(calls(), "IBSConfig 0\nIBSConfig 1\nIBSIsDownload C:\\files\\plain.zip\n"
                       "IBSIsDownload C:\\files\\download.zip\n");
    EXPECT_TRUE(m_prompts.boxes().empty());
}

// The range that refuses the program gives 1257 and no call; uninstall goes on without the
// check, deletes the library's files and says so (1263).
TEST_F(BrowserSupportTest, VersionRangeRefusesButNotForUninstall)
{
    install("fx_cyinet32_badrange");
    EXPECT_EQ(ibs_configure(nullptr), 0);
    ASSERT_EQ(m_prompts.boxes().size(), 1u);
    EXPECT_EQ(m_prompts.boxes()[0].text, load_res_string(1257));
    EXPECT_EQ(ibs_is_download(nullptr, "C:\\a.zip", 0, 0), 0);
    EXPECT_EQ(calls(), "");

    EXPECT_EQ(ibs_uninstall(nullptr, true), 1);
    EXPECT_EQ(calls(), "IBSUninstall 1\n");
    EXPECT_FALSE(ibs_helper_present()) << "the library's files are deleted";
    ASSERT_GE(m_prompts.boxes().size(), 3u);
    EXPECT_EQ(m_prompts.boxes().back().text, "Desinstalaci\xf3n completa.");
}

// A library of a version the program does not accept gives 1259 and is not called.
TEST_F(BrowserSupportTest, LibraryVersionRefused)
{
    install("fx_cyinet32_newer");
    EXPECT_EQ(ibs_install(nullptr), 0);
    ASSERT_EQ(m_prompts.boxes().size(), 1u);
    EXPECT_EQ(m_prompts.boxes()[0].text, load_res_string(1259));
    EXPECT_EQ(calls(), "");
}

// A library without IBSIsDownload is freed unused and reported when interactive; a missing one
// is reported; neither is called.
TEST_F(BrowserSupportTest, MissingEntryOrLibrary)
{
    install("fx_cyinet32_noexport");
    EXPECT_EQ(ibs_configure(nullptr), 0);
    ASSERT_EQ(m_prompts.boxes().size(), 1u);
    EXPECT_NE(m_prompts.boxes()[0].text.find("cyinet32.dll"), std::string::npos) << m_prompts.boxes()[0].text;
    EXPECT_EQ(ibs_is_download(nullptr, "C:\\download.zip", 0, 0), 0);
    EXPECT_EQ(m_prompts.boxes().size(), 1u) << "not interactive: no report";
    EXPECT_EQ(calls(), "");
    EXPECT_TRUE(DeleteFileA((m_folder + "\\cyinet32.dll").c_str())) << "the library was freed";

    EXPECT_EQ(ibs_configure(nullptr), 0);
    ASSERT_EQ(m_prompts.boxes().size(), 2u);
    EXPECT_NE(m_prompts.boxes()[1].text.find("No se encontr"), std::string::npos) << m_prompts.boxes()[1].text;
}

// Once: with the earlier download handling set, OK removes the old helper and [Internet] goes;
// "IBS" is then 1 and a second run asks nothing.
TEST_F(BrowserSupportTest, BetaSettingsMigratedOnce)
{
    uitest::ScratchHives hives("BetaSettings");
    settings_write_string("Internet", "HandleIeDownloads", "1", kSettingsFile);
    ibs_migrate_beta_settings(nullptr, false);
    ASSERT_EQ(m_prompts.boxes().size(), 1u);
    char value[8];
    settings_get_string("Internet", "HandleIeDownloads", "(none)", value, sizeof value, kSettingsFile);
    EXPECT_STREQ(value, "(none)");
    settings_get_string("Coffer", "IBS", "", value, sizeof value, kSettingsFile);
    EXPECT_STREQ(value, "1");
    ibs_migrate_beta_settings(nullptr, true);
    EXPECT_EQ(m_prompts.boxes().size(), 1u);
}

}  // namespace

namespace {

// The add-on stand-ins answer as built through their undecorated "Uninstall" entry and log the
// flag they were given.
TEST(AddOnStandIn, AnswersAndLogs)
{
    const std::string log = testenv::artifact_path("addon-calls.log");
    DeleteFileA(log.c_str());
    SetEnvironmentVariableA("ADDON_LOG", log.c_str());
    for (int answer : {1, 0}) {
        HMODULE lib = LoadLibraryA((testenv::bin_dir() + "\\fx_addon_" + std::to_string(answer) + ".dll").c_str());
        ASSERT_NE(lib, nullptr);
        typedef int(WINAPI * uninstall_fn)(HWND, int);
        auto uninstall = reinterpret_cast<uninstall_fn>(reinterpret_cast<void *>(GetProcAddress(lib, "Uninstall")));
        ASSERT_NE(uninstall, nullptr);
        EXPECT_EQ(uninstall(nullptr, 1), answer);
        FreeLibrary(lib);
    }
    SetEnvironmentVariableA("ADDON_LOG", nullptr);
    EXPECT_EQ(coffertest::without_cr(coffertest::read_file(log)), "Uninstall 1\nUninstall 1\n");
    DeleteFileA(log.c_str());
}

}  // namespace
