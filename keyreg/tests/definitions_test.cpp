// Definitions an open file keeps in memory: an index's collating table and a data file's record
// schema, stored as definitions, read again when the file opens and used by the key-segment
// transform of the file pair; the padding bytes; and their errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/kr_engine.h"
#include "kr_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

class Definitions : public krtest::FolderTest {
protected:
    // The base fixture is set up first, then the engine is started. A fatal failure in SetUp keeps
    // the test body from running, so the tests may take a running engine for granted.
    void SetUp() override
    {
        krtest::FolderTest::SetUp();
        ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    }
    // Transform through the files 0 (data) and index; the error, or the bytes in out.
    static int Segment(int index, Bytes& bytes, int mode, int field = 0, bool reverse = false)
    {
        // The data file is fixed as 0, so each test must have its data file there. The bytes are
        // transformed in place, and the vector's size is the length passed on.
        return kr::TransformFileSegment(0, index, bytes.data(), static_cast<int>(bytes.size()), mode, field, reverse);
    }
};

TEST_F(Definitions, CollatingTableKeptWithItsIndexAndReadAtOpen)
{
    ASSERT_EQ(kr::CreateDataFile(0, "d.dat", 36, 0, kr::kFilePermanent | kr::kFileVariable), 0);
    ASSERT_EQ(kr::CreateIndexFile(1, "i.idx", 8, 0, 0, 1, 0, kr::kFilePermanent), 0);
    // The member is addressed by the file number after its host: host 1, member 1 at number 2.
    // That is why the table below is set on 2 while files are opened and closed through 1.
    ASSERT_EQ(kr::CreateIndexMember(1, 8, 0, 0, 1), 0);
    std::vector<uint16_t> table(256);
    for (int b = 0; b < 256; ++b)
        table[static_cast<size_t>(b)] = static_cast<uint16_t>(b >= 'a' && b <= 'z' ? b - 32 : b);   // case-blind
    ASSERT_EQ(kr::SetCollatingTable(2, table.data()), 0) << "member 1's table";

    // With mode 32 each byte goes through the table: 'a' (97) becomes 65, 'B' is left alone, so
    // "aB" gives "AB". A failure comes back as the error's number in text, so one comparison
    // covers both outcomes.
    auto collated = [&](int index) {
        Bytes b = {'a', 'B'};
        int rc = Segment(index, b, 32);
        return rc ? std::to_string(rc) : std::string(b.begin(), b.end());
    };
    EXPECT_EQ(collated(2), "AB");
    EXPECT_EQ(collated(1), "446") << "member 0 has no table";
    // Setting a null table at the end of a round drops only the copy in memory. The second round
    // therefore gets "AB" only if the reopen reads the table from the file again, which also shows
    // that forgetting it did not delete the stored definition.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(kr::CloseFile(1, 0), 0);
        ASSERT_EQ(kr::OpenFile(1, "i.idx", kr::kFilePermanent), 0);
        EXPECT_EQ(collated(2), "AB") << "read again at open";
        EXPECT_EQ(collated(1), "446");
        ASSERT_EQ(kr::SetCollatingTable(2, nullptr), 0);
        EXPECT_EQ(collated(2), "446") << "the copy in memory forgotten";
    }
    EXPECT_EQ(kr::SetCollatingTable(0, table.data()), kr::kErrFileType) << "a data file has no collating table";
}

