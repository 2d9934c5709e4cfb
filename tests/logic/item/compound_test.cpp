// Compound on the player's side: who pays a row, the rule matcher of the
// window, the upgrade a pile of stones turns into, the test of a row
// without its source, and the shop calls.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/logic/item/compound_fixture.h"

namespace {

using cmptest::CompoundWorld;
using cmptest::ShopRow;
using listtest::Events;
using listtest::kHerb;
using listtest::kNote;
using listtest::kPotion;
using listtest::kRobe;

// Cost rule 0 makes payer 2 whether bound or not, 1 makes payer 1, 2 makes payer 2 unbound but
// payer 1 bound, and 3 and -1 make payer 0.
TEST(CompoundPayer, CostRulesAndPurses)
{
    struct Case {
        int32_t costRule;
        bool bound;
        int32_t payer;
    } payers[] = {{0, false, 2}, {0, true, 2}, {1, false, 1}, {1, true, 1},
                  {2, false, 2}, {2, true, 1}, {3, true, 0},  {-1, false, 0}};
    for (const Case& c : payers)
        EXPECT_EQ(SCompoundPayerOf(c.costRule, c.bound), c.payer) << c.costRule << " " << c.bound;

    // Payer 2 pays from money alone, payer 1 from money plus bound money, and payer 0 never
    // covers. The need is cost × times, for example 100 × 3 = 300, which a purse of 299 does not
    // meet.
    struct Purse {
        const char* what;
        int32_t payer;
        int64_t cost, times;
        int32_t money, bindMoney;
        bool covers;
    } purses[] = {
        {"money exactly", 2, 100, 1, 100, 0, true},
        {"bound money does not count for money only", 2, 100, 1, 99, 1000, false},
        {"both together", 1, 100, 1, 50, 50, true},
        {"both together, one short", 1, 100, 1, 50, 49, false},
        {"nobody pays", 0, 0, 1, 1000, 1000, false},
        {"times multiply", 2, 100, 3, 299, 0, false},
        // 2^31 - 1 twice is beyond 32 bits: no wrap to a small need.
        {"large cost and times", 2, 2147483647, 2147483647, 2147483647, 0, false},
        {"two full purses add up beyond 32 bits", 1, 4294967294, 1, 2147483647, 2147483647, true},
        {"a negative purse is empty", 2, 0, 1, -5, 0, true},
        {"a negative bound purse does not reduce money", 1, 10, 1, 10, -100, true},
    };
    // In the large cases, 2147483647 × 2147483647 stays far above a money purse of 2147483647. Two
    // full purses of 2147483647 sum to exactly 4294967294, the cost. A negative purse adds 0, so
    // -5 still covers a cost of 0, and 10 plus a bound -100 still covers 10.
    for (const Purse& p : purses)
        EXPECT_EQ(SCompoundPayerCovers(p.payer, p.cost, p.times, p.money, p.bindMoney), p.covers) << p.what;
}

// The window form over shop rows in entry order: each case lays items and
// sets the purse; the result is either a request or CompoundResult.
TEST_F(CompoundWorld, WindowMatcherPaysAndChoosesRows)
{
    // Potion 11 (2) and potion 12 (1) are loose, note 13 lies in the task box, robe 14 is the
    // source for rule 2, and potion 15 (2) is bound.
    ASSERT_TRUE(Give(kPotion, 2, 11, kPosItemBox, 0));
    ASSERT_TRUE(Give(kPotion, 1, 12, kPosItemBox, 1));
    ASSERT_TRUE(Give(kNote, 1, 13, kPosTaskBox, 0));
    ASSERT_TRUE(Give(kRobe, 1, 14, kPosItemBox, 2));
    ASSERT_TRUE(Give(kPotion, 2, 15, kPosItemBox, 3));
    List().SearchID(15)->fields[kItemFldBind] = 1;

    // Each ShopRow reads as rule, money, fatigue cost and cost rule, as the cases bear out. Result
    // codes seen here are 1 for no match, 6 for a short purse and 18 for too little fatigue.
    struct Case {
        const char* what;
        std::vector<ShopRow> rows;
        std::vector<uint32_t> ids;
        int32_t money, bindMoney, fatigue;
        int32_t code;       // CompoundResult, or -1 for a request
        int32_t row;        // the request's row
        uint32_t source;
        std::vector<uint32_t> sentIds;
    } cases[] = {
        {"payer 0: money covers", {{1, 100, 5, 0}}, {11}, 100, 0, 5, -1, 0, 0, {11}},
        {"payer 0: bound money is not used", {{1, 100, 5, 0}}, {11}, 99, 1000, 5, 6, 0, 0, {}},
        {"payer 1: both purses together", {{1, 100, 5, 1}}, {11}, 50, 50, 5, -1, 0, 0, {11}},
        {"payer 1: one short", {{1, 100, 5, 1}}, {11}, 50, 49, 5, 6, 0, 0, {}},
        {"payer 2: nothing bound, money only", {{1, 100, 5, 2}}, {11}, 50, 50, 5, 6, 0, 0, {}},
        {"payer 2: a bound item lets bound money pay", {{1, 100, 5, 2}}, {15}, 50, 50, 5, -1, 0, 0, {15}},
        {"another cost rule pays nothing", {{1, 0, 0, 7}}, {11}, 1000, 1000, 5, 6, 0, 0, {}},
        {"too little fatigue", {{1, 100, 6, 0}}, {11}, 100, 0, 5, 18, 0, 0, {}},
        {"condition 1 not covered", {{1, 0, 0, 0}}, {12}, 0, 0, 5, 1, 0, 0, {}},
        {"two stacks cover the need", {{1, 0, 0, 0}}, {12, 15}, 0, 0, 5, -1, 0, 0, {12, 15}},
        {"perfect match refuses an unmatched item, the next row takes it",
         {{3, 0, 0, 0}, {1, 0, 0, 0}}, {13, 11}, 0, 0, 5, -1, 1, 0, {13, 11}},
        {"perfect match without extras", {{3, 0, 0, 0}, {1, 0, 0, 0}}, {11}, 0, 0, 5, -1, 0, 0, {11}},
        {"the source is taken out of the laid items",
         {{2, 0, 0, 0}}, {12, 14}, 0, 0, 5, -1, 0, 14, {12, 0}},
        {"no source laid: the row is skipped", {{2, 0, 0, 0}}, {12}, 0, 0, 5, 1, 0, 0, {}},
        {"a row whose items pass but whose purse does not ends the matcher",
         {{1, 100, 5, 0}, {2, 0, 0, 0}}, {11}, 0, 0, 5, 6, 0, 0, {}},
        {"an empty shop", {}, {11}, 0, 0, 5, 1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shop(c.rows);
        Purse(c.money, c.bindMoney);
        Me().m_Fatigue.Fatigue = c.fatigue;
        requests.frames.clear();
        std::vector<uint32_t> ids = c.ids;
        // Padding with 0 marks the unused places as empty.
        ids.resize(7, 0);
        // The first of the eight places stays empty and the case ids fill the other seven; the 9
        // comes back unchanged in the expected request frame.
        Compound().ReqCompound(0, ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6], 9, 0);
        const Events ev = Logged();
        // For example, "payer 1: one short" has 50 + 49 = 99 against a cost of 100, which yields
        // code 6 and no frame.
        if (c.code >= 0) {
            EXPECT_EQ(ev, (Events{"OnItemEvent.CompoundResult " + std::to_string(c.code)}));
            EXPECT_TRUE(requests.frames.empty());
            continue;
        }
        // In the source case, robe 14 is sent as the source and its place in the id list becomes
        // 0, giving {12, 0}. With a perfect-match rule first, the unmatched note 13 makes row 0
        // refuse and row 1 take the same ids.
        EXPECT_EQ(Sent("ReqComp"), (std::vector<std::string>{Comp(c.row, c.source, c.sentIds, 9)}));
        EXPECT_EQ(ev, (Events{"OnItemEvent.OnMatchSrcItemId " + std::to_string(c.source)}));
        // The matched row is kept on the compound object, and the other tests read it again.
        EXPECT_EQ(Compound().GetMatchedRow(), c.row);
    }
}

// The rows are rule 3 (money 10, cost rule 2), rule 1 (money 20, cost rule 2) and rule 2 (money
// 30, cost rule 1).
TEST_F(CompoundWorld, PreCompoundKeepsTheRowAndGetCostReportsThePayer)
{
    ASSERT_TRUE(Give(kPotion, 2, 11, kPosItemBox, 0));
    ASSERT_TRUE(Give(kPotion, 2, 15, kPosItemBox, 1));
    List().SearchID(15)->fields[kItemFldBind] = 1;
    ASSERT_TRUE(Give(kNote, 1, 13, kPosTaskBox, 0));
    Shop({{3, 10, 0, 2}, {1, 20, 0, 2}, {2, 30, 0, 1}});
    Purse(1000, 0);

    // Rule 3 refuses the extra note, so row 1 matches. The pre-compound only records the row and
    // the laid ids; it raises nothing and sends nothing.
    Compound().ReqPreCompound(0, 13, 11);
    EXPECT_EQ(Compound().GetMatchedRow(), 1);
    EXPECT_EQ(Compound().GetStoredId(0), 13u);
    EXPECT_TRUE(Logged().empty());
    EXPECT_TRUE(requests.frames.empty());

    struct Case {
        const char* what;
        std::vector<uint32_t> ids;
        const char* event;
    } cases[] = {
        {"first row, nothing bound: money only", {11}, "OnItemEvent.CmpGetCostResult 10 2"},
        {"first row, a bound item: both purses", {15}, "OnItemEvent.CmpGetCostResult 10 1"},
        {"second row", {13, 11}, "OnItemEvent.CmpGetCostResult 20 2"},
        // Nothing matches: the shop's last entry answers.
        {"no match", {13}, "OnItemEvent.CmpGetCostResult 30 1"},
    };
    // The result event carries the row's money and then the payer. Cost rule 2 gives payer 2 for
    // unbound 11 and payer 1 for bound 15. The unmatched note falls to row 2, whose cost rule 1
    // always gives payer 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> ids = c.ids;
        ids.resize(7, 0);
        Compound().ReqGetCost(0, ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6]);
        EXPECT_EQ(Logged(), Events{c.event});
    }
    // With no rows there is no last entry to answer, so both numbers are 0 and the matched row
    // resets to -1.
    Shop({});
    Compound().ReqGetCost(0, 11);
    EXPECT_EQ(Logged(), Events{"OnItemEvent.CmpGetCostResult 0 0"});
    EXPECT_EQ(Compound().GetMatchedRow(), -1);
    EXPECT_TRUE(requests.frames.empty());
}

