// The movie's scene and its roles: creation and destruction, key frames
// from the scripts, the current camera and the lookups other modules make.
#include <string>
#include <vector>

#include "base/fixed_math.h"
#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "config/tab_config.h"
#include "core/frame_scheduler.h"
#include "core/client_interface.h"
#include "map/map.h"
#include "map/map_set.h"
#include "map/map_set_tables.h"
#include "movie/movie_audio_role.h"
#include "movie/movie_camera_role.h"
#include "movie/movie_director.h"
#include "movie/movie_effect_role.h"
#include "movie/movie_entity_role.h"
#include "movie/movie_image_role.h"
#include "movie/movie_role.h"
#include "movie/movie_scene_mgr.h"
#include "movie/movie_script_role.h"
#include "movie/movie_subtitle_role.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/scene/scene_env.h"

namespace {

// The local player's part that the mirrors never copy (the mount).
constexpr int32_t kUnmirroredPart = 6;
// The reference value that OnSelfRPChged looks for: only entity roles built with this reference
// get the local player's changed parts copied onto their NPC.
constexpr int32_t kReferencePlayer = 0;

}  // namespace

// ---------------------------------------------------------------- walks

SMovieSceneMgr::WalkGuard::WalkGuard(SMovieSceneMgr& mgr) : m_mgr(mgr) { ++m_mgr.m_walkDepth; }

// Each walk raises m_walkDepth on entry. Only the guard that brings the depth back to 0 empties
// the graveyard; nested guards just count down.
SMovieSceneMgr::WalkGuard::~WalkGuard()
{
    if (--m_mgr.m_walkDepth == 0 && !m_mgr.m_graveyard.empty()) {
        // Roles taken out of the scene while one of them was running are
        // freed now that none runs any more.
        std::vector<std::unique_ptr<SMovieRole>> dead;
        // Swapping first leaves the graveyard empty before any role destructor runs.
        dead.swap(m_mgr.m_graveyard);
        // The depth is raised again while the parked roles die. A destructor that reaches
        // DestroyScene or AddRole then parks further roles in the fresh graveyard instead of
        // freeing them inside this clear.
        ++m_mgr.m_walkDepth;
        dead.clear();
        --m_mgr.m_walkDepth;
    }
}

// Walks iterate over this copy, so roles added or removed by a callback cannot break the
// iteration. The std::map order gives the names in name order.
std::vector<std::string> SMovieSceneMgr::RoleNames() const
{
    std::vector<std::string> names;
    names.reserve(Roles.size());
    for (const auto& entry : Roles)
        names.push_back(entry.first);
    return names;
}

// Both CreateScene and DestroyScene bump m_sceneSerial. Any change since the caller took its
// snapshot, or no scene at all, counts as gone.
bool SMovieSceneMgr::SceneGone(uint64_t serial) const { return m_sceneSerial != serial || SceneCreated == 0; }

void SMovieSceneMgr::ForEachRoleByName(const std::function<void(SMovieRole&)>& fn)
{
    // Each callback may run a role script that destroys or replaces the scene. The snapshot ends
    // the walk then, rather than going on with the roles of another scene.
    const uint64_t scene = m_sceneSerial;
    WalkGuard walk(*this);
    for (const std::string& name : RoleNames()) {
        // A name removed during the walk gives null and is skipped. Roles added during the walk
        // are not visited, because their names are not in the copy.
        SMovieRole* role = FindRole(name);
        if (role == nullptr)
            continue;
        fn(*role);
        if (m_sceneSerial != scene)
            return;
    }
}

// The pointer stays owned by Roles. DestroyScene can free it, or park it until the outermost walk
// ends.
SMovieRole* SMovieSceneMgr::FindRole(const std::string& name) const
{
    auto it = Roles.find(name);
    return it != Roles.end() ? it->second.get() : nullptr;
}

// ---------------------------------------------------------------- scene

