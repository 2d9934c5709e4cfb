#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/client_modules.h"

class SItem;
class SMeshUnit;

// The first gift, the server-open tasks and the festival tasks. The module
// (published as FirstGiftMgr) answers the scripts' questions about the two
// task tables, keeps the server-open tasks still worth showing and the
// festival tasks the server switched on; the player's member checks and
// sends the reward requests. Whether a group is finished or its award taken
// is read from the player's task value bits.

inline constexpr int32_t kSvrOpenAwardGroups = 10;
inline constexpr int32_t kFestivalSubTaskCount = 6;
inline constexpr int32_t kActivityAwardItems = 5;
inline constexpr int32_t kFirstGiftRows = 9;
inline constexpr int32_t kFirstGiftModels = 2;
// The module refreshes the server-open list on every twentieth second.
inline constexpr int32_t kSvrOpenRefreshTicks = 20;

// Award modes of a server-open task (the scripts' sot_receivemode_*).
enum : int32_t {
    kSotReceiveModeNull = 0,
    kSotReceiveModeManual = 1,
    kSotReceiveModeMail = 2,
    kSotReceiveModeNum = 3,
};

// Result codes of the reward checks, shown through the result table.
enum : int32_t {
    kGiftCheckRefused = 1,
    kGiftCheckNotFinished = 113,
    kGiftCheckReceived = 114,
    kGiftCheckFestivalReceived = 136,
};

// An entry of the server-open list.
struct SSvrOpenTaskEntry {
    uint32_t TaskId = 0;
    int32_t Order = 0;
};

class SFirstGiftMgr final : public IClientLogicModule {
public:
    SFirstGiftMgr();
    ~SFirstGiftMgr() override;
    SFirstGiftMgr(const SFirstGiftMgr&) = delete;
    SFirstGiftMgr& operator=(const SFirstGiftMgr&) = delete;

    // Publishes FirstGiftMgr, registers the once-a-second tick, builds the
    // server-open list; false without core or scripts, or when publishing
    // or registering fails.
    bool Init() override;
    void Shutdown() override {}
    void Reset() override;

    // ---- server-open tasks (id: the task id, row id - 1)
    int32_t GetSOTNum() const;
    int32_t GetEnableSOTNum() const { return static_cast<int32_t>(m_svrOpen.size()); }
    uint32_t GetSOTTaskId(int32_t i) const;
    const char* GetSOTName(uint32_t id) const;
    const char* GetSOTDesc(uint32_t id) const;
    int32_t GetSOTBeginTime(uint32_t id) const;
    int32_t GetSOTEndTime(uint32_t id) const;
    int32_t GetSOTBeginAwardTime(uint32_t id) const;
    int32_t GetSOTEndAwardTime(uint32_t id) const;
    int32_t GetSOTReceiveMode(uint32_t id) const;
    int32_t GetSOTRuleNum(uint32_t id) const;
    // Group first, as the bindings pass it.
    const char* GetSOTAwardDesc(int32_t group, uint32_t id) const;
    int32_t GetSOTAwardItemCnt(int32_t group, uint32_t id) const;
    // The item manager's display item (re-made on every call); null when
    // the cell is empty or names no item.
    SItem* GetSOTAwardItem(uint32_t id, int32_t group, int32_t item) const;

    // ---- festival tasks (id: the festival id, row id - 1; s: sub-task,
    // which the sub-task queries take first, as the bindings pass it)
    int32_t GetTotalFestivalTaskNum() const;
    int32_t GetCurFestivalTaskNum() const { return static_cast<int32_t>(m_festivals.size()); }
    uint32_t GetCurFestivalTaskId(int32_t i) const;
    const char* GetFTName(uint32_t id) const;
    const char* GetFTDesc(uint32_t id) const;
    int32_t GetFTLimitLv(uint32_t id) const;
    int32_t GetFTBeginMonth(uint32_t id) const;
    int32_t GetFTBeginDay(uint32_t id) const;
    int32_t GetFTEndMonth(uint32_t id) const;
    int32_t GetFTEndDay(uint32_t id) const;
    int32_t GetTaskAppID(uint32_t id) const;
    int32_t GetSubTaskNum(uint32_t id) const;
    const char* GetSubFTName(int32_t s, uint32_t id) const;
    const char* GetSubFTRule(int32_t s, uint32_t id) const;
    const char* GetSubFTScript(int32_t s, uint32_t id) const;
    const char* GetSubFTButtonName(int32_t s, uint32_t id) const;
    int32_t GetSubFTBeginHour(int32_t s, uint32_t id) const;
    int32_t GetSubFTBeginMinute(int32_t s, uint32_t id) const;
    int32_t GetSubFTEndHour(int32_t s, uint32_t id) const;
    int32_t GetSubFTEndMinute(int32_t s, uint32_t id) const;
    int32_t GetSubFTAwardItemCnt(int32_t s, uint32_t id) const;
    SItem* GetSubFTAwardItem(int32_t item, int32_t s, uint32_t id) const;
    // 1 while the server's time lies in this year's date range of the
    // festival (its close time added to the end).
    int32_t ChkIsNeedAppShow(uint32_t id) const;
    int32_t ChkActiveFestivalTask(uint32_t id) const;

