/*
 * Tests SCreatureMix on top of the pet fight fixture, where the mix is bound to player slot 0, the
 * slot of the local player `me`. Each test drives the mix or SCreatureOnFightMsg directly and then
 * reads the outcome from one of three places. Requests come back as the JSON lines of
 * SentRequests() or the names in sent. Script calls come back as Events(). The fight entry's
 * result shows up in the owner's creature viewer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/world/pet_fight_fixture.h"
#include "world/pet/creature_mix.h"

// Pet mixing: the requests, the cost, the confirmations passed on to the
// scripts, and the entry of message 136's sub-ids 5 to 8.

namespace {

using pettest::PetFightTest;
using Strings = std::vector<std::string>;

// Adds a mix whose owner is slot 0. It is initialised only after the base SetUp has built the
// fight world.
class PetMix : public PetFightTest {
protected:
    SCreatureMix mix;

    void SetUp() override
    {
        PetFightTest::SetUp();
        mix.Init(0);
    }
};

TEST_F(PetMix, MixRequests)
{
    // Two equal ids are refused with 0 and send nothing, so the expected list below holds no 7/7
    // request.
    EXPECT_EQ(mix.ReqSelfMix(7, 7), 0);
    EXPECT_EQ(mix.ReqSelfMix(7, 9), 1);
    // The all-ones id passes through unchanged and reaches the request as 4294967295.
    EXPECT_EQ(mix.ReqSelfMix(0xFFFFFFFFu, 0), 1);
    EXPECT_EQ(mix.ReqChgCreature(0), 0);
    EXPECT_EQ(mix.ReqChgCreature(501), 1);
    EXPECT_EQ(mix.ReqestLock(), 1);
    EXPECT_EQ(mix.ReqTwinMix(), 1);
    EXPECT_EQ(mix.CancelTwinMix(), 1);
    // Only the accepted calls appear, in call order; the refused change request for id 0 is also
    // absent.
    EXPECT_EQ(SentRequests(), (Strings{R"({"request": "SelfMix", "first": 7, "second": 9})",
                                      R"({"request": "SelfMix", "first": 4294967295, "second": 0})",
                                      R"({"request": "ReqChgCrt", "id": 501})", R"({"request": "MixLock"})",
                                      R"({"request": "TwinMix"})", R"({"request": "CelTwnMix"})"}));
}

TEST_F(PetMix, ChangeRequestNeedsAnOwnerPlayer)
{
    SCreatureMix other;
    // Owner slots that hold no player of the fixture, including a negative one, all refuse the
    // change request.
    for (int32_t slot : {-1, 1, 40}) {
        other.Init(slot);
        EXPECT_EQ(other.ReqChgCreature(5), 0) << slot;
    }
    // With the owner present but its id zeroed, the change request is refused as well.
    me->Id = 0;
    EXPECT_EQ(mix.ReqChgCreature(5), 0);
    // The other requests do not look at the owner.
    EXPECT_EQ(other.ReqSelfMix(1, 2), 1);
    // Only the one SelfMix reached the connection, so none of the refused change requests were
    // sent.
    EXPECT_EQ(sent.Names(), "SelfMix");
}

TEST_F(PetMix, CostAndConfirmations)
{
    EXPECT_EQ(mix.GetCost(), 2000);
    mix.SelfLock();
    mix.TargetLock();
    mix.SelfMixOK();
    mix.TarMixOK();
    EXPECT_EQ(Events(), (Strings{"OnCreatureEvent.OnSelfLock", "OnCreatureEvent.OnTargetLock",
                                 "OnCreatureEvent.OnSelfMixOK", "OnCreatureEvent.OnTarMixOK"}));
    // After the settings are replaced by a text holding only max_loyal, GetCost gives -1 instead
    // of 2000.
    ASSERT_TRUE(PetSettings("[CreatureCommonVar]\r\nmax_loyal=100\r\n"));
    EXPECT_EQ(mix.GetCost(), -1);
}

TEST_F(PetMix, FightEntryRefusesOtherSubIdsAndShortHeads)
{
    SCreatureList& list = me->GetCreatureList();
    // Sub-ids on either side of the 5 to 8 range, and the top byte value, are each refused.
    const uint8_t others[][2] = {{136, 0}, {136, 4}, {136, 9}, {136, 255}};
    for (const auto& m : others)
        EXPECT_EQ(SCreatureOnFightMsg(list, m, 2), 0) << int(m[1]);
    // A one-byte message with no room for a sub-id is refused, as is a null message of length 0.
    const uint8_t head[] = {136};
    EXPECT_EQ(SCreatureOnFightMsg(list, head, 1), 0);
    EXPECT_EQ(SCreatureOnFightMsg(list, nullptr, 0), 0);
    // Refused messages reach no script.
    EXPECT_TRUE(Events().empty());
}

TEST_F(PetMix, FightEntryPassesAViewToTheOwnersViewer)
{
    // Encode turns the JSON description into one wire message for sub-id 5 with owner 12.
    const auto m = Encode({R"({"msg": 136, "sub": 5, "owner": 12, "id": 4, "record": {"template": 3, "name": "Z"}})"});
    ASSERT_EQ(m.size(), 1u);
    ASSERT_EQ(SCreatureOnFightMsg(me->GetCreatureList(), m[0].data(), static_cast<uint32_t>(m[0].size())), 1);
    ASSERT_NE(me->GetCreatureViewer().GetViewPet(), nullptr);
    EXPECT_EQ(me->GetCreatureViewer().GetViewPet()->templateId, 3);
    // A list whose owner slot holds no player has no viewer to fill.
    SCreatureList orphan;
    orphan.Init(1);
    EXPECT_EQ(SCreatureOnFightMsg(orphan, m[0].data(), static_cast<uint32_t>(m[0].size())), 0);
}

} // namespace
