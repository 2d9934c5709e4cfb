// Achievements and titles of the local player: the login messages 17 and
// 18, the script operations and the title slots of the avatar.
#include <climits>

#include "config/player_tables.h"
#include "player/achievement_title.h"
#include "tests/logic/player/request_log.h"
#include "tests/logic/player/desc_item_world.h"

namespace {

using namespace playertest;
using Events = std::vector<std::string>;

// The avatar's eight title slots.
class FakeWearer final : public ITitleWearer {
public:
    bool avatar = true;
    // Indexed by colour. A slot of 0 means nothing is worn there, since removing a worn title
    // leaves its slot at 0.
    int32_t slots[kTitleColourCount] = {};
    // Counts MarkHeadRefresh calls. Taking off a worn title must refresh exactly once.
    int refreshes = 0;
    bool HasAvatar() const override { return avatar; }
    int32_t GetTitleSlot(int32_t colour) const override { return slots[colour]; }
    void SetTitleSlot(int32_t colour, int32_t id) override { slots[colour] = id; }
    void MarkHeadRefresh() override { ++refreshes; }
};

// A message of `length` bytes, all `fill` except the leading id byte 17. With length 513 and fill
// 2 the test expects achievements 1 and 512 to read as rewarded.
Bytes AchMsg(uint32_t length, uint8_t fill)
{
    Bytes m(length, fill);
    // Length 0 yields an empty message instead of writing to element 0 of an empty vector.
    if (!m.empty())
        m[0] = 17;
    return m;
}

struct TitleRec {
    uint16_t id;
    int32_t seconds;
};
// Id byte 18, then one 6-byte record per title: a 16-bit id and 32-bit seconds, both
// little-endian. `extra` appends 0xFF bytes as a trailing partial record. For example, {{7, 5}}
// with extra 5 gives 1 + 6 + 5 = 12 bytes, one short of two records.
Bytes TitleMsg(std::initializer_list<TitleRec> recs, size_t extra = 0)
{
    Bytes m{18};
    for (const TitleRec& r : recs) {
        uint8_t b[6];
        StoreLe16(b, r.id);
        // Negative seconds travel as their two's-complement bits, so the reader must take them as
        // signed for -1 and INT_MIN to mean "never ends".
        StoreLe32(b + 2, static_cast<uint32_t>(r.seconds));
        m.insert(m.end(), b, b + 6);
    }
    m.insert(m.end(), extra, 0xFF);
    return m;
}

// The wearer is installed before Enter, so everything Enter starts already finds it. It is removed
// before the base teardown, so no pointer to this fixture's member outlives the test.
class AchTitleTest : public PlayerRequests {
protected:
    void SetUp() override
    {
        PlayerRequests::SetUp();
        SSetTitleWearer(&wearer);
        Enter();
    }
    void TearDown() override
    {
        SSetTitleWearer(nullptr);
        PlayerRequests::TearDown();
    }
    // Achievements 1..3: values 10, 20, 30; 2 is not valid.
    void InstallAchievements()
    {
        // Static, so the creator outlives this call and the table built from it.
        static SPlayerAchieveCreator creator;
        // Column 0 is the id, 5 the value, 18 the validity flag, 12 the comma-separated reward
        // item keys and 19 the parent id. Row 2's "bad" keys make its key lookup fail.
        const std::vector<cfgtest::Row> rows = {
            {{0, "1"}, {5, "10"}, {18, "1"}, {12, "1,2,3,4"}, {19, "0"}},
            {{0, "2"}, {5, "20"}, {18, "0"}, {12, "bad"}, {19, "1"}},
            {{0, "3"}, {5, "30"}, {18, "1"}},
        };
        ASSERT_TRUE(InstallTable(&SGetClientCfgList().m_fixed[SCfgSlotOf(kPlayerAchieveName)], creator,
                                 cfgtest::TabText(creator, rows)));
    }
    // Titles 1..4: colour, persist, valid.
    void InstallTitles()
    {
        static SPlayerTitleSetCreator creator;
        constexpr int kColor = 3, kPersist = 122, kValid = 125;
        // Title 2 lasts 3600 seconds. Title 3 is not valid and has colour 9, outside the eight
        // slots. Title 4 names no colour (-1).
        const std::vector<cfgtest::Row> rows = {
            {{0, "1"}, {1, "Brave"}, {kColor, "2"}, {kPersist, "-1"}, {kValid, "1"}},
            {{0, "2"}, {1, "Swift"}, {kColor, "2"}, {kPersist, "3600"}, {kValid, "1"}},
            {{0, "3"}, {1, "Gone"}, {kColor, "9"}, {kPersist, "-1"}, {kValid, "0"}},
            {{0, "4"}, {1, "Odd"}, {kColor, "-1"}, {kPersist, "-1"}, {kValid, "1"}},
        };
        ASSERT_TRUE(InstallTable(&SGetClientCfgList().m_fixed[SCfgSlotOf(kPlayerTitleName)], creator,
                                 cfgtest::TabText(creator, rows)));
    }
    SPlayerAchievement& Ach() { return SGetMe()->GetAchievement(); }
    SPlayerTitle& Titles() { return SGetMe()->GetTitle(); }

