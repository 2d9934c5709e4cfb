#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/logic/world/represent_fixture.h"
#include "world/npc/npc.h"

// What a world object's new model gets besides its mesh: the simplified
// resource and the scripts' notice that the representation is there (the
// show pose, which needs the object in the pool, is checked in the running
// client).

namespace {

using reptest::kHero;

class ModelCreatedTest : public reptest::RepresentTest {
protected:
    void SetUp() override
    {
        reptest::RepresentTest::SetUp();
        npc->Init(3, 77);
        npc->m_nSync[kSyncBaseFigure] = kHero;
    }
    void ReleaseModels() override { npc.reset(); }

    std::string Body() const { return std::to_string(npc->m_represent.m_body.m_nHandle); }

    std::unique_ptr<SNpc> npc = std::make_unique<SNpc>();
};

// Player avatars take their profession's simplified resource, other objects
// the common one, objects of kind 4 none; a profession the settings have no
// key for gets none either, not a neighbouring key's text.
TEST_F(ModelCreatedTest, SimplifiedResourceByKindAndProfession)
{
    const struct {
        int32_t kind;
        int32_t profession;
        const char* resource;  // null: no call
    } cases[] = {
        {kNpcKindAvatar, 0, "simple_prof0"},
        {kNpcKindAvatar, 4, "simple_prof4"},
        {kNpcKindAvatar, 2, ""},   // the key is missing: its text is empty
        {kNpcKindAvatar, 5, nullptr},
        {kNpcKindAvatar, -1, nullptr},
        {kNpcKindPlain, 3, "simple_npc"},
        {kNpcKindTaskState, 0, "simple_npc"},
        {kNpcKindOwned, 0, "simple_npc"},
        {kNpcKindNoTitle, 0, nullptr},
    };
    for (const auto& c : cases) {
        npc->m_nKind = c.kind;
        npc->m_nProfession = c.profession;
        log.Clear();
        npc->CreateModel(0, 0);
        std::vector<std::string> want;
        if (c.resource != nullptr)
            want.push_back("SetObjectSimpleResource(" + Body() + ",'" + c.resource + "')");
        EXPECT_EQ(Named("SetObjectSimpleResource"), want) << c.kind << " " << c.profession;
    }
}

// The scripts hear of the representation once it is complete: after the
// old head information went and the figure parts were applied.
TEST_F(ModelCreatedTest, TheScriptsHearOfTheModelLast)
{
    npc->m_nKind = kNpcKindPlain;
    Events();
    npc->CreateModel(0, 0);
    const std::string events = Events();
    ASSERT_NE(events.find("OnRepresentEvent.RmvHeadInfo npc77"), std::string::npos) << events;
    const std::string created = "OnRepresentEvent.OnNpcRPCreate npc77";
    ASSERT_GE(events.size(), created.size());
    EXPECT_EQ(events.substr(events.size() - created.size()), created) << events;
    EXPECT_EQ(events.find(created), events.size() - created.size()) << events;
}

// The library learns which object the new body shows (pool index and id),
// so that its model event names the object once the model is ready.
TEST_F(ModelCreatedTest, TheBodyNamesItsObjectForTheModelEvent)
{
    npc->m_nKind = kNpcKindPlain;
    log.Clear();
    npc->CreateModel(0, 0);
    EXPECT_EQ(Named("SetObjectModelEvent"), std::vector<std::string>{"SetObjectModelEvent(" + Body() + ",3,77)"});
}

// No model, no notice: the library refused the body mesh.
TEST_F(ModelCreatedTest, FailedModelIsNotAnnounced)
{
    npc->m_nKind = kNpcKindPlain;
    graphic->failCreate = true;
    Events();
    npc->CreateModel(0, 0);
    EXPECT_EQ(npc->m_represent.m_bCreated, 0);
    EXPECT_EQ(Events().find("OnNpcRPCreate"), std::string::npos);
    EXPECT_TRUE(Named("SetObjectSimpleResource").empty());
    EXPECT_TRUE(Named("SetObjectModelEvent").empty());
}

} // namespace
