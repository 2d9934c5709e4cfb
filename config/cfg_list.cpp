/*
 * Fills and empties the process-wide reader block g_list. Init releases anything already held,
 * then takes every fixed table in kCfgReaderNames order, skipping names reported as pending. It
 * stops at the first table the manager cannot supply; only when every fixed table is found are the
 * families fetched, in a fixed sequence. The fetch steps shown record each reader they take in
 * m_names. ReleaseAll releases from that map and then clears every slot. The free functions at the
 * end read through g_list and return the version a reader sees, or null.
 */
#include "config/cfg_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/output.h"
#include "config/cfg_startup.h"
#include "config/ini_config.h"
#include "config/item_improve_tables.h"
#include "config/item_shop_tables.h"
#include "config/player_tables.h"
#include "config/text_filter.h"

namespace {

// When this static is destroyed, its destructor calls ReleaseAll, so readers still held at process
// exit are released.
SClientCfgList g_list;

// Accepts a null reader, so empty slots turn into a null table instead of a crash.
ILogicCfg* SeenBy(ILogicCfgReader* reader) { return reader != nullptr ? reader->GetCfg() : nullptr; }

} // namespace

SClientCfgList::~SClientCfgList() { ReleaseAll(); }

void SClientCfgList::Fetch(const char* name, ILogicCfgReader** slot)
{
    *slot = gLogicCfgMgr != nullptr ? gLogicCfgMgr->GetReader(name) : nullptr;
    // Only readers actually obtained are recorded; a null slot means the name is not registered.
    if (*slot != nullptr)
        m_names[name] = *slot;
}


bool SClientCfgList::Init()
{
    // Init may run again; readers from an earlier call are released before any new ones are taken.
    ReleaseAll();
    for (int32_t i = 0; i < kCfgReaderCount; ++i) {
        const char* name = kCfgReaderNames[i];
        // A pending name leaves its slot null without failing initialisation.
        if (SIsCfgPending(name))
            continue;
        Fetch(name, &m_fixed[i]);
        // m_missing keeps the name for GetMissingName, and the same name plus a newline goes to
        // the debug output. Readers taken before this point stay in m_names until ReleaseAll.
        if (m_fixed[i] == nullptr) {
            m_missing = name;
            SDebugOutput debug;
            debug.Write(name, static_cast<uint32_t>(std::strlen(name)));
            debug.Write("\n", 1);
            return false;
        }
    }
    FetchPlayerLvCfgs();
    // A missing template table leaves its slots empty; the items then find
    // no template, which the start-up does not treat as fatal.
    m_itemTemplates.Fetch(gLogicCfgMgr, &m_names);
    m_itemTemplates.BuildIndex();
    FetchBuySellCfgs(m_buySell, m_names);
    m_maps.FetchMaps(gLogicCfgMgr, &m_names);
    FetchEnhanceProfCfgs(m_enhanceProfs);
    FetchNameGenCfgs(m_nameGen, m_names);
    m_maps.FetchInstRwds(gLogicCfgMgr, &m_names);
    FetchInlayEffectCfgs(m_inlayEffects);
    m_taskRwdItems.Fetch(gLogicCfgMgr, &m_names);
    m_rechargeRanks.Fetch(gLogicCfgMgr, &m_names);
    return true;
}

void SClientCfgList::FetchPlayerLvCfgs()
{
    for (int32_t p = 0; p < kCfgPlayerLvSlots; ++p) {
        char name[32];
        // The second number is always 0, which matches SGetPlayerLvRow accepting only sub 0.
        std::snprintf(name, sizeof name, kPlayerLvNameForm, p, 0);
        Fetch(name, &m_playerLv[p]);
    }
}

void SClientCfgList::FetchNameGenCfgs(ILogicCfgReader* slots[kCfgNameGenSlots],
                                      std::map<std::string, ILogicCfgReader*>& names)
{
    // Number n goes to index n - 1. Unlike SFetchCfgFamily, this assignment replaces an existing
    // map entry instead of keeping it.
    for (int32_t n = 1; n <= kCfgNameGenSlots; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, kNameGenNameForm, n);
        slots[n - 1] = gLogicCfgMgr != nullptr ? gLogicCfgMgr->GetReader(name) : nullptr;
        if (slots[n - 1] != nullptr)
            names[name] = slots[n - 1];
    }
}

void SClientCfgList::FetchEnhanceProfCfgs(ILogicCfgReader* slots[kCfgEnhanceProfSlots])
{
    SFetchCfgFamily(gLogicCfgMgr, kEnhanceProfFamily, slots, &m_names);
}