    // ---- changes
    // In the set: removed when flag != 0 (1), kept when flag == 0 (0);
    // not in the set: appended (1).
    int32_t ChgCurFestivalSet(uint32_t id, int32_t flag);
    // The change, then OnPlayerEvent.OnFestivalTaskChged(id, flag).
    void NotifyFTChg(uint32_t id, int32_t flag);
    // Stores the server's opening time, refreshes the list and, when it
    // keeps an entry, raises OnPlayerEvent.ShowSOTAppIcon.
    void SyncSvrOpenTime(uint32_t time);
    uint32_t GetSvrOpenTime() const { return m_openTime; }

    // Drops the entries that are done, one RefSvrOpenTaskList event each;
    // nothing while the opening time is 0 or the player is absent.
    void RefSvrOpenTaskList();
    // The once-a-second tick (also called by tests).
    void OnTick();
    int32_t GetTickCount() const { return m_tick; }
    const std::vector<SSvrOpenTaskEntry>& GetSvrOpenList() const { return m_svrOpen; }

private:
    void BuildSvrOpenList();
    bool IsSvrOpenEntryDone(uint32_t id) const;

    int32_t m_tick = 0;
    std::vector<uint32_t> m_festivals;
    std::vector<SSvrOpenTaskEntry> m_svrOpen;
    uint32_t m_openTime = 0;
};

SFirstGiftMgr* SGetFirstGiftMgr();
std::unique_ptr<IClientLogicModule> SMakeFirstGiftMgr();

// The local player's side: the first gift's goods and preview models, and
// the reward requests of the server-open and festival tasks.
class SPlayerFirstGift {
public:
    SPlayerFirstGift();
    ~SPlayerFirstGift();
    SPlayerFirstGift(const SPlayerFirstGift&) = delete;
    SPlayerFirstGift& operator=(const SPlayerFirstGift&) = delete;

    void Reset(int32_t owner) { Owner = owner; }
    void Clear() { Owner = -1; }

    // Goods g of first-gift row `row` (a row index 0-8) with its count;
    // null for a row of 9 or more, a goods number outside 0-8, an empty
    // cell or no such item.
    SItem* GetFirstGiftGoods(int32_t row, int32_t goods);
    // The scene handle of preview model `column` (0 or 1), made on first
    // use from the model cell of that row; 0 for a column above 1 or a row
    // above 8.
    int32_t GetGiftRPId(int32_t column, int32_t row);
    int32_t CanGetGift() const;
    // "ReqGetGift" while the first-gift flag is set; 1 when sent.
    int32_t ReqFirstGift();

    // The server-open check: 0 may receive; else a result code.
    int32_t CheckSvrOpenReceive(uint32_t id, int32_t group) const;
    // "SOTReqRA" (u id, i group) or the check's result message; 1 when sent.
    int32_t ReqReceiveAward(uint32_t id, int32_t group);
    int32_t CanReceiveSOTItem(uint32_t id, int32_t group, int32_t show) const;
    int32_t IsReceiveSOTItem(uint32_t id, int32_t group) const;
    // The festival check: 0 may receive; else a result code.
    int32_t CheckFestivalReceive(uint32_t id, int32_t s) const;
    // "FTReqRA" (u id, i s) or the check's result message; 1 when sent.
    int32_t ReqReceiveFTAward(uint32_t id, int32_t s);

    int32_t Owner = -1;

private:
    std::unique_ptr<SMeshUnit> m_models[kFirstGiftModels];
};
