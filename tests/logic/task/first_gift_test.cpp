/*
 * Exercises SFirstGiftMgr, which builds a sorted server-open task list from its table, drops
 * entries as their periods end, keeps a set of active festival tasks and answers table lookups. It
 * also covers SPlayerFirstGift, which checks and sends award and first-gift requests for the local
 * player. The fixture pins the test clock to kNow and gives result codes 1, 113, 114 and 136
 * texts, so Shown can predict the message each refusal raises. Start creates the module and calls
 * Init on the tables present at that moment, so any festival table must be installed before it.
 * Start also clears the events Init raised.
 */
#include "task/first_gift.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/activity_tables.h"
#include "player/player.h"
#include "sys/clock.h"
#include "task/result_msg.h"
#include "tests/logic/task/activity_test_util.h"
#include "tolua++.h"

namespace {

using Events = std::vector<std::string>;
using Row = cfgtest::Row;

// The runtime message of a result code (through its string).
std::string Shown(int32_t code)
{
    // The string id comes from SGetResultMsgId, whose text SetUp set to "text " plus that id. The
    // expected event is that text followed by 2000 0.
    return "OnPlayerEvent.RuntimeMessage text " + std::to_string(SGetResultMsgId(code)) + " 2000 0";
}

constexpr int64_t kNow = 1700000000;   // 2023-11-15 01:13:20 at UTC+3

// Columns of the server-open table (group g adds g).
enum { kId = 0, kOrder = 3, kBegin = 4, kEnd = 5, kAwardEnd = 7, kFinishVal = 30, kFinishBit = 40,
       kRecvVal = 50, kRecvBit = 60 };
// Columns of the festival table (sub-task s adds s).
enum { kFtBeginMonth = 6, kFtBeginDay = 7, kFtEndMonth = 8, kFtEndDay = 9, kFtClose = 10, kFtRule = 18,
       kFtCanReceive = 72, kFtItem = 78, kFtAwardVal = 180, kFtAwardBit = 186 };

// Only the id, order, begin, end and award-end cells are set. Every other cell stays empty, so a
// group has no finish or receive settings unless a test adds them.
Row SvrOpen(int id, int order, int begin, int end, int awardEnd)
{
    return {{kId, std::to_string(id)}, {kOrder, std::to_string(order)}, {kBegin, std::to_string(begin)},
            {kEnd, std::to_string(end)}, {kAwardEnd, std::to_string(awardEnd)}};
}

class FirstGiftTest : public activitytest::ActivityCore {
protected:
    void SetUp() override
    {
        ActivityCore::SetUp();
        tolua_usertype(L(), "SFirstGiftMgr");
        SetNow(kNow);
        // These are the four codes the receive checks below are expected to return.
        for (int32_t code : {1, 113, 114, 136})
            playertest::Strings()[SGetResultMsgId(code)] = "text " + std::to_string(SGetResultMsgId(code));
    }
    void TearDown() override
    {
        // The module is destroyed first, so it is gone before the core it was started on is torn
        // down.
        mgr.reset();
        ActivityCore::TearDown();
    }
    // Installs the server-open rows and starts the module on them.
    void Start(const std::vector<Row>& rows)
    {
        ASSERT_TRUE(InstallFixed(SCfgSlotOf("SvrOpenTask"), gSvrOpenTaskCfgCreator, rows));
        mgr = std::make_unique<SFirstGiftMgr>();
        ASSERT_TRUE(mgr->Init());
        ClearRaised();
    }
    void SetNow(int64_t unix)
    {
        // UpdateClock is called right after setting the test clock, so the core reads the new time
        // before the next module call.
        plat::SetTestClock(10000, unix);
        core->UpdateClock();
    }
    std::vector<uint32_t> ListIds() const
    {
        std::vector<uint32_t> ids;
        // Ids are collected in list order, which is the sorted order the tests compare against.
        for (const SSvrOpenTaskEntry& e : mgr->GetSvrOpenList())
            ids.push_back(e.TaskId);
        return ids;
    }
    SPlayerFirstGift& Gift() { return me->GetFirstGift(); }

