#include "app/client_wiring.h"

#include "app/application.h"
#include "app/settings.h"
#include "config/cfg_list.h"
#include "config/cfg_startup.h"
#include "config/item_starsoul_tables.h"
#include "config/res_bundle.h"
#include "config/string_tables.h"
#include "config/style_tables.h"
#include "config/text_filter.h"
#include "control/player_ctrl_factory.h"
#include "control/player_ctrl_mgr.h"
#include "control/robot_mgr.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/global_data.h"
#include "item/item.h"
#include "item/ib_shop.h"
#include "social/mail_mgr.h"
#include "item/item_effect.h"
#include "item/item_mgr.h"
#include "item/item_viewer.h"
#include "item/player_item_list.h"
#include "item/item_pool.h"
#include "login/login_env.h"
#include "login/login_mgr.h"
#include "login/login_scene_world.h"
#include "luaapi/client_all.h"
#include "script/script_env.h"
#include "player/func_switch.h"
#include "player/player_set.h"
#include "map/map.h"
#include "map/map_cell.h"
#include "map/map_geometry.h"
#include "map/map_set.h"
#include "map/map_world.h"
#include "map/obstacle_files.h"
#include "skill/missile/missle.h"
#include "world/combat/combat.h"
#include "skill/skill_mgr.h"
#include "skill/skill_ports.h"
#include "skill/talent_list.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_motion.h"
#include "world/ports.h"
#include "item/power.h"
#include "item/power_mgr.h"
#include "item/trade.h"
#include "world/npc/npc_set.h"
#include "world/obj/obj_set.h"
#include "world/represent/represent_unit.h"
#include "world/scene/scene_env.h"
#include "skill/skill.h"
#include "social/view_utility.h"
#include "social/verify_mgr.h"
#include "social/chat_mgr.h"
#include "social/marriage.h"
#include "social/auction_mgr.h"
#include "social/gm_mgr.h"
#include "social/friend_mgr.h"
#include "social/league_mgr.h"
#include "social/team_mgr.h"
#include "social/social_links.h"
#include "task/constellation_mgr.h"
#include "task/dialogue.h"
#include "task/fight_mgr.h"
#include "task/first_gift.h"
#include "task/quiz.h"
#include "task/signup_mgr.h"
#include "task/task_mgr.h"
#include "task/battle_race.h"
#include "task/ranking.h"
#include "world/status/status.h"
#include "world/pet/ride.h"
#include "world/pet/creature.h"
#include "world/world_seams.h"
#include "movie/preload_mgr.h"
#include "movie/movie_scene_mgr.h"
#include "movie/movie_scene_ports.h"
#include "social/society_utility.h"

#include "pak/data_fault.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

std::atomic<int32_t> g_tinyMode{0};

// The configuration manager's " Cfg Load Failed" lines, the login module's
// lines and the core's lost connections go to the game log, through the
// application's lock (the logic may run on its own thread).
void CfgLogLine(const char* line)
{
    if (auto* app = dynamic_cast<SWinApplication*>(SGetCurrentApp()))
        app->WriteGameLog(std::string(line) + "\n");
}

// A fault in the game's data (a pack, the pack list, a table, an INI file,
// a bundle), named by the reader that found it: on standard error, where
// whoever started the client sees it, and in the game log, which goes with
// an error report.
void DataFaultLine(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
    if (auto* app = dynamic_cast<SWinApplication*>(SGetCurrentApp()))
        app->WriteGameLog(std::string(line) + "\n");
}

// A script error: the UI's scripts run in the client's Lua state, so an
// error of an event function or of a UI script file goes to the game log
// beside the UI's own errors (and to the script log through the printer).
void ScriptErrorLine(const char* text)
{
    if (auto* app = dynamic_cast<SWinApplication*>(SGetCurrentApp()))
        app->WriteScriptError(text);
}

// The login module's hold on the player control's loading screen.
void ShowSwitchLoadEffect()
{
    if (SClientPlayerCtrMgr* control = SGetPlayerCtrMgr())
        control->ShowLoadEffect();
}

