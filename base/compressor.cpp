/*
 * Wraps LZO1X-1. The library is set up once for the whole process; each object owns a malloc'd
 * work area that only Compress uses.
 */
#include "base/compressor.h"

#include <lzo/lzo1x.h>

#include <cstdlib>
#include <mutex>

namespace {

bool LzoReady()
{
    // call_once runs lzo_init exactly once, even with concurrent first callers. Its result is
    // cached, so a failed init makes every later call fail.
    static std::once_flag s_once;
    static bool s_ok = false;
    std::call_once(s_once, [] { s_ok = lzo_init() == LZO_E_OK; });
    return s_ok;
}

} // namespace

SMLZOCompressor::SMLZOCompressor()
{
    if (LzoReady())
        m_pWork = std::malloc(WorkAreaSize());
}

SMLZOCompressor::~SMLZOCompressor()
{
    std::free(m_pWork);
}

uint64_t SMLZOCompressor::WorstCaseSize(uint32_t nInLen)
{
    // For example, 1600 input bytes need 1600 + 100 + 67 = 1767 bytes.
    return uint64_t(nInLen) + nInLen / 16 + 64 + 3;
}

uint32_t SMLZOCompressor::WorkAreaSize()
{
    return LZO1X_1_MEM_COMPRESS;
}

int32_t SMLZOCompressor::Compress(void* pOut, uint32_t* pnOutLen, const void* pIn, uint32_t nInLen,
                                  uint32_t)
{
    if (m_pWork == nullptr || pOut == nullptr || pnOutLen == nullptr ||
        (pIn == nullptr && nInLen > 0) || *pnOutLen < WorstCaseSize(nInLen))
        return 0;
    // Gives the compressor a non-null input pointer when nInLen is 0.
    static const unsigned char kEmpty = 0;
    lzo_uint outLen = 0;
    const int rc = lzo1x_1_compress(nInLen > 0 ? static_cast<const unsigned char*>(pIn) : &kEmpty,
                                    nInLen, static_cast<unsigned char*>(pOut), &outLen, m_pWork);
    if (rc != LZO_E_OK)
        return 0;
    *pnOutLen = static_cast<uint32_t>(outLen);
    return 1;
}

int32_t SMLZOCompressor::Decompress(void* pOut, uint32_t* pnOutLen, const void* pIn, uint32_t nInLen)
{
    if (!LzoReady() || pOut == nullptr || pnOutLen == nullptr || pIn == nullptr)
        return 0;
    // The caller's capacity starts as outLen, which bounds how much lzo1x_decompress_safe may
    // write.
    lzo_uint outLen = *pnOutLen;
    const int rc = lzo1x_decompress_safe(static_cast<const unsigned char*>(pIn), nInLen,
                                         static_cast<unsigned char*>(pOut), &outLen, nullptr);
    if (rc != LZO_E_OK)
        return 0;
    *pnOutLen = static_cast<uint32_t>(outLen);
    return 1;
}
