// The local player's pet list: membership, guard slots, trade sets, the
// cooldown, the upmix check and the list's requests.
#include <algorithm>

#include "config/cfg_list.h"
#include "config/pet_tables.h"
#include "config/tab_config.h"
#include "core/rpc_msg.h"
#include "player/feature_world.h"
#include "player/player.h"
#include "player/player_set.h"
#include "social/sys_message.h"
#include "world/pet/creature.h"
#include "world/pet/creature_internal.h"
#include "world/ports.h"

using namespace crt;

namespace {

// The owner's level and profession: the avatar's, as the player record
// answers them for the local player.
int32_t OwnerLevel() { return SPlayerFeatureWorld().AvatarLevel(); }
int32_t OwnerProf() { return SPlayerFeatureWorld().AvatarProf(); }

SItem* DescItem(const char* text) { return SDescItemOfText(text, -1); }

IWorldItemBoxPort* ItemBox()
{
    // One flag is shared by every call and handed to SReportPortAbsent on each miss; the null port
    // still goes back, so callers must test it.
    static bool reported = false;
    IWorldItemBoxPort* port = SGetItemBoxPort();
    if (port == nullptr)
        SReportPortAbsent("item box port", &reported);
    return port;
}

// An item of the described kind in the owner's item box.
bool InBox(int32_t owner, const SItem* desc, uint32_t* itemId = nullptr)
{
    // Stands in as the out slot when the caller wants no item id, so MatchItemInItemBox always
    // gets a pointer to write.
    uint32_t ignored = 0;
    // A null description answers false before the port is fetched, so a missing config item
    // neither queries the box nor reports an absent port.
    IWorldItemBoxPort* port = desc != nullptr ? ItemBox() : nullptr;
    return port != nullptr && port->MatchItemInItemBox(owner, desc, itemId != nullptr ? itemId : &ignored);
}

bool SameInBox(int32_t owner, const SItem* desc)
{
    IWorldItemBoxPort* port = desc != nullptr ? ItemBox() : nullptr;
    return port != nullptr && port->FindSameItemInItemBox(owner, desc);
}

// Writes all unsigned values first, then all signed ones, whatever the order at the call site; a
// failed Begin or Put returns 0 and sends nothing, else the result of Send is returned.
int32_t Send(const char* name, std::initializer_list<uint32_t> unsignedArgs, std::initializer_list<int32_t> intArgs)
{
    SRpcMsg msg;
    if (!msg.Begin(name))
        return 0;
    for (uint32_t u : unsignedArgs)
        if (!msg.Args().PutUInt(u))
            return 0;
    for (int32_t i : intArgs)
        if (!msg.Args().PutInt(i))
            return 0;
    return msg.Send();
}

// A nonzero flag adds an absent id only while the set is under kCreatureTradeSetMax, and an id
// already present keeps its first value; flag 0 erases it.
void TradeChange(std::map<uint32_t, int32_t>& set, uint32_t id, int32_t value, uint32_t flag)
{
    const auto it = set.find(id);
    if (it == set.end()) {
        if (flag != 0 && set.size() < static_cast<size_t>(kCreatureTradeSetMax))
            set.emplace(id, value);
    } else if (flag == 0) {
        set.erase(it);
    }
}

} // namespace

// Clear frees every pet, so pointers to pets handed out by this list are dead after destruction.
SCreatureList::~SCreatureList() { Clear(); }

// Resets owner, guard slots, extension count and cooldown and passes the slot on to the mix and
// fight parts; the pet vector and both trade sets keep their contents.
void SCreatureList::Init(int32_t owner)
{
    ownerIndex = owner;
    mix.Init(owner);
    activity.Init(owner);
    for (SCreatureGuardSlot& slot : guardSlots)
        slot = SCreatureGuardSlot{};
    extendNum = 0;
    skillCooldownEnd = 0;
}