void SetSwitchStopLoadTime(uint32_t tick)
{
    if (SClientPlayerCtrMgr* control = SGetPlayerCtrMgr())
        control->stopLoadTime = tick;
}

// The parts ended here are ended for the control too: its flags then no
// longer claim a blur or a panel that is gone, so the next loading screen
// shows again and the slow step's stop does not raise StopLoad twice.
void StopLoginLoad(uint32_t flags)
{
    SClientPlayerCtrMgr* control = SGetPlayerCtrMgr();
    if (control == nullptr)
        return;
    uint32_t left = flags;
    control->StopLoad(&left);
    control->loadFlags &= ~(flags & ~left);
}

const char* ToolText(int32_t kind, int32_t id, int32_t index)
{
    auto* table = dynamic_cast<SToolTxt*>(SGetFixedCfg(SCfgSlotOf(kScriptResName)));
    return table != nullptr ? table->GetText(kind, id, index) : nullptr;
}

int32_t FilterText(char* text, char fill) { return SFilterText(text, SGetTextFilter(), fill) & 1; }

const char* StringResText(int32_t id) { return SGetStringResText(id, SGetStringResTable()); }

// The function switches' flags: 16 to 35 are the task module's
// verification switches, 36 the quest guide's permission.
class SGuideFuncSwitch final : public IFuncSwitchFlags {
public:
    void SetFuncFlag(int32_t flag, int32_t enable) override
    {
        if (STaskMgr* tasks = SGetTaskMgr())
            tasks->SetVerifySwitch(flag, enable);
    }
    void SetGuideAllowed(int32_t enable) override
    {
        if (SClientRobotMgr* robot = SGetRobotMgr())
            robot->SetGuideAllowed(enable);
    }
};

SGuideFuncSwitch g_guideFuncSwitch;

// One installer per module, each with its remover: the joins of a module
// read together. SInstallClientWiring calls them in the order the start-up
// needs (the world's seams before the skill, item, movie and social ports
// that build on them), and SRemoveClientWiring undoes them last first.

// The login: the start mode, the configuration log, the loading screen's
// hooks into the player control, the login module and its scene.
void InstallLoginWiring(const SLaunchParams& params)
{
    g_tinyMode = params.startMode != kStartNormal ? 1 : 0;
    SSetLoginStartMode(params.startMode);

    SSetLogicCfgLog(CfgLogLine);

    SLoginHostHooks login;
    login.svrAd = SGetAdvertFlag;
    login.gameLog = CfgLogLine;
    login.showLoadEffect = ShowSwitchLoadEffect;
    login.setStopLoadTime = SetSwitchStopLoadTime;
    login.stopLoad = StopLoginLoad;
    SSetLoginHostHooks(login);
    SSetClientModuleFactory(EClientModule::LoginMgr, SMakeClientLoginMgr);
    // The login scene's background movie and role models: the movie module,
    // the world objects' representation and tables, the graphics object.
    SInstallLoginSceneWorld();
}

void RemoveLoginWiring()
{
    SRemoveLoginSceneWorld();
    SSetLoginHostHooks({});
    SSetLogicCfgLog(nullptr);
    SSetLoginStartMode(kStartNormal);
    g_tinyMode = 0;
}

// The Lua API and the client core's upward hooks.
void InstallCoreHooks()
{
    SLuaApiHost host;
    SFillLuaApiHostFromCore(&host);
    host.isTiny = []() -> int32_t { return g_tinyMode.load(); };
    host.getCfg = SGetCfgByName;
    host.toolText = ToolText;
    host.filterText = FilterText;
    SSetLuaApiHost(host);
    // The star-soul search answers into the core's script environment.
    SSetStarSoulScriptEnvSource(SGetScriptEnv);

    SClientCoreHooks core = SGetClientCoreHooks();
    core.openLuaApi = client_all_open;
    core.findUiBundledScript = SFindUiBundledScript;
    core.initCfgList = SInitClientCfgList;
    core.releaseCfgList = SReleaseClientCfgList;
    core.stringResText = StringResText;
    core.serverTime = SPlayerSetServerTime;
    // The graphics library reports the nodes of the units' models through
    // it; the core hands it over at start-up and takes it back at the end.
    core.representCallback = SOnUnitNodeEvent;
    core.releaseRepresent = SClearUnitRegistry;
    core.gameLog = CfgLogLine;
    SSetClientCoreHooks(core);
}

