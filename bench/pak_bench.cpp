// The pack file object against the C library on the same bytes: opening and
// reading members and loose files, each project benchmark BM_X beside its
// baseline BM_X_Baseline. The archives are written once by
// tools/spk_writer.py into a private temp folder, which is also the working
// directory while the benchmarks run.
#include "base/file_utils.h"
#include "pak/pak_manager.h"
#include "pak/pakfile.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each index i yields three names: a member ./data/itemNNNNN.txt, its loose copy
// small/itemNNNNN.txt, and a miss data/absentNNNNN.txt that no archive holds.
constexpr int kMembers = 10000;          // small members and their loose copies
constexpr int kBulkMembers = 10000;      // 20 KB members: a 200 MB archive
// 20u << 10 is 20,480 bytes for each bulk member and each bulk loose file; ReadEvery sizes its
// buffer to this and fails any read that returns a different count.
constexpr size_t kBulkSize = 20u << 10;
// 8u << 20 is 8,388,608 bytes: the one noise file behind the three big members, and the byte count
// ReadWhole reports per iteration.
constexpr size_t kBigSize = 8u << 20;

// Shared state that SetUpTree builds and TearDownTree undoes; the benchmarks only read it. Every
// path in the vectors is relative to root, which is the working directory while the benchmarks
// run.
struct Tree {
    std::string root;
    std::string oldCwd;
    // Created in SetUpTree and installed as the process-wide manager; TearDownTree uninstalls it,
    // then releases it.
    IPakfileMgr* mgr = nullptr;
    // Stored without the leading "./" that the manifest names carry.
    std::vector<std::string> hits;        // small members
    std::vector<std::string> smallLoose;  // their loose copies
    // Names under data/ that are in no archive, for lookups that must fail.
    std::vector<std::string> misses;
    std::vector<std::string> bulkMembers;
    std::vector<std::string> bulkLoose;
};
Tree g_tree;

std::string ToolPath()
{
    // ZK_SOURCE_DIR must be a string literal supplied by the build, so that the two literals join
    // at compile time.
    return ZK_SOURCE_DIR "/tools/spk_writer.py";
}

// True only when every byte was written and the close succeeded. The file is closed even after a
// short write, and an existing file is replaced.
bool WriteBytes(const std::string& path, const char* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

bool WriteText(const std::string& path, const std::string& text)
{
    return WriteBytes(path, text.data(), text.size());
}

bool BuildArchive(const std::string& out, const std::string& manifest)
{
    // Each call overwrites the same manifest file, so archives are built one at a time.
    const std::string manifestFile = g_tree.root + "/manifest.json";
    if (!WriteText(manifestFile, manifest))
        return false;
    // Each path is wrapped in single quotes for the shell, and the tool's normal output is
    // discarded.
    const std::string cmd = "/usr/bin/python3 '" + ToolPath() + "' build '" + out + "' '" + manifestFile + "' >/dev/null";
    // Any nonzero status from the shell, whether the interpreter is missing or the build fails,
    // counts as failure.
    return std::system(cmd.c_str()) == 0;
}

// Deterministic filler: the same seed always gives the same bytes.
std::string Noise(size_t size, uint32_t seed)
{
    std::string out(size, '\0');
    uint32_t x = seed;
    for (char& c : out) {
        // A linear congruential step in 32-bit unsigned arithmetic, which wraps modulo 2^32. The
        // shift leaves 9 bits, and the cast keeps the low 8, so each byte is bits 23 to 30 of the
        // new state.
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 23);
    }
    return out;
}

