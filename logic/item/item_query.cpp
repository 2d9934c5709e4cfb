// What an item answers about itself: its names and pictures, attributes,
// batches, reset offers, categories, binding and trade rules, time and the
// plain template reads the other item code asks for. Nothing here changes
// the item but the batch text the batch descriptions are written into.
#include "item/item.h"

#include <cstring>
#include <ctime>

#include "base/checked_format.h"
#include "config/cfg_list.h"
#include "config/item_compound_tables.h"
#include "config/item_improve_tables.h"
#include "config/item_settings.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "item/item_internal.h"
#include "item/item_mgr.h"
#include "item/item_query_util.h"
#include "world/status/status.h"

using namespace itemimpl;

namespace itemq {

// The bonus percent for append attributes is the colour's random-affect value times the batch
// count, plus the summed upgrade gain field. A colour outside the table counts as -1 per batch.
// For example, affect 5 with 3 batches and gain 10 gives 25.
int64_t AppendBonus(const SItem& item)
{
    const int32_t affect =
        item.colour >= 0 && item.colour < kItemCfgColorCount ? SItemCfgInt(kItemCfgAffectRandom, item.colour) : -1;
    return static_cast<int64_t>(affect) * item.batchCount + item.fields[kItemFldUpgradeGainSum];
}

int32_t WithBonus(int64_t value, int64_t bonus)
{
    // The arithmetic is done in 128 bits so that neither value*bonus nor the sum can overflow
    // before the clamp to int32. The division truncates toward zero, so 150 with bonus 25 gives
    // 150 + 37 = 187.
    return ClampToInt32(static_cast<__int128>(value) + static_cast<__int128>(value) * bonus / 100);
}

bool IsOrdinaryEquip(const SItem& item)
{
    // Details 16 to 26 are excluded; they cover IsAttrEquip's 16 to 24 and the 25/26 kinds that
    // GetEquipSubType reports as 3.
    return item.kind.general == kItemGenreEquip && (item.kind.detail < 16 || item.kind.detail > 26);
}

bool IsAttrEquip(const SItem& item)
{
    return item.kind.general == kItemGenreEquip && item.kind.detail >= 16 && item.kind.detail <= 24;
}

} // namespace itemq

using namespace itemq;

namespace {

// The text of an NPC target: the item is used on a world object.
constexpr const char* kNpcTargetText = "-2|-2|-2|-2|-2|-2|-2|-2";

// String-table texts the queries return.
constexpr int32_t kSpecNameString[3] = {1543, 1544, 1545};  // 6, 7, 8 or more batches
constexpr int32_t kMarkTypeString[3] = {1546, 1547, 1548};  // categories 2, 3, 4
constexpr int32_t kOverdateString = 921;

// These bounds checks guard every index into the batch arrays and their per-attribute value rows.
bool IsBatchPos(int32_t b) { return b >= 0 && b < kItemBatchCount; }
bool IsBatchAttr(int32_t j) { return j >= 0 && j < kItemRandomAttrCount; }

// The type column of attribute j in a batch's row; -1 without table, for
// id 0 or out of range.
int32_t BatchAttrType(ILogicCfg* table, const SItemBatch& batch, int32_t j)
{
    if (table == nullptr || batch.id == 0 || !IsBatchAttr(j))
        return -1;
    // Batch rows are keyed by batch id starting at 1, hence id - 1. Attribute type columns are two
    // apart, so attribute j's type column is kRandBatchAttrType0 + 2*j.
    return SCfgGetInt(kRandBatchAttrType0 + 2 * j, table, batch.id - 1);
}

// The icon of a batch: the first attribute type set in its row, shown as a
// group icon when more than one is set.
const char* BatchIcon(ILogicCfg* table, const SItemBatch& batch)
{
    if (table == nullptr)
        return "";
    // Unset types (-1) are skipped, the set ones are counted, and the first is kept. With types
    // -1, 12, 30 the icon is type 12 with group flag 1; with only 12 set, the flag is 0.
    int32_t first = -1;
    int32_t count = 0;
    for (int32_t j = 0; j < kItemRandomAttrCount; ++j) {
        const int32_t type = BatchAttrType(table, batch, j);
        if (type == -1)
            continue;
        if (count++ == 0)
            first = type;
    }
    if (count == 0)
        return "";
    return SGetEquipAttrIcon(first, count > 1 ? 1 : 0);
}

// The batch's description text used as a format with the given numbers,
// written into the item's batch text. The text comes from a data file, so
// the checked formatter decides whether it may be used as a format.
const char* WriteBatchDesc(SItem& item, ILogicCfg* table, const SItemBatch& batch, std::initializer_list<SFmtArg> args)
{
    if (table == nullptr)
        return "";
    // The row is chosen as in BatchAttrType. The result points into item.batchText, so the next
    // description written for this item replaces it.
    const char* format = SCfgGetStr(kRandBatchUserDesc, table, batch.id - 1);
    SFormatChecked(item.batchText, sizeof(item.batchText), format, args);
    return item.batchText;
}

// The status description record shared with the other status
// descriptions; the status module keeps it, a stand-in serves without it.
SStatus* DescStatus(int32_t id)
{
    if (SStatusMgr* mgr = SGetStatusMgr())
        return mgr->GetDescStatus(id);
    static SStatus standIn;
    standIn = SStatus{};
    standIn.templateId = id;
    return &standIn;
}

} // namespace

