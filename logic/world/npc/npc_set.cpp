/*
 * Keeps the world objects in view as a map from object id to pool index (m_ids), plus a second map
 * from avatar role id to index (m_roles) and a record of which indices were made from a server
 * message. Creating an object allocates a pool slot and a serial, initialises the record from a
 * template, and places it on a map; only after the map accepts it does it enter m_ids. Destroying
 * an object detaches it from the map and both id maps, clears the record and frees its slot. Init
 * must run before anything else: it registers a 25 ms tick and a 200 ms tick with the frame
 * scheduler, sets up two spare records and prepares the capped hit-record pool.
 */
#include "world/npc/npc_set.h"

#include <climits>
#include <cstring>

#include "config/cfg_list.h"
#include "config/npc_tables.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/frame_scheduler.h"
#include "core/logic_pools.h"
#include "core/lua_event.h"
#include "map/map.h"
#include "map/map_set.h"
#include "map/map_world.h"
#include "platform/graphics/graphic.h"
#include "player/player_set.h"
#include "world/npc/npc.h"
#include "world/ports.h"

namespace {

// Frame-scheduler groups of the two ticks (25 ms and 200 ms) and the
// statistics probe they are measured under.
constexpr int32_t kTick25Group = 1;
constexpr int32_t kTick200Group = 5;
constexpr int32_t kTickProbe = 3;
// Objects refreshed round robin per 25 ms tick.
constexpr int32_t kRefreshPerTick = 8;
// The hit records are bounded: a server that keeps sending results that
// never reach their hit point must not grow the pool without end.
constexpr int32_t kHitPoolMaxPages = 16;
// The function-NPC search radius, squared (3,000 units).
constexpr uint64_t kFunctionNpcRangeSq = 9000000;
// Function-type bits scored by FindBestFunctionNpc: an NPC with the first scores above one that
// has only the second.
constexpr int32_t kFunctionBest = 0x100;
constexpr int32_t kFunctionGood = 0x200 | 0x1000;
// An action kind that excludes an NPC from FindBestFunctionNpc.
constexpr int32_t kActionDeath = 5;
// The category that DestroyNpc checks before it tells the scripts and turns the plant effect off.
constexpr int32_t kCategoryPlant = 9;

// Set by the constructor and cleared by a destructor only while it still points at that set, so it
// always names the newest set alive.
SNpcSet* g_npcSet = nullptr;

// CreateNpcObject rejects any template id above this row count.
int32_t NpcTemplateRows()
{
    return SCfgGetRowCount(SGetNpcTemplateTable());
}

// The index >= 0 test keeps -1, which SGetOwnPlayerSlot returns before the pool exists, from
// matching an unused index.
bool IsOwnSlot(int32_t index)
{
    return index >= 0 && index == SGetOwnPlayerSlot();
}

// Scheduler trampolines: the context is the `this` that Init registered.
void OnTick25(void* context) { static_cast<SNpcSet*>(context)->Tick25(); }
void OnTick200(void* context) { static_cast<SNpcSet*>(context)->Tick200(); }

} // namespace

// The cursors start at end() of the empty maps, so they are valid before Init positions them.
SNpcSet::SNpcSet() : m_tickCursor(m_ids.end()), m_roleCursor(m_roles.end()), m_refreshCursor(m_ids.end())
{
    g_npcSet = this;
}

SNpcSet::~SNpcSet()
{
    if (g_npcSet == this)
        g_npcSet = nullptr;
}

SNpcSet* SGetNpcSet() { return g_npcSet; }

std::unique_ptr<IClientLogicModule> SMakeNpcSet() { return std::make_unique<SNpcSet>(); }

// ---------------------------------------------------------------- module

