// The own avatar's look-at: each idle step tells its representation whether
// it may look at the cursor target (the local-avatar mode of the graphics
// library), and leaving idle switches it off.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/player_ctrl_world.h"
#include "player/player_set.h"
#include "tests/logic/control/ctrl_world_fake.h"
#include "tests/logic/world/action_fixture.h"

namespace {

class OwnLookAt : public actiontest::ActionWorld {
protected:
    void SetUp() override
    {
        ActionWorld::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        SSetPlayerCtrlWorld(&ctrlWorld);
        ctrl->ctrlStyle = 1;  // with the world below, the control allows acting
    }
    void TearDown() override
    {
        SSetPlayerCtrlWorld(nullptr);
        ActionWorld::TearDown();
    }

    // An idle object with a body model; the own one is the control's avatar.
    SNpc* Idle(uint32_t id, bool own, int32_t kind)
    {
        SNpc* npc = Mover(id, SPoint3{5000, 5000, 0}, own, actiontest::kFigureMover, kind);
        if (npc == nullptr)
            return nullptr;
        npc->m_represent.m_body.m_nHandle = 40;
        npc->m_action.ApplyCommand(npcdo_stand, 0, 0, 0, 0, 0);
        if (own)
            ctrlWorld.avatar = npc->m_nIndex;
        log.Clear();
        return npc;
    }
    std::vector<std::string> LookCalls() const { return log.Named("IGraphic::SetLocalAvatarMode"); }

    ctrltest::FakeCtrlWorld ctrlWorld{log};
};

TEST_F(OwnLookAt, OnlyTheOwnPlayerAvatarOfALocalPlayerLooks)
{
    SPlayer* me = MakeMe();
    ASSERT_NE(me, nullptr);
    SNpc* other = Idle(78, false, kNpcKindAvatar);
    SNpc* own = Idle(77, true, kNpcKindAvatar);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(own, nullptr);
    struct Case {
        const char* name;
        SNpc* npc;
        bool localPlayer;
        bool mayAct;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"own avatar that may act", own, true, true, {"IGraphic::SetLocalAvatarMode(1)"}},
        {"own avatar that may not act", own, true, false, {}},
        {"no local player", own, false, true, {}},
        {"another player's avatar", other, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        me->Id = c.localPlayer ? 77 : 0;  // id 0: the slot holds no local player
        ctrlWorld.interruptible = c.mayAct;
        c.npc->m_represent.SetLocalAvatarMode(0);
        log.Clear();
        Ticks(c.npc, 1);
        ASSERT_EQ(c.npc->m_action.current.kind, npcdo_stand);
        EXPECT_EQ(LookCalls(), c.calls);
    }
}

TEST_F(OwnLookAt, FollowsWhetherTheAvatarMayActAndEndsWithIdle)
{
    ASSERT_NE(MakeMe(), nullptr);
    SNpc* me = Idle(77, true, kNpcKindAvatar);
    ASSERT_NE(me, nullptr);
    Ticks(me, 2);  // told every step; the representation sends changes only
    ctrlWorld.freeControlAni = false;
    Ticks(me, 1);
    ctrlWorld.freeControlAni = true;
    Ticks(me, 1);
    EXPECT_EQ(LookCalls(), (std::vector<std::string>{"IGraphic::SetLocalAvatarMode(1)",
                                                     "IGraphic::SetLocalAvatarMode(0)",
                                                     "IGraphic::SetLocalAvatarMode(1)"}));

    // A move leaves idle: the library no longer turns the avatar, the move does.
    log.Clear();
    me->m_action.ApplyCommand(npcdo_run, 5400, 5000, 0, 0, 0);
    ASSERT_EQ(me->m_action.current.kind, npcdo_run);
    EXPECT_EQ(LookCalls(), std::vector<std::string>{"IGraphic::SetLocalAvatarMode(0)"});
    Ticks(me, 1);
    EXPECT_EQ(LookCalls().size(), 1u) << "no look-at outside idle";
}

} // namespace