// ---------------------------------------------------------------- names and pictures

const char* SItem::GetName() const { return nameOverride[0] != '\0' ? nameOverride : TemplateStr(kItemAttrName); }
const char* SItem::GetImage() const { return TemplateStr(kItemAttrImage); }
const char* SItem::GetMiniImage() const { return TemplateStr(kItemAttrMiniImage); }

uint32_t SItem::GetBasicStatusID(int32_t flag) const
{
    // Any nonzero flag yields 0; flag 0 reads the template's first status column.
    return flag != 0 ? 0u : static_cast<uint32_t>(TemplateInt(kItemAttrStatus0));
}

SStatus* SItem::GetDescBaseStatus(int32_t flag) const
{
    const int32_t status = TemplateInt(kItemAttrStatus0);
    if (flag != 0 || status <= 0)
        return nullptr;
    return DescStatus(status);
}

SStatus* SItem::GetDescInlayArrangeStatus(int32_t index) const
{
    const uint32_t status = GetInlayArrangeStatusID(index);
    // Ids above the signed range are not status templates either.
    if (status < 1 || status > INT32_MAX)
        return nullptr;
    return DescStatus(static_cast<int32_t>(status));
}

const char* SItem::GetCompoundFlagName() const
{
    const int32_t id = fields[kItemFldCompoundFlag];
    ILogicCfg* table = SGetFixedCfg(SCfgSlotOf(kCompoundFlagName));
    // Compound flag ids count from 1. Zero, negative ids and ids past the row count give the empty
    // string instead of a table read.
    if (id <= 0 || id > SCfgGetRowCount(table))
        return "";
    return SCfgGetStr(kCompoundFlagAttrName, table, id - 1);
}

bool SItem::IsNoTarget() const { return TemplateStr(kItemAttrTarget)[0] == '\0'; }
// An NPC target is recognised only by an exact match with kNpcTargetText, while an empty target
// text means no target (IsNoTarget).
bool SItem::IsNpcTarget() const { return std::strcmp(TemplateStr(kItemAttrTarget), kNpcTargetText) == 0; }

int32_t SItem::GetMaxBuyCont() const
{
    // Level-1 task items and items without a template get 20. Other items get their stack size,
    // but never less than 20, so a stack of 5 still yields 20 and a stack of 50 yields 50.
    if ((kind.general == kItemGenreTask && kind.level == 1) || !HasTemplate())
        return 20;
    const int32_t stack = TemplateInt(kItemAttrStack);
    return stack > 20 ? stack : 20;
}

