// Unpacking and applying a full cash shop search result (108 goods records)
// against a bare lzo1x_decompress_safe of the same body: what the record
// reading, the class lists and the goods-id lookup cost on top of the
// unpacking.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include "base/byte_order.h"
#include "item/ib_shop.h"

namespace {

// Message 133 sub-id 0 with 108 goods of every class, compressed with
// LZO1X-1 as the server sends it.
std::vector<uint8_t> FullResult()
{
    // Zero-filled so every byte the loop leaves unset is 0. Byte 6 of the header takes the record
    // count.
    std::vector<uint8_t> body(kIbSearchHeaderBytes + kIbGoodsRecordBytes * kIbMaxSearchRecords, 0);
    body[6] = kIbMaxSearchRecords;
    body[8] = 1;
    for (int32_t i = 0; i < kIbMaxSearchRecords; ++i) {
        // Record i starts at header + i × record size. Ids run from 1000 to 1107 and fields sit at
        // fixed offsets, little-endian.
        uint8_t* r = body.data() + kIbSearchHeaderBytes + kIbGoodsRecordBytes * i;
        StoreLe32(r, static_cast<uint32_t>(1000 + i));
        std::snprintf(reinterpret_cast<char*>(r + 4), 32, "Goods %d", i);
        StoreLe32(r + 36, static_cast<uint32_t>(i % 7));
        r[54] = static_cast<uint8_t>(i % 4);
        r[55] = 80;
        StoreLe32(r + 56, static_cast<uint32_t>(100 * i));
        // The all-ones values fall on every third, fifth and second record, so both all-ones and
        // plain values occur in the result.
        StoreLe16(r + 61, i % 3 == 0 ? 0xFFFF : 5);
        StoreLe16(r + 63, i % 5 == 0 ? 0xFFFF : 2);
        StoreLe32(r + 65, i % 2 == 0 ? 0xFFFFFFFF : 3600);
        std::snprintf(reinterpret_cast<char*>(r + 72), 32, "%d,%d,%d,%d", i, 1, 2, 3);
        std::snprintf(reinterpret_cast<char*>(r + 104), 256, "content of goods %d", i);
    }
    std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
    // This is the worst-case output size LZO1X documents for incompressible input.
    std::vector<uint8_t> packed(body.size() + body.size() / 16 + 64 + 3);
    lzo_uint packedLen = packed.size();
    lzo_init();
    lzo1x_1_compress(body.data(), body.size(), packed.data(), &packedLen, work.data());
    // Prefix bytes 133 and 0 are the message id and sub-id. The unpack-only benchmark skips these
    // two bytes.
    std::vector<uint8_t> msg{133, 0};
    msg.insert(msg.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedLen));
    return msg;
}

// The check makes a rejected or partial result end the run instead of reporting a fast figure for
// work that was not done.
void BM_ApplyFullSearchResult(benchmark::State& state)
{
    const std::vector<uint8_t> msg = FullResult();
    SClientIBShop shop;
    for (auto _ : state) {
        const int answer = shop.OnMessage(msg.data(), static_cast<uint32_t>(msg.size()));
        benchmark::DoNotOptimize(answer);
        if (answer != 1 || shop.GetSellItemsCnt() != kIbMaxSearchRecords) {
            state.SkipWithError("the result was not applied");
            break;
        }
    }
}
BENCHMARK(BM_ApplyFullSearchResult);

void BM_UnpackFullSearchResultOnly(benchmark::State& state)
{
    const std::vector<uint8_t> msg = FullResult();
    std::vector<uint8_t> out(kIbSearchBufferBytes);
    for (auto _ : state) {
        // The buffer is cleared every pass, so this zeroing is part of the timed cost.
        std::memset(out.data(), 0, out.size());
        lzo_uint outLen = out.size();
        // outLen goes in as the capacity and comes back as the unpacked length, so it is reset
        // every pass.
        const int rc = lzo1x_decompress_safe(msg.data() + 2, msg.size() - 2, out.data(), &outLen, nullptr);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_UnpackFullSearchResultOnly);

} // namespace

BENCHMARK_MAIN();
