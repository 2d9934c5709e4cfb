// Instance sweeps: the rules of a map, the checks in their order (with
// products that do not fit 32 bits), remaining time and finishing cost,
// the requests and the state the scripts pass on.
#include <climits>
#include <functional>

#include "item/item_box.h"
#include "item/player_item_list.h"
#include "tests/logic/map/instance_clean_fixture.h"

namespace {

using namespace insttest;

// Each row asks all five lookups for one map, level and type. An experience of 1500 comes from
// expcfg 15 times the level's base experience of 1000, divided by 10. IB gives 20 x 1000 / 10 =
// 2000. At level 1, 2e9 x 2e9 / 10 is expected to clamp to INT32_MAX. The disabled level 2 yields
// -1 for its empty cells. Levels or types outside the table, and maps without a usable rule, give
// zeros.
TEST_F(InstanceClean, RulesOfAMapLevelAndType)
{
    struct Case {
        int32_t mapId, level, type;
        int32_t enabled, fight, time, money, exp;
    };
    const Case cases[] = {
        {1, 0, 0, 1, 50, 60, 100, 1500},             // 15 x 1,000 / 10
        {1, 0, 1, 1, 60, 30, 10, 2000},
        {1, 1, 0, 1, 0, 60, 2000000000, INT32_MAX},  // 2e9 x 2e9 / 10 does not fit
        {1, 2, 0, 0, -1, -1, -1, 0},                 // a level that cannot be swept: empty cells
        {1, 3, 0, 0, 0, 0, 0, 0},
        {1, -1, 0, 0, 0, 0, 0, 0},
        {1, 0, 2, 1, 0, 0, 0, 0},
        {1, 0, -1, 1, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {-1, 0, 0, 0, 0, 0, 0, 0},
        {2, 0, 0, 0, 0, 0, 0, 0},                    // rule 0
        {3, 0, 0, 0, 0, 0, 0, 0},                    // rule without a row
        {4, 0, 0, 0, 0, 0, 0, 0},                    // no rule value
        {99, 0, 0, 0, 0, 0, 0, 0},                   // no template row
    };
    // SCOPED_TRACE names the failing case, since one loop covers all rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "map " << c.mapId << " level " << c.level << " type " << c.type);
        EXPECT_EQ(c.enabled, clean->CanCleanInstanceLv(c.mapId, c.level));
        EXPECT_EQ(c.fight, clean->GetInstCleanNeedFightVal(c.mapId, c.level, c.type));
        EXPECT_EQ(c.time, clean->GetInstCleanCostTime(c.mapId, c.level, c.type));
        EXPECT_EQ(c.money, clean->GetInstCleanCostMoney(c.mapId, c.level, c.type));
        EXPECT_EQ(c.exp, clean->GetInstCleanGainExp(c.mapId, c.level, c.type));
    }
}

TEST_F(InstanceClean, ItemsAndSettingsOfTheConfiguration)
{
    // The fake world describes every item as null, so only the logged calls show which lookups
    // reached it.
    EXPECT_EQ(nullptr, clean->GetInstCleanGainItem(1, 0, 0, 0));
    clean->GetInstCleanGainItem(1, 0, 0, 4);
    clean->GetInstCleanGainItem(1, 0, 0, -1);
    clean->GetInstCleanGainItem(2, 0, 0, 0);
    clean->GetInstCleanGainItem(1, 0, 2, 0);
    clean->GetInstCleanAddExpProItem();
    clean->GetInstCleanFshItem();
    // Index 4 or -1, rule 0 on map 2 and type 2 never reach the world; only the award string and
    // the two setting strings do.
    EXPECT_EQ((std::vector<std::string>{"DescItem 1,2,3,4", "DescItem 7,8,9,1", "DescItem 7,8,10,1"}), inst.calls);

    // The member rates come from addexp0 to addexp2, and indexes outside 0..2 read as 0.
    EXPECT_EQ(5, clean->GetInstCleanMemAddExpPro(0));
    EXPECT_EQ(7, clean->GetInstCleanMemAddExpPro(2));
    EXPECT_EQ(0, clean->GetInstCleanMemAddExpPro(3));
    EXPECT_EQ(0, clean->GetInstCleanMemAddExpPro(-1));
    EXPECT_EQ(25, clean->GetInstCleanFshExchangeCfg());

    // With an empty section the add-exp item is still looked up, with an empty string, and the
    // minute cost reads as -1.
    UsePlayerCfg("[PlayerInstClean]\r\n");
    inst.calls.clear();
    clean->GetInstCleanAddExpProItem();
    EXPECT_EQ((std::vector<std::string>{"DescItem "}), inst.calls);
    EXPECT_EQ(-1, clean->GetInstCleanFshExchangeCfg());
}

TEST_F(InstanceClean, ChecksRunInTheirOrder)
{
    // Everything wrong at first; each row mends one thing and shows the
    // next check that fails.
    int32_t mapId = 2, count = 2, itemCount = 3;
    // The starting state fails every check at once. Map 2 has rule 0, three items exceed two runs,
    // the avatar is in no map, the config is empty, and a sweep is already running.
    ShortOfEverything();
    inst.avatarInMap = false;
    UsePlayerCfg("[PlayerInstClean]\r\n");
    clean->OnSyncInstCleanAll(1, 2, 1, 1, 0, 0, 0);

    struct Step {
        const char* mend;
        std::function<void()> apply;
        int32_t code;
    };
    const Step steps[] = {
        {"nothing", [] {}, kInstCleanErrFailed},
        {"item count within the count", [&] { itemCount = 1; }, kInstCleanErrFailed},
        {"a map with a rule", [&] { mapId = 1; }, kInstCleanErrFailed},
        {"the avatar in a map", [&] { inst.avatarInMap = true; }, kInstCleanErrInInstance},
        {"not an instance category", [&] { inst.map.instanceCate = false; }, kInstCleanErrCleaning},
        {"no sweep running", [&] { clean->OnInstCleanStop(0); }, kInstCleanErrLessLv},
        {"the minimum level", [&] { inst.level = 10; }, kInstCleanErrLessFight},
        {"the combat value", [&] { me->SetPoint(1, 50); }, kInstCleanErrLessGold},
        {"two runs of gold", [&] { me->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, 200); },
         kInstCleanErrLessFatigue},
        {"two runs of fatigue", [&] { me->m_Fatigue.Fatigue = 6; }, kInstCleanErrLessEnterTimes},
        {"two entries left", [&] { me->GetInstanceChoicer().SetEnterTimes({1, 0}, 8); }, kInstCleanErrFailed},
        {"a readable experience item", [&] { UsePlayerCfg(kCleanCfg); }, kInstCleanErrLessUseItemCnt},
        {"the item in the bag", [&] { bag.items[{7, 8, 9}] = 1; }, kInstCleanErrLessBagSpace},
        {"two bag slots a run", [&] { inst.freeSlots = 4; }, kInstCleanErrNull},
    };
    // Mends accumulate in order, so each row's code is the first check still failing. Worked
    // example: gold 199 is below 2 x 100, fatigue 5 is below 2 x 3, and 10 - 9 = 1 entry left is
    // below 2 runs.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.mend);
        s.apply();
        EXPECT_EQ(s.code, clean->ChkInstClean(mapId, 0, kInstCleanCostGold, count, itemCount));
    }
    // Without items the item check is skipped even without the setting.
    UsePlayerCfg("[PlayerInstClean]\r\n");
    // With zero items the item check is expected to pass even though the setting is missing.
    EXPECT_EQ(kInstCleanErrNull, clean->ChkInstClean(1, 0, kInstCleanCostGold, 2, 0));
}

