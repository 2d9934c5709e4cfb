/*
 * Holds one parsed document and lays it out, edits it, tracks a caret and selection, and draws it,
 * asking an ILayoutRenderer for every measurement and drawing call. ParseMarkup fills m_doc and
 * sets m_needsLayout. LayoutDocument runs from Render when that flag is set, and from Relayout and
 * DeleteSelection. It places each segment through LayoutSegment, LayoutLine and WrapElement, which
 * split elements at newlines and wrap points and set every rcLayout. Text positions are caret
 * units counted over all segments; Walk maps them to elements, and SetSelection clamps them and
 * recomputes the caret point.
 */
#include "layout/lo_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "layout/lo_linebreak.h"
#include "layout/lo_parser.h"

namespace {

bool EndsWithNewline(const SLOWString& s)
{
    return !s.Empty() && s.At(s.Length() - 1) == u'\n';
}

bool StrictlyInside(const SLORect& r, int32_t x, int32_t y)
{
    // Points on an edge are outside, so an unplaced element with a zero rectangle never matches.
    return x > r.x && x < r.Right() && y > r.y && y < r.Bottom();
}

}  // namespace

SLayout::SLayout(ILayoutRenderer* renderer) : m_renderer(renderer)
{
    m_free.Reset(SLORect{0, 0, m_doc.nWidth, m_doc.nHeight});
}

SLayout::~SLayout()
{
    m_doc.Reset();
}

int32_t SLayout::Release()
{
    m_doc.Reset();
    return 0;
}

std::vector<SLayout::ElemAt> SLayout::Walk(bool countEndMarkers)
{
    // Lists every element with its segment, its index and its start, which is the number of caret
    // units before it. With countEndMarkers false, a marker adds nothing. Elements "ab", a picture
    // and "cd" start at 0, 2 and 3. Entries hold a segment pointer and an index, so they stay
    // valid only while no segments or elements are added or removed.
    std::vector<ElemAt> out;
    size_t c = 0;
    for (SLayoutSeg& seg : m_doc.segs) {
        for (size_t i = 0; i < seg.elems.size(); ++i) {
            out.push_back(ElemAt{&seg, i, c});
            const SLayoutElement& e = seg.elems[i];
            if (countEndMarkers || !e.IsEndMarker())
                c += e.CaretLength();
        }
    }
    return out;
}

std::u16string SLayout::DisplayText(const SLOElemInfo& e, std::u16string_view text) const
{
    // Password mode replaces each unit of plain text with the password character and keeps the
    // length, so offsets into the text still hold. Described and other elements keep their text.
    if (m_passwordMode != 0 && e.IsText() && e.attr.bShowDes == 0)
        return std::u16string(text.size(), m_passwordChar);
    return std::u16string(text);
}

int32_t SLayout::WidthOf(const SLOElemInfo& e, std::u16string_view text)
{
    return m_renderer->TextWidth(DisplayText(e, text), e.attr.szFace, e.attr.nFontSize, e.attr.nGlyphType);
}

// ---------------------------------------------------------------------------
// Reading and simple queries

int32_t SLayout::ParseMarkup(const char* markup)
{
    // The document is reset first, so a null markup leaves an empty document that still gets
    // LOHandDownSegmentDefaults and the layout flag. The result is the segment count.
    m_doc.Reset();
    if (markup != nullptr)
        SLayoutParser::Instance().ParseDocument(markup, m_doc);
    LOHandDownSegmentDefaults(m_doc);
    m_needsLayout = 1;
    return static_cast<int32_t>(m_doc.segs.size());
}

void SLayout::GetExtents(SLORect& out, int32_t flag)
{
    int32_t bottom = 0;
    int32_t right = 0;
    for (const SLayoutSeg& s : m_doc.segs) {
        bottom = std::max(bottom, s.rc.Bottom());
        right = std::max(right, s.rc.Right());
    }
    // flag 0 gives the document width; any other value gives the right-most segment edge plus the
    // right margin. The height is the lowest bottom plus the bottom margin, so segments reaching
    // 500 and 300 with margins 10 and 5 give 510 by 305.
    out = SLORect{0, 0, flag == 0 ? m_doc.nWidth : right + m_doc.nMarginR, bottom + m_doc.nMarginB};
}

void SLayout::GetFullExtents(SLORect& out)
{
    int32_t bottom = 0;
    for (const SLayoutSeg& s : m_doc.segs)
        bottom = std::max(bottom, s.rc.Bottom());
    out = SLORect{0, 0, m_doc.nWidth + m_doc.nMarginL + m_doc.nMarginR, bottom + m_doc.nMarginB};
}

int32_t SLayout::GetElementAt(int32_t x, int32_t y, SLOElemInfo& out)
{
    for (const ElemAt& at : Walk(true)) {
        // The first element in walk order that strictly holds the point is copied as its
        // SLOElemInfo part; on a miss, out is left untouched.
        if (StrictlyInside(at.Elem().attr.rcLayout, x, y)) {
            out = at.Elem();
            return 1;
        }
    }
    return 0;
}

void SLayout::Clear()
{
    m_doc.Reset();
    m_needsLayout = 0;
    m_anchor = 0;
    m_caret = 0;
    m_caretVisible = 0;
    m_free.Reset(SLORect{0, 0, 2000, 10000});
    m_caretPt = SLOPoint{};
}

void SLayout::SetCaretLevel(float level)
{
    m_caretLevel = level >= 0.0f ? std::min(level, 1.0f) : 0.0f;  // NaN gives 0
}

int32_t SLayout::HasContent()
{
    // Only the first segment is checked, so an empty first segment gives 0 even when later
    // segments hold elements.
    return !m_doc.segs.empty() && !m_doc.segs.front().elems.empty() ? 1 : 0;
}

