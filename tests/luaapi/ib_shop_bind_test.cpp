// The cash shop as the scripts reach it through client_all (IBMgr): the two
// forms of Try, the offers and their one shared description item, the
// offer variables, the search's shift and the search held while busy, and
// the purchase box, with the requests read by the protocol peer.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "item/ib_shop.h"
#include "luaapi/client_all.h"
#include "sys/clock.h"
#include "tests/logic/item/item_side_fixture.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/support/test_support.h"
#include "tests/logic/world/codec_peer.h"

namespace {

using sidetest::kHat2;

std::vector<uint8_t> PeerMessage(const std::string& json)
{
    const std::vector<std::vector<uint8_t>> m = worldtest::EncodeWithPeer("ib_codec.py", "ib", {json});
    EXPECT_EQ(m.size(), 1u);
    return m.empty() ? std::vector<uint8_t>{} : m[0];
}

// Offers 21 (a hat), 22 (a coat, bound, three in a pack) and 23 (a template
// no table has).
const char* kOffers = R"({"msg": 133, "sub": 0, "records": [)"
                      R"({"id": 21, "name": "Hat", "kind": [0, 1, 1, 1], "price": 700, "cut": 90}, )"
                      R"({"id": 22, "kind": [0, 1, 3, 1], "price": 300, "cut": 90, "bind": 1, "count": 3}, )"
                      R"({"id": 23, "kind": [9, 9, 9, 9]}]})";

class IBShopBind : public sidetest::SideWorld {
protected:
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }
    void SetUp() override
    {
        SideWorld::SetUp();
        if (HasFatalFailure())
            return;
        shop = std::make_unique<SClientIBShop>();
        ASSERT_TRUE(shop->Init());
        Reply(kOffers);
        requests.frames.clear();
    }
    void TearDown() override
    {
        shop.reset();
        SideWorld::TearDown();
    }
    void Reply(const std::string& json) { ASSERT_EQ(worldtest::SendExact(*shop, PeerMessage(json)), 1); }
    std::string Eval(const std::string& code) { return zkluaapi_test::EvalOn(L(), code); }
    // The requests sent since the last call, as the protocol peer reads them.
    std::vector<std::string> Sent()
    {
        return worldtest::DecodeWithPeer("game_wire.py", "decode-request", &requests.frames);
    }
    SItem* Tried(int32_t column) { return List().Box(kPosIBShopTry - 1).ItemAt(column, 0); }

    std::unique_ptr<SClientIBShop> shop;
};

// Seven numbers reach the template form, one the offer form; two match
// neither and raise the error of the one registered first.
TEST_F(IBShopBind, TryReachesBothFormsByItsArguments)
{
    ASSERT_TRUE(Lua("IBMgr:Try(21)"));
    ASSERT_NE(Tried(0), nullptr);
    EXPECT_EQ(Tried(0)->GetSellId(), 21u);
    EXPECT_EQ(Tried(0)->GetUserPrice(), 630);
    ASSERT_TRUE(Lua(("IBMgr:Try(" + std::to_string(kHat2.general) + ", " + std::to_string(kHat2.detail) + ", " +
                     std::to_string(kHat2.particular) + ", " + std::to_string(kHat2.level) + ", 77, 1000, 50)")
                        .c_str()));
    EXPECT_EQ(Tried(0)->GetSellId(), 77u);
    EXPECT_EQ(Tried(0)->GetUserPrice(), 500);
    const std::string two = Eval("IBMgr:Try(21, 1)");
    EXPECT_EQ(two.substr(0, two.find('\n')), "ERROR: error in function 'Try'.");
    EXPECT_NE(two.find("argument #3 is 'number'; '[no object]' expected."), std::string::npos) << two;
    EXPECT_EQ(Tried(0)->GetSellId(), 77u) << "the refused call tried nothing";
    // A negative slot removes nothing.
    ASSERT_TRUE(Lua("IBMgr:ReqRmvIBSuit(-1)"));
    EXPECT_NE(Tried(0), nullptr);
    ASSERT_TRUE(Lua("IBMgr:ReqRmvIBSuit(0)"));
    EXPECT_EQ(Tried(0), nullptr);
}

// Every offer a binding returns shows the item manager's one description
// item, rebuilt for the offer fetched last.
TEST_F(IBShopBind, OffersShareTheDescriptionItemOfTheLastFetch)
{
    ASSERT_TRUE(Lua("hat = IBMgr:GetSellItemByIdx(0) coat = IBMgr:GetSellItemByIdx(1)"));
    EXPECT_EQ(Eval("return hat.SellId, coat.SellId, tostring(rawequal(hat.SellItem, coat.SellItem))"), "21|22|true");
    const SClientIbItemDesc* hat = shop->GetSellItemByIdx(0);
    ASSERT_NE(hat, nullptr);
    ASSERT_TRUE(Lua("coat = IBMgr:GetSellItemByIdx(1)"));
    ASSERT_NE(hat->SellItem, nullptr);
    EXPECT_EQ(hat->SellItem->GetItemCount(), 3) << "the first offer shows the coat fetched after it";
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return IBMgr:GetSellItemsCnt(), IBMgr:GetSellItemByIdx(2), IBMgr:GetSellItemByIdx(3), "
         "IBMgr:GetSellItemByIdx(-1)",
         "3|nil|nil|nil"},
        {"return IBMgr:GetFreeCnt(), IBMgr:GetFreeByIdx(0), IBMgr:GetExtSrhItemByIdx(0), IBMgr:GetSellMoneyByIdx(0)",
         "0|nil|nil|nil"},
        {"return IBMgr:GetAmountCount(), IBMgr:GetIBAmountCount()", "4|6"},
        {"return hat.Name, hat.Price, hat.Cut, hat.TmltId.Detail, hat.TmltId.Particular, hat.BuyLimitTime",
         "Hat|700|90|1|1|4294967295"},
        // The 8-bit fields keep the low 8 bits of what a script stores.
        {"hat.BuyLimitType = 300 hat.IsTimeLimit = 257 return hat.BuyLimitType, hat.IsTimeLimit", "44|1"},
        {"hat.SellId = -1 return hat.SellId", "4294967295"},
        // A template id is assigned by copying it.
        {"hat.GroupId = coat.TmltId coat.TmltId.Particular = 9 return hat.GroupId.Particular", "3"},
        {"hat.SellItem = 5", "ERROR: #vinvalid type in variable assignment."},
        {"hat.SellItem = hat", "ERROR: #vinvalid type in variable assignment."},
    };
    for (const auto& c : cases) {
        const std::string got = Eval(c.code);
        if (std::strncmp(c.want, "ERROR: #v", 9) == 0)
            EXPECT_EQ(got.substr(0, got.find('\n')), std::string("ERROR: ") + (c.want + 9)) << c.code;
        else
            EXPECT_EQ(got, c.want) << c.code;
    }
}

