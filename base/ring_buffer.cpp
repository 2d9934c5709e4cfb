/*
 * Implements a byte ring over a caller-supplied buffer, with one writer side and one reader side
 * that communicate only through the atomic read and write positions. The buffer holds a circular
 * area of m_nCapacity bytes and, at its tail, a spare area of m_nMaxRecord bytes where Read
 * assembles a block that wraps, so every block handed out is contiguous. Data enters through
 * Write, through PushRecord (a four-byte length prefix and then the body), or through WriteSpan
 * followed by CommitWrite. Data leaves through Read or PopRecord, which free the previous block
 * only on their next call, or through ReadSpan followed by CommitRead.
 */
#include "base/ring_buffer.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"

namespace {

constexpr uint32_t kLengthBytes = 4;

} // namespace

int SRingBuffer::Init(uint32_t size, uint32_t max, void* buffer)
{
    // The size must exceed twice the maximum record plus the prefix. For example, size 1024 with
    // max 256 passes (1024 > 516) and gives a capacity of 764, with the spare area at offset 768.
    if (buffer == nullptr || uint64_t{size} <= 2 * uint64_t{max} + kLengthBytes)
        return 0;
    std::memset(buffer, 0, size);
    return InitZeroed(size, max, buffer);
}

int SRingBuffer::InitZeroed(uint32_t size, uint32_t max, void* buffer)
{
    if (buffer == nullptr || uint64_t{size} <= 2 * uint64_t{max} + kLengthBytes)
        return 0;
    m_pBase = static_cast<uint8_t*>(buffer);
    m_nCapacity = size - max - kLengthBytes;
    m_nMaxRecord = max;
    m_pSpare = m_pBase + (size - max);
    m_pCursor = m_pBase;
    m_nPending = 0;
    m_nBadRecord = 0;
    // Relaxed stores publish nothing, so the buffer must reach the other side through some later
    // synchronization.
    m_pRead.store(m_pBase, std::memory_order_relaxed);
    m_pWrite.store(m_pBase, std::memory_order_relaxed);
    return 1;
}

int SRingBuffer::Reset()
{
    if (m_pBase == nullptr)
        return 0;
    m_pCursor = m_pBase;
    m_nPending = 0;
    m_nBadRecord = 0;
    m_pRead.store(m_pBase, std::memory_order_release);
    m_pWrite.store(m_pBase, std::memory_order_release);
    return 1;
}

// When the write position is behind, the stored bytes wrap around. For example, with capacity 764,
// read at 700 and write at 100, the result is 764 - 600 = 164.
uint64_t SRingBuffer::Used(const uint8_t* read, const uint8_t* write) const
{
    if (write >= read)
        return static_cast<uint64_t>(write - read);
    return static_cast<uint64_t>(m_nCapacity) - static_cast<uint64_t>(read - write);
}

uint32_t SRingBuffer::UsedBytes() const
{
    if (m_pBase == nullptr)
        return 0;
    uint64_t used = Used(m_pRead.load(std::memory_order_acquire),
                         m_pWrite.load(std::memory_order_acquire));
    // One byte is always left free so that full and empty differ. A snapshot that exceeds capacity
    // - 1 is reported as 0.
    return used > m_nCapacity - 1 ? 0 : static_cast<uint32_t>(used);
}

uint8_t* SRingBuffer::CopyIn(const uint8_t* read, uint8_t* write, const uint8_t* data,
                             uint32_t length)
{
    uint8_t* end = End();
    // When the bytes reach exactly to the end, the split path is taken, with an empty second copy,
    // so the returned position becomes the base and never equals the end.
    if (write < read || static_cast<uint64_t>(end - write) > length) {
        std::memcpy(write, data, length);
        return write + length;
    }
    uint32_t first = static_cast<uint32_t>(end - write);
    std::memcpy(write, data, first);
    std::memcpy(m_pBase, data + first, length - first);
    return m_pBase + (length - first);
}

