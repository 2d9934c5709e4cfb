#pragma once
#include "app/launch_params.h"

// Connects the layers that cannot name each other: the client core opens the
// Lua API package through a hook, the Lua API reaches the core through its
// host table, and the client interface frees the start-up bundles. Pieces of
// the client that are not built yet stay unset, so their steps are skipped.
// Call once, before the application runs.
void SInstallClientWiring(const SLaunchParams& params);
