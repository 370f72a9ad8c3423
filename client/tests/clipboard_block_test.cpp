// The "FilePropertyList" block: its layout byte by byte, round trips, hostile blocks refused as
// invalid data, a block of another process refused, and the block crossing to and from a second
// process (clipboard_probe.exe) through the real clipboard.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "file_property_list.h"
#include "testing/fixtures.h"
#include "testing/program_runner.h"

namespace {

using namespace FilePropertyListBlock;

// Assembles the word from its low byte up, so the bytes 14 00 00 00 (hex) read as 20. The
// subscripts are unchecked: at + 3 must lie inside the block, which is why the layout test asserts
// the size first.
DWORD WordAt(const std::vector<BYTE>& block, size_t at)
{
    // Each byte is widened to DWORD before its shift; left as a BYTE it would be promoted to
    // signed int, and a high byte of 0x80 or more would reach the sign bit.
    return DWORD(block[at]) | DWORD(block[at + 1]) << 8 | DWORD(block[at + 2]) << 16 | DWORD(block[at + 3]) << 24;
}

void PutWordAt(std::vector<BYTE>& block, size_t at, DWORD value)
{
    // Low byte first, the inverse of WordAt. at() throws on a wrong offset, so a miscounted
    // position fails the test instead of writing past the vector.
    for (int i = 0; i < 4; ++i)
        block.at(at + i) = BYTE(value >> (8 * i));
}

FileObject Item(const char* path, const char* name, ULONGLONG size, DWORD attributes = 0)
{
    FileObject item;
    // A null path leaves the path unset, which the layout test expects to pack as a path of length
    // 0.
    if (path != nullptr)
        item.SetPath(path);
    item.SetName(name);
    item.SetSize(size);
    item.attributes = attributes;
    item.mode = 0755;
    // FILETIME holds its low half first. The three times differ in both halves, so swapped halves
    // or swapped fields show up in the comparisons.
    item.lastWriteTime = {0x11223344, 0x01D5A0B0};
    item.creationTime = {1, 2};
    item.lastAccessTime = {3, 4};
    item.version = 7;
    return item;
}

// Every field a record carries compares equal.
void ExpectSameItem(const FileObject& expected, const FileObject& actual)
{
    // EXPECT_STREQ treats a null pointer and "" as different, so an item without a path must give
    // the same one of the two before and after the trip.
    EXPECT_STREQ(expected.GetPath(), actual.GetPath());
    EXPECT_STREQ(expected.GetName(), actual.GetName());
    EXPECT_EQ(expected.mode, actual.mode);
    EXPECT_EQ(expected.attributes, actual.attributes);
    EXPECT_EQ(expected.GetSize(), actual.GetSize());
    EXPECT_EQ(expected.version, actual.version);
    EXPECT_EQ(0, CompareFileTime(&expected.lastWriteTime, &actual.lastWriteTime));
    EXPECT_EQ(0, CompareFileTime(&expected.creationTime, &actual.creationTime));
    EXPECT_EQ(0, CompareFileTime(&expected.lastAccessTime, &actual.lastAccessTime));
}

TEST(ClipboardBlock, HeaderAndRecordLayout)
{
    // The size needs more than 32 bits, so both of its halves are non-zero and their order can be
    // checked.
    const FileObject first = Item(nullptr, "a.txt", 0x123456789ull, 0x80);
    const FileObject second = Item("/pub/x", "yz", 5, FileKind::Directory);
    const std::vector<BYTE> block = Write(0xC0DE0042, {&first, &second});

    // Header: 20, the process, the handle id twice, the count.
    ASSERT_EQ(block.size(), 20u + 60u + 63u);
    EXPECT_EQ(WordAt(block, 0), 20u);
    EXPECT_EQ(WordAt(block, 4), ::GetCurrentProcessId());
    EXPECT_EQ(WordAt(block, 8), 0xC0DE0042u);
    EXPECT_EQ(WordAt(block, 12), 0xC0DE0042u);
    EXPECT_EQ(WordAt(block, 16), 2u);

    // First record: an empty path and a 5-byte name pack to 60 bytes.
    EXPECT_EQ(PackedFileObject::GetPackedSize(first), 60u);
    struct Word {
        size_t at;
        DWORD value;
    };
    // Offsets count from the record's start. The times go creation, last access, last write, each
    // low half first, while the size goes high half first: 0x123456789 is 1 at 32 and 0x23456789
    // at 36. The word at 44 is t, the length of path and name together; the one at 48 is p, the
    // path's length.
    const Word words[] = {
        {0, 0755}, {4, 0x80}, {8, 1}, {12, 2}, {16, 3}, {20, 4}, {24, 0x11223344}, {28, 0x01D5A0B0},
        {32, 0x1}, {36, 0x23456789}, {40, 7}, {44, 5}, {48, 0},
    };
    for (const Word& w : words)
        EXPECT_EQ(WordAt(block, 20 + w.at), w.value) << "first record, offset " << w.at;
    // The text follows the 52 fixed bytes, and three zero bytes close the record: 52 + 5 + 3 = 60.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[20 + 52]), 5), "a.txt");
    EXPECT_EQ(block[20 + 57], 0);
    EXPECT_EQ(block[20 + 58], 0);
    EXPECT_EQ(block[20 + 59], 0);

    // The second record starts 60 bytes after the first: t = 8, p = 6, path then name.
    const size_t at = 20 + 60;
    EXPECT_EQ(WordAt(block, at + 4), FileKind::Directory);
    EXPECT_EQ(WordAt(block, at + 44), 8u);
    // Nothing separates path from name in "/pub/xyz"; p = 6 alone tells that the name is the last
    // t - p = 2 bytes.
    EXPECT_EQ(WordAt(block, at + 48), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[at + 52]), 8), "/pub/xyz");

    Header header;
    std::vector<FileObject> items;
    ASSERT_EQ(Read(block.data(), block.size(), ::GetCurrentProcessId(), header, items), kReadOk);
    EXPECT_EQ(header.handleId, 0xC0DE0042u);
    ASSERT_EQ(items.size(), 2u);
    ExpectSameItem(first, items[0]);
    ExpectSameItem(second, items[1]);
}

