#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the team module asks of the world around the local player: its own
// avatar, the avatars of other players in view, the current map, the mark
// effects on avatars, the instance choices and the tables the team finder
// reads. Until a world installs itself every answer is the one for a
// missing avatar, map or table, and every command does nothing.
//
// Used only on the thread that ticks the client core.

// An avatar (the local player's own or another player's in view).
struct STeamAvatarFacts {
    uint32_t playerId = 0;
    int32_t level = 0;
    int32_t prof = 0;
    std::string name;
    int32_t lifeP = 0;
    int32_t manaP = 0;
    // The avatar's map: hasMap false when its map slot is not valid.
    bool hasMap = false;
    int32_t mapId = 0;
    int32_t channel = 0;    // 0 in an instance
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t combatVal = 0;
    // Any of the three low bits of the synchronised-data bits is set.
    bool synced = false;
    // Main talent group id (0: none).
    int32_t mainTalentGroup = 0;
    // Template id and server object id of the avatar.
    int32_t templateId = 0;
    int32_t objectId = -1;
};

// The local player's current map.
struct STeamMapFacts {
    int32_t id = 0;
    int32_t channel = 0;    // the map's line number, as the server gave it
    bool isInstance = false;
};

// The tables the team finder reads (rows are 0-based: the row of id n is n - 1).
enum class ETeamTable : int32_t { InstanceChoice, MapTemplate, Task, TaskSeries, TalentGroup };

class ITeamWorld {
public:
    virtual ~ITeamWorld() = default;

    // The local avatar, valid and live.
    virtual bool LocalAvatar(STeamAvatarFacts* out) = 0;
    // Another player's avatar in view, by player id.
    virtual bool MemberAvatar(uint32_t playerId, STeamAvatarFacts* out) = 0;
    // The local player's current map; false when it is not valid.
    virtual bool CurrentMap(STeamMapFacts* out) = 0;
    // Body effects on a player's avatar in view.
    virtual void AddBodyEffect(uint32_t playerId, int32_t effectId) = 0;
    virtual void RemoveBodyEffect(uint32_t playerId, int32_t effectId) = 0;
    // The players in view, the local player's avatar excluded, in the order
    // of the NPC set's iteration.
    virtual std::vector<STeamAvatarFacts> PlayersInView() = 0;
    // The instance maps the map set associates with a map id.
    virtual std::vector<int32_t> InstanceMapsOf(int32_t mapId) = 0;
    // The current map's instance-choice ids, in the map's order.
    virtual std::vector<int32_t> TrapInstanceChoices() = 0;
    // The task module's activity task ids, in its order.
    virtual std::vector<int32_t> ActivityTaskIds() = 0;
    // Table cells: false when the row or column is missing or not of that
    // kind. RowCount is 0 for a missing table.
    virtual int32_t RowCount(ETeamTable table) = 0;
    virtual bool IntCell(ETeamTable table, int32_t row, int32_t col, int32_t* out) = 0;
    virtual bool TextCell(ETeamTable table, int32_t row, int32_t col, std::string* out) = 0;
    // Row of a map id in the map template table; -1 when there is none.
    virtual int32_t MapTemplateRow(int32_t mapId) = 0;
};

// A world with nothing in it: no avatars, no map, no instance choices, no
// tables. Worlds that know only a part derive from it.
class SEmptyTeamWorld : public ITeamWorld {
public:
    bool LocalAvatar(STeamAvatarFacts*) override { return false; }
    bool MemberAvatar(uint32_t, STeamAvatarFacts*) override { return false; }
    bool CurrentMap(STeamMapFacts*) override { return false; }
    void AddBodyEffect(uint32_t, int32_t) override {}
    void RemoveBodyEffect(uint32_t, int32_t) override {}
    std::vector<STeamAvatarFacts> PlayersInView() override { return {}; }
    std::vector<int32_t> InstanceMapsOf(int32_t) override { return {}; }
    std::vector<int32_t> TrapInstanceChoices() override { return {}; }
    std::vector<int32_t> ActivityTaskIds() override { return {}; }
    int32_t RowCount(ETeamTable) override { return 0; }
    bool IntCell(ETeamTable, int32_t, int32_t, int32_t*) override { return false; }
    bool TextCell(ETeamTable, int32_t, int32_t, std::string*) override { return false; }
    int32_t MapTemplateRow(int32_t) override { return -1; }
};

void SSetTeamWorld(ITeamWorld* world);
ITeamWorld* SGetTeamWorld();

// The live world of the running client (the NPC set, the maps and the data
// tables), also installed as the world objects' social port.
void SInstallTeamWorld();
// Takes it back out of both (the client's shutdown).
void SRemoveTeamWorld();
