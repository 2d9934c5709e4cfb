#pragma once
// A small item world for the item object's tests and fuzz target: the item
// tables it reads, parsed from texts given by column or key name and handed
// out through the client's reader block (the template index, "ItemCfg",
// "NpcStatus", "InlayEffect" and the first inlay effect list), the item pool
// and an item module for the description items. Everything goes back to its
// state before when the world ends. No test framework here, so the fuzz
// target can build the same world.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/zenkar.h"
#include "config/cfg_family.h"
#include "config/cfg_list.h"
#include "config/ini_config.h"
#include "config/item_improve_tables.h"
#include "config/item_settings.h"
#include "config/item_templates.h"
#include "config/status_table.h"
#include "config/tab_config.h"
#include "core/logic_pools.h"
#include "fuzz/fuzz_tables.h"
#include "item/item.h"
#include "item/item_mgr.h"
#include "item/item_pool.h"

namespace itemtest {

// Cells of one row by column number.
using Cells = std::map<int32_t, std::string>;
// Keys of "itemcfg.ini": {section, key} -> value.
using IniKeys = std::map<std::pair<int32_t, int32_t>, std::string>;

using FixedReader = zkfuzz::TableReader;

// A tab text of every column of the declaration, a line of update flags and
// the rows.
inline std::string TabText(const STabConfigCreator& creator, const std::vector<Cells>& rows)
{
    const auto& cols = creator.GetSchema().columns;
    std::string text = zkfuzz::TabHead(creator.GetSchema(), "0");
    for (const Cells& row : rows) {
        for (size_t c = 0; c < cols.size(); ++c) {
            if (c)
                text += "\t";
            auto it = row.find(static_cast<int32_t>(c));
            if (it != row.end())
                text += it->second;
        }
        text += "\r\n";
    }
    return text;
}

// "itemcfg.ini" text of the keys given, named by the declaration.
inline std::string ItemCfgText(const IniKeys& keys)
{
    const auto& sections = gItemCfgCreator.GetSections();
    std::string text;
    int32_t current = -1;
    for (const auto& [at, value] : keys) {
        const auto [s, k] = at;
        if (s < 0 || static_cast<size_t>(s) >= sections.size() || k < 0 ||
            static_cast<size_t>(k) >= sections[static_cast<size_t>(s)].keys.size())
            std::abort();
        if (s != current) {
            text += "[" + sections[static_cast<size_t>(s)].name + "]\r\n";
            current = s;
        }
        text += sections[static_cast<size_t>(s)].keys[static_cast<size_t>(k)].name + "=" + value + "\r\n";
    }
    return text;
}

// A version of the declaration made from the text; aborts when it does not
// parse (a world without its table would test nothing).
template <class Helper>
ILogicCfg* Parse(ILogicCfgCreator& creator, const std::string& text)
{
    ILogicCfg* table = creator.Create();
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    static_cast<Helper*>(table)->SetText(copy, true);
    if (!table->Parse(nullptr))
        std::abort();
    return table;
}

// The tables of a world, by the registered names of the template tables
// ("itematker", "rand_itemstone", ...) and the others.
struct ItemTables {
    std::map<std::string, std::vector<Cells>> templates;
    IniKeys itemCfg;
    std::vector<Cells> statuses;
    std::vector<Cells> inlayEffects;
    std::vector<int32_t> inlayEffectList;   // rule ids of "inlayeffectcfg1"
};

// Answers the template index's requests for readers from parsed tables.
class TemplateSource final : public SZenkarObject<ILogicCfgMgr> {
public:
    explicit TemplateSource(const std::map<std::string, ILogicCfg*>* tables) : m_tables(tables) {}
    bool Register(const char*, ILogicCfgCreator*, int32_t) override { return false; }
    void Unregister(const char*) override {}
    ILogicCfgReader* GetReader(const char* name) override
    {
        auto it = m_tables->find(name);
        return it != m_tables->end() ? new FixedReader(it->second) : nullptr;
    }
    ILogicCfgWriter* GetWriter(const char*) override { return nullptr; }
    ILogicCfgUpdater* CreateUpdater(int32_t) override { return nullptr; }
    bool LoadAll() override { return false; }
    uint64_t GetMemSize() override { return 0; }
    void ReleaseAll() override {}

private:
    const std::map<std::string, ILogicCfg*>* m_tables;
};

class ItemWorld {
public:
    explicit ItemWorld(const ItemTables& t)
    {
        SClientCfgList& list = SGetClientCfgList();
        for (int32_t i = 0; i < kItemTemplateRegisteredCount; ++i) {
            const char* name = kItemTemplateTables[i].name;
            auto rows = t.templates.find(name);
            m_templates[name] = Parse<STabConfigHelper>(*SItemTemplateTableCreator(i),
                                                        TabText(*SItemTemplateTableCreator(i),
                                                                rows != t.templates.end() ? rows->second
                                                                                          : std::vector<Cells>{}));
        }
        TemplateSource* source = new TemplateSource(&m_templates);
        if (!SGetItemTemplateIndex().Fetch(source, &m_templateReaders))
            std::abort();
        source->Release();
        SGetItemTemplateIndex().BuildIndex();

        SetItemCfg(t.itemCfg);
        Install(&list.m_fixed[SCfgSlotOf("NpcStatus")],
                Parse<STabConfigHelper>(gStatusTemplateSetCreator, TabText(gStatusTemplateSetCreator, t.statuses)));
        Install(&list.m_fixed[SCfgSlotOf("InlayEffect")],
                Parse<STabConfigHelper>(gItemInlayEffectArrangeCreator,
                                        TabText(gItemInlayEffectArrangeCreator, t.inlayEffects)));
        std::vector<Cells> ids;
        for (int32_t id : t.inlayEffectList)
            ids.push_back({{kInlayEffectCfgId, std::to_string(id)}});
        Install(&list.m_inlayEffects[0], Parse<STabConfigHelper>(gItemInlayEffectCfgCreators[0],
                                                                 TabText(gItemInlayEffectCfgCreators[0], ids)));
        if (SCreateItemPool() != 1)
            std::abort();
        SSetItemMgr(&m_mgr);
    }

