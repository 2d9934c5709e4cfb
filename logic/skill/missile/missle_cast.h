#pragma once
#include <cstdint>

#include "base/fixed_math.h"
#include "skill/skill_check.h"

// The missiles a skill cast launches on the client before the server's
// messages arrive. The server names the same missiles by id later (messages
// 90 to 96), so the ids and the pseudo-random spreads below must come out
// exactly as the server computes them from the same inputs; the rest of the
// geometry is the client's own picture of the cast.
//
// Everything in this header but SOnMissleCastMsg is a pure function of its
// arguments, so it can be compared with the Python reference
// (tools/missile_reference.py).

// ---------------------------------------------------------------- missile slots of a hit point

// A hit point of a motion record holds ten missile slots of 41 bytes from
// its byte 111 on (SSkillMissleSlot and SReadMissleSlot, skill/skill_check.h).

// A slot's missile id that stands for the skill's own `skill_attr_missle_id`.
inline constexpr int32_t kSlotSkillMissle = 26;

// The elapsed time lies in the slot's window: at least the earliest time
// and, when the latest time is above 0, at most the latest time.
bool SSlotInTimeWindow(const SSkillMissleSlot& slot, int32_t elapsedMs);

// ---------------------------------------------------------------- ids and spreads

// The id of a client-made missile: serial in bits 16..31, hit point (5
// bits) in 11..15, slot or volley index (4 bits) in 5..8 and the target's id
// word (7 bits) in 0..6. The slot and the target share bits 5 and 6.
uint32_t SMakeCastMissleId(uint32_t serial, int32_t hitPoint, int32_t slot, uint32_t targetIdWord);

// The pseudo-random spreads of one slot, from the same inputs the server
// uses. `n` is the seed the spreads are computed from.
struct SCastSpread {
    int32_t n = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t heading = 0;
    int32_t pitch = 0;
};

// N = 7 hitPoint + 13 slot + 9 serial + 5 elapsed + heading and every
// product of N wrap as 32-bit two's-complement values (the server computes
// them in 32 bits); divisions truncate and a remainder keeps the sign of its
// dividend. A spread of 0 adds nothing; spreads are the slot's 16-bit
// values (0..65,535). `heading` is the slot's heading before its heading
// spread.
SCastSpread SCalcCastSpread(int32_t hitPoint, int32_t slot, uint32_t serial, int32_t elapsedMs, int32_t heading,
                            const SSkillMissleSlot& spreads);

// ---------------------------------------------------------------- classes

// A launch's class mask lets class 1 (SMissleClass, skill/skill_check.h)
// through with bit 0, class 2 with bit 1 and class 4 with bit 2.
bool SClassMaskLets(uint8_t mask, int32_t missleClass);

// ---------------------------------------------------------------- slot launch geometry

struct SSlotLaunchInput {
    int32_t hitPoint = 0;
    int32_t slot = 0;
    uint32_t serial = 1;
    int32_t elapsedMs = 0;
    int32_t baseHeading = 0;    // the caster's heading, or the target value for kind -2
    int32_t casterHeading = 0;  // the caster's own heading (turns the offsets)
    int32_t pitch = 0;          // the cast direction's pitch
    SPoint3 casterPos;
    int32_t scalePercent = 100;  // the caster's model scale
    bool pitchAffects = true;    // `skill_attr_pitch_af` is not 0
};

struct SSlotLaunch {
    SPoint3 start;
    int32_t heading = 0;
    int32_t pitch = 0;
    SPoint3 direction;  // cosine, sine of the heading and tangent of the pitch (65,536 = 1)
    SCastSpread spread;
};

// Where and in which direction a slot's missile starts: the offsets plus
// their spreads, scaled by the model scale and turned by the caster's
// heading and 65,535 - pitch, added to the caster's position; the heading
// and pitch with the slot's offsets and spreads.
SSlotLaunch SCalcSlotLaunch(const SSkillMissleSlot& slot, const SSlotLaunchInput& in,
                            const SMathUtility& math = g_MathUtility);

// ---------------------------------------------------------------- volley forms

inline constexpr int32_t kVolleyRow = 1;
inline constexpr int32_t kVolleyBurst = 2;
inline constexpr int32_t kVolleyFan = 3;
inline constexpr int32_t kVolleyRing = 4;

struct SVolleyInput {
    int32_t form = 0;
    int32_t count = 0;    // `skill_attr_missle_num`
    int32_t wait = 0;     // `skill_attr_missle_waittime`, steps
    int32_t gen = 0;      // `skill_attr_missle_gendata`
    int32_t genEx = 0;    // `skill_attr_missle_gendataex`
    int32_t heading = 0;  // base heading
    SPoint3 centre;
    int32_t tangent = 0;  // tangent of the cast pitch (0 when the pitch does not count)
    int32_t targetKind = 0;
    int32_t targetValue = 0;
};

struct SVolleyMissle {
    bool create = false;  // false: this missile is not made (a fan start off the map)
    SPoint3 start;
    SPoint3 direction;
    int32_t delay = 0;  // steps
};

// Missile i (0 .. count - 1) of a volley form: 1 row, 2 burst, 3 fan,
// 4 ring. A row with `gen` not 0 stands at the ground point (target kind,
// target value) and flies level; a fan missile whose start would have a
// negative x or y is not made. Any other form, or i outside 0 .. count - 1,
// gives a missile not to create (so a count of 0 makes nothing).
SVolleyMissle SCalcVolleyMissle(const SVolleyInput& in, int32_t i, const SMathUtility& math = g_MathUtility);

// ---------------------------------------------------------------- message 91

// Message 91: a missile casts its sub-skill. Answers 1 when the message was
// read (whatever the cast did), 0 when it is too short.
int SOnMissleCastMsg(const uint8_t* msg, uint32_t length);
