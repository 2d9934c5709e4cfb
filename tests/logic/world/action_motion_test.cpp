// The motion controller on the geometry fake: hold segments, impulse
// channels, apex and descent, landing, prediction and the end callback.

#include "world/npc/action_motion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/motion_table.h"
#include "config/npc_tables.h"
#include "platform/geometry/geometry.h"
#include "tests/logic/world/motion_fixture.h"
#include "tests/logic/world/pos_fixture.h"
#include "map/obstacle_files.h"
#include "world/npc/npc_motion.h"

namespace {

using postest::PosWorld;

constexpr int32_t kFigure = 1;
constexpr int32_t kJumpKind = 11;  // any kind but idle lets the motion run

// Actions of the test figure: stand 1, jump 2, fall 3, walk 4.
const std::string kAniNames = "name\r\n0\r\nnull\r\nstand\r\njump\r\nfall\r\nwalk\r\n";
const std::string kAniGroups = "action_group_name\r\n0\r\nunarmed\r\n";

struct AniRelease {
    void operator()(SNpcAniCfgSet* a) const { a->Release(); }
};

using motiontest::Act;

class MotionWorld : public PosWorld {
protected:
    void SetUp() override
    {
        PosWorld::SetUp();
        if (HasFatalFailure())
            return;
        if (!Ready())
            GTEST_SKIP() << "the world objects could not be made";
        map = LoadMap(1);
        ASSERT_NE(map, nullptr);
    }

    // Installs a motion table whose figure 1 has the actions given.
    void Motions(const std::vector<std::string>& actions)
    {
        motiontest::InstallMotions(tables, kFigure, actions, kAniNames, kAniGroups);
    }

    // A plain object of figure 1 standing at `pos` in the map, running a
    // non-idle action; `ground` is its support state.
    SNpc* Mover(const SPoint3& pos, int32_t ground = 1)
    {
        SNpc* npc = Make(21);
        if (npc == nullptr || !Place(npc, map, pos))
            return nullptr;
        npc->m_nSync[kSyncBaseFigure] = kFigure;
        npc->m_action.current.kind = kJumpKind;
        npc->m_nBlockState = ground;
        return npc;
    }

    // Takes a mover out of the map and the set, for the next case's mover.
    void Remove(SNpc* npc)
    {
        npcs->m_ids.erase(npc->m_nId);
        map->UnlinkNpcFromCell(npc->m_nCellIndex, npc->m_nIndex);
    }

    // A wall: a box from x to x + 100 across the way, high enough.
    void Wall(int32_t x) { geometry.boxes.push_back(zktest::GeoBox{x, -100000, -100000, x + 100, 100000, 100000}); }

    SMap* map = nullptr;
};



TEST_F(MotionWorld, AirHoldRepeatsUntilTheGround)
{
    // Hold from 2 to 5 while in the air (condition 3); 10 frames; no trace.
    Motions({Act("jump", 10, "\"move_mode\":0,\"segments\":[[5,3,0,1,2,0,0,0,0,0,0,0]]")});
    SNpc* npc = Mover({5000, 5000, 0}, 0);
    ASSERT_NE(npc, nullptr);
    SActionMotion& m = npc->m_action.motion;
    m.Start(2, 1.0f, 0, 0, 0);
    ASSERT_EQ(m.action, 2);
    EXPECT_TRUE(m.HasAirHold());
    EXPECT_EQ(m.GetFirstHoldStart(), 2);
    EXPECT_EQ(m.GetFirstSegmentFrame(), 5);
    std::vector<int32_t> frames;
    for (int i = 0; i < 9; ++i) {
        m.Step(50);
        frames.push_back(m.frame);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 3, 4, 5, 2, 3, 4, 5}));
    EXPECT_EQ(m.segment, 0);
    // On the ground the active hold ends after its end frame.
    npc->m_nBlockState = 1;
    frames.clear();
    for (int i = 0; i < 6; ++i) {
        m.Step(50);
        frames.push_back(m.frame);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{6, 7, 8, 9, 10, 10}));
    EXPECT_EQ(m.segment, -1);
}

