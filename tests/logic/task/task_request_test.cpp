// Task requests of the local player's task object: what goes to the server
// and when, force completion with its costs, the reward choices and the
// schedule rewards.
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/task_tables.h"
#include "core/client_modules.h"
#include "core/rpc_msg.h"
#include "player/player.h"
#include "player/player_set.h"
#include "player/player_task.h"
#include "social/team_mgr.h"
#include "task/task_request.h"
#include "tests/logic/player/feature_test_util.h"

namespace {

using playertest::Bytes;
using playertest::NamedRow;

// A named request's bytes built the reference way, argument by argument.
class Expect {
public:
    // Begin writes the request name; each setter below appends one argument and returns *this, so
    // an expectation reads in wire order, e.g. Expect("CancelRcv").U(7).bytes().
    explicit Expect(const char* name) { m_msg.Begin(name); }
    Expect& U(uint32_t v) { m_msg.Args().PutUInt(v); return *this; }
    Expect& I(int32_t v) { m_msg.Args().PutInt(v); return *this; }
    Expect& S(const char* v) { m_msg.Args().PutString(v); return *this; }
    // T opens a table and N writes a nil; in these expectations a table's key/value pairs are
    // always followed by N, and the sized test checks that the frame ends in that 'n' byte.
    Expect& T() { m_msg.Args().BeginTable(); return *this; }
    Expect& N() { m_msg.Args().PutNil(); return *this; }
    // Copies the message's first Length() bytes into a Bytes vector so it can be compared directly
    // with an entry of sentFrames.
    Bytes bytes() const { return Bytes(m_msg.Data(), m_msg.Data() + m_msg.Length()); }

private:
    SRpcMsg m_msg;
};

class TaskRequestTest : public playertest::FeatureCore {
protected:
    // Base set-up runs first, then the player enters; the ASSERT ends SetUp if there is no local
    // player, so no test body runs with a null me.
    void SetUp() override
    {
        FeatureCore::SetUp();
        Enter();
        me = SGetMe();
        ASSERT_NE(me, nullptr);
    }
    void TearDown() override
    {
        // The readers created by UseCircles belong to the fixture and are released only after the
        // base teardown has run.
        FeatureCore::TearDown();
        for (ILogicCfgReader* r : m_readers)
            r->Release();
    }

    SPlayerTask& Task() { return me->GetTask(); }
    // Returns a fresh request object over the same task on every call, so tests can write
    // Req().X() without keeping one.
    SPlayerTaskRequests Req() { return SPlayerTaskRequests(Task()); }

    // Task rows 1..n: the given cells by task id.
    void UseTasks(int32_t n, const std::map<int32_t, NamedRow>& cells)
    {
        // Ids outside 1..n in cells are ignored, and any "id" cell is overwritten, e.g.
        // UseTasks(3, {{2, flags}}) gives rows 1 and 3 with only an id and row 2 with its flags.
        std::vector<NamedRow> rows;
        for (int32_t id = 1; id <= n; ++id) {
            auto it = cells.find(id);
            NamedRow row = it != cells.end() ? it->second : NamedRow{};
            row["id"] = std::to_string(id);
            rows.push_back(row);
        }
        UseFixedTable(SCfgSlotOf("task"), gTaskCfgSetCreator, rows);
    }

    // The circle table with its task index: circle row r takes the tasks
    // of pools[r] (levels 1..300), with the given cells.
    void UseCircles(const std::vector<std::vector<int32_t>>& pools, const std::vector<NamedRow>& circles)
    {
        // Pool row p has column 0 = p + 1, then a task id and "1" for each task, so pool {1, 2, 3}
        // fills columns 1..6 with 1,1,2,1,3,1.
        std::vector<cfgtest::Row> poolRows;
        for (size_t p = 0; p < pools.size(); ++p) {
            cfgtest::Row row{{0, std::to_string(p + 1)}};
            for (size_t k = 0; k < pools[p].size(); ++k) {
                row[static_cast<int32_t>(1 + 2 * k)] = std::to_string(pools[p][k]);
                row[static_cast<int32_t>(2 + 2 * k)] = "1";
            }
            poolRows.push_back(row);
        }
        m_randRange = cfgtest::ParseRows(gTaskRandRangeCfgCreator, poolRows);
        ASSERT_TRUE(m_randRange);
        std::vector<cfgtest::Row> rows;
        for (size_t r = 0; r < circles.size(); ++r) {
            // Named cells are written after these four fixed columns and overwrite them if they
            // name the same column.
            cfgtest::Row row{{0, std::to_string(r + 1)}, {1, "1"}, {2, "300"}, {3, std::to_string(r + 1)}};
            for (const auto& [name, text] : circles[r])
                row[playertest::ColumnNo(gCircleTaskCfgCreator, name)] = text;
            rows.push_back(row);
        }
        // The circle table builds its index from the pools (normally
        // through the manager's "taskrandrange").
        ILogicCfg* table = gCircleTaskCfgCreator.Create();
        // The ASSERTs here return only from this helper, not from the calling test.
        auto* circle = dynamic_cast<SCircleTaskCfg*>(table);
        ASSERT_NE(circle, nullptr);
        // The order is required: the text must be set and parsed before BuildIndex can index the
        // parsed rows against the pool table.
        circle->SetText(cfgtest::Dup(cfgtest::TabText(gCircleTaskCfgCreator, rows)), true);
        ASSERT_TRUE(circle->STabConfigHelper::Parse(nullptr));
        circle->BuildIndex(m_randRange.get());
        // The fixture now owns the table; the reader wrapping it goes into the fixed
        // "circletaskseries" slot and is released in TearDown.
        m_circles.reset(table);
        auto* reader = new playertest::TableReader(table);
        m_readers.push_back(reader);
        SGetClientCfgList().m_fixed[SCfgSlotOf("circletaskseries")] = reader;
    }

