#pragma once
#include <cstdint>
#include <map>
#include <vector>

// A combat result that waits for its hit point: 17 32-bit fields, 68 bytes,
// taken from the NPC set's hit-record pool.
struct SHitRecord {
    uint32_t otherId = 0;
    int32_t kind = 0;
    int32_t source = 0;
    int32_t flags = 0;
    int32_t extra = 0;
    int32_t sourceId = 0;
    int32_t value = 0;
    int32_t params[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
static_assert(sizeof(SHitRecord) == 68, "a hit record is 17 words");

// The hit results of one hit index of a cast.
struct SHitGroup {
    std::vector<SHitRecord*> records;
};

// One started cast.
struct SCastRecord {
    std::map<int32_t, SHitGroup> groups;
    int32_t lastEventIndex = 0;
    int32_t skillId = 0;
    uint32_t lastActivity = 0;
};

// The combat record of one world object. Fields and Init/Reset are here;
// the feedback itself comes with the combat change.
struct SNpcCombat {
    int32_t currentSerial = 0;
    int32_t busy = 0;
    int32_t hitCount = 0;
    int32_t killCount = 0;
    int32_t serialCounter = 0;
    int32_t ownerIndex = -1;
    uint32_t holdEnd = 0;
    uint32_t lastKillTime = 0;
    int32_t heldLife = -1;
    std::map<int32_t, SCastRecord> casts;

    // Counters, serials and times 0, held life -1, owner the pool index.
    void Init(int32_t ownerIndex);
    // Drops every cast; owner -1. The records are given back to the hit
    // pool by the combat change, which is the only one to take them.
    void Reset();

    // Not built yet: do nothing.
    void Tick();
    void EndCast();
};
