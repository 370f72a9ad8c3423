// Format-level tests of the session database: the exact bytes of a fresh file pair and of the
// records and keys the tree writes, read straight from the files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_registry.h"
#include "kr_checker.h"
#include "kr_test_support.h"

namespace {

using krtest::Le16;
using krtest::Le32;

// Creates small databases through the registry, closes them, and compares the raw bytes of the
// .dat and .idx files with values worked out by hand. One test walks a fresh pair from header to
// last index leaf; the other checks how names, integers and empty texts are encoded. The expected
// bytes are little-endian and come from the small builders below, while the consistency checker
// gives a second reading of the same files. Each test has to let its registry go out of scope
// before it reads, since the clean close settles the update marks and the close time.
class RegistryFormat : public krtest::FolderTest {};

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

// The range is not checked, so the caller must already know that off + n lies within b; the size
// assertions at the top of the first test serve that purpose.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t off, size_t n)
{
    return std::vector<uint8_t>(b.begin() + static_cast<long>(off), b.begin() + static_cast<long>(off + n));
}

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST_F(RegistryFormat, FreshPairHeadersAnchorsRecordsAndKeys)
{
    {
        CKeyRegistry reg;
        ASSERT_EQ(reg.Create("db"), 1) << CKeyRegistry::GetLastError();
    }
    auto dat = krtest::ReadFile("db.dat");
    auto idx = krtest::ReadFile("db.idx");
    // These are fatal because the slices below reach this far: the counter record ends at 189 + 35
    // = 224, and the index holds four 2048-byte blocks (headers, anchor, member leaf, id leaf),
    // 8192 bytes in total.
    ASSERT_GE(dat.size(), 224u);
    ASSERT_GE(idx.size(), 8192u);

    // Data file header.
    EXPECT_EQ(Le16(dat, 0), 129);
    EXPECT_EQ(dat[2], 2) << "variable-length data file";
    EXPECT_EQ(dat[3], 0) << "update mark after a clean close";
    EXPECT_EQ(Le16(dat, 4), 36) << "record length";
    EXPECT_EQ(Le32(dat, 12), 2048u) << "node size";
    EXPECT_EQ(Le32(dat, 16), 0u) << "extension size";
    EXPECT_EQ(Le32(dat, 20), 6u) << "creation mode";
    EXPECT_EQ(Le32(dat, 36), 224u) << "logical end";
    EXPECT_EQ(Le32(dat, 56), 128u) << "resource anchor";
    EXPECT_EQ(Le32(dat, 64), 0u) << "free-space index is empty";
    EXPECT_EQ(Le32(dat, 60), static_cast<uint32_t>(krtest::FixedClock())) << "close time";

    // Anchor resource: a 31-byte record (41 with its header) at 128, linked to itself.
    EXPECT_EQ(Slice(dat, 128, 10), Bytes({0xFA, 0xFA, 41, 0, 0, 0, 31, 0, 0, 0}));
    EXPECT_EQ(Le16(dat, 138), 0xFEFE);
    EXPECT_EQ(Le32(dat, 140), 31u) << "space";
    EXPECT_EQ(Le32(dat, 144), 9u) << "body length";
    EXPECT_EQ(Le32(dat, 152), 128u) << "next";
    EXPECT_EQ(Le32(dat, 156), 128u) << "previous";
    EXPECT_EQ(Slice(dat, 160, 9), std::vector<uint8_t>(9, 0));

    // Root record at 169 and the counter record after it.
    EXPECT_EQ(Slice(dat, 169, 20),
              Bytes({0xFA, 0xFA, 20, 0, 0, 0, 10, 0, 0, 0, 'K', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}));
    // The body is kind 'I', four bytes of parent id 0, the 15-character name, its terminating zero
    // and a four-byte value: 1 + 4 + 15 + 1 + 4 = 25, or 35 with the record header.
    std::vector<uint8_t> counter = Bytes({0xFA, 0xFA, 35, 0, 0, 0, 25, 0, 0, 0, 'I', 0, 0, 0, 0});
    for (char c : std::string("_.Next Id Value"))
        counter.push_back(static_cast<uint8_t>(c));
    // The first zero ends the name; the other four bytes are the value 1, the id the next created
    // key will get.
    for (int v : {0, 1, 0, 0, 0})
        counter.push_back(static_cast<uint8_t>(v));
    EXPECT_EQ(Slice(dat, 189, 35), counter);

    // Index file: host header (id index) and the member header at 128.
    EXPECT_EQ(Le16(idx, 0), 129);
    EXPECT_EQ(idx[2], 1) << "index file";
    EXPECT_EQ(idx[3], 0) << "update mark";
    EXPECT_EQ(Le16(idx, 4), 8) << "id key length";
    EXPECT_EQ(idx[6], 0) << "key type";
    EXPECT_EQ(idx[7], 0) << "unique";
    EXPECT_EQ(idx[8], ' ') << "pad byte";
    EXPECT_EQ(idx[9], 1) << "one further member";
    EXPECT_EQ(Le32(idx, 36), 8192u) << "logical end";
    EXPECT_EQ(Le32(idx, 40), 6144u) << "id index root";
    EXPECT_EQ(Le32(idx, 44), 6144u) << "id index first leaf";
    EXPECT_EQ(Le32(idx, 48), 0u) << "no freed nodes";
    // Only the root has an id entry. The counter is a value, so it appears in the member index
    // alone, which is why that index counts two keys.
    EXPECT_EQ(Le32(idx, 52), 1u) << "id keys";
    EXPECT_EQ(Le32(idx, 56), 2048u) << "resource anchor";
    EXPECT_EQ(Le16(idx, 128), 129);
    EXPECT_EQ(idx[128 + 2], 1);
    // A member key is eight digits of parent id, one kind letter and 239 bytes of name: 8 + 1 +
    // 239 = 248.
    EXPECT_EQ(Le16(idx, 128 + 4), 248) << "member key length";
    EXPECT_EQ(idx[128 + 6], 8) << "trailing-pad compression";
    EXPECT_EQ(idx[128 + 10], 1) << "member number";
    EXPECT_EQ(Le32(idx, 128 + 40), 4096u) << "member index root";
    EXPECT_EQ(Le32(idx, 128 + 52), 2u) << "member keys";

    // The anchor takes the first node.
    EXPECT_EQ(Le16(idx, 2048), 0xFEFE);
    EXPECT_EQ(Le32(idx, 2048 + 2), 2048u) << "one whole node";
    EXPECT_EQ(Le32(idx, 2048 + 14), 2048u);

    // Member index root leaf: the counter's key (24 stored bytes, 224 blanks cut), then the root's.
    const size_t m = 4096;
    EXPECT_EQ(Le32(idx, m + 0), 0u);
    EXPECT_EQ(Le32(idx, m + 4), 0u);
    EXPECT_EQ(Le16(idx, m + 8), 2);
    // Each entry is a four-byte record position, a count of cut blanks and the remaining key
    // bytes: 4 + 1 + 24 = 29 for the counter and 4 + 1 + 9 = 14 for the root, 43 together.
    EXPECT_EQ(Le16(idx, m + 10), 43) << "bytes used";
    EXPECT_EQ(idx[m + 16], 1) << "member number";
    EXPECT_EQ(idx[m + 17], 1) << "leaf";
    std::vector<uint8_t> entries = Bytes({189, 0, 0, 0, 224});
    for (uint8_t c : Text("00000000I_.Next Id Value"))
        entries.push_back(c);
    // The root's parent is 0xFFFFFFFF and its name is empty, so only nine key bytes remain and 248
    // - 9 = 239 blanks are cut. It sorts after the counter because 'F' is greater than '0'.
    for (int v : {169, 0, 0, 0, 239})
        entries.push_back(static_cast<uint8_t>(v));
    for (uint8_t c : Text("FFFFFFFFK"))
        entries.push_back(c);
    EXPECT_EQ(Slice(idx, m + 18, 43), entries);
    EXPECT_EQ(Slice(idx, m + 18 + 1775, 248), std::vector<uint8_t>(248, 0xFF)) << "high key";

    // Id index root leaf: one entry, the root record's position and eight zeros.
    const size_t i = 6144;
    EXPECT_EQ(Le16(idx, i + 8), 1);
    // Id entries carry no count byte: four bytes of position plus the eight-byte key make 12.
    EXPECT_EQ(Le16(idx, i + 10), 12);
    EXPECT_EQ(idx[i + 16], 0);
    EXPECT_EQ(idx[i + 17], 1);
    std::vector<uint8_t> idEntry = Bytes({169, 0, 0, 0});
    for (uint8_t c : Text("00000000"))
        idEntry.push_back(c);
    EXPECT_EQ(Slice(idx, i + 18, 12), idEntry);
    EXPECT_EQ(Slice(idx, i + 18 + 2020, 8), std::vector<uint8_t>(8, 0xFF)) << "high key";

    auto report = krcheck::CheckDatabase("db");
    EXPECT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(report.records.size(), 2u) << "the root and the counter";
    EXPECT_EQ(report.memberKeys, 2u);
    EXPECT_EQ(report.idKeys, 1u);
}

// The key encodings: a member key with its trailing blanks compressed, an integer of -1 and an
// empty text, read back from the files.
TEST_F(RegistryFormat, RecordAndKeyEncodings)
{
    {
        CKeyRegistry reg;
        ASSERT_EQ(reg.Create("db"), 1);
        CKeyRegistryKey sites = reg.CreateKey("FTP Sites");
        ASSERT_TRUE(sites.IsValid());
        EXPECT_EQ(sites.GetId(), 1u);
        ASSERT_TRUE(sites.SetIntValue("Is Folder", 1));
        CKeyRegistryKey child = sites.CreateKey("Sites");
        ASSERT_TRUE(child.IsValid());
        EXPECT_EQ(child.GetId(), 2u);
        ASSERT_TRUE(child.SetIntValue("minus", -1));
        ASSERT_TRUE(child.SetStringValue("empty", ""));
    }
    auto report = krcheck::CheckDatabase("db");
    ASSERT_TRUE(report.Ok()) << report.Text();
    auto dat = krtest::ReadFile("db.dat");
    auto idx = krtest::ReadFile("db.idx");

    struct Expect {
        const char* name;
        char kind;
        std::vector<uint8_t> data;
    };
    // A key record ends with its own id, here 2, where an integer record has its value and a text
    // record its text.
    std::vector<uint8_t> sitesRecord = Bytes({'K', 1, 0, 0, 0, 'S', 'i', 't', 'e', 's', 0, 2, 0, 0, 0});
    std::vector<uint8_t> minusRecord = Bytes({'I', 2, 0, 0, 0, 'm', 'i', 'n', 'u', 's', 0, 0xFF, 0xFF, 0xFF, 0xFF});
    // The two closing zeros are separate: one ends the name, the other is the terminator of the
    // empty text.
    std::vector<uint8_t> emptyRecord = Bytes({'S', 2, 0, 0, 0, 'e', 'm', 'p', 't', 'y', 0, 0});
    const Expect cases[] = {{"Sites", 'K', sitesRecord}, {"minus", 'I', minusRecord}, {"empty", 'S', emptyRecord}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool found = false;
        for (const auto& [pos, rec] : report.records) {
            // Record positions are not fixed by this test, so each record is found by name and
            // kind through the checker's report and its bytes are then read at that position.
            if (rec.name != c.name || rec.kind != c.kind)
                continue;
            found = true;
            EXPECT_EQ(Le32(dat, pos + 6), c.data.size()) << "used length";
            EXPECT_EQ(Slice(dat, pos + 10, c.data.size()), c.data);
        }
        EXPECT_TRUE(found);
    }

    // The member key of "Sites" under id 1 as the member index stores it: pointer, trailing count
    // 234, then "00000001KSites".
    std::vector<uint8_t> stored = Text("00000001KSites");
    // The key has 8 + 1 + 5 = 14 bytes, so 248 - 14 = 234 blanks are cut. The search starts at
    // this count byte and leaves out the record position in front of it.
    stored.insert(stored.begin(), 234);
    auto it = std::search(idx.begin(), idx.end(), stored.begin(), stored.end());
    ASSERT_NE(it, idx.end()) << "compressed member key of Sites";
    // The root counts as a key, next to "FTP Sites" and "Sites".
    EXPECT_EQ(report.keys, 3u);
    EXPECT_EQ(report.values, 4u) << "the counter, Is Folder, minus, empty";
}

}  // namespace
