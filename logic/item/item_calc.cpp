// The values an item derives from its template, its settings and its
// stones: random and batch values, the level requirement, the inlay effect,
// the appended attributes and the item's value.
//
// Table cells and settings are outside input: products are taken in 128
// bits and results saturate at the 32-bit range, so no data file can make a
// computation overflow.
#include <algorithm>
#include <cstring>

#include "config/item_improve_tables.h"
#include "config/item_rule.h"
#include "config/status_table.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "item/item.h"
#include "item/item_internal.h"
#include "item/item_pool.h"

using namespace itemimpl;

namespace {

// Equipment counts as ordinary only outside details 16 to 26, so detail 20 is not ordinary while
// detail 30 is; any other general is never ordinary.
bool IsOrdinaryEquip(const SItemKind& k) { return k.general == kItemGenreEquip && (k.detail < 16 || k.detail > 26); }

bool IsAttrType(int32_t type) { return type >= 0 && type < kItemAttrTypeCount; }

// The quality generation factor of a colour.
int32_t QualityGen(int32_t colour)
{
    // A colour outside the parameter range gives -1, and callers still pass that factor into
    // MulDiv.
    if (colour < 0 || colour >= kItemRandomQualityGenParamCount)
        return -1;
    return SItemCfgInt(kItemCfgCommonVar, kItemRandomQualityGenParam0 + colour);
}

// "status_value" of status id s (row s - 1); 0 when the row is missing.
int64_t StatusValue(int32_t s)
{
    // Status ids count from 1, so id s is on row s - 1; an id of 0 or below, a missing table or an
    // id past the last row all give 0.
    ILogicCfg* table = SGetStatusTemplateTable();
    if (s < 1 || table == nullptr || s - 1 >= SCfgGetRowCount(table))
        return 0;
    return SCfgGetInt(kStatusValue, table, s - 1);
}

// Fills values[b][j] from the batches: full value j of the batch's row times
// its percent / 100.
void FillBatchValues(const SItem& item, const SItemBatch (&from)[kItemBatchCount],
                     int32_t (&values)[kItemBatchCount][kItemRandomAttrCount])
{
    // Cleared first, so batches with id 0, and every batch when there is no batch table, keep the
    // value 0.
    std::memset(values, 0, sizeof values);
    if (item.BatchCfg() == nullptr)
        return;
    for (int32_t b = 0; b < kItemBatchCount; ++b) {
        if (from[b].id == 0)
            continue;
        // Worked through: a full value of 40 with a batch percent of 50 gives 20.
        for (int32_t j = 0; j < kItemRandomAttrCount; ++j)
            values[b][j] = MulDiv(item.GetBatchAttrFullVal(from[b].id, j), from[b].percent, 1, 100);
    }
}

} // namespace

// A rule field of -1 accepts any value, and an item that is not live never matches; the count is
// compared only when withCount is set.
bool SItemMatchesRule(const SItemRule& rule, const SItem& item, bool withCount)
{
    if (!item.IsLive())
        return false;
    auto ok = [](int32_t want, int32_t have) { return want == -1 || want == have; };
    return ok(rule.general, item.kind.general) && ok(rule.detail, item.kind.detail) &&
           ok(rule.particular, item.kind.particular) && ok(rule.level, item.kind.level) &&
           (!withCount || ok(rule.count, item.GetItemCount())) &&
           ok(rule.quality, item.TemplateInt(kItemAttrQuality)) && ok(rule.colour, item.colour) &&
           ok(rule.bind, item.GetBind()) && ok(rule.upgrade, item.GetUpgrade());
}

// ---------------------------------------------------------------- rolls and batches

