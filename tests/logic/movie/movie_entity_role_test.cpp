// The movie's characters: their NPCs (made for the movie, lent by the
// world, standing in for the player or a team member), recorded commands,
// placement and travel, and the state a seek rebuilds.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/client_core.h"
#include "social/team_mgr.h"
#include "tests/logic/movie/movie_role_fixture.h"

namespace movierole {
namespace {

using Log = std::vector<std::string>;
using Texts = std::vector<std::string>;

// Drop(): destroys the NPC of the role the test points at (a command that
// ends its own character).
SMovieEntityRole* g_dropTarget = nullptr;
int LuaDrop(lua_State*)
{
    if (g_dropTarget != nullptr && SGetNpcSet() != nullptr)
        SGetNpcSet()->DestroyNpc(g_dropTarget->NpcIndex);
    return 0;
}

// KillRole(): destroys the role the test hands over (a script that ends
// the scene, and the role with it).
std::unique_ptr<SMovieRole>* g_killTarget = nullptr;
int LuaKillRole(lua_State*)
{
    if (g_killTarget != nullptr)
        g_killTarget->reset();
    return 0;
}

class MovieEntityTest : public MovieRoleWorld {
protected:
    void SetUp() override
    {
        MovieRoleWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        lua_register(L(), "Drop", LuaDrop);
        lua_register(L(), "KillRole", LuaKillRole);
    }
    void TearDown() override
    {
        g_dropTarget = nullptr;
        g_killTarget = nullptr;
        MovieRoleWorld::TearDown();
    }
    int32_t BodyHandle(SMovieEntityRole* role) { return role->GetNpc()->m_represent.m_body.m_nHandle; }
    // The movie's hide reason on the role's NPC (1 shown).
    int32_t MovieShown(SMovieEntityRole* role) { return role->GetNpc()->m_represent.m_nVisible[1]; }
};

TEST_F(MovieEntityTest, AnNpcOfItsOwnIsMadeHiddenAndMarkedForTheMovie)
{
    SMovieEntityRole* role = Actor("Guard");
    EXPECT_EQ(role->NpcIndex, -1);  // made lazily
    role->Activate(1);
    SNpc* npc = role->GetNpc();
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->m_nTemplateId, 5);
    EXPECT_EQ(npc->m_bMovieRole, 2);
    EXPECT_EQ(npc->m_nKind, kNpcKindPlain);
    EXPECT_EQ(npc->m_nSync[kSyncStateFlags] & 0x30, 0x10);
    EXPECT_EQ(npc->m_ai.state, 3);
    EXPECT_EQ(npc->m_represent.m_nPickMask, 0);
    for (int32_t part : npc->m_nFigureParts)
        EXPECT_EQ(part, 1);
    EXPECT_EQ(MovieShown(role), 0);
    EXPECT_EQ(role->ActRate, npc->m_nSync[kSyncActSpeed]);
    EXPECT_LT(npc->m_nMapIndex, 0);  // placed by its first key frame

    // A second Activate keeps the NPC; Activate(0) hides it.
    const int32_t index = role->NpcIndex;
    npc->m_represent.SetHideReason(1, 1, 0);
    role->Activate(0);
    EXPECT_EQ(role->NpcIndex, index);
    EXPECT_EQ(MovieShown(role), 0);

