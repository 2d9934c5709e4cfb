#include "core/global_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The creation of the logic's pools before the core initialises.

namespace {

struct Record {
    int32_t value = 0;
};

std::vector<std::string>& Steps()
{
    static std::vector<std::string> steps;
    return steps;
}

class GlobalData : public ::testing::Test {
protected:
    void SetUp() override
    {
        Steps().clear();
        SSetGlobalDataHooks({});
    }
    void TearDown() override
    {
        SSetGlobalDataHooks({});
        for (int32_t i = 0; i < kLogicPoolCount; ++i)
            SGetLogicPool(static_cast<ELogicPool>(i)).Free();
    }
};

TEST_F(GlobalData, CreatesEveryPoolWithItsCapacity)
{
    ASSERT_TRUE(SCreatePlayerPool());
    ASSERT_TRUE(SInitGlobalData(0));
    for (int32_t i = 0; i < kLogicPoolCount; ++i) {
        const SLogicPool& pool = SGetLogicPool(static_cast<ELogicPool>(i));
        EXPECT_TRUE(pool.IsCreated()) << pool.Info().name;
        EXPECT_EQ(pool.GetCapacity(), pool.Info().capacity) << pool.Info().name;
    }
    // Created without its module's hook, a pool has no object type and
    // hands out nothing.
    EXPECT_EQ(g_Items.New<Record>(), nullptr);
}

TEST_F(GlobalData, StartModeThreeShrinksTheItemPool)
{
    for (int32_t mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(SInitGlobalData(mode));
        EXPECT_EQ(g_Items.GetCapacity(), mode == 3 ? 10 : 1161);
        for (int32_t i = 0; i < kLogicPoolCount; ++i)
            SGetLogicPool(static_cast<ELogicPool>(i)).Free();
    }
}

// The ground-object and missile pools stay from an earlier start-up (they
// are freed only at program end); every other pool that exists already
// fails the set-up.
TEST_F(GlobalData, SecondStartUpInOneProcess)
{
    ASSERT_TRUE(SInitGlobalData(0));
    SFreeLogicPools(nullptr);
    ASSERT_TRUE(g_Objs.IsCreated());
    EXPECT_TRUE(SInitGlobalData(0));
    EXPECT_FALSE(SInitGlobalData(0));
}

// Every pool is checked, the first four too: the first that cannot be made
// ends the set-up and nothing after it is made.
TEST_F(GlobalData, FailsAtTheFirstPoolNotCreated)
{
    const struct {
        ELogicPool blocked;
        ELogicPool firstNotMade;
    } cases[] = {
        {ELogicPool::Maps, ELogicPool::Items},       {ELogicPool::Items, ELogicPool::MapCells},
        {ELogicPool::MapCells, ELogicPool::Npcs},    {ELogicPool::Skills, ELogicPool::Statuses},
        {ELogicPool::Rides, ELogicPool::Powers},     {ELogicPool::Powers, ELogicPool::Players},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SGetLogicPool(c.blocked).Info().name);
        // A pool made for another record beforehand cannot be created again.
        ASSERT_EQ(SGetLogicPool(c.blocked).Create<Record>(), 1);
        EXPECT_FALSE(SInitGlobalData(0));
        EXPECT_FALSE(SGetLogicPool(c.firstNotMade).IsCreated());
        for (int32_t i = 0; i < kLogicPoolCount; ++i)
            SGetLogicPool(static_cast<ELogicPool>(i)).Free();
    }
}

// The modules' own steps run at their places; a failing one ends the set-up.
TEST_F(GlobalData, ModuleStepsInOrder)
{
    SGlobalDataHooks hooks;
    hooks.createPool[static_cast<int>(ELogicPool::Items)] = [](int32_t capacity) {
        Steps().push_back("items " + std::to_string(capacity));
        return g_Items.Create<Record>(capacity);
    };
    hooks.initNpcPool = [] {
        Steps().push_back("npcs");
        return g_NpcPool.Create<Record>() == 1;
    };
    hooks.resetStatusSerial = [] {
        Steps().push_back(std::string("serial after statuses ") + (g_StatusPool.IsCreated() ? "made" : "missing"));
    };
    hooks.createGeometryCache = [] {
        Steps().push_back(std::string("cache before powers ") + (g_PowerPool.IsCreated() ? "made" : "missing"));
        return true;
    };
    SSetGlobalDataHooks(hooks);
    ASSERT_TRUE(SInitGlobalData(3));
    EXPECT_EQ(Steps(), (std::vector<std::string>{"items 10", "npcs", "serial after statuses made",
                                                 "cache before powers missing"}));
    EXPECT_NE(g_Items.New<Record>(), nullptr);
    for (int32_t i = 0; i < kLogicPoolCount; ++i)
        SGetLogicPool(static_cast<ELogicPool>(i)).Free();

    hooks.initNpcPool = [] { return false; };
    SSetGlobalDataHooks(hooks);
    EXPECT_FALSE(SInitGlobalData(0));
    EXPECT_FALSE(g_SkillPool.IsCreated());
}

} // namespace
