/*
 * Caches the view data the server sends about other players and applies it to local display NPCs.
 * OnViewData measures a packet from its part flags, evicts the oldest record when the cache is
 * full, and merges the parts present into the player's record so parts from earlier packets
 * survive. IsViewValid reports which requested parts are still missing and drops records older
 * than kFreshSeconds. ApplyView creates a local NPC for a display slot from the record's figure
 * bytes and copies onto it the parts that slot takes.
 */
#include "social/view_utility.h"

#include <cstring>

#include "base/le_reader.h"
#include "core/client_core.h"
#include "player/player_set.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_numeric.h"
#include "world/npc/npc_set.h"

namespace {

// Set by the newest manager's constructor and cleared only by that same manager's destructor.
SClientViewUtilityMgr* g_pViewUtility = nullptr;

// Byte lengths of the optional parts, in packet order. Limits is 44: the eleven four-byte values
// ApplyView uses, 6 + 5.
constexpr uint32_t kPartBaseLen = 59;
constexpr uint32_t kPartFigureLen = 28;
constexpr uint32_t kPartLimitsLen = 44;
constexpr uint32_t kPartElementsLen = 148;
constexpr uint32_t kPartPetsLen = 8;

// The final values of these numeric attributes follow the damage values
// in the limits part, in this order.
constexpr int32_t kLimitAttrs[5] = {14, 12, 13, 6, 5};
constexpr int32_t kFirstElementAttr = 20;
constexpr int32_t kFirstDebuffAttr = 45;
// The figure position that a view never changes.
constexpr int32_t kFigureKeptPosition = 6;
// Display slots: 2 the equipment view, 3..7 team views, 8 a look switch.
constexpr int32_t kSlotAllParts = 2;
constexpr int32_t kSlotTeamFirst = 3;
constexpr int32_t kSlotTeamLast = 7;
constexpr int32_t kSlotFigureOnly = 8;

} // namespace

SClientViewUtilityMgr::SClientViewUtilityMgr() { g_pViewUtility = this; }

SClientViewUtilityMgr::~SClientViewUtilityMgr()
{
    if (g_pViewUtility == this)
        g_pViewUtility = nullptr;
}

SClientViewUtilityMgr* SGetViewUtilityMgr() { return g_pViewUtility; }

std::unique_ptr<IClientLogicModule> SMakeViewUtilityMgr() { return std::make_unique<SClientViewUtilityMgr>(); }

uint32_t SClientViewUtilityMgr::Now()
{
    if (SClientCore* core = SGetClientCore())
        return core->GetClock();
    // Used when there is no client core; both clocks feed updateTime and the freshness check.
    return static_cast<uint32_t>(plat::UnixTime());
}

uint32_t SClientViewUtilityMgr::PacketLength(const uint8_t* packet, uint32_t length)
{
    if (packet == nullptr || length < kHeadLen)
        return 0;
    // Byte 12 is the flags field OnViewData reaches after 1 skipped byte, 4 of player id, 2 figure
    // bytes and 5 more skipped.
    const uint32_t flags = LoadLe32(packet + 12);
    // Summed in 64 bits. Flags Base | Pets need kHeadLen + 59 + 8; bytes past that are ignored and
    // not counted.
    uint64_t need = kHeadLen;
    if ((flags & kViewPartBase) != 0)
        need += kPartBaseLen;
    if ((flags & kViewPartFigure) != 0)
        need += kPartFigureLen;
    if ((flags & kViewPartLimits) != 0)
        need += kPartLimitsLen;
    if ((flags & kViewPartElements) != 0)
        need += kPartElementsLen;
    if ((flags & kViewPartPets) != 0)
        need += kPartPetsLen;
    return need <= length ? static_cast<uint32_t>(need) : 0;
}

