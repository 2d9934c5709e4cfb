#include "config/cfg_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/output.h"
#include "config/cfg_startup.h"
#include "config/ini_config.h"
#include "config/player_tables.h"
#include "config/text_filter.h"

namespace {

SClientCfgList g_list;

ILogicCfg* SeenBy(ILogicCfgReader* reader) { return reader != nullptr ? reader->GetCfg() : nullptr; }

// The slot of map id n in a 512-slot family, or null.
ILogicCfg* MapTable(ILogicCfgReader* const (&slots)[kCfgMapSlots], int32_t mapId)
{
    if (mapId < 1 || mapId > kCfgMapSlots)
        return nullptr;
    return SeenBy(slots[mapId - 1]);
}

} // namespace

SClientCfgList::~SClientCfgList() { ReleaseAll(); }

void SClientCfgList::Fetch(const char* name, ILogicCfgReader** slot)
{
    *slot = gLogicCfgMgr != nullptr ? gLogicCfgMgr->GetReader(name) : nullptr;
    if (*slot != nullptr)
        m_names[name] = *slot;
}

void SClientCfgList::FetchFamily(const char* form, int32_t first, ILogicCfgReader** slots, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, form, first + i);
        Fetch(name, &slots[i]);
    }
}

bool SClientCfgList::Init()
{
    ReleaseAll();
    for (int32_t i = 0; i < kCfgReaderCount; ++i) {
        const char* name = kCfgReaderNames[i];
        if (SIsCfgPending(name))
            continue;
        Fetch(name, &m_fixed[i]);
        if (m_fixed[i] == nullptr) {
            m_missing = name;
            SDebugOutput debug;
            debug.Write(name, static_cast<uint32_t>(std::strlen(name)));
            debug.Write("\n", 1);
            return false;
        }
    }
    FetchPlayerLvCfgs();
    FetchFamily("MArea_%d", 1, m_mapArea, kCfgMapSlots);
    FetchFamily("MReve_%d", 1, m_mapRevive, kCfgMapSlots);
    FetchFamily("MSpawn_%d", 1, m_mapSpawn, kCfgMapSlots);
    FetchFamily("MTrap_%d", 1, m_mapTrap, kCfgMapSlots);
    FetchNameGenCfgs(m_nameGen, m_names);
    FetchFamily("instrwd%d", 1, m_instRwd, kCfgInstRwdSlots);
    FetchFamily("taskrewarditem%d", 1, m_taskRewardItem, kCfgTaskRewardItemSlots);
    FetchFamily("RechargeRank%d", 1, m_rechargeRank, kCfgRechargeRankSlots);
    return true;
}

void SClientCfgList::FetchPlayerLvCfgs()
{
    for (int32_t p = 0; p < kCfgPlayerLvSlots; ++p) {
        char name[32];
        std::snprintf(name, sizeof name, kPlayerLvNameForm, p, 0);
        Fetch(name, &m_playerLv[p]);
    }
}

void SClientCfgList::FetchNameGenCfgs(ILogicCfgReader* slots[kCfgNameGenSlots],
                                      std::map<std::string, ILogicCfgReader*>& names)
{
    for (int32_t n = 1; n <= kCfgNameGenSlots; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, kNameGenNameForm, n);
        slots[n - 1] = gLogicCfgMgr != nullptr ? gLogicCfgMgr->GetReader(name) : nullptr;
        if (slots[n - 1] != nullptr)
            names[name] = slots[n - 1];
    }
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
    clear(m_mapArea);
    clear(m_mapRevive);
    clear(m_mapTrap);
    clear(m_mapSpawn);
    clear(m_nameGen);
    clear(m_instRwd);
    clear(m_taskRewardItem);
    clear(m_rechargeRank);
}

ILogicCfgReader* SClientCfgList::FindReader(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    auto it = m_names.find(name);
    return it == m_names.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- accessors

SClientCfgList& SGetClientCfgList() { return g_list; }
bool SInitClientCfgList() { return g_list.Init(); }
void SReleaseClientCfgList() { g_list.ReleaseAll(); }

ILogicCfg* SGetFixedCfg(int32_t slot) { return SeenBy(g_list.Fixed(slot)); }
ILogicCfg* SGetCfgByName(const char* name) { return SeenBy(g_list.FindReader(name)); }

ILogicCfg* SGetMapReviveTable(int32_t mapId) { return MapTable(g_list.m_mapRevive, mapId); }
ILogicCfg* SGetMapSpawnTable(int32_t mapId) { return MapTable(g_list.m_mapSpawn, mapId); }

SCfgRow SGetPlayerLvRow(int32_t profession, int32_t sub, int32_t level)
{
    SCfgRow row;
    if (profession < 0 || profession >= kCfgPlayerLvSlots || sub != 0 || level < 1)
        return row;
    ILogicCfg* table = SeenBy(g_list.m_playerLv[profession]);
    if (table == nullptr || !SCfgGetRow(table, level - 1, &row))
        return SCfgRow{};
    return row;
}

int32_t SGetPlayerCfgInt(int32_t key) { return SIniCfgGetInt(SGetPlayerCfgTable(), kPlayerCommonVar, key); }