    FakeWearer wearer;
};

// Only a message of exactly 513 bytes is applied. Other lengths raise nothing and set no rewarded
// flag, and Reset(0) before each case keeps an applied case from leaking into the next.
TEST_F(AchTitleTest, AchievementMessageIsAppliedOnlyWhole)
{
    struct Case {
        uint32_t length;
        bool applied;
    } cases[] = {{513, true}, {512, false}, {514, false}, {1, false}};
    for (const Case& c : cases) {
        Ach().Reset(0);
        const Events ev = SendAndLog(AchMsg(c.length, 2));
        EXPECT_EQ(ev == Events{"OnPlayerEvent.OnAchievementLoaded"}, c.applied) << c.length;
        EXPECT_EQ(Ach().IsRwded(1), c.applied) << c.length;
        EXPECT_EQ(Ach().IsRwded(512), c.applied) << c.length;
    }
}

TEST_F(AchTitleTest, GainAndRewardFollowTheTable)
{
    InstallAchievements();
    ClearRaised();
    Ach().GainAchievement(1);
    Ach().GainAchievement(1);   // already gained: nothing
    Ach().GainAchievement(2);   // not valid: nothing
    // Ids 0, -1, 513 and INT_MIN are outside 1..512 and are ignored without an event, as are 0 and
    // 513 for rewards below.
    for (int id : {0, -1, 513, INT_MIN})
        Ach().GainAchievement(id);
    // Achievement 5 has no table row but is accepted as rewarded.
    Ach().ProcessAchieveRwded(5);
    Ach().ProcessAchieveRwded(0);
    Ach().ProcessAchieveRwded(513);
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.GainedAchievement 1", "OnPlayerEvent.OnAchievementRwded 5"}));
    EXPECT_TRUE(Ach().IsGained(1));
    EXPECT_FALSE(Ach().IsGained(2));
    EXPECT_TRUE(Ach().IsRwded(5));

    // Rewarded ones are not asked for again; anything else is the server's call.
    Ach().ReqRwd(5);
    Ach().ReqRwd(1);
    // Only rewarded achievements are filtered out. Id 600, outside 1..512, is still sent.
    Ach().ReqRwd(600);
    EXPECT_EQ(Sent(), (Events{"RqAchRwd u1", "RqAchRwd u600"}));

    // 1 (10) and 5 (no row: -1) count.
    EXPECT_EQ(Ach().GetTotalAchieveVal(), 9);
    EXPECT_EQ(SPlayerAchievement::GetAchVal(3), 30);
    EXPECT_EQ(SPlayerAchievement::GetAchVal(9), -1);
    EXPECT_EQ(SPlayerAchievement::GetAchParentId(2), 1);
    EXPECT_EQ(SPlayerAchievement::GetAchParentId(1), 0);
    int32_t keys[4] = {};
    // The first argument picks one of four key slots, so 4 and -1 fail.
    EXPECT_TRUE(SPlayerAchievement::GetAchRwdItemKeys(0, 1, keys));
    EXPECT_EQ(keys[3], 4);
    EXPECT_FALSE(SPlayerAchievement::GetAchRwdItemKeys(0, 2, keys));
    EXPECT_FALSE(SPlayerAchievement::GetAchRwdItemKeys(4, 1, keys));
    EXPECT_FALSE(SPlayerAchievement::GetAchRwdItemKeys(-1, 1, keys));

    // As description items: only the rewards with keys are asked for.
    playertest::DescItemWorld items;
    SSetPlayerFeatureWorld(&items);
    EXPECT_NE(SPlayerAchievement::GetAchRwdItem(0, 1), nullptr);
    for (const auto& [n, id] : std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {4, 1}, {-1, 1}, {0, 0}})
        EXPECT_EQ(SPlayerAchievement::GetAchRwdItem(n, id), nullptr) << n << " " << id;
    SSetPlayerFeatureWorld(nullptr);
    EXPECT_EQ(items.calls.size(), 1u);
    EXPECT_EQ(SPlayerAchievement::GetAchRwdItem(0, 1), nullptr);   // no item module: none
}

