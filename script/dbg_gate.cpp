/*
 * Turns a debugger call packet into a script method call on a published C++ object, and later
 * detaches that object from Lua. ParseRemoteCall validates the packet and splits it into name and
 * argument bytes. CallGate publishes the object as a global and calls gatePath:name with those
 * arguments. ForgetGateObject has to run before the object is freed, so that no Lua value keeps
 * its pointer.
 */
#include "script/dbg_gate.h"

#include <cstring>
#include <string>

#include <lua.hpp>

#include "script/script_call.h"
#include "script/script_env.h"

namespace zk_dbg {

namespace {
constexpr uint32_t kMaxCallName = 255;
constexpr size_t kMaxPath = 255;

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
} // namespace

bool ParseRemoteCall(const uint8_t* data, uint32_t length, const char** name, uint32_t* nameLength,
                     const uint8_t** args, uint32_t* argsLength)
{
    if (!data || length < 2 || data[0] != 0)
        return false;
    // The zero byte must lie within the 256 bytes after byte 0, which caps the name at 255
    // characters; a shorter packet is searched only up to its end.
    const uint32_t scan = length - 1 < kMaxCallName + 1 ? length - 1 : kMaxCallName + 1;
    const void* zero = std::memchr(data + 1, 0, scan);
    if (!zero)
        return false;
    const auto n = static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - (data + 1));
    // An empty name, where the zero directly follows byte 0, is refused.
    if (n == 0)
        return false;
    // For example, a 10-byte packet 0,'a','b','c',0 followed by five bytes gives a name length of
    // 3, arguments at offset 5 and 5 argument bytes; the arguments may also be empty.
    const char* text = reinterpret_cast<const char*>(data + 1);
    for (uint32_t i = 0; i < n; ++i) {
        if (!IsNameChar(text[i]))
            return false;
    }
    *name = text;
    *nameLength = n;
    *args = data + 2 + n;
    *argsLength = length - 2 - n;
    return true;
}

void CallGate(IScriptEnv* env, void* object, const char* typeName, const char* gatePath,
              const uint8_t* data, uint32_t length)
{
    const char* name = nullptr;
    uint32_t nameLength = 0;
    const uint8_t* args = nullptr;
    uint32_t argsLength = 0;
    if (!env || !ParseRemoteCall(data, length, &name, &nameLength, &args, &argsLength))
        return;
    std::string path = gatePath;
    path += ':';
    path.append(name, nameLength);
    // An over-long combined path skips the call before anything is published.
    if (path.size() > kMaxPath)
        return;
    const int top = env->GetTop();
    // Publishing runs before every call, so the global names the current object; the stack is
    // reset whether or not the push worked.
    if (env->PushUserType(SScriptUserType{object, typeName}))
        env->SetGlobal(gatePath);
    env->SetTop(top);
    {
        // The enclosing block ends the call object's life before the final SetTop restores the
        // stack.
        SScriptCall call(env);
        if (!call.BeginPath(path.c_str()))
            return;
        // Arguments are pushed only when bytes follow the name, and a decoding failure abandons
        // the call.
        if (argsLength > 0 && !env->PushArgBuffer(SScriptArgBuffer{args, argsLength}))
            return;
        call.Call();
    }
    env->SetTop(top);
}

void ForgetGateObject(IScriptEnv* env, void* object, const char* typeName, const char* gatePath)
{
    lua_State* L = env ? env->GetLuaState() : nullptr;
    // Four free slots cover the deepest point reached by the lookups below.
    if (!L || !lua_checkstack(L, 4))
        return;
    const int top = lua_gettop(L);
    // tolua keeps one userdata per pointer in the "tolua_ubox" table of the
    // type's metatable (or the registry's); that userdata is the only way
    // scripts reach the object.
    luaL_getmetatable(L, typeName);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
    } else {
        lua_pushnil(L);
    }
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (lua_istable(L, -1)) {
        const int ubox = lua_gettop(L);
        lua_pushlightuserdata(L, object);
        lua_rawget(L, ubox);
        // The size check keeps the write inside the userdata block; its first pointer-sized bytes
        // hold the object pointer, and they are set to null.
        if (lua_type(L, -1) == LUA_TUSERDATA && lua_objlen(L, -1) >= sizeof(void*)) {
            void* nothing = nullptr;
            std::memcpy(lua_touserdata(L, -1), &nothing, sizeof nothing);
        }
        lua_pop(L, 1);
        // Dropping the ubox entry makes a later push of the same address build a new userdata
        // instead of reusing the cleared one.
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        lua_rawset(L, ubox);
    }
    lua_settop(L, top);
    // Clearing the global as well leaves scripts no path to the object through gatePath.
    if (gatePath) {
        env->PushNil();
        env->SetGlobal(gatePath);
        env->SetTop(top);
    }
}

} // namespace zk_dbg
