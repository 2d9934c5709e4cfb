// What an item answers about itself: costs, stacking, discarding, slot
// checks, elements, requirements, texts from data files and plain kinds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/client_core.h"
#include "item/item.h"
#include "item/item_pool.h"
#include "luaapi/consts/itemdef.h"
#include "player/player.h"
#include "tests/logic/item/item_query_fixture.h"
#include "world/ports.h"
#include "world/status/status.h"
#include "world/npc/npc.h"

namespace {

using namespace itemqtest;

// Gives this file's tests one fixture name over the item query world; gtest runs its SetUp and
// TearDown around every test, so the Lua logger, the string hook and the talent world are set up
// anew each time.
class ItemQuery : public ItemQueryWorld {};

// ---------------------------------------------------------------- repair cost

TEST_F(ItemQuery, RepairCostFollowsDurabilityAndSaturates)
{
    // The expected costs fit price - price × durability / max, e.g. 10 - 10 × 50 / 100 = 5, with
    // at least 1 when something is worn even at price 0, and 0 when nothing is worn, durability is
    // negative, the maximum is 0 or the kind is not equipment.
    struct Case {
        const char* price;
        int32_t general;  // 0 equipment, else a medicine of the same price
        int32_t durability, max;
        // 2000000000 - 2000000000 × 3 / 4 = 500000000 needs the 6000000000 product held without
        // wrapping; the last row expects the full price, the largest int32.
        int32_t cost;
    } cases[] = {
        {"10", 0, 0, 100, 10},    // broken: the whole price
        {"0", 0, 0, 100, 1},      // a free repair still costs 1
        {"10", 0, 100, 100, 0},   // full
        {"10", 0, 50, 100, 5},
        {"10", 0, 99, 100, 1},    // 10 - 9 = 1
        {"10", 0, -1, 100, 0},    // no durability to repair
        {"10", 0, 0, 0, 0},       // no maximum
        {"10", 1, 0, 100, 0},     // not equipment
        // The product durability x price leaves 32 bits.
        {"2000000000", 0, 3, 4, 500000000},
        {"2147483647", 0, 0, 1, 2147483647},
    };
    for (const Case& c : cases) {
        // General 0 picks the helm row and anything else the medicine row; both carry the same
        // repair price, so the not-equipment case differs from a paid one by kind alone.
        const SItemKind kind = c.general == 0 ? SItemKind{0, 1, 1, 1} : SItemKind{1, 1, 0, 0};
        // The world is rebuilt for every case, which drops the previous case's items, so each case
        // sees only its own price.
        Build({{"itemhelm", {KindRow({0, 1, 1, 1}, {{kItemAttrRepairPrice, c.price}, {kItemAttrDurability, "100"}})}},
               {"itemmedicine", {KindRow({1, 1, 0, 0}, {{kItemAttrRepairPrice, c.price}})}}});
        SItem& item = Make(kind);
        // The durability fields are written after creation, so the case decides them and the helm
        // template's durability of 100 does not.
        item.fields[kItemFldDurability] = c.durability;
        item.fields[kItemFldMaxDurability] = c.max;
        EXPECT_EQ(item.GetRepairCost(), c.cost) << c.price << " " << c.durability << "/" << c.max;
    }
}

// ---------------------------------------------------------------- stacking

// Two herbs that stack; each case changes one thing on the second.
TEST_F(ItemQuery, StackingNeedsEqualStateAndNoSlots)
{
    // The herb is the baseline: its row holds every stack-relevant value, and each case changes
    // one of them on the second item.
    const SItemKind herb{1, 1, 0, 0};
    const SItemKind single{1, 2, 0, 0};   // stack limit 1
    const SItemKind active{1, 3, 0, 0};   // active type 1
    const SItemKind note{3, 1, 0, 1};     // task item of level 1
    const SItemKind herb2{1, 4, 0, 0};    // another kind, same numbers
    Build({{"itemmedicine",
            {KindRow(herb, {{kItemAttrStack, "20"}, {kItemAttrUseTimes, "3"}, {kItemAttrSellPrice, "5"},
                            {kItemAttrActiveType, "0"}}),
             KindRow(single, {{kItemAttrStack, "1"}}),
             KindRow(active, {{kItemAttrStack, "20"}, {kItemAttrActiveType, "1"}}),
             KindRow(herb2, {{kItemAttrStack, "20"}, {kItemAttrUseTimes, "3"}, {kItemAttrSellPrice, "5"},
                             {kItemAttrActiveType, "0"}})}},
           {"itemquest", {KindRow(note, {{kItemAttrStack, "50"}})}}});

    // A lambda without captures converts to this function pointer; it is applied to the second
    // item only.
    struct Case {
        const char* what;
        SItemKind kind;
        void (*change)(SItem&);
        bool stacks;
    } cases[] = {
        {"same", herb, [](SItem&) {}, true},
        {"flag bit 1 differs", herb, [](SItem& i) { i.fields[kItemFldFlags] |= 0x02; }, true},
        {"durability", herb, [](SItem& i) { i.fields[kItemFldDurability] += 1; }, false},
        {"max durability", herb, [](SItem& i) { i.fields[kItemFldMaxDurability] += 1; }, false},
        {"bind", herb, [](SItem& i) { i.fields[kItemFldBind] = 1; }, false},
        {"lock", herb, [](SItem& i) { i.fields[kItemFldLockCount] = 1; }, false},
        {"upgrade", herb, [](SItem& i) { i.fields[kItemFldUpgradeLevel] = 1; }, false},
        {"compound flag", herb, [](SItem& i) { i.fields[kItemFldCompoundFlag] = 2; }, false},
        {"expiry", herb, [](SItem& i) { i.fields[kItemFldExpiry] = 5; }, false},
        {"uses left", herb, [](SItem& i) { i.fields[kItemFldUsesLeft] = 2; }, false},
        {"content text", herb, [](SItem& i) { i.contentText[0] = 'x'; }, false},
        {"bought with the cash currency", herb, [](SItem& i) { i.fields[kItemFldFlags] |= kItemFlagGainByCostIB; },
         false},
        {"an empty opened slot", herb, [](SItem& i) { i.slots.assign(1, -1); }, false},
        {"other kind", herb2, [](SItem&) {}, false},
        {"stack limit 1", single, [](SItem&) {}, false},
        {"active type", active, [](SItem&) {}, false},
        {"task item of level 1", note, [](SItem&) {}, false},
    };
    // Fresh items per case keep one case's change from reaching the next.
    for (const Case& c : cases) {
        SItem& a = Make(c.kind);
        // For the other-kind case the second item is a plain herb, so the pair differs by kind
        // alone, the template numbers being equal.
        SItem& b = Make(c.kind == herb2 ? herb : c.kind);
        c.change(b);
        // Both directions are checked, so the answer must not depend on which item asks.
        EXPECT_EQ(a.CanStackWith(&b), c.stacks) << c.what;
        EXPECT_EQ(b.CanStackWith(&a), c.stacks) << c.what;
    }
    // A used item does not stack even with its twin.
    SItem& used = Make(herb);
    SItem& twin = Make(herb);
    // Equal state is not enough here: with 1 use left on both (the template gives 3), the test
    // still expects no stacking.
    used.fields[kItemFldUsesLeft] = twin.fields[kItemFldUsesLeft] = 1;
    EXPECT_FALSE(used.CanStackWith(&twin));
    // A null partner is answered with false.
    EXPECT_FALSE(used.CanStackWith(nullptr));
}

// ---------------------------------------------------------------- discarding

TEST_F(ItemQuery, DiscardRulesAndTheirMessages)
{
    // Strings sizes its rows by the largest id, 2736, and fills row id - 1, so these two ids are
    // the only texts the discard messages can come from.
    ASSERT_TRUE(Strings({{2734, "not before it expires"}, {2736, "cannot be discarded"}}));
    // Medicines by (can discard, can discard when overdue).
    Build({{"itemmedicine",
            {KindRow({1, 1, 0, 0}, {{kItemAttrCanDiscard, "0"}, {kItemAttrOverdataCanDiscard, "0"}}),
             KindRow({1, 2, 0, 0}, {{kItemAttrCanDiscard, "0"}, {kItemAttrOverdataCanDiscard, "1"}}),
             KindRow({1, 3, 0, 0}, {{kItemAttrCanDiscard, "3"}, {kItemAttrOverdataCanDiscard, "0"}}),
             KindRow({1, 4, 0, 0}, {{kItemAttrCanDiscard, "3"}, {kItemAttrOverdataCanDiscard, "1"}})}}});
    const uint32_t now = SSvrUnixTimeStamp();
    // Keeps now - 100 from wrapping below zero in the unsigned arithmetic of the past case.
    ASSERT_GT(now, 1000u);
    // kNone leaves the expiry field 0, kLater puts it 100 seconds ahead of the server clock and
    // kPast 100 seconds behind.
    enum Expiry { kNone, kLater, kPast };
    // Read across the table: with the overdue flag set, an expired item answers 1 whatever its
    // discard value; otherwise the template's discard value, 0 or 3, comes back. Only some zero
    // answers log a message: "cannot be discarded" without an expiry, and "not before it expires"
    // when the overdue flag waits on a later expiry.
    struct Case {
        int32_t detail;
        Expiry expiry;
        uint32_t result;
        const char* message;  // null: none
    } cases[] = {
        {1, kNone, 0, "cannot be discarded"},
        {2, kNone, 0, "cannot be discarded"},
        {1, kLater, 0, nullptr},
        {2, kLater, 0, "not before it expires"},
        {1, kPast, 0, nullptr},
        {2, kPast, 1, nullptr},
        {3, kNone, 3, nullptr},
        {3, kLater, 3, nullptr},
        {3, kPast, 3, nullptr},
        {4, kPast, 1, nullptr},
        {4, kLater, 3, nullptr},
    };
    for (const Case& c : cases) {
        SItem& item = Make({1, c.detail, 0, 0});
        item.fields[kItemFldExpiry] =
            static_cast<int32_t>(c.expiry == kNone ? 0u : c.expiry == kLater ? now + 100 : now - 100);
        // Clearing first leaves in the log only what this CanDiscard call raised.
        ClearEvents();
        EXPECT_EQ(item.CanDiscard(), c.result) << c.detail << " " << c.expiry;
        // The logger writes the event name, the message text and two trailing numbers as one line;
        // no message means an empty log.
        const std::vector<std::string> expected =
            c.message != nullptr ? std::vector<std::string>{std::string("OnPlayerEvent.RuntimeMessage ") + c.message +
                                                            " 2000 0"}
                                 : std::vector<std::string>{};
        EXPECT_EQ(Events(), expected) << c.detail << " " << c.expiry;
    }
}

// ---------------------------------------------------------------- slots

TEST_F(ItemQuery, SlotChecks)
{
    using namespace Itemdef;
    // The itemcfg key caps created slots at 3; the helm checks below show the helm kind refuses
    // every slot operation.
    Build({{"itematker", {KindRow({0, 16, 1, 1}, {})}}, {"itemhelm", {KindRow({0, 1, 1, 1}, {})}}},
          {{{kItemCfgCreateSlot, kItemArmsCreateSlotLmt}, "3"}});
    SItem& blade = Make({0, 16, 1, 1});
    SItem& helm = Make({0, 1, 1, 1});
    // Slot contents are pool indices; the checks only ask whether they hold -1.
    struct Case {
        // With {7, -1}, a slot of -1 passes the inlay check but not the disinlay check; indices 2
        // and -2 lie outside the two slots and both checks answer no slot.
        std::vector<int32_t> slots;
        int32_t slot;
        int32_t inlay, disinlay;
    } cases[] = {
        {{7, 8}, -1, item_op_errortype_inlay_nohaveidleslot, item_op_errortype_gemcommon_noslot},
        {{}, -1, item_op_errortype_inlay_nohaveidleslot, item_op_errortype_gemcommon_noslot},
        {{7, -1}, -1, 0, item_op_errortype_gemcommon_noslot},
        {{7, -1}, 0, item_op_errortype_inlay_havegemstone, 0},
        {{7, -1}, 1, 0, item_op_errortype_disinlay_nogemstone},
        {{7, -1}, 2, item_op_errortype_gemcommon_noslot, item_op_errortype_gemcommon_noslot},
        {{7, -1}, -2, item_op_errortype_gemcommon_noslot, item_op_errortype_gemcommon_noslot},
    };
    // The published numbers the scripts compare with.
    static_assert(item_op_errortype_inlay_nohaveidleslot == 24 && item_op_errortype_disinlay_nogemstone == 27);
    for (const Case& c : cases) {
        // The same blade is reused with its slots replaced, so no case depends on the one before.
        blade.slots = c.slots;
        EXPECT_EQ(blade.CheckInlay(c.slot), c.inlay) << c.slot << " of " << c.slots.size();
        EXPECT_EQ(blade.CheckDisinlay(c.slot), c.disinlay) << c.slot << " of " << c.slots.size();
    }
    // The helm has a free slot yet is refused, so the refusal comes from the kind rather than the
    // slot contents.
    helm.slots = {-1};
    EXPECT_EQ(helm.CheckInlay(0), item_op_errortype_inlay_cannotinlay);
    EXPECT_EQ(helm.CheckDisinlay(0), item_op_errortype_disinlay_cannotdisinlay);
    EXPECT_EQ(helm.CheckCreateSlot(), item_op_errortype_crtslot_cannotcrt);
    // Under the limit of 3, two slots may get a third and three may not.
    blade.slots = {-1, -1};
    EXPECT_EQ(blade.CheckCreateSlot(), 0);
    blade.slots = {-1, -1, -1};
    EXPECT_EQ(blade.CheckCreateSlot(), item_op_errortype_crtslot_slotlmt);
    blade.slots = {7, -1, 9};
    // Only entries other than -1 count: 7 and 9 give 2.
    EXPECT_EQ(blade.GetInlayedCount(), 2);
}

// ---------------------------------------------------------------- elements

TEST_F(ItemQuery, ElementOfTheFifthRandomAttribute)
{
    // Pairs of a type value and the element the test expects: 40 to 45 give 0, 1, 2 two at a time,
    // and values such as 39, 46, 49, 89, 90 and -1 give -1.
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {40, 0}, {41, 0}, {42, 1}, {43, 1}, {44, 2}, {45, 2}, {46, -1}, {49, -1}, {50, 0},
        {51, 0}, {63, 1}, {75, 2}, {80, 0}, {81, 0}, {89, -1}, {39, -1}, {90, -1}, {-1, -1},
    };
    // One material row per case with details 1, 2, 3 and on, so each type value lives in its own
    // kind.
    std::vector<Cells> rows;
    for (size_t i = 0; i < cases.size(); ++i)
        rows.push_back(KindRow({2, static_cast<int32_t>(i) + 1, 0, 0},
                               {{kItemRandomAttrType0 + 8, std::to_string(cases[i].first)}}));
    Build({{"itemmaterial", rows}});
    // Make and the check share the loop index, so case i reads the row built for case i.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(Make({2, static_cast<int32_t>(i) + 1, 0, 0}).GetElementEnum(), cases[i].second)
            << cases[i].first;
}

