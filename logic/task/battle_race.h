#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/client_modules.h"
#include "task/task_time.h"

// The battle race: a tournament the server runs across servers (qualifying
// races, a draw, three finals days with spectators, flowers, eggs and
// wagers). The module keeps the tournament state and the lists of the last
// searches (server message 143) and answers the scripts as the global
// BRMgr; the player's SPlayerBattleRace checks and sends the tournament
// requests. Everything runs on the thread that ticks the client core.

// ---------------------------------------------------------------- messages

inline constexpr uint8_t kMsgBattleRace = 143;
enum : uint8_t {
    kBRSubQualifyRank = 0,
    kBRSubOpRank = 1,
    kBRSubFinalsAgainst = 2,
    kBRSubFinalsRace = 3,
};
inline constexpr uint32_t kBRQualifyHeadLen = 5;
inline constexpr uint32_t kBRQualifyRecordLen = 70;
inline constexpr uint32_t kBROpRankHeadLen = 4;
inline constexpr uint32_t kBROpRankRecordLen = 56;
inline constexpr uint32_t kBRFinalsAgainstHeadLen = 3;
inline constexpr uint32_t kBRFinalsAgainstRecordLen = 115;
inline constexpr uint32_t kBRFinalsRaceMsgLen = 48;
inline constexpr uint32_t kBRFinalsRaceRecordLen = 22;

inline constexpr int32_t kBRRoleNameSize = 17;  // 16 characters and a NUL
inline constexpr int32_t kBRSvrNameSize = 33;   // 32 characters and a NUL

// ---------------------------------------------------------------- states, kinds, results

enum : int32_t {
    kBRStateFree = 0,
    kBRStateQualify = 1,
    kBRStateDrawLots = 2,
    kBRStateFinals = 3,
};
inline constexpr int32_t kBROpKinds = 2;       // 0 flowers, 1 eggs
inline constexpr int32_t kBRQualifyPeriods = 5;
inline constexpr int32_t kBRFinalsDays = 3;
inline constexpr int32_t kBRPairings = 4;

// Result codes of the local checks (shown through the result table).
enum : int32_t {
    kBRResultOk = 0,
    kBRResultBadArg = 1,
    kBRResultNotRunning = 137,
    kBRResultLevelLow = 138,
    kBRResultNotQualifyTime = 140,
    kBRResultNotWatchTime = 143,
    kBRResultNotFinals = 151,
    kBRResultNotDrawTime = 153,
    kBRResultNoMoney = 157,
    kBRResultNoIB = 158,
    kBRResultNoBindMoney = 159,
};

// ---------------------------------------------------------------- records (script types)

struct SCBRQualityRankInfo {
    int32_t Rank = 0;
    char RoleName[kBRRoleNameSize] = {};
    char SvrName[kBRSvrNameSize] = {};
    uint32_t SvrID = 0;
    int32_t Prof = 0;
    int32_t Level = 0;
    int32_t Combat = 0;
    int32_t WinTimes = 0;
    int32_t LoseTimes = 0;
};

struct SCBROpRankInfo {
    int32_t Rank = 0;
    char RoleName[kBRRoleNameSize] = {};
    char SvrName[kBRSvrNameSize] = {};
    int32_t OpNum = 0;
};

struct SCBRFinalsAgainstInfo {
    char Grp1RoleName[kBRRoleNameSize] = {};
    char SvrName1[kBRSvrNameSize] = {};
    uint32_t SvrID1 = 0;
    int32_t RoleRank1 = 0;
    uint32_t IsDrawLots1 = 0;
    int32_t SubWinTimes1 = 0;
    char Grp2RoleName[kBRRoleNameSize] = {};
    char SvrName2[kBRSvrNameSize] = {};
    uint32_t SvrID2 = 0;
    int32_t RoleRank2 = 0;
    uint32_t IsDrawLots2 = 0;
    int32_t SubWinTimes2 = 0;
    int32_t WinGrpID = 0;
};

struct SCBRFinalsRaceInfo {
    int32_t Prof = 0;
    int32_t Combat = 0;
    int32_t SubWinTimes = 0;
    int32_t Flowers = 0;
    int32_t Eggs = 0;
    int32_t WagerIB = 0;
    int32_t WagerBingMoney = 0;
};

// ---------------------------------------------------------------- module

class SBattleRaceMgr final : public IClientLogicModule {
public:
    SBattleRaceMgr();
    ~SBattleRaceMgr() override;
    SBattleRaceMgr(const SBattleRaceMgr&) = delete;
    SBattleRaceMgr& operator=(const SBattleRaceMgr&) = delete;

    // Publishes the module as the script global BRMgr and sets the state
    // to 0; false without a core or script environment, or when publishing
    // failed.
    bool Init() override;
    void Shutdown() override {}
    // State 0; the lists stay.
    void Reset() override { m_nCurState = kBRStateFree; }
    // Message 143 by its sub-id. 1 when applied; 0 for another id, an
    // unknown sub-id, or a message that does not hold all its records (it
    // is rejected whole: no list changes, no event).
    int OnMessage(const uint8_t* data, uint32_t length) override;

