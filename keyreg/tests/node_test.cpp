// Node mechanics of the engine's B-tree indexes, checked on the bytes of the index file: leaf
// splits, compressed member keys, freed nodes on the free-node list, and damaged nodes that must
// give the engine's error (never a crash, a hang or a read past the node).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kr_checker.h"
#include "engine/kr_engine.h"
#include "kr_test_support.h"

namespace {

using krtest::Le16;
using krtest::Le32;

// The tests compare raw bytes and so depend on this layout: header fields at 36 (logical end), 40
// (root), 44 (first leaf) and 48 (free-node list), with member 1's root at 128 + 40; in a node the
// right link at 0, the left link at 4, the key count at 8, the bytes used at 10, the leaf flag at
// 17 and the entries from 18.
class NodeMechanics : public krtest::FolderTest {
protected:
    void SetUp() override
    {
        // The folder must be current before the engine starts, as the index files and the status
        // log are named without a path.
        krtest::FolderTest::SetUp();
        ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    }
    // The index file as it is on disk now (changes written first).
    std::vector<uint8_t> Disk(int file, const char* name)
    {
        EXPECT_EQ(kr::FlushFiles(file), 0);
        return krtest::ReadFile(name);
    }
};

// Eight upper-case hex digits with leading zeros, so that byte order is also numeric order: 169
// gives "000000A9". The ninth byte of the buffer is for the terminator.
std::string IdKey(uint32_t id)
{
    char text[9];
    snprintf(text, sizeof text, "%08X", id);
    return text;
}

struct SplitCase {
    const char* name;
    bool ascending;     // keys added in order (the 169th at the far end) or the 169th first in order
    int leftCount;      // entries the left leaf keeps
};

// Fills one leaf, adds one more key and compares the file before and after. 169 entries would take
// 2028 bytes, over the 2020 there are. The place of the new key decides the split: at the far end
// 144 stay left and 25 go right, in front it is 85 and 84.
TEST_F(NodeMechanics, The169thIdKeySplitsALeaf)
{
    const SplitCase cases[] = {
        {"added at the far end: the left leaf stays packed", true, 144},
        {"added in front: an even split", false, 85},
    };
    int file = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = "ids" + std::to_string(file) + ".idx";
        ASSERT_EQ(kr::CreateIndexFile(file, name.c_str(), 8, 0, 0, 0, 0, kr::kFilePermanent), 0);
        // 168 keys fill the root leaf: 168 entries of 12 bytes, 2016 of its 2020 bytes.
        for (uint32_t i = 1; i <= 168; ++i)
            ASSERT_EQ(kr::AddKey(file, IdKey(c.ascending ? i : i + 1).c_str(), i * 16, 0), 0);
        auto before = Disk(file, name.c_str());
        uint32_t leaf = Le32(before, 40);
        EXPECT_EQ(Le32(before, 44), leaf) << "the root is the first leaf";
        EXPECT_EQ(before[leaf + 17], 1) << "leaf";
        EXPECT_EQ(Le16(before, leaf + 8), 168);
        EXPECT_EQ(Le16(before, leaf + 10), 2016);

        // The second case began with ids 2 to 169, which left id 1 free to land in front of them.
        ASSERT_EQ(kr::AddKey(file, IdKey(c.ascending ? 169 : 1).c_str(), 169 * 16, 0), 0);
        auto after = Disk(file, name.c_str());
        uint32_t root = Le32(after, 40);
        ASSERT_NE(root, leaf) << "a new root above the split leaf";
        EXPECT_EQ(after[root + 17], 0) << "non-leaf root";
        ASSERT_EQ(Le16(after, root + 8), 2);
        // A root entry is a 4-byte node position followed by an 8-byte key, so the second position
        // is 12 bytes after the first.
        uint32_t left = Le32(after, root + 18), right = Le32(after, root + 18 + 12);
        EXPECT_EQ(left, leaf) << "the old leaf stays on the left";
        EXPECT_EQ(Le16(after, left + 8), c.leftCount);
        EXPECT_EQ(Le16(after, right + 8), 169 - c.leftCount);
        // Separator = last key of the left leaf = its high key; the right leaf inherits 0xFF...
        std::string lastLeft(reinterpret_cast<const char*>(after.data()) + left + 18 + (c.leftCount - 1) * 12 + 4, 8);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.data()) + root + 18 + 4, 8), lastLeft);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.data()) + left + 18 + 2020, 8), lastLeft);
        // The high key follows the 2020 entry bytes, at 18 + 2020 = 2038. With 0xFF in every byte
        // it is above any id key that may be added later.
        EXPECT_EQ(std::vector<uint8_t>(after.begin() + right + 18 + 2020, after.begin() + right + 18 + 2028),
                  std::vector<uint8_t>(8, 0xFF));
        EXPECT_EQ(std::vector<uint8_t>(after.begin() + root + 18 + 16, after.begin() + root + 18 + 24),
                  std::vector<uint8_t>(8, 0xFF)) << "the rightmost non-leaf entry holds the high value";
        EXPECT_EQ(Le32(after, left + 0), right) << "left.right";
        EXPECT_EQ(Le32(after, right + 4), left) << "right.left";
        EXPECT_EQ(kr::KeyCount(file), 169);
        ASSERT_EQ(kr::CloseFile(file, 0), 0);
        auto report = krcheck::CheckIndexFile(name);
        EXPECT_TRUE(report.Ok()) << report.Text();
        ++file;
    }
}

