// What the NPC set offers the rest of the client and the scripts on top of
// its pool: relations between world objects, spawn placement, template
// queries, the description and display NPCs, the world-wide display
// switches, the throttled object data request, looks on user-interface
// models and the loading of the NPC scripts.
#include <cstdio>
#include <cstring>

#include "base/byte_order.h"
#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "config/npc_tables.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "map/map.h"
#include "map/map_set.h"
#include "platform/graphics/graphic.h"
#include "player/player.h"
#include "player/player_set.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "sys/clock.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"

namespace {

// Minimum gap between two object data requests: 500, measured with plat::TickCount and TicksSince.
constexpr uint32_t kNpcInfoRequestMs = 500;
// Template special-flag bits. Bit 1 lets an object stand exactly where asked, with no fitting. Bit
// 22 hides it from the auto list.
constexpr int32_t kSpecialFlagStandAnywhere = 0x2;
constexpr int32_t kSpecialFlagHideInAutoList = 1 << 22;
// The sweep runs 200 units above both the origin and the target; the result is then dropped to
// ground with mode 3.
constexpr int32_t kFitSweepRaise = 200;
constexpr int32_t kFitGroundMode = 3;
constexpr int32_t kViewKindModel = 2;
constexpr int32_t kHairPartA = 19;
constexpr int32_t kHairPartB = 16;
// Relation mask bits: 1 means both objects exist, 2 the same object, 4 avatars sharing a non-zero
// team, and 16 a plain second object. PK rows test their condition against these bits.
constexpr int32_t kRelationMaskValid = 1;
constexpr int32_t kRelationMaskSame = 2;
constexpr int32_t kRelationMaskTeam = 4;
constexpr int32_t kRelationMaskPlain = 16;
// The preload script must load. The AI scripts numbered 1 to kAiScriptCount are loaded only when
// not yet loaded.
constexpr const char* kPreloadScript = "./scripts/npc/preload_c.lua";
constexpr const char* kAiScriptFormat = "./scripts/npc/ai/%d_c.lua";
constexpr int32_t kAiScriptCount = 4;

SMap* CurrentMap()
{
    const SMapSet* set = SGetMapSet();
    return set != nullptr ? set->GetCurMap() : nullptr;
}

// Player avatars meet as friends in towns, instances and the open world,
// and wherever one of them is in no map at all.
bool IsPeacefulMapOf(const SNpc& npc)
{
    const SMap* map = SGetMapInSlot(npc.m_nMapIndex);
    if (map == nullptr)
        return true;
    const int32_t type = map->GetType();
    return type == 0 || type == 1 || type == 4 || type == 5;
}

bool IsInMapOfType(const SNpc& npc, int32_t type)
{
    const SMap* map = SGetMapInSlot(npc.m_nMapIndex);
    return map != nullptr && map->GetType() == type;
}

// A summon stands for its owner.
SNpc* Principal(SNpc* npc)
{
    // Only one level is followed: an owned object with a non-null owner becomes that owner, and
    // the owner is not checked again.
    if (npc->m_nKind == kNpcKindOwned)
        if (SNpc* owner = npc->GetOwner())
            return owner;
    return npc;
}

// OnRepresentEvent.SwitchBoss with the object, or nil.
void RaiseSwitchBoss(SNpc* npc)
{
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr)
        return;
    SScriptCall call(env, "OnRepresentEvent", "SwitchBoss");
    if (!call.IsFound())
        return;
    // The event fires only when the script function is found and the argument push succeeds; nil
    // is pushed to announce that no boss is set.
    if (npc != nullptr ? env->PushUserType({npc, "SNpc"}) : env->PushNil())
        call.Call();
}

// A model's visibility permit: set and applied to both of its models.
void SetPermit(SNpc& npc, int32_t permit, int32_t value) { npc.m_represent.SetHideReason(permit, value, 0); }

// The spawn row of an object in its map's spawn table keeps it visible
// during a movie.
bool StaysInMovies(const SNpc& npc)
{
    const SMap* map = SGetMapInSlot(npc.m_nMapIndex);
    const int32_t row = npc.m_nSync[kSyncSpawnRow];
    // No map, or a negative spawn row, means the object does not stay.
    if (map == nullptr || row < 0)
        return false;
    ILogicCfg* table = SGetMapSpawnTable(map->MapId);
    // The row count is checked before the stay column is read; only a positive value keeps the
    // object visible.
    return row < SCfgGetRowCount(table) && SCfgGetInt(kSpawnMovieStay, table, row) > 0;
}

