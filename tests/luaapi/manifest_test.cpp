// After opening, client_all holds exactly the classes, bases, functions,
// variables, user types and globals of its manifest
// (tests/luaapi/data/client_all_manifest.txt). A manifest class the package
// does not register is reported as pending; anything misspelt or extra fails.
#include <gtest/gtest.h>
#include <lauxlib.h>

#include <cctype>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "luaapi/client_all.h"
#include "tests/luaapi/luaapi_test_util.h"
#include "tests/script/script_test_util.h"
#include "tests/support/test_support.h"
#include "tolua++.h"

namespace {

struct ClassEntry {
    std::string base;
    std::set<std::string> functions;
    std::map<std::string, std::string> signatures;   // name -> "(n,s,n=0)" where listed
    std::map<std::string, bool> variables;   // name -> read-only
    std::set<std::string> arrays;
};

struct Manifest {
    std::map<std::string, ClassEntry> classes;
    std::set<std::string> functions;
    std::map<std::string, std::string> constants;   // name, value
    std::set<std::string> constTables;
    std::set<std::string> userTypes;   // without a class table
};

Manifest ReadManifest()
{
    Manifest m;
    std::ifstream in(zktest::SourceDir() + "/tests/luaapi/data/client_all_manifest.txt");
    EXPECT_TRUE(in.good());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string kind, a, b, c;
        words >> kind >> a >> b >> c;
        if (kind == "class")
            m.classes[a].base = b == "-" ? "" : b;
        else if (kind == "fn") {
            m.classes[a].functions.insert(b);
            if (!c.empty())
                m.classes[a].signatures[b] = c;
        }
        else if (kind == "var")
            m.classes[a].variables[b] = c == "ro";
        else if (kind == "array")
            m.classes[a].arrays.insert(b);
        else if (kind == "function")
            m.functions.insert(a);
        else if (kind == "constant")
            m.constants[a] = b;
        else if (kind == "consttable")
            m.constTables.insert(a);
        else if (kind == "usertype")
            m.userTypes.insert(a);
        else
            ADD_FAILURE() << "manifest line: " << line;
    }
    return m;
}

std::set<std::string> GlobalNames(lua_State* L)
{
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        if (lua_type(L, -2) == LUA_TSTRING)
            names.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    return names;
}