// The third value of "IBSpSrch" is 1 shifted left by c modulo 32 (-1 stays
// -1); a second category above 14 sends nothing.
TEST_F(IBShopBind, SearchSendsTheShiftOfItsThirdValue)
{
    const struct {
        const char* call;
        const char* want;  // "" when nothing is sent
    } cases[] = {
        {"IBMgr:Search(1, 14, 3, 4, 5, 6, 7, 'a', 'b', 8)", "ok IBSpSrch i1 i14 i8 i4 u5 i6 i7 s\"a\" s\"b\" u8"},
        {"IBMgr:Search(1, 2, -1, 4, 5, 6, 7)", "ok IBSpSrch i1 i2 i-1 i4 u5 i6 i7 s\"\" s\"\" u0"},
        {"IBMgr:Search(1, 2, 40, 4, -5, 6, 7)", "ok IBSpSrch i1 i2 i256 i4 u4294967291 i6 i7 s\"\" s\"\" u0"},
        {"IBMgr:Search(1, 2, 31, 4, 5, 6, 7, 'x')", "ok IBSpSrch i1 i2 i-2147483648 i4 u5 i6 i7 s\"x\" s\"\" u0"},
        {"IBMgr:Search(1, 15, 3, 4, 5, 6, 7)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_TRUE(Lua(c.call));
        const std::vector<std::string> sent = Sent();
        EXPECT_EQ(sent, *c.want ? std::vector<std::string>{c.want} : std::vector<std::string>{});
        if (!sent.empty())
            Reply(kOffers);
        EXPECT_EQ(shop->GetState(), kIbStateIdle);
    }
}

// A search made while one runs is held; a third replaces it; it goes out
// with its own values 200 ms after the reply.
TEST_F(IBShopBind, ASearchWhileBusyGoesOutAfterTheReply)
{
    ASSERT_TRUE(Lua("IBMgr:Search(1, 1, 0, 0, 0, 0, 0)"));
    ASSERT_EQ(Sent().size(), 1u);
    ASSERT_TRUE(Lua("IBMgr:Search(2, 2, 1, 0, 0, 0, 0, 'second') IBMgr:Search(3, 3, 2, 0, 0, 0, 0, 'third', '', 9)"));
    EXPECT_TRUE(Sent().empty());
    Reply(kOffers);
    plat::AdvanceTestClock(199);
    shop->OnTick();
    EXPECT_TRUE(Sent().empty()) << "before 200 ms";
    plat::AdvanceTestClock(1);
    shop->OnTick();
    EXPECT_EQ(Sent(), std::vector<std::string>{"ok IBSpSrch i3 i3 i4 i0 u0 i0 i0 s\"third\" s\"\" u9"});
    plat::AdvanceTestClock(500);
    shop->OnTick();
    EXPECT_TRUE(Sent().empty()) << "sent once";
}

// The box is bought oldest first, one purchase at a time; a failure code
// ends the run and empties the box.
TEST_F(IBShopBind, TheBoxIsBoughtOldestFirst)
{
    ASSERT_TRUE(Lua("IBMgr:AddToBox(21, 'Ann') IBMgr:AddToBox(22, 'Bob', 2, 3) IBMgr:AddToBox(23, 'Cid') "
                    "IBMgr:ChgBuyChoice(2, 7, 8)"));
    EXPECT_EQ(Eval("return IBMgr:GetCurBoxItemToFriend(0), IBMgr:GetCurBoxItemToFriend(3), "
                   "IBMgr:GetCurBoxItemTimeChoice(2), IBMgr:GetCurBoxItemSeledAttr(2)"),
              "Cid|nil|7|8");
    ASSERT_TRUE(Lua("IBMgr:BuyItemsInBox() IBMgr:BuyItemsInBox()"));
    EXPECT_EQ(Sent(), std::vector<std::string>{"ok IBBuy u21 s\"Ann\" i7 i8 i1 i0"}) << "the second call finds it busy";
    ASSERT_TRUE(Lua("IBMgr:OnIBOpRet(0)"));
    EXPECT_EQ(Sent(), std::vector<std::string>{"ok IBBuy u22 s\"Bob\" i0 i0 i2 i3"});
    ASSERT_TRUE(Lua("IBMgr:OnIBOpRet(5)"));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Eval("return IBMgr:GetCurBoxItemToFriend(0)"), "nil") << "a failure empties the box";
    EXPECT_EQ(shop->GetState(), kIbStateIdle);
}

}  // namespace
