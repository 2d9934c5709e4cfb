#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/fixed_math.h"
#include "core/client_modules.h"
#include "world/npc/npc_attr_param.h"
#include "world/npc/npc_combat.h"
#include "world/npc/npc_handle.h"
#include "world/npc/npc_id_map.h"

class SLogicPool;
class SMap;
struct SNpc;

// The NPC pool: 778 records, one of them the reserved own-player slot.
inline constexpr int32_t kNpcPoolSize = 778;
inline constexpr int32_t kNpcDisplaySlots = 10;
inline constexpr uint32_t kNpcSerialMax = 4999;
inline constexpr int32_t kHitRecordsPerPage = 512;

// Relation codes of SNpcSet::GetRelation.
inline constexpr int32_t kNpcRelationNeutral = 1;
inline constexpr int32_t kNpcRelationSame = 2;
inline constexpr int32_t kNpcRelationFriend = 4;
inline constexpr int32_t kNpcRelationEnemy = 8;
inline constexpr int32_t kNpcRelationTaskNpc = 16;

// A map position (SNpcSet::GetNpcAutoPathPos): map id, a word this
// operation does not touch, x, y, z.
struct SNpcMapPos {
    int32_t mapId = 0;
    int32_t untouched = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};

// ============================================================ npc_pool.cpp
// Creates the pool and sets the own-player slot aside; false when the
// reserved list cannot be prepared. Release destroys what is on the
// reserved list and frees the pool.
bool SInitNpcPool();
void SReleaseNpcPool();
// The core's NPC pool once created for SNpc records, else null.
SLogicPool* SGetNpcPool();
// The reserved own-player slot, -1 before the pool exists.
int32_t SGetOwnPlayerSlot();
// The record of a valid pool index (in range, allocated, id nonzero), else
// null.
SNpc* SGetNpc(int32_t index);
// The record of an allocated index whatever its id (null when absent).
SNpc* SGetNpcRecord(int32_t index);
// Takes the reserved slot back off / puts it back on the reserved list.
int32_t STakeReservedNpcSlot();
void SReturnReservedNpcSlot(int32_t index);
// The next serial: 1 .. 4999, then 1 again; never 0.
uint32_t SNextNpcSerial();
// Sets the counter so that the next serial issued follows `last` (tests).
void SSetNpcSerialCounter(uint32_t last);

// The NPC set module: owns the world objects in view, routes server
// messages 25 to 85, creates, places, destroys and ticks them.
class SNpcSet final : public IClientLogicModule {
public:
    using IdMap = SNpcIdMap;

