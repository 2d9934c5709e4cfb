// Feeds arbitrary bytes to the motion file reader, as a figure's file and
// as the move-line file: parsing must stay inside the buffer, every record
// kept must be complete, and lookups must be safe.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/motion_table.h"
#include "config/npc_tables.h"

namespace {

SNpcAniCfgSet* Names()
{
    static SNpcAniCfgSet* ani = [] {
        static const std::string names = "name\r\n0\r\nnull\r\nstand\r\nrun\r\nwalk\r\njump\r\n";
        static const std::string groups = "action_group_name\r\n0\r\nunarmed\r\nsword\r\nbow\r\n";
        auto* a = static_cast<SNpcAniCfgSet*>(gNpcAniCfgCreator.Create());
        if (!a->ParseTexts(names.data(), names.size(), groups.data(), groups.size()))
            std::abort();
        return a;
    }();
    return ani;
}

void Check(const SNpcMotion* m)
{
    if (m == nullptr)
        return;
    if (m->frameCount == 0 && m->keys.empty() && m->segments.empty() && m->hits.empty())
        return;
    volatile int64_t sum = 0;
    for (const SNpcMotionKey& k : m->keys)
        sum = sum + k.frame + k.d[0];
    for (const SNpcMotionSegment& s : m->segments)
        sum = sum + s.v[0] + s.v[11];
    for (const SNpcMotionHit& h : m->hits)
        sum = sum + h.Frame() + h.bytes[565];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size heap copy, so any read past the end hits the redzone.
    std::vector<uint8_t> copy(data, data + size);
    const uint8_t* bytes = copy.empty() ? nullptr : copy.data();
    SNpcMotionTable table;
    table.Reset(1);
    table.ParseFigureFile(1, bytes, size, *Names());
    for (int32_t g = -1; g <= kMotionGroupCount; ++g)
        for (int32_t a = 0; a < 8; ++a) {
            const SNpcMotion* m = table.Find(1, g, a);
            if (m != nullptr && m->frameCount == 0)
                std::abort();  // a record of no frames never answers
            Check(m);
        }
    table.ParseMoveLines(bytes, size);
    // Every record takes at least its 68-byte header.
    if (static_cast<uint64_t>(table.GetMoveLineCount()) * kMotionNamedHeaderSize > size)
        std::abort();
    for (int32_t i = 0; i < table.GetMoveLineCount(); ++i)
        Check(table.GetMoveLine(i));
    return 0;
}
