#include "script/script_dbg_hooker.h"

#include "script/script_call.h"

namespace {
const char kRegistryKey[] = "SDbgHooker";

void SetDebugField(lua_State* L, const char* field)
{
    // Value on top; stored as Zenkar.Debug[field] when that table exists.
    lua_getglobal(L, "Zenkar");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "Debug");
        if (lua_istable(L, -1)) {
            lua_pushstring(L, field);
            lua_pushvalue(L, -4);
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
}
} // namespace

SScriptDbgHooker::SScriptDbgHooker(IScriptEnv* env, int32_t envId, IScriptRemoteDbgSvr* server)
    : m_env(env), m_envId(envId), m_server(server)
{
    if (lua_State* L = m_env ? m_env->GetLuaState() : nullptr) {
        lua_pushstring(L, kRegistryKey);
        lua_pushlightuserdata(L, this);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

SScriptDbgHooker::~SScriptDbgHooker()
{
    if (lua_State* L = m_env ? m_env->GetLuaState() : nullptr) {
        if (FromState(L) == this) {
            lua_pushstring(L, kRegistryKey);
            lua_pushnil(L);
            lua_rawset(L, LUA_REGISTRYINDEX);
        }
    }
}

SScriptDbgHooker* SScriptDbgHooker::FromState(lua_State* L)
{
    if (!L)
        return nullptr;
    lua_pushstring(L, kRegistryKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    void* p = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    return static_cast<SScriptDbgHooker*>(p);
}

void SScriptDbgHooker::AddBreakPoint(const char* source, int line)
{
    if (source)
        m_breakPoints[source].insert(line);
}

void SScriptDbgHooker::RemoveBreakPoint(const char* source, int line)
{
    if (!source)
        return;
    auto it = m_breakPoints.find(source);
    if (it == m_breakPoints.end())
        return;
    it->second.erase(line);
    if (it->second.empty())
        m_breakPoints.erase(it);
}

bool SScriptDbgHooker::HasBreakPoint(const std::string& source, int line) const
{
    auto it = m_breakPoints.find(source);
    return it != m_breakPoints.end() && it->second.count(line) != 0;
}

void SScriptDbgHooker::AddWatchExpression(const char* expression)
{
    if (expression)
        m_watches.insert(expression);
}

void SScriptDbgHooker::RemoveWatchExpression(const char* expression)
{
    if (expression)
        m_watches.erase(expression);
}

void SScriptDbgHooker::StepInto()
{
    if (m_runMode == kHeld)
        m_runMode = kStepInto;
}

void SScriptDbgHooker::StepOver()
{
    if (m_runMode == kHeld) {
        m_runMode = kStepOver;
        m_stepDepth = m_callDepth;
    }
}

void SScriptDbgHooker::StepOut()
{
    if (m_runMode == kHeld) {
        m_runMode = kStepOut;
        m_stepDepth = m_callDepth;
    }
}

void SScriptDbgHooker::Go()
{
    if (m_runMode == kHeld)
        m_runMode = kRunning;
}

void SScriptDbgHooker::Pause()
{
    if (m_runMode == kRunning)
        m_runMode = kHeld;
}

void SScriptDbgHooker::DoString(const char* text)
{
    if (m_runMode != kHeld || !m_env || !text)
        return;
    SScriptCall call(m_env);
    if (call.BeginPath("Zenkar.Debug:DoStringAtLayer")) {
        m_env->PushString(text);
        call.Call();
    }
}

void SScriptDbgHooker::ChangeCurStackLayer(int layer)
{
    if (m_runMode != kHeld)
        return;
    SelectLayer(layer, 1);
}

bool SScriptDbgHooker::SelectLayer(int layer, int offset)
{
    lua_State* L = m_env ? m_env->GetLuaState() : nullptr;
    if (!L)
        return false;
    if (layer < 0) {
        m_layer = -1;
        m_hasLayer = false;
        lua_pushnil(L);
        SetDebugField(L, "StackFrame");
        return true;
    }
    lua_Debug ar{};
    if (!lua_getstack(L, layer + offset, &ar))
        return false;
    m_layer = layer;
    m_layerRecord = ar;
    m_hasLayer = true;
    // The scripts see the frame's environment and a marker that a frame is
    // selected; the frame itself never leaves this object.
    if (lua_getinfo(L, "f", &ar) && lua_isfunction(L, -1)) {
        lua_getfenv(L, -1);
        SetDebugField(L, "FrameEnv");
    }
    lua_pop(L, 1);
    lua_pushlightuserdata(L, &m_layerRecord);
    SetDebugField(L, "StackFrame");
    return true;
}

void SScriptDbgHooker::EnterBreak(int offset)
{
    m_runMode = kHeld;
    SelectLayer(0, offset);
}

void SScriptDbgHooker::LeaveBreak()
{
    SelectLayer(-1, 0);
    if (m_runMode == kHeld)
        m_runMode = kRunning;
}