// ---------------------------------------------------------------- upgrade costs

class ItemUpgradeCost : public ItemQuery {
protected:
    // Installs the three upgrade tables by column number before building the two blades, which
    // differ only in level requirement, 30 and 35.
    void SetUp() override
    {
        ItemQuery::SetUp();
        if (HasFatalFailure())
            return;
        // Value type 16 (the weapon): colour 2 costs 100, colour 5 a
        // million. Three weight rows: levels 0, 1, 2 weigh 10, 20, 30.
        ASSERT_TRUE(Table(kEnhanceBaseName, gItemUpgradeCostBaseCfgCreator,
                          {{{kEnhanceValTypeId, "16"}, {kEnhanceQuality0 + 2, "100"}, {kEnhanceQuality0 + 5, "1000000"}}}));
        // Level 2 weighs 30000; the cost and saturation cases below are computed from that value.
        ASSERT_TRUE(Table(kEnhanceWeightName, gItemUpgradeLvWeightCfgCreator,
                          {{{kEnhanceWeightLv, "0"}, {kEnhanceWeightValue, "10"}},
                           {{kEnhanceWeightLv, "1"}, {kEnhanceWeightValue, "20"}},
                           {{kEnhanceWeightLv, "2"}, {kEnhanceWeightValue, "30000"}}}));
        // Grades 1 to 3: equipment levels 10, 20, 30; server maxima 5, 6, 7.
        ASSERT_TRUE(Table(kEnhanceRuleName, gItemUpgradeRuleCfgCreator,
                          {{{kEnhanceEquipNeedLv, "10"}, {kEnhanceSvrMaxUpgrade, "5"}},
                           {{kEnhanceEquipNeedLv, "20"}, {kEnhanceSvrMaxUpgrade, "6"}},
                           {{kEnhanceEquipNeedLv, "30"}, {kEnhanceSvrMaxUpgrade, "7"}}}));
        // DegradeP 50 scales the degrade gain and UpgradeLvRate 5 the level need, as the cases
        // below work out.
        Build({{"itematker",
                {KindRow({0, 16, 1, 1}, {{kItemAttrColor, "2"}, {kItemAttrLvReq, "30"}}),
                 KindRow({0, 16, 2, 1}, {{kItemAttrColor, "2"}, {kItemAttrLvReq, "35"}})}}},
              {{{kItemCfgCommonVar, kItemDegradeP}, "50"}, {{kItemCfgCommonVar, kItemUpgradeLvRate}, "5"}});
    }
};

