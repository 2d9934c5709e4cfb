// Saved suits: the suit message, membership with the paired positions,
// saving and switching, the clean-up on removal, the suit upgrade test and
// the armour-set state lookup.
#include <cstring>
#include <memory>

#include "base/byte_order.h"
#include "item/armorset_monitor.h"
#include "tests/logic/item/item_inlay_fixture.h"

using namespace inlaytest;

namespace {

// Message 119: a count, then `records` records of 31 ids (`bytes` more
// bytes of a cut record after them).
std::vector<uint8_t> SuitsMsg(int32_t count, const std::vector<std::vector<uint32_t>>& records, size_t extra = 0)
{
    // Each record is 31 ids of 4 bytes, so 124 bytes, after 5 leading bytes for the type byte and
    // the little-endian count. For example, 2 records with 5 extra bytes make 5 + 248 + 5 = 258
    // bytes, all zero except what is stored.
    std::vector<uint8_t> m(5 + 124 * records.size() + extra, 0);
    m[0] = 119;
    StoreLe32(m.data() + 1, static_cast<uint32_t>(count));
    for (size_t r = 0; r < records.size(); ++r)
        for (size_t p = 0; p < records[r].size() && p < 31; ++p)
            StoreLe32(m.data() + 5 + 124 * r + 4 * p, records[r][p]);
    return m;
}

bool SendExact(SPlayerItemList& list, const std::vector<uint8_t>& m)
{
    // Hands the whole buffer to OnSavedSuits through the fixture helper. The result says whether
    // the message was read.
    return inlaytest::SendExact(m, [&](const uint8_t* p, uint32_t n) { return list.OnSavedSuits(p, n); });
}

} // namespace

class Suits : public InlayWorld {
protected:
    // Saved suits hold pool indices, not ids, so the assertions compare them with the held item's
    // pool index.
    int32_t Index(uint32_t id) { return Get(id).GetPoolIndex(); }
};

TEST_F(Suits, SuitMessageReadsWholeRecordsOnly)
{
    const uint32_t helm = Hold(kHelm);
    const uint32_t ring = Hold(kRing);
    // Record 0 holds the helm, the ring at its paired position 6, and an unheld id at 7 that must
    // read back as -1.
    std::vector<uint32_t> first(31, 0);
    first[1] = helm;
    first[6] = ring;
    first[7] = 4242;  // not held
    std::vector<uint32_t> second(31, 0);
    second[1] = helm;
    const struct {
        const char* name;
        int32_t count;
        size_t records, extra;
        bool read;
        size_t suits;  // after the message
    } cases[] = {
        {"two whole records", 2, 2, 0, true, 2},
        {"fewer than the message holds", 1, 2, 5, true, 1},
        {"none", 0, 0, 0, true, 0},
        // A count past the end reads the whole records the message holds.
        {"count past the end", 3, 2, 0, true, 2},
        {"count past the end into a cut record", 3, 2, 123, true, 2},
        {"huge count", 0x7fffffff, 1, 0, true, 1},
        {"count that wraps 32 bits", 0x02108422, 1, 0, true, 1},
        {"negative count", -1, 2, 0, true, 0},
    };
    // A count of 1 over 2 records and 5 stray bytes reads 1 suit. Counts past the end stop at the
    // last whole record, so 123 extra bytes, one short of a record, add nothing. 0x02108422 x 124
    // is 2^32 + 120, which would wrap to 120 bytes, yet the one whole record is still read. A
    // negative count reads no suit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One suit held before, which a refused message leaves alone and a
        // read one replaces.
        ASSERT_TRUE(SendExact(*list, SuitsMsg(1, {second})));
        std::vector<std::vector<uint32_t>> records;
        for (size_t r = 0; r < c.records; ++r)
            records.push_back(r == 0 ? first : second);
        EXPECT_EQ(SendExact(*list, SuitsMsg(c.count, records, c.extra)), c.read);
        if (!c.read) {
            ASSERT_EQ(list->SavedSuits().size(), 1u);
            EXPECT_EQ(list->SavedSuits()[0][6], -1);
            continue;
        }
        ASSERT_EQ(list->SavedSuits().size(), c.suits);
        if (c.suits == 0)
            continue;
        const auto& suit = list->SavedSuits()[0];
        // Only record 0 is checked: the helm keeps position 1, the ring position 6, the unheld id
        // and the empty position 0 read -1, and the ring belongs to suit 0.
        EXPECT_EQ(suit[1], Index(helm));
        EXPECT_EQ(suit[6], Index(ring));
        EXPECT_EQ(suit[7], -1);
        EXPECT_EQ(suit[0], -1);
        EXPECT_EQ(list->ChkEquipBelongSuit(ring, 0), 1u);
    }
    // Without a whole count nothing is read.
    ASSERT_TRUE(SendExact(*list, SuitsMsg(1, {second})));
    // Four bytes are one short of the type byte and count. Both this and a null buffer are
    // refused, and the suit loaded just before survives.
    EXPECT_FALSE(SendExact(*list, {119, 1, 0, 0}));
    EXPECT_FALSE(list->OnSavedSuits(nullptr, 5));
    EXPECT_EQ(list->SavedSuits().size(), 1u);
}

