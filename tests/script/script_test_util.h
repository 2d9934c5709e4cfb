#pragma once
// Shared bits of the script tests: an environment with a recording printer.
#include <string>
#include <vector>

#include "script/script_env.h"

namespace zkscript_test {

struct RecordingPrinter : IScriptPrinter {
    std::vector<std::string> texts;
    void Print(const char* text) override { texts.emplace_back(text); }
    std::string Joined() const
    {
        std::string all;
        for (const auto& t : texts)
            all += t;
        return all;
    }
    // Texts that hold an error trace.
    int Errors() const
    {
        int n = 0;
        for (const auto& t : texts)
            n += t.find("] Error:\n") != std::string::npos ? 1 : 0;
        return n;
    }
};

// An open environment with a recording printer, released at the end.
struct EnvFixture {
    IScriptEnv* env = SCreateScriptEnv();
    RecordingPrinter printer;
    EnvFixture()
    {
        if (env)
            env->SetPrinter(&printer);
    }
    ~EnvFixture()
    {
        if (env)
            env->Release();
    }
    lua_State* L() const { return env->GetLuaState(); }
    // Runs a text and returns the global `name` as a string ("" when not one).
    std::string Global(const char* name)
    {
        lua_getglobal(L(), name);
        std::string s = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "";
        lua_pop(L(), 1);
        return s;
    }
};

} // namespace zkscript_test
