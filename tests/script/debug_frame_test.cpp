// The script side of the debugger: variables of the selected stack layer,
// evaluation at a layer, and attaching to a debugger server.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "script/dbg_net.h"
#include "script/script_call.h"
#include "script/script_dbg.h"
#include "script/script_dbg_hooker.h"
#include "script/script_env.h"
#include "tests/script/script_test_util.h"

using zkscript_test::EnvFixture;

namespace {

// Stands in for the hook: holds the scripts at the caller's line, runs the
// Lua function given as argument 1 while held, then lets them go.
int HoldAndRun(lua_State* L)
{
    // The hooker is found through the state alone; without one the function raises a Lua error
    // instead of running argument 1.
    SScriptDbgHooker* hooker = SScriptDbgHooker::FromState(L);
    if (!hooker)
        return luaL_error(L, "no hooker");
    // Level 1 is the Lua function that called HoldAndRun, so the Zenkar.Debug calls made inside
    // argument 1 see that caller's locals and upvalues, not the inner function's.
    hooker->EnterBreak(1);
    lua_pushvalue(L, 1);
    // The single result is kept on the stack and becomes HoldAndRun's own return value.
    lua_call(L, 0, 1);
    // Leaving the break right after the call means the frame can be reached only while argument 1
    // runs; outside of it GetLocal gives nil.
    hooker->LeaveBreak();
    return 1;
}

struct HeldFixture : EnvFixture {
    // HoldAndRun depends on FromState finding this hooker through the fixture's state, so it must
    // exist before any script runs.
    std::unique_ptr<SScriptDbgHooker> hooker{new SScriptDbgHooker(env, 7, nullptr)};
    HeldFixture()
    {
        // The table ends with a null entry; a null table name puts HoldAndRun in the globals,
        // where the scripts call it bare.
        const SScriptFunction fns[] = {{"HoldAndRun", HoldAndRun}, {nullptr, nullptr}};
        env->RegisterFunctions(nullptr, fns);
    }
};

TEST(DebugFrame, VariablesOfTheSelectedLayer)
{
    HeldFixture fx;
    ASSERT_TRUE(fx.env->DoString(R"(
        local up = 'upvalue'
        function Probe()
            local secret = 42
            local seen = HoldAndRun(function()
                local D = Zenkar.Debug
                local a = D.GetLocal('secret')
                local b = D.SetLocal('secret', 43)
                local c = D.GetUpValue('up')
                local d = D.GetLocal('(*temporary)')
                local e = D.SetLocal('nothing', 1)
                return tostring(a) .. ',' .. tostring(b) .. ',' .. tostring(c) .. ',' ..
                       tostring(d) .. ',' .. tostring(e)
            end)
            return seen .. ',' .. secret .. ',' .. tostring(up)
        end
        result = Probe()
    )")) << fx.printer.Joined();
    // a reads 42, SetLocal returns 1 when it writes, the held frame's upvalue is 'upvalue',
    // '(*temporary)' yields nil, and an unknown name gives 0; Probe then sees secret as 43, so the
    // write reached its frame.
    EXPECT_EQ(fx.Global("result"), "42,1,upvalue,nil,0,43,upvalue");
}

TEST(DebugFrame, WithoutABreakNothingIsReachable)
{
    HeldFixture fx;
    ASSERT_TRUE(fx.env->DoString(
        "local x = 1 result = tostring(Zenkar.Debug.GetLocal('x')) .. Zenkar.Debug.SetLocal('x', 2)"));
    // The hooker exists but holds no frame, so the read gives nil and the write 0, leaving x
    // untouched.
    EXPECT_EQ(fx.Global("result"), "nil0");
}

TEST(DebugFrame, AFrameForgedByScriptsIsNeverUsed)
{
    // The frame is kept in the hooker; whatever scripts put into
    // Zenkar.Debug.StackFrame is not read back.
    HeldFixture fx;
    ASSERT_TRUE(fx.env->DoString(R"(
        local x = 1
        Zenkar.Debug.StackFrame = newproxy(true)
        local a = tostring(Zenkar.Debug.GetLocal('x'))
        Zenkar.Debug.StackFrame = Zenkar
        local b = tostring(Zenkar.Debug.SetLocal('x', 5))
        result = a .. b .. x
    )")) << fx.printer.Joined();
    // Neither planted value is read: a is "nil", SetLocal gives 0 and x stays 1.
    EXPECT_EQ(fx.Global("result"), "nil01");
}

TEST(DebugFrame, NoHookerNoFrame)
{
    // No hooker at all, so every Zenkar.Debug lookup has no frame to work on.
    EnvFixture fx;
    ASSERT_TRUE(fx.env->DoString(
        "local x = 1 result = tostring(Zenkar.Debug.GetLocal('x')) .."
        " tostring(Zenkar.Debug.GetUpValue('x')) .. tostring(select('#', Zenkar.Debug.GetLocal()))"));
    // select('#') is 1: GetLocal with no name still returns exactly one value, nil.
    EXPECT_EQ(fx.Global("result"), "nilnil1");
}

TEST(DebugFrame, EvaluationAtTheLayer)
{
    HeldFixture fx;
    ASSERT_TRUE(fx.env->DoString(R"(
        G = 'global'
        function Probe()
            local t = {'x', 'y'}
            local n = 5
            return HoldAndRun(function()
                local D = Zenkar.Debug
                local t1, v1 = D:ExpParseToDumpAtLayer('t')
                local t2, v2 = D:ExpParseToDumpAtLayer('n + 1')
                local t3, v3 = D:ExpParseToDumpAtLayer('= syntax')
                local t4, v4 = D:ExpParseToDumpAtLayer('G')
                D:DoStringAtLayer('n = 9 G = "changed"')
                local t5, v5 = D:ExpParseToDumpAtLayer('n')
                return table.concat({t1, v1, t2, v2, t3, v3, t4, v4, t5, v5}, '|')
            end)
        end
        result = Probe()
    )")) << fx.printer.Joined();
    // Each call yields a type then a dump; 'n + 1' is evaluated against Probe's n to give 6, a
    // syntax error gives "Unkown" for both, and the assignment through DoStringAtLayer reaches
    // Probe's n and the global G alike.
    EXPECT_EQ(fx.Global("result"),
              "table|{[1]=x,[2]=y}|number|6|Unkown|Unkown|string|global|number|9");
    EXPECT_EQ(fx.Global("G"), "changed");
}

TEST(DebugFrame, DoStringAtLayerPrintsItsError)
{
    HeldFixture fx;
    ASSERT_TRUE(fx.env->DoString(
        "HoldAndRun(function() Zenkar.Debug:DoStringAtLayer('error(\"bad\")') end)"));
    // The error is printed instead of raised, so the outer DoString still succeeds.
    EXPECT_NE(fx.printer.Joined().find("bad"), std::string::npos);
}

// The text of every "Expressions" call that reached `fd` so far.
std::vector<std::string> SentExpressions(int fd)
{
    // MSG_DONTWAIT drains only what is already queued and stops at the first empty read, so the
    // caller must send before calling this.
    std::string bytes;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0;)
        bytes.append(buf, size_t(n));
    // The length is given because the text starts with a NUL, which would end a C-string
    // construction at once.
    const std::string head("\0Expressions\0s", 14);
    std::vector<std::string> texts;
    for (size_t at = 0; at + 2 <= bytes.size();) {
        // Each frame starts with a 16-bit little-endian length; a short last frame is clipped by
        // substr rather than read past.
        const size_t len = LoadLe16(reinterpret_cast<const uint8_t*>(bytes.data() + at));
        const std::string payload = bytes.substr(at + 2, len);
        at += 2 + len;
        // A payload shorter than the head compares unequal, so frames of other calls are skipped.
        if (payload.compare(0, head.size(), head) == 0 && payload.size() >= head.size() + 3)
            texts.push_back(payload.substr(head.size() + 2, payload.size() - head.size() - 3));
    }
    return texts;
}

TEST(DebugFrame, WatchTakesTypeAndValueEachFromItsOwnResult)
{
    struct Case {
        const char* what;
        // The type and the value shown are the last two fields of the expected text, and each
        // falls back to "Unkown" when its own result is missing.
        const char* evaluator;   // body of Zenkar.Debug:ExpParseToDumpAtLayer
        const char* expected;
    };
    const Case cases[] = {
        {"type and value", "return 'T', 'V'", "@w@e@T@V"},
        {"only a type", "return 'T'", "@w@e@T@Unkown"},
        {"no result", "return", "@w@e@Unkown@Unkown"},
        {"an error", "error('bad')", "@w@e@Unkown@Unkown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldFixture fx;
        // No line hook: the evaluation would otherwise stop at itself.
        lua_sethook(fx.L(), nullptr, 0, 0);
        int sv[2];
        // sv[0] is handed to the connection for sending, while the test reads sv[1] and closes it
        // at the end of each case.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        fx.hooker->SetConnection(new SScriptDbgNetConnection(sv[0]));
        ASSERT_TRUE(fx.env->DoString(
            (std::string("function Zenkar.Debug:ExpParseToDumpAtLayer(e) ") + c.evaluator + " end")
                .c_str()));
        // A watch added while held is evaluated and sent at once, so exactly one Expressions frame
        // is expected per case.
        fx.hooker->EnterBreak(0);
        fx.hooker->AddWatchExpression("e");   // evaluated and sent at once while held
        fx.hooker->LeaveBreak();
        EXPECT_EQ(SentExpressions(sv[1]), std::vector<std::string>{c.expected});
        ::close(sv[1]);
    }
}

TEST(DebugFrame, HookerRunModes)
{
    EnvFixture fx;
    SScriptDbgHooker h(fx.env, 0, nullptr);
    // Pause moves to held and a second Pause keeps it there; StepOver works from held, and
    // StepInto is ignored once stepping.
    h.Go();
    EXPECT_EQ(h.GetRunMode(), SScriptDbgHooker::kRunning) << "Go while running does nothing";
    h.Pause();
    EXPECT_EQ(h.GetRunMode(), SScriptDbgHooker::kHeld);
    h.Pause();
    EXPECT_EQ(h.GetRunMode(), SScriptDbgHooker::kHeld);
    h.StepOver();
    EXPECT_EQ(h.GetRunMode(), SScriptDbgHooker::kStepOver);
    h.StepInto();
    EXPECT_EQ(h.GetRunMode(), SScriptDbgHooker::kStepOver) << "only while held";
    h.AddBreakPoint("a.lua", 3);
    h.AddBreakPoint("a.lua", 4);
    h.RemoveBreakPoint("a.lua", 3);
    EXPECT_FALSE(h.HasBreakPoint("a.lua", 3));
    EXPECT_TRUE(h.HasBreakPoint("a.lua", 4));
    EXPECT_FALSE(h.HasBreakPoint("A.lua", 4)) << "sources compare exactly";
    h.AddWatchExpression("x");
    h.AddWatchExpression("x");
    // Adding the same watch text twice keeps one entry.
    EXPECT_EQ(h.Watches().size(), 1u);
}

struct FakeServer : IScriptRemoteDbgSvr {
    std::vector<std::string> calls;
    // Ids count up per instance, so two fakes both start at 3.
    int32_t next = 3;
    // Reference counting is fixed at 1, so the environment's AddRef and Release never free the
    // fake.
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    int32_t GetRefCount() override { return 1; }
    int32_t RegisterEnv(IScriptEnv*) override
    {
        calls.push_back("register " + std::to_string(next));
        return next++;
    }
    void UnregisterEnv(int32_t id) override { calls.push_back("unregister " + std::to_string(id)); }
    void ClearRemoteUser(int32_t) override {}
    void SetLoginChecker(IScriptDbgLoginChecker*) override {}
    bool Start(const char*, uint16_t) override { return false; }
    void Stop() override {}
    bool IsRunning() override { return false; }
    uint16_t GetListenPort() override { return 0; }
};

TEST(DebugAttach, AttachDetachAndLeaveOnRelease)
{
    FakeServer a, b;
    {
        EnvFixture fx;
        EXPECT_FALSE(fx.env->IsDebuggerAttached());
        EXPECT_TRUE(fx.env->AttachDebugger(&a));
        EXPECT_TRUE(fx.env->AttachDebugger(&a));   // the same server: nothing new
        EXPECT_TRUE(fx.env->IsDebuggerAttached());
        EXPECT_TRUE(fx.env->AttachDebugger(&b));   // leaves a first
        EXPECT_TRUE(fx.env->AttachDebugger(nullptr));
        EXPECT_FALSE(fx.env->IsDebuggerAttached());
        EXPECT_TRUE(fx.env->AttachDebugger(&a));
    }   // the last Release leaves the server before the state closes
    // a registers as 3; attaching it again adds no call; attaching b unregisters 3 first; nullptr
    // unregisters b; the last attach gets 4, which the fixture's end unregisters.
    EXPECT_EQ(a.calls, (std::vector<std::string>{"register 3", "unregister 3", "register 4",
                                                 "unregister 4"}));
    EXPECT_EQ(b.calls, (std::vector<std::string>{"register 3", "unregister 3"}));
}

} // namespace
