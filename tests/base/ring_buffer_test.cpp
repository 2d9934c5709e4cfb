/*
 * Exercises SRingBuffer, a circular byte store over caller storage, through three interfaces: raw
 * Write and Read, length-prefixed records via PushRecord and PopRecord, and in-place spans with
 * CommitWrite and CommitRead. The cases show the layout. The first size - max - 4 bytes form the
 * circular area, four bytes follow, and the last max bytes are a spare tail where Read assembles
 * blocks that wrap or touch the area's end. A block handed out counts as used until the next Read,
 * and one byte always stays free. Ring supplies storage, and Advance sets the wrap point.
 */
#include "base/ring_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Bytes(const uint8_t* p, uint32_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// Encodes v as the four-byte little-endian length word that starts each record; for example 6
// gives 06 00 00 00. Hand-built streams must match what PushRecord writes.
std::string Le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// A ring with its own storage.
struct Ring {
    // Storage starts as 0xEE so that Init's zeroing is visible; ok keeps Init's result for tests
    // to assert.
    Ring(uint32_t size, uint32_t max) : storage(size, 0xEE) { ok = ring.Init(size, max, storage.data()); }
    // The spare tail is the last MaxRecord bytes of storage, from 48 onwards for a 64/16 ring.
    uint8_t* Spare() { return storage.data() + storage.size() - ring.MaxRecord(); }
    uint8_t* Base() { return storage.data(); }
    // Moves both positions forward by n bytes through raw writes and reads.
    void Advance(uint32_t n)
    {
        std::string filler(ring.MaxRecord(), 'f');
        while (n > 0) {
            // Steps are capped at MaxRecord because both Write and Read refuse larger blocks.
            uint32_t step = std::min<uint32_t>(n, ring.MaxRecord());
            ASSERT_EQ(1, ring.Write(filler.data(), step));
            ASSERT_NE(nullptr, ring.Read(step));
            n -= step;
        }
        // Each Read frees the block handed out before it, so after Read(0) nothing is used and
        // both positions sit n bytes on, wrapped within the area.
        ASSERT_NE(nullptr, ring.Read(0));  // releases the last block
    }
    std::vector<uint8_t> storage;
    SRingBuffer ring;
    int ok = 0;
};

// In every accepted case the capacity is size - max - 4, so 65536/8192 leaves 57340; a refused
// case reports capacity 0 and is not initialised.
TEST(RingBufferInit, RefusesSizesThatCannotHoldTwoRecords)
{
    struct Case {
        uint32_t size, max;
        bool nullBuffer;
        int expected;
        uint32_t capacity;
    } cases[] = {
        {1000, 498, false, 0, 0},     // 2 * 498 + 4 == 1000
        {1000, 497, false, 1, 499},   // 998 < 1000: the last 497 bytes are the spare tail
        {1000, 497, true, 0, 0},
        {64, 0x80000000u, false, 0, 0},  // 2 * max + 4 must not wrap around 32 bits
        {0x80000, 512, false, 1, 0x80000 - 516},
        {0x200000, 4288, false, 1, 0x200000 - 4292},
        {0x400000, 8, false, 1, 0x400000 - 12},
        {65536, 8192, false, 1, 65536 - 8196},
        {1048576, 8192, false, 1, 1048576 - 8196},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << "/" << c.max);
        std::vector<uint8_t> storage(c.expected ? c.size : 16, 0xEE);
        SRingBuffer ring;
        EXPECT_EQ(c.expected, ring.Init(c.size, c.max, c.nullBuffer ? nullptr : storage.data()));
        EXPECT_EQ(c.capacity, ring.Capacity());
        EXPECT_EQ(c.expected == 1, ring.IsInitialised());
        if (c.expected) {
            EXPECT_EQ(std::vector<uint8_t>(c.size, 0), storage) << "the whole buffer is zeroed";
        }
        // The same rules for a buffer known to be zero already, which is
        // left as it is.
        std::vector<uint8_t> untouched(c.expected ? c.size : 16, 0xEE);
        SRingBuffer zeroed;
        EXPECT_EQ(c.expected, zeroed.InitZeroed(c.size, c.max, c.nullBuffer ? nullptr : untouched.data()));
        EXPECT_EQ(c.capacity, zeroed.Capacity());
        EXPECT_EQ(c.expected == 1, zeroed.IsInitialised());
        EXPECT_EQ(std::vector<uint8_t>(untouched.size(), 0xEE), untouched) << "nothing is written";
    }
}

