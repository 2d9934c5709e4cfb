// Item moves: the server's move step with its events, the move check, and
// the requests read back by the Python decoder.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "item/item_move.h"
#include "item/item_pool.h"
#include "tests/logic/item/item_move_fixture.h"

namespace {

using movetest::Events;
using movetest::kBag;
using movetest::kHerb;
using movetest::kPotion;
using movetest::kStoreBag;
using movetest::MoveWorld;
using Lines = std::vector<std::string>;

using ItemMoveStep = MoveWorld;
using ItemMoveCheck = MoveWorld;
using ItemMoveRequest = MoveWorld;

// ---------------------------------------------------------------- the move step

TEST_F(ItemMoveStep, StacksMergeUpToTheLimit)
{
    // One potion stack moves onto another of the same kind with a limit of 20 per stack.
    struct Case {
        int32_t src, dst;           // counts before, limit 20
        int32_t srcAfter, dstAfter; // -1: the source is gone
    } cases[] = {
        {15, 10, 5, 20},
        {5, 10, -1, 15},
        {7, 20, 20, 7},   // onto a full stack: the counts change places
        {20, 20, 20, 20},
        {10, 10, -1, 20},
        {19, 1, -1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.src) + "+" + std::to_string(c.dst));
        const int32_t live = g_Items.GetLiveCount();
        ASSERT_TRUE(Give(kPotion, c.src, 700, kPosItemBox, 0));
        ASSERT_TRUE(Give(kPotion, c.dst, 701, kPosItemBox, 1));
        // ApplyMove takes the destination first, then the source: here column 0 moves onto column
        // 1. Worked: 15 onto 10 fills the target to 20 and leaves 5 behind. 7 onto a full 20
        // leaves the id at column 1 as 701 and only swaps the counts.
        List().ApplyMove(kPosItemBox, 1, 0, kPosItemBox, 0, 0);
        EXPECT_EQ(CountAt(kPosItemBox, 0), c.srcAfter);
        EXPECT_EQ(CountAt(kPosItemBox, 1), c.dstAfter);
        EXPECT_EQ(IdAt(kPosItemBox, 1), 701u);
        // A source merged away entirely must be released from the pool, removed from the id map
        // and from the box's used count.
        if (c.srcAfter < 0) {
            // Released, out of the id map and the box's count.
            EXPECT_EQ(List().SearchID(700), nullptr);
            EXPECT_EQ(g_Items.GetLiveCount(), live + 1);
            EXPECT_EQ(List().Box(0).used, 1);
        } else {
            EXPECT_EQ(List().GetItemUIPosByID(700), 0);
        }
        // Clear and Reset release both stacks; the live count returning to its start shows nothing
        // leaked between cases.
        List().Clear();
        List().Reset(0);
        EXPECT_EQ(g_Items.GetLiveCount(), live);
    }
}

// Order matters: the emptied source slot is reported, then the remove, task and post-remove
// events, then both slots again and finally the bag state.
TEST_F(ItemMoveStep, MergedAwayStackIsRemovedThenBothSlotsReported)
{
    ASSERT_TRUE(Give(kPotion, 5, 700, kPosItemBox, 0));
    ASSERT_TRUE(Give(kPotion, 10, 701, kPosItemBox, 1));
    ClearRaised();
    List().ApplyMove(kPosItemBox, 1, 0, kPosItemBox, 0, 0);
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.ItemBoxChged 1 0 nil", "OnItemEvent.OnItemRmv 700",
                                "TaskEnv.OnBagChged", "OnItemEvent.OnItemPostRmv 700",
                                "OnItemEvent.ItemBoxChged 1 0 nil", "OnItemEvent.ItemBoxChged 1 1 item701",
                                "OnItemEvent.OnBagStateChged 0"}));
}

