// Variable-length records of a data file: where new records go, when free space is reused,
// split off and merged, and the errors of bad positions, buffers and damaged headers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/kr_engine.h"
#include "kr_test_support.h"

namespace {

using krtest::Le16;
using krtest::Le32;

// Gives each test a started engine and an empty variable-length data file as file 0. The helpers
// act on m_file, so after Use they work on the new file, while direct calls with 0 still reach the
// fixture's own.
class VariableRecords : public krtest::FolderTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the engine starts and the file is created. A failed
        // ASSERT in SetUp makes googletest skip the test body.
        krtest::FolderTest::SetUp();
        ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
        ASSERT_EQ(kr::CreateDataFile(0, "v.dat", 36, 0, kr::kFilePermanent | kr::kFileVariable), 0);
    }
    // Each case of a table works in a fresh data file of its own, made current by Use.
    void Use(int file)
    {
        // An ASSERT below leaves only this method, not the calling test, which would carry on with
        // a file that was not created.
        m_file = file;
        m_name = "v" + std::to_string(file) + ".dat";
        ASSERT_NE(file, 0) << "file 0 is the fixture's";
        ASSERT_EQ(kr::CreateDataFile(file, m_name.c_str(), 36, 0, kr::kFilePermanent | kr::kFileVariable), 0);
    }
    // Adds a written record and returns its position; 0 is the engine's failure value. The space
    // taken is length + 10, for the header.
    uint32_t Record(uint32_t length, char fill = 'r')
    {
        uint32_t pos = kr::NewVariableRecord(m_file, length);
        EXPECT_NE(pos, 0u);
        std::vector<char> data(length, fill);
        EXPECT_EQ(kr::WriteVariableRecord(m_file, pos, data.data(), length), 0);
        return pos;
    }
    std::vector<uint8_t> Disk()
    {
        // Flushed first, so the bytes read from disk include what the engine still holds in
        // memory.
        EXPECT_EQ(kr::FlushFiles(m_file), 0);
        return krtest::ReadFile(m_name);
    }
    // The logical end of the file, where a record goes when no free piece suits it. It moves with
    // such a record, so tests that compare against it read it beforehand.
    uint32_t End() { return static_cast<uint32_t>(kr::GetFileValue(m_file, 10)); }
    int m_file = 0;
    std::string m_name = "v.dat";
};

TEST_F(VariableRecords, NewRecordTakesItsLengthAndAHeaderAtTheEnd)
{
    uint32_t end = End();
    EXPECT_EQ(end, 128u + 41u) << "the header, then the 41-byte anchor resource";
    uint32_t pos = kr::NewVariableRecord(0, 30);
    EXPECT_EQ(pos, end);
    // 30 data bytes and a 10-byte header: a two-byte mark, the total length at +2 and the used
    // length at +6, four bytes each, with data from +10. The file grows from 169 to 209.
    EXPECT_EQ(End(), end + 40);
    auto disk = Disk();
    EXPECT_EQ(Le16(disk, pos), 0xFAFA);
    EXPECT_EQ(Le32(disk, pos + 2), 40u);
    EXPECT_EQ(Le32(disk, pos + 6), 0u) << "nothing written yet";
    std::string data(30, 'x');
    ASSERT_EQ(kr::WriteVariableRecord(0, pos, data.data(), 30), 0);
    disk = Disk();
    EXPECT_EQ(Le32(disk, pos + 6), 30u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(disk.data()) + pos + 10, 30), data);
    EXPECT_EQ(kr::VariableRecordLength(0, pos), 30u);
}