TEST(ClipboardBlock, ZeroItemsIsTheHeaderAlone)
{
    const std::vector<BYTE> block = Write(9, {});
    ASSERT_EQ(block.size(), 20u);
    EXPECT_EQ(GetItemsSize({}), 0u);
    Header header;
    // Filled beforehand, so the test also shows that Read drops what the vector held.
    std::vector<FileObject> items(3);
    EXPECT_EQ(Read(block.data(), block.size(), ::GetCurrentProcessId(), header, items), kReadOk);
    EXPECT_TRUE(items.empty());
}

// Damaged or hostile blocks are refused whole (nothing unpacked) and never read past their end.
TEST(ClipboardBlock, HostileBlocksAreInvalidData)
{
    const FileObject one = Item("/d", "file", 10);
    const FileObject two = Item("/d", "other", 10);
    const std::vector<BYTE> good = Write(5, {&one, &two});
    // The first record takes 52 + 6 + 3 = 61 bytes, so the second starts at 81 and its 62 bytes
    // end the block at 143.
    const size_t second = 20 + PackedFileObject::GetPackedSize(one);

    struct Case {
        const char* name;
        std::vector<BYTE> block;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"19 bytes", std::vector<BYTE>(good.begin(), good.begin() + 19)});
    {
        std::vector<BYTE> b = good;
        PutWordAt(b, 0, 24);
        cases.push_back({"header size 24", b});
    }
    {
        std::vector<BYTE> b = good;
        PutWordAt(b, 0, 0);
        cases.push_back({"header size 0", b});
    }
    {
        std::vector<BYTE> b = good;
        PutWordAt(b, 16, 3);
        cases.push_back({"one record more than present", b});
    }
    {
        std::vector<BYTE> b = good;
        PutWordAt(b, 16, 0xFFFFFFFF);
        cases.push_back({"count 0xFFFFFFFF", b});
    }
    {
        std::vector<BYTE> b = good;
        // t is 6 here, so a name length of t - p would go below zero.
        PutWordAt(b, 20 + 48, 7);
        cases.push_back({"p greater than t", b});
    }
    {
        std::vector<BYTE> b = good;
        // In 32 bits 0xFFFFFFF0 + 55 wraps to 39, which would seem to fit the block. With p at 0
        // the p-against-t rule holds, leaving the length as the reason to refuse.
        PutWordAt(b, 20 + 44, 0xFFFFFFF0);
        PutWordAt(b, 20 + 48, 0);
        cases.push_back({"t that wraps a sum", b});
    }
    {
        std::vector<BYTE> b = good;
        // This record would need 155 bytes where 62 remain.
        PutWordAt(b, second + 44, 100);
        cases.push_back({"second record past the end", b});
    }
    {
        std::vector<BYTE> b = good;
        b[second + 52 + 3] = 0;   // "/d" + "other": a NUL inside the name
        cases.push_back({"NUL inside a name", b});
    }
    // One byte less leaves the text whole but the record at 61 of its 62 bytes.
    cases.push_back({"last record without its 3 trailing bytes", std::vector<BYTE>(good.begin(), good.end() - 1)});
    // The first record is intact here, yet its item must not be handed out either.
    cases.push_back({"record cut inside its fixed part", std::vector<BYTE>(good.begin(), good.begin() + second + 40)});

    for (const Case& c : cases) {
        Header header;
        std::vector<FileObject> items(1);
        EXPECT_EQ(Read(c.block.data(), c.block.size(), ::GetCurrentProcessId(), header, items), kInvalidData)
            << c.name;
        EXPECT_TRUE(items.empty()) << c.name;
    }
    // The untouched block reads.
    Header header;
    std::vector<FileObject> items;
    // Shows that the refusals above come from the edits and not from the block they started from.
    EXPECT_EQ(Read(good.data(), good.size(), ::GetCurrentProcessId(), header, items), kReadOk);
    EXPECT_EQ(items.size(), 2u);
}