    std::unique_ptr<SFirstGiftMgr> mgr;
};

TEST_F(FirstGiftTest, InitPublishesAndBuildsTheList)
{
    // The orders are 5, 3 and 1, and the list sorts by ascending order, so row 3 comes before row
    // 2.
    Start({SvrOpen(1, 5, 0, 0, 10), SvrOpen(2, 3, 1, 0, 10), SvrOpen(3, 1, 0, 7, 10)});
    EXPECT_EQ(LuaText("FirstGiftMgr ~= nil"), "true");
    // Row 1 has neither a begin nor an end time: it never enters the list.
    EXPECT_EQ(ListIds(), (std::vector<uint32_t>{3, 2}));
    // GetSOTNum counts every table row, while GetEnableSOTNum counts only the listed ones. Index 0
    // gives the first listed id, and an index outside 0..1 gives 0.
    EXPECT_EQ(mgr->GetSOTNum(), 3);
    EXPECT_EQ(mgr->GetEnableSOTNum(), 2);
    EXPECT_EQ(mgr->GetSOTTaskId(0), 3u);
    EXPECT_EQ(mgr->GetSOTTaskId(2), 0u);
    EXPECT_EQ(mgr->GetSOTTaskId(-1), 0u);
    // The opening time stays 0 until SyncSvrOpenTime supplies it.
    EXPECT_EQ(mgr->GetSvrOpenTime(), 0u);
}

// 30 entries with two orders: the sort must keep table order among equals,
// which an unstable sort does not promise beyond 16 entries.
TEST_F(FirstGiftTest, EqualOrdersKeepTableOrder)
{
    std::vector<Row> rows;
    std::vector<uint32_t> evens, odds;
    for (int id = 1; id <= 30; ++id) {
        // Order id % 2 gives the even ids order 0 and the odd ids order 1. The expected list is
        // therefore 2, 4, ..., 30 followed by 1, 3, ..., 29.
        rows.push_back(SvrOpen(id, id % 2, 1, 1, 1));
        (id % 2 == 0 ? evens : odds).push_back(static_cast<uint32_t>(id));
    }
    Start(rows);
    std::vector<uint32_t> want = evens;
    want.insert(want.end(), odds.begin(), odds.end());
    EXPECT_EQ(ListIds(), want);
}

TEST_F(FirstGiftTest, RefreshDropsTheEntriesThatAreDone)
{
    // The opening time is 1000 before now. Row 1's award period ends at open + 200, which is 800
    // before now, so row 1 is dropped. Row 2's task ended at open + 100 with nothing received, so
    // it goes too.
    const int32_t open = static_cast<int32_t>(kNow - 1000);
    Row received = SvrOpen(3, 3, 1, 100, 100000);
    // Group 4 of row 3 reads its receive flag from bit 2 of task value 11.
    received[kRecvVal + 4] = "11";
    received[kRecvBit + 4] = "2";
    Start({SvrOpen(1, 1, 1, 100, 200),      // the award period is over
           SvrOpen(2, 2, 1, 100, 100000),   // task over, nothing received
           received,                        // task over, group 4 received
           SvrOpen(4, 4, 1, 100000, 100000)});   // still running
    // This stores 4, which is 1 << 2, in slot 11. Row 3's group 4 therefore counts as received,
    // and row 3 stays although its task is over.
    me->GetTask().SetTaskVal(4, 11);
    ClearRaised();
    // Nothing happens before the opening time is known.
    mgr->RefSvrOpenTaskList();
    EXPECT_EQ(ListIds(), (std::vector<uint32_t>{1, 2, 3, 4}));
    mgr->SyncSvrOpenTime(static_cast<uint32_t>(open));
    EXPECT_EQ(ListIds(), (std::vector<uint32_t>{3, 4}));
    // One RefSvrOpenTaskList is raised per dropped entry, then ShowSOTAppIcon because entries
    // remain. The next test drops all three entries and gets no icon.
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.RefSvrOpenTaskList", "OnPlayerEvent.RefSvrOpenTaskList",
                                "OnPlayerEvent.ShowSOTAppIcon"}));
}

