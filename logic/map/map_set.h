#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/fixed_math.h"
#include "config/map_tables.h"
#include "core/client_modules.h"

class SMap;

// The map set (Lua global "MapSet"): owns the notion of the current map. It
// switches maps when the server announces a map entry, keeps the second map
// slot a cut-scene may take for its scene, tells the scripts about every
// switch, handles message 139 (markers on the large map), plays combat music
// near monsters and bosses, and answers the scripts' questions about maps,
// instance groups and coordinates, with the graph of how maps lead to one
// another (built from the trap tables at start-up).

// A map position (SMapPos: map id, an auxiliary word the operations here
// keep, x, y, z) is the one the map tables read from text.

// Where a map is entered from: the source map, the trap position, and the
// instance-choice group and sub-map index (0, 0 for a transfer trap).
struct SMapEntry {
    int32_t sourceMapId = 0;
    SPoint3 pos;
    int32_t group = 0;
    int32_t subIndex = 0;
};

// A scripted link between two trap rows (1-based) of one map's trap table.
struct SExtraTrapLink {
    std::string script;
    int32_t sourceRow = 0;
    int32_t destRow = 0;
};

// The player control's share in a map switch. The player control module
// implements it; until it is set the calls do nothing.
class IMapControlHost {
public:
    virtual void BeginGLoad(const std::string& scene, int32_t mode, uint32_t loadFlags) = 0;
    virtual void EndGLoad(int32_t wait, int32_t value) = 0;
    virtual void ResetOnMapSwitch(int32_t loadFlag, int32_t value) = 0;
    virtual void RequestSceneChange(const std::string& resName, const std::string& music,
                                    const std::string& sceneEffect) = 0;
    // Map-enter step: the auto-path leg, waypoint, scripts and route are
    // cleared while auto-pathing; the auto-run flag is cleared and the guide
    // stops in any case.
    virtual void OnMapEnterClearAutoRun() = 0;
    // True while the map audio set by the player control overrides combat music.
    virtual bool MapAudioOverride() = 0;

protected:
    ~IMapControlHost() = default;
};
void SSetMapControlHost(IMapControlHost* host);
IMapControlHost* SGetMapControlHost();

// The neighbours a switch and the combat music call on: movies, music,
// the NPC set, preloading. Unset, every call answers "none" and does nothing.
class IMapSetWorld {
public:
    virtual bool IsMoviePlaying() = 0;
    virtual void StopMovie() = 0;
    // SPlayBackgroundMusic: one override music by name; "" fades back.
    virtual void PlayBackgroundMusic(const std::string& name, int32_t a, int32_t b) = 0;
    virtual void PreloadSceneAt(const SPoint3& pos, int32_t value) = 0;
    virtual void PreloadMapRes(int32_t mapId) = 0;
    // The best function NPC nearby; false when none. `functionType` is its
    // SNpc::GetFunctionType.
    virtual bool FindBestFunctionNpc(uint32_t* functionType) = 0;
    virtual void SetShowAllPlayers(int32_t flag) = 0;
    // The NPC template of an id: its kind (npcta_type) and whether its
    // introduction text (npcta_introduce) is not empty. False when the
    // template has no row.
    virtual bool GetNpcTemplateKind(int32_t templateId, int32_t* kind, bool* introduced) = 0;

protected:
    ~IMapSetWorld() = default;
};

// The switch's neighbours answering "none": no movie, no music, no NPC set.
class SNoMapSetWorld : public IMapSetWorld {
public:
    bool IsMoviePlaying() override { return false; }
    void StopMovie() override {}
    void PlayBackgroundMusic(const std::string&, int32_t, int32_t) override {}
    void PreloadSceneAt(const SPoint3&, int32_t) override {}
    void PreloadMapRes(int32_t) override {}
    bool FindBestFunctionNpc(uint32_t*) override { return false; }
    void SetShowAllPlayers(int32_t) override {}
    bool GetNpcTemplateKind(int32_t, int32_t*, bool*) override { return false; }

protected:
    ~SNoMapSetWorld() = default;
};

// What the player set's map-enter message asks of the NPC set and the quest
// guide once the map is switched. Unset, nothing happens.
class IMapEnterWorld {
public:
    // Adds the local player's avatar to the map at the position; false when
    // there is no avatar or no NPC set.
    virtual bool AddAvatarToMap(SMap* map, const SPoint3& pos) = 0;
    // The automatic quest guide learns that the map changed.
    virtual void OnGuideMapChanged(int32_t previousMapId) = 0;
    // The avatar's action settles it on the ground; false without an avatar.
    virtual bool SettleAvatarOnGround() = 0;

protected:
    ~IMapEnterWorld() = default;
};
void SSetMapEnterWorld(IMapEnterWorld* world);
IMapEnterWorld* SGetMapEnterWorld();

