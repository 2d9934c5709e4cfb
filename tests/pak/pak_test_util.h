#pragma once
// Shared pieces of the pack tests.
#include <cstdint>
#include <string>

#include "pak/pakfile.h"

namespace paktest {

// Reads a whole file through a fresh pack file object (from the named pack
// only, or from wherever the search finds it); "<none>" when it does not
// open, "<no size>" or "<read failed>" when it opens but cannot be read.
inline std::string ReadAll(const char* path, const char* pakName = nullptr)
{
    SPakfile f;
    if (!f.Open(path, pakName, kPakfileRead, 1))
        return "<none>";
    const uint32_t size = f.GetSize(nullptr);
    if (size == kPakfileInvalid)
        return "<no size>";
    std::string out(size, '\0');
    uint32_t got = 0;
    if (!out.empty() && !f.Read(out.data(), static_cast<uint32_t>(out.size()), &got))
        return "<read failed>";
    out.resize(got);
    return out;
}

// ASCII letters raised: the same name as the loose-file lookup sees it.
inline std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace paktest
