/*
 * Checks the item manager's lookups: attribute-type ranges, equipment parts and their texts,
 * description items, upgrade rules, settings keys, comparison results, name search and local ids.
 * Each test gets a fresh ItemWorld built from the fixture tables with a few template cells
 * changed. String ids resolve through a per-test map that SetUp installs as the core's string
 * hook. Extra tables are parsed from rows or ini text and put into a slot of the fixed config list
 * through a non-owning Reader, and each swap records the slot's previous reader. TearDown undoes
 * the swaps newest first, then drops the parsed tables, the world and the hooks, so no test sees
 * another test's configuration.
 */
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/cfg_list.h"
#include "config/item_improve_tables.h"
#include "config/item_settings.h"
#include "config/item_shop_tables.h"
#include "config/item_templates.h"
#include "config/player_tables.h"
#include "core/client_core.h"
#include "item/item_mgr.h"
#include "item/item_pool.h"
#include "tests/config/table_fixture.h"
#include "tests/logic/item/item_fixture.h"

namespace {

using itemtest::Cells;

// The string table of these tests: id -> text.
std::map<int32_t, std::string>& Strings()
{
    // Function-local static, so it outlives every test; SetUp clears it so each test starts with
    // no texts.
    static std::map<int32_t, std::string> strings;
    return strings;
}

// The returned pointer points into the map's own string, so it stays valid only until that id is
// reassigned or erased; an unknown id gives nullptr.
const char* StringText(int32_t id)
{
    const auto it = Strings().find(id);
    return it == Strings().end() ? nullptr : it->second.c_str();
}

// Serves one parsed table without owning it; HasChanged is always false and Sync does nothing, so
// the manager keeps reading the same table for the whole test.
class Reader final : public SZenkarObject<ILogicCfgReader> {
public:
    explicit Reader(ILogicCfg* t) : m_t(t) {}
    ILogicCfg* GetCfg() override { return m_t; }
    bool HasChanged() override { return false; }
    void Sync() override {}

private:
    // Not owned: the fixture's m_tables keeps the table alive until after TearDown has put the
    // slot's old reader back.
    ILogicCfg* m_t;
};

// The item world of the item tests plus the tables the module's questions
// read, each installed in its slot of the reader block for the test.
class ItemMgrQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        Strings().clear();
        // Hooks are installed before the world is built, so anything the world resolves during
        // construction already sees this test's string map.
        SClientCoreHooks hooks;
        hooks.stringResText = StringText;
        SSetClientCoreHooks(hooks);
        m_world = std::make_unique<itemtest::ItemWorld>(Tables());
    }
    void TearDown() override
    {
        // Restoring newest first matters when one slot was installed twice: the earlier entry's
        // saved reader is written last, leaving the slot as it was before the test.
        for (auto it = m_installed.rbegin(); it != m_installed.rend(); ++it) {
            *it->slot = it->before;
            // Released only after its slot no longer points at it.
            it->reader->Release();
        }
        m_installed.clear();
        // Tables are dropped after the slots are restored, because the readers held raw pointers
        // into them.
        m_tables.clear();
        m_world.reset();
        // Empty hooks, so later tests cannot call StringText.
        SSetClientCoreHooks({});
    }

    static itemtest::ItemTables Tables()
    {
        itemtest::ItemTables t = itemtest::FixtureTables();
        // Blade and robe can change hands; the plain blade cannot.
        t.templates["itematker"][0][kItemAttrCanExchange] = "1";
        t.templates["itematker"][1][kItemAttrCanExchange] = "0";
        t.templates["itemarmorup"][0][kItemAttrCanExchange] = "1";
        // Dialogue id 77 on the robe is what DialogueIdOfTheTemplate reads back.
        t.templates["itemarmorup"][0][kItemAttrDlgId] = "77";
        return t;
    }

    void Install(int32_t slot, cfgtest::TablePtr table)
    {
        // ASSERT_NE returns from this void helper on failure, so a table that failed to parse
        // installs nothing.
        ASSERT_NE(table, nullptr);
        // A pointer to the slot rather than its value, so TearDown can write the old reader back.
        ILogicCfgReader** at = &SGetClientCfgList().m_fixed[slot];
        auto* reader = new Reader(table.get());
        // The slot's current reader is saved before it is overwritten.
        m_installed.push_back({at, *at, reader});
        *at = reader;
        m_tables.push_back(std::move(table));
    }
    void InstallRows(int32_t slot, STabConfigCreator& creator, const std::vector<cfgtest::Row>& rows)
    {
        Install(slot, cfgtest::ParseRows(creator, rows));
    }

    // Valid only between SetUp and TearDown, while m_world exists.
    SItemMgr& Mgr() { return m_world->Mgr(); }

    std::unique_ptr<itemtest::ItemWorld> m_world;