TEST_F(ItemMoveStep, SwapsAndMovesFollowTheIdMap)
{
    ASSERT_TRUE(Give(kPotion, 3, 700, kPosItemBox, 0));
    ASSERT_TRUE(Give(kStoreBag, 1, 701, kPosItemBox, 1));
    ClearRaised();
    // Different kinds swap within the box: no task event.
    List().ApplyMove(kPosItemBox, 1, 0, kPosItemBox, 0, 0);
    EXPECT_EQ(IdAt(kPosItemBox, 0), 701u);
    EXPECT_EQ(IdAt(kPosItemBox, 1), 700u);
    EXPECT_EQ(List().GetItemUIPosByID(700), 1);
    EXPECT_EQ(List().GetItemUIPosByID(701), 0);
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.ItemBoxChged 1 0 item701", "OnItemEvent.ItemBoxChged 1 1 item700",
                                "OnItemEvent.OnBagStateChged 0"}));

    // Into the store's free slot: the item box loses one, the task event
    // runs once, the id map names the store.
    List().ApplyMove(kPosStore, 5, 0, kPosItemBox, 1, 0);
    EXPECT_EQ(IdAt(kPosStore, 5), 700u);
    EXPECT_EQ(List().GetItemPlaceByID(700), kPosStore);
    EXPECT_EQ(List().Box(0).used, 1);
    EXPECT_EQ(List().Box(1).used, 1);
    EXPECT_EQ(Logged(), (Events{"TaskEnv.OnBagChged", "OnItemEvent.ItemBoxChged 1 1 nil",
                                "OnItemEvent.ItemBoxChged 2 5 item700", "OnItemEvent.OnBagStateChged 0"}));

    // Combinations outside the table of moves, and a move onto itself, do
    // nothing.
    struct Case {
        int32_t sp, sc, dp, dc;
    } refused[] = {{kPosStore, 5, kPosTaskBox, 0}, {kPosStore, 5, kPosRideBag, 0},
                   {kPosItemBox, 0, kPosTaskBox, 0}, {kPosItemBox, 0, kPosItemBox, 0},
                   {kPosItemBox, 0, kPosSellBox, 0}, {kPosItemBox, 3, kPosItemBox, 2}};
    for (const Case& c : refused) {
        SCOPED_TRACE(std::to_string(c.sp) + ":" + std::to_string(c.sc) + " -> " + std::to_string(c.dp));
        // The case names the source first, but ApplyMove wants the destination first, so the
        // fields are passed in swapped order.
        List().ApplyMove(c.dp, c.dc, 0, c.sp, c.sc, 0);
        EXPECT_TRUE(Logged().empty());
    }
    // After every refusal both items are still where the two real moves left them.
    EXPECT_EQ(IdAt(kPosItemBox, 0), 701u);
    EXPECT_EQ(IdAt(kPosStore, 5), 700u);
}

TEST_F(ItemMoveStep, BagInAnExtensionSlotOpensTheItemBox)
{
    // The item box opens 4 slots; the bag gives 4 more.
    ASSERT_TRUE(Give(kBag, 1, 800, kPosItemBox, 0));
    ClearRaised();
    // The bag goes from item box column 0 to extension slot 0; the open size becomes 4 + 4 = 8,
    // reported as OnBagSized 1 after the move's own events.
    List().ApplyMove(kPosItemBoxExtend, 0, 0, kPosItemBox, 0, 0);
    EXPECT_EQ(IdAt(kPosItemBoxExtend, 0), 800u);
    EXPECT_EQ(List().GetSizeByPlace(kPosItemBox, 1), 8);
    EXPECT_EQ(Logged(), (Events{"TaskEnv.OnBagChged", "OnItemEvent.ItemBoxChged 1 0 nil",
                                "OnItemEvent.ItemBoxChged 5 0 item800", "OnItemEvent.OnBagStateChged 0",
                                "OnItemEvent.OnBagSized 1", "OnItemEvent.OnBagStateChged 0"}));

    // Back out while an item lies in the slots that would close: refused.
    ASSERT_TRUE(Give(kPotion, 1, 801, kPosItemBox, 7));
    ClearRaised();
    // CanMove, unlike ApplyMove, takes the source first; taking the bag back out is refused while
    // column 7 (one of the four slots that would close) holds a potion.
    EXPECT_FALSE(List().CanMove(kPosItemBoxExtend, 0, 0, kPosItemBox, 1, 0));
    List().ApplyMove(kPosItemBox, 1, 0, kPosItemBoxExtend, 0, 0);
    EXPECT_EQ(IdAt(kPosItemBoxExtend, 0), 800u);
    EXPECT_EQ(List().GetSizeByPlace(kPosItemBox, 1), 8);
    EXPECT_TRUE(Logged().empty());

    // With the last slots empty the bag may not land in one of them either.
    List().ApplyMove(kPosItemBox, 0, 0, kPosItemBox, 7, 0);
    ClearRaised();
    // Column 5 is among columns 4..7 that close once the bag leaves, so the bag cannot land there;
    // column 3 stays open.
    EXPECT_FALSE(List().CanMove(kPosItemBoxExtend, 0, 0, kPosItemBox, 5, 0));
    EXPECT_TRUE(List().CanMove(kPosItemBoxExtend, 0, 0, kPosItemBox, 3, 0));
    List().ApplyMove(kPosItemBox, 3, 0, kPosItemBoxExtend, 0, 0);
    EXPECT_EQ(IdAt(kPosItemBox, 3), 800u);
    EXPECT_EQ(List().GetSizeByPlace(kPosItemBox, 1), 4);
    const Events e = Logged();
    ASSERT_GE(e.size(), 2u);
    EXPECT_EQ(e[e.size() - 2], "OnItemEvent.OnBagSized 1");
}

