/*
 * Receives the server's player messages 4 to 24 and routes each to a handler that builds, updates
 * or removes the local player, the SPlayer that SGetMe and RemoveLocalPlayer look for in slot 0 of
 * the player pool. m_ids maps a role id to its pool slot and records which players are held;
 * AddPlayer and RemoveLocalPlayer keep it in step with the pool. Init must run first: it publishes
 * the module to Lua as PlayerSet, runs the preload script and registers OnTick, which ticks each
 * held player. The enter-game message (4) creates the player, stamps the server time and publishes
 * it as Me; Reset and Shutdown remove it and set Me back to nil.
 */
#include "player/player_set.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

#include "base/byte_order.h"
#include "config/cfg_list.h"
#include "config/player_tables.h"
#include "control/main_ui.h"
#include "control/robot_mgr.h"
#include "control/ui_edge.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/logic_pools.h"
#include "item/player_item_list.h"
#include "map/map_set.h"
#include "platform/graphics/graphic.h"
#include "player/player.h"
#include "script/lua_userdata_release.h"
#include "script/script_env.h"
#include "core/lua_event.h"
#include "social/sys_message.h"
#include "sys/clock.h"
#include "task/task_mgr.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"
#include "world/obj/obj_set.h"

namespace {

// Enter game (id 4).
constexpr uint32_t kEnterGameLength = 109;
// Byte 0 is the message id, so fields start at 1: the id takes bytes 1-4, the name starts at 55,
// Text32 at 72, the icon flag is byte 104, and the 4-byte server time at 105 ends exactly at
// kEnterGameLength (105 + 4 = 109).
constexpr uint32_t kEnterIdAt = 1;
constexpr uint32_t kEnterAppearanceAt = 5;
constexpr uint32_t kEnterNameAt = 55;
constexpr uint32_t kEnterText32At = 72;
constexpr uint32_t kEnterIconFlagAt = 104;
constexpr uint32_t kEnterGameApp = 9;
constexpr uint32_t kEnterSvrTimeAt = 105;

// Dialogue begins (id 22): the NPC id.
constexpr uint32_t kDialogBeginLength = 5;

// Switch server (id 10).
constexpr uint32_t kSwitchLength = 74;
// Layout after the id byte: host 1-16, port 17-18, token 19-72, role selection 73; 1 + 16 + 2 + 54
// + 1 = 74, which is kSwitchLength.
constexpr uint32_t kSwitchHostSize = 16;
constexpr uint32_t kSwitchTokenSize = 54;

// The kick reasons' string ids (reasons 0 to 7); reason 8 says nothing.
constexpr int32_t kKickStrings[] = {2184, 2185, 2187, 2184, 2184, 2184, 2184, 2186};
// Reason 8 is one past the table's last index; reasons above 8 fail the table bound in OnKicked
// and show nothing either.
constexpr int32_t kKickSilent = 8;

// Players kept by the module are in this pool.
SLogicPool& Pool() { return gPlayers; }

// Null when there is no core, and dynamic_cast also gives null when the registered module is not
// an SPlayerSet.
SPlayerSet* CurrentPlayerSet()
{
    SClientCore* core = SGetClientCore();
    return core != nullptr ? dynamic_cast<SPlayerSet*>(core->GetModules().GetModule(EClientModule::PlayerSet))
                           : nullptr;
}

} // namespace

// Releases Lua values over the whole sizeof(SPlayer) byte range, so the parts embedded in the
// object are cut along with the player itself.
void SReleasePlayerScriptRefs(const SPlayer* player)
{
    IScriptEnv* env = SGetScriptEnv();
    if (player != nullptr && env != nullptr)
        SReleaseLuaObjectsIn(env->GetLuaState(), player, sizeof(SPlayer));
}

// The capacity check comes before Get(0) so an uncreated pool is never indexed; Id 0 marks a slot
// that holds no player.
SPlayer* SGetMe()
{
    if (Pool().GetCapacity() < 1)
        return nullptr;
    SPlayer* me = Pool().Get<SPlayer>(0);
    return me != nullptr && me->Id != 0 ? me : nullptr;
}

int SCreatePlayerPoolOfPlayers(int32_t capacity) { return gPlayers.Create<SPlayer>(capacity); }

std::unique_ptr<IClientLogicModule> SMakePlayerSet() { return std::make_unique<SPlayerSet>(); }

