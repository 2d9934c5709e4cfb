// The life-skill resource, votes, the wedding choice and the function
// switches of the local player.
#include <climits>

#include "config/player_feature_tables.h"
#include "player/func_switch.h"
#include "tests/logic/player/request_log.h"

namespace {

using namespace playertest;
using Events = std::vector<std::string>;

// Records each flag and guide call as a line of text, such as "flag 0=1" or "guide=0", so a test
// can compare the exact calls made in order.
class FakeFlags final : public IFuncSwitchFlags {
public:
    std::vector<std::string> log;
    void SetFuncFlag(int32_t flag, int32_t enable) override
    {
        log.push_back("flag " + std::to_string(flag) + "=" + std::to_string(enable));
    }
    void SetGuideAllowed(int32_t enable) override { log.push_back("guide=" + std::to_string(enable)); }
};

// One resource NPC, id 500 at pool index 3.
class FakeWorld final : public ILifePlantWorld {
public:
    bool avatar = true, inMap = true;
    int32_t state = 0, life = 40;
    // Only id 500 resolves, to pool index 3; any other id gives -1, which is how opening id 501
    // finds no NPC.
    int32_t FindNpcByID(int32_t npcId) const override { return npcId == 500 ? 3 : -1; }
    bool HasAvatar() const override { return avatar; }
    // The resource counts as in the map only while inMap is set and both the id and the index
    // match the one NPC.
    bool IsResourceInMap(int32_t npcId, int32_t npcIndex) const override
    {
        return inMap && npcId == 500 && npcIndex == 3;
    }
    int32_t GetNpcStateWord(int32_t) const override { return state; }
    int32_t GetNpcLife(int32_t) const override { return life; }
    // Only keys whose first value is 7 have an icon; that is the first harvest item of the
    // installed resource row ("7,8").
    const char* GetItemIcon(const int32_t keys[4]) const override { return keys[0] == 7 ? "icon7" : nullptr; }
};

class FuncSwitchTest : public PlayerRequests {
protected:
    // The base setup runs first, then both hooks are installed before Enter(); TearDown removes
    // them before the base teardown.
    void SetUp() override
    {
        PlayerRequests::SetUp();
        SSetFuncSwitchFlags(&flags);
        SSetLifePlantWorld(&world);
        Enter();
    }
    void TearDown() override
    {
        SSetFuncSwitchFlags(nullptr);
        SSetLifePlantWorld(nullptr);
        PlayerRequests::TearDown();
    }
    // Function-switch rows for ids 1..rows.
    void InstallSwitches(int rows)
    {
        std::vector<cfgtest::Row> r;
        for (int i = 1; i <= rows; ++i)
            r.push_back({{0, std::to_string(i)}, {1, "f"}, {2, "1"}});
        ASSERT_TRUE(InstallTable(&SGetClientCfgList().m_fixed[SCfgSlotOf("FuncSwitch")], gFuncSwitchCfgCreator,
                                 cfgtest::TabText(gFuncSwitchCfgCreator, r)));
    }
    // Resource 1: lifetime 100, safe 20, free 10, max harvest 9, level 4.
    void InstallResources()
    {
        // Columns 0, 1, 2, 3, 4, 5, 8 and 10 hold the id, name, lifetime, safe, free, max harvest,
        // level and harvest items; the other columns are left unset.
        const std::vector<cfgtest::Row> rows = {
            {{0, "1"}, {1, "Herb"}, {2, "100"}, {3, "20"}, {4, "10"}, {5, "9"}, {8, "4"}, {10, "7,8"}},
        };
        ASSERT_TRUE(InstallTable(&SGetClientCfgList().m_fixed[SCfgSlotOf("lifeskillsource")], gLifeResSetCreator,
                                 cfgtest::TabText(gLifeResSetCreator, rows)));
    }
    SPlayerLifePlant& Plant() { return SGetMe()->GetLifePlant(); }

