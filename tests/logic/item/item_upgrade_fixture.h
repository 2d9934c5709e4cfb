#pragma once
// The world of the equipment improvement tests: the local player (slot 0)
// owning its item list, a small set of equipment and materials, the rule
// table of the upgrade grades, price-fix goods, repair factors, and a
// recording connection for the named requests. Items are placed straight
// into the list's boxes and id map, so the tests see only the operations
// under test.
//
// Kinds and their numbers:
//   sword   0,16,1,1  level requirement 30, can be upgraded, colour 2 (max grade 3)
//   sword2  0,16,2,1  the same kind of piece
//   dull    0,16,3,1  an attribute piece that cannot be upgraded
//   great   0,16,4,1  level requirement 50: every grade of the rules (max grade 4)
//   armour  0,17,1,1  level requirement 22 (max grade 2), colour 2
//   helm    0,1,1,1   ordinary equipment, can be upgraded by its column
// Materials and medicines find their template row by detail (row detail -
// 1), equipment by particular, so every kind below has its own.
//   grade1..grade3   2,g,4,0   upgrade stones of grade g, stacks of 20
//   unbind  2,4,9,0   unbind stone
//   reset   2,5,5,1   reset stone, colour 3, grade 40
//   weak    2,6,5,1   reset stone, colour 1, grade 40
//   low     2,7,5,1   reset stone, colour 3, grade 10
//   reset3  2,8,5,3   the strongest reset stone (level 3), colour 3, grade 40
//   rune0, rune1      2,9,3,0 and 2,10,3,1: inherit stones of the two modes
//   goods   2,11,8,0  what price-fix goods 1 stand for
//   herb    1,1,0,0   stacks of 20, sells for 40
//   note    3,1,0,0   a quest item of level 0, stacks of 10
//   gem     1,2,0,0   stacks of 100000, sells for 40
//
// Grades of "enhance_rule" (row g - 1):
//   g  need lv  stones  inherit loss  active  server min..max  goods
//   1  10       1       0             1       1..3             1
//   2  20       2       1             1       4..6             2
//   3  25       3       1             1       7..10            9 (no such goods)
//   4  40       4       2             0       11..12           1
//
// Price-fix goods: 1 = "2,11,8,0" for 50 IB, bind IB allowed; 2 = no item,
// 80 IB, bind IB refused; 3 = price 0; 4 = bind IB cell left empty.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/item_improve_tables.h"
#include "config/item_settings.h"
#include "config/item_templates.h"
#include "item/item.h"
#include "item/item_pool.h"
#include "item/player_item_list.h"
#include "player/player.h"
#include "tests/logic/item/item_query_fixture.h"
#include "tests/support/fakes/recording_connection.h"

