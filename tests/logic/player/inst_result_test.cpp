// Instance results, the instance-gift values and the world-gift message.
#include "config/map_tables.h"
#include "tests/logic/player/feature_test_util.h"

namespace {

using namespace playertest;

// Builds a world-gift message: byte 0 is 23, bytes 1 to 4 the value little-endian, byte 5 the
// count, then five little-endian words per record; the count is separate so tests can make it
// disagree with the records, and GiftList(4, 0, {}) is just the 6-byte head.
Bytes GiftList(uint32_t value, int count, const std::vector<std::array<int32_t, 5>>& records)
{
    Bytes m(6, 0);
    m[0] = 23;
    StoreLe32(m.data() + 1, value);
    m[5] = static_cast<uint8_t>(count);
    for (const auto& r : records)
        for (int32_t v : r) {
            const size_t at = m.size();
            m.resize(at + 4);
            // The unsigned cast keeps the two's-complement bits, so a -6 written here reads back
            // as Count -6.
            StoreLe32(m.data() + at, static_cast<uint32_t>(v));
        }
    return m;
}

// The tests treat 7, the id given to Enter, as the own member in the result records.
class InstResult : public FeatureCore {
protected:
    void SetUp() override
    {
        FeatureCore::SetUp();
        Enter(7);
        me = SGetMe();
    }
    SPlayer* me = nullptr;
};

TEST_F(InstResult, WorldGiftListReplacesOrIsIgnoredWhole)
{
    // The value is raised as unsigned, 3000000000, and the records are stored in message order.
    EXPECT_EQ(std::vector<std::string>{"OnPlayerEvent.OnWorldGiftLs 3000000000"},
              SendAndLog(GiftList(3000000000u, 2, {{7, 2, 0, 0, 5}, {1, 2, 3, 4, -6}})));
    ASSERT_EQ(2u, me->WorldGifts.size());
    EXPECT_EQ(7, me->WorldGifts[0].General);
    EXPECT_EQ(2, me->WorldGifts[0].Detail);
    EXPECT_EQ(5, me->WorldGifts[0].Count);
    EXPECT_EQ(-6, me->WorldGifts[1].Count);

    struct Case {
        const char* what;
        Bytes msg;
    } const ignored[] = {
        {"one byte short", [] { Bytes m = GiftList(1, 1, {{9, 9, 9, 9, 9}}); m.pop_back(); return m; }()},
        {"count beyond the bytes", GiftList(1, 255, {{9, 9, 9, 9, 9}})},
        {"no count", Short({23, 1, 0, 0, 0})},
    };
    for (const Case& c : ignored) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(SendAndLog(c.msg).empty());
        EXPECT_EQ(2u, me->WorldGifts.size());
        EXPECT_EQ(7, me->WorldGifts[0].General);
    }

    // A count of 0 empties the list and still raises the value.
    EXPECT_EQ(std::vector<std::string>{"OnPlayerEvent.OnWorldGiftLs 4"}, SendAndLog(GiftList(4, 0, {})));
    EXPECT_TRUE(me->WorldGifts.empty());

    // Without the local player the message changes nothing.
    Send(GiftList(1, 1, {{1, 1, 1, 1, 1}}));
    ASSERT_EQ(1u, me->WorldGifts.size());
}

TEST_F(InstResult, ResultsAreKeptPerMemberAndShownOwnFirst)
{
    SPlayerInstResults& r = me->GetInstResults();
    // With no avatar in a map the result is dropped.
    world.inMap = false;
    r.OnInstResult(7, 3, 1, 2, 3);
    EXPECT_EQ(nullptr, r.GetInsResult(3));   // no avatar in a map

    world.inMap = true;
    // Values are kept in tenths truncated towards zero: -25 becomes -2 and 40 becomes 4.
    r.OnInstResult(7, 9, 1, -25, 3);
    r.OnInstResult(7, 3, 1, 40, 3);
    r.OnSelfResult(7, 1, 2, 3, 4, 5);
    r.OnInstResult(7, 7, 8, 95, 10);         // keeps the own values
    const SInsResultCache* own = r.GetInsResult(7);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(8, own->Rank);
    EXPECT_EQ(9, own->Value2Tenth);
    // Rank and value come from the later own result, while TeamExp 5 stays from the self result.
    EXPECT_EQ(5, own->TeamExp);
    EXPECT_EQ(-2, r.GetInsResult(9)->Value2Tenth);   // towards zero

    ClearRaised();
    // The own record comes first, then the others by ascending id, 3 before 9, although 9 arrived
    // first.
    r.ShowInsResult(7);
    EXPECT_EQ((std::vector<std::string>{"OnInstanceEvent.InstanceResult 7 9", "OnInstanceEvent.InstanceResult 3 4",
                                        "OnInstanceEvent.InstanceResult 9 -2"}),
              Raised());

    // A new self result starts the record again.
    r.OnSelfResult(7, 0, 0, 0, 0, 1);
    EXPECT_EQ(0, r.GetInsResult(7)->Rank);
    EXPECT_EQ(0, r.GetInsResult(7)->Value2Tenth);
}

