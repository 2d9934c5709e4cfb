#pragma once
// The equipment improvement world (tests/item/item_upgrade_fixture.h) with
// the kinds of the slot work and the suits:
//   blade   0,16,1,1  attribute equipment, level requirement 30, colour 2, at most 3 slots
//   helm    0,1,1,1   ordinary equipment (part 1), suit upgrades to potency 5
//   hat     0,1,2,1   another helm, random attribute method 1
//   capless 0,1,3,1   a helm whose first random attribute type is -1
//   glove   0,4,1,1   ordinary equipment of part 4, no suit upgrade row
//   ring    0,6,1,1   part 7, also 6
//   orb     0,19,1,1  part 20, also 26
//   chisel  2,1,7,0   (materials find their row by detail)
//   stone   2,2,1,1   inlay stone
//   twin    2,3,1,1   another detail, same general, particular and level
//   stone2  2,4,1,2   inlay stone of level 2
//   tool    2,5,2,0   un-inlay tool
//   herb    1,1,0,0
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "item/item_inlay.h"
#include "tests/logic/item/item_upgrade_fixture.h"

namespace inlaytest {

using itemqtest::KindRow;
using itemtest::Cells;
using upgtest::I;
using upgtest::U;

inline constexpr SItemKind kBlade{0, 16, 1, 1};
inline constexpr SItemKind kHelm{0, 1, 1, 1};
inline constexpr SItemKind kHat{0, 1, 2, 1};
inline constexpr SItemKind kCapless{0, 1, 3, 1};
inline constexpr SItemKind kGlove{0, 4, 1, 1};
inline constexpr SItemKind kRing{0, 6, 1, 1};
inline constexpr SItemKind kOrb{0, 19, 1, 1};
inline constexpr SItemKind kChisel{2, 1, 7, 0};
inline constexpr SItemKind kStone{2, 2, 1, 1};
inline constexpr SItemKind kTwin{2, 3, 1, 1};
inline constexpr SItemKind kStone2{2, 4, 1, 2};
inline constexpr SItemKind kTool{2, 5, 2, 0};
inline constexpr SItemKind kHerb{1, 1, 0, 0};

// Hands a message to `read` (pointer, length) in a buffer of exactly its
// length, so the address sanitizer sees any read past it; read's answer.
template <class Read>
bool SendExact(const std::vector<uint8_t>& m, Read read)
{
    auto exact = std::make_unique<uint8_t[]>(m.size());
    if (!m.empty())
        std::memcpy(exact.get(), m.data(), m.size());
    return read(exact.get(), static_cast<uint32_t>(m.size()));
}

class InlayWorld : public upgtest::UpgradeWorld {
protected:
    void Prepare() override
    {
        if (m_built)
            return;
        m_built = true;
        list->GetIdMap().clear();
        list->Reset(0);
        Cells helm = upgtest::Piece("30", "0");
        helm[kItemRandomAttrTypeMethod] = "0";
        helm[kItemRandomAttrType0] = "3";
        helm[kItemRandomAttrVal0] = "10";
        Cells hat = helm;
        hat[kItemRandomAttrTypeMethod] = "1";
        Cells capless = helm;
        capless[kItemRandomAttrType0] = "-1";
        Build({{"itematker", {KindRow(kBlade, upgtest::Piece("30", "2"))}},
               {"itemhelm", {KindRow(kHelm, helm), KindRow(kHat, hat), KindRow(kCapless, capless)}},
               {"itemcuff", {KindRow(kGlove, helm)}},
               {"itemring", {KindRow(kRing, helm)}},
               {"itemmagicer", {KindRow(kOrb, upgtest::Piece("30", "2"))}},
               {"itemmaterial",
                {KindRow(kChisel, upgtest::Material("1", "0")), KindRow(kStone, upgtest::Material("1", "0")),
                 KindRow(kTwin, upgtest::Material("1", "0")), KindRow(kStone2, upgtest::Material("1", "0")),
                 KindRow(kTool, upgtest::Material("1", "0"))}},
               {"itemmedicine", {KindRow(kHerb, {{kItemAttrStack, "20"}})}}},
              [] {
                  itemtest::IniKeys keys = upgtest::CostKeys();
                  keys[{kItemCfgCreateSlot, kItemArmsCreateSlotLmt}] = "3";
                  keys[{kItemCfgCommonVar, kItemShortcutDressup}] = "2";
                  return keys;
              }());
        ASSERT_TRUE(Table("SuitUpgradeCfg", gSuitUpgradeCfgCreator,
                          {{{kSuitUpgradePartId, "1"}, {kSuitUpgradeMaxLv, "5"}, {kSuitUpgradeCanUpgrade, "1"}}}));
        list->Reset(0);
    }

    // A held item of the kind with a colour; its id.
    uint32_t HoldColoured(const SItemKind& kind, int32_t colour, int32_t count = 1, int32_t place = kPosItemBox)
    {
        const uint32_t id = Hold(kind, count, place);
        Get(id).colour = colour;
        return id;
    }
    // A stone in the equipment's slot (a pool item in no box).
    void Inlay(uint32_t equipId, int32_t slot, const SItemKind& kind)
    {
        SItem& stone = Make(kind);
        Get(equipId).slots[static_cast<size_t>(slot)] = stone.GetPoolIndex();
    }

private:
    bool m_built = false;
};

} // namespace inlaytest