// The player clears every resource check, so only the argument checks decide the code.
TEST_F(InstanceClean, BadArgumentsFailFirst)
{
    inst.freeSlots = INT32_MAX;
    inst.level = 100;
    me->SetPoint(1, 1000);
    me->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, 1000000);
    me->m_Fatigue.Fatigue = 1000;
    struct Case {
        int32_t mapId, level, type, count, itemCount;
        int32_t code;
    };
    const Case cases[] = {
        {1, 0, 0, 1, 0, kInstCleanErrNull},
        {1, 0, 0, 0, 0, kInstCleanErrNull},         // no runs: nothing to pay
        {0, 0, 0, 1, 0, kInstCleanErrFailed},
        {-1, 0, 0, 1, 0, kInstCleanErrFailed},
        {1, 3, 0, 1, 0, kInstCleanErrFailed},
        {1, -1, 0, 1, 0, kInstCleanErrFailed},
        {1, 2, 0, 1, 0, kInstCleanErrFailed},       // level 2 cannot be swept
        {1, 0, 2, 1, 0, kInstCleanErrFailed},
        {1, 0, -1, 1, 0, kInstCleanErrFailed},
        {1, 0, 0, 1, 2, kInstCleanErrFailed},
        {1, 0, 0, -1, -1, kInstCleanErrFailed},     // a negative count would be a credit
        {1, 0, 0, INT32_MIN, INT32_MIN, kInstCleanErrFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mapId << " " << c.level << " " << c.type << " " << c.count << " "
                                        << c.itemCount);
        EXPECT_EQ(c.code, clean->ChkInstClean(c.mapId, c.level, c.type, c.count, c.itemCount));
    }
}

