// What touches machine-wide places: the diagnostic log "c:\coffer.log", WIN.INI and the
// machine hive's "WinIni" mirror of the settings store.
#include <gtest/gtest.h>

#include <string>

#include "core_test_util.h"
#include "settings/options.h"

using coffertest::ScratchSettings;

namespace {

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coffertest::reset_program_state();
        g_options = g_default_options;
        DeleteFileA(kDiagnosticLogPath);
    }
    void TearDown() override
    {
        g_options = g_default_options;
        DeleteFileA(kDiagnosticLogPath);
    }
    bool key_exists(HKEY hive, const std::string &path)
    {
        HKEY key;
        if (RegOpenKeyExA(hive, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
};

}  // namespace

TEST_F(SerialTest, DiagnosticLogOnlyWhileTheOptionIsOnWithLinesCut)
{
    log_printf("cl:%s", "archivo.zip");
    log_write_line("directo");
    EXPECT_EQ(GetFileAttributesA(kDiagnosticLogPath), INVALID_FILE_ATTRIBUTES) << "Log off creates no file";

    g_options.log = 1;
    log_printf("cl:%s", "archivo.zip");
    log_write_line("directo");
    std::string command_line(2000, 'c');   // a long command line is logged cut, not fatal
    log_printf("cl:%s", command_line.c_str());
    log_write_line(command_line.c_str());
    std::string expected = "cl:archivo.zip\ndirecto\n" + ("cl:" + std::string(kLogLineMax - 3, 'c')) + "\n" +
                           std::string(kLogLineMax, 'c') + "\n";
    // The log is written in text mode: CR LF line ends.
    EXPECT_EQ(coffertest::without_cr(coffertest::read_file(kDiagnosticLogPath)), expected);
    EXPECT_EQ(g_coffer.error_reentry_count, 0);
}

TEST_F(SerialTest, WinIniSectionIsMirroredInTheMachineHiveAndVersionInWinIni)
{
    ScratchSettings store("winini");
    const std::string machine = store.root() + "\\WinIni";
    WriteProfileStringA("Coffer", "win32_version", nullptr);

    ASSERT_NE(settings_write_win_ini_string("Coffer", "Path", "c:\\coffer"), 0);
    ASSERT_NE(settings_write_win_ini_string("COFFER", "win32_version", "7.0"), 0);
    char value[64] = "";
    settings_get_string("WinIni", "Path", "", value, sizeof value, kSettingsFile);
    EXPECT_STREQ(value, "c:\\coffer");
    settings_get_win_ini_string("Coffer", "Path", "", value, sizeof value);
    EXPECT_STREQ(value, "c:\\coffer");
    EXPECT_TRUE(key_exists(HKEY_LOCAL_MACHINE, machine));
    GetProfileStringA("Coffer", "win32_version", "", value, sizeof value);
    EXPECT_STREQ(value, "7.0") << "the version stamp also goes to the real WIN.INI";
    GetProfileStringA("Coffer", "Path", "", value, sizeof value);
    EXPECT_STREQ(value, "") << "other keys of the program's section stay out of WIN.INI";

    // Another section is the real WIN.INI.
    ASSERT_NE(settings_write_win_ini_string("ProbeOther", "k", "v"), 0);
    GetProfileStringA("ProbeOther", "k", "", value, sizeof value);
    EXPECT_STREQ(value, "v");
    WriteProfileStringA("ProbeOther", nullptr, nullptr);

    // A deleted value goes in both hives; the deleted section takes its empty parents along.
    settings_write_string("WinIni", "Path", nullptr, kSettingsFile);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, machine.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_NE(RegQueryValueExA(key, "Path", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
    settings_write_string("WinIni", nullptr, nullptr, kSettingsFile);
    EXPECT_FALSE(key_exists(HKEY_LOCAL_MACHINE, machine));
    EXPECT_FALSE(key_exists(HKEY_LOCAL_MACHINE, store.root()));
    EXPECT_FALSE(key_exists(HKEY_LOCAL_MACHINE, "Software\\CofferTests\\winini"));
    WriteProfileStringA("Coffer", "win32_version", nullptr);
}
