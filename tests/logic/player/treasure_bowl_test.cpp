/*
 * Tests the local player's treasure bowl: how STBowlOnMessage parses log and friend-name messages,
 * how the record list and its cursor behave, the local time text, the friend, self and gains
 * requests checked against daily limits from the player config, and what resets on day change,
 * Clear and re-entry. The fixture points bowl at the local player's SPlayerTreasureBowl and
 * installs a time format before each test. Helpers build raw messages with counts that can
 * disagree with their bytes, load config text and collect record names. Each case checks raised
 * events, stored bowl state and the connection's sent requests together.
 */
#include "player/treasure_bowl.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/player_tables.h"
#include "player/player.h"
#include "tests/logic/player/feature_fixture.h"

namespace {

using playertest::Bytes;
using playertest::Strings;
using Events = std::vector<std::string>;

constexpr uint32_t kTime = 1700000000;   // 2023-11-14 22:13:20 UTC, 01:13 on the 15th at UTC+3

// The local times asserted below ("11/15 01:13") rely on the base fixture's zone being UTC+3,
// where kTime falls after local midnight.
class TreasureBowlTest : public playertest::ZonedFeatureCore {
protected:
    void SetUp() override
    {
        ZonedFeatureCore::SetUp();
        bowl = &me->GetTreasureBowl();
        // Record time strings are built from this format as month/day hour:minute, so it must be
        // in place before any message is applied.
        Strings()[kStrTBowlTime] = "%d/%d %02d:%02d";
    }
    // Task value 34 of the local player's task object.
    void SetBowlTask(uint32_t value) { me->GetTask().SetTaskVal(static_cast<int32_t>(value), kTBowlTaskVal); }
    // The bowl section: gains 500, bound IB 10 x level + 7, limit and self
    // limit as given (a negative limit leaves its key out).
    void LoadCfg(int32_t limit, int32_t selfLimit)
    {
        std::string text = "[PlayerCommonVar]\r\n[PlayerPray]\r\n[PlayerRandTask]\r\n[PlayerTreasureBowl]\r\n"
                           "player_treasure_bindmoneyearn=500\r\nplayer_treasure_bindib_a=10\r\n"
                           "player_treasure_bindib_b=7\r\n";
        if (limit >= 0)
            text += "player_treasure_limitdo=" + std::to_string(limit) + "\r\n";
        text += "player_treasure_selflimitdo=" + std::to_string(selfLimit) + "\r\n";
        ASSERT_TRUE(InstallIni(SCfgSlotOf("PlayerCfg"), gPlayerCfgCreator, text));
    }
    static Bytes LogMsg(int32_t count, const std::vector<std::pair<std::string, uint32_t>>& records)
    {
        // Layout: two leading bytes, then a little-endian count at offset 2, then 21-byte records,
        // each a 17-byte name field with a little-endian time at offset 17. The count is written
        // apart from the records so a test can make it disagree with the length; two records make
        // 6 + 42 = 48 bytes.
        Bytes m(6, 0);
        m[0] = 129;
        m[1] = 3;
        StoreLe32(m.data() + 2, static_cast<uint32_t>(count));
        for (const auto& [name, time] : records) {
            Bytes rec(21, 0);
            // A name of 17 or more bytes fills the field with no NUL, so the parser must bound the
            // name by the field; shorter names keep zero padding.
            std::memcpy(rec.data(), name.data(), std::min<size_t>(name.size(), 17));
            StoreLe32(rec.data() + 17, time);
            m.insert(m.end(), rec.begin(), rec.end());
        }
        return m;
    }
    static Bytes NameListMsg(int32_t count, const std::vector<std::string>& names)
    {
        // Same head as the log message, followed by bare 17-byte name fields, so two names make 6
        // + 34 = 40 bytes.
        Bytes m(6, 0);
        m[0] = 129;
        m[1] = 4;
        StoreLe32(m.data() + 2, static_cast<uint32_t>(count));
        for (const std::string& name : names) {
            Bytes rec(17, 0);
            std::memcpy(rec.data(), name.data(), std::min<size_t>(name.size(), 17));
            m.insert(m.end(), rec.begin(), rec.end());
        }
        return m;
    }
    // Uses the bowl's own cursor, so it restarts any walk in progress; NextTBowlIter yields null
    // at the end of the list.
    std::vector<std::string> RecordNames()
    {
        std::vector<std::string> names;
        bowl->BeginTBowlIter();
        while (const SFrdTBowlInfo* info = bowl->NextTBowlIter())
            names.push_back(info->TBowlFrdName);
        return names;
    }
    // Clearing first means the returned list holds only what this message raised.
    Events Apply(const Bytes& m)
    {
        ClearRaised();
        STBowlOnMessage(m.data(), static_cast<uint32_t>(m.size()));
        return Raised();
    }