bool SNpcSet::Init()
{
    // The order matters: the script environment must exist, the Lua global is published before the
    // scripts are reloaded, and the ticks are registered only after both steps succeed.
    SClientCore* core = SGetClientCore();
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    if (!SSetLuaGlobalObject("NpcSet", this, "SNpcSet"))
        return false;
    if (!ReloadScripts())
        return false;
    // Register must answer exactly 1 for each group.
    if (core->GetScheduler().Register(kTick25Group, OnTick25, this) != 1 ||
        core->GetScheduler().Register(kTick200Group, OnTick200, this) != 1)
        return false;
    m_tickCursor = m_ids.begin();
    m_nFrame = 0;
    uint32_t serial = 0;
    // The description and preview records come from the general pool and take their serial as
    // their id. They are never entered into m_ids, so lookups and the id loop of Tick25 skip them.
    m_nDescNpc = AllocSlot(0, &serial);
    if (SNpc* desc = SGetNpcRecord(m_nDescNpc))
        desc->Init(m_nDescNpc, serial);
    m_nPreviewNpc = AllocSlot(0, &serial);
    if (SNpc* preview = SGetNpcRecord(m_nPreviewNpc))
        preview->Init(m_nPreviewNpc, serial);
    // -1 marks an empty display slot; SGetNpc returns null for it.
    for (int32_t& slot : m_nDisplay)
        slot = -1;
    m_refreshCursor = m_ids.begin();
    m_nBossId = 0;
    m_bMiniRefresh = 0;
    m_bVisibleForAll = 1;
    // The library asks, through this callback, for models it must place
    // again (after a scene switch, say).
    if (IGraphic* graphic = SGetGraphic())
        graphic->SetModelEventCallback(SOnNpcModelEvent);
    // PrepareHitPool refuses a second call, so Init can succeed only once for each set.
    if (!PrepareHitPool(kHitPoolMaxPages))
        return false;
    m_roleCursor = m_roles.begin();
    return true;
}

void SNpcSet::Shutdown()
{
    if (IGraphic* graphic = SGetGraphic())
        graphic->SetModelEventCallback(nullptr);
    // The member cursor is moved past an entry before DestroyNpc erases that entry.
    // DestroyAllButSelf, RmvGroup and Tick25 follow the same pattern.
    m_tickCursor = m_ids.begin();
    while (m_tickCursor != m_ids.end()) {
        const int32_t index = m_tickCursor->second;
        ++m_tickCursor;
        DestroyNpc(index);
    }
    m_ids.clear();
    m_roles.clear();
    m_tickCursor = m_refreshCursor = m_ids.end();
    m_roleCursor = m_roles.end();
    // The spare records are not in m_ids, so they are cleared and returned to the general pool
    // here, one by one.
    for (int32_t* spare : {&m_nDescNpc, &m_nPreviewNpc}) {
        if (SNpc* npc = SGetNpcRecord(*spare)) {
            npc->Clear();
            FreeSlot(*spare, 0);
        }
        *spare = -1;
    }
}

void SNpcSet::Reset() {}

// ---------------------------------------------------------------- slots and creation

int32_t SNpcSet::AllocSlot(int32_t reserved, uint32_t* serial)
{
    int32_t index = -1;
    // A nonzero `reserved` takes the own-player slot off the reserved list; otherwise a fresh SNpc
    // comes from the general pool.
    if (reserved != 0) {
        index = STakeReservedNpcSlot();
    } else if (SNpc* npc = g_NpcPool.New<SNpc>()) {
        index = g_NpcPool.IndexOf(npc);
    }
    if (index < 0)
        return -1;
    // A serial is drawn on every successful allocation, even when the caller passes no place to
    // store it.
    const uint32_t next = SNextNpcSerial();
    if (serial != nullptr)
        *serial = next;
    return index;
}

void SNpcSet::FreeSlot(int32_t index, int32_t reserved)
{
    // The own-player slot never goes back to the general pool, even when `reserved` is 0.
    if (reserved != 0)
        SReturnReservedNpcSlot(index);
    else if (!IsOwnSlot(index))
        g_NpcPool.DeleteIndex(index);
}

int32_t SNpcSet::CreateNpcObject(uint32_t id, int32_t templateId, int32_t level, int32_t variant, int32_t reserved,
                                 int32_t modelOption)
{
    // Only the upper bound is checked here. With 100 rows, 100 passes and 101 is rejected;
    // CreatePlacedNpcInMap rejects ids below 1.
    if (templateId > NpcTemplateRows())
        return -1;
    uint32_t serial = 0;
    const int32_t index = AllocSlot(reserved, &serial);
    SNpc* npc = SGetNpcRecord(index);
    if (npc == nullptr)
        return -1;
    // An id of 0 means the serial becomes the id. If Init or SetTemplate fails, the record is
    // cleared and the slot is returned to where it came from.
    if (npc->Init(index, id != 0 ? id : serial) != 1 ||
        !npc->SetTemplate(level, templateId, variant, 1, modelOption, 1)) {
        npc->Clear();
        FreeSlot(index, reserved);
        return -1;
    }
    return index;
}

