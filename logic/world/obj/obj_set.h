#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "base/fixed_math.h"
#include "core/client_modules.h"
#include "world/represent/represent_unit.h"

class ILogicCfg;
struct SNpc;

// Ground objects: dropped items, money and task objects lying in a map's
// cell grid until they are picked or expire (messages 124 and 125).
//
// Each object is a record of the pool g_Objs (300 records); the module
// SObjSet maps server ids to pool indices. Everything runs on the logic
// thread.

inline constexpr int32_t kObjPoolSize = 300;

// Object states.
inline constexpr int32_t kObjDropping = 0;
inline constexpr int32_t kObjLying = 1;
inline constexpr int32_t kObjPicked = 2;
inline constexpr int32_t kObjPickedReleased = 3;

// Lifetimes in seconds: a template without one gets the default, none
// lives longer than the cap; a pick by the local player leaves a short one.
inline constexpr int32_t kObjDefaultLifetime = 60;
inline constexpr int32_t kObjMaxLifetime = 3600;
inline constexpr int32_t kObjPickLifetime = 3;

struct SObj {
    int32_t type = 0;
    uint32_t id = 0;
    int32_t templateId = 0;
    int32_t templateRow = -1;
    int32_t index = -1;
    char name[32] = {};
    int32_t color = 0;
    int32_t mapSlot = -1;
    int32_t cell = -1;
    SPoint3 pos{-1, -1, -1};
    int32_t lifetime = 0;
    SMeshUnit body;
    SMeshUnit flight;
    SEffectUnit effect;
    char landingEffect[64] = {};
    int32_t pickStarted = 0;
    int32_t state = kObjLying;
    uint32_t dropTime = 0;
    uint32_t pickTime = 0;

    SObj() = default;
    SObj(const SObj&) = delete;
    SObj& operator=(const SObj&) = delete;

    void SetPosition(int32_t x, int32_t y, int32_t z);
    // The body's scene node position; -1 each without a node.
    SPoint3 GetScenePosition() const;

    // The scripts' view.
    const char* GetName() const { return name; }
    uint32_t GetID() const { return id; }
    int32_t GetColor() const { return color; }
    int32_t GetSceneNodeId() const { return body.m_nHandle; }
    int32_t GetType() const { return type; }
    // The effect attached when the object lands (at most 63 characters).
    void CastEF(const char* effectName);
    int32_t CanPick() const { return 0; }
};

// The pool record at an index, null when free or out of range.
SObj* SGetObj(int32_t index);
// Creates g_Objs for SObj records (the global data set-up's pool hook).
int SCreateObjPool(int32_t capacity);

// Where the templates come from: the table registered under a name ("obj",
// the tab table of ground-object templates; "ItemCfg", the item settings
// whose section "ItemStrVar" holds the colour effects). Null: the registered
// tables (SGetCfgByName). Tests hand in their own.
using SObjCfgLookup = ILogicCfg* (*)(const char* name);
void SSetObjCfgLookup(SObjCfgLookup lookup);

class SObjSet final : public IClientLogicModule {
public:
    SObjSet();
    ~SObjSet() override;

    bool Init() override;
    void Shutdown() override;
    void Reset() override;
    int OnMessage(const uint8_t* data, uint32_t length) override;

    int32_t FindObjIndex(uint32_t id) const;
    int32_t FindNearestObj(const SPoint3& pos, uint32_t kindMask) const;
    // Out of the map's cell grid and out of the id map.
    void RemoveObj(int32_t index);
    // Every object removed and destroyed.
    void RemoveAll();
    // RemoveObj, then "ObjRmv", the models let go and the record given back
    // to the pool.
    void DestroyObj(int32_t index);

    // The two scheduler steps: lifetimes (every second) and the drop,
    // landing and pick animations (every 100 ms).
    void TickLifetimes();
    void TickAnimations();
    // The end of a pick motion started for the object with this id.
    void OnPickMotionEnd(uint32_t id);
    // A carried object put down at a point (its owner died or left).
    void DropCarried(uint32_t id, const SPoint3& at);

    std::map<uint32_t, int32_t> m_ids;

private:
    void OnAdd(const uint8_t* data, uint32_t length);
    void OnRemove(const uint8_t* data, uint32_t length);
    void StartDropFlight(SObj& obj, const SNpc& owner, const SPoint3& target);
    void RunPickAnimation(SObj& obj);
};

// What the map keeps in a ground object: its map slot, cell and position
// (a position set moves the body along). Installed in the map by the world
// seams.
class IMapPlacedObjects;
IMapPlacedObjects& SGetObjPlacement();

// The module in its container slot, null when none.
SObjSet* SGetObjSet();
std::unique_ptr<IClientLogicModule> SMakeObjSet();
