#include "script/ui_script_env.h"

#include <lua.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "script/lua_number.h"

namespace {

// The registry table of the published functions' boxes, keyed by the
// function object: a box holds the object's address and is cleared when the
// function is removed, so a script that kept the Lua function calls nothing
// that is gone.
const char kPublishedKey[] = "zk.ui.published";

// The box table on the stack's top (made when missing).
void PushPublishedBoxes(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kPublishedKey);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kPublishedKey);
}

// The C side of a published function: the box of the function object is the
// closure's upvalue. Arguments reach it as strings and integers; its results
// come back as numbers.
int CallPublished(lua_State* L)
{
    auto* box = static_cast<IUiScriptFunction**>(lua_touserdata(L, lua_upvalueindex(1)));
    IUiScriptFunction* function = box != nullptr ? *box : nullptr;
    if (function == nullptr)
        return luaL_error(L, "the UI that gave this function is gone");
    const int count = lua_gettop(L);
    // The texts stay on the Lua stack, alive through the call.
    std::vector<SUiScriptArg> args(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        SUiScriptArg& a = args[static_cast<size_t>(i)];
        switch (lua_type(L, i + 1)) {
        case LUA_TSTRING:
            a.text = lua_tolstring(L, i + 1, &a.length);
            break;
        case LUA_TNUMBER:
            a.kind = SUiScriptArg::kInteger;
            a.integer = zk_lua::NumberToInt64(lua_tonumber(L, i + 1));
            break;
        default:
            break;
        }
    }
    int64_t results[IUiScriptFunction::kMaxResults] = {};
    std::string error;
    int32_t n = function->Call(args.data(), count, results, &error);
    if (n < 0) {
        // Lua is built as C++: raising the error unwinds this frame.
        lua_pushlstring(L, error.data(), error.size());
        return lua_error(L);
    }
    if (n > IUiScriptFunction::kMaxResults)
        n = IUiScriptFunction::kMaxResults;
    luaL_checkstack(L, n, "too many results");
    for (int32_t i = 0; i < n; ++i)
        lua_pushnumber(L, static_cast<lua_Number>(results[i]));
    return n;
}

} // namespace

IUiScriptEnv::Result SLuaUiScriptEnv::RunText(const char* text, std::string* error)
{
    if (m_lua == nullptr || text == nullptr)
        return kFailed;
    int top = lua_gettop(m_lua);
    // A literal chunk name: an error message never quotes the text.
    bool ok = luaL_loadbuffer(m_lua, text, std::strlen(text), "=ui") == 0 &&
              lua_pcall(m_lua, 0, 0, 0) == 0;
    if (!ok)
        TakeError(error);
    lua_settop(m_lua, top);
    return ok ? kDone : kFailed;
}

IUiScriptEnv::Result SLuaUiScriptEnv::CallFunction(const char* functionPath, const SUiScriptArg* args,
                                                   int32_t count, std::string* error)
{
    if (m_lua == nullptr || functionPath == nullptr || count < 0 || (count > 0 && args == nullptr))
        return kNoFunction;
    int top = lua_gettop(m_lua);
    Result result = kDone;
    if (!PushFunction(functionPath) || !lua_checkstack(m_lua, count + 1)) {
        result = kNoFunction;
    } else {
        for (int32_t i = 0; i < count; ++i) {
            const SUiScriptArg& a = args[i];
            if (a.kind == SUiScriptArg::kInteger)
                lua_pushnumber(m_lua, static_cast<lua_Number>(a.integer));
            else if (a.text == nullptr)
                lua_pushnil(m_lua);
            else
                lua_pushlstring(m_lua, a.text, a.length);
        }
        if (lua_pcall(m_lua, count, 0, 0) != 0) {
            TakeError(error);
            result = kFailed;
        }
    }
    lua_settop(m_lua, top);
    return result;
}

