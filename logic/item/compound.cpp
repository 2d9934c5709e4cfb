// The player's side of compound: shops, the rule matcher of the compound
// window, the item search of a row and the requests. Every request runs the
// server's test first and sends nothing when it fails.
#include "item/compound.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "config/cfg_list.h"
#include "config/item_compound_tables.h"
#include "config/item_settings.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "item/item.h"
#include "item/item_mgr.h"
#include "item/item_upgrade_internal.h"
#include "item/player_item_list.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "player/player_set.h"
#include "skill/skill.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

constexpr int32_t kShopTypeLifeProduce = 2;
// How long a search waits, in milliseconds, for stack merges before it picks again.
constexpr uint32_t kMergeWaitMs = 300;
constexpr int32_t kRequirements = 8;   // the source and seven materials
// General codes as GetGeneral returns them for equipment and for material items.
constexpr int32_t kGeneralEquip = 0;
constexpr int32_t kGeneralMaterial = 2;

// Depth of merge waits in progress. While it is above zero, every request entry point returns at
// once, so messages served during the wait cannot start another compound action.
int g_waiting = 0;
// Optional replacement for the core's connection poll during the wait; with none set, the client
// core is polled.
SCompoundPollFn g_poll = nullptr;
void* g_pollContext = nullptr;

const SItemCompoundRule* RuleTable()
{
    // The table is looked up on every call, so a replaced table is seen at once. dynamic_cast
    // gives null when the slot holds another type.
    return dynamic_cast<const SItemCompoundRule*>(SGetFixedCfg(SCfgSlotOf(kItemCompoundRuleName)));
}

// The rule's row view with its record; empty for an id that names none.
SCompoundRuleView RuleView(int32_t ruleId)
{
    const SItemCompoundRule* table = RuleTable();
    return table != nullptr ? table->GetRule(ruleId) : SCompoundRuleView{};
}

int32_t RuleInt(int32_t ruleId, int32_t column)
{
    const SCompoundRuleView v = RuleView(ruleId);
    // -1 stands for a rule id that names no rule.
    return v.IsValid() ? SCfgRow::GetInt(column, SCfgRow{v.schema, v.row}) : -1;
}

const SCompoundCfgReaders& Shops() { return SGetClientCfgList().m_compound; }

int32_t ShopEntryCount(int32_t shop) { return Shops().GetShopEntryCount(shop); }

// The shop row of entry `index` of the shop's entry list; -1 outside.
int32_t EntryRow(int32_t shop, int32_t index)
{
    if (index < 0 || index >= ShopEntryCount(shop))
        return -1;
    // Shops are numbered from 1, so shop 1 reads entries[0].
    return Shops().entries[shop - 1][static_cast<size_t>(index)].row;
}

void FireResult(int32_t code) { SRaiseLuaEvent("OnItemEvent", "CompoundResult", {static_cast<uint32_t>(code)}); }

using itemup::SendRequest;

void SendComp(int32_t row, uint32_t source, const uint32_t ids[7], uint32_t extra, uint32_t creature)
{
    // The format lists one signed row followed by ten unsigned values: the source, seven
    // materials, extra and creature.
    SendRequest("ReqComp", "iuuuuuuuuuu",
                {row, source, ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6], extra, creature});
}

// The rule's source filter, empty when the rule has none.
bool HasSourceFilter(const SCompoundRuleRecord& rule)
{
    // A source equal to SItemRule::Zero() also counts as no filter.
    return !rule.source.IsEmpty() && !(rule.source == SItemRule::Zero());
}

void ServeConnection()
{
    // An installed poll replaces the core's poll entirely.
    if (g_poll != nullptr) {
        g_poll(g_pollContext);
        return;
    }
    if (SClientCore* core = SGetClientCore())
        core->PollConnection();
}

// Serves the connection for the merge wait. Nothing of the caller's may be
// held across it: the messages served may change or free items, and a lost
// connection takes the player away.
void WaitForMerges()
{
    // The counter rises before the first poll, so any request arriving in a served message already
    // sees the wait.
    ++g_waiting;
    const uint32_t start = plat::TickCount();
    // The loop polls about once per millisecond and ends on time, not when the merges arrive.
    while (plat::TicksSince(plat::TickCount(), start) < kMergeWaitMs) {
        ServeConnection();
        plat::SleepMs(1);
    }
    --g_waiting;
}

SPlayerItemList* OwnerList(int32_t owner)
{
    SPlayer* player = SOwnerPlayer(owner);
    return player != nullptr ? &player->GetItemList() : nullptr;
}

