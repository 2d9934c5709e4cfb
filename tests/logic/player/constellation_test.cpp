/*
 * Tests the local player's constellation feature. SConstellationMgr::ApplyMessage decodes messages
 * whose first byte is 138 and whose second byte picks a kind: fortune, speed match, stamp state or
 * a list of change records. Each kind lands in the SPlayerConstellation of `me`, and the test
 * reads back the values, the events raised and the requests sent. The request methods check local
 * state and the installed star, sign and common tables before they send a named request over the
 * test connection or show a result code through FakeHost. The star costs, cool-downs, counts and
 * attribute totals in the expectations are worked out from those tables.
 */
#include "player/constellation.h"
#include "task/constellation_mgr.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/player_feature_tables.h"
#include "player/player.h"
#include "tests/logic/player/feature_fixture.h"
#include "tests/logic/player/desc_item_world.h"

namespace {

using playertest::Bytes;
using playertest::Concat;
using playertest::IntArg;
using Events = std::vector<std::string>;

class FakeHost final : public IConstellationHost {
public:
    // Records every result code in `shown`, so StampCheckCodes can require exactly one code for a
    // refusal and none when the request is sent.
    void ShowResultMsg(int32_t code, int32_t) override { shown.push_back(code); }
    // Only price config 9, the value installed as cleanonecd_fixcfg, has a price; every other
    // config costs 0. The speed-finish tests change `price` to drive the overflow and negative
    // cases.
    int32_t GetPriceIB(int32_t priceCfg) override { return priceCfg == 9 ? price : 0; }

    int32_t price = 10;
    std::vector<int32_t> shown;
};

constexpr uint32_t kBirthTime = 1700000000;   // the 15th of November at UTC+3

// Sign 4 has stars 1 (attribute 3 +10) and 2 (attribute 5 +20); sign 0 has
// star 3 (attribute 3 +7) with prices near the 32-bit limit. Sign 4's
// completion adds attribute 3 +5; sign 0's first completion attribute is
// out of range.
class ConstellationTest : public playertest::ZonedFeatureCore {
protected:
    void SetUp() override
    {
        ZonedFeatureCore::SetUp();
        SSetConstellationHost(&host);
        sign = &me->GetConstellation();
        // Star rows: column 2 is the sign, 3 the star's 1-based number, 5 and 6 the attribute and
        // its bonus, 7, 8 and 9 the point, experience and money costs, and 10 the cool-down in
        // seconds. Star index s in the request methods is 0-based, so (4, 1) is row 2 and gets its
        // 900-second cool-down. Row 3 leaves column 10 empty, which StampCoolDownOperations reads
        // back as -1.
        ASSERT_TRUE(InstallFixed(SCfgSlotOf("constellstar"), gConstellStarSetCreator,
                                 {
                                     {{0, "1"}, {2, "4"}, {3, "1"}, {5, "3"}, {6, "10"}, {7, "100"}, {8, "1000"},
                                      {9, "50"}, {10, "600"}},
                                     {{0, "2"}, {2, "4"}, {3, "2"}, {5, "5"}, {6, "20"}, {7, "200"}, {8, "2000"},
                                      {9, "60"}, {10, "900"}},
                                     {{0, "3"}, {2, "0"}, {3, "1"}, {5, "3"}, {6, "7"}, {7, "2000000000"},
                                      {8, "2000000000"}, {9, "2000000000"}},
                                 }));
        // There is one row per sign, and only signs 0 and 4 are filled. Columns 21 and 24 hold the
        // completion attribute and its value, so sign 4 gives attribute 3 +5. Sign 0 names
        // attribute 16, which no total ever counts.
        std::vector<cfgtest::Row> rows(12);
        rows[0] = {{2, "40"}, {21, "16"}, {24, "99"}};
        rows[4] = {{2, "44"}, {21, "3"}, {24, "5"}};
        ASSERT_TRUE(InstallFixed(SCfgSlotOf("constellation"), gConstellationSetCreator, rows));
        // With etched_max_usecnt=3 the original stamp count is 3, and cost_addpro=50 makes costs
        // rise by half their base per stamp level. openfunc_lv=0 leaves the feature open until
        // StampCheckCodes raises it.
        ASSERT_TRUE(InstallIni(SCfgSlotOf("constellcfg"), gConstellCfgCreator,
                               "[ConstellCommonVar]\r\netched_max_usecnt=3\r\ncleanonecd_fixcfg=9\r\n"
                               "cleanonecd_costitemcnt=10\r\ncost_addpro=50\r\nopenfunc_lv=0\r\n"));
    }
    void TearDown() override
    {
        SSetConstellationHost(nullptr);
        ZonedFeatureCore::TearDown();
    }
    // Clears the events first, so the result holds only what this one message raised.
    Events Apply(const Bytes& m)
    {
        ClearRaised();
        SConstellationMgr::ApplyMessage(m.data(), static_cast<uint32_t>(m.size()));
        return Raised();
    }
    // Each record is a kind byte and a little-endian 32-bit value, 5 bytes in all. Two records
    // make 2 + 10 = 12 bytes.
    static Bytes Changes(std::initializer_list<std::pair<int, int32_t>> records)
    {
        Bytes m{138, 3};
        for (const auto& [kind, value] : records) {
            m.push_back(static_cast<uint8_t>(kind));
            Bytes v(4);
            StoreLe32(v.data(), static_cast<uint32_t>(value));
            m.insert(m.end(), v.begin(), v.end());
        }
        return m;
    }
    // Overwrites one key of the installed constellcfg in place, so a case can change the open
    // level or item count without installing the ini again.
    void SetCfg(int32_t key, int32_t value) { SIniCfgSetInt(SGetFixedCfg(SCfgSlotOf("constellcfg")), key, value); }
    // Cool-down ends are server timestamps, so they are set and checked against this clock.
    uint32_t Now() const { return SSvrUnixTimeStamp(); }

