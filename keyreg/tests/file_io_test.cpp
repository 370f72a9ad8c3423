// Entry points of the file layer: reopening a file that gave up its handle, positioned I/O of
// caller bytes (lengths, the warning of a write of 2 GB or more), streams opened with the handle
// economy, and the schema header bytes behind the per-file values.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/kr_engine.h"
#include "engine/kr_os.h"
#include "kr_test_support.h"

namespace {

// Checks the engine's results against what can be seen from outside it: handle counts, the status
// log and bytes on disk. The fixture starts the engine; each test then creates its own files under
// numbers it picks, and later calls name a file by that number alone. Files made without
// kFilePermanent take part in the handle economy, so the handle tests use those and the others use
// permanent ones. Steps build on each other within a test, since a moved file, an armed fault or a
// closed number changes what the next call returns.
class FileIo : public krtest::FolderTest {
protected:
    // A failed ASSERT here makes gtest skip the test body, so the tests can rely on a running
    // engine.
    void SetUp() override
    {
        krtest::FolderTest::SetUp();
        ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    }
};

TEST_F(FileIo, ReopenTakesBackAGivenUpHandleOrSays38)
{
    // With room for one non-permanent handle, creating b.dat must take the handle of a.dat.
    kr::SetHandleLimit(1);
    ASSERT_EQ(kr::CreateDataFile(0, "a.dat", 36, 0, kr::kFileVariable), 0);
    ASSERT_EQ(kr::CreateDataFile(1, "b.dat", 36, 0, kr::kFileVariable), 0);   // a gives up its handle
    EXPECT_EQ(krtest::NonPermanentHandles(), 1);
    ASSERT_TRUE(MoveFileA("a.dat", "away.dat")) << "a's handle is closed, so it can be moved";
    EXPECT_EQ(kr::ReopenFile(0), kr::kErrReopen);
    EXPECT_NE(kr::NewVariableRecord(0, 10), 0u) << "its cached pages need no handle";
    EXPECT_EQ(kr::FlushFiles(0), kr::kErrHandleReopen) << "writing them out reopens implicitly: 49";
    ASSERT_TRUE(MoveFileA("away.dat", "a.dat"));
    EXPECT_EQ(kr::ReopenFile(0), 0);
    EXPECT_EQ(kr::ReopenFile(0), 0) << "an open handle is left as it is";
    // The pages that failed to go out with 49 are still pending, and this flush succeeds now that
    // the file is back under its name.
    EXPECT_EQ(kr::FlushFiles(0), 0);
    EXPECT_EQ(kr::ReopenFile(5), kr::kErrNotOpen);
}

TEST_F(FileIo, RecordIoLengths)
{
    ASSERT_EQ(kr::CreateDataFile(0, "f.dat", 16, 0, kr::kFilePermanent | kr::kFileNoResources), 0);
    uint32_t pos = kr::NewFixedRecord(0);
    ASSERT_NE(pos, 0u);
    std::string out = "sixteen bytes ok", in(16, '?');
    // The text is exactly 16 bytes, the record length given at creation, so length 0 moves all of
    // it.
    ASSERT_EQ(kr::ReadWriteRecord(1, 0, pos, out.data(), 0), 0) << "length 0: the record length";
    ASSERT_EQ(kr::ReadWriteRecord(0, 0, pos, in.data(), 0), 0);
    EXPECT_EQ(in, out);
    struct Case {
        const char* name;
        int64_t length;
        void* buffer;
        int error;
    };
    // All three must be refused before any byte moves: the buffer holds only 16. 0x100000000 is
    // one more than 32 bits can hold, and the null buffer comes with the valid length 0, so the
    // buffer alone is at fault.
    const Case cases[] = {
        {"negative length", -1, in.data(), kr::kErrNegativeLength},
        {"4 GiB", 0x100000000ll, in.data(), kr::kErrLengthOverflow},
        {"no buffer", 0, nullptr, kr::kErrNoBuffer},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kr::ReadWriteRecord(1, 0, pos, c.buffer, c.length), c.error) << c.name;
    EXPECT_EQ(kr::ReadWriteRecord(0, 7, pos, in.data(), 0), kr::kErrNotOpen);
}

// A write of 2 GB or more is logged before it is tried (the primitive fails it at once here, so
// the small buffer is never read).
TEST_F(FileIo, WriteOf2GbIsLogged)
{
    ASSERT_EQ(kr::CreateIndexFile(0, "i.idx", 8, 0, 0, 0, 0, kr::kFilePermanent), 0);
    char small[16] = {};
    // Armed after the file is created, so that the creation's own writes don't use up the single
    // failure.
    kr::os::ArmFaults({0, 1, false});
    EXPECT_EQ(kr::ReadWriteRecord(1, 0, 4096, small, 0x80000000ll), kr::kErrWrite);
    kr::os::DisarmFaults();
    EXPECT_NE(krtest::StatusLogText().find("Warning: write size request > 2GB"), std::string::npos)
        << krtest::StatusLogText();
    EXPECT_NE(krtest::StatusLogText().find("i.idx"), std::string::npos);
    ASSERT_EQ(kr::ReadWriteRecord(1, 0, 4096, small, 16), 0);
    // The search restarts 3 characters past the first "2GB", the length of that text, so only a
    // second warning would be found.
    EXPECT_EQ(krtest::StatusLogText().find("2GB", krtest::StatusLogText().find("2GB") + 3), std::string::npos)
        << "a small write is not logged";
}

TEST_F(FileIo, StreamsGiveUpHandlesBetweenAttempts)
{
    // A limit of 10 keeps both files' handles open, so a drop in the count can only come from
    // OpenStream.
    kr::SetHandleLimit(10);
    ASSERT_EQ(kr::CreateDataFile(0, "a.dat", 36, 0, kr::kFileVariable), 0);
    ASSERT_EQ(kr::CreateDataFile(1, "b.dat", 36, 0, kr::kFileVariable), 0);
    EXPECT_EQ(krtest::NonPermanentHandles(), 2);
    FILE* f = kr::OpenStream("a.dat", "rb", 0);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(krtest::NonPermanentHandles(), 2) << "the first attempt succeeded";
    // The folder doesn't exist, so both attempts fail; the last argument is the number of retries,
    // here 1, and the count goes from 2 to 1.
    EXPECT_EQ(kr::OpenStream("missing\\x.txt", "rb", 1), nullptr);
    EXPECT_EQ(krtest::NonPermanentHandles(), 1) << "one handle given up between the two attempts";
    EXPECT_EQ(kr::OpenStream(nullptr, "rb", 3), nullptr);
    EXPECT_NE(kr::NewVariableRecord(0, 10), 0u) << "a file that gave up its handle still works";
}

TEST_F(FileIo, SchemaHeaderBytesBehindTheFileValues)
{
    ASSERT_EQ(kr::CreateDataFile(0, "d.dat", 36, 0, kr::kFilePermanent | kr::kFileVariable), 0);
    ASSERT_EQ(kr::CreateIndexFile(1, "i.idx", 8, 0, 0, 0, 0, kr::kFilePermanent), 0);
    EXPECT_EQ(kr::GetFileValue(0, 15), 0) << "defaults without a schema";
    EXPECT_EQ(kr::GetFileValue(0, 16), 32);
    EXPECT_EQ(kr::GetFileValue(0, 21), 4);
    // Values are set and read under different selectors: 18 sets what 15 returns, and 17 sets what
    // 21 returns.
    ASSERT_EQ(kr::SetFileValue(0, 18, 3, 0), 0);
    ASSERT_EQ(kr::SetFileValue(0, 17, 8, 0), 0);
    // Round one reads the values just set, round two reads them after a close and reopen, which
    // shows they came back from the file.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(kr::GetFileValue(0, 15), 3) << "schema byte 0";
        EXPECT_EQ(kr::GetFileValue(0, 21), 8) << "schema byte 1";
        EXPECT_EQ(kr::GetFileValue(0, 16), ' ');
        ASSERT_EQ(kr::CloseFile(0, 0), 0);
        auto disk = krtest::ReadFile("d.dat");
        // The value set by selector 17 lies at offset 120 and the one set by 18 at 121.
        EXPECT_EQ(disk.at(120), 8);
        EXPECT_EQ(disk.at(121), 3);
        ASSERT_EQ(kr::OpenFile(0, "d.dat", kr::kFilePermanent), 0);
    }
    EXPECT_EQ(kr::SetFileValue(1, 17, 1, 0), kr::kErrFileType) << "an index has no schema";
    EXPECT_EQ(kr::SetFileValue(0, 19, 1, 0), kr::kErrBadSelector);
}

}  // namespace
