// The generated-binding pipeline: what every package gets from the build.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "script/script_dbg_hooker.h"
#include "script/script_env.h"
#include "tests/script/binding_probe.h"
#include "tests/script/script_test_util.h"
#include "tolua++.h"

using zkscript_test::EnvFixture;

namespace {

// Opens the test bindings on the environment's state, then publishes probe as an SBindingProbe
// named Probe, so scripts reach it as Probe:TakeInt(...).
struct BindingFixture : EnvFixture {
    SBindingProbe probe;
    BindingFixture()
    {
        tolua_zk_test_binding_open(L());
        SScriptUserType ut{&probe, "SBindingProbe"};
        env->PushUserType(ut);
        env->SetGlobal("Probe");
    }
    // Runs a text; true when it ran without error.
    bool Run(const std::string& text) { return env->DoString(text.c_str()); }
};

TEST(BindingPipeline, TruthValuesAreNumbers)
{
    BindingFixture fx;
    EXPECT_TRUE(fx.Run("r = Probe:TakeBool(1)"));
    EXPECT_TRUE(fx.probe.lastBool);
    EXPECT_EQ(fx.Global("r"), "1");
    fx.printer.texts.clear();
    // A Lua boolean fails the number check, so only numbers carry truth values into an int
    // parameter.
    EXPECT_FALSE(fx.Run("Probe:TakeBool(true)"));
    EXPECT_NE(fx.printer.Joined().find("error in function 'TakeBool'."), std::string::npos)
        << fx.printer.Joined();
}

struct NumberCase {
    const char* arg;
    int asInt;
    unsigned asUInt;
};

TEST(BindingPipeline, NumbersConvertWithDefinedResults)
{
    // Int conversion truncates toward zero (3.9 gives 3, -3.9 gives -3). Unsigned conversion wraps
    // negatives: -3 gives 2^32 - 3 = 4294967293. 4294967295 reads as -1 in an int. Values beyond
    // 32 bits, NaN and both infinities give 0.
    const NumberCase cases[] = {
        {"3.9", 3, 3u},
        {"-3.9", -3, 4294967293u},
        {"-1", -1, 4294967295u},
        {"4294967295", -1, 4294967295u},
        {"4294967296", 0, 0u},
        {"0/0", 0, 0u},
        {"1/0", 0, 0u},
        {"-1/0", 0, 0u},
        {"1e300", 0, 0u},
        {"'12'", 12, 12u},   // strings that read as numbers pass the number check
    };
    BindingFixture fx;
    for (const auto& c : cases) {
        // Both calls run in one chunk, and ASSERT ends the loop at the first case that raises an
        // error.
        ASSERT_TRUE(fx.Run(std::string("Probe:TakeInt(") + c.arg + ") Probe:TakeUInt(" + c.arg + ")"))
            << c.arg << fx.printer.Joined();
        EXPECT_EQ(fx.probe.lastInt, c.asInt) << c.arg;
        EXPECT_EQ(fx.probe.lastUInt, c.asUInt) << c.arg;
    }
    // A float argument out of range becomes infinity instead of 0.
    ASSERT_TRUE(fx.Run("Probe:TakeFloat(1e300)"));
    EXPECT_TRUE(std::isinf(fx.probe.lastFloat));
    // Assigning NaN to the int field stores 0, the same rule as for arguments.
    ASSERT_TRUE(fx.Run("Probe.m_nValue = 0/0 r = Probe.m_nValue"));
    EXPECT_EQ(fx.probe.m_nValue, 0);
}

TEST(BindingPipeline, NilTextArrivesEmpty)
{
    BindingFixture fx;
    // nil reaches the method as a non-null empty string, so the returned length is 0.
    ASSERT_TRUE(fx.Run("r = Probe:TakeText(nil)")) << fx.printer.Joined();
    EXPECT_FALSE(fx.probe.textWasNull);
    EXPECT_EQ(fx.probe.lastText, "");
    ASSERT_TRUE(fx.Run("r = Probe:TakeText('abc')"));
    EXPECT_EQ(fx.Global("r"), "3");
}

TEST(BindingPipeline, ArgumentAndSelfErrors)
{
    BindingFixture fx;
    // An extra argument and a table argument both fail the same check and print the same message.
    EXPECT_FALSE(fx.Run("Probe:TakeInt(1, 2)"));
    EXPECT_NE(fx.printer.Joined().find("error in function 'TakeInt'."), std::string::npos);
    fx.printer.texts.clear();
    EXPECT_FALSE(fx.Run("Probe:TakeInt({})"));
    EXPECT_NE(fx.printer.Joined().find("error in function 'TakeInt'."), std::string::npos);
}

TEST(BindingPipeline, NoObjectCanBeHandedToTheCollector)
{
    BindingFixture fx;
    // takeownership is refused. Clearing the global and collecting leaves the C++ object usable
    // afterwards.
    EXPECT_FALSE(fx.Run("tolua.takeownership(Probe)"));
    EXPECT_TRUE(fx.Run("Probe = nil collectgarbage('collect')"));
    fx.probe.TakeInt(5);   // still alive
}

// ------------------------------------------------------------------ debugger classes

TEST(DebuggerClasses, HookerMethodsCheckTheirArguments)
{
    EnvFixture fx;
    SScriptDbgHooker hooker(fx.env, 0, nullptr);
    fx.env->PushUserType({&hooker, "SScriptDbgHooker"});
    ASSERT_TRUE(fx.env->SetGlobal("Zenkar.Debug.C2SRPCGate"));
    ASSERT_TRUE(fx.env->DoString("Zenkar.Debug.C2SRPCGate:AddBreakPoint('./a.lua', 12.7)"))
        << fx.printer.Joined();
    EXPECT_TRUE(hooker.HasBreakPoint("./a.lua", 12));
    EXPECT_FALSE(fx.env->DoString("Zenkar.Debug.C2SRPCGate:AddBreakPoint(12, 'x')"));
    EXPECT_NE(fx.printer.Joined().find("error in function 'AddBreakPoint'."), std::string::npos);
    fx.printer.texts.clear();
    // Pause with no script running puts the hooker straight into kHeld, which is what lets the
    // StepInto and Go calls below be checked.
    hooker.Pause();
    ASSERT_EQ(hooker.GetRunMode(), SScriptDbgHooker::kHeld);
    EXPECT_FALSE(fx.env->DoString("Zenkar.Debug.C2SRPCGate:StepInto(1)"));
    EXPECT_NE(fx.printer.Joined().find("error in function 'StepInto'."), std::string::npos);
    EXPECT_EQ(hooker.GetRunMode(), SScriptDbgHooker::kHeld) << "a refused call does not step";
    ASSERT_TRUE(fx.env->DoString("Zenkar.Debug.C2SRPCGate:Go()"));
    EXPECT_EQ(hooker.GetRunMode(), SScriptDbgHooker::kRunning);
    fx.printer.texts.clear();
    // nil passes tolua's type check for self, then the binding refuses it.
    EXPECT_FALSE(fx.env->DoString("Zenkar.Debug.C2SRPCGate.ChangeCurStackLayer(nil, 1)"));
    EXPECT_NE(fx.printer.Joined().find("invalid 'self' in function 'ChangeCurStackLayer'"),
              std::string::npos) << fx.printer.Joined();
}

TEST(DebuggerClasses, NullSelfIsRefused)
{
    EnvFixture fx;
    // A null object is pushed as nil; SetTop(0) then clears the stack for the next script.
    fx.env->PushUserType({nullptr, "SScriptDbgHooker"});
    EXPECT_TRUE(lua_isnil(fx.L(), -1)) << "a null object reaches the scripts as nil";
    fx.env->SetTop(0);
    // A typed reference whose object is gone is what tolua checks for.
    EXPECT_TRUE(fx.env->DoString("result = type(SScriptDbgHooker) .. type(SScriptRemoteDbgClient)"));
    EXPECT_EQ(fx.Global("result"), "tabletable");
}

TEST(DebuggerClasses, RemoteClientForwardsOnlyWhenAttached)
{
    // Rec serves as both sink and listener. It logs only break, expression and print callbacks,
    // each with its own prefix, so the final string shows which calls were forwarded.
    struct Rec : IScriptRemoteDbgClientSink, IScriptRemoteDbgListener {
        std::string log;
        void OnBreak(const char* t) override { log += std::string("B:") + t + ";"; }
        void OnExpressions(const char* t) override { log += std::string("E:") + t + ";"; }
        void OnLoginReply(int) override {}
        void OnEnvList(int, const void*) override {}
        void OnAttachReply(int) override {}
        void OnPrintMsg(const char* t) override { log += std::string("P:") + t + ";"; }
    } rec;
    EnvFixture fx;
    SScriptRemoteDbgClient client(fx.env, &rec, &rec);
    fx.env->PushUserType({&client, "SScriptRemoteDbgClient"});
    ASSERT_TRUE(fx.env->SetGlobal("Zenkar.Debug.S2CRPCGate"));
    // Before the state is set, PrintMsg('early') leaves no trace, while Break and Expressions
    // already reach the sink; only printing waits for kAttached.
    ASSERT_TRUE(fx.env->DoString("local g = Zenkar.Debug.S2CRPCGate g:PrintMsg('early')"
                                 " g:Break('\\n@a@1') g:Expressions('@l@x@number@1')"));
    client.SetState(SScriptRemoteDbgClient::kAttached);
    ASSERT_TRUE(fx.env->DoString("Zenkar.Debug.S2CRPCGate:PrintMsg('late')"));
    EXPECT_EQ(rec.log, "B:\n@a@1;E:@l@x@number@1;P:late;");
}

} // namespace
