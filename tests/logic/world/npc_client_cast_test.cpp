// Acts the client starts on a world object at once: casts, runs, scripted
// animations and the dialogue pose leave the action machine in the kind
// they start, or untouched when they cannot start; the appearance requests
// reach the graphics library with the values the scripts gave.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/skill_tables.h"
#include "tests/logic/world/kinds_fixture.h"
#include "tests/logic/world/motion_fixture.h"
#include "tests/logic/world/skill_rows_fixture.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"
#include "world/represent/represent_unit.h"

namespace {

using skillrows::Skill;
using worldtest::Named;

constexpr int32_t kCastSkill = 1;     // a skill of the table
constexpr int32_t kMissingSkill = 9;  // no row
constexpr int32_t kCastAction = 67;   // what cast action 1 plays
constexpr int32_t kDialogue = 103;

const SPoint3 kHere{5000, 5000, 0};

class ClientActs : public kindstest::KindsWorld {
protected:
    void SetUp() override
    {
        KindsWorld::SetUp();
        if (HasFatalFailure())
            return;
        geometry.groundTouches = true;
        geometry.moveByStep = true;
        Motions({motiontest::ActId(kCastAction, 10), motiontest::ActId(kDialogue, 10)});
        ASSERT_TRUE(tables.InstallTab(SCfgSlotOf(kSkillTemplateName), gSkillTemplateSetCreator, {Skill()}));
        ASSERT_TRUE(NpcFigures({{{"npc_figure_run_distance", "40"}, {"npc_figure_walk_distance", "20"}}}));
    }
    void TearDown() override
    {
        for (SNpc* npc : made)
            npc->m_skills.Clear();
        KindsWorld::TearDown();
    }
    SNpc* Actor(uint32_t id, const SPoint3& pos = kHere, int32_t kind = kNpcKindPlain)
    {
        SNpc* npc = Figured(id, pos, kind);
        if (npc != nullptr) {
            npc->m_attrs[2].parts[kNpcAttrPartFinal] = 100;
            npc->m_attrs[3].parts[kNpcAttrPartFinal] = 100;
            made.push_back(npc);
        }
        return npc;
    }
    std::vector<SNpc*> made;
};

// A client cast on the way the object faces: the skill is learnt on the
// spot when missing and the cast starts; a cast that cannot start gives
// the action's free flag back as it was.
TEST_F(ClientActs, CastStartsTheSkillKind)
{
    struct Case {
        const char* name;
        int32_t skill;
        uint32_t freeBefore;
        int32_t kind;
        int64_t freeAfter;  // -1: the cast's own
        bool learnt;
    };
    const Case cases[] = {
        {"a skill of the table", kCastSkill, 0, npcdo_skill, -1, true},
        {"no such skill", kMissingSkill, 0, npcdo_stand, 0, false},
    };
    uint32_t id = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNpc* npc = Actor(id++);
        ASSERT_NE(npc, nullptr);
        npc->m_action.StopToIdle(1);
        npc->m_action.free = c.freeBefore;
        npc->ClientCastSkill(c.skill);
        EXPECT_EQ(npc->m_action.GetKind(), c.kind);
        if (c.freeAfter >= 0) {
            EXPECT_EQ(npc->m_action.free, c.freeAfter);
        }
        EXPECT_EQ(npc->m_action.pending.kind, npcdo_none);
        EXPECT_EQ(npc->m_skills.FindSameSubSkill(static_cast<uint32_t>(c.skill)) != nullptr, c.learnt);
    }
}

// Without a skill description (no skill module) a cast at a target does
// nothing at all.
TEST_F(ClientActs, CastAtATargetNeedsTheSkillsDescription)
{
    SNpc* caster = Actor(5);
    SNpc* target = Actor(6, SPoint3{kHere.x + 300, kHere.y, 0});
    ASSERT_TRUE(caster && target);
    caster->m_action.StopToIdle(1);
    SNpc::ClientCastSkillToNpc(target, caster, kCastSkill, 50);
    SNpc::ClientCastSkillToNpc(nullptr, caster, kCastSkill, 50);
    EXPECT_EQ(caster->m_action.GetKind(), npcdo_stand);
    EXPECT_EQ(caster->m_skills.FindSameSubSkill(kCastSkill), nullptr);
}

