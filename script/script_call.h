#pragma once
#include <cstdint>

class IScriptEnv;
class SScriptEnv;
struct lua_State;

// One call from the logic into a Lua function that the scripts may or may
// not define: found by names (a category table and an event name) or by a
// dotted path, called under the environment's error handler, and the Lua
// stack put back exactly as it was when the record goes. A function that the
// scripts do not define is skipped silently.
//
//   SScriptCall call(env, "OnTeamEvent", "OnMembLeave");
//   env->PushUInt(memberId);
//   call.Call();
class SScriptCall {
public:
    // A cleared record; with an environment it notes the stack top, ready
    // for BeginPath.
    explicit SScriptCall(IScriptEnv* env = nullptr);
    // names: up to four names ended by a null entry. With `self` the value
    // that holds the function becomes its first argument.
    SScriptCall(IScriptEnv* env, const char* const* names, bool self = false);
    SScriptCall(IScriptEnv* env, const char* table, const char* func, bool self = false);
    ~SScriptCall();
    SScriptCall(const SScriptCall&) = delete;
    SScriptCall& operator=(const SScriptCall&) = delete;

    // Finds the function by a path such as "Zenkar.Debug:DoStringAtLayer";
    // a ":" before the last segment passes the table as self.
    bool BeginPath(const char* path);

    // False without a function, or when the script raised an error (printed
    // once through the environment's printer).
    bool Call();

    bool IsFound() const { return m_found; }
    int GetFuncIndex() const { return m_funcIndex; }
    int GetResultCount() const { return m_results; }
    // Result k lies at GetFuncIndex() + k for k below GetResultCount().
    bool GetSecondIntResult(int32_t* out) const;
    IScriptEnv* GetEnv() const { return m_env; }

private:
    void Begin(const char* const* names, const char* path, bool self);
    int Top() const;

    IScriptEnv* m_env = nullptr;
    SScriptEnv* m_std = nullptr;   // m_env, when it is the standard environment with a state
    lua_State* m_L = nullptr;      // the environment's state, when it has one
    int m_savedTop = 0;
    int m_funcIndex = 0;
    bool m_found = false;
    int m_results = 0;
};
