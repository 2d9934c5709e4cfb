#pragma once
#include <cstdint>

// The armour-set state of a set of worn equipment: which sets its pieces
// belong to and how many pieces of each are worn and effective. The local
// player's item list keeps one for its own equipment, the item viewer one
// for the equipment of the player it shows.

// The state of one armour set (Lua type SArmorSetState).
struct SArmorSetState {
    static constexpr int32_t kParts = 11;
    // Row id of "armorset"; 0 in a free record.
    uint32_t ArmorID = 0;
    // Pieces of the set worn and effective.
    int32_t ActivedCount = 0;
    int32_t parts[kParts] = {};

    // 1 when piece n of the set is worn; 0 for any other n.
    uint32_t IsPartActivated(int32_t n) const
    {
        return n >= 0 && n < kParts ? static_cast<uint32_t>(parts[n]) : 0u;
    }
};

// A watcher of worn equipment; by itself it watches nothing.
class SEquipMonitor {
public:
    virtual ~SEquipMonitor() = default;
    virtual void Clear() {}
};

class SArmorsetMonitor : public SEquipMonitor {
public:
    static constexpr int32_t kRecords = 11;
    static constexpr int32_t kEquipSlots = 31;
    // The attribute equipment parts, the only ones that form sets.
    static constexpr int32_t kFirstSetPart = 17;
    static constexpr int32_t kLastSetPart = 27;

    // Record count 0 and every record zero.
    void Clear() override;
    // Recomputes every record from 31 equipment slots (item pool indices,
    // -1 empty). Pieces count only while their equipment is effective for
    // the local player; a twelfth set finds no record and is not counted.
    void OnEquipChanged(const int32_t slots[kEquipSlots]);
    // The first record with that set id among the records in use; null
    // when none.
    const SArmorSetState* FindState(int32_t setId) const;

    int32_t GetCount() const { return m_nCount; }
    const SArmorSetState& Record(int32_t i) const { return m_aRecords[i]; }

private:
    int32_t m_nCount = 0;
    SArmorSetState m_aRecords[kRecords];
};
