// Masking and testing player texts against a large word list.
//
// The filter holds 10,000 general words and 100 watched ones, drawn from
// lower-case letters and two-byte characters; texts mix letters, blanks,
// capitals and two-byte characters, so most buckets are opened and every
// word in them is searched. Each iteration filters a fresh copy of the text.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "config/text_filter.h"

namespace {

constexpr int kWords = 10000;
constexpr int kWatched = 100;

std::string RandomWord(std::mt19937& rng)
{
    std::uniform_int_distribution<int> len(2, 8);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> lead(0xB0, 0xF7);
    std::uniform_int_distribution<int> trail(0xA1, 0xFE);
    std::string w;
    const int n = len(rng);
    while (int(w.size()) < n) {
        if (kind(rng) < 2) {
            w += char(lead(rng));
            w += char(trail(rng));
        } else {
            w += char(letter(rng));
        }
    }
    return w;
}

std::string RandomText(std::mt19937& rng, size_t size)
{
    std::uniform_int_distribution<int> kind(0, 19);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> lead(0xB0, 0xF7);
    std::uniform_int_distribution<int> trail(0x40, 0xFE);
    std::string t;
    while (t.size() < size) {
        const int k = kind(rng);
        if (k < 3 && t.size() + 2 <= size) {
            t += char(lead(rng));
            t += char(trail(rng));
        } else if (k < 6) {
            t += ' ';
        } else if (k < 7) {
            t += char(letter(rng) - 'a' + 'A');
        } else {
            t += char(letter(rng));
        }
    }
    return t;
}

STextFilter& SharedFilter()
{
    static std::unique_ptr<STextFilter> filter = [] {
        auto f = std::make_unique<STextFilter>();
        std::mt19937 rng(7);
        for (int i = 0; i < kWords; ++i)
            f->AddEntry(0, RandomWord(rng).c_str(), 0);
        for (int i = 0; i < kWatched; ++i)
            f->AddEntry(0, RandomWord(rng).c_str(), 2);
        f->FinishLoading();
        return f;
    }();
    return *filter;
}

void BM_FilterText(benchmark::State& state)
{
    STextFilter& f = SharedFilter();
    std::mt19937 rng(11);
    const std::string text = RandomText(rng, size_t(state.range(0)));
    std::string work;
    for (auto _ : state) {
        work = text;
        benchmark::DoNotOptimize(SFilterText(work.data(), &f, '*'));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_FilterText)->Arg(200)->Arg(1023)->Unit(benchmark::kMicrosecond);

void BM_IsTextAllowed(benchmark::State& state)
{
    STextFilter& f = SharedFilter();
    std::mt19937 rng(13);
    // A text that passes, so every word of every opened bucket is searched:
    // its banned words are blanked out first.
    std::string text = RandomText(rng, size_t(state.range(0)));
    for (int i = 0; i < 10 && !STextFilter::IsTextAllowed(text.c_str(), &f, 0); ++i)
        SFilterText(text.data(), &f, ' ');
    if (!STextFilter::IsTextAllowed(text.c_str(), &f, 0)) {
        state.SkipWithError("no passing text");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(STextFilter::IsTextAllowed(text.c_str(), &f, 0));
}
BENCHMARK(BM_IsTextAllowed)->Arg(12)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
