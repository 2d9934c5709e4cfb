// Compiles the part of the input before the first newline as a small
// pattern and matches it against the rest, case-sensitive and not.
//
// The engine backtracks without a step limit: alternatives and quantifiers
// under a repeat take time exponential in the text ("(a|a)+x" against 24
// "a"s runs for seconds). Such inputs say nothing about memory safety and
// would only stall the run, so the text is kept short and the pattern may
// hold only a few quantifiers and alternatives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/tiny_regexp.h"

namespace {

constexpr size_t kMaxPattern = 48;
constexpr size_t kMaxText = 12;
constexpr long kMaxChoices = 5;

long CountChoices(const std::string& pattern)
{
    return std::count_if(pattern.begin(), pattern.end(),
                         [](char c) { return c == '*' || c == '+' || c == '?' || c == '|'; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* p = reinterpret_cast<const char*>(data);
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', size));
    if (!nl)
        return 0;
    std::string pattern(p, nl);
    std::string text(nl + 1, p + size);
    pattern.resize(std::strlen(pattern.c_str()));
    text.resize(std::strlen(text.c_str()));
    if (pattern.size() > kMaxPattern || text.size() > kMaxText || CountChoices(pattern) > kMaxChoices)
        return 0;
    // Exact-size heap copies with their terminators, so that reading past
    // either hits a redzone (short strings would sit inside the object).
    std::vector<char> patBuf(pattern.c_str(), pattern.c_str() + pattern.size() + 1);
    std::vector<char> textBuf(text.c_str(), text.c_str() + text.size() + 1);
    const char* pat = patBuf.data();
    const char* txt = textBuf.data();

    STinyRegexpImp imp(pat);
    if (imp.IsCompiled()) {
        imp.Search(txt);
        if (imp.ProgramSize() == 0 || imp.Program() == nullptr)
            std::abort();
    }
    for (bool caseSensitive : {true, false}) {
        ITinyRegexp* re = SCreateTinyRegexp(pat, caseSensitive);
        if (!re)
            continue;
        const bool hit = re->Match(txt);
        // A compiled pattern gives the same answer every time.
        if (re->Match(txt) != hit)
            std::abort();
        if (caseSensitive && imp.IsCompiled() && hit != imp.Search(txt))
            std::abort();
        re->Release();
    }
    return 0;
}
