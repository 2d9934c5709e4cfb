// The local player's time rules in several zones, against the local dates
// of tools/player_codec.py (Python's time.localtime with the same TZ): the
// sign-up day and its tick, member gifts (local clock against server time),
// the ranking weekday, title expiry and the treasure-bowl times.
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "player/recharge_rank.h"
#include "player/signup.h"
#include "player/treasure_bowl.h"
#include "tests/logic/player/player_test_util.h"

namespace {

using playertest::Bytes;
using Lines = std::vector<std::string>;

// A local date and time as the peer reads it.
struct PeerTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, weekday = 0;
    bool SameDay(const PeerTime& o) const { return year == o.year && month == o.month && day == o.day; }
};

std::map<int64_t, PeerTime> PeerLocalTimes(const std::string& zone, const std::vector<int64_t>& stamps)
{
    std::string input;
    for (int64_t s : stamps)
        input += zone + " " + std::to_string(s) + "\n";
    const zktest::CommandResult r = zktest::RunTool("player_codec.py", {"localtime"}, input);
    EXPECT_EQ(r.exitCode, 0);
    const Lines lines = zktest::Lines(r.out);
    EXPECT_EQ(lines.size(), stamps.size());
    std::map<int64_t, PeerTime> out;
    for (size_t i = 0; i < lines.size() && i < stamps.size(); ++i) {
        PeerTime t;
        EXPECT_EQ(std::sscanf(lines[i].c_str(), "%d-%d-%d %d:%d:%d %d", &t.year, &t.month, &t.day, &t.hour,
                              &t.minute, &t.second, &t.weekday),
                  7)
            << lines[i];
        out[stamps[i]] = t;
    }
    return out;
}

Bytes PeerMessage(const std::string& json)
{
    const zktest::CommandResult r = zktest::RunTool("player_codec.py", {"encode"}, json + "\n");
    const Lines lines = zktest::Lines(r.out);
    EXPECT_EQ(lines.size(), 1u);
    const std::string raw = lines.empty() ? "" : zktest::FromHex(lines[0]);
    return Bytes(raw.begin(), raw.end());
}

uint32_t g_svr = 0, g_stamp = 0;

struct ReminderHost final : ISignupHost {
    int32_t coolDown = -1;
    Lines reminders;
    int32_t HasItemOfCategory(int32_t) override { return 0; }
    void SetReminder(int32_t icon, bool add, int32_t arg) override
    {
        reminders.push_back((add ? "add " : "remove ") + std::to_string(icon) + (add ? " " + std::to_string(arg) : ""));
    }
    int32_t GetMemberGiftCoolDown() override { return coolDown; }
};

class PlayerTime : public playertest::PlayerCore, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        zone.emplace(GetParam());
        PlayerCore::SetUp();
        ASSERT_EQ(initOk, 1);
        Enter();
        me = SGetMe();
        SClientCoreHooks hooks;
        hooks.stringResText = playertest::StringText;
        hooks.serverTime = [](uint32_t* unixTime, uint32_t* stampMs) {
            *unixTime = g_svr;
            *stampMs = g_stamp;
            return true;
        };
        SSetClientCoreHooks(hooks);
        SSetSignupHost(&host);
        // Local midnights: an ordinary one, and the start of a day that
        // lacks an hour in zones with daylight saving time.
        midnights = {zktest::LocalStamp(2023, 11, 15, 0, 0, 0), zktest::LocalStamp(2024, 3, 10, 0, 0, 0)};
    }
    void TearDown() override
    {
        SSetSignupHost(nullptr);
        PlayerCore::TearDown();
        zone.reset();
    }
    static void SetServerTime(int64_t t)
    {
        g_svr = static_cast<uint32_t>(t);
        g_stamp = plat::TickCount();
    }
    // The member-gift notices one tick of the sign-up raises.
    int NoticesOfOneTick()
    {
        ClearRaised();
        me->m_Signup.Tick();
        int n = 0;
        for (const std::string& e : Raised())
            n += e == "OnPlayerEvent.OnNotifyMemGift" ? 1 : 0;
        return n;
    }
    std::map<int64_t, PeerTime> Peer(const std::vector<int64_t>& stamps) { return PeerLocalTimes(GetParam(), stamps); }

    std::optional<zktest::ScopedTimeZone> zone;
    ReminderHost host;
    SPlayer* me = nullptr;
    std::vector<int64_t> midnights;
};

