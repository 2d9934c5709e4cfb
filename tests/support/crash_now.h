#pragma once
#include <csignal>
#include <cstdlib>

// Ends the program with SIGSEGV from a write through a null pointer, for the
// crash handler's test programs. The store itself is volatile, so no
// optimiser may drop it (a plain store through a null pointer is undefined
// and GCC removes it at -O2); should it ever return anyway, the signal is
// raised by hand. Kept out of the sanitizers' reach so that the hardware,
// not a sanitizer report, ends the program.
[[noreturn]] __attribute__((noinline, no_sanitize("address", "undefined"))) inline void CrashWritingThroughNull()
{
    volatile int* volatile target = nullptr;
    *target = 42;
    std::raise(SIGSEGV);
    std::abort();
}
