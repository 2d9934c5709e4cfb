#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>

// The engine's small formatted-output stream. One abstract Write and a set
// of typed puts that either render values as text (text mode) or write their
// raw little-endian bytes (binary mode). Typed puts return the stream so
// calls chain: out.PutCString("n=").PutInt32(n).EndLine(0).
//
// Every typed put renders into an 8,192-byte buffer and hands the text to
// Write in one call; what Write reports is not checked by the puts.
class SOutput {
public:
    // Size of the buffer every put renders into.
    static constexpr uint32_t kFormatBytes = 8192;

    SOutput() = default;
    SOutput(const SOutput&) = delete;
    SOutput& operator=(const SOutput&) = delete;
    virtual ~SOutput() = default;

    // The sink: takes `length` bytes at `data`; the result is sink-specific
    // (the bytes taken, or 0 when refused).
    virtual int Write(const void* data, uint32_t length) = 0;

    virtual int WriteStdString(const std::string& text);
    virtual int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual int PutText(const char* text);
    // Text mode: newline and a terminating NUL; binary mode: the newline.
    // The flag matters to the log only (continuation line).
    virtual SOutput& EndLine(int32_t flag = 0);
    // A little-endian number, most significant byte first, "%.2X" per byte.
    virtual SOutput& PutHexNumber(const void* data, uint32_t length);
    // Bytes first to last, two upper-case hex digits each.
    virtual SOutput& PutHexBytes(const void* data, uint32_t length);
    virtual SOutput& PutFloat(float value);
    virtual SOutput& PutUInt64(uint64_t value);
    virtual SOutput& PutInt64(int64_t value);
    virtual SOutput& PutUInt32(uint32_t value);
    virtual SOutput& PutInt32(int32_t value);
    virtual SOutput& PutUInt16(uint16_t value);
    virtual SOutput& PutInt16(int16_t value);
    virtual SOutput& PutUInt8(uint8_t value);
    virtual SOutput& PutInt8(int8_t value);
    // Binary mode: 32-bit little-endian length, then the bytes (no NUL).
    virtual SOutput& PutCString(const char* text);
    virtual SOutput& PutStdString(const std::string& text);

    int32_t IsBinary() const { return m_bBinary; }
    void SetBinary(int32_t binary) { m_bBinary = binary ? 1 : 0; }

    // Renders `format` into `buffer` (at most capacity - 1 characters and a
    // NUL) and returns the length of the text kept; 0 for a bad format.
    static uint32_t FormatText(char* buffer, uint32_t capacity, const char* format, va_list args)
        __attribute__((format(printf, 3, 0)));

protected:
    // Renders with the C formatting rules and writes the text.
    SOutput& PutFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The 32-bit length word of the binary string puts, then the bytes.
    SOutput& PutLengthAndBytes(const char* data, uint32_t length);
    // The hex puts: bytes as given, or last byte first for a number.
    SOutput& PutHex(const void* data, uint32_t length, bool lastByteFirst);

    int32_t m_bBinary = 0;
};

// A fixed memory buffer of N bytes (1,024 and 10,240 in use). Writes are
// all or nothing. The buffer starts zeroed and EndLine keeps its NUL after
// the text without counting it, so the text stays one C string across lines
// as long as it has not filled the buffer; m_nUsed is the text's length.
template <uint32_t N>
class SMemOutput : public SOutput {
public:
    explicit SMemOutput(int32_t binary = 0) { SetBinary(binary); }

    int Write(const void* data, uint32_t length) override
    {
        if (N - m_nUsed < length)
            return 0;
        if (length != 0) {
            if (data == nullptr)
                return 0;
            std::memcpy(m_aBuf + m_nUsed, data, length);
            m_nUsed += length;
        }
        return static_cast<int>(length);
    }

    SOutput& EndLine(int32_t flag = 0) override
    {
        if (m_bBinary)
            return SOutput::EndLine(flag);
        // Room for both bytes, as the newline-and-NUL write would need; the
        // NUL is overwritten by the next text, never left inside it.
        if (N - m_nUsed >= 2) {
            m_aBuf[m_nUsed] = '\n';
            m_aBuf[m_nUsed + 1] = '\0';
            m_nUsed += 1;
        }
        return *this;
    }

    const char* GetBuffer() const { return m_aBuf; }
    uint32_t GetUsed() const { return m_nUsed; }
    std::string GetString() const { return std::string(m_aBuf, m_nUsed); }

private:
    char m_aBuf[N] = {};
    uint32_t m_nUsed = 0;
};

// A growing text. Text mode only: each write appends its bytes up to the
// first NUL (and never beyond the given length).
class SStrOutput : public SOutput {
public:
    int Write(const void* data, uint32_t length) override;

    const std::string& GetText() const { return m_strText; }
    void Clear() { m_strText.clear(); }

protected:
    std::string m_strText;
};

// The debugger's output channel: standard error. Text mode only; each write
// sends its bytes up to the first NUL (never beyond the given length).
class SDebugOutput : public SOutput {
public:
    int Write(const void* data, uint32_t length) override;
};
