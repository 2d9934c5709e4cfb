/*
 * Implements the world-facing interfaces called by the map, map set, map entry, player, feature,
 * house, life-plant and player-control modules. Each method turns an NPC pool index, NPC id or
 * template id into a call on the NPC set, the own avatar, the local player, the movie port or the
 * graphics device. Methods resolve their record first. When the record, the NPC set or the needed
 * service is absent, they answer a neutral value such as -1, 0, false or null, or do nothing. One
 * static instance of each seam is handed to its module by SInstallWorldSeams and withdrawn by
 * SRemoveWorldSeams.
 */
#include "world/world_seams.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "config/cfg_list.h"
#include "config/npc_tables.h"
#include "config/tab_config.h"
#include "control/player_ctrl_mgr.h"
#include "control/robot_mgr.h"
#include "core/client_interface.h"
#include "item/player_item_list.h"
#include "map/map.h"
#include "map/map_set.h"
#include "movie/preload_mgr.h"
#include "platform/graphics/graphic.h"
#include "player/player.h"
#include "player/player_set.h"
#include "skill/missile/missle.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/obj/obj_set.h"
#include "world/ports.h"

// ================================================================ shared

namespace {

// Flag of the house NPC's description: its head information is redrawn.
constexpr int32_t kDescRedraw = 1;
// The plant-land and output columns of the house level table.
constexpr int32_t kHouseLvPlantLand = 5;
constexpr int32_t kHouseLvOutput = 10;
// The margin of the cells around the avatar that ObjAround looks at, and
// how many cells it looks at.
constexpr int32_t kObjAroundMargin = 1600;
// This is both the size of the cell buffer in ObjectsAroundAvatar and the capacity passed to
// GetNearbyCells.
constexpr int32_t kObjAroundCells = 8;

// Both a missing NPC and an NPC on no map give null, so a non-null answer also proves the NPC
// exists.
SMap* MapOf(const SNpc* npc) { return npc != nullptr ? npc->GetMap() : nullptr; }

// The answer of a map-wide distance query as the callers' signed 64 bits:
// "another map" stays the largest value.
int64_t ToSignedDistSq(uint64_t d) { return d > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(d); }

// A house part level read from the house level table: row L - 1, 0 when
// L is outside the table.
int32_t HouseLvColumn(int32_t level, int32_t column)
{
    ILogicCfg* table = SGetHouseLvTable();
    // Level L reads row L - 1, so level 1 is the first row. Level 0, a negative level, a level
    // above the row count or a missing table gives 0. Example: with 10 rows, level 10 reads row 9
    // and level 11 answers 0.
    if (table == nullptr || level < 1 || level > SCfgGetRowCount(table))
        return 0;
    return SCfgGetInt(column, table, level - 1);
}

} // namespace

// The NPC is dereferenced without a check; the map seam's SetSkillDirection calls this only after
// resolving its record. The direction is built from the stored heading and the current action's
// skill-turn parameter.
void SSeamSetSkillDirection(SNpc* npc)
{
    npc->SetSkillDirection(-1, npc->m_nHeading, npc->m_action.GetSkillTurnParam());
}

// Re-announces the stored heading; like the skill variant, this needs a non-null NPC.
void SSeamSetDirectionNotify(SNpc* npc) { npc->SetDirectionNotify(npc->m_nHeading, 1, 0); }

// ================================================================ cells

bool SWorldCellObjects::IsNpcValid(int32_t npc) { return SGetNpc(npc) != nullptr; }

// False both for an unknown index and for an NPC that is not the own avatar.
bool SWorldCellObjects::IsLocalAvatar(int32_t npc)
{
    const SNpc* record = SGetNpc(npc);
    return record != nullptr && record->IsOwnAvatar();
}

// Destroying and detaching are both left to the NPC set; without a set neither does anything.
void SWorldCellObjects::DestroyNpc(int32_t npc)
{
    if (SNpcSet* set = SGetNpcSet())
        set->DestroyNpc(npc);
}

void SWorldCellObjects::DetachNpc(int32_t npc)
{
    if (SNpcSet* set = SGetNpcSet())
        set->DetachNpc(npc);
}

// ================================================================ map object

int32_t SWorldMapNpcs::GetKind(int32_t npc)
{
    // An unknown index answers kind -1.
    const SNpc* record = SGetNpc(npc);
    return record != nullptr ? record->m_nKind : -1;
}

// The map leaves the model alone for placement state 1: an object the NPC
// set made from a server message, whose model the set places once the
// message has been applied.
int32_t SWorldMapNpcs::GetPlacementState(int32_t npc)
{
    // Without an NPC set the answer is 0, never the state 1 described above.
    const SNpcSet* set = SGetNpcSet();
    return set != nullptr ? set->GetPlacementState(npc) : 0;
}

