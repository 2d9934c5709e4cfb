#pragma once
#include <cstdint>
#include <list>
#include <set>
#include <string>

#include "base/stable_nodes.h"

// The treasure bowl of the local player: self fills a limited number of
// times a day, fills for friends (each once a day), and the gains once
// enough bowls were filled. The server reports the counters; this object
// keeps them, checks the daily limits before a request and tells the
// scripts (OnPlayerEvent).

// Task value 34 of the owner's task object: bits 0-30 self bowls today,
// bit 31 gains collected.
inline constexpr int32_t kTBowlTaskVal = 34;
inline constexpr uint32_t kTBowlGainsBit = 0x80000000u;
// Keys of the "PlayerTreasureBowl" section of the player configuration.
enum : int32_t {
    kTBowlBindMoneyEarn = 0,
    kTBowlBindIbA = 1,
    kTBowlBindIbB = 2,
    kTBowlLimitDo = 3,
    kTBowlSelfLimitDo = 4,
};
// The string whose text formats a record's time (month, day, hour, minute).
inline constexpr int32_t kStrTBowlTime = 2519;
inline constexpr size_t kTBowlNameBytes = 17;   // 16 characters and a NUL
inline constexpr size_t kTBowlTimeBytes = 23;   // 22 characters and a NUL
inline constexpr uint32_t kTBowlLogRecordBytes = 21;

struct SFrdTBowlInfo {
    char TBowlFrdName[kTBowlNameBytes] = {};
    char TBowlTimeStr[kTBowlTimeBytes] = {};
};

// Scripts may keep a record past the next list; its node stays readable.
using SFrdTBowlList = std::list<SFrdTBowlInfo, SStableNodeAllocator<SFrdTBowlInfo>>;

class SPlayerTreasureBowl {
public:
    void Reset(int32_t owner);
    void Clear();

    int32_t GetTBowlCnt() const { return BowlCnt; }
    int32_t GetTBowlCntLmt() const;
    int32_t GetSelfTBowlCnt() const;
    int32_t GetSelfTBowlCntLmt() const;
    int32_t GetTBowlToFrdGains() const;
    int32_t GetTBowlGainsIB() const;
    int32_t CanBeSelfTBowl() const;
    int32_t IsTBowlFriend(const char* name) const;
    int32_t CanBeTBowlGains() const;
    void BeginTBowlIter();
    // The record at the cursor (the cursor then advances); null at the end.
    const SFrdTBowlInfo* NextTBowlIter();

    // Named requests; 1 when sent.
    int32_t ReqSelfTBowl() const;
    int32_t ReqTBowlFriend(const char* name) const;
    int32_t ReqTBowlGains() const;

    // What the scripts apply.
    void UpdateTBowlCnt(int32_t n);
    void OnSelfTBowlSucess(int32_t n, int32_t v);
    void OnTBowlGainsSucess();
    void RefSelfTBowlCDTime(uint32_t t);
    void AddTBowlRecord(const char* name, uint32_t time, int32_t n);
    void TBowlToFriends(const char* name);
    void RefFrdTBowl(const char* name, int32_t v);
    void CleanTBowlInfoByDay();

    // Message 129 sub-ids 3 (the log) and 4 (friends served today), whole
    // messages. A negative count or one beyond the bytes rejects the
    // message; false then, and nothing changes.
    bool OnLoadTBowlInfo(const uint8_t* data, uint32_t length);
    bool OnTBowlNameList(const uint8_t* data, uint32_t length);

    const SFrdTBowlList& GetRecords() const { return Records; }
    const std::set<std::string>& GetBowlFriends() const { return BowlFriends; }
    int32_t GetSelfBowlCD() const { return SelfBowlCD; }

    int32_t Owner = -1;
    int32_t BowlCnt = 0;
    std::set<std::string> BowlFriends;
    int32_t SelfBowlCD = 0;
    SFrdTBowlList Records;

private:
    // Task value 34 of the owner; 0 without one.
    uint32_t TaskVal() const;
    bool HasOwner() const;

    SFrdTBowlList::const_iterator Iter = Records.end();
};

// The record time as the scripts show it: string 2519 filled with the local
// month, day, hour and minute of `time`, cut to 22 characters.
std::string STBowlTimeText(uint32_t time);

// Message 129 sub-ids 3 and 4 for the local player (pool slot 0); other
// sub-ids are not the bowl's. False when not applied.
bool STBowlOnMessage(const uint8_t* data, uint32_t length);
