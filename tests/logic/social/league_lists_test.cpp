/*
 * Drives the league module with messages 134 built by the peer and checks what each sub-type
 * leaves in the league object. Every list message replaces one list and raises one OnLeagueEnv
 * event, and counts that outrun the message change nothing. Application replies remove one record
 * or empty a list, task messages reorder and update tasks, and war pairings are kept per group.
 * The last tests check Reset and the online, date and time texts. Those texts use the string
 * entries set in SetUp and the test clock; the date texts are compared against Python's localtime
 * in several zones.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/league_tables.h"
#include "tests/logic/social/league_fixture.h"

namespace {

using leaguetest::Bytes;
using leaguetest::Lines;
using leaguetest::Peer;
using leaguetest::Peer1;

// The test clock's server time (plat::SetTestClock): 2023-11-14 22:13:20
// UTC, 2023-11-15 01:13:20 in the fixture's zone (UTC+3).
constexpr uint32_t kNow = 1700000000;

// Turns a number into text, used both to build message JSON and to join expected fields.
std::string S(int64_t v) { return std::to_string(v); }

class LeagueListsTest : public leaguetest::LeagueCore {
protected:
    void SetUp() override
    {
        LeagueCore::SetUp();
        // OnlineStateText and the date texts format with these entries; two tests later overwrite
        // 2409 and 2412 to check truncation and a format that does not fit its arguments.
        auto& strings = playertest::Strings();
        strings[2406] = "online";
        strings[2407] = "just now";
        strings[2408] = "%d min";
        strings[2409] = "%d h";
        strings[2410] = "%d days";
        strings[2411] = "long ago";
        strings[2412] = "%04d-%02d-%02d";
        strings[921] = "%d/%d/%d %02d:%02d";
    }
    // Every list's count, to see which one a message changed.
    std::string Counts()
    {
        // Each count is a single digit in these tests, so the result has one character per list.
        // The order is search, member, core member, quit, statistic, course, apply-in, apply-land,
        // apply-leader, land apply, war sign, war rank and task.
        SLeagueObj& o = obj();
        return S(o.GetSearchInfoNum()) + S(o.GetSearchMemInfoNum()) + S(o.GetSearchCoreMemInfoNum()) +
               S(o.GetSearchQuitMemInfoNum()) + S(o.GetStatisticInfoNum()) + S(o.GetCourseInfoNum()) +
               S(o.GetApplyInInfoNum()) + S(o.GetApplyLandInfoNum()) + S(o.GetApplyLeaderInfoNum()) +
               S(o.GetLandAppPlyInfoNum()) + S(o.GetWarSignInfoNum()) + S(o.GetWarRankInfoNum()) +
               S(o.GetTaskNum());
    }
};

// One list message per case: two records, the first of them shown field by
// field, and the event with the head values.
struct ListCase {
    // The sub-type that follows message number 134.
    int sub;
    std::string json;  // head and records
    // The single event line the message should raise, carrying the head values it passes on.
    std::string event;
    // Joins the first record's fields into the text compared with kFirstRecords.
    std::function<std::string(SLeagueObj&)> first;
    std::function<int32_t(SLeagueObj&)> count;
};

std::vector<ListCase> ListCases()
{
    // Head values can reach the event reordered or reinterpreted: sub 25 passes 4, 5 and 200 and
    // drops 9, sub 33 shows head 255 as -1, and sub 34 shows 52 and 18 read together as 18 × 256 +
    // 52 = 4660.
    return {
        {24, R"("head": [1, 2, 3], "records": [{"name": "Oaks", "leader": "Ann", "level": -2, "members": 30,
             "declaration": "Come"}, {}])",
         "OnLeagueEnv.OnRefLeagueLs 1 2 3",
         [](SLeagueObj& o) {
             const SLeagueSearchInfo* r = o.GetSearchInfoByIdx(0);
             return std::string(r->Name) + " " + r->LeaderName + " " + S(r->Level) + " " + S(r->MemCnt) + " " +
                    r->Declaration;
         },
         [](SLeagueObj& o) { return o.GetSearchInfoNum(); }},
        {25, R"("head": [200, 9, 4, 5], "records": [{"name": "Bo", "level": 300, "prof": 2, "position": 3,
             "contribute": 40, "total": 90, "offline": 0, "land": -1, "area": 2}, {"offline": 1699994600}])",
         "OnLeagueEnv.OnRefMemLs 4 5 200",
         [](SLeagueObj& o) {
             // The second member went offline at kNow - 5400, 90 minutes before now, so its state
             // reads 1 h with IsOnline 0; an offline time of 0 reads online with IsOnline 1.
             const SLeagueMemInfo* r = o.GetSearchMemInfoByIdx(0);
             const SLeagueMemInfo* s = o.GetSearchMemInfoByIdx(1);
             return std::string(r->Name) + " " + S(r->Level) + " " + S(r->Prof) + " " + S(r->Position) + " " +
                    S(r->CurContribute) + " " + S(r->AllContribute) + " " + r->OnlineState + " " +
                    S(r->IsOnline) + " " + S(r->LandId) + " " + S(r->LandArea) + " | " + s->OnlineState + " " +
                    S(s->IsOnline);
         },
         [](SLeagueObj& o) { return o.GetSearchMemInfoNum(); }},
        {26, R"("records": [{"name": "Cy", "level": 41, "position": 1, "online": 1}, {}])",
         "OnLeagueEnv.OnRefCoreMemLs",
         [](SLeagueObj& o) {
             const SLeagueCoreMemInfo* r = o.GetSearchCoreMemInfoByIdx(0);
             return std::string(r->Name) + " " + S(r->Level) + " " + S(r->Position) + " " + S(r->bOnline);
         },
         [](SLeagueObj& o) { return o.GetSearchCoreMemInfoNum(); }},
        {27, R"("head": [6, 7], "records": [{"name": "Di", "level": 5, "prof": 1, "time": 1700000000,
             "reason": "moved away to the far coast"}, {}])",
         "OnLeagueEnv.OnRefQuitMemLs 6 7",
         [](SLeagueObj& o) {
             const SLeagueQuitMemInfo* r = o.GetSearchQuitMemInfoByIdx(0);
             // The quit time 1700000000 shows as the local date 2023-11-15, and the reason keeps
             // its first 24 characters.
             return std::string(r->Name) + " " + S(r->Level) + " " + S(r->Prof) + " " + r->QuitTime + " " +
                    r->Reason;
         },
         [](SLeagueObj& o) { return o.GetSearchQuitMemInfoNum(); }},
        {28, R"("head": [1, 0], "records": [{"name": "Ed", "builds": 1, "protects": 2, "gold": 4294967295,
             "cash": 4, "races": 5}, {}])",
         "OnLeagueEnv.OnRefStatistic 1 0",
         [](SLeagueObj& o) {
             const SLeagueStatisticInfo* r = o.GetStatisticInfoByIdx(0);
             // StoreGold keeps 4294967295, the full unsigned 32-bit value.
             return std::string(r->Name) + " " + S(r->BuildCnt) + " " + S(r->ProtectCnt) + " " + S(r->StoreGold) +
                    " " + S(r->StoreIB) + " " + S(r->RaceCnt);
         },
         [](SLeagueObj& o) { return o.GetStatisticInfoNum(); }},
        {29, R"("head": [0, 3], "records": [{"time": 1700000000, "text": "Hall raised"}, {}])",
         "OnLeagueEnv.OnRefLgCourse 0 3",
         [](SLeagueObj& o) {
             const SLeagueCourseInfo* r = o.GetCourseInfoByIdx(0);
             // The course time uses format 921 with the local hour and minute, which is 01:13 at
             // kNow.
             return std::string(r->Time) + " " + r->Desc;
         },
         [](SLeagueObj& o) { return o.GetCourseInfoNum(); }},
        {30, R"("head": [2, 1], "records": [{"id": 501, "name": "Fay", "level": 12, "prof": 3,
             "time": 1699920000, "reason": "hi"}, {}])",
         "OnLeagueEnv.OnRefApplyInLs 2 1",
         [](SLeagueObj& o) {
             const SLeagueApplyInInfo* r = o.GetApplyInInfoByIdx(0);
             // The apply time 1699920000 is 80000 seconds before kNow and shows as 2023-11-14.
             return S(r->ID) + " " + r->Name + " " + S(r->Level) + " " + S(r->Prof) + " " + r->StrTime + " " +
                    r->Reason;
         },
         [](SLeagueObj& o) { return o.GetApplyInInfoNum(); }},
        {31, R"("head": [0, 0], "records": [{"id": 7, "name": "Gus", "level": 20, "position": 4,
             "contribute": 3, "total": 8, "land": 11, "pre_land": 12, "area": 1, "pre_area": -1}, {}])",
         "OnLeagueEnv.OnRefApplyLandLs 0 0",
         [](SLeagueObj& o) {
             const SLeagueApplyLandInfo* r = o.GetApplyLandInfoByIdx(0);
             return S(r->ID) + " " + r->Name + " " + S(r->Level) + " " + S(r->Position) + " " +
                    S(r->CurContribute) + " " + S(r->AllContribute) + " " + S(r->PosId) + " " + S(r->PrePosId) +
                    " " + S(r->LandArea) + " " + S(r->PreLandArea);
         },
         [](SLeagueObj& o) { return o.GetApplyLandInfoNum(); }},
        {32, R"("head": [1, 2, 1], "records": [{"id": 9, "name": "Hal", "position": 2, "contribute": 5,
             "total": 6, "offline": 0}, {"offline": 5}])",
         "OnLeagueEnv.OnRefApplyLeaderLs 1 2",
         [](SLeagueObj& o) {
             const SLeagueApplyLeaderInfo* r = o.GetApplyLeaderInfoByIdx(0);
             // The second applicant has offline 5, not 0, so it reads IsOnline 0; IsAppliedLeader
             // reads 1 after this message.
             return S(r->ID) + " " + r->Name + " " + S(r->Position) + " " + S(r->CurContribute) + " " +
                    S(r->AllContribute) + " " + S(r->IsOnline) + " " + S(o.GetApplyLeaderInfoByIdx(1)->IsOnline) +
                    " applied " + S(o.IsAppliedLeader());
         },
         [](SLeagueObj& o) { return o.GetApplyLeaderInfoNum(); }},
        {33, R"("head": [255, 5], "records": [{"name": "Ivy"}, {}])", "OnLeagueEnv.OnOpenApplyLand -1 5",
         [](SLeagueObj& o) { return std::string(o.GetLandAppPlyInfoByIdx(0)->Name); },
         [](SLeagueObj& o) { return o.GetLandAppPlyInfoNum(); }},
        {34, R"("head": [7, 52, 18, 9], "records": [{"name": "Elms", "money": 900, "server": "North"}, {}])",
         "OnLeagueEnv.OnRefWarSignLs 4660 9 7",
         [](SLeagueObj& o) {
             const SLeagueWarSignInfo* r = o.GetWarSignInfoByIdx(0);
             return std::string(r->LeagueName) + " " + S(r->CostLgMoney) + " " + r->SvrName;
         },
         [](SLeagueObj& o) { return o.GetWarSignInfoNum(); }},
        {35, R"("head": [3], "records": [{"rank": 1, "name": "Elms", "score": 77, "server": "South"}, {}])",
         "OnLeagueEnv.OnRefWarRankLs 3",
         [](SLeagueObj& o) {
             const SLeagueWarRankInfo* r = o.GetWarRankInfoByIdx(0);
             return S(r->LgRank) + " " + r->LgName + " " + S(r->LgScore) + " " + r->SvrName;
         },
         [](SLeagueObj& o) { return o.GetWarRankInfoNum(); }},
    };
}

// The expected first record of each case, in the same order as ListCases.
const std::vector<std::string> kFirstRecords = {
    "Oaks Ann -2 30 Come",
    "Bo 300 2 3 40 90 online 1 -1 2 | 1 h 0",
    "Cy 41 1 1",
    "Di 5 1 2023-11-15 moved away to the far co",
    "Ed 1 2 4294967295 4 5",
    "2023/11/15 01:13 Hall raised",
    "501 Fay 12 3 2023-11-14 hi",
    "7 Gus 20 4 3 8 11 12 1 -1",
    "9 Hal 2 5 6 1 0 applied 1",
    "Ivy",
    "Elms 900 North",
    "1 Elms 77 South",
};

TEST_F(LeagueListsTest, ListMessagesReplaceTheirListAndRaiseTheirEvent)
{
    const std::vector<ListCase> cases = ListCases();
    // Keeps the two tables aligned index by index.
    ASSERT_EQ(cases.size(), kFirstRecords.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const ListCase& c = cases[i];
        SCOPED_TRACE(c.sub);
        const std::string json = "{\"msg\": 134, \"sub\": " + S(c.sub) + ", " + c.json + "}";
        // Twice: the second message replaces the list, it does not add.
        ApplyJson(json);
        // Only the second message's events are compared, since Apply clears the raised lines
        // before it sends.
        EXPECT_EQ(ApplyJson(json), Lines{c.event});
        EXPECT_EQ(c.count(obj()), 2);
        EXPECT_EQ(c.first(obj()), kFirstRecords[i]);
    }
    // Index 2, past the count, and index -1 both give null.
    EXPECT_EQ(obj().GetSearchInfoByIdx(2), nullptr);
    EXPECT_EQ(obj().GetSearchInfoByIdx(-1), nullptr);
}

// A count byte whose records do not fit leaves every list as it was; a count
// of 0 empties the list and still raises its event.
TEST_F(LeagueListsTest, ListCountsPastTheMessageChangeNothing)
{
    const std::vector<ListCase> cases = ListCases();
    // Every list is filled first, so a wrongly applied message would show up as a changed count.
    for (const ListCase& c : cases)
        ApplyJson("{\"msg\": 134, \"sub\": " + S(c.sub) + ", " + c.json + "}");
    const std::string before = Counts();
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.sub);
        // With count 3 but only two records, the whole message is dropped: no event, and no list
        // is touched.
        EXPECT_EQ(ApplyJson("{\"msg\": 134, \"sub\": " + S(c.sub) + ", " + c.json + ", \"count\": 3}"), Lines{});
        EXPECT_EQ(Counts(), before);
    }
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.sub);
        EXPECT_EQ(ApplyJson("{\"msg\": 134, \"sub\": " + S(c.sub) + ", " + c.json + ", \"count\": 0}"),
                  Lines{c.event});
        EXPECT_EQ(c.count(obj()), 0);
    }
    // A message that ends before its count byte.
    EXPECT_EQ(Apply({134, 25, 1, 2, 3, 4}), Lines{});
}

TEST_F(LeagueListsTest, ApplicationRepliesRemoveOrEmpty)
{
    // Fills apply-in with ids 5, 6 and 5 and apply-land with ids 5 and 8; each case reloads
    // because the case before it changed the lists.
    auto load = [this] {
        ApplyJson(R"({"msg": 134, "sub": 30, "records": [{"id": 5}, {"id": 6}, {"id": 5}]})");
        ApplyJson(R"({"msg": 134, "sub": 31, "records": [{"id": 5}, {"id": 8}]})");
    };
    struct Case {
        std::string json;
        Lines raised;
        int32_t applyIn, applyLand;
    };
    // Kind 2 removes from apply-in and kind 3 from apply-land, each raising its reply event; id -1
    // empties that list and raises its clean event. An id not in the list, kind 4 or kind 1
    // changes nothing and raises nothing.
    const std::vector<Case> cases = {
        {R"("id": 5, "kind": 2)", {"OnLeagueEnv.OnReplyApplyInSuc"}, 2, 2},
        {R"("id": 8, "kind": 3)", {"OnLeagueEnv.OnReplyApplyLandSuc"}, 3, 1},
        {R"("id": 8, "kind": 2)", {}, 3, 2},
        {R"("id": -1, "kind": 2)", {"OnLeagueEnv.OnCleanApplyInSuc"}, 0, 2},
        {R"("id": -1, "kind": 3)", {"OnLeagueEnv.OnCleanApplyLandSuc"}, 3, 0},
        {R"("id": -1, "kind": 4)", {}, 3, 2},
        {R"("id": 5, "kind": 1)", {}, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        load();
        EXPECT_EQ(ApplyJson("{\"msg\": 134, \"sub\": 13, " + c.json + "}"), c.raised);
        EXPECT_EQ(obj().GetApplyInInfoNum(), c.applyIn);
        EXPECT_EQ(obj().GetApplyLandInfoNum(), c.applyLand);
    }
    // The first record with the id goes; the later one stays.
    load();
    ApplyJson(R"({"msg": 134, "sub": 13, "id": 5, "kind": 2})");
    EXPECT_EQ(obj().GetApplyInInfoByIdx(0)->ID, 6);
    EXPECT_EQ(obj().GetApplyInInfoByIdx(1)->ID, 5);
    // These raw bytes for sub 13 raise no event.
    EXPECT_EQ(Apply({134, 13, 5, 0, 0, 0}), Lines{});
}

TEST_F(LeagueListsTest, ApplicationsTheScriptsAdd)
{
    // The name is cut to 16 characters and the reason to 24, and no time text is set.
    obj().RecvApplyIn(3, "AVeryLongNameOfTwentyChars", 10, 2, std::string(40, 'r').c_str());
    obj().RecvApplyLand(4, "Jo", 11, 3);
    const SLeagueApplyInInfo* in = obj().FindApplyIn(3);
    ASSERT_NE(in, nullptr);
    EXPECT_STREQ(in->Name, "AVeryLongNameOfT");
    EXPECT_EQ(std::string(in->Reason), std::string(24, 'r'));
    EXPECT_STREQ(in->StrTime, "");
    const SLeagueApplyLandInfo* land = obj().FindApplyLand(4);
    ASSERT_NE(land, nullptr);
    EXPECT_EQ(land->Position, 3);
    // RecvApplyLand is given only id, name, level and position; the land id, contribute and area
    // are expected to add up to 0.
    EXPECT_EQ(land->PosId + land->CurContribute + land->LandArea, 0);
    EXPECT_EQ(obj().FindApplyLand(3), nullptr);
    // Neither call raises an event.
    EXPECT_EQ(Raised(), Lines{});
}

TEST_F(LeagueListsTest, TasksTakeTheirNamesAndFollowTheUpdates)
{
    std::vector<cfgtest::Row> rows(3);
    const char* names[3] = {"Gather wood", "Hunt", "Guard the hall"};
    for (int i = 0; i < 3; ++i)
        rows[static_cast<size_t>(i)] = {{0, S(i + 1)}, {1, "0"}, {2, "1"}, {3, names[i]}};
    ASSERT_TRUE(InstallFixed(SCfgSlotOf("LeagueTask"), gLeagueTaskSetCreator, rows));
    auto tasks = [this] {
        std::string s;
        for (int32_t i = 0; i < obj().GetTaskNum(); ++i) {
            const SLeagueTaskInfo* t = obj().GetTaskInfo(i);
            s += S(t->TaskId) + ":" + t->TaskName + ":" + S(t->State) + ":" + S(t->FinCntCur) + ":" +
                 S(t->TotalFinCnt) + " ";
        }
        return s;
    };
    // Each task entry is id, state and total count. Names come from the table, so ids 0 and 4,
    // which have no row, get empty names, and the current count starts at 0.
    EXPECT_EQ(ApplyJson(R"({"msg": 134, "sub": 15, "tasks": [[2, 1, 70], [3, 0, 0], [0, 2, 1], [4, 3, 4]]})"),
              Lines{"OnLeagueEnv.OnRefTaskLs"});
    EXPECT_EQ(tasks(), "2:Hunt:1:0:70 3:Guard the hall:0:0:0 0::2:0:1 4::3:0:4 ");
    // FindTaskIdx gives the list position of an id, or -1 when the id is absent.
    EXPECT_EQ(obj().FindTaskIdx(4), 3);
    EXPECT_EQ(obj().FindTaskIdx(9), -1);
    struct Case {
        std::string json;
        Lines raised;
        std::string after;
    };
    // Sub 16 swaps the positions of tasks a and b, so ids 2 and 4 turn the order 2 3 0 4 into 4 3
    // 0 2. Equal ids still raise the event, while an id not in the list raises nothing. Sub 17
    // sets a task's current count and sub 18 its state, each found by id.
    const std::vector<Case> cases = {
        {R"("sub": 16, "a": 2, "b": 4)", {"OnLeagueEnv.OnRefTaskLs"}, "4 3 0 2"},
        {R"("sub": 16, "a": 3, "b": 3)", {"OnLeagueEnv.OnRefTaskLs"}, "4 3 0 2"},
        {R"("sub": 16, "a": 3, "b": 9)", {}, "4 3 0 2"},
        {R"("sub": 17, "task": 3, "count": -5)", {"OnLeagueEnv.OnRefTaskLs"}, "4 3 0 2"},
        {R"("sub": 17, "task": 9, "count": 5)", {}, "4 3 0 2"},
        {R"("sub": 18, "task": 0, "state": 3)", {"OnLeagueEnv.OnRefTaskLs"}, "4 3 0 2"},
        {R"("sub": 18, "task": -7, "state": 3)", {}, "4 3 0 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(ApplyJson("{\"msg\": 134, " + c.json + "}"), c.raised);
        std::string order;
        for (int32_t i = 0; i < obj().GetTaskNum(); ++i)
            order += (i ? " " : "") + S(obj().GetTaskInfo(i)->TaskId);
        EXPECT_EQ(order, c.after);
    }
    EXPECT_EQ(obj().GetTaskInfo(1)->FinCntCur, -5);
    EXPECT_EQ(obj().GetTaskInfo(2)->State, 3);
    // One byte short: dropped.
    for (Bytes m : Peer({R"({"msg": 134, "sub": 16, "a": 4, "b": 3})", R"({"msg": 134, "sub": 17, "task": 4})",
                         R"({"msg": 134, "sub": 18, "task": 4, "state": 1})"})) {
        m.pop_back();
        EXPECT_EQ(Apply(m), Lines{});
    }
    // Final state: ids 2 and 4 swapped, task 3 at count -5 and task 0 at state 3.
    EXPECT_EQ(tasks(), "4::3:0:4 3:Guard the hall:0:-5:0 0::3:0:1 2:Hunt:1:0:70 ");
}

std::string Pairing(int i)
{
    // One pairing: league A<i> with score i against B with score 1, winner index 1.
    return R"({"name0": "A)" + S(i) + R"(", "score0": )" + S(i) + R"(, "name1": "B", "score1": 1, "winner": 1})";
}

TEST_F(LeagueListsTest, WarPairingsStayInsideTheirGroup)
{
    // Before any pairing message there is no record.
    EXPECT_EQ(obj().GetWarAgainstInfoByIdx(0), nullptr);
    std::string twelve, fourteen;
    for (int i = 0; i < 14; ++i) {
        if (i < 12)
            twelve += (i ? ", " : "") + Pairing(i);
        fourteen += (i ? ", " : "") + Pairing(i);
    }
    // Group 3 filled, then group 2 with 14 records: the last two are dropped
    // and group 3 keeps its own.
    EXPECT_EQ(ApplyJson(R"({"msg": 134, "sub": 36, "value": 4000000000, "group": 3, "records": [)" + twelve + "]}"),
              Lines{"OnLeagueEnv.OnRefWarAgainstLs 3 4000000000"});
    EXPECT_EQ(ApplyJson(R"({"msg": 134, "sub": 36, "value": 5, "group": 2, "records": [)" + fourteen + "]}"),
              Lines{"OnLeagueEnv.OnRefWarAgainstLs 2 5"});
    // Each group holds at most twelve records.
    EXPECT_EQ(obj().GetWarAgainstInfoCnt(), 12);
    const SLgWarAgainstResult* last = obj().GetWarAgainstInfoByIdx(11);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->League0Data.GroupName, "A11");
    EXPECT_EQ(last->WinGroupIdx, 1);
    EXPECT_EQ(obj().GetWarAgainstInfoByIdx(12), nullptr);
    // Empty records for group 3 still read its stored first record, A0 with score 0.
    ApplyJson(R"({"msg": 134, "sub": 36, "group": 3, "records": []})");
    EXPECT_STREQ(obj().GetWarAgainstInfoByIdx(0)->League0Data.GroupName, "A0");
    EXPECT_EQ(obj().GetWarAgainstInfoByIdx(0)->League0Data.GroupScore, 0);
    // A fresh record reads winner -1.
    ApplyJson(R"({"msg": 134, "sub": 36, "group": 7, "records": []})");
    EXPECT_EQ(obj().GetWarAgainstInfoByIdx(0)->WinGroupIdx, -1);

    // Group 9: the count and group are kept, nothing is filled or raised.
    EXPECT_EQ(ApplyJson(R"({"msg": 134, "sub": 36, "group": 9, "count": 4})"), Lines{});
    EXPECT_EQ(obj().GetWarAgainstInfoCnt(), 4);
    EXPECT_EQ(obj().GetWarAgainstInfoByIdx(0), nullptr);
    // Records that do not fit the message: nothing changes.
    ApplyJson(R"({"msg": 134, "sub": 36, "group": 1, "records": [)" + Pairing(0) + "]}");
    EXPECT_EQ(ApplyJson(R"({"msg": 134, "sub": 36, "group": 1, "count": 2, "records": [)" + Pairing(5) + "]}"),
              Lines{});
    EXPECT_EQ(obj().GetWarAgainstInfoCnt(), 1);
    EXPECT_STREQ(obj().GetWarAgainstInfoByIdx(0)->League0Data.GroupName, "A0");
}

// The module's Reset empties every list but the leader applications.
TEST_F(LeagueListsTest, ResetKeepsOnlyTheLeaderApplications)
{
    for (const ListCase& c : ListCases())
        ApplyJson("{\"msg\": 134, \"sub\": " + S(c.sub) + ", " + c.json + "}");
    ApplyJson(R"({"msg": 134, "sub": 15, "tasks": [[1, 0, 0]]})");
    ApplyJson(R"({"msg": 134, "sub": 36, "group": 1, "records": [)" + Pairing(0) + "]}");
    // Each of the twelve lists holds two records and the task list one.
    EXPECT_EQ(Counts(), "2222222222221");
    mgr->Reset();
    // Only the apply-leader list keeps its two records.
    EXPECT_EQ(Counts(), "0000000020000");
    EXPECT_EQ(obj().IsAppliedLeader(), 1);
    // The war pairing of group 1 also survives Reset.
    EXPECT_STREQ(obj().GetWarAgainstInfoByIdx(0)->League0Data.GroupName, "A0");
}

// The online state splits the time since going offline as a duration, the
// same in every time zone.
TEST_F(LeagueListsTest, OnlineStateTextInEveryZone)
{
    struct Case {
        int64_t ago;
        const char* text;
    };
    // Under 60 seconds reads just now, under an hour whole minutes, under a day whole hours (90
    // minutes is 1 h), and after that days. 31 days still reads 30 days while 400 days reads long
    // ago, and a time after now reads just now.
    const std::vector<Case> cases = {
        {0, "just now"},        {59, "just now"},       {90 * 60, "1 h"},       {10 * 3600, "10 h"},
        {23 * 3600, "23 h"},    {2 * 86400, "2 days"},  {45 * 60, "45 min"},    {31 * 86400, "30 days"},
        {400 * 86400, "long ago"}, {-50, "just now"},
    };
    // XST+10 is a POSIX zone string rather than a named zone; the results match in every zone
    // because only the difference between the two times is used.
    for (const char* zone : {"UTC", "Asia/Shanghai", "America/New_York", "XST+10"}) {
        zktest::ScopedTimeZone tz(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + S(c.ago));
            char out[10];
            SLeagueObj::OnlineStateText(static_cast<uint32_t>(kNow - c.ago), kNow, out);
            EXPECT_STREQ(out, c.text);
        }
        char out[10];
        // An offline time of 0 means online.
        SLeagueObj::OnlineStateText(0, kNow, out);
        EXPECT_STREQ(out, "online");
    }
    // The record keeps nine characters of a longer text.
    playertest::Strings()[2409] = "%d hours ago";
    char out[10];
    // 7200 seconds formats as "2 hours ago" and is cut to fit the ten-byte buffer with its
    // terminator.
    SLeagueObj::OnlineStateText(kNow - 7200, kNow, out);
    EXPECT_STREQ(out, "2 hours a");
}

// The date texts are the local date of the time, as Python's
// time.localtime sees it in the same zone.
TEST_F(LeagueListsTest, DateTextsMatchPythonsLocalTime)
{
    const std::vector<uint32_t> times = {0, 86399, 1700000000, 1710054000, 1719792000, 4102444799u};
    // Builds a Python script that prints each time's local date and date-time in the same two
    // formats, one line per time.
    std::string script = "import time\nfor t in (";
    for (uint32_t t : times)
        script += S(t) + ",";
    script += "):\n    l = time.localtime(t)\n"
              "    print('%04d-%02d-%02d|%d/%d/%d %02d:%02d' % (l.tm_year, l.tm_mon, l.tm_mday, l.tm_year,"
              " l.tm_mon, l.tm_mday, l.tm_hour, l.tm_min))\n";
    for (const char* zone : {"UTC", "Asia/Shanghai", "America/New_York"}) {
        zktest::ScopedTimeZone tz(zone);
        // The script runs inside the scoped zone, once for each zone in turn.
        const zktest::CommandResult r = zktest::RunCommand({zktest::PythonPath(), "-c", script});
        ASSERT_EQ(r.exitCode, 0);
        const std::vector<std::string> want = zktest::Lines(r.out);
        ASSERT_EQ(want.size(), times.size());
        for (size_t i = 0; i < times.size(); ++i) {
            SCOPED_TRACE(std::string(zone) + " " + S(times[i]));
            // Twenty-one bytes hold either text with its terminator.
            char date[21], dateTime[21];
            SLeagueObj::DateText(times[i], date);
            SLeagueObj::DateTimeText(times[i], dateTime);
            EXPECT_EQ(std::string(date) + "|" + dateTime, want[i]);
        }
    }
    // A format that does not match its arguments shows as plain text.
    playertest::Strings()[2412] = "%s on %s";
    char date[21];
    SLeagueObj::DateText(kNow, date);
    // The format is written out as it stands, with no argument substituted.
    EXPECT_STREQ(date, "%s on %s");
}

} // namespace
