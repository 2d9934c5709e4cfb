#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "base/fixed_math.h"
#include "config/skill_tables.h"
#include "core/client_modules.h"
#include "world/represent/represent_unit.h"

class IMapPlacedObjects;
struct SHitRecord;
struct SNpc;

// Missiles: the projectiles of skills (arrows, bolts, orbiting blades,
// homing and path-following effects). The server simulates them and tells
// the client when one starts, changes course and ends (messages 90 and 92
// to 96, through the skill manager); the client keeps its own copy of every
// missile in view, flies it between messages with the same rules, tests it
// against the characters and missiles near it and shows it as an effect.
// Client-side hits only drive effects and the combat feedback's hit
// records: damage comes from the server.
//
// Records live in the pool g_Missles (256) and are addressed by pool index;
// the module SMissleSet maps server ids to pool indices. Everything runs on
// the logic thread; nothing is locked.
//
// Units: positions in world units (a map cell is 4,096), angles in 65,536
// steps per turn, direction vectors and trigonometric values scaled by
// 65,536, squared distances in 64 bits. Times count 50 ms steps.

inline constexpr int32_t kMisslePoolSize = 256;
inline constexpr int32_t kMissleRecentHits = 25;
inline constexpr int32_t kMissleFadeOutSteps = 40;
inline constexpr int32_t kMissleSyncWaitSteps = 200;

// States.
inline constexpr int32_t kMisslePlaced = 0;
inline constexpr int32_t kMissleFlying = 1;
inline constexpr int32_t kMissleEnded = 2;

// Move kinds (missle_move_kind).
inline constexpr int32_t kMissleMoveStraight = 1;
inline constexpr int32_t kMissleMoveCircle = 2;
inline constexpr int32_t kMissleMoveSpiral = 3;
inline constexpr int32_t kMissleMoveFollow = 4;
inline constexpr int32_t kMissleMovePath = 5;

// Effect kinds: the cell missle_ef_<kind> names the effect.
inline constexpr int32_t kMissleEfPlaced = 0;
inline constexpr int32_t kMissleEfFlying = 1;
inline constexpr int32_t kMissleEfEnd = 2;
inline constexpr int32_t kMissleEfCollide = 3;
inline constexpr int32_t kMissleEfImpact = 4;
inline constexpr int32_t kMissleEfBarrier = 5;

// missle_represent_flag bits.
inline constexpr uint32_t kMissleRpCameraShake = 1;
inline constexpr uint32_t kMissleRpGoOnAfterMaxDist = 2;
inline constexpr uint32_t kMissleRpPitchEffects = 4;
inline constexpr uint32_t kMissleRpHeadShow = 8;
// missle_mcolide_flag bits.
inline constexpr uint32_t kMissleMcHitsMissles = 1;
inline constexpr uint32_t kMissleMcHitByMissles = 2;
inline constexpr uint32_t kMissleMcAnyNpcKind = 4;
inline constexpr uint32_t kMissleMcNoFlyingHits = 16;
inline constexpr uint32_t kMissleMcNoPlacedHits = 64;
// missle_collideef_flag bits.
inline constexpr uint32_t kMissleCeOtherPlaysCollide = 2;
inline constexpr uint32_t kMissleCeHitPlaysCollide = 4;

// Result of one step: nothing (or held), a hit, or the missile must end.
inline constexpr int32_t kMissleStepNone = 0;
inline constexpr int32_t kMissleStepHit = 1;
inline constexpr int32_t kMissleStepEnd = 2;

// The shape a missile hands to the map geometry for objects that need the
// geometry's own collision test: a resting sphere (kind 5) or a swept
// capsule (kind 3).
struct SMissleHitShape {
    int32_t kind = 0;
    SPoint3 pos{0, 0, 0};
    int32_t angle = 0;
    int32_t radius = 0;
    int32_t height = 0;
    int32_t halfHeight = 0;
    int32_t pitch = 0;
    int32_t flag = 0;
};

