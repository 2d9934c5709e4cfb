#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "item/power_mgr.h"

// The local player's powers: four rooms (room 0 the store, rooms 1 to 3 the
// equipment rooms that make up the winger), the ex-store of template ids
// waiting to be picked up or sold, the five power NPCs, the winger's
// attributes and the lock set sent along with a bulk devour. The server
// fills it through message 142 (the power module hands each sub-message to
// the entry points below); the scripts drive it through the Req methods,
// each of which checks locally first and sends client message 22 only when
// the check passes. Every change is told to the scripts through
// OnPowerEvent.
//
// SPlayerPowerViewer keeps the equipment rooms of another player that the
// local player asked to see (message 142 sub-id 10).
//
// Power records (SPower) come from the power record pool; a record belongs
// to exactly one list or viewer until it is released. Everything runs on the
// thread that ticks the client core.

class SPower;

// Message ids, sub-ids, lengths and error texts are the power module's
// (item/power_mgr.h).

// Rooms.
inline constexpr int32_t kPowerRoomCount = 4;
inline constexpr int32_t kPowerStoreRoom = 0;
inline constexpr int32_t kPowerStoreCapacity = 20;
inline constexpr int32_t kPowerEquipCapacity = 8;
inline constexpr int32_t kPowerStoreBaseSize = 5;
inline constexpr int32_t kPowerExStoreMax = 16;
inline constexpr int32_t kPowerNpcCount = 5;
// The viewer's slots: rooms 1 to 3, eight positions each.
inline constexpr int32_t kPowerViewSlots = 24;
// A bulk devour carries at most this many locked ids (one-byte count).
inline constexpr int32_t kPowerAllDevourMaxIds = 255;
// The movie played by PlayDeathMove.
inline constexpr int32_t kPowerDeathMovie = 402;

// Winger attributes (the scripts' "powerlist_*" constants).
enum EPowerWingerAttr : int32_t {
    kWingerPhysical = 0,
    kWingerMaxPhysicalAdd = 1,
    kWingerFragmentCnt = 2,
    kWingerOfferCnt = 3,
    kWingerRouseCnt = 4,
    kWingerLevel = 5,
    kWingerModelType = 6,
    kWingerSystemEnable = 7,
    kWingerModelVisible = 8,
    kWingerRestorePhysicalAdd = 9,
    kWingerSoarPhaseAdd = 10,
    kWingerAttrCount = 11,
};

// Result codes of the checks (0 may go).
enum EPowerError : int32_t {
    kPowerOk = 0,
    kPowerErrInvalid = 1,
    kPowerErrNoPlace = 2,
    kPowerErrNotFound = 3,
    kPowerErrNpcNotOpen = 4,
    kPowerErrNpcOpen = 5,
    kPowerErrVoucher = 6,
    kPowerErrCost = 7,
    kPowerErrPosOpen = 8,
    kPowerErrExp = 9,
    kPowerErrNoDevour = 10,
    kPowerErrNoSell = 11,
    kPowerErrFragment = 12,
    kPowerErrGroup = 13,
    kPowerErrNoOpenPos = 14,
    kPowerErrNoEquip = 15,
    kPowerErrRouseLimit = 16,
};

struct SPowerRoom {
    std::vector<uint32_t> slots;  // power ids by position, 0 empty
    int32_t base = 0;             // the smallest open size
    int32_t count = 0;            // occupied slots
    int32_t valid = 0;            // open positions, from 0

    int32_t Capacity() const { return static_cast<int32_t>(slots.size()); }
};

struct SPowerNpc {
    int32_t id = 0;
    int32_t offerOpen = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
    int32_t value3 = 0;
};

class SPlayerPowerList {
public:
    SPlayerPowerList();
    ~SPlayerPowerList();
    SPlayerPowerList(const SPlayerPowerList&) = delete;
    SPlayerPowerList& operator=(const SPlayerPowerList&) = delete;

    // ---- life cycle (the player object)
    void Reset(int32_t owner);
    void ResetNpcs();
    // Every record back to the pool, rooms and lock set emptied.
    void Clear();

