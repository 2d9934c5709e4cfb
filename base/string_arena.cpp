/*
 * Hands out text storage by bumping m_pCur through the current block. When the block has fewer
 * than n bytes left, NewBlock starts a fresh one and the rest of the old block goes unused.
 * Nothing is freed on its own: FreeBlocks (and the destructor) releases every block kept in
 * m_blocks.
 */
#include "base/string_arena.h"

#include <cstring>
#include <new>

char* SStringArena::Alloc(int32_t n)
{
    if (n < 0 || n > m_nBlockSize)
        return nullptr;
    if (m_nLeft < n)
        NewBlock();
    // Null both when NewBlock failed and when n is 0 with no current block, since a zero request
    // never calls NewBlock.
    if (!m_pCur)
        return nullptr;
    char* p = m_pCur;
    m_pCur += n;
    m_nLeft -= n;
    return p;
}

char* SStringArena::CopyText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t len = std::strlen(text) + 1;
    if (len > static_cast<size_t>(INT32_MAX))
        return nullptr;
    char* p = Alloc(static_cast<int32_t>(len));
    if (p)
        std::memcpy(p, text, len);
    return p;
}

void SStringArena::NewBlock()
{
    if (m_nBlockSize <= 0)
        return;
    char* block = new (std::nothrow) char[static_cast<size_t>(m_nBlockSize)];
    if (!block) {
        m_pCur = nullptr;
        m_nLeft = 0;
        return;
    }
    try {
        m_blocks.push_back(block);
    } catch (const std::bad_alloc&) {
        delete[] block;
        m_pCur = nullptr;
        m_nLeft = 0;
        return;
    }
    m_pCur = block;
    m_nLeft = m_nBlockSize;
}

void SStringArena::FreeBlocks()
{
    for (char* block : m_blocks)
        delete[] block;
    m_blocks.clear();
    m_pCur = nullptr;
    m_nLeft = 0;
}
