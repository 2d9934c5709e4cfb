// The item module's description items and table questions.
#include <cstdio>
#include <cstring>

#include "base/checked_format.h"
#include "config/cfg_list.h"
#include "config/ini_config.h"
#include "config/item_improve_tables.h"
#include "config/item_settings.h"
#include "config/item_shop_tables.h"
#include "config/item_templates.h"
#include "config/npc_tables.h"
#include "config/player_tables.h"
#include "config/string_tables.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "item/item_mgr.h"
#include "world/represent/represent_unit.h"

namespace {

// Keys of "PlayerCommonVar": the kind record of the death item.
constexpr int32_t kPlayerDeathItemGeneral = 91;

// "item_renew_methord_time_%d" -1: the method has no time limit.
constexpr int32_t kRenewWithoutTime = -1;
constexpr int32_t kStrRenewWithoutTime = 920;
constexpr int32_t kStrRenewWithTime = 921;

constexpr int32_t kStrRangeFeedA = 1219;
constexpr int32_t kStrRangeFeedB = 1220;
constexpr int32_t kStrRangeA = 1499;
constexpr int32_t kStrRangeB = 1500;

const char* StringText(int32_t id) { return SGetStringResText(id); }

ILogicCfg* MembershipTable() { return SGetFixedCfg(SCfgSlotOf("MembershipCard")); }

// A column of "enhance_rule" for rule id (row id - 1); -1 outside 1..rows.
int32_t EnhanceCell(int32_t column, int32_t ruleId)
{
    const SItemUpgradeRuleCfg* rules = SGetEnhanceRuleCfg();
    return rules != nullptr ? rules->GradeCell(column, ruleId, -1) : -1;
}

bool InRange(int32_t type, int32_t lo, int32_t hi) { return type >= lo && type <= hi; }

} // namespace

// ---------------------------------------------------------------- description items

