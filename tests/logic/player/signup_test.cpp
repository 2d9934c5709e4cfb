// Daily sign-up and member gifts: the month's data message, the sign-up day
// in local time, the tick's reminder and events, the member-gift clocks.
#include <optional>
#include <cstdlib>
#include <ctime>
#include <map>

#include "tests/support/test_support.h"
#include "config/activity_tables.h"
#include "player/signup.h"
#include "tests/logic/player/player_feature_util.h"
#include "tests/logic/player/player_test_util.h"
#include "tests/logic/player/desc_item_world.h"

namespace {

using playertest::Bytes;
using Events = std::vector<std::string>;

// 2023-11-15 00:00:00 in a zone five hours behind UTC ("EST5"): a local
// midnight that is no UTC midnight.
constexpr uint32_t kLocalMidnight = 1700024400;

uint32_t g_svr = 0, g_stamp = 0;

class FakeHost final : public ISignupHost {
public:
    std::map<int32_t, int32_t> categories;
    std::vector<std::string> reminders;
    int32_t coolDown = -1;
    int32_t HasItemOfCategory(int32_t c) override { return categories.count(c) ? categories[c] : 0; }
    void SetReminder(int32_t icon, bool add, int32_t arg) override
    {
        reminders.push_back((add ? "add " : "remove ") + std::to_string(icon) + (add ? " " + std::to_string(arg) : ""));
    }
    int32_t GetMemberGiftCoolDown() override { return coolDown; }
};

class SignupTest : public playertest::PlayerCore {
protected:
    // The tests read local times in a zone of their own; the previous one comes back.
    std::optional<zktest::ScopedTimeZone> tz;

