// Opening or creating a file from a prepared control record: an existing file is opened (498 when
// a new one was asked for), a name that cannot be created is tried once more with its last
// character replaced by "A", and 96 when that fails too.
#include <gtest/gtest.h>

#include <string>

#include "engine/kr_engine.h"
#include "kr_test_support.h"

namespace {

class CreateUnderRecord : public krtest::FolderTest {
protected:
    void SetUp() override
    {
        krtest::FolderTest::SetUp();
        ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    }
};

TEST_F(CreateUnderRecord, OpensCreatesOrTriesTheAName)
{
    kr::FileRecord data;
    data.name = "r.dat";
    data.type = kr::kVariableData;
    data.recordLength = 36;
    data.mode = kr::kFilePermanent;
    ASSERT_EQ(kr::CreateUnderRecord(0, data, true), 0);
    EXPECT_TRUE(krtest::FileExists("r.dat"));
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    EXPECT_EQ(kr::CreateUnderRecord(0, data, true), kr::kErrExistsAskedNew);
    EXPECT_EQ(kr::CloseFile(0, 0), kr::kErrNotOpen);
    ASSERT_EQ(kr::CreateUnderRecord(0, data, false), 0) << "an existing file is opened";
    ASSERT_EQ(kr::CloseFile(0, 0), 0);

    kr::FileRecord index;
    index.name = "r.idx";
    index.type = kr::kIndexFile;
    index.recordLength = 8;
    index.mode = kr::kFilePermanent;
    ASSERT_EQ(kr::CreateUnderRecord(1, index, false), 0);
    EXPECT_EQ(kr::KeyCount(1), 0) << "an index file";
    ASSERT_EQ(kr::CloseFile(1, 0), 0);

    // A name the file system refuses: the "A" form is created instead; a folder that does not
    // exist refuses both.
    kr::FileRecord odd = data;
    odd.name = "odd?";
    ASSERT_EQ(kr::CreateUnderRecord(2, odd, true), 0);
    EXPECT_TRUE(krtest::FileExists("oddA"));
    ASSERT_EQ(kr::CloseFile(2, 0), 0);
    kr::FileRecord nowhere = data;
    nowhere.name = "missing\\x.dat";
    EXPECT_EQ(kr::CreateUnderRecord(3, nowhere, true), kr::kErrCannotCreate);
    EXPECT_EQ(kr::CloseFile(3, 0), kr::kErrNotOpen);
    // Argument errors of the create come back as they are.
    kr::FileRecord bad = data;
    bad.name = "bad.dat";
    bad.recordLength = 0;
    EXPECT_EQ(kr::CreateUnderRecord(4, bad, true), kr::kErrBadStart);
    EXPECT_EQ(kr::CreateUnderRecord(40, data, false), kr::kErrFileNumber);
}

TEST_F(CreateUnderRecord, HeaderValuesCopied)
{
    ASSERT_EQ(kr::CreateDataFile(0, "v.dat", 36, 0, kr::kFilePermanent | kr::kFileVariable), 0);
    uint32_t before[3];
    ASSERT_EQ(kr::CopyHeaderValues(0, before), 0);
    EXPECT_EQ(before[0], 36u);
    uint32_t pos = kr::NewVariableRecord(0, 100);
    ASSERT_NE(pos, 0u);
    uint32_t after[3];
    ASSERT_EQ(kr::CopyHeaderValues(0, after), 0);
    EXPECT_EQ(after[1], pos + 110) << "the logical end after the new record";
    EXPECT_EQ(after[2], before[2] + 1) << "the serial counter";
    EXPECT_EQ(kr::CopyHeaderValues(0, nullptr), kr::kErrNoBuffer);
    EXPECT_EQ(kr::CopyHeaderValues(5, after), kr::kErrNotOpen);
}

}  // namespace
