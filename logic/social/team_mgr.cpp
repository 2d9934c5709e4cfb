/*
 * Keeps the client's team table: a map from player id to member record. It is filled from the
 * sub-messages of message 128, from notification calls such as Create, SwtCap or Dissolved, and
 * from a 300 ms refresh through the ITeamWorld facade. OnMessage dispatches on byte 1 to readers
 * that check lengths, update Members and raise OnTeamEvent script events. Because a script handler
 * may change the table, each step after an event looks its record up again by id. The lowest and
 * average levels are recomputed on every insert and removal. Mark effects on members' bodies are
 * added and removed through the world facade.
 */
#include "social/team_mgr.h"

#include <cstring>
#include <lua.hpp>

#include "base/checked_format.h"
#include "base/le_reader.h"
#include "config/item_settings.h"
#include "config/item_templates.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "item/item.h"
#include "map/instance_choice.h"
#include "player/player.h"
#include "player/player_set.h"
#include "script/script_call.h"
#include "social/chat_mgr.h"
#include "social/sys_message.h"

namespace {

// The world facade set by SSetTeamWorld. While it is null, the steps that need avatar or map facts
// are skipped.
ITeamWorld* g_teamWorld = nullptr;

constexpr const char* kEvents = "OnTeamEvent";
constexpr const char* kMemberType = "SClientTeamMemberInfo";
constexpr int32_t kTickGroup300Ms = 6;
constexpr int32_t kTeamChatChannel = 5;

constexpr int32_t kMessageStrings[44] = {27,  179, 181, 50,  44,  28,  29,  22,  32,  31,   35,
                                         40,  41,  42,  178, 46,  47,  180, 711, 1409, 30,  33,
                                         34,  36,  37,  38,  39,  43,  45,  48,  49,   51,  52,
                                         0,   182, 183, 184, 185, 186, 187, 563, 1407, 1408, 1409};
constexpr int32_t kMarkEffects[6] = {0, 340, 337, 341, 338, 339};

// Fixed layouts of message 128 (whole message, bytes 0 and 1 included).
constexpr uint32_t kJoinedBytes = 2 + kTeamEntryBytes;
// 10 bytes: the 2 header bytes, team id (4), kind/mode byte, pick byte, own group byte and one
// skipped byte; member entries follow.
constexpr uint32_t kSnapshotHeadBytes = 10;
// 37 = 2 header bytes + id 4 + five single bytes + x, y, z 12 + combat 4 + state bits 1 + flag map
// 1 + flag x, y 8.
constexpr uint32_t kStateBytes = 37;
// The 2 header bytes and the item id (4) come before the item's net record, which is why
// LoadFromNetData is given data + 6.
constexpr uint32_t kItemMsgBytes = 6 + kItemNetRecordLen;
// 2 header bytes + member id (4) + new group (1).
constexpr uint32_t kGroupBytes = 7;
constexpr uint32_t kInfoBytes = 75;

void TickThunk(void* context) { static_cast<SClientTeamMgr*>(context)->RefreshMemberInfo(); }

SLuaUserArg MemberArg(SClientTeamMemberInfo& record) { return SLuaUserArg{&record, kMemberType}; }

// One member entry of 26 bytes as a new record.
SClientTeamMemberInfo ReadEntry(SLeReader& in)
{
    SClientTeamMemberInfo r;
    r.PlayerID = in.U32();
    r.Prof = in.U8();
    const uint8_t sexKind = in.U8();
    // The high nibble holds Sex and the low nibble MemberType; for example, 0x21 gives Sex 2 and
    // MemberType 1. Level, life, mana and position are not in the entry and stay at their defaults
    // until a state message or the refresh tick fills them.
    r.Sex = sexKind >> 4;
    r.MemberType = sexKind & 0x0F;
    r.Face = in.U8();
    r.GroupIdx = in.U8();
    r.Mark = in.U8();
    in.FixedText(r.Name, kTeamMemberNameLen);
    return r;
}

// Cuts the name to kTeamMemberNameLen - 1 bytes so the terminator always fits.
void CopyName(char (&out)[kTeamMemberNameLen], const std::string& name)
{
    const size_t n = std::min<size_t>(name.size(), kTeamMemberNameLen - 1);
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

} // namespace

// The unsigned cast turns negative codes into huge values, so they give 0 just as codes from 44 up
// do.
int32_t STeamMessageStringId(int32_t code)
{
    const uint32_t k = static_cast<uint32_t>(code);
    return k < 44 ? kMessageStrings[k] : 0;
}

// Mark 0 and any value outside 0 to 5 give 0, which callers treat as no effect.
int32_t STeamMarkEffect(int32_t mark)
{
    const uint32_t k = static_cast<uint32_t>(mark);
    return k < 6 ? kMarkEffects[k] : 0;
}

void SSetTeamWorld(ITeamWorld* world) { g_teamWorld = world; }
ITeamWorld* SGetTeamWorld() { return g_teamWorld; }

// Both cursors start at the end of their own containers, so neither points at an element before
// one exists.
SClientTeamMgr::SClientTeamMgr() : m_viewIt(Members.end()), m_instanceIt(m_instanceMaps.end()) {}

SClientTeamMgr::~SClientTeamMgr() = default;

SClientTeamMgr* SGetTeamMgr()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr)
        return nullptr;
    // Only the team module's own factory fills this slot.
    return static_cast<SClientTeamMgr*>(core->GetModules().GetModule(EClientModule::TeamMgr));
}

