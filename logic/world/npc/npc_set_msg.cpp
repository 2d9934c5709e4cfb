/*
 * Routes each NPC server message, chosen by its first byte, either to a handler of the NPC set or
 * to an apply method of the object whose 32-bit id follows that byte. A table built on first use
 * maps each id in range to a member handler or a free function. Ids with neither are logged once
 * and dropped. The enter-view handlers first remove any object that already holds the id. They
 * then give the id to a movie role named by the map's spawn row, or create a placed object, and
 * only after that let the object parse the rest of the body. The avatar-enter, player-details and
 * leave-view handlers keep the set's role map and the pool in step.
 */
#include <cstdio>
#include <string>

#include "base/le_reader.h"
#include "base/log.h"
#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "core/lua_event.h"
#include "map/map.h"
#include "map/map_set.h"
#include "map/map_world.h"
#include "player/player.h"
#include "player/player_set.h"
#include "world/combat/combat.h"
#include "world/npc/npc.h"
#include "world/npc/npc_msg_fields.h"
#include "world/npc/npc_set.h"
#include "world/pet/ride.h"
#include "world/ports.h"

// Server messages 25 to 85. Every handler reads its fields through the
// bounded reader into locals first and acts only when the whole message was
// there, so a short message changes nothing. The attribute bodies are
// parsed by the world object itself, which rejects them whole in the same
// way.

namespace {

constexpr uint8_t kFirstMsg = 25;
constexpr uint8_t kLastMsg = 85;
// The range covers 85 - 25 + 1 = 61 ids, which is the size of the dispatch table.
constexpr int32_t kMsgCount = kLastMsg - kFirstMsg + 1;

// Minimum lengths checked before any effect. View-enter is 1 type + 4 id + 6 packed + 2 z + 1 + 1
// level + 19 skipped + 2 last word = 36 bytes. Spawn-enter is 1 + 4 + 6 + 2 + 1 = 14 bytes.
constexpr uint32_t kOwnAvatarFixedBytes = 78;
constexpr uint32_t kEnterViewBytes = 36;
constexpr uint32_t kSpawnEnterBytes = 14;
// All ten bits of the spawn-row field set (0x3FF) means the object came from no spawn row.
constexpr int32_t kSpawnRowNone = 1023;
// Effect ids given to PlayEffectById when an avatar enters or leaves view with its effect flag
// set.
constexpr int32_t kEffectEnterView = 20;
constexpr int32_t kEffectLeaveView = 21;
// Action kinds compared with m_action.GetKind(): only a skill action receives the displacement
// impulse, and only an attached action can be released.
constexpr int32_t kActionSkill = 3;
constexpr int32_t kActionAttached = 9;
// Move modes passed to MoveTo by the displacement and attach-release handlers respectively.
constexpr int32_t kMoveModeDisplacement = 5;
constexpr int32_t kMoveModeAttached = 2;

bool IsOwnAvatar(const SNpc* npc)
{
    // False for a null object and for a negative slot, so an unset own slot of -1 never matches an
    // object whose index is also -1.
    return npc != nullptr && npc->m_nIndex == SGetOwnPlayerSlot() && npc->m_nIndex >= 0;
}

SMap* CurrentMap()
{
    SMapSet* maps = SGetMapSet();
    // Null when there is no map set; every caller then treats the message as having nothing to act
    // on.
    return maps != nullptr ? maps->GetCurMap() : nullptr;
}

// The movie-role name of a spawn row of a map (0-based row); empty when the
// map has no spawn table, the row does not exist or names no role.
std::string SpawnRoleName(ILogicCfg* spawns, int32_t row)
{
    // The row here is 0-based, while the config accessor is 1-based, so row 0 is read as accessor
    // row 1.
    if (spawns == nullptr || row < 0 || row >= SCfgGetRowCount(spawns))
        return std::string();
    const char* name = SMapSpawnCfg::GetString(spawns, row + 1, kSpawnMovieRoleName);
    return name != nullptr ? std::string(name) : std::string();
}

IWorldMoviesPort* MoviesPort()
{
    IWorldMoviesPort* movies = SGetMoviesPort();
    // The flag lives across calls and is handed to SReportPortAbsent with each absence. The port
    // itself is looked up again on every call.
    static bool reported = false;
    if (movies == nullptr)
        SReportPortAbsent("movies", &reported);
    return movies;
}

} // namespace

// ---------------------------------------------------------------- dispatch