void CopyMapPos(const SMapPos& from, SNpcMapPos* to)
{
    to->mapId = from.mapId;
    to->x = from.x;
    to->y = from.y;
    to->z = from.z;
}

// "map id,x,y,z" into a copy of `preset`; false unless all four were read.
bool ParseAutoPath(const char* text, const SNpcMapPos& preset, SMapPos* out)
{
    *out = SMapPos{preset.mapId, preset.untouched, preset.x, preset.y, preset.z};
    // out is preset from the preset values first, so it holds them when the text is null or empty.
    return text != nullptr && text[0] != '\0' && SParseMapPos(text, out);
}

}  // namespace

// ---------------------------------------------------------------- relations

int32_t SNpcSet::GetNpcRelationMask(int32_t indexA, int32_t indexB) const
{
    const SNpc* a = SGetNpc(indexA);
    const SNpc* b = SGetNpc(indexB);
    if (a == nullptr || b == nullptr)
        return 0;
    // For example, an avatar against itself in team 7 gives 1|2|4 = 7; against a plain object it
    // gives 1|16 = 17.
    int32_t mask = kRelationMaskValid;
    if (indexA == indexB)
        mask |= kRelationMaskSame;
    if (a->m_nKind == kNpcKindAvatar && b->m_nKind == kNpcKindAvatar && a->m_nSync[kSyncTeamId] != 0 &&
        a->m_nSync[kSyncTeamId] == b->m_nSync[kSyncTeamId])
        mask |= kRelationMaskTeam;
    if (b->m_nKind == kNpcKindPlain)
        mask |= kRelationMaskPlain;
    return mask;
}

int32_t SNpcSet::GetRelation(int32_t indexA, int32_t indexB) const
{
    SNpc* a = SGetNpc(indexA);
    SNpc* b = SGetNpc(indexB);
    if (a == nullptr || b == nullptr)
        return kNpcRelationNeutral;
    // The checks run in a fixed order and the first match wins: missing objects, the same object,
    // task objects, avatars on peaceful maps, camps, avatars in activity maps, and finally the PK
    // table.
    if (indexA == indexB)
        return kNpcRelationSame;
    if (a->m_nKind == kNpcKindTaskState || b->m_nKind == kNpcKindTaskState)
        return kNpcRelationTaskNpc;
    const bool avatars = a->m_nKind == kNpcKindAvatar && b->m_nKind == kNpcKindAvatar;
    if (avatars && (IsPeacefulMapOf(*a) || IsPeacefulMapOf(*b)))
        return kNpcRelationFriend;
    const int32_t campA = a->m_nSync[kSyncCamp];
    const int32_t campB = b->m_nSync[kSyncCamp];
    // Any non-zero camp decides the relation: equal camps are friends. For example, camp 3 against
    // camp 0 is an enemy.
    if (campA != 0 || campB != 0)
        return campA == campB ? kNpcRelationFriend : kNpcRelationEnemy;
    if (avatars && (IsInMapOfType(*a, kMapTypeActivity) || IsInMapOfType(*b, kMapTypeActivity)))
        return kNpcRelationFriend;
    // Death and destruction are checked on the owners of summons, while the mask below is still
    // built from the original indices.
    a = Principal(a);
    b = Principal(b);
    if (a->IsDead() || b->IsDead() || a->m_nDestroy != 0 || b->m_nDestroy != 0)
        return kNpcRelationNeutral;
    const int32_t mask = GetNpcRelationMask(indexA, indexB);
    // Only the first object's PK mode selects the rows.
    const int32_t mode = a->m_nSync[kSyncPkMode];
    // The mode's indexed rows, in order, until the first empty one.
    for (int32_t n = 0;; ++n) {
        const SCfgTableRow row = SGetPKRelationRow(mode, n);
        if (!row)
            break;
        const int32_t cond = row.GetInt(kNpcPkCond);
        // A negative condition closes the mode's list: nothing below it applies.
        if (cond < 0)
            return kNpcRelationNeutral;
        const bool matched = (cond & mask) != 0;
        // A non-zero match column applies the row when the condition shares a bit with the mask;
        // zero applies it when it shares none. For example, condition 4 with match 1 fires for
        // team-mates.
        if (row.GetInt(kNpcPkMatch) != 0 ? matched : !matched)
            return row.GetInt(kNpcPkResult);
    }
    // A mode with no rows, or with no row that applies, is neutral.
    return kNpcRelationNeutral;
}

