// Whether a player may wear or use an item, whether two items stack, whether
// an item may be thrown away, the slot checks and the costs of upgrading,
// degrading and repairing.
#include "item/item.h"

#include <cstring>

#include "config/item_improve_tables.h"
#include "config/item_rule.h"
#include "config/item_settings.h"
#include "config/tab_config.h"
#include "core/logic_pools.h"
#include "item/item_inlay.h"
#include "item/item_internal.h"
#include "item/item_query_util.h"
#include "map/map.h"
#include "player/player.h"
#include "player/player_set.h"
#include "social/sys_message.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"

using namespace itemimpl;
using namespace itemq;

namespace {

// Item operation codes of the slot checks.
enum : int32_t {
    kOpNoSlot = 15,             // item_op_errortype_gemcommon_noslot
    kOpCannotCreateSlot = 17,   // item_op_errortype_crtslot_cannotcrt
    kOpSlotLimit = 18,          // item_op_errortype_crtslot_slotlmt
    kOpCannotInlay = 21,        // item_op_errortype_inlay_cannotinlay
    kOpHasGemstone = 22,        // item_op_errortype_inlay_havegemstone
    kOpNoIdleSlot = 24,         // item_op_errortype_inlay_nohaveidleslot
    kOpCannotDisinlay = 26,     // item_op_errortype_disinlay_cannotdisinlay
    kOpNoGemstone = 27,         // item_op_errortype_disinlay_nogemstone
};

// Answers of CheckUseOn.
enum : int32_t {
    kUseOk = -1,
    kUseNo = 0,
    kUseBagFull = 2,
    kUseNotOnMap = 17,
    kUseOverdue = 24,
};

// Why an item cannot be thrown away.
constexpr int32_t kNoDiscardString = 2736;
constexpr int32_t kNoDiscardBeforeExpiryString = 2734;

// A talent series that lets every style wear the item.
constexpr const char* kAnyTalentSeries = "1,1,1,1,1,1,1,1";
constexpr int32_t kTalentKeyMax = 10;

// The profession requirement "%d.%d.%d.%d": four numbers, missing ones 0,
// and a fifth that stays 0.
struct SProfRequirement {
    // Only four numbers are read from the text, so n[4] always stays 0 and profession 4 passes
    // only through AllowsAll.
    int32_t n[5] = {0, 0, 0, 0, 0};
    bool AllowsAll() const
    {
        int64_t sum = 0;
        for (int32_t v : n)
            sum += v;
        return sum == 5;
    }
};

// Fields the text lacks keep their 0, so an empty requirement gives all zeros, which neither
// allows everyone nor any single profession.
SProfRequirement ReadProfRequirement(const SItem& item)
{
    SProfRequirement r;
    const char* text = item.TemplateStr(kItemAttrReqPro);
    ScanSeparatedInts(text, text + std::strlen(text), '.', r.n, 4);
    return r;
}

// Null both for an index the pool doesn't hold and for a pooled player whose Id is 0, so callers
// treat an unused entry like a missing one.
SPlayer* LivePlayer(int32_t playerIndex)
{
    SPlayer* player = gPlayers.Get<SPlayer>(playerIndex);
    return player != nullptr && player->Id != 0 ? player : nullptr;
}

SNpc* PlayerNpc(const SPlayer* player) { return player != nullptr ? SGetNpc(player->NpcIndex) : nullptr; }

// -1 when there is no local player; every caller tests for a negative index before using it.
int32_t LocalPlayerIndex()
{
    SPlayer* me = SGetMe();
    return me != nullptr ? gPlayers.IndexOf(me) : -1;
}

// "enhance_quality_<colour>_base" of the row "enhance_base" keeps for the
// detail kind; 0 for a detail outside the value types.
int64_t EnhanceBase(const SItem& item)
{
    // The range check guards the row lookup. The colour offsets the column, so colour 2 reads the
    // column kEnhanceQuality0 + 2.
    if (item.kind.detail < 0 || item.kind.detail >= kEnhanceValTypeCount)
        return 0;
    return SCfgRow::GetInt(kEnhanceQuality0 + item.colour, SGetEnhanceBaseRow(item.kind.detail));
}

} // namespace

// ---------------------------------------------------------------- profession and talent

bool SItem::IsPersuiting(const SPlayer* player) const
{
    const SProfRequirement r = ReadProfRequirement(*this);
    if (r.AllowsAll())
        return true;
    // Without a character, only the first number decides; with one, its profession indexes the
    // numbers, and a profession outside 0..4 fails.
    const SNpc* npc = PlayerNpc(player);
    if (npc == nullptr)
        return r.n[0] > 0;
    const int32_t prof = npc->m_nProfession;
    return prof >= 0 && prof < 5 && r.n[prof] > 0;
}