// One pick of the search: fills the filters from the rule each time (the
// table may have been replaced while waiting). False without a player or
// rule; `missing` tells whether a requirement went without an item.
bool PickOnce(int32_t owner, int32_t ruleId, uint32_t ids[kRequirements], SItemRule filters[kRequirements],
              bool* missing)
{
    // The player and rule are looked up afresh on each call, so a second pick after the wait uses
    // whatever survived it.
    SPlayerItemList* list = OwnerList(owner);
    const SCompoundRuleView view = RuleView(ruleId);
    if (list == nullptr || !view.IsValid())
        return false;
    int32_t counts[kRequirements] = {};
    // All eight filters are reset first, so requirements the rule leaves out stay empty and are
    // not demanded.
    for (int32_t k = 0; k < kRequirements; ++k)
        filters[k] = SItemRule{};
    // Slot 0 holds the source and slots 1 to 7 the materials, matching ids[0] and ids[1..7].
    if (HasSourceFilter(*view.record))
        filters[0] = view.record->source;
    for (int32_t k = 0; k < kCompoundMaterialSlots; ++k)
        if (const SItemRule* f = view.GetMaterialFilter(k))
            filters[k + 1] = *f;
    for (int32_t k = 0; k < kRequirements; ++k)
        counts[k] = filters[k].count;
    // Only the bag box is searched.
    list->Box(SPlayerItemList::kBagBox).PickRuleItems(filters, counts, kRequirements, ids);
    *missing = false;
    for (int32_t k = 0; k < kRequirements; ++k)
        if (!filters[k].IsEmpty() && ids[k] == 0)
            *missing = true;
    return true;
}

// The row's shop values a payer test needs.
struct RowCost {
    int32_t cost = 0;
    int32_t fatigue = 0;
    int32_t costRule = -1;
};

RowCost CostOf(int32_t shop, int32_t row)
{
    return {Shops().GetShopCost(shop, row), Shops().GetShopFatigue(shop, row), Shops().GetShopCostRule(shop, row)};
}

} // namespace

// ---------------------------------------------------------------- free functions

int32_t SCompoundPayerOf(int32_t costRule, bool anyBound)
{
    // Cost rule 2 chooses by binding: any bound source or material makes the payer
    // kCompoundPayerBindAndMoney, else plain money. Unknown rules give kCompoundPayerNone, which
    // SCompoundPayerCovers always refuses.
    switch (costRule) {
    case 0:
        return kCompoundPayerMoney;
    case 1:
        return kCompoundPayerBindAndMoney;
    case 2:
        return anyBound ? kCompoundPayerBindAndMoney : kCompoundPayerMoney;
    default:
        return kCompoundPayerNone;
    }
}

bool SCompoundPayerCovers(int32_t payer, int64_t cost, int64_t times, int32_t money, int32_t bindMoney)
{
    // Both factors come from 32-bit values, so the product fits 64 bits.
    const int64_t need = cost * times;
    // Negative balances count as 0. For example, cost 50 for 3 times needs 150; with money 100 and
    // bound money 60, only the bind-and-money payer passes (160 >= 150).
    const int64_t purse = std::max<int64_t>(money, 0);
    const int64_t bound = std::max<int64_t>(bindMoney, 0);
    switch (payer) {
    case kCompoundPayerMoney:
        return purse >= need;
    case kCompoundPayerBindAndMoney:
        return purse + bound >= need;
    default:
        return false;
    }
}

int32_t SCompoundRuleOfRow(int32_t shop, int32_t row)
{
    // Shop ids run from 1 to kCompoundShopCount. An out-of-range shop, or a row without a positive
    // rule id, gives 0, which names no rule.
    if (shop < 1 || shop > kCompoundShopCount || Shops().Shop(shop) == nullptr)
        return 0;
    const int32_t id = Shops().GetShopRuleId(shop, row);
    return id > 0 ? id : 0;
}

bool SCompoundHasUpgradeStone(const SPlayerItemList& list, const uint32_t ids[8])
{
    // A single upgrade stone among the eight ids is enough to turn a compound request into an
    // upgrade.
    for (int32_t k = 0; k < 8; ++k) {
        const SItem* item = ids[k] != 0 ? list.SearchID(ids[k]) : nullptr;
        if (item != nullptr && item->GetGeneral() == kGeneralMaterial &&
            item->GetParticular() == itemup::kParticularUpgradeStone)
            return true;
    }
    return false;
}

