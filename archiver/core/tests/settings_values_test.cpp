// Binary settings, RetList and the registry dump, on scratch keys of the real registry.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "archiver/core/settings/retlist.h"

using coffertest::ScratchSettings;

namespace {

// Checks that stored settings come back unchanged and that damaged ones are refused, that a
// bounded list of recent texts keeps its order in memory and in the settings, and that a registry
// tree prints as a fixed text. The fixture resets the program state before each test, and tests
// that store something also open a scratch root, declared first so that later settings calls land
// in it. List tests compare whole snapshots taken through texts_of, so order and content are
// checked together.
class SettingsValuesTest : public ::testing::Test {
protected:
    void SetUp() override { coffertest::reset_program_state(); }
};

// Walks from the head, so index 0 is the newest entry. The texts are copied, so a snapshot stays
// valid after the list changes or is cleared.
std::vector<std::string> texts_of(retlist *list)
{
    std::vector<std::string> out;
    for (const retlist_entry *e = retlist_first(list); e; e = retlist_next(list))
        out.push_back(e->text);
    return out;
}

}  // namespace

TEST_F(SettingsValuesTest, BinaryValuesRoundTripAtEveryLength)
{
    ScratchSettings store("binary");
    for (int length = 0; length <= kMaxBinaryValue; length++) {
        // The spare byte keeps data() pointing at real storage when length is 0.
        std::vector<unsigned char> bytes(size_t(length) + 1);
        // The pattern depends on the length as well as the index, because every round overwrites
        // the same value: length 2 stores 2, 39 and length 3 stores 3, 40, 77. A leftover from the
        // round before would not match.
        for (int i = 0; i < length; i++)
            bytes[size_t(i)] = (unsigned char)(i * 37 + length);
        ASSERT_NE(settings_write_binary("Bin", "v", bytes.data(), length, kSettingsFile), 0) << length;
        // One guard byte follows the value; 0xEE must still be there after the read.
        std::vector<unsigned char> back(size_t(length) + 1, 0xEE);
        ASSERT_TRUE(settings_get_binary("Bin", "v", back.data(), length, kSettingsFile)) << length;
        EXPECT_EQ(memcmp(back.data(), bytes.data(), size_t(length)), 0) << length;
        EXPECT_EQ(back[size_t(length)], 0xEE) << "nothing written past the value";
    }
    // One byte over the limit has to be refused by the writer, which reports it by returning 0.
    unsigned char too_big[kMaxBinaryValue + 1] = {};
    EXPECT_EQ(settings_write_binary("Bin", "v", too_big, kMaxBinaryValue + 1, kSettingsFile), 0);
}

TEST_F(SettingsValuesTest, DamagedBinaryTextsReadAsAbsent)
{
    ScratchSettings store("binary_bad");
    char text[16];
    const unsigned char bytes[3] = {0x01, 0xAB, 0xFF};
    encode_binary_value(bytes, 3, text);
    ASSERT_STREQ(text, "01ABFFAB");   // 0x01 + 0xAB + 0xFF = 0x1AB: sum AB
    struct Case {
        const char *stored;
        bool readable;
    } cases[] = {
        {"01ABFFAB", true},  {"01abffab", true},   // either case
        {"01ABFFAC", false},                       // wrong sum
        {"01ABFFAB ", false}, {"01ABFFABX", false}, // trailing text
        {"01ABFF", false},                          // too short
        {"01ABFGAB", false},                        // not hexadecimal
        {"", false},
    };
    for (const Case &c : cases) {
        settings_write_string("Bin", "v", c.stored, kSettingsFile);
        // The filler 9 differs from the first real byte, 0x01, so a refused read that had already
        // begun to fill the buffer would show.
        unsigned char out[3] = {9, 9, 9};
        EXPECT_EQ(settings_get_binary("Bin", "v", out, 3, kSettingsFile), c.readable) << c.stored;
        if (c.readable)
            EXPECT_EQ(memcmp(out, bytes, 3), 0);
        else
            EXPECT_EQ(out[0], 9) << "buffer unchanged";
    }
    unsigned char out[3];
    EXPECT_FALSE(settings_get_binary("Bin", "absent", out, 3, kSettingsFile));
}

