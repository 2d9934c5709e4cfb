// Equipment upgrade, unbind, attribute reset and the two inheritances: the
// tests the scripts call to show a reason, and the requests that run the
// same test before anything goes to the server. The server does the work;
// its results come back as item updates.
#include <cstdint>
#include <initializer_list>

#include "config/item_improve_tables.h"
#include "config/item_settings.h"
#include "config/item_templates.h"
#include "config/tab_config.h"
#include "core/rpc_msg.h"
#include "item/item.h"
#include "item/item_query_util.h"
#include "item/item_upgrade_internal.h"
#include "item/player_item_list.h"

using namespace itemup;

namespace {

// Null-safe: a missing item is never a material; the genre and the particular kind must both
// match.
bool IsMaterial(const SItem* item, int32_t particular)
{
    return item != nullptr && item->GetGeneral() == kItemGenreMaterials && item->GetParticular() == particular;
}

// Both inheritances pass something between two attribute pieces (details
// 16..24) of the list: 0 when both are there, else the code of the first
// that is not.
int32_t FindInheritPair(const SPlayerItemList& list, uint32_t sourceId, uint32_t targetId, const SItem** source,
                        const SItem** target)
{
    *source = list.SearchID(sourceId);
    // The source is tested first, so when both are missing the source's code is returned.
    if (*source == nullptr || !itemq::IsAttrEquip(**source))
        return SPlayerItemList::kOpInheritNoSrcEquip;
    *target = list.SearchID(targetId);
    if (*target == nullptr || !itemq::IsAttrEquip(**target))
        return SPlayerItemList::kOpInheritNoDstEquip;
    return SPlayerItemList::kOpNoError;
}

} // namespace

// A Begin of 0 sends nothing; each Put result of 0 stops before Send, so a half-built message
// never goes out. Any tag other than 'u' puts a signed 32-bit value, and tags needs at least one
// character per value.
void itemup::SendRequest(const char* name, const char* tags, std::initializer_list<int64_t> values)
{
    SRpcMsg msg;
    if (msg.Begin(name) == 0)
        return;
    const char* tag = tags;
    for (int64_t v : values) {
        const int32_t ok = *tag == 'u' ? msg.Args().PutUInt(static_cast<uint32_t>(v))
                                       : msg.Args().PutInt(static_cast<int32_t>(v));
        if (ok == 0)
            return;
        ++tag;
    }
    msg.Send();
}

// ---------------------------------------------------------------- upgrade

int32_t SPlayerItemList::ChkUpgradeExc(uint32_t equipId, int32_t general, int32_t detail, int32_t particular,
                                       int32_t level, int32_t count) const
{
    // Tests run in order and the first failure is the reason shown: equipment, stone in the bag,
    // upgradability, stone count, grade, rule limits, money.
    const SItem* equip = SearchID(equipId);
    if (equip == nullptr)
        return kOpNoEquip;
    const SItemBox& bag = Box(kBagBox);
    const SItem* stone = bag.MatchItem(general, detail, particular, level);
    if (!IsMaterial(stone, kParticularUpgradeStone))
        return kOpUpgradeNoStone;
    if (!equip->CanbeUpgrade())
        return kOpUpgradeCannotUp;
    // A count below 1 is refused before the count of unlocked matching stones is compared.
    if (count < 1 || bag.CountUnlocked(general, detail, particular, level) < count)
        return kOpUpgradeLessStoneCnt;
    const int64_t grade = stone->GetQuality();
    // The stone grade may be at most one above the current upgrade and at most the item's top
    // level; for example, an equipment at upgrade 2 takes grades up to 3.
    if (grade > int64_t{equip->GetUpgrade()} + 1 || grade > equip->GetMaxUpgradeLv())
        return kOpUpgradeLvNoAccord;
    // The rule's minimum stone number; -1 (no table or row) is reported as too few stones.
    const int32_t need = RuleMinStoneNum(grade);
    if (need < 1 || count < need)
        return kOpUpgradeLessStoneCnt;
    // The equipment's percentage at this grade has reached the server's top for the grade.
    if (equip->GetUpgradeLvAttrP(static_cast<int32_t>(grade)) >= RuleSvrMaxUpgrade(grade))
        return kOpUpgradeMaxUpLv;
    // The cost is priced with the first matching stone found in the bag.
    if (!HasMoney(GetUpgradeCost(stone->GetID(), equipId)))
        return kOpLessMoney;
    return kOpNoError;
}

int32_t SPlayerItemList::ReqUpgradeExc(uint32_t equipId, int32_t general, int32_t detail, int32_t particular,
                                       int32_t level, int32_t count)
{
    // Returns 1 when the test refuses, and 0 once the request has been handed to SendRequest,
    // whether or not it was sent.
    if (ChkUpgradeExc(equipId, general, detail, particular, level, count) != kOpNoError)
        return 1;
    SendRequest("ReqUpgrade", "uiiiii", {equipId, general, detail, particular, level, count});
    return 0;
}

