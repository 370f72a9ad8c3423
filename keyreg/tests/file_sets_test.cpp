// File sets from descriptors: a set created, used, closed, opened again by its data file's name
// and deleted; every cut of a descriptor and each of its errors refused with nothing left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/kr_engine.h"
#include "kr_test_support.h"

namespace {

struct Bytes {
    std::vector<uint8_t> b;
    Bytes& U8(int v) { b.push_back(static_cast<uint8_t>(v)); return *this; }
    Bytes& U16(int v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    Bytes& U32(uint32_t v) { return U16(static_cast<int>(v & 0xFFFF)).U16(static_cast<int>(v >> 16)); }
    Bytes& Text(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); return *this; }
    Bytes& Name(const std::string& s) { return Text(s).U8(0); }
};

// A data file of 24-byte variable records with one index file: ids (4 bytes, unique) and, as its
// member, upper-cased names with duplicates.
struct Spec {
    int count = 1;
    int segments = 1;
    std::string dataName = "s.dat";
    std::string indexName = "s.idx";
};
std::vector<uint8_t> Descriptor(const Spec& s = Spec())
{
    Bytes d;
    d.Text("QDFS").U16(24).U32(0).U16(kr::kFileVariable).U16(s.count);
    // index file: key 4, type 0, unique, 1 member, ext 0, mode 0, empty ' ', no null key, segments
    d.U16(4).U8(0).U8(0).U8(1).U32(0).U16(0).U8(' ').U8(0).U8(s.segments);
    for (int i = 0; i < s.segments; ++i)
        d.U16(0).U16(4 / s.segments).U16(1);
    // its member: key 12 (8 + the position suffix), duplicates, mode 0, one segment of mode 2
    d.U16(12).U8(0).U8(1).U16(0).U8(' ').U8(0).U8(1).U16(4).U16(8).U16(2);
    d.Name(s.dataName).Name(s.indexName);
    return d.b;
}

class FileSets : public krtest::FolderTest {
protected:
    void SetUp() override
    {
        krtest::FolderTest::SetUp();
        ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    }
};

TEST_F(FileSets, CreateUseOpenAndDelete)
{
    auto desc = Descriptor();
    ASSERT_EQ(kr::CreateFileSet(0, desc.data(), static_cast<uint32_t>(desc.size())), 0) << kr::IsamError();
    const std::string rec("\x07\x00\x00\x00" "pear    " "0123456789AB", 24);
    ASSERT_NE(kr::AddRecord(0, rec.data(), 24), 0u) << kr::IsamError();
    ASSERT_EQ(kr::StopEngine(), 0);

    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::OpenFileSet(0, "s.dat", kr::kFileVariable), 0) << kr::IsamError();
    char buf[24];
    uint32_t len = 0;
    EXPECT_NE(kr::ReadRecord(0, 1, kr::kIsamEqual, "PEAR    ", buf, sizeof buf, &len), 0u) << kr::IsamError();
    EXPECT_EQ(std::string(buf, 24), rec);
    EXPECT_EQ(kr::KeyCount(1), 1) << "the id index";
    EXPECT_EQ(kr::KeyCount(2), 1) << "the name index, the index file's member";
    ASSERT_EQ(kr::DeleteFileSet(0), 0) << kr::IsamError();
    EXPECT_FALSE(krtest::FileExists("s.dat"));
    EXPECT_FALSE(krtest::FileExists("s.idx"));
    EXPECT_EQ(kr::CloseFile(1, 0), kr::kErrNotOpen);
}

TEST_F(FileSets, BrokenDescriptorsLeaveNothing)
{
    const auto good = Descriptor();
    // Every cut short of the whole descriptor: 195, never a read past it.
    for (size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        EXPECT_EQ(kr::CreateFileSet(0, cut.data(), static_cast<uint32_t>(n)), kr::kErrParamEndsEarly);
    }
    Spec many;
    many.count = 33;
    Spec noSegments;
    noSegments.segments = 0;
    Spec longName;
    longName.indexName = std::string(256, 'n');
    auto noNul = good;
    noNul.pop_back();
    struct Case {
        const char* name;
        std::vector<uint8_t> desc;
        int first;
        int error;
    };
    const Case cases[] = {
        {"33 index files", Descriptor(many), 0, kr::kErrTooManyIndexes},
        {"no segments", Descriptor(noSegments), 0, kr::kErrTooManySegments},
        {"a name over 255 bytes", Descriptor(longName), 0, kr::kErrParamEndsEarly},
        {"a name without its NUL", noNul, 0, kr::kErrParamEndsEarly},
        {"numbers past the table", good, 7, kr::kErrFileNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kr::CreateFileSet(c.first, c.desc.data(), static_cast<uint32_t>(c.desc.size())), c.error);
        EXPECT_EQ(kr::IsamError(), c.error);
    }
    // A number in use, and an index file that exists: the data file made is removed again.
    ASSERT_EQ(kr::CreateDataFile(2, "other.dat", 24, 0, kr::kFileVariable | kr::kFilePermanent), 0);
    EXPECT_EQ(kr::CreateFileSet(0, good.data(), static_cast<uint32_t>(good.size())), kr::kErrNumberInUse);
    ASSERT_EQ(kr::CloseFile(2, 0), 0);
    krtest::WriteFile("s.idx", {1, 2, 3});
    EXPECT_EQ(kr::CreateFileSet(0, good.data(), static_cast<uint32_t>(good.size())), kr::kErrFileExists);
    EXPECT_EQ(kr::IsamErrorFile(), 1);
    EXPECT_FALSE(krtest::FileExists("s.dat"));
    EXPECT_EQ(krtest::ReadFile("s.idx"), (std::vector<uint8_t>{1, 2, 3})) << "not the set's to delete";
    EXPECT_EQ(kr::CloseFile(0, 0), kr::kErrNotOpen);
}

TEST_F(FileSets, OpenAndDeleteNeedTheirSet)
{
    ASSERT_EQ(kr::CreateDataFile(0, "plain.dat", 24, 0, kr::kFileVariable | kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    EXPECT_EQ(kr::OpenFileSet(0, "plain.dat", kr::kFileVariable), kr::kErrNoDescriptor);
    EXPECT_EQ(kr::CloseFile(0, 0), kr::kErrNotOpen) << "closed again";

    auto desc = Descriptor();
    ASSERT_EQ(kr::CreateFileSet(0, desc.data(), static_cast<uint32_t>(desc.size())), 0);
    ASSERT_EQ(kr::StopEngine(), 0);
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::OpenFileSet(0, "s.dat", kr::kFileVariable | kr::kFileShared), 0) << kr::IsamError();
    EXPECT_EQ(kr::DeleteFileSet(0), kr::kErrDeleteMode);
    EXPECT_TRUE(krtest::FileExists("s.dat"));
    ASSERT_EQ(kr::StopEngine(), 0);
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::OpenFile(0, "s.dat", kr::kFileVariable | kr::kFilePermanent), 0);
    EXPECT_EQ(kr::DeleteFileSet(0), kr::kErrNoDescriptor) << "its index file is not open";
    EXPECT_TRUE(krtest::FileExists("s.idx"));
}

}  // namespace