TEST_F(FirstGiftTest, SyncWhenEverythingIsDoneShowsNoIcon)
{
    Start({SvrOpen(1, 1, 1, 100, 200), SvrOpen(2, 2, 1, 100, 200), SvrOpen(3, 3, 1, 100, 200)});
    mgr->SyncSvrOpenTime(static_cast<uint32_t>(kNow - 1000));
    EXPECT_TRUE(ListIds().empty());
    EXPECT_EQ(Raised(), Events(3, "OnPlayerEvent.RefSvrOpenTaskList"));
}

// An opening time late in the 32-bit range plus a long period lies past
// 2^32: summed in 32 bits it would wrap into the past and drop the entry.
TEST_F(FirstGiftTest, LateOpeningTimeDoesNotWrap)
{
    // 0xF0000000 + 0x20000000 is 4563402752. Wrapped to 32 bits that becomes 268435456, far before
    // kNow, so a 32-bit sum would remove the entry.
    Start({SvrOpen(1, 1, 1, 0x20000000, 0x20000000)});
    mgr->SyncSvrOpenTime(0xF0000000u);
    EXPECT_EQ(ListIds(), std::vector<uint32_t>{1});
    EXPECT_EQ(Raised(), Events{"OnPlayerEvent.ShowSOTAppIcon"});
}

TEST_F(FirstGiftTest, TickRefreshesOnEveryTwentiethSecond)
{
    // Both entries open at kNow. Entry 1's award period ends at kNow + 100000 and entry 2's at
    // kNow + 300000.
    Start({SvrOpen(1, 1, 1, 100, 100000), SvrOpen(2, 2, 1, 300000, 300000)});
    mgr->SyncSvrOpenTime(static_cast<uint32_t>(kNow));
    ASSERT_EQ(ListIds(), (std::vector<uint32_t>{1, 2}));
    // At kNow + 200000 only entry 1 is past its award period.
    SetNow(kNow + 200000);
    ClearRaised();
    mgr->OnTick();   // the first tick refreshes
    EXPECT_EQ(ListIds(), std::vector<uint32_t>{2});
    // At kNow + 400000 entry 2 is also past, but the 19 calls after the first leave it in place.
    // Refreshes fall on tick counts 1 and 21, twenty calls apart.
    SetNow(kNow + 400000);
    for (int i = 1; i < 20; ++i)
        mgr->OnTick();
    EXPECT_EQ(ListIds(), std::vector<uint32_t>{2});
    mgr->OnTick();   // the twentieth
    EXPECT_TRUE(ListIds().empty());
    EXPECT_EQ(Raised(), Events(2, "OnPlayerEvent.RefSvrOpenTaskList"));
    // Every call is counted, refreshing or not: 1 + 19 + 1 = 21.
    EXPECT_EQ(mgr->GetTickCount(), 21);
}

TEST_F(FirstGiftTest, ResetForgetsTheOpeningTimeAndTheFestivals)
{
    Start({SvrOpen(1, 1, 1, 100, 200)});
    mgr->SyncSvrOpenTime(static_cast<uint32_t>(kNow - 1000));
    // Festival task 4 is added to the active set so that Reset has a festival to forget.
    mgr->ChgCurFestivalSet(4, 0);
    ASSERT_TRUE(ListIds().empty());
    mgr->Reset();
    EXPECT_EQ(mgr->GetSvrOpenTime(), 0u);
    EXPECT_EQ(mgr->GetCurFestivalTaskNum(), 0);
    // Reset rebuilds the list from the table, so entry 1, dropped by the sync, is back.
    EXPECT_EQ(ListIds(), std::vector<uint32_t>{1});
}