void RemoveCoreHooks()
{
    SSetClientCoreHooks({});
    SSetStarSoulScriptEnvSource(nullptr);
    SSetLuaApiHost({});
}

// The player set: its module and the record type of its pool.
void InstallPlayerWiring(SGlobalDataHooks& data)
{
    SSetClientModuleFactory(EClientModule::PlayerSet, SMakePlayerSet);
    data.createPool[static_cast<int32_t>(ELogicPool::Players)] = SCreatePlayerPoolOfPlayers;
}

// The map set (message 139; the player set's map entry switches it), its
// pools, the obstacle tables the first switch reads, the load's time-out
// and the geometry cache.
void InstallMapWiring(SGlobalDataHooks& data)
{
    SSetClientModuleFactory(EClientModule::MapSet, SMakeMapSet);
    // The first map switch fills the NPC motion table from the obstacle files.
    SSetObstacleTables(SNpcObstacleTables());
    // The map load's time-out comes from the start-up settings.
    SSetLoadTimeoutSource(SGetLoadTimeoutMs);
    data.createPool[static_cast<int32_t>(ELogicPool::MapCells)] = SCreateMapCellPool;
    data.createPool[static_cast<int32_t>(ELogicPool::Maps)] = SCreateMapPool;
    data.createGeometryCache = SResetGeometryCache;
}

void RemoveMapWiring()
{
    SSetLoadTimeoutSource(nullptr);
    SSetObstacleTables(nullptr);
}

// The player control, which is also the map set's control host for as long
// as it lives; its GM tools; the automatic quest guide, which hears map
// changes (through the world objects' map entry) and function switch 36.
void InstallControlWiring()
{
    SSetClientModuleFactory(EClientModule::PlayerCtrMgr, []() -> std::unique_ptr<IClientLogicModule> {
        std::unique_ptr<IClientLogicModule> module = SMakePlayerCtrMgr();
        SSetMapControlHost(SAsMapControlHost(module.get()));
        return module;
    });
    // The GM tools of the player control follow gamesettings.ini.
    SSetCtrlGmToolsSource(SGetGmTools);
    SSetClientModuleFactory(EClientModule::RobotMgr, SMakeRobotMgr);
    SSetRobotCtrl(SPlayerCtrlRobotCtrl());
    SSetFuncSwitchFlags(&g_guideFuncSwitch);
}

void RemoveControlWiring()
{
    SSetFuncSwitchFlags(nullptr);
    SSetRobotCtrl(nullptr);
    SSetCtrlGmToolsSource(nullptr);
}

// The world objects: their seams, the NPC set, the ground objects, the
// statuses, the mounts' and the pets' pools and modules.
void InstallWorldWiring(SGlobalDataHooks& data)
{
    // The world objects answer what the maps, the player, its features and
    // the player control ask of the NPCs and the own avatar.
    SInstallWorldSeams();
    // The instance choice and sweep, the VIP services, the star sign, the
    // sign-up and the titles ask the world, the team, the items and the
    // tasks through it.
    SInstallFeatureSeams();
    // The NPC set: messages 25 to 85, the world objects in view and the
    // own avatar's reserved slot.
    SSetClientModuleFactory(EClientModule::NpcSet, SMakeNpcSet);
    // The ground objects: messages 124 and 125 and their pool of records.
    data.createPool[static_cast<int32_t>(ELogicPool::Objs)] = SCreateObjPool;
    SSetClientModuleFactory(EClientModule::ObjSet, SMakeObjSet);
    // The statuses: messages 99 to 103, their pool of records and the
    // counter of the ids the client gives them itself.
    data.createPool[static_cast<int32_t>(ELogicPool::Statuses)] = SCreateStatusPool;
    data.resetStatusSerial = SResetStatusSerial;
    SSetClientModuleFactory(EClientModule::StatusMgr, SMakeStatusMgr);
    // The mounts: their pool of 72 objects (messages 80 to 84 come through
    // the NPC set).
    data.createPool[static_cast<int32_t>(ELogicPool::Rides)] = SCreateRidePool;
    // The pets: message 136, the global CreatureMgr and the pet pool (its
    // local id counter starts again with the pool).
    data.createPool[static_cast<int32_t>(ELogicPool::Creatures)] = SCreateCreaturePool;
    SSetClientModuleFactory(EClientModule::CreatureMgr, SMakeCreatureMgr);
}

