/*
 * Keeps one player slot's league membership: its position, its exchange and land values, the
 * position powers being edited, and the title shown over the avatar. Server messages are decoded
 * here and turned into state changes and OnLeagueEnv script events; OnNtfBaseEvent maps each
 * notification type to a clear, a notice or an event. The league object is taken from the league
 * module once in Init, so Init must come before every other call. Markers for all slots live in
 * one shared static map. Messages change nothing while the slot holds no player.
 */
#include "social/player_league.h"

#include <cstring>
#include <map>
#include <string>

#include "base/checked_format.h"
#include "base/le_reader.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "map/map.h"
#include "map/map_set.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "player/player_set.h"
#include "social/chat_mgr.h"
#include "social/league_marker.h"
#include "social/league_mgr.h"
#include "social/league_obj.h"
#include "social/sys_message.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

constexpr const char* kLeagueEvents = "OnLeagueEnv";
constexpr int32_t kLeagueChatChannel = 7;
// The task value that holds the player's current league contribution, and
// the point kind of the total contribution.
constexpr int32_t kCurContributeTaskVal = 24;
constexpr int32_t kAllContributePoint = 43;
// 2048 is 1 << 11, the highest power bit accepted.
constexpr uint32_t kHighestPowerBit = 2048;

constexpr int32_t kStrTitleMember = 2846;
constexpr int32_t kStrTitleLeader = 2847;
constexpr int32_t kStrLeagueDone = 1181;
constexpr int32_t kStrApplyCrtDone = 1189;
constexpr int32_t kStrApplyInDone = 181;

// The message of a notification: shown with the flag 1.
void Notice(int32_t stringId) { SSysMessageId(stringId, 1); }

void Raise(const char* event) { SRaiseLuaEvent(kLeagueEvents, event); }

SLeagueObj* ModuleLeagueObj()
{
    SLeagueMgr* mgr = SGetLeagueMgr();
    return mgr != nullptr ? &mgr->GetLeagueObj() : nullptr;
}

// Markers by player slot; a slot without an entry reads -1.
std::map<int32_t, int32_t>& Markers()
{
    // A function-local static shared by every slot, created on first use.
    static std::map<int32_t, int32_t> markers;
    return markers;
}

} // namespace

int32_t SGetLeagueMarker(int32_t slot)
{
    const auto it = Markers().find(slot);
    return it != Markers().end() ? it->second : -1;
}

void SSetLeagueMarker(int32_t slot, int32_t marker)
{
    // Storing -1 erases the entry instead, so a stored -1 and an absent slot cannot differ.
    if (marker == -1)
        Markers().erase(slot);
    else
        Markers()[slot] = marker;
}

void SPlayerLeague::Init(int32_t slot)
{
    m_slot = slot;
    SSetLeagueMarker(slot, -1);
    m_position = -1;
    m_exchangeItemIdx = -1;
    m_exchangeRemain = 0;
    m_landId = 0;
    m_landArea = 0;
    m_league = ModuleLeagueObj();
    m_inLeague = 0;
    m_applying = 0;
    m_responding = 0;
    // Edit powers start from the defaults and are replaced by the league's current powers when the
    // league module exists.
    for (int32_t p = 0; p < kLeaguePositionCount; ++p)
        m_editPower[p] = kLgDefaultPowers[p];
    if (m_league != nullptr)
        for (int32_t p = 0; p < kLeaguePositionCount; ++p)
            m_editPower[p] = m_league->GetPositionPower(p);
}

// Keeps the slot, land area and edit powers. Removes the league chat channel 7, raises the info
// event only when there is a league object, and removes the title.
void SPlayerLeague::Clear()
{
    m_inLeague = 0;
    m_applying = 0;
    m_responding = 0;
    m_position = -1;
    m_exchangeItemIdx = -1;
    m_exchangeRemain = 0;
    m_landId = 0;
    SFireRmvChannel(kLeagueChatChannel);
    if (m_league != nullptr)
        Raise("OnPlyLgInfoChg");
    RefreshTitle(0);
}

