// The local player's prayer and daily sign-up as the scripts reach them
// through client_all: the rates and items that need the owning player, the
// requests as the independent peer (tools/player_codec.py) decodes them,
// and the sign-up month asked for once.
#include <optional>
#include <string>
#include <vector>

#include "luaapi/client_all.h"
#include "player/prayer.h"
#include "player/signup.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/player/feature_test_util.h"
#include "tests/support/test_support.h"

namespace {

using namespace playertest;

// Offline and energy settings for the cases below: single prayer at level 2 expects 3600
// experience and 7200 energy, twin is 150 percent of that (5400 and 10800), and offline item 0 at
// 50 gives half (1800).
const char* kPrayCfg = "[PlayerCommonVar]\r\nplayer_pray_baseinterval=60\r\nplayer_twin_pray_p=150\r\n"
                       "player_pray_energy_maxlimit_c=2\r\nplayer_pray_energy_maxlimit_base=10\r\n"
                       "player_pray_energy_price=100\r\nplayer_twin_pray_dist=30\r\n"
                       "[PlayerOfflineBack]\r\noffback_multiple_expcfg0=50\r\noffback_multiple_expcfg1=250\r\n";

class PrayerBind : public FeatureCore {
protected:
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }
    void SetUp() override
    {
        // The time zone is set before the base SetUp and dropped only after its TearDown, so every
        // step of both reads the same UTC local time.
        tz.emplace("UTC");
        FeatureCore::SetUp();
        // An ASSERT in SetUp only returns from SetUp; the remaining steps assume the world
        // initialised and the player entered.
        ASSERT_EQ(initOk, 1);
        Enter();
        me = SGetMe();
        UsePlayerCfg(kPrayCfg);
        world.level = 2;
        // Only the second row carries prayer rates; the non-zero single rates expected below
        // depend on level 2 reading it.
        UseLevelTable({{{"lv_exp_low", "10"}, {"lv_exp_high", "0"}},
                       {{"lv_exp_low", "20"}, {"lv_exp_high", "0"}, {"lv_exp_pray_rate", "1"},
                        {"lv_energy_pray_rate", "2"}}});
        // The globals hold pointers into the player's own prayer and sign-up members, so they stay
        // valid only while that player does.
        tolua_pushusertype(L(), &me->GetPrayer(), "SPrayer");
        lua_setglobal(L(), "pr");
        tolua_pushusertype(L(), &me->m_Signup, "SPlayerSigngup");
        lua_setglobal(L(), "su");
        // Drops whatever SetUp sent, so each Decoded call sees only the requests of its own test.
        TakeRequests();
    }
    void TearDown() override
    {
        FeatureCore::TearDown();
        tz.reset();
    }
    std::string Eval(const std::string& code) { return zkluaapi_test::EvalOn(L(), code); }
    // The requests sent since the last call, as the peer decodes them.
    std::vector<std::string> Decoded()
    {
        TakeRequests();
        std::string input;
        for (const Bytes& frame : sentFrames)
            input += zktest::ToHex(frame.data(), frame.size()) + "\n";
        // With nothing sent the Python peer is not started, and the caller gets an empty list.
        if (input.empty())
            return {};
        // The peer prints one line per request frame, "ok" plus the decoded name and fields, which
        // the tests compare literally.
        const zktest::CommandResult r = zktest::RunTool("player_codec.py", {"decode-request"}, input);
        EXPECT_EQ(r.exitCode, 0);
        return zktest::Lines(r.out);
    }

    // Held in an optional so it can be built at the start of SetUp and destroyed after the base
    // TearDown.
    std::optional<zktest::ScopedTimeZone> tz;
    SPlayer* me = nullptr;
};