void SCreatureList::Clear()
{
    // Each pet is owned by the list and goes back through SCreature::Free before the vector
    // empties; the guard slots still hold their ids afterwards.
    for (SCreature* pet : pets)
        SCreature::Free(pet);
    pets.clear();
    ownerIndex = -1;
}

SPlayer* SCreatureList::OwnerPlayer() const { return PlayerInSlot(ownerIndex); }

SCreatureList* SGetMyCreatureList()
{
    SPlayer* me = SGetMe();
    return me != nullptr ? &me->GetCreatureList() : nullptr;
}

// ---------------------------------------------------------------- membership

bool SCreatureList::Add(SCreature* pet)
{
    // The list takes the pet: a full list frees it and answers false, so the caller must not touch
    // it after a false return; only a null pet returns false without being freed.
    if (pet == nullptr)
        return false;
    // GetCreatureMaxCnt is 0 without an owner player, so then every pet is refused and freed.
    if (GetCreatureCnt() >= GetCreatureMaxCnt()) {
        RaiseCreatureEvent("OnCreatureMaximum", {});
        SCreature::Free(pet);
        return false;
    }
    pets.push_back(pet);
    RaiseCreatureEvent("OnAdd", {SLuaUserArg{pet, "SCreature"}});
    return true;
}

int32_t SCreatureList::Remove(uint32_t id)
{
    const int32_t index = IndexOf(id);
    if (index < 0)
        return 0;
    SCreature* pet = pets[static_cast<size_t>(index)];
    // Erased before OnRemove so scripts no longer find it by id, and freed only after the event,
    // so a pointer they hold is not yet freed while it runs.
    pets.erase(pets.begin() + index);
    RaiseCreatureEvent("OnRemove", {id});
    SCreature::Free(pet);
    return 1;
}

int32_t SCreatureList::IndexOf(uint32_t id) const
{
    for (size_t k = 0; k < pets.size(); ++k)
        if (pets[k]->id == id)
            return static_cast<int32_t>(k);
    return -1;
}

SCreature* SCreatureList::SearchID(uint32_t id) const
{
    // Id 0 is never found here, even when a pet carries it; IndexOf, a plain first-match scan,
    // does match id 0.
    if (id == 0)
        return nullptr;
    const int32_t index = IndexOf(id);
    return index >= 0 ? pets[static_cast<size_t>(index)] : nullptr;
}

SCreature* SCreatureList::GetCreatureByIdx(int32_t i) const
{
    return i >= 0 && i < GetCreatureCnt() ? pets[static_cast<size_t>(i)] : nullptr;
}

int32_t SCreatureList::GetCreatureMaxCnt() const
{
    SPlayer* owner = OwnerPlayer();
    if (owner == nullptr)
        return 0;
    const int32_t prof = OwnerProf();
    const int32_t series = owner->GetAttr(kAttrSeries);
    int32_t level = 0;
    // The level is clamped to the row count of the profession's player-level table, and only for
    // an in-range profession with series 0, else level 0 is used: a level-80 owner with 60 rows
    // reads level 60.
    if (prof >= 0 && prof < kCfgPlayerLvSlots && series == 0) {
        ILogicCfgReader* reader = SGetClientCfgList().m_playerLv[prof];
        const int32_t rows = reader != nullptr ? SCfgGetRowCount(reader->GetCfg()) : 0;
        level = std::min(OwnerLevel(), rows);
    }
    // Places are column kPlayerLvCreatureCnt of that row plus the bought extensions, added with
    // wrap-around.
    return crt::Add(extendNum, SCfgRow::GetInt(kPlayerLvCreatureCnt, SGetPlayerLvRow(prof, series, level)));
}

int32_t SCreatureList::CalcUpmixCost(int32_t i) const
{
    const SCreature* pet = GetCreatureByIdx(i);
    return pet != nullptr ? SGetCreatureTemplateRow(pet->templateId).GetInt(kCrtAttrUpmixCost) : 0;
}