bool SetUpTree()
{
    // mkdtemp replaces the six X characters in place, so tmpl then holds the name of the folder it
    // created.
    char tmpl[] = "/tmp/zk_pak_bench_XXXXXX";
    if (!mkdtemp(tmpl))
        return false;
    g_tree.root = tmpl;
    char cwd[4096];
    // The starting folder is saved so that TearDownTree can return to it before deleting the tree.
    if (!getcwd(cwd, sizeof cwd))
        return false;
    g_tree.oldCwd = cwd;

    for (const char* dir : {"/paks", "/loose", "/small", "/bulk"})
        SMakeDirs((g_tree.root + dir).c_str(), 0);
    if (!WriteText(g_tree.root + "/loose/big.bin", Noise(kBigSize, 12345)))
        return false;

    // The manifest is JSON built by hand. The names and texts contain no quotes or backslashes, so
    // nothing needs escaping.
    std::string manifest = "{\"members\": [";
    char name[64];
    for (int i = 0; i < kMembers; ++i) {
        std::snprintf(name, sizeof name, "./data/item%05d.txt", i);
        const std::string text = "member " + std::to_string(i);
        // The separator is left out before the first entry. For example, i=0 adds {"name":
        // "./data/item00000.txt", "text": "member 0"}, and i=1 begins with ", ".
        manifest += std::string(i ? ", " : "") + "{\"name\": \"" + name + "\", \"text\": \"" + text + "\"}";
        // name + 2 drops the "./", giving data/item00000.txt for i=0, which is the form the
        // lookups use.
        g_tree.hits.push_back(name + 2);
        std::snprintf(name, sizeof name, "small/item%05d.txt", i);
        if (!WriteText(g_tree.root + "/" + name, text))
            return false;
        g_tree.smallLoose.push_back(name);
        std::snprintf(name, sizeof name, "data/absent%05d.txt", i);
        g_tree.misses.push_back(name);
    }
    const std::string bigFile = g_tree.root + "/loose/big.bin";
    manifest += ", {\"name\": \"./big/plain.bin\", \"file\": \"" + bigFile + "\"}";
    // All three big members come from the one noise file: stored as is, with encrypt set, and with
    // both encrypt and scramble set. The read benchmarks therefore compare member kinds on
    // identical bytes.
    manifest += ", {\"name\": \"./big/ciphered.bin\", \"file\": \"" + bigFile + "\", \"encrypt\": true}";
    manifest += ", {\"name\": \"./big/scrambled.bin\", \"file\": \"" + bigFile +
                "\", \"encrypt\": true, \"scramble\": true}";
    manifest += "]}";
    if (!BuildArchive(g_tree.root + "/paks/main.spk", manifest))
        return false;

    // The bulk archive: 10,000 members of 20 KB, each also a loose file in
    // one folder (which no archive shadows).
    manifest = "{\"members\": [";
    for (int i = 0; i < kBulkMembers; ++i) {
        std::snprintf(name, sizeof name, "bulk/f%05d.bin", i);
        const std::string loose = g_tree.root + "/" + name;
        if (!WriteText(loose, Noise(kBulkSize, static_cast<uint32_t>(i) + 1)))
            return false;
        g_tree.bulkLoose.push_back(name);
        std::snprintf(name, sizeof name, "packed/f%05d.bin", i);
        g_tree.bulkMembers.push_back(name);
        // Bulk members live under packed/ and their sources under bulk/, so opening a bulk/ name
        // reaches the loose file and not a member.
        manifest += std::string(i ? ", " : "") + "{\"name\": \"./" + name + "\", \"file\": \"" + loose + "\"}";
    }
    manifest += "]}";
    if (!BuildArchive(g_tree.root + "/paks/bulk.spk", manifest))
        return false;

    // The list names paks as the archive folder and main.spk and bulk.spk as the archives. Init
    // reads it relative to the working directory set just below.
    if (!WriteText(g_tree.root + "/paklist.txt",
                   "[PakDir]\npaks\n[PakUpdateNamePerfix]\nupd\n[AutoDownload]\nver\n[AutoDownloadDir]\n\n"
                   "[Paks]\nmain.spk\nbulk.spk\n\n[Local]\n0\n"))
        return false;
    // root must be the working directory before Init, because the list and the archive folder are
    // both given as relative paths.
    if (chdir(g_tree.root.c_str()) != 0)
        return false;
    g_tree.mgr = SCreatePakfileMgr();
    if (!g_tree.mgr->Init("./paklist.txt", 0, nullptr))
        return false;
    SSetPakfileMgr(g_tree.mgr);
    // Setup succeeds only if FindInPacks returns 1 for a name from each archive.
    return SGetPakfileMgr()->FindInPacks(nullptr, g_tree.hits[0].c_str(), nullptr, 0) == 1 &&
           SGetPakfileMgr()->FindInPacks(nullptr, g_tree.bulkMembers[0].c_str(), nullptr, 0) == 1;
}

void TearDownTree()
{
    // The manager is uninstalled before it is released, so no global pointer is left to a released
    // object. mgr is still null if setup failed before creating it.
    SSetPakfileMgr(nullptr);
    if (g_tree.mgr)
        g_tree.mgr->Release();
    // Returning to the starting folder first means the tree is never deleted while it is the
    // working directory.
    if (!g_tree.oldCwd.empty() && chdir(g_tree.oldCwd.c_str()) != 0)
        std::perror("chdir");
    // This runs after a partial setup too and removes whatever was built; root is empty only if
    // mkdtemp failed.
    if (!g_tree.root.empty())
        SDeletePath(g_tree.root.c_str());
}

