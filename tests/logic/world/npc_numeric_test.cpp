/*
 * Checks the numeric side of a world object: four-part attribute accumulators (base, add, percent,
 * final), SNpc's attribute accessors and their index ranges, the item modifier types and the
 * events they raise, the tuning formulas that condense attributes into damage, defence, control
 * and combat values, and level balancing on maps. Plain tests call the static helpers directly;
 * SyncTest cases make the object the local player's so that events can be seen. LevelBalanceTest
 * installs a parsed level table for profession 1 in the client config list for each test and
 * unhooks it in TearDown.
 */
#include "world/npc/npc_numeric.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "config/player_tables.h"
#include "map/map.h"
#include "tests/config/table_fixture.h"
#include "tests/logic/map/map_test_util.h"
#include "tests/logic/world/npc_sync_fixture.h"
#include "world/npc/npc.h"

namespace {

using synctest::SyncTest;

// ---------------------------------------------------------------- accumulators

TEST(NpcAttrAccumulator, FinalIsSumTimesPercentSaturated)
{
    // The final is (base + add) x (100 + percent) / 100, computed wide, truncated toward zero and
    // saturated to plus or minus 2147483647: 100 + 50 at 20 percent gives 150 x 120 / 100 = 180.
    struct Case {
        int32_t base, add, percent, final;
    } cases[] = {
        {100, 0, 0, 100},
        {100, 50, 20, 180},
        {7, 0, -50, 3},     // truncates
        {-7, 0, -50, -3},   // toward zero
        {2147483647, 1, 0, 2147483647},
        {-2147483647, -5, 0, -2147483647},  // the lower bound is not INT32_MIN
        {INT32_MIN, 0, 0, -2147483647},
        // Sums and percents at their ends pass 64 bits on the way.
        {2147483647, 2147483647, 2147483647, 2147483647},
        {INT32_MIN, INT32_MIN, 2147483647, -2147483647},
        {INT32_MIN, INT32_MIN, INT32_MIN, 2147483647},
        {100, 0, -100, 0},
    };
    for (const Case& c : cases) {
        // The fourth slot holds a stale final, 99, which CalcFinal must ignore.
        const int32_t parts[4] = {c.base, c.add, c.percent, 99};
        EXPECT_EQ(SNpcAttr::CalcFinal(parts), c.final) << c.base << " " << c.add << " " << c.percent;
    }
}

TEST(NpcAttrAccumulator, PartsRecomputeButTheFinalWrittenDirectlyStays)
{
    int32_t parts[4] = {0, 0, 0, 0};
    // SetPart takes the part index first and the value second; AddPart takes the value first. Both
    // recompute the final only when a part really changes.
    SNpcAttr::SetPart(0, 200, parts);
    EXPECT_EQ(parts[3], 200);
    SNpcAttr::SetPart(3, 5, parts);  // written directly, not recomputed
    EXPECT_EQ(parts[3], 5);
    SNpcAttr::AddPart(0, 0, parts);  // nothing, not even a recomputation
    EXPECT_EQ(parts[3], 5);
    SNpcAttr::SetPart(0, 200, parts);  // unchanged: nothing
    EXPECT_EQ(parts[3], 5);
    SNpcAttr::AddPart(10, 1, parts);
    EXPECT_EQ(parts[1], 10);
    // Recomputed from the parts: (200 + 10) x 100 / 100.
    EXPECT_EQ(parts[3], 210);
    // Index 4 and index -1 are out of range for either call, and are ignored without touching any
    // part.
    SNpcAttr::SetPart(4, 1, parts);
    SNpcAttr::SetPart(-1, 1, parts);
    SNpcAttr::AddPart(1, 4, parts);
    EXPECT_EQ(parts[0], 200);
    EXPECT_EQ(parts[3], 210);
}

TEST(NpcAttrAccumulator, AddSaturatesEachPart)
{
    int32_t parts[4] = {2147483600, 0, 0, 0};
    // Each part saturates on its own: 2147483600 + 1000 stops at 2147483647, and three
    // subtractions of 2147483647 stop at -2147483647, never INT32_MIN.
    SNpcAttr::AddPart(1000, 0, parts);
    EXPECT_EQ(parts[0], 2147483647);
    SNpcAttr::AddPart(-2147483647, 0, parts);
    SNpcAttr::AddPart(-2147483647, 0, parts);
    SNpcAttr::AddPart(-2147483647, 0, parts);
    EXPECT_EQ(parts[0], -2147483647);
    EXPECT_EQ(parts[3], -2147483647);
}

// ---------------------------------------------------------------- SNpc parts

TEST(NpcAttrParts, ClampFlagForcesNegativeFinalsToZero)
{
    SNpc npc;
    npc.m_bNonNegativeAttrs = 1;
    // SetAttrPart takes (part, value, attribute) and GetAttrPart takes (attribute, part). With the
    // non-negative flag on, only the final is clamped to 0; the base keeps -10.
    npc.SetAttrPart(0, -10, 5);
    EXPECT_EQ(npc.GetAttrPart(5, 0), -10);
    EXPECT_EQ(npc.GetAttrPart(5, 3), 0);
    npc.m_bNonNegativeAttrs = 0;
    npc.SetAttrPart(0, -11, 5);
    EXPECT_EQ(npc.GetAttrPart(5, 3), -11);
    // AddAttrPart takes (value, part, attribute): -11 plus -4 gives a final of -15 once clamping
    // is off.
    npc.AddAttrPart(-4, 1, 5);
    EXPECT_EQ(npc.GetAttrPart(5, 3), -15);
}

TEST(NpcAttrParts, OutOfRangeIndicesAreIgnoredAndReadZero)
{
    SNpc npc;
    npc.SetAttrPart(0, 10, 60);  // damages only through their own operations
    // Part 4 and attribute -1 are out of range and are ignored.
    npc.SetAttrPart(4, 10, 3);
    npc.AddAttrPart(10, 0, -1);
    EXPECT_EQ(npc.m_attrs[60].parts[0], 0);
    EXPECT_EQ(npc.GetAttrPart(60, 0), 0);
    EXPECT_EQ(npc.GetAttrPart(3, 4), 0);
    // The two trailing indices each accept 0 or 1, and the first must be a part from 0 to 3; each
    // of these calls fails one check and writes nothing in attributes 60 to 63.
    npc.SetDamagePart(0, 10, 2, 0);
    npc.SetDamagePart(0, 10, 0, 2);
    npc.SetDamagePart(5, 10, 0, 0);
    for (int a = 60; a < 64; ++a)
        EXPECT_EQ(npc.m_attrs[a].parts[0], 0);
    // Indices (1, 1) reach attribute 63, which the magic damage high getter reads.
    npc.SetDamagePart(0, 30, 1, 1);
    EXPECT_EQ(npc.m_attrs[63].parts[3], 30);
    EXPECT_EQ(npc.GetMagDamageHigh(), 30);
    // Element 5, debuff 6 and weapon energy recovery index 4 are past their ranges and read 0.
    EXPECT_EQ(npc.GetElemAttr(5, 0, 3), 0);
    EXPECT_EQ(npc.GetDebuffAttr(6, 0, 3), 0);
    EXPECT_EQ(npc.GetWeaponEnergyRec(4), 0);
}

TEST(NpcAttrParts, ElementAndDebuffIndicesMapToTheirAttributes)
{
    SNpc npc;
    npc.SetElemAttr(4, 3, 0, 40);  // 20 + 5 x 4 + 3
    EXPECT_EQ(npc.m_attrs[43].parts[3], 40);
    EXPECT_EQ(npc.GetElemAttr(4, 3, 3), 40);
    npc.ModElemAttr(4, 3, 1, 2);
    EXPECT_EQ(npc.GetElemAttr(4, 3, 1), 2);
    npc.SetDebuffAttr(5, 1, 0, 9);  // 45 + 2 x 5 + 1
    EXPECT_EQ(npc.m_attrs[56].parts[3], 9);
    // Adds 100 to the percent part: the final becomes 9 x 200 / 100 = 18.
    npc.ModDebuffAttr(5, 1, 2, 100);
    EXPECT_EQ(npc.GetDebuffAttr(5, 1, 3), 18);
    // Element 5 and debuff kind 2 are out of range, so attribute 45 stays untouched.
    npc.SetElemAttr(5, 0, 0, 1);
    npc.SetDebuffAttr(0, 2, 0, 1);
    EXPECT_EQ(npc.m_attrs[45].parts[0], 0);
}

TEST(NpcAttrParts, LimitPartsLowerTheCurrentValue)
{
    SNpc npc;
    npc.m_nLife = 800;
    npc.m_nMana = 300;
    // A limit below the current value pulls the current value down to it, from 800 to 500; a limit
    // above it, as 400 is for mana 300, leaves it alone.
    npc.SetLifeLimitPart(500);
    EXPECT_EQ(npc.GetLifeUpLimit(), 500);
    EXPECT_EQ(npc.m_nLife, 500);
    npc.SetManaLimitPart(400);
    EXPECT_EQ(npc.m_nMana, 300);
    npc.AddManaLimitPart(0, 100);  // base 100: final 100
    EXPECT_EQ(npc.m_nMana, 100);
    EXPECT_EQ(npc.GetManaClamped(), 100);
}

// ---------------------------------------------------------------- modifiers

TEST(NpcAttrModifiers, TypesAddToTheirAttributeAndPart)
{
    // Type, the attribute it reaches, and the part it adds to. Neighbouring types often share an
    // attribute and differ only in the part, as types 0 and 1 do.
    struct Case {
        int32_t type, attr, part;
    } cases[] = {
        {0, 2, 1},   {1, 2, 2},   {3, 4, 2},   {4, 0, 1},   {7, 1, 2},   {9, 5, 2},   {10, 6, 1},
        {13, 7, 2},  {14, 8, 1},  {16, 60, 1}, {19, 61, 2}, {20, 12, 1}, {22, 62, 1}, {25, 63, 2},
        {27, 13, 2}, {28, 14, 1}, {31, 15, 2}, {32, 16, 1}, {35, 17, 2}, {36, 18, 1}, {39, 19, 2},
        {40, 20, 1}, {41, 20, 2}, {89, 44, 2}, {90, 45, 1}, {113, 56, 2}, {114, 57, 1}, {117, 58, 2},
    };
    for (const Case& c : cases) {
        int32_t part = -1;
        EXPECT_EQ(SNpcAttrModifierTarget(c.type, &part), c.attr) << c.type;
        EXPECT_EQ(part, c.part) << c.type;
        // A fresh object for each type with clamping off, so the 7 must land unchanged in the
        // expected part.
        SNpc npc;
        npc.m_bNonNegativeAttrs = 0;
        SApplyNpcAttrModifier(&npc, c.type, 7);
        EXPECT_EQ(npc.m_attrs[c.attr].parts[c.part], 7) << c.type;
    }
    EXPECT_EQ(SGetNpcAttrModifier(-1), nullptr);
    EXPECT_EQ(SGetNpcAttrModifier(118), nullptr);
    EXPECT_EQ(SNpcAttrModifierTarget(118, nullptr), -1);
}

// Taking an item off applies every type negated and gives back the parts.
TEST(NpcAttrModifiers, NegatedValueRestoresEveryType)
{
    for (int32_t type = 0; type < kItemAppendAttrNum; ++type) {
        SNpc npc;
        npc.m_bNonNegativeAttrs = 0;
        // Each attribute gets a distinct base, 100 plus its index, so a type that touched the
        // wrong attribute would show up.
        for (int a = 0; a < kNpcAttrCount; ++a)
            SNpcAttr::SetPart(0, 100 + a, npc.m_attrs[a].parts);
        SNpc before;
        for (int a = 0; a < kNpcAttrCount; ++a)
            before.m_attrs[a] = npc.m_attrs[a];
        SApplyNpcAttrModifier(&npc, type, 35);
        // Applying the same type with the value negated must bring every part back, including the
        // recomputed finals.
        SApplyNpcAttrModifier(&npc, type, -35);
        for (int a = 0; a < kNpcAttrCount; ++a)
            for (int p = 0; p < 4; ++p)
                EXPECT_EQ(npc.m_attrs[a].parts[p], before.m_attrs[a].parts[p]) << type << " " << a << " " << p;
    }
}

TEST_F(SyncTest, ElementModifierNotifiesOnlyARealFinalChange)
{
    MakeSelf();
    // Type 40 adds to part 1 of element attribute (0, 0); the final becomes 5, which raises the
    // event with both indices.
    SApplyNpcAttrModifier(npc.get(), 40, 5);
    EXPECT_EQ(npc->GetElemAttr(0, 0, 3), 5);
    EXPECT_EQ(Events(), std::vector<std::string>{"OnPlayerEvent.ElemAttrChged 0 0"});
    SNpc other;
    other.m_nPlayerSlot = 0;
    SApplyNpcAttrModifier(&other, 41, 5);  // percent on zeros: the final stays 0
    EXPECT_EQ(other.m_attrs[20].parts[2], 5);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(other.m_nChangeFlags & kNpcChgSelfAttr, 0);
}

TEST_F(SyncTest, ModifierReactionsByKind)
{
    MakeSelf();
    npc->m_nLife = 900;
    // Life limit: event and flag; the current life follows the limit down,
    // which tells the scripts at once.
    SApplyNpcAttrModifier(npc.get(), 4, 600);
    // Type 4 lowers the life limit to 600: the limit change raises its events, and pulling life
    // down from 900 raises a second life event; the self-attribute flag is not left set
    // afterwards.
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnPlayerEvent.LifeChged", "OnPlayerEvent.SelfAttrChged",
                                                  "OnPlayerEvent.LifeChged"}));
    EXPECT_EQ(npc->m_nLife, 600);
    EXPECT_EQ(npc->m_nChangeFlags & kNpcChgSelfAttr, 0);
    // Without a change of the limit the life is still brought under it.
    npc->m_nLife = 700;
    SApplyNpcAttrModifier(npc.get(), 4, 0);
    EXPECT_EQ(npc->m_nLife, 600);
    // Drains the events of the life correction so that the next check sees only its own.
    Events();
    // Weapon energy recovery: the new final goes with the event.
    SApplyNpcAttrModifier(npc.get(), 28, 12);
    EXPECT_EQ(Events(), std::vector<std::string>{"OnPlayerEvent.WeapEnergySpeedChged 12"});
    // Damages flag the change even when the final stays.
    npc->m_nChangeFlags = 0;
    // Type 17 reaches a damage attribute; its final stays 0 yet the flag is still set.
    SApplyNpcAttrModifier(npc.get(), 17, 50);
    EXPECT_EQ(npc->m_attrs[60].parts[3], 0);
    EXPECT_EQ(npc->m_nChangeFlags, kNpcChgSelfAttr);
    // Others flag only a changed final.
    npc->m_nChangeFlags = 0;
    // Type 1 adds to the percent part of attribute 2, whose sum is 0, so the final stays 0 and
    // nothing is flagged; type 0 adds to the sum and does change the final.
    SApplyNpcAttrModifier(npc.get(), 1, 50);
    EXPECT_EQ(npc->m_nChangeFlags, 0);
    SApplyNpcAttrModifier(npc.get(), 0, 50);
    EXPECT_EQ(npc->m_nChangeFlags, kNpcChgSelfAttr);
    EXPECT_TRUE(Events().empty());
}

