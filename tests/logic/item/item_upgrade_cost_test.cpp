// What equipment work, price-fix goods, repairs and buy-backs cost: the
// server's 32-bit formulas wrap the same way here, with keys missing (-1)
// and with values large enough to leave 32 bits; the totals compared with a
// purse stay 64-bit.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/cfg_list.h"
#include "tests/config/table_fixture.h"
#include "tests/logic/item/item_upgrade_fixture.h"

namespace {

using namespace upgtest;

// ---------------------------------------------------------------- money costs

TEST_F(UpgradeWorld, MoneyCostsWrapLikeTheServer)
{
    // 2e9 still fits an int32, so only the multiplication by level 30 leaves 32 bits.
    const std::string big = "2000000000";
    struct Case {
        const char* what;
        IniKeys keys;
        int32_t upgrade2, upgrade1, inlay, reset, unbind, inherit;
    } cases[] = {
        // L = 30; the stone of grade 2 scales once, grade 1 not at all.
        {"table values", CostKeys(), 400, 100, 7 + 3 * 30 * 2, 170, 80, 240},
        {"keys missing read -1",
         Without(CostKeys(), {kItemUpgradeCostCfg0, kItemUpgradeCostCfg1, kItemInlayCostCfg0, kItemInlayCostCfg1,
                              kItemResetAttrCfg0, kItemResetAttrCfg1, kItemUnbindCfg0, kItemUnbindCfg1,
                              kItemInheritCfg0, kItemInheritCfg1}),
         -31, -1, -61, -31, -31, -31},
        {"only the factor missing", Without(CostKeys(), {kItemInheritCfg0, kItemResetAttrCfg0}), 400, 100, 187, 20,
         80, 30},
        // 2e9 x 30 x 1 + 100 and 2e9 x 30 + 2e9, cut to 32 bits.
        {"huge values",
         With(CostKeys(), {{{kItemCfgOpCost, kItemUpgradeCostCfg0}, big},
                           {{kItemCfgOpCost, kItemInlayCostCfg0}, big},
                           {{kItemCfgOpCost, kItemInheritCfg0}, big},
                           {{kItemCfgOpCost, kItemInheritCfg1}, big},
                           {{kItemCfgOpCost, kItemUnbindCfg0}, "-2000000000"},
                           {{kItemCfgOpCost, kItemUnbindCfg1}, "-2000000000"}}),
         -129542044, 100, -259084281, 170, -1870457856, 1870457856},
    };
    // With every key missing each read is -1, so the grade-2 upgrade cost is -1 x 30 + -1 = -31
    // and the inlay cost is -1 + -1 x 30 x 2 = -61. With only the two factors missing, reset costs
    // -30 + 50 = 20 and inherit costs -30 + 60 = 30.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh rebuilds the item world with the case's keys, so every item is made anew on each
        // pass.
        Fresh(c.keys);
        const uint32_t sword = Hold(kSword);
        const uint32_t grade2 = Hold(kGrade2);
        const uint32_t grade1 = Hold(kGrade1);
        // Two filled slots for the inlay cost.
        Get(sword).slots = {Make(kGrade1).GetPoolIndex(), -1, Make(kGrade1).GetPoolIndex()};
        // With the table keys the grade-2 stone costs 10 x 30 + 100 = 400, and grade 1 costs the
        // 100 alone. In the huge case the inlay cost 7 + 2e9 x 30 x 2 = 120000000007 is 4035883015
        // modulo 2^32, which reads as -259084281.
        EXPECT_EQ(list->GetUpgradeCost(grade2, sword), c.upgrade2);
        EXPECT_EQ(list->GetUpgradeCost(grade1, sword), c.upgrade1);
        EXPECT_EQ(list->GetInlayCost(sword), c.inlay);
        EXPECT_EQ(list->GetResetAttrCost(sword), c.reset);
        EXPECT_EQ(list->GetUnbindCost(sword), c.unbind);
        EXPECT_EQ(list->GetInheritCost(sword), c.inherit);
        // An absent item costs nothing.
        EXPECT_EQ(list->GetUpgradeCost(999, sword), 0);
        EXPECT_EQ(list->GetUpgradeCost(grade2, 999), 0);
        // The four results are OR-ed, so the expression is 0 only if every one of them is 0.
        EXPECT_EQ(list->GetInlayCost(999) | list->GetResetAttrCost(999) | list->GetUnbindCost(999) |
                      list->GetInheritCost(999),
                  0);
        Get(sword).slots.clear();
    }
}