// Opens `path` through the pack file object and reads it whole into `buf`;
// the bytes read, or -1.
int64_t PakfileReadAll(const char* path, std::vector<char>& buf)
{
    SPakfile f;
    if (!f.Open(path, nullptr, kPakfileRead, 1))
        return -1;
    const uint32_t size = f.GetSize(nullptr);
    if (size == kPakfileInvalid)
        return -1;
    // The buffer only grows, so a caller's larger buffer is kept and reused across calls.
    if (buf.size() < size)
        buf.resize(size);
    uint32_t got = 0;
    // A zero-size file returns 0 without calling Read; otherwise a short read counts as failure.
    if (size && (!f.Read(buf.data(), size, &got) || got != size))
        return -1;
    return size;
}

// The same with the C library: one fopen and one fread of the whole buffer.
int64_t StdioReadAll(const char* path, std::vector<char>& buf)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return -1;
    // Reads at most buf.size() bytes and returns what came. A file longer than the buffer is cut
    // short, and an empty file returns 0.
    const size_t got = std::fread(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    return static_cast<int64_t>(got);
}

void BM_FindInPacks(benchmark::State& state)
{
    SPakfileMgr* mgr = SGetPakfileMgr();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mgr->FindInPacks(nullptr, g_tree.hits[i].c_str(), nullptr, 0));
        // 7919 and 10,000 share no factor, so the index visits all 10,000 names before repeating,
        // in a scattered order: 0, 7919, 5838, 3757, ...
        i = (i + 7919) % g_tree.hits.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindInPacks)->Unit(benchmark::kMicrosecond);

void BM_FindInPacksMiss(benchmark::State& state)
{
    SPakfileMgr* mgr = SGetPakfileMgr();
    size_t i = 0;
    for (auto _ : state) {
        // The same stride over names no archive holds, which times a lookup that fails.
        benchmark::DoNotOptimize(mgr->FindInPacks(nullptr, g_tree.misses[i].c_str(), nullptr, 0));
        i = (i + 7919) % g_tree.misses.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindInPacksMiss)->Unit(benchmark::kMicrosecond);

// Open and read a small member (a few bytes), against fopen and fread of a
// loose file of the same bytes.
void BM_OpenReadSmallMember(benchmark::State& state)
{
    // 64 bytes covers every text "member N"; the longest, "member 9999", is 11 bytes.
    std::vector<char> buf(64);
    size_t i = 0;
    for (auto _ : state) {
        // Zero also counts as failure, since every member text is non-empty.
        if (PakfileReadAll(g_tree.hits[i].c_str(), buf) <= 0) {
            state.SkipWithError("member read failed");
            return;
        }
        i = (i + 7919) % g_tree.hits.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenReadSmallMember)->Unit(benchmark::kMicrosecond);

void BM_OpenReadSmallMember_Baseline(benchmark::State& state)
{
    std::vector<char> buf(64);
    size_t i = 0;
    for (auto _ : state) {
        // The loose copy holds the same text as the member with the same index.
        if (StdioReadAll(g_tree.smallLoose[i].c_str(), buf) <= 0) {
            state.SkipWithError("loose read failed");
            return;
        }
        i = (i + 7919) % g_tree.smallLoose.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenReadSmallMember_Baseline)->Unit(benchmark::kMicrosecond);

// Every member of the 200 MB archive, in order, against the same loose files.
void ReadEvery(benchmark::State& state, const std::vector<std::string>& paths,
               int64_t (*readAll)(const char*, std::vector<char>&))
{
    // One 20 KB buffer serves every file. PakfileReadAll never needs to grow it, and StdioReadAll
    // reads exactly kBulkSize from each file.
    std::vector<char> buf(kBulkSize);
    for (auto _ : state) {
        for (const std::string& p : paths) {
            // Any count other than 20,480 stops the benchmark, so a truncated member or loose file
            // is caught.
            if (readAll(p.c_str(), buf) != static_cast<int64_t>(kBulkSize)) {
                state.SkipWithError("read failed");
                return;
            }
        }
    }
    // Per iteration this is 10,000 files of 20,480 bytes each, 204,800,000 bytes in all.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(paths.size() * kBulkSize));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
}

void BM_ReadAllMembers(benchmark::State& state) { ReadEvery(state, g_tree.bulkMembers, PakfileReadAll); }
void BM_ReadAllMembers_Baseline(benchmark::State& state) { ReadEvery(state, g_tree.bulkLoose, StdioReadAll); }
BENCHMARK(BM_ReadAllMembers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllMembers_Baseline)->Unit(benchmark::kMillisecond);

// Opens (and closes) every file of a loose folder of 10,000 files in turn
// through the pack file object, with the pack manager in place: what each
// loose data file costs when it is not in an archive.
void BM_OpenLooseFolder(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state) {
        SPakfile f;
        // Only the open, and the close when f leaves scope, are timed; nothing is read.
        if (!f.Open(g_tree.bulkLoose[i].c_str(), nullptr, kPakfileRead, 1)) {
            state.SkipWithError("open failed");
            return;
        }
        // Wraps to 0 after the last of the 10,000 files, without a division.
        i = i + 1 == g_tree.bulkLoose.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenLooseFolder)->Unit(benchmark::kMicrosecond);

void BM_OpenLooseFolder_Baseline(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state) {
        FILE* f = std::fopen(g_tree.bulkLoose[i].c_str(), "rb");
        if (!f) {
            state.SkipWithError("open failed");
            return;
        }
        std::fclose(f);
        i = i + 1 == g_tree.bulkLoose.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenLooseFolder_Baseline)->Unit(benchmark::kMicrosecond);

// Reads the whole 8 MB file in pieces of state.range(0) bytes.
void ReadWhole(benchmark::State& state, const char* path)
{
    // The piece size comes from the Arg. With 4096, the 8,388,608 bytes take 2,048 reads; with
    // 65536, they take 128.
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
            // A read that returns no bytes counts as failure; otherwise a stalled file would loop
            // forever.
            if (!f.Read(buf.data(), want, &got) || got == 0) {
                state.SkipWithError("read failed");
                return;
            }
            done += got;
        }
        benchmark::DoNotOptimize(buf.data());
    }
    // Counts the fixed kBigSize per iteration, not the size GetSize reported.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBigSize));
}

// Each kind of member against the loose file of the same bytes.
void BM_ReadMemberPlain(benchmark::State& state) { ReadWhole(state, "big/plain.bin"); }
// Each baseline opens the same loose file through SPakfile and ReadWhole, so it differs from its
// member benchmark only in where the bytes come from.
void BM_ReadMemberPlain_Baseline(benchmark::State& state) { ReadWhole(state, "loose/big.bin"); }
void BM_ReadMemberCiphered(benchmark::State& state) { ReadWhole(state, "big/ciphered.bin"); }
void BM_ReadMemberCiphered_Baseline(benchmark::State& state) { ReadWhole(state, "loose/big.bin"); }
void BM_ReadMemberScrambled(benchmark::State& state) { ReadWhole(state, "big/scrambled.bin"); }
void BM_ReadMemberScrambled_Baseline(benchmark::State& state) { ReadWhole(state, "loose/big.bin"); }
// Each benchmark runs twice, once with 4 KB pieces and once with 64 KB pieces.
BENCHMARK(BM_ReadMemberPlain)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMemberPlain_Baseline)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMemberCiphered)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMemberCiphered_Baseline)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMemberScrambled)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMemberScrambled_Baseline)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