int32_t SCreatureList::CalcSwitchGuardTypeCost() const { return CfgInt(kCrtCfgCommonVar, kCrtMoneyChgType); }

int32_t SCreatureList::ResetName(uint32_t id, const char* text)
{
    SCreature* pet = SearchID(id);
    return pet != nullptr ? pet->SetName(text) : 0;
}

int32_t SCreatureList::ChkInvalidCreature(uint32_t id) const
{
    const SCreature* pet = SearchID(id);
    return pet != nullptr ? pet->ChkInvalid() : -1;
}

// ---------------------------------------------------------------- guard slots

int32_t SCreatureList::GetCurGuardCretureIdx(int32_t slot) const
{
    if (slot < 0 || slot >= kCreatureGuardSlots)
        return -1;
    // -1 for a slot out of range, an empty slot, or a guard id no longer in the list.
    return guardSlots[slot].id != 0 ? IndexOf(guardSlots[slot].id) : -1;
}

SCreature* SCreatureList::GetCurGuardCreture() const
{
    const SCreatureGuardSlot& slot = guardSlots[0];
    // Only slot 0 counts, and it needs a nonzero state as well as an id.
    return slot.id != 0 && slot.state != 0 ? SearchID(slot.id) : nullptr;
}

void SCreatureList::SendCurGuardCreature(uint32_t id, int32_t state, int32_t slot)
{
    if (slot < 0 || slot >= kCreatureGuardSlots)
        return;
    SCreatureGuardSlot& guard = guardSlots[slot];
    guard.previous = guard.state;
    guard.id = id;
    guard.state = state;
    // The event goes out even when the id is not held; the script then gets a null pet.
    SCreature* pet = SearchID(id);
    RaiseCreatureEvent("OnChgSelCreature", {SLuaUserArg{pet, "SCreature"}, slot});
}

void SCreatureList::SetExtendNum(int32_t n)
{
    extendNum = n;
    RaiseCreatureEvent("OnExtendChgd", {});
}

// ---------------------------------------------------------------- trade sets and cooldown

void SCreatureList::ProcessSelfTradeCrtChg(uint32_t id, int32_t value, uint32_t flag)
{
    TradeChange(selfTradePets, id, value, flag);
    // The event carries the raw arguments even when TradeChange left the set unchanged (set full
    // or id already present).
    SRaiseLuaEvent(kTradeEvents, "OnSelfCrtChg", {id, value, flag});
}

void SCreatureList::ProcessTarTradeCrtChg(uint32_t id, int32_t value, uint32_t flag)
{
    TradeChange(targetTradePets, id, value, flag);
    SRaiseLuaEvent(kTradeEvents, "OnTarCrtChg", {id, value, flag});
}

void SCreatureList::ClearTradeSets()
{
    selfTradePets.clear();
    targetTradePets.clear();
}

void SCreatureList::NotifyCoolDownSkill(int32_t seconds)
{
    // Negative times are dropped without an event; 0 stores now and still raises StartSkillCD.
    if (seconds < 0)
        return;
    // End time in local Unix seconds: now 1000 and 30 seconds give 1030.
    skillCooldownEnd = NowUnix() + static_cast<uint32_t>(seconds);
    RaiseCreatureEvent("StartSkillCD", {seconds});
}

// ---------------------------------------------------------------- upmix

