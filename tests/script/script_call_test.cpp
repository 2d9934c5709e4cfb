#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "script/script_call.h"
#include "script/script_env.h"
#include "tests/script/script_test_util.h"

using zkscript_test::EnvFixture;

namespace {

const char kScripts[] = R"(
Ev = {}
Ev.Number = 5
function Ev.Fail() error('failed here') end
function Ev.Three(a, b) return a, b, a + b end
function Ev.Nothing() end
function Ev.Outer(x) local n = Nested(x) return n + 1 end
function Ev.Inner(x) return x * 10, 'second' end
Obj = {}
function Obj.Kind(a, b) return type(a), b end
)";

struct CallCase {
    const char* name;
    const char* path;       // by path when set
    const char* names[3];   // else by names
    bool self;
    int args;               // numbers 1..args pushed
    bool expectFound;
    bool expectCall;
    int expectResults;
    int expectErrors;
    const char* expectFirst;  // tostring of result 0, when results exist
};

void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

// A C function that makes a call of its own while the outer one runs.
int Nested(lua_State* L)
{
    auto* env = static_cast<IScriptEnv*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int x = static_cast<int>(lua_tonumber(L, 1));
    const int before = env->GetTop();
    int32_t value = -1;
    {
        SScriptCall call(env, "Ev", "Inner");
        env->PushInt(x);
        if (call.Call() && call.GetResultCount() == 2)
            env->ToInt(call.GetFuncIndex(), &value);
    }
    if (env->GetTop() != before)
        return luaL_error(L, "nested call left the stack changed");
    lua_pushnumber(L, value);
    return 1;
}

class ScriptCallCases : public ::testing::TestWithParam<CallCase> {};

TEST_P(ScriptCallCases, Case)
{
    const CallCase& c = GetParam();
    EnvFixture fx;
    IScriptEnv* e = fx.env;
    const SScriptFunction fns[] = {{"Nested", Nested}, {nullptr, nullptr}};
    ASSERT_TRUE(e->RegisterFunctions(nullptr, fns));
    ASSERT_TRUE(e->DoString(kScripts));
    // Something of the caller's own lies on the stack already.
    e->PushString("caller");
    e->PushInt(42);
    const int before = e->GetTop();
    std::string first;
    {
        std::optional<SScriptCall> record;
        if (c.path) {
            record.emplace(e);
            record->BeginPath(c.path);
        } else {
            record.emplace(e, c.names, c.self);
        }
        SScriptCall& call = *record;
        EXPECT_EQ(call.IsFound(), c.expectFound);
        for (int i = 1; i <= c.args; ++i)
            e->PushInt(i);
        EXPECT_EQ(call.Call(), c.expectCall);
        EXPECT_EQ(call.GetResultCount(), c.expectResults);
        if (call.GetResultCount() > 0) {
            lua_State* L = fx.L();
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, call.GetFuncIndex());
            lua_call(L, 1, 1);
            first = lua_tostring(L, -1);
        }
    }
    EXPECT_EQ(e->GetTop(), before);
    EXPECT_EQ(fx.printer.Errors(), c.expectErrors) << fx.printer.Joined();
    EXPECT_EQ(static_cast<int>(fx.printer.texts.size()), c.expectErrors) << fx.printer.Joined();
    if (c.expectResults > 0) {
        EXPECT_EQ(first, c.expectFirst);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptCallCases,
    ::testing::Values(
        CallCase{"MissingTable", nullptr, {"NoSuchTable", "Three", nullptr}, false, 2,
                 false, false, 0, 0, ""},
        CallCase{"MissingFunction", nullptr, {"Ev", "Missing", nullptr}, false, 2,
                 false, false, 0, 0, ""},
        CallCase{"NotAFunction", nullptr, {"Ev", "Number", nullptr}, false, 0,
                 true, false, 0, 1, ""},
        CallCase{"ScriptError", nullptr, {"Ev", "Fail", nullptr}, false, 1,
                 true, false, 0, 1, ""},
        CallCase{"ThreeResults", nullptr, {"Ev", "Three", nullptr}, false, 2,
                 true, true, 3, 0, "1"},
        CallCase{"NoResults", nullptr, {"Ev", "Nothing", nullptr}, false, 0,
                 true, true, 0, 0, ""},
        CallCase{"NestedCall", nullptr, {"Ev", "Outer", nullptr}, false, 1,
                 true, true, 1, 0, "11"},
        CallCase{"SelfFlagPassesTheTable", nullptr, {"Obj", "Kind", nullptr}, true, 1,
                 true, true, 2, 0, "table"},
        CallCase{"PathWithColonPassesTheTable", "Obj:Kind", {}, false, 1,
                 true, true, 2, 0, "table"},
        CallCase{"PathWithDotDoesNot", "Obj.Kind", {}, false, 1,
                 true, true, 2, 0, "number"},
        CallCase{"PathMissing", "Obj.None.Deeper", {}, false, 3,
                 false, false, 0, 0, ""},
        CallCase{"PathErrorInFunction", "Ev.Fail", {}, false, 0,
                 true, false, 0, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptCall, ResultsLieAboveTheFunction)
{
    EnvFixture fx;
    ASSERT_TRUE(fx.env->DoString(kScripts));
    SScriptCall call(fx.env, "Ev", "Three");
    fx.env->PushInt(4);
    fx.env->PushInt(5);
    ASSERT_TRUE(call.Call());
    ASSERT_EQ(call.GetResultCount(), 3);
    int32_t v[3] = {};
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(fx.env->ToInt(call.GetFuncIndex() + k, &v[k]));
    EXPECT_EQ(v[0], 4);
    EXPECT_EQ(v[1], 5);
    EXPECT_EQ(v[2], 9);
    int32_t second = 0;
    EXPECT_TRUE(call.GetSecondIntResult(&second));
    EXPECT_EQ(second, 5);
}

TEST(ScriptCall, NoResultsMeansNoSecondResult)
{
    EnvFixture fx;
    ASSERT_TRUE(fx.env->DoString(kScripts));
    SScriptCall call(fx.env, "Ev", "Nothing");
    ASSERT_TRUE(call.Call());
    int32_t second = 0;
    EXPECT_FALSE(call.GetSecondIntResult(&second));
}

TEST(ScriptCall, NullEnvironmentIsInert)
{
    SScriptCall call(nullptr, "Ev", "Three");
    EXPECT_FALSE(call.IsFound());
    EXPECT_FALSE(call.Call());
    EXPECT_FALSE(call.BeginPath("Ev.Three"));
}

TEST(ScriptCall, FunctionDefinedLaterIsFoundOnTheNextCall)
{
    EnvFixture fx;
    {
        SScriptCall call(fx.env, "Late", "F");
        EXPECT_FALSE(call.Call());
    }
    ASSERT_TRUE(fx.env->DoString("Late = { F = function() return 1 end }"));
    SScriptCall call(fx.env, "Late", "F");
    EXPECT_TRUE(call.Call());
}

TEST(ScriptCall, UserdataHolderWithFailingIndexIsSkipped)
{
    // A table whose __index raises must not escape the protected world.
    EnvFixture fx;
    ASSERT_TRUE(fx.env->DoString(
        "Trap = setmetatable({}, {__index = function() error('trap') end})"));
    SScriptCall call(fx.env, "Trap", "F");
    EXPECT_FALSE(call.IsFound());
    EXPECT_FALSE(call.Call());
    EXPECT_TRUE(fx.printer.texts.empty());
}

} // namespace