namespace {

using SNpcMsgHandler = void (SNpcSet::*)(const uint8_t*, uint32_t);

// Handlers that apply a message body to the object it names.
template <bool (SNpc::*Apply)(const uint8_t*, uint32_t)>
void ApplyToNamed(SNpcSet& set, const uint8_t* msg, uint32_t length)
{
    // Only the id is read here, to find the object. The apply method receives the whole message,
    // type byte included, and parses it itself. A message too short for the id, or an unknown id,
    // does nothing.
    SLeReader in(msg, length);
    in.Skip(1);
    const uint32_t id = in.U32();
    if (!in.Ok())
        return;
    if (SNpc* npc = set.FindNpcByID(id))
        (npc->*Apply)(msg, length);
}

// OnMessage tries the member handler first and the free function second, so an entry is meant to
// hold only one of them.
struct SNpcMsgEntry {
    SNpcMsgHandler member = nullptr;
    void (*apply)(SNpcSet&, const uint8_t*, uint32_t) = nullptr;
};

// One entry per id 25..85; an empty entry is a message whose handler comes
// with a later change.
const SNpcMsgEntry* MsgTable()
{
    // Filled once by the initializer lambda. The array is itself a function-local static, so the
    // pointer returned stays valid for the life of the program.
    static const SNpcMsgEntry* table = [] {
        static SNpcMsgEntry t[kMsgCount] = {};
        // The slot is the id minus 25; for example, id 43 lands in slot 18.
        auto member = [](uint8_t id, SNpcMsgHandler h) { t[id - kFirstMsg].member = h; };
        auto apply = [](uint8_t id, void (*f)(SNpcSet&, const uint8_t*, uint32_t)) { t[id - kFirstMsg].apply = f; };
        member(25, &SNpcSet::OnOwnAvatarEnter);
        member(26, &SNpcSet::OnNpcEnterView);
        member(27, &SNpcSet::OnSpawnEnterView);
        apply(28, ApplyToNamed<&SNpc::ApplyStateInfo>);
        apply(29, ApplyToNamed<&SNpc::ApplyMaskedUpdate>);
        member(30, &SNpcSet::OnPlayerDetails);
        member(31, &SNpcSet::OnNpcLeaveView);
        apply(32, ApplyToNamed<&SNpc::ApplyLifeMana>);
        apply(33, ApplyToNamed<&SNpc::ApplyPercents>);
        apply(34, ApplyToNamed<&SNpc::ApplySyncWords>);
        apply(35, ApplyToNamed<&SNpc::ApplyAttrParts>);
        apply(36, ApplyToNamed<&SNpc::ApplyDamageParts>);
        member(37, &SNpcSet::OnMiniStunValues);
        apply(38, ApplyToNamed<&SNpc::ApplyHurtMsg>);
        apply(39, ApplyToNamed<&SNpc::ApplyStaggerEndMsg>);
        apply(40, ApplyToNamed<&SNpc::ApplyDeathMsg>);
        apply(41, ApplyToNamed<&SNpc::ApplyPostureMsg>);
        apply(42, ApplyToNamed<&SNpc::ApplyTurnMsg>);
        // The odd movement ids 43, 45 and 47 share the plain move apply, and the even ids 44, 46
        // and 48 share the checked one.
        for (uint8_t id : {43, 45, 47})
            apply(id, ApplyToNamed<&SNpc::ApplyMoveMsg>);
        for (uint8_t id : {44, 46, 48})
            apply(id, ApplyToNamed<&SNpc::ApplyCheckedMoveMsg>);
        apply(49, ApplyToNamed<&SNpc::ApplyStopMsg>);
        apply(50, ApplyToNamed<&SNpc::ApplySkillMsg>);
        apply(51, ApplyToNamed<&SNpc::ApplyPosSkillMsg>);
        apply(52, ApplyToNamed<&SNpc::ApplyJumpSkillMsg>);
        apply(53, ApplyToNamed<&SNpc::ApplyCastTurnMsg>);
        apply(54, ApplyToNamed<&SNpc::ApplyCastPosMsg>);
        apply(55, ApplyToNamed<&SNpc::ApplyCastFromMsg>);
        apply(56, ApplyToNamed<&SNpc::ApplyCastMsg>);
        member(57, &SNpcSet::OnSkillDisplacement);
        apply(58, ApplyToNamed<&SNpc::ApplyApproachMsg>);
        apply(59, ApplyToNamed<&SNpc::ApplyStateActMsg>);
        apply(60, ApplyToNamed<&SNpc::ApplyAttachMsg>);
        member(61, &SNpcSet::OnAttachRelease);
        // Ids 61 and 62 share a handler that reads the type byte itself to learn whether a
        // position follows.
        member(62, &SNpcSet::OnAttachRelease);
        apply(63, ApplyToNamed<&SNpc::ApplyJumpMsg>);
        apply(64, ApplyToNamed<&SNpc::ApplyJumpFixMsg>);
        apply(65, ApplyToNamed<&SNpc::ApplyTeleportMsg>);
        apply(66, ApplyToNamed<&SNpc::ApplyEffectMsg>);
        apply(67, ApplyToNamed<&SNpc::ApplyBodyEffectMsg>);
        apply(68, ApplyToNamed<&SNpc::ApplyReviveMsg>);
        member(69, &SNpcSet::OnMarkerModel);
        apply(70, ApplyToNamed<&SNpc::ApplyFigureParts>);
        apply(71, ApplyToNamed<&SNpc::ApplyTitleSlots>);
        // Ids 72 and 80 to 84 go to decoders outside the set; the set argument is ignored.
        apply(72, [](SNpcSet&, const uint8_t* m, uint32_t l) { SDecodeCombatResult(m, l); });
        member(73, &SNpcSet::OnHeading);
        // Ids 73 to 75 share OnHeading, which skips two extra bytes only for 75.
        member(74, &SNpcSet::OnHeading);
        member(75, &SNpcSet::OnHeading);
        apply(76, ApplyToNamed<&SNpc::ApplyDisplacement>);
        apply(77, ApplyToNamed<&SNpc::ApplyMoveFixMsg>);
        member(78, &SNpcSet::OnKind);
        apply(79, ApplyToNamed<&SNpc::ApplyActionSync>);
        apply(80, [](SNpcSet&, const uint8_t* m, uint32_t l) { SRideOnUnaryMsg(m, l); });
        apply(81, [](SNpcSet&, const uint8_t* m, uint32_t l) { SRideOnAccsMsg(m, l); });
        apply(82, [](SNpcSet&, const uint8_t* m, uint32_t l) { SRideOnAddMsg(m, l); });
        apply(83, [](SNpcSet&, const uint8_t* m, uint32_t l) { SRideOnSkillsMsg(m, l); });
        apply(84, [](SNpcSet&, const uint8_t* m, uint32_t l) { SRideOnViewMsg(m, l); });
        member(85, &SNpcSet::OnLevel);
        return t;
    }();
    return table;
}

} // namespace

