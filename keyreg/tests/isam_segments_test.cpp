// What the ISAM layer reads in its segments beyond the transforms: serial-number segments (mode 3)
// filled in on an add, variable segments (modes 4, 5) padded where a record ends inside them,
// and the refusals of records it cannot store or find: 445 a record too short for a key, 149 an
// empty variable-length record, 27 an index entry that leads into the file's header.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/kr_engine.h"
#include "kr_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Rec(const std::string& text) { return Bytes(text.begin(), text.end()); }

class IsamSegments : public krtest::FolderTest {
protected:
    void WriteParameters(const std::string& text)
    {
        FILE* f = fopen("seg.prm", "w");
        ASSERT_NE(f, nullptr);
        fputs(text.c_str(), f);
        fclose(f);
    }
    // Adds rec: its position, or 0 with the ISAM error in *error.
    static uint32_t Add(const Bytes& rec, int* error = nullptr)
    {
        const void* bytes = rec.empty() ? static_cast<const void*>("") : rec.data();
        uint32_t pos = kr::AddRecord(0, bytes, static_cast<uint32_t>(rec.size()));
        if (error)
            *error = pos ? 0 : kr::IsamError();
        return pos;
    }
    // The record a read gave ("" for none).
    static std::string Read(int index, kr::IsamRead mode, const void* key = nullptr)
    {
        char buf[64];
        uint32_t len = 0;
        return kr::ReadRecord(0, index, mode, key, buf, sizeof buf, &len) ? std::string(buf, len) : std::string();
    }
};

// A variable-length data file with a unique index on a serial-number segment and a duplicates
// index on an upper-cased variable segment, all from a parameter file. Each add gets the next
// serial number (also after the files were closed and opened again), and a record that ends
// inside the name segment is keyed with the name padded by blanks.
TEST_F(IsamSegments, ParameterFileSerialAndVariableSegments)
{
    WriteParameters("12 1 16 1\n"
                    "0 v.dat 8 0 4 1 a b\n"
                    "1 v.idx 4 0 0 1 0 0 32 0 1 serial-index\n0 4 3\n"
                    "2 12 0 1 32 0 1 name-index\n4 8 5\n");
    ASSERT_EQ(kr::StartFromParameterFile("seg.prm"), 0) << kr::IsamError();
    const std::string zero(4, '\0');
    for (const char* name : {"fig", "apple", "applepie"})
        ASSERT_NE(Add(Rec(zero + name)), 0u) << name << ": " << kr::IsamError();
    // Each record holds the number its add gave it (the file's counter, which the resource
    // anchor of the fresh file advanced first), one apart, and is read back by it.
    const std::string first = Read(0, kr::kIsamFirst);
    ASSERT_EQ(first.substr(4), "fig");
    const uint8_t s0 = static_cast<uint8_t>(first[0]);
    EXPECT_NE(s0, 0) << "a serial number was put in";
    auto serialKey = [](int n) { return std::string("\0\0\0", 3) + static_cast<char>(n); };
    auto serialRecord = [](int n, const std::string& name) { return static_cast<char>(n) + std::string(3, '\0') + name; };
    EXPECT_EQ(first, serialRecord(s0, "fig"));
    EXPECT_EQ(Read(0, kr::kIsamEqual, serialKey(s0 + 1).data()), serialRecord(s0 + 1, "apple"));
    EXPECT_EQ(Read(0, kr::kIsamEqual, serialKey(s0 + 2).data()), serialRecord(s0 + 2, "applepie"));
    // By name: "APPLE   " < "APPLEPIE" < "FIG     ", the short names padded, not refused.
    std::vector<std::string> byName;
    for (std::string r = Read(1, kr::kIsamFirst); !r.empty(); r = Read(1, kr::kIsamNext))
        byName.push_back(r.substr(4));
    EXPECT_EQ(byName, (std::vector<std::string>{"apple", "applepie", "fig"}));
    EXPECT_EQ(Read(1, kr::kIsamEqual, "FIG     "), serialRecord(s0, "fig"));

    struct Case {
        const char* name;
        std::string record;
        int error;
    };
    const Case refused[] = {
        {"too short for the serial number", std::string("\0\0", 2), kr::kErrSegmentShort},
        {"no bytes at all", std::string(), kr::kErrEmptyRecord},
    };
    for (const Case& c : refused) {
        int error = 0;
        EXPECT_EQ(Add(Rec(c.record), &error), 0u) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }

    // The serial counter is the file's: after a stop and a new start the numbers go on.
    ASSERT_EQ(kr::StopEngine(), 0);
    ASSERT_EQ(kr::StartFromParameterFile("seg.prm"), 0) << kr::IsamError();
    ASSERT_NE(Add(Rec(zero + "kiwi")), 0u) << kr::IsamError();
    EXPECT_EQ(Read(0, kr::kIsamLast), serialRecord(s0 + 3, "kiwi")) << "the refused adds took no number";
    ASSERT_EQ(kr::StopEngine(), 0);
}

