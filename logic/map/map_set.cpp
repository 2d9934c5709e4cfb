/*
 * Keeps the client's current map and a cut-scene map in two slots of the gMaps pool, publishes
 * itself as the script global MapSet and the current map as CurMap, and drives map switches. A
 * switch stops any movie, releases the old map, takes and initialises a new slot, loads the scene
 * through the control host, reads the obstacle files once per set and then tells the scripts
 * through OnMapEnter. Init must succeed before the tick runs: it runs the map scripts, registers
 * the tick and resets the slots. SHandleMapEnterMessage decodes the server's enter message into a
 * SwitchMap call and then fills in the new map's details. Message 139 moves tab markers, and the
 * tick picks monster or boss music.
 */
#include "map/map_set.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "config/style_tables.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "core/logic_pools.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "map/map.h"
#include "map/obstacle_files.h"
#include "script/script_call.h"
#include "sys/clock.h"
#include "sys/loose_path.h"
#include "world/npc/npc_set.h"

namespace {

// Run before the per-map scripts; the format is filled with template row numbers, not map ids.
constexpr const char* kPreloadScript = "./scripts/map/preload_c.lua";
constexpr const char* kMapScriptFormat = "./scripts/map/map%d_c.lua";
// When this resolves to a loose file, ResourceMode is 0 (full resources); otherwise 1, which
// selects the downloading preload value and per-map resource preloading.
constexpr const char* kFullResourceMarker = "./fullres.ini";
// The 50 ms group of the frame-tick scheduler.
constexpr int32_t kTickGroup = 3;

// Scene-load flags: the first switch of a run also has the obstacle files
// read (0x80).
constexpr uint32_t kLoadFlagsFirstSwitch = 0x91;
// The first-switch flags without the 0x80 bit (0x91 & ~0x80 = 0x11).
constexpr uint32_t kLoadFlagsLaterSwitch = 0x11;
// Preload value passed to PreloadSceneAt: 8192 when ResourceMode is non-zero, -1 with full
// resources.
constexpr int32_t kPreloadValueDownloading = 8192;
constexpr int32_t kPreloadValueFull = -1;

// NPC kind whose spawn points the scripts get (talking NPCs).
constexpr int32_t kNpcKindTalking = 2;
// Function-type bit of a boss.
constexpr uint32_t kFunctionBoss = 0x100;
// Without a monster near, the music stays this long before it returns to
// the scene's own.
constexpr uint32_t kMusicHoldMs = 10;

// Message 139.
constexpr uint32_t kMarkerRemoveLength = 6;
// Byte 1 is the sub-type and the marker sits at bytes 2..5, so a removal needs 6 bytes. An update
// adds style, x and y (bytes 6..17), so it needs 18.
constexpr uint32_t kMarkerUpdateLength = 18;

// Set through the setters below and possibly null; every user checks before calling.
IMapControlHost* g_controlHost = nullptr;
IMapSetWorld* g_mapSetWorld = nullptr;
IMapEnterWorld* g_mapEnterWorld = nullptr;
// Set by the constructor and cleared by the destructor only while it still names that object, so
// the most recently constructed set is the one found.
SMapSet* g_mapSet = nullptr;

ILogicCfg* MapTemplate() { return SGetFixedCfg(SCfgSlotOf(kMapTemplateName)); }

SCfgRow TemplateRow(int32_t mapId) { return SGetMapTemplateRow(MapTemplate(), mapId); }

// A text column of a map's template row; "" when the row or column is missing.
std::string TemplateText(int32_t mapId, int32_t column)
{
    const SCfgRow row = TemplateRow(mapId);
    // A missing row gives an empty string instead of a column lookup.
    return row.row != nullptr ? SCfgRow::GetStr(column, row) : "";
}

// map_flags bit 0x200; a map without a row or without the column has it.
bool HasSpecialShortcutBit(int32_t mapId)
{
    const SCfgRow row = TemplateRow(mapId);
    if (row.row == nullptr)
        return true;
    const int32_t flags = SCfgRow::GetInt(kMapTplFlags, row);
    // A column value of -1 counts as a missing column, so the bit counts as set.
    return flags == -1 || (static_cast<uint32_t>(flags) & kMapSpecialCanUseSpecialShort) != 0;
}

// A pooled record whose MapId is 0 is not live, so GetCurMap and GetMovieMap return null for it.
bool IsLive(const SMap* map) { return map != nullptr && map->MapId != 0; }

SMap* LiveMapInSlot(int32_t slot)
{
    // A slot of -1 means no map.
    SMap* map = slot >= 0 ? SGetMapInSlot(slot) : nullptr;
    return IsLive(map) ? map : nullptr;
}

// A fresh map record from the pool; -1 when none is free.
int32_t TakeMapSlot()
{
    SMap* map = gMaps.New<SMap>();
    return map != nullptr ? gMaps.IndexOf(map) : -1;
}

// Releases the map of a slot when it is live and gives the slot back; a
// record whose initialisation never set an id is given back too, so no
// slot is lost.
void ReleaseMapSlotRecord(int32_t slot)
{
    if (slot < 0)
        return;
    SMap* record = gMaps.Get<SMap>(slot);
    if (record == nullptr)
        return;
    // Only a live map is released, but the record goes back to the pool either way.
    if (IsLive(record))
        SMap::Release(record);
    gMaps.Delete(record);
}

void PlayMusic(const std::string& name, int32_t a, int32_t b)
{
    if (IMapSetWorld* world = SGetMapSetWorld())
        world->PlayBackgroundMusic(name, a, b);
}

// An empty name with (1, 1) returns to the scene's own music.
void ReturnToSceneMusic() { PlayMusic("", 1, 1); }

// Pushes a list {[1] = v1, [2] = v2, ...}: keys signed, values unsigned.
void PushIndexList(IScriptEnv* env, const std::vector<uint32_t>& values)
{
    env->NewTable();
    // The absolute index from GetTop keeps naming the table while keys and values are pushed; for
    // {7, 9} the result is {[1]=7, [2]=9}.
    const int table = env->GetTop();
    int32_t k = 0;
    for (uint32_t v : values) {
        env->PushInt(++k);
        env->PushUInt(v);
        env->SetTable(table);
    }
}

} // namespace