    SPlayerTreasureBowl* bowl = nullptr;
};

TEST_F(TreasureBowlTest, LogMessageCountsAreCheckedAgainstTheBytes)
{
    const std::vector<std::pair<std::string, uint32_t>> two = {{"Ann", kTime}, {"Bob", kTime + 60}};
    struct Case {
        const char* what;
        Bytes msg;
        bool applied;
        std::vector<std::string> names;
    } cases[] = {
        {"exact", LogMsg(2, two), true, {"Ann", "Bob"}},
        {"count 0 empties the log", LogMsg(0, {}), true, {}},
        {"one byte short", [&] { Bytes m = LogMsg(2, two); m.pop_back(); return m; }(), false, {"Old"}},
        {"count beyond the bytes", LogMsg(3, two), false, {"Old"}},
        {"count near 2^31", LogMsg(0x7fffffff, two), false, {"Old"}},
        {"negative count", LogMsg(-1, two), false, {"Old"}},
        {"head cut short", Bytes{129, 3, 1, 0}, false, {"Old"}},
    };
    // Each case starts from a single "Old" record: an accepted message replaces the whole list and
    // raises OnLoadTBowlInfo once, a rejected one leaves "Old" and raises nothing. A count of 3
    // needs 6 + 63 = 69 bytes but only 48 are there; 0x7fffffff records of 21 bytes need more than
    // 32 bits, and these are rejected as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bowl->Records.clear();
        bowl->AddTBowlRecord("Old", kTime, 0);
        const Events ev = Apply(c.msg);
        EXPECT_EQ(RecordNames(), c.names);
        EXPECT_EQ(ev, c.applied ? Events{"OnPlayerEvent.OnLoadTBowlInfo"} : Events{});
    }
}

TEST_F(TreasureBowlTest, NameListCountsAreCheckedAndNamesStayInTheirField)
{
    struct Case {
        const char* what;
        Bytes msg;
        std::set<std::string> friends;
    } cases[] = {
        {"exact", NameListMsg(2, {"Ann", "Bob"}), {"Ann", "Bob"}},
        {"one byte short", [] { Bytes m = NameListMsg(2, {"Ann", "Bob"}); m.pop_back(); return m; }(), {"Old"}},
        {"count beyond the bytes", NameListMsg(3, {"Ann", "Bob"}), {"Old"}},
        {"negative count", NameListMsg(-2, {"Ann"}), {"Old"}},
        {"17 bytes without a NUL keep 16", NameListMsg(1, {"ABCDEFGHIJKLMNOPQ"}), {"ABCDEFGHIJKLMNOP"}},
    };
    // A name list replaces the friend set when its count matches the bytes and raises no event in
    // either case; the name field keeps 16 characters, as the last case shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bowl->BowlFriends = {"Old"};
        EXPECT_TRUE(Apply(c.msg).empty());
        EXPECT_EQ(bowl->GetBowlFriends(), c.friends);
    }
}