void SMovieSceneMgr::CreateScene(int32_t mapId)
{
    // A mapId of 0 does nothing, and any existing scene stays as it is.
    if (mapId == 0)
        return;
    if (SceneMapId != 0)
        DestroyScene();
    SceneMapId = mapId;
    // The serial is bumped before any role exists, so a walk begun in the old scene stops.
    ++m_sceneSerial;
    // InWorld as it stands here decides whether a map slot is taken and the scene NPCs are
    // spawned. DestroyScene tests InWorld again to release the slot, so it must not change in
    // between.
    if (InWorld == 0)
        SAcquireMapSlot(mapId);
    SAddSubScene(SceneNameOf(mapId).c_str());
    if (InWorld == 0)
        SpawnSceneNpcs(mapId);

    // Every scene starts with these three roles. Only the director is then activated and moved to
    // its current frame.
    AddRole(kMovieDirectorName, std::make_unique<SMovieDirector>(kMovieDirectorName));
    AddRole(kMovieSubtitleName, std::make_unique<SMovieSubtitileRole>(kMovieSubtitleName));
    AddRole(kMovieGlobalScriptName, std::make_unique<SMovieScriptRole>(kMovieGlobalScriptName));
    if (SMovieRole* role = FindRole(kMovieDirectorName)) {
        auto* director = static_cast<SMovieDirector*>(role);
        director->Active = 1;
        // The director's Goto can run scripts that touch the roles, so it runs inside a walk.
        WalkGuard walk(*this);
        director->Goto(director->Frame);
    }
    EndPlay();
    // SceneCreated is set last, so HoldsScreen and the movie ports report a scene only once its
    // roles exist.
    SceneCreated = 1;
    WaitInput = 0;
}

void SMovieSceneMgr::DestroyScene()
{
    if (SceneCreated == 0)
        return;
    // Every walk over the roles that is under way stops at its next role.
    ++m_sceneSerial;
    // The sub-scene name is looked up again from SceneMapId. SceneMapId therefore stays set until
    // the end of this method.
    SRemoveSubScene(SceneNameOf(SceneMapId).c_str());
    // While a movie is chained over a running one, the scene NPCs are kept and SceneNpcs keeps
    // their indices.
    if (Chained == 0)
        ReleaseSceneNpcs();

    // Roles leave the map one at a time, each before it is destroyed. A destructor that looks up
    // roles only finds those still left.
    while (!Roles.empty()) {
        auto it = Roles.begin();
        std::unique_ptr<SMovieRole> role = std::move(it->second);
        Roles.erase(it);
        // CurCamera points into Roles, so it is deactivated and cleared before its owner can be
        // freed.
        if (role.get() == CurCamera) {
            CurCamera->Active = 0;
            CurCamera = nullptr;
        }
        // A role whose script is running right now (it stopped the movie)
        // must outlive its own call.
        if (m_walkDepth > 0)
            m_graveyard.push_back(std::move(role));
        else
            role.reset();
    }
    // This release pairs with the acquire in CreateScene, under the same InWorld test.
    if (InWorld == 0)
        SReleaseMapSlot();

    ClearPlacement();
    SceneMapId = 0;
    TotalFrames = 0;
    // PlayState 0 stops the frame advance. A stop from a role script therefore ends playback along
    // with the scene.
    PlayState = 0;
    SceneCreated = 0;
    CurFrame = 0;
    WaitInput = 0;
    CurCamera = nullptr;
}

// PlacePoint subtracts this point from every later key frame. Frames added earlier keep the
// positions they were placed at.
void SMovieSceneMgr::SetRelativePos(int32_t x, int32_t y, int32_t z)
{
    RelativePos[0] = x;
    RelativePos[1] = y;
    RelativePos[2] = z;
}

// PlacePoint uses OriginRot minus this rotation to turn positions, and ChgRoleKeyFrame adds the
// same difference to key rotations. It affects only frames added after the call.
void SMovieSceneMgr::SetRelativeRoltation(int32_t a, int32_t b, int32_t c)
{
    RelativeRot[0] = a;
    RelativeRot[1] = b;
    RelativeRot[2] = c;
}

// ---------------------------------------------------------------- roles

int32_t SMovieSceneMgr::AddRole(const std::string& name, std::unique_ptr<SMovieRole> role)
{
    // A null role or a name already in use gives 0. The rejected role is destroyed inside a walk,
    // since its destructor may reach the scene.
    if (role == nullptr || Roles.count(name) != 0) {
        // The new role goes; the one of that name stays.
        WalkGuard walk(*this);
        role.reset();
        return 0;
    }
    Roles.emplace(name, std::move(role));
    return 1;
}

int32_t SMovieSceneMgr::CreateNormalNpcRole(const char* roleName, int32_t templateId)
{
    if (roleName == nullptr)
        return 0;
    // The template id comes with reference -1. CreateRefNpcRole passes template 0 and the
    // reference instead.
    return AddRole(roleName, std::make_unique<SMovieEntityRole>(roleName, templateId, -1));
}

int32_t SMovieSceneMgr::CreateRefNpcRole(const char* roleName, int32_t reference)
{
    if (roleName == nullptr)
        return 0;
    return AddRole(roleName, std::make_unique<SMovieEntityRole>(roleName, 0, reference));
}

