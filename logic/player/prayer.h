#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <vector>

class SPlayer;

// String id shown when the player may not pray yet.
inline constexpr int32_t kStrCannotPray = 2447;
// Message 21: id, list kind (uint16), count (int32), then count records of
// group (uint16) and skill id (uint16).
inline constexpr uint32_t kPrayableSkillsHeader = 7;
inline constexpr uint32_t kPrayableSkillRecord = 4;
// The offline-pray items "item_pray_0".."item_pray_2".
inline constexpr int32_t kOfflinePrayItems = 3;
// Display flag bit 12 keeps a praying player out of the list.
inline constexpr uint32_t kDisplayFlagNoPrayList = 1u << 12;

class SItem;

// Praying: the rates shown to the user, the checks before each pray
// request, and the skills that may be used while praying. Rates are per
// hour; every product is formed in 64 bits and kept within int32.
class SPrayer {
public:
    void Reset(int32_t ownerIndex);
    void Clear();

    // Message 21. Shorter than 7 bytes or a list kind other than 1: ignored.
    // Otherwise the lists are emptied; a count that is negative or more than
    // the record bytes hold ends the message there, else each record is
    // added to its group.
    void OnPrayableSkills(const uint8_t* data, uint32_t length);
    int32_t IsSkillCanPray(int32_t skillId) const;
    void ChgSkillPrayable(int32_t skillId, int32_t on);

    int32_t GetSinglePrayExpSpeed(const SPlayer& player) const;
    int32_t GetSinglePrayEnergyPSpeed(const SPlayer& player) const;
    int32_t GetTwinPrayExpSpeed(const SPlayer& player) const;
    int32_t GetTwinPrayEnergyPSpeed(const SPlayer& player) const;
    // 0 for seconds <= 0; type 1 and 2 take their percentages, other types
    // cost 1; at least one hour and at least 1.
    static int32_t CalcGainOfflineExpCostIB(int32_t seconds, int32_t type);
    // Offline-pray item n (0..2) with the number of them in the bag as its
    // count; null for another n, an unparsable text or no such item.
    static SItem* GetOfflinePrayItem(int32_t n);
    // The single rates scaled by the item's percentage; 0 without the item.
    int32_t GetOfflinePrayExpSpeed(const SPlayer& player, int32_t n) const;
    int32_t GetOfflinePrayEnergyPSpeed(const SPlayer& player, int32_t n) const;
    // Unexpired items of offline-pray item n in the bag.
    static int32_t GetTotalAveOfflineTime(int32_t n);
    // The players in view who pray (and do not hide it); their count.
    int32_t RefreshPrayingPlayers();
    // The NPC pool index of entry i; -1 outside the list.
    int32_t GetPrayingPlayerNpcs(int32_t i) const;
    static int32_t GetEnergyPLimit();
    static int32_t GetEnergyPPrice();

    void ReqApplyOfflinePray() const;
    void ReqGainOfflineExp(const SPlayer* player, int32_t type) const;
    void ResetOfflinePrayItem(int32_t n) const;
    // "PrayBuy" n when n x price is at least 1, the energy points are below
    // the limit and the bag's money covers n x price.
    void ReqBuyEnergyPoint(const SPlayer& player, int32_t n) const;
    void ReqSinglePray(const SPlayer* player) const;
    // Too far from the partner: walks there instead of asking.
    void ReqTwinPray(const SPlayer* player, uint32_t roleId) const;

    int32_t owner = -1;
    std::map<uint16_t, std::set<uint16_t>> PrayableSkills;
    std::vector<int32_t> PrayingNpcs;

private:
    // The shared check of both pray requests; string 2447 when only the
    // permission flag is missing.
    static bool PrayCheck(const SPlayer* player);
    static int32_t LevelRate(const SPlayer& player, const char* column);
    static int32_t OfflineRate(int32_t n, int32_t singleRate);
};
