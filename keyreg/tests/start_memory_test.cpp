// Starting the engine when memory runs out: every allocation of the start is made to fail in turn
// (through this test program's own operator new), and the start answers 10 (the file table) or 82
// (the buffers) instead of throwing, leaves the engine stopped, and a later start works. The ISAM
// layer's tables of numbered sets and batches answer 185 the same way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "key_registry.h"
#include "engine/kr_engine.h"
#include "kr_test_support.h"

namespace {

// Allocations left before the one that fails; negative: none fails.
long g_allocationsLeft = -1;

}  // namespace

void* operator new(size_t size)
{
    if (g_allocationsLeft == 0)
        throw std::bad_alloc();
    if (g_allocationsLeft > 0)
        --g_allocationsLeft;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

class StartMemory : public krtest::FolderTest {};

TEST_F(StartMemory, EveryFailedAllocationGivesTheStartsErrorAndLeavesItUndone)
{
    bool sawFileTable = false, sawBuffers = false;
    int started = -1;
    for (long failing = 0; failing < 10000 && started != 0; ++failing) {
        g_allocationsLeft = failing;
        started = kr::StartEngine(12, 9, 16);
        g_allocationsLeft = -1;
        if (started == 0)
            break;
        SCOPED_TRACE(failing);
        ASSERT_TRUE(started == kr::kErrNoFileTable || started == kr::kErrNoMemory) << started;
        sawFileTable |= started == kr::kErrNoFileTable;
        sawBuffers |= started == kr::kErrNoMemory;
        EXPECT_EQ(kr::OpenFile(0, "x.dat", 2), kr::kErrNoInstance) << "nothing started";
        ASSERT_EQ(kr::StartEngine(12, 9, 16), 0) << "a start with memory enough";
        ASSERT_EQ(kr::StopEngine(), 0);
    }
    EXPECT_EQ(started, 0) << "the start succeeds once every allocation it makes is allowed";
    EXPECT_TRUE(sawFileTable);
    EXPECT_TRUE(sawBuffers);
    ASSERT_EQ(kr::StopEngine(), 0);
}

// The key/value tree's constructor starts the engine: it reports the failure as its last error.
TEST_F(StartMemory, RegistryReportsTheFailedStart)
{
    g_allocationsLeft = 3;
    long error = 0;
    bool valid = true;
    {
        CKeyRegistry reg;
        g_allocationsLeft = -1;
        error = CKeyRegistry::GetLastError();
        valid = reg.IsValid();
    }
    EXPECT_FALSE(valid);
    EXPECT_TRUE(error == kr::kErrNoFileTable || error == kr::kErrNoMemory) << error;
    CKeyRegistry reg;
    ASSERT_EQ(reg.Create("db"), 1) << "the engine starts when the next registry is made";
}

// Room for numbered key-prefix sets and batches, and a batch's list of records, when memory runs
// out: 185, nothing half set up, and the same call works once memory is there.
TEST_F(StartMemory, IsamTablesWithoutMemoryAre185)
{
    ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    ASSERT_EQ(kr::CreateDataFile(0, "m.dat", 8, 0, kr::kFilePermanent), 0);
    ASSERT_EQ(kr::CreateIndexFile(1, "m.idx", 4, 0, 0, 0, 0, kr::kFilePermanent), 0);
    std::vector<kr::IsamIndexDef> defs(1);
    defs[0].file = 1;
    defs[0].segments = {{0, 4, 1}};
    ASSERT_EQ(kr::DefineIsamSet(0, defs), 0);
    ASSERT_NE(kr::AddRecord(0, "\1\0\0\0rec", 8), 0u);
    struct Case {
        const char* name;
        int (*run)();
    } cases[] = {
        {"sets", [] { return kr::SetUpPrefixSets(0, 8); }},
        {"batches", [] { return kr::SetUpBatches(0, 8); }},
        {"a batch's list", [] { return kr::StartBatch(0, 0, nullptr, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_allocationsLeft = 0;
        const int rc = c.run();
        g_allocationsLeft = -1;
        EXPECT_EQ(rc, kr::kErrTableMemory);
        EXPECT_EQ(c.run(), 0) << "nothing was left half set up";
    }
    EXPECT_EQ(kr::SetUpPrefixSets(0, 8), kr::kErrTableSetUp);
    ASSERT_EQ(kr::StopEngine(), 0);
}

}  // namespace
