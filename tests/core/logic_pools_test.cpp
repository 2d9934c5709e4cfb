/*
 * Tests the process-wide logic pools, each chosen by an ELogicPool value and made once, for one
 * object type, with a fixed capacity. New builds an object in place in a free slot and answers
 * null when the pool is full, not yet made, or asked for another type. Get, IndexOf, Delete and
 * DeleteIndex refuse freed, foreign and out-of-range objects. SFreeLogicPools writes leak lines
 * for five of the pools in a fixed order, then frees every pool except those marked
 * freedByInterface. Because the pools outlive each test, the fixture frees them all in TearDown,
 * and Counted's counters start from zero in SetUp.
 */
#include "core/logic_pools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"
#include "base/output.h"
#include "sys/clock.h"
#include "tests/support/test_support.h"

namespace {

// A one-field type that every pool in these tests is made for.
struct Small {
    int32_t a = 0;
};

// Counts its constructions and destructions.
struct Counted {
    static inline int built = 0;
    static inline int destroyed = 0;
    explicit Counted(int v) : value(v) { ++built; }
    ~Counted() { ++destroyed; }
    int value;
    std::string text = "owns heap memory once it is long enough to leave the inline buffer";
};

class LogicPoolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Counted::built = 0;
        Counted::destroyed = 0;
    }
    void TearDown() override
    {
        // Without this, a pool left made by one test would make the next test's Create answer 0.
        for (int32_t i = 0; i < kLogicPoolCount; ++i)
            SGetLogicPool(static_cast<ELogicPool>(i)).Free();
    }

    // An ASSERT inside this static helper only returns from the helper, so the calling test goes
    // on after a failure here.
    static void CreateAll()
    {
        for (int32_t i = 0; i < kLogicPoolCount; ++i)
            ASSERT_EQ(SGetLogicPool(static_cast<ELogicPool>(i)).Create<Small>(), 1) << i;
    }
};

TEST_F(LogicPoolsTest, EveryPoolHandsOutExactlyItsCapacity)
{
    const struct {
        ELogicPool id;
        int32_t capacity;
    } cases[] = {
        {ELogicPool::Players, 1},    {ELogicPool::Maps, 2},        {ELogicPool::Items, 1161},
        {ELogicPool::Objs, 300},     {ELogicPool::Missles, 256},   {ELogicPool::MapCells, 2592},
        {ELogicPool::Npcs, 778},     {ELogicPool::Skills, 199168}, {ELogicPool::Statuses, 15560},
        {ELogicPool::Creatures, 180}, {ELogicPool::Rides, 72},     {ELogicPool::Powers, 64},
    };
    for (const auto& c : cases) {
        SLogicPool& pool = SGetLogicPool(c.id);
        SCOPED_TRACE(pool.Info().name);
        // Before Create, a pool reports a capacity of 0.
        EXPECT_EQ(pool.GetCapacity(), 0);
        ASSERT_EQ(pool.Create<Small>(), 1);
        EXPECT_EQ(pool.Create<Small>(), 0);  // once only
        EXPECT_EQ(pool.GetCapacity(), c.capacity);
        // All of the capacity can be taken, and then the next New is refused.
        for (int32_t i = 0; i < c.capacity; ++i)
            ASSERT_NE(pool.New<Small>(), nullptr) << "object " << i;
        EXPECT_EQ(pool.New<Small>(), nullptr);
        EXPECT_EQ(pool.GetLiveCount(), c.capacity);
        pool.Free();
        EXPECT_EQ(pool.GetCapacity(), 0);
        EXPECT_EQ(pool.New<Small>(), nullptr);
    }
}

TEST_F(LogicPoolsTest, SecondPlayerIsRefused)
{
    ASSERT_EQ(gPlayers.Create<Counted>(), 1);
    Counted* me = gPlayers.New<Counted>(7);
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(gPlayers.New<Counted>(8), nullptr);
    // The one player sits at index 0.
    EXPECT_EQ(gPlayers.IndexOf(me), 0);
    EXPECT_EQ(gPlayers.Get<Counted>(0), me);
    EXPECT_EQ(Counted::built, 1);
}

