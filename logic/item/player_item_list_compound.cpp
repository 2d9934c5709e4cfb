// The local test of a compound: whether the chosen materials satisfy a
// compound rule, and what each of them gives.
#include <algorithm>
#include <cstdint>

#include "config/cfg_list.h"
#include "config/item_compound_tables.h"
#include "config/item_rule.h"
#include "config/tab_config.h"
#include "item/compound.h"
#include "item/item.h"
#include "item/item_pool.h"
#include "item/player_item_list.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "skill/skill.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/pet/creature.h"

namespace {

// Looks up the fixed config registered under the compound rule name and downcasts it. It returns
// nullptr when the slot holds nothing or holds a config of another type, and both callers treat
// that as kCompoundNoRule.
const SItemCompoundRule* RuleTable()
{
    return dynamic_cast<const SItemCompoundRule*>(SGetFixedCfg(SCfgSlotOf(kItemCompoundRuleName)));
}

// Rule types 5 to 8 are the ones a pet may take part in.
bool RuleAllowsCreature(int32_t type) { return type >= 5 && type <= 8; }

// Config values are summed as the costs always were: 32 bits that wrap.
int32_t WrapAdd(int32_t a, int32_t b)
{
    // The sum is taken in unsigned arithmetic so that an overflow wraps instead of being signed
    // overflow, which is undefined. For example, INT32_MAX plus 1 gives INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Only the cost and the per-material counts are reset. The entries keep their condition types and
// remaining amounts, so a caller can still see which condition was left open.
void ClearTotals(SCompoundCheckResult* result)
{
    result->totalCost = 0;
    std::fill(std::begin(result->usedCounts), std::end(result->usedCounts), 0);
}

} // namespace

// Checks the owner before the rule, so a missing player reports kCompoundFailed even when the rule
// is also missing. CheckCompound repeats both checks, so it can also be called directly.
int32_t SPlayerItemList::CheckCompoundRule(int32_t ruleId, int32_t ownerSlot, SCompoundCheckResult* result,
                                           uint32_t sourceId, const uint32_t materials[SCompoundCheckResult::kSlots],
                                           uint32_t creatureId)
{
    if (SOwnerPlayer(ownerSlot) == nullptr)
        return kCompoundFailed;
    const SItemCompoundRule* table = RuleTable();
    if (table == nullptr || !table->GetRule(ruleId).IsValid())
        return kCompoundNoRule;
    return CheckCompound(ruleId, ownerSlot, result, sourceId, materials, creatureId);
}

int32_t SPlayerItemList::CheckCompound(int32_t ruleId, int32_t ownerSlot, SCompoundCheckResult* result,
                                       uint32_t sourceId, const uint32_t materials[SCompoundCheckResult::kSlots],
                                       uint32_t creatureId)
{
    SPlayer* owner = SOwnerPlayer(ownerSlot);
    if (owner == nullptr || result == nullptr || materials == nullptr)
        return kCompoundFailed;
    const SItemCompoundRule* table = RuleTable();
    if (table == nullptr)
        return kCompoundNoRule;
    const SCompoundRuleView view = table->GetRule(ruleId);
    if (!view.IsValid())
        return kCompoundNoRule;
    ILogicCfg* cfg = const_cast<SItemCompoundRule*>(table);
    // Rule ids start at 1 and config rows at 0, so rule 1 reads row 0.
    const int32_t row = ruleId - 1;
    const int32_t ruleType = SCfgGetInt(kCompoundRuleType, cfg, row);
    if (ruleType == -1)
        return kCompoundNoRule;
    const SCompoundRuleRecord& rule = *view.record;

    *result = SCompoundCheckResult{};

    // A creature id counts only if it names a pet in the owner's creature list. An unknown id is
    // ignored, but a real pet with a rule type outside 5 to 8 fails the whole check.
    if (creatureId != 0 && owner->GetCreatureList().SearchID(creatureId) != nullptr && !RuleAllowsCreature(ruleType))
        return kCompoundFailed;

    const int32_t skillId = SCfgGetInt(kCompoundBindLifeSkillId, cfg, row);
    // The life skill is enforced only when the rule names one and the owner's avatar NPC exists.
    // Without an avatar the skill test is skipped.
    if (skillId > 0) {
        if (const SNpc* avatar = SGetNpc(owner->NpcIndex)) {
            const SSkill* skill = avatar->m_skills.FindSkill(static_cast<uint32_t>(skillId));
            if (skill == nullptr || skill->m_nLevel < SCfgGetInt(kCompoundBindLifeSkillLv, cfg, row))
                return kCompoundNoRule;
        }
    }

    // The source is tested only when the rule names one that is neither empty nor equal to the
    // zero rule. An id the list does not hold gives kCompoundLessSrcItem; a held item that fails
    // the rule gives kCompoundFailed.
    if (!rule.source.IsEmpty() && !(rule.source == SItemRule::Zero())) {
        const SItem* source = SearchID(sourceId);
        if (source == nullptr)
            return kCompoundLessSrcItem;
        if (!SItemMatchesRule(rule.source, *source, false))
            return kCompoundFailed;
    }

    // Clamping keeps the filter loops inside the entries array, and a negative count gives no
    // filters at all.
    const int32_t filterCount = std::clamp(rule.materialCount, 0, SCompoundCheckResult::kSlots);
    const bool perfectMatch = SCfgGetInt(kCompoundRuleIsPerfectMatch, cfg, row) != 0;
    bool anyRequired = false;
    for (int32_t k = 0; k < filterCount; ++k)
        anyRequired = anyRequired || rule.conditionTypes[k] == 1;

    bool anyUsable = false;
    // Any material id whose entry is not in the item box or the task box, or whose item is locked,
    // is skipped without failing the check.
    for (int32_t m = 0; m < SCompoundCheckResult::kSlots; ++m) {
        const SItemPlace* entry = FindEntry(materials[m]);
        if (entry == nullptr || (entry->place != kPosItemBox && entry->place != kPosTaskBox))
            continue;
        const SItem* item = SGetLiveItem(entry->poolIndex);
        if (item == nullptr || item->GetLockCount() >= 1)
            continue;
        // Condition types are copied once, at the first usable material. If no material is usable,
        // the entries keep their zeroed state.
        if (!anyUsable)
            for (int32_t k = 0; k < filterCount; ++k)
                result->entries[k].condType = rule.conditionTypes[k];
        anyUsable = true;

        bool matched = false;
        bool markedUsed = false;
        // A material is charged in full to at most one filter. While it falls short, its count
        // goes toward one filter after another. Trace: a filter needs 5 and material A holds 3, so
        // remaining becomes 2 and usedCounts[A] is 3; material B holds 4, so need is 2, the filter
        // is satisfied and usedCounts[B] is min(4, 2 + 0) = 2.
        for (int32_t k = 0; k < filterCount && !markedUsed; ++k) {
            SCompoundCheckResult::Entry& e = result->entries[k];
            const SItemRule* filter = view.GetMaterialFilter(k);
            if (e.satisfied != 0 || filter == nullptr || !SItemMatchesRule(*filter, *item, false))
                continue;
            matched = true;
            // A filter already fed part of its need by earlier materials continues from its
            // remaining amount. Otherwise it starts from its count, clamped at 0.
            const int32_t need = e.remaining != 0 ? e.remaining : std::max(filter->count, 0);
            const int32_t count = item->GetItemCount();
            if (count < need) {
                e.remaining = need - count;
                result->usedCounts[m] = count;
            } else {
                e.satisfied = 1;
                e.used = 1;
                markedUsed = true;
                e.remaining = 0;
                result->totalCost = WrapAdd(result->totalCost, rule.configValues[k]);
                // The sum is taken in 64 bits and capped at the item's count. It adds this
                // filter's need to whatever this material already recorded.
                const int64_t wanted = static_cast<int64_t>(need) + result->usedCounts[m];
                result->usedCounts[m] = static_cast<int32_t>(std::min<int64_t>(count, wanted));
            }
        }
        // These tests run once per usable material. Without any required filter, the first usable
        // material ends the check. With perfect match on, every usable material has to match some
        // filter.
        if (!anyRequired)
            return kCompoundFailed;
        if (perfectMatch && !matched)
            return kCompoundFailed;
    }

    // Failing because nothing was usable clears the totals, so no cost is reported.
    if (!anyUsable) {
        ClearTotals(result);
        return kCompoundFailed;
    }
    // Each filter with condition type 1 must end satisfied. One that is still open clears the
    // totals, while the entries still show what is missing.
    for (int32_t k = 0; k < filterCount; ++k)
        if (result->entries[k].condType == 1 && result->entries[k].satisfied == 0) {
            ClearTotals(result);
            return kCompoundFailed;
        }
    return kCompoundOk;
}