int32_t SCompoundDetectUpgrade(const SPlayerItemList& list, const uint32_t ids[8], int32_t maxStones,
                               SCompoundUpgrade* out)
{
    const SItem* equip = nullptr;
    const SItem* firstStone = nullptr;
    int32_t equips = 0;
    bool mixedGrades = false;
    int64_t stones = 0;
    // All eight ids are scanned, so the equipment may sit in any slot, the source slot included.
    for (int32_t k = 0; k < 8; ++k) {
        const SItem* item = ids[k] != 0 ? list.SearchID(ids[k]) : nullptr;
        if (item == nullptr)
            continue;
        if (item->GetGeneral() == kGeneralEquip) {
            ++equips;
            equip = item;
        } else if (item->GetGeneral() == kGeneralMaterial && item->GetParticular() == itemup::kParticularUpgradeStone) {
            if (firstStone == nullptr)
                firstStone = item;
            else if (item->TemplateInt(kItemAttrQuality) != firstStone->TemplateInt(kItemAttrQuality))
                mixedGrades = true;
            // Stone stack counts are summed, and a negative count adds nothing.
            stones += std::max(item->GetItemCount(), 0);
        }
    }
    // The checks run in a fixed order: two or more equipment pieces beat every other problem, then
    // no equipment, then stones of mixed quality, then no stone.
    if (equips > 1)
        return kCompoundMoreUpgradeEquip;
    if (equips == 0)
        return kCompoundFailed;
    if (mixedGrades)
        return kCompoundDiffUpgradeLv;
    if (firstStone == nullptr)
        return kCompoundFailed;
    out->equipId = equip->GetID();
    out->stoneKind = {firstStone->GetGeneral(), firstStone->GetDetail(), firstStone->GetParticular(),
                      firstStone->GetLevel()};
    // The stone count is capped at maxStones, with a negative cap read as 0. For example, stacks
    // of 3 and 4 with a cap of 5 give 5.
    out->stoneCount = static_cast<int32_t>(std::min<int64_t>(stones, std::max(maxStones, 0)));
    return kCompoundOk;
}

bool SCompoundSearchRuleItems(int32_t owner, int32_t ruleId, uint32_t* source, uint32_t materials[7])
{
    uint32_t ids[kRequirements] = {};
    SItemRule filters[kRequirements];
    bool missing = false;
    if (!PickOnce(owner, ruleId, ids, filters, &missing))
        return false;
    // When something is missing, partial piles of each missing kind are stacked up; the search
    // then waits and picks once more.
    if (missing) {
        SPlayerItemList* list = OwnerList(owner);
        int32_t merges = 0;
        for (int32_t k = 0; k < kRequirements; ++k)
            if (!filters[k].IsEmpty() && ids[k] == 0)
                merges += list->StackUpKind({filters[k].general, filters[k].detail, filters[k].particular,
                                             filters[k].level});
        if (merges == 0)
            return false;
        // The list pointer is dropped before the wait, since the wait may free it.
        list = nullptr;
        WaitForMerges();
        // Everything again: the wait may have freed items, the box or the
        // player.
        if (!PickOnce(owner, ruleId, ids, filters, &missing) || missing)
            return false;
    }
    *source = ids[0];
    // materials receives exactly seven ids; the source is returned on its own.
    std::copy(ids + 1, ids + kRequirements, materials);
    return true;
}

bool SCompoundSearchWaiting() { return g_waiting > 0; }

void SSetCompoundPoll(SCompoundPollFn fn, void* context)
{
    // A null fn restores polling of the client core.
    g_poll = fn;
    g_pollContext = context;
}

// ---------------------------------------------------------------- SPlayerCompound

void SPlayerCompound::Reset(int32_t owner)
{
    m_owner = owner;
    m_shop = 0;
    std::fill(std::begin(m_ids), std::end(m_ids), 0u);
    m_rules.Clear();
    // -1 marks no matched row, which ReqGetCost reads as cost 0 and no payer.
    m_matchedRow = -1;
}

void SPlayerCompound::Clear() { Reset(-1); }

const char* SPlayerCompound::GetCurShopName() const
{
    return SCfgRow::GetStr(kCompoundShopName, Shops().GetShopInfoRow(m_shop));
}

void SPlayerCompound::OpenShop(int32_t shop)
{
    // Nothing opens while a search waits or without the owning player.
    if (SCompoundSearchWaiting() || SOwnerPlayer(m_owner) == nullptr)
        return;
    m_shop = shop;
    const int32_t type = SCfgRow::GetInt(kCompoundShopType, Shops().GetShopInfoRow(shop));
    // A life-produce shop opens its own window with no arguments; any other type passes the shop
    // id and type.
    if (type == kShopTypeLifeProduce)
        SRaiseLuaEvent("OnPlayerEvent", "OnLifeProduceOpen");
    else
        SRaiseLuaEvent("OnPlayerEvent", "OpenCompound", {static_cast<uint32_t>(shop), type});
}

