/*
 * Provides an output stream whose typed puts either render values as text through the C formatting
 * rules or write their raw little-endian bytes, depending on the binary flag. Each put builds its
 * bytes in a local buffer of kFormatBytes and passes them to the subclass's Write in a single
 * call. Puts return the stream and ignore Write's result, while Printf, PutText and WriteStdString
 * return it. The string and debug sinks accept text mode only and stop each write at the first
 * NUL, so the NUL that EndLine writes in text mode adds nothing to them.
 */
#include "base/output.h"

#include <cinttypes>
#include <cstdio>

#include "base/hex_text.h"

namespace {

// At this limit the two hex digits per byte fill the 8,192-byte buffer exactly. A longer request
// writes nothing at all; it is not cut short.
constexpr uint32_t kMaxHexText = 4096;     // bytes rendered as hex text
// A longer binary request writes nothing; it is not split.
constexpr uint32_t kMaxHexBinary = 8192;   // bytes passed through in binary mode

} // namespace

// vsnprintf returns the length it would have produced, so a truncated result is clamped to what
// was kept. For example, with capacity 8192 and a 10,000-character result, the function returns
// 8191. The va_list is consumed, and the caller still owes va_end.
uint32_t SOutput::FormatText(char* buffer, uint32_t capacity, const char* format, va_list args)
{
    if (buffer == nullptr || capacity == 0)
        return 0;
    // The buffer is emptied before the format is checked, so any call with a nonzero capacity
    // leaves a C string behind.
    buffer[0] = '\0';
    if (format == nullptr)
        return 0;
    int n = std::vsnprintf(buffer, capacity, format, args);
    if (n < 0) {
        // A negative result is an encoding error, and the buffer may hold partial output, so it is
        // reset to empty.
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<uint32_t>(n) < capacity ? static_cast<uint32_t>(n) : capacity - 1;
}

int SOutput::WriteStdString(const std::string& text)
{
    return Write(text.data(), static_cast<uint32_t>(text.size()));
}

int SOutput::Printf(const char* format, ...)
{
    // Output longer than 8,191 characters is truncated silently. Unlike the puts, this returns
    // what Write reports.
    char text[kFormatBytes];
    va_list args;
    va_start(args, format);
    uint32_t length = FormatText(text, sizeof text, format, args);
    va_end(args);
    return Write(text, length);
}

int SOutput::PutText(const char* text)
{
    if (text == nullptr)
        return 0;
    // strlen stops before the NUL, so no terminator reaches the sink.
    return Write(text, static_cast<uint32_t>(std::strlen(text)));
}

SOutput& SOutput::EndLine(int32_t flag)
{
    // The literal "\n" is two bytes long, so a length of 2 sends the newline and its NUL. The flag
    // is not used here.
    if (m_bBinary)
        Write("\n", 1);
    else
        Write("\n", 2);  // the newline and its NUL
    return *this;
}

SOutput& SOutput::PutFormatted(const char* format, ...)
{
    char text[kFormatBytes];
    va_list args;
    va_start(args, format);
    uint32_t length = FormatText(text, sizeof text, format, args);
    va_end(args);
    Write(text, length);
    return *this;
}

SOutput& SOutput::PutHexNumber(const void* data, uint32_t length)
{
    return PutHex(data, length, true);
}

SOutput& SOutput::PutHexBytes(const void* data, uint32_t length)
{
    return PutHex(data, length, false);
}

SOutput& SOutput::PutHex(const void* data, uint32_t length, bool lastByteFirst)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // A null pointer with a nonzero length writes nothing. A null pointer with zero length goes on
    // and writes zero bytes.
    if (bytes == nullptr && length != 0)
        return *this;
    // In binary mode the bytes go out raw and in their given order, so lastByteFirst has no
    // effect.
    if (m_bBinary) {
        if (length <= kMaxHexBinary)
            Write(bytes, length);
        return *this;
    }
    if (length > kMaxHexText)
        return *this;
    // Two digits per byte fill the whole buffer at the limit; Write takes a
    // length, so no NUL is needed.
    char text[kFormatBytes];
    // Output byte i comes from input byte length-1-i. For example, the bytes {0x34, 0x12} render
    // as "1234".
    if (lastByteFirst) {
        for (uint32_t i = 0; i < length; ++i)
            WriteHexDigits(text + 2 * i, bytes + length - 1 - i, 1, kUpperHexDigits);
    } else {
        WriteHexDigits(text, bytes, length, kUpperHexDigits);
    }
    Write(text, 2 * length);
    return *this;
}

