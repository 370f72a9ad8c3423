// Behaviour of CKeyRegistry and its key handles: ids and the counter, duplicate names, in-place
// and moved rewrites, enumeration order, paths, registry slots, opening files that were not
// closed cleanly, and the answers to damaged trees and stale handles.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "key_registry.h"
#include "kr_checker.h"
#include "engine/kr_engine.h"
#include "engine/kr_os.h"
#include "kr_test_support.h"

namespace {

// Drives the registry through its public handles, one behaviour to a test, and checks return
// values, the last error and often the files themselves. The usual path is to build a pair in an
// inner scope, let it close, then inspect it with the checker or patch its bytes, and open it
// again. That order matters, because the checker and the byte patches work on closed files. Tests
// that loop over cases remove the pair after each one, since Create refuses to overwrite existing
// files.
class Registry : public krtest::FolderTest {
protected:
    // Position of the record of that kind and name, from the checked files of a closed pair.
    static uint32_t RecordPosition(const char* base, char kind, const std::string& name)
    {
        auto report = krcheck::CheckDatabase(base);
        EXPECT_TRUE(report.Ok()) << report.Text();
        for (const auto& [pos, rec] : report.records)
            if (rec.kind == kind && rec.name == name)
                return pos;
        // Zero can stand for "not found" because the file header occupies the start of the data
        // file, so no record has that position.
        return 0;
    }
    static std::vector<std::string> Enumerate(const CKeyRegistryKey& key, char kind)
    {
        CKeyRegistryEnumerator en(key, kind);
        std::vector<std::string> names;
        CString name;
        // The names come from the index, so a long name is returned cut to 239 bytes and without
        // trailing blanks.
        while (en.Next(name))
            names.push_back(std::string(name));
        return names;
    }
};

TEST_F(Registry, EveryErrorHasTheGenericText)
{
    CKRAbnormal abnormal(37, 5);
    ObjectExists exists("name");
    ObjectNotFound missing("name");
    // The calls go through base-class pointers, the way a handler that catches the common error
    // type would see them.
    CKRError* errors[] = {&abnormal, &exists, &missing};
    for (CKRError* e : errors) {
        char text[64] = {};
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
        EXPECT_STREQ(text, "Generic CKeyRegistry Error") << e->GetRuntimeClass()->m_lpszClassName;
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CKRError)));
    }
    EXPECT_EQ(abnormal.m_engineError, 37);
    EXPECT_EQ(std::string(missing.m_name), "name");
}

TEST_F(Registry, IdsComeFromTheCounterAndAreNeverReused)
{
    CKeyRegistry reg;
    ASSERT_EQ(reg.Create("db"), 1);
    LONG counter = 0;
    // The registry object itself acts as the root key, and the counter is an ordinary integer
    // value there.
    ASSERT_EQ(reg.GetIntValue("_.Next Id Value", counter), 1);
    EXPECT_EQ(counter, 1);
    CKeyRegistryKey a = reg.CreateKey("A");
    EXPECT_EQ(a.GetId(), 1u);
    ASSERT_EQ(reg.GetIntValue("_.Next Id Value", counter), 1);
    EXPECT_EQ(counter, 2);
    ASSERT_EQ(reg.DeleteKey(a.GetId()), 1);
    CKeyRegistryKey b = reg.CreateKey("A");
    // Key A had id 1 and the counter had moved to 2. The delete does not move it back, so the same
    // name now gets id 2.
    EXPECT_EQ(b.GetId(), 2u) << "a deleted id is not given again";
    EXPECT_EQ(b.GetParentId(), 0u);
    EXPECT_EQ(std::string(b.GetName()), "A");
}

TEST_F(Registry, ExistingNameGivesAnInvalidKeyAndChangesNothing)
{
    {
        CKeyRegistry reg;
        ASSERT_EQ(reg.Create("db"), 1);
        ASSERT_TRUE(reg.CreateKey("Sites").IsValid());
    }
    // Both snapshots are taken after a clean close, so the update mark is 0 in each and does not
    // disturb the comparison.
    auto before = krtest::ReadFile("db.dat");
    {
        CKeyRegistry reg;
        ASSERT_EQ(reg.Open("db"), 1);
        CKeyRegistryKey again = reg.CreateKey("Sites");
        EXPECT_FALSE(again.IsValid());
        EXPECT_EQ(CKeyRegistry::GetLastError(), -1);
        LONG counter = 0;
        ASSERT_EQ(reg.GetIntValue("_.Next Id Value", counter), 1);
        EXPECT_EQ(counter, 2) << "the counter is unchanged";
    }
    auto after = krtest::ReadFile("db.dat");
    after[60] = before[60];   // only the close time may differ
    EXPECT_EQ(after, before) << "nothing written";
}