int32_t SClientViewUtilityMgr::OnViewData(const uint8_t* packet, uint32_t length)
{
    const uint32_t used = PacketLength(packet, length);
    if (used == 0)
        return 0;
    const uint32_t now = Now();
    SLeReader r(packet, used);
    r.Skip(1);
    const uint32_t playerId = r.U32();

    // Make room: the oldest record written before this second goes.
    while (m_views.size() >= kMaxRecords) {
        // Only records written before now may go; if every record was written this second, the
        // packet is refused with 0.
        auto oldest = m_views.end();
        for (auto it = m_views.begin(); it != m_views.end(); ++it)
            if (it->second.updateTime < now &&
                (oldest == m_views.end() || it->second.updateTime < oldest->second.updateTime))
                oldest = it;
        if (oldest == m_views.end())
            return 0;
        m_views.erase(oldest);
    }

    auto found = m_views.find(playerId);
    // Starting from the stored record keeps the parts this packet lacks; the parts bits only
    // accumulate.
    SViewRecord v = found != m_views.end() ? found->second : SViewRecord{};
    v.playerId = playerId;
    v.figure1 = r.U8();
    v.figure2 = r.U8();
    r.Skip(5);
    const uint32_t flags = r.U32();
    // Reset each packet, so a hair colour survives only when this packet has the figure part.
    v.hairColor = 0;
    if ((flags & kViewPartBase) != 0) {
        r.FixedText(v.name, SViewRecord::kTextSize);
        v.level = r.U8();
        v.mainTalent = r.I32();
        v.history = r.I32();
        v.achievement = r.I32();
        v.prayLevel = r.I32();
        v.constellation = r.I32();
        v.battlePoint = r.I32();
        r.FixedText(v.desc, SViewRecord::kTextSize);
        v.parts |= kViewPartBase;
    }
    if ((flags & kViewPartFigure) != 0) {
        for (int32_t& value : v.equipment)
            value = r.U8();
        r.Skip(5);
        v.hairColor = r.I32();
        v.parts |= kViewPartFigure;
    }
    if ((flags & kViewPartLimits) != 0) {
        for (int32_t& value : v.limits)
            value = r.I32();
        v.parts |= kViewPartLimits;
    }
    if ((flags & kViewPartElements) != 0) {
        for (int32_t& value : v.elements)
            value = r.I32();
        for (int32_t& value : v.debuffs)
            value = r.I32();
        v.parts |= kViewPartElements;
    }
    if ((flags & kViewPartPets) != 0) {
        v.creatureId = r.I32();
        v.rideId = r.I32();
        v.parts |= kViewPartPets;
    }
    // On a short read nothing is stored, though an eviction above may already have happened.
    if (!r.Ok())
        return 0;
    v.updateTime = now;
    m_views[playerId] = v;
    return static_cast<int32_t>(used);
}

bool SClientViewUtilityMgr::IsViewValid(uint32_t playerId, uint32_t* mask)
{
    if (playerId == 0 || mask == nullptr)
        return false;
    auto it = m_views.find(playerId);
    if (it == m_views.end())
        return false;
    // In 64 bits: an update time near the top of 32 bits must not wrap.
    if (static_cast<uint64_t>(it->second.updateTime) + kFreshSeconds < Now()) {
        m_views.erase(it);
        return false;
    }
    *mask &= ~it->second.parts;
    return *mask == 0;
}

uint32_t SClientViewUtilityMgr::FindViewByName(const char* name) const
{
    if (name == nullptr)
        return 0;
    // First match in m_views' iteration order; 0 both for no match and for no player.
    for (const auto& [id, view] : m_views)
        if (std::strcmp(view.name, name) == 0)
            return id;
    return 0;
}

int32_t SClientViewUtilityMgr::GetModelIndex(uint32_t playerId) const
{
    const SViewRecord* v = Find(playerId);
    // figure1 1 and figure2 0 give 3; any record gives at least 1, no record 0.
    return v != nullptr ? v->figure2 + 2 * v->figure1 + 1 : 0;
}

const SViewRecord* SClientViewUtilityMgr::Find(uint32_t playerId) const
{
    if (playerId == 0)
        return nullptr;
    auto it = m_views.find(playerId);
    return it != m_views.end() ? &it->second : nullptr;
}

