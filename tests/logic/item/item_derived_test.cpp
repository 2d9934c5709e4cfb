// The values an item derives on the fixture tables (tests/item/item_fixture.h):
// construction, random and batch values, the level requirement, the inlay
// effect, the appended attributes and the value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/client_core.h"
#include "core/client_interface.h"
#include "item/item.h"
#include "item/item_mgr.h"
#include "item/item_pool.h"
#include "sys/clock.h"
#include "tests/logic/item/item_test_base.h"
#include "tests/support/fakes/call_log.h"
#include "tests/support/fakes/recording_graphic.h"

namespace {

using namespace itemtest;

class ItemDerived : public ItemWorldTest {
protected:
    // Opens `open` slots and inlays one new stone of each kind from slot 0.
    static void Inlay(SItem& item, int32_t open, const std::vector<SItemKind>& stones)
    {
        item.slots.assign(static_cast<size_t>(open), -1);
        for (size_t i = 0; i < stones.size(); ++i)
            item.slots[i] = SCreateItem(0, stones[i], 1);
        item.CalcLevelRequirement();
        item.CalcInlayEffect();
    }
    // The blade of the value cases: roll 50 (random values 120, 30, 4), the
    // first selectable attribute (type 10, 15), batches 1 at 50 %, 2 and 3
    // full (so three batches) and an upgrade gain sum of 10.
    SItem& ValueBlade()
    {
        SItem& blade = Make(kBlade);
        blade.SetRandomRoll(50);
        blade.fields[kItemFldSelectedAttr] = 0;
        blade.batches[0] = {1, 50};
        blade.batches[1] = {2, 100};
        blade.batches[2] = {3, 100};
        blade.CalcBatchValues();
        blade.fields[kItemFldUpgradeGainSum] = 10;
        return blade;
    }
};

TEST_F(ItemDerived, InitFromDescTakesTheTemplate)
{
    struct Case {
        SItemKind kind;
        int32_t requested;
        bool ok;
        int32_t count;
        int32_t colour;
        int32_t uses;
    };
    const Case cases[] = {
        {kBlade, 1, true, 1, 2, 1},            // "item_attr_use_times" 0 still leaves one use
        {kRobe, 5, true, 1, 0, 3},             // no stack limit: one; colour 6 counts as 0
        {kHerb, 0, true, 0, 0, 1},             // a count of 0 is kept when the item stacks
        {kHerb, 5, true, 5, 0, 1},
        {kHerb, 30, true, 20, 0, 1},           // capped by the stack limit
        {kTaskNote, 10, true, 1, 0, 1},        // a task item of level 1 is always single
        {{0, 16, 0, 1}, 1, false, 0, 0, 0},    // equipment of particular 0 has no template
        {{7, 1, 0, 0}, 1, false, 0, 0, 0},     // no general kind above 6
        {{0, 16, 3, 1}, 1, false, 0, 0, 0},    // a row beyond the table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind.general) + "," + std::to_string(c.kind.detail) + "," +
                     std::to_string(c.kind.particular) + " x" + std::to_string(c.requested));
        SItem item;
        ASSERT_EQ(item.InitFromDesc(c.kind, 5, 77, c.requested), c.ok);
        if (!c.ok) {
            EXPECT_EQ(item.id, 0u);
            continue;
        }
        EXPECT_EQ(item.poolIndex, 5);
        EXPECT_EQ(item.id, 77u);
        EXPECT_EQ(item.GetItemCount(), c.count);
        EXPECT_EQ(item.colour, c.colour);
        EXPECT_EQ(item.GetUseTimes(), c.uses);
        EXPECT_EQ(item.GetSelectedAttr(), -1);
        EXPECT_EQ(item.valueCache, -1);
        EXPECT_EQ(item.uiParam, -1);
    }

    SItem robe;
    ASSERT_TRUE(robe.InitFromDesc(kRobe, -1, 0, 1));
    EXPECT_EQ(robe.GetMaxDurability(), 50);
    EXPECT_EQ(robe.GetDurability(), 50);
    EXPECT_EQ(robe.GetLevelRequirement(), 5);
    // The lifetime counts from the local clock.
    EXPECT_EQ(robe.GetExpiry(), 1700000000u + 600u);
}

