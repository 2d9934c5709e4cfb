/*
 * Drives SCreatureMix, bound to the local player's slot, and two fight-message entry points:
 * SCreatureOnFightMsg for a single creature list, and SCreatureMgr::OnMessage for the local
 * player's list. Mix requests are checked through the recording connection's decoded frames, and
 * cost and confirmations through the settings and the logged OnCreatureEvent calls. The entry
 * points are judged by what they leave in the viewer, the activity and the event log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/logic/world/pet_fight_fixture.h"
#include "world/pet/creature_mix.h"

// Pet mixing: the requests, the cost, the confirmations passed on to the
// scripts, and the entry of message 136's sub-ids 5 to 8.

namespace {

using pettest::PetFightTest;
using Strings = std::vector<std::string>;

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
    // Mixing a pet with itself is refused; any two different ids are sent unchanged, 0xFFFFFFFF
    // included.
    EXPECT_EQ(mix.ReqSelfMix(7, 7), 0);
    EXPECT_EQ(mix.ReqSelfMix(7, 9), 1);
    EXPECT_EQ(mix.ReqSelfMix(0xFFFFFFFFu, 0), 1);
    // Id 0 is refused. The lock, twin mix and cancel requests take no arguments, and each is sent
    // here.
    EXPECT_EQ(mix.ReqChgCreature(0), 0);
    EXPECT_EQ(mix.ReqChgCreature(501), 1);
    EXPECT_EQ(mix.ReqestLock(), 1);
    EXPECT_EQ(mix.ReqTwinMix(), 1);
    EXPECT_EQ(mix.CancelTwinMix(), 1);
    EXPECT_EQ(SentRequests(), (Strings{R"({"request": "SelfMix", "first": 7, "second": 9})",
                                      R"({"request": "SelfMix", "first": 4294967295, "second": 0})",
                                      R"({"request": "ReqChgCrt", "id": 501})", R"({"request": "MixLock"})",
                                      R"({"request": "TwinMix"})", R"({"request": "CelTwnMix"})"}));
}

TEST_F(PetMix, ChangeRequestNeedsAnOwnerPlayer)
{
    SCreatureMix other;
    // Slot -1, the empty slot 1 and slot 40 all lack a player, so the change request is refused.
    for (int32_t slot : {-1, 1, 40}) {
        other.Init(slot);
        EXPECT_EQ(other.ReqChgCreature(5), 0) << slot;
    }
    me->Id = 0;
    EXPECT_EQ(mix.ReqChgCreature(5), 0);
    // The other requests do not look at the owner.
    EXPECT_EQ(other.ReqSelfMix(1, 2), 1);
    // Only the one SelfMix frame was sent; every change request was refused before sending.
    EXPECT_EQ(sent.Names(), "SelfMix");
}

TEST_F(PetMix, CostAndConfirmations)
{
    // The cost is mix_cost from the fixture's settings.
    EXPECT_EQ(mix.GetCost(), 2000);
    mix.SelfLock();
    mix.TargetLock();
    // Each confirmation raises its own argument-free event, in call order.
    mix.SelfMixOK();
    mix.TarMixOK();
    EXPECT_EQ(Events(), (Strings{"OnCreatureEvent.OnSelfLock", "OnCreatureEvent.OnTargetLock",
                                 "OnCreatureEvent.OnSelfMixOK", "OnCreatureEvent.OnTarMixOK"}));
    ASSERT_TRUE(PetSettings("[CreatureCommonVar]\r\nmax_loyal=100\r\n"));
    // Settings without mix_cost give -1.
    EXPECT_EQ(mix.GetCost(), -1);
}

TEST_F(PetMix, FightEntryRefusesOtherSubIdsAndShortHeads)
{
    SCreatureList& list = me->GetCreatureList();
    // Sub-ids outside 5 to 8 are refused without an event.
    const uint8_t others[][2] = {{136, 0}, {136, 4}, {136, 9}, {136, 255}};
    for (const auto& m : others)
        EXPECT_EQ(SCreatureOnFightMsg(list, m, 2), 0) << int(m[1]);
    const uint8_t head[] = {136};
    // A message needs two head bytes, the message number and the sub-id; one byte or none is
    // refused.
    EXPECT_EQ(SCreatureOnFightMsg(list, head, 1), 0);
    EXPECT_EQ(SCreatureOnFightMsg(list, nullptr, 0), 0);
    EXPECT_TRUE(Events().empty());
}

TEST_F(PetMix, FightEntryPassesAViewToTheOwnersViewer)
{
    const auto m = Encode({R"({"msg": 136, "sub": 5, "owner": 12, "id": 4, "record": {"template": 3, "name": "Z"}})"});
    ASSERT_EQ(m.size(), 1u);
    // Sub-id 5 fills the viewer of the player in the list's owner slot.
    ASSERT_EQ(SCreatureOnFightMsg(me->GetCreatureList(), m[0].data(), static_cast<uint32_t>(m[0].size())), 1);
    ASSERT_NE(me->GetCreatureViewer().GetViewPet(), nullptr);
    EXPECT_EQ(me->GetCreatureViewer().GetViewPet()->templateId, 3);
    // A list whose owner slot holds no player has no viewer to fill.
    SCreatureList orphan;
    orphan.Init(1);
    // Slot 1 holds no player, so the view is refused.
    EXPECT_EQ(SCreatureOnFightMsg(orphan, m[0].data(), static_cast<uint32_t>(m[0].size())), 0);
}

TEST_F(PetMix, PetModuleHandsSubIdsFiveToEightToTheLocalList)
{
    const auto m = Encode({
        R"({"msg": 136, "sub": 5, "owner": 12, "id": 4, "record": {"template": 2, "name": "Viewed"}})",
        R"({"msg": 136, "sub": 6, "first": 1, "second": 2, "entries": [[3, "Ann"]]})",
        R"({"msg": 136, "sub": 7, "replace": 1, "entries": [{"rank": 8, "name": "Bo"}]})",
        R"({"msg": 136, "sub": 8, "result_type": 2, "rank_chg": 1})",
    });
    ASSERT_EQ(m.size(), 4u);
    SCreatureMgr module;
    for (const auto& msg : m)
        EXPECT_EQ(module.OnMessage(msg.data(), static_cast<uint32_t>(msg.size())), 1) << int(msg[1]);
    SCreatureActivity& activity = me->GetCreatureList().GetActivity();
    EXPECT_EQ(activity.GetFightRankNum(), 1);
    ASSERT_EQ(activity.challenges.count(8), 1u);
    EXPECT_STREQ(activity.challenges[8]->RoleName, "Bo");
    ASSERT_NE(me->GetCreatureViewer().GetViewPet(), nullptr);
    EXPECT_STREQ(me->GetCreatureViewer().GetViewPet()->name, "Viewed");
    EXPECT_EQ(Events(), (Strings{"OnCreatureEvent.RcvCreatureView 12 pet4:2:Viewed",
                                 "OnCreatureEvent.OnRefCFRank 2 1 1", "OnCreatureEvent.RefChallengeData",
                                 "OnCreatureEvent.OnCrtFightResult ||0|||0|||0|2|1|0|0|0|0"}));
}

// Every cut of each message: refused whole, or (sub-id 7) read up to its
// last whole entry; never a partial record.
TEST_F(PetMix, PetModuleRefusesCutFightMessages)
{
    const auto m = Encode({
        R"({"msg": 136, "sub": 5, "owner": 12, "id": 4, "record": {"template": 2, "name": "Viewed"}})",
        R"({"msg": 136, "sub": 6, "first": 1, "second": 2, "entries": [[3, "Ann"], [4, "Bo"]]})",
        R"({"msg": 136, "sub": 7, "replace": 0, "entries": [{"rank": 8, "name": "Bo"}, {"rank": 9, "name": "Cy"}]})",
        R"({"msg": 136, "sub": 8, "result_type": 2, "rank_chg": 1})",
    });
    ASSERT_EQ(m.size(), 4u);
    SCreatureMgr module;
    SCreatureActivity& activity = me->GetCreatureList().GetActivity();
    for (const auto& msg : m) {
        for (size_t cut = 0; cut < msg.size(); ++cut) {
            // Challenges are cleared before each cut, because sub-id 7 keeps the whole entries it
            // reads.
            activity.ClearChallenges();
            ClearEvents();
            // A copy of exactly `cut` bytes, so that a read past it is caught.
            const std::vector<uint8_t> part(msg.begin(), msg.begin() + static_cast<std::ptrdiff_t>(cut));
            const int read = module.OnMessage(part.empty() ? nullptr : part.data(), static_cast<uint32_t>(cut));
            // Past its head, sub-id 7 is accepted and keeps only complete entries: the bytes after
            // the head divided by the entry length.
            if (msg[1] == kCreatureSubChallenge && cut >= kCrtChallengeHeadLen) {
                EXPECT_EQ(read, 1) << cut;
                EXPECT_EQ(activity.challenges.size(), (cut - kCrtChallengeHeadLen) / kCrtChallengeEntryLen) << cut;
                continue;
            }
            EXPECT_EQ(read, 0) << int(msg[1]) << " cut at " << cut;
            EXPECT_TRUE(Events().empty()) << int(msg[1]) << " cut at " << cut;
        }
    }
    // No cut sub-id 6 message left a rank list. The viewer's pet still has template 1, not the 2 a
    // cut view would have set.
    EXPECT_EQ(activity.GetFightRankNum(), 0);
    EXPECT_EQ(me->GetCreatureViewer().GetViewPet()->templateId, 1);
}

} // namespace
