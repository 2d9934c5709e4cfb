// Mounts from the server: messages 80 to 84 built by tools/ride_codec.py and
// handed to the NPC set, the ride list's events and the ride pool.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/logic/world/ride_fixture.h"

namespace {

using ridetest::RideWorld;
using Strings = std::vector<std::string>;

TEST_F(RideWorld, AddingARideAppliesTheWholeRecord)
{
    // The experience 4294967301 is 2^32 + 5, so the read-back below checks that all eight bytes
    // reach the ride; the 40-letter name checks that at most 31 characters are kept.
    SendRides({Add(9, 1,
                   R"(, "exp": 4294967301, "level": 7, "name": "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",)"
                   R"( "strength": 80, "color": 3, "feed": 1, "unary3": 4, "failed": 2, "bind": 1,)"
                   R"( "growth": [1, 2, 3, 4, 5, 6], "finals": [100, 250, 7, 8, 9, 10, 11, 12],)"
                   R"( "skills": [1, 4000, 4001, 0, 17])")});
    // The whole record raises one OnRideAdd and one OnRideChged, not one event per field.
    EXPECT_EQ(Events(), (Strings{"OnRideEvent.OnRideAdd ride9", "OnRideEvent.OnRideChged ride9"}));
    SRide* ride = list().FindRideByID(9);
    ASSERT_NE(ride, nullptr);
    EXPECT_EQ(ride->GetExp(), (int64_t{1} << 32) + 5);
    EXPECT_EQ(ride->GetLv(), 7);
    EXPECT_EQ(std::string(ride->GetName()), std::string(31, 'A'));
    EXPECT_EQ(ride->GetLife(), 80);
    EXPECT_EQ(ride->GetColor(), 3);
    EXPECT_EQ(ride->CanRecordLog(), 1);
    EXPECT_EQ(ride->GetFeedLv(), 1);
    EXPECT_EQ(ride->unary[kRideUnary3], 4);
    EXPECT_EQ(ride->GetCurFailedG(), 2);
    EXPECT_EQ(ride->IsBind(), 1);
    EXPECT_EQ(ride->unary[kRideUnaryGrowth0 + 5], 6);
    EXPECT_EQ(ride->GetLifeUplimit(), 100);
    EXPECT_EQ(ride->GetSpeedP(), 2);
    // Attack attribute 0 reads the third final (7), so attributes 0 to 5 take finals 2 to 7; index
    // 6 lies past the eight finals and reads 0.
    EXPECT_EQ(ride->GetAtkAttrVal(0), 7);
    EXPECT_EQ(ride->GetAtkAttrVal(6), 0);
    // The value score is the sum of those six attack finals, 7 through 12, which is 57.
    EXPECT_EQ(ride->CalcValueScore(), 7 + 8 + 9 + 10 + 11 + 12);
    // Of the five skills sent, 4001 and 0 are left out, and the order of the others is kept.
    EXPECT_EQ(ride->skills, (std::vector<int32_t>{1, 4000, 17}));
    EXPECT_EQ(ride->ownerIndex, 0);
}

// Replacing a ride tells the scripts of the old one leaving before the new
// one arrives, and the object taken out goes back to the pool.
TEST_F(RideWorld, ReplacingARideRemovesBeforeAddingAndKeepsThePoolCount)
{
    SendRides({Add(9, 2), Add(10, 2)});
    const int32_t live = g_RidePool.GetLiveCount();
    ClearEvents();
    SendRides({Add(9, 2, R"(, "name": "New")")});
    EXPECT_EQ(Events(), (Strings{"OnRideEvent.OnRideRmv ride9", "OnRideEvent.OnRideAdd ride9",
                                 "OnRideEvent.OnRideChged ride9"}));
    // The old object goes back to the pool as the new one is taken, so the live count is the same
    // as before the replacement.
    EXPECT_EQ(g_RidePool.GetLiveCount(), live);
    EXPECT_EQ(std::string(list().FindRideByID(9)->GetName()), "New");
    // The replaced ride keeps its place ahead of ride 10.
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{9, 10}));
}