TEST_F(FirstGiftTest, FestivalSetChanges)
{
    Start({});
    // ChgCurFestivalSet appends an inactive id and returns 1 whatever the flag. On an active id,
    // flag 0 keeps it and returns 0, while flag 1 removes it and returns 1. Re-adding 5 therefore
    // puts it after 7.
    struct Step {
        uint32_t id;
        int32_t flag;
        int32_t result;
        std::vector<uint32_t> set;
    } steps[] = {
        {5, 1, 1, {5}},      // not active: added whatever the flag
        {5, 0, 0, {5}},      // active, flag 0: kept
        {7, 0, 1, {5, 7}},
        {5, 1, 1, {7}},      // active, flag 1: removed
        {5, 1, 1, {7, 5}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.id) + "/" + std::to_string(s.flag));
        EXPECT_EQ(mgr->ChgCurFestivalSet(s.id, s.flag), s.result);
        std::vector<uint32_t> set;
        for (int32_t i = 0; i < mgr->GetCurFestivalTaskNum(); ++i)
            set.push_back(mgr->GetCurFestivalTaskId(i));
        EXPECT_EQ(set, s.set);
    }
    // Index 2 is past the two active ids, so 0 comes back.
    EXPECT_EQ(mgr->GetCurFestivalTaskId(2), 0u);
    EXPECT_EQ(mgr->ChkActiveFestivalTask(7), 1);
    EXPECT_EQ(mgr->ChkActiveFestivalTask(6), 0);
    // The event follows whatever the change gave.
    mgr->NotifyFTChg(7, 0);
    // On the active 7, flag 0 kept it and flag 1 removed it, which is why 7 is inactive
    // afterwards.
    mgr->NotifyFTChg(7, 1);
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.OnFestivalTaskChged 7 0", "OnPlayerEvent.OnFestivalTaskChged 7 1"}));
    EXPECT_EQ(mgr->ChkActiveFestivalTask(7), 0);
}

TEST_F(FirstGiftTest, FestivalDatesAreTakenInTheCurrentYear)
{
    struct Case {
        const char* what;
        int bm, bd, em, ed, close;
        int32_t shown;
    } cases[] = {
        {"today only", 11, 15, 11, 15, 0, 1},
        {"ended yesterday at 23:59", 11, 10, 11, 14, 0, 0},
        {"the close time reaches today", 11, 10, 11, 14, 7200, 1},
        {"starts tomorrow", 11, 16, 11, 30, 0, 0},
        {"across the year end: empty", 12, 30, 1, 2, 0, 0},
    };
    // The festival rows carry no id cell. The checks address them as 1 to 5 in install order, so
    // case i is id i + 1.
    std::vector<Row> rows;
    for (const Case& c : cases)
        rows.push_back({{kFtBeginMonth, std::to_string(c.bm)}, {kFtBeginDay, std::to_string(c.bd)},
                        {kFtEndMonth, std::to_string(c.em)}, {kFtEndDay, std::to_string(c.ed)},
                        {kFtClose, std::to_string(c.close)}});
    // The rows are installed before Start so that Init sees them.
    ASSERT_TRUE(InstallFixed(SCfgSlotOf("FestivalTask"), gFestivalTaskCfgCreator, rows));
    Start({});
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(mgr->ChkIsNeedAppShow(static_cast<uint32_t>(i + 1)), cases[i].shown);
    }
    // An unknown id shows nothing. The date getters return the cells as written, so row 5 keeps
    // begin month 12 and end day 2 even though its range is empty, and an unknown id gives 0.
    EXPECT_EQ(mgr->ChkIsNeedAppShow(99), 0);
    EXPECT_EQ(mgr->GetFTBeginMonth(5), 12);
    EXPECT_EQ(mgr->GetFTEndDay(5), 2);
    EXPECT_EQ(mgr->GetFTEndDay(99), 0);
}

