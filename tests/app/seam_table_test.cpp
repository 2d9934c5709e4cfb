// Every seam and hook the client wiring installs, checked from one table in
// the running client: after start-up and log-in each holds the product's
// implementation (no "none" answer where its module exists), and once the
// client has shut down and the wiring is undone none of them still points
// at the product. Each row also asks its seam a question after the
// shutdown, so that a seam left pointing at a destroyed module shows up as
// a use after free.
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/settings.h"
#include "config/cfg_list.h"
#include "config/item_starsoul_tables.h"
#include "config/logic_cfg.h"
#include "control/player_ctrl_factory.h"
#include "control/player_ctrl_mgr.h"
#include "control/player_ctrl_world.h"
#include "control/robot_mgr.h"
#include "core/client_modules.h"
#include "core/global_data.h"
#include "item/ib_shop.h"
#include "item/item_effect.h"
#include "item/item_mgr.h"
#include "item/item_pool.h"
#include "item/item_viewer.h"
#include "item/player_item_list.h"
#include "item/trade.h"
#include "login/login_mgr.h"
#include "login/login_scene_world.h"
#include "luaapi/client_all.h"
#include "map/instance_choice.h"
#include "map/map_cell.h"
#include "map/map_set.h"
#include "map/map_world.h"
#include "map/obstacle_files.h"
#include "player/achievement_title.h"
#include "player/constellation.h"
#include "player/feature_world.h"
#include "player/func_switch.h"
#include "player/house.h"
#include "player/player_set.h"
#include "player/player_task.h"
#include "player/player_world.h"
#include "player/shortcut_vip.h"
#include "player/signup.h"
#include "script/script_env.h"
#include "skill/missile/missle.h"
#include "skill/skill_ports.h"
#include "skill/talent_list.h"
#include "social/chat_mgr.h"
#include "social/friend_mgr.h"
#include "social/league_mgr.h"
#include "social/mail_mgr.h"
#include "social/marriage.h"
#include "social/society_utility.h"
#include "social/team_world.h"
#include "sys/clock.h"
#include "task/task_mgr.h"
#include "tests/app/wired_client.h"
#include "tests/core/game_peer.h"
#include "world/combat/combat.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_motion.h"
#include "world/obj/obj_set.h"
#include "world/ports.h"
#include "world/represent/represent_unit.h"
#include "world/world_seams.h"

