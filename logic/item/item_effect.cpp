// What an item does to a character: its attributes added to (and taken off)
// an NPC's numeric attributes, its random skill in the NPC's skill list, the
// potency attributes of ordinary equipment, the local application of an
// attribute reset or replacement, and the item shown on the preview model.
#include "item/item.h"

#include "config/cfg_list.h"
#include "config/item_improve_tables.h"
#include "config/item_shop_tables.h"
#include "config/tab_config.h"
#include "core/logic_pools.h"
#include "core/lua_event.h"
#include "item/item_effect.h"
#include "item/item_internal.h"
#include "item/item_mgr.h"
#include "item/player_item_list.h"
#include "item/item_query_util.h"
#include "player/player.h"
#include "player/player_set.h"
#include "skill/skill.h"
#include "skill/skill_mgr.h"
#include "world/npc/npc.h"
#include "world/npc/npc_numeric.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"

using namespace itemimpl;
using namespace itemq;

namespace {

// The figure parts copied from the player's own look onto the preview
// model: all but part 6.
constexpr int32_t kPreviewFigureParts = 24;
constexpr int32_t kPreviewSkippedPart = 6;

SItemModelHook g_modelHook = nullptr;

void AddAttr(SNpc* npc, int32_t type, int64_t amount, int32_t sign)
{
    if (amount == 0)
        return;
    SApplyNpcAttrModifier(npc, type, ClampToInt32(amount * sign));
}

// The row the suit upgrade table keeps for an ordinary equipment's part;
// empty for other items, items with an expiry time and parts without a row.
SCfgRow PotencyRow(const SItem& item)
{
    if (!IsOrdinaryEquip(item) || item.GetExpiry() != 0)
        return {};
    return SGetSuitUpgradeRowOfPart(item.kind.detail);
}

// Potency attribute i of the row: reached when the potency level is at least
// its limit level; then its group id and amount.
bool PotencyAttr(const SItem& item, const SCfgRow& row, int32_t i, int32_t* groupId, int64_t* amount)
{
    if (row.row == nullptr || i < 0 || i >= kSuitUpgradeAttrCount)
        return false;
    const int64_t level = item.fields[kItemFldPotency];
    if (level < SCfgRow::GetInt(SSuitUpgradeLimitLvColumn(i), row))
        return false;
    *groupId = SCfgRow::GetInt(SSuitUpgradeAttrIdColumn(i), row);
    *amount = SCfgRow::GetInt(SSuitUpgradeParam1Column(i), row) +
              static_cast<int64_t>(SCfgRow::GetInt(SSuitUpgradeParam0Column(i), row)) * level;
    return true;
}

// Adds (sign 1) or takes off (sign -1) what the item itself gives, its
// stones left out.
void ApplyOwn(SItem& item, SNpc* npc, int32_t sign)
{
    // The chosen selectable attribute.
    const int32_t s = item.fields[kItemFldSelectedAttr];
    if (s >= 0 && s < kItemSelectCount) {
        const int32_t type = item.TemplateInt(kItemAttrSelectType0 + 2 * s);
        if (type != -1)
            AddAttr(npc, type, item.TemplateInt(kItemAttrSelectVal0 + 2 * s), sign);
    }
    // The random attributes with the colour and upgrade bonus.
    const int64_t bonus = AppendBonus(item);
    for (int32_t i = 0; i < kItemRandomAttrCount; ++i) {
        const int32_t type = item.TemplateInt(kItemRandomAttrType0 + 2 * i);
        if (type == -1)
            continue;
        const int32_t v = item.GetRandomAttrVal(i, 0);
        if (v != 0)
            AddAttr(npc, type, WithBonus(v, bonus), sign);
    }
    // The batches.
    if (ILogicCfg* table = item.BatchCfg()) {
        for (int32_t b = 0; b < kItemBatchCount; ++b) {
            if (item.batches[b].id == 0)
                continue;
            for (int32_t j = 0; j < kItemRandomAttrCount; ++j) {
                const int32_t type = SCfgGetInt(kRandBatchAttrType0 + 2 * j, table, item.batches[b].id - 1);
                if (type != -1)
                    AddAttr(npc, type, item.batchVals[b][j], sign);
            }
        }
    }
    // The potency attributes, each adding to every type of its group.
    const SCfgRow row = PotencyRow(item);
    ILogicCfg* groups = SGetFixedCfg(SCfgSlotOf("AttrGroupCfg"));
    for (int32_t i = 0; i < kSuitUpgradeAttrCount; ++i) {
        int32_t groupId = 0;
        int64_t amount = 0;
        if (!PotencyAttr(item, row, i, &groupId, &amount) || amount == 0)
            continue;
        for (int32_t k = 0; k < kAttrGroupAttrCount; ++k) {
            const int32_t type = SCfgGetInt(kAttrGroupAttr0 + k, groups, groupId - 1);
            if (type != -1)
                AddAttr(npc, type, amount, sign);
        }
    }
}

// The item's random skill in the NPC's skill list: added with its initial
// state, or removed.
void ApplyRandomSkill(const SItem& item, SNpc* npc, bool add)
{
    if (item.randomSkill < 0 || item.randomSkill >= kItemRandomSkillCount)
        return;
    const int32_t id = item.TemplateInt(kItemRandomSkillId0 + 2 * item.randomSkill);
    if (id == 0)
        return;
    const SSkillMgr* skills = SGetSkillMgr();
    if (skills == nullptr) {
        // Without the skill module the skill's initial state is unknown:
        // neither added nor (so nothing the NPC had is lost) removed.
        static bool reported = false;
        SReportPortAbsent("skill module (item random skill)", &reported);
        return;
    }
    const uint32_t skillId = static_cast<uint32_t>(id);
    if (add)
        npc->m_skills.AddSkill(skillId, skills->GetSkillInitStatus(skillId));
    else
        npc->m_skills.RemoveSkill(skillId);
}

void ApplyWithStones(SItem& item, SNpc* npc, int32_t sign)
{
    ApplyOwn(item, npc, sign);
    ApplyRandomSkill(item, npc, sign > 0);
    for (size_t i = 0; i < item.slots.size(); ++i)
        if (SItem* stone = item.GetSlotItem(static_cast<int32_t>(i)))
            ApplyWithStones(*stone, npc, sign);
}

// ---------------------------------------------------------------- preview model

// The local player's profession (its NPC's), 0 without one.
int32_t LocalProfession()
{
    const SNpc* mine = SGetMyNpc();
    return mine != nullptr ? mine->m_nProfession : 0;
}

// The preview model of the item module: made once per ReqSetModel, at the
// first item that puts its figure on it.
struct SPreviewModel {
    bool prepared = false;
    int32_t profession = 0;
    int32_t sex = 0;
    SNpc* npc = nullptr;

