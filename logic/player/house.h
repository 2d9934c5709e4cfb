#pragma once
#include <cstdint>
#include <string>

// The league house of the local player. In the world the house is an NPC
// whose level is the house level and whose attributes carry the levels of
// the other parts (1 plant land, 2 output, 3 plant); its id is the player's
// attribute 7. The member tracks that NPC by its pool index, answers the
// scripts from the house level table and the league configuration, and
// marks the land's marker NPC with the league house effect.

inline constexpr int32_t kHouseNone = 2147483647;
inline constexpr int32_t kHouseUpgradeStatus = 1060;
inline constexpr int32_t kHouseMarkerTemplate = 661;
inline constexpr int32_t kHouseIbSeconds = 360;   // one IB per started 6 minutes

// String ids of the house's refusals.
inline constexpr int32_t kStrHouseNone = 1;
inline constexpr int32_t kStrHouseAtLimit = 63;
inline constexpr int32_t kStrHouseCoolDown = 64;
inline constexpr int32_t kStrHouseNeedLevel = 65;
inline constexpr int32_t kStrHouseContribution = 2451;
inline constexpr int32_t kStrHouseBadName = 2689;

// What the house asks of the NPC, league and map modules. Without a world
// every NPC is absent and there is no league and no map.
class IHouseWorld {
public:
    virtual ~IHouseWorld() = default;
    // The id of the NPC at a pool index; 0 when absent.
    virtual uint32_t NpcId(int32_t index) = 0;
    // The pool index of the NPC with an id; -1 when none.
    virtual int32_t FindNpcIndex(uint32_t id) = 0;
    virtual std::string NpcName(int32_t index) = 0;
    virtual void SetNpcName(int32_t index, const char* name) = 0;
    virtual std::string NpcDesc(int32_t index) = 0;
    virtual void SetNpcDesc(int32_t index, const char* text) = 0;
    // Part 0: the NPC's level; parts 1..3: its part-level attributes.
    virtual int32_t NpcPartLevel(int32_t index, int32_t part) = 0;
    virtual int32_t NpcPlantLandNum(int32_t index) = 0;
    virtual int32_t NpcOutputAddition(int32_t index) = 0;
    virtual bool NpcHasStatus(int32_t index, int32_t status) = 0;
    virtual int32_t NpcTemplateId(int32_t index) = 0;
    // The NPC of that name in the cells around an NPC; -1 when none.
    virtual int32_t FindNearbyNpcByName(int32_t index, const char* name) = 0;
    virtual void AddBodyEffect(int32_t index, int32_t effect) = 0;
    virtual void RemoveBodyEffect(int32_t index, int32_t effect) = 0;
    // The owner's league: id (0 none), land id, region 0..2; contribution.
    virtual int32_t LeagueId() = 0;
    virtual int32_t LeagueLandId() = 0;
    virtual int32_t LeagueRegion() = 0;
    virtual int32_t Contribution() = 0;
    // The map the avatar stands in; -1 without an avatar.
    virtual int32_t AvatarMapId() = 0;
    // A spawn-table coordinate of a map on its large map (y when isY).
    virtual int32_t MapCoordToTab(int32_t mapId, int32_t coord, bool isY) = 0;
    // A result code shown to the player.
    virtual void ShowResultMsg(int32_t code) = 0;
};
void SSetHouseWorld(IHouseWorld* world);
IHouseWorld* SGetHouseWorld();

class SPlayerHouse {
public:
    int32_t Owner = -1;
    int32_t HouseNpcIndex = -1;
    int32_t MarkNpcIndex = -1;

    void Init(int32_t owner)
    {
        Owner = owner;
        HouseNpcIndex = -1;
        MarkNpcIndex = -1;
    }
    void Clear() { Owner = -1; }

    std::string GetHouseName() const;
    std::string GetHouseSignature() const;
    int32_t GetHouseLevel() const { return PartLevel(0); }
    int32_t GetPlantLandNum() const;
    int32_t GetOutputAddition() const;
    std::string GetExtPlant() const;
    static int32_t GetHouseLevelLmt();
    static int32_t GetPlantLandNumLmt();
    static int32_t GetOutputAdditionLmt();
    static std::string GetEnablePlantLmt();
    int32_t GetLevelUpCost() const;
    int32_t GetHouseUpLvRes() const;
    int32_t GetPlantLandUpLvRes() const;
    int32_t GetOutputUpLvRes() const;
    std::string GetExtPlantUpLvRes() const;
    int32_t GetUpLvPreConditions(int32_t part) const;
    int32_t GetUpLvCostContribute(int32_t part) const;
    int32_t GetUpLvCoolDown(int32_t part) const;
    int32_t IsLevelUpLmt(int32_t part) const;
    int32_t CanLevelUp(int32_t part, int32_t show = 0) const;
    static int32_t GetHouseLvUpIBCost(int32_t seconds);
    int32_t GetSelfHousePosX() const { return HousePos(false); }
    int32_t GetSelfHousePosY() const { return HousePos(true); }

    // Requests; 1 when sent.
    int32_t ReqLevelUp(int32_t part);
    int32_t ReqChgName(const char* name);
    int32_t ReqChgSignature(const char* text);
    int32_t ReqClearCDTime();

    void OnChgHouseNameSuc(const char* name);
    void OnRefHouseDesc(const char* text);

    // Attribute 7 changed.
    void OnHouseNpcIdChanged(uint32_t npcId);
    // An NPC entered / left the map.
    void MatchTrackedNpc(int32_t npcIndex, uint32_t houseNpcId);
    void ReleaseTrackedNpc(int32_t npcIndex);
    void Tick();

    bool HasHouse() const;

private:
    int32_t PartLevel(int32_t part) const;
    // The level of a part that can still rise (below its marker); -1 for
    // another part, without a house or table, or at the marker.
    int32_t RaisableLevel(int32_t part) const;
    // The row (level - 1) of a part's level while it can still rise; -1 else.
    int32_t UpgradeRow(int32_t part) const;
    int32_t HousePos(bool isY) const;
    bool InGame() const;
};
