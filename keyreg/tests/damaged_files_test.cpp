// Session databases damaged on disk, each made from a good closed pair by changing a few bytes:
// an index whose keys are out of order must end every enumeration and tree walk with the engine's
// error (never return names for ever), and an index file cut short or a data file header with a
// field out of bounds must be refused at open (never opened as if complete, never trusted).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "key_registry.h"
#include "engine/kr_engine.h"
#include "kr_test_support.h"

namespace {

using krtest::Le32;

class DamagedFiles : public krtest::FolderTest {};

constexpr int kSessions = 200;   // three leaves of the member index

std::string SessionName(int i)
{
    char text[16];
    snprintf(text, sizeof text, "Session %03d", i);
    return text;
}

// A pair "db" holding /Sessions with kSessions child keys, each with one value, closed cleanly.
void MakeDatabase()
{
    CKeyRegistry reg;
    ASSERT_EQ(reg.Create("db"), 1);
    CKeyRegistryKey sessions = reg.CreateKey("Sessions");
    ASSERT_TRUE(sessions.IsValid());
    reg.BeginUpdate();
    for (int i = 0; i < kSessions; ++i)
        ASSERT_EQ(sessions.CreateKey(SessionName(i).c_str()).SetIntValue("Port", 21), 1);
    ASSERT_EQ(reg.EndUpdate(), 1);
}

// Offset in the index file of the first byte of name in the member key "<parent>K<name>" of the
// leaf entry that holds it (member keys are stored with their trailing blanks cut, uncompressed
// in front, so the name's bytes stand as they are).
size_t NameOffset(const std::vector<uint8_t>& idx, uint32_t parent, const std::string& name)
{
    char prefix[16];
    snprintf(prefix, sizeof prefix, "%08XK", parent);
    std::string key = prefix + name;
    auto it = std::search(idx.begin(), idx.end(), key.begin(), key.end());
    EXPECT_NE(it, idx.end()) << key;
    return static_cast<size_t>(it - idx.begin()) + 9;
}

// Offset of the name in the first entry of the member index's second leaf.
size_t SecondLeafFirstName(const std::vector<uint8_t>& idx)
{
    uint32_t first = Le32(idx, 128 + 44);
    uint32_t second = Le32(idx, first);
    EXPECT_NE(second, 0u) << "the member index has one leaf only";
    EXPECT_EQ(idx.at(second + 17), 1) << "a leaf";
    return second + 18 + 4 + 1 + 9;   // record position, trailing count, "<parent>K"
}

struct Walk {
    std::vector<std::string> names;   // every name returned, depth first
    bool ordered = true;              // each enumerator's names strictly increased
    bool ended = true;                // the walk ended before the bound
};

// Lists the tree below key depth first, as a caller listing its sessions does, giving up after
// limit names.
void WalkTree(const CKeyRegistryKey& key, Walk& walk, size_t limit)
{
    CKeyRegistryEnumerator en(key, '*');
    CString name;
    std::string previous;   // kind and blank-padded name: the order of the member index
    while (en.Next(name)) {
        if (walk.names.size() >= limit) {
            walk.ended = false;
            return;
        }
        std::string n(name);
        std::string sortKey = en.LastKind() + n + std::string(239 - n.size(), ' ');
        if (sortKey <= previous)
            walk.ordered = false;
        previous = sortKey;
        walk.names.push_back(n);
        if (en.LastKind() == 'K') {
            CKeyRegistryKey child = CKeyRegistryKey(key).OpenSubKey(n.c_str());
            if (child.IsValid())
                WalkTree(child, walk, limit);
            if (!walk.ended)
                return;
        }
    }
}

struct OrderCase {
    const char* name;
    void (*patch)(std::vector<uint8_t>& idx);
    int error;   // 250: found when the leaf is read; 251: when a step lands behind its start
};

// /Sessions is id 1: its children's member keys start "00000001K".
const OrderCase kOrderDamage[] = {
    {"a key lowered below its neighbours in its leaf",
     [](std::vector<uint8_t>& b) { b[NameOffset(b, 1, SessionName(30))] = 'A'; }, 250},
    {"the first key of a leaf lowered below the leaf before it",
     [](std::vector<uint8_t>& b) { b[SecondLeafFirstName(b)] = 'A'; }, 251},
    {"a key raised above the rest of its leaf",
     [](std::vector<uint8_t>& b) { b[NameOffset(b, 1, SessionName(30)) - 2] = '9'; }, 250},
};

TEST_F(DamagedFiles, KeysOutOfOrderEndEveryWalkWithAnError)
{
    MakeDatabase();
    const auto good = krtest::ReadFile("db.idx");
    const auto data = krtest::ReadFile("db.dat");
    const size_t bound = 20 * kSessions;
    for (const auto& c : kOrderDamage) {
        SCOPED_TRACE(c.name);
        auto bytes = good;
        c.patch(bytes);
        ASSERT_NE(bytes, good);
        krtest::WriteFile("db.idx", bytes);
        krtest::WriteFile("db.dat", data);
        CKeyRegistry reg;
        ASSERT_EQ(reg.Open("db"), 1) << CKeyRegistry::GetLastError();
        Walk walk;
        WalkTree(reg, walk, bound);
        EXPECT_TRUE(walk.ended) << "the walk returned " << walk.names.size() << " names and went on";
        EXPECT_TRUE(walk.ordered);
        EXPECT_LT(walk.names.size(), 3u * kSessions) << "no name twice";
        EXPECT_EQ(CKeyRegistry::GetLastError(), c.error) << "the damage is reported";

        // Deleting the damaged folder walks its children the same way: it ends with the error.
        CKeyRegistryKey sessions = reg.OpenKey("/Sessions");
        if (sessions.IsValid()) {
            EXPECT_EQ(reg.DeleteKey(sessions.GetId()), 0);
            EXPECT_EQ(CKeyRegistry::GetLastError(), c.error);
        }
    }
}

// A link or pointer zeroed in the member index: a chain ended early or a record position 0 would
// let a walk stop quietly and hide the sessions after it. Every walk ends with the engine's error.
struct LinkCase {
    const char* name;
    size_t (*offset)(const std::vector<uint8_t>& idx);   // the 4 bytes zeroed
};

uint32_t FirstLeaf(const std::vector<uint8_t>& idx) { return Le32(idx, 128 + 44); }

const LinkCase kLinkDamage[] = {
    {"the first leaf's right link", [](const std::vector<uint8_t>& b) { return size_t{FirstLeaf(b)}; }},
    {"the second leaf's right link", [](const std::vector<uint8_t>& b) { return size_t{Le32(b, FirstLeaf(b))}; }},
    {"the record position of a leaf's first entry",
     [](const std::vector<uint8_t>& b) { return SecondLeafFirstName(b) - 9 - 1 - 4; }},
    {"the record position of an entry inside a leaf",
     [](const std::vector<uint8_t>& b) { return NameOffset(b, 1, SessionName(30)) - 9 - 1 - 4; }},
};

TEST_F(DamagedFiles, ZeroedLinkOrPositionEndsEveryWalkWithAnError)
{
    MakeDatabase();
    const auto good = krtest::ReadFile("db.idx");
    const auto data = krtest::ReadFile("db.dat");
    for (const auto& c : kLinkDamage) {
        SCOPED_TRACE(c.name);
        auto bytes = good;
        size_t at = c.offset(bytes);
        ASSERT_NE(Le32(bytes, at), 0u);
        std::fill(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4, 0);
        krtest::WriteFile("db.idx", bytes);
        krtest::WriteFile("db.dat", data);
        CKeyRegistry reg;
        ASSERT_EQ(reg.Open("db"), 1) << CKeyRegistry::GetLastError();
        Walk walk;
        WalkTree(reg, walk, 20 * kSessions);
        EXPECT_LT(walk.names.size(), 2u + 2u * kSessions);
        EXPECT_EQ(CKeyRegistry::GetLastError(), 234) << "the damaged node is reported";
    }
    // Walking backwards: a leaf whose left link ends the chain before the first leaf.
    auto bytes = good;
    const uint32_t second = Le32(bytes, FirstLeaf(bytes));
    const uint32_t third = Le32(bytes, second);
    ASSERT_EQ(Le32(bytes, third + 4), second);
    std::fill(bytes.begin() + third + 4, bytes.begin() + third + 8, 0);
    krtest::WriteFile("db.idx", bytes);
    ASSERT_EQ(kr::OpenFile(3, "db.idx", kr::kFilePermanent), 0);
    std::vector<uint8_t> key(248);
    long keys = kr::LastKey(4, key.data()) ? 1 : 0;
    while (keys > 0 && kr::PreviousKey(4, key.data()) != 0)
        ++keys;
    EXPECT_LT(keys, 2 + 2 * kSessions);
    EXPECT_EQ(kr::EngineError(), 248) << "after " << keys << " keys";
    EXPECT_EQ(kr::CloseFile(3, 0), 0);
}

// The undamaged pair lists every session in order: the walk above fails for the damage only.
TEST_F(DamagedFiles, GoodPairWalksCompletely)
{
    MakeDatabase();
    CKeyRegistry reg;
    ASSERT_EQ(reg.Open("db"), 1);
    Walk walk;
    WalkTree(reg, walk, 20 * kSessions);
    EXPECT_TRUE(walk.ended);
    EXPECT_TRUE(walk.ordered);
    EXPECT_EQ(walk.names.size(), 2u + 2u * kSessions) << "counter, Sessions, each session and its value";
    EXPECT_EQ(CKeyRegistry::GetLastError(), 0);
}

// A pair whose index lost its tail: the open fails with the engine's error and the files stay
// as they were, also when both carry the update mark of a pair that was not closed (which the
// open would otherwise clear).
TEST_F(DamagedFiles, IndexCutShortIsRefusedAtOpen)
{
    MakeDatabase();
    const auto idx = krtest::ReadFile("db.idx");
    const auto dat = krtest::ReadFile("db.dat");
    ASSERT_EQ(Le32(idx, 36), idx.size()) << "the logical end of a closed index is its length";
    const size_t cuts[] = {idx.size() - 2048, idx.size() / 2048 / 2 * 2048, idx.size() - 1};
    for (bool marked : {false, true}) {
        for (size_t cut : cuts) {
            SCOPED_TRACE(std::to_string(cut) + (marked ? " bytes, marked" : " bytes"));
            std::vector<uint8_t> shortIdx(idx.begin(), idx.begin() + static_cast<long>(cut));
            std::vector<uint8_t> markedDat = dat;
            shortIdx[3] = markedDat[3] = marked ? 0xFF : 0;
            krtest::WriteFile("db.idx", shortIdx);
            krtest::WriteFile("db.dat", markedDat);
            CKeyRegistry reg;
            EXPECT_EQ(reg.Open("db"), 0);
            EXPECT_EQ(CKeyRegistry::GetLastError(), kr::kErrNotEngineFile);
            EXPECT_FALSE(reg.IsOpen());
            EXPECT_EQ(krtest::ReadFile("db.idx"), shortIdx) << "nothing written";
        }
    }
}

// A data file header whose extension size is damaged: refused at open, so that no write can grow
// the file by it.
TEST_F(DamagedFiles, DataHeaderFieldOutOfBoundsIsRefusedAtOpen)
{
    MakeDatabase();
    const auto dat = krtest::ReadFile("db.dat");
    struct Case {
        const char* name;
        size_t offset;
        uint32_t value;
    };
    const Case cases[] = {
        {"extension size near 4 GiB", 16, 0xFFFFFFF0u},
        {"extension size of 1 GiB", 16, 0x40000000u},
        {"logical end beyond 2 GiB", 36, 0x80000100u},
        // Space handed out but not yet written lets a data file end a little before its logical
        // end, never 1.5 GB before it: the first new record would be written out there.
        {"logical end 1.5 GB beyond the file", 36, 0x60000190u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = dat;
        for (int i = 0; i < 4; ++i)
            bytes[c.offset + static_cast<size_t>(i)] = static_cast<uint8_t>(c.value >> (8 * i));
        krtest::WriteFile("db.dat", bytes);
        CKeyRegistry reg;
        EXPECT_EQ(reg.Open("db"), 0);
        EXPECT_EQ(CKeyRegistry::GetLastError(), kr::kErrNotEngineFile);
        if (reg.IsOpen())
            break;   // never write through a damaged header
        EXPECT_EQ(krtest::ReadFile("db.dat"), bytes) << "nothing written";
    }
}

// A key record that gives its parent's id as its own (one byte changed in the data file): opened
// by name it would be its own parent, and every walk below it would go round for ever. The key's
// id must lead back to its record through the id index, else the record is damaged (158).
TEST_F(DamagedFiles, KeyRecordWithAnotherKeysIdIsDamage)
{
    MakeDatabase();
    auto dat = krtest::ReadFile("db.dat");
    // The record of "Session 007": 'K', parent id 1, the name and its NUL, then its own id.
    const std::string name = SessionName(7);
    std::string record = std::string("K\x01\x00\x00\x00", 5) + name + std::string(1, '\0');
    auto it = std::search(dat.begin(), dat.end(), record.begin(), record.end());
    ASSERT_NE(it, dat.end());
    const size_t idAt = static_cast<size_t>(it - dat.begin()) + record.size();
    ASSERT_NE(Le32(dat, idAt), 1u);
    for (int i = 0; i < 4; ++i)
        dat[idAt + static_cast<size_t>(i)] = i == 0 ? 1 : 0;   // the id of /Sessions
    krtest::WriteFile("db.dat", dat);

    CKeyRegistry reg;
    ASSERT_EQ(reg.Open("db"), 1);
    CKeyRegistryKey sessions = reg.OpenKey("/Sessions");
    ASSERT_TRUE(sessions.IsValid());
    EXPECT_FALSE(sessions.OpenSubKey(name.c_str()).IsValid());
    EXPECT_EQ(CKeyRegistry::GetLastError(), 158);
    EXPECT_FALSE(reg.OpenKey(("/Sessions/" + name + "/" + name).c_str()).IsValid());
    Walk walk;
    WalkTree(reg, walk, 20 * kSessions);
    EXPECT_TRUE(walk.ended) << "the walk returned " << walk.names.size() << " names and went on";
    EXPECT_EQ(CKeyRegistry::GetLastError(), 158);
}

// A data file cut inside its first page fails to open (its resources cannot be read); what that
// open left in the engine's buffers must not be taken for the next file opened under the same
// number: an intact database opens after it in the same process, and the damaged one still fails.
TEST_F(DamagedFiles, FailedOpenLeavesNothingForTheNextDatabase)
{
    MakeDatabase();
    krtest::CopyFile("db.dat", "good.dat");
    krtest::CopyFile("db.idx", "good.idx");
    const std::vector<uint8_t> intact = krtest::ReadFile("db.dat");
    for (size_t cut : {128, 131, 134, 138}) {
        SCOPED_TRACE(cut);
        krtest::WriteFile("db.dat", std::vector<uint8_t>(intact.begin(), intact.begin() + static_cast<long>(cut)));
        for (int round = 0; round < 2; ++round) {
            {
                CKeyRegistry damaged;
                EXPECT_EQ(damaged.Open("db"), 0);
                EXPECT_NE(CKeyRegistry::GetLastError(), 0);
            }
            CKeyRegistry good;
            ASSERT_EQ(good.Open("good"), 1) << "last error " << CKeyRegistry::GetLastError();
            LONG port = 0;
            EXPECT_EQ(good.OpenKey(("/Sessions/" + SessionName(kSessions - 1)).c_str()).GetIntValue("Port", port), 1);
            EXPECT_EQ(port, 21);
        }
    }
}

}  // namespace
