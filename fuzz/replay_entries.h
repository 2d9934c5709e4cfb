#pragma once
// The harnesses compiled into the replay program of the test build, by name.
#include <cstddef>
#include <cstdint>

struct SFuzzEntry {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

extern const SFuzzEntry kFuzzEntries[];
extern const size_t kFuzzEntryCount;
