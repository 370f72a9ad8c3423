// SynchronizeProfile in the real registry: the stored layout, what loads from partial keys, what
// Save keeps, and item names that cannot be key names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/synchronize_profile.h"
#include "config_test_support.h"

using cfgtest::ProfileTest;

namespace {

// The section and the profile name, as Load and Save get them below. The tests that write or list
// keys directly depend on this being the same path.
const char kProfileKey[] = "Global\\Quick Synchronize";

SynchronizeItem MakeItem(const char* name, int type, int sources, int targets)
{
    SynchronizeItem item;
    item.m_name = name;
    item.m_type = type;
    for (int i = 0; i < sources; ++i) {
        SynchronizeSource s;
        s.m_sessionPath.Format("/site%d", i);
        s.m_fileObjectPath.Format("/%s/src%d", name, i);
        // The first source gets 0, not 1, because a flag missing from the registry loads as 1: a
        // lost value would otherwise go unnoticed.
        s.m_includeSubdirectories = i % 2;
        item.m_sources.Add(s);
    }
    for (int i = 0; i < targets; ++i) {
        SynchronizeTarget t;
        t.m_fileObjectPath.Format("C:\\%s\\dst%d", name, i);
        item.m_targets.Add(t);
    }
    return item;
}

// An item as one comparable text (sources and targets in stored order).
std::string Describe(const SynchronizeItem& item)
{
    // MakeItem("beta", 2, 1, 2) gives
    // "beta|2|S:/site0,/beta/src0,0|T:,C:\beta\dst0|T:,C:\beta\dst1". The gap after "T:" is the
    // target's session path, which MakeItem leaves unset.
    std::string text = std::string(item.m_name) + "|" + std::to_string(item.m_type);
    for (INT_PTR i = 0; i < item.m_sources.GetSize(); ++i) {
        const SynchronizeSource& s = item.m_sources.ElementAt(i);
        text += "|S:" + std::string(s.m_sessionPath) + "," + std::string(s.m_fileObjectPath) + ","
                + std::to_string(s.m_includeSubdirectories);
    }
    for (INT_PTR i = 0; i < item.m_targets.GetSize(); ++i) {
        const SynchronizeTarget& t = item.m_targets.ElementAt(i);
        text += "|T:" + std::string(t.m_sessionPath) + "," + std::string(t.m_fileObjectPath);
    }
    return text;
}

// The items of a profile, order-free (the registry decides the order of a load).
std::vector<std::string> ItemSet(const SynchronizeProfile& profile)
{
    std::vector<std::string> items;
    for (INT_PTR i = 0; i < profile.m_items.GetSize(); ++i)
        items.push_back(Describe(profile.m_items.ElementAt(i)));
    // Sorting removes the order but keeps duplicates, so two equal results also have the same
    // number of items.
    std::sort(items.begin(), items.end());
    return items;
}

}  // namespace

TEST_F(ProfileTest, SynchronizeProfileRoundTrips)
{
    SynchronizeProfile profile;
    profile.m_name = "Quick Synchronize";
    // Zero, since Load falls back to 1 when it finds nothing: to match, the value has to come from
    // the registry.
    profile.m_ignoreCase = 0;
    profile.m_items.Add(MakeItem("alpha", 0, 2, 1));
    profile.m_items.Add(MakeItem("beta", 2, 1, 2));
    // An item with neither sources nor targets must survive the round trip as well.
    profile.m_items.Add(MakeItem("gamma", 1, 0, 0));
    ASSERT_TRUE(profile.Save("Global"));

    SynchronizeProfile loaded;
    loaded.Load("Global", "Quick Synchronize");
    EXPECT_STREQ(loaded.m_name, "Quick Synchronize");
    EXPECT_EQ(loaded.m_ignoreCase, 0);
    EXPECT_EQ(ItemSet(loaded), ItemSet(profile));

    SynchronizeProfile copy(loaded);
    EXPECT_EQ(ItemSet(copy), ItemSet(profile));

    // Save deletes nothing: a shorter profile saved over it still loads the third item.
    profile.m_items.RemoveAt(2);
    ASSERT_TRUE(profile.Save("Global"));
    SynchronizeProfile again;
    again.Load("Global", "Quick Synchronize");
    EXPECT_EQ(again.m_items.GetSize(), 3);
}

