// Superfile hosts: the 18-byte piece header on the 8-byte grid, the member directory bound to the
// number after the host's (AddKeyEx bit 16, 415, 416), a randomized run of records and directory
// keys against an in-memory model with close and reopen and the checker after each round, and
// what a damaged host does to a read and to the checker.
// The seed is printed; KEYREG_SEED in the environment replaces the recorded default to replay a run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/kr_engine.h"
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

    auto report = krcheck::CheckSuperfileHost("h.sf");
    ASSERT_TRUE(report.Ok()) << report.Text();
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
}

// Records and directory keys at random against a model; every round ends with a close, the
// checker and a reopen that must show the model.
TEST_F(SuperfileHost, RandomRecordsAndDirectoryAgainstModel)
{
    const char* env = getenv("KEYREG_SEED");
    uint32_t seed = env && *env ? static_cast<uint32_t>(strtoul(env, nullptr, 10)) : 20261212u;
    std::cout << "[ seed     ] " << seed << std::endl;
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };

    ASSERT_EQ(kr::CreateSuperfileHost(kHost, "h.sf", 36, 0, kr::kFilePermanent), 0);
    std::map<uint32_t, std::string> records;      // position -> data
    std::map<std::string, uint32_t> directory;    // member name -> record
    for (int round = 0; round < 6; ++round) {
        for (int op = 0; op < 250; ++op) {
            uint32_t what = pick(10);
            if (what < 4 || records.empty()) {
                std::string data(1 + pick(what == 0 ? 3000 : 200), static_cast<char>('a' + pick(26)));
                uint32_t pos = Record(data);
                ASSERT_EQ(pos % 8, 0u);
                ASSERT_EQ(records.count(pos), 0u) << "position handed out twice";
                records[pos] = data;
            } else if (what < 6) {
                auto it = std::next(records.begin(), pick(static_cast<uint32_t>(records.size())));
                std::string data(1 + pick(static_cast<uint32_t>(it->second.size())), 'R');
                ASSERT_EQ(kr::WriteVariableRecord(kHost, it->first, data.data(), static_cast<uint32_t>(data.size())), 0);
                it->second = data;
            } else if (what < 7) {
                auto it = std::next(records.begin(), pick(static_cast<uint32_t>(records.size())));
                bool named = false;
                for (const auto& [name, pos] : directory)
                    named = named || pos == it->first;
                if (named)
                    continue;
                ASSERT_EQ(kr::ReleaseVariableRecord(kHost, it->first), 0);
                records.erase(it);
            } else if (what < 9) {
                auto it = std::next(records.begin(), pick(static_cast<uint32_t>(records.size())));
                // Long names: few fit a node, so the directory splits and frees nodes.
                std::string name = "member-" + std::to_string(pick(400)) + "-" + std::string(60, 'm');
                int rc = kr::AddKeyEx(kDir, DirKey(name).data(), it->first, kr::kKeyMemberDirectory);
                ASSERT_EQ(rc, directory.count(name) ? kr::kErrDuplicateKey : 0) << name;
                directory.emplace(name, it->first);
            } else if (!directory.empty()) {
                auto it = std::next(directory.begin(), pick(static_cast<uint32_t>(directory.size())));
                ASSERT_EQ(kr::DeleteIndexKey(kDir, DirKey(it->first).data(), it->second), 0);
                directory.erase(it);
            }
        }
        ASSERT_EQ(kr::CloseFile(kHost, 0), 0) << "round " << round;
        auto report = krcheck::CheckSuperfileHost("h.sf");
        ASSERT_TRUE(report.Ok()) << "round " << round << "\n" << report.Text();
        ASSERT_EQ(report.members.size(), directory.size());
        if (round == 5) {
            EXPECT_GT(report.directoryNodes, 3u) << "the directory spans several nodes";
        }
        size_t i = 0;
        for (const auto& [name, pos] : directory) {
            EXPECT_EQ(report.members[i].first, name);
            EXPECT_EQ(report.members[i].second, pos);
            ++i;
        }
        ASSERT_EQ(kr::OpenFile(kHost, "h.sf", kMode), 0);
        for (const auto& [pos, data] : records)
            ASSERT_EQ(Read(pos), data) << "at " << pos;
        for (const auto& [name, pos] : directory)
            ASSERT_EQ(kr::FindKey(kDir, DirKey(name).data()), pos) << name;
    }
    EXPECT_GT(directory.size(), 30u) << "enough keys to split the directory's nodes";
    ASSERT_EQ(kr::CloseFile(kHost, 0), 0);
}

// A piece header off the grid is no piece of the host: the read fails, the checker names it.
TEST_F(SuperfileHost, DamagedHostIsRefused)
{
    ASSERT_EQ(kr::CreateSuperfileHost(kHost, "h.sf", 36, 0, kr::kFilePermanent), 0);
    uint32_t a = Record(std::string(30, 'a'));
    uint32_t b = Record(std::string(40, 'b'));
    ASSERT_EQ(kr::AddKeyEx(kDir, DirKey("m").data(), a, kr::kKeyMemberDirectory), 0);
    ASSERT_EQ(kr::CloseFile(kHost, 0), 0);
    const auto good = krtest::ReadFile("h.sf");
    ASSERT_TRUE(krcheck::CheckSuperfileHost("h.sf").Ok());

    struct Case {
        const char* name;
        uint32_t offset;
        uint32_t value;
    };
    const Case cases[] = {
        {"total off the grid", a + 2, 52},
        {"total past the logical end", a + 2, 0x100000},
        {"logical end off the grid", 36, static_cast<uint32_t>(good.size()) - 4},
        {"directory key to a free piece", a, 0xFDFD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = good;
        bytes[c.offset] = static_cast<uint8_t>(c.value);
        bytes[c.offset + 1] = static_cast<uint8_t>(c.value >> 8);
        if (c.offset != a) {
            bytes[c.offset + 2] = static_cast<uint8_t>(c.value >> 16);
            bytes[c.offset + 3] = static_cast<uint8_t>(c.value >> 24);
        }
        krtest::WriteFile("bad.sf", bytes);
        EXPECT_FALSE(krcheck::CheckSuperfileHost("bad.sf").Ok());
        int rc = kr::OpenFile(kHost, "bad.sf", kMode);
        if (rc == 0) {
            std::vector<char> buf(100);
            EXPECT_NE(kr::ReadVariableRecord(kHost, a, buf.data(), 100), 0);
            EXPECT_EQ(kr::CloseFile(kHost, 0), 0);
        } else {
            EXPECT_EQ(rc, kr::kErrNotEngineFile);
        }
    }
    (void)b;
}

}  // namespace