TEST_F(InstResult, GiftValuesAndListsAtTheirBounds)
{
    SPlayerInstResults& r = me->GetInstResults();
    r.SetInstGiftSeed(1, 5);
    r.SetInstGiftSeed(2, 6);
    // Seed index 1 and colour (1, 11) keep their values, while seed index 2 and colour (1, 12)
    // read back 0.
    r.SetInstGiftSeed(-1, 6);
    r.SetInstGiftColor(1, 11, 8);
    r.SetInstGiftColor(1, 12, 9);
    r.SetInstGiftColor(2, 0, 9);
    EXPECT_EQ(5, r.GetInstGiftSeed(1));
    EXPECT_EQ(0, r.GetInstGiftSeed(2));
    EXPECT_EQ(8, r.GetInstGiftColor(1, 11));
    EXPECT_EQ(0, r.GetInstGiftColor(1, 12));
    EXPECT_EQ(0, r.GetInsSpecial(0));
    EXPECT_EQ(0, r.GetInsSpecial(-1));
    EXPECT_EQ(0, r.GetInsBoss());

    // A new entry into the game starts empty.
    me->Init(0, 7, "Hero", nullptr);
    EXPECT_EQ(0, r.GetInstGiftSeed(1));
    EXPECT_EQ(0, r.GetInstGiftColor(1, 11));
}

TEST_F(InstResult, GiftRequests)
{
    SPlayerInstResults::ReqBeginInstGift();
    SPlayerInstResults::ReqInstGift();
    SPlayerInstResults::AcceptInstGift();
    // The three requests go out in call order, and the third frame is a bare AcptGift.
    EXPECT_EQ((std::vector<std::string>{"ReqInstGTurn", "ReqInsGift", "AcptGift"}), TakeRequests());
    EXPECT_EQ(Expected("AcptGift"), sentFrames[2]);
}

TEST_F(InstResult, OwnResultStartsTheResultMovieAndEndsTheMapGame)
{
    SPlayerInstResults& r = me->GetInstResults();
    struct Step {
        const char* cfg;
        int32_t loaded;
        uint32_t id;
        std::vector<std::string> calls;
    } const steps[] = {
        {"player_instance_movie=55", 0, 3, {}},                                // another member
        {"player_instance_movie=55", 0, 7, {"PlayMovie 55", "GameEnd"}},
        {"player_instance_movie=55", 55, 7, {"GameEnd"}},                      // already loaded
        {"player_instance_movie=0", 0, 7, {"GameEnd"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.cfg) + " " + std::to_string(s.id));
        // Each step swaps in its PlayerCommonVar line with \r\n endings before the result arrives.
        UsePlayerCfg(std::string("[PlayerCommonVar]\r\n") + s.cfg + "\r\n");
        world.loadedMovie = s.loaded;
        world.calls.clear();
        r.OnInstResult(7, s.id, 1, 2, 3);
        // For the own id GameEnd always follows; the movie plays only when it is configured
        // non-zero and not already loaded, and another member's result calls nothing.
        EXPECT_EQ(s.calls, world.calls);
    }
    world.calls.clear();
    SPlayerInstResults::HideInsResult();
    EXPECT_EQ(std::vector<std::string>{"JumpMovie 450 1"}, world.calls);
}

// The second byte of the template's function cell: bit 4 a special
// monster, else bit 0 a boss; a cell that is not an integer has every bit.
TEST_F(InstResult, SpecialKillsAreSortedByTheTemplateFunction)
{
    SPlayerInstResults& r = me->GetInstResults();
    // Traced: 0x1000 has second byte 0x10 with bit 4, so special; 0x0100 gives 0x01, a boss;
    // 0x1100 is special, since bit 4 wins; 0x00FF and 0x2E00 have neither bit; -1 is special; 99
    // has no function.
    world.npcFunctions = {{11, 0x1000}, {12, 0x0100}, {13, 0x1100}, {14, 0x00FF}, {15, -1}, {16, 0x2E00}};
    for (int32_t id : {11, 12, 13, 14, 15, 16, 99})
        r.OnSpecialKilled(id);
    EXPECT_EQ((std::vector<int32_t>{11, 13, 15}), r.InsSpecial);
    EXPECT_EQ((std::list<int32_t>{12}), r.InsBoss);
    EXPECT_EQ(3, r.GetInsSpecialCnt());
    EXPECT_EQ(15, r.GetInsSpecial(2));
    // An index at or past the count gives 0.
    EXPECT_EQ(0, r.GetInsSpecial(3));
    EXPECT_EQ(12, r.GetInsBoss());
}

