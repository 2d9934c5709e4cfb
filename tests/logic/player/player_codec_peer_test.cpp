// The local player's feature traffic against tools/player_codec.py, an
// independent codec written from the message formats: the named requests
// the features send (with the conditions that hold them back) are decoded
// there, and the feature messages are built there and applied here.
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/machine_info.h"
#include "config/player_feature_tables.h"
#include "player/constellation.h"
#include "task/constellation_mgr.h"
#include "tests/logic/player/avatar_only_world.h"
#include "player/recharge_rank.h"
#include "player/signup.h"
#include "player/treasure_bowl.h"
#include "tests/logic/player/feature_test_util.h"

namespace {

using namespace playertest;
using Lines = std::vector<std::string>;

// One answer line of the codec per input line.
Lines Codec(const std::string& command, const Lines& input)
{
    // All inputs go to one tool run, one per line, so the tool starts once per call.
    std::string text;
    for (const std::string& line : input)
        text += line + "\n";
    // The tool gets the command as its argument and the lines on standard input.
    const zktest::CommandResult r = zktest::RunTool("player_codec.py", {command}, text);
    // A non-zero exit fails the test but still returns whatever lines were printed.
    EXPECT_EQ(r.exitCode, 0) << command;
    // The caller expects one output line per input line.
    return zktest::Lines(r.out);
}

std::vector<Bytes> Encode(const Lines& json)
{
    std::vector<Bytes> out;
    // Each output line is the hex of one message, in input order.
    for (const std::string& hex : Codec("encode", json)) {
        // A line starting with "bad" means the codec could not build that message.
        EXPECT_EQ(hex.rfind("bad", 0), std::string::npos) << hex;
        const std::string raw = zktest::FromHex(hex);
        out.emplace_back(raw.begin(), raw.end());
    }
    // A count mismatch is reported, then resize pads or cuts the list so index i still belongs to
    // case i.
    EXPECT_EQ(out.size(), json.size());
    out.resize(json.size());
    return out;
}

// The modules around the player's own actions, as plain values.
struct ActionWorld final : AvatarOnlyWorld {
    // Same start map 5 as FakeWorld, so ReqTrans(5) is again the current map.
    std::optional<SPlayerMapFacts> map = SPlayerMapFacts{5, 0, 0, 0};
    std::optional<SGroundObjectFacts> ground;
    int32_t bag = 0;
    bool graphics = true;

