// The ISAM layer against an in-memory model: random adds, rewrites, deletes and reads through a
// data file with three indexes (unique ids, duplicate names, unique tags with the null-key flag),
// for fixed- and variable-length records, in files of their own or as members of a superfile host
// (data file and three one-index index files), with close and reopen, crash copies, and the
// checker at the end; then the errors of the layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/kr_engine.h"
#include "engine/kr_format.h"
#include "engine/kr_int.h"
#include "engine/kr_os.h"
#include "kr_checker.h"
#include "kr_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr unsigned kSeed = 1217;
constexpr uint32_t kFixedLength = 24;

// Record: id (4, little-endian), name (8), tag (4: blanks = none), payload; variable records
// carry up to 16 more bytes.
struct Layout {
    const char* name;
    bool variable;
    bool inHost;   // every file a member of the superfile host "set.sf", opened through its name
};

class IsamModel : public krtest::FolderTest, public ::testing::WithParamInterface<Layout> {
protected:
    void SetUp() override
    {
        krtest::FolderTest::SetUp();
        ASSERT_EQ(kr::StartEngine(24, 16, 16), 0);
    }
    // The set's files: data 0, indexes 1-3 (ids, names, tags); in a host each index is a file.
    void Open(bool create)
    {
        const int mode = kr::kFilePermanent | (GetParam().variable ? kr::kFileVariable : 0);
        if (GetParam().inHost) {
            if (create) {
                ASSERT_EQ(kr::CreateSuperfileHost(10, "set.sf", 36, 0, kr::kFilePermanent | kr::kFileVariable), 0);
                ASSERT_EQ(kr::CloseFile(10, 0), 0);   // opened on demand from here on
                ASSERT_EQ(kr::CreateDataFile(0, "set.sf!data", GetParam().variable ? 36 : kFixedLength, 0, mode), 0);
                ASSERT_EQ(kr::CreateIndexFile(1, "set.sf!id", 4, 0, 0, 0, 0, kr::kFilePermanent), 0);
                ASSERT_EQ(kr::CreateIndexFile(2, "set.sf!name", 12, 0, 1, 0, 0, kr::kFilePermanent), 0);
                ASSERT_EQ(kr::CreateIndexFile(3, "set.sf!tag", 4, 0, 0, 0, 0, kr::kFilePermanent), 0);
            } else {
                ASSERT_EQ(kr::OpenFile(0, "set.sf!data", kr::kFilePermanent), 0);
                ASSERT_EQ(kr::OpenFile(1, "set.sf!id", kr::kFilePermanent), 0);
                ASSERT_EQ(kr::OpenFile(2, "set.sf!name", kr::kFilePermanent), 0);
                ASSERT_EQ(kr::OpenFile(3, "set.sf!tag", kr::kFilePermanent), 0);
            }
        } else if (create) {
            ASSERT_EQ(kr::CreateDataFile(0, "set.dat", GetParam().variable ? 36 : kFixedLength, 0, mode), 0);
            ASSERT_EQ(kr::CreateIndexFile(1, "set.idx", 4, 0, 0, 2, 0, kr::kFilePermanent), 0);
            ASSERT_EQ(kr::CreateIndexMember(1, 12, 0, 1, 1), 0);
            ASSERT_EQ(kr::CreateIndexMember(1, 4, 0, 0, 2), 0);
        } else {
            ASSERT_EQ(kr::OpenFile(0, "set.dat", kr::kFilePermanent), 0);
            ASSERT_EQ(kr::OpenFile(1, "set.idx", kr::kFilePermanent), 0);
        }
        std::vector<kr::IsamIndexDef> defs(3);
        defs[0].file = 1;
        defs[0].segments = {{0, 4, 1}};          // id, most significant byte first
        defs[1].file = 2;
        defs[1].segments = {{4, 8, 2}};          // name, upper-cased; duplicates
        defs[2].file = 3;
        defs[2].nullKey = true;
        defs[2].segments = {{12, 4, 0}};         // tag; none for blanks
        ASSERT_EQ(kr::DefineIsamSet(0, defs), 0);
    }
    void Close()
    {
        ASSERT_EQ(kr::CloseFile(0, 0), 0);
        ASSERT_EQ(kr::CloseFile(1, 0), 0);
        if (GetParam().inHost) {
            ASSERT_EQ(kr::CloseFile(2, 0), 0);
            ASSERT_EQ(kr::CloseFile(3, 0), 0);
        }
    }
};

uint32_t IdOf(const Bytes& r) { return r[0] | (r[1] << 8) | (r[2] << 16) | (static_cast<uint32_t>(r[3]) << 24); }
std::string NameOf(const Bytes& r)
{
    std::string s(r.begin() + 4, r.begin() + 12);
    for (char& c : s)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}
std::string TagOf(const Bytes& r) { return std::string(r.begin() + 12, r.begin() + 16); }
bool HasTag(const Bytes& r) { return TagOf(r) != "    "; }

Bytes RandomRecord(std::mt19937& rng, bool variable)
{
    std::uniform_int_distribution<uint32_t> id(1, 400), letter(0, 3), tag(0, 60), byte(0, 255), tail(0, 16);
    Bytes r(kFixedLength);
    uint32_t v = id(rng) * 16777259u % 100000u;   // spread over the byte order
    for (int i = 0; i < 4; ++i)
        r[static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    for (int i = 4; i < 12; ++i)
        r[static_cast<size_t>(i)] = static_cast<uint8_t>("abAB"[letter(rng)]);   // names collide, also by case
    uint32_t t = tag(rng);
    std::string tagText = t < 20 ? "    " : std::to_string(1000 + t);
    memcpy(r.data() + 12, tagText.data(), 4);
    for (size_t i = 16; i < r.size(); ++i)
        r[i] = static_cast<uint8_t>(byte(rng));
    if (variable)
        for (uint32_t n = tail(rng); n > 0; --n)
            r.push_back(static_cast<uint8_t>(byte(rng)));
    return r;
}

Bytes IdKey(uint32_t id) { return {static_cast<uint8_t>(id >> 24), static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)}; }

