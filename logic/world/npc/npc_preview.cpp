// Attribute previews: a candidate change (an item, a modification record,
// the dress composition) is applied to scratch objects of the NPC set that
// hold a copy of the character's attribute blocks, and the differences of
// the shown values are written into the comparison object for the scripts
// to read through the usual getters.
#include <cstring>

#include "core/logic_pools.h"
#include "player/player.h"
#include "world/npc/npc.h"
#include "world/npc/npc_attr_param.h"
#include "world/npc/npc_set.h"
#include "world/ports.h"

namespace {

// The attribute of each pair of a modification record.
constexpr int32_t kPairAttr[SNpcAttrParam::kPairs] = {2, 4, 0, 1, 5, 6, 7, 8, 60, 61, 12, 62, 63, 13};
// Life and mana are the two attributes whose limit changes also cap the current value, in AddPair
// and in WriteDifference.
constexpr int32_t kLifeAttr = 0;
constexpr int32_t kManaAttr = 1;
constexpr int32_t kPhyDefenseAttr = 12;
constexpr int32_t kMagDefenseAttr = 13;

// The compared values, each with the attribute its difference goes to.
enum : int32_t {
    kCmpRunSpeed,
    kCmpAttackSpeed,
    kCmpLifeLimit,
    kCmpManaLimit,
    kCmpExplodeResist,
    kCmpExplode,
    kCmpMinistun,
    kCmpMinistunResist,
    kCmpPhyDamageLow,
    kCmpPhyDamageHigh,
    kCmpPhyDefense,
    kCmpMagDamageLow,
    kCmpMagDamageHigh,
    kCmpMagDefense,
    kCmpCount,
};
// Holds the same attributes in the same order as kPairAttr. Slot i of an SCompared, filled by the
// matching getter in ReadCompared, has its difference written by WriteDifference into attribute
// kCmpAttr[i].
constexpr int32_t kCmpAttr[kCmpCount] = {2, 4, 0, 1, 5, 6, 7, 8, 60, 61, 12, 62, 63, 13};

struct SCompared {
    int32_t v[kCmpCount] = {};
};

// Takes the combined values a script would see, so each comparison compares shown numbers and not
// raw parts. Run speed is read as GetFigureRunDistance(1, 0).
SCompared ReadCompared(const SNpc& npc)
{
    SCompared c;
    c.v[kCmpRunSpeed] = npc.GetFigureRunDistance(1, 0);
    c.v[kCmpAttackSpeed] = npc.GetAttackSpeed();
    c.v[kCmpLifeLimit] = npc.GetLifeUpLimit();
    c.v[kCmpManaLimit] = npc.GetManaUpLimit();
    c.v[kCmpExplodeResist] = npc.GetExplodeRist();
    c.v[kCmpExplode] = npc.GetExplode();
    c.v[kCmpMinistun] = npc.GetMiniStun();
    c.v[kCmpMinistunResist] = npc.GetMiniStunRist();
    c.v[kCmpPhyDamageLow] = npc.GetPhyDamageLow();
    c.v[kCmpPhyDamageHigh] = npc.GetPhyDamageHigh();
    c.v[kCmpPhyDefense] = npc.GetPhyDefense();
    c.v[kCmpMagDamageLow] = npc.GetMagDamageLow();
    c.v[kCmpMagDamageHigh] = npc.GetMagDamageHigh();
    c.v[kCmpMagDefense] = npc.GetMagDefense();
    return c;
}

// True only for a non-null pointer equal to the record returned by SGetMyNpc.
bool IsOwnAvatar(const SNpc* npc) { return npc != nullptr && npc == SGetMyNpc(); }

// A damage accumulator (60..63): the part added, clamped, and the own
// avatar's attributes marked changed.
void AddDamagePart(SNpc& npc, int32_t attr, int32_t part, int32_t value)
{
    // A zero part adds nothing, so it also skips the clamp and the change flag.
    if (value == 0)
        return;
    SNpcAttr::AddPart(value, part, npc.m_attrs[attr].parts);
    npc.ClampAttr(attr);
    if (IsOwnAvatar(&npc))
        npc.m_nChangeFlags |= kNpcChgSelfAttr;
}

// Adds the percent part first and then the additive part. Damage accumulators go through
// AddDamagePart, and the others through the member AddAttrPart. When a life or mana limit falls
// below the current value, the current value is pulled down: life 500 with its limit cut to 420
// becomes 420.
void AddPair(SNpc& target, int32_t attr, int32_t percent, int32_t addition)
{
    for (const auto& [part, value] : {std::pair{kNpcAttrPartPercent, percent}, std::pair{kNpcAttrPartAdd, addition}}) {
        if (attr >= kNpcAttrGeneric)
            AddDamagePart(target, attr, part, value);
        else
            target.AddAttrPart(value, part, attr);
    }
    if (attr == kLifeAttr) {
        const int32_t limit = target.GetLifeUpLimit();
        if (target.m_nLife > limit)
            target.SetLife(limit);
    } else if (attr == kManaAttr) {
        const int32_t limit = target.GetManaUpLimit();
        if (target.m_nMana > limit)
            target.SetMana(limit);
    }
}

// A difference written into the final part of its attribute.
void WriteDifference(SNpc& comp, int32_t which, int32_t diff)
{
    const int32_t attr = kCmpAttr[which];
    // Each slot goes through the setter that suits its attribute. Life limit is set and then caps
    // current life, mana limit goes through AddManaLimitPart, the two defenses are added, the four
    // damage values use SetDamagePart, and the rest are set directly.
    switch (which) {
    case kCmpLifeLimit: {
        comp.SetAttrPart(kNpcAttrPartFinal, diff, attr);
        const int32_t limit = comp.GetLifeUpLimit();
        if (comp.m_nLife > limit)
            comp.SetLife(limit);
        break;
    }
    case kCmpManaLimit:
        comp.AddManaLimitPart(kNpcAttrPartFinal, diff);
        break;
    case kCmpPhyDefense:
    case kCmpMagDefense:
        comp.AddAttrPart(diff, kNpcAttrPartFinal, attr);
        break;
    case kCmpPhyDamageLow:
    case kCmpPhyDamageHigh:
    case kCmpMagDamageLow:
    case kCmpMagDamageHigh:
        // The offset past kNpcAttrGeneric gives two indices, the quotient and the remainder by 2.
        // An offset of 3, for example, gives 1 and 1.
        comp.SetDamagePart(kNpcAttrPartFinal, diff, (attr - kNpcAttrGeneric) / 2, (attr - kNpcAttrGeneric) % 2);
        break;
    default:
        comp.SetAttrPart(kNpcAttrPartFinal, diff, attr);
        break;
    }
}

// Zeroes every sync word and every attribute's parts, so that a compared value with no difference
// reads from an empty block.
void ClearAttributeBlocks(SNpc& npc)
{
    for (int32_t& w : npc.m_nSync)
        w = 0;
    for (SNpcAttrParts& a : npc.m_attrs)
        a = SNpcAttrParts{};
}

// Reads the compared values of both objects, clears the comparison
// object's blocks and writes (minuend - subtrahend) of every value that
// differs. The differences wrap through 32 bits rather than overflow.
void WriteComparison(const SNpc& minuend, const SNpc& subtrahend, SNpc& comp)
{
    // Both snapshots are taken before the clear, because comp is always one of the two inputs in
    // this file's callers.
    const SCompared a = ReadCompared(minuend);
    const SCompared b = ReadCompared(subtrahend);
    ClearAttributeBlocks(comp);
    // Equal values leave their cleared slot untouched. With a = INT32_MAX and b = -1, the unsigned
    // subtraction gives 0x80000000, which reads back as INT32_MIN.
    for (int32_t i = 0; i < kCmpCount; ++i)
        if (a.v[i] != b.v[i])
            WriteDifference(comp, i,
                            static_cast<int32_t>(static_cast<uint32_t>(a.v[i]) - static_cast<uint32_t>(b.v[i])));
}

// The comparison object is the record whose index the NPC set keeps in m_nPreviewNpc. The result
// is null when there is no set.
SNpc* CompareNpc()
{
    SNpcSet* set = SGetNpcSet();
    return set != nullptr ? SGetNpcRecord(set->m_nPreviewNpc) : nullptr;
}

// The scratch object the set hands out for the source's template id.
SNpc* DescNpcFor(const SNpc& source)
{
    SNpcSet* set = SGetNpcSet();
    return set != nullptr ? set->GetDescNpc(source.m_nTemplateId) : nullptr;
}

// The static flag is passed to SReportPortAbsent once per call while the port is missing, and
// every caller in this file shares it.
IWorldPreviewItemsPort* ItemsPort()
{
    IWorldPreviewItemsPort* port = SGetPreviewItemsPort();
    static bool reported = false;
    if (port == nullptr)
        SReportPortAbsent("preview items port", &reported);
    return port;
}

} // namespace

