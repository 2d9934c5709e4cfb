// The scripts' own library: the Zenkar table, the replaced print, loadfile,
// dofile and require, and the script side of the debugger.
#include <cstring>

#include "script/script_dbg_hooker.h"
#include "script/script_env_impl.h"
#include "tolua++.h"
#include "tolua_znk_env.h"

namespace {

int L_GetEnvName(lua_State* L)
{
    lua_pushstring(L, SScriptEnv::FromUpvalue(L)->GetEnvName());
    return 1;
}

// The path is the last argument and must be a string.
const char* PathArgument(lua_State* L)
{
    const int top = lua_gettop(L);
    return luaL_checkstring(L, top > 0 ? top : 1);
}

int L_Loadfile(lua_State* L)
{
    const char* path = PathArgument(L);
    SScriptEnv* env = SScriptEnv::FromUpvalue(L);
    return env->LoadFileChunk(path) ? 1 : 0;
}

int L_Dofile(lua_State* L)
{
    const char* path = PathArgument(L);
    SScriptEnv::FromUpvalue(L)->Dofile(path);
    return 0;
}

int L_IsLoaded(lua_State* L)
{
    SScriptEnv* env = SScriptEnv::FromUpvalue(L);
    const bool loaded = lua_type(L, 1) == LUA_TSTRING && env->IsLoaded(lua_tostring(L, 1));
    lua_pushnumber(L, loaded ? 1 : 0);
    return 1;
}

// Each piece goes to the printer on its own: the texts, the tabs between
// them and the closing line end.
int L_Print(lua_State* L)
{
    SScriptEnv* env = SScriptEnv::FromUpvalue(L);
    const int n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        const char* s = lua_tostring(L, -1);
        if (!s || lua_type(L, -1) != LUA_TSTRING)
            return luaL_error(L, LUA_QL("tostring") " must return a string to " LUA_QL("print"));
        if (i > 1)
            env->Print("\t");
        env->Print(s);
        lua_pop(L, 1);
    }
    env->Print("\n");
    return 0;
}

int L_GetCurMemUsed(lua_State* L)
{
    lua_pushnumber(L, SScriptEnv::FromUpvalue(L)->GetCurMemUsed());
    return 1;
}

// The frame that Zenkar.Debug's variable functions work on: the one the
// debug hooker selected while it holds the scripts, and none otherwise.
const lua_Debug* SelectedFrame(lua_State* L)
{
    SScriptDbgHooker* hooker = SScriptDbgHooker::FromState(L);
    return hooker ? hooker->SelectedFrame() : nullptr;
}

// Index of the first local named `name` (internal "(...)" names skipped), 0 when none.
int FindLocal(lua_State* L, const lua_Debug* frame, const char* name)
{
    lua_Debug ar = *frame;
    for (int n = 1;; ++n) {
        const char* local = lua_getlocal(L, &ar, n);
        if (!local)
            return 0;
        lua_pop(L, 1);
        if (local[0] != '(' && std::strcmp(local, name) == 0)
            return n;
    }
}

