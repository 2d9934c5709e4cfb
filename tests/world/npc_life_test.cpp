#include "tests/world/world_fixture.h"

namespace {

using worldtest::WorldTest;

// The test world itself: a map loads, a world object reaches the scripts
// as "npc<id>" and events are logged.
TEST_F(WorldTest, FixtureLoadsMapsAndLogsEvents)
{
    SMap* m = LoadMap(1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(SGetMapInSlot(0), m);
    EXPECT_EQ(m->GetType(), 5);
    auto npc = LooseNpc(5, 13);
    IScriptEnv* env = core->GetScriptEnv();
    ASSERT_TRUE(env->PushUserType({npc.get(), "SNpc"}));
    ASSERT_TRUE(env->SetGlobal("probe"));
    ASSERT_TRUE(Lua("OnRepresentEvent.CreateModel(probe)"));
    EXPECT_EQ(Events(), std::vector<std::string>{"OnRepresentEvent.CreateModel npc13"});
}

}  // namespace
