// The item list behind the world objects' ports.
#include "config/item_settings.h"
#include "item/item.h"
#include "item/player_item_list.h"
#include "player/player.h"
#include "player/player_set.h"
#include "world/ports.h"

namespace {

// Null without a local player. Every port method but GetItemCfgText checks for it and then answers
// false or does nothing.
SPlayerItemList* MyList()
{
    SPlayer* me = SGetMe();
    return me != nullptr ? &me->GetItemList() : nullptr;
}

// Answers the world's ride-bag and item questions from the local player's item list, fetched anew
// on each call.
class RidePort final : public IWorldRideItemsPort {
public:
    bool CanResizeRideBag(int32_t delta) override
    {
        const SPlayerItemList* list = MyList();
        return list != nullptr && list->CanResizeRideBag(delta);
    }
    bool GetRideBagBox(int32_t* openSize, int32_t* capacity, int32_t* lowerBound) override
    {
        const SPlayerItemList* list = MyList();
        if (list == nullptr)
            return false;
        // The out-parameters are written only on the path that returns true.
        const SItemBox& ride = *list->BoxOfPlace(kPosRideBag);
        *openSize = ride.openSize;
        *capacity = ride.capacity;
        *lowerBound = ride.minOpenSize;
        return true;
    }
    void SetRideBagOpenSize(int32_t openSize) override
    {
        SPlayerItemList* list = MyList();
        if (list == nullptr)
            return;
        SItemBox& ride = *list->BoxOfPlace(kPosRideBag);
        // The caller keeps the size within the box; the box guards it once
        // more.
        ride.Resize(static_cast<int32_t>(static_cast<int64_t>(openSize) - ride.openSize));
    }
    bool FindItemById(uint32_t itemId, int32_t* genre, int32_t* particular, int32_t* taughtSkill) override
    {
        const SPlayerItemList* list = MyList();
        // An unknown id and a missing list both give false with the outputs untouched.
        const SItem* item = list != nullptr ? list->SearchID(itemId) : nullptr;
        if (item == nullptr)
            return false;
        *genre = item->GetGeneral();
        *particular = item->GetParticular();
        *taughtSkill = item->GetTemplateInt130();
        return true;
    }
    bool FindBoxItem(int32_t genre, int32_t particular, uint32_t* itemId) override
    {
        const SPlayerItemList* list = MyList();
        if (list == nullptr)
            return false;
        const SItemBox& bag = list->Box(SPlayerItemList::kBagBox);
        // Only the bag is searched, slot by slot. The first live item matching both general and
        // particular wins, so with duplicates the lowest slot's id is returned.
        for (int32_t slot = 0; slot < static_cast<int32_t>(bag.slots.size()); ++slot) {
            const SItem* item = bag.LiveAt(slot);
            if (item != nullptr && item->GetGeneral() == genre && item->GetParticular() == particular) {
                *itemId = item->GetID();
                return true;
            }
        }
        return false;
    }
    const char* GetItemCfgText(int32_t section, int32_t key) override
    {
        const char* text = SItemCfgStr(section, key);
        // Empty text is reported as null, the same as a missing entry.
        return text != nullptr && text[0] != '\0' ? text : nullptr;
    }
};

} // namespace

IWorldRideItemsPort* SItemListRidePort()
{
    // One instance for the process; it holds no state of its own, so handing it out before a
    // player exists is fine.
    static RidePort port;
    return &port;
}