int32_t SCreatureList::CanUpmix(int32_t first, int32_t second) const
{
    SPlayer* owner = OwnerPlayer();
    // The same index twice answers kUpmixNoOwner, the code of a missing owner.
    if (owner == nullptr || first == second)
        return kUpmixNoOwner;
    // The checks run in this order and the first failing one gives the answer.
    const SCreature* a = GetCreatureByIdx(first);
    const SCreature* b = GetCreatureByIdx(second);
    if (a == nullptr || b == nullptr)
        return kUpmixNoPet;
    if (a->IsTimeLimit() || b->IsTimeLimit())
        return kUpmixTimeLimit;
    // Only the first pet's template cost is compared with the bag money.
    if (owner->GetItemList().GetItemboxMoney(SPlayerItemList::kBagBox) <
        SGetCreatureTemplateRow(a->templateId).GetInt(kCrtAttrUpmixCost))
        return kUpmixMoney;
    // The first pet's use level may not exceed the second's, and its fit must stay below the
    // second's genius: fit 5 against genius 5 gives kUpmixFit.
    if (a->GetUseLv() > b->GetUseLv())
        return kUpmixUseLevel;
    if (a->GetFit() >= b->GetGenius())
        return kUpmixFit;
    return kUpmixOk;
}

int32_t SCreatureList::ReqUpmix(int32_t first, int32_t second) const
{
    // A refusal goes to OnUpmixError with its code instead of a request; the request carries list
    // indices, not pet ids.
    const int32_t code = CanUpmix(first, second);
    if (code != kUpmixOk) {
        RaiseCreatureEvent("OnUpmixError", {code});
        return 0;
    }
    return Send("ReqUpmix", {}, {first, second});
}

// ---------------------------------------------------------------- items

SItem* SCreatureList::GetResetItem(uint32_t id) const
{
    const SCreature* pet = SearchID(id);
    if (pet == nullptr)
        return nullptr;
    // Type 0 takes the base stone and type 2 the high one; any other type has no item, so ReqReset
    // then fails its box check.
    if (pet->type == 0)
        return DescItem(CfgStr(kCrtCfgReset, kCrtBaseResetStoneId));
    if (pet->type == 2)
        return DescItem(CfgStr(kCrtCfgReset, kCrtHighResetStoneId));
    return nullptr;
}

SItem* SCreatureList::GetResetItemByIB(uint32_t id) const
{
    const SCreature* pet = SearchID(id);
    if (pet == nullptr)
        return nullptr;
    if (pet->type == 0)
        return DescItem(CfgStr(kCrtCfgReset, kCrtBaseResetPearlId));
    if (pet->type == 2)
        return DescItem(CfgStr(kCrtCfgReset, kCrtHighResetPearlId));
    return nullptr;
}

SItem* SCreatureList::GetUpFitItem(uint32_t id) const
{
    const SCreature* pet = SearchID(id);
    if (pet == nullptr)
        return nullptr;
    // Thresholds are tried in order and the first above the fit picks the item: levels 10, 20, 30
    // with fit 15 pick k 1; a fit at or above the last has none.
    for (int32_t k = 0; k < kCrtUpFitCount; ++k)
        if (pet->GetFit() < CfgInt(kCrtCfgUpFit, kCrtUpFitLvRange0 + k))
            return DescItem(CfgStr(kCrtCfgUpFit, kCrtUpFitItemId0 + k));
    return nullptr;
}

// ---------------------------------------------------------------- requests

int32_t SCreatureList::EnableAutoFeedParam(int32_t a, int32_t b, uint32_t c) const
{
    SRpcMsg msg;
    if (!msg.Begin("AutoFeed") || !msg.Args().PutInt2(a, b) || !msg.Args().PutUInt(c))
        return 0;
    return msg.Send();
}

int32_t SCreatureList::ReqAddLoyal() const { return Send("AddLoyal", {}, {}); }

int32_t SCreatureList::ReqReset(uint32_t id, uint32_t lock) const
{
    // Needs an owner player, the type's reset item in the box and the pet in the list.
    if (OwnerPlayer() == nullptr || !InBox(ownerIndex, GetResetItem(id)) || SearchID(id) == nullptr)
        return 0;
    // A nonzero lock also needs the lock item; without a manager the description is null and the
    // request is refused.
    if (lock != 0 && !SameInBox(ownerIndex, SGetCreatureMgr() ? SGetCreatureMgr()->GetLockSkillItem() : nullptr))
        return 0;
    return Send("ReqCrtRst", {id, lock}, {});
}

