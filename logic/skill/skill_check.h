#pragma once
#include <cstdint>

#include "base/fixed_math.h"
#include "skill/skill.h"

class SMap;
struct SNpc;

// Result codes of a cast (the skill_string_ constants of the scripts).
enum : int32_t {
    kSkillStringSucess = 0,
    kSkillStringCommonFailed = 1,
    kSkillStringCooldowning = 2,
    kSkillStringUnuseable = 3,
    kSkillStringCostManaFailed = 4,
    kSkillStringCostLifeFailed = 5,
    kSkillStringTargetNeeded = 6,
    kSkillStringWrongTarget = 7,
    kSkillStringWeaponNeed = 8,
    kSkillStringTargetObstacle = 9,
    kSkillStringFarAway = 10,
    kSkillStringInvalidPlace = 11,
    kSkillStringCostWpEnergyFailed = 12,
    kSkillStringCostPhysicalFailed = 13,
    kSkillStringInvalidTalent = 14,
    kSkillStringFightStateNeed = 15,
    kSkillStringTalentCooldown = 16,
    kSkillStringNoActCondJump = 17,
    kSkillStringNoActCondLanding = 18,
    kSkillStringNoActCondHurt = 19,
    kSkillStringNoActCondHurtAway = 20,
    kSkillStringNoActCondSky = 21,
    kSkillStringNum = 22,
};

// Check flags of SSkill::CanCast.
inline constexpr int32_t kSkillCheckState = 2;
inline constexpr int32_t kSkillCheckRange = 4;

// Target kinds of the cast target triple (kind, value, extra); any other
// kind is a ground position (x = kind, y = value, z = extra).
inline constexpr int32_t kSkillTargetNpc = -1;
inline constexpr int32_t kSkillTargetDirection = -2;

// A hit point of a cast motion: a 566-byte item of the motion record.
inline constexpr uint32_t kSkillHitPointBytes = 566;
inline constexpr uint32_t kSkillHitPointFrameOff = 0;
inline constexpr uint32_t kSkillHitPointSourceOff = 8;        // x, y, z
inline constexpr uint32_t kSkillHitPointHeadingOff = 28;
inline constexpr uint32_t kSkillHitPointSlotsOff = 111;       // ten missile slots
inline constexpr uint32_t kSkillMissleSlotBytes = 41;
inline constexpr int32_t kSkillMissleSlotCount = 10;
inline constexpr uint32_t kSkillHitPointShapeOff = 526;
inline constexpr uint32_t kSkillHitPointExtentOff = 530;      // E1..E4

// A missile slot of a hit point, read byte by byte.
struct SSkillMissleSlot {
    int32_t missleId = 0;        // 26: the skill's own missile; 0 empty
    int32_t offX = 0, spreadX = 0;
    int32_t offY = 0, spreadY = 0;
    int32_t offZ = 0, spreadZ = 0;
    int32_t pathRoll = 0;
    int32_t pitchOffset = 0, spreadPitch = 0;
    int32_t headingOffset = 0, spreadHeading = 0;
    int32_t delayMs = 0;
    int32_t earliestMs = 0;
    int32_t latestMs = 0;
    uint8_t enhanceCond = 0;
};
// Slot `k` (0..9) of a hit point item; false for k out of range or no item.
bool SReadMissleSlot(const uint8_t* hitPoint, int32_t k, SSkillMissleSlot* out);
// Whether the skill meets a slot's enhancement condition byte: 0 or 1
// always; otherwise bit n + 1 names enhancement n, which the skill must
// have (n below its enhancement count).
bool SSkillMeetsEnhanceCond(const SSkill& skill, uint8_t cond);

// Heading and pitch of a cast target triple; always 1.
int32_t SCalcCastDirection(int32_t value, int32_t extra, int32_t* pitch, int32_t* heading, const SPoint3& casterPos,
                           int32_t kind);

// Range test: strict comparisons; in the sphere form the radius does not
// count.
bool SSkillInRange(int32_t reach, int32_t radius, const SPoint3& source, const SPoint3& target, int32_t height,
                   int32_t limit, bool sphere);

// Line of sight: both points raised by 128, a ray through the map's
// geometry; clear when nothing is hit.
bool SSkillLineClear(const SPoint3& a, const SPoint3& b, SMap* map);
bool SSkillLineClear(int32_t npcA, int32_t npcB);
bool SSkillLineClear(int32_t npc, const SPoint3& point);

// Area shape tests; the measure of the area record is written.
bool SAreaTestBox(const SPoint3& source, const SPoint3& target, int32_t targetRadius, SSkillArea* area);
bool SAreaTestSector(const SPoint3& source, const SPoint3& target, int32_t targetRadius, SSkillArea* area);
// The shape test of a hit point's kind: 1 the box, 2 and 3 the sector, 4
// and above pass; 0 and below pass as well (no caller asks for them).
bool SAreaTest(int32_t kind, const SPoint3& source, const SPoint3& target, int32_t targetRadius, SSkillArea* area);

// Missile class of a template row id: 1, 2 or 4.
int32_t SMissleClass(int32_t missleId);
// value x the NPC's model scale percent / 100.
int32_t SScaleByModel(const SNpc* npc, int32_t value);

// Seams to modules built later, reached through the world's ports: each
// answers false when its port is absent (the call site reports it once).
// The player's weapon type (-1 without a weapon).
bool SSkillGetWeaponType(const SNpc* caster, int32_t* type);
// The player's maximum power energy, whether its power list is active and
// its current energy.
bool SSkillGetPowerEnergy(const SNpc* caster, int32_t* maxEnergy, bool* active, int32_t* energy);
// The player's current main talent (0 none).
bool SSkillGetMainTalent(const SNpc* caster, int32_t* talent);


// The missile sweep of a hit test: a capsule tested against the map's
// geometry (overlap query kind 3), answering whether the target is among
// what it overlaps.
struct SSkillSweepCapsule {
    SPoint3 center;
    int32_t halfLength = 0;
    int32_t radius = 0;
    int32_t halfHeight = 0;
    int32_t heading = 0;
    int32_t pitch = 0;
};
using SSkillSweepHook = bool (*)(SMap* map, const SSkillSweepCapsule& capsule, int32_t targetSlot);
// Tests set a hook to see the capsule; without one the map's geometry
// answers through its overlap query.
void SSetSkillSweepHook(SSkillSweepHook hook);