bool SItem::IsMatchProfRequire(int32_t profession) const
{
    const SProfRequirement r = ReadProfRequirement(*this);
    return r.AllowsAll() || (profession >= 0 && profession < 5 && r.n[profession] > 0);
}

int32_t SItem::HasProfRequire() const
{
    const SProfRequirement r = ReadProfRequirement(*this);
    int32_t mask = 0;
    for (int32_t i = 0; i < 4; ++i)
        if (r.n[i] != 0)
            mask |= 1 << i;
    return mask;
}

uint32_t SItem::IsMatchTalentRequirement(const SPlayer* player) const
{
    // The answer is the series number for the player's style key, not a flag, and callers compare
    // it with 0. A missing template, an empty series or the any-style series answers 1.
    if (!HasTemplate())
        return 1;
    const char* series = TemplateStr(kItemAttrReqTalentSeries);
    if (series[0] == '\0' || std::strcmp(series, kAnyTalentSeries) == 0)
        return 1;
    // A missing player gives key 0, which the range check below turns into 0.
    const int32_t key = player != nullptr ? player->GetCurTalentStyleKey() : 0;
    if (key < 1 || key > kTalentKeyMax)
        return 0;
    // Eight numbers for ten keys: keys 9 and 10 read 0.
    int32_t n[kTalentKeyMax] = {};
    ScanSeparatedInts(series, series + std::strlen(series), ',', n, 8);
    return static_cast<uint32_t>(n[key - 1]);
}

// ---------------------------------------------------------------- wearing

bool SItem::IsLevelMet(int32_t playerIndex) const
{
    const SNpc* npc = PlayerNpc(LivePlayer(playerIndex));
    const int32_t need = fields[kItemFldLevelReq];
    // Without a live player's character, only an item that needs level 0 or less passes.
    return npc != nullptr ? npc->m_nLevel >= need : need < 1;
}

bool SItem::CanEquipBy(int32_t playerIndex) const
{
    const SPlayer* player = LivePlayer(playerIndex);
    if (IsOverdue() || player == nullptr)
        return false;
    return IsPersuiting(player) && IsLevelMet(playerIndex) && IsMatchTalentRequirement(player) != 0;
}

bool SItem::IsEquipEffective() const
{
    // Judged for the local player, with the level read from the player and not from its character.
    const SPlayer* me = SGetMe();
    if (me == nullptr || IsMatchTalentRequirement(me) == 0)
        return false;
    if (me->GetLevel() < fields[kItemFldLevelReq])
        return false;
    // An item with a positive maximum durability counts as broken at durability 0; one whose
    // maximum is 0 never breaks.
    const bool broken = fields[kItemFldMaxDurability] > 0 && fields[kItemFldDurability] == 0;
    return !broken && !IsOverdue();
}

bool SItem::ChkCanBeEquipBind() const
{
    // Only unbound equipment whose template marks it equip-bind, and that the local player could
    // wear now, answers true.
    if (fields[kItemFldBind] != 0 || kind.general != kItemGenreEquip || !IsEquipBind())
        return false;
    const int32_t me = LocalPlayerIndex();
    return me >= 0 && CanEquipBy(me);
}

bool SItem::CanGreedy() const
{
    const SPlayer* me = SGetMe();
    // Only the profession is checked here; level, talent and expiry are ignored.
    return me != nullptr && IsPersuiting(me);
}

// ---------------------------------------------------------------- using

int32_t SItem::CheckUseOn(int32_t playerIndex, uint32_t targetId) const
{
    const SPlayer* player = LivePlayer(playerIndex);
    const SNpc* npc = PlayerNpc(player);
    if (npc == nullptr)
        return kUseNo;
    // A dead character uses only the items made for it (flag value 2).
    if (npc->IsDead() && (GetFlags() & 2) == 0)
        return kUseNo;
    // Expiry is tested before usability, so an overdue item reports kUseOverdue even when the user
    // couldn't use it anyway.
    if (IsOverdue())
        return kUseOverdue;
    if (!IsUsableKind() || !IsLevelMet(playerIndex) || !IsPersuiting(player) || IsMatchTalentRequirement(player) == 0)
        return kUseNo;
    if (const SMap* map = gMaps.Get<SMap>(npc->m_nMapIndex)) {
        // A map carries five limit categories; a non-positive category limits nothing.
        for (int32_t n = 0; n < 5; ++n) {
            const int32_t category = map->GetItemLimitCate(n);
            if (category > 0 && IsCate(category))
                return kUseNotOnMap;
        }
    }
    // Items other than task and target kinds, and those without a target, need no target and pass
    // here.
    if ((kind.general != kItemGenreTask && kind.general != kItemGenreTarget) || IsNoTarget())
        return kUseOk;
    if (IsNpcTarget()) {
        const SNpcSet* set = SGetNpcSet();
        const SNpc* target = set != nullptr ? set->FindNpcByID(targetId) : nullptr;
        // The NPC target must exist and stand on the same map as the user.
        return target != nullptr && target->m_nMapIndex == npc->m_nMapIndex ? kUseOk : kUseNo;
    }
    IWorldItemBoxPort* box = SGetItemBoxPort();
    if (box == nullptr) {
        // The flag has static storage, so its state carries over between calls at this site.
        static bool reported = false;
        SReportPortAbsent("item box port", &reported);
        return kUseNo;
    }
    // The target is looked for in the same player's bag and store.
    const SItem* target = box->FindItemInBagOrStore(playerIndex, targetId);
    return target != nullptr ? CheckTargetItem(target, playerIndex) : kUseNo;
}

