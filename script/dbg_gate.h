#pragma once
// The remote-call gate shared by both ends of the debugger protocol: a call
// packet becomes a method call on an object that is published to the scripts
// under a global path, and the published object is cut loose when its C++
// object goes away.
#include <cstdint>

class IScriptEnv;
struct lua_State;

namespace zk_dbg {

// The call name of a remote-call packet (byte 0, the name, a zero byte,
// tagged arguments): at most 255 characters of letters, digits and "_".
// A name with "." or ":" would reach other fields than the gate's methods.
// False for anything else; `name` and `args` point into `data`.
bool ParseRemoteCall(const uint8_t* data, uint32_t length, const char** name, uint32_t* nameLength,
                     const uint8_t** args, uint32_t* argsLength);

// Stores `object` (tolua type `typeName`) as the global `gatePath` and calls
// gatePath:name(arguments...) as an event call. A name without a method and
// arguments that cannot be decoded skip the call. The stack is restored.
void CallGate(IScriptEnv* env, void* object, const char* typeName, const char* gatePath,
              const uint8_t* data, uint32_t length);

// Makes every Lua value that still refers to `object` as `typeName` refer to
// nothing, so that a later method call on a kept copy raises "invalid 'self'"
// instead of reaching freed memory, and clears the global `gatePath`.
void ForgetGateObject(IScriptEnv* env, void* object, const char* typeName, const char* gatePath);

} // namespace zk_dbg