// The key is 14 characters padded with blanks to 248. Compression drops the 234 trailing blanks
// and keeps their number in one byte, so the entry takes 4 + 1 + 14 = 19 bytes instead of 252.
TEST_F(NodeMechanics, MemberKeyStoredWithItsTrailingCount)
{
    ASSERT_EQ(kr::CreateIndexFile(0, "m.idx", 248, kr::kKeyPadCompress, 0, 0, 0, kr::kFilePermanent), 0);
    std::string key = "00000001KSites";
    key.resize(248, ' ');
    ASSERT_EQ(kr::AddKey(0, key.data(), 777, 0), 0);
    auto disk = Disk(0, "m.idx");
    uint32_t leaf = Le32(disk, 40);
    EXPECT_EQ(Le16(disk, leaf + 10), 4 + 1 + 14) << "pointer, trailing count and 14 stored bytes";
    EXPECT_EQ(Le32(disk, leaf + 18), 777u);
    EXPECT_EQ(disk[leaf + 22], 234) << "trailing blanks removed";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(disk.data()) + leaf + 23, 14), "00000001KSites");
    // Expanding it restores the blanks.
    std::vector<uint8_t> out(248);
    EXPECT_EQ(kr::FirstKey(0, out.data()), 777u);
    EXPECT_EQ(std::string(out.begin(), out.end()), key);
}

// Deletes exactly the keys of the second leaf, then follows the emptied node onto the free list
// and back into use. A leaf takes at most 168 of these keys, so 400 of them need at least three
// leaves.
TEST_F(NodeMechanics, EmptiedLeafIsFreedAndChained)
{
    ASSERT_EQ(kr::CreateIndexFile(0, "f.idx", 8, 0, 0, 0, 0, kr::kFilePermanent), 0);
    for (uint32_t i = 1; i <= 400; ++i)
        ASSERT_EQ(kr::AddKey(0, IdKey(i).c_str(), i, 0), 0);
    auto disk = Disk(0, "f.idx");
    uint32_t first = Le32(disk, 44);
    uint32_t middle = Le32(disk, first);
    uint32_t last = Le32(disk, middle);
    ASSERT_NE(middle, 0u);
    ASSERT_NE(last, 0u);
    // Ids run from 1 without gaps, so the leaf counts give the id range of the middle leaf. With
    // 144 keys in each of the first two leaves, from is 145 and to is 288.
    uint32_t from = Le16(disk, first + 8) + 1, to = from + Le16(disk, middle + 8) - 1;
    for (uint32_t i = from; i <= to; ++i)
        ASSERT_EQ(kr::DeleteIndexKey(0, IdKey(i).c_str(), i), 0);
    disk = Disk(0, "f.idx");
    EXPECT_EQ(Le32(disk, 48), middle) << "head of the free-node list";
    // A freed node's links change their meaning: the left one holds the freed mark, the right one
    // the next free node, with 0 at the end.
    EXPECT_EQ(Le32(disk, middle + 4), 0xFFFFFFFFu) << "marked freed";
    EXPECT_EQ(Le32(disk, middle + 0), 0u) << "end of the free list";
    EXPECT_EQ(Le16(disk, middle + 8), 0);
    EXPECT_EQ(Le32(disk, first + 0), last) << "the neighbours skip it";
    EXPECT_EQ(Le32(disk, last + 4), first);
    EXPECT_EQ(Le16(disk, Le32(disk, 40) + 8), 2) << "its entry left the root";
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    auto report = krcheck::CheckIndexFile("f.idx");
    EXPECT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(report.freeNodes, 1u);

    // The next split takes the freed node back.
    ASSERT_EQ(kr::OpenFile(0, "f.idx", kr::kFilePermanent), 0);
    // These 300 ids sort after all the present ones and are more than the 168 a leaf takes, so at
    // least one split must ask for a node.
    for (uint32_t i = 401; i <= 700; ++i)
        ASSERT_EQ(kr::AddKey(0, IdKey(i).c_str(), i, 0), 0);
    disk = Disk(0, "f.idx");
    EXPECT_EQ(Le32(disk, 48), 0u) << "the free list is used up";
    EXPECT_NE(Le32(disk, middle + 4), 0xFFFFFFFFu) << "the node is a leaf again";
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    report = krcheck::CheckIndexFile("f.idx");
    EXPECT_TRUE(report.Ok()) << report.Text();
}