void SItem::SetRandomRoll(int32_t roll)
{
    // randomVals scale each template value by the colour factor and by roll / 10000, and
    // randomFullVals use the factor alone over 100, as if the roll were 100: value 50, factor 120
    // and roll 80 give 48 and 60.
    randomRoll = roll;
    const int32_t gen = QualityGen(colour);
    for (int32_t i = 0; i < kItemRandomAttrCount; ++i) {
        const int32_t v = TemplateInt(kItemRandomAttrVal0 + 2 * i);
        randomVals[i] = MulDiv(v, gen, roll, 10000);
        randomFullVals[i] = MulDiv(v, gen, 1, 100);
    }
}

void SItem::SetResetRoll(int32_t roll)
{
    // Only the reset values change here; randomVals stay as they are until ApplyReplaceBaseAttr
    // calls SetRandomRoll.
    resetRoll = roll;
    const int32_t gen = QualityGen(colour);
    for (int32_t i = 0; i < kItemRandomAttrCount; ++i)
        resetRandomVals[i] = MulDiv(TemplateInt(kItemRandomAttrVal0 + 2 * i), gen, roll, 10000);
}

int32_t SItem::GetBatchAttrFullVal(int32_t batchId, int32_t j) const
{
    ILogicCfg* table = BatchCfg();
    // Batch ids count from 1, so id 0 and any j outside the attribute range give 0.
    if (batchId == 0 || table == nullptr || j < 0 || j >= kItemRandomAttrCount)
        return 0;
    const int32_t row = batchId - 1;
    // Choice type 0 reads the row's fixed value for j, so every j can differ. Type 1 ignores j and
    // takes the parameter as a percent of the template's column 34: 30 of 50 gives 15.
    switch (SCfgGetInt(kRandBatchVaChoiceType, table, row)) {
    case 0:
        return SCfgGetInt(kRandBatchAttrVal0 + 2 * j, table, row);
    case 1:
        return MulDiv(SCfgGetInt(kRandBatchVaChoiceParam, table, row), SItemCfgRef::GetCol34(tmplPos), 1, 100);
    default:
        return 0;
    }
}

void SItem::CalcBatchValues()
{
    std::memset(batchVals, 0, sizeof batchVals);
    if (BatchCfg() == nullptr)
        return;
    FillBatchValues(*this, batches, batchVals);
    // batchCount is recounted only when a batch table exists, and it feeds the colour bonus in
    // GetBaseAppendAttr.
    batchCount = 0;
    for (const SItemBatch& b : batches)
        if (b.id != 0)
            ++batchCount;
}

// The reset batches fill their own values and leave batchCount as it is.
void SItem::CalcResetBatchValues() { FillBatchValues(*this, resetBatches, resetBatchVals); }

void SItem::InitDefaultBatches()
{
    if (kind.general != kItemGenreEquip && kind.general != kItemGenreStone)
        return;
    const int32_t base = SItemCfgInt(kItemCfgCommonVar, kItemRandomBasePDef);
    for (SItemBatch& b : batches)
        b = {};
    for (int32_t k = 0; k < kItemBatchCount; ++k) {
        // A probability of 0, or an item without a template, falls back to the colour's batch
        // setting; a colour outside the table gives -1, which is treated as a random batch.
        int32_t p = TemplateInt(kItemAttrBatchRandP0 + 2 * k);
        if (p == 0 || !HasTemplate())
            p = colour >= 0 && colour < kItemCfgColorCount ? SItemCfgInt(kItemCfgRandBatch, SItemRandBatchKey(colour, k))
                                                          : -1;
        if (p == 0)
            continue;
        // Only 1000 makes the batch certain; any other nonzero value leaves the slot empty.
        if (p != 1000) {
            // Left to chance: the description shows it as random.
            defaultBatchMark = 1;
            continue;
        }
        int32_t batchId = TemplateInt(kItemAttrBatchRandId0 + 2 * k);
        // Details 16 to 24 look up the part's valid attribute id at index detail - 16 (0 to 8);
        // other items keep id 0. Either way the item is marked.
        if (batchId == 0) {
            if (kind.general == kItemGenreEquip && kind.detail >= 16 && kind.detail <= 24)
                batchId = SItemCfgInt(kItemCfgValidAttrId, kind.detail - 16);
            defaultBatchMark = 1;
        }
        batches[k] = {batchId, base};
    }
    // Recomputes the values and batchCount from the batches just set.
    CalcBatchValues();
}