void SSetMapControlHost(IMapControlHost* host) { g_controlHost = host; }

IMapControlHost* SGetMapControlHost() { return g_controlHost; }

void SSetMapSetWorld(IMapSetWorld* world) { g_mapSetWorld = world; }

IMapSetWorld* SGetMapSetWorld() { return g_mapSetWorld; }

void SSetMapEnterWorld(IMapEnterWorld* world) { g_mapEnterWorld = world; }

IMapEnterWorld* SGetMapEnterWorld() { return g_mapEnterWorld; }

SMapSet::SMapSet() { g_mapSet = this; }

SMapSet::~SMapSet()
{
    if (g_mapSet == this)
        g_mapSet = nullptr;
}

SMapSet* SGetMapSet() { return g_mapSet; }

std::unique_ptr<IClientLogicModule> SMakeMapSet() { return std::make_unique<SMapSet>(); }

void SAcquireMapSlot(int32_t mapId)
{
    if (SMapSet* set = SGetMapSet())
        set->AcquireMapSlot(mapId);
}

void SReleaseMapSlot()
{
    if (SMapSet* set = SGetMapSet())
        set->ReleaseMapSlot();
}

// ---------------------------------------------------------------- module

bool SMapSet::Init()
{
    SClientCore* core = SGetClientCore();
    IScriptEnv* env = core != nullptr ? core->GetScriptEnv() : nullptr;
    if (env == nullptr)
        return false;
    const int top = env->GetTop();
    // Publishing counts only if exactly one value was pushed and the global was set.
    const bool published =
        env->PushUserType({this, "SMapSet"}) && env->GetTop() == top + 1 && env->SetGlobal("MapSet");
    // Restores the stack whether or not publishing succeeded.
    env->SetTop(top);
    if (!published || !RunMapScripts())
        return false;
    // A failure here leaves the slot state below unset; the registered tick calls Tick with this
    // set as context.
    if (core->GetScheduler().Register(kTickGroup, &SMapSet::OnTick, this) != 1)
        return false;
    CurMapSlot = -1;
    MovieMapSlot = -1;
    PrevMapId = 0;
    BossMusicOn = 0;
    MusicCheckTime = plat::TickCount();
    std::string onDisk;
    // ResourceMode is 0 exactly when the marker file exists on disk.
    ResourceMode = plat::ResolveLoosePath(kFullResourceMarker, &onDisk) ? 0 : 1;
    BuildExits();
    return true;
}

