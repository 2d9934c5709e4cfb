// A movement key during the own avatar's jump, asked through the world's
// answers to the player control: the jump is steered by client message 7
// unless it already drifts within 800 units of the key's heading. The
// drift is the jump's own horizontal velocity, not the way the avatar
// faces: a straight-up jump drifts nowhere and is always steered.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "control/player_ctrl_mgr.h"
#include "control/player_ctrl_world.h"
#include "tests/logic/world/kinds_fixture.h"
#include "tests/logic/world/motion_fixture.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action.h"
#include "world/world_seams.h"

namespace {

// The jump animation (action 30, a level-1 jump) with an air hold from
// frame 2 to 5, so the jump is still in the air when the key comes.
const std::string kJumpAirHold = "\"move_mode\":2,\"segments\":[[5,3,0,1,2,0,0,0,0,0,0,0]]";

class FallSteer : public kindstest::KindsWorld {
protected:
    void SetUp() override
    {
        KindsWorld::SetUp();
        if (HasFatalFailure())
            return;
        Motions({motiontest::ActId(30, 12, kJumpAirHold)});
        if (HasFatalFailure())
            return;
        SSetPlayerCtrlWorld(&answers);
        ctrl = std::make_unique<SClientPlayerCtrMgr>();
    }
    void TearDown() override
    {
        ctrl.reset();
        SSetPlayerCtrlWorld(nullptr);
        KindsWorld::TearDown();
    }

    // The own avatar above the ground with the jump's animation.
    SNpc* Me()
    {
        MakeMe();
        SNpc* me = At(77, SPoint3{5000, 5000, 600}, kNpcKindAvatar, true);
        if (me != nullptr) {
            me->m_nSync[kSyncBaseFigure] = kMotionFigure;
            me->m_nSync[kSyncActSpeed] = 100;
            me->m_nPlayerSlot = 0;
        }
        return me;
    }

    SWorldCtrlNpcs answers;
    std::unique_ptr<SClientPlayerCtrMgr> ctrl;
};

// Key codes: 0 forward (the camera's heading, 0 here), 1 back (32768),
// 3 right (16384).
TEST_F(FallSteer, TheJumpsDriftNotTheFacingDecides)
{
    struct Case {
        const char* name;
        int32_t facing;
        int32_t vx, vy;
        int32_t code;
        std::vector<std::string> sent;
    } cases[] = {
        // Message 7: id, the new heading, the avatar's facing (16 bits each).
        {"straight up, facing the key's way", 0, 0, 0, 0, {"0700000000"}},
        {"straight up, facing away", 32768, 0, 0, 3, {"0700400080"}},
        {"drifting the key's way, facing away", 32768, 40, 0, 0, {}},
        // 400 by 27 heads about 703 units off the key's way, 400 by 33
        // about 858.
        {"drifting within 800 units of the key's way", 0, 400, 27, 0, {}},
        {"drifting just past 800 units of the key's way", 0, 400, 33, 0, {"0700000000"}},
        {"drifting away from the key's way, facing it", 32768, 40, 0, 1, {"0700800080"}},
        {"drifting sideways", 0, 0, 40, 0, {"0700000000"}},
    };
    SNpc* me = Me();
    ASSERT_NE(me, nullptr);
    ASSERT_EQ(SGetMyNpc(), me);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        me->m_action.StopToIdle(0);
        me->m_nHeading = c.facing;
        me->m_action.ApplyCommand(npcdo_jump, c.vx, c.vy, 30, 1, 0);
        ASSERT_EQ(me->m_action.current.kind, npcdo_jump);
        connection.frames.clear();
        ctrl->KeyMove(c.code, true);
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(me->m_action.current.kind, npcdo_jump) << "a key in the air does not walk";
    }
}

} // namespace
