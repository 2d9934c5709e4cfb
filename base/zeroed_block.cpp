#include "base/zeroed_block.h"

#include <sys/mman.h>

#include <cstdlib>
#include <utility>

namespace {

// Below this a block comes from the heap: a mapping of its own would cost a
// system call and a whole page for little.
constexpr size_t kMappedFrom = 64 * 1024;

} // namespace

SZeroedBlock::SZeroedBlock(SZeroedBlock&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)), m_nBytes(std::exchange(other.m_nBytes, 0)),
      m_bMapped(std::exchange(other.m_bMapped, false))
{
}

SZeroedBlock& SZeroedBlock::operator=(SZeroedBlock&& other) noexcept
{
    if (this != &other) {
        Free();
        m_pData = std::exchange(other.m_pData, nullptr);
        m_nBytes = std::exchange(other.m_nBytes, 0);
        m_bMapped = std::exchange(other.m_bMapped, false);
    }
    return *this;
}

bool SZeroedBlock::Allocate(size_t bytes)
{
    Free();
    if (bytes == 0)
        return true;
    if (bytes < kMappedFrom) {
        m_pData = std::calloc(bytes, 1);
        m_bMapped = false;
    } else {
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_pData = p == MAP_FAILED ? nullptr : p;
        m_bMapped = true;
    }
    if (m_pData == nullptr) {
        m_bMapped = false;
        return false;
    }
    m_nBytes = bytes;
    return true;
}

void SZeroedBlock::Free()
{
    if (m_pData != nullptr) {
        if (m_bMapped)
            ::munmap(m_pData, m_nBytes);
        else
            std::free(m_pData);
    }
    m_pData = nullptr;
    m_nBytes = 0;
    m_bMapped = false;
}
