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

// Grows the main heap so that its free top holds `pad` bytes, by taking
// blocks (each below the size served by separate mappings) until the free
// top no longer holds one and the heap has grown, then giving them back; the
// pad stays, as the trim keeps it. A heap already holding the pad does not
// grow. The growth is [*start, *end); false when the heap did not grow.
bool GrowMainHeap(size_t pad, uintptr_t* start, uintptr_t* end)
{
    const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
    if (mallinfo2().keepcost < pad) {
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
        return false;
    *start = before;
    *end = after;
    return true;
}

} // namespace

SStartupHeapResult SPrepareStaticInitHeap()
{
    SStartupHeapResult result;
    result.tuned = mallopt(M_TOP_PAD, static_cast<int>(kStaticInitHeapPad)) == 1;
    uintptr_t before = 0, after = 0;
    if (!result.tuned || !GrowMainHeap(kStaticInitHeapPad, &before, &after))
        return result;
    result.reservedBytes = after - before;
    // Small pages: a huge page written after the crash reporter's fork is
    // split and copied, which costs more than its faults would have.
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (before + page - 1) & ~(page - 1);
    if (after <= start)
        return result;
    madvise(reinterpret_cast<void*>(start), after - start, MADV_NOHUGEPAGE);
    if (madvise(reinterpret_cast<void*>(start), after - start, MADV_POPULATE_WRITE) == 0)
        result.populatedBytes = after - start;
    return result;
}

SStartupHeapResult SPrepareStartupHeap()
{
    SStartupHeapResult result;
    // One heap for every thread: a second thread's own heap would grow by
    // the page (one system call and one fault each).
    const bool oneArena = mallopt(M_ARENA_MAX, 1) == 1;
    const bool pad = mallopt(M_TOP_PAD, static_cast<int>(kStartupHeapPad)) == 1;
    result.tuned = oneArena && pad;
    uintptr_t before = 0, after = 0;
    if (!result.tuned || !GrowMainHeap(kStartupHeapPad, &before, &after))
        return result;
    result.reservedBytes = after - before;
    const uintptr_t start = (before + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = after & ~(kHugePage - 1);
    if (end > start && madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) == 0)
        result.hugePageBytes = end - start;
    return result;
}
