// The engine's small utilities: byte reversal, the one-value test, file-name comparison with the
// superfile separator, the working folder, the time text and the clearing free.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/kr_engine.h"
#include "kr_test_support.h"

namespace {

class Utilities : public krtest::FolderTest {};

TEST_F(Utilities, BytesAndNames)
{
    uint8_t b[] = {1, 2, 3, 4, 5};
    kr::ReverseBytes(b, sizeof b);
    EXPECT_EQ(memcmp(b, "\5\4\3\2\1", 5), 0);
    kr::ReverseBytes(b, 0);
    EXPECT_TRUE(kr::AllBytesAre("    ", 4, ' '));
    EXPECT_FALSE(kr::AllBytesAre("   x", 4, ' '));
    EXPECT_TRUE(kr::AllBytesAre("", 0, 0)) << "an empty buffer holds only that value";
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"Quillon.DAT", "quillon.dat", 0},
        {"host!Member", "HOST!Member", 0},
        {"host!Member", "host!member", -1},   // exact after the separator: 'M' < 'm'
        {"a.dat", "b.dat", -1},
        {"ab", "a", 1},
        {"a!", "A!", 0},
    };
    for (const auto& c : cases) {
        int r = kr::CompareFileNames(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
}

TEST_F(Utilities, FolderTimeAndRelease)
{
    char folder[300];
    ASSERT_EQ(kr::WorkingFolder(folder, sizeof folder), 0);
    EXPECT_EQ(std::string(folder), Folder() + "\\");
    char tiny[4];
    EXPECT_EQ(kr::WorkingFolder(tiny, sizeof tiny), kr::kErrNameTooLong);
    char text[64];
    ASSERT_EQ(kr::TimeText(text, sizeof text), 0);   // the fixed clock: 2000-01-01 00:00 UTC
    std::string t = text;
    EXPECT_EQ(t.size(), 24u) << t;
    EXPECT_TRUE(t.substr(20) == "2000" || t.substr(20) == "1999") << t << " (local time of the fixed clock)";
    EXPECT_EQ(kr::TimeText(text, 10), kr::kErrNameTooLong);
    void* block = kr::EngineAlloc(40);
    ASSERT_NE(block, nullptr);
    kr::EngineRelease(&block);
    EXPECT_EQ(block, nullptr);
    kr::EngineRelease(&block);   // a cleared pointer is nothing to free
    kr::EngineRelease(nullptr);
}

}  // namespace