// Each case sets up a total that would pass the check if it were computed in 32 bits.
TEST_F(InstanceClean, ProductsAndSumsOfTheChecksDoNotWrap)
{
    inst.level = 100;
    me->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, 2000000000);
    me->m_Fatigue.Fatigue = INT32_MAX;
    inst.freeSlots = INT32_MAX;
    // Three runs at 2e9 gold: 6e9, which 32 bits would wrap below 2e9.
    inst.minLv[{1, 1}] = 0;
    // 3 x 2e9 = 6e9 wraps to 1,705,032,704 in 32 bits, which is below the 2e9 held, yet LessGold
    // is expected.
    EXPECT_EQ(kInstCleanErrLessGold, clean->ChkInstClean(1, 1, kInstCleanCostGold, 3, 0));

    // Map 5 costs nothing; its fatigue does: 4 x 2^30 = 2^32.
    inst.fatigueCost[{5, 0}] = 1 << 30;
    // 4 x 2^30 wraps to 0 in 32 bits, which INT32_MAX fatigue would cover.
    EXPECT_EQ(kInstCleanErrLessFatigue, clean->ChkInstClean(5, 0, kInstCleanCostGold, 4, 0));
    inst.fatigueCost[{5, 0}] = 0;

    // 10 - INT_MIN entries left.
    me->GetInstanceChoicer().SetEnterTimes({5, 0}, INT32_MIN);
    // Map 5 allows 10 entries, and 10 - INT32_MIN = 2^31 + 10 is too big for 32 bits, yet ten runs
    // must pass.
    EXPECT_EQ(kInstCleanErrNull, clean->ChkInstClean(5, 0, kInstCleanCostGold, 10, 0));
    me->GetInstanceChoicer().SetEnterTimes({5, 0}, 0);

    // Two slots a run for 1.5e9 runs.
    me->GetInstanceChoicer().SetEnterTimes({5, 0}, -1500000000);
    // Entries left (1.5e9 + 10) cover the runs. At two slots a run, the 3e9 slots needed exceed
    // even INT32_MAX free slots.
    EXPECT_EQ(kInstCleanErrLessBagSpace, clean->ChkInstClean(5, 0, kInstCleanCostGold, 1500000000, 0));

    // IB and bound IB are added without wrapping: 2 x INT_MAX covers 2e9 x 2.
    me->Attr[kAttrIB] = INT32_MAX;
    me->Attr[kAttrBindIB] = INT32_MAX;
    me->SetPoint(1, 100);
    // IB runs cost 10 each at level 0, so two runs need 20. IB and bound IB each at INT32_MAX add
    // up to more than 32 bits hold.
    EXPECT_EQ(kInstCleanErrNull, clean->ChkInstClean(1, 0, kInstCleanCostIB, 2, 0));
    me->Attr[kAttrBindIB] = 0;
    me->Attr[kAttrIB] = 19;
    // 19 + 0 IB is one short of 20.
    EXPECT_EQ(kInstCleanErrLessIB, clean->ChkInstClean(1, 0, kInstCleanCostIB, 2, 0));
}

