// The NPC set's message dispatch, its 25 ms tick and a bundle of attribute
// syncs against the plain ways.
//
// Messages: a stream of fixed-layout object messages (life and mana, kind,
// heading, level) spread over a full view, applied through OnMessage; the
// baseline decodes the same bytes with the bounded reader and does nothing
// with them. Tick: one 25 ms tick over a full pool of 778 objects in view;
// the baseline runs the same per-object arithmetic of an idle object's tick
// over plain structs in id order (parity turn, frame counters and their
// slower steps, the target and heading checks, the action's scaled time and
// step). Sync bundle: one bundle of 100 masked attribute updates (message
// 29, every field but the base figure, values the objects already hold)
// through the core's dispatch; the baseline reads the same bytes with the
// bounded reader into plain structs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "base/byte_order.h"
#include "base/le_reader.h"
#include "bench/npc_view.h"
#include "core/client_modules.h"
#include "core/core_dispatch.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

constexpr int32_t kMessages = 4096;

// The NPC set with every slot of the pool in view (the own avatar among
// them), built once.
SNpcSet* FullView()
{
    static SNpcSet* set = npcbench::MakeView([](SNpc&, uint32_t) {});
    return set;
}

struct Stream {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> lengths;
};

const Stream& Messages()
{
    static const Stream stream = [] {
        Stream s;
        std::mt19937 rng(11);
        std::uniform_int_distribution<uint32_t> id(1, kNpcPoolSize);
        const uint8_t kinds[] = {32, 73, 78, 85};
        const uint32_t lengths[] = {21, 7, 9, 7};
        for (int32_t n = 0; n < kMessages; ++n) {
            const int k = n % 4;
            std::vector<uint8_t> m(lengths[k], 0);
            m[0] = kinds[k];
            StoreLe32(m.data() + 1, id(rng));
            StoreLe16(m.data() + 5, static_cast<uint16_t>(rng()));
            s.offsets.push_back(static_cast<uint32_t>(s.bytes.size()));
            s.lengths.push_back(lengths[k]);
            s.bytes.insert(s.bytes.end(), m.begin(), m.end());
        }
        return s;
    }();
    return stream;
}