// ---------------------------------------------------------------- tuning

SNpcTuning TuningOf(int32_t type, int32_t value)
{
    // Fills every pair with the same type and value; tests then override single pairs.
    SNpcTuning t;
    for (int k = 0; k < kNpcTuningPairs; ++k) {
        t.type[k] = type;
        t.value[k] = value;
    }
    return t;
}

TEST(NpcTuning, ContributionByType)
{
    SNpcTuning t = TuningOf(0, 150);
    t.type[1] = 1;
    t.value[1] = 20;
    t.type[2] = 2;
    t.type[3] = -1;
    EXPECT_EQ(t.Contribution(0, 10, 7), 10);       // 7 x 150 / 100
    EXPECT_EQ(t.Contribution(0, 10, -7), -10);     // toward zero
    EXPECT_EQ(t.Contribution(1, 10, 7), 14);       // 20 x 10 x 7 / 100
    EXPECT_EQ(t.Contribution(2, 10, 7), 0);
    EXPECT_EQ(t.Contribution(3, 10, 7), 0);
    EXPECT_EQ(t.Contribution(15, 10, 7), 0);
    // 32-bit products wrap.
    t.value[1] = 100000;
    // Type 1 multiplies three factors in 32 bits, so the expected value is the wrapped product
    // divided by 100.
    const int32_t wrapped = static_cast<int32_t>(100000u * 3000u * 50000u);
    EXPECT_EQ(t.Contribution(1, 3000, 50000), wrapped / 100);
    t.value[0] = INT32_MIN;
    // INT32_MIN x 1 x -1 wraps back to INT32_MIN before the division.
    EXPECT_EQ(t.Contribution(0, 1, -1), INT32_MIN / 100);
}