void SLayout::SetTextColor(const SLOColorQuad& color)
{
    for (SLayoutSeg& seg : m_doc.segs) {
        for (SLayoutElement& e : seg.elems) {
            // Described elements and game objects keep their own colours. m_textColor is also the
            // caret's colour in Render.
            if (e.IsText() && e.attr.bShowDes == 0 && e.attr.nGameObjType == LOGOT_NONE)
                e.SetColour(color);
        }
    }
    m_textColor = color;
}

void SLayout::GetElements(std::vector<SLOElemInfo>& out)
{
    for (const SLayoutSeg& seg : m_doc.segs) {
        for (const SLayoutElement& e : seg.elems)
            out.push_back(e);
    }
}

int32_t SLayout::GetLength()
{
    size_t n = 0;
    for (const SLayoutSeg& seg : m_doc.segs)
        n += seg.TextLength();
    return static_cast<int32_t>(std::min<size_t>(n, INT32_MAX));
}

void SLayout::UnescapeNewlines(char* text)
{
    if (text == nullptr || text[0] == '\0')
        return;
    char* out = text;
    // Works in place because the output is never longer than the input. A backslash followed by n
    // becomes one newline; there is no escape for the backslash itself.
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '\\' && p[1] == 'n') {
            *out++ = '\n';
            ++p;
        } else {
            *out++ = *p;
        }
    }
    *out = '\0';
}

void SLayout::SetPasswordChar(char ch)
{
    // Sign extension: bytes 0x80..0xFF become 0xFF80..0xFFFF.
    m_passwordChar = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(ch)));
}

