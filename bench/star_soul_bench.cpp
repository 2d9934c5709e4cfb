// What the star-soul search costs the scripts: StarSoulQuery over a query
// table of 10,000 rows, called from Lua with its answer handed to
// OnItemEvent.OnStarSoulReslut, against a plain C++ loop matching the same
// cells kept in a vector of structs. The search runs when the player asks
// for it in the star-soul window, never per frame; the figure shows what one
// such click costs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include <lua.hpp>

#include "config/item_starsoul_tables.h"
#include "core/client_core.h"
#include "luaapi/client_all.h"
#include "script/script_env.h"
#include "tolua++.h"

namespace {

constexpr int kRows = 10000;

// The cells of row r: eight parts, 0 to 6 stones, attributes and stone
// texts spread so that a search for part 3, attribute 5 and one stone
// keeps about one row in 40.
struct Soul {
    int32_t part;
    int32_t stones;
    int32_t attrs[kStarSoulAttrSlots];
    std::string stoneIds[kStarSoulStoneSlots];
};

Soul SoulOfRow(int r)
{
    Soul s{};
    s.part = r % 8;
    s.stones = r % 7;
    for (int k = 0; k < kStarSoulAttrSlots; ++k)
        s.attrs[k] = (r + 3 * k) % 11;
    for (int k = 0; k < kStarSoulStoneSlots; ++k)
        s.stoneIds[k] = "6,1," + std::to_string((r / 8 + k) % 5) + ",1";
    return s;
}

std::string QueryText(const std::vector<Soul>& souls)
{
    std::string head, flags, body;
    const auto& cols = gStarSoulQueryCfgCreator.GetSchema().columns;
    for (size_t c = 0; c < cols.size(); ++c) {
        head += (c ? "\t" : "") + cols[c].name;
        flags += c ? "\t0" : "0";
    }
    for (size_t r = 0; r < souls.size(); ++r) {
        const Soul& s = souls[r];
        std::string line = std::to_string(r + 1) + "\tsoul\t" + std::to_string(s.part) + "\t" +
                           std::to_string(s.stones);
        for (const std::string& t : s.stoneIds)
            line += "\t" + t;
        for (int32_t a : s.attrs)
            line += "\t" + std::to_string(a);
        for (int k = 0; k < kStarSoulAttrSlots; ++k)
            line += "\t+1";
        body += line + "\r\n";
    }
    return head + "\r\n" + flags + "\r\n" + body;
}

IScriptEnv* CoreEnv() { return SGetScriptEnv(); }

struct World {
    World()
    {
        SClientCoreHooks hooks;
        hooks.openLuaApi = client_all_open;
        SSetClientCoreHooks(hooks);
        static SClientModuleFactories none;
        ok = SNewClientCore(&none) == 1 && SGetScriptEnv() != nullptr;
        for (int r = 0; r < kRows; ++r)
            souls.push_back(SoulOfRow(r));
        table = gStarSoulQueryCfgCreator.Create();
        const std::string text = QueryText(souls);
        char* copy = new char[text.size() + 1];
        std::memcpy(copy, text.c_str(), text.size() + 1);
        static_cast<STabConfigHelper*>(table)->SetText(copy, true);
        ok = ok && table->Parse(nullptr);
        if (!ok)
            return;
        SSetStarSoulScriptEnvSource(CoreEnv);
        lua_State* L = SGetScriptEnv()->GetLuaState();
        tolua_pushusertype(L, static_cast<SStarSoulQueryCfg*>(table), "SStarSoulQueryCfg");
        lua_setglobal(L, "q");
        ok = SGetScriptEnv()->DoString(
            "found = 0\n"
            "OnItemEvent = { OnStarSoulReslut = function(t) found = #t end }\n"
            "function search() q:StarSoulQuery(3, 5, 0, '6,1,2,1') return found end\n");
    }
    ~World()
    {
        SSetStarSoulScriptEnvSource(nullptr);
        if (table != nullptr)
            table->Release();
        SDeleteClientCore();
        SSetClientCoreHooks({});
    }
    bool ok = false;
    std::vector<Soul> souls;
    ILogicCfg* table = nullptr;
};

void BM_StarSoulQueryFromLua(benchmark::State& state)
{
    World w;
    if (!w.ok) {
        state.SkipWithError("no script state or table");
        return;
    }
    lua_State* L = SGetScriptEnv()->GetLuaState();
    int found = 0;
    for (auto _ : state) {
        lua_getglobal(L, "search");
        lua_call(L, 0, 1);
        found = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    state.counters["rows"] = kRows;
    state.counters["matches"] = found;
}
BENCHMARK(BM_StarSoulQueryFromLua)->Unit(benchmark::kMicrosecond);

// The same test on the same cells, the answer a vector of row ids.
void BM_StarSoulPlainLoop(benchmark::State& state)
{
    std::vector<Soul> souls;
    for (int r = 0; r < kRows; ++r)
        souls.push_back(SoulOfRow(r));
    const char* stone = "6,1,2,1";
    std::vector<int32_t> ids;
    for (auto _ : state) {
        ids.clear();
        for (size_t r = 0; r < souls.size(); ++r) {
            const Soul& s = souls[r];
            if (s.part != 3 || s.stones < 0 || s.stones > 6)
                continue;
            bool attr = false;
            for (int32_t a : s.attrs)
                attr = attr || a == 5;
            bool hasStone = false;
            for (const std::string& t : s.stoneIds)
                hasStone = hasStone || t == stone;
            if (attr && hasStone)
                ids.push_back(static_cast<int32_t>(r + 1));
        }
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["rows"] = kRows;
    state.counters["matches"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_StarSoulPlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
