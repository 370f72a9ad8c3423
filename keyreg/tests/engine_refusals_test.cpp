// What the engine refuses before it changes a user's file: writes to a file opened read-only (54)
// or flagged read-only in its header (121) leave the file as it was; and the resource calls'
// lookup modes with their refusals (400-406, 408).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/kr_engine.h"
#include "kr_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

class EngineRefusals : public krtest::FolderTest {
protected:
    void SetUp() override
    {
        krtest::FolderTest::SetUp();
        ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    }
};

// A resource body: type, number, NUL-ended name, data.
Bytes Body(uint32_t type, uint32_t number, const std::string& name, const std::string& data = "")
{
    // Numbers are stored low byte first, and the name starts at offset 8. Body(5, 1, "first",
    // "data of the first") is 8 + 5 + 1 + 17 = 31 bytes; with no data the body ends at the name's
    // NUL.
    Bytes b(8);
    for (int i = 0; i < 4; ++i) {
        b[static_cast<size_t>(i)] = static_cast<uint8_t>(type >> (8 * i));
        b[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(number >> (8 * i));
    }
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// The name of the resource a lookup finds, or "error N".
std::string Lookup(int file, kr::ResourceKey key, int mode)
{
    // The zero fill keeps the name NUL-ended for the short bodies used here, since the result is
    // read as a C string from offset 8, past type and number.
    Bytes buffer(256, 0);
    uint32_t pos = kr::GetResource(file, key, buffer.data(), static_cast<uint32_t>(buffer.size()), mode);
    // Position 0 means failure, with the reason in EngineError. An error reported along with a
    // nonzero position is not seen by this helper.
    if (!pos)
        return "error " + std::to_string(kr::EngineError());
    return reinterpret_cast<const char*>(buffer.data() + 8);
}

TEST_F(EngineRefusals, WritesToAReadOnlyFileAreRefusedAndChangeNothing)
{
    ASSERT_EQ(kr::CreateDataFile(0, "d.dat", 36, 0, kr::kFilePermanent | kr::kFileVariable), 0);
    ASSERT_EQ(kr::CreateIndexFile(1, "i.idx", 8, 0, 0, 0, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::AddKey(1, "00000001", 200, 0), 0);
    // Both files are closed before their bytes are taken, so the snapshots hold what the engine
    // writes at close as well.
    ASSERT_EQ(kr::CloseFile(1, 0), 0);
    ASSERT_EQ(kr::CloseFile(0, 0), 0);
    const Bytes dat = krtest::ReadFile("d.dat"), idx = krtest::ReadFile("i.idx");
    Bytes flagged = dat;
    flagged[11] |= 1;   // the header's read-only flag
    krtest::WriteFile("f.dat", flagged);

    kr::Definition d;
    const char text[] = "definition";
    d.data = const_cast<char*>(text);
    // sizeof counts the ending NUL, so the definition is 11 bytes long.
    d.length = sizeof text;
    d.number = 2;
    d.type = 1;
    struct Case {
        const char* name;
        const char* dataFile;
        int mode;
        int error;
    } cases[] = {
        {"opened read-only", "d.dat", kr::kFilePermanent | kr::kFileReadOnly, kr::kErrOpenedReadOnly},
        {"flagged read-only", "f.dat", kr::kFilePermanent, kr::kErrHeaderReadOnly},
    };
    // Both cases open without an error, and the refusal comes only with each write. The first is
    // read-only through the open mode, the second through bit 0 of header byte 11 although its
    // mode allows writing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes before = krtest::ReadFile(c.dataFile);
        ASSERT_EQ(kr::OpenFile(0, c.dataFile, c.mode), 0);
        // A call that returns a position reports refusal as 0 and leaves the code in EngineError;
        // the calls after it return the code directly.
        EXPECT_EQ(kr::NewVariableRecord(0, 20), 0u);
        EXPECT_EQ(kr::EngineError(), c.error);
        EXPECT_EQ(kr::WriteDefinition(0, d), c.error);
        EXPECT_EQ(kr::SetPadding(0, '_', 0), c.error);
        // The test adds no record and was never given position 128, yet the read-only error is the
        // one expected.
        EXPECT_EQ(kr::ReleaseVariableRecord(0, 128), c.error);
        ASSERT_EQ(kr::CloseFile(0, 0), 0);
        // The comparison comes after the close, so that a change held in memory until then would
        // show up too.
        EXPECT_EQ(krtest::ReadFile(c.dataFile), before) << "the file is as it was";
    }
    ASSERT_EQ(kr::OpenFile(1, "i.idx", kr::kFilePermanent | kr::kFileReadOnly), 0);
    EXPECT_EQ(kr::AddKey(1, "00000002", 300, 0), kr::kErrOpenedReadOnly);
    // The key and position are the pair added before the snapshot, so the delete has a real entry
    // to remove and is refused only because of the mode. The lookup that follows still finds it at
    // 200.
    EXPECT_EQ(kr::DeleteIndexKey(1, "00000001", 200), kr::kErrOpenedReadOnly);
    EXPECT_EQ(kr::FindKey(1, "00000001"), 200u) << "reading works";
    ASSERT_EQ(kr::CloseFile(1, 0), 0);
    EXPECT_EQ(krtest::ReadFile("i.idx"), idx);
}

// A fixed-length file's records are its record length long: a caller's buffer said to be shorter
// is refused (153) before a byte past it is read, for an add and a rewrite; 0 leaves the length to
// the file.
TEST_F(EngineRefusals, FixedRecordFromAShorterBufferIsRefused)
{
    ASSERT_EQ(kr::CreateDataFile(0, "f.dat", 24, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CreateIndexFile(1, "f.idx", 4, 0, 0, 0, 0, kr::kFilePermanent), 0);
    kr::IsamIndexDef ids;
    ids.file = 1;
    // The single segment covers 4 bytes, matching the index's key length, so each record's key is
    // its leading "0001".
    ids.segments.push_back({0, 4, 0});
    ASSERT_EQ(kr::DefineIsamSet(0, {ids}), 0);
    const std::string record = "0001 a record of 24 byte";
    ASSERT_EQ(record.size(), 24u);
    // The length given is 10 against a record length of 24. The add returns 0 and leaves 153 in
    // IsamError, and the key count shows that no index entry was made ahead of the check.
    EXPECT_EQ(kr::AddRecord(0, record.data(), 10), 0u);
    EXPECT_EQ(kr::IsamError(), 153);
    EXPECT_EQ(kr::KeyCount(1), 0) << "nothing added";
    const uint32_t at = kr::AddRecord(0, record.data(), 0);
    ASSERT_NE(at, 0u) << kr::IsamError();
    const std::string changed = "0001 another of 24 bytes";
    // One byte short is enough: 23 against 24. The rewrite returns its error directly, and the
    // text differs from the stored record so that a partial write would show in the read below.
    EXPECT_EQ(kr::RewriteRecord(0, changed.data(), 23), 153);
    char back[24];
    uint32_t length = 0;
    ASSERT_EQ(kr::ReadRecord(0, 0, kr::kIsamFirst, nullptr, back, sizeof back, &length), at);
    EXPECT_EQ(std::string(back, sizeof back), record) << "the record stays as it was";
}

TEST_F(EngineRefusals, ResourceLookupModesAndTheirRefusals)
{
    ASSERT_EQ(kr::CreateDataFile(0, "d.dat", 36, 0, kr::kFilePermanent | kr::kFileVariable | kr::kFileNoResources), 0);
    kr::ResourceKey key;
    // The file was created with kFileNoResources, so lookups and adds are refused until
    // EnableResources succeeds. Enabling is not repeatable: a second call gives an error of its
    // own.
    EXPECT_EQ(Lookup(0, key, kr::kResFirstNonZero), "error 401") << "resources not enabled";
    const Bytes first = Body(5, 1, "first", "data of the first");
    EXPECT_EQ(kr::AddResource(0, first.data(), static_cast<uint32_t>(first.size())), 0u);
    EXPECT_EQ(kr::EngineError(), kr::kErrNoResources);
    ASSERT_EQ(kr::EnableResources(0), 0);
    EXPECT_EQ(kr::EnableResources(0), kr::kErrResourcesEnabled);

    uint32_t at[3] = {};
    const Bytes bodies[3] = {first, Body(5, 2, "second"), Body(7, 1, "third")};
    // Adding runs from (7, 1) down to (5, 1), so a chain kept in order of arrival would fail the
    // "first" and "after" lookups below.
    for (int i = 2; i >= 0; --i) {   // added out of order: the chain keeps (type, number) order
        at[i] = kr::AddResource(0, bodies[i].data(), static_cast<uint32_t>(bodies[i].size()));
        ASSERT_NE(at[i], 0u) << i;
    }
    EXPECT_EQ(kr::AddResource(0, first.data(), static_cast<uint32_t>(first.size())), 0u);
    EXPECT_EQ(kr::EngineError(), kr::kErrResourceExists);

    // The positions in at[] are copied into the table here, so the resources must already have
    // been added. Error 403 marks a key that the mode cannot use, 408 a usable key that matches
    // nothing, and 406 a mode that does not exist.
    struct Case {
        const char* name;
        uint32_t type, number;
        const char* byName;
        uint32_t position;
        int mode;
        std::string want;
    } cases[] = {
        {"exact", 5, 2, nullptr, 0, kr::kResExact, "second"},
        {"exact, absent", 5, 3, nullptr, 0, kr::kResExact, "error 408"},
        {"exact needs an identifier", 0, 0, nullptr, 0, kr::kResExact, "error 403"},
        {"first of a type", 7, 0, nullptr, 0, kr::kResFirstOfType, "third"},
        {"first of type 0 refused", 0, 0, nullptr, 0, kr::kResFirstOfType, "error 403"},
        {"first with a type", 0, 0, nullptr, 0, kr::kResFirstNonZero, "first"},
        {"by name", 0, 0, "third", 0, kr::kResByName, "third"},
        {"by an empty name", 0, 0, "", 0, kr::kResByName, "error 403"},
        {"after an identifier", 5, 1, nullptr, 0, kr::kResAfter, "second"},
        {"after the last", 7, 1, nullptr, 0, kr::kResAfter, "error 408"},
        {"at a position", 0, 0, nullptr, at[2], kr::kResAtPosition, "third"},
        {"at a position holding none", 0, 0, nullptr, at[2] + 1, kr::kResAtPosition, "error 408"},
        {"unknown mode", 5, 1, nullptr, 0, 1, "error 406"},
    };
    // One key object serves all cases, so all four fields are set each time; a leftover name or
    // position could otherwise carry over into the next lookup.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        key.type = c.type;
        key.number = c.number;
        key.name = c.byName;
        key.position = c.position;
        EXPECT_EQ(Lookup(0, key, c.mode), c.want);
    }

    // Flag 64: the identifier and the body's length instead of the body; cut short: 404.
    key = kr::ResourceKey{};
    key.type = 5;
    key.number = 1;
    uint8_t id[12] = {};
    // The 12 bytes are three numbers, low byte first: type 5, number 1 and the body length 31.
    ASSERT_EQ(kr::GetResource(0, key, id, sizeof id, kr::kResExact | kr::kResIdOnly), at[0]);
    EXPECT_EQ(krtest::Le32(Bytes(id, id + 12), 0), 5u);
    EXPECT_EQ(krtest::Le32(Bytes(id, id + 12), 4), 1u);
    EXPECT_EQ(krtest::Le32(Bytes(id, id + 12), 8), first.size());
    // With room for 8 of the 12 bytes the call still returns the resource's position and sets the
    // error beside it. A caller that tests only for 0 would miss the cut.
    EXPECT_EQ(kr::GetResource(0, key, id, 8, kr::kResExact | kr::kResIdOnly), at[0]);
    EXPECT_EQ(kr::EngineError(), kr::kErrResourceTruncated);

    // Bodies the chain cannot hold: too short, no NUL after the name, the anchor's identifier.
    const Bytes shortBody = {5, 0, 0, 0, 9, 0, 0, 0};
    Bytes noNul = Body(5, 9, "x");
    noNul.pop_back();
    const Bytes anchor = Body(0, 0, "");
    for (const Bytes* b : std::vector<const Bytes*>{&shortBody, &noNul, &anchor}) {
        EXPECT_EQ(kr::AddResource(0, b->data(), static_cast<uint32_t>(b->size())), 0u);
        EXPECT_EQ(kr::EngineError(), kr::kErrResourceKey);
    }
    EXPECT_EQ(kr::DeleteResource(0, 0, 0), kr::kErrResourceKey) << "the anchor stays";
    EXPECT_EQ(kr::DeleteResource(0, 5, 3), kr::kErrResourceNotFound);
    // Removing the middle of three makes (5, 1) and (7, 1) neighbours. The same lookup after (5,
    // 1) that gave "second" in the table must now give "third".
    ASSERT_EQ(kr::DeleteResource(0, 5, 2), 0);
    key = kr::ResourceKey{};
    key.type = 5;
    key.number = 1;
    EXPECT_EQ(Lookup(0, key, kr::kResAfter), "third") << "the chain closed over the deleted one";

    // A file opened shared may not enable resources.
    ASSERT_EQ(kr::CreateDataFile(3, "s.dat", 36, 0, kr::kFileVariable | kr::kFileNoResources), 0);
    ASSERT_EQ(kr::CloseFile(3, 0), 0);
    ASSERT_EQ(kr::OpenFile(3, "s.dat", kr::kFileShared), 0);
    EXPECT_EQ(kr::EnableResources(3), kr::kErrResourceMode);
    ASSERT_EQ(kr::CloseFile(3, 0), 0);
}

}  // namespace
