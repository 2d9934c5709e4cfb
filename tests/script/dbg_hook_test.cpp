// The debugger inside a script environment, driven by the Python client over
// a real connection: breakpoints, steps, locals and watches, printing while
// held, and what happens when the debugger goes away.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "script/dbg_gate.h"
#include "script/script_dbg_hooker.h"
#include "script/script_env.h"
#include "tests/script/dbg_test_util.h"
#include "tests/script/script_test_util.h"

using zkdbg_test::AsyncClient;
using zkdbg_test::RunClient;
using zkdbg_test::RunningServer;
using zkdbg_test::WaitFor;
using zkscript_test::EnvFixture;

namespace {

const char kTestScript[] =
    "function Callee(a)\n"          // 1
    "  local inner = a * 2\n"       // 2
    "  return inner\n"              // 3
    "end\n"                         // 4
    "function Fails()\n"            // 5
    "  error('boom')\n"             // 6
    "end\n"                         // 7
    "function Main()\n"             // 8
    "  local n = 5\n"               // 9
    "  local s = 'txt'\n"           // 10
    "  local r = Callee(n)\n"       // 11
    "  local ok = pcall(Fails)\n"   // 12
    "  r = r + 1\n"                 // 13
    "  return r\n"                  // 14
    "end\n";                        // 15

const char kSpinScript[] =
    "function Spin()\n"                    // 1
    "  local label = 'spin'\n"             // 2
    "  while DbgTest_Wait() do end\n"      // 3
    "  return label\n"                     // 4
    "end\n";                               // 5

struct MapLoader : IScriptLoader {
    std::map<std::string, std::string> files;
    bool LoadScript(const char* path, const char** data, uint32_t* length) override
    {
        auto it = files.find(path);
        if (it == files.end())
            return false;
        *data = it->second.data();
        *length = uint32_t(it->second.size());
        return true;
    }
};

struct HookFixture;
HookFixture* g_fixture = nullptr;

// A server, one environment (id 0) with the two scripts loaded, and a C
// function with which scripts wait (running lines, so that the hook reads
// the debugger's calls) until the test's condition holds or 10 s pass.
struct HookFixture {
    RunningServer srv;
    EnvFixture fx;
    MapLoader loader;
    SScriptDbgHooker* hooker = nullptr;
    std::function<bool()> until;
    std::chrono::steady_clock::time_point deadline;

    HookFixture()
    {
        g_fixture = this;
        loader.files["dbg/test.lua"] = kTestScript;
        loader.files["dbg/spin.lua"] = kSpinScript;
        fx.env->SetScriptLoader(&loader);
        const SScriptFunction fns[] = {{"DbgTest_Wait", &HookFixture::Wait}, {nullptr, nullptr}};
        fx.env->RegisterFunctions(nullptr, fns);
        fx.env->Dofile("dbg/test.lua");
        fx.env->Dofile("dbg/spin.lua");
        fx.env->AttachDebugger(srv.server);
        hooker = SScriptDbgHooker::FromState(fx.L());
    }
    ~HookFixture() { g_fixture = nullptr; }

    static int Wait(lua_State* L)
    {
        HookFixture* self = g_fixture;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool more = self && !self->until() && std::chrono::steady_clock::now() < self->deadline;
        lua_pushboolean(L, more);
        return 1;
    }

    // Runs lines in the environment until `pred` holds (bounded).
    void RunLinesUntil(std::function<bool()> pred)
    {
        until = std::move(pred);
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        fx.env->DoString("while DbgTest_Wait() do end");
    }

