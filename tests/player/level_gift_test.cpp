// Level-up, level gifts, task values and the experience bonuses.
#include "tests/player/feature_test_util.h"

namespace {

using namespace playertest;

class LevelGift : public FeatureCore {
protected:
    void SetUp() override
    {
        FeatureCore::SetUp();
        Enter();
        me = SGetMe();
        // The open maximum is 3, and double experience needs level 10.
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
    // Arguments are (value, index), and the raised event shows them in that order. The repeated 30
    // at index 7 raises nothing, and indexes 0 and 513 are not stored; 512 is.
    task.SetTaskVal(7, 30);
    task.SetTaskVal(7, 30);
    task.SetTaskVal(-2, 512);
    task.SetTaskVal(1, 0);
    task.SetTaskVal(1, 513);
    EXPECT_EQ((std::vector<std::string>{"OnTaskEvent.OnTaskValChg 30 7", "OnTaskEvent.OnTaskValChg 512 -2"}), Raised());
    EXPECT_EQ(7, task.GetTaskVal(30));
    EXPECT_EQ(-2, task.GetTaskVal(512));
    EXPECT_EQ(0, task.GetTaskVal(0));
    EXPECT_EQ(0, task.GetTaskVal(513));
}

TEST_F(LevelGift, LevelUpNeedsTheExperienceAndARoomBelowTheOpenMaximum)
{
    world.level = 2;
    // For level 2 the need is read from row 1: high word 1 shifted by 32 plus low word 500, giving
    // 4294967796.
    EXPECT_EQ((uint64_t{1} << 32) + 500, me->GetCurLvExp());
    me->Exp = (uint64_t{1} << 32) + 499;
    EXPECT_TRUE(me->IsBelowMaxLevel());
    // One experience point short, CanLevelUp is false and ReqLevelUp sends nothing.
    EXPECT_FALSE(me->CanLevelUp());
    me->ReqLevelUp();
    EXPECT_TRUE(TakeRequests().empty());

    me->Exp = (uint64_t{1} << 32) + 500;   // exactly enough
    me->ReqLevelUp();
    ASSERT_EQ(std::vector<std::string>{"ReqLvUp"}, TakeRequests());
    EXPECT_EQ(Expected("ReqLvUp"), sentFrames[0]);

    world.level = 3;                        // at the open maximum, a row for 4 exists
    // Even with every bit of experience set, level 3 stays refused, because the level is not below
    // the open maximum of 3.
    me->Exp = UINT64_MAX;
    EXPECT_FALSE(me->CanLevelUp());
    me->ReqLevelUp();
    EXPECT_TRUE(TakeRequests().empty());

    UsePlayerCfg("[PlayerCommonVar]\r\nplayer_open_max_level=10\r\n");
    world.level = 4;                        // no row for level 5
    EXPECT_FALSE(me->IsBelowMaxLevel());
    // GetMaxLv is the smaller of the open maximum and the last row: min(10, 4) = 4, where earlier
    // it was min(3, 4) = 3.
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
    // Config without player_open_max_level gives -1.
    EXPECT_EQ(-1, me->GetMaxLv());

    // Arguments are (level, slot). Level 1 has slots 0 and 4 set, while level 0, level 9, slot 5
    // and slot -1 all read 0.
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
    // The icon is added with -1 seconds once the level reaches an untaken row (30). At 31 it is
    // not added again, because LvGiftAppShown is already 1. Back at 25 it is removed, and at 5
    // nothing changes.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.level);
        world.calls.clear();
        world.level = s.level;
        me->RefreshLvGiftApp();
        EXPECT_EQ(s.calls, world.calls);
        EXPECT_EQ(s.shown, me->LvGiftAppShown);
    }
}

TEST_F(LevelGift, GiftRequestsSkipTakenRows)
{
    UseLvGiftLevels({10, 20, 30});
    // Bit 0 marks row 0, level 10, as taken. Only an untaken level that has a row is requested,
    // with the level as its one int.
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
    // -1 sets all 32 bits.
    me->GetTask().SetTaskVal(-1, kTaskValLvGifts);   // rows 0..31 taken
    EXPECT_TRUE(me->IsLvUPGiftGained(32));
    EXPECT_TRUE(me->IsLvUPGiftGained(33));
    me->ReqLvUpGift(33);
    EXPECT_TRUE(TakeRequests().empty());
    world.level = 40;
    me->RefreshLvGiftApp();
    EXPECT_TRUE(world.calls.empty());
    // Clearing only bit 31 leaves row 31, level 32, untaken; at level 40 that makes the icon
    // appear.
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
    // The double-experience time reads 0 below player_double_lv (10); the tribble time has no such
    // gate.
    EXPECT_EQ(0, me->GetDoubleExpTime());
    EXPECT_EQ(900, me->GetTribbleExpTime());   // a missing entry reads -1
    world.level = 10;
    EXPECT_EQ(600, me->GetDoubleExpTime());

    ClearRaised();
    me->ProcessHistroy(-15);
    // -15 is raised as 4294967281, that is 2^32 - 15, while the display text shows the value
    // divided by 10.
    EXPECT_EQ(std::vector<std::string>{"OnPlayerEvent.HistroyChged 4294967281"}, Raised());
    EXPECT_STREQ("-1.500000", me->GetDisplyHistroy());

    ClearRaised();
    // With a second argument of 1 the score stays 0; with 0 it becomes 40 and raises the old and
    // new values.
    me->GetBattleMan().ChgGiftScore(40, 1);
    EXPECT_EQ(0, me->GetBattleMan().GiftScore);
    me->GetBattleMan().ChgGiftScore(40, 0);
    EXPECT_EQ(40, me->GetBattleMan().GiftScore);
    EXPECT_EQ(std::vector<std::string>{"OnPlayerEvent.BattleScoreChged 0 40"}, Raised());
}

} // namespace
