#pragma once
#include <array>
#include <cstdint>
#include <string>

// Where the script environment gets the bytes of a script file when no
// script loader is set, and the key under which it remembers a file that ran.
// These are the only places that know how script files are stored.
namespace zk_script {


// Three 32-bit hashes of the path with ASCII letters compared without case;
// nothing else is normalised, so "./a.lua" and "a.lua" differ.
using ScriptPathKey = std::array<uint32_t, 3>;
ScriptPathKey MakeScriptPathKey(const char* path);

} // namespace zk_script
