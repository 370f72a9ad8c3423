// The engine's instance, file control and resources: start and stop, the status log, the header
// checks of an open, the update mark on disk, the handle economy and resource records.
#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/kr_engine.h"
#include "kr_checker.h"
#include "kr_test_support.h"

namespace {

using krtest::Le16;
using krtest::Le32;

// Drives the engine through its public calls and checks the answers three ways: the return code,
// the error kept in EngineError or SystemError, and the raw bytes of the files on disk. Each test
// starts the engine itself, and StartAndStop and Instances need to begin with no instance left
// from an earlier test. Files go by caller-chosen numbers, and the members of an index file take
// the numbers after their host's. Calls that return a position, a count or a value signal failure
// with 0 or -1, so EngineError is read straight after them, before another call can change it.
class Engine : public krtest::FolderTest {};

// Stores v at off with the low byte first, the order of the header fields the damaged copies
// change. There is no bounds check, so b must already hold off + 4 bytes.
void SetLe32(std::vector<uint8_t>& b, size_t off, uint32_t v)
{
    // The cast keeps the lowest byte of each shift: 4096 is 0x1000, so the bytes become 00 10 00
    // 00.
    for (int i = 0; i < 4; ++i)
        b[off + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

TEST_F(Engine, StartAndStop)
{
    EXPECT_EQ(kr::StopEngine(), kr::kErrNoInstance) << "no instance yet";
    // A sector count of zero and a negative file count are both refused. Neither attempt may leave
    // an instance behind, or the good start that follows would return kErrAlreadyStarted.
    EXPECT_EQ(kr::StartEngine(12, 9, 0), kr::kErrBadStart);
    EXPECT_EQ(kr::StartEngine(12, -1, 16), kr::kErrBadStart);
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    EXPECT_EQ(kr::StartEngine(4, 3, 2), kr::kErrAlreadyStarted) << "a second start changes nothing";
    // Numbers 8 and 9 show which start is in force. With nine files 8 is valid but unopened and 9
    // is out of range; had the second start's three files taken over, 8 would be out of range as
    // well.
    EXPECT_EQ(kr::GetFileValue(8, 2), -1);
    EXPECT_EQ(kr::EngineError(), kr::kErrNotOpen) << "still nine file numbers";
    EXPECT_EQ(kr::GetFileValue(9, 2), -1);
    EXPECT_EQ(kr::EngineError(), kr::kErrFileNumber);
    ASSERT_EQ(kr::CreateDataFile(0, "a.dat", 36, 0, kr::kFileVariable | kr::kFilePermanent), 0);
    // The new record marks the file as changed, so the zero mark byte read after the stop shows
    // that the stop really closed it.
    ASSERT_NE(kr::NewVariableRecord(0, 10), 0u);
    EXPECT_EQ(kr::StopEngine(), 0) << "closes the open file";
    EXPECT_EQ(kr::StopEngine(), kr::kErrNoInstance);
    EXPECT_EQ(krtest::ReadFile("a.dat").at(3), 0) << "closed cleanly by the stop";
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0) << "a fresh instance after a stop";
    EXPECT_EQ(kr::OpenFile(0, "a.dat", kr::kFilePermanent), 0);
}

// Buffers that together would take more than 64 MiB are refused as memory the start cannot have
// (82), before anything is built; a start under the bound still works.
TEST_F(Engine, BuffersBeyondTheBoundAreRefused)
{
    // The third row, by the same sum as the first, is 1,121,112 times 32,518 bytes, about 36 GB.
    // That is more than 32 bits can count, so the bound has to hold for totals of that size too.
    struct Case {
        int buffers, sectors, result;
    } cases[] = {
        {21112, 126, kr::kErrNoMemory},     // parameter files' nodes of 16,128 bytes, as many pages: 686 MB
        {21112, 26, kr::kErrNoMemory},      // of 3,328 bytes: 146 MB
        {1121112, 126, kr::kErrNoMemory},
        {200000, 1, kr::kErrNoMemory},      // many small ones: 200,000 times (128 + 262 + 128) bytes
        {12000, 16, 0},                     // 12,000 times (2,048 + 262 + 2,048) bytes: 52 MB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.buffers << " buffers of " << c.sectors << " sectors");
        const int started = kr::StartEngine(c.buffers, 9, c.sectors);
        EXPECT_EQ(started, c.result);
        // A started instance must be stopped here, or the next row would get kErrAlreadyStarted.
        // After a refusal OpenFile serves as the probe: kErrNoInstance means no half-built
        // instance stayed behind.
        if (started == 0)
            EXPECT_EQ(kr::StopEngine(), 0);
        else
            EXPECT_EQ(kr::OpenFile(0, "x.dat", 2), kr::kErrNoInstance) << "nothing started";
    }
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::StopEngine(), 0);
}

TEST_F(Engine, Instances)
{
    // An empty list and an unknown name have different codes: kErrNoInstances while nothing is
    // registered, kErrInstanceNotFound once other instances exist. The last two unregister calls
    // rely on the same distinction as the list empties.
    EXPECT_EQ(kr::MakeInstanceCurrent("A"), kr::kErrNoInstances);
    ASSERT_EQ(kr::RegisterInstance("A"), 0);
    ASSERT_EQ(kr::RegisterInstance("B"), 0);
    EXPECT_EQ(kr::RegisterInstance("A"), kr::kErrInstanceNameInUse);
    EXPECT_EQ(kr::MakeInstanceCurrent("C"), kr::kErrInstanceNotFound);
    ASSERT_EQ(kr::MakeInstanceCurrent("A"), 0);
    // Each call moves the walk on by one, so the order of these two checks matters: with A
    // current, two calls give B and then A.
    EXPECT_STREQ(kr::NextInstance(), "B");
    EXPECT_STREQ(kr::NextInstance(), "A");
    // StartEngine takes no instance name, so the MakeInstanceCurrent call before it decides which
    // instance is started.
    ASSERT_EQ(kr::StartEngine(12, 3, 16), 0) << "starts the current instance";
    ASSERT_EQ(kr::MakeInstanceCurrent("B"), 0);
    EXPECT_EQ(kr::GetFileValue(0, 2), -1) << "B is not started";
    // A is started but not current at this point, and it can still be unregistered by name.
    EXPECT_EQ(kr::UnregisterInstance("A"), 0);
    EXPECT_EQ(kr::UnregisterInstance("A"), kr::kErrInstanceNotFound);
    EXPECT_EQ(kr::UnregisterInstance("B"), 0);
    EXPECT_EQ(kr::UnregisterInstance("B"), kr::kErrNoInstances);
}

TEST_F(Engine, StatusLogEntries)
{
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    kr::StatusLog("first", 0);
    kr::StatusLog("second", 147);
    // The message is longer than an entry takes and the code is negative. The expected text has a
    // tab directly before the 255 letters and a colon directly after, so a cut at 254 or 256 would
    // not match.
    kr::StatusLog(std::string(300, 'L').c_str(), -199);
    // The log is read while the instance is still running, so entries have to be in the file
    // without waiting for a stop.
    std::string log = krtest::StatusLogText();
    // Each entry: the asctime line (its time depends on the zone, so it is not compared), then
    // " - User# 01<tab>message" and ": code" unless the code is 0.
    EXPECT_NE(log.find("\n - User# 01\tfirst\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("first:"), std::string::npos) << "code 0 has no code part";
    EXPECT_NE(log.find("\n - User# 01\tsecond: 147\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" - User# 01\t" + std::string(255, 'L') + ": -199\n"), std::string::npos)
        << "messages cut to 255 characters";
}

TEST_F(Engine, StatusLogThatCannotBeOpenedIsReported)
{
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    // A directory that holds the log's name makes opening the log for writing fail.
    ASSERT_TRUE(CreateDirectoryA("PLSTATUS.QDS", nullptr)) << "a folder where the log should be";
    // Capture has to begin before the StatusLog call, because the failure message goes to standard
    // output.
    testing::internal::CaptureStdout();
    kr::StatusLog("lost entry", 5);
    // Empties the runtime's output buffer into the capture before the text is taken.
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\nGrendle status log failure: lost entry (5)\n"), std::string::npos) << out;
    RemoveDirectoryA("PLSTATUS.QDS");
}

// Header checks of OpenFile, each on a damaged copy of a good file.
TEST_F(Engine, OpenChecksTheHeader)
{
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::CreateDataFile(0, "good.dat", 36, 0, kr::kFileVariable | kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    ASSERT_EQ(kr::CreateIndexFile(0, "good.idx", 8, 0, 0, 1, 0, kr::kFilePermanent), 0);
    // Member 1 puts a second header at byte 128, which the member rows of the table damage.
    ASSERT_EQ(kr::CreateIndexMember(0, 248, kr::kKeyPadCompress, 0, 1), 0);
    // Both files are closed before their bytes are read, so the copies start with a clear update
    // mark. With the mark set, rows meant for other checks could fail with kErrNotClosed instead.
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    const auto dat = krtest::ReadFile("good.dat");
    const auto idx = krtest::ReadFile("good.idx");
    struct Case {
        const char* name;
        bool index;
        // Changes the bytes in place. The lambdas capture nothing, so they convert to this plain
        // function pointer.
        void (*patch)(std::vector<uint8_t>&);
        int mode;
        int error;
    };
    // The values sit just past a limit or plainly outside it. Nodes of 4,096 bytes exceed this
    // engine's 16 sectors of 128, which is 2,048. A logical end of 100 lies inside the 128-byte
    // header. 0x80000000 is 2,147,483,648, one more than a signed 32-bit number holds. Key length
    // bytes 0 and 1 read as 0 + 1 * 256 = 256. Mode 0x4002 is mode 2 with the bit that ignores the
    // update mark.
    const Case cases[] = {
        {"another format word", false, [](std::vector<uint8_t>& b) { b[0] = 130; }, 2, kr::kErrFormat},
        {"unknown file type", false, [](std::vector<uint8_t>& b) { b[2] = 5; }, 2, kr::kErrNotEngineFile},
        {"members in a data file", false, [](std::vector<uint8_t>& b) { b[9] = 1; }, 2, kr::kErrNotEngineFile},
        {"larger nodes than the engine's", false, [](std::vector<uint8_t>& b) { SetLe32(b, 12, 4096); }, 2, kr::kErrNodeSize},
        {"update mark set", false, [](std::vector<uint8_t>& b) { b[3] = 0xFF; }, 2, kr::kErrNotClosed},
        {"update mark set, opened ignoring it", false, [](std::vector<uint8_t>& b) { b[3] = 0xFF; }, 0x4002, 0},
        {"being compacted", false, [](std::vector<uint8_t>& b) { b[3] = 'c'; }, 2, kr::kErrCompacting},
        {"unknown features", false, [](std::vector<uint8_t>& b) { b[24] = 1; }, 2, kr::kErrNeedsFeature},
        {"logical end inside the header", false, [](std::vector<uint8_t>& b) { SetLe32(b, 36, 100); }, 2, kr::kErrNotEngineFile},
        {"shorter than a header", false, [](std::vector<uint8_t>& b) { b.resize(60); }, 2, kr::kErrNotEngineFile},
        {"extension size out of bounds", false, [](std::vector<uint8_t>& b) { SetLe32(b, 16, 0xFFFFFFF0u); }, 2, kr::kErrNotEngineFile},
        {"logical end beyond 2 GiB", false, [](std::vector<uint8_t>& b) { SetLe32(b, 36, 0x80000000u); }, 2, kr::kErrNotEngineFile},
        {"index shorter than its logical end", true, [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }, 2, kr::kErrNotEngineFile},
        {"index extension size out of bounds", true, [](std::vector<uint8_t>& b) { SetLe32(b, 16, 0x40000000u); }, 2, kr::kErrNotEngineFile},
        {"key length 256", true, [](std::vector<uint8_t>& b) { b[4] = 0; b[5] = 1; }, 2, kr::kErrKeyLength},
        {"32 members", true, [](std::vector<uint8_t>& b) { b[9] = 32; }, 2, kr::kErrMember},
        {"member header missing", true, [](std::vector<uint8_t>& b) { b[128] = 0; }, 2, kr::kErrMemberChain},
        {"member with key type 2", true, [](std::vector<uint8_t>& b) { b[128 + 6] = 2; }, 2, kr::kErrKeyTypeFeature},
        {"a good index file", true, [](std::vector<uint8_t>&) {}, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each row, so one row's damage does not carry over into the next.
        auto bytes = c.index ? idx : dat;
        c.patch(bytes);
        krtest::WriteFile("case.bin", bytes);
        // Opening under number 3 puts the index file's member at number 4, which is why a failed
        // index open is checked at both numbers.
        int rc = kr::OpenFile(3, "case.bin", c.mode);
        EXPECT_EQ(rc, c.error);
        if (rc == 0) {
            // Frees number 3 and the file itself, since the next row uses the same number and the
            // same file name.
            EXPECT_EQ(kr::CloseFile(3, 0), 0);
        } else {
            EXPECT_EQ(kr::GetFileValue(3, 2), -1) << "a failed open leaves the number free";
            EXPECT_EQ(kr::EngineError(), kr::kErrNotOpen);
            if (c.index) {
                EXPECT_EQ(kr::GetFileValue(4, 2), -1) << "and the member's";
            }
        }
        remove("case.bin");
    }
}

TEST_F(Engine, OpenAndCreateRefusals)
{
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::CreateDataFile(0, "a.dat", 36, 0, kr::kFileVariable | kr::kFilePermanent), 0);
    struct Case {
        const char* name;
        int rc;
        int error;
    };
    // The calls run while this array is being filled, in the order written, before any result is
    // compared. File 0 stays open throughout, and number 1 is tried again and again, so each
    // refusal must leave it free. The final row succeeds with the longest key length allowed, 255,
    // and leaves b.idx open under number 1.
    const Case cases[] = {
        {"missing file", kr::OpenFile(1, "missing.dat", 2), kr::kErrCannotOpen},
        {"file open under another number", kr::OpenFile(1, "a.dat", 2), kr::kErrCannotOpen},
        {"number in use", kr::OpenFile(0, "missing.dat", 2), kr::kErrNumberInUse},
        {"number out of range", kr::OpenFile(9, "a.dat", 2), kr::kErrFileNumber},
        {"no name", kr::OpenFile(1, "", 2), kr::kErrNoName},
        {"create over an existing file", kr::CreateDataFile(1, "a.dat", 36, 0, 6), kr::kErrFileExists},
        {"index key length 256", kr::CreateIndexFile(1, "b.idx", 256, 0, 0, 0, 0, 2), kr::kErrKeyLength},
        {"key type with bit 1", kr::CreateIndexFile(1, "b.idx", 8, 1, 0, 0, 0, 2), kr::kErrKeyTypeFeature},
        {"data extension size out of bounds", kr::CreateDataFile(1, "x.dat", 36, 0x40000000u, 6), kr::kErrBadStart},
        {"index extension size out of bounds", kr::CreateIndexFile(1, "x.idx", 8, 0, 0, 0, 0x40000000u, 2), kr::kErrBadStart},
        {"key length 255 still fits", kr::CreateIndexFile(1, "b.idx", 255, 0, 0, 0, 0, 2), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rc, c.error) << c.name;
    // Closes b.idx from the last row of the table, so that number 1 can be used for c.idx.
    ASSERT_EQ(kr::CloseFile(1, 0), 0);
    // One member is declared here, which makes member number 2 the first one beyond the
    // declaration.
    ASSERT_EQ(kr::CreateIndexFile(1, "c.idx", 8, 0, 0, 1, 0, 2), 0);
    EXPECT_EQ(kr::CreateIndexMember(1, 256, 8, 0, 1), kr::kErrKeyLength) << "member key length 256";
    EXPECT_EQ(kr::CreateIndexMember(1, 248, 8, 0, 2), kr::kErrMember) << "beyond the declared members";
    EXPECT_EQ(kr::CreateIndexMember(0, 248, 8, 0, 1), kr::kErrFileType) << "host is a data file";
    EXPECT_EQ(kr::NewVariableRecord(1, 10), 0u);
    EXPECT_EQ(kr::EngineError(), kr::kErrFileType) << "records in an index file";
    EXPECT_EQ(kr::KeyCount(0), -1);
    EXPECT_EQ(kr::EngineError(), kr::kErrFileType) << "key count of a data file";
}

// Members of an index file created out of order: each keeps its header and keys (the second
// created once fell out of the header image for good, its header never written).
TEST_F(Engine, IndexMembersCreatedOutOfOrder)
{
    // Each length is different, so a member that came back with another member's header would show
    // in its keys.
    const size_t kLengths[] = {8, 16, 20, 12};   // the index file's, then members 1-3
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::CreateIndexFile(0, "m.idx", 8, 0, 0, 3, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CreateIndexMember(0, 12, 0, 0, 3), 0);
    ASSERT_EQ(kr::CreateIndexMember(0, 16, 0, 0, 1), 0);
    ASSERT_EQ(kr::CreateIndexMember(0, 20, 0, 0, 2), 0);
    for (int k = 0; k <= 3; ++k) {
        // A key is one letter repeated to the member's full length: for k = 2 it is twenty times
        // 'c', stored with position 102.
        std::string key(kLengths[k], static_cast<char>('a' + k));
        ASSERT_EQ(kr::AddKey(k, key.data(), 100u + static_cast<uint32_t>(k), 0), 0) << k;
    }
    // Closing the host closes its members too; they have no close calls of their own.
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(kr::KeyCount(k), -1) << "member " << k << " still open";
    // The checker takes the file by name, so it runs after the close, when headers and nodes are
    // on disk.
    auto report = krcheck::CheckIndexFile("m.idx");
    EXPECT_TRUE(report.Ok()) << report.Text();
    // Opening the host alone brings the members back under numbers 1 to 3.
    ASSERT_EQ(kr::OpenFile(0, "m.idx", kr::kFilePermanent), 0) << kr::EngineError();
    for (int k = 0; k <= 3; ++k) {
        std::string key(kLengths[k], static_cast<char>('a' + k));
        // FirstKey writes the key into this buffer, so it is made as long as that member's keys.
        std::string found(key.size(), 0);
        EXPECT_EQ(kr::FirstKey(k, found.data()), 100u + static_cast<uint32_t>(k)) << k;
        EXPECT_EQ(found, key) << k;
    }
}

TEST_F(Engine, SecondOpenOfTheSameFileSaysItIsInUse)
{
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::CreateDataFile(0, "a.dat", 36, 0, kr::kFileVariable | kr::kFilePermanent), 0);
    // Both failures return kErrCannotOpen and only SystemError tells them apart, so it is read
    // right after each open.
    EXPECT_EQ(kr::OpenFile(1, "a.dat", kr::kFilePermanent), kr::kErrCannotOpen);
    EXPECT_EQ(kr::SystemError(), EACCES) << "in use, not missing";
    EXPECT_EQ(kr::OpenFile(1, "nothere.dat", kr::kFilePermanent), kr::kErrCannotOpen);
    EXPECT_EQ(kr::SystemError(), ENOENT);
}

TEST_F(Engine, UpdateMarkOnDiskAtFirstChangeClearedAtClose)
{
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::CreateDataFile(0, "m.dat", 36, 0, kr::kFileVariable | kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    // Closing and reopening first gives a clean file, so a mark seen later comes from the steps
    // after this open.
    ASSERT_EQ(kr::OpenFile(0, "m.dat", kr::kFilePermanent), 0);
    // The byte is read from disk while the engine has the file open, so the engine's open must let
    // others read it.
    EXPECT_EQ(krtest::ReadFile("m.dat").at(3), 0) << "opening is no change";
    std::vector<char> buf(10);
    // No record has been added yet and the result is ignored; what counts is whether the attempt
    // marks the file.
    kr::ReadVariableRecord(0, 128, buf.data(), 10);
    EXPECT_EQ(krtest::ReadFile("m.dat").at(3), 0) << "nor is reading";
    ASSERT_NE(kr::NewVariableRecord(0, 10), 0u);
    EXPECT_EQ(krtest::ReadFile("m.dat").at(3), 0xFF) << "set on disk at once, before any flush";
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    auto closed = krtest::ReadFile("m.dat");
    EXPECT_EQ(closed.at(3), 0);
    // The close time can be compared exactly because the test clock is fixed.
    EXPECT_EQ(Le32(closed, 60), static_cast<uint32_t>(krtest::FixedClock())) << "close time";

    // A file left marked is refused, and opens again once the mark is cleared through a 0x4000 open.
    closed[3] = 0xFF;
    krtest::WriteFile("m.dat", closed);
    EXPECT_EQ(kr::OpenFile(0, "m.dat", kr::kFilePermanent), kr::kErrNotClosed);
    // No change is made between this open and the close. The plain open at the end shows that the
    // pair alone is enough to clear the mark.
    ASSERT_EQ(kr::OpenFile(0, "m.dat", kr::kFilePermanent | kr::kFileIgnoreMark), 0);
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    EXPECT_EQ(kr::OpenFile(0, "m.dat", kr::kFilePermanent), 0);
}

TEST_F(Engine, HandlesOfNonPermanentFilesAreGivenUpAndTakenBack)
{
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    // Four files share two handles, so at least two of them are without one at any moment.
    kr::SetHandleLimit(2);
    const char* names[] = {"h0.dat", "h1.dat", "h2.dat", "h3.dat"};
    // kFilePermanent is left out on purpose: the limit applies to files without it.
    for (int f = 0; f < 4; ++f)
        ASSERT_EQ(kr::CreateDataFile(f, names[f], 36, 0, kr::kFileVariable), 0) << names[f];
    std::vector<uint32_t> pos(4);
    // Going round the files in turn makes each one wait while the other three are used, so handles
    // have to be given up and taken back between its own turns.
    for (int round = 0; round < 3; ++round) {
        for (int f = 0; f < 4; ++f) {
            SCOPED_TRACE(names[f]);
            uint32_t p = kr::NewVariableRecord(f, 20);
            ASSERT_NE(p, 0u) << kr::EngineError();
            std::string text = std::string(names[f]) + " round " + std::to_string(round);
            // The text, such as "h0.dat round 0" with 14 characters, is padded with dots to the
            // record's 20 bytes.
            text.resize(20, '.');
            ASSERT_EQ(kr::WriteVariableRecord(f, p, text.data(), 20), 0);
            // Without the flush the record could stay in a buffer, and the step might not need the
            // file's handle.
            ASSERT_EQ(kr::FlushFiles(f), 0);
            // Later rounds overwrite the entry, so the final reads use the positions from the
            // third round.
            pos[static_cast<size_t>(f)] = p;
        }
    }
    unsigned char report[1024];
    ASSERT_EQ(kr::ConfigurationReport(report), 0);
    EXPECT_LE(report[52], 2) << "never more than two handles of non-permanent files";
    for (int f = 0; f < 4; ++f) {
        char buf[20];
        ASSERT_EQ(kr::ReadVariableRecord(f, pos[static_cast<size_t>(f)], buf, 20), 0);
        // The first six characters are the file's name, which shows that the record came from the
        // right file after its handle had changed hands.
        EXPECT_EQ(std::string(buf, 11).substr(0, 6), std::string(names[f]).substr(0, 6));
        ASSERT_EQ(kr::CloseFile(f, 0), 0);
    }
}

TEST_F(Engine, Resources)
{
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::CreateDataFile(0, "r.dat", 36, 0, kr::kFileVariable | kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CreateDataFile(1, "plain.dat", 36, 0, kr::kFileVariable | kr::kFilePermanent | kr::kFileNoResources), 0);
    ASSERT_EQ(kr::CreateIndexFile(2, "r.idx", 8, 0, 0, 0, 0, kr::kFilePermanent), 0);
    // Builds a resource as the engine takes it: type and number as four bytes each, low byte
    // first, then the name with its terminator, then the data. body(7, 1, "seven", "abc") is 4 + 4
    // + 6 + 3 = 17 bytes.
    auto body = [](uint32_t type, uint32_t number, const char* name, const std::string& data) {
        std::vector<uint8_t> b(8);
        for (int i = 0; i < 4; ++i) {
            b[static_cast<size_t>(i)] = static_cast<uint8_t>(type >> (8 * i));
            b[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(number >> (8 * i));
        }
        b.insert(b.end(), name, name + strlen(name) + 1);
        b.insert(b.end(), data.begin(), data.end());
        return b;
    };
    std::vector<uint8_t> out(4096);
    kr::ResourceKey key;
    key.type = 7;
    key.number = 1;
    EXPECT_EQ(kr::GetResource(1, key, out.data(), 4096, kr::kResExact), 0u);
    EXPECT_EQ(kr::EngineError(), kr::kErrNoResources) << "a file without resources";

    // The same steps run on a data file and on an index file, since both can hold resources.
    for (int file : {0, 2}) {
        SCOPED_TRACE(file == 0 ? "data file" : "index file");
        auto small = body(7, 1, "seven", "abc");
        uint32_t first = kr::AddResource(file, small.data(), static_cast<uint32_t>(small.size()));
        ASSERT_NE(first, 0u);
        // Type and number repeat those of the resource just added, which is refused with 0 rather
        // than replacing it.
        EXPECT_EQ(kr::AddResource(file, small.data(), static_cast<uint32_t>(small.size())), 0u);
        EXPECT_EQ(kr::EngineError(), kr::kErrResourceExists);
        auto other = body(3, 9, "three", "x");
        // Added after (7, 1) although it sorts before it, so finding it first later shows that the
        // chain is ordered by key and not by time of adding.
        ASSERT_NE(kr::AddResource(file, other.data(), static_cast<uint32_t>(other.size())), 0u);
        EXPECT_EQ(kr::GetResource(file, key, out.data(), 4096, kr::kResExact), first);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<long>(small.size())), small);
        kr::ResourceKey byName;
        byName.name = "three";
        EXPECT_NE(kr::GetResource(file, byName, out.data(), 4096, kr::kResByName), 0u);
        // The first byte of a resource is the low byte of its type, so 3 identifies "three" and 7
        // would mean "seven".
        EXPECT_EQ(out[0], 3) << "found by name";
        EXPECT_NE(kr::GetResource(file, kr::ResourceKey{}, out.data(), 4096, kr::kResFirstNonZero), 0u);
        EXPECT_EQ(out[0], 3) << "chain in ascending (type, number) order";

        // A longer body moves the resource and keeps its identifier.
        auto big = body(7, 1, "seven", std::string(3000, 'z'));
        // The body grows from 17 to 8 + 6 + 3000 = 3,014 bytes.
        ASSERT_EQ(kr::UpdateResource(file, big.data(), static_cast<uint32_t>(big.size())), 0);
        uint32_t moved = kr::GetResource(file, key, out.data(), 4096, kr::kResExact);
        EXPECT_NE(moved, first);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<long>(big.size())), big);
        // A buffer that is too small still gets the position back, so a result other than 0 does
        // not prove a complete copy; EngineError has to be checked as well.
        EXPECT_EQ(kr::GetResource(file, key, out.data(), 10, kr::kResExact), moved);
        EXPECT_EQ(kr::EngineError(), kr::kErrResourceTruncated);
        // Only (7, 1) is deleted. The resource (3, 9) stays in the file, and the lookup after the
        // reopen at the end depends on it.
        ASSERT_EQ(kr::DeleteResource(file, 7, 1), 0);
        EXPECT_EQ(kr::DeleteResource(file, 7, 1), kr::kErrResourceNotFound);

        // Definitions: written, read back, refused into a short buffer without copying.
        int type = file == 0 ? 1 : 3;
        std::string def(100, 'd');
        kr::Definition w;
        w.data = def.data();
        w.length = 100;
        w.number = 1;
        w.type = type;
        ASSERT_EQ(kr::WriteDefinition(file, w), 0);
        // The dashes make any byte copied by the refused read visible.
        std::vector<char> buf(50, '-');
        kr::Definition r;
        r.data = buf.data();
        r.length = 50;
        r.number = 1;
        r.type = type;
        EXPECT_EQ(kr::ReadDefinition(file, r), kr::kErrDefinitionSmall);
        EXPECT_EQ(std::string(buf.begin(), buf.end()), std::string(50, '-')) << "nothing copied";
        buf.assign(200, 0);
        // The pointer is set again because assign may have moved the vector's storage when it grew
        // from 50 to 200.
        r.data = buf.data();
        // The length works in both directions: the buffer's size going in, the definition's length
        // coming out, here 200 and then 100.
        r.length = 200;
        ASSERT_EQ(kr::ReadDefinition(file, r), 0);
        EXPECT_EQ(r.length, 100u);
        EXPECT_EQ(std::string(buf.data(), 100), def);
        r.number = 2;
        EXPECT_EQ(kr::ReadDefinition(file, r), kr::kErrDefinitionAbsent);
        // Number 2 is still set and has no definition, yet the answer is kErrFileType, so the type
        // is checked ahead of the number.
        r.type = type == 1 ? 3 : 1;
        EXPECT_EQ(kr::ReadDefinition(file, r), kr::kErrFileType);
    }
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    ASSERT_EQ(kr::OpenFile(0, "r.dat", kr::kFilePermanent), 0) << "resources survive a reopen";
    EXPECT_NE(kr::GetResource(0, kr::ResourceKey{}, out.data(), 4096, kr::kResFirstNonZero), 0u);
}

TEST_F(Engine, KeyDumpWritesEveryKeyWithItsPosition)
{
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::CreateIndexFile(0, "k.idx", 8, 0, 0, 1, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CreateIndexMember(0, 12, kr::kKeyPadCompress, 0, 1), 0);
    // Keys are added from highest to lowest, so ascending order in the dump comes from the index
    // and not from the order of adding.
    for (uint32_t i = 300; i >= 1; --i) {
        char key[13];
        // Four characters and eight spaces fill the 12-byte key, and the 13th byte is the
        // terminator. Padding the number to three digits makes text order match number order: m099
        // sorts before m100.
        snprintf(key, sizeof key, "m%03u        ", i);
        ASSERT_EQ(kr::AddKey(1, key, i * 4, 0), 0);
    }
    // DumpKeys takes the index by name and not by file number, so the file is closed first.
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    EXPECT_EQ(kr::DumpKeys(1, "k.idx", "dump.bin"), 300);
    auto dump = krtest::ReadFile("dump.bin");
    // An entry is the 12-byte key followed by its four-byte position.
    ASSERT_EQ(dump.size(), 300u * 16);
    // Checks entries 1, 100, 199 and 298. For i = 100 the key starts at 99 * 16 = 1,584 and the
    // position, 400, at 1,596.
    for (uint32_t i = 1; i <= 300; i += 99) {
        char key[13];
        snprintf(key, sizeof key, "m%03u        ", i);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(dump.data()) + (i - 1) * 16, 12), key);
        EXPECT_EQ(Le32(dump, (i - 1) * 16 + 12), i * 4);
    }
    EXPECT_EQ(kr::DumpKeys(1, "k.idx", "dump.bin"), -1) << "the output must be new";
    EXPECT_EQ(kr::EngineError(), kr::kErrFileExists);
    // The index declares one member, so member 2 does not exist. A new output name is used so that
    // an existing file cannot be the cause.
    EXPECT_EQ(kr::DumpKeys(2, "k.idx", "other.bin"), -1);
    EXPECT_EQ(kr::EngineError(), kr::kErrMember);
    ASSERT_EQ(kr::OpenFile(0, "k.idx", kr::kFilePermanent), 0);
    char buf[256];
    EXPECT_EQ(kr::KeyByOrdinal(0, buf, sizeof buf, 1), kr::kErrNotParameterFile);
}

TEST_F(Engine, AllocationAndTemporaryNames)
{
    // Bit 128: the engine makes its temporary names itself, under the caller's folder prefix.
    ASSERT_EQ(kr::StartEngineMode(12, 9, 16, kr::kEngineDefaultMode | kr::kEngineOwnTempNames), 0);
    // The sizes include pairs on both sides of 16 and 2,048, so a change in handling at either
    // step would be covered.
    for (size_t size : {1u, 16u, 17u, 2048u, 2049u, 100000u}) {
        auto* p = static_cast<unsigned char*>(kr::EngineAlloc(size));
        ASSERT_NE(p, nullptr) << size;
        for (size_t i = 0; i < size; ++i)
            ASSERT_EQ(p[i], 0) << "zeroed, size " << size;
        // Fills the block to its last byte before freeing it, so the zero check of a later
        // allocation would notice reused memory that was not cleared.
        memset(p, 0xAB, size);
        kr::EngineFree(p);
    }
    EXPECT_EQ(kr::EngineAlloc(0), nullptr);
    void* p = kr::EngineAlloc(40);
    kr::EngineFree(p);
    // Frees the same pointer again on purpose. Nothing may be allocated between the two calls, or
    // the address could belong to a new block and the free would be valid.
    kr::EngineFree(p);
    EXPECT_EQ(kr::EngineError(), 7497) << "a second free is caught";

    // The buffer serves both ways: the folder prefix goes in and the finished name comes out. With
    // an empty prefix the result is just the name, 'T' and seven hexadecimal digits.
    char name[64] = "";
    ASSERT_EQ(kr::MakeTempName(name, sizeof name), 0);
    ASSERT_EQ(strlen(name), 8u);
    EXPECT_EQ(name[0], 'T');
    EXPECT_EQ(strspn(name + 1, "0123456789ABCDEF"), 7u);
    EXPECT_FALSE(krtest::FileExists(name)) << "the probe file is removed again";
    // The name and its terminator need 9 bytes, and this buffer has 6.
    char tiny[6] = "";
    EXPECT_EQ(kr::MakeTempName(tiny, sizeof tiny), kr::kErrNameTooLong);
}

// Points the system's temporary folder (TMP) at a folder for the life of the object.
class TempFolderOverride {
public:
    explicit TempFolderOverride(const std::string& folder)
    {
        char old[MAX_PATH + 1];
        DWORD n = GetEnvironmentVariableA("TMP", old, sizeof old);
        // The call returns 0 when it finds no value and the size it needs when the buffer is too
        // small. Only a count between those two means that old holds the value.
        m_had = n > 0 && n < sizeof old;
        if (m_had)
            m_old = old;
        SetEnvironmentVariableA("TMP", folder.c_str());
    }
    // A null value deletes the variable, which restores the state where TMP was not set. Overrides
    // may be nested, because destructors run in reverse order and each puts back what it found.
    ~TempFolderOverride() { SetEnvironmentVariableA("TMP", m_had ? m_old.c_str() : nullptr); }

private:
    bool m_had = false;
    std::string m_old;
};

// Started in the default mode (without bit 128), the engine asks the system for its temporary
// names: "KR", six hexadecimal digits and ".TMP" in the temporary folder, a name no file has
// (names taken are passed over, the probe file is removed again); a name that does not fit the
// buffer is 153, a folder where nothing can be created 155 with the runtime's error.
TEST_F(Engine, TemporaryNamesFromTheSystemFolder)
{
    TempFolderOverride tmp(Folder());
    char folder[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof folder, folder);
    ASSERT_GT(n, 0u);
    // Confirms that the override has reached the system, since the offsets below are counted from
    // this folder's length. The system adds the closing backslash, and case is ignored as in
    // Windows paths.
    ASSERT_EQ(_stricmp(folder, (Folder() + "\\").c_str()), 0) << folder;
    const std::string dir(folder);
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);

    // The starting text shows that in this mode the buffer's content is not taken as a prefix.
    char name[MAX_PATH + 20] = "prefix not used";
    ASSERT_EQ(kr::MakeTempName(name, sizeof name), 0);
    const std::string first(name);
    // The 12 characters are "KR", six digits and ".TMP". The digits therefore start 2 after the
    // folder and the suffix 8 after it.
    ASSERT_EQ(first.size(), dir.size() + 12) << first;
    EXPECT_EQ(first.substr(0, dir.size() + 2), dir + "KR");
    EXPECT_EQ(first.substr(dir.size() + 8), ".TMP");
    const std::string digits = first.substr(dir.size() + 2, 6);
    ASSERT_EQ(strspn(digits.c_str(), "0123456789ABCDEF"), 6u) << first;
    EXPECT_FALSE(krtest::FileExists(first)) << "the probe file is removed again";

    // The next two names are taken: the one after them is given.
    const unsigned number = static_cast<unsigned>(std::stoul(digits, nullptr, 16));
    // Builds the name for a given number; the mask keeps it to six digits, so 0x1000000 becomes
    // 000000.
    auto nameOf = [&](unsigned k) {
        char buf[16];
        snprintf(buf, sizeof buf, "KR%06X.TMP", k & 0xFFFFFFu);
        return dir + buf;
    };
    krtest::WriteFile(nameOf(number + 1), {1});
    krtest::WriteFile(nameOf(number + 2), {2});
    ASSERT_EQ(kr::MakeTempName(name, sizeof name), 0);
    // Names are tried in rising order from the last one given. After 00000A, for example, 00000B
    // and 00000C are taken and 00000D is returned.
    EXPECT_EQ(std::string(name), nameOf(number + 3));
    EXPECT_EQ(krtest::ReadFile(nameOf(number + 1)), std::vector<uint8_t>{1}) << "a taken name is left alone";

    // The buffer must hold the name and its terminator.
    std::vector<char> exact(first.size() + 1), shorter(first.size());
    // This buffer has room for the characters but not for the terminator, so it is one byte too
    // small.
    EXPECT_EQ(kr::MakeTempName(shorter.data(), shorter.size()), kr::kErrNameTooLong);
    EXPECT_EQ(kr::MakeTempName(exact.data(), exact.size()), 0);
    // Only the length is compared, because a further call moves on to another name.
    EXPECT_EQ(strlen(exact.data()), first.size());

    // A temporary folder that does not exist gives no name.
    TempFolderOverride missing(Folder() + "\\missing");
    // The probe file cannot be created in a missing folder, so the call fails and SystemError
    // holds the runtime's reason.
    EXPECT_EQ(kr::MakeTempName(name, sizeof name), kr::kErrNoTempName);
    EXPECT_EQ(kr::SystemError(), ENOENT);
}

}  // namespace
