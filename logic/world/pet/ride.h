#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "world/represent/represent_unit.h"

// Mounts of the local player. The server owns them; the client keeps one
// SRide per mount in the ride list of the local player's record, fills them
// from messages 80 to 84 of the NPC set's range, keeps two hidden models per
// mount for the user interface (the current and the next growth stage),
// sends the mount requests and tells the scripts through OnRideEvent.
// Ride objects come from the ride pool (g_RidePool). Everything runs on the
// logic thread but the local id counter, which is atomic.

class SRideList;
class SSkill;
class SItem;

inline constexpr int32_t kRidePoolSize = 72;
inline constexpr int32_t kRideUnaryCount = 14;
inline constexpr int32_t kRideAccCount = 8;
inline constexpr int32_t kRideNameSize = 32;           // 31 characters and a NUL
inline constexpr int32_t kRideRecordSkillCount = 10;
inline constexpr int32_t kRideAtkAttrCount = 6;
inline constexpr int32_t kMaxSelfTradeRides = 5;
// The skill whose sub-skill tells how many mounts the avatar may keep, and
// the skill the summon casts.
inline constexpr uint32_t kRideCountSkill = 12;
// Skill ids a ride record may carry: 1 to this.
inline constexpr int32_t kRideRecordSkillMax = 4000;

// Unary values (index in message 80).
enum : int32_t {
    kRideUnaryTemplate = 0,
    kRideUnaryStrength = 1,
    kRideUnaryColor = 2,
    kRideUnary3 = 3,
    kRideUnaryFeedLv = 4,
    kRideUnaryFailedFeeds = 5,
    kRideUnaryGrowth0 = 6,  // .. 11
    kRideUnaryBind = 12,
    kRideUnaryLock = 13,
};
// Accumulators.
enum : int32_t {
    kRideAccMaxStrength = 0,
    kRideAccSpeed = 1,
    kRideAccAtkAttr0 = 2,  // .. 7
};

// Messages.
inline constexpr uint8_t kMsgRideUnary = 80;
inline constexpr uint8_t kMsgRideAccs = 81;
inline constexpr uint8_t kMsgRideAdd = 82;
inline constexpr uint8_t kMsgRideSkills = 83;
inline constexpr uint8_t kMsgRideView = 84;
inline constexpr uint32_t kRideRecordLen = 117;      // message 82
inline constexpr uint32_t kRideViewLen = 121;        // message 84
inline constexpr uint32_t kRideUnaryEntryLen = 5;    // message 80 after the id
inline constexpr uint32_t kRideAccEntryLen = 6;      // message 81 after the id

// System messages and texts.
inline constexpr int32_t kRideBagFullText = 2100;
inline constexpr int32_t kRideRenameRefusedText = 1578;
inline constexpr int32_t kRideStudyLevelText = 2857;
inline constexpr int32_t kRideStudyFeedText = 2858;
inline constexpr int32_t kRideStudyReplaceText = 2865;

// {base, add, percent, final}; final = (base + add) x (percent + 100) / 100
// in 64 bits, saturated to -2147483647..2147483647.
struct SRideAcc {
    int32_t base = 0;
    int32_t add = 0;
    int32_t percent = 0;
    int32_t final = 0;
    void Recompute();
};

class SRide {
public:
    SRide() = default;
    ~SRide();
    SRide(const SRide&) = delete;
    SRide& operator=(const SRide&) = delete;

    // A ride from the pool: the server's id, or a fresh local id for 0; the
    // list's owner slot, the template's name and (for level -1) level, the
    // configured maximum strength, and the models. Null when the pool is
    // exhausted or the template id is above the rows of ride.txt.
    static SRide* Create(uint32_t id, SRideList* list, int32_t templateId, int32_t level);
    // Id 0, owner -1, models destroyed, the object back to the pool. Null
    // and objects of no pool are ignored (the models are still destroyed).
    static void Release(SRide* ride);