TEST_F(MotionWorld, AirHoldReachedOnTheGroundIsSkipped)
{
    Motions({Act("jump", 10, "\"move_mode\":0,\"segments\":[[5,3,0,1,2,0,0,0,0,0,0,0]]")});
    SNpc* npc = Mover({5000, 5000, 0}, 1);
    ASSERT_NE(npc, nullptr);
    SActionMotion& m = npc->m_action.motion;
    m.Start(2, 1.0f, 0, 0, 0);
    std::vector<int32_t> frames;
    for (int i = 0; i < 4; ++i) {
        m.Step(50);
        frames.push_back(m.frame);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 6, 7}));
}

TEST_F(MotionWorld, StepRateScalesTheFrames)
{
    Motions({Act("walk", 100, "\"move_mode\":0")});
    const struct {
        float rate;
        std::vector<int32_t> frames;
    } cases[] = {
        {1.0f, {1, 2, 3, 4}},
        {1.5f, {1, 3, 4, 6}},  // one frame, then two, alternating
        {0.0f, {0, 0, 0, 0}},
        {3.0f, {3, 6, 9, 12}},
    };
    SNpc* npc = Mover({5000, 5000, 0});
    ASSERT_NE(npc, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        SActionMotion& m = npc->m_action.motion;
        m.Start(4, c.rate, 0, 0, 0);
        std::vector<int32_t> frames;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            m.Step(50);
            frames.push_back(m.frame);
        }
        EXPECT_EQ(frames, c.frames);
    }
}

TEST_F(MotionWorld, KeyFramesMoveByTheModelScaleTwiceAndImpulsesOnce)
{
    // Frame 0 moves 10 along x; the ground trace on open ground.
    Motions({Act("walk", 5, "\"move_mode\":1,\"path_flag\":1,\"keys\":[[0,10,0,0]]")});
    const struct {
        int32_t scale;
        bool impulse;
        int32_t moved;
    } cases[] = {{100, false, 10}, {200, false, 40}, {100, true, 10}, {200, true, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << (c.impulse ? " impulse" : " key"));
        SNpc* npc = Mover({5000, 5000, 0});
        ASSERT_NE(npc, nullptr);
        npc->m_nHeading = 0;
        npc->m_attrs[59].parts[kNpcAttrPartFinal] = c.scale;
        SActionMotion& m = npc->m_action.motion;
        m.Start(4, 1.0f, 0, 0, c.impulse ? 1 : 0);
        if (c.impulse) {
            const int32_t v[3] = {10, 0, 0};
            const int32_t a[3] = {0, 0, 0};
            m.SetImpulse(2, v, a, 0, 0);
        }
        m.Step(50);
        EXPECT_EQ(npc->m_pos.x - 5000, c.moved);
        EXPECT_EQ(npc->m_pos.y, 5000);
        Remove(npc);
    }
}

TEST_F(MotionWorld, LimitedChannelMovesItsDistanceThenStops)
{
    Motions({Act("walk", 50, "\"move_mode\":1,\"path_flag\":1")});
    SNpc* npc = Mover({5000, 5000, 0});
    ASSERT_NE(npc, nullptr);
    SActionMotion& m = npc->m_action.motion;
    m.Start(4, 1.0f, 0, 0, 1);
    const int32_t v[3] = {60, 0, 0};
    const int32_t a[3] = {0, 0, 0};
    m.SetImpulse(3, v, a, 1, 100);
    std::vector<int32_t> moved;
    int32_t x = npc->m_pos.x;
    for (int i = 0; i < 4; ++i) {
        m.Step(50);
        moved.push_back(npc->m_pos.x - x);
        x = npc->m_pos.x;
    }
    EXPECT_EQ(moved, (std::vector<int32_t>{60, 40, 0, 0}));
    EXPECT_EQ(m.channels[3].remaining, 0);
    EXPECT_EQ(m.channels[3].velocity[0], 0);
}

TEST_F(MotionWorld, AWallStopsTheGroundTrace)
{
    Motions({Act("walk", 50, "\"move_mode\":1,\"path_flag\":1")});
    SNpc* npc = Mover({5000, 5000, 0});
    ASSERT_NE(npc, nullptr);
    Wall(5100);
    SActionMotion& m = npc->m_action.motion;
    m.Start(4, 1.0f, 0, 0, 1);
    const int32_t v[3] = {60, 0, 0};
    const int32_t a[3] = {0, 0, 0};
    m.SetImpulse(2, v, a, 0, 0);
    for (int i = 0; i < 4; ++i)
        m.Step(50);
    EXPECT_LT(npc->m_pos.x, 5100);
    EXPECT_GT(npc->m_pos.x, 5060);
}

