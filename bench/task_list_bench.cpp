// The task module: a full task list of 90 running-task records (message
// 127, sub-id 0) into the local player's tasks with a script recorder that
// logs every task event, against the same without a script environment.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/byte_order.h"
#include "config/cfg_list.h"
#include "config/task_tables.h"
#include "core/client_core.h"
#include "core/logic_pools.h"
#include "player/player.h"
#include "player/player_set.h"
#include "player/player_task.h"
#include "script/script_env.h"
#include "task/task_mgr.h"
#include "tests/config/table_fixture.h"
#include "fuzz/fuzz_tables.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Ninety records, for task ids 100 to 189; TaskTable sizes its rows to 100 + kRecords so each of
// these ids has a row.
constexpr uint32_t kRecords = 90;

// Builds the message: byte 0 is the message id, byte 1 the sub-id, then one record per task with
// its id little-endian at offset 0 and ten 32-bit values, the first five 0..4 and the rest
// kTaskTimerNotStarted. Record 0 carries id 100 and record 89 carries id 189.
Bytes FullList()
{
    Bytes m(kTaskListHeaderBytes + kRecords * kTaskListRecordBytes, 0);
    m[0] = kMsgTask;
    m[1] = kTaskSubList;
    for (uint32_t k = 0; k < kRecords; ++k) {
        uint8_t* r = m.data() + kTaskListHeaderBytes + k * kTaskListRecordBytes;
        StoreLe32(r, 100 + k);
        for (uint32_t p = 0; p < 10; ++p)
            StoreLe32(r + 4 + 4 * p, p < 5 ? p : static_cast<uint32_t>(kTaskTimerNotStarted));
    }
    return m;
}

// Tasks 100 .. 189 as branch tasks that show when added (direactive 0).
cfgtest::TablePtr TaskTable()
{
    std::vector<cfgtest::Row> rows(100 + kRecords);
    for (cfgtest::Row& r : rows)
        r = {{kTaskColCategory, "2"}, {kTaskColDireActive, "0"}, {kTaskColScheduleVal, "0"}, {kTaskColFlags, "0"}};
    return cfgtest::ParseRows(gTaskCfgSetCreator, rows);
}

// The local player (slot 0 of the player pool), the task table and the
// task module.
struct ListWorld {
    // Members initialise in declaration order; the reader wraps table.get(), so table must stay
    // declared before it.
    cfgtest::TablePtr table = TaskTable();
    zkfuzz::TableReader* reader = new zkfuzz::TableReader(table.get());
    STaskMgr mgr;
    SPlayer* me = nullptr;
    Bytes list = FullList();

    ListWorld()
    {
        if (table == nullptr)
            std::abort();
        // Puts the test table in the fixed config slot the task module reads; the destructor
        // clears the slot before releasing the reader.
        SGetClientCfgList().m_fixed[SCfgSlotOf(kTaskCfgName)] = reader;
        // A one-player pool is created only when the current pool has no room, so an existing pool
        // with capacity is reused.
        if (gPlayers.GetCapacity() < 1 && SCreatePlayerPoolOfPlayers(1) != 1)
            std::abort();
        me = gPlayers.New<SPlayer>();
        if (me == nullptr)
            std::abort();
        me->Id = 7;
        me->GetTask().Init(0);
    }
    ~ListWorld()
    {
        me->GetTask().Clean();
        gPlayers.Free();
        SGetClientCfgList().m_fixed[SCfgSlotOf(kTaskCfgName)] = nullptr;
        reader->Release();
    }

    void Run(benchmark::State& state)
    {
        for (auto _ : state) {
            // Only the message handling is timed; the checks and the reset below run with the
            // timer paused.
            mgr.OnMessage(list.data(), static_cast<uint32_t>(list.size()));
            state.PauseTiming();
            if (me->GetTask().GetProcTasks().empty())
                state.SkipWithError("the list was not applied");
            // When a script environment exists, the length of the Lua events table is read through
            // a global and popped again, which leaves the Lua stack as it was.
            if (IScriptEnv* env = SGetScriptEnv()) {
                env->DoString("recorded = #events");
                lua_getglobal(env->GetLuaState(), "recorded");
                state.counters["events"] = lua_tonumber(env->GetLuaState(), -1);
                lua_pop(env->GetLuaState(), 1);
            }
            // Resets the tasks and the event log so that each iteration applies all 90 records to
            // an empty task set.
            me->GetTask().Clean();
            me->GetTask().Init(0);
            if (IScriptEnv* env = SGetScriptEnv())
                env->DoString("events = {}");
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kRecords));
    }
};

void BM_FullTaskListRecorded(benchmark::State& state)
{
    SClientModuleFactories none;
    if (SNewClientCore(&none) != 1)
        std::abort();
    IScriptEnv* env = SGetScriptEnv();
    // Every field read on these three tables returns a function that appends its category, name
    // and arguments to events as one line; TaskEnv.X(1, 2) appends "TaskEnv.X 1 2".
    env->DoString(R"(
      events = {}
      local function logger(category)
        return setmetatable({}, { __index = function(_, name)
          return function(...)
            local parts = { category .. "." .. name }
            for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
            events[#events + 1] = table.concat(parts, " ")
          end
        end })
      end
      TaskEnv, OnTaskEvent, OnAppEvent = logger("TaskEnv"), logger("OnTaskEvent"), logger("OnAppEvent")
    )");
    {
        // The inner scope destroys the world, and with it the task state, before the core is
        // deleted.
        ListWorld world;
        world.Run(state);
    }
    SDeleteClientCore();
}
BENCHMARK(BM_FullTaskListRecorded)->Unit(benchmark::kMicrosecond);

void BM_FullTaskListRecorded_Baseline(benchmark::State& state)
{
    ListWorld world;
    world.Run(state);
}
BENCHMARK(BM_FullTaskListRecorded_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