TEST(NpcTuning, CombatValueSumsThePairs)
{
    SNpc npc;
    npc.m_nLevel = 3;
    // Writes the final directly, skipping the recomputation from the parts.
    auto setFinal = [&](int a, int32_t v) { npc.m_attrs[a].parts[3] = v; };
    // Type 2 pairs contribute nothing, whatever the attributes hold.
    EXPECT_EQ(TuningOf(2, 100).CombatVal(npc), 0);
    setFinal(0, 1000);
    setFinal(1, 500);
    setFinal(60, 10);
    setFinal(61, 21);  // (10 + 21) / 2 = 15
    setFinal(62, 4);
    setFinal(63, 4);   // 4
    setFinal(12, 7);
    setFinal(13, 3);
    setFinal(30, 40);
    setFinal(35, 60);  // the largest of the five element attacks
    setFinal(51, 2);
    setFinal(57, 100);  // pairs 8 and 9
    setFinal(59, 1000);  // in no pair
    const SNpcTuning t = TuningOf(0, 100);
    // The 10 is attributes 12 and 13, 7 + 3, and it appears again in the combat sum.
    EXPECT_EQ(t.DefenseVal(npc), 10);
    EXPECT_EQ(t.CombatVal(npc), 1000 + 500 + 15 + 4 + 10 + 60 + 2 + 100 + 100);
    SNpcTuning divided = t;
    // valueParam divides the sum, here by 2; a value of 0 leaves the sum undivided instead of
    // dividing by zero.
    divided.valueParam = 2;
    EXPECT_EQ(divided.CombatVal(npc), (1000 + 500 + 15 + 4 + 10 + 60 + 2 + 100 + 100) / 2);
    SNpcTuning zero = t;
    zero.valueParam = 0;
    EXPECT_EQ(zero.CombatVal(npc), t.CombatVal(npc));
    // A sum past 32 bits wraps (no undefined behaviour).
    setFinal(0, 2147483647);
    setFinal(1, 2147483647);
    // 2 x 2147483647 wraps in 32 bits before the other pairs are added.
    EXPECT_EQ(t.CombatVal(npc), static_cast<int32_t>(2u * 2147483647u + 15 + 4 + 10 + 60 + 2 + 100 + 100));
}