TEST_F(Definitions, SchemaReadAtOpenDrivesTheSchemaModes)
{
    ASSERT_EQ(kr::CreateDataFile(0, "d.dat", 36, 0, kr::kFilePermanent | kr::kFileVariable), 0);
    ASSERT_EQ(kr::CreateIndexFile(1, "i.idx", 8, 0, 0, 0, 0, kr::kFilePermanent), 0);
    Bytes minusOne = {0xFF, 0xFF, 0xFF, 0xFF};
    Bytes b = minusOne;
    // Without a schema, mode 12 cannot know the field's type and is refused. This has to be tried
    // before the definition is written below.
    EXPECT_EQ(Segment(1, b, 12), kr::kErrNoSchema);
    uint32_t length = 0;
    EXPECT_EQ(kr::ReadSchema(0, 1, &length), nullptr);
    EXPECT_EQ(kr::EngineError(), kr::kErrDefinitionAbsent);

    const uint8_t schema[] = {2, 4, 0, '.', 4, 0, 32, 0, 6, 0, 5, 0};   // a signed field, a text field
    kr::Definition def;
    def.data = const_cast<uint8_t*>(schema);
    def.length = sizeof schema;
    def.number = 1;
    def.type = 1;
    ASSERT_EQ(kr::WriteDefinition(0, def), 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "after a reopen" : "as written");
        b = minusOne;
        ASSERT_EQ(Segment(1, b, 12, 0), 0);
        // -1 is all FF in either byte order, so the one visible change is the sign bit cleared in
        // the leading byte: FF becomes 7F.
        EXPECT_EQ(b, (Bytes{0x7F, 0xFF, 0xFF, 0xFF})) << "field 0 is signed";
        ASSERT_EQ(Segment(1, b, 12, 0, true), 0);
        EXPECT_EQ(b, minusOne) << "and back";
        Bytes text = {'a', 'b', '.', '.'};
        // Mode 13 takes field 1 from the schema and upper-cases it, and 64 reverses the text in
        // front of the trailing pad bytes: "ab.." becomes "AB..", then "BA..". With another pad
        // byte the dots would count as text.
        ASSERT_EQ(Segment(1, text, 13 | 64, 1), 0);
        EXPECT_EQ(text, (Bytes{'B', 'A', '.', '.'})) << "the schema's pad byte, mode 13 upper-cases";
        // The block returned belongs to the caller and is given back with EngineFree in each
        // round.
        void* block = kr::ReadSchema(0, 1, &length);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(length, sizeof schema);
        EXPECT_EQ(memcmp(block, schema, sizeof schema), 0);
        kr::EngineFree(block);
        ASSERT_EQ(kr::CloseFile(0, 0), 0);
        ASSERT_EQ(kr::OpenFile(0, "d.dat", kr::kFilePermanent), 0);
    }
    EXPECT_EQ(kr::ReadSchema(1, 1, &length), nullptr);
    EXPECT_EQ(kr::EngineError(), kr::kErrFileType) << "an index has no schema";
    // Null bytes and either file in the wrong role all give the same error, so the code alone does
    // not tell a caller which argument was at fault.
    EXPECT_EQ(kr::TransformFileSegment(0, 1, nullptr, 4, 0, 0, false), kr::kErrKeyBuild);
    EXPECT_EQ(kr::TransformFileSegment(1, 1, b.data(), 4, 0, 0, false), kr::kErrKeyBuild) << "an index as the data file";
    EXPECT_EQ(kr::TransformFileSegment(0, 0, b.data(), 4, 0, 0, false), kr::kErrKeyBuild) << "a data file as the index";
}

TEST_F(Definitions, Padding)
{
    ASSERT_EQ(kr::CreateDataFile(0, "d.dat", 36, 0, kr::kFilePermanent | kr::kFileVariable), 0);
    ASSERT_EQ(kr::CreateIndexFile(1, "i.idx", 8, kr::kKeyPadCompress, 0, 0, 0, kr::kFilePermanent), 0);
    // Data file without a schema: one is made from the defaults with the new pad byte.
    ASSERT_EQ(kr::SetPadding(0, '#', 7), 0);
    Bytes text = {'x', 'y', '#'};
    ASSERT_EQ(Segment(1, text, 64), 0);
    EXPECT_EQ(text, (Bytes{'y', 'x', '#'}));
    uint32_t length = 0;
    auto* schema = static_cast<uint8_t*>(kr::ReadSchema(0, 1, &length));
    ASSERT_NE(schema, nullptr);
    EXPECT_EQ(length, 16u);
    EXPECT_EQ(schema[3], '#');
    EXPECT_EQ(schema[2], 7);
    kr::EngineFree(schema);
    // An empty index takes a new pad byte (in its header); one holding keys refuses it.
    ASSERT_EQ(kr::SetPadding(1, '_', 0), 0);
    // The test reads the file from disk itself, so the changed header has to be flushed before
    // byte 8 is compared.
    ASSERT_EQ(kr::FlushFiles(1), 0);
    EXPECT_EQ(krtest::ReadFile("i.idx").at(8), '_');
    ASSERT_EQ(kr::AddKey(1, "AB______", 500, 0), 0);
    // Stored keys have their trailing pads compressed and rebuilt from the index's pad byte.
    // Changing it now would turn "AB______" into a key ending in spaces.
    EXPECT_EQ(kr::SetPadding(1, ' ', 0), kr::kErrPadInUse);
    for (int round = 0; round < 2; ++round) {
        // The key is exactly 8 bytes with no room for a NUL, so the string below is built with an
        // explicit length.
        char key[8];
        ASSERT_EQ(kr::FirstKey(1, key), 500u);
        EXPECT_EQ(std::string(key, 8), "AB______") << "the stored pads read back with the index's pad byte";
        ASSERT_EQ(kr::CloseFile(1, 0), 0);
        ASSERT_EQ(kr::OpenFile(1, "i.idx", kr::kFilePermanent), 0);
    }
}

}  // namespace