void SClientCfgList::FetchInlayEffectCfgs(ILogicCfgReader* slots[kCfgInlayEffectSlots])
{
    SFetchCfgFamily(gLogicCfgMgr, kInlayEffectListFamily, slots, &m_names);
}

void SClientCfgList::ReleaseAll()
{
    for (auto& [name, reader] : m_names)
        if (reader != nullptr)
            reader->Release();
    m_names.clear();
    m_missing.clear();
    // The block outlives the core that fills it: no slot may keep a
    // released reader.
    auto clear = [](auto& slots) { std::fill(std::begin(slots), std::end(slots), nullptr); };
    clear(m_fixed);
    clear(m_playerLv);
    clear(m_nameGen);
    clear(m_buySell);
    m_itemTemplates.Clear();
    clear(m_enhanceProfs);
    clear(m_inlayEffects);
    // The reader aggregates are reset by assigning fresh value-initialised objects.
    m_maps = SMapCfgReaders{};
    m_taskRwdItems = STaskRwdItemReaders{};
    m_rechargeRanks = SRechargeRankReaders{};
}

ILogicCfgReader* SClientCfgList::FindReader(const char* name) const
{
    // Checked first because building the std::string key from a null pointer is undefined
    // behaviour.
    if (name == nullptr)
        return nullptr;
    auto it = m_names.find(name);
    return it == m_names.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- NPC shops

void SClientCfgList::FetchBuySellCfgs(ILogicCfgReader* slots[kCfgBuySellSlots],
                                      std::map<std::string, ILogicCfgReader*>& names)
{
    slots[0] = gLogicCfgMgr ? gLogicCfgMgr->GetReader(kBuySellInfoName) : nullptr;
    if (slots[0]) {
        // Same rule as the families: a name already mapped keeps its reader, and the new one is
        // released.
        auto [it, added] = names.emplace(kBuySellInfoName, slots[0]);
        if (!added) {
            slots[0]->Release();
            slots[0] = it->second;
        }
    }
    // Offset by one, so the family's first element lands at index 1 and index 0 stays free for the
    // shop list.
    SFetchCfgFamily(gLogicCfgMgr, kBuySellFamily, slots + 1, &names);
}

SCfgRow SClientCfgList::GetBuySellRow(int32_t shop, int32_t row, ILogicCfgReader* const* readers)
{
    SCfgRow view;
    if (!readers || shop < 1 || shop > kBuySellShopCount || row < 1)
        return view;
    // The shop number is used directly as the slot index, because index 0 holds the shop list.
    ILogicCfg* table = SCfgSlotTable(readers, kCfgBuySellSlots, shop);
    // A failed row read returns a fresh empty view rather than whatever was partly written into
    // view.
    if (!table || !SCfgGetRow(table, row - 1, &view))
        return SCfgRow{};
    return view;
}

// ---------------------------------------------------------------- accessors

SClientCfgList& SGetClientCfgList() { return g_list; }
bool SInitClientCfgList() { return g_list.Init(); }
void SReleaseClientCfgList() { g_list.ReleaseAll(); }

// Fixed checks the slot range, so an out-of-range slot yields null here too.
ILogicCfg* SGetFixedCfg(int32_t slot) { return SeenBy(g_list.Fixed(slot)); }
ILogicCfg* SGetCfgByName(const char* name) { return SeenBy(g_list.FindReader(name)); }

ILogicCfg* SGetMapReviveTable(int32_t mapId) { return SGetMapReviveTable(g_list.m_maps, mapId); }
ILogicCfg* SGetMapSpawnTable(int32_t mapId) { return SGetMapSpawnTable(g_list.m_maps, mapId); }

SCfgRow SGetPlayerLvRow(int32_t profession, int32_t sub, int32_t level)
{
    SCfgRow row;
    if (profession < 0 || profession >= kCfgPlayerLvSlots || sub != 0 || level < 1)
        return row;
    ILogicCfg* table = SeenBy(g_list.m_playerLv[profession]);
    // Level 1 reads row 0; a level past the last row makes SCfgGetRow fail, and an empty view is
    // returned.
    if (table == nullptr || !SCfgGetRow(table, level - 1, &row))
        return SCfgRow{};
    return row;
}

int32_t SGetPlayerCfgInt(int32_t key) { return SIniCfgGetInt(SGetPlayerCfgTable(), kPlayerCommonVar, key); }