TEST(NpcTuning, ControlValue)
{
    SNpcTuning t;
    t.funcA = 2;
    t.funcB = 10;
    t.funcC = 1;
    // T = 5 x 10 + 1000 = 1050; ((2 x 30 + 2 x 20) x 1000 + 1050) x 21 / 1050
    EXPECT_EQ(t.CtrlVal(21, 5, 20, 30), (100 * 1000 + 1050) * 21 / 1050);
    // A negative first argument clamps the result at 0, and at the other end the result saturates
    // at 2147483647.
    EXPECT_EQ(t.CtrlVal(-21, 5, 20, 30), 0);  // clamped at 0
    EXPECT_EQ(t.CtrlVal(2147483647, 5, 2147483647, 2147483647), 2147483647);
    // T = 0: nothing to divide by.
    t.funcB = 200;
    t.funcC = -1;
    EXPECT_EQ(t.CtrlVal(21, 5, 20, 30), 0);
    // Keys missing (-1 each) at the level that makes T 0.
    SNpcTuning missing;
    // With every key at -1, T is -1000 x -1 + 1000 x -1 = 0.
    EXPECT_EQ(missing.CtrlVal(100, -1000, 5, 5), 0);
    // Extreme keys stay defined.
    SNpcTuning big;
    big.funcA = INT32_MIN;
    big.funcB = INT32_MIN;
    big.funcC = INT32_MIN;
    // With every key and argument at its minimum the result must still be defined and
    // non-negative.
    EXPECT_GE(big.CtrlVal(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN), 0);
}

