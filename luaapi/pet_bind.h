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

namespace zk_luaapi {

// The stored bind value itself, not only whether it is set.
inline uint32_t CreatureIsBind(SCreature* self)
{
    return static_cast<uint32_t>(self->unaryAttrs[kCrtUnaryBind]);
}

// 1 when nothing keeps the pet from being made active (the logic answers
// the reason, or kCrtActiveOk).
inline int32_t CreatureCanBeActive(SCreature* self) { return self->CanBeActive() == kCrtActiveOk ? 1 : 0; }

inline int32_t CreatureListChkInvalidCreature(SCreatureList* self, uint32_t id)
{
    return self->ChkInvalidCreature(id);
}

// 64-bit experience values as Lua numbers (the nearest double above 2^53).
inline double RideGetExp(SRide* self) { return static_cast<double>(self->GetExp()); }
inline double RideGetExpLimit(SRide* self) { return static_cast<double>(self->GetExpLimit()); }

// An empty name leaves the mount as it is and tells nobody.
inline void RideRename(SRide* self, const char* text)
{
    if (text != nullptr && text[0] != '\0')
        self->Rename(text);
}

// The scripts pass a number that these calls do not use.
inline SItem* RideListGetFeedItem(SRideList* self, int32_t /*unused*/) { return self->GetFeedItem(); }
inline int32_t RideListGetCurFeedSucRate(SRideList* self, int32_t /*unused*/) { return self->GetCurFeedSucRate(); }
inline void RideListReqFeed(SRideList* self, int32_t /*unused*/) { self->ReqFeed(); }

} // namespace zk_luaapi