TEST_F(ProfileTest, SynchronizeProfileFromPartialKeys)
{
    SynchronizeProfile missing;
    // Load replaces what the object held even when the key does not exist: the flag goes back to 1
    // and this item disappears.
    missing.m_ignoreCase = 0;
    missing.m_items.Add(MakeItem("x", 0, 1, 1));
    missing.Load("Global", "Quick Synchronize");
    EXPECT_EQ(missing.m_ignoreCase, 1);
    EXPECT_EQ(missing.m_items.GetSize(), 0);
    EXPECT_FALSE(KeyExists("Global")) << "loading created a key";

    const std::string item = std::string(kProfileKey) + "\\one";
    SetString(item, "Name", "one");
    SetDword(item, "Type", 2);
    SetString(item + "\\Sources\\Source0", "FileObjectPath", "/a");
    SetString(item + "\\Sources\\Source1", "FileObjectPath", "/b");
    SetDword(item + "\\Sources\\Source1", "IncludeSubdirectories", 0);
    // Texts stored without their NUL, and a Name of another type.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(item + "\\Sources\\Source0").c_str(), 0, KEY_WRITE, &key),
              ERROR_SUCCESS);
    // The length 5 covers the letters of "/site" without a terminating NUL, which the registry
    // accepts, so the reader has to end the text itself. The key can be opened because SetString
    // created it above.
    RegSetValueExA(key, "SessionPath", 0, REG_SZ, reinterpret_cast<const BYTE*>("/site"), 5);
    RegCloseKey(key);
    const std::string other = std::string(kProfileKey) + "\\two";
    // Name is a number here and Type a text. Both fall back to their defaults, yet the item still
    // counts, so two items load.
    SetDword(other, "Name", 5);
    SetString(other, "Type", "1");

    SynchronizeProfile profile;
    profile.Load("Global", "Quick Synchronize");
    ASSERT_EQ(profile.m_items.GetSize(), 2);
    // The checks by position rely on "one" being enumerated before "two".
    const SynchronizeItem& one = profile.m_items[0];
    EXPECT_STREQ(one.m_name, "one");
    EXPECT_EQ(one.m_type, 2);
    ASSERT_EQ(one.m_sources.GetSize(), 2);
    EXPECT_EQ(one.m_targets.GetSize(), 0);
    EXPECT_STREQ(one.m_sources[0].m_sessionPath, "/site");
    EXPECT_EQ(one.m_sources[0].m_includeSubdirectories, 1);  // missing: 1
    EXPECT_EQ(one.m_sources[1].m_includeSubdirectories, 0);
    const SynchronizeItem& two = profile.m_items[1];
    EXPECT_STREQ(two.m_name, "");  // a DWORD is no name
    EXPECT_EQ(two.m_type, 0);      // a text is no type
}

TEST_F(ProfileTest, SynchronizeItemsWithUnusableNamesKeepTheirOwnKeys)
{
    SynchronizeProfile profile;
    profile.m_name = "Quick Synchronize";
    const std::string longName(300, 'n');
    // An empty name names no subkey, a backslash would open a nested key, 300 letters exceed the
    // 255 a key name can hold, and "same" and "SAME" are one key because key names ignore case.
    const char* names[] = { "", "a\\b", longName.c_str(), "same", "SAME", "Item1" };
    for (int i = 0; i < 6; ++i)
        profile.m_items.Add(MakeItem(names[i], i % 3, 1, 1));
    ASSERT_TRUE(profile.Save("Global"));
    // Six keys directly under the profile: no two items were merged, and "a\b" did not end up one
    // level deeper.
    EXPECT_EQ(SubkeyNames(kProfileKey).size(), 6u);

    SynchronizeProfile loaded;
    loaded.Load("Global", "Quick Synchronize");
    // Describe compares the names as they were given, so the full name must come from stored data:
    // no key name could hold the 300 letters.
    EXPECT_EQ(ItemSet(loaded), ItemSet(profile));
}