// Whether an object lies in the swept band of a move: inside the reach at
// the start (dist^2 < o2), else not farther than the move plus the reach,
// not more than a quarter turn off the move angle, and its perpendicular
// distance within the reach. dx, dy: object minus start.
bool SMissleInSweep(int32_t dx, int32_t dy, int32_t moveAngle, int64_t moveLenSq, int64_t o2,
                    const SMathUtility& math = g_MathUtility);

struct SMissle {
    int32_t m_nTemplateId = 0;
    int32_t m_nMissleId = 0;
    int32_t m_nMoveKind = 0;
    SPoint3 m_Dir{-1, -1, -1};
    int32_t m_nSkillId = 0;
    int32_t m_nTargetFilter = 0;
    int32_t m_nTick = 0;
    int32_t m_nStartWait = 0;
    SPoint3 m_Pos{0, 0, 0};
    SPoint3 m_LaunchPos{-1, -1, -1};
    int32_t m_nFollowIndex = -1;
    uint32_t m_nFollowId = 0;
    int32_t m_nCasterIndex = -1;
    uint32_t m_nCasterId = 0;
    int32_t m_nState = kMisslePlaced;
    int32_t m_bBarrierHit = 0;
    int32_t m_nPoolIndex = -1;
    int32_t m_nMapIndex = -1;
    int32_t m_nCellIndex = -1;
    int32_t m_nReaimCounter = 0;
    int32_t m_nYaw = 0;
    int32_t m_nPhase = 0;
    int32_t m_nHitsLeft = 0;
    // -1 for an empty place, so that pool index 0 can be recorded too.
    int32_t m_aRecentHits[kMissleRecentHits] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                               -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t m_nRecentHitPos = 0;
    int32_t m_nNextHitStep = 0;
    int32_t m_bFinished = 0;
    int32_t m_nCollisionTurns = 0;
    int32_t m_nSpeed = 0;
    int32_t m_nZSpeed = 0;
    int32_t m_nZAccel = 0;
    int32_t m_nAccel = 0;
    int32_t m_bHeld = 0;
    int32_t m_nCollideRange = 0;
    int32_t m_nHitHeight = 0;
    int32_t m_nLifetime = 0;
    int32_t m_nFlownDist = 0;
    int32_t m_nMaxDist = 0;
    int32_t m_bSpeedLimits = 1;
    int32_t m_bDistReached = 0;
    int32_t m_bCollideTests = 1;
    int32_t m_nPathSegment = -1;
    int32_t m_aPathScale[3] = {100, 100, 100};
    int32_t m_nPathYaw = 0;
    int32_t m_nPathPitch = 0;
    int32_t m_nPathRoll = 0;
    SPoint3 m_AttachOffset{-1, -1, -1};
    int32_t m_nAfterDistHeading = -1;
    int32_t m_nPathBranch = -1;
    int32_t m_aPathSums[3] = {0, 0, 0};
    SMissleHitShape m_HitShape;
    SEffectUnit m_Body;
    int32_t m_nFadeOut = kMissleFadeOutSteps;
    int32_t m_nSyncWaitA = kMissleSyncWaitSteps;
    int32_t m_nSyncWaitB = kMissleSyncWaitSteps;
    int32_t m_bWaitingSync = 0;
    SPoint3 m_VisualOffset{-1, -1, -1};

    SMissle() = default;
    SMissle(const SMissle&) = delete;
    SMissle& operator=(const SMissle&) = delete;

    // The template row (empty when the id has none).
    SMissleRowRef Template() const;
    // A template cell; -1 without the row or the cell.
    int32_t TemplateInt(int32_t column) const;

    // ---- operations of the message handlers and the client-side cast
    void SetDirection(int32_t x, int32_t y, int32_t z, int32_t immediate);
    void SetPlacement(int32_t x, int32_t y, int32_t z, int32_t sumA, int32_t sumB, int32_t sumC, int32_t branch,
                      int32_t segment, int32_t speedLimits);
    void SetPathAngles(int32_t yaw, int32_t pitch, int32_t roll);
    void SetCaster(int32_t npcIndex);
    void SetFollowed(int32_t npcIndex);
    void AdjustStartWait(int32_t delta);
    void ScaleSpeed(int32_t delta);
    void SetVisualOffset(int32_t x, int32_t y, int32_t z);
    void HideUntilSynced();
    void Prepare();
    void Launch();
    int32_t GetSubSkillId() const;
    int32_t GetHitRadius() const;
    bool HitsBarrier() const;
    // Message 95's operation (the NPC id of operation 1 is not used).
    void OnEndMsg(int32_t op, int32_t npcId);
    void RelinkCell();

