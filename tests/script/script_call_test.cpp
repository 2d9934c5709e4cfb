/*
 * Tests SScriptCall, a call record that looks up a Lua function when it is built, by a list of
 * names or by a path string, then takes the arguments the caller pushes after it. Call runs the
 * function so that a script error is printed, not raised, and leaves the results on the stack from
 * GetFuncIndex upward until the record is destroyed, when the stack returns to the height it
 * found. Each case checks IsFound, Call, the result count, the first result, the stack height and
 * how many error texts reached the printer. The table-driven cases run both on the standard
 * environment and through ForwardingEnv, which must give the same answers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "script/script_call.h"
#include "script/script_env.h"
#include "tests/script/script_test_util.h"

using zkscript_test::EnvFixture;

namespace {

// An environment of another class that hands every operation to a standard
// one: a call record must give the same answers through it, where it cannot
// take the short cuts it takes on the standard environment.
class ForwardingEnv final : public IScriptEnv {
public:
    // Every method passes straight to the inner environment; only reference counting stays local.
    explicit ForwardingEnv(IScriptEnv* inner) : m_in(inner) {}
    // Fixed counts keep the environment's ownership with the fixture that created it.
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    int32_t GetRefCount() override { return 1; }
    const char* GetEnvName() override { return m_in->GetEnvName(); }
    bool SetEnvName(const char* name) override { return m_in->SetEnvName(name); }
    lua_State* GetLuaState() override { return m_in->GetLuaState(); }
    bool SetScriptPak(const char* pak) override { return m_in->SetScriptPak(pak); }
    bool SetDofileFilter(IScriptDofileFilter* f) override { return m_in->SetDofileFilter(f); }
    bool Dofile(const char* path) override { return m_in->Dofile(path); }
    bool IsLoaded(const char* path) override { return m_in->IsLoaded(path); }
    void ClearLoaded() override { m_in->ClearLoaded(); }
    bool DoString(const char* text) override { return m_in->DoString(text); }
    IScriptPrinter* SetPrinter(IScriptPrinter* p) override { return m_in->SetPrinter(p); }
    void Print(const char* text) override { m_in->Print(text); }
    bool SetGlobalModiMode(bool allow) override { return m_in->SetGlobalModiMode(allow); }
    uint32_t GetCurMemUsed() override { return m_in->GetCurMemUsed(); }
    bool RegisterFunctions(const char* t, const SScriptFunction* l) override
    {
        return m_in->RegisterFunctions(t, l);
    }
    bool AttachDebugger(IScriptRemoteDbgSvr* s) override { return m_in->AttachDebugger(s); }
    bool IsDebuggerAttached() override { return m_in->IsDebuggerAttached(); }
    bool SetTop(int index) override { return m_in->SetTop(index); }
    int GetTop() override { return m_in->GetTop(); }
    bool Pop(int n) override { return m_in->Pop(n); }
    bool CheckStack(int n) override { return m_in->CheckStack(n); }
    bool PushArgBuffer(const SScriptArgBuffer& a) override { return m_in->PushArgBuffer(a); }
    bool PushUserType(const SScriptUserType& o) override { return m_in->PushUserType(o); }
    bool PushNil() override { return m_in->PushNil(); }
    bool PushString(const char* text) override { return m_in->PushString(text); }
    bool PushFloat(float v) override { return m_in->PushFloat(v); }
    bool PushUInt(uint32_t v) override { return m_in->PushUInt(v); }
    bool PushInt(int32_t v) override { return m_in->PushInt(v); }
    bool NewTable() override { return m_in->NewTable(); }
    bool PushValue(int i) override { return m_in->PushValue(i); }
    bool GetTable(int i) override { return m_in->GetTable(i); }
    bool SetTable(int i) override { return m_in->SetTable(i); }
    bool Next(int i) override { return m_in->Next(i); }
    bool ToUserData(int i, void** o) override { return m_in->ToUserData(i, o); }
    bool ToStdString(int i, std::string* o) override { return m_in->ToStdString(i, o); }
    bool ToString(int i, const char** o) override { return m_in->ToString(i, o); }
    bool ToFloat(int i, float* o) override { return m_in->ToFloat(i, o); }
    bool ToIntOrBool(int i, int32_t* o) override { return m_in->ToIntOrBool(i, o); }
    bool ToInt(int i, int32_t* o) override { return m_in->ToInt(i, o); }
    bool GetFieldByNames(const char* const* n) override { return m_in->GetFieldByNames(n); }
    bool GetFieldByPath(const char* p, bool inPlace, bool* colon) override
    {
        return m_in->GetFieldByPath(p, inPlace, colon);
    }
    bool SetFieldByNames(const char* const* n) override { return m_in->SetFieldByNames(n); }
    bool SetGlobal(const char* path) override { return m_in->SetGlobal(path); }
    bool PushErrorFunc() override { return m_in->PushErrorFunc(); }
    bool PCall(int nargs, int nres, int errf) override { return m_in->PCall(nargs, nres, errf); }
    bool SetScriptLoader(IScriptLoader* l) override { return m_in->SetScriptLoader(l); }

private:
    // Not owned; the inner environment must outlive this wrapper.
    IScriptEnv* m_in;
};

// Ev.Outer calls the C function Nested, which each run registers before these scripts load;
// Ev.Number is there as a value that is not a function.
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
    // When set, the function's holder is passed as its first argument.
    bool self;
    int args;               // numbers 1..args pushed
    bool expectFound;
    bool expectCall;
    int expectResults;
    // The count of printed error texts, which must also be the count of all printed texts.
    int expectErrors;
    const char* expectFirst;  // tostring of result 0, when results exist
};

// Lets gtest show a case by its name in failure messages.
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

// A C function that makes a call of its own while the outer one runs.
int Nested(lua_State* L)
{
    // Upvalue 1 is expected to hold the IScriptEnv pointer that RegisterFunctions was called on.
    auto* env = static_cast<IScriptEnv*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int x = static_cast<int>(lua_tonumber(L, 1));
    // The height before the inner record is kept so that cleanup can be checked once the record is
    // gone.
    const int before = env->GetTop();
    int32_t value = -1;
    {
        // With x = 1, Ev.Inner returns 10 and 'second', so Ev.Outer returns 11; value stays -1 if
        // the inner call fails or gives another count.
        SScriptCall call(env, "Ev", "Inner");
        env->PushInt(x);
        if (call.Call() && call.GetResultCount() == 2)
            env->ToInt(call.GetFuncIndex(), &value);
    }
    // The inner record's destruction must have popped its results, or the outer call would run on
    // a shifted stack.
    if (env->GetTop() != before)
        return luaL_error(L, "nested call left the stack changed");
    lua_pushnumber(L, value);
    return 1;
}

// tostring of a call's first result, "" without results (the text stays on
// the stack until the record goes).
std::string FirstResultText(lua_State* L, const SScriptCall& call)
{
    // Result 0 lies at GetFuncIndex, so an empty count has nothing there to convert.
    if (call.GetResultCount() == 0)
        return "";
    // The tostring text is pushed above the results; the record's cleanup removes it along with
    // them.
    lua_getglobal(L, "tostring");
    lua_pushvalue(L, call.GetFuncIndex());
    lua_call(L, 1, 1);
    // The text is copied into the std::string before anything can pop it from the stack.
    return lua_tostring(L, -1);
}

// Runs one case on the standard environment, or through a forwarding one.
void RunCallCase(const CallCase& c, bool forwarded)
{
    EnvFixture fx;
    ForwardingEnv forwarding(fx.env);
    IScriptEnv* e = forwarded ? static_cast<IScriptEnv*>(&forwarding) : fx.env;
    const SScriptFunction fns[] = {{"Nested", Nested}, {nullptr, nullptr}};
    // Registering through e means the forwarded run takes that path too.
    ASSERT_TRUE(e->RegisterFunctions(nullptr, fns));
    ASSERT_TRUE(e->DoString(kScripts));
    // Something of the caller's own lies on the stack already.
    e->PushString("caller");
    e->PushInt(42);
    // The height after the caller's own values, which every case must restore whether or not the
    // call worked.
    const int before = e->GetTop();
    std::string first;
    {
        // Optional because the two lookup forms use different constructors, and the record must
        // still die in this scope.
        std::optional<SScriptCall> record;
        if (c.path) {
            // The path form builds the record empty and does the lookup in BeginPath.
            record.emplace(e);
            record->BeginPath(c.path);
        } else {
            record.emplace(e, c.names, c.self);
        }
        SScriptCall& call = *record;
        EXPECT_EQ(call.IsFound(), c.expectFound);
        // Arguments go on after the lookup, above whatever the record has pushed.
        for (int i = 1; i <= c.args; ++i)
            e->PushInt(i);
        EXPECT_EQ(call.Call(), c.expectCall);
        EXPECT_EQ(call.GetResultCount(), c.expectResults);
        first = FirstResultText(fx.L(), call);
    }
    // Checked after the record is gone, so failed lookups, errors and the tostring text must all
    // leave the stack as found.
    EXPECT_EQ(e->GetTop(), before);
    EXPECT_EQ(fx.printer.Errors(), c.expectErrors) << fx.printer.Joined();
    EXPECT_EQ(static_cast<int>(fx.printer.texts.size()), c.expectErrors) << fx.printer.Joined();
    if (c.expectResults > 0) {
        EXPECT_EQ(first, c.expectFirst);
    }
}

class ScriptCallCases : public ::testing::TestWithParam<CallCase> {};

TEST_P(ScriptCallCases, Case)
{
    RunCallCase(GetParam(), false);
}

TEST_P(ScriptCallCases, SameThroughAnotherEnvironmentClass)
{
    RunCallCase(GetParam(), true);
}

// A missing table or function is silent, with no text printed, while a found value that fails to
// run prints one error; ThreeResults with arguments 1 and 2 gives 1, 2, 3; the self flag and a
// colon path pass Obj, so type(a) is 'table', while a dot path passes the number 1.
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
    // Results follow one after another from GetFuncIndex: 4, 5, then their sum 9.
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(fx.env->ToInt(call.GetFuncIndex() + k, &v[k]));
    EXPECT_EQ(v[0], 4);
    EXPECT_EQ(v[1], 5);
    EXPECT_EQ(v[2], 9);
    int32_t second = 0;
    // The second result is read at GetFuncIndex + 1, which holds 5.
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
    // With no results there is no second one, so it reports false.
    EXPECT_FALSE(call.GetSecondIntResult(&second));
}

TEST(ScriptCall, NullEnvironmentIsInert)
{
    // With a null environment each operation returns false and touches nothing.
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
        // The failed lookup in the first record does not stop a later record from finding the
        // function defined after it.
        EXPECT_FALSE(call.Call());
    }
    ASSERT_TRUE(fx.env->DoString("Late = { F = function() return 1 end }"));
    SScriptCall call(fx.env, "Late", "F");
    // The lookup happens anew when each record is built.
    EXPECT_TRUE(call.Call());
}

TEST(ScriptCall, UserdataHolderWithFailingIndexIsSkipped)
{
    // A table whose __index raises must not escape the protected world.
    EnvFixture fx;
    ASSERT_TRUE(fx.env->DoString(
        "Trap = setmetatable({}, {__index = function() error('trap') end})"));
    SScriptCall call(fx.env, "Trap", "F");
    // The raising __index counts as not found, and nothing is printed.
    EXPECT_FALSE(call.IsFound());
    EXPECT_FALSE(call.Call());
    EXPECT_TRUE(fx.printer.texts.empty());
}

} // namespace

namespace {

// A.B.C carries a tag so that Kind can show which holder it was given; Proxy's __index returns a
// fresh table holding Kind for any key.
const char kHolders[] = R"(
function Solo(a, b) return type(a), b end
A = { B = { C = { tag = 'c',
                  Kind = function(a, b) return type(a) == 'table' and a.tag or type(a), b end } } }
A.B.NotCallable = {}
Str = 'abcd'
Num = 5
Proxy = setmetatable({}, {__index = function(t, k) return { Kind = function(a) return type(a) end } end})
)";

struct NamesCase {
    const char* label;
    // The list ends at the first null, so four names fill all but the last slot.
    const char* names[5];   // up to four, then null
    bool self;
    bool expectFound;
    bool expectCall;
    const char* expectFirst;   // tostring of result 0 after a call that succeeds
};

void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.label; }

class ScriptCallNames : public ::testing::TestWithParam<NamesCase> {};

// Every count of names, holders of every kind and the holder passed as self,
// on the standard environment and through a forwarding one, which must agree.
TEST_P(ScriptCallNames, FindsTheFunctionAndItsHolder)
{
    const NamesCase& c = GetParam();
    // Both environments run in one test so that any disagreement shows under the same case name.
    for (bool forwarded : {false, true}) {
        SCOPED_TRACE(forwarded ? "forwarded" : "standard");
        EnvFixture fx;
        ForwardingEnv forwarding(fx.env);
        IScriptEnv* e = forwarded ? static_cast<IScriptEnv*>(&forwarding) : fx.env;
        ASSERT_TRUE(e->DoString(kHolders));
        // A value of the caller's own sits below, so the record cannot count on an empty stack.
        e->PushString("below");
        const int before = e->GetTop();
        std::string first;
        {
            SScriptCall call(e, c.names, c.self);
            EXPECT_EQ(call.IsFound(), c.expectFound);
            e->PushInt(1);
            EXPECT_EQ(call.Call(), c.expectCall);
            first = FirstResultText(fx.L(), call);
        }
        EXPECT_EQ(e->GetTop(), before);
        EXPECT_EQ(first, c.expectFirst);
        // Exactly one error is printed when the function is found but the call fails, and none
        // otherwise.
        EXPECT_EQ(fx.printer.Errors(), c.expectFound && !c.expectCall ? 1 : 0) << fx.printer.Joined();
    }
}

// With self, the holder is the next-to-last name: C, whose tag is 'c', a string through its
// metatable, so len gives 4, or the table that Proxy's __index hands out; a bare global has no
// holder and passes nil; a number has no fields to look up.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptCallNames,
    ::testing::Values(
        NamesCase{"BareGlobal", {"Solo", nullptr}, false, true, true, "number"},
        NamesCase{"BareGlobalHasNoHolder", {"Solo", nullptr}, true, true, true, "nil"},
        NamesCase{"FourNames", {"A", "B", "C", "Kind"}, false, true, true, "number"},
        NamesCase{"FourNamesPassTheThird", {"A", "B", "C", "Kind"}, true, true, true, "c"},
        NamesCase{"FourNamesMissingThird", {"A", "B", "None", "Kind"}, true, false, false, ""},
        NamesCase{"MissingFirst", {"None", "Kind", nullptr}, false, false, false, ""},
        NamesCase{"NotCallable", {"A", "B", "NotCallable", nullptr}, false, true, false, ""},
        NamesCase{"StringHolderThroughItsMetatable", {"Str", "len", nullptr}, true, true, true, "4"},
        NamesCase{"NumberHolderHasNoFields", {"Num", "len", nullptr}, false, false, false, ""},
        NamesCase{"TableHolderThroughIndexFunction", {"Proxy", "Any", "Kind", nullptr}, true, true,
                  true, "table"},
        NamesCase{"NoNames", {nullptr}, false, false, false, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// The handler and the lookup need nine free slots together; a call record
// near the stack's limit finds nothing below that and leaves the stack as it
// found it, on either environment.
TEST(ScriptCall, RoomNearTheStackLimit)
{
    // For each count of free slots from 0 to 14, the lookup must succeed only from 9 up and must
    // never print an error or leave the stack changed.
    for (int free = 0; free <= 14; ++free) {
        for (bool forwarded : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "free " << free << (forwarded ? " forwarded" : ""));
            EnvFixture fx;
            ForwardingEnv forwarding(fx.env);
            IScriptEnv* e = forwarded ? static_cast<IScriptEnv*>(&forwarding) : fx.env;
            ASSERT_TRUE(e->DoString(kScripts));
            lua_State* L = fx.L();
            // Filling to the limit minus free leaves exactly free slots, which the two checks
            // confirm.
            const int fill = LUAI_MAXCSTACK - free;
            ASSERT_TRUE(lua_checkstack(L, fill));
            lua_settop(L, fill);
            ASSERT_TRUE(lua_checkstack(L, free));
            ASSERT_FALSE(lua_checkstack(L, free + 1));
            {
                SCOPED_TRACE("self");
                SScriptCall call(e, "Obj", "Kind", true);
                // Below nine free slots the record finds nothing, and Call then fails with no
                // results.
                EXPECT_EQ(call.IsFound(), free >= 9);
                e->PushInt(1);
                EXPECT_EQ(call.Call(), free >= 9);
                EXPECT_EQ(call.GetResultCount(), free >= 9 ? 2 : 0);
            }
            // The record removes what it pushed even when it could not find the function.
            EXPECT_EQ(e->GetTop(), fill);
            lua_settop(L, 0);
            // Once the stack is emptied the state still runs a script with nothing printed, so the
            // failed lookups left it usable.
            EXPECT_TRUE(e->DoString("x = 1"));
            EXPECT_TRUE(fx.printer.texts.empty()) << fx.printer.Joined();
        }
    }
}

} // namespace