    // Unlike FakeWorld, the map answer does not depend on an avatar flag.
    bool GetAvatarMap(SPlayerMapFacts* f) override
    {
        if (map)
            *f = *map;
        return map.has_value();
    }
    // The avatar always stands at the origin here.
    bool GetAvatarPos(int32_t p[3]) override
    {
        p[0] = p[1] = p[2] = 0;
        return true;
    }
    // Display flags are always 0, so no display-dependent condition holds.
    bool GetAvatarDisplayFlags(uint32_t* f) override
    {
        *f = 0;
        return true;
    }
    bool GetGroundObject(int32_t, SGroundObjectFacts* f) override
    {
        if (ground)
            *f = *ground;
        return ground.has_value();
    }
    int32_t BagFullState() override { return bag; }
    bool GetGraphicsDevice(char* text, uint32_t cap, uint32_t* a, uint32_t* b) override
    {
        if (!graphics)
            return false;
        // Fixed text and numbers; only the report's shape is checked against this device.
        std::strncpy(text, "Peer GPU", cap);
        *a = 1;
        *b = 2;
        return true;
    }
};

struct SignHost final : IConstellationHost {
    std::vector<int32_t> shown;
    // Records each result code in order; the request test compares them after all cases have run.
    void ShowResultMsg(int32_t code, int32_t) override { shown.push_back(code); }
    // Every price is 0.
    int32_t GetPriceIB(int32_t) override { return 0; }
};

struct NoSignupHost final : ISignupHost {
    int32_t HasItemOfCategory(int32_t) override { return 0; }
    void SetReminder(int32_t, bool, int32_t) override {}
    // Every question gets an empty answer; -1 for the gift cool-down.
    int32_t GetMemberGiftCoolDown() override { return -1; }
};

// Open maximum 3 with rows for levels 1 to 4; energy price 100 and limit
// 2 x (0 + 10) x level; twin prayer within 30.
const char* kPlayerCfg =
    "[PlayerCommonVar]\r\nplayer_open_max_level=3\r\nplayer_pray_energy_maxlimit_c=2\r\n"
    "player_pray_energy_maxlimit_base=10\r\nplayer_pray_energy_price=100\r\nplayer_twin_pray_dist=30\r\n";

// Enters a player and wires in the fakes, the player config, a four-level table and the
// constellation tables that the stamp and energy cases read.
class CodecPeer : public FeatureCore {
protected:
    void SetUp() override
    {
        FeatureCore::SetUp();
        Enter();
        me = SGetMe();
        // The actions world is installed as the player world; FeatureCore's own world is a
        // separate fake that the cases reach through the level and prayer fields.
        SSetPlayerWorld(&actions);
        SSetConstellationHost(&signHost);
        SSetSignupHost(&signupHost);
        // Installs kPlayerCfg, which gives the open-maximum, energy and twin-prayer limits the
        // cases test against.
        UsePlayerCfg(kPlayerCfg);
        // Experience bounds for levels 1 to 4: 100, 200, 300, 400.
        UseLevelTable({{{"lv_exp_low", "100"}, {"lv_exp_high", "0"}},
                       {{"lv_exp_low", "200"}, {"lv_exp_high", "0"}},
                       {{"lv_exp_low", "300"}, {"lv_exp_high", "0"}},
                       {{"lv_exp_low", "400"}, {"lv_exp_high", "0"}}});
        // Sign 4 holds stars 1 and 2 (100 points, 1,000 experience each).
        ASSERT_TRUE(InstallTable(&SGetClientCfgList().m_fixed[SCfgSlotOf("constellstar")], gConstellStarSetCreator,
                                 cfgtest::TabText(gConstellStarSetCreator,
                                                  {{{0, "1"}, {2, "4"}, {3, "1"}, {5, "3"}, {7, "100"}, {8, "1000"},
                                                    {9, "50"}, {10, "600"}},
                                                   {{0, "2"}, {2, "4"}, {3, "2"}, {5, "5"}, {7, "200"}, {8, "2000"},
                                                    {9, "60"}, {10, "900"}}})));
        // Twelve empty constellation rows.
        ASSERT_TRUE(InstallTable(&SGetClientCfgList().m_fixed[SCfgSlotOf("constellation")], gConstellationSetCreator,
                                 cfgtest::TabText(gConstellationSetCreator, std::vector<cfgtest::Row>(12))));
        // etched_max_usecnt=3 is the limit that makes a used count of 3 refuse a stamp.
        cfgTable = cfgtest::ParseIni(gConstellCfgCreator,
                                     "[ConstellCommonVar]\r\netched_max_usecnt=3\r\ncost_addpro=0\r\nopenfunc_lv=0\r\n");
        ASSERT_NE(cfgTable, nullptr);
        // Owned by the fixture; released at the end of TearDown.
        cfgReader = new TableReader(cfgTable.get());
        SGetClientCfgList().m_fixed[SCfgSlotOf("constellcfg")] = cfgReader;
    }
    void TearDown() override
    {
        // Hosts and world are removed before the core tears down, in reverse of SetUp.
        SSetSignupHost(nullptr);
        SSetConstellationHost(nullptr);
        SSetPlayerWorld(nullptr);
        machine_info_detail::SetAdapterSourceForTest({});
        FeatureCore::TearDown();
        // Released after the core's teardown.
        cfgReader->Release();
    }

public:
    // The cases' steps reach the world and the player through the fixture.
    using FeatureCore::world;

    // A fresh entry of the same role: every member back to its start.
    void Reenter()
    {
        // Copies the name out first, so Init gets a string that does not live in the member it
        // resets.
        const std::string name = me->Name;
        // Init with the same id returns every member to its start, so each case begins from one
        // known state.
        me->Init(0, me->Id, name.c_str(), nullptr);
    }

