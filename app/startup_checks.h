#pragma once
#include <string>

// Checks of the scripts stage that stop the start-up with a message naming
// the file, instead of letting a UI without its start script run on into a
// stream of "no function" errors.

// The UI scripts' bundle path, and the UI start script it serves.
inline constexpr const char* kUiBundlePath = "./misc/scui.cfg";
inline constexpr const char* kUiStartScriptPath = "./scripts/ui/znk_main.lua";

// Reads the UI scripts' bundle into its slot. False when it does not load:
// the bundle loader has said why, naming the file, and this adds that the
// UI scripts are read from the packs instead.
bool SLoadUiBundle();

// After the UI start script was run (`ran`: what running it answered;
// `fromBundle`: the UI bundle served the scripts): empty when it ran to its
// end, else a sentence naming the script, where it came from and why it did
// not run when that is known. The script's own error has been written to
// standard error and the game log before. Without a client core only `ran`
// decides.
std::string SUiStartScriptFault(bool ran, bool fromBundle);