    FakeHost host;
    SPlayerConstellation* sign = nullptr;
};

// The fortune, speed match and stamp messages have fixed lengths of 15, 86 and 26 bytes. One byte
// short must change nothing and raise nothing, rather than apply what could be read.
TEST_F(ConstellationTest, ShortFixedMessagesAreIgnoredWhole)
{
    Bytes fortune{138, 0, 7, 9, 0, 0, 0, 0, 1, 0, 0, 0, 4, 2, 11};
    Bytes match(86, 0);
    match[0] = 138;
    match[1] = 1;
    Bytes stamp(26, 0);
    stamp[0] = 138;
    stamp[1] = 2;
    stamp[2] = 2;
    struct Case {
        const char* what;
        Bytes msg;
        Events events;
    } cases[] = {
        {"fortune one byte short", Bytes(fortune.begin(), fortune.end() - 1), {}},
        {"match one byte short", Bytes(match.begin(), match.end() - 1), {}},
        {"stamp state one byte short", Bytes(stamp.begin(), stamp.end() - 1), {}},
        {"sub-id alone", Bytes{138, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Apply(c.msg), c.events);
        EXPECT_EQ(sign->GetWealthFortune(), 0);
        EXPECT_EQ(sign->GetSMPlayerDataByIdx(0)->IsValid(), 0);
        EXPECT_EQ(sign->GetStampLv(), 0);
    }
    // The full fortune message is accepted once the short ones are refused, so the refusals came
    // from the length and not the content.
    EXPECT_EQ(Apply(fortune), Events{"OnPlayerEvent.OnChgFortune"});
    EXPECT_EQ(sign->GetWealthFortune(), 7);
    EXPECT_EQ(sign->GetLoveFortune(), 9);
    EXPECT_EQ(sign->FortuneRefreshed, 1);
    EXPECT_EQ(sign->GetSpeedMatchByIdx(0), 4);
    EXPECT_EQ(sign->GetSpeedMatchByIdx(2), 11);
    EXPECT_EQ(sign->GetFortuneBuffId(), 44);
    EXPECT_EQ(Apply(stamp), Events{"OnPlayerEvent.OnSyncStampData"});
    EXPECT_EQ(sign->GetStampLv(), 2);
}

// Each speed-match record takes 28 bytes: the profession byte at its start, the level 4 bytes in
// and a 20-byte name 8 bytes in. Three records plus the two header bytes make 86. A name that
// fills all 20 bytes must still read as a whole string, so Name must hold a terminator of its own.
TEST_F(ConstellationTest, SpeedMatchNamesOfTwentyBytesStayInTheirField)
{
    Bytes m(86, 0);
    m[0] = 138;
    m[1] = 1;
    m[2] = 3;
    StoreLe32(m.data() + 6, 42);
    std::memset(m.data() + 10, 'N', 20);   // no NUL, the next record follows
    m[30] = 1;
    StoreLe32(m.data() + 34, 7);
    std::memcpy(m.data() + 38, "Ann", 3);
    EXPECT_EQ(Apply(m), Events{"OnPlayerEvent.OnSpeedMatch"});
    const SSMPlayerData* first = sign->GetSMPlayerDataByIdx(0);
    EXPECT_EQ(first->Prof, 3);
    EXPECT_EQ(first->Level, 42);
    EXPECT_EQ(std::string(first->Name), std::string(20, 'N'));
    EXPECT_EQ(first->IsValid(), 1);
    EXPECT_STREQ(sign->GetSMPlayerDataByIdx(1)->Name, "Ann");
    EXPECT_EQ(sign->GetSMPlayerDataByIdx(2)->IsValid(), 0);
    // Indices other than 0, 1 and 2 return null.
    EXPECT_EQ(sign->GetSMPlayerDataByIdx(3), nullptr);
    EXPECT_EQ(sign->GetSMPlayerDataByIdx(-1), nullptr);
}

// Change records are read only while a whole 5-byte record remains. A trailing partial record is
// dropped, and the records before it still apply.
TEST_F(ConstellationTest, ChangeRecordsEndAtTheMessageEnd)
{
    struct Case {
        const char* what;
        Bytes msg;
        int32_t useCnt, extraLeft;
    } cases[] = {
        {"13 bytes apply two records", [] { Bytes m = Changes({{1, 5}, {2, 6}}); m.push_back(2); return m; }(), 5, 6},
        {"one byte short of the second", [] { Bytes m = Changes({{1, 5}, {2, 6}}); m.pop_back(); return m; }(), 5, 0},
        {"no whole record", Bytes{138, 3, 1, 5, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset(0) keeps a value stored by one case from passing the next one's check.
        sign->Reset(0);
        Apply(c.msg);
        EXPECT_EQ(sign->GetStampUseCnt(), c.useCnt);
        EXPECT_EQ(sign->GetStampExtraResidueCnt(), c.extraLeft);
    }
}

TEST_F(ConstellationTest, ChangeRecordsStoreClampAndTell)
{
    // Kind 2 is clamped to 65535. Sending 65535 again then raises nothing, so an event is raised
    // only when the stored value changes.
    EXPECT_EQ(Apply(Changes({{2, 70000}})), Events{"OnPlayerEvent.OnStampUseCntChged"});
    EXPECT_EQ(sign->GetStampExtraResidueCnt(), 65535);
    EXPECT_TRUE(Apply(Changes({{2, 65535}})).empty());
    // Kinds 16 and above are skipped without an event.
    EXPECT_TRUE(Apply(Changes({{16, 3}, {255, 3}})).empty());
    // Kind 0 sets the extra maximum, 15 the stamp level and 7 a star count of sign 4. The events
    // come in record order.
    EXPECT_EQ(Apply(Changes({{0, 2}, {15, 1}, {7, 1}})),
              (Events{"OnPlayerEvent.OnStampUseCntChged", "OnPlayerEvent.OnStampLevelChged",
                      "OnPlayerEvent.OnStampStarChged 4"}));
    EXPECT_EQ(sign->GetStampExtraMaxCnt(), 2);
    EXPECT_EQ(sign->GetStampLv(), 1);
    EXPECT_EQ(sign->GetStampStarNum(4), 1);
    // The smallest value names no star and changes no cached total.
    sign->UpAttrCache[3] = 77;
    EXPECT_EQ(Apply(Changes({{7, INT32_MIN}})), Events{"OnPlayerEvent.OnStampStarChged 4"});
    EXPECT_EQ(sign->UpAttrCache[3], 77);
}

TEST_F(ConstellationTest, StarChangeRecomputesOneOrAllCachedTotals)
{
    // Filling every cached total with 12345 shows which totals a change recomputed and which it
    // left alone.
    auto poison = [&] {
        for (int32_t& v : sign->UpAttrCache)
            v = 12345;
    };
    // A star stamped below the sign's count: only its attribute (3).
    poison();
    Apply(Changes({{7, 1}}));
    for (int32_t a = 0; a < kStampAttrs; ++a)
        EXPECT_EQ(sign->UpAttrCache[a], a == 3 ? 10 : 12345) << a;
    // The sign completed: every attribute.
    poison();
    Apply(Changes({{7, 2}}));
    for (int32_t a = 0; a < kStampAttrs; ++a)
        EXPECT_EQ(sign->UpAttrCache[a], a == 3 ? 15 : a == 5 ? 20 : 0) << a;
}

TEST_F(ConstellationTest, TotalBonusAtStampLevelsZeroAndOne)
{
    // Stamps one star of sign 4. Each case sets the level and clears the cache to -1, and every
    // expected total is computed rather than the stored -1.
    sign->StampValues[kStampStarNum0 + 4] = 1;
    struct Case {
        int32_t level, attr, total;
    } cases[] = {
        // Level 0: the stamped star only.
        {0, 3, 10},
        {0, 5, 0},
        // Level 1: sign 4's completion value 5, all of sign 4's stars (10),
        // the stamped star (10) and all of sign 0's stars (7).
        {1, 3, 32},
        {1, 5, 20},
        {-1, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.attr));
        sign->StampValues[kStampLv] = c.level;
        std::fill(std::begin(sign->UpAttrCache), std::end(sign->UpAttrCache), -1);
        EXPECT_EQ(sign->GetTotalUpAttrVal(c.attr), c.total);
    }
    // Attributes outside 0–15 and signs outside 0–11 give 0.
    EXPECT_EQ(sign->GetTotalUpAttrVal(-1), 0);
    EXPECT_EQ(sign->GetTotalUpAttrVal(16), 0);
    EXPECT_EQ(sign->GetStarTotalUpAttrVal(4, 3), 10);
    EXPECT_EQ(sign->GetStarTotalUpAttrVal(12, 3), 0);
    EXPECT_EQ(SConstellationMgr::GetStarTotalUpAttrVal(99, 4, 5), 20);
    EXPECT_EQ(SConstellationMgr::GetStarTotalUpAttrVal(2, 4, 16), 0);
    EXPECT_EQ(SConstellationMgr::GetStarNum(4), 2);
    EXPECT_EQ(SConstellationMgr::GetStarNum(12), 0);
}

// Costs are base × (100 + 50 × level) / 100 in 64 bits. For example, sign 4 star 0 at level 1
// costs 100 × 150 / 100 = 150 points. At level 65535 sign 0's 2e9 becomes 2e9 × 32768.5 = 65537e9,
// while money is clamped to INT32_MAX. A sign or star outside the tables gives kStarCostNone for
// all three.
TEST_F(ConstellationTest, StarCostsScaleWithTheLevelAndNeverOverflow)
{
    struct Case {
        int32_t level, c, s;
        int64_t point, exp;
        int32_t money;
    } cases[] = {
        {0, 4, 0, 100, 1000, 50},
        {1, 4, 0, 150, 1500, 75},
        {1, 4, 1, 300, 3000, 90},
        // 2e9 + 1e9 is beyond 32 bits: the money is held at the limit.
        {1, 0, 0, 3000000000, 3000000000, 2147483647},
        {65535, 0, 0, 65537000000000, 65537000000000, 2147483647},
        {0, -1, 0, kStarCostNone, kStarCostNone, kStarCostNone},
        {0, 12, 0, kStarCostNone, kStarCostNone, kStarCostNone},
        {0, 4, 2, kStarCostNone, kStarCostNone, kStarCostNone},
        {0, 4, -1, kStarCostNone, kStarCostNone, kStarCostNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.c) + " " + std::to_string(c.s));
        sign->StampValues[kStampLv] = c.level;
        EXPECT_EQ(sign->GetStarCostPoint(c.c, c.s), c.point);
        EXPECT_EQ(sign->GetStarCostExp(c.c, c.s), c.exp);
        EXPECT_EQ(sign->GetStarCostMoney(c.c, c.s), c.money);
    }
}

TEST_F(ConstellationTest, IndexedQueriesGiveNeutralAnswersOutOfRange)
{
    sign->StampValues[kStampStarNum0] = 2;
    sign->StampValues[kStampStarNum0 + 11] = 3;
    EXPECT_EQ(sign->GetStampStarNum(0), 2);
    EXPECT_EQ(sign->GetStampStarNum(11), 3);
    EXPECT_EQ(sign->GetStampStarNum(-1), 0);
    EXPECT_EQ(sign->GetStampStarNum(12), 0);
    EXPECT_EQ(sign->GetTotalStampNum(), 5);
    EXPECT_EQ(sign->GetSpeedMatchByIdx(-1), -1);
    EXPECT_EQ(sign->GetSpeedMatchByIdx(3), -1);
    EXPECT_EQ(sign->GetFortuneBuffId(), 0);
    EXPECT_EQ(sign->GetSpeedMatchNum(), 3);
    // Residue: max(3 + extra - used, 0) + extra left.
    sign->StampValues[kStampExtraMaxCnt] = 1;
    sign->StampValues[kStampUseCnt] = 6;
    sign->StampValues[kStampExtraResidueCnt] = 2;
    EXPECT_EQ(sign->GetStampOriginalMaxCnt(), 3);
    EXPECT_EQ(sign->GetStampMaxCnt(), 4);
    EXPECT_EQ(sign->GetCurStampResidueCnt(), 2);
}

// A year or month of 0 is refused before anything is sent, and year 1900 is raised to 1970. After
// OnSyncBirthday has stored a date, a second ReqSetBirthday sends nothing.
TEST_F(ConstellationTest, BirthdayIsSetOnceAndRaisedToNineteenSeventy)
{
    EXPECT_EQ(sign->ReqSetBirthday(0, 5, 3), 0);
    EXPECT_EQ(sign->ReqSetBirthday(1900, 0, 3), 0);
    EXPECT_TRUE(connection.sent.empty());
    EXPECT_EQ(sign->ReqSetBirthday(1900, 5, 3), 1);
    ASSERT_EQ(connection.sent.size(), 1u);
    EXPECT_EQ(connection.sent[0].name, "ReqSetBrd");
    EXPECT_EQ(connection.sent[0].args, Concat({IntArg(1970), IntArg(5), IntArg(3)}));

    ClearRaised();
    // A birth time of 0 is ignored without an event.
    sign->OnSyncBirthday(0, 1);
    EXPECT_TRUE(Raised().empty());
    sign->OnSyncBirthday(kBirthTime, 7);
    // The local date at UTC+3 is a day after the UTC date: the 15th of
    // November is scorpio's.
    EXPECT_EQ(Raised(), Events{"OnPlayerEvent.OnSyncBirthday 2023 11 15 7"});
    EXPECT_EQ(sign->GetConstellation(), 10);
    connection.sent.clear();
    EXPECT_EQ(sign->ReqSetBirthday(1990, 5, 3), 0);
    EXPECT_TRUE(connection.sent.empty());
}

// A fortune refresh needs a synced birthday, and a speed match needs a fortune that has arrived.
// After the fortune message arrives, CanBeRefreshFortune drops to 0 and a second refresh is
// refused.
TEST_F(ConstellationTest, FortuneThenSpeedMatch)
{
    EXPECT_EQ(sign->ReqRefreshFortune(), 0);
    EXPECT_EQ(sign->ReqSpeedMatch(), 0);
    sign->OnSyncBirthday(kBirthTime, 0);
    EXPECT_EQ(sign->CanBeRefreshFortune(), 1);
    EXPECT_EQ(sign->ReqSpeedMatch(), 0);
    EXPECT_EQ(sign->ReqRefreshFortune(), 1);
    Apply(Bytes{138, 0, 1, 2, 0, 0, 0, 0, 1, 0, 0, 0, 4, 5, 6});
    EXPECT_EQ(sign->CanBeRefreshFortune(), 0);
    EXPECT_EQ(sign->ReqRefreshFortune(), 0);
    EXPECT_EQ(sign->ReqSpeedMatch(), 1);
    EXPECT_EQ(SentNames(), (std::vector<std::string>{"ReqRfFte", "ReqSM"}));
    for (const auto& r : connection.sent)
        EXPECT_TRUE(r.args.empty());
}

// Each case breaks exactly one condition, so the single code shown names the check that refused
// it. Sign 4 star 0 costs 100 energy and 1000 experience at level 0, so 99 and 999 fail. Three
// uses meet etched_max_usecnt. Code 0 means the request was sent and nothing was shown.
TEST_F(ConstellationTest, StampCheckCodes)
{
    struct Case {
        const char* what;
        int32_t openLv, cdLeft, stamped, used, energy;
        uint64_t exp;
        int32_t s, code;
    } cases[] = {
        {"below the open level", 1, 0, 0, 0, 100, 1000, 0, 1},
        {"cooling down", 0, 30, 0, 0, 100, 1000, 0, 125},
        {"already stamped", 0, 0, 1, 0, 100, 1000, 0, 1},
        {"beyond the list", 0, 0, 0, 0, 100, 1000, 2, 1},
        {"no stamps left", 0, 0, 0, 3, 100, 1000, 0, 121},
        {"energy short", 0, 0, 0, 0, 99, 1000, 0, 122},
        {"experience short", 0, 0, 0, 0, 100, 999, 0, 123},
        {"may stamp", 0, 0, 0, 0, 100, 1000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetCfg(kConstellOpenFuncLv, c.openLv);
        // A cool-down end of 0 means there is no cool-down.
        sign->StampCDEnd = c.cdLeft != 0 ? static_cast<int32_t>(Now()) + c.cdLeft : 0;
        sign->StampValues[kStampStarNum0 + 4] = c.stamped;
        sign->StampValues[kStampUseCnt] = c.used;
        me->Attr[kAttrEnergy] = c.energy;
        me->Exp = c.exp;
        host.shown.clear();
        connection.sent.clear();
        EXPECT_EQ(sign->ReqStampStarEx(4, c.s), c.code == 0 ? 1 : 0);
        if (c.code == 0) {
            EXPECT_TRUE(host.shown.empty());
            ASSERT_EQ(connection.sent.size(), 1u);
            EXPECT_EQ(connection.sent[0].name, "RepStampEx");
            EXPECT_EQ(connection.sent[0].args, Concat({IntArg(4), IntArg(c.s)}));
        } else {
            EXPECT_EQ(host.shown, std::vector<int32_t>{c.code});
            EXPECT_TRUE(connection.sent.empty());
        }
    }
    // A sign outside 0-11 is refused before any check.
    host.shown.clear();
    EXPECT_EQ(sign->ReqStampStarEx(-1, 0), 0);
    EXPECT_EQ(sign->ReqStampStarEx(12, 0), 0);
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(ConstellationTest, SpeedFinishPricesTheMinutesLeft)
{
    // There are three hours left. One hour costs 600 and two hours 1200. Hours of -1, or any count
    // beyond the time left such as INT32_MAX, price all 3 hours at 1800, and 0 or -2 give 10.
    sign->StampCDEnd = static_cast<int32_t>(Now()) + 3 * 3600;
    EXPECT_EQ(sign->CalcStampResidueTime(), 3 * 3600);
    struct Case {
        int32_t hours, cost;
    } cases[] = {{1, 600}, {-1, 1800}, {2, 1200}, {0, 10}, {-2, 10}, {INT32_MAX, 1800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hours);
        EXPECT_EQ(sign->CalcSpeedFinishCostIB(c.hours), c.cost);
    }
    EXPECT_EQ(sign->CalcSpeedFinishCostIB(), 600);
    // A price and a count that overflow 32 bits are held at the limit.
    host.price = INT32_MAX;
    SetCfg(kConstellCleanOneCdCostItemCnt, INT32_MAX);
    // INT32_MAX as both price and item count overflows 32 bits, so the cost is clamped to
    // INT32_MAX instead of wrapping. A negative price then gives 0.
    EXPECT_EQ(sign->CalcSpeedFinishCostIB(-1), INT32_MAX);
    host.price = -5;
    EXPECT_EQ(sign->CalcSpeedFinishCostIB(-1), 0);

    EXPECT_EQ(sign->ReqSpeedFinish(2), 1);
    ASSERT_EQ(connection.sent.size(), 1u);
    EXPECT_EQ(connection.sent[0].name, "ReqCSF");
    EXPECT_EQ(connection.sent[0].args, IntArg(2));
    sign->StampCDEnd = 0;
    EXPECT_EQ(sign->CalcStampResidueTime(), 0);
    // With no cool-down running, there is nothing to speed up and nothing is sent.
    EXPECT_EQ(sign->ReqSpeedFinish(1), 0);
    // With no valid owner, the cost reads 0.
    sign->Owner = 3;
    EXPECT_EQ(sign->CalcSpeedFinishCostIB(-1), 0);
}

TEST_F(ConstellationTest, StampCoolDownOperations)
{
    ClearRaised();
    // Sign 4 has no star at index 5, so no cool-down starts, though the event list below shows
    // OnStampExSucess is still raised.
    sign->OnStampExSucess(4, 5);   // no such star
    EXPECT_EQ(sign->StampCDEnd, 0);
    sign->OnStampExSucess(4, 1);
    EXPECT_EQ(sign->StampCDEnd, static_cast<int32_t>(Now()) + 900);
    EXPECT_EQ(sign->StampExConstell, 4);
    EXPECT_EQ(sign->StampExStar, 1);
    // An empty cool-down cell reads -1.
    sign->OnStampExSucess(0, 0);
    EXPECT_EQ(sign->StampCDEnd, static_cast<int32_t>(Now()) - 1);
    sign->OnSpeedFinishSucess(123);
    EXPECT_EQ(sign->StampCDEnd, 123);
    sign->OnStampExFinish();
    EXPECT_EQ(sign->StampCDEnd, 0);
    EXPECT_EQ(sign->StampExConstell, 0);
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.OnStampExSucess", "OnPlayerEvent.OnStampExSucess",
                                "OnPlayerEvent.OnSpeedFinishStampSuc", "OnPlayerEvent.OnStampExFinish"}));
}

TEST_F(ConstellationTest, ReentryResetsTheState)
{
    sign->OnSyncBirthday(kBirthTime, 0);
    sign->StampValues[kStampLv] = 3;
    sign->UpAttrCache[2] = 8;
    // Clear marks the feature ownerless (Owner -1), and ApplyMessage then refuses even a whole
    // change record. Init restores the owner and leaves every value at its initial state,
    // including the -1 cache totals and speed-match entries.
    me->Clear();
    EXPECT_EQ(sign->Owner, -1);
    EXPECT_FALSE(SConstellationMgr::ApplyMessage(Changes({{1, 5}}).data(), 7));
    me->Init(0, 77, "Hero", nullptr);
    EXPECT_EQ(sign->Owner, 0);
    EXPECT_EQ(sign->GetConstellation(), -1);
    EXPECT_EQ(sign->GetBirthdayYear(), 0u);
    EXPECT_EQ(sign->GetStampLv(), 0);
    EXPECT_EQ(sign->UpAttrCache[2], -1);
    EXPECT_EQ(sign->GetSpeedMatchByIdx(1), -1);
}

// The etching item named by "etched_itemid", shown with the number of them
// in the bag; nothing without an owner or an item text.
TEST_F(ConstellationTest, EtchedItemCarriesTheBagCount)
{
    playertest::DescItemWorld items;
    // The bag holds four of item 6,2,9, and the expected DescItem call carries that 4. With bagBox
    // false the second call gets a count of 0, so no count is taken without the bag.
    items.bag[{6, 2, 9}] = 4;
    SSetPlayerFeatureWorld(&items);
    EXPECT_EQ(sign->GetStampEtchedItem(), nullptr);   // no text configured
    ASSERT_TRUE(InstallIni(SCfgSlotOf("constellcfg"), gConstellCfgCreator,
                           "[ConstellCommonVar]\r\netched_itemid=6,2,9,1\r\n"));
    EXPECT_NE(sign->GetStampEtchedItem(), nullptr);
    items.bagBox = false;
    EXPECT_NE(sign->GetStampEtchedItem(), nullptr);
    sign->Owner = 3;   // nobody there
    EXPECT_EQ(sign->GetStampEtchedItem(), nullptr);
    // An ownerless query never reaches the item world, so only two DescItem calls are recorded.
    SSetPlayerFeatureWorld(nullptr);
    EXPECT_EQ(items.calls, (Events{"DescItem 6,2,9,1 4 0", "DescItem 6,2,9,1 0 0"}));
}

} // namespace