    FakeFlags flags;
    FakeWorld world;
};

TEST_F(FuncSwitchTest, SwitchesSetTheirFlagAndTellTheScriptsByName)
{
    InstallSwitches(36);
    ASSERT_EQ(SCfgGetRowCount(SGetFixedCfg(SCfgSlotOf("FuncSwitch"))), 36);
    core->GetScriptEnv()->SetGlobalModiMode(true);
    // The hook logs each argument's type and value and the argument count, so "UI number 16 1 2"
    // means two numeric arguments reached the script.
    ASSERT_TRUE(Lua("GMConroller = { SetUIShowInterface = function(a, b) "
        "events[#events + 1] = 'UI ' .. type(a) .. ' ' .. a .. ' ' .. b .. ' ' .. select('#', a, b) end }"));
    // Ids 15 and 1 reach the scripts without a flag, and ids outside 1..36 (the installed rows)
    // reach neither the flags nor the scripts.
    struct Case {
        int32_t funcId, enable;
        const char* flag;   // null: none
        bool scripts;
    } cases[] = {
        {16, 1, "flag 0=1", true}, {35, 0, "flag 19=0", true}, {36, 0, "guide=0", true},
        {15, 1, nullptr, true},    {1, 7, nullptr, true},      {37, 1, nullptr, false},
        {40, 1, nullptr, false},   {0, 1, nullptr, false},     {-1, 1, nullptr, false},
        {INT_MIN, INT_MIN, nullptr, false},
    };
    for (const Case& c : cases) {
        flags.log.clear();
        ClearRaised();
        SPlayerFuncSwitch::NotifyFuncEnable(c.funcId, c.enable);
        // Streaming the id names the failing case.
        EXPECT_EQ(flags.log, c.flag ? Events{c.flag} : Events{}) << c.funcId;
        const Events expected = c.scripts ? Events{"UI number " + std::to_string(c.funcId) + " " +
                                                   std::to_string(c.enable) + " 2"}
                                          : Events{};
        EXPECT_EQ(Raised(), expected) << c.funcId;
    }
}

TEST_F(FuncSwitchTest, SwitchesWithoutTheScriptSideStillSetFlags)
{
    InstallSwitches(36);
    core->GetScriptEnv()->SetGlobalModiMode(true);
    // First the script table is missing, then its entry is not a function; in both cases the flag
    // is still set.
    Lua("GMConroller = nil");
    SPlayerFuncSwitch::NotifyFuncEnable(36, 1);
    Lua("GMConroller = { SetUIShowInterface = 5 }");
    SPlayerFuncSwitch::NotifyFuncEnable(20, 1);
    EXPECT_EQ(flags.log, (Events{"guide=1", "flag 4=1"}));
    // No value may be left on the Lua stack after either failed script call.
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(FuncSwitchTest, VoteStatesAndRequests)
{
    SPlayerVote& vote = SGetMe()->GetVote();
    // With nothing voted, kinds 1 and -1 give 1 and kind 0 gives 0.
    EXPECT_EQ(vote.GetVoteState(1, 5), 1);
    EXPECT_EQ(vote.GetVoteState(-1, 5), 1);
    EXPECT_EQ(vote.GetVoteState(0, 5), 0);
    vote.Voted.push_back(5);
    EXPECT_EQ(vote.GetVoteState(0, 6), 1);   // the one vote is used
    SPlayerVote::Vote(0, 5);
    // 4000000000 is above the 32-bit signed range, so it is logged as an unsigned argument
    // ("u4000000000").
    SPlayerVote::CancelVote(2, 4000000000u);
    SPlayerMarriageCooper::ReqCloseWeddingChoose();
    SPlayerLifePlant::ReqHarvest();
    EXPECT_EQ(Sent(), (Events{"Vote i0 u5", "CancelVote i2 u4000000000", "ReqCloseWed", "ReqHarvst"}));
    // A new entry forgets the votes.
    Send(EnterGame(78, "Other"));
    SGetMe()->Init(0, 77, "Hero", nullptr);
    EXPECT_TRUE(SGetMe()->GetVote().Voted.empty());
}

TEST_F(FuncSwitchTest, OpeningAResourceNeedsItsNpc)
{
    InstallResources();
    ClearRaised();
    // An unknown NPC id raises no event, and the id, name and icon stay empty.
    Plant().Open(501, 1, "Someone", 0);
    EXPECT_TRUE(Raised().empty());
    EXPECT_EQ(Plant().ResId, 0);
    EXPECT_STREQ(Plant().GetName(), "");
    EXPECT_STREQ(Plant().GetIcon(), "");

    // The 21-character owner name is cut to 16, and the -1 passed last reads back from
    // HasHarvest() as 0xFFFFFFFF.
    Plant().Open(500, 1, "A name of twenty char", 5, -1);
    EXPECT_EQ(Raised(), Events{"OnPlayerEvent.OnLifePlantOpen"});
    EXPECT_STREQ(Plant().GetOwnerName(), "A name of twenty");   // 16 characters kept
    EXPECT_STREQ(Plant().GetName(), "Herb");
    EXPECT_STREQ(Plant().GetIcon(), "icon7");
    EXPECT_EQ(Plant().HasHarvest(), 0xFFFFFFFFu);
    EXPECT_EQ(Plant().NeedLifeSkillLv(), 4);
    EXPECT_EQ(Plant().HarvestItem[1], 8);
    EXPECT_EQ(Plant().HarvestItem[2], 0);   // missing numbers read 0
    EXPECT_EQ(Plant().ResNpcIndex, 3);
}

TEST_F(FuncSwitchTest, ResourceValuesNeedItInTheAvatarsMap)
{
    InstallResources();
    Plant().Open(500, 1, "Owner", 5);
    // With 5 passed to Open() plus 10 elapsed seconds, 15 is taken off the time.
    plat::AdvanceTestClock(10500);   // 10 whole seconds
    EXPECT_EQ(Plant().GetTime(), 100 - 15);   // state word 0: the lifetime only
    world.state = 2;
    // Under state 2 the base is 130, which equals lifetime 100 + safe 20 + free 10 from the
    // installed row.
    EXPECT_EQ(Plant().GetTime(), 130 - 15);
    EXPECT_EQ(Plant().GetState(), 2);
    // The current value is the NPC's life (40) from the world, and the total is the row's max
    // harvest (9).
    EXPECT_EQ(Plant().GetCurVal(), 40);
    EXPECT_EQ(Plant().GetTotalVal(), 9);
    EXPECT_EQ(SPlayerLifePlant::CanHarvest(), 1);

    // Outside the avatar's map, state and values read 0, but the time still counts down from the
    // lifetime.
    world.inMap = false;
    EXPECT_EQ(Plant().GetState(), 0);
    EXPECT_EQ(Plant().GetCurVal(), 0);
    EXPECT_EQ(Plant().GetTotalVal(), 0);
    EXPECT_EQ(Plant().GetTime(), 100 - 15);
    world.avatar = false;
    EXPECT_EQ(SPlayerLifePlant::CanHarvest(), 0);

    // A long-lived resource opened late counts past its end without wrapping.
    Plant().Elapsed = INT_MAX;
    // Only the sign is checked: the result must be below zero.
    EXPECT_LT(Plant().GetTime(), 0);
}

} // namespace
