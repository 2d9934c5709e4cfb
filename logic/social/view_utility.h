#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "core/client_modules.h"

struct SNpc;

// The other-player view cache: the latest view packet of each inspected
// player, for a few seconds. It tells a requester which parts it still
// lacks, finds a cached player by name and shows a cached view on a
// client-only NPC of the user interface. A logic module without a Lua
// global and without a message id of its own: the item viewer hands it the
// head of the equipment view message.
//
// Everything runs on the thread that ticks the client core.

// Parts of a view packet.
enum : uint32_t {
    kViewPartBase = 0x01,     // name, level, talent and the display values
    kViewPartFigure = 0x02,   // figure and hair colour
    kViewPartLimits = 0x04,   // life and mana limits, damage, five attributes
    kViewPartElements = 0x08, // element and debuff attributes
    kViewPartEquip = 0x10,    // equipment: never in a packet this cache reads
    kViewPartPets = 0x20,     // active creature and ride
};

struct SViewRecord {
    static constexpr int32_t kFigureValues = 19;
    static constexpr int32_t kLimitValues = 11;
    static constexpr int32_t kElementValues = 25;
    static constexpr int32_t kDebuffValues = 12;
    static constexpr int32_t kTextSize = 17;

    uint32_t playerId = 0;
    int32_t figure1 = 0;
    int32_t figure2 = 0;
    int32_t equipment[kFigureValues] = {};
    char name[kTextSize] = {};
    int32_t level = 0;
    int32_t mainTalent = 0;
    int32_t history = 0;
    int32_t achievement = 0;
    int32_t prayLevel = 0;
    int32_t constellation = 0;
    int32_t battlePoint = 0;
    char desc[kTextSize] = {};
    int32_t hairColor = 0;
    int32_t limits[kLimitValues] = {};
    int32_t elements[kElementValues] = {};
    int32_t debuffs[kDebuffValues] = {};
    int32_t creatureId = 0;
    int32_t rideId = 0;
    uint32_t parts = 0;
    uint32_t updateTime = 0;   // the core's clock, Unix seconds
};

class SClientViewUtilityMgr final : public IClientLogicModule {
public:
    static constexpr size_t kMaxRecords = 64;
    static constexpr uint32_t kHeadLen = 16;
    // A record is fresh while its update time + 5 is not below the clock.
    static constexpr uint32_t kFreshSeconds = 5;

    SClientViewUtilityMgr();
    ~SClientViewUtilityMgr() override;

    bool Init() override
    {
        m_views.clear();
        return true;
    }
    void Shutdown() override {}
    void Reset() override { m_views.clear(); }

    // Stores a view packet; the bytes it used, or 0 when it was rejected
    // (shorter than its head, a part cut short, or no room). Nothing is
    // stored for a rejected packet.
    int32_t OnViewData(const uint8_t* packet, uint32_t length);
    // True when the fresh record of the id holds every part of *mask;
    // *mask then holds the parts it lacks. Id 0, no record or a stale one
    // (removed here): false with *mask unchanged.
    bool IsViewValid(uint32_t playerId, uint32_t* mask);
    // The player id of the first record (by id) with that name; 0 when none.
    uint32_t FindViewByName(const char* name) const;
    // figure 2 + 2 x figure 1 + 1 of a cached id; 0 otherwise.
    int32_t GetModelIndex(uint32_t playerId) const;
    // Shows the cached view on the client-only NPC of a display slot; the
    // slot decides which parts are applied. Null without a local player, a
    // model, an NPC or a record.
    SNpc* ApplyView(uint32_t playerId, int32_t slot);

    const SViewRecord* Find(uint32_t playerId) const;
    // The bytes a packet's head and parts take; 0 when it is shorter.
    static uint32_t PacketLength(const uint8_t* packet, uint32_t length);
    size_t Count() const { return m_views.size(); }

private:
    static uint32_t Now();

    std::map<uint32_t, SViewRecord> m_views;
};

// The process's view cache: the one constructed last, or null.
SClientViewUtilityMgr* SGetViewUtilityMgr();
std::unique_ptr<IClientLogicModule> SMakeViewUtilityMgr();