void SPlayerCompound::NotifyOpenShop(int32_t shop)
{
    if (SCompoundSearchWaiting() || SOwnerPlayer(m_owner) == nullptr)
        return;
    // Only shops 1, 2 and 6 are reported to the server; for any other id, m_shop is left
    // unchanged.
    if (shop != 1 && shop != 2 && shop != 6)
        return;
    m_shop = shop;
    SendRequest("NtfOpShop", "u", {shop});
}

SClientCompound* SPlayerCompound::FilterRules()
{
    // During a wait, the previous filtered list is returned as it stands.
    if (SCompoundSearchWaiting())
        return &m_rules;
    m_rules.Clear();
    const int32_t n = ShopEntryCount(m_shop);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t row = EntryRow(m_shop, i);
        // Rows whose rule id names no rule in the table are left out of the window's list.
        if (RuleView(SCompoundRuleOfRow(m_shop, row)).IsValid())
            m_rules.Add(row);
    }
    return &m_rules;
}

int32_t SPlayerCompound::GetCost(int32_t row) const { return Shops().GetShopCost(m_shop, row); }

int32_t SPlayerCompound::ChkRuleExceptSrc(int32_t row, int32_t times)
{
    // times below 1 fails before any lookup.
    if (times < 1 || SCompoundSearchWaiting())
        return kCompoundFailed;
    SPlayer* player = SOwnerPlayer(m_owner);
    if (player == nullptr)
        return kCompoundFailed;
    const SPlayerItemList& list = player->GetItemList();
    const RowCost rc = CostOf(m_shop, row);
    // Without a source, binding is unknown, so cost rule 2 is tested as money only (anyBound
    // false).
    if (!SCompoundPayerCovers(SCompoundPayerOf(rc.costRule, false), rc.cost, times,
                              list.GetMoney(SPlayerItemList::kBagBox), list.GetBindMoney(SPlayerItemList::kBagBox)))
        return kCompoundNoEnoughMoney;
    // Fatigue is compared in 64 bits; for example, fatigue 40 for 3 times needs 120.
    if (int64_t{player->GetTotalFatigue()} < int64_t{rc.fatigue} * times)
        return kCompoundNoEnoughFatigue;
    const int32_t ruleId = SCompoundRuleOfRow(m_shop, row);
    const SCompoundRuleView view = RuleView(ruleId);
    // A rule type of -1 is RuleInt's mark for a missing rule.
    if (!view.IsValid() || RuleInt(ruleId, kCompoundRuleType) == -1)
        return kCompoundNoRule;
    const int32_t skillId = RuleInt(ruleId, kCompoundBindLifeSkillId);
    if (skillId > 0) {
        // Without an avatar NPC, the skill test is skipped.
        if (const SNpc* avatar = SGetNpc(player->NpcIndex)) {
            const SSkill* skill = avatar->m_skills.FindSkill(static_cast<uint32_t>(skillId));
            if (skill == nullptr || skill->m_nLevel < RuleInt(ruleId, kCompoundBindLifeSkillLv))
                return kCompoundNoRule;
        }
    }
    if (row < 0 || row >= ShopEntryCount(m_shop))
        return kCompoundNoRule;
    const SCompoundRuleRecord& rule = *view.record;
    if (rule.materialCount <= 0)
        return kCompoundNoRule;
    bool anyCounted = false;
    for (int32_t k = 0; k < std::min(rule.materialCount, kCompoundMaterialSlots); ++k) {
        const SItemRule& f = rule.materials[k];
        if (f.count <= 0)
            continue;
        anyCounted = true;
        // Each counted material needs times × count unlocked items in the box; for example, 3
        // times a count of 5 needs 15.
        const int64_t have = list.CountUnlockedItemInBox(f.general, f.detail, f.particular, f.level);
        if (have < int64_t{times} * f.count)
            return kCompoundLessMatItem;
    }
    // A rule whose materials all have a count of 0 or less is treated as having no rule.
    return anyCounted ? kCompoundOk : kCompoundNoRule;
}

void SPlayerCompound::ReqCompoundExceptSrc(int32_t row, int32_t times)
{
    if (SCompoundSearchWaiting())
        return;
    const int32_t code = ChkRuleExceptSrc(row, times);
    if (code != kCompoundOk) {
        FireResult(code);
        return;
    }
    SendRequest("ReqCompES", "ii", {row, times});
}

