// Drop-file lists: the exact DROPFILES bytes, and a list the shell's own reader accepts.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Copies the whole block, as long as GlobalSize says it is, so a comparison also catches surplus
// bytes after the final nul.
std::string bytes_of(HGLOBAL block)
{
    auto *p = static_cast<const char *>(GlobalLock(block));
    std::string out(p, GlobalSize(block));
    GlobalUnlock(block);
    return out;
}

// Builds the 20-byte DROPFILES header by hand: the offset of the names (20), x, y and the
// nonclient flag, each a little-endian 32-bit field. Only the low byte of each is set, so
// coordinates must lie in 0 to 255. The last field stays zero, which marks the names as ANSI.
std::string header(int x, int y, bool nonclient)
{
    std::string h(20, '\0');
    h[0] = 20;
    h[4] = static_cast<char>(x);
    h[8] = static_cast<char>(y);
    h[12] = nonclient ? 1 : 0;
    return h;
}

TEST(Cy32DropList, NewListIsTheHeaderAndTwoNuls)
{
    POINT pt = {10, 20};
    struct Case {
        const POINT *point;
        BOOL nonclient;
        std::string bytes;
    } cases[] = {
        {&pt, TRUE, header(10, 20, true) + std::string(2, '\0')},
        {nullptr, FALSE, header(0, 0, false) + std::string(2, '\0')},
    };
    for (const Case &c : cases) {
        HGLOBAL list = cyt::dll().drag_create_files(c.point, c.nonclient);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(bytes_of(list), c.bytes);
        GlobalFree(list);
    }
}

// The three names take 9, 30 and 2 bytes with their nuls, so the finished block is 20 + 41 + 1 =
// 62 bytes.
TEST(Cy32DropList, AppendedNamesEndWithADoubleNul)
{
    POINT pt = {3, 4};
    HGLOBAL list = cyt::dll().drag_create_files(&pt, FALSE);
    const char *names[] = {"C:\\a.txt", "D:\\carpeta con espacios\\b.zip", "c"};
    std::string expected = header(3, 4, false);
    for (const char *name : names) {
        // The returned handle replaces the old one, since growing the block may move it to another
        // handle.
        list = cyt::dll().drag_append_file(list, name);
        ASSERT_NE(list, nullptr) << name;
        expected += std::string(name) + '\0';
    }
    expected += '\0';
    EXPECT_EQ(bytes_of(list), expected);

    // The shell reads it back as the same names.
    HDROP drop = static_cast<HDROP>(list);
    // Index 0xFFFFFFFF asks for the number of names instead of a name.
    ASSERT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 3u);
    for (UINT i = 0; i < 3; ++i) {
        char buf[MAX_PATH];
        DragQueryFileA(drop, i, buf, sizeof buf);
        EXPECT_STREQ(buf, names[i]);
    }
    GlobalFree(list);
}

TEST(Cy32DropList, BadArgumentsGiveNoBlock)
{
    EXPECT_EQ(cyt::dll().drag_append_file(nullptr, "x"), nullptr);
    HGLOBAL list = cyt::dll().drag_create_files(nullptr, FALSE);
    EXPECT_EQ(cyt::dll().drag_append_file(list, nullptr), nullptr);
    EXPECT_EQ(cyt::dll().drag_append_file(list, ""), nullptr) << "an empty name would end the list";
    // A refused append returns null but does not free the list, so the caller still owns it and
    // must free it.
    EXPECT_EQ(bytes_of(list), header(0, 0, false) + std::string(2, '\0')) << "a refused append leaves the list";
    GlobalFree(list);
}

}  // namespace