TEST_F(VariableRecords, FreedNeighboursMergeWhenTheSecondIsFreedFirst)
{
    struct Case {
        const char* name;
        bool secondFirst;
        uint32_t firstPieceTotal;
    };
    // Freeing a record joins it with a free piece after it, not with one before it. With b already
    // free, a becomes 40 + 40 = 80; in the other order a's piece stays at 40.
    const Case cases[] = {{"second freed first: one piece", true, 80}, {"first freed first: two pieces", false, 40}};
    int file = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(file++);
        uint32_t a = Record(30), b = Record(30);
        Record(30);   // keeps b away from the end of the file
        if (c.secondFirst) {
            ASSERT_EQ(kr::ReleaseVariableRecord(m_file, b), 0);
            ASSERT_EQ(kr::ReleaseVariableRecord(m_file, a), 0);
        } else {
            ASSERT_EQ(kr::ReleaseVariableRecord(m_file, a), 0);
            ASSERT_EQ(kr::ReleaseVariableRecord(m_file, b), 0);
        }
        auto disk = Disk();
        EXPECT_EQ(Le16(disk, a), 0xFDFD);
        EXPECT_EQ(Le32(disk, a + 2), c.firstPieceTotal);
        // A record of 70 bytes (80 with its header) fits the merged piece only.
        uint32_t end = End();
        uint32_t pos = kr::NewVariableRecord(m_file, 70);
        // Two separate pieces of 40 cannot hold 80 bytes, so the record goes to the end although
        // enough space is free in total.
        EXPECT_EQ(pos, c.secondFirst ? a : end);
    }
}

TEST_F(VariableRecords, FreePieceReusedOnlyBelowTwiceTheSpaceWanted)
{
    struct Case {
        const char* name;
        uint32_t freedData;   // data length of the record freed (its piece is 10 more)
        bool reused;
    };
    // The new record wants 80 + 10 = 90 bytes, so a piece has to hold at least 90 and less than
    // 180. 200 is refused as too large, 150 and an exact 90 are taken, and 89 is one byte short.
    const Case cases[] = {{"200-byte piece for 90 bytes: kept", 190, false},
                          {"150-byte piece for 90 bytes: reused", 140, true},
                          {"90-byte piece for 90 bytes: reused", 80, true},
                          {"89-byte piece for 90 bytes: too small", 79, false}};
    int file = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(file++);
        uint32_t freed = Record(c.freedData);
        // Keeps the freed piece away from the end of the file.
        Record(10);
        ASSERT_EQ(kr::ReleaseVariableRecord(m_file, freed), 0);
        uint32_t end = End();
        uint32_t pos = kr::NewVariableRecord(m_file, 80);
        EXPECT_EQ(pos, c.reused ? freed : end);
        std::string data(80, 'n');
        ASSERT_EQ(kr::WriteVariableRecord(m_file, pos, data.data(), 80), 0);
    }
}

TEST_F(VariableRecords, ShorterRewriteGivesTheSlackBack)
{
    struct Case {
        const char* name;
        uint32_t rewrite;
        uint32_t keptTotal;   // total length of the record after the rewrite
    };
    // The record starts with a total of 510. Rewriting with 435 needs 445 and leaves 65, which is
    // split off; 440 needs 450 and leaves 60, which stays inside the record.
    const Case cases[] = {{"500 bytes rewritten with 100: 400 freed", 100, 110},
                          {"500 rewritten with 440: 60 bytes of slack kept", 440, 510},
                          {"500 rewritten with 435: 65 bytes freed", 435, 445}};
    int file = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(file++);
        uint32_t pos = Record(500);
        Record(10);
        std::string data(c.rewrite, 's');
        ASSERT_EQ(kr::WriteVariableRecord(m_file, pos, data.data(), c.rewrite), 0);
        auto disk = Disk();
        EXPECT_EQ(Le32(disk, pos + 2), c.keptTotal);
        EXPECT_EQ(Le32(disk, pos + 6), c.rewrite);
        // A total still at 510 means nothing was split off, so there is no free header to look
        // for.
        if (c.keptTotal < 510) {
            EXPECT_EQ(Le16(disk, pos + c.keptTotal), 0xFDFD);
            EXPECT_EQ(Le32(disk, pos + c.keptTotal + 2), 510 - c.keptTotal);
        }
        std::vector<char> back(600);
        // The buffer may be larger than the record; only the rewritten bytes are compared.
        ASSERT_EQ(kr::ReadVariableRecord(m_file, pos, back.data(), 600), 0);
        EXPECT_EQ(std::string(back.data(), c.rewrite), data);
    }
}