bool SNpcSet::FitSpawnPos(const SPoint3& wanted, int32_t templateId, int32_t mapIndex, const SPoint3& origin,
                          SPoint3* out) const
{
    if (out == nullptr)
        return false;
    *out = wanted;
    const SCfgTableRow row = SGetNpcTemplateRow(templateId);
    if (!row)
        return false;
    if ((row.GetInt(kNpcTaSpecialFlag) & kSpecialFlagStandAnywhere) != 0)
        return true;
    SMap* map = SGetMapInSlot(mapIndex);
    if (map == nullptr)
        return false;
    SPoint3 target = wanted;
    // Without scene geometry, the wanted point itself is grounded.
    if (map->Geometry.Geometry() != nullptr) {
        const SPoint3 from{origin.x, origin.y, origin.z + kFitSweepRaise};
        const SPoint3 to{wanted.x, wanted.y, wanted.z + kFitSweepRaise};
        uint32_t flags = 0;
        int32_t stopped = 0;
        // target is preset to the raised end point before the sweep receives it to write into.
        target = to;
        // The wrapper sweeps with the scene's collision mask and the map's
        // query mode itself.
        map->Geometry.Sweep(from, to, nullptr, 0, map->GetBarrierStyle(), &target, &flags, &stopped);
    }
    SPoint3 grounded;
    // The swept point is dropped to ground; if no ground is found, the fit fails.
    if (!map->GetGroundPos(&grounded, target, nullptr, kFitGroundMode, 0, kGeoMaskAll))
        return false;
    *out = grounded;
    return true;
}

bool SIsCurMapSpecialType()
{
    const SMap* map = CurrentMap();
    // No map, or map id 0, is never special; every type other than city and outside is.
    if (map == nullptr || map->MapId == 0)
        return false;
    const int32_t type = map->GetType();
    return type != kMapTypeCity && type != kMapTypeOutside;
}

// ---------------------------------------------------------------- template queries

std::string SNpcSet::GetNpcName(int32_t templateId) const
{
    const SCfgTableRow row = SGetNpcTemplateRow(templateId);
    return row ? row.GetStr(kNpcTaName) : "";
}

int32_t SNpcSet::GetNpcDlgId(int32_t templateId) const
{
    const SCfgTableRow row = SGetNpcTemplateRow(templateId);
    const int32_t id = row ? row.GetInt(kNpcTaDlgId) : 0;
    // Both a missing row and a negative id give 0.
    return id < 0 ? 0 : id;
}

int32_t SNpcSet::IsNpcAutoLsVisible(int32_t templateId) const
{
    const SCfgTableRow row = SGetNpcTemplateRow(templateId);
    if (!row)
        return 0;
    // A missing template counts as hidden, the same as having bit 22 set.
    return (row.GetInt(kNpcTaSpecialFlag) & kSpecialFlagHideInAutoList) != 0 ? 0 : 1;
}

int32_t SNpcSet::IsNpcCate(int32_t templateId, int32_t category) const
{
    const SCfgTableRow row = SGetNpcTemplateRow(templateId);
    if (!row)
        return 0;
    // Any one of the category columns equal to the category gives 1.
    for (int32_t i = 0; i < kNpcTaCateCount; ++i)
        if (row.GetInt(kNpcTaCate0 + i) == category)
            return 1;
    return 0;
}

const char* SNpcSet::GetNpcUserTabFlagImage(int32_t templateId) const
{
    const SCfgTableRow row = SGetNpcTemplateRow(templateId);
    return row ? row.GetStr(kNpcTaFlagParam) : nullptr;
}

int32_t SNpcSet::GetNpcUserTabFlagX(int32_t templateId) const
{
    const SCfgTableRow row = SGetNpcTemplateRow(templateId);
    return row ? row.GetInt(kNpcTaFlagParamX) : 0;
}

int32_t SNpcSet::GetNpcUserTabFlagY(int32_t templateId) const
{
    const SCfgTableRow row = SGetNpcTemplateRow(templateId);
    return row ? row.GetInt(kNpcTaFlagParamY) : 0;
}

const char* SNpcSet::GetNpcUserTabClickFlagImag(int32_t templateId) const
{
    const SCfgTableRow row = SGetNpcTemplateRow(templateId);
    return row ? row.GetStr(kNpcTaFlagClickParam) : nullptr;
}