TEST_P(IsamModel, RandomOperationsAgainstAModel)
{
    const bool variable = GetParam().variable;
    printf("seed %u\n", kSeed);
    std::mt19937 rng(kSeed);
    Open(true);
    std::map<uint32_t, Bytes> model;
    auto tagTaken = [&](const Bytes& r, uint32_t except) {
        if (!HasTag(r))
            return false;
        for (const auto& [id, other] : model)
            if (id != except && TagOf(other) == TagOf(r))
                return true;
        return false;
    };
    Bytes buf(64);
    uint32_t len = 0;
    auto readById = [&](uint32_t id) {
        Bytes key = IdKey(id);
        return kr::ReadRecord(0, 0, kr::kIsamEqual, key.data(), buf.data(), static_cast<uint32_t>(buf.size()), &len);
    };
    // Every index walked first to last agrees with the model.
    auto checkScans = [&](int step) {
        SCOPED_TRACE("scan after step " + std::to_string(step));
        std::vector<uint32_t> ids;
        std::vector<std::string> names, tags;
        for (int index = 0; index < 3; ++index) {
            uint32_t pos = kr::ReadRecord(0, index, kr::kIsamFirst, nullptr, buf.data(), 64, &len);
            for (size_t guard = 0; pos && guard <= model.size(); ++guard) {
                Bytes r(buf.begin(), buf.begin() + len);
                auto it = model.find(IdOf(r));
                ASSERT_TRUE(it != model.end() && it->second == r) << "a record the model does not hold";
                if (index == 0)
                    ids.push_back(IdOf(r));
                else if (index == 1)
                    names.push_back(NameOf(r));
                else
                    tags.push_back(TagOf(r));
                pos = kr::ReadRecord(0, index, kr::kIsamNext, nullptr, buf.data(), 64, &len);
            }
            EXPECT_EQ(kr::IsamError(), kr::kErrNoRecordForKey) << "each scan ends at the last key";
        }
        std::vector<uint32_t> want;
        std::vector<std::string> wantNames, wantTags;
        for (const auto& [id, r] : model) {
            want.push_back(id);
            wantNames.push_back(NameOf(r));
            if (HasTag(r))
                wantTags.push_back(TagOf(r));
        }
        std::sort(wantNames.begin(), wantNames.end());
        std::sort(wantTags.begin(), wantTags.end());
        EXPECT_EQ(ids, want);
        EXPECT_EQ(names, wantNames) << "duplicates all there, in value order";
        EXPECT_EQ(tags, wantTags) << "null tags have no key";
        if (!variable) {
            EXPECT_EQ(kr::ActiveRecordCount(0), static_cast<long>(model.size())) << "no record left by a failed add";
        }
    };

    // A copy of the open set taken between two operations, after a flush of every file (as a
    // crash would leave it): it opens with its update marks ignored, its indexes are sound and
    // hold the model's keys, and its id index leads to the model's records.
    auto checkCrashCopy = [&](int step) {
        SCOPED_TRACE("crash copy after step " + std::to_string(step));
        ASSERT_EQ(kr::FlushFiles(-1), 0);
        const int ignore = kr::kFilePermanent | kr::kFileIgnoreMark;
        if (GetParam().inHost) {
            krtest::WriteFile("crash.sf", krtest::ReadFile("set.sf"));
            auto report = krcheck::CheckSuperfileHost("crash.sf");
            ASSERT_TRUE(report.Ok()) << report.Text();
            EXPECT_EQ(report.members.size(), 4u);
            ASSERT_EQ(kr::OpenFile(4, "crash.sf!data", ignore), 0);
            ASSERT_EQ(kr::OpenFile(5, "crash.sf!id", ignore), 0);
        } else {
            krtest::WriteFile("crash.dat", krtest::ReadFile("set.dat"));
            krtest::WriteFile("crash.idx", krtest::ReadFile("set.idx"));
            auto report = krcheck::CheckIndexFile(Path("crash.idx"));
            ASSERT_TRUE(report.Ok()) << report.Text();
            ASSERT_EQ(report.keys.size(), 3u);
            EXPECT_EQ(report.keys[0].size(), model.size());
            ASSERT_EQ(kr::OpenFile(4, "crash.dat", ignore), 0);
            ASSERT_EQ(kr::OpenFile(5, "crash.idx", ignore), 0);
        }
        std::vector<kr::IsamIndexDef> defs(1);
        defs[0].file = 5;
        defs[0].segments = {{0, 4, 1}};
        ASSERT_EQ(kr::DefineIsamSet(4, defs), 0);
        std::vector<uint32_t> ids;
        for (uint32_t pos = kr::ReadRecord(4, 0, kr::kIsamFirst, nullptr, buf.data(), 64, &len);
             pos && ids.size() <= model.size(); pos = kr::ReadRecord(4, 0, kr::kIsamNext, nullptr, buf.data(), 64, &len)) {
            Bytes r(buf.begin(), buf.begin() + len);
            ASSERT_TRUE(model.count(IdOf(r)) && model[IdOf(r)] == r) << "a record the model does not hold";
            ids.push_back(IdOf(r));
        }
        EXPECT_EQ(ids.size(), model.size());
        ASSERT_EQ(kr::CloseFile(4, 0), 0);
        ASSERT_EQ(kr::CloseFile(5, 0), 0);
    };

    std::uniform_int_distribution<int> op(0, 9);
    const int steps = 500;
    for (int step = 1; step <= steps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        int o = op(rng);
        if (o <= 3 || model.empty()) {   // add
            Bytes r = RandomRecord(rng, variable);
            bool idTaken = model.count(IdOf(r)) != 0;
            bool tagClash = tagTaken(r, 0);
            bool marked = !variable && r[0] >= 0xFE;
            uint32_t pos = kr::AddRecord(0, r.data(), static_cast<uint32_t>(r.size()));
            if (marked) {
                EXPECT_EQ(pos, 0u);
                EXPECT_EQ(kr::IsamError(), kr::kErrFixedMark) << "a fixed record may not start like a released one";
            } else if (idTaken || tagClash) {
                ASSERT_EQ(pos, 0u);
                EXPECT_EQ(kr::IsamError(), kr::kErrDuplicateKey);
                EXPECT_EQ(kr::IsamErrorFile(), idTaken ? 1 : 3) << "the index that refused the key";
            } else {
                ASSERT_NE(pos, 0u) << kr::IsamError() << " " << kr::EngineError();
                model[IdOf(r)] = r;
            }
        } else if (o <= 5) {   // rewrite a record found by its id
            auto it = model.begin();
            std::advance(it, std::uniform_int_distribution<size_t>(0, model.size() - 1)(rng));
            uint32_t id = it->first;
            uint32_t oldPos = readById(id);
            ASSERT_NE(oldPos, 0u);
            Bytes r = RandomRecord(rng, variable);
            if (o == 4)
                memcpy(r.data(), it->second.data(), 4);   // half the time the id stays
            bool clash = (IdOf(r) != id && model.count(IdOf(r))) || tagTaken(r, id);
            bool marked = !variable && r[0] >= 0xFE;
            int rc = kr::RewriteRecord(0, r.data(), static_cast<uint32_t>(r.size()));
            if (marked) {
                EXPECT_EQ(rc, kr::kErrFixedMark);
            } else if (clash) {
                EXPECT_EQ(rc, kr::kErrDuplicateKey);
            } else {
                ASSERT_EQ(rc, 0) << kr::EngineError();
                model.erase(id);
                model[IdOf(r)] = r;
                uint32_t newPos = readById(IdOf(r));
                EXPECT_NE(newPos, 0u);
                if (!variable) {
                    EXPECT_EQ(newPos, oldPos) << "a fixed-length record is rewritten in place";
                }
            }
        } else if (o == 6) {   // delete
            auto it = model.begin();
            std::advance(it, std::uniform_int_distribution<size_t>(0, model.size() - 1)(rng));
            ASSERT_NE(readById(it->first), 0u);
            ASSERT_EQ(kr::DeleteRecord(0), 0);
            EXPECT_EQ(kr::DeleteRecord(0), kr::kErrNoCurrent) << "the deleted record is no longer current";
            model.erase(it);
        } else {   // a keyed read by id or tag against the model's order
            const kr::IsamRead modes[] = {kr::kIsamEqual, kr::kIsamGreater, kr::kIsamGreaterOrEqual, kr::kIsamLess,
                                          kr::kIsamLessOrEqual};
            kr::IsamRead mode = modes[std::uniform_int_distribution<int>(0, 4)(rng)];
            Bytes probe = RandomRecord(rng, false);
            uint32_t id = IdOf(probe);
            Bytes key = IdKey(id);
            uint32_t pos = kr::ReadRecord(0, 0, mode, key.data(), buf.data(), 64, &len);
            const uint32_t* want = nullptr;
            std::vector<uint32_t> ids;
            for (const auto& [k, r] : model)
                ids.push_back(k);
            auto lo = std::lower_bound(ids.begin(), ids.end(), id), hi = std::upper_bound(ids.begin(), ids.end(), id);
            switch (mode) {
            case kr::kIsamEqual: want = lo != hi ? &*lo : nullptr; break;
            case kr::kIsamGreater: want = hi != ids.end() ? &*hi : nullptr; break;
            case kr::kIsamGreaterOrEqual: want = lo != ids.end() ? &*lo : nullptr; break;
            case kr::kIsamLess: want = lo != ids.begin() ? &*(lo - 1) : nullptr; break;
            default: want = hi != ids.begin() ? &*(hi - 1) : nullptr; break;
            }
            if (!want) {
                EXPECT_EQ(pos, 0u) << "mode " << mode << " id " << id;
                EXPECT_EQ(kr::IsamError(), kr::kErrNoRecordForKey);
            } else {
                ASSERT_NE(pos, 0u) << "mode " << mode << " id " << id << " error " << kr::IsamError();
                EXPECT_EQ(Bytes(buf.begin(), buf.begin() + len), model[*want]);
                // Stepping on from it by id gives the model's neighbour.
                auto at = std::find(ids.begin(), ids.end(), *want);
                uint32_t next = kr::ReadRecord(0, 0, kr::kIsamNext, nullptr, buf.data(), 64, &len);
                if (at + 1 != ids.end()) {
                    ASSERT_NE(next, 0u);
                    EXPECT_EQ(IdOf(Bytes(buf.begin(), buf.begin() + len)), *(at + 1));
                } else {
                    EXPECT_EQ(next, 0u);
                }
            }
        }
        if (step % 100 == 0)
            checkScans(step);
        if (step % 100 == 50)
            checkCrashCopy(step);
        if (step % 150 == 0) {
            Close();
            Open(false);
        }
    }
    checkScans(steps);
    Close();
    if (GetParam().inHost) {
        EXPECT_EQ(kr::FindFileByName("set.sf"), -1) << "the host closed with its last member";
        auto host = krcheck::CheckSuperfileHost("set.sf");
        EXPECT_TRUE(host.Ok()) << host.Text();
        return;
    }
    auto report = krcheck::CheckIndexFile(Path("set.idx"));
    EXPECT_TRUE(report.Ok()) << report.Text();
    ASSERT_EQ(report.keys.size(), 3u);
    size_t tagged = 0;
    for (const auto& [id, r] : model)
        tagged += HasTag(r) ? 1 : 0;
    EXPECT_EQ(report.keys[0].size(), model.size());
    EXPECT_EQ(report.keys[1].size(), model.size());
    EXPECT_EQ(report.keys[2].size(), tagged);
}

