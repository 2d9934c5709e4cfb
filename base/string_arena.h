#pragma once
#include <cstdint>
#include <vector>

// Bump allocator for texts: hands out bytes from fixed-size heap blocks and
// frees them all at once. Memory is neither aligned nor initialised. One
// thread at a time.
class SStringArena {
public:
    SStringArena() = default;
    explicit SStringArena(int32_t blockSize) : m_nBlockSize(blockSize) {}
    ~SStringArena() { FreeBlocks(); }
    SStringArena(const SStringArena&) = delete;
    SStringArena& operator=(const SStringArena&) = delete;

    // n bytes, or null when n is negative or above the block size or no
    // block can be had. Starts a new block when fewer than n bytes are left.
    char* Alloc(int32_t n);
    // Copies a text with its NUL into the arena; null as Alloc.
    char* CopyText(const char* text);
    // Allocates a block and makes it current (nothing when the block size
    // is 0 or not positive); a refused allocation leaves no current block.
    void NewBlock();
    // Frees every block; the next Alloc starts a new one.
    void FreeBlocks();

    int32_t m_nBlockSize = 0;
    char* m_pCur = nullptr;
    int32_t m_nLeft = 0;
    std::vector<char*> m_blocks;
};
