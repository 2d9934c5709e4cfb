// The local player's item list as the scripts reach it through client_all:
// the place-based getters and their edges, the one cursor shared by the
// walk and the searches, the move requests as the item peer decodes them,
// the calls old scripts still make (they change nothing), the fixed
// figures, and the records of message 122 that a script keeps.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "item/item_mgr.h"
#include "luaapi/client_all.h"
#include "tests/logic/item/item_move_fixture.h"
#include "tests/logic/item/item_upgrade_fixture.h"
#include "tests/logic/item/treasure_fixture.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/support/test_support.h"
#include "tolua++.h"

namespace {

using listtest::kHerb;
using listtest::kPotion;
using movetest::kCoat;
using movetest::kPebble;

class ItemBoxBind : public movetest::MoveWorld {
protected:
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }
    void SetUp() override
    {
        MoveWorld::SetUp();
        if (HasFatalFailure())
            return;
        tolua_pushusertype(L(), &List(), "SPlayerItemList");
        lua_setglobal(L(), "list");
        lua_pushcfunction(L(), IdOf);
        lua_setglobal(L(), "idof");
    }
    // idof(item): the item's id; nil for nil.
    static int IdOf(lua_State* L)
    {
        void* const* box = static_cast<void* const*>(lua_touserdata(L, 1));
        const SItem* item = box != nullptr ? static_cast<const SItem*>(*box) : nullptr;
        if (item == nullptr)
            lua_pushnil(L);
        else
            lua_pushnumber(L, static_cast<lua_Number>(item->GetID()));
        return 1;
    }
    std::string Eval(const std::string& text) { return zkluaapi_test::EvalOn(L(), text); }
};

