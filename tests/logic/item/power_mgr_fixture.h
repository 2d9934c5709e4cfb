#pragma once
// The power tables of the sample data tree (sample/data/settings/npc/),
// parsed and handed out through the client's reader block, with the record
// pool; every slot goes back to what it held when the world ends. A test
// may replace the common values or the templates with texts of its own.
// No test framework here, so the benchmark can build the same world.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "config/cfg_list.h"
#include "config/power_tables.h"
#include "config/string_tables.h"
#include "core/logic_pools.h"
#include "item/power.h"
#include "tests/logic/item/item_world.h"

namespace powertest {

using itemtest::Cells;

inline std::string SampleText(const char* file)
{
    std::ifstream in(std::string(ZK_SOURCE_DIR) + "/sample/data/settings/npc/" + file, std::ios::binary);
    if (!in)
        std::abort();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sample templates: 1 "Ember" (one attribute, id 3), 2 "Gale" (attributes 0
// and 2), 3 "Shard" (none, cannot be equipped).
inline constexpr int32_t kEmber = 1;
inline constexpr int32_t kGale = 2;
inline constexpr int32_t kShard = 3;

class PowerWorld {
public:
    PowerWorld()
    {
        SetCommon(SampleText("powercommoncfg.ini"));
        Install("PowerTemplateCfg", gPowerTemplateCfgCreator, SampleText("powertemplatecfg.txt"));
        Install("PowerNpcCfg", gPowerNpcCfgCreator, SampleText("powernpccfg.txt"));
        Install("PowerModelCfg", gPowerModelCfgCreator, SampleText("powermodel.txt"));
        Install("PowerShopCfg", gPowerShopCfgCreator, SampleText("powershopcfg.txt"));
        Install("PowerGroupCfg", gPowerGroupCfgCreator, SampleText("powergroupcfg.txt"));
        if (SCreatePowerPool(0) != 1)
            std::abort();
    }
    ~PowerWorld()
    {
        g_PowerPool.Free();
        for (auto it = m_slots.rbegin(); it != m_slots.rend(); ++it) {
            *it->slot = it->before;
            it->reader->Release();
            it->table->Release();
        }
    }
    PowerWorld(const PowerWorld&) = delete;
    PowerWorld& operator=(const PowerWorld&) = delete;

    void SetCommon(const std::string& ini)
    {
        Put(SCfgSlotOf("PowerCommonCfg"), itemtest::Parse<SIniConfigHelper>(gPowerCommonCfgCreator, ini));
    }
    // Templates of the test's own, by column.
    void SetTemplates(const std::vector<Cells>& rows)
    {
        Put(SCfgSlotOf("PowerTemplateCfg"),
            itemtest::Parse<STabConfigHelper>(gPowerTemplateCfgCreator,
                                              itemtest::TabText(gPowerTemplateCfgCreator, rows)));
    }
    // A string table whose string id n (row n - 1) has the given text.
    void SetStrings(const std::map<int32_t, std::string>& texts)
    {
        std::vector<Cells> rows(texts.empty() ? 0 : static_cast<size_t>(texts.rbegin()->first));
        for (const auto& [id, text] : texts)
            rows[static_cast<size_t>(id - 1)] = {{kStringResText, text}};
        Put(SCfgSlotOf("StringRes"),
            itemtest::Parse<STabConfigHelper>(gStringResCreator, itemtest::TabText(gStringResCreator, rows)));
    }

private:
    struct Slot {
        ILogicCfgReader** slot;
        ILogicCfgReader* before;
        ILogicCfgReader* reader;
        ILogicCfg* table;
    };
    void Install(const char* name, STabConfigCreator& creator, const std::string& text)
    {
        int32_t slot = -1;
        for (int32_t i = 0; i < kCfgReaderCount; ++i)
            if (std::string(kCfgReaderNames[i]) == name)
                slot = i;
        Put(slot, itemtest::Parse<STabConfigHelper>(creator, text));
    }
    void Put(int32_t slotIndex, ILogicCfg* table)
    {
        ILogicCfgReader** slot = &SGetClientCfgList().m_fixed[slotIndex];
        auto* reader = new itemtest::FixedReader(table);
        m_slots.push_back({slot, *slot, reader, table});
        *slot = reader;
    }
    std::vector<Slot> m_slots;
};

} // namespace powertest