// The bound is a constant, not read from the player: 2147483646 whenever SGetMe finds one.
bool SLocalHitCountLimit(int32_t* limit)
{
    if (SGetMe() == nullptr || limit == nullptr)
        return false;
    *limit = std::numeric_limits<int32_t>::max() - 1;
    return true;
}

// A stored enter time of 0 counts as "none yet", so an enter-game message carrying server time 0
// also answers false. Either output pointer may be null to skip it.
bool SPlayerSetServerTime(uint32_t* unixTime, uint32_t* stampMs)
{
    const SPlayerSet* set = CurrentPlayerSet();
    if (set == nullptr || set->GetSvrEnterTime() == 0)
        return false;
    if (unixTime != nullptr)
        *unixTime = static_cast<uint32_t>(set->GetSvrEnterTime());
    if (stampMs != nullptr)
        *stampMs = set->GetSvrEnterTick();
    return true;
}

// Order matters: the preload script runs only after PlayerSet is a global it can use, and the tick
// is registered only after both succeed. SetTop(top) restores the stack whether or not the push
// and SetGlobal worked.
bool SPlayerSet::Init()
{
    SClientCore* core = SGetClientCore();
    IScriptEnv* env = core != nullptr ? core->GetScriptEnv() : nullptr;
    if (env == nullptr)
        return false;
    const int top = env->GetTop();
    const bool published = env->PushUserType({this, "SPlayerSet"}) && env->GetTop() == top + 1 &&
                           env->SetGlobal("PlayerSet");
    env->SetTop(top);
    if (!published || !env->Dofile(kPreloadScript))
        return false;
    if (core->GetScheduler().Register(kTickGroup, &SPlayerSet::OnTick, this) != 1)
        return false;
    m_nSvrEnterTime = 0;
    m_nSvrEnterTick = 0;
    return true;
}

// Runs the same preload script Init ran, without registering the tick again.
int SPlayerSet::ReloadScripts()
{
    IScriptEnv* env = SGetScriptEnv();
    return env != nullptr && env->Dofile(kPreloadScript) ? 1 : 0;
}

// The slot bound and the Id check keep a map entry that names a freed or out-of-range slot from
// producing a player.
SPlayer* SPlayerSet::FindPlayer(uint32_t id) const
{
    const int32_t slot = FindPlayerIndex(id);
    if (slot < 0 || slot >= Pool().GetCapacity())
        return nullptr;
    SPlayer* player = Pool().Get<SPlayer>(slot);
    return player != nullptr && player->Id != 0 ? player : nullptr;
}

const char* SPlayerSet::GetAchievement(int n) const
{
    // n - 1 in 64 bits, so the smallest int stays out of range.
    const int64_t row = int64_t{n} - 1;
    if (row < 0 || row > INT32_MAX)
        return "";
    // n = 1 reads row 0; n = 0 and every negative n answer "" above.
    return SCfgGetStr(1, SGetFixedCfg(SCfgSlotOf(kPlayerAchieveName)), static_cast<int32_t>(row));
}

int32_t SPlayerSet::FindPlayerIndex(uint32_t id) const
{
    const auto it = m_ids.find(id);
    return it == m_ids.end() ? -1 : it->second;
}

// All checks run before a slot is taken, so a refused call never uses a slot; the map entry is
// written only after Init filled the player.
bool SPlayerSet::AddPlayer(uint32_t id, const char* name, const uint8_t* appearance)
{
    if (id == 0 || name == nullptr || *name == 0 || m_ids.count(id) != 0)
        return false;
    const int32_t slot = AllocPlayerSlot();
    if (slot < 0)
        return false;
    Pool().Get<SPlayer>(slot)->Init(slot, id, name, appearance);
    m_ids[id] = slot;
    return true;
}

int32_t SPlayerSet::AllocPlayerSlot()
{
    // IndexOf turns the new object back into the slot number stored in m_ids.
    SPlayer* player = Pool().New<SPlayer>();
    return player != nullptr ? Pool().IndexOf(player) : -1;
}

// Works only on slot 0; a player that AddPlayer placed in another slot is never removed here.
void SPlayerSet::RemoveLocalPlayer()
{
    if (Pool().GetCapacity() < 1)
        return;
    SPlayer* player = Pool().Get<SPlayer>(0);
    if (player == nullptr || player->Id == 0)
        return;
    // The id is erased first so FindPlayer and OnTick stop finding the slot before it is cleared
    // and freed.
    m_ids.erase(player->Id);
    // A script may have kept Me or one of its parts: cut those values before
    // the object goes, so they fail as nil would instead of reading it.
    SReleasePlayerScriptRefs(player);
    player->Clear();
    Pool().Delete(player);
}

