#pragma once
#include <cstddef>

// A block of memory that reads as zero bytes from the start without having
// been cleared: large blocks are fresh pages from the system, which it hands
// out zeroed and only when first touched, so a big table or ring that is
// mostly never reached costs neither the clearing nor the page faults of the
// part it never uses. Small blocks come from the heap, cleared.
class SZeroedBlock {
public:
    SZeroedBlock() = default;
    ~SZeroedBlock() { Free(); }
    SZeroedBlock(SZeroedBlock&& other) noexcept;
    SZeroedBlock& operator=(SZeroedBlock&& other) noexcept;
    SZeroedBlock(const SZeroedBlock&) = delete;
    SZeroedBlock& operator=(const SZeroedBlock&) = delete;

    // Frees what the block held and takes `bytes` zero bytes (aligned for any
    // scalar type); false, and empty, when the memory cannot be had.
    // Zero bytes give an empty block and true.
    bool Allocate(size_t bytes);
    void Free();

    void* Get() const { return m_pData; }
    size_t Size() const { return m_nBytes; }

private:
    void* m_pData = nullptr;
    size_t m_nBytes = 0;
    bool m_bMapped = false;
};