uint32_t SPlayerLeague::HavePower(uint32_t bit) const
{
    if (m_league == nullptr || m_league->GetState() != kLgStateCreated)
        return 0;
    if (m_position < 0 || m_position >= kLeaguePositionCount || bit < 1 || bit > kHighestPowerBit)
        return 0;
    // Returns the masked bits, not 1: bit 8 against powers 12 gives 8. A value with several bits,
    // such as 3 against powers 2, gives 2.
    return bit & m_league->GetPositionPower(m_position);
}

int32_t SPlayerLeague::GetCurContribute() const
{
    const SPlayer* player = SOwnerPlayer(m_slot);
    return player != nullptr ? player->GetTask().GetTaskVal(kCurContributeTaskVal) : 0;
}

int32_t SPlayerLeague::GetAllContribute() const
{
    const SPlayer* player = SOwnerPlayer(m_slot);
    return player != nullptr ? player->GetPointVal(kAllContributePoint) : 0;
}

int32_t SPlayerLeague::IsMapSameLeague() const
{
    if (SOwnerPlayer(m_slot) == nullptr || m_league == nullptr)
        return 0;
    const SMapSet* maps = SGetMapSet();
    const SMap* map = maps != nullptr ? maps->GetCurMap() : nullptr;
    // The map counts as the league's when its owner name equals the league name as C strings.
    return map != nullptr && std::strcmp(map->OwnerLeague, m_league->GetName()) == 0 ? 1 : 0;
}

int32_t SPlayerLeague::GetLeagueSkillLv(int32_t skillId) const
{
    // Without membership the answer is -1, and the league object is not asked.
    if (IsInLeague() == 0)
        return -1;
    return m_league->GetSkillLv(static_cast<uint32_t>(skillId));
}

void SPlayerLeague::RefreshTitle(int32_t flag)
{
    const SPlayer* player = SOwnerPlayer(m_slot);
    SNpc* avatar = player != nullptr ? SGetNpc(player->NpcIndex) : nullptr;
    if (avatar == nullptr)
        return;
    // Flag 0 removes the title even outside a league.
    if (flag == 0) {
        avatar->SetDescText("", 1);
        return;
    }
    if (IsInLeague() == 0)
        return;
    char title[kLeagueTitleMax + 1] = {};
    // Position 0 uses the leader string with the league name and the name of position 0; any other
    // position uses the member string with the league name only. Both are bounded by
    // kLeagueTitleMax.
    if (m_position == 0)
        SFormatChecked(title, sizeof title, SGetStringResText(kStrTitleLeader),
                       {m_league->GetName(), m_league->GetPositionName(0)});
    else
        SFormatChecked(title, sizeof title, SGetStringResText(kStrTitleMember), {m_league->GetName()});
    avatar->SetDescText(title, 1);
}

void SPlayerLeague::OnNtfBaseEvent(uint32_t type, uint32_t value)
{
    switch (type) {
    // Types 0 and 1 only clear the state; they raise no event of their own.
    case 0:
    case 1:
        Clear();
        break;
    case 2:
        // The value is stored as the position even when large: 4294967295 becomes -1. Only
        // position 0 raises OnBeNewLeader.
        m_position = static_cast<int32_t>(value);
        if (value == 0)
            Raise("OnBeNewLeader");
        break;
    case 3:
        Notice(kStrLeagueDone);
        Raise("OnRespondSuc");
        break;
    case 4:
        Clear();
        Notice(kStrLeagueDone);
        Raise("OnCancelRespondSuc");
        break;
    case 5:
        Notice(kStrApplyCrtDone);
        Raise("OnApplyCrtLgSuc");
        break;
    case 6:
        Notice(kStrApplyInDone);
        Raise("OnApplyInLgSuc");
        break;
    case 7:
    case 12:
        Clear();
        Raise("OnQuitLgSuc");
        break;
    case 8:
        if (m_league != nullptr)
            Raise("OnRefBulletin");
        break;
    case 9:
        if (m_league != nullptr)
            Raise("OnRefDeclaration");
        break;
    case 10:
        Raise("OnModPosNameSuc");
        break;
    case 11:
        Raise("OnCanUseLeagueFunc");
        break;
    case 13:
    case 14:
        Raise("OnOtherApplySuc");
        break;
    case 15:
        Notice(kStrLeagueDone);
        Raise("OnSetWarLimitSuc");
        break;
    // Unknown types are ignored.
    default:
        break;
    }
}