int32_t SLayout::UpdateHover(int32_t x, int32_t y)
{
    int32_t number = 0;
    int32_t index = 0;
    for (SLayoutSeg& seg : m_doc.segs) {
        for (SLayoutElement& e : seg.elems) {
            // Sets each element's hover flag from the point. number is the 1-based walk position
            // of the first hovered element, or the element count plus one when none is hovered:
            // with three elements, a point over the second gives 2 and a point over none gives 4.
            // The result is 1 only when number changed.
            e.attr.bHovered = StrictlyInside(e.attr.rcLayout, x, y) ? 1 : 0;
            if (e.attr.bHovered != 0 && number == 0)
                number = index + 1;
            ++index;
        }
    }
    if (number == 0)
        number = index + 1;
    const bool changed = number != m_hovered;
    m_hovered = number;
    return changed ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Layout

int32_t SLayout::LayoutDocument()
{
    const SLODocument& d = m_doc;
    // The free space is the page minus strips for the left, right and top margins; the bottom
    // margin is not taken out. c carries each segment's first caret unit into NormalizeRuns.
    m_free.Reset(SLORect{0, 0, d.nWidth, d.nHeight});
    m_free.Subtract(SLORect{0, 0, d.nMarginL, d.nHeight});
    m_free.Subtract(SLORect{d.nWidth - d.nMarginR, 0, d.nMarginR, d.nHeight});
    m_free.Subtract(SLORect{0, 0, d.nWidth, d.nMarginT});
    size_t c = 0;
    for (SLayoutSeg& seg : m_doc.segs) {
        SLORect r = LayoutSegment(seg, c);
        // The flow rule widens the rectangle taken from the free space. LEFT keeps r's left edge
        // and makes it page-wide, RIGHT runs from 0 to r's right edge, WRAP takes the whole band,
        // and WIDTH uses a positive width limit. NONE takes only r, so later segments may sit
        // beside it. For example, a segment at x 100 and 200 wide under RIGHT takes 0 to 300.
        switch (seg.nFlow) {
        case LOFLOW_LEFT:
            r.w = m_doc.nWidth;
            break;
        case LOFLOW_RIGHT:
            r = SLORect{0, r.y, r.Right(), r.h};
            break;
        case LOFLOW_WRAP:
            r = SLORect{0, r.y, m_doc.nWidth, r.h};
            break;
        case LOFLOW_WIDTH:
            if (seg.nWidthLimit > 0)
                r.w = seg.nWidthLimit;
            break;
        default:
            break;
        }
        m_free.Subtract(r);
        c += seg.TextLength();
    }
    m_needsLayout = 0;
    if (m_doc.segs.empty())
        return 0;
    int32_t bottom = INT32_MIN;
    for (const SLayoutSeg& seg : m_doc.segs)
        bottom = std::max(bottom, seg.rc.Bottom());
    // The result is the lowest segment bottom less the top margin; no segments give 0.
    return bottom - m_doc.nMarginT;
}

void SLayout::NormalizeRuns(SLayoutSeg& seg, size_t charIndex)
{
    size_t run = charIndex;
    auto& elems = seg.elems;
    for (size_t i = 0; i < elems.size(); ++i) {
        SLayoutElement& e = elems[i];
        // Each run of same-format plain text is folded into its first element and the rest are
        // erased, so wrapping measures the run as one string.
        if (e.IsText() && e.attr.bShowDes == 0) {
            size_t j = i + 1;
            while (j < elems.size() && LOSameFormat(e, elems[j])) {
                e.text.Append(elems[j].text.View());
                ++j;
            }
            elems.erase(elems.begin() + static_cast<ptrdiff_t>(i + 1), elems.begin() + static_cast<ptrdiff_t>(j));
            SLayoutElement& run0 = elems[i];
            const size_t caret = static_cast<size_t>(std::max(m_caret, 0));
            // Only the part before the caret is round-tripped through the ANSI code page. With the
            // run starting at unit 2, the caret at 5 and 6 units of text, k is 3. If the round
            // trip shortens that part, the caret moves back by the difference and the selection
            // collapses onto it.
            if (run < caret) {
                // What the player typed before the caret becomes what the code
                // page can hold.
                const size_t k = std::min(caret - run, run0.text.Length());
                const std::u16string part(run0.text.View().substr(0, k));
                const std::u16string back = LOAnsiToUtf16(LOUtf16ToAnsi(part));
                if (back != part) {
                    run0.text.Str().replace(0, k, back);
                    if (back.size() < k) {
                        m_caret -= static_cast<int32_t>(k - back.size());
                        m_anchor = m_caret;
                    }
                }
            }
        }
        if (!elems[i].IsEndMarker())
            run += elems[i].CaretLength();
    }
}

SLORect SLayout::LayoutSegment(SLayoutSeg& seg, size_t charIndex)
{
    NormalizeRuns(seg, charIndex);
    // Lines take space only from this copy. m_free loses just the rectangle that LayoutDocument
    // subtracts for the whole segment.
    SLOFreeSpace free = m_free;
    auto& elems = seg.elems;

    // In end marker mode, any old trailing marker is dropped. A new one is added when the last
    // element is text ending in a newline, which gives the caret a place on the empty line after
    // it.
    if (m_endMarkerMode != 0 && !elems.empty()) {
        if (elems.back().IsEndMarker())
            elems.pop_back();
        if (!elems.empty() && elems.back().IsText() && EndsWithNewline(elems.back().text)) {
            SLayoutElement marker;
            marker.attr.nType = LOET_END;
            marker.text.Assign(std::u16string_view(u"\n"));
            elems.push_back(std::move(marker));
        }
    }

    // A newline ends its line: cut text elements after each newline.
    for (size_t i = 0; i < elems.size(); ++i) {
        // Each piece keeps its newline at its end, so "ab\ncd\ne" becomes "ab\n", "cd\n" and "e".
        // Text whose only newline is its last unit stays whole. The text is copied because
        // elems[i] is erased.
        if (elems[i].IsText()) {
            const std::u16string text = elems[i].text.Str();
            size_t cut = text.find(u'\n');
            if (cut != std::u16string::npos && cut + 1 < text.size()) {
                std::vector<SLayoutElement> pieces;
                size_t from = 0;
                while (from < text.size()) {
                    const size_t nl = text.find(u'\n', from);
                    const size_t end = nl == std::u16string::npos ? text.size() : nl + 1;
                    SLayoutElement piece = elems[i];
                    piece.text.Assign(std::u16string_view(text).substr(from, end - from));
                    pieces.push_back(std::move(piece));
                    from = end;
                }
                const size_t count = pieces.size();
                elems.erase(elems.begin() + static_cast<ptrdiff_t>(i));
                elems.insert(elems.begin() + static_cast<ptrdiff_t>(i), std::make_move_iterator(pieces.begin()),
                             std::make_move_iterator(pieces.end()));
                i += count - 1;
            }
        }
    }
    for (SLayoutElement& e : elems) {
        // Old positions are cleared, and picture records for pictures and foreground pictures are
        // fetched before any measuring.
        e.attr.rcLayout = SLORect{};
        if (e.IsPicture())
            m_renderer->ImageQuery(e.attr.picData, e.text.View());
        if (e.attr.bHasFgPic != 0)
            m_renderer->ImageQuery(e.attr.fgPicData, e.fgPic.View());
    }

    // top is the y of the current band, and floor is the lowest line bottom placed so far in this
    // segment.
    int32_t top = 0;
    int32_t floor = 0;
    size_t first = 0;
    while (first < elems.size() && free.IsFree()) {
        const SLORect p = free.FrontRow();
        const SLORect q = free.FrontColumn();
        if (top < p.y && p.y < floor) {
            // The row front starts above the lowest line so far: that band is
            // used up. Take it out; when the column front does not overlap it
            // there, take p's part above the floor, so every pass removes space.
            SLORect t = LOIntersect(p, q);
            if (LOIsZero(t) || t.y >= floor)
                t = p;
            t.h = floor - t.y;
            free.Subtract(t);
            continue;
        }
        // A front at or below the floor starts a new band there. Everything above p.y, at least
        // 10000 wide, is removed from the copy so no later line is placed higher; a front at y 40
        // removes 0 to 40.
        if (p.y >= floor) {
            top = floor = p.y;
            free.Subtract(SLORect{0, 0, std::max(10000, m_doc.nWidth), p.y});
        }
        SLORect line;
        SLORect f = p;
        // The row front is tried first, then the column front. If neither takes an element, their
        // overlap (or p) is removed and the loop tries again.
        size_t next = LayoutLine(seg, first, p, line);
        if (next == first) {
            f = q;
            next = LayoutLine(seg, first, q, line);
            if (next == first) {
                SLORect t = LOIntersect(p, q);
                if (LOIsZero(t))
                    t = p;  // p and q apart: p cannot hold the element, drop it
                free.Subtract(t);
                continue;
            }
        }
        f.h = line.h;
        floor = std::max(floor, f.Bottom());
        int32_t avail = f.w;
        if (seg.nWidthLimit > 0 && seg.nWidthLimit < avail)
            avail = seg.nWidthLimit;
        // The offset is taken within the available width, which is the front width or a smaller
        // width limit. With 300 available and a 120-wide line, right gives 180 and center gives
        // 90.
        int32_t hoff = 0;
        if (seg.nHAlign == LOHA_RIGHT)
            hoff = avail - line.w;
        else if (seg.nHAlign == LOHA_CENTER)
            hoff = (avail - line.w) / 2;
        for (size_t k = first; k < next; ++k) {
            SLOElemAttr& a = elems[k].attr;
            int32_t voff = 0;
            if (a.nVAlign == LOVA_BOTTOM)
                voff = line.h - a.rcLayout.h;
            else if (a.nVAlign == LOVA_CENTER)
                voff = (line.h - a.rcLayout.h) / 2;
            a.rcLayout.x += hoff;
            a.rcLayout.y += voff;
            a.rcLine = line;
        }
        const SLayoutElement& last = elems[next - 1];
        if (last.IsText() && EndsWithNewline(last.text))
            f = SLORect{0, f.y, 100000, f.h};  // nothing goes beside a hard line break
        // Only the front rectangle cut to the line height is removed, so space beside the line
        // stays free.
        free.Subtract(f);
        first = next;
    }

    // When nothing was placed, the segment gets a zero rectangle. Its x follows the alignment: the
    // page front row's width for right, half of it for center.
    if (first == 0) {
        seg.rc = SLORect{};
        const int32_t width = m_free.FrontRow().w;
        if (seg.nHAlign == LOHA_RIGHT)
            seg.rc.x = width;
        else if (seg.nHAlign == LOHA_CENTER)
            seg.rc.x = width / 2;
        return seg.rc;
    }
    // The bound covers placed elements only. Elements left over when the space ran out keep zero
    // rectangles.
    SLORect bound = elems[0].attr.rcLayout;
    for (size_t k = 1; k < first; ++k)
        bound = LOUnion(bound, elems[k].attr.rcLayout);
    seg.rc = bound;
    return bound;
}

size_t SLayout::LayoutLine(SLayoutSeg& seg, size_t first, const SLORect& p, SLORect& line)
{
    // Elements are placed left to right from p's left edge, each at the line's current right end.
    // The line grows in width and takes the tallest height. The result is the index after the last
    // placed element, which equals first when none fit.
    line = SLORect{p.x, p.y, 0, 0};
    auto place = [&line](SLOElemAttr& a, int32_t w, int32_t h) {
        a.rcLayout = SLORect{line.Right(), line.y, w, h};
        line.w += w;
        line.h = std::max(line.h, h);
    };
    size_t i = first;
    while (i < seg.elems.size()) {
        SLayoutElement& x = seg.elems[i];
        SLOElemAttr& a = x.attr;
        // A described element is measured whole from its description and never wrapped; the line
        // ends before it when it does not fit.
        if (a.bShowDes != 0) {
            const int32_t h = m_renderer->FontHeight(a.szFace, a.nFontSize, a.nGlyphType) + a.nLineExtra;
            const int32_t w = m_renderer->TextWidth(x.ShownText().View(), a.szFace, a.nFontSize, a.nGlyphType);
            if (p.h < h || p.w < line.w + w)
                break;
            place(a, w, h);
            ++i;
        } else if (x.IsText() || x.IsEndMarker()) {
            SLOPoint size;
            // WrapElement gives 0 when nothing fits, 1 when the element is placed and the line
            // ends (by a wrap or a newline), and 2 when the line may continue.
            const int r = WrapElement(seg, i, p, line, size);
            if (r == 0)
                break;
            // The element is indexed again because WrapElement may insert a remainder after it,
            // which can move the vector's storage.
            place(seg.elems[i].attr, size.x, size.y);
            ++i;
            if (r == 1)
                break;
        } else if (x.IsPicture()) {
            SLORect img;
            m_renderer->ImageSize(img, x.text.View());
            // A given width or height above 0 replaces the image's own. A picture too big for the
            // line ends it, unless it is first on a page-wide line that is tall enough; then its
            // width is cut to the line.
            int32_t w = a.nPicW > 0 ? a.nPicW : img.w;
            const int32_t h = a.nPicH > 0 ? a.nPicH : img.h;
            if (h > p.h || w > p.w - line.w) {
                if (i > first || p.w < m_doc.nWidth || h > p.h)
                    break;
                w = p.w;  // alone on a full-width line: cut to the line
            }
            place(a, w, h);
            ++i;
        } else {
            place(a, 0, 0);
            ++i;
        }
    }
    return i;
}

int SLayout::WrapElement(SLayoutSeg& seg, size_t index, const SLORect& p, const SLORect& line, SLOPoint& size)
{
    SLayoutElement& x = seg.elems[index];
    const SLOElemAttr& a = x.attr;
    const int32_t lineH = m_renderer->FontHeight(a.szFace, a.nFontSize, a.nGlyphType) + a.nLineExtra;
    // The front must hold one line: the font height plus the element's line extra.
    if (p.h < lineH)
        return 0;
    // Measured as drawn: the password character in password mode. The
    // element's own string is worked on, whatever its length.
    const std::u16string shown = DisplayText(x, x.text.View());
    const size_t n = shown.size();
    std::vector<SLOCharAttr> attrs(n);
    // Breaks come from the element's own text, while widths come from the shown text. Both have
    // the same length, so their units line up.
    ComputeLineBreaks(x.text.CStr(), n, attrs.data());
    int32_t avail = p.w;
    if (seg.nWidthLimit > 0 && seg.nWidthLimit < avail)
        avail = seg.nWidthLimit;
    auto unitWidth = [&](size_t k) {
        SLORect r;
        m_renderer->MeasureChar(r, shown[k], a.szFace, a.nFontSize, a.nGlyphType);
        return r.w;
    };

    int result = EndsWithNewline(x.text) ? 1 : 2;
    size_t kept = 0;
    int64_t keptW = 0;
    int words = 0;
    size_t pos = 0;
    // Each pass takes one token. A token is either a word of units, a run of white space measured
    // as its length times its first unit's width (three spaces 4 wide give 12), or one unit whose
    // nBreak is set.
    while (pos < n) {
        const size_t start = pos;
        int64_t ww = 0;
        bool white = false;
        if (attrs[pos].nBreak == LOBRK_NONE) {
            ww = unitWidth(pos);
            ++pos;
            // Measuring stops once the word cannot fit: only its start is
            // needed then.
            while (pos < n && attrs[pos - 1].nBreak == LOBRK_NONE && attrs[pos].bWhite == 0 &&
                   line.w + keptW + ww <= avail) {
                ww += unitWidth(pos);
                ++pos;
            }
            ++words;
        } else if (attrs[pos].bWhite != 0) {
            white = true;
            while (pos < n && attrs[pos].bWhite != 0)
                ++pos;
            ww = static_cast<int64_t>(pos - start) * unitWidth(start);
        } else {
            ww = unitWidth(pos);
            ++pos;
            ++words;
        }
        // If an earlier word or earlier content is on the line, the text is cut before this token;
        // a token at 0 moves all the text on. Otherwise the first word is too wide for an empty
        // line and is cut where FitChars says.
        if (line.w + keptW + ww > avail) {
            std::u16string rest;
            if (words > 1 || line.w != 0) {
                size_t restFrom = start;
                if (white && pos - start == 1)
                    restFrom = start + 1;  // one space stays at the end of the line
                rest = x.text.Str().substr(restFrom);
                x.text.Str().resize(restFrom);
            } else {
                // The first word of an empty line is too wide: cut it where
                // the renderer says.
                const size_t k = std::min(
                    m_renderer->FitChars(shown, 0, avail - line.w, a.szFace, a.nFontSize, a.nGlyphType), n);
                if (k == 0)
                    return 0;  // not one unit fits here
                rest = x.text.Str().substr(k);
                x.text.Str().resize(k);
                keptW = WidthOf(x, x.text.View());
            }
            // The rest becomes a copy with the same attributes, inserted right after this element,
            // which LayoutLine places on a later line.
            if (!rest.empty()) {
                SLayoutElement copy = x;
                copy.text.Assign(std::u16string_view(rest));
                seg.elems.insert(seg.elems.begin() + static_cast<ptrdiff_t>(index + 1), std::move(copy));
            }
            size = SLOPoint{static_cast<int32_t>(std::min<int64_t>(keptW, INT32_MAX)), lineH};
            return 1;
        }
        kept = pos;
        keptW += ww;
    }
    // Only an element with no units ends here with nothing kept, and it gets a zero size.
    size = kept > 0 ? SLOPoint{static_cast<int32_t>(std::min<int64_t>(keptW, INT32_MAX)), lineH} : SLOPoint{};
    return result;
}

void SLayout::Relayout()
{
    LayoutDocument();
    SetSelection(m_anchor, m_caret);
}

// ---------------------------------------------------------------------------
// Caret and selection

SLOPoint SLayout::CaretPoint(size_t n, bool takeFont)
{
    // Walks the elements until it finds the one holding unit n. For plain text the point is its
    // left edge plus the width of its first n - c units, so "hello" at x 10 with n two units in
    // gives 10 plus the width of "he". Anything else gives its left edge. Reaching an end marker
    // gives x 0 of the marker's line. Past every element, the point is the last element's end.
    // With takeFont, the caret font is taken from each visited element.
    SLOPoint pt;
    size_t c = 0;
    for (const SLayoutSeg& seg : m_doc.segs) {
        if (seg.elems.empty()) {
            pt = SLOPoint{seg.rc.x, seg.rc.y};
            continue;
        }
        for (const SLayoutElement& e : seg.elems) {
            const SLORect& r = e.attr.rcLayout;
            if (e.IsEndMarker()) {
                pt = SLOPoint{0, r.y};
                return pt;
            }
            if (takeFont) {
                std::memcpy(m_caretFace, e.attr.szFace, kLOFaceSize);
                m_caretSize = e.attr.nFontSize;
                m_caretGlyph = e.attr.nGlyphType;
            }
            pt.y = r.y;
            const size_t len = e.CaretLength();
            const bool plainText = e.IsText() && e.attr.bShowDes == 0;
            if (c <= n && n < c + len) {
                pt.x = r.x + (plainText ? WidthOf(e, e.text.View().substr(0, n - c)) : 0);
                return pt;
            }
            // In password mode the end is measured from the password string, not from the laid-out
            // right edge.
            pt.x = (plainText && m_passwordMode != 0) ? r.x + WidthOf(e, e.text.View()) : r.Right();
            c += len;
        }
    }
    return pt;
}

void SLayout::SetSelection(int32_t anchor, int32_t caret)
{
    // Both ends are clamped to 0 through GetLength, which leaves end markers out. The caret point
    // and caret font are then recomputed.
    const int32_t len = GetLength();
    m_anchor = std::clamp(anchor, 0, len);
    m_caret = std::clamp(caret, 0, len);
    m_caretPt = CaretPoint(static_cast<size_t>(m_caret), true);
}

void SLayout::GetSelection(int32_t& anchor, int32_t& caret)
{
    anchor = m_anchor;
    caret = m_caret;
}

SLOPoint SLayout::GetCharPos(int32_t index)
{
    return CaretPoint(static_cast<size_t>(std::max(index, 0)), true);
}

void SLayout::DeleteSelection()
{
    if (m_anchor == m_caret)
        return;
    // Units from `from` up to, but not including, `to` are removed, counted with end markers.
    // Elements wholly inside are erased, and others lose the units inside: "abc" and "def" with 2
    // to 4 selected become "ab" and "ef". c advances by each element's old length, so later
    // offsets stay in pre-deletion terms.
    const size_t from = static_cast<size_t>(std::min(m_anchor, m_caret));
    const size_t to = static_cast<size_t>(std::max(m_anchor, m_caret));
    size_t c = 0;
    for (SLayoutSeg& seg : m_doc.segs) {
        for (size_t i = 0; i < seg.elems.size() && c < to;) {
            SLayoutElement& e = seg.elems[i];
            const size_t len = e.CaretLength();
            // Length-0 elements are skipped. Pictures and described elements have length 1, so
            // they are only ever erased whole.
            if (len > 0 && c + len > from) {
                const size_t a = from > c ? from - c : 0;
                const size_t b = std::min(len, to - c);
                c += len;
                if (a == 0 && b == len) {
                    seg.elems.erase(seg.elems.begin() + static_cast<ptrdiff_t>(i));
                    continue;
                }
                e.text.Str().erase(a, b - a);
                ++i;
                continue;
            }
            c += len;
            ++i;
        }
    }
    m_anchor = m_caret = static_cast<int32_t>(from);
    LayoutDocument();
    SetSelection(m_anchor, m_caret);
}

void SLayout::InsertElement(const SLOElemInfo& info)
{
    if (m_doc.segs.empty())
        return;
    DeleteSelection();
    SLayoutElement x(info);
    const size_t caret = static_cast<size_t>(std::max(m_caret, 0));
    if (m_doc.segs.front().elems.empty()) {
        m_doc.segs.front().elems.push_back(x);
    } else {
        SLayoutSeg* seg = nullptr;
        size_t ti = 0;
        size_t off = 0;
        size_t c = 0;
        for (SLayoutSeg& s : m_doc.segs) {
            for (size_t i = 0; i < s.elems.size() && seg == nullptr; ++i) {
                const SLayoutElement& e = s.elems[i];
                if (e.IsEndMarker())
                    continue;
                const size_t len = e.CaretLength();
                // The first non-marker element whose range holds the caret, ends included, becomes
                // the target. With "abc" and "def" and the caret at 3, "abc" is chosen with offset
                // 3.
                if (c <= caret && caret <= c + len) {
                    seg = &s;
                    ti = i;
                    off = caret - c;
                }
                c += len;
            }
            if (seg != nullptr)
                break;
        }
        // A caret past every element falls back to the last element of the last non-empty segment,
        // with off set one less than that element's length.
        if (seg == nullptr) {
            for (auto it = m_doc.segs.rbegin(); it != m_doc.segs.rend() && seg == nullptr; ++it) {
                if (!it->elems.empty()) {
                    seg = &*it;
                    ti = it->elems.size() - 1;
                    const size_t len = it->elems.back().CaretLength();
                    off = len > 0 ? len - 1 : 0;
                }
            }
        }
        SLayoutElement& t = seg->elems[ti];
        const size_t tlen = t.CaretLength();
        // Same-format text is inserted into the target. At the target's end, it goes into a
        // same-format next element. Otherwise x goes after the target, before it at offset 0, or
        // between the two halves of a split target.
        if (LOSameFormat(t, x)) {
            t.text.Insert(off, x.text.View());
        } else if (off == tlen && ti + 1 < seg->elems.size() && LOSameFormat(seg->elems[ti + 1], x)) {
            seg->elems[ti + 1].text.Insert(0, x.text.View());
        } else if (off >= tlen) {
            seg->elems.insert(seg->elems.begin() + static_cast<ptrdiff_t>(ti + 1), x);
        } else if (off == 0) {
            seg->elems.insert(seg->elems.begin() + static_cast<ptrdiff_t>(ti), x);
        } else {
            // The tail is inserted at ti + 1 first, and x then goes in at the same place, which
            // puts x ahead of the tail.
            SLayoutElement tail = t;
            tail.text.Assign(t.text.View().substr(off));
            t.text.Str().resize(off);
            seg->elems.insert(seg->elems.begin() + static_cast<ptrdiff_t>(ti + 1), std::move(tail));
            seg->elems.insert(seg->elems.begin() + static_cast<ptrdiff_t>(ti + 1), x);
        }
    }
    // The caret moves past the inserted units, for example from 4 to 5 for a picture.
    // m_needsLayout makes the next Render lay out again.
    const int32_t moved = static_cast<int32_t>(caret + x.CaretLength());
    SetSelection(moved, moved);
    m_needsLayout = 1;
}

int32_t SLayout::CharIndexAt(int32_t x, int32_t y)
{
    size_t total = 0;
    for (const ElemAt& at : Walk(true)) {
        const SLayoutElement& e = at.Elem();
        const SLORect& r = e.attr.rcLayout;
        total = at.start + e.CaretLength();
        if (!(r.x <= x && x <= r.Right() && r.y <= y && y < r.Bottom()))
            continue;
        const int32_t d = x - r.x;
        // Pictures and described elements give their start, or start plus 1 from their middle on.
        if (e.attr.bShowDes != 0 || e.IsPicture())
            return static_cast<int32_t>(at.start + (d * 2 >= r.w ? 1 : 0));
        const size_t len = e.CaretLength();
        size_t k = 0;
        int64_t sum = 0;
        // Counts whole units left of the point, never past the last one: units 5 wide with the
        // point 12 in give k 2. This counts units of the element's own text, not the password
        // string.
        while (len > 0 && k < len - 1) {
            SLORect u;
            m_renderer->MeasureChar(u, e.text.At(k), e.attr.szFace, e.attr.nFontSize, e.attr.nGlyphType);
            if (sum + u.w > d)
                break;
            sum += u.w;
            ++k;
        }
        return static_cast<int32_t>(at.start + k);
    }
    return static_cast<int32_t>(total);
}

void SLayout::PlaceCaretAt(int32_t x, int32_t y, int32_t extend)
{
    SLORect ext;
    GetExtents(ext, 1);
    // The point is clamped into the extents. x is also kept at least the leftmost element edge or
    // the page's inner width, whichever is less.
    int32_t minX = m_doc.nWidth - m_doc.nMarginL - m_doc.nMarginR;
    const std::vector<ElemAt> elems = Walk(true);
    for (const ElemAt& at : elems)
        minX = std::min(minX, at.Elem().attr.rcLayout.x);
    x = std::max(std::min(x, ext.Right()), minX);
    y = std::max(std::min(y, ext.Bottom()), 0);

    const ElemAt* row = nullptr;
    size_t i = 0;
    // Chooses the element to measure. It is the first element that holds the point; otherwise the
    // first on the point's row starting right of it, or the row's last element. The search stops
    // at an element below the row. If no row is found, i stays the end of the last element walked.
    for (const ElemAt& at : elems) {
        const SLORect& r = at.Elem().attr.rcLayout;
        if (row != nullptr && y < r.y) {
            i = row->start;
            break;
        }
        if (r.x <= x && x <= r.Right() && r.y <= y && y <= r.Bottom()) {
            row = &at;
            i = at.start;
            break;
        }
        if (r.y <= y && y <= r.Bottom()) {
            row = &at;
            i = at.start;
            if (x < r.x)
                break;
        }
        i = at.start + at.Elem().CaretLength();
    }
    if (row != nullptr) {
        i = row->start;  // the units left of the point are added below
        const SLayoutElement& e = row->Elem();
        const SLORect& r = e.attr.rcLayout;
        const int64_t d = static_cast<int64_t>(x) - r.x;
        // A picture or described element adds one unit past its middle. Text adds units while the
        // point is at or past each unit's middle, stopping at a newline: with units 6 wide, d 8
        // gives 1 and d 10 gives 2.
        if (e.attr.bShowDes != 0 || e.IsPicture()) {
            if (d * 2 > r.w)
                ++i;
        } else {
            const std::u16string shown = DisplayText(e, e.text.View());
            int64_t sum = 0;
            for (size_t k = 0; k < shown.size() && e.text.At(k) != u'\n'; ++k) {
                SLORect u;
                m_renderer->MeasureChar(u, shown[k], e.attr.szFace, e.attr.nFontSize, e.attr.nGlyphType);
                if (2 * d < 2 * sum + u.w)
                    break;
                sum += u.w;
                ++i;
            }
        }
    }
    m_caret = static_cast<int32_t>(std::min<size_t>(i, INT32_MAX));
    if (extend == 0)
        m_anchor = m_caret;
    SetSelection(m_anchor, m_caret);
}

size_t SLayout::HolderOf(const std::vector<ElemAt>& elems, size_t index)
{
    // Returns the element whose units hold index, or elems.size() when none does, as at the
    // document's end. Length-0 elements never hold an index.
    for (size_t k = 0; k < elems.size(); ++k) {
        if (elems[k].start <= index && index < elems[k].start + elems[k].Elem().CaretLength())
            return k;
    }
    return elems.size();
}

void SLayout::MoveCaretToElementEnd(int32_t extend)
{
    const size_t caret = static_cast<size_t>(std::max(m_caret, 0));
    const std::vector<ElemAt> elems = Walk(true);
    const size_t k = HolderOf(elems, caret);
    if (k < elems.size()) {
        const ElemAt& at = elems[k];
        const SLayoutElement& e = at.Elem();
        const size_t len = e.CaretLength();
        // A text ending in a newline sends the caret before that newline, so "ab\n" starting at 4
        // gives 6. Otherwise the caret goes to the element's end, and its point is set straight to
        // the right edge without SetSelection. A caret in no element does not move.
        if (e.IsText() && EndsWithNewline(e.text)) {
            m_caret = static_cast<int32_t>(at.start + len - 1);
            if (extend == 0)
                m_anchor = m_caret;
            SetSelection(m_anchor, m_caret);
        } else {
            m_caret = static_cast<int32_t>(at.start + len);
            if (extend == 0)
                m_anchor = m_caret;
            m_caretPt = SLOPoint{e.attr.rcLayout.Right(), e.attr.rcLayout.y};
        }
    }
}

void SLayout::MoveCaretUp(int32_t extend)
{
    const std::vector<ElemAt> elems = Walk(true);
    const size_t caret = static_cast<size_t>(std::max(m_caret, 0));
    // "Up" means the previous element in walk order. The caret keeps its offset when the previous
    // element is long enough; otherwise it goes one unit before the current element. At 12 in an
    // element starting at 10, a previous element at 5 of length 5 gives 7, and one of length 1
    // gives 9. On the first element the selection collapses onto the caret.
    size_t cur = HolderOf(elems, caret);
    if (cur == elems.size() && !elems.empty())
        cur = elems.size() - 1;
    if (cur >= elems.size() || cur == 0) {
        SetSelection(m_caret, m_caret);
        return;
    }
    const ElemAt& now = elems[cur];
    const ElemAt& before = elems[cur - 1];
    const size_t offset = caret >= now.start ? caret - now.start : 0;
    const size_t target = offset < before.Elem().CaretLength() ? before.start + offset : now.start - 1;
    const int32_t t = static_cast<int32_t>(target);
    SetSelection(extend != 0 ? m_anchor : t, t);
}

void SLayout::MoveCaretDown(int32_t extend)
{
    const std::vector<ElemAt> elems = Walk(true);
    const size_t caret = static_cast<size_t>(std::max(m_caret, 0));
    size_t cur = HolderOf(elems, caret);
    if (cur + 1 >= elems.size()) {
        SetSelection(m_caret, m_caret);
        return;
    }
    const ElemAt& now = elems[cur];
    const ElemAt& after = elems[cur + 1];
    const size_t offset = caret - now.start;
    const size_t afterLen = after.Elem().CaretLength();
    size_t target = 0;
    // Adding the current element's length to caret gives the same offset into the next element: at
    // 2 in an element of length 4, with a next element of length 6, the caret goes to 6. A shorter
    // next element sends the caret to its end, before any trailing newline.
    if (offset < afterLen) {
        target = caret + now.Elem().CaretLength();
    } else {
        target = after.start + afterLen;
        if (after.Elem().IsText() && EndsWithNewline(after.Elem().text))
            target -= 1;
    }
    const int32_t t = static_cast<int32_t>(target);
    SetSelection(extend != 0 ? m_anchor : t, t);
}

// ---------------------------------------------------------------------------
// Drawing

void SLayout::Render(int32_t x, int32_t y, float c, float d, float alpha)
{
    if (!(alpha >= 0.05f))
        return;
    if (m_needsLayout != 0)
        LayoutDocument();
    const SLOPoint at{x, y};

    // Without a selection, each element is drawn whole, subject to the reveal limit and full-line
    // clipping. With a selection, DrawElementParts draws each element in parts, and neither limit
    // applies.
    if (m_anchor == m_caret) {
        int64_t count = 0;
        bool revealed = false;
        for (const SLayoutSeg& seg : m_doc.segs) {
            for (const SLayoutElement& e : seg.elems) {
                // m_reveal caps the units drawn when it is not negative. With 5 and elements "abc"
                // and "defg", "abc" is drawn whole, "de" is drawn with its width measured again,
                // and nothing after it is drawn. Pictures add no units.
                revealed = revealed || (m_reveal >= 0 && count >= m_reveal);
                if (revealed)
                    break;
                const SLOElemAttr& a = e.attr;
                const SLOColorQuad& colour = a.bHovered != 0 ? a.hoverColor : a.color;
                std::u16string text;
                if (a.bShowDes != 0 && !e.description.Empty())
                    text = e.description.Str();
                else if (e.IsText())
                    text = DisplayText(e, e.text.View());
                SLORect rc = a.rcLayout;
                // Only rc is narrowed. The background uses the full rcLayout, while the foreground
                // uses the narrowed rc.
                if (m_reveal >= 0 && count + static_cast<int64_t>(text.size()) > m_reveal) {
                    text.resize(static_cast<size_t>(m_reveal - count));
                    rc.w = m_renderer->TextWidth(text, a.szFace, a.nFontSize, a.nGlyphType);
                    count = m_reveal;
                } else {
                    count += static_cast<int64_t>(text.size());
                }
                // With clipping on, an element is skipped unless its whole line lies vertically
                // inside m_clip. It has already been counted for the reveal.
                if (m_doc.bClipFullLines != 0) {
                    const SLORect line = LOOffset(a.rcLine, at);
                    if (!(line.y >= m_clip.y && line.Bottom() <= m_clip.Bottom()))
                        continue;
                }
                if (a.bHasBgPic != 0)
                    m_renderer->DrawImage(e.BgPicName().View(), LOOffset(a.rcLayout, at), colour, alpha, m_clip, c, d);
                if (e.IsText() || a.bShowDes != 0) {
                    m_renderer->DrawText(text, a.szFace, LOOffset(rc, at), colour, alpha, m_clip, c, m_drawFlags,
                                         a.bUnderline, d, a.nFontSize, a.nGlyphType);
                } else if (!e.IsEndMarker()) {
                    m_renderer->DrawImage(e.text.View(), LOOffset(a.rcLayout, at), colour, alpha, m_clip, c, d);
                }
                if (a.bHasFgPic != 0)
                    m_renderer->DrawImage(e.fgPic.View(), LOOffset(rc, at), colour, alpha, m_clip, c, d);
            }
        }
    } else {
        const size_t s0 = static_cast<size_t>(std::min(m_anchor, m_caret));
        const size_t s1 = static_cast<size_t>(std::max(m_anchor, m_caret));
        for (const ElemAt& el : Walk(true)) {
            const SLayoutElement& e = el.Elem();
            const SLOElemAttr& a = e.attr;
            const SLOColorQuad& normal = a.bHovered != 0 ? a.hoverColor : a.color;
            DrawElementParts(e, x, y, d, alpha, el.start, s0, s1, normal);
        }
    }
    if (m_caretVisible != 0) {
        m_renderer->DrawCaret(SLOPoint{x + m_caretPt.x, y + m_caretPt.y}, m_caretFace, m_textColor, m_caretLevel,
                              m_clip, d, m_caretSize, m_caretGlyph);
    }
}

void SLayout::DrawElementParts(const SLayoutElement& e, int32_t x, int32_t y, float d, float alpha, size_t i,
                               size_t s0, size_t s1, const SLOColorQuad& normal)
{
    const SLOPoint at{x, y};
    const SLOElemAttr& a = e.attr;
    const SLORect rc = LOOffset(a.rcLayout, at);
    const size_t l = e.CaretLength();
    // The element's units i to i + l overlap the selection s0 to s1 when i + l > s0 and i < s1.
    const bool overlap = i + l >= s0 + 1 && i < s1;
    if (a.bHasBgPic != 0)
        m_renderer->DrawImage(e.BgPicName().View(), rc, normal, alpha, m_clip, 0.0f, d);
    if (a.bShowDes != 0) {
        m_renderer->DrawText(e.description.View(), a.szFace, rc, normal, alpha, m_clip, 0.0f, m_drawFlags,
                             a.bUnderline, d, a.nFontSize, a.nGlyphType);
        if (overlap)
            m_renderer->DrawImage(m_selImage.View(), rc, m_selColor, alpha, m_clip, 0.0f, d);
    } else if (e.IsText() || e.IsEndMarker()) {
        // Before, inside and after the selection; in password mode every
        // part is drawn with the password character.
        const std::u16string shown = DisplayText(e, e.text.View());
        // Text is split into before, inside and after: "abcdef" starting at 3 with 5 to 7 selected
        // gives "ab", "cd" and "ef". Each part is drawn from where the previous one ended, with
        // the selection image under the inside part.
        size_t sa = 0;
        size_t sb = 0;
        if (overlap) {
            sa = s0 > i ? s0 - i : 0;
            sb = std::min(l, s1 - i);
        }
        const std::u16string_view all(shown);
        const std::u16string_view parts[3] = {all.substr(0, sa), all.substr(sa, sb - sa), all.substr(sb)};
        int32_t left = rc.x;
        for (int k = 0; k < 3; ++k) {
            if (parts[k].empty())
                continue;
            const int32_t w = m_renderer->TextWidth(parts[k], a.szFace, a.nFontSize, a.nGlyphType);
            const SLORect part{left, rc.y, w, rc.h};
            if (k == 1)
                m_renderer->DrawImage(m_selImage.View(), part, m_selColor, alpha, m_clip, 0.0f, d);
            m_renderer->DrawText(parts[k], a.szFace, part, normal, alpha, m_clip, 0.0f, m_drawFlags, a.bUnderline, d,
                                 a.nFontSize, a.nGlyphType);
            left += w;
        }
    } else if (e.IsPicture()) {
        m_renderer->DrawImage(e.text.View(), rc, overlap ? m_selColor : normal, alpha, m_clip, 0.0f, d);
        if (overlap)
            m_renderer->DrawImage(m_selImage.View(), rc, m_selColor, alpha, m_clip, 0.0f, d);
    }
    if (a.bHasFgPic != 0)
        m_renderer->DrawImage(e.fgPic.View(), rc, normal, alpha, m_clip, 0.0f, d);
}