private:
    // One swap of a config slot: where it is, what it held, and the reader put in its place.
    struct Installed {
        ILogicCfgReader** slot;
        ILogicCfgReader* before;
        ILogicCfgReader* reader;
    };
    std::vector<Installed> m_installed;
    std::vector<cfgtest::TablePtr> m_tables;
};

// As the table has it: types 16 and 17 open ranges that end at 18 and 19, and 22 and 23 at 24 and
// 25 (low t, high t+2); the high ends are range types but not low ones and need no feed display.
// Sub type follows parity in 1..117 (odd 1, even 0). Type 0, types from 118 up and INT_MIN give
// sub type 0, and only type 0 of these still needs a feed display.
TEST_F(ItemMgrQuery, AttributeTypeQuestionsAsATable)
{
    struct Case {
        int32_t type, low, high;
        bool isLow, isRange, feedShow;
        int32_t subType;
    } cases[] = {
        {-1, -1, -1, false, false, false, 0},  {0, -1, -1, false, false, true, 0},
        {1, -1, -1, false, false, true, 1},    {15, -1, -1, false, false, true, 1},
        {16, 16, 18, true, true, true, 0},     {17, 17, 19, true, true, true, 1},
        {18, 16, 18, false, true, false, 0},   {19, 17, 19, false, true, false, 1},
        {20, -1, -1, false, false, true, 0},   {21, -1, -1, false, false, true, 1},
        {22, 22, 24, true, true, true, 0},     {23, 23, 25, true, true, true, 1},
        {24, 22, 24, false, true, false, 0},   {25, 23, 25, false, true, false, 1},
        {26, -1, -1, false, false, true, 0},   {117, -1, -1, false, false, true, 1},
        {118, -1, -1, false, false, false, 0}, {119, -1, -1, false, false, false, 0},
        {INT_MIN, -1, -1, false, false, false, 0},
    };
    for (const Case& c : cases) {
        // Names the type in any failure message, since every case shares the same assertions.
        SCOPED_TRACE(c.type);
        EXPECT_EQ(SItemMgr::GetItemRangeLowAttrType(c.type), c.low);
        EXPECT_EQ(SItemMgr::GetItemRangeHighAttrType(c.type), c.high);
        EXPECT_EQ(SItemMgr::ItemAttrIsRangeLowType(c.type), c.isLow);
        EXPECT_EQ(SItemMgr::ItemAttrIsRangeType(c.type), c.isRange);
        EXPECT_EQ(SItemMgr::ItemAttrNeedFeedShow(c.type), c.feedShow);
        EXPECT_EQ(SItemMgr::GetAppendAttrSubType(c.type), c.subType);
    }
}

// Worked numbers from the table: parts 0..23 use string 896+part (16 gives 912, 23 gives 919),
// 24..27 use 1356+part (27 gives 1383), and 28, 29 and 30 use 27, 29 and 923. Sub type is 2 for
// parts up to 16, 1 for 17..27 and 3 for 28..30. Parts -1 and 31 have no text, and their sub type
// is still 2.
TEST_F(ItemMgrQuery, EquipmentPartsAndTheirTexts)
{
    struct Case {
        int32_t part, subType, stringId;
    } cases[] = {{-1, 2, -1}, {0, 2, 896},  {16, 2, 912}, {17, 1, 913}, {23, 1, 919}, {24, 1, 1380},
                 {27, 1, 1383}, {28, 3, 27}, {29, 3, 29},  {30, 3, 923}, {31, 2, -1}};
    // Only positive ids get a text, so the comparison below knows exactly what the hook will
    // return.
    for (const Case& c : cases)
        if (c.stringId > 0)
            Strings()[c.stringId] = "part " + std::to_string(c.part);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        EXPECT_EQ(SItemMgr::GetEquipPosSubType(c.part), c.subType);
        const char* text = Mgr().GetItemPartDesc(c.part);
        // A negative id in the table means the manager returns nullptr instead of an empty text.
        if (c.stringId < 0) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::string(text), c.stringId > 0 ? "part " + std::to_string(c.part) : "");
        }
    }
    // With its string gone, part 0 yields an empty text rather than nullptr, unlike parts outside
    // the table.
    Strings().erase(896);
    EXPECT_STREQ(Mgr().GetItemPartDesc(0), "") << "a missing text";
}