void BM_NpcMessages(benchmark::State& state)
{
    SNpcSet* set = FullView();
    if (set == nullptr) {
        state.SkipWithError("no NPC pool");
        return;
    }
    const Stream& s = Messages();
    size_t k = 0;
    for (auto _ : state) {
        const size_t n = k++ % kMessages;
        set->OnMessage(s.bytes.data() + s.offsets[n], s.lengths[n]);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_NpcMessages_Baseline(benchmark::State& state)
{
    const Stream& s = Messages();
    size_t k = 0;
    for (auto _ : state) {
        const size_t n = k++ % kMessages;
        SLeReader in(s.bytes.data() + s.offsets[n], s.lengths[n]);
        const uint8_t id = in.U8();
        benchmark::DoNotOptimize(id);
        benchmark::DoNotOptimize(in.U32());
        while (in.Remaining() >= 4)
            benchmark::DoNotOptimize(in.U32());
        while (in.Remaining() > 0)
            benchmark::DoNotOptimize(in.U8());
        benchmark::DoNotOptimize(in.Ok());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_NpcTick25(benchmark::State& state)
{
    SNpcSet* set = FullView();
    if (set == nullptr) {
        state.SkipWithError("no NPC pool");
        return;
    }
    for (auto _ : state)
        set->Tick25();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set->m_ids.size()));
}

// The part of an object that an idle object's tick reads and writes.
struct PlainObject {
    uint32_t id = 0;
    uint32_t frame = 0;
    int32_t headPending = 0;
    int32_t own = 0;
    uint32_t outOfStep = 0;
    int32_t marks = 0;
    int32_t targetId = 0;
    int32_t targetIndex = -1;
    int32_t heading = 0;
    int32_t targetHeading = 0;
    int32_t combatTicks = 0;
    int32_t actSpeed = 100;
    float speedFactor = 1.0f;
    uint32_t remainder = 0;
    int32_t holdSteps = 0;
    int32_t skipTicks = 0;
    int32_t divisor = 1;
    int32_t idleSteps = 0;
    int32_t aiTicks = 0;
    int32_t destroy = 0;
};

void BM_NpcTick25_Baseline(benchmark::State& state)
{
    SNpcSet* set = FullView();
    if (set == nullptr) {
        state.SkipWithError("no NPC pool");
        return;
    }
    std::vector<PlainObject> objects(set->m_ids.size());
    for (size_t n = 0; n < objects.size(); ++n) {
        objects[n].id = set->m_ids.EntryAt(n).first;
        objects[n].own = objects[n].id == 1 ? 1 : 0;
    }
    uint32_t tick = 0;
    for (auto _ : state) {
        ++tick;
        for (PlainObject& o : objects) {
            if ((o.id & 1) != (tick & 1))
                continue;
            ++o.frame;
            if (o.headPending != 0)
                o.headPending = 0;
            if (o.own != 0 && o.heading != o.targetHeading)
                benchmark::DoNotOptimize(o.heading);
            if ((o.marks & 0x8) == 0)
                o.marks |= 0x8;
            if (o.outOfStep != 0 && tick - o.outOfStep >= 1000)
                o.outOfStep = 0;
            if (o.frame % 6 == o.id % 6) {
                if (o.targetIndex < 0 && o.targetId != 0)
                    o.targetIndex = static_cast<int32_t>(o.targetId);
                ++o.aiTicks;
            }
            if (o.heading != o.targetHeading)
                o.heading = o.targetHeading;
            if (o.frame % 20 == o.id % 20)
                ++o.combatTicks;
            const int32_t speed = std::clamp(o.actSpeed, 0, 255);
            const float factor = static_cast<float>(speed) / 100.0f;
            if (factor != o.speedFactor)
                o.speedFactor = factor;
            const uint64_t acc = uint64_t{o.remainder} + uint64_t{static_cast<uint32_t>(speed)} * 50 / 100;
            for (uint64_t i = 0; i < acc / 50; ++i) {
                if (o.holdSteps > 0)
                    --o.holdSteps;
                if (o.skipTicks > 0) {
                    --o.skipTicks;
                    break;
                }
                ++o.idleSteps;
                o.skipTicks += o.divisor - 1;
            }
            o.remainder = static_cast<uint32_t>(acc % 50);
            if (o.destroy != 0)
                benchmark::DoNotOptimize(o);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(objects.size()));
}

// ---------------------------------------------------------------- sync bundle

constexpr int32_t kBundleMessages = 100;
constexpr uint16_t kMaskAllButFigure = 0xFF7F;

// Message 29 for object `id`: every field but the base figure (bit 7), one
// figure entry, short texts.
std::vector<uint8_t> MaskedUpdate(uint32_t id)
{
    std::vector<uint8_t> m;
    auto u8 = [&](uint32_t v) { m.push_back(static_cast<uint8_t>(v)); };
    auto u16 = [&](uint32_t v) { u8(v); u8(v >> 8); };
    auto u32 = [&](uint32_t v) { u16(v); u16(v >> 16); };
    auto text = [&](const char* t) { m.insert(m.end(), t, t + std::strlen(t) + 1); };
    u8(29);
    u32(id);
    u16(kMaskAllButFigure);
    u32(0);        // 0 owner
    u32(3);        // 1 title colour
    u16(120);      // 2 attack speed
    u32(0);        // 3 team
    u32(5);        // 4 target
    u8(100);       // 5 action speed
    u16(2);        // 8 camp
    u8(1);         // 9 PK mode
    u8(0);         // 10 layer mask
    u16(7);        // 11 word 11
    u16(0x1111);   // 12 packed parts
    u8(1);
    u16(3 | (4 << 5));
    for (uint32_t v : {1u, 2u, 3u, 4u, 5u, 6u})  // 6 display values
        u32(v);
    text("Wolves");
    u8(2);         // 13 VIP level and display
    u8(1);
    text("");      // 14 owner name
    text("Wolves");  // 15 league, couple
    text("");
    return m;
}

// The bundle message: id 0, flag 0 (plain), then the sub-messages each with
// its 16-bit length.
const std::vector<uint8_t>& SyncBundle()
{
    static const std::vector<uint8_t> bundle = [] {
        std::vector<uint8_t> b = {0, 0};
        for (int32_t k = 0; k < kBundleMessages; ++k) {
            const std::vector<uint8_t> m = MaskedUpdate(2 + static_cast<uint32_t>(k) * 7);
            b.push_back(static_cast<uint8_t>(m.size()));
            b.push_back(static_cast<uint8_t>(m.size() >> 8));
            b.insert(b.end(), m.begin(), m.end());
        }
        return b;
    }();
    return bundle;
}

// The module container's NPC set slot handing every message to the full
// view's set.
class ViewModule final : public IClientLogicModule {
public:
    int OnMessage(const uint8_t* data, uint32_t length) override { return FullView()->OnMessage(data, length); }
};

void BM_NpcSyncBundle(benchmark::State& state)
{
    if (FullView() == nullptr) {
        state.SkipWithError("no NPC pool");
        return;
    }
    SClientModuleFactories factories;
    factories.make[static_cast<int>(EClientModule::NpcSet)] = [] {
        return std::unique_ptr<IClientLogicModule>(std::make_unique<ViewModule>());
    };
    SClientModules modules(factories);
    SClientCommunication comm;
    comm.SetContext({nullptr, nullptr, &modules, nullptr});
    const std::vector<uint8_t>& bundle = SyncBundle();
    // The first pass stores the values; every later one changes nothing.
    comm.Dispatch(bundle.data(), static_cast<uint32_t>(bundle.size()));
    for (auto _ : state) {
        if (comm.Dispatch(bundle.data(), static_cast<uint32_t>(bundle.size())) == 0)
            state.SkipWithError("rejected");
    }
    state.SetItemsProcessed(state.iterations() * kBundleMessages);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bundle.size()));
}

struct PlainMaskedUpdate {
    uint32_t id = 0;
    uint16_t mask = 0;
    uint32_t ownerId = 0;
    int32_t titleColor = 0;
    int16_t attackSpeed = 0;
    int32_t teamId = 0;
    int32_t targetId = 0;
    uint8_t actSpeed = 0;
    uint16_t baseFigure = 0;
    uint16_t camp = 0;
    uint8_t pkMode = 0;
    uint8_t layerMask = 0;
    uint16_t aux = 0;
    uint16_t packed = 0;
    uint8_t figureCount = 0;
    uint16_t figures[32] = {};
    int32_t display[6] = {};
    uint8_t vip = 0;
    uint8_t showVip = 0;
    char texts[4][256] = {};
};

// A NUL-terminated text copied into a plain array.
void ReadText(SLeReader& in, const uint8_t* msg, char* out)
{
    const uint32_t left = in.Remaining();
    const uint8_t* p = msg + in.Pos();
    const void* nul = left != 0 ? std::memchr(p, 0, left) : nullptr;
    const uint32_t len = nul != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - p) : 0;
    if (nul == nullptr || len > 255) {
        in.Fail();
        return;
    }
    std::memcpy(out, p, len + 1);
    in.Skip(len + 1);
}

