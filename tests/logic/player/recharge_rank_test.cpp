// The recharge and cost rankings: the three list messages and the reward rows
// of the ranking tables.
#include <iterator>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "tests/support/test_support.h"
#include "config/rank_tables.h"
#include "player/recharge_rank.h"
#include "tests/logic/player/player_feature_util.h"
#include "tests/logic/player/player_test_util.h"
#include "tests/logic/player/desc_item_world.h"

namespace {

using playertest::Bytes;
using Events = std::vector<std::string>;

class RechargeRankTest : public playertest::PlayerCore {
protected:
    // The tests read local times in a zone of their own; the previous one comes back.
    std::optional<zktest::ScopedTimeZone> tz;

    void SetUp() override
    {
        tz.emplace("UTC");
        PlayerCore::SetUp();
        ASSERT_EQ(initOk, 1);
        Enter();
        rank = &SGetMe()->m_RechargeRank;
    }
    void TearDown() override
    {
        PlayerCore::TearDown();
        tz.reset();
    }
    // Message 132 with a sub-id, a header of `header` bytes after the count
    // and `records` zero-filled records; the count byte says `count`.
    static Bytes Msg(uint8_t sub, uint8_t count, uint32_t header, uint32_t recordSize, uint32_t records)
    {
        Bytes m(3 + header + recordSize * records, 0);
        m[0] = 132;
        m[1] = sub;
        m[2] = count;
        return m;
    }
    bool Table(int32_t kind, const std::vector<cfgtest::Row>& rows)
    {
        return InstallTable(&SGetClientCfgList().m_rechargeRanks.slot[kind - 1], gRechargeRankCreators[kind - 1],
                            cfgtest::TabText(gRechargeRankCreators[kind - 1], rows));
    }
    SPlayerRechargeRank* rank = nullptr;
};

// Each list message replaces its list with the records that lie wholly in
// the message, whatever the count byte claims; a message shorter than its
// header changes nothing.
TEST_F(RechargeRankTest, ListMessagesReadOnlyRecordsInsideTheMessage)
{
    struct Case {
        const char* what;
        uint8_t sub, count;
        uint32_t header, recordSize, records;
        int32_t cut;        // bytes taken off the end
        int expected;       // list length; -1: ignored
    };
    const Case cases[] = {
        {"today exact", 5, 2, 8, 8, 2, 0, 2},
        {"today one byte short", 5, 2, 8, 8, 2, 1, 1},
        {"today count beyond the bytes", 5, 255, 8, 8, 2, 0, 2},
        {"today count 0", 5, 0, 8, 8, 0, 0, 0},
        {"today header short", 5, 0, 8, 8, 0, 1, -1},
        {"history exact", 6, 3, 0, 12, 3, 0, 3},
        {"history one byte short", 6, 3, 0, 12, 3, 1, 2},
        {"history count beyond the bytes", 6, 200, 0, 12, 1, 0, 1},
        {"history header short", 6, 0, 0, 12, 0, 1, -1},
        {"cost exact", 7, 2, 4, 58, 2, 0, 2},
        {"cost one byte short", 7, 2, 4, 58, 2, 1, 1},
        {"cost count beyond the bytes", 7, 255, 4, 58, 1, 0, 1},
        {"cost header short", 7, 0, 4, 58, 0, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A list of 5 before, so an ignored message shows.
        rank->RankList.assign(5, {});
        rank->HistoryList.assign(5, {});
        rank->CostRankList.assign(5, {});
        Bytes m = Msg(c.sub, c.count, c.header, c.recordSize, c.records);
        m.resize(m.size() - static_cast<size_t>(c.cut));
        ClearRaised();
        SApplyRechargeRankMsg(m.data(), static_cast<uint32_t>(m.size()));
        const int32_t got = c.sub == 5 ? rank->GetSearchInfoNum()
                            : c.sub == 6 ? rank->GetSearchHistoryInfoNum()
                                         : rank->GetSearchCostRankInfoNum();
        EXPECT_EQ(got, c.expected < 0 ? 5 : c.expected);
        EXPECT_EQ(Raised().size(), c.expected < 0 ? 0u : 1u);
    }
}

TEST_F(RechargeRankTest, RecordsAndEvents)
{
    Bytes today = Msg(5, 1, 8, 8, 1);
    StoreLe32(today.data() + 3, static_cast<uint32_t>(-4));
    StoreLe32(today.data() + 7, 9);
    StoreLe32(today.data() + 11, 3);
    StoreLe32(today.data() + 15, 6000);
    ClearRaised();
    SApplyRechargeRankMsg(today.data(), static_cast<uint32_t>(today.size()));
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.OnRefRechargeRank -4 9"}));
    ASSERT_NE(rank->GetSearchInfoByIdx(0), nullptr);
    EXPECT_EQ(rank->GetSearchInfoByIdx(0)->Rank, 3);
    EXPECT_EQ(rank->GetSearchInfoByIdx(0)->RechargeVal, 6000);
    EXPECT_EQ(rank->GetSearchInfoByIdx(-1), nullptr);
    EXPECT_EQ(rank->GetSearchInfoByIdx(1), nullptr);

    // 2023-11-14 22:13:20 UTC, a Tuesday.
    Bytes history = Msg(6, 1, 0, 12, 1);
    StoreLe32(history.data() + 3, 7);
    StoreLe32(history.data() + 7, 1700000000);
    StoreLe32(history.data() + 11, 120);
    ClearRaised();
    SApplyRechargeRankMsg(history.data(), static_cast<uint32_t>(history.size()));
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.OnRefRechargeRankHistory"}));
    const SRechargeRankHistoryInfo* h = rank->GetSearchHistoryInfoByIdx(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->SelfRank, 7);
    EXPECT_EQ(h->HistoryMonth, 11);
    EXPECT_EQ(h->HistoryDay, 14);
    EXPECT_EQ(h->GainVoucher, 120);
    EXPECT_EQ(h->RankCfgId, 2u);
}

// The wire's name fields may be full to the last byte; the copies keep 16
// and 32 characters and end with a NUL.
TEST_F(RechargeRankTest, CostRankNamesStayInTheirFields)
{
    Bytes m = Msg(7, 1, 4, 58, 1);
    StoreLe32(m.data() + 3, 0xFFFFFFF0u);
    StoreLe32(m.data() + 7, 1);
    std::memset(m.data() + 11, 'a', 17);
    std::memset(m.data() + 28, 'b', 33);
    StoreLe32(m.data() + 61, 4000000000u);
    ClearRaised();
    SApplyRechargeRankMsg(m.data(), static_cast<uint32_t>(m.size()));
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.OnRefCostRank 4294967280"}));
    const SCostRankInfo* c = rank->GetSearchCostRankInfoByIdx(0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::string(c->RoleName), std::string(16, 'a'));
    EXPECT_EQ(std::string(c->SvrName), std::string(32, 'b'));
    EXPECT_EQ(c->Purchase, 4000000000u);
}

TEST_F(RechargeRankTest, RewardRowsByKindAndWeekday)
{
    // Three ranks in the Tuesday table, one in the cost table.
    // Award items are written as their four kind numbers; a lone number is
    // no item.
    ASSERT_TRUE(Table(2, {{{0, "1"}, {1, "tue1"}, {2, "1,2,0,1"}, {3, "501"}, {6, "3"}, {14, "1"}, {18, "icon1"},
                           {19, "100"}, {20, "10"}},
                          {{0, "2"}, {1, "tue2"}, {19, "50"}},
                          {{0, "3"}, {1, "tue3"}}}));
    ASSERT_TRUE(Table(8, {{{0, "1"}, {1, "cost1"}, {18, "cicon"}}}));
    // The clock stands on Tuesday 2023-11-14 (UTC).
    EXPECT_EQ(SPlayerRechargeRank::GetTodayKind(), 2);
    EXPECT_EQ(rank->GetAwardDesc(3), "tue3");
    EXPECT_EQ(rank->GetAwardDesc(3, 2), "tue3");
    EXPECT_EQ(rank->GetAwardDesc(4), "");
    EXPECT_EQ(rank->GetAwardDesc(0), "");
    EXPECT_EQ(rank->GetAwardDesc(1, 3), "");   // no Wednesday table
    EXPECT_EQ(rank->GetCostAwardDesc(1), "cost1");
    EXPECT_EQ(rank->GetCostCouponsIcon(1), "cicon");
    EXPECT_EQ(rank->GetCouponsIcon(1), "icon1");

    // Kinds at both ends.
    EXPECT_EQ(rank->GetTotalAwardNum(0), 0);
    EXPECT_EQ(rank->GetTotalAwardNum(9), 0);
    EXPECT_EQ(rank->GetTotalAwardNum(2), 3);
    EXPECT_EQ(rank->GetTotalCostAwardNum(), 1);
    EXPECT_EQ(rank->GetAwardDesc(1, 9), "");

    SRechargeAwardItem item;
    ASSERT_TRUE(rank->GetAwardItem(1, 0, 0, &item));
    EXPECT_EQ(std::vector<int32_t>(std::begin(item.Keys), std::end(item.Keys)), (std::vector<int32_t>{1, 2, 0, 1}));
    EXPECT_EQ(item.Count, 3);
    EXPECT_FALSE(rank->GetAwardItem(1, 1, 0, &item));
    EXPECT_FALSE(rank->GetAwardItem(1, 4, 0, &item));
    EXPECT_FALSE(rank->GetAwardItem(1, -1, 0, &item));
    {
        playertest::DescItemWorld items;
        SSetPlayerFeatureWorld(&items);
        EXPECT_NE(rank->GetAwardItem(1, 0), nullptr);
        EXPECT_EQ(rank->GetAwardItem(1, 1), nullptr);
        EXPECT_EQ(rank->GetAwardItem(1, 0, 9), nullptr);
        EXPECT_EQ(rank->GetCostAwardItem(1, 0), nullptr);
        SSetPlayerFeatureWorld(nullptr);
        EXPECT_EQ(items.calls, std::vector<std::string>{"DescItem 1,2,0,1 3 0"});
    }
    EXPECT_EQ(rank->IsAwardItemEffect(1, 0), 1);
    EXPECT_EQ(rank->IsAwardItemEffect(9, 0), 0);

    // backcfg0 - backcfg1 x (rank - 1); a missing cell counts -1.
    EXPECT_EQ(rank->GetCouponsVoucherPro(1), 100);
    EXPECT_EQ(rank->GetCouponsVoucherPro(2), 50 + 1);
    EXPECT_EQ(rank->GetCouponsVoucherPro(3), -1 + 2);
    EXPECT_EQ(rank->GetCouponsVoucherPro(4), 0);
}

TEST_F(RechargeRankTest, SundayIsKindSeven)
{
    // 2023-11-19 12:00 UTC is a Sunday, 2023-11-20 a Monday.
    EXPECT_EQ(SLocalWeekdayMon1(1700395200), 7);
    EXPECT_EQ(SLocalWeekdayMon1(1700395200 + 86400), 1);
}

TEST_F(RechargeRankTest, RequestsAndTheCostRankNeedsThePlayer)
{
    playertest::RequestLog log;
    log.Install();
    EXPECT_EQ(rank->ReqSrhSelfRank(), 1);
    EXPECT_EQ(rank->ReqSrhHistoryInfo(), 1);
    EXPECT_EQ(rank->ReqGainAward(), 1);
    EXPECT_EQ(rank->ReqSrhCostRank(), 1);
    EXPECT_EQ(log.Names(), "SrhSRR;SrhRHI;GainRA;SrhSCR");
    SPlayerRechargeRank detached;
    EXPECT_EQ(detached.ReqSrhCostRank(), 0);
}

} // namespace