// ---------------------------------------------------------------- attributes

int32_t SItem::GetBasicAttr(int32_t type) const
{
    if (type < 0 || type >= kItemAttrTypeCount)
        return 0;
    // The template's method column picks the source of each value. Method 0 adds the template's
    // fixed values, method 1 adds the item's own rolled randomVals, and any other method adds
    // nothing. Every slot whose type matches is added, so two slots of one type stack.
    const int32_t method = TemplateInt(kItemRandomAttrTypeMethod);
    int64_t sum = 0;
    for (int32_t i = 0; i < kItemRandomAttrCount; ++i) {
        if (TemplateInt(kItemRandomAttrType0 + 2 * i) != type)
            continue;
        if (method == 0)
            sum += TemplateInt(kItemRandomAttrVal0 + 2 * i);
        else if (method == 1)
            sum += randomVals[i];
    }
    return ClampToInt32(sum);
}

int32_t SItem::GetRandomAttrType(int32_t i) const
{
    return i >= 0 && i < kItemRandomAttrCount ? TemplateInt(kItemRandomAttrType0 + 2 * i) : -1;
}

int32_t SItem::GetSelectableAttrType(int32_t i) const
{
    return i >= 0 && i < kItemSelectCount ? TemplateInt(kItemAttrSelectType0 + 2 * i) : -1;
}

int32_t SItem::GetSelectableAttrVal(int32_t i) const
{
    return i >= 0 && i < kItemSelectCount ? TemplateInt(kItemAttrSelectVal0 + 2 * i) : -1;
}

int32_t SItem::GetActivateAttrType(int32_t i) const
{
    // Unlike the random and selectable lists, the active types sit in consecutive columns.
    return i >= 0 && i < kItemActiveCount ? TemplateInt(kItemAttrActiveType0 + i) : -1;
}

int32_t SItem::GetUpgradeAttrType(int32_t i) const { return GetActivateAttrType(i); }

// The upgrade value of slot i is the append attribute for that slot's active type.
int32_t SItem::GetUpgradeAttrVal(int32_t i) const { return GetAppendAttr(GetActivateAttrType(i)); }

int32_t SItem::GetResetAppendAttr(int32_t type) const
{
    if (type < 0 || type >= kItemAttrTypeCount)
        return 0;
    int64_t sum = 0;
    // The chosen selectable attribute counts only when its index is in range and its type matches.
    const int32_t s = fields[kItemFldSelectedAttr];
    if (s >= 0 && s < kItemSelectCount && TemplateInt(kItemAttrSelectType0 + 2 * s) == type)
        sum = TemplateInt(kItemAttrSelectVal0 + 2 * s);
    const int32_t method = TemplateInt(kItemRandomAttrTypeMethod);
    for (int32_t i = 0; i < kItemRandomAttrCount; ++i) {
        if (TemplateInt(kItemRandomAttrType0 + 2 * i) != type)
            continue;
        // Method 0 has no roll to reset: the template's value as always.
        sum += method == 1 ? resetRandomVals[i] : GetRandomAttrVal(i, 0);
    }
    // The selection and reset rolls are summed, then raised by the same bonus as the current
    // attributes; for example, a sum of 40 with bonus 50 gives 60.
    return WithBonus(sum, AppendBonus(*this));
}

// ---------------------------------------------------------------- batches

uint32_t SItem::GetRandomBatchStatus(int32_t b) const
{
    ILogicCfg* table = BatchCfg();
    if (!IsBatchPos(b) || batches[b].id == 0 || table == nullptr)
        return 0;
    // A -1 in the status column means no status, and it is reported as 0, like an empty batch.
    const int32_t status = SCfgGetInt(kRandBatchStatus0, table, batches[b].id - 1);
    return status == -1 ? 0u : static_cast<uint32_t>(status);
}

int32_t SItem::GetRandomBatchAttrType(int32_t b, int32_t j) const
{
    return IsBatchPos(b) ? BatchAttrType(BatchCfg(), batches[b], j) : -1;
}

