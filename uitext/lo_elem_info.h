#pragma once
// The element record of rich text (SLOElemInfo): what the text translator,
// the UI's Lua modules and the layout engine exchange for one element.
#include <cstddef>
#include <cstdint>

#include "uitext/lo_types.h"

// The kinds of game object a rich-text element can stand for (markup "gt";
// 19 is the translator's own "power", which has no markup keyword).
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

// Element kinds.
enum : int32_t {
    LOET_PIC = 0,
    LOET_TEXT = 1,
    LOET_END = 2,  // holds the caret's place after a text that ends in a newline
};

// Vertical alignment of an element in its line.
enum : int32_t { LOVA_TOP = 0, LOVA_BOTTOM = 1, LOVA_CENTER = 2 };

constexpr int kLOFaceSize = 32;        // 31 characters and a NUL
constexpr uint8_t kLOSizeUnset = 255;  // font size of an element that gave none

// The attribute part of an element: copied as one block.
struct SLOElemAttr {
    SLORect rcLayout;           // where layout placed the element
    int32_t nType = LOET_TEXT;  // 0 picture, 1 text, 2 end marker
    int32_t nVAlign = LOVA_BOTTOM;
    char szFace[kLOFaceSize] = {};  // NUL-terminated, at most 31 characters
    SLOColorQuad color;
    SLOColorQuad hoverColor;
    int32_t bColorNotOwn = 1;   // the segment colour may still be handed down
    int32_t bHoverColorSet = 0;
    uint8_t picData[12] = {};   // the renderer's picture record; stored, not read
    int32_t nGameObjType = LOGOT_None;
    // Signed as the translator reads them; a formatter writes them unsigned.
    int32_t gameObjIds[6] = {};
    int32_t bShowDes = 0;
    uint8_t nLineExtra = 0;
    int32_t bHasBgPic = 0;
    int32_t bHasFgPic = 0;
    uint8_t fgPicData[12] = {};
    int32_t bUnderline = 0;
    int32_t nPicW = 0;
    int32_t nPicH = 0;
    int32_t bHovered = 0;
    int32_t bLineExtraNotOwn = 1;
    uint8_t nFontSize = 10;     // kLOSizeUnset: not given
    SLORect rcLine;             // the line that holds the element
    int32_t nGlyphType = 0;     // -1 not given
    uint32_t nColorNum = 0;     // the colour as a number, for the scripts
};

class SLOElemInfo {
public:
    SLOElemInfo() = default;

    // The state of a new element.
    void Reset() { *this = SLOElemInfo{}; }
    // Back to a new record's values, but with font size 0 (the translator's
    // scratch record).
    void ResetForReuse();
    // Copies the attribute part and the five texts.
    void CopyFrom(const SLOElemInfo& other) { *this = other; }

    void SetElemType(int32_t type);  // 3 or more is stored as text
    int32_t GetElemType() const { return attr.nType; }
    void SetContent(const char* text);      // ANSI code page
    void SetDescription(const char* text);  // ANSI code page
    // Red in bits 16-23, green 8-15, blue 0-7; alpha 1. The number is kept as given.
    void SetColorNum(uint32_t rgb);
    // "r,g,b,a" as the markup reads it; the number becomes its ARGB value.
    void SetColor(const char* text);
    uint32_t Get16HexColor() const { return attr.nColorNum; }
    void SetFontSize(int32_t size) { attr.nFontSize = static_cast<uint8_t>(size); }
    int32_t GetFontSize() const { return attr.nFontSize; }
    void SetShowDes(int32_t v) { attr.bShowDes = v; }
    void SetDrawUnderLine(int32_t v) { attr.bUnderline = v; }
    void SetGameObjType(int32_t type) { attr.nGameObjType = (type >= LOGOT_Count || type < 0) ? 0 : type; }
    int32_t GetGameObjType() const { return attr.nGameObjType; }
    void SetGameObjIdByIdx(int32_t index, int32_t value);
    int32_t GetGameObjIdByIdx(int32_t index) const;

    // Caret units: 1 for a picture or an element that shows its description,
    // else the units of its text.
    size_t CaretLength() const;
    // The description of an element that shows it (when not empty), else the text.
    const SLOWString& ShownText() const;
    // "set:" + set + " image:" + picture.
    SLOWString BgPicName() const;
    // The colour, and the hover colour unless that was given on its own.
    void SetColour(const SLOColorQuad& c);
    bool IsText() const { return attr.nType == LOET_TEXT; }
    bool IsEndMarker() const { return attr.nType == LOET_END; }
    bool IsPicture() const { return attr.nType == LOET_PIC; }

    SLOElemAttr attr;
    SLOWString text;         // for a picture, its name
    SLOWString description;  // "d": shown instead of the text when bShowDes
    SLOWString bgPicSet;     // "bis"
    SLOWString bgPic;        // "bi"
    SLOWString fgPic;        // "fi"
};

// Two elements that may form one run: both texts, neither showing its
// description, same size, face, game object type and colour.
bool LOSameFormat(const SLOElemInfo& a, const SLOElemInfo& b);
