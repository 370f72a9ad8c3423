// ISAM contexts, key-prefix sets and batch reads: a round trip of each, their errors, and
// contexts gone with the file's close.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/kr_engine.h"
#include "kr_test_support.h"

namespace {

// A record is a 4-byte id, an 8-byte name at offset 4 and dots up to this length, so a read buffer
// of this size holds any record the tests add.
constexpr uint32_t kLength = 24;

// Gives each test six fixed-length records under two indexes, the id as index 0 and the
// upper-cased name as index 1. The read helpers turn each result into a record id, or 0 for none,
// so the tests can compare short lists of numbers. They all read through file 0 and therefore
// share its current record: a read through one index decides where a step through the other
// starts.
class IsamSets : public krtest::FolderTest {
protected:
    void SetUp() override
    {
        krtest::FolderTest::SetUp();
        ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
        ASSERT_EQ(kr::CreateDataFile(0, "s.dat", kLength, 0, kr::kFilePermanent), 0);
        ASSERT_EQ(kr::CreateIndexFile(1, "s.idx", 4, 0, 0, 1, 0, kr::kFilePermanent), 0);
        // The name index becomes file 2, the one Define() names. Its keys are 12 bytes for an
        // 8-byte name because it allows duplicates, and the other 4 bytes are not part of the
        // segment.
        ASSERT_EQ(kr::CreateIndexMember(1, 12, 0, 1, 1), 0);
        Define();
        // Mixed case on purpose: the order the tests expect appears only once the names are
        // upper-cased. As stored, "ABzzzzzz" would sort before "aaxxxxxx".
        const char* names[] = {"abxxxxxx", "ABAxxxxx", "acxxxxxx", "aaxxxxxx", "ABzzzzzz", "abAAAAAA"};
        for (uint32_t id = 1; id <= 6; ++id) {
            std::string r(kLength, '.');
            // The id goes in low byte first, while ById() looks it up high byte first; the id
            // segment's mode 1 turns the bytes round, so that record 2, stored as 2 0 0 0, has the
            // key 0 0 0 2.
            r[0] = static_cast<char>(id);
            r[1] = r[2] = r[3] = 0;
            memcpy(&r[4], names[id - 1], 8);
            ASSERT_NE(kr::AddRecord(0, r.data(), kLength), 0u) << kr::IsamError();
        }
    }
    // Index arguments elsewhere in these tests are places in this list, not file numbers: 0 is
    // file 1 and 1 is file 2. A test that closes and reopens the data file calls this again.
    static void Define()
    {
        std::vector<kr::IsamIndexDef> defs(2);
        defs[0].file = 1;
        defs[0].segments = {{0, 4, 1}};
        defs[1].file = 2;
        defs[1].segments = {{4, 8, 2}};
        ASSERT_EQ(kr::DefineIsamSet(0, defs), 0);
    }
    // The id of the record a read gave, 0 for none.
    static int Id(uint32_t pos, const char* buf) { return pos ? static_cast<unsigned char>(buf[0]) : 0; }
    // Besides giving the id, a successful call makes that record current, and many tests use it
    // for that alone.
    static int ById(uint32_t id)
    {
        char key[4] = {0, 0, 0, static_cast<char>(id)}, buf[kLength];
        return Id(kr::ReadRecord(0, 0, kr::kIsamEqual, key, buf, kLength, nullptr), buf);
    }
    static int Step(int index, kr::IsamRead mode)
    {
        char buf[kLength];
        return Id(kr::ReadRecord(0, index, mode, nullptr, buf, kLength, nullptr), buf);
    }
    static int InSet(kr::IsamRead mode)
    {
        char buf[kLength];
        return Id(kr::ReadInPrefixSet(0, mode, buf, kLength, nullptr), buf);
    }
};

TEST_F(IsamSets, ContextsKeepTheirOwnPosition)
{
    ASSERT_EQ(ById(2), 2);
    // Opening a context takes over the current position but does not select it. Were context 1
    // selected here, the read of record 4 would move it, and its step below would give 5 instead
    // of 3.
    ASSERT_EQ(kr::OpenIsamContext(0, 1), 0);
    ASSERT_EQ(ById(4), 4);
    ASSERT_EQ(kr::OpenIsamContext(0, 2), 0);
    ASSERT_EQ(kr::SelectIsamContext(0, 1), 0);
    EXPECT_EQ(Step(0, kr::kIsamNext), 3) << "context 1 went on from record 2";
    ASSERT_EQ(kr::SelectIsamContext(0, 2), 0);
    EXPECT_EQ(Step(0, kr::kIsamNext), 5) << "context 2 went on from record 4";
    ASSERT_EQ(kr::SelectIsamContext(0, 1), 0);
    EXPECT_EQ(Step(0, kr::kIsamNext), 4) << "context 1 kept record 3";

    struct Case {
        const char* name;
        int rc;
        int error;
    };
    // The calls run while this table is built, from top to bottom, and the loop below only
    // compares results. The order matters: context 1 is still the selected one, and context 2 must
    // be freed before freeing it again can fail.
    const Case cases[] = {
        {"select a context never opened", kr::SelectIsamContext(0, 9), kr::kErrNoContext},
        {"open a number in use", kr::OpenIsamContext(0, 1), kr::kErrContextExists},
        {"a negative number", kr::OpenIsamContext(0, -1), kr::kErrContextNumber},
        {"free the selected context", kr::FreeIsamContext(0, 1), kr::kErrContextSelected},
        {"free another", kr::FreeIsamContext(0, 2), 0},
        {"free it again", kr::FreeIsamContext(0, 2), kr::kErrNoContext},
        {"contexts of an index file", kr::OpenIsamContext(1, 1), kr::kErrFileType},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rc, c.error) << c.name;
    // Frees the selected context as well, which the call for a single context refused above.
    ASSERT_EQ(kr::FreeIsamContexts(0), 0);
    EXPECT_EQ(kr::SelectIsamContext(0, 1), kr::kErrNoContext) << "all freed";

    // A context does not outlive the file's close.
    ASSERT_EQ(kr::OpenIsamContext(0, 3), 0);
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    ASSERT_EQ(kr::OpenFile(0, "s.dat", kr::kFilePermanent), 0);
    Define();
    EXPECT_EQ(kr::SelectIsamContext(0, 3), kr::kErrNoContext);
}

TEST_F(IsamSets, PrefixSetsReturnOnlyTheirRecords)
{
    // Names upper-cased: AAXXXXXX(4) ABAAAAAA(6) ABAXXXXX(2) ABXXXXXX(1) ABZZZZZZ(5) ACXXXXXX(3).
    ASSERT_EQ(kr::SetKeyPrefix(0, 1, "AB", 2), 0);
    std::vector<int> forward, backward;
    for (int id = InSet(kr::kIsamFirst); id; id = InSet(kr::kIsamNext))
        forward.push_back(id);
    // The loop also ends on a failed read, so the error shows that it was the end of the set.
    EXPECT_EQ(kr::IsamError(), kr::kErrNoRecordForKey);
    EXPECT_EQ(forward, (std::vector<int>{6, 2, 1, 5}));
    // A plain step ignores the prefix: from ABZZZZZZ (5), the set's last, it reaches ACXXXXXX (3).
    EXPECT_EQ(Step(1, kr::kIsamNext), 3) << "the set's end left the current record on its last";
    for (int id = InSet(kr::kIsamLast); id; id = InSet(kr::kIsamPrevious))
        backward.push_back(id);
    EXPECT_EQ(backward, (std::vector<int>{5, 1, 2, 6}));

    // From the current record's id: a set of one.
    ASSERT_EQ(ById(3), 3);
    // Four bytes are the whole id key, and ids are unique, so only record 3 matches; record 4,
    // next in the index, is kept out.
    ASSERT_EQ(kr::SetKeyPrefixFromCurrent(0, 0, 4), 0);
    EXPECT_EQ(InSet(kr::kIsamFirst), 3);
    EXPECT_EQ(InSet(kr::kIsamNext), 0);
    // Numbered sets swap in and out, once room is made for them.
    EXPECT_EQ(kr::SelectPrefixSet(0, 1), kr::kErrContextNumber) << "no room set up";
    // Room for two means numbers 0 and 1. Set 0 was in use before this call and keeps its prefix,
    // as the return to it below shows.
    ASSERT_EQ(kr::SetUpPrefixSets(0, 2), 0);
    ASSERT_EQ(kr::SelectPrefixSet(0, 1), 0);
    EXPECT_EQ(InSet(kr::kIsamFirst), 0);
    EXPECT_EQ(kr::IsamError(), kr::kErrNoPrefixSet) << "set 1 has no prefix yet";
    ASSERT_EQ(kr::SetKeyPrefix(0, 1, "AC", 2), 0);
    EXPECT_EQ(InSet(kr::kIsamFirst), 3);
    ASSERT_EQ(kr::SelectPrefixSet(0, 0), 0);
    EXPECT_EQ(InSet(kr::kIsamLast), 3) << "set 0 is the id prefix again";

    struct Case {
        const char* name;
        int rc;
        int error;
    };
    std::string longPrefix(256, 'A');
    // These calls also run in order as the table is built, with set 0 selected and room already
    // set up.
    const Case cases[] = {
        {"prefix over 255 bytes", kr::SetKeyPrefix(0, 1, longPrefix.data(), 256), kr::kErrKeyBuild},
        {"prefix longer than the key value", kr::SetKeyPrefix(0, 0, "ABCDE", 5), kr::kErrKeyBuild},
        {"no such index", kr::SetKeyPrefix(0, 2, "A", 1), kr::kErrKeyBuild},
        {"a negative set number", kr::SelectPrefixSet(0, -2), kr::kErrContextNumber},
        {"a number beyond the room", kr::SelectPrefixSet(0, 2), kr::kErrContextNumber},
        {"room set up a second time", kr::SetUpPrefixSets(0, 4), kr::kErrTableSetUp},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rc, c.error) << c.name;
    ASSERT_EQ(ById(4), 4);
    // Leaves no current record, so there is no key to take a prefix from.
    ASSERT_EQ(kr::DeleteRecord(0), 0);
    EXPECT_EQ(kr::SetKeyPrefixFromCurrent(0, 1, 2), kr::kErrNoCurrent);
}

// A step in a set goes on from a record of the set: from a current record outside it, the
// neighbouring record of the index would be handed out as if it were the set's first or last.
TEST_F(IsamSets, StepFromOutsideTheSetIsRefused)
{
    ASSERT_EQ(kr::SetKeyPrefix(0, 1, "AB", 2), 0);
    struct Case {
        const char* name;
        int current;   // record made current by id first
        kr::IsamRead mode;
        int id;        // what the step gives (0: none)
        int error;
    };
    // Unlike the tables above, this one holds only data; the loop makes the calls. In the first
    // two cases the neighbour, ABZZZZZZ or ABAAAAAA, does belong to the set, and the step is still
    // refused because it starts outside.
    const Case cases[] = {
        {"previous from ACXXXXXX, after the set", 3, kr::kIsamPrevious, 0, kr::kErrNoPrefixSet},
        {"next from AAXXXXXX, before the set", 4, kr::kIsamNext, 0, kr::kErrNoPrefixSet},
        {"next from ABAXXXXX, inside", 2, kr::kIsamNext, 1, 0},
        {"first, from anywhere", 3, kr::kIsamFirst, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ById(static_cast<uint32_t>(c.current)), c.current);
        EXPECT_EQ(InSet(c.mode), c.id);
        EXPECT_EQ(kr::IsamError(), c.error);
    }
    // No set at all.
    ASSERT_EQ(kr::SetUpPrefixSets(0, 2), 0);
    // Set 1 has room but no prefix, which gives the same error as a step from outside a set.
    ASSERT_EQ(kr::SelectPrefixSet(0, 1), 0);
    EXPECT_EQ(InSet(kr::kIsamNext), 0);
    EXPECT_EQ(kr::IsamError(), kr::kErrNoPrefixSet);
}

// A batch by name prefix "AB": four records, read into a buffer that holds two at a time.
TEST_F(IsamSets, BatchesFillBuffersInKeyOrder)
{
    // Checks a filled buffer and returns its ids. A 4-byte count comes first, then for each record
    // an 8-byte head with the length in its second half, then the record padded to a multiple of
    // 4. With 24-byte records the entries start at 4 and 36, and the ids are at 12 and 44.
    auto ids = [](const std::vector<uint8_t>& buf, uint32_t count) {
        std::vector<int> out;
        size_t at = 4;
        EXPECT_EQ(krtest::Le32(buf, 0), count);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t len = krtest::Le32(buf, at + 4);
            EXPECT_EQ(len, kLength);
            out.push_back(buf.at(at + 8));
            at += 8 + (len + 3) / 4 * 4;
        }
        return out;
    };
    // Sets a current record for the step near the end, which must still go on from 3 after all the
    // batch reads.
    ASSERT_EQ(ById(3), 3);
    ASSERT_EQ(kr::StartBatch(0, 1, "AB", 2), 0);
    EXPECT_EQ(kr::StartBatch(0, 1, "AB", 2), kr::kErrBatchRunning);
    std::vector<uint8_t> buf(4 + 2 * (8 + kLength));
    uint32_t count = 0;
    ASSERT_EQ(kr::ReadBatch(0, buf.data(), static_cast<uint32_t>(buf.size()), &count), 0);
    EXPECT_EQ(ids(buf, count), (std::vector<int>{6, 2}));
    // Another batch swapped in and out keeps each one's place, once room is made for them.
    EXPECT_EQ(kr::SelectBatch(0, 1), kr::kErrContextNumber) << "no room set up";
    ASSERT_EQ(kr::SetUpBatches(0, 2), 0);
    EXPECT_EQ(kr::SetUpBatches(0, 2), kr::kErrTableSetUp);
    EXPECT_EQ(kr::SelectBatch(0, 2), kr::kErrContextNumber) << "beyond the room";
    ASSERT_EQ(kr::SelectBatch(0, 1), 0);
    EXPECT_EQ(kr::ReadBatch(0, buf.data(), static_cast<uint32_t>(buf.size()), &count), kr::kErrNoBatch);
    ASSERT_EQ(kr::StartBatch(0, 0, nullptr, 0), 0) << "every record by id";
    ASSERT_EQ(kr::ReadBatch(0, buf.data(), static_cast<uint32_t>(buf.size()), &count), 0);
    EXPECT_EQ(ids(buf, count), (std::vector<int>{1, 2}));
    ASSERT_EQ(kr::SelectBatch(0, 0), 0);
    // One byte short of the count, one head and one record: 35 bytes where 36 are needed.
    std::vector<uint8_t> small(4 + 8 + kLength - 1);
    EXPECT_EQ(kr::ReadBatch(0, small.data(), static_cast<uint32_t>(small.size()), &count), kr::kErrBatchBuffer)
        << "not even one record fits";
    // The refused read used up nothing: the batch goes on with 1 and 5, after the 6 and 2 read
    // before the swap.
    ASSERT_EQ(kr::ReadBatch(0, buf.data(), static_cast<uint32_t>(buf.size()), &count), 0);
    EXPECT_EQ(ids(buf, count), (std::vector<int>{1, 5}));
    EXPECT_EQ(kr::ReadBatch(0, buf.data(), static_cast<uint32_t>(buf.size()), &count), kr::kErrBatchDone);
    EXPECT_EQ(Step(0, kr::kIsamNext), 4) << "batches leave the current record alone";
    // A batch read to its end still has to be ended; only then does a second call find none. It
    // also lets the two starts below fail on their prefix or index rather than on a batch still
    // running.
    ASSERT_EQ(kr::EndBatch(0), 0);
    EXPECT_EQ(kr::EndBatch(0), kr::kErrNoBatch);
    std::string longPrefix(256, 'A');
    EXPECT_EQ(kr::StartBatch(0, 1, longPrefix.data(), 256), kr::kErrBatchPrefix);
    EXPECT_EQ(kr::StartBatch(0, 5, "A", 1), kr::kErrBatchPrefix);
}

}  // namespace