TEST_F(RideWorld, DestroyGivesTheObjectBackToThePool)
{
    SendRides({Add(9, 2), Add(10, 2)});
    ClearEvents();
    EXPECT_EQ(list().Destroy(9), 1);
    // A second destroy of the same id finds nothing and returns 0.
    EXPECT_EQ(list().Destroy(9), 0);
    // Only ride 10 still holds a pool object.
    EXPECT_EQ(g_RidePool.GetLiveCount(), livePools + 1);
    EXPECT_EQ(Events(), (Strings{"OnRideEvent.OnRideRmv ride9"}));
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{10}));
}

TEST_F(RideWorld, AFullListOrNoRideSkillAddsNothing)
{
    SendRides({Add(1, 2), Add(2, 2), Add(3, 2)});
    ClearEvents();
    // With kMaxRides (3) rides held, a fourth add is dropped before any event or pool object.
    SendRides({Add(4, 2)});
    EXPECT_EQ(list().GetRideCnt(), ridetest::kMaxRides);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(g_RidePool.GetLiveCount(), livePools + ridetest::kMaxRides);

    // Without the ride skill no mount can be kept.
    list().Clear();
    list().Init(0);
    // Init ran while skill 12 was still known, yet the maximum reads 0 once the skill is removed.
    me->m_skills.RemoveSkill(12);
    EXPECT_EQ(list().GetMaxRideCnt(), 0);
    SendRides({Add(5, 2)});
    EXPECT_EQ(list().GetRideCnt(), 0);
    EXPECT_EQ(g_RidePool.GetLiveCount(), livePools);
}

TEST_F(RideWorld, ATemplateBeyondTheTableCreatesNothing)
{
    // Template 4 lies past the three rows of RideRows, so no ride is created.
    SendRides({Add(9, 4)});
    EXPECT_EQ(list().GetRideCnt(), 0);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(g_RidePool.GetLiveCount(), livePools);
}

TEST_F(RideWorld, UnaryValuesSkipIndexesAbove13AndTellOnce)
{
    SendRides({Add(9, 2)});
    ClearEvents();
    // Index 14 is skipped; index 1 sets the strength read by GetLife and index 13 sets the lock.
    SendRides({R"({"msg": 80, "id": 9, "values": [[14, 99], [1, 55], [13, 2]]})"});
    SRide* ride = list().FindRideByID(9);
    // One message gives one OnRideChged, however many values it holds.
    EXPECT_EQ(Events(), (Strings{"OnRideEvent.OnRideChged ride9"}));
    EXPECT_EQ(ride->GetLife(), 55);
    EXPECT_EQ(ride->IsLocked(), 1);

    ClearEvents();
    // A message whose values are all skipped, or which holds none, still tells the scripts once.
    SendRides({R"({"msg": 80, "id": 9, "values": [[14, 99]]})", R"({"msg": 80, "id": 9, "values": []})"});
    EXPECT_EQ(Events(), (Strings{"OnRideEvent.OnRideChged ride9", "OnRideEvent.OnRideChged ride9"}));
}

// A change of the template or feed level builds the models again; other
// values leave them.
TEST_F(RideWorld, UnaryTemplateAndFeedLevelRebuildTheModels)
{
    SendRides({Add(9, 1)});
    const int32_t first = list().FindRideByID(9)->GetRepresentID();
    // Index 1 changes the strength and leaves the model as it was.
    SendRides({R"({"msg": 80, "id": 9, "values": [[1, 3]]})"});
    EXPECT_EQ(list().FindRideByID(9)->GetRepresentID(), first);
    // Index 4 raises the feed level to 2, where template 1 changes its model.
    SendRides({R"({"msg": 80, "id": 9, "values": [[4, 2]]})"});
    EXPECT_NE(list().FindRideByID(9)->GetRepresentID(), first);
}

