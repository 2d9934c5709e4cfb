#pragma once
#include <cstddef>
#include <cstdint>

// The standard reflected CRC-32 (polynomial 0xEDB88320), the one of zlib and
// ZIP files. SCrc32Update applies neither the initial value nor the final
// complement: callers start at 0xFFFFFFFF and complement the result.
void SCrc32Update(const void* data, size_t length, uint32_t* crc);

// CRC-32 of a whole file on disk (no pack lookup; the name is matched the
// loose-file way). The result is 0 on failure and for an empty file; false
// when the file cannot be opened or fewer bytes than its size were read.
bool SCrc32File(const char* path, uint32_t* result);