SNpc* SClientViewUtilityMgr::ApplyView(uint32_t playerId, int32_t slot)
{
    const int32_t model = GetModelIndex(playerId);
    SNpcSet* set = SGetNpcSet();
    if (SGetMe() == nullptr || model <= 0 || set == nullptr)
        return nullptr;
    SNpc* npc = set->CreateLocalNpc(slot, model);
    const SViewRecord* v = Find(playerId);
    if (npc == nullptr || v == nullptr)
        return nullptr;
    npc->m_nPlayerId = playerId;

    uint32_t selected = 0;
    // Slot 2 takes every part, 3..7 base and figure, 8 figure only; any other slot still gets the
    // NPC but nothing applied. Only parts the record holds are applied.
    if (slot == kSlotAllParts)
        selected = ~0u;
    else if (slot >= kSlotTeamFirst && slot <= kSlotTeamLast)
        selected = kViewPartBase | kViewPartFigure;
    else if (slot == kSlotFigureOnly)
        selected = kViewPartFigure;
    const uint32_t apply = selected & v->parts;

    if ((apply & kViewPartBase) != 0) {
        npc->SetName(v->name);
        npc->SetLevel(v->level, 1);
        npc->m_nMainTalentGroup = v->mainTalent;
        npc->m_nHistory = v->history;
        // Achievement value, pray level, constellation, battle point.
        const int32_t shown[4] = {v->achievement, v->prayLevel, v->constellation, v->battlePoint};
        // Display values 1..4 are written only when they differ.
        for (int32_t i = 0; i < 4; ++i)
            if (npc->m_nDisplayValues[1 + i] != shown[i])
                npc->m_nDisplayValues[1 + i] = shown[i];
        npc->SetDescText(v->desc, 0);
    }
    if ((apply & kViewPartFigure) != 0) {
        for (int32_t position = 0; position < SViewRecord::kFigureValues; ++position)
            if (position != kFigureKeptPosition)
                npc->ClientChgFigure(position, v->equipment[position]);
        if (v->hairColor != 0)
            npc->SetHairColor(v->hairColor);
    }
    if ((apply & kViewPartLimits) != 0) {
        // Limits 0 and 1 are life and mana, 2..5 final damage for the four combinations of the
        // last two arguments, 6..10 the final values of attributes 14, 12, 13, 6 and 5.
        npc->SetLifeLimitPart(v->limits[0]);
        npc->SetManaLimitPart(v->limits[1]);
        npc->SetDamagePart(kNpcAttrPartFinal, v->limits[2], 0, 0);
        npc->SetDamagePart(kNpcAttrPartFinal, v->limits[3], 0, 1);
        npc->SetDamagePart(kNpcAttrPartFinal, v->limits[4], 1, 0);
        npc->SetDamagePart(kNpcAttrPartFinal, v->limits[5], 1, 1);
        for (int32_t i = 0; i < 5; ++i)
            npc->SetAttrPart(kNpcAttrPartFinal, v->limits[6 + i], kLimitAttrs[i]);
    }
    if ((apply & kViewPartElements) != 0) {
        // Elements fill attributes from 20 upward, debuffs from 45 upward.
        for (int32_t i = 0; i < SViewRecord::kElementValues; ++i)
            npc->SetAttrPart(kNpcAttrPartFinal, v->elements[i], kFirstElementAttr + i);
        for (int32_t i = 0; i < SViewRecord::kDebuffValues; ++i)
            npc->SetAttrPart(kNpcAttrPartFinal, v->debuffs[i], kFirstDebuffAttr + i);
    }
    if ((apply & kViewPartPets) != 0) {
        const uint32_t creature = static_cast<uint32_t>(v->creatureId);
        const uint32_t ride = static_cast<uint32_t>(v->rideId);
        if (npc->m_nActiveCreatureId != creature)
            npc->m_nActiveCreatureId = creature;
        if (npc->m_nActiveRideId != ride)
            npc->m_nActiveRideId = ride;
    }
    return npc;
}
