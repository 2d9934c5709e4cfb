#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "world/npc/npc_combat.h"

struct SNpc;
struct SObjectEventHandler;

// Combat feedback: the server's combat results (message 72) become hits on
// the acting object's combat record (SNpcCombat, world/npc/npc_combat.h),
// shown at once or at the hit point of the cast that caused them.

// A result with its fields; parameters unset (-1).
SHitRecord SMakeHitRecord(int32_t kind, uint32_t otherId, int32_t source, int32_t sourceId, int32_t value,
                          int32_t extra = 0, int32_t flags = 0);

// ---------------------------------------------------------------- message 72

// One result of a decoded message 72 with where it goes.
struct SCombatMsgHit {
    SHitRecord hit;
    // The entry's target: the record that takes the hit when the acting
    // object is not in view.
    uint32_t entryTarget = 0;
    // The hit names the acting object as its other id (dropped when the
    // acting object is not in view).
    bool namesActor = false;
    // A state-flag hit of the acting object (always hit count 0).
    bool stateFlag = false;
};

// Message 72 read whole: the layout, its hit index (-1 for byte 255), hit
// count, acting object and results in the order they are applied.
struct SCombatMsg {
    int32_t layout = 0;
    int32_t hitIndex = -1;
    int32_t hitCount = 0;
    uint32_t actingId = 0;
    std::vector<SCombatMsgHit> hits;
};

// Reads message 72 (from its id byte). False, with `out` unusable, for
// another id, an unknown layout, or a header, entry, field or parameter
// block that does not fit in `length`.
bool SParseCombatResult(const uint8_t* msg, uint32_t length, SCombatMsg* out);
// Reads message 72 and hands its results to the combat records
// (SNpcCombat::AddHit); a message that does not read whole changes nothing.
bool SDecodeCombatResult(const uint8_t* msg, uint32_t length);

// ---------------------------------------------------------------- hit events

// The graphics library's hit callback (SSetUnitHitCallback): the record
// given to SMeshUnit::AddHitHandler comes back with the key (owner pool
// index x 65536 + serial) as the caller's value and target id, target
// model handle and hit index as its three values.
int32_t SOnCombatHitHandler(const SObjectEventHandler& handler);
// The hit event for a key: the owner at pool index key / 65536, when in
// use, passes (key mod 65536, hit index, target id) to its record.
void SOnCombatHitEvent(uint32_t key, int32_t hitIndex, uint32_t targetId);

// ---------------------------------------------------------------- showing

// The hit effect of a hurt, kill or extra-byte result on its target.
void SPlayHitEffect(const SNpcCombat& acting, const SHitRecord& hit);

// The damage direction effect of the local player's avatar for a direction
// angle in degrees: `left` picks "HurtEFLName" (at least 90 or below -90)
// over "HurtEFRName", turned by `turn` degrees.
struct SHurtDirection {
    bool left = false;
    float turn = 0.0f;
};
SHurtDirection SChooseHurtDirection(float angle);

// The value of a spread result at each of its n hit points: v / n, but at
// least 1 for a positive v and at most -1 for a negative one.
int32_t SSpreadHitValue(int32_t value, int32_t count);

// The hit-count limit of the local player, from the player's record. The
// player module registers it; unregistered, the hit counter is not counted
// (logged once).
using SHitCountLimitFn = bool (*)(int32_t* limit);
void SSetHitCountLimitSource(SHitCountLimitFn fn);
SHitCountLimitFn SGetHitCountLimitSource();
