// Reads the input as a tooltip description, a label and a translator piece
// (the texts the UI scripts hand over from tables and the server), and
// checks that a written tooltip reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "uitext/label_parser.h"
#include "uitext/tooltip.h"
#include "uitext/translator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);   // stops at a NUL for the readers
    STooltipGenerator* g = SGetTooltipGenerator();
    g->ParseTooltip(text.c_str());
    const std::string written = g->GeneratorFormateStr();
    g->ParseTooltip(written.c_str());
    if (written != g->GeneratorFormateStr())
        std::abort();
    if (g->GetElemCount() > 0)
        g->PushBackElem(g->RemoveElem(0));

    SUILableParser::Instance()->ParseText(text.c_str(), "");
    SUILableParser::Instance()->ParseText(text.c_str(), "GBK");

    SUITranslator* t = SUITranslator::Instance();
    t->SetCodePage(size % 2 ? "GBK" : "");
    const SLOElemInfo& e = t->TextToElemInfo(text.c_str());
    t->ElemInfoToText(e);
    t->FindSubStr(text.c_str(), "|");
    t->GetLeftString(text.c_str(), "|");
    t->ParseCommand(text.c_str());
    return 0;
}
