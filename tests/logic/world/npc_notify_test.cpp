/*
 * Checks the script events and bookkeeping behind a world object's head, map and model display.
 * The Notify fixture initialises one SNpc and drains the event record, so each case sees only the
 * events of its own call; a case passes if it produces exactly the expected event text and leaves
 * exactly the expected change flags. The NotifyModels fixture works on the represent side instead,
 * where each model operation is logged as a call text. SetMiniStunValues is also checked, with a
 * test clock so that its change time can be compared exactly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/logic/world/notify_fixture.h"
#include "tests/logic/world/represent_fixture.h"
#include "world/npc/npc.h"

// The events that tell the scripts about a world object's models and map
// icons, and the small appearance requests beside them.

namespace {

class Notify : public reptest::ScriptEventsTest {
protected:
    void SetUp() override
    {
        reptest::ScriptEventsTest::SetUp();
        // The second argument is the id the events carry as "npc77".
        npc->Init(3, 77);
        // Drains whatever Init reported, so the first case's expected text holds only its own
        // event.
        Events();
    }

    std::unique_ptr<SNpc> npc = std::make_unique<SNpc>();
};

TEST_F(Notify, EventsCarryTheObjectAndItsValues)
{
    // One row per notification: the call to make, the exact joined event text it must produce, and
    // the change flags it leaves behind.
    const struct {
        std::function<void(SNpc&)> run;
        std::string event;
        int32_t flagsAfter;  // change flags the call leaves set
    } cases[] = {
        {[](SNpc& n) { n.NotifyRepresentCreate(); }, "OnRepresentEvent.OnNpcRPCreate npc77", 0},
        {[](SNpc& n) { n.NotifyRepresentDestroy(); }, "OnRepresentEvent.OnNpcRPDestroy npc77", 0},
        {[](SNpc& n) { n.NotifyMapInfoDel(); }, "OnMapEvent.NpcInfoDel npc77", 0},
        // The common refresh first reports a new map show type (0: no
        // local player).
        {[](SNpc& n) { n.NotifyCommonUpdate(); },
         "OnMapEvent.NpcInfoUpdate npc77 0;OnRepresentEvent.NpcCommonUpdate npc77", kNpcChgHeadInfo},
        {[](SNpc& n) { n.NotifyMinistunState(); }, "OnRepresentEvent.MinistunLStateChged npc77", 0x70},
        {[](SNpc& n) {
             // Coordinates 0 and 1 feed the mini-map event, 2 and 3 the tab-map event below.
             n.m_nMapCoords[0] = 12;
             n.m_nMapCoords[1] = -34;
             n.NotifyMiniMapPos();
         },
         "OnMapEvent.OnNpcMiniPosChg npc77 12 -34", 0},
        {[](SNpc& n) {
             n.m_nMapCoords[2] = 56;
             n.m_nMapCoords[3] = 78;
             n.NotifyTabMapPos();
         },
         "OnMapEvent.OnNpcTabPosChg npc77 56 78", 0},
        {[](SNpc& n) {
             n.m_nSync[kSyncStateFlags] = kNpcStateAnger;
             n.NotifyAngerState();
         },
         "OnRepresentEvent.AngerStateChg npc77 1", 0},
        {[](SNpc& n) {
             // Every other state bit set still reports 0, so the anger event reads just its own
             // flag, not the whole word.
             n.m_nSync[kSyncStateFlags] = ~kNpcStateAnger;
             n.NotifyAngerState();
         },
         "OnRepresentEvent.AngerStateChg npc77 0", 0},
        {[](SNpc& n) {
             n.m_nSync[kSyncStateFlags] = kNpcStateShowVip;
             n.NotifyShowVip();
         },
         "OnPlayerEvent.EnableShowVipChged 1", 0},
        {[](SNpc& n) {
             // The show-vip event likewise reads one bit of the state word: this nearly full word
             // still reports 0.
             n.m_nSync[kSyncStateFlags] = static_cast<int32_t>(0xFFFF7FFFu);
             n.NotifyShowVip();
         },
         "OnPlayerEvent.EnableShowVipChged 0", 0},
        // Only the local player's avatar revives on the scripts' side; the
        // name is rebuilt for every object.
        {[](SNpc& n) { n.NotifyRevive(); }, "", kNpcChgHeadInfo},
    };
    for (const auto& c : cases) {
        // Cleared before each call, so flagsAfter counts only the flags set by that call.
        npc->m_nChangeFlags = 0;
        c.run(*npc);
        EXPECT_EQ(Events(), c.event);
        EXPECT_EQ(npc->m_nChangeFlags, c.flagsAfter) << c.event;
    }
}

TEST_F(Notify, RmvHeadInfoForgetsTheHeadStateForGood)
{
    // Head info is marked shown and three change flags are pending; the removal must clear the
    // shown mark and every change flag, including ones that are not about head info.
    npc->m_bHeadInfoShown = 1;
    npc->m_nChangeFlags = kNpcChgHeadInfo | kNpcChgLife | kNpcChgHeadValue2;
    npc->NotifyRmvHeadInfo();
    EXPECT_EQ(Events(), "OnRepresentEvent.RmvHeadInfo npc77");
    EXPECT_EQ(npc->m_bHeadInfoShown, 0);
    EXPECT_EQ(npc->m_nChangeFlags, 0);
}

TEST_F(Notify, MapInfoUpdateFiresOnlyForANewShowType)
{
    // The first new show type fires the event, is stored and marks the head info; repeating 5
    // fires nothing and marks nothing, and a different value, 8, fires again.
    npc->NotifyMapInfoUpdate(5);
    EXPECT_EQ(Events(), "OnMapEvent.NpcInfoUpdate npc77 5");
    EXPECT_EQ(npc->m_nUiShowType, 5);
    EXPECT_EQ(npc->m_nChangeFlags, kNpcChgHeadInfo);
    npc->m_nChangeFlags = 0;
    npc->NotifyMapInfoUpdate(5);
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(npc->m_nChangeFlags, 0);
    npc->NotifyMapInfoUpdate(8);
    EXPECT_EQ(Events(), "OnMapEvent.NpcInfoUpdate npc77 8");
}

TEST_F(Notify, UndefinedEventsAreSkippedAndStateStillChanges)
{
    // With the event tables removed or empty, the calls must neither fail nor fire, yet the show
    // type and flags still change.
    ASSERT_TRUE(SGetScriptEnv()->DoString("OnRepresentEvent = nil; OnMapEvent = {}"));
    npc->m_nChangeFlags = 0;
    npc->NotifyMinistunState();
    npc->NotifyMapInfoUpdate(9);
    npc->NotifyRepresentCreate();
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(npc->m_nChangeFlags, 0x70 | kNpcChgHeadInfo);
    EXPECT_EQ(npc->m_nUiShowType, 9);
}

// Each changed value is kept, marks its change flag and stamps the time;
// an unchanged one marks nothing.
TEST_F(Notify, MiniStunValuesMarkOnlyWhatChanged)
{
    const struct {
        int32_t first;
        int32_t second;
        int32_t flags;
    } cases[] = {
        {100, 100, 0},
        {40, 100, kNpcChgHeadValue1},
        {40, 60, kNpcChgHeadValue2},
        {-1, 2147483647, kNpcChgHeadValue1 | kNpcChgHeadValue2},
    };
    // Advanced before every case, so each stamp is distinct and non-zero; a case that changes
    // nothing must leave the stamp at 0.
    uint32_t now = 100000;
    // All cases share one object, so each compares with the values the case before it left:
    // 100,100 first changes nothing, 40,100 then changes only the first value, and 40,60 only the
    // second.
    for (const auto& c : cases) {
        npc->m_nChangeFlags = 0;
        npc->m_nChangeTime = 0;
        plat::SetTestClock(++now, 1700000000);
        npc->SetMiniStunValues(c.first, c.second);
        EXPECT_EQ(npc->m_nChangeFlags, c.flags) << c.first << " " << c.second;
        EXPECT_EQ(npc->m_nChangeTime, c.flags != 0 ? now : 0u);
        EXPECT_EQ(npc->m_nHeadValues[0], c.first);
        EXPECT_EQ(npc->m_nHeadValues[1], c.second);
    }
}

using reptest::kHero;

class NotifyModels : public reptest::RepresentTest {
protected:
    void SetUp() override
    {
        reptest::RepresentTest::SetUp();
        npc->Init(3, 77);
    }
    // Freeing the object also frees its models, when the fixture asks for the models to be
    // released.
    void ReleaseModels() override { npc.reset(); }

    std::unique_ptr<SNpc> npc = std::make_unique<SNpc>();
};

// A colour with an alpha byte colours the hair; without one the hair
// option is applied afresh, which takes the colour off.
TEST_F(NotifyModels, HairColourOrTheHairOptionAgain)
{
    // CreateModel answers 1 once the hero model exists; its body handle is what the logged calls
    // name.
    ASSERT_EQ(npc->m_represent.CreateModel(kHero, 3, 0, 0), 1);
    // Part 20 is set both on the object and on its representation, so re-applying the hair option
    // has a part to read.
    npc->m_nFigureParts[20] = 1;
    npc->m_represent.SetFigurePart(20, 1);
    const std::string b = std::to_string(npc->m_represent.m_body.m_nHandle);
    log.Clear();
    // Alpha byte 0xff: a single colour parameter set with the full value.
    npc->ApplyHairColor(static_cast<int32_t>(0xff102030u));
    EXPECT_EQ(Calls(), std::vector<std::string>{"SetObjectParamColor(" + b + ",'haircolor'," +
                                                std::to_string(0xff102030u) + ")"});
    log.Clear();
    // Alpha byte 0: the colour is cleared and the hair option is re-applied, which clears and sets
    // the colour and spec parameters once each.
    npc->ApplyHairColor(0x00102030);
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "ClearObjectParam(" + b + ",'haircolor')",
                           "ClearObjectParam(" + b + ",'hairspec')",
                           "ClearObjectParam(" + b + ",'haircolor')",
                           "SetObjectParamResource(" + b + ",'haircolor','hair01')",
                           "ClearObjectParam(" + b + ",'hairspec')",
                           "SetObjectParamResource(" + b + ",'hairspec','hair01')",
                       }));
    EXPECT_EQ(npc->m_represent.m_nFigureParts[20], 1);
}

TEST_F(NotifyModels, ModelEventForAnotherObjectPlacesNothing)
{
    ASSERT_EQ(npc->m_represent.CreateModel(kHero, 3, 0, 0), 1);
    log.Clear();
    // A null event, a negative index and an index far past the object table all reach no model,
    // even though id 77 names the object.
    SOnNpcModelEvent(nullptr);
    SNpcModelEvent event;
    event.index = -1;
    event.id = 77;
    SOnNpcModelEvent(&event);
    event.index = 100000;
    SOnNpcModelEvent(&event);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(NotifyModels, LivingObjectThatIsNotTheAvatarKeepsTheFocus)
{
    // Called on a fresh object that is not the own avatar: no focus call may be made.
    npc->DropFocus();
    EXPECT_TRUE(Named("SetFocusObject").empty());
}

}  // namespace
