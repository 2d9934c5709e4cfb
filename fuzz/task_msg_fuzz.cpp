// Feeds runs of arbitrary task messages (id 127, any sub-id, any length) to
// the task module with the local player and a task NPC in view. The input
// is a sequence of {length u16 little-endian, sub-id byte, body}: each
// message is 127, the sub-id byte % 16 and `length` body bytes (cut at the
// input's end), handed over in a buffer of exactly its size so that a read
// past the end is caught. Every running task of the player keeps its query
// object. After each input the tasks are cleaned.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>


#include "fuzz/fuzz_support.h"
#include "core/logic_pools.h"
#include "player/player.h"
#include "player/player_set.h"
#include "player/player_task.h"
#include "task/task_mgr.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

constexpr uint32_t kNpcId = 2;

struct TaskWorld {
    SNpcSet set;
    STaskMgr mgr;
    SPlayer* me = nullptr;

    TaskWorld()
    {
        if (!SInitNpcPool() || SCreatePlayerPoolOfPlayers(1) != 1)
            std::abort();
        me = gPlayers.New<SPlayer>();
        if (me == nullptr)
            std::abort();
        me->Id = 9;
        me->GetTask().Init(0);
        const int32_t index = set.AllocSlot(0, nullptr);
        SNpc* npc = SGetNpcRecord(index);
        if (npc == nullptr)
            std::abort();
        npc->Init(index, kNpcId);
        npc->m_nKind = kNpcKindTaskState;
        set.m_ids[kNpcId] = index;
    }

    void Check()
    {
        const SPlayerTask& tasks = me->GetTask();
        for (const auto& [id, record] : tasks.GetProcTasks()) {
            SProcTaskQueryer* q = me->GetTask().GetProcTaskQuery(id);
            if (q == nullptr || q->GetTaskId() != id)
                std::abort();
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The world is made once and kept for the run; the player lives in the
    // player pool's own pages, where the leak checker cannot see what it
    // holds, so it is given back at exit.
    static TaskWorld* world = [] {
        zkfuzz::LeakCheckPause keep;
        std::atexit([] { gPlayers.Free(); });
        return new TaskWorld();
    }();
    if (size < 3 || size > 16384)
        return 0;
    for (size_t at = 0; at + 3 <= size;) {
        const size_t wanted = static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8;
        const uint8_t sub = static_cast<uint8_t>(data[at + 2] % 16);
        at += 3;
        const size_t length = std::min(wanted, size - at);
        std::vector<uint8_t> msg(2 + length);
        msg[0] = kMsgTask;
        msg[1] = sub;
        std::copy(data + at, data + at + length, msg.begin() + 2);
        world->mgr.OnMessage(msg.data(), static_cast<uint32_t>(msg.size()));
        world->Check();
        at += length;
    }
    world->me->GetTask().Clean();
    world->me->GetTask().Init(0);
    return 0;
}