bool SNpcSet::AddNpcToMap(int32_t mapIndex, int32_t index, const SPoint3& pos)
{
    SNpc* npc = SGetNpc(index);
    SMap* map = SGetMapInSlot(mapIndex);
    // The preconditions: a live object, a loaded map (nonzero MapId), an object on no map yet, and
    // an id not already in view. This keeps each id mapped to exactly one index.
    if (npc == nullptr || map == nullptr || map->MapId == 0 || npc->m_nMapIndex >= 0 || m_ids.count(npc->m_nId) != 0)
        return false;
    if (!map->AddNpc(pos, index))
        return false;
    m_ids.emplace(npc->m_nId, index);
    return true;
}

int32_t SNpcSet::CreateNpcInMap(int32_t mapIndex, int32_t templateId, int32_t level, const SPoint3& pos, uint32_t id,
                                int32_t modelOption)
{
    return CreatePlacedNpcInMap(mapIndex, templateId, level, pos, id, modelOption, 0);
}

int32_t SNpcSet::CreatePlacedNpcInMap(int32_t mapIndex, int32_t templateId, int32_t level, const SPoint3& pos,
                                      uint32_t id, int32_t modelOption, int32_t placement)
{
    SMap* map = SGetMapInSlot(mapIndex);
    if (map == nullptr || map->MapId == 0 || templateId < 1)
        return -1;
    // The map's InstanceLv is passed as the variant.
    const int32_t index = CreateNpcObject(id, templateId, level, map->InstanceLv, 0, modelOption);
    if (index < 0)
        return -1;
    // The placement is recorded before AddNpcToMap because the map reads GetPlacementState while
    // it takes the object in. The erase drops any entry left by an earlier user of the same index.
    if (placement == kNpcPlacedByServer)
        m_serverMade[index] = SGetNpc(index)->m_nId;
    else
        m_serverMade.erase(index);
    if (!AddNpcToMap(mapIndex, index, pos)) {
        // DestroyNpc also erases the m_serverMade entry written just above.
        DestroyNpc(index);
        return -1;
    }
    SNpc* npc = SGetNpc(index);
    // The spawn position is stored after placement, and the group is emptied; RmvGroup selects
    // objects by this group.
    npc->m_spawnPos = pos;
    npc->m_strSpawnGroup.clear();
    return index;
}

int32_t SNpcSet::GetPlacementState(int32_t index) const
{
    const auto it = m_serverMade.find(index);
    const SNpc* npc = SGetNpc(index);
    // The id guards against a record that was cleared and used again
    // without this set destroying it.
    return it != m_serverMade.end() && npc != nullptr && npc->m_nId == it->second ? 1 : 0;
}

// ---------------------------------------------------------------- removal

void SNpcSet::DetachNpc(int32_t index)
{
    SNpc* npc = SGetNpc(index);
    if (npc == nullptr)
        return;
    // The map is read before LeaveMap, which can change m_nMapIndex. The loop stops after three
    // rounds even if the record still names a map.
    for (int32_t n = 0; n < 3 && npc->m_nMapIndex >= 0; ++n) {
        SMap* map = SGetMapInSlot(npc->m_nMapIndex);
        npc->LeaveMap();
        if (map != nullptr)
            map->RemoveNpcFromGrid(index);
    }
    // Only the entry that names this record: a movie role or a display NPC
    // may carry an id that another object holds in view. Cursors standing on
    // an erased entry go on at the next id by themselves.
    auto it = m_ids.find(npc->m_nId);
    if (it != m_ids.end() && it->second == index)
        m_ids.erase(it);
    // Only avatars with a nonzero role id are in m_roles, and an entry is erased only if it points
    // at this index.
    if (npc->m_nKind == kNpcKindAvatar && npc->m_nRoleId != 0) {
        auto role = m_roles.find(npc->m_nRoleId);
        if (role != m_roles.end() && role->second == index)
            m_roles.erase(role);
    }
}

void SNpcSet::DestroyNpc(int32_t index)
{
    SNpc* npc = SGetNpc(index);
    if (npc == nullptr)
        return;
    // The scripts get the object's id and 0, and the plant effect is turned off, while the record
    // still holds its id.
    if (npc->IsCate(kCategoryPlant) != 0) {
        // The scripts key their tab-map entries by the object's id.
        SRaiseLuaEvent("OnPlayerEvent", "UpdateNpcByTabMap", {npc->m_nId, int32_t{0}});
        npc->SetPlantEffect(0);
    }
    // DetachNpc reads the id, role id and map index, so it runs before Clear.
    DetachNpc(index);
    m_serverMade.erase(index);
    npc->Clear();
    // The own avatar's record always goes back to the reserved slot, never
    // to the general pool.
    FreeSlot(index, IsOwnSlot(index) ? 1 : 0);
}