    // A fixed zone for the dates the players' features read (the ranking
    // history's days), set before the core starts.
    zktest::ScopedTimeZone zone{"UTC"};
    // Set in SetUp once the player is entered.
    SPlayer* me = nullptr;
    ActionWorld actions;
    SignHost signHost;
    NoSignupHost signupHost;
    cfgtest::TablePtr cfgTable;
    ILogicCfgReader* cfgReader = nullptr;
};

// ------------------------------------------------------------------ requests

// Each call runs on a fresh world; what it sent is decoded by the codec,
// which also checks every value's tag against the request's own list.
TEST_F(CodecPeer, RequestsDecodedByThePeerWithTheirConditions)
{
    struct Case {
        const char* what;
        std::function<void(CodecPeer&)> call;
        Lines decoded;   // empty: nothing sent
    };
    // Builds a case step: the star count for sign 4, the used count, a cool-down ending cdLeft
    // seconds after server time (0 for none), energy and experience, then one stamp request for
    // sign 4, star 0.
    auto stamp = [](int32_t stamped, int32_t used, int32_t energy, uint64_t exp, int32_t cdLeft) {
        return [=](CodecPeer& t) {
            SPlayerConstellation& c = t.me->GetConstellation();
            // kStampStarNum0 + 4 holds sign 4's stamped star count; 1 makes the star already
            // stamped.
            c.StampValues[kStampStarNum0 + 4] = stamped;
            c.StampValues[kStampUseCnt] = used;
            // The end is set relative to the server clock, so 30 leaves 30 seconds of cool-down.
            c.StampCDEnd = cdLeft != 0 ? static_cast<int32_t>(SSvrUnixTimeStamp()) + cdLeft : 0;
            t.me->Attr[kAttrEnergy] = energy;
            t.me->Exp = exp;
            c.ReqStampStarEx(4, 0);
        };
    };
    // Buys n energy points at level 3 with plenty of money, starting from the given energy.
    auto buyEnergy = [](int32_t energy, int32_t n) {
        return [=](CodecPeer& t) {
            t.world.level = 3;
            // Money is set high so only the energy limit can refuse the purchase.
            t.me->GetItemList().SetMoney(100000, 0, 0);
            t.me->Attr[kAttrEnergy] = energy;
            t.me->GetPrayer().ReqBuyEnergyPoint(*t.me, n);
        };
    };
    // Asks for a twin prayer with role 555 at a given squared distance to partner NPC 4.
    auto twinPray = [](int64_t distSq) {
        return [=](CodecPeer& t) {
            // Flag bit 3 (8) is set for every twin-prayer case, so only the distance decides.
            t.me->Attr[kAttrFlags] = 1 << 3;
            t.world.partnerNpc = 4;
            t.world.distSq = distSq;
            // The limit of 30 is compared against the squared distance: 30 × 30 = 900 passes, 31 ×
            // 31 = 961 does not.
            t.me->GetPrayer().ReqTwinPray(t.me, 555);
        };
    };
    // Stamp rows: 30 seconds of cool-down, one star already stamped, 3 used of 3, energy 99 below
    // 100, and experience 999 below 1000 are each refused; 0, 0, 100, 1000, 0 is sent. The
    // birthday year 1900 goes out as 1970.
    const Case cases[] = {
        {"pick an item with a full bag",
         [](CodecPeer& t) { t.actions.ground = SGroundObjectFacts{1, 900}; t.actions.bag = 1; t.me->ReqPick(4); }, {}},
        {"pick an item with room",
         [](CodecPeer& t) { t.actions.ground = SGroundObjectFacts{1, 900}; t.me->ReqPick(4); },
         {"ok Pick object=u900"}},
        {"transfer to the current map", [](CodecPeer& t) { t.me->ReqTrans(5); }, {}},
        {"transfer to another map", [](CodecPeer& t) { t.me->ReqTrans(6); }, {"ok ReqTrans map=u6"}},
        {"new-role flag twice",
         [](CodecPeer& t) { t.me->ReqChgNewroleFlag(4); t.me->ReqChgNewroleFlag(4); },
         {"ok ReqSetNewroleFlag bits=i4 set=i0"}},
        {"remote revive in an instance",
         [](CodecPeer& t) { t.actions.map->isInstance = 1; t.me->ReqRemoteRevive(); }, {"ok LInst"}},
        {"remote revive in an instance with flag bit 6",
         [](CodecPeer& t) { t.actions.map->isInstance = 1; t.me->Attr[kAttrFlags] = 1 << 6; t.me->ReqRemoteRevive(); },
         {"ok Revive type=i1"}},
        {"level-up at the open maximum",
         [](CodecPeer& t) { t.world.level = 3; t.me->Exp = UINT64_MAX; t.me->ReqLevelUp(); }, {}},
        {"level-up below it",
         [](CodecPeer& t) { t.world.level = 2; t.me->Exp = 200; t.me->ReqLevelUp(); }, {"ok ReqLvUp"}},
        // The limit at level 3 is 2 x (0 + 10) x 3 = 60.
        {"energy at the limit", buyEnergy(60, 1), {}},
        {"energy below the limit", buyEnergy(59, 10), {"ok PrayBuy n=i10"}},
        {"twin prayer too far", twinPray(31 * 31), {}},
        {"twin prayer at the distance", twinPray(30 * 30), {"ok TwiPray role=u555"}},
        {"birthday 1900-5-3", [](CodecPeer& t) { t.me->GetConstellation().ReqSetBirthday(1900, 5, 3); },
         {"ok ReqSetBrd year=i1970 month=i5 day=i3"}},
        {"stamp while cooling down", stamp(0, 0, 100, 1000, 30), {}},
        {"stamp an already stamped star", stamp(1, 0, 100, 1000, 0), {}},
        {"stamp with none left", stamp(0, 3, 100, 1000, 0), {}},
        {"stamp short of energy", stamp(0, 0, 99, 1000, 0), {}},
        {"stamp short of experience", stamp(0, 0, 100, 999, 0), {}},
        {"stamp", stamp(0, 0, 100, 1000, 0), {"ok RepStampEx sign=i4 star=i0"}},
        {"sign-up data of months 0 and 13 and the month held",
         [](CodecPeer& t) {
             SPlayerSigngup& s = t.me->m_Signup;
             // The month already held is 5, so asking for it again sends nothing.
             s.DataMonth = 5;
             s.ReqSignupData(0);
             s.ReqSignupData(13);
             s.ReqSignupData(5);
             // Months 0 and 13 are out of range and month 5 is held, so only month 6 goes out.
             s.ReqSignupData(6);
         },
         {"ok ReqSignData month=u6"}},
        // Plain requests: the tags of every value against the codec's list.
        {"achievement reward", [](CodecPeer& t) { t.me->GetAchievement().ReqRwd(7); }, {"ok RqAchRwd id=u7"}},
        {"shortcuts",
         [](CodecPeer& t) {
             // Slot 55 and the id 65535 must keep their tags: i for the slot, u for the type and
             // each id.
             t.me->GetShortCut().SetShortCut(55, 2, 1, 65535, 3, 4);
             t.me->GetShortCut().ClearShortcut(0);
         },
         {"ok SetShtct slot=i55 type=u2 id0=u1 id1=u65535 id2=u3 id3=u4", "ok ClrShtct slot=i0"}},
        {"VIP window and paid transfer",
         [](CodecPeer&) {
             SPlayerIBProvider::ReqOpenVIPCardUI(2);
             // A negative value must go out with an i tag.
             SPlayerIBProvider::IBTrans(1, -2, 3, 4);
         },
         {"ok ReqOpenVip n=i2", "ok ReqFreeTrans a=i1 b=i-2 c=i3 d=i4"}},
        {"treasure bowl for a friend", [](CodecPeer& t) { t.me->GetTreasureBowl().ReqTBowlFriend("Ann"); },
         {"ok ReqTBFrd name=s\"Ann\""}},
        {"rankings",
         [](CodecPeer& t) {
             SPlayerRechargeRank& r = t.me->m_RechargeRank;
             r.ReqSrhSelfRank();
             r.ReqSrhHistoryInfo();
             r.ReqGainAward();
             r.ReqSrhCostRank();
         },
         {"ok SrhSRR", "ok SrhRHI", "ok GainRA", "ok SrhSCR"}},
        {"votes, wedding, harvest",
         [](CodecPeer&) {
             // Ids above 2^31 must go out with a u tag to decode as 4000000000.
             SPlayerVote::Vote(0, 4000000000u);
             SPlayerVote::CancelVote(-1, 3);
             SPlayerMarriageCooper::ReqCloseWeddingChoose();
             SPlayerLifePlant::ReqHarvest();
         },
         {"ok Vote kind=i0 id=u4000000000", "ok CancelVote kind=i-1 id=u3", "ok ReqCloseWed", "ok ReqHarvst"}},
        {"house without a house: only the cool-down clearing goes out",
         [](CodecPeer& t) {
             // Without a house, level-up and rename send nothing; only the cool-down clearing goes
             // out.
             t.me->m_House.ReqLevelUp(0);
             t.me->m_House.ReqChgName("Home");
             t.me->m_House.ReqClearCDTime();
         },
         {"ok ClearHouseCD"}},
        {"prayer and instance gifts",
         [](CodecPeer& t) {
             t.me->GetPrayer().ReqApplyOfflinePray();
             t.me->GetPrayer().ResetOfflinePrayItem(2);
             t.me->GetPrayer().ReqGainOfflineExp(t.me, 1);
             SPlayerInstResults::ReqBeginInstGift();
             SPlayerInstResults::ReqInstGift();
             SPlayerInstResults::AcceptInstGift();
         },
         {"ok OfflinePray", "ok OflSet n=i2", "ok GainOfflineExp type=i1", "ok ReqInstGTurn", "ok ReqInsGift",
          "ok AcptGift"}},
    };

    // All frames from every case are gathered for one decode run; counts keeps how many each case
    // sent.
    Lines frames;
    std::vector<size_t> counts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both worlds are reset and the player re-entered, so no case sees another's state.
        world = FakeWorld{};
        actions = ActionWorld{};
        Reenter();
        c.call(*this);
        // Moves what the case sent into sentFrames.
        TakeRequests();
        // Records how many frames the case sent; 0 for a case that was held back.
        counts.push_back(sentFrames.size());
        for (const Bytes& f : sentFrames)
            frames.push_back(zktest::ToHex(f.data(), f.size()));
    }
    // The codec decodes every frame and checks each value's tag against that request's list.
    const Lines decoded = Codec("decode-request", frames);
    ASSERT_EQ(decoded.size(), frames.size());
    size_t at = 0;
    // Walks the decoded lines in case order, giving each case its counts[i] lines.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(Lines(decoded.begin() + at, decoded.begin() + at + counts[i]), cases[i].decoded);
        at += counts[i];
    }
    // The refused stamps told the player why, in the order of the cases.
    EXPECT_EQ(signHost.shown, (std::vector<int32_t>{kStampCoolingDown, kStampRefused, kStampNoneLeft,
                                                    kStampNoEnergy, kStampNoExp}));
}

