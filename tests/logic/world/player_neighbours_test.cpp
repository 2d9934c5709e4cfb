// What the local player's messages and ports do to the real modules around
// it: the player set's leave-map and dialogue messages on the NPC set, the
// league, the NPC tables of the obstacle loader and the hit counter.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/motion_table.h"
#include "config/npc_tables.h"
#include "config/string_tables.h"
#include "map/obstacle_files.h"
#include "player/player.h"
#include "player/player_set.h"
#include "skill/skill_ports.h"
#include "social/league_mgr.h"
#include "social/league_obj.h"
#include "tests/logic/world/world_fixture.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_motion.h"
#include "world/npc/npc_set.h"

namespace {

using worldtest::WorldTest;

class PlayerNeighbours : public WorldTest {
protected:
    // The local player with its avatar (id 500) and two other objects in
    // view (501, 502).
    void Populate()
    {
        me = MakeMe();
        ASSERT_NE(me, nullptr);
        avatar = Enter(PoolNpc(true, 500));
        ASSERT_NE(avatar, nullptr);
        avatar->m_nKind = kNpcKindAvatar;
        avatar->m_nPlayerSlot = 0;
        me->NpcIndex = avatar->m_nIndex;
        for (uint32_t id : {501u, 502u})
            ASSERT_NE(Enter(PoolNpc(false, id)), nullptr);
    }
    SNpc* Enter(SNpc* npc)
    {
        if (npc != nullptr)
            npcs->m_ids[npc->m_nId] = npc->m_nIndex;
        return npc;
    }
    std::vector<uint32_t> IdsInView() const
    {
        std::vector<uint32_t> ids;
        for (const auto& [id, index] : npcs->m_ids)
            ids.push_back(id);
        return ids;
    }
    int Send(const std::vector<uint8_t>& msg)
    {
        IClientLogicModule* set = core->GetModules().GetModule(EClientModule::PlayerSet);
        return set != nullptr ? set->OnMessage(msg.data(), static_cast<uint32_t>(msg.size())) : -1;
    }

