// Channel chat lines per second from the socket to the scripts'
// OnChatEvent.ShowMsgInChannel (network client, Poll, module table, the chat
// module's checks, the event call), against the chat module alone on a
// message in memory, and against a bare lua_pcall of the same Lua function
// with the same five arguments.
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include "bench/loopback_peer.h"
#include "core/client_core.h"
#include "core/core_dispatch.h"
#include "core/net_client.h"
#include "script/script_env.h"
#include "social/chat_mgr.h"

namespace {

// The scripts' handler: counts the lines and keeps the text's length.
constexpr const char* kHandler = R"(
lines = 0
OnChatEvent = {}
function OnChatEvent.ShowMsgInChannel(sender, low, text, channel, high)
  lines = lines + 1
  last = #text
end
)";

// A channel line (126/5) of the global channel with a text of `chars` characters.
std::vector<uint8_t> ChannelLine(uint32_t chars)
{
    std::vector<uint8_t> m(28, 0);
    m[0] = kMsgChat;
    m[1] = kChatSubChannel;
    std::memcpy(m.data() + 2, "Brenna", 6);
    m[19] = 0x21;
    m[20] = kChatRoomGlobal;
    for (uint32_t i = 0; i < chars; ++i)
        m.push_back(static_cast<uint8_t>("well met, traveller "[i % 20]));
    m.push_back(0);
    return m;
}

// A client core with only the chat module, and the handler loaded.
struct ChatCore {
    SClientChatMgr* chat = nullptr;
    lua_State* L = nullptr;

    ChatCore()
    {
        SClientModuleFactories f;
        f.make[static_cast<int>(EClientModule::ChatMgr)] = SMakeChatMgr;
        if (SNewClientCore(&f) != 1)
            return;
        chat = SGetChatMgr();
        L = SGetScriptEnv()->GetLuaState();
        SGetScriptEnv()->DoString(kHandler);
    }
    ~ChatCore() { SDeleteClientCore(); }
    bool Ok() const { return chat != nullptr && L != nullptr; }
    double Lines()
    {
        lua_getglobal(L, "lines");
        const double n = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return n;
    }
};

void BM_ChannelLineSocketToLua(benchmark::State& state)
{
    ChatCore core;
    if (!core.Ok()) {
        state.SkipWithError("no core");
        return;
    }
    SClientCommunication comm;
    comm.SetContext({nullptr, SGetScriptEnv(), &SGetClientCore()->GetModules(), nullptr});
    Loopback listener;
    SClient* client = new SClient();
    client->Init(kNetSendRingBytes, kNetRecvRingBytes, kNetMaxMessageBytes, kNetSlotCount);
    IConnection* c = client->Connect("127.0.0.1", listener.port, 0);
    if (c == nullptr) {
        state.SkipWithError("connect failed");
        client->Release();
        return;
    }
    comm.SetConnection(c);
    const int server = listener.Accept();
    // Each iteration writes about 64 KB of whole frames and polls until the
    // scripts have seen every line of them.
    const std::vector<uint8_t> line = ChannelLine(static_cast<uint32_t>(state.range(0)));
    std::string batch;
    int32_t perBatch = 0;
    for (; batch.size() + line.size() + 4 <= 65536; ++perBatch) {
        const char length[4] = {static_cast<char>(line.size()), static_cast<char>(line.size() >> 8), 0, 0};
        batch.append(length, 4);
        batch.append(line.begin(), line.end());
    }
    for (auto _ : state) {
        const double want = core.Lines() + perBatch;
        for (size_t off = 0; off < batch.size();) {
            const ssize_t n = ::send(server, batch.data() + off, batch.size() - off, MSG_NOSIGNAL);
            if (n <= 0) {
                state.SkipWithError("send failed");
                break;
            }
            off += static_cast<size_t>(n);
        }
        while (core.Lines() < want) {
            if (comm.Poll(0) != 0) {  // clock 0: no ping goes out; 1: the connection was lost
                state.SkipWithError("connection lost");
                break;
            }
        }
    }
    comm.SetConnection(nullptr);
    client->Shutdown();
    ::close(server);
    state.SetItemsProcessed(static_cast<int64_t>(core.Lines()));
    client->Release();
}
BENCHMARK(BM_ChannelLineSocketToLua)->Arg(16)->Arg(255)->UseRealTime();

void BM_ChannelLineOnMessage(benchmark::State& state)
{
    ChatCore core;
    if (!core.Ok()) {
        state.SkipWithError("no core");
        return;
    }
    const std::vector<uint8_t> msg = ChannelLine(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state)
        core.chat->OnMessage(msg.data(), static_cast<uint32_t>(msg.size()));
    if (core.Lines() != static_cast<double>(state.iterations()))
        state.SkipWithError("a line did not reach the handler");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ChannelLineOnMessage)->Arg(16)->Arg(255);

void BM_BareLuaPcall(benchmark::State& state)
{
    ChatCore core;
    if (!core.Ok()) {
        state.SkipWithError("no core");
        return;
    }
    lua_State* L = core.L;
    const std::string text(static_cast<size_t>(state.range(0)), 'w');
    for (auto _ : state) {
        lua_getglobal(L, "OnChatEvent");
        lua_getfield(L, -1, "ShowMsgInChannel");
        lua_pushstring(L, "Brenna");
        lua_pushinteger(L, 1);
        lua_pushstring(L, text.c_str());
        lua_pushnumber(L, 2);
        lua_pushinteger(L, 2);
        lua_pcall(L, 5, 0, 0);
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_BareLuaPcall)->Arg(16)->Arg(255);

} // namespace
BENCHMARK_MAIN();
