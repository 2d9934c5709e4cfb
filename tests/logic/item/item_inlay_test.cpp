// Slot work on attribute equipment: the tests and requests of slot
// creation, inlay and un-inlay as tables (the first failing check decides),
// the tool choice, the slot list, and message 116.
#include <cstring>
#include <functional>
#include <memory>

#include "base/byte_order.h"
#include "tests/logic/item/item_inlay_fixture.h"

using namespace inlaytest;

namespace {

// Ids of the two pieces that Restart puts in a freshly cleared list.
struct Held {
    uint32_t blade = 0;   // attribute equipment, colour 2, two empty slots
    uint32_t helm = 0;    // ordinary equipment
};

} // namespace

class InlayRequests : public InlayWorld {
protected:
    // A fresh list: the blade with two empty slots, the helm, 1,000 money.
    Held Restart()
    {
        // The list is cleared and reset for every case, so items added by one case's prepare never
        // reach the next.
        list->Clear();
        list->Reset(0);
        Held s;
        s.blade = HoldColoured(kBlade, 2);
        // Two slots, one below the fixture's limit of 3 (kItemArmsCreateSlotLmt), so a slot can
        // still be created.
        Get(s.blade).slots = {-1, -1};
        s.helm = Hold(kHelm);
        Get(s.helm).slots = {-1};
        SetMoney(1000);
        // Sent frames are dropped so that Sent() holds only what the case under test sends.
        sent.frames.clear();
        return s;
    }
};