// Pushes the selected frame's function, or returns false.
bool PushFrameFunction(lua_State* L, const lua_Debug* frame)
{
    lua_Debug ar = *frame;
    if (!lua_getinfo(L, "f", &ar))
        return false;
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

int FindUpvalue(lua_State* L, int func, const char* name)
{
    for (int n = 1;; ++n) {
        const char* up = lua_getupvalue(L, func, n);
        if (!up)
            return 0;
        lua_pop(L, 1);
        if (up[0] != '(' && std::strcmp(up, name) == 0)
            return n;
    }
}

int L_GetLocal(lua_State* L)
{
    const lua_Debug* frame = SelectedFrame(L);
    if (lua_type(L, 1) != LUA_TSTRING || !frame) {
        lua_pushnil(L);
        return 1;
    }
    lua_Debug ar = *frame;
    int n = FindLocal(L, frame, lua_tostring(L, 1));
    if (n == 0 || !lua_getlocal(L, &ar, n))
        lua_pushnil(L);
    return 1;
}

int L_SetLocal(lua_State* L)
{
    if (lua_gettop(L) < 2 || lua_type(L, 1) != LUA_TSTRING)
        return 0;
    const lua_Debug* frame = SelectedFrame(L);
    int n = frame ? FindLocal(L, frame, lua_tostring(L, 1)) : 0;
    if (n == 0) {
        lua_pushnumber(L, 0);
        return 1;
    }
    lua_Debug ar = *frame;
    lua_pushvalue(L, 2);
    if (!lua_setlocal(L, &ar, n))
        lua_pop(L, 1);
    lua_pushnumber(L, 1);
    return 1;
}

int L_GetUpValue(lua_State* L)
{
    if (lua_gettop(L) < 1 || lua_type(L, 1) != LUA_TSTRING)
        return 0;
    const lua_Debug* frame = SelectedFrame(L);
    if (!frame || !PushFrameFunction(L, frame)) {
        lua_pushnil(L);
        return 1;
    }
    const int func = lua_gettop(L);
    int n = FindUpvalue(L, func, lua_tostring(L, 1));
    if (n == 0 || !lua_getupvalue(L, func, n))
        lua_pushnil(L);
    return 1;
}

int L_SetUpValue(lua_State* L)
{
    if (lua_gettop(L) < 2 || lua_type(L, 1) != LUA_TSTRING)
        return 0;
    const lua_Debug* frame = SelectedFrame(L);
    int result = 0;
    if (frame && PushFrameFunction(L, frame)) {
        const int func = lua_gettop(L);
        int n = FindUpvalue(L, func, lua_tostring(L, 1));
        if (n != 0) {
            lua_pushvalue(L, 2);
            if (lua_setupvalue(L, func, n))
                result = 1;
            else
                lua_pop(L, 1);
        }
    }
    lua_pushnumber(L, result);
    return 1;
}

void SetClosure(lua_State* L, SScriptEnv* env, const char* name, lua_CFunction f)
{
    lua_pushstring(L, name);
    lua_pushlightuserdata(L, env);
    lua_pushcclosure(L, f, 1);
    lua_rawset(L, -3);
}

int OpenEnvPackage(lua_State* L)
{
    auto* env = static_cast<SScriptEnv*>(lua_touserdata(L, 1));
    lua_settop(L, 0);

    // 1. The Zenkar table.
    lua_newtable(L);
    SetClosure(L, env, "GetEnvName", L_GetEnvName);
    SetClosure(L, env, "Loadfile", L_Loadfile);
    SetClosure(L, env, "Dofile", L_Dofile);
    SetClosure(L, env, "IsLoaded", L_IsLoaded);
    SetClosure(L, env, "Print", L_Print);
    SetClosure(L, env, "GetCurMemUsed", L_GetCurMemUsed);
    SetClosure(L, env, "ErrorFunc", &SScriptEnv::ErrorHandler);
    lua_setglobal(L, "Zenkar");

    // 2 and 3. tolua++, the debugger classes and the Lua text.
    tolua_open(L);
    tolua_znk_env_open(L);

    // 4. The variable functions of the debugger.
    lua_getglobal(L, "Zenkar");
    lua_getfield(L, -1, "Debug");
    if (!lua_istable(L, -1))
        return luaL_error(L, "Zenkar.Debug missing");
    SetClosure(L, env, "GetLocal", L_GetLocal);
    SetClosure(L, env, "SetLocal", L_SetLocal);
    SetClosure(L, env, "GetUpValue", L_GetUpValue);
    SetClosure(L, env, "SetUpValue", L_SetUpValue);
    lua_settop(L, 0);

    // No binding hands objects to the scripts for collection, and scripts
    // must not claim one: an object owned by the logic would be deleted by
    // the garbage collector.
    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_setfield(L, -2, "takeownership");
    }
    lua_settop(L, 0);
    return 0;
}

} // namespace

bool SScriptEnv::InstallEnvFunctions()
{
    // Run under a protected call: an error in the Lua text fails the opening
    // instead of ending the process.
    const int top = lua_gettop(m_L);
    lua_pushcfunction(m_L, OpenEnvPackage);
    lua_pushlightuserdata(m_L, this);
    const int rc = lua_pcall(m_L, 1, 0, 0);
    if (rc != 0 && lua_isstring(m_L, -1)) {
        std::fputs(lua_tostring(m_L, -1), stderr);
        std::fputs("\n", stderr);
    }
    lua_settop(m_L, top);
    return rc == 0;
}
