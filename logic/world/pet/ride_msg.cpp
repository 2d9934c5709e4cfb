// Messages 80 to 84: the local player's mounts and the view of another
// player's mount. Each message is read whole before anything is applied.
#include <utility>
#include <vector>

#include "base/le_reader.h"
#include "core/lua_event.h"
#include "player/player.h"
#include "player/player_set.h"
#include "world/pet/ride.h"
#include "world/pet/ride_internal.h"

namespace {

// The message's ride in the local player's list; null when there is no
// local player or no such ride.
SRide* RideOfMessage(uint32_t id)
{
    SRideList* list = SGetOwnRideList();
    return list != nullptr ? list->FindRideByID(id) : nullptr;
}

} // namespace

// Skips the first byte, reads the ride id, then requires the rest to be whole entries of
// kRideUnaryEntryLen bytes, each an index byte and a signed 32-bit value. All entries are
// collected before the ride is looked up, so a short or ragged message changes nothing and answers
// false, as does an unknown ride.
bool SRideOnUnaryMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(1);
    const uint32_t id = in.U32();
    if (!in.Ok() || in.Remaining() % kRideUnaryEntryLen != 0)
        return false;
    std::vector<std::pair<uint8_t, int32_t>> entries;
    while (in.Remaining() >= kRideUnaryEntryLen) {
        const uint8_t index = in.U8();
        const int32_t value = in.I32();
        entries.emplace_back(index, value);
    }
    SRide* ride = RideOfMessage(id);
    if (ride == nullptr)
        return false;
    bool rebuild = false;
    for (const auto& [index, value] : entries) {
        // Indices at or past kRideUnaryCount and unchanged values are skipped; only a changed
        // template or feed-level value asks for the single model rebuild done after the loop.
        if (index >= kRideUnaryCount || ride->unary[index] == value)
            continue;
        ride->unary[index] = value;
        rebuild = rebuild || index == kRideUnaryTemplate || index == kRideUnaryFeedLv;
    }
    if (rebuild)
        ride->RebuildModels();
    // Raised for any found ride, even when no entry changed anything.
    SRaiseRideEvent("OnRideChged", ride);
    return true;
}

bool SRideOnAccsMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(1);
    const uint32_t id = in.U32();
    if (!in.Ok() || in.Remaining() % kRideAccEntryLen != 0)
        return false;
    std::vector<std::pair<uint8_t, int32_t>> entries;
    // Each entry is an index byte, one ignored byte, then the value; the value goes to the
    // accessory's final field and no model rebuild follows.
    while (in.Remaining() >= kRideAccEntryLen) {
        const uint8_t acc = in.U8();
        in.Skip(1);
        const int32_t value = in.I32();
        entries.emplace_back(acc, value);
    }
    SRide* ride = RideOfMessage(id);
    if (ride == nullptr)
        return false;
    for (const auto& [acc, value] : entries)
        if (acc < kRideAccCount)
            ride->accs[acc].final = value;
    SRaiseRideEvent("OnRideChged", ride);
    return true;
}

bool SRideOnAddMsg(const uint8_t* msg, uint32_t length)
{
    SRideRecord record;
    SRideList* list = SGetOwnRideList();
    if (list == nullptr || !SReadRideRecord(msg, length, false, &record))
        return false;
    list->ProcessAddRide(record);
    return true;
}

bool SRideOnSkillsMsg(const uint8_t* msg, uint32_t length)
{
    SLeReader in(msg, length);
    in.Skip(1);
    const uint32_t id = in.U32();
    const uint8_t count = in.U8();
    // The count must fit what the message holds.
    if (!in.Ok() || in.Remaining() / 4 < count)
        return false;
    // Bytes past count values are left unread: with 9 bytes left and count 2, 9 / 4 = 2 passes and
    // one byte stays; with count 3 it fails.
    std::vector<int32_t> skills;
    skills.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        skills.push_back(in.I32());
    SRide* ride = RideOfMessage(id);
    if (ride == nullptr)
        return false;
    // The list is replaced whole, so a count of 0 empties it.
    ride->skills = std::move(skills);
    SRaiseLuaEvent("OnRideEvent", "OnRideSkillChged");
    return true;
}

bool SRideOnViewMsg(const uint8_t* msg, uint32_t length)
{
    SPlayer* me = SGetMe();
    SRideRecord record;
    // A view record is only read when the local player's ride viewer already holds a ride.
    if (me == nullptr || me->GetRideViewer().GetRide() == nullptr || !SReadRideRecord(msg, length, true, &record))
        return false;
    me->GetRideViewer().ProcessView(record);
    return true;
}