    void SetUp() override
    {
        tz.emplace("EST5");
        PlayerCore::SetUp();
        ASSERT_EQ(initOk, 1);
        Enter();
        SClientCoreHooks hooks;
        hooks.stringResText = playertest::StringText;
        hooks.serverTime = [](uint32_t* unixTime, uint32_t* stampMs) {
            *unixTime = g_svr;
            *stampMs = g_stamp;
            return true;
        };
        SSetClientCoreHooks(hooks);
        SetServerTime(kLocalMidnight - 1);
        SSetSignupHost(&host);
        su = &SGetMe()->m_Signup;
    }
    void TearDown() override
    {
        SSetSignupHost(nullptr);
        PlayerCore::TearDown();
        tz.reset();
    }
    static void SetServerTime(uint32_t t)
    {
        g_svr = t;
        g_stamp = plat::TickCount();
    }
    static Bytes Data(int32_t month, bool setsCount, bool success, std::vector<int32_t> times)
    {
        Bytes m(8 + 4 * times.size(), 0);
        m[0] = 137;
        StoreLe32(m.data() + 2, static_cast<uint32_t>(month));
        m[6] = setsCount ? 1 : 0;
        m[7] = success ? 1 : 0;
        for (size_t i = 0; i < times.size(); ++i)
            StoreLe32(m.data() + 8 + 4 * i, static_cast<uint32_t>(times[i]));
        return m;
    }
    Events Apply(const Bytes& m)
    {
        ClearRaised();
        SApplySignupMsg(m.data(), static_cast<uint32_t>(m.size()));
        return Raised();
    }
    FakeHost host;
    SPlayerSigngup* su = nullptr;
};

TEST_F(SignupTest, DataMessageFillsTheMonth)
{
    const int32_t day = static_cast<int32_t>(kLocalMidnight - 7200);
    // Signed up today: the day is closed, no OnSignupAve.
    EXPECT_EQ(Apply(Data(11, true, false, {day - 86400, day})), (Events{"OnPlayerEvent.OnSignupMonthData 11"}));
    EXPECT_EQ(su->DataMonth, 11);
    EXPECT_EQ(su->GetSignupDateCnt(), 2);
    EXPECT_EQ(su->GetSignupDate(1), day);
    EXPECT_EQ(su->GetSignupDate(2), 0);
    EXPECT_EQ(su->GetSignupDate(-1), 0);
    EXPECT_EQ(su->GetAccSignupTimes(), 2);
    EXPECT_EQ(su->LastSignupTime, day);
    EXPECT_EQ(su->CanSignup(), 0);
    EXPECT_EQ(su->IsSignup(), 1);

    // A success message raises OnSignupSuc before the month event.
    EXPECT_EQ(Apply(Data(11, true, true, {day})),
              (Events{"OnPlayerEvent.OnSignupSuc", "OnPlayerEvent.OnSignupMonthData 11"}));

    // A first time of 0 empties the list; the count follows, the last
    // sign-up stays.
    EXPECT_EQ(Apply(Data(10, true, false, {0, day})), (Events{"OnPlayerEvent.OnSignupMonthData 10"}));
    EXPECT_EQ(su->GetSignupDateCnt(), 0);
    EXPECT_EQ(su->SignupCount, 0);
    EXPECT_EQ(su->LastSignupTime, day);

    // Without byte 6 the count and the last sign-up are left alone.
    Apply(Data(9, false, false, {5, 6, 7}));
    EXPECT_EQ(su->GetSignupDateCnt(), 3);
    EXPECT_EQ(su->SignupCount, 0);
}

TEST_F(SignupTest, DataMessageLengths)
{
    struct Case {
        const char* what;
        size_t times;
        int cut;
        int expected;   // entries; -1: ignored
    };
    const Case cases[] = {
        {"no times", 0, 0, 0},
        {"header one byte short", 0, 1, -1},
        {"three times", 3, 0, 3},
        {"last time one byte short", 3, 1, 2},
        {"32 times keep 31", 32, 0, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        su->SignupTimes.assign(4, 9);
        su->DataMonth = 0;
        std::vector<int32_t> times;
        for (size_t i = 0; i < c.times; ++i)
            times.push_back(static_cast<int32_t>(1000 + i));
        Bytes m = Data(3, true, false, times);
        m.resize(m.size() - static_cast<size_t>(c.cut));
        const Events ev = Apply(m);
        EXPECT_EQ(su->GetSignupDateCnt(), c.expected < 0 ? 4 : c.expected);
        EXPECT_EQ(su->DataMonth, c.expected < 0 ? 0 : 3);
        EXPECT_EQ(ev.empty(), c.expected < 0);
    }
}

// The sign-up day is the local calendar day of the server time: it opens at
// local midnight, not at UTC midnight.
TEST_F(SignupTest, TheDayOpensAtLocalMidnight)
{
    su->LastSignupTime = static_cast<int32_t>(kLocalMidnight - 3600);
    EXPECT_EQ(su->CanSignup(), 0);
    plat::AdvanceTestClock(1000);
    EXPECT_EQ(SPlayerSigngup::GetTime(), kLocalMidnight);
    EXPECT_EQ(su->CanSignup(), 1);
    su->LastSignupTime = 0;
    EXPECT_EQ(su->CanSignup(), 1);
}

TEST_F(SignupTest, TickRaisesAveEachSecondButAddsTheReminderOnce)
{
    su->LastSignupTime = static_cast<int32_t>(kLocalMidnight - 3600);
    ClearRaised();
    su->Tick();
    EXPECT_TRUE(Raised().empty());
    EXPECT_TRUE(host.reminders.empty());
    for (int i = 0; i < 3; ++i) {
        plat::AdvanceTestClock(1000);
        ClearRaised();
        su->Tick();
        EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.OnSignupAve"}));
    }
    EXPECT_EQ(host.reminders, (std::vector<std::string>{"add 2 -1"}));
    // Signed up: the reminder goes.
    su->LastSignupTime = static_cast<int32_t>(SPlayerSigngup::GetTime());
    ClearRaised();
    su->Tick();
    EXPECT_TRUE(Raised().empty());
    EXPECT_EQ(host.reminders, (std::vector<std::string>{"add 2 -1", "remove 2"}));
}

TEST_F(SignupTest, RequestsAndTheirConditions)
{
    playertest::RequestLog log;
    log.Install();
    su->DataMonth = 5;
    EXPECT_EQ(su->ReqSignupData(0), 0);
    EXPECT_EQ(su->ReqSignupData(13), 0);
    EXPECT_EQ(su->ReqSignupData(5), 0);
    EXPECT_EQ(su->ReqSignupData(6), 1);
    su->LastSignupTime = static_cast<int32_t>(SPlayerSigngup::GetTime());
    EXPECT_EQ(su->ReqSignup(), 0);
    su->LastSignupTime = 0;
    EXPECT_EQ(su->ReqSignup(), 1);
    ASSERT_EQ(log.Names(), "ReqSignData;ReqSignup");
    EXPECT_EQ(log.Args(0), playertest::TaggedInt('u', 6));
    EXPECT_EQ(log.Args(1), "");
}

// The cool-down check runs on the player's own clock, the tick's ready check
// on the server time; the two may differ.
TEST_F(SignupTest, MemberGiftClocks)
{
    host.coolDown = 600;
    host.categories[13] = 1;   // a level-1 card
    host.categories[12] = 1;
    EXPECT_EQ(su->GetMemberLevel(), 1);
    const uint32_t local = static_cast<uint32_t>(plat::UnixTime());
    SGetMe()->GetTask().SetTaskVal(static_cast<int32_t>(local - 100), 42);   // level 1 collected 100 s ago locally

    EXPECT_EQ(su->IsGainsCoolDown(1), 1);
    EXPECT_EQ(su->CanReceive(1, 1), 0);
    EXPECT_EQ(su->IsGainsCoolDown(0), 0);   // never collected
    EXPECT_EQ(su->CanReceive(0, 0), 0);     // not the member level
    EXPECT_EQ(su->IsGainsCoolDown(3), 1);
    EXPECT_EQ(su->IsGainsCoolDown(-1), 1);
    EXPECT_EQ(su->CanReceive(3, 0), 0);
    EXPECT_EQ(su->GetGainsCoolDownTime(3), 0u);

    // The server clock is far ahead: the tick sees the gift ready.
    SetServerTime(local + 1000);
    EXPECT_EQ(su->GetGainsCoolDownTime(1), 1100u);
    ClearRaised();
    su->LastSignupTime = static_cast<int32_t>(SPlayerSigngup::GetTime());
    su->Tick();
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.OnNotifyMemGift"}));
    ClearRaised();
    su->Tick();
    EXPECT_TRUE(Raised().empty());

    // The local clock passes the cool-down: the gift can be collected.
    plat::SetTestClock(plat::TickCount(), local + 500);
    EXPECT_EQ(su->IsGainsCoolDown(1), 0);
    EXPECT_EQ(su->CanReceive(1, 0), 1);
    playertest::RequestLog log;
    log.Install();
    EXPECT_EQ(su->ReqReceive(1), 1);
    EXPECT_EQ(su->ReqReceive(3), 0);
    EXPECT_EQ(log.Names(), "ReqReceive");
    EXPECT_EQ(log.Args(0), playertest::TaggedInt('i', 1));

    // Without a cool-down setting the gift is held back.
    host.coolDown = 0;
    EXPECT_EQ(su->IsGainsCoolDown(1), 1);
}

// A collection stamp near the top of the 32-bit range never wraps into the
// past: the gift is not reported ready.
TEST_F(SignupTest, StampNearTheTopDoesNotWrap)
{
    host.coolDown = 600;
    SGetMe()->GetTask().SetTaskVal(static_cast<int32_t>(0xFFFFFF00u), 41);
    SetServerTime(1000);
    su->LastSignupTime = static_cast<int32_t>(SPlayerSigngup::GetTime());
    ClearRaised();
    su->Tick();
    EXPECT_TRUE(Raised().empty());
    plat::SetTestClock(plat::TickCount(), 1000);
    EXPECT_EQ(su->IsGainsCoolDown(0), 1);
}

TEST_F(SignupTest, RewardRows)
{
    ASSERT_TRUE(InstallTable(&SGetClientCfgList().m_fixed[SCfgSlotOf("sign_in_rule")], gSignupRuleSetCreator,
                             cfgtest::TabText(gSignupRuleSetCreator,
                                              {{{0, "1"}, {1, "5"}, {2, "1,2,3,4"}, {4, "7,8"}, {9, "3"}, {11, "0"}},
                                               {{0, "2"}, {1, "10"}}})));
    EXPECT_EQ(su->GetAccGiftCnt(), 2);
    EXPECT_EQ(su->GetAccGiftCond(0), 5);
    EXPECT_EQ(su->GetAccGiftCond(2), -1);
    EXPECT_EQ(su->GetAccGiftCond(-1), -1);
    su->SignupCount = 5;
    EXPECT_EQ(su->IsGifted(0), 1);
    EXPECT_EQ(su->IsGifted(1), 0);
    EXPECT_EQ(su->IsGifted(7), 1);

    SSignupGiftItem item;
    EXPECT_FALSE(su->GetAccGiftItem(0, 0, &item));   // not read yet
    EXPECT_EQ(su->GetAccGiftCondItemCnt(0), 2);
    ASSERT_TRUE(su->GetAccGiftItem(0, 0, &item));
    EXPECT_EQ(item.Key, (std::array<int32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(item.Count, 3);
    ASSERT_TRUE(su->GetAccGiftItem(0, 1, &item));
    EXPECT_EQ(item.Key, (std::array<int32_t, 4>{7, 8, 0, 0}));
    EXPECT_EQ(item.Count, 1);   // a count cell of 0
    EXPECT_FALSE(su->GetAccGiftItem(0, 2, &item));
    EXPECT_FALSE(su->GetAccGiftItem(0, -1, &item));
    EXPECT_EQ(su->GetAccGiftCondItemCnt(1), 0);
    EXPECT_EQ(su->GetAccGiftCondItemCnt(5), 0);
    EXPECT_EQ(su->GetAccGiftCondItemCnt(-1), 0);

    // As description items, with the same counts.
    playertest::DescItemWorld items;
    SSetPlayerFeatureWorld(&items);
    EXPECT_NE(su->GetAccGiftItem(0, 1), nullptr);
    EXPECT_EQ(su->GetAccGiftItem(0, 2), nullptr);
    EXPECT_EQ(su->GetAccGiftItem(1, 0), nullptr);
    SSetPlayerFeatureWorld(nullptr);
    EXPECT_EQ(items.calls, std::vector<std::string>{"DescItem 7,8,0,0 1 0"});
}

// The member card shown is one of the highest member level held.
TEST_F(SignupTest, MemberCardItemOfTheHighestLevel)
{
    playertest::DescItemWorld items;
    SSetPlayerFeatureWorld(&items);
    EXPECT_EQ(su->GetCurMemberLevelItem(), nullptr);   // no card at all
    host.categories = {{12, 1}, {13, 1}};
    EXPECT_NE(su->GetCurMemberLevelItem(), nullptr);
    host.categories[14] = 1;
    su->GetCurMemberLevelItem();
    SSetPlayerFeatureWorld(nullptr);
    EXPECT_EQ(items.calls, (std::vector<std::string>{"Longest 13", "Longest 14"}));
}

} // namespace
