// Definition resources damaged on disk: a slot's offset and length, and the resource's own space,
// are read from the file and may hold anything. A definition whose bytes lie outside its body is
// refused (407) when it is read, at open included, and is written elsewhere in the body when it is
// written; a resource whose space reaches past the file is refused before anything is allocated or
// written by it. Also: many definitions in one resource each keep their own slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "key_registry.h"
#include "engine/kr_engine.h"
#include "kr_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

class DefinitionDamage : public krtest::FolderTest {};

void Put32At(Bytes& b, size_t off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.at(off + static_cast<size_t>(i)) = static_cast<uint8_t>(v >> (8 * i));
}

// Offset in the file of the definition resource's body (its type field), found by its name.
size_t DefinitionBody(const Bytes& file)
{
    static const char kName[] = "QD!DEF";
    auto it = std::search(file.begin(), file.end(), kName, kName + 6);
    EXPECT_NE(it, file.end()) << "no definition resource";
    return static_cast<size_t>(it - file.begin()) - 8;
}

// Sets slot k of the definition resource of the file at path: offset, room and length.
void PatchSlot(const std::string& path, int k, uint32_t offset, uint16_t room, uint16_t length)
{
    Bytes file = krtest::ReadFile(path);
    size_t slot = DefinitionBody(file) + 24 + 8 * static_cast<size_t>(k);
    Put32At(file, slot, offset);
    file.at(slot + 4) = static_cast<uint8_t>(room);
    file.at(slot + 5) = static_cast<uint8_t>(room >> 8);
    file.at(slot + 6) = static_cast<uint8_t>(length);
    file.at(slot + 7) = static_cast<uint8_t>(length >> 8);
    krtest::WriteFile(path, file);
}

int WriteDef(int file, int number, int type, const Bytes& data)
{
    kr::Definition d;
    d.data = const_cast<uint8_t*>(data.data());
    d.length = static_cast<uint32_t>(data.size());
    d.number = number;
    d.type = type;
    return kr::WriteDefinition(file, d);
}