int32_t SItem::CheckTargetItem(const SItem* target, int32_t playerIndex) const
{
    SItemRule rule;
    // The template's target rule must parse and match the target before the particular kind picks
    // the further check.
    if (target == nullptr || !SParseItemRule(TemplateStr(kItemAttrTarget), &rule) ||
        !SItemMatchesRule(rule, *target, false))
        return kUseNo;
    const bool equip = target->kind.general == kItemGenreEquip;
    switch (kind.particular) {
    case 1:
        return equip && SItemIndexList::FindEmpty(target->slots) >= 0 ? kUseOk : kUseNo;
    case 2:
        return equip ? kUseOk : kUseNo;
    case 3: {
        const int32_t stones = target->GetInlayedCount();
        if (!equip || stones < 1 || stones > target->GetSlotCount())
            return kUseNo;
        // Taking the stones out puts each into a free bag place.
        IWorldItemBoxPort* box = SGetItemBoxPort();
        if (box == nullptr) {
            static bool reported = false;
            SReportPortAbsent("item box port", &reported);
            return kUseNo;
        }
        // Example: three inlaid stones and two free places answer kUseBagFull.
        return box->GetFreePlaceCount(playerIndex) < stones ? kUseBagFull : kUseOk;
    }
    default:
        return kUseOk;
    }
}