TEST_F(UpgradeWorld, MoneyTestsNeedALiveOwner)
{
    SetMoney(500);
    EXPECT_TRUE(list->HasMoney(500));
    EXPECT_FALSE(list->HasMoney(501));
    // A negative cost, such as the -31 that missing keys give, is covered by the 500 held.
    EXPECT_TRUE(list->HasMoney(-31));
    // The amount is 64-bit: INT32_MAX + 500 is not cut to 32 bits and stays above the 500 held.
    EXPECT_FALSE(list->HasMoney(int64_t{INT32_MAX} + 500));
    // With the owner's id at 0, even a zero amount fails.
    me->Id = 0;
    EXPECT_FALSE(list->HasMoney(0));
}

// ---------------------------------------------------------------- rapid upgrade

TEST_F(UpgradeWorld, RapidUpgradePricesFollowTheGrade)
{
    const uint32_t sword = Hold(kSword);
    struct Case {
        int32_t grade;
        uint32_t whole;
        int32_t gold, stones;
    } cases[] = {
        // One step: 100 + 30 x (g - 1) x 10; grade 2 spans 3 server levels.
        {1, 0, 100, 5},      {2, 0, 400, 5},       {2, 1, 1200, 15},   {3, 7, 700 * 4, 20},
        // Outside the rules a grade counts one step.
        {9, 1, 100 + 30 * 8 * 10, 5}, {0, 1, 100 - 300, 5}, {-1, 0, 100 - 600, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.grade) + "/" + std::to_string(c.whole));
        // A whole of 0 prices one step. A nonzero whole prices every server level of the grade.
        // Grade 2 spans levels 4..6, giving 3 x 400 gold and 3 x 5 stones. Grade 3 spans 7..10,
        // giving 4 x 700 gold and 4 x 5 stones. Grade 0 gives 100 + 30 x (-1) x 10 = -200 gold.
        EXPECT_EQ(list->GetRapidUpgradeGoldCost(sword, c.grade, c.whole), c.gold);
        EXPECT_EQ(list->GetRapidUpgradeStoneCost(c.grade, c.whole), c.stones);
    }
    // An unheld item prices at 0.
    EXPECT_EQ(list->GetRapidUpgradeGoldCost(999, 2, 1), 0);
    EXPECT_EQ(list->GetCurMaxUpgradeLv(), 3);

    // 2e9 x (1 + 30 x 1) x 3, and 2e9 x 3, cut to 32 bits.
    Fresh(With(CostKeys(), {{{kItemCfgOpCost, kItemUpgradeCostCfg0}, "2000000000"},
                            {{kItemCfgOpCost, kItemUpgradeCostCfg1}, "2000000000"},
                            {{kItemCfgCommonVar, kItemUpgradeMaxStone}, "2000000000"}}));
    const uint32_t again = Hold(kSword);
    EXPECT_EQ(list->GetRapidUpgradeGoldCost(again, 2, 1), 1316406272);
    EXPECT_EQ(list->GetRapidUpgradeStoneCost(2, 1), static_cast<int32_t>(6000000000ull & 0xFFFFFFFFu));
}

TEST_F(UpgradeWorld, UpgradeStoneGoodsOfAGrade)
{
    struct Case {
        int32_t grade;
        const char* kind;
        int32_t price;
    } cases[] = {
        {1, "2,11,8,0", 50}, {2, "", 80},
        // Grade 3 names goods 9, which do not exist; grades 0 and 5 have no row.
        {3, "", -1},        {0, "", -1},  {5, "", -1}, {INT32_MIN, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grade);
        // Goods 2 has no item template, so grade 2 gets an empty string but keeps its price of 80.
        EXPECT_STREQ(list->GetUpgradeStoneTmpId(c.grade), c.kind);
        EXPECT_EQ(list->GetUpgradeStoneSinglePrice(c.grade), c.price);
    }
}

// ---------------------------------------------------------------- price-fix goods

TEST_F(UpgradeWorld, PriceFixGoodsLookups)
{
    struct Case {
        int32_t goods;
        int32_t ib, bindIb;
        bool item;
    } cases[] = {
        {1, 50, 1, true}, {2, 80, 0, false}, {3, 0, -1, true}, {4, 10, -1, false},
        // Outside the rows: nothing.
        {0, 0, 0, false}, {5, 0, 0, false},  {-1, 0, 0, false}, {INT32_MAX, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goods);
        // Goods 3 and 4 leave the bind IB cell empty, which reads -1 rather than 0; goods 3's
        // price cell holds 0.
        EXPECT_EQ(list->GetPriceFixCfgIB(c.goods), c.ib);
        EXPECT_EQ(list->CanPriceFixUseBindIB(c.goods), c.bindIb);
        SItem* item = list->GetPriceFixCfgItem(c.goods);
        ASSERT_EQ(item != nullptr, c.item);
        if (item != nullptr) {
            // kGoods has detail 11 and particular 8, so 11 x 10 + 8 = 118.
            EXPECT_EQ(item->GetDetail() * 10 + item->GetParticular(), 118);
        }
    }
    // The fixture's batch-inherit key is 1, and goods 1 costs 50 IB.
    EXPECT_EQ(list->GetBatchInheritCost(), 50);
}