void SItem::RollDescRandoms()
{
    if (kind.general != kItemGenreEquip && kind.general != kItemGenreStone)
        return;
    const int32_t base = SItemCfgInt(kItemCfgCommonVar, kItemRandomBasePDef);
    // The base percent is applied as a roll only when it lies in 1 to 100; otherwise the earlier
    // roll stays.
    if (base >= 1 && base <= 100)
        SetRandomRoll(base);
    InitDefaultBatches();
    uint32_t& x = SLogicRandState();
    // One step of the shared generator; multiplying by 1000 and keeping the top 32 bits maps it to
    // 0 to 999, so x = 2^31 gives 500.
    x = x * 134775813u + 1u;
    const int32_t r = static_cast<int32_t>((static_cast<uint64_t>(x) * 1000u) >> 32);
    // The last skill whose probability exceeds r wins, so the chances are not cumulative; when
    // none does, randomSkill keeps its old value.
    for (int32_t s = 0; s < kItemRandomSkillCount; ++s)
        if (r < TemplateInt(kItemRandomSkillProb0 + 2 * s))
            randomSkill = s;
}

// ---------------------------------------------------------------- requirement and inlay effect

void SItem::CalcLevelRequirement()
{
    // Each stone's quality lowers the requirement, with a floor of 1: 40 with stones of quality 5
    // and 3 gives 32, while 4 with a stone of 10 gives 1.
    int64_t req = SItemCfgRef::GetCol34(tmplPos);
    for (size_t i = 0; i < slots.size(); ++i)
        if (const SItem* stone = GetSlotItem(static_cast<int32_t>(i)))
            req -= stone->TemplateInt(kItemAttrQuality);
    fields[kItemFldLevelReq] = std::max(ClampToInt32(req), 1);
}

void SItem::CalcInlayEffect()
{
    // Reset first, so every early return leaves the item with no inlay effect.
    inlayEffectStatus = 0;
    const int32_t t = TemplateInt(kItemAttrInlayEffectTable);
    if (t < 1 || t > 9)
        return;
    ILogicCfg* list = SGetInlayEffectListTable(t);
    if (list == nullptr)
        return;
    // The match marks cover six stones; a seventh stone takes no part.
    const SItem* stones[kItemInlayEffectStones] = {};
    int32_t stoneCount = 0;
    // Empty slots are skipped, so the stones are taken in slot order, up to the limit.
    for (size_t i = 0; i < slots.size() && stoneCount < kItemInlayEffectStones; ++i)
        if (const SItem* stone = GetSlotItem(static_cast<int32_t>(i)))
            stones[stoneCount++] = stone;
    if (stoneCount == 0)
        return;

    // Rows are tried in order, and the first rule that all the stones satisfy decides the effect.
    const int32_t rows = SCfgGetRowCount(list);
    for (int32_t row = 0; row < rows; ++row) {
        const SInlayEffectRuleView view = SGetInlayEffectRule(SCfgGetInt(kInlayEffectCfgId, list, row));
        if (view.rule == nullptr)
            continue;
        const SInlayEffectRule& rule = *view.rule;
        const int32_t conditions = std::clamp(rule.stoneCount, 0, kInlayEffectStoneCount);
        bool conditionMet[kInlayEffectStoneCount] = {};
        bool stoneMet[kItemInlayEffectStones] = {};
        // m becomes the smallest user-defined value among the stones, at most 5, and later picks
        // the level's status.
        int32_t m = 5;
        for (int32_t s = 0; s < stoneCount; ++s) {
            m = std::min(m, stones[s]->TemplateInt(kItemAttrUserDefinedVal));
            // One stone may meet several conditions.
            for (int32_t j = 0; j < conditions; ++j)
                if (!conditionMet[j] && SItemMatchesRule(rule.stones[static_cast<size_t>(j)], *stones[s], true)) {
                    conditionMet[j] = true;
                    stoneMet[s] = true;
                }
        }
        // m is the same for every row, so a stone with a value below 1 ends the whole search, not
        // just this row.
        if (m < 1)
            return;
        bool all = std::all_of(conditionMet, conditionMet + conditions, [](bool b) { return b; });
        // Every condition and every stone must be met; with 2 conditions and 3 stones, at most two
        // stones can claim one, so such a rule never applies.
        all = all && std::all_of(stoneMet, stoneMet + stoneCount, [](bool b) { return b; });
        if (all) {
            // m lies in 1 to 5 and indexes its level's status; an entry below 1 falls back to the
            // first one, so m = 3 with statusIds[2] = 0 gives statusIds[0].
            const int32_t atLevel = rule.statusIds[static_cast<size_t>(m - 1)];
            inlayEffectStatus = atLevel >= 1 ? atLevel : rule.statusIds[0];
            return;
        }
    }
}

