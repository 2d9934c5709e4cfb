// The client AI's own behaviour: task NPCs that notice the own avatar at
// 2,500, 1,500 and 500 units (from afar only when it looks at them), greet
// it, keep talking and turn back to their spawn heading; the relax
// dialogues that cycle in ascending id order; and what the template gives.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/fixed_math.h"
#include "tests/logic/world/motion_fixture.h"
#include "tests/logic/world/npc_client_ai_fixture.h"

namespace {

constexpr SPoint3 kNpcPos{5000, 5000, 0};

// A task NPC's template row whose relax dialogue ids are 0 but those given.
worldtest::Named DialogueRow(worldtest::Named cells)
{
    cells["npcta_type"] = "2";
    for (int i = 0; i < 8; ++i)
        cells.emplace("npcta_relaxdlg_id" + std::to_string(i), "0");
    return cells;
}

class ClientAi : public aitest::AiWorld {
protected:
    // The own avatar `distance` units due west of the NPC, heading towards
    // it turned by `turn`.
    void PutAvatar(int32_t distance, int32_t turn = 0)
    {
        if (me == nullptr)
            me = Object(1, kNpcKindAvatar, kNpcPos);
        ASSERT_NE(me, nullptr);
        me->SetPositionRaw(SPoint3{kNpcPos.x - distance, kNpcPos.y, 0}, 0, 0);
        me->m_nHeading = (g_MathUtility.GetAngle(1, 0) + turn + 65536) & 0xFFFF;
    }
    // A task NPC with the built-in behaviour.
    SNpc* TaskNpc(uint32_t id, int32_t flags)
    {
        SNpc* npc = Object(id, kNpcKindTaskState, kNpcPos, 1, flags);
        if (npc != nullptr)
            npc->m_nHeading = npc->m_nTargetHeading = 20000;
        return npc;
    }
    std::vector<std::string> Said()
    {
        std::vector<std::string> out = talk.said;
        talk.said.clear();
        return out;
    }