TEST_F(TreasureBowlTest, LoadedLogKeepsTheServerOrderAndCutsNamesAndLocalTimes)
{
    // 17 name bytes with no NUL: the record keeps 16.
    EXPECT_EQ(Apply(LogMsg(2, {{"ABCDEFGHIJKLMNOPQ", kTime}, {"Bob", kTime + 3600}})),
              Events{"OnPlayerEvent.OnLoadTBowlInfo"});
    bowl->BeginTBowlIter();
    const SFrdTBowlInfo* first = bowl->NextTBowlIter();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->TBowlFrdName, "ABCDEFGHIJKLMNOP");
    // Local time at UTC+3: past midnight, on the 15th.
    EXPECT_STREQ(first->TBowlTimeStr, "11/15 01:13");
    const SFrdTBowlInfo* second = bowl->NextTBowlIter();
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->TBowlFrdName, "Bob");
    EXPECT_STREQ(second->TBowlTimeStr, "11/15 02:13");
    // After the end the cursor stays there until it is put back.
    EXPECT_EQ(bowl->NextTBowlIter(), nullptr);
    EXPECT_EQ(bowl->NextTBowlIter(), nullptr);
    bowl->BeginTBowlIter();
    // Restarting the cursor returns the same record object, so record pointers stay put across
    // walks.
    EXPECT_EQ(bowl->NextTBowlIter(), first);

    // A live record goes to the front.
    ClearRaised();
    // The count passed in becomes the bowl count, and UpdateTBowlCnt is raised before the record
    // event; the new record is put ahead of those loaded from the server.
    bowl->AddTBowlRecord("Cid", kTime, 4);
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.UpdateTBowlCnt 4", "OnPlayerEvent.OnAddFrdTBowlRecord Cid 11/15 01:13"}));
    EXPECT_EQ(RecordNames(), (std::vector<std::string>{"Cid", "ABCDEFGHIJKLMNOP", "Bob"}));
    EXPECT_EQ(bowl->GetTBowlCnt(), 4);
}

TEST_F(TreasureBowlTest, TimeTextGoesThroughTheCheckedFormatAndIsCut)
{
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {"%d-%d %d:%d", "11-15 1:13"},
        // A conversion the arguments cannot fill prints as plain text.
        {"%s at %n", "%s at %n"},
        {"%d month %d day %d hour %d minute", "11 month 15 day 1 hour"},
        {"", ""},
    };
    // The third case shows the text is cut at a fixed length: the full "11 month 15 day 1 hour 13
    // minute" stops after "hour". An empty format gives empty text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Strings()[kStrTBowlTime] = c.format;
        EXPECT_EQ(STBowlTimeText(kTime), c.text);
    }
}

