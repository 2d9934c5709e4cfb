// The animation trigger of a world object's action, end to end: the motion
// start hands the model a trigger handler, the recording graphics library
// keeps it, the test fires it as the library would when the animation
// reaches its trigger, and the action machine answers: the own avatar's
// pick-up asks for its object once, a posture marks its hit, and a handler
// left from an earlier start reaches nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "config/motion_table.h"
#include "config/npc_tables.h"
#include "core/client_core.h"
#include "tests/support/fakes/recording_connection.h"
#include "tests/support/test_support.h"
#include "tests/logic/world/ground_fixture.h"
#include "world/npc/action_motion.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_set.h"

namespace {

using groundtest::AddMsg;

constexpr int32_t kFigure = 1;
constexpr int32_t kPickAction = 28;
constexpr int32_t kCrouchAction = 44;  // the first posture of the first table
constexpr uint32_t kMeId = 77;
constexpr uint32_t kOtherId = 500;
constexpr uint32_t kObjId = 900;
const SPoint3 kAt{5000, 5000, 0};

class TriggerWorld : public groundtest::GroundTest {
protected:
    void SetUp() override
    {
        GroundTest::SetUp();
        if (HasFatalFailure())
            return;
        ZK_NEED_NPC_POOL();
        SSetServerConnection(&connection);
        ActionTables();
        if (HasFatalFailure())
            return;
        // A coin of a kind the pick request takes without asking the bag.
        Send(AddMsg(kObjId, 0, 0, SPoint3{5100, 5000, 0}, 0, 2, 0));
        objIndex = objs->FindObjIndex(kObjId);
        ASSERT_NE(objIndex, -1);
    }
    void TearDown() override
    {
        if (SGetClientCore() != nullptr)
            SSetServerConnection(nullptr);
        GroundTest::TearDown();
    }

    // Action names (28 "pick", 44 "crouch", the others by number) and a
    // motion file for figure 1 with both actions.
    void ActionTables()
    {
        std::string names = "name\r\n0\r\n";
        for (int32_t a = 0; a < 256; ++a)
            names += (a == kPickAction ? "pick" : a == kCrouchAction ? "crouch" : "a" + std::to_string(a)) + "\r\n";
        const std::string groups = "action_group_name\r\n0\r\nunarmed\r\n";
        auto* ani = static_cast<SNpcAniCfgSet*>(gNpcAniCfgCreator.Create());
        ASSERT_TRUE(tables.Install(SCfgSlotOf("Anicfgs"), ani));
        ASSERT_TRUE(ani->ParseTexts(names.data(), names.size(), groups.data(), groups.size()));

        const std::string json = R"({"version":2,"groups":[{"name":"unarmed","actions":[)"
                                 R"({"name":"pick","frames":8,"move_mode":0},)"
                                 R"({"name":"crouch","frames":8,"move_mode":0}]}]})";
        zktest::TempDir dir;
        const zktest::CommandResult r = zktest::RunTool("sct_writer.py", {dir / "f.sct"}, json);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string bytes = zktest::ReadFile(dir / "f.sct");
        auto* set = static_cast<SNpcMotionSet*>(gNpcMotionSetCreator.Create());
        set->Table().Reset(1);
        set->Table().ParseFigureFile(kFigure, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), *ani);
        ASSERT_TRUE(tables.Install(SCfgSlotOf(kNpcMotionName), set));
    }

    // A world object of figure 1 standing in the map with a body model; the
    // own avatar (with the local player) when `own`.
    SNpc* Standing(uint32_t id, bool own)
    {
        if (own)
            MakeMe();
        SNpc* npc = PoolNpc(own, id);
        if (npc == nullptr)
            return nullptr;
        npcs->m_ids[id] = npc->m_nIndex;
        npc->m_nKind = own ? kNpcKindAvatar : kNpcKindPlain;
        npc->m_nSync[kSyncBaseFigure] = kFigure;
        npc->m_nMapIndex = map->SlotIndex;
        EXPECT_TRUE(map->LinkNpcToCell(npc->m_nIndex, map->GetCellIndex(kAt)));
        npc->SetPositionRaw(kAt, 0, 0);
        const int32_t owner[2] = {1, npc->m_nIndex};
        EXPECT_EQ(npc->m_represent.m_body.Create(owner, 0, 1), 1);
        return npc;
    }

    // Fires the trigger handlers the model holds for the action name, as
    // the library does when the animation reaches the trigger; how many.
    int Trigger(const SNpc* npc, const char* action)
    {
        return scene->FireObjectEvent(npc->m_represent.m_body.m_nHandle, kObjectEventActionTrigger, action);
    }

    // The named request "Pick" for an object id as it goes on the wire.
    static std::string PickFrame(uint32_t id)
    {
        std::string f(38, '\0');
        f.replace(1, 4, "Pick");
        f[33] = 'u';
        StoreLe32(reinterpret_cast<uint8_t*>(&f[34]), id);
        return f;
    }

    zktest::RecordingConnection connection;
    int32_t objIndex = -1;
};