// ---------------------------------------------------------------- slots and attributes

int32_t SItem::GetMaxCreateSlot() const
{
    if (kind.general != kItemGenreEquip)
        return 0;
    int32_t key = -1;
    // Only details 16 to 24 have a creatable slot limit; every other item gets 0.
    switch (kind.detail) {
    case 16: key = kItemArmsCreateSlotLmt; break;
    case 17: key = kItemLiferCreateSlotLmt; break;
    case 18: key = kItemDefenderCreateSlotLmt; break;
    case 19: key = kItemMagicerCreateSlotLmt; break;
    case 20: key = kItemHandguardCreateSlotLmt; break;
    case 21: key = kItemHeadwearCreateSlotLmt; break;
    case 22: key = kItemRecoverCreateSlotLmt; break;
    case 23: key = kItemProtectorCreateSlotLmt; break;
    case 24: key = kItemShoesCreateSlotLmt; break;
    default: return 0;
    }
    return SItemCfgInt(kItemCfgCreateSlot, key);
}

int32_t SItem::GetRandomAttrVal(int32_t i, int32_t flag) const
{
    if (i < 0 || i >= kItemRandomAttrCount)
        return -1;
    // Method 0 is the fixed template value, plus the ordinary bonus field for ordinary equipment;
    // method 1 is the rolled value (the full one when flag is nonzero); any other method gives 0.
    switch (TemplateInt(kItemRandomAttrTypeMethod)) {
    case 0: {
        int64_t v = TemplateInt(kItemRandomAttrVal0 + 2 * i);
        if (IsOrdinaryEquip(kind))
            v += fields[kItemFldOrdinaryBonus];
        return ClampToInt32(v);
    }
    case 1:
        return flag != 0 ? randomFullVals[i] : randomVals[i];
    default:
        return 0;
    }
}

int32_t SItem::GetBaseAppendAttr(int32_t type, int32_t flag) const
{
    if (!IsAttrType(type))
        return 0;
    int64_t sum = 0;
    const int32_t s = fields[kItemFldSelectedAttr];
    // The selected attribute starts the sum only when its type matches; otherwise the sum starts
    // at 0.
    if (s >= 0 && s < kItemSelectCount && TemplateInt(kItemAttrSelectType0 + 2 * s) == type)
        sum = TemplateInt(kItemAttrSelectVal0 + 2 * s);
    for (int32_t i = 0; i < kItemRandomAttrCount; ++i)
        if (TemplateInt(kItemRandomAttrType0 + 2 * i) == type)
            sum += GetRandomAttrVal(i, flag);
    const int32_t affect = colour >= 0 && colour < kItemCfgColorCount ? SItemCfgInt(kItemCfgAffectRandom, colour) : -1;
    // The bonus percent is the colour's affect times batchCount plus the upgrade gain: sum 100,
    // affect 10, two batches and gain 5 give a bonus of 25 and a result of 125.
    const __int128 bonus = static_cast<__int128>(affect) * batchCount + fields[kItemFldUpgradeGainSum];
    return ClampToInt32(sum + ClampToInt32(static_cast<__int128>(sum) * bonus / 100));
}