TEST_F(ItemDerived, RandomValuesFollowRollColourAndMethod)
{
    SItem& blade = Make(kBlade);
    blade.SetRandomRoll(50);
    SItem& plain = Make(kPlainBlade);
    plain.fields[kItemFldOrdinaryBonus] = 7;
    SItem& robe = Make(kRobe);
    robe.fields[kItemFldOrdinaryBonus] = 7;

    struct Case {
        SItem* item;
        int32_t i;
        int32_t flag;
        int32_t want;
    };
    // Colour 2: quality factor 120. Value 200 at roll 50: 200 x 120 x 50 /
    // 10000 = 120, full 200 x 120 / 100 = 240; 7 gives 4 and 8 (truncated).
    const Case cases[] = {
        {&blade, 0, 0, 120}, {&blade, 0, 1, 240}, {&blade, 1, 0, 30}, {&blade, 2, 0, 4},  {&blade, 2, 1, 8},
        {&blade, 5, 0, -1},  {&blade, -1, 0, -1},
        // Method 0: the template's value; the bonus only for ordinary
        // equipment.
        {&plain, 0, 0, 200}, {&plain, 0, 1, 200}, {&robe, 0, 0, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.item->GetRandomAttrVal(c.i, c.flag), c.want) << c.item->TemplateStr(kItemAttrName) << " " << c.i;
}

TEST_F(ItemDerived, BatchValuesAndSums)
{
    SItem& blade = Make(kBlade);
    blade.batches[0] = {1, 50};
    blade.batches[1] = {2, 100};
    blade.batches[2] = {3, 100};
    blade.batches[3] = {0, 70};
    blade.CalcBatchValues();

    // Batch 1: fixed values 40 and 10 at 50 %; batch 2: 50 x level
    // requirement 30 / 100 for every attribute; batch 3: an unknown kind.
    const int32_t want[4][5] = {{20, 5, 0, 0, 0}, {15, 15, 15, 15, 15}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    for (int b = 0; b < 4; ++b)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(blade.batchVals[b][j], want[b][j]) << b << "," << j;
    EXPECT_EQ(blade.GetBatchAttrCnt(), 3);

    const std::pair<int32_t, int32_t> sums[] = {{10, 20}, {11, 5}, {12, 15}, {13, 0}};
    for (const auto& [type, sum] : sums)
        EXPECT_EQ(blade.GetBatchAttrSum(type), sum) << type;

    const std::pair<int32_t, int32_t> full[] = {{0, 0}, {1, 40}, {2, 15}, {3, 0}, {4, 0}};
    for (const auto& [id, value] : full)
        EXPECT_EQ(blade.GetBatchAttrFullVal(id, 0), value) << id;
    EXPECT_EQ(blade.GetBatchAttrFullVal(1, 5), 0);

    // Kinds without a batch table keep no batch values.
    SItem& robe = Make(kRobe);
    robe.batches[0] = {1, 100};
    robe.CalcBatchValues();
    EXPECT_EQ(robe.batchVals[0][0], 0);
    EXPECT_EQ(robe.GetBatchAttrSum(10), 0);

    // The reset batches go to their own values and leave the count alone.
    blade.resetBatches[0] = {1, 100};
    blade.CalcResetBatchValues();
    EXPECT_EQ(blade.resetBatchVals[0][0], 40);
    EXPECT_EQ(blade.GetBatchAttrCnt(), 3);
}

TEST_F(ItemDerived, LevelRequirementLessTheStonesQualities)
{
    struct Case {
        std::vector<SItemKind> stones;
        int32_t want;
    };
    const Case cases[] = {
        {{}, 30},
        {{kStoneA, kStoneC}, 25},
        {{kStoneA, kStoneB, kStoneC}, 23},
        {{kStoneA, kStoneA, kStoneA, kStoneA, kStoneA, kStoneA, kStoneA, kStoneA}, 1},   // never below 1
    };
    for (const Case& c : cases) {
        SItem& blade = Make(kBlade);
        Inlay(blade, 9, c.stones);
        EXPECT_EQ(blade.GetLevelRequirement(), c.want) << c.stones.size() << " stones";
    }
}

TEST_F(ItemDerived, InlayEffectOfTheStones)
{
    struct Case {
        const char* what;
        SItemKind item;
        std::vector<SItemKind> stones;
        int32_t want;
    };
    const Case cases[] = {
        // Stone A meets both conditions of rule 1 alone; its level 3 picks
        // the third status.
        {"one stone, two conditions", kBlade, {kStoneA}, 13},
        // Stone B's level 0 ends the search with no effect.
        {"level below 1", kBlade, {kStoneA, kStoneB}, 0},
        // Rule 3 has no status for level 2: its first status.
        {"first status", kBlade, {kStoneC}, 21},
        // Each rule leaves one of the stones unmatched.
        {"stone left over", kBlade, {kStoneA, kStoneC}, 0},
        {"no stone", kBlade, {}, 0},
        // The robe names no inlay effect list.
        {"no list", kRobe, {kStoneA}, 0},
    };
    for (const Case& c : cases) {
        SItem& item = Make(c.item);
        Inlay(item, 3, c.stones);
        EXPECT_EQ(item.GetInlayEffectStatus(), c.want) << c.what;
    }
}

TEST_F(ItemDerived, AppendedAttributes)
{
    SItem& blade = ValueBlade();
    // Type 10: selectable 15 + random 120 = 135, raised by (affect 4 x 3
    // batches + gains 10) % = 22 %: 135 + 29.
    EXPECT_EQ(blade.GetBaseAppendAttr(10, 0), 164);
    // With the full random value 240: 255 + 56.
    EXPECT_EQ(blade.GetBaseAppendAttr(10, 1), 311);
    EXPECT_EQ(blade.GetBaseAppendAttr(11, 0), 36);
    EXPECT_EQ(blade.GetBaseAppendAttr(118, 0), 0);
    EXPECT_EQ(blade.GetBaseAppendAttr(-1, 0), 0);

    // A stone adds its own appended attributes (8 of type 10, colour 1:
    // affect 2, no batches, no gains).
    blade.slots.assign(2, -1);
    blade.slots[1] = SCreateItem(0, kStoneA, 1);
    EXPECT_EQ(blade.GetAppendAttr(10), 164 + 8);
    EXPECT_EQ(blade.GetAppendAttr(11), 36);
}

TEST_F(ItemDerived, ValueWithAndWithoutTheDivisor)
{
    struct Case {
        const char* entry0Value;  // "item_val0_value"
        const char* key52;        // null: the key is missing
        int32_t want;
    };
    // Entry 0: 50 x (164 + batch sum 20) / 100 = 92. Entry 1: level
    // requirement 30 x 20 x (36 + 5) / 100 = 246. Entry 2 is of a kind that
    // adds nothing. The template adds 1000, its status 2 is worth 7 and
    // batch 1's status 3 is worth 11: 1356.
    const Case cases[] = {
        {"50", nullptr, 1356},
        {"50", "3", 452},
        {"50", "0", 1356},          // only a positive key divides
        {"50", "-2", 1356},
        // A negative value is divided as an unsigned number:
        // -9200 + 246 + 1018 = -7936; (2^32 - 7936) / 3.
        {"-5000", "3", 1431653120},
        // Products beyond 32 bits saturate instead of wrapping.
        {"2000000000", nullptr, 2147483647},
        {"2000000000", "3", 715827882},
    };
    for (const Case& c : cases) {
        IniKeys cfg = FixtureItemCfg();
        cfg[{kItemCfgValueSettings, SItemValValueKey(0)}] = c.entry0Value;
        if (c.key52 != nullptr)
            cfg[{kItemCfgValueSettings, 52}] = c.key52;
        m_world->SetItemCfg(cfg);
        SItem& blade = ValueBlade();
        EXPECT_EQ(blade.GetValue(), c.want) << c.entry0Value << " / " << (c.key52 ? c.key52 : "none");
        EXPECT_EQ(blade.valueCache, c.want);
    }
}

TEST_F(ItemDerived, DefaultBatchesAndDescriptionRandoms)
{
    SItem& blade = Make(kBlade);
    blade.InitDefaultBatches();
    // Batch 0 certain with its id; batch 1 left to chance; batch 2 certain
    // without an id (the weapon's valid attribute 2); batch 3 certain by the
    // colour's setting. Each at the base percent 80.
    const SItemBatch want[4] = {{1, 80}, {0, 0}, {2, 80}, {2, 80}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(blade.batches[k].id, want[k].id) << k;
        EXPECT_EQ(blade.batches[k].percent, want[k].percent) << k;
    }
    EXPECT_EQ(blade.batches[4].id, 0);
    EXPECT_EQ(blade.defaultBatchMark, 1);
    EXPECT_EQ(blade.GetBatchAttrCnt(), 3);

    SItem& shown = Make(kBlade);
    shown.RollDescRandoms();
    EXPECT_EQ(shown.randomRoll, 80);
    EXPECT_EQ(shown.randomVals[0], 200 * 120 * 80 / 10000);
    // Skills 0 and 2 are certain: the last one wins.
    EXPECT_EQ(shown.randomSkill, 2);

    // Other kinds keep their batches.
    SItem& herb = Make(kHerb);
    herb.RollDescRandoms();
    EXPECT_EQ(herb.batches[0].id, 0);
    EXPECT_EQ(herb.randomRoll, 0);
}

TEST_F(ItemDerived, RepackagedContent)
{
    struct Case {
        const char* text;
        size_t entries;
        bool packed;
    };
    const Case cases[] = {
        {"6,1,0,0,3,1|6,3,0,0,2,0", 2, true},
        {"0,0,0,0,5,1", 0, false},      // a piece of kind 0 adds nothing, count or not
        {"6,1|x|6,2,0,0", 2, true},     // missing numbers read 0; "x" reads nothing
        {" 6 , 1", 1, true},            // a blank after a number ends the piece
    };
    for (const Case& c : cases) {
        SItem& item = Make(kHerb);
        item.ParseRepackagedContent(c.text);
        EXPECT_EQ(item.contents.size(), c.entries) << c.text;
        EXPECT_EQ((item.GetFlagBits() & kItemFlagPacked) != 0, c.packed) << c.text;
        EXPECT_STREQ(item.GetContentText(), c.text);
    }

    // An empty text keeps the list as it was.
    SItem& item = Make(kHerb);
    item.ParseRepackagedContent("6,1,0,0,1,0");
    item.ParseRepackagedContent("");
    EXPECT_EQ(item.contents.size(), 1u);

    // At most 255 characters are kept.
    const std::string longText = "6,1,0,0,1,0|" + std::string(300, '9');
    item.ParseRepackagedContent(longText.c_str());
    EXPECT_EQ(std::string(item.GetContentText()), longText.substr(0, 255));
}

TEST_F(ItemDerived, NextPackItemIterWalksTheContent)
{
    SItem& pack = Make(kHerb);
    pack.ParseRepackagedContent("6,1,0,0,3,1|1,1,0,0,30,0|3,1,0,1,4,0|9,9,9,9,1,0");
    // Never begun: nothing.
    EXPECT_EQ(pack.NextPackItemIter(), nullptr);

    pack.BeginPackItemIter();
    struct Want {
        int32_t general;
        int32_t count;
        int32_t bind;
    };
    // Stack limits 1, 20 and the single task item.
    const Want wants[] = {{6, 1, 1}, {1, 20, 0}, {3, 1, 0}};
    for (const Want& w : wants) {
        SItem* content = pack.NextPackItemIter();
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content, &m_world->Mgr().PackDescItem());
        EXPECT_EQ(content->GetGeneral(), w.general);
        EXPECT_EQ(content->GetItemCount(), w.count);
        EXPECT_EQ(content->GetBind(), w.bind);
        EXPECT_EQ(content->poolIndex, -1);
        EXPECT_EQ(content->id, 0u);
    }
    EXPECT_EQ(pack.NextPackItemIter(), nullptr) << "a kind without template";
    EXPECT_EQ(pack.NextPackItemIter(), nullptr) << "the end";

    SSetItemMgr(nullptr);
    pack.BeginPackItemIter();
    EXPECT_EQ(pack.NextPackItemIter(), nullptr) << "without the item module";
    SSetItemMgr(&m_world->Mgr());
}

TEST_F(ItemDerived, DescriptionItemsOfTheModule)
{
    SItemMgr& mgr = m_world->Mgr();
    SItem* desc = mgr.GetDescItem(0, 16, 1, 1);
    ASSERT_EQ(desc, &mgr.DescItem());
    EXPECT_EQ(desc->GetBind(), 0);
    EXPECT_EQ(desc->randomRoll, 0);
    desc = mgr.GetDisplyItem(0, 16, 1, 1);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->randomRoll, 80);
    EXPECT_EQ(mgr.GetDescItem(0, 16, 0, 1), nullptr);
    EXPECT_EQ(mgr.GetPackDescItem(6, 1, 0, 0), &mgr.PackDescItem());
}

