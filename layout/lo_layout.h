#pragma once
// The rich-text object behind one text area: reads layout markup, lays it out
// into the page's free space, draws it through the host's renderer, and works
// as an editable text box with a caret, a selection, insertion at the caret,
// a password mode, hover tracking for links and a reveal count.
//
// Positions in the text are character indices in caret units: a picture and an
// element that shows its description count 1, a text element its units.
#include <cstdint>
#include <string>
#include <vector>

#include "base/zenkar.h"
#include "layout/lo_elem.h"
#include "layout/lo_freespace.h"
#include "layout/lo_renderer.h"

class ILayout : public IZenkar {
public:
    // The owner deletes the object; Release only empties it.
    ~ILayout() override = default;

    virtual int32_t ParseMarkup(const char* markup) = 0;
    virtual void Render(int32_t x, int32_t y, float c, float d, float alpha) = 0;
    virtual void GetExtents(SLORect& out, int32_t flag) = 0;
    virtual void GetFullExtents(SLORect& out) = 0;
    virtual void SetClipRect(const SLORect& rc) = 0;
    virtual int32_t GetElementAt(int32_t x, int32_t y, SLOElemInfo& out) = 0;
    virtual void SetSelection(int32_t anchor, int32_t caret) = 0;
    virtual void GetSelection(int32_t& anchor, int32_t& caret) = 0;
    virtual void DeleteSelection() = 0;
    virtual void Clear() = 0;
    virtual SLOPoint GetCharPos(int32_t index) = 0;
    virtual void SetCaretVisible(int32_t visible) = 0;
    virtual void SetCaretLevel(float level) = 0;
    virtual int32_t HasContent() = 0;
    virtual void SetTextColor(const SLOColorQuad& color) = 0;
    virtual void InsertElement(const SLOElemInfo& info) = 0;
    virtual void Relayout() = 0;
    virtual void GetElements(std::vector<SLOElemInfo>& out) = 0;
    virtual int32_t CharIndexAt(int32_t x, int32_t y) = 0;
    virtual int32_t GetLength() = 0;
    virtual void UnescapeNewlines(char* text) = 0;
    virtual void SetDrawFlags(uint32_t flags) = 0;
    virtual void SetPasswordChar(char ch) = 0;
    virtual void SetPasswordMode(int32_t on) = 0;
    virtual void SetWidth(int32_t width) = 0;
    virtual void GetCaretPos(SLOPoint& out) = 0;
    virtual void MoveCaretToElementEnd(int32_t extend) = 0;
    virtual void MoveCaretUp(int32_t extend) = 0;
    virtual void MoveCaretDown(int32_t extend) = 0;
    virtual void PlaceCaretAt(int32_t x, int32_t y, int32_t extend) = 0;
    virtual void SetSelectionImage(const SLOWString& name) = 0;
    virtual const SLOWString& GetSelectionImage() = 0;
    virtual void SetSelectionColor(const SLOColorQuad& color) = 0;
    virtual const SLOColorQuad& GetSelectionColor() = 0;
    virtual int32_t UpdateHover(int32_t x, int32_t y) = 0;
    virtual void SetRevealCount(int32_t count) = 0;
    virtual int32_t GetRevealCount() = 0;
    virtual void RevealAll() = 0;
    virtual void SetEndMarkerMode(int32_t on) = 0;
};

class SLayout final : public ILayout {
public:
    // The renderer belongs to the host and must outlive the object.
    explicit SLayout(ILayoutRenderer* renderer);
    ~SLayout() override;

    int32_t AddRef() override { return 0; }
    int32_t Release() override;
    int32_t GetRefCount() override { return 0; }

