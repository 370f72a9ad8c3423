// GlobalConfiguration over the real registry: made by run-time class name, defaults from an
// empty section, what Save writes (and never writes), and the legacy list-view keys.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/global_configuration.h"
#include "config_test_support.h"

using cfgtest::ProfileTest;

namespace {

// Checks how GlobalConfiguration loads from and saves to the "Global" section of the registry. A
// table gives the stored name, the default and the saved flag of the section's values; the first
// test saves an untouched object and compares the registry with that table directly, so the writer
// is not judged by its own reader. The other tests plant values first and construct the object
// afterwards, because loading happens during construction. A later object, built from the same
// section, then shows what a save left behind.
const char kGlobal[] = "Global";

// Every key of the section in table order, with its default as stored text (DWORD keys as
// decimal) and whether Save writes it.
struct KeyDefault { const char* key; bool isInt; const char* text; bool saved; };
// Defaults are kept as text so that one field serves both kinds of value. Of the 65 rows seven are
// not saved, which leaves the 58 counted below; a new saved key needs a row here and a change to
// both counts. Quick Synchronize has no row because it is a subkey, not a value.
const KeyDefault kKeys[] = {
    { "Session Database Path", false, "", true }, { "Transfer Type", true, "0", true },
    { "Overwrite Action", true, "0", true }, { "Anonymous Password", false, "", true },
    { "Enable Log File", true, "0", false }, { "Log File", false, "", true },
    { "Log Buffer Size", true, "500", true }, { "Initial Local Folder", false, "", true },
    { "Last Local Directory", false, "", true }, { "Cache Directory", false, "", true },
    { "Default Download Directory", false, "", true }, { "Download Directory", false, "", true },
    { "Receive Buffer Size", true, "-1", true }, { "Send Buffer Size", true, "-1", true },
    { "New Session Uses Wizard", true, "1", true }, { "Enable Transfer Log", true, "1", true },
    { "Move Files To Recycle Bin", true, "1", true }, { "Remote Edit Upload Action", true, "0", true },
    { "Keep Alive", true, "0", true }, { "Data Connection Type", true, "2", true },
    { "Disable Server To Server Transfers", true, "0", true }, { "Close on Disconnect", true, "0", true },
    { "Prompt on Close", true, "1", true }, { "Open With Program Title", false, "Notepad", true },
    { "Open With Transfer Type", true, "1", true }, { "Restore Session Directory", true, "0", true },
    { "Retry Attempts", true, "10", true }, { "Retry Delay", true, "5", true },
    { "Hide Dot Files", true, "1", true }, { "Display Local Time for Remote Files", true, "0", true },
    { "Hide Hidden Files", true, "0", true }, { "Display Path in Title Bar", true, "0", true },
    { "Display Explorer Filenames", true, "0", true }, { "Display Attributes Column", true, "0", true },
    { "Retain File Version Number", true, "0", false }, { "Connect Dialog on Startup", true, "1", true },
    { "Show Detail on Tooltip", true, "1", true }, { "Connect Dialog Expand Path", false, "", true },
    { "Connect Dialog Size", false, "0,1,0,0,0,0", true }, { "Prompt to Resume on Connect", true, "1", true },
    { "Toolbar Style", true, "2048", true }, { "Use Firewall", true, "0", true },
    { "Firewall Address", false, "", true }, { "Firewall Port", true, "0", true },
    { "Firewall User", false, "", true }, { "Firewall Password", false, "", true },
    { "Firewall Type", true, "0", true }, { "Firewall Version", true, "-1", true },
    { "Firewall Domain Exclusion List", false, "", true },
    { "Log Command Text Color", true, "-1", false }, { "Log Response Text Color", true, "-1", false },
    { "Log Status Text Color", true, "-1", false }, { "Log Warning Text Color", true, "-1", false },
    { "Log Error Text Color", true, "-1", false },
    { "MainFrame Window Size", false, "0,1,0,0,0,0", true }, { "LocalFrame Window Size", false, "0,1,0,0,0,0", true },
    { "RemoteFrame Window Size", false, "0,1,0,0,0,0", true },
    { "Transfer Window Placement", false, "0,1,0,0,0,0", true },
    { "Local ListView State v2", false, "1,1,1,0,0", true }, { "Remote ListView State v2", false, "1,1,1,0,0", true },
    { "Local ExplorerFrame State", false, "1,-1,200", true }, { "Remote ExplorerFrame State", false, "1,1000,200", true },
    { "Synchronize Window Placement", false, "0,1,0,0,0,0", true },
    { "Synchronize ExplorerFrame State", false, "1,0,-1", true },
    { "Synchronize ListView State", false, "1,1,1,0,0", true },
};

// CreateObject finds the class by its registered name and returns a heap object that the caller
// must delete, hence the unique_ptr. The checks are EXPECT because ASSERT returns without a value
// and would not compile in this function; a failed lookup reaches the caller as a null pointer.
std::unique_ptr<GlobalConfiguration> MakeByName()
{
    CObject* object = CRuntimeClass::CreateObject("GlobalConfiguration");
    EXPECT_NE(object, nullptr);
    // Null passes here, so a failed lookup is reported once, by the line above, and IsKindOf is
    // not called through a null pointer.
    EXPECT_TRUE(object == nullptr || object->IsKindOf(RUNTIME_CLASS(GlobalConfiguration)));
    return std::unique_ptr<GlobalConfiguration>(static_cast<GlobalConfiguration*>(object));
}

}  // namespace