void RemoveWorldWiring()
{
    SRemoveFeatureSeams();
    SRemoveWorldSeams();
}

// The skills: the skill records, the skill manager, the missiles, the
// talents and what the casts ask of the player, the league, the tasks and
// the chat.
void InstallSkillWiring(SGlobalDataHooks& data)
{
    // The skill records of every skill list: blocks allocated as skills
    // are taken, never the whole pool up front.
    data.createPool[static_cast<int32_t>(ELogicPool::Skills)] = SCreateSkillPool;
    // The skill manager: messages 86 to 98 (the missiles' through their
    // module), client message 16 and the global SkillMgr.
    SSetClientModuleFactory(EClientModule::SkillMgr, SMakeSkillMgr);
    // The missiles: messages 90 and 92 to 96 through the skill manager,
    // their pool of records and the 50 ms flight step.
    data.createPool[static_cast<int32_t>(ELogicPool::Missles)] = SCreateMisslePool;
    SSetClientModuleFactory(EClientModule::MissleSet, SMakeMissleSet);
    // A cut-scene role's missile that hits an object shows the combat
    // feedback's hit effect.
    SSetMissleHitPlayer([](SNpc* caster, const SHitRecord& record) { SPlayHitEffect(caster->m_combat, record); });
    // The world objects read a casting skill's pitch rule from the skill table.
    SSetSkillsPort(SSkillTemplatePort());
    // The talents: message 97 through the skill manager, the switch
    // cooldown on map entry and the main talent the cast checks read.
    SSetSkillTalentsPort(STalentSkillPort());
    SSetTalentsPort(STalentWorldPort());
    // The skill checks read a player's weapon, power energy and talent; the
    // skill lists ask the league, take back task reminders and send the
    // skill manager's chat lines.
    SSetCasterPort(SPlayerCasterPort());
    SSetSkillLeaguePort(SLeagueSkillPort());
    SSetSkillAppsPort(STaskSkillAppsPort());
    SSetSkillChatPort(SChatSkillPort());
    // The own avatar's hits count up to the local player's bound.
    SSetHitCountLimitSource(SLocalHitCountLimit);
}

void RemoveSkillWiring()
{
    SSetHitCountLimitSource(nullptr);
    SSetSkillChatPort(nullptr);
    SSetSkillAppsPort(nullptr);
    SSetSkillLeaguePort(nullptr);
    SSetCasterPort(nullptr);
    SSetTalentsPort(nullptr);
    SSetSkillTalentsPort(nullptr);
    SSetSkillsPort(nullptr);
    SSetMissleHitPlayer(nullptr);
}

// The items: the item pool and manager, the powers, the item viewer, the
// cash shop, and what the maps, the mounts and the pets ask of them.
void InstallItemWiring(SGlobalDataHooks& data)
{
    // The attribute previews put items on their scratch objects as wearing
    // them would.
    SSetPreviewItemsPort(SItemPreviewItemsPort());
    // The items: messages 104 to 123, the global ItemMgr and the item pool
    // (its local id counter starts again with the pool).
    data.createPool[static_cast<int32_t>(ELogicPool::Items)] = SCreateItemPool;
    SSetClientModuleFactory(EClientModule::ItemMgr, SMakeItemMgr);
    // The maps' reward lists show its display items; an item shown on the
    // preview re-creates its global item representation.
    SSetMapItems(SItemMgrMapItems());
    SSetItemModelHook(SRecreateGlobalItemRp);
    // The item list asks the player's trade whether it runs and calls it
    // off, and tells the player's tasks of quest items that left.
    SSetItemListPort(SGetTradeItemListPort());
    // The power records: one full collection and one full view.
    data.createPool[static_cast<int32_t>(ELogicPool::Powers)] = SCreatePowerPool;
    // The powers: message 142 and the global PowerMgr.
    SSetClientModuleFactory(EClientModule::PowerMgr, SMakePowerMgr);
    // The item viewer answers the NPC set's look switches.
    SSetItemsPort(SItemViewerWorldPort());
    // The cash shop: message 133 and the global IBMgr; it takes the tried
    // goods of the fitting box into its shopping box.
    SSetClientModuleFactory(EClientModule::IBShop, SMakeIBShop);
    // The mounts reach the local player's ride bag and items through the
    // item list.
    SSetRideItemsPort(SItemListRidePort());
    // The pets find and use the owner's items through it as well.
    SSetItemBoxPort(SItemListBoxPort());
}

