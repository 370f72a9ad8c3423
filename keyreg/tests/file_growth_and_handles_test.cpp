// The file layer under pressure: an open refused because the process has no handle left is
// retried after a non-permanent file gives up its handle; a failed seek is reported and logged
// with the file's name; files grow by their extension size with zeros, and a logical end that
// would pass 2 GiB is refused (39) without moving.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "engine/kr_engine.h"
#include "engine/kr_os.h"
#include "kr_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

class FileGrowthAndHandles : public krtest::FolderTest {
protected:
    void SetUp() override
    {
        krtest::FolderTest::SetUp();
        ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    }
    // A variable-length record holding text, flushed to the file.
    static uint32_t Store(int file, const std::string& text)
    {
        uint32_t pos = kr::NewVariableRecord(file, static_cast<uint32_t>(text.size()));
        EXPECT_NE(pos, 0u) << kr::EngineError();
        if (pos) {
            EXPECT_EQ(kr::WriteVariableRecord(file, pos, text.data(), static_cast<uint32_t>(text.size())), 0);
            EXPECT_EQ(kr::FlushFiles(file), 0);
        }
        return pos;
    }
    static std::string Load(int file, uint32_t pos, size_t length)
    {
        std::string text(length, '?');
        int rc = kr::ReadVariableRecord(file, pos, text.data(), static_cast<uint32_t>(length));
        return rc ? "error " + std::to_string(rc) : text;
    }
};

kr::os::FaultPlan OpenFails(int at, bool persistent)
{
    kr::os::FaultPlan plan;
    plan.failOpenAt = at;
    plan.persistent = persistent;
    return plan;
}