    void Prepare(const SItem& item)
    {
        if (prepared)
            return;
        prepared = true;
        const int32_t mask = item.HasProfRequire();
        profession = -1;
        if (mask != 15 && mask != 0)
            for (int32_t p = 0; p < 4 && profession < 0; ++p)
                if ((mask & (1 << p)) != 0)
                    profession = p;
        if (profession < 0)
            profession = LocalProfession();
        sex = profession == 1 || profession == 3 ? 1 : 0;
        SNpcSet* set = SGetNpcSet();
        if (set == nullptr)
            return;
        // The previous preview NPC goes; a fresh one of the profession's
        // look takes its place.
        if (SNpc* previous = SGetNpcRecord(set->m_nPreviewNpc)) {
            previous->Clear();
            set->FreeSlot(set->m_nPreviewNpc, 0);
        }
        set->m_nPreviewNpc = -1;
        npc = set->CreateLocalNpcAt(&set->m_nPreviewNpc, 2 * profession + sex + 1);
        const SNpc* mine = SGetMyNpc();
        if (npc != nullptr && mine != nullptr && mine->m_nProfession == profession)
            for (int32_t part = 0; part < kPreviewFigureParts; ++part)
                if (part != kPreviewSkippedPart)
                    npc->ClientChgFigure(part, mine->m_nFigureParts[part]);
    }