INSTANTIATE_TEST_SUITE_P(Records, IsamModel,
                         ::testing::Values(Layout{"fixed", false, false}, Layout{"variable", true, false},
                                           Layout{"fixed_members", false, true},
                                           Layout{"variable_members", true, true}),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

class IsamErrors : public krtest::FolderTest {
protected:
    void SetUp() override
    {
        krtest::FolderTest::SetUp();
        ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
        ASSERT_EQ(kr::CreateDataFile(0, "e.dat", kFixedLength, 0, kr::kFilePermanent), 0);
        ASSERT_EQ(kr::CreateIndexFile(1, "e.idx", 4, 0, 0, 0, 0, kr::kFilePermanent), 0);
    }
    static std::vector<kr::IsamIndexDef> IdIndex()
    {
        std::vector<kr::IsamIndexDef> defs(1);
        defs[0].file = 1;
        defs[0].segments = {{0, 4, 1}};
        return defs;
    }
};

TEST_F(IsamErrors, DefinitionsAreChecked)
{
    auto defs = IdIndex();
    struct Case {
        const char* name;
        void (*change)(std::vector<kr::IsamIndexDef>&);
        int error;
    };
    const Case cases[] = {
        {"segments shorter than the key", [](std::vector<kr::IsamIndexDef>& d) { d[0].segments[0].length = 3; }, kr::kErrSegmentLengths},
        {"no segment", [](std::vector<kr::IsamIndexDef>& d) { d[0].segments.clear(); }, kr::kErrTooManySegments},
        {"13 segments", [](std::vector<kr::IsamIndexDef>& d) { d[0].segments.assign(13, {0, 1, 0}); }, kr::kErrTooManySegments},
        {"a segment past the record", [](std::vector<kr::IsamIndexDef>& d) { d[0].segments[0].offset = 22; }, kr::kErrSegmentBounds},
        {"the data file as an index", [](std::vector<kr::IsamIndexDef>& d) { d[0].file = 0; }, kr::kErrFileType},
        {"33 indexes", [](std::vector<kr::IsamIndexDef>& d) { d.assign(33, d[0]); }, kr::kErrTooManyIndexes},
        {"a good definition", [](std::vector<kr::IsamIndexDef>&) {}, 0},
    };
    for (const auto& c : cases) {
        auto d = defs;
        c.change(d);
        EXPECT_EQ(kr::DefineIsamSet(0, d), c.error) << c.name;
        EXPECT_EQ(kr::IsamError(), c.error) << c.name;
    }
}

TEST_F(IsamErrors, CurrentMissingDeletedAndMismatchedRecords)
{
    ASSERT_EQ(kr::DefineIsamSet(0, IdIndex()), 0);
    Bytes buf(kFixedLength);
    uint32_t len = 0;
    EXPECT_EQ(kr::DeleteRecord(0), kr::kErrNoCurrent);
    EXPECT_EQ(kr::RewriteRecord(0, buf.data(), kFixedLength), kr::kErrNoCurrent);
    EXPECT_EQ(kr::ReadRecord(0, 0, kr::kIsamNext, nullptr, buf.data(), kFixedLength, &len), 0u);
    EXPECT_EQ(kr::IsamError(), kr::kErrNoCurrent);

    Bytes a(kFixedLength, 'a'), b(kFixedLength, 'b');
    a[0] = 1, a[1] = a[2] = a[3] = 0;
    b[0] = 2, b[1] = b[2] = b[3] = 0;
    uint32_t pa = kr::AddRecord(0, a.data(), kFixedLength), pb = kr::AddRecord(0, b.data(), kFixedLength);
    ASSERT_NE(pa, 0u);
    ASSERT_NE(pb, 0u);
    Bytes missing = IdKey(7);
    EXPECT_EQ(kr::ReadRecord(0, 0, kr::kIsamEqual, missing.data(), buf.data(), kFixedLength, &len), 0u);
    EXPECT_EQ(kr::IsamError(), kr::kErrNoRecordForKey);
    EXPECT_EQ(kr::IsamErrorFile(), 1);

    // Behind the layer's back: a's record released, b's record given another id.
    ASSERT_EQ(kr::ReleaseFixedRecord(0, pa), 0);
    Bytes other = b;
    other[0] = 9;
    ASSERT_EQ(kr::WriteFixedRecord(0, pb, other.data()), 0);
    Bytes ka = IdKey(1), kb = IdKey(2);
    EXPECT_EQ(kr::ReadRecord(0, 0, kr::kIsamEqual, ka.data(), buf.data(), kFixedLength, &len), 0u);
    EXPECT_EQ(kr::IsamError(), kr::kErrRecordDeleted);
    EXPECT_EQ(kr::ReadRecord(0, 0, kr::kIsamEqual, kb.data(), buf.data(), kFixedLength, &len), 0u);
    EXPECT_EQ(kr::IsamError(), kr::kErrKeyMismatch) << "the record does not give back its key";
    EXPECT_EQ(kr::ReadRecord(0, 0, kr::kIsamFirst, nullptr, buf.data(), 4, &len), 0u);
    EXPECT_EQ(kr::IsamError(), kr::kErrRecordDeleted);
    EXPECT_EQ(kr::ReadRecord(0, 3, kr::kIsamFirst, nullptr, buf.data(), 4, &len), 0u);
    EXPECT_EQ(kr::IsamError(), kr::kErrKeyBuild) << "no index 3 in the set";
    EXPECT_EQ(kr::AddRecord(1, a.data(), kFixedLength), 0u);
    EXPECT_EQ(kr::IsamError(), kr::kErrFileType) << "an index file has no set";
}

// An add refused by its second index is taken back; when a step of that undo fails (the index
// file writes every node through, and the Nth write fails from then on) the result is 105. No
// key is left behind for the record that was not added.
TEST_F(IsamErrors, FailedUndoOfAnAddIs105)
{
    ASSERT_EQ(kr::CreateIndexFile(2, "w.idx", 4, 0, 0, 1, 0, kr::kFilePermanent | kr::kFileWriteThrough), 0);
    ASSERT_EQ(kr::CreateIndexMember(2, 4, 0, 0, 1), 0);
    std::vector<kr::IsamIndexDef> defs(2);
    defs[0].file = 2;
    defs[0].segments = {{0, 4, 1}};   // id
    defs[1].file = 3;
    defs[1].segments = {{4, 4, 0}};   // tag, unique
    ASSERT_EQ(kr::DefineIsamSet(0, defs), 0);
    Bytes first(kFixedLength, 'T');
    first[0] = 1, first[1] = first[2] = first[3] = 0;
    ASSERT_NE(kr::AddRecord(0, first.data(), kFixedLength), 0u);
    std::vector<int> results;
    for (int n = 1; n <= 4; ++n) {
        Bytes clash = first;
        clash[0] = static_cast<uint8_t>(1 + n);   // a new id, the same tag
        kr::os::ArmFaults({0, n, true});
        EXPECT_EQ(kr::AddRecord(0, clash.data(), kFixedLength), 0u);
        kr::os::DisarmFaults();
        results.push_back(kr::IsamError());
        Bytes key = IdKey(clash[0]), buf(kFixedLength);
        uint32_t len = 0;
        EXPECT_EQ(kr::ReadRecord(0, 0, kr::kIsamEqual, key.data(), buf.data(), kFixedLength, &len), 0u) << n;
        EXPECT_EQ(kr::IsamError(), kr::kErrNoRecordForKey) << "write " << n << ": no key left for the refused record";
    }
    // Write 1 is the id key's node: the key is in the cache even so, and taking it back needs a
    // write as well (105). With write 1 done, write 2 is the undo's.
    EXPECT_EQ(results[0], kr::kErrUndoFailed);
    EXPECT_EQ(results[1], kr::kErrUndoFailed);
    EXPECT_EQ(results[2], kr::kErrDuplicateKey) << "later writes fail nothing: the undo went through";
}

// A record rewritten in place with much shorter data, refused by a later index: the old record
// is back whole at its place (the shorter write must not have given its slack away, or the old
// record no longer fits there and the undo fails), under its old keys.
class IsamRewrite : public krtest::FolderTest {};

TEST_F(IsamRewrite, RefusedShorterRewriteKeepsTheRecord)
{
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::CreateDataFile(0, "r.dat", 36, 0, kr::kFilePermanent | kr::kFileVariable), 0);
    ASSERT_EQ(kr::CreateIndexFile(1, "r.idx", 4, 0, 0, 1, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CreateIndexMember(1, 4, 0, 0, 1), 0);
    std::vector<kr::IsamIndexDef> defs(2);
    defs[0].file = 1;
    defs[0].segments = {{0, 4, 1}};   // id
    defs[1].file = 2;
    defs[1].segments = {{4, 4, 0}};   // tag, unique
    ASSERT_EQ(kr::DefineIsamSet(0, defs), 0);
    Bytes big(300, 'x');
    memcpy(big.data(), "\1\0\0\0TAGA", 8);
    Bytes other(20, 'y');
    memcpy(other.data(), "\2\0\0\0TAGB", 8);
    const uint32_t pos = kr::AddRecord(0, big.data(), static_cast<uint32_t>(big.size()));
    ASSERT_NE(pos, 0u);
    ASSERT_NE(kr::AddRecord(0, other.data(), static_cast<uint32_t>(other.size())), 0u);
    Bytes key = IdKey(1), buf(400);
    uint32_t len = 0;
    ASSERT_EQ(kr::ReadRecord(0, 0, kr::kIsamEqual, key.data(), buf.data(), 400, &len), pos);
    Bytes shorter(20, 'z');
    memcpy(shorter.data(), "\1\0\0\0TAGB", 8);   // the same id, the other record's tag
    EXPECT_EQ(kr::RewriteRecord(0, shorter.data(), static_cast<uint32_t>(shorter.size())), kr::kErrDuplicateKey);
    ASSERT_EQ(kr::ReadRecord(0, 0, kr::kIsamEqual, key.data(), buf.data(), 400, &len), pos);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + len), big);
    // The rewrite that passes keeps working, and the slack is the file's again afterwards.
    memcpy(shorter.data(), "\1\0\0\0TAGC", 8);
    ASSERT_EQ(kr::RewriteRecord(0, shorter.data(), static_cast<uint32_t>(shorter.size())), 0);
    ASSERT_EQ(kr::ReadRecord(0, 0, kr::kIsamEqual, key.data(), buf.data(), 400, &len), pos);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + len), shorter);
    const uint32_t next = kr::NewVariableRecord(0, 150);
    EXPECT_GT(next, pos);
    EXPECT_LT(next, pos + 300) << "the slack of the shortened record was given back";
    ASSERT_EQ(kr::StopEngine(), 0);
}