    // ---- life
    // One 50 ms step (the module's tick).
    void Update();
    bool ShouldEnd() const;
    bool IsNearCaster() const;
    // Ends the missile: state 2, head marker hidden, body released.
    void Finish();
    // The lifetime is over.
    void Expire();
    void PlayEffect(int32_t kind, int32_t x, int32_t y, int32_t z) const;
    // missle_colide_vanlish missing or nonzero, and no hits left.
    bool Vanishes() const;

    // ---- flight and hit tests
    void Fly();
    int32_t VerticalStep();
    // One move of `dist` with vertical part `dz`; object tests when `test`.
    int32_t Step(int32_t dist, int32_t test, int32_t dz);
    // 1 moved, 0 blocked.
    int32_t MoveTo(int32_t x, int32_t y, int32_t z);
    void PathStep(SPoint3* d);
    void NextPathSegment(int32_t code);
    // Objects and missiles hit by the move (dx, dy, dz); 0 none.
    int32_t HitTest(int32_t dx, int32_t dy, int32_t dz);
    void OnHit(int32_t npcIndex);
    // The test of a placed missile (state 0).
    void TestAtRest();

    // Body-effect scale percent.
    int32_t EffectScalePercent() const;
};

// The live record at a pool index, null when free or out of range.
SMissle* SGetMissle(int32_t index);
bool SIsMissleSlotValid(int32_t index);
// Creates g_Missles for SMissle records (the global data set-up's hook).
int SCreateMisslePool(int32_t capacity);
// What the map keeps in a missile (map slot, cell, position); installed in
// the map with SSetMapMissles at start-up.
IMapPlacedObjects& SGetMisslePlacement();

// The combat feedback's hit effect for a missile of a cut-scene role that
// hits an object (its 68-byte hit record: the object's id, kind 3 (a hurt
// reaction), source 2 (a missile), the missile id). Until one is set the call site reports the absent
// module once and plays nothing.
using SMissleHitPlayer = void (*)(SNpc* caster, const SHitRecord& record);
void SSetMissleHitPlayer(SMissleHitPlayer player);
SMissleHitPlayer SGetMissleHitPlayer();

class SMissleSet final : public IClientLogicModule {
public:
    SMissleSet();
    ~SMissleSet() override;

    // Registers Tick in the 50 ms group of the frame scheduler.
    bool Init() override;
    // Missiles end by their own rules: these do nothing.
    void Shutdown() override {}
    void Reset() override {}
    int OnMessage(const uint8_t*, uint32_t) override { return 0; }

    // Pool index of the new missile, or -1 (no live map, duplicate id, pool
    // exhausted, no template row, position outside the map's grid).
    int32_t CreateMissle(int32_t templateId, int32_t mapIndex, int32_t x, int32_t y, int32_t z, int32_t missleId);
    int32_t FindMissleIndex(int32_t missleId) const;
    SMissle* FindMissle(int32_t missleId) const;
    void DestroyMissle(int32_t index);
    // Once per 50 ms: every missile by id; finished ones fade out.
    void Tick();

    // The cast serial of the client-side casts: 1..65,535, 0 skipped.
    uint16_t NextCastSerial();

    // Messages 90 and 92 to 96 (the whole message, id at byte 0). A message
    // shorter than its layout is rejected whole. 1 when applied.
    int OnSkillMsg(const uint8_t* msg, uint32_t length);

    std::map<int32_t, int32_t> m_ids;
    uint16_t m_nCastSerial = 0;
};

// The module in its container slot, null when none.
SMissleSet* SGetMissleSet();
std::unique_ptr<IClientLogicModule> SMakeMissleSet();
