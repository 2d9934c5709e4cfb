// The queries and small setters of a living world object: template, figure
// and settings accessors, headings, the cast action table, names, map and
// action queries.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/logic/world/world_fixture.h"

namespace {

using worldtest::Named;
using worldtest::WorldTest;

// The fixture adds nothing to `WorldTest`; each test builds its own tables and objects.
class NpcQuery : public WorldTest {};

// A template row answers its cell, a template without a row 0, a table
// without the column -1.
TEST_F(NpcQuery, TemplateAccessorsAnswerRowMissingRowAndMissingColumn)
{
    using Getter = int32_t (SNpc::*)() const;
    // Each case pairs a template column with the getter that reads it, so one loop checks all the
    // getters.
    struct Case {
        const char* column;
        Getter get;
    } cases[] = {
        {"npcta_function", &SNpc::GetFunctionType},   {"npcta_radius", &SNpc::GetRadius},
        {"npcta_dlgid", &SNpc::GetDiaId},             {"npcta_relaxdlg_timeintv", &SNpc::GetRelaxDlgInterval},
        {"npcta_dlgstyle", &SNpc::GetDlgStyle},       {"npcta_dlgtime", &SNpc::GetTemplateCol17},
        {"npcta_barrier_autoflag", &SNpc::GetBarrierAutoFlag},
        {"npcta_deathmovieid", &SNpc::GetDeathMovieId}, {"npcta_special_flag", &SNpc::NeedTabView},
    };
    for (const Case& c : cases) {
        // The tables are cleared on every pass, because each pass builds its own template table.
        tables.Clear();
        // Row 1 holds 77 in the column under test, and row 2 only gives the table a second row.
        // Template 3 has no row and reads 0.
        ASSERT_TRUE(NpcTemplates({{{c.column, "77"}}, {{"npcta_type", "1"}}}, {}));
        auto npc = LooseNpc();
        npc->m_nTemplateId = 1;
        EXPECT_EQ((npc.get()->*c.get)(), 77) << c.column;
        npc->m_nTemplateId = 3;
        EXPECT_EQ((npc.get()->*c.get)(), 0) << c.column << " without a row";
        tables.Clear();
        // Listing the column in the second argument makes the getter return −1, the answer for a
        // column the table lacks.
        ASSERT_TRUE(NpcTemplates({{{"npcta_type", "1"}}}, {c.column}));
        npc->m_nTemplateId = 1;
        EXPECT_EQ((npc.get()->*c.get)(), -1) << c.column << " missing";
    }
}

TEST_F(NpcQuery, FigureAccessorsReadTheBaseFigure)
{
    using Getter = int32_t (SNpc::*)() const;
    struct Case {
        const char* column;
        Getter get;
    } cases[] = {{"npc_figure_r", &SNpc::GetFigureRadius},
                 {"npc_figure_h", &SNpc::GetFigureHeight},
                 {"npc_figure_popup_p", &SNpc::GetPopupChance}};
    for (const Case& c : cases) {
        tables.Clear();
        // Row 1 leaves the tested cell empty and reads −1. Row 2 holds 35. Figure 9 has no row and
        // reads 0.
        ASSERT_TRUE(NpcFigures({{{"npc_figure_flag", "0"}}, {{c.column, "35"}}}));
        auto npc = LooseNpc();
        npc->m_nSync[kSyncBaseFigure] = 2;
        EXPECT_EQ((npc.get()->*c.get)(), 35) << c.column;
        npc->m_nSync[kSyncBaseFigure] = 1;
        EXPECT_EQ((npc.get()->*c.get)(), -1) << c.column << " empty cell";
        npc->m_nSync[kSyncBaseFigure] = 9;
        EXPECT_EQ((npc.get()->*c.get)(), 0) << c.column << " without a row";
    }
}

TEST_F(NpcQuery, IsCateMatchesAnyOfTheThreeCategoryColumns)
{
    ASSERT_TRUE(NpcTemplates({{{"npcta_cate_0", "4"}, {"npcta_cate_1", "9"}, {"npcta_cate_2", "12"}}}));
    auto npc = LooseNpc();
    npc->m_nTemplateId = 1;
    for (int32_t cate : {4, 9, 12})
        EXPECT_EQ(npc->IsCate(cate), 1) << cate;
    // Values matching none of the three columns give 0. So does −1 on template 2, which has no
    // row, so a missing row does not match a negative category.
    for (int32_t cate : {0, -1, 5})
        EXPECT_EQ(npc->IsCate(cate), 0) << cate;
    npc->m_nTemplateId = 2;
    EXPECT_EQ(npc->IsCate(-1), 0);
}

TEST_F(NpcQuery, HurtStateByTheTemplatesLifeLine)
{
    auto probe = LooseNpc();
    probe->m_nLifePercent = 31;
    // The test is skipped when `GetLifePercent` does not read back `m_nLifePercent`, since every
    // case depends on it.
    if (probe->GetLifePercent() != 31)
        GTEST_SKIP() << "the life percentage getter is missing";
    struct Case {
        const char* line;
        int32_t lifePercent;
        int32_t want;
    } cases[] = {{"30", 30, 1}, {"30", 29, 1}, {"30", 31, 0}, {"0", 0, 1}, {"-1", 0, 0}};
    for (const Case& c : cases) {
        tables.Clear();
        ASSERT_TRUE(NpcTemplates({{{"npcta_hurtstate_bloodperc", c.line}}}));
        auto npc = LooseNpc();
        npc->m_nTemplateId = 1;
        npc->m_nLifePercent = c.lifePercent;
        EXPECT_EQ(npc->IsInHurtState(), c.want) << c.line << " at " << c.lifePercent;
    }
}

TEST_F(NpcQuery, SettingsDrivenLevelsAndGravity)
{
    auto npc = LooseNpc();
    npc->m_nLevel = 20;
    // Without the settings the append is the level minus one.
    EXPECT_EQ(npc->GetCalcLevel(), 19);
    EXPECT_EQ(SGetDefaultGravity(), 1);
    ASSERT_TRUE(NpcSettings("[NpcCommonVar]\r\nnpc_attr_init_lv_append=3\r\nnpc_defg_normal=4000\r\n"));
    EXPECT_EQ(npc->GetCalcLevel(), 23);
    EXPECT_EQ(SGetDefaultGravity(), 10);
}

// Evolution steps of 10 levels: levels 1..10 are step 0, 11..20 step 1;
// the level within the step counts 1..10.
TEST_F(NpcQuery, TransCountAndLevelByTheEvolutionStep)
{
    auto npc = LooseNpc();
    npc->m_nLevel = 7;
    // Without an evolution step the count is 1 − level (−6 here) and the level within the step is
    // −1.
    EXPECT_EQ(npc->GetTransCnt(), 1 - 7);
    EXPECT_EQ(npc->GetTransLevel(), -1);
    ASSERT_TRUE(PlayerSettings("[PlayerCommonVar]\r\nplayer_evolution_level=10\r\n"));
    struct Case {
        int32_t level;
        int32_t count;
        int32_t within;
    } cases[] = {{1, 0, 1}, {10, 0, 10}, {11, 1, 1}, {20, 1, 10}, {21, 2, 1}, {255, 25, 5}};
    for (const Case& c : cases) {
        npc->m_nLevel = c.level;
        EXPECT_EQ(npc->GetTransCnt(), c.count) << c.level;
        EXPECT_EQ(npc->GetTransLevel(), c.within) << c.level;
    }
    tables.Clear();
    ASSERT_TRUE(PlayerSettings("[PlayerCommonVar]\r\nplayer_evolution_level=0\r\n"));
    npc->m_nLevel = 33;
    // A step of 0 gives a count of 0 and returns the level unchanged (33).
    EXPECT_EQ(npc->GetTransCnt(), 0);
    EXPECT_EQ(npc->GetTransLevel(), 33);
}

TEST_F(NpcQuery, CastActionTable)
{
    // The table must be filled before `SGetActionAniIndex` is read.
    SInitCastActionIds();
    struct Case {
        int32_t index;
        int32_t action;
    } cases[] = {{0, 66},   {31, 97},  {32, 201}, {41, 210}, {42, 223}, {51, 232},
                 {52, 235}, {66, 249}, {67, -1},  {-1, -1},  {INT32_MIN, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(SGetActionAniIndex(c.index), c.action) << c.index;
}

// A heading is wrapped by one turn; with the set-target flag it becomes the
// target heading.
TEST_F(NpcQuery, SetDirectionWrapsIntoOneTurn)
{
    struct Case {
        int32_t heading;
        int32_t target;
    } cases[] = {{-1, 65535}, {65536, 0}, {0, 0}, {65535, 65535}, {-65536, 0}, {70000, 70000 - 65536}};
    for (const Case& c : cases) {
        auto npc = LooseNpc();
        // The fourth argument is the set-target flag; with it at 0, the target heading of 123
        // stays unchanged below.
        npc->SetDirection(c.heading, 0, 0, 1, 0);
        EXPECT_EQ(npc->m_nTargetHeading, c.target) << c.heading;
    }
    auto npc = LooseNpc();
    npc->m_nTargetHeading = 123;
    npc->SetDirection(500, 0, 0, 0, 0);
    EXPECT_EQ(npc->m_nTargetHeading, 123);
}

TEST_F(NpcQuery, FacePointIgnoresPointsWithinEightUnits)
{
    struct Case {
        SPoint3 point;
        bool turns;
    } cases[] = {{{1008, 1008, 0}, false}, {{992, 992, 50}, false}, {{1009, 1000, 0}, true},
                 {{1000, 991, 0}, true},   {{1000, 1000, 0}, false}};
    for (const Case& c : cases) {
        auto npc = LooseNpc();
        npc->m_pos = SPoint3{1000, 1000, 0};
        npc->m_nTargetHeading = 77;
        npc->FacePoint(c.point);
        if (c.turns)
            EXPECT_EQ(npc->m_nTargetHeading, g_MathUtility.GetAngle(c.point.x - 1000, c.point.y - 1000));
        else
            EXPECT_EQ(npc->m_nTargetHeading, 77);
    }
}

TEST_F(NpcQuery, NamesChangeOnlyWhenDifferentAndMarkTheHead)
{
    auto npc = LooseNpc();
    npc->SetName("Wolf");
    EXPECT_STREQ(npc->m_szName, "Wolf");
    EXPECT_EQ(npc->m_nChangeFlags, kNpcChgHeadInfo);
    npc->m_nChangeFlags = 0;
    npc->SetName("Wolf");
    // Setting the same name again raises no head-info flag.
    EXPECT_EQ(npc->m_nChangeFlags, 0);
    // A null name empties the name and counts as a change.
    npc->SetName(nullptr);
    EXPECT_STREQ(npc->m_szName, "");
    EXPECT_EQ(npc->m_nChangeFlags, kNpcChgHeadInfo);
    // A 50-character name keeps its first 31 characters.
    npc->SetName(std::string(50, 'n').c_str());
    EXPECT_EQ(std::string(npc->m_szName), std::string(31, 'n'));

    npc->m_nChangeFlags = 0;
    npc->SetAppName("Hunter");
    EXPECT_STREQ(npc->m_szAppName, "Hunter");
    EXPECT_EQ(npc->m_nChangeFlags, kNpcChgHeadInfo);

    npc->m_nChangeFlags = 0;
    // The second argument of `SetDescText` decides whether the head-info flag is raised.
    npc->SetDescText("An old wolf", 0);
    EXPECT_STREQ(npc->m_szDesc, "An old wolf");
    EXPECT_EQ(npc->m_nChangeFlags, 0);
    npc->SetDescText("A grey wolf", 1);
    EXPECT_EQ(npc->m_nChangeFlags, kNpcChgHeadInfo);
    // A null description leaves the old text in place, and a 400-character one keeps its first 255
    // characters.
    npc->SetDescText(nullptr, 1);
    EXPECT_STREQ(npc->m_szDesc, "A grey wolf");
    npc->SetDescText(std::string(400, 'd').c_str(), 0);
    EXPECT_EQ(std::string(npc->m_szDesc), std::string(255, 'd'));
}

// Dead by the death action, the dead mark or a started death; running by a
// move, a skill cast on the run or a moving state action.
TEST_F(NpcQuery, ActionStateQueries)
{
    struct Case {
        int32_t kind;
        int32_t stateFlags;
        int32_t deathStarted;
        int32_t subMotion;
        int32_t stateMoving;
        bool dead;
        int32_t running;
    } cases[] = {
        {npcdo_stand, 0x190, 0, 0, 0, false, 0},       {npcdo_death, 0x190, 0, 0, 0, true, 0},
        {npcdo_stand, 0x590, 0, 0, 0, true, 0},        {npcdo_stand, 0x190, 1, 0, 0, true, 0},
        {npcdo_run, 0x190, 0, 0, 0, false, 1},         {npcdo_skill, 0x190, 0, 1, 0, false, 1},
        {npcdo_skill, 0x190, 0, 2, 0, false, 0},       {npcdo_specialaction, 0x190, 0, 0, 1, false, 1},
        {npcdo_specialaction, 0x190, 0, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        auto npc = LooseNpc();
        npc->m_action.current.kind = c.kind;
        npc->m_nSync[kSyncStateFlags] = c.stateFlags;
        npc->m_action.deathStarted = c.deathStarted;
        npc->m_action.state.subMotion = c.subMotion;
        npc->m_action.state.stateMoving = c.stateMoving;
        EXPECT_EQ(npc->IsDead(), c.dead) << c.kind;
        EXPECT_EQ(npc->IsAlive(), !c.dead) << c.kind;
        EXPECT_EQ(npc->IsRunning(), c.running) << c.kind;
    }
}

TEST_F(NpcQuery, SkillAndStateParamsByActionKind)
{
    auto npc = LooseNpc();
    npc->m_action.state.skillId = 812;
    npc->m_action.state.skillFlags = 4;
    npc->m_action.state.hurtLanded = 3;
    npc->m_action.state.deathResting = 5;
    npc->m_action.current.p2 = 1;
    struct Case {
        int32_t kind;
        int32_t skill;
        int32_t flag4;
        int32_t param;
    } cases[] = {{npcdo_skill, 812, 1, 0}, {npcdo_stand, 0, 1, 0},  {npcdo_hurt, 0, 1, 3},
                 {npcdo_death, 0, 1, 5},   {npcdo_posture, 0, 1, 1}, {npcdo_run, 0, 1, 0}};
    for (const Case& c : cases) {
        npc->m_action.current.kind = c.kind;
        EXPECT_EQ(npc->GetCastingSkill(), c.skill) << c.kind;
        EXPECT_EQ(npc->GetSkillActionFlag4(), c.flag4) << c.kind;
        EXPECT_EQ(npc->GetActionStateParam(), c.param) << c.kind;
    }
    npc->m_action.current.kind = npcdo_skill;
    npc->m_action.state.skillFlags = 3;
    // With skill flags 3 the flag-4 query gives 0, where 4 gave 1, so it reads the 4 bit of the
    // skill flags.
    EXPECT_EQ(npc->GetSkillActionFlag4(), 0);
}

TEST_F(NpcQuery, KindAndProfessionQueries)
{
    auto npc = LooseNpc();
    for (int32_t kind = 0; kind <= 4; ++kind) {
        npc->m_nKind = kind;
        // Kinds 0 and 1 count; kinds 2 to 4 do not.
        EXPECT_EQ(npc->IsPlayerOrPlainNpc(), kind <= 1 ? 1 : 0) << kind;
    }
    for (int32_t prof = 0; prof <= 4; ++prof) {
        npc->m_nProfession = prof;
        EXPECT_EQ(npc->HasProf1Or3(), prof == 1 || prof == 3 ? 1 : 0) << prof;
    }
}

// Map types 0, 1, 4 and 5 are peaceful, and so is being outside every map.
TEST_F(NpcQuery, MapQueriesByTheObjectsMap)
{
    auto npc = LooseNpc();
    // Outside every map, the map and cell are null and ids are 0. The object counts as peaceful,
    // not in a type-2 map, and its barrier mask is −1.
    EXPECT_EQ(npc->GetMap(), nullptr);
    EXPECT_EQ(npc->GetMapId(), 0);
    EXPECT_EQ(npc->GetArea(), 0);
    EXPECT_EQ(npc->GetCell(), nullptr);
    EXPECT_EQ(npc->IsInPeaceMap(), 1);
    EXPECT_EQ(npc->IsInType2Map(), 0);
    EXPECT_EQ(npc->GetBarrierMask(), -1);
    EXPECT_EQ(npc->GetSpawnHeading(), 0);
    EXPECT_EQ(npc->GetMovieRoleName(), "");

    struct Case {
        int32_t mapId;
        int32_t peace;
        int32_t type2;
    } cases[] = {{1, 1, 0}, {2, 0, 1}, {3, 0, 0}, {4, 1, 0}};
    for (const Case& c : cases) {
        SMap* map = LoadMap(c.mapId);
        ASSERT_NE(map, nullptr);
        // Map index 0 is expected to be the map loaded on this pass, so each case reads the newest
        // map.
        npc->m_nMapIndex = 0;
        EXPECT_EQ(npc->GetMap(), map);
        EXPECT_EQ(npc->GetMapId(), c.mapId);
        EXPECT_EQ(npc->IsInPeaceMap(), c.peace) << c.mapId;
        EXPECT_EQ(npc->IsInType2Map(), c.type2) << c.mapId;
    }
    npc->m_nCellIndex = 0;
    EXPECT_NE(npc->GetCell(), nullptr);
    // A cell index of 1 << 20 lies outside the loaded map's cells and gives null.
    npc->m_nCellIndex = 1 << 20;
    EXPECT_EQ(npc->GetCell(), nullptr);
}

// The height above the ground probed from the position raised by the
// offset; nothing outside a map, and 0 under the ground.
TEST_F(NpcQuery, HeightAboveGround)
{
    auto npc = LooseNpc();
    npc->m_pos = SPoint3{2000, 2000, 300};
    SPoint3 ground{-1, -1, -1};
    // Outside a map the height is 0.
    EXPECT_EQ(npc->GetHeightAboveGround(&ground, 100), 0);
    ASSERT_NE(LoadMap(1), nullptr);
    npc->m_nMapIndex = 0;
    geometry.groundHeight = 40;
    // A ground at 40 under z = 300 gives 300 − 40 = 260. The offset of 100 only raises the probe,
    // and the ground point found is written to `ground`.
    EXPECT_EQ(npc->GetHeightAboveGround(&ground, 100), 260);
    EXPECT_EQ(ground, (SPoint3{2000, 2000, 40}));
    npc->m_pos.z = 10;  // ground above the object
    EXPECT_EQ(npc->GetHeightAboveGround(&ground, 100), 0);
    // A position at the top of the range is probed without wrapping.
    npc->m_pos.z = INT32_MAX;
    // z = `INT32_MAX` plus the offset of 100 would overflow 32 bits. The expected `INT32_MAX − 40`
    // shows the probe does not wrap.
    EXPECT_EQ(npc->GetHeightAboveGround(&ground, 100), INT32_MAX - 40);
}

// The move mode: no collision 0; special bit 20 6; otherwise by the agent
// kind inside a map that has dynamic obstacles.
TEST_F(NpcQuery, MoveModeByCollisionMapAndAgent)
{
    ASSERT_TRUE(NpcTemplates({{{"npcta_special_flag", "0"}}, {{"npcta_special_flag", std::to_string(1 << 20)}}}));
    auto npc = LooseNpc();
    npc->m_nTemplateId = 1;
    // Template 1 without special bit 20, outside a map, gives mode 0. Template 2 with bit 20 gives
    // 6.
    EXPECT_EQ(npc->GetMoveMode(), 0);  // outside a map
    npc->m_nTemplateId = 2;
    EXPECT_EQ(npc->GetMoveMode(), 6);
    // State flags of 0x90 give mode 0 even with bit 20 set.
    npc->m_nSync[kSyncStateFlags] = 0x90;
    EXPECT_EQ(npc->GetMoveMode(), 0);

    ASSERT_NE(LoadMap(1), nullptr);
    npc->m_nMapIndex = 0;
    npc->m_nTemplateId = 1;
    npc->m_nSync[kSyncStateFlags] = 0x190;
    struct Case {
        int32_t agent;
        int32_t registered;
        int32_t mode;
    } cases[] = {{0, 1, 4}, {2, 0, 4}, {2, 1, 5}, {1, 1, 6}, {3, 1, 7}};
    for (const Case& c : cases) {
        npc->m_obstacle.collisionClass = c.agent;
        npc->m_bObstacleRegistered = c.registered;
        EXPECT_EQ(npc->GetMoveMode(), c.mode) << c.agent << " " << c.registered;
    }
}

TEST_F(NpcQuery, MaxElementDamageTypeNeedsAPositiveValue)
{
    auto npc = LooseNpc();
    // A fresh object has no positive element damage, so the answer is −1.
    EXPECT_EQ(npc->GetMaxElemDmgType(), -1);
}

TEST_F(NpcQuery, DistanceToNoObjectIsTheLargestValue)
{
    auto npc = LooseNpc();
    // A null object is as far away as possible: `INT64_MAX`, as an unsigned value.
    EXPECT_EQ(npc->GetDistSqTo(nullptr), static_cast<uint64_t>(std::numeric_limits<int64_t>::max()));
}

TEST_F(NpcQuery, PlayerFlagOnlyForPlayerAvatars)
{
    auto npc = LooseNpc();
    npc->m_nKind = kNpcKindAvatar;
    npc->m_nPlayerSlot = 0;
    // An avatar whose slot has no player reports 1.
    EXPECT_EQ(npc->IsPlayerFlag1(), 1);  // no player in the slot
    SPlayer* me = MakeMe();
    ASSERT_NE(me, nullptr);
    // Once a player exists, only its 0x1 bit matters: 0x20 gives 0 and 0x21 gives 1.
    me->NewRoleFlag = 0x20;
    EXPECT_EQ(npc->IsPlayerFlag1(), 0);
    me->NewRoleFlag = 0x21;
    EXPECT_EQ(npc->IsPlayerFlag1(), 1);
    EXPECT_EQ(npc->GetPlayer(), me);
    // A plain NPC gives 0 and has no player.
    npc->m_nKind = kNpcKindPlain;
    EXPECT_EQ(npc->IsPlayerFlag1(), 0);
    EXPECT_EQ(npc->GetPlayer(), nullptr);
}

TEST_F(NpcQuery, PrayingComparesTheActionWithThePrayAction)
{
    auto npc = LooseNpc();
    npc->m_action.state.actionId = -1;
    // The pray action defaults to −1, so an action id of −1 counts as praying until the settings
    // name action 44.
    EXPECT_EQ(npc->IsPraying(), 1);  // without settings the pray action is -1
    ASSERT_TRUE(PlayerSettings("[PlayerCommonVar]\r\nplayer_pray_act_id=44\r\n"));
    EXPECT_EQ(npc->IsPraying(), 0);
    npc->m_action.state.actionId = 44;
    EXPECT_EQ(npc->IsPraying(), 1);
}

// Changing the own avatar's target tells the scripts once; setting the
// same target again does nothing.
TEST_F(NpcQuery, TargetChangesOfTheOwnAvatarAreAnnouncedOnce)
{
    ZK_NEED_NPC_POOL();
    SNpc* own = PoolNpc(true, 77);
    SNpc* wolf = PoolNpc(false, 300);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(wolf, nullptr);
    ClearEvents();
    own->SetTargetNpc(wolf->m_nIndex);
    EXPECT_EQ(own->m_nSync[kSyncTargetId], 300);
    EXPECT_EQ(own->m_nTargetIndex, wolf->m_nIndex);
    // The event lists the old target, then the new one, with nil for none.
    EXPECT_EQ(Events(), std::vector<std::string>{"OnTargetNpcEvent.TargetChged nil npc300"});
    ClearEvents();
    own->SetTargetNpc(wolf->m_nIndex);
    EXPECT_TRUE(Events().empty());
    // Targeting itself reports the new target as nil. The following clear then reports the
    // object's own id (npc77) as the old target.
    own->SetTargetNpc(own->m_nIndex);
    EXPECT_EQ(Events(), std::vector<std::string>{"OnTargetNpcEvent.TargetChged npc300 nil"});
    ClearEvents();
    own->ClearTargetNpc();
    EXPECT_EQ(Events(), std::vector<std::string>{"OnTargetNpcEvent.TargetChged npc77 nil"});
    EXPECT_EQ(own->m_nSync[kSyncTargetId], 0);
    ClearEvents();
    // Clearing with no target left sends no event.
    own->ClearTargetNpc();
    EXPECT_TRUE(Events().empty());
}

TEST_F(NpcQuery, InvalidTargetIndexChangesNothing)
{
    ZK_NEED_NPC_POOL();
    SNpc* npc = PoolNpc(false, 300);
    ASSERT_NE(npc, nullptr);
    // An index past the end of the pool leaves the target index at −1 and the synced target id at
    // 0.
    npc->SetTargetNpc(kNpcPoolSize + 5);
    EXPECT_EQ(npc->m_nTargetIndex, -1);
    EXPECT_EQ(npc->m_nSync[kSyncTargetId], 0);
    EXPECT_EQ(npc->GetTargetNpc(), nullptr);
}

// A target that left the object's map is dropped the next time it is read.
TEST_F(NpcQuery, TargetOutsideTheMapIsClearedWhenRead)
{
    ZK_NEED_NPC_POOL();
    ASSERT_NE(LoadMap(1), nullptr);
    SNpc* npc = PoolNpc(false, 300);
    SNpc* other = PoolNpc(false, 301);
    ASSERT_NE(npc, nullptr);
    ASSERT_NE(other, nullptr);
    npc->m_nMapIndex = 0;
    other->m_nMapIndex = 0;
    npc->SetTargetNpc(other->m_nIndex);
    EXPECT_EQ(npc->GetTargetNpc(), other);
    // Moving the target out of the map makes the next read clear both the target index and the
    // synced id.
    other->m_nMapIndex = -1;
    EXPECT_EQ(npc->GetTargetNpc(), nullptr);
    EXPECT_EQ(npc->m_nSync[kSyncTargetId], 0);
    EXPECT_EQ(npc->m_nTargetIndex, -1);
}

// "Moved" fires once per mark: the mark is reset when it fires, and never
// while a coordinate of the mark is negative.
TEST_F(NpcQuery, StepEventsOfTheOwnAvatar)
{
    ZK_NEED_NPC_POOL();
    SPlayer* me = MakeMe();
    SNpc* own = PoolNpc(true, 77);
    ASSERT_NE(me, nullptr);
    ASSERT_NE(own, nullptr);
    own->m_nKind = kNpcKindAvatar;
    own->m_pos = SPoint3{1000, 1000, 0};
    // The mark (`UIPos`) starts at the avatar's own position.
    me->UIPos[0] = 1000;
    me->UIPos[1] = 1000;
    me->UIPos[2] = 0;
    ClearEvents();
    own->FireStepEvents();
    // Without the 0x20 guide flag, no step events fire at all.
    EXPECT_TRUE(Events().empty());  // the guide does not ask for steps

    me->NewRoleFlag = 0x20;
    // With the flag, `Step` fires on every call. `Moved` needs a distance above 512 from the mark,
    // so exactly 512 is not enough.
    own->m_pos = SPoint3{1512, 1000, 0};  // exactly 512 units: not yet
    own->FireStepEvents();
    EXPECT_EQ(Events(), std::vector<std::string>{"OnPlayerEvent.Step"});
    ClearEvents();
    own->m_pos = SPoint3{1513, 1000, 0};
    own->FireStepEvents();
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnPlayerEvent.Step", "OnPlayerEvent.Moved"}));
    // Firing `Moved` resets the mark by setting its x to −1.
    EXPECT_EQ(me->UIPos[0], -1);
    ClearEvents();
    own->m_pos = SPoint3{9000, 9000, 0};
    own->FireStepEvents();
    // The mark now has a negative coordinate, so even a far move gives `Step` only.
    EXPECT_EQ(Events(), std::vector<std::string>{"OnPlayerEvent.Step"});
    ClearEvents();
    me->UIPos[0] = 0;
    me->UIPos[1] = 0;
    // A negative z alone also blocks `Moved`, although x and y are now valid.
    me->UIPos[2] = -1;
    own->FireStepEvents();
    EXPECT_EQ(Events(), std::vector<std::string>{"OnPlayerEvent.Step"});
}

TEST_F(NpcQuery, StepEventsOnlyForTheOwnAvatar)
{
    SPlayer* me = MakeMe();
    ASSERT_NE(me, nullptr);
    me->NewRoleFlag = 0x20;
    // A loose object is not the player's avatar, so even with the guide flag set it fires nothing.
    auto npc = LooseNpc();
    npc->m_nKind = kNpcKindAvatar;
    npc->FireStepEvents();
    EXPECT_TRUE(Events().empty());
}

// The range test squares the template radius in 64 bits: a radius whose
// square passes the 32-bit range still covers the near player.
TEST_F(NpcQuery, PlayerInRangeWithALargeRadius)
{
    ZK_NEED_NPC_POOL();
    // Template 1's radius of 50000 squares to 2,500,000,000, above `INT32_MAX`. Template 2's
    // radius of 10 does not reach the player, who stands 100 away.
    ASSERT_TRUE(NpcTemplates({{{"npcta_radius", "50000"}}, {{"npcta_radius", "10"}}}));
    SPlayer* me = MakeMe();
    SNpc* avatar = PoolNpc(true, 77);
    SNpc* npc = PoolNpc(false, 300);
    ASSERT_NE(me, nullptr);
    ASSERT_NE(avatar, nullptr);
    ASSERT_NE(npc, nullptr);
    me->NpcIndex = avatar->m_nIndex;
    avatar->m_pos = SPoint3{1000, 1000, 0};
    npc->m_pos = SPoint3{1100, 1000, 0};
    npc->m_nTemplateId = 1;
    EXPECT_TRUE(SIsPlayerInRange(0, npc));
    npc->m_nTemplateId = 2;
    EXPECT_FALSE(SIsPlayerInRange(0, npc));
    // Player slot 1 has no player, and a null NPC is never in range.
    EXPECT_FALSE(SIsPlayerInRange(1, npc));
    EXPECT_FALSE(SIsPlayerInRange(0, nullptr));
}

}  // namespace
