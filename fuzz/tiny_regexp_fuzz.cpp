// Compiles the part of the input before the first newline as a small
// pattern and matches it against the rest, case-sensitive and not. Both
// parts are bounded: the engine backtracks, and long texts under nested
// quantifiers take time that says nothing about memory safety.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/tiny_regexp.h"

namespace {

constexpr size_t kMaxPattern = 64;
constexpr size_t kMaxText = 128;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* p = reinterpret_cast<const char*>(data);
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', size));
    if (!nl)
        return 0;
    // NUL-terminated heap copies of exactly the bytes up to the first NUL.
    std::string pattern(p, nl);
    std::string text(nl + 1, p + size);
    pattern.resize(std::strlen(pattern.c_str()));
    text.resize(std::strlen(text.c_str()));
    if (pattern.size() > kMaxPattern || text.size() > kMaxText)
        return 0;

    STinyRegexpImp imp(pattern.c_str());
    if (imp.IsCompiled()) {
        imp.Search(text.c_str());
        if (imp.ProgramSize() == 0 || imp.Program() == nullptr)
            std::abort();
    }
    for (bool caseSensitive : {true, false}) {
        ITinyRegexp* re = SCreateTinyRegexp(pattern.c_str(), caseSensitive);
        if (!re)
            continue;
        const bool hit = re->Match(text.c_str());
        // A compiled pattern gives the same answer every time.
        if (re->Match(text.c_str()) != hit)
            std::abort();
        if (caseSensitive && imp.IsCompiled() && hit != imp.Search(text.c_str()))
            std::abort();
        re->Release();
    }
    return 0;
}