// The codec refuses what the client must never send: an unknown name, a
// value with the wrong tag, a missing value.
TEST_F(CodecPeer, PeerRefusesRequestsOffTheirLists)
{
    // Builds a raw message with SRpcMsg directly, skipping the client's own checks, so wrong tags
    // can be sent.
    auto hex = [](const char* name, std::function<void(SRpcArgWriter&)> args) {
        SRpcMsg m;
        m.Begin(name);
        args(m.Args());
        return zktest::ToHex(m.Data(), m.Length());
    };
    // ReqSetBrd gets month 5 as unsigned and ReqSignData gets a signed month; Pick has no value
    // and NoSuchReq is unknown.
    const Lines got = Codec("decode-request",
                            {hex("ReqSetBrd", [](SRpcArgWriter& w) { w.PutInt(1970); w.PutUInt(5); w.PutInt(3); }),
                             hex("ReqSignData", [](SRpcArgWriter& w) { w.PutInt(5); }),
                             hex("Pick", [](SRpcArgWriter&) {}), hex("NoSuchReq", [](SRpcArgWriter&) {})});
    ASSERT_EQ(got.size(), 4u);
    // Each of the four must be refused with a line starting "bad ".
    for (const std::string& line : got)
        EXPECT_EQ(line.rfind("bad ", 0), 0u) << line;
}