// A scripted animation runs as the client-animation kind with its values.
TEST_F(ClientActs, NormalActStartsTheClientAnimation)
{
    SNpc* npc = Actor(5);
    ASSERT_NE(npc, nullptr);
    npc->ClientNormalAct("wave", 3, 1, 1500, 0);
    EXPECT_EQ(npc->m_action.GetKind(), npcdo_clientact);
    EXPECT_EQ(npc->m_action.current.text, "wave");
    EXPECT_EQ(npc->m_action.current.p1, 3);
    EXPECT_EQ(npc->m_action.pending.kind, npcdo_none);
    // A dead object does not act.
    SNpc* dead = Actor(6);
    ASSERT_NE(dead, nullptr);
    dead->m_nSync[kSyncStateFlags] |= kNpcStateDead;
    dead->ClientNormalAct("wave", 3, 1, 1500, 0);
    EXPECT_NE(dead->m_action.GetKind(), npcdo_clientact);
}

// A client run moves at the asked pace and lingers one step at the end;
// a run to where the object stands changes nothing.
TEST_F(ClientActs, RunToStartsAMove)
{
    struct Case {
        const char* name;
        int32_t speed;
        SPoint3 to;
        int32_t walk;
        int32_t kind;
        int32_t pace;
    };
    const Case cases[] = {
        {"run", 100, SPoint3{kHere.x + 400, kHere.y, 0}, 0, npcdo_run, 100},
        {"walk at a movie's pace", 150, SPoint3{kHere.x, kHere.y + 400, 0}, 1, npcdo_run, 150},
        {"no pace means 100", 0, SPoint3{kHere.x - 400, kHere.y, 0}, 0, npcdo_run, 100},
        {"where it stands", 150, kHere, 0, npcdo_stand, 100},
    };
    uint32_t id = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNpc* npc = Actor(id++);
        ASSERT_NE(npc, nullptr);
        npc->m_action.StopToIdle(1);
        npc->ClientRunTo(c.speed, c.to.x, c.to.y, c.to.z, c.walk);
        EXPECT_EQ(npc->m_action.GetKind(), c.kind);
        EXPECT_EQ(npc->m_attrs[2].parts[kNpcAttrPartFinal], c.pace);
        EXPECT_EQ(npc->m_attrs[3].parts[kNpcAttrPartFinal], c.pace);
        EXPECT_EQ(npc->m_action.pending.kind, npcdo_none);
        if (c.kind == npcdo_run) {
            EXPECT_EQ(npc->m_action.move.linger, 1);
            EXPECT_EQ(npc->m_action.move.style, c.walk);
            SPoint3 target;
            npc->m_action.GetMoveTarget(&target);
            EXPECT_EQ(target.x, c.to.x);
            EXPECT_EQ(target.y, c.to.y);
        }
    }
}

// The dialogue pose by the NPC's dialogue style: who plays the dialogue
// action and who turns to whom.
TEST_F(ClientActs, DialoguePoseFollowsTheStyle)
{
    struct Case {
        const char* name;
        int32_t style;
        int32_t playerState;
        bool npcPlays;
        bool npcTurns;
        bool playerPlays;
    };
    const Case cases[] = {
        {"plain", 0, 0, true, false, false},
        {"no NPC action", 0x8, 0, false, false, false},
        {"NPC turns", 0x1 | 0x8, 0, false, true, false},
        {"player plays", 0x2 | 0x8, 0, false, false, true},
        {"player in fight stance keeps still", 0x2 | 0x4 | 0x8, 0x4, false, false, false},
        {"fight stance without the stance bit", 0x2 | 0x8, 0x4, false, false, true},
    };
    uint32_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(NpcTemplates({{{"npcta_type", "1"}, {"npcta_dlgstyle", std::to_string(c.style)}}}));
        SNpc* player = Actor(id++, kHere, kNpcKindAvatar);
        SNpc* npc = Actor(id++, SPoint3{kHere.x + 500, kHere.y, 0});
        ASSERT_TRUE(player && npc);
        npc->m_nTemplateId = 1;
        player->m_nSync[kSyncStateFlags] |= c.playerState;
        npc->m_nHeading = player->m_nHeading = 12345;
        npc->m_nTargetHeading = player->m_nTargetHeading = 12345;
        SNpc::BeginDialogWith(player, npc);
        EXPECT_EQ(npc->m_action.GetKind() == npcdo_specialaction, c.npcPlays);
        EXPECT_EQ(player->m_action.GetKind() == npcdo_specialaction, c.playerPlays);
        // East is heading 0 in the math tables; the NPC stands east of the
        // player.
        EXPECT_EQ(npc->m_nTargetHeading != 12345, c.npcTurns);
        EXPECT_EQ(player->m_nTargetHeading, 0);
        tables.Clear();
        ASSERT_TRUE(NpcFigures({{{"npc_figure_run_distance", "40"}, {"npc_figure_walk_distance", "20"}}}));
        Motions({motiontest::ActId(kCastAction, 10), motiontest::ActId(kDialogue, 10)});
    }
}