void SNpc::CopyAttributeBlocks(const SNpc* source)
{
    // A null source or a self-copy is a no-op. Otherwise the sync words and each of the
    // kNpcAttrCount attribute blocks are overwritten.
    if (source == nullptr || source == this)
        return;
    std::memcpy(m_nSync, source->m_nSync, sizeof(m_nSync));
    for (int32_t i = 0; i < kNpcAttrCount; ++i)
        m_attrs[i] = source->m_attrs[i];
}

// Rebuilds target from source and then applies the record's kPairs pairs in order. Pair p reads
// its percent from values[2p] and its addition from values[2p+1] into attribute kPairAttr[p]; pair
// 0, for example, uses values[0] and values[1].
void SNpc::PreModAttr(SNpc* source, const SNpcAttrParam* record, SNpc* target)
{
    if (source == nullptr || record == nullptr || target == nullptr)
        return;
    target->CopyAttributeBlocks(source);
    for (int32_t pair = 0; pair < SNpcAttrParam::kPairs; ++pair)
        AddPair(*target, kPairAttr[pair], record->values[2 * pair], record->values[2 * pair + 1]);
}

// The comparison object is left holding the modified blocks themselves, with no differences
// written, unlike the two-way previews below.
void SNpc::PreModAttr(const SNpcAttrParam* record)
{
    SNpc* comp = CompareNpc();
    if (record != nullptr && comp != nullptr)
        PreModAttr(this, record, comp);
}