void SNpcSet::DestroyAllButSelf()
{
    // The own slot is spared only while SGetMe returns an object; otherwise the own avatar is
    // destroyed too.
    const bool keepSelf = SGetMe() != nullptr;
    m_tickCursor = m_ids.begin();
    while (m_tickCursor != m_ids.end()) {
        const int32_t index = m_tickCursor->second;
        ++m_tickCursor;
        if (keepSelf && IsOwnSlot(index))
            continue;
        DestroyNpc(index);
    }
}

void SNpcSet::RmvGroup(const char* name)
{
    // A null name does nothing. Otherwise every object whose spawn group equals the name exactly
    // is destroyed.
    if (name == nullptr)
        return;
    m_tickCursor = m_ids.begin();
    while (m_tickCursor != m_ids.end()) {
        const int32_t index = m_tickCursor->second;
        ++m_tickCursor;
        const SNpc* npc = SGetNpc(index);
        if (npc != nullptr && npc->m_strSpawnGroup == name)
            DestroyNpc(index);
    }
}

// ---------------------------------------------------------------- lookups

int32_t SNpcSet::FindNpcIndex(uint32_t id) const
{
    // Id 0 is never in view.
    if (id == 0)
        return -1;
    const auto it = m_ids.find(id);
    return it != m_ids.end() ? it->second : -1;
}

SNpc* SNpcSet::FindNpcByID(uint32_t id) const
{
    if (id == 0)
        return nullptr;
    // The own avatar is checked first, so it is found by id whether or not m_ids holds it.
    SNpc* own = SGetNpc(SGetOwnPlayerSlot());
    if (own != nullptr && own->m_nId == id)
        return own;
    const auto it = m_ids.find(id);
    return it != m_ids.end() ? SGetNpc(it->second) : nullptr;
}

namespace {

// Returns the first match in m_ids iteration order, skipping indices whose record is invalid; null
// when nothing matches.
template <class Pred>
SNpc* FirstInView(const SNpcSet::IdMap& ids, Pred pred)
{
    for (const auto& [id, index] : ids) {
        SNpc* npc = SGetNpc(index);
        if (npc != nullptr && pred(*npc))
            return npc;
    }
    return nullptr;
}

} // namespace

SNpc* SNpcSet::FindNpcByTemplateId(int32_t templateId) const
{
    return FirstInView(m_ids, [&](const SNpc& npc) { return npc.m_nTemplateId == templateId; });
}

SNpc* SNpcSet::FindNpcBySpawnRow(int32_t spawnRow) const
{
    return FirstInView(m_ids, [&](const SNpc& npc) {
        // Avatars are excluded, so only the spawn-row sync value of non-avatar objects is
        // compared.
        return npc.m_nKind != kNpcKindAvatar && npc.m_nSync[kSyncSpawnRow] == spawnRow;
    });
}

int32_t SNpcSet::FindNpcIndexByName(const char* name) const
{
    const SNpc* npc = FindNpcByName(name);
    return npc != nullptr ? npc->m_nIndex : -1;
}

SNpc* SNpcSet::FindNpcByName(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // The comparison stops at kNpcNameLen characters.
    return FirstInView(m_ids, [&](const SNpc& npc) { return std::strncmp(npc.m_szName, name, kNpcNameLen) == 0; });
}

SNpc* SNpcSet::FindNpcBySpawnName(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    return FirstInView(m_ids, [&](const SNpc& npc) {
        // Only non-avatar objects placed on a map take part.
        return npc.m_nKind != kNpcKindAvatar && npc.m_nMapIndex >= 0 && npc.GetMovieRoleName() == name;
    });
}

int32_t SNpcSet::FindPlayerNpcIndex(uint32_t roleId) const
{
    const auto it = m_roles.find(roleId);
    return it != m_roles.end() ? it->second : -1;
}

SNpc* SNpcSet::FindPlayerNpc(uint32_t roleId) const
{
    // An unknown role id gives -1, for which SGetNpc returns null.
    return SGetNpc(FindPlayerNpcIndex(roleId));
}

