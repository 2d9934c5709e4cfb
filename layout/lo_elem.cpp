/*
 * Reads markup attribute texts into element, segment and document records, and gives the element
 * record its setters and queries. Each SetAttribute first has LOSplitAttribute cut the text into
 * name and value views, then matches the name. Elements use the kElemHandlers table; segments and
 * documents use chains of comparisons. A value that is not a number leaves most numeric fields
 * unchanged, but element font size falls back to 10 and document width to 0.
 */
#include "layout/lo_elem.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A decimal integer at the start of the value (after blanks, with a sign), cut
// to the 32-bit range. False when the value does not start with a number.
bool ReadInt(std::string_view value, int64_t& out)
{
    // strtoll needs a NUL-terminated string, which a string_view does not promise. Blanks and a
    // sign may come first, and reading stops at the first non-digit: "12px" gives 12, while "px"
    // gives false.
    const std::string s(value);
    const char* p = s.c_str();
    char* end = nullptr;
    // Out of range gives the nearest end of the 64-bit range; callers cut further.
    const long long v = std::strtoll(p, &end, 10);
    if (end == p)
        return false;
    out = v;
    return true;
}

int32_t ToInt32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A hexadecimal number at the start of the value; its low 32 bits.
bool ReadHex(std::string_view value, uint32_t& out)
{
    const std::string s(value);
    const char* p = s.c_str();
    char* end = nullptr;
    const unsigned long long v = std::strtoull(p, &end, 16);
    if (end == p)
        return false;
    // Only the low 32 bits are kept, so "1FF00FF00" gives 0xFF00FF00.
    out = static_cast<uint32_t>(v);
    return true;
}

void CopyFace(char (&face)[kLOFaceSize], std::string_view value)
{
    // At most 31 bytes are copied and a NUL always follows them, so a 40-character face keeps its
    // first 31.
    const size_t n = std::min(value.size(), size_t{kLOFaceSize - 1});
    std::memcpy(face, value.data(), n);
    face[n] = '\0';
}

int32_t GlyphTypeOf(std::string_view value)
{
    static constexpr std::string_view kNames[] = {"boldnormal", "bordered", "boldbordered", "shadowed",
                                                  "boldshadowed"};
    // The result is the name's position plus one, so "bordered" gives 2; any other word gives 0.
    for (size_t i = 0; i < std::size(kNames); ++i) {
        if (value == kNames[i])
            return static_cast<int32_t>(i + 1);
    }
    return 0;
}

int32_t GameObjTypeOf(std::string_view value)
{
    static constexpr std::string_view kNames[] = {"chan",  "countenance", "group",  "item",    "map",
                                                  "npc",   "player",      "portrait", "pos",   "quest",
                                                  "skill", "social",      "creature", "achvmnt", "title",
                                                  "url",   "mount",       "replay"};
    // Position plus one must equal the SLOGameObjType value ("map" is fifth and LOGOT_MAP is 5),
    // so this order has to follow the enum.
    for (size_t i = 0; i < std::size(kNames); ++i) {
        if (value == kNames[i])
            return static_cast<int32_t>(i + 1);
    }
    return LOGOT_NONE;
}

// A keyword from a table of (word, number); false for any other word.
template <size_t N>
bool Keyword(std::string_view value, const std::pair<std::string_view, int32_t> (&table)[N], int32_t& out)
{
    // out is written only on a match, so an unknown word leaves the caller's field as it was.
    for (const auto& [word, num] : table) {
        if (value == word) {
            out = num;
            return true;
        }
    }
    return false;
}

SLOWString AnsiText(std::string_view value)
{
    SLOWString s;
    s.AssignAnsi(value);
    return s;
}

using ElemHandler = void (*)(SLayoutElement&, std::string_view);

void ElemColour(SLayoutElement& e, std::string_view v)
{
    SLOColor c;
    const int n = LOParseColour(std::string(v).c_str(), c);
    e.SetColour(SLOColorQuad::Uniform(c));
    // The colour is set whatever LOParseColour returns. Only a result of 3 or more clears
    // bColorNotOwn, which marks the colour as the element's own.
    if (n >= 3)
        e.attr.bColorNotOwn = 0;
}

void ElemColourNum(SLayoutElement& e, std::string_view v)
{
    uint32_t rgb = 0;
    if (!ReadHex(v, rgb))
        return;
    e.SetColour(SLOColorQuad::Uniform(LOColorFromArgb(rgb, false)));
    e.attr.bColorNotOwn = 0;
}