bool SMapSet::RunMapScripts()
{
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr || !env->Dofile(kPreloadScript))
        return false;
    const int32_t rows = SCfgGetRowCount(MapTemplate());
    // With 3 template rows this runs map1_c.lua, map2_c.lua and map3_c.lua; a script that fails
    // does not stop the loop or the result.
    for (int32_t n = 1; n <= rows; ++n) {
        char path[64];
        std::snprintf(path, sizeof path, kMapScriptFormat, n);
        env->Dofile(path);
    }
    return true;
}

bool SMapSet::ReloadScripts() { return RunMapScripts(); }

void SMapSet::Shutdown()
{
    Exits.clear();
    ExtraTrapData.clear();
    Reset();
}

void SMapSet::Reset()
{
    // The cut-scene map is released before the current one.
    ReleaseMovieMap();
    LeaveCurrentMap();
}

// ---------------------------------------------------------------- maps in slots

SMap* SMapSet::GetCurMap() const { return LiveMapInSlot(CurMapSlot); }

SMap* SMapSet::GetMovieMap() const { return LiveMapInSlot(MovieMapSlot); }

void SMapSet::LeaveCurrentMap()
{
    if (CurMapSlot < 0)
        return;
    // The scripts are told to drop markers only while the map is live, but the slot is released
    // either way.
    if (GetCurMap() != nullptr)
        SRaiseLuaEvent("OnMapEvent", "RmvTabImage", {int32_t{0}});
    ReleaseMapSlotRecord(CurMapSlot);
    CurMapSlot = -1;
    // The scripts' CurMap must not outlive the record it names.
    PublishCurMap(nullptr);
}

void SMapSet::ReleaseMovieMap()
{
    ReleaseMapSlotRecord(MovieMapSlot);
    MovieMapSlot = -1;
}

void SMapSet::AcquireMapSlot(int32_t mapId)
{
    // Any earlier cut-scene map is dropped first, so a map id without a template row leaves no
    // cut-scene map at all.
    ReleaseMovieMap();
    if (TemplateRow(mapId).row == nullptr)
        return;
    MovieMapSlot = TakeMapSlot();
    if (MovieMapSlot >= 0)
        SMap::Init(MovieMapSlot, gMaps.Get<SMap>(MovieMapSlot), mapId, -1);
}

void SMapSet::ReleaseMapSlot() { ReleaseMovieMap(); }

void SMapSet::PublishCurMap(SMap* map) { SPublishLuaGlobal("CurMap", map, "SMap"); }

// ---------------------------------------------------------------- switching

