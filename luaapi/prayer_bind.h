#pragma once
// The C++ side of the prayer and daily sign-up bindings
// (luaapi/pkg/prayer.pkg). The prayer's rates and requests need the player
// it belongs to; the wrappers find it through the prayer's owner slot and
// answer as for an absent player when there is none. Each wrapper carries
// the Lua name: tolua++ names the C++ function in its argument errors.
#include <cstdint>

#include "player/owner_ref.h"
#include "player/player.h"
#include "player/prayer.h"
#include "player/signup.h"
#include "world/npc/npc_set.h"

namespace zk_luaprayer {

inline SPlayer* PrayerOwner(const SPrayer* self) { return self != nullptr ? SOwnerPlayer(self->owner) : nullptr; }

// What the prayer answers for its player, or `none` without one.
template <class Ask>
int32_t AskForOwner(const SPrayer* self, int32_t none, Ask ask)
{
    const SPlayer* p = PrayerOwner(self);
    return p != nullptr ? ask(*p) : none;
}

inline int32_t GetSinglePrayExpSpeed(SPrayer* self)
{
    return AskForOwner(self, 0, [self](const SPlayer& p) { return self->GetSinglePrayExpSpeed(p); });
}
inline int32_t GetSinglePrayEnergyPSpeed(SPrayer* self)
{
    return AskForOwner(self, 0, [self](const SPlayer& p) { return self->GetSinglePrayEnergyPSpeed(p); });
}
inline int32_t GetTwinPrayExpSpeed(SPrayer* self)
{
    return AskForOwner(self, 0, [self](const SPlayer& p) { return self->GetTwinPrayExpSpeed(p); });
}
inline int32_t GetTwinPrayEnergyPSpeed(SPrayer* self)
{
    return AskForOwner(self, 0, [self](const SPlayer& p) { return self->GetTwinPrayEnergyPSpeed(p); });
}
// Item index -1 (the default) or one above 2 has no item: 0.
inline int32_t GetOfflinePrayExpSpeed(SPrayer* self, int32_t index)
{
    return AskForOwner(self, 0, [self, index](const SPlayer& p) { return self->GetOfflinePrayExpSpeed(p, index); });
}
inline int32_t GetOfflinePrayEnergyPSpeed(SPrayer* self, int32_t index)
{
    return AskForOwner(self, 0,
                       [self, index](const SPlayer& p) { return self->GetOfflinePrayEnergyPSpeed(p, index); });
}
inline void ReqSinglePray(SPrayer* self) { self->ReqSinglePray(PrayerOwner(self)); }
inline void ReqTwinPray(SPrayer* self, uint32_t roleId) { self->ReqTwinPray(PrayerOwner(self), roleId); }
inline int32_t RefreshOfflinePrayItemLs(SPrayer*) { return kOfflinePrayItems; }
// The offline prayer item the player chose; -1 without the player.
inline int32_t GetCurSeledPrayItemIdx(SPrayer* self)
{
    return AskForOwner(self, -1, [](const SPlayer& p) { return p.Attr[kAttrOfflinePrayItem]; });
}
inline SNpc* GetPrayingPlayerNpcs(SPrayer* self, int32_t index) { return SGetNpc(self->GetPrayingPlayerNpcs(index)); }
inline void ReqBuyEnergyPoint(SPrayer* self, int32_t count)
{
    if (const SPlayer* p = PrayerOwner(self))
        self->ReqBuyEnergyPoint(*p, count);
}
inline void ReqGainOfflineExp(SPrayer* self, int32_t kind) { self->ReqGainOfflineExp(PrayerOwner(self), kind); }

} // namespace zk_luaprayer