// Upgrade stones with one equipment item turn the window request into
// an upgrade; the equipment may lie in any of the eight places.
TEST_F(CompoundWorld, StonesWithEquipmentAreAnUpgrade)
{
    // All stones are stacks of 10 and of grade 1 except 33, which is the other stone kind; 21 and
    // 22 are the two equipment items, and potion 11 is neither.
    ASSERT_TRUE(Give(kRobe, 1, 21, kPosItemBox, 0));
    ASSERT_TRUE(Give(cmptest::kHat, 1, 22, kPosItemBox, 1));
    ASSERT_TRUE(Give(cmptest::kStone1, 10, 31, kPosItemBox, 2));
    ASSERT_TRUE(Give(cmptest::kStone1, 10, 32, kPosItemBox, 3));
    ASSERT_TRUE(Give(cmptest::kStone2, 10, 33, kPosItemBox, 4));
    ASSERT_TRUE(Give(cmptest::kStone1, 10, 34, kPosItemBox, 5));
    ASSERT_TRUE(Give(cmptest::kStone1, 10, 35, kPosItemBox, 6));
    ASSERT_TRUE(Give(cmptest::kStone1, 10, 36, kPosItemBox, 7));
    ASSERT_TRUE(Give(cmptest::kStone1, 10, 37, kPosItemBox, 8));
    ASSERT_TRUE(Give(cmptest::kStone1, 10, 38, kPosItemBox, 9));
    ASSERT_TRUE(Give(kPotion, 2, 11, kPosItemBox, 10));

    struct Case {
        const char* what;
        std::vector<uint32_t> eight;
        int32_t maxStones;
        int32_t code;
        uint32_t equip;
        int32_t stones;
    } cases[] = {
        {"equipment and one stone", {21, 31}, 50, 0, 21, 10},
        {"equipment laid last, in x", {31, 32, 0, 0, 0, 0, 0, 21}, 50, 0, 21, 20},
        {"equipment in x", {21, 0, 0, 0, 0, 0, 0, 31}, 50, 0, 21, 10},
        {"seven stones of 10 capped at 50", {21, 31, 32, 34, 35, 36, 37, 38}, 50, 0, 21, 50},
        {"stones of two grades", {21, 31, 33}, 50, 24, 0, 0},
        {"two equipment items", {21, 22, 31}, 50, 23, 0, 0},
        {"two equipment items and two grades: the equipment first", {21, 22, 31, 33}, 50, 23, 0, 0},
        {"no equipment", {31, 32}, 50, 1, 0, 0},
        {"equipment without stone", {21, 11}, 50, 1, 0, 0},
        {"a cap below 0 counts as 0", {21, 31}, -1, 0, 21, 0},
    };
    // Seven stones of 10 make 70, which the cap of 50 cuts down to 50. A cap of -1 counts as 0
    // stones. When there are two equipment items and two grades, code 23 wins over 24, so the
    // equipment is checked first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> eight = c.eight;
        eight.resize(8, 0);
        SCompoundUpgrade up;
        // The kind is read only on success, and it is always kStone1 because every accepted layout
        // uses grade-1 stones only.
        EXPECT_EQ(SCompoundDetectUpgrade(List(), eight.data(), c.maxStones, &up), c.code);
        if (c.code != 0)
            continue;
        EXPECT_EQ(up.equipId, c.equip);
        EXPECT_EQ(up.stoneKind, cmptest::kStone1);
        EXPECT_EQ(up.stoneCount, c.stones);
    }

    // Through the request: the matched equipment is reported first; this
    // world has no upgrade rules, so the upgrade itself is refused (1).
    Shop({{1, 0, 0, 0}});
    // These calls pass the eight places directly, followed by the two trailing arguments.
    Compound().ReqCompound(31, 21, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.OnMatchSrcItemId 21", "OnItemEvent.CompoundResult 1"}));
    // The second stone grade refuses before any match is reported, so only code 24 is raised.
    Compound().ReqCompound(31, 21, 33, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Logged(), Events{"OnItemEvent.CompoundResult 24"});
    Compound().ReqCompound(22, 21, 31, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Logged(), Events{"OnItemEvent.CompoundResult 23"});
    // None of the three calls produced a compound request frame.
    EXPECT_TRUE(Sent("ReqComp").empty());
}

