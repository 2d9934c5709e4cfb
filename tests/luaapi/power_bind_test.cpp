// The powers as the scripts reach them through client_all: the local
// player's list and the viewer pushed as the player object hands them out,
// the power module's table questions with their defaults, the display
// product that wraps instead of overflowing, and the client messages 22 the
// requests send, read back by the power codec in tools/.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "item/player_power.h"
#include "item/power_mgr.h"
#include "luaapi/client_all.h"
#include "tests/logic/item/player_power_fixture.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/support/test_support.h"
#include "tolua++.h"

namespace {

using powertest::Bytes;
using powertest::SyncState;
using powertest::ViewState;

class PowerBind : public powertest::PowerCore {
protected:
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }

    void SetUp() override
    {
        PowerCore::SetUp();
        if (HasFatalFailure())
            return;
        Publish(&list(), "SPlayerPowerList", "list");
        Publish(&viewer(), "SPlayerPowerViewer", "viewer");
        Publish(&mgr, "SPowerMgr", "mgr");
    }
    void Publish(void* object, const char* type, const char* name)
    {
        tolua_pushusertype(L(), object, type);
        lua_setglobal(L(), name);
    }
    std::string Eval(const std::string& text) { return zkluaapi_test::EvalOn(L(), text); }
    void Sync(const SyncState& s)
    {
        const Bytes m = powertest::SyncMsg(s);
        ASSERT_TRUE(list().OnSync(m.data(), static_cast<uint32_t>(m.size())));
    }
    // The client messages sent since the last call, as the codec reads them.
    std::vector<std::string> Decoded()
    {
        std::string input;
        for (const Bytes& m : Sent())
            input += zktest::ToHex(std::string(m.begin(), m.end())) + "\n";
        if (input.empty())
            return {};
        const zktest::CommandResult r = zktest::RunTool("power_codec.py", {"decode"}, input);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return zktest::Lines(r.out);
    }

    SPowerMgr mgr;
};

struct Case {
    const char* lua;
    const char* result;
};