// -1 answers an unknown index; the setters ignore unknown indices, so a stale index writes
// nothing.
int32_t SWorldMapNpcs::GetMapSlot(int32_t npc)
{
    const SNpc* record = SGetNpc(npc);
    return record != nullptr ? record->m_nMapIndex : -1;
}

void SWorldMapNpcs::SetMapSlot(int32_t npc, int32_t slot)
{
    if (SNpc* record = SGetNpc(npc))
        record->m_nMapIndex = slot;
}

int32_t SWorldMapNpcs::GetCellIndex(int32_t npc)
{
    const SNpc* record = SGetNpc(npc);
    return record != nullptr ? record->m_nCellIndex : -1;
}

void SWorldMapNpcs::SetCellIndex(int32_t npc, int32_t cell)
{
    if (SNpc* record = SGetNpc(npc))
        record->m_nCellIndex = cell;
}

// Template 0 answers an unknown index.
int32_t SWorldMapNpcs::GetTemplateId(int32_t npc)
{
    const SNpc* record = SGetNpc(npc);
    return record != nullptr ? record->m_nTemplateId : 0;
}

void SWorldMapNpcs::SetPositionRaw(int32_t npc, const SPoint3& pos, bool moveModel, bool report)
{
    // Kind 1 places the model at once; 0 leaves it where it is.
    if (SNpc* record = SGetNpc(npc))
        record->SetPositionRaw(pos, moveModel ? 1 : 0, report ? 1 : 0);
}

void SWorldMapNpcs::RegisterObstacle(int32_t npc)
{
    if (SNpc* record = SGetNpc(npc))
        record->RegisterObstacle();
}

void SWorldMapNpcs::UnregisterObstacle(int32_t npc)
{
    if (SNpc* record = SGetNpc(npc))
        record->UnregisterObstacle();
}

void SWorldMapNpcs::SetGeometryInfo(int32_t npc, int32_t barrierStyle, int32_t queryMode)
{
    SNpc* record = SGetNpc(npc);
    if (record == nullptr)
        return;
    // Move mode, agent kind, the map's barrier style, the query mode, then
    // the 12 words of the collision shape.
    const SNpcObstacle& o = record->m_obstacle;
    // The initializer order is the layout handed over: four header words, then the twelve shape
    // words. Reordering it changes what each word means to SetGeometryInfo.
    const int32_t words[16] = {record->GetMoveMode(), o.collisionClass, barrierStyle, queryMode,
                               o.shapeKind,           o.heading,        o.reserved8[0], o.reserved8[1],
                               o.bossBit,             o.shapePos.x,     o.shapePos.y,   o.shapePos.z,
                               o.heightOrShape,       o.radius,         o.zero40[0],    o.zero40[1]};
    // The count must stay 16 to match the array.
    record->m_represent.SetGeometryInfo(words, 16);
}

void SWorldMapNpcs::OnEnterMap(int32_t npc)
{
    if (SNpc* record = SGetNpc(npc))
        record->OnEnterMap();
}

void SWorldMapNpcs::LeaveMap(int32_t npc)
{
    if (SNpc* record = SGetNpc(npc))
        record->LeaveMap();
}

bool SWorldMapNpcs::IsDead(int32_t npc)
{
    const SNpc* record = SGetNpc(npc);
    return record != nullptr && record->IsDead();
}

void SWorldMapNpcs::PlayDeathEffect(int32_t npc)
{
    SNpc* record = SGetNpc(npc);
    if (record == nullptr)
        return;
    // The name is held in a local string so its c_str pointer stays valid through PlayEffect; an
    // empty name plays nothing.
    const std::string effect = record->GetDeathEffect();
    if (!effect.empty())
        record->m_represent.PlayEffect(effect.c_str(), 1);
}

const SGeoAgent* SWorldMapNpcs::GetCollisionRecord(int32_t npc)
{
    const SNpc* record = SGetNpc(npc);
    // The pointer leads into the NPC record's obstacle and lives only as long as that record.
    return record != nullptr ? &record->m_obstacle.agent : nullptr;
}

int32_t SWorldMapNpcs::GetBarrierMask(int32_t npc)
{
    const SNpc* record = SGetNpc(npc);
    return record != nullptr ? record->GetBarrierMask() : 0;
}

int32_t SWorldMapNpcs::CreateNpcInMap(int32_t templateId, int32_t level, const SPoint3& pos, int32_t mapSlot)
{
    SNpcSet* set = SGetNpcSet();
    if (set == nullptr)
        return -1;
    // A client-only NPC takes the next serial as its id.
    return set->CreateNpcInMap(mapSlot, templateId, level, pos, SNextNpcSerial(), 0);
}