TEST(RingBufferInit, UninitialisedRingRefusesEverything)
{
    SRingBuffer ring;
    uint32_t len = 7;
    EXPECT_EQ(0, ring.Reset());
    EXPECT_EQ(0, ring.Write("a", 1));
    EXPECT_EQ(0, ring.PushRecord("a", 1));
    EXPECT_EQ(nullptr, ring.Read(1));
    // Before Init, PopRecord still sets len to 0 rather than leaving the caller's 7.
    EXPECT_EQ(nullptr, ring.PopRecord(&len));
    EXPECT_EQ(0u, len);
    EXPECT_EQ(0, ring.CommitWrite(1));
    EXPECT_EQ(0, ring.CommitRead(1));
}

TEST(RingBufferRaw, HoldsCapacityLessOneByte)
{
    Ring r(1000, 497);  // capacity 499
    ASSERT_EQ(1, r.ok);
    std::string data(497, 'x');
    EXPECT_EQ(0, r.ring.Write(data.data(), 0));
    EXPECT_EQ(0, r.ring.Write(nullptr, 3));
    EXPECT_EQ(0, r.ring.Write(std::string(498, 'x').data(), 498)) << "above the largest record";
    EXPECT_EQ(1, r.ring.Write(data.data(), 497));
    EXPECT_EQ(1, r.ring.Write("y", 1));
    EXPECT_EQ(498u, r.ring.UsedBytes());
    EXPECT_EQ(0, r.ring.Write("z", 1)) << "one byte stays free";
    // The refused byte goes in once the reader has released something.
    ASSERT_NE(nullptr, r.ring.Read(10));
    EXPECT_EQ(0, r.ring.Write("z", 1)) << "a block handed out is still in use";
    ASSERT_NE(nullptr, r.ring.Read(1));
    EXPECT_EQ(1, r.ring.Write("z", 1));
}

TEST(RingBufferRaw, WriteEndingAtTheEndWrapsThePosition)
{
    // A 64/16 ring has a 44-byte area at 0..43; Advance(30) puts both positions at 30, so this
    // write fills 30..43 exactly.
    Ring r(64, 16);  // capacity 44
    r.Advance(30);
    ASSERT_EQ(1, r.ring.Write("0123456789abcd", 14));  // 30 + 14 == 44
    uint32_t run = 0;
    // The write position wrapped to 0; with reading at 30 and one byte kept free, bytes 0..28 give
    // the run of 29.
    EXPECT_EQ(r.Base(), r.ring.WriteSpan(&run));
    EXPECT_EQ(29u, run) << "up to one byte before the read position";
    uint8_t* p = r.ring.Read(4);
    ASSERT_EQ(r.Base() + 30, p) << "contiguous data is handed out in place";
    EXPECT_EQ("0123", Bytes(p, 4));
    p = r.ring.Read(10);
    ASSERT_EQ(r.Spare(), p) << "a block reaching the end comes from the spare tail";
    EXPECT_EQ("456789abcd", Bytes(p, 10));
}

TEST(RingBufferRaw, WrappingWriteSplitsAcrossTheEnd)
{
    Ring r(64, 16);
    r.Advance(40);
    // With both positions at 40, ABCD lands in 40..43 and EFGHIJ wraps to 0..5.
    ASSERT_EQ(1, r.ring.Write("ABCDEFGHIJ", 10));
    EXPECT_EQ("ABCD", Bytes(r.Base() + 40, 4));
    EXPECT_EQ("EFGHIJ", Bytes(r.Base(), 6));
    EXPECT_EQ(std::string(4, '\0'), Bytes(r.Base() + 44, 4)) << "the four bytes after the area stay untouched";
    // A wrapped block cannot be handed out in place, so Read joins its two parts in the spare
    // tail.
    uint8_t* p = r.ring.Read(10);
    ASSERT_EQ(r.Spare(), p);
    EXPECT_EQ("ABCDEFGHIJ", Bytes(p, 10));
}

