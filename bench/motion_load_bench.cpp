// Loading motion files (read and parse into the motion table) against only
// reading the same files' bytes.
#include "config/motion_table.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "config/npc_tables.h"

namespace {

constexpr int kFigures = 64;
constexpr int kActions = 40;

// Appends v as the four bytes StoreLe32 writes.
void Put32(std::string* out, uint32_t v)
{
    uint8_t b[4];
    StoreLe32(b, v);
    out->append(reinterpret_cast<const char*>(b), 4);
}

void PutName(std::string* out, const std::string& name)
{
    // Names longer than 63 characters are cut and the rest is padded with NULs to 64, so at least
    // one NUL always ends the field; "unarmed" gets 57.
    std::string n = name.substr(0, 63);
    n.resize(64, '\0');
    *out += n;
}

// A version-2 file: two groups of kActions actions, each with a few key
// frames, a hold segment and one hit point.
std::string FigureFile(int seed)
{
    std::string f;
    Put32(&f, 2);
    Put32(&f, 2);
    for (const char* group : {"unarmed", "sword"}) {
        PutName(&f, group);
        Put32(&f, kActions);
        for (int a = 0; a < kActions; ++a) {
            // Each action's body is built apart so its size can be written before it.
            std::string body;
            body += static_cast<char>(1);
            body += static_cast<char>(3);
            body += static_cast<char>(1);
            // Varies by action and figure within 10..39: action 29 of figure 3 gives 10 + 32 % 30
            // = 12.
            Put32(&body, static_cast<uint32_t>(10 + (a + seed) % 30));
            body += static_cast<char>(0x11);
            Put32(&body, 6);
            // Six rows of seven 32-bit values follow the count 6, row k holding k*10 through
            // k*10+6.
            for (int k = 0; k < 6; ++k)
                for (int v = 0; v < 7; ++v)
                    Put32(&body, static_cast<uint32_t>(k * 10 + v));
            Put32(&body, 1);
            for (int v = 0; v < 12; ++v)
                Put32(&body, static_cast<uint32_t>(v == 3 ? 1 : v));
            Put32(&body, 1);
            // A zeroed block of kMotionHitSize bytes with two 32-bit values written at offsets 54
            // and 58.
            std::string hit(kMotionHitSize, '\0');
            uint8_t* h = reinterpret_cast<uint8_t*>(hit.data());
            StoreLe32(h + 54, 2);
            StoreLe32(h + 58, 400);
            body += hit;
            Put32(&body, 1);
            Put32(&body, 5);
            // Each action is written as its 64-byte name, the body size, then the body.
            PutName(&f, "act" + std::to_string(a));
            Put32(&f, static_cast<uint32_t>(body.size()));
            f += body;
        }
    }
    return f;
}

struct Fixture {
    std::filesystem::path dir;
    std::vector<std::string> files;
    SNpcAniCfgSet* ani = nullptr;
    uint64_t bytes = 0;

    Fixture()
    {
        // mkdtemp replaces the XXXXXX in this writable array; if it fails the run aborts.
        char pattern[] = "/tmp/motion_bench_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
            std::abort();
        dir = made;
        for (int i = 0; i < kFigures; ++i) {
            const std::string data = FigureFile(i);
            const std::string path = (dir / ("fig" + std::to_string(i) + ".sct")).string();
            // Written in binary mode; bytes sums the sizes of all files for SetBytesProcessed.
            std::ofstream(path, std::ios::binary) << data;
            files.push_back(path);
            bytes += data.size();
        }
        // Each text has a header row, a row "0", then one entry per line, naming the same actions
        // and groups FigureFile writes into every file.
        std::string names = "name\r\n0\r\n";
        for (int a = 0; a < kActions; ++a)
            names += "act" + std::to_string(a) + "\r\n";
        const std::string groups = "action_group_name\r\n0\r\nunarmed\r\nsword\r\n";
        ani = static_cast<SNpcAniCfgSet*>(gNpcAniCfgCreator.Create());
        if (!ani->ParseTexts(names.data(), names.size(), groups.data(), groups.size()))
            std::abort();
    }
    ~Fixture()
    {
        ani->Release();
        std::filesystem::remove_all(dir);
    }
};

Fixture& Files()
{
    // Built on first use, before any timed loop, and shared by both benchmarks; its destructor
    // removes the directory at exit.
    static Fixture f;
    return f;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file; a file that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_MotionLoad(benchmark::State& state)
{
    Fixture& f = Files();
    for (auto _ : state) {
        // A new table each iteration, so every pass parses from the Reset state; building and
        // tearing it down are timed with the parsing.
        SNpcMotionTable table;
        table.Reset(kFigures);
        for (int i = 0; i < kFigures; ++i) {
            const std::string data = ReadAll(f.files[static_cast<size_t>(i)]);
            // Figures are numbered from 1, so file i becomes figure i + 1.
            table.ParseFigureFile(i + 1, reinterpret_cast<const uint8_t*>(data.data()), data.size(), *f.ani);
        }
        // The lookup result is kept so the parsing cannot be optimised away.
        benchmark::DoNotOptimize(table.Find(kFigures, 1, 3));
    }
    state.SetItemsProcessed(state.iterations() * kFigures);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes));
}
BENCHMARK(BM_MotionLoad);

void BM_MotionLoad_Baseline(benchmark::State& state)
{
    Fixture& f = Files();
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int i = 0; i < kFigures; ++i) {
            const std::string data = ReadAll(f.files[static_cast<size_t>(i)]);
            // The file's size and last byte are used, so each read has to happen.
            sum += data.size() + static_cast<uint8_t>(data.back());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFigures);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes));
}
BENCHMARK(BM_MotionLoad_Baseline);

} // namespace

BENCHMARK_MAIN();
