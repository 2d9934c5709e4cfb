#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// The local player's creature-fight state: the own rank, the players that
// can be challenged (message 136 sub-id 7), the rank list (sub-id 6), the
// challenge counts and prices and the fight awards read from the fight
// tables, and the challenge requests. The server decides every fight; the
// client only shows and asks.

class SCreatureList;
class SPlayer;

// Names hold at most 16 characters and a NUL; fight and pet UUIDs 49.
inline constexpr int32_t kCrtFightNameSize = 17;
inline constexpr int32_t kCrtFightUuidSize = 50;

// One player that can be challenged (handed to the scripts).
struct SCrtFightChallengeInfo {
    char RoleName[kCrtFightNameSize] = {};
    int32_t Rank = 0;
    uint32_t CrtTmpId = 0;
    int32_t RoleProf = 0;
    int32_t FightVal = 0;
};

// One entry of the rank list.
struct SClientCrtFightRankDesc {
    int32_t Rank = 0;
    char RoleName[kCrtFightNameSize] = {};
};

// One fight result (sub-id 8).
struct SClientCFResultData {
    char FightUUID[kCrtFightUuidSize] = {};
    char TargetName[kCrtFightNameSize] = {};
    int32_t TargetProf = 0;
    char SelfCrtUUID[kCrtFightUuidSize] = {};
    char SelfCrtName[kCrtFightNameSize] = {};
    uint32_t SelfCrtTmpID = 0;
    char TarCrtUUID[kCrtFightUuidSize] = {};
    char TarCrtName[kCrtFightNameSize] = {};
    uint32_t TarCrtTmpID = 0;
    int32_t ResultType = 0;
    int32_t RankChgType = 0;
    uint32_t IsChallenge = 0;
    int32_t GainGold = 0;
    int32_t GainSilver = 0;
    int32_t ResultRank = 0;
};

// Message 136 layouts of the fight sub-ids.
inline constexpr uint32_t kCrtFightRankHeadLen = 9;         // sub-id 6 before its entries
inline constexpr uint32_t kCrtFightRankEntryLen = 19;
inline constexpr uint32_t kCrtChallengeHeadLen = 3;         // sub-id 7 before its entries
inline constexpr uint32_t kCrtChallengeEntryLen = 26;
inline constexpr int32_t kCrtChallengeMaxEntries = 5;
inline constexpr uint32_t kCrtFightResultLen = 220;         // sub-id 8
// The rank board of sub-id 6 counts its lines in one byte.
inline constexpr int32_t kCrtFightRankMaxLines = 255;

class SCreatureActivity {
public:
    SCreatureActivity() = default;
    SCreatureActivity(const SCreatureActivity&) = delete;
    SCreatureActivity& operator=(const SCreatureActivity&) = delete;

    // With the player record: the owner slot, rank 0, no challenges and
    // the cursor at the end; the rank list keeps its entries.
    void Init(int32_t ownerIndex);

    int32_t GetSelfRank() const { return selfRank; }
    // Stores a different rank and raises OnRefCrtFightInfo; an equal rank
    // does nothing.
    void SetSelfRank(int32_t rank);
    // `enablechallenge_cnt` / `enablechallenge_buycnt` (-1 when missing).
    int32_t GetMaxChallengeCnt() const;
    int32_t GetMaxChallengeBuyCnt() const;
    // The maxima less the owner's used counts; 0 without an owner player.
    int32_t GetResidueChallengeCnt() const;
    int32_t GetResidueChallengeBuyCnt() const;
    // Price of the next challenge purchase from the fight cost table.
    int32_t GetChallengeIBCost() const;
    // The owner's consecutive wins; 0 without an owner player.
    int32_t GetContinueWinCnt() const;
    // Award money of the own rank: kind 0 a win (0 unless flag is 0), kind 1
    // a loss (a percentage of it), other kinds 0.
    int32_t GetAwardMoney(int32_t flag, int32_t kind) const;
    // Icon and tips of award n ("" when absent).
    const char* GetAwardItemIcon(int32_t n) const;
    const char* GetAwardItemTips(int32_t n) const;

    // Iteration over the challenges by ascending rank: Begin puts the
    // cursor before the lowest rank, Next returns the entry after the last
    // one it returned, null at the end (and until the next Begin). The
    // cursor keeps the last rank, not a position in the map, so entries
    // added between calls are reached and a replaced list ends the walk.
    void BeginChallengeIter();
    SCrtFightChallengeInfo* NextChallengeIter();
    int32_t GetFightRankNum() const { return fightRankCount; }
    // Entry i (from 0); null out of range.
    SClientCrtFightRankDesc* GetFightRankByIdx(int32_t i);

    // Requests; 1 when sent.
    int32_t ReqSearchRank(int32_t n) const;
    int32_t ReqChallenge(int32_t n) const;
    int32_t ReqLookResult(const char* text) const;

    // Message 136 sub-ids 6, 7 and 8 (the whole message); false when it is
    // shorter than its layout (nothing changed, nothing raised).
    bool OnFightRank(const uint8_t* msg, uint32_t length);
    bool OnChallengeData(const uint8_t* msg, uint32_t length);
    bool OnFightResult(const uint8_t* msg, uint32_t length);

    // The challenges emptied; their records go back to the store.
    void ClearChallenges();
    // The entry of `rank` set to `info`: assigned in place when the rank is
    // listed, else in a record from the store.
    SCrtFightChallengeInfo* PutChallenge(const SCrtFightChallengeInfo& info);
    // Frees the record stores and empties the board (at shutdown: records
    // handed to the scripts stay valid until then).
    void FreeRecords();

    // ---- fields, in order
    int32_t ownerIndex = -1;
    int32_t selfRank = 0;
    // Rank -> record. The records live in challengeStore and are reused in
    // place when the list is replaced, so a record the scripts still hold
    // reads a live entry, never freed memory.
    std::map<int32_t, SCrtFightChallengeInfo*> challenges;
    // The rank of the entry Next returned last (valid when challengeCursor
    // is kCursorAfter).
    int32_t challengeCursorRank = 0;
    enum : int32_t { kCursorAtEnd = 0, kCursorAtStart = 1, kCursorAfter = 2 };
    int32_t challengeCursor = kCursorAtEnd;
    // Lines 0 .. fightRankCount - 1 are the board. The vector only grows
    // (to at most kCrtFightRankMaxLines), so a line the scripts hold stays
    // in place when a shorter board replaces it.
    std::vector<SClientCrtFightRankDesc> fightRanks;
    int32_t fightRankCount = 0;

private:
    SPlayer* OwnerPlayer() const;

    std::vector<std::unique_ptr<SCrtFightChallengeInfo>> challengeStore;
    std::vector<SCrtFightChallengeInfo*> challengeFree;
};