// The map-enter message (server message 11, 278 bytes) of the player set:
// switches the map set to the announced map and sets the new map up.
inline constexpr uint32_t kMapEnterMsgLength = 278;
void SHandleMapEnterMessage(const uint8_t* data, uint32_t length);
void SSetMapSetWorld(IMapSetWorld* world);
IMapSetWorld* SGetMapSetWorld();

class SMapSet final : public IClientLogicModule {
public:
    // The newest map set alive is the one SGetMapSet answers (the core's
    // module in the client; a test's own object in tests).
    SMapSet();
    ~SMapSet() override;

    bool Init() override;
    void Shutdown() override;
    int OnMessage(const uint8_t* data, uint32_t length) override;
    void Reset() override;

    // Switching (the player set's map-enter message).
    void SwitchMap(uint16_t mapId, const SPoint3& pos, uint8_t instanceLv);
    SMap* GetCurMap() const;
    SMap* GetMovieMap() const;
    bool ReloadScripts();

    // The cut-scene system's map slot.
    void AcquireMapSlot(int32_t mapId);
    void ReleaseMapSlot();

    // Link graph.
    void BuildExits();
    bool FindExitToCity(const SMapPos& from, int32_t* curMapId, SPoint3* out) const;
    bool FindRouteExit(const SMapPos& from, int32_t target, SPoint3* out) const;
    bool CanReach(int32_t map, int32_t target, std::set<int32_t>* visited) const;
    void CollectInstanceMaps(int32_t mapId, std::set<int32_t>* out) const;
    bool GetEntryPoint(int32_t mapId, SMapPos* out) const;
    int32_t GetMapEnterMapId(int32_t mapId) const;
    std::string GetMapEnterDesc(int32_t mapId) const;

    // Scripted links and spawn points.
    void AddExtraTrapData(uint32_t mapId, int32_t sourceRow, int32_t destRow, const std::string& script);
    const std::vector<SExtraTrapLink>* FindExtraTrapData(uint32_t mapId) const;
    const SPoint3* FindNpcSpawnPos(int32_t npcTemplateId) const;

    // Coordinate conversions.
    int32_t TabCoord2MapCoordX(int32_t mapId, int32_t x) const;
    int32_t TabCoord2MapCoordY(int32_t mapId, int32_t y) const;
    int32_t MapCoordX2TabCoord(int32_t mapId, int32_t x) const;
    int32_t MapCoordY2TabCoord(int32_t mapId, int32_t y) const;
    int32_t MiniCoord2MapCoordX(int32_t mapId, int32_t x) const;
    int32_t MiniCoord2MapCoordY(int32_t mapId, int32_t y) const;
    int32_t MapCoordX2MiniCoord(int32_t mapId, int32_t x) const;
    int32_t MapCoordY2MiniCoord(int32_t mapId, int32_t y) const;
    int32_t TabCoord2MapCoordZ(int32_t mapId, int32_t x, int32_t y) const;

    // Map template queries.
    std::string GetMapName(int32_t mapId) const;
    std::string GetMapDesc(int32_t mapId) const;
    int32_t GetMapType(int32_t mapId) const;
    int32_t GetInstanceMinLv(int32_t mapId, int32_t level) const;
    int32_t GetFatigueCost(int32_t mapId, int32_t level) const;
    int32_t GetReqPlayerCount(int32_t mapId, int32_t level) const;
    int32_t GetRecommendLv(int32_t mapId, int32_t level) const;
    int32_t GetInstExtraGiftCost(int32_t mapId, int32_t level) const;
    // Null (Lua nil) when the map has no row.
    const char* GetMapItemRwdDesc(int32_t mapId, int32_t level) const;
    const char* GetMapRwdDesc(int32_t mapId, int32_t level) const;
    int32_t GetMapCondRefreshType(int32_t mapId, int32_t level) const;
    int32_t GetRecMinLv(int32_t mapId) const;
    int32_t GetRecMaxLv(int32_t mapId) const;
    int32_t GetTabPX(int32_t mapId, int32_t point) const;
    int32_t GetTabPY(int32_t mapId, int32_t point) const;
    std::string GetTabPDesc(int32_t mapId, int32_t point) const;