void BM_NpcSyncBundle_Baseline(benchmark::State& state)
{
    const std::vector<uint8_t>& bundle = SyncBundle();
    PlainMaskedUpdate r;
    for (auto _ : state) {
        SLeReader content(bundle.data() + 2, static_cast<uint32_t>(bundle.size()) - 2);
        while (content.Remaining() >= 2) {
            const uint16_t length = content.U16();
            const uint8_t* msg = bundle.data() + 2 + content.Pos();
            content.Skip(length);
            if (!content.Ok())
                break;
            SLeReader in(msg, length);
            in.Skip(1);
            r.id = in.U32();
            r.mask = in.U16();
            auto bit = [&](int b) { return (r.mask & (1u << b)) != 0; };
            if (bit(0))
                r.ownerId = in.U32();
            if (bit(1))
                r.titleColor = in.I32();
            if (bit(2))
                r.attackSpeed = in.I16();
            if (bit(3))
                r.teamId = in.I32();
            if (bit(4))
                r.targetId = in.I32();
            if (bit(5))
                r.actSpeed = in.U8();
            if (bit(7))
                r.baseFigure = in.U16();
            if (bit(8))
                r.camp = in.U16();
            if (bit(9))
                r.pkMode = in.U8();
            if (bit(10))
                r.layerMask = in.U8();
            if (bit(11))
                r.aux = in.U16();
            if (bit(12)) {
                r.packed = in.U16();
                r.figureCount = in.U8();
                for (uint8_t i = 0; i < r.figureCount && i < 32; ++i)
                    r.figures[i] = in.U16();
            }
            if (bit(6)) {
                for (int32_t& v : r.display)
                    v = in.I32();
                ReadText(in, msg, r.texts[0]);
            }
            if (bit(13)) {
                r.vip = in.U8();
                r.showVip = in.U8();
            }
            if (bit(14))
                ReadText(in, msg, r.texts[1]);
            if (bit(15)) {
                ReadText(in, msg, r.texts[2]);
                ReadText(in, msg, r.texts[3]);
            }
            benchmark::DoNotOptimize(in.Ok());
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBundleMessages);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bundle.size()));
}

} // namespace

BENCHMARK(BM_NpcMessages);
BENCHMARK(BM_NpcMessages_Baseline);
BENCHMARK(BM_NpcTick25);
BENCHMARK(BM_NpcTick25_Baseline);
BENCHMARK(BM_NpcSyncBundle);
BENCHMARK(BM_NpcSyncBundle_Baseline);
BENCHMARK_MAIN();