void ElemHoverColour(SLayoutElement& e, std::string_view v)
{
    SLOColor c;
    LOParseColour(std::string(v).c_str(), c);
    e.attr.hoverColor = SLOColorQuad::Uniform(c);
    // The flag stops later SetColour calls from overwriting the hover colour, so "hc" wins over
    // "c" in either order.
    e.attr.bHoverColorSet = 1;
}

void ElemHoverColourNum(SLayoutElement& e, std::string_view v)
{
    uint32_t rgb = 0;
    if (!ReadHex(v, rgb))
        return;
    e.attr.hoverColor = SLOColorQuad::Uniform(LOColorFromArgb(rgb, false));
    e.attr.bHoverColorSet = 1;
}

void ElemKind(SLayoutElement& e, std::string_view v)
{
    static constexpr std::pair<std::string_view, int32_t> kKinds[] = {{"text", LOET_TEXT}, {"pic", LOET_PIC}};
    // Only "text" and "pic" are known, so markup cannot make an end marker.
    Keyword(v, kKinds, e.attr.nType);
}

void ElemFace(SLayoutElement& e, std::string_view v) { CopyFace(e.attr.szFace, v); }

void ElemFontSize(SLayoutElement& e, std::string_view v)
{
    int64_t n = 0;
    // An unreadable value gives 10. A number is narrowed to 8 bits, so 300 gives 44.
    e.attr.nFontSize = ReadInt(v, n) ? static_cast<uint8_t>(n) : 10;
}

void ElemGlyph(SLayoutElement& e, std::string_view v) { e.attr.nGlyphType = GlyphTypeOf(v); }

void ElemVAlign(SLayoutElement& e, std::string_view v)
{
    static constexpr std::pair<std::string_view, int32_t> kAligns[] = {
        {"top", LOVA_TOP}, {"bottom", LOVA_BOTTOM}, {"center", LOVA_CENTER}};
    Keyword(v, kAligns, e.attr.nVAlign);
}

void ElemGameObj(SLayoutElement& e, std::string_view v) { e.attr.nGameObjType = GameObjTypeOf(v); }

template <int I>
void ElemId(SLayoutElement& e, std::string_view v)
{
    int64_t n = 0;
    if (ReadInt(v, n))
        e.attr.gameObjIds[I] = static_cast<uint32_t>(n);
}

void ElemDescription(SLayoutElement& e, std::string_view v) { e.description = AnsiText(v); }
// Only the exact word "true" sets the flag; "1" or "TRUE" clear it.
void ElemShowDes(SLayoutElement& e, std::string_view v) { e.attr.bShowDes = v == "true" ? 1 : 0; }

void ElemLineExtra(SLayoutElement& e, std::string_view v)
{
    int64_t n = 0;
    if (!ReadInt(v, n))
        return;
    e.attr.nLineExtra = static_cast<uint8_t>(n);
    e.attr.bLineExtraNotOwn = 0;
}

void ElemBgPic(SLayoutElement& e, std::string_view v)
{
    e.bgPic = AnsiText(v);
    e.attr.bHasBgPic = 1;
}

void ElemBgPicSet(SLayoutElement& e, std::string_view v)
{
    e.bgPicSet = AnsiText(v);
    e.attr.bHasBgPic = 1;
}

void ElemFgPic(SLayoutElement& e, std::string_view v)
{
    e.fgPic = AnsiText(v);
    e.attr.bHasFgPic = 1;
}

void ElemUnderline(SLayoutElement& e, std::string_view v) { e.attr.bUnderline = v == "true" ? 1 : 0; }

void ElemPicW(SLayoutElement& e, std::string_view v)
{
    int64_t n = 0;
    // The value is clamped to int32_t. LayoutLine uses this size only when it is above 0, and
    // otherwise uses the renderer's image size.
    if (ReadInt(v, n))
        e.attr.nPicW = ToInt32(n);
}

void ElemPicH(SLayoutElement& e, std::string_view v)
{
    int64_t n = 0;
    if (ReadInt(v, n))
        e.attr.nPicH = ToInt32(n);
}

// SetAttribute takes the first key that equals the name exactly, case included.
const std::pair<std::string_view, ElemHandler> kElemHandlers[] = {
    {"c", ElemColour},      {"cn", ElemColourNum},   {"hc", ElemHoverColour}, {"hcn", ElemHoverColourNum},
    {"t", ElemKind},        {"ff", ElemFace},        {"fs", ElemFontSize},    {"fgt", ElemGlyph},
    {"tva", ElemVAlign},    {"gt", ElemGameObj},     {"id0", ElemId<0>},      {"id1", ElemId<1>},
    {"id2", ElemId<2>},     {"id3", ElemId<3>},      {"id4", ElemId<4>},      {"id5", ElemId<5>},
    {"d", ElemDescription}, {"sd", ElemShowDes},     {"le", ElemLineExtra},   {"bi", ElemBgPic},
    {"bis", ElemBgPicSet},  {"fi", ElemFgPic},       {"ul", ElemUnderline},   {"pw", ElemPicW},
    {"ph", ElemPicH},
};

}  // namespace