TEST_F(SettingsValuesTest, RetListKeepsTheNewestFirstWithinItsCapacity)
{
    retlist list;
    retlist_init(&list, 3);
    struct Step {
        const char *add;
        bool keep_duplicates;
        std::vector<std::string> after;
    } steps[] = {
        {"a.zip", false, {"a.zip"}},
        {"b.zip", false, {"b.zip", "a.zip"}},
        {"B.ZIP", false, {"b.zip", "a.zip"}},                 // already at the head, any case
        {"A.ZIP", false, {"A.ZIP", "b.zip"}},                 // moved to the head
        {"c.zip", false, {"c.zip", "A.ZIP", "b.zip"}},
        {"d.zip", false, {"d.zip", "c.zip", "A.ZIP"}},        // the oldest goes
        {"c.zip", true, {"c.zip", "d.zip", "c.zip"}},         // duplicates kept
        {"", false, {"c.zip", "d.zip", "c.zip"}},             // nothing added
    };
    // The steps share one list, so each expected result builds on the step before and their order
    // matters.
    for (const Step &s : steps) {
        retlist_add(&list, s.add, int(strlen(s.add)), s.keep_duplicates);
        EXPECT_EQ(texts_of(&list), s.after) << "after adding " << s.add;
        EXPECT_EQ(list.count, int(s.after.size()));
    }
    // Lookup ignores case but compares whole texts, so a prefix such as d.zi does not count.
    EXPECT_TRUE(retlist_contains(&list, "D.ZIP"));
    EXPECT_FALSE(retlist_contains(&list, "d.zi"));
    // The list holds c, d, c here. Removal takes one match only, the one nearest the head, which
    // leaves d, c.
    EXPECT_TRUE(retlist_remove(&list, "C.zip"));
    EXPECT_EQ(texts_of(&list), (std::vector<std::string>{"d.zip", "c.zip"})) << "the first from the head goes";
    EXPECT_FALSE(retlist_remove(&list, "x.zip"));

    char small[4];
    EXPECT_EQ(retlist_entry_text(list.head, small, sizeof small), 3);
    EXPECT_STREQ(small, "d.z") << "at most size - 1 bytes and a NUL";

    retlist other;
    // The second list has room to spare and ends as r, q, p, while the first has one free place
    // out of three. Merging therefore takes r alone, and the entries already present stay behind
    // it.
    retlist_init(&other, 10);
    for (const char *t : {"p", "q", "r"})
        retlist_add(&other, t, 1, false);
    retlist_merge(&list, &other);   // adds r (the newest) until full
    EXPECT_EQ(texts_of(&list), (std::vector<std::string>{"r", "d.zip", "c.zip"}));
    retlist_clear(&list);
    retlist_clear(&other);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(retlist_first(&list), nullptr);
}

