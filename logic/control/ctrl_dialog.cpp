// Player control: dialogue replies and the capture of special input, which
// the user interface forwards to the server at a limited rate.
#include "control/player_ctrl_mgr.h"

#include <utility>

#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "script/script_env.h"
#include "sys/clock.h"

void SClientPlayerCtrMgr::BeginCatchUserInput(int32_t kind, uint32_t interval)
{
    catchKind = kind;
    catchTime = plat::TickCount();
    catchInterval = interval;
    SRaiseLuaEvent("OnPlayerEvent", "BeginSpecailInput", {kind});
}

void SClientPlayerCtrMgr::UserInput(int32_t kind)
{
    // Early inputs are dropped, not queued: the pace is the server's limit.
    const uint32_t now = plat::TickCount();
    if (kind != catchKind || plat::TicksSince(now, catchTime) < catchInterval)
        return;
    SRpcMsg msg;
    if (msg.Begin("ReqSpecialInput") && msg.Args().PutInt(kind))
        msg.Send();
    catchTime = now;
}

void SClientPlayerCtrMgr::EndCatchUserInput()
{
    catchKind = 0;
    SRaiseLuaEvent("OnPlayerEvent", "EndSpecailInput");
}

void SClientPlayerCtrMgr::ReqCloseCurDlg()
{
    SRpcMsg msg;
    if (msg.Begin("CloseDlg"))
        msg.Send();
}

void SClientPlayerCtrMgr::ResponseDialogInput(const std::string& text)
{
    IPlayerCtrlWorld& world = SGetPlayerCtrlWorld();
    if (world.AvatarNpcIndex() < 0)
        return;
    SRpcMsg msg;
    if (msg.Begin("DiaInput") && msg.Args().PutString(text.c_str()))
        msg.Send();
    world.FaceLastDialogNpc();
}

int32_t SClientPlayerCtrMgr::TriggerAutoActScript()
{
    if (autoPathing == 0 || actScript.empty())
        return 0;
    // Taken out before it runs: the script may start a new leg that leaves
    // its own text for the next dialogue, and this one must run only once.
    const std::string script = std::exchange(actScript, std::string());
    if (IScriptEnv* env = SGetScriptEnv())
        env->DoString(script.c_str());
    return 1;
}
