// Hash maps: look-up, replacement, removal, enumeration by position, rehashing.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core.h"

TEST(Map, StringToPointerBasics)
{
    CMapStringToPtr map(10);
    int one = 1, two = 2, three = 3;
    map.SetAt("one", &one);
    // The subscript adds a missing key and returns a reference to its value, which the assignment
    // then fills.
    map["two"] = &two;
    map.SetAt("One", &three);  // keys are case-sensitive
    EXPECT_EQ(3, map.GetCount());

    void* value = nullptr;
    EXPECT_TRUE(map.Lookup("one", value));
    EXPECT_EQ(&one, value);
    EXPECT_TRUE(map.Lookup("One", value));
    EXPECT_EQ(&three, value);
    // Set to something other than the last result, so a failed look-up that wrote to value would
    // be noticed.
    value = &two;
    EXPECT_FALSE(map.Lookup("ONE", value));
    EXPECT_EQ(&two, value) << "a failed look-up leaves the value alone";

    map.SetAt("one", &two);  // replaces
    EXPECT_EQ(3, map.GetCount());
    EXPECT_TRUE(map.Lookup("one", value));
    EXPECT_EQ(&two, value);

    EXPECT_TRUE(map.RemoveKey("one"));
    EXPECT_FALSE(map.RemoveKey("one"));
    EXPECT_FALSE(map.Lookup("one", value));
    EXPECT_EQ(2, map.GetCount());
    EXPECT_TRUE(map.Lookup("", value) == FALSE);
    map[""] = &one;  // the empty key is a key like any other
    EXPECT_TRUE(map.Lookup("", value));

    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(nullptr, map.GetStartPosition());
}

TEST(Map, EnumerationVisitsEveryKeyOnce)
{
    // More keys than buckets and than one allocation block.
    CMap<DWORD, DWORD, CString, LPCSTR> map(10);
    std::map<DWORD, std::string> expected;
    // Keys 0, 3, ... 198 make 67 entries, so with the default 17 buckets some must share a bucket
    // and the enumeration has to follow the chains.
    for (DWORD key = 0; key < 200; key += 3) {
        CString text;
        text.Format("v%lu", key);
        map.SetAt(key, text);
        expected[key] = (LPCSTR)text;
    }
    std::map<DWORD, std::string> seen;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr) {
        DWORD key;
        CString text;
        map.GetNextAssoc(pos, key, text);
        // emplace reports false when the key is already there, which exposes a repeated visit.
        EXPECT_TRUE(seen.emplace(key, (LPCSTR)text).second) << "key " << key << " seen twice";
    }
    // Comparing whole maps catches skipped keys and wrong values as well.
    EXPECT_EQ(expected, seen);
}

TEST(Map, RemovingTheCurrentKeyDuringEnumeration)
{
    CMapStringToString map;
    for (int i = 0; i < 40; ++i) {
        CString key;
        key.Format("key%d", i);
        map[key] = (i % 2 == 0) ? "even" : "odd";
    }
    int visited = 0;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr) {
        CString key, value;
        // pos already refers to the following entry when this returns, so removing the key just
        // read does not disturb the walk.
        map.GetNextAssoc(pos, key, value);
        ++visited;
        if (value == "odd")
            map.RemoveKey(key);
    }
    // All 40 are visited even though 20 are removed on the way, so a removal neither skips nor
    // repeats an entry.
    EXPECT_EQ(40, visited);
    EXPECT_EQ(20, map.GetCount());
    CString value;
    EXPECT_TRUE(map.Lookup("key4", value));
    EXPECT_FALSE(map.Lookup("key5", value));
}

TEST(Map, RehashKeepsAssociations)
{
    CMapStringToPtr map;
    EXPECT_EQ(17u, map.GetHashTableSize());
    // Just the addresses matter: each key maps to its own slot, so a mixed-up association shows.
    static int slots[30];
    for (int i = 0; i < 30; ++i) {
        CString key;
        key.Format("ext%d", i);
        map.SetAt(key, &slots[i]);
    }
    // The bucket of a key depends on the table size, so the 30 entries must be redistributed or
    // the look-ups below would search the wrong buckets.
    map.InitHashTable(101);
    EXPECT_EQ(101u, map.GetHashTableSize());
    for (int i = 0; i < 30; ++i) {
        CString key;
        key.Format("ext%d", i);
        void* value = nullptr;
        EXPECT_TRUE(map.Lookup(key, value)) << (LPCSTR)key;
        EXPECT_EQ(&slots[i], value) << (LPCSTR)key;
    }
}

TEST(Map, BadPositionThrows)
{
    CMapPtrToPtr map;
    // GetStartPosition gives null for an empty map, so this marker is passed by hand to reach the
    // case where there is no first entry.
    POSITION pos = BEFORE_START_POSITION;  // start of an empty map
    void* key;
    void* value;
    try {
        map.GetNextAssoc(pos, key, value);
        ADD_FAILURE() << "no exception";
    } catch (CException* e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CInvalidArgException)));
        e->Delete();
    }
}