void SPlayerSet::Reset()
{
    // An empty map means no player is held, so the removal is skipped.
    if (!m_ids.empty())
        RemoveLocalPlayer();
    // The camera must not keep following a model of the player that left.
    if (IGraphic* graphic = SGetGraphic())
        graphic->SetCameraTarget(-1);
    m_nSvrEnterTime = 0;
    m_nSvrEnterTick = 0;
    PublishMe(nullptr);
}

void SPlayerSet::Shutdown()
{
    if (!m_ids.empty())
        RemoveLocalPlayer();
    PublishMe(nullptr);
}

void SPlayerSet::PublishMe(SPlayer* player) { SPublishLuaGlobal("Me", player, "SPlayer"); }

// A static trampoline: context is the this pointer that Init passed to Register. The loop walks
// m_ids directly, so a Tick that added or removed players would change the map while it is being
// iterated.
void SPlayerSet::OnTick(void* context)
{
    auto* self = static_cast<SPlayerSet*>(context);
    for (const auto& [id, slot] : self->m_ids) {
        if (SPlayer* player = Pool().Get<SPlayer>(slot))
            player->Tick();
    }
}

// Every id from 4 to 24 has a case, so any in-range message answers 1 even when its handler
// ignores it for being short; only empty or out-of-range messages answer 0. Message 11 goes to the
// map code, not to this module.
int SPlayerSet::OnMessage(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < 1 || data[0] < kFirstMsgId || data[0] > kLastMsgId)
        return 0;
    switch (data[0]) {
    case 4: OnEnterGame(data, length); break;
    case 5: OnBaseData(data, length); break;
    case 6: OnExpSync(data, length); break;
    case 7: OnFatigueSync(data, length); break;
    case 8: OnInstanceTimes(data, length); break;
    case 9: OnKicked(data, length); break;
    case 10: OnSwitchServer(data, length); break;
    case 11: SHandleMapEnterMessage(data, length); break;
    case 12: OnMapTimer(data, length); break;
    case 13: OnLeaveMap(data, length); break;
    case 14: OnDelayedAction(data, length); break;
    case 15: OnScoreRankPercent(data, length); break;
    case 16: OnScorePercent(data, length); break;
    case 17: OnAchievementStates(data, length); break;
    case 18: OnTitles(data, length); break;
    case 19: OnAttrMessage(data, length); break;
    case 20: OnShortcuts(data, length); break;
    case 21: OnPrayableSkills(data, length); break;
    case 22: OnDialogBegin(data, length); break;
    case 23: OnWorldGifts(data, length); break;
    case 24: OnStartGame(data, length); break;
    default: break;
    }
    return 1;
}

// The core checks the fixed lengths before dispatch; each handler still
// checks the bytes it reads, so a direct call cannot read past the message.

void SPlayerSet::OnEnterGame(const uint8_t* data, uint32_t length)
{
    if (length < kEnterGameLength)
        return;
    // The server time is taken before AddPlayer, so it is updated even when the player cannot be
    // added.
    m_nSvrEnterTime = static_cast<int32_t>(LoadLe32(data + kEnterSvrTimeAt));
    m_nSvrEnterTick = plat::TickCount();

    const uint32_t id = LoadLe32(data + kEnterIdAt);
    // The buffer is zeroed and one byte fewer than its size is copied, so the name always ends in
    // a NUL.
    char name[kPlayerNameSize] = {};
    std::memcpy(name, data + kEnterNameAt, kPlayerNameSize - 1);
    // A second enter-game message for an id already held fails here: the server time changes but
    // the player is neither rebuilt nor published again.
    if (!AddPlayer(id, name, data + kEnterAppearanceAt))
        return;
    SPlayer* player = FindPlayer(id);
    if (player == nullptr)
        return;
    std::memcpy(player->Text32, data + kEnterText32At, kPlayerText32Size);
    // Text32 is copied at full size, so its last byte is forced to 0 afterwards.
    player->Text32[kPlayerText32Size - 1] = 0;
    PublishMe(player);

    if (IClientLoginState* login = SGetClientLoginState())
        login->BeginEnterGame();
    SFireUIEdgeVisible();
    if (IGraphic* graphic = SGetGraphic())
        graphic->OnEnterGameView(1.0f, 1);
    // Byte 104 asks for the enter-game reminder icon.
    if (data[kEnterIconFlagAt] != 0) {
        if (STaskMgr* tasks = SGetTaskMgr())
            tasks->AddApp(kEnterGameApp, -1);
    }
}