TEST_F(CompoundWorld, RowWithoutSource)
{
    // The counted potions are 11 (3) and 12 (2), so 5 are usable; 13 (9) is locked and does not
    // count, and herb 14 is bound.
    ASSERT_TRUE(Give(kPotion, 3, 11, kPosItemBox, 0));
    ASSERT_TRUE(Give(kPotion, 2, 12, kPosItemBox, 1));
    ASSERT_TRUE(Give(kPotion, 9, 13, kPosItemBox, 2));
    List().SearchID(13)->fields[kItemFldLockCount] = 1;
    ASSERT_TRUE(Give(kHerb, 3, 14, kPosItemBox, 3));
    List().SearchID(14)->fields[kItemFldBind] = 1;

    // Every counted material is needed times over, the optional herb too.
    struct Case {
        // An entries value of -1 leaves the shop's entry count at its default; the cases that test
        // the row-past-entries path set it to 1.
        const char* what;
        std::vector<ShopRow> rows;
        int32_t entries;
        int32_t row, times, money, bindMoney, fatigue;
        int32_t code;
    } cases[] = {
        {"times 0", {{1, 0, 0, 0}}, -1, 0, 0, 0, 0, 0, 1},
        {"two times need four unlocked potions", {{1, 10, 2, 0}}, -1, 0, 2, 20, 0, 4, 0},
        {"three times need six", {{1, 10, 2, 0}}, -1, 0, 3, 30, 0, 6, 3},
        {"money for two, not three", {{1, 10, 0, 0}}, -1, 0, 3, 29, 0, 0, 6},
        {"payer 2 pays money only, bound items or not", {{1, 10, 0, 2}}, -1, 0, 1, 9, 100, 0, 6},
        {"payer 1 takes bound money", {{1, 10, 0, 1}}, -1, 0, 1, 0, 10, 0, 0},
        {"fatigue for two, not three", {{1, 0, 2, 0}}, -1, 0, 3, 0, 0, 5, 18},
        // A row past the entries is checked after money and fatigue.
        {"row equal to the entry count, poor", {{1, 0, 0, 0}, {1, 10, 0, 0}}, 1, 1, 1, 0, 0, 0, 6},
        {"row equal to the entry count, tired", {{1, 0, 0, 0}, {1, 0, 1, 0}}, 1, 1, 1, 0, 0, 0, 18},
        {"row equal to the entry count", {{1, 0, 0, 0}, {1, 10, 1, 0}}, 1, 1, 1, 10, 0, 1, 4},
        {"negative row", {{1, 0, 0, 0}}, -1, -1, 1, 0, 0, 0, 4},
        {"no rule", {{9, 0, 0, 0}}, -1, 0, 1, 0, 0, 0, 4},
        {"no counted material", {{4, 0, 0, 0}}, -1, 0, 1, 0, 0, 0, 4},
    };
    // As a worked example, rule 1 at 2 times needs 4 potions, 20 money and 4 fatigue, which passes
    // with code 0. At 3 times it needs 6 potions against the 5 unlocked, which gives code 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shop(c.rows, c.entries);
        Purse(c.money, c.bindMoney);
        Me().m_Fatigue.Fatigue = c.fatigue;
        requests.frames.clear();
        // The check returns the same code that the request then either sends as a frame or raises
        // as CompoundResult, so both are compared against one expected code.
        EXPECT_EQ(Compound().ChkRuleExceptSrc(c.row, c.times), c.code);
        Compound().ReqCompoundExceptSrc(c.row, c.times);
        if (c.code == 0) {
            // The row-without-source frame holds only the row and the times, with no item ids.
            EXPECT_EQ(Sent("ReqCompES"), (std::vector<std::string>{I(c.row) + I(c.times)}));
            EXPECT_TRUE(Logged().empty());
        } else {
            EXPECT_TRUE(requests.frames.empty());
            EXPECT_EQ(Logged(), Events{"OnItemEvent.CompoundResult " + std::to_string(c.code)});
        }
    }
    // A negative fatigue counts as 0.
    Shop({{1, 0, 1, 0}});
    Me().m_Fatigue.Fatigue = -5;
    EXPECT_EQ(Compound().ChkRuleExceptSrc(0, 1), 18);
}

