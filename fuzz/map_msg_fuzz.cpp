// Feeds arbitrary map messages to the map set: message 139 (markers) and the
// player set's map entry (message 11) of any length, with two maps in the
// template table, so that switches take, release and give back the two map
// slots. Every handler reads only inside its message and leaves the Lua
// stack as it found it, and no slot is ever lost.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <lua.hpp>

#include "config/cfg_list.h"
#include "config/map_tables.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "core/logic_pools.h"
#include "fuzz/fuzz_tables.h"
#include "map/map.h"
#include "map/map_cell.h"
#include "map/map_geometry.h"
#include "map/map_set.h"
#include "player/player_set.h"
#include "tolua++.h"

namespace {

// Maps 1 (outside, 16,000 wide) and 2 (a city).
ILogicCfg* MapTemplate()
{
    const char* text =
        "map_id\tmap_name\tmap_res_name\tmap_width\tmap_hight\tmap_type\tmap_flags\tmap_tabmap_scale\r\n"
        "0\t0\t0\t0\t0\t0\t0\t0\r\n"
        "1\tvale\tvale\t16000\t16000\t5\t512\t20\r\n"
        "2\ttown\ttown\t8000\t8000\t0\t0\t10\r\n";
    return zkfuzz::ParseTable(gMapTemplateSetCreator, text);
}

struct MapWorld {
    SMapSet* set = nullptr;
    IClientLogicModule* players = nullptr;
    IScriptEnv* env = nullptr;
    ILogicCfg* table = nullptr;
    zkfuzz::TableReader* reader = nullptr;

    MapWorld()
    {
        SClientModuleFactories f;
        f.make[static_cast<int>(EClientModule::PlayerSet)] = SMakePlayerSet;
        f.make[static_cast<int>(EClientModule::MapSet)] = SMakeMapSet;
        if (SNewClientCore(&f) != 1 || SCreatePlayerPoolOfPlayers(0) != 1 || SCreateMapPool(0) != 1 ||
            SCreateMapCellPool(0) != 1 || !SResetGeometryCache())
            std::abort();
        table = MapTemplate();
        reader = new zkfuzz::TableReader(table);
        SGetClientCfgList().m_fixed[SCfgSlotOf(kMapTemplateName)] = reader;
        env = SGetScriptEnv();
        set = dynamic_cast<SMapSet*>(SGetClientCore()->GetModules().GetModule(EClientModule::MapSet));
        players = SGetClientCore()->GetModules().GetModule(EClientModule::PlayerSet);
        if (set == nullptr || players == nullptr)
            std::abort();
        tolua_open(env->GetLuaState());
        tolua_usertype(env->GetLuaState(), "SMap");
        env->DoString(R"(
          local any = setmetatable({}, { __index = function() return function() end end })
          OnPlayerEvent, OnMapEvent, OnTaskEvent, OnInstanceEvent = any, any, any, any
        )");
    }
    // At exit: the maps go first (they hold cells and geometry), then the
    // table.
    void Release()
    {
        set->Reset();
        gMaps.Free();
        SGetClientCfgList().m_fixed[SCfgSlotOf(kMapTemplateName)] = nullptr;
        reader->Release();
        table->Release();
    }
    void Check(int top)
    {
        if (lua_gettop(env->GetLuaState()) != top)
            std::abort();
        // The current map and the cut-scene map hold at most their two slots.
        const int32_t held = (set->CurMapSlot >= 0 ? 1 : 0) + (set->MovieMapSlot >= 0 ? 1 : 0);
        if (gMaps.GetLiveCount() != held)
            std::abort();
    }
    void Feed(IClientLogicModule* module, const std::vector<uint8_t>& msg)
    {
        const int top = lua_gettop(env->GetLuaState());
        module->OnMessage(msg.empty() ? nullptr : msg.data(), static_cast<uint32_t>(msg.size()));
        Check(top);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MapWorld* world = [] {
        std::atexit([] { world->Release(); });
        return new MapWorld();
    }();
    if (size < 2 || size > 1024)
        return 0;
    std::vector<uint8_t> msg(data + 1, data + size);
    switch (data[0] % 4) {
    case 0:  // a map message as given
        msg[0] = 139;
        world->Feed(world->set, msg);
        break;
    case 1:  // a map entry of any length
        msg[0] = 11;
        world->Feed(world->players, msg);
        break;
    case 2:  // a whole map entry, mostly to maps 1 and 2
        msg.resize(kMapEnterMsgLength, 0);
        msg[0] = 11;
        if (msg[2] & 1)
            msg[2] = 0;
        world->Feed(world->players, msg);
        break;
    default:  // the cut-scene slot, then a tick
        SAcquireMapSlot(static_cast<int32_t>(data[1] % 4));
        world->set->Tick(static_cast<uint32_t>(size));
        world->Check(lua_gettop(world->env->GetLuaState()));
        break;
    }
    return 0;
}
