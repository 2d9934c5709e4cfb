#include "layout/lo_ui_host.h"

#include <set>
#include <tuple>
#include <vector>

#include "layout/lo_layout.h"

namespace {

// A colour as the UI's painter takes it: the first corner, as 0xAARRGGBB.
uint32_t PainterColour(const SLOColorQuad& c)
{
    return LOColorToArgb(c.corner[0]);
}

SUiRect PainterRect(const SLORect& r)
{
    return SUiRect{r.x, r.y, r.w, r.h};
}

SUiFont PainterFont(const char* face, uint8_t size, int32_t glyph)
{
    return SUiFont{face != nullptr ? face : "", size, glyph};
}

// The layout's renderer over the UI's painter: a character's rectangle is its
// advance by the font's line height, a text's width the sum of its units'
// advances. The painter keeps no picture records, so an element's record is
// all zero.
class SPainterRenderer final : public ILayoutRenderer {
public:
    explicit SPainterRenderer(IUiTextPainter* painter) : m_painter(painter) {}

    void MeasureChar(SLORect& out, char16_t unit, const char* face, uint8_t size, int32_t glyph) override
    {
        const SUiFont font = PainterFont(face, size, glyph);
        out = SLORect{0, 0, m_painter->UnitWidth(unit, font), m_painter->LineHeight(font)};
    }
    int32_t FontHeight(const char* face, uint8_t size, int32_t glyph) override
    {
        return m_painter->LineHeight(PainterFont(face, size, glyph));
    }
    int32_t TextWidth(std::u16string_view text, const char* face, uint8_t size, int32_t glyph) override
    {
        const SUiFont font = PainterFont(face, size, glyph);
        int64_t w = 0;
        for (char16_t u : text)
            w += m_painter->UnitWidth(u, font);
        return SLORect::Clamp32(w);
    }
    size_t FitChars(std::u16string_view text, size_t start, int32_t width, const char* face, uint8_t size,
                    int32_t glyph) override
    {
        const SUiFont font = PainterFont(face, size, glyph);
        int64_t w = 0;
        size_t n = 0;
        for (size_t i = start; i < text.size(); ++i) {
            w += m_painter->UnitWidth(text[i], font);
            if (w > width)
                break;
            ++n;
        }
        return n;
    }
    void DrawText(std::u16string_view text, const char* face, const SLORect& rc, const SLOColorQuad& color,
                  float alpha, const SLORect& clip, float c, uint32_t flags, int32_t underline, float d,
                  uint8_t size, int32_t glyph) override
    {
        m_painter->DrawText(text, PainterFont(face, size, glyph), PainterRect(rc), PainterColour(color), alpha,
                            PainterRect(clip), underline != 0);
    }
    void ImageSize(SLORect& out, std::u16string_view name) override
    {
        int32_t w = 0;
        int32_t h = 0;
        m_painter->PictureSize(name, &w, &h);
        out = SLORect{0, 0, w, h};
    }
    void ImageQuery(uint8_t (&record)[12], std::u16string_view name) override
    {
        for (uint8_t& b : record)
            b = 0;
    }
    void DrawImage(std::u16string_view name, const SLORect& rc, const SLOColorQuad& color, float alpha,
                   const SLORect& clip, float c, float d) override
    {
        m_painter->DrawPicture(name, PainterRect(rc), PainterColour(color), alpha, PainterRect(clip));
    }
    void DrawCaret(const SLOPoint& pt, const char* face, const SLOColorQuad& color, float level, const SLORect& clip,
                   float d, uint8_t size, int32_t glyph) override
    {
        m_painter->DrawCaret(pt.x, pt.y, PainterFont(face, size, glyph), PainterColour(color), PainterRect(clip));
    }

private:
    IUiTextPainter* m_painter;
};

// One window's rich text: a layout object with its renderer. The window is
// read-only text, so the caret stays hidden and nothing is selected.
class SLayoutRichText final : public IUiRichText {
public:
    explicit SLayoutRichText(IUiTextPainter* painter) : m_renderer(painter), m_layout(&m_renderer)
    {
        m_layout.SetClipRect(SLORect{0, 0, INT32_MAX, INT32_MAX});
    }

    SUiRichTextLayout SetMarkup(const char* markup) override
    {
        m_layout.Clear();
        SUiRichTextLayout out;
        out.segments = m_layout.ParseMarkup(markup);
        m_layout.Relayout();
        // Every element of one line carries that line's rectangle; an
        // element that found no room keeps an empty one.
        std::vector<SLOElemInfo> elems;
        m_layout.GetElements(elems);
        std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> lines;
        for (const SLOElemInfo& e : elems) {
            const SLORect& l = e.attr.rcLine;
            if (l.h > 0)
                lines.emplace(l.x, l.y, l.w, l.h);
        }
        out.lines = static_cast<int32_t>(lines.size());
        SLORect extent;
        m_layout.GetExtents(extent, 1);
        out.width = extent.w;
        out.height = extent.h;
        return out;
    }

    void Render(int32_t x, int32_t y, float alpha) override { m_layout.Render(x, y, 0.0f, 0.0f, alpha); }

private:
    SPainterRenderer m_renderer;
    SLayout m_layout;
};

class SLayoutRichTextFactory final : public IUiRichTextFactory {
public:
    std::unique_ptr<IUiRichText> Create(IUiTextPainter* painter) override
    {
        if (painter == nullptr)
            return nullptr;
        return std::make_unique<SLayoutRichText>(painter);
    }
};

SLayoutRichTextFactory g_factory;

} // namespace

IUiRichTextFactory* SGetLayoutRichTextFactory()
{
    return &g_factory;
}
