// The rankings as the scripts reach them through client_all (RankMgr and the
// local player's recharge ranking): the page cache as the scripts ask for
// it, the page's rows, the instance records with their array of players and
// a record kept past its event, and the history days read in two time zones
// against Python's calendar.
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "config/map_tables.h"
#include "config/rank_tables.h"
#include "luaapi/client_all.h"
#include "player/player.h"
#include "player/recharge_rank.h"
#include "task/ranking.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/logic/player/request_log.h"
#include "tests/support/test_support.h"
#include "tests/logic/world/codec_peer.h"
#include "tolua++.h"

namespace {

using cfgtest::Row;
using cfgtest::TablePtr;
using playertest::Bytes;

constexpr int32_t kSlotLists = SCfgSlotOf("RankList");
constexpr int32_t kFmtPlain = 500;

// A cached list with its own score type and one label whose score type is
// 1000 more.
Row ListRow(int32_t id, int32_t scoreType)
{
    Row row{{kRankListId, std::to_string(id)},       {kRankListNameCol, "list" + std::to_string(id)},
            {kRankListDesc, "about"},                {kRankListGroupId, "9"},
            {kRankListEnable, "1"},                  {kRankListType, "2"},
            {kRankListScoreType, std::to_string(scoreType)},
            {kRankListOrderId, std::to_string(id)},  {kRankListGainsId, "0"},
            {kRankListOftenLookOver, "1"},           {kRankListShowType, "0"}};
    for (int32_t k = 0; k < kRankListMaxColumns; ++k) {
        row[kRankListCol0 + 5 * k] = "0";
        row[kRankListCol0 + 5 * k + 1] = "0";
        row[kRankListCol0 + 5 * k + 2] = std::to_string(kFmtPlain);
        row[kRankListCol0 + 5 * k + 3] = "col";
        row[kRankListCol0 + 5 * k + 4] = "1";
    }
    row[kRankListLabel0] = "tab0";
    row[kRankListLabel0 + 1] = std::to_string(scoreType + 1000);
    row[kRankListLabel0 + 2] = "0";
    return row;
}

// Message 132/0: a page of `count` rows of list `list`.
Bytes PageMsg(int16_t list, uint8_t count, int32_t scoreType)
{
    Bytes m(kRkPageHeadLen, 0);
    m[0] = kMsgRanking;
    m[1] = kRkSubPage;
    StoreLe16(m.data() + 5, static_cast<uint16_t>(list));
    m[7] = count;
    StoreLe32(m.data() + 8, static_cast<uint32_t>(scoreType));
    StoreLe32(m.data() + 12, static_cast<uint32_t>(-1));
    for (uint32_t i = 0; i < count; ++i) {
        Bytes r(kRkRawRowLen, 0);
        StoreLe16(r.data(), static_cast<uint16_t>(i + 1));
        const std::string name = "n" + std::to_string(i);
        std::memcpy(r.data() + 2, name.data(), name.size());
        m.insert(m.end(), r.begin(), r.end());
    }
    return m;
}

// Message 132/1 or 3: an instance record under `key`.
Bytes InstMsg(uint8_t sub, uint32_t key, int32_t members, uint32_t opTime, const char* first)
{
    Bytes m(kRkInstMsgLen, 0);
    m[0] = kMsgRanking;
    m[1] = sub;
    StoreLe32(m.data() + 2, key);
    StoreLe32(m.data() + 6, static_cast<uint32_t>(members));
    StoreLe32(m.data() + 10, opTime);
    for (int i = 0; i < kRkInstMembers; ++i) {
        const std::string name = i == 0 ? first : "m" + std::to_string(i);
        std::memcpy(m.data() + 14 + 24 * i, name.data(), name.size());
        StoreLe32(m.data() + 14 + 24 * i + 20, i == 0 ? 1u : 0u);
    }
    return m;
}

class RankingBind : public playertest::PlayerRequests {
protected:
    int (*LuaApi() const)(lua_State*) override { return client_all_open; }
    void SetUp() override
    {
        tz.emplace("UTC");
        PlayerRequests::SetUp();
        ASSERT_EQ(initOk, 1);
        playertest::Strings()[kFmtPlain] = "%s";
        playertest::Strings()[kStrFirstKillDate] = "%d-%02d-%02d";
        InstallLists({ListRow(1, 11), ListRow(2, 12)});
        mgr = std::make_unique<SClientRankingMgr>();
        ASSERT_TRUE(mgr->Init());
        Enter();
        tolua_pushusertype(L(), &SGetMe()->m_RechargeRank, "SPlayerRechargeRank");
        lua_setglobal(L(), "rr");
        Sent();
    }
    void TearDown() override
    {
        mgr.reset();
        SGetClientCfgList().m_fixed[kSlotLists] = nullptr;
        readers.clear();
        tables.clear();
        PlayerRequests::TearDown();
        tz.reset();
    }
    void InstallLists(const std::vector<Row>& rows)
    {
        TablePtr choice = cfgtest::ParseRows(gInstanceChoiceCreator, {Row{}});
        TablePtr maps = cfgtest::ParseRows(gMapTemplateSetCreator, {});
        ILogicCfg* t = gRankListSetCreator.Create();
        TablePtr lists(t);
        static_cast<STabConfigHelper*>(t)->SetText(cfgtest::Dup(cfgtest::TabText(gRankListSetCreator, rows)), true);
        ASSERT_TRUE(static_cast<STabConfigHelper*>(t)->STabConfigHelper::Parse(nullptr));
        ASSERT_TRUE(SAsRankListSet(t)->BuildRecords(choice.get(), maps.get()));
        auto* reader = new playertest::TableReader(lists.get());
        readers.emplace_back(reader);
        tables.push_back(std::move(lists));
        SGetClientCfgList().m_fixed[kSlotLists] = reader;
    }
    int Apply(const Bytes& m) { return worldtest::SendExact(*mgr, m); }
    std::string Eval(const std::string& code) { return zkluaapi_test::EvalOn(L(), code); }