// ------------------------------------------------------------------ system report

TEST_F(CodecPeer, SystemReportHasTheLayoutThePeerReads)
{
    // A short NUL-terminated brand, so the peer reads it whole.
    SCpuInfo cpu{};
    std::strcpy(cpu.m_szBrand, "Peer CPU");
    cpu.m_nFamily = 6;
    cpu.m_nStepping = -2;
    SMemoryInfo memory{4000000, 1};
    SOsInfo os{};
    std::memset(os.m_szOsName, 'L', sizeof(os.m_szOsName));   // no NUL: cut to 63
    os.m_nMinor = 1;
    os.m_nMajor = 0x0a0b;
    os.m_nServer = 7;                                          // any non-zero: 1
    os.m_nAdapters = 1;
    const uint8_t mac[6] = {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    std::memcpy(os.m_aAdapter[0].m_aMac, mac, 6);
    uint8_t r[kSystemReportSize];
    // The second graphics number has its top bit set, to check that it stays unsigned.
    SBuildSystemReport(cpu, memory, os, std::string(600, 'G').c_str(), 0x11223344, 0x85667788, r);

    // The peer decodes the report from its fixed layout.
    const Lines got = Codec("decode-report", {zktest::ToHex(r, sizeof(r))});
    ASSERT_EQ(got.size(), 1u);
    // Worked values: major 0x0a0b is 2571, 0x11223344 is 287454020, and 0x85667788 reads unsigned
    // as 2238085000.
    EXPECT_EQ(got[0], "ok cpu=\"Peer CPU\" os=\"" + std::string(63, 'L') + "\" gfx=\"" + std::string(511, 'G') +
                          "\" family=6 stepping=-2 zero=0 memory_kb=4000000 minor=1 major=2571 server=1 "
                          "gfx_a=287454020 gfx_b=2238085000 mac=\"aabbccddeeff\"");

    // The report of this machine, as sent: only its shape is checked, its
    // values are the machine's and stay unsaid.
    machine_info_detail::SetAdapterSourceForTest(
        [] { return std::vector<std::array<uint8_t, 6>>{{1, 2, 3, 4, 5, 6}}; });
    // One fixed adapter so that a MAC is present and the report is sent.
    ASSERT_EQ(me->OnChkSys(), 1);
    ASSERT_EQ(cnn.sent.size(), 1u);
    // check-report checks only the layout and prints "ok".
    EXPECT_EQ(Codec("check-report", {zktest::ToHex(cnn.sent[0].data(), cnn.sent[0].size())}), Lines{"ok"});
}

} // namespace