TEST_F(UpgradeWorld, AffordingPriceFixGoods)
{
    struct Case {
        const char* what;
        int32_t goods, count;
        int32_t held, lockedHeld;   // goods items 2,11,8,0 in the bag
        int32_t ib, bindIb;
        bool can;
    } cases[] = {
        {"IB pays", 1, 2, 0, 0, 100, 0, true},
        {"IB one short", 1, 2, 0, 0, 99, 0, false},
        {"bind IB allowed", 1, 2, 0, 0, 60, 40, true},
        {"bind IB refused", 2, 1, 0, 0, 79, 100, false},
        {"IB alone for refused bind IB", 2, 1, 0, 0, 80, 0, true},
        // The bind IB cell of goods 4 is empty: not 0, so allowed.
        {"empty bind IB cell", 4, 3, 0, 0, 0, 30, true},
        {"held goods pay without IB", 1, 2, 2, 0, 0, 0, true},
        {"more held than needed", 1, 2, 5, 0, 0, 0, true},
        {"held goods pay a part", 1, 2, 1, 0, 0, 50, true},
        {"held goods pay a part, IB short", 1, 3, 1, 0, 99, 0, false},
        {"locked goods do not pay", 1, 2, 0, 2, 0, 0, false},
        {"locked and unlocked", 1, 2, 1, 3, 50, 0, true},
        {"price 0 is never affordable", 3, 1, 5, 0, 1000, 0, false},
        {"no such goods", 9, 1, 0, 0, 1000, 0, false},
        {"goods 0", 0, 1, 0, 0, 1000, 0, false},
        // 2^31 - 1 goods at 50 IB: the total needs 64 bits.
        {"huge count", 1, INT32_MAX, 0, 0, INT32_MAX, INT32_MAX, false},
        {"huge count of held goods", 1, INT32_MAX, 2, 0, INT32_MAX, INT32_MAX, false},
        {"nothing asked", 1, 0, 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh empties the bag and zeroes IB and bind IB before the case writes its own values.
        Fresh();
        if (c.held > 0)
            Hold(kGoods, c.held);
        if (c.lockedHeld > 0)
            Lock(Hold(kGoods, c.lockedHeld));
        me->Attr[kAttrIB] = c.ib;
        me->Attr[kAttrBindIB] = c.bindIb;
        // Unlocked held goods cut the count still to pay, and the rest is priced at the goods' IB
        // and paid from IB, plus bind IB where allowed. In "held goods pay a part", (2 - 1) x 50
        // comes from bind IB 50. In the huge count, 2147483647 x 50 is about 1.07e11, beyond the
        // two INT32_MAX purses together.
        EXPECT_EQ(list->CanAffordPriceFixGoods(c.goods, c.count), c.can);
    }
    Fresh();
    me->Attr[kAttrIB] = 1000;
    // With the owner's id at 0, even 1000 IB does not buy one goods.
    me->Id = 0;
    EXPECT_FALSE(list->CanAffordPriceFixGoods(1, 1));
}

// ---------------------------------------------------------------- repair money

class RepairWorld : public UpgradeWorld {
public:
    bool Abrade(const std::string& ini)
    {
        cfgtest::TablePtr table = cfgtest::ParseIni(gItemAbradeCfgCreator, ini);
        // Returns false when the text does not parse or the table is not installed; the parsed
        // table is released to Install.
        return table != nullptr && tables.Install(SCfgSlotOf(kItemAbradeCfgName), table.release());
    }
};

TEST_F(RepairWorld, RepairMoneyIsThe32BitFormula)
{
    struct Case {
        const char* ini;
        int32_t colour, durability;
        int32_t money;
    } cases[] = {
        // (c x 100 + 50 x (c + 1)) x (100 - durability) / 10000
        {"[abrade_repair]\r\nabrade_repair_factor=100\r\nabrade_repair_maxdur_dropfactor=50\r\n", 2, 40, 2},
        {"[abrade_repair]\r\nabrade_repair_factor=100\r\nabrade_repair_maxdur_dropfactor=50\r\n", 0, 0, 0},
        {"[abrade_repair]\r\nabrade_repair_factor=1000\r\nabrade_repair_maxdur_dropfactor=500\r\n", 5, 0, 80},
        {"[abrade_repair]\r\nabrade_repair_factor=100\r\nabrade_repair_maxdur_dropfactor=50\r\n", 5, 100, 0},
        // Durability above the maximum gives a negative amount, cut towards 0.
        {"[abrade_repair]\r\nabrade_repair_factor=1000\r\nabrade_repair_maxdur_dropfactor=0\r\n", 1, 115, -1},
        // Both keys missing: (-c - (c + 1)) x 100 / 10000.
        {"[abrade_repair]\r\n", 2, 0, 0},
        {"[abrade_repair]\r\nabrade_repair_factor=10000\r\n", 3, 0, 299},
        // 5 x 2e9 + 50 x 6 wraps, times 60 wraps again, then divides.
        {"[abrade_repair]\r\nabrade_repair_factor=2000000000\r\nabrade_repair_maxdur_dropfactor=50\r\n", 5, 40,
         -129540},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colour) + "/" + std::to_string(c.durability) + " " + c.ini);
        Fresh();
        ASSERT_TRUE(Abrade(c.ini));
        const uint32_t sword = Hold(kSword);
        Get(sword).SetColor(c.colour);
        Get(sword).fields[kItemFldDurability] = c.durability;
        // First row: (2 x 100 + 50 x 3) x (100 - 40) / 10000 = 21000 / 10000 = 2. Huge row: 5 x
        // 2e9 + 300 wraps to 1410065708, times 60 wraps to 2999563856, which reads as -1295403440
        // and divides to -129540.
        EXPECT_EQ(list->CalcRepairMoney(sword), c.money);
    }
    // An unheld id costs 0.
    EXPECT_EQ(list->CalcRepairMoney(999), 0);
}