TEST_F(InstanceClean, RemainingTimeAndFinishingCost)
{
    struct Case {
        int64_t left;
        const char* minuteCost;  // null: the setting is missing
        int32_t cost;
    };
    const Case cases[] = {
        {125, "25", 7},   // 3 minutes x 25 / 10
        {0, "25", 1},
        {-125, "25", 1},
        {60, "25", 2},
        {61, "25", 5},
        {600, nullptr, 1},  // -1 per minute
    };
    // RunningSweep starts two 60 s runs at now - 120 + left, so the remaining time is left.
    // Minutes round up, are multiplied by the minute cost, divided by 10 and floored at 1. For
    // example, 61 s gives 2 x 25 / 10 = 5, 60 s gives 2, and 0 s, negative time or a -1 rate give
    // 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " s");
        UsePlayerCfg(c.minuteCost != nullptr
                         ? std::string("[PlayerInstClean]\r\ninstclean_fsh_minute_cost=") + c.minuteCost + "\r\n"
                         : std::string("[PlayerInstClean]\r\n"));
        RunningSweep(c.left);
        EXPECT_EQ(c.left, clean->CalcInstCleanResidueTime());
        EXPECT_EQ(c.cost, clean->CalcSpeedFshCleanNeedItemCnt());
        EXPECT_EQ(c.cost, clean->CalcSpeedFshCleanNeedIB());
    }
    // With no sweep the remaining time is 0 and the IB price stays at its floor of 1.
    clean->OnInstCleanStop(0);
    EXPECT_EQ(0, clean->CalcInstCleanResidueTime());
    EXPECT_EQ(1, clean->CalcSpeedFshCleanNeedIB());
}

TEST_F(InstanceClean, FinishingNowIsPaidWithItemsThenIB)
{
    // Finishing early needs a running sweep first.
    EXPECT_EQ(kInstCleanErrNoClean, clean->ChkSpeedInstClean());
    RunningSweep(125);  // costs 7
    struct Case {
        int32_t items, ib, bindIb;
        int32_t code;
    };
    // Against a cost of 7, items count first, then IB and bound IB together. For example, 3 items
    // + 2 + 2 IB = 7 passes, while 3 + 3 + 0 = 6 fails.
    const Case cases[] = {
        {0, 0, 0, kInstCleanErrLessFshIB},
        {0, 4, 3, kInstCleanErrNull},
        {0, 4, 2, kInstCleanErrLessFshIB},
        {3, 2, 2, kInstCleanErrNull},
        {3, 3, 0, kInstCleanErrLessFshIB},
        {7, 0, 0, kInstCleanErrNull},
        {9, 0, 0, kInstCleanErrNull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, " << c.ib << " + " << c.bindIb << " IB");
        bag.items[{7, 8, 10}] = c.items;
        me->Attr[kAttrIB] = c.ib;
        me->Attr[kAttrBindIB] = c.bindIb;
        EXPECT_EQ(c.code, clean->ChkSpeedInstClean());
        // The request is sent only when the check passes, as the expected log shows.
        clean->ReqSpeedFshInstClean();
        EXPECT_EQ(c.code == kInstCleanErrNull ? std::vector<std::string>{"ReqSFInstClean"}
                                              : std::vector<std::string>{},
                  Requests());
    }
    // An unreadable finishing item counts as none.
    UsePlayerCfg("[PlayerInstClean]\r\ninstclean_fshclean_item=7,8\r\ninstclean_fsh_minute_cost=25\r\n");
    bag.items[{7, 8, 10}] = 9;
    me->Attr[kAttrIB] = 0;
    EXPECT_EQ(kInstCleanErrLessFshIB, clean->ChkSpeedInstClean());
}

TEST_F(InstanceClean, RequestsFollowTheirChecks)
{
    // Stopping with no sweep sends nothing.
    clean->ReqStopInstClean();  // no sweep: nothing
    EXPECT_TRUE(Requests().empty());

    inst.level = 10;
    me->SetPoint(1, 50);
    me->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, 200);
    me->m_Fatigue.Fatigue = 6;
    // Three runs need 300 gold against 200, so the failed check sends nothing.
    clean->ReqStartInstClean(1, 0, kInstCleanCostGold, 3, 0);  // 300 gold needed
    EXPECT_TRUE(Requests().empty());
    clean->ReqStartInstClean(1, 0, kInstCleanCostGold, 2, 0);
    // The decoded fields are map, level, type, count and item count.
    EXPECT_EQ((std::vector<std::string>{"ReqStartInstClean u1 i0 i0 i2 i0"}), Requests());
    // The client waits for the server: still no sweep.
    EXPECT_EQ(0, clean->IsInstCleaning());

    // Only once the sweep runs does stop send a request.
    RunningSweep(30);
    clean->ReqStopInstClean();
    EXPECT_EQ((std::vector<std::string>{"ReqStopInstClean"}), Requests());
}

