/*
 * Tests the creature viewer of the fixture's local player `me`. PetView adds helpers over
 * PetFightTest. Tests drive the viewer's set-up and release and count the creature pool's live
 * places. They send view requests and compare the recorded events with SentRequests(). Messages
 * built by Encode are fed through View to SCreatureOnViewMsg.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/logic/world/pet_fight_fixture.h"
#include "world/npc/npc.h"
#include "world/pet/creature_viewer.h"

// Views of another player's pet: the viewer's pet object, the view requests
// and answers from the own list, and message 136 sub-id 5.

namespace {

using pettest::PetFightTest;
using Strings = std::vector<std::string>;

class PetView : public PetFightTest {
protected:
    SPlayerCreatureViewer& Viewer() { return me->GetCreatureViewer(); }
    // Keeps only the events whose text starts with "OnCreatureEvent." (rfind at position 0 is a
    // prefix test), so other events logged by the fixture don't disturb the comparison.
    Strings CreatureEvents()
    {
        Strings out;
        for (const std::string& e : Events())
            if (e.rfind("OnCreatureEvent.", 0) == 0)
                out.push_back(e);
        return out;
    }
    int View(const std::vector<uint8_t>& m)
    {
        // Hands the whole encoded message to the own creature list's view handler; the tests
        // expect 1 when the message is applied and 0 when it is refused.
        return SCreatureOnViewMsg(me->GetCreatureList(), m.data(), static_cast<uint32_t>(m.size()));
    }
};

// ---------------------------------------------------------------- the view pet

TEST_F(PetView, InitMakesAViewPetOfTemplateOneFromThePool)
{
    SCreature* pet = Viewer().GetViewPet();
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->templateId, 1);
    EXPECT_STREQ(pet->name, "Grey Wolf");
    EXPECT_NE(pet->id, 0u);
    EXPECT_EQ(Viewer().ownerIndex, 0);
    // A second set-up gives the first pet back before taking a new one.
    const int32_t live = g_CreaturePool.GetLiveCount();
    Viewer().Init(0);
    EXPECT_EQ(g_CreaturePool.GetLiveCount(), live);
    ASSERT_NE(Viewer().GetViewPet(), nullptr);
    Viewer().Release();
    EXPECT_EQ(Viewer().GetViewPet(), nullptr);
    // Release frees the one pet the viewer held, leaving one place fewer in use than before.
    EXPECT_EQ(g_CreaturePool.GetLiveCount(), live - 1);
    // Releasing the player record gives the pet back too.
    Viewer().Init(0);
    // Init took a place again, and clearing the player must give it back, so the count returns to
    // live - 1.
    me->Clear();
    EXPECT_EQ(g_CreaturePool.GetLiveCount(), live - 1);
}

TEST_F(PetView, NoViewPetWithoutTemplatesOrPoolPlaces)
{
    SPlayerCreatureViewer other;
    // The pool's remaining places taken.
    std::vector<SCreature*> taken;
    // Alloc returns null once the pool is full, which ends the loop with every place taken.
    while (SCreature* pet = SCreature::Alloc(0))
        taken.push_back(pet);
    other.Init(1);
    EXPECT_EQ(other.GetViewPet(), nullptr);
    EXPECT_EQ(other.ownerIndex, 1);
    // The places are freed before the second half, so there the missing templates are the only
    // reason for a null pet.
    for (SCreature* pet : taken)
        SCreature::Free(pet);

    // An empty template table: Init finds no template 1 and must not keep a pool place either.
    ASSERT_TRUE(tables.InstallTab(SCfgSlotOf(kCreatureName), gCreatureTemplateSetCreator, {}));
    const int32_t live = g_CreaturePool.GetLiveCount();
    other.Init(1);
    EXPECT_EQ(other.GetViewPet(), nullptr);
    EXPECT_EQ(g_CreaturePool.GetLiveCount(), live);
}

// ---------------------------------------------------------------- requests

TEST_F(PetView, ViewOfAnOwnPetIsAnsweredAtOnce)
{
    ASSERT_NE(AddPet(501, 2), nullptr);
    // Owner 77 is answered locally: a known pet gives its record, and an unknown pet or id 0 gives
    // nil. Owners 78 and 0 become ViewCrt requests instead of events.
    const struct {
        uint32_t owner;
        uint32_t pet;
        const char* event;  // null: sent to the server
    } cases[] = {
        {77, 501, "OnCreatureEvent.RcvCreatureView 77 pet501:2:Tusk Boar"},
        {77, 502, "OnCreatureEvent.RcvCreatureView 77 nil"},
        {77, 0, "OnCreatureEvent.RcvCreatureView 77 nil"},
        {78, 501, nullptr},
        {0, 501, nullptr},
    };
    Strings events;
    for (const auto& c : cases) {
        // Both local answers and sent requests return 1.
        EXPECT_EQ(Viewer().ReqViewCreatureById(c.owner, c.pet), 1) << c.owner << " " << c.pet;
        if (c.event != nullptr)
            events.push_back(c.event);
    }
    EXPECT_EQ(Events(), events);
    EXPECT_EQ(SentRequests(), (Strings{R"({"request": "ViewCrt", "owner": 78, "id": 501})",
                                      R"({"request": "ViewCrt", "owner": 0, "id": 501})"}));
}

TEST_F(PetView, ViewByNameComparesTheNameExactly)
{
    ASSERT_NE(AddPet(501, 3), nullptr);
    // Only the exact name answers locally; the lower-case name and the one with a trailing space
    // go out as ViewCrtN. The UUID request is always sent.
    EXPECT_EQ(Viewer().ReqViewCreatureByName("Aldric", 501), 1);
    EXPECT_EQ(Viewer().ReqViewCreatureByName("aldric", 501), 1);
    EXPECT_EQ(Viewer().ReqViewCreatureByName("Aldric ", 9), 1);
    EXPECT_EQ(Viewer().ReqViewCreatureByUUID("u-1", "u-2"), 1);
    EXPECT_EQ(Events(), Strings{"OnCreatureEvent.RcvCreatureView 77 pet501:3:Ember Wolf"});
    EXPECT_EQ(SentRequests(), (Strings{R"({"request": "ViewCrtN", "name": "aldric", "id": 501})",
                                      R"({"request": "ViewCrtN", "name": "Aldric ", "id": 9})",
                                      R"({"request": "ViewCrtU", "first": "u-1", "second": "u-2"})"}));
}

TEST_F(PetView, NoViewsWithoutALocalPlayer)
{
    // With an Id of 0, every request kind returns 0 and neither logs an event nor sends a frame.
    me->Id = 0;
    EXPECT_EQ(Viewer().ReqViewCreatureById(78, 1), 0);
    EXPECT_EQ(Viewer().ReqViewCreatureById(0, 1), 0);
    EXPECT_EQ(Viewer().ReqViewCreatureByName("", 1), 0);
    EXPECT_EQ(Viewer().ReqViewCreatureByUUID("a", "b"), 0);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(sent.frames.empty());
}

// ---------------------------------------------------------------- sub-id 5

TEST_F(PetView, ViewMessageFillsTheViewPet)
{
    ASSERT_TRUE(poolReady);
    const auto m = Encode({R"({"msg": 136, "sub": 5, "owner": 9001, "id": 4, "record": {"template": 2,
        "level": 12, "genius": 55, "model": 7, "name": "Stranger", "rand": [80, 80, 80, 80, 80, 80]}})",
                           R"({"msg": 136, "sub": 5, "owner": 9002, "id": 5, "record": {"template": 3, "model": 0,
        "name": "Other"}})"});
    ASSERT_EQ(m.size(), 2u);
    // The first frame is expected to be 181 bytes long.
    ASSERT_EQ(m[0].size(), 181u);
    SCreature* pet = Viewer().GetViewPet();
    ASSERT_NE(pet, nullptr);
    // These fields are set before the view so the test can show that the record leaves them
    // unchanged.
    pet->ownerIndex = 3;
    pet->unaryAttrs[kCrtUnaryGuardState] = 1;
    pet->unaryAttrs[kCrtUnaryLockState] = 1;

    EXPECT_EQ(View(m[0]), 1);
    EXPECT_EQ(Viewer().GetViewPet(), pet);
    EXPECT_EQ(pet->id, 4u);
    EXPECT_EQ(pet->templateId, 2);
    EXPECT_STREQ(pet->name, "Stranger");
    EXPECT_EQ(pet->GetLv(), 12);
    EXPECT_EQ(pet->GetGenius(), 55);
    // The largest `creature_attr_hold_%d` of template 2.
    EXPECT_EQ(pet->maxGrow, 181);
    // baseStarPercent is recomputed from the new record rather than left stale.
    EXPECT_EQ(pet->baseStarPercent, pet->CalcBaseStarPercent());
    EXPECT_EQ(pet->modelNpcTemplate, 7);
    ASSERT_NE(pet->GetModelNpc(), nullptr);
    const SNpc* model = pet->GetModelNpc();
    // What the record does not carry stays.
    EXPECT_EQ(pet->ownerIndex, 3);
    EXPECT_EQ(pet->GetGuardState(), 1);
    EXPECT_EQ(pet->unaryAttrs[kCrtUnaryLockState], 1);

    // A model template of 0 is applied as well: the model NPC is made again
    // in its record.
    EXPECT_EQ(View(m[1]), 1);
    // The second record's model template 0 keeps the same model NPC object.
    EXPECT_EQ(pet->GetModelNpc(), model);
    EXPECT_EQ(CreatureEvents(), (Strings{"OnCreatureEvent.RcvCreatureView 9001 pet4:2:Stranger",
                                 "OnCreatureEvent.RcvCreatureView 9002 pet5:3:Other"}));
}

TEST_F(PetView, ShortViewMessageIsRefusedWhole)
{
    const auto m = Encode({R"({"msg": 136, "sub": 5, "owner": 1, "id": 4, "record": {"template": 2, "name": "X"}})"});
    ASSERT_EQ(m.size(), 1u);
    SCreature* pet = Viewer().GetViewPet();
    ASSERT_NE(pet, nullptr);
    const uint32_t id = pet->id;
    // Every strict prefix, from empty (sent as nullptr) up to one byte short, must return 0.
    for (size_t cut = 0; cut < m[0].size(); ++cut) {
        const std::vector<uint8_t> part(m[0].begin(), m[0].begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(SCreatureOnViewMsg(me->GetCreatureList(), part.empty() ? nullptr : part.data(),
                                     static_cast<uint32_t>(cut)),
                  0)
            << cut;
    }
    // Refused prefixes leave the view pet's id and template as they were.
    EXPECT_EQ(pet->id, id);
    EXPECT_EQ(pet->templateId, 1);
    EXPECT_TRUE(Events().empty());

    // Without a view pet the whole message is dropped too.
    Viewer().Release();
    // After Release there is no view pet, so even the complete message is refused.
    EXPECT_EQ(View(m[0]), 0);
    EXPECT_TRUE(Events().empty());
}

} // namespace