int SRingBuffer::Write(const void* data, uint32_t length)
{
    if (data == nullptr || length == 0 || m_pBase == nullptr || length > m_nMaxRecord)
        return 0;
    // Only this side moves the write position, so a relaxed load is enough. The acquire on the
    // read position ensures that the bytes it freed are no longer being read.
    uint8_t* write = m_pWrite.load(std::memory_order_relaxed);
    const uint8_t* read = m_pRead.load(std::memory_order_acquire);
    uint64_t used = Used(read, write);
    if (used > m_nCapacity - 1 || length > m_nCapacity - used - 1)
        return 0;
    write = CopyIn(read, write, static_cast<const uint8_t*>(data), length);
    m_pWrite.store(write, std::memory_order_release);
    return 1;
}

int SRingBuffer::PushRecord(const void* data, uint32_t length)
{
    if (m_pBase == nullptr || (data == nullptr && length != 0))
        return 0;
    // The prefix counts against the maximum record size, so a body can be at most max - 4 bytes.
    uint64_t whole = uint64_t{length} + kLengthBytes;
    if (whole > m_nMaxRecord)
        return 0;
    uint8_t* write = m_pWrite.load(std::memory_order_relaxed);
    const uint8_t* read = m_pRead.load(std::memory_order_acquire);
    uint64_t used = Used(read, write);
    if (used > m_nCapacity - 1 || whole > m_nCapacity - used - 1)
        return 0;
    uint8_t prefix[kLengthBytes];
    StoreLe32(prefix, length);
    write = CopyIn(read, write, prefix, kLengthBytes);
    if (length != 0)
        write = CopyIn(read, write, static_cast<const uint8_t*>(data), length);
    // One publication for prefix and body: the reader never sees half a record.
    m_pWrite.store(write, std::memory_order_release);
    return 1;
}

// Each call first publishes the cursor left by the previous call. The previous block therefore
// stays valid, and unavailable to the writer, until this call. n must not exceed the maximum
// record size, because a wrapped block is copied into the spare area of exactly that many bytes.
uint8_t* SRingBuffer::Read(uint32_t n)
{
    if (m_pBase == nullptr || n > m_nMaxRecord)
        return nullptr;
    // Commit: the block handed out last time is free for the writer now.
    uint8_t* end = End();
    uint8_t* read = m_pCursor == end ? m_pBase : m_pCursor;
    m_pCursor = read;
    m_pRead.store(read, std::memory_order_release);

    uint8_t* write = m_pWrite.load(std::memory_order_acquire);
    uint64_t used = Used(read, write);
    if (used > m_nCapacity - 1 || used < n)
        return nullptr;
    uint32_t toEnd = static_cast<uint32_t>(end - read);
    // n equal to the bytes left before the end also goes through the spare area, which leaves the
    // cursor at the base.
    if (write < read && n >= toEnd) {
        std::memcpy(m_pSpare, read, toEnd);
        std::memcpy(m_pSpare + toEnd, m_pBase, n - toEnd);
        m_pCursor = m_pBase + (n - toEnd);
        return m_pSpare;
    }
    m_pCursor = read + n;
    return read;
}

