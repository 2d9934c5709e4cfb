#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "base/fixed_math.h"
#include "core/client_modules.h"
#include "world/represent/represent_unit.h"

// Ground objects: dropped items, money and task objects lying in a map's
// cell grid until they are picked or expire (messages 124 and 125).

inline constexpr int32_t kObjPoolSize = 300;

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
    char landingEffect[64] = {};
    int32_t pickStarted = 0;
    int32_t state = 0;  // 0 dropping, 1 lying, 2 picked, 3 picked with the body released
    uint32_t dropTime = 0;
    uint32_t pickTime = 0;

    void SetPosition(int32_t x, int32_t y, int32_t z);
    // The body's scene node position; -1 each without a node.
    SPoint3 GetScenePosition() const;
};

// The pool record at an index, null when free or out of range.
SObj* SGetObj(int32_t index);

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
    void RemoveObj(int32_t index);
    void RemoveAll();

    std::map<uint32_t, int32_t> m_ids;
};

// The module in its container slot, null when none.
SObjSet* SGetObjSet();
std::unique_ptr<IClientLogicModule> SMakeObjSet();