SNpc* SNpcSet::FindNpcByFunctionType(int32_t mask) const
{
    return FirstInView(m_ids, [&](const SNpc& npc) { return (npc.GetFunctionType() & mask) != 0; });
}

SNpc* SNpcSet::FindBestFunctionNpc() const
{
    const int32_t ownIndex = SGetOwnPlayerSlot();
    // Without the own avatar there is nothing to measure the range from.
    if (SGetNpc(ownIndex) == nullptr)
        return nullptr;
    SNpc* best = nullptr;
    int32_t bestScore = -1;
    for (const auto& [id, index] : m_ids) {
        SNpc* npc = SGetNpc(index);
        // Skipped: non-plain kinds, the death action, the dead state flag, and anything out of
        // range. A different map counts as out of range because GetDistSq then returns INT64_MAX.
        if (npc == nullptr || npc->m_nKind != kNpcKindPlain || npc->m_action.GetKind() == kActionDeath ||
            (npc->m_nSync[kSyncStateFlags] & kNpcStateDead) != 0 || GetDistSq(ownIndex, npc) > kFunctionNpcRangeSq)
            continue;
        const int32_t function = npc->GetFunctionType();
        // Scores are 1 for the best bit, 0 for only a good bit, and -1 for neither. Because the
        // test is strict, an NPC with neither bit is never chosen, and ties keep the first one
        // met. For example, a good NPC followed by a best one returns the best; two best ones
        // return the first.
        const int32_t score = (function & kFunctionBest) != 0 ? 1 : (function & kFunctionGood) != 0 ? 0 : -1;
        if (score > bestScore) {
            bestScore = score;
            best = npc;
        }
    }
    return best;
}

SNpc* SNpcSet::FindNpcInWorldOf(const SNpc* npc, uint32_t id) const
{
    if (npc == nullptr)
        return nullptr;
    // Movie roles are looked up through the movies port. The static flag lets SReportPortAbsent
    // keep state across calls when the port is missing.
    if (npc->m_bMovieRole != 0) {
        IWorldMoviesPort* movies = SGetMoviesPort();
        if (movies == nullptr) {
            static bool reported = false;
            SReportPortAbsent("movies", &reported);
            return nullptr;
        }
        return movies->FindRoleNpcById(id);
    }
    return FindNpcByID(id);
}

void SNpcSet::BeginNpcIteration() { m_roleCursor = m_roles.begin(); }

// Stops at the end or at an invalid record without advancing, so it keeps returning null until
// BeginNpcIteration runs again.
SNpc* SNpcSet::NextNpc()
{
    if (m_roleCursor == m_roles.end())
        return nullptr;
    SNpc* npc = SGetNpc(m_roleCursor->second);
    if (npc == nullptr)
        return nullptr;
    ++m_roleCursor;
    return npc;
}

uint64_t SNpcSet::GetDistSq(int32_t index, const SNpc* npc) const
{
    const SNpc* from = SGetNpc(index);
    // An invalid source gives 0.
    if (from == nullptr)
        return 0;
    if (npc == nullptr || from->m_nMapIndex != npc->m_nMapIndex)
        return static_cast<uint64_t>(INT64_MAX);
    // 64-bit arithmetic keeps the squares of int32 differences from overflowing. For example, dx
    // 3000, dy 0, dz 0 gives 9,000,000, which equals the function-NPC limit and is still accepted.
    const int64_t dx = int64_t{from->m_pos.x} - npc->m_pos.x;
    const int64_t dy = int64_t{from->m_pos.y} - npc->m_pos.y;
    const int64_t dz = int64_t{from->m_pos.z} - npc->m_pos.z;
    return static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy) + static_cast<uint64_t>(dz * dz);
}

// ---------------------------------------------------------------- hit records

bool SNpcSet::PrepareHitPool(int32_t maxPages)
{
    // Fails for a second call and for a cap below one page.
    if (m_bHitPoolReady != 0 || maxPages < 1)
        return false;
    m_bHitPoolReady = 1;
    m_nHitPageCap = maxPages;
    return true;
}