void SPlayerSet::OnBaseData(const uint8_t* data, uint32_t length)
{
    if (SPlayer* me = SGetMe())
        me->OnBaseData(data, length);
}

void SPlayerSet::OnExpSync(const uint8_t* data, uint32_t length)
{
    SPlayer* me = SGetMe();
    // 9 bytes: the id byte and an 8-byte little-endian value.
    if (me != nullptr && length >= 9)
        me->SetExp(LoadLe64(data + 1));
}

void SPlayerSet::OnFatigueSync(const uint8_t* data, uint32_t length)
{
    SPlayer* me = SGetMe();
    if (me != nullptr && length >= 5)
        me->SetFatigue(static_cast<int32_t>(LoadLe32(data + 1)));
}

void SPlayerSet::OnInstanceTimes(const uint8_t* data, uint32_t length)
{
    // Bytes 1-2 map id, 3 level, 4 enter count, 5-6 completion count.
    SPlayer* me = SGetMe();
    if (me == nullptr || length < 7)
        return;
    const SInstTimesKey key{LoadLe16(data + 1), data[3]};
    me->GetInstanceChoicer().SetEnterTimes(key, data[4]);
    me->GetInstanceChoicer().SetCmpTimes(key, LoadLe16(data + 5));
}

void SPlayerSet::OnKicked(const uint8_t* data, uint32_t length)
{
    if (length < 2)
        return;
    const int32_t reason = data[1];
    IClientLoginState* login = SGetClientLoginState();
    // Reasons 2 and 5 check auto login before the exit; every reason, the silent one included,
    // still exits.
    if ((reason == 2 || reason == 5) && login != nullptr)
        login->CheckAutoLogin();
    SExcExit(SGetClientCore(), 0);
    if (reason == kKickSilent)
        return;
    if (reason >= 0 && reason < static_cast<int32_t>(std::size(kKickStrings)))
        SFireErrorMessage(SGetStringResText(kKickStrings[reason]));
}

void SPlayerSet::OnSwitchServer(const uint8_t* data, uint32_t length)
{
    if (length < kSwitchLength)
        return;
    // The host and the token are fixed fields that need not end in a NUL.
    char host[kSwitchHostSize + 1] = {};
    // Buffers one byte longer than the field stay NUL-terminated after the copy.
    std::memcpy(host, data + 1, kSwitchHostSize);
    const int32_t port = LoadLe16(data + 17);
    char token[kSwitchTokenSize + 1] = {};
    std::memcpy(token, data + 19, kSwitchTokenSize);
    const int32_t roleSelection = data[73];

    IClientLoginState* login = SGetClientLoginState();
    if (login != nullptr)
        login->SetLoginMode(kLoginModeServerSwitch);
    SExcExit(SGetClientCore(), 0);
    // The exit step reset every module; the login module is still the same
    // object (modules live as long as the core).
    if (login != nullptr)
        login->StartSwitchLogin(host, port, token, roleSelection);
}

// Leaving the map: every world object but the own avatar goes, and every
// ground object with it.
void SPlayerSet::OnLeaveMap(const uint8_t*, uint32_t)
{
    // The own avatar survives because DestroyAllButSelf keeps it; only the player's world view is
    // emptied.
    if (SNpcSet* npcs = SGetNpcSet())
        npcs->DestroyAllButSelf();
    if (SObjSet* objs = SGetObjSet())
        objs->RemoveAll();
}

// A dialogue begins with an NPC the server names (bytes 1-4): a walking
// avatar stops, the NPC turns to it, and the NPC is remembered as the
// player's last dialogue partner.
void SPlayerSet::OnDialogBegin(const uint8_t* data, uint32_t length)
{
    // 5 bytes: the id byte and the 4-byte NPC id.
    if (length < kDialogBeginLength)
        return;
    SPlayer* me = SGetMe();
    SNpc* avatar = me != nullptr ? SGetNpc(me->NpcIndex) : nullptr;
    SNpcSet* npcs = SGetNpcSet();
    if (avatar == nullptr || npcs == nullptr)
        return;
    const uint32_t npcId = LoadLe32(data + 1);
    SNpc* npc = npcs->FindNpcByID(npcId);
    if (npc == nullptr)
        return;
    // Only a running avatar is forced idle; any other action is left as it is.
    if (avatar->m_action.current.kind == npcdo_run)
        avatar->ForceIdle();
    SNpc::BeginDialogWith(avatar, npc);
    // The NPC id is stored as int32, so ids above 2147483647 become negative.
    me->LastDialogNpc = SPlayerDialogNpc{static_cast<int32_t>(npcId), npc->m_nIndex};
}