TEST_F(ItemUpgradeCost, CostOfTheNextLevel)
{
    SItem& blade = Make({0, 16, 1, 1});
    // Cost is the colour's base times the level's weight: 100 × 10 = 1000 at level 0, 100 × 20 =
    // 2000 at 1, 100 × 30000 = 3000000 at 2; 1000000 × 30000 = 30000000000 does not fit and caps
    // at 2147483647.
    struct Case {
        int32_t level;
        int32_t colour;
        int32_t cost;
    } cases[] = {
        {0, 2, 1000},
        {1, 2, 2000},
        {2, 2, 3000000},
        {3, 2, 0},   // the row count: no weight row, nothing to pay
        {4, 2, 0},
        {-1, 2, 0},
        {2, 5, 2147483647},  // a million x 30000 saturates
    };
    for (const Case& c : cases) {
        blade.fields[kItemFldUpgradeLevel] = c.level;
        // The query takes the item's own colour, not the template's colour 2.
        blade.colour = c.colour;
        EXPECT_EQ(blade.GetUpgradeCost(), c.cost) << c.level << " colour " << c.colour;
    }
}

TEST_F(ItemUpgradeCost, DegradeGainWalksDownTheWeights)
{
    SItem& blade = Make({0, 16, 1, 1});
    // The gain sums 100 × 50 × weight / 100 for each level walked down: from 2, one step reads
    // weight 20 (1000), a second adds weight 10 (500), and further steps stop at 0; from 4 the
    // step reads -1, giving -50; from 5, from a negative level or with no steps the gain is 0.
    struct Case {
        int32_t level, levels, gain;
    } cases[] = {
        {2, 1, 100 * 50 * 20 / 100},
        {2, 2, 100 * 50 * 20 / 100 + 100 * 50 * 10 / 100},
        {2, 5, 100 * 50 * 20 / 100 + 100 * 50 * 10 / 100},  // stops at level 0
        {4, 1, -100 * 50 / 100},  // the level past the last row weighs -1
        {5, 1, 0},                // further out: nothing
        {2, 0, 0},
        {-3, 2, 0},
    };
    for (const Case& c : cases) {
        blade.fields[kItemFldUpgradeLevel] = c.level;
        EXPECT_EQ(blade.GetDegradeGain(c.levels), c.gain) << c.level << " down " << c.levels;
    }
}

TEST_F(ItemUpgradeCost, UpgradeLimitsFromTheRules)
{
    SItem& blade = Make({0, 16, 1, 1});
    // The total sums the server maxima of the first level rule rows, each level past the three
    // rows adding -1: 5 + 6 = 11 at 2, 18 at 3, 16 at 5; the need fits level / 5 + 1, e.g.
    // 2000000000 / 5 + 1 = 400000001.
    struct Case {
        int32_t level, total, need;
    } cases[] = {
        {0, 0, 1},
        {2, 11, 1},
        {3, 18, 1},
        {5, 16, 2},     // levels past the rows count -1 each
        {2000000000, static_cast<int32_t>(18 - (2000000000LL - 3)), 400000001},
    };
    for (const Case& c : cases) {
        blade.fields[kItemFldUpgradeLevel] = c.level;
        EXPECT_EQ(blade.GetMaxTotalUpgradeLvAttrP(), c.total) << c.level;
        EXPECT_EQ(blade.GetUpgradeLvNeed(), c.need) << c.level;
    }
    // The two blades differ only by requirement 30 against 35, which moves the answer from 2 to 3.
    EXPECT_EQ(blade.GetMaxUpgradeLv(), 2);          // grade 3 needs level 30
    EXPECT_EQ(Make({0, 16, 2, 1}).GetMaxUpgradeLv(), 3);  // the first grade without a row
}

