#pragma once
#include <cstdint>

// The local player's side of an instance sweep: collecting the rewards of an
// instance level without playing it. The player pays gold or IB per run, the
// server runs the chosen number of runs over a fixed time per run, and the
// rest may be finished at once for IB or finishing items. The sweep member
// checks the conditions before a request (so the scripts can explain a
// refusal by its code), sends the start, stop and finish-now requests,
// keeps the state of the running sweep the server reports through the
// scripts, and computes times and costs for the interface.
//
// A map's rules come from its template row (map_instanceclean_rule names a
// row of instanceclean.txt). Everything runs on the thread that ticks the
// client core.

class SItem;

// Payment types.
inline constexpr int32_t kInstCleanCostGold = 0;
inline constexpr int32_t kInstCleanCostIB = 1;
inline constexpr int32_t kInstCleanTypeInvalid = -1;

// The checks' answers, as the scripts know them.
enum EInstCleanError : int32_t {
    kInstCleanErrNull = 0,          // allowed
    kInstCleanErrFailed = 1,        // bad arguments or state
    kInstCleanErrCleaning = 2,      // a sweep is running
    kInstCleanErrNoClean = 3,       // no sweep is running
    kInstCleanErrLessLv = 4,
    kInstCleanErrLessFight = 5,
    kInstCleanErrLessGold = 6,
    kInstCleanErrLessIB = 7,
    kInstCleanErrLessFatigue = 8,
    kInstCleanErrLessEnterTimes = 9,
    kInstCleanErrLessUseItemCnt = 10,
    kInstCleanErrLessBagSpace = 11,
    kInstCleanErrLessFshIB = 12,
    kInstCleanErrInInstance = 13,
};

class SPlayerInstanceClean {
public:
    SPlayerInstanceClean() = default;

    // Set-up with the owning player's pool index; Clear forgets the owner
    // (-1) and the sweep.
    void Init(int32_t owner);
    void Clear();

    // Rules of a map's level and payment type. 0 (null for items) for a
    // map id of 0 or less, a level above 2, a type above 1 (negative values
    // count as above) and a map without a rule.
    int32_t CanCleanInstanceLv(int32_t mapId, int32_t level) const;
    int32_t GetInstCleanNeedFightVal(int32_t mapId, int32_t level, int32_t type) const;
    int32_t GetInstCleanCostTime(int32_t mapId, int32_t level, int32_t type) const;
    int32_t GetInstCleanCostMoney(int32_t mapId, int32_t level, int32_t type) const;
    // expcfg x the map's base experience of the level / 10.
    int32_t GetInstCleanGainExp(int32_t mapId, int32_t level, int32_t type) const;
    // The display item of award item n (0 .. 3).
    SItem* GetInstCleanGainItem(int32_t mapId, int32_t level, int32_t type, int32_t n) const;

    // playercfg.ini section "PlayerInstClean".
    int32_t GetInstCleanMemAddExpPro(int32_t n) const;
    SItem* GetInstCleanAddExpProItem() const;
    SItem* GetInstCleanFshItem() const;
    int32_t GetInstCleanFshExchangeCfg() const;

    // The running sweep.
    int32_t IsInstCleaning() const;
    int32_t GetCurCleanMapId() const { return CleanMapId; }
    int32_t GetCurCleanLv() const { return CleanLv; }
    int32_t GetCurCleanType() const { return CleanType; }
    int32_t GetCurCleanCnt() const { return CleanCnt; }
    int32_t GetCurCleanUseItemCnt() const { return UseItemCnt; }
    int32_t GetCleanBeginTime() const { return BeginTime; }

    // Error codes (EInstCleanError).
    int32_t ChkInstClean(int32_t mapId, int32_t level, int32_t type, int32_t count, int32_t itemCount) const;
    int32_t ChkSpeedInstClean() const;
    // Seconds left of the running sweep; negative once its time has passed.
    int32_t CalcInstCleanResidueTime() const;
    // The cost of finishing now, in finishing items or IB (the same number).
    int32_t CalcSpeedFshCleanNeedItemCnt() const { return FinishCost(); }
    int32_t CalcSpeedFshCleanNeedIB() const { return FinishCost(); }

    void ReqStartInstClean(int32_t mapId, int32_t level, int32_t type, int32_t count, int32_t itemCount) const;
    void ReqStopInstClean() const;
    void ReqSpeedFshInstClean() const;

    // The scripts pass on what the server reports.
    void OnSyncInstCleanAll(int32_t mapId, int32_t level, int32_t type, int32_t count, int32_t itemCount,
                            int32_t beginTime, uint32_t v);
    void OnInstCleanSucess(int32_t mapId, int32_t level, int32_t type, int32_t count, int32_t itemCount,
                           int32_t beginTime, uint32_t v);
    void OnInstCleanStop(int32_t v);
    void OnInstCleanFinish(int32_t v);

    int32_t Owner = -1;
    int32_t CleanMapId = 0;
    int32_t CleanLv = -1;
    int32_t CleanType = kInstCleanTypeInvalid;
    int32_t CleanCnt = 0;
    int32_t UseItemCnt = 0;
    int32_t BeginTime = 0;

private:
    int32_t FinishCost() const;
    void SetState(int32_t mapId, int32_t level, int32_t type, int32_t count, int32_t itemCount, int32_t beginTime);
};
