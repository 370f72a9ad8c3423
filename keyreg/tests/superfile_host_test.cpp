// Superfile hosts: the 18-byte piece header on the 8-byte grid, the member directory bound to the
// number after the host's (AddKeyEx bit 16, 415, 416), a randomized run of records and directory
// keys against an in-memory model with close and reopen and the checker after each round, and
// what a damaged host does to a read and to the checker.
// The seed is printed; KEYREG_SEED in the environment replaces the recorded default to replay a run.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/kr_engine.h"
#include "engine/kr_os.h"
#include "kr_checker.h"
#include "kr_test_support.h"

namespace {

using krtest::Le16;
using krtest::Le32;

constexpr int kHost = 0;
constexpr int kDir = 1;
constexpr int kMode = kr::kFilePermanent | kr::kFileVariable;

std::string DirKey(const std::string& name)
{
    std::string key(255, ' ');
    key.replace(0, name.size(), name);
    return key;
}

class SuperfileHost : public krtest::FolderTest {
protected:
    void SetUp() override
    {
        krtest::FolderTest::SetUp();
        ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    }
    uint32_t Record(const std::string& data)
    {
        uint32_t pos = kr::NewVariableRecord(kHost, static_cast<uint32_t>(data.size()));
        EXPECT_NE(pos, 0u) << kr::EngineError();
        EXPECT_EQ(kr::WriteVariableRecord(kHost, pos, data.data(), static_cast<uint32_t>(data.size())), 0);
        return pos;
    }
    std::string Read(uint32_t pos)
    {
        std::vector<char> buf(70000);
        if (kr::ReadVariableRecord(kHost, pos, buf.data(), static_cast<uint32_t>(buf.size())) != 0)
            return "<error " + std::to_string(kr::EngineError()) + ">";
        return std::string(buf.data(), kr::VariableRecordLength(kHost, pos));
    }
};

TEST_F(SuperfileHost, PiecesCarryTheLongHeaderOnTheGrid)
{
    ASSERT_EQ(kr::CreateSuperfileHost(kHost, "h.sf", 36, 0, kr::kFilePermanent), 0);
    // 30 data bytes + 18 of header = 48; 31 + 18 = 49 rounds to 56.
    uint32_t a = Record(std::string(30, 'a'));
    uint32_t b = Record(std::string(31, 'b'));
    EXPECT_EQ(b - a, 48u);
    uint32_t c = Record(std::string(500, 'c'));
    EXPECT_EQ(c - b, 56u);
    // Rewriting with 100 bytes splits off the rest on the grid: 500 + 18 = 518 -> 520, 118 -> 120.
    ASSERT_EQ(kr::WriteVariableRecord(kHost, c, std::string(100, 'C').data(), 100), 0);
    EXPECT_EQ(Read(c), std::string(100, 'C'));
    EXPECT_EQ(Read(a), std::string(30, 'a'));
    ASSERT_EQ(kr::ReleaseVariableRecord(kHost, a), 0);
    uint32_t d = Record(std::string(25, 'd'));   // 43 -> 48: takes a's piece back
    EXPECT_EQ(d, a);
    ASSERT_EQ(kr::CloseFile(kHost, 0), 0);

    auto bytes = krtest::ReadFile("h.sf");
    EXPECT_EQ(bytes[11] & 2, 2) << "host flag";
    EXPECT_EQ(Le16(bytes, c), 0xFAFA);
    EXPECT_EQ(Le32(bytes, c + 2), 120u);
    EXPECT_EQ(Le32(bytes, c + 6), 100u);
    EXPECT_EQ(Le32(bytes, c + 10), 0u) << "owner: the host's own";
    EXPECT_EQ(Le16(bytes, c + 120), 0xFDFD) << "the split-off rest";
    EXPECT_EQ(Le32(bytes, c + 122), 400u);
    EXPECT_EQ(std::string(bytes.begin() + c + 18, bytes.begin() + c + 118), std::string(100, 'C'));
    auto report = krcheck::CheckSuperfileHost("h.sf");
    EXPECT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(report.freePieces, 1u);
}

TEST_F(SuperfileHost, MemberDirectoryNeedsItsFlag)
{
    ASSERT_EQ(kr::CreateSuperfileHost(kHost, "h.sf", 36, 0, kr::kFilePermanent), 0);
    uint32_t m1 = Record("member one");
    uint32_t m2 = Record("member two");
    const std::string one = DirKey("one"), two = DirKey("two");
    EXPECT_EQ(kr::AddKey(kDir, one.data(), m1, 0), kr::kErrDirectoryFlag);
    EXPECT_EQ(kr::AddKeyEx(kDir, one.data(), m1, 0), kr::kErrDirectoryFlag);
    EXPECT_EQ(kr::KeyCount(kDir), 0);
    ASSERT_EQ(kr::AddKeyEx(kDir, one.data(), m1, kr::kKeyMemberDirectory), 0);
    ASSERT_EQ(kr::AddKeyEx(kDir, two.data(), m2, kr::kKeyMemberDirectory), 0);
    EXPECT_EQ(kr::AddKeyEx(kDir, two.data(), m1, kr::kKeyMemberDirectory), kr::kErrDuplicateKey);
    EXPECT_EQ(kr::DeleteUniqueKey(kDir, two.data()), 0u);
    EXPECT_EQ(kr::EngineError(), kr::kErrDirectoryUnique);
    EXPECT_EQ(kr::FindKey(kDir, two.data()), m2) << "the refused delete left the key";
    EXPECT_EQ(kr::DeleteFile(kDir), kr::kErrDeleteMode);
    EXPECT_EQ(kr::CloseFile(kDir, 0), kr::kErrMember);
    EXPECT_EQ(kr::FlushFiles(kDir), kr::kErrMember);
    ASSERT_EQ(kr::DeleteIndexKey(kDir, one.data(), m1), 0);
    ASSERT_EQ(kr::AddKeyEx(kDir, one.data(), m1, kr::kKeyMemberDirectory), 0);
    ASSERT_EQ(kr::CloseFile(kHost, 0), 0);
    EXPECT_EQ(kr::KeyCount(kDir), -1) << "the directory closed with its host";

    // Keys that lead to plain records of the host are no members: the checker names both.
    auto report = krcheck::CheckSuperfileHost("h.sf");
    ASSERT_EQ(report.problems.size(), 2u) << report.Text();
    EXPECT_NE(report.problems[0].find("one leads to"), std::string::npos) << report.Text();
    ASSERT_EQ(report.members.size(), 2u);
    EXPECT_EQ(report.members[0], std::make_pair(std::string("one"), m1));
    EXPECT_EQ(report.members[1], std::make_pair(std::string("two"), m2));

    // Reopened, the directory is bound again under the next number.
    ASSERT_EQ(kr::OpenFile(kHost, "h.sf", kr::kFilePermanent | kr::kFileVariable), 0);
    EXPECT_EQ(kr::FindKey(kDir, two.data()), m2);
    EXPECT_EQ(Read(m2), "member two");
    ASSERT_EQ(kr::CloseFile(kHost, 0), 0);
    // A plain data file has no directory.
    ASSERT_EQ(kr::CreateDataFile(kHost, "plain.dat", 36, 0, kMode), 0);
    EXPECT_EQ(kr::KeyCount(kDir), -1);
    EXPECT_EQ(kr::EngineError(), kr::kErrNotOpen);
}

TEST_F(SuperfileHost, DirectoryNumberMustBeFree)
{
    ASSERT_EQ(kr::CreateDataFile(kDir, "other.dat", 36, 0, kMode), 0);
    EXPECT_EQ(kr::CreateSuperfileHost(kHost, "h.sf", 36, 0, kr::kFilePermanent), kr::kErrNumberInUse);
    EXPECT_FALSE(krtest::FileExists("h.sf")) << "refused before anything was created";
    ASSERT_EQ(kr::CreateSuperfileHost(5, "h.sf", 36, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CloseFile(5, 0), 0);
    EXPECT_EQ(kr::OpenFile(kHost, "h.sf", kMode), kr::kErrNumberInUse);
    EXPECT_EQ(kr::CloseFile(kHost, 0), kr::kErrNotOpen) << "a failed open leaves the number free";
    EXPECT_EQ(kr::CreateSuperfileHost(8, "h2.sf", 36, 0, kr::kFilePermanent), kr::kErrFileNumber);
    EXPECT_EQ(kr::OpenFile(8, "h.sf", kMode), kr::kErrFileNumber);
    // A host opened shared renames no member.
    ASSERT_EQ(kr::OpenFile(5, "h.sf", kMode | kr::kFileShared), 0);
    EXPECT_EQ(kr::RenameMember(5, "a", "b"), kr::kErrModeShared);
    EXPECT_EQ(kr::RenameMember(1, "a", "b"), kr::kErrNotSuperfile) << "a plain data file";
}

// Host records and members at random against a model; every round ends with a close, the
// checker and a reopen that must show the model.
TEST_F(SuperfileHost, RandomRecordsAndMembersAgainstModel)
{
    const char* env = getenv("KEYREG_SEED");
    uint32_t seed = env && *env ? static_cast<uint32_t>(strtoul(env, nullptr, 10)) : 20261212u;
    std::cout << "[ seed     ] " << seed << std::endl;
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    constexpr int kMember = 2;

    ASSERT_EQ(kr::CreateSuperfileHost(kHost, "h.sf", 36, 0, kr::kFilePermanent), 0);
    std::map<uint32_t, std::string> records;                          // host record -> data
    std::map<std::string, std::map<uint32_t, std::string>> members;   // member -> its records
    auto memberName = [](const std::string& m) { return "h.sf!" + m; };
    size_t mostDirectoryNodes = 0;
    for (int round = 0; round < 5; ++round) {
        for (int op = 0; op < 120; ++op) {
            uint32_t what = pick(10);
            if (what < 3 || records.empty()) {
                std::string data(1 + pick(what == 0 ? 3000 : 200), static_cast<char>('a' + pick(26)));
                uint32_t pos = Record(data);
                ASSERT_EQ(pos % 8, 0u);
                ASSERT_EQ(records.count(pos), 0u) << "position handed out twice";
                records[pos] = data;
            } else if (what < 4) {
                auto it = std::next(records.begin(), pick(static_cast<uint32_t>(records.size())));
                std::string data(1 + pick(static_cast<uint32_t>(it->second.size())), 'R');
                ASSERT_EQ(kr::WriteVariableRecord(kHost, it->first, data.data(), static_cast<uint32_t>(data.size())), 0);
                it->second = data;
            } else if (what < 5) {
                auto it = std::next(records.begin(), pick(static_cast<uint32_t>(records.size())));
                ASSERT_EQ(kr::ReleaseVariableRecord(kHost, it->first), 0);
                records.erase(it);
            } else if (what < 7) {
                // Long names: few fit a directory node, so the directory splits and frees nodes.
                std::string name = "member-" + std::to_string(pick(60)) + "-" + std::string(200, 'm');
                int rc = kr::CreateDataFile(kMember, memberName(name).c_str(), 36, 0, kMode);
                ASSERT_EQ(rc, members.count(name) ? kr::kErrFileExists : 0) << name;
                if (rc == 0) {
                    members[name];
                    ASSERT_EQ(kr::CloseFile(kMember, 0), 0);
                }
            } else if (what < 9 && !members.empty()) {
                auto it = std::next(members.begin(), pick(static_cast<uint32_t>(members.size())));
                ASSERT_EQ(kr::OpenFile(kMember, memberName(it->first).c_str(), kMode), 0) << it->first;
                for (int n = 0; n < 3; ++n) {
                    std::string data(1 + pick(400), static_cast<char>('A' + pick(26)));
                    uint32_t pos = kr::NewVariableRecord(kMember, static_cast<uint32_t>(data.size()));
                    ASSERT_NE(pos, 0u) << kr::EngineError();
                    ASSERT_EQ(kr::WriteVariableRecord(kMember, pos, data.data(), static_cast<uint32_t>(data.size())), 0);
                    it->second[pos] = data;
                }
                if (!it->second.empty() && pick(2)) {
                    auto r = std::next(it->second.begin(), pick(static_cast<uint32_t>(it->second.size())));
                    ASSERT_EQ(kr::ReleaseVariableRecord(kMember, r->first), 0);
                    it->second.erase(r);
                }
                ASSERT_EQ(kr::CloseFile(kMember, 0), 0);
            } else if (!members.empty()) {
                auto it = std::next(members.begin(), pick(static_cast<uint32_t>(members.size())));
                ASSERT_EQ(kr::OpenFile(kMember, memberName(it->first).c_str(), kMode), 0);
                ASSERT_EQ(kr::DeleteFile(kMember), 0);
                members.erase(it);
            }
        }
        ASSERT_EQ(kr::CloseFile(kHost, 0), 0) << "round " << round;
        auto report = krcheck::CheckSuperfileHost("h.sf");
        ASSERT_TRUE(report.Ok()) << "round " << round << "\n" << report.Text();
        ASSERT_EQ(report.members.size(), members.size());
        size_t i = 0;
        for (const auto& m : members)
            EXPECT_EQ(report.members[i++].first, m.first);
        mostDirectoryNodes = std::max(mostDirectoryNodes, report.directoryNodes);
        ASSERT_EQ(kr::OpenFile(kHost, "h.sf", kMode), 0);
        for (const auto& [pos, data] : records)
            ASSERT_EQ(Read(pos), data) << "at " << pos;
        std::vector<char> buf(4000);
        for (const auto& [name, recs] : members) {
            ASSERT_EQ(kr::OpenFile(kMember, memberName(name).c_str(), kMode), 0) << name;
            for (const auto& [pos, data] : recs) {
                ASSERT_EQ(kr::ReadVariableRecord(kMember, pos, buf.data(), 4000), 0) << name << " " << pos;
                ASSERT_EQ(std::string(buf.data(), data.size()), data);
            }
            ASSERT_EQ(kr::CloseFile(kMember, 0), 0);
        }
    }
    EXPECT_GT(members.size(), 10u);
    EXPECT_GT(mostDirectoryNodes, 2u) << "the directory split";
    ASSERT_EQ(kr::CloseFile(kHost, 0), 0);
}

// A piece header off the grid is no piece of the host: the read fails, the checker names it.
TEST_F(SuperfileHost, DamagedHostIsRefused)
{
    ASSERT_EQ(kr::CreateSuperfileHost(kHost, "h.sf", 36, 0, kr::kFilePermanent), 0);
    uint32_t a = Record(std::string(30, 'a'));
    ASSERT_EQ(kr::CreateDataFile(2, "h.sf!m", 36, 0, kMode), 0);
    ASSERT_EQ(kr::CloseFile(kHost, 0), 0);
    const auto good = krtest::ReadFile("h.sf");
    auto goodReport = krcheck::CheckSuperfileHost("h.sf");
    ASSERT_TRUE(goodReport.Ok()) << goodReport.Text();
    ASSERT_EQ(goodReport.members.size(), 1u);
    const uint32_t m = goodReport.members[0].second;

    struct Case {
        const char* name;
        uint32_t offset;
        uint32_t value;
    };
    const Case cases[] = {
        {"total off the grid", a + 2, 52},
        {"total past the logical end", a + 2, 0x100000},
        {"logical end off the grid", 36, static_cast<uint32_t>(good.size()) - 4},
        {"member header record marked free", m, 0xFDFD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = good;
        bytes[c.offset] = static_cast<uint8_t>(c.value);
        bytes[c.offset + 1] = static_cast<uint8_t>(c.value >> 8);
        if (c.offset != m) {
            bytes[c.offset + 2] = static_cast<uint8_t>(c.value >> 16);
            bytes[c.offset + 3] = static_cast<uint8_t>(c.value >> 24);
        }
        krtest::WriteFile("bad.sf", bytes);
        EXPECT_FALSE(krcheck::CheckSuperfileHost("bad.sf").Ok());
        if (c.offset == m) {
            EXPECT_EQ(kr::OpenFile(2, "bad.sf!m", kMode), kr::kErrNotRecord);
            EXPECT_EQ(kr::FindFileByName("bad.sf"), -1) << "the host opened for it is closed again";
            continue;
        }
        int rc = kr::OpenFile(kHost, "bad.sf", kMode);
        if (rc == 0) {
            std::vector<char> buf(100);
            EXPECT_NE(kr::ReadVariableRecord(kHost, a, buf.data(), 100), 0);
            EXPECT_EQ(kr::CloseFile(kHost, 0), 0);
        } else {
            EXPECT_EQ(rc, kr::kErrNotEngineFile);
        }
    }
}

// Members of both sizes in one host: written, closed, reopened through their names with the host
// opened on demand and closed with the last member, renamed and deleted, the checker after each.
TEST_F(SuperfileHost, MembersLiveInTheirHost)
{
    ASSERT_EQ(kr::CreateSuperfileHost(kHost, "h.sf", 36, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CloseFile(kHost, 0), 0);
    // The host is opened on demand under the two highest free numbers (7 and 8 of 9).
    ASSERT_EQ(kr::CreateDataFile(2, "h.sf!alpha", 36, 0, kMode), 0);
    EXPECT_EQ(kr::FindFileByName("h.sf"), 7);
    EXPECT_EQ(kr::KeyCount(8), 1) << "the directory holds the new member";
    ASSERT_EQ(kr::CreateDataFile(3, "h.sf!beta", 36, 0, kMode), 0);
    EXPECT_EQ(kr::CreateDataFile(4, "h.sf!alpha", 36, 0, kMode), kr::kErrFileExists);
    std::map<int, std::map<uint32_t, std::string>> model;
    std::mt19937 rng(7);
    for (int i = 0; i < 300; ++i) {
        int file = 2 + static_cast<int>(rng() % 2);
        auto& recs = model[file];
        if (rng() % 4 == 0 && !recs.empty()) {
            auto it = std::next(recs.begin(), static_cast<long>(rng() % recs.size()));
            ASSERT_EQ(kr::ReleaseVariableRecord(file, it->first), 0);
            recs.erase(it);
            continue;
        }
        std::string data(1 + rng() % 700, static_cast<char>('a' + file));
        uint32_t pos = kr::NewVariableRecord(file, static_cast<uint32_t>(data.size()));
        ASSERT_NE(pos, 0u) << kr::EngineError();
        ASSERT_EQ(kr::WriteVariableRecord(file, pos, data.data(), static_cast<uint32_t>(data.size())), 0);
        recs[pos] = data;
    }
    // A member cannot read the other's records, nor its host's.
    std::vector<char> buf(1000);
    EXPECT_EQ(kr::ReadVariableRecord(2, model[3].begin()->first, buf.data(), 1000), kr::kErrNotRecord);
    EXPECT_EQ(kr::FlushFiles(2), kr::kErrFileType) << "a member alone is not flushed";
    ASSERT_EQ(kr::CloseFile(2, 0), 0);
    EXPECT_EQ(kr::FindFileByName("h.sf"), 7) << "open while beta is";
    ASSERT_EQ(kr::CloseFile(3, 0), 0);
    EXPECT_EQ(kr::FindFileByName("h.sf"), -1) << "closed with the last member";
    auto report = krcheck::CheckSuperfileHost("h.sf");
    ASSERT_TRUE(report.Ok()) << report.Text();
    ASSERT_EQ(report.members.size(), 2u);
    EXPECT_EQ(report.members[0].first, "alpha");

    // Reopened through the names; then renamed, read under the new name, one deleted.
    ASSERT_EQ(kr::OpenFile(2, "h.sf!alpha", kMode), 0);
    ASSERT_EQ(kr::OpenFile(3, "h.sf!beta", kMode), 0);
    for (int file : {2, 3})
        for (const auto& [pos, data] : model[file]) {
            ASSERT_EQ(kr::ReadVariableRecord(file, pos, buf.data(), 1000), 0) << file << " " << pos;
            ASSERT_EQ(std::string(buf.data(), data.size()), data);
        }
    EXPECT_EQ(kr::OpenFile(4, "h.sf!gamma", kMode), kr::kErrCannotOpen);
    const int host = kr::FindFileByName("h.sf");
    EXPECT_EQ(kr::RenameMember(host, "alpha", std::string(256, 'n').c_str()), kr::kErrMemberNameLong);
    EXPECT_EQ(kr::RenameMember(host, "gamma", "delta"), kr::kErrRename);
    EXPECT_EQ(kr::RenameMember(host, "alpha", "beta"), kr::kErrDuplicateKey);
    ASSERT_EQ(kr::RenameMember(host, "alpha", "omega"), 0);
    ASSERT_EQ(kr::DeleteFile(3), 0);
    ASSERT_EQ(kr::CloseFile(2, 0), 0);
    report = krcheck::CheckSuperfileHost("h.sf");
    ASSERT_TRUE(report.Ok()) << report.Text();
    ASSERT_EQ(report.members.size(), 1u);
    EXPECT_EQ(report.members[0].first, "omega");
    auto bytes = krtest::ReadFile("h.sf");
    for (uint32_t p = 128; p < Le32(bytes, 36); p += Le32(bytes, p + 2)) {
        if (Le32(bytes, p + 10) != 0) {
            EXPECT_EQ(Le32(bytes, p + 10), report.members[0].second) << "only omega owns pieces at " << p;
        }
    }
    EXPECT_EQ(kr::OpenFile(3, "h.sf!beta", kMode), kr::kErrCannotOpen) << "deleted";
    ASSERT_EQ(kr::OpenFile(2, "h.sf!omega", kMode), 0);
    const auto& first = *model[2].begin();
    ASSERT_EQ(kr::ReadVariableRecord(2, first.first, buf.data(), 1000), 0);
    EXPECT_EQ(std::string(buf.data(), first.second.size()), first.second);
    // The host opened by the caller is closed after its members at stop.
    ASSERT_EQ(kr::StopEngine(), 0);
    report = krcheck::CheckSuperfileHost("h.sf");
    EXPECT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(bytes[3], 0) << "closed cleanly";
}

// A flush of the host alone carries its open members with it: a copy of the host taken right
// after it (what a crash there leaves) opens with its mark ignored, passes the checker and holds
// every record the members wrote, their released pieces in their own free-space indexes.
TEST_F(SuperfileHost, HostFlushWritesOpenMembers)
{
    ASSERT_EQ(kr::CreateSuperfileHost(kHost, "h.sf", 36, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CreateDataFile(2, "h.sf!one", 36, 0, kMode), 0);
    ASSERT_EQ(kr::CreateDataFile(3, "h.sf!two", 36, 0, kMode), 0);
    ASSERT_EQ(kr::CloseFile(3, 0), 0);   // two's header is on disk; one's changes wait in memory
    ASSERT_EQ(kr::OpenFile(3, "h.sf!two", kMode), 0);
    std::map<int, std::map<uint32_t, std::string>> model;
    std::mt19937 rng(11);
    for (int i = 0; i < 200; ++i) {
        int file = 2 + static_cast<int>(rng() % 2);
        auto& recs = model[file];
        if (rng() % 3 == 0 && !recs.empty()) {
            auto it = std::next(recs.begin(), static_cast<long>(rng() % recs.size()));
            ASSERT_EQ(kr::ReleaseVariableRecord(file, it->first), 0);
            recs.erase(it);
            continue;
        }
        std::string data(1 + rng() % 300, static_cast<char>('a' + i % 26));
        uint32_t pos = kr::NewVariableRecord(file, static_cast<uint32_t>(data.size()));
        ASSERT_NE(pos, 0u) << kr::EngineError();
        ASSERT_EQ(kr::WriteVariableRecord(file, pos, data.data(), static_cast<uint32_t>(data.size())), 0);
        recs[pos] = data;
    }
    ASSERT_EQ(kr::FlushFiles(kHost), 0);
    krtest::WriteFile("crash.sf", krtest::ReadFile("h.sf"));
    auto report = krcheck::CheckSuperfileHost("crash.sf");
    EXPECT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(report.members.size(), 2u);

    const int ignore = kMode | kr::kFileIgnoreMark;
    std::vector<char> buf(400);
    for (int file : {2, 3}) {
        SCOPED_TRACE(file);
        std::string name = file == 2 ? "crash.sf!one" : "crash.sf!two";
        ASSERT_EQ(kr::OpenFile(file + 2, name.c_str(), ignore), 0);
        for (const auto& [pos, data] : model[file]) {
            ASSERT_EQ(kr::ReadVariableRecord(file + 2, pos, buf.data(), 400), 0) << pos;
            ASSERT_EQ(kr::VariableRecordLength(file + 2, pos), data.size()) << pos;
            ASSERT_EQ(std::string(buf.data(), data.size()), data) << pos;
        }
        // The copy's member goes on where the original stood: a new record takes a released piece
        // or the end, never one of the model's records.
        uint32_t pos = kr::NewVariableRecord(file + 2, 40);
        ASSERT_NE(pos, 0u) << kr::EngineError();
        EXPECT_EQ(model[file].count(pos), 0u) << pos;
    }
}

// Fixed-length members: records are pieces of the host the member owns, released ones on the
// member's deleted-record chain (reused head first), against a model with close and reopen through
// the name, a crash copy after a flush of the host, the checker, and the delete giving every piece
// back; a variable-length open of a fixed member is 48, its positions are checked like a file's.
TEST_F(SuperfileHost, FixedMembersAgainstModel)
{
    constexpr uint32_t R = 21;
    const int fixedMode = kr::kFilePermanent;
    ASSERT_EQ(kr::CreateSuperfileHost(kHost, "h.sf", 36, 0, kr::kFilePermanent), 0);
    EXPECT_EQ(kr::CreateDataFile(2, "h.sf!tiny", 4, 0, fixedMode), kr::kErrBadStart) << "no room for a link";
    ASSERT_EQ(kr::CreateDataFile(2, "h.sf!fixed", R, 0, fixedMode), 0) << kr::EngineError();
    ASSERT_EQ(kr::CreateDataFile(3, "h.sf!var", 36, 0, kMode), 0);
    EXPECT_EQ(kr::NewVariableRecord(2, 10), 0u);
    EXPECT_EQ(kr::EngineError(), kr::kErrFileType);

    std::map<uint32_t, std::string> model;
    std::vector<uint32_t> released;   // newest last: the next new record takes it
    std::mt19937 rng(5);
    char buf[64];
    auto step = [&](int i) {
        if (rng() % 3 == 0 && !model.empty()) {
            auto it = std::next(model.begin(), static_cast<long>(rng() % model.size()));
            ASSERT_EQ(kr::ReleaseFixedRecord(2, it->first), 0);
            EXPECT_EQ(kr::ReleaseFixedRecord(2, it->first), kr::kErrReleasedTwice);
            released.push_back(it->first);
            model.erase(it);
            return;
        }
        uint32_t pos = kr::NewFixedRecord(2);
        ASSERT_NE(pos, 0u) << kr::EngineError();
        if (!released.empty()) {
            EXPECT_EQ(pos, released.back()) << "the record released last is reused first";
            released.pop_back();
        }
        ASSERT_EQ(kr::ReadFixedRecord(2, pos, buf, sizeof buf), 0);
        EXPECT_EQ(std::string(buf, R), std::string(R, '\0')) << "handed out zero-filled";
        std::string data(R, static_cast<char>('a' + i % 26));
        data[1] = static_cast<char>(i);
        ASSERT_EQ(kr::WriteFixedRecord(2, pos, data.data()), 0);
        model[pos] = data;
        // The variable member's pieces lie between the fixed member's.
        uint32_t other = kr::NewVariableRecord(3, 1 + rng() % 60);
        ASSERT_NE(other, 0u) << kr::EngineError() << " step " << i;
        ASSERT_EQ(kr::WriteVariableRecord(3, other, "x", 1), 0);
    };
    auto verify = [&](int file) {
        for (const auto& [pos, data] : model) {
            ASSERT_EQ(kr::ReadFixedRecord(file, pos, buf, sizeof buf), 0) << pos;
            ASSERT_EQ(std::string(buf, R), data) << pos;
        }
        EXPECT_EQ(kr::ActiveRecordCount(file), static_cast<long>(model.size()));
    };
    for (int i = 0; i < 150; ++i) {
        step(i);
        if (HasFatalFailure())
            return;
    }
    verify(2);
    // Positions that are no record of the member: 29, 30 (the variable member's piece, the
    // member's header record, off the grid, beyond the end); no buffer 33.
    const uint32_t some = model.begin()->first;
    EXPECT_EQ(kr::ReadFixedRecord(2, 0, buf, sizeof buf), kr::kErrReadPosition);
    for (uint32_t bad : {some + 8, some - 18, some + 3, 0x7FFF0000u, 146u})
        EXPECT_EQ(kr::ReadFixedRecord(2, bad, buf, sizeof buf), kr::kErrPositionBeyondEnd) << bad;
    EXPECT_EQ(kr::ReadFixedRecord(2, some, nullptr, 0), kr::kErrNoBuffer);

    // A crash copy after a flush of the host alone holds the member and passes the checker.
    ASSERT_EQ(kr::FlushFiles(kHost), 0);
    krtest::WriteFile("crash.sf", krtest::ReadFile("h.sf"));
    auto report = krcheck::CheckSuperfileHost("crash.sf");
    EXPECT_TRUE(report.Ok()) << report.Text();
    ASSERT_EQ(kr::OpenFile(4, "crash.sf!fixed", fixedMode | kr::kFileIgnoreMark), 0) << kr::EngineError();
    verify(4);
    ASSERT_EQ(kr::CloseFile(4, 0), 0);

    // Closed and reopened through its name (the host on demand).
    ASSERT_EQ(kr::CloseFile(kHost, 0), 0);
    report = krcheck::CheckSuperfileHost("h.sf");
    ASSERT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(kr::OpenFile(2, "h.sf!fixed", kMode), kr::kErrFileType);
    ASSERT_EQ(kr::OpenFile(2, "h.sf!fixed", fixedMode), 0) << kr::EngineError();
    ASSERT_EQ(kr::OpenFile(3, "h.sf!var", kMode), 0);
    verify(2);
    for (int i = 150; i < 250; ++i) {
        step(i);
        if (HasFatalFailure())
            return;
    }
    verify(2);
    ASSERT_EQ(kr::CloseFile(3, 0), 0);
    ASSERT_EQ(kr::CloseFile(2, 0), 0);
    report = krcheck::CheckSuperfileHost("h.sf");
    ASSERT_TRUE(report.Ok()) << report.Text();

    // Deleted: every piece it owned is the host's free space again.
    ASSERT_EQ(kr::OpenFile(2, "h.sf!fixed", fixedMode), 0);
    const uint32_t owner = [&] {
        for (const auto& m : report.members)
            if (m.first == "fixed")
                return m.second;
        return 0u;
    }();
    ASSERT_NE(owner, 0u);
    // The checker sees a wrong active count and a chain that leads to a live record.
    for (uint32_t at : {owner + 18 + 32, owner + 18 + 100}) {
        auto damaged = krtest::ReadFile("h.sf");
        uint32_t value = at == owner + 18 + 32 ? Le32(damaged, at) + 1 : model.begin()->first;
        for (int b = 0; b < 4; ++b)
            damaged[at + b] = static_cast<uint8_t>(value >> (8 * b));
        krtest::WriteFile("damaged.sf", damaged);
        EXPECT_FALSE(krcheck::CheckSuperfileHost("damaged.sf").Ok()) << at;
    }
    ASSERT_EQ(kr::DeleteFile(2), 0);
    report = krcheck::CheckSuperfileHost("h.sf");
    ASSERT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(report.members.size(), 1u);
    auto bytes = krtest::ReadFile("h.sf");
    for (uint32_t p = 128; p < Le32(bytes, 36); p += Le32(bytes, p + 2))
        EXPECT_NE(Le32(bytes, p + 10), owner) << "a piece of the deleted member at " << p;
}

// Index-file members: a unique index with blank compression and a duplicates index, their nodes
// pieces of the host they own, against a model of their keys through splits and node frees, with
// a crash copy after a flush of the host, close and reopen through the names, the checker, and a
// delete that gives every node back; further indexes inside a member are 550.
TEST_F(SuperfileHost, IndexMembersAgainstModel)
{
    constexpr int kKeys = 2, kDups = 3, kVar = 4;
    constexpr int K = 40;
    ASSERT_EQ(kr::CreateSuperfileHost(kHost, "h.sf", 36, 0, kr::kFilePermanent), 0);
    EXPECT_EQ(kr::CreateIndexFile(kKeys, "h.sf!keys", K, 8, 0, 32, 0, kr::kFilePermanent), kr::kErrMember);
    EXPECT_EQ(kr::CreateIndexFile(kKeys, "h.sf!keys", 300, 8, 0, 0, 0, kr::kFilePermanent), kr::kErrKeyLength);
    ASSERT_EQ(kr::CreateIndexFile(kKeys, "h.sf!keys", K, 8, 0, 0, 0, kr::kFilePermanent), 0) << kr::EngineError();
    ASSERT_EQ(kr::CreateIndexFile(kDups, "h.sf!dups", 12, 0, 1, 0, 0, kr::kFilePermanent), 0) << kr::EngineError();
    ASSERT_EQ(kr::CreateDataFile(kVar, "h.sf!var", 36, 0, kMode), 0);

    std::map<std::string, uint32_t> keys;                 // unique: key -> position
    std::set<std::pair<std::string, uint32_t>> dups;      // duplicates: (8-byte value, position)
    std::mt19937 rng(23);
    auto keyOf = [&](uint32_t n) {
        std::string k = "key" + std::to_string(n * 7919u % 100000u);
        k.resize(K, ' ');
        return k;
    };
    auto run = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            const uint32_t n = rng() % 3000;
            const std::string k = keyOf(n);
            if (keys.count(k) && rng() % 2 == 0) {
                ASSERT_EQ(kr::DeleteIndexKey(kKeys, k.data(), keys[k]), 0) << k;
                keys.erase(k);
            } else if (!keys.count(k)) {
                ASSERT_EQ(kr::AddKey(kKeys, k.data(), n + 1, 0), 0) << kr::EngineError();
                keys[k] = n + 1;
            }
            std::string v = "v" + std::to_string(n % 40);
            v.resize(8, '.');
            if (!dups.empty() && rng() % 3 == 0) {
                auto it = std::next(dups.begin(), static_cast<long>(rng() % dups.size()));
                ASSERT_EQ(kr::DeleteIndexKey(kDups, it->first.data(), it->second), 0);
                dups.erase(it);
            } else if (dups.emplace(v, n + 1).second) {
                ASSERT_EQ(kr::AddKey(kDups, v.data(), n + 1, 0), 0) << kr::EngineError();
            }
            if (i % 10 == 0) {
                uint32_t other = kr::NewVariableRecord(kVar, 1 + rng() % 80);
                ASSERT_NE(other, 0u);
                ASSERT_EQ(kr::WriteVariableRecord(kVar, other, "x", 1), 0);
            }
        }
    };
    using Entries = std::vector<std::pair<std::string, uint32_t>>;
    auto verify = [&](int keysFile, int dupsFile) {
        char found[K] = {};
        Entries got;
        for (uint32_t pos = kr::FirstKey(keysFile, found); pos; pos = kr::NextKey(keysFile, found))
            got.emplace_back(std::string(found, K), pos);
        EXPECT_EQ(got, Entries(keys.begin(), keys.end()));
        EXPECT_EQ(kr::KeyCount(keysFile), static_cast<long>(keys.size()));
        char dupFound[12] = {};
        Entries gotDups;
        for (uint32_t pos = kr::FirstKey(dupsFile, dupFound); pos; pos = kr::NextKey(dupsFile, dupFound))
            gotDups.emplace_back(std::string(dupFound, 8), pos);
        EXPECT_EQ(gotDups, Entries(dups.begin(), dups.end()));
    };
    run(3000);
    if (HasFatalFailure())
        return;
    verify(kKeys, kDups);

    // A crash copy after a flush of the host alone.
    ASSERT_EQ(kr::FlushFiles(kHost), 0);
    krtest::WriteFile("crash.sf", krtest::ReadFile("h.sf"));
    auto report = krcheck::CheckSuperfileHost("crash.sf");
    EXPECT_TRUE(report.Ok()) << report.Text();
    const int ignore = kr::kFilePermanent | kr::kFileIgnoreMark;
    ASSERT_EQ(kr::OpenFile(5, "crash.sf!keys", ignore), 0) << kr::EngineError();
    ASSERT_EQ(kr::OpenFile(6, "crash.sf!dups", ignore), 0) << kr::EngineError();
    verify(5, 6);
    ASSERT_EQ(kr::CloseFile(5, 0), 0);
    ASSERT_EQ(kr::CloseFile(6, 0), 0);

    // Closed with the host, checked, reopened through the names (the host on demand).
    ASSERT_EQ(kr::CloseFile(kHost, 0), 0);
    report = krcheck::CheckSuperfileHost("h.sf");
    ASSERT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(kr::OpenFile(kKeys, "h.sf!keys", kMode), kr::kErrFileType);
    ASSERT_EQ(kr::OpenFile(kKeys, "h.sf!keys", kr::kFilePermanent), 0) << kr::EngineError();
    ASSERT_EQ(kr::OpenFile(kDups, "h.sf!dups", kr::kFilePermanent), 0);
    ASSERT_EQ(kr::OpenFile(kVar, "h.sf!var", kMode), 0);
    verify(kKeys, kDups);
    run(2000);
    if (HasFatalFailure())
        return;
    verify(kKeys, kDups);
    ASSERT_EQ(kr::CloseFile(kVar, 0), 0);
    ASSERT_EQ(kr::CloseFile(kDups, 0), 0);
    ASSERT_EQ(kr::CloseFile(kKeys, 0), 0);
    report = krcheck::CheckSuperfileHost("h.sf");
    ASSERT_TRUE(report.Ok()) << report.Text();

    // Deleted: none of its nodes stays the member's.
    uint32_t owner = 0;
    for (const auto& m : report.members)
        if (m.first == "keys")
            owner = m.second;
    ASSERT_NE(owner, 0u);
    {
        // The checker walks the member's tree: a wrong key counter is seen.
        auto damaged = krtest::ReadFile("h.sf");
        damaged[owner + 18 + 52] ^= 1;
        krtest::WriteFile("damaged.sf", damaged);
        EXPECT_FALSE(krcheck::CheckSuperfileHost("damaged.sf").Ok());
    }
    ASSERT_EQ(kr::OpenFile(kKeys, "h.sf!keys", kr::kFilePermanent), 0);
    ASSERT_EQ(kr::DeleteFile(kKeys), 0);
    report = krcheck::CheckSuperfileHost("h.sf");
    ASSERT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(report.members.size(), 2u);
    auto bytes = krtest::ReadFile("h.sf");
    for (uint32_t p = 128; p < Le32(bytes, 36); p += Le32(bytes, p + 2))
        EXPECT_NE(Le32(bytes, p + 10), owner) << "a piece of the deleted member at " << p;
}

// An index-file member declaring two further indexes (unique with compression, duplicates, unique
// compressed at both ends): its header record holds three headers, the indexes sit under the
// numbers after the member's, each with its own tree and free-node list, against a model through
// mass deletes (freed nodes) and refills, a crash copy, a reopen whose host on demand must stay
// clear of the indexes' numbers, damaged copies, and delete.
TEST_F(SuperfileHost, MemberWithFurtherIndexesAgainstModel)
{
    constexpr int kMulti = 2, kVar = 5;
    constexpr int K0 = 40, K2 = 20;
    // Sixteen file numbers: an open member with its indexes and a host on demand take five.
    ASSERT_EQ(kr::StopEngine(), 0);
    ASSERT_EQ(kr::StartEngine(12, 16, 16), 0);
    ASSERT_EQ(kr::CreateSuperfileHost(kHost, "h.sf", 36, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CreateDataFile(4, "other.dat", 36, 0, kMode), 0);
    EXPECT_EQ(kr::CreateIndexFile(kMulti, "h.sf!multi", K0, 8, 0, 2, 0, kr::kFilePermanent), kr::kErrNumberInUse);
    ASSERT_EQ(kr::CloseFile(4, 0), 0);
    ASSERT_EQ(kr::CreateIndexFile(kMulti, "h.sf!multi", K0, 8, 0, 2, 0, kr::kFilePermanent), 0) << kr::EngineError();
    EXPECT_EQ(kr::CreateIndexMember(kMulti, 12, 0, 1, 3), kr::kErrMember);
    ASSERT_EQ(kr::CreateIndexMember(kMulti, 12, 0, 1, 1), 0) << kr::EngineError();
    ASSERT_EQ(kr::CreateIndexMember(kMulti, K2, 12, 0, 2), 0) << kr::EngineError();
    ASSERT_EQ(kr::CreateDataFile(kVar, "h.sf!var", 36, 0, kMode), 0);
    // A member index is closed, flushed and deleted with its member only.
    EXPECT_EQ(kr::CloseFile(kMulti + 1, 0), kr::kErrMember);
    EXPECT_EQ(kr::FlushFiles(kMulti + 2), kr::kErrMember);
    EXPECT_EQ(kr::DeleteFile(kMulti + 1), kr::kErrMember);

    using Entries = std::vector<std::pair<std::string, uint32_t>>;
    std::map<std::string, uint32_t> first, third;          // unique: key -> position
    std::set<std::pair<std::string, uint32_t>> dups;       // duplicates: (8-byte value, position)
    std::mt19937 rng(41);
    auto keyOf = [](uint32_t n, size_t len) {
        std::string k = "k" + std::to_string(n * 7919u % 100000u);
        k.resize(len, ' ');
        return k;
    };
    auto step = [&](int base, uint32_t n, bool add) {
        const std::string k0 = keyOf(n, K0), k2 = keyOf(n * 31u, K2);
        std::string v = "v" + std::to_string(n % 50);
        v.resize(8, '.');
        if (add) {
            if (!first.count(k0)) {
                ASSERT_EQ(kr::AddKey(base, k0.data(), n + 1, 0), 0) << kr::EngineError();
                first[k0] = n + 1;
            }
            if (dups.emplace(v, n + 1).second) {
                ASSERT_EQ(kr::AddKey(base + 1, v.data(), n + 1, 0), 0) << kr::EngineError();
            }
            if (!third.count(k2)) {
                ASSERT_EQ(kr::AddKey(base + 2, k2.data(), n + 1, 0), 0) << kr::EngineError();
                third[k2] = n + 1;
            }
            return;
        }
        if (first.count(k0)) {
            ASSERT_EQ(kr::DeleteIndexKey(base, k0.data(), first[k0]), 0);
            first.erase(k0);
        }
        if (dups.erase({v, n + 1})) {
            ASSERT_EQ(kr::DeleteIndexKey(base + 1, v.data(), n + 1), 0);
        }
        if (third.count(k2)) {
            ASSERT_EQ(kr::DeleteIndexKey(base + 2, k2.data(), third[k2]), 0);
            third.erase(k2);
        }
    };
    auto run = [&](int base, int steps) {
        for (int i = 0; i < steps && !HasFatalFailure(); ++i) {
            step(base, rng() % 3000, rng() % 3 != 0);
            if (i % 10 == 0) {
                uint32_t other = kr::NewVariableRecord(kVar, 1 + rng() % 80);
                ASSERT_NE(other, 0u);
                ASSERT_EQ(kr::WriteVariableRecord(kVar, other, "x", 1), 0);
            }
        }
    };
    // The middle half of every index in key order goes: whole leaves empty and are freed.
    auto massDelete = [&](int base) {
        for (auto* model : {&first, &third}) {
            const Entries all(model->begin(), model->end());
            const int file = model == &first ? base : base + 2;
            for (size_t i = all.size() / 4; i < all.size() * 3 / 4; ++i) {
                ASSERT_EQ(kr::DeleteIndexKey(file, all[i].first.data(), all[i].second), 0) << kr::EngineError();
                model->erase(all[i].first);
            }
        }
        const Entries all(dups.begin(), dups.end());
        for (size_t i = all.size() / 4; i < all.size() * 3 / 4; ++i) {
            ASSERT_EQ(kr::DeleteIndexKey(base + 1, all[i].first.data(), all[i].second), 0) << kr::EngineError();
            dups.erase(all[i]);
        }
    };
    auto walk = [](int file, size_t len, size_t shown) {
        std::vector<char> found(len);
        Entries got;
        for (uint32_t pos = kr::FirstKey(file, found.data()); pos; pos = kr::NextKey(file, found.data()))
            got.emplace_back(std::string(found.data(), shown), pos);
        return got;
    };
    auto verify = [&](int base) {
        EXPECT_EQ(walk(base, K0, K0), Entries(first.begin(), first.end()));
        EXPECT_EQ(kr::KeyCount(base), static_cast<long>(first.size()));
        EXPECT_EQ(walk(base + 1, 12, 8), Entries(dups.begin(), dups.end()));
        EXPECT_EQ(walk(base + 2, K2, K2), Entries(third.begin(), third.end()));
        EXPECT_EQ(kr::KeyCount(base + 2), static_cast<long>(third.size()));
    };
    run(kMulti, 3000);
    massDelete(kMulti);
    if (HasFatalFailure())
        return;
    verify(kMulti);

    // A crash copy after a flush of the host alone.
    ASSERT_EQ(kr::FlushFiles(kHost), 0);
    krtest::WriteFile("crash.sf", krtest::ReadFile("h.sf"));
    auto report = krcheck::CheckSuperfileHost("crash.sf");
    EXPECT_TRUE(report.Ok()) << report.Text();
    ASSERT_EQ(kr::OpenFile(6, "crash.sf!multi", kr::kFilePermanent | kr::kFileIgnoreMark), 0) << kr::EngineError();
    verify(6);
    ASSERT_EQ(kr::CloseFile(6, 0), 0);
    EXPECT_EQ(kr::CloseFile(7, 0), kr::kErrNotOpen);   // closed with its member

    // Closed with the host and checked: three headers, every index with freed nodes.
    ASSERT_EQ(kr::CloseFile(kHost, 0), 0);
    report = krcheck::CheckSuperfileHost("h.sf");
    ASSERT_TRUE(report.Ok()) << report.Text();
    uint32_t owner = 0;
    for (const auto& m : report.members)
        if (m.first == "multi")
            owner = m.second;
    ASSERT_NE(owner, 0u);
    auto bytes = krtest::ReadFile("h.sf");
    EXPECT_EQ(Le32(bytes, owner + 6), 3u * 128u);
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(bytes[owner + 18 + 128 * k + 10], k);
        EXPECT_NE(Le32(bytes, owner + 18 + 128 * k + 48), 0u) << "no freed node in index " << k;
    }

    // Reopened under 13 through the name: the host on demand would take 14 and 15, the indexes'.
    ASSERT_EQ(kr::OpenFile(13, "h.sf!multi", kr::kFilePermanent), 0) << kr::EngineError();
    EXPECT_EQ(kr::FindFileByName("h.sf"), 11);
    ASSERT_EQ(kr::OpenFile(kVar, "h.sf!var", kMode), 0);
    verify(13);
    run(13, 2000);   // the freed nodes are taken again
    if (HasFatalFailure())
        return;
    verify(13);
    ASSERT_EQ(kr::CloseFile(kVar, 0), 0);
    ASSERT_EQ(kr::CloseFile(13, 0), 0);
    EXPECT_EQ(kr::FindFileByName("h.sf"), -1);
    report = krcheck::CheckSuperfileHost("h.sf");
    ASSERT_TRUE(report.Ok()) << report.Text();

    // Damaged copies: the checker walks every index's header and tree, the open checks the
    // indexes' headers.
    struct Damage {
        const char* what;
        uint32_t offset;   // from the member's first header
        int open;          // what an open of the copy gives
    };
    const Damage damages[] = {
        {"key counter of index 2", 256 + 52, 0},
        {"member number of index 1", 128 + 10, kr::kErrMemberChain},
        {"free-node head of index 1", 128 + 48, 0},
        {"declared index count", 9, kr::kErrNotRecord},
    };
    bytes = krtest::ReadFile("h.sf");
    for (const Damage& d : damages) {
        auto damaged = bytes;
        damaged[owner + 18 + d.offset] ^= 4;
        krtest::WriteFile("damaged.sf", damaged);
        EXPECT_FALSE(krcheck::CheckSuperfileHost("damaged.sf").Ok()) << d.what;
        EXPECT_EQ(kr::OpenFile(kMulti, "damaged.sf!multi", kr::kFilePermanent | kr::kFileReadOnly), d.open) << d.what;
        if (d.open == 0) {
            ASSERT_EQ(kr::CloseFile(kMulti, 0), 0);
        }
        EXPECT_EQ(kr::FindFileByName("damaged.sf"), -1) << d.what;
    }

    // Deleted: none of its nodes stays the member's.
    ASSERT_EQ(kr::OpenFile(kMulti, "h.sf!multi", kr::kFilePermanent), 0);
    ASSERT_EQ(kr::DeleteFile(kMulti), 0);
    report = krcheck::CheckSuperfileHost("h.sf");
    ASSERT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(report.members.size(), 1u);
    bytes = krtest::ReadFile("h.sf");
    for (uint32_t p = 128; p < Le32(bytes, 36); p += Le32(bytes, p + 2))
        EXPECT_NE(Le32(bytes, p + 10), owner) << "a piece of the deleted member at " << p;
    for (int n = kMulti; n <= kMulti + 2; ++n)
        EXPECT_EQ(kr::CreateDataFile(n, ("free" + std::to_string(n) + ".dat").c_str(), 36, 0, kMode), 0)
            << "number " << n << " not given back";
}

// No two free numbers for a host needed on demand: 413.
TEST_F(SuperfileHost, HostOnDemandNeedsTwoNumbers)
{
    ASSERT_EQ(kr::CreateSuperfileHost(kHost, "h.sf", 36, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CloseFile(kHost, 0), 0);
    for (int n = 1; n < 9; n += 2)
        ASSERT_EQ(kr::CreateDataFile(n, ("f" + std::to_string(n) + ".dat").c_str(), 36, 0, kMode), 0);
    EXPECT_EQ(kr::CreateDataFile(0, "h.sf!m", 36, 0, kMode), kr::kErrNameOpenElsewhere);
    EXPECT_EQ(kr::OpenFile(0, "h.sf!m", kMode), kr::kErrNameOpenElsewhere);
}

}  // namespace

namespace {

// Member operations with their Nth read or write failing, once or from then on, N = 1, 2, ...
// until one gets through without meeting the fault. Nothing may crash and no failure may be
// reported as success; a fault that happens once leaves the changes in the caches, so the host
// closed at stop is consistent and holds the members before or after the operation.
class SuperfileFaults : public krtest::FolderTest {
protected:
    struct FaultOp {
        const char* name;
        std::function<bool()> run;
        std::vector<std::string> after;
    };
    // Runs each operation on a copy of base (work.sf) under every read and write fault; before:
    // the members of base.
    template <size_t N>
    void RunUnderFaults(const char* base, const std::vector<std::string>& before, const FaultOp (&ops)[N])
    {
        struct Kind {
            const char* name;
            bool write, persistent;
        };
        const Kind kinds[] = {{"write once", true, false}, {"writes from then on", true, true},
                              {"read once", false, false}, {"reads from then on", false, true}};
        for (const auto& op : ops)
            for (const auto& kind : kinds)
                for (int n = 1;; ++n) {
                    SCOPED_TRACE(std::string(op.name) + ", " + kind.name + ", call " + std::to_string(n));
                    krtest::CopyFile(base, "work.sf");
                    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
                    kr::os::FaultPlan plan;
                    (kind.write ? plan.failWriteAt : plan.failReadAt) = n;
                    plan.persistent = kind.persistent;
                    kr::os::ArmFaults(plan);
                    bool ok = op.run();
                    int triggered = kr::os::FaultsTriggered();
                    kr::StopEngine();
                    kr::os::DisarmFaults();
                    if (triggered == 0) {
                        ASSERT_TRUE(ok) << "no fault met";
                        break;
                    }
                    if (kind.persistent)
                        continue;   // no journal: the host may be torn; the run must only not crash
                    auto report = krcheck::CheckSuperfileHost("work.sf");
                    if (!ok && op.after.empty()) {
                        // A delete that failed after its directory key went may leave pieces of the
                        // deleted member behind: lost space the checker names, nothing else.
                        auto& p = report.problems;
                        p.erase(std::remove_if(p.begin(), p.end(), [](const std::string& t) {
                                    return t.find("no member of the directory") != std::string::npos;
                                }),
                                p.end());
                    }
                    ASSERT_TRUE(report.Ok()) << report.Text();
                    std::vector<std::string> names;
                    for (const auto& m : report.members)
                        names.push_back(m.first);
                    if (ok) {
                        EXPECT_EQ(names, op.after) << "a success is the whole operation";
                    } else {
                        EXPECT_TRUE(names == op.after || names == before);
                    }
                    ASSERT_LT(n, 400) << "the operation never got through";
                }
    }
};

TEST_F(SuperfileFaults, EveryReadAndWriteOfMemberOperations)
{
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::CreateSuperfileHost(kHost, "base.sf", 36, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CreateDataFile(2, "base.sf!old", 36, 0, kMode), 0);
    for (int i = 0; i < 40; ++i) {
        std::string data(50 + i * 7, static_cast<char>('a' + i % 26));
        uint32_t pos = kr::NewVariableRecord(2, static_cast<uint32_t>(data.size()));
        ASSERT_NE(pos, 0u);
        ASSERT_EQ(kr::WriteVariableRecord(2, pos, data.data(), static_cast<uint32_t>(data.size())), 0);
        if (i % 3 == 0) {
            ASSERT_EQ(kr::ReleaseVariableRecord(2, pos), 0);
        }
    }
    ASSERT_EQ(kr::StopEngine(), 0);

    auto records = [](int file, int n) {
        for (int i = 0; i < n; ++i) {
            std::string data(100 + i, 'w');
            uint32_t pos = kr::NewVariableRecord(file, static_cast<uint32_t>(data.size()));
            if (!pos || kr::WriteVariableRecord(file, pos, data.data(), static_cast<uint32_t>(data.size())))
                return false;
        }
        return true;
    };
    const FaultOp ops[] = {
        {"create a member", [&] {
             return kr::CreateDataFile(2, "work.sf!new", 36, 0, kMode) == 0 && records(2, 5) &&
                    kr::CloseFile(2, 0) == 0;
         }, {"new", "old"}},
        {"write into a member", [&] {
             return kr::OpenFile(2, "work.sf!old", kMode) == 0 && records(2, 8) && kr::CloseFile(2, 0) == 0;
         }, {"old"}},
        {"delete a member", [&] {
             return kr::OpenFile(2, "work.sf!old", kMode) == 0 && kr::DeleteFile(2) == 0;
         }, {}},
    };
    RunUnderFaults("base.sf", {"old"}, ops);
}

// A member with two further indexes: keys added and deleted through all three, and the member
// deleted, under the same faults. Splits meet them too: a read of the right neighbour or the
// parent that failed once left a leaf split reachable through its right link only (searchable,
// but not the tree the checker asks for) before every node a split needs was had first.
TEST_F(SuperfileFaults, EveryReadAndWriteOfMemberIndexOperations)
{
    auto keys = [](int base, int from, int count, bool add) {
        for (int i = from; i < from + count; ++i)
            for (int k = 0; k < 3; ++k) {
                char key[16];
                snprintf(key, sizeof key, "%c%07d", 'a' + k, i * 37 % 1000);
                const uint32_t pos = static_cast<uint32_t>(i + 1);
                if ((add ? kr::AddKey(base + k, key, pos, 0) : kr::DeleteIndexKey(base + k, key, pos)) != 0)
                    return false;
            }
        return true;
    };
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::CreateSuperfileHost(kHost, "base.sf", 36, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CreateIndexFile(2, "base.sf!multi", 8, 8, 0, 2, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CreateIndexMember(2, 12, 0, 1, 1), 0);
    ASSERT_EQ(kr::CreateIndexMember(2, 8, 12, 0, 2), 0);
    ASSERT_TRUE(keys(2, 0, 300, true));
    ASSERT_EQ(kr::StopEngine(), 0);

    const FaultOp ops[] = {
        {"keys through every index", [&] {
             return kr::OpenFile(2, "work.sf!multi", kr::kFilePermanent) == 0 && keys(2, 300, 200, true) &&
                    keys(2, 50, 200, false) && kr::CloseFile(2, 0) == 0;
         }, {"multi"}},
        {"delete the member", [&] {
             return kr::OpenFile(2, "work.sf!multi", kr::kFilePermanent) == 0 && kr::DeleteFile(2) == 0;
         }, {}},
    };
    RunUnderFaults("base.sf", {"multi"}, ops);
}

}  // namespace

namespace {

// A member's caller values, mode and stored values are its own, in its header record: setting
// them once wrote the host's header (and changed the host's mode).
TEST_F(SuperfileHost, MemberValuesStayTheMembers)
{
    ASSERT_EQ(kr::CreateSuperfileHost(kHost, "h.sf", 36, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CreateDataFile(2, "h.sf!var", 36, 0, kMode), 0);
    ASSERT_EQ(kr::CreateIndexFile(3, "h.sf!idx", 20, 0, 0, 1, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CreateIndexMember(3, 8, 0, 0, 1), 0);
    ASSERT_EQ(kr::SetFileValue(2, 1, 0x11111111, 0), 0);
    ASSERT_EQ(kr::SetFileValue(3, 4, 0x44444444, 0), 0);
    ASSERT_EQ(kr::SetFileValue(4, 2, 0x22222222, 0), 0) << "an index's values are its member's";
    ASSERT_EQ(kr::SetFileMode(2, kMode | kr::kFileWriteThrough), 0);
    EXPECT_EQ(kr::GetFileValue(kHost, 3), kr::kFilePermanent | kr::kFileVariable);
    EXPECT_EQ(kr::GetFileValue(2, 3), kMode | kr::kFileWriteThrough);
    EXPECT_EQ(kr::GetFileValue(2, 0), 36);
    EXPECT_EQ(kr::GetFileValue(3, 0), 0) << "an index has no record length";
    EXPECT_EQ(kr::SetFileMode(3, kMode), kr::kErrFileType);
    ASSERT_EQ(kr::CloseFile(kHost, 0), 0);
    auto report = krcheck::CheckSuperfileHost("h.sf");
    ASSERT_TRUE(report.Ok()) << report.Text();
    auto bytes = krtest::ReadFile("h.sf");
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(Le32(bytes, 80 + 4 * k), 0u) << "host caller value " << k + 1;
    EXPECT_EQ(Le32(bytes, 20), static_cast<uint32_t>(kr::kFilePermanent | kr::kFileVariable)) << "host mode";
    std::map<std::string, uint32_t> records(report.members.begin(), report.members.end());
    EXPECT_EQ(Le32(bytes, records["var"] + 18 + 80), 0x11111111u);
    EXPECT_EQ(Le32(bytes, records["var"] + 18 + 20), static_cast<uint32_t>(kMode | kr::kFileWriteThrough));
    EXPECT_EQ(Le32(bytes, records["idx"] + 18 + 92), 0x44444444u);
    EXPECT_EQ(Le32(bytes, records["idx"] + 18 + 84), 0x22222222u);
}

// Resources and definitions: a variable-length member's are pieces it owns, its schema read again
// when it is opened; a fixed-length or index-file member has no space for them (550), and asking
// leaves the host as it was (the host once grew by headerless records and nodes).
TEST_F(SuperfileHost, ResourcesOnlyInVariableMembers)
{
    ASSERT_EQ(kr::CreateSuperfileHost(kHost, "h.sf", 36, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CreateDataFile(2, "h.sf!var", 36, 0, kMode), 0);
    ASSERT_EQ(kr::CreateDataFile(3, "h.sf!fix", 36, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CreateIndexFile(4, "h.sf!idx", 20, 0, 0, 0, 0, kr::kFilePermanent), 0);
    const uint8_t schema[] = {2, 4, 0, '.', 4, 0, 32, 0, 6, 0, 5, 0};
    kr::Definition def;
    def.data = const_cast<uint8_t*>(schema);
    def.length = sizeof schema;
    def.number = 1;
    def.type = 1;
    ASSERT_EQ(kr::EnableResources(2), 0);
    ASSERT_EQ(kr::WriteDefinition(2, def), 0);
    EXPECT_EQ(kr::GetFileValue(2, 15), 2);
    ASSERT_EQ(kr::FlushFiles(kHost), 0);
    const uint32_t end = Le32(krtest::ReadFile("h.sf"), 36);
    for (int file : {3, 4}) {
        EXPECT_EQ(kr::EnableResources(file), kr::kErrNeedsFeature) << file;
        EXPECT_EQ(kr::WriteDefinition(file, def), kr::kErrNeedsFeature) << file;
    }
    std::vector<uint16_t> table(256, 7);
    EXPECT_EQ(kr::SetCollatingTable(4, table.data()), kr::kErrNeedsFeature);
    ASSERT_EQ(kr::CloseFile(kHost, 0), 0);
    auto report = krcheck::CheckSuperfileHost("h.sf");
    ASSERT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(Le32(krtest::ReadFile("h.sf"), 36), end) << "the refused calls grew the host";
    {
        // The checker follows the member's resource chain: an anchor off its records is seen.
        std::map<std::string, uint32_t> records(report.members.begin(), report.members.end());
        auto damaged = krtest::ReadFile("h.sf");
        ASSERT_NE(Le32(damaged, records["var"] + 18 + 56), 0u);
        damaged[records["var"] + 18 + 56] ^= 8;
        krtest::WriteFile("damaged.sf", damaged);
        EXPECT_FALSE(krcheck::CheckSuperfileHost("damaged.sf").Ok());
    }

    ASSERT_EQ(kr::OpenFile(2, "h.sf!var", kMode), 0) << kr::EngineError();
    EXPECT_EQ(kr::GetFileValue(2, 15), 2) << "the schema is read at open";
    uint32_t length = 0;
    void* block = kr::ReadSchema(2, 1, &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, sizeof schema);
    EXPECT_EQ(memcmp(block, schema, sizeof schema), 0);
    kr::EngineFree(block);
    ASSERT_EQ(kr::OpenFile(4, "h.sf!idx", kr::kFilePermanent), 0) << kr::EngineError();
    ASSERT_EQ(kr::CloseFile(4, 0), 0);
    ASSERT_EQ(kr::CloseFile(2, 0), 0);
}

}  // namespace
