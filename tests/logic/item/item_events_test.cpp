// The item object inside a client core: the scripts hear the attribute
// results, the item sounds follow the movie module's screen state, and
// stones past their expiry by the server clock are not placed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/client_modules.h"
#include "core/logic_pools.h"
#include "item/item.h"
#include "item/item_mgr.h"
#include "item/item_pool.h"
#include "movie/movie_scene_mgr.h"
#include "script/script_env.h"
#include "tests/logic/item/item_test_base.h"
#include "tests/support/fakes/call_log.h"
#include "tests/support/fakes/recording_graphic.h"
#include "tests/support/lua_event_log.h"

namespace {

using namespace itemtest;

// Each test gets a client core in which only the movie scene manager factory is filled. A Lua
// logger records every OnItemEvent, and audio goes to a recorder, so the tests can count PlaySound
// calls in m_log.
class ItemInCore : public ItemWorldTest {
protected:
    void SetUp() override
    {
        ItemWorldTest::SetUp();
        SSetClientCoreHooks({});
        // This is static so that the table whose address is passed to SNewClientCore stays valid
        // after SetUp returns. Only the MovieSceneMgr slot is given a maker.
        static SClientModuleFactories factories;
        factories.make[static_cast<int32_t>(EClientModule::MovieSceneMgr)] =
            []() -> std::unique_ptr<IClientLogicModule> { return std::make_unique<SMovieSceneMgr>(); };
        ASSERT_EQ(1, SNewClientCore(&factories));
        // This loads a script that appends each raised OnItemEvent to the Lua table events.
        // Events() reads that table back and then empties it.
        ASSERT_TRUE(SGetScriptEnv()->DoString(zktest::LuaEventLoggerScript({"OnItemEvent"}).c_str()));
        SSetLogicDevices(nullptr, &m_audio);
    }
    void TearDown() override
    {
        // The devices are detached before the core is deleted, which undoes SetUp in reverse
        // order.
        SSetLogicDevices(nullptr, nullptr);
        SDeleteClientCore();
        ItemWorldTest::TearDown();
    }
    // Returns the events recorded so far and resets the Lua table. Each call therefore sees only
    // what was raised since the previous call.
    std::vector<std::string> Events()
    {
        std::vector<std::string> out = zktest::LuaEventsRaised(SGetScriptEnv()->GetLuaState());
        SGetScriptEnv()->DoString("events = {}");
        return out;
    }

    zktest::CallLog m_log;
    // The recorder writes into m_log. Members are built in declaration order, so m_log exists
    // before the recorder is constructed.
    zktest::RecordingAudio m_audio{m_log, 1};
};

TEST_F(ItemInCore, AttributeResultsReachTheScripts)
{
    SItem& blade = Make(kBlade);
    uint8_t reset[kItemResetResultLen] = {};
    // Little-endian 32-bit values at offsets 35 and 39 of the reset result become the two numbers
    // of OnResetAttrSucess ("2 17"). The replace result carries one number at offset 35.
    StoreLe32(reset + 35, 2);
    StoreLe32(reset + 39, 17);
    blade.OnResetAttrResult(reset, sizeof reset);
    uint8_t replace[kItemReplaceResultLen] = {};
    StoreLe32(replace + 35, 4);
    blade.OnReplaceAttrResult(replace, sizeof replace);
    // A replace result one byte short of kItemReplaceResultLen raises no event, so only two events
    // are expected.
    blade.OnReplaceAttrResult(replace, sizeof replace - 1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnItemEvent.OnResetAttrSucess 2 17",
                                                  "OnItemEvent.OnReplaceAttrSucess 4"}));
}

TEST_F(ItemInCore, SoundsFollowTheMoviesScreen)
{
    SMovieSceneMgr* movie = SGetMovieSceneMgr();
    ASSERT_NE(movie, nullptr);
    struct Case {
        int32_t sceneCreated;
        int32_t inWorld;
        bool respectMovie;
        bool plays;
    };
    // Only a created movie scene that is not the world scene blocks the sound, and only for calls
    // that pass respectMovie.
    const Case cases[] = {
        {0, 0, true, true},
        {1, 0, true, false},   // a movie in a scene of its own holds the screen
        {1, 1, true, true},    // one in the world scene does not (no movie editor here)
        {1, 0, false, true},   // the degrade sound does not ask
    };
    for (const Case& c : cases) {
        movie->SceneCreated = c.sceneCreated;
        movie->InWorld = c.inWorld;
        m_log.Clear();
        SPlayItemSound("gain.wav", c.respectMovie);
        EXPECT_EQ(m_log.Count("IAudio::PlaySound"), c.plays ? 1u : 0u)
            << c.sceneCreated << " " << c.inWorld << " " << c.respectMovie;
    }
    // The screen is left held by a movie for the upgrade level change below.
    movie->SceneCreated = 1;
    movie->InWorld = 0;
    SItem& blade = Make(kBlade);
    blade.SetFieldByIndex(kItemFldUpgradeLevel, 3);
    // The log is cleared after the raise to 3, so only the drop from 3 to 2 is counted. That drop
    // plays the degrade sound once despite the movie, as in the last case above.
    m_log.Clear();
    blade.SetFieldByIndex(kItemFldUpgradeLevel, 2);
    EXPECT_EQ(m_log.Count("IAudio::PlaySound"), 1u);
}

TEST_F(ItemInCore, OverdueStonesAreNotPlaced)
{
    // The server clock is the core's: 1700000000.
    SGetClientCore()->UpdateClock();
    ASSERT_EQ(SSvrUnixTimeStamp(), 1700000000u);
    // Three inlay records of kItemInlayRecordLen bytes each. Their first two bytes are set to 6
    // and 1, the general and detail of kStoneA.
    uint8_t records[3 * kItemInlayRecordLen] = {};
    for (int i = 0; i < 3; ++i) {
        records[i * kItemInlayRecordLen] = 6;
        records[i * kItemInlayRecordLen + 1] = 1;
    }
    // Record 0 keeps an expiry of 0 and is placed. Record 1 expires one second before the server
    // clock and is dropped. Record 2 expires 60 s after it and is placed with expiry 1700000060.
    StoreLe32(records + kItemInlayRecordLen + 8, 1700000000u - 1u);
    StoreLe32(records + 2 * kItemInlayRecordLen + 8, 1700000000u + 60u);
    SItem& blade = Make(kBlade);
    // -1 marks an empty slot; LoadInlays fills these three.
    blade.slots.assign(3, -1);
    blade.LoadInlays(records, 3, nullptr);
    EXPECT_NE(blade.GetSlotItem(0), nullptr);
    EXPECT_EQ(blade.GetSlotItem(1), nullptr);
    ASSERT_NE(blade.GetSlotItem(2), nullptr);
    EXPECT_EQ(blade.GetSlotItem(2)->GetExpiry(), 1700000060u);
    // The three live items are the blade and the two placed stones. The stone in record 1 was
    // created and then released.
    EXPECT_EQ(g_Items.GetLiveCount(), 3) << "the overdue stone went back to the pool";
}

} // namespace
