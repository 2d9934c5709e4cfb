#pragma once
// What the layout asks of its host for measuring and drawing. The host that
// creates a layout object supplies it; the layout relies only on the widths,
// heights and counts it returns. Texts are UTF-16 views of the element's own
// string (no length limit); faces are NUL-terminated names of at most 31
// characters; glyph type -1 means not given.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "layout/lo_types.h"

class ILayoutRenderer {
public:
    virtual ~ILayoutRenderer() = default;

    // The rectangle of one unit; its width is the unit's advance.
    virtual void MeasureChar(SLORect& out, char16_t unit, const char* face, uint8_t size, int32_t glyph) = 0;
    // The line height of the font.
    virtual int32_t FontHeight(const char* face, uint8_t size, int32_t glyph) = 0;
    // The width of the whole text.
    virtual int32_t TextWidth(std::u16string_view text, const char* face, uint8_t size, int32_t glyph) = 0;
    // How many units from `start` fit into `width`.
    virtual size_t FitChars(std::u16string_view text, size_t start, int32_t width, const char* face, uint8_t size,
                            int32_t glyph) = 0;
    virtual void DrawText(std::u16string_view text, const char* face, const SLORect& rc, const SLOColorQuad& color,
                          float alpha, const SLORect& clip, float c, uint32_t flags, int32_t underline, float d,
                          uint8_t size, int32_t glyph) = 0;
    // The rectangle whose width and height are the picture's size.
    virtual void ImageSize(SLORect& out, std::u16string_view name) = 0;
    // The picture record kept with an element.
    virtual void ImageQuery(uint8_t (&record)[12], std::u16string_view name) = 0;
    virtual void DrawImage(std::u16string_view name, const SLORect& rc, const SLOColorQuad& color, float alpha,
                           const SLORect& clip, float c, float d) = 0;
    virtual void DrawCaret(const SLOPoint& pt, const char* face, const SLOColorQuad& color, float level,
                           const SLORect& clip, float d, uint8_t size, int32_t glyph) = 0;
};