TEST_F(Registry, ShorterTextRewrittenInPlaceLongerMoved)
{
    struct Case {
        const char* name;
        const char* text;
        bool moves;
    };
    // The stored text has 10 characters: 5 or 10 fit into the record's present space, while 30 do
    // not and force a new position.
    const Case cases[] = {{"shorter text", "short", false}, {"same length", "0123456789", false},
                          {"longer text", "a much longer text than before", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CKeyRegistry reg;
            ASSERT_EQ(reg.Create("db"), 1);
            CKeyRegistryKey k = reg.CreateKey("K");
            ASSERT_EQ(k.SetStringValue("v", "0123456789"), 1);
        }
        // The position is read between two sessions, because the checker needs the pair closed.
        uint32_t before = RecordPosition("db", 'S', "v");
        {
            CKeyRegistry reg;
            ASSERT_EQ(reg.Open("db"), 1);
            CKeyRegistryKey k = reg.OpenKey("/K");
            ASSERT_EQ(k.SetStringValue("v", c.text), 1);
            CString back;
            ASSERT_EQ(k.GetStringValue("v", back), 1);
            EXPECT_EQ(std::string(back), c.text);
        }
        uint32_t after = RecordPosition("db", 'S', "v");
        EXPECT_EQ(after != before, c.moves);
        remove("db.dat");
        remove("db.idx");
    }
}