int32_t SPlayerCompound::ChkRulePass(int32_t row)
{
    if (SCompoundSearchWaiting() || row < 0 || row >= ShopEntryCount(m_shop))
        return 0;
    const int32_t owner = m_owner;
    const int32_t ruleId = SCompoundRuleOfRow(m_shop, row);
    uint32_t source = 0;
    uint32_t mats[kCompoundMaterialSlots] = {};
    // A failed search gives 0 without telling the scripts why.
    if (!SCompoundSearchRuleItems(owner, ruleId, &source, mats))
        return 0;
    // `this` may have gone with the player during the search's wait.
    SPlayer* player = SOwnerPlayer(owner);
    if (player == nullptr)
        return 0;
    SCompoundCheckResult result;
    // This returns 1 or 0, not a result code, and fires no result event.
    return player->GetItemList().CheckCompoundRule(ruleId, owner, &result, source, mats, 0) == kCompoundOk ? 1 : 0;
}

void SPlayerCompound::ReqCompound(int32_t row, int32_t times)
{
    if (SCompoundSearchWaiting() || row < 0 || row >= ShopEntryCount(m_shop) || times < 1)
        return;
    // Copies: the search's wait may take the player, and this object with it.
    const int32_t owner = m_owner;
    const int32_t shop = m_shop;
    // Each repetition searches, checks and sends on its own. The first failure ends the loop, and
    // requests already sent stay sent.
    for (int32_t t = 0; t < times; ++t) {
        // The rule id is read again on each pass, so a shop table replaced during a wait is
        // followed.
        const int32_t ruleId = SCompoundRuleOfRow(shop, row);
        uint32_t source = 0;
        uint32_t mats[kCompoundMaterialSlots] = {};
        if (!SCompoundSearchRuleItems(owner, ruleId, &source, mats))
            return;
        SPlayer* player = SOwnerPlayer(owner);
        if (player == nullptr)
            return;
        SCompoundCheckResult result;
        const int32_t code = player->GetItemList().CheckCompoundRule(ruleId, owner, &result, source, mats, 0);
        if (code != kCompoundOk) {
            FireResult(code);
            return;
        }
        SendComp(row, source, mats, 0, 0);
    }
}

bool SPlayerCompound::AnyBound(uint32_t source) const
{
    const SPlayerItemList* list = OwnerList(m_owner);
    if (list == nullptr)
        return false;
    // Id 0 and ids not found in the list count as unbound.
    auto bound = [list](uint32_t id) {
        const SItem* item = id != 0 ? list->SearchID(id) : nullptr;
        return item != nullptr && item->GetBind() != 0;
    };
    if (bound(source))
        return true;
    // After MatchRules, m_ids has the source's slot zeroed, so the source is tested separately.
    return std::any_of(std::begin(m_ids), std::end(m_ids), bound);
}

int32_t SPlayerCompound::MatchRules(const uint32_t ids[kIds], uint32_t creatureId, bool direct, uint32_t* source)
{
    // The ids are copied so the chosen source can be zeroed in m_ids, which SendComp later sends
    // as the materials.
    std::copy(ids, ids + kIds, m_ids);
    m_matchedRow = -1;
    *source = 0;
    bool sourceChosen = false;
    int32_t code = kCompoundFailed;
    const int32_t n = ShopEntryCount(m_shop);
    // Rows are tried in entry order, and the first whose check passes decides. m_matchedRow keeps
    // the last row tried even when none passes.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t row = EntryRow(m_shop, i);
        m_matchedRow = row;
        const int32_t ruleId = SCompoundRuleOfRow(m_shop, row);
        const SCompoundRuleView view = RuleView(ruleId);
        if (!view.IsValid())
            continue;
        // The source is chosen once, from the first rule with a source filter, and kept for later
        // rows. Its slot is zeroed so it is not also sent as a material: ids {a, b, 0, ...} with a
        // matching give source a and m_ids {0, b, 0, ...}.
        if (!sourceChosen && HasSourceFilter(*view.record)) {
            const SPlayerItemList* list = OwnerList(m_owner);
            int32_t found = -1;
            for (int32_t k = 0; k < kIds && list != nullptr && found < 0; ++k) {
                const SItem* item = m_ids[k] != 0 ? list->SearchID(m_ids[k]) : nullptr;
                if (item != nullptr && SItemMatchesRule(view.record->source, *item, false))
                    found = k;
            }
            // When no item fits this rule's source, the row is skipped and a later rule may still
            // choose one.
            if (found < 0)
                continue;
            *source = m_ids[found];
            m_ids[found] = 0;
            sourceChosen = true;
        }
        SPlayer* player = SOwnerPlayer(m_owner);
        SCompoundCheckResult result;
        // direct selects CheckCompound over CheckCompoundRule; both get the source separately from
        // the materials.
        if (direct)
            code = player == nullptr ? kCompoundFailed
                                     : player->GetItemList().CheckCompound(ruleId, m_owner, &result, *source, m_ids,
                                                                           creatureId);
        else
            code = player == nullptr ? kCompoundFailed
                                     : player->GetItemList().CheckCompoundRule(ruleId, m_owner, &result, *source,
                                                                               m_ids, creatureId);
        if (code != kCompoundOk)
            continue;
        const RowCost rc = CostOf(m_shop, row);
        // Binding is known now from the source and the remaining ids, so cost rule 2 can choose
        // its payer.
        const int32_t payer = SCompoundPayerOf(rc.costRule, AnyBound(*source));
        const SPlayerItemList& list = player->GetItemList();
        if (!SCompoundPayerCovers(payer, rc.cost, 1, list.GetMoney(SPlayerItemList::kBagBox),
                                  list.GetBindMoney(SPlayerItemList::kBagBox)))
            return kCompoundNoEnoughMoney;
        if (player->GetTotalFatigue() < rc.fatigue)
            return kCompoundNoEnoughFatigue;
        return kCompoundOk;
    }
    // Without any passing row, the last check's code is returned, or kCompoundFailed when no valid
    // rule was checked.
    return code;
}