// Every write of an add, a rewrite (in place, and moved to new space) and a delete fails once in
// turn, over a set of write-through files (every step reaches the disk, so the fault lands
// inside the operation). A failed operation reports the write error and leaves every index and
// record exactly as they were; only a moved rewrite whose old space could not be released, nor
// that release taken back, may keep its new state (every key already names the new record). The
// first attempt that meets no fault gives the new state.
class IsamUndo : public krtest::FolderTest {
protected:
    // Per index, its records in key order as "position id name tag length sum" lines.
    using Listing = std::vector<std::vector<std::string>>;

    static std::string Describe(uint32_t pos, const Bytes& r)
    {
        unsigned sum = 0;
        for (uint8_t b : r)
            sum = sum * 31 + b;
        return std::to_string(pos) + " " + std::to_string(IdOf(r)) + " " + std::string(r.begin() + 4, r.begin() + 16) +
               " " + std::to_string(r.size()) + " " + std::to_string(sum);
    }

    static Bytes Record(uint32_t id, const char* name, const char* tag, size_t length)
    {
        Bytes r(length, static_cast<uint8_t>('0' + id));
        for (int i = 0; i < 4; ++i)
            r[static_cast<size_t>(i)] = static_cast<uint8_t>(id >> (8 * i));
        memcpy(r.data() + 4, name, 8);
        memcpy(r.data() + 12, tag, 4);
        return r;
    }
    // A data file (variable-length unless told) with unique ids, duplicate names and unique tags
    // (null when blank), each index a file of its own, named after attempt; every file writes
    // through unless told.
    // inHost: every file a member of the superfile host <attempt>.sf (file 10, its directory 11),
    // which stays open.
    static void Create(const std::string& attempt, bool variable = true, bool writeThrough = true, bool inHost = false)
    {
        const int mode = kr::kFilePermanent | (writeThrough ? kr::kFileWriteThrough : 0);
        if (inHost) {
            const std::string host = attempt + ".sf!";
            ASSERT_EQ(kr::CreateSuperfileHost(10, (attempt + ".sf").c_str(), 36, 0, mode | kr::kFileVariable), 0);
            ASSERT_EQ(kr::CreateDataFile(0, (host + "data").c_str(), variable ? 36 : kFixedLength, 0,
                                         mode | (variable ? kr::kFileVariable : 0)),
                      0);
            ASSERT_EQ(kr::CreateIndexFile(1, (host + "id").c_str(), 4, 0, 0, 0, 0, mode), 0);
            ASSERT_EQ(kr::CreateIndexFile(2, (host + "nm").c_str(), 12, 0, 1, 0, 0, mode), 0);
            ASSERT_EQ(kr::CreateIndexFile(3, (host + "tg").c_str(), 4, 0, 0, 0, 0, mode), 0);
        } else if (variable)
            ASSERT_EQ(kr::CreateDataFile(0, (attempt + ".dat").c_str(), 36, 0, mode | kr::kFileVariable), 0);
        else
            ASSERT_EQ(kr::CreateDataFile(0, (attempt + ".dat").c_str(), kFixedLength, 0, mode), 0);
        if (!inHost) {
            ASSERT_EQ(kr::CreateIndexFile(1, (attempt + ".id").c_str(), 4, 0, 0, 0, 0, mode), 0);
            ASSERT_EQ(kr::CreateIndexFile(2, (attempt + ".nm").c_str(), 12, 0, 1, 0, 0, mode), 0);
            ASSERT_EQ(kr::CreateIndexFile(3, (attempt + ".tg").c_str(), 4, 0, 0, 0, 0, mode), 0);
        }
        std::vector<kr::IsamIndexDef> defs(3);
        defs[0].file = 1;
        defs[0].segments = {{0, 4, 1}};
        defs[1].file = 2;
        defs[1].segments = {{4, 8, 2}};
        defs[2].file = 3;
        defs[2].nullKey = true;
        defs[2].segments = {{12, 4, 0}};
        ASSERT_EQ(kr::DefineIsamSet(0, defs), 0);
    }
    static Listing List()
    {
        Listing out(3);
        Bytes buf(400);
        for (int index = 0; index < 3; ++index) {
            uint32_t len = 0;
            kr::IsamRead mode = kr::kIsamFirst;
            for (int guard = 0; guard < 100; ++guard, mode = kr::kIsamNext) {
                const uint32_t pos = kr::ReadRecord(0, index, mode, nullptr, buf.data(), 400, &len);
                if (pos == 0)
                    break;
                out[static_cast<size_t>(index)].push_back(Describe(pos, Bytes(buf.begin(), buf.begin() + len)));
            }
        }
        return out;
    }
    // The position the id index gives record id ("" when it lists none).
    static std::string PositionOf(const Listing& listing, uint32_t id)
    {
        const std::string key = std::to_string(id) + " ";
        for (const std::string& entry : listing[0]) {
            const size_t space = entry.find(' ');
            if (entry.compare(space + 1, key.size(), key) == 0)
                return entry.substr(0, space);
        }
        return "";
    }
    // Per index, the records it lists, sorted, positions left out.
    static Listing Content(const Listing& listing)
    {
        Listing out;
        for (const auto& index : listing) {
            std::vector<std::string> records;
            for (const std::string& entry : index)
                records.push_back(entry.substr(entry.find(' ') + 1));
            std::sort(records.begin(), records.end());
            out.push_back(records);
        }
        return out;
    }
};

