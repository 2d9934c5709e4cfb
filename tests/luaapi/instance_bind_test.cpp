// The local player's instance choice dialog and instance sweep as the
// scripts reach them through client_all (Me:GetInstanceChoicer() and
// Me:GetInstanceClean()): script numbers at the binding, the sweep checks in
// their order, costs past 32 bits, the finishing cost, and the start request
// as the independent protocol peer reads it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "luaapi/client_all.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/map/instance_clean_fixture.h"
#include "tests/support/test_support.h"

namespace {

using insttest::kCleanCfg;

class InstanceBind : public insttest::InstanceClean {
protected:
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }
    void SetUp() override
    {
        InstanceClean::SetUp();
        ASSERT_TRUE(Lua("clean = Me:GetInstanceClean() choicer = Me:GetInstanceChoicer()"));
    }
    std::string Eval(const std::string& code) { return zkluaapi_test::EvalOn(L(), code); }
    // A player who can sweep map 1 at level 0 twice for gold.
    void Ready()
    {
        inst.level = 10;
        me->SetPoint(1, 50);
        me->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, 200);
        me->m_Fatigue.Fatigue = 6;
        inst.freeSlots = 4;
    }
};

TEST_F(InstanceBind, SweepChecksInTheirOrder)
{
    // Each step mends what the one before reported.
    ShortOfEverything();
    ASSERT_TRUE(Lua("clean:OnSyncInstCleanAll(1, 0, 0, 1, 0, 0, 0)"));
    int32_t items = 3;  // more used items than runs
    struct Step {
        const char* mend;
        std::function<void()> apply;
        const char* code;
    };
    const Step steps[] = {
        {"nothing", [] {}, "1"},
        {"one used item", [&] { items = 1; }, "13"},
        {"outside an instance", [&] { inst.map.instanceCate = false; }, "2"},
        {"the sweep stopped", [&] { ASSERT_TRUE(Lua("clean:OnInstCleanStop(0)")); }, "4"},
        {"the level", [&] { inst.level = 10; }, "5"},
        {"the fight value", [&] { me->SetPoint(1, 50); }, "6"},
        {"the gold", [&] { me->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, 200); }, "8"},
        {"the fatigue", [&] { me->m_Fatigue.Fatigue = 6; }, "9"},
        {"the entries", [&] { me->GetInstanceChoicer().SetEnterTimes({1, 0}, 8); }, "10"},
        {"the item", [&] { bag.items[{7, 8, 9}] = 1; }, "11"},
        {"the bag", [&] { inst.freeSlots = 4; }, "0"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.mend);
        s.apply();
        EXPECT_EQ(Eval("return clean:ChkInstClean(1, 0, 0, 2, " + std::to_string(items) + ")"), s.code);
    }
}

TEST_F(InstanceBind, CostsPastThirtyOneBitsAreRefused)
{
    inst.level = 100;
    me->SetPoint(1, 1000);
    me->GetItemList().SetBoxMoney(SPlayerItemList::kBagBox, 2000000000);
    me->Attr[kAttrIB] = 2000000000;
    me->m_Fatigue.Fatigue = INT32_MAX;
    inst.freeSlots = INT32_MAX;
    inst.minLv[{1, 1}] = 0;
    inst.fatigueCost[{5, 0}] = 1 << 30;
    me->GetInstanceChoicer().SetEnterTimes({5, 0}, INT32_MIN);
    struct Case {
        const char* call;
        const char* code;
    } cases[] = {
        // 3 x 2e9 gold; 32 bits would wrap it below what the player holds.
        {"ChkInstClean(1, 1, 0, 3, 0)", "6"},
        // 3e8 x 10 IB.
        {"ChkInstClean(1, 0, 1, 300000000, 0)", "7"},
        // 4 x 2^30 fatigue.
        {"ChkInstClean(5, 0, 0, 4, 0)", "8"},
        // A count past the integer range reaches the check as a negative one.
        {"ChkInstClean(5, 0, 0, 2^31, 0)", "1"},
        {"ChkInstClean(5, 0, 0, 2^32 + 4, 0)", "8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("return clean:") + c.call), c.code) << c.call;
}

TEST_F(InstanceBind, FinishingCostAndTheSweepState)
{
    UsePlayerCfg("[PlayerInstClean]\r\ninstclean_fsh_minute_cost=10\r\n");
    // Two runs of 60 s that began 59 s ago: 61 s left, two minutes at 10 / 10.
    const int64_t begin = int64_t{SSvrUnixTimeStamp()} - 59;
    ASSERT_TRUE(Lua(("clean:OnSyncInstCleanAll(1, 0, 0, 2, 0, " + std::to_string(begin) + ", 7)").c_str()));
    struct Case {
        const char* code;
        std::string want;
    } cases[] = {
        {"return clean:CalcInstCleanResidueTime()", "61"},
        {"return clean:CalcSpeedFshCleanNeedItemCnt(), clean:CalcSpeedFshCleanNeedIB()", "2|2"},
        {"return clean:IsInstCleaning(), clean:GetCurCleanMapId(), clean:GetCurCleanCnt()", "1|1|2"},
        {"return clean:GetCleanBeginTime()", std::to_string(begin)},
        {"clean:OnInstCleanStop(3) return clean:IsInstCleaning(), clean:GetCurCleanLv(), clean:GetCurCleanType()",
         "0|-1|-1"},
        {"return clean:CalcInstCleanResidueTime()", "0"},
        {"return clean:GetInstCleanMemAddExpPro(3), clean:GetInstCleanMemAddExpPro(-1)", "0|0"},
        // The choicer's defaults and the setting read as an unsigned number.
        {"return choicer:SelMode(1), choicer:SelMode(), choicer:GetCurSelMode(), choicer:SelMode(2)", "1|1|0|0"},
        {"return choicer:GetAvalbleTimes(2, 0), choicer:IterGetRelatedTask()", "0|0"},
        {"return choicer:GetChooseTime()", "4294967295"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
}

TEST_F(InstanceBind, TheStartRequestAsThePeerReadsIt)
{
    Ready();
    TakeRequests();
    ASSERT_TRUE(Lua("clean:ReqStartInstClean(1, 0, 0, 2, 0)"));
    // A refused sweep sends nothing.
    ASSERT_TRUE(Lua("clean:ReqStartInstClean(1, 0, 0, 3, 0)"));
    ASSERT_EQ(TakeRequests(), std::vector<std::string>{"ReqStartInstClean"});
    std::string input;
    for (const auto& f : sentFrames)
        input += zktest::ToHex(f.data(), f.size()) + "\n";
    const zktest::CommandResult peer = zktest::RunTool("game_wire.py", {"decode-request"}, input);
    ASSERT_EQ(peer.exitCode, 0);
    EXPECT_EQ(zktest::Lines(peer.out), std::vector<std::string>{"ok ReqStartInstClean u1 i0 i0 i2 i0"});
}

} // namespace
