// What touches machine-wide places: the diagnostic log "c:\coffer.log", WIN.INI and the
// machine hive's "WinIni" mirror of the settings store.
#include <gtest/gtest.h>

#include <string>

#include "archiver/core/common/services.h"
#include "core_test_util.h"
#include "archiver/core/settings/options.h"

#include <cstring>

using coffertest::ScratchSettings;

namespace {

// Fixture for tests whose effects outlive the process: options go back to the defaults and the log
// file is removed both before and after a test. Entries a test leaves in WIN.INI or the registry
// are not covered here, so a test that writes there has to remove them itself.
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
    // Opens for reading and creates nothing, so asking leaves the hive as it was. A key that
    // exists but cannot be opened also counts as absent.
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
    // The limit covers the formatted text, prefix included: "cl:" takes 3 characters, so
    // kLogLineMax - 3 of the c's remain. The newline comes on top of the limit.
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
    // A null value deletes the entry, so the stamp read back below can only come from this test.
    WriteProfileStringA("Coffer", "win32_version", nullptr);

    ASSERT_NE(settings_write_win_ini_string("Coffer", "Path", "c:\\coffer"), 0);
    ASSERT_NE(settings_write_win_ini_string("COFFER", "win32_version", "7.0"), 0);
    char value[64] = "";
    // One value read by two routes: the program's own WIN.INI section is kept in the store under
    // the section name "WinIni".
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
    // ASSERT matters here: without an open key the query below would fail as well, and the check
    // for the deleted value would pass for the wrong reason.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, machine.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_NE(RegQueryValueExA(key, "Path", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
    settings_write_string("WinIni", nullptr, nullptr, kSettingsFile);
    EXPECT_FALSE(key_exists(HKEY_LOCAL_MACHINE, machine));
    EXPECT_FALSE(key_exists(HKEY_LOCAL_MACHINE, store.root()));
    EXPECT_FALSE(key_exists(HKEY_LOCAL_MACHINE, "Software\\CofferTests\\winini"));
    WriteProfileStringA("Coffer", "win32_version", nullptr);
}

// --- Migration of the old ini file (it reads and writes WIN.INI [Coffer]) -------------------

namespace {

// The old packed block with a value at each offset the conversion takes.
std::string crafted_old_options(bool good_sum)
{
    // Zeroed first, so an offset that is not set below decodes as 0 and not as the option's
    // default.
    unsigned char block[225] = {};
    // Low byte first, whatever the compiler's layout: 803 is 0x0323 and goes in as 23 03, -1 as FF
    // FF.
    auto put16 = [&](int at, int v) { block[at] = (unsigned char)v; block[at + 1] = (unsigned char)(v >> 8); };
    auto put32 = [&](int at, int v) { for (int i = 0; i < 4; i++) block[at + i] = (unsigned char)(v >> (8 * i)); };
    put16(10, 3);      // ZipCompression
    put16(12, 4);      // ArjCompression
    put16(14, 2);      // Span
    put32(18, 1);      // AddRecurse
    put32(30, 0);      // ExtractUsePath (default 1)
    put32(46, 1);      // Beep
    put16(64, 120);    // CheckOutMax
    // Must come back sign-extended; read as unsigned it would be 65535.
    put16(97, -1);     // LargeBtn, 16-bit signed
    put16(139, 803);   // ViewButton
    put32(213, 0);     // TarCrLf (default 1)
    put32(2, 77);      // a field the conversion does not take
    // Two characters for each of the 225 bytes make 450, then two for the sum and one for the
    // terminating null.
    char text[2 * 225 + 3];
    encode_binary_value(block, 225, text);
    // Index 451 is the last character of the sum. Swapping it for a different digit spoils the sum
    // and leaves the data intact.
    if (!good_sum)
        text[2 * 225 + 1] = text[2 * 225 + 1] == '0' ? '1' : '0';
    return text;
}

std::string write_ini(const std::string &name, const std::string &content)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string path = std::string(dir) + name;
    // Binary mode keeps the CR LF pairs of the content as given; text mode would turn each into CR
    // CR LF. An existing file of that name is overwritten.
    FILE *f = fopen(path.c_str(), "wb");
    fputs(content.c_str(), f);
    fclose(f);
    return path;
}