// The first range (16..19) uses feed text 1219 and range text 1499, the second (22..25) uses 1220
// and 1500. High-end types have no feed text, so theirs is not checked. Types outside any range
// give an empty range text.
TEST_F(ItemMgrQuery, RangeTextsComeFromTheStringTable)
{
    Strings()[1219] = "feed A";
    Strings()[1220] = "feed B";
    Strings()[1499] = "range A";
    Strings()[1500] = "range B";
    struct Case {
        int32_t type;
        const char* feed;
        const char* range;
    } cases[] = {{16, "feed A", "range A"}, {17, "feed A", "range A"}, {18, nullptr, "range A"},
                 {19, nullptr, "range A"},  {22, "feed B", "range B"}, {23, "feed B", "range B"},
                 {25, nullptr, "range B"},  {20, nullptr, ""},         {26, nullptr, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_STREQ(Mgr().GetItemRangeAttrDesc(c.type), c.range);
        if (c.feed != nullptr) {
            EXPECT_STREQ(Mgr().ItemAttrFeedShowTransName(c.type), c.feed);
        }
    }
    EXPECT_STREQ(SItemMgr::GetFeedMethodDesc(3), "");
}

// The manager hands back one shared object and refills it on each call, so a caller's earlier
// pointer now describes the latest kind. It sits outside the pool (index -1), with id 0 and a
// count of 1.
TEST_F(ItemMgrQuery, DescriptionItemIsOneObjectReused)
{
    SItem* first = Mgr().GetDescItem(0, 16, 1, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "Blade");
    SItem* second = Mgr().GetDescItem(0, 2, 1, 1);
    EXPECT_EQ(second, first);
    EXPECT_STREQ(first->GetName(), "Robe");
    EXPECT_EQ(first->GetPoolIndex(), -1);
    EXPECT_EQ(first->GetID(), 0u);
    EXPECT_EQ(first->GetItemCount(), 1);
    // Detail 9 matches no template, so the result is nullptr; the shared object is not returned.
    EXPECT_EQ(Mgr().GetDescItem(0, 16, 9, 1), nullptr) << "no template";
}

// Texts are comma-separated kind fields: leading spaces are accepted, missing trailing fields read
// as 0, a fifth field is ignored, and null, empty or non-numeric text gives no item.
TEST_F(ItemMgrQuery, DescriptionItemFromText)
{
    struct Case {
        const char* text;
        const char* name;  // null: no item
    } cases[] = {{nullptr, nullptr},  {"", nullptr},          {"0,16,1,1", "Blade"}, {" 0, 2, 1, 1", "Robe"},
                 {"1,1", "Herb"},     {"1,1,0,0", "Herb"},     {"6,1", "Stone 1"},    {"x,y", nullptr},
                 {"1,1,0,0,9", "Herb"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        SItem* item = Mgr().GetDescItemByItemIdStr(c.text);
        if (c.name == nullptr) {
            EXPECT_EQ(item, nullptr);
        } else {
            ASSERT_NE(item, nullptr);
            EXPECT_STREQ(item->GetName(), c.name);
        }
    }
    // "6,1" reads as 6,1,0,0: stone 1 exists at particular 0 and level 0.
    m_world->SetItemCfg({{{kItemCfgMemberGains, 0}, "6,1,0,0"}, {{kItemCfgMemberGains, 2}, "bad"},
                         {{kItemCfgMemberGains, 2 * kItemMemberGainsCount + 1}, "0,2,1,1"}});
    ASSERT_NE(Mgr().GetMemGainsItem(0), nullptr);
    EXPECT_STREQ(Mgr().GetMemGainsItem(0)->GetName(), "Stone 1");
    EXPECT_EQ(Mgr().GetMemGainsItem(1), nullptr) << "missing key";
    EXPECT_EQ(Mgr().GetMemGainsItem(2), nullptr) << "0,0,0,0 has no template";
    EXPECT_EQ(Mgr().GetMemGainsItem(3), nullptr);
    EXPECT_EQ(Mgr().GetMemGainsItem(-1), nullptr);
    ASSERT_NE(Mgr().GetMemGainsChkItem(1), nullptr);
    EXPECT_STREQ(Mgr().GetMemGainsChkItem(1)->GetName(), "Robe");
    EXPECT_EQ(Mgr().GetMemGainsChkItem(0), nullptr);
}

// Before the PlayerCfg slot is filled, the death item kind is all -1 and no revive item exists.
TEST_F(ItemMgrQuery, DeathItemFromThePlayerSettings)
{
    EXPECT_EQ(Mgr().GetReviveDescItem(), nullptr) << "without the player settings";
    EXPECT_EQ(SGetDeathItemKind(), (SItemKind{-1, -1, -1, -1}));
    // The four kind keys become SItemKind{1, 1, 0, 0}, the herb; the price key plays no part in
    // the kind.
    Install(SCfgSlotOf("PlayerCfg"),
            cfgtest::ParseIni(gPlayerCfgCreator, "[PlayerCommonVar]\r\nplayer_death_item_general=1\r\n"
                                                 "player_death_item_detail=1\r\nplayer_death_item_particular=0\r\n"
                                                 "player_death_item_level=0\r\nplayer_death_itemprice=99\r\n"));
    EXPECT_EQ(SGetDeathItemKind(), (SItemKind{1, 1, 0, 0}));
    ASSERT_NE(Mgr().GetReviveDescItem(), nullptr);
    EXPECT_STREQ(Mgr().GetReviveDescItem()->GetName(), "Herb");
}

// Arguments after the four kind fields are the wanted potency and the wanted total, which the
// bonus makes up.
TEST_F(ItemMgrQuery, DescSuitClampsPotencyAndRaisesTheBonus)
{
    // The robe draws its base from "item_random_attr_val_0" (9) plus the
    // ordinary bonus; the blade from its first random value.
    SItem* suit = Mgr().GetDescSuit(0, 2, 1, 1, 1000, 20);
    ASSERT_NE(suit, nullptr);
    EXPECT_EQ(suit->GetBind(), 1);
    EXPECT_EQ(suit->GetPotency(), suit->GetMaxPotency());
    // The robe's base is 0 plus 9 from item_random_attr_val_0, so a wanted 20 leaves a bonus of 20
    // - 0 - 9 = 11.
    EXPECT_EQ(suit->GetOrdinaryBonus(), 20 - 0 - 9);

    suit = Mgr().GetDescSuit(0, 2, 1, 1, -5, 9);
    ASSERT_NE(suit, nullptr);
    // Potency is clamped only from above: -5 stays -5 unless the maximum is lower.
    EXPECT_EQ(suit->GetPotency(), -5 < suit->GetMaxPotency() ? -5 : suit->GetMaxPotency());
    // Wanted 9 minus the base of 9 leaves exactly 0.
    EXPECT_EQ(suit->GetOrdinaryBonus(), 0) << "the base reaches the wanted value";

    suit = Mgr().GetDescSuit(0, 16, 1, 1, 0, INT_MAX);
    ASSERT_NE(suit, nullptr);
    // Wanted minus a negative sum wraps like the 32-bit value, without UB.
    EXPECT_EQ(suit->GetOrdinaryBonus(),
              static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(INT_MAX) - suit->randomVals[0])));
    EXPECT_EQ(Mgr().GetDescSuit(0, 16, 9, 1, 0, 0), nullptr);
}