TEST_F(ItemBoxBind, PlaceGettersAnswerZeroOrNilOutsideTheirRange)
{
    List().SetMoney(500, 70, 0);
    List().SetBindMoney(9, 0);
    ASSERT_TRUE(Give(kHerb, 5, 101, kPosItemBox, 0));
    struct Case {
        const char* call;
        const char* want;
    } const cases[] = {
        {"list:GetMoney(0), list:GetItemboxMoney(), list:GetMoneyByPlace(1)", "500|500|500"},
        {"list:GetMoney(1), list:GetMoneyByPlace(2), list:GetBindMoney(0), list:GetItemboxBindMoney()", "70|70|9|9"},
        {"list:GetMoney(-1), list:GetMoney(13), list:GetBindMoney(13)", "0|0|0"},
        {"list:GetMoneyByPlace(0), list:GetMoneyByPlace(14), list:GetMoneyByPlace(-1)", "0|0|0"},
        {"list:GetSizeByPlace(0, 0), list:GetSizeByPlace(0, 3), list:GetSizeByPlace(0, 99)", "31|31|31"},
        {"list:GetSizeByPlace(14, 0), list:GetSizeByPlace(-1, 0), list:GetSizeByPlace(1, 4)", "0|0|0"},
        {"list:GetSizeByPlace(1, 2)", "1"},
        {"list:GetEquipment(31), list:GetEquipment(-1), list:GetEquipment(2)", "nil|nil|nil"},
        {"list:GetItemByPlace(0, 0), list:GetItemByPlace(14, 0), list:GetItemByPlace(1, -1)", "nil|nil|nil"},
        {"idof(list:GetItemByPlace(1, 0)), idof(list:SearchID(101)), list:SearchID(102)", "101|101|nil"},
        {"list:GetItemPlaceByID(101), list:GetItemUIPosByID(101), list:GetItemPlaceByID(7)", "1|0|-1"},
        {"list:GetWeaponType(), list:GetUpgradablePlaceByIdx(99), list:GetUpgradableByIdx(-1)", "-1|14|nil"},
        {"list:GetReclaimTotalNum(), list:GetTreasureAreaTypeCnt()", "40|6"},
        {"list:GetCostRewardTypeMaxCnt(9), list:GetCostRewardItemMaxNum(1, 2)", "5|3"},
        {"tostring(list:GetCommonTreasureByIdx(7) ~= nil), list:GetCommonTreasureByIdx(8), "
         "tostring(list:GetMiddleTreasure() ~= nil)",
         "true|nil|true"},
        {"list:GetCommonTreasureByIdx(-1), list:GetTreasureLinkInfoByIdx(0)", "nil|nil"},
        {"list:GetTreasureCost(-1, 0), list:GetTreasureTimesCnt(-1, 0), list:GetTreasureAreaLvLimit(-1, 1)",
         "0|0|0"},
        {"list:GetTreasureAreaNameByIdx(6), list:GetTreasureAreaIsSort(6)", "|0"},
        {"list:FindArmorSetState(4294967295), list:FindArmorSetState(3)", "nil|nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("return ") + c.call), c.want) << c.call;
}

// Ids are uint: -1 and 4294967295 name the same item.
TEST_F(ItemBoxBind, ItemIdsArriveWhole)
{
    ASSERT_TRUE(Give(kHerb, 5, 4294967295u, kPosItemBox, 0));
    EXPECT_EQ(Eval("return idof(list:SearchID(-1)), idof(list:SearchID(4294967295))"), "4294967295|4294967295");
    EXPECT_EQ(Eval("return list:GetItemPlaceByID(4294967295.7)"), "1");
}

// The walk over the id map: in ascending id, by place mask; at the end it
// stays at the end until BeginIter; the colour search runs the same cursor
// from its start.
TEST_F(ItemBoxBind, TheWalkAndTheSearchesShareOneCursor)
{
    ASSERT_TRUE(Give(kHerb, 5, 30, kPosItemBox, 0));
    ASSERT_TRUE(Give(kPotion, 2, 10, kPosItemBox, 1));
    ASSERT_TRUE(Give(kPebble, 1, 20, kPosStore, 0));
    ASSERT_TRUE(Give(kPotion, 4, 40, kPosItemBox, 2));
    const std::string walk =
        "local out = {} list:BeginIter() local it = list:NextIter(%s) "
        "while it do out[#out + 1] = list:GetItemPlaceByID(idof(it)) .. ':' .. idof(it) it = list:NextIter(%s) end "
        "return table.concat(out, ',')";
    struct Case {
        const char* mask;
        const char* want;
    } const cases[] = {
        {"-1", "1:10,2:20,1:30,1:40"},
        {"4", "1:10,1:30,1:40"},
        {"6", "1:10,1:30,1:40"},
        {"2", ""},
        {"", ""},   // no mask: 0 selects nothing
    };
    for (const Case& c : cases) {
        char text[512];
        std::snprintf(text, sizeof text, walk.c_str(), c.mask, c.mask);
        EXPECT_EQ(Eval(text), c.want) << c.mask;
    }
    // NextIter() ran to the end: NextIter(4) stays nil until BeginIter.
    EXPECT_EQ(Eval("list:BeginIter() list:NextIter() return list:NextIter(4)"), "nil");
    EXPECT_EQ(Eval("list:BeginIter() return idof(list:NextIter(4))"), "10");
    // A search with the cursor inside the loop sends it back to the start.
    const char* const searches[] = {
        "list:FindColorInItemBox(-1, -1, -1, -1)", "list:GetCrtSlotChiselByEquip(10)", "list:ChkInherit(10, 30, 0)",
        "list:ReqInherit(10, 30, 0)",              "list:ReqCreateSlot(10)",           "list:ReqDistilInlay(10, 0)",
    };
    for (const char* search : searches)
        EXPECT_EQ(Eval(std::string("list:BeginIter() local a = idof(list:NextIter(-1)) "
                                   "local b = idof(list:NextIter(-1)) ") +
                       search + " return a, b, idof(list:NextIter(-1))"),
                  "10|20|10")
            << search;
}

// The level of the two bag counts is checked but not used.
TEST_F(ItemBoxBind, BagCountsIgnoreTheLevel)
{
    ASSERT_TRUE(Give(kPotion, 3, 10, kPosItemBox, 0));
    ASSERT_TRUE(Give(kPotion, 4, 11, kPosItemBox, 1));
    EXPECT_EQ(Eval("return list:CountItemInBox(1, 3, 0, 0), list:CountItemInBox(1, 3, 0, 77), "
                   "list:CountItemInBox(1, 3, 0, -1.5)"),
              "7|7|7");
    EXPECT_EQ(Eval("return list:CountUnlockedItemInBox(1, 3, 0, 0), list:CountUnlockedItemInBox(1, 3, 0, 1)"), "7|0");
    EXPECT_EQ(Eval("return idof(list:FindInAllbox(1, 3, 0, -1)), list:FindInAllbox(9, 9, 9, 9)"), "10|nil");
}

// A box is one row: the slots go out with row 0. A split needs two boxes
// and a count below the stack; anything else moves the whole slot.
TEST_F(ItemBoxBind, MoveRequestsAsThePeerDecodesThem)
{
    ASSERT_TRUE(Give(kPotion, 5, 10, kPosItemBox, 0));
    ASSERT_TRUE(Give(kCoat, 1, 11, kPosItemBox, 1));
    struct Case {
        const char* call;
        std::vector<std::string> want;
    } const cases[] = {
        {"list:ReqMoveItem(1, 0, 1, 3, 2)", {R"({"msg": 14, "src": [1, 0, 0], "dst": [1, 3, 0], "count": 2})"}},
        {"list:ReqMoveItem(1, 0, 2, 7, 4)", {R"({"msg": 14, "src": [1, 0, 0], "dst": [2, 7, 0], "count": 4})"}},
        {"list:ReqMoveItem(1, 0, 1, 3)", {Move(1, 0, 0, 1, 3, 0)}},
        {"list:ReqMoveItem(1, 0, 1, 3, 5)", {Move(1, 0, 0, 1, 3, 0)}},    // the whole stack
        {"list:ReqMoveItem(1, 0, 1, 3, 9)", {Move(1, 0, 0, 1, 3, 0)}},
        {"list:ReqMoveItem(1, 0, 1, 3, -2)", {Move(1, 0, 0, 1, 3, 0)}},
        {"list:ReqMoveItem(1, 1, 0, 2, 1)", {Move(1, 1, 0, 0, 2, 0)}},    // place 0: never a split
        {"list:ReqAutoMoveItem(1, 0, 2)", {Move(1, 0, 0, 2, 0, 0)}},
        {"list:ReqAutoMoveItem(1, 5, 2, 123.5)", {}},                     // an empty slot
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Eval(std::string(c.call) + " return 'ok'"), "ok") << c.call;
        EXPECT_EQ(Decoded(), c.want) << c.call;
    }
}

// Calls kept for old scripts take their numbers and do nothing.
TEST_F(ItemBoxBind, KeptCallsSendAndChangeNothing)
{
    ASSERT_TRUE(Give(kPotion, 5, 10, kPosItemBox, 0));
    List().StoneBasic(7);
    ClearRaised();
    EXPECT_EQ(Eval("list:ReqActiveStone(1) list:RequireFeed(1, 2) list:ReqUprade(1, 2, 3, 4) list:AcceptFeed(9) "
                   "list:ReqRenew(1e300, -1e300) return list:GetUpgradeProb(), list:GetItemUIPosByID(10)"),
              "0|0");
    EXPECT_TRUE(Decoded().empty());
    EXPECT_TRUE(requests.frames.empty());
    EXPECT_TRUE(Raised().empty());
    EXPECT_EQ(List().GetStoneFeedResult(), 7);
    EXPECT_EQ(Eval("list:StoneBasic(3) list:UpgradeProbChg(55, -1) return list:GetUpgradeProb(), "
                   "list:GetUpgradeProbDir()"),
              "55|4294967295");
    EXPECT_EQ(List().GetStoneFeedResult(), 3);
}

// A refused slot request is told to the scripts with its code.
TEST_F(ItemBoxBind, RefusedSlotWorkIsToldToTheScripts)
{
    ClearRaised();
    EXPECT_EQ(Eval("list:ReqCreateSlot(999) list:ReqDistilInlay(999, 0) return 'ok'"), "ok");
    const std::vector<std::string> raised = Raised();
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0].rfind("OnItemEvent.OnInlayErrorCode ", 0), 0u) << raised[0];
    EXPECT_EQ(raised[1].rfind("OnItemEvent.OnInlayErrorCode ", 0), 0u) << raised[1];
    EXPECT_TRUE(Decoded().empty());
}