TEST_F(SettingsValuesTest, RetListSavesOldestAsKeyOneAndLoadsBack)
{
    ScratchSettings store("retlist");
    retlist list;
    retlist_init(&list, 15);
    // Seventeen adds to a list of fifteen drop a1 and a2, leaving a3 to a17.
    for (int i = 1; i <= 17; i++) {
        std::string path = "c:\\archivos\\a" + std::to_string(i) + ".zip";
        retlist_add(&list, path.c_str(), int(path.size()), false);
    }
    std::string overlong(400, 'x');
    retlist_add(&list, overlong.c_str(), int(overlong.size()), false);   // the 16th pushes a3 out
    // Key 30 lies beyond the fifteen that the save writes, so it disappears only if the save
    // clears the old section first.
    settings_write_string("filemenu", "filemenu30", "stale", kSettingsFile);
    retlist_save("filemenu", &list);

    // Larger than the 300-byte limit on stored texts, so the 299 characters found below show the
    // list's own cut and not one made by this buffer.
    char value[400];
    settings_get_string("filemenu", "filemenu1", "", value, sizeof value, kSettingsFile);
    EXPECT_STREQ(value, "c:\\archivos\\a4.zip") << "key 1 is the oldest";
    settings_get_string("filemenu", "filemenu14", "", value, sizeof value, kSettingsFile);
    EXPECT_STREQ(value, "c:\\archivos\\a17.zip");
    settings_get_string("filemenu", "filemenu15", "", value, sizeof value, kSettingsFile);
    EXPECT_EQ(std::string(value), std::string(299, 'x')) << "stored texts are cut to 300 bytes";
    settings_get_string("filemenu", "filemenu30", "gone", value, sizeof value, kSettingsFile);
    EXPECT_STREQ(value, "gone") << "the section is replaced";

    retlist loaded;
    retlist_init(&loaded, 15);
    // Keys are read upwards from 1 and each text goes to the head, so saving the oldest as key 1
    // restores the original order: key 15 ends at index 0 and key 1 at index 14.
    retlist_load("filemenu", &loaded);
    std::vector<std::string> texts = texts_of(&loaded);
    ASSERT_EQ(texts.size(), 15u);
    EXPECT_EQ(texts[0], std::string(299, 'x')) << "the last key read is the newest";
    EXPECT_EQ(texts[14], "c:\\archivos\\a4.zip");

    // Loading stops at the first empty key.
    settings_write_string("filemenu", "filemenu3", "", kSettingsFile);
    // The list still holds fifteen entries from the first load. Only keys 1 and 2 remain
    // afterwards, so loading replaces the content instead of adding to it.
    retlist_load("filemenu", &loaded);
    EXPECT_EQ(texts_of(&loaded), (std::vector<std::string>{"c:\\archivos\\a5.zip", "c:\\archivos\\a4.zip"}));
    retlist_clear(&list);
    retlist_clear(&loaded);
}

TEST_F(SettingsValuesTest, RegistryDumpOfAFixtureTreeEqualsTheGoldenText)
{
    ScratchSettings store("dump");
    const std::string root = store.root();
    // Lower is written before Buttons, yet the golden text lists Buttons first: the dump's order
    // does not follow the order of writing.
    settings_write_string("Coffer", "Lower", "0", kSettingsFile);
    settings_write_string("Coffer", "Buttons", "new,open,sep,add", kSettingsFile);
    settings_write_string("filemenu", "filemenu1", "c:\\a.zip", kSettingsFile);
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (root + "\\Coffer\\Deep").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr), ERROR_SUCCESS);
    DWORD number = 0x01020A0B;
    RegSetValueExA(key, "Number", 0, REG_DWORD, reinterpret_cast<BYTE *>(&number), sizeof number);
    RegSetValueExA(key, "Blob", 0, REG_BINARY, reinterpret_cast<const BYTE *>("ab"), 2);
    // A null name sets the key's default value, which the dump shows as (Default). The size 12 is
    // eleven characters plus the NUL.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>("por defecto"), 12);
    RegCloseKey(key);

    char path[MAX_PATH];
    GetTempPathA(sizeof path, path);
    strcat(path, "coffer_dump_test.txt");
    // Binary mode keeps each line feed as a single byte, as in the golden text.
    FILE *out = fopen(path, "wb");
    ASSERT_NE(out, nullptr);
    dump_registry_key(out, HKEY_CURRENT_USER, root.c_str());
    dump_registry_key(out, HKEY_CURRENT_USER, (root + "\\Missing").c_str());
    // Closing flushes the buffered output, so it must come before the file is read back.
    fclose(out);
    std::string text = coffertest::read_file(path);
    DeleteFileA(path);

    // Every header starts with a line feed, which puts a blank line between keys. A key comes
    // before its subkeys, and the root, having no values, prints its header alone.
    const std::string h = "\n// HKEY_CURRENT_USER\\" + root;
    const std::string golden = h + "\n" +
                               h + "\\Coffer\n"
                                   "Buttons=new,open,sep,add\n"
                                   "Lower=0\n" +
                               h + "\\Coffer\\Deep\n"
                                   "(Default)=por defecto\n"
                                   "Blob=????????\n"
                                   "Number=0x01020a0b\n" +
                               h + "\\filemenu\n"
                                   "filemenu1=c:\\a.zip\n" +
                               h + "\\Missing - Key does not exist\n";
    EXPECT_EQ(text, golden);
}
