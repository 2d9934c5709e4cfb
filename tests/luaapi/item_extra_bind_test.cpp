// The compound list, ground objects, armour-set rows and armour-set states
// as the scripts reach them through client_all: the failure values of the
// compound list with and without a local player, the effect name a ground
// object keeps (63 characters, nil leaving it), the armour-set view pushed
// under the scripts' class name, and the state record's variables.
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "config/item_improve_tables.h"
#include "item/armorset_monitor.h"
#include "luaapi/client_all.h"
#include "luaapi/item_bind.h"
#include "tests/config/table_fixture.h"
#include "tests/logic/item/compound_fixture.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/script/script_test_util.h"
#include "tolua++.h"
#include "world/obj/obj_set.h"

namespace {

class CompoundBind : public cmptest::CompoundWorld {
protected:
    void SetUp() override
    {
        CompoundWorld::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(client_all_open(L()), 1);
    }
    std::string Eval(const std::string& text) { return zkluaapi_test::EvalOn(L(), text); }
};

// Every method at a listed position, past the end, before the start, and
// with no local player although the list still holds its rows.
TEST_F(CompoundBind, PositionsAndTheMissingPlayer)
{
    Shop({{1, 7, 3, 0}, {2, 8, 4, 1}});
    SClientCompound* rules = Compound().FilterRules();
    ASSERT_EQ(rules->GetNum(), 2);
    tolua_pushusertype(L(), rules, "SClientCompound");
    lua_setglobal(L(), "list");
    const std::string calls =
        "local function row(p) local m = list:GetMaterial(p, 0) local r = list:GetResult(p) return "
        "list:GetRuleIdx(p), r and 'item' or 'nil', list:GetResultNum(p), list:GetMaterialNum(p), "
        "m and m:GetItemCount() or 'nil', list:GetMaterial(p, list:GetMaterialNum(p)), list:GetMoneyVal(p, 99), "
        "list:GetRuleDesc(p), list:IsImportantRule(p), list:IsRusultBind(p), list:GetRuleSubType(p), "
        "list:GetFatigueCost(p), list:GetProfencyGain(p), list:GetGainCond(p), list:GetGainCondParam(p), "
        "list:GetRuleTag(p), list:GetExcLifeSkillLv(p), list:GetLifeSkillId(p), list:GetRuleTipDesc(p), "
        "list:GetTipsBriefDesc(p), list:GetTipsDetailDesc(p), list:GetTipsOtherDesc(p) end ";
    const struct {
        const char* position;
        const char* want;
    } cases[] = {
        // Cells the rule leaves empty read -1, unsigned where the result is.
        {"0", "0|nil|-1|2|2|nil|7|rule1|4294967295|4294967295|11|3|-1|0|-1|tag1|-1|-1||||"},
        {"1", "1|nil|-1|1|1|nil|8|rule2|4294967295|4294967295|12|4|-1|0|-1|tag2|-1|-1||||"},
        {"2", "-1|nil|0|0|nil|nil|0||0|0|-1|0|0|0|0||0|0||||"},
        {"-1", "-1|nil|0|0|nil|nil|0||0|0|-1|0|0|0|0||0|0||||"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(calls + "return row(" + c.position + ")"), c.want) << c.position;
    EXPECT_EQ(Eval("return list:GetNum(), list:GetRuleIdx(list:GetNum())"), "2|-1");

    // Without a local player every method gives its failure value.
    SPlayer* me = SGetMe();
    const uint32_t id = me->Id;
    me->Id = 0;
    EXPECT_EQ(Eval(calls + "return row(0)"), "0|nil|0|0|nil|nil|0||0|0|-1|0|0|0|0||0|0||||");
    me->Id = id;
}

// A script state with client_all opened, for records that need no world.
class PackageBind : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(client_all_open(fx.L()), 1); }
    void Publish(void* object, const char* type, const char* name)
    {
        tolua_pushusertype(fx.L(), object, type);
        lua_setglobal(fx.L(), name);
    }
    std::string Eval(const std::string& text) { return zkluaapi_test::EvalOn(fx.L(), text); }

    zkscript_test::EnvFixture fx;
};

// A ground object without a scene node, its effect name cut at 63
// characters and kept when the script passes nil.
TEST_F(PackageBind, GroundObjectEffectNameAndSceneNode)
{
    SObj obj;
    obj.type = 2;
    obj.id = 0xFFFFFFF0u;
    obj.color = 4;
    std::snprintf(obj.name, sizeof obj.name, "%s", "Gold");
    Publish(&obj, "SObj", "obj");
    EXPECT_EQ(Eval("return obj:GetName(), obj:GetID(), obj:GetColor(), obj:GetType(), "
                                       "obj:CanPick(), obj:GetSceneNodeId()"),
              "Gold|4294967280|4|2|0|4294967295");
    obj.body.m_nHandle = 12;
    EXPECT_EQ(Eval("return obj:GetSceneNodeId()"), "12");

    const std::string seventy(70, 'e');
    EXPECT_EQ(Eval("obj:CastEF('" + seventy + "')"), "");
    EXPECT_EQ(std::string(obj.landingEffect), std::string(63, 'e'));
    EXPECT_EQ(obj.landingEffect[63], '\0');
    EXPECT_EQ(Eval("obj:CastEF(nil)"), "");
    EXPECT_EQ(std::string(obj.landingEffect), std::string(63, 'e'));
    EXPECT_EQ(Eval("obj:CastEF('glow')"), "");
    EXPECT_STREQ(obj.landingEffect, "glow");
    EXPECT_EQ(Eval("obj:CastEF('')"), "");
    EXPECT_STREQ(obj.landingEffect, "");
}

