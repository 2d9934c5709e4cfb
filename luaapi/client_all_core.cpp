// The package's host pieces that the client core provides.
#include "core/client_core.h"
#include "core/client_interface.h"
#include "core/frame_scheduler.h"
#include "luaapi/client_all.h"
#include "social/sys_message.h"

void SFillLuaApiHostFromCore(SLuaApiHost* host)
{
    host->scriptEnv = []() { return SGetScriptEnv(); };
    host->clock = []() -> uint32_t {
        SClientCore* core = SGetClientCore();
        return core ? core->GetClock() : 0;
    };
    host->serverTime = []() { return ::SSvrUnixTimeStamp(); };
    host->logicRandState = []() { return &SLogicRandState(); };
    host->exit = []() { ::SExit(); };
    host->exit2RoleList = []() { ::SExit2Rolelist(); };
    // Leaving at the script's request is no disconnect: no Disconnect event.
    host->excExit = []() {
        if (SClientCore* core = SGetClientCore())
            ::SExcExit(core, 0);
    };
    host->exc2RoleList = []() { ::SExc2Rolelist(); };
    // The scripts' system messages sound as the game's own do.
    host->playMessageSound = [](const char* file) { ::SPlaySysMessageSound(file); };
    host->traceLog = [](const char* text) { ::STraceLog(text); };
    // The statistics switch and the flash callback that the application
    // handed to the client interface both live in the core.
    host->setStatMode = [](int32_t mode) { SSetFrameStatMode(mode); };
    host->flashWindow = []() {
        if (SFlashWindowFunc flash = SGetFlashWindowFunc())
            flash();
    };
}
