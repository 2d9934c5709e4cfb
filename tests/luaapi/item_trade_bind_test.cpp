// The item records, the shop, the trade and the item viewer as the scripts
// reach them through client_all: record fields of their own width, a
// template id held by value, the shop's one sale record and its index
// edges, the trade's money that never wraps, the view requests that send
// nothing, and the box passwords, which go out once as the game-protocol
// peer reads them and leave no copy behind.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "item/item_mgr.h"
#include "item/npc_shop.h"
#include "item/trade.h"
#include "item/treasure.h"
#include "item/welfare_house.h"
#include "luaapi/client_all.h"
#include "tests/logic/item/npc_shop_fixture.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/support/test_support.h"
#include "tolua++.h"

namespace {

using listtest::Events;
using shoptest::Goods;

class ItemTradeBind : public shoptest::ShopWorld {
protected:
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }
    void SetUp() override
    {
        ShopWorld::SetUp();
        if (HasFatalFailure())
            return;
        Publish(&List(), "SPlayerItemList", "list");
        Publish(&Shop(), "SPlayerBuySell", "shop");
        Publish(&SGetMe()->GetTrade(), "SPlayerTrade", "trade");
        Publish(&SGetMe()->GetItemViewer(), "SPlayerItemViewer", "viewer");
        requests.frames.clear();
    }
    void Publish(void* object, const char* type, const char* name)
    {
        tolua_pushusertype(L(), object, type);
        lua_setglobal(L(), name);
    }
    std::string Eval(const std::string& text) { return zkluaapi_test::EvalOn(L(), text); }
    // The named requests sent since the last call, as the peer reads them.
    std::vector<std::string> Peer()
    {
        std::string input;
        for (const std::string& f : requests.frames)
            input += zktest::ToHex(f) + "\n";
        requests.frames.clear();
        if (input.empty())
            return {};
        const zktest::CommandResult r = zktest::RunTool("game_wire.py", {"decode-request"}, input);
        EXPECT_EQ(r.exitCode, 0);
        return zktest::Lines(r.out);
    }
};

// Fields narrower than 32 bits keep their low bits and read with their own
// signedness; uint fields take -1 as 4294967295.
TEST_F(ItemTradeBind, RecordFieldsKeepTheirWidth)
{
    SWelfareItemInfo welfare;
    SPlayerSecretItemInfo secret;
    STreasureInfo treasure;
    SSellItemInfo sale;
    Publish(&welfare, "SWelfareItemInfo", "w");
    Publish(&secret, "SPlayerSecretItemInfo", "s");
    Publish(&treasure, "STreasureInfo", "t");
    Publish(&sale, "SSellItemInfo", "e");
    struct Case {
        const char* field;
        const char* value;
        const char* want;
    } const cases[] = {
        {"w.PosIdx", "300", "44"},         {"w.PosIdx", "-1", "255"},
        {"w.GainType", "200", "-56"},      {"w.GainType", "-128", "-128"},
        {"w.IsReceived", "-1", "4294967295"}, {"w.RowIdx", "-7.9", "-7"},
        {"s.Prof", "300", "44"},           {"s.ItemCnt", "70000", "4464"},
        {"s.ItemCnt", "-1", "65535"},      {"t.Weight", "2147483648", "-2147483648"},
        {"e.SellId", "-1", "4294967295"},  {"e.BuyBind", "4294967295", "4294967295"},
        {"e.Cate", "16", "16"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string(c.field) + " = " + c.value + " return " + c.field), c.want)
            << c.field << " = " << c.value;
    EXPECT_EQ(welfare.PosIdx, 255);
    EXPECT_EQ(welfare.GainType, -128);
    EXPECT_EQ(secret.ItemCnt, 65535);

    // A string where a number belongs, and nil for a record held by value,
    // are refused; the fields stay.
    const std::string refused = Eval("t.Weight = 'heavy'");
    EXPECT_NE(refused.find("invalid type in variable assignment."), std::string::npos) << refused;
    const std::string nilId = Eval("t.TemplateId = nil");
    EXPECT_NE(nilId.find("invalid type in variable assignment."), std::string::npos) << nilId;
    EXPECT_EQ(treasure.Weight, INT32_MIN);
}