TEST_F(ItemDerived, SetFieldByIndex)
{
    zktest::CallLog log;
    zktest::RecordingAudio audio(log, 1);
    SSetLogicDevices(nullptr, &audio);
    std::vector<std::pair<SItem*, int32_t>> told;
    static std::vector<std::pair<SItem*, int32_t>>* s_told = nullptr;
    s_told = &told;
    SSetItemUsesChangedHook([](SItem* item, int32_t delta) { s_told->push_back({item, delta}); });

    SItem& blade = Make(kBlade);
    blade.SetFieldByIndex(kItemFldUpgradeLevel, 5);
    blade.SetFieldByIndex(kItemFldUpgradeLevel, 7);
    EXPECT_EQ(log.Count("IAudio::PlaySound"), 0u) << "an upgrade plays nothing";
    blade.SetFieldByIndex(kItemFldUpgradeLevel, 6);
    EXPECT_EQ(log.Named("IAudio::PlaySound"),
              std::vector<std::string>{"IAudio::PlaySound('degrade.wav',1,1,0,0,-1,0)"});
    EXPECT_EQ(blade.GetUpgrade(), 6);

    blade.SetFieldByIndex(kItemFldUsesLeft, 4);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::make_pair(&blade, 3));

    // Indices beyond the numeric block change nothing; the message form
    // reads the index and the value from their offsets.
    int32_t before[kItemFieldCount];
    std::copy(std::begin(blade.fields), std::end(blade.fields), before);
    for (int32_t index : {44, 255, -1})
        blade.SetFieldByIndex(index, 123);
    const uint8_t message[] = {105, 0, 0, 0, 0, 200, 1, 0, 0, 0};
    blade.SetFieldByIndex(message, sizeof message);
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(blade.fields)));
    const uint8_t count[] = {105, 0, 0, 0, 0, kItemFldCount, 9, 0, 0, 0};
    blade.SetFieldByIndex(count, sizeof count - 1);
    EXPECT_EQ(blade.GetItemCount(), 1) << "a short message";
    blade.SetFieldByIndex(count, sizeof count);
    EXPECT_EQ(blade.GetItemCount(), 9);

    SSetItemUsesChangedHook(nullptr);
    SSetLogicDevices(nullptr, nullptr);
}

