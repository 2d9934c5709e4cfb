// The item module and the welfare house as the scripts reach them through
// client_all: the one description item every description call rebuilds,
// the compared attributes, the attribute rules at and beyond their tables,
// the arguments the binding reorders or ignores, and the welfare requests
// as they go over the wire.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "item/item_mgr.h"
#include "item/welfare_house.h"
#include "luaapi/client_all.h"
#include "tests/logic/item/treasure_fixture.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tolua++.h"

namespace {

using namespace drawtest;
using Texts = std::vector<std::string>;

struct Case {
    const char* lua;
    const char* result;
};

class ItemMgrBind : public DrawWorld {
protected:
    void SetUp() override
    {
        DrawWorld::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(client_all_open(L()), 1);
        Publish(SGetItemMgr(), "SItemMgr", "ItemMgr");
        Publish(house, "SWelfareHouse", "wh");
        Publish(&Make(kHerb), "SItem", "herb");
        Publish(&Make(kGem), "SItem", "gem");
    }
    void Publish(void* object, const char* type, const char* name)
    {
        tolua_pushusertype(L(), object, type);
        lua_setglobal(L(), name);
    }
    std::string Eval(const std::string& text) { return zkluaapi_test::EvalOn(L(), text); }
    void Check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
            EXPECT_EQ(Eval(c.lua), c.result) << c.lua;
    }
};

TEST_F(ItemMgrBind, DescriptionCallsShareOneItem)
{
    Check({
        {"a = ItemMgr:GetDescItem(1, 1, 0, 0) b = ItemMgr:GetDescItem(1, 3, 0, 0) return tostring(rawequal(a, b))", "true"},
        {"return ItemMgr:GetDescItem(9, 9, 9, 9), ItemMgr:GetDisplyItem(9, 9, 9, 9)", "nil|nil"},
        {"return tostring(rawequal(ItemMgr:GetDescItemByItemIdStr('1,2,0,0'), a))", "true"},
        // Nil passes the string check and is no text, like the empty one.
        {"return ItemMgr:GetDescItemByItemIdStr(''), ItemMgr:GetDescItemByItemIdStr(nil)", "nil|nil"},
        {"return ItemMgr:GetMemGainsItem(3), ItemMgr:GetMemGainsChkItem(-1)", "nil|nil"},
    });
    // The first result now shows the last template asked for.
    ASSERT_EQ(Eval("ItemMgr:GetDescItem(1, 3, 0, 0)"), "");
    EXPECT_EQ(SGetItemMgr()->DescItem().GetDetail(), 3);
    ASSERT_EQ(Eval("return tostring(rawequal(a, ItemMgr:GetDescSuit(1, 1, 0, 0, 9, 0)))"), "true");
    EXPECT_EQ(SGetItemMgr()->DescItem().GetDetail(), 1);
    EXPECT_EQ(SGetItemMgr()->DescItem().fields[kItemFldBind], 1);
}

