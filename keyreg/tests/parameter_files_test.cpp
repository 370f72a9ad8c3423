// Parameter files: a valid file starts the engine, creates (then reopens) its files and defines
// their ISAM sets; every error of the grammar comes from a small broken file, and words beyond
// their bounds make their line unreadable.
#include <gtest/gtest.h>

#include <cstdio>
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

}  // namespace
