// Level-up, level gifts, task values and the experience bonuses.
#include "tests/logic/player/feature_test_util.h"

namespace {

using namespace playertest;

class LevelGift : public FeatureCore {
protected:
    void SetUp() override
    {
        FeatureCore::SetUp();
        Enter();
        me = SGetMe();
        UsePlayerCfg("[PlayerCommonVar]\r\nplayer_open_max_level=3\r\nplayer_double_lv=10\r\n");
        // Levels 1..4; level 2 needs 2^32 + 500.
        UseLevelTable({
            {{"lv_exp_low", "100"}, {"lv_exp_high", "0"}, {"lv_skill_learn_id_0", "11"}, {"lv_skill_learn_id_4", "15"}},
            {{"lv_exp_low", "500"}, {"lv_exp_high", "1"}},
            {{"lv_exp_low", "900"}, {"lv_exp_high", "0"}},
            {{"lv_exp_low", "1000"}, {"lv_exp_high", "0"}},
        });
    }
    SPlayer* me = nullptr;
};

TEST_F(LevelGift, TaskValuesRaiseOnlyOnChange)
{
    SPlayerTask& task = me->GetTask();
    ClearRaised();
    task.SetTaskVal(7, 30);
    task.SetTaskVal(7, 30);
    task.SetTaskVal(-2, 512);
    task.SetTaskVal(1, 0);
    task.SetTaskVal(1, 513);
    EXPECT_EQ((std::vector<std::string>{"OnTaskEvent.OnTaskValChg 30 7", "OnPlayerEvent.LvGiftGained 30",
                                        "OnPlayerEvent.OnTaskValChged 30 7", "OnTaskEvent.OnTaskValChg 512 -2",
                                        "OnPlayerEvent.OnTaskValChged 512 -2"}),
              Raised());
    EXPECT_EQ(7, task.GetTaskVal(30));
    EXPECT_EQ(-2, task.GetTaskVal(512));
    EXPECT_EQ(0, task.GetTaskVal(0));
    EXPECT_EQ(0, task.GetTaskVal(513));
}

TEST_F(LevelGift, LevelUpNeedsTheExperienceAndARoomBelowTheOpenMaximum)
{
    world.level = 2;
    EXPECT_EQ((uint64_t{1} << 32) + 500, me->GetCurLvExp());
    me->Exp = (uint64_t{1} << 32) + 499;
    EXPECT_TRUE(me->IsBelowMaxLevel());
    EXPECT_FALSE(me->CanLevelUp());
    me->ReqLevelUp();
    EXPECT_TRUE(TakeRequests().empty());

    me->Exp = (uint64_t{1} << 32) + 500;   // exactly enough
    me->ReqLevelUp();
    ASSERT_EQ(std::vector<std::string>{"ReqLvUp"}, TakeRequests());
    EXPECT_EQ(Expected("ReqLvUp"), sentFrames[0]);

    world.level = 3;                        // at the open maximum, a row for 4 exists
    me->Exp = UINT64_MAX;
    EXPECT_FALSE(me->CanLevelUp());
    me->ReqLevelUp();
    EXPECT_TRUE(TakeRequests().empty());

    UsePlayerCfg("[PlayerCommonVar]\r\nplayer_open_max_level=10\r\n");
    world.level = 4;                        // no row for level 5
    EXPECT_FALSE(me->IsBelowMaxLevel());
    EXPECT_EQ(4, me->GetMaxLv());
    world.level = 9;                        // no row at all: every bit set
    EXPECT_EQ(UINT64_MAX, me->GetCurLvExp());
}

TEST_F(LevelGift, MaximumLevelAndLearnableSkills)
{
    EXPECT_EQ(3, me->GetMaxLv());
    me->Attr[kAttrSeries] = 1;   // no table for another series
    EXPECT_EQ(0, me->GetMaxLv());
    me->Attr[kAttrSeries] = 0;
    UsePlayerCfg("[PlayerCommonVar]\r\n");
    EXPECT_EQ(-1, me->GetMaxLv());

    EXPECT_EQ(11, me->GetLvLearnableSkill(1, 0));
    EXPECT_EQ(15, me->GetLvLearnableSkill(1, 4));
    EXPECT_EQ(0, me->GetLvLearnableSkill(0, 0));
    EXPECT_EQ(0, me->GetLvLearnableSkill(1, 5));
    EXPECT_EQ(0, me->GetLvLearnableSkill(1, -1));
    EXPECT_EQ(0, me->GetLvLearnableSkill(9, 0));
}

TEST_F(LevelGift, GiftIconFollowsTheTakenBits)
{
    UseLvGiftLevels({10, 20, 30});
    me->GetTask().SetTaskVal(0b011, kTaskValLvGifts);   // rows 10 and 20 taken
    struct Step {
        int32_t level;
        std::vector<std::string> calls;
        int32_t shown;
    } const steps[] = {
        {25, {}, 0},
        {30, {"AddApp 4 -1"}, 1},
        {31, {}, 1},
        {25, {"RmvApp 4"}, 0},
        {5, {}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.level);
        world.calls.clear();
        world.level = s.level;
        me->RefreshLvGiftApp();
        EXPECT_EQ(s.calls, world.calls);
        EXPECT_EQ(s.shown, me->LvGiftAppShown);
    }
}

// After the level-gift icon: the upgrade guide's icon 3 when the new
// level's row asks for a guide, and icon 8 exactly at level 11.
TEST_F(LevelGift, LevelUpAddsTheGuideIconAndIcon8AtLevel11)
{
    UsePlayerCfg("[PlayerCommonVar]\r\nplayer_open_max_level=20\r\n");
    std::vector<NamedRow> rows(12, NamedRow{{"lv_exp_low", "100"}, {"lv_exp_high", "0"}, {"lv_guide_enable", "0"}});
    rows[1]["lv_guide_enable"] = "1";    // level 2
    rows[10]["lv_guide_enable"] = "1";   // level 11
    rows[11]["lv_guide_enable"] = "2";   // level 12: not 0 is a guide
    UseLevelTable(rows);
    const struct {
        int32_t level;
        std::vector<std::string> calls;
    } steps[] = {
        {1, {}},
        {2, {"AddApp 3 -1"}},
        {10, {}},
        {11, {"AddApp 3 -1", "AddApp 8 -1"}},
        {12, {"AddApp 3 -1"}},
        {13, {}},   // no row: no guide
        {11, {"AddApp 3 -1", "AddApp 8 -1"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.level);
        world.calls.clear();
        world.level = s.level;
        me->OnLevelUp(s.level);
        EXPECT_EQ(s.calls, world.calls);
    }
    // A profession without that row asks for no guide.
    world.calls.clear();
    world.prof = 2;
    world.level = 2;
    me->OnLevelUp(2);
    EXPECT_TRUE(world.calls.empty());
}

TEST_F(LevelGift, GiftRequestsSkipTakenRows)
{
    UseLvGiftLevels({10, 20, 30});
    me->GetTask().SetTaskVal(0b001, kTaskValLvGifts);
    EXPECT_TRUE(me->IsLvUPGiftGained(10));
    EXPECT_FALSE(me->IsLvUPGiftGained(20));
    EXPECT_FALSE(me->IsLvUPGiftGained(15));
    me->ReqLvUpGift(10);   // taken
    me->ReqLvUpGift(15);   // no row
    me->ReqLvUpGift(20);
    ASSERT_EQ(std::vector<std::string>{"LvGfit"}, TakeRequests());
    EXPECT_EQ(Expected("LvGfit", {20}), sentFrames[0]);
}

// Task value 30 has 32 bits: rows from 32 on cannot be marked taken and
// count as taken (never asked for, never shown waiting) instead of shifting
// by 32 or more.
TEST_F(LevelGift, GiftRowsBeyondTheBitsCountAsTaken)
{
    std::vector<int32_t> levels;
    for (int32_t i = 1; i <= 34; ++i)
        levels.push_back(i);
    UseLvGiftLevels(levels);
    me->GetTask().SetTaskVal(-1, kTaskValLvGifts);   // rows 0..31 taken
    EXPECT_TRUE(me->IsLvUPGiftGained(32));
    EXPECT_TRUE(me->IsLvUPGiftGained(33));
    me->ReqLvUpGift(33);
    EXPECT_TRUE(TakeRequests().empty());
    world.level = 40;
    me->RefreshLvGiftApp();
    EXPECT_TRUE(world.calls.empty());
    me->GetTask().SetTaskVal(0x7FFFFFFF, kTaskValLvGifts);   // row 31 (level 32) waits
    EXPECT_FALSE(me->IsLvUPGiftGained(32));
    me->RefreshLvGiftApp();
    EXPECT_EQ(std::vector<std::string>{"AddApp 4 -1"}, world.calls);
}

TEST_F(LevelGift, BonusTimesHistoryAndGiftScore)
{
    me->GetTask().SetTaskVal(600, kTaskValDoubleExp);
    me->GetTask().SetTaskVal(900, kTaskValTribbleExp);
    world.level = 9;
    EXPECT_EQ(0, me->GetDoubleExpTime());
    EXPECT_EQ(900, me->GetTribbleExpTime());   // a missing entry reads -1
    world.level = 10;
    EXPECT_EQ(600, me->GetDoubleExpTime());

    ClearRaised();
    me->ProcessHistroy(-15);
    EXPECT_EQ(std::vector<std::string>{"OnPlayerEvent.HistroyChged 4294967281"}, Raised());
    EXPECT_STREQ("-1.500000", me->GetDisplyHistroy());

    ClearRaised();
    me->GetBattleMan().ChgGiftScore(40, 1);
    EXPECT_EQ(0, me->GetBattleMan().GiftScore);
    me->GetBattleMan().ChgGiftScore(40, 0);
    EXPECT_EQ(40, me->GetBattleMan().GiftScore);
    EXPECT_EQ(std::vector<std::string>{"OnPlayerEvent.BattleScoreChged 0 40"}, Raised());
}

} // namespace

namespace {

using namespace playertest;

class LevelGiftItems : public LevelGift {
protected:
    void SetUp() override
    {
        LevelGift::SetUp();
        UseFixedTable(SCfgSlotOf("lvgift"), gLGiftCreator,
                      {{{"lv_gift_attr_lv", "10"},
                        {"lv_gift_attr_item_0", "1,2,3,4"},
                        {"lv_gift_attr_item_cnt_0", "5"},
                        {"lv_gift_attr_item_7", "9,9,9,9"},
                        {"lv_gift_attr_item_cnt_7", "2"},
                        {"lv_gift_attr_item_1", "1,2,3,4"},
                        {"lv_gift_attr_item_cnt_1", "0"},
                        {"lv_gift_attr_item_2", "not an item"},
                        {"lv_gift_attr_item_cnt_2", "1"}},
                       {{"lv_gift_attr_lv", "20"}}});
        world.items[{1, 2, 3, 4}] = 0;
    }
};

// Each gift item is shown with its count and the count shown (display bit
// 0); items outside 0..7, rows that do not exist, counts below 1 and texts
// that are not items give nothing.
TEST_F(LevelGiftItems, GiftItemsCarryTheirCountAndShowIt)
{
    EXPECT_NE(nullptr, me->GetLvUpGift(0, 10));
    EXPECT_EQ(std::vector<std::string>{"DescItem 1,2,3,4 5 1"}, world.calls);
    world.calls.clear();
    EXPECT_EQ(nullptr, me->GetLvUpGift(7, 10));   // asked for, but no such item
    EXPECT_EQ(std::vector<std::string>{"DescItem 9,9,9,9 2 1"}, world.calls);

    struct Case {
        int32_t n, level;
    } const none[] = {{-1, 10}, {8, 10}, {1, 10}, {2, 10}, {3, 10}, {0, 20}, {0, 15}, {INT32_MIN, 10}};
    for (const Case& c : none) {
        world.calls.clear();
        EXPECT_EQ(nullptr, me->GetLvUpGift(c.n, c.level)) << c.n << " " << c.level;
        EXPECT_TRUE(world.calls.empty()) << c.n << " " << c.level;
    }
    EXPECT_EQ(1, me->HasLvUpGift(10));
    EXPECT_EQ(0, me->HasLvUpGift(20));
}

TEST_F(LevelGift, LuaExperienceIsZeroAtTheMaximum)
{
    world.level = 1;
    EXPECT_EQ(100u, me->GetLvExp());
    world.level = 3;   // the open maximum
    EXPECT_EQ(0u, me->GetLvExp());
    EXPECT_EQ(5, SPlayer::GetLvLearnableMxCnt());
}

// The bounds are the first and second results of TaskEnv.BattleGroup,
// called with the player; fewer results, an error or no function give 0.
TEST_F(LevelGift, BattleGroupBoundsComeFromTheTaskScripts)
{
    struct Case {
        const char* script;
        int32_t low, high;
    } const cases[] = {
        {"rawset(_G, 'TaskEnv', { BattleGroup = function(p) return 30, 39, 7 end })", 30, 39},
        {"rawset(_G, 'TaskEnv', { BattleGroup = function(p) return 30 end })", 30, 0},
        {"rawset(_G, 'TaskEnv', { BattleGroup = function(p) return 'x', 4294967295 end })", 0, -1},
        {"rawset(_G, 'TaskEnv', { BattleGroup = function(p) error('no group') end })", 0, 0},
        {"rawset(_G, 'TaskEnv', { BattleGroup = 5 })", 0, 0},
        {"rawset(_G, 'TaskEnv', nil)", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_TRUE(Lua(c.script));
        EXPECT_EQ(c.low, me->GetBattleGroupLow());
        EXPECT_EQ(c.high, me->GetBattleGroupHigh());
    }
    ASSERT_TRUE(Lua("rawset(_G, 'TaskEnv', { BattleGroup = function(p) rawset(_G, 'seen', p); return 1, 2 end })"));
    me->GetBattleGroupLow();
    EXPECT_EQ("SPlayer", LuaText("tolua.type(seen)"));
    EXPECT_EQ(0, lua_gettop(L()));
}

} // namespace

namespace {

using namespace playertest;

// The extended new-role flags live in task value 45: a request goes out
// only when it changes a bit, the change is kept locally and the task
// module hears of it.
TEST_F(LevelGift, ExtendedNewroleFlagsSetAndClearThroughTaskValue45)
{
    auto frame = [](int32_t bits, uint32_t set) {
        SRpcMsg m;
        m.Begin("ReqSetNewroleFlag");
        m.Args().PutInt(bits);
        m.Args().PutUInt(set);
        return Bytes(m.Data(), m.Data() + m.Length());
    };
    struct Step {
        int32_t set, bits;
        int32_t sent;           // 1: a request with (bits, set ? 1 : 0)
        int32_t after;          // task value 45 afterwards
    } const steps[] = {
        {1, 0x20000, 1, 0x20000},
        {1, 0x20000, 0, 0x20000},   // already set: nothing sent
        {1, 0x20001, 1, 0x20001},   // one of the bits is new
        {0, 0x4, 0, 0x20001},       // clearing a clear bit
        {0, 0x20000, 1, 0x1},
        {7, 0x2, 1, 0x3},           // any non-zero set means set
    };
    me->GetTask().SetTaskVal(0, kTaskValNewroleFlagsEx);
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.set) + " " + std::to_string(s.bits));
        ClearRaised();
        const int32_t before = me->GetTask().GetTaskVal(kTaskValNewroleFlagsEx);
        EXPECT_EQ(s.sent, me->ReqChgNewroleFlagEx(s.set, s.bits));
        const std::vector<std::string> names = TakeRequests();
        if (s.sent != 0) {
            ASSERT_EQ(1u, names.size());
            EXPECT_EQ(frame(s.bits, s.set != 0 ? 1u : 0u), sentFrames[0]);
        } else {
            EXPECT_TRUE(names.empty());
        }
        EXPECT_EQ(s.after, me->GetTask().GetTaskVal(kTaskValNewroleFlagsEx));
        const std::string value = std::to_string(s.after);
        const std::vector<std::string> change{"OnTaskEvent.OnTaskValChg 45 " + value,
                                              "OnPlayerEvent.OnNewroleFlagExChged",
                                              "OnPlayerEvent.OnTaskValChged 45 " + value};
        EXPECT_EQ(s.after != before ? change : std::vector<std::string>{}, Raised());
    }
    EXPECT_EQ(1, me->ChkNewroleFlagEx(0x2));
    EXPECT_EQ(1, me->ChkNewroleFlagEx(0x20002));
    EXPECT_EQ(0, me->ChkNewroleFlagEx(0x20000));
    EXPECT_EQ(0, me->ChkNewroleFlags(0x1));   // attribute 2 is another word
}

TEST_F(LevelGift, ActivityIconShowsTheSecondsLeft)
{
    plat::SetTestClock(1000, 1700000000);
    struct Case {
        bool activity;
        int64_t start, duration;
        std::vector<std::string> calls;
    } const cases[] = {
        {true, 1700000000 - 100, 600, {"AddApp 10 500"}},
        {true, 1700000000 - 700, 600, {"AddApp 10 0"}},   // over: at least 0
        {true, 1700000000, int64_t{1} << 40, {"AddApp 10 2147483647"}},
        {false, 1700000000, 600, {}},
    };
    for (const Case& c : cases) {
        world.calls.clear();
        world.activity = c.activity;
        world.activityStart = c.start;
        world.activityDuration = c.duration;
        EXPECT_EQ(c.activity ? 1 : 0, me->TranActivityToApp());
        EXPECT_EQ(c.calls, world.calls);
    }
}

} // namespace