int32_t SItem::GetAppendAttr(int32_t type) const
{
    if (!IsAttrType(type))
        return 0;
    // Takes the item's own rolled values (flag 0), then adds each stone's total, which in turn
    // includes that stone's own stones.
    int64_t sum = GetBaseAppendAttr(type, 0);
    for (size_t i = 0; i < slots.size(); ++i)
        if (const SItem* stone = GetSlotItem(static_cast<int32_t>(i)))
            sum += stone->GetAppendAttr(type);
    return ClampToInt32(sum);
}

int32_t SItem::GetBatchAttrSum(int32_t type) const
{
    ILogicCfg* table = BatchCfg();
    if (table == nullptr)
        return 0;
    // Only the current batches count; the reset batch values are not included.
    int64_t sum = 0;
    for (int32_t b = 0; b < kItemBatchCount; ++b) {
        if (batches[b].id == 0)
            continue;
        for (int32_t j = 0; j < kItemRandomAttrCount; ++j)
            if (SCfgGetInt(kRandBatchAttrType0 + 2 * j, table, batches[b].id - 1) == type)
                sum += batchVals[b][j];
    }
    return ClampToInt32(sum);
}

int32_t SItem::GetValue()
{
    __int128 value = 0;
    const int32_t lvReq = SItemCfgRef::GetCol34(tmplPos);
    for (int32_t i = 0; i < kItemValEntryCount; ++i) {
        // A type of -1 skips the entry. Value kind 0 adds v percent of the attribute, and kind 1
        // also multiplies by the level requirement: requirement 30, v 10 and attribute 50 add 150.
        const int32_t t = SItemCfgInt(kItemCfgValueSettings, SItemValAttrTypeKey(i));
        if (t == -1)
            continue;
        const int64_t a = static_cast<int64_t>(GetAppendAttr(t)) + GetBatchAttrSum(t);
        const int32_t kindOfValue = SItemCfgInt(kItemCfgValueSettings, SItemValTypeKey(i));
        const int32_t v = SItemCfgInt(kItemCfgValueSettings, SItemValValueKey(i));
        if (kindOfValue == 0)
            value += static_cast<__int128>(v) * a / 100;
        else if (kindOfValue == 1)
            value += static_cast<__int128>(lvReq) * v * a / 100;
    }
    value += TemplateInt(kItemAttrValue);
    // The first template status and each batch's status add their status values; a batch status of
    // -1 counts as id 0, which adds nothing.
    value += StatusValue(TemplateInt(kItemAttrStatus0));

    ILogicCfg* batchTable = BatchCfg();
    for (const SItemBatch& b : batches) {
        if (b.id == 0 || batchTable == nullptr)
            continue;
        const int32_t n = SCfgGetInt(kRandBatchStatus0, batchTable, b.id - 1);
        value += StatusValue(n == -1 ? 0 : n);
    }

    int32_t result = ClampToInt32(value);
    // The 53rd key of the section (the type key of value entry 17) doubles
    // as the divisor of the whole value, applied to its unsigned form.
    const int32_t divisor = SItemCfgInt(kItemCfgValueSettings, 52);
    if (divisor > 0)
        result = static_cast<int32_t>(static_cast<uint32_t>(result) / static_cast<uint32_t>(divisor));
    // Kept for later reads; ApplyToNpc sets it back to -1.
    valueCache = result;
    return result;
}