// tolua++ keeps registry[metatable] = type name for every user type.
std::set<std::string> UserTypeNames(lua_State* L)
{
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (lua_type(L, -2) == LUA_TTABLE && lua_type(L, -1) == LUA_TSTRING)
            names.insert(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    return names;
}

// The string keys of the table at `index` whose values pass `keep`.
template <class Keep>
std::set<std::string> Keys(lua_State* L, int index, Keep keep)
{
    std::set<std::string> keys;
    index = lua_gettop(L) + 1 + index;   // absolute: the walk pushes
    if (index <= 0 || !lua_istable(L, index))
        return keys;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        if (lua_type(L, -2) == LUA_TSTRING && keep(L))
            keys.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    return keys;
}

// Classes that the scripts need before their modules are complete; they are
// registered with the functions built so far.
const std::set<std::string> kPartialClasses = {};

// Compares a registered class with its manifest entry; the class table is on
// the top of the stack.
void CheckClass(lua_State* L, const std::string& name, const ClassEntry& want)
{
    SCOPED_TRACE("class " + name);
    luaL_getmetatable(L, name.c_str());
    EXPECT_TRUE(lua_rawequal(L, -1, -2)) << "the class table is the type's metatable";
    lua_pop(L, 1);

    // Base: the metatable of the class table, by its registered name.
    std::string base;
    if (lua_getmetatable(L, -1)) {
        lua_rawget(L, LUA_REGISTRYINDEX);
        base = lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
    }
    EXPECT_EQ(base == "tolua_commonclass" ? "" : base, want.base);

    auto functions = Keys(L, -1, [](lua_State* S) { return lua_iscfunction(S, -1) != 0; });
    std::set<std::string> own;
    for (const auto& f : functions)
        if (f.compare(0, 2, "__") != 0 && f[0] != '.')
            own.insert(f);
    if (kPartialClasses.count(name) != 0) {
        // Registered before all of its functions exist: the missing ones are
        // pending, but nothing outside the manifest may appear.
        for (const auto& f : own)
            EXPECT_TRUE(want.functions.count(f) != 0) << "function not in the manifest: " << f;
    } else {
        EXPECT_EQ(own, want.functions);
    }

    lua_getfield(L, -1, ".get");
    auto gets = Keys(L, -1, [](lua_State*) { return true; });
    lua_pop(L, 1);
    lua_getfield(L, -1, ".set");
    auto sets = Keys(L, -1, [](lua_State*) { return true; });
    lua_pop(L, 1);
    std::set<std::string> wantGets = want.arrays;
    for (const auto& [v, ro] : want.variables) {
        wantGets.insert(v);
        EXPECT_EQ(sets.count(v) == 0, ro) << "variable " << v << (ro ? " must be read-only" : " needs a setter");
    }
    EXPECT_EQ(gets, wantGets);

    lua_getfield(L, -1, ".collector");
    EXPECT_EQ(!lua_isnil(L, -1), name == "SInstPlayerInfo") << "collect function";
    lua_pop(L, 1);
}

TEST(ClientAllManifest, MatchesWhatIsBuilt)
{
    const Manifest m = ReadManifest();
    ASSERT_EQ(m.classes.size(), 179u);
    ASSERT_EQ(m.functions.size(), 41u);
    size_t listedFunctions = 0, variables = 0, readOnly = 0;
    for (const auto& [n, c] : m.classes) {
        listedFunctions += c.functions.size();
        variables += c.variables.size();
        for (const auto& v : c.variables)
            readOnly += v.second ? 1 : 0;
    }
    // 2,791 registrations in classes, 12 of them the second of an overload.
    EXPECT_EQ(listedFunctions, 2791u - 12u);
    EXPECT_EQ(variables, 348u);
    EXPECT_EQ(readOnly, 112u);

    zkscript_test::EnvFixture fx;
    lua_State* L = fx.L();
    const auto globalsBefore = GlobalNames(L);
    const auto typesBefore = UserTypeNames(L);
    ASSERT_EQ(client_all_open(L), 1);
    EXPECT_EQ(lua_gettop(L), 0);

    std::set<std::string> added;
    for (const auto& g : GlobalNames(L))
        if (!globalsBefore.count(g))
            added.insert(g);

    int builtClasses = 0, builtFunctions = 0, builtTables = 0;
    std::string pending;
    for (const auto& g : added) {
        lua_getglobal(L, g.c_str());
        if (m.classes.count(g)) {
            EXPECT_TRUE(lua_istable(L, -1)) << g;
            if (lua_istable(L, -1)) {
                CheckClass(L, g, m.classes.at(g));
                ++builtClasses;
            }
        } else if (m.functions.count(g)) {
            EXPECT_TRUE(lua_iscfunction(L, -1)) << g;
            ++builtFunctions;
        } else if (m.constTables.count(g)) {
            EXPECT_TRUE(lua_istable(L, -1)) << g;
            ++builtTables;
        } else if (m.constants.count(g)) {
            EXPECT_TRUE(lua_isnumber(L, -1)) << g;
            EXPECT_EQ(lua_isnumber(L, -1) ? std::to_string(lua_tointeger(L, -1)) : "", m.constants.at(g)) << g;
        } else {
            ADD_FAILURE() << "global not in the manifest: " << g;
        }
        lua_pop(L, 1);
    }
    for (const auto& [n, c] : m.classes)
        if (!added.count(n))
            pending += " " + n;
    for (const auto& f : m.functions)
        if (!added.count(f))
            ADD_FAILURE() << "global function missing: " << f;
    for (const auto& [name, value] : m.constants)
        if (!added.count(name))
            ADD_FAILURE() << "global constant missing: " << name;

    // User types: every new one is a manifest name (or its const form).
    int types = 0;
    for (const auto& t : UserTypeNames(L)) {
        if (typesBefore.count(t) || t.compare(0, 6, "const ") == 0)
            continue;
        ++types;
        EXPECT_TRUE(m.classes.count(t) || m.userTypes.count(t)) << "user type not in the manifest: " << t;
    }
    const size_t allTypes = m.classes.size() + m.userTypes.size();
    if (builtClasses == static_cast<int>(m.classes.size())) {
        EXPECT_EQ(static_cast<size_t>(types), allTypes);
    }
    EXPECT_LE(static_cast<size_t>(types), allTypes);

    // The scripts can never hand an object to the collector.
    lua_getglobal(L, "tolua");
    lua_getfield(L, -1, "takeownership");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 2);

    std::cout << "[ manifest ] built: " << builtClasses << " of " << m.classes.size() << " classes, "
              << builtFunctions << " of 41 global functions, " << builtTables << " of "
              << m.constTables.size() << " constant tables, " << types << " of " << allTypes
              << " user types\n[ pending  ]" << (pending.size() > 400 ? pending.substr(0, 400) + " ..." : pending)
              << "\n";
    EXPECT_GE(builtClasses, 3);
}

TEST(ClientAllManifest, NoTakeOwnershipOnABareState)
{
    // Opened on a state without the script environment, the package is the
    // first to open tolua++ and so the one that must take the function away.
    lua_State* L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(client_all_open(L), 1);
    lua_getglobal(L, "tolua");
    ASSERT_TRUE(lua_istable(L, -1));
    lua_getfield(L, -1, "takeownership");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_getfield(L, -2, "cast");
    EXPECT_TRUE(lua_isfunction(L, -1)) << "the rest of the tolua table stays";
    lua_close(L);
}