    // ---- readers
    uint32_t GetID() const { return id; }
    const char* GetName() const { return name; }
    int64_t GetExp() const { return exp; }
    int32_t GetLv() const { return level; }
    int32_t GetTemplateId() const { return unary[kRideUnaryTemplate]; }
    int32_t GetLife() const { return unary[kRideUnaryStrength]; }
    int32_t GetColor() const;
    int32_t CanRecordLog() const;
    int32_t GetFeedLv() const { return unary[kRideUnaryFeedLv]; }
    int32_t GetCurFailedG() const { return unary[kRideUnaryFailedFeeds]; }
    int32_t IsBind() const { return unary[kRideUnaryBind]; }
    int32_t IsLocked() const { return unary[kRideUnaryLock] > 0 ? 1 : 0; }
    int32_t GetLifeUplimit() const { return accs[kRideAccMaxStrength].final; }
    int32_t GetSpeed() const { return accs[kRideAccSpeed].final; }
    int32_t GetSpeedP() const { return accs[kRideAccSpeed].final / 100; }
    int32_t GetAtkAttrVal(int32_t i) const;
    int32_t CalcValueScore() const;
    int32_t GetSkillNum() const { return static_cast<int32_t>(skills.size()); }
    // The description skill object of skill i (level 1); null outside.
    SSkill* GetSkillByIdx(int32_t i) const;
    int32_t GetRepresentID() const { return model.m_nHandle; }
    int32_t GetNextGenRpID() const { return nextModel.m_nHandle; }

    // ---- template and configuration
    int64_t GetExpLimit() const;
    const char* GetAtkAttrName(int32_t i) const;
    int32_t GetAtkAttrGrowVal(int32_t i) const;
    int32_t GetAtkAttrGrowMaxVal(int32_t i) const;
    int32_t GetFeedSucRate() const;
    int32_t GetFeedSucExtraRate() const;
    const char* GetDesc() const;
    int32_t GetFoodType() const;
    const char* GetOriginalName() const;
    int32_t GetBaseSpeed() const;
    int32_t ChkFalg(int32_t mask) const;
    int32_t GetFeedLvLimit() const;
    int32_t GetCurFailedUplimitG() const;
    // Copies at most 31 characters and raises OnRideChged; nothing is sent.
    void Rename(const char* text);

    // ---- internal
    void SetName(const char* text);
    // The current and next representation ids of the growth stages.
    int32_t CurrentRepresentId() const;
    int32_t NextRepresentId(int32_t current) const;
    void RebuildModels();
    void DestroyModels();
    int32_t TemplateInt(int32_t column) const;
    const char* TemplateStr(int32_t column) const;

    uint32_t id = 0;
    int32_t ownerIndex = -1;
    char name[kRideNameSize] = {};
    int64_t exp = 0;
    int32_t level = 0;
    int32_t unary[kRideUnaryCount] = {};
    SRideAcc accs[kRideAccCount];
    std::vector<int32_t> skills;
    SMeshUnit model;
    SMeshUnit nextModel;
};

// The ride record of messages 82 and 84, as read.
struct SRideRecord {
    uint32_t id = 0;
    int32_t templateId = 0;
    int64_t exp = 0;  // 82: 8 bytes; 84: the first 4, sign-extended
    int32_t level = 0;
    char name[kRideNameSize] = {};
    int32_t strength = 0;
    int32_t color = 0;
    int32_t feedLv = 0;
    int32_t unary3 = 0;
    int32_t failedFeeds = 0;
    int32_t bind = 0;
    int32_t growth[kRideAtkAttrCount] = {};
    int32_t finals[kRideAccCount] = {};
    std::vector<int32_t> skills;  // ids 1..4000, in order
    uint32_t ownerId = 0;         // 84 only
};
// Reads the record of a whole message 82 (view false) or 84 (view true);
// false when the length is not the message's.
bool SReadRideRecord(const uint8_t* msg, uint32_t length, bool view, SRideRecord* out);

class SRideList {
public:
    SRideList() = default;
    ~SRideList();
    SRideList(const SRideList&) = delete;
    SRideList& operator=(const SRideList&) = delete;

    // With the player's record: owner slot, no active ride, empty maps.
    void Init(int32_t owner);
    // Every ride released, maps emptied, owner -1, no active ride.
    void Clear();

    int32_t GetRideCnt() const { return static_cast<int32_t>(m_rides.size()); }
    SRide* BeginIterRides();
    SRide* IterNextRides();
    int32_t GetMaxRideCnt() const;
    SRide* GetCurActivatedRide() const { return m_active; }
    SRide* FindRideByID(uint32_t id) const;
    int32_t GetOwner() const { return m_owner; }
    const std::map<uint32_t, int32_t>& GetSelfTradeRides() const { return m_selfTrade; }