bool SWorldMapNpcs::FitSpawnPos(int32_t templateId, int32_t mapSlot, const SPoint3& pos, const SPoint3& origin,
                                SPoint3* out)
{
    const SNpcSet* set = SGetNpcSet();
    // Fails without a set or an output pointer; otherwise the set writes the fitted position
    // through out.
    return set != nullptr && out != nullptr && set->FitSpawnPos(pos, templateId, mapSlot, origin, out);
}

bool SWorldMapNpcs::GetTemplateFacts(int32_t templateId, SNpcTemplateFacts* facts)
{
    const SCfgTableRow row = SGetNpcTemplateRow(templateId);
    // True whenever the template row exists, even with a null facts pointer, so a caller can test
    // existence alone.
    if (!row)
        return false;
    if (facts != nullptr) {
        facts->spawnFlag = row.GetInt(kNpcTaSpawnFlag);
        facts->specialFlag = row.GetInt(kNpcTaSpecialFlag);
    }
    return true;
}

void SWorldMapNpcs::SetHeading(int32_t npc, int32_t heading)
{
    if (SNpc* record = SGetNpc(npc))
        record->m_nHeading = heading;
}

bool SWorldMapNpcs::IsInSkillAction(int32_t npc)
{
    const SNpc* record = SGetNpc(npc);
    // True only while the current action's kind is npcdo_skill.
    return record != nullptr && record->m_action.GetKind() == npcdo_skill;
}

void SWorldMapNpcs::SetSkillDirection(int32_t npc)
{
    if (SNpc* record = SGetNpc(npc))
        SSeamSetSkillDirection(record);
}

void SWorldMapNpcs::SetDirectionNotify(int32_t npc)
{
    if (SNpc* record = SGetNpc(npc))
        SSeamSetDirectionNotify(record);
}

void SWorldMapNpcs::ApplyTargetDirection(int32_t npc)
{
    if (SNpc* record = SGetNpc(npc))
        record->ApplyTargetDirection();
}

void SWorldMapNpcs::SetSpawnHome(int32_t npc, const SPoint3& pos)
{
    if (SNpc* record = SGetNpc(npc))
        record->m_spawnPos = pos;
}

int32_t SWorldMapNpcs::GetAttrWord(int32_t npc, int32_t word)
{
    const SNpc* record = SGetNpc(npc);
    // A word index outside 0 to kNpcSyncWords - 1 reads 0, and SetAttrWord ignores it, so no index
    // past m_nSync is touched.
    return record != nullptr && word >= 0 && word < kNpcSyncWords ? record->m_nSync[word] : 0;
}

// The map stores the word itself and runs the reaction it wants (SetCamp)
// after it; no change event is raised here.
void SWorldMapNpcs::SetAttrWord(int32_t npc, int32_t word, int32_t value)
{
    SNpc* record = SGetNpc(npc);
    if (record != nullptr && word >= 0 && word < kNpcSyncWords)
        record->m_nSync[word] = value;
}

void SWorldMapNpcs::SetCamp(int32_t npc, int32_t)
{
    // The camp is already in word 8; the NPC shows it.
    if (SNpc* record = SGetNpc(npc))
        record->SetCamp();
}

void SWorldMapNpcs::SetSpawnName(int32_t npc, const char* name)
{
    // A null name stores the empty text rather than keeping the previous spawn group.
    if (SNpc* record = SGetNpc(npc))
        record->m_strSpawnGroup = name != nullptr ? name : "";
}

void SWorldMapNpcs::SetHideReason(int32_t npc, int32_t reason, bool hidden, int32_t value)
{
    // A permit of 1 lets the model show; the value is the fade flag.
    if (SNpc* record = SGetNpc(npc))
        record->m_represent.SetHideReason(reason, hidden ? 0 : 1, value);
}

bool SWorldMapNpcs::IsBodyVisible(int32_t npc)
{
    const SNpc* record = SGetNpc(npc);
    // Without a graphics device nothing counts as visible.
    if (record == nullptr || SGetGraphic() == nullptr)
        return false;
    const SMeshUnit& body = record->m_represent.m_body;
    // A body handle of -1 answers false without asking the mesh.
    return body.m_nHandle != -1 && body.IsVisible() != 0;
}

// ================================================================ map set

// Movies are the movie module's (through its port); music is the scene
// environment's (world_seams_ground.cpp); loading ahead the preload module's.
bool SWorldMapSetNpcs::IsMoviePlaying()
{
    IWorldMoviesPort* movies = SGetMoviesPort();
    return movies != nullptr && movies->HasScene();
}
void SWorldMapSetNpcs::StopMovie()
{
    if (IWorldMoviesPort* movies = SGetMoviesPort())
        movies->StopMovie();
}
void SWorldMapSetNpcs::PreloadMapRes(int32_t mapId)
{
    if (SPreloadMgr* preload = SGetPreloadMgr())
        preload->PreloadMapRes(mapId);
}