// ------------------------------------------------------------ arity

struct Argument {
    std::string kind;   // "n" number, "s" text, or the name of a class
    bool optional;

    // What the calls below pass for it: an object argument takes nil.
    std::string Value() const { return kind == "n" ? "1" : kind == "s" ? "'x'" : "nil"; }
    // The Lua type that an argument error names as expected.
    std::string Expected() const { return kind == "n" ? "number" : kind == "s" ? "string" : kind; }
    // A value of another kind that the check refuses, and its Lua type.
    std::string Wrong() const { return kind == "n" ? "'x'" : kind == "s" ? "{}" : "1"; }
    std::string WrongType() const { return kind == "n" ? "string" : kind == "s" ? "table" : "number"; }
};

std::vector<Argument> ParseSignature(const std::string& sig)
{
    std::vector<Argument> args;
    EXPECT_TRUE(sig.size() >= 2 && sig.front() == '(' && sig.back() == ')') << sig;
    std::istringstream in(sig.substr(1, sig.size() - 2));
    std::string one;
    while (std::getline(in, one, ',')) {
        const std::string kind = one.substr(0, one.find('='));
        const bool isClass = !kind.empty() && std::isupper(static_cast<unsigned char>(kind[0]));
        EXPECT_TRUE(kind == "n" || kind == "s" || isClass) << sig;
        if (!kind.empty())
            args.push_back({kind, one.find('=') != std::string::npos});
    }
    return args;
}

// Every function whose arguments the manifest lists checks them the way the
// package's convention says: nil self with its required arguments (nil for
// an object, which the convention lets through) is the self error; one
// argument more than it takes, its last required argument left out, or an
// argument of another kind, is the argument error naming the function.
TEST(ClientAllManifest, ListedArgumentsAreCheckedAsListed)
{
    const Manifest m = ReadManifest();
    zkscript_test::EnvFixture fx;
    lua_State* L = fx.L();
    ASSERT_EQ(client_all_open(L), 1);
    // The message without "ERROR: " (nothing when the call passed).
    auto run = [L](const std::string& code) -> std::string {
        const std::string out = zkluaapi_test::EvalOn(L, code);
        return out.compare(0, 7, "ERROR: ") == 0 ? out.substr(7) : std::string();
    };
    int checked = 0;
    for (const auto& [cls, entry] : m.classes) {
        for (const auto& [fn, sig] : entry.signatures) {
            SCOPED_TRACE(cls + "." + fn + " " + sig);
            const std::vector<Argument> args = ParseSignature(sig);
            std::string required, all;
            size_t requiredCount = 0;
            for (const Argument& a : args) {
                if (a.kind != "n" && a.kind != "s") {
                    EXPECT_EQ(m.classes.count(a.kind), 1u) << "an argument of a class the manifest does not list";
                }
                const std::string value = ", " + a.Value();
                if (!a.optional) {
                    required += value;
                    ++requiredCount;
                }
                all += value;
            }
            const std::string call = cls + "." + fn + "(nil";
            const std::string named = "error in function '" + fn + "'.";
            EXPECT_EQ(run(call + required + ")"), "invalid 'self' in function '" + fn + "'");
            const std::string extra = run(call + all + ", 1)");
            EXPECT_EQ(extra.find(named), 0u) << extra;
            EXPECT_NE(extra.find("argument #" + std::to_string(args.size() + 2) + " is 'number'; '[no object]'"),
                      std::string::npos)
                << extra;
            if (requiredCount > 0) {
                // The last required one left out.
                size_t cut = 0;
                for (size_t i = 0, seen = 0; i < args.size(); ++i)
                    if (!args[i].optional && ++seen == requiredCount)
                        cut = i;
                std::string fewer;
                for (size_t i = 0; i < cut; ++i)
                    fewer += ", " + args[i].Value();
                const std::string missing = run(call + fewer + ")");
                EXPECT_EQ(missing.find(named), 0u) << missing;
                const std::string want = std::string("argument #") + std::to_string(cut + 2) + " is '[no object]'; '" +
                                         args[cut].Expected() + "' expected";
                EXPECT_NE(missing.find(want), std::string::npos) << missing;
            }
            // Each argument of another kind, the ones before it right.
            std::string before;
            for (size_t i = 0; i < args.size(); ++i) {
                const std::string wrong = run(call + before + ", " + args[i].Wrong() + ")");
                EXPECT_EQ(wrong.find(named), 0u) << wrong;
                const std::string want = "argument #" + std::to_string(i + 2) + " is '" + args[i].WrongType() + "'; '" +
                                         args[i].Expected() + "' expected";
                EXPECT_NE(wrong.find(want), std::string::npos) << wrong;
                before += ", " + args[i].Value();
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

} // namespace
