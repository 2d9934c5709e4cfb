// The armour-set state of worn equipment.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "item/armorset_monitor.h"
#include "tests/logic/item/item_side_fixture.h"

namespace {

using sidetest::kAmulet;
using sidetest::kAmulet2;
using sidetest::kBlade;
using sidetest::kCharm;
using sidetest::kShield;

using ArmorsetMonitor = sidetest::SideWorld;

// "set:worn[pieces]" per record in use, in record order.
std::string Describe(const SArmorsetMonitor& m)
{
    std::string out;
    for (int32_t i = 0; i < m.GetCount(); ++i) {
        const SArmorSetState& s = m.Record(i);
        // Each record adds "set:worn[", space-separated from the previous one; with a shield in
        // part 17 and a blade and an amulet in 19 and 20 this gives "2:1[4] 1:2[0,1]".
        out += (out.empty() ? "" : " ") + std::to_string(s.ArmorID) + ":" + std::to_string(s.ActivedCount) + "[";
        std::string pieces;
        // Lists, comma-separated, every part index of the set whose activation bit is nonzero.
        for (int32_t n = 0; n < SArmorSetState::kParts; ++n)
            if (s.IsPartActivated(n) != 0)
                pieces += (pieces.empty() ? "" : ",") + std::to_string(n);
        out += pieces + "]";
    }
    return out;
}

// Each case wears items by equip part and compares the monitor's description after recomputing.
TEST_F(ArmorsetMonitor, WornPiecesCountOncePerSetPiece)
{
    struct Worn {
        int32_t part;
        SItemKind kind;
        bool broken = false;
    };
    struct Case {
        const char* name;
        std::vector<Worn> worn;
        const char* expected;
    } cases[] = {
        {"two pieces of one set", {{17, kBlade}, {18, kAmulet}}, "1:2[0,1]"},
        {"a second item of a category counts once", {{18, kAmulet}, {19, kAmulet2}}, "1:1[1]"},
        {"two sets in the order worn", {{17, kShield}, {19, kBlade}, {20, kAmulet}}, "2:1[4] 1:2[0,1]"},
        {"a category whose set has no row", {{17, kCharm}}, ""},
        {"parts outside 17..27 form no set", {{16, kBlade}, {28, kAmulet}}, ""},
        {"the last set part counts", {{27, kBlade}}, "1:1[0]"},
        {"broken equipment is not effective", {{17, kBlade, true}, {18, kAmulet}}, "1:1[1]"},
        {"nothing worn", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // -1 marks an empty part; worn items store the index that Make returns.
        int32_t slots[SArmorsetMonitor::kEquipSlots];
        for (int32_t& s : slots)
            s = -1;
        // Ids start at 700 and rise per worn item, so no two items share an id.
        uint32_t id = 700;
        for (const Worn& w : c.worn) {
            slots[w.part] = Make(w.kind, 1, id++);
            // Durability 0 out of 10 makes the item broken, and the case expects it to add no
            // piece.
            if (w.broken) {
                SGetItem(slots[w.part])->fields[kItemFldMaxDurability] = 10;
                SGetItem(slots[w.part])->fields[kItemFldDurability] = 0;
            }
        }
        SArmorsetMonitor m;
        // Records of an earlier state are dropped.
        m.OnEquipChanged(slots);
        // Describing after a second call over the same slots must match one call, so counts do not
        // pile up.
        m.OnEquipChanged(slots);
        EXPECT_EQ(Describe(m), c.expected);
        // Items are released per case so the next case starts with none made.
        for (int32_t s : slots)
            if (s >= 0)
                SReleaseItem(s);
    }
}

TEST_F(ArmorsetMonitor, FindStateLooksOnlyAtRecordsInUse)
{
    int32_t slots[SArmorsetMonitor::kEquipSlots];
    for (int32_t& s : slots)
        s = -1;
    slots[17] = Make(kShield, 1, 710);
    SArmorsetMonitor m;
    m.OnEquipChanged(slots);
    // A shield in part 17 belongs to set 2 as its part 4.
    ASSERT_NE(m.FindState(2), nullptr);
    EXPECT_EQ(m.FindState(2)->ActivedCount, 1);
    EXPECT_EQ(m.FindState(2)->IsPartActivated(4), 1u);
    // Other part indices, including the negative one, report no activation.
    for (int32_t n : {-1, 3, 11})
        EXPECT_EQ(m.FindState(2)->IsPartActivated(n), 0u) << n;
    // Set 1 exists but nothing of it is worn, so it has no record.
    for (int32_t id : {0, -1, 1, 9})
        EXPECT_EQ(m.FindState(id), nullptr) << id;
    m.Clear();
    EXPECT_EQ(m.GetCount(), 0);
    EXPECT_EQ(m.FindState(2), nullptr);
    SReleaseItem(slots[17]);
}

TEST_F(ArmorsetMonitor, TheListKeepsItsMonitorWithTheEquipment)
{
    // After Reset the list holds no monitor until equipment is worn.
    EXPECT_EQ(List().ArmorsetMonitor(), nullptr) << "cleared after Reset";
    ASSERT_TRUE(Give(kBlade, 1, 720, kPosEquip, 17));
    ASSERT_NE(List().ArmorsetMonitor(), nullptr);
    EXPECT_EQ(Describe(*List().ArmorsetMonitor()), "1:1[0]");
    ASSERT_TRUE(Give(kAmulet, 1, 721, kPosEquip, 18));
    EXPECT_EQ(Describe(*List().ArmorsetMonitor()), "1:2[0,1]");

    // The slot index is read before removal so the item can still be released afterwards.
    const int32_t index = List().EquipSlot(17);
    ASSERT_TRUE(List().RemoveByID(720));
    SReleaseItem(index);
    // With the blade gone only the amulet's part 1 remains.
    EXPECT_EQ(Describe(*List().ArmorsetMonitor()), "1:1[1]");

    // The scripts' recomputation reads the same equipment.
    List().OnEquipChanged(0);
    EXPECT_EQ(Describe(*List().ArmorsetMonitor()), "1:1[1]");
    List().Reset(0);
    EXPECT_EQ(List().ArmorsetMonitor(), nullptr);
}

} // namespace
