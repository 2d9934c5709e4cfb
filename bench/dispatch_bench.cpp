// The core's dispatch: messages per second from the socket to a logic
// module (network client, Poll, length check, module table) against a plain
// blocking recv loop that cuts the same frames and calls the module; and the
// unpacking of a compressed bundle against lzo1x_decompress_safe alone.
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include "base/compressor.h"
#include "bench/loopback_peer.h"
#include "core/client_modules.h"
#include "core/core_dispatch.h"
#include "core/net_client.h"

namespace {

// Id byte carried by every socket frame and every bundle sub-message here; the counts read from
// g_module only add up if this id routes to the ChatMgr module that MakeModules builds.
constexpr uint8_t kChatId = 126;  // a variable-length id with a module

class CountingModule final : public IClientLogicModule {
public:
    // Reads the last payload byte so the delivered data is really touched. It needs a length of at
    // least 1. Each call adds one to seen and returns 1.
    int OnMessage(const uint8_t* data, uint32_t length) override
    {
        benchmark::DoNotOptimize(data[length - 1]);
        ++seen;
        return 1;
    }
    // Messages delivered so far. BM_SocketToModule polls until this moves, and every benchmark
    // derives its item and byte counts from it.
    uint64_t seen = 0;
};

// Set whenever the ChatMgr factory runs, so it points at the most recently made module. The
// returned unique_ptr gives ownership away, so this pointer is valid only while that module's
// owner keeps it.
CountingModule* g_module = nullptr;

// Only the ChatMgr slot gets a factory; every other factory slot keeps its default value.
std::unique_ptr<SClientModules> MakeModules()
{
    SClientModuleFactories f;
    f.make[static_cast<int>(EClientModule::ChatMgr)] = [] {
        auto m = std::make_unique<CountingModule>();
        g_module = m.get();
        return std::unique_ptr<IClientLogicModule>(std::move(m));
    };
    return std::make_unique<SClientModules>(f);
}

// An iteration ends as soon as seen moves. One Poll may deliver several frames, so seen can grow
// faster than the iteration count, and the reported items use seen.
void BM_SocketToModule(benchmark::State& state)
{
    const uint32_t body = static_cast<uint32_t>(state.range(0));
    auto modules = MakeModules();
    SClientCommunication comm;
    comm.SetContext({nullptr, nullptr, modules.get(), nullptr});
    Loopback listener;
    // Raw-allocated and freed by Release at both exits, including the early return when the
    // connect fails.
    SClient* client = new SClient();
    client->Init(kNetSendRingBytes, kNetRecvRingBytes, kNetMaxMessageBytes, kNetSlotCount);
    IConnection* c = client->Connect("127.0.0.1", listener.port, 0);
    if (c == nullptr) {
        state.SkipWithError("connect failed");
        client->Release();
        return;
    }
    comm.SetConnection(c);
    {
        // The inner scope ends the sender's lifetime before the client is released. Inside it,
        // comm is detached from the connection before the client is shut down.
        FrameSender sender(listener.Accept(), body, kChatId);
        for (auto _ : state) {
            const uint64_t before = g_module->seen;
            while (g_module->seen == before)
                comm.Poll(0);  // clock 0: no ping goes out
        }
        comm.SetConnection(nullptr);
        client->Shutdown();
    }
    // Each message counts as its body plus 4 bytes, for example 260 bytes for Arg(256).
    state.SetItemsProcessed(static_cast<int64_t>(g_module->seen));
    state.SetBytesProcessed(static_cast<int64_t>(g_module->seen) * (body + 4));
    client->Release();
}
// Wall time is used because the benchmark thread mostly waits on the socket, and CPU time would
// leave that waiting out.
BENCHMARK(BM_SocketToModule)->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();

// Each iteration cuts exactly one frame and hands it straight to the module, with no Poll, ring or
// length check in between.
void BM_RawRecvToModule(benchmark::State& state)
{
    const uint32_t body = static_cast<uint32_t>(state.range(0));
    auto modules = MakeModules();
    IClientLogicModule* target = modules->GetMsgModule(kChatId);
    Loopback listener;
    RawFrameReader reader(listener.port);
    if (!reader.Connected()) {
        state.SkipWithError("connect failed");
        return;
    }
    {
        FrameSender sender(listener.Accept(), body, kChatId);
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        for (auto _ : state) {
            // Next points data and length at the next cut frame. When it returns false the run is
            // marked failed and the loop stops.
            if (!reader.Next(&data, &length)) {
                state.SkipWithError("recv failed");
                break;
            }
            target->OnMessage(data, length);
        }
    }
    // This is the same counter the socket benchmark uses, so the two figures compare directly when
    // target is g_module.
    state.SetItemsProcessed(static_cast<int64_t>(g_module->seen));
    state.SetBytesProcessed(static_cast<int64_t>(g_module->seen) * (body + 4));
}
BENCHMARK(BM_RawRecvToModule)->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();

// ---------------------------------------------------------------- bundles

// About 6 KB of content: sub-messages of `sub` bytes of chat.
std::vector<uint8_t> BundleContent(uint32_t sub)
{
    std::vector<uint8_t> out;
    // Each sub-message takes sub + 2 bytes, and the loop stops before the total would pass 6000.
    // Sub 24 gives 230 messages (5980 bytes); sub 120 gives 49 messages (5978 bytes).
    for (uint32_t k = 0; out.size() + 2 + sub <= 6000; ++k) {
        // Two-byte little-endian length, low byte first. It covers the id byte plus the sub - 1
        // text bytes that follow.
        out.push_back(static_cast<uint8_t>(sub));
        out.push_back(static_cast<uint8_t>(sub >> 8));
        out.push_back(kChatId);
        // Text starts at 1 because the id byte is the first of the sub bytes. Shifting the start
        // by k makes neighbouring messages differ, and the 28-character phrase keeps the index in
        // range.
        for (uint32_t i = 1; i < sub; ++i)
            out.push_back(static_cast<uint8_t>("chat text of a busy channel "[(i + k) % 28]));
    }
    return out;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& in)
{
    // Sized to the compressor's worst case. len goes in as the capacity and comes back as the
    // packed length, which the resize then trims to.
    std::vector<uint8_t> out(SMLZOCompressor::WorstCaseSize(static_cast<uint32_t>(in.size())));
    uint32_t len = static_cast<uint32_t>(out.size());
    SMLZOCompressor* lzo = new SMLZOCompressor();
    lzo->Compress(out.data(), &len, in.data(), static_cast<uint32_t>(in.size()), 0);
    lzo->Release();
    out.resize(len);
    return out;
}

// The framing differs from BM_DispatchPlainBundle only in the second header byte, 1 here and 0
// there. Only this benchmark puts a compressor in the context.
void BM_DispatchCompressedBundle(benchmark::State& state)
{
    const auto content = BundleContent(static_cast<uint32_t>(state.range(0)));
    std::vector<uint8_t> msg = {0, 1};
    const auto packed = Compress(content);
    msg.insert(msg.end(), packed.begin(), packed.end());
    auto modules = MakeModules();
    SMLZOCompressor* lzo = new SMLZOCompressor();
    SClientCommunication comm;
    comm.SetContext({lzo, nullptr, modules.get(), nullptr});
    for (auto _ : state) {
        if (!comm.Dispatch(msg.data(), static_cast<uint32_t>(msg.size())))
            state.SkipWithError("rejected");
    }
    // Bytes are counted as unpacked content, so the figure lines up with the plain bundle and the
    // bare decompression.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(content.size()));
    // If every sub-message reaches the module, this reads 230 for Arg(24) and 49 for Arg(120).
    state.counters["messages_per_bundle"] =
        static_cast<double>(g_module->seen) / static_cast<double>(state.iterations());
    lzo->Release();
}
BENCHMARK(BM_DispatchCompressedBundle)->Arg(24)->Arg(120);

// Dispatch's result is not checked here, so a rejected bundle would still be timed.
void BM_DispatchPlainBundle(benchmark::State& state)
{
    const auto content = BundleContent(static_cast<uint32_t>(state.range(0)));
    std::vector<uint8_t> msg = {0, 0};
    msg.insert(msg.end(), content.begin(), content.end());
    auto modules = MakeModules();
    SClientCommunication comm;
    comm.SetContext({nullptr, nullptr, modules.get(), nullptr});
    for (auto _ : state)
        comm.Dispatch(msg.data(), static_cast<uint32_t>(msg.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(content.size()));
}
BENCHMARK(BM_DispatchPlainBundle)->Arg(24)->Arg(120);

// Baseline for the compressed bundle: the library call alone, unpacking into a stack buffer.
void BM_LzoDecompressSafe(benchmark::State& state)
{
    const auto content = BundleContent(static_cast<uint32_t>(state.range(0)));
    const auto packed = Compress(content);
    lzo_init();
    uint8_t out[kMaxMessageBytes];
    for (auto _ : state) {
        // len is in/out, holding the capacity on entry and the written length on return, so it is
        // reset every pass.
        lzo_uint len = sizeof out;
        lzo1x_decompress_safe(packed.data(), packed.size(), out, &len, nullptr);
        benchmark::DoNotOptimize(out[len - 1]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(content.size()));
}
BENCHMARK(BM_LzoDecompressSafe)->Arg(24)->Arg(120);

} // namespace
BENCHMARK_MAIN();