TEST_F(PrayerBind, RatesItemsAndSkillsOfTheOwningPlayer)
{
    world.itemCfg["PrayItems/item_pray_0"] = "4,1,1,1";
    world.items[{4, 1, 1, 1}] = 50;
    world.bag[{4, 1, 1, 0}] = 3;
    world.unexpired[{4, 1, 1, 1}] = 2;
    // The selected offline item index, which GetCurSeledPrayItemIdx returns as 2 below.
    me->Attr[kAttrOfflinePrayItem] = 2;
    struct Case {
        const char* code;
        const char* want;
    } const cases[] = {
        {"return pr:GetSinglePrayExpSpeed(), pr:GetSinglePrayEnergyPSpeed()", "3600|7200"},
        {"return pr:GetTwinPrayExpSpeed(), pr:GetTwinPrayEnergyPSpeed()", "5400|10800"},
        // No item index: -1, no item.
        {"return pr:GetOfflinePrayExpSpeed(), pr:GetOfflinePrayEnergyPSpeed()", "0|0"},
        {"return pr:GetOfflinePrayExpSpeed(0), pr:GetOfflinePrayEnergyPSpeed(0.9)", "1800|3600"},
        {"return pr:GetOfflinePrayExpSpeed(3), pr:GetOfflinePrayExpSpeed(nil)",
         "ERROR: error in function 'GetOfflinePrayExpSpeed'.\n     argument #2 is 'nil'; 'number' expected.\n"},
        {"return type(pr:GetOfflinePrayItem(0)), pr:GetOfflinePrayItem(3), pr:GetOfflinePrayItem(-1)",
         "userdata|nil|nil"},
        {"return pr:GetTotalAveOfflineTime(0), pr:GetTotalAveOfflineTime(5)", "2|0"},
        {"return pr:RefreshOfflinePrayItemLs(), pr:GetCurSeledPrayItemIdx(), pr:GetEnergyPPrice()", "3|2|100"},
        {"return pr:RefreshPrayingPlayers(), pr:GetPrayingPlayerNpcs(0), pr:GetPrayingPlayerNpcs(-1)", "0|nil|nil"},
        {"return pr:CalcGainOfflineExpCostIB(1800, 1), pr:CalcGainOfflineExpCostIB(0, 1), "
         "pr:CalcGainOfflineExpCostIB(7200, 3), pr:CalcGainOfflineExpCostIB(7200, 2)",
         "1|0|1|5"},
        {"pr:ChgSkillPrayable(7, 1) pr:ChgSkillPrayable(7, 1) return pr:IsSkillCanPray(7), pr:IsSkillCanPray(8)",
         "1|0"},
        // 0.5 truncates to 0: no.
        {"pr:ChgSkillPrayable(7, 0.5) return pr:IsSkillCanPray(7)", "0"},
        {"return SPrayer.GetSinglePrayExpSpeed(nil)", "ERROR: invalid 'self' in function 'GetSinglePrayExpSpeed'"},
        {"return pr:ReqTwinPray()",
         "ERROR: error in function 'ReqTwinPray'.\n     argument #2 is '[no object]'; 'number' expected.\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
    // Skill 7 was switched on twice, then off by 0.5 truncated to 0; the sum over every group must
    // come back to 0, so the duplicate leaves no second entry.
    size_t held = 0;
    for (const auto& [group, skills] : me->GetPrayer().PrayableSkills)
        held += skills.size();
    EXPECT_EQ(held, 0u);

    // With the single prayer switched off every rate is 0.
    UsePlayerCfg("[PlayerCommonVar]\r\nplayer_pray_baseinterval=0\r\nplayer_twin_pray_p=150\r\n");
    EXPECT_EQ(Eval("return pr:GetSinglePrayExpSpeed(), pr:GetSinglePrayEnergyPSpeed(), pr:GetTwinPrayExpSpeed(), "
                   "pr:GetTwinPrayEnergyPSpeed(), pr:GetOfflinePrayExpSpeed(0)"),
              "0|0|0|0|0");
}

// A prayer whose player has left answers as for no player: no rate, no
// selection, and its requests that need the player send nothing.
TEST_F(PrayerBind, PrayerWithoutItsPlayer)
{
    SPrayer orphan;
    // Reset(-1) binds the prayer to no player.
    orphan.Reset(-1);
    tolua_pushusertype(L(), &orphan, "SPrayer");
    lua_setglobal(L(), "orphan");
    // The flag the request test also sets, so here only the missing player can hold back the
    // sends.
    me->Attr[kAttrFlags] = 1 << 3;
    EXPECT_EQ(Eval("return orphan:GetSinglePrayExpSpeed(), orphan:GetTwinPrayEnergyPSpeed(), "
                   "orphan:GetOfflinePrayExpSpeed(0), orphan:GetCurSeledPrayItemIdx()"),
              "0|0|0|-1");
    me->GetItemList().SetMoney(100000, 0, 0);
    EXPECT_EQ(Eval("orphan:ReqSinglePray() orphan:ReqTwinPray(5) orphan:ReqBuyEnergyPoint(1) "
                   "orphan:ReqGainOfflineExp(1)"),
              "");
    EXPECT_TRUE(Decoded().empty());
    // The global is cleared before orphan, a stack object, goes out of scope, so Lua keeps no
    // pointer to it.
    lua_pushnil(L());
    lua_setglobal(L(), "orphan");
}

TEST_F(PrayerBind, RequestsAsThePeerDecodesThem)
{
    me->Attr[kAttrFlags] = 1 << 3;
    me->Attr[kAttrEnergy] = 0;
    world.friendOne = 5;
    me->GetItemList().SetMoney(1000, 0, 0);
    world.partnerNpc = 4;
    // 30 squared equals the configured twin distance of 30, so the partner counts as near enough
    // at the boundary.
    world.distSq = 30 * 30;
    // -1 for the role wraps to 4294967295 and 2.7 truncates to 2; buying 10 energy points at 100
    // each uses all 1000 money and is sent, while 11 and 0 send nothing.
    ASSERT_EQ(Eval("pr:ReqApplyOfflinePray() pr:ReqSinglePray() pr:ReqTwinPray(-1) pr:ReqGainOfflineExp(2.7) "
                   "pr:ResetOfflinePrayItem(1) pr:ReqBuyEnergyPoint(10) pr:ReqBuyEnergyPoint(11) "
                   "pr:ReqBuyEnergyPoint(0)"),
              "");
    EXPECT_EQ(Decoded(), (std::vector<std::string>{"ok OfflinePray", "ok SiPray", "ok TwiPray role=u4294967295",
                                                   "ok GainOfflineExp type=i2", "ok OflSet n=i1", "ok PrayBuy n=i10"}));
    // Too far from the partner: walks there instead of asking.
    world.distSq = 31 * 31;
    world.calls.clear();
    ASSERT_EQ(Eval("pr:ReqTwinPray(555)"), "");
    EXPECT_TRUE(Decoded().empty());
    EXPECT_EQ(world.calls, std::vector<std::string>{"GotoPlayer 555"});
    // Already praying: nothing.
    me->Attr[kAttrPrayState] = 1;
    ASSERT_EQ(Eval("pr:ReqSinglePray()"), "");
    EXPECT_TRUE(Decoded().empty());
}

// ---------------------------------------------------------------- sign-up

TEST_F(PrayerBind, SignupMonthIsAskedForOnce)
{
    // Months 0, 13 and -1 send nothing; 2^32 + 5 wraps to 5 and is sent; 6.5 truncates to 6,
    // already asked, so only 6 and 7 follow.
    ASSERT_EQ(Eval("su:ReqSignupData(0) su:ReqSignupData(13) su:ReqSignupData(-1) su:ReqSignupData(2^32 + 5) "
                   "su:ReqSignupData(6) su:ReqSignupData(6.5) su:ReqSignupData(7)"),
              "");
    EXPECT_EQ(Decoded(), (std::vector<std::string>{"ok ReqSignData month=u5", "ok ReqSignData month=u6",
                                                   "ok ReqSignData month=u7"}));
    // The month's answer names it too: asking for it again sends nothing.
    Bytes data(8, 0);
    data[0] = 137;
    data[2] = 9;
    // After this answer naming month 9, 9 counts as asked while 5, asked earlier, goes out again.
    ASSERT_TRUE(me->m_Signup.OnSignupData(data.data(), static_cast<uint32_t>(data.size())));
    ASSERT_EQ(Eval("su:ReqSignupData(9) su:ReqSignupData(5)"), "");
    EXPECT_EQ(Decoded(), std::vector<std::string>{"ok ReqSignData month=u5"});
}

TEST_F(PrayerBind, SignupQueries)
{
    SPlayerSigngup& s = me->m_Signup;
    s.SignupTimes = {1700000000, 1700086400};
    s.SignupCount = 4;
    // A sign-up on another day than the server's: open today.
    s.LastSignupTime = static_cast<int32_t>(SPlayerSigngup::GetTime() + 3 * 86400);
    struct Case {
        const char* code;
        const char* want;
    } const cases[] = {
        {"return su:GetSignupDateCnt(), su:GetSignupDate(1), su:GetSignupDate(2), su:GetSignupDate(-1)",
         "2|1700086400|0|0"},
        {"return su:GetAccSignupTimes(), su:CanSignup(), su:IsSignup()", "4|1|0"},
        {"return su:GetAccGiftCnt(), su:GetAccGiftCond(0), su:GetAccGiftCond(-1), su:IsGifted(0)", "0|-1|-1|1"},
        {"return su:GetAccGiftCondItemCnt(5), su:GetAccGiftItem(0, 0), su:GetAccGiftItem(9, -1)", "0|nil|nil"},
        {"return su:CanReceive(3), su:CanReceive(-1, 1), su:GetMemberLevel(), su:GetCurMemberLevelItem()",
         "0|0|-1|nil"},
        {"return su:IsGainsCoolDown(3), su:GetGainsCoolDownTime(3)", "1|0"},
        {"return su:CanReceive(1, nil)",
         "ERROR: error in function 'CanReceive'.\n     argument #3 is 'nil'; 'number' expected.\n"},
        {"return SPlayerSigngup.IsSignup(nil)", "ERROR: invalid 'self' in function 'IsSignup'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
    EXPECT_EQ(Eval("return su:GetTime()"), std::to_string(SPlayerSigngup::GetTime()));
    // Only the sign-up goes out; ReqReceive(3) sends nothing, matching CanReceive(3) being 0.
    ASSERT_EQ(Eval("su:ReqSignup() su:ReqReceive(3)"), "");
    EXPECT_EQ(Decoded(), std::vector<std::string>{"ok ReqSignup"});
    // Signed up today: closed, and the request stays back.
    s.LastSignupTime = static_cast<int32_t>(SPlayerSigngup::GetTime());
    EXPECT_EQ(Eval("su:ReqSignup() return su:CanSignup(), su:IsSignup()"), "0|1");
    EXPECT_TRUE(Decoded().empty());
    ClearRaised();
    // The success handler only raises the script event, which ClearRaised has made the sole entry.
    EXPECT_EQ(Eval("su:OnSignupSuc()"), "");
    EXPECT_EQ(Raised(), std::vector<std::string>{"OnPlayerEvent.OnSignupSuc"});
}

} // namespace