TEST_F(TreasureBowlTest, FriendRequestIsSentOnlyForAnotherNewFriend)
{
    LoadCfg(3, 2);
    // Marks "Ann" as a friend already served today, which blocks a second request for her.
    bowl->TBowlToFriends("Ann");
    struct Case {
        const char* name;
        bool sent;
    } cases[] = {{"", false}, {"Hero", false}, {"Ann", false}, {"ann", true}, {"Bob", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connection.sent.clear();
        EXPECT_EQ(bowl->ReqTBowlFriend(c.name), c.sent ? 1 : 0);
        if (c.sent) {
            ASSERT_EQ(connection.sent.size(), 1u);
            EXPECT_EQ(connection.sent[0].name, "ReqTBFrd");
            const std::string name = c.name;
            // Expected argument: tag 's', a length byte, a zero byte, the name, then a terminating
            // NUL.
            Bytes arg{'s', static_cast<uint8_t>(name.size()), 0};
            arg.insert(arg.end(), name.begin(), name.end());
            arg.push_back(0);
            EXPECT_EQ(connection.sent[0].args, arg);
        } else {
            EXPECT_TRUE(connection.sent.empty());
        }
    }
    EXPECT_EQ(bowl->ReqTBowlFriend(nullptr), 0);
}

TEST_F(TreasureBowlTest, SelfAndGainsRequestsFollowTheDailyLimits)
{
    // Limits: 3 bowls for gains, 2 self fills.
    LoadCfg(3, 2);
    struct Case {
        const char* what;
        int32_t bowls;
        uint32_t taskVal;
        // The task value holds the self-fill count in its low bits and a gains-taken flag in
        // 0x80000000. Self needs the count below 2; gains needs BowlCnt at 3 or more with the flag
        // clear. In the last case 0x80000000 reads as 0 fills, so self stays open.
        int32_t canSelf, canGains;
    } cases[] = {
        {"nothing done yet", 0, 0, 1, 0},
        {"self count at its limit", 0, 2, 0, 0},
        {"bowls at the limit", 3, 1, 0, 1},
        {"gains already taken", 3, 0x80000001u, 0, 0},
        {"gains bit does not count as fills", 1, 0x80000000u, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bowl->BowlCnt = c.bowls;
        SetBowlTask(c.taskVal);
        connection.sent.clear();
        EXPECT_EQ(bowl->CanBeSelfTBowl(), c.canSelf);
        EXPECT_EQ(bowl->CanBeTBowlGains(), c.canGains);
        EXPECT_EQ(bowl->ReqSelfTBowl(), c.canSelf);
        EXPECT_EQ(bowl->ReqTBowlGains(), c.canGains);
        std::vector<std::string> expected;
        if (c.canSelf)
            expected.push_back("ReqSTB");
        if (c.canGains)
            expected.push_back("ReqTBG");
        EXPECT_EQ(SentNames(), expected);
        // Both requests go out with no arguments.
        for (const auto& r : connection.sent)
            EXPECT_TRUE(r.args.empty());
    }
    // Flag plus 5 reads back as 5 fills, above the self limit of 2, since the getter does not
    // clamp.
    SetBowlTask(0x80000005u);
    EXPECT_EQ(bowl->GetSelfTBowlCnt(), 5);
    EXPECT_EQ(bowl->GetTBowlCntLmt(), 3);
    EXPECT_EQ(bowl->GetSelfTBowlCntLmt(), 2);
    EXPECT_EQ(bowl->GetTBowlGainsIB(), 500);
    // No avatar: level 0, so only the fixed part.
    EXPECT_EQ(bowl->GetTBowlToFrdGains(), 7);
}

TEST_F(TreasureBowlTest, MissingLimitMakesEveryCountReachIt)
{
    LoadCfg(-1, 5);
    // With the key left out the limit reads -1, so any bowl count, even 0, is at or past it: self
    // bowls are closed, gains open until the flag is set.
    EXPECT_EQ(bowl->GetTBowlCntLmt(), -1);
    EXPECT_EQ(bowl->CanBeSelfTBowl(), 0);
    EXPECT_EQ(bowl->CanBeTBowlGains(), 1);
    SetBowlTask(0x80000000u);
    EXPECT_EQ(bowl->CanBeTBowlGains(), 0);
}

TEST_F(TreasureBowlTest, CoolDownNeedsTheAvatarToCount)
{
    LoadCfg(3, 2);
    ClearRaised();
    bowl->RefSelfTBowlCDTime(0xfffffff0u);
    EXPECT_EQ(bowl->GetSelfBowlCD(), 1);
    // The player has no avatar in the world here, so the cool-down is not
    // consulted.
    EXPECT_EQ(bowl->CanBeSelfTBowl(), 1);
    bowl->RefSelfTBowlCDTime(0);
    EXPECT_EQ(bowl->GetSelfBowlCD(), 0);
    // The cool-down value is raised as an unsigned number, so 0xfffffff0 shows as 4294967280.
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.OnRefSelfTBowlCDTime 4294967280",
                                "OnPlayerEvent.OnRefSelfTBowlCDTime 0"}));
}

TEST_F(TreasureBowlTest, WithoutAnOwnerNothingIsSentOrCounted)
{
    LoadCfg(3, 2);
    SetBowlTask(1);
    bowl->BowlCnt = 3;
    bowl->Owner = 5;   // no player there
    EXPECT_EQ(bowl->GetSelfTBowlCnt(), 0);
    EXPECT_EQ(bowl->GetTBowlToFrdGains(), 0);
    EXPECT_EQ(bowl->CanBeTBowlGains(), 0);
    EXPECT_EQ(bowl->ReqTBowlGains(), 0);
    EXPECT_EQ(bowl->ReqTBowlFriend("Bob"), 0);
    // With the count back at 0 the self request would pass its limits; it still sends nothing
    // because the owner index has no player.
    bowl->BowlCnt = 0;
    EXPECT_EQ(bowl->ReqSelfTBowl(), 0);
    EXPECT_TRUE(connection.sent.empty());
}

TEST_F(TreasureBowlTest, DayChangeClearsTheFlagThenTheCount)
{
    SetBowlTask(0x80000005u);
    bowl->BowlCnt = 9;
    bowl->TBowlToFriends("Ann");
    bowl->AddTBowlRecord("Bob", kTime, 9);
    ClearRaised();
    // Judging by the event order, the day change first writes the task value with the gains flag
    // cleared (0x80000005 becomes 5), then writes 0, and raises each change as a task event pair
    // before OnClearTBInfoByDay. It empties the friend set but leaves the bowl count and the
    // records.
    bowl->CleanTBowlInfoByDay();
    EXPECT_TRUE(bowl->GetBowlFriends().empty());
    EXPECT_EQ(bowl->GetTBowlCnt(), 9);
    EXPECT_EQ(bowl->GetRecords().size(), 1u);
    EXPECT_EQ(me->GetTask().GetTaskVal(kTBowlTaskVal), 0);
    EXPECT_EQ(Raised(), (Events{"OnTaskEvent.OnTaskValChg 34 5", "OnPlayerEvent.OnTaskValChged 34 5",
                                "OnTaskEvent.OnTaskValChg 34 0", "OnPlayerEvent.OnTaskValChged 34 0",
                                "OnPlayerEvent.OnClearTBInfoByDay"}));
}

