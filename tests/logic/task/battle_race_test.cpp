// The battle race: message 143 and its lists, the local checks of the
// tournament requests (as tables), the requests sent and the refusals shown.
#include <optional>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "base/file_utils.h"
#include "config/quiz_race_tables.h"
#include "task/battle_race.h"
#include "task/result_msg.h"
#include "tests/logic/player/request_log.h"
#include "tests/logic/task/battle_race_fixture.h"
#include "tests/logic/world/codec_peer.h"

namespace {

using brtest::Monday;
using brtest::Msg;
using brtest::RaceSide;
using playertest::Bytes;
using Events = std::vector<std::string>;

// Tournament settings as CRLF INI text, where only the level needed and qualifying period 2 vary.
// The draw window is 19:00-19:30, finals days 0 and 2 have week value 1 and day 1 has 2, and
// watching costs 1000 for kind 0 and 300 for kind 1.
std::string RaceIni(int needLevel, const char* qualifyTime = "12:00-13:00")
{
    return std::string("[BattleRaceCommonVar]\r\n") + "com_need_level=" + std::to_string(needLevel) +
           "\r\n"
           "com_winwager_minpro=7\r\ncom_losewager_pro=8\r\n"
           "com_flower_costib=100\r\ncom_egg_costib=2000000000\r\n"
           "com_drawlots_week=-1\r\ncom_drawlots_time=19:00-19:30\r\n"
           "[BattleRaceQualifyVar]\r\n"
           "allqualify_end_week=-1\r\nallqualify_end_time=18:00\r\n"
           "qualify_work_time2=" +
           qualifyTime +
           "\r\n"
           "[BattleRaceFinalsVar]\r\n"
           "finalswatch_maxnum0=50\r\nfinalswatch_costnum0=1000\r\n"
           "finalswatch_maxnum1=20\r\nfinalswatch_costnum1=300\r\n"
           "finals_work_week0=1\r\nfinals_work_time0=20:00-21:00\r\nfinals_watch_time0=19:50-21:10\r\n"
           "finals_work_week1=2\r\nfinals_work_time1=20:00-21:00\r\n"
           "finals_work_week2=1\r\nfinals_work_time2=20:00-23:00\r\n";
}

// Record dumpers the event functions call: the records passed to events
// exist only during the call.
template <class T>
const T* Arg(lua_State* L)
{
    // Argument 1 as a record pointer, or the nullptr default when tolua finds none there, in which
    // case the dumpers return nothing.
    return static_cast<const T*>(tolua_tousertype(L, 1, nullptr));
}

int QualifyInfo(lua_State* L)
{
    const auto* r = Arg<SCBRQualityRankInfo>(L);
    if (r == nullptr)
        return 0;
    // Fields are joined by '/' in the order Rank, RoleName, SvrName, SvrID, Prof, Level, Combat,
    // WinTimes, LoseTimes. QualifyRecord(12, "Me", 500) gives 12/Me/svr-Me/912/2/45/500/7/-3.
    const std::string s = std::to_string(r->Rank) + "/" + r->RoleName + "/" + r->SvrName + "/" +
                          std::to_string(r->SvrID) + "/" + std::to_string(r->Prof) + "/" + std::to_string(r->Level) +
                          "/" + std::to_string(r->Combat) + "/" + std::to_string(r->WinTimes) + "/" +
                          std::to_string(r->LoseTimes);
    lua_pushstring(L, s.c_str());
    return 1;
}

int RaceInfo(lua_State* L)
{
    const auto* r = Arg<SCBRFinalsRaceInfo>(L);
    if (r == nullptr)
        return 0;
    // Fields in the order Prof, Combat, SubWinTimes, Flowers, Eggs, WagerIB, WagerBingMoney.
    // RaceSide(3, 1000) gives 3/1000/2/1001/1002/1003/1004.
    const std::string s = std::to_string(r->Prof) + "/" + std::to_string(r->Combat) + "/" +
                          std::to_string(r->SubWinTimes) + "/" + std::to_string(r->Flowers) + "/" +
                          std::to_string(r->Eggs) + "/" + std::to_string(r->WagerIB) + "/" +
                          std::to_string(r->WagerBingMoney);
    lua_pushstring(L, s.c_str());
    return 1;
}

// The two record events are formatted through qrinfo and frinfo. Any other event name falls to
// __index, which returns a logger writing "BR.<name>" and each argument through tostring, such as
// "BR.OnDrawLotsResult 4000000000 -2".
const char* kRaceEvents = R"(
rawset(_G, "OnBattleRaceEvent", setmetatable({
  OnSrhQualityRankResult = function(own, p2, p1)
    events[#events + 1] = "QR " .. qrinfo(own) .. " " .. p2 .. " " .. p1
  end,
  OnSrhFinalsRaceResult = function(a, b, q1, q2)
    events[#events + 1] = "FR " .. frinfo(a) .. " " .. frinfo(b) .. " " .. q1 .. " " .. q2
  end,
}, { __index = function(_, name)
  return function(...)
    local parts = { "BR." .. name }
    for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    events[#events + 1] = table.concat(parts, " ")
  end
end }))
)";

Msg& QualifyRecord(Msg& m, uint32_t rank, const std::string& name, uint32_t combat)
{
    // One qualifying record of 70 bytes: u16 rank, 17-byte name, 33-byte server name, u32 SvrID
    // 900 + rank, u8 Prof 2, u8 Level 45, u32 Combat, u32 wins 7, and u32 losses written as
    // 0xFFFFFFFD and read back as -3.
    return m.U16(rank).Text(name, 17).Text("svr-" + name, 33).U32(900 + rank).U8(2).U8(45).U32(combat).U32(7).U32(
        static_cast<uint32_t>(-3));
}

Msg& OpRecord(Msg& m, uint32_t rank, const std::string& name, uint32_t op, uint32_t count)
{
    // One operation record of 56 bytes: u8 rank, 17-byte name, 33-byte server name "s" + name, u8
    // operation and u32 count.
    return m.U8(rank).Text(name, 17).Text("s" + name, 33).U8(op).U32(count);
}

Msg& PairingRecord(Msg& m, const std::string& a, const std::string& b, uint32_t winner)
{
    // Two 57-byte sides, each with name, server name, u32 SvrID, u8 rank, u8 draw-lots flag and u8
    // sub-wins, then one winner byte: 115 bytes per pairing.
    m.Text(a, 17).Text("sa", 33).U32(11).U8(1).U8(0).U8(2);
    return m.Text(b, 17).Text("sb", 33).U32(12).U8(2).U8(1).U8(3).U8(winner);
}

class BattleRaceTest : public brtest::RaceWorld {
protected:
    void PrepareScripts() override
    {
        // Runs from the fixture's SetUp before the settings are installed and the module is made.
        // The record types are registered with tolua, and the dumpers become the globals qrinfo
        // and frinfo that kRaceEvents reads.
        lua_State* L = this->L();
        for (const char* type : {"SBattleRaceMgr", "SCBRQualityRankInfo", "SCBROpRankInfo", "SCBRFinalsAgainstInfo",
                                 "SCBRFinalsRaceInfo"})
            tolua_usertype(L, type);
        for (auto [name, fn] : {std::pair<const char*, lua_CFunction>{"qrinfo", QualifyInfo}, {"frinfo", RaceInfo}}) {
            lua_pushstring(L, name);
            lua_pushcfunction(L, fn);
            lua_rawset(L, LUA_GLOBALSINDEX);
        }
        ASSERT_TRUE(Lua(kRaceEvents));
    }
    // Level 0 needed, so the level checks pass unless a case installs another. The clock starts on
    // Monday at 10:00 UTC.
    std::string Settings() const override { return RaceIni(0); }
    int64_t StartTime() const override { return Monday(10, 0); }
};

// ---------------------------------------------------------------- message 143

TEST_F(BattleRaceTest, QualifyingRankingKeepsAllButTheOwnEntry)
{
    Msg m(0);
    // After id 143 and sub-id 0 come p1 = 4, p2 = 9 and the record count 3. The event shows p2
    // before p1.
    m.U8(4).U8(9).U8(3);
    // The first record is the own entry and goes to the event, not the list; the other two form
    // the list.
    QualifyRecord(m, 12, "Me", 500);
    QualifyRecord(m, 1, "First", 900);
    QualifyRecord(m, 2, "Second", static_cast<uint32_t>(-5));
    ASSERT_EQ(Apply(m.b), 1);
    EXPECT_EQ(Raised(), (Events{"QR 12/Me/svr-Me/912/2/45/500/7/-3 9 4"}));
    ASSERT_EQ(mgr->GetSearchQRInfoNum(), 2);
    EXPECT_STREQ(mgr->GetSearchQRInfoByIdx(0)->RoleName, "First");
    // Combat written as 0xFFFFFFFB reads back as -5.
    EXPECT_EQ(mgr->GetSearchQRInfoByIdx(1)->Combat, -5);
    // Indexes past the end or below zero give null.
    EXPECT_EQ(mgr->GetSearchQRInfoByIdx(2), nullptr);
    EXPECT_EQ(mgr->GetSearchQRInfoByIdx(-1), nullptr);

    // One record: the list is empty and the record is the own entry; none:
    // the own entry is all zeros.
    Msg one(0);
    one.U8(0).U8(0).U8(1);
    QualifyRecord(one, 3, "Solo", 1);
    ClearRaised();
    ASSERT_EQ(Apply(one.b), 1);
    EXPECT_EQ(Raised(), (Events{"QR 3/Solo/svr-Solo/903/2/45/1/7/-3 0 0"}));
    EXPECT_EQ(mgr->GetSearchQRInfoNum(), 0);
    ClearRaised();
    // With count 0 the own entry is all zeros, so its strings are empty.
    ASSERT_EQ(Apply(Msg(0).U8(1).U8(2).U8(0).b), 1);
    EXPECT_EQ(Raised(), (Events{"QR 0///0/0/0/0/0/0 2 1"}));
}

TEST_F(BattleRaceTest, NamesWithoutTheirNulAreCutAtTheFieldEnd)
{
    Msg m(0);
    m.U8(0).U8(0).U8(2);
    QualifyRecord(m, 1, "Me", 1);
    // The second record's 17-byte name and 33-byte server name fill their fields with no NUL.
    m.U16(2).Text(std::string(17, 'N'), 17).Text(std::string(33, 'S'), 33).U32(1).U8(1).U8(1).U32(1).U32(1).U32(1);
    ASSERT_EQ(Apply(m.b), 1);
    ASSERT_EQ(mgr->GetSearchQRInfoNum(), 1);
    // Each is kept as one less than its field width: 16 and 32 characters.
    EXPECT_EQ(std::string(mgr->GetSearchQRInfoByIdx(0)->RoleName), std::string(16, 'N'));
    EXPECT_EQ(std::string(mgr->GetSearchQRInfoByIdx(0)->SvrName), std::string(32, 'S'));
}

TEST_F(BattleRaceTest, OperationRankingsSplitByOperation)
{
    Msg m(1);
    // Count 5, as a u16. For each operation the first record is the own one and later ones fill
    // that operation's list. A and B are own for 0 and 1, C and E go to the lists, and D's
    // operation 2 is dropped.
    m.U16(5);
    OpRecord(m, 4, "A", 0, 10);
    OpRecord(m, 7, "B", 1, 20);
    OpRecord(m, 1, "C", 0, 30);
    OpRecord(m, 2, "D", 2, 40);  // no such operation: skipped
    OpRecord(m, 1, "E", 1, 50);
    ASSERT_EQ(Apply(m.b), 1);
    EXPECT_EQ(Raised(), (Events{"BR.OnSrhOpRankResult"}));
    EXPECT_STREQ(mgr->GetSelfSearchOPRInfo(0)->RoleName, "A");
    EXPECT_EQ(mgr->GetSelfSearchOPRInfo(1)->OpNum, 20);
    ASSERT_EQ(mgr->GetSearchOPRInfoNum(0), 1);
    EXPECT_STREQ(mgr->GetSearchOPRInfoByIdx(0, 0)->RoleName, "C");
    ASSERT_EQ(mgr->GetSearchOPRInfoNum(1), 1);
    EXPECT_EQ(mgr->GetSearchOPRInfoByIdx(1, 0)->OpNum, 50);
    EXPECT_STREQ(mgr->GetSearchOPRInfoByIdx(1, 0)->SvrName, "sE");

    // All of operation 0: list 1 empty and its own record zeroed.
    Msg zero(1);
    zero.U16(2);
    OpRecord(zero, 1, "F", 0, 1);
    OpRecord(zero, 2, "G", 0, 2);
    ASSERT_EQ(Apply(zero.b), 1);
    // With only operation 0 present, the list for 1 is empty and its own record is zeroed, not
    // kept from the message before.
    EXPECT_EQ(mgr->GetSearchOPRInfoNum(1), 0);
    EXPECT_EQ(mgr->GetSelfSearchOPRInfo(1)->OpNum, 0);
    EXPECT_STREQ(mgr->GetSelfSearchOPRInfo(1)->RoleName, "");
    // F became own for operation 0 and G its one list entry.
    EXPECT_EQ(mgr->GetSearchOPRInfoNum(0), 1);

    // Operations outside 0 and 1 give null and a count of 0.
    for (int32_t op : {2, -1}) {
        EXPECT_EQ(mgr->GetSelfSearchOPRInfo(op), nullptr) << op;
        EXPECT_EQ(mgr->GetSearchOPRInfoNum(op), 0) << op;
        EXPECT_EQ(mgr->GetSearchOPRInfoByIdx(op, 0), nullptr) << op;
    }
}

TEST_F(BattleRaceTest, FinalsPairingsAndOneRace)
{
    Msg m(2);
    // The pairing count is one byte, unlike the u16 count of the operation message.
    m.U8(2);
    PairingRecord(m, "Ann", "Bob", 1);
    PairingRecord(m, "Cid", "Dee", 2);
    ASSERT_EQ(Apply(m.b), 1);
    EXPECT_EQ(Raised(), (Events{"BR.OnSrhFinalsAgainstResult"}));
    ASSERT_EQ(mgr->GetSearchFAInfoNum(), 2);
    const SCBRFinalsAgainstInfo* p = mgr->GetSearchFAInfoByIdx(1);
    EXPECT_STREQ(p->Grp1RoleName, "Cid");
    EXPECT_STREQ(p->Grp2RoleName, "Dee");
    EXPECT_EQ(p->SvrID1, 11u);
    EXPECT_EQ(p->RoleRank2, 2);
    EXPECT_EQ(p->IsDrawLots2, 1u);
    EXPECT_EQ(p->SubWinTimes2, 3);
    EXPECT_EQ(p->WinGrpID, 2);
    EXPECT_EQ(mgr->GetSearchFAInfoByIdx(2), nullptr);

    Msg race(3);
    // q1 is 6 and q2 is 250, then two 22-byte sides follow: 2 + 2 + 44 = 48 bytes, the fixed race
    // length.
    race.U8(6).U8(250);
    RaceSide(race, 3, 1000);
    RaceSide(race, 4, 2000);
    ASSERT_EQ(race.b.size(), kBRFinalsRaceMsgLen);
    ClearRaised();
    ASSERT_EQ(Apply(race.b), 1);
    // The event lists side 1, side 2, then q1 and q2.
    EXPECT_EQ(Raised(), (Events{"FR 3/1000/2/1001/1002/1003/1004 4/2000/2/2001/2002/2003/2004 6 250"}));
}

// A message whose records do not all fit is rejected whole: the lists stay,
// no event fires, and nothing is read past its end (the buffer is exactly
// the message's size).
TEST_F(BattleRaceTest, MalformedMessagesChangeNothing)
{
    // Valid messages of each kind; the malformed cases are built from copies of these.
    Msg q(0);
    q.U8(0).U8(0).U8(3);
    for (uint32_t i = 0; i < 3; ++i)
        QualifyRecord(q, i, "Q" + std::to_string(i), 1);
    Msg o(1);
    o.U16(3);
    for (uint32_t i = 0; i < 3; ++i)
        OpRecord(o, i, "O" + std::to_string(i), i % 2, 1);
    Msg a(2);
    a.U8(1);
    PairingRecord(a, "X", "Y", 1);
    Msg r(3);
    r.U8(1).U8(1);
    RaceSide(r, 1, 1);
    RaceSide(r, 1, 1);

    // cut drops the last n bytes of a copy. count overwrites one byte of a copy: the count at 4
    // for qualifying, 2 and 3 (u16) for operations, 2 for pairings, or the id at 0.
    auto cut = [](Bytes b, size_t n) {
        b.resize(b.size() - n);
        return b;
    };
    auto count = [](Bytes b, size_t at, uint8_t v) {
        b[at] = v;
        return b;
    };
    const struct Case {
        const char* what;
        Bytes msg;
    } cases[] = {
        {"qualify: no count", Msg(0).U8(0).U8(0).b},
        {"qualify: last record one byte short", cut(q.b, 1)},
        {"qualify: count past the end", count(q.b, 4, 4)},
        {"qualify: count 255", count(q.b, 4, 255)},
        {"op ranks: half a count", Msg(1).U8(1).b},
        {"op ranks: last record one byte short", cut(o.b, 1)},
        {"op ranks: count past the end", count(o.b, 2, 4)},
        {"op ranks: count 65535", count(count(o.b, 2, 255), 3, 255)},
        {"pairings: no count", Msg(2).b},
        {"pairings: record one byte short", cut(a.b, 1)},
        {"pairings: count past the end", count(a.b, 2, 2)},
        {"race: 47 bytes", cut(r.b, 1)},
        {"race: only the head", Msg(3).U8(1).U8(1).b},
        {"sub-id 4", Msg(4).U8(0).U8(0).U8(0).b},
        {"only the id", Bytes{143}},
        {"another id", count(q.b, 0, 142)},
    };
    // Known lists: two qualifying entries besides the own, O0 own for operation 0 with O2 its one
    // list entry, and one pairing. Every malformed case must leave exactly these.
    ASSERT_EQ(Apply(q.b), 1);
    ASSERT_EQ(Apply(o.b), 1);
    ASSERT_EQ(Apply(a.b), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRaised();
        // Each case answers 0 and raises nothing. This holds whether a record is one byte short,
        // the count runs past the data, the sub-id is 4 or the id is not 143.
        EXPECT_EQ(Apply(c.msg), 0);
        EXPECT_TRUE(Raised().empty());
        EXPECT_EQ(mgr->GetSearchQRInfoNum(), 2);
        EXPECT_EQ(mgr->GetSearchOPRInfoNum(0), 1);
        EXPECT_STREQ(mgr->GetSelfSearchOPRInfo(0)->RoleName, "O0");
        EXPECT_EQ(mgr->GetSearchFAInfoNum(), 1);
    }
}

// ---------------------------------------------------------------- queries

TEST_F(BattleRaceTest, SettingsQueries)
{
    // Limits and costs for kinds 0 and 1 come from the finalswatch_maxnum and finalswatch_costnum
    // keys.
    EXPECT_EQ(mgr->GetFinalsWatchMaxCnt(0), 50);
    EXPECT_EQ(mgr->GetFinalsWatchMaxCnt(1), 20);
    // Four keys further: the first finals day's weekday.
    EXPECT_EQ(mgr->GetFinalsWatchMaxCnt(2), 1);
    EXPECT_EQ(mgr->GetWatchCostIB(0), 1000);
    EXPECT_EQ(mgr->GetWatchCostIB(1), 300);
    // Negative and large kinds, including both int limits, answer -1.
    for (int32_t kind : {-1, 1000, INT_MAX, INT_MIN}) {
        EXPECT_EQ(mgr->GetFinalsWatchMaxCnt(kind), -1) << kind;
        EXPECT_EQ(mgr->GetWatchCostIB(kind), -1) << kind;
    }
    // Operation 0 costs com_flower_costib and operation 1 costs com_egg_costib; 2 has no setting
    // and answers 0.
    EXPECT_EQ(mgr->GetPlayerOpCostIB(0), 100);
    EXPECT_EQ(mgr->GetPlayerOpCostIB(1), 2000000000);
    EXPECT_EQ(mgr->GetPlayerOpCostIB(2), 0);
    EXPECT_EQ(mgr->GetWinWagerMinPro(), 7);
    EXPECT_EQ(mgr->GetLostWagerPro(), 8);
}

TEST_F(BattleRaceTest, StateAndDrawResultReachTheScripts)
{
    // Both calls reach the scripts through the __index logger. kBRStateFinals arrives as 3, and
    // the unsigned 4000000000 keeps its value.
    mgr->ProcSyncCurState(kBRStateFinals);
    mgr->ProcDrawLotsResult(4000000000u, -2);
    EXPECT_EQ(Raised(), (Events{"BR.OnCurStateChange 3", "BR.OnDrawLotsResult 4000000000 -2"}));
    EXPECT_EQ(mgr->GetCurState(), 3);
    // Reset returns the state to 0.
    mgr->Reset();
    EXPECT_EQ(mgr->GetCurState(), 0);
}

TEST_F(BattleRaceTest, EffectAndFinalsSortFollowStateAndWindows)
{
    const struct Case {
        const char* what;
        int32_t state;
        int64_t now;
        int32_t day;
        int32_t effect, sort;
    } cases[] = {
        // Window 6 of day 0: Monday 19:30 (end of the draw) to 21:00;
        // window 7: Monday 18:00 to 23:00.
        {"finals, inside both", kBRStateFinals, Monday(20, 0), 0, 1, 0},
        {"finals, after the effect", kBRStateFinals, Monday(22, 0), 0, 0, 0},
        {"finals, after both", kBRStateFinals, Monday(23, 30), 0, 0, 1},
        {"finals, day 3 has no window", kBRStateFinals, Monday(20, 0), 3, 0, 0},
        {"draw: no effect, sort by window", kBRStateDrawLots, Monday(20, 0), 0, 0, 0},
        {"qualifying: sort whatever the time", kBRStateQualify, Monday(20, 0), 0, 0, 1},
        {"free", kBRStateFree, Monday(20, 0), 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The state is set before the clock, so each case is judged on its own state and time.
        mgr->ProcSyncCurState(c.state);
        SetTime(c.now);
        EXPECT_EQ(mgr->ChkShowEffect(c.day), c.effect);
        EXPECT_EQ(mgr->ChkFinalsSort(), c.sort);
    }
}

// ---------------------------------------------------------------- checks

TEST_F(BattleRaceTest, ChecksAsATable)
{
    // The checks run on the local player's race member. Each answers 0 to allow, or a refusal
    // code.
    SPlayerBattleRace& race = me->GetBattleRace();
    struct Case {
        const char* what;
        int32_t state;
        int64_t now;
        int32_t needLevel;
        int32_t ib, bindIb, money, bindMoney;
        std::function<int32_t()> check;
        int32_t expected;
    };
    const int64_t noon = Monday(12, 30);   // inside qualifying period 2
    const int64_t watch = Monday(20, 0);   // inside the first finals day's watching
    const int64_t draw = Monday(19, 10);   // inside the draw
    const int64_t night = Monday(23, 0);   // inside none
    auto signup = [&] { return race.ChkSignup(); };
    // Each builder captures race by reference and its arguments by value, so the check is built
    // with the table and run later in the loop.
    auto op = [&](int32_t d, int32_t p, int32_t s, int32_t o, int32_t n) {
        return [&race, d, p, s, o, n] { return race.ChkPlayerOp(d, p, s, o, n); };
    };
    auto wager = [&](int32_t d, int32_t p, int32_t s, int32_t t, int32_t a) {
        return [&race, d, p, s, t, a] { return race.ChkWager(d, p, s, t, a); };
    };
    auto watchChk = [&](int32_t p, int32_t t) { return [&race, p, t] { return race.ChkEnterWatch(p, t); }; };
    auto receive = [&](int32_t d, int32_t p) { return [&race, d, p] { return race.ChkReceiveWAward(d, p); }; };
    auto match = [&] { return race.ChkEnterMatch(); };
    auto drawChk = [&] { return race.ChkDrawLots(); };
    // Cash costs add cash and bound cash. Three operations at 100 need 300, so 150 + 149 fails and
    // 150 + 150 passes. Two eggs at 2000000000 need 4000000000, within 2 × INT_MAX; three do not.
    // Wager type 0 uses cash plus bound cash (3 + 1 is short of 5, 3 + 2 is enough), while type 1
    // uses bound money alone. Watching kind 1 costs 300 in cash; kind 0 costs 1000 in money,
    // without bound money.
    const Case cases[] = {
        {"signup: nothing running", 0, noon, 0, 0, 0, 0, 0, signup, 137},
        {"signup: in the draw", 2, noon, 0, 0, 0, 0, 0, signup, 140},
        {"signup: level too low", 1, noon, 1, 0, 0, 0, 0, signup, 138},
        {"signup: outside every period", 1, night, 0, 0, 0, 0, 0, signup, 140},
        {"signup: inside period 2", 1, noon, 0, 0, 0, 0, 0, signup, 0},

        {"op: count 0", 3, watch, 0, 1000, 0, 0, 0, op(0, 0, 0, 0, 0), 1},
        {"op: negative count", 3, watch, 0, 1000, 0, 0, 0, op(0, 0, 0, 0, -1), 1},
        {"op: operation 2", 3, watch, 0, 1000, 0, 0, 0, op(0, 0, 0, 2, 1), 1},
        {"op: operation -1", 3, watch, 0, 1000, 0, 0, 0, op(0, 0, 0, -1, 1), 1},
        {"op: day 3", 3, watch, 0, 1000, 0, 0, 0, op(3, 0, 0, 0, 1), 1},
        {"op: day -1", 3, watch, 0, 1000, 0, 0, 0, op(-1, 0, 0, 0, 1), 1},
        {"op: pairing 4", 3, watch, 0, 1000, 0, 0, 0, op(0, 4, 0, 0, 1), 1},
        {"op: side 2", 3, watch, 0, 1000, 0, 0, 0, op(0, 0, 2, 0, 1), 1},
        {"op: side -1", 3, watch, 0, 1000, 0, 0, 0, op(0, 0, -1, 0, 1), 1},
        {"op: nothing running", 0, watch, 0, 1000, 0, 0, 0, op(0, 0, 0, 0, 1), 137},
        {"op: qualifying", 1, watch, 0, 1000, 0, 0, 0, op(0, 0, 0, 0, 1), 151},
        {"op: one short of 3 x 100", 3, watch, 0, 150, 149, 0, 0, op(2, 3, 1, 0, 3), 158},
        {"op: exactly 3 x 100", 3, watch, 0, 150, 150, 0, 0, op(2, 3, 1, 0, 3), 0},
        // count x cost is 2e18: a 32-bit product would wrap and pass.
        {"op: 1e9 eggs", 3, watch, 0, INT_MAX, INT_MAX, 0, 0, op(0, 0, 0, 1, 1000000000), 158},
        {"op: 2 eggs, cash summed in 64 bits", 3, watch, 0, INT_MAX, INT_MAX, 0, 0, op(0, 0, 0, 1, 2), 0},
        {"op: 3 eggs past both cash values", 3, watch, 0, INT_MAX, INT_MAX, 0, 0, op(0, 0, 0, 1, 3), 158},

        {"wager: amount 0", 3, watch, 0, 1000, 0, 1000, 1000, wager(0, 0, 0, 0, 0), 1},
        {"wager: type 2", 3, watch, 0, 1000, 0, 1000, 1000, wager(0, 0, 0, 2, 5), 1},
        {"wager: pairing -1", 3, watch, 0, 1000, 0, 1000, 1000, wager(0, -1, 0, 0, 5), 1},
        {"wager: nothing running", 0, watch, 0, 1000, 0, 1000, 1000, wager(0, 0, 0, 0, 5), 137},
        {"wager: in the draw", 2, watch, 0, 1000, 0, 1000, 1000, wager(0, 0, 0, 0, 5), 151},
        {"wager: cash short", 3, watch, 0, 3, 1, 1000, 1000, wager(0, 0, 0, 0, 5), 158},
        {"wager: cash and bound cash enough", 3, watch, 0, 3, 2, 0, 0, wager(0, 0, 0, 0, 5), 0},
        {"wager: bound money short", 3, watch, 0, 1000, 0, 1000, 4, wager(0, 0, 0, 1, 5), 159},
        {"wager: bound money enough", 3, watch, 0, 0, 0, 0, 5, wager(0, 0, 0, 1, 5), 0},
        {"wager: large cash on both sides", 3, watch, 0, INT_MAX, INT_MAX, 0, 0, wager(0, 0, 0, 0, INT_MAX), 0},

        {"receive: day 3", 0, watch, 0, 0, 0, 0, 0, receive(3, 0), 1},
        {"receive: pairing 4", 0, watch, 0, 0, 0, 0, 0, receive(0, 4), 1},
        {"receive: day -1", 0, watch, 0, 0, 0, 0, 0, receive(-1, 0), 1},
        {"receive: day 2 pairing 3", 0, watch, 0, 0, 0, 0, 0, receive(2, 3), 0},

        {"watch: pairing 4", 3, watch, 0, 1000, 0, 1000, 0, watchChk(4, 0), 1},
        {"watch: pairing -1", 3, watch, 0, 1000, 0, 1000, 0, watchChk(-1, 0), 1},
        {"watch: nothing running", 0, watch, 0, 1000, 0, 1000, 0, watchChk(0, 0), 137},
        {"watch: qualifying", 1, watch, 0, 1000, 0, 1000, 0, watchChk(0, 0), 151},
        {"watch: vip, cash short", 3, watch, 0, 200, 99, 1000, 0, watchChk(0, 1), 158},
        {"watch: vip, cash enough", 3, watch, 0, 200, 100, 0, 0, watchChk(0, 1), 0},
        {"watch: normal, money short", 3, watch, 0, 5000, 0, 999, 5000, watchChk(0, 0), 157},
        {"watch: normal, money enough", 3, watch, 0, 0, 0, 1000, 0, watchChk(0, 0), 0},
        {"watch: type 5 has no cost", 3, watch, 0, 0, 0, 0, 0, watchChk(0, 5), 0},
        {"watch: outside the windows", 3, night, 0, 0, 0, 5000, 0, watchChk(3, 0), 143},

        {"match: nothing running", 0, night, 0, 0, 0, 0, 0, match, 137},
        {"match: in the draw", 2, night, 0, 0, 0, 0, 0, match, 151},
        {"match: level too low", 3, night, 1, 0, 0, 0, 0, match, 138},
        {"match: finals", 3, night, 0, 0, 0, 0, 0, match, 0},

        {"draw: nothing running", 0, draw, 0, 0, 0, 0, 0, drawChk, 137},
        {"draw: finals", 3, draw, 0, 0, 0, 0, 0, drawChk, 153},
        {"draw: outside the window", 2, night, 0, 0, 0, 0, 0, drawChk, 153},
        {"draw: inside the window", 2, draw, 0, 0, 0, 0, 0, drawChk, 0},
    };
    // The settings start as RaceIni(0) from SetUp and are reinstalled only when a case needs
    // another level.
    int32_t installedLevel = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needLevel != installedLevel) {
            InstallCfg(RaceIni(c.needLevel));
            installedLevel = c.needLevel;
        }
        mgr->ProcSyncCurState(c.state);
        SetTime(c.now);
        // Each case sets all four amounts, so none carries over from the case before.
        me->Attr[kAttrIB] = c.ib;
        me->Attr[kAttrBindIB] = c.bindIb;
        me->m_ItemList.SetMoney(c.money, 0, 0);
        me->m_ItemList.SetBindMoney(c.bindMoney, 0);
        EXPECT_EQ(c.check(), c.expected);
    }
}

// Without the player the checks that need one refuse with 1.
TEST_F(BattleRaceTest, ChecksWithoutThePlayer)
{
    SPlayerBattleRace detached;
    // With the state at finals, the 1 answered differs from the codes the state checks give in the
    // table.
    mgr->ProcSyncCurState(kBRStateFinals);
    EXPECT_EQ(detached.ChkPlayerOp(0, 0, 0, 0, 1), 1);
    EXPECT_EQ(detached.ChkWager(0, 0, 0, 0, 1), 1);
    EXPECT_EQ(detached.ChkEnterWatch(0, 0), 1);
    EXPECT_EQ(detached.ChkEnterMatch(), 1);
}

// ---------------------------------------------------------------- requests

TEST_F(BattleRaceTest, RequestsSendTheirArgumentsOrShowTheRefusal)
{
    SPlayerBattleRace& race = me->GetBattleRace();
    // Amounts are large enough that state, time and ranges decide each case, except the wager of
    // 500000 against 100000 bound money.
    me->Attr[kAttrIB] = 100000;
    me->m_ItemList.SetMoney(100000, 0, 0);
    me->m_ItemList.SetBindMoney(100000, 0);
    const struct Case {
        const char* what;
        int32_t state;
        int64_t now;
        std::function<int32_t()> call;
        std::string sent;   // empty: nothing
        int32_t shown;      // the refusal's code, 0: none
    } cases[] = {
        {"qualify rank", 0, Monday(10, 0), [&] { return race.ReqSrhQulifyRank(-7); }, "BRSrhQR i-7", 0},
        {"op rank", 0, Monday(10, 0), [&] { return race.ReqSrhPlyOpRank(); }, "BRSrhOPR", 0},
        {"pairings", 0, Monday(10, 0), [&] { return race.ReqSrhFinalsAgainst(); }, "BRSrhFA", 0},
        {"race info", 0, Monday(10, 0), [&] { return race.ReqSrhFinalsRaceInfo(2, 3); }, "BRSrhFRI i2 i3", 0},
        {"signup", 1, Monday(12, 30), [&] { return race.ReqSignupQulify(); }, "BRSignQR", 0},
        {"signup refused", 0, Monday(12, 30), [&] { return race.ReqSignupQulify(); }, "", 137},
        {"flowers", 3, Monday(20, 0), [&] { return race.ReqPlayerOp(1, 2, 1, 0, 4); }, "BRPlyOp i1 i2 i1 i0 i4", 0},
        {"flowers refused", 1, Monday(20, 0), [&] { return race.ReqPlayerOp(1, 2, 1, 0, 4); }, "", 151},
        {"wager", 3, Monday(20, 0), [&] { return race.ReqWager(0, 3, 0, 1, 500); }, "BRWager i0 i3 i0 i1 i500", 0},
        {"wager refused", 3, Monday(20, 0), [&] { return race.ReqWager(0, 3, 0, 1, 500000); }, "", 159},
        {"award", 0, Monday(20, 0), [&] { return race.ReqReceiveWAward(2, 1); }, "BRReceiveWA i2 i1", 0},
        {"award: day 3", 3, Monday(20, 0), [&] { return race.ReqReceiveWAward(3, 0); }, "", 1},
        {"watch", 3, Monday(20, 0), [&] { return race.ReqEnterWatch(1, 0); }, "BREnterW i1 i0", 0},
        {"watch: type 5 in the finals", 3, Monday(20, 0), [&] { return race.ReqEnterWatch(0, 5); }, "BREnterW i0 i5",
         0},
        {"watch: late", 3, Monday(23, 0), [&] { return race.ReqEnterWatch(1, 0); }, "", 143},
        {"match", 3, Monday(20, 0), [&] { return race.ReqEnterMatch(); }, "BREnterM", 0},
        {"draw", 2, Monday(19, 10), [&] { return race.ReqDrawLots(); }, "BRDrawLots u0", 0},
        {"draw with a number", 2, Monday(19, 10), [&] { return race.ReqDrawLots(4000000000u); },
         "BRDrawLots u4000000000", 0},
        {"draw refused", 2, Monday(19, 40), [&] { return race.ReqDrawLots(); }, "", 153},
        {"score shop", 0, Monday(10, 0), [&] { return race.ReqOpenScoreShop(); }, "BROpenShop", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mgr->ProcSyncCurState(c.state);
        SetTime(c.now);
        ClearRaised();
        // A request answers 1 when sent and 0 when refused. A refused request may show a message,
        // as the day-3 award shows code 1.
        EXPECT_EQ(c.call(), c.sent.empty() ? 0 : 1);
        EXPECT_EQ(Sent(), c.sent.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sent});
        // Refusals show as system messages, whose text SetUp set to "s" plus the string id of the
        // code.
        const std::string text = "s" + std::to_string(SGetResultMsgId(c.shown));
        EXPECT_EQ(Shown(), c.shown == 0 ? std::vector<std::string>{} : std::vector<std::string>{text});
    }
}

// A member whose player is gone sends nothing, except the score shop.
TEST_F(BattleRaceTest, RequestsWithoutThePlayer)
{
    SPlayerBattleRace detached;
    mgr->ProcSyncCurState(kBRStateFinals);
    SetTime(Monday(20, 0));
    ClearRaised();
    EXPECT_EQ(detached.ReqSrhQulifyRank(1), 0);
    EXPECT_EQ(detached.ReqReceiveWAward(9, 9), 0);
    EXPECT_EQ(detached.ReqEnterMatch(), 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Shown().empty());
    // The score shop request goes out even without a player.
    EXPECT_EQ(detached.ReqOpenScoreShop(), 1);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"BROpenShop"}));
}