    void PutOn(const SItem& item)
    {
        Prepare(item);
        if (profession < 4 && npc != nullptr)
            npc->ClientChgFigure(item.GetFigurePart(), item.GetResId(profession, sex));
    }
};

void RecreateModel(SItem* item)
{
    if (g_modelHook == nullptr) {
        static bool reported = false;
        SReportPortAbsent("item module (global item representation)", &reported);
        return;
    }
    g_modelHook(item);
}

// The attribute previews put items on the NPC set's scratch objects the
// way wearing them would.
class SItemPreviewPort final : public IWorldPreviewItemsPort {
public:
    void ApplyItemToNpc(SItem* item, SNpc* npc) override
    {
        if (item != nullptr)
            item->ApplyToNpc(npc);
    }
    // The clothes a player tries on are the items of its fitting box: the
    // first 16 slots of its first row make up the dress.
    bool ApplyDressItems(int32_t playerSlot, SNpc* npc) override
    {
        const SPlayer* player = gPlayers.Get<SPlayer>(playerSlot);
        const SItemBox* box = player != nullptr && player->Id != 0 ? player->GetItemList().BoxOfPlace(kPosIBShopTry)
                                                                   : nullptr;
        if (box == nullptr)
            return false;
        int32_t dress[16];
        for (int32_t column = 0; column < 16; ++column)
            dress[column] = box->At(column, 0);
        SApplyDressItems(dress, npc);
        return true;
    }
};

} // namespace

void SSetItemModelHook(SItemModelHook hook) { g_modelHook = hook; }
SItemModelHook SGetItemModelHook() { return g_modelHook; }

IWorldPreviewItemsPort* SItemPreviewItemsPort()
{
    static SItemPreviewPort port;
    return &port;
}

// ---------------------------------------------------------------- attributes on an NPC

void SItem::ApplyToNpc(SNpc* npc)
{
    if (npc == nullptr)
        return;
    ApplyWithStones(*this, npc, 1);
    valueCache = -1;
}

void SItem::RemoveFromNpc(SNpc* npc)
{
    if (npc == nullptr)
        return;
    ApplyWithStones(*this, npc, -1);
}

// ---------------------------------------------------------------- potency

int32_t SItem::GetMaxPotency() const
{
    if (!IsOrdinaryEquip(*this))
        return -1;
    const SCfgRow row = SGetSuitUpgradeRowOfPart(kind.detail);
    return row.row != nullptr ? SCfgRow::GetInt(kSuitUpgradeMaxLv, row) : -1;
}

int32_t SItem::GetPotencyAttrMappingID(int32_t i) const
{
    int32_t groupId = 0;
    int64_t amount = 0;
    return PotencyAttr(*this, PotencyRow(*this), i, &groupId, &amount) ? groupId : -1;
}

int32_t SItem::GetPotencyAttrVal(int32_t i) const
{
    int32_t groupId = 0;
    int64_t amount = 0;
    return PotencyAttr(*this, PotencyRow(*this), i, &groupId, &amount) ? ClampToInt32(amount) : -1;
}

// ---------------------------------------------------------------- attribute reset

void SItem::ApplyResetBaseAttr(int32_t roll)
{
    SetResetRoll(roll);
    resetFlags |= kItemResetBaseApplied;
    SRaiseLuaEvent("OnItemEvent", "OnResetAttrSucess", {0});
}

void SItem::ApplyReplaceBaseAttr(int32_t roll)
{
    SetRandomRoll(roll);
    GetValue();
    resetFlags &= ~kItemResetBaseApplied;
    resetRoll = 0;
    for (int32_t& v : resetRandomVals)
        v = 0;
    SRaiseLuaEvent("OnItemEvent", "OnReplaceAttrSucess", {0});
}

// ---------------------------------------------------------------- preview

void SItem::ReqSetModel(int32_t flag)
{
    int32_t result = -1;
    SPreviewModel model;
    if (IsCate(8)) {
        RecreateModel(this);
        result = 1;
    } else if (IsOrdinaryEquip(*this)) {
        model.PutOn(*this);
        result = 0;
    } else {
        if (contents.empty())
            return;
        BeginPackItemIter();
        while (SItem* content = NextPackItemIter()) {
            if (content->IsCate(8)) {
                RecreateModel(content);
                result = 1;
                break;
            }
            if (IsOrdinaryEquip(*content)) {
                model.PutOn(*content);
                result = 0;
            }
        }
        if (result == -1)
            return;
    }
    if (flag == 0)
        result = 2;
    SRaiseLuaEvent("OnItemEvent", "OnSetModelSuc", {result});
}