// Cases are ordered by which check fails first. Codes: 2 absent equipment, 17 ordinary equipment,
// 18 slot limit reached, 16 no usable chisel, 0 request sent.
TEST_F(InlayRequests, CreateSlot)
{
    struct Case {
        const char* name;
        std::function<uint32_t(const Held&)> prepare;  // the equipment asked for
        int32_t code;
        int32_t chiselColour;  // of the chisel sent; -1 nothing sent
    };
    const std::vector<Case> cases = {
        {"absent equipment", [&](const Held&) { return 999u; }, 2, -1},
        {"ordinary equipment before chisels",
         [&](const Held& s) { return s.helm; }, 17, -1},
        {"slot limit before chisels",
         [&](const Held& s) {
             // Three slots reach the limit of 3. Code 18 comes before any chisel is even looked
             // for.
             Get(s.blade).slots = {-1, -1, -1};
             return s.blade;
         },
         18, -1},
        {"no chisel", [&](const Held& s) { return s.blade; }, 16, -1},
        {"locked, too weak, used up or stored chisels",
         [&](const Held& s) {
             // None of these chisels counts: colour 3 is locked, colour 1 is below the blade's
             // colour 2, colour 4 has a count of 0, and colour 2 lies in the store.
             Lock(HoldColoured(kChisel, 3));
             HoldColoured(kChisel, 1);
             HoldColoured(kChisel, 4, 0);
             HoldColoured(kChisel, 2, 1, kPosStore);
             return s.blade;
         },
         16, -1},
        {"lowest colour at least the equipment's, first on a tie",
         [&](const Held& s) {
             // Colours 4, 3, 3 and 1 are held. The lowest colour not below 2 is 3, and of the two
             // colour-3 chisels the one held first wins.
             HoldColoured(kChisel, 4);
             HoldColoured(kChisel, 3);
             HoldColoured(kChisel, 3);
             HoldColoured(kChisel, 1);
             return s.blade;
         },
         0, 3},
        {"equipment of colour -1 counts as 0",
         [&](const Held& s) {
             // Colour -1 is treated as 0, so a colour-0 chisel qualifies.
             Get(s.blade).colour = -1;
             HoldColoured(kChisel, 0);
             return s.blade;
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Held s = Restart();
        const uint32_t equip = c.prepare(s);
        const SItem* expected = nullptr;
        // The expected chisel is the first in the id map with the wanted colour. This mirrors the
        // "first on a tie" rule.
        if (c.chiselColour >= 0) {
            // The first held chisel of that colour in id order.
            for (const auto& [id, at] : list->GetIdMap()) {
                const SItem* item = SGetLiveItem(at.poolIndex);
                if (item->kind == kChisel && item->GetColor() == c.chiselColour) {
                    expected = item;
                    break;
                }
            }
            ASSERT_NE(expected, nullptr);
        }
        // The chisel lookup returns null for every failing case, including the failures that
        // happen before chisels are checked.
        EXPECT_EQ(list->GetCrtSlotChiselByEquip(equip), c.code == 0 ? expected : nullptr);
        // The request sends the equipment id followed by the chisel id.
        EXPECT_EQ(list->ReqCreateSlot(equip), c.code);
        if (c.code != 0)
            EXPECT_TRUE(Sent().empty());
        else
            EXPECT_EQ(Sent(), std::vector<std::string>{Req("ReqCrtSlot", U(equip) + U(expected->GetID()))});
    }
}

TEST_F(InlayRequests, Inlay)
{
    // slot -1 asks for the first empty slot. Codes include 2 absent equipment, 21 ordinary
    // equipment, 24 no idle slot, 15 slot out of range, 22 filled slot, 20 bad stone, 23 kind
    // already inlaid, and 1 too little money.
    struct Case {
        const char* name;
        std::function<void(const Held&, uint32_t& equip, uint32_t& stone)> prepare;
        int32_t slot;
        int32_t code;
    };
    const std::vector<Case> cases = {
        {"absent equipment", [&](const Held&, uint32_t& e, uint32_t&) { e = 999; }, 0, 2},
        {"ordinary equipment", [&](const Held& s, uint32_t& e, uint32_t&) { e = s.helm; }, 0, 21},
        {"no idle slot",
         [&](const Held& s, uint32_t&, uint32_t&) {
             // Both slots are filled, so slot -1 finds no idle slot.
             Inlay(s.blade, 0, kStone2);
             Inlay(s.blade, 1, kTwin);
         },
         -1, 24},
        {"no slots at all", [&](const Held& s, uint32_t&, uint32_t&) { Get(s.blade).slots.clear(); }, -1, 24},
        {"slot beyond the list", [&](const Held&, uint32_t&, uint32_t&) {}, 2, 15},
        {"slot below -1", [&](const Held&, uint32_t&, uint32_t&) {}, -2, 15},
        {"filled slot", [&](const Held& s, uint32_t&, uint32_t&) { Inlay(s.blade, 1, kStone2); }, 1, 22},
        {"stone absent", [&](const Held&, uint32_t&, uint32_t& st) { st = 998; }, 0, 20},
        {"not a stone", [&](const Held&, uint32_t&, uint32_t& st) { st = Hold(kChisel); }, 0, 20},
        {"stone used up", [&](const Held&, uint32_t&, uint32_t& st) { st = Hold(kStone, 0); }, 0, 20},
        {"same kind and level inlaid, other detail",
         [&](const Held& s, uint32_t&, uint32_t&) { Inlay(s.blade, 1, kTwin); }, 0, 23},
        {"money below the cost",
         [&](const Held& s, uint32_t&, uint32_t&) {
             // The cost is 3 * 30 * 1 + 7 = 97, so 96 money gives code 1.
             Inlay(s.blade, 1, kStone2);
             SetMoney(3 * 30 * 1 + 7 - 1);
         },
         0, 1},
        {"money at the cost",
         [&](const Held& s, uint32_t&, uint32_t&) {
             // Exactly 97 money is enough, so the inlay goes out with code 0.
             Inlay(s.blade, 1, kStone2);
             SetMoney(3 * 30 * 1 + 7);
         },
         0, 0},
        {"locked stone", [&](const Held&, uint32_t&, uint32_t& st) { Lock(st); }, -1, 0},
        {"first empty slot", [&](const Held& s, uint32_t&, uint32_t&) { Inlay(s.blade, 0, kStone2); }, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Held s = Restart();
        uint32_t equip = s.blade;
        // A usable stone is held fresh for each case, and prepare may swap its id for another.
        uint32_t stone = Hold(kStone);
        c.prepare(s, equip, stone);
        // Cleared again after prepare, so only the inlay request itself is compared.
        sent.frames.clear();
        EXPECT_EQ(list->ReqInlay(equip, stone, c.slot), c.code);
        if (c.code != 0)
            EXPECT_TRUE(Sent().empty());
        else  // the slot goes out as given, -1 included
            EXPECT_EQ(Sent(), std::vector<std::string>{Req("ReqInlay", U(equip) + U(stone) + I(c.slot))});
    }
}

// Codes: 2 absent equipment, 26 ordinary equipment, 15 slot out of range, 27 empty slot, 25 no
// usable un-inlay tool. toolColour is the colour of the tool expected in the request.
TEST_F(InlayRequests, DistilInlay)
{
    struct Case {
        const char* name;
        std::function<uint32_t(const Held&)> prepare;  // the equipment asked for
        int32_t slot;
        int32_t code;
        int32_t toolColour;
    };
    // Puts a stone in slot 1 and leaves slot 0 empty.
    auto stoned = [&](const Held& s) {
        Inlay(s.blade, 1, kStone);
        return s.blade;
    };
    const std::vector<Case> cases = {
        {"absent equipment", [&](const Held&) { return 999u; }, 1, 2, -1},
        {"ordinary equipment", [&](const Held& s) { return s.helm; }, 0, 26, -1},
        {"slot beyond the list", stoned, 2, 15, -1},
        {"empty slot", stoned, 0, 27, -1},
        {"item box empty",
         [&](const Held& s) {
             // Worn equipment, a tool in the store, nothing in the item box.
             const uint32_t equip = Hold(kBlade, 1, kPosEquip, 17);
             // The worn blade gets a stone in slot 1. The only tool is in the store, and both held
             // pieces are dropped, so the item box holds no tool and the code is 25.
             Get(equip).slots = {-1, -1};
             Inlay(equip, 1, kStone);
             HoldColoured(kTool, 1, 1, kPosStore);
             Drop(s.helm);
             Drop(s.blade);
             return equip;
         },
         1, 25, -1},
        {"locked or used-up tools",
         [&](const Held& s) {
             // A locked tool and a tool with a count of 0 are both skipped, so the code is still
             // 25.
             Lock(HoldColoured(kTool, 1));
             HoldColoured(kTool, 2, 0);
             return stoned(s);
         },
         1, 25, -1},
        {"lowest colour, first on a tie",
         [&](const Held& s) {
             // Among tools of colours 3, 0 and 0, the first colour-0 tool is expected.
             HoldColoured(kTool, 3);
             HoldColoured(kTool, 0);
             HoldColoured(kTool, 0);
             return stoned(s);
         },
         1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Held s = Restart();
        const uint32_t equip = c.prepare(s);
        // The tool is read before the request, which the test expects to leave the choice
        // unchanged.
        const SItem* tool = list->GetDistilTool();
        EXPECT_EQ(list->ReqDistilInlay(equip, c.slot), c.code);
        if (c.code != 0) {
            EXPECT_TRUE(Sent().empty());
            continue;
        }
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetColor(), c.toolColour);
        // The chosen tool must be the first tool of that colour in id order.
        for (const auto& [id, at] : list->GetIdMap()) {
            const SItem* item = SGetLiveItem(at.poolIndex);
            if (item != nullptr && item->kind == kTool && item->GetColor() == c.toolColour) {
                EXPECT_EQ(item, tool);
                break;
            }
        }
        // Unlike ReqInlay, the slot comes before the tool id here.
        EXPECT_EQ(Sent(), std::vector<std::string>{Req("ReqUnInlay", U(equip) + I(c.slot) + U(tool->GetID()))});
    }
}

// SReportInlayResult returns the code unchanged and raises OnInlayErrorCode only for nonzero
// codes. The successful create at the end adds no event.
TEST_F(InlayRequests, RefusalsAreToldToTheScripts)
{
    const Held s = Restart();
    ClearEvents();
    EXPECT_EQ(SReportInlayResult(list->ReqCreateSlot(999)), 2);
    // The helm is refused as ordinary equipment (21) before stone id 0 is ever considered.
    EXPECT_EQ(SReportInlayResult(list->ReqInlay(s.helm, 0, 0)), 21);
    // Slot 0 of the blade is empty, giving 27.
    EXPECT_EQ(SReportInlayResult(list->ReqDistilInlay(s.blade, 0)), 27);
    HoldColoured(kChisel, 2);
    EXPECT_EQ(SReportInlayResult(list->ReqCreateSlot(s.blade)), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnItemEvent.OnInlayErrorCode 2", "OnItemEvent.OnInlayErrorCode 21",
                                                  "OnItemEvent.OnInlayErrorCode 27"}));
}

// ---------------------------------------------------------------- slot list

TEST_F(InlayWorld, SlotListOperations)
{
    SItem& a = Make(kStone);
    SItem& b = Make(kTwin);
    const int32_t ai = a.GetPoolIndex();
    const int32_t bi = b.GetPoolIndex();
    std::vector<int32_t> slots;
    // On an empty list every index counts as empty, and there is no empty slot to find.
    EXPECT_TRUE(SItemIndexList::IsEmptyAt(slots, 0));
    EXPECT_EQ(SItemIndexList::FindEmpty(slots), -1);
    SItemIndexList::Reset(slots, 3);
    EXPECT_EQ(slots, (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_FALSE(SItemIndexList::SetAt(slots, 3, ai));   // outside
    EXPECT_FALSE(SItemIndexList::SetAt(slots, -1, ai));
    // A pool index of -1 names no live item, so it is refused.
    EXPECT_FALSE(SItemIndexList::SetAt(slots, 0, -1));   // no live item
    EXPECT_TRUE(SItemIndexList::SetAt(slots, 0, ai));
    // A slot held by a live item cannot be overwritten.
    EXPECT_FALSE(SItemIndexList::SetAt(slots, 0, bi));   // taken by a live item
    EXPECT_TRUE(SItemIndexList::SetAt(slots, 2, bi));
    EXPECT_EQ(SItemIndexList::FindEmpty(slots), 1);
    EXPECT_FALSE(SItemIndexList::IsEmptyAt(slots, 2));
    // An index past the end counts as empty, and At returns -1 there.
    EXPECT_TRUE(SItemIndexList::IsEmptyAt(slots, 3));
    EXPECT_EQ(SItemIndexList::At(slots, 2), bi);
    EXPECT_EQ(SItemIndexList::At(slots, 5), -1);
    // Cutting the tail releases what it held.
    SItemIndexList::Resize(slots, 1, -1);
    EXPECT_EQ(slots, std::vector<int32_t>{ai});
    EXPECT_EQ(SGetLiveItem(bi), nullptr);
    SItemIndexList::Resize(slots, 2, -1);
    EXPECT_EQ(slots, (std::vector<int32_t>{ai, -1}));
    // Reset to zero releases the stone still held in slot 0.
    SItemIndexList::Reset(slots, 0);
    EXPECT_TRUE(slots.empty());
    EXPECT_EQ(SGetLiveItem(ai), nullptr);
}

// ---------------------------------------------------------------- message 116

namespace {

// Layout of the 294-byte message: byte 0 is the type 116, bytes 1-4 the item id, byte 5 the slot
// count. Six 44-byte records start at offset 6, each holding a general byte and little-endian
// 16-bit detail, particular and level. Six 32-bit ids follow at 270 (6 + 6 * 44). A default
// SItemKind leaves its record zeroed.
std::vector<uint8_t> SlotsMsg(uint32_t id, uint8_t count, const std::vector<SItemKind>& stones)
{
    std::vector<uint8_t> m(294, 0);
    m[0] = 116;
    StoreLe32(m.data() + 1, id);
    m[5] = count;
    // At most six records are written. Each written record gets the id 5000 + i.
    for (size_t i = 0; i < stones.size() && i < 6; ++i) {
        uint8_t* rec = m.data() + 6 + 44 * i;
        rec[0] = static_cast<uint8_t>(stones[i].general);
        StoreLe16(rec + 1, static_cast<uint16_t>(stones[i].detail));
        StoreLe16(rec + 3, static_cast<uint16_t>(stones[i].particular));
        StoreLe16(rec + 5, static_cast<uint16_t>(stones[i].level));
        StoreLe32(m.data() + 270 + 4 * i, 5000 + static_cast<uint32_t>(i));
    }
    return m;
}

bool SendExact(SPlayerItemList& list, const std::vector<uint8_t>& m)
{
    // Sends the message through the exact-length buffer, so any read past its end is caught.
    return inlaytest::SendExact(m, [&](const uint8_t* p, uint32_t n) { return list.OnInlaySlots(p, n); });
}

} // namespace

TEST_F(InlayRequests, SlotMessageAppliesOnlyWhatItCarries)
{
    const Held s = Restart();
    Inlay(s.blade, 0, kStone2);
    // Baseline: the blade, the helm and the stone already in slot 0.
    const int32_t live = g_Items.GetLiveCount();

    // Six slots: six records read, three of them (the equipment's limit)
    // applied; the old stone goes back to the pool.
    ASSERT_TRUE(SendExact(*list, SlotsMsg(s.blade, 6, {kStone, {}, kTwin, kStone2, kStone2})));
    SItem& blade = Get(s.blade);
    EXPECT_EQ(blade.GetSlotCount(), 6);
    ASSERT_NE(blade.GetSlotItem(0), nullptr);
    EXPECT_EQ(blade.GetSlotItem(0)->kind, kStone);
    EXPECT_EQ(blade.GetSlotItem(0)->GetID(), 5000u);
    EXPECT_EQ(blade.GetSlotItem(1), nullptr);
    ASSERT_NE(blade.GetSlotItem(2), nullptr);
    EXPECT_EQ(blade.GetSlotItem(2)->kind, kTwin);
    EXPECT_EQ(blade.GetSlotItem(3), nullptr);
    EXPECT_EQ(blade.GetInlayedCount(), 2);
    EXPECT_EQ(g_Items.GetLiveCount(), live + 1);

    // Fewer slots than records: the stones past the slots are not kept.
    ASSERT_TRUE(SendExact(*list, SlotsMsg(s.blade, 1, {kStone, kTwin})));
    EXPECT_EQ(Get(s.blade).GetSlotCount(), 1);
    EXPECT_EQ(Get(s.blade).GetInlayedCount(), 1);
    EXPECT_EQ(g_Items.GetLiveCount(), live);

    // A slot count past the six records (255 included), a message cut
    // short, or an unknown item: nothing applied, nothing read past the end.
    std::vector<uint8_t> cut = SlotsMsg(s.blade, 2, {});
    cut.resize(293);
    // Slot counts 255 and 7 exceed the six records, the cut message is one byte short, and id
    // 12345 is unknown. Each is refused and leaves the blade as it was.
    for (const std::vector<uint8_t>& m :
         {SlotsMsg(s.blade, 255, {kStone, kTwin}), SlotsMsg(s.blade, 7, {kStone}), cut, SlotsMsg(12345, 2, {})})
        EXPECT_FALSE(SendExact(*list, m));
    // Null data is refused even when it claims the full length.
    EXPECT_FALSE(list->OnInlaySlots(nullptr, 294));
    EXPECT_EQ(Get(s.blade).GetSlotCount(), 1);
    EXPECT_EQ(Get(s.blade).GetInlayedCount(), 1);
    EXPECT_EQ(g_Items.GetLiveCount(), live);
}