// Today's sign-up is open while the server date and the date of the last
// sign-up differ in the local zone.
TEST_P(PlayerTime, SignupDayFollowsTheLocalDate)
{
    std::vector<std::pair<int64_t, int64_t>> pairs;   // (last sign-up, server time)
    for (int64_t m : midnights)
        for (auto [a, b] : std::vector<std::pair<int64_t, int64_t>>{
                 {-1, -1}, {-1, 0}, {0, 86399}, {0, 86400}, {-86400, -1}, {-3600, 3600}, {1, 23 * 3600}})
            pairs.push_back({m + a, m + b});
    std::vector<int64_t> stamps;
    for (auto [last, now] : pairs) {
        stamps.push_back(last);
        stamps.push_back(now);
    }
    const auto peer = Peer(stamps);
    SPlayerSigngup& su = me->m_Signup;
    int open = 0;
    for (auto [last, now] : pairs) {
        SCOPED_TRACE(std::to_string(last) + " -> " + std::to_string(now));
        su.LastSignupTime = static_cast<int32_t>(last);
        SetServerTime(now);
        const int32_t expected = peer.at(last).SameDay(peer.at(now)) ? 0 : 1;
        EXPECT_EQ(su.CanSignup(), expected);
        EXPECT_EQ(su.IsSignup(), 1 - expected);
        open += expected;
    }
    EXPECT_GT(open, 0);
    EXPECT_LT(open, static_cast<int>(pairs.size()));
}

// Across midnight the tick raises "OnSignupAve" each second the day is open
// but adds the reminder once.
TEST_P(PlayerTime, SignupTickAcrossMidnight)
{
    const int64_t m = midnights[0];
    std::vector<int64_t> seconds;
    for (int64_t s = m - 3; s <= m + 2; ++s)
        seconds.push_back(s);
    seconds.push_back(m - 5);
    const auto peer = Peer(seconds);
    seconds.pop_back();

    SPlayerSigngup& su = me->m_Signup;
    su.LastSignupTime = static_cast<int32_t>(m - 5);
    int aves = 0;
    for (int64_t s : seconds) {
        SetServerTime(s);
        ClearRaised();
        su.Tick();
        const bool open = !peer.at(s).SameDay(peer.at(m - 5));
        EXPECT_EQ(Raised(), open ? Lines{"OnPlayerEvent.OnSignupAve"} : Lines{}) << s - m;
        aves += open ? 1 : 0;
    }
    EXPECT_EQ(aves, 3);
    EXPECT_EQ(host.reminders, Lines{"add 2 -1"});
}

// The cool-down of a member gift runs on the local clock, the tick's ready
// notice on the server time: with the two clocks a second apart they
// disagree, each by its own clock.
TEST_P(PlayerTime, MemberGiftsLocalClockAgainstServerTime)
{
    const int64_t m = midnights[0];
    me->GetTask().SetTaskVal(static_cast<int32_t>(m - 100), kSignupMemberTaskVal0);
    host.coolDown = 100;
    SPlayerSigngup& su = me->m_Signup;

    plat::SetTestClock(plat::TickCount(), m - 1);   // local: one second to go
    SetServerTime(m);                               // server: ready
    EXPECT_EQ(su.IsGainsCoolDown(0), 1);
    EXPECT_EQ(NoticesOfOneTick(), 1);

    plat::SetTestClock(plat::TickCount(), m);       // local: over
    SetServerTime(m - 1);                           // server: not yet
    EXPECT_EQ(su.IsGainsCoolDown(0), 0);
    EXPECT_EQ(NoticesOfOneTick(), 1);   // ready went away
    EXPECT_EQ(NoticesOfOneTick(), 0);
}

