// Feeds arbitrary bodies to the world object's attribute messages (25 to
// 36, 70 and 71; the first input byte picks the handler), each in a buffer
// of exactly the given length: no handler may read past it, and a refused
// message leaves every attribute as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "world/npc/npc.h"

namespace {

using Handler = bool (SNpc::*)(const uint8_t*, uint32_t);

bool Apply25(SNpc* npc, const uint8_t* p, uint32_t n) { return npc->OnSyncNpcAttrs(p, n, n < 8 ? n : 8); }

// The words the handlers write, compared whole.
std::vector<int32_t> Snapshot(const SNpc& n)
{
    std::vector<int32_t> s(n.m_nSync, n.m_nSync + kNpcSyncWords);
    for (const SNpcAttrParts& a : n.m_attrs)
        s.insert(s.end(), a.parts, a.parts + 4);
    s.insert(s.end(), n.m_nFigureParts, n.m_nFigureParts + kNpcFigureParts);
    s.insert(s.end(), n.m_nTitles, n.m_nTitles + kNpcTitleSlots);
    s.insert(s.end(), n.m_nDisplayValues, n.m_nDisplayValues + 8);
    for (int32_t v : {n.m_nKind, n.m_nLife, n.m_nMana, n.m_nMinistunLine, n.m_nWeaponEnergy, n.m_nLifePercent,
                      n.m_nManaPercent, n.m_nMinistunPercent, n.m_nChangeFlags, n.m_nRebuildFlags,
                      static_cast<int32_t>(n.m_nPlayerId), static_cast<int32_t>(n.m_nOwnerId), n.m_combat.heldLife})
        s.push_back(v);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1024)
        return 0;
    static const Handler handlers[] = {
        &SNpc::ApplyEnterView,  &SNpc::ApplySpawnEnterView, &SNpc::ApplyStateInfo,   &SNpc::ApplyMaskedUpdate,
        &SNpc::ApplyPlayerInfo, &SNpc::ApplyLifeMana,       &SNpc::ApplyPercents,    &SNpc::ApplySyncWords,
        &SNpc::ApplyAttrParts,  &SNpc::ApplyDamageParts,    &SNpc::ApplyFigureParts, &SNpc::ApplyTitleSlots,
    };
    constexpr size_t kChoices = sizeof handlers / sizeof handlers[0] + 1;
    const size_t choice = data[0] % kChoices;
    std::vector<uint8_t> msg(data + 1, data + size);
    const uint32_t length = static_cast<uint32_t>(msg.size());
    const uint8_t* p = msg.empty() ? nullptr : msg.data();

    auto npc = std::make_unique<SNpc>();
    npc->m_nPlayerSlot = (data[0] & 0x80) != 0 ? 0 : -1;
    npc->m_nMapIndex = 0;
    npc->m_combat.holdEnd = data[0] & 0x40;
    const std::vector<int32_t> before = Snapshot(*npc);
    const bool applied = choice == kChoices - 1 ? Apply25(npc.get(), p, length) : (npc.get()->*handlers[choice])(p, length);
    if (!applied && Snapshot(*npc) != before)
        std::abort();
    return 0;
}