TEST_F(PowerBind, ListReadsAndItsEdges)
{
    SyncState s;
    s.enable = 1;
    s.physical = 50;
    s.fragments = 100;
    s.rouses = 2;
    s.exStore = {3, 1};
    s.powers = {{1, 0, 2, 4000000000u, powertest::kTplPlain, 7}, {0, 3, 1, 12, powertest::kTplGroupA, 0}};
    Sync(s);
    const Case cases[] = {
        {"return list:GetRoomValidSize(0), list:GetRoomValidSize(1), list:GetRoomValidSize(4), "
         "list:GetRoomValidSize(-1)",
         "5|8|-1|-1"},
        // The id read back unsigned, the experience plus the template's
        // devour experience.
        {"local p = list:SearchID(4000000000) return p:GetID(), p:GetTemplateID(), p:GetLevel(), p:GetExp(), "
         "p:GetTotalDevourExp()",
         "4000000000|1|2|7|107"},
        {"return list:FindPowerByPos(0, 3):GetID(), list:FindPowerByPos(0, 4), list:SearchID(5)", "12|nil|nil"},
        {"return list:FindPowerByPos(7, 0), list:FindPowerByPos(0, -1)", "nil|nil"},
        {"return list:GetPowerFragmentCnt(), list:GetPowerCurRouseCnt(), list:GetCurWingerPhysical()", "100|2|50"},
        {"return list:GetPowerAttrModulus(0), list:GetPowerAttrModulus(2), list:GetPowerAttrModulus(4)", "100|12|100"},
        {"return list:GetOfferNpcCost(-1), list:CanPowerNpcOffer(5), list:CanPowerNpcOffer(-1)", "-1|0|0"},
        {"return list:GetExStorePowerCnt(), list:BeginExStoreIter(), list:NextExStoreIter(), list:NextExStoreIter()",
         "2|3|1|0"},
        {"return list:GetWingerLevel(), list:IsSystemEnable(), list:IsWingerVisible()", "1|1|0"},
        // Section 1 (the wing level) key power_max_physical.
        {"return list:GetMaxWingerPhysical()", "80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.lua), c.result) << c.lua;

    // The stored strength shows only while the power system is enabled.
    s.enable = 0;
    Sync(s);
    EXPECT_EQ(Eval("return list:GetCurWingerPhysical(), list:IsSystemEnable()"), "0|0");
}

TEST_F(PowerBind, RequestsSendMessage22AsTheServerReadsIt)
{
    SyncState s;
    s.visible = 1;
    s.open[2] = 8;
    s.powers = {{0, 0, 1, 21, powertest::kTplPlain, 0}, {0, 1, 1, 22, powertest::kTplPlain, 0},
                {0, 2, 1, 23, powertest::kTplPlain, 0}, {0, 3, 1, 25, powertest::kTplPlain, 0},
                {1, 0, 1, 24, powertest::kTplPlain, 0}};
    Sync(s);
    ClearRaised();
    Sent();
    // The target position left out is "any free position": 255 on the wire.
    ASSERT_EQ(Eval("list:ReqMovePower(0, 0, 2)"), "");
    // The locked ids go along with a bulk devour of room 0 (four powers, two
    // locked), in ascending order; the second argument of ReqLockPower does
    // not enter.
    ASSERT_EQ(Eval("list:ReqLockPower(23, 99) list:ReqLockPower(21) list:ReqAllDevour()"), "");
    // The same visibility as now sends nothing; another one does.
    ASSERT_EQ(Eval("list:ReqChangeWingVisible(1) list:ReqChangeWingVisible(0)"), "");
    EXPECT_EQ(Decoded(), (std::vector<std::string>{R"({"msg": 22, "op": 2, "bytes": [0, 0, 2, 255]})",
                                                   R"({"msg": 22, "op": 10, "ids": [21, 23]})",
                                                   R"({"msg": 22, "op": 14, "bytes": [0]})"}));
    EXPECT_TRUE(Raised().empty());

    // A refused request shows the message of its code and sends nothing:
    // removing a power the player does not have.
    ASSERT_EQ(Eval("list:ReqRmvPower(777)"), "");
    EXPECT_TRUE(Decoded().empty());
    const std::vector<std::string> raised = Raised();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_NE(raised[0].find("m" + std::to_string(SGetPowerErrorMsgId(kPowerErrInvalid))), std::string::npos)
        << raised[0];
}

TEST_F(PowerBind, ViewerShowsOnlyTheEquipmentRooms)
{
    ViewState v;
    v.open[0] = 5;
    v.open[1] = 2;
    v.powers = {{1, 1, 3, 31, powertest::kTplPlain, 9}, {1, 2, 1, 32, powertest::kTplPlain, 0}};
    const Bytes m = powertest::ViewMsg(v);
    ASSERT_TRUE(viewer().OnEquipView(m.data(), static_cast<uint32_t>(m.size())));
    const Case cases[] = {
        {"return viewer:GetSoarPhase(), viewer:GetWingLevel(), viewer:GetWingModel()", "2|3|4"},
        {"return viewer:GetCurPhysical(), viewer:GetMaxPhysical(), viewer:GetFragmentCnt(), viewer:GetPowerScore()",
         "10|20|30|40"},
        {"return viewer:GetRoomValidSize(0), viewer:GetRoomValidSize(1), viewer:GetRoomValidSize(4), "
         "viewer:GetRoomValidSize(-1)",
         "5|2|-1|-1"},
        {"return viewer:FindPowerByPos(1, 1):GetID(), viewer:FindPowerByPos(1, 1):GetLevel()", "31|3"},
        // Room 0 holds no viewed powers whatever its size; a position at or
        // beyond the room's valid size is empty.
        {"return viewer:FindPowerByPos(0, 0), viewer:FindPowerByPos(1, 2), viewer:FindPowerByPos(4, 0)",
         "nil|nil|nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.lua), c.result) << c.lua;
    Sent();
    ASSERT_EQ(Eval("viewer:ReqViewEquip(4000000001)"), "");
    EXPECT_EQ(Decoded(), (std::vector<std::string>{R"({"msg": 22, "op": 15, "value": 4000000001})"}));
}

TEST_F(PowerBind, ModuleTableQuestions)
{
    const Case cases[] = {
        {"return mgr:GetPowerName(1), mgr:GetPowerName(99), mgr:GetPowerAttrCnt()", "P1||5"},
        // A template without a row: the integer default -1 AND the mask is
        // the mask itself.
        {"return mgr:CanPowerExcFunc(3, 12), mgr:CanPowerExcFunc(99, 6), mgr:CanPowerExcFunc(99, -1)",
         "4|6|4294967295"},
        // The shop counts rows from 0, the templates from 1.
        {"return mgr:GetPowerShopTotalCnt(), mgr:GetPowerTempIDByIdxInShop(0), mgr:GetPowerPriceByIdxInShop(0), "
         "mgr:GetPowerPriceByIdxInShop(2), mgr:GetPowerTempIDByIdxInShop(-1)",
         "2|1|50|-1|-1"},
        {"return mgr:GetSoarPhase(1), mgr:GetOriginalModelID(3), mgr:GetPowerDevourExp(2)", "1|33|200"},
        {"return mgr:GetMaxExpByLv(1, 1), mgr:GetMaxExpByLv(1, 6), mgr:GetMaxExpByLv(99, 1)", "10|-1|-1"},
        {"return mgr:GetGlobalWingerRp()", "4294967295"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.lua), c.result) << c.lua;
}

TEST_F(PowerBind, AttributeValueIsTheWrappedProduct)
{
    std::vector<cfgtest::Row> templates = {
        {{kPowerTplId, "1"}, {kPowerTplAttr0Id, "4"}, {kPowerTplAttr0Val, "9"},
         {kPowerTplAttr0Val + 2, "2147483647"}, {kPowerTplAttr0Val + 8, "-3"}, {kPowerTplOriginalExp, "2147483647"}},
        {{kPowerTplId, "2"}, {kPowerTplOriginalExp, "-2147483648"}}};
    ASSERT_TRUE(InstallFixed(SCfgSlotOf("PowerTemplateCfg"), gPowerTemplateCfgCreator, templates));
    const Case cases[] = {
        {"return mgr:GetPowerAttrValue(1, 0), mgr:GetPowerAttrValue(1, 0, 4), mgr:GetPowerAttrValue(1, 0, 0)",
         "9|36|0"},
        {"return mgr:GetPowerAttrValue(1, 4, 5), mgr:GetPowerAttrValue(1, 4, -2)", "-15|6"},
        // 2^31 - 1 times 2 is 2^32 - 2: -2 in 32 bits, not a saturated or
        // undefined figure.
        {"return mgr:GetPowerAttrValue(1, 1, 2), mgr:GetPowerAttrValue(1, 1, 3)", "-2|2147483645"},
        {"return mgr:GetPowerAttrValue(1, 5), mgr:GetPowerAttrValue(1, -1, 3), mgr:GetPowerAttrValue(99, 0, 3)",
         "-1|-1|-3"},
        {"return mgr:GetPowerAttrType(1, 0), mgr:GetPowerAttrType(1, 5)", "4|-1"},
        // The experience cap is computed in 64 bits and handed over within
        // the 32-bit range: (2^5 - 1) times the base would not fit.
        {"return mgr:GetMaxExpByLv(1, 1), mgr:GetMaxExpByLv(1, 5), mgr:GetMaxExpByLv(2, 5)",
         "2147483647|2147483647|-2147483648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.lua), c.result) << c.lua;
}

}  // namespace