TEST_F(Suits, MembershipAtOwnAndPairedPositions)
{
    const uint32_t ring = Hold(kRing);
    const uint32_t orb = Hold(kOrb);
    const uint32_t helm = Hold(kHelm);
    const uint32_t herb = Hold(kHerb);
    std::vector<std::vector<uint32_t>> suits(2, std::vector<uint32_t>(31, 0));
    suits[0][6] = ring;   // a ring's paired position
    suits[0][26] = orb;   // detail 19's second position
    suits[0][1] = helm;
    suits[1][7] = ring;   // its own position
    suits[1][2] = helm;   // not the helm's position
    suits[1][3] = herb;
    ASSERT_TRUE(SendExact(*list, SuitsMsg(2, suits)));
    const struct {
        uint32_t id;
        int32_t suit;
        uint32_t in;
    } cases[] = {
        {ring, 0, 1}, {ring, 1, 1}, {orb, 0, 1},  {orb, 1, 0},    {helm, 0, 1}, {helm, 1, 0},
        {herb, 1, 0}, {ring, 2, 0}, {ring, -1, 0}, {9999, 0, 0},
    };
    // A ring counts at its own position 7 and its paired position 6, and the orb counts at 26. The
    // helm counts only at its own position 1, not at 2, and the herb at 3 never counts. Suits 2
    // and -1 lie outside the two loaded suits, and id 9999 is not held, so all of these give 0.
    for (const auto& c : cases)
        EXPECT_EQ(list->ChkEquipBelongSuit(c.id, c.suit), c.in) << c.id << " in " << c.suit;
}

TEST_F(Suits, SaveSwitchAndSavedEvent)
{
    ASSERT_EQ(list->GetSuitCnt(), 2);
    const uint32_t helm = Hold(kHelm, 1, kPosEquip, 1);
    const uint32_t ring = Hold(kRing, 1, kPosEquip, 6);
    ClearEvents();
    // Saving into suit 1 copies the pool indices of the helm in equipment slot 1 and the ring in
    // slot 6 into that suit and raises one event; suit 0 stays empty.
    list->OnSaveSuitSucess(1);
    EXPECT_EQ(Events(), std::vector<std::string>{"OnItemEvent.OnSaveSuitSucess 1"});
    EXPECT_EQ(list->SavedSuits()[1][1], Index(helm));
    EXPECT_EQ(list->SavedSuits()[1][6], Index(ring));
    EXPECT_EQ(list->SavedSuits()[0][1], -1);
    ClearEvents();
    // With two suits, 2 and -1 are out of range, so none of the three calls raises an event or
    // sends a request.
    for (int32_t n : {2, -1}) {
        list->OnSaveSuitSucess(n);
        list->ReqSaveSuit(n);
        list->ReqSwitchSuit(n);
    }
    EXPECT_EQ(Events(), std::vector<std::string>{});
    EXPECT_TRUE(Sent().empty());
    list->ReqSaveSuit(0);
    list->ReqSwitchSuit(1);
    // The switch goes out under the name ReqSwthSuit; both requests carry the suit number as a
    // tagged int.
    EXPECT_EQ(Sent(), (std::vector<std::string>{Req("ReqSaveSuit", I(0)), Req("ReqSwthSuit", I(1))}));
}