TEST_F(RideWorld, AccumulatorFinalsAreStoredAsReceived)
{
    SendRides({Add(9, 2)});
    ClearEvents();
    SendRides({R"({"msg": 81, "id": 9, "values": [[0, 12345], [1, 900], [8, 1]]})"});
    SRide* ride = list().FindRideByID(9);
    EXPECT_EQ(ride->GetLifeUplimit(), 12345);
    // The base stays at the configured 500 while the final takes the 12345 sent, so finals are not
    // derived from bases here.
    EXPECT_EQ(ride->accs[kRideAccMaxStrength].base, 500);
    EXPECT_EQ(ride->GetSpeed(), 900);
    EXPECT_EQ(Events(), (Strings{"OnRideEvent.OnRideChged ride9"}));
}

TEST_F(RideWorld, SkillListsMustFitTheMessage)
{
    SendRides({Add(9, 2, R"(, "skills": [3])")});
    ClearEvents();
    // A count of 3 with two skills is rejected whole: the old list stays and no event is raised.
    SendRides({R"({"msg": 83, "id": 9, "skills": [5000, 7], "count": 3})"});
    EXPECT_EQ(list().FindRideByID(9)->skills, (std::vector<int32_t>{3}));
    EXPECT_TRUE(Events().empty());
    SendRides({R"({"msg": 83, "id": 9, "skills": [5000, 7]})"});
    EXPECT_EQ(list().FindRideByID(9)->skills, (std::vector<int32_t>{5000, 7}));
    // The skill event carries no ride argument.
    EXPECT_EQ(Events(), (Strings{"OnRideEvent.OnRideSkillChged"}));
}

TEST_F(RideWorld, MessagesForAbsentRidesOrWithoutAPlayerAreDropped)
{
    SendRides({Add(9, 2)});
    ClearEvents();
    SendRides({R"({"msg": 80, "id": 8, "values": [[1, 5]]})", R"({"msg": 81, "id": 8, "values": [[0, 5]]})",
               R"({"msg": 83, "id": 8, "skills": [1]})"});
    EXPECT_TRUE(Events().empty());
    // With the player id at 0, adds, unary changes and view messages (84) are all dropped.
    player->Id = 0;
    SendRides({Add(10, 2), R"({"msg": 80, "id": 9, "values": [[1, 5]]})", R"({"msg": 84, "id": 9, "owner": 3})"});
    player->Id = skilltest::kMeId;
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{9}));
}

// Every message cut short at any length changes nothing (the address
// sanitizer watches the reads); a trailing part record is a cut message.
TEST_F(RideWorld, CutMessagesAreRejectedWhole)
{
    SendRides({Add(9, 2)});
    ClearEvents();
    const std::vector<std::string> whole = {
        R"({"msg": 80, "id": 9, "values": [[1, 5], [2, 6]]})",
        R"({"msg": 81, "id": 9, "values": [[0, 5], [1, 6]]})",
        Add(10, 2),
        R"({"msg": 83, "id": 9, "skills": [1, 2]})",
        R"({"msg": 84, "id": 11, "owner": 3, "exp": 9})",
    };
    // These are the numbers of cut lengths tried for each message; each cut n is sent in a "cut"
    // field to the codec.
    const std::vector<int> lengths = {15, 17, 117, 14, 121};
    for (size_t m = 0; m < whole.size(); ++m) {
        std::vector<std::string> cuts;
        for (int n = 0; n < lengths[m]; ++n) {
            // A cut at 5 + 5k bytes of message 80, or at 5 + 6k bytes of message 81, ends on a
            // record boundary and would read as a shorter whole message, so it is not sent; for
            // message 83 every length below 14 is still sent.
            const bool wholeRecords = (m == 0 && n >= 5 && (n - 5) % 5 == 0) || (m == 1 && n >= 5 && (n - 5) % 6 == 0) ||
                                      (m == 3 && n >= 6 && (n - 6) % 4 == 0 && (n - 6) / 4 >= 2);
            if (!wholeRecords)
                cuts.push_back(whole[m].substr(0, whole[m].size() - 1) + ", \"cut\": " + std::to_string(n) + "}");
        }
        SendRides(cuts);
        EXPECT_TRUE(Events().empty()) << whole[m];
    }
    // Strength still 0 shows that no cut message 80 set the value 5.
    EXPECT_EQ(list().FindRideByID(9)->GetLife(), 0);
    // No cut add of ride 10 created it.
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{9}));
}

