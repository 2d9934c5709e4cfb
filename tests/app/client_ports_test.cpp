// The client's wiring gives the skill module, the maps, the items and the
// combat feedback the answers of the modules that own them.
#include <gtest/gtest.h>

#include "app/client_wiring.h"
#include "item/item_mgr.h"
#include "item/player_item_list.h"
#include "map/map_world.h"
#include "map/obstacle_files.h"
#include "player/player_set.h"
#include "skill/skill_ports.h"
#include "social/chat_mgr.h"
#include "social/league_mgr.h"
#include "task/task_mgr.h"
#include "world/npc/npc_motion.h"
#include "world/ports.h"

namespace {

TEST(ClientPorts, OwningModulesAnswerAfterTheWiring)
{
    SSetCasterPort(nullptr);
    SSetSkillLeaguePort(nullptr);
    SSetSkillAppsPort(nullptr);
    SSetSkillChatPort(nullptr);
    SSetObstacleTables(nullptr);
    SSetMapItems(nullptr);
    SInstallClientWiring(SLaunchParams{});
    EXPECT_EQ(SGetCasterPort(), SPlayerCasterPort());
    EXPECT_EQ(SGetSkillLeaguePort(), SLeagueSkillPort());
    EXPECT_EQ(SGetSkillAppsPort(), STaskSkillAppsPort());
    EXPECT_EQ(SGetSkillChatPort(), SChatSkillPort());
    EXPECT_EQ(SGetObstacleTables(), SNpcObstacleTables());
    EXPECT_EQ(&SGetMapItems(), SItemMgrMapItems());
}

// Without their modules the ports answer what a missing neighbour means:
// no league, no player to read, no display item.
TEST(ClientPorts, WithoutTheirModulesThePortsAnswerNone)
{
    SInstallClientWiring(SLaunchParams{});
    int32_t value = 5, a = 0, b = 0;
    EXPECT_FALSE(SGetSkillLeaguePort()->HasLeague());
    EXPECT_FALSE(SGetSkillLeaguePort()->GetRecord(&value, &a, &b));
    EXPECT_EQ(SGetSkillLeaguePort()->GetCurContribute(), 0);
    EXPECT_FALSE(SGetCasterPort()->GetWeaponType(0, &value));
    EXPECT_EQ(SGetMapItems().GetDisplyItem(1, 1, 0, 1), nullptr);
    EXPECT_FALSE(SLocalHitCountLimit(&value));
    // Nothing to send through and no reminders to take back: no effect.
    SGetSkillChatPort()->ReqChatInRoom("line", 1);
    SGetSkillAppsPort()->RmvApp(3);
    EXPECT_EQ(value, 5);
}

} // namespace