// ---------------------------------------------------------------- requirements

class ItemRequirement : public ItemQuery {
protected:
    // Links the player to a pooled NPC with profession 2 at level 20; the requirement checks read
    // profession and level through this link.
    void SetUp() override
    {
        ItemQuery::SetUp();
        if (HasFatalFailure())
            return;
        ZK_NEED_NPC_POOL();
        me = MakeMe();
        // Later steps dereference the player and NPC, so a missing one ends SetUp with a fatal
        // failure.
        ASSERT_NE(me, nullptr);
        avatar = PoolNpc(true, 77);
        ASSERT_NE(avatar, nullptr);
        me->NpcIndex = avatar->m_nIndex;
        avatar->m_nProfession = 2;
        avatar->m_nLevel = 20;
    }
    SPlayer* me = nullptr;
    SNpc* avatar = nullptr;
};

TEST_F(ItemRequirement, TalentSeriesIsReadByTheStyleKey)
{
    Build({{"itemhelm",
            {KindRow({0, 1, 1, 1}, {{kItemAttrReqTalentSeries, "1,0,1,0,1,0,1,1"}}),
             KindRow({0, 1, 2, 1}, {{kItemAttrReqTalentSeries, ""}}),
             KindRow({0, 1, 3, 1}, {{kItemAttrReqTalentSeries, "1,1,1,1,1,1,1,1"}})}}});
    SItem& series = Make({0, 1, 1, 1});
    SItem& open = Make({0, 1, 2, 1});
    SItem& all = Make({0, 1, 3, 1});
    // Key k reads the k-th number of "1,0,1,0,1,0,1,1": key 1 reads 1, key 2 reads 0, keys 3 and 8
    // read 1; the empty series matches every key, and the all-ones series is expected to match
    // even keys 9 to 11, 0 and -1.
    struct Case {
        int32_t key;
        bool series, open;
    } cases[] = {
        {1, true, true}, {2, false, true}, {3, true, true}, {8, true, true},
        // The series names eight keys: keys 9 and 10 read 0.
        {9, false, true}, {10, false, true}, {11, false, true}, {0, false, true}, {-1, false, true},
    };
    for (const Case& c : cases) {
        // The key goes to the talent world the fixture installed, which answers the player's
        // current style.
        talents.key = c.key;
        EXPECT_EQ(series.IsMatchTalentRequirement(me) != 0, c.series) << c.key;
        EXPECT_EQ(open.IsMatchTalentRequirement(me) != 0, c.open) << c.key;
        EXPECT_NE(all.IsMatchTalentRequirement(me), 0u) << c.key;
    }
    // Without a player there is no style.
    EXPECT_EQ(series.IsMatchTalentRequirement(nullptr), 0u);
}

TEST_F(ItemRequirement, ProfessionAndLevel)
{
    Build({{"itemhelm",
            {KindRow({0, 1, 1, 1}, {{kItemAttrReqPro, "0.0.1.0"}, {kItemAttrLvReq, "20"}}),
             KindRow({0, 1, 2, 1}, {{kItemAttrReqPro, "1.0.0.0"}, {kItemAttrLvReq, "21"}}),
             KindRow({0, 1, 3, 1}, {{kItemAttrReqPro, "2.1.1.1"}, {kItemAttrLvReq, "0"}}),
             KindRow({0, 1, 4, 1}, {{kItemAttrReqPro, "1.1"}})}}});
    SItem& third = Make({0, 1, 1, 1});
    SItem& first = Make({0, 1, 2, 1});
    SItem& every = Make({0, 1, 3, 1});   // the numbers add up to 5
    SItem& short_ = Make({0, 1, 4, 1});  // missing numbers read 0
    const int32_t player = gPlayers.IndexOf(me);

    EXPECT_EQ(third.HasProfRequire(), 4);
    EXPECT_EQ(every.HasProfRequire(), 15);
    EXPECT_EQ(short_.HasProfRequire(), 3);
    // Profession 2 is the only match for the third helm; the helm needing every profession matches
    // even -1, 4 and 5.
    for (int32_t prof = -1; prof <= 5; ++prof) {
        EXPECT_EQ(third.IsMatchProfRequire(prof), prof == 2) << prof;
        EXPECT_EQ(every.IsMatchProfRequire(prof), true) << prof;
    }
    // The avatar's profession 2 fits the third helm and not the first, which needs profession 0.
    EXPECT_TRUE(third.IsPersuiting(me));
    EXPECT_FALSE(first.IsPersuiting(me));
    EXPECT_TRUE(every.IsPersuiting(me));
    // Level 20 meets 20, not 21.
    EXPECT_TRUE(third.IsLevelMet(player));
    EXPECT_FALSE(first.IsLevelMet(player));
    // CanEquipBy takes a player index; any other index is refused.
    EXPECT_TRUE(third.CanEquipBy(player));
    EXPECT_FALSE(first.CanEquipBy(player));
    EXPECT_FALSE(third.CanEquipBy(player + 1));
    // That expiry lies long before the server clock, so the helm is refused although level and
    // profession match.
    third.fields[kItemFldExpiry] = 5;  // long overdue
    EXPECT_FALSE(third.CanEquipBy(player));

    // Without its character the player is judged by the first profession
    // and a requirement below 1.
    me->NpcIndex = -1;
    EXPECT_FALSE(third.IsPersuiting(me));
    EXPECT_TRUE(first.IsPersuiting(me));
    // The third helm's level 20 now fails and the every-profession helm's level 0 passes.
    EXPECT_FALSE(third.IsLevelMet(player));
    EXPECT_TRUE(every.IsLevelMet(player));
}

