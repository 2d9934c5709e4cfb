// Prayer: the prayable-skill message, the rates and the checks before each
// pray request.
#include "tests/logic/player/feature_test_util.h"

namespace {

using namespace playertest;

Bytes SkillList(int kind, int32_t count, const std::vector<std::pair<int, int>>& records, size_t extra = 0)
{
    Bytes m(7, 0);
    m[0] = 21;
    StoreLe16(m.data() + 1, static_cast<uint16_t>(kind));
    StoreLe32(m.data() + 3, static_cast<uint32_t>(count));
    for (const auto& [group, id] : records) {
        m.push_back(static_cast<uint8_t>(group));
        m.push_back(static_cast<uint8_t>(group >> 8));
        m.push_back(static_cast<uint8_t>(id));
        m.push_back(static_cast<uint8_t>(id >> 8));
    }
    m.resize(m.size() + extra, 0);
    return m;
}

const char* kPrayCfg = "[PlayerCommonVar]\r\nplayer_pray_baseinterval=60\r\nplayer_twin_pray_p=150\r\n"
                       "player_pray_energy_maxlimit_c=2\r\nplayer_pray_energy_maxlimit_base=10\r\n"
                       "player_pray_energy_price=100\r\nplayer_twin_pray_dist=30\r\n"
                       "[PlayerOfflineBack]\r\noffback_multiple_expcfg0=20\r\noffback_multiple_expcfg1=250\r\n";

class Prayer : public FeatureCore {
protected:
    void SetUp() override
    {
        FeatureCore::SetUp();
        Enter();
        me = SGetMe();
        UsePlayerCfg(kPrayCfg);
    }
    SPrayer& prayer() { return me->GetPrayer(); }
    SPlayer* me = nullptr;
};

// Message 21 against its length: a rejected count leaves the lists empty,
// never reads past the message, and a wrapped 32-bit product is no escape.
TEST_F(Prayer, PrayableSkillMessageCountsAgainstTheBytes)
{
    struct Case {
        const char* what;
        Bytes msg;
        std::vector<int> prayable;   // skill ids that end up prayable
    };
    const Case cases[] = {
        {"exact", SkillList(1, 2, {{1, 10}, {2, 20}}), {10, 20}},
        {"trailing bytes ignored", SkillList(1, 1, {{1, 10}}, 3), {10}},
        {"count 2 with 4 bytes", SkillList(1, 2, {{1, 10}}), {}},
        {"one byte short", [] { Bytes m = SkillList(1, 2, {{1, 10}, {2, 20}}); m.pop_back(); return m; }(), {}},
        {"count wrapping 4 x count to 4", SkillList(1, 0x40000001, {{1, 10}}), {}},
        {"near 2^31", SkillList(1, 0x7FFFFFFF, {{1, 10}}), {}},
        {"negative", SkillList(1, -1, {{1, 10}}), {}},
        {"count 0", SkillList(1, 0, {}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Send(SkillList(1, 1, {{3, 99}}));
        ASSERT_EQ(1, prayer().IsSkillCanPray(99));
        Send(c.msg);
        EXPECT_EQ(0, prayer().IsSkillCanPray(99));
        size_t total = 0;
        for (const auto& [g, s] : prayer().PrayableSkills)
            total += s.size();
        EXPECT_EQ(c.prayable.size(), total);
        for (int id : c.prayable)
            EXPECT_EQ(1, prayer().IsSkillCanPray(id));
    }
}

TEST_F(Prayer, IgnoredSkillMessagesKeepTheLists)
{
    Send(SkillList(1, 1, {{3, 99}}));
    Send(SkillList(2, 1, {{1, 10}}));       // another list kind
    Send(Short({21, 1, 0, 0, 0, 0}));      // shorter than the header
    EXPECT_EQ(1, prayer().IsSkillCanPray(99));
    EXPECT_EQ(0, prayer().IsSkillCanPray(10));
}

TEST_F(Prayer, ChangingOneSkillUsesItsGroupAndInsertsOnce)
{
    world.skillGroups[7] = 0x105;   // the group is the low byte
    prayer().ChgSkillPrayable(7, 1);
    prayer().ChgSkillPrayable(7, 1);
    ASSERT_EQ(1u, prayer().PrayableSkills.count(5));
    EXPECT_EQ(1u, prayer().PrayableSkills[5].size());
    prayer().ChgSkillPrayable(7, 0);
    EXPECT_EQ(0, prayer().IsSkillCanPray(7));
    // Ids no set can hold are neither added nor found.
    prayer().ChgSkillPrayable(70000, 1);
    prayer().ChgSkillPrayable(-1, 1);
    EXPECT_EQ(0, prayer().IsSkillCanPray(70000));
    EXPECT_EQ(0, prayer().IsSkillCanPray(-1));
}

TEST_F(Prayer, RatesFromTheLevelRowAndTheTwinPercentage)
{
    world.level = 2;
    // 1,000 per hour is not a whole per-second rate; 1 per second is 3,600.
    UseLevelTable({{{"lv_exp_low", "10"}, {"lv_exp_high", "0"}},
                   {{"lv_exp_low", "20"}, {"lv_exp_high", "0"}, {"lv_exp_pray_rate", "1"}, {"lv_energy_pray_rate", "2"}}});
    EXPECT_EQ(3600, prayer().GetSinglePrayExpSpeed(*me));
    EXPECT_EQ(7200, prayer().GetSinglePrayEnergyPSpeed(*me));
    EXPECT_EQ(5400, prayer().GetTwinPrayExpSpeed(*me));
    EXPECT_EQ(10800, prayer().GetTwinPrayEnergyPSpeed(*me));

    // A rate whose hourly value leaves 32 bits stays at the int32 bound.
    UseLevelTable({{{"lv_exp_low", "10"}, {"lv_exp_high", "0"}},
                   {{"lv_exp_low", "20"}, {"lv_exp_high", "0"}, {"lv_exp_pray_rate", "2000000000"}}});
    EXPECT_EQ(INT32_MAX, prayer().GetSinglePrayExpSpeed(*me));
    EXPECT_EQ(INT32_MAX, prayer().GetTwinPrayExpSpeed(*me));

    UsePlayerCfg("[PlayerCommonVar]\r\nplayer_pray_baseinterval=0\r\nplayer_twin_pray_p=150\r\n");
    EXPECT_EQ(0, prayer().GetSinglePrayExpSpeed(*me));
    EXPECT_EQ(0, prayer().GetTwinPrayExpSpeed(*me));
}

TEST_F(Prayer, OfflineExperienceCost)
{
    struct Case {
        int32_t seconds, type, cost;
    } const cases[] = {
        {1800, 1, 1},          // one hour at least, 20/100 rounds to 0, raised to 1
        {0, 1, 0},       {-5, 2, 0},
        {36000, 1, 2},         // 10 h x 20 %
        {7200, 2, 5},          // 2 h x 250 %
        {7200, 3, 1},          // another type
        {INT32_MAX, 2, 1491307},   // 596,523 h x 250 %
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.cost, SPrayer::CalcGainOfflineExpCostIB(c.seconds, c.type)) << c.seconds << " " << c.type;
}

TEST_F(Prayer, EnergyLimitAndBuying)
{
    world.level = 3;
    world.friendOne = 5;
    EXPECT_EQ(2 * (5 + 10) * 3, SPrayer::GetEnergyPLimit());
    world.avatar = false;
    EXPECT_EQ(0, SPrayer::GetEnergyPLimit());
    world.avatar = true;

    me->GetItemList().SetMoney(1000, 0, 0);
    me->Attr[kAttrEnergy] = 89;
    prayer().ReqBuyEnergyPoint(*me, 10);          // 1,000 money: just enough
    prayer().ReqBuyEnergyPoint(*me, 11);          // not enough money
    prayer().ReqBuyEnergyPoint(*me, 0);           // costs nothing
    prayer().ReqBuyEnergyPoint(*me, -3);
    // n x price beyond 32 bits wraps to a small positive cost in 32-bit
    // arithmetic; it must read as unaffordable.
    prayer().ReqBuyEnergyPoint(*me, 42949673);
    ASSERT_EQ(std::vector<std::string>{"PrayBuy"}, TakeRequests());
    EXPECT_EQ(Expected("PrayBuy", {10}), sentFrames[0]);

    me->Attr[kAttrEnergy] = 90;                   // at the limit
    prayer().ReqBuyEnergyPoint(*me, 1);
    EXPECT_TRUE(TakeRequests().empty());

    // Huge factors keep the limit at the int32 bound instead of wrapping.
    UsePlayerCfg("[PlayerCommonVar]\r\nplayer_pray_energy_maxlimit_c=2000000000\r\n"
                 "player_pray_energy_maxlimit_base=2000000000\r\n");
    EXPECT_EQ(INT32_MAX, SPrayer::GetEnergyPLimit());
}

TEST_F(Prayer, PrayChecksBeforeEachRequest)
{
    Strings()[kStrCannotPray] = "not yet";
    me->Attr[kAttrFlags] = 1 << 3;
    prayer().ReqSinglePray(me);
    EXPECT_EQ(std::vector<std::string>{"SiPray"}, TakeRequests());

    struct Case {
        const char* what;
        bool avatar;
        int32_t praying, permission, flags;
        bool notice;
    } const refused[] = {
        {"no avatar", false, 0, 1, 8, false},
        {"already praying", true, 1, 1, 8, false},
        {"no act permission", true, 0, 0, 8, false},
        {"no pray flag", true, 0, 1, 0, true},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        world.avatar = c.avatar;
        me->Attr[kAttrPrayState] = c.praying;
        world.actPermission = c.permission;
        me->Attr[kAttrFlags] = c.flags;
        prayer().ReqSinglePray(me);
        EXPECT_TRUE(TakeRequests().empty());
    }
    prayer().ReqSinglePray(nullptr);
    EXPECT_TRUE(TakeRequests().empty());
}

TEST_F(Prayer, TwinPrayWalksWhenTooFar)
{
    me->Attr[kAttrFlags] = 1 << 3;
    world.partnerNpc = 4;
    world.distSq = 31 * 31;
    prayer().ReqTwinPray(me, 555);
    EXPECT_TRUE(TakeRequests().empty());
    EXPECT_EQ(std::vector<std::string>{"GotoPlayer 555"}, world.calls);

    world.distSq = 30 * 30;   // exactly at the distance
    prayer().ReqTwinPray(me, 555);
    ASSERT_EQ(std::vector<std::string>{"TwiPray"}, TakeRequests());
    SRpcMsg expected;
    expected.Begin("TwiPray");
    expected.Args().PutUInt(555);
    EXPECT_EQ(Bytes(expected.Data(), expected.Data() + expected.Length()), sentFrames[0]);

    world.partnerNpc = -1;    // not in view
    prayer().ReqTwinPray(me, 555);
    world.partnerNpc = 4;
    world.inMap = false;
    prayer().ReqTwinPray(me, 555);
    EXPECT_TRUE(TakeRequests().empty());
    EXPECT_EQ(1u, world.calls.size());
}

TEST_F(Prayer, PlainRequests)
{
    prayer().ReqApplyOfflinePray();
    prayer().ReqGainOfflineExp(me, 2);
    prayer().ReqGainOfflineExp(nullptr, 2);
    prayer().ResetOfflinePrayItem(1);
    EXPECT_EQ((std::vector<std::string>{"OfflinePray", "GainOfflineExp", "OflSet"}), TakeRequests());
    EXPECT_EQ(Expected("GainOfflineExp", {2}), sentFrames[1]);
    EXPECT_EQ(Expected("OflSet", {1}), sentFrames[2]);
}

// Offline-pray item n is the item text "item_pray_n" with the number of such
// items in the bag; its template's column 130 is the percentage of the
// single rates it gives.
TEST_F(Prayer, OfflinePrayItemsAndTheirRates)
{
    world.level = 2;
    UseLevelTable({{{"lv_exp_low", "10"}, {"lv_exp_high", "0"}},
                   {{"lv_exp_low", "20"}, {"lv_exp_high", "0"}, {"lv_exp_pray_rate", "1"}, {"lv_energy_pray_rate", "2"}}});
    world.itemCfg["PrayItems/item_pray_0"] = "4,1,1,1";
    world.itemCfg["PrayItems/item_pray_1"] = "4,1,2,1";    // no such item
    world.itemCfg["PrayItems/item_pray_2"] = "4,1";        // not an item text
    world.items[{4, 1, 1, 1}] = 50;
    world.bag[{4, 1, 1, 0}] = 3;
    world.unexpired[{4, 1, 1, 1}] = 2;
    world.unexpired[{4, 1, 2, 1}] = 6;

    ASSERT_NE(nullptr, SPrayer::GetOfflinePrayItem(0));
    EXPECT_EQ(std::vector<std::string>{"DescItem 4,1,1,1 3 0"}, world.calls);
    struct Case {
        int32_t n, exp, energy, held;
    } const cases[] = {
        {0, 1800, 3600, 2}, {1, 0, 0, 6}, {2, 0, 0, 0}, {-1, 0, 0, 0}, {3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(c.exp, prayer().GetOfflinePrayExpSpeed(*me, c.n));
        EXPECT_EQ(c.energy, prayer().GetOfflinePrayEnergyPSpeed(*me, c.n));
        EXPECT_EQ(c.held, SPrayer::GetTotalAveOfflineTime(c.n));
    }
    // Without a bag box the item shows no count and none are held.
    world.bagBox = false;
    world.calls.clear();
    SPrayer::GetOfflinePrayItem(0);
    EXPECT_EQ(std::vector<std::string>{"DescItem 4,1,1,1 0 0"}, world.calls);
    EXPECT_EQ(0, SPrayer::GetTotalAveOfflineTime(0));
    // A percentage that takes the rate beyond 32 bits stays at the bound.
    world.items[{4, 1, 1, 1}] = INT32_MAX;
    EXPECT_EQ(INT32_MAX, prayer().GetOfflinePrayExpSpeed(*me, 0));
}

TEST_F(Prayer, PrayingPlayersAreThoseInThePrayActionNotHidden)
{
    UsePlayerCfg("[PlayerCommonVar]\r\nplayer_pray_act_id=17\r\n");
    world.viewNpcs = {{3, {17, 0}}, {4, {16, 0}}, {8, {17, 1u << 12}}, {9, {17, ~(1u << 12)}}};
    EXPECT_EQ(2, prayer().RefreshPrayingPlayers());
    EXPECT_EQ(3, prayer().GetPrayingPlayerNpcs(0));
    EXPECT_EQ(9, prayer().GetPrayingPlayerNpcs(1));
    EXPECT_EQ(-1, prayer().GetPrayingPlayerNpcs(2));
    EXPECT_EQ(-1, prayer().GetPrayingPlayerNpcs(-1));
    world.viewNpcs.clear();
    EXPECT_EQ(0, prayer().RefreshPrayingPlayers());
    EXPECT_EQ(-1, prayer().GetPrayingPlayerNpcs(0));
}

} // namespace