void SPlayerSet::OnMapTimer(const uint8_t* data, uint32_t length)
{
    // 9 bytes: two 4-byte values at 1 and 5, passed in that order.
    if (length >= 9)
        SRaiseLuaEvent("OnMapEvent", "OnTimerUpdate", {LoadLe32(data + 1), LoadLe32(data + 5)});
}

void SPlayerSet::OnDelayedAction(const uint8_t* data, uint32_t length)
{
    // 6 bytes: the id byte, the kind at 1 and a 4-byte value at 2. Kind 2 ignores the value; kinds
    // above 2 raise nothing.
    if (length < 6)
        return;
    const uint32_t value = LoadLe32(data + 2);
    switch (data[1]) {
    case 0:
        SRaiseLuaEvent("OnDlyAction", "New", {value, 0, 0});
        break;
    case 1:
        SRaiseLuaEvent("OnDlyAction", "Dly", {value, 0, 0});
        break;
    case 2:
        SRaiseLuaEvent("OnDlyAction", "Cancel", {0});
        break;
    default:
        break;
    }
}

void SPlayerSet::OnScoreRankPercent(const uint8_t* data, uint32_t length)
{
    if (length < 3)
        return;
    // Byte 1 is the rank and byte 2 the percent; the rank event is raised first.
    SRaiseLuaEvent("OnPlayerEvent", "ChgScoreRank", {int32_t{data[1]}});
    SRaiseLuaEvent("OnPlayerEvent", "ChgScorePercent", {int32_t{data[2]}});
}

void SPlayerSet::OnScorePercent(const uint8_t* data, uint32_t length)
{
    if (length >= 2)
        SRaiseLuaEvent("OnPlayerEvent", "ChgScorePercent", {int32_t{data[1]}});
}

void SPlayerSet::OnPrayableSkills(const uint8_t* data, uint32_t length)
{
    if (SPlayer* me = SGetMe())
        me->GetPrayer().OnPrayableSkills(data, length);
}

void SPlayerSet::OnWorldGifts(const uint8_t* data, uint32_t length)
{
    if (SPlayer* me = SGetMe())
        me->OnWorldGiftList(data, length);
}

void SPlayerSet::OnAttrMessage(const uint8_t* data, uint32_t length)
{
    SPlayer* me = SGetMe();
    // 6 bytes: the attribute at byte 1, its 4-byte value at 2.
    if (me != nullptr && length >= 6)
        me->OnPlayerAttrChanged(data[1], static_cast<int32_t>(LoadLe32(data + 2)));
}

void SPlayerSet::OnStartGame(const uint8_t*, uint32_t)
{
    if (SPlayer* me = SGetMe()) {
        // The server has sent every item the role owns.
        SFireItemSyncEnd();
        // Nothing the avatar did before the game began leaves it pickable.
        if (SNpc* avatar = SGetNpc(me->NpcIndex))
            avatar->m_represent.SetPickMask(0);
        // The icon a level-up opens at level 11 is back with a higher role.
        if (me->GetLevel() >= kLevelApp8Level) {
            if (STaskMgr* tasks = SGetTaskMgr())
                tasks->AddApp(kLevelApp8, -1);
        }
    }
    // The event, the login step, the main UI and the robot notice run even when there is no local
    // player.
    SRaiseLuaEvent("OnCoreEvent", "StartGame");
    if (IClientLoginState* login = SGetClientLoginState())
        login->PollStep();
    SShowMainUI();
    // The quest guide counts its idle time from here.
    if (SClientRobotMgr* robot = SGetRobotMgr())
        robot->OnGameStart();
}

void SPlayerSet::OnAchievementStates(const uint8_t* data, uint32_t length)
{
    if (SPlayer* me = SGetMe())
        me->GetAchievement().OnStatesMessage(data, length);
}

void SPlayerSet::OnTitles(const uint8_t* data, uint32_t length)
{
    if (SPlayer* me = SGetMe())
        me->GetTitle().OnTitlesMessage(data, length);
}

void SPlayerSet::OnShortcuts(const uint8_t* data, uint32_t length)
{
    if (SPlayer* me = SGetMe())
        me->GetShortCut().OnShortcutMessage(data, length);
}