// The engine's own calls: which index may pad a short record, and serial segments that overlap.
TEST_F(IsamSegments, ShortRecordsAndOverlappingSerials)
{
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::CreateDataFile(0, "s.dat", 36, 0, kr::kFilePermanent | kr::kFileVariable), 0);
    ASSERT_EQ(kr::CreateIndexFile(1, "s.idx", 8, 0, 1, 0, 0, kr::kFilePermanent), 0);
    struct Case {
        const char* name;
        std::vector<kr::IsamSegment> segments;
        std::string record;
        int error;   // of the add (0: stored)
    };
    const Case cases[] = {
        {"plain segment past the record's end", {{0, 4, 0}}, "ab", kr::kErrSegmentShort},
        {"upper-case segment past the end", {{0, 4, 2}}, "ab", kr::kErrSegmentShort},
        {"variable segment padded", {{0, 4, 4}}, "ab", 0},
        {"variable upper-case segment padded", {{0, 4, 5}}, "ab", 0},
        {"variable segment wholly past the end", {{6, 4, 4}}, "ab", 0},
        {"an empty record, even where a key could be padded", {{0, 4, 4}}, "", kr::kErrEmptyRecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<kr::IsamIndexDef> defs(1);
        defs[0].file = 1;
        defs[0].segments = c.segments;
        ASSERT_EQ(kr::DefineIsamSet(0, defs), 0);
        int error = -1;
        uint32_t pos = Add(Rec(c.record), &error);
        EXPECT_EQ(error, c.error);
        if (pos) {
            EXPECT_EQ(Read(0, kr::kIsamLast), c.record) << "the record reads back";
            ASSERT_EQ(kr::DeleteRecord(0), 0);
        }
    }

    // A rewrite to no bytes is refused too, and the record stays.
    std::vector<kr::IsamIndexDef> defs(1);
    defs[0].file = 1;
    defs[0].segments = {{0, 4, 4}};
    ASSERT_EQ(kr::DefineIsamSet(0, defs), 0);
    ASSERT_NE(Add(Rec("kept")), 0u);
    EXPECT_EQ(kr::RewriteRecord(0, "", 0), kr::kErrEmptyRecord);
    EXPECT_EQ(Read(0, kr::kIsamFirst), "kept");

    // Two serial segments may name the same bytes, never half of them.
    defs[0].segments = {{0, 2, 3}, {2, 2, 0}};
    std::vector<kr::IsamIndexDef> two = {defs[0], defs[0]};
    ASSERT_EQ(kr::CreateIndexFile(2, "t.idx", 8, 0, 1, 0, 0, kr::kFilePermanent), 0);
    two[1].file = 2;
    EXPECT_EQ(kr::DefineIsamSet(0, two), 0) << "the same serial segment in two indexes";
    two[1].segments = {{1, 2, 3}, {3, 2, 0}};
    EXPECT_EQ(kr::DefineIsamSet(0, two), kr::kErrSegmentBounds) << "serial segments that overlap";
    ASSERT_EQ(kr::StopEngine(), 0);
}

// An index entry that leads into the data file's header (a damaged index) is 27 for every read
// that follows it, fixed-length or variable-length: never a record "deleted" (114).
TEST_F(IsamSegments, EntryIntoTheHeaderIs27)
{
    for (int mode : {0, static_cast<int>(kr::kFileVariable)}) {
        SCOPED_TRACE(mode ? "variable-length" : "fixed-length");
        ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
        ASSERT_EQ(kr::CreateDataFile(0, "h.dat", 16, 0, kr::kFilePermanent | mode), 0);
        ASSERT_EQ(kr::CreateIndexFile(1, "h.idx", 4, 0, 0, 0, 0, kr::kFilePermanent), 0);
        std::vector<kr::IsamIndexDef> defs(1);
        defs[0].file = 1;
        defs[0].segments = {{0, 4, 1}};
        ASSERT_EQ(kr::DefineIsamSet(0, defs), 0);
        ASSERT_NE(Add(Rec(std::string("\1\0\0\0", 4) + "good record.")), 0u) << kr::IsamError();
        const char damaged[4] = {0, 0, 0, 2};
        ASSERT_EQ(kr::AddKey(1, damaged, 64, 0), 0) << "an entry naming position 64";
        EXPECT_EQ(Read(0, kr::kIsamEqual, damaged), "");
        EXPECT_EQ(kr::IsamError(), kr::kErrBeforeFirstRecord) << "by key";
        ASSERT_NE(Read(0, kr::kIsamFirst), "");
        EXPECT_EQ(Read(0, kr::kIsamNext), "");
        EXPECT_EQ(kr::IsamError(), kr::kErrBeforeFirstRecord) << "stepping onto it";
        ASSERT_EQ(kr::StartBatch(0, 0, nullptr, 0), 0);
        char buf[256];
        uint32_t count = 0;
        EXPECT_EQ(kr::ReadBatch(0, buf, sizeof buf, &count), kr::kErrBeforeFirstRecord) << "in a batch";
        ASSERT_EQ(kr::StopEngine(), 0);
        remove("h.dat");
        remove("h.idx");
    }
}

}  // namespace