int32_t SPlayerItemList::GetUpgradeProability(int32_t n) const
{
    // The product is formed in 64 bits and clamped to 0..100; for example, n = 3 with a setting of
    // 20 gives 60, n = 6 gives 120 and is clamped to 100.
    const int64_t p = int64_t{n} * SItemCfgInt(kItemCfgCommonVar, kItemUpgradeProCfg);
    return p < 0 ? 0 : p > 100 ? 100 : static_cast<int32_t>(p);
}

// ---------------------------------------------------------------- unbind

int32_t SPlayerItemList::ChkUnBind(uint32_t itemId) const
{
    const SItem* item = SearchID(itemId);
    if (item == nullptr)
        return kOpNoItem;
    // An unbound item is refused before its genre is looked at.
    if (item->GetBind() == 0)
        return kOpUnbindIsNotBind;
    // Only equipment of sub type 1 can be unbound.
    if (item->GetGeneral() != kItemGenreEquip || item->GetEquipSubType() != 1)
        return kOpNoEquip;
    // The number of unbinds the item has already had is checked against the common limit in the
    // configuration.
    if (item->GetUnBindCnt() >= SItemCfgInt(kItemCfgCommonVar, kItemUnbindCntLmt))
        return kOpUnbindCntLmt;
    const SItemBox& bag = Box(kBagBox);
    if (bag.MatchItem(kItemGenreMaterials, -1, kParticularUnbindStone, -1) == nullptr)
        return kOpUnbindNoStone;
    if (bag.CountUnlocked(kItemGenreMaterials, -1, kParticularUnbindStone, -1) < GetNeedUnBindStoneCnt(itemId))
        return kOpUnbindLessStoneCnt;
    if (!HasMoney(GetUnbindCost(itemId)))
        return kOpLessMoney;
    return kOpNoError;
}

void SPlayerItemList::ReqUnBind(uint32_t itemId)
{
    if (ChkUnBind(itemId) == kOpNoError)
        SendRequest("ReqUnBind", "u", {itemId});
}

int32_t SPlayerItemList::GetNeedUnBindStoneCnt(uint32_t itemId) const
{
    const SItem* item = SearchID(itemId);
    if (item == nullptr)
        return -1;
    // The colour picks the column; for example, colour 2 reads kItemUnbindStoneColor0 + 2.
    const int32_t colour = item->GetColor();
    if (colour < 0 || colour >= kItemCfgColorCount)
        return -1;
    return SItemCfgInt(kItemCfgOpCost, kItemUnbindStoneColor0 + colour);
}

// ---------------------------------------------------------------- attribute reset

int32_t SPlayerItemList::ChkResetAttr(uint32_t equipId, uint32_t stoneId) const
{
    const SItem* equip = SearchID(equipId);
    if (equip == nullptr)
        return kOpNoEquip;
    const SItem* stone = SearchID(stoneId);
    if (!IsMaterial(stone, kParticularResetStone))
        return kOpResetAttrNoValuable;
    // The stone must be at least the equipment's colour, and its quality must reach the
    // equipment's template value from GetCol34, the same value the costs scale with.
    if (stone->GetColor() < equip->GetColor())
        return kOpResetAttrNoAccord;
    if (stone->GetQuality() < SItemCfgRef::GetCol34(equip->tmplPos))
        return kOpResetAttrNoAccord;
    if (!HasMoney(GetResetAttrCost(equipId)))
        return kOpLessMoney;
    if (stone->GetLevel() == 3) {
        // The strongest stone only re-rolls batches that are not yet full.
        bool resettable = false;
        // Batches with id 0 are empty and ignored; for example, two batches at 100 percent give
        // MaxAttr, while one at 80 lets the reset go ahead.
        for (const SItemBatch& batch : equip->batches)
            resettable = resettable || (batch.id != 0 && batch.percent != 100);
        if (!resettable)
            return kOpResetAttrMaxAttr;
    }
    return kOpNoError;
}

void SPlayerItemList::ReqResetAttr(uint32_t equipId, uint32_t stoneId)
{
    if (ChkResetAttr(equipId, stoneId) == kOpNoError)
        SendRequest("ReqRstAttr", "uu", {equipId, stoneId});
}

void SPlayerItemList::ReqReplaceAttr(uint32_t itemId, uint32_t choice)
{
    const SItem* item = SearchID(itemId);
    if (item == nullptr)
        return;
    // A nonzero choice needs the base-applied flag; zero needs either batch-kind flag; with
    // neither set, nothing is sent.
    const int32_t pending = choice != 0 ? kItemResetBaseApplied : kItemResetBatchKind1 | kItemResetBatchKind2;
    if ((item->resetFlags & pending) != 0)
        SendRequest("ReqRplAttr", "uu", {itemId, choice});
}

// ---------------------------------------------------------------- inheritance