TEST(NpcTuning, NumericObjectWithoutOwnerAnswersZero)
{
    // With no owner object, every value and every pair reads 0.
    SNpcNumeric numeric;
    EXPECT_EQ(numeric.CalcDamageVal(), 0);
    EXPECT_EQ(numeric.CalcDefenseVal(), 0);
    EXPECT_EQ(numeric.CalcCtrlVal(), 0);
    EXPECT_EQ(numeric.CalcCombatVal(), 0);
    EXPECT_EQ(numeric.PairValue(0, 100), 0);
}

TEST(NpcTuning, LevelPolynomialClamped)
{
    // The value is (a x level squared + b x level + c) x percent / 100, clamped to 0..2147483647:
    // (2 x 100 + 3 x 10 + 4) x 150 / 100 = 351.
    EXPECT_EQ(SNpcNumeric::CalcLevelValue(10, 150, 2, 3, 4), (2 * 100 + 30 + 4) * 150 / 100);
    EXPECT_EQ(SNpcNumeric::CalcLevelValue(10, 100, -2, 0, 0), 0);
    EXPECT_EQ(SNpcNumeric::CalcLevelValue(1000, 100, 2147483647, 0, 0), 2147483647);
    // Extreme arguments are computed wide and clamp to one end of the range, with no overflow.
    EXPECT_EQ(SNpcNumeric::CalcLevelValue(INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX), 2147483647);
    EXPECT_EQ(SNpcNumeric::CalcLevelValue(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN), 2147483647);
    EXPECT_EQ(SNpcNumeric::CalcLevelValue(INT32_MIN, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MIN), 0);
}