void RemoveItemWiring()
{
    SSetItemBoxPort(nullptr);
    SSetRideItemsPort(nullptr);
    SSetItemsPort(nullptr);
    SSetItemListPort(nullptr);
    SSetItemModelHook(nullptr);
    SSetMapItems(nullptr);
    SSetPreviewItemsPort(nullptr);
}

// The tasks and the activities.
void InstallTaskWiring()
{
    // The activities: sign-up data (137), star signs (138), the quiz (140),
    // duels, and the first gift with the server-open and festival tasks.
    SSetClientModuleFactory(EClientModule::SignupMgr, SMakeSignupMgr);
    SSetClientModuleFactory(EClientModule::ConstellationMgr, SMakeConstellationMgr);
    SSetClientModuleFactory(EClientModule::AnswerMgr, SMakeAnswerMgr);
    SSetClientModuleFactory(EClientModule::FightMgr, SMakeFightMgr);
    SSetClientModuleFactory(EClientModule::FirstGiftMgr, SMakeFirstGiftMgr);
    // The tasks: message 127, client message 18, the global TaskMgr, the
    // NPC task marks and the task scripts; the dialogue scripts and the
    // dialogue messages it hands on.
    SSetClientModuleFactory(EClientModule::TaskMgr, SMakeTaskMgr);
    SSetClientModuleFactory(EClientModule::DialogMgr, SMakeDialogMgr);
    // The battle race (message 143, the global BRMgr) and the rankings
    // (message 132, the global RankMgr).
    SSetClientModuleFactory(EClientModule::BattleRaceMgr, SMakeBattleRaceMgr);
    SSetClientModuleFactory(EClientModule::RankingMgr, SMakeRankingMgr);
}

// The movies and the loading ahead of maps and movies.
void InstallMovieWiring()
{
    // Loading ahead of maps and movies (the map set asks it in the tiny and
    // web start modes); its link table must be there for the start.
    SSetClientModuleFactory(EClientModule::PreloadMgr, SMakePreloadMgr);
    // The cut-scene movies: the global MovieMgr, the 50 ms frame step, and
    // the world objects' and the maps' questions about the movie playing.
    SSetClientModuleFactory(EClientModule::MovieSceneMgr, SMakeMovieSceneMgr);
    SInstallMoviePorts();
}

void RemoveMovieWiring() { SRemoveMoviePorts(); }