int32_t SMovieSceneMgr::CreateEffectRole(const char* roleName, const char* effectName)
{
    if (roleName == nullptr)
        return 0;
    // Null resource names become empty strings, so the role constructors never receive null.
    return AddRole(roleName, std::make_unique<SMovieEffectRole>(roleName, effectName != nullptr ? effectName : ""));
}

int32_t SMovieSceneMgr::CreateAudioRole(const char* roleName, const char* audioName)
{
    if (roleName == nullptr)
        return 0;
    return AddRole(roleName, std::make_unique<SMovieAudioRole>(roleName, audioName != nullptr ? audioName : ""));
}

int32_t SMovieSceneMgr::CreateScriptRole(const char* roleName)
{
    if (roleName == nullptr)
        return 0;
    return AddRole(roleName, std::make_unique<SMovieScriptRole>(roleName));
}

int32_t SMovieSceneMgr::CreateCameraRole(const char* roleName)
{
    if (roleName == nullptr)
        return 0;
    // The editing camera belongs to the editor, which this client has not.
    if (std::string(roleName) == kMovieEditCameraName)
        return 1;
    return AddRole(roleName, std::make_unique<SMovieCameraRole>(roleName));
}

int32_t SMovieSceneMgr::CreateImageRole(const char* roleName, const char* imageName)
{
    if (roleName == nullptr)
        return 0;
    return AddRole(roleName, std::make_unique<SMovieImageRole>(roleName, imageName != nullptr ? imageName : ""));
}

// ---------------------------------------------------------------- key frames

SPoint3 SMovieSceneMgr::PlacePoint(int32_t x, int32_t y, int32_t z) const
{
    // The same three differences turn the key-frame rotations in ChgRoleKeyFrame.
    const int32_t dA = OriginRot[0] - RelativeRot[0];
    const int32_t dB = OriginRot[1] - RelativeRot[1];
    const int32_t dC = OriginRot[2] - RelativeRot[2];
    // The point is first made relative to RelativePos, then rotated, then moved to Origin. Without
    // tables, Origin (1000, 2000, 0) and RelativePos (100, 100, 0) take (150, 120, 0) to (50, 20,
    // 0) and then to (1050, 2020, 0).
    int32_t out[3] = {x - RelativePos[0], y - RelativePos[1], z - RelativePos[2]};
    // The tables exist once the logic runs; without them (a bare test) the
    // point is only moved.
    if (g_MathUtility.IsBuilt())
        g_MathUtility.Rotate3D(dA, out[0], out[1], out[2], dC, dB, out[0], out[1], out[2]);
    return SPoint3{out[0] + Origin[0], out[1] + Origin[1], out[2] + Origin[2]};
}

int32_t SMovieSceneMgr::ChgRoleKeyFrame(const char* roleName, int32_t frame, int32_t visible, int32_t x, int32_t y,
                                        int32_t z, int32_t rotA, int32_t rotB, int32_t rotC, const char* script,
                                        int32_t moveKind, const char* param1, const char* param2)
{
    // The key is placed with the anchor as it stands now. Changing Origin or RelativePos later
    // does not move stored frames.
    const SPoint3 pos = PlacePoint(x, y, z);
    SMovieKeyFrame key;
    key.Visible = visible;
    key.Pos[0] = pos.x;
    key.Pos[1] = pos.y;
    key.Pos[2] = pos.z;
    // Each rotation axis gets its own difference added directly, with no wrapping.
    key.Rot[0] = rotA + (OriginRot[0] - RelativeRot[0]);
    key.Rot[1] = rotB + (OriginRot[1] - RelativeRot[1]);
    key.Rot[2] = rotC + (OriginRot[2] - RelativeRot[2]);
    key.Script = script != nullptr ? script : "";
    key.MoveKind = moveKind;
    key.Param1 = param1 != nullptr ? param1 : "";
    key.Param2 = param2 != nullptr ? param2 : "";
    // Edits are refused while frames advance. A null or unknown role name also gives 0.
    if (PlayState == 1 || roleName == nullptr)
        return 0;
    SMovieRole* role = FindRole(roleName);
    if (role == nullptr)
        return 0;
    WalkGuard walk(*this);
    // The frame is cast to uint32_t, so -1 arrives as 4294967295.
    return role->AddKeyFrame(static_cast<uint32_t>(frame), key);
}

int32_t SMovieSceneMgr::RmvRoleKeyFrame(const char* roleName, int32_t frame)
{
    if (PlayState == 1 || roleName == nullptr)
        return 0;
    SMovieRole* role = FindRole(roleName);
    if (role == nullptr)
        return 0;
    // The snapshot tells whether the removal destroyed or replaced the scene.
    const uint64_t scene = m_sceneSerial;
    WalkGuard walk(*this);
    role->RemoveKeyFrame(static_cast<uint32_t>(frame));
    // The removal may have run a script that took the role away.
    if (m_sceneSerial == scene && FindRole(roleName) == role)
        role->Goto(CurFrame);
    // The result of RemoveKeyFrame is not read, so 1 comes back even for a frame that had no key.
    return 1;
}