// The item manager's view of one armour-set row, read under the scripts'
// class name; an empty view answers "" and 0.
TEST_F(PackageBind, ArmorsetRowViewAndEmptyView)
{
    cfgtest::Row set{{kArmorsetId, "1"},
                     {kArmorsetNameCol, "Valley Guard"},
                     {kArmorsetDesc, "worn in the valley"},
                     {kArmorsetEfidDesc1, "one worn"},
                     {kArmorsetEfidDesc1 + 1, "two worn"},
                     {kArmorsetEfidDesc1 + 10, "all worn"},
                     {kArmorsetEfidCount1, "20"},
                     {kArmorsetEfidCount1 + 1, "30"},
                     {kArmorsetEfidCount1 + 2, "-5"},
                     {kArmorsetEfidCount1 + 10, "40"}};
    for (int32_t j = 0; j < 3; ++j)
        set[kArmorsetPart0CateId + j] = std::to_string(5 + j);
    const auto table = cfgtest::ParseRows(gArmorsetCfgCreator, {set});
    ASSERT_NE(table, nullptr);
    const auto* sets = dynamic_cast<const SArmorsetCfgs*>(table.get());
    ASSERT_NE(sets, nullptr);
    SArmorsetView view;
    ASSERT_TRUE(sets->GetArmorset(1, &view));

    Publish(zk_luaitem::AsQueryer(&view), "SArmorsetQueryer", "set");
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"set:IsValid(), set:GetArmorName(), set:GetDesc(), set:GetTotalPartsNum()",
         "1|Valley Guard|worn in the valley|3"},
        // The text for w - 1 worn counts from 0, the status for w from 1.
        {"set:GetAttrDesc(0), set:GetCountStatusId(1)", "one worn|20"},
        {"set:GetAttrDesc(1), set:GetCountStatusId(2)", "two worn|30"},
        {"set:GetAttrDesc(10), set:GetCountStatusId(11)", "all worn|40"},
        {"set:GetCountStatusId(3)", "0"},
        {"set:GetAttrDesc(11), set:GetAttrDesc(-1), set:GetCountStatusId(0), set:GetCountStatusId(12)", "||0|0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(std::string("return ") + c.code), c.want) << c.code;

    view = SArmorsetView{};
    EXPECT_EQ(Eval("return set:IsValid(), set:GetArmorName(), set:GetDesc(), "
                                       "set:GetTotalPartsNum(), set:GetAttrDesc(1), set:GetCountStatusId(1)"),
              "0|||0||0");
}

// The state record, const as the item list and the viewer hand it out: its
// variables convert like their kinds, a script's assignment changes only
// that record, and parts outside 0 to 10 read 0.
TEST_F(PackageBind, ArmorsetStateVariablesAndParts)
{
    SArmorSetState state;
    state.ArmorID = 3;
    state.ActivedCount = 2;
    state.parts[0] = 1;
    state.parts[10] = 1;
    Publish(&state, "const SArmorSetState", "st");
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return st.ArmorID, st.ActivedCount", "3|2"},
        {"return st:IsPartActivated(0), st:IsPartActivated(1), st:IsPartActivated(10), st:IsPartActivated(11), "
         "st:IsPartActivated(-1)",
         "1|0|1|0|0"},
        {"st.ArmorID = -1 st.ActivedCount = 7.9 return st.ArmorID, st.ActivedCount", "4294967295|7"},
        {"st.ActivedCount = 'x'", "ERROR: invalid type in variable assignment.\n     value is 'string'; 'number' expected."},
        {"st.ArmorID = {}", "ERROR: invalid type in variable assignment.\n     value is 'table'; 'number' expected."},
        {"return SArmorSetState.IsPartActivated(nil, 0)", "ERROR: invalid 'self' in function 'IsPartActivated'"},
    };
    for (const auto& c : cases) {
        const std::string got = Eval(c.code);
        EXPECT_EQ(got.substr(0, std::string(c.want).size()), c.want) << c.code;
    }
    EXPECT_EQ(state.ArmorID, 0xFFFFFFFFu);
    EXPECT_EQ(state.ActivedCount, 7);
}

} // namespace