    SPlayer* me = nullptr;
    SNpc* avatar = nullptr;
};

TEST_F(PlayerNeighbours, LeavingTheMapKeepsOnlyTheOwnAvatar)
{
    ZK_NEED_NPC_POOL();
    Populate();
    ASSERT_EQ(IdsInView(), (std::vector<uint32_t>{500, 501, 502}));
    EXPECT_EQ(Send({13}), 1);
    EXPECT_EQ(IdsInView(), std::vector<uint32_t>{500});
    EXPECT_EQ(SGetNpc(me->NpcIndex), avatar);
}

// The dialogue message names the NPC by id: a known one stops the walking
// avatar and becomes the last dialogue partner; an unknown id, a short
// message or a player without avatar change nothing.
TEST_F(PlayerNeighbours, DialogueBeginsWithAKnownNpc)
{
    ZK_NEED_NPC_POOL();
    Populate();
    const int32_t partner = npcs->m_ids.at(501);
    struct Case {
        const char* name;
        std::vector<uint8_t> msg;
        bool withAvatar;
        int32_t wantId;
        int32_t wantIndex;
    };
    const Case cases[] = {
        {"unknown id", {22, 0xE7, 3, 0, 0}, true, 0, -1},
        {"short", {22, 0xF5, 1, 0}, true, 0, -1},
        {"no avatar", {22, 0xF5, 1, 0, 0}, false, 0, -1},
        {"known id", {22, 0xF5, 1, 0, 0}, true, 501, partner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        me->LastDialogNpc = SPlayerDialogNpc{};
        me->NpcIndex = c.withAvatar ? avatar->m_nIndex : -1;
        EXPECT_EQ(Send(c.msg), 1);
        EXPECT_EQ(me->LastDialogNpc.id, c.wantId);
        EXPECT_EQ(me->LastDialogNpc.index, c.wantIndex);
    }
}

// The league as learning reads it: nothing without membership; in a league
// its resources, gold and level make the record, its skill pairs the
// prayer, and the skill list's league mode sees the series limit.
TEST_F(PlayerNeighbours, LeagueAnswersFromThePlayersLeague)
{
    ZK_NEED_NPC_POOL();
    SLeagueMgr leagues;
    Populate();
    me->GetLeague().Init(0);
    ISkillLeaguePort* port = SLeagueSkillPort();
    int32_t res = -1, funds = -1, limit = -1;
    EXPECT_FALSE(port->HasLeague());
    EXPECT_FALSE(port->GetRecord(&res, &funds, &limit));
    EXPECT_EQ(port->GetLeagueSkillLv(7), -1);
    EXPECT_FALSE(port->IsSkillCanPray(9));

    me->GetLeague().SetInLeague(1);
    SLeagueObj& league = leagues.GetLeagueObj();
    league.SetAttr(kLgAttrResource, 40);
    league.SetAttr(kLgAttrGold, 900);
    league.SetAttr(kLgAttrLevel, 3);
    // Sub-id 10: the skill pairs, group 2 holding skill 9.
    const uint8_t pairs[] = {134, 10, 10, 0, 0, 0, 1, 0, 1, 0, 0, 0, 2, 0, 9, 0};
    league.OnMsgSkillPairs(pairs, sizeof pairs);
    EXPECT_TRUE(port->HasLeague());
    ASSERT_TRUE(port->GetRecord(&res, &funds, &limit));
    EXPECT_EQ(res, 40);
    EXPECT_EQ(funds, 900);
    EXPECT_EQ(limit, 3);
    EXPECT_TRUE(port->IsSkillCanPray(9));
    EXPECT_FALSE(port->IsSkillCanPray(2));

    SSetSkillLeaguePort(port);
    avatar->m_skills.OpenLearnPraySetting(1);
    EXPECT_EQ(avatar->m_skills.GetCurPraySkillSeriresMxCnt(0), 3);
    SSetSkillLeaguePort(nullptr);
}

// The obstacle loader's tables: the figure table's names, the action names
// and the motion table's navigation handles of figure row + 1.
TEST_F(PlayerNeighbours, ObstacleTablesAreTheNpcTables)
{
    IObstacleTables* obstacles = SNpcObstacleTables();
    // No motion table: nowhere to keep values, so nothing is to be read.
    EXPECT_TRUE(obstacles->IsObstacleLoaded());
    EXPECT_EQ(obstacles->MotionRowCount(), 0);

    ASSERT_TRUE(NpcFigures({{{"npc_figure_res", "hero"}}, {{"npc_figure_res", "wolf"}}}));
    std::string names = "aniname\r\n0\r\n";
    for (int32_t a = 0; a < kNpcActionCount; ++a)
        names += "act" + std::to_string(a) + "\r\n";
    const std::string groups = "action_group_name\r\n0\r\nunarmed\r\n";
    auto* ani = static_cast<SNpcAniCfgSet*>(gNpcAniCfgCreator.Create());
    ASSERT_TRUE(tables.Install(SCfgSlotOf(kNpcAniCfgName), ani));
    ASSERT_TRUE(ani->ParseTexts(names.data(), names.size(), groups.data(), groups.size()));
    auto* motions = static_cast<SNpcMotionSet*>(gNpcMotionSetCreator.Create());
    motions->Table().Reset(2);
    ASSERT_TRUE(tables.Install(SCfgSlotOf(kNpcMotionName), motions));

    EXPECT_FALSE(obstacles->IsObstacleLoaded());
    EXPECT_EQ(obstacles->FigureCount(), 2);
    EXPECT_EQ(obstacles->MotionRowCount(), 2);
    EXPECT_STREQ(obstacles->FigureRes(1), "wolf");
    EXPECT_STREQ(obstacles->AnimationName(7), "act7");
    obstacles->SetObstacle(1, 7, 4242);
    obstacles->SetObstacle(2, 7, 1);  // past the table: kept nowhere
    EXPECT_EQ(motions->Table().GetNavHandle(2, 7), 4242);
    EXPECT_EQ(motions->Table().GetNavHandle(1, 7), -1);
    obstacles->SetObstacleLoaded();
    EXPECT_TRUE(obstacles->IsObstacleLoaded());
    // A new parse of the table clears the mark with the handles.
    motions->Table().Reset(2);
    EXPECT_FALSE(obstacles->IsObstacleLoaded());
}

TEST_F(PlayerNeighbours, HitCountBoundNeedsTheLocalPlayer)
{
    int32_t limit = 0;
    EXPECT_FALSE(SLocalHitCountLimit(&limit));
    MakeMe();
    ASSERT_TRUE(SLocalHitCountLimit(&limit));
    EXPECT_GT(limit, 1);
}

// The player's tick names the area the avatar walked into when its
// kind changed: string 96 around the name of kinds 0 to 2 (strings 93 to
// 95; another kind has an empty name). Without an avatar nothing is shown.
TEST_F(PlayerNeighbours, EnteringAnAreaOfAnotherKindNamesIt)
{
    ZK_NEED_NPC_POOL();
    Populate();
    SMap* map = LoadMap(1);
    ASSERT_NE(map, nullptr);
    avatar->m_nMapIndex = map->SlotIndex;
    std::vector<worldtest::Named> strings(96);
    strings[92]["STRING"] = "Town";
    strings[93]["STRING"] = "Wilds";
    strings[94]["STRING"] = "Arena";
    strings[95]["STRING"] = "Now in %s";
    ASSERT_TRUE(tables.InstallTab(SCfgSlotOf(kStringResName), gStringResCreator, strings));
    struct StringHook {
        StringHook()
        {
            SClientCoreHooks hooks = saved;
            hooks.stringResText = [](int32_t id) { return SGetStringResText(id, SGetStringResTable()); };
            SSetClientCoreHooks(hooks);
        }
        ~StringHook() { SSetClientCoreHooks(saved); }
        const SClientCoreHooks saved = SGetClientCoreHooks();
    } stringHook;
    mapobj::TableScope areas;
    ASSERT_TRUE(areas.Area(1, {{{"map_area_type", "1"}, {"map_area_left", "0"}, {"map_area_top", "0"},
                                {"map_area_width", "100"}, {"map_area_hight", "100"}},
                               {{"map_area_type", "7"}, {"map_area_left", "200"}, {"map_area_top", "0"},
                                {"map_area_width", "100"}, {"map_area_hight", "100"}}}));

    const struct {
        int32_t x;
        bool withAvatar;
        const char* notice;
    } steps[] = {
        {500, true, nullptr},       // kind 0, as before
        {50, true, "Now in Wilds"},
        {60, true, nullptr},        // the same kind
        {250, true, "Now in "},
        {500, true, "Now in Town"},
        {50, false, nullptr},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.x);
        avatar->m_pos = SPoint3{step.x, 50, 0};
        me->NpcIndex = step.withAvatar ? avatar->m_nIndex : -1;
        ClearEvents();
        me->Tick();
        std::vector<std::string> notices;
        for (const std::string& e : Events())
            if (e.rfind("OnPlayerEvent.RuntimeMessage", 0) == 0)
                notices.push_back(e);
        EXPECT_EQ(notices, step.notice != nullptr
                               ? std::vector<std::string>{std::string("OnPlayerEvent.RuntimeMessage ") + step.notice +
                                                          " 2000 0"}
                               : std::vector<std::string>{});
    }
}

} // namespace