TEST_F(ItemRequirement, UseOnTheOwnCharacter)
{
    const SItemKind herb{1, 1, 0, 0};
    const SItemKind revive{1, 2, 0, 0};
    const SItemKind scroll{4, 1, 0, 0};
    // The revive's flags 2 against the herb's 0 are what the dead-character case below tells
    // apart.
    Build({{"itemmedicine",
            {KindRow(herb, {{kItemAttrLvReq, "5"}, {kItemAttrReqPro, "1.1.1.1"}, {kItemAttrFlags, "0"}}),
             KindRow(revive, {{kItemAttrFlags, "2"}, {kItemAttrReqPro, "1.1.1.1"}})}},
           {"itemtarget", {KindRow(scroll, {{kItemAttrTarget, "-2|-2|-2|-2|-2|-2|-2|-2"}, {kItemAttrReqPro, "1.1.1.1"}})}}});
    const int32_t player = gPlayers.IndexOf(me);
    SItem& item = Make(herb);
    // Across these cases -1 is the allowed answer and 0 a refusal.
    EXPECT_EQ(item.CheckUseOn(player, 0), -1);
    EXPECT_EQ(item.CheckUseOn(player + 1, 0), 0);
    item.fields[kItemFldExpiry] = 5;
    // An expired herb gets its own non-zero answer rather than the plain refusal.
    EXPECT_EQ(item.CheckUseOn(player, 0), 24);
    item.fields[kItemFldExpiry] = 0;
    // The item's own level field is checked, not the template's 5: 21 is above the avatar's 20, so
    // the use is refused.
    item.fields[kItemFldLevelReq] = 21;
    EXPECT_EQ(item.CheckUseOn(player, 0), 0);
    // Restored so the later cases fail only for the reason they set.
    item.fields[kItemFldLevelReq] = 5;

    // A dead character uses only what is made for the dead.
    avatar->m_nSync[kSyncStateFlags] |= kNpcStateDead;
    // With the dead flag set the herb is refused while the revive still passes.
    EXPECT_EQ(item.CheckUseOn(player, 0), 0);
    EXPECT_EQ(Make(revive).CheckUseOn(player, 0), -1);
    // Cleared so the scroll cases see a living character.
    avatar->m_nSync[kSyncStateFlags] &= ~kNpcStateDead;

    // An NPC target must stand in the character's map.
    SItem& onNpc = Make(scroll);
    SNpc* other = PoolNpc(false, 31);
    ASSERT_NE(other, nullptr);
    // NPC id 31 is mapped to the pooled NPC's index; id 32 stays unmapped and is refused.
    npcs->m_ids[31] = other->m_nIndex;
    other->m_nMapIndex = avatar->m_nMapIndex;
    EXPECT_EQ(onNpc.CheckUseOn(player, 31), -1);
    EXPECT_EQ(onNpc.CheckUseOn(player, 32), 0);
    // One map over from the avatar the target is refused.
    other->m_nMapIndex = avatar->m_nMapIndex + 1;
    EXPECT_EQ(onNpc.CheckUseOn(player, 31), 0);
}

// ---------------------------------------------------------------- texts from data files

