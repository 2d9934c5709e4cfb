#pragma once
#include <cstddef>

// The start-up allocates tens of megabytes in small pieces from two threads
// (tables, pools, the Lua state). With the allocator's defaults each thread
// grows a heap of its own a few pages at a time and every fresh 4 KB page
// costs a fault, which makes the allocator the largest part of the start.
// SPrepareStartupHeap makes every thread allocate from the one main heap,
// grows it by kStartupHeapPad at a time, and asks the kernel to back the
// grown part with huge pages where the system allows it.
constexpr size_t kStartupHeapPad = size_t{64} << 20;

struct SStartupHeapResult {
    bool tuned = false;          // the allocator took the settings
    size_t reservedBytes = 0;    // the main heap's growth made by the call
    size_t hugePageBytes = 0;    // of which the kernel was asked to back with huge pages
    size_t populatedBytes = 0;   // of which the kernel faulted in at once
};

// Before main, the static initialisation (the table declarations above all)
// allocates about 2 MB in small pieces, one fault per fresh page.
// SPrepareStaticInitHeap grows the main heap by kStaticInitHeapPad first and
// has the kernel fault it all in with one system call, in small pages.
// Call it from the program's first constructor; it leaves the threads'
// heaps alone (SPrepareStartupHeap sees to them in main).
constexpr size_t kStaticInitHeapPad = size_t{2} << 20;
SStartupHeapResult SPrepareStaticInitHeap();

// Call once, early in main (before the program's threads start). Harmless
// where the allocator is not the system's (sanitizer builds): nothing is
// then reported as done.
SStartupHeapResult SPrepareStartupHeap();