int32_t SPlayerItemList::ChkInherit(uint32_t sourceId, uint32_t targetId, uint32_t mode) const
{
    const SItem* source = nullptr;
    const SItem* target = nullptr;
    // A nonzero code from FindInheritPair is the reason returned.
    if (const int32_t missing = FindInheritPair(*this, sourceId, targetId, &source, &target))
        return missing;
    // Only modes 0 and 1 exist; any other mode is reported as a missing rune.
    if (mode > 1)
        return kOpInheritNoSolRune;
    // The rune is looked for whether locked or not: the server takes it.
    bool haveRune = false;
    const SItemBox& bag = Box(kBagBox);
    // The scan stops at the first rune whose level equals the mode and whose stack is not empty.
    for (int32_t slot = 0; slot < bag.capacity && !haveRune; ++slot) {
        const SItem* item = bag.LiveAt(slot);
        haveRune = IsMaterial(item, kParticularInheritStone) && item->GetItemCount() > 0 &&
                   item->GetLevel() == static_cast<int32_t>(mode);
    }
    if (!haveRune)
        return kOpInheritNoSolRune;
    const int64_t level = source->GetUpgrade();
    if (level < SItemCfgInt(kItemCfgCommonVar, kItemInheritMinUplv))
        return kOpInheritSrcLessLv;
    if (!target->CanbeUpgrade())
        return kOpInheritDstCannotInherit;
    if (target->GetUpgrade() > 0)
        return kOpInheritDstHaveUpgrade;
    // Mode 0 loses the rule cell of the source level; mode 1 loses nothing. For example, level 10
    // with a loss of 2 needs a target top level of at least 8; a level outside the rule rows gives
    // -1, which requires level + 1.
    int64_t loss = 0;
    if (mode == 0)
        loss = RuleCell(kEnhanceUpgradeInheritLoss, level, -1);
    if (target->GetMaxUpgradeLv() < level - loss)
        return kOpInheritDstLessUpgLv;
    if (!HasMoney(GetInheritCost(targetId)))
        return kOpLessMoney;
    return kOpNoError;
}

void SPlayerItemList::ReqInherit(uint32_t sourceId, uint32_t targetId, uint32_t mode)
{
    // The mode bound is tested again so only mode 0 or 1 is ever sent.
    if (ChkInherit(sourceId, targetId, mode) == kOpNoError && mode <= 1)
        SendRequest("ReqInherit", "uui", {sourceId, targetId, mode});
}

// ---------------------------------------------------------------- batch inheritance

int32_t SPlayerItemList::ChkBatchInherit(uint32_t sourceId, uint32_t targetId) const
{
    const SItem* source = nullptr;
    const SItem* target = nullptr;
    if (const int32_t missing = FindInheritPair(*this, sourceId, targetId, &source, &target))
        return missing;
    // The batch-inherit goods price is checked before any part or colour test, so it is the reason
    // shown when several fail.
    if (!CanAffordPriceFixGoods(SItemCfgInt(kItemCfgBatchInherit, kItemBatchInheritCost), 1))
        return kOpBatchInheritInsufficientIB;
    if (source->GetDetail() != target->GetDetail())
        return kOpBatchInheritDifferentPart;
    if (source->GetColor() != target->GetColor())
        return kOpBatchInheritDifferentColor;
    if (source->IsInheritBatch())
        return kOpBatchInheritAlreadyInherit;
    if (target->IsBeInheritBatch())
        return kOpBatchInheritAlreadyBeInherit;
    return kOpNoError;
}

void SPlayerItemList::ReqRandomInheritBatch(uint32_t sourceId, uint32_t targetId)
{
    if (ChkBatchInherit(sourceId, targetId) == kOpNoError)
        SendRequest("ReqRandInherit", "uu", {sourceId, targetId});
}

void SPlayerItemList::ReplyReplaceBatchInherit(uint32_t sourceId, uint32_t targetId, uint32_t accept)
{
    const SItem* source = SearchID(sourceId);
    SItem* target = SearchID(targetId);
    if (source == nullptr || target == nullptr)
        return;
    // A refusal is always sent; an acceptance is sent only when the pair still passes the part,
    // colour and already-inherited tests of ChkBatchInherit.
    if (accept == 0) {
        // The refused result is dropped here; the server sends nothing back.
        for (SItemBatch& batch : target->resetBatches)
            batch = SItemBatch{};
        // Clears both batch-kind flags together with the 0x08 flag; other flags are kept.
        target->resetFlags &= ~(kItemResetBatchKind1 | kItemResetBatchKind2 | 0x08);
    } else if (source->IsInheritBatch() || target->IsBeInheritBatch() ||
               source->GetDetail() != target->GetDetail() || source->GetColor() != target->GetColor()) {
        return;
    }
    SendRequest("RplyRplceInh", "uuu", {sourceId, targetId, accept});
}

// ---------------------------------------------------------------- rapid upgrade

void SPlayerItemList::ReqRapidUpgrade(uint32_t itemId, int32_t grade, uint32_t option)
{
    // Nothing is sent without an owning player.
    if (OwnerPlayer() == nullptr)
        return;
    const SItem* item = SearchID(itemId);
    // A grade above the item's top upgrade level is refused.
    if (item == nullptr || !item->CanbeUpgrade() || item->GetMaxUpgradeLv() < grade)
        return;
    // A grade the rules do not switch on, or one without a row, is refused.
    if (RuleIsActive(grade) == 0)
        return;
    SendRequest("RapidUpgrade", "uiu", {itemId, grade, option});
}