namespace {

using zktest::GamePeer;

// One seam: whether the product's implementation is installed, and whether
// the seam is back to its answer without neighbours (asking it once).
struct SeamRow {
    std::string seam;
    std::function<bool()> product;
    std::function<bool()> removed;
};

template <class T>
T* Ptr(T* p)
{
    return p;
}
template <class T>
T* Ptr(T& r)
{
    return &r;
}

// A seam whose product is a class of its own. A getter answering a
// reference falls back to its "none" class, one answering a pointer to null.
template <class Product, class Get>
SeamRow Class(std::string seam, Get get)
{
    return {std::move(seam), [get] { return dynamic_cast<Product*>(Ptr(get())) != nullptr; },
            [get] {
                if constexpr (std::is_reference_v<decltype(get())>)
                    return dynamic_cast<Product*>(Ptr(get())) == nullptr;
                else
                    return get() == nullptr;
            }};
}

// A seam whose product is one known object or function; after the
// shutdown it holds another (null or its "none" object).
template <class Get, class Want>
SeamRow Same(std::string seam, Get get, Want want)
{
    return {std::move(seam), [get, want] { return get() == want(); }, [get, want] { return get() != want(); }};
}

// A hook whose product is a function of the wiring's own (not nameable
// here): set while installed, null after.
template <class Get>
SeamRow Set(std::string seam, Get get)
{
    return {std::move(seam), [get] { return get() != nullptr; }, [get] { return get() == nullptr; }};
}

std::vector<SeamRow> Seams()
{
    std::vector<SeamRow> rows = {
        // The world objects' answers to the maps, the player, its features
        // and the player control.
        Class<SWorldCellObjects>("SSetMapCellObjects", []() -> IMapCellObjects& { return SGetMapCellObjects(); }),
        Class<SWorldMapNpcs>("SSetMapNpcs", []() -> IMapNpcs& { return SGetMapNpcs(); }),
        Same("SSetMapGroundObjs", [] { return &SGetMapGroundObjs(); }, [] { return &SGetObjPlacement(); }),
        Same("SSetMapMissles", [] { return &SGetMapMissles(); }, [] { return &SGetMisslePlacement(); }),
        Class<SWorldMapSetNpcs>("SSetMapSetWorld", SGetMapSetWorld),
        Class<SWorldMapEnter>("SSetMapEnterWorld", SGetMapEnterWorld),
        Class<SWorldPlayerNpcs>("SSetPlayerWorld", SGetPlayerWorld),
        Class<SWorldFeatureNpcs>("SSetPlayerFeatureWorld",
                                 []() -> IPlayerFeatureWorld& { return SPlayerFeatureWorld(); }),
        Class<SWorldHouseNpcs>("SSetHouseWorld", SGetHouseWorld),
        Class<SWorldLifePlantNpcs>("SSetLifePlantWorld", SGetLifePlantWorld),
        Class<SWorldCtrlNpcs>("SSetPlayerCtrlWorld", []() -> IPlayerCtrlWorld& { return SGetPlayerCtrlWorld(); }),
        // The instance choice and the player's feature hosts.
        Class<SMapInstanceWorld>("SSetInstanceWorld", []() -> IInstanceWorld& { return SInstanceWorld(); }),
        Class<SWorldVipServices>("SSetVipServicesHost", SGetVipServicesHost),
        Class<SWorldConstellationHost>("SSetConstellationHost", SGetConstellationHost),
        Class<SWorldSignupHost>("SSetSignupHost", SGetSignupHost),
        Class<SWorldTitleWearer>("SSetTitleWearer", SGetTitleWearer),
        Set("SSetFuncSwitchFlags", SGetFuncSwitchFlags),
        // The player control's map host is the player control module.
        Class<SClientPlayerCtrMgr>("SSetMapControlHost", SGetMapControlHost),
        Same("SSetCtrlGmToolsSource", SGetCtrlGmToolsSource, [] { return &SGetGmTools; }),
        Same("SSetRobotCtrl", [] { return &SGetRobotCtrl(); }, SPlayerCtrlRobotCtrl),
        Same("SSetLoadTimeoutSource", SGetLoadTimeoutSource, [] { return &SGetLoadTimeoutMs; }),
        // The maps, the skills, the items and the combat.
        Same("SSetObstacleTables", SGetObstacleTables, SNpcObstacleTables),
        Same("SSetSkillsPort", SGetSkillsPort, SSkillTemplatePort),
        Same("SSetSkillTalentsPort", SGetSkillTalentsPort, STalentSkillPort),
        Same("SSetTalentsPort", SGetTalentsPort, STalentWorldPort),
        Same("SSetCasterPort", SGetCasterPort, SPlayerCasterPort),
        Same("SSetSkillLeaguePort", SGetSkillLeaguePort, SLeagueSkillPort),
        Same("SSetSkillAppsPort", SGetSkillAppsPort, STaskSkillAppsPort),
        Same("SSetSkillChatPort", SGetSkillChatPort, SChatSkillPort),
        Set("SSetMissleHitPlayer", SGetMissleHitPlayer),
        Same("SSetHitCountLimitSource", SGetHitCountLimitSource, [] { return &SLocalHitCountLimit; }),
        Same("SSetPreviewItemsPort", SGetPreviewItemsPort, SItemPreviewItemsPort),
        {"SSetMapItems", [] { return &SGetMapItems() == SItemMgrMapItems(); },
         [] {
             return &SGetMapItems() != SItemMgrMapItems() && SGetMapItems().GetDisplyItem(1, 2, 0, 1) == nullptr;
         }},
        Same("SSetItemModelHook", SGetItemModelHook, [] { return &SRecreateGlobalItemRp; }),
        Same("SSetItemListPort", SGetItemListPort, SGetTradeItemListPort),
        Same("SSetItemsPort", SGetItemsPort, SItemViewerWorldPort),
        Same("SSetRideItemsPort", SGetRideItemsPort, SItemListRidePort),
        Same("SSetItemBoxPort", SGetItemBoxPort, SItemListBoxPort),
        // The movies answer the world objects and the maps with one object.
        {"SInstallMoviePorts",
         [] {
             return SGetMoviesPort() != nullptr && dynamic_cast<IMapMovies*>(SGetMoviesPort()) == &SGetMapMovies();
         },
         [] { return SGetMoviesPort() == nullptr && !SGetMapMovies().IsMoviePlaying(); }},
        // The social modules' links and the team's world.
        Set("SSetFriendFactsLookup", SGetFriendFactsLookup),
        Same("SSetChatWorld", [] { return &SGetChatWorld(); }, SClientChatWorld),
        Set("SSetChatSocialHooks", [] { return SGetChatSocialHooks().touchContact; }),
        Same("SSetMarriageStage", [] { return &SGetMarriageStage(); }, SClientMarriageStage),
        Set("SSetMailContactSink", SGetMailContactSink),
        Set("SSetFriendMgrHooks", [] { return SGetFriendMgrHooks().friendNotice; }),
        {"SInstallTeamWorld",
         [] {
             return SGetTeamWorld() != nullptr && dynamic_cast<IWorldSocialPort*>(SGetTeamWorld()) == SGetSocialPort();
         },
         [] { return SGetTeamWorld() == nullptr && SGetSocialPort() == nullptr; }},
        Same("SClientSocietyUtiliyMgr::SetHostSource", SClientSocietyUtiliyMgr::GetHostSource,
             [] { return &SGetSvrHost; }),
        // The layers below: the core, the Lua API, the tables, the log.
        Same("SSetClientCoreHooks", [] { return SGetClientCoreHooks().openLuaApi; }, [] { return &client_all_open; }),
        Same("SSetLuaApiHost", [] { return SGetLuaApiHost().getCfg; }, [] { return &SGetCfgByName; }),
        Same("SSetStarSoulScriptEnvSource", SGetStarSoulScriptEnvSource, [] { return &SGetScriptEnv; }),
        Set("SSetLogicCfgLog", SGetLogicCfgLog),
        Same("SSetLoginHostHooks", [] { return SGetLoginHostHooks().svrAd; }, [] { return &SGetAdvertFlag; }),
        Set("SSetLoginHostHooks showLoadEffect", [] { return SGetLoginHostHooks().showLoadEffect; }),
        Set("SSetLoginHostHooks setStopLoadTime", [] { return SGetLoginHostHooks().setStopLoadTime; }),
        Set("SSetLoginHostHooks stopLoad", [] { return SGetLoginHostHooks().stopLoad; }),
        Set("SInstallLoginSceneWorld", SGetLoginSceneWorld),
        Same("SSetGlobalDataHooks",
             [] { return SGetGlobalDataHooks().createPool[static_cast<int32_t>(ELogicPool::Items)]; },
             [] { return &SCreateItemPool; }),
        Same("SSetClientInterfaceHooks", [] { return SGetClientInterfaceHooks().createPlayerPool; },
             [] { return &SCreatePlayerPool; }),
        // The modules that put themselves in while they live.
        Class<SClientIBShop>("SSetCashShopPort", SGetCashShopPort),
        Set("SSetTasksPort", SGetTasksPort),
        Set("SSetTaskMgrLink", SGetTaskMgrLink),
    };
    for (int32_t slot = 0; slot < kClientModuleCount; ++slot) {
        const SClientModuleInfo& info = kClientModuleTable[slot];
        rows.push_back(Set(std::string("SSetClientModuleFactory ") + info.className,
                           [slot] { return SGetClientModuleFactories().make[slot]; }));
    }
    return rows;
}

class SeamTable : public zktest::WiredClient {
protected:
    // Starts the client with `uiScript` (after kKeepFirstRole) and logs in
    // until the avatar of the scripted server's role "Hero" is in the game.
    void EnterTheGame(GamePeer& server, const std::string& uiScript)
    {
        PrepareGameFolder();
        StartClient((std::string(zktest::kKeepFirstRole) + uiScript).c_str());
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(EnterWithAvatar(server.port())) << server.Record();
    }
};

TEST_F(SeamTable, EverySeamHoldsTheProductWhileTheClientRunsAndNoneAfterShutdown)
{
    GamePeer server(zktest::EnterWithAvatarScenario(R"({"wait_close": true})"));
    ASSERT_TRUE(server.ok()) << server.error();
    EnterTheGame(server, "");
    if (HasFatalFailure())
        return;

    const std::vector<SeamRow> rows = Seams();
    for (const SeamRow& row : rows)
        EXPECT_TRUE(row.product()) << row.seam << " does not hold the product's implementation";

    m_iface->Shutdown();
    m_iface->Release();
    m_iface = nullptr;
    SRemoveClientWiring();

    for (const SeamRow& row : rows)
        EXPECT_TRUE(row.removed()) << row.seam << " still installed after shutdown";
    // Asked after shutdown, the seams give the answers without neighbours.
    EXPECT_FALSE(SInstanceWorld().IsTeamCaptain());
    EXPECT_EQ(0, SInstanceWorld().GetFreeBagSlots());
    EXPECT_FALSE(SPlayerFeatureWorld().HasAvatar());
    EXPECT_FALSE(SGetMapCellObjects().IsNpcValid(0));
    EXPECT_EQ(-1, SGetPlayerCtrlWorld().AvatarNpcIndex());
}

// The login module's hold on the loading screen reaches the running
// player control: a server switch's blur and deadline, which the slow step
// keeps until the deadline has passed by 200 ms, and a failed login's stop,
// which ends the panel and the blur once for the control's own flags too.
TEST_F(SeamTable, LoginLoadingScreenHooksReachThePlayerControl)
{
    GamePeer server(zktest::EnterWithAvatarScenario(R"({"wait_close": true})"));
    ASSERT_TRUE(server.ok()) << server.error();
    EnterTheGame(server, "OnPlayerEvent = OnPlayerEvent or {} stops = 0 "
                         "OnPlayerEvent.StopLoad = function() stops = stops + 1 end");
    if (HasFatalFailure())
        return;
    SClientPlayerCtrMgr* control = SGetPlayerCtrMgr();
    ASSERT_NE(nullptr, control);
    control->StopLoad(&control->loadFlags);
    control->stopLoadTime = 0;
    ASSERT_TRUE(m_env->DoString("stops = 0"));
    const SLoginHostHooks& login = SGetLoginHostHooks();
    ASSERT_NE(nullptr, login.showLoadEffect);
    ASSERT_NE(nullptr, login.setStopLoadTime);
    ASSERT_NE(nullptr, login.stopLoad);

    constexpr uint32_t kBlur = 0x01, kPanel = 0x80;
    login.showLoadEffect();
    EXPECT_EQ(kBlur, control->loadFlags & kBlur);
    const uint32_t deadline = plat::TickCount() + SClientLoginMgr::kSwitchLoadMs;
    login.setStopLoadTime(deadline);
    EXPECT_EQ(deadline, control->stopLoadTime);
    control->DelayedStep();
    EXPECT_EQ(kBlur, control->loadFlags & kBlur) << "the loading screen ended before its deadline";
    control->stopLoadTime = plat::TickCount() - 201;
    control->DelayedStep();
    EXPECT_EQ(0u, control->loadFlags & kBlur);
    EXPECT_EQ(0u, control->stopLoadTime);

    // A failed login while the panel and the blur are up.
    control->StartLoad(kBlur);
    control->loadFlags |= kPanel;
    login.stopLoad(SClientLoginMgr::kFailedLoginStopFlags);
    EXPECT_EQ(0u, control->loadFlags & (kBlur | kPanel));
    EXPECT_EQ("1", Eval("return tostring(stops)"));
    // The slow step finds nothing left to stop; the next switch shows the
    // blur again.
    control->stopLoadTime = plat::TickCount() - 201;
    control->DelayedStep();
    EXPECT_EQ("1", Eval("return tostring(stops)"));
    login.showLoadEffect();
    EXPECT_EQ(kBlur, control->loadFlags & kBlur);
}

} // namespace