int32_t SNpcSet::GetNpcUserTabClickFlagX(int32_t templateId) const
{
    const SCfgTableRow row = SGetNpcTemplateRow(templateId);
    return row ? row.GetInt(kNpcTaFlagClickParamX) : 0;
}

int32_t SNpcSet::GetNpcUserTabClickFlagY(int32_t templateId) const
{
    const SCfgTableRow row = SGetNpcTemplateRow(templateId);
    return row ? row.GetInt(kNpcTaFlagClickParamY) : 0;
}

bool SNpcSet::GetNpcAutoPathPos(int32_t templateId, SNpcMapPos* out) const
{
    const SCfgTableRow row = SGetNpcTemplateRow(templateId);
    if (out == nullptr || !row)
        return false;
    SMapPos pos;
    // A fixed auto-path text wins outright. Otherwise the plain text is parsed, and its point may
    // then be replaced. The caller's *out supplies the preset fields for both parses.
    if (ParseAutoPath(row.GetStr(kNpcTaNpcAutoPathFix), *out, &pos)) {
        CopyMapPos(pos, out);
        return true;
    }
    if (!ParseAutoPath(row.GetStr(kNpcTaNpcAutoPath), *out, &pos))
        return false;
    const SMapSet* mapSet = SGetMapSet();
    const SMap* cur = CurrentMap();
    if (cur != nullptr) {
        // On the current map, a known spawn position of the template overrides the parsed point
        // and moves it to the current map. Otherwise, if the parsed map is the current one, a live
        // object of the template gives its position.
        if (const SPoint3* spawn = mapSet->FindNpcSpawnPos(templateId)) {
            pos.x = spawn->x;
            pos.y = spawn->y;
            pos.z = spawn->z;
            pos.mapId = cur->MapId;
        } else if (pos.mapId == cur->MapId) {
            if (const SNpc* npc = FindNpcByTemplateId(templateId)) {
                pos.x = npc->m_pos.x;
                pos.y = npc->m_pos.y;
                pos.z = npc->m_pos.z;
            }
        }
    }
    CopyMapPos(pos, out);
    return true;
}

int32_t SNpcSet::GetNpcMapId(int32_t templateId) const
{
    SNpcMapPos pos;
    // The coordinates preset to -1 are the preset for the parse; only the map id is returned, or 0
    // when no path is found.
    pos.x = pos.y = pos.z = -1;
    return GetNpcAutoPathPos(templateId, &pos) ? pos.mapId : 0;
}

// ---------------------------------------------------------------- description NPC and texts

SNpc* SNpcSet::GetDescNpc(int32_t templateId)
{
    // One shared record serves every template. Each call overwrites its template, so a pointer
    // returned earlier now describes the new one.
    SNpc* desc = SGetNpcRecord(m_nDescNpc);
    if (desc == nullptr)
        return nullptr;
    desc->SetTemplate(1, templateId, -1, 0, 0, 0);
    SNpcMapPos pos;
    const SMap* cur = CurrentMap();
    // Positioned only when the template's path point is on the current map; otherwise it keeps its
    // last position.
    if (GetNpcAutoPathPos(templateId, &pos) && cur != nullptr && pos.mapId == cur->MapId)
        desc->SetPositionRaw(SPoint3{pos.x, pos.y, pos.z}, 0, 0);
    return desc;
}

void SNpcSet::ProcessNpcDesc(uint32_t id, const char* text)
{
    SNpc* npc = text != nullptr ? FindNpcByID(id) : nullptr;
    if (npc == nullptr)
        return;
    char kept[kNpcDescLen] = {};
    // The text is cut to kNpcDescLen - 1 characters plus a terminator before the comparison, and
    // the object's buffer is written only when it differs.
    std::snprintf(kept, sizeof(kept), "%s", text);
    if (std::strcmp(kept, npc->m_szDesc) != 0)
        std::memcpy(npc->m_szDesc, kept, sizeof(kept));
}

// ---------------------------------------------------------------- display NPCs

SNpc* SNpcSet::CreateLocalNpc(int32_t slot, int32_t templateId)
{
    // The slot must be within 0..kNpcDisplaySlots - 1; the index stored in that slot is what
    // CreateLocalNpcAt reuses or replaces.
    if (slot < 0 || slot >= kNpcDisplaySlots)
        return nullptr;
    return CreateLocalNpcAt(&m_nDisplay[slot], templateId);
}