TEST_F(ItemMoveStep, BagMovesThatCannotFitAreRefused)
{
    // A store bag does not fit the item box; an item-box bag does not fit
    // the store; something else than a bag opens nothing.
    ASSERT_TRUE(Give(kStoreBag, 1, 800, kPosItemBox, 0));
    ASSERT_TRUE(Give(kBag, 1, 801, kPosItemBox, 1));
    ASSERT_TRUE(Give(kPotion, 1, 802, kPosItemBox, 2));
    // CanMove is source first: the store bag and the potion are refused for the item box
    // extension, and the item-box bag for the store extension.
    EXPECT_FALSE(List().CanMove(kPosItemBox, 0, 0, kPosItemBoxExtend, 0, 0));
    EXPECT_FALSE(List().CanMove(kPosItemBox, 2, 0, kPosItemBoxExtend, 0, 0));
    EXPECT_FALSE(List().CanMove(kPosItemBox, 1, 0, kPosStoreExtend, 0, 0));
    EXPECT_TRUE(List().CanMove(kPosItemBox, 1, 0, kPosItemBoxExtend, 0, 0));

    // The store bag into the store's extension: the store opens 3 more.
    const int32_t storeOpen = List().GetSizeByPlace(kPosStore, 1);
    List().ApplyMove(kPosStoreExtend, 0, 0, kPosItemBox, 0, 0);
    EXPECT_EQ(IdAt(kPosStoreExtend, 0), 800u);
    // The store opens fully at reset, so a bag cannot grow it: the open
    // size stays.
    EXPECT_EQ(List().GetSizeByPlace(kPosStore, 1), storeOpen);

    // The item box is full to its capacity: no bag may open more.
    List().Box(0).openSize = List().Box(0).capacity;
    EXPECT_FALSE(List().CanMove(kPosItemBox, 1, 0, kPosItemBoxExtend, 0, 0));
}

TEST_F(ItemMoveStep, EquipAndUnequipSwapThroughTheBoxSlot)
{
    ASSERT_TRUE(Give(movetest::kCoat, 1, 900, kPosItemBox, 2));
    ClearRaised();
    // Destination equipment part 2, source item box column 2; events name place 0 for equipment
    // and place 1 for the item box.
    List().ApplyMove(kPosEquip, 2, 0, kPosItemBox, 2, 0);
    EXPECT_EQ(IdAt(kPosEquip, 2), 900u);
    EXPECT_EQ(List().GetItemPlaceByID(900), kPosEquip);
    EXPECT_EQ(List().GetItemUIPosByID(900), 2);
    EXPECT_EQ(List().Box(0).used, 0);
    EXPECT_EQ(Logged(), (Events{"TaskEnv.OnBagChged", "OnItemEvent.ItemBoxChged 0 2 item900",
                                "OnItemEvent.ItemBoxChged 1 2 nil", "OnItemEvent.OnEquipMov 1 2 2 item900"}));

    // A second coat from the store takes the part; the worn one goes to the
    // store slot it came from.
    ASSERT_TRUE(Give(movetest::kCoat, 1, 901, kPosStore, 4));
    ClearRaised();
    // The store coat takes part 2, and the worn coat swaps into store column 4, the store coat's
    // former slot.
    List().ApplyMove(kPosEquip, 2, 0, kPosStore, 4, 0);
    EXPECT_EQ(IdAt(kPosEquip, 2), 901u);
    EXPECT_EQ(IdAt(kPosStore, 4), 900u);
    EXPECT_EQ(List().GetItemPlaceByID(900), kPosStore);
    EXPECT_EQ(Logged(), (Events{"TaskEnv.OnBagChged", "OnItemEvent.ItemBoxChged 0 2 item901",
                                "OnItemEvent.ItemBoxChged 2 4 item900", "OnItemEvent.OnEquipMov 2 4 2 item901"}));

    // Unequip into a free item box slot.
    List().ApplyMove(kPosItemBox, 0, 0, kPosEquip, 2, 0);
    EXPECT_EQ(IdAt(kPosItemBox, 0), 901u);
    EXPECT_EQ(List().EquipSlot(2), -1);
    EXPECT_EQ(Logged(), (Events{"TaskEnv.OnBagChged", "OnItemEvent.ItemBoxChged 0 2 nil",
                                "OnItemEvent.ItemBoxChged 1 0 item901"}));

    // Unequip onto an item the part cannot take, and an empty part: nothing.
    ASSERT_TRUE(Give(movetest::kCoat, 1, 902, kPosItemBox, 1));
    // Equips coat 902 into the now empty part 2, so the two refused moves below have a worn coat
    // to act on.
    List().ApplyMove(kPosEquip, 2, 0, kPosItemBox, 1, 0);
    ASSERT_TRUE(Give(kPotion, 1, 903, kPosItemBox, 3));
    ClearRaised();
    // Unequipping onto the potion at column 3 is refused, since part 2 cannot take a potion in
    // exchange.
    List().ApplyMove(kPosItemBox, 3, 0, kPosEquip, 2, 0);
    // Part 5 is empty, so there is nothing to unequip.
    List().ApplyMove(kPosItemBox, 2, 0, kPosEquip, 5, 0);
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(IdAt(kPosEquip, 2), 902u);
}