TEST_F(ItemMgrBind, AttributeRulesAtTheirBounds)
{
    // Names for attribute 0 and for the three entries the name table holds
    // past the 118 attributes.
    ASSERT_TRUE(Strings({{845, "Might"}, {895, "past 118"}, {2141, "past 119"}, {2142, "past 120"}}));
    Check({
        {"return ItemMgr:ItemAttrFeedShowTransName(0)", "Might"},
        {"return ItemMgr:GetEquipPosSubType(16), ItemMgr:GetEquipPosSubType(17), ItemMgr:GetEquipPosSubType(27), "
         "ItemMgr:GetEquipPosSubType(28), ItemMgr:GetEquipPosSubType(30), ItemMgr:GetEquipPosSubType(31)",
         "2|1|1|3|3|2"},
        {"return ItemMgr:GetAppendAttrSubType(1), ItemMgr:GetAppendAttrSubType(2), ItemMgr:GetAppendAttrSubType(119), "
         "ItemMgr:GetAppendAttrSubType(-1)",
         "1|0|0|0"},
        {"return ItemMgr:ItemAttrNeedFeedShow(24), ItemMgr:ItemAttrNeedFeedShow(26), ItemMgr:ItemAttrNeedFeedShow(118)",
         "0|1|0"},
        {"return ItemMgr:ItemAttrIsRangeType(16), ItemMgr:ItemAttrIsRangeType(20), ItemMgr:ItemAttrIsRangeType(25)",
         "1|0|1"},
        // Types past the 118 attributes and below 0 have no name, though the
        // name table runs further.
        {"return ItemMgr:ItemAttrFeedShowTransName(118), ItemMgr:ItemAttrFeedShowTransName(120), "
         "ItemMgr:ItemAttrFeedShowTransName(121), ItemMgr:ItemAttrFeedShowTransName(-1)",
         "|||"},
        {"return ItemMgr:GetItemPartDesc(31), ItemMgr:GetItemPartDesc(-1), type(ItemMgr:GetItemPartDesc(30))",
         "nil|nil|string"},
        {"return ItemMgr:GetResetBatchUpgradeLvNeed(7), ItemMgr:GetItemRenewMethordCost(3), "
         "ItemMgr:GetItemRenewMethordCost(-1)",
         "0|0|0"},
        {"return ItemMgr:GetFeedMethodDesc(5), ItemMgr:GetDescArmorset(0), ItemMgr:GetDescArmorset(-3)", "|nil|nil"},
        {"return ItemMgr:GetGlobalItemRp()", "4294967295"},
        {"ItemMgr:ReCreateGlobalItemRp(nil) ItemMgr:DestroyGlobalItemRp() return ItemMgr:GetGlobalItemRp()",
         "4294967295"},
    });
}

TEST_F(ItemMgrBind, ComparedAttributesKeepTheLastPair)
{
    SItemMgr& mgr = *SGetItemMgr();
    // Both items give their basic attributes; the result is the second's
    // minus the first's for every type, and 0 outside the types.
    ASSERT_EQ(Eval("ItemMgr:PreCompare(herb, gem)"), "");
    std::vector<int32_t> first;
    for (int32_t t = 0; t < kItemAttrTypeCount; ++t)
        first.push_back(mgr.GetComparedResultAttr(t));
    EXPECT_EQ(Eval("return ItemMgr:GetComparedResultAttr(118), ItemMgr:GetComparedResultAttr(-1)"), "0|0");
    // A missing item leaves the previous results as they were.
    ASSERT_EQ(Eval("ItemMgr:PreCompare(herb, nil) ItemMgr:PreCompare(nil, gem)"), "");
    for (int32_t t = 0; t < kItemAttrTypeCount; ++t)
        EXPECT_EQ(mgr.GetComparedResultAttr(t), first[static_cast<size_t>(t)]) << t;
}

// The armour-set view is the module's one view: naming a part of another
// set refills the view an earlier GetDescArmorset returned.
TEST_F(ItemMgrBind, ArmourSetViewIsShared)
{
    ASSERT_TRUE(Table("armorset", gArmorsetCfgCreator,
                      {{{kArmorsetId, "1"}, {kArmorsetNameCol, "Dawn"}, {kArmorsetPart0CateId, "2"}},
                       {{kArmorsetId, "2"}, {kArmorsetNameCol, "Dusk"}, {kArmorsetPart0CateId, "1"}}}));
    ASSERT_EQ(Eval("v = ItemMgr:GetDescArmorset(1) return type(v)"), "userdata");
    lua_getglobal(L(), "v");
    const auto* view = static_cast<const SArmorsetView*>(tolua_tousertype(L(), -1, nullptr));
    lua_pop(L(), 1);
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->GetArmorName(), "Dawn");
    ASSERT_EQ(Eval("ItemMgr:GetArmorPartName(2, 0)"), "");
    EXPECT_STREQ(view->GetArmorName(), "Dusk");
    EXPECT_EQ(Eval("return tostring(rawequal(v, ItemMgr:GetDescArmorset(1)))"), "true");
    // A set that is not a row gives nil and leaves no stale set in the view.
    EXPECT_EQ(Eval("return ItemMgr:GetDescArmorset(3)"), "nil");
    EXPECT_EQ(view->IsValid(), 0);
}

