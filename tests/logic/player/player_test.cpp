/*
 * Tests the local player by sending raw server messages through the player set's OnMessage and
 * checking two things: the Lua events logged, in order, and the player's fields afterwards. SetUp
 * builds the core, enters "Hero" and keeps the player in `me`, so every test starts from an
 * entered player with no events logged. Messages are byte vectors built by helpers that write
 * little-endian fields at fixed offsets. Some tests call player methods directly (OnLevelUp,
 * ShowBagNotice, Clear, Tick). The string table, the login journal and the test clock are shared
 * statics that the tests set before sending.
 */
#include "player/player.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/player_tables.h"
#include "player/player_set.h"
#include "tests/logic/player/player_test_util.h"

namespace {

using playertest::Bytes;
using playertest::Login;
using playertest::Strings;
using Events = std::vector<std::string>;

// The player in the game as "Hero".
class PlayerTest : public playertest::PlayerCore {
protected:
    void SetUp() override
    {
        // Builds the core and the player set; entering the game and reading the player depend on
        // this, so it must run first.
        PlayerCore::SetUp();
        // ASSERT inside SetUp stops the test at once, so no test body runs against a core whose
        // Init failed.
        ASSERT_EQ(initOk, 1);
        Enter();
        // Valid only after Enter, since the enter-game message is what creates the local player.
        me = SGetMe();
        // Today's sign-up is done, so the sign-up step of the tick stays
        // quiet in the tests of the player's own values.
        me->m_Signup.LastSignupTime = static_cast<int32_t>(SSvrUnixTimeStamp());
    }

    // A base-data message of `length` bytes.
    struct Base {
        // The defaults give the money and fatigue values that the first test expects in its
        // events; `a` and `b` land in BaseValueA and BaseValueB.
        int32_t a = 11, fatigue = 40, b = 22, newRole = 1, bag = 100, store = 200, bagBind = 30, storeBind = 40;
        int32_t ib = 500, bindIb = 60, flags2 = 0;
        uint64_t exp = 123456789012ull;
        uint8_t gm = 1, series = 0;
        uint16_t flags1 = 0x0a;
    };
    // Kind byte 5, then fields at fixed offsets; bytes 25..28 and 61 onward stay zero.
    static Bytes BaseData(const Base& v, uint32_t length = 66)
    {
        // The buffer has at least 66 bytes so that every store fits even when a shorter message is
        // asked for.
        Bytes m(length < 66 ? 66 : length, 0);
        m[0] = 5;
        StoreLe32(m.data() + 1, static_cast<uint32_t>(v.a));
        StoreLe64(m.data() + 5, v.exp);
        StoreLe32(m.data() + 13, static_cast<uint32_t>(v.fatigue));
        m[17] = v.gm;
        m[18] = v.series;
        StoreLe16(m.data() + 19, v.flags1);
        StoreLe32(m.data() + 21, static_cast<uint32_t>(v.flags2));
        StoreLe32(m.data() + 29, static_cast<uint32_t>(v.b));
        StoreLe32(m.data() + 33, static_cast<uint32_t>(v.newRole));
        StoreLe32(m.data() + 37, static_cast<uint32_t>(v.bag));
        StoreLe32(m.data() + 41, static_cast<uint32_t>(v.store));
        StoreLe32(m.data() + 45, static_cast<uint32_t>(v.bagBind));
        StoreLe32(m.data() + 49, static_cast<uint32_t>(v.storeBind));
        StoreLe32(m.data() + 53, static_cast<uint32_t>(v.ib));
        StoreLe32(m.data() + 57, static_cast<uint32_t>(v.bindIb));
        // Truncates for a shorter length (65 drops the last zero byte) or pads with zeros for a
        // longer one (80 adds 14).
        m.resize(length);
        return m;
    }

    // Level table of profession 0, series 0.
    void LoadLevels(const std::string& text)
    {
        static SPlayerLvCreator creator;
        // The installed reader goes into slot 0 of the level tables. The test fails here if the
        // text does not parse.
        ASSERT_TRUE(InstallTable(&SGetClientCfgList().m_playerLv[0], creator, text));
    }