TEST_F(VariableRecords, BadPositionsAndBuffersAreErrors)
{
    uint32_t live = Record(50);
    // Space is allocated but never written, so its used length stays 0.
    uint32_t blank = kr::NewVariableRecord(0, 20);
    uint32_t freed = Record(50);
    Record(10);
    ASSERT_EQ(kr::ReleaseVariableRecord(0, freed), 0);
    std::vector<char> buf(100);
    struct Case {
        const char* name;
        int rc;
        int expect;
    };
    // The calls run in order while the table is built, before any result is checked. They share
    // the same records, so each refused call must leave the file unchanged for the rows after it.
    const Case cases[] = {
        {"read at 0", kr::ReadVariableRecord(0, 0, buf.data(), 100), kr::kErrReadPosition},
        {"write at 0", kr::WriteVariableRecord(0, 0, buf.data(), 10), kr::kErrWritePosition},
        {"read without buffer", kr::ReadVariableRecord(0, live, nullptr, 100), kr::kErrNoBuffer},
        {"write without buffer", kr::WriteVariableRecord(0, live, nullptr, 10), kr::kErrNoBuffer},
        {"write beyond the space", kr::WriteVariableRecord(0, live, buf.data(), 51), kr::kErrSpaceTooSmall},
        {"buffer shorter than the record", kr::ReadVariableRecord(0, live, buf.data(), 49), kr::kErrUsedTooLarge},
        {"record never written", kr::ReadVariableRecord(0, blank, buf.data(), 100), kr::kErrUsedZero},
        {"read of free space", kr::ReadVariableRecord(0, freed, buf.data(), 100), kr::kErrNotRecord},
        {"free space freed again", kr::ReleaseVariableRecord(0, freed), kr::kErrNotRecord},
        {"write into indexed free space", kr::WriteVariableRecord(0, freed, buf.data(), 10), kr::kErrNotRecord},
        {"inside a record", kr::ReadVariableRecord(0, live + 3, buf.data(), 100), kr::kErrNotRecord},
        {"beyond the logical end", kr::ReadVariableRecord(0, End() + 100, buf.data(), 100), kr::kErrNotRecord},
        {"length of a free piece", kr::VariableRecordLength(0, freed) == 0 ? kr::EngineError() : 0, kr::kErrNotRecord},
    };
    // For the free piece, a length of 0 is the failure sign and the code comes from EngineError,
    // read straight after that call before another can replace it.
    for (const auto& c : cases)
        EXPECT_EQ(c.rc, c.expect) << c.name;
    ASSERT_EQ(kr::ReadVariableRecord(0, live, buf.data(), 100), 0) << "the live record is untouched";
}

// Damaged headers in a closed file: never read past them, never reuse space that is not free.
TEST_F(VariableRecords, DamagedHeadersAreErrors)
{
    uint32_t live = Record(50);
    uint32_t freed = Record(50);
    Record(10);
    ASSERT_EQ(kr::ReleaseVariableRecord(0, freed), 0);
    // The file is edited only while closed, so the engine cannot write its own copy over the
    // damage.
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    auto bytes = krtest::ReadFile("v.dat");
    // The low two bytes of the total: 60 (3C 00) becomes FFFF, or 65535, in a file of about 300
    // bytes.
    bytes[live + 2] = 0xFF;   // total length far beyond the logical end
    bytes[live + 3] = 0xFF;
    bytes[freed] = 0xFA;      // a free piece that no longer says so
    bytes[freed + 1] = 0xFA;
    krtest::WriteFile("v.dat", bytes);
    ASSERT_EQ(kr::OpenFile(0, "v.dat", kr::kFilePermanent), 0);
    std::vector<char> buf(100);
    EXPECT_EQ(kr::ReadVariableRecord(0, live, buf.data(), 100), kr::kErrNotRecord);
    // 50 bytes and the header need 60, exactly the size of the freed piece, so the engine picks
    // it, finds the wrong mark and fails instead of appending at the end.
    EXPECT_EQ(kr::NewVariableRecord(0, 50), 0u);
    EXPECT_EQ(kr::EngineError(), kr::kErrNotFree);
    char expect[64];
    // The position is printed in hex and followed by a literal x, as the log writes it: 229 gives
    // "pos=e5x".
    snprintf(expect, sizeof expect, "mark=fafax pos=%xx", freed);
    EXPECT_NE(krtest::StatusLogText().find(expect), std::string::npos) << krtest::StatusLogText();
    EXPECT_NE(krtest::StatusLogText().find(": 147"), std::string::npos);
}

}  // namespace