std::string store_value(const char *section, const char *key)
{
    // The marker used as default tells a missing key from one stored with an empty value.
    char value[512] = "";
    settings_get_string(section, key, "<absent>", value, sizeof value, kSettingsFile);
    return value;
}

}  // namespace

TEST_F(SerialTest, OldOptionsBlockDecodesTheFieldsItHeld)
{
    options_block block;
    ASSERT_TRUE(decode_old_options(crafted_old_options(true).c_str(), &block));
    // Starting from the defaults covers the options the old block has no place for; those it does
    // hold are then set one by one, including the ones that are 0 only because the block was
    // zeroed.
    options_block expected = g_default_options;
    expected.zip_compression = 3;
    expected.arj_compression = 4;
    expected.span = 2;
    expected.add_recurse = 1;
    expected.extract_use_path = 0;
    expected.lower = 0;            // offset 34 held 0 too
    expected.beep = 1;
    expected.new_tunnel_add = 0;   // offset 54
    expected.check_out_max = 120;
    expected.large_btn = -1;
    expected.prompt_view = 0;
    expected.view_button = 803;
    expected.drop_dos = 0;
    expected.smart_doc = 0;
    expected.install_minimize = 0;
    expected.tar_crlf = 0;
    // Comparing through the field table names the option that differs.
    for (int i = 0; i < kOptionFieldCount; i++)
        EXPECT_EQ(option_get(&block, kOptionFields[i]), option_get(&expected, kOptionFields[i])) << kOptionFields[i].key;
    // The same block is passed again on purpose: it still holds the values decoded above, so the
    // comparison below shows that a failed decode resets it.
    EXPECT_FALSE(decode_old_options(crafted_old_options(false).c_str(), &block));
    EXPECT_EQ(memcmp(&block, &g_default_options, sizeof block), 0) << "a bad sum leaves the defaults";
}

