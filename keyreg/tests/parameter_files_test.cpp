// Parameter files: a valid file starts the engine, creates (then reopens) its files and defines
// their ISAM sets; every error of the grammar comes from a small broken file, and words beyond
// their bounds make their line unreadable.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/kr_engine.h"
#include "kr_test_support.h"

namespace {

class ParameterFiles : public krtest::FolderTest {
protected:
    void Write(const std::string& text)
    {
        FILE* f = fopen("setup.prm", "w");
        ASSERT_NE(f, nullptr);
        fputs(text.c_str(), f);
        fclose(f);
    }
};

// One data file of 24-byte records with an index file of two indexes: ids (member 0) and
// upper-cased names with duplicates (member 1).
const char* const kFirst = "12 1 16 1\n";
const char* const kData = "0 p.dat 24 0 0 1 first-text second-text\n";
const char* const kIndex = "1 p.idx 4 0 0 1 0 0 32 0 1 id-index\n0 4 1\n";
const char* const kMember = "2 12 0 1 32 0 1 name-index\n4 8 2\n";

TEST_F(ParameterFiles, ValidFileSetsUpTheEngineAndItsFiles)
{
    Write(std::string(kFirst) + kData + kIndex + kMember);
    ASSERT_EQ(kr::StartFromParameterFile("setup.prm"), 0) << kr::IsamError();
    const std::string rec("\x01\x00\x00\x00" "abcdefgh" "0123456789AB", 24);
    ASSERT_EQ(rec.size(), 24u);
    ASSERT_NE(kr::AddRecord(0, rec.data(), 24), 0u) << kr::IsamError();
    char text[300];
    ASSERT_EQ(kr::GetFileName(0, text, sizeof text, 1), 0);
    EXPECT_STREQ(text, "first-text");
    ASSERT_EQ(kr::GetFileName(0, text, sizeof text, 2), 0);
    EXPECT_STREQ(text, "second-text");
    ASSERT_EQ(kr::GetFileName(2, text, sizeof text, 1), 0);
    EXPECT_STREQ(text, "name-index");
    ASSERT_EQ(kr::GetFileName(1, text, sizeof text, 3), 0);
    EXPECT_STREQ(text, "setup.prm");
    EXPECT_EQ(kr::StartFromParameterFile("setup.prm"), kr::kErrAlreadyStarted);
    ASSERT_EQ(kr::StopEngine(), 0);

    // Again: the files exist now and are opened, with the record in them.
    ASSERT_EQ(kr::StartFromParameterFile("setup.prm"), 0);
    char buf[24];
    uint32_t len = 0;
    const char name[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    EXPECT_NE(kr::ReadRecord(0, 1, kr::kIsamEqual, name, buf, sizeof buf, &len), 0u) << kr::IsamError();
    EXPECT_EQ(std::string(buf, 24), rec);
}

TEST_F(ParameterFiles, EveryErrorOfTheGrammar)
{
    const std::string longName(300, 'n');
    struct Case {
        const char* name;
        std::string text;
        int error;
    };
    const std::string ok = std::string(kFirst) + kData + kIndex;
    const Case cases[] = {
        {"first line unreadable", "12 1 x 1\n", kr::kErrParamFirstLine},
        {"first line cut short", "12 1", kr::kErrParamFirstLine},
        {"76 files", "12 40 16 36\n", kr::kErrParamTooManyFiles},
        {"74 files", "12 37 16 37\n", kr::kErrParamFewFiles},
        {"data line unreadable", std::string(kFirst) + "0 p.dat 24 zero 0 1 a b\n", kr::kErrParamDataLine},
        {"data file name over 255", std::string(kFirst) + "0 " + longName + " 24 0 0 1 a b\n", kr::kErrParamDataLine},
        {"number out of range", std::string(kFirst) + "0 p.dat 40000 0 0 1 a b\n", kr::kErrParamDataLine},
        {"33 indexes", std::string(kFirst) + "0 p.dat 24 0 0 33 a b\n", kr::kErrTooManyIndexes},
        {"data names missing", std::string(kFirst) + "0 p.dat 24 0 0 1 a\n", kr::kErrParamDataNames},
        {"data file number out of range", std::string(kFirst) + "9 p.dat 24 0 0 1 a b\n", kr::kErrFileNumber},
        {"index number taken by mode 0x200", std::string(kFirst) + "0 p.dat 24 0 512 1 a b\n" + kIndex, kr::kErrNumberInUse},
        {"file ends before the index line", std::string(kFirst) + kData, kr::kErrParamEndsEarly},
        {"index line unreadable", std::string(kFirst) + kData + "1 p.idx 4 0 0 one 0 0 32 0 1 x\n0 4 1\n", kr::kErrParamIndexLine},
        {"13 segments", std::string(kFirst) + kData + "1 p.idx 4 0 0 0 0 0 32 0 13 x\n", kr::kErrTooManySegments},
        {"index name missing", std::string(kFirst) + kData + "1 p.idx 4 0 0 0 0 0 32 0 1", kr::kErrParamIndexName},
        {"segment line unreadable", std::string(kFirst) + kData + "1 p.idx 4 0 0 0 0 0 32 0 1 x\n0 four 1\n", kr::kErrParamSegmentLine},
        {"segment lengths short of the key", std::string(kFirst) + kData + "1 p.idx 4 0 0 0 0 0 32 0 1 x\n0 3 1\n", kr::kErrSegmentLengths},
        {"member line unreadable", ok + "2 12 0 1 32 zero 1 m\n4 8 2\n", kr::kErrParamMemberLine},
        {"member out of turn", ok + "3 12 0 1 32 0 1 m\n4 8 2\n", kr::kErrParamMemberNumber},
        {"member name missing", ok + "2 12 0 1 32 0 1", kr::kErrParamMemberName},
        {"file ends before the member", ok, kr::kErrParamEndsEarly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        remove("p.dat");
        remove("p.idx");
        Write(c.text);
        EXPECT_EQ(kr::StartFromParameterFile("setup.prm"), c.error);
        EXPECT_EQ(kr::StopEngine(), kr::kErrNoInstance) << "a failed set-up leaves the engine stopped";
    }
    EXPECT_EQ(kr::StartFromParameterFile("missing.prm"), kr::kErrCannotOpen);
}

// The n-th key of a parameter file's index: key order, the value without its duplicates suffix
// and trailing blanks, cut to the buffer; the index's current key is left where it was.
TEST_F(ParameterFiles, KeyByOrdinalOfAParameterIndex)
{
    Write(std::string(kFirst) + kData + kIndex + kMember);
    ASSERT_EQ(kr::StartFromParameterFile("setup.prm"), 0) << kr::IsamError();
    const char* const names[] = {"pear    ", "apple   ", "fig     ", "apple   "};
    for (int i = 0; i < 4; ++i) {
        std::string rec(24, 'x');
        rec[0] = static_cast<char>(i + 1);
        rec[1] = rec[2] = rec[3] = 0;
        rec.replace(4, 8, names[i]);
        ASSERT_NE(kr::AddRecord(0, rec.data(), 24), 0u) << kr::IsamError();
    }
    struct Case {
        long ordinal;
        int length;
        int error;
        const char* key;
    };
    const Case cases[] = {
        {1, 64, 0, "APPLE"}, {2, 64, 0, "APPLE"}, {3, 64, 0, "FIG"}, {4, 64, 0, "PEAR"},
        {3, 3, 0, "FI"},     {4, 1, 0, ""},
        {5, 64, kr::kErrNoRecordForKey, nullptr}, {0, 64, kr::kErrNoRecordForKey, nullptr},
        {-1, 64, kr::kErrNoRecordForKey, nullptr}, {1, 0, kr::kErrNoBuffer, nullptr},
    };
    // A current key set by a find before the queries.
    char cur[12];
    ASSERT_NE(kr::FindGreaterOrEqualKey(2, "FIG     \0\0\0\0", cur), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ordinal);
        char buf[64];
        memset(buf, '#', sizeof buf);
        EXPECT_EQ(kr::KeyByOrdinal(2, buf, c.length, c.ordinal), c.error);
        if (c.key) {
            EXPECT_STREQ(buf, c.key);
        }
    }
    char next[12];
    ASSERT_NE(kr::NextKey(2, next), 0u);
    EXPECT_EQ(std::string(next, 8), "PEAR    ") << "the walk left the current key alone";

    char buf[64];
    EXPECT_EQ(kr::KeyByOrdinal(1, buf, sizeof buf, 1), 0);   // the id index (binary keys)
    EXPECT_EQ(kr::KeyByOrdinal(0, buf, sizeof buf, 1), kr::kErrFileType);
    EXPECT_EQ(kr::KeyByOrdinal(9, buf, sizeof buf, 1), kr::kErrFileNumber);
    ASSERT_EQ(kr::StopEngine(), 0);

    // An index the program opened itself is no parameter index.
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::CreateIndexFile(1, "own.idx", 8, 0, 0, 0, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::AddKey(1, "ABCDEFGH", 128, 0), 0);
    EXPECT_EQ(kr::KeyByOrdinal(1, buf, sizeof buf, 1), kr::kErrNotParameterFile);
    ASSERT_EQ(kr::StopEngine(), 0);
}

}  // namespace

namespace {

// An existing index file with fewer (or more) members than its lines describe is refused with 23,
// and the engine is left stopped; the lines' own file opens again as made.
TEST_F(ParameterFiles, ExistingIndexWithOtherMembersIsRefused)
{
    Write(std::string(kFirst) + kData + kIndex + kMember);
    ASSERT_EQ(kr::StartFromParameterFile("setup.prm"), 0) << kr::IsamError();
    ASSERT_EQ(kr::StopEngine(), 0);
    // The same index file, described now with a second member.
    const char* const kIndex2 = "1 p.idx 4 0 0 2 0 0 32 0 1 id-index\n0 4 1\n";
    const char* const kMember3 = "3 12 0 1 32 0 1 third-index\n4 8 2\n";
    Write(std::string("12 1 16 1\n") + kData + kIndex2 + kMember + kMember3);
    EXPECT_EQ(kr::StartFromParameterFile("setup.prm"), kr::kErrMember);
    EXPECT_EQ(kr::OpenFile(0, "p.dat", kr::kFilePermanent), kr::kErrNoInstance) << "the engine stopped";
    // And with no member at all.
    Write(std::string(kFirst) + kData + "1 p.idx 4 0 0 0 0 0 32 0 1 id-index\n0 4 1\n");
    EXPECT_EQ(kr::StartFromParameterFile("setup.prm"), kr::kErrMember);
    Write(std::string(kFirst) + kData + kIndex + kMember);
    EXPECT_EQ(kr::StartFromParameterFile("setup.prm"), 0) << kr::IsamError();
}

}  // namespace