    // ---- server side
    void ProcessAddRide(const SRideRecord& record);  // message 82
    // Inserts the ride unless its id is present; raises OnRideAdd. True when
    // inserted.
    bool AddRide(SRide* ride);
    // Takes the ride out (bag check for the active ride); the ride object
    // when it left the list, else null. Leaving the list as the active ride
    // ends the activation.
    SRide* RemoveRide(uint32_t id);
    // RemoveRide and release; 1 when the ride was destroyed.
    int32_t Destroy(uint32_t id);
    void ProcessRename(uint32_t id, const char* text);
    void ProcessActiveRide(uint32_t id);
    void ProcessExp(uint32_t id, int32_t level, int32_t exp);
    void ProcessSelfTradeRideChg(uint32_t id, int32_t value, uint32_t flag);
    void ClearSelfTradeRides() { m_selfTrade.clear(); }

    // ---- requests; 1 when sent
    int32_t ReqActiveRide(uint32_t id);
    int32_t ReqDropRide(uint32_t id);
    int32_t ReqRenameRide(uint32_t id, const char* text);
    int32_t ReqSeat(uint32_t value);
    int32_t ReqFeed();
    int32_t ReqRevive(int32_t unused, uint32_t value);
    int32_t ReqStudySkill(uint32_t rideId, uint32_t itemId, uint32_t skillId);
    int32_t ReqSummon();
    void ReqBuyReviveItem(int32_t) {}
    void ReqBuyFeedItem(int32_t) {}

    // ---- tables
    SItem* GetReviveItem(int32_t kind) const;
    int32_t GetCurReviveCost() const;
    SItem* GetFeedItem() const;
    int32_t GetCurFeedCost() const;
    int32_t GetCurFeedSucRate() const;
    int32_t GetFeedP(int32_t n) const;
    int32_t IsCurCanFeed() const;
    const char* GetTmpIcon(int32_t templateId) const;
    SItem* GetDefaultSkillItem(int32_t n) const;

private:
    // Moves the ride bag's open size from the active ride's bag places to
    // the new ride's and makes it active; OnRideAcive.
    void SwitchActive(SRide* ride);

    SRide* m_active = nullptr;
    std::map<uint32_t, int32_t> m_selfTrade;
    std::map<uint32_t, SRide*> m_rides;
    // The id IterNextRides continues after; by id, so that a ride leaving
    // the list while the scripts iterate does not break the walk.
    uint32_t m_cursorId = 0;
    bool m_cursorValid = false;
    int32_t m_owner = -1;
};

// The view of another player's mount.
class SPlayerRideViewer {
public:
    SPlayerRideViewer() = default;
    ~SPlayerRideViewer();
    SPlayerRideViewer(const SPlayerRideViewer&) = delete;
    SPlayerRideViewer& operator=(const SPlayerRideViewer&) = delete;

    // With the player's record: the view object of template 1 and the
    // default level (none when ride.txt is empty).
    void Init(int32_t owner);
    void Clear();
    SRide* GetRide() const { return m_ride; }

    int32_t ReqViewRideById(uint32_t ownerId, uint32_t rideId);
    int32_t ReqViewRideByName(const char* ownerName, uint32_t rideId);
    // Message 84.
    void ProcessView(const SRideRecord& record);

private:
    int32_t m_owner = -1;
    SRide* m_ride = nullptr;
};

// Creates the ride pool (the global data set-up's pool hook); 1 or 0.
int SCreateRidePool(int32_t capacity);
// The local id counter back to 1.
void SResetRideSerial();
// Sets the counter so that the next local id is `next` (0 is then skipped).
void SSetRideSerialCounter(uint32_t next);
// The next local id: 1, 2, ... never 0.
uint32_t SNextLocalRideId();

// The NPC set's handlers of messages 80 to 84 (the whole message from its
// id byte). Each reads the message whole; a message that does not fit is
// dropped, and so is every message while no local player exists. True when
// the message was read and applied.
bool SRideOnUnaryMsg(const uint8_t* msg, uint32_t length);   // 80
bool SRideOnAccsMsg(const uint8_t* msg, uint32_t length);    // 81
bool SRideOnAddMsg(const uint8_t* msg, uint32_t length);     // 82
bool SRideOnSkillsMsg(const uint8_t* msg, uint32_t length);  // 83
bool SRideOnViewMsg(const uint8_t* msg, uint32_t length);    // 84