    // ---- queries for the scripts
    int32_t GetSearchQRInfoNum() const { return static_cast<int32_t>(m_qualify.size()); }
    SCBRQualityRankInfo* GetSearchQRInfoByIdx(int32_t i);
    int32_t GetSearchOPRInfoNum(int32_t op) const;
    SCBROpRankInfo* GetSearchOPRInfoByIdx(int32_t op, int32_t i);
    SCBROpRankInfo* GetSelfSearchOPRInfo(int32_t op);
    int32_t GetSearchFAInfoNum() const { return static_cast<int32_t>(m_against.size()); }
    SCBRFinalsAgainstInfo* GetSearchFAInfoByIdx(int32_t i);
    int32_t GetCurState() const { return m_nCurState; }
    // Keys of the finals section at 4 x kind + 2 and + 3 ("finalswatch_maxnum"
    // and "finalswatch_costnum" for kinds 0 and 1); -1 beyond the section.
    int32_t GetFinalsWatchMaxCnt(int32_t watchType) const;
    int32_t GetWatchCostIB(int32_t watchType) const;
    // "com_flower_costib" for 0, "com_egg_costib" for 1, else 0.
    int32_t GetPlayerOpCostIB(int32_t op) const;
    int32_t GetWinWagerMinPro() const;
    int32_t GetLostWagerPro() const;
    // The scripts pass on what the server tells them.
    void ProcSyncCurState(int32_t state);
    void ProcDrawLotsResult(uint32_t a, int32_t b);
    // 1 in the finals while the current time is inside window 6 of `day`.
    int32_t ChkShowEffect(int32_t day) const;
    // 1 outside the draw and the finals; else 1 when the current time lies
    // outside window 7 (0 inside, or when the window cannot be read).
    int32_t ChkFinalsSort() const;

    // The common section's "com_need_level".
    static int32_t GetNeedLevel();

private:
    int OnQualifyRank(const uint8_t* data, uint32_t length);
    int OnOpRank(const uint8_t* data, uint32_t length);
    int OnFinalsAgainst(const uint8_t* data, uint32_t length);
    int OnFinalsRace(const uint8_t* data, uint32_t length);

    int32_t m_nCurState = kBRStateFree;
    std::vector<SCBRQualityRankInfo> m_qualify;
    std::vector<SCBRFinalsAgainstInfo> m_against;
    SCBROpRankInfo m_selfOp[kBROpKinds];
    std::vector<SCBROpRankInfo> m_opRank[kBROpKinds];
    // The records passed to the events only. They live here, not on the
    // stack, so a script that keeps one reads the last reply's values
    // instead of memory that is gone.
    SCBRQualityRankInfo m_ownQualify;
    SCBRFinalsRaceInfo m_raceSides[2];
};

// The module while one exists, else null.
SBattleRaceMgr* SGetBattleRaceMgr();
std::unique_ptr<IClientLogicModule> SMakeBattleRaceMgr();

// ---------------------------------------------------------------- the player's requests

// A member of the local player. Each request but ReqOpenScoreShop does
// nothing without its player; a failing check shows its result message and
// sends nothing. Requests answer 1 when sent, else 0.
class SPlayerBattleRace {
public:
    int32_t Owner = -1;

    void Init(int32_t owner) { Owner = owner; }
    void Clear() { Owner = -1; }

    int32_t ReqSrhQulifyRank(int32_t n);
    int32_t ReqSrhPlyOpRank();
    int32_t ReqSrhFinalsAgainst();
    int32_t ReqSrhFinalsRaceInfo(int32_t a, int32_t b);
    int32_t ReqSignupQulify();
    int32_t ReqPlayerOp(int32_t day, int32_t pairing, int32_t side, int32_t op, int32_t count);
    int32_t ReqWager(int32_t day, int32_t pairing, int32_t side, int32_t wagerType, int32_t amount);
    int32_t ReqReceiveWAward(int32_t day, int32_t pairing);
    int32_t ReqEnterWatch(int32_t pairing, int32_t watchType);
    int32_t ReqEnterMatch();
    int32_t ReqDrawLots(uint32_t n = 0);
    int32_t ReqOpenScoreShop();

    // The checks: 0 when the request may go, else its result code.
    int32_t ChkSignup() const;
    int32_t ChkPlayerOp(int32_t day, int32_t pairing, int32_t side, int32_t op, int32_t count) const;
    int32_t ChkWager(int32_t day, int32_t pairing, int32_t side, int32_t wagerType, int32_t amount) const;
    int32_t ChkReceiveWAward(int32_t day, int32_t pairing) const;
    int32_t ChkEnterWatch(int32_t pairing, int32_t watchType) const;
    int32_t ChkEnterMatch() const;
    int32_t ChkDrawLots() const;
};