    void UseSeries(const std::vector<NamedRow>& rows)
    {
        UseFixedTable(SCfgSlotOf("TaskSeries"), gTaskSeriesCfgCreator, rows);
    }

    // A running task; `circles` is parameter 0 of it (for a receiving task).
    void Run(uint32_t taskId, int32_t param0 = 0)
    {
        // AddProcTask must return 1 (newly added) before parameter 0 is set, so a task that is
        // already running fails the test here.
        ASSERT_EQ(Task().AddProcTask(taskId), 1);
        Task().ChgProcTaskParam(taskId, 0, param0);
    }

    SPlayer* me = nullptr;

private:
    // Holds the pool table for the whole test, alongside the circle table whose index was built
    // from it.
    cfgtest::TablePtr m_randRange;
    cfgtest::TablePtr m_circles;
    std::vector<ILogicCfgReader*> m_readers;
};

// ---------------------------------------------------------------- plain requests

TEST_F(TaskRequestTest, RequestsAndTheirArguments)
{
    // The avatar is needed by the kill award and open receive cases; the next test shows both
    // refused without it.
    world.avatar = true;
    // Flags 33 (32 + 1) have bit 5 set and flags 31 do not, which is what separates the "open
    // receive" cases for tasks 2 and 3.
    UseTasks(3, {{2, {{"flags", "33"}}}, {3, {{"flags", "31"}}}});
    const std::string longText(70000, 'x');
    const struct Case {
        const char* what;
        int32_t (*send)(SPlayerTaskRequests&);
        int32_t result;
        // The expected frame, built with Expect; a refused case expects result 0 and this left
        // empty.
        Bytes bytes;  // empty: nothing sent
    } cases[] = {
        {"receive", [](SPlayerTaskRequests& r) { return r.ReqRcvTask(4000000000u); }, 1,
         Expect("ReqRcvT").U(4000000000u).U(0).U(0).bytes()},
        {"cancel", [](SPlayerTaskRequests& r) { return r.CancelRcv(7); }, 1, Expect("CancelRcv").U(7).bytes()},
        {"abandon", [](SPlayerTaskRequests& r) { return r.ReqAbandonTask(8); }, 1, Expect("ReqAbandonT").U(8).bytes()},
        {"share", [](SPlayerTaskRequests& r) { return r.ReqShrTask(1, 2); }, 1, Expect("ReqShareT").U(1).U(2).bytes()},
        {"answer", [](SPlayerTaskRequests& r) { return r.ReqRspTaskRcv(5, 0); }, 1, Expect("RspRcvT").U(5).U(0).bytes()},
        {"answer yes", [](SPlayerTaskRequests& r) { return r.ReqRspTaskRcv(5); }, 1, Expect("RspRcvT").U(5).U(1).bytes()},
        {"offline gold", [](SPlayerTaskRequests& r) { return r.ReqGainOfflineAward(0); }, 1,
         Expect("GainTaskOffline").I(0).bytes()},
        {"offline cash", [](SPlayerTaskRequests& r) { return r.ReqGainOfflineAward(1); }, 1,
         Expect("GainTaskOffline").I(1).bytes()},
        {"offline kind 2", [](SPlayerTaskRequests& r) { return r.ReqGainOfflineAward(2); }, 0, {}},
        {"offline kind -1", [](SPlayerTaskRequests& r) { return r.ReqGainOfflineAward(-1); }, 0, {}},
        {"kill award", [](SPlayerTaskRequests& r) { return r.ReqGainKillAward(1); }, 1, Expect("GainKMAward").I(1).bytes()},
        {"kill award kind 2", [](SPlayerTaskRequests& r) { return r.ReqGainKillAward(2); }, 0, {}},
        {"open receive", [](SPlayerTaskRequests& r) { return r.ReqOpenTaskRecv(2, 9, "hi"); }, 1,
         Expect("ReqOTR").U(2).U(9).S("hi").bytes()},
        {"open receive defaults", [](SPlayerTaskRequests& r) { return r.ReqOpenTaskRecv(2); }, 1,
         Expect("ReqOTR").U(2).U(0).S("").bytes()},
        {"open receive without bit 5", [](SPlayerTaskRequests& r) { return r.ReqOpenTaskRecv(3, 9, "hi"); }, 0, {}},
        {"open receive without a row", [](SPlayerTaskRequests& r) { return r.ReqOpenTaskRecv(4, 9, "hi"); }, 0, {}},
        {"open receive of task 0", [](SPlayerTaskRequests& r) { return r.ReqOpenTaskRecv(0, 9, "hi"); }, 0, {}},
    };
    // TakeRequests runs after every case, so each check sees only the frames of that case in
    // sentFrames.
    for (const Case& c : cases) {
        SPlayerTaskRequests r = Req();
        EXPECT_EQ(c.send(r), c.result) << c.what;
        TakeRequests();
        if (c.bytes.empty()) {
            EXPECT_TRUE(sentFrames.empty()) << c.what;
        } else {
            ASSERT_EQ(sentFrames.size(), 1u) << c.what;
            EXPECT_EQ(sentFrames[0], c.bytes) << c.what;
        }
    }
    // A text that cannot fit the request leaves it unsent.
    EXPECT_EQ(Req().ReqOpenTaskRecv(2, 9, longText.c_str()), 0);
    // Two numbers (10 bytes) and a text of L + 4 bytes in 8,159.
    EXPECT_EQ(Req().ReqOpenTaskRecv(2, 9, std::string(8145, 'y').c_str()), 1) << "exactly fills the request";
    EXPECT_EQ(Req().ReqOpenTaskRecv(2, 9, std::string(8146, 'y').c_str()), 0);
    // Of the three requests above, only the 8145-byte one was sent.
    EXPECT_EQ(TakeRequests().size(), 1u);
}

TEST_F(TaskRequestTest, RequestsThatNeedThePlayerOrItsAvatar)
{
    // Without the avatar only the kill award is refused; the offline award still goes out.
    world.avatar = false;
    EXPECT_EQ(Req().ReqGainKillAward(0), 0);
    EXPECT_EQ(Req().ReqGainOfflineAward(0), 1);
    // A task object whose player is gone.
    SPlayerTask orphan;
    // The task is initialised with id 9, and no player with that id is entered here, so it has no
    // player behind it.
    orphan.Init(9);
    world.avatar = true;
    UseTasks(1, {{1, {{"flags", "32"}}}});
    SPlayerTaskRequests r(orphan);
    // With no player, even the avatar does not help: offline award, kill award and open receive
    // are all refused, while a plain receive is still sent.
    EXPECT_EQ(r.ReqGainOfflineAward(0), 0);
    EXPECT_EQ(r.ReqGainKillAward(0), 0);
    EXPECT_EQ(r.ReqOpenTaskRecv(1), 0);
    EXPECT_EQ(r.ReqRcvTask(1), 1) << "needs nothing";
    // TakeRequests returns the request names in send order: the offline award from the player's
    // own task, then the orphan's receive.
    EXPECT_EQ(TakeRequests(), (std::vector<std::string>{"GainTaskOffline", "ReqRcvT"}));
    // Without a leading team module, no team receive.
    EXPECT_EQ(Req().ReqRcvTByTeam(1), 0);
    EXPECT_TRUE(TakeRequests().empty());
}

// ---------------------------------------------------------------- reward choices

TEST_F(TaskRequestTest, RewardChoicesAreSentInOrderAndEmptied)
{
    // The script records each check as "self-is-TaskEnv task item" and refuses only item 13, which
    // shows how the request calls it: as a method on TaskEnv with the dialogue task id.
    ASSERT_TRUE(Lua(R"(
asked = {}
TaskEnv = {}
function TaskEnv:IsItemMatch(task, item)
  asked[#asked + 1] = tostring(self == TaskEnv) .. " " .. task .. " " .. item
  return item ~= 13
end
)"));
    // A choice needs a current dialogue task; with none, the script is not even relevant.
    EXPECT_EQ(Req().AddRwdItemChoice(11), 0) << "no dialogue task";
    Task().UpdateCurDlgTaskId(3000000000u);
    EXPECT_EQ(Req().AddRwdItemChoice(11), 1);
    EXPECT_EQ(Req().AddRwdItemChoice(12), 1);
    EXPECT_EQ(Req().AddRwdItemChoice(13), 0) << "the scripts refuse it";
    EXPECT_EQ(Req().AddRwdItemChoice(4000000000u), 1);
    // A repeated item is not duplicated but moved behind the others, giving 12, 4000000000, 11.
    EXPECT_EQ(Req().AddRwdItemChoice(11), 1) << "again: moves to the end";
    EXPECT_EQ(Task().GetRwdItemChoices(), (std::vector<uint32_t>{12, 4000000000u, 11}));
    // Ids above INT32_MAX reach the script as unsigned values, not as negatives.
    EXPECT_EQ(LuaText("asked[1]"), "true 3000000000 11");

    // The choices go out as a table with keys 1, 2, 3 (signed) and the item ids (unsigned) in
    // choice order, closed by a nil.
    EXPECT_EQ(Req().ReqResTaskRwd(77, -5), 1);
    TakeRequests();
    ASSERT_EQ(sentFrames.size(), 1u);
    EXPECT_EQ(sentFrames[0],
              Expect("RspRwordT").U(77).I(-5).T().I(1).U(12).I(2).U(4000000000u).I(3).U(11).N().bytes());
    // Sending empties the list, so a second reply does not repeat old choices.
    EXPECT_TRUE(Task().GetRwdItemChoices().empty());
    // No choices: an empty table.
    EXPECT_EQ(Req().ReqResTaskRwd(1, 2), 1);
    TakeRequests();
    EXPECT_EQ(sentFrames[0], Expect("RspRwordT").U(1).I(2).T().N().bytes());

    // ClearRwdItemChoice empties the list without sending anything.
    Req().AddRwdItemChoice(12);
    Req().ClearRwdItemChoice();
    EXPECT_TRUE(Task().GetRwdItemChoices().empty());

    ASSERT_TRUE(Lua("TaskEnv = {}"));
    // TaskEnv exists but has no IsItemMatch, so every choice is refused.
    EXPECT_EQ(Req().AddRwdItemChoice(12), 0) << "no IsItemMatch";
    const struct {
        const char* answer;
        int32_t taken;
    } answers[] = {{"1", 1}, {"0", 0}, {"false", 0}, {"nil", 0}, {"'yes'", 0}, {"true", 1}};
    for (const auto& a : answers) {
        ASSERT_TRUE(Lua((std::string("function TaskEnv:IsItemMatch() return ") + a.answer + " end").c_str()));
        EXPECT_EQ(Req().AddRwdItemChoice(12), a.taken) << a.answer;
    }
}

TEST_F(TaskRequestTest, RewardChoicesThatDoNotFitAreNotSentCut)
{
    // 33 header bytes; u, i, 't', 10 bytes a pair, 'n': 814 pairs fill
    // 8,152 of the 8,159 argument bytes, 815 do not fit.
    const struct {
        uint32_t count;
        int32_t sent;
    } cases[] = {{814, 1}, {815, 0}, {5000, 0}};
    for (const auto& c : cases) {
        // Filling the list directly skips the script check, which is what lets thousands of
        // choices be queued.
        std::vector<uint32_t>& choices = Task().GetRwdItemChoices();
        for (uint32_t i = 0; i < c.count; ++i)
            choices.push_back(1000 + i);
        EXPECT_EQ(Req().ReqResTaskRwd(1, 1), c.sent) << c.count;
        // The list is emptied even when the request is too long and nothing goes out.
        EXPECT_TRUE(Task().GetRwdItemChoices().empty()) << "emptied, sent or not";
        TakeRequests();
        ASSERT_EQ(sentFrames.size(), static_cast<size_t>(c.sent)) << c.count;
        if (c.sent != 0) {
            const Bytes& f = sentFrames[0];
            // For 814 pairs: 33 + 12 + 8140 = 8185 bytes, where 12 is the two 5-byte numbers plus
            // the 't' and 'n' markers.
            EXPECT_EQ(f.size(), 33u + 12u + 10u * c.count);
            EXPECT_EQ(f.back(), 'n') << "the table is closed";
        }
    }
}

// ---------------------------------------------------------------- force completion

class ForceCompleteTest : public TaskRequestTest {
protected:
    void SetUp() override
    {
        TaskRequestTest::SetUp();
        // Level 20 feeds the money costs, e.g. 20 * 100 + 50 = 2050 for each circle left.
        world.level = 20;
        // Tasks 1..8: 1-3 in circle 0 (1 receives it), 4 in circle 1 (may
        // not be completed), 5 in series 1, 6 in series 2 (may not), 7 in
        // group 0, 8 in group 9 (beyond the series table).
        UseTasks(8, {{5, {{"group", "1"}}}, {6, {{"group", "2"}}}, {7, {{"group", "0"}}}, {8, {{"group", "9"}}},
                     {1, {{"group", "1"}}}});
        UseCircles({{1, 2, 3}, {4}},
                   {{{"task_circle_rcvtask_id", "1"},
                     {"task_circle_forececomplete_able", "1"},
                     {"task_circle_forececomplete_ib", "10"},
                     {"task_circle_forececomplete_item", "1,2,3,4"},
                     {"task_circle_forececomplete_itemcount", "2"},
                     {"task_circle_forececomplete_money", "100"},
                     {"task_circle_forececomplete_money_param", "50"},
                     {"task_circle_forececomplete_money_cond_lv", "30"}},
                    {{"task_circle_rcvtask_id", "4"}, {"task_circle_forececomplete_able", "0"}}});
        UseSeries({{{"task_series_canforcecomplete", "1"},
                    {"task_series_forececomplete_ib", "15"},
                    {"task_series_forececomplete_item", "5,6"},
                    {"task_series_forececomplete_itemcount", "-3"},
                    {"task_series_forececomplete_money", "7"},
                    {"task_series_forececomplete_money_param", "9"},
                    {"task_series_forececomplete_money_cond_lv", "12"}},
                   {{"task_series_canforcecomplete", "2"}}});
        // Registers the item keys that the circle and series rows name, so GetForceCompleteItem
        // can return an item for them.
        world.items[{1, 2, 3, 4}] = 0;
        world.items[{5, 6, 0, 0}] = 0;
    }
};

TEST_F(ForceCompleteTest, WhoMayBeCompleted)
{
    // Task 3 is deliberately not started, so it covers the "not running" case.
    for (uint32_t id : {2u, 4u, 5u, 6u, 7u, 8u})
        Run(id);
    const struct {
        uint32_t id;
        bool may;
    } cases[] = {
        {2, true},   // circle that allows it
        {3, false},  // not running
        {4, false},  // circle that does not
        {5, true},   // series that allows it
        {6, false},  // series with another value than 1
        {7, false},  // group 0
        {8, false},  // series row missing
        {9, false},  // no task row at all
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Req().ChkForceComplete(c.id), c.may) << c.id;
        // A request is sent exactly when ChkForceComplete allows it, with the task id and the
        // second argument as two unsigned numbers.
        EXPECT_EQ(Req().ReqForceComplete(c.id, 3), c.may ? 1 : 0) << c.id;
        TakeRequests();
        if (c.may) {
            ASSERT_EQ(sentFrames.size(), 1u);
            EXPECT_EQ(sentFrames[0], Expect("ReqDirCmpT").U(c.id).U(3).bytes());
        }
    }
    // Once force-completed, no more.
    Task().SetForceCompFlag(5, 1);
    EXPECT_FALSE(Req().ChkForceComplete(5));
    EXPECT_EQ(Req().ReqForceComplete(5, 3), 0);
    EXPECT_TRUE(TakeRequests().empty());
}

TEST_F(ForceCompleteTest, CircleCostsScaleWithTheCirclesLeft)
{
    Run(2);
    const struct {
        int32_t circles;  // parameter 0 of the receiving task 1
        // Each cost is 11 minus parameter 0 of task 1, times the row's value; e.g. 3 leaves 8: ib
        // 8*10 = 80, count 8*2 = 16, money 8*2050.
        int64_t ib, count, money;
    } cases[] = {
        {3, 80, 16, 8 * (20 * 100 + 50)},
        {0, 110, 22, 11 * 2050},
        {11, 0, 0, 0},
        {12, 0, 0, -2050},  // past the last circle: money goes negative
        {INT32_MIN, (11 + 2147483648LL) * 10, (11 + 2147483648LL) * 2, (11 + 2147483648LL) * 2050},
        {INT32_MAX, 0, 0, (11 - 2147483647LL) * 2050},
    };
    for (const auto& c : cases) {
        // Task 1 is re-added on each pass without checking the result; only its parameter 0
        // changes the costs.
        Task().AddProcTask(1);
        Task().ChgProcTaskParam(1, 0, c.circles);
        EXPECT_EQ(Req().GetForceCompleteIBCost(2), c.ib) << c.circles;
        EXPECT_EQ(Req().GetForceComplteItemCnt(2), c.count) << c.circles;
        EXPECT_EQ(Req().GetForceCompleteMoney(2), c.money) << c.circles;
        EXPECT_EQ(Req().GetForceCompleteMoneyCondLv(2), 30);
        EXPECT_NE(Req().GetForceCompleteItem(2), nullptr);
    }
    // Without the receiving task the circle count is 0.
    Task().DelProcTask(1);
    // With task 1 gone the multiplier is the full 11, so ib is 110.
    EXPECT_EQ(Req().GetForceCompleteIBCost(2), 110);
    // A circle task that does not run costs nothing but still names its
    // item and level.
    Task().DelProcTask(2);
    EXPECT_EQ(Req().GetForceCompleteIBCost(2), 0);
    EXPECT_EQ(Req().GetForceComplteItemCnt(2), 0);
    EXPECT_EQ(Req().GetForceCompleteMoney(2), 0);
    EXPECT_EQ(Req().GetForceCompleteMoneyCondLv(2), 30);
    world.calls.clear();
    EXPECT_NE(Req().GetForceCompleteItem(2), nullptr);
    // The item is described with count -1 and 0, not with the circle's item count, whatever the
    // circles left.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"DescItem 1,2,3,4 -1 0"}));
}

TEST_F(ForceCompleteTest, HugeValuesAreHeldNotWrapped)
{
    // Replaces the circle table with one circle holding task 2, whose receiving task is task 2
    // itself, with every cost at INT32_MAX.
    UseCircles({{2}}, {{{"task_circle_rcvtask_id", "2"},
                        {"task_circle_forececomplete_ib", "2147483647"},
                        {"task_circle_forececomplete_itemcount", "2147483647"},
                        {"task_circle_forececomplete_money", "2147483647"},
                        {"task_circle_forececomplete_money_param", "2147483647"}}});
    world.level = INT32_MAX;
    Run(2, INT32_MIN);
    const int64_t left = 11 + 2147483648LL;
    // About 2^31 * 2^31 fits in 64 bits, so ib and count come back exact.
    EXPECT_EQ(Req().GetForceCompleteIBCost(2), left * INT32_MAX);
    EXPECT_EQ(Req().GetForceComplteItemCnt(2), left * INT32_MAX);
    // Money is about 2^31 * (2^62 + 2^31), past 64 bits; it is clamped to INT64_MAX, and to
    // INT64_MIN for a negative level.
    EXPECT_EQ(Req().GetForceCompleteMoney(2), INT64_MAX);
    world.level = INT32_MIN;
    EXPECT_EQ(Req().GetForceCompleteMoney(2), INT64_MIN);
}

TEST_F(ForceCompleteTest, SeriesCosts)
{
    const struct {
        uint32_t id;
        bool run;
        int64_t ib, count, money;
        int32_t condLv;
        const char* item;
    } cases[] = {
        {5, true, 15, 0, 20 * 7 + 9, 12, "DescItem 5,6,0,0 -1 0"},
        {5, false, 15, 0, 20 * 7 + 9, 12, "DescItem 5,6,0,0 -1 0"},  // need not run
        {6, true, 0, 0, -20 - 1, -1, ""},  // empty cells read -1
        {7, true, 0, 0, 0, 0, ""},         // no series
        {8, true, 0, 0, 0, 0, ""},
        {9, true, 0, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        // Series costs are read whether or not the task runs; the two task-5 cases differ only in
        // this.
        if (c.run)
            Task().AddProcTask(c.id);
        else
            Task().DelProcTask(c.id);
        world.calls.clear();
        EXPECT_EQ(Req().GetForceCompleteIBCost(c.id), c.ib) << c.id;
        EXPECT_EQ(Req().GetForceComplteItemCnt(c.id), c.count) << c.id;
        EXPECT_EQ(Req().GetForceCompleteMoney(c.id), c.money) << c.id;
        EXPECT_EQ(Req().GetForceCompleteMoneyCondLv(c.id), c.condLv) << c.id;
        const bool item = Req().GetForceCompleteItem(c.id) != nullptr;
        // An item is returned exactly when DescItem was called for it.
        EXPECT_EQ(item, *c.item != 0) << c.id;
        EXPECT_EQ(world.calls, *c.item ? std::vector<std::string>{c.item} : std::vector<std::string>{}) << c.id;
    }
}

// ---------------------------------------------------------------- schedule and picks

TEST_F(TaskRequestTest, ScheduleTablesAndRewardLevels)
{
    UseFixedTable(SCfgSlotOf("scheduletasks"), gScheduleTaskCfgCreator,
                  {{{"task_schedule_task_id", "501"}, {"task_schedule_task_lv", "10"}},
                   {{"task_schedule_task_id", "502"}, {"task_schedule_task_lv", "20"}}});
    // Eighteen reward levels with limits 10, 20, ..., 180; only slots 0 and 3 of each level name
    // an item.
    std::vector<NamedRow> levels;
    for (int32_t k = 0; k < 18; ++k)
        levels.push_back({{"task_schedule_rwd_limit", std::to_string(10 * (k + 1))},
                          {"task_schedule_rwd_0_item", "1,2"},
                          {"task_schedule_rwd_0_cnt", "3"},
                          {"task_schedule_rwd_3_item", "4,5,6,7"},
                          {"task_schedule_rwd_3_cnt", "8"}});
    UseFixedTable(SCfgSlotOf("scheduletasksrwd"), gScheduleTaskRwdCreator, levels);
    EXPECT_EQ(Req().GetScheduleCnt(), 2);
    EXPECT_EQ(Req().GetScheduleTaskID(1), 502);
    EXPECT_EQ(Req().GetScheduleTaskLv(0), 10);
    // Index 2 is past the two schedule rows and reads -1; reward level 18 is past the table and
    // its limit reads 0.
    EXPECT_EQ(Req().GetScheduleTaskID(2), -1);
    EXPECT_EQ(Req().GetScheduleRwdLvs(), 18);
    EXPECT_EQ(Req().GetScheduleRwdLvPLimit(2), 30);
    EXPECT_EQ(Req().GetScheduleRwdLvPLimit(18), 0);
    EXPECT_EQ(SPlayerTaskRequests::CalcTotalScheduleVal(), 100);

    world.items[{1, 2, 0, 0}] = 0;
    world.items[{4, 5, 6, 7}] = 0;
    world.calls.clear();
    EXPECT_NE(Req().GetScheduleRwdItem(0, 0), nullptr);
    EXPECT_NE(Req().GetScheduleRwdItem(1, 3), nullptr);
    // Slot 1 names no item: DescItem is still called with zeros and -1, but nothing is returned;
    // slots 4, -1 and INT32_MAX make no call at all.
    EXPECT_EQ(Req().GetScheduleRwdItem(1, 1), nullptr) << "no item named";
    EXPECT_EQ(Req().GetScheduleRwdItem(1, 4), nullptr);
    EXPECT_EQ(Req().GetScheduleRwdItem(1, -1), nullptr);
    EXPECT_EQ(Req().GetScheduleRwdItem(1, INT32_MAX), nullptr);
    EXPECT_EQ(world.calls,
              (std::vector<std::string>{"DescItem 1,2,0,0 3 0", "DescItem 4,5,6,7 8 0", "DescItem 0,0,0,0 -1 0"}));

    // Task value 25: points in the low half, taken levels in the high half.
    me->m_TaskAgents.BaseScheduleVal = 40;
    // 0x8005 sets bits 0, 2 and 15 of the high half, the taken levels, and 35 in the low half is
    // added to the base: 40 + 35 = 75.
    Task().SetTaskVal(static_cast<int32_t>(0x80050000u | 35u), kTaskValSchedule);  // levels 0, 2 and 15
    EXPECT_EQ(Req().GetBaseScheduleVal(), 40);
    EXPECT_EQ(Req().GetCurScheduleVal(), 75);
    const struct {
        int32_t level;
        bool taken;
        int32_t sent;
    } cases[] = {{0, true, 0},    {1, false, 1},  {2, true, 0},   {15, true, 0}, {16, false, 1},
                 {17, false, 1},  {18, false, 1}, {-1, false, 1}, {INT32_MIN, false, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(Req().IsScheduleRwded(c.level), c.taken) << c.level;
        EXPECT_EQ(Req().ReqRwdSchedule(c.level), c.sent) << c.level;
        TakeRequests();
        if (c.sent != 0) {
            ASSERT_EQ(sentFrames.size(), 1u);
            EXPECT_EQ(sentFrames[0], Expect("RqSchedule").I(c.level).bytes());
        }
    }
    me->m_TaskAgents.BaseScheduleVal = INT32_MAX;
    // INT32_MAX + 35 is held at INT32_MAX instead of wrapping.
    EXPECT_EQ(Req().GetCurScheduleVal(), INT32_MAX);
}

TEST_F(TaskRequestTest, PickLimitAndRefreshCost)
{
    UseTasks(1594, {{1594, {{"taskdonelimit", "12"}}}});
    me->m_TaskAgents.ExtraTaskLimit = 3;
    // The limit is row 1594's taskdonelimit plus the extra limit, 12 + 3 = 15, and INT32_MAX + 12
    // stays at INT32_MAX.
    EXPECT_EQ(Req().GetTotalPickTaskLimit(), 15);
    me->m_TaskAgents.ExtraTaskLimit = INT32_MAX;
    EXPECT_EQ(Req().GetTotalPickTaskLimit(), INT32_MAX);
    UseTasks(10, {});
    me->m_TaskAgents.ExtraTaskLimit = 3;
    // Without row 1594 the base limit reads -1, so -1 + 3 = 2.
    EXPECT_EQ(Req().GetTotalPickTaskLimit(), 2) << "a missing row reads -1";

    // Before any player config is loaded, the refresh cost reads -1.
    EXPECT_EQ(Req().GetIBUsedRefresh(), -1);
    UsePlayerCfg("[PlayerCommonVar]\r\nplayer_common_randtask_refresh_ib=25\r\n");
    EXPECT_EQ(Req().GetIBUsedRefresh(), 25);
}

// The requests as the independent protocol peer reads them.
TEST_F(TaskRequestTest, ThePeerDecodesTheRequests)
{
    world.avatar = true;
    UseTasks(2, {{2, {{"flags", "32"}}}});
    // The list is set directly, bypassing the script check, since only the encoding is under test
    // here.
    Task().GetRwdItemChoices() = {12, 4000000000u, 11};
    ASSERT_EQ(Req().ReqResTaskRwd(77, -5), 1);
    ASSERT_EQ(Req().ReqOpenTaskRecv(2, 9, "go \"now\""), 1);
    ASSERT_EQ(Req().ReqRcvTask(3), 1);
    ASSERT_EQ(Req().ReqRwdSchedule(-1), 1);
    TakeRequests();
    std::string input;
    for (const Bytes& f : sentFrames)
        input += zktest::ToHex(f.data(), f.size()) + "\n";
    // Each frame goes to the tool as one hex line, and it answers with one decoded line per frame,
    // in the same order.
    zktest::CommandResult peer = zktest::RunTool("game_wire.py", {"decode-request"}, input);
    ASSERT_EQ(peer.exitCode, 0);
    EXPECT_EQ(zktest::Lines(peer.out),
              (std::vector<std::string>{"ok RspRwordT u77 i-5 t{i1:u12,i2:u4000000000,i3:u11}",
                                        "ok ReqOTR u2 u9 s\"go \\\"now\\\"\"", "ok ReqRcvT u3 u0 u0",
                                        "ok RqSchedule i-1"}));
}

// ---------------------------------------------------------------- team receive

// The team receive needs the team module; a core of its own has one.
TEST(TaskTeamRequest, OnlyTheCaptainReceivesForTheTeam)
{
    // A core of the test's own, built with a team manager factory, since the fixture core has
    // none.
    SClientModuleFactories factories;
    factories.make[static_cast<int>(EClientModule::TeamMgr)] = [] {
        return std::unique_ptr<IClientLogicModule>(new SClientTeamMgr());
    };
    ASSERT_EQ(SNewClientCore(&factories), 1);
    coretest::FakeConnection cnn;
    SSetServerConnection(&cnn);
    // The task has no player; the team receive depends only on the team module's member kind.
    SPlayerTask task;
    SPlayerTaskRequests r(task);
    SClientTeamMgr* team = SGetTeamMgr();
    ASSERT_NE(team, nullptr);
    const struct {
        int32_t kind;
        int32_t sent;
    } cases[] = {{kTeamMemNull, 0}, {kTeamMemNormal, 0}, {kTeamMemCaptain, 1}, {3, 0}};
    for (const auto& c : cases) {
        team->OwnMemberKind = c.kind;
        cnn.sent.clear();
        EXPECT_EQ(r.ReqRcvTByTeam(21), c.sent) << c.kind;
        ASSERT_EQ(cnn.sent.size(), static_cast<size_t>(c.sent));
        if (c.sent != 0) {
            EXPECT_EQ(cnn.sent[0], Expect("ReqRcvTTm").U(21).U(0).U(0).bytes());
        }
    }
    // The connection is cleared before the core is deleted, the reverse of the order they were set
    // up in.
    SSetServerConnection(nullptr);
    SDeleteClientCore();
}

} // namespace
