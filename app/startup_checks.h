#pragma once
#include <cstdint>

// Checks of the scripts stage that stop the start-up with a message naming
// the file, instead of letting a UI without its start script run on into a
// stream of "no function" errors.

// The UI scripts' bundle path, and the UI start script it serves.
inline constexpr const char* kUiBundlePath = "./misc/scui.cfg";
inline constexpr const char* kUiStartScriptPath = "./scripts/ui/znk_main.lua";

// Reads the UI scripts' bundle into its slot: 1 loaded; 0 not there (the
// UI scripts are then read from the packs, reported as a note); -1 there but
// unreadable or damaged (reported naming the file): the start-up stops.
int32_t SLoadUiBundleChecked();

// After the UI start script was run: true when it ran to its end. Otherwise
// reports which script did not run, where it was looked for and why when
// that is known (`fromBundle`: the UI bundle served the scripts), and gives
// false. True without a client core (nothing to ask).
bool SCheckUiStartScriptRan(bool fromBundle);