TEST_F(FirstGiftTest, TableQueriesStayInsideTheirRanges)
{
    // Award descriptions sit at column 10 plus the group, so columns 10 and 19 hold groups 0 and
    // 9. Cell 70 + 5 * 9 + 4 = 119 is the only item cell filled, and it falls under group 9.
    Row sot = SvrOpen(1, 2, 3, 4, 5);
    sot[1] = "Opening";
    sot[10] = "first group";
    sot[19] = "last group";
    sot[70 + 5 * 9 + 4] = "1,2,3,4";
    Row ft;
    ft[1] = "Feast";
    // Sub-task 5 gets its rule at kFtRule + 5 = 23, one item cell at kFtItem + 29 = 107, and its
    // script at 168 + 5 = 173.
    ft[kFtRule + 5] = "rule";
    ft[kFtItem + 5 * 5 + 4] = "1,2,3,4";
    ft[168 + 5] = "script";
    ASSERT_TRUE(InstallFixed(SCfgSlotOf("FestivalTask"), gFestivalTaskCfgCreator, {ft}));
    Start({sot});
    EXPECT_STREQ(mgr->GetSOTName(1), "Opening");
    // Id 2 has no row, so its name and award end give "" and 0.
    EXPECT_STREQ(mgr->GetSOTName(2), "");
    EXPECT_EQ(mgr->GetSOTEndAwardTime(1), 5);
    EXPECT_EQ(mgr->GetSOTEndAwardTime(2), 0);
    EXPECT_EQ(mgr->GetSOTRuleNum(1), 2);
    EXPECT_STREQ(mgr->GetSOTAwardDesc(9, 1), "last group");
    // Groups run from 0 to 9 and sub-tasks from 0 to 5. Indexes outside those ranges give "", 0 or
    // nullptr.
    EXPECT_STREQ(mgr->GetSOTAwardDesc(10, 1), "");
    EXPECT_STREQ(mgr->GetSOTAwardDesc(-1, 1), "");
    EXPECT_EQ(mgr->GetSOTAwardItemCnt(9, 1), 1);
    EXPECT_EQ(mgr->GetSOTAwardItemCnt(10, 1), 0);
    EXPECT_EQ(mgr->GetSOTAwardItem(1, 9, 5), nullptr);
    EXPECT_EQ(mgr->GetSOTAwardItem(1, -1, 0), nullptr);
    EXPECT_EQ(mgr->GetSOTAwardItem(1, 0, 0), nullptr);   // empty cell
    EXPECT_STREQ(mgr->GetFTName(1), "Feast");
    EXPECT_EQ(mgr->GetSubTaskNum(1), 1);
    EXPECT_STREQ(mgr->GetSubFTRule(5, 1), "rule");
    EXPECT_STREQ(mgr->GetSubFTRule(6, 1), "");
    EXPECT_STREQ(mgr->GetSubFTScript(5, 1), "script");
    EXPECT_EQ(mgr->GetSubFTAwardItemCnt(5, 1), 1);
    EXPECT_EQ(mgr->GetSubFTAwardItemCnt(6, 1), 0);
    EXPECT_EQ(mgr->GetSubFTAwardItem(0, 6, 1), nullptr);
    EXPECT_EQ(mgr->GetSubFTBeginHour(-1, 1), 0);
    EXPECT_EQ(mgr->GetTotalFestivalTaskNum(), 1);
}

