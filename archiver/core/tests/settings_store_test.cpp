// The settings store on the real registry (a scratch root under HKEY_CURRENT_USER) and on real
// ini files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core_test_util.h"

using coffertest::ScratchSettings;

namespace {

// Exercises the settings store against the real registry, below a scratch root, and against ini
// files in the temporary folder. Each test first creates a ScratchSettings with its own name, then
// writes through the store and reads back through it. The fixture's helpers go to the registry
// directly, to plant value types the string functions do not write and to see whether a key is
// really gone. They build on the current settings root, so the scratch store has to exist before
// they are used.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { coffertest::reset_program_state(); }

    // A registry value written directly, of any type.
    void put_raw(const char *section, const char *name, DWORD type, const void *data, DWORD size)
    {
        HKEY key;
        std::string path = std::string(settings_root()) + "\\" + section;
        // Creates the section if it is missing and opens it otherwise. A fatal assertion leaves
        // only this helper, not the test that called it, and requires the helper to return void.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size is passed on exactly as given, so a test can store a string without its
        // terminating NUL.
        RegSetValueExA(key, name, 0, type, static_cast<const BYTE *>(data), size);
        RegCloseKey(key);
    }
    bool key_exists(HKEY hive, const std::string &path)
    {
        HKEY key;
        // Any failure to open counts as absent, not just a missing key.
        if (RegOpenKeyExA(hive, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        // A deleted key lingers until its last handle is closed, so a handle left open here could
        // disturb later deletion checks.
        RegCloseKey(key);
        return true;
    }
    std::string temp_ini(const char *name)
    {
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        // GetTempPathA ends its result with a backslash, so the name can be added directly.
        std::string path = std::string(dir) + name;
        // Removes a file left by an earlier run, whose old values could otherwise satisfy a check.
        DeleteFileA(path.c_str());
        return path;
    }
};

}  // namespace

TEST_F(SettingsStoreTest, FileNameDecidesBetweenRegistryAndIniFile)
{
    ScratchSettings store("routing");
    std::string ini = temp_ini("coffer32.ini");
    // The first and fourth cases share the file name coffer32.ini; only the path in front sends
    // the fourth to a real file. Case does not matter, and the bare name "Coffer" also means the
    // registry.
    struct Case {
        std::string file;
        bool registry;
    } cases[] = {
        {"coffer32.ini", true}, {"COFFER32.INI", true}, {"Coffer", true},
        {ini, false},                    // a drive and folder in front: the ini file
        {temp_ini("coff.ini"), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(settings_is_registry_file(c.file.c_str()), c.registry) << c.file;
        // The value written is the case's own file name, so it differs from row to row and shows
        // which call a value came from.
        ASSERT_NE(settings_write_string("Coffer", "Probe", c.file.c_str(), c.file.c_str()), 0) << c.file;
        char value[MAX_PATH] = "";
        // Always reads the registry side, whichever file the case wrote to.
        settings_get_string("Coffer", "Probe", "", value, sizeof value, "coffer32.ini");
        if (c.registry)
            EXPECT_EQ(std::string(value), c.file);
        else
            EXPECT_NE(std::string(value), c.file) << "an ini-file call must not reach the registry";
        char back[MAX_PATH] = "";
        // Reads through the same name as the write, so both kinds of store must give the value
        // back.
        settings_get_string("Coffer", "Probe", "", back, sizeof back, c.file.c_str());
        EXPECT_EQ(std::string(back), c.file);
    }
    DeleteFileA(ini.c_str());
}

TEST_F(SettingsStoreTest, ReadsOnlyStringValuesThatFit)
{
    ScratchSettings store("reads");
    DWORD number = 42;
    put_raw("Coffer", "Dword", REG_DWORD, &number, sizeof number);
    put_raw("Coffer", "Binary", REG_BINARY, "abc", 3);
    put_raw("Coffer", "Unended", REG_SZ, "abcdef", 3);   // no NUL in the data: ends at its size
    // 150 characters do not fit the 100-byte buffer below; the default is expected then, not a
    // shortened value.
    settings_write_string("Coffer", "Long", std::string(150, 'L').c_str(), kSettingsFile);

    char value[100];
    struct Case {
        const char *key;
        const char *expected;
    } cases[] = {{"Dword", "def"}, {"Binary", "def"}, {"Missing", "def"}, {"Unended", "abc"}, {"Long", "def"}};
    for (const Case &c : cases) {
        // The returned length counts the characters copied without the NUL, and that holds for the
        // default text too.
        int length = settings_get_string("Coffer", c.key, "def", value, sizeof value, kSettingsFile);
        EXPECT_STREQ(value, c.expected) << c.key;
        EXPECT_EQ(length, int(strlen(c.expected))) << c.key;
    }
    EXPECT_EQ(settings_get_int("Coffer", "Dword", 7, kSettingsFile), 7) << "a DWORD value reads as absent";
    EXPECT_EQ(settings_get_int("NoSuchSection", "x", 5, kSettingsFile), 5);
}

TEST_F(SettingsStoreTest, IntegersAreTheLeadingDecimalNumber)
{
    ScratchSettings store("ints");
    // The default of 3 is never expected here, because the value exists in each case: text without
    // a leading number, even an empty one, reads as 0. Digits beyond the int range stop at
    // INT_MAX.
    struct Case {
        const char *text;
        int value;
    } cases[] = {{"12ab", 12}, {"x", 0}, {"-5", -5}, {"", 0}, {"007", 7}, {"-", 0}, {"99999999999", INT_MAX}};
    for (const Case &c : cases) {
        settings_write_string("Coffer", "N", c.text, kSettingsFile);
        EXPECT_EQ(settings_get_int("Coffer", "N", 3, kSettingsFile), c.value) << c.text;
    }
    settings_write_int("Coffer", "N", -123, kSettingsFile);
    char text[16];
    // Integers are stored as decimal text, so they can be read back as strings.
    settings_get_string("Coffer", "N", "", text, sizeof text, kSettingsFile);
    EXPECT_STREQ(text, "-123");
}

TEST_F(SettingsStoreTest, NullKeyListsTheSectionsStringValuesDoubleNulEnded)
{
    ScratchSettings store("lists");
    settings_write_string("Hist", "a", "1", kSettingsFile);
    settings_write_string("Hist", "b", "2", kSettingsFile);
    DWORD number = 1;
    // Placed between b and d on purpose: the list stops at this value, so d is missing although it
    // is a string.
    put_raw("Hist", "c", REG_DWORD, &number, sizeof number);
    settings_write_string("Hist", "d", "4", kSettingsFile);
    char list[64];
    // Filled with a visible character so that the two closing NULs must have been written by the
    // call.
    memset(list, 'X', sizeof list);
    int length = settings_get_string("Hist", nullptr, "", list, sizeof list, kSettingsFile);
    EXPECT_EQ(std::string(list, 5), std::string("a\0b\0\0", 5)) << "another type ends the list";
    // Counts "a", its NUL and "b", but not the two NULs at the end.
    EXPECT_EQ(length, 3);

    memset(list, 'X', sizeof list);
    // The default text is ignored when a list is asked for; the result is empty, with length 0.
    EXPECT_EQ(settings_get_string("NoSection", nullptr, "def", list, sizeof list, kSettingsFile), 0);
    EXPECT_EQ(std::string(list, 2), std::string("\0\0", 2)) << "a missing section is an empty list";

    // Listing both names takes 5 bytes, "a", NUL, "b", NUL, NUL. With 4 the second name is left
    // out whole and the list is still closed by two NULs.
    char small[4];   // room for "a" only
    memset(small, 'X', sizeof small);
    settings_get_string("Hist", nullptr, "", small, sizeof small, kSettingsFile);
    EXPECT_EQ(std::string(small, 3), std::string("a\0\0", 3));
}

TEST_F(SettingsStoreTest, NullValueDeletesAKeyAndNullKeyTheSection)
{
    ScratchSettings store("deletes");
    settings_write_string("Sec", "k1", "v1", kSettingsFile);
    settings_write_string("Sec", "k2", "v2", kSettingsFile);
    EXPECT_EQ(settings_write_string("Sec", "k1", nullptr, kSettingsFile), 1);
    char value[16];
    settings_get_string("Sec", "k1", "gone", value, sizeof value, kSettingsFile);
    EXPECT_STREQ(value, "gone");
    // The neighbouring value must survive the deletion of k1.
    settings_get_string("Sec", "k2", "", value, sizeof value, kSettingsFile);
    EXPECT_STREQ(value, "v2");
    // With the key null as well, the section itself is removed together with k2, which is still in
    // it.
    EXPECT_EQ(settings_write_string("Sec", nullptr, nullptr, kSettingsFile), 1);
    EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, store.root() + "\\Sec"));
    EXPECT_EQ(settings_write_string(nullptr, nullptr, nullptr, kSettingsFile), 0) << "a flush request";