// A free-node list whose head is a live node: the split that needs a node fails with 25, says so in
// the status log, and the insertion is taken back.
TEST_F(NodeMechanics, CorruptFreeListStopsASplit)
{
    ASSERT_EQ(kr::CreateIndexFile(0, "l.idx", 8, 0, 0, 0, 0, kr::kFilePermanent), 0);
    // This fills the root leaf, so the next key cannot go in without a split, and the split needs
    // a new node.
    for (uint32_t i = 1; i <= 168; ++i)
        ASSERT_EQ(kr::AddKey(0, IdKey(i).c_str(), i, 0), 0);
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    auto bytes = krtest::ReadFile("l.idx");
    uint32_t root = Le32(bytes, 40);
    for (int i = 0; i < 4; ++i)
        bytes[48 + static_cast<size_t>(i)] = static_cast<uint8_t>(root >> (8 * i));
    krtest::WriteFile("l.idx", bytes);
    ASSERT_EQ(kr::OpenFile(0, "l.idx", kr::kFilePermanent), 0);
    EXPECT_EQ(kr::AddKey(0, IdKey(169).c_str(), 169, 0), kr::kErrFreeList);
    char expect[64];
    snprintf(expect, sizeof expect, "KLNK_ERR: pos=%xx predsr=0x", root);
    EXPECT_NE(krtest::StatusLogText().find(expect), std::string::npos) << krtest::StatusLogText();
    // The failed split must leave the leaf as it was: the new key is absent (position 0), the last
    // old key keeps its position and the count is unchanged.
    EXPECT_EQ(kr::FindKey(0, IdKey(169).c_str()), 0u) << "the insertion was taken back";
    EXPECT_EQ(kr::FindKey(0, IdKey(168).c_str()), 168u);
    EXPECT_EQ(kr::KeyCount(0), 168);
}

// Damaged index files: each case patches a closed, well-formed file and expects the operation's
// engine error, with the status log telling what was found.
struct DamageCase {
    const char* name;
    void (*patch)(std::vector<uint8_t>& idx);
    int error;
    const char* logged;   // text expected in the status log ("" for none)
};