// ---------------------------------------------------------------- the Python peer

TEST_F(BattleRaceTest, MessagesAndRequestsAgreeWithThePeer)
{
    // The codec's self-test runs first, and its exit code must be 0.
    EXPECT_EQ(zktest::RunTool("race_codec.py", {"--selftest"}).exitCode, 0);
    // Fields left out of a record are encoded as zeros, as the events and lists below show. The
    // last message claims two pairings but carries one.
    const auto msgs = worldtest::EncodeWithPeer(
        "race_codec.py", "race",
        {R"({"msg": 143, "sub": 0, "p1": 1, "p2": 2, "records": [{"rank": 5, "name": "Me"}, )"
             R"({"rank": 1, "name": "Top", "server": "Far", "server_id": 4000000000, "prof": 3, "level": 60, )"
             R"("combat": -9, "wins": 10, "losses": 2}]})",
         R"({"msg": 143, "sub": 1, "records": [{"op": 1, "name": "E", "count": 7}, {"op": 1, "name": "F"}]})",
         R"({"msg": 143, "sub": 2, "records": [{"side1": {"name": "L"}, "side2": {"name": "R", "wins": 2}, "winner": 2}]})",
         R"({"msg": 143, "sub": 3, "q1": 7, "q2": 8, "side1": {"prof": 1, "combat": 99}, "side2": {"eggs": 5}})",
         R"({"msg": 143, "sub": 2, "count": 2, "records": [{}]})"});
    ASSERT_EQ(msgs.size(), 5u);
    ASSERT_EQ(Apply(msgs[0]), 1);
    EXPECT_EQ(Raised(), (Events{"QR 5/Me//0/0/0/0/0/0 2 1"}));
    ASSERT_EQ(mgr->GetSearchQRInfoNum(), 1);
    const SCBRQualityRankInfo* top = mgr->GetSearchQRInfoByIdx(0);
    EXPECT_STREQ(top->SvrName, "Far");
    EXPECT_EQ(top->SvrID, 4000000000u);
    EXPECT_EQ(top->Level, 60);
    EXPECT_EQ(top->Combat, -9);
    ASSERT_EQ(Apply(msgs[1]), 1);
    // Both records are operation 1: E is own with count 7, and F is the list's one entry.
    EXPECT_EQ(mgr->GetSelfSearchOPRInfo(1)->OpNum, 7);
    EXPECT_STREQ(mgr->GetSearchOPRInfoByIdx(1, 0)->RoleName, "F");
    ASSERT_EQ(Apply(msgs[2]), 1);
    EXPECT_EQ(mgr->GetSearchFAInfoByIdx(0)->SubWinTimes2, 2);
    EXPECT_EQ(mgr->GetSearchFAInfoByIdx(0)->WinGrpID, 2);
    ClearRaised();
    ASSERT_EQ(Apply(msgs[3]), 1);
    // Side 2 gave only eggs, so all its other fields read 0.
    EXPECT_EQ(Raised(), (Events{"FR 1/99/0/0/0/0/0 0/0/0/0/5/0/0 7 8"}));
    // A count past the records is refused, as in the malformed table.
    EXPECT_EQ(Apply(msgs[4]), 0);

    mgr->ProcSyncCurState(kBRStateFinals);
    SetTime(Monday(20, 0));
    me->Attr[kAttrIB] = 1000;
    // Bound money of exactly 1000 lets the kind 1 wager of 1000 pass its check.
    me->m_ItemList.SetBindMoney(1000, 0);
    connection.sent.clear();
    SPlayerBattleRace& race = me->GetBattleRace();
    ASSERT_EQ(race.ReqWager(2, 3, 1, 1, 1000), 1);
    ASSERT_EQ(race.ReqSrhQulifyRank(-1), 1);
    ASSERT_EQ(race.ReqOpenScoreShop(), 1);
    std::string input;
    for (const auto& m : connection.sent)
        input += zktest::ToHex(std::string(m.begin(), m.end())) + "\n";
    // The sent requests go to the codec's decoder as hex lines, and each must come back as the
    // JSON of its arguments.
    const zktest::CommandResult r = zktest::RunTool("race_codec.py", {"decode"}, input);
    EXPECT_EQ(zktest::Lines(r.out),
              (std::vector<std::string>{
                  R"({"request": "BRWager", "day": 2, "pairing": 3, "side": 1, "kind": 1, "amount": 1000})",
                  R"({"request": "BRSrhQR", "n": -1})", R"({"request": "BROpenShop"})"}));
}

} // namespace
