#pragma once
// The value records of rich text: rectangles, colours, the UTF-16 string and
// the attribute record of one element (SLOElemInfo), which the text
// translator, the UI's Lua modules and the layout engine exchange.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SLORect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    bool operator==(const SLORect&) const = default;
};

// One colour, components nominally 0 to 1; opaque white by default.
struct SLOColor {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

// The colour of each corner of an area; every colour set is written to all
// four alike.
struct SLOColorQuad {
    SLOColor corner[4];
    void SetAll(const SLOColor& c)
    {
        for (SLOColor& k : corner)
            k = c;
    }
};

// A colour component as a byte: component * 255 + 0.5, held to 0..255 (a
// NaN gives 0), so a value outside the range never spills into its
// neighbour's byte.
uint32_t SColorByte(float component);
// 0xAARRGGBB of a colour.
uint32_t SColorToArgb(const SLOColor& c);
// Equal when every component gives the same byte.
bool SSameColorBytes(const SLOColorQuad& a, const SLOColorQuad& b);

// Reads a colour text "%f,%f,%f,%f" (red, green, blue, alpha from 0 to
// 255): four numbers read are divided by 255; three are divided and alpha
// stays 1.0; with fewer, the numbers read are stored as read and the rest
// are 1.0. Numbers are read without regard to the locale.
SLOColor SReadColorText(const char* text);

// A growable array of UTF-16 units that always ends with one 0 unit.
class SLOWString {
public:
    SLOWString();
    SLOWString(const char16_t* text);
    SLOWString(std::u16string_view text);

    SLOWString& Assign(std::u16string_view text);
    // 8-bit text in the ANSI code page. A unit 0xFEFF in the result is
    // dropped; a unit 0xFFFE is dropped and swaps the bytes of the units
    // after it until the next 0xFEFF.
    SLOWString& AssignAnsi(std::string_view text);
    SLOWString& AssignRepeated(size_t count, char16_t unit);
    // Inserts at a unit position; a position beyond the end changes nothing.
    void Insert(size_t pos, std::u16string_view text);
    void Append(std::u16string_view text);
    void Append(char16_t unit);
    // Units first..last, both included; empty when last < first or first is
    // at or after the end; last is cut to the end.
    SLOWString Sub(size_t first, size_t last) const;
    size_t Length() const { return m_units.size() - 1; }
    bool Empty() const { return Length() == 0; }
    // The unit at a position; the terminating 0 at or after the end.
    char16_t At(size_t pos) const { return pos < Length() ? m_units[pos] : 0; }
    const char16_t* CStr() const { return m_units.data(); }
    std::u16string_view View() const { return {m_units.data(), Length()}; }
    bool operator==(const SLOWString& o) const { return View() == o.View(); }

private:
    std::vector<char16_t> m_units;
};

// The kinds of game object a rich-text element can stand for (19 is the
// translator's own "power").
enum SLOGameObjType : int32_t {
    LOGOT_None = 0,
    LOGOT_Chan = 1,
    LOGOT_Countenance = 2,
    LOGOT_Group = 3,
    LOGOT_Item = 4,
    LOGOT_Map = 5,
    LOGOT_Npc = 6,
    LOGOT_Player = 7,
    LOGOT_Portrait = 8,
    LOGOT_Pos = 9,
    LOGOT_Quest = 10,
    LOGOT_Skill = 11,
    LOGOT_Social = 12,
    LOGOT_Creature = 13,
    LOGOT_Achvmnt = 14,
    LOGOT_Title = 15,
    LOGOT_Url = 16,
    LOGOT_Mount = 17,
    LOGOT_Replay = 18,
    LOGOT_Power = 19,
    LOGOT_Count = 20,
};

// The attribute part of an element: copied as one block.
struct SLOElemAttr {
    SLORect m_Rect;                 // where layout placed the element
    int32_t m_nKind = 1;            // 0 picture, 1 text, 2 end marker
    int32_t m_nVAlign = 1;          // 0 top, 1 bottom, 2 center
    char m_szFontFace[32] = {};     // NUL-terminated, at most 31 characters
    SLOColorQuad m_Color;
    SLOColorQuad m_HoverColor;
    int32_t m_bColorNotOwn = 1;     // the segment colour may still be handed down
    int32_t m_bHoverColorSet = 0;
    uint8_t m_PicData[12] = {};     // the renderer's answer for the picture
    int32_t m_nGameObjType = 0;
    int32_t m_nGameObjIds[6] = {};
    int32_t m_bShowDesc = 0;
    uint8_t m_nExtLineHeight = 0;
    int32_t m_bHasBackPic = 0;
    int32_t m_bHasForePic = 0;
    uint8_t m_ForePicData[12] = {};
    int32_t m_bUnderline = 0;
    int32_t m_nPicWidth = 0;
    int32_t m_nPicHeight = 0;
    int32_t m_bHovered = 0;
    int32_t m_bExtLineHeightNotOwn = 1;
    uint8_t m_nFontSize = 10;       // 255: not given
    SLORect m_LineRect;
    int32_t m_nGlyphType = 0;       // -1 not given
    uint32_t m_nColorNum = 0;       // the colour as a number, for the scripts
};

class SLOElemInfo : public SLOElemAttr {
public:
    SLOElemInfo() = default;

    // The state of a new element.
    void Reset();
    // The state of a new element, except that the font size is 0 (the
    // translator's scratch element).
    void ResetForReuse();
    // Copies the attribute part and the five texts.
    void CopyFrom(const SLOElemInfo& other) { *this = other; }

    void SetElemType(int32_t kind) { m_nKind = kind >= 3 ? 1 : kind; }
    int32_t GetElemType() const { return m_nKind; }
    void SetContent(const char* text);
    void SetDescription(const char* text);
    // The colour from bits 16-23, 8-15 and 0-7 of the number, alpha 1.0;
    // the number is kept as given.
    void SetColorNum(uint32_t number);
    // The colour from a text "%f,%f,%f,%f"; the number becomes its ARGB.
    void SetColor(const char* text);
    uint32_t Get16HexColor() const { return m_nColorNum; }
    void SetFontSize(int32_t size) { m_nFontSize = static_cast<uint8_t>(size); }
    uint8_t GetFontSize() const { return m_nFontSize; }
    void SetShowDes(int32_t v) { m_bShowDesc = v; }
    void SetDrawUnderLine(int32_t v) { m_bUnderline = v; }
    void SetGameObjType(int32_t type) { m_nGameObjType = type >= LOGOT_Count ? 0 : type; }
    int32_t GetGameObjType() const { return m_nGameObjType; }
    void SetGameObjIdByIdx(int32_t index, int32_t value);
    int32_t GetGameObjIdByIdx(int32_t index) const;

    SLOWString m_Text;          // the text (a picture's name)
    SLOWString m_Description;   // shown instead of the text when m_bShowDesc
    SLOWString m_BackPicSet;
    SLOWString m_BackPic;
    SLOWString m_ForePic;
};
