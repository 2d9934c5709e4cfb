// Message 142: each sub-message is measured against its own layout before
// anything of it is handed on, so a message cut short anywhere is dropped
// whole; the collection and the view then apply what they were given.
#include <cstdint>

#include "item/player_power.h"
#include "item/power_mgr.h"
#include "player/owner_ref.h"
#include "player/player.h"

uint32_t SPowerMsgNeededLength(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < 2)
        return 0;
    switch (data[1]) {
    case kPowerSubSet: return kPowerSetLen;
    case kPowerSubRemoved: return kPowerRemovedLen;
    case kPowerSubMoved: return kPowerMovedLen;
    case kPowerSubFieldSet: return kPowerFieldSetLen;
    case kPowerSubWingerAttr: return kPowerWingerAttrLen;
    case kPowerSubRoomSize: return kPowerRoomSizeLen;
    case kPowerSubNpcOffer: return kPowerNpcOfferLen;
    case kPowerSubExStoreAdd: return kPowerExStoreAddLen;
    case kPowerSubExStoreRmv: return kPowerExStoreRmvLen;
    case kPowerSubSync: {
        // A bare sub-id means "nothing to sync"; anything longer carries the
        // whole head and then exactly as many entries as it announces.
        if (length == 2)
            return 2;
        if (length < kPowerSyncHeadLen)
            return kPowerSyncHeadLen;
        const uint64_t need = uint64_t{kPowerSyncHeadLen} + 4ull * data[3] + uint64_t{kPowerEntryLen} * data[4];
        return static_cast<uint32_t>(need);
    }
    case kPowerSubEquipView: {
        if (length < kPowerViewHeadLen)
            return kPowerViewHeadLen;
        return kPowerViewHeadLen + kPowerEntryLen * uint32_t{data[9]};
    }
    default: return 0;
    }
}

int SPowerMgr::OnMessage(const uint8_t* data, uint32_t length)
{
    const uint32_t need = SPowerMsgNeededLength(data, length);
    if (need == 0 || length < need)
        return 0;
    SPlayer* me = SOwnerPlayer(0);
    if (me == nullptr)
        return 0;
    SPlayerPowerList& list = me->GetPowerList();
    bool taken = false;
    switch (data[1]) {
    case kPowerSubSet: taken = list.OnPowerSet(data, length); break;
    case kPowerSubRemoved: taken = list.OnPowerRemoved(data, length); break;
    case kPowerSubMoved: taken = list.OnPowerMoved(data, length); break;
    case kPowerSubFieldSet: taken = list.OnPowerFieldSet(data, length); break;
    case kPowerSubWingerAttr: taken = list.OnWingerAttrSet(data, length); break;
    case kPowerSubRoomSize: taken = list.OnRoomSizeSet(data, length); break;
    case kPowerSubSync: taken = list.OnSync(data, length); break;
    case kPowerSubNpcOffer:
        // Only the five NPCs exist; other indexes are dropped here.
        if (data[2] < kPowerNpcCount)
            taken = list.OnNpcCanOfferSet(data, length);
        break;
    case kPowerSubExStoreAdd: taken = list.OnExStoreAdd(data, length); break;
    case kPowerSubExStoreRmv: taken = list.OnExStoreRemove(data, length); break;
    case kPowerSubEquipView: taken = me->GetPowerViewer().OnEquipView(data, length); break;
    default: break;
    }
    return taken ? 1 : 0;
}
