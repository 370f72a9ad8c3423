// Pools of fixed-size elements: zeroed elements, reuse of freed ones, blocks of at most 64000
// bytes given back when wholly free, and frees of foreign or already freed elements refused.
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

TEST_F(ElementPools, ElementsBlocksAndRefusedFrees)
{
    kr::EnginePool* pool = kr::CreatePool(1000);   // 63 elements of 1008 bytes per block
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
    EXPECT_EQ(again, freed) << "a freed element is reused";
    EXPECT_EQ(again[0], 0) << "and zeroed again";
    // The second block emptied while the first has a free element: it goes back.
    kr::PoolFree(pool, live[0]);
    for (size_t i = 63; i < live.size(); ++i)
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
    kr::DestroyPool(other);
    kr::DestroyPool(pool);
}

}  // namespace