bool LOSplitAttribute(const char* text, size_t maxValue, std::string_view& name, std::string_view& value)
{
    // " c=1" is read, but "c=1" is refused.
    if (text == nullptr || *text != ' ')
        return false;
    const char* p = text;
    while (*p == ' ')
        ++p;
    const char* n0 = p;
    while (*p != '\0' && *p != '=' && *p != '|' && *p != ' ')
        ++p;
    name = std::string_view(n0, std::min<size_t>(p - n0, 255));
    const char* sep = p;
    // Any run of '=', '|' and spaces separates name from value. " c = 5" and " c|5" both give "c"
    // and "5", while " c" is refused.
    while (*p == '=' || *p == '|' || *p == ' ')
        ++p;
    if (p == sep)
        return false;
    const char* v0 = p;
    // The value stops at white space, so " d=a b" gives "a".
    while (*p != '\0' && !std::strchr(" \t\n\v\f\r", *p))
        ++p;
    value = std::string_view(v0, std::min<size_t>(p - v0, maxValue));
    // " =5" has an empty name and " c=" an empty value; both give false.
    return !name.empty() && !value.empty();
}

void SLOElemInfo::ResetForReuse()
{
    *this = SLOElemInfo{};
    attr.nFontSize = 0;
}

void SLOElemInfo::SetElemType(int32_t type)
{
    // Values 0 to 2 are kept, LOET_END included; 5 or -1 become LOET_TEXT.
    attr.nType = (type >= 3 || type < 0) ? LOET_TEXT : type;
}

void SLOElemInfo::SetContent(const char* text)
{
    text = text != nullptr ? text : "";
    this->text.AssignAnsi(text);
}

void SLOElemInfo::SetDescription(const char* text)
{
    description.AssignAnsi(text != nullptr ? text : "");
}

void SLOElemInfo::SetColorNum(uint32_t rgb)
{
    attr.color = SLOColorQuad::Uniform(LOColorFromArgb(rgb, false));
    // Unlike SetColour, this leaves the hover colour untouched, and nColorNum keeps the number
    // exactly as passed.
    attr.nColorNum = rgb;
}

void SLOElemInfo::SetColor(const char* text)
{
    SLOColor c;
    LOParseColour(text, c);
    attr.color = SLOColorQuad::Uniform(c);
    // nColorNum is derived from the parsed colour, and the hover colour is left alone.
    attr.nColorNum = LOColorToArgb(c);
}

void SLOElemInfo::SetGameObjIdByIdx(int32_t index, uint32_t value)
{
    // Indexes 0 to 5 are the six slots of gameObjIds. Other indexes are ignored here and read back
    // as 0.
    if (index >= 0 && index <= 5)
        attr.gameObjIds[index] = value;
}

uint32_t SLOElemInfo::GetGameObjIdByIdx(int32_t index) const
{
    return (index >= 0 && index <= 5) ? attr.gameObjIds[index] : 0;
}

size_t SLOElemInfo::CaretLength() const
{
    // An end marker counts its "\n" as one unit, so callers that count only visible text must skip
    // markers.
    if (attr.bShowDes != 0 || attr.nType == LOET_PIC)
        return 1;
    return text.Length();
}

const SLOWString& SLOElemInfo::ShownText() const
{
    if (attr.bShowDes != 0 && !description.Empty())
        return description;
    return text;
}

SLOWString SLOElemInfo::BgPicName() const
{
    SLOWString s(u"set:");
    s.Append(bgPicSet.View());
    s.Append(u" image:");
    s.Append(bgPic.View());
    return s;
}

void SLOElemInfo::SetColour(const SLOColorQuad& c)
{
    attr.color = c;
    if (attr.bHoverColorSet == 0)
        attr.hoverColor = c;
}

bool LOSameFormat(const SLOElemInfo& a, const SLOElemInfo& b)
{
    // Underline, hover colour, glyph type, alignment, line extra and ids are not compared. A run
    // merged in NormalizeRuns therefore keeps these values from its first element.
    return a.attr.nType == LOET_TEXT && b.attr.nType == LOET_TEXT && a.attr.bShowDes == 0 &&
           b.attr.bShowDes == 0 && a.attr.nFontSize == b.attr.nFontSize &&
           std::strncmp(a.attr.szFace, b.attr.szFace, kLOFaceSize) == 0 &&
           a.attr.nGameObjType == b.attr.nGameObjType && LOSameColour(a.attr.color, b.attr.color);
}

