#include "app/startup_checks.h"

#include <string>

#include "config/res_bundle.h"
#include "core/client_core.h"
#include "pak/data_fault.h"
#include "script/script_env.h"

int32_t SLoadUiBundleChecked()
{
    switch (SReadFileBundle(kUiBundlePath, kBundleScui)) {
    case EBundleRead::kLoaded:
        return 1;
    case EBundleRead::kMissing:
        SReportDataFault(std::string("UI bundle ") + kUiBundlePath + " not found: the UI scripts are read from the packs");
        return 0;
    case EBundleRead::kDamaged:
    case EBundleRead::kUnreadable:
        break;
    }
    SFreeFileBundle(kBundleScui);
    SReportDataFault(std::string("The UI cannot start without its bundle ") + kUiBundlePath +
                     " (reinstall or repair the game files)");
    return -1;
}

bool SCheckUiStartScriptRan(bool fromBundle)
{
    SClientCore* core = SGetClientCore();
    IScriptEnv* env = core != nullptr ? core->GetScriptEnv() : nullptr;
    if (env == nullptr || env->IsLoaded(kUiStartScriptPath))
        return true;
    std::string line = std::string("The UI start script ") + kUiStartScriptPath + " did not run";
    if (fromBundle) {
        const char* data = nullptr;
        uint32_t length = 0;
        if (!SFindUiBundledScript(kUiStartScriptPath, &data, &length))
            line += std::string(": the UI bundle ") + kUiBundlePath + " does not hold it";
        else
            line += std::string(" (read from the UI bundle ") + kUiBundlePath + "): its error is in the script log";
    } else {
        line += " (read from the packs): it is missing, or its error is in the script log";
    }
    SReportDataFault(line + "; the start-up stops");
    return false;
}
