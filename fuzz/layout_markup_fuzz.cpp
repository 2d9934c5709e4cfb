// Reads any text as layout markup, lays it out, draws it, and edits it
// (a selection deleted, an element inserted) on the fixed-metric fake
// renderer. Markup comes from scripts and, through the text translator, from
// chat: nothing of it may crash the reader or keep the layout from ending.
#include <cstddef>
#include <cstdint>
#include <string>

#include "layout/lo_layout.h"
#include "tests/layout/fake_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    FakeLayoutRenderer renderer;
    renderer.pictures[u"p"] = SLORect{0, 0, 40, 30};
    SLayout layout(&renderer);
    layout.SetEndMarkerMode(size % 2);
    layout.ParseMarkup(text.c_str());
    layout.LayoutDocument();
    layout.Render(0, 0, 0, 0, 1.0f);
    const int32_t len = layout.GetLength();
    layout.SetSelection(len / 3, len / 2);
    layout.Render(0, 0, 0, 0, 1.0f);
    layout.PlaceCaretAt(17, 9, 1);
    layout.DeleteSelection();
    SLOElemInfo e;
    e.SetContent("ab cd");
    layout.InsertElement(e);
    layout.MoveCaretUp(0);
    layout.MoveCaretDown(1);
    layout.Render(0, 0, 0, 0, 1.0f);
    return 0;
}