TEST_F(Suits, RemovingEquipmentClearsOnlyTheEntryHoldingIt)
{
    const uint32_t ring = Hold(kRing, 1, kPosEquip, 6);
    const uint32_t other = Hold(kRing, 1, kPosEquip, 7);
    std::vector<std::vector<uint32_t>> suits(1, std::vector<uint32_t>(31, 0));
    suits[0][6] = ring;
    suits[0][7] = other;
    ASSERT_TRUE(SendExact(*list, SuitsMsg(1, suits)));
    // Taken before the removal, so the check at position 7 compares with the untouched entry's
    // index.
    const int32_t otherIndex = Index(other);
    // Both rings are the same kind, so clearing must go by the entry that holds the removed one,
    // here position 6.
    ASSERT_TRUE(list->RemoveByID(ring));
    EXPECT_EQ(list->SavedSuits()[0][6], -1);
    EXPECT_EQ(list->SavedSuits()[0][7], otherIndex);
}

TEST_F(Suits, SuitUpgradeTestOrder)
{
    struct Case {
        const char* name;
        SItemKind main, material;
        int32_t mainPotency;
        uint32_t mainExpiry, materialExpiry;
        int32_t code;
    };
    const Case cases[] = {
        {"upgradable", kHelm, kHelm, 0, 0, 0, 0},
        {"at the top potency", kHelm, kHelm, 5, 0, 0, 46},
        {"attribute equipment", kBlade, kBlade, 0, 0, 0, 46},
        {"other position", kHelm, kGlove, 0, 0, 0, 47},
        {"material not equipment", kHelm, kHerb, 0, 0, 0, 47},
        {"expiring main", kHelm, kHelm, 0, 100, 0, 45},
        {"expiring material", kHelm, kHelm, 0, 0, 100, 45},
        {"no first random attribute", kHelm, kCapless, 0, 0, 0, 49},
        {"random value 0 (method 1)", kHelm, kHat, 0, 0, 0, 49},
        {"no suit upgrade row", kGlove, kGlove, -5, 0, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clear and Reset(0) empty the list so the case's two items are the only ones held.
        list->Clear();
        list->Reset(0);
        const uint32_t main = Hold(c.main);
        const uint32_t material = Hold(c.material);
        Get(main).fields[kItemFldPotency] = c.mainPotency;
        Get(main).fields[kItemFldExpiry] = static_cast<int32_t>(c.mainExpiry);
        Get(material).fields[kItemFldExpiry] = static_cast<int32_t>(c.materialExpiry);
        // Frames from earlier cases are dropped, so Sent sees only this case's request.
        sent.frames.clear();
        EXPECT_EQ(list->ChkSuitUpgrade(main, material), c.code);
        // The request goes out only when the check returns 0; any other code leaves nothing sent.
        list->ReqSuitUpgrade(main, material);
        if (c.code == 0)
            EXPECT_EQ(Sent(), std::vector<std::string>{Req("ReqSuitUpgrade", U(main) + U(material))});
        else
            EXPECT_TRUE(Sent().empty());
    }
    const uint32_t helm = Hold(kHelm);
    // An unheld id as either the main item or the material gives 48.
    EXPECT_EQ(list->ChkSuitUpgrade(helm, 9999), 48);
    EXPECT_EQ(list->ChkSuitUpgrade(9999, helm), 48);
    // A random value of method 1 above 0 passes.
    const uint32_t hat = Hold(kHat);
    // A positive first random value lets the hat pass, where the value 0 in the table gave 49.
    Get(hat).randomVals[0] = 4;
    EXPECT_EQ(list->ChkSuitUpgrade(helm, hat), 0);
}

TEST_F(Suits, ArmourSetStateWithoutMonitorIsNone)
{
    // No armour-set monitor is set up, so the lookup has nothing to search.
    EXPECT_EQ(list->FindArmorSetState(1), nullptr);
}