SNpc* SNpcSet::CreateLocalNpcAt(int32_t* held, int32_t templateId)
{
    if (held == nullptr)
        return nullptr;
    // *held is the remembered slot. A live object there is cleared and initialised again under its
    // own id.
    int32_t index = *held;
    SNpc* npc = SGetNpc(index);
    uint32_t id = 0;
    if (npc != nullptr) {
        // Reused in place: the same slot and the same id.
        id = npc->m_nId;
        npc->Clear();
    } else {
        index = AllocSlot(0, &id);
        *held = index;
        if (index == -1)
            return nullptr;
        npc = SGetNpcRecord(index);
        if (npc == nullptr)
            return nullptr;
    }
    npc->Init(index, id);
    npc->SetTemplate(1, templateId, -1, 1, 0, 0);
    // Shown only on the user interface's model views, never in the world.
    SetPermit(*npc, 0, 0);
    // The object is stopped to idle after its template is set.
    npc->m_action.StopToIdle(1);
    return npc;
}

// ---------------------------------------------------------------- display switches

void SNpcSet::SetMovieHide(int32_t flag)
{
    // Permit 1 is set on every object of the id map: those whose spawn row stays in movies get 1,
    // and all others get the flag.
    for (const auto& [id, index] : m_ids) {
        SNpc* npc = SGetNpc(index);
        if (npc != nullptr)
            SetPermit(*npc, 1, StaysInMovies(*npc) ? 1 : flag);
    }
}

void SNpcSet::VisibleForAllPlayer(int32_t flag)
{
    // The flag is stored even when no object is switched.
    m_bVisibleForAll = flag;
    const SNpc* own = SGetMyNpc();
    const int32_t ownTeam = own != nullptr ? own->m_nSync[kSyncTeamId] : 0;
    for (const auto& [id, index] : m_ids) {
        SNpc* npc = SGetNpc(index);
        // Only avatars and owned objects other than the own avatar are switched. Team-mates (when
        // in a team) and the own avatar's summons keep their permit 2.
        if (npc == nullptr || npc == own || (npc->m_nKind != kNpcKindAvatar && npc->m_nKind != kNpcKindOwned))
            continue;
        if (ownTeam != 0 && npc->m_nSync[kSyncTeamId] == ownTeam)
            continue;
        if (own != nullptr && npc->GetOwner() == own)
            continue;
        SetPermit(*npc, 2, flag);
    }
}

void SNpcSet::SetBoss(SNpc* npc)
{
    if (npc == nullptr)
        return;
    // The event fires before the id is stored; setting the same boss again fires it again.
    RaiseSwitchBoss(npc);
    m_nBossId = npc->m_nId;
}

void SNpcSet::ClearBoss(SNpc* npc)
{
    // Only the current boss can clear the boss; a zero boss id, or any other object, does nothing.
    if (npc == nullptr || m_nBossId == 0 || npc->m_nId != m_nBossId)
        return;
    m_nBossId = 0;
    RaiseSwitchBoss(nullptr);
}

// ---------------------------------------------------------------- requests

bool SNpcSet::RequestNpcInfo(uint32_t id)
{
    const uint32_t now = plat::TickCount();
    // Within 500 of the last sent request, the call returns false and sends nothing. For example,
    // with the last request at 1000, a call at 1400 fails and one at 1500 sends.
    if (plat::TicksSince(now, m_nLastInfoRequest) < kNpcInfoRequestMs)
        return false;
    uint8_t msg[kMsgNpcInfoRequestLen];
    msg[0] = kMsgNpcInfoRequest;
    // The message is the type byte followed by the id, written by StoreLe32 at offset 1.
    StoreLe32(msg + 1, id);
    SSendPacket(msg, sizeof(msg));
    // The timestamp moves only when a request is sent, so refused calls do not extend the wait.
    m_nLastInfoRequest = now;
    return true;
}

// ---------------------------------------------------------------- looks on models

void SNpcSet::SwitchRPByPlayerID(uint32_t roleId, int32_t handle)
{
    const SPlayer* me = SGetMe();
    if (me == nullptr)
        return;
    // The own player's look is applied locally; any other role id asks the items port for that
    // role's equipment view on the model handle.
    if (roleId == me->GetID()) {
        if (SNpc* own = SGetMyNpc())
            SwitchRPByNpc(own, handle);
        return;
    }
    if (IWorldItemsPort* items = SGetItemsPort()) {
        items->ReqViewEquip(roleId, kViewKindModel, handle);
    } else {
        static bool reported = false;
        SReportPortAbsent("items port", &reported);
    }
}