void SMapSet::SwitchMap(uint16_t mapId, const SPoint3& pos, uint8_t instanceLv)
{
    IMapSetWorld* world = SGetMapSetWorld();
    IMapControlHost* host = SGetMapControlHost();
    if (world != nullptr && world->IsMoviePlaying())
        world->StopMovie();

    const SMap* before = GetCurMap();
    // Read before LeaveCurrentMap, which empties the slot.
    const int32_t previousMapId = before != nullptr ? before->MapId : 0;
    LeaveCurrentMap();

    const std::string resName = TemplateText(mapId, kMapTplResName);
    CurMapSlot = TakeMapSlot();
    // With no free slot the set stays without a map; CurMap was already published as null by
    // LeaveCurrentMap.
    if (CurMapSlot < 0)
        return;
    SMap* map = gMaps.Get<SMap>(CurMapSlot);
    // The result is not looked at: a map keeps its id even when its set-up
    // fails, and then counts as live.
    SMap::Init(CurMapSlot, map, mapId, instanceLv);
    PublishCurMap(map);

    // Obstacle files are read only on the first switch of this set, between BeginGLoad and
    // EndGLoad.
    const bool firstSwitch = !m_bObstaclesLoaded;
    if (host != nullptr)
        host->BeginGLoad(resName, ResourceMode == 0 ? 1 : 0,
                         firstSwitch ? kLoadFlagsFirstSwitch : kLoadFlagsLaterSwitch);
    if (firstSwitch) {
        SLoadObstacleFiles(SGetObstacleTables());
        m_bObstaclesLoaded = true;
    }
    if (world != nullptr)
        world->PreloadSceneAt(pos, ResourceMode != 0 ? kPreloadValueDownloading : kPreloadValueFull);
    if (host != nullptr) {
        host->EndGLoad(1, 0);
        host->ResetOnMapSwitch(ResourceMode != 0 ? 1 : 0, 0);
        // The instance level picks the effect column, for example level 2 reads kMapTplSceneEfLv0
        // + 2; levels at or above kMaxInstanceLv give no effect.
        const std::string effect =
            instanceLv < kMaxInstanceLv ? TemplateText(mapId, kMapTplSceneEfLv0 + instanceLv) : std::string();
        host->RequestSceneChange(resName, TemplateText(mapId, kMapTplSwapMusic), effect);
    }

    // OnMapEnter gets the previous id before PrevMapId is overwritten; client NPCs are spawned
    // only after the scripts were told.
    OnMapEnter(previousMapId);
    PrevMapId = previousMapId;
    if (SMap* now = GetCurMap())
        now->SpawnClientNpcs();
}