SLayoutElement::SLayoutElement()
{
    // These values differ from the SLOElemInfo defaults of 10 and 0, so a tag that gave neither
    // can be told apart from one that gave the defaults.
    attr.nFontSize = kLOSizeUnset;
    attr.nGlyphType = -1;
}

void SLayoutElement::SetAttribute(const char* text)
{
    std::string_view name, value;
    if (!LOSplitAttribute(text, 511, name, value))
        return;
    for (const auto& [key, handler] : kElemHandlers) {
        if (key == name) {
            handler(*this, value);
            return;
        }
    }
}

size_t SLayoutSeg::TextLength() const
{
    size_t n = 0;
    for (const SLayoutElement& e : elems) {
        // This is the same count GetLength uses, although CaretLength would give each marker 1.
        if (!e.IsEndMarker())
            n += e.CaretLength();
    }
    return n;
}

void SLayoutSeg::SetAttribute(const char* text)
{
    std::string_view name, value;
    if (!LOSplitAttribute(text, 511, name, value))
        return;
    int64_t n = 0;
    // "justify" is stored as LOHA_CENTER, and an unknown word keeps the current value.
    if (name == "tha") {
        static constexpr std::pair<std::string_view, int32_t> kAligns[] = {
            {"left", LOHA_LEFT}, {"right", LOHA_RIGHT}, {"center", LOHA_CENTER}, {"justify", LOHA_CENTER}};
        Keyword(value, kAligns, nHAlign);
    } else if (name == "f") {
        static constexpr std::pair<std::string_view, int32_t> kFlows[] = {{"none", LOFLOW_NONE},
                                                                          {"left", LOFLOW_LEFT},
                                                                          {"right", LOFLOW_RIGHT},
                                                                          {"wrap", LOFLOW_WRAP},
                                                                          {"width", LOFLOW_WIDTH}};
        Keyword(value, kFlows, nFlow);
    } else if (name == "sw") {
        // A negative value becomes 0, which the layout treats as no width limit.
        if (ReadInt(value, n))
            nWidthLimit = std::max<int32_t>(0, ToInt32(n));
    } else if (name == "ff") {
        CopyFace(szFace, value);
    } else if (name == "c") {
        SLOColor c;
        LOParseColour(std::string(value).c_str(), c);
        color = SLOColorQuad::Uniform(c);
    } else if (name == "cn") {
        uint32_t argb = 0;
        // LOColorFromArgb gets true here, whereas the element's "cn" passes false.
        if (ReadHex(value, argb))
            color = SLOColorQuad::Uniform(LOColorFromArgb(argb, true));
    } else if (name == "le") {
        if (ReadInt(value, n))
            nLineExtra = n < 0 ? 0 : static_cast<uint8_t>(n);
    } else if (name == "we") {
        if (ReadInt(value, n))
            nWe = n < 0 ? 0 : static_cast<uint8_t>(n);
    } else if (name == "fgt") {
        nGlyphType = GlyphTypeOf(value);
    } else if (name == "fs") {
        // A negative size gives 10. Unlike the element's "fs", an unreadable value changes
        // nothing.
        if (ReadInt(value, n))
            nFontSize = n < 0 ? 10 : static_cast<uint8_t>(n);
    }
}

void SLODocument::Reset()
{
    *this = SLODocument{};
}

void SLODocument::SetAttribute(const char* text)
{
    std::string_view name, value;
    // Document values are cut at 255 characters, not 511.
    if (!LOSplitAttribute(text, 255, name, value))
        return;
    int64_t n = 0;
    int32_t* field = nullptr;
    if (name == "w") {
        nWidth = 0;  // cleared first: a value that is not a number gives 0
        field = &nWidth;
    } else if (name == "h") {
        field = &nHeight;
    } else if (name == "ml") {
        field = &nMarginL;
    } else if (name == "mr") {
        field = &nMarginR;
    } else if (name == "mt") {
        field = &nMarginT;
    } else if (name == "mb") {
        field = &nMarginB;
    } else if (name == "cfl") {
        bClipFullLines = value == "true" ? 1 : 0;
        return;
    }
    // Other unreadable values leave their field unchanged. Numbers are clamped to int32_t, and
    // negative ones become 0.
    if (field != nullptr && ReadInt(value, n))
        *field = std::max<int32_t>(0, ToInt32(n));
}