// ------------------------------------------------------------------ feature messages

// Messages built by the codec and applied by the client's handlers: 17 to
// 23 through the player set, 129, 132, 137 and 138 as their modules pass
// them on. Each case prepares a state a rejected message must leave alone.
class CodecMessages : public CodecPeer {
protected:
    void Apply(const Bytes& m)
    {
        // The first byte selects the handler; an empty message is treated as 0 and goes the
        // default way.
        const auto* p = m.data();
        const auto n = static_cast<uint32_t>(m.size());
        switch (m.empty() ? 0 : m[0]) {
        case 129: STBowlOnMessage(p, n); break;
        case 132: SApplyRechargeRankMsg(p, n); break;
        case 137: SApplySignupMsg(p, n); break;
        case 138: SConstellationMgr::ApplyMessage(p, n); break;
        // Every other id goes through Send, the player-set path for the messages numbered 17 to
        // 23.
        default: Send(m); break;
        }
    }
};

// The ranking history case reads month 11 and day 14 from this time, in the fixture's UTC zone.
constexpr uint32_t kT = 1700000000;   // Tuesday 2023-11-14 22:13:20 UTC

TEST_F(CodecMessages, FeatureMessagesEncodedByThePeerAreApplied)
{
    using Step = std::function<void(CodecMessages&)>;
    struct Case {
        const char* what;
        std::string json;
        Step prepare;
        Step check;
    };
    // Text form of kT, spliced into the JSON of the dated cases.
    const std::string t = std::to_string(kT);
    // Rows that prepare state are checked against the value they prepared, which a rejected
    // message must leave as it was.
    const Case cases[] = {
        {"achievements", R"({"achievements": {"states": [1, 2]}})", {},
         [](CodecMessages& c) {
             EXPECT_EQ(c.me->GetAchievement().GetState(1), 1);
             EXPECT_EQ(c.me->GetAchievement().GetState(2), 2);
         }},
        {"achievements one byte short", R"({"achievements": {"states": [1], "cut": 512}})",
         [](CodecMessages& c) { c.me->GetAchievement().State[0] = 2; },
         [](CodecMessages& c) { EXPECT_EQ(c.me->GetAchievement().GetState(1), 2); }},
        {"titles, a part record after them", R"({"titles": {"records": [[5, -1], [6, 3600]], "extra": 5}})", {},
         [](CodecMessages& c) {
             // Both records apply although extra bytes follow them.
             const auto& titles = c.me->GetTitle().Titles;
             ASSERT_EQ(titles.size(), 2u);
             EXPECT_EQ(titles.at(5).ExpireTime, -1);
             // -1 is kept as it is; 3600 becomes a time 3600 seconds from now.
             EXPECT_EQ(titles.at(6).ExpireTime, plat::UnixTime() + 3600);
         }},
        {"shortcuts", R"({"shortcuts": {"slots": [[3, 1, 2, 3, 65535]]}})", {},
         [](CodecMessages& c) {
             EXPECT_EQ(c.me->GetShortCut().GetShortcutType(0), 3);
             // 65535 survives as the fourth id of slot 0.
             EXPECT_EQ(c.me->GetShortCut().GetShortcutId(0, 3), 65535);
         }},
        {"prayable skills", R"({"prayable_skills": {"skills": [[1, 100], [2, 200]]}})", {},
         [](CodecMessages& c) { EXPECT_EQ(c.me->GetPrayer().IsSkillCanPray(200), 1); }},
        {"prayable skills, count 2 with 4 bytes", R"({"prayable_skills": {"skills": [[1, 100]], "count": 2}})",
         [](CodecMessages& c) { c.me->GetPrayer().PrayableSkills[1].insert(7); },
         [](CodecMessages& c) { EXPECT_TRUE(c.me->GetPrayer().PrayableSkills.empty()); }},
        {"prayable skills, count 0x40000001",
         R"({"prayable_skills": {"skills": [[1, 100]], "count": 1073741825}})", {},
         [](CodecMessages& c) { EXPECT_EQ(c.me->GetPrayer().IsSkillCanPray(100), 0); }},
        {"world gifts", R"({"world_gifts": {"value": 9, "gifts": [[7, 2, 0, 0, 5]]}})", {},
         [](CodecMessages& c) {
             // Exactly one record, with all five fields in their order.
             ASSERT_EQ(c.me->WorldGifts.size(), 1u);
             const SWorldGiftRecord& g = c.me->WorldGifts[0];
             EXPECT_EQ((std::vector<int32_t>{g.General, g.Detail, g.Particular, g.Level, g.Count}),
                       (std::vector<int32_t>{7, 2, 0, 0, 5}));
         }},
        {"world gifts, count beyond the records", R"({"world_gifts": {"gifts": [[1, 1, 1, 1, 1]], "count": 2}})",
         [](CodecMessages& c) { c.me->WorldGifts.assign(3, {}); },
         [](CodecMessages& c) { EXPECT_EQ(c.me->WorldGifts.size(), 3u); }},
        {"bowl log, a 17-byte name", R"({"tbowl_log": {"records": [["ABCDEFGHIJKLMNOPQ", )" + t + "]]}}", {},
         [](CodecMessages& c) {
             const auto& records = c.me->GetTreasureBowl().GetRecords();
             ASSERT_EQ(records.size(), 1u);
             // The 17-byte name is cut to its first 16 bytes.
             EXPECT_STREQ(records.front().TBowlFrdName, "ABCDEFGHIJKLMNOP");
         }},
        {"bowl log, count near 2^31",
         R"({"tbowl_log": {"records": [["Ann", )" + t + "]], \"count\": 2147483647}}",
         [](CodecMessages& c) { c.me->GetTreasureBowl().AddTBowlRecord("Old", kT, 0); },
         [](CodecMessages& c) { EXPECT_EQ(c.me->GetTreasureBowl().GetRecords().size(), 1u); }},
        {"bowl friends, negative count", R"({"tbowl_names": {"names": ["Ann"], "count": -1}})",
         [](CodecMessages& c) { c.me->GetTreasureBowl().BowlFriends = {"Old"}; },
         [](CodecMessages& c) { EXPECT_EQ(c.me->GetTreasureBowl().GetBowlFriends(), std::set<std::string>{"Old"}); }},
        {"bowl friends", R"({"tbowl_names": {"names": ["Ann", "Bob"]}})", {},
         [](CodecMessages& c) {
             EXPECT_EQ(c.me->GetTreasureBowl().GetBowlFriends(), (std::set<std::string>{"Ann", "Bob"}));
         }},
        {"today's ranking", R"({"recharge_rank": {"records": [[1, 500], [2, 300]], "first": 7, "second": -8}})", {},
         [](CodecMessages& c) {
             // Two records, kept in the order they were sent.
             const auto& list = c.me->m_RechargeRank.RankList;
             ASSERT_EQ(list.size(), 2u);
             EXPECT_EQ(list[1].Rank, 2);
             EXPECT_EQ(list[1].RechargeVal, 300);
         }},
        {"ranking history", R"({"recharge_history": {"records": [[3, )" + t + ", 10]]}}", {},
         [](CodecMessages& c) {
             const auto& list = c.me->m_RechargeRank.HistoryList;
             ASSERT_EQ(list.size(), 1u);
             // Month 11 and day 14 come from kT under the UTC zone; rank 3 and voucher 10 come
             // from the record.
             EXPECT_EQ((std::vector<int64_t>{list[0].SelfRank, list[0].HistoryMonth, list[0].HistoryDay,
                                             list[0].GainVoucher, list[0].RankCfgId}),
                       (std::vector<int64_t>{3, 11, 14, 10, 2}));
         }},
        {"cost ranking, full names, count beyond the records",
         R"({"cost_rank": {"records": [[4000000000, "ABCDEFGHIJKLMNOPQ", ")" + std::string(33, 'S') +
             R"(", 4000000001]], "count": 255}})",
         {},
         [](CodecMessages& c) {
             // A count of 255 beyond the single record still yields that one record.
             const auto& list = c.me->m_RechargeRank.CostRankList;
             ASSERT_EQ(list.size(), 1u);
             EXPECT_EQ(list[0].RoleRank, 4000000000u);
             EXPECT_STREQ(list[0].RoleName, "ABCDEFGHIJKLMNOP");
             // The role name is cut to 16 bytes and the server name from 33 to 32; values above
             // 2^31 stay unsigned.
             EXPECT_EQ(std::string(list[0].SvrName), std::string(32, 'S'));
             EXPECT_EQ(list[0].Purchase, 4000000001u);
         }},
        {"sign-up times end at a 0",
         R"({"signup_data": {"month": 11, "sets_count": 1, "times": [)" + t + ", " + t + "1, 0, 5]}}", {},
         [](CodecMessages& c) {
             // The times list ends at the 0, so only the first two are counted and the 5 after it
             // is ignored.
             EXPECT_EQ(c.me->m_Signup.DataMonth, 11);
             EXPECT_EQ(c.me->m_Signup.SignupCount, 2);
         }},
        {"sign-up, first time 0",
         R"({"signup_data": {"month": 4, "sets_count": 1, "times": [0, )" + t + "]}}",
         [](CodecMessages& c) {
             c.me->m_Signup.LastSignupTime = 77;
             c.me->m_Signup.SignupTimes = {1, 2};
             c.me->m_Signup.SignupCount = 2;
         },
         [](CodecMessages& c) {
             // A first time of 0 leaves no dates and a count of 0, yet LastSignupTime keeps the
             // prepared 77.
             EXPECT_EQ(c.me->m_Signup.GetSignupDateCnt(), 0);
             EXPECT_EQ(c.me->m_Signup.SignupCount, 0);
             EXPECT_EQ(c.me->m_Signup.LastSignupTime, 77);
         }},
        {"sign-up, 32 times", R"({"signup_data": {"month": 3, "times": [)" + [] {
             std::string s;
             for (int i = 1; i <= 32; ++i)
                 s += (i > 1 ? ", " : "") + std::to_string(i);
             return s;
         }() + "]}}",
         {}, [](CodecMessages& c) { EXPECT_EQ(c.me->m_Signup.GetSignupDateCnt(), 31); }},
        {"fortune", R"({"fortune": {"wealth": 3, "love": 4, "refreshed": 1, "match": [1, 2, 11]}})", {},
         [](CodecMessages& c) {
             const SPlayerConstellation& s = c.me->GetConstellation();
             EXPECT_EQ((std::vector<int32_t>{s.WealthFortune, s.LoveFortune, s.FortuneRefreshed, s.SpeedMatch[0],
                                             s.SpeedMatch[2]}),
                       (std::vector<int32_t>{3, 4, 1, 1, 11}));
         }},
        {"fortune one byte short", R"({"fortune": {"wealth": 3, "cut": 14}})", {},
         [](CodecMessages& c) { EXPECT_EQ(c.me->GetConstellation().WealthFortune, 0); }},
        {"speed match, a 20-byte name", R"({"speed_match": {"players": [[2, 50, "ABCDEFGHIJKLMNOPQRST"]]}})", {},
         [](CodecMessages& c) {
             // A 20-byte name is kept whole here, unlike the 16-byte fields above.
             const SSMPlayerData* p = c.me->GetConstellation().GetSMPlayerDataByIdx(0);
             EXPECT_EQ(p->Prof, 2);
             EXPECT_EQ(p->Level, 50);
             EXPECT_STREQ(p->Name, "ABCDEFGHIJKLMNOPQRST");
             // Only one player was sent, so slot 1 stays invalid.
             EXPECT_EQ(c.me->GetConstellation().GetSMPlayerDataByIdx(1)->IsValid(), 0);
         }},
        {"stamp state",
         R"({"stamp_state": {"level": 1, "used": 2, "extra_left": 65535, "stars": [0, 0, 0, 0, 2], )"
         R"("cd_end": -5, "ex_constell": 4, "ex_star": 1}})",
         {},
         [](CodecMessages& c) {
             // Each field as sent: 65535 left and -5 for the cool-down end come back unchanged.
             const SPlayerConstellation& s = c.me->GetConstellation();
             EXPECT_EQ((std::vector<int32_t>{s.GetStampLv(), s.GetStampUseCnt(), s.GetStampExtraResidueCnt(),
                                             s.GetStampStarNum(4), s.StampCDEnd, s.StampExConstell, s.StampExStar}),
                       (std::vector<int32_t>{1, 2, 65535, 2, -5, 4, 1}));
         }},
        {"stamp changes, 13 bytes apply two records",
         R"({"stamp_changes": {"changes": [[1, 5], [2, 70000]], "extra": 1}})", {},
         [](CodecMessages& c) {
             // Record 1 sets the used count to 5; record 2's 70000 is stored as 65535. The extra
             // byte after the two records does not stop them from applying.
             EXPECT_EQ(c.me->GetConstellation().GetStampUseCnt(), 5);
             EXPECT_EQ(c.me->GetConstellation().GetStampExtraResidueCnt(), 65535);
         }},
    };

    Lines json;
    for (const Case& c : cases)
        json.push_back(c.json);
    // One tool run encodes every case; message i belongs to case i.
    const std::vector<Bytes> messages = Encode(json);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // Re-entering before prepare gives each case a fresh player.
        Reenter();
        if (cases[i].prepare)
            cases[i].prepare(*this);
        // The message goes to the handler its first byte selects, and the check then reads the
        // player's state.
        Apply(messages[i]);
        cases[i].check(*this);
    }
}