void SMapSet::OnMapEnter(int32_t previousMapId)
{
    SMap* map = GetCurMap();
    if (map == nullptr)
        return;
    const int32_t mapId = map->MapId;
    const std::string resName = TemplateText(mapId, kMapTplResName);

    // Stays 0 when there was no previous map or it has no template row.
    int32_t previousType = 0;
    if (previousMapId != 0) {
        const SCfgRow row = TemplateRow(previousMapId);
        if (row.row != nullptr)
            previousType = SCfgRow::GetInt(kMapTplType, row);
    }

    IMapSetWorld* world = SGetMapSetWorld();
    if (world != nullptr && SIsCurMapSpecialType())
        world->SetShowAllPlayers(1);

    // Talking NPCs with an introduction first, then the others.
    NpcSpawnPoints.clear();
    std::vector<uint32_t> spawnList;
    if (ILogicCfg* spawns = SGetMapSpawnTable(SGetClientCfgList().m_maps, mapId)) {
        const int32_t rows = SCfgGetRowCount(spawns);
        // Two passes put introduced talking NPCs ahead of the rest in the script's list; an NPC id
        // on two qualifying rows keeps the later row's point in NpcSpawnPoints.
        for (const bool introducedPass : {true, false}) {
            for (int32_t r = 0; r < rows; ++r) {
                // Only rows of object type 0 are considered.
                if (SCfgGetInt(kSpawnObjType, spawns, r) != 0)
                    continue;
                const int32_t npc = SCfgGetInt(kSpawnObjId, spawns, r);
                int32_t kind = -1;
                bool introduced = false;
                // Without a world, no NPC qualifies and the list stays empty.
                if (world == nullptr || !world->GetNpcTemplateKind(npc, &kind, &introduced) ||
                    kind != kNpcKindTalking || introduced != introducedPass)
                    continue;
                NpcSpawnPoints[npc] = SPoint3{SCfgGetInt(kSpawnX, spawns, r), SCfgGetInt(kSpawnY, spawns, r),
                                              SCfgGetInt(kSpawnZ, spawns, r)};
                spawnList.push_back(static_cast<uint32_t>(npc));
            }
        }
    }

    // Traps that lead somewhere, open an instance choice or have a style.
    std::vector<uint32_t> trapList;
    if (ILogicCfg* traps = SGetMapTrapTable(SGetClientCfgList().m_maps, mapId)) {
        const int32_t rows = SCfgGetRowCount(traps);
        for (int32_t r = 0; r < rows; ++r) {
            // Traps are listed by 1-based row number, so row 0 is sent as 1.
            if (SCfgGetInt(kTrapMapId, traps, r) != 0 || SCfgGetInt(kTrapInsChoiceId, traps, r) != 0 ||
                SCfgGetInt(kTrapStyle, traps, r) != -1)
                trapList.push_back(static_cast<uint32_t>(r + 1));
        }
    }

    if (IScriptEnv* env = SGetScriptEnv(); env != nullptr && env->GetLuaState() != nullptr) {
        SScriptCall call(env, "OnMapEvent", "OnMapReload");
        // Arguments are pushed only when the handler exists: resource name, spawn list, trap list
        // and previous map type.
        if (call.IsFound()) {
            env->PushString(resName.c_str());
            PushIndexList(env, spawnList);
            PushIndexList(env, trapList);
            env->PushInt(previousType);
            call.Call();
        }
    }

    SRaiseLuaEvent("OnMapEvent", "StopTimer", {int32_t{0}});
    SRaiseLuaEvent("OnMapEvent", "CloseVs");
    if (IMapControlHost* host = SGetMapControlHost())
        host->OnMapEnterClearAutoRun();

    // Cleared so the next tick chooses the music afresh.
    BossMusicOn = 0;
    if (ResourceMode != 0 && world != nullptr)
        world->PreloadMapRes(mapId);

    if (previousMapId != mapId) {
        // No previous map counts as having the bit, so a first entry into a map without bit 0x200
        // raises OnSwitchShortcut with 0; re-entering the same map raises nothing.
        const bool previousBit = previousMapId == 0 || HasSpecialShortcutBit(previousMapId);
        const bool bit = HasSpecialShortcutBit(mapId);
        if (previousBit != bit)
            SRaiseLuaEvent("OnTaskEvent", "OnSwitchShortcut", {uint32_t{bit ? 1u : 0u}});
    }
    if (previousType == kMapTypeGameInstance)
        SRaiseLuaEvent("OnInstanceEvent", "CancelRwd");
    SRaiseLuaEvent("OnPlayerEvent", "HideActivityMsg");
}

// ---------------------------------------------------------------- message 139