TEST_F(LogicPoolsTest, ObjectsAreBuiltAndDestroyedInPlace)
{
    ASSERT_EQ(g_Items.Create<Counted>(), 1);
    Counted* a = g_Items.New<Counted>(1);
    Counted* b = g_Items.New<Counted>(2);
    ASSERT_TRUE(a && b);
    const int32_t ia = g_Items.IndexOf(a);
    EXPECT_EQ(g_Items.Get<Counted>(ia)->value, 1);

    EXPECT_EQ(g_Items.Delete(a), 1);
    EXPECT_EQ(Counted::destroyed, 1);
    EXPECT_EQ(g_Items.Get<Counted>(ia), nullptr);  // a free index shows no object
    EXPECT_EQ(g_Items.Delete(a), 0);               // freed twice: refused
    EXPECT_EQ(g_Items.DeleteIndex(ia), 0);
    EXPECT_EQ(Counted::destroyed, 1);
    EXPECT_EQ(g_Items.GetLiveCount(), 1);

    // Out-of-range and foreign requests are refused.
    EXPECT_EQ(g_Items.Get<Counted>(-1), nullptr);
    // 1161 is the item pool's capacity, one past its last index of 1160.
    EXPECT_EQ(g_Items.Get<Counted>(1161), nullptr);
    EXPECT_EQ(g_Items.DeleteIndex(5000), 0);
    EXPECT_EQ(g_Items.Delete<Counted>(nullptr), 0);
    ASSERT_EQ(gMaps.Create<Counted>(), 1);
    Counted* map = gMaps.New<Counted>(3);
    // An object from another pool has no index here, and Delete leaves it alone.
    EXPECT_EQ(g_Items.IndexOf(map), -1);
    EXPECT_EQ(g_Items.Delete(map), 0);

    // Freeing the pool destroys what is still there.
    g_Items.Free();
    // b was still live, so Free destroys it: a once and b once makes 2.
    EXPECT_EQ(Counted::destroyed, 2);
    // And it can be created again.
    ASSERT_EQ(g_Items.Create<Counted>(), 1);
    EXPECT_NE(g_Items.New<Counted>(4), nullptr);
}

TEST_F(LogicPoolsTest, APoolServesOnlyTheTypeItWasMadeFor)
{
    ASSERT_EQ(g_Objs.Create<Small>(), 1);
    // Asking for a type the pool was not made for builds nothing, so built stays 0.
    EXPECT_EQ(g_Objs.New<Counted>(1), nullptr);
    Small* s = g_Objs.New<Small>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g_Objs.Get<Counted>(g_Objs.IndexOf(s)), nullptr);
    EXPECT_EQ(g_Objs.Delete(reinterpret_cast<Counted*>(s)), 0);
    EXPECT_EQ(Counted::built, 0);

    struct alignas(64) OverAligned {
        char c;
    };
    // A 64-byte alignment is refused, and the pool is left not made.
    EXPECT_EQ(g_Missles.Create<OverAligned>(), 0);
    EXPECT_FALSE(g_Missles.IsCreated());
}

TEST_F(LogicPoolsTest, CleanShutdownWritesNoLeakLine)
{
    CreateAll();
    std::vector<Small*> taken;
    // One object is taken from each of six pools and all are given back before the report.
    for (ELogicPool id : {ELogicPool::Players, ELogicPool::Maps, ELogicPool::Items, ELogicPool::Objs,
                          ELogicPool::Missles, ELogicPool::Npcs})
        taken.push_back(SGetLogicPool(id).New<Small>());
    int k = 0;
    for (ELogicPool id : {ELogicPool::Players, ELogicPool::Maps, ELogicPool::Items, ELogicPool::Objs,
                          ELogicPool::Missles, ELogicPool::Npcs})
        EXPECT_EQ(SGetLogicPool(id).Delete(taken[static_cast<size_t>(k++)]), 1);

    SStrOutput log;
    SFreeLogicPools(&log);
    EXPECT_EQ(log.GetText(), "");
}