TEST_F(AchTitleTest, TitleMessageReadsWholeRecordsOnly)
{
    const int64_t now = plat::UnixTime();
    struct Case {
        const char* name;
        Bytes msg;
        std::vector<std::pair<int32_t, int64_t>> titles;   // id, expiry
    } cases[] = {
        {"no records", TitleMsg({}), {}},
        {"one", TitleMsg({{7, 3600}}), {{7, now + 3600}}},
        {"never ends", TitleMsg({{7, -1}}), {{7, -1}}},
        {"near 2^31", TitleMsg({{7, INT_MAX}}), {{7, now + INT_MAX}}},
        {"most negative", TitleMsg({{7, INT_MIN}}), {{7, -1}}},
        {"two, the same id twice", TitleMsg({{7, 5}, {9, 0}, {7, 10}}), {{7, now + 10}, {9, now}}},
        {"one byte short of two", TitleMsg({{7, 5}}, 5), {{7, now + 5}}},
        {"id 65535", TitleMsg({{65535, 1}}), {{65535, now + 1}}},
    };
    for (const Case& c : cases) {
        // Release empties the titles so each case starts from none.
        Titles().Release();
        const Events ev = SendAndLog(c.msg);
        EXPECT_EQ(ev, Events{"OnPlayerEvent.OnTitleLoaded"}) << c.name;
        ASSERT_EQ(Titles().Titles.size(), c.titles.size()) << c.name;
        for (const auto& [id, expiry] : c.titles) {
            ASSERT_TRUE(Titles().HaveTitle(id)) << c.name;
            EXPECT_EQ(Titles().Titles.at(id).ExpireTime, expiry) << c.name;
        }
    }
    // Titles the message does not name stay; a message without its id byte
    // changes nothing.
    Send(TitleMsg({{1, -1}}));
    Send(TitleMsg({{2, -1}}));
    Titles().OnTitlesMessage(nullptr, 0);
    const uint8_t id = 18;
    Titles().OnTitlesMessage(&id, 0);
    EXPECT_TRUE(Titles().HaveTitle(1));
    EXPECT_TRUE(Titles().HaveTitle(2));
}

// The second clock argument is the Unix time, as 1700000000 + 3600 = 1700003600 shows. -5 seconds
// also reads as -1. GetExpireTime returns the low 32 bits of ExpireTime, so 2^32 + 5 reads 5.
TEST_F(AchTitleTest, TitleExpiryReadsAsLow32BitsOrMinusOne)
{
    plat::SetTestClock(10000, 1700000000);
    Send(TitleMsg({{1, 3600}, {2, -5}}));
    EXPECT_EQ(Titles().Titles.at(1).GetExpireTime(), 1700003600);
    EXPECT_EQ(Titles().Titles.at(2).GetExpireTime(), -1);
    SPlayerTitleObj far;
    far.ExpireTime = (int64_t{1} << 32) + 5;
    EXPECT_EQ(far.GetExpireTime(), 5);
}

TEST_F(AchTitleTest, AddingAnOwnedTitleRemovesItFirst)
{
    InstallTitles();
    Titles().AddTitle(2);
    // The expiry is now plus the persist column.
    EXPECT_EQ(Titles().Titles.at(2).ExpireTime, plat::UnixTime() + 3600);
    ClearRaised();
    // Adding an owned title raises its removal before the new add. Titles that are not valid or
    // have no row raise nothing and are not added.
    Titles().AddTitle(2);
    Titles().AddTitle(3);   // not valid
    Titles().AddTitle(99);  // no row
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.OnTitleRmv 2", "OnPlayerEvent.OnTitleAdd 2"}));
    EXPECT_FALSE(Titles().HaveTitle(3));
    ASSERT_NE(Titles().GetTitleById(2), nullptr);
    EXPECT_STREQ(Titles().GetTitleById(2)->GetName(), "Swift");
    EXPECT_EQ(Titles().GetTitleById(0), nullptr);
    EXPECT_EQ(Titles().GetTitleById(5), nullptr);   // beyond the table
    // GetTitleById answers only for owned titles, so title 1, which has a row but was never added,
    // gives null.
    EXPECT_EQ(Titles().GetTitleById(1), nullptr);   // not owned
}