std::unique_ptr<IClientLogicModule> SMakeTeamMgr() { return std::make_unique<SClientTeamMgr>(); }

bool SClientTeamMgr::Init()
{
    TeamMode = 0;
    OwnMemberKind = kTeamMemNull;
    PickMode = 0;
    PickLine = 2;
    AverageLevel = 0;
    m_viewIt = Members.end();
    m_instanceIt = m_instanceMaps.end();
    SClientCore* core = SGetClientCore();
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    if (!SSetLuaGlobalObject("TeamMgr", this, "SClientTeamMgr"))
        return false;
    return core->GetScheduler().Register(kTickGroup300Ms, TickThunk, this) != 0;
}

// Returns 0 for an unknown sub-type or a body too short for its layout. Returns 1 once a message
// is handled, including one ignored because its member is unknown.
int SClientTeamMgr::OnMessage(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < 2)
        return 0;
    switch (data[1]) {
    case 0:
        return OnMemberJoined(data, length);
    case 1:
        return OnSnapshot(data, length);
    case 2:
        return OnMemberState(data, length);
    case 3:
        return OnTeamItem(data, length, "OnTeamGamble");
    case 4:
        return OnTeamItem(data, length, "OnTeamItemEvent");
    case 5:
        return OnGroupChange(data, length);
    case 6:
        return OnInfoEdited(data, length);
    case 7:
        return OnSearchRet(data, length);
    case 8:
        return OnSearchDetailRet(data, length);
    case 9:
        return OnSearchPlayerRet(data, length);
    case 10:
        return OnSearchTeamMemInfo(data, length);
    case 11:
        return OnSpcTeamSearchRet(data, length);
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- common

bool SClientTeamMgr::LocalPlayerExists() const
{
    const SPlayer* me = SGetMe();
    return me != nullptr && me->GetID() != 0;
}

bool SClientTeamMgr::InTeam() const { return LocalPlayerExists() && SGetMe()->IsInTeam() != 0; }

uint32_t SClientTeamMgr::MyId() const { return LocalPlayerExists() ? SGetMe()->GetID() : 0; }

// A local player missing from the table reads as group 0, the same as a member of group 0.
int32_t SClientTeamMgr::GetMyGroupIdx() const
{
    const uint32_t me = MyId();
    if (me == 0)
        return 0;
    auto it = Members.find(me);
    return it != Members.end() ? it->second.GroupIdx : 0;
}

// The string of `code` is used as a format with the name as its single argument.
void SClientTeamMgr::ShowWithName(int32_t code, const char* name) const
{
    const char* format = SGetStringResText(STeamMessageStringId(code));
    const std::string text = SFormatChecked(format != nullptr ? format : "", {name});
    SSysMessage(text.c_str(), kSysMessageKind, 0);
}

// The local player's own record comes from the world's avatar rather than from a message entry. It
// fails without a local player, a world facade or avatar facts, and `out` is left untouched.
bool SClientTeamMgr::BuildOwnRecord(int32_t kind, int32_t group, SClientTeamMemberInfo* out) const
{
    SPlayer* me = SGetMe();
    STeamAvatarFacts avatar;
    if (!LocalPlayerExists() || g_teamWorld == nullptr || !g_teamWorld->LocalAvatar(&avatar))
        return false;
    SClientTeamMemberInfo r;
    r.PlayerID = me->GetID();
    r.Level = avatar.level;
    r.Prof = avatar.prof;
    CopyName(r.Name, avatar.name);
    // Sex is derived from the profession: 1 for professions 1 and 3, otherwise 0.
    r.Sex = avatar.prof == 1 || avatar.prof == 3 ? 1 : 0;
    r.Face = 0;
    r.MemberType = kind;
    r.LifeP = avatar.lifeP;
    r.ManaP = avatar.manaP;
    // Without a map, the map id and channel are 0.
    r.Pos.MapId = avatar.hasMap ? avatar.mapId : 0;
    r.Pos.Channel = avatar.hasMap ? avatar.channel : 0;
    r.Pos.X = avatar.x;
    r.Pos.Y = avatar.y;
    r.Pos.Z = avatar.z;
    r.CombatVal = avatar.combatVal;
    // State bit 0 is set when the instance choicer has a group selected.
    r.StateBits = me->GetInstanceChoicer().GetCurSelGroup() != 0 ? 1 : 0;
    r.GroupIdx = group;
    r.Mark = 0;
    *out = r;
    return true;
}

// ---------------------------------------------------------------- member table

void SClientTeamMgr::ClearTeam()
{
    // The view cursor is reset because the nodes it could point at are gone.
    Members.clear();
    m_viewIt = Members.end();
    TeamMode = 0;
    OwnMemberKind = kTeamMemNull;
    if (LocalPlayerExists())
        SGetMe()->SetTeamId(0);
}

// With no members, LowestLevel stays 0x7FFFFFFF and AverageLevel is 0. For example, levels 10, 20
// and 31 give lowest 10 and average 61 / 3 = 20, since the division is integral.
void SClientTeamMgr::RecomputeLevels()
{
    int32_t lowest = 0x7FFFFFFF;
    int64_t sum = 0;
    for (const auto& [id, r] : Members) {
        lowest = std::min(lowest, r.Level);
        sum += r.Level;
    }
    LowestLevel = lowest;
    // The sum is 64-bit so that many high levels cannot overflow before the division.
    AverageLevel = sum == 0 || Members.empty() ? 0 : static_cast<int32_t>(sum / static_cast<int64_t>(Members.size()));
}

void SClientTeamMgr::AddMember(const SClientTeamMemberInfo& record, int32_t kind)
{
    const uint32_t id = record.PlayerID;
    // A record with an id already present replaces the old one.
    Members[id] = record;
    RecomputeLevels();
    // The scripts may change the table in an event: look the record up again.
    auto find = [&]() -> SClientTeamMemberInfo* { return FindTeamMembByID(id); };
    // OnAddMember fires only for another player in the local player's group; the local player's
    // own record raises no such event.
    if (LocalPlayerExists() && id != MyId() && record.GroupIdx == GetMyGroupIdx())
        SRaiseLuaEvent(kEvents, "OnAddMember", {MemberArg(*find())});
    SClientTeamMemberInfo* r = find();
    if (r == nullptr)
        return;
    // The mark effect is attached only when the world can see the member's avatar.
    if (STeamMarkEffect(r->Mark) != 0 && g_teamWorld != nullptr) {
        STeamAvatarFacts avatar;
        if (g_teamWorld->MemberAvatar(id, &avatar))
            g_teamWorld->AddBodyEffect(id, STeamMarkEffect(r->Mark));
    }
    if (TeamMode != 0)
        SRaiseLuaEvent(kEvents, "OnBigTeamAddMember", {MemberArg(*r)});
    // Callers pass kind 0 from Create, 1 from OnSnapshot and 2 from OnMemberJoined; only a join
    // shows message 21.
    if (kind == 2 && (r = find()) != nullptr)
        ShowWithName(21, r->Name);
}

void SClientTeamMgr::SetMemberState(SClientTeamMemberInfo& record, int32_t level, int32_t lifeP, int32_t manaP,
                                    int32_t mapId, int32_t channel, int32_t x, int32_t y, int32_t z,
                                    int32_t combatVal, uint8_t stateBits, int32_t flagMapId, int32_t flagX,
                                    int32_t flagY)
{
    record.Level = level;
    record.LifeP = lifeP;
    record.ManaP = manaP;
    record.Pos = SWorldPos{mapId, channel, x, y, z};
    record.CombatVal = combatVal;
    record.StateBits = stateBits;
    record.FlagPos.MapId = flagMapId;
    record.FlagPos.X = flagX;
    record.FlagPos.Y = flagY;
    // Every state change goes through OnMemberUpdated so that the channel-following check and the
    // update events run.
    OnMemberUpdated(record);
}

void SClientTeamMgr::OnMemberUpdated(SClientTeamMemberInfo& record)
{
    if (!LocalPlayerExists())
        return;
    const uint32_t id = record.PlayerID;
    // The local player's own record with bit 0 set makes this client try to follow the captain's
    // channel.
    if (id == MyId() && (record.StateBits & 1) != 0)
        FollowCaptainChannel();
    SClientTeamMemberInfo* r = FindTeamMembByID(id);
    if (r == nullptr)
        return;
    // OnUpdateMember goes only to the local player's group; in a big team every member also raises
    // OnBigTeamUpdateMember.
    if (r->GroupIdx == GetMyGroupIdx())
        SRaiseLuaEvent(kEvents, "OnUpdateMember", {MemberArg(*r)});
    if (TeamMode != 0 && (r = FindTeamMembByID(id)) != nullptr)
        SRaiseLuaEvent(kEvents, "OnBigTeamUpdateMember", {MemberArg(*r)});
}

void SClientTeamMgr::RmvMember(uint32_t playerId, int32_t kind, int32_t value)
{
    auto it = Members.find(playerId);
    if (it == Members.end())
        return;
    // The member is taken out before the level statistics are counted again:
    // counted with it, the lowest and average levels that the destinations
    // and the recommended instance read would go on holding a player who has
    // left until the next member comes. The events get the record from the
    // node taken out, which lives until this call returns.
    auto node = Members.extract(it);
    SClientTeamMemberInfo& gone = node.mapped();
    // The cursor is reset because it may have pointed at the node just taken out.
    m_viewIt = Members.end();
    RecomputeLevels();
    if (LocalPlayerExists() && playerId != MyId() && gone.GroupIdx == GetMyGroupIdx())
        SRaiseLuaEvent(kEvents, "OnDelMember", {MemberArg(gone), value});
    if (STeamMarkEffect(gone.Mark) != 0 && g_teamWorld != nullptr) {
        STeamAvatarFacts avatar;
        if (g_teamWorld->MemberAvatar(playerId, &avatar))
            g_teamWorld->RemoveBodyEffect(playerId, STeamMarkEffect(gone.Mark));
    }
    if (TeamMode != 0)
        SRaiseLuaEvent(kEvents, "OnBigTeamDelMember", {MemberArg(gone)});
    // Kind 0 shows message 24 and kind 1 shows message 26; other kinds show nothing.
    if (kind == 0)
        ShowWithName(24, gone.Name);
    else if (kind == 1)
        ShowWithName(26, gone.Name);
}

SClientTeamMemberInfo* SClientTeamMgr::FindTeamMembByID(uint32_t playerId)
{
    auto it = Members.find(playerId);
    return it != Members.end() ? &it->second : nullptr;
}

// Returns the first captain met in the map's order, or "" when there is none.
const char* SClientTeamMgr::GetCaptainName() const
{
    for (const auto& [id, r] : Members)
        if (r.MemberType == kTeamMemCaptain)
            return r.Name;
    return "";
}

uint32_t SClientTeamMgr::GetCaptainId() const
{
    for (const auto& [id, r] : Members)
        if (r.MemberType == kTeamMemCaptain)
            return id;
    return 0;
}

// `k` counts members in the map's iteration order. Without visible avatar facts, the figure is
// computed and objectId stays -1; for example, Sex 1 and Prof 2 give 1 + 4 + 1 = 6.
bool SClientTeamMgr::GetMemberFigure(int32_t k, int32_t* figure, int32_t* objectId) const
{
    *figure = 0;
    *objectId = -1;
    if (k < 0 || static_cast<size_t>(k) >= Members.size())
        return false;
    auto it = Members.begin();
    std::advance(it, k);
    const SClientTeamMemberInfo& member = it->second;
    STeamAvatarFacts avatar;
    if (g_teamWorld != nullptr && g_teamWorld->MemberAvatar(member.PlayerID, &avatar)) {
        *figure = avatar.templateId;
        *objectId = avatar.objectId;
    } else {
        *figure = member.Sex + 2 * member.Prof + 1;
    }
    return true;
}

// `record` already holds the new group. For another player, OnDelMember (-1) fires when it leaves
// the local group and OnAddMember when it enters it.
void SClientTeamMgr::GroupChanged(SClientTeamMemberInfo& record, int32_t oldGroup)
{
    const uint32_t id = record.PlayerID;
    SRaiseLuaEvent(kEvents, "OnMembChgGroup", {oldGroup, MemberArg(record)});
    const int32_t mine = GetMyGroupIdx();
    const uint32_t me = MyId();
    SClientTeamMemberInfo* r = FindTeamMembByID(id);
    if (r == nullptr)
        return;
    if (id != me) {
        if (oldGroup == mine)
            SRaiseLuaEvent(kEvents, "OnDelMember", {MemberArg(*r), -1});
        if ((r = FindTeamMembByID(id)) != nullptr && r->GroupIdx == mine)
            SRaiseLuaEvent(kEvents, "OnAddMember", {MemberArg(*r)});
        return;
    }
    // When the local player is the one who moved, every other member of the old group is removed
    // from the scripts' view and every member of the new group is added, rebuilding the view.
    const int32_t newGroup = r->GroupIdx;
    // Ids are collected first because the events raised in the loops may change Members.
    std::vector<uint32_t> ids;
    for (const auto& [other, rec] : Members)
        if (other != me)
            ids.push_back(other);
    for (uint32_t other : ids)
        if (SClientTeamMemberInfo* o = FindTeamMembByID(other); o != nullptr && o->GroupIdx == oldGroup)
            SRaiseLuaEvent(kEvents, "OnDelMember", {MemberArg(*o), -1});
    for (uint32_t other : ids)
        if (SClientTeamMemberInfo* o = FindTeamMembByID(other); o != nullptr && o->GroupIdx == newGroup)
            SRaiseLuaEvent(kEvents, "OnAddMember", {MemberArg(*o)});
}

// Only a non-captain follows, and only when the captain's bit 0 is set. For example, with the
// captain on map 12 channel 3 and this client on map 12 channel 1, it switches to channel 3. In an
// instance the current channel counts as 0.
void SClientTeamMgr::FollowCaptainChannel()
{
    if (!LocalPlayerExists() || OwnMemberKind == kTeamMemCaptain || g_teamWorld == nullptr)
        return;
    STeamMapFacts map;
    if (!g_teamWorld->CurrentMap(&map))
        return;
    const SClientTeamMemberInfo* captain = nullptr;
    for (const auto& [id, r] : Members)
        if (r.MemberType == kTeamMemCaptain) {
            captain = &r;
            break;
        }
    if (captain == nullptr || (captain->StateBits & 1) == 0)
        return;
    const int32_t currentChannel = map.isInstance ? 0 : map.channel;
    if (captain->Pos.MapId != 0 && captain->Pos.MapId == map.id && captain->Pos.Channel != 0 &&
        captain->Pos.Channel != currentChannel)
        SGetMe()->ChgMapChnl(static_cast<uint32_t>(captain->Pos.Channel));
}

// Runs every 300 ms. For each member the world can see, it overwrites level, life, mana and
// position from the avatar, and keeps combat value, state bits and flag position from the last
// message.
void SClientTeamMgr::RefreshMemberInfo()
{
    if (!LocalPlayerExists() || g_teamWorld == nullptr)
        return;
    // The ids are copied first because SetMemberState raises events that may change Members.
    std::vector<uint32_t> ids;
    ids.reserve(Members.size());
    for (const auto& [id, r] : Members)
        ids.push_back(id);
    for (uint32_t id : ids) {
        SClientTeamMemberInfo* r = FindTeamMembByID(id);
        STeamAvatarFacts a;
        if (r == nullptr || !g_teamWorld->MemberAvatar(id, &a))
            continue;
        SetMemberState(*r, a.level, a.lifeP, a.manaP, a.hasMap ? a.mapId : 0, a.hasMap ? a.channel : 0, a.x, a.y, a.z,
                       r->CombatVal, r->StateBits, r->FlagPos.MapId, r->FlagPos.X, r->FlagPos.Y);
    }
}

// Reapplies the mark effect when a member's avatar comes into view. Id 0 and unknown ids are
// ignored.
void SClientTeamMgr::OnMembCome(uint32_t playerId, int32_t miniX, int32_t miniY)
{
    const SClientTeamMemberInfo* r = playerId != 0 ? FindTeamMembByID(playerId) : nullptr;
    if (r == nullptr)
        return;
    if (STeamMarkEffect(r->Mark) != 0 && g_teamWorld != nullptr)
        g_teamWorld->AddBodyEffect(playerId, STeamMarkEffect(r->Mark));
    SRaiseLuaEvent(kEvents, "OnMembCome", {playerId, miniX, miniY});
}

void SClientTeamMgr::FireMembMove(uint32_t playerId, int32_t miniX, int32_t miniY)
{
    SRaiseLuaEvent(kEvents, "OnMembMove", {playerId, miniX, miniY});
}

void SClientTeamMgr::FireMembLeave(uint32_t playerId) { SRaiseLuaEvent(kEvents, "OnMembLeave", {playerId}); }

// ---------------------------------------------------------------- message 128

int SClientTeamMgr::OnMemberJoined(const uint8_t* data, uint32_t length)
{
    SLeReader in(data, length);
    in.Skip(2);
    const SClientTeamMemberInfo record = ReadEntry(in);
    // The reader fails when the body is shorter than the header and one entry, and the message is
    // then refused.
    if (!in.Ok())
        return 0;
    AddMember(record, 2);
    return 1;
}

int SClientTeamMgr::OnSnapshot(const uint8_t* data, uint32_t length)
{
    if (length < kSnapshotHeadBytes)
        return 0;
    STeamAvatarFacts avatar;
    // Without a local avatar the snapshot is consumed but dropped: no team id, members or channel
    // are set.
    if (!LocalPlayerExists() || g_teamWorld == nullptr || !g_teamWorld->LocalAvatar(&avatar))
        return 1;
    SLeReader in(data, length);
    in.Skip(2);
    const uint32_t teamId = in.U32();
    const uint8_t kindMode = in.U8();
    const uint8_t pick = in.U8();
    const int32_t ownGroup = in.U8();
    in.Skip(1);
    SGetMe()->SetTeamId(static_cast<int32_t>(teamId));
    // The high nibble holds the team mode and the low nibble the own kind; for example, 0x12 gives
    // mode 1 and kind 2. The pick byte is split the same way into mode and line.
    OwnMemberKind = kindMode & 0x0F;
    TeamMode = kindMode >> 4;
    PickMode = pick >> 4;
    PickLine = pick & 0x0F;
    SClientTeamMemberInfo own;
    // The own record is added first, under the group from the header.
    if (BuildOwnRecord(OwnMemberKind, ownGroup, &own))
        AddMember(own, 1);
    // Whole entries only. For example, with 26-byte entries, a length of 62 gives (62 - 10) / 26 =
    // 2, and leftover bytes are ignored.
    const uint32_t entries = (length - kSnapshotHeadBytes) / kTeamEntryBytes;
    for (uint32_t i = 0; i < entries; ++i) {
        const SClientTeamMemberInfo record = ReadEntry(in);
        AddMember(record, 1);
    }
    SFireAddChannel(kTeamChatChannel);
    SSysMessageId(STeamMessageStringId(27), 0);
    // The team id attribute of the local avatar (0 without a valid one),
    // which is where SetTeamId above stored the snapshot's id.
    const SPlayer* me = SGetMe();
    SRaiseLuaEvent(kEvents, "OnJoin", {static_cast<uint32_t>(me != nullptr ? me->GetTeamId() : 0)});
    return 1;
}

int SClientTeamMgr::OnMemberState(const uint8_t* data, uint32_t length)
{
    SLeReader in(data, length);
    in.Skip(2);
    const uint32_t id = in.U32();
    int32_t level = in.U8();
    int32_t lifeP = in.U8();
    int32_t manaP = in.U8();
    int32_t mapId = in.U8();
    int32_t channel = in.U8();
    int32_t x = in.I32();
    int32_t y = in.I32();
    int32_t z = in.I32();
    const int32_t combat = in.I32();
    const uint8_t bits = in.U8();
    const int32_t flagMap = in.U8();
    const int32_t flagX = in.I32();
    const int32_t flagY = in.I32();
    if (!in.Ok())
        return 0;
    STeamMapFacts map;
    SClientTeamMemberInfo* r = FindTeamMembByID(id);
    // An unknown member or missing map facts consumes the message without changing anything.
    if (g_teamWorld == nullptr || !g_teamWorld->CurrentMap(&map) || r == nullptr)
        return 1;
    STeamAvatarFacts a;
    // A synced avatar's live facts replace the message's values. The level is cut to a byte like
    // the message field, and the channel comes from the current map, with 0 in an instance.
    if (g_teamWorld->MemberAvatar(id, &a) && a.synced) {
        level = a.level & 0xFF;
        lifeP = a.lifeP;
        manaP = a.manaP;
        mapId = a.mapId;
        channel = map.isInstance ? 0 : map.channel;
        x = a.x;
        y = a.y;
        z = a.z;
    }
    SetMemberState(*r, level, lifeP, manaP, mapId, channel, x, y, z, combat, bits, flagMap, flagX, flagY);
    return 1;
}

int SClientTeamMgr::OnTeamItem(const uint8_t* data, uint32_t length, const char* event)
{
    if (length < kItemMsgBytes)
        return 0;
    SLeReader in(data, length);
    in.Skip(2);
    const uint32_t itemId = in.U32();
    // Two bytes between the item id and the item kind are skipped.
    in.Skip(2);
    SItemKind kind;
    kind.general = in.U8();
    kind.detail = in.U16();
    kind.particular = in.U16();
    kind.level = in.U16();
    auto item = std::make_unique<SItem>();
    // An item whose kind cannot be set up is consumed silently, while bad net data refuses the
    // message.
    if (!item->InitFromDesc(kind, -1, itemId, 1))
        return 1;
    if (!item->LoadFromNetData(data + 6, length - 6))
        return 0;
    // The item is destroyed when this function returns, so the scripts may use it only during the
    // event.
    SRaiseLuaEvent(kEvents, event, {SLuaUserArg{item.get(), "SItem"}});
    return 1;
}

int SClientTeamMgr::OnGroupChange(const uint8_t* data, uint32_t length)
{
    if (length < kGroupBytes)
        return 0;
    SLeReader in(data, length);
    in.Skip(2);
    const uint32_t id = in.U32();
    const int32_t group = in.U8();
    SClientTeamMemberInfo* r = FindTeamMembByID(id);
    if (r == nullptr)
        return 1;
    const int32_t old = r->GroupIdx;
    r->GroupIdx = group;
    GroupChanged(*r, old);
    return 1;
}

int SClientTeamMgr::OnInfoEdited(const uint8_t* data, uint32_t length)
{
    SLeReader in(data, length);
    in.Skip(2);
    const int32_t type = in.I8();
    const int32_t id = in.I32();
    const int32_t level = in.U8();
    char desc[kTeamDescBytes];
    in.FixedText(desc, kTeamDescBytes);
    const int32_t low = in.U8();
    const int32_t high = in.U8();
    const int32_t total = in.U8();
    // Both the reader's own checks and the full 75-byte layout must pass before the event is
    // raised.
    if (!in.Ok() || length < kInfoBytes)
        return 0;
    SRaiseLuaEvent(kEvents, "OnInfoEdited", {type, id, level, static_cast<const char*>(desc), low, high, total});
    return 1;
}

// ---------------------------------------------------------------- notifications

void SClientTeamMgr::Create(uint32_t teamId)
{
    STeamAvatarFacts avatar;
    if (!LocalPlayerExists() || g_teamWorld == nullptr || !g_teamWorld->LocalAvatar(&avatar))
        return;
    SPlayer* me = SGetMe();
    me->SetTeamId(static_cast<int32_t>(teamId));
    OwnMemberKind = kTeamMemCaptain;
    SFireAddChannel(kTeamChatChannel);
    SSysMessageId(STeamMessageStringId(20), 0);
    // OnCreate is raised before the own record exists; the captain record is added afterwards, in
    // group 0.
    SRaiseLuaEvent(kEvents, "OnCreate", {static_cast<uint32_t>(me->GetTeamId())});
    SClientTeamMemberInfo own;
    if (BuildOwnRecord(kTeamMemCaptain, 0, &own))
        AddMember(own, 0);
}

void SClientTeamMgr::Dissolved(int32_t messageCode)
{
    if (!InTeam())
        return;
    SFireRmvChannel(kTeamChatChannel);
    SSysMessageId(STeamMessageStringId(messageCode), 0);
    // OnDestroy runs before ClearTeam, so its handlers still see the members.
    SRaiseLuaEvent(kEvents, "OnDestroy");
    ClearTeam();
}

void SClientTeamMgr::SwtCap(uint32_t playerId)
{
    if (!LocalPlayerExists())
        return;
    // The local kind changes first: a captain becomes normal, otherwise the local player becomes
    // captain when named.
    if (OwnMemberKind == kTeamMemCaptain)
        OwnMemberKind = kTeamMemNormal;
    else if (playerId == MyId())
        OwnMemberKind = kTeamMemCaptain;
    std::vector<uint32_t> ids;
    for (const auto& [id, r] : Members)
        ids.push_back(id);
    for (uint32_t id : ids) {
        SClientTeamMemberInfo* r = FindTeamMembByID(id);
        // Any current captain is demoted and the named member promoted, each with its own update
        // event; the promotion also shows message 28 and raises OnSwitchCap.
        if (r != nullptr && r->MemberType == kTeamMemCaptain) {
            r->MemberType = kTeamMemNormal;
            OnMemberUpdated(*r);
        }
        if (id != playerId || (r = FindTeamMembByID(id)) == nullptr)
            continue;
        r->MemberType = kTeamMemCaptain;
        OnMemberUpdated(*r);
        if ((r = FindTeamMembByID(id)) == nullptr)
            continue;
        ShowWithName(28, r->Name);
        SRaiseLuaEvent(kEvents, "OnSwitchCap", {MemberArg(*r)});
    }
}

void SClientTeamMgr::SwtMod(int32_t mode)
{
    TeamMode = mode;
    SSysMessageId(STeamMessageStringId(mode != 0 ? 29 : 30), 0);
    SRaiseLuaEvent(kEvents, "OnModChg", {static_cast<uint32_t>(mode)});
    std::vector<uint32_t> ids;
    for (const auto& [id, r] : Members)
        ids.push_back(id);
    // Passing each member's current group as the old one makes GroupChanged remove and re-add the
    // members of the local group, refreshing the scripts' view for the new mode.
    for (uint32_t id : ids)
        if (SClientTeamMemberInfo* r = FindTeamMembByID(id); r != nullptr)
            GroupChanged(*r, r->GroupIdx);
}

void SClientTeamMgr::SwtPMod(int32_t mode)
{
    PickMode = mode;
    SRaiseLuaEvent(kEvents, "OnPickModeSwitch", {mode});
}

void SClientTeamMgr::SwtPLine(int32_t line)
{
    PickLine = line;
    SRaiseLuaEvent(kEvents, "OnPickLineSwitch", {line});
}

void SClientTeamMgr::Invited(const char* name, uint32_t id, const char* text)
{
    SRaiseLuaEvent(kEvents, "OnInvited", {name, id, text});
}

void SClientTeamMgr::NotiReqJoin(const char* name, uint32_t id, const char* text)
{
    SRaiseLuaEvent(kEvents, "OnReqJoin", {name, id, text});
}

void SClientTeamMgr::NotiEvent(uint32_t kind, uint32_t value)
{
    // Kinds 0 to 2 cancel an invitation, 3 to 5 cancel a join request and 6 cancels an item
    // assignment; other kinds raise nothing.
    if (kind <= 2)
        SRaiseLuaEvent(kEvents, "CancelOnInvited", {value});
    else if (kind <= 5)
        SRaiseLuaEvent(kEvents, "CancelOnJoin", {value});
    else if (kind == 6)
        SRaiseLuaEvent(kEvents, "CancelAssignItem", {value});
}

void SClientTeamMgr::ProcOpResult(int32_t code)
{
    // The unsigned cast keeps negative codes out, so only codes 0 to 43 show a message.
    if (static_cast<uint32_t>(code) <= 43)
        SSysMessageId(STeamMessageStringId(code), 0);
}

void SClientTeamMgr::Mark(uint32_t playerId, int32_t mark)
{
    SClientTeamMemberInfo* r = FindTeamMembByID(playerId);
    STeamAvatarFacts avatar;
    // The mark is stored only when the member's avatar is visible; otherwise it is left unchanged.
    if (r == nullptr || g_teamWorld == nullptr || !g_teamWorld->MemberAvatar(playerId, &avatar))
        return;
    // Only marks 1 to 5 have an effect; any other value shows none.
    if (STeamMarkEffect(r->Mark) != 0)
        g_teamWorld->RemoveBodyEffect(playerId, STeamMarkEffect(r->Mark));
    r->Mark = mark;
    if (STeamMarkEffect(mark) != 0)
        g_teamWorld->AddBodyEffect(playerId, STeamMarkEffect(mark));
}

// ---------------------------------------------------------------- queries

// A normal team holds at most 5 members and a big team 30. Read the other
// way round, a normal team of five would never be full and a big team of
// five always would: invitations would be offered that the server refuses
// and refused where it accepts them.
int32_t SClientTeamMgr::IsFull() const
{
    // For example, 5 members fill a normal team, while a big team accepts more until it reaches
    // its own limit.
    const size_t limit = TeamMode != 0 ? kTeamMaxBigMembers : kTeamMaxNormalMembers;
    return Members.size() >= limit ? 1 : 0;
}

// Both intervals are read from the item settings' common values on each call.
int32_t SClientTeamMgr::GetGambleTime() const { return SItemCfgInt(kItemCfgCommonVar, kItemTeamGambleInterval); }
int32_t SClientTeamMgr::GetAssignTime() const { return SItemCfgInt(kItemCfgCommonVar, kItemTeamAssignInterval); }