TEST_F(ItemMoveStep, UpgradeListsFollowTheMovedItems)
{
    using movetest::kOrbUp;
    using movetest::kUpgradeStone;
    ASSERT_TRUE(Give(kOrbUp, 1, 900, kPosItemBox, 0));
    ASSERT_TRUE(Give(kUpgradeStone, 1, 901, kPosItemBox, 1));
    ASSERT_TRUE(Give(kUpgradeStone, 1, 902, kPosItemBox, 2));
    ASSERT_EQ(List().GetUpgradableCnt(), 1);
    ASSERT_EQ(List().GetUpgradeStoneCnt(), 1);
    // Each step moves one item, source fields first, and gives the sizes of the upgradable and
    // upgrade-stone lists afterwards.
    struct Step {
        int32_t sp, sc, dp, dc;
        int32_t upgradable, stones;  // the list sizes after the move
    } steps[] = {
        {kPosItemBox, 0, kPosStore, 0, 0, 1},   // the bag and the equipment only
        {kPosStore, 0, kPosItemBox, 0, 1, 1},
        {kPosItemBox, 0, kPosEquip, -1, 1, 1},  // worn: still upgradable
        {kPosEquip, 20, kPosStore, 3, 0, 1},
        {kPosStore, 3, kPosEquip, 20, 1, 1},
        {kPosItemBox, 1, kPosStore, 1, 1, 1},   // another stack of the kind stays in the bag
        {kPosItemBox, 2, kPosStore, 2, 1, 0},
        {kPosStore, 2, kPosItemBox, 3, 1, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.sp) + ":" + std::to_string(s.sc) + " -> " + std::to_string(s.dp) + ":" +
                     std::to_string(s.dc));
        // The id is read before the move, because the source slot no longer holds it afterwards.
        const uint32_t id = IdAt(s.sp, s.sc);
        ASSERT_NE(id, 0u);
        // Destination first; a column of -1 for equipment lets the orb land on its own part, 20,
        // which the next step moves from.
        List().ApplyMove(s.dp, s.dc, 0, s.sp, s.sc, 0);
        EXPECT_EQ(List().GetItemPlaceByID(id), s.dp);
        EXPECT_EQ(List().GetUpgradableCnt(), s.upgradable);
        EXPECT_EQ(List().GetUpgradeStoneCnt(), s.stones);
    }
}

// Every pairing of the listed slots, a slot with itself included, is tried as source and
// destination: 14 by 14 moves.
TEST_F(ItemMoveStep, ServerMovesOutsideTheBoxesChangeNothing)
{
    // Message 108 carries an 8-bit place and row and a 16-bit column.
    ASSERT_TRUE(Give(kPotion, 3, 700, kPosItemBox, 0));
    ASSERT_TRUE(Give(movetest::kCoat, 1, 701, kPosEquip, 2));
    ClearRaised();
    struct Slot {
        int32_t place, column, row;
    } hostile[] = {{kPosItemBox, 0, 0},  {kPosItemBox, -1, 0}, {kPosItemBox, 32767, 0}, {kPosItemBox, -32768, 0},
                   {kPosItemBox, 0, 255}, {kPosItemBox, 0, 1},  {255, 0, 0},            {14, 0, 0},
                   {kPosEquip, 2, 0},    {kPosEquip, 31, 0},   {kPosEquip, -1, 0},     {kPosEquip, 32767, 0},
                   {kPosStone, 1, 0},    {kPosTreasureBag, 280, 0}};
    int32_t moved = 0;
    // Every pair is refused: slots outside the boxes, no item at the
    // source, or a potion that cannot be worn (and a coat that cannot be
    // swapped for it).
    for (const Slot& src : hostile)
        for (const Slot& dst : hostile) {
            List().ApplyMove(dst.place, dst.column, dst.row, src.place, src.column, src.row);
            // Any logged event counts as a move that happened.
            moved += Logged().empty() ? 0 : 1;
        }
    // No pairing raised an event, and the potion, the coat and the box count are unchanged.
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(IdAt(kPosItemBox, 0), 700u);
    EXPECT_EQ(IdAt(kPosEquip, 2), 701u);
    EXPECT_EQ(List().Box(0).used, 1);
}

// ---------------------------------------------------------------- the move check

TEST_F(ItemMoveCheck, TradeBoxTakesOnlyWhatMayChangeHands)
{
    ASSERT_TRUE(Give(movetest::kPebble, 1, 700, kPosItemBox, 0));
    ASSERT_TRUE(Give(movetest::kKeepsake, 1, 701, kPosItemBox, 1));
    ASSERT_TRUE(Give(movetest::kPebble, 1, 702, kPosTrade, 0));
    ASSERT_TRUE(Give(movetest::kPebble, 1, 703, kPosItemBox, 2));
    // The bind field makes this pebble untradable even though its template allows trading.
    At(kPosItemBox, 2)->fields[kItemFldBind] = 1;
    struct Case {
        int32_t sp, sc, dp, dc;
        bool allowed;
    } cases[] = {
        {kPosItemBox, 0, kPosTrade, 1, true},
        {kPosItemBox, 1, kPosTrade, 1, false},   // the template forbids it
        {kPosItemBox, 2, kPosTrade, 1, false},   // bound
        {kPosTrade, 0, kPosItemBox, 3, true},
        {kPosTrade, 0, kPosItemBox, 0, true},    // swapped with a tradable item
        {kPosTrade, 0, kPosItemBox, 1, false},   // the keepsake would go in
        {kPosTrade, 0, kPosTrade, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sp) + ":" + std::to_string(c.sc) + " -> " + std::to_string(c.dp) + ":" +
                     std::to_string(c.dc));
        // CanMove is source first; the trade box refuses anything whose template or bind forbids
        // trading, in either direction of a swap.
        EXPECT_EQ(List().CanMove(c.sp, c.sc, 0, c.dp, c.dc, 0), c.allowed);
    }
}

