// Physical reads of an ISAM set: records in file order (released records, free space, resources
// and the free-space index's nodes passed over) against a model of the live records, for fixed-
// and variable-length files, a superfile host (its member directory's nodes and its members'
// pieces passed over too) and a member of one (only its own records, its index a member too); the
// re-read of the current record; their errors.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/kr_engine.h"
#include "kr_checker.h"
#include "kr_test_support.h"

namespace {

constexpr uint32_t kLength = 24;

enum class Place { Plain, Host, Member };

struct Kind {
    const char* name;
    int mode;
    Place place;
};

class IsamPhysical : public krtest::FolderTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(IsamPhysical, FileOrderAgainstModel)
{
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    // File 0 holds the records; a host of file 0 keeps its directory under 1, a member's host
    // takes 3 and 4; a further member (file 5) of the same host holds records of its own.
    const Place place = GetParam().place;
    const int mode = kr::kFilePermanent | GetParam().mode;
    if (place == Place::Host) {
        ASSERT_EQ(kr::CreateSuperfileHost(0, "p.sf", kLength, 0, mode), 0);
    } else if (place == Place::Member) {
        ASSERT_EQ(kr::CreateSuperfileHost(3, "p.sf", kLength, 0, mode | kr::kFileVariable), 0);
        ASSERT_EQ(kr::CreateDataFile(0, "p.sf!records", kLength, 0, mode), 0) << kr::EngineError();
    } else {
        ASSERT_EQ(kr::CreateDataFile(0, "p.dat", kLength, 0, mode), 0);
    }
    if (place != Place::Plain) {
        ASSERT_EQ(kr::CreateDataFile(5, "p.sf!other", kLength, 0, mode | kr::kFileVariable), 0) << kr::EngineError();
    }
    // A member's index lives in the host too.
    ASSERT_EQ(kr::CreateIndexFile(2, place == Place::Member ? "p.sf!idx" : "p.idx", 4, 0, 0, 0, 0, kr::kFilePermanent), 0);
    std::vector<kr::IsamIndexDef> defs(1);
    defs[0].file = 2;
    defs[0].segments = {{0, 4, 0}};   // the id, stored high byte first
    ASSERT_EQ(kr::DefineIsamSet(0, defs), 0);
    char buf[400];
    uint32_t len = 0;
    EXPECT_EQ(kr::ReadPhysical(0, kr::kIsamPhysicalFirst, buf, sizeof buf, &len), 0u);
    EXPECT_EQ(kr::IsamError(), kr::kErrNoRecordForKey) << "an empty file (its anchor resource passed over)";
    EXPECT_EQ(kr::ReadPhysical(0, kr::kIsamPhysicalNext, buf, sizeof buf, &len), 0u);
    EXPECT_EQ(kr::IsamError(), kr::kErrNoCurrent);
    EXPECT_EQ(kr::ReadPhysical(0, kr::kIsamReread, buf, sizeof buf, &len), 0u);
    EXPECT_EQ(kr::IsamError(), kr::kErrNoCurrent);

