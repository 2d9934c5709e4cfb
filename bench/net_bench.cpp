// Network client: frames per second from the socket to Receive, against a
// plain blocking recv loop that cuts the same frames; and the CPU the two
// network threads take while nothing happens.
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/loopback_peer.h"
#include "core/net_client.h"

namespace {

// Every frame from the socket up to the module that takes it out of the
// receive ring; one item per message.
void BM_SocketToModule(benchmark::State& state)
{
    const uint32_t body = static_cast<uint32_t>(state.range(0));
    Loopback listener;
    SClient* client = new SClient();
    client->Init(kNetSendRingBytes, kNetRecvRingBytes, kNetMaxMessageBytes, kNetSlotCount);
    IConnection* c = client->Connect("127.0.0.1", listener.port, 0);
    if (c == nullptr) {
        state.SkipWithError("connect failed");
        client->Release();
        return;
    }
    {
        FrameSender sender(listener.Accept(), body);
        for (auto _ : state) {
            uint32_t n = 0;
            uint8_t* p;
            // Nothing yet: give the core to the threads that bring the
            // bytes (the baseline sleeps in recv meanwhile).
            while ((p = c->Receive(&n)) == nullptr)
                std::this_thread::yield();
            benchmark::DoNotOptimize(p);
        }
        client->Shutdown();   // before the sender stops: its send may be blocked
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * (body + 4));
    client->Release();
}
BENCHMARK(BM_SocketToModule)->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();

// The same frames read with blocking recv calls into a buffer and cut there.
void BM_SocketToModule_Baseline(benchmark::State& state)
{
    const uint32_t body = static_cast<uint32_t>(state.range(0));
    Loopback listener;
    RawFrameReader reader(listener.port);
    if (!reader.Connected()) {
        state.SkipWithError("connect failed");
        return;
    }
    {
        FrameSender sender(listener.Accept(), body);
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        for (auto _ : state) {
            if (!reader.Next(&data, &length)) {
                state.SkipWithError("recv failed");
                break;
            }
            benchmark::DoNotOptimize(data);
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * (body + 4));
}
BENCHMARK(BM_SocketToModule_Baseline)->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();

// CPU time of one thread of this process in seconds (the scheduler's own
// nanosecond count), or 0 when it cannot be read.
double ThreadCpuSeconds(uint32_t tid)
{
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/schedstat";
    double seconds = 0;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        unsigned long long ns = 0;
        if (std::fscanf(f, "%llu", &ns) == 1)
            seconds = static_cast<double>(ns) * 1e-9;
        std::fclose(f);
    }
    return seconds;
}

// CPU of the two network threads with five slots, two of them connected
// and silent, over two seconds. Reported as the share of one core.
void BM_IdleNetworkThreads(benchmark::State& state)
{
    Loopback listener;
    SClient* client = new SClient();
    client->Init(kNetSendRingBytes, kNetRecvRingBytes, kNetMaxMessageBytes, kNetSlotCount);
    client->Connect("127.0.0.1", listener.port, 0);
    client->Connect("127.0.0.1", listener.port, 0);
    int a = listener.Accept(), b = listener.Accept();
    const uint32_t tids[] = {client->IoThreadId(), client->ConnectThreadId()};
    auto threadsCpu = [&] { return ThreadCpuSeconds(tids[0]) + ThreadCpuSeconds(tids[1]); };
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        double cpu0 = threadsCpu();
        auto wall0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        cpu += threadsCpu() - cpu0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    }
    state.counters["cpu_percent_of_one_core"] = wall > 0 ? 100.0 * cpu / wall : 0;
    client->Shutdown();
    client->Release();
    ::close(a);
    ::close(b);
}
BENCHMARK(BM_IdleNetworkThreads)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