const char* SItem::GetRandomBatchUserDesc(int32_t b)
{
    if (!IsBatchPos(b))
        return nullptr;
    ILogicCfg* table = BatchCfg();
    // The description receives two numbers: the item's first rolled value for this batch and the
    // row's first attribute value.
    const int32_t full = SCfgGetInt(kRandBatchAttrVal0, table, batches[b].id - 1);
    return WriteBatchDesc(*this, table, batches[b], {batchVals[b][0], full});
}

const char* SItem::GetRandomBatchUserIcon(int32_t b) const
{
    return IsBatchPos(b) ? BatchIcon(BatchCfg(), batches[b]) : "";
}

int32_t SItem::CalcBatchRandomResultCnt() const
{
    int32_t n = 0;
    // A batch with id 0 is an empty position.
    for (const SItemBatch& batch : batches)
        n += batch.id != 0 ? 1 : 0;
    return n;
}

int32_t SItem::CountUnfullBatches() const
{
    int32_t n = 0;
    // Only filled batches count, and only those whose percent is not exactly 100.
    for (const SItemBatch& batch : batches)
        n += batch.id != 0 && batch.percent != 100 ? 1 : 0;
    return n;
}

int32_t SItem::GetResetBatchAttrType(int32_t b, int32_t j) const
{
    return IsBatchPos(b) ? BatchAttrType(BatchCfg(), resetBatches[b], j) : -1;
}

bool SItem::IsResetBatchValDiff(int32_t b, int32_t j) const
{
    // Positions or attributes out of range give false rather than an error.
    return IsBatchPos(b) && IsBatchAttr(j) && batchVals[b][j] != resetBatchVals[b][j];
}

const char* SItem::GetResetBatchUserDesc(int32_t b)
{
    if (!IsBatchPos(b))
        return nullptr;
    // A reset offer's description gets only its first offered value, unlike the current batch,
    // which gets two numbers.
    return WriteBatchDesc(*this, BatchCfg(), resetBatches[b], {resetBatchVals[b][0]});
}

const char* SItem::GetResetBatchUserIcon(int32_t b) const
{
    return IsBatchPos(b) ? BatchIcon(BatchCfg(), resetBatches[b]) : "";
}

// resetFlags holds one bit per reset kind 0 to 2. Kind 1 with flags 0b010 gives true, and any kind
// outside 0 to 2 gives false.
bool SItem::IsResetType(int32_t kind) const { return kind >= 0 && kind <= 2 && ((resetFlags >> kind) & 1) != 0; }

// ---------------------------------------------------------------- upgrade

int32_t SItem::GetMaxTotalUpgradeLvAttrP() const
{
    ILogicCfg* rules = SGetEnhanceRuleTable();
    const int64_t level = fields[kItemFldUpgradeLevel];
    if (level < 1)
        return 0;
    // Past the last row every cell reads -1: those levels are counted
    // without walking them, so a wild level from the server costs nothing.
    const int64_t rows = SCfgGetRowCount(rules);
    const int64_t walked = level < rows ? level : rows;
    int64_t sum = 0;
    for (int64_t l = 1; l <= walked; ++l)
        sum += SCfgGetInt(kEnhanceSvrMaxUpgrade, rules, static_cast<int32_t>(l - 1));
    // Each level past the table adds the -1 its row would read, so level 7 over 5 rows walks rows
    // 0 to 4 and then subtracts 2.
    sum -= level - walked;
    return ClampToInt32(sum);
}

int32_t SItem::GetMaxUpgradeLv() const
{
    ILogicCfg* rules = SGetEnhanceRuleTable();
    const int32_t need = SItemCfgRef::GetCol34(tmplPos);
    // The first grade whose needed level reaches the template's requirement, or whose row reads
    // -1, sets the maximum. For needs 10, 20, 30 and a requirement of 25, the result is 2. If
    // every grade needs less, all kItemUpgradeGradeCount grades are allowed.
    for (int32_t i = 0; i < kItemUpgradeGradeCount; ++i) {
        const int32_t lv = SCfgGetInt(kEnhanceEquipNeedLv, rules, i);
        if (lv == -1 || lv >= need)
            return i;
    }
    return kItemUpgradeGradeCount;
}