// Definition number of file, or the error as text.
std::string ReadDef(int file, int number, int type)
{
    Bytes buffer(4096);
    kr::Definition d;
    d.data = buffer.data();
    d.length = static_cast<uint32_t>(buffer.size());
    d.number = number;
    d.type = type;
    int rc = kr::ReadDefinition(file, d);
    return rc ? "error " + std::to_string(rc) : std::string(buffer.begin(), buffer.begin() + d.length);
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A key/value pair "db" with one session whose data file also carries definitions 1 (a record
// schema) and 2, closed cleanly.
void MakeDatabaseWithDefinitions()
{
    {
        CKeyRegistry reg;
        ASSERT_EQ(reg.Create("db"), 1);
        ASSERT_EQ(reg.CreateKey("Sessions").CreateKey("one").SetIntValue("Port", 21), 1);
    }
    ASSERT_EQ(kr::OpenFile(0, "db.dat", kr::kFilePermanent), 0);
    ASSERT_EQ(WriteDef(0, 1, 1, Bytes{0, 4, 0, ' '}), 0);
    ASSERT_EQ(WriteDef(0, 2, 1, Text("second definition")), 0);
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
}

TEST_F(DefinitionDamage, SlotOutsideItsBodyRefusedAtOpenAndTheNextDatabaseOpens)
{
    MakeDatabaseWithDefinitions();
    krtest::CopyFile("db.dat", "good.dat");
    krtest::CopyFile("db.idx", "good.idx");
    const Bytes intact = krtest::ReadFile("db.dat");
    const uint32_t bodySize = 2026;
    struct Case {
        uint32_t offset;
        uint16_t length;
    } cases[] = {
        {0xFFFFFFF0u, 32},        // the end wraps to 16 in 32 bits
        {0xFFFFFF00u, 0x400},     // wraps too, further in
        {bodySize - 8, 32},       // past the end without wrapping
        {0x7FFFFFF0u, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        krtest::WriteFile("db.dat", intact);
        PatchSlot("db.dat", 1, c.offset, c.length, c.length);
        EXPECT_EQ(kr::OpenFile(0, "db.dat", kr::kFilePermanent), kr::kErrResourceMark) << "the schema is read at open";
        {
            CKeyRegistry reg;
            EXPECT_EQ(reg.Open("db"), 0);
            EXPECT_EQ(CKeyRegistry::GetLastError(), kr::kErrResourceMark);
        }
        CKeyRegistry good;
        ASSERT_EQ(good.Open("good"), 1) << "an intact database after the damaged one";
        LONG port = 0;
        EXPECT_EQ(good.OpenKey("/Sessions/one").GetIntValue("Port", port), 1);
        EXPECT_EQ(port, 21);
    }
}

TEST_F(DefinitionDamage, DamagedSlotIsWrittenElsewhereInTheBody)
{
    MakeDatabaseWithDefinitions();
    const Bytes intact = krtest::ReadFile("db.dat");
    for (uint32_t offset : {0xFFFFFFF0u, 0xFFFFFFF8u, 2026u - 8}) {
        SCOPED_TRACE(offset);
        krtest::WriteFile("db.dat", intact);
        PatchSlot("db.dat", 2, offset, 32, 17);
        ASSERT_EQ(kr::OpenFile(0, "db.dat", kr::kFilePermanent), 0) << "slot 2 is not read at open";
        EXPECT_EQ(ReadDef(0, 2, 1), "error 407");
        const Bytes replacement = Text("a new second one");
        ASSERT_EQ(WriteDef(0, 2, 1, replacement), 0);
        EXPECT_EQ(ReadDef(0, 2, 1), "a new second one");
        EXPECT_EQ(ReadDef(0, 1, 1), std::string("\0\4\0 ", 4)) << "the schema stays";
        ASSERT_EQ(kr::SetPadding(0, '_', 0), 0) << "definition 1 rewritten beside the moved one";
        ASSERT_EQ(kr::CloseFile(0, 0), 0);
        ASSERT_EQ(kr::OpenFile(0, "db.dat", kr::kFilePermanent), 0);
        EXPECT_EQ(ReadDef(0, 2, 1), "a new second one");
        EXPECT_EQ(ReadDef(0, 1, 1), std::string("\0\4\0_", 4));
        ASSERT_EQ(kr::CloseFile(0, 0), 0);
    }
}

TEST_F(DefinitionDamage, ResourceSpaceBeyondTheFileRefusedBeforeUse)
{
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::CreateIndexFile(1, "i.idx", 8, 0, 0, 1, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CreateIndexMember(1, 8, 0, 0, 1), 0);
    std::vector<uint16_t> table(256, 7);
    ASSERT_EQ(kr::SetCollatingTable(2, table.data()), 0);
    ASSERT_EQ(kr::CloseFile(1, 0), 0);
    Bytes file = krtest::ReadFile("i.idx");
    const size_t header = DefinitionBody(file) - 22;
    for (uint32_t space : {0xFFFFFF00u, 0x80000000u, static_cast<uint32_t>(file.size())}) {
        SCOPED_TRACE(space);
        Bytes damaged = file;
        Put32At(damaged, header + 2, space);
        krtest::WriteFile("i.idx", damaged);
        EXPECT_EQ(kr::OpenFile(1, "i.idx", kr::kFilePermanent), kr::kErrResourceMark);
        EXPECT_EQ(krtest::ReadFile("i.idx").size(), file.size()) << "nothing written";
    }
}

// A resource's links are read from the file too: a definition that grows moves its resource and
// relinks the neighbours its links name. A link that names no resource fails the write with 407
// and nothing is written by it (the file does not grow to where the link points).
TEST_F(DefinitionDamage, DamagedLinkFailsTheMoveBeforeAnyWrite)
{
    MakeDatabaseWithDefinitions();
    const Bytes intact = krtest::ReadFile("db.dat");
    const size_t header = DefinitionBody(intact) - 22;
    for (int field : {14, 18}) {   // next, previous
        for (uint32_t link : {0x12345678u, 0x7FFFFF00u, 200u}) {
            SCOPED_TRACE(std::to_string(field) + " " + std::to_string(link));
            Bytes damaged = intact;
            Put32At(damaged, header + static_cast<size_t>(field), link);
            krtest::WriteFile("db.dat", damaged);
            int opened = kr::OpenFile(0, "db.dat", kr::kFilePermanent);
            if (opened != 0) {
                EXPECT_EQ(opened, kr::kErrResourceMark) << "a damaged next link is met on the way";
                continue;
            }
            EXPECT_EQ(WriteDef(0, 4, 1, Bytes(2000, 'g')), kr::kErrResourceMark) << "outgrows the resource";
            EXPECT_EQ(ReadDef(0, 2, 1), "second definition");
            ASSERT_EQ(kr::CloseFile(0, 0), 0);
            EXPECT_LT(krtest::ReadFile("db.dat").size(), intact.size() + 8192) << "nothing written where the link points";
        }
    }
}

TEST_F(DefinitionDamage, ManyDefinitionsEachKeepTheirSlot)
{
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::CreateDataFile(0, "d.dat", 36, 0, kr::kFilePermanent | kr::kFileVariable), 0);
    // Six definitions of 500 bytes outgrow the body a new resource gets (2026 bytes).
    auto definition = [](int k) { return Bytes(500, static_cast<uint8_t>('a' + k)); };
    for (int k = 2; k < 8; ++k)
        ASSERT_EQ(WriteDef(0, k, 1, definition(k)), 0) << k;
    for (int round = 0; round < 2; ++round) {
        for (int k = 2; k < 8; ++k) {
            Bytes want = definition(k);
            EXPECT_EQ(ReadDef(0, k, 1), std::string(want.begin(), want.end())) << "definition " << k;
        }
        ASSERT_EQ(kr::CloseFile(0, 0), 0);
        ASSERT_EQ(kr::OpenFile(0, "d.dat", kr::kFilePermanent), 0);
    }
}

}  // namespace
