#pragma once
// Helpers shared by the fuzz targets: files on disk, worlds kept for the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

// The leak checker is linked only into an AddressSanitizer build (the
// fuzz build and the test build); an optimised or ThreadSanitizer build
// replays the seeds without it, and pausing it there is nothing to do.
#if defined(__SANITIZE_ADDRESS__)
#define ZK_FUZZ_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZK_FUZZ_LEAK_CHECKER 1
#endif
#endif
#ifdef ZK_FUZZ_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace zkfuzz {

// While it lives, what is allocated is not reported as leaked at exit.
class LeakCheckPause {
public:
#ifdef ZK_FUZZ_LEAK_CHECKER
    LeakCheckPause() { __lsan_disable(); }
    ~LeakCheckPause() { __lsan_enable(); }
#else
    LeakCheckPause() = default;
#endif
    LeakCheckPause(const LeakCheckPause&) = delete;
    LeakCheckPause& operator=(const LeakCheckPause&) = delete;
};

// A private folder (mkdtemp, mode 0700) for the whole run, removed at exit.
inline const std::string& RunDir()
{
    // Never freed: the exit handler below still needs it.
    static const std::string* dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        auto* pattern = new std::string(std::string(tmp && *tmp ? tmp : "/tmp") + "/zk-fuzz-XXXXXX");
        if (!::mkdtemp(pattern->data()))
            std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(RunDir(), ec);
        });
        return pattern;
    }();
    return *dir;
}

// Replaces the file's content with the input; aborts when that fails, as
// the target would otherwise test nothing.
inline void WriteWholeFile(const std::string& path, const uint8_t* data, size_t size)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        std::abort();
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

// A world made once for the run and kept. The objects it puts in the logic
// pools live in the pools' own pages, which go back without their
// destructors, so what those objects allocate while the world is built is
// not reported as leaked at exit; what an input leaks still is.
template <class World, class... Args>
World* KeptWorld(Args&&... args)
{
    LeakCheckPause keep;
    return new World(std::forward<Args>(args)...);
}

} // namespace zkfuzz