void SPlayerCompound::ReqCompound(uint32_t x, uint32_t id1, uint32_t id2, uint32_t id3, uint32_t id4, uint32_t id5,
                                  uint32_t id6, uint32_t id7, uint32_t extra, uint32_t creatureId)
{
    if (SCompoundSearchWaiting())
        return;
    SPlayer* player = SOwnerPlayer(m_owner);
    // x counts as one of the eight here, but it is not among the seven ids a compound match uses.
    const uint32_t eight[8] = {x, id1, id2, id3, id4, id5, id6, id7};
    if (player != nullptr && SCompoundHasUpgradeStone(player->GetItemList(), eight)) {
        SPlayerItemList& list = player->GetItemList();
        SCompoundUpgrade up;
        // The stone cap comes from the item settings' common variables.
        int32_t code = SCompoundDetectUpgrade(list, eight, SItemCfgInt(kItemCfgCommonVar, kItemUpgradeMaxStone), &up);
        if (code == kCompoundOk) {
            // The scripts learn the equipment id before the upgrade request is made.
            SRaiseLuaEvent("OnItemEvent", "OnMatchSrcItemId", {up.equipId});
            // The event may have run scripts; the list is looked up again.
            SPlayer* again = SOwnerPlayer(m_owner);
            // A non-zero answer from ReqUpgradeExc counts as failure.
            code = again == nullptr ? kCompoundFailed
                                    : (again->GetItemList().ReqUpgradeExc(up.equipId, up.stoneKind.general,
                                                                          up.stoneKind.detail, up.stoneKind.particular,
                                                                          up.stoneKind.level, up.stoneCount) != 0
                                           ? kCompoundFailed
                                           : kCompoundOk);
        }
        // Only failures are reported; a requested upgrade fires no CompoundResult.
        if (code != kCompoundOk)
            FireResult(code);
        return;
    }
    const uint32_t ids[kIds] = {id1, id2, id3, id4, id5, id6, id7};
    uint32_t source = 0;
    const int32_t code = MatchRules(ids, creatureId, false, &source);
    if (code != kCompoundOk) {
        FireResult(code);
        return;
    }
    // m_ids, with the source's slot zeroed, is sent as the materials.
    SendComp(m_matchedRow, source, m_ids, extra, creatureId);
    SRaiseLuaEvent("OnItemEvent", "OnMatchSrcItemId", {source});
}

void SPlayerCompound::ReqPreCompound(uint32_t, uint32_t id1, uint32_t id2, uint32_t id3, uint32_t id4, uint32_t id5,
                                     uint32_t id6, uint32_t id7, uint32_t, uint32_t creatureId)
{
    if (SCompoundSearchWaiting())
        return;
    const uint32_t ids[kIds] = {id1, id2, id3, id4, id5, id6, id7};
    uint32_t source = 0;
    // The match result is discarded; only m_matchedRow and m_ids keep its effect.
    MatchRules(ids, creatureId, false, &source);
}

