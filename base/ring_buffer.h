#pragma once
#include <atomic>
#include <cstdint>

// A byte ring over a caller's buffer, written by exactly one thread and read
// by exactly one other, without locks.
//
// Layout of a buffer of `size` bytes with a largest record `max`:
//   [0, size - max - 4)        the circular area (m_nCapacity bytes)
//   [size - max - 4, size - max) four bytes nothing touches
//   [size - max, size)         the spare tail: a block that wraps around the
//                              end of the circular area is copied here so the
//                              reader receives it in one piece.
// One byte of the circular area is always kept free, so read == write means
// empty and the ring holds at most capacity - 1 bytes.
//
// Records are a 32-bit little-endian length n and then n bytes; a record with
// its length is at most `max` bytes when it is pushed. A ring is used in
// record mode (PushRecord / PopRecord / Read) or, on one side, in stream mode
// (WriteSpan + CommitWrite, ReadSpan + CommitRead).
//
// The writer alone moves m_pWrite, the reader alone m_pRead, m_pCursor and
// m_nPending. Each side publishes its position (release) only after it has
// finished with the bytes the move covers, and reads the other side's
// position with acquire. Init and Reset run while neither side is active.
class SRingBuffer {
public:
    SRingBuffer() = default;
    SRingBuffer(const SRingBuffer&) = delete;
    SRingBuffer& operator=(const SRingBuffer&) = delete;

    // 0 when size <= 2 * max + 4 or the buffer is null. Otherwise zeroes the
    // whole buffer, places every position at its start and returns 1. The
    // buffer stays the caller's; it must outlive every use of the ring.
    int Init(uint32_t size, uint32_t max, void* buffer);

    // As Init, for a buffer the caller knows to hold only zero bytes (such
    // as an SZeroedBlock): nothing is written to it, so the pages of a large
    // ring that traffic never reaches are never touched.
    int InitZeroed(uint32_t size, uint32_t max, void* buffer);

    // Empties the ring (positions to the start, nothing pending, no record
    // error); 0 when not initialised.
    int Reset();

    // Writer: copies `length` raw bytes in whole or not at all; 1 or 0.
    // Refused when `length` is 0 or above the largest record.
    int Write(const void* data, uint32_t length);

    // Writer: the 4-byte length and the bytes, in whole or not at all. The
    // reader sees the record only once all of it is in. 1 or 0.
    int PushRecord(const void* data, uint32_t length);

    // Reader: releases the block of the previous Read and returns the next
    // n bytes as one contiguous block (valid until the next Read), or null
    // when fewer are stored or n is above the largest record.
    uint8_t* Read(uint32_t n);

    // Reader: the body of the next whole record, its length in *length, or
    // null with *length 0 when none is complete. A record whose length word
    // came in but whose body is incomplete stays pending for the next call.
    // An empty record is consumed and not reported. A length word above the
    // largest record cannot be a record: the stream is out of step, the ring
    // stops handing out records (until Reset) and BadRecordLength() tells.
    uint8_t* PopRecord(uint32_t* length);

    // The length word that made PopRecord give up, or 0 while the record
    // stream is sound. Reader side.
    uint32_t BadRecordLength() const { return m_nBadRecord; }

    // Writer, stream mode: the free run that starts at the write position
    // and is contiguous in memory (its length in *length, possibly 0);
    // fill it in place and publish it with CommitWrite.
    uint8_t* WriteSpan(uint32_t* length);

    // Reader, stream mode: the stored run that starts at the read position
    // and is contiguous in memory; consume it and release it with
    // CommitRead.
    uint8_t* ReadSpan(uint32_t* length);

    // Writer: publishes n bytes filled in place at the write position.
    // 0 when they would pass the end of the circular area or are more than
    // the free space.
    int CommitWrite(uint32_t n);

    // Reader: releases n bytes at the read position (the read position
    // itself, not the block of the last Read; the cursor of Read moves
    // along). 0 when they would pass the end of the
    // circular area or are more than what is stored.
    int CommitRead(uint32_t n);

    // Stored bytes as this side sees them (an estimate for the other side).
    uint32_t UsedBytes() const;

    uint32_t Capacity() const { return m_nCapacity; }
    uint32_t MaxRecord() const { return m_nMaxRecord; }
    bool IsInitialised() const { return m_pBase != nullptr; }

private:
    uint8_t* End() const { return m_pBase + m_nCapacity; }
    // Used length for the given positions; above capacity - 1 means the
    // positions do not belong together.
    uint64_t Used(const uint8_t* read, const uint8_t* write) const;
    // Copies bytes in at `write` (wrapping) and returns the position after
    // them; the caller has checked the room against `read` (the reader's
    // position it loaded) and publishes the new position itself.
    uint8_t* CopyIn(const uint8_t* read, uint8_t* write, const uint8_t* data, uint32_t length);

    uint8_t* m_pBase = nullptr;
    std::atomic<uint8_t*> m_pRead{nullptr};   // moved by the reader only
    std::atomic<uint8_t*> m_pWrite{nullptr};  // moved by the writer only
    uint8_t* m_pSpare = nullptr;
    uint8_t* m_pCursor = nullptr;             // reader only
    uint32_t m_nCapacity = 0;
    uint32_t m_nMaxRecord = 0;
    uint32_t m_nPending = 0;                  // reader only
    uint32_t m_nBadRecord = 0;                // reader only
};