int SNpcSet::OnMessage(const uint8_t* data, uint32_t length)
{
    // An empty message, a null pointer or an id outside 25..85 is ignored. The result is 0 on
    // every path, handled or not.
    if (data == nullptr || length < 1 || data[0] < kFirstMsg || data[0] > kLastMsg)
        return 0;
    // For example, a message starting with 50 uses slot 25, which holds ApplySkillMsg.
    const SNpcMsgEntry& entry = MsgTable()[data[0] - kFirstMsg];
    if (entry.member != nullptr)
        (this->*entry.member)(data, length);
    else if (entry.apply != nullptr)
        entry.apply(*this, data, length);
    else
        DropUnhandled(data[0]);
    return 0;
}

void SNpcSet::DropUnhandled(uint8_t id)
{
    // One flag for each possible byte value, kept across calls, so each unhandled id is logged at
    // most once.
    static bool logged[256] = {};
    if (logged[id])
        return;
    logged[id] = true;
    SGlobalLog().Printf("NpcSet: message %d not handled yet, dropped", static_cast<int>(id));
}

// ---------------------------------------------------------------- 25 to 27: entering

void SNpcSet::OnOwnAvatarEnter(const uint8_t* msg, uint32_t length)
{
    // The whole fixed part must be present before anything is read or created.
    if (msg == nullptr || length < kOwnAvatarFixedBytes)
        return;
    SLeReader in(msg, length);
    in.Skip(1);
    const uint32_t id = in.U32();
    const int32_t templateId = in.U16();
    const int32_t level = in.U8();
    // A template id of 0 is refused before any object is created.
    if (!in.Ok() || templateId == 0)
        return;
    const int32_t index = CreateNpcObject(id, templateId, level, -1, 1, 1);
    SNpc* npc = SGetNpc(index);
    if (npc == nullptr)
        return;
    SPlayer* me = SGetMe();
    // The previous avatar index is kept so a failed attribute parse can restore it.
    const int32_t previousAvatar = me != nullptr ? me->NpcIndex : -1;
    if (me != nullptr)
        me->NpcIndex = index;
    npc->m_nPlayerSlot = 0;
    npc->m_nRoleId = me != nullptr ? me->Id : 0;
    // The attribute block starts at offset 8, right after the type (1), id (4), template (2) and
    // level (1) just read.
    if (!npc->OnSyncNpcAttrs(msg, length, 8)) {
        // A block that does not fit leaves no avatar behind.
        if (me != nullptr)
            me->NpcIndex = previousAvatar;
        DestroyNpc(index);
        return;
    }
    // Registered under the role id copied from the own player; a role id of 0 is not registered.
    if (npc->m_nRoleId != 0)
        m_roles[npc->m_nRoleId] = index;
    if (npc->m_nKind == kNpcKindAvatar)
        npc->m_represent.SetHideReason(0, 1, 1);
    // The script events fire only once the avatar exists and its attributes have parsed.
    SRaiseLuaEvent("OnLoginEvent", "LoginDone");
    SRaiseLuaEvent("MainUI", "Hide");
    if (me != nullptr)
        me->RefreshLvGiftApp();
}

