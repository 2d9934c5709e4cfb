/*
 * Implements the rich-text value records: colours converted between float components, 0xAARRGGBB
 * numbers and comma-separated texts; the UTF-16 array SLOWString, whose last unit is always 0; and
 * the element record's resets and setters. SetColor and SetColorNum both write all four corners
 * and update m_nColorNum for the scripts. SetContent and SetDescription convert 8-bit text through
 * the ANSI code page.
 */
#include "uitext/lo_elem_info.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "uitext/code_page.h"

// ------------------------------------------------------------ colours

uint32_t SColorByte(float component)
{
    // Example: 0.5 gives 128.0, which becomes 128; 1.0 gives 255.5, held at 255; -0.1 gives -25.0,
    // held at 0.
    const float v = component * 255.0f + 0.5f;
    if (!(v > 0.0f))   // NaN too
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint32_t>(v);
}

uint32_t SColorToArgb(const SLOColor& c)
{
    return (SColorByte(c.a) << 24) | (SColorByte(c.r) << 16) | (SColorByte(c.g) << 8) | SColorByte(c.b);
}

bool SSameColorBytes(const SLOColorQuad& a, const SLOColorQuad& b)
{
    // Comparing bytes makes float differences too small to change the rounded byte count as equal.
    for (int i = 0; i < 4; ++i)
        if (SColorToArgb(a.corner[i]) != SColorToArgb(b.corner[i]))
            return false;
    return true;
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// One "%f" conversion: blanks, an optional sign, a decimal or exponent form.
bool ScanFloat(const char** p, float* out)
{
    const char* s = *p;
    while (IsSpace(*s))
        ++s;
    // from_chars accepts no leading '+', so it is stepped over; in "+-" it stays, and from_chars
    // then fails on it.
    if (*s == '+' && s[1] != '-')
        ++s;
    const char* end = s + std::strlen(s);
    float v = 0;
    const auto r = std::from_chars(s, end, v, std::chars_format::general);
    // Only invalid input or no progress counts as failure; a number too large for float leaves v
    // at 0 and is still taken.
    if (r.ec == std::errc::invalid_argument || r.ptr == s)
        return false;
    *out = v;
    *p = r.ptr;
    return true;
}

} // namespace

SLOColor SReadColorText(const char* text)
{
    float v[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int read = 0;
    const char* p = text != nullptr ? text : "";
    while (read < 4) {
        if (read > 0) {
            // The comma must follow the number directly, since blanks are skipped only before a
            // number; with "10 ,20", one number is read.
            if (*p != ',')
                break;
            ++p;
        }
        if (!ScanFloat(&p, &v[read]))
            break;
        ++read;
    }
    // Example: "255,128,0" gives 1.0, about 0.502, 0.0 and alpha 1.0; "10,20" keeps 10 and 20
    // undivided, with blue and alpha 1.0.
    if (read >= 3) {
        v[0] /= 255.0f;
        v[1] /= 255.0f;
        v[2] /= 255.0f;
        if (read == 4)
            v[3] /= 255.0f;
    }
    return SLOColor{v[0], v[1], v[2], v[3]};
}

// ------------------------------------------------------------ SLOWString

SLOWString::SLOWString()
{
    m_units.reserve(128);
    // The terminating 0 is present from the start, so Length() is always size() - 1 and never
    // underflows.
    m_units.push_back(0);
}

SLOWString::SLOWString(const char16_t* text) : SLOWString()
{
    Assign(text != nullptr ? std::u16string_view(text) : std::u16string_view());
}

SLOWString::SLOWString(std::u16string_view text) : SLOWString() { Assign(text); }

SLOWString& SLOWString::Assign(std::u16string_view text)
{
    // assign drops the old terminator, so it is pushed again.
    m_units.assign(text.begin(), text.end());
    m_units.push_back(0);
    return *this;
}

SLOWString& SLOWString::AssignAnsi(std::string_view text)
{
    const std::u16string wide = SAnsiToUtf16(text);
    m_units.clear();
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
        // Example: after a 0xFFFE, the unit 0x4100 is stored as 0x0041.
        m_units.push_back(swapped ? static_cast<char16_t>((u >> 8) | (u << 8)) : u);
    }
    m_units.push_back(0);
    return *this;
}

SLOWString& SLOWString::AssignRepeated(size_t count, char16_t unit)
{
    m_units.assign(count, unit);
    m_units.push_back(0);
    return *this;
}

void SLOWString::Insert(size_t pos, std::u16string_view text)
{
    if (pos > Length())
        return;
    // The terminator sits at index Length(), so inserting at a position up to Length() keeps it
    // last.
    m_units.insert(m_units.begin() + static_cast<std::ptrdiff_t>(pos), text.begin(), text.end());
}

void SLOWString::Append(std::u16string_view text) { Insert(Length(), text); }

// end() - 1 is the terminator, so the unit goes just before it.
void SLOWString::Append(char16_t unit) { m_units.insert(m_units.end() - 1, unit); }

SLOWString SLOWString::Sub(size_t first, size_t last) const
{
    if (first >= Length() || last < first)
        return SLOWString();
    if (last >= Length())
        last = Length() - 1;
    // Example: for "abcde", Sub(1, 9) cuts last to 4 and gives "bcde".
    return SLOWString(View().substr(first, last - first + 1));
}

// ------------------------------------------------------------ SLOElemInfo

void SLOElemInfo::Reset()
{
    // Assigning a default-built SLOElemAttr resets only the attribute block (font size back to
    // 10); the five texts are outside it and are emptied one by one.
    static_cast<SLOElemAttr&>(*this) = SLOElemAttr();
    m_Text.Assign(u"");
    m_Description.Assign(u"");
    m_BackPicSet.Assign(u"");
    m_BackPic.Assign(u"");
    m_ForePic.Assign(u"");
}

void SLOElemInfo::ResetForReuse()
{
    Reset();
    // Reset() has just set the font size to 10, so it is overwritten here.
    m_nFontSize = 0;
}

void SLOElemInfo::SetContent(const char* text) { m_Text.AssignAnsi(text != nullptr ? text : ""); }

void SLOElemInfo::SetDescription(const char* text) { m_Description.AssignAnsi(text != nullptr ? text : ""); }

void SLOElemInfo::SetColorNum(uint32_t number)
{
    SLOColor c;
    // Example: 0xFF8000 gives r 1.0, g about 0.502 and b 0; bits 24-31 are ignored, and alpha is
    // always 1.0.
    c.r = static_cast<float>((number >> 16) & 0xFF) / 255.0f;
    c.g = static_cast<float>((number >> 8) & 0xFF) / 255.0f;
    c.b = static_cast<float>(number & 0xFF) / 255.0f;
    c.a = 1.0f;
    m_Color.SetAll(c);
    m_nColorNum = number;
}

void SLOElemInfo::SetColor(const char* text)
{
    const SLOColor c = SReadColorText(text);
    m_Color.SetAll(c);
    // The number includes the alpha byte; for example, "255,0,0" gives 0xFFFF0000.
    m_nColorNum = SColorToArgb(c);
}

void SLOElemInfo::SetGameObjIdByIdx(int32_t index, int32_t value)
{
    // An index outside 0..5 is ignored, and the getter returns 0 for it.
    if (index >= 0 && index <= 5)
        m_nGameObjIds[index] = value;
}

int32_t SLOElemInfo::GetGameObjIdByIdx(int32_t index) const
{
    return index >= 0 && index <= 5 ? m_nGameObjIds[index] : 0;
}
