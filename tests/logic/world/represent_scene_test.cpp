// Representation units on the headless scene the client runs with: the
// library's events reach the units' handlers from the scene's frame step at
// the times of the scene's timing table, and the units' pick finds the model
// under the pointer. The clock is the settable test clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/fixed_math.h"
#include "base/zenkar.h"
#include "core/client_interface.h"
#include "platform/graphics/headless_scene.h"
#include "sys/clock.h"
#include "tests/support/headless_scene_support.h"
#include "world/represent/represent_unit.h"
#include "world/scene/scene_env.h"

namespace {

int g_window = 0;

constexpr const char* kTable = "name\tlength\thits\tradius\r\n"
                               "attack\t800\t200;500\t\r\n"
                               "jump\t600\t\t\r\n"
                               "knight\t\t\t60\r\n";

class UnitsOnScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetTestClock(1000, 0);
        m_mathBuilt = !g_MathUtility.IsBuilt() && g_MathUtility.Init() == 1;
        scene = zktest::StartHeadlessScene(&g_window, 800, 600, kTable);
        ASSERT_TRUE(scene);
        SSetLogicDevices(scene.Get(), nullptr);
        // As the core hands it over at start-up.
        scene->SetRepresentCallback(SOnUnitNodeEvent);
        scene->LogicFrame();
        ASSERT_EQ(mesh.Create(nullptr, 0x4, 1), 1);
        mesh.LoadResource("knight");
        mesh.SetPosition(1000, 1000, 0, 0);
    }
    void TearDown() override
    {
        mesh.Release();
        SSetLogicDevices(nullptr, nullptr);
        if (m_mathBuilt)
            g_MathUtility.Release();
        plat::ClearTestClock();
    }
    void StepMs(uint32_t ms)
    {
        plat::AdvanceTestClock(ms);
        scene->LogicFrame();
    }

    SSmtPtr<SHeadlessScene> scene;
    SMeshUnit mesh;

private:
    bool m_mathBuilt = false;
};

int32_t g_hitSum = 0;
int32_t SumHit(const SObjectEventHandler& h)
{
    g_hitSum += h.callerValue * 10 + h.values[2];
    return 0;
}

int g_endHooks = 0;
void CountEnd(int32_t kind, uintptr_t, int32_t, int32_t)
{
    if (kind == 4)
        ++g_endHooks;
}

std::string g_motionEnded;
int32_t NoteMotionEnd(const SObjectEventHandler& h)
{
    g_motionEnded = std::string(h.name) + "/" + std::to_string(h.target);
    return 0;
}

} // namespace

TEST_F(UnitsOnScene, HitsReachTheUnitsHandlerAtTheirHitTimes)
{
    SSetUnitHitCallback(SumHit);
    mesh.PlayAnimation("attack", 1, 1, 1.0f, 2, 0, 0, 0);
    int owner = 0;
    mesh.AddHitHandler(reinterpret_cast<uintptr_t>(&owner), 3, "attack", 77, 5, 0);
    mesh.AddHitHandler(reinterpret_cast<uintptr_t>(&owner), 4, "attack", 77, 5, 1);
    g_hitSum = 0;
    StepMs(199);
    EXPECT_EQ(g_hitSum, 0);
    StepMs(1);
    EXPECT_EQ(g_hitSum, 30);      // hit index 0 at 200 ms
    StepMs(300);
    EXPECT_EQ(g_hitSum, 30 + 41);  // hit index 1 at 500 ms
    SSetUnitHitCallback(nullptr);
}

TEST_F(UnitsOnScene, AnAnimationEndFreesTheLayersAndCallsTheEndHook)
{
    mesh.m_strEndHookAnim = "attack";
    mesh.m_pEndHook = CountEnd;
    g_endHooks = 0;
    mesh.PlayAnimation("attack", 1, 1, 1.0f, 2, 0, 0, 0);
    ASSERT_EQ(mesh.IsPlaying("attack"), 1);
    StepMs(799);
    EXPECT_EQ(g_endHooks, 0);
    EXPECT_EQ(mesh.IsPlaying("attack"), 1);
    StepMs(1);
    EXPECT_EQ(g_endHooks, 1);
    EXPECT_EQ(mesh.IsPlaying("attack"), 0);
    // An endless one never ends.
    mesh.PlayAnimation("attack", 1, -1, 1.0f, 2, 0, 0, 0);
    StepMs(10000);
    EXPECT_EQ(g_endHooks, 1);
    EXPECT_EQ(mesh.IsPlaying("attack"), 1);
}

TEST_F(UnitsOnScene, AMotionEndReachesTheMotionHandlerWithTheObjectsIndex)
{
    SSetUnitMotionEndCallback(NoteMotionEnd);
    mesh.AddMotionEndHandler(12, "jump");
    SMotionParam jump;
    std::strcpy(jump.name, "jump");
    jump.x = 1300, jump.y = 1000;
    ASSERT_EQ(scene->StartMotion(mesh.m_nHandle, jump), 1);
    g_motionEnded.clear();
    StepMs(300);
    // Half-way the node the unit reads is half-way.
    int32_t x = 0, y = 0, z = 0;
    ASSERT_EQ(mesh.GetNodePosition(&x, &y, &z), 1);
    EXPECT_EQ(x, 1150);
    EXPECT_TRUE(g_motionEnded.empty());
    StepMs(300);
    EXPECT_EQ(g_motionEnded, "jump/12");
    SSetUnitMotionEndCallback(nullptr);
}

TEST_F(UnitsOnScene, ThePickFindsTheLoadedUnitUnderThePointer)
{
    scene->SetCameraFollowObject(mesh.m_nHandle);
    StepMs(1);   // the model's node arrives from the frame step
    ASSERT_NE(mesh.m_nNode, 0u);
    struct Case {
        int32_t sx, sy;   // 4 world units a pixel, the unit in the middle
        int32_t kind;
    };
    for (Case c : {Case{400, 300, 0}, Case{414, 300, 0}, Case{416, 300, 1}}) {
        SPickResult out;
        ASSERT_EQ(SPickScene(&out, "scene1", 0x4, c.sx, c.sy, 0, 0, 0, 0), 1);
        EXPECT_EQ(out.kind, c.kind) << c.sx;
        if (c.kind == 0) {
            EXPECT_EQ(SFindUnitByHandle(static_cast<int32_t>(out.handle)), &mesh);
        }
    }
}

// The scene keeps the camera's values where their readers take them: the
// heading a direction cast flies along is the third word, the one value of
// kind 10 too; the pitch the first, the distance the second.
TEST_F(UnitsOnScene, TheCameraValuesReachTheirReadersInTheirPlaces)
{
    scene->RotateCamera(1200, 16384);
    scene->ZoomCamera(700);
    int32_t heading = -1, pitch = -1, distance = -1;
    SGetCameraParams(&heading, &pitch, &distance);
    EXPECT_EQ(heading, 16384);
    EXPECT_EQ(pitch, 1200);
    EXPECT_EQ(distance, 700);
    EXPECT_EQ(SGetCameraParam(10), heading);
}
