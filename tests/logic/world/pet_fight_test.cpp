/*
 * Exercises SCreatureActivity, the per-player creature-fight state, against the pet tables and
 * settings the fixture installs. It covers the challenge price and remaining counts, award money
 * and award items, the rank list, challenge list and fight result messages, and the challenge,
 * search and result requests. Messages are built from the codec peer's JSON form. Most checks
 * compare the OnCreatureEvent calls the scripts log, or the requests the recording connection
 * decodes. Each test owns one activity bound to owner slot 0, where the fixture put the local
 * player, so owner lookups reach that player unless a test uses another slot or a zero Id.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/logic/world/pet_fight_fixture.h"
#include "world/pet/creature_activity.h"

// The creature-fight state: challenge counts and prices, awards, the rank
// list (sub-id 6), the challenge list (sub-id 7), fight results (sub-id 8)
// and the fight requests.

namespace {

using pettest::PetFightTest;
using Strings = std::vector<std::string>;

// Wraps each sub-id handler so a test can pass an encoded message vector; each handler returns
// false when it refuses a message.
class PetFight : public PetFightTest {
protected:
    SCreatureActivity activity;

    void SetUp() override
    {
        PetFightTest::SetUp();
        // Bound to slot 0 only after the base SetUp, because the player in that slot exists only
        // from then on.
        activity.Init(0);
    }
    bool Rank(const std::vector<uint8_t>& m) { return activity.OnFightRank(m.data(), static_cast<uint32_t>(m.size())); }
    bool Challenge(const std::vector<uint8_t>& m)
    {
        return activity.OnChallengeData(m.data(), static_cast<uint32_t>(m.size()));
    }
    bool Result(const std::vector<uint8_t>& m)
    {
        return activity.OnFightResult(m.data(), static_cast<uint32_t>(m.size()));
    }
    // The challenges by iteration, as "rank:name".
    Strings Iterate()
    {
        Strings out;
        // Begin resets the cursor and Next returns null once the map is exhausted, so the loop
        // needs no count; entries come out in rank order.
        activity.BeginChallengeIter();
        while (SCrtFightChallengeInfo* e = activity.NextChallengeIter())
            out.push_back(std::to_string(e->Rank) + ":" + e->RoleName);
        return out;
    }
};

// ---------------------------------------------------------------- counts and prices

TEST_F(PetFight, ChallengePriceFollowsTheCostRows)
{
    // Each row gives an upper bound on the purchase number a = bought + 1 and a multiplier. The
    // price is a times the param of the first row whose bound reaches a; past every bound the last
    // row's param is used.
    ASSERT_TRUE(FightCosts({{"1", "10"}, {"5", "20"}}));
    const struct {
        int32_t bought;
        int32_t price;
    } cases[] = {
        {0, 10},    // a = 1: the first row
        {2, 60},    // a = 3: the second row, 3 x 20
        {4, 100},   // a = 5: the second row still reaches it
        {5, 120},   // a = 6: no row, 6 x the last row's 20
    };
    for (const auto& c : cases) {
        me->CreatureChallengeBought = c.bought;
        EXPECT_EQ(activity.GetChallengeIBCost(), c.price) << c.bought;
    }
    // Without an owner player the last row's price stands.
    SCreatureActivity orphan;
    // Slot 3 holds no player, so no purchase count is read.
    orphan.Init(3);
    EXPECT_EQ(orphan.GetChallengeIBCost(), 20);
}

TEST_F(PetFight, ChallengePriceWithoutCostRows)
{
    ASSERT_TRUE(FightCosts({}));
    // With no rows the price is negative and follows the purchase number: bought 2 gives a = 3 and
    // -3, while an activity never given an owner gives -1.
    me->CreatureChallengeBought = 2;
    EXPECT_EQ(activity.GetChallengeIBCost(), -3);
    SCreatureActivity orphan;
    EXPECT_EQ(orphan.GetChallengeIBCost(), -1);
}

TEST_F(PetFight, ResidueCountsAreTheMaximaLessTheOwnersCounts)
{
    // The maxima come from enablechallenge_cnt=10 and enablechallenge_buycnt=5 in the fixture's
    // settings, and the residues subtract used and bought: 10 - 3 = 7 and 5 - 5 = 0.
    me->CreatureChallengeUsed = 3;
    me->CreatureChallengeBought = 5;
    me->CreatureContinueWin = 4;
    EXPECT_EQ(activity.GetMaxChallengeCnt(), 10);
    EXPECT_EQ(activity.GetMaxChallengeBuyCnt(), 5);
    EXPECT_EQ(activity.GetResidueChallengeCnt(), 7);
    EXPECT_EQ(activity.GetResidueChallengeBuyCnt(), 0);
    EXPECT_EQ(activity.GetContinueWinCnt(), 4);

    // Owner slots without a player (or a player without an id) give 0.
    for (int32_t slot : {-1, 1}) {
        // Slot -1 is out of range, and the fixture never put a player in slot 1.
        SCreatureActivity other;
        other.Init(slot);
        EXPECT_EQ(other.GetResidueChallengeCnt(), 0) << slot;
        EXPECT_EQ(other.GetResidueChallengeBuyCnt(), 0) << slot;
        EXPECT_EQ(other.GetContinueWinCnt(), 0) << slot;
    }
    // A zero Id makes the player count as absent even though the slot is filled.
    me->Id = 0;
    EXPECT_EQ(activity.GetResidueChallengeCnt(), 0);
}

TEST_F(PetFight, AwardMoneyByRank)
{
    // The award is base - param x (rank - 1) from the first row whose range reaches the rank: rank
    // 0 gives 5000 + 100 = 5100, and rank 10 gives 5000 - 900 = 4100. Kind 0 is a win, kind 1 a
    // loss paid at fight_award_failedcfg percent (50 here), and any other kind pays nothing.
    ASSERT_TRUE(FightAwards({{"10", "5000", "100"}, {"100", "3000", "10"}}));
    const struct {
        int32_t rank;
        int32_t flag;
        int32_t kind;
        int32_t money;
    } cases[] = {
        {0, 0, 0, 5100},     // rank 0: base + step of the first row
        {1, 0, 0, 5000},
        {10, 0, 0, 4100},
        {11, 0, 0, 2900},    // the second row: 3000 - 10 x 10
        {11, 0, 1, 1450},    // a loss: half of it
        {11, 1, 1, 1450},    // the flag only matters for a win
        {11, 1, 0, 0},
        {11, 0, 2, 0},
        {11, 0, -1, 0},
        {900, 0, 0, 3010},   // rank bounded by 500; no row reaches it: 8000 - 10 x 499
        {-5, 0, 1, 2800},    // below every range: the first row, 5000 + 100 x 6, halved
    };
    for (const auto& c : cases) {
        // selfRank is written directly, so no OnRefCrtFightInfo event is raised.
        activity.selfRank = c.rank;
        EXPECT_EQ(activity.GetAwardMoney(c.flag, c.kind), c.money) << c.rank << " " << c.flag << " " << c.kind;
    }
}

TEST_F(PetFight, AwardMoneyWithoutAwardRowsUsesTheSettings)
{
    ASSERT_TRUE(FightAwards({}));
    activity.selfRank = 3;
    // With no rows the settings decide: fight_award_cfg less fight_award_decreasecfg for each
    // place below rank 1, so rank 3 gives 8000 - 50 x 2 = 7900.
    EXPECT_EQ(activity.GetAwardMoney(0, 0), 8000 - 50 * 2);
    // Huge settings wrap through 32 bits instead of overflowing.
    ASSERT_TRUE(PetSettings("[CreatureFight]\r\nfight_award_cfg=0\r\nfight_award_decreasecfg=2147483647\r\n"
                            "fight_award_ranklower=500\r\nfight_award_failedcfg=100\r\n"));
    activity.selfRank = 4;
    // Rank 4 takes three steps of 2147483647 in unsigned arithmetic, and the result is read back
    // as a signed 32-bit value.
    EXPECT_EQ(activity.GetAwardMoney(0, 0), static_cast<int32_t>(0u - 3u * 2147483647u));
}

TEST_F(PetFight, AwardItemIconAndTips)
{
    // Only rank 1 has a row. Ranks without one give an empty string rather than null, which keeps
    // EXPECT_STREQ well defined.
    ASSERT_TRUE(tables.InstallTab(SCfgSlotOf(kCrtAwardName), gCrtAwardCfgCreator,
                                  {{{"crtaward_rank", "1"}, {"crtaward_awarditem_icon", "gold.png"},
                                    {"crtaward_awarditem_tips", "Chest"}}}));
    EXPECT_STREQ(activity.GetAwardItemIcon(1), "gold.png");
    EXPECT_STREQ(activity.GetAwardItemTips(1), "Chest");
    for (int32_t n : {0, 2, -1}) {
        EXPECT_STREQ(activity.GetAwardItemIcon(n), "") << n;
        EXPECT_STREQ(activity.GetAwardItemTips(n), "") << n;
    }
}

TEST_F(PetFight, SetSelfRankRaisesOnlyOnAChange)
{
    // The rank starts at 0, so setting 0 is no change and raises nothing; the second 12 is no
    // change either.
    activity.SetSelfRank(0);
    EXPECT_TRUE(Events().empty());
    activity.SetSelfRank(12);
    activity.SetSelfRank(12);
    EXPECT_EQ(activity.GetSelfRank(), 12);
    EXPECT_EQ(Events(), Strings{"OnCreatureEvent.OnRefCrtFightInfo"});
}

// ---------------------------------------------------------------- requests

TEST_F(PetFight, ChallengeRequestNeedsAPetAndAChallengeLeft)
{
    // Used equals the maximum of 10, so only the 5 purchases left can allow a challenge, and a
    // request also needs at least one pet in the owner's list.
    me->CreatureChallengeUsed = 10;
    me->CreatureChallengeBought = 0;
    EXPECT_EQ(activity.ReqChallenge(4), 0) << "no pet";
    ASSERT_NE(AddPet(501, 1), nullptr);
    EXPECT_EQ(activity.ReqChallenge(4), 1) << "purchases left";
    me->CreatureChallengeBought = 5;
    // Both residues are now 0, so the request is refused and nothing is sent.
    EXPECT_EQ(activity.ReqChallenge(5), 0) << "nothing left";
    me->CreatureChallengeUsed = 9;
    // The count is sent as given, even when negative; only pets and residues are checked.
    EXPECT_EQ(activity.ReqChallenge(-6), 1) << "a challenge left";
    SCreatureActivity orphan;
    orphan.Init(2);
    // Slot 2 holds no player, so the request is refused before anything is sent.
    EXPECT_EQ(orphan.ReqChallenge(1), 0);
    EXPECT_EQ(SentRequests(), (Strings{R"({"request": "ReqChall", "n": 4})", R"({"request": "ReqChall", "n": -6})"}));
}

TEST_F(PetFight, SearchAndResultRequestsNeedAnOwnerPlayer)
{
    // Both requests need only an owner with a nonzero Id; the number and the text go out
    // unchanged.
    EXPECT_EQ(activity.ReqSearchRank(30), 1);
    EXPECT_EQ(activity.ReqLookResult("fight-0042"), 1);
    me->Id = 0;
    EXPECT_EQ(activity.ReqSearchRank(1), 0);
    EXPECT_EQ(activity.ReqLookResult("x"), 0);
    EXPECT_EQ(SentRequests(), (Strings{R"({"request": "ReqCFSR", "n": 30})",
                                      R"({"request": "ReqCFLR", "text": "fight-0042"})"}));
}

// ---------------------------------------------------------------- sub-id 6

TEST_F(PetFight, RankListReplacesTheEntries)
{
    // Each sub-id 6 message has two header numbers and a list of rank and name entries. The event
    // reports the second number, the entry count, then the first number as a signed 32-bit value,
    // so 4000000000 shows as -294967296.
    const auto m = Encode({
        R"({"msg": 136, "sub": 6, "first": 4000000000, "second": 65535, "entries": [[3, "Ann"], [9, "Bo"]]})",
        R"({"msg": 136, "sub": 6, "first": 5, "second": 6, "entries": [[70000, "", "41414141414141414141414141414141"]]})",
        R"({"msg": 136, "sub": 6, "first": 1, "second": 2, "entries": [[1, "", "4242424242424242424242424242424242"]]})",
        R"({"msg": 136, "sub": 6, "first": 8, "second": 9, "entries": []})",
    });
    ASSERT_EQ(m.size(), 4u);
    activity.selfRank = 44;
    ASSERT_TRUE(Rank(m[0]));
    ASSERT_EQ(activity.GetFightRankNum(), 2);
    EXPECT_EQ(activity.GetFightRankByIdx(0)->Rank, 3);
    EXPECT_STREQ(activity.GetFightRankByIdx(0)->RoleName, "Ann");
    EXPECT_STREQ(activity.GetFightRankByIdx(1)->RoleName, "Bo");
    EXPECT_EQ(activity.GetFightRankByIdx(2), nullptr);
    EXPECT_EQ(activity.GetFightRankByIdx(-1), nullptr);
    // Reading the rank list never touches selfRank.
    EXPECT_EQ(activity.selfRank, 44);

    ASSERT_TRUE(Rank(m[1]));
    ASSERT_EQ(activity.GetFightRankNum(), 1);
    // Ranks are kept in 16 bits, so 70000 becomes 4464.
    EXPECT_EQ(activity.GetFightRankByIdx(0)->Rank, 70000 & 0xFFFF);
    EXPECT_STREQ(activity.GetFightRankByIdx(0)->RoleName, "AAAAAAAAAAAAAAAA");
    // A name of 17 bytes without a NUL keeps its first 16 characters.
    ASSERT_TRUE(Rank(m[2]));
    EXPECT_STREQ(activity.GetFightRankByIdx(0)->RoleName, "BBBBBBBBBBBBBBBB");

    // An empty list is accepted and removes every entry.
    ASSERT_TRUE(Rank(m[3]));
    EXPECT_EQ(activity.GetFightRankNum(), 0);
    EXPECT_EQ(Events(), (Strings{"OnCreatureEvent.OnRefCFRank 65535 2 -294967296",
                                 "OnCreatureEvent.OnRefCFRank 6 1 5", "OnCreatureEvent.OnRefCFRank 2 1 1",
                                 "OnCreatureEvent.OnRefCFRank 9 0 8"}));
}

TEST_F(PetFight, RankListShorterThanItsCountIsRefusedWhole)
{
    // m[2] declares two entries but carries only one. m[1] is read first to give a list that the
    // refused messages must leave as it was.
    const auto m = Encode({R"({"msg": 136, "sub": 6, "first": 1, "second": 2, "entries": [[3, "Ann"], [4, "Bo"]]})",
                           R"({"msg": 136, "sub": 6, "first": 1, "second": 2, "entries": [[5, "Cy"]]})",
                           R"({"msg": 136, "sub": 6, "first": 1, "second": 2, "entries": [[5, "Cy"]], "n": 2})"});
    ASSERT_EQ(m.size(), 3u);
    ASSERT_TRUE(Rank(m[1]));
    ClearEvents();
    // Every cut of a whole message, and a count beyond the entries sent.
    for (size_t cut = 0; cut < m[0].size(); ++cut) {
        const std::vector<uint8_t> part(m[0].begin(), m[0].begin() + static_cast<std::ptrdiff_t>(cut));
        // A zero-length cut is passed as null data and must be refused like any other short
        // message.
        EXPECT_FALSE(activity.OnFightRank(part.empty() ? nullptr : part.data(), static_cast<uint32_t>(cut))) << cut;
    }
    EXPECT_FALSE(Rank(m[2]));
    // Refused messages neither change the list nor raise OnRefCFRank.
    ASSERT_EQ(activity.GetFightRankNum(), 1);
    EXPECT_STREQ(activity.GetFightRankByIdx(0)->RoleName, "Cy");
    EXPECT_TRUE(Events().empty());
}

// ---------------------------------------------------------------- sub-id 7

std::string ChallengeJson(int replace, int count, int firstRank = 1)
{
    // Entry i gets rank firstRank + i, template i + 1, name P<i>, profession i mod 5 and fight
    // value -100 x i; the expected event strings below follow this.
    std::string entries;
    for (int i = 0; i < count; ++i)
        entries += std::string(i ? ", " : "") + R"({"rank": )" + std::to_string(firstRank + i) +
                   R"(, "template": )" + std::to_string(i + 1) + R"(, "name": "P)" + std::to_string(i) +
                   R"(", "prof": )" + std::to_string(i % 5) + R"(, "fight_val": )" + std::to_string(-100 * i) + "}";
    return R"({"msg": 136, "sub": 7, "replace": )" + std::to_string(replace) + R"(, "entries": [)" + entries + "]}";
}

TEST_F(PetFight, ChallengeListKeepsAtMostFiveEntries)
{
    const auto m = Encode({ChallengeJson(0, 7, 10)});
    ASSERT_EQ(m.size(), 1u);
    // A sub-id 7 message is a 3-byte head followed by 26-byte entries, here 3 + 7 x 26 = 185
    // bytes.
    ASSERT_EQ(m[0].size(), 3u + 7 * 26);
    ASSERT_TRUE(Challenge(m[0]));
    // Only the first five entries are stored; the sixth and seventh are dropped without an event.
    EXPECT_EQ(Iterate(), (Strings{"10:P0", "11:P1", "12:P2", "13:P3", "14:P4"}));
    EXPECT_EQ(Events(), (Strings{"OnCreatureEvent.SwtChallengeData 10 ch10:1:P0:0:0",
                                 "OnCreatureEvent.SwtChallengeData 11 ch11:2:P1:1:-100",
                                 "OnCreatureEvent.SwtChallengeData 12 ch12:3:P2:2:-200",
                                 "OnCreatureEvent.SwtChallengeData 13 ch13:4:P3:3:-300",
                                 "OnCreatureEvent.SwtChallengeData 14 ch14:5:P4:4:-400"}));
}

TEST_F(PetFight, ChallengeListReadsOnlyWholeEntries)
{
    const auto m = Encode({ChallengeJson(0, 2, 5)});
    ASSERT_EQ(m.size(), 1u);
    const struct {
        size_t length;
        bool read;
        size_t entries;
    } cases[] = {{0, false, 0}, {2, false, 0}, {3, true, 0}, {28, true, 0}, {29, true, 1}, {54, true, 1},
                 {55, true, 2}};
    for (const auto& c : cases) {
        // Init empties the challenges, so each length starts from none.
        activity.Init(0);
        const std::vector<uint8_t> part(m[0].begin(), m[0].begin() + static_cast<std::ptrdiff_t>(c.length));
        EXPECT_EQ(activity.OnChallengeData(part.empty() ? nullptr : part.data(), static_cast<uint32_t>(c.length)),
                  c.read)
            << c.length;
        EXPECT_EQ(activity.challenges.size(), c.entries) << c.length;
    }
}

TEST_F(PetFight, ReplacingChallengeListEmptiesFirstAndRaisesOnce)
{
    // A list with replace 1 empties the map before adding its entries and raises a single
    // RefChallengeData instead of one event per entry. m[3] has replace 0 and adds to what is
    // there.
    const auto m = Encode({ChallengeJson(0, 3, 20), ChallengeJson(1, 2, 30), ChallengeJson(1, 0),
                           R"({"msg": 136, "sub": 7, "replace": 0, "entries": [{"rank": 31, "name": "Old"},
                               {"rank": 31, "name": "New"}]})"});
    ASSERT_EQ(m.size(), 4u);
    ASSERT_TRUE(Challenge(m[0]));
    ClearEvents();
    ASSERT_TRUE(Challenge(m[1]));
    EXPECT_EQ(Iterate(), (Strings{"30:P0", "31:P1"}));
    EXPECT_EQ(Events(), Strings{"OnCreatureEvent.RefChallengeData"});
    // Two entries of one rank: the later one stays.
    ASSERT_TRUE(Challenge(m[3]));
    // 30:P0 survives because m[3] does not replace; only the entry of rank 31 is overwritten.
    EXPECT_EQ(Iterate(), (Strings{"30:P0", "31:New"}));
    ClearEvents();
    // A replacing list of no entries (3 bytes) empties the list.
    ASSERT_EQ(m[2].size(), 3u);
    ASSERT_TRUE(Challenge(m[2]));
    EXPECT_TRUE(activity.challenges.empty());
    EXPECT_EQ(Events(), Strings{"OnCreatureEvent.RefChallengeData"});
}

TEST_F(PetFight, CursorAfterAReplacingListStandsAtTheEnd)
{
    const auto m = Encode({ChallengeJson(0, 3, 1), ChallengeJson(1, 2, 7), ChallengeJson(0, 1, 9)});
    ASSERT_EQ(m.size(), 3u);
    // Entries of ranks 1 to 3 are read, then the cursor is moved onto the first.
    ASSERT_TRUE(Challenge(m[0]));
    activity.BeginChallengeIter();
    ASSERT_NE(activity.NextChallengeIter(), nullptr);
    // The map is emptied under the cursor: nothing more until a new Begin.
    ASSERT_TRUE(Challenge(m[1]));
    // Null after the map is emptied, and still null on a repeated call.
    EXPECT_EQ(activity.NextChallengeIter(), nullptr);
    EXPECT_EQ(activity.NextChallengeIter(), nullptr);
    activity.BeginChallengeIter();
    SCrtFightChallengeInfo* first = activity.NextChallengeIter();
    ASSERT_NE(first, nullptr);
    // Iteration runs in rank order, so the replacing list's lowest rank, 7, comes first.
    EXPECT_EQ(first->Rank, 7);
    // An entry added while iterating keeps the cursor valid and is reached.
    ASSERT_TRUE(Challenge(m[2]));
    // The rank 9 entry added by m[2] comes after 7 and 8 because the map is ordered by rank.
    for (int32_t rank : {8, 9}) {
        SCrtFightChallengeInfo* next = activity.NextChallengeIter();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->Rank, rank);
    }
    EXPECT_EQ(activity.NextChallengeIter(), nullptr);
    EXPECT_EQ(activity.NextChallengeIter(), nullptr);
}

TEST_F(PetFight, EmptyChallengesIterateToNothing)
{
    activity.BeginChallengeIter();
    // An empty map gives null on the very first call.
    EXPECT_EQ(activity.NextChallengeIter(), nullptr);
}

TEST_F(PetFight, InitKeepsTheRankListButNotTheChallenges)
{
    const auto m = Encode({ChallengeJson(0, 2), R"({"msg": 136, "sub": 6, "entries": [[1, "Ann"]]})"});
    ASSERT_EQ(m.size(), 2u);
    ASSERT_TRUE(Challenge(m[0]));
    ASSERT_TRUE(Rank(m[1]));
    activity.selfRank = 9;
    // Init resets selfRank, the challenges and the cursor, but keeps the rank list read from
    // sub-id 6.
    activity.Init(0);
    EXPECT_EQ(activity.selfRank, 0);
    EXPECT_TRUE(activity.challenges.empty());
    EXPECT_EQ(activity.NextChallengeIter(), nullptr);
    EXPECT_EQ(activity.GetFightRankNum(), 1);
}

// ---------------------------------------------------------------- sub-id 8

TEST_F(PetFight, FightResultUnpacksEveryField)
{
    const auto m = Encode({
        R"({"msg": 136, "sub": 8, "fight_uuid": "fight-1", "target_name": "Brenna", "target_prof": 3,
            "self_uuid": "pet-a", "self_name": "Grey Wolf", "self_template": 65535, "target_uuid": "pet-b",
            "target_pet_name": "Tusk", "target_template": 2, "result_type": 2, "rank_chg": 1, "challenge": 1,
            "gold": -7, "silver": 300, "rank": 40000})",
        R"({"msg": 136, "sub": 8, "fight_uuid": "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
            "target_name_raw": "5858585858585858585858585858585858", "types": 255, "target_prof": 255})",
    });
    ASSERT_EQ(m.size(), 2u);
    // A sub-id 8 message is 220 bytes. Byte 208 packs the result type in its high four bits and
    // the rank change in its low four, so 2 and 1 give 0x21.
    ASSERT_EQ(m[0].size(), 220u);
    EXPECT_EQ(m[0][208], 0x21);
    ASSERT_TRUE(Result(m[0]));
    // The second message sets every bit of that byte, giving 15 for both fields. Its fight id is
    // cut to 49 characters and the target name to 16, and fields it leaves out read as empty
    // strings or 0.
    ASSERT_TRUE(Result(m[1]));
    EXPECT_EQ(Events(),
              (Strings{"OnCreatureEvent.OnCrtFightResult "
                       "fight-1|Brenna|3|pet-a|Grey Wolf|65535|pet-b|Tusk|2|2|1|1|-7|300|40000",
                       "OnCreatureEvent.OnCrtFightResult " + std::string(49, 'F') + "|" + std::string(16, 'X') +
                           "|255|||0|||0|15|15|0|0|0|0"}));
}

TEST_F(PetFight, ShortFightResultIsRefused)
{
    const auto m = Encode({R"({"msg": 136, "sub": 8, "fight_uuid": "f"})"});
    ASSERT_EQ(m.size(), 1u);
    // Every cut, including zero bytes passed as null, is refused and raises no result.
    for (size_t cut = 0; cut < m[0].size(); ++cut) {
        const std::vector<uint8_t> part(m[0].begin(), m[0].begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(activity.OnFightResult(part.empty() ? nullptr : part.data(), static_cast<uint32_t>(cut))) << cut;
    }
    EXPECT_TRUE(Events().empty());
}

// ---------------------------------------------------------------- shutdown

TEST_F(PetFight, ModuleShutdownFreesTheLocalPlayersFightRecords)
{
    const auto m = Encode({ChallengeJson(0, 3, 4), R"({"msg": 136, "sub": 6, "entries": [[1, "Ann"], [2, "Bo"]]})"});
    ASSERT_EQ(m.size(), 2u);
    SCreatureMgr mgr;
    // The manager hands each message to the local player's creature list, whose activity is the
    // one own refers to.
    for (const auto& message : m)
        ASSERT_EQ(1, mgr.OnMessage(message.data(), static_cast<uint32_t>(message.size())));
    SCreatureActivity& own = me->GetCreatureList().GetActivity();
    ASSERT_EQ(own.challenges.size(), 3u);
    ASSERT_EQ(own.GetFightRankNum(), 2);
    // A new set-up keeps the rank list (the scripts may still read it).
    own.Init(0);
    EXPECT_EQ(own.GetFightRankNum(), 2);
    // The challenges are read again after Init emptied them, so Shutdown has entries to free.
    ASSERT_TRUE(own.OnChallengeData(m[0].data(), static_cast<uint32_t>(m[0].size())));

    // Shutdown empties both the challenges and the rank list, and the cursor then returns null.
    mgr.Shutdown();
    EXPECT_TRUE(own.challenges.empty());
    EXPECT_EQ(own.NextChallengeIter(), nullptr);
    EXPECT_EQ(own.GetFightRankNum(), 0);
    EXPECT_EQ(own.GetFightRankByIdx(0), nullptr);
}

} // namespace