SHitRecord* SNpcSet::TakeHitRecord()
{
    if (m_bHitPoolReady == 0)
        return nullptr;
    // The pool grows by one page of kHitRecordsPerPage records only when no free record is left,
    // up to the cap. With 16 pages that is 8,192 records; after that the answer is null.
    if (m_hitFree.empty()) {
        if (static_cast<int32_t>(m_hitPages.size()) >= m_nHitPageCap)
            return nullptr;
        m_hitPages.push_back(std::make_unique<SHitRecord[]>(kHitRecordsPerPage));
        SHitRecord* page = m_hitPages.back().get();
        m_hitFree.reserve(m_hitFree.size() + kHitRecordsPerPage);
        // Pushed in reverse so that popping from the back hands out page[0] first.
        for (int32_t n = kHitRecordsPerPage - 1; n >= 0; --n)
            m_hitFree.push_back(&page[n]);
    }
    SHitRecord* record = m_hitFree.back();
    m_hitFree.pop_back();
    *record = SHitRecord{};
    return record;
}

void SNpcSet::GiveHitRecord(SHitRecord* record)
{
    // The record goes back on the free list for reuse; null is ignored.
    if (record != nullptr)
        m_hitFree.push_back(record);
}

// ---------------------------------------------------------------- ticks

void SNpcSet::Tick25()
{
    // The probe measures this tick under the statistics group for as long as it is in scope.
    SFrameStatProbe probe(kTickProbe);
    ++m_nFrame;
    m_tickCursor = m_ids.begin();
    while (m_tickCursor != m_ids.end()) {
        const uint32_t id = m_tickCursor->first;
        const int32_t index = m_tickCursor->second;
        ++m_tickCursor;
        // Objects take turns by id parity: each is handled every 50 ms.
        if ((id & 1) != (m_nFrame & 1))
            continue;
        SNpc* npc = SGetNpc(index);
        if (npc == nullptr)
            continue;
        // Movie roles are not ticked here, but any object flagged for destruction is destroyed,
        // including one that set the flag during its own Tick.
        if (npc->m_bMovieRole == 0)
            npc->Tick();
        if (npc->m_nDestroy != 0)
            DestroyNpc(index);
    }
    // Display slots are ticked every 25 ms, whatever their id parity.
    for (int32_t slot : m_nDisplay) {
        if (SNpc* npc = SGetNpc(slot))
            npc->Tick();
    }
    if (m_ids.empty())
        return;
    // The cursor can stand at end() on the first run or after erasures.
    if (m_refreshCursor == m_ids.end())
        m_refreshCursor = m_ids.begin();
    // Compared by key: the refresh may remove the entry it started from.
    const uint32_t startId = m_refreshCursor->first;
    // At most kRefreshPerTick objects per tick, stopping early when the cursor wraps back to the
    // start id. With ids 10, 11 and 12 and the cursor on 10, it refreshes 10, 11 and 12, then
    // stops on 10: three refreshes. A refresh can empty the map, which is why the emptiness and
    // end() checks repeat.
    for (int32_t n = 0; n < kRefreshPerTick && !m_ids.empty(); ++n) {
        const int32_t index = m_refreshCursor->second;
        if (++m_refreshCursor == m_ids.end())
            m_refreshCursor = m_ids.begin();
        if (SNpc* npc = SGetNpc(index))
            npc->NotifyCommonUpdate();
        if (m_ids.empty())
            break;
        if (m_refreshCursor == m_ids.end())
            m_refreshCursor = m_ids.begin();
        if (m_refreshCursor->first == startId)
            break;
    }
}

void SNpcSet::Tick200()
{
    SFrameStatProbe probe(kTickProbe);
    // Every object in view gets its head info updated on each 200 ms tick.
    m_tickCursor = m_ids.begin();
    while (m_tickCursor != m_ids.end()) {
        const int32_t index = m_tickCursor->second;
        ++m_tickCursor;
        if (SNpc* npc = SGetNpc(index))
            npc->UpdateHeadInfo();
    }
    // Raised at most once per 200 ms, however many times the flag was set in between.
    if (m_bMiniRefresh != 0) {
        SRaiseLuaEvent("OnMapEvent", "MiniNeedRefresh");
        m_bMiniRefresh = 0;
    }
    m_bSecondPending = 0;
}

SNpcAttrParam* SNpcSet::GetModParam()
{
    // Both getters clear one shared member before returning it, so each call wipes whatever the
    // previous caller wrote there.
    m_modParam.Clear();
    return &m_modParam;
}

SNpcAttrParam* SNpcSet::GetCompParam()
{
    m_compParam.Clear();
    return &m_compParam;
}
