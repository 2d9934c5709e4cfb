/*
 * Keeps the local player's mounts in a map ordered by id, applies the server's records and
 * changes, sends the mount requests and answers the table queries; it also holds the view of
 * another player's mount. The active ride is tracked beside the map, and every change of it goes
 * through SwitchActive. SwitchActive moves the ride bag's open size by the two rides' bag places,
 * then raises OnRideAcive. Bag and item lookups go through the ride items port. When that port is
 * absent, bag checks pass and item lookups return null. Each request is one named RPC with
 * unsigned arguments and an optional string.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "base/checked_format.h"
#include "config/cfg_list.h"
#include "config/pet_tables.h"
#include "config/player_tables.h"
#include "config/skill_tables.h"
#include "config/string_tables.h"
#include "config/text_filter.h"
#include "control/player_ctrl_mgr.h"
#include "core/logic_pools.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/feature_world.h"
#include "player/player.h"
#include "player/player_set.h"
#include "skill/skill.h"
#include "skill/skill_mgr.h"
#include "social/sys_message.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/pet/ride.h"
#include "world/pet/ride_internal.h"
#include "world/ports.h"

namespace {

// Item genres and particulars the skill study asks for.
constexpr int32_t kSkillBookGenre = 2;
constexpr int32_t kSkillBookParticular = 10;
constexpr int32_t kSkillReplaceParticular = 11;
// Keys of section 1 of the item configuration.
constexpr int32_t kItemCfgRideSection = 1;
constexpr int32_t kItemCfgFeedItemKey = 31;
// Revive item keys, indexed by kind 0 to 2.
constexpr int32_t kItemCfgReviveItemKeys[] = {29, 30, 32};

// The port is looked up on every call. The static flag is shared by all calls and passed to the
// absence report.
IWorldRideItemsPort* ItemsPort()
{
    IWorldRideItemsPort* port = SGetRideItemsPort();
    static bool reported = false;
    if (port == nullptr)
        SReportPortAbsent("ride items port", &reported);
    return port;
}

// A ride's bag places come from its template; no ride counts as 0.
int32_t BagNum(const SRide* ride) { return ride != nullptr ? ride->TemplateInt(kRideBagNum) : 0; }

// The ride bag can change by `delta` places; true without an items module,
// whose bag then is not the client's to guard.
bool BagCanResize(int32_t delta)
{
    // A change of zero places is allowed without asking the port.
    if (delta == 0)
        return true;
    IWorldRideItemsPort* port = ItemsPort();
    return port == nullptr || port->CanResizeRideBag(delta);
}

// Moves the ride bag's open size by `delta` when the result stays within
// the box's lower bound and capacity.
void MoveBagOpenSize(int32_t delta)
{
    if (delta == 0)
        return;
    IWorldRideItemsPort* port = ItemsPort();
    int32_t open = 0;
    int32_t capacity = 0;
    int32_t lower = 0;
    if (port == nullptr || !port->GetRideBagBox(&open, &capacity, &lower))
        return;
    // The sum is taken in 64 bits. Example: open 10 and lower bound 6 allow a delta of -4 (giving
    // 6), while -5 would give 5 and is skipped silently.
    const int64_t next = static_cast<int64_t>(open) + delta;
    if (next <= capacity && next >= lower)
        port->SetRideBagOpenSize(static_cast<int32_t>(next));
}

SNpc* OwnerAvatar(int32_t owner)
{
    // A player must exist in the slot and have an avatar index of 0 or more.
    SPlayer* player = owner >= 0 ? gPlayers.Get<SPlayer>(owner) : nullptr;
    return player != nullptr && player->NpcIndex >= 0 ? SGetNpc(player->NpcIndex) : nullptr;
}

// The text goes before or after the integer values. Any failed argument abandons the message
// unsent, and the result is true only when Send succeeds.
bool SendRequest(const char* name, std::initializer_list<uint32_t> values, const char* text = nullptr,
                 bool textFirst = false)
{
    SRpcMsg msg;
    if (msg.Begin(name) == 0)
        return false;
    if (text != nullptr && textFirst && msg.Args().PutString(text) == 0)
        return false;
    for (uint32_t v : values)
        if (msg.Args().PutUInt(v) == 0)
            return false;
    if (text != nullptr && !textFirst && msg.Args().PutString(text) == 0)
        return false;
    return msg.Send() != 0;
}

// A string-table text used as a format with one integer.
void ShowFormatted(int32_t textId, int32_t value)
{
    // A missing text is formatted as an empty format string.
    const char* format = SGetStringResText(textId, SGetStringResTable());
    const std::string text = SFormatChecked(format != nullptr ? format : "", {value});
    SSysMessage(text.c_str(), kSysMessageKind, 0);
}

SItem* DescItemOfItemCfg(int32_t key)
{
    IWorldRideItemsPort* port = ItemsPort();
    const char* text = port != nullptr ? port->GetItemCfgText(kItemCfgRideSection, key) : nullptr;
    return text != nullptr ? SDescItemOfText(text, -1) : nullptr;
}

// What a ride record carries after its template, level and experience:
// name, unary values, finals, growth and skills. True when the feed level
// changed (the models then show another stage).
bool ApplyRecordRest(SRide& ride, const SRideRecord& r)
{
    // Template, level and experience are left to the callers, which apply them in their own order.
    ride.SetName(r.name);
    ride.unary[kRideUnaryStrength] = r.strength;
    ride.unary[kRideUnaryColor] = r.color;
    ride.unary[kRideUnary3] = r.unary3;
    // The old feed level is compared before it is overwritten.
    const bool feedChanged = ride.unary[kRideUnaryFeedLv] != r.feedLv;
    ride.unary[kRideUnaryFeedLv] = r.feedLv;
    ride.unary[kRideUnaryFailedFeeds] = r.failedFeeds;
    ride.unary[kRideUnaryBind] = r.bind;
    // Only each accumulator's final value comes from the record; base, add and percent keep their
    // old values.
    for (int32_t i = 0; i < kRideAccCount; ++i)
        ride.accs[i].final = r.finals[i];
    for (int32_t i = 0; i < kRideAtkAttrCount; ++i)
        ride.unary[kRideUnaryGrowth0 + i] = r.growth[i];
    ride.skills = r.skills;
    return feedChanged;
}

} // namespace

// ---------------------------------------------------------------- the list

SRideList::~SRideList() { Clear(); }

void SRideList::Init(int32_t owner)
{
    // Clear resets the owner, so the owner must be set after it.
    Clear();
    m_owner = owner;
}

void SRideList::Clear()
{
    // Every ride goes back to the pool without bag moves or events, and the active pointer is
    // dropped below because it pointed into this map.
    for (auto& [id, ride] : m_rides)
        SRide::Release(ride);
    m_rides.clear();
    m_selfTrade.clear();
    m_cursorValid = false;
    m_owner = -1;
    m_active = nullptr;
}

SRide* SRideList::BeginIterRides()
{
    // The cursor is stored as an id, not as an iterator.
    m_cursorValid = !m_rides.empty();
    if (!m_cursorValid)
        return nullptr;
    m_cursorId = m_rides.begin()->first;
    return m_rides.begin()->second;
}

SRide* SRideList::IterNextRides()
{
    if (!m_cursorValid)
        return nullptr;
    // Lookup is by the stored id. If that ride left the list, the walk goes on at the next larger
    // id. Rides added with larger ids are visited too.
    auto it = m_rides.upper_bound(m_cursorId);
    m_cursorValid = it != m_rides.end();
    if (!m_cursorValid)
        return nullptr;
    m_cursorId = it->first;
    return it->second;
}

int32_t SRideList::GetMaxRideCnt() const
{
    SNpc* avatar = OwnerAvatar(m_owner);
    if (avatar == nullptr)
        return 0;
    // The number allowed is the ride count at the level of the avatar's sub-skill of skill 12.
    // With no avatar or no such skill it is 0, and no record then creates a ride.
    SSkill* skill = avatar->m_skills.FindSameSubSkill(kRideCountSkill);
    return skill != nullptr ? skill->GetRideCountAtLevel(skill->GetLevel()) : 0;
}

SRide* SRideList::FindRideByID(uint32_t id) const
{
    auto it = m_rides.find(id);
    return it != m_rides.end() ? it->second : nullptr;
}

bool SRideList::AddRide(SRide* ride)
{
    // A duplicate id is refused, and the caller keeps ownership of the object.
    if (ride == nullptr || !m_rides.emplace(ride->id, ride).second)
        return false;
    SRaiseRideEvent("OnRideAdd", ride);
    return true;
}

SRide* SRideList::RemoveRide(uint32_t id)
{
    auto it = m_rides.find(id);
    if (it == m_rides.end())
        return nullptr;
    SRide* ride = it->second;
    // Removing the active ride must shrink the bag by its places. If the bag refuses, a message is
    // shown and the ride stays in the list.
    if (ride == m_active && BagNum(ride) != 0 && !BagCanResize(-BagNum(ride))) {
        SSysMessageId(kRideBagFullText, 0);
        return nullptr;
    }
    m_rides.erase(it);
    // A ride that left the list is never kept as the active one: the
    // activation ends as the server's answer "no ride" would end it.
    if (ride == m_active)
        SwitchActive(nullptr);
    // The owner is cleared because the ride no longer belongs to this list.
    ride->ownerIndex = -1;
    SRaiseRideEvent("OnRideRmv", ride);
    // When nothing is active and rides remain, activation of the lowest id is requested; the
    // request's result is not checked.
    if (m_active == nullptr && !m_rides.empty())
        ReqActiveRide(m_rides.begin()->first);
    return ride;
}

int32_t SRideList::Destroy(uint32_t id)
{
    // Null means an unknown id or a bag refusal; then nothing is released.
    SRide* ride = RemoveRide(id);
    if (ride == nullptr)
        return 0;
    SRide::Release(ride);
    return 1;
}

void SRideList::ProcessAddRide(const SRideRecord& r)
{
    // An existing ride is removed and released, then created again from the record. If the bag
    // refuses the removal, Release gets null, and the old ride stays and is updated below.
    if (FindRideByID(r.id) != nullptr) {
        // The ride taken out is replaced by the record's: it is not kept.
        SRide::Release(RemoveRide(r.id));
    }
    // A ride is created only below the maximum. Example: with 2 rides and a maximum of 3 it is
    // created; at 3 it is not.
    if (GetRideCnt() < GetMaxRideCnt()) {
        SRide* created = SRide::Create(r.id, this, r.templateId, r.level);
        // If AddRide refuses the ride, it goes back to the pool.
        if (created != nullptr && !AddRide(created))
            SRide::Release(created);
    }
    // This is either the new ride or the one kept after a refused removal.
    SRide* ride = FindRideByID(r.id);
    if (ride == nullptr)
        return;
    ride->unary[kRideUnaryTemplate] = r.templateId;
    ride->level = r.level;
    ride->exp = r.exp;
    // The models are rebuilt only when the feed level changed.
    if (ApplyRecordRest(*ride, r))
        ride->RebuildModels();
    SRaiseRideEvent("OnRideChged", ride);
}

void SRideList::SwitchActive(SRide* ride)
{
    // The old ride's places are removed first and the new ride's added second, each checked
    // against the box on its own. Example: open 10, old 4, new 6 goes to 6 and then 12 if the
    // capacity allows.
    MoveBagOpenSize(-BagNum(m_active));
    MoveBagOpenSize(BagNum(ride));
    m_active = ride;
    SRaiseRideEvent("OnRideAcive", ride);
}

void SRideList::ProcessActiveRide(uint32_t id)
{
    // An unknown id gives null, which ends the current activation.
    SRide* ride = FindRideByID(id);
    // Naming the ride already active raises nothing.
    if (ride == m_active)
        return;
    SwitchActive(ride);
}

void SRideList::ProcessRename(uint32_t id, const char* text)
{
    SRide* ride = FindRideByID(id);
    // A null or empty name is ignored.
    if (ride != nullptr && text != nullptr && text[0] != '\0')
        ride->Rename(text);
}

void SRideList::ProcessExp(uint32_t id, int32_t level, int32_t exp)
{
    SRide* ride = FindRideByID(id);
    if (ride == nullptr)
        return;
    // Experience and level are set one after the other, with an OnRideChged event after each.
    ride->exp = exp;
    SRaiseRideEvent("OnRideChged", ride);
    ride->level = level;
    SRaiseRideEvent("OnRideChged", ride);
}

void SRideList::ProcessSelfTradeRideChg(uint32_t id, int32_t value, uint32_t flag)
{
    // Flag 0 removes the entry. A nonzero flag stores the value only while the map has fewer than
    // 5 entries, so at 5 even an existing id is not updated. The trade event is raised in every
    // case.
    if (flag == 0)
        m_selfTrade.erase(id);
    else if (static_cast<int32_t>(m_selfTrade.size()) < kMaxSelfTradeRides)
        m_selfTrade[id] = value;
    SRaiseLuaEvent("OnTradeEvent", "OnSelfRideChg", {id, value, flag});
}

// ---------------------------------------------------------------- requests

int32_t SRideList::ReqActiveRide(uint32_t id)
{
    SRide* ride = FindRideByID(id);
    // An unknown or locked ride, or an owner without an avatar, returns 0 without a message.
    if (ride == nullptr || ride->unary[kRideUnaryLock] > 0 || OwnerAvatar(m_owner) == nullptr)
        return 0;
    // Example: a new ride with 6 places replacing an active one with 4 asks for +2.
    const int32_t delta = BagNum(ride) - BagNum(m_active);
    if (!BagCanResize(delta)) {
        SSysMessageId(kRideBagFullText, 0);
        return 0;
    }
    return SendRequest("ReqActiveRide", {id}) ? 1 : 0;
}

int32_t SRideList::ReqDropRide(uint32_t id)
{
    return FindRideByID(id) != nullptr && SendRequest("ReqRmvRide", {id}) ? 1 : 0;
}

int32_t SRideList::ReqRenameRide(uint32_t id, const char* text)
{
    if (FindRideByID(id) == nullptr)
        return 0;
    // The name must pass both text checks (modes 1 and 0); otherwise the refusal text is shown.
    if (text == nullptr || text[0] == '\0' || SIsTextAllowed(text, 1) == 0 || SIsTextAllowed(text, 0) == 0) {
        SSysMessageId(kRideRenameRefusedText, 0);
        return 0;
    }
    return SendRequest("RideRename", {id}, text) ? 1 : 0;
}

int32_t SRideList::ReqSeat(uint32_t value) { return SendRequest("ReqSeat", {value}) ? 1 : 0; }

int32_t SRideList::ReqFeed() { return SendRequest("ReqFeed", {}) ? 1 : 0; }

int32_t SRideList::ReqRevive(int32_t, uint32_t value) { return SendRequest("ReqRevive", {value}) ? 1 : 0; }

int32_t SRideList::ReqSummon()
{
    SClientPlayerCtrMgr* ctrl = SGetPlayerCtrMgr();
    // The summon forces a cast of skill 12 through the control manager.
    return ctrl != nullptr ? ctrl->ForceCastSkill(kRideCountSkill, 0, 0, 2) : 0;
}

int32_t SRideList::ReqStudySkill(uint32_t rideId, uint32_t itemId, uint32_t skillId)
{
    SRide* ride = FindRideByID(rideId);
    IWorldRideItemsPort* port = ItemsPort();
    if (ride == nullptr || port == nullptr)
        return 0;
    int32_t genre = 0;
    int32_t particular = 0;
    int32_t taught = 0;
    // The item must be a skill book (genre 2, particular 10). The port reports in taught the skill
    // it teaches, and that skill must have a description object.
    if (!port->FindItemById(itemId, &genre, &particular, &taught) || genre != kSkillBookGenre ||
        particular != kSkillBookParticular)
        return 0;
    SSkillMgr* skills = SGetSkillMgr();
    if (skills == nullptr || skills->GetDescSkill(static_cast<uint32_t>(taught)) == nullptr)
        return 0;
    const SCfgRowRef row = SGetSkillTemplateRow(taught);
    // The required template use level and feed level come from the skill template's special data
    // columns 0 and 3. Without a row both are 0.
    const int32_t needLevel = row.IsValid() ? row.GetInt(kSkillSpecialUserData0) : 0;
    const int32_t needFeed = row.IsValid() ? row.GetInt(kSkillSpecialUserData0 + 3) : 0;
    // The template's use level is compared here, not the ride's own level.
    if (ride->TemplateInt(kRideUseLv) < needLevel) {
        ShowFormatted(kRideStudyLevelText, needLevel);
        return 0;
    }
    if (ride->GetFeedLv() < needFeed) {
        ShowFormatted(kRideStudyFeedText, needFeed);
        return 0;
    }
    uint32_t replaceItem = 0;
    bool known = false;
    // If the ride already has the skill, a replacement book (particular 11) must be in the box.
    // Its id is sent as the fourth argument; otherwise that argument is 0.
    for (int32_t s : ride->skills)
        known = known || static_cast<uint32_t>(s) == skillId;
    if (known && !port->FindBoxItem(kSkillBookGenre, kSkillReplaceParticular, &replaceItem)) {
        SSysMessageId(kRideStudyReplaceText, 0);
        return 0;
    }
    return SendRequest("ReqRideStySkl", {rideId, itemId, skillId, known ? replaceItem : 0u}) ? 1 : 0;
}

// ---------------------------------------------------------------- tables

SItem* SRideList::GetReviveItem(int32_t kind) const
{
    // Only kinds 0 to 2 exist.
    if (kind < 0 || kind > 2)
        return nullptr;
    return DescItemOfItemCfg(kItemCfgReviveItemKeys[kind]);
}

int32_t SRideList::GetCurReviveCost() const { return SPlayerCfgIntNamed(kPlayerCommonVar, "player_ride_regen_cost"); }

SItem* SRideList::GetFeedItem() const { return DescItemOfItemCfg(kItemCfgFeedItemKey); }

int32_t SRideList::GetCurFeedCost() const
{
    if (m_active == nullptr)
        return 0;
    const SCfgTableRow row = SRideFeedRowAtLv(m_active->GetFeedLv());
    // With no feed row for the level the cost is 0.
    return row ? row.GetInt(kRideFeedMoneyCost) : 0;
}

int32_t SRideList::GetCurFeedSucRate() const { return m_active != nullptr ? m_active->GetFeedSucRate() : 0; }

// Here n is passed to the row lookup unchanged, without the +1 that SRideFeedRowAtLv adds.
int32_t SRideList::GetFeedP(int32_t n) const
{
    // Levels start at 1; level 0 (and below) has no enhancement.
    return n > 0 ? SGetRideFeedRow(n).GetInt(kRideFeedEnhanceP) : 0;
}

int32_t SRideList::IsCurCanFeed() const
{
    if (m_active == nullptr)
        return 0;
    const SCfgTableRow row = SRideFeedRowAtLv(m_active->GetFeedLv());
    if (!row)
        return 0;
    const int32_t cost = row.GetInt(kRideFeedMoneyCost);
    SPlayer* owner = m_owner >= 0 ? gPlayers.Get<SPlayer>(m_owner) : nullptr;
    // A negative cost, a missing owner, or less money in the bag box than the cost means no
    // feeding.
    if (cost < 0 || owner == nullptr || owner->GetItemList().GetItemboxMoney(SPlayerItemList::kBagBox) < cost)
        return 0;
    IWorldRideItemsPort* port = ItemsPort();
    const char* text = port != nullptr ? port->GetItemCfgText(kItemCfgRideSection, kItemCfgFeedItemKey) : nullptr;
    int32_t k[4] = {};
    // The feed item setting must parse as four integers. The first three pick the item the owner
    // must hold at least one of.
    if (text == nullptr || std::sscanf(text, "%d,%d,%d,%d", &k[0], &k[1], &k[2], &k[3]) != 4)
        return 0;
    return owner->CountItemInBox(k[0], k[1], k[2]) > 0 ? 1 : 0;
}

const char* SRideList::GetTmpIcon(int32_t templateId) const { return SGetRideTemplateRow(templateId).GetStr(kRideIcon); }

SItem* SRideList::GetDefaultSkillItem(int32_t n) const
{
    // n must be below kRideNormalSkillItemCount, and an empty setting gives null.
    if (n < 0 || n >= kRideNormalSkillItemCount)
        return nullptr;
    const char* text = SGetRideCommonCfgStr(kRideCfgComVal, n);
    return text != nullptr && text[0] != '\0' ? SDescItemOfText(text, -1) : nullptr;
}

// ---------------------------------------------------------------- the view

SPlayerRideViewer::~SPlayerRideViewer() { Clear(); }

void SPlayerRideViewer::Init(int32_t owner)
{
    Clear();
    m_owner = owner;
    // The view ride uses template 1 at the template's level. It is created with no list, so its
    // owner is set afterwards.
    if (SRideTemplateCount() > 0)
        m_ride = SRide::Create(0, nullptr, 1, -1);
    if (m_ride != nullptr)
        m_ride->ownerIndex = owner;
}

void SPlayerRideViewer::Clear()
{
    SRide::Release(m_ride);
    m_ride = nullptr;
    m_owner = -1;
}

int32_t SPlayerRideViewer::ReqViewRideById(uint32_t ownerId, uint32_t rideId)
{
    SPlayer* me = SGetMe();
    if (me == nullptr)
        return 0;
    // The player's own rides are answered from the local list, with no request sent.
    if (ownerId == me->Id) {
        SRaiseLuaEvent("OnRideEvent", "RcvRideView",
                       {ownerId, SLuaUserArg{me->GetRideList().FindRideByID(rideId), "SRide"}});
        return 1;
    }
    return SendRequest("ViewRide", {ownerId, rideId}) ? 1 : 0;
}

int32_t SPlayerRideViewer::ReqViewRideByName(const char* ownerName, uint32_t rideId)
{
    SPlayer* me = SGetMe();
    if (me == nullptr || ownerName == nullptr)
        return 0;
    if (std::strcmp(ownerName, me->GetName()) == 0) {
        SRaiseLuaEvent("OnRideEvent", "RcvRideView",
                       {me->Id, SLuaUserArg{me->GetRideList().FindRideByID(rideId), "SRide"}});
        return 1;
    }
    // The owner name is sent before the ride id.
    return SendRequest("ViewRideN", {rideId}, ownerName, true) ? 1 : 0;
}

void SPlayerRideViewer::ProcessView(const SRideRecord& r)
{
    SRide* ride = m_ride;
    if (ride == nullptr)
        return;
    // Template and level are set first, then experience, with an OnRideChged event after each
    // step.
    ride->unary[kRideUnaryTemplate] = r.templateId;
    ride->level = r.level;
    SRaiseRideEvent("OnRideChged", ride);
    ride->exp = r.exp;
    SRaiseRideEvent("OnRideChged", ride);
    ApplyRecordRest(*ride, r);
    // The models follow the record's template and feed level once, at the end.
    ride->RebuildModels();
    // The view event carries the owner id from the record.
    SRaiseLuaEvent("OnRideEvent", "RcvRideView", {r.ownerId, SLuaUserArg{ride, "SRide"}});
}
