// Names with the superfile member delimiter "!": the split as a table, and what opening or
// creating such a name does when the host part is not a superfile host: a session database whose
// path holds "!" cannot be opened or created, and nothing anywhere is created or changed.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "engine/kr_engine.h"
#include "key_registry.h"
#include "kr_test_support.h"

namespace {

class MemberNames : public krtest::FolderTest {};

TEST_F(MemberNames, SplitAtTheFirstDelimiter)
{
    struct Case {
        const char* name;
        std::string input;
        int host;             // length of the host part, -1 refused
        std::string member;   // without its blank fill
    };
    const std::string max(255, 'm');
    const Case cases[] = {
        {"no delimiter", "plain.dat", 0, ""},
        {"a leading delimiter: a plain file", "!lead.dat", 0, ""},
        {"host and member", "host!mem", 4, "mem"},
        {"several delimiters: the first splits", "h!a!b", 1, "a!b"},
        {"an empty member name", "host!", 4, ""},
        {"a member name of 255 bytes", "h!" + max, 1, max},
        {"a member name over 255 bytes", "h!" + max + "x", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char member[255];
        EXPECT_EQ(kr::SplitMemberName(c.input.c_str(), member), c.host);
        if (c.host > 0) {
            std::string want = c.member + std::string(255 - c.member.size(), ' ');
            EXPECT_EQ(std::string(member, 255), want) << "blank-filled";
        }
    }
}

TEST_F(MemberNames, EngineRefusesMembersOfPlainFiles)
{
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    krtest::WriteFile("a", std::vector<uint8_t>(300, 'x'));
    struct Case {
        const char* name;
        std::string file;
        int error;
    };
    const Case cases[] = {
        {"the host is a plain file", "a!m.dat", kr::kErrNotSuperfile},
        {"the host does not exist", "nohost!m.dat", kr::kErrNameOpenElsewhere},
        {"a member name over 255 bytes", "a!" + std::string(256, 'm'), kr::kErrNameTooLong},
        {"a leading delimiter is a plain name", "!lead.dat", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kr::CreateDataFile(0, c.file.c_str(), 36, 0, kr::kFilePermanent | kr::kFileVariable), c.error);
        if (c.error == 0) {
            EXPECT_TRUE(krtest::FileExists(c.file));
            ASSERT_EQ(kr::CloseFile(0, 0), 0);
            EXPECT_EQ(kr::OpenFile(0, c.file.c_str(), kr::kFilePermanent), 0);
            ASSERT_EQ(kr::CloseFile(0, 0), 0);
        } else {
            EXPECT_EQ(kr::OpenFile(0, c.file.c_str(), kr::kFilePermanent), c.error);
        }
    }
    EXPECT_EQ(krtest::ReadFile("a"), std::vector<uint8_t>(300, 'x')) << "the host is only read";
    EXPECT_FALSE(krtest::FileExists("nohost"));
}

// A folder "a!b" beside a plain file "a": a database under the folder can be neither created
// nor opened, with the engine's code, and neither the folder nor "a" changes.
TEST_F(MemberNames, SessionDatabaseUnderAFolderWithTheDelimiter)
{
    ASSERT_TRUE(CreateDirectoryA("a!b", nullptr));
    krtest::WriteFile("a", std::vector<uint8_t>{'p', 'l', 'a', 'i', 'n'});
    {
        CKeyRegistry reg;
        EXPECT_EQ(reg.Create("a!b\\db"), 0);
        EXPECT_EQ(CKeyRegistry::GetLastError(), kr::kErrNotSuperfile);
        EXPECT_EQ(reg.Open("a!b\\db"), 0);
        EXPECT_EQ(CKeyRegistry::GetLastError(), kr::kErrNotSuperfile);
        EXPECT_FALSE(reg.IsOpen());
    }
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA("a!b\\*", &fd);
    int entries = 0;
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string n = fd.cFileName;
            if (n != "." && n != "..")
                ++entries;
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    EXPECT_EQ(entries, 0) << "nothing created in the folder";
    EXPECT_EQ(krtest::ReadFile("a"), (std::vector<uint8_t>{'p', 'l', 'a', 'i', 'n'}));
    EXPECT_FALSE(krtest::FileExists("PLSTATUS.QDS") && krtest::StatusLogText().find("a!b") != std::string::npos)
        << "nothing logged about it either";
}

}  // namespace