TEST_F(ItemMoveCheck, PlacesThatRefuseItems)
{
    ASSERT_TRUE(Give(kPotion, 1, 700, kPosItemBox, 0));
    ASSERT_TRUE(Give(movetest::kStone, 1, 701, kPosItemBox, 1));
    SItem* locked = nullptr;
    ASSERT_TRUE(Give(kPotion, 1, 702, kPosItemBox, 2));
    locked = At(kPosItemBox, 2);
    // A nonzero lock count keeps the potion out of the store but still lets it into the task box.
    locked->fields[kItemFldLockCount] = 1;
    struct Case {
        int32_t sp, sc, dp, dc;
        bool allowed;
    } cases[] = {
        {kPosItemBox, 0, kPosItemBox, 3, true},
        {kPosItemBox, 0, kPosItemBox, 4, false},     // beyond the open part
        {kPosItemBox, 3, kPosItemBox, 0, false},     // nothing at the source
        {kPosItemBox, -1, kPosItemBox, 0, false},
        {kPosItemBox, 0, kPosStore, 0, true},
        {kPosItemBox, 2, kPosStore, 0, false},       // locked items stay out of the store
        {kPosItemBox, 2, kPosTaskBox, 0, true},
        {kPosItemBox, 1, kPosStone, 0, false},       // never between the stone box and the boxes
        {kPosItemBox, 0, 14, 0, false},              // no such place
        {kPosItemBox, 0, kPosEquip, -1, false},      // not equipment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sp) + ":" + std::to_string(c.sc) + " -> " + std::to_string(c.dp) + ":" +
                     std::to_string(c.dc));
        EXPECT_EQ(List().CanMove(c.sp, c.sc, 0, c.dp, c.dc, 0), c.allowed);
    }
    // An item whose id map entry names another slot is not moved.
    List().GetIdMap()[700].column = 5;
    EXPECT_FALSE(List().CanMove(kPosItemBox, 0, 0, kPosItemBox, 3, 0));
    List().GetIdMap()[700].column = 0;
    // Without a live owner nothing moves.
    SPlayer* me = SGetMe();
    SPlayerItemList& list = List();
    const uint32_t id = me->Id;
    // An owner id of 0 counts as no live owner; the saved id is written back so teardown sees the
    // real player.
    me->Id = 0;
    EXPECT_FALSE(list.CanMove(kPosItemBox, 0, 0, kPosItemBox, 3, 0));
    me->Id = id;
}

// ---------------------------------------------------------------- requests