bool SWorldMapSetNpcs::FindBestFunctionNpc(uint32_t* functionType)
{
    const SNpcSet* set = SGetNpcSet();
    const SNpc* best = set != nullptr ? set->FindBestFunctionNpc() : nullptr;
    if (best == nullptr)
        return false;
    // The function type is written only when a pointer is given; the true answer alone says a best
    // function NPC exists.
    if (functionType != nullptr)
        *functionType = static_cast<uint32_t>(best->GetFunctionType());
    return true;
}

// The map set writes the word alone; the NPCs' visibility follows it when
// the NPC set itself switches it (VisibleForAllPlayer).
void SWorldMapSetNpcs::SetShowAllPlayers(int32_t flag)
{
    if (SNpcSet* set = SGetNpcSet())
        set->m_bVisibleForAll = flag;
}

bool SWorldMapSetNpcs::GetNpcTemplateKind(int32_t templateId, int32_t* kind, bool* introduced)
{
    const SCfgTableRow row = SGetNpcTemplateRow(templateId);
    if (!row)
        return false;
    if (kind != nullptr)
        *kind = row.GetInt(kNpcTaType);
    // introduced is true when the template's introduction text is not empty.
    if (introduced != nullptr)
        *introduced = row.GetStr(kNpcTaIntroduce)[0] != '\0';
    return true;
}

// ================================================================ map entry

bool SWorldMapEnter::AddAvatarToMap(SMap* map, const SPoint3& pos)
{
    SNpcSet* set = SGetNpcSet();
    const SNpc* avatar = SGetMyNpc();
    if (set == nullptr || avatar == nullptr || map == nullptr)
        return false;
    // The avatar enters at the map's slot index under its own pool index; a missing set, avatar or
    // map fails without a call.
    return set->AddNpcToMap(map->SlotIndex, avatar->m_nIndex, pos);
}

void SWorldMapEnter::OnGuideMapChanged(int32_t previousMapId)
{
    if (SClientRobotMgr* robot = SGetRobotMgr())
        robot->OnMapChanged(previousMapId);
}

bool SWorldMapEnter::SettleAvatarOnGround()
{
    SNpc* avatar = SGetMyNpc();
    if (avatar == nullptr)
        return false;
    // Settling is the job of the avatar's action object; the answer is false only when there is no
    // avatar.
    avatar->m_action.SettleOnGround();
    return true;
}

// ================================================================ player

bool SWorldPlayerNpcs::HasAvatar() { return SGetMyNpc() != nullptr; }

bool SWorldPlayerNpcs::GetAvatarMap(SPlayerMapFacts* facts)
{
    const SMap* map = MapOf(SGetMyNpc());
    if (map == nullptr || facts == nullptr)
        return false;
    // facts is left untouched when the avatar is missing or on no map.
    facts->mapId = static_cast<uint32_t>(map->MapId);
    facts->isInstance = map->IsInstance();
    facts->type = map->GetType();
    facts->flags = static_cast<int32_t>(map->SpecialFlags);
    return true;
}

// pos must have room for three values. It is written only when the avatar exists.
bool SWorldPlayerNpcs::GetAvatarPos(int32_t pos[3])
{
    const SNpc* avatar = SGetMyNpc();
    if (avatar == nullptr)
        return false;
    pos[0] = avatar->m_pos.x;
    pos[1] = avatar->m_pos.y;
    pos[2] = avatar->m_pos.z;
    return true;
}

bool SWorldPlayerNpcs::GetAvatarDisplayFlags(uint32_t* flags)
{
    const SNpc* avatar = SGetMyNpc();
    if (avatar == nullptr || flags == nullptr)
        return false;
    *flags = static_cast<uint32_t>(avatar->m_nSync[kSyncStateFlags]);
    return true;
}

int32_t SWorldPlayerNpcs::GetTransCnt()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr ? avatar->GetTransCnt() : 0;
}

int32_t SWorldPlayerNpcs::GetTransLevel()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr ? avatar->GetTransLevel() : 0;
}

int32_t SWorldPlayerNpcs::GetAvatarTeamId()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr ? avatar->m_nSync[kSyncTeamId] : 0;
}

void SWorldPlayerNpcs::SetAvatarTeamId(int32_t id)
{
    SNpc* avatar = SGetMyNpc();
    if (avatar == nullptr)
        return;
    // The old value is kept so OnSyncAttrChanged receives what was replaced. Unlike SetAttrWord,
    // this path runs the change reaction itself.
    const int32_t old = avatar->m_nSync[kSyncTeamId];
    avatar->m_nSync[kSyncTeamId] = id;
    avatar->OnSyncAttrChanged(kSyncTeamId, old);
}