    // ---- queries (the scripts' names)
    SPower* SearchID(uint32_t id) const;
    SPower* FindPowerByPos(int32_t room, int32_t pos) const;
    int32_t GetRoomValidSize(int32_t room) const;
    int32_t GetPowerFragmentCnt() const { return m_attr[kWingerFragmentCnt]; }
    int32_t GetPowerCurRouseCnt() const { return m_attr[kWingerRouseCnt]; }
    int32_t GetCurWingerPhysical() const
    {
        return m_attr[kWingerSystemEnable] != 0 ? m_attr[kWingerPhysical] : 0;
    }
    int32_t GetMaxWingerPhysical() const { return GetMaxEnergy(); }
    int32_t GetMaxEnergy() const;
    int32_t GetPowerSoarPhase() const;
    // 100 for a grade outside 1 to 3.
    int32_t GetPowerAttrModulus(int32_t grade) const;
    int32_t GetUnlockCost(int32_t room, int32_t pos) const;
    int32_t GetOfferNpcCost(int32_t npc) const;
    int32_t GetRouseNpcCost(int32_t npc) const;
    int32_t CanPowerNpcOffer(int32_t npc) const;
    int32_t GetExStorePowerCnt() const { return static_cast<int32_t>(m_exStore.size()); }
    int32_t GetWingerLevel() const { return m_attr[kWingerLevel]; }
    int32_t GetWingerModelID() const { return m_attr[kWingerModelType]; }
    int32_t IsWingerVisible() const { return m_attr[kWingerModelVisible]; }
    int32_t IsSystemEnable() const { return m_attr[kWingerSystemEnable]; }
    int32_t GetPowerTotalScore() const;
    const char* GetPowerNpcTip(int32_t npc) const;
    const char* GetPowerNpcName(int32_t npc) const;
    int32_t GetPowerNpcRouseLimit(int32_t npc) const;
    int32_t BeginExStoreIter();
    int32_t NextExStoreIter();

    // ---- checks: 0 may go, else an EPowerError code; nothing is sent
    int32_t CheckMovePower(int32_t rs, int32_t ps, int32_t rd, int32_t pd) const;
    int32_t CheckOfferNpc(int32_t npc) const;
    int32_t CheckRouseNpc(int32_t npc) const;
    int32_t CheckPickUpPower(int32_t index) const;
    int32_t CheckSellPower(int32_t index) const;
    int32_t CheckDevour(uint32_t first, uint32_t second) const;
    int32_t CheckBuyPower(int32_t shopRow) const;
    int32_t CheckUnlockPosition(int32_t room, int32_t pos) const;
    bool CanPlace(int32_t room, int32_t pos, int32_t templateId) const;
    // Shows the system message of a code.
    void ShowError(int32_t code) const;

    // ---- requests (client message 22); a failed check shows its message
    void ReqDevour(uint32_t first, uint32_t second);
    void ReqMovePower(int32_t rs, int32_t ps, int32_t rd, int32_t pd = -1);
    void ReqOfferNpc(int32_t npc);
    void ReqPickUpPower(int32_t index);
    void ReqRouseNpc(int32_t npc);
    void ReqSellPower(int32_t index);
    void ReqUnlockPosition(int32_t room, int32_t pos);
    void ReqBuyPower(int32_t shopRow);
    void ReqRmvPower(uint32_t id);
    void ReqAllPickUp();
    void ReqAllSell();
    void ReqAllDevour(int32_t room = 0);
    void ReqAllOffer();
    void ReqLockPower(int32_t id, int32_t ignored = 0);
    void ClearLockPower() { m_locks.clear(); }
    void ReqChangeWingVisible(int32_t visible);
    void PlayDeathMove();

    // ---- message 142, one entry per sub-id: the whole message (byte 0 =
    // 142, byte 1 the sub-id) and its length. False when the message does
    // not fit its layout; a rejected message changes nothing. Each does
    // nothing more while the owner is not a valid player.
    bool OnPowerSet(const uint8_t* msg, uint32_t len);        // 0
    bool OnPowerRemoved(const uint8_t* msg, uint32_t len);    // 1
    bool OnPowerMoved(const uint8_t* msg, uint32_t len);      // 2
    bool OnPowerFieldSet(const uint8_t* msg, uint32_t len);   // 3
    bool OnWingerAttrSet(const uint8_t* msg, uint32_t len);   // 4
    bool OnRoomSizeSet(const uint8_t* msg, uint32_t len);     // 5
    bool OnSync(const uint8_t* msg, uint32_t len);            // 6: 2 (nothing) or 52 + 4e + 15n
    bool OnNpcCanOfferSet(const uint8_t* msg, uint32_t len);  // 7: NPC 0 to 4; also stores value 1
    bool OnExStoreAdd(const uint8_t* msg, uint32_t len);      // 8
    bool OnExStoreRemove(const uint8_t* msg, uint32_t len);   // 9