// "Too many open files" from the system: the least recently used non-permanent file gives up its
// handle and the open is tried once more, for an open and for a create alike. The file that gave
// up its handle keeps working.
TEST_F(FileGrowthAndHandles, TooManyOpenFilesGivesUpAHandleAndRetries)
{
    ASSERT_EQ(kr::CreateDataFile(0, "a.dat", 36, 0, kr::kFileVariable), 0);
    const uint32_t pos = Store(0, "the first file's record");
    ASSERT_EQ(kr::CreateDataFile(5, "p.dat", 36, 0, kr::kFileVariable | kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CloseFile(5, 0), 0);
    ASSERT_EQ(krtest::NonPermanentHandles(), 1);

    struct Case {
        const char* name;
        int (*run)();
    } cases[] = {
        {"open", [] { return kr::OpenFile(1, "p.dat", kr::kFileVariable); }},
        {"create", [] { return kr::CreateDataFile(1, "c.dat", 36, 0, kr::kFileVariable); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(kr::ReopenFile(0), 0);
        ASSERT_EQ(krtest::NonPermanentHandles(), 1) << "a.dat holds its handle";
        kr::os::ArmFaults(OpenFails(1, false));
        EXPECT_EQ(c.run(), 0) << "retried after a handle was given up";
        EXPECT_EQ(kr::os::FaultsTriggered(), 1);
        kr::os::DisarmFaults();
        EXPECT_EQ(krtest::NonPermanentHandles(), 1) << "a.dat gave up its handle for the new file";
        EXPECT_EQ(Load(1, Store(1, "second"), 6), "second");
        ASSERT_EQ(kr::CloseFile(1, 0), 0);
    }
    EXPECT_EQ(Load(0, pos, 23), "the first file's record");

    // The system keeps refusing: the open fails with 12, the system's error kept, the number free.
    ASSERT_EQ(kr::ReopenFile(0), 0);
    kr::os::ArmFaults(OpenFails(1, true));
    EXPECT_EQ(kr::OpenFile(1, "p.dat", kr::kFileVariable), kr::kErrCannotOpen);
    EXPECT_EQ(kr::SystemError(), EMFILE);
    EXPECT_EQ(kr::os::FaultsTriggered(), 2) << "one retry, no more";
    kr::os::DisarmFaults();
    EXPECT_EQ(kr::OpenFile(1, "p.dat", kr::kFileVariable), 0);
    ASSERT_EQ(kr::CloseFile(1, 0), 0);

    // Nothing to give up (only permanent files open): no retry.
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    ASSERT_EQ(kr::OpenFile(0, "a.dat", kr::kFileVariable | kr::kFilePermanent), 0);
    kr::os::ArmFaults(OpenFails(1, false));
    EXPECT_EQ(kr::OpenFile(1, "p.dat", kr::kFileVariable), kr::kErrCannotOpen);
    EXPECT_EQ(kr::os::FaultsTriggered(), 1);
    kr::os::DisarmFaults();
    EXPECT_EQ(Load(0, pos, 23), "the first file's record");
}

// The status log is opened the same way under pressure: a refused open gives up a non-permanent
// file's handle and tries again (10 retries at most, while there is a handle to give up); when
// the log cannot be opened the entry is reported on standard output. The final entry of an
// internal failure is not retried: it gives up no handle.
TEST_F(FileGrowthAndHandles, StatusLogGivesUpAHandleAndRetries)
{
    ASSERT_EQ(kr::CreateDataFile(0, "a.dat", 36, 0, kr::kFileVariable), 0);
    const uint32_t pos = Store(0, "kept");
    ASSERT_EQ(krtest::NonPermanentHandles(), 1);
    struct Case {
        const char* name;
        bool persistent;
        bool final;
        int refusals;   // opens the plan refused
        bool written;
        int handlesAfter;
    };
    const Case cases[] = {
        {"refused once: retried after a.dat gave up its handle", false, false, 1, true, 0},
        {"refused every time: one retry per handle there is to give up", true, false, 2, false, 0},
        {"a final entry: no retry, no handle given up", false, true, 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remove("PLSTATUS.QDS");
        ASSERT_EQ(kr::ReopenFile(0), 0);
        ASSERT_EQ(krtest::NonPermanentHandles(), 1);
        kr::os::ArmFaults(OpenFails(1, c.persistent));
        testing::internal::CaptureStdout();
        if (c.final)
            kr::StatusLogFinal("the entry");
        else
            kr::StatusLog("the entry", 7);
        fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(kr::os::FaultsTriggered(), c.refusals);
        kr::os::DisarmFaults();
        EXPECT_EQ(krtest::StatusLogText().find(c.final ? "\tthe entry\n" : "\tthe entry: 7\n") != std::string::npos,
                  c.written)
            << krtest::StatusLogText();
        EXPECT_EQ(out.find("status log failure: the entry") != std::string::npos, !c.written) << out;
        EXPECT_EQ(krtest::NonPermanentHandles(), c.handlesAfter);
        EXPECT_EQ(Load(0, pos, 4), "kept") << "the file that gave up its handle works on";
    }
}

// A seek that fails, on the way in or out, is error 35 and a status-log entry naming the position
// and the file under code -199; the data stays readable once the seek works again.
TEST_F(FileGrowthAndHandles, SeekFailureIsReportedAndLogged)
{
    ASSERT_EQ(kr::CreateDataFile(0, "seek.dat", 36, 0, kr::kFileVariable | kr::kFilePermanent), 0);
    const uint32_t pos = Store(0, "kept record");
    const std::string text = "changed it!";
    ASSERT_EQ(kr::WriteVariableRecord(0, pos, text.data(), 11), 0) << "into the cache";
    kr::os::FaultPlan plan;
    plan.failSeekAt = 1;
    kr::os::ArmFaults(plan);
    EXPECT_EQ(kr::FlushFiles(0), kr::kErrSeek);
    kr::os::DisarmFaults();
    std::string log = krtest::StatusLogText();
    EXPECT_NE(log.find("SEEK_ERR pos="), std::string::npos) << log;
    EXPECT_NE(log.find("seek.dat: -199"), std::string::npos) << log;
    ASSERT_EQ(kr::FlushFiles(0), 0) << "the page stayed dirty and is written now";

    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    ASSERT_EQ(kr::OpenFile(0, "seek.dat", kr::kFileVariable | kr::kFilePermanent), 0);
    std::string back(11, '?');
    kr::os::ArmFaults(plan);
    EXPECT_EQ(kr::ReadWriteRecord(16, 0, pos + 10, back.data(), 11), kr::kErrSeek) << "a read whose seek fails";
    kr::os::DisarmFaults();
    log = krtest::StatusLogText();
    EXPECT_NE(log.find("SEEK_ERR", log.find("SEEK_ERR") + 1), std::string::npos) << "logged again: " << log;
    EXPECT_EQ(Load(0, pos, 11), text);
}

// A file with an extension size grows by at least that much at a time, the new bytes zeros; one
// without grows by what it needs.
TEST_F(FileGrowthAndHandles, FilesGrowByTheirExtensionSize)
{
    ASSERT_EQ(kr::CreateDataFile(0, "ext.dat", 36, 8192, kr::kFileVariable | kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CreateDataFile(1, "none.dat", 36, 0, kr::kFileVariable | kr::kFilePermanent), 0);
    const uint32_t small = Store(0, "small record");
    ASSERT_NE(small, 0u);
    EXPECT_EQ(kr::GetFileValue(0, 11), 128 + 8192 + 1) << "the header, then one extension";
    const long end = kr::GetFileValue(0, 10);   // the first byte past the data
    Bytes disk = krtest::ReadFile("ext.dat");
    ASSERT_EQ(disk.size(), 128u + 8192u);
    for (size_t i = static_cast<size_t>(end); i < disk.size(); ++i)
        ASSERT_EQ(disk[i], 0) << "byte " << i << " of the new space";

    Store(0, "another small one");
    EXPECT_EQ(kr::GetFileValue(0, 11), 128 + 8192 + 1) << "room was left: no growth";
    const std::string big(9000, 'b');
    const uint32_t later = Store(0, big);
    ASSERT_NE(later, 0u);
    EXPECT_GE(kr::GetFileValue(0, 11), 128 + 8192 + 8192 + 1) << "at least one more extension";
    EXPECT_GE(kr::GetFileValue(0, 11), kr::GetFileValue(0, 10));
    EXPECT_EQ(Load(0, later, big.size()), big);

    const size_t physical = static_cast<size_t>(kr::GetFileValue(0, 11) - 1);
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    EXPECT_EQ(krtest::ReadFile("ext.dat").size(), physical) << "closing keeps the grown file";

    Store(1, "small record");
    EXPECT_EQ(kr::GetFileValue(1, 11), kr::GetFileValue(1, 10) + 1) << "no extension size: the end follows the data";
}

// A logical end that would pass 2 GiB is refused with 39 and stays where it was, and so does one
// whose growth could not be written: the space is not lost, the next record takes it.
TEST_F(FileGrowthAndHandles, GrowthThatCannotHappenLeavesTheEndWhereItWas)
{
    ASSERT_EQ(kr::CreateDataFile(0, "wrap.dat", 36, 4096, kr::kFileVariable | kr::kFilePermanent), 0);
    ASSERT_NE(Store(0, "first"), 0u);
    ASSERT_EQ(kr::CloseFile(0, 0), 0);

    kr::os::FaultPlan plan;
    plan.failWriteAt = 1;
    plan.persistent = true;
    ASSERT_EQ(kr::OpenFile(0, "wrap.dat", kr::kFileVariable | kr::kFilePermanent), 0);
    ASSERT_NE(Store(0, "the update mark is written"), 0u);
    const long end = kr::GetFileValue(0, 10);
    const std::string big(6000, 'g');
    kr::os::ArmFaults(plan);
    EXPECT_EQ(kr::NewVariableRecord(0, static_cast<uint32_t>(big.size())), 0u);
    EXPECT_EQ(kr::EngineError(), kr::kErrWrite);
    kr::os::DisarmFaults();
    EXPECT_EQ(kr::GetFileValue(0, 10), end) << "the failed growth did not move the end";
    const uint32_t pos = Store(0, big);
    EXPECT_EQ(pos, static_cast<uint32_t>(end)) << "the next record takes the space at the end";
    EXPECT_EQ(Load(0, pos, big.size()), big);
    ASSERT_EQ(kr::CloseFile(0, 0), 0);

    // Move the logical end to just below 2 GiB (the file made as long, sparse): a record that
    // would pass it is refused.
    Bytes disk = krtest::ReadFile("wrap.dat");
    const uint32_t high = 0x7FFFFF00u;
    for (int i = 0; i < 4; ++i)
        disk[36 + static_cast<size_t>(i)] = static_cast<uint8_t>(high >> (8 * i));
    krtest::WriteFile("wrap.dat", disk);
    HANDLE h = CreateFileA("wrap.dat", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER at;
    at.QuadPart = high;
    ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h));
    CloseHandle(h);
    ASSERT_EQ(kr::OpenFile(0, "wrap.dat", kr::kFileVariable | kr::kFilePermanent), 0);
    EXPECT_EQ(kr::NewVariableRecord(0, 0x200), 0u);
    EXPECT_EQ(kr::EngineError(), kr::kErrEndWrap);
    EXPECT_EQ(kr::GetFileValue(0, 10), static_cast<long>(high)) << "the end stays";
    EXPECT_EQ(kr::GetFileValue(0, 11), static_cast<long>(high) + 1) << "the file did not grow";
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    Bytes head(128);
    FILE* f = fopen("wrap.dat", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fread(head.data(), 1, head.size(), f), head.size());
    fclose(f);
    EXPECT_EQ(krtest::Le32(head, 36), high);
}

}  // namespace