// Only a player avatar starts a dialogue pose.
TEST_F(ClientActs, DialogueNeedsAPlayer)
{
    ASSERT_TRUE(NpcTemplates({{{"npcta_type", "1"}, {"npcta_dlgstyle", "1"}}}));
    SNpc* a = Actor(5);
    SNpc* b = Actor(6, SPoint3{kHere.x + 500, kHere.y, 0});
    ASSERT_TRUE(a && b);
    b->m_nTemplateId = 1;
    a->m_nTargetHeading = b->m_nTargetHeading = 777;
    SNpc::BeginDialogWith(a, b);
    SNpc::BeginDialogWith(nullptr, b);
    EXPECT_EQ(a->m_nTargetHeading, 777);
    EXPECT_EQ(b->m_nTargetHeading, 777);
    EXPECT_NE(b->m_action.GetKind(), npcdo_specialaction);
}

// The fight switch goes to the server for the local player's avatar only,
// as a request without arguments.
TEST_F(ClientActs, FightSwitchIsAskedForTheOwnAvatar)
{
    SNpc* other = Actor(5);
    ASSERT_NE(other, nullptr);
    other->ReqSwFight();
    EXPECT_TRUE(connection.frames.empty());
    MakeMe();
    SNpc* me = At(77, kHere, kNpcKindAvatar, true);
    ASSERT_NE(me, nullptr);
    me->ReqSwFight();
    ASSERT_EQ(connection.Names(), "ReqSwFight");
    EXPECT_EQ(connection.Args(0), "");
    // The test peer reads the same request.
    const zktest::CommandResult r = zktest::RunTool("head_codec.py", {"decode"}, Sent().at(0) + "\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "{\"request\": \"ReqSwFight\"}\n");
}

// The appearance requests pass the scripts' numbers on as the library's
// scales.
TEST_F(ClientActs, AppearanceRequestsReachTheLibrary)
{
    SNpc* npc = Actor(5);
    ASSERT_NE(npc, nullptr);
    npc->m_represent.m_body.m_nHandle = 41;
    struct Case {
        const char* name;
        void (*run)(SNpc*);
        std::string call;
    };
    const Case cases[] = {
        {"alpha reset", [](SNpc* n) { n->ResetAlpha(100); }, "IGraphic::SetObjectAlpha(41,0,1)"},
        {"alpha half", [](SNpc* n) { n->ResetAlpha(50); }, "IGraphic::SetObjectAlpha(41,1,0.5)"},
        {"alpha none", [](SNpc* n) { n->ResetAlpha(0); }, "IGraphic::SetObjectAlpha(41,1,0)"},
        {"sound scale", [](SNpc* n) { n->ResetSoundScale(250); }, "IGraphic::SetObjectSoundScale(41,0.25)"},
        {"face", [](SNpc* n) { n->ClientChgFace("smile", 2); }, "IGraphic::PlayFaceExpression(41,'smile',2,1,1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        c.run(npc);
        EXPECT_EQ(Calls("IGraphic::"), std::vector<std::string>{c.call});
    }
    npc->m_represent.m_body.m_nHandle = -1;
}

} // namespace

namespace {

// A movie with one role whose focus is a model unit of its own.
class OneRoleMovie final : public SNoWorldMoviesPort {
public:
    bool IsPlaying() override { return true; }
    SRepresentUnit* GetRoleFocusNode(const char* roleName) override
    {
        return std::string(roleName) == "guard" ? &focus : nullptr;
    }
    SRepresentUnit focus;
};

// The object hangs on the role's focus at the node, and only with all
// three texts given and the role found.
TEST_F(ClientActs, AttachToAMovieRole)
{
    OneRoleMovie movie;
    movie.focus.m_nHandle = 55;
    SSetMoviesPort(&movie);
    SNpc* npc = Actor(5);
    ASSERT_NE(npc, nullptr);
    npc->m_represent.m_body.m_nHandle = 41;
    struct Case {
        const char* role;
        const char* node;
        const char* text;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"guard", "hand_r", "carry", {"IGraphic::AttachObject(55,41,'hand_r',1,'carry')"}},
        {"guard", "", "carry", {}},
        {"guard", "hand_r", "", {}},
        {"", "hand_r", "carry", {}},
        {"nobody", "hand_r", "carry", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.role) + "/" + c.node + "/" + c.text);
        log.Clear();
        npc->ClientAttachMovieRole(c.role, c.node, c.text);
        EXPECT_EQ(Calls("IGraphic::AttachObject"), c.calls);
    }
    npc->m_represent.m_body.m_nHandle = -1;
    movie.focus.m_nHandle = -1;
    SSetMoviesPort(nullptr);
}

} // namespace
