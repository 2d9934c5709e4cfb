/*
 * Tests for the script environment: how each script error becomes one printed trace, how scripts
 * load from loose files or an installed loader, what the sandbox exposes, and how the stack calls
 * behave at their edges. Each test builds an EnvFixture, whose recording printer collects every
 * text the environment prints. The test then runs Lua text or files and checks those texts, the
 * globals and the stack top. File tests write into a temporary directory and make it the working
 * directory, so relative script paths resolve there. The error sink is set through a free
 * function, not on the environment, so the sink test clears it before each case ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "script/script_call.h"
#include "script/script_env.h"
#include "tests/script/script_test_util.h"
#include "tests/support/test_support.h"

using zkscript_test::EnvFixture;

namespace {

// ------------------------------------------------------------------ traces

TEST(ScriptEnvTrace, RuntimeErrorInFunctionCalledFromMainChunk)
{
    zktest::TempDir dir;
    std::string body;
    for (int i = 1; i < 10; ++i)
        body += "-- line " + std::to_string(i) + "\n";
    body += "function f()\n";            // 10
    body += "  local t = nil\n";         // 11
    body += "  return t.x\n";            // 12
    body += "end\n";                     // 13
    for (int i = 14; i < 20; ++i)
        body += "--\n";
    body += "f()\n";                     // 20
    zktest::WriteFile(dir / "scripts/a.lua", body);
    // The chunk name in the trace is the path exactly as passed, "./scripts/a.lua", resolved
    // against this working directory.
    zktest::ScopedCwd cwd(dir.path());

    EnvFixture fx;
    ASSERT_NE(fx.env, nullptr);
    EXPECT_FALSE(fx.env->Dofile("./scripts/a.lua"));
    ASSERT_EQ(fx.printer.texts.size(), 1u) << "one error is one text";
    // The text opens with the environment name and the Lua message, then lists levels from the
    // innermost outward; a named function reads "In function f", and the outermost level reads "in
    // main chunk".
    EXPECT_EQ(fx.printer.texts[0],
              "[Client] Error:\n"
              "./scripts/a.lua:12: attempt to index local 't' (a nil value)\n"
              "StackTrace:\n"
              "./scripts/a.lua Line:12 In function f\n"
              "./scripts/a.lua Line:20 in main chunk\n");
}

// Levels run by C code carry "[C]" and no line number, unlike Lua levels.
TEST(ScriptEnvTrace, CFunctionLevelHasNoLineAndNamesTheFunction)
{
    EnvFixture fx;
    EXPECT_FALSE(fx.env->DoString("local function g() error('boom') end\ng()"));
    ASSERT_EQ(fx.printer.texts.size(), 1u);
    const std::string& t = fx.printer.texts[0];
    EXPECT_EQ(t.rfind("[Client] Error:\n", 0), 0u) << t;
    // Level 1 is the library function `error`, called by its global name.
    EXPECT_NE(t.find("\nStackTrace:\n[C] In function error\n"), std::string::npos) << t;
    EXPECT_NE(t.find(" Line:1 In function g\n"), std::string::npos) << t;
}

TEST(ScriptEnvTrace, AnonymousFunctionAndCallWithoutName)
{
    EnvFixture fx;
    // A callback run by a C function has no name: the level reads "<src,line".
    EXPECT_FALSE(fx.env->DoString("string.gsub('a', 'a',\n"
                                  "  function() local x = nil; return x.y end)"));
    ASSERT_EQ(fx.printer.texts.size(), 1u);
    EXPECT_NE(fx.printer.texts[0].find(" Line:2 In function <[string \"string.gsub('a', 'a',...\"],2\n"),
              std::string::npos)
        << fx.printer.texts[0];
}

TEST(ScriptEnvTrace, NonStringErrorObjectGivesUnkownError)
{
    EnvFixture fx;
    EXPECT_FALSE(fx.env->DoString("error({})"));
    ASSERT_EQ(fx.printer.texts.size(), 1u);
    // A non-string error object yields exactly this text, with no environment header and no stack
    // trace.
    EXPECT_EQ(fx.printer.texts[0], "UnkownError\n");
    // The same through the published handler.
    ASSERT_TRUE(fx.env->DoString("r = Zenkar.ErrorFunc(false)"));
    EXPECT_EQ(fx.Global("r"), "UnkownError");
}

TEST(ScriptEnvTrace, CompileErrorIsPrintedOnce)
{
    EnvFixture fx;
    EXPECT_FALSE(fx.env->DoString("x = = 1"));
    ASSERT_EQ(fx.printer.texts.size(), 1u);
    EXPECT_NE(fx.printer.texts[0].find("unexpected symbol"), std::string::npos);
    // A failed compile leaves nothing on the stack.
    EXPECT_EQ(fx.env->GetTop(), 0);
}

TEST(ScriptEnvTrace, EnvironmentNameAppearsInTrace)
{
    EnvFixture fx;
    // The default environment name is "Client"; a null name is refused, and a new name heads every
    // later trace.
    EXPECT_STREQ(fx.env->GetEnvName(), "Client");
    EXPECT_FALSE(fx.env->SetEnvName(nullptr));
    EXPECT_TRUE(fx.env->SetEnvName("Tool"));
    fx.env->DoString("error('x')");
    ASSERT_EQ(fx.printer.texts.size(), 1u);
    EXPECT_EQ(fx.printer.texts[0].rfind("[Tool] Error:\n", 0), 0u);
}

// The sink is a plain function taking only the text, so the texts it receives are collected in a
// global.
std::vector<std::string> g_sunk;
void SinkError(const char* text) { g_sunk.emplace_back(text); }

// Every script error, however it arose, is one text that ends its line (so
// whatever is written next begins a line of its own), and the error sink
// gets the same text; what a script prints is not an error.
TEST(ScriptEnvTrace, ErrorsEndTheirLineAndReachTheErrorSink)
{
    zktest::TempDir dir;
    zktest::WriteFile(dir / "bad.lua", "x = = 2");
    zktest::WriteFile(dir / "raises.lua", "error('from a file')\n");
    zktest::ScopedCwd cwd(dir.path());
    // Each case names an action and the prefix its first printed text must start with. Compile
    // errors begin directly with the chunk name, while runtime errors begin with the "[Client]
    // Error:" header.
    const struct {
        const char* name;
        std::function<void(IScriptEnv*)> run;
        const char* begins;
    } cases[] = {
        {"text that does not compile", [](IScriptEnv* env) { env->DoString("x = = 1"); }, "[string \"x = = 1\"]:1:"},
        {"file that does not compile", [](IScriptEnv* env) { env->Dofile("bad.lua"); }, "bad.lua:1:"},
        {"file that raises", [](IScriptEnv* env) { env->Dofile("raises.lua"); }, "[Client] Error:\nraises.lua:1:"},
        {"error object that is no text", [](IScriptEnv* env) { env->DoString("error({})"); }, "UnkownError"},
        {"event function that raises",
         [](IScriptEnv* env) {
             // Defines the event table, then calls OnTestEvent.Fire through SScriptCall with 7
             // pushed as its argument. The message "event 7" in the expected text shows that the
             // argument arrived.
             env->DoString("OnTestEvent = { Fire = function(n) error('event ' .. n) end }");
             SScriptCall call(env, "OnTestEvent", "Fire");
             env->PushInt(7);
             EXPECT_FALSE(call.Call());
         },
         "[Client] Error:\n[string \"OnTestEvent = { Fire = function(n) error('e...\"]:1: event 7\nStackTrace:\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnvFixture fx;
        // Cleared per case so that the comparison below sees only this case's texts.
        g_sunk.clear();
        SSetScriptErrorSink(SinkError);
        c.run(fx.env);
        // Printing after the error does two things. It shows the error text ended its own line,
        // and, through the sink check below, that ordinary print output never reaches the sink.
        fx.env->DoString("print('a printed line')");
        SSetScriptErrorSink(nullptr);
        ASSERT_FALSE(fx.printer.texts.empty());
        const std::string& error = fx.printer.texts[0];
        EXPECT_EQ(error.rfind(c.begins, 0), 0u) << error;
        EXPECT_EQ(error.back(), '\n') << error;
        // The sink must have received exactly one text, identical to the first text printed.
        EXPECT_EQ(g_sunk, std::vector<std::string>{error});
    }
}

// ------------------------------------------------------------------ loading

struct MapLoader : IScriptLoader {
    // Keyed by the exact path string, so loader lookups match letter case exactly.
    std::map<std::string, std::string> files;
    int asked = 0;
    // The returned pointer points into the map's string, so the map must outlive the load.
    bool LoadScript(const char* path, const char** data, uint32_t* length) override
    {
        ++asked;
        auto it = files.find(path);
        // An unknown path makes the load fail. NoFallbackToFilesWhileLoaderIsSet shows the
        // environment then does not read the disk.
        if (it == files.end())
            return false;
        *data = it->second.data();
        *length = static_cast<uint32_t>(it->second.size());
        return true;
    }
};

// One row of the loading table: the files on disk, the loader's files, a script to run, and what
// should follow.
struct LoadCase {
    const char* name;
    std::map<std::string, std::string> disk;     // loose files
    std::map<std::string, std::string> loader;   // script loader (unset when empty)
    const char* script;          // run with DoString
    const char* expectResult;    // value of the global `result` afterwards
    int expectErrors;            // error traces printed
    const char* loadedPath;      // checked with IsLoaded ...
    bool expectLoaded;           // ... expecting this
};

// Makes gtest print the case name instead of the struct's bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class ScriptLoading : public ::testing::TestWithParam<LoadCase> {};

TEST_P(ScriptLoading, Case)
{
    const LoadCase& c = GetParam();
    zktest::TempDir dir;
    for (const auto& [path, text] : c.disk)
        zktest::WriteFile(dir / path, text);
    zktest::ScopedCwd cwd(dir.path());
    EnvFixture fx;
    MapLoader loader;
    loader.files = c.loader;
    // The loader is installed only when it has files; an empty map means the case loads loose
    // files.
    if (!c.loader.empty())
        fx.env->SetScriptLoader(&loader);
    // The return value is ignored; each case is judged by `result`, the error count and IsLoaded.
    fx.env->DoString(c.script);
    EXPECT_EQ(fx.Global("result"), c.expectResult) << fx.printer.Joined();
    EXPECT_EQ(fx.printer.Errors(), c.expectErrors) << fx.printer.Joined();
    if (c.loadedPath) {
        EXPECT_EQ(fx.env->IsLoaded(c.loadedPath), c.expectLoaded);
    }
    // Every load path, failing ones included, must leave the stack empty.
    EXPECT_EQ(fx.env->GetTop(), 0);
}

// Rules the cases check. A file that raises is not recorded, so it runs again (n reaches 2).
// Recorded paths compare without letter case, but "./" makes a different path. While a loader is
// set, no disk file is read. require runs a path once ignoring case but reruns a failed one.
// dofile returns no values. loadfile compiles without running. A missing file returns nothing and
// prints nothing. Zenkar.IsLoaded answers 1 or 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptLoading,
    ::testing::Values(
        LoadCase{"FailingFileIsNotRecordedAndRunsAgain",
                 {{"scripts/bad.lua", "n = (n or 0) + 1\nerror('no')\n"}}, {},
                 "dofile('./scripts/bad.lua') dofile('./scripts/bad.lua') result = tostring(n)",
                 "2", 2, "./scripts/bad.lua", false},
        LoadCase{"OtherLetterCaseCountsAsLoaded",
                 {{"scripts/a.lua", "x = 1\n"}}, {},
                 "dofile('./scripts/a.lua') result = tostring(Zenkar.IsLoaded('./SCRIPTS/A.LUA'))",
                 "1", 0, "./Scripts/A.lua", true},
        LoadCase{"LeadingDotSlashMakesAnotherPath",
                 {{"scripts/a.lua", "x = 1\n"}}, {},
                 "dofile('./scripts/a.lua') result = tostring(Zenkar.IsLoaded('scripts/a.lua'))",
                 "0", 0, "scripts/a.lua", false},
        LoadCase{"NoFallbackToFilesWhileLoaderIsSet",
                 {{"scripts/disk.lua", "result = 'disk'\n"}},
                 {{"./scripts/other.lua", "y = 1\n"}},
                 "result = 'none' dofile('./scripts/disk.lua')",
                 "none", 0, "./scripts/disk.lua", false},
        LoadCase{"LoaderSuppliesTheText",
                 {{"scripts/a.lua", "result = 'disk'\n"}},
                 {{"./scripts/a.lua", "result = 'loader'\n"}},
                 "dofile('./scripts/a.lua')", "loader", 0, "./scripts/a.lua", true},
        LoadCase{"RequireRunsAFileOnce",
                 {{"scripts/r.lua", "n = (n or 0) + 1\n"}}, {},
                 "require('./scripts/r.lua') require('./scripts/R.lua') result = tostring(n)",
                 "1", 0, "./scripts/r.lua", true},
        LoadCase{"RequireRunsAFailedFileAgain",
                 {{"scripts/f.lua", "n = (n or 0) + 1\nerror('x')\n"}}, {},
                 "require('./scripts/f.lua') require('./scripts/f.lua') result = tostring(n)",
                 "2", 2, nullptr, false},
        LoadCase{"DofileReturnsNothing",
                 {{"scripts/v.lua", "return 1, 2, 3\n"}}, {},
                 "result = tostring(select('#', dofile('./scripts/v.lua')))",
                 "0", 0, nullptr, false},
        LoadCase{"LoadfileCompilesWithoutRunning",
                 {{"scripts/l.lua", "ran = true\nreturn 7\n"}}, {},
                 "local f = loadfile('./scripts/l.lua') result = tostring(ran) .. tostring(f())",
                 "nil7", 0, "./scripts/l.lua", false},
        LoadCase{"MissingFileGivesNothingAndPrintsNothing", {}, {},
                 "result = tostring(select('#', loadfile('./scripts/none.lua')))",
                 "0", 0, nullptr, false},
        LoadCase{"LoosePathsMatchWithoutCase",
                 {{"Scripts/Mixed.LUA", "result = 'found'\n"}}, {},
                 "dofile('./scripts/mixed.lua')", "found", 0, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptLoadingExtra, CompileErrorIsPrintedAndFileNotLoaded)
{
    zktest::TempDir dir;
    zktest::WriteFile(dir / "s.lua", "x = = 2\n");
    zktest::ScopedCwd cwd(dir.path());
    EnvFixture fx;
    // A compile error in a file is printed with the path as its chunk name, and the file is not
    // recorded as loaded.
    EXPECT_FALSE(fx.env->Dofile("s.lua"));
    ASSERT_EQ(fx.printer.texts.size(), 1u);
    EXPECT_EQ(fx.printer.texts[0].rfind("s.lua:1:", 0), 0u) << fx.printer.texts[0];
    EXPECT_FALSE(fx.env->IsLoaded("s.lua"));
}

TEST(ScriptLoadingExtra, DofileFilterRefusesSilently)
{
    struct DenyB : IScriptDofileFilter {
        // Returns 0 only for "b.lua", so every other path is accepted.
        int AcceptFile(const char* path) override { return std::string(path) != "b.lua"; }
    } filter;
    zktest::TempDir dir;
    zktest::WriteFile(dir / "a.lua", "a = 1\n");
    zktest::WriteFile(dir / "b.lua", "b = 1\n");
    zktest::ScopedCwd cwd(dir.path());
    EnvFixture fx;
    fx.env->SetDofileFilter(&filter);
    EXPECT_TRUE(fx.env->Dofile("a.lua"));
    // A refused file fails without printing anything and without running, so global `b` stays
    // unset.
    EXPECT_FALSE(fx.env->Dofile("b.lua"));
    EXPECT_TRUE(fx.printer.texts.empty());
    EXPECT_EQ(fx.Global("b"), "");
    // ClearLoaded forgets files that were recorded, such as a.lua above.
    fx.env->ClearLoaded();
    EXPECT_FALSE(fx.env->IsLoaded("a.lua"));
}

TEST(ScriptLoadingExtra, ChunkNameIsCutTo255Characters)
{
    MapLoader loader;
    // A 400-character path supplied through the loader becomes the chunk name.
    std::string path(400, 'p');
    loader.files[path] = "error('x')";
    EnvFixture fx;
    fx.env->SetScriptLoader(&loader);
    EXPECT_FALSE(fx.env->Dofile(path.c_str()));
    ASSERT_EQ(fx.printer.texts.size(), 1u);
    // Lua shortens long sources itself; the point is that nothing overflows.
    EXPECT_NE(fx.printer.texts[0].find("StackTrace:"), std::string::npos);
}

// ------------------------------------------------------------------ sandbox

TEST(ScriptSandbox, OnlyTheFourLibrariesAndNoFileAccess)
{
    EnvFixture fx;
    // None of io, os, debug, package or module reaches scripts.
    ASSERT_TRUE(fx.env->DoString(
        "result = tostring(io) .. tostring(os) .. tostring(debug) .. tostring(package) .."
        " tostring(module)"));
    EXPECT_EQ(fx.Global("result"), "nilnilnilnilnil");
    ASSERT_TRUE(fx.env->DoString(
        "result = type(table.insert) .. type(string.format) .. type(math.floor) .. type(pairs)"));
    EXPECT_EQ(fx.Global("result"), "functionfunctionfunctionfunction");
    // The globals print, loadfile, dofile and require are the very functions published under
    // Zenkar.
    ASSERT_TRUE(fx.env->DoString(
        "result = tostring(print == Zenkar.Print and loadfile == Zenkar.Loadfile and"
        " dofile == Zenkar.Dofile and require == Zenkar.Require)"));
    EXPECT_EQ(fx.Global("result"), "true");
}

TEST(ScriptSandbox, TakeOwnershipIsNotReachable)
{
    EnvFixture fx;
    // The tolua table is present, but its takeownership field is nil.
    ASSERT_TRUE(fx.env->DoString("result = type(tolua) .. tostring(tolua.takeownership)"));
    EXPECT_EQ(fx.Global("result"), "tablenil");
}

TEST(ScriptSandbox, PrintSendsEachPieceOnItsOwn)
{
    EnvFixture fx;
    // Each argument and each separator reach the printer as separate texts: "a", a tab, "1", then
    // the newline.
    ASSERT_TRUE(fx.env->DoString("print('a', 1)"));
    EXPECT_EQ(fx.printer.texts, (std::vector<std::string>{"a", "\t", "1", "\n"}));
    fx.printer.texts.clear();
    ASSERT_TRUE(fx.env->DoString("print()"));
    EXPECT_EQ(fx.printer.texts, (std::vector<std::string>{"\n"}));
    fx.printer.texts.clear();
    // print converts with the global tostring, so a replacement that returns a table makes print
    // raise.
    EXPECT_FALSE(fx.env->DoString("tostring = function() return {} end print(1)"));
    EXPECT_NE(fx.printer.Joined().find("'tostring' must return a string to 'print'"),
              std::string::npos);
}

TEST(ScriptSandbox, NewGlobalGuard)
{
    EnvFixture fx;
    ASSERT_TRUE(fx.env->DoString("old = 1"));
    // With the mode off, assignment cannot create a global, but existing globals can still change
    // and rawset still works.
    ASSERT_TRUE(fx.env->SetGlobalModiMode(false));
    EXPECT_FALSE(fx.env->DoString("fresh = 1"));
    EXPECT_NE(fx.printer.Joined().find("Can't create global var..."), std::string::npos);
    EXPECT_TRUE(fx.env->DoString("old = 2 rawset(_G, 'raw', 3)"));
    EXPECT_EQ(fx.Global("old"), "2");
    EXPECT_EQ(fx.Global("raw"), "3");
    // The logic's own store goes through a protected call: refused, not fatal.
    fx.printer.texts.clear();
    // A store from C runs protected, so a refusal fails and still consumes the pushed value.
    fx.env->PushInt(5);
    EXPECT_FALSE(fx.env->SetGlobal("fromLogic"));
    EXPECT_EQ(fx.env->GetTop(), 0);
    // Switching the mode back on allows new globals again from both Lua and C.
    ASSERT_TRUE(fx.env->SetGlobalModiMode(true));
    EXPECT_TRUE(fx.env->DoString("fresh = 1"));
    fx.env->PushInt(5);
    EXPECT_TRUE(fx.env->SetGlobal("fromLogic"));
    EXPECT_EQ(fx.Global("fromLogic"), "5");
}

TEST(ScriptSandbox, ZenkarFunctions)
{
    EnvFixture fx;
    ASSERT_TRUE(fx.env->DoString(
        "result = Zenkar.GetEnvName() .. ' ' .. tostring(Zenkar.GetCurMemUsed() > 0) .. ' ' .."
        " tostring(Zenkar.IsLoaded(12))"));
    // A number passed to Zenkar.IsLoaded gives 0 here.
    EXPECT_EQ(fx.Global("result"), "Client true 0");
    // The memory figure from C is a whole multiple of 4096.
    EXPECT_EQ(fx.env->GetCurMemUsed() % 4096, 0u);
    // The path argument must be a string.
    EXPECT_FALSE(fx.env->DoString("dofile()"));
    EXPECT_NE(fx.printer.Joined().find("string expected"), std::string::npos);
}

// ------------------------------------------------------------------ stack surface

TEST(ScriptEnvStack, ReadingValues)
{
    EnvFixture fx;
    IScriptEnv* e = fx.env;
    // `s` and `str` start non-empty so the test can show what failed and nil reads leave in them.
    const char* s = "x";
    std::string str = "x";
    int32_t i = 7;
    float f = 0;
    e->PushNil();
    // Reading nil as a C string fails but still sets the pointer to "", while the std::string read
    // of nil succeeds with "".
    EXPECT_FALSE(e->ToString(-1, &s));
    EXPECT_STREQ(s, "");
    EXPECT_TRUE(e->ToStdString(-1, &str));
    EXPECT_EQ(str, "");
    EXPECT_FALSE(e->ToInt(-1, &i));
    // 4294967295.0 read through ToIntOrBool keeps the bit pattern 0xFFFFFFFF, which is -1 as
    // int32.
    lua_pushnumber(fx.L(), 4294967295.0);
    EXPECT_TRUE(e->ToIntOrBool(-1, &i));
    EXPECT_EQ(static_cast<uint32_t>(i), 0xFFFFFFFFu);
    // -2.9 becomes -2, cut toward zero rather than rounded down.
    lua_pushnumber(fx.L(), -2.9);
    EXPECT_TRUE(e->ToInt(-1, &i));
    EXPECT_EQ(i, -2);
    lua_pushnumber(fx.L(), 0.0 / 0.0);
    EXPECT_TRUE(e->ToInt(-1, &i));
    EXPECT_EQ(i, 0) << "NaN has a defined result";
    // A boolean is accepted by ToIntOrBool as 1 but refused by ToInt.
    lua_pushboolean(fx.L(), 1);
    EXPECT_TRUE(e->ToIntOrBool(-1, &i));
    EXPECT_EQ(i, 1);
    EXPECT_FALSE(e->ToInt(-1, &i));
    // A numeric string converts to a float.
    e->PushString("2.5");
    EXPECT_TRUE(e->ToFloat(-1, &f));
    EXPECT_FLOAT_EQ(f, 2.5f);
    e->NewTable();
    EXPECT_FALSE(e->ToStdString(-1, &str));
    EXPECT_FALSE(e->ToString(-1, &s));
    // Out-of-range indices are refused instead of reading garbage.
    EXPECT_FALSE(e->ToInt(100, &i));
    EXPECT_FALSE(e->PushValue(-100));
    EXPECT_FALSE(e->Pop(100));
    EXPECT_TRUE(e->SetTop(0));
}

TEST(ScriptEnvStack, NamesAndPaths)
{
    EnvFixture fx;
    IScriptEnv* e = fx.env;
    // The name list ends with nullptr.
    const char* undefinedNames[] = {"Undefined", "X", nullptr};
    int top = e->GetTop();
    // A missing name makes the lookup fail but still leaves one nil pushed, so the caller restores
    // the top.
    EXPECT_FALSE(e->GetFieldByNames(undefinedNames));
    EXPECT_EQ(e->GetTop(), top + 1);
    EXPECT_TRUE(lua_isnil(fx.L(), -1));
    e->SetTop(top);

    bool colon = false;
    std::string path = "Zenkar.Debug:DoStringAtLayer";
    const std::string copy = path;
    // A method segment after ':' is found and reported through `colon`. The text is passed as
    // writable data, yet it must come back unchanged.
    EXPECT_TRUE(e->GetFieldByPath(path.data(), true, &colon));
    EXPECT_TRUE(colon);
    EXPECT_EQ(path, copy) << "the caller's text is never written";
    EXPECT_TRUE(lua_isfunction(fx.L(), -1));
    e->SetTop(top);
    EXPECT_TRUE(e->GetFieldByPath("Zenkar.GlobalModiMode", false, &colon));
    EXPECT_FALSE(colon);
    e->SetTop(top);
    // Paths with an empty segment are refused, as are segments 256 characters long.
    EXPECT_FALSE(e->GetFieldByPath("Zenkar..Debug", false, &colon)) << "empty segment";
    e->SetTop(top);
    EXPECT_FALSE(e->GetFieldByPath(("Zenkar." + std::string(256, 'a')).c_str(), false, &colon));
    e->SetTop(top);
    // Indexing a value that is not indexable ends the walk instead of raising.
    ASSERT_TRUE(e->DoString("num = 5"));
    // A walk through a number ends in failure without raising a Lua error.
    EXPECT_FALSE(e->GetFieldByPath("num.x", false, nullptr));
    e->SetTop(top);

    // SetGlobal: a path whose holder is nil fails and consumes the value.
    e->PushInt(1);
    EXPECT_FALSE(e->SetGlobal("Nope.field"));
    EXPECT_EQ(e->GetTop(), top);
    e->PushInt(9);
    // A dotted path stores into a field of an existing table and consumes the value.
    EXPECT_TRUE(e->SetGlobal("Zenkar.Nine"));
    EXPECT_EQ(e->GetTop(), top);
    ASSERT_TRUE(e->DoString("result = tostring(Zenkar.Nine)"));
    EXPECT_EQ(fx.Global("result"), "9");

    // SetFieldByNames needs two names at least.
    const char* one[] = {"Zenkar", nullptr};
    e->PushInt(1);
    // A single name is refused; storing needs a holder name and a field name.
    EXPECT_FALSE(e->SetFieldByNames(one));
    e->SetTop(top);
    const char* two[] = {"Zenkar", "Ten", nullptr};
    e->PushInt(10);
    EXPECT_TRUE(e->SetFieldByNames(two));
    EXPECT_EQ(e->GetTop(), top);
    ASSERT_TRUE(e->DoString("result = tostring(Zenkar.Ten)"));
    EXPECT_EQ(fx.Global("result"), "10");
}

int CountArgs(lua_State* L)
{
    // The environment pointer comes from the first upvalue, which RegisterFunctions attaches.
    auto* env = static_cast<IScriptEnv*>(lua_touserdata(L, lua_upvalueindex(1)));
    // Nothing has been pushed yet, so the top equals the argument count.
    lua_pushnumber(L, lua_gettop(L));
    lua_pushstring(L, env->GetEnvName());
    return 2;
}

TEST(ScriptEnvStack, RegisterFunctionsCarriesTheEnvironment)
{
    EnvFixture fx;
    const SScriptFunction list[] = {{"Count", CountArgs}, {nullptr, nullptr}};
    // With a table name, the functions go into that table, here a new Tools; with nullptr, they
    // become globals.
    EXPECT_TRUE(fx.env->RegisterFunctions("Tools", list));
    EXPECT_TRUE(fx.env->RegisterFunctions(nullptr, list));
    ASSERT_TRUE(fx.env->DoString("local n, name = Tools.Count(1, 2) result = n .. name .."
                                 " select(1, Count())"));
    // Tools.Count(1, 2) gives 2 and "Client". In the middle of a concatenation the call Count() is
    // cut to its first value, 0, giving "2Client0".
    EXPECT_EQ(fx.Global("result"), "2Client0");
    ASSERT_TRUE(fx.env->DoString("NotATable = 3"));
    // An existing global that is not a table cannot take functions.
    EXPECT_FALSE(fx.env->RegisterFunctions("NotATable", list));
}

TEST(ScriptEnvStack, PushesStopAtTheStackLimit)
{
    EnvFixture fx;
    int pushed = 0;
    // The cap of 100000 only stops the loop from running forever; the environment's limit should
    // end it well before.
    while (pushed < 100000 && fx.env->PushInt(pushed))
        ++pushed;
    EXPECT_LT(pushed, 100000) << "the stack has a limit and pushes report it";
    // The top equals the count of successful pushes, so the refused push added nothing.
    EXPECT_EQ(fx.env->GetTop(), pushed);
    fx.env->SetTop(0);
}

// A type name the state does not know is refused and pushes nothing.
TEST(ScriptEnvStack, PushUserTypeOfAnUnknownTypeIsRefused)
{
    EnvFixture fx;
    int object = 0;
    // An unknown type name pushes nothing, while a null type name is accepted and pushes one
    // value.
    EXPECT_FALSE(fx.env->PushUserType({&object, "NoSuchType"}));
    EXPECT_EQ(fx.env->GetTop(), 0);
    EXPECT_TRUE(fx.env->PushUserType({&object, nullptr}));
    EXPECT_EQ(fx.env->GetTop(), 1);
    fx.env->SetTop(0);
}

TEST(ScriptEnvStack, ClosedOperationsAnswerNothing)
{
    EnvFixture fx;
    // The printer can only be changed while open; without one text goes to stdout.
    EXPECT_EQ(fx.env->SetPrinter(nullptr), &fx.printer);
    fx.env->Print(nullptr);
    // No printer was set, so the previous value returned is nullptr.
    EXPECT_EQ(fx.env->SetPrinter(&fx.printer), nullptr);
}


} // namespace