// A template id held by value is read in place and assigned as a copy.
TEST_F(ItemTradeBind, TemplateIdsAreCopiedOnAssignment)
{
    STreasureInfo treasure;
    SPlayerSecretItemInfo secret;
    SItemTemplateId source{1, 2, 3, 4};
    Publish(&treasure, "STreasureInfo", "t");
    Publish(&secret, "SPlayerSecretItemInfo", "s");
    Publish(&source, "SItemTemplateId", "src");
    EXPECT_EQ(Eval("t.TemplateId = src s.ItemID = src src.General = 9 src.Level = -1 "
                   "return t.TemplateId.General, t.TemplateId.Detail, t.TemplateId.Particular, t.TemplateId.Level, "
                   "s.ItemID.General"),
              "1|2|3|4|1");
    EXPECT_EQ(treasure.TemplateId, (SItemTemplateId{1, 2, 3, 4}));
    // The object read points into the record: writing through it changes it.
    EXPECT_EQ(Eval("t.TemplateId.Detail = 77 return t.TemplateId.Detail"), "77");
    EXPECT_EQ(treasure.TemplateId.detail, 77);
    EXPECT_EQ(Eval("src.Particular = 2.9 src.Level = 'x'"),
              "ERROR: invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n");
    EXPECT_EQ(source, (SItemTemplateId{9, 2, 2, -1}));

    // A nil self is reported under the name the script uses.
    for (const char* field : {"General", "Detail", "Particular", "Level"}) {
        SCOPED_TRACE(field);
        const std::string message = std::string("ERROR: invalid 'self' in accessing variable '") + field + "'";
        EXPECT_EQ(Eval(std::string("return SItemTemplateId['.get'].") + field + "(nil)"), message);
        EXPECT_EQ(Eval(std::string("return SItemTemplateId['.set'].") + field + "(nil, 1)"), message);
    }
}

// CalcTradeTax has two forms; the amount goes through 64-bit arithmetic and
// saturates; the largest offer never wraps.
TEST_F(ItemTradeBind, TradeMoneyNeverWraps)
{
    struct Case {
        int32_t bag, own, fee, factor;
        const char* call;
        const char* want;
    } const cases[] = {
        {0, 10000, 5, 550, "trade:CalcTradeTax()", "555"},
        {0, 10000, 5, 550, "trade:CalcTradeTax(500)", "32"},
        {0, 10000, 5, 550, "trade:CalcTradeTax(0), trade:CalcTradeTax(-5)", "0|0"},
        {0, 0, 0, 20000, "trade:CalcTradeTax(2000000000)", "2147483647"},
        {0, 2000000000, 0, 20000, "trade:CalcTradeTax()", "2147483647"},
        {0, 0, 0, 10500, "trade:GetTradeTaxP()", "105"},
        {0, 0, 0, 10599, "trade:GetTradeTaxP()", "105"},
        {0, 0, 0, -150, "trade:GetTradeTaxP()", "-1"},
        {2000000000, 0, 0, 1, "trade:CalcMaxTradeMoney()", "2147483647"},
        {2000000000, 0, -2000000000, 1, "trade:CalcMaxTradeMoney()", "2147483647"},
        {1000, 0, 100, 500, "trade:CalcMaxTradeMoney()", "18000"},
        {50, 0, 100, 500, "trade:CalcMaxTradeMoney()", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        SetMoney(c.bag);
        EXPECT_EQ(Eval("trade:Start(5, " + std::to_string(c.fee) + ", " + std::to_string(c.factor) +
                       ") return 'ok'"),
                  "ok");
        List().Box(SPlayerItemList::kTradeBox).money = c.own;
        EXPECT_EQ(Eval(std::string("return ") + c.call), c.want);
    }
    // A text amount fails both forms and raises one error.
    const std::string text = Eval("return trade:CalcTradeTax('x')");
    EXPECT_EQ(text.rfind("ERROR: ", 0), 0u) << text;
    const std::string named = "error in function 'CalcTradeTax'.";
    const size_t first = text.find(named);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(named, first + 1), std::string::npos) << text;
}