    SNpc* me = nullptr;
};

TEST_F(ClientAi, AttentionBandsAndTheFacingTestFromAfar)
{
    struct Case {
        int32_t distance;
        int32_t turn;  // of the avatar away from the NPC
        int32_t state, sub;
    };
    const Case cases[] = {
        {2600, 0, 0, 0},      {2500, 0, 0, 0},      {2499, 0, 1, 1},     {2499, 20000, 0, 0},
        {1500, 0, 1, 1},      {1499, 0, 1, 2},      {1000, 12740, 1, 2}, {1000, -12740, 1, 2},
        {1000, 12741, 0, 0},  {1000, -12800, 0, 0}, {500, 30000, 0, 0},  {499, 30000, 1, 3},
        {10, 32768, 1, 3},
    };
    uint32_t id = 100;
    for (const Case& c : cases) {
        SNpc* npc = TaskNpc(++id, kNpcAiAttention);
        ASSERT_NE(npc, nullptr);
        PutAvatar(c.distance, c.turn);
        Steps(npc, 1);
        EXPECT_EQ(npc->m_ai.state, c.state) << c.distance << " turned " << c.turn;
        EXPECT_EQ(npc->m_ai.subState, c.sub) << c.distance << " turned " << c.turn;
    }
}

TEST_F(ClientAi, AttentionHoldsWithoutFacingAndEndsBeyondRange)
{
    SNpc* npc = TaskNpc(2, kNpcAiAttention);
    ASSERT_NE(npc, nullptr);
    PutAvatar(1000, 20000);
    Steps(npc, 2);
    EXPECT_EQ(npc->m_ai.state, kNpcAiWatching) << "not looked at";
    PutAvatar(1000, 0);
    Steps(npc, 1);
    ASSERT_EQ(npc->m_ai.state, kNpcAiAttending);
    EXPECT_EQ(npc->m_ai.subState, kNpcAiSubNear);

    const struct {
        int32_t distance, turn, state, sub;
    } walk[] = {{1000, 32768, 1, 2}, {1800, 32768, 1, 1}, {300, 32768, 1, 3}, {2400, 32768, 1, 1}, {2600, 0, 0, 0}};
    for (const auto& w : walk) {
        PutAvatar(w.distance, w.turn);
        Steps(npc, 1);
        EXPECT_EQ(npc->m_ai.state, w.state) << w.distance;
        EXPECT_EQ(npc->m_ai.subState, w.sub) << w.distance;
    }
    // Leaving attention turns the NPC back to its spawn heading (0 here).
    EXPECT_EQ(npc->m_nTargetHeading, 0);
}

TEST_F(ClientAi, AnAvatarInAnotherMapOrNoneIsNotNoticed)
{
    SNpc* npc = TaskNpc(2, kNpcAiAttention | kNpcAiGreet);
    ASSERT_NE(npc, nullptr);
    PutAvatar(300);
    me->m_nMapIndex = 1;
    Steps(npc, 2);
    EXPECT_EQ(npc->m_ai.state, kNpcAiWatching);
    me->m_nMapIndex = npc->m_nMapIndex;
    npc->m_ai.serverDriven = 1;
    Steps(npc, 2);
    EXPECT_EQ(npc->m_ai.state, kNpcAiWatching) << "the server runs this one";
}

TEST_F(ClientAi, GreetingTargetsTheAvatarWithin1200UnlessAttentionReplacesIt)
{
    struct Case {
        int32_t kind, flags, distance;
        int32_t flagsAfter;
        bool targets;
    };
    const Case cases[] = {
        {kNpcKindTaskState, 0x5, 1000, 0x4, false},
        {kNpcKindTaskState, 0x1, 1000, 0x1, true},
        {kNpcKindTaskState, 0x1, 1300, 0x1, false},
        {kNpcKindTaskState, 0x0, 1000, 0x0, false},
    };
    uint32_t id = 100;
    for (const Case& c : cases) {
        SNpc* npc = TaskNpc(++id, c.flags);
        ASSERT_NE(npc, nullptr);
        PutAvatar(c.distance, 20000);
        Steps(npc, 2);
        EXPECT_EQ(npc->m_ai.flags, c.flagsAfter) << c.flags << " at " << c.distance;
        EXPECT_EQ(npc->GetTargetNpc(), c.targets ? me : nullptr) << c.flags << " at " << c.distance;
    }
}

TEST_F(ClientAi, FarAttentionGreetsOnTheSixthStepThenEvery4000ms)
{
    SNpc* npc = TaskNpc(2, kNpcAiAttention);
    ASSERT_NE(npc, nullptr);
    PutAvatar(2000);
    std::vector<int32_t> greeted;
    uint32_t last = npc->m_ai.greetTime;
    for (int32_t step = 1; step <= 25; ++step) {
        Steps(npc, 1);
        if (npc->m_ai.greetTime != last)
            greeted.push_back(step);
        last = npc->m_ai.greetTime;
    }
    // 300 ms a step: 14 steps make the first 4,000 ms.
    EXPECT_EQ(greeted, (std::vector<int32_t>{6, 20}));
    EXPECT_EQ(npc->m_ai.subState, kNpcAiSubFar);
}

TEST_F(ClientAi, TalkingLastsWhileTheAvatarStaysWithinTheRadius)
{
    ASSERT_TRUE(NpcTemplates({{{"npcta_type", "2"}, {"npcta_radius", "100"}}}));
    SNpc* npc = TaskNpc(2, kNpcAiAttention);
    ASSERT_NE(npc, nullptr);
    npc->m_nTemplateId = 1;
    PutAvatar(90);
    Steps(npc, 1);
    ASSERT_EQ(npc->m_ai.subState, kNpcAiSubClose);
    npc->m_nTargetHeading = 20000;
    npc->m_ai.SetSubState(kNpcAiSubTalking);
    EXPECT_EQ(npc->m_nTargetHeading, 20000) << "entering the talk keeps the heading";
    PutAvatar(99, 32768);
    Steps(npc, 3);
    EXPECT_EQ(npc->m_ai.subState, kNpcAiSubTalking);
    PutAvatar(100, 0);
    Steps(npc, 1);
    EXPECT_EQ(npc->m_ai.state, kNpcAiWatching);
    EXPECT_EQ(npc->m_ai.subState, kNpcAiSubNone);
    EXPECT_EQ(npc->m_nTargetHeading, 0);
}

TEST_F(ClientAi, AwayStateBeyondTheTemplateDistance)
{
    ASSERT_TRUE(NpcTemplates({{{"npcta_type", "2"}, {"npcta_cai_param_0", "3000"}, {"npcta_cai_param_1", "77"}},
                              {{"npcta_type", "2"}, {"npcta_cai_param_0", "3000"}, {"npcta_cai_param_1", "0"}}}));
    const struct {
        int32_t templateId, flags, distance, state;
    } cases[] = {
        {1, kNpcAiAway, 3000, 2}, {1, kNpcAiAway, 2999, 0}, {1, 0, 4000, 0}, {2, kNpcAiAway, 4000, 0},
    };
    uint32_t id = 100;
    for (const auto& c : cases) {
        SNpc* npc = TaskNpc(++id, c.flags);
        ASSERT_NE(npc, nullptr);
        npc->m_nTemplateId = c.templateId;
        PutAvatar(c.distance, 20000);
        Steps(npc, 1);
        EXPECT_EQ(npc->m_ai.state, c.state) << c.templateId << " at " << c.distance;
    }
    SNpc* npc = TaskNpc(200, kNpcAiAway);
    npc->m_nTemplateId = 1;
    PutAvatar(3500, 20000);
    Steps(npc, 1);
    ASSERT_EQ(npc->m_ai.state, kNpcAiAwayState);
    PutAvatar(2000, 20000);
    Steps(npc, 1);
    EXPECT_EQ(npc->m_ai.state, kNpcAiWatching) << "back when the avatar returns";
}

// Relax dialogues: set 0, 1 or 2 by the task flags, in ascending id order,
// one a template interval.
TEST_F(ClientAi, RelaxDialoguesCycleInAscendingIdOrder)
{
    ASSERT_TRUE(NpcTemplates({DialogueRow({{"npcta_relaxdlg_timeintv", "1000"},
                                           {"npcta_relaxdlg_id0", "7"},
                                           {"npcta_relaxdlg_id1", "3"},
                                           {"npcta_relaxdlg_id2", "5"},
                                           {"npcta_relaxdlg_id4", "9"},
                                           {"npcta_relaxdlg_id5", "8"}})}));
    struct Case {
        int32_t kind, taskFlags;
        std::vector<std::string> said;  // in four intervals
    };
    const Case cases[] = {
        {kNpcKindTaskState, 0, {": line 3", ": line 7", ": line 3", ": line 7"}},
        {kNpcKindTaskState, 1, {": line 5", ": line 5", ": line 5", ": line 5"}},
        {kNpcKindTaskState, 2, {": line 8", ": line 9", ": line 8", ": line 9"}},
        {kNpcKindTaskState, 3, {": line 8", ": line 9", ": line 8", ": line 9"}},
        {kNpcKindPlain, 0, {}},
    };
    uint32_t id = 100;
    for (const Case& c : cases) {
        SNpc* npc = Object(++id, c.kind, kNpcPos);
        ASSERT_NE(npc, nullptr);
        npc->m_nTemplateId = 1;
        npc->m_nTaskFlags = c.taskFlags;
        npc->m_ai.ReadTemplate();
        npc->m_ai.relaxDlgTime = plat::TickCount();
        Said();
        // Half intervals: every second step speaks.
        Steps(npc, 8, 500);
        std::vector<std::string> want;
        for (const std::string& s : c.said)
            want.push_back("npc" + std::to_string(id) + s);
        EXPECT_EQ(Said(), want) << "kind " << c.kind << " task flags " << c.taskFlags;
    }
}

TEST_F(ClientAi, TemplatesAddDialoguesAndSpreadTheFirstLines)
{
    ASSERT_TRUE(NpcTemplates(
        {DialogueRow({{"npcta_relaxdlg_timeintv", "1000"}, {"npcta_relaxdlg_id0", "7"}, {"npcta_cai_param_2", "1000"}}),
         DialogueRow({{"npcta_relaxdlg_timeintv", "1000"}, {"npcta_relaxdlg_id1", "2"}})}));
    SRelaxDlgStagger() = 0;
    SNpc* first = Object(2, kNpcKindTaskState, kNpcPos);
    SNpc* second = Object(3, kNpcKindTaskState, SPoint3{9000, 9000, 0});
    ASSERT_NE(second, nullptr);
    for (SNpc* npc : {first, second}) {
        npc->m_nTemplateId = 1;
        npc->m_ai.ReadTemplate();
    }
    EXPECT_EQ(first->m_nRelaxThreshold[0], 20) << "1,000 ms in 50 ms steps";
    // The first says its line 100 ms after its template, the second 200 ms.
    plat::AdvanceTestClock(150);
    first->m_ai.Tick();
    second->m_ai.Tick();
    EXPECT_EQ(Said(), std::vector<std::string>{"npc2: line 7"});
    plat::AdvanceTestClock(100);
    second->m_ai.Tick();
    EXPECT_EQ(Said(), std::vector<std::string>{"npc3: line 7"});

    // A second template adds its ids to those held.
    first->m_nTemplateId = 2;
    first->m_ai.ReadTemplate();
    first->m_ai.relaxDlgTime = plat::TickCount();
    Steps(first, 3, 1000);
    EXPECT_EQ(Said(), (std::vector<std::string>{"npc2: line 2", "npc2: line 7", "npc2: line 2"}));
    // Clearing the object forgets them.
    first->m_ai.Clear();
    Steps(first, 2, 1000);
    EXPECT_TRUE(Said().empty());
}

TEST_F(ClientAi, WithoutASocialPortTheDialogueStillMovesOn)
{
    ASSERT_TRUE(NpcTemplates(
        {DialogueRow({{"npcta_relaxdlg_timeintv", "1000"},
                      {"npcta_relaxdlg_id0", "7"},
                      {"npcta_relaxdlg_id1", "3"}})}));
    SNpc* npc = Object(2, kNpcKindTaskState, kNpcPos);
    ASSERT_NE(npc, nullptr);
    npc->m_nTemplateId = 1;
    npc->m_ai.ReadTemplate();
    SSetSocialPort(nullptr);
    Steps(npc, 1, 1000);
    SSetSocialPort(&talk);
    Steps(npc, 1, 1000);
    EXPECT_EQ(Said(), std::vector<std::string>{"npc2: line 7"});
}

TEST_F(ClientAi, DisabledAndAvatarAisRunNoScriptedStep)
{
    PutAvatar(1000);
    SNpc* npc = Object(2, kNpcKindPlain, kNpcPos, 2);
    ASSERT_NE(npc, nullptr);
    for (SNpc* o : {me, npc}) {
        o->m_ai.aiType = 2;
        o->m_ai.SetTimer(0, 100, 5);
    }
    npc->m_ai.enabled = 0;
    Steps(me, 3);
    Steps(npc, 3);
    EXPECT_TRUE(Heard().empty());
    npc->m_ai.enabled = 1;
    Steps(npc, 1);
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnTimeTrigger 2 npc2 5"});
}

// Shows play as state actions when the figure has them: the relax show
// once the object has idled long enough, the greeting of a far avatar, the
// away action, and a script's special action until it is over.
TEST_F(ClientAi, ShowsPlayAsStateActionsWhenTheFigureHasThem)
{
    using motiontest::ActId;
    motiontest::InstallMotions(tables, actiontest::kFigureMover,
                               {ActId(0, 5), ActId(98, 5), ActId(154, 5), ActId(77, 5)});
    if (HasFatalFailure())
        return;
    auto playing = [](SNpc* npc) {
        return npc->m_action.GetKind() == npcdo_specialaction ? npc->m_action.GetActionId() : 0;
    };

    // The avatar's relax show waits for its threshold of idle steps.
    PutAvatar(1000);
    me->m_nRelaxThreshold[0] = 10;
    me->m_action.idleSteps = 9;
    Steps(me, 1);
    EXPECT_EQ(playing(me), 0);
    me->m_action.idleSteps = 10;
    Steps(me, 1);
    EXPECT_EQ(playing(me), 98);
    EXPECT_EQ(me->m_ai.lastShow, 98);
    // In fight stance the other threshold counts, and the figure lacks the
    // fight shows.
    me->ForceIdle();
    me->m_nSync[kSyncStateFlags] |= kNpcStateFight;
    me->m_nRelaxThreshold[1] = 0;
    me->m_ai.lastShow = 256;
    Steps(me, 1);
    EXPECT_EQ(playing(me), 0);
    EXPECT_EQ(me->m_ai.lastShow, 256);
    me->m_nSync[kSyncStateFlags] &= ~kNpcStateFight;

    // Other objects only with the relax-show flag.
    for (int32_t flags : {0, kNpcAiRelaxShows}) {
        SNpc* npc = TaskNpc(10 + static_cast<uint32_t>(flags), flags);
        ASSERT_NE(npc, nullptr);
        npc->m_nRelaxThreshold[0] = 0;
        Steps(npc, 1);
        EXPECT_EQ(playing(npc), flags != 0 ? 98 : 0) << flags;
    }

    // A far avatar is greeted on the sixth step.
    SNpc* greeter = TaskNpc(20, kNpcAiAttention);
    ASSERT_NE(greeter, nullptr);
    PutAvatar(2000);
    Steps(greeter, 5);
    EXPECT_EQ(playing(greeter), 0);
    Steps(greeter, 1);
    EXPECT_EQ(playing(greeter), 154);

    // The away action every step.
    ASSERT_TRUE(NpcTemplates({{{"npcta_type", "2"}, {"npcta_cai_param_0", "3000"}, {"npcta_cai_param_1", "77"}}}));
    SNpc* away = TaskNpc(21, kNpcAiAway);
    ASSERT_NE(away, nullptr);
    away->m_nTemplateId = 1;
    PutAvatar(4000, 20000);
    Steps(away, 1);
    EXPECT_EQ(playing(away), 77);

    // A script's special action reports its end once it is over.
    SNpc* actor = Object(22, kNpcKindPlain, SPoint3{9000, 9000, 0}, 2);
    ASSERT_NE(actor, nullptr);
    actor->m_ai.AtomDoSpecial(51, 77);
    EXPECT_EQ(playing(actor), 77);
    Steps(actor, 1);
    EXPECT_TRUE(Heard().empty());
    motiontest::PlayMotionToEnd(actor);
    for (int32_t i = 0; i < 10 && playing(actor) != 0; ++i)
        actor->m_action.Tick(50);
    ASSERT_EQ(playing(actor), 0);
    Steps(actor, 1);
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnAtomOpEnd 2 npc22 51 1 1"});
}

}  // namespace
