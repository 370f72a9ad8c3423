// Records of fixed-length data files: new, release, read, write and the active count, released
// records reused head first, the position and buffer errors, a damaged deleted-record chain that
// must never hand out a live record, and the records of a deleted resource going on the chain.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/kr_engine.h"
#include "kr_test_support.h"

namespace {

using krtest::Le32;

// Record length of the files created here and size of their buffers. Positions step by it: from a
// first record at 128 they run on to 144, 160 and 176.
constexpr uint32_t kLength = 16;

// Each test starts with a running engine and works on file number 0, which Read also assumes.
// Tests that look at or patch the bytes on disk close the file first and reopen it under the same
// number.
class FixedRecords : public krtest::FolderTest {
protected:
    void SetUp() override
    {
        krtest::FolderTest::SetUp();
        ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    }
    // A fixed-length file of 16-byte records without resources: records from 128 on.
    void Create(const char* name)
    {
        ASSERT_EQ(kr::CreateDataFile(0, name, kLength, 0, kr::kFilePermanent | kr::kFileNoResources), 0);
    }
    static std::vector<uint8_t> Record(char fill) { return std::vector<uint8_t>(kLength, static_cast<uint8_t>(fill)); }
    static std::vector<uint8_t> Read(uint32_t position)
    {
        std::vector<uint8_t> b(kLength);
        // EXPECT rather than ASSERT, since a fatal assertion can only return from a void function.
        // A failed read is reported with its position, and the caller still gets a buffer to
        // compare.
        EXPECT_EQ(kr::ReadFixedRecord(0, position, b.data(), kLength), 0) << position;
        return b;
    }
};

TEST_F(FixedRecords, NewReleaseReuseHeadFirstAndCount)
{
    Create("f.dat");
    uint32_t a = kr::NewFixedRecord(0), b = kr::NewFixedRecord(0), c = kr::NewFixedRecord(0);
    EXPECT_EQ(a, 128u);
    EXPECT_EQ(b, 144u);
    EXPECT_EQ(c, 160u);
    EXPECT_EQ(kr::ActiveRecordCount(0), 3);
    ASSERT_EQ(kr::WriteFixedRecord(0, a, Record('a').data()), 0);
    ASSERT_EQ(kr::WriteFixedRecord(0, b, Record('b').data()), 0);
    ASSERT_EQ(kr::WriteFixedRecord(0, c, Record('c').data()), 0);
    EXPECT_EQ(Read(b), Record('b'));

    // Releasing b and then a makes the chain a -> b -> 0, so the two repeated releases below cover
    // both its head and its last record.
    ASSERT_EQ(kr::ReleaseFixedRecord(0, b), 0);
    ASSERT_EQ(kr::ReleaseFixedRecord(0, a), 0);
    EXPECT_EQ(kr::ActiveRecordCount(0), 1);
    EXPECT_EQ(kr::ReleaseFixedRecord(0, a), kr::kErrReleasedTwice) << "the chain head again";
    EXPECT_EQ(kr::ReleaseFixedRecord(0, b), kr::kErrReleasedTwice) << "a record further down the chain";
    EXPECT_EQ(Read(c), Record('c')) << "the live record untouched";

    // Closed and reopened, the chain and the count stay.
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    auto disk = krtest::ReadFile("f.dat");
    EXPECT_EQ(Le32(disk, 100), a) << "the chain's head in the header";
    EXPECT_EQ(Le32(disk, 32), 1u) << "the active count in the header";
    // A released record holds 0xFF in its first byte and the link in the next four, least
    // significant byte first. That takes 5 bytes, which is why the next test expects a record
    // length of 4 to be refused.
    EXPECT_EQ(disk.at(a), 0xFF);
    EXPECT_EQ(Le32(disk, a + 1), b) << "a's link to b";
    ASSERT_EQ(kr::OpenFile(0, "f.dat", kr::kFilePermanent), 0);
    EXPECT_EQ(kr::NewFixedRecord(0), a) << "released last, reused first";
    EXPECT_EQ(kr::NewFixedRecord(0), b);
    // Taking a and b emptied the chain, so this record follows c: 160 + 16 = 176. The count is
    // then c plus three new records.
    EXPECT_EQ(kr::NewFixedRecord(0), 176u) << "the chain used up: the file grows";
    EXPECT_EQ(kr::ActiveRecordCount(0), 4);
    EXPECT_EQ(Read(a), std::vector<uint8_t>(kLength, 0)) << "a reused record starts zeroed";
}

TEST_F(FixedRecords, PositionBufferAndFileErrors)
{
    Create("f.dat");
    uint32_t a = kr::NewFixedRecord(0);
    ASSERT_NE(a, 0u);
    ASSERT_EQ(kr::CreateDataFile(1, "v.dat", 36, 0, kr::kFilePermanent | kr::kFileVariable), 0);
    std::vector<uint8_t> buf(kLength);
    struct Case {
        const char* name;
        int rc;
        int error;
    };
    // The calls run while the array is filled, in the order listed; the loop below only compares.
    // Here a is 128 and the only record, so the records end at 144: 112 is a multiple of 16 but
    // lies before the first record, and a + 16 is already past the last. NewFixedRecord reports
    // failure as 0 and leaves the code to EngineError, so that case turns an unexpected position
    // into -1.
    const Case cases[] = {
        {"read at 0", kr::ReadFixedRecord(0, 0, buf.data(), kLength), kr::kErrReadPosition},
        {"read off the grid", kr::ReadFixedRecord(0, a + 1, buf.data(), kLength), kr::kErrPositionBeyondEnd},
        {"read inside the header", kr::ReadFixedRecord(0, 112, buf.data(), kLength), kr::kErrPositionBeyondEnd},
        {"read beyond the end", kr::ReadFixedRecord(0, a + kLength, buf.data(), kLength), kr::kErrPositionBeyondEnd},
        {"read without a buffer", kr::ReadFixedRecord(0, a, nullptr, kLength), kr::kErrNoBuffer},
        {"read into a short buffer", kr::ReadFixedRecord(0, a, buf.data(), kLength - 1), kr::kErrUsedTooLarge},
        {"write at 0", kr::WriteFixedRecord(0, 0, buf.data()), kr::kErrReadPosition},
        {"write beyond the end", kr::WriteFixedRecord(0, a + kLength, buf.data()), kr::kErrPositionBeyondEnd},
        {"write without a buffer", kr::WriteFixedRecord(0, a, nullptr), kr::kErrNoBuffer},
        {"release at 0", kr::ReleaseFixedRecord(0, 0), kr::kErrReadPosition},
        {"release beyond the end", kr::ReleaseFixedRecord(0, a + kLength), kr::kErrPositionBeyondEnd},
        {"fixed records of a variable-length file", kr::ReleaseFixedRecord(1, a), kr::kErrFileType},
        {"new record in a variable-length file", static_cast<int>(kr::NewFixedRecord(1)) ? -1 : kr::EngineError(), kr::kErrFileType},
        {"a record length below 5", kr::CreateDataFile(2, "t.dat", 4, 0, kr::kFilePermanent), kr::kErrBadStart},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rc, c.error) << c.name;
    EXPECT_EQ(kr::ActiveRecordCount(1), -1);
    EXPECT_EQ(kr::EngineError(), kr::kErrFileType);
    EXPECT_FALSE(krtest::FileExists("t.dat"));
}

// The chain comes from the disk: damaged heads and links give 31 and never a live record.
TEST_F(FixedRecords, DamagedChainNeverHandsOutALiveRecord)
{
    Create("g.dat");
    uint32_t pos[4];
    // The records lie at 128, 144, 160 and 176. Their 'L' bytes show later whether a live record
    // was changed.
    for (auto& p : pos) {
        p = kr::NewFixedRecord(0);
        ASSERT_EQ(kr::WriteFixedRecord(0, p, Record('L').data()), 0);
    }
    ASSERT_EQ(kr::ReleaseFixedRecord(0, pos[0]), 0);
    ASSERT_EQ(kr::ReleaseFixedRecord(0, pos[1]), 0);   // chain: pos[1] -> pos[0] -> 0
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    const auto good = krtest::ReadFile("g.dat");
    // Stores v least significant byte first, as the chain's head and links are kept: 0x7FFF0000
    // becomes 00 00 FF 7F.
    auto setLe32 = [](std::vector<uint8_t>& b, size_t off, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[off + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> patch;
        int handedOut;   // good records handed out before the 31
    };
    // Offset 100 holds the chain's head, and a record's position + 1 its link. With a link to the
    // live pos[3], pos[1] itself is good and goes out first; pos[3] is refused once it is the
    // head. A link beyond the end already stops pos[1]. In the cycle pos[1] and pos[0] go out,
    // then pos[1] comes up again while in use.
    const Case cases[] = {
        {"head is a live record", [&](std::vector<uint8_t>& b) { setLe32(b, 100, pos[2]); }, 0},
        {"head off the record grid", [&](std::vector<uint8_t>& b) { setLe32(b, 100, pos[1] + 3); }, 0},
        {"head beyond the end", [&](std::vector<uint8_t>& b) { setLe32(b, 100, pos[3] + kLength); }, 0},
        {"link to a live record", [&](std::vector<uint8_t>& b) { setLe32(b, pos[1] + 1, pos[3]); }, 1},
        {"link beyond the end", [&](std::vector<uint8_t>& b) { setLe32(b, pos[1] + 1, 0x7FFF0000u); }, 0},
        {"a cycle back to the head", [&](std::vector<uint8_t>& b) { setLe32(b, pos[0] + 1, pos[1]); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = good;
        c.patch(bytes);
        krtest::WriteFile("g.dat", bytes);
        ASSERT_EQ(kr::OpenFile(0, "g.dat", kr::kFilePermanent), 0);
        std::vector<uint32_t> given;
        // Four tries are more than any case expects, so an unnoticed cycle ends in a wrong count
        // instead of an endless loop.
        for (int i = 0; i < 4; ++i) {
            uint32_t p = kr::NewFixedRecord(0);
            if (!p)
                break;
            given.push_back(p);
        }
        EXPECT_EQ(static_cast<int>(given.size()), c.handedOut);
        EXPECT_EQ(kr::EngineError(), kr::kErrDeletedChain);
        for (uint32_t p : given) {
            EXPECT_TRUE(p == pos[0] || p == pos[1]) << "handed out the live record at " << p;
        }
        EXPECT_EQ(Read(pos[2]), Record('L')) << "live records untouched";
        EXPECT_EQ(Read(pos[3]), Record('L'));
        ASSERT_EQ(kr::CloseFile(0, 0), 0);
    }
}

// A resource takes whole records at the end of a fixed-length file; deleting it chains them.
TEST_F(FixedRecords, DeletedResourceReleasesItsRecords)
{
    ASSERT_EQ(kr::CreateDataFile(0, "r.dat", kLength, 0, kr::kFilePermanent), 0);   // with the anchor
    uint32_t before = kr::NewFixedRecord(0);
    ASSERT_NE(before, 0u);
    // An 8-byte head with type and number, 6 bytes for the name with its terminating zero, and 40
    // zero bytes: 54 in all.
    std::vector<uint8_t> body(8 + 6 + 40, 0);
    body[0] = 7;   // type 7, number 1, name "block"
    body[4] = 1;
    memcpy(body.data() + 8, "block", 6);
    uint32_t at = kr::AddResource(0, body.data(), static_cast<uint32_t>(body.size()));
    ASSERT_NE(at, 0u) << kr::EngineError();
    // Rounded up to whole records: (22 + 54 + 15) / 16 = 5, since 76 bytes do not fit into four.
    const uint32_t records = (22 + static_cast<uint32_t>(body.size()) + kLength - 1) / kLength;   // 5
    ASSERT_EQ(kr::DeleteResource(0, 7, 1), 0);
    EXPECT_EQ(kr::ActiveRecordCount(0), 1) << "resource records are not active records";
    // The test i-- > 0 lets an unsigned index run 4, 3, 2, 1, 0 and stop, so the positions
    // expected go from at + 64 down to at.
    for (uint32_t i = records; i-- > 0;)
        EXPECT_EQ(kr::NewFixedRecord(0), at + i * kLength) << "the resource's records, last chained first";
    EXPECT_EQ(kr::NewFixedRecord(0), at + records * kLength) << "then the end of the file";
    EXPECT_EQ(kr::ActiveRecordCount(0), static_cast<long>(records) + 2);
}

}  // namespace