TEST_F(IsamUndo, EveryFailedWriteOfAnUpdateIsTakenBack)
{
    const std::vector<Bytes> base = {
        Record(1, "alpha   ", "1001", 24),
        Record(2, "beta    ", "1002", 24),
        Record(3, "alpha   ", "    ", 24),
    };
    enum Kind { Add, Rewrite, Delete };
    struct Case {
        const char* name;
        Kind kind;
        uint32_t current;   // the id made current first; 0: none
        Bytes record;       // added or written
        bool moved;   // a rewrite that does not fit where the record is; it may keep its new state
    };
    const std::vector<Case> cases = {
        {"add", Add, 0, Record(4, "gamma   ", "1004", 24), false},
        {"rewrite in place", Rewrite, 2, Record(2, "alpha   ", "    ", 24), false},
        {"rewrite moved", Rewrite, 1, Record(1, "delta   ", "1001", 240), true},
        {"delete", Delete, 3, {}, false},
    };
    int attempt = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected new content: the base with the change made.
        std::map<uint32_t, Bytes> model;
        for (const Bytes& r : base)
            model[IdOf(r)] = r;
        if (c.kind == Delete)
            model.erase(c.current);
        else
            model[IdOf(c.record)] = c.record;
        Listing expected(3);
        for (const auto& [id, r] : model) {
            expected[0].push_back(Describe(0, r));
            expected[1].push_back(Describe(0, r));
            if (HasTag(r))
                expected[2].push_back(Describe(0, r));
        }
        bool succeeded = false;
        const bool mayKeepNewState = c.moved;
        for (int n = 1; n <= 60 && !succeeded; ++n) {
            SCOPED_TRACE("write " + std::to_string(n) + " fails");
            ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
            Create("u" + std::to_string(++attempt));
            for (const Bytes& r : base)
                ASSERT_NE(kr::AddRecord(0, r.data(), static_cast<uint32_t>(r.size())), 0u);
            const Listing before = List();
            if (c.current) {
                Bytes key = IdKey(c.current), buf(400);
                uint32_t len = 0;
                ASSERT_NE(kr::ReadRecord(0, 0, kr::kIsamEqual, key.data(), buf.data(), 400, &len), 0u);
            }
            kr::os::ArmFaults({0, n, false});
            int rc = 0;
            switch (c.kind) {
            case Add:
                rc = kr::AddRecord(0, c.record.data(), static_cast<uint32_t>(c.record.size())) ? 0 : kr::IsamError();
                break;
            case Rewrite:
                rc = kr::RewriteRecord(0, c.record.data(), static_cast<uint32_t>(c.record.size()));
                break;
            case Delete:
                rc = kr::DeleteRecord(0);
                break;
            }
            const bool faulted = kr::os::FaultsTriggered() > 0;
            kr::os::DisarmFaults();
            const Listing after = List();
            if (rc == 0) {
                EXPECT_EQ(Content(after), Content(expected));
                if (c.kind == Rewrite) {
                    EXPECT_NE(PositionOf(after, c.current), "");
                    EXPECT_EQ(PositionOf(after, c.current) != PositionOf(before, c.current), c.moved);
                }
                succeeded = !faulted;
            } else {
                EXPECT_EQ(rc, kr::kErrWrite) << "a fault met once is taken back without a failing undo";
                if (after != before) {
                    EXPECT_TRUE(mayKeepNewState) << "the set is not as it was:\n"
                                                   << ::testing::PrintToString(before) << "\nnow\n"
                                                   << ::testing::PrintToString(after);
                    EXPECT_EQ(Content(after), Content(expected));
                }
            }
            ASSERT_EQ(kr::StopEngine(), 0);
        }
        EXPECT_TRUE(succeeded) << "the operation got through once no write failed";
    }
}

