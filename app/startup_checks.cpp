/*
 * Loads the UI scripts' bundle and explains a failed UI start script. SUiStartScriptFault first
 * asks the client core's script environment whether the script ran to its end, then searches the
 * bundle itself, so that a script the bundle lacks is told apart from one whose own error stopped
 * it.
 */
#include "app/startup_checks.h"

#include <string>

#include "config/res_bundle.h"
#include "core/client_core.h"
#include "pak/data_fault.h"
#include "script/script_env.h"

bool SLoadUiBundle()
{
    if (SLoadFileBundle(kUiBundlePath, kBundleScui))
        return true;
    SReportDataFault(std::string("UI bundle ") + kUiBundlePath + " not loaded: the UI scripts are read from the packs");
    return false;
}

std::string SUiStartScriptFault(bool ran, bool fromBundle)
{
    SClientCore* core = SGetClientCore();
    IScriptEnv* env = core != nullptr ? core->GetScriptEnv() : nullptr;
    // The environment notes a script file only once it ran to its end.
    if (ran && (env == nullptr || env->IsLoaded(kUiStartScriptPath)))
        return "";
    const std::string script = std::string("The UI start script ") + kUiStartScriptPath;
    if (!fromBundle)
        return script + " from the packs did not run to its end: it is missing there, or its error is in the game log";
    const char* data = nullptr;
    uint32_t length = 0;
    // The bundle is searched only when it served the scripts; finding the script there means the
    // bundle was fine and the script failed while running.
    if (!SFindUiBundledScript(kUiStartScriptPath, &data, &length))
        return script + " did not run: the UI bundle " + kUiBundlePath + " does not hold it";
    return script + " from the UI bundle " + kUiBundlePath + " did not run to its end: its error is in the game log";
}