// The first item goes onto the described object and the second onto the comparison object, each
// starting from the source's blocks. The comparison object then receives second-minus-first
// differences. Either item may be null, which previews the bare source on that side.
void SNpc::PreCompItemAttr(SNpc* source, SItem* first, SItem* second)
{
    SNpc* desc = source != nullptr ? DescNpcFor(*source) : nullptr;
    SNpc* comp = CompareNpc();
    if (desc == nullptr || comp == nullptr)
        return;
    IWorldPreviewItemsPort* port = first != nullptr || second != nullptr ? ItemsPort() : nullptr;
    // Without the item module no item can be put on: no preview at all
    // rather than differences that leave the items out.
    if ((first != nullptr || second != nullptr) && port == nullptr)
        return;
    // Cleared on both objects for the whole build and set back to 1 only after the differences are
    // written.
    desc->m_bNonNegativeAttrs = 0;
    desc->CopyAttributeBlocks(source);
    if (first != nullptr)
        port->ApplyItemToNpc(first, desc);
    comp->m_bNonNegativeAttrs = 0;
    comp->CopyAttributeBlocks(source);
    if (second != nullptr)
        port->ApplyItemToNpc(second, comp);
    // comp is both the minuend and the output; WriteComparison reads it before clearing it.
    WriteComparison(*comp, *desc, *comp);
    desc->m_bNonNegativeAttrs = 1;
    comp->m_bNonNegativeAttrs = 1;
}

void SNpc::PreCompAttr(SNpc* source, const SNpcAttrParam* first, const SNpcAttrParam* second)
{
    // Both records are required; a single missing record gives no preview.
    if (source == nullptr || first == nullptr || second == nullptr)
        return;
    SNpc* desc = DescNpcFor(*source);
    SNpc* comp = CompareNpc();
    if (desc == nullptr || comp == nullptr)
        return;
    desc->m_bNonNegativeAttrs = 0;
    comp->m_bNonNegativeAttrs = 0;
    // The first record goes onto the described object and the second onto the comparison object,
    // so the result is second minus first.
    PreModAttr(source, first, desc);
    PreModAttr(source, second, comp);
    WriteComparison(*comp, *desc, *comp);
    desc->m_bNonNegativeAttrs = 1;
    comp->m_bNonNegativeAttrs = 1;
}

SNpc* SNpc::GetDressCompResult()
{
    // Only an avatar with a player slot whose player has a nonzero Id can preview. comp must not
    // be this object, because this object's values are the minuend while comp is overwritten.
    SPlayer* player = m_nKind == kNpcKindAvatar && m_nPlayerSlot >= 0 ? gPlayers.Get<SPlayer>(m_nPlayerSlot) : nullptr;
    SNpc* comp = CompareNpc();
    if (player == nullptr || player->Id == 0 || comp == nullptr || comp == this)
        return nullptr;
    IWorldPreviewItemsPort* port = ItemsPort();
    if (port == nullptr)
        return nullptr;
    comp->m_bNonNegativeAttrs = 0;
    comp->CopyAttributeBlocks(this);
    // When the dress items cannot be applied, the flag is restored and no result is given.
    if (!port->ApplyDressItems(m_nPlayerSlot, comp)) {
        comp->m_bNonNegativeAttrs = 1;
        return nullptr;
    }
    // The written differences are the current values less the values with the dress composition.
    WriteComparison(*this, *comp, *comp);
    return comp;
}