// The sale record is one object, refilled by each query; indexes are
// 0-based and checked against the goods.
TEST_F(ItemTradeBind, TheSaleRecordIsSharedAndIndexedFromZero)
{
    InstallShops({{"Arms", 0, 0, ""}});
    Goods sword;
    sword.cate = 1;
    sword.price = 250;
    InstallGoods(1, {Goods{}, sword});
    Open(1);
    struct Case {
        const char* call;
        const char* want;
    } const cases[] = {
        {"shop:GetCurShopID(), shop:GetCurShopName(), shop:GetCurShopItemNum()", "1|Arms|2"},
        {"shop:GetSaleInfoByIdx(0).SellId, shop:GetSaleInfoByIdx(1).SellId", "1|2"},
        {"shop:GetSaleInfoByIdx(shop:GetCurShopItemNum()), shop:GetSaleInfoByIdx(-1)", "nil|nil"},
        {"shop:GetSaleInfo(0), shop:GetSaleInfo(3), shop:GetSaleInfo(-1)", "nil|nil|nil"},
        {"shop:GetCurShopItemNumByCate(1), shop:GetCurShopItemNumByCate(17), shop:GetCurShopItemNumByCate(-1)",
         "1|0|0"},
        {"shop:GetSaleInfoByCateIdx(1, 0).Price, shop:GetSaleInfoByCateIdx(1, 1), shop:GetSaleInfoByCateIdx(17, 0)",
         "250|nil|nil"},
        // Two queries: one object holding the second entry.
        {"tostring(rawequal(shop:GetSaleInfo(1), shop:GetSaleInfo(2))), shop:GetSaleInfo(1) and "
         "shop:GetSaleInfo(2).Price",
         "true|250"},
        {"(function() local a = shop:GetSaleInfo(1) shop:GetSaleInfo(2) return a.SellId end)()", "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("return ") + c.call), c.want) << c.call;
    // The description item's setter keeps the object itself; nil clears it.
    SSellItemInfo* info = Shop().GetSaleInfo(1);
    ASSERT_NE(info, nullptr);
    SItem* desc = info->DescItem;
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(Eval("local e = shop:GetSaleInfo(1) local d = e.DescItem e.DescItem = nil "
                   "local cleared = e.DescItem e.DescItem = d return cleared"),
              "nil");
    EXPECT_EQ(info->DescItem, desc);
}

// The script gives (id, count); a count of -1 sells the stack. A refused
// sale or buy-back shows string 44 and sends nothing.
TEST_F(ItemTradeBind, SellAndBuyBackAsThePeerReadsThem)
{
    ASSERT_TRUE(Give(listtest::kPotion, 7, 700, kPosItemBox, 0));
    ClearRaised();
    EXPECT_EQ(Eval("shop:ReqSell(700) shop:ReqSell(700, -1) shop:ReqSell(-1, 2) return 'ok'"), "ok");
    EXPECT_EQ(Peer(), (std::vector<std::string>{"ok Sell u700 i1", "ok Sell u700 i7"}));
    EXPECT_EQ(Logged(), Events{"OnPlayerEvent.RuntimeMessage No such item 2000 1"});
    EXPECT_EQ(Eval("shop:ReqBuyBack(700, 1) return shop:CalcBuybackPrice(999)"), "0");
    EXPECT_TRUE(Peer().empty());
    EXPECT_EQ(Logged(), Events{"OnPlayerEvent.RuntimeMessage No such item 2000 1"});
    // From the sell box, paid with the bind money: (id, count) as given.
    ASSERT_TRUE(Give(listtest::kPotion, 5, 800, kPosSellBox, 0));
    List().Box(SPlayerItemList::kBagBox).bindMoney = 1000000;
    EXPECT_EQ(Eval("shop:ReqBuyBack(800, 2) return 'ok'"), "ok");
    EXPECT_EQ(Peer(), std::vector<std::string>{"ok BuyBk u800 i2"});
}

// The view requests that their conditions refuse send nothing; the
// armour-set query takes ids above 0 only.
TEST_F(ItemTradeBind, ViewsThatSendNothing)
{
    const uint32_t own = SGetMe()->GetID();
    const std::string ownId = std::to_string(own);
    const char* const quiet[] = {"viewer:ReqViewEquip(5, 1, 7)", "viewer:ReqViewEquip(5, 3)",
                                 "viewer:ReqViewEquip(5, -1)", "viewer:ReqViewEquipByName('')"};
    for (const char* call : quiet) {
        EXPECT_EQ(Eval(std::string(call) + " return 'ok'"), "ok") << call;
        EXPECT_TRUE(Peer().empty()) << call;
    }
    EXPECT_EQ(Eval("viewer:ReqViewEquip(" + ownId + ") return 'ok'"), "ok");
    EXPECT_TRUE(Peer().empty());
    EXPECT_EQ(Eval("return viewer:GetArmorsetState(0), viewer:GetArmorsetState(-1), viewer:GetArmorsetState(2147483648)"),
              "nil|nil|nil");
    EXPECT_EQ(Eval("return viewer:GetEquipByPart(31), viewer:GetEquipByPart(-1), viewer:GetEquipByPart(0)"),
              "nil|nil|nil");
    // The defaults: type 0, page 0.
    EXPECT_EQ(Eval("viewer:ReqViewEquip(5) return 'ok'"), "ok");
    const std::vector<std::string> sent = Peer();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rfind("ok ViewEquip u5 i", 0), 0u) << sent[0];
    EXPECT_EQ(sent[0].substr(sent[0].size() - 5), "i0 i0") << sent[0];
}

// The box passwords go out once, as the server expects them; the request
// buffer is wiped after each, sent or refused.
std::vector<uint8_t>& WipedBuffer()
{
    static std::vector<uint8_t> seen;
    return seen;
}

TEST_F(ItemTradeBind, BoxPasswordsGoOutOnceAndAreWiped)
{
    SSetWipedRequestHook([](const uint8_t* buffer, uint32_t size) { WipedBuffer().assign(buffer, buffer + size); });
    struct Case {
        const char* call;
        const char* want;
    } const cases[] = {
        {"list:ReqResetPwd('0ld-771', 'n3w-882')", "ok ReqRstBoxPwd s\"0ld-771\" s\"n3w-882\""},
        {"list:ReqUnlock('Unl0ck-993')", "ok ReqBoxUL s\"Unl0ck-993\""},
        {"list:ReqOpenProtectSetting('0pen-994')", "ok ReqOpPS s\"0pen-994\""},
    };
    for (const Case& c : cases) {
        WipedBuffer().assign(4, 0xAA);
        EXPECT_EQ(Eval(std::string(c.call) + " return 'ok'"), "ok") << c.call;
        ASSERT_EQ(WipedBuffer().size(), kRpcBufferBytes) << c.call;
        EXPECT_TRUE(std::all_of(WipedBuffer().begin(), WipedBuffer().end(), [](uint8_t b) { return b == 0; }))
            << c.call;
        EXPECT_EQ(Peer(), std::vector<std::string>{c.want}) << c.call;
    }
    // Refused by the connection: wiped all the same.
    requests.refuse = true;
    WipedBuffer().assign(4, 0xAA);
    EXPECT_EQ(Eval("list:ReqOpenProtectSetting('0pen-995') return 'ok'"), "ok");
    EXPECT_EQ(WipedBuffer().size(), kRpcBufferBytes);
    EXPECT_TRUE(std::all_of(WipedBuffer().begin(), WipedBuffer().end(), [](uint8_t b) { return b == 0; }));
    requests.refuse = false;
    SSetWipedRequestHook(nullptr);
}

}  // namespace