// A record of 8 bytes (12 with its length) placed at each interesting offset
// of a 44-byte circular area: before the end, ending at it, crossing it in the
// body, in the length, and starting right at it.
TEST(RingBufferRecords, WrappingRecordComesOutWhole)
{
    // With the length word at s, the body takes s+4..s+11 modulo 44. At 30 that is 34..41, handed
    // out in place. At 32 it is 36..43 and touches the end. At 41 the word wraps and the body sits
    // whole at 1..8.
    struct Case {
        uint32_t start;
        bool bodyFromSpare;
    } cases[] = {
        {30, false},  // ends at 42
        {32, true},   // body ends exactly at the end: handed out from the spare tail
        {34, true},   // body crosses the end
        {36, true},
        {40, false},  // length fills the end, body at the start
        {41, false},  // length crosses the end
        {42, false},
        {43, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "record at " << c.start);
        Ring r(64, 16);
        r.Advance(c.start);
        ASSERT_EQ(1, r.ring.PushRecord("rec-body", 8));
        uint32_t len = 0;
        uint8_t* p = r.ring.PopRecord(&len);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(8u, len);
        EXPECT_EQ("rec-body", Bytes(p, len));
        EXPECT_EQ(c.bodyFromSpare, p == r.Spare());
        // Nothing else is stored, so the next pop returns null and resets len to 0.
        EXPECT_EQ(nullptr, r.ring.PopRecord(&len));
        EXPECT_EQ(0u, len);
    }
}

TEST(RingBufferRecords, PushLimits)
{
    // 1000 - 100 - 4 gives 896; a body may take at most max - 4 bytes because the length word
    // counts toward the record.
    Ring r(1000, 100);  // capacity 896
    std::string big(100, 'b');
    EXPECT_EQ(0, r.ring.PushRecord(big.data(), 97)) << "max - 3 bytes";
    EXPECT_EQ(1, r.ring.PushRecord(big.data(), 96)) << "max - 4 bytes";
    EXPECT_EQ(0, r.ring.PushRecord(nullptr, 5));
    EXPECT_EQ(0, r.ring.PushRecord(big.data(), 0xFFFFFFFFu)) << "length + 4 must not wrap";
    // 8 records of 100 bytes take 800 of 896; 95 more fit, one byte stays free.
    for (int i = 1; i < 8; ++i)
        ASSERT_EQ(1, r.ring.PushRecord(big.data(), 96));
    EXPECT_EQ(800u, r.ring.UsedBytes());
    // With 800 used, 96 bytes are free but one must stay free, so at most 95 fit: a 91-byte body
    // plus its word.
    EXPECT_EQ(0, r.ring.PushRecord(big.data(), 92)) << "96 would take the last free byte";
    EXPECT_EQ(800u, r.ring.UsedBytes()) << "a refused record leaves nothing behind";
    EXPECT_EQ(1, r.ring.PushRecord(big.data(), 91));
    EXPECT_EQ(895u, r.ring.UsedBytes());
}

TEST(RingBufferRecords, PoppedBlockStaysUsedUntilTheNextRead)
{
    Ring r(64, 16);  // capacity 44
    ASSERT_EQ(1, r.ring.PushRecord("abcdefghijkl", 12));  // 16 bytes
    ASSERT_EQ(1, r.ring.PushRecord("abcdefghijkl", 12));  // 32
    uint32_t len = 0;
    ASSERT_NE(nullptr, r.ring.PopRecord(&len));
    // The 12-byte body handed out stays counted, so 32 - 4 leaves 28.
    EXPECT_EQ(28u, r.ring.UsedBytes()) << "only the length word is released";
    // A 16-byte record needs 16 bytes plus the one kept free, and only 44 - 28 = 16 are free.
    EXPECT_EQ(0, r.ring.PushRecord("abcdefghijkl", 12)) << "the popped record is not free yet";
    uint8_t* second = r.ring.PopRecord(&len);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(12u, r.ring.UsedBytes());
    // The second pop released the first body, so this record goes to 32..43 and 0..3, clear of the
    // second body at 20..31.
    EXPECT_EQ(1, r.ring.PushRecord("ABCDEFGHIJKL", 12));
    EXPECT_EQ("abcdefghijkl", Bytes(second, len)) << "the writer did not touch the handed-out block";
}