TEST_F(InstResult, LuckyCoinsAreCountedInTheTaskBox)
{
    world.taskBox[{5, 6, 7, 0}] = 3;
    world.itemCfg["ItemStrVar/item_inst_lucky_coin"] = "5,6,7,2";
    // The coin's keys come from the item config; a three-number config, a missing config or a
    // missing task box each give 0.
    EXPECT_EQ(3, SPlayerInstResults::CanInstReGift());
    world.taskBoxExists = false;
    EXPECT_EQ(0, SPlayerInstResults::CanInstReGift());
    world.taskBoxExists = true;
    world.itemCfg["ItemStrVar/item_inst_lucky_coin"] = "5,6";
    EXPECT_EQ(0, SPlayerInstResults::CanInstReGift());
    world.itemCfg.clear();
    EXPECT_EQ(0, SPlayerInstResults::CanInstReGift());
}

TEST_F(InstResult, CompletableInstancesWithTheirEntriesLeft)
{
    // Instances 1 (hard level 2) and 2 (level 0) have templates, 9 none.
    UseFixedTable(SCfgSlotOf("instanlist"), gInstanListCfgCreator,
                  {{{"instanlist_instance_id", "1"}, {"instanlist_hard_lv", "2"}},
                   {{"instanlist_instance_id", "2"}, {"instanlist_hard_lv", "0"}},
                   {{"instanlist_instance_id", "9"}, {"instanlist_hard_lv", "1"}}});
    UseFixedTable(SCfgSlotOf(kMapTemplateName), gMapTemplateSetCreator,
                  {{{"map_id", "1"}, {"map_instance_timeslimit_lv_2", "5"}, {"map_instance_timeslimit_lv_0", "8"}},
                   {{"map_id", "2"}, {"map_instance_timeslimit_lv_0", "3"}}});
    world.enterTimes[{1, 2}] = 2;
    world.enterTimes[{2, 0}] = 4;   // more than the limit: the count goes below 0
    world.enterTimes[{9, 1}] = 1;
    // Three entries, counting instance 9 that has no map template.
    EXPECT_EQ(3, SPlayerInstResults::GetCompInstCnt());
    struct Case {
        int32_t n, id, lv, total, left;
    } const cases[] = {
        {0, 1, 2, 5, 3}, {1, 2, 0, 3, -1}, {2, 9, 1, 0, 0}, {-1, 0, 0, 0, 0}, {3, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(c.id, SPlayerInstResults::GetCompInstId(c.n));
        EXPECT_EQ(c.lv, SPlayerInstResults::GetCompInstLv(c.n));
        EXPECT_EQ(c.total, SPlayerInstResults::GetCompInstTotalTimes(c.n));
        EXPECT_EQ(c.left, SPlayerInstResults::GetCompInstAveTimes(c.n));
    }
}

// Gifts of general 7 with details 0 to 5 are shown as items of general 2
// made for them; {7, 2, 0, 0, 5} shows (2, 758, 0, 0) with count 5. Without
// that item, and for every other gift, the gift's own keys are shown.
TEST_F(InstResult, WorldGiftItemsAndRequests)
{
    Send(GiftList(1, 4, {{7, 2, 0, 0, 5}, {7, 5, 1, 1, 2}, {7, 6, 0, 0, 1}, {3, 4, 5, 6, 9}}));
    ASSERT_EQ(4, me->GetWorldGiftCnt());
    // Only (2, 758, 0, 0) and (3, 4, 5, 6) exist as items.
    world.items[{2, 758, 0, 0}] = 0;
    world.items[{3, 4, 5, 6}] = 0;
    struct Case {
        int32_t i;
        bool found;
        std::vector<std::string> calls;
    } const cases[] = {
        {0, true, {"DescItem 2,758,0,0 5 0"}},
        {1, false, {"DescItem 2,863,0,0 2 0", "DescItem 7,5,1,1 2 0"}},
        {2, false, {"DescItem 7,6,0,0 1 0"}},
        {3, true, {"DescItem 3,4,5,6 9 0"}},
        {-1, false, {}},
        {4, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        world.calls.clear();
        EXPECT_EQ(c.found, me->GetWorldGiftByIdx(c.i) != nullptr);
        EXPECT_EQ(c.calls, world.calls);
    }

    // The value goes out as an unsigned argument, 3000000000, while the accept request carries -1
    // as a signed one.
    me->ReqWorldGiftLs(3000000000u);
    me->AcptGainWorldGift(-1);
    ASSERT_EQ((std::vector<std::string>{"ReqWGift", "AcptWGift"}), TakeRequests());
    SRpcMsg m;
    m.Begin("ReqWGift");
    m.Args().PutUInt(3000000000u);
    EXPECT_EQ(Bytes(m.Data(), m.Data() + m.Length()), sentFrames[0]);
    EXPECT_EQ(Expected("AcptWGift", {-1}), sentFrames[1]);
}

} // namespace