    std::mt19937 rng(11);
    std::map<uint32_t, std::string> model;   // position -> record
    const bool variable = GetParam().mode & kr::kFileVariable;
    for (uint32_t id = 1; id <= 300; ++id) {
        std::string r(variable ? 8 + rng() % 300 : kLength, static_cast<char>('a' + id % 26));
        memcpy(&r[0], &id, 4);
        std::swap(r[0], r[3]);
        std::swap(r[1], r[2]);
        uint32_t pos = kr::AddRecord(0, r.data(), static_cast<uint32_t>(r.size()));
        ASSERT_NE(pos, 0u) << kr::IsamError();
        model[pos] = r;
        if (place != Place::Plain) {
            // Pieces of another member and, under a host, further directory keys and nodes.
            uint32_t other = kr::NewVariableRecord(5, kLength);
            ASSERT_NE(other, 0u) << kr::EngineError();
            ASSERT_EQ(kr::WriteVariableRecord(5, other, r.data(), kLength), 0);
            if (id % 5 == 0) {
                ASSERT_EQ(kr::ReleaseVariableRecord(5, other), 0);
            }
            if (place == Place::Host && id % 4 == 0) {
                ASSERT_EQ(kr::CreateDataFile(6, ("p.sf!m" + std::to_string(id)).c_str(), kLength, 0, mode), 0);
                // (a host's records are variable-length)
                ASSERT_EQ(kr::CloseFile(6, 0), 0);
            }
        }
        if (rng() % 3 == 0) {
            // Delete a record at random: read it by its id first to make it current.
            auto it = std::next(model.begin(), static_cast<long>(rng() % model.size()));
            ASSERT_NE(kr::ReadRecord(0, 0, kr::kIsamEqual, it->second.data(), buf, sizeof buf, &len), 0u);
            ASSERT_EQ(kr::DeleteRecord(0), 0) << kr::IsamError();
            model.erase(it);
        }
    }
    std::vector<uint32_t> seen;
    for (uint32_t pos = kr::ReadPhysical(0, kr::kIsamPhysicalFirst, buf, sizeof buf, &len); pos;
         pos = kr::ReadPhysical(0, kr::kIsamPhysicalNext, buf, sizeof buf, &len)) {
        ASSERT_TRUE(model.count(pos)) << "not a live record: " << pos;
        ASSERT_EQ(std::string(buf, len), model[pos]);
        seen.push_back(pos);
        // The record is current: the index steps on from it, and a re-read gives it again.
        char again[400];
        uint32_t againLen = 0;
        ASSERT_EQ(kr::ReadPhysical(0, kr::kIsamReread, again, sizeof again, &againLen), pos);
        ASSERT_EQ(std::string(again, againLen), model[pos]);
    }
    EXPECT_EQ(kr::IsamError(), kr::kErrNoRecordForKey);
    std::vector<uint32_t> want;
    for (const auto& m : model)
        want.push_back(m.first);
    EXPECT_EQ(seen, want) << "every live record once, in file order";

    // The current record deleted: a re-read finds no current record; a buffer too small is 153.
    ASSERT_NE(kr::ReadPhysical(0, kr::kIsamPhysicalFirst, buf, sizeof buf, &len), 0u);
    EXPECT_EQ(kr::ReadPhysical(0, kr::kIsamReread, buf, 2, &len), 0u);
    EXPECT_EQ(kr::IsamError(), kr::kErrUsedTooLarge);
    ASSERT_EQ(kr::DeleteRecord(0), 0);
    EXPECT_EQ(kr::ReadPhysical(0, kr::kIsamReread, buf, sizeof buf, &len), 0u);
    EXPECT_NE(kr::IsamError(), 0);
    if (place != Place::Plain) {
        ASSERT_EQ(kr::StopEngine(), 0);
        krcheck::HostReport report = krcheck::CheckSuperfileHost("p.sf");
        EXPECT_TRUE(report.Ok()) << report.Text();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, IsamPhysical,
                         ::testing::Values(Kind{"fixed", 0, Place::Plain},
                                           Kind{"variable", kr::kFileVariable, Place::Plain},
                                           Kind{"host", kr::kFileVariable, Place::Host},
                                           Kind{"member", kr::kFileVariable, Place::Member},
                                           Kind{"fixed_member", 0, Place::Member}),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

// Starting with the ISAM layer: at most 72 files asked for, 3 more numbers reserved.
class IsamStart : public krtest::FolderTest {};

TEST_F(IsamStart, FileCountsAndRestart)
{
    struct Case {
        int files;
        int error;
    };
    const Case cases[] = {{76, kr::kErrParamTooManyFiles}, {200, kr::kErrParamTooManyFiles},
                          {75, kr::kErrParamFewFiles},     {73, kr::kErrParamFewFiles},
                          {-1, kr::kErrBadStart}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        EXPECT_EQ(kr::StartIsamEngine(12, c.files, 16, 0), c.error);
        EXPECT_EQ(kr::StopEngine(), kr::kErrNoInstance) << "nothing started";
    }
    ASSERT_EQ(kr::StartIsamEngine(12, 72, 16, 30), 0);
    EXPECT_EQ(kr::StartIsamEngine(12, 72, 16, 30), kr::kErrAlreadyStarted);
    EXPECT_EQ(kr::CreateDataFile(74, "last.dat", 24, 0, kr::kFilePermanent), 0) << "72 + 3 numbers";
    EXPECT_EQ(kr::CreateDataFile(75, "beyond.dat", 24, 0, kr::kFilePermanent), kr::kErrFileNumber);
    unsigned char block[1024] = {};
    ASSERT_EQ(kr::ConfigurationReport(block), 0);
    EXPECT_EQ(krtest::Le32(std::vector<uint8_t>(block, block + 1024), 44), 30u) << "data pages";
    ASSERT_EQ(kr::StopEngine(), 0);
}

}  // namespace