void SNpcSet::SwitchRPByPlayerName(int32_t handle, const char* name)
{
    if (name == nullptr)
        return;
    const SPlayer* me = SGetMe();
    // With no own player the name is compared with an empty string, so any non-empty name goes to
    // the items port.
    if (std::strcmp(name, me != nullptr ? me->GetName() : "") != 0) {
        if (IWorldItemsPort* items = SGetItemsPort()) {
            items->ReqViewEquipByName(name, kViewKindModel, handle);
        } else {
            static bool reported = false;
            SReportPortAbsent("items port", &reported);
        }
        return;
    }
    if (SNpc* own = SGetMyNpc())
        SwitchRPByNpc(own, handle);
}

void SNpcSet::SwitchRPByNpc(SNpc* npc, int32_t handle)
{
    if (npc == nullptr || SGetMe() == nullptr)
        return;
    const int32_t hair = npc->m_nSync[kSyncHairColor];
    // A hair colour of 0 becomes -1, which ApplyLookToModel treats as no colour.
    ApplyLookToModel(npc->m_nProfession, handle, npc->m_nFigureParts, hair == 0 ? -1 : hair);
}

void SNpcSet::ApplyLookToModel(int32_t profession, int32_t handle, const int32_t parts[24], int32_t hairColor)
{
    // A profession with bit 30 set is refused.
    if ((profession & (1 << 30)) != 0 || parts == nullptr)
        return;
    // The row is profession * 2, plus 1 for professions 1 and 3, and the lookup adds 1 again. For
    // example, profession 3 gives 7 and then template 8; profession 2 gives 4 and then template 5.
    const int64_t row = int64_t{profession} * 2 + (profession == 1 || profession == 3 ? 1 : 0);
    const SCfgTableRow tpl = SGetNpcTemplateRow(row + 1);
    if (!tpl)
        return;
    const int32_t figure = tpl.GetInt(kNpcTaRes);
    // The model is the user interface's object: the representation's raw
    // handle operations work on it without a world object behind them.
    SNpcRepresent look;
    look.LoadFigureRes(figure, handle);
    IGraphic* graphic = SGetGraphic();
    if (graphic != nullptr)
        graphic->SetObjectVisible(handle, 0, 0);
    for (int32_t part = 0; part < kNpcFigureParts; ++part) {
        look.ClearPartRaw(part, handle);
        look.ApplyPartOption(part, parts[part], handle, figure);
    }
    // Both hair parts, 19 and 16, receive the same colour.
    if (hairColor != -1) {
        look.SetPartColor(kHairPartA, static_cast<uint32_t>(hairColor), handle);
        look.SetPartColor(kHairPartB, static_cast<uint32_t>(hairColor), handle);
    }
    look.PlayPoseAction(handle);
}

// ---------------------------------------------------------------- scripts

bool SNpcSet::ReloadScripts()
{
    IScriptEnv* env = SGetScriptEnv();
    // A failing preload stops with false; the results of the AI script loads do not change the
    // return value.
    if (env == nullptr || !env->Dofile(kPreloadScript))
        return false;
    for (int32_t n = 1; n <= kAiScriptCount; ++n) {
        char path[64];
        // For example, n = 2 builds ./scripts/npc/ai/2_c.lua.
        std::snprintf(path, sizeof(path), kAiScriptFormat, n);
        if (!env->IsLoaded(path))
            env->Dofile(path);
    }
    return true;
}

uint32_t SNpcSet::RequireRPID()
{
    IGraphic* graphic = SGetGraphic();
    // All ones, 0xFFFFFFFF, is returned both when there are no graphics and when mesh creation
    // fails.
    if (graphic == nullptr)
        return 0xFFFFFFFFu;
    const int32_t handle = graphic->CreateMesh(0, 0);
    if (handle == -1)
        return 0xFFFFFFFFu;
    // Each lent handle is recorded, so AbandonRPID accepts it exactly once.
    m_scriptHandles.insert(static_cast<uint32_t>(handle));
    return static_cast<uint32_t>(handle);
}

void SNpcSet::AbandonRPID(uint32_t handle)
{
    // A script may pass any number: only a handle it was lent, once, may
    // reach the library, or it would destroy a model someone else owns.
    if (m_scriptHandles.erase(handle) == 0)
        return;
    if (IGraphic* graphic = SGetGraphic())
        graphic->DestroyObject(static_cast<int32_t>(handle));
}
