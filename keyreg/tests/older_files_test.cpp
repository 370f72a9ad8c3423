// A session database written by an earlier build opens, reads and takes changes: the files users
// already have must stay readable as the engine changes. The pair in data/ was written by the
// benchmark with 12 sessions ("bench_keyreg.exe 12": 12 sessions of 25 values under 8 folders,
// then every even-numbered one deleted), so it also holds freed space and freed nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_registry.h"
#include "kr_checker.h"
#include "kr_test_support.h"
#include "testing/fixtures.h"

namespace {

class OlderFiles : public krtest::FolderTest {
protected:
    void SetUp() override
    {
        krtest::FolderTest::SetUp();
        for (const char* ext : {".dat", ".idx"})
            krtest::CopyFile(testenv::source_path(std::string("keyreg\\tests\\data\\older-pair") + ext), Path(std::string("older") + ext));
    }
    static std::string Session(int s) { return "/FTP Sites/Folder " + std::to_string(s % 8) + "/Session " + std::to_string(s); }
};

TEST_F(OlderFiles, OpenReadAndChange)
{
    ASSERT_EQ(krtest::ReadFile(Path("older.idx")).at(128 + 6), 8) << "the member index: key type 8 (trailing-pad compression)";
    {
        CKeyRegistry reg;
        ASSERT_EQ(reg.Open("older"), 1) << CKeyRegistry::GetLastError();
        // What the benchmark stored (its texts by value number modulo 5, its numbers s + v).
        struct Value {
            int session;
            const char* name;
            const char* text;   // null: the number
            long number;
        };
        const Value values[] = {
            {1, "Host Address", "/pub/data/1", 0},
            {1, "Host Port", nullptr, 5},
            {11, "User Name", "user11", 0},
            {7, "Default Download Directory", "C:\\Downloads\\site7", 0},
            {9, "Restart Parameters", "", 0},
            {3, "LIST Options", nullptr, 26},
        };
        for (const Value& v : values) {
            SCOPED_TRACE(Session(v.session) + " " + v.name);
            CKeyRegistryKey key = reg.OpenKey(Session(v.session).c_str());
            ASSERT_TRUE(key.IsValid());
            if (v.text) {
                CString text;
                ASSERT_EQ(key.GetStringValue(v.name, text), 1);
                EXPECT_STREQ(static_cast<const char*>(text), v.text);
            } else {
                LONG number = 0;
                ASSERT_EQ(key.GetIntValue(v.name, number), 1);
                EXPECT_EQ(number, v.number);
            }
        }
        EXPECT_FALSE(reg.OpenKey(Session(4).c_str()).IsValid()) << "deleted";
        // Every session left, each with its 25 values.
        int sessions = 0;
        CKeyRegistryKey sites = reg.OpenKey("/FTP Sites");
        CKeyRegistryEnumerator folders(sites, 'K');
        CString folder, session, value;
        while (folders.Next(folder)) {
            CKeyRegistryKey f = sites.OpenSubKey(folder);
            CKeyRegistryEnumerator inFolder(f, 'K');
            while (inFolder.Next(session)) {
                ++sessions;
                CKeyRegistryEnumerator all(f.OpenSubKey(session), '*');
                int count = 0;
                while (all.Next(value))
                    ++count;
                EXPECT_EQ(count, 25) << static_cast<const char*>(session);
            }
        }
        EXPECT_EQ(sessions, 6);

        // Changes: a new session, a longer value, a deleted one.
        CKeyRegistryKey added = reg.OpenKey("/FTP Sites/Folder 0").CreateKey("Session new");
        ASSERT_TRUE(added.IsValid());
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(added.SetStringValue(("Value " + std::to_string(i)).c_str(), "text"), 1);
        ASSERT_EQ(reg.OpenKey(Session(5).c_str()).SetStringValue("Description", std::string(300, 'd').c_str()), 1);
        CKeyRegistryKey gone = reg.OpenKey(Session(3).c_str());
        ASSERT_EQ(reg.DeleteKey(gone.GetId()), 1);
    }
    auto report = krcheck::CheckDatabase(Path("older"));
    EXPECT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(krtest::ReadFile(Path("older.idx")).at(128 + 6), 8) << "still key type 8";
    CKeyRegistry reg;
    ASSERT_EQ(reg.Open("older"), 1);
    CString text;
    EXPECT_EQ(reg.OpenKey("/FTP Sites/Folder 0/Session new").GetStringValue("Value 39", text), 1);
    EXPECT_EQ(reg.OpenKey(Session(5).c_str()).GetStringValue("Description", text), 1);
    EXPECT_EQ(text.GetLength(), 300);
    EXPECT_FALSE(reg.OpenKey(Session(3).c_str()).IsValid());
}

}  // namespace