TEST_F(ItemDerived, PoolHelpers)
{
    SSetLocalItemIdCounter(-2);
    const int32_t a = SCreateItem(0, kHerb, 1);
    const int32_t b = SCreateItem(0, kHerb, 1);
    const int32_t c = SCreateItemFromKey(2, 1, 1, 0, 0, 0);
    // The local ids skip 0.
    EXPECT_EQ(SGetItem(a)->id, static_cast<uint32_t>(-2));
    EXPECT_EQ(SGetItem(b)->id, static_cast<uint32_t>(-1));
    EXPECT_EQ(SGetItem(c)->id, 1u);
    EXPECT_EQ(SGetItem(a)->poolIndex, a);
    EXPECT_EQ(SCreateItemFromKey(0, 1, 1, 0, 0, 0), -1);
    EXPECT_EQ(SCreateItem(5, {0, 16, 0, 1}, 1), -1);
    EXPECT_EQ(g_Items.GetLiveCount(), 3) << "a failed creation gives its entry back";

    // Releasing an item releases its stones; a second release is harmless.
    SItem& blade = Make(kBlade);
    blade.slots = {SCreateItem(0, kStoneA, 1), -1, SCreateItem(0, kStoneC, 1)};
    const int32_t index = blade.poolIndex;
    EXPECT_EQ(g_Items.GetLiveCount(), 6);
    SReleaseItem(index);
    EXPECT_EQ(g_Items.GetLiveCount(), 3);
    SReleaseItem(index);
    SReleaseItem(-1);
    SReleaseItem(kItemPoolSize);
    EXPECT_EQ(g_Items.GetLiveCount(), 3);
    EXPECT_FALSE(SIsItemIndexValid(index));
    EXPECT_TRUE(SIsItemIndexValid(a));
}

} // namespace
