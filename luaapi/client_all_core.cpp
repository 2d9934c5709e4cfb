// The package's host pieces that the client core provides.
#include "core/client_core.h"
#include "luaapi/client_all.h"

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
    host->traceLog = [](const char* text) { ::STraceLog(text); };
}