// ---------------------------------------------------------------- cameras

void SMovieSceneMgr::SwitchCamera(const char* cameraName)
{
    if (cameraName == nullptr)
        return;
    SMovieRole* role = FindRole(cameraName);
    // An unknown name, a role that is not a camera, or the current camera changes nothing. The
    // last case keeps the active camera from being driven again.
    if (role == nullptr || role->Type != kMovieRoleCamera || role == CurCamera)
        return;
    // Only one camera is Active at a time.
    if (CurCamera != nullptr)
        CurCamera->Active = 0;
    auto* camera = static_cast<SMovieCameraRole*>(role);
    CurCamera = camera;
    camera->Active = 1;
    // A camera whose Frame is -1 is only activated, not moved.
    if (camera->Frame != -1) {
        WalkGuard walk(*this);
        camera->Goto(camera->Frame);
    }
}

// ---------------------------------------------------------------- lookups

std::string SMovieSceneMgr::SceneNameOf(int32_t mapId)
{
    const SCfgRow row = mapsettables::TemplateRow(mapId);
    // A map with no template row gives "", which CreateScene and DestroyScene pass on to the
    // sub-scene calls as it is.
    return row.row != nullptr ? std::string(SCfgRow::GetStr(2, row)) : std::string();
}

// npc must not be null. Both callers in this file test it first.
SRepresentUnit* SMovieSceneMgr::ShownUnitOf(SNpc* npc)
{
    // The second model while the NPC uses it, else the body.
    return static_cast<SRepresentUnit*>(npc->m_represent.GetActiveModel());
}

SNpc* SMovieSceneMgr::FindNpcRole(const char* roleName) const
{
    if (roleName == nullptr)
        return nullptr;
    SMovieRole* role = FindRole(roleName);
    // Only entity roles yield an NPC. Any other role type gives null even when the name exists.
    if (role == nullptr || role->Type != kMovieRoleEntity)
        return nullptr;
    return static_cast<SMovieEntityRole*>(role)->GetNpc();
}

SNpc* SMovieSceneMgr::FindRoleNpcById(uint32_t id) const
{
    // A linear scan in name order. If two roles' NPCs share an id, the first name wins.
    for (const auto& entry : Roles) {
        if (entry.second->Type != kMovieRoleEntity)
            continue;
        SNpc* npc = static_cast<SMovieEntityRole*>(entry.second.get())->GetNpc();
        if (npc != nullptr && npc->m_nId == id)
            return npc;
    }
    return nullptr;
}

SRepresentUnit* SMovieSceneMgr::GetRoleFocusNode(const char* roleName) const
{
    if (roleName == nullptr)
        return nullptr;
    SMovieRole* role = FindRole(roleName);
    if (role == nullptr)
        return nullptr;
    if (role->Type == kMovieRoleEntity) {
        SNpc* npc = static_cast<SMovieEntityRole*>(role)->GetNpc();
        return npc != nullptr ? ShownUnitOf(npc) : nullptr;
    }
    if (role->Type == kMovieRoleEffect)
        return &static_cast<SMovieEffectRole*>(role)->Effect;
    return nullptr;
}

void SMovieSceneMgr::RelinkRoleNpc(const char* roleName)
{
    SNpc* npc = FindNpcRole(roleName);
    if (npc == nullptr)
        return;
    // The role's NPC is taken out of its current map by index. Nothing happens when there is no
    // NPC or no map.
    if (SMap* map = npc->GetMap())
        map->RemoveNpc(npc->m_nIndex);
}

void SMovieSceneMgr::SetRoleNpcModelVal(const char* roleName, int32_t value)
{
    SNpc* npc = FindNpcRole(roleName);
    // The model is rebuilt only when the base figure really changes.
    if (npc == nullptr || npc->m_nSync[kSyncBaseFigure] == value)
        return;
    npc->m_nSync[kSyncBaseFigure] = value;
    npc->CreateModel(0, 0);
}