SItem* SItemMgr::GetDescItemByItemIdStr(const char* text)
{
    // A null or empty text gives no item at all, rather than the description item of kind 0,0,0,0.
    if (text == nullptr || *text == '\0')
        return nullptr;
    // sscanf stops at the first field that fails to parse, so "3,x,5" gives {3,0,0,0}: the 5 after
    // the bad field is never read.
    int32_t v[4] = {0, 0, 0, 0};
    // Fields that do not parse stay 0.
    std::sscanf(text, "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]);
    return GetDescItem(v[0], v[1], v[2], v[3]);
}

// Reads four consecutive keys of the player table's common section, general at 91 and detail,
// particular and level at 92 to 94, into one item kind.
SItemKind SGetDeathItemKind()
{
    ILogicCfg* cfg = SGetPlayerCfgTable();
    SItemKind kind;
    kind.general = SIniCfgGetInt(cfg, kPlayerCommonVar, kPlayerDeathItemGeneral);
    kind.detail = SIniCfgGetInt(cfg, kPlayerCommonVar, kPlayerDeathItemGeneral + 1);
    kind.particular = SIniCfgGetInt(cfg, kPlayerCommonVar, kPlayerDeathItemGeneral + 2);
    kind.level = SIniCfgGetInt(cfg, kPlayerCommonVar, kPlayerDeathItemGeneral + 3);
    return kind;
}

// The description item of the death item's kind, so the item read from the player table.
SItem* SItemMgr::GetReviveDescItem()
{
    const SItemKind k = SGetDeathItemKind();
    return GetDescItem(k.general, k.detail, k.particular, k.level);
}

// Only the first three entries of the member gains setting are reachable; any other n gives null
// without touching the config.
SItem* SItemMgr::GetMemGainsItem(int32_t n)
{
    if (n < 0 || n > 2)
        return nullptr;
    return GetDescItemByItemIdStr(SItemCfgStr(kItemCfgMemberGains, n));
}

SItem* SItemMgr::GetMemGainsChkItem(int32_t n)
{
    if (n < 0 || n > 2)
        return nullptr;
    // The check items sit after two blocks of kItemMemberGainsCount entries, so entry n of this
    // list is read at 2 * kItemMemberGainsCount + n.
    return GetDescItemByItemIdStr(SItemCfgStr(kItemCfgMemberGains, 2 * kItemMemberGainsCount + n));
}

// Turns a description item into a suit preview: bound, potency capped, and its ordinary bonus
// raised so the first random attribute reaches wanted.
SItem* SItemMgr::GetDescSuit(int32_t general, int32_t detail, int32_t particular, int32_t level, int32_t potency,
                             int32_t wanted)
{
    SItem* item = GetDescItem(general, detail, particular, level);
    if (item == nullptr)
        return nullptr;
    item->fields[kItemFldBind] = 1;
    const int32_t maxPotency = item->GetMaxPotency();
    // Potency is clamped to the item's maximum, for example 12 asked with a maximum of 10 stores
    // 10.
    item->fields[kItemFldPotency] = potency < maxPotency ? potency : maxPotency;
    int64_t base = 0;
    // Method 0 takes the template's first random value, plus the ordinary bonus for ordinary
    // kinds; method 1 takes the item's own first random value; any other method leaves the base at
    // 0.
    switch (item->TemplateInt(kItemRandomAttrTypeMethod)) {
    case 0:
        base = item->TemplateInt(kItemRandomAttrVal0);
        if (SItemCfgRef::IsOrdinaryKind(item->kind))
            base += item->GetOrdinaryBonus();
        break;
    case 1:
        base = item->randomVals[0];
        break;
    default:
        break;
    }
    // Worked through: wanted 100, ordinary bonus 10, base 70 stores 100 - 10 - 70 = 20 as the new
    // bonus; a base already at or above wanted leaves the field unchanged.
    if (base < wanted) {
        // Computed wide: the table values are outside input.
        const int64_t bonus = static_cast<int64_t>(wanted) - item->GetOrdinaryBonus() - base;
        // The 64-bit result is cut to its low 32 bits, so a difference outside the int32 range
        // wraps instead of overflowing.
        item->fields[kItemFldOrdinaryBonus] = static_cast<int32_t>(static_cast<uint32_t>(bonus));
    }
    return item;
}

// ---------------------------------------------------------------- table questions

int32_t SItemMgr::GetItemDlgId(int32_t general, int32_t detail, int32_t particular, int32_t level) const
{
    // The four kind values form the key of the template index; an unknown kind gives dialog id 0.
    const SCfgRowPos pos = SGetItemTemplateIndex().FindTemplate({general, detail, particular, level});
    if (!SCfgRowPos::IsValid(pos))
        return 0;
    return SCfgRowPos::GetInt(pos, kItemAttrDlgId);
}

const char* SItemMgr::GetAttrMappingStr(int32_t groupId) const
{
    ILogicCfg* table = SGetAttrGroupTable();
    // Group ids are 1-based: group 1 reads row 0, and any id outside 1..row count gives an empty
    // string.
    if (groupId < 1 || groupId > SCfgGetRowCount(table))
        return "";
    return SCfgGetStr(kAttrGroupUserStr, table, groupId - 1);
}

int32_t SItemMgr::GetAttrMappintAttr(int32_t groupId, int32_t n) const
{
    ILogicCfg* table = SGetAttrGroupTable();
    // Both the group id and the attribute column n are bounded before the table is read; either
    // out of range gives -1.
    if (groupId < 1 || groupId > SCfgGetRowCount(table) || n < 0 || n >= kAttrGroupAttrCount)
        return -1;
    return SCfgGetInt(kAttrGroupAttr0 + n, table, groupId - 1);
}

SArmorsetView* SItemMgr::GetDescArmorset(int32_t setId)
{
    const SArmorsetCfgs* sets = SGetArmorsetCfgs();
    // The row is copied into the member m_armorsetRow, so the returned pointer stays the same
    // across calls and its contents change with each set asked for; GetArmorPartName refills the
    // same row.
    return sets != nullptr && sets->GetArmorset(setId, &m_armorsetRow) ? &m_armorsetRow : nullptr;
}

const char* SItemMgr::GetArmorPartName(int32_t setId, int32_t part)
{
    const SArmorsetCfgs* sets = SGetArmorsetCfgs();
    if (sets == nullptr || !sets->GetArmorset(setId, &m_armorsetRow))
        return "";
    // A part outside 0..kArmorsetPartCount-1 looks up category 0 instead of reading past the part
    // columns.
    const int32_t cateId = part >= 0 && part < kArmorsetPartCount ? SCfgRow::GetInt(kArmorsetPart0CateId + part,
                                                                                    m_armorsetRow)
                                                                  : 0;
    const SArmorMappingCfg* mapping = SGetArmorMappingCfg();
    if (mapping == nullptr)
        return "";
    return SCfgRow::GetStr(kArmorCateName, mapping->GetRow(cateId));
}

// Maps an equipment part to a string id; unlike its neighbours it returns null, not "", outside
// 0..30.
const char* SItemMgr::GetItemPartDesc(int32_t part) const
{
    int32_t id;
    if (part < 0 || part > 30)
        return nullptr;
    // Parts 0..23 map to 896..919 (part 5 gives 901) and 24..27 map to 1380..1383 (part 25 gives
    // 1381); 28, 29 and 30 each have a fixed id.
    if (part <= 23)
        id = 896 + part;
    else if (part <= 27)
        id = 1380 + part - 24;
    else if (part == 28)
        id = 27;
    else if (part == 29)
        id = 29;
    else
        id = 923;
    return StringText(id);
}

const char* SItemMgr::ItemAttrFeedShowTransName(int32_t type) const
{
    // The two low-high range pairs share one feed name each: 16 and 17 get one, 22 and 23 the
    // other.
    if (type == 16 || type == 17)
        return StringText(kStrRangeFeedA);
    if (type == 22 || type == 23)
        return StringText(kStrRangeFeedB);
    // The name table runs past the item attributes; a type that is not one
    // of them has no name here.
    if (type < 0 || type >= kItemAttrTypeCount)
        return "";
    return SGetAttrTransName(type, SGetStringResTable());
}

// Pairs 16-18, 17-19, 22-24 and 23-25: either member of a pair gives the low one, so 18 gives 16,
// and any other type gives -1.
int32_t SItemMgr::GetItemRangeLowAttrType(int32_t type)
{
    switch (type) {
    case 16: case 18: return 16;
    case 17: case 19: return 17;
    case 22: case 24: return 22;
    case 23: case 25: return 23;
    default: return -1;
    }
}

// The same pairs as the low lookup, giving the high member, so 16 gives 18.
int32_t SItemMgr::GetItemRangeHighAttrType(int32_t type)
{
    switch (type) {
    case 16: case 18: return 18;
    case 17: case 19: return 19;
    case 22: case 24: return 24;
    case 23: case 25: return 25;
    default: return -1;
    }
}

// True only for the low members of the four range pairs.
bool SItemMgr::ItemAttrIsRangeLowType(int32_t type) { return type == 16 || type == 17 || type == 22 || type == 23; }

// One text covers the types 16..19 and another covers 22..25; any other type gets an empty string.
const char* SItemMgr::GetItemRangeAttrDesc(int32_t type) const
{
    if (InRange(type, 16, 19))
        return StringText(kStrRangeA);
    if (InRange(type, 22, 25))
        return StringText(kStrRangeB);
    return "";
}

bool SItemMgr::ItemAttrIsRangeType(int32_t type) { return InRange(type, 16, 19) || InRange(type, 22, 25); }

bool SItemMgr::ItemAttrNeedFeedShow(int32_t type)
{
    // Every attribute type is shown in feed view except the high members of the range pairs, 18,
    // 19, 24 and 25.
    return InRange(type, 0, 17) || InRange(type, 20, 23) || InRange(type, 26, kItemAttrTypeCount - 1);
}

int32_t SItemMgr::GetAppendAttrSubType(int32_t type)
{
    // Odd types inside the attribute range give 1; even types and any type outside it give 0.
    return type >= 0 && type < kItemAttrTypeCount && (type & 1) != 0 ? 1 : 0;
}

// Parts 17..27 give 1 and 28..30 give 3; every other value, negative ones included, gives 2.
int32_t SItemMgr::GetEquipPosSubType(int32_t part)
{
    if (InRange(part, 17, 27))
        return 1;
    if (InRange(part, 28, 30))
        return 3;
    return 2;
}

const char* SItemMgr::GetFeedMethodDesc(int32_t) { return ""; }

int32_t SItemMgr::GetComparedResultAttr(int32_t type) const
{
    // Reads the differences left by the last PreCompare; a type outside the attribute range gives
    // 0.
    return type >= 0 && type < kItemAttrTypeCount ? m_compared[type] : 0;
}

int32_t SItemMgr::GetMinUpgradeStoneCnt(int32_t ruleId) const
{
    const SItemUpgradeRuleCfg* rules = SGetEnhanceRuleCfg();
    // -1 when the enhance rule table is not loaded.
    return rules != nullptr ? rules->GetMinStoneNum(ruleId) : -1;
}
int32_t SItemMgr::GetMinUpgradeAttrP(int32_t ruleId) const { return EnhanceCell(kEnhanceMinUpgrade, ruleId); }
int32_t SItemMgr::GetMaxUpgradeAttrP(int32_t ruleId) const { return EnhanceCell(kEnhanceMaxUpgrade, ruleId); }
int32_t SItemMgr::GetSvrMinUpgradeAttrP(int32_t ruleId) const { return EnhanceCell(kEnhanceSvrMinUpgrade, ruleId); }
int32_t SItemMgr::GetSvrMaxUpgradeAttrP(int32_t ruleId) const
{
    const SItemUpgradeRuleCfg* rules = SGetEnhanceRuleCfg();
    return rules != nullptr ? rules->GetSvrMaxUpgrade(ruleId) : -1;
}

int32_t SItemMgr::GetMaxUpgradeStoneCnt() const { return SItemCfgInt(kItemCfgCommonVar, kItemUpgradeMaxStone); }

// Only n 8 and 9 have a level limit, read from two consecutive keys starting at
// kItemRandUpgradeLvLimit0; any other n needs level 0.
int32_t SItemMgr::GetResetBatchUpgradeLvNeed(int32_t n) const
{
    if (n != 8 && n != 9)
        return 0;
    return SItemCfgInt(kItemCfgResetRandBatch, kItemRandUpgradeLvLimit0 + n - 8);
}

bool SItemMgr::CanRandomValidBatchData(int32_t colour, int32_t batch) const
{
    if (colour < 0 || colour >= kItemCfgColorCount || batch < 0 || batch >= kItemRandBatchCount)
        return false;
    // A batch counts as valid only when its configured value for the colour is above 0;
    // out-of-range colour or batch gives false.
    return SItemCfgInt(kItemCfgResetRandBatch, SItemResetRandBatchKey(colour, batch)) > 0;
}

// Fills m_compared with y minus x for each attribute, for example y 50 and x 80 store -30; a null
// item keeps the previous results.
void SItemMgr::PreCompare(const SItem* x, const SItem* y)
{
    if (x == nullptr || y == nullptr)
        return;
    for (int32_t t = 0; t < kItemAttrTypeCount; ++t) {
        // Attribute sums of the data may lie far apart: the difference wraps
        // as the 32-bit result the scripts read, without overflow.
        const int64_t diff = static_cast<int64_t>(y->GetBasicAttr(t)) - x->GetBasicAttr(t);
        m_compared[t] = static_cast<int32_t>(static_cast<uint32_t>(diff));
    }
}

const char* SItemMgr::GetItemRenewMethordDesc(int32_t n)
{
    // The returned text lives in the member m_text, so each call overwrites what an earlier call
    // returned.
    if (n < 0 || n >= kItemRenewMethordCount)
        return "";
    const int32_t time = SItemCfgInt(kItemCfgCommonVar, kItemRenewMethordTime0 + n);
    // A time of -1 picks the no-limit text, so no number is formatted.
    if (time == kRenewWithoutTime)
        return StringText(kStrRenewWithoutTime);
    // The string table's text is a format from the data: checked against
    // the one integer given.
    SFormatChecked(m_text, sizeof(m_text), StringText(kStrRenewWithTime), {time});
    return m_text;
}

int32_t SItemMgr::GetItemRenewMethordCost(int32_t n) const
{
    // Method index outside the configured count costs 0.
    if (n < 0 || n >= kItemRenewMethordCount)
        return 0;
    return SItemCfgInt(kItemCfgCommonVar, kItemRenewMethordCost0 + n);
}

// The membership card table is looked up by slot name on each call.
int32_t SItemMgr::GetMembershipCardFuncCnt() const { return SCfgGetRowCount(MembershipTable()); }

const char* SItemMgr::GetMembershipCardFuncName(int32_t row) const
{
    // A negative row gives an empty name; the same guard gives type 0 below.
    return row < 0 ? "" : SCfgGetStr(kMembershipCardName, MembershipTable(), row);
}

int32_t SItemMgr::GetMembershipCardFuncType(int32_t row) const
{
    return row < 0 ? 0 : SCfgGetInt(kMembershipCardType, MembershipTable(), row);
}

const char* SItemMgr::GetMembershipCardFuncDesc(int32_t n, int32_t row) const
{
    // Four description columns per row, n 0..3, read from kMembershipCardDesc0 on.
    if (n < 0 || n > 3 || row < 0)
        return "";
    return SCfgGetStr(kMembershipCardDesc0 + n, MembershipTable(), row);
}

// ---------------------------------------------------------------- preview model

void SItemMgr::ReCreateGlobalItemRp(SItem* item)
{
    // Releasing first means a null item or an item without a model resource leaves no preview at
    // all.
    m_preview->Release();
    if (item == nullptr)
        return;
    const char* resource = item->GetRpRepresent();
    if (resource == nullptr || *resource == '\0')
        return;
    // After the release the handle is checked for -1 to decide whether the preview must be created
    // before loading.
    if (m_preview->m_nHandle == -1)
        m_preview->Create(nullptr, 0, 0);
    m_preview->LoadResource(resource);
    m_preview->SetVisible(0, 0);
    // If the "Anicfgs" slot is not an NPC animation set, the cast gives null and an empty action
    // name is played.
    const auto* ani = dynamic_cast<const SNpcAniCfgSet*>(SGetFixedCfg(SCfgSlotOf("Anicfgs")));
    m_preview->PlayAnimation(ani != nullptr ? ani->GetActionName(0) : "", 1, -1, 1.0f, 2, 0, 0, 0);
}

// -1 while no preview is created, the value ReCreateGlobalItemRp tests.
int32_t SItemMgr::GetGlobalItemRp() const { return m_preview->m_nHandle; }

void SItemMgr::DestroyGlobalItemRp() { m_preview->Release(); }

// ---------------------------------------------------------------- name search

int32_t SItemMgr::SearchItemsByName(const char* text)
{
    // An empty text returns 0 without clearing, so the previous search result stays in
    // m_searchResult.
    if (text == nullptr || *text == '\0')
        return 0;
    m_searchResult.clear();
    for (const auto& [name, kind] : SGetItemTemplateIndex().GetNameIndex()) {
        // The cheap byte test first: most names do not contain the text, and
        // building the description item reads the whole template.
        if (name.find(text) == std::string::npos)
            continue;
        SItem* desc = GetDescItem(kind.general, kind.detail, kind.particular, kind.level);
        // Only names whose item can currently be exchanged are kept; the kinds go to
        // m_searchResult in index order.
        if (desc != nullptr && desc->CurCanExchange())
            m_searchResult.push_back(kind);
    }
    return static_cast<int32_t>(m_searchResult.size());
}
