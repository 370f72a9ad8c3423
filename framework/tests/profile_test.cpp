// The application's profile in the real (Wine) registry, under a throw-away
// company key that is removed before and after each test, and in an .INI file.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "framework.h"

namespace {

class ProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps two runs at the same time from deleting each other's keys.
        m_company = "FwProfileTest-" + std::to_string(GetCurrentProcessId());
        // Clears what an interrupted earlier run with the same process id may have left, before
        // the application is pointed at the key.
        RemoveCompanyKey();
        m_app.SetRegistryKey(m_company.c_str());
    }
    void TearDown() override { RemoveCompanyKey(); }

    void RemoveCompanyKey()
    {
        HKEY software = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &software) == ERROR_SUCCESS) {
            // The results of both deletions are ignored, because the key often does not exist, as
            // on the call from SetUp of a first run.
            RegDeleteTreeA(software, m_company.c_str());
            RegDeleteKeyA(software, m_company.c_str());
            RegCloseKey(software);
        }
    }

    // Without a section this is the application's own key; with "Global" it is
    // Software\<company>\ProfileApp\Global. The middle part must match the name given to m_app.
    std::string KeyPath(const char* section = nullptr) const
    {
        std::string path = "Software\\" + m_company + "\\ProfileApp";
        if (section != nullptr)
            path += std::string("\\") + section;
        return path;
    }

    bool KeyExists(const std::string& path) const
    {
        HKEY key = nullptr;
        // Opening, unlike RegCreateKeyExA, does not create a missing key, so the question does not
        // change the answer.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    // Stores a raw value, as another program (or an older version) might have.
    void SetRaw(const char* section, const char* entry, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, KeyPath(section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        // Exactly size bytes are stored, so the caller decides whether a string's terminator goes
        // in.
        ASSERT_EQ(RegSetValueExA(key, entry, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // Passes no data buffer, so only the type is fetched. REG_NONE comes back for a missing
    // section as well as for a missing entry.
    DWORD StoredType(const char* section, const char* entry) const
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return REG_NONE;
        DWORD type = REG_NONE;
        RegQueryValueExA(key, entry, nullptr, &type, nullptr, nullptr);
        RegCloseKey(key);
        return type;
    }

    std::string m_company;
    CWinApp m_app{ "ProfileApp" };
};

}  // namespace

TEST_F(ProfileTest, ValuesReadBackAsWritten)
{
    const int integers[] = { 0, 1, -1, 3000, INT_MAX, INT_MIN };
    for (int value : integers) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(m_app.WriteProfileInt("Global", "Number", value));
        // GetProfileInt returns an unsigned value, so -1 arrives as 4294967295 and the cast turns
        // it back. The default 12345 is not among the values tested, so a failed read cannot pass
        // as a good one.
        EXPECT_EQ(static_cast<int>(m_app.GetProfileInt("Global", "Number", 12345)), value);
        EXPECT_EQ(StoredType("Global", "Number"), static_cast<DWORD>(REG_DWORD));
    }

    struct Text { const char* name; std::string value; };
    const Text texts[] = {
        { "empty", "" },
        { "plain", "C:\\Program Files\\Quillon" },
        { "accented (code page 1252)", "caf\xe9 \xfc" },
        { "long", std::string(5000, 'x') },
        { "line feeds", "one\ntwo\nthree" },
    };
    // All texts go to the same entry, so the 13 characters with line feeds replace the 5000 before
    // them, which also shows that nothing of a longer value remains.
    for (const Text& t : texts) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(m_app.WriteProfileString("Global", "Text", t.value.c_str()));
        EXPECT_EQ(std::string(m_app.GetProfileString("Global", "Text", "default")), t.value);
        EXPECT_EQ(StoredType("Global", "Text"), static_cast<DWORD>(REG_SZ));
    }
    EXPECT_TRUE(KeyExists(KeyPath("Global")));
}

TEST_F(ProfileTest, ReadingMissingSettingsCreatesNoKey)
{
    EXPECT_EQ(m_app.GetProfileInt("Missing Section", "Entry", 17), 17u);
    EXPECT_STREQ(m_app.GetProfileString("Missing Section", "Entry", "fallback"), "fallback");
    EXPECT_STREQ(m_app.GetProfileString("Missing Section", "Entry"), "");
    // Deleting from a section that does not exist leaves nothing behind either.
    EXPECT_TRUE(m_app.WriteProfileString("Missing Section", "Entry", nullptr));
    EXPECT_TRUE(m_app.WriteProfileString("Missing Section", nullptr, nullptr));
    // Looks at the company key, the topmost one, so neither SetRegistryKey in SetUp nor the calls
    // above may have created anything.
    EXPECT_FALSE(KeyExists("Software\\" + m_company));

    // With the section present, a missing entry still only gives the default.
    ASSERT_TRUE(m_app.WriteProfileInt("Present", "Other", 1));
    // A negative default passes through the unsigned return type unchanged in its bits, hence the
    // cast on the expected side.
    EXPECT_EQ(m_app.GetProfileInt("Present", "Entry", -5), static_cast<UINT>(-5));
    EXPECT_STREQ(m_app.GetProfileString("Present", "Entry", "dflt"), "dflt");
    EXPECT_FALSE(KeyExists(KeyPath("Missing Section")));
}