TEST_F(ItemMoveRequest, EquipmentTargetIsResolved)
{
    using namespace movetest;
    struct Worn {
        SItemKind kind;
        int32_t part;
    };
    // Colours are orb A 2, B 1 and C 3: worked, with A on 20 and B on 26, C replaces B on 26, the
    // lower colour.
    struct Case {
        const char* name;
        std::vector<Worn> worn;
        SItemKind moved;
        int32_t requested;  // the part the request names
        int32_t expected;   // -1: refused
    } cases[] = {
        {"own part", {}, kOrbA, -1, 20},
        {"second slot when the first is taken", {{kOrbB, 20}}, kOrbA, -1, 26},
        {"weaker second slot is replaced", {{kOrbA, 20}, {kOrbB, 26}}, kOrbC, -1, 26},
        {"weaker first slot is replaced", {{kOrbB, 20}, {kOrbA, 26}}, kOrbC, -1, 20},
        {"named second slot", {}, kOrbA, 26, 26},
        {"ring goes right", {}, kRingA, -1, 7},
        {"ring goes right though left is free", {{kRingB, 7}}, kRingA, -1, 7},
        {"ring named left", {}, kRingA, 6, 6},
        {"wrong part", {}, kCoat, 3, -1},
        {"coat", {}, kCoat, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Worn items take ids from 1000 upward and the moved item is 999, so none collide with
        // another.
        uint32_t id = 1000;
        for (const Worn& w : c.worn) {
            ASSERT_TRUE(Give(w.kind, 1, id++, kPosEquip, w.part));
        }
        ASSERT_TRUE(Give(c.moved, 1, 999, kPosItemBox, 1));
        ClearRaised();
        // ReqMoveItem is source first and ends with a count; it returns whether a request was sent
        // and applies nothing locally.
        const bool sent_ = List().ReqMoveItem(kPosItemBox, 1, 0, kPosEquip, c.requested, 0, 0);
        EXPECT_EQ(sent_, c.expected >= 0);
        if (c.expected >= 0) {
            // The decoded request names the resolved part, not the requested -1, and raises no
            // event.
            EXPECT_EQ(Decoded(), Lines{Move(kPosItemBox, 1, 0, kPosEquip, c.expected, 0)});
            EXPECT_TRUE(Logged().empty());
        } else {
            EXPECT_TRUE(Decoded().empty());
            // A refusal sends nothing and shows string 2135.
            EXPECT_EQ(Logged(), Events{"OnPlayerEvent.RuntimeMessage Cannot wear 2000 1"});
        }
        // The list is cleared between cases, so worn items from one case do not affect the next.
        List().Clear();
        List().Reset(0);
    }
}

TEST_F(ItemMoveRequest, OverdueEquipmentShowsBothStrings)
{
    ASSERT_TRUE(Give(movetest::kCoat, 1, 900, kPosItemBox, 0));
    // An expiry value of 5 makes the coat overdue, so the refusal shows string 2135 and then
    // string 2794.
    At(kPosItemBox, 0)->fields[kItemFldExpiry] = 5;
    ClearRaised();
    EXPECT_FALSE(List().ReqMoveItem(kPosItemBox, 0, 0, kPosEquip, -1, 0, 0));
    EXPECT_TRUE(Decoded().empty());
    EXPECT_EQ(Logged(), (Events{"OnPlayerEvent.RuntimeMessage Cannot wear 2000 1",
                                "OnPlayerEvent.RuntimeMessage Expired 2000 1"}));
}

// As the JSON shows, place 0 is equipment, 1 the item box and 2 the store. A count from 1 to one
// less than the stack sends a split (14). Any other count, including 0, negatives or the whole
// stack, sends a plain move (13) that goes through the move check.
TEST_F(ItemMoveRequest, SplitOnlyBetweenBoxesAndBelowTheCount)
{
    ASSERT_TRUE(Give(kPotion, 6, 700, kPosItemBox, 0));
    ASSERT_TRUE(Give(movetest::kCoat, 1, 701, kPosItemBox, 1));
    struct Case {
        int32_t sp, sc, dp, dc, count;
        const char* expected;  // null: nothing sent
    } cases[] = {
        {kPosItemBox, 0, kPosItemBox, 3, 2, R"({"msg": 14, "src": [1, 0, 0], "dst": [1, 3, 0], "count": 2})"},
        {kPosItemBox, 0, kPosStore, 7, 5, R"({"msg": 14, "src": [1, 0, 0], "dst": [2, 7, 0], "count": 5})"},
        {kPosItemBox, 0, kPosItemBox, 3, 6, R"({"msg": 13, "src": [1, 0, 0], "dst": [1, 3, 0]})"},
        {kPosItemBox, 0, kPosItemBox, 3, 7, R"({"msg": 13, "src": [1, 0, 0], "dst": [1, 3, 0]})"},
        {kPosItemBox, 0, kPosItemBox, 3, 0, R"({"msg": 13, "src": [1, 0, 0], "dst": [1, 3, 0]})"},
        {kPosItemBox, 0, kPosItemBox, 3, -2, R"({"msg": 13, "src": [1, 0, 0], "dst": [1, 3, 0]})"},
        // A split into a slot the move check would refuse still goes: the
        // server decides.
        {kPosItemBox, 0, kPosItemBox, 9, 1, R"({"msg": 14, "src": [1, 0, 0], "dst": [1, 9, 0], "count": 1})"},
        {kPosItemBox, 0, kPosItemBox, 9, 6, nullptr},
        {kPosItemBox, 1, kPosEquip, -1, 1, R"({"msg": 13, "src": [1, 1, 0], "dst": [0, 2, 0]})"},
        {kPosItemBox, 2, kPosItemBox, 3, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sp) + ":" + std::to_string(c.sc) + " -> " + std::to_string(c.dp) + ":" +
                     std::to_string(c.dc) + " x" + std::to_string(c.count));
        EXPECT_EQ(List().ReqMoveItem(c.sp, c.sc, 0, c.dp, c.dc, 0, c.count), c.expected != nullptr);
        EXPECT_EQ(Decoded(), c.expected != nullptr ? Lines{c.expected} : Lines{});
    }
}