// The global table and the name of a path "Table.Name"; false for any other
// form.
static bool SplitPublishedPath(const char* path, std::string* table, const char** name)
{
    const char* dot = path != nullptr ? std::strchr(path, '.') : nullptr;
    if (dot == nullptr || dot == path || dot[1] == '\0' || std::strchr(dot + 1, '.') != nullptr)
        return false;
    table->assign(path, static_cast<size_t>(dot - path));
    *name = dot + 1;
    return true;
}

bool SLuaUiScriptEnv::PublishFunction(const char* path, IUiScriptFunction* function)
{
    std::string table;
    const char* name = nullptr;
    if (m_lua == nullptr || function == nullptr || !SplitPublishedPath(path, &table, &name))
        return false;
    const int top = lua_gettop(m_lua);
    lua_getglobal(m_lua, table.c_str());
    if (lua_isnil(m_lua, -1)) {
        lua_pop(m_lua, 1);
        lua_newtable(m_lua);
        lua_pushvalue(m_lua, -1);
        lua_setglobal(m_lua, table.c_str());
    }
    if (!lua_istable(m_lua, -1)) {
        lua_settop(m_lua, top);
        return false;
    }
    const int tableIndex = lua_gettop(m_lua);
    lua_pushstring(m_lua, name);
    auto* box = static_cast<IUiScriptFunction**>(lua_newuserdata(m_lua, sizeof(IUiScriptFunction*)));
    *box = function;
    PushPublishedBoxes(m_lua);
    lua_pushlightuserdata(m_lua, function);
    lua_pushvalue(m_lua, -3);
    lua_rawset(m_lua, -3);
    lua_pop(m_lua, 1);
    lua_pushcclosure(m_lua, CallPublished, 1);
    lua_rawset(m_lua, tableIndex);
    lua_settop(m_lua, top);
    return true;
}

void SLuaUiScriptEnv::WithdrawFunction(const char* path, IUiScriptFunction* function)
{
    if (m_lua == nullptr || function == nullptr)
        return;
    const int top = lua_gettop(m_lua);
    // Every Lua function made for it, wherever a script keeps it, now calls
    // nothing.
    PushPublishedBoxes(m_lua);
    lua_pushlightuserdata(m_lua, function);
    lua_rawget(m_lua, -2);
    if (auto* box = static_cast<IUiScriptFunction**>(lua_touserdata(m_lua, -1)))
        *box = nullptr;
    lua_pop(m_lua, 1);
    lua_pushlightuserdata(m_lua, function);
    lua_pushnil(m_lua);
    lua_rawset(m_lua, -3);
    std::string table;
    const char* name = nullptr;
    if (SplitPublishedPath(path, &table, &name)) {
        lua_getglobal(m_lua, table.c_str());
        if (lua_istable(m_lua, -1)) {
            lua_pushstring(m_lua, name);
            lua_pushnil(m_lua);
            lua_rawset(m_lua, -3);
        }
    }
    lua_settop(m_lua, top);
}

// Pushes the function at a dotted path (lookups through plain tables only,
// so no script code runs while it is found). False when there is none; the
// caller puts the stack back.
bool SLuaUiScriptEnv::PushFunction(const char* path)
{
    std::string name;
    const char* p = path;
    bool first = true;
    while (true) {
        const char* dot = std::strchr(p, '.');
        name.assign(p, dot != nullptr ? static_cast<size_t>(dot - p) : std::strlen(p));
        if (name.empty())
            return false;
        if (first) {
            lua_getglobal(m_lua, name.c_str());
            first = false;
        } else {
            if (!lua_istable(m_lua, -1))
                return false;
            lua_pushlstring(m_lua, name.data(), name.size());
            lua_rawget(m_lua, -2);
            lua_remove(m_lua, -2);
        }
        if (dot == nullptr)
            break;
        p = dot + 1;
    }
    return lua_isfunction(m_lua, -1);
}

void SLuaUiScriptEnv::TakeError(std::string* error)
{
    const char* message = lua_tostring(m_lua, -1);
    if (error != nullptr)
        *error = message != nullptr ? message : "(error object is not a string)";
}