TEST_F(ProfileTest, StoredValuesOfOtherTypesOrShapes)
{
    const DWORD number = 99;
    const char digits[] = "12";
    const char unterminated[] = { 'a', 'b', 'c' };
    // Six bytes with the final terminator; reading as a string stops at the first zero and gives
    // "ab".
    const char embeddedNul[] = "ab\0cd";
    const char expandable[] = "%TEMP%\\x";
    // As a little-endian number these bytes would be 1, so getting the default 7 shows that the
    // stored type decides, not the size.
    const BYTE binary[] = { 1, 0, 0, 0 };
    SetRaw("Raw", "Digits", REG_SZ, digits, sizeof digits);
    SetRaw("Raw", "Dword", REG_DWORD, &number, sizeof number);
    SetRaw("Raw", "Binary", REG_BINARY, binary, sizeof binary);
    SetRaw("Raw", "Unterminated", REG_SZ, unterminated, sizeof unterminated);
    SetRaw("Raw", "EmbeddedNul", REG_SZ, embeddedNul, sizeof embeddedNul);
    SetRaw("Raw", "Expandable", REG_EXPAND_SZ, expandable, sizeof expandable);
    // The entry exists but holds no bytes at all; it must read as an empty text, not as the
    // default.
    SetRaw("Raw", "EmptyData", REG_SZ, "", 0);

    struct IntCase { const char* entry; UINT expected; };
    const IntCase ints[] = {
        { "Dword", 99 },
        { "Digits", 7 },   // text is not an integer value: the default
        { "Binary", 7 },   // four bytes, but not a DWORD value
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(m_app.GetProfileInt("Raw", c.entry, 7), c.expected);
    }

    struct TextCase { const char* entry; const char* expected; };
    const TextCase texts[] = {
        { "Digits", "12" },
        { "Dword", "dflt" },
        { "Binary", "dflt" },
        { "Unterminated", "abc" },
        { "EmbeddedNul", "ab" },
        { "Expandable", "%TEMP%\\x" },
        { "EmptyData", "" },
    };
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.entry);
        EXPECT_STREQ(m_app.GetProfileString("Raw", c.entry, "dflt"), c.expected);
    }
}

TEST_F(ProfileTest, DeletingEntriesAndSections)
{
    ASSERT_TRUE(m_app.WriteProfileString("Section", "A", "1"));
    ASSERT_TRUE(m_app.WriteProfileString("Section", "B", "2"));
    ASSERT_TRUE(m_app.WriteProfileString("Section\\Nested", "C", "3"));

    // A null value deletes the one entry and leaves its neighbour B.
    ASSERT_TRUE(m_app.WriteProfileString("Section", "A", nullptr));
    EXPECT_STREQ(m_app.GetProfileString("Section", "A", "gone"), "gone");
    EXPECT_STREQ(m_app.GetProfileString("Section", "B"), "2");

    // A null entry name deletes the whole section. It still has the subkey Nested, so the deletion
    // has to cover subkeys too, while the application key above stays.
    ASSERT_TRUE(m_app.WriteProfileString("Section", nullptr, nullptr));
    EXPECT_FALSE(KeyExists(KeyPath("Section")));
    EXPECT_TRUE(KeyExists(KeyPath()));
}

TEST_F(ProfileTest, ApplicationAndSectionKeysSitWhereTheCallsLook)
{
    // Nothing has been written to "Direct" yet, so this call has to create the key. The handle is
    // the caller's to close.
    HKEY section = m_app.GetSectionKey("Direct");
    ASSERT_NE(section, nullptr);
    const DWORD value = 4242;
    ASSERT_EQ(RegSetValueExA(section, "Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(section);
    EXPECT_EQ(m_app.GetProfileInt("Direct", "Value", 0), 4242u);

    HKEY app = m_app.GetAppRegistryKey();
    ASSERT_NE(app, nullptr);
    HKEY sub = nullptr;
    // Opening "Direct" relative to the application key proves that the section lies directly
    // beneath it.
    EXPECT_EQ(RegOpenKeyExA(app, "Direct", 0, KEY_READ, &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
    RegCloseKey(app);
}

TEST(ProfileIni, WithoutARegistryKeySettingsGoToTheIniFile)
{
    char folder[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
    const std::string path =
        std::string(folder) + "fw-profile-" + std::to_string(GetCurrentProcessId()) + ".ini";
    // Removes a leftover file, so the first read below really meets a missing setting.
    DeleteFileA(path.c_str());

    CWinApp app("IniApp");
    EXPECT_EQ(app.m_pszRegistryKey, nullptr);
    // Points into path's buffer, so path must stay alive and unchanged while app uses the profile.
    app.m_pszProfileName = path.c_str();
    EXPECT_EQ(app.GetProfileInt("Global", "Number", 5), 5u);
    ASSERT_TRUE(app.WriteProfileInt("Global", "Number", -12));
    ASSERT_TRUE(app.WriteProfileString("Global", "Text", "value"));
    EXPECT_EQ(static_cast<int>(app.GetProfileInt("Global", "Number", 5)), -12);
    EXPECT_STREQ(app.GetProfileString("Global", "Text", "x"), "value");
    EXPECT_STREQ(app.GetProfileString("Global", "Missing", "x"), "x");
    // A long value checks that reading is not cut off at a small fixed buffer.
    const std::string longText(3000, 'q');
    ASSERT_TRUE(app.WriteProfileString("Global", "Long", longText.c_str()));
    EXPECT_EQ(std::string(app.GetProfileString("Global", "Long")), longText);
    DeleteFileA(path.c_str());
}