TEST_F(SerialTest, MigrationMovesTheOldIniFileOnceAndDeletesOnlyWhatItMoved)
{
    std::string big;   // a section of about 40 KB, beyond the first read buffer
    for (int i = 0; i < 1000; i++)
        big += "key" + std::to_string(i) + "=" + std::string(30, char('a' + i % 26)) + "\r\n";
    // Holds entries that must be moved, converted or dropped. The text ends in a line break, so a
    // further section header can be appended directly.
    const std::string common = "[Coffer]\r\nopts=" + crafted_old_options(true) +
                               "\r\nopts2=0011\r\nfont=Arial\r\nButtons=new,open\r\n"
                               "[directories]\r\nDefDir=c:\\work\r\nempty=\r\n[Big]\r\n" + big;
    struct Case {
        const char *name;
        std::string content;
        bool file_kept;
    } cases[] = {
        {"all sections moved", common, false},
        {"an add-on section keeps the file", common + "[InternetBrowserSupportAddOn]\r\nx=1\r\n", true},
    };
    for (const Case &c : cases) {
        ScratchSettings store("migrate");
        settings_set_root(store.root().c_str());
        // Clears what an earlier round or run left in the section, such as the notes checked
        // below.
        WriteProfileStringA("Coffer", nullptr, nullptr);
        // Written straight to WIN.INI: settings_write_win_ini_string would also put values in the
        // store, and migration is refused once the store exists.
        WriteProfileStringA("Coffer", "win32_version", "6.0");
        WriteProfileStringA("Coffer", "Path", "c:\\coffer");
        std::string ini = write_ini("coffer32_migrate.ini", c.content);

        ASSERT_TRUE(migrate_ini_to_registry(ini.c_str())) << c.name;
        EXPECT_EQ(store_value("Coffer", "ZipCompression"), "3") << c.name;
        EXPECT_EQ(store_value("Coffer", "LargeBtn"), "-1");
        EXPECT_EQ(store_value("Coffer", "ViewButton"), "803");
        EXPECT_EQ(store_value("Coffer", "Log"), "<absent>") << "a default is not written";
        EXPECT_EQ(store_value("Coffer", "opts"), "<absent>");
        EXPECT_EQ(store_value("Coffer", "opts2"), "<absent>");
        EXPECT_EQ(store_value("Coffer", "font"), "<absent>");
        EXPECT_EQ(store_value("Coffer", "Buttons"), "new,open");
        EXPECT_EQ(store_value("directories", "DefDir"), "c:\\work");
        EXPECT_EQ(store_value("directories", "empty"), "<absent>");
        EXPECT_EQ(store_value("Big", "key0"), std::string(30, 'a'));
        // 999 % 26 is 11, so the last key holds thirty times the letter l. Finding it proves that
        // reading went on past the first buffer.
        EXPECT_EQ(store_value("Big", "key999"), std::string(30, char('a' + 999 % 26))) << "the whole big section";
        EXPECT_EQ(store_value("WinIni", "win32_version"), "6.0");
        EXPECT_EQ(store_value("WinIni", "Path"), "c:\\coffer");
        char note[200] = "";
        GetProfileStringA("Coffer", "Note-1", "", note, sizeof note);
        EXPECT_STREQ(note, "This section is required only to install the optional Coffer Internet Browser Support build 0231.");
        // A missing entry gives the empty default, which overwrites the text of Note-1, so the
        // check cannot pass on the old contents.
        GetProfileStringA("Coffer", "Note-2", "", note, sizeof note);
        EXPECT_NE(note[0], '\0');

        const bool exists = GetFileAttributesA(ini.c_str()) != INVALID_FILE_ATTRIBUTES;
        EXPECT_EQ(exists, c.file_kept) << c.name;
        if (exists) {
            char names[256] = {};
            GetPrivateProfileSectionNamesA(names, sizeof names, ini.c_str());
            EXPECT_STREQ(names, "InternetBrowserSupportAddOn") << "only the kept section stays";
            // The names come as a list closed by an extra null. A null right after the first
            // name's terminator means no second section is left.
            EXPECT_EQ(names[strlen(names) + 1], '\0');
        }

        // Once only: the store exists now.
        settings_write_string("Coffer", "Buttons", "changed", kSettingsFile);
        // The first run deleted or reduced the file, so it is put back whole. The refusal then
        // comes from the existing store and not from a missing file, and a second import would
        // show by turning Buttons back into "new,open".
        write_ini("coffer32_migrate.ini", c.content);
        EXPECT_FALSE(migrate_ini_to_registry(ini.c_str()));
        EXPECT_EQ(store_value("Coffer", "Buttons"), "changed");
        DeleteFileA(ini.c_str());
        // The section is mirrored in the machine hive, so it is dropped through the settings call,
        // which clears both places before the next round.
        settings_write_string("WinIni", nullptr, nullptr, kSettingsFile);
    }
    WriteProfileStringA("Coffer", nullptr, nullptr);
}

TEST_F(SerialTest, InternationalSettingsComeFromTheIntlSection)
{
    WriteProfileStringA("Intl", "sThousand", ".");
    WriteProfileStringA("Intl", "sShortDate", "dd/MM/yyyy");
    WriteProfileStringA("Intl", "sDate", "/");
    // The globals change only when the section is read, so this has to follow the writes. The
    // order is taken from the date pattern: "dd/MM/yyyy" gives "dmy".
    read_international_settings();
    EXPECT_STREQ(g_intl.thousands, ".");
    EXPECT_STREQ(g_intl.date_order, "dmy");
    char out[32];
    format_with_thousands(1234567, out);
    EXPECT_STREQ(out, "1.234.567");
    WriteProfileStringA("Intl", "sThousand", nullptr);
    WriteProfileStringA("Intl", "sShortDate", nullptr);
    WriteProfileStringA("Intl", "sDate", nullptr);
    // Reading again with the entries gone checks the fallback to a comma and also takes the test's
    // values out of g_intl.
    read_international_settings();
    EXPECT_STREQ(g_intl.thousands, ",");
    // A separate global from g_intl, set back by hand so that later tests format numbers with a
    // comma.
    strcpy(g_thousands_separator, ",");
}