    // ---- state for the module, the viewer and tests
    int32_t GetOwner() const { return m_owner; }
    const SPowerRoom& Room(int32_t room) const { return m_rooms[static_cast<size_t>(room)]; }
    const std::vector<int32_t>& ExStore() const { return m_exStore; }
    const std::set<int32_t>& LockSet() const { return m_locks; }
    const SPowerNpc& Npc(int32_t npc) const { return m_npcs[static_cast<size_t>(npc)]; }
    int32_t Attr(int32_t index) const
    {
        return index >= 0 && index < kWingerAttrCount ? m_attr[static_cast<size_t>(index)] : 0;
    }
    size_t RecordCount() const { return m_powers.size(); }

    // Places a new record for a server id; the id, or 0 when nothing was
    // placed (see the .cpp for the conditions).
    uint32_t PlaceNewPower(int32_t templateId, int32_t room, int32_t pos, uint32_t id);

private:
    void ApplyPowerSet(int32_t room, int32_t pos, int32_t level, uint32_t id, int32_t templateId, int32_t exp);
    void ApplyPowerRemoved(uint32_t id);
    void ApplyPowerMoved(int32_t rs, int32_t ps, int32_t rd, int32_t pd);
    void ApplyFieldSet(int32_t field, uint32_t id, int32_t value);
    void ApplyWingerAttr(int32_t index, int32_t value);
    void ApplyRoomSize(int32_t lastPos, int32_t room);
    void ApplyNpcCanOffer(int32_t flag, int32_t npc);
    void ApplyExStoreAdd(int32_t templateId);
    void ApplyExStoreRemove(int32_t index);
    bool OwnerValid() const;
    // The owner player's item list check and values; false / 0 without one.
    bool AffordGoods(int32_t goodsId, int32_t count) const;
    int32_t VoucherCount() const;
    uint64_t PlayerExp() const;
    SPower* AddRecord(uint32_t id, int32_t templateId);
    void RemoveRecord(SPower* power);
    uint32_t IdAt(int32_t room, int32_t pos) const;
    bool TakeOut(int32_t room, int32_t pos);
    bool PutIn(int32_t room, int32_t pos, uint32_t id);
    void ApplyMove(int32_t rs, int32_t ps, int32_t rd, int32_t pd);
    void ApplySync(const uint8_t* body, uint32_t len);
    void ReleaseAll();

    int32_t m_owner = -1;
    std::vector<int32_t> m_exStore;
    std::array<SPowerRoom, kPowerRoomCount> m_rooms;
    std::map<uint32_t, SPower*> m_powers;
    std::array<SPowerNpc, kPowerNpcCount> m_npcs;
    std::array<int32_t, kWingerAttrCount> m_attr{};
    size_t m_cursor = 0;
    std::set<int32_t> m_locks;
};

class SPlayerPowerViewer {
public:
    SPlayerPowerViewer() = default;
    ~SPlayerPowerViewer();
    SPlayerPowerViewer(const SPlayerPowerViewer&) = delete;
    SPlayerPowerViewer& operator=(const SPlayerPowerViewer&) = delete;

    void Reset(int32_t owner);
    // The viewed records back to the pool.
    void Clear();

    // Asks for another player's powers (22/15); the power module's file
    // holds it.
    void ReqViewEquip(uint32_t playerId);
    int32_t GetSoarPhase() const { return m_soarPhase; }
    int32_t GetWingLevel() const { return m_wingLevel; }
    int32_t GetWingModel() const { return m_wingModel; }
    int32_t GetCurPhysical() const { return m_curPhysical; }
    int32_t GetMaxPhysical() const { return m_maxPhysical; }
    int32_t GetFragmentCnt() const { return m_fragmentCnt; }
    int32_t GetPowerScore() const { return m_score; }
    uint32_t GetViewedID() const { return m_viewedId; }
    int32_t GetRoomValidSize(int32_t room) const;
    SPower* FindPowerByPos(int32_t room, int32_t pos) const;

    // Message 142 sub-id 10; false when shorter than its head.
    // Entries whose count the message does not fill reject it whole.
    bool OnEquipView(const uint8_t* msg, uint32_t len);
    int32_t GetOwner() const { return m_owner; }
    int32_t RecordCount() const;

private:
    void ReleaseRecords();

    int32_t m_owner = -1;
    std::array<uint8_t, kPowerRoomCount> m_open{};
    std::array<SPower*, kPowerViewSlots> m_slots{};
    uint32_t m_viewedId = 0;
    int32_t m_soarPhase = 0;
    int32_t m_wingLevel = 0;
    int32_t m_wingModel = 0;
    int32_t m_curPhysical = 0;
    int32_t m_maxPhysical = 0;
    int32_t m_fragmentCnt = 0;
    int32_t m_score = 0;
};