TEST_F(CompoundWorld, ShopsAndTheirRules)
{
    // The row with rule 9 has no rule, so the filter drops it; the filtered indices 0 and 1 then
    // map back to shop rows 0 and 2.
    Shop({{1, 7, 3, 0}, {9, 0, 0, 0}, {2, 8, 4, 1}});
    EXPECT_EQ(Compound().GetCurShopId(), 1);
    EXPECT_STREQ(Compound().GetCurShopName(), "Smith");
    // GetCost takes a shop row and returns that row's money; -1 and 3 lie outside the three rows
    // and give 0.
    EXPECT_EQ(Compound().GetCost(2), 8);
    EXPECT_EQ(Compound().GetCost(-1), 0);
    EXPECT_EQ(Compound().GetCost(3), 0);

    // The row without a rule is left out.
    SClientCompound* rules = Compound().FilterRules();
    ASSERT_EQ(rules, Compound().GetFilterRules());
    EXPECT_EQ(rules->GetNum(), 2);
    struct Case {
        int32_t i;
        int32_t row, money, fatigue, subType, materials;
        const char* desc;
        const char* tag;
    } cases[] = {
        {0, 0, 7, 3, 11, 2, "rule1", "tag1"},
        {1, 2, 8, 4, 12, 1, "rule2", "tag2"},
        {2, -1, 0, 0, -1, 0, "", ""},
        {-1, -1, 0, 0, -1, 0, "", ""},
    };
    // Filtered index 2 and index -1 are out of range, so they read row -1, sub type -1, zeros and
    // empty strings.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(rules->GetRuleIdx(c.i), c.row);
        EXPECT_EQ(rules->GetMoneyVal(c.i), c.money);
        EXPECT_EQ(rules->GetFatigueCost(c.i), c.fatigue);
        EXPECT_EQ(rules->GetRuleSubType(c.i), c.subType);
        EXPECT_EQ(rules->GetMaterialNum(c.i), c.materials);
        EXPECT_STREQ(rules->GetRuleDesc(c.i), c.desc);
        EXPECT_STREQ(rules->GetRuleTag(c.i), c.tag);
        EXPECT_EQ(rules->GetGainCond(c.i), 0);
    }
    // A life-skill column the rule leaves empty reads -1, others 0.
    EXPECT_EQ(rules->GetLifeSkillId(0), -1);
    EXPECT_EQ(rules->IsImportantRule(0), -1);

    // Shop 2 raises only the life-produce event. Shop 5 raises OpenCompound and becomes current,
    // and it then reads with no name and no costs.
    Compound().OpenShop(2);
    Compound().OpenShop(5);
    EXPECT_EQ(Logged(), (Events{"OnPlayerEvent.OnLifeProduceOpen", "OnPlayerEvent.OpenCompound 5 -1"}));
    EXPECT_EQ(Compound().GetCurShopId(), 5);
    EXPECT_STREQ(Compound().GetCurShopName(), "");
    EXPECT_EQ(Compound().GetCost(0), 0);

    requests.frames.clear();
    // Notifying shop 3 leaves the current shop and sends nothing; shop 6 becomes current and is
    // sent as an unsigned field.
    Compound().NotifyOpenShop(3);
    EXPECT_EQ(Compound().GetCurShopId(), 5);
    EXPECT_TRUE(requests.frames.empty());
    Compound().NotifyOpenShop(6);
    EXPECT_EQ(Compound().GetCurShopId(), 6);
    EXPECT_EQ(Sent("NtfOpShop"), std::vector<std::string>{U(6)});

    // The cancel frame carries no fields beyond its own type marker.
    Compound().ReqCancel();
    EXPECT_EQ(Sent("ReqCompCancel"), std::vector<std::string>{"n"});
}