// A delete that fails at any read or write, the release of the record's space included (the freed
// mark and the free-space index may have taken their change in the cache when the write fails),
// over fixed- and variable-length files, written through or cached, with the fault met once or
// lasting. Afterwards every key of every index leads to a live record that gives the key back;
// the record is either there whole with all its keys or gone with all of them; and a record of
// the same size added next (it may take the freed space) is added and leaves the others whole.
class IsamDeleteFaults : public IsamUndo {
protected:
    // Walks every index first to last: each key must lead to a live record that gives the key
    // back (the walk ends on 101 and no earlier), and the walk meets as many keys as the index holds.
    static Listing Walk()
    {
        Listing out(3);
        Bytes buf(400);
        for (int index = 0; index < 3; ++index) {
            uint32_t len = 0;
            kr::IsamRead mode = kr::kIsamFirst;
            for (int guard = 0; guard < 100; ++guard, mode = kr::kIsamNext) {
                const uint32_t pos = kr::ReadRecord(0, index, mode, nullptr, buf.data(), 400, &len);
                if (pos == 0)
                    break;
                out[static_cast<size_t>(index)].push_back(Describe(pos, Bytes(buf.begin(), buf.begin() + len)));
            }
            EXPECT_EQ(kr::IsamError(), kr::kErrNoRecordForKey) << "index " << index << ": a key that leads nowhere sound";
            EXPECT_EQ(kr::KeyCount(index + 1), static_cast<long>(out[static_cast<size_t>(index)].size()))
                << "index " << index << ": keys the walk did not reach";
        }
        return out;
    }
    // The records of the data file in physical order; the scan must go to the file's end.
    static size_t PhysicalCount()
    {
        Bytes buf(400);
        uint32_t len = 0;
        size_t records = 0;
        for (uint32_t pos = kr::ReadPhysical(0, kr::kIsamPhysicalFirst, buf.data(), 400, &len); pos && records < 100;
             pos = kr::ReadPhysical(0, kr::kIsamPhysicalNext, buf.data(), 400, &len))
            ++records;
        EXPECT_EQ(kr::IsamError(), kr::kErrNoRecordForKey) << "the physical scan ends early";
        return records;
    }
    // The free pieces of the variable-length data file 0, its file named dat (tiled by pieces
    // from the header to the logical end once flushed), are exactly the free-space index's.
    static void ExpectFreeSpaceAgrees(const std::string& dat)
    {
        ASSERT_EQ(kr::FlushFiles(-1), 0);
        kr::FileControl* fc = kr::GetFileControl(0);
        ASSERT_NE(fc, nullptr);
        std::set<std::pair<uint32_t, uint32_t>> indexed, pieces;
        uint8_t target[8] = {}, found[8] = {};
        for (uint32_t pos = kr::IdxFind(&fc->space, kr::kFindG, target, found); pos && indexed.size() < 100;
             pos = kr::IdxFind(&fc->space, kr::kFindH, target, found)) {
            indexed.insert({kr::GetBE32(found), pos});
            memcpy(target, found, sizeof target);
        }
        const Bytes file = krtest::ReadFile(dat);
        const uint32_t end = fc->LogicalEnd();
        ASSERT_LE(end, file.size());
        for (uint32_t p = kr::hdr::kSize; p < end;) {
            ASSERT_LE(p + kr::vrec::kHeader, end) << "a piece cut off at " << p;
            const uint32_t total = krtest::Le32(file, p + kr::vrec::kTotal);
            ASSERT_TRUE(total >= kr::vrec::kHeader && total <= end - p) << "no piece at " << p;
            if (krtest::Le16(file, p + kr::vrec::kMark) == kr::vrec::kFree)
                pieces.insert({total, p});
            p += total;
        }
        EXPECT_EQ(pieces, indexed) << "free pieces (length, position) and the free-space index disagree";
    }
    // Each read or write failing in turn, once or from then on.
    struct FaultKind {
        const char* name;
        bool write;
        bool persistent;
    };
    static constexpr FaultKind kFaultKinds[] = {
        {"write fails once", true, false},
        {"writes fail from then on", true, true},
        {"read fails once", false, false},
        {"reads fail from then on", false, true},
    };