TEST_F(ItemMoveRequest, AutoMoveFindsTheTargetSlot)
{
    ASSERT_TRUE(Give(kPotion, 4, 700, kPosItemBox, 2));
    ASSERT_TRUE(Give(kPotion, 18, 701, kPosStore, 0));
    ASSERT_TRUE(Give(kPotion, 10, 702, kPosStore, 1));
    ASSERT_TRUE(Give(movetest::kRingA, 1, 703, kPosItemBox, 3));
    // Onto the stack with room, else the first free slot.
    EXPECT_TRUE(List().ReqAutoMoveItem(2, kPosItemBox, kPosStore));
    EXPECT_TRUE(List().ReqAutoMoveItem(3, kPosItemBox, kPosStore));
    // Equipment goes to its own part; from the equipment into a box.
    EXPECT_TRUE(List().ReqAutoMoveItem(3, kPosItemBox, kPosEquip));
    ASSERT_TRUE(Give(movetest::kCoat, 1, 704, kPosEquip, 2));
    EXPECT_TRUE(List().ReqAutoMoveItem(2, kPosEquip, kPosItemBox));
    // Nothing there, or no room: nothing sent.
    EXPECT_FALSE(List().ReqAutoMoveItem(1, kPosItemBox, kPosStore));
    // Fills only the free columns (0 and 1), leaving the coat nowhere to go in the item box.
    for (int32_t column = 0; column < 4; ++column)
        if (At(kPosItemBox, column) == nullptr) {
            ASSERT_TRUE(Give(kHerb, 1, 710 + static_cast<uint32_t>(column), kPosItemBox, column));
        }
    EXPECT_FALSE(List().ReqAutoMoveItem(2, kPosEquip, kPosItemBox));
    EXPECT_EQ(Decoded(), (Lines{Move(1, 2, 0, 2, 1, 0), Move(1, 3, 0, 2, 2, 0), Move(1, 3, 0, 0, 7, 0),
                                Move(0, 2, 0, 1, 0, 0)}));
}