bool SWorldPlayerNpcs::ObjectsAroundAvatar()
{
    const SNpc* avatar = SGetMyNpc();
    const SMap* map = MapOf(avatar);
    // MapOf also answers null for a missing avatar, so past this check the avatar is non-null and
    // its position can be read.
    if (map == nullptr)
        return false;
    SMapCell* cells[kObjAroundCells] = {};
    const int32_t n = map->GetNearbyCells(cells, kObjAroundCells, kObjAroundMargin, avatar->m_pos);
    // Only the first n entries filled by GetNearbyCells are tested, and the answer is true as soon
    // as one of them holds an object.
    return std::any_of(cells, cells + n, [](const SMapCell* c) { return c != nullptr && !c->Objs.Empty(); });
}

// The bag is the local player's item list's bag box (it exists with the
// player); ground objects are answered in world_seams_ground.cpp.
int32_t SWorldPlayerNpcs::BagFullState()
{
    const SPlayer* me = SGetMe();
    // -1 without a local player, then 1 for a full bag box and 0 otherwise.
    if (me == nullptr)
        return -1;
    return me->GetItemList().IsItemBoxFull() ? 1 : 0;
}

int32_t SWorldPlayerNpcs::CountItemsInBag(int32_t general, int32_t detail, int32_t particular)
{
    const SPlayer* me = SGetMe();
    // -1 without a local player keeps "no player" apart from a count of 0.
    return me != nullptr ? me->GetItemList().CountItemInBox(general, detail, particular) : -1;
}

bool SWorldPlayerNpcs::FindItemInBag(int32_t general, int32_t detail, int32_t particular, int32_t level)
{
    const SPlayer* me = SGetMe();
    return me != nullptr && me->GetItemList().FindItemInItemBox(general, detail, particular, level) != nullptr;
}

bool SWorldPlayerNpcs::GetNpcId(int32_t npcIndex, uint32_t* id)
{
    const SNpc* npc = SGetNpc(npcIndex);
    if (npc == nullptr || id == nullptr)
        return false;
    *id = npc->m_nId;
    return true;
}

bool SWorldPlayerNpcs::GetNpcLevelProf(int32_t npcIndex, int32_t* level, int32_t* prof)
{
    const SNpc* npc = SGetNpc(npcIndex);
    // Both outputs are required, and nothing is written unless all three checks pass.
    if (npc == nullptr || level == nullptr || prof == nullptr)
        return false;
    *level = npc->m_nLevel;
    *prof = npc->m_nProfession;
    return true;
}

bool SWorldPlayerNpcs::IsAvatarInNpcRange(int32_t npcIndex)
{
    const SNpc* npc = SGetNpc(npcIndex);
    return npc != nullptr && SIsPlayerInRange(0, npc);
}

bool SWorldPlayerNpcs::IsNpcHandleInAvatarMap(uint32_t id, int32_t npcIndex)
{
    const SNpc* avatar = SGetMyNpc();
    // The id and pool index go together as one handle, tested against the avatar's map slot.
    return avatar != nullptr && SIsNpcHandleInMap(SNpcHandle{id, npcIndex}, avatar->m_nMapIndex);
}

int32_t SWorldPlayerNpcs::FindNpcIndex(uint32_t id)
{
    const SNpcSet* set = SGetNpcSet();
    return set != nullptr ? set->FindNpcIndex(id) : -1;
}

void SWorldPlayerNpcs::SetAvatarHiddenForView(bool hidden)
{
    // Permit 0 is the owner's own switch of the model.
    if (SNpc* avatar = SGetMyNpc())
        avatar->m_represent.SetHideReason(0, hidden ? 0 : 1, 0);
}

// The god view leaves the avatar's own model mode off while it follows
// another character.
void SWorldPlayerNpcs::ClearAvatarEffectFlag()
{
    if (SNpc* avatar = SGetMyNpc())
        avatar->m_represent.SetLocalAvatarMode(0);
}

void SWorldPlayerNpcs::MoveAvatarTo(int32_t npcIndex)
{
    SNpc* avatar = SGetMyNpc();
    const SNpc* target = SGetNpc(npcIndex);
    // Nothing moves unless both the avatar and the target exist. The destination is the target's
    // current position.
    if (avatar != nullptr && target != nullptr)
        avatar->MoveTo(target->m_pos, 0, 1);
}

// Movies are the movie module's, through its port.
bool SWorldPlayerNpcs::MovieIsWebNoUse(int32_t movieId)
{
    IWorldMoviesPort* movies = SGetMoviesPort();
    // Without a movie port the movie counts as usable and nothing plays.
    return movies != nullptr && movies->IsWebNoUse(movieId);
}
bool SWorldPlayerNpcs::PlayMovieScene(int32_t movieId)
{
    IWorldMoviesPort* movies = SGetMoviesPort();
    return movies != nullptr && movies->PlayServerMovie(movieId);
}
void SWorldPlayerNpcs::StopMovieScene()
{
    if (IWorldMoviesPort* movies = SGetMoviesPort())
        movies->StopMovie();
}