    // The whole store, then the maker key once it is empty.
    settings_write_string("A", "k", "v", kSettingsFile);
    ASSERT_TRUE(delete_settings_key());
    EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, store.root()));
    // The level named after this scratch store lies above the settings root and has to disappear
    // too once nothing is left in it.
    EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, "Software\\CofferTests\\deletes"));
}

// A key that cannot be deleted ends the recursive deletion with failure instead of looping.
static LONG WINAPI refuse_locked(HKEY hive, LPCSTR key)
{
    // Compares only the last part of the path, so "Tree\locked" is refused while
    // "Tree\locked\inner" is passed on to the real function.
    const char *last = strrchr(key, '\\');
    if (last && strcmp(last + 1, "locked") == 0)
        return ERROR_ACCESS_DENIED;
    return RegDeleteKeyA(hive, key);
}

TEST_F(SettingsStoreTest, UndeletableSubkeyEndsTheDeletionWithFailure)
{
    ScratchSettings store("undeletable");
    settings_write_string("Tree", "v", "1", kSettingsFile);
    settings_write_string("Tree\\a", "v", "1", kSettingsFile);
    settings_write_string("Tree\\locked", "v", "1", kSettingsFile);
    settings_write_string("Tree\\locked\\inner", "v", "1", kSettingsFile);
    g_reg_delete_key = refuse_locked;
    // The result is kept in a variable so that the real delete function is back in place before
    // anything is checked.
    bool ok = delete_registry_key(HKEY_CURRENT_USER, (store.root() + "\\Tree").c_str());
    g_reg_delete_key = RegDeleteKeyA;
    EXPECT_FALSE(ok);
    EXPECT_TRUE(key_exists(HKEY_CURRENT_USER, store.root() + "\\Tree\\locked"));
    // Subkeys are deleted before their parent, so inner is already gone when its parent is
    // refused. A failed deletion can therefore leave the tree partly removed.
    EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, store.root() + "\\Tree\\locked\\inner"));
    // With the real function back, a second call finishes what the first one left.
    EXPECT_TRUE(delete_registry_key(HKEY_CURRENT_USER, (store.root() + "\\Tree").c_str()));
    EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, store.root() + "\\Tree"));
    EXPECT_FALSE(delete_registry_key(HKEY_CURRENT_USER, std::string(600, 'k').c_str())) << "an overlong path is refused";
}