TEST_F(TriggerWorld, OwnPickUpAsksForItsObjectOnceAtTheTrigger)
{
    SNpc* me = Standing(kMeId, true);
    ASSERT_NE(me, nullptr);
    ASSERT_TRUE(me->IsOwnAvatar());
    SNpcAction& act = me->m_action;
    ASSERT_EQ(act.StartPickup(objIndex), 1);
    ASSERT_EQ(act.GetKind(), npcdo_pick);
    EXPECT_EQ(act.free, 0u);
    EXPECT_TRUE(connection.frames.empty()) << "nothing is asked before the trigger";

    EXPECT_EQ(Trigger(me, "pick"), 1);
    EXPECT_EQ(connection.frames, std::vector<std::string>{PickFrame(kObjId)});
    EXPECT_EQ(act.free, 1u);
    EXPECT_EQ(act.misc.pickDone, 1);
    // The animation may reach its trigger again: one request per pick-up.
    Trigger(me, "pick");
    EXPECT_EQ(connection.frames.size(), 1u);
    // Another action's trigger on the same model is not the pick-up's.
    EXPECT_EQ(Trigger(me, "crouch"), 0);
}

TEST_F(TriggerWorld, AnotherObjectsPickUpAsksNothing)
{
    MakeMe();
    SNpc* other = Standing(kOtherId, false);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->m_action.StartPickup(objIndex), 1);
    EXPECT_EQ(Trigger(other, "pick"), 1);
    EXPECT_TRUE(connection.frames.empty());
    EXPECT_EQ(other->m_action.free, 1u) << "free after its trigger all the same";
}

TEST_F(TriggerWorld, AnObjectGoneBeforeTheTriggerIsNotAskedFor)
{
    SNpc* me = Standing(kMeId, true);
    ASSERT_NE(me, nullptr);
    ASSERT_EQ(me->m_action.StartPickup(objIndex), 1);
    Send(groundtest::RemoveMsg(kObjId, 0, 0));
    ASSERT_EQ(objs->FindObjIndex(kObjId), -1);
    Trigger(me, "pick");
    EXPECT_TRUE(connection.frames.empty());
    EXPECT_EQ(me->m_action.free, 1u);
}

// The handler's argument names the motion start that registered it: the
// trigger of an earlier play of the animation reaches nothing, the current
// one does.
TEST_F(TriggerWorld, ATriggerFromAnEarlierStartReachesNothing)
{
    SNpc* me = Standing(kMeId, true);
    ASSERT_NE(me, nullptr);
    SNpcAction& act = me->m_action;
    ASSERT_EQ(act.StartPickup(objIndex), 1);
    const int32_t earlier = me->m_nIndex * 65536 + act.motion.serial;
    act.motion.Start(kPickAction, 1.0f, 1, 0, 0);
    SOnActionMotionTrigger(earlier);
    EXPECT_TRUE(connection.frames.empty());
    EXPECT_EQ(act.free, 0u);
    EXPECT_EQ(Trigger(me, "pick"), 1);
    EXPECT_EQ(connection.frames, std::vector<std::string>{PickFrame(kObjId)});
}

// Leaving the kind takes the hook back, like the end hook: a trigger that
// arrives afterwards reaches no action.
TEST_F(TriggerWorld, LeavingTheActionDropsTheHook)
{
    SNpc* me = Standing(kMeId, true);
    ASSERT_NE(me, nullptr);
    SNpcAction& act = me->m_action;
    ASSERT_EQ(act.StartPickup(objIndex), 1);
    EXPECT_NE(me->m_represent.m_body.m_pTriggerHook, nullptr);
    act.StopToIdle(1);
    EXPECT_EQ(me->m_represent.m_body.m_pTriggerHook, nullptr);
    EXPECT_EQ(me->m_represent.m_body.m_pEndHook, nullptr);
    Trigger(me, "pick");
    EXPECT_TRUE(connection.frames.empty());
    // A new pick-up finds the library's handler for the action in place
    // and hooks it again; the library was given it once.
    ASSERT_EQ(act.StartPickup(objIndex), 1);
    EXPECT_EQ(Trigger(me, "pick"), 1);
    EXPECT_EQ(connection.frames, std::vector<std::string>{PickFrame(kObjId)});
}

// While the representation shows its second model (figure part 6 at 2 or
// more), that model plays the actions and carries the trigger handler.
TEST_F(TriggerWorld, TheShownSecondModelCarriesTheTrigger)
{
    SNpc* me = Standing(kMeId, true);
    ASSERT_NE(me, nullptr);
    SNpcRepresent& rep = me->m_represent;
    const int32_t owner[2] = {1, me->m_nIndex};
    ASSERT_EQ(rep.m_second.Create(owner, 0, 1), 1);
    rep.m_nFigureParts[6] = 2;
    ASSERT_EQ(rep.GetActiveModel(), &rep.m_second);
    ASSERT_EQ(me->m_action.StartPickup(objIndex), 1);
    EXPECT_EQ(Trigger(me, "pick"), 0) << "the hidden body holds no handler";
    EXPECT_EQ(scene->FireObjectEvent(rep.m_second.m_nHandle, kObjectEventActionTrigger, "pick"), 1);
    EXPECT_EQ(connection.frames, std::vector<std::string>{PickFrame(kObjId)});
}

TEST_F(TriggerWorld, APostureMarksItsHitAtTheTrigger)
{
    SNpc* other = Standing(kOtherId, false);
    ASSERT_NE(other, nullptr);
    SNpcAction& act = other->m_action;
    act.ApplyCommand(npcdo_posture, 0, 0, 0, 0, 0);
    ASSERT_EQ(act.GetKind(), npcdo_posture);
    ASSERT_EQ(act.state.actionId, kCrouchAction);
    EXPECT_EQ(act.misc.hitMark, 0);
    EXPECT_EQ(Trigger(other, "pick"), 0) << "no pick-up ever ran on this model";
    EXPECT_EQ(Trigger(other, "crouch"), 1);
    EXPECT_EQ(act.misc.hitMark, 1);
    EXPECT_TRUE(connection.frames.empty());
}

} // namespace
