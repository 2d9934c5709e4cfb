/*
 * Checks that the headless scene keeps the last simplified resource of each model and the last
 * ground snap, read back through Object and GroundSnap. A null name clears the resource, an
 * unknown handle is ignored, and a null position leaves the snap as it was.
 */
#include <gtest/gtest.h>

#include "platform/graphics/headless_scene.h"
#include "tests/support/headless_scene_support.h"

// What the world objects set on the headless scene besides placement: a
// model's simplified resource and the own avatar's ground snap.

namespace {

// Only its address is used, as the window handle both scenes start with.
int g_worldSceneWindow = 0;
// A header row and one wolf row with radius 80, other columns empty.
constexpr const char* kWorldSceneTable = "name\tlength\thits\tradius\ttriggers\r\nwolf\t\t\t80\t\r\n";

TEST(HeadlessSceneWorld, KeepsTheSimplifiedResourceOfEachModel)
{
    SSmtPtr<SHeadlessScene> scene = zktest::StartHeadlessScene(&g_worldSceneWindow, 800, 600, kWorldSceneTable);
    ASSERT_TRUE(scene);
    const int32_t a = zktest::PlaceModel(*scene, 0, 0, "hero");
    const int32_t b = zktest::PlaceModel(*scene, 10, 0, "wolf");
    scene->SetObjectSimpleResource(a, "simple_prof0");
    scene->SetObjectSimpleResource(b, "simple_npc");
    // A later call on the same handle replaces the earlier one.
    scene->SetObjectSimpleResource(a, "simple_prof1");
    // An unknown handle and a null name change nothing else.
    scene->SetObjectSimpleResource(999, "lost");
    SHeadlessScene::SObjectState state;
    ASSERT_TRUE(scene->Object(a, &state));
    EXPECT_EQ(state.simpleResource, "simple_prof1");
    EXPECT_EQ(state.name, "hero");
    ASSERT_TRUE(scene->Object(b, &state));
    EXPECT_EQ(state.simpleResource, "simple_npc");
    // A null name clears the resource to empty; the object stays known.
    scene->SetObjectSimpleResource(b, nullptr);
    ASSERT_TRUE(scene->Object(b, &state));
    EXPECT_EQ(state.simpleResource, "");
    EXPECT_FALSE(scene->Object(999, &state));
}

TEST(HeadlessSceneWorld, KeepsTheLastGroundSnap)
{
    SSmtPtr<SHeadlessScene> scene = zktest::StartHeadlessScene(&g_worldSceneWindow, 800, 600, kWorldSceneTable);
    ASSERT_TRUE(scene);
    SHeadlessScene::SGroundSnap snap;
    // No snap is kept before the first SnapToGround.
    EXPECT_FALSE(scene->GroundSnap(&snap));
    const int32_t first[3] = {100, 200, 30};
    const int32_t second[3] = {-5, 70000, 0};
    scene->SnapToGround(first, 0x4008, 2);
    // Each snap replaces the whole kept one, flags included.
    scene->SnapToGround(second, 0x2000, 2);
    ASSERT_TRUE(scene->GroundSnap(&snap));
    EXPECT_EQ(snap.x, -5);
    EXPECT_EQ(snap.y, 70000);
    EXPECT_EQ(snap.z, 0);
    EXPECT_EQ(snap.flags, 0x2000);
    EXPECT_EQ(snap.mode, 2);
    // No position, nothing kept.
    scene->SnapToGround(nullptr, 0x4008, 2);
    ASSERT_TRUE(scene->GroundSnap(&snap));
    EXPECT_EQ(snap.flags, 0x2000);
}

} // namespace