namespace {

// Little-endian bytes of an unsigned value.
template <class T>
void LittleEndian(uint8_t* out, T value)
{
    // Shifting, not copying memory, gives the same bytes on any host order. For example,
    // 0x01020304 becomes 04 03 02 01.
    for (size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
}

} // namespace

SOutput& SOutput::PutFloat(float value)
{
    if (!m_bBinary)
        return PutFormatted("%f", static_cast<double>(value));
    uint32_t bits;
    // memcpy takes the float's bit pattern without conversion, and those 32 bits are then stored
    // little-endian like an integer.
    std::memcpy(&bits, &value, sizeof bits);
    uint8_t raw[4];
    LittleEndian(raw, bits);
    Write(raw, 4);
    return *this;
}

SOutput& SOutput::PutUInt64(uint64_t value)
{
    if (!m_bBinary)
        return PutFormatted("%" PRIu64, value);
    uint8_t raw[8];
    LittleEndian(raw, value);
    Write(raw, 8);
    return *this;
}

SOutput& SOutput::PutInt64(int64_t value)
{
    if (!m_bBinary)
        return PutFormatted("%" PRId64, value);
    uint8_t raw[8];
    // The cast keeps the two's-complement pattern, so -1 is written as eight 0xFF bytes.
    LittleEndian(raw, static_cast<uint64_t>(value));
    Write(raw, 8);
    return *this;
}

SOutput& SOutput::PutUInt32(uint32_t value)
{
    if (!m_bBinary)
        return PutFormatted("%u", value);
    uint8_t raw[4];
    LittleEndian(raw, value);
    Write(raw, 4);
    return *this;
}

SOutput& SOutput::PutInt32(int32_t value)
{
    if (!m_bBinary)
        return PutFormatted("%d", value);
    uint8_t raw[4];
    // As with the 64-bit form, -2 is written as FE FF FF FF.
    LittleEndian(raw, static_cast<uint32_t>(value));
    Write(raw, 4);
    return *this;
}

SOutput& SOutput::PutUInt16(uint16_t value)
{
    if (!m_bBinary)
        return PutFormatted("%u", static_cast<unsigned>(value));
    uint8_t raw[2];
    LittleEndian(raw, value);
    Write(raw, 2);
    return *this;
}

SOutput& SOutput::PutInt16(int16_t value)
{
    if (!m_bBinary)
        return PutFormatted("%d", static_cast<int>(value));
    uint8_t raw[2];
    LittleEndian(raw, static_cast<uint16_t>(value));
    Write(raw, 2);
    return *this;
}

SOutput& SOutput::PutUInt8(uint8_t value)
{
    if (!m_bBinary)
        return PutFormatted("%u", static_cast<unsigned>(value));
    Write(&value, 1);
    return *this;
}

SOutput& SOutput::PutInt8(int8_t value)
{
    if (!m_bBinary)
        return PutFormatted("%d", static_cast<int>(value));
    Write(&value, 1);
    return *this;
}

// Only the binary branches of the string puts call this. A zero length writes the four-byte prefix
// alone.
SOutput& SOutput::PutLengthAndBytes(const char* data, uint32_t length)
{
    uint8_t raw[4];
    LittleEndian(raw, length);
    Write(raw, 4);
    if (length != 0)
        Write(data, length);
    return *this;
}

SOutput& SOutput::PutCString(const char* text)
{
    // A null text is treated as empty, so binary mode writes a zero length word and no bytes.
    if (text == nullptr)
        text = "";
    uint32_t length = static_cast<uint32_t>(std::strlen(text));
    if (m_bBinary)
        return PutLengthAndBytes(text, length);
    Write(text, length);
    return *this;
}

SOutput& SOutput::PutStdString(const std::string& text)
{
    // The size counts embedded NULs: binary mode keeps them, while the text sinks stop at the
    // first one.
    uint32_t length = static_cast<uint32_t>(text.size());
    if (m_bBinary)
        return PutLengthAndBytes(text.data(), length);
    Write(text.data(), length);
    return *this;
}

int SStrOutput::Write(const void* data, uint32_t length)
{
    if (m_bBinary || data == nullptr)
        return 0;
    const char* text = static_cast<const char*>(data);
    // strnlen stops at a NUL, yet the full length is returned. For example, Write("ab\0cd", 5)
    // appends "ab" and returns 5.
    m_strText.append(text, strnlen(text, length));
    return static_cast<int>(length);
}

int SDebugOutput::Write(const void* data, uint32_t length)
{
    if (m_bBinary || data == nullptr)
        return 0;
    const char* text = static_cast<const char*>(data);
    // As in the string sink, bytes after a NUL are dropped but still counted in the result.
    size_t n = strnlen(text, length);
    if (n != 0)
        std::fwrite(text, 1, n, stderr);
    return static_cast<int>(length);
}