namespace upgtest {

using itemqtest::KindRow;
using itemtest::Cells;
using itemtest::IniKeys;

inline constexpr SItemKind kSword{0, 16, 1, 1};
inline constexpr SItemKind kSword2{0, 16, 2, 1};
inline constexpr SItemKind kDull{0, 16, 3, 1};
inline constexpr SItemKind kGreat{0, 16, 4, 1};
inline constexpr SItemKind kArmour{0, 17, 1, 1};
inline constexpr SItemKind kHelm{0, 1, 1, 1};
inline constexpr SItemKind kGrade1{2, 1, 4, 0};
inline constexpr SItemKind kGrade2{2, 2, 4, 0};
inline constexpr SItemKind kGrade3{2, 3, 4, 0};
inline constexpr SItemKind kUnbind{2, 4, 9, 0};
inline constexpr SItemKind kReset{2, 5, 5, 1};
inline constexpr SItemKind kWeak{2, 6, 5, 1};
inline constexpr SItemKind kLow{2, 7, 5, 1};
inline constexpr SItemKind kReset3{2, 8, 5, 3};
inline constexpr SItemKind kRune0{2, 9, 3, 0};
inline constexpr SItemKind kRune1{2, 10, 3, 1};
inline constexpr SItemKind kGoods{2, 11, 8, 0};
inline constexpr SItemKind kHerb{1, 1, 0, 0};
inline constexpr SItemKind kNote{3, 1, 0, 0};
inline constexpr SItemKind kGem{1, 2, 0, 0};

inline Cells Piece(const char* lvreq, const char* active)
{
    return {{kItemAttrLvReq, lvreq},     {kItemAttrActiveType, active}, {kItemAttrColor, "2"},
            {kItemAttrDurability, "100"}, {kItemAttrStack, "1"},        {kItemAttrSellPrice, "40"}};
}

inline Cells Material(const char* quality, const char* colour)
{
    return {{kItemAttrQuality, quality}, {kItemAttrColor, colour}, {kItemAttrStack, "20"}};
}

// Every key the operations read, by its place in "itemcfg.ini".
inline IniKeys CostKeys()
{
    return {{{kItemCfgCommonVar, kItemUpgradeProCfg}, "7"},
            {{kItemCfgCommonVar, kItemUpgradeMaxStone}, "5"},
            {{kItemCfgCommonVar, kItemInheritMinUplv}, "2"},
            {{kItemCfgCommonVar, kItemUnbindCntLmt}, "5"},
            {{kItemCfgCommonVar, kItemBuybackFix}, "2500"},
            {{kItemCfgOpCost, kItemUpgradeCostCfg0}, "10"},
            {{kItemCfgOpCost, kItemUpgradeCostCfg1}, "100"},
            {{kItemCfgOpCost, kItemInlayCostCfg0}, "3"},
            {{kItemCfgOpCost, kItemInlayCostCfg1}, "7"},
            {{kItemCfgOpCost, kItemResetAttrCfg0}, "4"},
            {{kItemCfgOpCost, kItemResetAttrCfg1}, "50"},
            {{kItemCfgOpCost, kItemUnbindCfg0}, "2"},
            {{kItemCfgOpCost, kItemUnbindCfg1}, "20"},
            {{kItemCfgOpCost, kItemInheritCfg0}, "6"},
            {{kItemCfgOpCost, kItemInheritCfg1}, "60"},
            {{kItemCfgOpCost, kItemUnbindStoneColor0 + 2}, "3"},
            {{kItemCfgBatchInherit, kItemBatchInheritCost}, "1"}};
}

// The keys with some of "ItemOpCost" left out, or with values set.
inline IniKeys Without(IniKeys keys, std::vector<int32_t> opCostKeys)
{
    for (int32_t k : opCostKeys)
        keys.erase({kItemCfgOpCost, k});
    return keys;
}

inline IniKeys With(IniKeys keys, const std::vector<std::pair<std::pair<int32_t, int32_t>, std::string>>& values)
{
    for (const auto& [at, v] : values)
        keys[at] = v;
    return keys;
}

// One tagged request argument as it goes over the wire.
inline std::string Tagged(char tag, uint32_t v)
{
    std::string s(1, tag);
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
inline std::string U(uint32_t v) { return Tagged('u', v); }
inline std::string I(int32_t v) { return Tagged('i', static_cast<uint32_t>(v)); }

class UpgradeWorld : public itemqtest::ItemQueryWorld {
public:
    void SetUp() override
    {
        ItemQueryWorld::SetUp();
        if (HasFatalFailure())
            return;
        BuildWith(CostKeys());
        ASSERT_TRUE(Table("enhance_rule", gItemUpgradeRuleCfgCreator,
                          {Rule("10", "1", "0", "1", "1", "3", "1"), Rule("20", "2", "1", "1", "4", "6", "2"),
                           Rule("25", "3", "1", "1", "7", "10", "9"), Rule("40", "4", "2", "0", "11", "12", "1")}));
        ASSERT_TRUE(Table("PriceFix", gPriceFixCfgCreator,
                          {{{kPriceFixGoodsId, "1"}, {kPriceFixItemTemplate, "2,11,8,0"}, {kPriceFixIbPrice, "50"},
                            {kPriceFixCanUseBindIb, "1"}},
                           {{kPriceFixGoodsId, "2"}, {kPriceFixIbPrice, "80"}, {kPriceFixCanUseBindIb, "0"}},
                           {{kPriceFixGoodsId, "3"}, {kPriceFixItemTemplate, "2,11,8,0"}, {kPriceFixIbPrice, "0"}},
                           {{kPriceFixGoodsId, "4"}, {kPriceFixIbPrice, "10"}}}));
        me = MakeMe();
        ASSERT_NE(me, nullptr);
        list = &me->GetItemList();
        list->Reset(0);
        sending = std::make_unique<zktest::ScopedRequestConnection>(&sent);
        Prepare();
    }
    void TearDown() override
    {
        sending.reset();
        if (list != nullptr)
            ForgetItems();
        ItemQueryWorld::TearDown();
    }

    // The items and purses of a test class; run by SetUp and by Fresh.
    virtual void Prepare() {}
    // Starts a case of a table afresh: a new item world with these keys, an
    // empty list, the owner back, Prepare.
    void Fresh(const IniKeys& keys = CostKeys())
    {
        BuildWith(keys);
        me->Id = 77;
        me->Attr[kAttrIB] = 0;
        me->Attr[kAttrBindIB] = 0;
        sent.frames.clear();
        Prepare();
    }

    // A fresh item world with the kinds above and these "itemcfg.ini" keys;
    // the list forgets the items of the previous one.
    void BuildWith(const IniKeys& keys)
    {
        if (list != nullptr)
            ForgetItems();
        Build({{"itematker",
                {KindRow(kSword, Piece("30", "2")), KindRow(kSword2, Piece("30", "2")),
                 KindRow(kDull, Piece("30", "0")), KindRow(kGreat, Piece("50", "2"))}},
               {"itemlifer", {KindRow(kArmour, Piece("22", "2"))}},
               {"itemhelm", {KindRow(kHelm, Piece("5", "2"))}},
               {"itemmaterial",
                {KindRow(kGrade1, Material("1", "0")), KindRow(kGrade2, Material("2", "0")),
                 KindRow(kGrade3, Material("3", "0")), KindRow(kUnbind, Material("1", "0")),
                 KindRow(kReset, Material("40", "3")), KindRow(kWeak, Material("40", "1")),
                 KindRow(kLow, Material("10", "3")), KindRow(kReset3, Material("40", "3")),
                 KindRow(kRune0, Material("1", "0")), KindRow(kRune1, Material("1", "0")),
                 KindRow(kGoods, Material("1", "0"))}},
               {"itemmedicine",
                {KindRow(kHerb, {{kItemAttrStack, "20"}, {kItemAttrSellPrice, "40"}}),
                 KindRow(kGem, {{kItemAttrStack, "100000"}, {kItemAttrSellPrice, "40"}})}},
               {"itemquest", {KindRow(kNote, {{kItemAttrStack, "10"}, {kItemAttrSellPrice, "40"}})}}},
              keys);
    }

    static cfgtest::Row Rule(const char* needLv, const char* stones, const char* loss, const char* active,
                             const char* svrMin, const char* svrMax, const char* goods)
    {
        return {{kEnhanceEquipNeedLv, needLv}, {kEnhanceMinStoneNum, stones},  {kEnhanceUpgradeInheritLoss, loss},
                {kEnhanceIsActive, active},    {kEnhanceSvrMinUpgrade, svrMin}, {kEnhanceSvrMaxUpgrade, svrMax},
                {kEnhanceGoodsId, goods}};
    }

    // A new item of the kind held at (place, column); place 0 is the
    // equipment slot `column`. The item's id.
    uint32_t Hold(const SItemKind& kind, int32_t count = 1, int32_t place = kPosItemBox, int32_t column = -1)
    {
        SItem& item = Make(kind, count);
        const int32_t index = item.GetPoolIndex();
        if (index < 0)
            return 0;
        if (place == kPosEquip) {
            list->SetEquipSlot(column, index);
        } else {
            SItemBox& box = *list->BoxOfPlace(place);
            if (column < 0)
                column = NextFree(box);
            box.slots[static_cast<size_t>(column)] = index;
            ++box.used;
        }
        list->GetIdMap()[item.GetID()] = {index, place, column, 0};
        return item.GetID();
    }
    SItem& Get(uint32_t id)
    {
        SItem* item = list->SearchID(id);
        EXPECT_NE(item, nullptr) << id;
        static SItem none;
        return item != nullptr ? *item : none;
    }
    void Lock(uint32_t id) { Get(id).fields[kItemFldLockCount] = 1; }
    // Takes a held item out of its box and the id map (it stays in the pool).
    void Drop(uint32_t id)
    {
        SItemPlace* at = list->FindEntry(id);
        ASSERT_NE(at, nullptr);
        SItemBox& box = *list->BoxOfPlace(at->place);
        box.slots[static_cast<size_t>(at->column)] = -1;
        --box.used;
        list->GetIdMap().erase(id);
    }
    void SetMoney(int32_t money) { list->Box(SPlayerItemList::kBagBox).money = money; }

    // Frames sent since the last call, as request names with their argument
    // bytes ("name|args").
    std::vector<std::string> Sent()
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < sent.frames.size(); ++i)
            out.push_back(sent.Name(i) + "|" + sent.Args(i));
        sent.frames.clear();
        return out;
    }
    static std::string Req(const std::string& name, const std::string& args) { return name + "|" + args; }

    SPlayer* me = nullptr;
    SPlayerItemList* list = nullptr;
    zktest::RecordingConnection sent;

private:
    static int32_t NextFree(const SItemBox& box)
    {
        for (int32_t slot = 0; slot < box.capacity; ++slot)
            if (box.slots[static_cast<size_t>(slot)] == -1)
                return slot;
        return -1;
    }
    // The items go with the item world; the list must not point at them.
    void ForgetItems()
    {
        list->GetIdMap().clear();
        list->Reset(0);
    }

    std::unique_ptr<zktest::ScopedRequestConnection> sending;
};

} // namespace upgtest