// The benchmarks run inside the temp tree, so a relative output file named
// on the command line is made absolute against the folder we started in.
std::vector<std::string> AbsoluteOutputArgs(int argc, char** argv)
{
    // sizeof kOut - 1 is 16, the length of the prefix without its terminating null.
    static const char kOut[] = "--benchmark_out=";
    std::vector<std::string> args(argv, argv + argc);
    char cwd[4096];
    // If the folder cannot be read, the arguments are passed on unchanged.
    if (!getcwd(cwd, sizeof cwd))
        return args;
    for (std::string& a : args) {
        // Only a non-empty relative value is rewritten. In /home/u, --benchmark_out=r.json becomes
        // --benchmark_out=/home/u/r.json; an absolute path or an empty value is left alone.
        if (a.compare(0, sizeof kOut - 1, kOut) == 0 && a.size() > sizeof kOut - 1 && a[sizeof kOut - 1] != '/')
            a = kOut + std::string(cwd) + "/" + a.substr(sizeof kOut - 1);
    }
    return args;
}

} // namespace

int main(int argc, char** argv)
{
    // This must run before SetUpTree changes the working directory, so that relative outputs
    // resolve against the starting folder.
    std::vector<std::string> args = AbsoluteOutputArgs(argc, argv);
    std::vector<char*> argp;
    // argp points into the strings of args, which must outlive the library's use of them. The
    // trailing null ends the array, as it ends argv.
    for (std::string& a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    int n = argc;
    // Initialize removes the flags it recognizes and updates n; any other argument besides the
    // program name is reported and ends the run.
    benchmark::Initialize(&n, argp.data());
    if (benchmark::ReportUnrecognizedArguments(n, argp.data()))
        return 1;
    if (!SetUpTree()) {
        std::fprintf(stderr, "could not build the pack tree\n");
        // Removes whatever part of the tree was built before the failure.
        TearDownTree();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Teardown runs after Shutdown, so every benchmark has finished with the manager and the tree.
    TearDownTree();
    return 0;
}
