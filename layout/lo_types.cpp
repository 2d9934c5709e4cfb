/*
 * Implements the layout's value types: rectangle geometry whose edges go through 64-bit sums
 * clamped to 32 bits, subtraction of one rectangle from another as bands, conversions between
 * float colours and 0xAARRGGBB bytes, the markup colour reader and the UTF-16 string's edits.
 * Colour comparison goes through the same byte conversion as packing, so colours that round to the
 * same bytes count as equal.
 */
#include "layout/lo_types.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>


SLORect LOIntersect(const SLORect& a, const SLORect& b)
{
    // The comparisons are strict, so rectangles that only share an edge do not overlap. Example: a
    // {0,0,10,10} with b {5,5,10,10} gives {5,5,5,5}, while b {10,0,5,5} gives the all-zero
    // rectangle.
    if (a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom()) {
        const int32_t x = std::max(a.x, b.x);
        const int32_t y = std::max(a.y, b.y);
        return SLORect{x, y, std::min(a.Right(), b.Right()) - x, std::min(a.Bottom(), b.Bottom()) - y};
    }
    return SLORect{};
}

SLORect LOUnion(const SLORect& a, const SLORect& b)
{
    // Empty rectangles get no special case: a zero rectangle still pulls the union to the origin,
    // so {0,0,0,0} with {5,5,2,2} gives {0,0,7,7}.
    const int32_t x = std::min(a.x, b.x);
    const int32_t y = std::min(a.y, b.y);
    return SLORect{x, y, std::max(a.Right(), b.Right()) - x, std::max(a.Bottom(), b.Bottom()) - y};
}

SLORect LOOffset(const SLORect& r, const SLOPoint& p)
{
    return SLORect{r.x + p.x, r.y + p.y, r.w, r.h};
}

bool LOReadingBefore(const SLORect& a, const SLORect& b)
{
    return a.y < b.y || (a.y == b.y && a.x < b.x);
}

bool LOIsZero(const SLORect& r)
{
    return r.x == 0 && r.y == 0 && r.w == 0 && r.h == 0;
}

namespace {

// a minus b as up to four bands around their overlap q: in columns the side
// bands take a's full height, in rows the top and bottom bands a's full width.
bool SubtractBands(const SLORect& a, const SLORect& b, bool rows, std::vector<SLORect>& out)
{
    const SLORect q = LOIntersect(a, b);
    // A real overlap has positive width and height, so here an all-zero result from LOIntersect
    // can only mean no overlap.
    if (LOIsZero(q)) {
        out.push_back(a);
        return false;
    }
    // Example: a {0,0,10,10} minus b {3,3,4,4}. Columns give {3,0,4,3}, {0,0,3,10}, {7,0,3,10} and
    // {3,7,4,3}; rows give {0,0,10,3}, {0,3,3,4}, {7,3,3,4} and {0,7,10,3}. In both cases the
    // bands do not overlap one another.
    const SLORect across = rows ? SLORect{a.x, 0, a.w, 0} : SLORect{q.x, 0, q.w, 0};
    const SLORect side = rows ? SLORect{0, q.y, 0, q.h} : SLORect{0, a.y, 0, a.h};
    if (a.y < q.y)
        out.push_back({across.x, a.y, across.w, q.y - a.y});
    if (a.x < q.x)
        out.push_back({a.x, side.y, q.x - a.x, side.h});
    if (q.Right() < a.Right())
        out.push_back({q.Right(), side.y, a.Right() - q.Right(), side.h});
    if (q.Bottom() < a.Bottom())
        out.push_back({across.x, q.Bottom(), across.w, a.Bottom() - q.Bottom()});
    return true;
}

}  // namespace

bool LOSubtractColumns(const SLORect& a, const SLORect& b, std::vector<SLORect>& out)
{
    return SubtractBands(a, b, false, out);
}

bool LOSubtractRows(const SLORect& a, const SLORect& b, std::vector<SLORect>& out)
{
    return SubtractBands(a, b, true, out);
}

uint8_t LOComponentByte(float v)
{
    const float scaled = v * 255.0f + 0.5f;
    // Negative values fail this test, and so does NaN, since every comparison with it is false.
    // Example: 0.5 scales to 128.0 and gives 128, while 1.0 scales to 255.5 and is cut to 255.
    if (!(scaled >= 0.0f))  // NaN too
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<uint8_t>(scaled);
}

uint32_t LOColorToArgb(const SLOColor& c)
{
    return (uint32_t{LOComponentByte(c.a)} << 24) | (uint32_t{LOComponentByte(c.r)} << 16) |
           (uint32_t{LOComponentByte(c.g)} << 8) | uint32_t{LOComponentByte(c.b)};
}

SLOColor LOColorFromArgb(uint32_t argb, bool withAlpha)
{
    SLOColor c;
    c.r = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    c.g = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    c.b = static_cast<float>(argb & 0xFF) / 255.0f;
    // The shift alone isolates alpha because the value is 32-bit unsigned.
    c.a = withAlpha ? static_cast<float>(argb >> 24) / 255.0f : 1.0f;
    return c;
}

bool LOSameColour(const SLOColorQuad& a, const SLOColorQuad& b)
{
    for (int i = 0; i < 4; ++i) {
        if (LOColorToArgb(a.corner[i]) != LOColorToArgb(b.corner[i]))
            return false;
    }
    return true;
}

int LOParseColour(const char* text, SLOColor& out)
{
    // "%f,%f,%f,%f": each number may follow blanks, the commas must follow the
    // numbers directly; reading stops at the first thing that does not fit.
    float v[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int n = 0;
    const char* p = text;
    while (p != nullptr && n < 4) {
        char* end = nullptr;
        const float f = std::strtof(p, &end);
        if (end == p)
            break;
        v[n++] = f;
        if (*end != ',')
            break;
        p = end + 1;
    }
    // Example: "255,0,0" reads three numbers and gives {1,0,0,1}; "128,64" reads two and gives
    // {128,64,1,1}; a null text reads none and leaves opaque white.
    if (n == 4) {
        for (float& f : v)
            f /= 255.0f;
    } else if (n == 3) {
        for (int i = 0; i < 3; ++i)
            v[i] /= 255.0f;
    }
    out = SLOColor{v[0], v[1], v[2], v[3]};
    return n;
}

void SLOWString::Assign(const char16_t* text)
{
    if (text == nullptr) {
        m_s.clear();
        return;
    }
    m_s.assign(text);
}

void SLOWString::AssignAnsi(std::string_view text)
{
    m_s = LOAnsiToUtf16(text);
}

void SLOWString::Insert(size_t pos, std::u16string_view text)
{
    // A position equal to the length appends.
    if (pos > m_s.size())
        return;
    m_s.insert(pos, text);
}

SLOWString SLOWString::Sub(size_t first, size_t last) const
{
    if (last < first || first >= m_s.size())
        return SLOWString{};
    // Example: "hello" with Sub(1, 100) cuts last to 4 and gives "ello".
    last = std::min(last, m_s.size() - 1);
    return SLOWString{std::u16string_view(m_s).substr(first, last - first + 1)};
}