int SMapSet::OnMessage(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < 2)
        return 0;
    // Byte 1 selects the sub-type; anything beyond 0 and 1 is ignored, and the answer is always 0.
    switch (data[1]) {
    case 0:
        if (length >= kMarkerRemoveLength)
            SRaiseLuaEvent("OnMapEvent", "RmvTabImage", {LoadLe32(data + 2)});
        break;
    case 1: {
        const SMap* map = GetCurMap();
        // Coordinates are converted with the current map's id, so an update without a map is
        // dropped.
        if (length < kMarkerUpdateLength || map == nullptr)
            break;
        const uint32_t marker = LoadLe32(data + 2);
        const uint32_t style = LoadLe32(data + 6);
        const int32_t x = static_cast<int32_t>(LoadLe32(data + 10));
        const int32_t y = static_cast<int32_t>(LoadLe32(data + 14));
        const int32_t tabX = MapCoordX2TabCoord(map->MapId, x);
        const int32_t tabY = MapCoordY2TabCoord(map->MapId, y);
        // Style ids beyond the signed range have no row.
        const char* text = style <= static_cast<uint32_t>(INT32_MAX)
                               ? SGetRepresentStyle(static_cast<int32_t>(style),
                                                    SGetFixedCfg(SCfgSlotOf(kRepresentStyleName)))
                               : "";
        SRaiseLuaEvent("OnMapEvent", "UpdateTabImage", {marker, tabX, tabY, text});
        break;
    }
    default:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------- tick and music

void SMapSet::OnTick(void* context) { static_cast<SMapSet*>(context)->Tick(plat::TickCount()); }

void SMapSet::Tick(uint32_t now)
{
    SMap* map = GetCurMap();
    // The frame count advances even while a movie or audio override suppresses the music logic.
    if (map != nullptr)
        ++map->FrameCount;

    IMapSetWorld* world = SGetMapSetWorld();
    IMapControlHost* host = SGetMapControlHost();
    if (world != nullptr && world->IsMoviePlaying())
        return;
    if (host != nullptr && host->MapAudioOverride())
        return;
    // No map, a city or an ended game instance always returns to the scene's music.
    if (map == nullptr || map->GetType() == kMapTypeCity || (map->IsGamingInstance() && map->GameEnd != 0)) {
        ReturnToSceneMusic();
        return;
    }

    uint32_t functionType = 0;
    const bool found = world != nullptr && world->FindBestFunctionNpc(&functionType);
    const bool boss = found && (functionType & kFunctionBoss) != 0;
    // Boss music ends as soon as no boss is found, without the hold that monster music gets.
    if (BossMusicOn == 1 && !boss) {
        ReturnToSceneMusic();
        return;
    }
    if (!found) {
        // Unsigned subtraction keeps this right across tick-count wraparound; with MusicCheckTime
        // 1000 and now 1050, 50 > 10 and the scene music returns.
        if (now - MusicCheckTime > kMusicHoldMs)
            ReturnToSceneMusic();
        return;
    }
    if (boss) {
        PlayMusic(TemplateText(map->MapId, kMapTplBossMusic), 1, 0);
        BossMusicOn = 1;
    } else {
        PlayMusic(TemplateText(map->MapId, kMapTplMonsterMusic), 1, 0);
    }
    // Updated only while a monster is found, so the hold counts from the last tick that saw one.
    MusicCheckTime = now;
}

// ---------------------------------------------------------------- the player set's map-enter message

void SHandleMapEnterMessage(const uint8_t* data, uint32_t length)
{
    SMapSet* set = SGetMapSet();
    // kMapEnterMsgLength must cover every fixed offset read below, up to the owner text at byte
    // 22.
    if (data == nullptr || length < kMapEnterMsgLength || set == nullptr)
        return;
    const SMap* before = set->GetCurMap();
    const int32_t previousMapId = before != nullptr ? before->MapId : 0;

    // Map id at byte 1, line at 3, position at 8..19, instance level at byte 20.
    const uint16_t mapId = LoadLe16(data + 1);
    const int32_t lineNo = static_cast<int32_t>(LoadLe32(data + 3));
    const SPoint3 pos{static_cast<int32_t>(LoadLe32(data + 8)), static_cast<int32_t>(LoadLe32(data + 12)),
                      static_cast<int32_t>(LoadLe32(data + 16))};
    set->SwitchMap(mapId, pos, data[20]);

    // SwitchMap can leave no current map, for example when no slot is free; nothing else is then
    // applied.
    SMap* map = set->GetCurMap();
    if (map == nullptr)
        return;
    // The owner text need not end in a NUL.
    std::memcpy(map->OwnerLeague, data + 22, kMapOwnerTextSize - 1);
    // Copies one byte less than the field and terminates it.
    map->OwnerLeague[kMapOwnerTextSize - 1] = 0;
    map->LineNo = lineNo;
    IMapEnterWorld* world = SGetMapEnterWorld();
    if (world != nullptr)
        world->AddAvatarToMap(map, pos);
    SRpcMsg ready;
    // The ready message goes out only when Begin returns 1, after the avatar was added and before
    // the guide map and grounding are updated.
    if (ready.Begin("MapLReady") == 1)
        ready.Send();
    if (world != nullptr) {
        world->OnGuideMapChanged(previousMapId);
        world->SettleAvatarOnGround();
    }
}