    // ---------------------------------------------------------------- fields
    IdMap m_ids;
    IdMap::iterator m_tickCursor;
    uint32_t m_nFrame = 0;
    IdMap m_roles;
    IdMap::iterator m_roleCursor;
    IdMap::iterator m_refreshCursor;
    int32_t m_nDescNpc = -1;
    int32_t m_nPreviewNpc = -1;
    int32_t m_nDisplay[kNpcDisplaySlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    uint32_t m_nLastInfoRequest = 0;
    SNpcAttrParam m_modParam;
    SNpcAttrParam m_compParam;
    // The hit-record pool: pages of 512 records, grown up to a cap.
    std::vector<std::unique_ptr<SHitRecord[]>> m_hitPages;
    std::vector<SHitRecord*> m_hitFree;
    int32_t m_bHitPoolReady = 0;
    int32_t m_nHitPageCap = 0;
    uint32_t m_nBossId = 0;
    int32_t m_bVisibleForAll = 1;
    int32_t m_bMiniRefresh = 0;
    int32_t m_bSecondPending = 0;
    int32_t m_bTaskMarksChanged = 0;
    // Pool slots of the model-preview object and of the cash shop's model
    // and try-on model objects, -1 none.
    int32_t m_nModelNpc = -1;
    int32_t m_nIBModelNpc = -1;
    int32_t m_nIBTryModelNpc = -1;
    // Bare scene objects lent to the scripts and not given back yet.
    std::set<uint32_t> m_scriptHandles;
    // The objects created from a server message (26 and 27), by pool index
    // with the id each got then.
    std::map<int32_t, uint32_t> m_serverMade;

    // ================================================== npc_set.cpp: module
    SNpcSet();
    ~SNpcSet() override;
    SNpcSet(const SNpcSet&) = delete;
    SNpcSet& operator=(const SNpcSet&) = delete;

    bool Init() override;
    void Shutdown() override;
    void Reset() override;

    // Slots and creation.
    int32_t AllocSlot(int32_t reserved, uint32_t* serial);
    void FreeSlot(int32_t index, int32_t reserved);
    int32_t CreateNpcObject(uint32_t id, int32_t templateId, int32_t level, int32_t variant, int32_t reserved,
                            int32_t modelOption);
    bool AddNpcToMap(int32_t mapIndex, int32_t index, const SPoint3& pos);
    int32_t CreateNpcInMap(int32_t mapIndex, int32_t templateId, int32_t level, const SPoint3& pos, uint32_t id,
                           int32_t modelOption);
    // CreateNpcInMap with the object's placement state (1 for an object of
    // a server message, kNpcPlacedByServer), set before the map takes it in,
    // as the map asks for it there.
    int32_t CreatePlacedNpcInMap(int32_t mapIndex, int32_t templateId, int32_t level, const SPoint3& pos,
                                 uint32_t id, int32_t modelOption, int32_t placement);
    // 1 for an object this set created from a server message, whose model
    // the map leaves where it is when it takes the object in (the library's
    // model event places it once the model is ready, SOnNpcModelEvent); 0
    // for any other object.
    int32_t GetPlacementState(int32_t index) const;
    // Removal.
    void DetachNpc(int32_t index);
    void DestroyNpc(int32_t index);
    void DestroyAllButSelf();
    void RmvGroup(const char* name);
    // Lookups.
    int32_t FindNpcIndex(uint32_t id) const;
    SNpc* FindNpcByID(uint32_t id) const;
    SNpc* FindNpcByTemplateId(int32_t templateId) const;
    SNpc* FindNpcBySpawnRow(int32_t spawnRow) const;
    int32_t FindNpcIndexByName(const char* name) const;
    SNpc* FindNpcByName(const char* name) const;
    SNpc* FindNpcBySpawnName(const char* name) const;
    int32_t FindPlayerNpcIndex(uint32_t roleId) const;
    SNpc* FindPlayerNpc(uint32_t roleId) const;
    SNpc* FindNpcByFunctionType(int32_t mask) const;
    SNpc* FindBestFunctionNpc() const;
    SNpc* FindNpcInWorldOf(const SNpc* npc, uint32_t id) const;
    void BeginNpcIteration();
    SNpc* NextNpc();
    uint64_t GetDistSq(int32_t index, const SNpc* npc) const;
    // Hit records.
    SHitRecord* TakeHitRecord();
    void GiveHitRecord(SHitRecord* record);
    bool PrepareHitPool(int32_t maxPages);
    // Ticks.
    void Tick25();
    void Tick200();
    // Preview records handed to the scripts cleared.
    SNpcAttrParam* GetModParam();
    SNpcAttrParam* GetCompParam();

    // ============================================ npc_set_msg.cpp: messages
    int OnMessage(const uint8_t* data, uint32_t length) override;
    void OnOwnAvatarEnter(const uint8_t* msg, uint32_t length);  // 25
    void OnNpcEnterView(const uint8_t* msg, uint32_t length);    // 26
    void OnSpawnEnterView(const uint8_t* msg, uint32_t length);  // 27
    void OnPlayerDetails(const uint8_t* msg, uint32_t length);   // 30
    void OnNpcLeaveView(const uint8_t* msg, uint32_t length);    // 31
    void OnMiniStunValues(const uint8_t* msg, uint32_t length);  // 37
    void OnSkillDisplacement(const uint8_t* msg, uint32_t length);  // 57
    void OnAttachRelease(const uint8_t* msg, uint32_t length);   // 61, 62
    void OnMarkerModel(const uint8_t* msg, uint32_t length);     // 69
    void OnHeading(const uint8_t* msg, uint32_t length);         // 73, 74, 75
    void OnKind(const uint8_t* msg, uint32_t length);            // 78
    void OnLevel(const uint8_t* msg, uint32_t length);           // 85
    // A message whose handler comes with a later change: dropped, logged
    // once per id.
    void DropUnhandled(uint8_t id);
    // The movie role named by a spawn row takes over an object entering the
    // view (level set when `level` is given); null when the movie has no
    // such role.
    SNpc* TakeOverMovieRole(const std::string& roleName, uint32_t id, SMap* map, const SPoint3& pos,
                            const int32_t* level, int32_t effectFlag);

    // ====================================== npc_set_services.cpp: services
    int32_t GetRelation(int32_t indexA, int32_t indexB) const;
    int32_t GetNpcRelationMask(int32_t indexA, int32_t indexB) const;
    bool FitSpawnPos(const SPoint3& wanted, int32_t templateId, int32_t mapIndex, const SPoint3& origin,
                     SPoint3* out) const;
    std::string GetNpcName(int32_t templateId) const;
    int32_t GetNpcDlgId(int32_t templateId) const;
    int32_t IsNpcAutoLsVisible(int32_t templateId) const;
    int32_t IsNpcCate(int32_t templateId, int32_t category) const;
    // The image getters answer null for a template without a row.
    const char* GetNpcUserTabFlagImage(int32_t templateId) const;
    int32_t GetNpcUserTabFlagX(int32_t templateId) const;
    int32_t GetNpcUserTabFlagY(int32_t templateId) const;
    const char* GetNpcUserTabClickFlagImag(int32_t templateId) const;
    int32_t GetNpcUserTabClickFlagX(int32_t templateId) const;
    int32_t GetNpcUserTabClickFlagY(int32_t templateId) const;
    bool GetNpcAutoPathPos(int32_t templateId, SNpcMapPos* out) const;
    int32_t GetNpcMapId(int32_t templateId) const;
    SNpc* GetDescNpc(int32_t templateId);
    void ProcessNpcDesc(uint32_t id, const char* text);
    SNpc* CreateLocalNpc(int32_t slot, int32_t templateId);
    // The same for an index held elsewhere (the preview NPC's, say): the
    // NPC at *held is reused, or a new one's index is stored there.
    SNpc* CreateLocalNpcAt(int32_t* held, int32_t templateId);
    void SetMovieHide(int32_t flag);
    void VisibleForAllPlayer(int32_t flag);
    void SetBoss(SNpc* npc);
    void ClearBoss(SNpc* npc);
    bool RequestNpcInfo(uint32_t id);
    // Looks on user-interface models: `handle` is the model's graphics
    // object.
    void SwitchRPByPlayerID(uint32_t roleId, int32_t handle);
    void SwitchRPByPlayerName(int32_t handle, const char* name);
    void SwitchRPByNpc(SNpc* npc, int32_t handle);
    void ApplyLookToModel(int32_t profession, int32_t handle, const int32_t parts[24], int32_t hairColor);
    bool ReloadScripts();
    // A bare mesh object for a UI view: its handle, remembered until it is
    // abandoned; 4294967295 without the graphics object (or when it fails).
    uint32_t RequireRPID();
    // Destroys a handle that RequireRPID lent and that was not abandoned
    // yet; any other number is left alone.
    void AbandonRPID(uint32_t handle);
};

// The newest NPC set alive (the core's), or null.
SNpcSet* SGetNpcSet();
// The module container's factory for the NPC set.
std::unique_ptr<IClientLogicModule> SMakeNpcSet();

// ================================================== npc_set_services.cpp
bool SIsCurMapSpecialType();