void SPlayerCompound::ReqGetCost(uint32_t, uint32_t id1, uint32_t id2, uint32_t id3, uint32_t id4, uint32_t id5,
                                 uint32_t id6, uint32_t id7, uint32_t, uint32_t creatureId)
{
    if (SCompoundSearchWaiting())
        return;
    const uint32_t ids[kIds] = {id1, id2, id3, id4, id5, id6, id7};
    uint32_t source = 0;
    // direct is true here, so the cost query checks with CheckCompound instead of
    // CheckCompoundRule.
    MatchRules(ids, creatureId, true, &source);
    int32_t cost = 0;
    int32_t payer = kCompoundPayerNone;
    // Once any row is tried, m_matchedRow is set, so even a failing match reports the last tried
    // row's cost.
    if (m_matchedRow >= 0) {
        const RowCost rc = CostOf(m_shop, m_matchedRow);
        cost = rc.cost;
        payer = SCompoundPayerOf(rc.costRule, AnyBound(source));
    }
    SRaiseLuaEvent("OnItemEvent", "CmpGetCostResult", {cost, payer});
}

void SPlayerCompound::ReqBindItem(uint32_t id1, uint32_t id2, uint32_t id3, uint32_t id4, uint32_t id5, uint32_t id6,
                                  uint32_t id7, uint32_t id8)
{
    if (SCompoundSearchWaiting())
        return;
    const uint32_t ids[8] = {id1, id2, id3, id4, id5, id6, id7, id8};
    const SPlayerItemList* list = OwnerList(m_owner);
    bool anyUnbound = false;
    // Binding is requested only when at least one given item is still unbound. If all are bound,
    // or none are found, the scripts get kCompoundFailed.
    for (uint32_t id : ids) {
        const SItem* item = list != nullptr && id != 0 ? list->SearchID(id) : nullptr;
        anyUnbound = anyUnbound || (item != nullptr && item->GetBind() == 0);
    }
    if (!anyUnbound) {
        FireResult(kCompoundFailed);
        return;
    }
    SendRequest("ReqBindItem", "uuuuuuuu", {id1, id2, id3, id4, id5, id6, id7, id8});
}

void SPlayerCompound::ReqCancel()
{
    if (SCompoundSearchWaiting())
        return;
    SRpcMsg msg;
    // The request carries a single nil argument and is sent only when both Begin and PutNil
    // succeed.
    if (msg.Begin("ReqCompCancel") != 0 && msg.Args().PutNil() != 0)
        msg.Send();
}

// ---------------------------------------------------------------- SClientCompound

int32_t SClientCompound::GetRuleIdx(int32_t i) const
{
    // Gives the shop row stored at position i of the filtered list, or -1 outside it.
    return i >= 0 && i < GetNum() ? m_rows[static_cast<size_t>(i)] : -1;
}

int32_t SClientCompound::RuleIdOf(int32_t i, int32_t* shop, int32_t* row) const
{
    // Rows are always resolved against the local player's current shop.
    SPlayer* me = SGetMe();
    const int32_t r = GetRuleIdx(i);
    if (me == nullptr || r < 0)
        return 0;
    const int32_t s = me->GetCompound().GetCurShopId();
    if (shop != nullptr)
        *shop = s;
    if (row != nullptr)
        *row = r;
    return SCompoundRuleOfRow(s, r);
}

int32_t SClientCompound::RuleInt(int32_t i, int32_t column, int32_t absent) const
{
    // Without a player or row, the subtype reads -1 and every other column 0, whatever `absent`
    // is; `absent` applies only when the rule is missing.
    if (SGetMe() == nullptr || GetRuleIdx(i) < 0)
        return column == kCompoundRuleSubType ? -1 : 0;
    const SCompoundRuleView v = RuleView(RuleIdOf(i));
    if (!v.IsValid())
        return absent;
    const SCfgRow view{v.schema, v.row};
    // A column outside the schema, or one that is not an integer, gives -1.
    if (column < 0 || static_cast<size_t>(column) >= v.schema->columns.size() ||
        v.schema->columns[static_cast<size_t>(column)].type != kCfgColInt)
        return -1;
    return SCfgRow::GetInt(column, view);
}

const char* SClientCompound::RuleText(int32_t i, int32_t column) const
{
    const SCompoundRuleView v = RuleView(RuleIdOf(i));
    return v.IsValid() ? SCfgRow::GetStr(column, SCfgRow{v.schema, v.row}) : "";
}

int32_t SClientCompound::GetMaterialNum(int32_t i) const
{
    const SCompoundRuleView v = RuleView(RuleIdOf(i));
    return v.IsValid() ? v.record->materialCount : 0;
}