void SetLe32(std::vector<uint8_t>& b, size_t off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[off + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Some values the patches produce: the key count becomes 0x7FFF = 32767; member 1's only entry
// takes 4 + 1 + 13 = 18 bytes while the node then claims 21; a trailing count of 250 exceeds the
// 248-byte key; and the second id key turns into "90000002", above the "00000003" that follows it.
const DamageCase kDamage[] = {
    {"root of member 0 is a node of member 1", [](std::vector<uint8_t>& b) { SetLe32(b, 40, Le32(b, 128 + 40)); },
     kr::kErrNodeMember, "km=0 bm=1"},
    {"root beyond the logical end", [](std::vector<uint8_t>& b) { SetLe32(b, 40, Le32(b, 36)); },
     kr::kErrNodeBeyondEnd, "node exceeds logical index EOF"},
    {"root not on a node boundary", [](std::vector<uint8_t>& b) { SetLe32(b, 40, Le32(b, 40) + 5); },
     kr::kErrNodeBeyondEnd, "node exceeds logical index EOF"},
    {"key count above the node's limit", [](std::vector<uint8_t>& b) { b[Le32(b, 40) + 8] = 0xFF; b[Le32(b, 40) + 9] = 0x7F; },
     234, "Unexpected internal Pelion(R) error #234"},
    {"bytes used disagree with the entries", [](std::vector<uint8_t>& b) { b[Le32(b, 128 + 40) + 10] += 3; },
     234, "error #234"},
    {"trailing count longer than the key", [](std::vector<uint8_t>& b) { b[Le32(b, 128 + 40) + 18 + 4] = 250; },
     234, "error #234"},
    {"leaf chain loops on itself", [](std::vector<uint8_t>& b) {
         // A find sees a high key below its target and moves right, into the same node again. The
         // expected 247 shows that the walk is ended with an error instead of going round for
         // ever.
         uint32_t leaf = Le32(b, 40);
         memset(b.data() + leaf + 8, 0, 4);           // an empty leaf (count and bytes used 0)
         memset(b.data() + leaf + 18 + 2020, 0, 8);   // whose high key is below every key
         SetLe32(b, leaf, leaf);                      // and whose right link is itself
     },
     247, "error #247"},
    {"root is a freed node: every descent restarts", [](std::vector<uint8_t>& b) { SetLe32(b, Le32(b, 40) + 4, 0xFFFFFFFFu); },
     kr::kErrFatalDescent, "catastrophic end: module 121 line 214 file 0 pos 1000x err 57"},
    {"a leaf's keys out of order", [](std::vector<uint8_t>& b) { b[Le32(b, 40) + 18 + 12 + 4] = '9'; },
     250, "error #250"},
    {"a leaf key above the leaf's high key", [](std::vector<uint8_t>& b) {
         uint32_t leaf = Le32(b, 40);
         memset(b.data() + leaf + 18 + 2020, '0', 8);   // high key "00000000"
     },
     250, "error #250"},
};

// Builds a new two-member index for each case, patches it while it is closed, then runs three
// finds. Member 0 holds 20 ids in one leaf and member 1 a single compressed key, so both roots are
// leaves and the patches can reach entries straight from them.
TEST_F(NodeMechanics, DamagedNodesGiveErrors)
{
    for (const auto& c : kDamage) {
        SCOPED_TRACE(c.name);
        // Text logged by an earlier case could otherwise satisfy the search below.
        remove("PLSTATUS.QDS");
        remove("d.idx");
        ASSERT_EQ(kr::CreateIndexFile(0, "d.idx", 8, 0, 0, 1, 0, kr::kFilePermanent), 0);
        ASSERT_EQ(kr::CreateIndexMember(0, 248, kr::kKeyPadCompress, 0, 1), 0);
        std::string member = "00000001KName";
        member.resize(248, ' ');
        for (uint32_t i = 1; i <= 20; ++i)
            ASSERT_EQ(kr::AddKey(0, IdKey(i).c_str(), i, 0), 0);
        ASSERT_EQ(kr::AddKey(1, member.data(), 99, 0), 0);
        ASSERT_EQ(kr::CloseFile(0, 0), 0);
        auto bytes = krtest::ReadFile("d.idx");
        c.patch(bytes);
        krtest::WriteFile("d.idx", bytes);

        ASSERT_EQ(kr::OpenFile(0, "d.idx", kr::kFilePermanent), 0);
        // Id 5 is in the index, while 0x7FFFFFFF is above all twenty ids and takes the search past
        // the last entry. Damage to member 1 alone shows only in the third find.
        std::string probe = IdKey(5), high = IdKey(0x7FFFFFFF);
        uint32_t a = kr::FindKey(0, probe.c_str());
        int e1 = kr::EngineError();
        uint32_t b = kr::FindKey(0, high.c_str());
        int e2 = kr::EngineError();
        uint32_t m = kr::FindKey(1, member.data());
        int e3 = kr::EngineError();
        // The first find that fails decides, so results of 0, 0 and 234 give 234, and errors after
        // the first are not compared.
        int err = e1 ? e1 : (e2 ? e2 : e3);
        EXPECT_EQ(err, c.error) << "positions " << a << " " << b << " " << m;
        if (*c.logged) {
            EXPECT_NE(krtest::StatusLogText().find(c.logged), std::string::npos) << krtest::StatusLogText();
        }
        kr::CloseFile(0, 0);
    }
}

}  // namespace