// Message 122's records stay readable after the event, holding the copies
// of that message (name cut to 16 characters), until the next message 122.
TEST_F(ItemBoxBind, SecretItemRecordsOutliveTheirEvent)
{
    SItemMgr mgr;
    SSetItemMgr(&mgr);
    ASSERT_TRUE(Lua("kept = nil OnItemEvent = { SerectItemInfo = function(a, b) kept = b or a end }"));
    auto message = [](uint8_t count, const std::string& name, uint8_t prof, uint16_t cnt, size_t records) {
        std::vector<uint8_t> m(2 + 36 * records, 0);
        m[0] = kMsgItemSecret;
        m[1] = count;
        for (size_t r = 0; r < records; ++r) {
            uint8_t* at = m.data() + 2 + 36 * r;
            std::memset(at, 'N', 17);   // no NUL in the 17 bytes
            std::memcpy(at, name.data(), std::min<size_t>(name.size(), 17));
            at[17] = prof;
            at[18] = static_cast<uint8_t>(cnt);
            at[19] = static_cast<uint8_t>(cnt >> 8);
            at[20] = 3;
            at[32] = static_cast<uint8_t>(r + 1);
        }
        return m;
    };
    std::vector<uint8_t> first = message(2, "Alice", 4, 65535, 2);
    ASSERT_EQ(mgr.OnMessage(first.data(), static_cast<uint32_t>(first.size())), 1);
    // The receive buffer is gone; the kept records still read the copies.
    std::fill(first.begin(), first.end(), uint8_t{0xEE});
    first.clear();
    first.shrink_to_fit();
    EXPECT_EQ(Eval("return #kept, kept[1].PlayerName, kept[1].Prof, kept[1].ItemCnt, kept[1].ItemID.General, "
                   "kept[2].ItemID.Level"),
              "2|AliceNNNNNNNNNNN|4|65535|3|2");
    // A count beyond its bytes passes the records the message holds.
    const std::vector<uint8_t> shortOne = message(3, "Bob", 1, 1, 2);
    EXPECT_EQ(mgr.OnMessage(shortOne.data(), static_cast<uint32_t>(shortOne.size())), 1);
    EXPECT_EQ(Eval("return #kept, kept[1].PlayerName, kept[2].ItemID.Level"), "2|BobNNNNNNNNNNNNN|2");
    // The next message replaces them; a record kept from before reads the
    // new copies, never freed memory.
    EXPECT_EQ(Eval("old = kept[1] return 'ok'"), "ok");
    const std::vector<uint8_t> second = message(1, "Bob", 2, 7, 1);
    ASSERT_EQ(mgr.OnMessage(second.data(), static_cast<uint32_t>(second.size())), 1);
    EXPECT_EQ(Eval("return #kept, kept[1].PlayerName, kept[1].ItemCnt, old.ItemCnt"), "1|BobNNNNNNNNNNNNN|7|7");
    // Assigning 70,000 keeps the 16 low bits; a profession keeps 8.
    EXPECT_EQ(Eval("kept[1].ItemCnt = 70000 kept[1].Prof = 300 return kept[1].ItemCnt, kept[1].Prof"), "4464|44");
    SSetItemMgr(nullptr);
}