    bool Attached() { return hooker->CheckRemoteAttached(); }
};

// The client's opening: log in and attach to environment 0.
const char kAttach[] = R"(["login","dev","pw"],["attach",0])";

std::string Steps(const std::string& body)
{
    return std::string("[") + kAttach + "," + body + "]";
}

TEST(DbgHook, BreakLocalsWatchesAndStepOver)
{
    HookFixture h;
    ASSERT_TRUE(h.srv.started);
    AsyncClient client(h.srv.port, Steps(R"(
        ["call","AddBreakPoint",["s","dbg/test.lua"],["i",11]],
        ["call","AddWatchExpression",["s","n + 1"]],
        ["wait","Break"],
        ["call","StepOver"], ["wait","Break"],
        ["call","StepOver"], ["wait","Break"],
        ["call","Go"], ["quiet",200])"));
    ASSERT_TRUE(WaitFor([&] { return h.Attached(); }));
    h.RunLinesUntil([&] { return h.hooker->BreakPointCount() == 1 && h.hooker->Watches().size() == 1; });
    ASSERT_TRUE(h.fx.env->DoString("result = Main()")) << h.fx.printer.Joined();
    EXPECT_EQ(h.fx.Global("result"), "11");
    EXPECT_EQ(client.Output(),
              "login 0\nattach 0\n"
              "rpc Break s:\\n@dbg/test.lua@11@In function Main\n"
              "rpc Expressions s:@l@n@number@5\n"
              "rpc Expressions s:@l@s@string@txt\n"
              "rpc Expressions s:@w@n + 1@number@6\n"
              // Over the call: the next line of Main, not inside Callee.
              "rpc Break s:\\n@dbg/test.lua@12@In function Main\n"
              "rpc Expressions s:@l@n@number@5\n"
              "rpc Expressions s:@l@s@string@txt\n"
              "rpc Expressions s:@l@r@number@10\n"
              "rpc Expressions s:@w@n + 1@number@6\n"
              // Over a call whose callee raised a caught error.
              "rpc Break s:\\n@dbg/test.lua@13@In function Main\n"
              "rpc Expressions s:@l@n@number@5\n"
              "rpc Expressions s:@l@s@string@txt\n"
              "rpc Expressions s:@l@r@number@10\n"
              "rpc Expressions s:@l@ok@boolean@false\n"
              "rpc Expressions s:@w@n + 1@number@6\n"
              "quiet\n");
}

TEST(DbgHook, StepIntoLayersAndStepOutAlsoAfterACaughtError)
{
    HookFixture h;
    ASSERT_TRUE(h.srv.started);
    AsyncClient client(h.srv.port, Steps(R"(
        ["call","AddBreakPoint",["s","dbg/test.lua"],["i",11]],
        ["wait","Break"], ["quiet",100],
        ["call","StepInto"], ["wait","Break"], ["quiet",100],
        ["call","ChangeCurStackLayer",["i",1]], ["quiet",100],
        ["call","ChangeCurStackLayer",["i",9]], ["quiet",100],
        ["call","StepOut"], ["wait","Break"],
        ["call","StepInto"], ["wait","Break"],
        ["call","StepOut"], ["wait","Break"],
        ["call","Go"], ["quiet",200])"));
    ASSERT_TRUE(WaitFor([&] { return h.Attached(); }));
    h.RunLinesUntil([&] { return h.hooker->BreakPointCount() == 1; });
    ASSERT_TRUE(h.fx.env->DoString("result = Main()")) << h.fx.printer.Joined();
    EXPECT_EQ(h.fx.Global("result"), "11");

    const std::string out = client.Output();
    const char* expected[] = {
        "login 0\nattach 0\n"
        "rpc Break s:\\n@dbg/test.lua@11@In function Main\n"
        "rpc Expressions s:@l@n@number@5\n"
        "rpc Expressions s:@l@s@string@txt\n"
        "quiet\n",
        // Into the callee; its caller below it.
        "rpc Break s:\\n@dbg/test.lua@2@In function Callee\\n@dbg/test.lua@11@In function Main\n"
        "rpc Expressions s:@l@a@number@5\n"
        "quiet\n",
        // Layer 1: the caller's locals; a layer beyond the stack: nothing.
        "rpc Expressions s:@l@n@number@5\n"
        "rpc Expressions s:@l@s@string@txt\n"
        "quiet\n"
        "quiet\n",
        // Out: the first line after Callee returned.
        "rpc Break s:\\n@dbg/test.lua@12@In function Main\n",
        // Into the function that pcall runs (pcall itself is a C level).
        "rpc Break s:\\n@dbg/test.lua@6@In function <dbg/test.lua,5\\n@dbg/test.lua@12@In function Main\n",
        // Out of it by its error: back in Main after the pcall.
        "rpc Break s:\\n@dbg/test.lua@13@In function Main\n",
    };
    size_t at = 0;
    for (const char* part : expected) {
        const size_t found = out.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing, in order:\n" << part << "\nin:\n" << out;
        at = found + std::strlen(part);
    }
    EXPECT_EQ(out.substr(out.size() - 6), "quiet\n");
}

TEST(DbgHook, PausePrintAndArgumentErrors)
{
    HookFixture h;
    ASSERT_TRUE(h.srv.started);
    AsyncClient client(h.srv.port, Steps(R"(
        ["sleep",100],
        ["call","Go"],
        ["call","Pause"], ["wait","Break"], ["quiet",100],
        ["call","Pause"],
        ["call","DoString",["s","print('hi', label) label = 'changed'"]], ["quiet",150],
        ["call","StepInto",["i",1]], ["quiet",150],
        ["call","AddWatchExpression",["s","label .. '!'"]], ["quiet",100],
        ["call","AddWatchExpression",["s","nosuch.field"]], ["quiet",100],
        ["call","Go"], ["quiet",100])"));
    ASSERT_TRUE(WaitFor([&] { return h.Attached(); }));
    h.until = [&] { return client.Done(); };
    h.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    ASSERT_TRUE(h.fx.env->DoString("result = Spin()")) << h.fx.printer.Joined();
    EXPECT_EQ(h.fx.Global("result"), "changed") << "DoString ran at the held frame";

    const std::string out = client.Output();
    // Go while running does nothing; Pause stops at the next line.
    const std::string held = "rpc Break s:\\n@dbg/spin.lua@3@In function Spin\n"
                             "rpc Expressions s:@l@label@string@spin\n"
                             "quiet\n";
    EXPECT_EQ(out.substr(0, 17 + held.size()), "login 0\nattach 0\n" + held);
    // Pause while held does nothing; printing while held goes to the
    // debugger piece by piece, then the locals are sent again.
    EXPECT_NE(out.find("quiet\n"
                       "rpc PrintMsg s:hi\n"
                       "rpc PrintMsg s:\\t\n"
                       "rpc PrintMsg s:spin\n"
                       "rpc PrintMsg s:\\n\n"
                       "rpc Expressions s:@l@label@string@changed\n"
                       "quiet\n"),
              std::string::npos)
        << out;
    // A remote call with a wrong argument raises the binding's error, which
    // reaches the debugger as printed text; the script does not step.
    EXPECT_NE(out.find("rpc PrintMsg s:[Client] Error:\\ndbg/spin.lua:3: error in function 'StepInto'."),
              std::string::npos)
        << out;
    // A watch added while held is evaluated at once; one that fails says so.
    EXPECT_NE(out.find("rpc Expressions s:@w@label .. '!'@string@changed!\nquiet\n"
                       "rpc Expressions s:@w@nosuch.field@Unkown@Unkown\nquiet\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("rpc Break", out.find("rpc Break") + 1), std::string::npos)
        << "neither the second Pause nor the bad StepInto stopped again:\n" << out;
    EXPECT_EQ(h.fx.printer.Joined().find("hi"), std::string::npos) << "held prints left the log";
    h.fx.env->DoString("print('after')");
    EXPECT_EQ(h.fx.printer.Joined(), "after\n") << "after Go printing goes to the log again";
}

TEST(DbgHook, LostConnectionWhileHeldResumesAndFreesTheEnvironment)
{
    HookFixture h;
    ASSERT_TRUE(h.srv.started);
    AsyncClient client(h.srv.port, Steps(R"(
        ["call","AddBreakPoint",["s","dbg/test.lua"],["i",11]],
        ["call","AddWatchExpression",["s","n"]],
        ["wait","Break"], ["close"])"));
    ASSERT_TRUE(WaitFor([&] { return h.Attached(); }));
    h.RunLinesUntil([&] { return h.hooker->BreakPointCount() == 1 && !h.hooker->Watches().empty(); });
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(h.fx.env->DoString("result = Main()"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(h.fx.Global("result"), "11");
    const std::string out = client.Output();
    EXPECT_NE(out.find("rpc Break s:\\n@dbg/test.lua@11@In function Main\nbye\n"), std::string::npos)
        << out;

    // Everything the lost debugger set is gone, and another one may attach.
    EXPECT_FALSE(h.Attached());
    EXPECT_EQ(h.hooker->BreakPointCount(), 0u);
    EXPECT_TRUE(h.hooker->Watches().empty());
    EXPECT_EQ(h.hooker->GetRunMode(), SScriptDbgHooker::kRunning);
    EXPECT_EQ(RunClient(h.srv.port, R"([["login","dev","pw"],["list"],["attach",0]])"),
              "login 0\nlist 1 198\nenv 0 Client \nattach 0\n");
}

TEST(DbgHook, OversizedFrameToTheHookerClosesTheConnection)
{
    HookFixture h;
    ASSERT_TRUE(h.srv.started);
    AsyncClient client(h.srv.port, Steps(R"(["big_frame",5000],["expect_closed"])"));
    ASSERT_TRUE(WaitFor([&] { return h.Attached(); }));
    h.RunLinesUntil([&] { return client.Done(); });
    EXPECT_EQ(client.Output(), "login 0\nattach 0\nclosed\n");
    EXPECT_FALSE(h.Attached());
}

TEST(DbgHook, KeptGateObjectDoesNotOutliveItsHooker)
{
    // Scripts may keep the gate that remote calls go through; once the
    // hooker is gone, calling it must fail cleanly, not reach freed memory.
    RunningServer srv;
    EnvFixture fx;
    fx.env->AttachDebugger(srv.server);
    SScriptDbgHooker* hooker = SScriptDbgHooker::FromState(fx.L());
    ASSERT_NE(hooker, nullptr);
    std::string call("\0AddBreakPoint\0", 15);
    call += std::string("s\x05\x00" "a.lua", 8) + std::string(1, '\0') + std::string("i\x03\0\0\0", 5);
    zk_dbg::CallGate(fx.env, hooker, "SScriptDbgHooker", "Zenkar.Debug.C2SRPCGate",
                     reinterpret_cast<const uint8_t*>(call.data()), uint32_t(call.size()));
    EXPECT_TRUE(hooker->HasBreakPoint("a.lua", 3)) << fx.printer.Joined();
    ASSERT_TRUE(fx.env->DoString("kept = Zenkar.Debug.C2SRPCGate"));

    fx.env->AttachDebugger(nullptr);   // the hooker goes
    EXPECT_EQ(SScriptDbgHooker::FromState(fx.L()), nullptr);
    EXPECT_FALSE(fx.env->DoString("kept:AddBreakPoint('b.lua', 1)"));
    EXPECT_NE(fx.printer.Joined().find("invalid 'self' in function 'AddBreakPoint'"), std::string::npos)
        << fx.printer.Joined();
    EXPECT_TRUE(fx.env->DoString("assert(Zenkar.Debug.C2SRPCGate == nil)")) << fx.printer.Joined();
}

TEST(DbgHook, StackDepthCountsEveryLevel)
{
    EnvFixture fx;
    const SScriptFunction fns[] = {
        {"Depth", [](lua_State* L) {
             lua_pushnumber(L, SScriptDbgHooker::StackDepth(L));
             return 1;
         }},
        {nullptr, nullptr}};
    fx.env->RegisterFunctions(nullptr, fns);
    ASSERT_TRUE(fx.env->DoString(R"(
        local function down(n) if n == 0 then return Depth() end return (down(n - 1)) end
        result = down(0) .. ',' .. down(1) .. ',' .. down(100) .. ',' .. down(1000)
    )")) << fx.printer.Joined();
    // Depth itself, down once per level, and the chunk.
    EXPECT_EQ(fx.Global("result"), "3,4,103,1003");
}

} // namespace
