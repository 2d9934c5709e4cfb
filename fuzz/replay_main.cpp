// Runs one fuzz harness over saved inputs, as libFuzzer does when it is given
// files instead of time: the empty input first, then every regular file of the
// named files and folders (folders walked in name order), each once.
//   zk_fuzz_replay <name> <file-or-folder>...
// A harness that finds a fault aborts (or the sanitizers stop the program);
// the input's path is printed before it runs, so the last one names it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/replay_entries.h"

namespace fs = std::filesystem;

namespace {

const SFuzzEntry* FindEntry(const char* name)
{
    for (size_t i = 0; i < kFuzzEntryCount; ++i) {
        if (std::strcmp(kFuzzEntries[i].name, name) == 0)
            return &kFuzzEntries[i];
    }
    return nullptr;
}

// The regular files below `path` (or `path` itself), sorted, so a run is the
// same on every machine.
bool CollectInputs(const fs::path& path, std::vector<fs::path>* out)
{
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        out->push_back(path);
        return true;
    }
    if (!fs::is_directory(path, ec))
        return false;
    std::vector<fs::path> found;
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec))
            found.push_back(it->path());
    }
    if (ec)
        return false;
    std::sort(found.begin(), found.end());
    out->insert(out->end(), found.begin(), found.end());
    return true;
}

bool ReadInput(const fs::path& path, std::vector<uint8_t>* data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <name> <file-or-folder>...\n", argv[0]);
        return 2;
    }
    const SFuzzEntry* entry = FindEntry(argv[1]);
    if (entry == nullptr) {
        std::fprintf(stderr, "replay: no fuzz target named '%s'\n", argv[1]);
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 2; i < argc; ++i) {
        if (!CollectInputs(argv[i], &inputs)) {
            std::fprintf(stderr, "replay: cannot read '%s'\n", argv[i]);
            return 2;
        }
    }

    // An empty input first, in a block of its own of size 0 (any read of it
    // is past the end), as libFuzzer gives it.
    std::unique_ptr<uint8_t[]> empty(new uint8_t[0]);
    entry->run(empty.get(), 0);
    std::vector<uint8_t> data;
    for (const fs::path& path : inputs) {
        if (!ReadInput(path, &data)) {
            std::fprintf(stderr, "replay: cannot read '%s'\n", path.c_str());
            return 2;
        }
        std::fprintf(stderr, "replay: %s\n", path.c_str());
        // An exact-size copy, so a read past the end meets the sanitizer's
        // red zone, as under libFuzzer.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[data.size()]);
        std::copy(data.begin(), data.end(), copy.get());
        entry->run(copy.get(), data.size());
    }
    std::printf("replay %s: %zu inputs\n", entry->name, inputs.size() + 1);
    return 0;
}
