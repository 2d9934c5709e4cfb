#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/byte_order.h"

// Bounded little-endian reader over a received buffer. A read that would
// pass the end returns 0 (or nothing), consumes nothing and sets a sticky
// error, so a parser reads every field in order and checks Ok() once at
// the end: a message that is short anywhere is rejected whole.
class SLeReader {
public:
    SLeReader(const uint8_t* data, uint32_t length) : m_pData(data), m_nLen(data ? length : 0) {}

    uint8_t U8()
    {
        const uint8_t* p = Take(1);
        return p ? p[0] : 0;
    }
    uint16_t U16()
    {
        const uint8_t* p = Take(2);
        return p ? LoadLe16(p) : 0;
    }
    uint32_t U32()
    {
        const uint8_t* p = Take(4);
        return p ? LoadLe32(p) : 0;
    }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }

    // Copies n bytes; on a short buffer the destination is left untouched.
    bool Bytes(void* out, uint32_t n)
    {
        const uint8_t* p = Take(n);
        if (!p)
            return false;
        if (n)
            std::memcpy(out, p, n);
        return true;
    }

    // A fixed-width text field of n bytes; the text ends at the first NUL
    // and is cut to n - 1 characters when the field holds none.
    std::string FixedText(uint32_t n)
    {
        const uint8_t* p = Take(n);
        if (!p || n == 0)
            return std::string();
        size_t len = 0;
        while (len + 1 < n && p[len] != 0)
            ++len;
        return std::string(reinterpret_cast<const char*>(p), len);
    }
    // The same into a caller's array of n bytes, always NUL-terminated.
    bool FixedText(char* out, uint32_t n)
    {
        const uint8_t* p = Take(n);
        if (!p || n == 0)
            return false;
        std::memcpy(out, p, n);
        out[n - 1] = '\0';
        return true;
    }

    // A NUL-terminated text of at most maxLen characters; a text without
    // its NUL in what remains, or a longer one, is an error.
    std::string CText(uint32_t maxLen)
    {
        if (m_bError)
            return std::string();
        uint32_t left = m_nLen - m_nPos;
        const uint8_t* p = m_pData + m_nPos;
        const void* nul = left ? std::memchr(p, 0, left) : nullptr;
        if (!nul) {
            m_bError = true;
            return std::string();
        }
        uint32_t len = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - p);
        if (len > maxLen) {
            m_bError = true;
            return std::string();
        }
        m_nPos += len + 1;
        return std::string(reinterpret_cast<const char*>(p), len);
    }

    void Skip(uint32_t n) { Take(n); }
    uint32_t Remaining() const { return m_bError ? 0 : m_nLen - m_nPos; }
    uint32_t Pos() const { return m_nPos; }
    bool Ok() const { return !m_bError; }
    // Marks the input bad (a count or a value the caller found out of range).
    void Fail() { m_bError = true; }

private:
    const uint8_t* Take(uint32_t n)
    {
        if (m_bError || n > m_nLen - m_nPos) {
            m_bError = true;
            return nullptr;
        }
        const uint8_t* p = m_pData + m_nPos;
        m_nPos += n;
        return p;
    }

    const uint8_t* m_pData;
    uint32_t m_nLen;
    uint32_t m_nPos = 0;
    bool m_bError = false;
};
