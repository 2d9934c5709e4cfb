#pragma once
// The records rich text is read into and laid out from: the parsed element
// (an SLOElemInfo with its attribute names), the segment and the page.
#include <cstdint>
#include <string_view>
#include <vector>

#include "uitext/lo_elem_info.h"

// Horizontal alignment of a line.
enum : int32_t { LOHA_LEFT = 0, LOHA_RIGHT = 1, LOHA_CENTER = 2 };
// How much of the page a finished segment takes from the free space.
enum : int32_t { LOFLOW_NONE = 0, LOFLOW_LEFT = 1, LOFLOW_RIGHT = 2, LOFLOW_WRAP = 3, LOFLOW_WIDTH = 4 };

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
