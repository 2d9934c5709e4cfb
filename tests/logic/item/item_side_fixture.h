#pragma once
// The item list's world (tests/item/player_item_list_fixture.h) with the
// kinds the side lists look at: upgradable attribute equipment of three
// armour categories, upgrade stones, fitting-room clothes by figure part,
// and the armour set and armour category tables.
#include <cstdint>
#include <string>
#include <vector>

#include "config/cfg_list.h"
#include "config/item_improve_tables.h"
#include "tests/logic/item/player_item_list_fixture.h"

namespace sidetest {

using itemtest::Cells;
using listtest::Events;

// Attribute equipment of parts 17, 18, 19 (details 16, 17, 18).
inline constexpr SItemKind kBlade{0, 16, 1, 1};     // category 1, set 1
inline constexpr SItemKind kAmulet{0, 17, 1, 1};    // category 2, set 1
inline constexpr SItemKind kAmulet2{0, 17, 2, 1};   // category 2 as well
inline constexpr SItemKind kShield{0, 18, 1, 1};    // category 3, set 2
inline constexpr SItemKind kCharm{0, 18, 2, 1};     // category 4: no set row
// Upgrade stones (general 2, particular 4) and a material that is none.
inline constexpr SItemKind kStone{2, 1, 4, 1};
inline constexpr SItemKind kStone2{2, 2, 4, 1};
inline constexpr SItemKind kOre{2, 3, 0, 1};
// Clothes for the fitting room, by figure part.
inline constexpr SItemKind kHat{0, 1, 1, 1};        // figure part 3
inline constexpr SItemKind kHat2{0, 1, 2, 1};       // figure part 3
inline constexpr SItemKind kCoat{0, 1, 3, 1};       // figure part 5
inline constexpr SItemKind kVeil{0, 1, 4, 1};       // no figure part (-1)

inline Cells EquipRow(const char* name, const SItemKind& k, int category)
{
    Cells row = listtest::Row(name, k, 1);
    row[kItemAttrActiveType] = "2";
    row[kItemAttrArmorsetId] = std::to_string(category);
    return row;
}

inline Cells FigureRow(const char* name, const SItemKind& k, int figure)
{
    Cells row = listtest::Row(name, k, 1);
    row[kItemAttrFigurePart] = std::to_string(figure);
    return row;
}

inline itemtest::ItemTables SideTables()
{
    itemtest::ItemTables t = listtest::ListTables();
    t.templates["itematker"] = {EquipRow("Blade", kBlade, 1)};
    t.templates["itemlifer"] = {EquipRow("Amulet", kAmulet, 2), EquipRow("Amulet II", kAmulet2, 2)};
    t.templates["itemdefender"] = {EquipRow("Shield", kShield, 3), EquipRow("Charm", kCharm, 4)};
    t.templates["itemmaterial"] = {listtest::Row("Stone", kStone, 20), listtest::Row("Stone II", kStone2, 20),
                                   listtest::Row("Ore", kOre, 20)};
    t.templates["itemhelm"] = {FigureRow("Hat", kHat, 3), FigureRow("Hat II", kHat2, 3), FigureRow("Coat", kCoat, 5),
                               FigureRow("Veil", kVeil, -1)};
    return t;
}

// Set 1 has categories 1 and 2 (pieces 0 and 1), set 2 category 3 (piece
// 4); category 4 maps to set 9, which has no row.
inline std::vector<Cells> ArmorSets()
{
    Cells one{{kArmorsetId, "1"}, {kArmorsetNameCol, "Valley"}};
    for (int n = 0; n < kArmorsetPartCount; ++n)
        one[kArmorsetPart0CateId + n] = "0";
    Cells two = one;
    one[kArmorsetPart0CateId + 0] = "1";
    one[kArmorsetPart0CateId + 1] = "2";
    two[kArmorsetId] = "2";
    two[kArmorsetPart0CateId + 4] = "3";
    return {one, two};
}

inline std::vector<Cells> ArmorCategories()
{
    return {{{kArmorCateId, "1"}, {kArmorsetMappingId, "1"}},
            {{kArmorCateId, "2"}, {kArmorsetMappingId, "1"}},
            {{kArmorCateId, "3"}, {kArmorsetMappingId, "2"}},
            {{kArmorCateId, "4"}, {kArmorsetMappingId, "9"}}};
}

// Installs parsed tables in the fixed slots of the client's reader block
// and puts the slots back when it goes.
class FixedTables {
public:
    FixedTables() = default;
    FixedTables(const FixedTables&) = delete;
    FixedTables& operator=(const FixedTables&) = delete;
    ~FixedTables()
    {
        for (auto it = m_slots.rbegin(); it != m_slots.rend(); ++it) {
            *it->slot = it->before;
            it->reader->Release();
            it->table->Release();
        }
    }
    void Install(int32_t slotIndex, STabConfigCreator& creator, const std::vector<Cells>& rows)
    {
        ILogicCfg* table = itemtest::Parse<STabConfigHelper>(creator, itemtest::TabText(creator, rows));
        ILogicCfgReader** slot = &SGetClientCfgList().m_fixed[slotIndex];
        auto* reader = new itemtest::FixedReader(table);
        m_slots.push_back({slot, *slot, reader, table});
        *slot = reader;
    }

private:
    struct Slot {
        ILogicCfgReader** slot;
        ILogicCfgReader* before;
        ILogicCfgReader* reader;
        ILogicCfg* table;
    };
    std::vector<Slot> m_slots;
};

class SideWorld : public listtest::ItemListWorld {
protected:
    void SetUp() override
    {
        ItemListWorld::SetUp();
        if (HasFatalFailure())
            return;
        world.reset();
        world = std::make_unique<itemtest::ItemWorld>(SideTables());
        armour = std::make_unique<FixedTables>();
        armour->Install(SCfgSlotOf("armorset"), gArmorsetCfgCreator, ArmorSets());
        armour->Install(SCfgSlotOf("armormapping"), gArmorMappingCfgCreator, ArmorCategories());
        ClearRaised();
    }
    void TearDown() override
    {
        List().Clear();
        armour.reset();
        ItemListWorld::TearDown();
    }

    // The events of the side lists alone (the box, bag and task events of
    // the steps are left out).
    Events SideLogged()
    {
        Events out;
        for (const std::string& line : Logged())
            if (line.rfind("OnItemEvent.ItemBoxChged", 0) != 0 && line.rfind("TaskEnv.", 0) != 0 &&
                line.rfind("OnItemEvent.OnItemRmv", 0) != 0 && line.rfind("OnItemEvent.OnItemPostRmv", 0) != 0 &&
                line.rfind("OnItemEvent.OnBagStateChged", 0) != 0)
                out.push_back(line);
        return out;
    }

    std::unique_ptr<FixedTables> armour;
};

} // namespace sidetest