    // Set in SetUp to the entered player; it stays null if SetUp fails before that point.
    SPlayer* me = nullptr;
};

TEST_F(PlayerTest, BaseDataOf65BytesIsIgnoredAndOf66Applied)
{
    Base v;
    // One byte short: nothing is raised and neither experience nor money changes.
    EXPECT_TRUE(SendAndLog(BaseData(v, 65)).empty());
    EXPECT_EQ(me->Exp, 0u);
    EXPECT_EQ(me->GetItemList().GetItemboxMoney(0), 0);

    // flags2 ends up in the new-role flags attribute. A nonzero value there makes the new-role
    // event the first event raised.
    v.flags2 = 3;
    const Events ev = SendAndLog(BaseData(v, 66));
    // The third money box is reported as 0 because the message carries no field for it.
    EXPECT_EQ(ev, (Events{"OnPlayerEvent.OnNewroleFlagChged", "OnItemEvent.MoneyChged 1 100",
                          "OnItemEvent.MoneyChged 2 200", "OnItemEvent.MoneyChged 3 0",
                          "OnItemEvent.BindMoneyChged 1 30", "OnItemEvent.BindMoneyChged 2 40",
                          "OnPlayerEvent.FatigueChged 40"}));
    EXPECT_EQ(me->BaseValueA, 11);
    EXPECT_EQ(me->BaseValueB, 22);
    EXPECT_EQ(me->Exp, 123456789012ull);
    EXPECT_EQ(me->GMFlag, 1);
    EXPECT_EQ(me->Attr[kAttrFlags], 0x0a);
    EXPECT_EQ(me->Attr[kAttrNewroleFlags], 3);
    EXPECT_EQ(me->NewRoleFlag, 1);
    EXPECT_EQ(me->GetIB(), 500);
    EXPECT_EQ(me->GetBindIB(), 60);
    // The available IB is IB plus bound IB: 500 + 60 = 560.
    EXPECT_EQ(me->GetAvalebleIB(), 560);
    EXPECT_EQ(me->GetTotalFatigue(), 40);

    // The same new-role flags again raise nothing for them.
    EXPECT_EQ(SendAndLog(BaseData(v, 80)).front(), "OnItemEvent.MoneyChged 1 100");
}

TEST_F(PlayerTest, MoneyIsClampedAndANegativeAmountKeepsThePreviousOne)
{
    Base v;
    // A first message sets the baseline, so a negative amount in the second message has earlier
    // values to keep.
    Send(BaseData(v));
    v.bag = 2100000000;
    v.store = -5;
    v.bagBind = -1;
    v.storeBind = 2000000001;
    const Events ev = SendAndLog(BaseData(v));
    // 2100000000 is above the cap and is reported as 2000000000. Likewise, 2000000001 in the bound
    // store becomes 2000000000.
    EXPECT_EQ(ev[0], "OnItemEvent.MoneyChged 1 2000000000");
    // The store's -5 is negative, so the earlier 200 is reported again; bagBind -1 keeps 30 in the
    // same way.
    EXPECT_EQ(ev[1], "OnItemEvent.MoneyChged 2 200");
    EXPECT_EQ(ev[3], "OnItemEvent.BindMoneyChged 1 30");
    EXPECT_EQ(ev[4], "OnItemEvent.BindMoneyChged 2 2000000000");
    EXPECT_EQ(me->GetItemList().GetItemboxMoney(0), 2000000000);
    EXPECT_EQ(me->GetItemList().GetItemboxMoney(1), 200);
    EXPECT_EQ(me->GetItemList().GetItemboxBindMoney(0), 30);
}

TEST_F(PlayerTest, ExperienceGainsAndLosses)
{
    Strings()[kStrExpGain] = "You gain %I64d experience";
    // More than 32 bits of gain: the text has all of it, the events the low
    // 32 bits.
    Events ev = SendAndLog(ExpMsg(0x100000005ull));
    // 0x100000005 is 4294967301. The text carries the whole value, while the events carry its low
    // 32 bits, which are 5.
    EXPECT_EQ(ev, (Events{"OnCombatEvent.Exp You gain 4294967301 experience 5", "OnPlayerEvent.ExpChged 5"}));
    // Less experience: a negative gain and no combat text.
    ev = SendAndLog(ExpMsg(0x100000005ull - 600));
    EXPECT_EQ(ev, Events{"OnPlayerEvent.ExpChged -600"});
    EXPECT_EQ(me->Exp, 0x100000005ull - 600);
    // A text that does not fit the gain is shown as it stands, never used
    // as a format.
    Strings()[kStrExpGain] = "bad %s%n";
    ev = SendAndLog(ExpMsg(me->Exp + 7));
    EXPECT_EQ(ev, (Events{"OnCombatEvent.Exp bad %s%n 7", "OnPlayerEvent.ExpChged 7"}));
    // No text: no combat event.
    Strings().clear();
    EXPECT_EQ(SendAndLog(ExpMsg(me->Exp + 1)), Events{"OnPlayerEvent.ExpChged 1"});
}

TEST_F(PlayerTest, FatigueMessage)
{
    // Kind 7 followed by fb ff ff ff, which reads little-endian as -5.
    EXPECT_EQ(SendAndLog(Short({7, 0xfb, 0xff, 0xff, 0xff})), Events{"OnPlayerEvent.FatigueChged -5"});
    EXPECT_EQ(me->m_Fatigue.Fatigue, -5);
    // The total reads 0 while the stored fatigue is -5.
    EXPECT_EQ(me->GetTotalFatigue(), 0);
    // Without an avatar there is no level, so no fatigue row.
    EXPECT_EQ(me->GetCurFatigueMax(), 0);
}

// Pray experience waits for the next energy change; two energy changes
// within 200 ms report it once.
TEST_F(PlayerTest, EnergyTwiceWithin200Ms)
{
    Strings()[kStrEnergyGain] = "Energy +%d";
    // The praying state is set first, so the experience gain that follows is held as pending
    // instead of being reported.
    Send(Attr(kAttrPrayState, 1));
    Send(ExpMsg(50));
    EXPECT_EQ(me->PendingPrayExp, 50);
    plat::AdvanceTestClock(100);
    // Only the first energy change reports the 50 pending experience together with the energy
    // text.
    EXPECT_EQ(SendAndLog(Attr(kAttrEnergy, 10)), (Events{"OnCombatEvent.Energy Energy +10 10",
                                                          "OnPlayerEvent.PrayExpChg 50",
                                                          "OnPlayerEvent.EnergyPChged 10"}));
    plat::AdvanceTestClock(50);
    // Fifty ms later the pending value reads 0, and the energy change is 4 - 10 = -6.
    EXPECT_EQ(SendAndLog(Attr(kAttrEnergy, 4)),
              (Events{"OnPlayerEvent.PrayExpChg 0", "OnPlayerEvent.EnergyPChged -6"}));
    // The tick has nothing left to report.
    plat::AdvanceTestClock(1000);
    // The comma expression clears the log, runs one tick and then reads the log, in that order.
    EXPECT_TRUE((ClearRaised(), me->Tick(), Raised()).empty());
}

TEST_F(PlayerTest, PendingPrayExperienceIsReportedByTheTickAfter200Ms)
{
    Send(Attr(kAttrPrayState, 1));
    Send(ExpMsg(50));
    ClearRaised();
    // At exactly 200 ms the tick is silent. Only at 201 ms does it report, so the wait must be
    // strictly longer than 200 ms.
    plat::AdvanceTestClock(200);
    me->Tick();
    EXPECT_TRUE(Raised().empty());
    plat::AdvanceTestClock(1);
    me->Tick();
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.PrayExpChg 50", "OnPlayerEvent.EnergyPChged 0"}));
    // Not praying: a gain leaves nothing pending.
    Send(Attr(kAttrPrayState, 0));
    Send(ExpMsg(80));
    EXPECT_EQ(me->PendingPrayExp, 0);
}

TEST_F(PlayerTest, BoundIbGainIsAnnouncedOnlyOnceSettledInTheGame)
{
    Strings() = {{kStrBindIbBefore, "You got "}, {kStrBindIbAfter, " bound IB"}};
    Login().settled = 0;
    // While not settled, the change raises only its event and no notice.
    EXPECT_EQ(SendAndLog(Attr(kAttrBindIB, 25)), Events{"OnPlayerEvent.OnBindIbChged"});
    Login().settled = 1;
    // Once settled, a rise from 25 to 50 is announced as a gain of 25, both as a runtime message
    // and as combat text.
    EXPECT_EQ(SendAndLog(Attr(kAttrBindIB, 50)),
              (Events{"OnPlayerEvent.OnBindIbChged", "OnPlayerEvent.RuntimeMessage You got 25 bound IB 2000 0",
                      "OnCombatEvent.BindIb You got 25 bound IB 25"}));
    // A drop from 50 to 10 raises only the change event.
    EXPECT_EQ(SendAndLog(Attr(kAttrBindIB, 10)), Events{"OnPlayerEvent.OnBindIbChged"});
}

TEST_F(PlayerTest, AttributeEvents)
{
    struct Case {
        int type;
        // For each attribute type, the event its change raises, if any.
        const char* event;   // null: none
    } cases[] = {
        {0, nullptr},           {1, nullptr},          {2, "OnNewroleFlagChged"}, {3, nullptr},
        {4, "ActivityChg"},     {5, "OnIbChged"},      {7, nullptr},              {9, "OnPrayStateChg"},
        {10, "OnOfflineItemChg"}, {11, "OnVoucherChged"}, {12, "VIPChged"},       {13, nullptr},
        {14, nullptr},          {15, "VIPGiftChged"},  {16, nullptr},             {17, "OnVipScoreChged"},
        {18, "OnPrayRankChged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const Events ev = SendAndLog(Attr(c.type, 1234));
        EXPECT_EQ(ev, c.event ? Events{std::string("OnPlayerEvent.") + c.event} : Events{});
        // The value is stored even for types that raise no event.
        EXPECT_EQ(me->GetAttr(c.type), 1234);
        // The same value again changes nothing.
        EXPECT_TRUE(SendAndLog(Attr(c.type, 1234)).empty());
    }
    // Type 19 and above are not attributes.
    for (int type : {19, 200, 255}) {
        // Types 19 and above leave GetAttr at 0 and raise nothing.
        EXPECT_TRUE(SendAndLog(Attr(type, 5)).empty());
        EXPECT_EQ(me->GetAttr(type), 0);
    }
}

TEST_F(PlayerTest, LevelUpRaisesTheAttributeChangesInOrder)
{
    LoadLevels(
        "lv_lv\tlv_exp_low\tlv_exp_high\tlv_lifeuplimit\tlv_manauplimit\tlv_exploderesist\tlv_explode\t"
        "lv_ministun\tlv_ministunresist\tlv_attack\tlv_defense\tlv_magattack\tlv_magdefense\t"
        "lv_weapn_energy_rec\tlv_tip\r\n"
        "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t-\r\n"
        "1\t10\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t\r\n"
        "2\t20\t0\t100\t50\t8\t10\t12\t14\t5\t20\t0\t26\t28\tWelcome to level 2\r\n");
    // The core's count goes up once per OnLevelUp call, whether or not that level has a row.
    const int32_t counter = core->GetLevelChangeCount();
    ClearRaised();
    me->OnLevelUp(2);
    // Each nonzero column of the level-2 row is reported in this fixed attribute order. The attack
    // value 5 appears under both 16 and 18, and the zero magic attack raises no event.
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.RuntimeMessage Welcome to level 2 2000 0", "OnPlayerEvent.LevelUp",
                                "OnPlayerEvent.BeginLvUpTrigger", "OnPlayerEvent.AttrChged 4 100",
                                "OnPlayerEvent.AttrChged 6 50", "OnPlayerEvent.AttrChged 12 12",
                                "OnPlayerEvent.AttrChged 14 14", "OnPlayerEvent.AttrChged 10 10",
                                "OnPlayerEvent.AttrChged 8 8", "OnPlayerEvent.AttrChged 16 5",
                                "OnPlayerEvent.AttrChged 18 5", "OnPlayerEvent.AttrChged 20 20",
                                "OnPlayerEvent.AttrChged 26 26", "OnPlayerEvent.AttrChged 28 28",
                                "OnPlayerEvent.EndLvUpTrigger"}));
    EXPECT_EQ(core->GetLevelChangeCount(), counter + 1);

    // Level 1 has only zeros and no tip; level 3 has no row; another series
    // has no table.
    const Events bare{"OnPlayerEvent.LevelUp", "OnPlayerEvent.BeginLvUpTrigger", "OnPlayerEvent.EndLvUpTrigger"};
    for (int level : {1, 3}) {
        ClearRaised();
        me->OnLevelUp(level);
        EXPECT_EQ(Raised(), bare) << level;
    }
    // Series 1 has no table loaded, so the same level raises only the bare events.
    me->Attr[kAttrSeries] = 1;
    ClearRaised();
    me->OnLevelUp(2);
    EXPECT_EQ(Raised(), bare);
    // Four calls (level 2, 1, 3, then 2 again in series 1) add four.
    EXPECT_EQ(core->GetLevelChangeCount(), counter + 4);
}

