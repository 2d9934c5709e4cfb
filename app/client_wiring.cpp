#include "app/client_wiring.h"

#include "config/res_bundle.h"
#include "core/client_core.h"
#include "core/client_interface.h"
#include "luaapi/client_all.h"

#include <atomic>

namespace {

std::atomic<int32_t> g_tinyMode{0};

} // namespace

void SInstallClientWiring(const SLaunchParams& params)
{
    g_tinyMode = params.startMode != kStartNormal ? 1 : 0;

    SLuaApiHost host;
    SFillLuaApiHostFromCore(&host);
    host.isTiny = []() -> int32_t { return g_tinyMode.load(); };
    SSetLuaApiHost(host);

    SClientCoreHooks core = SGetClientCoreHooks();
    core.openLuaApi = client_all_open;
    core.findUiBundledScript = SFindUiBundledScript;
    SSetClientCoreHooks(core);

    SClientInterfaceHooks iface = SGetClientInterfaceHooks();
    iface.freeStartupBundles = SFreeFileBundles;
    iface.releaseLogicCfg = SFreeAllFileBundles;
    SSetClientInterfaceHooks(iface);
}
