// What an item does to a character: attributes and the random skill added to
// an NPC and taken off again, the potency attributes, the local attribute
// reset and the item shown on the preview model.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/skill_tables.h"
#include "item/item.h"
#include "item/item_effect.h"
#include "item/item_pool.h"
#include "skill/skill_mgr.h"
#include "tests/logic/item/item_query_fixture.h"
#include "tests/logic/world/skill_rows_fixture.h"
#include "world/npc/npc.h"
#include "world/npc/npc_numeric.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"

namespace {

using namespace itemqtest;

// An ordinary helm that the potency rows know (part 1), wearable by
// profession 2 only; its figure is part 3 with resource 777 for that
// profession's men.
constexpr SItemKind kHelm{0, 1, 1, 1};
constexpr int32_t kRandomSkill = 3;

// What an NPC holds that an item can change: every attribute part and the
// skills.
struct NpcRecord {
    std::array<SNpcAttrParts, kNpcAttrCount> attrs;
    std::set<uint32_t> skills;

    static NpcRecord Of(const SNpc& npc)
    {
        NpcRecord r;
        for (int32_t a = 0; a < kNpcAttrCount; ++a)
            r.attrs[static_cast<size_t>(a)] = npc.m_attrs[a];
        for (const auto& entry : npc.m_skills.skills)
            r.skills.insert(entry.first);
        return r;
    }
    int32_t Part(int32_t type) const
    {
        int32_t part = 0;
        const int32_t attr = SNpcAttrModifierTarget(type, &part);
        return attrs[static_cast<size_t>(attr)].parts[part];
    }
    bool operator==(const NpcRecord& o) const
    {
        for (size_t a = 0; a < attrs.size(); ++a)
            for (int32_t p = 0; p < 4; ++p)
                if (attrs[a].parts[p] != o.attrs[a].parts[p])
                    return false;
        return skills == o.skills;
    }
};

class ItemEffect : public ItemQueryWorld {
protected:
    void SetUp() override
    {
        ItemQueryWorld::SetUp();
        if (HasFatalFailure())
            return;
        ItemTables t = itemtest::FixtureTables();
        t.templates["itematker"][0][kItemRandomSkillId0] = std::to_string(kRandomSkill);
        t.templates["itemhelm"] = {KindRow(kHelm, {{kItemAttrReqPro, "0.0.1.0"},
                                                   {kItemAttrFigurePart, "3"},
                                                   {kItemAttrResProf0Man + 4, "777"},
                                                   {kItemRandomAttrTypeMethod, "0"},
                                                   {kItemRandomAttrType0, "30"},
                                                   {kItemRandomAttrVal0, "6"},
                                                   {kItemAttrColor, "0"}})};
        Build(t);
        // Part 1: maximum 10; attribute 0 (group 2) from level 2 gives
        // 1 + 5 x level; attribute 1 only from level 5.
        ASSERT_TRUE(Table(kSuitUpgradeName, gSuitUpgradeCfgCreator,
                          {{{kSuitUpgradePartId, "1"},
                            {kSuitUpgradeMaxLv, "10"},
                            {kSuitUpgradeCanUpgrade, "1"},
                            {SSuitUpgradeAttrIdColumn(0), "2"},
                            {SSuitUpgradeParam0Column(0), "5"},
                            {SSuitUpgradeParam1Column(0), "1"},
                            {SSuitUpgradeLimitLvColumn(0), "2"},
                            {SSuitUpgradeAttrIdColumn(1), "1"},
                            {SSuitUpgradeParam0Column(1), "1"},
                            {SSuitUpgradeParam1Column(1), "1"},
                            {SSuitUpgradeLimitLvColumn(1), "5"},
                            {SSuitUpgradeLimitLvColumn(2), "99"},
                            {SSuitUpgradeLimitLvColumn(3), "99"},
                            {SSuitUpgradeLimitLvColumn(4), "99"}}}));
        // Group 2 adds to types 20 and 21.
        ASSERT_TRUE(Table("AttrGroupCfg", gAttrGroupCfgCreator,
                          {{{kAttrGroupId, "1"}, {kAttrGroupAttr0, "40"}, {kAttrGroupAttr0 + 1, "-1"},
                            {kAttrGroupAttr0 + 2, "-1"}, {kAttrGroupAttr0 + 3, "-1"}, {kAttrGroupAttr0 + 4, "-1"}},
                           {{kAttrGroupId, "2"}, {kAttrGroupAttr0, "20"}, {kAttrGroupAttr0 + 1, "21"},
                            {kAttrGroupAttr0 + 2, "-1"}, {kAttrGroupAttr0 + 3, "-1"}, {kAttrGroupAttr0 + 4, "-1"}}}));
        std::vector<worldtest::Named> skills(5, skillrows::Skill());
        ASSERT_TRUE(tables.InstallTab(SCfgSlotOf(kSkillTemplateName), gSkillTemplateSetCreator, skills));
        skillMgr = std::make_unique<SSkillMgr>();
    }
    void TearDown() override
    {
        skillMgr.reset();
        ItemQueryWorld::TearDown();
    }