TEST_F(TreasureBowlTest, ScriptOperationsRaiseTheirEventsInOrder)
{
    struct Case {
        const char* what;
        void (*run)(SPlayerTreasureBowl&);
        Events events;
        int32_t bowls;
    } cases[] = {
        {"self success", [](SPlayerTreasureBowl& b) { b.OnSelfTBowlSucess(2, -3); },
         {"OnPlayerEvent.UpdateTBowlCnt 2", "OnPlayerEvent.OnSelfTBowlSucess -3"}, 2},
        {"gains success", [](SPlayerTreasureBowl& b) { b.OnTBowlGainsSucess(); },
         {"OnPlayerEvent.UpdateTBowlCnt 0", "OnPlayerEvent.OnTBowlGainsSucess"}, 0},
        {"friend served", [](SPlayerTreasureBowl& b) { b.TBowlToFriends("Ann"); },
         {"OnPlayerEvent.OnTBowlToFrdSucess Ann"}, 8},
        {"empty friend name", [](SPlayerTreasureBowl& b) { b.TBowlToFriends(""); }, {}, 8},
        {"friend's bowl", [](SPlayerTreasureBowl& b) { b.RefFrdTBowl("Ann", -1); },
         {"OnPlayerEvent.OnRefFrdTBowl Ann -1"}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts at 8 bowls; only the two success calls replace the count, with 2 and
        // 0.
        bowl->BowlCnt = 8;
        ClearRaised();
        c.run(*bowl);
        EXPECT_EQ(Raised(), c.events);
        EXPECT_EQ(bowl->GetTBowlCnt(), c.bowls);
    }
    // Friends served in the cases above are still marked, since the loop does not reset the set.
    EXPECT_EQ(bowl->IsTBowlFriend("Ann"), 1);
    EXPECT_EQ(bowl->IsTBowlFriend(""), 0);
}

TEST_F(TreasureBowlTest, ClearAndReentryEmptyTheBowl)
{
    bowl->TBowlToFriends("Ann");
    bowl->AddTBowlRecord("Bob", kTime, 4);
    bowl->RefSelfTBowlCDTime(1);
    // Clear empties friends and records and detaches the bowl (Owner -1); Init with index 0
    // attaches it again with a zero count and no cool-down.
    me->Clear();
    EXPECT_TRUE(bowl->GetBowlFriends().empty());
    EXPECT_TRUE(bowl->GetRecords().empty());
    EXPECT_EQ(bowl->Owner, -1);
    me->Init(0, 77, "Hero", nullptr);
    EXPECT_EQ(bowl->Owner, 0);
    EXPECT_EQ(bowl->GetTBowlCnt(), 0);
    EXPECT_EQ(bowl->GetSelfBowlCD(), 0);
    bowl->BeginTBowlIter();
    EXPECT_EQ(bowl->NextTBowlIter(), nullptr);
}

TEST_F(TreasureBowlTest, MessagesNeedThePlayerInTheGame)
{
    const Bytes m = LogMsg(1, {{"Ann", kTime}});
    me->Clear();
    // While the player is cleared, even a well-formed log message is refused.
    EXPECT_FALSE(STBowlOnMessage(m.data(), static_cast<uint32_t>(m.size())));
    const Bytes other{129, 5, 0, 0, 0, 0};
    me->Init(0, 77, "Hero", nullptr);
    // A second byte of 5 matches neither message kind built above, so it is refused even in game.
    EXPECT_FALSE(STBowlOnMessage(other.data(), static_cast<uint32_t>(other.size())));
    EXPECT_TRUE(STBowlOnMessage(m.data(), static_cast<uint32_t>(m.size())));
}

} // namespace
