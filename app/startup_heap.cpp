#include "app/startup_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
// Blocks that always come from the heap (the allocator maps blocks of its
// own only from 128 KB up), and enough of them to use up any free top the
// heap had before the pad took effect.
constexpr size_t kProbeBytes = size_t{64} << 10;
constexpr size_t kMaxProbes = 256;

} // namespace

SStartupHeapResult SPrepareStartupHeap()
{
    SStartupHeapResult result;
    // One heap for every thread: a second thread's own heap would grow by
    // the page (one system call and one fault each).
    const bool oneArena = mallopt(M_ARENA_MAX, 1) == 1;
    const bool pad = mallopt(M_TOP_PAD, static_cast<int>(kStartupHeapPad)) == 1;
    result.tuned = oneArena && pad;
    if (!result.tuned)
        return result;
    // Make the heap grow now, by the pad: take blocks (each below the size
    // served by separate mappings) until the free top no longer holds one
    // and the heap has grown, then give them back; the pad stays, as the
    // trim keeps it. A heap already holding the pad does not grow.
    const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
    if (mallinfo2().keepcost < kStartupHeapPad) {
        void* taken[kMaxProbes] = {};
        size_t count = 0;
        while (count < kMaxProbes && reinterpret_cast<uintptr_t>(sbrk(0)) == before) {
            taken[count] = std::malloc(kProbeBytes);
            if (taken[count] == nullptr)
                break;
            ++count;
        }
        for (size_t i = 0; i < count; ++i)
            std::free(taken[i]);
    }
    const uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
    if (before == static_cast<uintptr_t>(-1) || after == static_cast<uintptr_t>(-1) || after <= before)
        return result;
    result.reservedBytes = after - before;
    const uintptr_t start = (before + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = after & ~(kHugePage - 1);
    if (end > start && madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) == 0)
        result.hugePageBytes = end - start;
    return result;
}