    // The fixture's blade at full roll with the first selectable attribute,
    // batch 1 at 50 %, its first random skill and stone A in its one slot.
    SItem& Blade()
    {
        SItem& blade = Make(itemtest::kBlade);
        blade.SetRandomRoll(100);
        blade.fields[kItemFldSelectedAttr] = 0;
        blade.batches[0] = {1, 50};
        blade.CalcBatchValues();
        blade.randomSkill = 0;
        blade.slots = {SCreateItem(0, itemtest::kStoneA, 1)};
        return blade;
    }

    std::unique_ptr<SSkillMgr> skillMgr;
};

TEST_F(ItemEffect, RemovingGivesBackWhatApplyingAdded)
{
    std::unique_ptr<SNpc> npc = LooseNpc();
    npc->m_bNonNegativeAttrs = 0;
    // The character has attributes and a skill of its own already.
    SApplyNpcAttrModifier(npc.get(), 10, 40);
    SApplyNpcAttrModifier(npc.get(), 20, 3);
    ASSERT_EQ(npc->m_skills.AddSkill(1, 1), 1);
    const NpcRecord before = NpcRecord::Of(*npc);

    SItem& blade = Blade();
    SItem& helm = Make(kHelm);
    helm.fields[kItemFldPotency] = 3;
    blade.valueCache = 123;
    blade.ApplyToNpc(npc.get());
    helm.ApplyToNpc(npc.get());
    const NpcRecord worn = NpcRecord::Of(*npc);

    // Type 10: the selected 15, random value 200 x 120 % = 240 with the
    // colour's affect 4 for one batch (249), batch 1 at 50 % (20) and the
    // stone's 8.
    EXPECT_EQ(worn.Part(10) - before.Part(10), 15 + 249 + 20 + 8);
    // Type 11: random 60 + 2, batch 5.
    EXPECT_EQ(worn.Part(11) - before.Part(11), 62 + 5);
    // The helm's potency at level 3: 1 + 5 x 3 to both types of group 2;
    // its own random attribute 6 to type 30.
    EXPECT_EQ(worn.Part(20) - before.Part(20), 16);
    EXPECT_EQ(worn.Part(21) - before.Part(21), 16);
    EXPECT_EQ(worn.Part(30) - before.Part(30), 6);
    EXPECT_EQ(worn.Part(40), before.Part(40));  // level 5 not reached
    EXPECT_EQ(worn.skills, (std::set<uint32_t>{1, kRandomSkill}));
    EXPECT_EQ(blade.valueCache, -1);

    helm.RemoveFromNpc(npc.get());
    blade.RemoveFromNpc(npc.get());
    EXPECT_TRUE(NpcRecord::Of(*npc) == before);
}

TEST_F(ItemEffect, PotencyOfOrdinaryEquipment)
{
    SItem& helm = Make(kHelm);
    helm.fields[kItemFldPotency] = 3;
    EXPECT_EQ(helm.GetMaxPotency(), 10);
    struct Case {
        int32_t i, mapping, value;
    } cases[] = {{0, 2, 16}, {1, -1, -1}, {4, -1, -1}, {5, -1, -1}, {-1, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(helm.GetPotencyAttrMappingID(c.i), c.mapping) << c.i;
        EXPECT_EQ(helm.GetPotencyAttrVal(c.i), c.value) << c.i;
    }
    helm.fields[kItemFldPotency] = 1;  // below the limit level
    EXPECT_EQ(helm.GetPotencyAttrVal(0), -1);
    helm.fields[kItemFldPotency] = 3;
    helm.fields[kItemFldExpiry] = 1;  // items with an expiry time have none
    EXPECT_EQ(helm.GetPotencyAttrVal(0), -1);
    EXPECT_EQ(helm.GetMaxPotency(), 10);
    // Attribute parts and rides are not ordinary equipment.
    EXPECT_EQ(Make(itemtest::kBlade).GetMaxPotency(), -1);
}

TEST_F(ItemEffect, ResetAndReplaceOfTheBaseRoll)
{
    SItem& blade = Make(itemtest::kBlade);
    blade.SetRandomRoll(50);
    ClearEvents();
    blade.ApplyResetBaseAttr(100);
    EXPECT_TRUE(blade.IsResetType(0));
    EXPECT_EQ(blade.resetRoll, 100);
    EXPECT_EQ(blade.resetRandomVals[0], 240);
    EXPECT_EQ(blade.randomVals[0], 120);
    EXPECT_EQ(blade.GetResetAppendAttr(10), 240);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnItemEvent.OnResetAttrSucess 0"}));

    ClearEvents();
    blade.ApplyReplaceBaseAttr(100);
    EXPECT_FALSE(blade.IsResetType(0));
    EXPECT_EQ(blade.resetRoll, 0);
    EXPECT_EQ(blade.resetRandomVals[0], 0);
    EXPECT_EQ(blade.randomVals[0], 240);
    EXPECT_NE(blade.valueCache, -1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnItemEvent.OnReplaceAttrSucess 0"}));
    EXPECT_FALSE(blade.IsResetType(3));
    EXPECT_FALSE(blade.IsResetType(-1));
}

// ---------------------------------------------------------------- preview model

class ItemModel : public ItemEffect {
protected:
    void SetUp() override
    {
        ItemEffect::SetUp();
        if (HasFatalFailure())
            return;
        ZK_NEED_NPC_POOL();
        // Templates 1 to 9: the preview looks of the four professions.
        ASSERT_TRUE(NpcTemplates(std::vector<worldtest::Named>(9)));
        SSetItemModelHook([](SItem* item) { recreated.push_back(item); });
        recreated.clear();
    }
    void TearDown() override
    {
        SSetItemModelHook(nullptr);
        ItemEffect::TearDown();
    }
    SNpc* Preview() const { return SGetNpc(npcs->m_nPreviewNpc); }
    // The item events raised since the last ClearEvents (the preview NPC's
    // own events left out).
    std::vector<std::string> ItemEvents()
    {
        std::vector<std::string> out;
        for (const std::string& e : Events())
            if (e.rfind("OnItemEvent.", 0) == 0)
                out.push_back(e);
        return out;
    }

    static inline std::vector<SItem*> recreated;
};

TEST_F(ItemModel, EquipmentIsPutOnAFreshPreviewNpc)
{
    SItem& helm = Make(kHelm);
    helm.ReqSetModel(1);
    SNpc* preview = Preview();
    ASSERT_NE(preview, nullptr);
    // Profession 2 (the only one allowed), a man: template 5.
    EXPECT_EQ(preview->m_nTemplateId, 5);
    EXPECT_EQ(preview->m_nFigureParts[3], 777);
    EXPECT_EQ(ItemEvents(), (std::vector<std::string>{"OnItemEvent.OnSetModelSuc 0"}));

    // The next preview replaces the NPC; flag 0 reports 2.
    const int32_t first = npcs->m_nPreviewNpc;
    ClearEvents();
    helm.ReqSetModel(0);
    ASSERT_NE(Preview(), nullptr);
    EXPECT_EQ(Preview()->m_nFigureParts[3], 777);
    EXPECT_EQ(ItemEvents(), (std::vector<std::string>{"OnItemEvent.OnSetModelSuc 2"}));
    (void)first;
}

TEST_F(ItemModel, OwnLookIsCopiedForTheSameProfession)
{
    SPlayer* me = MakeMe();
    SNpc* avatar = PoolNpc(true, 77);
    ASSERT_TRUE(me != nullptr && avatar != nullptr);
    me->NpcIndex = avatar->m_nIndex;
    avatar->m_nProfession = 2;
    for (int32_t part = 0; part < 24; ++part)
        avatar->m_nFigureParts[part] = 100 + part;
    Make(kHelm).ReqSetModel(1);
    SNpc* preview = Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->m_nFigureParts[0], 100);
    EXPECT_EQ(preview->m_nFigureParts[6], 0);    // part 6 stays the preview's own
    EXPECT_EQ(preview->m_nFigureParts[3], 777);  // the item's figure wins
    EXPECT_EQ(preview->m_nFigureParts[23], 123);
}

TEST_F(ItemModel, PackContentAndModelItems)
{
    ItemTables t = itemtest::FixtureTables();
    t.templates["itemhelm"] = {KindRow(kHelm, {{kItemAttrReqPro, "0.0.1.0"},
                                               {kItemAttrFigurePart, "3"},
                                               {kItemAttrResProf0Man + 4, "777"}})};
    t.templates["itemmedicine"] = {
        KindRow({1, 1, 0, 0}, {{kItemAttrUserDefinedPackItem, "1,4,0,0,1,0|0,1,1,1,1,0"}}),
        KindRow({1, 2, 0, 0}, {{kItemAttrCate0, "8"}}),
        KindRow({1, 3, 0, 0}, {{kItemAttrUserDefinedPackItem, "1,2,0,0,1,0"}}),
        KindRow({1, 4, 0, 0}, {{kItemAttrUserDefinedPackItem, "1,1,0,0,1,0"}})};
    Build(t);

    // A pack with the helm puts it on the preview.
    Make({1, 1, 0, 0}).ReqSetModel(1);
    ASSERT_NE(Preview(), nullptr);
    EXPECT_EQ(Preview()->m_nFigureParts[3], 777);
    EXPECT_EQ(ItemEvents(), (std::vector<std::string>{"OnItemEvent.OnSetModelSuc 0"}));

    // A model item asks the item module for its representation.
    ClearEvents();
    SItem& model = Make({1, 2, 0, 0});
    model.ReqSetModel(1);
    EXPECT_EQ(recreated, (std::vector<SItem*>{&model}));
    EXPECT_EQ(ItemEvents(), (std::vector<std::string>{"OnItemEvent.OnSetModelSuc 1"}));

    // A pack holding a model item: its content is what is shown.
    ClearEvents();
    recreated.clear();
    Make({1, 3, 0, 0}).ReqSetModel(0);
    ASSERT_EQ(recreated.size(), 1u);
    EXPECT_EQ(ItemEvents(), (std::vector<std::string>{"OnItemEvent.OnSetModelSuc 2"}));

    // Nothing to show: the scripts are not told.
    ClearEvents();
    Make({1, 4, 0, 0}).ReqSetModel(1);
    Make(itemtest::kStoneA).ReqSetModel(1);
    EXPECT_TRUE(ItemEvents().empty());
}


// The attribute previews reach the items through their port.
TEST_F(ItemEffect, PreviewPortWearsTheItem)
{
    IWorldPreviewItemsPort* port = SItemPreviewItemsPort();
    ASSERT_NE(port, nullptr);
    std::unique_ptr<SNpc> npc = LooseNpc();
    npc->m_bNonNegativeAttrs = 0;
    const NpcRecord before = NpcRecord::Of(*npc);
    port->ApplyItemToNpc(&Make(kHelm), npc.get());
    EXPECT_EQ(NpcRecord::Of(*npc).Part(30) - before.Part(30), 6);
    port->ApplyItemToNpc(nullptr, npc.get());
    EXPECT_FALSE(port->ApplyDressItems(0, npc.get()));
}


// The value is computed when the cache is empty and kept until wearing the
// item empties it again.
TEST_F(ItemEffect, CachedValueIsComputedOnce)
{
    SItem& blade = Blade();
    ASSERT_EQ(blade.valueCache, -1);
    const int32_t value = blade.GetCachedValue();
    EXPECT_EQ(blade.valueCache, value);
    blade.valueCache = value + 5;  // a kept value is answered as it is
    EXPECT_EQ(blade.GetCachedValue(), value + 5);
    std::unique_ptr<SNpc> npc = LooseNpc();
    npc->m_bNonNegativeAttrs = 0;
    blade.ApplyToNpc(npc.get());
    EXPECT_EQ(blade.GetCachedValue(), value);
    blade.RemoveFromNpc(npc.get());
}

} // namespace
