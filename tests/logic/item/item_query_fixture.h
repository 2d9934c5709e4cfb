#pragma once
// The world of the item query tests: the world objects' test world (client
// core, scripts logging OnItemEvent and OnPlayerEvent, NPC, player and map
// pools) with an item world of the test's own template rows
// (tests/item/item_world.h) and the other item tables the queries read,
// installed by column number. System messages read the string table given
// with Strings().

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/item_compound_tables.h"
#include "config/item_improve_tables.h"
#include "config/item_settings.h"
#include "config/item_shop_tables.h"
#include "config/item_templates.h"
#include "config/string_tables.h"
#include "core/client_core.h"
#include "item/item.h"
#include "item/item_pool.h"
#include "player/feature_world.h"
#include "tests/config/table_fixture.h"
#include "tests/logic/item/item_fixture.h"
#include "tests/support/lua_event_log.h"
#include "tests/logic/world/world_fixture.h"

namespace itemqtest {

using itemtest::Cells;
using itemtest::IniKeys;
using itemtest::ItemTables;

// The player's talent style as the talent list would give it.
class TalentStyleWorld final : public SNoPlayerFeatureWorld {
public:
    int32_t key = 0;
    int32_t CurTalentStyleKey() override { return key; }
};

// A template row of the kind with the cells given (the kind's own columns
// filled in, so the row matches the kind it is found by).
inline Cells KindRow(const SItemKind& kind, Cells cells)
{
    cells[kItemAttrGeneral] = std::to_string(kind.general);
    cells[kItemAttrDetail] = std::to_string(kind.detail);
    cells[kItemAttrParticular] = std::to_string(kind.particular);
    cells[kItemAttrLevel] = std::to_string(kind.level);
    if (cells.find(kItemAttrName) == cells.end())
        cells[kItemAttrName] = "item";
    return cells;
}

class ItemQueryWorld : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Lua(zktest::LuaEventLoggerScript({"OnItemEvent", "OnPlayerEvent"})));
        m_savedHooks = SGetClientCoreHooks();
        SClientCoreHooks hooks = m_savedHooks;
        hooks.stringResText = [](int32_t id) { return SGetStringResText(id, SGetStringResTable()); };
        SSetClientCoreHooks(hooks);
        SSetPlayerFeatureWorld(&talents);
        ClearEvents();
    }
    void TearDown() override
    {
        m_items.reset();
        SSetPlayerFeatureWorld(nullptr);
        SSetClientCoreHooks(m_savedHooks);
        WorldTest::TearDown();
    }

    // The item world of the tables (the previous one and its items go).
    void Build(const ItemTables& t)
    {
        m_items.reset();
        m_items = std::make_unique<itemtest::ItemWorld>(t);
    }
    // Templates by registered table name with the fixture's "itemcfg.ini"
    // and `keys` on top.
    void Build(const std::map<std::string, std::vector<Cells>>& templates, const IniKeys& keys = {})
    {
        ItemTables t;
        t.templates = templates;
        t.itemCfg = itemtest::FixtureItemCfg();
        for (const auto& [at, value] : keys)
            t.itemCfg[at] = value;
        Build(t);
    }

    // A new pool item of the kind; the test fails when there is none.
    SItem& Make(const SItemKind& kind, int32_t count = 1)
    {
        const int32_t index = SCreateItem(0, kind, count);
        EXPECT_GE(index, 0) << kind.general << "," << kind.detail << "," << kind.particular << "," << kind.level;
        static SItem none;
        return index >= 0 ? *SGetItem(index) : none;
    }

    // A fixed table of the reader block from rows by column number.
    bool Table(const char* name, STabConfigCreator& creator, const std::vector<cfgtest::Row>& rows)
    {
        cfgtest::TablePtr table = cfgtest::ParseRows(creator, rows);
        return table != nullptr && tables.Install(SCfgSlotOfName(name), table.release());
    }
    static int32_t SCfgSlotOfName(const char* name)
    {
        for (int32_t i = 0; i < kCfgReaderCount; ++i)
            if (std::string(name) == kCfgReaderNames[i])
                return i;
        return -1;
    }
    // String ids to texts.
    bool Strings(const std::map<int32_t, std::string>& texts)
    {
        std::vector<cfgtest::Row> rows(static_cast<size_t>(texts.rbegin()->first));
        for (const auto& [id, text] : texts)
            rows[static_cast<size_t>(id - 1)][kStringResText] = text;
        return Table("StringRes", gStringResCreator, rows);
    }

    TalentStyleWorld talents;

private:
    std::unique_ptr<itemtest::ItemWorld> m_items;
    SClientCoreHooks m_savedHooks;
};

} // namespace itemqtest
