#pragma once
#include <cstdint>

#include "base/zenkar.h"

// Block compressor used for the server's compressed message bundles.
//
// Both operations take the capacity of the output buffer in *pnOutLen and
// store the number of bytes produced there on success. They return 1 on
// success and 0 on any failure (output too small, damaged input, no work
// area).
class ICompressor : public IZenkar {
public:
    virtual int32_t Compress(void* pOut, uint32_t* pnOutLen, const void* pIn, uint32_t nInLen,
                             uint32_t nUnused) = 0;
    virtual int32_t Decompress(void* pOut, uint32_t* pnOutLen, const void* pIn, uint32_t nInLen) = 0;
};

// LZO1X-1 compression and the bounds-checked LZO1X decompressor. One work
// area per object: one thread at a time.
class SMLZOCompressor : public SZenkarObject<ICompressor> {
public:
    // Allocates the work area; a failed allocation leaves an object whose
    // Compress fails (Decompress needs no work area).
    SMLZOCompressor();

    // Capacity LZO1X-1 needs in the worst case for nInLen input bytes.
    static uint64_t WorstCaseSize(uint32_t nInLen);
    // Bytes of work area LZO1X-1 asks for on this platform.
    static uint32_t WorkAreaSize();

    bool HasWorkArea() const { return m_pWork != nullptr; }

    // Refuses (returns 0) when the capacity is below WorstCaseSize(nInLen):
    // LZO1X-1 writes without bounds checks.
    int32_t Compress(void* pOut, uint32_t* pnOutLen, const void* pIn, uint32_t nInLen,
                     uint32_t nUnused) override;
    int32_t Decompress(void* pOut, uint32_t* pnOutLen, const void* pIn, uint32_t nInLen) override;

protected:
    ~SMLZOCompressor() override;

private:
    void* m_pWork = nullptr;
};
