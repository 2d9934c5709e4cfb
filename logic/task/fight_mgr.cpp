/*
 * Lets the local player challenge or answer another player to a duel. SFightMgr only publishes
 * itself to the scripts as FightMgr. SPlayerFight does the work: it checks that the owner exists,
 * that a target is given and that the avatar reaches the duel level, then sends the named request
 * by RPC. A failed check shows its system message.
 */
#include "task/fight_mgr.h"

#include "config/player_tables.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/feature_world.h"
#include "player/owner_ref.h"
#include "player/player.h"
#include "player/player_world.h"
#include "social/sys_message.h"

namespace {

// The level from which a player may duel; -1 without the setting.
int32_t DuelLevel() { return SPlayerCfgIntNamed(kPlayerBattleAttr, "player_battle_lv"); }

// The level is the avatar's, which the world side answers.
bool BelowDuelLevel() { return SPlayerFeatureWorld().AvatarLevel() < DuelLevel(); }

} // namespace

bool SFightMgr::Init()
{
    SClientCore* core = SGetClientCore();
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    return SSetLuaGlobalObject("FightMgr", this, "SFightMgr");
}

std::unique_ptr<IClientLogicModule> SMakeFightMgr() { return std::make_unique<SFightMgr>(); }

int32_t SPlayerFight::CheckNamed(const char* name) const
{
    // An empty name is refused before the level is checked, so only the no-target message shows.
    if (name == nullptr || *name == '\0') {
        SSysMessageId(kStrFightNoTarget, 0);
        return kStrFightNoTarget;
    }
    // When the setting is missing, DuelLevel is -1, so no ordinary level is below it.
    if (BelowDuelLevel()) {
        SSysMessageId(kStrFightLevelTooLow, 0);
        return kStrFightLevelTooLow;
    }
    return 0;
}

int32_t SPlayerFight::ReqFight(uint32_t id)
{
    // Without the owner player, nothing is shown and 0 is returned.
    if (SOwnerPlayer(Owner) == nullptr)
        return 0;
    if (id == 0) {
        SSysMessageId(kStrFightNoTarget, 0);
        return 0;
    }
    if (BelowDuelLevel()) {
        SSysMessageId(kStrFightLevelTooLow, 0);
        return 0;
    }
    SRpcMsg msg;
    // If Begin or PutUInt returns 0, the request is dropped unsent.
    if (msg.Begin("ReqFight") == 0 || msg.Args().PutUInt(id) == 0)
        return 0;
    return msg.Send();
}

int32_t SPlayerFight::ReqFightByName(const char* name)
{
    if (SOwnerPlayer(Owner) == nullptr || CheckNamed(name) != 0)
        return 0;
    SRpcMsg msg;
    if (msg.Begin("ReqFightN") == 0 || msg.Args().PutString(name) == 0)
        return 0;
    return msg.Send();
}

int32_t SPlayerFight::ReplyInvite(const char* name, uint32_t answer)
{
    if (SOwnerPlayer(Owner) == nullptr || CheckNamed(name) != 0)
        return 0;
    SRpcMsg msg;
    // A name that does not fit leaves the request unsent rather than sent
    // without the answer.
    if (msg.Begin("RpyIvtFight") == 0 || msg.Args().PutString(name) == 0 || msg.Args().PutUInt(answer) == 0)
        return 0;
    return msg.Send();
}

int32_t SPlayerFight::CanInviteFight() const
{
    IPlayerWorld* world = SGetPlayerWorld();
    SPlayerMapFacts facts;
    // Returns 0 when there is no player, no world, or no map facts.
    if (SOwnerPlayer(Owner) == nullptr || world == nullptr || !world->GetAvatarMap(&facts))
        return 0;
    return facts.type == 0 || facts.type == 4 || facts.type == 5 ? 1 : 0;
}