TEST_F(ProfileTest, EmptyGlobalGivesDefaultsAndSaveWritesTheRest)
{
    auto config = MakeByName();
    ASSERT_NE(config, nullptr);
    // This has to come before Save, which creates the section; construction alone must leave the
    // registry untouched.
    EXPECT_FALSE(KeyExists("")) << "loading created a key";

    // A sample of the 66 members (all defaults are checked through what Save writes below).
    EXPECT_EQ(config->m_logBufferSize.m_value, 500);
    EXPECT_EQ(config->m_dataConnectionType.m_value, 2);
    EXPECT_EQ(config->m_firewallVersion.m_value, -1);
    EXPECT_STREQ(config->m_openWithProgramTitle.m_value, "Notepad");
    // Index 1 is the second number of the stored text: "1,-1,200" gives -1 for the local frame and
    // "1,1000,200" gives 1000 for the remote one, so swapped defaults would show.
    EXPECT_EQ(config->m_localExplorerFrameState.m_values[1], -1);
    EXPECT_EQ(config->m_remoteExplorerFrameState.m_values[1], 1000);
    // The second number of "0,1,0,0,0,0" becomes showCmd, and 1 is SW_SHOWNORMAL.
    EXPECT_EQ(config->m_connectDialogSize.m_placement.showCmd, 1u);
    // The column count is the fifth number of "1,1,1,0,0", so here no widths follow it.
    EXPECT_EQ(config->m_localListViewState.m_columnCount, 0);
    EXPECT_EQ(config->m_quickSynchronize.m_ignoreCase, 1);
    EXPECT_EQ(config->m_quickSynchronize.m_items.GetSize(), 0);
    EXPECT_EQ(config->m_firewallDomainExclusionList.m_entries.GetSize(), 0);
    // The read-only keys, which Save does not show.
    EXPECT_EQ(config->m_enableLogFile.m_value, 0);
    EXPECT_EQ(config->m_retainFileVersionNumber.m_value, 0);
    // The five colours share one check, so the key is printed to tell which of them failed.
    for (const ProfileInt* colour : { &config->m_logCommandTextColor, &config->m_logResponseTextColor,
                                      &config->m_logStatusTextColor, &config->m_logWarningTextColor,
                                      &config->m_logErrorTextColor })
        EXPECT_EQ(colour->m_value, -1) << colour->m_key;

    // Nothing has changed since loading, so this also shows that Save writes values that still
    // have their defaults.
    ASSERT_TRUE(config->Save());
    int saved = 0;
    for (const KeyDefault& k : kKeys) {
        SCOPED_TRACE(k.key);
        if (!k.saved) {
            EXPECT_FALSE(ValueExists(kGlobal, k.key));
            continue;
        }
        ++saved;
        if (k.isInt) {
            DWORD value = 0;
            ASSERT_TRUE(GetDword(kGlobal, k.key, value));
            // A default of -1 is stored as the DWORD 4294967295; the cast to int turns it back, so
            // the text is "-1" as in the table.
            EXPECT_EQ(std::to_string(static_cast<int>(value)), k.text);
        } else {
            std::string value;
            ASSERT_TRUE(GetString(kGlobal, k.key, value));
            EXPECT_EQ(value, k.text);
        }
    }
    // The first count comes from the table and the second from the registry. Together they catch a
    // value that Save writes but the table does not know, which the loop alone would miss.
    EXPECT_EQ(saved, 58);
    EXPECT_EQ(ValueCount(kGlobal), 58);
    EXPECT_FALSE(ValueExists(kGlobal, "Local ListView State"));
    EXPECT_FALSE(ValueExists(kGlobal, "Remote ListView State"));
    // Comparing the whole list also fails if Save makes a second subkey.
    EXPECT_EQ(SubkeyNames(kGlobal), std::vector<std::string>{ "Quick Synchronize" });
    DWORD ignoreCase = 0;
    EXPECT_TRUE(GetDword("Global\\Quick Synchronize", "IgnoreCase", ignoreCase));
}

