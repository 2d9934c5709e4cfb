/*
 * Converts text between the ANSI code page and UTF-16, and removes byte order marks from every
 * wide result.
 */
#include "layout/lo_types.h"

#include "uitext/code_page.h"

std::u16string LOAnsiToUtf16(std::string_view text)
{
    return LODropByteOrderMarks(SAnsiToUtf16(text));
}

// A 0xFEFF mark turns byte swapping off and a 0xFFFE mark turns it on. Both marks are dropped, and
// each unit after 0xFFFE is byte-swapped, so 0xFFFE followed by 0x4100 gives 0x0041.
std::u16string LODropByteOrderMarks(std::u16string_view wide)
{
    std::u16string out;
    out.reserve(wide.size());
    bool swapped = false;
    for (char16_t u : wide) {
        if (u == 0xFEFF) {
            swapped = false;
            continue;
        }
        if (u == 0xFFFE) {
            swapped = true;
            continue;
        }
        out.push_back(swapped ? static_cast<char16_t>((u >> 8) | (u << 8)) : u);
    }
    return out;
}

std::string LOUtf16ToAnsi(std::u16string_view text)
{
    return SUtf16ToAnsi(text);
}