TEST(RingBufferRecords, RecordArrivingInPiecesStaysPending)
{
    Ring r(64, 16);
    // A record built by hand with raw writes shows that PopRecord waits for the whole length word
    // and then the whole body, returning null each time data falls short.
    std::string rec = Le32(6) + "abcdef";
    uint32_t len = 99;
    // The length word in two pieces, then the body in two.
    ASSERT_EQ(1, r.ring.Write(rec.data(), 2));
    EXPECT_EQ(nullptr, r.ring.PopRecord(&len));
    ASSERT_EQ(1, r.ring.Write(rec.data() + 2, 2));
    EXPECT_EQ(nullptr, r.ring.PopRecord(&len));
    // Every null return also resets len, overwriting the 99 set above.
    EXPECT_EQ(0u, len);
    ASSERT_EQ(1, r.ring.Write(rec.data() + 4, 3));
    EXPECT_EQ(nullptr, r.ring.PopRecord(&len));
    ASSERT_EQ(1, r.ring.Write(rec.data() + 7, 3));
    uint8_t* p = r.ring.PopRecord(&len);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ("abcdef", Bytes(p, len));
}

TEST(RingBufferRecords, EmptyRecordIsConsumedSilently)
{
    Ring r(64, 16);
    // An empty record is its 4-byte word alone; with the 6-byte xy record that makes 10.
    ASSERT_EQ(1, r.ring.PushRecord(nullptr, 0));
    ASSERT_EQ(1, r.ring.PushRecord("xy", 2));
    EXPECT_EQ(10u, r.ring.UsedBytes());
    uint32_t len = 5;
    // This pop consumes the empty record but reports null and len 0, just as when nothing is
    // stored.
    EXPECT_EQ(nullptr, r.ring.PopRecord(&len));
    EXPECT_EQ(0u, len);
    uint8_t* p = r.ring.PopRecord(&len);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ("xy", Bytes(p, len));
}

