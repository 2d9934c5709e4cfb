#pragma once
#include <cstdint>

#include "base/zenkar.h"

class IScriptEnv;

// The debugger server as the script environment sees it: an environment
// registers to get a debug hooker and an id, and leaves with that id.
class IScriptRemoteDbgSvr : public IZenkar {
public:
    // The id given to the environment; its hooker is installed at once.
    virtual int32_t RegisterEnv(IScriptEnv* env) = 0;
    // Removes the entry and its hooker.
    virtual void UnregisterEnv(int32_t envId) = 0;
};
