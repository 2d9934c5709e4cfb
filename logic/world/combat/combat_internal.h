#pragma once
// Shared by the combat feedback's own files.
#include <cstdint>
#include <string>

#include "base/fixed_math.h"
#include "world/npc/npc_combat.h"

struct SNpc;

// Player configuration keys ("PlayerCommonVar") the feedback reads: the
// second argument of "OnHitCnt" and the kill counter's reset time in ms.
inline constexpr int32_t kPlayerCfgHitClearTime = 106;
inline constexpr int32_t kPlayerCfgKillClearTime = 107;

// The receiving object of a result: among the movie roles when the owner is
// a movie actor, else in the NPC set; null when not found.
SNpc* SCombatFindTarget(const SNpc& owner, uint32_t id);
// The cast action index of the owner's own skill of that id; -1 when the
// owner's skill list has no such skill or the skill has no cast action.
int32_t SCombatOwnerCastAction(const SNpc& owner, int32_t skillId);
// A hit event of a cast whose hits the client predicts: the skill's cast
// routine runs for that hit point.
void SCombatRunPredictedCast(SNpcCombat& combat, const SCastRecord& cast, int32_t hitIndex);

// Where a hit effect comes from: effect name, source point, the two sizes
// and the source's model handle.
struct SHitEffectSource {
    std::string name;
    SPoint3 pos{0, 0, 0};
    int32_t size1 = 0;
    int32_t size2 = 0;
    int32_t handle = -1;
};
// The effect source of a missile's hit; false when the missile is gone.
bool SCombatMissleEffectSource(const SNpc& target, const SHitRecord& hit, SHitEffectSource* out);
// The minor hurt reaction of an object hit while it casts.
void SCombatHitJolt(SNpc& target);