TEST_F(CompoundWorld, BindRequestNeedsAnUnboundItem)
{
    ASSERT_TRUE(Give(kPotion, 2, 11, kPosItemBox, 0));
    ASSERT_TRUE(Give(kPotion, 2, 12, kPosItemBox, 1));
    List().SearchID(12)->fields[kItemFldBind] = 1;
    ClearRaised();
    // Bound 12 with 99 beside it is refused with code 1 and sends nothing.
    Compound().ReqBindItem(12, 99);
    EXPECT_EQ(Logged(), Events{"OnItemEvent.CompoundResult 1"});
    EXPECT_TRUE(requests.frames.empty());
    // With unbound 11 in the eighth place the request goes out, carrying all eight ids in order as
    // unsigned fields.
    Compound().ReqBindItem(12, 0, 0, 0, 0, 0, 0, 11);
    EXPECT_EQ(Sent("ReqBindItem"), std::vector<std::string>{U(12) + U(0) + U(0) + U(0) + U(0) + U(0) + U(0) + U(11)});
}

// Without the owner player nothing is looked at or sent.
TEST_F(CompoundWorld, NoPlayerNoRequest)
{
    ASSERT_TRUE(Give(kPotion, 2, 11, kPosItemBox, 0));
    Shop({{1, 0, 0, 0}});
    // A compound object that is not owned by the player. Reset and OpenShop leave its shop id at
    // 0, and its checks answer 1 and 0 without looking at the items.
    SPlayerCompound orphan;
    orphan.Reset(5);
    orphan.OpenShop(1);
    EXPECT_EQ(orphan.GetCurShopId(), 0);
    EXPECT_EQ(orphan.ChkRuleExceptSrc(0, 1), 1);
    EXPECT_EQ(orphan.ChkRulePass(0), 0);
    orphan.ReqCompound(0, 2);
    EXPECT_TRUE(requests.frames.empty());
    EXPECT_TRUE(Logged().empty());
}

} // namespace