// The graphics library describes its device; the text is cut to the
// caller's room and always ends.
bool SWorldPlayerNpcs::GetGraphicsDevice(char* text, uint32_t capacity, uint32_t* first, uint32_t* second)
{
    IGraphic* graphic = SGetGraphic();
    if (graphic == nullptr || text == nullptr || capacity == 0)
        return false;
    char description[kGraphicDeviceTextSize] = {};
    uint32_t a = 0;
    uint32_t b = 0;
    if (!graphic->GetDeviceDescription(description, &a, &b))
        return false;
    // The last byte is forced to the terminator in case the device filled the buffer, and snprintf
    // then cuts to capacity. Example: a 40-character description with capacity 16 gives its first
    // 15 characters and the terminator.
    description[kGraphicDeviceTextSize - 1] = '\0';
    std::snprintf(text, capacity, "%s", description);
    // first and second are optional and written only after a successful read.
    if (first != nullptr)
        *first = a;
    if (second != nullptr)
        *second = b;
    return true;
}

// ================================================================ features

bool SWorldFeatureNpcs::HasAvatar() { return SGetMyNpc() != nullptr; }

// True only when the avatar exists and stands on a map.
bool SWorldFeatureNpcs::AvatarInMap() { return MapOf(SGetMyNpc()) != nullptr; }

int32_t SWorldFeatureNpcs::AvatarLevel()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr ? avatar->m_nLevel : 0;
}

int32_t SWorldFeatureNpcs::AvatarProf()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr ? avatar->m_nProfession : 0;
}

int32_t SWorldFeatureNpcs::FindPlayerNpc(uint32_t roleId)
{
    const SNpcSet* set = SGetNpcSet();
    // -1 without an NPC set or for an unknown role id.
    return set != nullptr ? set->FindPlayerNpcIndex(roleId) : -1;
}

int64_t SWorldFeatureNpcs::DistSqToAvatar(int32_t npcIndex)
{
    const SNpcSet* set = SGetNpcSet();
    const SNpc* avatar = SGetMyNpc();
    // -1 when the set, the avatar or the NPC is missing.
    if (set == nullptr || avatar == nullptr || SGetNpc(npcIndex) == nullptr)
        return -1;
    // The set's unsigned distance goes through ToSignedDistSq, so any value above INT64_MAX,
    // including the other-map value, comes back as INT64_MAX.
    return ToSignedDistSq(set->GetDistSq(npcIndex, avatar));
}

void SWorldFeatureNpcs::ViewNpcs(std::vector<int32_t>* out)
{
    const SNpcSet* set = SGetNpcSet();
    if (set == nullptr || out == nullptr)
        return;
    // The id map itself, so that no iteration cursor of the scripts moves.
    for (const auto& [id, index] : set->m_ids) {
        // Indices are appended without clearing out first. Indices SGetNpc cannot resolve are left
        // out, and so is the own avatar.
        const SNpc* npc = SGetNpc(index);
        if (npc != nullptr && !npc->IsOwnAvatar())
            out->push_back(index);
    }
}

int32_t SWorldFeatureNpcs::NpcCurAct(int32_t npcIndex)
{
    const SNpc* npc = SGetNpc(npcIndex);
    return npc != nullptr ? npc->GetCurAct() : -1;
}

uint32_t SWorldFeatureNpcs::NpcDisplayFlags(int32_t npcIndex)
{
    const SNpc* npc = SGetNpc(npcIndex);
    // Flags read 0 for an unknown index.
    return npc != nullptr ? static_cast<uint32_t>(npc->m_nSync[kSyncStateFlags]) : 0;
}

bool SWorldFeatureNpcs::NpcTemplateFunction(int32_t templateId, int32_t* value)
{
    const SCfgTableRow row = SGetNpcTemplateRow(templateId);
    // As with GetTemplateFacts, a null value pointer still gets true for an existing row.
    if (!row)
        return false;
    if (value != nullptr)
        *value = row.GetInt(kNpcTaFunction);
    return true;
}

// The instance result's movie: the loaded one, played at the avatar's place,
// jumped within its scene.
int32_t SWorldFeatureNpcs::LoadedMovieId()
{
    IWorldMoviesPort* movies = SGetMoviesPort();
    return movies != nullptr ? movies->LoadedMovieId() : 0;
}

void SWorldFeatureNpcs::PlayMovieAtAvatar(int32_t movieId)
{
    // Plays at the avatar's current position; nothing happens without the port or the avatar.
    IWorldMoviesPort* movies = SGetMoviesPort();
    const SNpc* avatar = SGetMyNpc();
    if (movies != nullptr && avatar != nullptr)
        movies->Play(movieId, avatar->m_pos, 0);
}

