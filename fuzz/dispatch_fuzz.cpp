// Feeds arbitrary bytes to the core's message dispatch, as a message of its
// own and wrapped in a plain and in a compressed bundle: every message is
// accepted or rejected without reading past it, and the Lua stack is left as
// it was found.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <lua.hpp>

#include "base/compressor.h"
#include "base/output.h"
#include "core/client_modules.h"
#include "core/core_dispatch.h"
#include "script/script_env.h"

namespace {

class CountingModule final : public IClientLogicModule {
public:
    int OnMessage(const uint8_t* data, uint32_t length) override
    {
        // Touch the whole message so that a bad length shows up at once.
        uint32_t sum = 0;
        for (uint32_t i = 0; i < length; ++i)
            sum += data[i];
        seen += sum != 0xFFFFFFFFu ? 1 : 0;
        return 1;
    }
    uint64_t seen = 0;
};

// Dropped messages are noted in the log; the run keeps no log file.
class NoLog final : public SOutput {
public:
    int Write(const void*, uint32_t length) override { return static_cast<int>(length); }
};

struct World {
    NoLog log;
    IScriptEnv* env = SCreateScriptEnv();
    SMLZOCompressor* lzo = new SMLZOCompressor();
    std::unique_ptr<SClientModules> modules;
    SClientCommunication comm;

    World()
    {
        SClientModuleFactories f;
        for (auto& make : f.make)
            make = [] { return std::unique_ptr<IClientLogicModule>(new CountingModule()); };
        modules = std::make_unique<SClientModules>(f);
        env->DoString("S2CGate = { A = function(...) return select('#', ...) end, "
                      "B = function() error('no') end }");
        comm.SetContext({lzo, env, modules.get(), nullptr, &log});
        SClearUnownedMsgLengths();
    }
};

void Check(World& w, const std::vector<uint8_t>& msg)
{
    lua_State* L = w.env->GetLuaState();
    const int top = lua_gettop(L);
    w.comm.Dispatch(msg.empty() ? nullptr : msg.data(), static_cast<uint32_t>(msg.size()));
    if (lua_gettop(L) != top)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World* world = new World();
    if (size > kMaxMessageBytes + 16)
        return 0;
    // Exact-size heap copies, so any read past the end hits the redzone.
    Check(*world, std::vector<uint8_t>(data, data + size));

    std::vector<uint8_t> plain = {0, 0};
    plain.insert(plain.end(), data, data + size);
    Check(*world, plain);

    std::vector<uint8_t> packed(SMLZOCompressor::WorstCaseSize(static_cast<uint32_t>(size)) + 2);
    uint32_t len = static_cast<uint32_t>(packed.size() - 2);
    if (world->lzo->Compress(packed.data() + 2, &len, data, static_cast<uint32_t>(size), 0)) {
        packed.resize(len + 2);
        packed[0] = 0;
        packed[1] = 1;
        Check(*world, packed);
    }
    return 0;
}