// The named requests a connection recorded, as the game-protocol peer
// reads them; the record is emptied.
std::vector<std::string> PeerRequests(zktest::RecordingConnection& sent)
{
    std::string input;
    for (const std::string& f : sent.frames)
        input += zktest::ToHex(f) + "\n";
    sent.frames.clear();
    if (input.empty())
        return {};
    const zktest::CommandResult peer = zktest::RunTool("game_wire.py", {"decode-request"}, input);
    EXPECT_EQ(peer.exitCode, 0);
    return zktest::Lines(peer.out);
}

// A world of the item module's own tests with client_all opened on its
// script state and its item list published as `list`.
template <class World>
class BoundWorld : public World {
protected:
    void SetUp() override
    {
        World::SetUp();
        if (this->HasFatalFailure())
            return;
        ASSERT_EQ(client_all_open(L()), 1);
        tolua_pushusertype(L(), this->list, "SPlayerItemList");
        lua_setglobal(L(), "list");
    }
    lua_State* L() { return this->core->GetScriptEnv()->GetLuaState(); }
    std::string Eval(const std::string& text) { return zkluaapi_test::EvalOn(L(), text); }
};

// The lottery goes to the item module in the scripts' order (kind, page,
// times, flag): panel 0 page 1 is paid in IB, while panel 1 page 0 would
// need two billion goods and send nothing.
using LotteryBind = BoundWorld<drawtest::DrawWorld>;

TEST_F(LotteryBind, TheRequestKeepsTheScriptsOrder)
{
    me->Attr[kAttrIB] = 1000;
    TreasureBag(280, 0);
    EXPECT_EQ(Eval("list:ReqLottery(0, 1, 3, -1) list:ReqLottery(1, 0, 1, 0) return 'ok'"), "ok");
    EXPECT_EQ(PeerRequests(sent), std::vector<std::string>{"ok ReqLottery i0 i1 i3 i-1"});
}

// The script gives (source, target, mode); the request carries u source,
// u target, i mode, and a mode without its rune sends nothing.
class InheritBind : public BoundWorld<upgtest::UpgradeWorld> {
protected:
    void Prepare() override
    {
        source = Hold(upgtest::kSword);
        Get(source).fields[kItemFldUpgradeLevel] = 3;
        target = Hold(upgtest::kSword2);
        Hold(upgtest::kRune1);
        SetMoney(240);
    }
    uint32_t source = 0, target = 0;
};

TEST_F(InheritBind, TheRequestCarriesSourceTargetAndMode)
{
    const std::string args = std::to_string(source) + ", " + std::to_string(target);
    EXPECT_EQ(Eval("return list:ChkInherit(" + args + ", 1), list:ChkInherit(" + args + ", 0), list:ChkInherit(" +
                   std::to_string(target) + ", " + std::to_string(source) + ", 1)"),
              "0|31|32");   // swapped, the source has no levels to pass
    EXPECT_EQ(Eval("list:ReqInherit(" + args + ", 0) list:ReqInherit(" + args + ", 1) return 'ok'"), "ok");
    EXPECT_EQ(PeerRequests(sent),
              std::vector<std::string>{"ok ReqInherit u" + std::to_string(source) + " u" + std::to_string(target) +
                                       " i1"});
}

}  // namespace
