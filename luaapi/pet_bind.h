#pragma once
// The C++ side of the pet and mount bindings (luaapi/pkg/creature*.pkg,
// ride.pkg, pet_viewers.pkg): the few calls whose Lua form differs from the
// logic's method (a result the scripts see in another form, an argument the
// scripts pass and the logic does not take).
#include <cstdint>

#include "world/pet/creature.h"
#include "world/pet/creature_activity.h"
#include "world/pet/creature_mix.h"
#include "world/pet/creature_viewer.h"
#include "world/pet/ride.h"

// The functions carry the Lua names, so a nil self is reported under the
// name the script called.
namespace zk_luapet {

// The stored bind value itself, not only whether it is set.
inline uint32_t IsBind(SCreature* self)
{
    return static_cast<uint32_t>(self->unaryAttrs[kCrtUnaryBind]);
}

// 1 when nothing keeps the pet from being made active (the logic answers
// the reason, or kCrtActiveOk).
inline int32_t CanBeActive(SCreature* self) { return self->CanBeActive() == kCrtActiveOk ? 1 : 0; }

inline int32_t ChkInvalidCreature(SCreatureList* self, uint32_t id)
{
    return self->ChkInvalidCreature(id);
}

// 64-bit experience values as Lua numbers (the nearest double above 2^53).
inline double GetExp(SRide* self) { return static_cast<double>(self->GetExp()); }
inline double GetExpLimit(SRide* self) { return static_cast<double>(self->GetExpLimit()); }

// An empty name leaves the mount as it is and tells nobody.
inline void Rename(SRide* self, const char* text)
{
    if (text != nullptr && text[0] != '\0')
        self->Rename(text);
}

// The scripts pass a number that these calls do not use.
inline SItem* GetFeedItem(SRideList* self, int32_t /*unused*/) { return self->GetFeedItem(); }
inline int32_t GetCurFeedSucRate(SRideList* self, int32_t /*unused*/) { return self->GetCurFeedSucRate(); }
inline void ReqFeed(SRideList* self, int32_t /*unused*/) { self->ReqFeed(); }

} // namespace zk_luapet