    // Instance-choice table queries (g = group id, k = sub-map index).
    std::string GetInstanceGroupName(int32_t g) const;
    std::string GetInstanceGroupDesc(int32_t g) const;
    std::string GetInstanceGroupImage(int32_t g) const;
    int32_t GetInstacneGroupMapNum(int32_t g) const;
    int32_t GetInstanceGroupMapSubId(int32_t g, int32_t k) const;
    int32_t GetInstanceGroupMapSubPosX(int32_t g, int32_t k) const;
    int32_t GetInstanceGroupMapSubPosY(int32_t g, int32_t k) const;
    int32_t GetInstanceGroupMapSubPriority(int32_t g, int32_t k) const;
    std::string GetInstanceGroupMapSubDesc(int32_t g, int32_t k) const;
    std::string GetInstanceGroupMapSubBossImage(int32_t g, int32_t k) const;
    std::string GetInstanceGroupMapSubBossMiniDisable(int32_t g, int32_t k) const;
    std::string GetInstanceGroupMapSubBossMiniEnable(int32_t g, int32_t k) const;
    std::string GetInstanceGroupMapSubPageName(int32_t g, int32_t k) const;
    std::string GetInstanceGroupMapSubFlag(int32_t g, int32_t k) const;
    bool IsInstanceGroupMapSubLvEnabled(int32_t g, int32_t k, int32_t level) const;
    int32_t GetInstanceGroupMapSubRwdItemCnt(int32_t g, int32_t k, int32_t level) const;
    // The four numbers of the drop-item text; false when there is no item.
    bool GetInstanceGroupMapSubRwdItemCode(int32_t g, int32_t k, int32_t item, int32_t level,
                                           int32_t code[4]) const;
    int32_t GetInstanceGroupMapSubRwdExp(int32_t g, int32_t k, int32_t level) const;
    int32_t GetInstSelId(int32_t mapId) const;
    int32_t GetInstanceChoiceGroup(int32_t mapId) const;

    // Per-map table queries (m = 1 .. 512, n = 1-based row).
    int32_t GetRevPosX(int32_t m, int32_t n) const;
    int32_t GetRevPosY(int32_t m, int32_t n) const;
    int32_t GetRevPosZ(int32_t m, int32_t n) const;
    int32_t GetTrapPosX(int32_t m, int32_t n) const;
    int32_t GetTrapPosY(int32_t m, int32_t n) const;
    int32_t GetTrapPosZ(int32_t m, int32_t n) const;
    int32_t GetTrapInstanceGroupId(int32_t m, int32_t n) const;
    int32_t GetTrapStyle(int32_t m, int32_t n) const;

    int32_t CurMapSlot = -1;
    int32_t PrevMapId = 0;
    int32_t MovieMapSlot = -1;
    int32_t BossMusicOn = 0;
    uint32_t MusicCheckTime = 0;
    // One entry per maptemplate.txt row (map id m at m - 1): target map id ->
    // exit point.
    std::vector<std::map<int32_t, SPoint3>> Exits;
    std::map<uint32_t, std::vector<SExtraTrapLink>> ExtraTrapData;
    std::map<int32_t, SMapEntry> EntryPoints;
    std::map<int32_t, SPoint3> NpcSpawnPoints;

    // One run of the 50 ms tick at the millisecond time `now`.
    void Tick(uint32_t now);
    // 1 in a client without "./fullres.ini" (it downloads its resources
    // while it runs), else 0; read by Init.
    int32_t ResourceMode = 1;

private:
    static void OnTick(void* context);
    // Step 3 of a switch (and Reset): raises RmvTabImage(0) for a live map,
    // releases it and gives its slot back.
    void LeaveCurrentMap();
    void ReleaseMovieMap();
    void PublishCurMap(SMap* map);
    // The map-enter handling after a switch.
    void OnMapEnter(int32_t previousMapId);
    bool RunMapScripts();

    // The obstacle files are read with the first switch of the run.
    bool m_bObstaclesLoaded = false;
};

// The map set alive (see the constructor); null when there is none.
SMapSet* SGetMapSet();
// The module factory the client wiring registers.
std::unique_ptr<IClientLogicModule> SMakeMapSet();
// The cut-scene system's slot calls on the running map set.
void SAcquireMapSlot(int32_t mapId);
void SReleaseMapSlot();
