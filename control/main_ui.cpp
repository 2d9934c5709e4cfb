#include "control/main_ui.h"

#include "core/client_core.h"
#include "script/script_call.h"

void SShowMainUI()
{
    // No cut-scene movie module is part of this build yet, so no movie can
    // be playing here.
    IScriptEnv* env = SGetScriptEnv();
    if (env == nullptr)
        return;
    SScriptCall call(env);
    if (call.BeginPath("MainUI:Show"))
        call.Call();
}