TEST_F(LogicPoolsTest, LeakLinesNameEachPoolWithObjectsLeftInOrder)
{
    struct Case {
        const char* name;
        std::vector<std::pair<ELogicPool, int>> left;
        std::string report;
    };
    // The leak lines follow a fixed pool order, Players, Maps, Items, Objs, Missles, whatever the
    // order the objects were taken in.
    const Case cases[] = {
        {"one item", {{ELogicPool::Items, 1}}, "g_Items Index leak : 1\n"},
        {"all five",
         {{ELogicPool::Missles, 3}, {ELogicPool::Items, 12}, {ELogicPool::Players, 1},
          {ELogicPool::Objs, 300}, {ELogicPool::Maps, 2}},
         "gPlayers Index leak : 1\ngMaps Index leak : 2\ng_Items Index leak : 12\n"
         "g_Objs Index leak : 300\ng_Missles Index leak : 3\n"},
        // The other pools have no leak line.
        {"npcs and skills", {{ELogicPool::Npcs, 5}, {ELogicPool::Skills, 9}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateAll();
        for (const auto& [id, count] : c.left)
            for (int i = 0; i < count; ++i)
                ASSERT_NE(SGetLogicPool(id).New<Small>(), nullptr);
        SStrOutput log;
        SFreeLogicPools(&log);
        EXPECT_EQ(log.GetText(), c.report);
        // TearDown is called by hand to free every pool, so CreateAll succeeds again in the next
        // case.
        TearDown();
    }
}

TEST_F(LogicPoolsTest, LeakLineReachesTheLogFile)
{
    zktest::TempDir dir;
    const std::string path = dir / "update.log";
    // A fixed test clock is used while the entry is written and cleared afterwards.
    plat::SetTestClock(1000, 1700000000);
    CreateAll();
    ASSERT_NE(g_Items.New<Small>(), nullptr);
    {
        // The log lives in its own scope and is gone before the file is read.
        SLog log(path.c_str());
        SFreeLogicPools(&log);
    }
    plat::ClearTestClock();
    const std::string text = zktest::ReadFile(path);
    EXPECT_NE(text.find(" -> g_Items Index leak : 1\n"), std::string::npos) << text;
    // The first newline is the last character, so exactly one line was written.
    EXPECT_EQ(text.find('\n'), text.size() - 1);  // one entry
}

TEST_F(LogicPoolsTest, ReleaseFreesAllButTheGroundObjectsAndMissiles)
{
    CreateAll();
    static std::vector<std::string> order;
    order.clear();
    SLogicPoolHooks hooks;
    // The hooks stand in for module steps and record which pools still exist when they run.
    hooks.freeGeometryCache = [] {
        // Runs after the report and before any pool is freed.
        order.push_back(std::string("cache, players ") + (gPlayers.IsCreated() ? "up" : "gone"));
    };
    hooks.releaseNpcPool = [] {
        order.push_back(std::string("npcs, items ") + (g_Items.IsCreated() ? "up" : "gone") +
                        ", skills " + (g_SkillPool.IsCreated() ? "up" : "gone"));
        // This hook frees the NPC pool itself.
        g_NpcPool.Free();
    };
    ASSERT_NE(g_Objs.New<Small>(), nullptr);

    SFreeLogicPools(nullptr, &hooks);  // no log: no report, still released
    EXPECT_EQ(order, (std::vector<std::string>{"cache, players up", "npcs, items gone, skills up"}));
    // The pools marked freedByInterface, here the ground objects and missiles, keep both their
    // creation and their capacity, and the g_Objs object is still live.
    for (const SLogicPoolInfo& info : kLogicPoolTable) {
        SLogicPool& pool = SGetLogicPool(info.id);
        EXPECT_EQ(pool.IsCreated(), !info.freedByInterface) << info.name;
        EXPECT_EQ(pool.GetCapacity() != 0, !info.freedByInterface) << info.name;
    }
    EXPECT_EQ(g_Objs.GetLiveCount(), 1);
}

TEST_F(LogicPoolsTest, ThreadsTakeAndReturnObjectsWithoutSharingOne)
{
    ASSERT_EQ(g_Items.Create<Small>(), 1);
    std::atomic<int> clashes{0};
    // Each thread writes its id into the object it got, yields, and reads it back; another thread
    // holding the same object would change it. A null from New just skips the round.
    auto worker = [&](int32_t id) {
        for (int round = 0; round < 2000; ++round) {
            Small* s = g_Items.New<Small>();
            if (s == nullptr)
                continue;
            s->a = id;
            std::this_thread::yield();
            if (s->a != id)
                ++clashes;
            if (g_Items.Delete(s) != 1)
                ++clashes;
        }
    };
    std::vector<std::thread> threads;
    for (int32_t t = 1; t <= 4; ++t)
        threads.emplace_back(worker, t);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(clashes.load(), 0);
    // Every object taken was given back.
    EXPECT_EQ(g_Items.GetLiveCount(), 0);
}

}  // namespace
