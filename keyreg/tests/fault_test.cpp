// Fault injection: every key operation is run with its Nth read or write failing (once, or from
// then on), for N = 1, 2, ... until the operation gets through without meeting the fault.
//
// A failing operation must report the I/O error (never success), nothing may crash, and:
// - a fault that happens once leaves the changes in the caches, so closing writes them and the
//   reopened pair is consistent and holds either the state before or the state after the
//   operation;
// - a fault that lasts leaves the pair as the last successful writes left it: it must open again
//   (its update mark is cleared on the way) and the keys the operation did not touch must still be
//   there.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "key_registry.h"
#include "kr_checker.h"
#include "engine/kr_engine.h"
#include "engine/kr_os.h"
#include "kr_test_support.h"

namespace {

// The tree's content as "path kind name = value" lines, from the checked files.
std::map<std::string, std::string> Content(const krcheck::Report& report)
{
    std::map<DWORD, std::pair<DWORD, std::string>> keys;
    for (const auto& [pos, rec] : report.records)
        if (rec.kind == 'K')
            keys[rec.number] = {rec.parent, rec.name};
    auto path = [&](DWORD id) {
        std::string p;
        for (int depth = 0; id != 0 && id != 0xFFFFFFFFu && depth < 50; ++depth) {
            p = "/" + keys[id].second + p;
            id = keys[id].first;
        }
        return p;
    };
    std::map<std::string, std::string> content;
    for (const auto& [pos, rec] : report.records) {
        std::string where = path(rec.parent) + " " + rec.kind + " " + rec.name;
        content[where] = rec.kind == 'S' ? rec.text : std::to_string(rec.kind == 'I' ? static_cast<LONG>(rec.number) : 0);
    }
    return content;
}

struct Operation {
    const char* name;
    std::function<bool(CKeyRegistry&)> run;   // true when the operation reported success
};

// Each step of an operation is checked, so that the last error is the failing step's.
const Operation kOperations[] = {
    {"create a key", [](CKeyRegistry& r) {
         CKeyRegistryKey sites = r.OpenKey("/Sites");
         return sites.IsValid() && sites.CreateKey("New").IsValid();
     }},
    {"add a string value", [](CKeyRegistry& r) {
         CKeyRegistryKey old = r.OpenKey("/Sites/Old");
         return old.IsValid() && old.SetStringValue("added", "text") == 1;
     }},
    {"grow a string value", [](CKeyRegistry& r) {
         CKeyRegistryKey old = r.OpenKey("/Sites/Old");
         return old.IsValid() && old.SetStringValue("v", "a text much longer than the one before it") == 1;
     }},
    {"set an integer", [](CKeyRegistry& r) {
         CKeyRegistryKey old = r.OpenKey("/Sites/Old");
         return old.IsValid() && old.SetIntValue("n", -5) == 1;
     }},
    {"rename a key", [](CKeyRegistry& r) {
         CKeyRegistryKey old = r.OpenKey("/Sites/Old");
         return old.IsValid() && old.Rename("Renamed with a longer name") == 1;
     }},
    {"delete a key", [](CKeyRegistry& r) {
         CKeyRegistryKey old = r.OpenKey("/Sites/Old");
         return old.IsValid() && r.DeleteKey(old.GetId()) == 1;
     }},
};

struct FaultKind {
    const char* name;
    bool write;
    bool persistent;
};

const FaultKind kFaults[] = {
    {"write fails once", true, false},
    {"writes fail from then on", true, true},
    {"read fails once", false, false},
    {"reads fail from then on", false, true},
};

class FaultInjection : public krtest::FolderTest {
protected:
    void SetUp() override
    {
        krtest::FolderTest::SetUp();
        CKeyRegistry reg;
        ASSERT_EQ(reg.Create("base"), 1);
        CKeyRegistryKey sites = reg.CreateKey("Sites");
        CKeyRegistryKey old = sites.CreateKey("Old");
        ASSERT_EQ(old.SetStringValue("v", "short"), 1);
        ASSERT_EQ(old.SetIntValue("n", 1), 1);
        ASSERT_TRUE(old.CreateKey("Child").IsValid());
        CKeyRegistryKey keep = sites.CreateKey("Keep");
        ASSERT_EQ(keep.SetStringValue("host", "ftp.example.org"), 1);
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(keep.SetIntValue(("i" + std::to_string(i)).c_str(), i), 1);
    }
    void Fresh()
    {
        krtest::CopyFile("base.dat", "work.dat");
        krtest::CopyFile("base.idx", "work.idx");
    }
};

TEST_F(FaultInjection, EveryReadAndWriteOfEveryOperation)
{
    // The states before and after each operation, from a run without faults.
    auto before = Content(krcheck::CheckDatabase("base"));
    std::map<std::string, std::map<std::string, std::string>> after;
    for (const auto& op : kOperations) {
        Fresh();
        {
            CKeyRegistry reg;
            ASSERT_EQ(reg.Open("work"), 1);
            ASSERT_TRUE(op.run(reg)) << op.name;
        }
        auto report = krcheck::CheckDatabase("work");
        ASSERT_TRUE(report.Ok()) << op.name << "\n" << report.Text();
        after[op.name] = Content(report);
    }

    int failures = 0;
    for (const auto& op : kOperations) {
        for (const auto& fault : kFaults) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE(std::string(op.name) + ", " + fault.name + ", call " + std::to_string(n));
                ASSERT_LT(n, 200) << "the operation never got through";
                Fresh();
                auto reg = std::make_unique<CKeyRegistry>();
                ASSERT_EQ(reg->Open("work"), 1);
                kr::os::FaultPlan plan;
                (fault.write ? plan.failWriteAt : plan.failReadAt) = n;
                plan.persistent = fault.persistent;
                kr::os::ArmFaults(plan);
                bool ok = op.run(*reg);
                LONG error = CKeyRegistry::GetLastError();
                int triggered = kr::os::FaultsTriggered();
                if (!triggered) {
                    kr::os::DisarmFaults();
                    EXPECT_TRUE(ok) << "no fault met, yet the operation failed: " << error;
                    break;
                }
                ++failures;
                EXPECT_FALSE(ok) << "a failed I/O reported as success";
                EXPECT_TRUE(error == kr::kErrRead || error == kr::kErrWrite) << "last error " << error;
                if (fault.persistent) {
                    // Nothing more reaches the disk while the fault lasts; closing says so.
                    reg->CloseFiles();
                    kr::os::DisarmFaults();
                    CKeyRegistry again;
                    ASSERT_EQ(again.Open("work"), 1) << CKeyRegistry::GetLastError();
                    CString host;
                    EXPECT_EQ(again.OpenKey("/Sites/Keep").GetStringValue("host", host), 1);
                    EXPECT_EQ(std::string(host), "ftp.example.org");
                    LONG i19 = 0;
                    EXPECT_EQ(again.OpenKey("/Sites/Keep").GetIntValue("i19", i19), 1);
                    EXPECT_EQ(i19, 19);
                } else {
                    kr::os::DisarmFaults();
                    reg.reset();
                    EXPECT_EQ(krtest::ReadFile("work.dat").at(3), 0) << "a clean close writes what failed";
                    EXPECT_EQ(krtest::ReadFile("work.idx").at(3), 0) << "a clean close writes what failed";
                    auto report = krcheck::CheckDatabase("work");
                    ASSERT_TRUE(report.Ok()) << report.Text();
                    auto content = Content(report);
                    EXPECT_TRUE(content == before || content == after[op.name]) << "neither before nor after";
                    CKeyRegistry again;
                    EXPECT_EQ(again.Open("work"), 1);
                }
                if (HasFatalFailure())
                    return;
            }
        }
    }
    EXPECT_GT(failures, 0);
    std::cout << "[ faults   ] " << failures << " failed operations checked" << std::endl;
}

}  // namespace