    int32_t ParseMarkup(const char* markup) override;
    void Render(int32_t x, int32_t y, float c, float d, float alpha) override;
    void GetExtents(SLORect& out, int32_t flag) override;
    void GetFullExtents(SLORect& out) override;
    void SetClipRect(const SLORect& rc) override { m_clip = rc; }
    int32_t GetElementAt(int32_t x, int32_t y, SLOElemInfo& out) override;
    void SetSelection(int32_t anchor, int32_t caret) override;
    void GetSelection(int32_t& anchor, int32_t& caret) override;
    void DeleteSelection() override;
    void Clear() override;
    SLOPoint GetCharPos(int32_t index) override;
    void SetCaretVisible(int32_t visible) override { m_caretVisible = visible; }
    void SetCaretLevel(float level) override;
    int32_t HasContent() override;
    void SetTextColor(const SLOColorQuad& color) override;
    void InsertElement(const SLOElemInfo& info) override;
    void Relayout() override;
    void GetElements(std::vector<SLOElemInfo>& out) override;
    int32_t CharIndexAt(int32_t x, int32_t y) override;
    int32_t GetLength() override;
    void UnescapeNewlines(char* text) override;
    void SetDrawFlags(uint32_t flags) override { m_drawFlags = flags; }
    void SetPasswordChar(char ch) override;
    void SetPasswordMode(int32_t on) override { m_passwordMode = on; }
    void SetWidth(int32_t width) override { m_doc.nWidth = width; }
    void GetCaretPos(SLOPoint& out) override { out = m_caretPt; }
    void MoveCaretToElementEnd(int32_t extend) override;
    void MoveCaretUp(int32_t extend) override;
    void MoveCaretDown(int32_t extend) override;
    void PlaceCaretAt(int32_t x, int32_t y, int32_t extend) override;
    void SetSelectionImage(const SLOWString& name) override { m_selImage = name; }
    const SLOWString& GetSelectionImage() override { return m_selImage; }
    void SetSelectionColor(const SLOColorQuad& color) override { m_selColor = color; }
    const SLOColorQuad& GetSelectionColor() override { return m_selColor; }
    int32_t UpdateHover(int32_t x, int32_t y) override;
    void SetRevealCount(int32_t count) override { m_reveal = count; }
    int32_t GetRevealCount() override { return m_reveal; }
    void RevealAll() override { m_reveal = -1; }
    void SetEndMarkerMode(int32_t on) override { m_endMarkerMode = on; }

    // The layout steps; public for the tests and the benchmarks.
    // Lays out the whole document; returns the content height.
    int32_t LayoutDocument();
    SLORect LayoutSegment(SLayoutSeg& seg, size_t charIndex);
    size_t LayoutLine(SLayoutSeg& seg, size_t first, const SLORect& p, SLORect& line);
    int WrapElement(SLayoutSeg& seg, size_t index, const SLORect& p, const SLORect& line, SLOPoint& size);
    void NormalizeRuns(SLayoutSeg& seg, size_t charIndex);

    SLODocument& Document() { return m_doc; }
    SLOFreeSpace& FreeSpace() { return m_free; }
    int32_t NeedsLayout() const { return m_needsLayout; }

private:
    // An element and the character index it starts at.
    struct ElemAt {
        SLayoutSeg* seg = nullptr;
        size_t index = 0;
        size_t start = 0;
        SLayoutElement& Elem() const { return seg->elems[index]; }
    };

    // Every element in document order with its start index; end markers count
    // their caret length when countEndMarkers is set, else 0.
    std::vector<ElemAt> Walk(bool countEndMarkers);
    // The position in `elems` of the element holding a character index
    // (start <= index < start + length); elems.size() when none.
    static size_t HolderOf(const std::vector<ElemAt>& elems, size_t index);
    // The text an element is measured and drawn with: in password mode the
    // password character as often as a text element has units.
    std::u16string DisplayText(const SLOElemInfo& e, std::u16string_view text) const;
    int32_t WidthOf(const SLOElemInfo& e, std::u16string_view text);
    SLOPoint CaretPoint(size_t index, bool takeFont);
    void DrawElementParts(const SLayoutElement& e, int32_t x, int32_t y, float d, float alpha, size_t i, size_t s0,
                          size_t s1, const SLOColorQuad& normal);

    uint32_t m_drawFlags = 0;
    ILayoutRenderer* m_renderer;
    SLODocument m_doc;
    SLOFreeSpace m_free;
    int32_t m_needsLayout = 0;
    int32_t m_caretVisible = 0;
    int32_t m_passwordMode = 0;
    SLORect m_clip;
    int32_t m_anchor = 0;
    int32_t m_caret = 0;
    int32_t m_hovered = 0;
    char16_t m_passwordChar = u'*';
    SLOPoint m_caretPt;
    char m_caretFace[kLOFaceSize] = {};
    int32_t m_caretGlyph = -1;
    uint8_t m_caretSize = 10;
    SLOColorQuad m_textColor;
    float m_caretLevel = 1.0f;
    SLOWString m_selImage;
    SLOColorQuad m_selColor;
    int32_t m_reveal = -1;
    int32_t m_endMarkerMode = 0;
};
