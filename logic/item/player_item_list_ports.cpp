// The item list behind the world objects' ports.
#include "config/item_settings.h"
#include "item/item.h"
#include "item/player_item_list.h"
#include "item/player_power.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "player/player_set.h"
#include "skill/talent_list.h"
#include "world/ports.h"

namespace {

// Returns the local player's list, or nullptr when there is no local player; every RidePort method
// then reports failure or does nothing.
SPlayerItemList* MyList()
{
    SPlayer* me = SGetMe();
    return me != nullptr ? &me->GetItemList() : nullptr;
}

// Answers the world's ride-bag and item queries from the local player's list, reading it again on
// each call. A method that returns false leaves its out-parameters untouched.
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
        const SItemBox& ride = *list->BoxOfPlace(kPosRideBag);
        *openSize = ride.openSize;
        *capacity = ride.capacity;
        *lowerBound = ride.minOpenSize;
        return true;
    }
    // Resize is given a difference, not a size. For example, an open size of 4 with a request of 6
    // gives Resize(2). The difference is formed in 64 bits so that extreme values cannot overflow
    // before narrowing.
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
    // The id is searched across the whole list, not only the bag, and the item's template value is
    // returned through GetTemplateInt130 as it stands.
    bool FindItemById(uint32_t itemId, int32_t* genre, int32_t* particular, int32_t* taughtSkill) override
    {
        const SPlayerItemList* list = MyList();
        const SItem* item = list != nullptr ? list->SearchID(itemId) : nullptr;
        if (item == nullptr)
            return false;
        *genre = item->GetGeneral();
        *particular = item->GetParticular();
        *taughtSkill = item->GetTemplateInt130();
        return true;
    }
    // Only the bag box is scanned, slot by slot in order, and the first item of that genre and
    // particular wins.
    bool FindBoxItem(int32_t genre, int32_t particular, uint32_t* itemId) override
    {
        const SPlayerItemList* list = MyList();
        if (list == nullptr)
            return false;
        const SItemBox& bag = list->Box(SPlayerItemList::kBagBox);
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
        // An empty text is returned as nullptr, so callers test a single case for "no text".
        return text != nullptr && text[0] != '\0' ? text : nullptr;
    }
};

// Unlike MyList, this resolves any player by slot, so the box and caster ports serve every player
// the owner table knows.
SPlayerItemList* ListOf(int32_t playerSlot)
{
    SPlayer* player = SOwnerPlayer(playerSlot);
    return player != nullptr ? &player->GetItemList() : nullptr;
}

class BoxPort final : public IWorldItemBoxPort {
public:
    // Runs the same search as FindSameItemInItemBox below but also hands back the found item's id.
    bool MatchItemInItemBox(int32_t playerSlot, const SItem* desc, uint32_t* itemId) override
    {
        const SPlayerItemList* list = ListOf(playerSlot);
        const SItem* item = list != nullptr ? list->FindSameItemInItemBox(desc) : nullptr;
        if (item == nullptr)
            return false;
        *itemId = item->GetID();
        return true;
    }
    bool FindSameItemInItemBox(int32_t playerSlot, const SItem* desc) override
    {
        const SPlayerItemList* list = ListOf(playerSlot);
        return list != nullptr && list->FindSameItemInItemBox(desc) != nullptr;
    }
    int32_t GetFreePlaceCount(int32_t playerSlot) override
    {
        const SPlayerItemList* list = ListOf(playerSlot);
        // A missing player reports 0 free slots, the same answer as a full bag.
        return list != nullptr ? list->GetFreeSlotCount() : 0;
    }
    bool GetItemKind(int32_t playerSlot, uint32_t itemId, int32_t* genre, int32_t* particular) override
    {
        const SPlayerItemList* list = ListOf(playerSlot);
        const SItem* item = list != nullptr ? list->SearchID(itemId) : nullptr;
        if (item == nullptr)
            return false;
        *genre = item->GetGeneral();
        *particular = item->GetParticular();
        return true;
    }
    // The pets use their items on the owner's own avatar (target 0) with
    // the value they pass.
    bool ReqUseItem(int32_t playerSlot, uint32_t itemId, int32_t value) override
    {
        SPlayerItemList* list = ListOf(playerSlot);
        return list != nullptr && list->ReqUseItem(0, itemId, value);
    }
    SItem* FindItemInBagOrStore(int32_t playerSlot, uint32_t itemId) override
    {
        const SPlayerItemList* list = ListOf(playerSlot);
        const SItemPlace* entry = list != nullptr ? list->FindEntry(itemId) : nullptr;
        // SearchID alone would also find equipped or traded items; the place test limits the
        // answer to the item box and the store.
        if (entry == nullptr || (entry->place != kPosItemBox && entry->place != kPosStore))
            return nullptr;
        return list->SearchID(itemId);
    }
};

// What a player's skill checks read of the player: the weapon from its item
// list, the power energy from its power list, the main talent from its
// talents. No server message sets an instance state on the player record,
// so its bits stay clear and ride skills keep an instance's limits.
class CasterPort final : public IWorldCasterPort {
public:
    bool GetWeaponType(int32_t playerSlot, int32_t* type) override
    {
        const SPlayerItemList* list = ListOf(playerSlot);
        if (list == nullptr)
            return false;
        *type = list->GetWeaponType();
        return true;
    }
    // The active flag is IsSystemEnable turned into a bool, and the current energy is the winger
    // physical value.
    bool GetPowerEnergy(int32_t playerSlot, int32_t* maxEnergy, bool* active, int32_t* energy) override
    {
        SPlayer* player = SOwnerPlayer(playerSlot);
        if (player == nullptr)
            return false;
        const SPlayerPowerList& powers = player->GetPowerList();
        *maxEnergy = powers.GetMaxEnergy();
        *active = powers.IsSystemEnable() != 0;
        *energy = powers.GetCurWingerPhysical();
        return true;
    }
    bool GetCurMainTalent(int32_t playerSlot, int32_t* talent) override
    {
        SPlayer* player = SOwnerPlayer(playerSlot);
        if (player == nullptr)
            return false;
        *talent = player->GetTalent().GetCurMainTalent();
        return true;
    }
    bool GetInstanceState(int32_t playerSlot, int32_t* state) override
    {
        if (SOwnerPlayer(playerSlot) == nullptr)
            return false;
        *state = 0;
        return true;
    }
};

} // namespace

// Each port is a function-local static, built on its first call and returned as the same object
// after that. The ports keep no state of their own.
IWorldCasterPort* SPlayerCasterPort()
{
    static CasterPort port;
    return &port;
}

IWorldItemBoxPort* SItemListBoxPort()
{
    static BoxPort port;
    return &port;
}

IWorldRideItemsPort* SItemListRidePort()
{
    static RidePort port;
    return &port;
}