int32_t SCreatureList::ReqResetByIB(uint32_t id, uint32_t lock) const
{
    if (SearchID(id) == nullptr || !InBox(ownerIndex, GetResetItemByIB(id)))
        return 0;
    if (lock != 0 && !SameInBox(ownerIndex, SGetCreatureMgr() ? SGetCreatureMgr()->GetLockSkillItem() : nullptr))
        return 0;
    return Send("ReqCrtRstIB", {id, lock}, {});
}

int32_t SCreatureList::ReqUpFitByItem(uint32_t id) const
{
    if (SearchID(id) == nullptr || !InBox(ownerIndex, GetUpFitItem(id)))
        return 0;
    return Send("ReqCrtUpFit", {id}, {});
}

int32_t SCreatureList::ReqExtractSkill(uint32_t id, int32_t kind) const
{
    const SCreature* pet = SearchID(id);
    // The time-limit message needs a held pet; an id not in the list still goes on to the item
    // checks.
    if (pet != nullptr && pet->IsTimeLimit()) {
        SSysMessageId(kStrCrtTimeLimited, 0);
        return 0;
    }
    SCreatureMgr* mgr = SGetCreatureMgr();
    if (mgr == nullptr || !InBox(ownerIndex, mgr->GetExtractSkillItem(kind)))
        return 0;
    IWorldItemBoxPort* port = ItemBox();
    if (port == nullptr)
        return 0;
    if (port->GetFreePlaceCount(ownerIndex) < 1) {
        SSysMessageId(kStrBagNoRoom, 0);
        return 0;
    }
    return Send("ReqCrtExtSkl", {id}, {kind});
}

int32_t SCreatureList::ReqStudySkill(uint32_t id, uint32_t itemId, uint32_t a, int32_t b, int32_t c, int32_t d) const
{
    const SCreature* pet = SearchID(id);
    if (pet != nullptr && pet->IsTimeLimit()) {
        SSysMessageId(kStrCrtTimeLimited, 0);
        return 0;
    }
    IWorldItemBoxPort* port = ItemBox();
    int32_t genre = -1;
    int32_t particular = -1;
    // The used item must read genre 2 and particular 6 from GetItemKind; a missing port or failed
    // lookup refuses the request.
    if (port == nullptr || !port->GetItemKind(ownerIndex, itemId, &genre, &particular) || genre != 2 ||
        particular != 6)
        return 0;
    SRpcMsg msg;
    if (!msg.Begin("ReqCrtStySkl") || !msg.Args().PutUIntX3(id, itemId, a) || !msg.Args().PutInt2(b, c) ||
        !msg.Args().PutInt(d))
        return 0;
    return msg.Send();
}

int32_t SCreatureList::ReqReplaceSkill(uint32_t value) const { return Send("ReqCrtRplSkl", {value}, {}); }

int32_t SCreatureList::ChoiceCreature(int32_t index) const
{
    const SCreature* pet = GetCreatureByIdx(index);
    // Sends the pet's id, not the index; an index outside the list sends nothing.
    return pet != nullptr ? Send("ChoiceCrt", {pet->id}, {}) : 0;
}

int32_t SCreatureList::CleanChoiceCreature() const { return Send("ChoiceCrt", {0u}, {}); }

int32_t SCreatureList::ReqExpand() const
{
    if (OwnerPlayer() == nullptr)
        return 0;
    uint32_t itemId = 0;
    // InBox fills itemId with the matching box item, and that item is the one the port is asked to
    // use.
    if (!InBox(ownerIndex, DescItem(CfgStr(kCrtCfgCommonVar, kCrtExpandItemId)), &itemId))
        return 0;
    IWorldItemBoxPort* port = ItemBox();
    return port != nullptr && port->ReqUseItem(ownerIndex, itemId, -1) ? 1 : 0;
}
