/*
 * A fixed-metric ILayoutRenderer for layout tests, plus a timing helper. MeasureChar, TextWidth
 * and FitChars all take widths from UnitWidth, so a width measured one unit at a time always
 * equals the width of the whole run. DrawText, DrawImage and DrawCaret append a FakeDrawCall to
 * calls in the order they happen; tests clear calls before a render and then inspect them or Count
 * them. Tests fill the pictures table before layout, and ImageSize reads from it.
 */
#pragma once
// A renderer with fixed metrics that records every drawing call: ASCII units
// are 8 pixels wide, every other unit 16, every font 16 high; pictures take
// their sizes from a table (unknown pictures 0 by 0).
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "layout/lo_renderer.h"

// One recorded drawing call; image and caret calls store flags as 0, and a caret keeps only its
// point in rc.x and rc.y, with zero size.
struct FakeDrawCall {
    std::string op;          // "text", "image" or "caret"
    std::u16string text;     // the text or the picture name
    SLORect rc;
    SLOColorQuad color;
    // alpha, c and d are copied as passed to DrawText and DrawImage; caret calls record alpha and
    // c as 0.
    float alpha = 0;
    float c = 0;
    float d = 0;
    uint32_t flags = 0;
};

class FakeLayoutRenderer : public ILayoutRenderer {
public:
    static int32_t UnitWidth(char16_t u) { return u < 0x80 ? 8 : 16; }

    void MeasureChar(SLORect& out, char16_t unit, const char*, uint8_t, int32_t) override
    {
        // Counts per-unit measuring calls so tests can see how often this path was used.
        ++measures;
        out = SLORect{0, 0, UnitWidth(unit), 16};
    }
    int32_t FontHeight(const char*, uint8_t, int32_t) override { return 16; }
    int32_t TextWidth(std::u16string_view text, const char*, uint8_t, int32_t) override
    {
        int32_t w = 0;
        for (char16_t u : text)
            w += UnitWidth(u);
        return w;
    }
    // Counts units from start until the running width would pass width; for example, ASCII text in
    // width 100 gives 12 (96 pixels), because the 13th unit makes 104. Returns 0 when start is at
    // or past the end or the first unit alone is too wide.
    size_t FitChars(std::u16string_view text, size_t start, int32_t width, const char*, uint8_t, int32_t) override
    {
        size_t n = 0;
        int32_t w = 0;
        for (size_t i = start; i < text.size(); ++i) {
            w += UnitWidth(text[i]);
            if (w > width)
                break;
            ++n;
        }
        return n;
    }
    void DrawText(std::u16string_view text, const char*, const SLORect& rc, const SLOColorQuad& color, float alpha,
                  const SLORect&, float c, uint32_t flags, int32_t, float d, uint8_t, int32_t) override
    {
        calls.push_back(FakeDrawCall{"text", std::u16string(text), rc, color, alpha, c, d, flags});
    }
    void ImageSize(SLORect& out, std::u16string_view name) override
    {
        auto it = pictures.find(std::u16string(name));
        // An unknown picture name gives an all-zero rectangle.
        out = it != pictures.end() ? it->second : SLORect{};
    }
    // Writes the same fixed byte into all 12 bytes of the record, whatever the name.
    void ImageQuery(uint8_t (&record)[12], std::u16string_view) override
    {
        for (uint8_t& b : record)
            b = 0xA5;
    }
    void DrawImage(std::u16string_view name, const SLORect& rc, const SLOColorQuad& color, float alpha, const SLORect&,
                   float c, float d) override
    {
        calls.push_back(FakeDrawCall{"image", std::u16string(name), rc, color, alpha, c, d, 0});
    }
    void DrawCaret(const SLOPoint& pt, const char*, const SLOColorQuad& color, float, const SLORect&, float d,
                   uint8_t, int32_t) override
    {
        calls.push_back(FakeDrawCall{"caret", u"", SLORect{pt.x, pt.y, 0, 0}, color, 0, 0, d, 0});
    }

    size_t Count(const std::string& op) const
    {
        size_t n = 0;
        for (const FakeDrawCall& c : calls)
            n += c.op == op ? 1 : 0;
        return n;
    }

    std::map<std::u16string, SLORect> pictures;
    std::vector<FakeDrawCall> calls;
    size_t measures = 0;
};

// Seconds a call takes, for the tests' time bounds on hostile input.
template <class F>
double Seconds(F f)
{
    // steady_clock is monotonic, so a change to the wall clock cannot distort the measured time.
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