TEST_F(ItemMgrQuery, DialogueIdOfTheTemplate)
{
    EXPECT_EQ(Mgr().GetItemDlgId(0, 2, 1, 1), 77);
    EXPECT_EQ(Mgr().GetItemDlgId(0, 2, 9, 1), 0) << "no template";
}

// Rows for rule ids 1 and 2 only; any other id, including 0 and INT_MIN, gives -1 in every column.
TEST_F(ItemMgrQuery, UpgradeRuleColumnsByRuleId)
{
    InstallRows(SCfgSlotOf("enhance_rule"), gItemUpgradeRuleCfgCreator,
                {{{kEnhanceRuleId, "1"}, {kEnhanceMinStoneNum, "2"}, {kEnhanceMinUpgrade, "3"},
                  {kEnhanceMaxUpgrade, "4"}, {kEnhanceSvrMinUpgrade, "5"}, {kEnhanceSvrMaxUpgrade, "6"}},
                 {{kEnhanceRuleId, "2"}, {kEnhanceMinStoneNum, "12"}, {kEnhanceMinUpgrade, "13"},
                  {kEnhanceMaxUpgrade, "14"}, {kEnhanceSvrMinUpgrade, "15"}, {kEnhanceSvrMaxUpgrade, "16"}}});
    struct Case {
        int32_t rule, stones, minP, maxP, svrMin, svrMax;
    } cases[] = {{0, -1, -1, -1, -1, -1}, {1, 2, 3, 4, 5, 6}, {2, 12, 13, 14, 15, 16},
                 {3, -1, -1, -1, -1, -1}, {INT_MIN, -1, -1, -1, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(Mgr().GetMinUpgradeStoneCnt(c.rule), c.stones);
        EXPECT_EQ(Mgr().GetMinUpgradeAttrP(c.rule), c.minP);
        EXPECT_EQ(Mgr().GetMaxUpgradeAttrP(c.rule), c.maxP);
        EXPECT_EQ(Mgr().GetSvrMinUpgradeAttrP(c.rule), c.svrMin);
        EXPECT_EQ(Mgr().GetSvrMaxUpgradeAttrP(c.rule), c.svrMax);
    }
}

TEST_F(ItemMgrQuery, ItemSettingsKeys)
{
    // Read before SetItemCfg, so the fixture settings have no such key.
    EXPECT_EQ(Mgr().GetMaxUpgradeStoneCnt(), -1) << "missing key";
    itemtest::IniKeys keys = itemtest::FixtureItemCfg();
    keys[{kItemCfgCommonVar, kItemUpgradeMaxStone}] = "7";
    // Renew cost index 2 maps to kItemRenewMethordCost0 + 2; indices 3 and -1 have no key and give
    // 0.
    keys[{kItemCfgCommonVar, kItemRenewMethordCost0 + 2}] = "300";
    keys[{kItemCfgResetRandBatch, kItemRandUpgradeLvLimit0}] = "40";
    keys[{kItemCfgResetRandBatch, kItemRandUpgradeLvLimit0 + 1}] = "50";
    keys[{kItemCfgResetRandBatch, SItemResetRandBatchKey(5, 9)}] = "1";
    keys[{kItemCfgResetRandBatch, SItemResetRandBatchKey(0, 0)}] = "0";
    m_world->SetItemCfg(keys);
    EXPECT_EQ(Mgr().GetMaxUpgradeStoneCnt(), 7);
    EXPECT_EQ(Mgr().GetItemRenewMethordCost(2), 300);
    EXPECT_EQ(Mgr().GetItemRenewMethordCost(3), 0);
    EXPECT_EQ(Mgr().GetItemRenewMethordCost(-1), 0);
    // Worked: n 8 reads kItemRandUpgradeLvLimit0 (40) and n 9 reads the next key (50); 7, 10 and 0
    // read nothing and give 0.
    for (auto [n, need] : std::vector<std::pair<int32_t, int32_t>>{{7, 0}, {8, 40}, {9, 50}, {10, 0}, {0, 0}})
        EXPECT_EQ(Mgr().GetResetBatchUpgradeLvNeed(n), need) << n;
    // The batch key for (5, 9) holds "1", the one pair set to true; "0", a missing key and pairs
    // outside the grid are false.
    EXPECT_TRUE(Mgr().CanRandomValidBatchData(5, 9));
    EXPECT_FALSE(Mgr().CanRandomValidBatchData(0, 0));
    EXPECT_FALSE(Mgr().CanRandomValidBatchData(1, 1)) << "missing key";
    EXPECT_FALSE(Mgr().CanRandomValidBatchData(6, 0));
    // Column 10 is refused, because its key would fall on the next colour's.
    EXPECT_FALSE(Mgr().CanRandomValidBatchData(0, 10)) << "would read the next colour's key";
}

// Index 1 uses format string 921 and time key kItemRenewMethordTime0 + 1; a time of -1 shows
// string 920 instead of the format.
TEST_F(ItemMgrQuery, RenewTextGoesThroughTheCheckedFormatter)
{
    Strings()[920] = "forever";
    struct Case {
        const char* format;
        const char* time;
        const char* shown;
    } cases[] = {
        {"%d days", "30", "30 days"},
        {"-1 unused %d", "-1", "forever"},
        // A text whose conversions do not match the one integer is shown
        // as it stands, never handed to printf.
        {"%s days", "30", "%s days"},
        {"%d of %d", "30", "%d of %d"},
        {"%n", "30", "%n"},
        {"100%% in %d", "2", "100% in 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Each case rewrites the format string and the whole config, so the cases do not depend on
        // one another.
        Strings()[921] = c.format;
        itemtest::IniKeys keys;
        keys[{kItemCfgCommonVar, kItemRenewMethordTime0 + 1}] = c.time;
        m_world->SetItemCfg(keys);
        // Only a format with exactly one %d is filled in; "%%" is printed as a single percent
        // sign.
        EXPECT_STREQ(Mgr().GetItemRenewMethordDesc(1), c.shown);
    }
    // Indices outside the configured methods give an empty text, not nullptr.
    EXPECT_STREQ(Mgr().GetItemRenewMethordDesc(3), "");
    EXPECT_STREQ(Mgr().GetItemRenewMethordDesc(-1), "");
}

TEST_F(ItemMgrQuery, AttributeGroupsAndArmourParts)
{
    // Group 1 names attribute columns 0 and 4; column 5 lies past the attribute columns, and
    // unknown groups give -1 or an empty name.
    InstallRows(SCfgSlotOf("AttrGroupCfg"), gAttrGroupCfgCreator,
                {{{kAttrGroupId, "1"}, {kAttrGroupUserStr, "Might"}, {kAttrGroupAttr0, "10"},
                  {kAttrGroupAttr0 + 4, "14"}}});
    EXPECT_STREQ(Mgr().GetAttrMappingStr(1), "Might");
    EXPECT_STREQ(Mgr().GetAttrMappingStr(0), "");
    EXPECT_STREQ(Mgr().GetAttrMappingStr(2), "");
    EXPECT_EQ(Mgr().GetAttrMappintAttr(1, 0), 10);
    EXPECT_EQ(Mgr().GetAttrMappintAttr(1, 4), 14);
    EXPECT_EQ(Mgr().GetAttrMappintAttr(1, 5), -1) << "past the attribute columns";
    EXPECT_EQ(Mgr().GetAttrMappintAttr(2, 0), -1);

    // Set 1 puts category 2 on part 0 and category 1 on part 10; the mapping turns 2 into Boots
    // and 1 into Helm, and a part with no category gives an empty text.
    InstallRows(SCfgSlotOf("armorset"), gArmorsetCfgCreator,
                {{{kArmorsetId, "1"}, {kArmorsetPart0CateId, "2"}, {kArmorsetPart0CateId + 10, "1"}}});
    InstallRows(SCfgSlotOf("armormapping"), gArmorMappingCfgCreator,
                {{{kArmorCateId, "1"}, {kArmorCateName, "Helm"}}, {{kArmorCateId, "2"}, {kArmorCateName, "Boots"}}});
    struct Case {
        int32_t set, part;
        const char* name;
    } cases[] = {{1, 0, "Boots"}, {1, 10, "Helm"}, {1, 1, ""}, {1, 11, ""}, {1, -1, ""}, {2, 0, ""}, {0, 0, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(Mgr().GetArmorPartName(c.set, c.part), c.name) << c.set << " " << c.part;
}

// One card row at index 0 with description columns 0 and 3 filled.
TEST_F(ItemMgrQuery, MembershipCardRows)
{
    InstallRows(SCfgSlotOf("MembershipCard"), gMembershipCardCfgCreator,
                {{{kMembershipCardIdx, "0"}, {kMembershipCardName, "Gold"}, {kMembershipCardType, "3"},
                  {kMembershipCardDesc0, "d0"}, {kMembershipCardDesc0 + 3, "d3"}}});
    EXPECT_EQ(Mgr().GetMembershipCardFuncCnt(), 1);
    EXPECT_STREQ(Mgr().GetMembershipCardFuncName(0), "Gold");
    EXPECT_STREQ(Mgr().GetMembershipCardFuncName(1), "");
    EXPECT_STREQ(Mgr().GetMembershipCardFuncName(-1), "");
    EXPECT_EQ(Mgr().GetMembershipCardFuncType(0), 3);
    // The two misses fall back differently: index -1 gives 0 and index 1 gives -1.
    EXPECT_EQ(Mgr().GetMembershipCardFuncType(-1), 0);
    EXPECT_EQ(Mgr().GetMembershipCardFuncType(1), -1);
    // The first argument picks the description column and the second the card row.
    EXPECT_STREQ(Mgr().GetMembershipCardFuncDesc(0, 0), "d0");
    EXPECT_STREQ(Mgr().GetMembershipCardFuncDesc(3, 0), "d3");
    EXPECT_STREQ(Mgr().GetMembershipCardFuncDesc(4, 0), "") << "would read the next column";
    EXPECT_STREQ(Mgr().GetMembershipCardFuncDesc(0, 5), "");
}

// Each result is the second item's value minus the first's for that attribute type: stone 8 minus
// robe 9 gives -1. Types the two items share at the same value, and types out of range, give 0.
TEST_F(ItemMgrQuery, PreCompareIsTheDifferencePerType)
{
    const int32_t a = SCreateItem(0, itemtest::kRobe, 1);
    const int32_t b = SCreateItem(0, itemtest::kStoneA, 1);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    Mgr().PreCompare(SGetItem(a), SGetItem(b));
    // Robe: type 10 = 9; stone: type 10 = 8.
    EXPECT_EQ(Mgr().GetComparedResultAttr(10), -1);
    EXPECT_EQ(Mgr().GetComparedResultAttr(11), 0);
    EXPECT_EQ(Mgr().GetComparedResultAttr(118), 0);
    EXPECT_EQ(Mgr().GetComparedResultAttr(-1), 0);
    // A null item leaves the earlier results in place rather than clearing them.
    Mgr().PreCompare(nullptr, SGetItem(a));
    EXPECT_EQ(Mgr().GetComparedResultAttr(10), -1) << "kept when an item is missing";
    SReleaseItem(a);
    SReleaseItem(b);
}

// The search is a byte-wise substring match over templates that may change hands, sorted by name.
// An empty or null text returns 0 without touching the last result, while a text with no match
// clears it.
TEST_F(ItemMgrQuery, NameSearch)
{
    EXPECT_EQ(Mgr().SearchItemsByName("lade"), 1) << "the plain blade cannot change hands";
    ASSERT_EQ(Mgr().GetSearchResult().size(), 1u);
    EXPECT_EQ(Mgr().GetSearchResult()[0], itemtest::kBlade);
    EXPECT_EQ(Mgr().SearchItemsByName(""), 0);
    EXPECT_EQ(Mgr().SearchItemsByName(nullptr), 0);
    EXPECT_EQ(Mgr().GetSearchResult().size(), 1u) << "an empty text keeps the result";
    EXPECT_EQ(Mgr().SearchItemsByName("o"), 5);
    EXPECT_EQ(Mgr().GetSearchResult(), (std::vector<SItemKind>{itemtest::kTaskNote, itemtest::kRobe, itemtest::kStoneA,
                                                               itemtest::kStoneB, itemtest::kStoneC}))
        << "in name order";
    EXPECT_EQ(Mgr().SearchItemsByName("blade"), 0) << "byte-wise: case counts";
    EXPECT_TRUE(Mgr().GetSearchResult().empty());
}

// Local ids count up from kFirstLocalItemId (-1000, then -999). From a counter of -1 the next id
// is -1 and the one after is 1, so 0 is never handed out.
TEST_F(ItemMgrQuery, LocalIdsSkipZero)
{
    SSetLocalItemIdCounter(kFirstLocalItemId);
    const int32_t a = SCreateItem(0, itemtest::kHerb, 1);
    const int32_t b = SCreateItem(0, itemtest::kHerb, 1);
    EXPECT_EQ(static_cast<int32_t>(SGetItem(a)->GetID()), -1000);
    EXPECT_EQ(static_cast<int32_t>(SGetItem(b)->GetID()), -999);
    SSetLocalItemIdCounter(-1);
    EXPECT_EQ(static_cast<int32_t>(SNextLocalItemId()), -1);
    EXPECT_EQ(SNextLocalItemId(), 1u);
    // A count of 0 fails creation with -1.
    EXPECT_EQ(SCreateItemFromKey(0, 1, 1, 0, 0, 0), -1) << "count 0";
    SReleaseItem(a);
    SReleaseItem(b);
}

} // namespace