TEST_F(ItemMoveRequest, UseByKind)
{
    // Using an item needs the player's avatar, which exists only if the NPC pool started.
    if (!npcReady)
        GTEST_SKIP() << "no NPC pool";
    ASSERT_TRUE(Give(movetest::kTonic, 3, 700, kPosItemBox, 0));
    ASSERT_TRUE(Give(movetest::kCoat, 1, 701, kPosItemBox, 1));
    ASSERT_TRUE(Give(kBag, 1, 702, kPosItemBox, 2));
    ASSERT_TRUE(Give(movetest::kStone, 1, 703, kPosItemBox, 3));
    ASSERT_TRUE(Give(movetest::kKeepsake, 1, 704, kPosStore, 0));
    ClearRaised();
    struct Case {
        uint32_t target, item;
        int32_t value;
        // CheckUse codes seen here: 2 for a usable item, 1 for equipment, 3 for a bag, 4 for the
        // stone and 0 for a refusal.
        int32_t code;          // CheckUse
        const char* expected;  // null: nothing sent
    } cases[] = {
        // Target 0 is the player's own avatar.
        {0, 700, -1, 2, R"({"msg": 12, "item": 700, "target": 4242, "value": -1})"},
        {55, 700, 9, 2, R"({"msg": 12, "item": 700, "target": 55, "value": 9})"},
        {0, 701, 0, 1, R"({"msg": 13, "src": [1, 1, 0], "dst": [0, 2, 0]})"},
        {0, 702, 0, 3, R"({"msg": 13, "src": [1, 2, 0], "dst": [5, 0, 0]})"},
        {0, 703, 0, 4, nullptr},
        {0, 704, 0, 0, nullptr},
        {0, 12345, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // CheckUse is given the real target, since ReqUseItem turns target 0 into the avatar id
        // 4242.
        EXPECT_EQ(List().CheckUse(c.item, c.target != 0 ? c.target : kAvatarId), c.code);
        EXPECT_EQ(List().ReqUseItem(c.target, c.item, c.value), c.expected != nullptr);
        EXPECT_EQ(Decoded(), c.expected != nullptr ? Lines{c.expected} : Lines{});
    }
    // The refusals showed string 7, the stone nothing.
    EXPECT_EQ(Logged(), (Events{"OnPlayerEvent.RuntimeMessage Cannot use 2000 1",
                                "OnPlayerEvent.RuntimeMessage Cannot use 2000 1"}));

    // An overdue tonic: string 7, then 2794.
    At(kPosItemBox, 0)->fields[kItemFldExpiry] = 5;
    EXPECT_FALSE(List().ReqUseItem(0, 700, 0));
    EXPECT_EQ(Logged(), (Events{"OnPlayerEvent.RuntimeMessage Cannot use 2000 1",
                                "OnPlayerEvent.RuntimeMessage Expired 2000 1"}));

    // Every extension slot taken: the bag goes nowhere.
    for (int32_t column = 0; column < List().Box(kPosItemBoxExtend - 1).capacity; ++column)
        List().Box(kPosItemBoxExtend - 1).slots[static_cast<size_t>(column)] = At(kPosItemBox, 3)->GetPoolIndex();
    EXPECT_FALSE(List().ReqUseItem(0, 702, 0));
    EXPECT_TRUE(Decoded().empty());
    for (int32_t& slot : List().Box(kPosItemBoxExtend - 1).slots)
        slot = -1;
}

TEST_F(ItemMoveRequest, UsingAnItemOfTheFollowedCategoryIsNotedForThePlayerControl)
{
    if (!npcReady)
        GTEST_SKIP() << "no NPC pool";
    // Global state, so it is reset at the start and again at the end.
    SGetPendingUseItem() = {};
    ASSERT_TRUE(Give(movetest::kTonic, 1, 700, kPosItemBox, 0));
    ASSERT_TRUE(Give(movetest::kRecall, 1, 701, kPosItemBox, 1));
    EXPECT_TRUE(List().ReqUseItem(0, 700, 0));
    // The tonic is not in the followed category, so nothing is noted.
    EXPECT_EQ(SGetPendingUseItem().pending, 0);
    // Noted even when the use itself is refused.
    At(kPosItemBox, 1)->fields[kItemFldExpiry] = 5;
    EXPECT_FALSE(List().ReqUseItem(0, 701, 0));
    EXPECT_EQ(SGetPendingUseItem().itemId, 701u);
    EXPECT_EQ(SGetPendingUseItem().pending, 1);
    // The single decoded request is the tonic's use; the refused recall sent nothing.
    EXPECT_EQ(Decoded().size(), 1u);
    SGetPendingUseItem() = {};
}

TEST_F(ItemMoveRequest, ThrowOnlyFromItsBoxesAndWhenAllowed)
{
    ASSERT_TRUE(Give(movetest::kPebble, 1, 700, kPosItemBox, 0));
    ASSERT_TRUE(Give(movetest::kPebble, 1, 701, kPosTaskBox, 0));
    ASSERT_TRUE(Give(movetest::kPebble, 1, 702, kPosTreasureBag, 0));
    ASSERT_TRUE(Give(movetest::kPebble, 1, 703, kPosStore, 0));
    ASSERT_TRUE(Give(movetest::kPebble, 1, 704, kPosItemBox, 1));
    At(kPosItemBox, 1)->fields[kItemFldLockCount] = 1;
    ASSERT_TRUE(Give(movetest::kKeepsake, 1, 705, kPosItemBox, 2));
    ClearRaised();
    // Only ids 700..702 are thrown (item box, task box, treasure bag). The store copy, the locked
    // pebble, the keepsake and the unknown id 706 are refused.
    for (uint32_t id : {700u, 701u, 702u, 703u, 704u, 705u, 706u})
        EXPECT_EQ(List().ReqThrow(id), id <= 702u) << id;
    EXPECT_EQ(Decoded(), (Lines{R"({"msg": 15, "item": 700})", R"({"msg": 15, "item": 701})",
                                R"({"msg": 15, "item": 702})"}));
    // The keepsake tells why.
    EXPECT_EQ(Logged(), Events{"OnPlayerEvent.RuntimeMessage Keep it 2000 0"});
}

TEST_F(ItemMoveRequest, MessagesAreByteExact)
{
    struct Case {
        std::string bytes;
        const char* json;
    };
    std::vector<Case> cases;
    // Buffer sizes come from the message-length constants, so each frame is exactly as long as the
    // decoder expects.
    uint8_t use[kClientItemUseLen], move[kClientItemMoveLen], split[kClientItemSplitLen], toss[kClientItemThrowLen];
    // Extremes check field signedness: the item and target decode unsigned (4294967294 and
    // 2147483648) and the value decodes signed (-2147483648).
    SBuildItemUseMsg(use, 0xFFFFFFFEu, 0x80000000u, INT32_MIN);
    cases.push_back({std::string(reinterpret_cast<char*>(use), sizeof use),
                     R"({"msg": 12, "item": 4294967294, "target": 2147483648, "value": -2147483648})"});
    // Source and destination fields are place, column, row; the decoded -1 and -32768 show signed
    // 16-bit values, and the JSON "msg" is the message kind.
    SBuildItemMoveMsg(move, 13, -1, 0, 0, 32767, -32768);
    cases.push_back({std::string(reinterpret_cast<char*>(move), sizeof move),
                     R"({"msg": 13, "src": [13, -1, 0], "dst": [0, 32767, -32768]})"});
    // In the split the source column 65535 decodes as 65535, and the count reaches INT32_MAX.
    SBuildItemSplitMsg(split, 2, 65535, 1, 6, 300, 0, 0x7FFFFFFF);
    cases.push_back({std::string(reinterpret_cast<char*>(split), sizeof split),
                     R"({"msg": 14, "src": [2, 65535, 1], "dst": [6, 300, 0], "count": 2147483647})"});
    SBuildItemThrowMsg(toss, 0x01020304u);
    cases.push_back({std::string(reinterpret_cast<char*>(toss), sizeof toss), R"({"msg": 15, "item": 16909060})"});
    Lines expected;
    for (const Case& c : cases) {
        // Raw bytes go straight into the recorded frames, as though sent, so only the builders and
        // the decoder are under test.
        sent.frames.push_back(c.bytes);
        expected.push_back(c.json);
    }
    EXPECT_EQ(Decoded(), expected);
    // The peer refuses a message one byte short.
    sent.frames.push_back(cases[1].bytes.substr(0, kClientItemMoveLen - 1));
    const Lines bad = Decoded();
    ASSERT_EQ(bad.size(), 1u);
    // rfind from position 0 tests whether the line starts with "bad".
    EXPECT_EQ(bad[0].rfind("bad", 0), 0u);
    // The decoder's own self-test must also pass.
    EXPECT_EQ(zktest::RunTool("item_move_codec.py", {"--selftest"}).exitCode, 0);
}

} // namespace