    // A new set holding the records; then `removedFirst` (if any) is deleted, so that its space
    // is free, and `current` (if any) is read, so that it is the current record.
    void MakeSet(const std::string& name, bool variable, bool writeThrough, bool inHost,
                 const std::map<uint32_t, Bytes>& records, uint32_t removedFirst, uint32_t current)
    {
        ASSERT_EQ(inHost ? kr::StartEngine(24, 16, 16) : kr::StartEngine(12, 9, 16), 0);
        Create(name, variable, writeThrough, inHost);
        for (const auto& [id, r] : records)
            ASSERT_NE(kr::AddRecord(0, r.data(), static_cast<uint32_t>(r.size())), 0u);
        Bytes buf(400);
        uint32_t len = 0;
        for (uint32_t id : {removedFirst, current}) {
            if (id == 0)
                continue;
            Bytes key = IdKey(id);
            ASSERT_NE(kr::ReadRecord(0, 0, kr::kIsamEqual, key.data(), buf.data(), 400, &len), 0u);
            if (id == removedFirst) {
                ASSERT_EQ(kr::DeleteRecord(0), 0);
            }
        }
    }

    // Runs the operation with its nth read or write failing; its result, and whether the fault came.
    static int UnderFault(const FaultKind& fault, int n, const std::function<int()>& operation, bool* triggered)
    {
        kr::os::FaultPlan plan;
        (fault.write ? plan.failWriteAt : plan.failReadAt) = n;
        plan.persistent = fault.persistent;
        kr::os::ArmFaults(plan);
        const int rc = operation();
        *triggered = kr::os::FaultsTriggered() > 0;
        kr::os::DisarmFaults();
        return rc;
    }

    // The next add succeeds (it may take space the operation freed: no key may lead there) and
    // leaves one of the two contents; the engine stops and a host's pieces, free-space index and
    // members all agree.
    void ExpectNextAddAndClose(const std::string& name, bool inHost, const Bytes& next,
                               const std::map<uint32_t, Bytes>& without, const std::map<uint32_t, Bytes>& with)
    {
        EXPECT_NE(kr::AddRecord(0, next.data(), static_cast<uint32_t>(next.size())), 0u)
            << "the next add fails with " << kr::IsamError();
        const Listing then = Content(Walk());
        EXPECT_TRUE(then == Expected(without) || then == Expected(with)) << ::testing::PrintToString(then);
        ASSERT_EQ(kr::StopEngine(), 0);
        if (inHost) {
            auto report = krcheck::CheckSuperfileHost(Path(name + ".sf"));
            EXPECT_TRUE(report.Ok()) << report.Text();
        }
    }

    static Listing Expected(const std::map<uint32_t, Bytes>& model)
    {
        Listing out(3);
        for (const auto& [id, r] : model) {
            out[0].push_back(Describe(0, r));
            out[1].push_back(Describe(0, r));
            if (HasTag(r))
                out[2].push_back(Describe(0, r));
        }
        return Content(out);
    }
};

TEST_F(IsamDeleteFaults, RecordAndKeysStayOrGoTogether)
{
    struct Layout {
        const char* name;
        bool variable;
        bool writeThrough;
        bool inHost = false;
    };
    const Layout layouts[] = {
        {"variable, written through", true, true},
        {"fixed, written through", false, true},
        {"variable, cached", true, false},
        {"fixed, cached", false, false},
        {"variable in a host, written through", true, true, true},
        {"fixed in a host, written through", false, true, true},
    };
    struct Case {
        const char* name;
        uint32_t removedFirst;   // deleted before the faults: its space is free (0: none)
        uint32_t deleted;        // deleted under the faults
    };
    const Case cases[] = {
        {"a record before a live one", 0, 1},
        {"a record before free space", 3, 2},
        {"the last record", 0, 4},
    };
    int attempt = 0, failed = 0;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const size_t length = layout.variable ? 40 : kFixedLength;
        std::map<uint32_t, Bytes> base = {
            {1, Record(1, "alpha   ", "1001", length)},
            {2, Record(2, "beta    ", "1002", length)},
            {3, Record(3, "alpha   ", "    ", length)},
            {4, Record(4, "gamma   ", "1004", length)},
        };
        const Bytes added = Record(5, "delta   ", "1005", length);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::map<uint32_t, Bytes> kept = base, gone;
            kept.erase(c.removedFirst);
            gone = kept;
            gone.erase(c.deleted);
            std::map<uint32_t, Bytes> keptAdded = kept, goneAdded = gone;
            keptAdded[5] = added;
            goneAdded[5] = added;
            for (const FaultKind& fault : kFaultKinds) {
                SCOPED_TRACE(fault.name);
                for (int n = 1;; ++n) {
                    SCOPED_TRACE("call " + std::to_string(n));
                    ASSERT_LT(n, 100) << "the delete never got through";
                    const std::string name = "d" + std::to_string(++attempt);
                    MakeSet(name, layout.variable, layout.writeThrough, layout.inHost, base, c.removedFirst, c.deleted);
                    if (HasFatalFailure())
                        return;
                    bool triggered = false;
                    const int rc = UnderFault(fault, n, [] { return kr::DeleteRecord(0); }, &triggered);

                    const Listing now = Content(Walk());
                    if (rc == 0)
                        EXPECT_EQ(now, Expected(gone)) << "a delete that says so has deleted";
                    else
                        EXPECT_TRUE(now == Expected(kept) || now == Expected(gone))
                            << "failed with " << rc << "; the record and its keys are apart:\n"
                            << ::testing::PrintToString(now);
                    if (rc)
                        ++failed;
                    // No record is left without its keys, unless a lasting fault kept the release
                    // from being taken back (the space stays taken).
                    if (rc && fault.persistent)
                        EXPECT_GE(PhysicalCount(), now[0].size());
                    else
                        EXPECT_EQ(PhysicalCount(), now[0].size()) << "failed with " << rc;
                    if (layout.variable && !layout.inHost)
                        ExpectFreeSpaceAgrees(name + ".dat");
                    ExpectNextAddAndClose(name, layout.inHost, added, goneAdded, keptAdded);
                    if (HasFailure())
                        return;   // the first attempt that goes wrong tells it all
                    if (!triggered)
                        break;
                }
            }
        }
    }
    EXPECT_GT(failed, 0);
    printf("[ faults   ] %d failed deletes checked\n", failed);
}

