#pragma once
#include <cstdint>
#include <map>
#include <vector>

struct SNpc;

// Kinds of a combat result.
inline constexpr int32_t kHitValue = 0;        // value change (negative: damage)
inline constexpr int32_t kHitSecondValue = 1;  // second value change
inline constexpr int32_t kHitMiss = 2;         // no value
inline constexpr int32_t kHitHurt = 3;         // hurt reaction
inline constexpr int32_t kHitKill = 4;         // kill blow
inline constexpr int32_t kHitExtraOnly = 5;    // the extra byte only
inline constexpr int32_t kHitStateFlag = 6;    // a state flag bit
// Sources of a combat result.
inline constexpr int32_t kHitFromSkill = 0;
inline constexpr int32_t kHitFromStatus = 1;
inline constexpr int32_t kHitFromMissle = 2;
inline constexpr int32_t kHitFromFall = 3;

// A combat result: 17 32-bit fields, 68 bytes. The results that wait for
// their hit point are taken from the NPC set's hit-record pool.
struct SHitRecord {
    uint32_t otherId = 0;  // server id of the receiving object
    int32_t kind = 0;
    int32_t source = 0;
    // Kind 3: hurt type in the upper 4 bits, stagger family in the lower 4;
    // kinds 0 to 2: handed to the scripts.
    int32_t flags = 0;
    int32_t extra = 0;     // the hit point's effect variant
    int32_t sourceId = 0;  // skill, status template or missile id
    int32_t value = 0;     // amount (kinds 0, 1), flag bit (kind 6)
    int32_t params[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
static_assert(sizeof(SHitRecord) == 68, "a hit record is 17 words");

// The results waiting at one hit index of a cast, in arrival order, and
// for each target whether its hit event has come (1) or not yet (0).
struct SHitGroup {
    std::vector<SHitRecord*> records;
    std::map<uint32_t, int32_t> reached;
};

// One started cast.
struct SCastRecord {
    std::map<int32_t, SHitGroup> groups;  // by hit index
    int32_t lastEventIndex = 0;
    int32_t skillId = 0;
    uint32_t lastActivity = 0;  // start or last hit event, milliseconds
    int32_t targetKind = 0;     // -1 an object, -2 a position
    int32_t targetIndex = 0;
    int32_t startValue = 0;
    int32_t flags = 0;          // bit 0: the client predicts the cast's hits
};

// The combat record of one world object: its started casts and the results
// that wait for their hit points, its hit and kill counters and the hold on
// its life percentage while a cast aimed at it plays. The bodies are in
// world/combat/.
struct SNpcCombat {
    int32_t currentSerial = 0;  // the cast now playing, 0 none
    int32_t busy = 0;           // 1 while a hit is applied
    int32_t hitCount = 0;
    int32_t killCount = 0;
    int32_t serialCounter = 0;  // last serial given, 1 to 65534
    int32_t ownerIndex = -1;    // pool index of the owner; -1 after reset
    uint32_t holdEnd = 0;       // life percentages held until then; 0 none
    uint32_t lastKillTime = 0;
    int32_t heldLife = -1;      // -1 none
    std::map<int32_t, SCastRecord> casts;  // by serial

    // Counters, serials and times 0, held life -1, owner the pool index.
    void Init(int32_t ownerIndex);
    // The waiting kill blows are shown, every other waiting result goes
    // back to the pool; no cast, owner -1.
    void Reset();
    // The object dies: as Reset but the owner stays (nothing while busy).
    void EndCast();
    // Every 20 logic frames: expired casts, the life hold and the kill
    // counter's reset time.
    void Tick();

    // Shows one result now or queues it for its hit point. This record is
    // the acting object's; `hitIndex` the hit point within the cast's
    // animation (-1 none); `hitCount` how many hit points the result is
    // spread over (0 for one).
    void AddHit(const SHitRecord& hit, int32_t hitIndex, int32_t hitCount);
    // Shows a result now: scripts' events, reactions and counters.
    void ApplyHit(const SHitRecord& hit);
    // A skill action starts: the cast's serial, or 0 when the skill has no
    // cast action (-1). `castAction` is the skill's cast action index.
    int32_t BeginCast(int32_t skillId, int32_t castAction, int32_t targetKind, int32_t targetIndex,
                      int32_t startValue);
    // The graphics library reached a hit point of the cast `serial` for the
    // target `targetId`.
    void OnHitEvent(int32_t serial, int32_t hitIndex, uint32_t targetId);
    // The current cast's last event index, -1 without a current cast.
    int32_t GetLastEventIndex() const;
    // The current cast's skill id, 0 without one.
    int32_t GetCastSkill() const;
    // The client's own hits of the current cast on `target`, one per hit
    // point of the cast action's motion: -(baseValue + a draw of 0 to 49),
    // shown at the hit events. The cast then also launches its missiles at
    // each hit event.
    void PredictHits(int32_t baseValue, SNpc* target);
    // The held life percentage is applied to the owner and the hold ends.
    void ApplyHeldLife();

    // The current cast record, or null.
    SCastRecord* CurrentCast();

private:
    void Queue(SCastRecord& cast, const SHitRecord& hit, int32_t hitIndex);
    void RegisterHitEvent(int32_t hitIndex, uint32_t targetId, int32_t extra);
    void FlushGroup(SHitGroup& group, uint32_t targetId);
    void DropCasts(bool showKills);
};