uint8_t* SRingBuffer::PopRecord(uint32_t* length)
{
    if (length != nullptr)
        *length = 0;
    if (m_pBase == nullptr || m_nBadRecord != 0)
        return nullptr;
    // m_nPending survives between calls. When a prefix was read but its body had not yet arrived,
    // the next call goes straight to reading the body.
    if (m_nPending == 0) {
        // The usual case, taken in one step: a whole record stored in one
        // run that does not wrap. The positions end as two Read calls leave
        // them.
        uint8_t* read = m_pCursor == End() ? m_pBase : m_pCursor;
        const uint8_t* write = m_pWrite.load(std::memory_order_acquire);
        // Stored bytes from the read position up to the write position or
        // the end of the circular area, whichever comes first. A body that
        // reaches the very end goes through Read (from the spare tail).
        const uint64_t run = write >= read ? static_cast<uint64_t>(write - read)
                                           : static_cast<uint64_t>(End() - read) - 1;
        if (run >= kLengthBytes && run <= m_nCapacity) {
            const uint32_t value = LoadLe32(read);
            // A zero value, or a body not yet fully written, falls through to the slower path. For
            // example, with read at offset 0, write at 20 and a value of 10, the call returns
            // base+4 and leaves the cursor at base+14.
            if (value != 0 && value <= m_nMaxRecord && run - kLengthBytes >= value) {
                // Only the prefix is freed now. The body stays held until the next call publishes
                // the cursor.
                m_pRead.store(read + kLengthBytes, std::memory_order_release);
                m_pCursor = read + kLengthBytes + value;
                if (length != nullptr)
                    *length = value;
                return read + kLengthBytes;
            }
        }
        const uint8_t* prefix = Read(kLengthBytes);
        if (prefix == nullptr)
            return nullptr;
        uint32_t value = LoadLe32(prefix);
        if (value > m_nMaxRecord) {
            // No Read could ever hand this out; waiting for it would stall
            // the reader for good.
            m_nBadRecord = value;
            return nullptr;
        }
        m_nPending = value;
    }
    // A zero-length record has its prefix consumed, and the call returns null with *length 0, just
    // as when no record is waiting.
    if (m_nPending == 0)
        return nullptr;
    // This Read also frees the prefix block that the previous Read handed out.
    uint8_t* body = Read(m_nPending);
    if (body == nullptr)
        return nullptr;
    if (length != nullptr)
        *length = m_nPending;
    m_nPending = 0;
    return body;
}

// length must not be null. The span stops at the end of the circular area and leaves one byte
// free. For example, with capacity 764, used 0 and write at 700, the span is 64 bytes.
uint8_t* SRingBuffer::WriteSpan(uint32_t* length)
{
    *length = 0;
    if (m_pBase == nullptr)
        return nullptr;
    uint8_t* write = m_pWrite.load(std::memory_order_relaxed);
    uint64_t used = Used(m_pRead.load(std::memory_order_acquire), write);
    if (used > m_nCapacity - 1)
        return write;
    uint64_t room = m_nCapacity - used - 1;
    *length = static_cast<uint32_t>(std::min<uint64_t>(room, End() - write));
    return write;
}

uint8_t* SRingBuffer::ReadSpan(uint32_t* length)
{
    *length = 0;
    if (m_pBase == nullptr)
        return nullptr;
    uint8_t* end = End();
    uint8_t* read = m_pRead.load(std::memory_order_relaxed);
    if (read == end)
        read = m_pBase;
    uint8_t* write = m_pWrite.load(std::memory_order_acquire);
    uint64_t used = Used(read, write);
    if (used > m_nCapacity - 1)
        return read;
    *length = static_cast<uint32_t>(write >= read ? write - read : end - read);
    return read;
}

int SRingBuffer::CommitWrite(uint32_t n)
{
    if (m_pBase == nullptr)
        return 0;
    uint8_t* end = End();
    uint8_t* write = m_pWrite.load(std::memory_order_relaxed);
    uint64_t used = Used(m_pRead.load(std::memory_order_acquire), write);
    // n may not run past the end of the area or into the free byte. A write position that lands
    // exactly on the end wraps to the base.
    if (static_cast<uint64_t>(end - write) < n || used > m_nCapacity - 1 ||
        n > m_nCapacity - used - 1)
        return 0;
    write += n;
    m_pWrite.store(write == end ? m_pBase : write, std::memory_order_release);
    return 1;
}

int SRingBuffer::CommitRead(uint32_t n)
{
    if (m_pBase == nullptr)
        return 0;
    uint8_t* end = End();
    uint8_t* read = m_pRead.load(std::memory_order_relaxed);
    if (read == end)
        read = m_pBase;
    uint64_t used = Used(read, m_pWrite.load(std::memory_order_acquire));
    // n may not exceed the bytes stored or run past the end of the area. Like CommitWrite, a
    // position landing on the end wraps to the base.
    if (static_cast<uint64_t>(end - read) < n || used > m_nCapacity - 1 || n > used)
        return 0;
    read += n;
    if (read == end)
        read = m_pBase;
    // The cursor follows, so a Read after streaming does not rewind.
    m_pCursor = read;
    m_pRead.store(read, std::memory_order_release);
    return 1;
}