// ---------------------------------------------------------------- level balance

// Level tables of profession 1 with the theory columns by name, and a map
// template row with the balance method and parameters.
class LevelBalanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<cfgtest::Row> rows;
        for (int level = 1; level <= 10; ++level) {
            // Each row holds levels 1 to 10 and every theory column 16 to 49 holds level x 100 +
            // column, so each cell is distinct.
            cfgtest::Row r{{0, std::to_string(level)}, {1, "0"}, {2, "0"}};
            for (int col = 16; col <= 49; ++col)
                r[col] = std::to_string(level * 100 + col);
            rows.push_back(r);
        }
        // Cell mirrors only the level 3 override; the cells of levels 5, 6 and 8 are only used
        // where the expected value is written out by hand.
        rows[2][16] = "1";                   // level 3: the reference life cell
        rows[4][16] = "0";                   // level 5: a zero life cell
        rows[5][16] = "-1";                  // level 6: a divisor of -1
        rows[7][16] = "2000000000";          // level 8: products past 32 bits
        // The table is parsed with profession 1's creator and installed as profession 1's level
        // table through a fixed reader.
        m_table = cfgtest::ParseRows(gPlayerLvCreators[1], rows);
        ASSERT_NE(m_table, nullptr);
        m_reader = new maptest::FixedReader(m_table.get());
        SGetClientCfgList().m_playerLv[1] = m_reader;
    }
    void TearDown() override
    {
        // Unhooked before the reader is released, so the config list never holds a released
        // reader.
        SGetClientCfgList().m_playerLv[1] = nullptr;
        m_reader->Release();
    }

    static int32_t Cell(int level, int col) { return level == 3 && col == 16 ? 1 : level * 100 + col; }

    cfgtest::TablePtr m_table;
    maptest::FixedReader* m_reader = nullptr;
};

TEST_F(LevelBalanceTest, TheoryColumnsAreWhereTheRatioReadsThem)
{
    const STabConfigCreator* c = &gPlayerLvCreators[0];
    cfgtest::ExpectColumns({
        {c, kLvColumnCount, 16, "lv_theory_maxlifeuplimit"},
        {c, kLvColumnCount, 17, "lv_theory_maxmanauplimit"},
        {c, kLvColumnCount, 18, "lv_theory_maxexploderesist"},
        {c, kLvColumnCount, 19, "lv_theory_maxexplode"},
        {c, kLvColumnCount, 20, "lv_theory_maxattack"},
        {c, kLvColumnCount, 21, "lv_theory_maxdefense"},
        {c, kLvColumnCount, 22, "lv_theory_maxmagattack"},
        {c, kLvColumnCount, 24, "lv_theroy_elem_attack_0"},
        {c, kLvColumnCount, 29, "lv_theroy_elem_attackprob_begin_0"},
        {c, kLvColumnCount, 38, "lv_theroy_elem_resist_begin_4"},
        {c, kLvColumnCount, 49, "lv_theory_weapon_energy_rec"},
    });
}