int32_t SItem::GetUpgradeLvNeed() const
{
    int64_t rate = SItemCfgInt(kItemCfgCommonVar, kItemUpgradeLvRate);
    if (rate < 1)
        rate = 1;
    // (level + rate)/rate equals level/rate + 1 for a nonnegative level, so rate 10 and level 25
    // give 3. A rate below 1 is treated as 1, which keeps the division defined.
    return ClampToInt32((rate + fields[kItemFldUpgradeLevel]) / rate);
}

// Only attribute equipment (details 16 to 24) whose active type is 2 can be upgraded.
bool SItem::CanbeUpgrade() const { return IsAttrEquip(*this) && GetActiveType() == 2; }

// ---------------------------------------------------------------- slots

SItem* SItem::GetInlayStoneByIdx(int32_t slot) const { return GetSlotItem(slot); }
SItem* SItem::GetDescInlayItem(int32_t slot) const { return GetSlotItem(slot); }

int32_t SItem::GetInlayedCount() const
{
    int32_t n = 0;
    // A slot holding -1 is empty.
    for (int32_t index : slots)
        n += index != -1 ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------- equipment kinds

int32_t SItem::GetEquipPartType() const
{
    if (kind.general != kItemGenreEquip)
        return -1;
    const int32_t d = kind.detail;
    // Details 0 to 5 map to themselves, 6 to 9 become 7, 9, 10 and 8, 10 to 23 shift up by one,
    // and 24 to 26 become 27 to 29. Parts 6, 25 and 26 are never produced, and any other detail
    // gives -1.
    if (d >= 0 && d <= 5)
        return d;
    switch (d) {
    case 6:
        return 7;
    case 7:
        return 9;
    case 8:
        return 10;
    case 9:
        return 8;
    case 24:
        return 27;
    case 25:
        return 28;
    case 26:
        return 29;
    default:
        break;
    }
    return d >= 10 && d <= 23 ? d + 1 : -1;
}

int32_t SItem::GetEquipSubType() const
{
    // The result is 0 for non-equipment, 1 for details 16 to 24, 3 for 25 and 26, and 2 for any
    // other equipment detail.
    if (kind.general != kItemGenreEquip)
        return 0;
    if (kind.detail >= 16 && kind.detail <= 24)
        return 1;
    if (kind.detail == 25 || kind.detail == 26)
        return 3;
    return 2;
}

uint32_t SItem::GetArmorsetID() const
{
    // GetArmorCategory folds values below 1 to 0, meaning no armor set, so no mapping row is read.
    const int32_t category = GetArmorCategory();
    if (category == 0)
        return 0;
    return static_cast<uint32_t>(SCfgRow::GetInt(kArmorsetMappingId, SGetArmorMappingRow(category)));
}

// ---------------------------------------------------------------- binding, trade

bool SItem::IsEquipBind() const { return TemplateInt(kItemAttrEquipBind) > 0; }
// The item is bound on gain either by its own gain flag or by the template's pickup-bind column.
bool SItem::IsGainBind() const { return (gainFlags & kItemGainBind) != 0 || TemplateInt(kItemAttrPickupBind) > 0; }
bool SItem::IsUsedBind() const { return kind.general == kItemGenreMedicine && TemplateInt(kItemAttrUseBind) > 0; }
bool SItem::IsUnique() const { return TemplateInt(kItemAttrRestrictCount) == 1; }
bool SItem::CanSell() const { return TemplateInt(kItemAttrCanSell) != 0; }
// A lock count of 1 or more blocks selling now, even when the template allows selling.
bool SItem::CurCanSell() const { return CanSell() && fields[kItemFldLockCount] < 1; }
bool SItem::CanExchange() const { return TemplateInt(kItemAttrCanExchange) != 0 && fields[kItemFldCount] > 0; }

bool SItem::CurCanExchange() const
{
    // Exchange now also needs no lock and a bind field of 0; auction then adds that the item is
    // not a task item.
    return CanExchange() && fields[kItemFldLockCount] < 1 && fields[kItemFldBind] == 0;
}

bool SItem::CurCanAuction() const { return CurCanExchange() && kind.general != kItemGenreTask; }

// ---------------------------------------------------------------- marks and categories

const char* SItem::GetEquipSpecName() const
{
    // Six and seven batches pick the first two texts, eight or more share the third, and fewer
    // than six give no name.
    if (batchCount == 6 || batchCount == 7)
        return SGetStringResText(kSpecNameString[batchCount - 6]);
    if (batchCount >= 8)
        return SGetStringResText(kSpecNameString[2]);
    return "";
}

const char* SItem::GetEquipMarkType() const
{
    // Categories are tried in the order 2, 3, 4, and the first one the template lists wins, so an
    // item in both 2 and 4 shows category 2's text.
    for (int32_t c = 2; c <= 4; ++c)
        if (IsCate(c))
            return SGetStringResText(kMarkTypeString[c - 2]);
    return "";
}

bool SItem::IsCate(int32_t category) const
{
    for (int32_t i = 0; i < kItemCateCount; ++i)
        if (TemplateInt(kItemAttrCate0 + i) == category)
            return true;
    return false;
}

// ---------------------------------------------------------------- time

bool SItem::IsOverdue() const
{
    const uint32_t expiry = GetExpiry();
    // An expiry of 0 means the item never expires. Otherwise the item is overdue once server time
    // has passed the expiry.
    return expiry != 0 && expiry < SSvrUnixTimeStamp();
}

uint32_t SItem::GetResidueTime() const
{
    const uint32_t expiry = GetExpiry();
    const uint32_t now = SSvrUnixTimeStamp();
    // Comparing first keeps the unsigned subtraction from wrapping, so the result is 0 once the
    // item has expired or when it has no expiry.
    return now < expiry ? expiry - now : 0u;
}

const char* SItem::GetOverdateTime() const
{
    // Shared by such queries: the next call overwrites it.
    static char text[kItemTextSize];
    const uint32_t expiry = GetExpiry();
    if (expiry == 0)
        return "";
    // The expiry is read as a Unix timestamp and broken into local time, and a failed conversion
    // gives an empty text.
    const time_t at = static_cast<time_t>(expiry);
    std::tm local{};
    if (localtime_r(&at, &local) == nullptr)
        return "";
    // tm_mon counts from 0 and tm_year from 1900, so both are shifted to calendar values.
    const int32_t month = local.tm_mon + 1;
    // The string table's text decides the layout; it may use fewer of the
    // numbers (the item module's text uses one), never more or other kinds.
    SFormatChecked(text, sizeof(text), SGetStringResText(kOverdateString),
                   {local.tm_year + 1900, month, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                    local.tm_wday, month, local.tm_mday});
    return text;
}

// ---------------------------------------------------------------- element, sound, misc

int32_t SItem::GetElementEnum() const
{
    // This reads the type of random attribute slot 4. Types 40 to 89 form five blocks of ten.
    const int32_t t = TemplateInt(kItemRandomAttrType0 + 2 * 4);
    if (t < 40 || t > 89)
        return -1;
    // Within a block, offsets 0 to 5 give elements 0, 1 and 2 in pairs, and offsets 6 to 9 give
    // none. For example, type 53 has offset 3 and gives element 1.
    const int32_t inTen = (t - 40) % 10;
    return inTen < 6 ? inTen / 2 : -1;
}

void SItem::PlayRelSound() const
{
    // The sound is an offset from the first numbered sound in the item config's string variables.
    // The sum is taken in 64 bits, and a result outside int32 plays nothing.
    const int64_t key = static_cast<int64_t>(kItemNumberedSound0) + TemplateInt(kItemAttrRelSound);
    if (key < 0 || key > INT32_MAX)
        return;
    SPlayItemSound(SItemCfgStr(kItemCfgStrVar, static_cast<int32_t>(key)), true);
}

int32_t SItem::GetStoneCompRuleIdx() const
{
    // Only materials of particular kind 12 have a stone compound rule, and its index is read from
    // the template's fatigue column.
    if (kind.general != kItemGenreMaterials || kind.particular != 12)
        return -1;
    return TemplateInt(kItemAttrFatigue);
}

uint32_t SItem::GetFeedSkillID() const
{
    // randomSkill selects one of the template's random skill entries, whose ids are two columns
    // apart. An out-of-range selection yields 0.
    if (randomSkill < 0 || randomSkill >= kItemRandomSkillCount)
        return 0;
    return static_cast<uint32_t>(TemplateInt(kItemRandomSkillId0 + 2 * randomSkill));
}

// Both the template's use-IB flag and nonempty contents are required.
bool SItem::IsCostIBUsedItem() const { return TemplateInt(kItemAttrPackItemUseIb) > 0 && !contents.empty(); }

// ---------------------------------------------------------------- plain template reads

int32_t SItem::GetQuality() const { return TemplateInt(kItemAttrQuality); }

int32_t SItem::GetStackLimit() const
{
    // Level-1 task items report a stack limit of 0 here, whereas GetMaxBuyCont gives them 20.
    return kind.general == kItemGenreTask && kind.level == 1 ? 0 : TemplateInt(kItemAttrStack);
}

int32_t SItem::GetSellPrice() const { return TemplateInt(kItemAttrSellPrice); }
int32_t SItem::GetActiveType() const { return TemplateInt(kItemAttrActiveType); }

int32_t SItem::GetArmorCategory() const
{
    const int32_t category = TemplateInt(kItemAttrArmorsetId);
    return category >= 1 ? category : 0;
}

int32_t SItem::GetRestrictCount() const { return TemplateInt(kItemAttrRestrictCount); }
int32_t SItem::GetFlags() const { return TemplateInt(kItemAttrFlags); }
int32_t SItem::GetFigurePart() const { return TemplateInt(kItemAttrFigurePart); }

int32_t SItem::GetResId(int32_t profession, int32_t sex) const
{
    if (profession < 0 || profession >= kItemResProfCount || sex < 0 || sex > 1)
        return 0;
    // Each profession has two columns, one for sex 0 and one for sex 1, so profession 2 with sex 1
    // reads column kItemAttrResProf0Man + 5.
    return TemplateInt(kItemAttrResProf0Man + 2 * profession + sex);
}

int32_t SItem::GetDoubleRandType() const { return TemplateInt(kItemAttrDoubleRandType); }
const char* SItem::GetRpRepresent() const { return TemplateStr(kItemAttrRpRepresent); }
int32_t SItem::GetTemplateInt130() const { return TemplateInt(kItemAttrUserDefinedVal); }
bool SItem::IsUpgradeStone() const { return kind.general == kItemGenreMaterials && kind.particular == 4; }

bool SItem::IsUsableKind() const
{
    switch (kind.general) {
    case kItemGenreMedicine:
    case kItemGenreTarget:
    case kItemGenreHorse:
        return true;
    case kItemGenreTask:
        // A task item is usable only at level 0 and when its use type is not 2.
        return kind.level == 0 && TemplateInt(kItemAttrUseType) != 2;
    default:
        return false;
    }
}

// A valueCache of -1 means no cached value, and GetValue is called instead.
int32_t SItem::GetCachedValue() { return valueCache == -1 ? GetValue() : valueCache; }

bool SItem::IsDurabilityNotFull() const
{
    // Only equipment with a nonnegative durability is checked against its maximum; anything else
    // reports false.
    if (kind.general != kItemGenreEquip || fields[kItemFldDurability] < 0)
        return false;
    return fields[kItemFldDurability] != fields[kItemFldMaxDurability];
}