TEST_F(ItemMgrBind, MembershipCardTakesRowThenIndex)
{
    std::vector<cfgtest::Row> rows = {{{0, "1"}, {1, "Gold"}, {2, "4"}, {3, "d0"}, {6, "d3"}}};
    ASSERT_TRUE(Table("MembershipCard", gMembershipCardCfgCreator, rows));
    Check({
        {"return ItemMgr:GetMembershipCardFuncCnt(), ItemMgr:GetMembershipCardFuncName(0), "
         "ItemMgr:GetMembershipCardFuncType(0)",
         "1|Gold|4"},
        {"return ItemMgr:GetMembershipCardFuncDesc(0, 3), ItemMgr:GetMembershipCardFuncDesc(0, 0), "
         "ItemMgr:GetMembershipCardFuncDesc(0, 4), ItemMgr:GetMembershipCardFuncDesc(-1, 0)",
         "d3|d0||"},
        {"return ItemMgr:GetMembershipCardFuncName(-1), ItemMgr:GetMembershipCardFuncType(-1), "
         "ItemMgr:GetMembershipCardFuncType(1), ItemMgr:GetMembershipCardFuncName(1)",
         "|0|-1|"},
    });
}

TEST_F(ItemMgrBind, WelfareHouseReadsAndItsEdges)
{
    Check({
        {"return wh:GetWHItemMaxCnt(), wh:GetModelItemCnt(), wh:GetDoubleMaxTime(), wh:GetWHMaxCntPreDay()",
         "30|8|6|2"},
        {"local i = wh:GetWHItemInfo(29) return type(i), wh:GetWHItemInfo(30), wh:GetWHItemInfo(-1)",
         "userdata|nil|nil"},
        {"return type(wh:GetModelItemByIdx(7)), wh:GetModelItemByIdx(8), wh:GetModelItemByIdx(-1)",
         "userdata|nil|nil"},
        {"return type(wh:GetItemByRowIdx(1)), wh:GetItemByRowIdx(2), wh:GetItemByRowIdx(-1)", "userdata|nil|nil"},
        // Today's count 0 has no cool-down key before it.
        {"return wh:GetWHCurCntPreDay(), wh:GetCDTotalTime()", "0|-1"},
    });
    // Rows of the receivable items count from 0: row 1 is the second.
    EXPECT_EQ(SGetItemMgr()->DescItem().GetDetail(), 3);
    ClearEvents();
    // The third argument is accepted and not used; a repeated value and an
    // attribute outside 0 to 2 raise nothing.
    Check({{"wh:ChgAutoSyncAttr(0, 1, 99) wh:ChgAutoSyncAttr(1, 2)", ""},
           {"wh:ChgAutoSyncAttr(1, 2) wh:ChgAutoSyncAttr(3, 5) wh:ChgAutoSyncAttr(-1, 5)", ""},
           {"return wh:GetWHCurCntPreDay(), wh:GetDoubleLeftTime(), wh:GetCDTotalTime()", "1|2|30"}});
    EXPECT_EQ(Events(), (Texts{"OnItemEvent.OnWHSyncAttrChged 0 1", "OnItemEvent.OnWHSyncAttrChged 1 2"}));
}

TEST_F(ItemMgrBind, WelfareRequestsGoOutWhenAllowed)
{
    for (int i = 0; i < 3; ++i) {
        const uint32_t id = Hold(kGem, 1);
        ASSERT_NE(id, 0u);
        list->SearchID(id)->fields[kItemFldFlags] |= kItemFlagGainByCostIB;
    }
    TreasureBag(20, 0);
    house->ChgAutoSyncAttr(kWHAttrDoubleLeft, 1);
    me->Attr[kAttrIB] = 100;
    Sent();
    // The count left out is 1; a refused request sends nothing.
    Check({{"wh:ReqItemDoubleRand(1, 2, 0, 0)", ""},
           {"wh:ReqItemDoubleRand(1, 2, 0, 0, 0) wh:ReqDiamondDoubleRand(101)", ""},
           {"wh:ReqDiamondDoubleRand(100) wh:ReqTurnOver(0) wh:ReqTurnOver(30) wh:ReqGetReward(0)", ""}});
    EXPECT_EQ(Sent(), (Texts{Req("ReqIDR", {1, 2, 0, 0, 1}), Req("ReqDDR", {100}), Req("ReqTurnOver", {0})}));
}

}  // namespace