    struct ReaderRelease {
        void operator()(ILogicCfgReader* r) const { r->Release(); }
    };
    std::optional<zktest::ScopedTimeZone> tz;
    std::vector<TablePtr> tables;
    std::vector<std::unique_ptr<ILogicCfgReader, ReaderRelease>> readers;
    std::unique_ptr<SClientRankingMgr> mgr;
};

// Pages hold 10 entries: n cached entries cover pages 1 to (n - 1) / 10 + 1.
TEST_F(RankingBind, CachedPagesAsTheScriptsAskForThem)
{
    const struct {
        int count;
        const char* want;  // pages 1, 2 and 3, the label's score type, page 0
    } cases[] = {
        {10, "1|0|0|0|0"},
        {11, "1|1|0|0|0"},
        {21, "1|1|1|0|0"},
        {0, "1|0|0|0|0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        mgr->ClearInstRank(11);
        ASSERT_EQ(Apply(PageMsg(1, static_cast<uint8_t>(c.count), 11)), 1);
        EXPECT_EQ(Eval("return RankMgr:HaveCacheRkLsPageData(1), RankMgr:HaveCacheRkLsPageData(1, -1, 2), "
                       "RankMgr:HaveCacheRkLsPageData(1, -1, 3), RankMgr:HaveCacheRkLsPageData(1, 0), "
                       "RankMgr:HaveCacheRkLsPageData(1, -1, 0)"),
                  c.want);
    }
    // Dropping the score type's page uncovers it.
    EXPECT_EQ(Eval("RankMgr:ClearInstRank(11) return RankMgr:HaveCacheRkLsPageData(1)"), "0");
    EXPECT_EQ(Eval("return RankMgr:GetRkLsNum(), RankMgr:GetRkLsID(0), RankMgr:GetRkLsID(RankMgr:GetRkLsNum()), "
                   "RankMgr:GetRkLsName(2), RankMgr:GetScoreType(1, -1), RankMgr:GetScoreType(1, 0)"),
              "2|1|0|list2|11|1011");
}

// A row belongs to the list of the page the module holds, and lies below its
// count and below 30.
TEST_F(RankingBind, PageRowsOnlyOfTheHeldListAndCount)
{
    ASSERT_EQ(Apply(PageMsg(1, 30, 11)), 1);
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return RankMgr:GetRkLsRecord(1, 0):GetColInfo(0)", "1"},
        {"return RankMgr:GetRkLsRecord(1, 29):GetColInfo(0)", "30"},
        {"return RankMgr:GetRkLsRecord(1, 30)", "nil"},
        {"return RankMgr:GetRkLsRecord(1, -1)", "nil"},
        {"return RankMgr:GetRkLsRecord(2, 0)", "nil"},
        {"local r = RankMgr:GetRkLsRecord(1, 0) return r:GetColInfo(7), r:GetColInfo(-1), r:GetColInfo(6)", "nil|nil|"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
    ASSERT_EQ(Apply(PageMsg(1, 3, 11)), 1);
    EXPECT_EQ(Eval("return RankMgr:GetRkLsRecord(1, 3)"), "nil") << "rows past a shorter page are gone";
}

// First kills are kept under (a << 16) | b; the players are an array of five
// records read and written element by element.
TEST_F(RankingBind, InstanceRecordsAndTheirPlayers)
{
    ASSERT_EQ(Apply(InstMsg(kRkSubFirstKill, (3u << 16) | 2u, 2, 0x80000000u, "lead")), 1);
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return RankMgr:GetFirstKillData(3, 2).MemNum, RankMgr:GetFirstKillData(3, 2).OpTime", "2|2147483648"},
        {"return RankMgr:GetFirstKillData(3, 2).FormatStr", "2038-01-19"},
        // b keeps its low 16 bits; a is shifted past them.
        {"return RankMgr:GetFirstKillData(3, 65538).MemNum", "2"},
        {"return RankMgr:GetFirstKillData(3, 1), RankMgr:GetFirstKillData(2, 2)", "nil|nil"},
        {"local r = RankMgr:GetFirstKillData(3, 2) return r.PlayerInfo[0].Name, r.PlayerInfo[0].IsCaptain, "
         "r.PlayerInfo[4].Name, r:GetInfo(1).Name",
         "lead|1|m4|m1"},
        {"local r = RankMgr:GetFirstKillData(3, 2) return r:GetInfo(5), r:GetInfo(-1)", "nil|nil"},
        {"return RankMgr:GetFirstKillData(3, 2).PlayerInfo[5]", "ERROR: array indexing out of range."},
        {"return RankMgr:GetFirstKillData(3, 2).PlayerInfo[-1]", "ERROR: array indexing out of range."},
        {"return RankMgr:GetFirstKillData(3, 2).PlayerInfo['a']", "ERROR: invalid type in array indexing."},
        {"RankMgr:GetFirstKillData(3, 2).PlayerInfo[1] = 5",
         "ERROR: invalid type in variable assignment."},
        {"RankMgr:GetFirstKillData(3, 2).PlayerInfo[1] = RankMgr",
         "ERROR: invalid type in variable assignment."},
        // Writing an element copies the given player into it.
        {"local r = RankMgr:GetFirstKillData(3, 2) r.PlayerInfo[2] = r.PlayerInfo[0] "
         "return r.PlayerInfo[2].Name, r.PlayerInfo[2].IsCaptain",
         "lead|1"},
        {"local r = RankMgr:GetFirstKillData(3, 2) r.PlayerInfo[3].IsCaptain = -1 return r.PlayerInfo[3].IsCaptain",
         "4294967295"},
    };
    for (const auto& c : cases) {
        // An argument error goes on with the kinds tolua++ saw; the first
        // line is the message.
        const std::string got = Eval(c.code);
        if (std::strncmp(c.want, "ERROR: ", 7) == 0)
            EXPECT_EQ(got.substr(0, got.find('\n')), c.want) << c.code;
        else
            EXPECT_EQ(got, c.want) << c.code;
    }
    EXPECT_EQ(Eval("RankMgr:ClearAllInst() return RankMgr:GetFirstKillData(3, 2)"), "nil");
}

// The record an instance event hands over is the one the module keeps: a
// script that holds on to it reads it after the event, not a dead local.
TEST_F(RankingBind, AnEventRecordOutlivesItsEvent)
{
    ASSERT_TRUE(Lua("OnPlayerEvent.OnFirstKill = function(r) kept = r end "
                    "OnPlayerEvent.OnInstTime = function(r) keptTime = r end"));
    ASSERT_EQ(Apply(InstMsg(kRkSubFirstKill, 7, 4, 100, "first")), 1);
    ASSERT_EQ(Apply(InstMsg(kRkSubInstTime, 7, 3, 55, "timed")), 1);
    ASSERT_EQ(Apply(InstMsg(kRkSubFirstKill, 8, 1, 200, "other")), 1);
    EXPECT_EQ(Eval("return keptTime.MemNum, keptTime.PlayerInfo[0].Name, keptTime.FormatStr"), "3|timed|");
    EXPECT_EQ(Eval("return kept.MemNum, kept.PlayerInfo[0].Name, kept.OpTime"), "1|other|200")
        << "the last first kill is the one kept";
    // Asking for a held record raises the event again with the same record.
    ASSERT_TRUE(Lua("kept = nil RankMgr:ReqFirstKill(0, 7)"));
    EXPECT_EQ(Eval("return kept.MemNum, kept.PlayerInfo[0].Name"), "4|first");
    EXPECT_TRUE(Sent().empty());
    // The notifications ignore their number.
    ClearRaised();
    ASSERT_TRUE(Lua("OnPlayerEvent.OnFirstKill = nil OnPlayerEvent.OnInstTime = nil "
                    "RankMgr:OnNotifyFirstKill(0) RankMgr:OnNotifyFirstKill(7) RankMgr:OnNotifyInstTime(-1)"));
    EXPECT_EQ(Raised(), (std::vector<std::string>{"OnPlayerEvent.OnNotifyFirstKill",
                                                  "OnPlayerEvent.OnNotifyFirstKill",
                                                  "OnPlayerEvent.OnNotifyInstTime"}));
}

// The requests as the protocol peer reads them.
TEST_F(RankingBind, RequestsAsThePeerReadsThem)
{
    ASSERT_TRUE(Lua("RankMgr:ReqRkLs(1) RankMgr:ReqRkLs(2, 0) RankMgr:ReqInstTime(3, 4) RankMgr:ReqFirstKill(-1, 5) "
                    "rr:ReqSrhSelfRank() rr:ReqSrhCostRank()"));
    EXPECT_EQ(worldtest::DecodeWithPeer("game_wire.py", "decode-request", &connection.sent),
              (std::vector<std::string>{"ok ReqRkLs u1 u11 i0 u0 i-1", "ok ReqRkLs u2 u1012 i0 u0 i0",
                                        "ok ReqInstT u3 i4", "ok ReqFirstK u4294967295 i5", "ok SrhSRR",
                                        "ok SrhSCR"}));
}

// History days: month, day and weekday in local time, in two zones, as
// Python's calendar has them.
TEST_F(RankingBind, HistoryDaysInLocalTimeAgreeWithPython)
{
    // 2024-03-31 23:30 UTC (a Sunday), already a Monday in April in Tokyo,
    // and 2023-12-31 12:00 UTC.
    const uint32_t days[] = {1711927800u, 1704024000u};
    Bytes m{kMsgRanking, kRkSubRechargeHistory, 2};
    for (uint32_t i = 0; i < 2; ++i) {
        Bytes r(kRechargeHistoryRecord, 0);
        StoreLe32(r.data(), i + 1);
        StoreLe32(r.data() + 4, days[i]);
        StoreLe32(r.data() + 8, 10 * (i + 1));
        m.insert(m.end(), r.begin(), r.end());
    }
    for (const char* zone : {"UTC", "Asia/Tokyo"}) {
        SCOPED_TRACE(zone);
        zktest::ScopedTimeZone local(zone);  // Python inherits it
        ASSERT_EQ(Apply(m), 1);
        const zktest::CommandResult py = zktest::RunCommand(
            {zktest::PythonPath(), "-c",
             "import time\n"
             "for i, t in enumerate((" + std::to_string(days[0]) + ", " + std::to_string(days[1]) + ")):\n"
             "    d = time.localtime(t)\n"
             "    print('%d|%d|%d|%d|%d' % (i + 1, d.tm_mon, d.tm_mday, 10 * (i + 1), d.tm_wday + 1))\n"});
        ASSERT_EQ(py.exitCode, 0) << py.out;
        const std::vector<std::string> want = zktest::Lines(py.out);
        ASSERT_EQ(want.size(), 2u);
        EXPECT_EQ(Eval("return rr:GetSearchHistoryInfoNum()"), "2");
        for (int i = 0; i < 2; ++i) {
            const std::string h = "rr:GetSearchHistoryInfoByIdx(" + std::to_string(i) + ")";
            EXPECT_EQ(Eval("local h = " + h + " return h.SelfRank, h.HistoryMonth, h.HistoryDay, h.GainVoucher, "
                           "h.RankCfgId"),
                      want[static_cast<size_t>(i)]);
        }
    }
    // Indexes outside the lists, and the award counts without their tables.
    EXPECT_EQ(Eval("return rr:GetSearchHistoryInfoByIdx(2), rr:GetSearchHistoryInfoByIdx(-1), "
                   "rr:GetSearchInfoByIdx(0), rr:GetSearchCostRankInfoByIdx(0), rr:GetTotalAwardNum(), "
                   "rr:GetTotalCostAwardNum()"),
              "nil|nil|nil|nil|0|0");
}

// A kind left out is today's (the clock stands on a Tuesday, kind 2) where
// the method takes one, 0 for the award count; the spending ranking's
// methods read kind 8.
TEST_F(RankingBind, KindsLeftOutAndTheSpendingRankingsTable)
{
    auto table = [&](int32_t kind, const std::vector<Row>& rows) {
        return InstallTable(&SGetClientCfgList().m_rechargeRanks.slot[kind - 1], gRechargeRankCreators[kind - 1],
                            cfgtest::TabText(gRechargeRankCreators[kind - 1], rows));
    };
    ASSERT_TRUE(table(2, {{{0, "1"}, {1, "tue1"}, {18, "icon1"}, {19, "100"}, {20, "10"}}}));
    ASSERT_TRUE(table(8, {{{0, "1"}, {1, "cost1"}, {18, "cicon"}, {19, "70"}, {20, "0"}}}));
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return rr:GetTotalAwardNum(), rr:GetTotalAwardNum(2), rr:GetTotalCostAwardNum()", "0|1|1"},
        {"return rr:GetAwardDesc(1), rr:GetAwardDesc(1, 8), rr:GetCostAwardDesc(1), rr:GetAwardDesc(1, 3)",
         "tue1|cost1|cost1|"},
        {"return rr:GetCouponsIcon(1), rr:GetCostCouponsIcon(1), rr:GetCouponsIcon(1, 8)", "icon1|cicon|cicon"},
        {"return rr:GetCouponsVoucherPro(1), rr:GetCostCouponsVoucherPro(1)", "100|70"},
        {"return rr:GetAwardItem(2, 0), rr:GetCostAwardItem(1, 4), rr:IsAwardItemEffect(1, -1)", "nil|nil|0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.code), c.want) << c.code;
}

}  // namespace