TEST_F(PlayerTest, BagNoticeAlternates)
{
    Strings() = {{kStrBagFull, "Bag full"}, {kStrBagFree, "Bag has room"}};
    // No avatar: no notice at all.
    me->UpdateSpaceNotice(3);
    EXPECT_TRUE(Raised().empty());
    const struct {
        int counter;
        const char* notice;
    } steps[] = {{0, nullptr}, {2, "Bag full"}, {5, nullptr}, {0, "Bag has room"}, {-1, nullptr}, {1, "Bag full"}};
    for (const auto& s : steps) {
        ClearRaised();
        me->ShowBagNotice(s.counter);
        EXPECT_EQ(Raised(), s.notice ? Events{std::string("OnPlayerEvent.RuntimeMessage ") + s.notice + " 2000 0"}
                                     : Events{})
            << s.counter;
    }
}

TEST_F(PlayerTest, ClearEmptiesThePlayer)
{
    Send(BaseData(Base{}));
    // A nonempty Points entry lets the later check prove that Clear empties it.
    me->Points[1] = 2;
    me->Clear();
    EXPECT_EQ(me->Id, 0u);
    EXPECT_EQ(me->Index, -1);
    EXPECT_EQ(me->GetItemList().GetOwner(), -1);
    EXPECT_EQ(me->GetItemList().GetItemboxMoney(0), 0);
    EXPECT_TRUE(me->Points.empty());
    EXPECT_EQ(me->m_Movie.Playing, 1);
    // After Clear the player set no longer returns a local player.
    EXPECT_EQ(SGetMe(), nullptr);
}