TEST_F(MotionWorld, ApexAndDescentOncePerStart)
{
    // No trace: only the gravity channel's bookkeeping matters here.
    Motions({Act("jump", 40, "\"move_mode\":0,\"path_flag\":1")});
    SNpc* npc = Mover({5000, 5000, 0}, 0);
    ASSERT_NE(npc, nullptr);
    SActionMotion& m = npc->m_action.motion;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        m.Start(2, 1.0f, 0, 0, 1);
        EXPECT_EQ(m.apexFlags, 0u);
        // Up at 30 a frame, gravity 10: the rise slows to 20 after one
        // frame (apex), the fall reaches -20 after five (descent).
        const int32_t v[3] = {0, 0, 30};
        const int32_t a[3] = {0, 0, -10};
        m.SetGravityImpulse(a, v);
        std::vector<uint32_t> flags;
        for (int i = 0; i < 8; ++i) {
            m.Step(50);
            flags.push_back(m.apexFlags);
        }
        EXPECT_EQ(flags, (std::vector<uint32_t>{1, 1, 1, 1, 3, 3, 3, 3}));
        int32_t acc[3];
        int32_t vel[3];
        m.GetGravityImpulse(acc, vel);
        EXPECT_EQ(acc[2], -10);
        EXPECT_EQ(vel[2], -50);
        EXPECT_FALSE(m.IsGravityVelocityZero());
    }
}

TEST_F(MotionWorld, NoLandingInTheFirstFourFrames)
{
    // Free 3D trace, falling; every sweep reports a height stop. Byte-1
    // value 3: a landing stops every channel.
    Motions({Act("fall", 40, "\"move_mode\":2,\"byte1\":3,\"path_flag\":1")});
    SNpc* npc = Mover({5000, 5000, 500}, 0);
    ASSERT_NE(npc, nullptr);
    SActionMotion& m = npc->m_action.motion;
    m.Start(3, 1.0f, 0, 0, 1);
    const int32_t v[3] = {0, 0, -20};
    const int32_t a[3] = {0, 0, 0};
    m.SetGravityImpulse(a, v);
    std::vector<int32_t> velocity;
    for (int i = 0; i < 6; ++i) {
        motiontest::ScriptGroundStop(geometry, npc->m_pos);
        m.Step(50);
        velocity.push_back(m.channels[0].velocity[2] / 1024);
    }
    EXPECT_EQ(velocity, (std::vector<int32_t>{-20, -20, -20, -20, 0, 0}));
}

TEST_F(MotionWorld, PredictInEveryMoveMode)
{
    // Four frames of 10 along x ahead (200 ms).
    const struct {
        int32_t mode;
        bool wall;
        int32_t minX, maxX;
    } cases[] = {
        {1, false, 5040, 5040},
        {1, true, 5000, 5019},   // the trace stops at the wall
        {2, false, 5040, 5040},
        {2, true, 5000, 5019},
        {0, false, 5040, 5040},  // no trace: the owner's position plus the way
        {0, true, 5040, 5040},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << (c.wall ? " wall" : ""));
        geometry.boxes.clear();
        if (c.wall)
            Wall(5020);
        Motions({Act("walk", 20,
                     "\"move_mode\":" + std::to_string(c.mode) +
                         ",\"keys\":[[0,10,0,0],[1,10,0,0],[2,10,0,0],[3,10,0,0],[4,10,0,0]]")});
        SNpc* npc = Mover({5000, 5000, 0});
        ASSERT_NE(npc, nullptr);
        SActionMotion& m = npc->m_action.motion;
        m.Start(4, 1.0f, 0, 0, 0);
        SPoint3 out{-7, -7, -7};
        m.Predict(200, &out);
        EXPECT_GE(out.x, c.minX);
        EXPECT_LE(out.x, c.maxX);
        EXPECT_EQ(out.y, 5000);
        // A prediction does not move anything.
        EXPECT_EQ(npc->m_pos.x, 5000);
        EXPECT_EQ(m.frame, 0);
        tables.Clear();
        Remove(npc);
    }
}