    // The role's end frees the NPC's slot.
    roles.clear();
    EXPECT_EQ(SGetNpc(index), nullptr);
}

TEST_F(MovieEntityTest, NpcCreationFailures)
{
    struct Case {
        const char* what;
        int32_t templateId;
        int32_t reference;
    };
    const std::vector<Case> cases = {
        {"template 0", 0, MovieDefs::runtime_npc_normal},
        {"negative template", -4, MovieDefs::runtime_npc_normal},
        {"template without a row", 99, MovieDefs::runtime_npc_normal},
        {"template whose figure has no row", 6, MovieDefs::runtime_npc_normal},
        {"team member without a team", 0, 1},
        {"reference past the team", 0, MovieDefs::runtime_npc_num},
        {"reference below -1", 0, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SMovieEntityRole* role = Actor(c.what, c.templateId, c.reference);
        role->AddKeyFrame(0, Key(10, 10, 0));
        role->Activate(1);
        EXPECT_EQ(role->NpcIndex, -1);
        // Every operation is harmless without the NPC.
        role->Goto(0);
        role->Step();
        role->Show(1);
        role->Advance(3);
        EXPECT_EQ(role->NpcIndex, -1);
    }
}

TEST_F(MovieEntityTest, TheLocalPlayerIsLentInTheWorldAndGivenBackAsFound)
{
    SNpc* me = MakeMyNpc();
    ASSERT_NE(me, nullptr);
    me->m_nSync[kSyncActSpeed] = 130;
    mgr->InWorld = 1;
    SMovieEntityRole* role = Actor("Me", 0, MovieDefs::runtime_npc_player);
    role->Activate(1);
    ASSERT_EQ(role->GetNpc(), me);
    EXPECT_EQ(me->m_bMovieRole, 1);
    EXPECT_EQ(role->ActRate, 130);
    EXPECT_EQ(me->m_represent.m_nVisible[1], 0);

    me->m_nSync[kSyncActSpeed] = 40;
    roles.clear();
    EXPECT_EQ(SGetNpc(me->m_nIndex), me);  // still the world's
    EXPECT_EQ(me->m_bMovieRole, 0);
    EXPECT_EQ(me->m_represent.m_nVisible[1], 1);
    EXPECT_EQ(me->m_nSync[kSyncActSpeed], 130);
}

TEST_F(MovieEntityTest, InASceneOfItsOwnAStandInWearsWhatThePlayerWears)
{
    SNpc* me = MakeMyNpc();
    ASSERT_NE(me, nullptr);
    me->ClientChgFigure(3, 7);
    me->ClientChgFigure(23, 4);
    SMovieEntityRole* role = Actor("Me", 0, MovieDefs::runtime_npc_player);
    EXPECT_EQ(role->TemplateFor(), 1);
    role->Activate(1);
    SNpc* standIn = role->GetNpc();
    ASSERT_NE(standIn, nullptr);
    EXPECT_NE(standIn, me);
    EXPECT_EQ(standIn->m_nTemplateId, 1);
    EXPECT_EQ(standIn->m_bMovieRole, 2);
    EXPECT_EQ(standIn->m_nFigureParts[3], 7);
    EXPECT_EQ(standIn->m_nFigureParts[23], 4);
    EXPECT_EQ(standIn->m_represent.m_nPickMask, 0);

    // One part follows the player again; the player's NPC is left alone.
    me->ClientChgFigure(3, 9);
    role->CopyFigure(3);
    EXPECT_EQ(standIn->m_nFigureParts[3], 9);
    EXPECT_EQ(me->m_bMovieRole, 0);

    // A seek puts every part without a recorded change back to the player's.
    role->AddKeyFrame(0, Key(1000, 1000, 0));
    me->ClientChgFigure(5, 6);
    me->ClientChgFigure(23, 2);
    role->Goto(3);
    EXPECT_EQ(standIn->m_nFigureParts[5], 6);
    EXPECT_EQ(standIn->m_nFigureParts[23], 2);
    EXPECT_EQ(me->m_nFigureParts[5], 6);
}

TEST_F(MovieEntityTest, TemplateOfTheRolesNpc)
{
    struct Case {
        const char* what;
        int32_t templateId;
        int32_t reference;
        bool withMe;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"own NPC", 5, MovieDefs::runtime_npc_normal, false, 5},
        {"own NPC without a template", 0, MovieDefs::runtime_npc_normal, false, 2},
        {"the player without an avatar", 0, MovieDefs::runtime_npc_player, false, 2},
        {"the player without an avatar, template given", 4, MovieDefs::runtime_npc_player, false, 4},
        {"the player", 0, MovieDefs::runtime_npc_player, true, 1},
        {"a member without a team", 3, 2, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.withMe && SGetMyNpc() == nullptr) {
            ASSERT_NE(MakeMyNpc(), nullptr);
        }
        ASSERT_EQ(SGetMyNpc() != nullptr, c.withMe);
        EXPECT_EQ(Actor(c.what, c.templateId, c.reference)->TemplateFor(), c.expected);
    }
}

TEST_F(MovieEntityTest, PreloadAsksForTheFigureModel)
{
    Actor("A", 5)->Preload();
    Actor("B", 6)->Preload();   // figure without a row
    Actor("C", 99)->Preload();  // template without a row
    EXPECT_EQ(log.Named("IGraphic::PreloadResource"), (Log{"IGraphic::PreloadResource('hero',2)"}));
}

TEST_F(MovieEntityTest, KeyFrameScriptsRecordCommandsOnTheirFrame)
{
    SMovieEntityRole* role = Actor("A");
    role->AddKeyFrame(4, Key(0, 0, 0, 0, "Exc(0, 'Note(1)') Exc(0, 'Note(2)') Exc(34, 'x()') Exc(35, 'lost()')"));
    ASSERT_NE(role->Channels.At(0, 4), nullptr);
    EXPECT_EQ(*role->Channels.At(0, 4), " Note(1) Note(2)");
    EXPECT_EQ(*role->Channels.At(34, 4), " x()");
    EXPECT_EQ(role->RecordFrame, -1);
    // Outside a key frame's script nothing is recorded.
    role->ExcScript(1, "late()");
    EXPECT_EQ(role->Channels.At(1, 4), nullptr);

    // Adding again at the frame replaces its commands; an empty script records none.
    role->AddKeyFrame(4, Key(0, 0, 0, 0, "Exc(1, 'y()')"));
    EXPECT_EQ(role->Channels.At(0, 4), nullptr);
    EXPECT_EQ(*role->Channels.At(1, 4), " y()");
    role->AddKeyFrame(4, Key(0, 0, 0));
    EXPECT_EQ(role->Channels.At(1, 4), nullptr);

    role->AddKeyFrame(6, Key(0, 0, 0, 0, "Exc(2, 'z()')"));
    EXPECT_EQ(role->RemoveKeyFrame(6), 1);
    EXPECT_EQ(role->Channels.At(2, 6), nullptr);
    EXPECT_EQ(role->RemoveKeyFrame(6), 0);
}

TEST_F(MovieEntityTest, NormalTravelBetweenTwoKeyFrames)
{
    SMovieEntityRole* role = Actor("A");
    SMovieKeyFrame a = Key(1000, 1000, 0, MovieDefs::movie_trans_normal);
    a.Rot[2] = 100;
    SMovieKeyFrame b = Key(1600, 1000, 0);
    b.Rot[2] = 900;
    role->AddKeyFrame(10, a);
    role->AddKeyFrame(20, b);
    role->Goto(0);  // before the first key frame: made and hidden
    SNpc* npc = role->GetNpc();
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(MovieShown(role), 0);
    const int32_t h = BodyHandle(role);

    // Stepping onto frame 10: placed there, travels to frame 20's point over 550 ms.
    for (int i = 0; i < 10; ++i)
        role->Step();
    EXPECT_EQ(npc->m_nMapIndex, 0);
    EXPECT_EQ(MovieShown(role), 1);
    const Log moves = log.Named("IGraphic::MoveObjectTo");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_NE(moves[0].find("(" + std::to_string(h) + ",1600,1000,0,"), std::string::npos) << moves[0];
    EXPECT_NE(moves[0].find(",550,"), std::string::npos) << moves[0];
    // The model turns to frame 20's heading.
    EXPECT_EQ(npc->m_represent.m_body.m_layers[0].heading, 900);
    EXPECT_EQ(npc->m_represent.m_body.m_layers[1].heading, 900);

    // Stepping onto frame 20: already there, no snap and no new travel.
    log.Clear();
    for (int i = 0; i < 10; ++i)
        role->Step();
    EXPECT_EQ(log.Count("IGraphic::MoveObjectTo"), 0u);
    EXPECT_EQ(log.Count("IGraphic::SetObjectOrientation"), 0u);

    // Seeking to 15 puts it back at frame 10, travels again, and winds the
    // model on by 5 frames.
    log.Clear();
    role->Goto(15);
    EXPECT_EQ(npc->m_pos.x, 1600);  // the logical NPC is at the travel's end
    EXPECT_EQ(log.Count("IGraphic::MoveObjectTo"), 1u);
    const Log advances = log.Named("IGraphic::AdvanceObjectTime");
    EXPECT_EQ(std::count(advances.begin(), advances.end(), "IGraphic::AdvanceObjectTime(" + std::to_string(h) + ",50)"),
              5);
}

TEST_F(MovieEntityTest, PlacementByThePreviousMoveKind)
{
    struct Case {
        const char* what;
        int32_t prevKind;
        int32_t playState;
        int32_t inWorld;
        int32_t startX;  // where the NPC stands before
        int32_t expectX;
        const char* turnCall;  // graphics call that turns the model
    };
    const std::vector<Case> cases = {
        {"first key frame, far: placed", 0, 1, 0, 5000, 1000, "IGraphic::SetObjectOrientation"},
        {"first key frame, near while playing: left where it is", 0, 1, 0, 1050, 1050, "IGraphic::SetObjectOrientation"},
        {"first key frame, near while seeking: placed", 0, 0, 0, 1050, 1000, "IGraphic::SetObjectOrientation"},
        {"first key frame, near in the world: placed", 0, 1, 1, 1050, 1000, "IGraphic::SetObjectOrientation"},
        {"after a walk: turns over 200 ms", MovieDefs::movie_trans_walk, 1, 0, 5000, 5000, "IGraphic::TurnObjectTo"},
        {"after a keep: turns at once", MovieDefs::movie_trans_keep, 1, 0, 5000, 5000, "IGraphic::SetObjectOrientation"},
        {"after a curve: nothing", MovieDefs::movie_trans_curve, 1, 0, 5000, 5000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mgr->PlayState = c.playState;
        mgr->InWorld = 0;
        SMovieEntityRole* role = Actor(c.what);
        role->Activate(1);
        SNpc* npc = role->GetNpc();
        ASSERT_NE(npc, nullptr);
        ASSERT_TRUE(map->AddNpc(SPoint3{c.startX, 1000, 0}, npc->m_nIndex));
        mgr->InWorld = c.inWorld;
        SMovieKeyFrame k = Key(1000, 1000, 0);
        k.Rot[2] = 300;
        log.Clear();
        role->Frame = 3;
        role->Apply(3, &k, nullptr, 0, c.prevKind);
        EXPECT_EQ(npc->m_pos.x, c.expectX);
        const int32_t h = BodyHandle(role);
        const std::string atOnce = "IGraphic::SetObjectOrientation(" + std::to_string(h) + ",0,300,0,2,7)";
        const std::string over200 = "IGraphic::TurnObjectTo(" + std::to_string(h) + ",0,300,0,200,2,7)";
        const Log calls = log.Calls();
        const auto has = [&](const std::string& call) { return std::count(calls.begin(), calls.end(), call); };
        const std::string turn = c.turnCall == nullptr ? "" : c.turnCall;
        EXPECT_EQ(has(atOnce), turn == "IGraphic::SetObjectOrientation" ? 1 : 0);
        EXPECT_EQ(has(over200), turn == "IGraphic::TurnObjectTo" ? 1 : 0);
        roles.clear();
    }
}

TEST_F(MovieEntityTest, WalkAndCurveTravel)
{
    SMovieEntityRole* role = Actor("A");
    role->Activate(1);
    SMovieKeyFrame walk = Key(1000, 1000, 0, MovieDefs::movie_trans_walk);
    walk.Param1 = "1";
    walk.Param2 = "150";
    SMovieKeyFrame curve = Key(1000, 1000, 0, MovieDefs::movie_trans_curve);
    curve.Param1 = "path7";
    const SMovieKeyFrame next = Key(3000, 1000, 0);
    role->Apply(0, &curve, &next, 8, 0);
    EXPECT_EQ(log.Named("IGraphic::MoveObjectAlongPath"),
              (Log{"IGraphic::MoveObjectAlongPath('path7'," + std::to_string(BodyHandle(role)) + ",400,1,1)"}));
    // A walk runs the NPC itself towards the next point.
    role->Apply(0, &walk, &next, 8, 0);
    EXPECT_NE(role->GetNpc()->m_action.GetKind(), 0);
}

TEST_F(MovieEntityTest, ShownFlagAndKeyFrameVisibility)
{
    SMovieEntityRole* role = Actor("A");
    role->AddKeyFrame(0, Key(1000, 1000, 0));
    SMovieKeyFrame hidden = Key(1000, 1000, 0);
    hidden.Visible = 0;
    role->AddKeyFrame(5, hidden);
    role->Goto(0);
    EXPECT_EQ(MovieShown(role), 1);
    role->Show(0);
    EXPECT_EQ(MovieShown(role), 0);
    role->Goto(0);  // a key frame does not show a role the editor hid
    EXPECT_EQ(MovieShown(role), 0);
    role->Show(1);
    EXPECT_EQ(MovieShown(role), 1);
    role->Goto(6);
    EXPECT_EQ(MovieShown(role), 0);
    role->Show(1);  // the latest key frame hides it: stays hidden
    EXPECT_EQ(MovieShown(role), 0);
}

TEST_F(MovieEntityTest, HeadInfoCommandsRunOnlyWhilePlayingAtTheKeyFrame)
{
    struct Case {
        const char* what;
        int32_t playState;
        int how;  // 0 step onto the frame, 1 seek, 2 jump
        bool runs;
    };
    const std::vector<Case> cases = {
        {"step while playing", 1, 0, true},
        {"step while held", 0, 0, false},
        {"seek while playing", 1, 1, false},
        {"jump while playing", 1, 2, true},
        {"jump while held", 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mgr->PlayState = c.playState;
        SMovieEntityRole* role = Actor(c.what);
        role->AddKeyFrame(3, Key(1000, 1000, 0, 0, "Exc(29, 'Note(\"head\")') Exc(1, 'Note(\"common\")')"));
        role->Goto(2);
        ClearEvents();
        if (c.how == 0)
            role->Step();
        else if (c.how == 1)
            role->Goto(3);
        else
            role->JumpToKeyFrame(3);
        Texts events = Events();
        events.erase(std::remove(events.begin(), events.end(), "HideNpcMsg"), events.end());
        EXPECT_EQ(events, (c.runs ? Texts{"common", "head"} : Texts{"common"}));
        roles.clear();
    }
}

TEST_F(MovieEntityTest, SeekReplaysTheActionUnlessAWalkEndedItSince)
{
    // Key frames at 0 (walk or not), 10 and 20; the seek to 25 rebuilds the
    // state before the key frame at 20.
    struct Case {
        const char* what;
        uint32_t actionAt;  // frame of the recorded action command
        int32_t firstKind;  // move kind of the key frame at 0
        bool replayed;
    };
    const std::vector<Case> cases = {
        {"action where the walk starts", 0, MovieDefs::movie_trans_walk, false},
        {"action where the walk ends", 10, MovieDefs::movie_trans_walk, true},
        {"action after the walk", 12, MovieDefs::movie_trans_walk, true},
        {"no walk", 0, MovieDefs::movie_trans_null, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SMovieEntityRole* role = Actor(c.what);
        std::map<uint32_t, SMovieKeyFrame> frames = {
            {0, Key(1000, 1000, 0, c.firstKind)}, {10, Key(1200, 1000, 0)}, {20, Key(1200, 1000, 0)}};
        if (frames.count(c.actionAt) == 0)
            frames[c.actionAt] = Key(1200, 1000, 0);
        frames[c.actionAt].Script = "Exc(0, 'Note(\"act\")')";
        for (const auto& [frame, key] : frames)
            role->AddKeyFrame(frame, key);
        role->Goto(0);
        ClearEvents();
        role->Goto(25);
        const Texts events = Events();
        EXPECT_EQ(std::count(events.begin(), events.end(), "act"), c.replayed ? 1 : 0);
        SNpc* npc = role->GetNpc();
        ASSERT_NE(npc, nullptr);
        // Standing idle: the action machine is back at its stand kind.
        if (!c.replayed) {
            EXPECT_EQ(npc->m_action.GetKind(), npcdo_stand);
        }
        roles.clear();
    }
}

TEST_F(MovieEntityTest, SeekRestoresTheStateChannels)
{
    SMovieEntityRole* role = Actor("A");
    role->AddKeyFrame(0, Key(1000, 1000, 0, 0, "Exc(31, 'Note(\"scale\")') Exc(5, 'Note(\"part3\")')"));
    role->Goto(0);
    SNpc* npc = role->GetNpc();
    ASSERT_NE(npc, nullptr);
    role->ActRate = 80;
    npc->m_nSync[kSyncActSpeed] = 300;
    npc->ClientChgFigure(4, 9);
    ClearEvents();
    log.Clear();
    role->Goto(3);
    const int32_t h = BodyHandle(role);
    // Recorded states come back by their commands, the others to the defaults.
    // The seek lands after the key frame at 0: the state before it is set
    // up first, then that key frame's own commands run.
    EXPECT_EQ(Events(), (Texts{"HideNpcMsg", "part3", "scale"}));
    EXPECT_EQ(npc->m_nSync[kSyncActSpeed], 80);
    EXPECT_EQ(npc->m_nFigureParts[4], 1);
    EXPECT_EQ(log.Named("IGraphic::SetSoundAlpha"), (Log{"IGraphic::SetSoundAlpha(" + std::to_string(h) + ",0,1)"}));
    EXPECT_EQ(log.Count("IGraphic::SetObjectSoundScale"), 1u);
}

TEST_F(MovieEntityTest, ACommandThatEndsItsOwnNpcStopsTheRest)
{
    SMovieEntityRole* role = Actor("A");
    g_dropTarget = role;
    role->AddKeyFrame(0, Key(1000, 1000, 0, 0, "Exc(0, 'Drop()') Exc(1, 'Note(\"after\")')"));
    role->Goto(0);
    EXPECT_EQ(role->GetNpc(), nullptr);
    const Texts events = Events();
    EXPECT_EQ(std::find(events.begin(), events.end(), "after"), events.end());
    // A seek makes a new NPC, which the same command ends again.
    role->Step();
    role->Goto(0);
    EXPECT_EQ(role->GetNpc(), nullptr);
    EXPECT_EQ(std::count(events.begin(), events.end(), "after"), 0);
}

TEST_F(MovieEntityTest, ARoleEndedByItsOwnScriptIsNotTouchedAgain)
{
    struct Case {
        const char* what;
        uint32_t killAt;     // frame of the key frame whose command ends the role
        int32_t channel;     // channel of that command
        int how;             // 0 step onto it, 1 seek past it, 2 jump onto it
    };
    const std::vector<Case> cases = {
        {"an action command while stepping", 3, MovieDefs::entity_script_action, 0},
        {"a common command on a jump", 3, MovieDefs::entity_script_common, 2},
        {"a figure command replayed by a seek", 3, MovieDefs::entity_script_figure_begin + 4, 1},
        {"a state command replayed by a seek", 3, MovieDefs::entity_script_scale, 1},
        {"an action replayed by a seek", 3, MovieDefs::entity_script_action, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        roles.push_back(std::make_unique<SMovieEntityRole>(c.what, 5, MovieDefs::runtime_npc_normal));
        std::unique_ptr<SMovieRole>& slot = roles.back();
        auto* role = static_cast<SMovieEntityRole*>(slot.get());
        role->AddKeyFrame(0, Key(1000, 1000, 0));
        role->AddKeyFrame(c.killAt, Key(1000, 1000, 0, 0,
                                        "Exc(" + std::to_string(c.channel) + ", 'KillRole()')"));
        role->AddKeyFrame(8, Key(1000, 1000, 0));
        role->Goto(c.killAt - 1);
        g_killTarget = &slot;
        if (c.how == 0)
            role->Step();
        else if (c.how == 1)
            role->Goto(6);
        else
            role->JumpToKeyFrame(static_cast<int32_t>(c.killAt));
        EXPECT_EQ(slot, nullptr);
        g_killTarget = nullptr;
    }
    // A key frame's script that ends the role while it records.
    roles.push_back(std::make_unique<SMovieEntityRole>("recording", 5, MovieDefs::runtime_npc_normal));
    g_killTarget = &roles.back();
    roles.back()->AddKeyFrame(2, Key(0, 0, 0, 0, "KillRole() Exc(0, 'x()')"));
    EXPECT_EQ(roles.back(), nullptr);
}

TEST_F(MovieEntityTest, SetParamReplacesTheNpc)
{
    SMovieEntityRole* role = Actor("A");
    role->AddKeyFrame(0, Key(1000, 1000, 0));
    role->Goto(0);
    const int32_t first = role->NpcIndex;
    ASSERT_NE(first, -1);
    struct Case {
        const char* key;
        const char* value;
        int32_t result;
        int32_t templateAfter;
    };
    const std::vector<Case> cases = {
        {"NpcId", "5", 0, 5},     // the same template
        {"NpcId", "99", 0, 5},    // no such template: the old NPC stays
        {"Scale", "3", 0, 5},     // no such parameter
        {"NpcId", "4", 1, 4},
        {"NpcType", "-1", 1, 4},  // an own NPC again, of the role's template
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        const int32_t before = role->NpcIndex;
        EXPECT_EQ(role->SetParam(c.key, c.value), c.result);
        EXPECT_EQ(role->TemplateId, c.templateAfter);
        if (c.result == 0) {
            EXPECT_EQ(role->NpcIndex, before);
            continue;
        }
        EXPECT_NE(role->NpcIndex, before);
        EXPECT_EQ(SGetNpc(before), nullptr);  // the old one is released
        ASSERT_NE(role->GetNpc(), nullptr);
        EXPECT_EQ(role->GetNpc()->m_nTemplateId, 4);
        EXPECT_EQ(MovieShown(role), 1);  // back at the role's frame
    }
}

// A team member's figure, with the team module in the core.
TEST(MovieEntityTeam, AMemberIsShownByTheFigureOfTheirRecord)
{
    SClientModuleFactories factories;
    factories.make[static_cast<int>(EClientModule::TeamMgr)] = [] {
        return std::unique_ptr<IClientLogicModule>(new SClientTeamMgr());
    };
    ASSERT_EQ(1, SNewClientCore(&factories));
    SClientTeamMgr* team = SGetTeamMgr();
    ASSERT_NE(team, nullptr);
    SClientTeamMemberInfo member;
    member.PlayerID = 9;
    member.Sex = 1;
    member.Prof = 2;
    team->Members[9] = member;
    SMovieSceneMgr mgr;
    SSetMovieSceneMgrForTest(&mgr);

    SMovieEntityRole first("M1", 0, 1);
    SMovieEntityRole second("M2", 3, 2);
    EXPECT_EQ(first.TemplateFor(), 6);   // sex + 2 x profession + 1
    EXPECT_EQ(second.TemplateFor(), 3);  // no second member
    // In the world only a member whose avatar is in view counts.
    mgr.InWorld = 1;
    EXPECT_EQ(first.TemplateFor(), 2);

    SSetMovieSceneMgrForTest(nullptr);
    SDeleteClientCore();
}

}  // namespace
}  // namespace movierole