// Today's ranking table is the local weekday of the server time (Monday 1
// .. Sunday 7); the history's days are local dates too.
TEST_P(PlayerTime, RankingWeekdayAndHistoryDates)
{
    std::vector<int64_t> stamps;
    for (int64_t m : midnights)
        for (int d = 0; d < 7; ++d) {
            stamps.push_back(m + d * 86400 - 1);
            stamps.push_back(m + d * 86400);
        }
    const auto peer = Peer(stamps);
    std::string records;
    for (int64_t s : stamps) {
        SetServerTime(s);
        EXPECT_EQ(SPlayerRechargeRank::GetTodayKind(), peer.at(s).weekday) << s;
        records += (records.empty() ? "[" : ", [") + std::to_string(1) + ", " + std::to_string(s) + ", 0]";
    }
    const Bytes m = PeerMessage(R"({"recharge_history": {"records": [)" + records + "]}}");
    SApplyRechargeRankMsg(m.data(), static_cast<uint32_t>(m.size()));
    const auto& list = me->m_RechargeRank.HistoryList;
    ASSERT_EQ(list.size(), stamps.size());
    for (size_t i = 0; i < stamps.size(); ++i) {
        const PeerTime& p = peer.at(stamps[i]);
        EXPECT_EQ((std::vector<int64_t>{list[i].HistoryMonth, list[i].HistoryDay, list[i].RankCfgId}),
                  (std::vector<int64_t>{p.month, p.day, p.weekday}))
            << stamps[i];
    }
}

// A title's end is the Unix clock plus its seconds, the same instant in
// every zone; -1 never ends.
TEST_P(PlayerTime, TitleExpiryIsUnixTimeInEveryZone)
{
    const int64_t now = midnights[0] - 1;
    plat::SetTestClock(plat::TickCount(), now);
    Send(PeerMessage(R"({"titles": {"records": [[5, 3600], [6, -1], [7, 0]]}})"));
    const auto& titles = me->GetTitle().Titles;
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles.at(5).ExpireTime, now + 3600);
    EXPECT_EQ(titles.at(5).GetExpireTime(), static_cast<int32_t>(now + 3600));
    EXPECT_EQ(titles.at(6).GetExpireTime(), -1);
    EXPECT_EQ(titles.at(7).ExpireTime, now);
}

// The treasure-bowl log shows each fill at its local month, day, hour and
// minute; the day changes at local midnight.
TEST_P(PlayerTime, TreasureBowlTimesAreLocal)
{
    playertest::Strings()[kStrTBowlTime] = "%02d/%02d %02d:%02d";
    std::vector<int64_t> stamps;
    for (int64_t m : midnights)
        for (int64_t d : {-61, -1, 0, 59, 86399})
            stamps.push_back(m + d);
    const auto peer = Peer(stamps);
    std::string records;
    for (int64_t s : stamps)
        records += (records.empty() ? "[" : ", [") + std::string("\"F\", ") + std::to_string(s) + "]";
    const Bytes m = PeerMessage(R"({"tbowl_log": {"records": [)" + records + "]}}");
    ASSERT_TRUE(STBowlOnMessage(m.data(), static_cast<uint32_t>(m.size())));
    const auto& log = me->GetTreasureBowl().GetRecords();
    ASSERT_EQ(log.size(), stamps.size());
    auto it = log.begin();
    for (int64_t s : stamps) {
        const PeerTime& p = peer.at(s);
        char expected[32];
        std::snprintf(expected, sizeof(expected), "%02d/%02d %02d:%02d", p.month, p.day, p.hour, p.minute);
        EXPECT_STREQ(it->TBowlTimeStr, expected) << s;
        ++it;
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, PlayerTime, ::testing::Values("UTC", "Asia/Tokyo", "America/New_York"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '/')
                                     c = '_';
                             return name;
                         });

} // namespace