TEST_F(ItemQuery, ExpiryTextGoesThroughTheCheckedFormat)
{
    // The zone is pinned to UTC so the dates below are fixed, and the caller's TZ is put back at
    // the end.
    const char* savedTz = std::getenv("TZ");
    const std::string saved = savedTz != nullptr ? savedTz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    Build({{"itemmedicine", {KindRow({1, 1, 0, 0}, {})}}});
    SItem& item = Make({1, 1, 0, 0});
    item.fields[kItemFldExpiry] = 1700000000;  // 2023-11-14 22:13:20 UTC, a Tuesday
    struct Case {
        const char* text;
        // The first case fills nine numbers: year, month, day, hour, minute, second, weekday (2
        // for the Tuesday), then month and day again.
        const char* shown;
    } cases[] = {
        {"%d-%02d-%02d %02d:%02d:%02d w%d (%d/%d)", "2023-11-14 22:13:20 w2 (11/14)"},
        {"until %d", "until 2023"},          // the item module's text uses one number
        {"until %s", "until %s"},            // a text conversion: shown as it is
        {"%d %d %d %d %d %d %d %d %d %d", "%d %d %d %d %d %d %d %d %d %d"},  // more than nine
        {"%n", "%n"},
    };
    for (const Case& c : cases) {
        // The string table is reinstalled per case with 921 as its largest id, so each format
        // replaces the last.
        ASSERT_TRUE(Strings({{921, c.text}}));
        // Formats of up to nine integer conversions are filled in; %s, %n or a tenth number leave
        // the text as written.
        EXPECT_STREQ(item.GetOverdateTime(), c.shown) << c.text;
    }
    item.fields[kItemFldExpiry] = 0;
    // No expiry gives an empty string rather than a date.
    EXPECT_STREQ(item.GetOverdateTime(), "");
    // Puts back the saved zone, or removes TZ if none was set, and tzset re-reads it.
    if (savedTz != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(ItemQuery, BatchDescriptionsUseTheirFormatSafely)
{
    // The fixture's tables supply the blade's random batches; only the two user texts are changed
    // here.
    ItemTables t = itemtest::FixtureTables();
    t.templates["rand_itematker"][0][kRandBatchUserDesc] = "+%d of %d";
    t.templates["rand_itematker"][1][kRandBatchUserDesc] = "%s and %n";
    Build(t);
    SItem& blade = Make(itemtest::kBlade);
    // Batches are set before CalcBatchValues and reset batches before CalcResetBatchValues; the
    // descriptions below read the values those calls compute.
    blade.batches[0] = {1, 50};
    blade.batches[1] = {2, 100};
    blade.CalcBatchValues();
    blade.resetBatches[0] = {1, 100};
    blade.CalcResetBatchValues();
    // Batch 1 at 50 fills the two %d places with 20 and 40.
    EXPECT_STREQ(blade.GetRandomBatchUserDesc(0), "+20 of 40");
    // %s and %n are not filled; the text comes back unchanged.
    EXPECT_STREQ(blade.GetRandomBatchUserDesc(1), "%s and %n");
    // The reset text is given one number: a text asking for two is shown as
    // it is rather than reading past the arguments.
    EXPECT_STREQ(blade.GetResetBatchUserDesc(0), "+%d of %d");
    EXPECT_EQ(blade.GetRandomBatchUserDesc(10), nullptr);
    EXPECT_EQ(blade.GetResetBatchUserDesc(-1), nullptr);
    // Batch 0 with value 0 differs after its reset; batch 2 has no reset and value 5 none, so both
    // answer false.
    EXPECT_TRUE(blade.IsResetBatchValDiff(0, 0));
    EXPECT_FALSE(blade.IsResetBatchValDiff(2, 0));
    EXPECT_FALSE(blade.IsResetBatchValDiff(0, 5));
    EXPECT_EQ(blade.GetRandomBatchStatus(0), 3u);
    EXPECT_EQ(blade.GetRandomBatchStatus(1), 0u);  // -1 reads 0
    EXPECT_EQ(blade.GetRandomBatchAttrType(0, 1), 11);
    EXPECT_EQ(blade.GetRandomBatchAttrType(2, 0), -1);  // no batch
    EXPECT_EQ(blade.GetRandomBatchAttrType(0, 5), -1);
    // Two batches are rolled; the one at 50 is the one not full, the one at 100 is full.
    EXPECT_EQ(blade.CalcBatchRandomResultCnt(), 2);
    EXPECT_EQ(blade.CountUnfullBatches(), 1);

    // With a single %d the reset text is filled: the new blade's reset of batch 1 at 100 reads 40.
    t.templates["rand_itematker"][0][kRandBatchUserDesc] = "now %d";
    Build(t);
    SItem& reset = Make(itemtest::kBlade);
    reset.resetBatches[0] = {1, 100};
    reset.CalcResetBatchValues();
    EXPECT_STREQ(reset.GetResetBatchUserDesc(0), "now 40");
}

// ---------------------------------------------------------------- kinds

TEST_F(ItemQuery, EquipmentPartsAndSubTypes)
{
    // Pairs of equipment detail and part: the mapping is not the identity (6 to 7, 9 to 8, 24 to
    // 27) and detail 27 has no part.
    const std::vector<std::pair<int32_t, int32_t>> parts = {
        {0, 0}, {5, 5}, {6, 7}, {7, 9}, {8, 10}, {9, 8}, {10, 11}, {23, 24}, {24, 27}, {25, 28}, {26, 29}, {27, -1},
    };
    // A default item with only its kind set: these queries answer from the kind numbers without
    // any template.
    SItem item;
    for (const auto& [detail, part] : parts) {
        item.kind = {0, detail, 1, 1};
        EXPECT_EQ(item.GetEquipPartType(), part) << detail;
    }
    // A medicine has no part and sub type 0.
    item.kind = {1, 2, 0, 0};
    EXPECT_EQ(item.GetEquipPartType(), -1);
    EXPECT_EQ(item.GetEquipSubType(), 0);
    for (const auto& [detail, sub] : std::vector<std::pair<int32_t, int32_t>>{{15, 2}, {16, 1}, {24, 1}, {25, 3}, {26, 3}}) {
        item.kind = {0, detail, 1, 1};
        EXPECT_EQ(item.GetEquipSubType(), sub) << detail;
    }
}

TEST_F(ItemQuery, KindsOfUseAndStackLimits)
{
    Build({{"itemquest",
            {KindRow({3, 1, 0, 1}, {{kItemAttrStack, "50"}}), KindRow({3, 2, 0, 0}, {{kItemAttrUseType, "2"}}),
             KindRow({3, 3, 0, 0}, {{kItemAttrStack, "7"}})}},
           {"itemmaterial", {KindRow({2, 1, 4, 0}, {{kItemAttrStack, "99"}})}}});
    SItem& noteOfLevel1 = Make({3, 1, 0, 1});
    // Stack limit 0 despite the template's 50, matching the stacking test, where this kind did not
    // stack either.
    EXPECT_EQ(noteOfLevel1.GetStackLimit(), 0);
    // A buy count of 20 appears beside stack limits of 0 and 7, while the stone with stack 99 gets
    // 99.
    EXPECT_EQ(noteOfLevel1.GetMaxBuyCont(), 20);
    EXPECT_FALSE(noteOfLevel1.IsUsableKind());
    EXPECT_FALSE(Make({3, 2, 0, 0}).IsUsableKind());
    SItem& note = Make({3, 3, 0, 0});
    EXPECT_TRUE(note.IsUsableKind());
    EXPECT_EQ(note.GetMaxBuyCont(), 20);
    SItem& stone = Make({2, 1, 4, 0});
    EXPECT_EQ(stone.GetMaxBuyCont(), 99);
    // The material kind counts as an upgrade stone yet not as usable.
    EXPECT_TRUE(stone.IsUpgradeStone());
    EXPECT_FALSE(stone.IsUsableKind());
    // Without a template the queries answer 0, -1 or "".
    SItem bare;
    EXPECT_EQ(bare.GetMaxBuyCont(), 20);
    EXPECT_STREQ(bare.GetName(), "");
    EXPECT_TRUE(bare.IsNoTarget());
    EXPECT_EQ(bare.GetRandomAttrType(5), -1);
    EXPECT_EQ(bare.GetSelectableAttrType(3), -1);
    EXPECT_EQ(bare.GetActivateAttrType(-1), -1);
}


// The player's bag as the item list will answer: the items by id and the
// free places.
class FakeItemBox final : public SNoWorldItemBoxPort {
public:
    // Registers itself as the item box port for as long as it lives; as a fixture member that is
    // the whole test.
    FakeItemBox() { SSetItemBoxPort(this); }
    ~FakeItemBox() { SSetItemBoxPort(nullptr); }
    // The other port calls answer false, so only free places and the lookup by id shape the
    // results.
    bool MatchItemInItemBox(int32_t, const SItem*, uint32_t*) override { return false; }
    bool FindSameItemInItemBox(int32_t, const SItem*) override { return false; }
    int32_t GetFreePlaceCount(int32_t) override { return freePlaces; }
    bool GetItemKind(int32_t, uint32_t, int32_t*, int32_t*) override { return false; }
    bool ReqUseItem(int32_t, uint32_t, int32_t) override { return false; }
    // Any id not put into the map gives null, which the use check refuses.
    SItem* FindItemInBagOrStore(int32_t, uint32_t itemId) override
    {
        auto it = items.find(itemId);
        return it != items.end() ? it->second : nullptr;
    }
    int32_t freePlaces = 0;
    std::map<uint32_t, SItem*> items;
};

// The player of the requirement tests with a bag.
class ItemTarget : public ItemRequirement {
protected:
    void SetUp() override
    {
        ItemRequirement::SetUp();
        // IsSkipped covers a base SetUp that skipped the test rather than failing it.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Shared target rule of the four tool kinds; the fifth tool's "x" cannot be read as a
        // rule.
        const char* equipment = "0|-1|-1|-1|-1|-1|-1|-1|-1";
        auto scroll = [&](int32_t detail, int32_t particular, const char* target) {
            // Each tool allows every profession, so the player's profession 2 never refuses one.
            return KindRow({4, detail, particular, 0}, {{kItemAttrTarget, target}, {kItemAttrReqPro, "1.1.1.1"}});
        };
        Build({{"itemtarget",
                {scroll(1, 1, equipment), scroll(2, 2, equipment), scroll(3, 3, equipment), scroll(4, 5, equipment),
                 scroll(5, 1, "x")}},
               {"itematker", {KindRow({0, 16, 1, 1}, {})}},
               {"itemmedicine", {KindRow({1, 1, 0, 0}, {})}},
               {"itemstone", {itemtest::StoneRow(1, 4, 3, 1)}}});
    }
    // Built with the fixture before SetUp runs, so the port is set for every call made in SetUp
    // and the test.
    FakeItemBox box;
};

TEST_F(ItemTarget, WhatEachToolNeedsOfItsTarget)
{
    const int32_t player = gPlayers.IndexOf(me);
    SItem& chisel = Make({4, 1, 1, 0});   // particular 1: needs an empty slot
    SItem& rune = Make({4, 2, 2, 0});     // particular 2: any equipment
    SItem& remover = Make({4, 3, 3, 0});  // particular 3: a bag place per stone
    SItem& other = Make({4, 4, 5, 0});
    SItem& unreadable = Make({4, 5, 1, 0});
    SItem& blade = Make({0, 16, 1, 1});
    SItem& herb = Make({1, 1, 0, 0});
    // Its pool index fills blade slots below, since slots hold pool indices.
    const int32_t stone = SCreateItem(0, itemtest::kStoneA, 1);
    ASSERT_GE(stone, 0);

    struct Case {
        const char* what;
        SItem* tool;
        SItem* target;
        std::vector<int32_t> slots;
        int32_t freePlaces;
        // -1 is allowed, 0 refused, and 2 means the bag lacks places for the stones to be taken
        // out.
        int32_t result;
    } cases[] = {
        {"chisel, empty slot", &chisel, &blade, {stone, -1}, 0, -1},
        {"chisel, all full", &chisel, &blade, {stone}, 0, 0},
        {"chisel, no slots", &chisel, &blade, {}, 0, 0},
        {"chisel on a medicine", &chisel, &herb, {}, 0, 0},
        {"rune", &rune, &blade, {}, 0, -1},
        {"remover, room for the stone", &remover, &blade, {stone, -1}, 1, -1},
        {"remover, two stones, one place", &remover, &blade, {stone, stone}, 1, 2},
        {"remover, nothing inlaid", &remover, &blade, {-1}, 5, 0},
        {"other tools", &other, &blade, {}, 0, -1},
        {"no target rule", &unreadable, &blade, {-1}, 0, 0},
    };
    for (const Case& c : cases) {
        blade.slots = c.slots;
        box.freePlaces = c.freePlaces;
        EXPECT_EQ(c.tool->CheckTargetItem(c.target, player), c.result) << c.what;
    }
    // A null target is refused.
    EXPECT_EQ(rune.CheckTargetItem(nullptr, player), 0);

    // Used from the bag: the target is looked for by its id.
    blade.slots = {};
    // The lookup by id now finds the blade; id + 1 finds nothing.
    box.items[blade.GetID()] = &blade;
    EXPECT_EQ(rune.CheckUseOn(player, blade.GetID()), -1);
    EXPECT_EQ(rune.CheckUseOn(player, blade.GetID() + 1), 0);
    blade.slots = {stone};
    box.freePlaces = 0;
    // One stone and no free place give the same 2 as two stones with one place.
    EXPECT_EQ(remover.CheckUseOn(player, blade.GetID()), 2);
    blade.slots = {};
}


TEST_F(ItemQuery, TextsAndIconsFromOtherTables)
{
    // Ids 1543 to 1545 are the spec names by batch count and 1546 to 1548 the marks by category,
    // as the checks below read them.
    ASSERT_TRUE(Strings({{1543, "six"}, {1544, "seven"}, {1545, "eight+"}, {1546, "mark2"}, {1547, "mark3"},
                         {1548, "mark4"}}));
    // Flag ids 1 and 2 have names; 0, 3 and -1 read "".
    ASSERT_TRUE(Table(kCompoundFlagName, gItemCompoundFlagCfgCreator,
                      {{{kCompoundFlagAttrId, "1"}, {kCompoundFlagAttrName, "forged"}},
                       {{kCompoundFlagAttrId, "2"}, {kCompoundFlagAttrName, "blessed"}}}));
    // Column 0 holds the row key: the helm's set 2 maps to 9, which GetArmorsetID returns.
    ASSERT_TRUE(Table(kArmorMappingName, gArmorMappingCfgCreator,
                      {{{0, "1"}, {kArmorsetMappingId, "7"}}, {{0, "2"}, {kArmorsetMappingId, "9"}}}));
    // Attribute 10 alone shows "i10"; with others, the group icon "g10".
    ASSERT_TRUE(Table(kEquipAttrDescName, gEquipAttrDescCfgCreator,
                      {{{kEquipAttrId, "10"}, {kEquipAttrUiIcon, "i10"}, {kEquipAttrUiGroupIcon, "g10"}},
                       {{kEquipAttrId, "12"}, {kEquipAttrUiIcon, "i12"}, {kEquipAttrUiGroupIcon, "g12"}}}));
    // The first helm gets set 2, categories 3 and 4 and base status 9; the second gets none.
    ItemTables t = itemtest::FixtureTables();
    t.templates["itemhelm"] = {KindRow({0, 1, 1, 1}, {{kItemAttrArmorsetId, "2"}, {kItemAttrCate0, "3"},
                                                      {kItemAttrCate0 + 1, "4"}, {kItemAttrStatus0, "9"}}),
                               KindRow({0, 1, 2, 1}, {{kItemAttrArmorsetId, "0"}, {kItemAttrStatus0, "0"}})};
    Build(t);
    SItem& helm = Make({0, 1, 1, 1});
    SItem& plain = Make({0, 1, 2, 1});

    struct FlagCase {
        int32_t id;
        const char* name;
    } flagCases[] = {{0, ""}, {1, "forged"}, {2, "blessed"}, {3, ""}, {-1, ""}};
    for (const FlagCase& c : flagCases) {
        helm.fields[kItemFldCompoundFlag] = c.id;
        EXPECT_STREQ(helm.GetCompoundFlagName(), c.name) << c.id;
    }
    EXPECT_EQ(helm.GetArmorsetID(), 9u);
    EXPECT_EQ(helm.GetArmorCategory(), 2);
    EXPECT_EQ(plain.GetArmorsetID(), 0u);
    EXPECT_STREQ(helm.GetEquipMarkType(), "mark3");  // the first of categories 2, 3, 4 it has
    EXPECT_STREQ(plain.GetEquipMarkType(), "");

    struct SpecCase {
        int32_t batches;
        const char* name;
    } specCases[] = {{5, ""}, {6, "six"}, {7, "seven"}, {8, "eight+"}, {10, "eight+"}};
    for (const SpecCase& c : specCases) {
        helm.batchCount = c.batches;
        EXPECT_STREQ(helm.GetEquipSpecName(), c.name) << c.batches;
    }

    // Only status slot 0 is set; slot 1 reads 0 and its description lookup gives null.
    EXPECT_EQ(helm.GetBasicStatusID(0), 9u);
    EXPECT_EQ(helm.GetBasicStatusID(1), 0u);
    ASSERT_NE(helm.GetDescBaseStatus(0), nullptr);
    EXPECT_EQ(helm.GetDescBaseStatus(0)->templateId, 9);
    EXPECT_EQ(helm.GetDescBaseStatus(1), nullptr);
    EXPECT_EQ(plain.GetDescBaseStatus(0), nullptr);

    // The blade's batch 1 sets types 10 and 11, batch 2 only type 12.
    SItem& blade = Make(itemtest::kBlade);
    blade.batches[0] = {1, 100};
    blade.batches[1] = {2, 100};
    blade.resetBatches[3] = {2, 100};
    // Batch 1 sets two types and shows the group icon of the first, g10; batch 2 sets only 12 and
    // shows i12; an unset batch or index 10 gives "".
    EXPECT_STREQ(blade.GetRandomBatchUserIcon(0), "g10");
    EXPECT_STREQ(blade.GetRandomBatchUserIcon(1), "i12");
    EXPECT_STREQ(blade.GetRandomBatchUserIcon(2), "");
    EXPECT_STREQ(blade.GetRandomBatchUserIcon(10), "");
    // Reset batch 3 holds batch 2, so it reads like batch 2; reset batch 0 is empty and gives type
    // -1.
    EXPECT_STREQ(blade.GetResetBatchUserIcon(3), "i12");
    EXPECT_EQ(blade.GetResetBatchAttrType(3, 0), 12);
    EXPECT_EQ(blade.GetResetBatchAttrType(0, 0), -1);
}

TEST_F(ItemQuery, TimeLeftAgainstTheServerClock)
{
    Build({{"itemmedicine", {KindRow({1, 1, 0, 0}, {})}}});
    SItem& item = Make({1, 1, 0, 0});
    const uint32_t now = SSvrUnixTimeStamp();
    struct Case {
        int64_t expiry;  // relative to now; 0: none
        bool overdue;
        uint32_t left;
    } cases[] = {{0, false, 0}, {100, false, 100}, {1, false, 1}, {-1, true, 0}, {-100, true, 0}};
    for (const Case& c : cases) {
        // Going through uint32 lets now plus a negative offset wrap to a time before now before it
        // is stored in the int32 field.
        item.fields[kItemFldExpiry] = c.expiry == 0 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(now + c.expiry));
        // One second ahead is not overdue; one second behind is, with 0 left.
        EXPECT_EQ(item.IsOverdue(), c.overdue) << c.expiry;
        EXPECT_EQ(item.GetResidueTime(), c.left) << c.expiry;
    }
    // Expiry times past 2038 are unsigned, not in the past.
    item.fields[kItemFldExpiry] = static_cast<int32_t>(0x90000000u);
    // Stored in the int32 field this value is negative, yet it is read back as an unsigned time
    // after now.
    EXPECT_FALSE(item.IsOverdue());
    // The time left is the unsigned difference to now.
    EXPECT_EQ(item.GetResidueTime(), 0x90000000u - now);
}

TEST_F(ItemQuery, RelatedSoundByTheTemplateNumber)
{
    zktest::CallLog sounds;
    // Logs each audio call into sounds; installed with the world's graphic device, it is the
    // device the item plays through, and it is removed at the end.
    zktest::RecordingAudio audio(sounds, 1);
    SSetLogicDevices(graphic, &audio);
    // The template names numbered sound 2, and the itemcfg string for sound 2 gives the file.
    Build({{"itemmedicine", {KindRow({1, 1, 0, 0}, {{kItemAttrRelSound, "2"}})}}},
          {{{kItemCfgStrVar, kItemNumberedSound0 + 2}, "drink.wav"}});
    Make({1, 1, 0, 0}).PlayRelSound();
    // Only PlaySound calls are compared, so the configured file name must reach the device.
    EXPECT_EQ(sounds.Named("IAudio::PlaySound"),
              std::vector<std::string>{"IAudio::PlaySound('drink.wav',1,1,0,0,-1,0)"});
    SSetLogicDevices(graphic, nullptr);
}

TEST_F(ItemQuery, AttributeReadsByMethod)
{
    // The method-0 helm has type 10 at offsets 0 and 2 with values 7 and 5, a skill at offset 2
    // and an activate type at offset 1; the others have only offset 0.
    Build({{"itemhelm",
            {KindRow({0, 1, 1, 1}, {{kItemRandomAttrTypeMethod, "0"}, {kItemRandomAttrType0, "10"},
                                    {kItemRandomAttrVal0, "7"}, {kItemRandomAttrType0 + 2, "10"},
                                    {kItemRandomAttrVal0 + 2, "5"}, {kItemRandomSkillId0 + 2, "44"},
                                    {kItemAttrActiveType0 + 1, "13"}}),
             KindRow({0, 1, 2, 1}, {{kItemRandomAttrTypeMethod, "1"}, {kItemRandomAttrType0, "10"},
                                    {kItemRandomAttrVal0, "7"}}),
             KindRow({0, 1, 3, 1}, {{kItemRandomAttrTypeMethod, "2"}, {kItemRandomAttrType0, "10"},
                                    {kItemRandomAttrVal0, "7"}})}}});
    SItem& fixed = Make({0, 1, 1, 1});
    SItem& rolled = Make({0, 1, 2, 1});
    SItem& other = Make({0, 1, 3, 1});
    rolled.randomVals[0] = 3;
    // Method 0 adds every template value of type 10: 7 + 5 = 12.
    EXPECT_EQ(fixed.GetBasicAttr(10), 12);  // both template values
    EXPECT_EQ(rolled.GetBasicAttr(10), 3);  // the item's own roll
    // Method 2 reads neither and gives 0.
    EXPECT_EQ(other.GetBasicAttr(10), 0);
    EXPECT_EQ(fixed.GetBasicAttr(118), 0);
    EXPECT_EQ(fixed.GetBasicAttr(-1), 0);
    // Random slot 1 is read from column offset 2 and activate slot 1 from offset 1.
    EXPECT_EQ(fixed.GetRandomAttrType(1), 10);
    EXPECT_EQ(fixed.GetActivateAttrType(1), 13);
    EXPECT_EQ(fixed.GetUpgradeAttrType(5), -1);
    // Random skill 1 picks offset 2's skill 44; skill 3 has none and gives 0.
    fixed.randomSkill = 1;
    EXPECT_EQ(fixed.GetFeedSkillID(), 44u);
    fixed.randomSkill = 3;
    EXPECT_EQ(fixed.GetFeedSkillID(), 0u);
}

// The checks for the local player.
TEST_F(ItemRequirement, LocalPlayerChecks)
{
    // The first helm needs profession 2 like the avatar, the second profession 0; both can bind on
    // equip.
    Build({{"itemhelm",
            {KindRow({0, 1, 1, 1}, {{kItemAttrReqPro, "0.0.1.0"}, {kItemAttrLvReq, "10"}, {kItemAttrEquipBind, "1"}}),
             KindRow({0, 1, 2, 1}, {{kItemAttrReqPro, "1.0.0.0"}, {kItemAttrLvReq, "10"}, {kItemAttrEquipBind, "1"}})}},
           {"itemmaterial", {KindRow({2, 1, 0, 0}, {{kItemAttrReqPro, "1.1.1.1"}})}}});
    SItem& mine = Make({0, 1, 1, 1});
    SItem& theirs = Make({0, 1, 2, 1});
    EXPECT_TRUE(mine.ChkCanUseItem());
    EXPECT_FALSE(theirs.ChkCanUseItem());
    EXPECT_FALSE(Make({2, 1, 0, 0}).ChkCanUseItem());  // materials are not used
    EXPECT_TRUE(mine.CanGreedy());
    EXPECT_FALSE(theirs.CanGreedy());
    // Bind on equip is offered only while the item is not already bound.
    EXPECT_TRUE(mine.ChkCanBeEquipBind());
    mine.fields[kItemFldBind] = 1;
    EXPECT_FALSE(mine.ChkCanBeEquipBind());
    mine.fields[kItemFldBind] = 0;

    // Wearing it takes effect only when it is not broken: the player's own
    // level is 0 without its avatar record, so requirements below 1 only.
    mine.fields[kItemFldLevelReq] = 0;
    // Durability counts only with a maximum: 1 of 10 works, 0 of 10 is broken, and a maximum of 0
    // has nothing to break.
    mine.fields[kItemFldMaxDurability] = 10;
    mine.fields[kItemFldDurability] = 1;
    EXPECT_TRUE(mine.IsEquipEffective());
    mine.fields[kItemFldDurability] = 0;
    EXPECT_FALSE(mine.IsEquipEffective());
    mine.fields[kItemFldMaxDurability] = 0;
    EXPECT_TRUE(mine.IsEquipEffective());
    mine.fields[kItemFldLevelReq] = 1;
    // Tied to GetLevel itself, so the expectation holds whatever level the player reports.
    EXPECT_EQ(mine.IsEquipEffective(), me->GetLevel() >= 1);

    // Id 0 means no local player, and all three local checks then refuse.
    me->Id = 0;  // no local player
    EXPECT_FALSE(mine.ChkCanUseItem());
    EXPECT_FALSE(mine.CanGreedy());
    EXPECT_FALSE(mine.IsEquipEffective());
}

} // namespace
