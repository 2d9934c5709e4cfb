// Cost of finding a path in the packs and of reading a member, against
// reading the same bytes from a loose file. The archive is written once by
// tools/spk_writer.py into a private temp folder.
#include "base/file_utils.h"
#include "pak/pak_manager.h"
#include "pak/pakfile.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kMembers = 10000;
constexpr size_t kBigSize = 8u << 20;

struct Tree {
    std::string root;
    std::string oldCwd;
    IPakfileMgr* mgr = nullptr;
    std::vector<std::string> hits;
    std::vector<std::string> misses;
};
Tree g_tree;

std::string ToolPath()
{
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/../tools/spk_writer.py";
}

bool WriteText(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

bool BuildArchive(const std::string& out, const std::string& manifest)
{
    const std::string manifestFile = g_tree.root + "/manifest.json";
    if (!WriteText(manifestFile, manifest))
        return false;
    const std::string cmd = "/usr/bin/python3 '" + ToolPath() + "' build '" + out + "' '" + manifestFile + "' >/dev/null";
    return std::system(cmd.c_str()) == 0;
}

bool SetUpTree()
{
    char tmpl[] = "/tmp/zk_pak_bench_XXXXXX";
    if (!mkdtemp(tmpl))
        return false;
    g_tree.root = tmpl;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return false;
    g_tree.oldCwd = cwd;

    std::string big(kBigSize, '\0');
    uint32_t x = 12345;
    for (char& c : big) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 23);
    }
    SMakeDirs((g_tree.root + "/paks").c_str(), 0);
    SMakeDirs((g_tree.root + "/loose").c_str(), 0);
    if (!WriteText(g_tree.root + "/loose/big.bin", big))
        return false;

    std::string manifest = "{\"members\": [";
    char name[64];
    for (int i = 0; i < kMembers; ++i) {
        std::snprintf(name, sizeof name, "./data/item%05d.txt", i);
        manifest += std::string(i ? ", " : "") + "{\"name\": \"" + name + "\", \"text\": \"member " +
                    std::to_string(i) + "\"}";
        g_tree.hits.push_back(name + 2);
        std::snprintf(name, sizeof name, "data/absent%05d.txt", i);
        g_tree.misses.push_back(name);
    }
    const std::string bigFile = g_tree.root + "/loose/big.bin";
    manifest += ", {\"name\": \"./big/plain.bin\", \"file\": \"" + bigFile + "\"}";
    manifest += ", {\"name\": \"./big/ciphered.bin\", \"file\": \"" + bigFile + "\", \"encrypt\": true}";
    manifest += ", {\"name\": \"./big/scrambled.bin\", \"file\": \"" + bigFile +
                "\", \"encrypt\": true, \"scramble\": true}";
    manifest += "]}";
    if (!BuildArchive(g_tree.root + "/paks/main.spk", manifest))
        return false;
    if (!WriteText(g_tree.root + "/paklist.txt",
                   "[PakDir]\npaks\n[PakUpdateNamePerfix]\nupd\n[AutoDownload]\nver\n[AutoDownloadDir]\n\n"
                   "[Paks]\nmain.spk\n\n[Local]\n0\n"))
        return false;
    if (chdir(g_tree.root.c_str()) != 0)
        return false;
    g_tree.mgr = SCreatePakfileMgr();
    if (!g_tree.mgr->Init("./paklist.txt", 0, nullptr))
        return false;
    SSetPakfileMgr(g_tree.mgr);
    return SGetPakfileMgr()->FindInPacks(nullptr, g_tree.hits[0].c_str(), nullptr, 0) == 1;
}

void TearDownTree()
{
    SSetPakfileMgr(nullptr);
    if (g_tree.mgr)
        g_tree.mgr->Release();
    if (!g_tree.oldCwd.empty() && chdir(g_tree.oldCwd.c_str()) != 0)
        std::perror("chdir");
    if (!g_tree.root.empty())
        SDeletePath(g_tree.root.c_str());
}

void BM_FindInPacks(benchmark::State& state)
{
    SPakfileMgr* mgr = SGetPakfileMgr();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mgr->FindInPacks(nullptr, g_tree.hits[i].c_str(), nullptr, 0));
        i = (i + 7919) % g_tree.hits.size();
    }
}
BENCHMARK(BM_FindInPacks)->Unit(benchmark::kMicrosecond);

void BM_FindInPacksMiss(benchmark::State& state)
{
    SPakfileMgr* mgr = SGetPakfileMgr();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mgr->FindInPacks(nullptr, g_tree.misses[i].c_str(), nullptr, 0));
        i = (i + 7919) % g_tree.misses.size();
    }
}
BENCHMARK(BM_FindInPacksMiss)->Unit(benchmark::kMicrosecond);

// Find, open with its own handle and close: what every data file open
// costs before its first byte.
void BM_FindAndOpenMember(benchmark::State& state)
{
    SPakfileMgr* mgr = SGetPakfileMgr();
    size_t i = 0;
    for (auto _ : state) {
        SPakMemberHold hold;
        if (mgr->FindInPacks(&hold, g_tree.hits[i].c_str(), nullptr, 1))
            mgr->CloseMember(&hold);
        i = (i + 7919) % g_tree.hits.size();
    }
}
BENCHMARK(BM_FindAndOpenMember)->Unit(benchmark::kMicrosecond);

// Reads the whole file in pieces of state.range(0) bytes.
void ReadWhole(benchmark::State& state, const char* path)
{
    std::vector<char> buf(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        SPakfile f;
        if (!f.Open(path, nullptr, kPakfileRead, 1)) {
            state.SkipWithError("open failed");
            return;
        }
        const uint32_t size = f.GetSize(nullptr);
        uint32_t done = 0;
        while (done < size) {
            uint32_t want = std::min<uint32_t>(static_cast<uint32_t>(buf.size()), size - done);
            uint32_t got = 0;
            if (!f.Read(buf.data(), want, &got) || got == 0) {
                state.SkipWithError("read failed");
                return;
            }
            done += got;
        }
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBigSize));
}

void BM_ReadLoose(benchmark::State& state) { ReadWhole(state, "loose/big.bin"); }
void BM_ReadMemberPlain(benchmark::State& state) { ReadWhole(state, "big/plain.bin"); }
void BM_ReadMemberCiphered(benchmark::State& state) { ReadWhole(state, "big/ciphered.bin"); }
void BM_ReadMemberScrambled(benchmark::State& state) { ReadWhole(state, "big/scrambled.bin"); }
BENCHMARK(BM_ReadLoose)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMemberPlain)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMemberCiphered)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMemberScrambled)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!SetUpTree()) {
        std::fprintf(stderr, "could not build the pack tree\n");
        TearDownTree();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TearDownTree();
    return 0;
}
