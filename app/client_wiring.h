#pragma once
#include "app/launch_params.h"

// Connects the layers that cannot name each other: the client core opens the
// Lua API package, takes its table readers and looks up string texts through
// hooks; the client interface runs the configuration start-up, creates the
// object pools and frees the bundles and tables; the Lua API reaches the
// core, the tables, the script texts and the text filter through its host
// table; every module's seams are installed with the module that answers
// them. Call once, before the application runs.
void SInstallClientWiring(const SLaunchParams& params);

// Undoes every installer SInstallClientWiring called, last first, so that no
// module keeps a pointer to a neighbour or a hook of a client that is gone.
// Call it after the client core has shut down and been released.
void SRemoveClientWiring();
