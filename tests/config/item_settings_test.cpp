/*
 * Checks the item settings INI declarations and how they are read. Each section and key index
 * constant must land on the key name and type that the data files use. A parsed file with gaps
 * must keep later keys at their positions and read -1 or empty text for whatever it lacks. The
 * abrade file's modes are addressed through SAbradeModeSection, and both files must load from the
 * item bundle and at start-up in loose and bundle modes. Tables are built either from text with
 * cfgtest::ParseIni or through a ScopedCfgMgr that registers the creators and then calls LoadAll.
 */
#include "config/item_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "config/cfg_list.h"
#include "config/cfg_startup.h"
#include "config/res_bundle.h"
#include "tests/config/cfg_test_util.h"
#include "tests/config/table_fixture.h"
#include "tests/support/test_support.h"

namespace {

// One expectation: which creator, which section and key index, and the key name and column type
// the declaration must hold at that position.
struct KeyCase {
    const SIniConfigCreator* creator;
    int32_t section;
    int32_t key;
    const char* name;
    int32_t type;
};

// Callers address keys by position, so every index constant must land on the
// key the data files name.
TEST(ItemSettings, KeysSitAtTheirIndexes)
{
    // The item settings sections in declaration order. The names and counts arrays below pair with
    // this list by position, so a section added or moved has to be added at the same place in
    // both.
    const auto& item = gItemCfgCreator.GetSections();
    const char* const names[] = {"ItemCommonVar", "ItemStrVar", "ItemRandBatch", "ItemResetRandBatch",
                                 "ValueSettings", "ItemRandCreateSlot", "ItemAffectRandomCfg",
                                 "ItemDurabilityVar", "PrayItems", "VipItems", "ItemEquipLight", "ItemOperate",
                                 "ItemOpCost", "ItemCreateSlot", "ItemMemberGains", "MoneyAuction",
                                 "ItemLogLevel", "ValidAttrId", "ItemTreasure", "ItemBatchInherit"};
    // A key count that differs flags a key added or dropped inside that section, which would shift
    // every later index constant of the section.
    const size_t counts[] = {66, 33, 60, 62, 354, 6, 6, 5, 3, 16, 24, 3, 16, 9, 10, 10, 6, 9, 11, 3};
    // Asserted before the loop so that a changed section count stops the test instead of reading
    // past the twenty entries of names and counts.
    ASSERT_EQ(item.size(), static_cast<size_t>(kItemCfgSectionCount));
    for (size_t s = 0; s < item.size(); ++s) {
        EXPECT_EQ(item[s].name, names[s]);
        EXPECT_EQ(item[s].keys.size(), counts[s]) << names[s];
    }
    const auto& abrade = gItemAbradeCfgCreator.GetSections();
    ASSERT_EQ(abrade.size(), static_cast<size_t>(kAbradeSectionCount));
    EXPECT_EQ(abrade[kAbradeRepairSection].name, "abrade_repair");
    // The mode helper must pick the section whose name carries the same mode number; mode 3's
    // section is expected to hold three keys.
    EXPECT_EQ(abrade[SAbradeModeSection(2)].name, "abrade_mode_2");
    EXPECT_EQ(abrade[SAbradeModeSection(3)].keys.size(), 3u);

    // Cases pick a base constant plus an offset, or a helper's result, inside each numbered run of
    // keys, so an off-by-one in a base or helper shows up as a name mismatch. Names are compared
    // literally, spellings included.
    const KeyCase cases[] = {
        {&gItemCfgCreator, kItemCfgCommonVar, kItemLogLvMin, "item_log_lv_min", kCfgColInt},
        {&gItemCfgCreator, kItemCfgCommonVar, kItemBuyPriceLvFix0 + 3, "item_buy_price_lv_fix_3", kCfgColInt},
        {&gItemCfgCreator, kItemCfgCommonVar, kItemStoneFeedRefresh, "item_stone_feed_refresh", kCfgColInt},
        {&gItemCfgCreator, kItemCfgCommonVar, kItemUpgradeRate0 + 4, "item_upgrade_rate_4", kCfgColInt},
        {&gItemCfgCreator, kItemCfgCommonVar, kItemUpgradeIgnorecdibCost, "item_upgrade_ignorecdib_cost", kCfgColInt},
        {&gItemCfgCreator, kItemCfgCommonVar, kItemDegradeP, "item_degrade_p", kCfgColInt},
        {&gItemCfgCreator, kItemCfgCommonVar, kItemRenewMethordCost0 + 2, "item_renew_methord_cost_2", kCfgColInt},
        {&gItemCfgCreator, kItemCfgCommonVar, kItemRandomQualityGenParam0 + 5, "item_random_quality_gen_param_5",
         kCfgColInt},
        {&gItemCfgCreator, kItemCfgCommonVar, kItemValueParam, "item_value_param", kCfgColInt},
        {&gItemCfgCreator, kItemCfgCommonVar, kItemShortcutDressup, "item_shortcut_dressup", kCfgColInt},
        {&gItemCfgCreator, kItemCfgCommonVar, kItemReclaimProportion0 + 5, "item_reclaim_proportion_5", kCfgColInt},
        {&gItemCfgCreator, kItemCfgStrVar, kItemObjColorEf0 + 5, "item_obj_color_ef_5", kCfgColStr},
        {&gItemCfgCreator, kItemCfgStrVar, kItemNumberedSound0 + 13, "item_special_sound_13", kCfgColStr},
        {&gItemCfgCreator, kItemCfgStrVar, kItemGainSound, "item_gain_sound", kCfgColStr},
        {&gItemCfgCreator, kItemCfgStrVar, kItemRideLockskillItem, "item_ride_lockskill_item", kCfgColStr},
        {&gItemCfgCreator, kItemCfgRandBatch, SItemRandBatchKey(2, 5), "itemrand_color_2_batch_5", kCfgColInt},
        {&gItemCfgCreator, kItemCfgRandBatch, SItemRandBatchKey(5, 9), "itemrand_color_5_batch_9", kCfgColInt},
        {&gItemCfgCreator, kItemCfgResetRandBatch, kItemRandUpgradeLvLimit0 + 1, "itemrand_upgrade_lvlimit1",
         kCfgColInt},
        {&gItemCfgCreator, kItemCfgResetRandBatch, SItemResetRandBatchKey(2, 5), "itemrand_color_2_batch_5",
         kCfgColInt},
        {&gItemCfgCreator, kItemCfgValueSettings, SItemValTypeKey(2), "item_val2_type", kCfgColInt},
        {&gItemCfgCreator, kItemCfgValueSettings, SItemValValueKey(117), "item_val117_value", kCfgColInt},
        {&gItemCfgCreator, kItemCfgRandCreateSlot, 5, "itemrand_create_slot_5", kCfgColInt},
        {&gItemCfgCreator, kItemCfgAffectRandom, 3, "color_3_affect_random_cfg", kCfgColInt},
        {&gItemCfgCreator, kItemCfgDurabilityVar, kItemRepairMaxDurPro, "item_repair_max_dur_pro", kCfgColInt},
        {&gItemCfgCreator, kItemCfgPrayItems, 2, "item_pray_2", kCfgColStr},
        {&gItemCfgCreator, kItemCfgVipItems, SItemVipItemKey(2), "vip_item_2", kCfgColStr},
        {&gItemCfgCreator, kItemCfgVipItems, SItemVipReqKey(2), "vip_req_2", kCfgColInt},
        {&gItemCfgCreator, kItemCfgEquipLight, SItemArmsLightUpgradeKey(4), "arms_leight_upgrade4", kCfgColInt},
        {&gItemCfgCreator, kItemCfgEquipLight, SItemEquipLightBuffKey(0), "equip_leight_buffid0", kCfgColInt},
        {&gItemCfgCreator, kItemCfgEquipLight, kItemEquipSoulLightBuff, "equip_soul_leight_buffid", kCfgColInt},
        {&gItemCfgCreator, kItemCfgOperate, kItemCompoundStoneBuffId, "item_compoundstone_buffid", kCfgColInt},
        {&gItemCfgCreator, kItemCfgOpCost, kItemInheritCfg1, "item_inherit_cfg1", kCfgColInt},
        {&gItemCfgCreator, kItemCfgOpCost, kItemUnbindStoneColor0 + 5, "item_unbind_stone_color5", kCfgColInt},
        {&gItemCfgCreator, kItemCfgCreateSlot, kItemRecoverCreateSlotLmt, "recover_createslot_lmt", kCfgColInt},
        {&gItemCfgCreator, kItemCfgMemberGains, kItemMemberGainsItem0 + 2, "memeber_gains_item2", kCfgColStr},
        {&gItemCfgCreator, kItemCfgMemberGains, kItemMemberGainsItemCnt0, "memeber_gains_item_cnt0", kCfgColInt},
        {&gItemCfgCreator, kItemCfgMemberGains, kItemMemberCheckItem0 + 1, "memeber_check_item1", kCfgColStr},
        {&gItemCfgCreator, kItemCfgMemberGains, kItemMemberGainsTimestamp, "memeber_gains_timestamp", kCfgColInt},
        {&gItemCfgCreator, kItemCfgMoneyAuction, kItemBuyIbType0 + 5, "buy_ib_type5", kCfgColInt},
        {&gItemCfgCreator, kItemCfgLogLevel, 5, "item_loglv_batchcnt_color5", kCfgColInt},
        {&gItemCfgCreator, kItemCfgValidAttrId, 8, "equip_detail_type8", kCfgColInt},
        {&gItemCfgCreator, kItemCfgTreasure, kItemExploreTreasureLvRange0 + 9, "explore_treasure_lvrange9",
         kCfgColInt},
        {&gItemCfgCreator, kItemCfgBatchInherit, kItemBatchInheritCost, "item_batch_inherit_cost", kCfgColInt},
        {&gItemAbradeCfgCreator, kAbradeRepairSection, kAbradeRepairMaxDurDropFactor,
         "abrade_repair_maxdur_dropfactor", kCfgColInt},
        {&gItemAbradeCfgCreator, SAbradeModeSection(0), kAbradeVal, "abrade_val", kCfgColInt},
    };
    // Each index is asserted to be in range before it is used, so a wrong constant fails with its
    // key name instead of reading outside the vector.
    for (const KeyCase& c : cases) {
        const auto& sections = c.creator->GetSections();
        ASSERT_LT(static_cast<size_t>(c.section), sections.size()) << c.name;
        const auto& keys = sections[static_cast<size_t>(c.section)].keys;
        ASSERT_LT(static_cast<size_t>(c.key), keys.size()) << c.name;
        const SCfgColumn& key = keys[static_cast<size_t>(c.key)];
        EXPECT_EQ(key.name, c.name) << c.section << "/" << c.key;
        EXPECT_EQ(key.type, c.type) << c.name;
        // Text keys must declare a buffer of kItemCfgTextMax + 1; the later test shows that longer
        // values are cut when read.
        if (c.type == kCfgColStr) {
            EXPECT_EQ(key.size, kItemCfgTextMax + 1) << c.name;
        }
    }
    // The paths are relative to the working directory; the bundle test below stores its files
    // under these same strings.
    EXPECT_EQ(gItemCfgCreator.GetPath(), "./settings/item/itemcfg.ini");
    EXPECT_EQ(gItemAbradeCfgCreator.GetPath(), "./settings/item/abrade.ini");
}

// A file with holes: a missing key reads -1 (or the empty text) and never
// shifts the keys after it; the same key name in two sections is two keys.
TEST(ItemSettings, MissingKeysKeepLaterIndexes)
{
    // Seventy characters, more than the 64 the reader keeps, as the check on the stored text
    // shows.
    const std::string longText(70, 'e');
    // CRLF line ends, with only some keys present: fix_3 is skipped between fix_2 and fix_4, and
    // several sections are missing entirely, so every read below tests positional lookup rather
    // than neighbouring order.
    cfgtest::TablePtr t = cfgtest::ParseIni(gItemCfgCreator,
                                            "[ItemCommonVar]\r\n"
                                            "item_buy_price_lv_fix_2=102\r\n"
                                            "item_buy_price_lv_fix_4=104\r\n"
                                            "item_value_param=250\r\n"
                                            "[ItemStrVar]\r\n"
                                            "item_obj_color_ef_1=" + longText + "\r\n"
                                            "[ItemResetRandBatch]\r\n"
                                            "itemrand_color_2_batch_5=7\r\n"
                                            "[VipItems]\r\n"
                                            "vip_item_2=1,3,0,0\r\n"
                                            "vip_req_2=4\r\n"
                                            "[MoneyAuction]\r\n"
                                            "buy_money_type3=5000\r\n"
                                            "buy_ib_type0=50\r\n");
    ASSERT_NE(t, nullptr);
    struct IntCase {
        int32_t section;
        int32_t key;
        int32_t value;
    };
    // Value per section and key; -1 is what the reader returns for a key absent from the file. The
    // two itemrand_color_2_batch_5 cases show that the same name sits at different indexes in the
    // RandBatch and ResetRandBatch sections, so each section needs its own helper.
    const IntCase ints[] = {
        {kItemCfgCommonVar, kItemBuyPriceLvFix0 + 2, 102},
        {kItemCfgCommonVar, kItemBuyPriceLvFix0 + 3, -1},
        {kItemCfgCommonVar, kItemBuyPriceLvFix0 + 4, 104},
        {kItemCfgCommonVar, kItemValueParam, 250},
        {kItemCfgCommonVar, kItemLogLvMin, -1},
        {kItemCfgResetRandBatch, SItemResetRandBatchKey(2, 5), 7},
        {kItemCfgResetRandBatch, SItemRandBatchKey(2, 5), -1},
        {kItemCfgRandBatch, SItemRandBatchKey(2, 5), -1},
        {kItemCfgVipItems, SItemVipReqKey(2), 4},
        {kItemCfgVipItems, SItemVipReqKey(1), -1},
        // A section the file lacks reads -1 throughout.
        {kItemCfgBatchInherit, kItemBatchInheritMinNum, -1},
        // Indexes past the declaration.
        {kItemCfgCommonVar, kItemCommonVarKeys, -1},
        {kItemCfgSectionCount, 0, -1},
        {-1, 0, -1},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(SIniCfgGetInt(t.get(), c.section, c.key), c.value) << c.section << "/" << c.key;
    EXPECT_STREQ(SIniCfgGetStr(t.get(), kItemCfgVipItems, SItemVipItemKey(2)), "1,3,0,0");
    // The 70-character value comes back as its first 64 characters.
    EXPECT_EQ(std::string(SIniCfgGetStr(t.get(), kItemCfgStrVar, kItemObjColorEf0 + 1)), longText.substr(0, 64));
    // An absent text key reads as an empty string that can be compared, not as a null pointer.
    EXPECT_STREQ(SIniCfgGetStr(t.get(), kItemCfgStrVar, kItemObjColorEf0), "");

    // The money and IB amount helpers index runs inside MoneyAuction: buy_money_type3 gives 5000,
    // and money index 0 is absent, so it reads -1.
    EXPECT_EQ(SItemCfgMoneyAmount(t.get(), 3), 5000);
    EXPECT_EQ(SItemCfgMoneyAmount(t.get(), 0), -1);
    EXPECT_EQ(SItemCfgMoneyAmount(t.get(), 4), -1) << "index 4 is the first IB amount, not a money amount";
    // buy_ib_type0 reads 50; indexes 6 and -1 fall outside the IB run and read -1 rather than a
    // neighbouring key.
    EXPECT_EQ(SItemCfgIbAmount(t.get(), 0), 50);
    EXPECT_EQ(SItemCfgIbAmount(t.get(), 6), -1);
    EXPECT_EQ(SItemCfgIbAmount(t.get(), -1), -1);
}

// Only the repair section and mode 2 are in the file, so modes 1 and 4 read -1. This shows that
// each mode maps to its own section instead of sharing keys.
TEST(ItemSettings, AbradeModesAreSectionsOneToFour)
{
    cfgtest::TablePtr t = cfgtest::ParseIni(gItemAbradeCfgCreator,
                                            "[abrade_repair]\r\nabrade_repair_factor=120\r\n"
                                            "[abrade_mode_2]\r\nabrade_line=40\r\nabrade_val_type=1\r\n"
                                            "abrade_val=3\r\n");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(SIniCfgGetInt(t.get(), kAbradeRepairSection, kAbradeRepairFactor), 120);
    EXPECT_EQ(SIniCfgGetInt(t.get(), kAbradeRepairSection, kAbradeRepairMaxDurDropFactor), -1);
    EXPECT_EQ(SIniCfgGetInt(t.get(), SAbradeModeSection(2), kAbradeLine), 40);
    EXPECT_EQ(SIniCfgGetInt(t.get(), SAbradeModeSection(2), kAbradeVal), 3);
    EXPECT_EQ(SIniCfgGetInt(t.get(), SAbradeModeSection(1), kAbradeLine), -1);
    EXPECT_EQ(SIniCfgGetInt(t.get(), SAbradeModeSection(4), kAbradeLine), -1);
}

// Outside loose-file mode the settings come from the item bundle, whose bytes
// stay as they were; a file without a final line end keeps its last digit.
TEST(ItemSettings, ReadFromTheItemBundle)
{
    // The loose file on disk holds item_value_param=1 while the bundle holds 250, so reading 250
    // proves that the bundle, not the disk file, was read.
    zktest::TempDir dir;
    zktest::ScopedCwd cwd(dir.path());
    zktest::WriteFile(dir / "settings/item/itemcfg.ini", "[ItemCommonVar]\nitem_value_param=1\n");
    // Neither bundle text ends with a line end; the reads of 250 and 9 check that the last digit
    // is kept.
    ASSERT_TRUE(cfgtest::LoadBundle(kBundleItem, {{"./settings/item/itemcfg.ini",
                                                   "[ItemCommonVar]\r\nitem_value_param=250"},
                                                  {"./settings/item/abrade.ini",
                                                   "[abrade_mode_3]\r\nabrade_val=9"}}));
    // A copy of the bundle bytes taken before loading, compared afterwards to confirm that parsing
    // does not write into the bundle buffer.
    size_t size = 0;
    const char* buffer = SGetBundleBuffer(kBundleItem, &size);
    const std::string before(buffer, size);
    {
        // The manager is scoped so that its tables are released before the bundle is checked and
        // freed.
        cfgtest::ScopedCfgMgr mgr;
        ASSERT_TRUE(mgr->Register(kItemCfgName, &gItemCfgCreator, 1));
        ASSERT_TRUE(mgr->Register(kItemAbradeCfgName, &gItemAbradeCfgCreator, 1));
        ASSERT_TRUE(mgr->LoadAll());
        EXPECT_EQ(SIniCfgGetInt(cfgtest::Current(mgr.get(), kItemCfgName), kItemCfgCommonVar, kItemValueParam), 250);
        EXPECT_EQ(SIniCfgGetInt(cfgtest::Current(mgr.get(), kItemAbradeCfgName), SAbradeModeSection(3), kAbradeVal),
                  9);
    }
    buffer = SGetBundleBuffer(kBundleItem, &size);
    EXPECT_EQ(std::string(buffer, size), before);
    // With the bundles freed, the same registration must fail even though the loose file still
    // exists on disk.
    SFreeAllFileBundles();
    {
        cfgtest::ScopedCfgMgr mgr;
        ASSERT_TRUE(mgr->Register(kItemCfgName, &gItemCfgCreator, 1));
        EXPECT_FALSE(mgr->LoadAll()) << "the item bundle lacks the settings";
    }
}

// The sample settings load at start-up in both modes and reach the reader
// block's accessors.
class ItemSettingsStartup : public ::testing::TestWithParam<bool> {
protected:
    // Releases the client list and then the logic configuration, the reverse of the order the test
    // initialises them, so each parameter starts with nothing loaded.
    void TearDown() override
    {
        SReleaseClientCfgList();
        SReleaseLogicCfg();
    }
};

// Parameter true runs as Loose and false as Bundles; GameFolder receives the flag.
INSTANTIATE_TEST_SUITE_P(Modes, ItemSettingsStartup, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Loose" : "Bundles"; });

TEST_P(ItemSettingsStartup, SampleSettingsLoad)
{
    zktest::GameFolder game(GetParam());
    ASSERT_TRUE(SInitLogicCfg());
    ASSERT_TRUE(SInitClientCfgList());
    for (const char* name : {kItemCfgName, kItemAbradeCfgName}) {
        // Both settings files must have a start-up entry, and that entry must load in stage 1.
        const SCfgStartupEntry* e = SFindCfgStartupEntry(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->stage, 1) << name;
    }
    ASSERT_NE(SGetItemCfgTable(), nullptr);
    ASSERT_NE(SGetAbradeCfgTable(), nullptr);
    // Plain checks on the sample data: a positive value parameter, a non-empty first VIP item text
    // and a non-negative abrade value for mode 3.
    EXPECT_GT(SItemCfgInt(kItemCfgCommonVar, kItemValueParam), 0);
    EXPECT_STRNE(SItemCfgStr(kItemCfgVipItems, SItemVipItemKey(0)), "");
    EXPECT_GE(SAbradeCfgInt(SAbradeModeSection(3), kAbradeVal), 0);
}

} // namespace