TEST_F(LevelBalanceTest, RatioAndFixedMethods)
{
    // Maps take their ids from their place in the list, starting at 1; map 9 has no row.
    maptest::MapRow ratio;   // map 1: method 1 toward level 3
    ratio.extra[kMapTplLvBalanceMethod] = "1";
    ratio.extra[kMapTplLvBalanceParam0] = "3";
    maptest::MapRow fixed;   // map 2: method 2
    fixed.extra[kMapTplLvBalanceMethod] = "2";
    for (int n = 0; n < 28; ++n)
        fixed.extra[kMapTplLvBalanceParam0 + n] = std::to_string(1000 + n);
    maptest::MapRow other;   // map 3: an unknown method
    other.extra[kMapTplLvBalanceMethod] = "7";
    maptest::MapRow none;    // map 4: no balancing
    none.extra[kMapTplLvBalanceMethod] = "0";
    maptest::MapRow missingRef;  // map 5: method 1 toward a level without a row
    missingRef.extra[kMapTplLvBalanceMethod] = "1";
    missingRef.extra[kMapTplLvBalanceParam0] = "50";
    maptest::ScopedMapTemplate maps({ratio, fixed, other, none, missingRef});
    SMap map;
    SNpcBalanceSubject subject{1, 2, true};

    struct Case {
        int32_t mapId;
        int32_t level;
        bool hasPlayer;
        ENpcBalanced which;
        int32_t element;
        int32_t value;
        int32_t expected;
    } cases[] = {
        {1, 2, true, ENpcBalanced::LifeLimit, 0, 1000, 1000 * Cell(3, 16) / Cell(2, 16)},
        {1, 2, true, ENpcBalanced::MagDefense, 0, 1000, 1000 * Cell(3, 21) / Cell(2, 21)},
        {1, 2, true, ENpcBalanced::ElemType3, 2, 1000, 1000 * Cell(3, 31) / Cell(2, 31)},
        {1, 2, true, ENpcBalanced::WeaponEnergyRec, 0, 1000, 1000 * Cell(3, 49) / Cell(2, 49)},
        {1, 2, true, ENpcBalanced::ElemType0, 5, 1000, 1000},   // no such element
        {1, 2, false, ENpcBalanced::LifeLimit, 0, 1000, 1000},  // no player record
        {1, 11, true, ENpcBalanced::LifeLimit, 0, 1000, 1000},  // own level without a row
        {5, 2, true, ENpcBalanced::LifeLimit, 0, 1000, 1000},   // reference level without a row
        {1, 5, true, ENpcBalanced::LifeLimit, 0, 1000, 1000},   // own cell 0
        {1, 8, true, ENpcBalanced::ManaLimit, 0, 1000, 1000 * Cell(3, 17) / Cell(8, 17)},
        // -2147483648 / -1 does not fit: it wraps like the product.
        {1, 6, true, ENpcBalanced::LifeLimit, 0, INT32_MIN, INT32_MIN},
        {2, 2, true, ENpcBalanced::Explode, 0, 5, 1000},
        {2, 2, false, ENpcBalanced::MagDamage, 0, 5, 1003},
        {2, 2, true, ENpcBalanced::ManaLimit, 0, 5, 1007},
        {2, 2, true, ENpcBalanced::ElemType4, 4, 5, 1023},
        {3, 2, true, ENpcBalanced::LifeLimit, 0, 5, 5},
        {4, 2, true, ENpcBalanced::LifeLimit, 0, 5, 5},
        {9, 2, true, ENpcBalanced::LifeLimit, 0, 5, 5},  // a map without a row
    };
    for (const Case& c : cases) {
        map.MapId = c.mapId;
        subject.level = c.level;
        subject.hasPlayer = c.hasPlayer;
        EXPECT_EQ(SBalanceOnMap(map, subject, c.which, c.element, c.value), c.expected)
            << "map " << c.mapId << " level " << c.level << " kind " << static_cast<int>(c.which);
    }
    // Level 8 stored 2000000000: value x cell passes 32 bits and wraps.
    const int32_t wrapped = static_cast<int32_t>(7u * 2000000000u) / Cell(3, 16);
    // Level 3 with reference level 8: 7 x 2000000000 wraps in 32 bits before the division by level
    // 3's cell of 1.
    SNpcBalanceSubject atThree{1, 3, true};
    maptest::MapRow r8;
    r8.extra[kMapTplLvBalanceMethod] = "1";
    r8.extra[kMapTplLvBalanceParam0] = "8";
    maptest::ScopedMapTemplate eight({r8});
    map.MapId = 1;
    EXPECT_EQ(SBalanceOnMap(map, atThree, ENpcBalanced::LifeLimit, 0, 7), wrapped);
    // Back to id 0 so that no later use of this map finds a template row.
    map.MapId = 0;
}

}  // namespace