TEST_F(RepairWorld, RepairOfAllCountsTheEquipmentSlotsOnly)
{
    // A drop factor of 0 leaves only colour x 1000 as the cost per lost point.
    ASSERT_TRUE(Abrade("[abrade_repair]\r\nabrade_repair_factor=1000\r\nabrade_repair_maxdur_dropfactor=0\r\n"));
    EXPECT_EQ(list->CalcRepaireAllMoney(), 0);
    // Colour 2: 2000 x lost / 10000 each.
    const int32_t parts[] = {0, 17, 30};
    const int32_t lost[] = {50, 25, 100};
    for (int i = 0; i < 3; ++i) {
        const uint32_t id = Hold(kSword, 1, kPosEquip, parts[i]);
        Get(id).fields[kItemFldDurability] = 100 - lost[i];
    }
    const uint32_t inBag = Hold(kSword);
    Get(inBag).fields[kItemFldDurability] = 0;
    // The three equipped swords lose 50, 25 and 100 points, giving 10 + 5 + 20. The bag sword at
    // durability 0 would add 20 but is not in an equipment slot.
    EXPECT_EQ(list->CalcRepaireAllMoney(), 10 + 5 + 20);
    // A dead item in a slot is skipped.
    list->GetEquipment(30)->id = 0;
    EXPECT_EQ(list->CalcRepaireAllMoney(), 15);
}

// ---------------------------------------------------------------- buy-back

class BuyBack : public UpgradeWorld {
public:
    void Prepare() override
    {
        herbs = Hold(kHerb, 3, kPosSellBox, 4);   // 40 x 2500 / 10000 = 10 each
        list->Box(SPlayerItemList::kBagBox).bindMoney = 20;
    }
    uint32_t herbs = 0;
};