// The view takes only the first four bytes of the experience.
TEST_F(RideWorld, TheViewShowsTheLowWordOfTheExperience)
{
    SRide* view = player->GetRideViewer().GetRide();
    ASSERT_NE(view, nullptr);
    const uint32_t viewId = view->id;
    // Message 84 fills the viewer's one object, which keeps its own id rather than taking 70.
    SendRides({R"({"msg": 84, "id": 70, "template": 3, "exp": 4294967301, "level": 4, "name": "Theirs",)"
               R"( "feed": 2, "skills": [9], "owner": 555})"});
    // 4294967301 is 2^32 + 5; the view keeps only the low word, 5.
    EXPECT_EQ(view->GetExp(), 5);
    EXPECT_EQ(view->GetTemplateId(), 3);
    EXPECT_EQ(view->GetLv(), 4);
    EXPECT_EQ(std::string(view->GetName()), "Theirs");
    EXPECT_EQ(view->skills, (std::vector<int32_t>{9}));
    EXPECT_EQ(view->id, viewId);
    // The view raises two OnRideChged, then RcvRideView with the owner 555.
    EXPECT_EQ(Events(), (Strings{"OnRideEvent.OnRideChged ride" + std::to_string(viewId),
                                 "OnRideEvent.OnRideChged ride" + std::to_string(viewId),
                                 "OnRideEvent.RcvRideView 555 ride" + std::to_string(viewId)}));
    SendRides({R"({"msg": 84, "id": 70, "exp": 4294967295, "owner": 555})"});
    // The low word 0xFFFFFFFF reads back as -1.
    EXPECT_EQ(view->GetExp(), -1);
}

// The view object takes a local id; local ids count from 1 and never give 0.
TEST_F(RideWorld, LocalIdsCountUpSkipping0)
{
    SResetRideSerial();
    EXPECT_EQ(SNextLocalRideId(), 1u);
    EXPECT_EQ(SNextLocalRideId(), 2u);
    // At the top of the range the counter gives 0xFFFFFFFF, then wraps to 1, passing over 0.
    SSetRideSerialCounter(0xFFFFFFFFu);
    EXPECT_EQ(SNextLocalRideId(), 0xFFFFFFFFu);
    EXPECT_EQ(SNextLocalRideId(), 1u);
    SResetRideSerial();
    // After the reset, the first created ride takes local id 1 and the name of template 2.
    SRide* ride = SRide::Create(0, &list(), 2, -1);
    ASSERT_NE(ride, nullptr);
    EXPECT_EQ(ride->id, 1u);
    EXPECT_EQ(ride->GetLv(), 1);
    EXPECT_EQ(std::string(ride->GetName()), "Mule");
    // A new ride starts at the configured maximum strength.
    EXPECT_EQ(ride->GetLifeUplimit(), 500);
    EXPECT_EQ(ride->GetLife(), 500);
    // Release returns the object so the pool count is unchanged after the test.
    SRide::Release(ride);
}

TEST_F(RideWorld, ThePoolHolds72Rides)
{
    std::vector<SRide*> made;
    // Creation goes on until the pool has no free object and Create returns null.
    for (SRide* r = nullptr; (r = SRide::Create(0, nullptr, 2, 1)) != nullptr;)
        made.push_back(r);
    // The objects made here and those already live together fill kRidePoolSize.
    EXPECT_EQ(static_cast<int32_t>(made.size()) + livePools, kRidePoolSize);
    for (SRide* r : made)
        SRide::Release(r);
    // Releasing every object made brings the live count back to where it started.
    EXPECT_EQ(g_RidePool.GetLiveCount(), livePools);
}

} // namespace
