// Equipment upgrade, unbind, attribute reset and inheritance: each test
// answers the code of its first failing check, and each request goes out
// only when its test passes.
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sys/clock.h"
#include "tests/logic/item/item_upgrade_fixture.h"

namespace {

using namespace upgtest;
using Frames = std::vector<std::string>;

// ---------------------------------------------------------------- upgrade

class ItemUpgrade : public UpgradeWorld {
public:
    // The baseline lets the upgrade pass: a sword at upgrade level 1, so grade 2 is exactly its
    // next level, and two unlocked grade-2 stones. Money is set to the exact price, so the "money
    // one short" case at 399 fails with code 1.
    void Prepare() override
    {
        sword = Hold(kSword);
        Get(sword).fields[kItemFldUpgradeLevel] = 1;
        // Both stones sit in one stack, and `stones` keeps that stack's id so a case can lock the
        // whole stack with `Lock`.
        stones = Hold(kGrade2, 2);
        SetMoney(400);   // 10 x 30 x (2 - 1) + 100
    }
    // Ids come from `Hold`. A case may point `sword` at another piece, and a case `equip` of 0
    // then resolves to that new id.
    uint32_t sword = 0;
    uint32_t stones = 0;
};

// Cases that break two checks at once pin down the order of the checks. Absent equipment (2) comes
// before the stone search (4), and "cannot be upgraded" (5) before the count (6). The grade gain
// at the top (8) comes before money (1), so money is tested last.
TEST_F(ItemUpgrade, FirstFailingCheckDecides)
{
    struct Case {
        const char* what;
        // Runs after `Fresh` and before the checks; null keeps the `Prepare` baseline unchanged.
        std::function<void(ItemUpgrade&)> change;
        uint32_t equip;   // 0: the sword
        // Kind as general, detail, particular and level. All four set to -1 makes the wildcard
        // that the cases below use.
        SItemKind stone;
        int32_t count;
        // The expected result of `ChkUpgradeExc`; 0 means every check passes.
        int32_t code;
    } cases[] = {
        {"passes", nullptr, 0, kGrade2, 2, 0},
        {"absent equipment", nullptr, 999, kGrade2, 2, 2},
        {"absent equipment before a missing stone", nullptr, 999, kGrade3, 2, 2},
        {"no stone of the kind", nullptr, 0, kGrade3, 2, 4},
        {"only locked stones", [](ItemUpgrade& t) { t.Lock(t.stones); }, 0, kGrade2, 2, 4},
        {"the kind found is no upgrade stone", [](ItemUpgrade& t) { t.Hold(kUnbind, 5); }, 0, kUnbind, 2, 4},
        // Any kind: the first unlocked item of the bag is the sword itself.
        {"a wildcard finds the sword first", nullptr, 0, {-1, -1, -1, -1}, 2, 4},
        {"a wildcard skips locked items", [](ItemUpgrade& t) { t.Lock(t.sword); }, 0, {-1, -1, -1, -1}, 2, 0},
        {"piece cannot be upgraded", [](ItemUpgrade& t) { t.sword = t.Hold(kDull); }, 0, kGrade2, 2, 5},
        {"cannot be upgraded before too few stones", [](ItemUpgrade& t) { t.sword = t.Hold(kDull); }, 0, kGrade2, 0,
         5},
        {"count 0", nullptr, 0, kGrade2, 0, 6},
        {"count negative", nullptr, 0, kGrade2, -1, 6},
        {"more than held", nullptr, 0, kGrade2, 3, 6},
        {"locked stones do not count",
         [](ItemUpgrade& t) { t.Lock(t.Hold(kGrade2, 5)); }, 0, kGrade2, 3, 6},
        {"unlocked stacks add up", [](ItemUpgrade& t) { t.Hold(kGrade2, 1); }, 0, kGrade2, 3, 0},
        {"grade beyond the next level",
         [](ItemUpgrade& t) { t.Get(t.sword).fields[kItemFldUpgradeLevel] = 0; }, 0, kGrade2, 2, 7},
        // The armour (requirement 22) reaches grade 2 only.
        {"grade beyond the piece's limit",
         [](ItemUpgrade& t) {
             // The armour replaces the sword as the piece being upgraded. Level 2 makes grade 3
             // its next level, so only the piece's own limit is left to refuse the grade.
             t.sword = t.Hold(kArmour);
             t.Get(t.sword).fields[kItemFldUpgradeLevel] = 2;
             // Three grade-3 stones, so the stone search and the count both pass before the limit
             // answers 7.
             t.Hold(kGrade3, 3);
         },
         0, kGrade3, 3, 7},
        {"fewer than the grade's minimum", [](ItemUpgrade& t) {
             // Level 2 makes grade 3 the next level. Five stones are held, so asking for 2 fails
             // on the grade's minimum rather than on "more than held"; both give 6.
             t.Get(t.sword).fields[kItemFldUpgradeLevel] = 2;
             t.Hold(kGrade3, 5);
         },
         0, kGrade3, 2, 6},
        {"grade gain at the server's top",
         [](ItemUpgrade& t) { t.Get(t.sword).fields[kItemFldUpgradeGain1 + 1] = 6; }, 0, kGrade2, 2, 8},
        {"grade gain below the top",
         [](ItemUpgrade& t) { t.Get(t.sword).fields[kItemFldUpgradeGain1 + 1] = 5; }, 0, kGrade2, 2, 0},
        {"money one short", [](ItemUpgrade& t) { t.SetMoney(399); }, 0, kGrade2, 2, 1},
        {"money short after everything else", [](ItemUpgrade& t) {
             // No money and a gain at the top: the gain check still answers 8, which shows money
             // is checked after it.
             t.SetMoney(0);
             t.Get(t.sword).fields[kItemFldUpgradeGain1 + 1] = 6;
         },
         0, kGrade2, 2, 8},
        {"no owner pays nothing", [](ItemUpgrade& t) { t.me->Id = 0; }, 0, kGrade2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case calls `Fresh` before its change. The expected codes assume the state that
        // `Prepare` sets up, not whatever the previous case left.
        Fresh();
        if (c.change)
            c.change(*this);
        // Read after `change`, because a change may swap `sword` for another piece (the dull
        // piece, the armour).
        const uint32_t equip = c.equip != 0 ? c.equip : sword;
        const SItemKind& s = c.stone;
        EXPECT_EQ(list->ChkUpgradeExc(equip, s.general, s.detail, s.particular, s.level, c.count), c.code);
        // The request runs the same test and sends only when it passes.
        EXPECT_EQ(list->ReqUpgradeExc(equip, s.general, s.detail, s.particular, s.level, c.count),
                  c.code == 0 ? 0 : 1);
        // The payload is the equipment id, then the four kind fields and the count, in call order.
        // Ids go through `U` and the signed fields through `I`.
        if (c.code == 0)
            EXPECT_EQ(Sent(), Frames{Req("ReqUpgrade", U(equip) + I(s.general) + I(s.detail) + I(s.particular) +
                                                           I(s.level) + I(c.count))});
        else
            EXPECT_EQ(Sent(), Frames{});
    }
}

// The table shows the percent as n times the factor, kept within 0..100. For example 5 x 7 = 35,
// 14 x 7 = 98, and 15 x 7 = 105 is held at 100. INT32_MAX x 7 still gives 100 and does not wrap
// below zero.
TEST_F(UpgradeWorld, UpgradeProbabilityStaysWithinPercent)
{
    struct Case {
        // The factor is given as configuration text, written into or erased from the keys before
        // the world is rebuilt.
        const char* factor;   // "item_upgrade_pro_cfg"; null: missing
        int32_t n, percent;
    } cases[] = {
        {"7", 0, 0},         {"7", 5, 35},      {"7", 14, 98},    {"7", 15, 100},
        {"7", -3, 0},        {"7", INT32_MAX, 100},                 {"7", INT32_MIN, 0},
        // A missing factor reads -1: only a negative n gives a share.
        {nullptr, 40, 0},    {nullptr, -40, 40}, {nullptr, INT32_MIN, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " x " + (c.factor ? c.factor : "missing"));
        // Starts from the cost configuration, so only the probability factor differs between
        // cases.
        IniKeys keys = CostKeys();
        if (c.factor != nullptr)
            keys[{kItemCfgCommonVar, kItemUpgradeProCfg}] = c.factor;
        else
            keys.erase({kItemCfgCommonVar, kItemUpgradeProCfg});
        Fresh(keys);
        // With the factor missing (read as -1): -40 gives 40, 40 gives 0, and INT32_MIN gives 100
        // rather than an overflowed negative.
        EXPECT_EQ(list->GetUpgradeProability(c.n), c.percent);
    }
}

// ---------------------------------------------------------------- unbind

class ItemUnbind : public UpgradeWorld {
public:
    // The baseline lets the unbind pass: a bound sword, three unbind stones in one stack, and
    // exactly the money needed, so 79 fails.
    void Prepare() override
    {
        sword = Hold(kSword);
        // Binding is what makes the sword eligible; the unbound cases answer 9.
        Get(sword).ChgBind(1);
        unbindStones = Hold(kUnbind, 3);   // colour 2 needs 3
        SetMoney(80);                      // 2 x 30 + 20
    }
    uint32_t sword = 0;
    uint32_t unbindStones = 0;
};

// Order seen in the cases: absent (3), then bind state (9) ahead of kind (2), then the unbind
// count limit (43 at 5, passing at 4). After that come the stone presence (10) ahead of money,
// then the stone count (11), then money (1).
TEST_F(ItemUnbind, FirstFailingCheckDecides)
{
    struct Case {
        const char* what;
        std::function<void(ItemUnbind&)> change;
        int32_t code;
    } cases[] = {
        {"passes", nullptr, 0},
        {"absent", [](ItemUnbind& t) { t.sword = 999; }, 3},
        // The bind state is read before the kind.
        {"unbound ordinary equipment", [](ItemUnbind& t) { t.sword = t.Hold(kHelm); }, 9},
        {"unbound material", [](ItemUnbind& t) { t.sword = t.Hold(kHerb); }, 9},
        {"bound ordinary equipment",
         [](ItemUnbind& t) {
             // The helm is bound, so it gets past the bind check and is refused on its kind with
             // 2.
             t.sword = t.Hold(kHelm);
             t.Get(t.sword).ChgBind(1);
         },
         2},
        {"bound material",
         [](ItemUnbind& t) {
             t.sword = t.Hold(kHerb);
             t.Get(t.sword).ChgBind(1);
         },
         2},
        {"unbind count at the limit", [](ItemUnbind& t) { t.Get(t.sword).fields[kItemFldUnbindCount] = 5; }, 43},
        {"unbind count below the limit", [](ItemUnbind& t) { t.Get(t.sword).fields[kItemFldUnbindCount] = 4; }, 0},
        {"no stone", [](ItemUnbind& t) { t.Drop(t.unbindStones); }, 10},
        {"no stone before no money", [](ItemUnbind& t) { t.Drop(t.unbindStones), t.SetMoney(0); }, 10},
        {"only locked stones", [](ItemUnbind& t) { t.Lock(t.unbindStones); }, 10},
        {"too few stones", [](ItemUnbind& t) { t.Get(t.unbindStones).SetItemCount(2); }, 11},
        {"locked stones do not count",
         [](ItemUnbind& t) {
             // Two unlocked stones plus four locked ones still fall short of 3, because only
             // unlocked stones are summed.
             t.Get(t.unbindStones).SetItemCount(2);
             t.Lock(t.Hold(kUnbind, 4));
         },
         11},
        // Any unbind stone counts, whatever its detail and level.
        {"stones of two stacks", [](ItemUnbind& t) {
             t.Get(t.unbindStones).SetItemCount(2);
             t.Hold(kUnbind, 1);
         },
         0},
        {"money one short", [](ItemUnbind& t) { t.SetMoney(79); }, 1},
        {"no owner", [](ItemUnbind& t) { t.me->Id = 0; }, 1},
    };
    // `ReqUnBind` returns nothing that is checked here; only the frames show whether it sent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        if (c.change)
            c.change(*this);
        EXPECT_EQ(list->ChkUnBind(sword), c.code);
        list->ReqUnBind(sword);
        // The unbind payload is the item id alone.
        EXPECT_EQ(Sent(), c.code == 0 ? Frames{Req("ReqUnBind", U(sword))} : Frames{});
    }
}

// The stone count depends on the item's colour: the baseline colour needs 3.
TEST_F(ItemUnbind, StonesNeededFollowTheColour)
{
    EXPECT_EQ(list->GetNeedUnBindStoneCnt(sword), 3);
    // An absent item also reads -1, the same as a colour with no key.
    EXPECT_EQ(list->GetNeedUnBindStoneCnt(999), -1);
    // Colours without a key read -1, so any stone count passes the test.
    Get(sword).SetColor(4);
    EXPECT_EQ(list->GetNeedUnBindStoneCnt(sword), -1);
}

// ---------------------------------------------------------------- attribute reset

class ItemResetAttr : public UpgradeWorld {
public:
    // The baseline lets the reset pass: a sword, a matching reset stone and the exact price, so
    // 169 fails.
    void Prepare() override
    {
        sword = Hold(kSword);
        stone = Hold(kReset);
        SetMoney(170);   // 4 x 30 + 50
    }
    uint32_t sword = 0;
    uint32_t stone = 0;
};

TEST_F(ItemResetAttr, FirstFailingCheckDecides)
{
    // Clears every batch of the sword, then writes the given batches from index 0 on. The rest
    // stay empty.
    auto withBatches = [](ItemResetAttr& t, std::vector<SItemBatch> batches) {
        SItem& s = t.Get(t.sword);
        for (SItemBatch& b : s.batches)
            b = {};
        for (size_t i = 0; i < batches.size(); ++i)
            s.batches[i] = batches[i];
    };
    // The order is equipment (2) before stone (12), then stone colour or grade (13), then money
    // (1). The full-batch refusal (14) appears only with the strongest stone.
    struct Case {
        const char* what;
        std::function<void(ItemResetAttr&)> change;
        int32_t code;
    } cases[] = {
        {"passes", nullptr, 0},
        {"absent equipment", [](ItemResetAttr& t) { t.sword = 999; }, 2},
        {"absent equipment and stone", [](ItemResetAttr& t) { t.sword = 999, t.stone = 998; }, 2},
        {"absent stone", [](ItemResetAttr& t) { t.stone = 998; }, 12},
        {"not a reset stone", [](ItemResetAttr& t) { t.stone = t.Hold(kUnbind); }, 12},
        {"stone of a lower colour", [](ItemResetAttr& t) { t.stone = t.Hold(kWeak); }, 13},
        {"stone of a lower grade than the requirement", [](ItemResetAttr& t) { t.stone = t.Hold(kLow); }, 13},
        {"money one short", [](ItemResetAttr& t) { t.SetMoney(169); }, 1},
        {"strongest stone, every batch full",
         [&](ItemResetAttr& t) {
             t.stone = t.Hold(kReset3);
             // The batch with id 0 does not count, despite its 30: the two real batches are at
             // 100, so the piece counts as full and the answer is 14.
             withBatches(t, {{4, 100}, {0, 30}, {5, 100}});
         },
         14},
        {"strongest stone, one batch below full",
         [&](ItemResetAttr& t) {
             t.stone = t.Hold(kReset3);
             // The second batch at 80 is below 100, so the strongest stone still has something to
             // improve, and the reset passes.
             withBatches(t, {{4, 100}, {5, 80}});
         },
         0},
        {"strongest stone, money before batches",
         [&](ItemResetAttr& t) {
             t.stone = t.Hold(kReset3);
             // No batches at all and no money: money answers 1 first, so it is checked before the
             // batches.
             withBatches(t, {});
             t.SetMoney(0);
         },
         1},
        {"ordinary stone ignores full batches", [&](ItemResetAttr& t) { withBatches(t, {{4, 100}}); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        if (c.change)
            c.change(*this);
        EXPECT_EQ(list->ChkResetAttr(sword, stone), c.code);
        list->ReqResetAttr(sword, stone);
        EXPECT_EQ(Sent(), c.code == 0 ? Frames{Req("ReqRstAttr", U(sword) + U(stone))} : Frames{});
    }
}

// From the table: flag bit 0 sends only with choice 1, and bits 1 or 2 send only with choice 0.
// Bit 3 alone, no flags, or choice 7 send nothing.
TEST_F(ItemResetAttr, ReplaceAnswersOnlyAPendingResult)
{
    struct Case {
        int32_t flags;
        uint32_t choice;
        bool sends;
    } cases[] = {
        {0x01, 1, true}, {0x01, 0, false}, {0x02, 0, true}, {0x04, 0, true},
        {0x02, 1, false}, {0x06, 7, false}, {0x08, 0, false}, {0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + " choice " + std::to_string(c.choice));
        // No `Fresh` here: each case overwrites the flags of the same sword, and `Sent` is read
        // after every call.
        Get(sword).resetFlags = c.flags;
        list->ReqReplaceAttr(sword, c.choice);
        EXPECT_EQ(Sent(), c.sends ? Frames{Req("ReqRplAttr", U(sword) + U(c.choice))} : Frames{});
    }
    // An absent item sends nothing whatever the choice.
    list->ReqReplaceAttr(999, 1);
    EXPECT_EQ(Sent(), Frames{});
}

// ---------------------------------------------------------------- inheritance

class ItemInherit : public UpgradeWorld {
public:
    // The baseline lets inheritance pass: a level-3 sword as source, an unupgraded second sword as
    // target, one rune for each mode, and the exact price.
    void Prepare() override
    {
        source = Hold(kSword);
        Get(source).fields[kItemFldUpgradeLevel] = 3;
        target = Hold(kSword2);
        rune0 = Hold(kRune0);
        rune1 = Hold(kRune1);
        SetMoney(240);   // 6 x 30 + 60
    }
    uint32_t source = 0, target = 0, rune0 = 0, rune1 = 0;
};

TEST_F(ItemInherit, FirstFailingCheckDecides)
{
    // Writes the upgrade level field of any held item.
    auto level = [](ItemInherit& t, uint32_t id, int32_t lv) { t.Get(id).fields[kItemFldUpgradeLevel] = lv; };
    struct Case {
        const char* what;
        std::function<void(ItemInherit&)> change;
        uint32_t mode;
        int32_t code;
    } cases[] = {
        {"passes in mode 1", nullptr, 1, 0},
        {"passes in mode 0", nullptr, 0, 0},
        {"absent source", [](ItemInherit& t) { t.source = 999; }, 1, 29},
        {"absent source and target", [](ItemInherit& t) { t.source = 999, t.target = 998; }, 1, 29},
        {"source not an attribute piece", [](ItemInherit& t) { t.source = t.Hold(kHelm); }, 1, 29},
        {"source not equipment", [](ItemInherit& t) { t.source = t.rune1; }, 1, 29},
        {"absent target", [](ItemInherit& t) { t.target = 998; }, 1, 30},
        {"target not an attribute piece", [](ItemInherit& t) { t.target = t.Hold(kHelm); }, 1, 30},
        {"mode above 1", nullptr, 2, 31},
        {"mode far above 1", nullptr, UINT32_MAX, 31},
        {"no rune of the mode", [](ItemInherit& t) { t.Get(t.rune1).fields[kItemFldCount] = 0; }, 1, 31},
        // The rune search takes locked runes as well.
        {"a locked rune serves", [](ItemInherit& t) { t.Lock(t.rune1); }, 1, 0},
        {"source level below the minimum", [&](ItemInherit& t) { level(t, t.source, 1); }, 1, 32},
        {"target cannot be upgraded", [](ItemInherit& t) { t.target = t.Hold(kDull); }, 1, 33},
        {"target already upgraded", [&](ItemInherit& t) { level(t, t.target, 1); }, 1, 34},
        // The armour reaches grade 2: mode 1 keeps all 3 levels, mode 0 loses
        // the 1 of the rule row of level 3.
        {"target limit below the level in mode 1", [](ItemInherit& t) { t.target = t.Hold(kArmour); }, 1, 35},
        {"the loss fits it in mode 0", [](ItemInherit& t) { t.target = t.Hold(kArmour); }, 0, 0},
        // Level 4 loses 2 in mode 0.
        {"level 4 in mode 0", [&](ItemInherit& t) {
             // Level 4 in mode 0 loses 2, leaving 2, which the armour's limit of 2 accepts.
             level(t, t.source, 4);
             t.target = t.Hold(kArmour);
         },
         0, 0},
        // Beyond the rule rows the loss is -1: the target needs level + 1.
        {"level beyond the rules in mode 0", [&](ItemInherit& t) { level(t, t.source, 5); }, 0, 35},
        {"money one short", [](ItemInherit& t) { t.SetMoney(239); }, 1, 1},
    };
    // The mode goes into the payload through `I`, after the two ids.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        if (c.change)
            c.change(*this);
        EXPECT_EQ(list->ChkInherit(source, target, c.mode), c.code);
        list->ReqInherit(source, target, c.mode);
        EXPECT_EQ(Sent(), c.code == 0 ? Frames{Req("ReqInherit", U(source) + U(target) + I(c.mode))} : Frames{});
    }
}

// ---------------------------------------------------------------- batch inheritance

class ItemBatchInherit : public UpgradeWorld {
public:
    // The baseline lets batch inheritance pass: 50 IB and no bind IB, with no price set in money.
    void Prepare() override
    {
        source = Hold(kSword);
        target = Hold(kSword2);
        me->Attr[kAttrIB] = 50;   // goods 1
        me->Attr[kAttrBindIB] = 0;
    }
    // Writes the flags field. Bit 0x20 on the source and 0x40 on the target are the marks the
    // cases check.
    void Flags(uint32_t id, int32_t flags) { Get(id).fields[kItemFldFlags] = flags; }
    uint32_t source = 0, target = 0;
};

// Order: source (29), target (30), IB (39), body part (40), colour (41), source mark (36), target
// mark (37). IB and bind IB are summed: 20 + 30 = 50 passes, 49 fails. With no owner, payment
// fails as 39.
TEST_F(ItemBatchInherit, FirstFailingCheckDecides)
{
    struct Case {
        const char* what;
        std::function<void(ItemBatchInherit&)> change;
        int32_t code;
    } cases[] = {
        {"passes", nullptr, 0},
        {"absent source", [](ItemBatchInherit& t) { t.source = 999; }, 29},
        {"source not an attribute piece", [](ItemBatchInherit& t) { t.source = t.Hold(kHelm); }, 29},
        {"absent target", [](ItemBatchInherit& t) { t.target = 998; }, 30},
        {"IB one short", [](ItemBatchInherit& t) { t.me->Attr[kAttrIB] = 49; }, 39},
        {"bind IB makes up the rest",
         [](ItemBatchInherit& t) { t.me->Attr[kAttrIB] = 20, t.me->Attr[kAttrBindIB] = 30; }, 0},
        {"the goods in the bag pay", [](ItemBatchInherit& t) { t.me->Attr[kAttrIB] = 0, t.Hold(kGoods); }, 0},
        {"IB short before a different part",
         [](ItemBatchInherit& t) { t.me->Attr[kAttrIB] = 0, t.target = t.Hold(kArmour); }, 39},
        {"different part", [](ItemBatchInherit& t) { t.target = t.Hold(kArmour); }, 40},
        {"different part before marks",
         [](ItemBatchInherit& t) { t.target = t.Hold(kArmour), t.Flags(t.source, 0x20); }, 40},
        {"different colour", [](ItemBatchInherit& t) { t.Get(t.target).SetColor(3); }, 41},
        {"source passed its batches on", [](ItemBatchInherit& t) { t.Flags(t.source, 0x20); }, 36},
        {"target received batches", [](ItemBatchInherit& t) { t.Flags(t.target, 0x40); }, 37},
        {"both marked", [](ItemBatchInherit& t) { t.Flags(t.source, 0x20), t.Flags(t.target, 0x40); }, 36},
        {"the other bits do not count", [](ItemBatchInherit& t) { t.Flags(t.source, 0x40), t.Flags(t.target, 0x20); },
         0},
        {"no owner", [](ItemBatchInherit& t) { t.me->Id = 0; }, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        if (c.change)
            c.change(*this);
        EXPECT_EQ(list->ChkBatchInherit(source, target), c.code);
        list->ReqRandomInheritBatch(source, target);
        EXPECT_EQ(Sent(), c.code == 0 ? Frames{Req("ReqRandInherit", U(source) + U(target))} : Frames{});
    }
}

// With the cost-goods key erased, even INT32_MAX IB cannot pay, and the reported cost is 0.
TEST_F(ItemBatchInherit, MissingCostGoodsCannotBePaid)
{
    IniKeys keys = CostKeys();
    keys.erase({kItemCfgBatchInherit, kItemBatchInheritCost});
    Fresh(keys);
    me->Attr[kAttrIB] = INT32_MAX;
    EXPECT_EQ(list->ChkBatchInherit(source, target), 39);
    EXPECT_EQ(list->GetBatchInheritCost(), 0);
}

// Refusing (choice 0) sends the reply, then clears the target's pending batches and flag bits 1 to
// 3. So 0x1F becomes 0x11.
TEST_F(ItemBatchInherit, RefusalDropsThePendingResultFirst)
{
    SItem& t = Get(target);
    for (int i = 0; i < kItemBatchCount; ++i)
        t.resetBatches[i] = {i + 1, 50};
    t.resetFlags = 0x1F;
    // The source is marked, which would block acceptance but does not block refusal.
    Flags(source, 0x20);   // refusing needs no clean pair
    list->ReplyReplaceBatchInherit(source, target, 0);
    EXPECT_EQ(Sent(), Frames{Req("RplyRplceInh", U(source) + U(target) + U(0))});
    for (const SItemBatch& b : t.resetBatches)
        EXPECT_EQ(b.id | b.percent, 0);
    // Bits 1 to 3 go; the applied reset (bit 0) and bit 4 stay.
    EXPECT_EQ(t.resetFlags, 0x11);
}

// Choice 9 is an acceptance. It sends only when neither item is marked and part and colour match,
// while IB is never checked.
TEST_F(ItemBatchInherit, AcceptanceNeedsACleanPairAndBothItems)
{
    struct Case {
        const char* what;
        std::function<void(ItemBatchInherit&)> change;
        bool sends;
    } cases[] = {
        {"clean pair", nullptr, true},
        {"source marked", [](ItemBatchInherit& t) { t.Flags(t.source, 0x20); }, false},
        {"target marked", [](ItemBatchInherit& t) { t.Flags(t.target, 0x40); }, false},
        {"different part", [](ItemBatchInherit& t) { t.target = t.Hold(kArmour); }, false},
        {"different colour", [](ItemBatchInherit& t) { t.Get(t.target).SetColor(0); }, false},
        // The price is the server's business once the result exists.
        {"no IB", [](ItemBatchInherit& t) { t.me->Attr[kAttrIB] = 0; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        if (c.change)
            c.change(*this);
        list->ReplyReplaceBatchInherit(source, target, 9);
        EXPECT_EQ(Sent(), c.sends ? Frames{Req("RplyRplceInh", U(source) + U(target) + U(9))} : Frames{});
    }
    // Nothing at all, not even the clearing, when an item is absent.
    Get(target).resetFlags = 0x02;
    list->ReplyReplaceBatchInherit(999, target, 0);
    list->ReplyReplaceBatchInherit(source, 999, 0);
    EXPECT_EQ(Sent(), Frames{});
    EXPECT_EQ(Get(target).resetFlags, 0x02);
}

// ---------------------------------------------------------------- rapid upgrade

TEST_F(UpgradeWorld, RapidUpgradeIsSentOnlyForAnActiveGradeThePieceCanTake)
{
    // Four pieces held together. From the cases: the sword takes grades up to 3, the armour up to
    // 2, the great piece's grade 4 is inactive, and the dull piece takes none.
    const uint32_t sword = Hold(kSword);
    const uint32_t armour = Hold(kArmour);
    const uint32_t dull = Hold(kDull);
    const uint32_t great = Hold(kGreat);
    struct Case {
        const char* what;
        uint32_t id;
        int32_t grade;
        bool sends;
    } cases[] = {
        {"grade 3 of the sword", sword, 3, true},
        {"grade 1 of the armour", armour, 1, true},
        {"beyond the armour's limit", armour, 3, false},
        {"beyond the sword's limit", sword, 4, false},
        {"last active grade", great, 3, true},
        {"inactive grade", great, 4, false},
        {"grade outside the rules", sword, 0, false},
        {"piece that cannot be upgraded", dull, 1, false},
        {"absent piece", 999, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The third argument is passed straight into the payload as an unsigned value.
        list->ReqRapidUpgrade(c.id, c.grade, 0xABCD);
        EXPECT_EQ(Sent(), c.sends ? Frames{Req("RapidUpgrade", U(c.id) + I(c.grade) + U(0xABCD))} : Frames{});
    }
    // Without an owner id, even grade 3 of the sword, which sent above, is dropped.
    me->Id = 0;
    list->ReqRapidUpgrade(sword, 3, 0);
    EXPECT_EQ(Sent(), Frames{});
}

TEST_F(UpgradeWorld, RequestsWithoutConnectionAreDropped)
{
    const uint32_t sword = Hold(kSword);
    Hold(kGrade1, 5);
    SetMoney(100);
    // The connection now refuses every frame, so nothing is recorded.
    sent.refuse = true;
    // The test passed, so the request counts as made even when the
    // connection refuses the frame.
    EXPECT_EQ(list->ReqUpgradeExc(sword, 2, 1, 4, 0, 1), 0);
    EXPECT_TRUE(sent.frames.empty());
}

// ---------------------------------------------------------------- upgrade cool-down

// The cool-down start is a millisecond stamp: started just before the
// 32-bit timer wraps, its remaining time must count down through the wrap
// (a signed start would read as far in the past or the future).
TEST_F(UpgradeWorld, CoolDownCostCountsThroughTheTimerWrap)
{
    // Adds the cool-down price factor of 10 to the cost configuration.
    Fresh(With(CostKeys(), {{{kItemCfgCommonVar, kItemUpgradeIgnorecdibCost}, "10"}}));
    struct Case {
        uint32_t start;
        uint32_t after;   // ms passed since the start
        // Trace for 25 s: after 4000 ms, 21000 ms remain, that is 21 s, giving 3. After 4001 ms,
        // 20999 ms cut to 20 s gives 2. After 15000 ms, 10 s gives 1. After 24999 ms, 0 s gives 0.
        int32_t cost;     // remaining whole seconds (cut) / 10, rounded up
    } cases[] = {
        {worldtest::kStart, 0, 3},     {worldtest::kStart, 4000, 3},  {worldtest::kStart, 4001, 2},
        {worldtest::kStart, 30000, 0}, {0xFFFFFF00u, 0, 3},           {0xFFFFFF00u, 256, 3},
        {0xFFFFFF00u, 5256, 2},        {0xFFFFFF00u, 15000, 1},       {0xFFFFFF00u, 24999, 0},
        {0xFFFFFF00u, 25000, 0},       {0x7FFFFFF0u, 100, 3},         {0x80000010u, 20000, 1},
    };
    // Start 0xFFFFFF00 plus 5256 ms wraps past zero; the elapsed 5256 still leaves 19 whole
    // seconds, giving 2. Start 0x80000010 plus 20000 leaves 5 s, giving 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.after));
        // The second argument stays the same for every case; only the millisecond start varies.
        plat::SetTestClock(c.start, 1700000000);
        // No `Fresh` in this loop, so each case restarts the 25-second cool-down at its own start.
        list->UpgradeCDChg(25);
        plat::AdvanceTestClock(c.after);
        EXPECT_EQ(list->GetUpgradeCDCost(), c.cost);
    }
    // A cool-down of 0 leaves nothing to pay for.
    list->UpgradeCDChg(0);
    EXPECT_EQ(list->GetUpgradeCDCost(), 0);
}

} // namespace
