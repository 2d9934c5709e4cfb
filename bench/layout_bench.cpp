// The rich-text layout on the fixed-metric fake renderer.
// - BM_LayoutDocument: a 200-line chat window laid out, against
//   ComputeLineBreaks alone over the same texts (the part of the work every
//   layout must do).
// - BM_ParseMarkup: reading a 3 KB tooltip (argument 0) and 100 chat lines
//   (argument 1), against a hand-written tag scanner that finds the same
//   tags, texts and attributes in one pass.
// - BM_ParseMarkupGrowth: the same reading of chat markup from 10 KB to 100 KB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layout/lo_layout.h"
#include "layout/lo_linebreak.h"
#include "tests/layout/fake_renderer.h"

namespace {

uint32_t Next(uint64_t& state)
{
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
}

// One chat line: a channel picture, a player link and a message of words,
// some of them wide characters (GBK).
std::string ChatLine(uint64_t& rng)
{
    std::string s = "<Seg f=wrap c=255,255,255,255 le=2><Obj t=pic pw=16 ph=16>chan</Obj>";
    s += "<Obj c=255,200,0,255 gt=player id0=" + std::to_string(Next(rng) % 100000) + ">[Player";
    s += std::to_string(Next(rng) % 1000) + "]</Obj><Obj>: ";
    const int words = 4 + static_cast<int>(Next(rng) % 16);
    for (int w = 0; w < words; ++w) {
        if (Next(rng) % 4 == 0) {
            s += "\xD6\xD0\xCE\xC4";  // two wide characters
        } else {
            s.append(2 + Next(rng) % 8, static_cast<char>('a' + Next(rng) % 26));
        }
        s += ' ';
    }
    s += "</Obj></Seg>";
    return s;
}

std::string ChatMarkup(size_t lines, size_t minBytes = 0)
{
    uint64_t rng = 0x9E3779B97F4A7C15ull;
    std::string s = "<Doc w=400 h=100000>";
    for (size_t i = 0; i < lines || s.size() < minBytes; ++i)
        s += ChatLine(rng);
    s += "</Doc>";
    return s;
}

// A tooltip as the tooltip writer frames it: segments of label and value
// lines, about 3 KB.
std::string TooltipMarkup()
{
    std::string s = "<Doc w=260 ml=8 mr=8 mt=6 mb=6>";
    for (int i = 0; s.size() < 3 * 1024; ++i) {
        s += "<Seg f=wrap le=3 c=255,255,255,255><Obj>Attribute " + std::to_string(i) + "</Obj>";
        s += "<Obj c=0,255,0,255> +" + std::to_string(i * 7) + "</Obj></Seg>";
    }
    s += "</Doc>";
    return s;
}

// The hand-written scanner: finds the root tag, each "<Seg" segment, its
// elements (open tag, text up to the next "</", closing tag) and the
// attributes of every open tag, copying each piece as the reader does.
size_t ScanMarkup(std::string_view text)
{
    size_t pieces = 0;
    auto attributes = [&pieces](std::string_view tag) {
        for (size_t p = tag.find(' '); p != std::string_view::npos; p = tag.find(' ', p + 1)) {
            const size_t eq = tag.find('=', p);
            if (eq == std::string_view::npos)
                break;
            size_t end = tag.find_first_of(" >", eq);
            std::string attr(tag.substr(p, end - p));
            pieces += attr.empty() ? 0 : 1;
            benchmark::DoNotOptimize(attr.data());
            p = end == std::string_view::npos ? tag.size() : end - 1;
        }
    };
    const size_t rootEnd = text.find('>');
    if (rootEnd == std::string_view::npos)
        return 0;
    attributes(text.substr(0, rootEnd + 1));
    size_t pos = rootEnd + 1;
    while ((pos = text.find("<Seg", pos)) != std::string_view::npos) {
        const size_t segEnd = text.find("</Seg>", pos);
        if (segEnd == std::string_view::npos)
            break;
        const size_t tagEnd = text.find('>', pos);
        attributes(text.substr(pos, tagEnd - pos + 1));
        size_t e = tagEnd + 1;
        while (e < segEnd && text[e] == '<') {
            const size_t openEnd = text.find('>', e);
            const size_t close = text.find("</", openEnd);
            if (openEnd == std::string_view::npos || close == std::string_view::npos || close > segEnd)
                break;
            attributes(text.substr(e, openEnd - e + 1));
            std::string body(text.substr(openEnd + 1, close - openEnd - 1));
            benchmark::DoNotOptimize(body.data());
            ++pieces;
            e = text.find('>', close) + 1;
        }
        pos = segEnd + 6;
    }
    return pieces;
}

const std::string& MarkupOf(int64_t kind)
{
    static const std::string tooltip = TooltipMarkup();
    static const std::string chat = ChatMarkup(100);
    return kind == 0 ? tooltip : chat;
}

void BM_ParseMarkup(benchmark::State& state)
{
    const std::string& markup = MarkupOf(state.range(0));
    FakeLayoutRenderer renderer;
    SLayout layout(&renderer);
    for (auto _ : state)
        benchmark::DoNotOptimize(layout.ParseMarkup(markup.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * markup.size()));
}
BENCHMARK(BM_ParseMarkup)->Arg(0)->Arg(1);

void BM_ParseMarkup_Baseline(benchmark::State& state)
{
    const std::string& markup = MarkupOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanMarkup(markup));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * markup.size()));
}
BENCHMARK(BM_ParseMarkup_Baseline)->Arg(0)->Arg(1);