void SWorldFeatureNpcs::JumpLoadedMovie(int32_t position, int32_t kind)
{
    if (IWorldMoviesPort* movies = SGetMoviesPort())
        movies->JumpLoaded(position, kind);
}

// ================================================================ house

uint32_t SWorldHouseNpcs::NpcId(int32_t index)
{
    const SNpc* npc = SGetNpc(index);
    return npc != nullptr ? npc->m_nId : 0;
}

int32_t SWorldHouseNpcs::FindNpcIndex(uint32_t id)
{
    const SNpcSet* set = SGetNpcSet();
    return set != nullptr ? set->FindNpcIndex(id) : -1;
}

std::string SWorldHouseNpcs::NpcName(int32_t index)
{
    const SNpc* npc = SGetNpc(index);
    // The name is copied, and is empty for an unknown index.
    return npc != nullptr ? std::string(npc->m_szName) : std::string();
}

void SWorldHouseNpcs::SetNpcName(int32_t index, const char* name)
{
    if (SNpc* npc = SGetNpc(index))
        npc->SetName(name);
}

std::string SWorldHouseNpcs::NpcDesc(int32_t index)
{
    const SNpc* npc = SGetNpc(index);
    return npc != nullptr ? std::string(npc->m_szDesc) : std::string();
}

void SWorldHouseNpcs::SetNpcDesc(int32_t index, const char* text)
{
    // kDescRedraw has the head information redrawn with the new text.
    if (SNpc* npc = SGetNpc(index))
        npc->SetDescText(text, kDescRedraw);
}

// The house's levels: the NPC's level, then the plant-land level in the
// creature-colour value and the output level in the achievement value.
// No value of the NPC is named as the plant level, so part 3 answers 0.
int32_t SWorldHouseNpcs::NpcPartLevel(int32_t index, int32_t part)
{
    const SNpc* npc = SGetNpc(index);
    if (npc == nullptr)
        return 0;
    // Example: part 1 reads display value 0 and part 2 reads display value 1. Parts 3 and above,
    // and negative parts, answer 0.
    switch (part) {
    case 0:
        return npc->m_nLevel;
    case 1:
        return npc->m_nDisplayValues[0];
    case 2:
        return npc->m_nDisplayValues[1];
    default:
        return 0;
    }
}

int32_t SWorldHouseNpcs::NpcPlantLandNum(int32_t index)
{
    const SNpc* npc = SGetNpc(index);
    // The plant-land level is display value 0, which HouseLvColumn turns into column 5 of its row.
    // Example: level 2 reads row 1, column 5; level 0 answers 0.
    return npc != nullptr ? HouseLvColumn(npc->m_nDisplayValues[0], kHouseLvPlantLand) : 0;
}

int32_t SWorldHouseNpcs::NpcOutputAddition(int32_t index)
{
    const SNpc* npc = SGetNpc(index);
    // The same lookup with display value 1 and column 10.
    return npc != nullptr ? HouseLvColumn(npc->m_nDisplayValues[1], kHouseLvOutput) : 0;
}

bool SWorldHouseNpcs::NpcHasStatus(int32_t index, int32_t status)
{
    const SNpc* npc = SGetNpc(index);
    // IsHaveStatus answers an integer, and any non-zero value counts as having the status.
    return npc != nullptr && npc->IsHaveStatus(status) != 0;
}

int32_t SWorldHouseNpcs::NpcTemplateId(int32_t index)
{
    const SNpc* npc = SGetNpc(index);
    return npc != nullptr ? npc->m_nTemplateId : 0;
}

int32_t SWorldHouseNpcs::FindNearbyNpcByName(int32_t index, const char* name)
{
    SNpc* npc = SGetNpc(index);
    // -1 when the NPC is unknown or when no NPC of that name is found near it.
    const SNpc* found = npc != nullptr ? npc->FindNearbyNpcByName(name) : nullptr;
    return found != nullptr ? found->m_nIndex : -1;
}

void SWorldHouseNpcs::AddBodyEffect(int32_t index, int32_t effect)
{
    // Adding goes through the static ClientAddBodyEF with the NPC's represent, while removal uses
    // the member ClientRmvBodyEF.
    if (SNpc* npc = SGetNpc(index))
        SNpc::ClientAddBodyEF(effect, &npc->m_represent, 1);
}

void SWorldHouseNpcs::RemoveBodyEffect(int32_t index, int32_t effect)
{
    if (SNpc* npc = SGetNpc(index))
        npc->ClientRmvBodyEF(effect);
}

