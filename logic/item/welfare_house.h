#pragma once
#include <cstdint>

class SItem;
class SPlayer;

// The welfare house: a daily card-turning draw every player carries. A
// board of 30 face-down positions is turned one card at a time, a limited
// number of times a day (by membership level) and with a cool-down between
// turns; a turned card holds a reward the player then collects. The server
// decides every outcome: the client keeps the board it is sent (message
// 121), the three counters the scripts report, and tests every request
// against the limits before it goes out. A refused request is dropped
// silently (the scripts show their own hints).
//
// Everything runs on the thread that ticks the client core.

inline constexpr uint8_t kMsgWelfareItems = 121;
inline constexpr uint32_t kWelfareMsgHeadLen = 2;
inline constexpr uint32_t kWelfareEntryLen = 12;
inline constexpr int32_t kWelfarePositions = 30;
inline constexpr int32_t kWelfareShowItems = 8;
// The treasure bag must have this many free places for a double draw.
inline constexpr int32_t kWelfareDoubleBagRoom = 10;

// Gain types of a position.
enum : int32_t {
    kWHRewardNull = -1,        // face down
    kWHRewardNormalItem = 0,
    kWHRewardSalePackage = 1,
    kWHRewardRandCnt = 2,
    kWHRewardNum = 3,
};

// The synchronised counters.
enum : int32_t {
    kWHAttrTodayCount = 0,
    kWHAttrDoubleLeft = 1,
    kWHAttrCoolDown = 2,       // seconds
    kWHAttrCount = 3,
};

// One board position as the scripts read it.
struct SWelfareItemInfo {
    uint8_t PosIdx = 0;
    int8_t GainType = -1;
    uint8_t unused[2] = {};
    uint32_t IsReceived = 0;
    int32_t RowIdx = 0;
};

class SWelfareHouse {
public:
    // The player in pool slot `owner` was set up: the board face down, the
    // counters and the cool-down start 0.
    void Init(int32_t owner);
    // The player left: the owner is forgotten.
    void Clear() { m_nOwner = -1; }
    int32_t GetOwner() const { return m_nOwner; }

    // ---- what the scripts read
    // "welfarecnt<member level + 1>" of "PlayerWelfareCnt" (a member level
    // outside 0..2 uses entry 0); 0 without a live owner.
    int32_t GetWHMaxCntPreDay() const;
    int32_t GetWHCurCntPreDay() const { return m_aAttr[kWHAttrTodayCount]; }
    // Seconds of cool-down left (never below 0); 0 without a live owner.
    int32_t GetCDLeftTime() const;
    // "time<today's count - 1>" of "WelfareCoolDown"; -1 when there is no
    // such key.
    int32_t GetCDTotalTime() const;
    int32_t GetDoubleLeftTime() const { return m_aAttr[kWHAttrDoubleLeft]; }
    // "doublerand_maxcnt" of "WelfareRandInfo"; -1 when missing.
    int32_t GetDoubleMaxTime() const;
    // Position 0..29; null otherwise.
    SWelfareItemInfo* GetWHItemInfo(int32_t position);
    static int32_t GetWHItemMaxCnt() { return kWelfarePositions; }
    static int32_t GetModelItemCnt() { return kWelfareShowItems; }
    // The description item of show item 0..7 (null above 7 or without
    // one), and of a row of "WelfareHouseReceiveItemCfg" (null beyond the
    // table). Both are the item module's shared description item.
    SItem* GetModelItemByIdx(uint32_t i) const;
    SItem* GetItemByRowIdx(uint32_t row) const;

    // ---- requests (each sends only when its local test passes)
    void ReqTurnOver(int32_t position);
    void ReqItemDoubleRand(int32_t general, int32_t detail, int32_t particular, int32_t level, int32_t count = 1);
    void ReqDiamondDoubleRand(int32_t amount);
    void ReqGetReward(int32_t position);

    // ---- what the scripts and the server set
    // Counter index 0..2 := value, when it changes; a change of the
    // cool-down restarts it at the server time now. OnItemEvent.
    // OnWHSyncAttrChged(index, value) tells the scripts.
    void ChgAutoSyncAttr(int32_t index, int32_t value);
    // The day changed: every position face down and not received (row
    // indexes and counters stay); OnItemEvent.OnClearWHData().
    void ClearDataByDay();
    // Message 121: false, with nothing changed, when the message is shorter
    // than its head or the entries its count names. At most 30 entries are
    // applied; OnItemEvent.OnReceiveWHItem(table of their positions).
    bool OnReceiveItems(const uint8_t* message, uint32_t length);

    uint32_t GetCoolDownStart() const { return m_nCoolDownStart; }

private:
    SPlayer* Owner() const;

    int32_t m_nOwner = -1;
    uint32_t m_nCoolDownStart = 0;
    int32_t m_aAttr[kWHAttrCount] = {};
    SWelfareItemInfo m_aItems[kWelfarePositions];
};

// Whether message 121 carries its head and every entry that is read: as
// many as its count names, at most 30.
bool SWelfareMsgFits(const uint8_t* message, uint32_t length);