void SPlayerLeague::ProcSyncAttr(int32_t index, int32_t value)
{
    // Index 0 holds the exchange remainder, 1 the land id and 2 the land area; any other index is
    // ignored. An unchanged value does nothing, so resending the same land id keeps the marker.
    int32_t* field = index == 0 ? &m_exchangeRemain : index == 1 ? &m_landId : index == 2 ? &m_landArea : nullptr;
    if (field == nullptr || *field == value)
        return;
    *field = value;
    // A new land makes whatever the marker pointed at out of date.
    if (index == 1)
        SSetLeagueMarker(m_slot, -1);
}

void SPlayerLeague::ExchgItemSuc(int32_t index, int32_t remain)
{
    // Both values are stored even for an out-of-range index; the event is raised only for indexes
    // 0 to kLeagueExchangeItems - 1. Its item is null when there is no league object.
    m_exchangeItemIdx = index;
    m_exchangeRemain = remain;
    if (index < 0 || index >= kLeagueExchangeItems)
        return;
    SItem* item = m_league != nullptr ? m_league->GetExchangeItemByIdx(index) : nullptr;
    SRaiseLuaEvent(kLeagueEvents, "OnExchgItemSucess", {SLuaUserArg{item, "SItem"}, remain});
}

void SPlayerLeague::RecvInvite(const char* text1, const char* text2)
{
    SRaiseLuaEvent(kLeagueEvents, "RevInvite", {text1, text2});
}

void SPlayerLeague::RecvInviteRsp(const char* text1, const char* text2)
{
    SRaiseLuaEvent(kLeagueEvents, "RevInviteRsp", {text1, text2});
}

void SPlayerLeague::RecvApplyIn(int32_t id, const char* name, int32_t level, int32_t prof, const char* reason)
{
    // Applications are passed to the league object only while the player is in a league.
    if (IsInLeague() != 0)
        m_league->RecvApplyIn(id, name, level, prof, reason);
}

void SPlayerLeague::RecvApplyLand(int32_t id, const char* name, int32_t level, int32_t position)
{
    if (IsInLeague() != 0)
        m_league->RecvApplyLand(id, name, level, position);
}

void SPlayerLeague::CachePosPower(int32_t position, int32_t uiIndex, int32_t on)
{
    if (m_league == nullptr)
        return;
    // UI index i maps to bit 1 << (i + 1): index 0 gives 2 and index 10 gives 2048. Bit 1 cannot
    // be set this way, and any bit above 2048 is rejected below.
    const uint32_t bit = uiIndex >= 0 && uiIndex < kLgUiPowerCount ? 1u << (uiIndex + 1) : 0;
    if (position < 0 || position >= kLeaguePositionCount || bit < 1 || bit > kHighestPowerBit)
        return;
    // Only the edit copy changes; RestorePosPower reloads it from the league's current powers.
    if (on != 0)
        m_editPower[position] |= bit;
    else
        m_editPower[position] &= ~bit;
}

void SPlayerLeague::RestorePosPower(int32_t position)
{
    if (position >= 0 && position < kLeaguePositionCount && m_league != nullptr)
        m_editPower[position] = m_league->GetPositionPower(position);
}

// ---------------------------------------------------------------- messages

// The league messages change only a player record that holds a role.

void SPlayerLeague::OnMsgBaseNotify(const uint8_t* msg, uint32_t len)
{
    SLeReader in(msg, len);
    // A two-byte header is skipped, then type and value are read as u32; a message that is too
    // short fails Ok and nothing changes.
    in.Skip(2);
    const uint32_t type = in.U32();
    const uint32_t value = in.U32();
    if (!in.Ok() || SOwnerPlayer(m_slot) == nullptr)
        return;
    OnNtfBaseEvent(type, value);
}

void SPlayerLeague::OnMsgPosition(const uint8_t* msg, uint32_t len)
{
    if (msg == nullptr || len < 3 || SOwnerPlayer(m_slot) == nullptr)
        return;
    // The position is the single unsigned byte at offset 2, so it reads 0 to 255.
    m_position = msg[2];
}

void SPlayerLeague::OnMsgLeave(const uint8_t* msg, uint32_t len)
{
    // Only the membership flag is cleared; the position and other values are kept and no event is
    // raised.
    if (SOwnerPlayer(m_slot) != nullptr)
        m_inLeague = 0;
}