TEST(ClipboardBlock, AnotherProcessesBlockIsRefused)
{
    const FileObject one = Item("/d", "file", 10);
    std::vector<BYTE> block = Write(5, {&one});
    // Only the process word changes, so the result must be kOtherProcess and not kInvalidData.
    PutWordAt(block, 4, ::GetCurrentProcessId() + 4);
    Header header;
    std::vector<FileObject> items;
    EXPECT_EQ(Read(block.data(), block.size(), ::GetCurrentProcessId(), header, items), kOtherProcess);
    EXPECT_TRUE(items.empty());
}

// Through the real clipboard: a second process refuses our block, and a block a second process
// left on the clipboard after it ended is still there and refused here.
TEST(ClipboardBlock, SecondProcessBothWays)
{
    // Windows gives the same format number to each process that registers this name, so the probe
    // finds the block under it.
    const UINT format = ::RegisterClipboardFormatA("FilePropertyList");
    const FileObject one = Item("/pub", "readme.txt", 29);
    HGLOBAL block = MakeFilePropertyListBlock(77, {&one});
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    // Once this succeeds the system owns the memory, and the test must not free it. The clipboard
    // is closed before the probe starts, since one process at a time can have it open.
    ASSERT_NE(::SetClipboardData(format, block), nullptr);
    ::CloseClipboard();

    {
        testenv::ProgramRunner reader;
        ASSERT_TRUE(reader.start("clipboard_probe.exe", "read"));
        EXPECT_EQ(reader.wait_for_exit(30000), long(kOtherProcess));
    }
    {
        testenv::ProgramRunner writer;
        ASSERT_TRUE(writer.start("clipboard_probe.exe", "write 77"));
        // Exit code 0 means the probe replaced our block with its own and has ended.
        ASSERT_EQ(writer.wait_for_exit(30000), 0);
    }
    ASSERT_TRUE(::OpenClipboard(nullptr));
    HGLOBAL left = ::GetClipboardData(format);
    Header header;
    std::vector<FileObject> items;
    // The handle belongs to the clipboard, so it is read before closing. The assertion on it waits
    // until after, because a failing ASSERT returns at once and would leave the clipboard open.
    const ReadResult result = left != nullptr ? ReadFilePropertyListBlock(left, header, items) : kInvalidData;
    ::CloseClipboard();
    ASSERT_NE(left, nullptr) << "the block did not outlive its writer";
    EXPECT_EQ(result, kOtherProcess);
    // The header is filled in even for a refused block. Both blocks carry 77, so it is the process
    // id below that shows this one is the probe's.
    EXPECT_EQ(header.handleId, 77u);
    EXPECT_NE(header.processId, ::GetCurrentProcessId());
}

}  // namespace
