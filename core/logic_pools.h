#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/obj_pool.h"
#include "base/zeroed_block.h"

class SOutput;

// The object pools of the game logic.
//
// Objects that come and go while the game runs (the local player, maps,
// items, dropped objects, missiles, NPCs, skills, statuses, pets, mounts,
// powers) live in fixed-capacity pools that are globals of the program and
// are addressed by their pool index; objects refer to each other by index.
//
// Life of a pool: empty (no storage) from program start; created with its
// capacity from the table below before the client core is initialised
// (the player pool by the client interface, the others by the global data
// set-up); freed by the client interface after the core is deleted, with a
// leak report for five of them first. The ground-object and missile pools
// are freed only at program end.

enum class ELogicPool : int32_t {
    Players,    // gPlayers: the local player
    Maps,       // gMaps
    Items,      // g_Items
    Objs,       // g_Objs: objects on the ground
    Missles,    // g_Missles
    MapCells,   // g_MapCells: grid cells of the loaded maps
    Npcs,       // g_NpcPool: NPCs, monsters and players' avatars
    Skills,     // g_SkillPool
    Statuses,   // g_StatusPool: statuses on characters
    Creatures,  // g_CreaturePool: pets
    Rides,      // g_RidePool: mounts
    Powers,     // g_PowerPool: power records
};

inline constexpr int32_t kLogicPoolCount = 12;

struct SLogicPoolInfo {
    ELogicPool id;
    const char* name;       // the global's name
    int32_t capacity;       // objects; fixed
    const char* leakText;   // start of its leak line; null: not in the report
    bool freedByInterface;  // false: stays until program end
};

// Every pool, in ELogicPool order (kLogicPoolTable[i].id == i).
extern const SLogicPoolInfo kLogicPoolTable[kLogicPoolCount];

// One pool: an SObjPool of one object type with its capacity value beside
// it. New/Delete construct and destroy objects in place. Taking and giving
// back objects is lock-free and may come from any thread; Create and Free
// run on the thread that runs the logic while nobody else uses the pool.
class SLogicPool {
public:
    explicit SLogicPool(ELogicPool id) : m_id(id) {}
    // At program end: frees the storage of whatever is still allocated
    // without running those objects' destructors (what they would touch may
    // be gone by then). Free first to have them destroyed.
    ~SLogicPool() = default;
    SLogicPool(const SLogicPool&) = delete;
    SLogicPool& operator=(const SLogicPool&) = delete;

    const SLogicPoolInfo& Info() const { return kLogicPoolTable[static_cast<int32_t>(m_id)]; }

    // Creates the pool for objects of type T with the table's capacity, or
    // with `capacity` when it is above 0. 1 on success; 0 when it exists
    // already, T needs more than 16-byte alignment, or the tables cannot be
    // allocated.
    template <class T>
    int Create(int32_t capacity = 0)
    {
        static_assert(!std::is_array_v<T>, "pool objects are single objects");
        if (alignof(T) > SObjPool::kAlign)
            return 0;
        return CreateRaw(static_cast<int32_t>(sizeof(T)), TypeTag<T>(), &DestroyAs<T>,
                         capacity > 0 ? capacity : Info().capacity);
    }
    bool IsCreated() const { return m_pool.has_value(); }

    // A new object built from args, or null when the pool is full, not
    // created, or made for another type.
    template <class T, class... Args>
    T* New(Args&&... args)
    {
        if (m_pType != TypeTag<T>())
            return nullptr;
        const int32_t index = TakeIndex();
        if (index < 0)
            return nullptr;
        T* obj = ::new (m_pool->Get(index)) T(std::forward<Args>(args)...);
        MarkLive(index);
        return obj;
    }

    // Destroys an object of this pool and gives its index back. 1 when done;
    // 0 for null, an object not live in this pool (freed twice, or from
    // elsewhere), or a pool made for another type.
    template <class T>
    int Delete(T* obj)
    {
        if (m_pType != TypeTag<T>())
            return 0;
        return DeleteIndex(IndexOf(obj));
    }
    // The same by index.
    int DeleteIndex(int32_t index);

    // The live object at index, or null (out of range, free, not created,
    // or made for another type).
    template <class T>
    T* Get(int32_t index) const
    {
        if (m_pType != TypeTag<T>())
            return nullptr;
        return static_cast<T*>(GetLive(index));
    }
    // The index of an object of this pool (live or not); -1 for null and for
    // an object of another pool. (Like SObjPool::Free, it reads the pool
    // header in front of obj: a pointer that no pool handed out is the
    // caller's error.)
    int32_t IndexOf(const void* obj) const;

    // Objects allocated now.
    int32_t GetLiveCount() const;
    // The companion capacity value: the bound of valid indices while the
    // pool exists (the capacity it was created with), 0 before it is
    // created and after it is freed.
    int32_t GetCapacity() const { return m_nCapacity; }

    // Destroys every object still allocated, frees the storage and clears
    // the capacity value. The pool can be created again.
    void Free();

private:
    using DestroyFn = void (*)(void*);

    template <class T>
    static const void* TypeTag()
    {
        static const char tag = 0;
        return &tag;
    }
    template <class T>
    static void DestroyAs(void* obj)
    {
        static_cast<T*>(obj)->~T();
    }

    int CreateRaw(int32_t itemSize, const void* type, DestroyFn destroy, int32_t capacity);
    int32_t TakeIndex();
    void MarkLive(int32_t index);
    void* GetLive(int32_t index) const;

    ELogicPool m_id;
    std::optional<SObjPool> m_pool;
    std::atomic_ref<uint8_t> Live(int32_t index) const
    {
        return std::atomic_ref<uint8_t>(static_cast<uint8_t*>(m_live.Get())[index]);
    }

    // Per index: 1 while built; read and written through Live. Zeroed
    // pages, so a large capacity costs only as far as objects are built.
    SZeroedBlock m_live;
    const void* m_pType = nullptr;
    DestroyFn m_pDestroy = nullptr;
    int32_t m_nCapacity = 0;
};

// The pools.
extern SLogicPool gPlayers;
extern SLogicPool gMaps;
extern SLogicPool g_Items;
extern SLogicPool g_Objs;
extern SLogicPool g_Missles;
extern SLogicPool g_MapCells;
extern SLogicPool g_NpcPool;
extern SLogicPool g_SkillPool;
extern SLogicPool g_StatusPool;
extern SLogicPool g_CreaturePool;
extern SLogicPool g_RidePool;
extern SLogicPool g_PowerPool;

SLogicPool& SGetLogicPool(ELogicPool id);

// Work of other modules that the release runs at its place in the order.
struct SLogicPoolHooks {
    // Releases the geometry objects of the map module's per-map cache and
    // frees the cache (step 2).
    void (*freeGeometryCache)() = nullptr;
    // Destroys every NPC still allocated and frees the NPC pool (step 5);
    // without it the NPC pool is freed like the others.
    void (*releaseNpcPool)() = nullptr;
};

// The leak report: for gPlayers, gMaps, g_Items, g_Objs and g_Missles, in
// that order, one line of the pool's text and the count of objects still
// allocated, for each pool that has any.
void SWriteLogicPoolLeaks(SOutput& log);

// Release by the client interface, after the core is deleted: the leak
// report (when a log is given), the geometry cache, then the pools of the
// players, maps and items, the map cells, the NPCs, and the skills,
// statuses, rides, creatures and powers. The ground-object and missile
// pools stay.
void SFreeLogicPools(SOutput* log, const SLogicPoolHooks* hooks = nullptr);
