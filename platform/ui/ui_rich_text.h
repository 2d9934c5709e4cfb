#pragma once
// The UI's rich-text windows: a window the scripts fill with layout markup
// owns one rich-text object, which the UI creates through a factory that the
// application hands it (the layout engine lives in a layer above this one).
// The object measures and draws through the UI's text painter.
#include <cstdint>
#include <memory>
#include <string_view>

// A font as the rich text names it: a face name (NUL-terminated, at most 31
// characters, may be empty), a size in pixels and a glyph type (-1 when not
// given).
struct SUiFont {
    const char* face = "";
    uint8_t size = 10;
    int32_t glyph = -1;
};

struct SUiRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
};

// What the rich text asks of the UI to measure and draw: widths and heights
// in pixels, texts as UTF-16 units. Colours are 0xAARRGGBB; alpha is the
// window's opacity from 0 to 1. Everything is drawn clipped to `clip`.
class IUiTextPainter {
public:
    // The advance of one unit.
    virtual int32_t UnitWidth(char16_t unit, const SUiFont& font) = 0;
    // The height of a line of the font.
    virtual int32_t LineHeight(const SUiFont& font) = 0;
    // The size of the named picture; 0 by 0 for a picture the UI does not have.
    virtual void PictureSize(std::u16string_view name, int32_t* width, int32_t* height) = 0;
    virtual void DrawText(std::u16string_view text, const SUiFont& font, const SUiRect& rc, uint32_t argb,
                          float alpha, const SUiRect& clip, bool underline) = 0;
    virtual void DrawPicture(std::u16string_view name, const SUiRect& rc, uint32_t argb, float alpha,
                             const SUiRect& clip) = 0;
    virtual void DrawCaret(int32_t x, int32_t y, const SUiFont& font, uint32_t argb, const SUiRect& clip) = 0;

protected:
    ~IUiTextPainter() = default;
};

// The painter of this build's UI: a fixed cell font (it draws no glyphs, so
// it measures as a terminal would). A unit of the East Asian wide ranges is
// `size` pixels wide, a control unit (below 32) and the second unit of a
// surrogate pair 0, every other unit half the size rounded up; a line is the
// size and a quarter high. It has no pictures, and draws into nothing: the
// UI's windows are not shown by this build's window.
class SUiCellPainter final : public IUiTextPainter {
public:
    int32_t UnitWidth(char16_t unit, const SUiFont& font) override;
    int32_t LineHeight(const SUiFont& font) override;
    void PictureSize(std::u16string_view name, int32_t* width, int32_t* height) override;
    void DrawText(std::u16string_view text, const SUiFont& font, const SUiRect& rc, uint32_t argb, float alpha,
                  const SUiRect& clip, bool underline) override {}
    void DrawPicture(std::u16string_view name, const SUiRect& rc, uint32_t argb, float alpha,
                     const SUiRect& clip) override {}
    void DrawCaret(int32_t x, int32_t y, const SUiFont& font, uint32_t argb, const SUiRect& clip) override {}
};

// What laying out a window's markup gave: the segments read, the lines laid
// out, and the extent of the laid-out text (its right and bottom edges with
// the page's margins).
struct SUiRichTextLayout {
    int32_t segments = 0;
    int32_t lines = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The rich-text object of one window.
class IUiRichText {
public:
    virtual ~IUiRichText() = default;
    // Reads the markup (system code page) in place of what the window held
    // and lays it out at once.
    virtual SUiRichTextLayout SetMarkup(const char* markup) = 0;
    // Draws the text through the painter with its page origin at (x, y).
    virtual void Render(int32_t x, int32_t y, float alpha) = 0;
};

// Makes the rich-text objects of the UI's windows. The painter belongs to the
// UI and outlives the objects.
class IUiRichTextFactory {
public:
    virtual std::unique_ptr<IUiRichText> Create(IUiTextPainter* painter) = 0;

protected:
    ~IUiRichTextFactory() = default;
};
