#pragma once
// The records rich text is read into and laid out from: the element record
// SLOElemInfo (also what the text translator and the scripts exchange), the
// parsed element, the segment and the page.
#include <cstdint>
#include <string_view>
#include <vector>

#include "layout/lo_types.h"

// The kinds of game object a rich-text element can stand for (markup "gt").
enum SLOGameObjType : int32_t {
    LOGOT_NONE = 0,
    LOGOT_CHAN = 1,
    LOGOT_COUNTENANCE = 2,
    LOGOT_GROUP = 3,
    LOGOT_ITEM = 4,
    LOGOT_MAP = 5,
    LOGOT_NPC = 6,
    LOGOT_PLAYER = 7,
    LOGOT_PORTRAIT = 8,
    LOGOT_POS = 9,
    LOGOT_QUEST = 10,
    LOGOT_SKILL = 11,
    LOGOT_SOCIAL = 12,
    LOGOT_CREATURE = 13,
    LOGOT_ACHVMNT = 14,
    LOGOT_TITLE = 15,
    LOGOT_URL = 16,
    LOGOT_MOUNT = 17,
    LOGOT_REPLAY = 18,
};

// Element kinds.
enum : int32_t {
    LOET_PIC = 0,
    LOET_TEXT = 1,
    LOET_END = 2,  // holds the caret's place after a text that ends in a newline
};

// Vertical alignment of an element in its line, horizontal of a line.
enum : int32_t { LOVA_TOP = 0, LOVA_BOTTOM = 1, LOVA_CENTER = 2 };
enum : int32_t { LOHA_LEFT = 0, LOHA_RIGHT = 1, LOHA_CENTER = 2 };
// How much of the page a finished segment takes from the free space.
enum : int32_t { LOFLOW_NONE = 0, LOFLOW_LEFT = 1, LOFLOW_RIGHT = 2, LOFLOW_WRAP = 3, LOFLOW_WIDTH = 4 };

constexpr int kLOFaceSize = 32;      // 31 characters and a NUL
constexpr uint8_t kLOSizeUnset = 255;  // font size of an element that gave none

// The attribute part of an element: copied as one block.
struct SLOElemAttr {
    SLORect rcLayout;           // where layout placed the element
    int32_t nType = LOET_TEXT;
    int32_t nVAlign = LOVA_BOTTOM;
    char szFace[kLOFaceSize] = {};
    SLOColorQuad color;
    SLOColorQuad hoverColor;
    int32_t bColorNotOwn = 1;   // the segment colour may still be handed down
    int32_t bHoverColorSet = 0;
    uint8_t picData[12] = {};   // the renderer's picture record; stored, not read
    int32_t nGameObjType = LOGOT_NONE;
    uint32_t gameObjIds[6] = {};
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
    uint8_t nFontSize = 10;
    SLORect rcLine;             // the line that holds the element
    int32_t nGlyphType = 0;
    uint32_t nColorNum = 0;     // the colour as a number, for the scripts
};

class SLOElemInfo {
public:
    SLOElemInfo() = default;

    // Back to a new record's values, but with font size 0 (the translator's
    // scratch record).
    void ResetForReuse();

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
    void SetGameObjType(int32_t type) { attr.nGameObjType = (type >= 20 || type < 0) ? 0 : type; }
    int32_t GetGameObjType() const { return attr.nGameObjType; }
    void SetGameObjIdByIdx(int32_t index, uint32_t value);
    uint32_t GetGameObjIdByIdx(int32_t index) const;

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
    SLOWString description;  // "d"
    SLOWString bgPicSet;     // "bis"
    SLOWString bgPic;        // "bi"
    SLOWString fgPic;        // "fi"
};

// Two elements that may form one run: both texts, neither showing its
// description, same size, face, game object type and colour.
bool LOSameFormat(const SLOElemInfo& a, const SLOElemInfo& b);

// One element tag as read: no font size or glyph type until given.
class SLayoutElement : public SLOElemInfo {
public:
    SLayoutElement();
    explicit SLayoutElement(const SLOElemInfo& info) : SLOElemInfo(info) {}

    // One attribute text as the attribute pattern found it (" name=value").
    void SetAttribute(const char* text);
};

struct SLayoutSeg {
    void SetAttribute(const char* text);
    // The sum of the elements' caret lengths, end markers left out.
    size_t TextLength() const;

    SLORect rc;
    int32_t nHAlign = LOHA_LEFT;
    int32_t nFlow = LOFLOW_NONE;
    SLOColorQuad color;
    char szFace[kLOFaceSize] = {};
    uint8_t nLineExtra = 0;
    uint8_t nWe = 0;  // kept; the layout does not read it
    int32_t nWidthLimit = 0;
    int32_t nGlyphType = -1;
    uint8_t nFontSize = 10;
    std::vector<SLayoutElement> elems;
};

struct SLODocument {
    void Reset();
    void SetAttribute(const char* text);

    int32_t nWidth = 2000;
    int32_t nHeight = 10000;
    int32_t nMarginL = 0;
    int32_t nMarginR = 0;
    int32_t nMarginT = 0;
    int32_t nMarginB = 0;
    std::vector<SLayoutSeg> segs;
    int32_t bClipFullLines = 0;
};

// Splits one attribute text into name and value: leading spaces (at least
// one), the name up to '=', '|' or a space, one or more of those, the value up
// to white space. Names are cut to 255 characters, values to maxValue.
// False for an empty name or value.
bool LOSplitAttribute(const char* text, size_t maxValue, std::string_view& name, std::string_view& value);