void SMovieSceneMgr::OnSelfRPChged(int32_t npcIndex, int32_t part, int32_t value)
{
    // Nothing is mirrored for in-world movies or for kUnmirroredPart. Only the local player's own
    // index passes the next test.
    if (InWorld == 1 || part == kUnmirroredPart)
        return;
    SNpc* me = SGetMyNpc();
    if (me == nullptr || me->m_nIndex != npcIndex)
        return;
    for (const auto& entry : Roles) {
        if (entry.second->Type != kMovieRoleEntity)
            continue;
        auto* role = static_cast<SMovieEntityRole*>(entry.second.get());
        if (role->Reference != kReferencePlayer)
            continue;
        if (SNpc* npc = role->GetNpc())
            npc->ClientChgFigure(part, value);
    }
}

// ---------------------------------------------------------------- scene NPCs

namespace {

// The movie's own NPCs are client-side: the server never names them.
constexpr int32_t kSceneNpcMovieMark = 2;
// This bit is set, and kSceneNpcStateClear cleared, in the state flags of every NPC SpawnSceneNpcs
// creates.
constexpr int32_t kSceneNpcStateSet = 0x10;
constexpr int32_t kSceneNpcStateClear = 0x20;
// Rows closer than this to the local player are left to the world's own NPCs.
constexpr int32_t kSceneNpcMinDistance = 4096;

} // namespace

void SMovieSceneMgr::SpawnSceneNpcs(int32_t mapId)
{
    // Map ids outside 1..kMapCfgCount spawn nothing.
    if (mapId < 1 || mapId > kMapCfgCount)
        return;
    ILogicCfg* spawns = SGetMapSpawnTable(SGetClientCfgList().m_maps, mapId);
    SNpcSet* set = SGetNpcSet();
    if (spawns == nullptr || set == nullptr)
        return;
    const int32_t rows = SCfgGetRowCount(spawns);
    for (int32_t r = 0; r < rows; ++r) {
        // Only rows with object type 0 and a non-zero movie-stay column become scene NPCs.
        if (SCfgGetInt(kSpawnObjType, spawns, r) != 0 || SCfgGetInt(kSpawnMovieStay, spawns, r) == 0)
            continue;
        // The player's NPC is looked up for every row: a row's NPC may take
        // the pool's storage along with it.
        const SNpc* me = SGetMyNpc();
        if (me == nullptr)
            continue;
        const SPoint3 pos{SCfgGetInt(kSpawnX, spawns, r), SCfgGetInt(kSpawnY, spawns, r),
                          SCfgGetInt(kSpawnZ, spawns, r)};
        // The distance uses x and y only. A row that already has an NPC in the set is skipped, so
        // calling this again adds no duplicates.
        if (SDist2D(SPoint2{pos.x, pos.y}, SPoint2{me->m_pos.x, me->m_pos.y}) < kSceneNpcMinDistance ||
            set->FindNpcBySpawnRow(r) != nullptr)
            continue;
        uint32_t serial = 0;
        // AllocSlot returns the index and fills in the serial. The record lookup is null when no
        // slot was free.
        const int32_t index = set->AllocSlot(0, &serial);
        SNpc* npc = SGetNpcRecord(index);
        if (npc == nullptr)
            continue;  // the pool is full
        // On a failed Init or SetTemplate the record is cleared and the slot freed, so no
        // half-built NPC stays in the pool or in SceneNpcs.
        if (npc->Init(index, serial) != 1 ||
            !npc->SetTemplate(-1, SCfgGetInt(kSpawnObjId, spawns, r), 1, 1, BackgroundMode != 0 ? 0 : 1, 1)) {
            npc->Clear();
            set->FreeSlot(index, 0);
            continue;
        }
        npc->m_bMovieRole = kSceneNpcMovieMark;
        npc->m_nKind = kNpcKindPlain;
        npc->m_nSync[kSyncStateFlags] = (npc->m_nSync[kSyncStateFlags] | kSceneNpcStateSet) & ~kSceneNpcStateClear;
        npc->m_represent.SetOutlineSelected();
        // Both model units start fully transparent.
        npc->m_represent.m_body.SetAlpha(0);
        npc->m_represent.m_second.SetAlpha(0);
        npc->SetDirection(SCfgGetInt(kSpawnDir, spawns, r), 0, 0, 1, 0);
        npc->SetPositionRaw(pos, 0, 0);
        // Only the indices recorded here are destroyed by ReleaseSceneNpcs.
        SceneNpcs.insert(index);
    }
}

void SMovieSceneMgr::ReleaseSceneNpcs()
{
    SNpcSet* set = SGetNpcSet();
    // Indices that no longer resolve to an NPC are skipped. The set is emptied afterwards in every
    // case, even without an NPC set.
    for (int32_t index : SceneNpcs) {
        SNpc* npc = SGetNpc(index);
        if (npc == nullptr || set == nullptr)
            continue;
        set->DestroyNpc(index);
    }
    SceneNpcs.clear();
}