// The social modules.
void InstallSocialWiring()
{
    // The other-player view cache.
    SSetClientModuleFactory(EClientModule::ViewUtilityMgr, SMakeViewUtilityMgr);
    // The chat: message 126, client message 17 and the global ChatMgr.
    SSetClientModuleFactory(EClientModule::ChatMgr, SMakeChatMgr);
    SSetChatWorld(SClientChatWorld());
    // The auction house (message 131, the global AucMgr) and the questions
    // to the game masters (message 135, the global GMMgr).
    SSetClientModuleFactory(EClientModule::AuctionMgr, SMakeAuctionMgr);
    SSetClientModuleFactory(EClientModule::GameMasterMgr, SMakeGameMasterMgr);
    // The mailbox: message 130, client message 19 and the global MailMgr.
    SSetClientModuleFactory(EClientModule::MailMgr, SMakeMailMgr);
    // The recent contacts and the activity-code query (the global
    // SocietyUtility); the query's host is op.ini's [Other] SvrHost.
    SSetClientModuleFactory(EClientModule::SocietyUtiliyMgr, SMakeSocietyUtility);
    SClientSocietyUtiliyMgr::SetHostSource(SGetSvrHost);
    // The verification picture: message 141 and the global VerifyMgr.
    SSetClientModuleFactory(EClientModule::VerifyMgr, SMakeVerifyMgr);
    // The friends: message 129 and the global FrdMgr. Its list answers the
    // chat's and the society utility's questions about a name; its notices
    // reach the recent contacts and the marriage.
    SSetClientModuleFactory(EClientModule::FriendMgr, SMakeFriendMgr);
    SInstallSocialLinks();
    // The marriage plays its movies through the movie module on the map set.
    SSetMarriageStage(SClientMarriageStage());
    // The leagues: message 134 and the global LeagueMgr, holding the data
    // object of the local player's league.
    SSetClientModuleFactory(EClientModule::LeagueMgr, SMakeLeagueMgr);
    // The team: message 128, the global TeamMgr and its 300 ms refresh; the
    // world objects tell it of members coming, moving and leaving.
    SSetClientModuleFactory(EClientModule::TeamMgr, SMakeTeamMgr);
    SInstallTeamWorld();
}

void RemoveSocialWiring()
{
    SRemoveTeamWorld();
    SSetMarriageStage(nullptr);
    SRemoveSocialLinks();
    SSetChatWorld(nullptr);
    SClientSocietyUtiliyMgr::SetHostSource(nullptr);
}

// The client interface's start-up steps and the global data's pools.
void InstallClientInterface(SGlobalDataHooks& data)
{
    SClientInterfaceHooks iface = SGetClientInterfaceHooks();
    iface.initLogicCfg = [] {
        // The world objects' cast action table does not depend on the data.
        SInitCastActionIds();
        // The scene environment starts empty before any map asks for a scene.
        SInitSceneEnv();
        return SInitLogicCfg();
    };
    iface.createPlayerPool = SCreatePlayerPool;
    // The item pool's size follows the start mode the settings reader stored.
    iface.initGlobalData = [] { return SInitGlobalData(SGetStartMode()); };
    iface.freeStartupBundles = SFreeFileBundles;
    iface.releaseLogicCfg = [] {
        SFreeSceneEnv();
        SReleaseLogicCfg();
    };
    iface.poolHooks.freeGeometryCache = SFreeGeometryCache;
    // The NPC pool with the own avatar's reserved slot, created with the
    // other pools and released with them.
    data.initNpcPool = SInitNpcPool;
    iface.poolHooks.releaseNpcPool = SReleaseNpcPool;
    SSetGlobalDataHooks(data);
    SSetClientInterfaceHooks(iface);
}

void RemoveClientInterface()
{
    SSetClientInterfaceHooks({});
    SSetGlobalDataHooks({});
}

} // namespace

void SInstallClientWiring(const SLaunchParams& params)
{
    SSetDataFaultSink(DataFaultLine);
    SSetScriptErrorSink(ScriptErrorLine);
    InstallLoginWiring(params);
    InstallCoreHooks();
    SGlobalDataHooks data;
    InstallPlayerWiring(data);
    InstallMapWiring(data);
    InstallControlWiring();
    InstallWorldWiring(data);
    InstallSkillWiring(data);
    InstallItemWiring(data);
    InstallTaskWiring();
    InstallMovieWiring();
    InstallSocialWiring();
    InstallClientInterface(data);
}

void SRemoveClientWiring()
{
    RemoveClientInterface();
    RemoveSocialWiring();
    RemoveMovieWiring();
    RemoveItemWiring();
    RemoveSkillWiring();
    RemoveWorldWiring();
    RemoveControlWiring();
    RemoveMapWiring();
    RemoveLoginWiring();
    // The player control's module took its map host back when it was
    // destroyed; no module is built from these factories any more.
    for (int32_t slot = kClientModuleCount - 1; slot >= 0; --slot)
        SSetClientModuleFactory(static_cast<EClientModule>(slot), nullptr);
    RemoveCoreHooks();
    SSetScriptErrorSink(nullptr);
    SSetDataFaultSink(nullptr);
}
