#include "platform/ui/ui_rich_text.h"

namespace {

// The East Asian wide and full-width ranges of the Basic Multilingual Plane.
bool IsWideUnit(char16_t u)
{
    struct Range {
        char16_t first;
        char16_t last;
    };
    static constexpr Range kWide[] = {
        {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
        {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
        {0xFFE0, 0xFFE6},
    };
    for (const Range& r : kWide)
        if (u >= r.first && u <= r.last)
            return true;
    return false;
}

} // namespace

int32_t SUiCellPainter::UnitWidth(char16_t unit, const SUiFont& font)
{
    if (unit < 0x20 || (unit >= 0xDC00 && unit <= 0xDFFF))
        return 0;
    // A character beyond the plane (its first surrogate) is taken as wide.
    if (IsWideUnit(unit) || (unit >= 0xD800 && unit <= 0xDBFF))
        return font.size;
    return (font.size + 1) / 2;
}

int32_t SUiCellPainter::LineHeight(const SUiFont& font)
{
    return font.size + font.size / 4;
}

void SUiCellPainter::PictureSize(std::u16string_view name, int32_t* width, int32_t* height)
{
    *width = 0;
    *height = 0;
}