// The movie role named by a spawn row takes over an object entering the
// view; the role's object, or null when the movie has no such role.
SNpc* SNpcSet::TakeOverMovieRole(const std::string& roleName, uint32_t id, SMap* map, const SPoint3& pos,
                                 const int32_t* level, int32_t effectFlag)
{
    IWorldMoviesPort* movies = MoviesPort();
    // With no movies port, or no role of that name, nothing changes and the caller creates an
    // ordinary object instead.
    SNpc* role = movies != nullptr ? movies->FindNpcRole(roleName.c_str()) : nullptr;
    if (role == nullptr)
        return nullptr;
    role->ResetHeadInfoDisplay();
    // The role takes the server id in place of its own, so later messages that name that id reach
    // it.
    role->m_bMovieRole = 1;
    // Spawn-enter passes a null level, which keeps the role's own level; view-enter applies the
    // message level and effect flag.
    if (level != nullptr)
        role->SetLevel(*level, effectFlag);
    role->m_nId = id;
    role->HideHeadInfo();
    // The movie relinks the role by name before it is placed into the current map's slot at the
    // message position.
    movies->RelinkRoleNpc(roleName.c_str());
    AddNpcToMap(map->SlotIndex, role->m_nIndex, pos);
    return role;
}

void SNpcSet::OnNpcEnterView(const uint8_t* msg, uint32_t length)
{
    if (msg == nullptr || length < kEnterViewBytes)
        return;
    SLeReader in(msg, length);
    in.Skip(1);
    const uint32_t id = in.U32();
    // Six packed bytes give x, y and a third field, which this message uses as the template id for
    // creation.
    const SMsgPackedPos packed = SReadMsgPacked(in, 6);
    const int32_t z = in.U16();
    in.Skip(1);
    const int32_t level = in.U8();
    in.Skip(19);  // speed, heading and action state: the object's own part
    const uint32_t last = in.U16();
    if (!in.Ok())
        return;
    // The last word packs bits 0-9 as the spawn row, bit 10 as the model option and bit 11 as the
    // effect flag. For example, 0x0C05 gives row 5, option 1 and flag 1.
    const int32_t spawnRow = static_cast<int32_t>(last & 0x3FF);
    const int32_t modelOption = static_cast<int32_t>((last >> 10) & 1);
    const int32_t effectFlag = static_cast<int32_t>((last >> 11) & 1);
    const SPoint3 pos{packed.x, packed.y, z};

    // Any object already holding the id is destroyed first, so one id never names two objects,
    // even when creation below fails.
    if (SNpc* old = FindNpcByID(id))
        DestroyNpc(old->m_nIndex);
    SMap* map = CurrentMap();
    if (map == nullptr)
        return;
    SNpc* npc = nullptr;
    // Only a real spawn row on a map whose id is within 1..kMapCfgCount can lead to a movie role.
    if (spawnRow != kSpawnRowNone && map->MapId >= 1 && map->MapId <= kMapCfgCount) {
        const std::string role = SpawnRoleName(SGetMapSpawnTable(map->MapId), spawnRow);
        if (!role.empty()) {
            SNpc* taken = TakeOverMovieRole(role, id, map, pos, &level, effectFlag);
            // The role is fetched again by its slot; a null result falls through to ordinary
            // creation below.
            npc = taken != nullptr ? SGetNpc(taken->m_nIndex) : nullptr;
        }
    }
    if (npc == nullptr)
        npc = SGetNpc(
            CreatePlacedNpcInMap(map->SlotIndex, packed.third, level, pos, id, modelOption, kNpcPlacedByServer));
    if (npc == nullptr)
        return;
    // The object parses the full message itself after placement; this includes the fields skipped
    // above.
    npc->ApplyEnterView(msg, length);
    npc->m_ai.SetAIType();
    // The enter effect plays only for avatars, and only with bit 11 of the last word set.
    if (effectFlag != 0 && npc->m_nKind == kNpcKindAvatar)
        npc->m_represent.PlayEffectById(kEffectEnterView, 0);
}

