// Throughput of records passed from one thread to another: the lock-free
// ring against a mutex-guarded deque of byte vectors holding as much.
#include "base/ring_buffer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Records pushed per iteration, while the reader drains them at the same time.
constexpr int kBatch = 256;  // records per benchmark iteration

// The reader copies each record out, as a user of the bytes would.
void Consume(const uint8_t* data, uint32_t length, std::vector<uint8_t>& sink, uint64_t& sum)
{
    // Needs 1 <= length <= sink.size(); both benchmarks push records exactly the size of the sink.
    std::memcpy(sink.data(), data, length);
    sum += sink[0] + sink[length - 1];
}

void BM_Ring(benchmark::State& state)
{
    const uint32_t body = static_cast<uint32_t>(state.range(0));
    // The ring takes records of up to body plus 4 bytes. Its storage is at least 1 MiB and at
    // least 64 such records; for both Args, 1 MiB is the larger (64 x 8196 = 524,544).
    const uint32_t max = body + 4;
    const uint32_t size = std::max<uint32_t>(1u << 20, 64 * max);
    std::vector<uint8_t> storage(size);
    SRingBuffer ring;
    if (!ring.Init(size, max, storage.data())) {
        state.SkipWithError("ring refused its size");
        return;
    }
    std::vector<uint8_t> record(body, 0x5A);
    // Holds UINT64_MAX until the writer publishes its count, so the reader cannot stop early on an
    // empty ring.
    std::atomic<uint64_t> total{UINT64_MAX};

    std::thread reader([&] {
        std::vector<uint8_t> sink(body);
        uint64_t sum = 0, popped = 0;
        for (;;) {
            uint32_t len = 0;
            if (const uint8_t* p = ring.PopRecord(&len)) {
                Consume(p, len, sink, sum);
                ++popped;
            } else if (popped == total.load(std::memory_order_acquire)) {
                break;
            } else {
                std::this_thread::yield();
            }
        }
        benchmark::DoNotOptimize(sum);
    });

    uint64_t pushed = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            // A full ring makes the writer yield and retry, so the timing includes waiting on the
            // reader.
            while (!ring.PushRecord(record.data(), body))
                std::this_thread::yield();
        }
        pushed += kBatch;
    }
    // Published after the timed loop; join then waits, outside the timing, for the reader to drain
    // the rest.
    total.store(pushed, std::memory_order_release);
    reader.join();
    state.SetItemsProcessed(static_cast<int64_t>(pushed));
    state.SetBytesProcessed(static_cast<int64_t>(pushed * body));
}

void BM_MutexDeque(benchmark::State& state)
{
    const uint32_t body = static_cast<uint32_t>(state.range(0));
    // Caps the queue at as many records as the ring's storage holds: 1,048,576 / 68 = 15,420 for
    // 64-byte bodies and 1,048,576 / 8196 = 127 for 8192-byte bodies.
    const size_t limit = std::max<uint32_t>(1u << 20, 64 * (body + 4)) / (body + 4);  // same bytes as the ring
    std::mutex lock;
    std::deque<std::vector<uint8_t>> queue;
    std::vector<uint8_t> record(body, 0x5A);
    std::atomic<uint64_t> total{UINT64_MAX};

    std::thread reader([&] {
        std::vector<uint8_t> sink(body);
        uint64_t sum = 0, popped = 0;
        for (;;) {
            std::vector<uint8_t> item;
            bool got = false;
            {
                // The lock covers only taking the front; the copy out happens after it is
                // released.
                std::lock_guard<std::mutex> hold(lock);
                if (!queue.empty()) {
                    item = std::move(queue.front());
                    queue.pop_front();
                    got = true;
                }
            }
            if (got) {
                Consume(item.data(), static_cast<uint32_t>(item.size()), sink, sum);
                ++popped;
            } else if (popped == total.load(std::memory_order_acquire)) {
                break;
            } else {
                std::this_thread::yield();
            }
        }
        benchmark::DoNotOptimize(sum);
    });

    uint64_t pushed = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            // Each push builds a fresh vector, so the baseline also pays one heap allocation and
            // one copy per record.
            std::vector<uint8_t> item(record.begin(), record.end());
            for (;;) {
                {
                    std::lock_guard<std::mutex> hold(lock);
                    // When the queue is full, the lock is dropped before yielding so that the
                    // reader can make room.
                    if (queue.size() < limit) {
                        queue.push_back(std::move(item));
                        break;
                    }
                }
                std::this_thread::yield();
            }
        }
        pushed += kBatch;
    }
    total.store(pushed, std::memory_order_release);
    reader.join();
    state.SetItemsProcessed(static_cast<int64_t>(pushed));
    state.SetBytesProcessed(static_cast<int64_t>(pushed * body));
}

} // namespace

// Real time is used because the reader's work on its own thread does not count in the writer's CPU
// time.
BENCHMARK(BM_Ring)->Arg(64)->Arg(8192)->UseRealTime();
BENCHMARK(BM_MutexDeque)->Arg(64)->Arg(8192)->UseRealTime();
BENCHMARK_MAIN();