// Adds and rewrites (in place, shortened in place so that the slack is given back, and moved to
// new space) with each read or write failing in turn, as the deletes above. Afterwards every key
// leads to its record, the content is the one before or after, the data file holds exactly the
// records the indexes list (no piece lost, none left behind), the current record is one that can
// be rewritten again, and the next add of a record succeeds.
TEST_F(IsamDeleteFaults, AddsAndRewritesLeaveSoundSets)
{
    struct Layout {
        const char* name;
        bool variable;
        bool writeThrough;
        bool inHost = false;
    };
    const Layout layouts[] = {
        {"variable, written through", true, true},
        {"fixed, written through", false, true},
        {"variable, cached", true, false},
        {"variable in a host, written through", true, true, true},
    };
    enum Kind { Add, Rewrite };
    struct Case {
        const char* name;
        Kind kind;
        uint32_t current;
        const char* nameField;
        const char* tag;
        size_t length;   // variable-length files; fixed ones take their record length
        uint32_t removedFirst = 0;   // deleted before the faults, so that its space is free
    };
    const Case cases[] = {
        {"add", Add, 0, "omega   ", "1006", 40},
        {"add into freed space", Add, 0, "omega   ", "1006", 40, 4},
        {"rewrite in place", Rewrite, 2, "alpha   ", "    ", 40},
        {"rewrite shortened in place", Rewrite, 1, "delta   ", "1001", 20},
        {"rewrite moved", Rewrite, 3, "alpha   ", "1003", 300},
        {"rewrite moved into freed space", Rewrite, 3, "alpha   ", "1003", 200, 2},
    };
    int attempt = 0, failed = 0;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        auto length = [&](size_t variable) { return layout.variable ? variable : kFixedLength; };
        const std::map<uint32_t, Bytes> all = {
            {1, Record(1, "alpha   ", "1001", length(200))},
            {2, Record(2, "beta    ", "1002", length(200))},
            {3, Record(3, "alpha   ", "    ", length(40))},
            {4, Record(4, "gamma   ", "1004", length(40))},
        };
        const Bytes next = Record(5, "delta   ", "1005", length(40));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const uint32_t id = c.kind == Add ? 6 : c.current;
            const Bytes record = Record(id, c.nameField, c.tag, length(c.length));
            std::map<uint32_t, Bytes> base = all;
            base.erase(c.removedFirst);
            std::map<uint32_t, Bytes> after = base, beforeNext = base, afterNext;
            after[id] = record;
            afterNext = after;
            beforeNext[5] = afterNext[5] = next;
            for (const FaultKind& fault : kFaultKinds) {
                SCOPED_TRACE(fault.name);
                for (int n = 1;; ++n) {
                    SCOPED_TRACE("call " + std::to_string(n));
                    ASSERT_LT(n, 150) << "the operation never got through";
                    const std::string name = "w" + std::to_string(++attempt);
                    MakeSet(name, layout.variable, layout.writeThrough, layout.inHost, all, c.removedFirst, c.current);
                    if (HasFatalFailure())
                        return;
                    const uint32_t size = static_cast<uint32_t>(record.size());
                    bool triggered = false;
                    const int rc = UnderFault(fault, n, [&] {
                        return c.kind == Add ? (kr::AddRecord(0, record.data(), size) ? 0 : kr::IsamError())
                                             : kr::RewriteRecord(0, record.data(), size);
                    }, &triggered);
                    if (rc)
                        ++failed;
                    ASSERT_EQ(kr::OpenIsamContext(0, 1), 0);   // the current record, kept across the checks

                    const Listing now = Content(Walk());
                    if (rc == 0)
                        EXPECT_EQ(now, Expected(after)) << "an operation that says so has been done";
                    else
                        EXPECT_TRUE(now == Expected(base) || now == Expected(after))
                            << "failed with " << rc << ":\n" << ::testing::PrintToString(now);
                    // The file in physical order: exactly the records the indexes list.
                    const size_t records = PhysicalCount();
                    // A failed undo (105), or a release that a lasting fault keeps from being
                    // taken back, may leave space taken that no key names: never a key without its record.
                    if (rc == kr::kErrUndoFailed || (rc && fault.persistent))
                        EXPECT_GE(records, now[0].size()) << "keys without records";
                    else
                        EXPECT_EQ(records, now[0].size())
                            << "failed with " << rc << ": records without keys, or keys without records";
                    if (layout.variable && !layout.inHost)
                        ExpectFreeSpaceAgrees(name + ".dat");

                    // A failed rewrite leaves a current record that takes the rewrite once the fault is gone.
                    ASSERT_EQ(kr::SelectIsamContext(0, 1), 0);
                    if (c.kind == Rewrite && rc) {
                        EXPECT_EQ(kr::RewriteRecord(0, record.data(), size), 0) << "the current record is not the one its keys name";
                        EXPECT_EQ(Content(Walk()), Expected(after));
                    }
                    ExpectNextAddAndClose(name, layout.inHost, next, beforeNext, afterNext);
                    if (HasFailure())
                        return;   // the first attempt that goes wrong tells it all
                    if (!triggered)
                        break;
                }
            }
        }
    }
    EXPECT_GT(failed, 0);
    printf("[ faults   ] %d failed adds and rewrites checked\n", failed);
}

}  // namespace