void SNpcSet::OnSpawnEnterView(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(1);
    const uint32_t id = in.U32();
    const SMsgPackedPos packed = SReadMsgPacked(in, 6);
    const int32_t z = in.U16();
    // Only the low four bits of this byte are the model option.
    const int32_t modelOption = in.U8() & 0x0F;
    if (!in.Ok() || length < kSpawnEnterBytes)
        return;
    // In this message the packed third field is the spawn row, with 1023 becoming -1 for no row.
    const int32_t spawnRow = packed.third == kSpawnRowNone ? -1 : packed.third;
    const SPoint3 pos{packed.x, packed.y, z};

    if (SNpc* old = FindNpcByID(id))
        DestroyNpc(old->m_nIndex);
    SMap* map = CurrentMap();
    if (map == nullptr || map->MapId < 1 || map->MapId > kMapCfgCount)
        return;
    ILogicCfg* spawns = SGetMapSpawnTable(map->MapId);
    if (spawns == nullptr)
        return;
    SNpc* npc = nullptr;
    const std::string role = SpawnRoleName(spawns, spawnRow);
    if (!role.empty()) {
        SNpc* taken = TakeOverMovieRole(role, id, map, pos, nullptr, 0);
        npc = taken != nullptr ? SGetNpc(taken->m_nIndex) : nullptr;
        // A role the movie lacks creates nothing.
        if (npc == nullptr)
            return;
    } else {
        // Rows are 1-based in the accessor; a missing row reads as 0, which
        // makes the creation fail.
        const int32_t templateId = SMapSpawnCfg::GetInt(spawns, spawnRow + 1, kSpawnObjId);
        const int32_t level = SMapSpawnCfg::GetInt(spawns, spawnRow + 1, kSpawnLv);
        // With no row (-1), template 0 is passed, so no object is created and the handler returns
        // below.
        npc = SGetNpc(CreatePlacedNpcInMap(map->SlotIndex, spawnRow >= 0 ? templateId : 0, level, pos, id,
                                           modelOption, kNpcPlacedByServer));
    }
    if (npc == nullptr)
        return;
    npc->ApplySpawnEnterView(msg, length);
    npc->m_ai.SetAIType();
}

// ---------------------------------------------------------------- 30 to 37

void SNpcSet::OnPlayerDetails(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(1);
    const uint32_t id = in.U32();
    const uint32_t roleId = in.U32();
    if (!in.Ok())
        return;
    SNpc* npc = FindNpcByID(id);
    if (npc == nullptr)
        return;
    const uint32_t previousRole = npc->m_nRoleId;
    // If the object refuses the body, the role map stays as it was.
    if (!npc->ApplyPlayerInfo(msg, length))
        return;
    // A role id that changed must not leave the old key naming this slot.
    if (previousRole != 0 && previousRole != roleId) {
        auto it = m_roles.find(previousRole);
        if (it != m_roles.end() && it->second == npc->m_nIndex)
            m_roles.erase(it);
    }
    // The new role id always maps to this slot, even when it is unchanged.
    m_roles[roleId] = npc->m_nIndex;
}

void SNpcSet::OnNpcLeaveView(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(1);
    const uint32_t id = in.U32();
    const uint8_t leaveEffect = in.U8();
    // An id of 0 is never looked up.
    if (!in.Ok() || id == 0)
        return;
    SNpc* npc = FindNpcByID(id);
    if (npc == nullptr)
        return;
    if (npc->m_nKind == kNpcKindAvatar && leaveEffect == 1)
        npc->m_represent.PlayEffectById(kEffectLeaveView, 0);
    SPlayer* me = SGetMe();
    // A team-mate leaving view, other than the own avatar, is reported to the social port. The
    // team check reads the object before it is destroyed below.
    if (me != nullptr && me->IsInTeam() != 0 && !IsOwnAvatar(npc) && npc->m_nSync[kSyncTeamId] == me->GetTeamId()) {
        static bool reported = false;
        if (IWorldSocialPort* social = SGetSocialPort())
            social->FireMembLeave(id);
        else
            SReportPortAbsent("social", &reported);
    }
    // Destruction comes last, so the kind and team id read above are still those of a live object.
    DestroyNpc(npc->m_nIndex);
}