TEST_F(Registry, EnumerationOrderAndKinds)
{
    CKeyRegistry reg;
    ASSERT_EQ(reg.Create("db"), 1);
    CKeyRegistryKey k = reg.CreateKey("K");
    ASSERT_EQ(k.SetStringValue("b", "2"), 1);
    ASSERT_EQ(k.SetStringValue("a", "1"), 1);
    ASSERT_TRUE(k.CreateKey("z").IsValid());
    ASSERT_EQ(k.SetIntValue("n", 5), 1);
    ASSERT_EQ(k.SetIntValue("Counter", 5), 1);
    struct Case {
        char kind;
        std::vector<std::string> names;
    };
    // The order follows the member key, which has the kind letter before the name: I, then K, then
    // S. Within a kind bytes are compared, so the capital in "Counter" sorts ahead of "n".
    const Case cases[] = {
        {'S', {"a", "b"}},
        {'I', {"Counter", "n"}},
        {'K', {"z"}},
        {'*', {"Counter", "n", "z", "a", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Enumerate(k, c.kind), c.names) << "kind " << c.kind;
    // The root's own record is not listed here, since its parent is 0xFFFFFFFF and not id 0.
    EXPECT_EQ(Enumerate(reg, 'K'), std::vector<std::string>{"K"});
    EXPECT_EQ(Enumerate(reg, 'I'), std::vector<std::string>{"_.Next Id Value"});
    // A value with an empty name is enumerated too.
    ASSERT_EQ(k.SetStringValue("", "nameless"), 1);
    // An empty name is all blanks in the index and therefore sorts before "a".
    EXPECT_EQ(Enumerate(k, 'S'), (std::vector<std::string>{"", "a", "b"}));
}

// A handle flagged by a failed read (a value that is not there) still names its key: its
// children are enumerated all the same.
TEST_F(Registry, FlaggedKeyStillEnumerates)
{
    CKeyRegistry reg;
    ASSERT_EQ(reg.Create("db"), 1);
    CKeyRegistryKey k = reg.CreateKey("K");
    ASSERT_TRUE(k.CreateKey("child").IsValid());
    ASSERT_EQ(k.SetIntValue("n", 1), 1);
    CString text;
    // A read that finds nothing returns 0 and also flags the handle, which is the state this test
    // needs.
    ASSERT_EQ(k.GetStringValue("missing", text), 0);
    ASSERT_FALSE(k.IsValid()) << "the handle is flagged";
    EXPECT_EQ(Enumerate(k, '*'), (std::vector<std::string>{"n", "child"}));
    EXPECT_TRUE(Enumerate(CKeyRegistryKey(), '*').empty()) << "a key without a registry has no children";
}

TEST_F(Registry, LongNamesAndTrailingBlanks)
{
    CKeyRegistry reg;
    ASSERT_EQ(reg.Create("db"), 1);
    // 239 bytes is the room for a name in the 248-byte member key, after the eight digits and the
    // kind letter. "AAA" and "BBB" both lie beyond it.
    std::string longName(239, 'x');
    CKeyRegistryKey a = reg.CreateKey((longName + "AAA").c_str());
    ASSERT_TRUE(a.IsValid());
    EXPECT_EQ(std::string(a.GetName()), longName + "AAA") << "the record keeps the whole name";
    EXPECT_FALSE(reg.CreateKey((longName + "BBB").c_str()).IsValid()) << "same first 239 bytes";
    EXPECT_EQ(Enumerate(reg, 'K'), std::vector<std::string>{longName}) << "the index holds 239 bytes";
    CKeyRegistryKey b = reg.CreateKey("trail  ");
    ASSERT_TRUE(b.IsValid());
    EXPECT_FALSE(reg.CreateKey("trail").IsValid()) << "differs only by trailing blanks";
    // The lookup pads or trims like the index does, so the name without blanks reaches the key
    // that was created with them.
    EXPECT_EQ(reg.OpenSubKey("trail").GetId(), b.GetId());
    EXPECT_EQ(Enumerate(reg, 'K'), (std::vector<std::string>{"trail", longName}));
}

TEST_F(Registry, OpenKeyPaths)
{
    CKeyRegistry reg;
    ASSERT_EQ(reg.Create("db"), 1);
    CKeyRegistryKey sites = reg.CreateKey("FTP Sites");
    CKeyRegistryKey folder = sites.CreateKey("Work");
    CKeyRegistryKey session = folder.CreateKey("Server");
    struct Case {
        const char* path;
        bool fromSites;   // relative to "FTP Sites" instead of the root
        DWORD id;         // 0: invalid
    };
    // A leading slash starts at the root whatever key the call is made on; without it the path is
    // relative to that key. An empty component, whether from a doubled or trailing slash or an
    // empty path, makes the whole path invalid.
    const Case cases[] = {
        {"/FTP Sites/Work/Server", false, session.GetId()},
        {"FTP Sites/Work", false, folder.GetId()},
        {"Work/Server", true, session.GetId()},
        {"/FTP Sites", true, sites.GetId()},
        {"/", false, 0},
        {"", false, 0},
        {"//FTP Sites", false, 0},
        {"/FTP Sites/", false, 0},
        {"/FTP Sites//Work", false, 0},
        {"/FTP Sites/Nothing", false, 0},
    };
    for (const auto& c : cases) {
        CKeyRegistryKey from = c.fromSites ? sites : static_cast<CKeyRegistryKey>(reg);
        CKeyRegistryKey k = from.OpenKey(c.path);
        EXPECT_EQ(k.IsValid(), c.id != 0) << c.path;
        if (c.id) {
            EXPECT_EQ(k.GetId(), c.id) << c.path;
        } else {
            // A malformed path and a well-formed one that leads nowhere give the same error.
            EXPECT_EQ(CKeyRegistry::GetLastError(), -1) << c.path;
        }
    }
    EXPECT_EQ(std::string(session.GetPath()), "/FTP Sites/Work/Server");
    EXPECT_EQ(std::string(sites.GetPath()), "/FTP Sites");
}

TEST_F(Registry, SlotsAndOpenState)
{
    // Each registry is destroyed at the end of its round, so the four pairs exist but hold no slot
    // when the real test starts.
    for (const char* base : {"a", "b", "c", "d"}) {
        CKeyRegistry r;
        ASSERT_EQ(r.Create(base), 1);
    }
    CKeyRegistry r1, r2, r3, r4;
    ASSERT_EQ(r1.Open("a"), 1);
    EXPECT_EQ(r1.Open("a"), 0);
    EXPECT_EQ(CKeyRegistry::GetLastError(), -3) << "already open";
    EXPECT_EQ(r1.Create("e"), 0);
    EXPECT_EQ(CKeyRegistry::GetLastError(), -3);
    ASSERT_EQ(r2.Open("b"), 1);
    ASSERT_EQ(r3.Open("c"), 1);
    EXPECT_EQ(r4.Open("d"), 0);
    EXPECT_FALSE(r4.IsValid());
    EXPECT_EQ(CKeyRegistry::GetLastError(), -4) << "a fourth registry";
    // The second registry is closed and not the last, so the fourth has to find a gap between
    // slots still in use.
    r2.CloseFiles();
    EXPECT_EQ(r4.Open("d"), 1) << "the freed slot is taken";
    // The number shows which slot was reused: the first slot's data file has number 0, the
    // second's has 3.
    EXPECT_EQ(r4.GetDataFile(), 3);
}

TEST_F(Registry, MissingAndInUseFilesAreTold)
{
    CKeyRegistry reg;
    EXPECT_EQ(reg.Open("nothing"), 0);
    EXPECT_EQ(CKeyRegistry::GetLastError(), 12);
    // The registry error is 12 both for missing files and for files in use; only the system error
    // tells the two apart.
    EXPECT_EQ(CKeyRegistry::GetLastSystemError(), ENOENT) << "missing";
    ASSERT_EQ(reg.Create("db"), 1);
    // The first registry stays open during these calls, which is what makes the pair in use.
    CKeyRegistry second;
    EXPECT_EQ(second.Open("db"), 0);
    EXPECT_EQ(CKeyRegistry::GetLastError(), 12);
    EXPECT_EQ(CKeyRegistry::GetLastSystemError(), EACCES) << "in use, not missing";
    EXPECT_EQ(second.Create("db"), 0);
    EXPECT_EQ(CKeyRegistry::GetLastError(), 19) << "an existing pair is never overwritten";
    EXPECT_TRUE(krtest::FileExists("db.dat"));
}

// A pair left marked (a crash, or a failed close) opens again: the marks of both files are cleared.
TEST_F(Registry, MarkedFilesAreRecovered)
{
    struct Case {
        const char* name;
        bool markData;
        bool markIndex;
    };
    const Case cases[] = {{"both files marked", true, true},
                          {"data file marked", true, false},
                          {"index file alone marked", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CKeyRegistry reg;
            ASSERT_EQ(reg.Create("db"), 1);
            ASSERT_EQ(reg.CreateKey("Kept").SetStringValue("v", "value"), 1);
        }
        for (const char* file : {"db.dat", "db.idx"}) {
            // The fourth character of the file name tells the two apart: 'd' in "db.dat", 'i' in
            // "db.idx".
            bool mark = file[3] == 'd' ? c.markData : c.markIndex;
            auto bytes = krtest::ReadFile(file);
            // Byte 3 of either header is the update mark: 0 after a clean close, and set here by
            // hand to imitate a session that never finished.
            bytes[3] = mark ? 0xFF : 0;
            krtest::WriteFile(file, bytes);
        }
        {
            CKeyRegistry reg;
            ASSERT_EQ(reg.Open("db"), 1) << CKeyRegistry::GetLastError();
            CString v;
            EXPECT_EQ(reg.OpenKey("/Kept").GetStringValue("v", v), 1);
            EXPECT_EQ(std::string(v), "value");
        }
        // Checked after the registry has closed again, and for both files in each case, including
        // the one that was not marked.
        EXPECT_EQ(krtest::ReadFile("db.dat").at(3), 0);
        EXPECT_EQ(krtest::ReadFile("db.idx").at(3), 0);
        auto report = krcheck::CheckDatabase("db");
        EXPECT_TRUE(report.Ok()) << report.Text();
        remove("db.dat");
        remove("db.idx");
    }
}

TEST_F(Registry, RenameOntoASiblingChangesNothing)
{
    {
        CKeyRegistry reg;
        ASSERT_EQ(reg.Create("db"), 1);
        CKeyRegistryKey a = reg.CreateKey("A");
        ASSERT_TRUE(reg.CreateKey("B").IsValid());
        // The child is there to show that a refused rename leaves the subtree reachable under the
        // old name.
        ASSERT_TRUE(a.CreateKey("child").IsValid());
        EXPECT_EQ(a.Rename("B"), 0);
        EXPECT_EQ(CKeyRegistry::GetLastError(), -1);
        EXPECT_FALSE(a.IsValid()) << "the handle is flagged";
        // The path is opened through the registry, because the handle a was flagged by the failed
        // rename.
        CKeyRegistryKey again = reg.OpenKey("/A/child");
        EXPECT_TRUE(again.IsValid()) << "A and its subtree are still there";
        EXPECT_EQ(Enumerate(reg, 'K'), (std::vector<std::string>{"A", "B"}));
    }
    auto report = krcheck::CheckDatabase("db");
    EXPECT_TRUE(report.Ok()) << report.Text();
}

TEST_F(Registry, RenameKeepsIdParentAndChildren)
{
    struct Case {
        const char* name;
        const char* newName;
    };
    // In the last two cases the new name has the same member key as the old, so the key meets its
    // own index entry and that must not count as a collision.
    const Case cases[] = {{"longer name: the record moves", "A much longer name"},
                          {"shorter name: in place", "a"},
                          {"same name", "Abc"},
                          {"only trailing blanks added", "Abc  "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CKeyRegistry reg;
            ASSERT_EQ(reg.Create("db"), 1);
            CKeyRegistryKey k = reg.CreateKey("Abc");
            ASSERT_EQ(k.SetIntValue("n", 7), 1);
            ASSERT_TRUE(k.CreateKey("child").IsValid());
            ASSERT_EQ(k.Rename(c.newName), 1) << CKeyRegistry::GetLastError();
            EXPECT_EQ(std::string(k.GetName()), c.newName);
            // Opening by id goes through the id index, so this would fail if a record that moved
            // had left its old position there.
            CKeyRegistryKey byId = reg.OpenKeyById(k.GetId());
            ASSERT_TRUE(byId.IsValid());
            EXPECT_EQ(std::string(byId.GetName()), c.newName);
            EXPECT_EQ(byId.GetParentId(), 0u);
            LONG n = 0;
            EXPECT_EQ(byId.GetIntValue("n", n), 1);
            EXPECT_EQ(n, 7);
            // Children are indexed under the parent's id and not its name, so they stay reachable
            // after a rename.
            EXPECT_TRUE(byId.OpenSubKey("child").IsValid());
        }
        auto report = krcheck::CheckDatabase("db");
        EXPECT_TRUE(report.Ok()) << report.Text();
        remove("db.dat");
        remove("db.idx");
    }
}

TEST_F(Registry, StaleHandlesCreateNothing)
{
    CKeyRegistry reg;
    ASSERT_EQ(reg.Create("db"), 1);
    CKeyRegistryKey a = reg.CreateKey("A");
    CKeyRegistryKey b = a.CreateKey("B");
    // This removes B along with A, while both handles remain in scope and now name keys that no
    // longer exist.
    ASSERT_EQ(reg.DeleteKey(a.GetId()), 1);
    EXPECT_FALSE(a.CreateKey("C").IsValid()) << "the parent is gone";
    EXPECT_EQ(a.SetStringValue("v", "x"), 0);
    // The path is built by looking up each parent in turn. A is gone, so the walk ends with an
    // empty text instead of a partial path.
    EXPECT_EQ(std::string(b.GetPath()), "") << "a missing parent gives an empty path";
    EXPECT_EQ(CKeyRegistry::GetLastError(), -1);
    EXPECT_EQ(reg.DeleteKey(0), 0) << "the root is never deleted";
    EXPECT_EQ(CKeyRegistry::GetLastError(), -1);
    EXPECT_FALSE(CKeyRegistryKey().OpenKey("/A").IsValid()) << "a key without a registry";
    // The registry object is still in scope, so the files have to be closed explicitly before the
    // checker reads them.
    reg.CloseFiles();
    auto report = krcheck::CheckDatabase("db");
    EXPECT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(report.records.size(), 2u) << "nothing but the root and the counter";
}

// Damaged trees, made by patching the records of a closed pair.
TEST_F(Registry, ParentCycleEndsThePathWalk)
{
    DWORD bId;
    {
        CKeyRegistry reg;
        ASSERT_EQ(reg.Create("db"), 1);
        CKeyRegistryKey a = reg.CreateKey("A");
        bId = a.CreateKey("B").GetId();
    }
    // The position must be taken before the patch, since RecordPosition expects the checker to
    // find the files in order.
    uint32_t aPos = RecordPosition("db", 'K', "A");
    ASSERT_NE(aPos, 0u);
    auto bytes = krtest::ReadFile("db.dat");
    // The 10-byte record header and the kind letter come before the parent id, so this is its
    // lowest byte. A has id 1 and B has id 2: changing A's parent from 0 to 2 makes each the
    // parent of the other, and 0 is never reached.
    bytes[aPos + 10 + 1] = static_cast<uint8_t>(bId);   // A's parent becomes B: a cycle
    krtest::WriteFile("db.dat", bytes);
    CKeyRegistry reg;
    ASSERT_EQ(reg.Open("db"), 1);
    // B is opened by its id, which needs no walk from the root. Only GetPath follows the parents
    // and meets the cycle.
    CKeyRegistryKey b = reg.OpenKeyById(bId);
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(std::string(b.GetPath()), "");
    EXPECT_EQ(CKeyRegistry::GetLastError(), 249);
}

TEST_F(Registry, FailedChildDeleteKeepsTheParent)
{
    {
        CKeyRegistry reg;
        ASSERT_EQ(reg.Create("db"), 1);
        CKeyRegistryKey a = reg.CreateKey("A");
        CKeyRegistryKey b = a.CreateKey("B");
        ASSERT_TRUE(b.CreateKey("C").IsValid());
        ASSERT_EQ(b.SetStringValue("v", "x"), 1);
    }
    uint32_t bPos = RecordPosition("db", 'K', "B");
    auto bytes = krtest::ReadFile("db.dat");
    // The first byte after the record header is the kind letter, and 'X' is none of the kinds in
    // use. The index files are untouched, so B is still found as a child of A although its record
    // cannot be read.
    bytes[bPos + 10] = 'X';   // B's record is unreadable
    krtest::WriteFile("db.dat", bytes);
    {
        CKeyRegistry reg;
        ASSERT_EQ(reg.Open("db"), 1);
        CKeyRegistryKey a = reg.OpenKey("/A");
        EXPECT_EQ(reg.DeleteKey(a.GetId()), 0);
        EXPECT_EQ(CKeyRegistry::GetLastError(), kr::kErrNotRecord);
        EXPECT_TRUE(reg.OpenKey("/A").IsValid()) << "the parent stays";
        // B is still listed because enumeration takes names from the index and does not need the
        // damaged record.
        EXPECT_EQ(Enumerate(a, 'K'), std::vector<std::string>{"B"});
    }
    // The report is not required to be free of errors here, because the patched record is still in
    // the file. What counts is that C has not been attached to the root.
    auto report = krcheck::CheckDatabase("db");
    EXPECT_FALSE(report.records.empty());
    for (const auto& [pos, rec] : report.records) {
        if (rec.name == "C") {
            EXPECT_NE(rec.parent, 0u) << "C keeps its parent B";
        }
    }
}

// A failure while closing the first file still closes the second and frees the slot.
TEST_F(Registry, CloseAlwaysClosesBothFiles)
{
    CKeyRegistry reg;
    ASSERT_EQ(reg.Create("db"), 1);
    reg.BeginUpdate();
    // The key and its value are written before the faults are armed, so the write error reported
    // below comes from the close itself.
    ASSERT_EQ(reg.CreateKey("A").SetStringValue("v", "x"), 1);
    kr::os::ArmFaults({0, 1, true});   // every write fails from now on
    reg.CloseFiles();
    // The faults must be lifted before the pair is opened again, since clearing the marks needs
    // working writes.
    kr::os::DisarmFaults();
    EXPECT_FALSE(reg.IsOpen());
    EXPECT_FALSE(reg.IsValid());
    EXPECT_EQ(CKeyRegistry::GetLastError(), kr::kErrWrite);
    // The engine no longer knows either name, so neither file was left open when the write failed.
    EXPECT_EQ(kr::FindFileByName("db.dat"), -1);
    EXPECT_EQ(kr::FindFileByName("db.idx"), -1) << "the index was closed too";
    CKeyRegistry again;
    ASSERT_EQ(again.Open("db"), 1) << "reopened, marks cleared: " << CKeyRegistry::GetLastError();
    EXPECT_EQ(again.GetDataFile(), 0) << "the slot was freed";
}

}  // namespace
