#pragma once
// Value types of the rich-text layout engine: rectangles with the geometry
// the free-space bookkeeping needs, colours, and the UTF-16 string that every
// text inside the layout is kept in.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SLOPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const SLOPoint&) const = default;
};

struct SLORect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;

    // Edges are summed wide and cut to the 32-bit range, so huge page
    // values from markup cannot overflow.
    int32_t Right() const { return Clamp32(int64_t{x} + w); }
    int32_t Bottom() const { return Clamp32(int64_t{y} + h); }
    static int32_t Clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v)); }
    bool operator==(const SLORect&) const = default;
};

// The overlap of a and b; all four values 0 when they do not overlap (touching
// at an edge is no overlap).
SLORect LOIntersect(const SLORect& a, const SLORect& b);
// The smallest rectangle holding a and b.
SLORect LOUnion(const SLORect& a, const SLORect& b);
SLORect LOOffset(const SLORect& r, const SLOPoint& p);
// Reading order: higher rows first, then further left.
bool LOReadingBefore(const SLORect& a, const SLORect& b);
bool LOIsZero(const SLORect& r);

// a minus b, appended to `out` as up to four bands. When a and b do not
// overlap, a itself is appended and the result is false (nothing removed).
// The column variant cuts full-height bands left and right of the overlap,
// the row variant full-width bands above and below it.
bool LOSubtractColumns(const SLORect& a, const SLORect& b, std::vector<SLORect>& out);
bool LOSubtractRows(const SLORect& a, const SLORect& b, std::vector<SLORect>& out);

// One colour, components nominally 0..1.
struct SLOColor {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

// One colour per corner of the area drawn; everything the layout sets writes
// all four alike.
struct SLOColorQuad {
    SLOColor corner[4];

    static SLOColorQuad Uniform(const SLOColor& c) { return SLOColorQuad{{c, c, c, c}}; }
};

// A component as a byte: value * 255 + 0.5, cut to 0..255 (NaN gives 0), so
// no component spills into its neighbour's byte.
uint8_t LOComponentByte(float v);
// 0xAARRGGBB of a colour, each component through LOComponentByte.
uint32_t LOColorToArgb(const SLOColor& c);
// Colour from 0xAARRGGBB (withAlpha) or from 0x..RRGGBB with alpha 1.
SLOColor LOColorFromArgb(uint32_t argb, bool withAlpha);
// Equal corner by corner after conversion to bytes.
bool LOSameColour(const SLOColorQuad& a, const SLOColorQuad& b);
// Reads "r,g,b,a" as the markup's colour attribute does: four or three numbers
// are divided by 255 (alpha 1 with three), fewer are stored as read and the
// rest stay 1. Starts from opaque white. Returns how many numbers were read.
int LOParseColour(const char* text, SLOColor& out);

// A UTF-16 text, always followed by one 0 unit; its length is the number of
// units before that terminator.
class SLOWString {
public:
    SLOWString() = default;
    SLOWString(std::u16string_view s) : m_s(s) {}

    // From a NUL-terminated UTF-16 text (null gives the empty text).
    void Assign(const char16_t* text);
    void Assign(std::u16string_view text) { m_s.assign(text); }
    // From 8-bit text in the ANSI code page.
    void AssignAnsi(std::string_view text);
    // `count` copies of one unit.
    void AssignRepeated(size_t count, char16_t unit) { m_s.assign(count, unit); }
    // Inserts at a unit position; a position beyond the end changes nothing.
    void Insert(size_t pos, std::u16string_view text);
    void Append(std::u16string_view text) { m_s.append(text); }
    void Append(char16_t unit) { m_s.push_back(unit); }
    // Units first..last, both included; empty when last < first or first is at
    // or after the end; last is cut to the end.
    SLOWString Sub(size_t first, size_t last) const;
    // The unit at a position; at or after the end, the terminating 0.
    char16_t At(size_t pos) const { return pos < m_s.size() ? m_s[pos] : u'\0'; }
    size_t Length() const { return m_s.size(); }
    bool Empty() const { return m_s.empty(); }
    const char16_t* CStr() const { return m_s.c_str(); }
    std::u16string_view View() const { return m_s; }
    std::u16string& Str() { return m_s; }
    const std::u16string& Str() const { return m_s; }
    bool operator==(const SLOWString& o) const { return m_s == o.m_s; }

private:
    std::u16string m_s;
};

// Conversions between the ANSI code page and UTF-16 for the layout. Reading
// drops a byte-order mark 0xFEFF; a swapped mark 0xFFFE is dropped too and
// swaps the bytes of the units after it, up to the next 0xFEFF.
std::u16string LOAnsiToUtf16(std::string_view text);
// The byte-order mark handling of LOAnsiToUtf16 alone.
std::u16string LODropByteOrderMarks(std::u16string_view wide);
std::string LOUtf16ToAnsi(std::u16string_view text);