bool SItem::ChkCanUseItem() const
{
    const int32_t me = LocalPlayerIndex();
    if (me < 0)
        return false;
    switch (kind.general) {
    case kItemGenreEquip:
        return CanEquipBy(me);
    case kItemGenreMedicine:
    case kItemGenreTask:
    case kItemGenreTarget:
        // Target 0 is passed, so a task or target item that needs a target is judged against id 0.
        return CheckUseOn(me, 0) == kUseOk;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- stacking and discarding

bool SItem::CanStackWith(const SItem* other) const
{
    if (other == nullptr)
        return false;
    const auto unstackable = [](const SItem& item) {
        // Task items of level 1 never stack, whatever their template says.
        return item.kind.general == kItemGenreTask && item.kind.level == 1;
    };
    if (unstackable(*this) || unstackable(*other))
        return false;
    if (other->TemplateInt(kItemAttrStack) < 2 || TemplateInt(kItemAttrStack) < 2)
        return false;
    if (GetActiveType() != 0 || other->GetActiveType() != 0)
        return false;
    for (int32_t f : {kItemFldDurability, kItemFldMaxDurability, kItemFldBind, kItemFldLockCount,
                      kItemFldUpgradeLevel, kItemFldCompoundFlag, kItemFldExpiry, kItemFldUsesLeft})
        if (fields[f] != other->fields[f])
            return false;
    if (!(kind == other->kind) || TemplateInt(kItemAttrSellPrice) != other->TemplateInt(kItemAttrSellPrice) ||
        std::strcmp(contentText, other->contentText) != 0 ||
        ((fields[kItemFldFlags] ^ other->fields[kItemFldFlags]) & kItemFlagGainByCostIB) != 0)
        return false;
    // An opened slot, even an empty one, makes the item one of a kind.
    if (!slots.empty() || !other->slots.empty())
        return false;
    // Only unused items stack: the uses left must be the template's.
    int32_t uses = TemplateInt(kItemAttrUseTimes);
    // A template use count of 0 or less counts as one use.
    if (uses < 1)
        uses = 1;
    return fields[kItemFldUsesLeft] == uses;
}

uint32_t SItem::CanDiscard() const
{
    const int32_t d = TemplateInt(kItemAttrCanDiscard);
    const int32_t o = TemplateInt(kItemAttrOverdataCanDiscard);
    const bool overdue = IsOverdue();
    // With d 0: no expiry gives message 2736 and 0; an unexpired item gives 0, with message 2734
    // only when o allows discarding after expiry; an overdue item gives 1 only when o is non-zero.
    if (d == 0) {
        if (GetExpiry() == 0) {
            SSysMessageId(kNoDiscardString, 0);
            return 0;
        }
        if (!overdue) {
            if (o != 0)
                SSysMessageId(kNoDiscardBeforeExpiryString, 0);
            return 0;
        }
        return o != 0 ? 1u : 0u;
    }
    if (overdue && o != 0)
        return 1;
    // The template value is returned as it stands, so a value of 3 answers 3, not 1.
    return static_cast<uint32_t>(d);
}

// ---------------------------------------------------------------- slot checks

int32_t SItem::CheckCreateSlot() const
{
    if (!IsAttrEquip(*this))
        return kOpCannotCreateSlot;
    // 0 means success. Example: two slots with a maximum of three give 0, and three slots give
    // kOpSlotLimit.
    return GetSlotCount() < GetMaxCreateSlot() ? 0 : kOpSlotLimit;
}

int32_t SItem::CheckInlay(int32_t slot) const
{
    if (!IsAttrEquip(*this))
        return kOpCannotInlay;
    // Slot -1 picks the first empty slot; any other value must lie inside the slot count.
    if (slot == -1) {
        slot = SItemIndexList::FindEmpty(slots);
        if (slot < 0)
            return kOpNoIdleSlot;
    }
    if (slot < 0 || slot >= GetSlotCount())
        return kOpNoSlot;
    return SItemIndexList::IsEmptyAt(slots, slot) ? 0 : kOpHasGemstone;
}

int32_t SItem::CheckDisinlay(int32_t slot) const
{
    if (!IsAttrEquip(*this))
        return kOpCannotDisinlay;
    // Unlike CheckInlay, -1 is not resolved here and answers kOpNoSlot.
    if (slot < 0 || slot >= GetSlotCount())
        return kOpNoSlot;
    return SItemIndexList::IsEmptyAt(slots, slot) ? kOpNoGemstone : 0;
}

// ---------------------------------------------------------------- costs

int32_t SItem::GetRepairCost() const
{
    const int64_t max = fields[kItemFldMaxDurability];
    const int64_t durability = fields[kItemFldDurability];
    if (kind.general != kItemGenreEquip || max <= 0 || durability < 0 || durability >= max)
        return 0;
    const int64_t price = TemplateInt(kItemAttrRepairPrice);
    // The cost is proportional to the missing durability: price 1000, maximum 50 and durability 20
    // give 1000 - 400 = 600.
    const int64_t cost = price - durability * price / max;
    if (cost > INT32_MAX)
        return INT32_MAX;
    // A zero result, as from a repair price of 0, is charged as 1.
    return cost == 0 ? 1 : ClampToInt32(cost);
}

int32_t SItem::GetUpgradeCost() const
{
    // Every upgrade level has its weight row: a level at or past the row
    // count has no next level to pay for.
    ILogicCfg* weights = SGetEnhanceWeightTable();
    const int32_t level = fields[kItemFldUpgradeLevel];
    if (level < 0 || level >= SCfgGetRowCount(weights))
        return 0;
    // The weight of the current level's row times the base: base 200 and weight 3 cost 600.
    return ClampToInt32(EnhanceBase(*this) * SCfgGetInt(kEnhanceWeightValue, weights, level));
}

int32_t SItem::GetDegradeGain(int32_t levels) const
{
    if (levels < 1)
        return 0;
    ILogicCfg* weights = SGetEnhanceWeightTable();
    const int64_t rows = SCfgGetRowCount(weights);
    const int64_t base = EnhanceBase(*this);
    const int64_t percent = SItemCfgInt(kItemCfgCommonVar, kItemDegradeP);
    __int128 gain = 0;
    // The loop steps down from the current level, one row per level: two levels from level 5 read
    // rows 4 and 3, and it stops at level 0.
    for (int64_t i = 0; i < levels; ++i) {
        const int64_t d = static_cast<int64_t>(fields[kItemFldUpgradeLevel]) - i;
        if (d <= 0 || d > rows + 1)
            break;
        // The level past the last row reads the absent cell, -1.
        const int64_t weight = SCfgGetInt(kEnhanceWeightValue, weights, static_cast<int32_t>(d - 1));
        // Each term is truncated on its own, and the 128-bit sum keeps the product of three 64-bit
        // values from wrapping before the clamp. Base 100, percent 50 and weights 4 and 3 give 200
        // + 150 = 350.
        gain += static_cast<__int128>(base) * percent * weight / 100;
    }
    return ClampToInt32(gain);
}