void SNpcSet::OnMiniStunValues(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(1);
    const uint32_t id = in.U32();
    const int32_t first = in.I32();
    const int32_t second = in.I32();
    if (!in.Ok())
        return;
    if (SNpc* npc = FindNpcByID(id))
        npc->SetMiniStunValues(first, second);
}

// ---------------------------------------------------------------- 57 to 85

void SNpcSet::OnSkillDisplacement(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(1);
    const uint32_t id = in.U32();
    const SPoint3 pos = SReadMsgPoint(in);
    const int32_t dx = in.I32();
    const int32_t dy = in.I32();
    const int32_t duration = in.I16();
    if (!in.Ok())
        return;
    SNpc* npc = FindNpcByID(id);
    if (npc == nullptr)
        return;
    // The object is always moved to the message position; the impulse is added only when its
    // current action is a skill.
    npc->MoveTo(pos, kMoveModeDisplacement, 1);
    if (npc->m_action.GetKind() == kActionSkill) {
        // Channel 1 runs from the origin to the displacement.
        const int32_t from[3] = {0, 0, 0};
        const int32_t to[3] = {dx, dy, 0};
        // A positive duration passes flag 1; a zero or negative duration passes flag 0 along with
        // the raw value.
        npc->m_action.motion.SetImpulse(1, from, to, duration > 0 ? 1 : 0, duration);
    }
}

void SNpcSet::OnAttachRelease(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    // The type byte is read rather than skipped because 61 and 62 share this handler, and only 62
    // carries a position.
    const uint8_t kind = in.U8();
    const uint32_t id = in.U32();
    const SPoint3 pos = kind == 62 ? SReadMsgPoint(in) : SPoint3{};
    if (!in.Ok())
        return;
    SNpc* npc = FindNpcByID(id);
    // "Held" means attached with the release state still -1.
    auto held = [npc] {
        return npc->m_action.GetKind() == kActionAttached && npc->m_action.state.attachRelease == -1;
    };
    // The null check comes first because held() dereferences npc.
    if (npc == nullptr || !held())
        return;
    if (kind == 62)
        npc->MoveTo(pos, kMoveModeAttached, 1);
    // held() is evaluated again after the move, so the release is set to 1 only if the object is
    // still attached and unreleased at that point.
    if (held())
        npc->m_action.state.attachRelease = 1;
}

void SNpcSet::OnMarkerModel(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(1);
    const uint32_t id = in.U32();
    const SPoint3 pos = SReadMsgPoint(in);
    if (!in.Ok())
        return;
    if (SNpc* npc = FindNpcByID(id))
        SPlaceMarkerModel(pos, &npc->m_marker);
}

void SNpcSet::OnHeading(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    const uint8_t kind = in.U8();
    const uint32_t id = in.U32();
    // For message 75 the heading sits at offset 7 instead of 5, after two extra bytes.
    if (kind == 75)
        in.Skip(2);
    const int32_t heading = in.U16();
    if (!in.Ok())
        return;
    SNpc* npc = FindNpcByID(id);
    // Headings from these messages never overwrite the own avatar.
    if (npc == nullptr || IsOwnAvatar(npc))
        return;
    npc->m_nTargetHeading = heading;
    npc->ApplyTargetDirection();
}

void SNpcSet::OnKind(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(1);
    const uint32_t id = in.U32();
    const int32_t kind = in.I32();
    if (!in.Ok())
        return;
    SNpc* npc = FindNpcByID(id);
    if (npc != nullptr && npc->m_nKind != kind)
        npc->m_nKind = kind;
}

void SNpcSet::OnLevel(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(1);
    const uint32_t id = in.U32();
    const int32_t level = in.U8();
    // The second byte is passed to SetLevel as its effect flag, as the view-enter handler does
    // with bit 11.
    const int32_t effectFlag = in.U8();
    if (!in.Ok())
        return;
    if (SNpc* npc = FindNpcByID(id))
        npc->SetLevel(level, effectFlag);
}
