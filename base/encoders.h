#pragma once
#include <cstddef>
#include <cstdint>

#include "base/zenkar.h"

// Encoders shared by the client: Base64 text and MD5 digests as hexadecimal
// text. Both implementations are stateless process-wide singletons.
//
// Buffer contract of Decode and of the MD5 encoder: *pnOutLen holds the
// capacity of pOut in bytes on entry. A call whose result would not fit
// writes nothing and returns 0; on success the Base64 decoder stores the
// number of bytes produced. The Base64 encoder's out length is a result only
// (callers pass it unset): its buffer is sized by SBase64::EncodedSize, and
// SBase64::EncodeInto checks a capacity given beside it.
class IEncrypt : public IZenkar {
public:
    virtual int32_t Init() = 0;
    virtual int32_t Reserved1(uint32_t nArg1, uint32_t nArg2) = 0;
    virtual int32_t Reserved2(uint32_t nArg) = 0;
    virtual int32_t Encode(const void* pIn, int32_t nInLen, void* pOut, int32_t* pnOutLen) = 0;
    virtual int32_t Decode(const void* pIn, int32_t nInLen, void* pOut, int32_t* pnOutLen) = 0;
};

// Static singletons never die: the count answers are constants.
class SStaticEncrypt : public IEncrypt {
public:
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 0; }
    int32_t GetRefCount() override { return 1; }
};

// Standard Base64 (A-Z a-z 0-9 + /, "=" padding) without line breaks.
class SBase64 : public SStaticEncrypt {
public:
    int32_t Init() override { return 1; }
    int32_t Reserved1(uint32_t, uint32_t) override { return 0; }
    int32_t Reserved2(uint32_t) override { return 0; }
    // Writes 4 * ceil(nInLen / 3) characters and a NUL into pOut, which
    // holds at least EncodedSize(nInLen) bytes, and stores the number of
    // characters in *pnOutLen without reading it first.
    int32_t Encode(const void* pIn, int32_t nInLen, void* pOut, int32_t* pnOutLen) override;
    // Bytes Encode writes for nInLen input bytes, its NUL included; -1 for a
    // negative length or a text longer than INT32_MAX characters.
    static int64_t EncodedSize(int32_t nInLen);
    // Encode with the buffer's capacity given: 0 and nothing written when
    // EncodedSize(nInLen) bytes do not fit.
    static int32_t EncodeInto(const void* pIn, int32_t nInLen, void* pOut, size_t nCapacity, int32_t* pnOutLen);
    // Accepts canonical Base64 only: a length that is a multiple of 4, the
    // alphabet above, and at most two "=" at the very end. Anything else
    // returns 0 and writes nothing. The capacity must cover the decoded
    // bytes (not the padding).
    int32_t Decode(const void* pIn, int32_t nInLen, void* pOut, int32_t* pnOutLen) override;
};

// MD5 digest of the input as 32 upper-case hexadecimal characters and a NUL
// (capacity at least 33). The length is not stored. Decode is not offered.
class SMD5 : public SStaticEncrypt {
public:
    int32_t Init() override { return 1; }
    int32_t Reserved1(uint32_t, uint32_t) override { return 0; }
    int32_t Reserved2(uint32_t) override { return 1; }
    int32_t Encode(const void* pIn, int32_t nInLen, void* pOut, int32_t* pnOutLen) override;
    int32_t Decode(const void*, int32_t, void*, int32_t*) override { return 0; }
};

// The Base64 encoder. Every call first mixes a fixed text into OpenSSL's
// random generator (extra input only: it never replaces the generator's
// own seeding).
IEncrypt* GetEncryptors();

// The engine's own MD5 (RFC 1321), independent of OpenSSL.
struct SMD5Context {
    uint32_t m_nCountLow;   // bytes hashed so far, low and high words
    uint32_t m_nCountHigh;
    uint32_t m_state[4];
    uint8_t m_aBuffer[64];  // pending input of an incomplete block
};

void SMD5Init(SMD5Context* pCtx);
void SMD5Update(SMD5Context* pCtx, const void* pData, size_t nLen);
void SMD5Final(SMD5Context* pCtx, uint8_t aDigest[16]);

// MD5 of nLen bytes (nothing for nLen <= 0) as 32 upper-case hexadecimal
// characters and a NUL: pOut must hold 33 bytes.
void SMD5HexDigest(const void* pIn, char* pOut, int nLen);