SItem* SClientCompound::GetMaterial(int32_t i, int32_t k) const
{
    const SCompoundRuleView v = RuleView(RuleIdOf(i));
    const SItemRule* f = v.IsValid() ? v.GetMaterialFilter(k) : nullptr;
    SItemMgr* mgr = SGetItemMgr();
    if (f == nullptr || mgr == nullptr)
        return nullptr;
    SItem* item = mgr->GetDescItem(f->general, f->detail, f->particular, f->level);
    // The description item gets the rule's required count, so it shows how many are needed.
    if (item != nullptr)
        item->SetItemCount(f->count);
    return item;
}

int32_t SClientCompound::GetMoneyVal(int32_t i) const
{
    int32_t shop = 0, row = -1;
    // The comma operator runs RuleIdOf only for its out-parameters, and the cost is read only when
    // a row was found.
    return RuleIdOf(i, &shop, &row), row >= 0 ? Shops().GetShopCost(shop, row) : 0;
}

int32_t SClientCompound::GetFatigueCost(int32_t i) const
{
    int32_t shop = 0, row = -1;
    return RuleIdOf(i, &shop, &row), row >= 0 ? Shops().GetShopFatigue(shop, row) : 0;
}

const char* SClientCompound::GetRuleTag(int32_t i) const
{
    int32_t shop = 0, row = -1;
    return RuleIdOf(i, &shop, &row), row >= 0 ? Shops().GetShopTag(shop, row) : "";
}

const char* SClientCompound::GetRuleDesc(int32_t i) const { return RuleText(i, kCompoundRuleDesc); }
const char* SClientCompound::GetRuleTipDesc(int32_t i) const { return RuleText(i, kCompoundRuleTipsDesc); }
const char* SClientCompound::GetTipsBriefDesc(int32_t i) const { return RuleText(i, kCompoundRuleTipsBriefDesc); }
const char* SClientCompound::GetTipsDetailDesc(int32_t i) const { return RuleText(i, kCompoundRuleTipsDetailDesc); }
const char* SClientCompound::GetTipsOtherDesc(int32_t i) const { return RuleText(i, kCompoundRuleTipsOtherDesc); }
int32_t SClientCompound::IsImportantRule(int32_t i) const { return RuleInt(i, kCompoundRuleIsImportant, 0); }
int32_t SClientCompound::IsRusultBind(int32_t i) const { return RuleInt(i, kCompoundRuleBind, 0); }
int32_t SClientCompound::GetRuleSubType(int32_t i) const { return RuleInt(i, kCompoundRuleSubType, -1); }
int32_t SClientCompound::GetResultNum(int32_t i) const { return RuleInt(i, kCompoundRuleResultItemCount, 0); }
int32_t SClientCompound::GetLifeSkillId(int32_t i) const { return RuleInt(i, kCompoundBindLifeSkillId, -1); }
int32_t SClientCompound::GetGainCondParam(int32_t i) const { return RuleInt(i, kCompoundBindLifeSkillLv, -1); }
int32_t SClientCompound::GetExcLifeSkillLv(int32_t i) const { return RuleInt(i, kCompoundBindLifeSkillLv, -1); }
int32_t SClientCompound::GetProfencyGain(int32_t i) const { return RuleInt(i, kCompoundBindLifeFecency, -1); }

SItem* SClientCompound::GetResult(int32_t i) const
{
    const SCompoundRuleView v = RuleView(RuleIdOf(i));
    SItemMgr* mgr = SGetItemMgr();
    if (!v.IsValid() || mgr == nullptr)
        return nullptr;
    const SItemKind& k = v.record->resultKind;
    return mgr->GetDescItem(k.general, k.detail, k.particular, k.level);
}

int32_t SClientCompound::GetGainCond(int32_t i) const
{
    SPlayer* me = SGetMe();
    const int32_t ruleId = RuleIdOf(i);
    if (me == nullptr || ruleId == 0)
        return 0;
    const SNpc* avatar = SGetNpc(me->NpcIndex);
    // ::RuleInt is the file-local reader taking a rule id, not this class's reader taking a list
    // position.
    const int32_t skillId = ::RuleInt(ruleId, kCompoundBindLifeSkillId);
    const SSkill* skill = avatar != nullptr && skillId > 0 ? avatar->m_skills.FindSkill(static_cast<uint32_t>(skillId))
                                                           : nullptr;
    const int32_t need = ::RuleInt(ruleId, kCompoundBindLifeSkillLv);
    if (skill == nullptr || need <= 0)
        return 0;
    const int32_t have = skill->m_nLevel;
    // Gives 3 when the skill level equals the need, 2 when it is above, and 1 when below. With no
    // skill or no positive need, the result is 0. For example, need 4 and level 6 give 2.
    return need == have ? 3 : need < have ? 2 : 1;
}