// Every member forgets its owner with the player, also those whose own
// release keeps it.
TEST_F(PlayerTest, ClearLeavesNoMemberWithAnOwner)
{
    const struct {
        const char* member;
        int32_t (*owner)(SPlayer&);
    } members[] = {
        {"item list", [](SPlayer& p) { return p.GetItemList().GetOwner(); }},
        {"shop", [](SPlayer& p) { return p.m_BuySell.GetOwner(); }},
        {"trade", [](SPlayer& p) { return p.m_Trade.GetOwner(); }},
        {"pets", [](SPlayer& p) { return p.GetCreatureList().ownerIndex; }},
        {"pet mixing", [](SPlayer& p) { return p.GetCreatureList().GetCreatureMix().ownerIndex; }},
        {"pet activity", [](SPlayer& p) { return p.GetCreatureList().GetActivity().ownerIndex; }},
        {"pet view", [](SPlayer& p) { return p.GetCreatureViewer().ownerIndex; }},
        {"powers", [](SPlayer& p) { return p.GetPowerList().GetOwner(); }},
        {"power view", [](SPlayer& p) { return p.GetPowerViewer().GetOwner(); }},
        {"talents", [](SPlayer& p) { return p.GetTalent().PlayerIndex(); }},
        {"league", [](SPlayer& p) { return p.GetLeague().GetSlot(); }},
        {"titles", [](SPlayer& p) { return p.m_Title.Owner; }},
        {"welfare house", [](SPlayer& p) { return p.GetWelfareHouse().GetOwner(); }},
        {"instance choice", [](SPlayer& p) { return p.GetInstanceChoicer().Owner; }},
    };
    // Every owner is checked to be 0 before Clear, so a -1 afterwards shows that Clear reset it.
    for (const auto& m : members)
        ASSERT_EQ(m.owner(*me), 0) << m.member;
    me->Clear();
    for (const auto& m : members)
        EXPECT_EQ(m.owner(*me), -1) << m.member;
}

// Level, profession and sex all read 0 while there is no avatar.
TEST_F(PlayerTest, AvatarValuesAreZeroWithoutAnAvatar)
{
    EXPECT_EQ(me->GetLevel(), 0);
    EXPECT_EQ(me->GetProf(), 0);
    EXPECT_EQ(me->GetSex(), 0);
    // IB and bound IB add as 32-bit integers.
    Send(Attr(kAttrIB, INT32_MAX));
    Send(Attr(kAttrBindIB, 2));
    // INT32_MAX + 2 wraps around to INT32_MIN + 1.
    EXPECT_EQ(me->GetAvalebleIB(), INT32_MIN + 1);
}

} // namespace
