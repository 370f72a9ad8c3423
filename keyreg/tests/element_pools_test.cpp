// Pools of fixed-size elements: zeroed elements, reuse of freed ones, blocks of at most 64000
// bytes given back when wholly free, and frees of foreign or already freed elements refused; the
// running engine's own 22 pools and the size classes that general allocation takes from them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/kr_engine.h"
#include "kr_test_support.h"

namespace {

class ElementPools : public krtest::FolderTest {
protected:
    void SetUp() override
    {
        krtest::FolderTest::SetUp();
        ASSERT_EQ(kr::StartEngine(12, 9, 16), 0);
    }
};

// Thousands of blocks (two elements each, as the node buffers of an engine started with large
// nodes): every element handed out once, frees in an order that empties blocks one by one, a
// second free and a foreign element still refused, the emptied blocks given back.
TEST_F(ElementPools, ManyBlocks)
{
    kr::EnginePool* pool = kr::CreatePool(30000);
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(kr::PoolElementsPerBlock(pool), 2u);
    std::vector<void*> live;
    for (int i = 0; i < 4000; ++i) {
        live.push_back(kr::PoolAlloc(pool));
        ASSERT_NE(live.back(), nullptr);
    }
    EXPECT_EQ(std::set<void*>(live.begin(), live.end()).size(), live.size());
    EXPECT_EQ(kr::PoolBlockCount(pool), 2000u);
    for (size_t i = 0; i < live.size(); i += 2)   // one element of every block
        kr::PoolFree(pool, live[i]);
    EXPECT_EQ(kr::PoolBlockCount(pool), 2000u) << "no block wholly free yet";
    kr::PoolFree(pool, live[0]);
    EXPECT_EQ(kr::EngineError(), 7495) << "freed twice";
    kr::ClearError();
    for (size_t i = 1; i < live.size() - 2; i += 2)
        kr::PoolFree(pool, live[i]);
    EXPECT_EQ(kr::PoolBlockCount(pool), 1u) << "every emptied block went back but the last one with a free element";
    EXPECT_EQ(kr::EngineError(), 0);
    // The free elements are handed out again, the last block's first.
    std::set<void*> again;
    for (int i = 0; i < 3; ++i)
        again.insert(kr::PoolAlloc(pool));
    EXPECT_EQ(again.count(live[live.size() - 2]), 1u);
    EXPECT_EQ(kr::PoolBlockCount(pool), 2u);
    kr::DestroyPool(pool);
}

TEST_F(ElementPools, ElementsBlocksAndRefusedFrees)
{
    kr::EnginePool* pool = kr::CreatePool(1000, 50);   // 50 elements of 1000 bytes per block
    ASSERT_NE(pool, nullptr);
    std::vector<char*> live;
    for (int i = 0; i < 100; ++i) {
        auto* e = static_cast<char*>(kr::PoolAlloc(pool));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(std::string(e, 1000), std::string(1000, '\0')) << "zeroed";
        memset(e, 'x', 1000);
        live.push_back(e);
    }
    EXPECT_EQ(std::set<char*>(live.begin(), live.end()).size(), live.size()) << "distinct elements";
    EXPECT_EQ(kr::PoolBlockCount(pool), 2u);
    char* freed = live[70];
    kr::PoolFree(pool, freed);
    auto* again = static_cast<char*>(kr::PoolAlloc(pool));
    EXPECT_EQ(again, freed) << "a freed element is reused once no element is left unused";
    EXPECT_EQ(again[0], 0) << "and zeroed again";
    // The second block emptied while the first has a free element: it goes back.
    kr::PoolFree(pool, live[0]);
    for (size_t i = 50; i < live.size(); ++i)
        kr::PoolFree(pool, live[i]);
    EXPECT_EQ(kr::PoolBlockCount(pool), 1u);
    EXPECT_EQ(kr::EngineError(), 0);

    kr::EnginePool* other = kr::CreatePool(1000);
    void* foreign = kr::PoolAlloc(other);
    kr::PoolFree(pool, foreign);
    EXPECT_EQ(kr::EngineError(), 7495) << "another pool's element";
    kr::ClearError();
    kr::PoolFree(pool, live[1]);
    kr::PoolFree(pool, live[1]);
    EXPECT_EQ(kr::EngineError(), 7495) << "an element freed twice";
    EXPECT_NE(krtest::StatusLogText().find("error #7495"), std::string::npos);
    EXPECT_EQ(kr::CreatePool(0), nullptr);
    EXPECT_EQ(kr::EngineError(), kr::kErrBadStart);
    EXPECT_EQ(kr::CreatePool(64000), nullptr) << "an element must fit a block";
    kr::EnginePool* big = kr::CreatePool(1000, 1000);
    EXPECT_EQ(kr::PoolElementsPerBlock(big), 63u) << "no block over 64000 bytes";
    kr::DestroyPool(big);
    kr::DestroyPool(other);
    kr::DestroyPool(pool);
}

// The engine's pools exist while it runs: its node images, pages, buffer records and control
// blocks come from them, and EngineAlloc takes sizes up to 2048 from pools 2-9 by size class.
TEST_F(ElementPools, TheEngineAllocatesThroughItsPools)
{
    struct Case {
        int pool;
        size_t elementAtLeast;
        size_t perBlock;   // 0: not checked
    } cases[] = {
        {0, 32, 64}, {2, 16, 0}, {9, 2048, 0}, {10, 8, 256}, {11, 12, 170}, {17, 504, 4},
        {20, 2048 + 260, 3}, {21, 2048, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pool);
        kr::EnginePool* pool = kr::EnginePoolNumber(c.pool);
        ASSERT_NE(pool, nullptr);
        EXPECT_GE(kr::PoolElementSize(pool), c.elementAtLeast);
        if (c.perBlock) {
            EXPECT_EQ(kr::PoolElementsPerBlock(pool), c.perBlock);
        }
        EXPECT_LE(kr::PoolElementsPerBlock(pool) * (kr::PoolElementSize(pool) + 8), 64000u);
    }
    EXPECT_EQ(kr::EnginePoolNumber(22), nullptr);
    EXPECT_EQ(kr::PoolBlockCount(kr::EnginePoolNumber(21)), 4u) << "12 pages, 3 to a block";
    EXPECT_EQ(kr::PoolBlockCount(kr::EnginePoolNumber(20)), 1u) << "the node image";
    EXPECT_EQ(kr::PoolBlockCount(kr::EnginePoolNumber(17)), 3u) << "9 control blocks, 4 to a block";

    // Size classes: 16 and 17 bytes from different pools, 2049 from the runtime's allocator.
    const auto blocksOf = [](int n) { return kr::PoolBlockCount(kr::EnginePoolNumber(n)); };
    EXPECT_EQ(blocksOf(2) + blocksOf(3), 0u);
    void* a = kr::EngineAlloc(16);
    EXPECT_EQ(blocksOf(2), 1u);
    EXPECT_EQ(blocksOf(3), 0u);
    void* b = kr::EngineAlloc(17);
    EXPECT_EQ(blocksOf(3), 1u);
    size_t before = 0;
    for (int n = 2; n <= 9; ++n)
        before += blocksOf(n);
    void* c = kr::EngineAlloc(2049);
    size_t after = 0;
    for (int n = 2; n <= 9; ++n)
        after += blocksOf(n);
    EXPECT_EQ(after, before) << "no pool for 2049 bytes";
    kr::EngineFree(a);
    kr::EngineFree(b);
    kr::EngineFree(c);
    EXPECT_EQ(kr::EngineError(), 0);
    kr::EngineFree(a);
    EXPECT_EQ(kr::EngineError(), 7497) << "a second free is caught";

    ASSERT_EQ(kr::StopEngine(), 0);
    EXPECT_EQ(kr::EnginePoolNumber(21), nullptr) << "the pools went with the engine";
    void* loose = kr::EngineAlloc(16);
    EXPECT_NE(loose, nullptr) << "no engine: the runtime's allocator";
    kr::EngineFree(loose);
    EXPECT_EQ(kr::EngineError(), 0);
}

}  // namespace