TEST_F(BuyBack, UnitPriceAndTotal)
{
    EXPECT_EQ(list->CalcBuybackPrice(herbs), 10u);
    EXPECT_EQ(list->CalcBuybackPrice(999), 0u);
    struct Case {
        const char* what;
        int32_t count, bindMoney;
        bool can;
        int64_t total;
    } cases[] = {
        {"exact bind money", 2, 20, true, 20},
        {"bind money one short", 2, 19, false, 20},
        {"more than the stack", 4, 1000, false, 10},
        {"the whole stack", 3, 30, true, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list->Box(SPlayerItemList::kBagBox).bindMoney = c.bindMoney;
        list->Box(SPlayerItemList::kBagBox).money = 1000000;   // money does not pay
        int64_t total = -1;
        // Only bind money is compared with the total; the large money purse pays nothing. The
        // total is written even on refusal: 2 x 10 = 20 against 19 bind money fails but still
        // reports 20.
        EXPECT_EQ(list->ChkBuyBack(herbs, c.count, &total), c.can);
        EXPECT_EQ(total, c.total);
    }
    // A null total pointer is accepted.
    EXPECT_TRUE(list->ChkBuyBack(herbs, 1, nullptr));
}

TEST_F(BuyBack, OnlySellBoxItemsWithRoomToGoTo)
{
    int64_t total = -1;
    EXPECT_FALSE(list->ChkBuyBack(999, 1, &total));
    // An unheld id is refused and reports a total of 0.
    EXPECT_EQ(total, 0);
    // In the bag, everything else holding.
    const uint32_t inBag = Hold(kHerb, 3);
    EXPECT_FALSE(list->ChkBuyBack(inBag, 1, &total));
    EXPECT_EQ(total, 0);
    // The unit price is still computed for a bag item, though buying that item back is refused.
    EXPECT_EQ(list->CalcBuybackPrice(inBag), 10u);

    // A full bag takes nothing; a stack with room does.
    SItemBox& bag = list->Box(SPlayerItemList::kBagBox);
    Drop(inBag);
    bag.Reset(1);
    bag.bindMoney = 20;
    const uint32_t other = Hold(kGrade1);
    // After Reset(1), the one grade-1 stone leaves the bag no room, so the buy-back is refused
    // even though its total of 20 is computed.
    EXPECT_FALSE(list->ChkBuyBack(herbs, 2, &total));
    EXPECT_EQ(total, 20);
    Drop(other);
    const uint32_t stack = Hold(kHerb, 18);
    // 18 herbs of a 20-stack leave room for 2, so 2 pass and 3 fail. At 17 there is room for 3,
    // and bind money 30 covers 3 x 10.
    EXPECT_TRUE(list->ChkBuyBack(herbs, 2, &total));
    EXPECT_FALSE(list->ChkBuyBack(herbs, 3, &total));
    Get(stack).SetItemCount(17);
    bag.bindMoney = 30;
    EXPECT_TRUE(list->ChkBuyBack(herbs, 3, &total));
}

TEST_F(BuyBack, QuestItemsGoBackToTheTaskBox)
{
    const uint32_t notes = Hold(kNote, 2, kPosSellBox, 0);
    SItemBox& tasks = *list->BoxOfPlace(kPosTaskBox);
    tasks.Reset(1);
    // A quest item goes back to the task box, and with its one slot free the buy-back passes.
    EXPECT_TRUE(list->ChkBuyBack(notes, 2, nullptr));
    // The task box full: the free bag does not help.
    const uint32_t filler = Hold(kHerb, 1, kPosTaskBox, 0);
    // The full task box refuses the buy-back even though the bag has room.
    EXPECT_FALSE(list->ChkBuyBack(notes, 2, nullptr));
    (void)filler;
}

TEST_F(BuyBack, UnitPriceIsAnUnsignedQuotientOf32Bits)
{
    struct Case {
        const char* fix;   // "item_buyback_fix"; null: missing
        uint32_t unit;
    } cases[] = {
        {"2500", 10u},
        {"10000", 40u},
        // A missing key reads -1: 40 x -1 is 4294967256 as an unsigned number.
        {nullptr, 429496u},
        // 40 x 200000000 = 8e9 leaves 32 bits: 3705032704 / 10000.
        {"200000000", 370503u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fix ? c.fix : "missing");
        // Each case rebuilds with the buy-back fix set or removed, and Prepare puts the 3 herbs
        // back in the sell box.
        IniKeys keys = CostKeys();
        if (c.fix != nullptr)
            keys[{kItemCfgCommonVar, kItemBuybackFix}] = c.fix;
        else
            keys.erase({kItemCfgCommonVar, kItemBuybackFix});
        Fresh(keys);
        EXPECT_EQ(list->CalcBuybackPrice(herbs), c.unit);
    }
}

TEST_F(BuyBack, TotalIsComparedIn64Bits)
{
    Fresh(With(CostKeys(), {{{kItemCfgCommonVar, kItemBuybackFix}, "-1"}}));
    // 10,000 gems at 429,496 each: 4,294,960,000 does not fit 32 bits (it
    // would read as a negative total that any purse pays).
    const uint32_t gems = Hold(kGem, 10000, kPosSellBox, 5);
    list->Box(SPlayerItemList::kBagBox).bindMoney = INT32_MAX;
    int64_t total = 0;
    EXPECT_FALSE(list->ChkBuyBack(gems, 10000, &total));
    EXPECT_EQ(total, int64_t{429496} * 10000);
    // A count the purse covers passes: the bag has room for one stack.
    EXPECT_TRUE(list->ChkBuyBack(gems, 5000, &total));
    EXPECT_EQ(total, int64_t{429496} * 5000);
}

} // namespace