TEST_F(FirstGiftTest, ServerOpenReceiveChecks)
{
    // Group 0 finishes on bit 0 of task value 10 and is received on bit 0 of task value 11. Group
    // 1's finish bit is -1, and with both values at 1 it still reports 113.
    Row row = SvrOpen(1, 1, 1, 1, 1);
    row[kFinishVal] = "10";
    row[kFinishBit] = "0";
    row[kRecvVal] = "11";
    row[kRecvBit] = "0";
    row[kFinishBit + 1] = "-1";
    Start({row});
    struct Case {
        const char* what;
        uint32_t id;
        int32_t group, finished, received;
        int32_t check;
        std::vector<std::string> sent;
        Events shown;
    } cases[] = {
        {"no row", 9, 0, 1, 0, 1, {}, {Shown(1)}},
        {"not finished", 1, 0, 0, 0, 113, {}, {Shown(113)}},
        {"finished", 1, 0, 1, 0, 0, {"SOTReqRA u1 i0"}, {}},
        {"already received", 1, 0, 1, 1, 114, {}, {Shown(114)}},
        {"no finish bit", 1, 1, 1, 1, 113, {}, {Shown(113)}},
        {"group 10", 1, 10, 1, 0, 1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes its own values into slots 10 and 11, so nothing carries over from the
        // previous case.
        me->GetTask().SetTaskVal(c.finished, 10);
        me->GetTask().SetTaskVal(c.received, 11);
        EXPECT_EQ(Gift().CheckSvrOpenReceive(c.id, c.group), c.check);
        // IsReceiveSOTItem answers 1 only where the check gives 114.
        EXPECT_EQ(Gift().IsReceiveSOTItem(c.id, c.group), c.check == 114 ? 1 : 0);
        ClearRaised();
        // With a last argument of 0 the check is silent; with 1 it raises the refusal. For group
        // 10 it raises code 1's message here, even though ReqReceiveAward stays silent for that
        // group.
        EXPECT_EQ(Gift().CanReceiveSOTItem(c.id, c.group, 0), c.check == 0 ? 1 : 0);
        EXPECT_TRUE(Raised().empty());
        EXPECT_EQ(Gift().CanReceiveSOTItem(c.id, c.group, 1), c.check == 0 ? 1 : 0);
        Events shown = c.group < 10 ? c.shown : Events{Shown(1)};
        EXPECT_EQ(Raised(), shown);
        ClearRaised();
        Gift().ReqReceiveAward(c.id, c.group);
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(Raised(), c.shown);
    }
}

TEST_F(FirstGiftTest, FestivalReceiveChecks)
{
    // Sub-task 0 can be received and is marked awarded by bit 3 of task value 20. Sub-task 1
    // cannot be received.
    Row row;
    row[kFtRule] = "rule";
    row[kFtCanReceive] = "1";
    row[kFtAwardVal] = "20";
    row[kFtAwardBit] = "3";
    row[kFtCanReceive + 1] = "0";
    ASSERT_TRUE(InstallFixed(SCfgSlotOf("FestivalTask"), gFestivalTaskCfgCreator, {row}));
    Start({});
    struct Case {
        const char* what;
        uint32_t id;
        int32_t sub;
        bool active;
        int32_t awarded;
        int32_t check;
        std::vector<std::string> sent;
    } cases[] = {
        {"no row", 2, 0, true, 0, 1, {}},
        {"cannot be received", 1, 1, true, 0, 1, {}},
        {"not switched on", 1, 0, false, 0, 1, {}},
        {"switched on", 1, 0, true, 0, 0, {"FTReqRA u1 i0"}},
        {"already received", 1, 0, true, 8, 136, {}},
        {"another bit set", 1, 0, true, 4, 0, {"FTReqRA u1 i0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Flag 1 toggles the id: it adds an inactive id and removes an active one, bringing the
        // set to what the case needs.
        if (mgr->ChkActiveFestivalTask(c.id) != (c.active ? 1 : 0))
            mgr->ChgCurFestivalSet(c.id, 1);
        // Awarded 8 is 1 << 3, the bit sub-task 0 uses, so it gives 136. Awarded 4 sets only bit 2
        // and leaves the request free.
        me->GetTask().SetTaskVal(c.awarded, 20);
        EXPECT_EQ(Gift().CheckFestivalReceive(c.id, c.sub), c.check);
        ClearRaised();
        Gift().ReqReceiveFTAward(c.id, c.sub);
        EXPECT_EQ(Sent(), c.sent);
        // Unlike the server-open request, every festival refusal raises its message, code 1
        // included.
        const Events shown = c.check == 0 ? Events{}
                                          : Events{Shown(c.check)};
        EXPECT_EQ(Raised(), shown);
    }
    ClearRaised();
    // Sub-task 6 is outside 0 to 5, so nothing goes out and nothing is shown.
    Gift().ReqReceiveFTAward(1, 6);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Raised().empty());
}

TEST_F(FirstGiftTest, FirstGiftFlagAndGoods)
{
    ASSERT_TRUE(InstallFixed(SCfgSlotOf("firstgift"), gFirstGiftCfgCreator, {{{0, "model.mdl"}}}));
    Start({});
    // With the flags attribute at 0 the gift can't be taken, and ReqFirstGift returns 0 without
    // sending. At 0x10 both calls succeed.
    EXPECT_EQ(Gift().CanGetGift(), 0);
    EXPECT_EQ(Gift().ReqFirstGift(), 0);
    me->Attr[kAttrFlags] = 0x10;
    EXPECT_EQ(Gift().CanGetGift(), 1);
    Gift().ReqFirstGift();
    EXPECT_EQ(Sent(), std::vector<std::string>{"ReqGetGift"});
    // Only the nine rows and the nine goods of a row are read.
    EXPECT_EQ(Gift().GetFirstGiftGoods(9, 0), nullptr);
    EXPECT_EQ(Gift().GetFirstGiftGoods(-1, 0), nullptr);
    EXPECT_EQ(Gift().GetFirstGiftGoods(0, 9), nullptr);
    EXPECT_EQ(Gift().GetFirstGiftGoods(0, 0), nullptr);   // empty goods text
    // Only one row is installed, so row 2 gives id 0. Column 9 is past the nine entries of a row.
    EXPECT_EQ(Gift().GetGiftRPId(2, 0), 0);
    EXPECT_EQ(Gift().GetGiftRPId(0, 9), 0);
    // Without the player the gift is refused and both receive checks return 1.
    me->Clear();
    EXPECT_EQ(Gift().CanGetGift(), 0);
    EXPECT_EQ(Gift().CheckSvrOpenReceive(1, 0), 1);
    EXPECT_EQ(Gift().CheckFestivalReceive(1, 0), 1);
}

TEST_F(FirstGiftTest, PeerReadsTheRequests)
{
    Row row = SvrOpen(7, 1, 1, 1, 1);
    // Group 2 of row 7 finishes on bit 31 of task value 10.
    row[kFinishVal + 2] = "10";
    row[kFinishBit + 2] = "31";
    Row ft;
    ft[kFtCanReceive + 5] = "1";
    ASSERT_TRUE(InstallFixed(SCfgSlotOf("FestivalTask"), gFestivalTaskCfgCreator, {ft, ft, ft}));
    Start({row, row, row, row, row, row, row});
    // INT32_MIN has only bit 31 set, so group 2 counts as finished.
    me->GetTask().SetTaskVal(INT32_MIN, 10);
    // Id 3 is inactive, so flag 0 still adds it, and sub-task 5 was marked receivable above.
    mgr->ChgCurFestivalSet(3, 0);
    me->Attr[kAttrFlags] = 0x10;
    Gift().ReqReceiveAward(7, 2);
    Gift().ReqReceiveFTAward(3, 5);
    Gift().ReqFirstGift();
    EXPECT_EQ(activitytest::PeerDecode(SentRaw()),
              (std::vector<std::string>{R"({"request": "SOTReqRA", "id": 7, "group": 2})",
                                        R"({"request": "FTReqRA", "id": 3, "sub": 5})",
                                        R"({"request": "ReqGetGift"})"}));
}

} // namespace
