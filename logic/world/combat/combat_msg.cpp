// Message 72, the server's combat results, read whole before any of it is
// applied: a message whose entries, fields or parameters run past its end
// changes nothing.
#include <cstdint>

#include "base/le_reader.h"
#include "world/combat/combat.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace {

constexpr uint8_t kCombatMsgId = 72;
// State-flag bits of the acting object that become kind-6 hits: 0 to 9,
// 11 and 12.
constexpr uint32_t kStateFlagHitMask = 0x1BFF;

// A field of layout 2's parameter block: offset from the message start,
// size in bytes (0: the parameter is not sent), signed or not.
struct SParamField {
    uint8_t offset;
    uint8_t size;
    bool isSigned;
};
struct SHurtLayout {
    uint32_t length;
    SParamField params[10];
};

constexpr SParamField kNone{0, 0, false};

// By hurt type: 1 stagger, 2 hurt-away, 3 push, 4 hit stop, 5 hit jolt;
// every other type sends no parameters.
constexpr SHurtLayout kHurtLayouts[6] = {
    {18, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
    {35,
     {{30, 2, true}, {33, 2, false}, {18, 4, true}, {22, 4, true}, {26, 4, true}, {32, 1, false}, kNone, kNone,
      kNone, kNone}},
    {41,
     {{18, 4, true}, {22, 4, true}, {26, 4, true}, {34, 2, false}, {36, 2, false}, {38, 1, false}, {30, 2, true},
      {32, 2, true}, {39, 1, false}, {40, 1, false}}},
    {34,
     {{20, 2, true}, {18, 2, false}, {22, 4, true}, {26, 4, true}, {30, 4, true}, kNone, kNone, kNone, kNone,
      kNone}},
    {21, {{18, 1, false}, {19, 2, false}, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
    {21, {{18, 1, false}, {19, 2, false}, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
};

int32_t ReadField(const uint8_t* msg, const SParamField& f)
{
    SLeReader in(msg + f.offset, f.size);
    switch (f.size) {
    case 1:
        return in.U8();
    case 2:
        return f.isSigned ? in.I16() : in.U16();
    default:
        return in.I32();
    }
}

// One entry of layouts 0 and 1, its hits appended in their fixed order.
void ReadEntry(SLeReader& in, const SCombatMsg& msg, int32_t source, int32_t sourceId,
               std::vector<SCombatMsgHit>* out)
{
    const uint32_t target = in.U32();
    const uint32_t flags = in.U16();
    const int32_t flags2 = (flags & 0x1) != 0 ? in.U8() : 0;
    const int32_t extra = (flags & 0x2) != 0 ? in.U8() : 0;
    const int32_t value32 = (flags & 0x4) != 0 ? in.I32() : 0;
    const int32_t value16 = (flags & 0x8) != 0 ? in.I16() : 0;
    const int32_t actorValue = (flags & 0x20) != 0 ? in.I16() : 0;
    const int32_t actorValue2 = (flags & 0x40) != 0 ? in.I16() : 0;
    auto add = [&](int32_t kind, bool actor, int32_t value, int32_t extraByte, int32_t hitFlags) {
        SCombatMsgHit h;
        h.hit = SMakeHitRecord(kind, actor ? msg.actingId : target, source, sourceId, value, extraByte, hitFlags);
        h.entryTarget = target;
        h.namesActor = actor;
        out->push_back(h);
    };
    if ((flags & 0x2) != 0)
        add(kHitExtraOnly, false, 0, extra, flags2);
    if ((flags & 0x4) != 0)
        add(kHitValue, false, value32, 0, flags2);
    if ((flags & 0x8) != 0)
        add(kHitSecondValue, false, value16, 0, flags2);
    if ((flags & 0x10) != 0)
        add(kHitMiss, false, 0, 0, 0);
    if ((flags & 0x20) != 0)
        add(kHitValue, true, actorValue, 0, 0);
    if ((flags & 0x40) != 0)
        add(kHitSecondValue, true, actorValue2, 0, 0);
    if ((flags2 & 0x2) != 0)
        add(kHitStateFlag, true, 1024, 0, 0);
    if ((flags2 & 0x4) != 0)
        add(kHitStateFlag, true, 32, 0, 0);
}

void AddStateFlagHits(uint32_t stateFlags, int32_t source, int32_t sourceId, SCombatMsg* msg)
{
    for (int32_t bit = 0; bit < 13; ++bit) {
        const uint32_t value = 1u << bit;
        if ((kStateFlagHitMask & value) == 0 || (stateFlags & value) == 0)
            continue;
        SCombatMsgHit h;
        h.hit = SMakeHitRecord(kHitStateFlag, msg->actingId, source, sourceId, static_cast<int32_t>(value), 0, 0);
        h.entryTarget = msg->actingId;
        h.namesActor = true;
        h.stateFlag = true;
        msg->hits.push_back(h);
    }
}

bool ParseHurtLayout(const uint8_t* data, uint32_t length, SCombatMsg* out)
{
    SLeReader in(data, length);
    in.Skip(4);
    out->actingId = in.U32();
    const uint32_t target = in.U32();
    const int32_t flags = in.U8();
    const int32_t source = in.U8();
    const int32_t sourceId = in.I32();
    if (!in.Ok())
        return false;
    const int32_t type = flags >> 4;
    const SHurtLayout& layout = kHurtLayouts[type >= 1 && type <= 5 ? type : 0];
    if (length < layout.length)
        return false;
    SCombatMsgHit h;
    h.hit = SMakeHitRecord(kHitHurt, target, source, sourceId, 0, 0, flags);
    for (int32_t p = 0; p < 10; ++p)
        if (layout.params[p].size != 0)
            h.hit.params[p] = ReadField(data, layout.params[p]);
    h.entryTarget = target;
    out->hits.push_back(h);
    return true;
}

} // namespace

bool SParseCombatResult(const uint8_t* data, uint32_t length, SCombatMsg* out)
{
    if (data == nullptr || out == nullptr || length < 4 || data[0] != kCombatMsgId)
        return false;
    *out = SCombatMsg{};
    out->layout = data[1];
    out->hitIndex = data[2] == 255 ? -1 : data[2];
    out->hitCount = data[3];
    if (out->layout == 2)
        return ParseHurtLayout(data, length, out);
    if (out->layout != 0 && out->layout != 1 && out->layout != 3)
        return false;

    SLeReader in(data, length);
    in.Skip(4);
    const int32_t source = in.U8();
    if (out->layout == 1) {
        const int32_t sourceId = in.U16();
        out->actingId = in.U32();
        ReadEntry(in, *out, source, sourceId, &out->hits);
        return in.Ok();
    }
    const int32_t sourceId = in.I32();
    out->actingId = in.U32();
    const uint32_t stateFlags = in.U16();
    if (out->layout == 0) {
        const uint32_t count = in.U8();
        for (uint32_t n = 0; n < count && in.Ok(); ++n)
            ReadEntry(in, *out, source, sourceId, &out->hits);
    }
    if (!in.Ok())
        return false;
    AddStateFlagHits(stateFlags, source, sourceId, out);
    return true;
}

bool SDecodeCombatResult(const uint8_t* data, uint32_t length)
{
    SCombatMsg msg;
    if (!SParseCombatResult(data, length, &msg))
        return false;
    SNpcSet* set = SGetNpcSet();
    if (set == nullptr)
        return true;
    SNpc* actor = set->FindNpcByID(msg.actingId);
    // A hurt reaction is the acting object's to show (its hit counter, its
    // hit stop); with the acting object out of view it is not shown at all.
    if (msg.layout == 2 && actor == nullptr)
        return true;
    for (const SCombatMsgHit& h : msg.hits) {
        SNpc* owner = actor;
        if (owner == nullptr) {
            // Without the acting object only what lands on the entry's
            // target is shown, on the target's own record.
            if (h.namesActor)
                continue;
            owner = set->FindNpcByID(h.entryTarget);
            if (owner == nullptr)
                continue;
        }
        owner->m_combat.AddHit(h.hit, msg.hitIndex, h.stateFlag ? 0 : msg.hitCount);
    }
    return true;
}
