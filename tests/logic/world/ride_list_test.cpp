// The ride list's operations: activation and the ride bag (through a fake
// item port), removal of the active ride, the mount requests read back by
// tools/ride_codec.py, skill study texts, renames, experience, the trade
// set, the template figures and the ride view's requests.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/logic/world/ride_fixture.h"

namespace {

using ridetest::RideWorld;
using Strings = std::vector<std::string>;

std::string Req(const std::string& name, const std::string& args)
{
    return R"({"request": ")" + name + R"(", "args": [)" + args + "]}";
}

// Three rides: 9 (template 1, two bag places), 10 (template 2, none) and
// 11 (template 3, five places).
class RideListTest : public RideWorld {
protected:
    void SetUp() override
    {
        RideWorld::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        SendRides({Add(9, 1), Add(10, 2), Add(11, 3)});
        ASSERT_EQ(list().GetRideCnt(), 3);
        connection.frames.clear();
        ClearEvents();
    }
    SRide* Ride(uint32_t id) { return list().FindRideByID(id); }
};

TEST_F(RideListTest, ActivationMovesTheRideBagBetweenTheRidesPlaces)
{
    list().ProcessActiveRide(9);
    EXPECT_EQ(items.open, 6);
    list().ProcessActiveRide(11);
    EXPECT_EQ(items.open, 9);
    list().ProcessActiveRide(11);  // already active: nothing
    list().ProcessActiveRide(77);  // not in the list: no ride
    EXPECT_EQ(items.open, 4);
    EXPECT_EQ(list().GetCurActivatedRide(), nullptr);
    EXPECT_EQ(Events(), (Strings{"OnRideEvent.OnRideAcive ride9", "OnRideEvent.OnRideAcive ride11",
                                 "OnRideEvent.OnRideAcive nil"}));
}

TEST_F(RideListTest, ActivationStepsOutsideTheBagsBoundsAreLeftOut)
{
    items.capacity = 8;
    list().ProcessActiveRide(9);   // 4 + 2 fits
    list().ProcessActiveRide(11);  // 6 - 2 = 4 fits, 4 + 5 does not
    EXPECT_EQ(items.open, 4);
    EXPECT_EQ(list().GetCurActivatedRide(), Ride(11));
}

TEST_F(RideListTest, ActivationRequestsCheckLockAndBag)
{
    struct Case {
        const char* name;
        uint32_t active;   // 0: none
        uint32_t ask;
        int32_t capacity;
        int32_t lock;
        std::vector<int32_t> asked;  // bag changes checked
        Strings sent;
        Strings events;
    };
    const std::vector<Case> cases = {
        {"bag grows by 2", 0, 9, 20, 0, {2}, {Req("ReqActiveRide", "9")}, {}},
        {"bag cannot grow", 0, 11, 8, 0, {5}, {}, {"OnPlayerEvent.RuntimeMessage bag full 2000 0"}},
        {"no bag change, no check", 0, 10, 0, 0, {}, {Req("ReqActiveRide", "10")}, {}},
        {"equal places, no check", 10, 10, 0, 0, {}, {Req("ReqActiveRide", "10")}, {}},
        {"locked ride", 0, 9, 20, 1, {}, {}, {}},
        {"not in the list", 0, 12, 20, 0, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list().ProcessActiveRide(c.active);
        items.capacity = c.capacity;
        items.asked.clear();
        Ride(9)->unary[kRideUnaryLock] = c.lock;
        ClearEvents();
        list().ReqActiveRide(c.ask);
        EXPECT_EQ(items.asked, c.asked);
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(Events(), c.events);
    }
}

// The active ride that leaves the list ends the activation (the ride bag
// gives back its places) and the first remaining ride is asked for.
TEST_F(RideListTest, RemovingTheActiveRideEndsItsActivation)
{
    list().ProcessActiveRide(9);
    ClearEvents();
    EXPECT_EQ(list().Destroy(9), 1);
    EXPECT_EQ(list().GetCurActivatedRide(), nullptr);
    EXPECT_EQ(items.open, 4);
    EXPECT_EQ(items.asked, (std::vector<int32_t>{-2}));
    EXPECT_EQ(Events(), (Strings{"OnRideEvent.OnRideAcive nil", "OnRideEvent.OnRideRmv ride9"}));
    EXPECT_EQ(Sent(), (Strings{Req("ReqActiveRide", "10")}));
    EXPECT_EQ(g_RidePool.GetLiveCount(), livePools + 2);
}

TEST_F(RideListTest, TheActiveRideStaysWhenTheBagCannotShrink)
{
    list().ProcessActiveRide(11);
    items.emptyTail = 4;
    ClearEvents();
    EXPECT_EQ(list().Destroy(11), 0);
    EXPECT_EQ(list().GetCurActivatedRide(), Ride(11));
    EXPECT_EQ(Events(), (Strings{"OnPlayerEvent.RuntimeMessage bag full 2000 0"}));

    // A replacement the bag refuses keeps the old ride and releases the
    // new object at once.
    const int32_t live = g_RidePool.GetLiveCount();
    ClearEvents();
    SendRides({Add(11, 3, R"(, "name": "Again")")});
    EXPECT_EQ(g_RidePool.GetLiveCount(), live);
    EXPECT_EQ(list().GetCurActivatedRide(), Ride(11));
    EXPECT_EQ(std::string(Ride(11)->GetName()), "Again");
    EXPECT_EQ(Events(), (Strings{"OnPlayerEvent.RuntimeMessage bag full 2000 0", "OnRideEvent.OnRideChged ride11"}));
}

TEST_F(RideListTest, RemovingAnInactiveRideAsksForTheFirstOneWhenNoneIsActive)
{
    EXPECT_EQ(list().Destroy(10), 1);
    EXPECT_EQ(Sent(), (Strings{Req("ReqActiveRide", "9")}));
    list().ProcessActiveRide(9);
    EXPECT_EQ(list().Destroy(11), 1);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(RideListTest, RequestsGoOutAsThePeerReadsThem)
{
    list().ReqDropRide(10);
    list().ReqDropRide(12);
    list().ReqSeat(3);
    list().ReqFeed();
    list().ReqRevive(5, 7);
    list().ReqRenameRide(9, "Swift");
    player->GetRideViewer().ReqViewRideById(300, 9);
    player->GetRideViewer().ReqViewRideByName("Other", 4);
    EXPECT_EQ(Sent(), (Strings{Req("ReqRmvRide", "10"), Req("ReqSeat", "3"), Req("ReqFeed", ""),
                               Req("ReqRevive", "7"), Req("RideRename", R"(9, "Swift")"),
                               Req("ViewRide", "300, 9"), Req("ViewRideN", R"("Other", 4)")}));
}

TEST_F(RideListTest, RenamesNeedATextThatPassesTheFilter)
{
    list().ReqRenameRide(9, "");
    list().ReqRenameRide(9, "so bad");
    list().ReqRenameRide(9, "gm one");
    list().ReqRenameRide(12, "Name");
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Events(), Strings(3, "OnPlayerEvent.RuntimeMessage bad name 2000 0"));
    ClearEvents();
    list().ProcessRename(9, "");
    list().ProcessRename(9, std::string(40, 'z').c_str());
    EXPECT_EQ(std::string(Ride(9)->GetName()), std::string(31, 'z'));
    EXPECT_EQ(Events(), (Strings{"OnRideEvent.OnRideChged ride9"}));
}

TEST_F(RideListTest, ViewingAnOwnRideAnswersAtOnce)
{
    std::strcpy(player->Name, "Me");
    player->GetRideViewer().ReqViewRideById(skilltest::kMeId, 10);
    player->GetRideViewer().ReqViewRideByName("Me", 12);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Events(), (Strings{"OnRideEvent.RcvRideView 77 ride10", "OnRideEvent.RcvRideView 77 nil"}));
}

// A ride destroyed while the scripts walk the list does not end the walk.
TEST_F(RideListTest, IterationSurvivesARideLeaving)
{
    EXPECT_EQ(list().BeginIterRides(), Ride(9));
    list().Destroy(9);
    EXPECT_EQ(list().IterNextRides(), Ride(10));
    list().Destroy(11);
    EXPECT_EQ(list().IterNextRides(), nullptr);
    EXPECT_EQ(list().IterNextRides(), nullptr);
}

TEST_F(RideListTest, ExperienceAndLevelEachTellTheScripts)
{
    list().ProcessExp(9, 12, -3);
    EXPECT_EQ(Ride(9)->GetExp(), -3);
    EXPECT_EQ(Ride(9)->GetLv(), 12);
    EXPECT_EQ(Events(), (Strings{"OnRideEvent.OnRideChged ride9", "OnRideEvent.OnRideChged ride9"}));
}

TEST_F(RideListTest, TheTradeSetHoldsFiveRides)
{
    for (uint32_t id = 1; id <= 6; ++id)
        list().ProcessSelfTradeRideChg(id, static_cast<int32_t>(id) * 10, 1);
    list().ProcessSelfTradeRideChg(2, 0, 0);
    EXPECT_EQ(list().GetSelfTradeRides().size(), 4u);
    EXPECT_EQ(list().GetSelfTradeRides().count(6), 0u);
    EXPECT_EQ(Events().size(), 7u);
    EXPECT_EQ(Events().back(), "OnTradeEvent.OnSelfRideChg 2 0 0");
}

// Skill study: use level and feed level texts are formats with one number.
TEST_F(RideListTest, SkillStudyChecksTheRideAndShowsItsNeeds)
{
    items.items[500] = {2, 10, 5};  // a book teaching skill 5
    items.items[501] = {2, 11, 0};  // a replacement item
    items.items[502] = {2, 9, 5};   // not a book
    struct Case {
        const char* name;
        uint32_t item;
        uint32_t rideId;
        int32_t feed;
        std::vector<int32_t> skills;
        Strings sent;
        Strings events;
    };
    const std::vector<Case> cases = {
        // Ride 10's template has no use level.
        {"use level too low", 500, 10, 0, {}, {}, {"OnPlayerEvent.RuntimeMessage needs level 8 2000 0"}},
        {"feed level too low", 500, 9, 1, {}, {}, {"OnPlayerEvent.RuntimeMessage needs feed 2 2000 0"}},
        {"new skill", 500, 9, 2, {}, {Req("ReqRideStySkl", "9, 500, 5, 0")}, {}},
        {"known skill uses the replacement", 500, 9, 2, {5}, {Req("ReqRideStySkl", "9, 500, 5, 501")}, {}},
        {"not a book", 502, 9, 2, {}, {}, {}},
        {"no such item", 503, 9, 2, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SRide* ride = Ride(c.rideId);
        ride->unary[kRideUnaryFeedLv] = c.feed;
        ride->skills = c.skills;
        ClearEvents();
        list().ReqStudySkill(ride->id, c.item, 5);
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(Events(), c.events);
    }
    // A known skill without a replacement item shows 2865 and sends nothing.
    items.items.erase(501);
    Ride(9)->skills = {5};
    ClearEvents();
    list().ReqStudySkill(9, 500, 5);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Events(), (Strings{"OnPlayerEvent.RuntimeMessage no replacement 2000 0"}));
}

// A text whose conversions do not match the one number is shown as written.
TEST_F(RideListTest, StudyTextsThatAreNotSafeFormatsShowAsPlainText)
{
    ASSERT_TRUE(StringTexts({{2857, "level %s%n"}, {2858, "feed %d"}}));
    items.items[500] = {2, 10, 5};
    list().ReqStudySkill(10, 500, 5);
    EXPECT_EQ(Events(), (Strings{"OnPlayerEvent.RuntimeMessage level %s%n 2000 0"}));
}

TEST_F(RideListTest, TemplateFiguresAndFeedRates)
{
    SRide* horse = Ride(9);
    horse->unary[kRideUnaryColor] = 3;
    horse->unary[kRideUnaryGrowth0] = 7;
    // 50 x 7 x 40 / 10000 and 40 x 50 / 100.
    EXPECT_EQ(horse->GetAtkAttrGrowVal(0), 1);
    EXPECT_EQ(horse->GetAtkAttrGrowMaxVal(0), 20);
    EXPECT_EQ(horse->GetAtkAttrGrowVal(6), 0);
    EXPECT_EQ(horse->ChkFalg(1), 0);
    EXPECT_EQ(horse->ChkFalg(4), 1);
    EXPECT_EQ(std::string(list().GetTmpIcon(1)), "horse.png");
    EXPECT_EQ(std::string(horse->GetOriginalName()), "Horse");

    // Feed row 0 has no failure maximum: no extra rate.
    horse->unary[kRideUnaryFailedFeeds] = 5;
    EXPECT_EQ(horse->GetFeedSucExtraRate(), 0);
    EXPECT_EQ(horse->GetFeedSucRate(), 40);
    // Row 1: 5 x 100 / 10 / 7 = 7.
    horse->unary[kRideUnaryFeedLv] = 1;
    EXPECT_EQ(horse->GetFeedSucExtraRate(), 7);
    EXPECT_EQ(horse->GetFeedSucRate(), 37);
    EXPECT_EQ(horse->GetFeedLvLimit(), 7);
    // Past the rows the rate reads as a missing cell.
    horse->unary[kRideUnaryFeedLv] = 2;
    EXPECT_EQ(horse->GetFeedSucExtraRate(), 0);
    EXPECT_EQ(horse->GetFeedSucRate(), -1);

    EXPECT_EQ(list().GetCurFeedCost(), 0);
    EXPECT_EQ(list().GetCurFeedSucRate(), 0);
    list().ProcessActiveRide(9);
    horse->unary[kRideUnaryFeedLv] = 1;
    EXPECT_EQ(list().GetCurFeedCost(), 200);
    EXPECT_EQ(list().GetFeedP(1), -1);
}

// The models show the growth stage the feed level reached; the next model
// the first later stage.
TEST_F(RideListTest, ModelsFollowTheGrowthStages)
{
    struct Case {
        int32_t feed;
        int32_t current;
        int32_t next;
    };
    for (const Case& c : std::vector<Case>{{0, 1, 2}, {1, 1, 2}, {2, 2, 3}, {4, 2, 3}, {5, 3, 3}, {9, 3, 3}}) {
        SCOPED_TRACE(c.feed);
        Ride(9)->unary[kRideUnaryFeedLv] = c.feed;
        const int32_t current = Ride(9)->CurrentRepresentId();
        EXPECT_EQ(current, c.current);
        EXPECT_EQ(Ride(9)->NextRepresentId(current), c.next);
    }
}

} // namespace