void BM_ParseMarkupGrowth(benchmark::State& state)
{
    const std::string markup = ChatMarkup(0, static_cast<size_t>(state.range(0)));
    FakeLayoutRenderer renderer;
    SLayout layout(&renderer);
    for (auto _ : state)
        benchmark::DoNotOptimize(layout.ParseMarkup(markup.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * markup.size()));
}
BENCHMARK(BM_ParseMarkupGrowth)->Arg(10 << 10)->Arg(25 << 10)->Arg(50 << 10)->Arg(100 << 10);

void BM_ParseMarkupGrowth_Baseline(benchmark::State& state)
{
    const std::string markup = ChatMarkup(0, static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanMarkup(markup));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * markup.size()));
}
BENCHMARK(BM_ParseMarkupGrowth_Baseline)->Arg(10 << 10)->Arg(25 << 10)->Arg(50 << 10)->Arg(100 << 10);

// The chat window: 200 lines, read once; each iteration lays it out again.
void BM_LayoutDocument(benchmark::State& state)
{
    const std::string markup = ChatMarkup(200);
    FakeLayoutRenderer renderer;
    renderer.pictures[u"chan"] = SLORect{0, 0, 16, 16};
    SLayout layout(&renderer);
    layout.ParseMarkup(markup.c_str());
    const int64_t units = layout.GetLength();
    for (auto _ : state)
        benchmark::DoNotOptimize(layout.LayoutDocument());
    state.SetItemsProcessed(state.iterations() * units);
}
BENCHMARK(BM_LayoutDocument);

void BM_LayoutDocument_Baseline(benchmark::State& state)
{
    const std::string markup = ChatMarkup(200);
    FakeLayoutRenderer renderer;
    SLayout layout(&renderer);
    layout.ParseMarkup(markup.c_str());
    std::vector<std::u16string> texts;
    for (const SLayoutSeg& seg : layout.Document().segs) {
        for (const SLayoutElement& e : seg.elems)
            texts.push_back(e.text.Str());
    }
    std::vector<SLOCharAttr> attrs;
    const int64_t units = layout.GetLength();
    for (auto _ : state) {
        for (const std::u16string& t : texts) {
            attrs.resize(t.size());
            ComputeLineBreaks(t.data(), t.size(), attrs.data());
            benchmark::DoNotOptimize(attrs.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * units);
}
BENCHMARK(BM_LayoutDocument_Baseline);

}  // namespace

BENCHMARK_MAIN();
