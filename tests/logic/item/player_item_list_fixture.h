#pragma once
// The local player with a small item world for the item list's tests: the
// player core with its Lua event recorder (OnItemEvent, OnCombatEvent,
// OnPlayerEvent and TaskEnv calls are logged in order), item templates for
// a few kinds, "itemcfg.ini" and "playercfg.ini" keys, the string table's
// gain texts, and a recording connection for the named requests. Items in
// the events read as "item<id>" and a missing one as "nil".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "config/item_settings.h"
#include "config/player_tables.h"
#include "item/item.h"
#include "item/item_pool.h"
#include "item/player_item_list.h"
#include "tests/logic/item/item_world.h"
#include "tests/logic/player/player_feature_util.h"
#include "tests/logic/player/player_test_util.h"
#include "tolua++.h"

namespace listtest {

using itemtest::Cells;
using Events = std::vector<std::string>;

inline constexpr SItemKind kHerb{1, 1, 0, 0};      // stacks to 20, free-move category, 3 uses
inline constexpr SItemKind kFeather{1, 2, 0, 0};   // the death item
inline constexpr SItemKind kPotion{1, 3, 0, 0};    // stacks to 20, no category
inline constexpr SItemKind kBag{3, 1, 0, 1};       // a bag of 4 slots for the item box
inline constexpr SItemKind kStoreBag{3, 3, 0, 1};  // a bag of 3 slots for the store
inline constexpr SItemKind kNote{3, 2, 0, 0};      // a quest item
inline constexpr SItemKind kRobe{0, 2, 1, 1};      // equipment of part 2
inline constexpr int32_t kFreeMoveCate = 9;
inline constexpr int32_t kBagOpen = 4;             // the item box's opening size

inline Cells Row(const char* name, const SItemKind& k, int stack)
{
    return {{kItemAttrName, name},
            {kItemAttrGeneral, std::to_string(k.general)},
            {kItemAttrDetail, std::to_string(k.detail)},
            {kItemAttrParticular, std::to_string(k.particular)},
            {kItemAttrLevel, std::to_string(k.level)},
            {kItemAttrColor, "0"},
            {kItemAttrStack, std::to_string(stack)},
            {kItemAttrActiveType, "0"},
            {kItemRandomAttrTypeMethod, "0"}};
}

inline itemtest::ItemTables ListTables()
{
    itemtest::ItemTables t;
    Cells herb = Row("Herb", kHerb, 20);
    herb[kItemAttrCate0] = std::to_string(kFreeMoveCate);
    herb[kItemAttrUseTimes] = "3";
    t.templates["itemmedicine"] = {herb, Row("Feather", kFeather, 1), Row("Potion", kPotion, 20)};
    Cells bag = Row("Bag", kBag, 1);
    bag[kItemAttrQuality] = "4";
    bag[kItemAttrUserDefinedVal] = "0";
    Cells storeBag = Row("Chest", kStoreBag, 1);
    storeBag[kItemAttrQuality] = "3";
    storeBag[kItemAttrUserDefinedVal] = "1";
    // Quest templates are found by detail kind: row detail - 1.
    t.templates["itemquest"] = {bag, Row("Note", kNote, 50), storeBag};
    Cells robe = Row("Robe", kRobe, 0);
    robe[kItemAttrDurability] = "50";
    t.templates["itemarmorup"] = {robe};
    t.itemCfg = {{{kItemCfgCommonVar, kItemFreemoveCate}, std::to_string(kFreeMoveCate)},
                 {{kItemCfgCommonVar, kItemShortcutDressup}, "2"},
                 {{kItemCfgStrVar, kItemEarnSound}, "earn.wav"},
                 {{kItemCfgStrVar, kItemGainSound}, "gain.wav"}};
    return t;
}

// Shows a user object of type SItem as "item<id>".
inline int ItemToString(lua_State* L)
{
    void* const* box = static_cast<void* const*>(lua_touserdata(L, 1));
    const SItem* item = box != nullptr ? static_cast<const SItem*>(*box) : nullptr;
    if (item == nullptr)
        lua_pushstring(L, "item?");
    else
        lua_pushstring(L, ("item" + std::to_string(static_cast<int32_t>(item->GetID()))).c_str());
    return 1;
}

class ItemListWorld : public playertest::PlayerCore {
protected:
    void SetUp() override
    {
        PlayerCore::SetUp();
        Enter();
        world = std::make_unique<itemtest::ItemWorld>(ListTables());
        InstallPlayerCfg("[PlayerCommonVar]\r\nplayer_box_initsize=" + std::to_string(kBagOpen) +
                         "\r\nplayer_death_item_general=1\r\nplayer_death_item_detail=2\r\n"
                         "player_death_item_particular=0\r\nplayer_death_item_level=0\r\n");
        tolua_usertype(L(), "SItem");
        luaL_getmetatable(L(), "SItem");
        lua_pushcfunction(L(), ItemToString);
        lua_setfield(L(), -2, "__tostring");
        lua_pop(L(), 1);
        Lua("TaskEnv = { OnBagChged = function(self) events[#events + 1] = 'TaskEnv.OnBagChged' end }");
        auto& s = playertest::Strings();
        s[10] = "Got %s";
        s[11] = "Picked up %s";
        s[12] = "Bought %s";
        s[76] = "Too poor";
        s[83] = "You gain ";
        s[84] = " gold";
        s[85] = " bound gold";
        requests.Install();
        List().Reset(0);
        ClearRaised();
    }

    void TearDown() override
    {
        List().Clear();
        world.reset();
        for (auto it = m_installed.rbegin(); it != m_installed.rend(); ++it) {
            *it->slot = it->before;
            it->reader->Release();
            it->table->Release();
        }
        m_installed.clear();
        PlayerCore::TearDown();
    }

    SPlayerItemList& List() { return SGetMe()->GetItemList(); }

    void InstallPlayerCfg(const std::string& text)
    {
        InstallFixed(SCfgSlotOf("PlayerCfg"), itemtest::Parse<SIniConfigHelper>(gPlayerCfgCreator, text));
    }
    // A table in a slot of the reader block until the test ends.
    void InstallFixed(int32_t slot, ILogicCfg* table)
    {
        ILogicCfgReader** at = &SGetClientCfgList().m_fixed[slot];
        m_installed.push_back({at, *at, new itemtest::FixedReader(table), table});
        *at = m_installed.back().reader;
    }

    // A new item in the pool; its pool index.
    static int32_t Make(const SItemKind& kind, int32_t count, uint32_t id)
    {
        const int32_t index = SCreateItem(id, kind, count);
        EXPECT_GE(index, 0);
        return index;
    }
    // Adds a new item; false when the list refused it (the item is then
    // released, as the item module does).
    bool Give(const SItemKind& kind, int32_t count, uint32_t id, int32_t place, int32_t column,
              int32_t gainType = 0, int32_t row = 0)
    {
        const int32_t index = Make(kind, count, id);
        if (List().AddItem(index, place, column, row, gainType))
            return true;
        SReleaseItem(index);
        return false;
    }
    Events Logged()
    {
        Events e = Raised();
        ClearRaised();
        return e;
    }

    std::unique_ptr<itemtest::ItemWorld> world;
    playertest::RequestLog requests;

private:
    struct Installed {
        ILogicCfgReader** slot;
        ILogicCfgReader* before;
        ILogicCfgReader* reader;
        ILogicCfg* table;
    };
    std::vector<Installed> m_installed;
};

} // namespace listtest