TEST_F(ProfileTest, ReadOnlyKeysKeepTheirStoredValues)
{
    // The planted 1 and 255 differ from the defaults 0 and -1, so the checks after loading prove
    // that the stored values were read.
    SetDword(kGlobal, "Enable Log File", 1);
    SetDword(kGlobal, "Log Error Text Color", 255);
    SetString(kGlobal, "Firewall Password", "");
    auto config = MakeByName();
    EXPECT_EQ(config->m_enableLogFile.m_value, 1);
    EXPECT_EQ(config->m_logErrorTextColor.m_value, 255);
    // The member now disagrees with the registry. If Save wrote this key, the stored 1 would
    // become 0 and the check below would fail.
    config->m_enableLogFile.Set(0);
    config->m_firewallPassword.Set("secret");
    ASSERT_TRUE(config->Save());
    DWORD value = 0;
    ASSERT_TRUE(GetDword(kGlobal, "Enable Log File", value));
    EXPECT_EQ(value, 1u);
    std::string stored;
    ASSERT_TRUE(GetString(kGlobal, "Firewall Password", stored));
    // The password is not stored as plain text: eight characters come first, then two for each
    // character of the password, so the six of "secret" give 8 + 12 = 20.
    EXPECT_EQ(stored.size(), 8u + 12u);
    // A new object has to read the section again, which shows that the longer stored form turns
    // back into the password.
    GlobalConfiguration again;
    EXPECT_STREQ(again.m_firewallPassword.m_value, "secret");

    // The copy must carry saved and read-only members alike.
    GlobalConfiguration copy(again);
    EXPECT_STREQ(copy.m_firewallPassword.m_value, "secret");
    EXPECT_EQ(copy.m_enableLogFile.m_value, 1);
}

TEST_F(ProfileTest, LegacyListViewKeys)
{
    struct Case {
        const char* name;
        const char* legacy;   // "Local ListView State", null: absent
        const char* current;  // "Local ListView State v2", null: absent
        // The expected column count after loading; firstWidth is compared only when this is above
        // zero, so the -1 of the last case is never used.
        int columns;
        int firstWidth;
    };
    // In "0,1,1,0,3,10,20,30" the fifth number announces three columns and the widths 10, 20 and
    // 30 follow. The new key wins if it has columns, as with "0,1,1,0,1,77", which gives one
    // column of width 77. If its count is 0, the legacy columns are used, as if the new key were
    // absent.
    const Case cases[] = {
        { "only the legacy key", "0,1,1,0,3,10,20,30", nullptr, 3, 10 },
        { "both, the new one with columns", "0,1,1,0,3,10,20,30", "0,1,1,0,1,77", 1, 77 },
        { "new key without columns", "0,1,1,0,3,10,20,30", "1,1,1,0,0", 3, 10 },
        { "neither", nullptr, nullptr, 0, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This makes the section exist even in the case that plants neither list-view key.
        SetString(kGlobal, "Placeholder", "x");
        if (c.legacy)
            SetString(kGlobal, "Local ListView State", c.legacy);
        if (c.current)
            SetString(kGlobal, "Local ListView State v2", c.current);
        {
            GlobalConfiguration config;
            EXPECT_EQ(config.m_localListViewState.m_columnCount, c.columns);
            if (c.columns > 0) {
                EXPECT_EQ(config.m_localListViewState.m_columns[0].m_width, c.firstWidth);
            }
            // Whichever key supplied the columns, the member stays bound to the new name, so Save
            // writes them there.
            EXPECT_STREQ(config.m_localListViewState.m_text.m_key, "Local ListView State v2");
            ASSERT_TRUE(config.Save());
        }
        // After the save the new key holds the columns, so a second load must give the same count
        // as the first.
        GlobalConfiguration reread;
        EXPECT_EQ(reread.m_localListViewState.m_columnCount, c.columns);
        std::string legacy;
        EXPECT_EQ(GetString(kGlobal, "Local ListView State", legacy), c.legacy != nullptr);
        if (c.legacy) {
            EXPECT_EQ(legacy, c.legacy);  // never rewritten
        }
        // The loop runs inside one test, so the fixture does not clean up between cases. Without
        // this deletion the "v2" value just saved would still be there for the next case and hide
        // its legacy key.
        HKEY software = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &software), ERROR_SUCCESS);
        RegDeleteTreeA(software, m_company.c_str());
        RegCloseKey(software);
    }
}