// The local player's league membership: 1 while in a league, the land and
// its area, the current contribution; 0 without a local player.
int32_t SWorldHouseNpcs::LeagueId()
{
    const SPlayer* me = SGetMe();
    return me != nullptr && me->HasLeague() ? 1 : 0;
}
int32_t SWorldHouseNpcs::LeagueLandId()
{
    const SPlayer* me = SGetMe();
    return me != nullptr ? me->GetLeague().GetLandId() : 0;
}
int32_t SWorldHouseNpcs::LeagueRegion()
{
    const SPlayer* me = SGetMe();
    return me != nullptr ? me->GetLeague().GetLandArea() : 0;
}
int32_t SWorldHouseNpcs::Contribution()
{
    const SPlayer* me = SGetMe();
    return me != nullptr ? me->GetLeague().GetCurContribute() : 0;
}

int32_t SWorldHouseNpcs::AvatarMapId()
{
    const SNpc* avatar = SGetMyNpc();
    return avatar != nullptr ? avatar->GetMapId() : -1;
}

int32_t SWorldHouseNpcs::MapCoordToTab(int32_t mapId, int32_t coord, bool isY)
{
    const SMapSet* maps = SGetMapSet();
    if (maps == nullptr)
        return -1;
    // isY picks the axis; -1 without a map set.
    return isY ? maps->MapCoordY2TabCoord(mapId, coord) : maps->MapCoordX2TabCoord(mapId, coord);
}

// ================================================================ life plant

int32_t SWorldLifePlantNpcs::FindNpcByID(int32_t npcId) const
{
    const SNpcSet* set = SGetNpcSet();
    // The signed id is converted to unsigned for the lookup, so -1 searches for 4294967295.
    return set != nullptr ? set->FindNpcIndex(static_cast<uint32_t>(npcId)) : -1;
}

bool SWorldLifePlantNpcs::HasAvatar() const { return SGetMyNpc() != nullptr; }

bool SWorldLifePlantNpcs::IsResourceInMap(int32_t npcId, int32_t npcIndex) const
{
    const SNpc* avatar = SGetMyNpc();
    const SNpc* npc = SGetNpc(npcIndex);
    // NPCs of the avatar kind never count as resources, whatever map they are on.
    return avatar != nullptr && npc != nullptr && npc->m_nKind != kNpcKindAvatar &&
           SIsNpcHandleInMap(SNpcHandle{static_cast<uint32_t>(npcId), npcIndex}, avatar->m_nMapIndex);
}

int32_t SWorldLifePlantNpcs::GetNpcStateWord(int32_t npcIndex) const
{
    const SNpc* npc = SGetNpc(npcIndex);
    // Sync word 0, which also reads 0 for an unknown index.
    return npc != nullptr ? npc->m_nSync[0] : 0;
}

int32_t SWorldLifePlantNpcs::GetNpcLife(int32_t npcIndex) const
{
    const SNpc* npc = SGetNpc(npcIndex);
    return npc != nullptr ? npc->m_nLife : 0;
}

// ================================================================ install

namespace {

// One instance of each seam lives at namespace scope, so the pointers handed out by
// SInstallWorldSeams stay valid until the program ends.
SWorldCellObjects g_cellObjects;
SWorldMapNpcs g_mapNpcs;
SWorldMapSetNpcs g_mapSetNpcs;
SWorldMapEnter g_mapEnter;
SWorldPlayerNpcs g_playerNpcs;
SWorldFeatureNpcs g_featureNpcs;
SWorldHouseNpcs g_houseNpcs;
SWorldLifePlantNpcs g_lifePlantNpcs;
SWorldCtrlNpcs g_ctrlNpcs;

} // namespace

void SInstallWorldSeams()
{
    // Each module receives its seam. Ground objects and missiles come from those modules' own
    // placement objects rather than from an instance here.
    SSetMapCellObjects(&g_cellObjects);
    SSetMapNpcs(&g_mapNpcs);
    SSetMapSetWorld(&g_mapSetNpcs);
    SSetMapEnterWorld(&g_mapEnter);
    SSetPlayerWorld(&g_playerNpcs);
    SSetPlayerFeatureWorld(&g_featureNpcs);
    SSetHouseWorld(&g_houseNpcs);
    SSetLifePlantWorld(&g_lifePlantNpcs);
    SSetPlayerCtrlWorld(&g_ctrlNpcs);
    SSetMapGroundObjs(&SGetObjPlacement());
    SSetMapMissles(&SGetMisslePlacement());
}

void SRemoveWorldSeams()
{
    // Every pointer set by SInstallWorldSeams is reset to null, so the modules reach no world
    // until the next install.
    SSetMapCellObjects(nullptr);
    SSetMapNpcs(nullptr);
    SSetMapSetWorld(nullptr);
    SSetMapEnterWorld(nullptr);
    SSetPlayerWorld(nullptr);
    SSetPlayerFeatureWorld(nullptr);
    SSetHouseWorld(nullptr);
    SSetLifePlantWorld(nullptr);
    SSetPlayerCtrlWorld(nullptr);
    SSetMapGroundObjs(nullptr);
    SSetMapMissles(nullptr);
}