TEST_F(AchTitleTest, RemovingTheWornTitleTakesItOffFirst)
{
    InstallTitles();
    Titles().AddTitle(1);
    // Title 1 has colour 2, so wearing it means slot 2.
    wearer.slots[2] = 1;
    ClearRaised();
    Titles().RmvTitle(1);
    // The title is first switched off (colour 2 to 0), which clears the slot and refreshes the
    // head once, and only then removed.
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.SwitchTitle 2 0", "OnPlayerEvent.OnTitleRmv 1"}));
    EXPECT_EQ(wearer.slots[2], 0);
    EXPECT_EQ(wearer.refreshes, 1);

    // A title whose row names no colour slot touches no slot.
    Titles().AddTitle(4);
    wearer.slots[0] = 4;
    ClearRaised();
    Titles().RmvTitle(4);
    EXPECT_EQ(Raised(), Events{"OnPlayerEvent.OnTitleRmv 4"});
    EXPECT_EQ(wearer.slots[0], 4);
}

TEST_F(AchTitleTest, TitleColoursOutsideTheSlotsAreRefused)
{
    InstallTitles();
    Titles().AddTitle(1);
    wearer.slots[7] = 1;
    wearer.slots[0] = 1;
    // Every colour outside 0..7 reads 0 and switches nothing. Slots 7 and 0 are the ends of the
    // range and are read normally.
    for (int colour : {-1, 8, INT_MIN, INT_MAX}) {
        EXPECT_EQ(SPlayerTitle::GetTitleByColor(colour), 0) << colour;
        ClearRaised();
        SPlayerTitle::SwitchTitle(colour, 1);
        EXPECT_TRUE(Raised().empty()) << colour;
    }
    EXPECT_EQ(SPlayerTitle::GetTitleByColor(7), 1);
    EXPECT_EQ(SPlayerTitle::GetTitleByColor(0), 1);
    // With no avatar every slot reads 0, even though the slot array still holds 1.
    wearer.avatar = false;
    EXPECT_EQ(SPlayerTitle::GetTitleByColor(7), 0);
}

TEST_F(AchTitleTest, SwitchRequestsOnlyChangeSomething)
{
    InstallTitles();
    Titles().AddTitle(1);
    // The arguments are colour, then title id.
    Titles().ReqSwitchTitle(2, 0);   // nothing worn: nothing to take off
    wearer.slots[2] = 1;
    Titles().ReqSwitchTitle(2, 0);   // takes it off
    Titles().ReqSwitchTitle(2, 1);   // already worn
    // Title 2 was never added.
    Titles().ReqSwitchTitle(3, 2);   // not owned
    Titles().ReqSwitchTitle(3, 1);
    Titles().ReqSwitchTitle(8, 1);   // the server judges colours it does not show
    wearer.avatar = false;
    // With no avatar, nothing is sent.
    Titles().ReqSwitchTitle(3, 1);
    EXPECT_EQ(Sent(), (Events{"ReqSwtTitle i2 u0", "ReqSwtTitle i3 u1", "ReqSwtTitle i8 u1"}));
}

TEST_F(AchTitleTest, IterationSurvivesRemovingTheCurrentTitle)
{
    // Three titles that never expire give the iterator three entries to walk.
    Send(TitleMsg({{1, -1}, {2, -1}, {3, -1}}));
    EXPECT_EQ(Titles().NextTitle(), nullptr);   // not started
    Titles().RestartIter();
    ASSERT_NE(Titles().NextTitle(), nullptr);
    // Removing title 2 mid-walk must not break the cursor: the next call yields 3 and the one
    // after ends the walk.
    Titles().RmvTitle(2);                       // the cursor's title
    const SPlayerTitleObj* next = Titles().NextTitle();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Id, 3);
    EXPECT_EQ(Titles().NextTitle(), nullptr);
}

} // namespace