    ~ItemWorld()
    {
        SSetItemMgr(nullptr);
        g_Items.Free();
        for (auto it = m_slots.rbegin(); it != m_slots.rend(); ++it) {
            *it->slot = it->before;
            it->reader->Release();
            it->table->Release();
        }
        SGetItemTemplateIndex().Clear();
        for (auto& [name, reader] : m_templateReaders)
            reader->Release();
        for (auto& [name, table] : m_templates)
            table->Release();
    }
    ItemWorld(const ItemWorld&) = delete;
    ItemWorld& operator=(const ItemWorld&) = delete;

    // Replaces the world's "itemcfg.ini" for the rest of its life.
    void SetItemCfg(const IniKeys& keys)
    {
        Install(&SGetClientCfgList().m_fixed[SCfgSlotOf("ItemCfg")],
                Parse<SIniConfigHelper>(gItemCfgCreator, ItemCfgText(keys)));
    }

    SItemMgr& Mgr() { return m_mgr; }

private:
    struct Slot {
        ILogicCfgReader** slot;
        ILogicCfgReader* before;
        ILogicCfgReader* reader;
        ILogicCfg* table;
    };
    void Install(ILogicCfgReader** slot, ILogicCfg* table)
    {
        auto* reader = new FixedReader(table);
        m_slots.push_back({slot, *slot, reader, table});
        *slot = reader;
    }

    std::map<std::string, ILogicCfg*> m_templates;
    SCfgReaderMap m_templateReaders;
    std::vector<Slot> m_slots;
    SItemMgr m_mgr;
};

} // namespace itemtest