TEST_F(InstanceClean, TheScriptsSetAndClearTheState)
{
    // The last argument is an unsigned value above INT32_MAX, and the raised event is expected to
    // carry it unchanged.
    clean->OnSyncInstCleanAll(1, 2, 1, 4, 3, 1700000000, 4000000000u);
    EXPECT_EQ((std::vector<std::string>{"OnInstanceEvent.OnSyncInstCleanAll 4000000000"}), Raised());
    EXPECT_EQ(1, clean->IsInstCleaning());
    EXPECT_EQ(1, clean->GetCurCleanMapId());
    EXPECT_EQ(2, clean->GetCurCleanLv());
    EXPECT_EQ(1, clean->GetCurCleanType());
    EXPECT_EQ(4, clean->GetCurCleanCnt());
    EXPECT_EQ(3, clean->GetCurCleanUseItemCnt());
    EXPECT_EQ(1700000000, clean->GetCleanBeginTime());

    ClearRaised();
    // Stopping raises its code and resets the state to map 0, level and type -1, and zeros
    // elsewhere.
    clean->OnInstCleanStop(-2);
    EXPECT_EQ((std::vector<std::string>{"OnInstanceEvent.OnInstCleanStop -2"}), Raised());
    EXPECT_EQ(0, clean->IsInstCleaning());
    EXPECT_EQ((std::vector<int32_t>{0, -1, -1, 0, 0, 0}),
              (std::vector<int32_t>{clean->GetCurCleanMapId(), clean->GetCurCleanLv(), clean->GetCurCleanType(),
                                    clean->GetCurCleanCnt(), clean->GetCurCleanUseItemCnt(),
                                    clean->GetCleanBeginTime()}));

    ClearRaised();
    // Success and finish only raise events; the cleared state stays cleared.
    clean->OnInstCleanSucess(5, 0, 0, 1, 0, 9, 1);
    clean->OnInstCleanFinish(3);
    EXPECT_EQ((std::vector<std::string>{"OnInstanceEvent.OnInstCleanSucess 1", "OnInstanceEvent.OnInstCleanFinish 3"}),
              Raised());
    EXPECT_EQ(0, clean->GetCurCleanMapId());

    // A state with any part missing is no sweep.
    struct Case {
        int32_t mapId, level, type, count;
    };
    // Map 0, a level outside 0..2, type -1 or zero runs each leave no sweep running.
    for (const Case c : {Case{0, 0, 0, 1}, Case{1, 3, 0, 1}, Case{1, -1, 0, 1}, Case{1, 0, -1, 1}, Case{1, 0, 0, 0}}) {
        clean->OnSyncInstCleanAll(c.mapId, c.level, c.type, c.count, 0, 0, 0);
        EXPECT_EQ(0, clean->IsInstCleaning()) << c.mapId << " " << c.level << " " << c.type << " " << c.count;
    }
}

// The client's world answers the sweep's bag question from the local
// player's bag: its open slots not in use; none without the player.
TEST_F(InstanceClean, TheClientsWorldCountsTheFreeSlotsOfTheBag)
{
    // This is the client's real world, not the fake, reading the local player's bag.
    SMapInstanceWorld client;
    SItemBox& bag = me->GetItemList().Box(SPlayerItemList::kBagBox);
    const struct {
        int32_t openSize;
        int32_t free;
    } cases[] = {{30, 30}, {-1, 120}, {4, 4}};
    for (const auto& c : cases) {
        // Reset(-1) is expected to leave 120 free slots, and other sizes leave exactly that many.
        bag.Reset(c.openSize);
        EXPECT_EQ(c.free, client.GetFreeBagSlots()) << c.openSize;
        // The store's room is not the bag's.
        me->GetItemList().Box(1).Reset(-1);
        EXPECT_EQ(c.free, client.GetFreeBagSlots()) << c.openSize;
    }
    // Without a local player the count is 0.
    set->RemoveLocalPlayer();
    EXPECT_EQ(0, client.GetFreeBagSlots());
}

TEST_F(InstanceClean, WithoutTheLocalPlayerBothChecksFail)
{
    // A sweep object outside any player still syncs state, but both checks need the local player
    // and fail without one.
    SPlayerInstanceClean standalone;
    standalone.OnSyncInstCleanAll(1, 0, 0, 1, 0, 0, 0);
    set->RemoveLocalPlayer();
    ASSERT_EQ(nullptr, SGetMe());
    EXPECT_EQ(kInstCleanErrFailed, standalone.ChkInstClean(1, 0, 0, 1, 0));
    EXPECT_EQ(kInstCleanErrFailed, standalone.ChkSpeedInstClean());
}

} // namespace
