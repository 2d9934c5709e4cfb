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

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "config/style_tables.h"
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

class BenchFilter : public STextFilter {
public:
    ~BenchFilter() override = default;
};

STextFilter& SharedFilter()
{
    static std::unique_ptr<BenchFilter> filter = [] {
        auto f = std::make_unique<BenchFilter>();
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

// Memory of the script-text table after loading a combined file of
// `scripts` scripts with 10 texts of about 40 bytes each, spread over the
// five kinds. Reported as counters: the bytes the table holds, and the
// pointer array that one flat slot per (kind, script, index) would take.
void BM_ScriptTextMemory(benchmark::State& state)
{
    char tmpl[] = "/tmp/zkbench.XXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("no temp folder");
        return;
    }
    const std::filesystem::path dir(tmpl);
    std::filesystem::create_directories(dir / "misc");
    const int scripts = int(state.range(0));
    {
        std::string text = "kind\tid\tindex\ttext\r\nx\tx\tx\tx\r\n";
        for (int s = 0; s < scripts; ++s) {
            for (int i = 0; i < 10; ++i) {
                char line[128];
                std::snprintf(line, sizeof line, "%d\t%d\t%d\tscript %d says line %d of its dialogue\r\n",
                              s % 5, s / 5 + 1, i, s, i);
                text += line;
            }
        }
        FILE* f = std::fopen((dir / "misc/scriptres.cfg").c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    size_t held = 0;
    for (auto _ : state) {
        auto* t = static_cast<SToolTxt*>(gToolTxtCreator.Create());
        t->ReadTexts(false);
        held = t->GetHeldBytes();
        benchmark::DoNotOptimize(t->GetText(1, 1, 0));
        t->Release();
    }
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
    state.counters["held_bytes"] = double(held);
    state.counters["texts"] = double(scripts) * 10;
    state.counters["flat_slot_bytes"] =
        double(SToolTxt::kKinds) * SToolTxt::kScripts * SToolTxt::kIndices * sizeof(const char*);
}
BENCHMARK(BM_ScriptTextMemory)->Arg(0)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
