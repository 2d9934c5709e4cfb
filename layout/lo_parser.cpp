/*
 * Parses layout markup through one shared set of compiled patterns. ParseDocument cuts the outer
 * tag pair, applies the open tag's attributes to the document, then splits the content into Seg
 * blocks. ParseSegment cuts each block the same way and hands its elements to ParseElement. A
 * pattern-library failure at any depth travels back as false, and only ParseDocument resets the
 * document then. LOHandDownSegmentDefaults stands apart and fills element attributes from whatever
 * segments the document holds.
 */
#include "layout/lo_parser.h"

#include <cstring>

#include "base/regexp.h"

const char* const SLayoutParser::kElementPattern = "(<.*?>.*?</.*?>)";
// The groups are open tag, content and closing tag; the content is greedy and the closing tag must
// end the text, so the content runs up to the last closing tag.
const char* const SLayoutParser::kSplitPattern = "(<.*?>)(.*)(</.*>$)";
// Each match is one blank-led name=value piece whose value ends at a blank or '>'; the piece
// reaches SetAttribute with its leading blank.
const char* const SLayoutParser::kAttributePattern = "(\\s.*?\\s*=\\s*[^\\s>]*)";
const char* const SLayoutParser::kTagNamePattern = "<(.*?)\\s+.*>.*</.*>";
const char* const SLayoutParser::kSegmentPattern = "(<Seg.*?>.*?</Seg>)";

SLayoutParser& SLayoutParser::Instance()
{
    // A function-local static, built once on the first call and destroyed at program exit, which
    // is when the patterns are released.
    static SLayoutParser parser;
    return parser;
}

SLayoutParser::SLayoutParser()
    : m_element(SCreateRegexp(true, kElementPattern)),
      m_split(SCreateRegexp(true, kSplitPattern)),
      m_attribute(SCreateRegexp(true, kAttributePattern)),
      m_tagName(SCreateRegexp(true, kTagNamePattern)),
      m_segment(SCreateRegexp(true, kSegmentPattern))
{
}

SLayoutParser::~SLayoutParser()
{
    for (IRegexp* re : {m_element, m_split, m_attribute, m_tagName, m_segment}) {
        // A null pattern is skipped here, and SplitBy reports any use of one as a failure.
        if (re != nullptr)
            re->Release();
    }
}

namespace {

// The group texts of every match; false on a library error.
bool SplitBy(IRegexp* re, const std::string& text, std::vector<std::string>& pieces)
{
    return re != nullptr && re->SplitOrFail(text, pieces);
}

template <class Target>
bool ApplyAttributes(IRegexp* attrRe, const std::string& openTag, Target& target)
{
    std::vector<std::string> attrs;
    if (!SplitBy(attrRe, openTag, attrs))
        return false;
    for (const std::string& a : attrs)
        target.SetAttribute(a.c_str());
    return true;
}

}  // namespace

bool SLayoutParser::ParseDocument(const std::string& text, SLODocument& doc)
{
    auto fail = [&doc] {
        doc.Reset();
        return false;
    };
    std::vector<std::string> parts;
    if (!SplitBy(m_split, text, parts))
        return fail();
    // No open and close tag pair matched: the text is accepted and the document is left as it was.
    if (parts.size() < 2)
        return true;
    if (!ApplyAttributes(m_attribute, parts[0], doc))
        return fail();
    const std::string& content = parts[1];
    std::vector<std::string> probe;
    if (!SplitBy(m_tagName, content, probe))
        return fail();
    // Segments are split out only when the content holds a tag with a blank after its name;
    // otherwise the document keeps its attributes and gets no segments.
    if (probe.empty())
        return true;
    std::vector<std::string> segs;
    if (!SplitBy(m_segment, content, segs))
        return fail();
    for (const std::string& s : segs) {
        SLayoutSeg seg;
        // A segment that fails part-way is discarded, and fail() empties the document of every
        // segment added before it.
        if (!ParseSegment(s, seg))
            return fail();
        doc.segs.push_back(std::move(seg));
    }
    return true;
}

bool SLayoutParser::ParseSegment(const std::string& text, SLayoutSeg& seg)
{
    std::vector<std::string> parts;
    if (!SplitBy(m_split, text, parts))
        return false;
    if (parts.size() < 2)
        return true;
    if (!ApplyAttributes(m_attribute, parts[0], seg))
        return false;
    std::vector<std::string> elems;
    if (!SplitBy(m_element, parts[1], elems))
        return false;
    for (const std::string& e : elems) {
        if (!ParseElement(e, seg))
            return false;
    }
    return true;
}

bool SLayoutParser::ParseElement(const std::string& text, SLayoutSeg& seg)
{
    std::vector<std::string> parts;
    if (!SplitBy(m_split, text, parts))
        return false;
    if (parts.size() < 2)
        return true;  // no tag pair: the element is dropped
    SLayoutElement elem;
    if (!ApplyAttributes(m_attribute, parts[0], elem))
        return false;
    // The content is 8-bit markup text, turned into UTF-16 through the ANSI code page.
    elem.text.AssignAnsi(parts[1]);
    seg.elems.push_back(std::move(elem));
    return true;
}

void LOHandDownSegmentDefaults(SLODocument& doc)
{
    for (SLayoutSeg& seg : doc.segs) {
        for (SLayoutElement& e : seg.elems) {
            // A non-zero flag means the element takes the segment colour; the hover colour follows
            // it only when the element set no hover colour of its own.
            if (e.attr.bColorNotOwn != 0) {
                e.attr.color = seg.color;
                if (e.attr.bHoverColorSet == 0)
                    e.attr.hoverColor = seg.color;
            }
            if (e.attr.nFontSize == kLOSizeUnset)
                e.attr.nFontSize = seg.nFontSize;
            if (e.attr.nGlyphType == -1)
                e.attr.nGlyphType = seg.nGlyphType;
            // The whole face buffer is copied, and only when the segment names a face and the
            // element has none.
            if (seg.szFace[0] != '\0' && e.attr.szFace[0] == '\0')
                std::memcpy(e.attr.szFace, seg.szFace, kLOFaceSize);
            if (e.attr.bLineExtraNotOwn != 0)
                e.attr.nLineExtra = seg.nLineExtra;
        }
    }
}