TEST_F(MotionWorld, EndCallbackCountsOnlyForTheCurrentSerial)
{
    Motions({Act("walk", 2, "\"move_mode\":0")});
    SNpc* npc = Mover({5000, 5000, 0});
    ASSERT_NE(npc, nullptr);
    SActionMotion& m = npc->m_action.motion;
    m.Start(4, 1.0f, 0, 0, 0);
    const int32_t first = npc->m_nIndex * 65536 + m.serial;
    m.Start(4, 1.0f, 0, 0, 0);
    SOnActionMotionEnd(first);
    EXPECT_EQ(m.ended, 0);
    m.Step(100);
    EXPECT_FALSE(m.HasEnded());  // at the last frame, no callback yet
    SOnActionMotionEnd(npc->m_nIndex * 65536 + m.serial);
    EXPECT_EQ(m.ended, 1);
    EXPECT_TRUE(m.HasEnded());
    // An action without a record releases the motion.
    m.Start(3, 1.0f, 0, 0, 0);
    EXPECT_EQ(m.action, -1);
    EXPECT_TRUE(m.HasEnded());
    EXPECT_EQ(m.GetFrameCount(), 0);
}

TEST_F(MotionWorld, LookupsByFigureNameActionNameAndMoveLine)
{
    // Figure 1 "hero" has stand (4 frames) and jump (6); the names come
    // from the loaded action table.
    Motions({Act("stand", 4, "\"move_mode\":0"), Act("jump", 6, "\"move_mode\":0"), Act("null", 3, "\"move_mode\":0")});
    std::unique_ptr<SNpcAniCfgSet, AniRelease> ani(static_cast<SNpcAniCfgSet*>(gNpcAniCfgCreator.Create()));
    ASSERT_TRUE(ani->ParseTexts(kAniNames.data(), kAniNames.size(), kAniGroups.data(), kAniGroups.size()));
    ASSERT_TRUE(tables.Install(SCfgSlotOf(kNpcAniCfgName), ani.release()));
    ASSERT_TRUE(NpcFigures({{{"npc_figure_res", "hero"}}}));
    const SNpcMotionTable* table = SGetMotionTable();
    ASSERT_NE(table, nullptr);
    const struct {
        const char* figure;
        const char* action;
        int32_t frames;  // 0: none
    } cases[] = {
        {"hero", "jump", 6}, {"hero", "stand", 4},
        {"hero", "null", 0},   // action 0 is never looked up by name
        {"hero", "swim", 0},   // not an action name
        {"Hero", "jump", 0},   // figure names match exactly
        {"", "jump", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.figure << "/" << c.action);
        const SNpcMotion* m = SFindAniEntryByNames(table, c.figure, c.action);
        EXPECT_EQ(m ? m->frameCount : 0, c.frames);
    }
    EXPECT_EQ(SFindAniEntryByNames(nullptr, "hero", "jump"), nullptr);
    EXPECT_EQ(SFindIdByName(table, "line"), -1);
    EXPECT_EQ(SFindIdByName(nullptr, "line"), -1);
    EXPECT_TRUE(SHasMotionFigure(1, table));
    EXPECT_FALSE(SHasMotionFigure(2, table));
    EXPECT_EQ(SGetMotionNavHandle(1, 2, table), -1);
}

// An object's shape key is the navigation handle the obstacle files gave
// its base figure's action; -1 for an action without one, past the action
// range or a figure outside the motion table.
TEST_F(MotionWorld, ActionShapeKeyIsTheFiguresNavigationHandle)
{
    Motions({Act("stand", 4, "\"move_mode\":0"), Act("jump", 6, "\"move_mode\":0")});
    SNpcObstacleTables()->SetObstacle(kFigure - 1, 2, 77);
    SNpc* npc = Mover({5000, 5000, 0});
    ASSERT_NE(npc, nullptr);
    const struct {
        int32_t figure;
        int32_t action;
        int32_t key;
    } cases[] = {{kFigure, 2, 77}, {kFigure, 1, -1}, {kFigure, 256, -1}, {kFigure, -1, -1}, {kFigure + 1, 2, -1}};
    for (const auto& c : cases) {
        npc->m_nSync[kSyncBaseFigure] = c.figure;
        EXPECT_EQ(npc->GetActionShapeKey(c.action), c.key) << c.figure << "/" << c.action;
    }
}

} // namespace