// A length word that no Read can ever satisfy is an error of the stream,
// reported at once instead of leaving the reader waiting forever.
TEST(RingBufferRecords, OversizedLengthWordIsReportedNotAwaited)
{
    // Read hands out at most MaxRecord, 16 here, so a word of 16 is a valid wait. Any larger word
    // is flagged by BadRecordLength and blocks later pops until Reset clears it.
    struct Case {
        uint32_t value;
        uint32_t bad;
    } cases[] = {
        {16, 0},            // the largest block Read can hand out: waits for its body
        {17, 17},
        {0x10000, 0x10000},
        {0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Ring r(64, 16);
        std::string word = Le32(c.value);
        ASSERT_EQ(1, r.ring.Write(word.data(), 4));
        uint32_t len = 1;
        EXPECT_EQ(nullptr, r.ring.PopRecord(&len));
        EXPECT_EQ(0u, len);
        EXPECT_EQ(c.bad, r.ring.BadRecordLength());
        // Sixteen body bytes complete the record in the 16 case; for larger words they show that
        // fresh data does not unblock the stream.
        ASSERT_EQ(1, r.ring.Write(std::string(16, 'z').data(), 16));
        uint8_t* p = r.ring.PopRecord(&len);
        if (c.bad == 0) {
            ASSERT_NE(nullptr, p);
            EXPECT_EQ(16u, len);
        } else {
            EXPECT_EQ(nullptr, p) << "nothing is handed out from a stream out of step";
            EXPECT_EQ(c.bad, r.ring.BadRecordLength());
            ASSERT_EQ(1, r.ring.Reset());
            EXPECT_EQ(0u, r.ring.BadRecordLength());
            ASSERT_EQ(1, r.ring.PushRecord("ok", 2));
            p = r.ring.PopRecord(&len);
            ASSERT_NE(nullptr, p);
            EXPECT_EQ("ok", Bytes(p, len));
        }
    }
}

TEST(RingBufferRecords, ReadRefusesMoreThanTheLargestRecord)
{
    Ring r(64, 16);
    ASSERT_EQ(1, r.ring.Write(std::string(16, 'a').data(), 16));
    ASSERT_EQ(1, r.ring.Write(std::string(16, 'b').data(), 16));
    // Even with 32 bytes stored, no block larger than MaxRecord is handed out.
    EXPECT_EQ(nullptr, r.ring.Read(17));
    EXPECT_NE(nullptr, r.ring.Read(16));
}

TEST(RingBufferStream, SpansAndCommitsStayInsideTheRing)
{
    Ring r(64, 16);  // capacity 44
    uint32_t run = 0;
    EXPECT_EQ(r.Base(), r.ring.WriteSpan(&run));
    // On an empty ring the run is 43, one short of the area, because a byte stays free.
    EXPECT_EQ(43u, run);
    EXPECT_EQ(0, r.ring.CommitWrite(44)) << "past the end";
    EXPECT_EQ(1, r.ring.CommitWrite(40));
    EXPECT_EQ(r.Base() + 40, r.ring.WriteSpan(&run));
    EXPECT_EQ(3u, run) << "the byte before the read position stays free";
    EXPECT_EQ(0, r.ring.CommitWrite(4)) << "more than the free space";

    EXPECT_EQ(0, r.ring.CommitRead(41)) << "more than is stored";
    EXPECT_EQ(r.Base(), r.ring.ReadSpan(&run));
    EXPECT_EQ(40u, run);
    // Releasing 30 bytes moves reading to 30, so writing can now run from 40 to the area's end.
    EXPECT_EQ(1, r.ring.CommitRead(30));
    EXPECT_EQ(r.Base() + 40, r.ring.WriteSpan(&run));
    EXPECT_EQ(4u, run) << "free up to the end of the area";
    EXPECT_EQ(1, r.ring.CommitWrite(4));
    EXPECT_EQ(r.Base(), r.ring.WriteSpan(&run)) << "a commit landing on the end wraps";
    EXPECT_EQ(29u, run);
    EXPECT_EQ(1, r.ring.CommitWrite(5));

    EXPECT_EQ(r.Base() + 30, r.ring.ReadSpan(&run));
    EXPECT_EQ(14u, run) << "stored bytes up to the end of the area";
    // Nineteen bytes are stored, yet 15 is refused: a commit may reach the area's end but not
    // cross it.
    EXPECT_EQ(0, r.ring.CommitRead(15)) << "past the end";
    EXPECT_EQ(1, r.ring.CommitRead(14));
    EXPECT_EQ(r.Base(), r.ring.ReadSpan(&run));
    EXPECT_EQ(5u, run);
    // Records read after streaming start at the streamed-to position.
    ASSERT_EQ(1, r.ring.CommitRead(5));
    ASSERT_EQ(1, r.ring.PushRecord("abc", 3));
    uint32_t len = 0;
    uint8_t* p = r.ring.PopRecord(&len);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ("abc", Bytes(p, len));
}

// Two threads, every byte checked. The writer makes records from a seeded
// generator; the reader regenerates the same sequence and compares each
// record, and both keep a running checksum of everything that passed.
enum class WriterMode { Records, Stream };
enum class ReaderMode { Records, Stream };

// Pairs a ring shape with how each side talks to it. The mixed modes check that streamed bytes
// parse as records and that pushed records come out as the same raw bytes.
struct StressCase {
    const char* name;
    uint32_t size, max;
    WriterMode writer;
    ReaderMode reader;
};

// The body length is 0 to maxBody inclusive, and each byte mixes the generator with seq. With the
// same seed and call order, both threads produce identical sequences.
std::string MakeRecord(std::mt19937& gen, uint32_t maxBody, uint32_t seq)
{
    uint32_t n = gen() % (maxBody + 1);
    std::string body(n, '\0');
    for (uint32_t i = 0; i < n; ++i)
        body[i] = static_cast<char>(gen() ^ seq);
    return body;
}

// FNV-1a over the bytes; with the offset basis used below, the two sums agree only if the same
// bytes passed in the same order.
uint64_t Mix(uint64_t sum, const std::string& s)
{
    for (unsigned char ch : s)
        sum = (sum ^ ch) * 1099511628211ull;
    return sum;
}

TEST(RingBufferStress, TwoThreadsEveryByteChecked)
{
    const StressCase cases[] = {
        {"records", 4096, 512, WriterMode::Records, ReaderMode::Records},
        {"socket bytes into records", 4096, 512, WriterMode::Stream, ReaderMode::Records},
        {"records out as socket bytes", 4096, 512, WriterMode::Records, ReaderMode::Stream},
        {"tiny ring", 80, 36, WriterMode::Records, ReaderMode::Records},
    };
    constexpr uint32_t kRecords = 60000;
    for (const StressCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ring r(c.size, c.max);
        ASSERT_EQ(1, r.ok);
        // The length word counts toward max, so bodies stop at max - 4, as PushLimits shows.
        const uint32_t maxBody = c.max - 4;
        std::atomic<uint64_t> writerSum{0};

        std::thread writer([&] {
            std::mt19937 gen(1234);
            // Run sizes come from a generator of their own so they never shift gen, which the
            // reader replays.
            std::mt19937 chunks(99);
            uint64_t sum = 14695981039346656037ull;
            for (uint32_t seq = 0; seq < kRecords; ++seq) {
                std::string body = MakeRecord(gen, maxBody, seq);
                sum = Mix(sum, body);
                if (c.writer == WriterMode::Records) {
                    // PushRecord refuses while the ring lacks room, so the writer yields until the
                    // reader frees space.
                    while (!r.ring.PushRecord(body.data(), static_cast<uint32_t>(body.size())))
                        std::this_thread::yield();
                    continue;
                }
                // Like a socket: the record's bytes come in runs of any size.
                std::string bytes = Le32(static_cast<uint32_t>(body.size())) + body;
                size_t done = 0;
                while (done < bytes.size()) {
                    uint32_t run = 0;
                    uint8_t* p = r.ring.WriteSpan(&run);
                    // Each run is bounded by the contiguous free span, the bytes left and a random
                    // 1 to 700, so records split at arbitrary points.
                    uint32_t take = std::min<uint32_t>({run, static_cast<uint32_t>(bytes.size() - done),
                                                        static_cast<uint32_t>(1 + chunks() % 700)});
                    if (take == 0) {
                        std::this_thread::yield();
                        continue;
                    }
                    std::memcpy(p, bytes.data() + done, take);
                    ASSERT_EQ(1, r.ring.CommitWrite(take));
                    done += take;
                }
            }
            // Stored in an atomic and read only after join.
            writerSum = sum;
        });

        std::mt19937 gen(1234);
        std::mt19937 chunks(7);
        uint64_t sum = 14695981039346656037ull;
        uint32_t mismatches = 0;
        std::string streamed;  // stream reader: bytes not yet parsed
        for (uint32_t seq = 0; seq < kRecords; ++seq) {
            std::string expected = MakeRecord(gen, maxBody, seq);
            std::string got;
            if (c.reader == ReaderMode::Records) {
                // PopRecord never hands out an empty record, so waiting for one would hang; mixing
                // an empty string leaves the sum unchanged.
                if (expected.empty()) {
                    // Empty records are consumed without being reported; the
                    // next one shows it went by.
                    sum = Mix(sum, got);
                    continue;
                }
                uint32_t len = 0;
                uint8_t* p;
                while ((p = r.ring.PopRecord(&len)) == nullptr) {
                    // A nonzero BadRecordLength would mean the stream lost step, and this loop
                    // would then wait forever.
                    ASSERT_EQ(0u, r.ring.BadRecordLength());
                    std::this_thread::yield();
                }
                // Copied at once because the next Read releases the block.
                got = Bytes(p, len);
            } else {
                // Like a sender: take what is contiguous, release it in pieces.
                while (streamed.size() < 4 + expected.size()) {
                    uint32_t run = 0;
                    uint8_t* p = r.ring.ReadSpan(&run);
                    uint32_t take = std::min<uint32_t>(run, static_cast<uint32_t>(1 + chunks() % 900));
                    if (take == 0) {
                        std::this_thread::yield();
                        continue;
                    }
                    streamed.append(reinterpret_cast<const char*>(p), take);
                    ASSERT_EQ(1, r.ring.CommitRead(take));
                }
                ASSERT_EQ(Le32(static_cast<uint32_t>(expected.size())), streamed.substr(0, 4));
                got = streamed.substr(4, expected.size());
                streamed.erase(0, 4 + expected.size());
            }
            if (got != expected)
                ++mismatches;
            sum = Mix(sum, got);
        }
        writer.join();
        EXPECT_EQ(0u, mismatches);
        EXPECT_EQ(writerSum.load(), sum);
        // Empty records written after the last non-empty one are still stored. These pops consume
        // them, and Read(0) then releases the block handed out last.
        if (c.reader == ReaderMode::Records) {
            // Trailing empty records go by without a report; then the last
            // block is released by one more Read.
            uint32_t len = 0;
            for (int i = 0; i < 64; ++i)
                EXPECT_EQ(nullptr, r.ring.PopRecord(&len));
            EXPECT_NE(nullptr, r.ring.Read(0));
        }
        // Both reader modes must end with nothing used and no unparsed bytes left over.
        EXPECT_EQ(0u, r.ring.UsedBytes());
        EXPECT_TRUE(streamed.empty());
    }
}

} // namespace
