// The add and removal steps of the item list, checked through the events
// the scripts see.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/logic_pools.h"
#include "tests/logic/item/player_item_list_fixture.h"

namespace {

using listtest::Events;
using listtest::kBag;
using listtest::kFeather;
using listtest::kHerb;
using listtest::kNote;
using listtest::kPotion;
using listtest::kRobe;
using listtest::kStoreBag;

using ItemListSteps = listtest::ItemListWorld;

// Gain types 0, 1, 7 and 21 raise only the box change and the task hook. Type 3 shows string 11,
// type 5 string 12 and type 9 string 10, each followed by OnItemGained with the type and a combat
// event.
TEST_F(ItemListSteps, GainTypesFireTheirEventSets)
{
    // A potion has no free-move category, so only the gain text decides.
    const std::string box = "OnItemEvent.ItemBoxChged 1 2 item500";
    const std::string task = "TaskEnv.OnBagChged";
    const std::string combat = "OnCombatEvent.Item item500 77";
    struct Case {
        int32_t gainType;
        Events expected;
    } cases[] = {
        {0, {box, task}},
        {1, {box, task}},
        {7, {box, task}},
        {21, {box, task}},
        {3,
         {box, "OnPlayerEvent.RuntimeMessage Picked up Potion 2000 1", "OnItemEvent.OnItemGained item500 3", combat,
          task}},
        {5,
         {box, "OnPlayerEvent.RuntimeMessage Bought Potion 2000 1", "OnItemEvent.OnItemGained item500 5", combat,
          task}},
        {9,
         {box, "OnPlayerEvent.RuntimeMessage Got Potion 2000 1", "OnItemEvent.OnItemGained item500 9", combat, task}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gainType);
        ASSERT_TRUE(Give(kPotion, 2, 500, kPosItemBox, 2, c.gainType));
        EXPECT_EQ(Logged(), c.expected);
        // The pool index is read before the removal: RemoveByID only takes the item out of the
        // list, so the test releases it itself, and id 500 can be given again in the next case.
        const int32_t index = List().Box(0).At(2, 0);
        ASSERT_TRUE(List().RemoveByID(500));
        SReleaseItem(index);
        ClearRaised();
    }
}

// With string 11 empty, the gain type 3 add still raises the box change, the death item's
// announcement and the task hook, but no message and no OnItemGained.
TEST_F(ItemListSteps, AnEmptyGainTextStillPlaysOnButShowsNothing)
{
    playertest::Strings()[11] = "";
    ASSERT_TRUE(Give(kFeather, 1, 501, kPosItemBox, 0, 3));
    // No message and no gain events for an empty text; the death item is
    // still announced after the sound.
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.ItemBoxChged 1 0 item501", "OnItemEvent.OnSpecialItemGained item501 1",
                                "TaskEnv.OnBagChged"}));
}

// Only a format with exactly one string conversion is filled in with the name. Width and precision
// apply, "%%" gives a plain "%", and every other format is shown as written.
TEST_F(ItemListSteps, GainTextsAreCheckedAgainstTheItemName)
{
    // The texts come from the string table: a format asking for more or
    // other arguments than the one name is shown as it stands.
    struct Case {
        const char* format;
        const char* shown;
    } cases[] = {{"Got %s!", "Got Potion!"},       {"Got %s %s", "Got %s %s"}, {"Got %d", "Got %d"},
                 {"Got %n%s", "Got %n%s"},         {"%%s %s", "%s Potion"},    {"Got %-8s|", "Got Potion  |"},
                 {"Got %.3s", "Got Pot"}};
    uint32_t id = 520;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        playertest::Strings()[10] = c.format;
        ++id;
        // Each case uses a fresh id and its own store column, 1 to 7, so earlier items neither
        // merge nor collide. Gain type 9 selects string 10.
        ASSERT_TRUE(Give(kPotion, 1, id, kPosStore, static_cast<int32_t>(id - 520), 9));
        const Events e = Logged();
        ASSERT_GE(e.size(), 2u);
        // Entry 0 is the box change, so the message is entry 1.
        EXPECT_EQ(e[1], std::string("OnPlayerEvent.RuntimeMessage ") + c.shown + " 2000 1");
    }
}

// The feather is the kind the "playercfg.ini" death-item keys name. With gain type 3 its
// announcement comes just before the task hook; gain type 0 raises none.
TEST_F(ItemListSteps, DeathItemIsAnnouncedOnlyWithAGainText)
{
    ASSERT_TRUE(Give(kFeather, 1, 601, kPosItemBox, 0, 3));
    Events e = Logged();
    ASSERT_GE(e.size(), 2u);
    EXPECT_EQ(e[e.size() - 2], "OnItemEvent.OnSpecialItemGained item601 1");
    ASSERT_TRUE(Give(kFeather, 1, 602, kPosItemBox, 1, 0));
    for (const std::string& line : Logged())
        EXPECT_EQ(line.find("OnSpecialItemGained"), std::string::npos) << line;

    // Removing the death item raises OnSpecialItemLose between the box change and OnItemRmv.
    ASSERT_TRUE(List().RemoveByID(601));
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.ItemBoxChged 1 0 nil", "OnItemEvent.OnSpecialItemLose item601 1",
                                "OnItemEvent.OnItemRmv 601", "TaskEnv.OnBagChged", "OnItemEvent.OnItemPostRmv 601"}));
}

// Filling the fourth and last open slot raises OnBagStateChged 1, and freeing one slot raises
// OnBagStateChged 0. Events read as place, column, item.
TEST_F(ItemListSteps, FillingTheLastSlotAndFreeingItFlipTheBagState)
{
    for (int32_t c = 0; c < listtest::kBagOpen - 1; ++c)
        ASSERT_TRUE(Give(kPotion, 1, 700 + c, kPosItemBox, c));
    ClearRaised();
    ASSERT_TRUE(Give(kPotion, 1, 710, kPosItemBox, listtest::kBagOpen - 1));
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.ItemBoxChged 1 3 item710", "OnItemEvent.OnBagStateChged 1",
                                "TaskEnv.OnBagChged"}));
    EXPECT_EQ(List().GetFreeSlotCount(), 0);
    // A slot beyond the open part takes nothing.
    EXPECT_FALSE(Give(kPotion, 1, 711, kPosItemBox, listtest::kBagOpen));

    ASSERT_TRUE(List().RemoveByID(701));
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.ItemBoxChged 1 1 nil", "OnItemEvent.OnItemRmv 701",
                                "OnItemEvent.OnBagStateChged 0", "TaskEnv.OnBagChged",
                                "OnItemEvent.OnItemPostRmv 701"}));
}

// The removal raises its three events in full before the new item's box change. The store raises
// no task hook in either step.
TEST_F(ItemListSteps, RemovalEventsOfAReplacedPlaceComeBeforeTheNewItemsEvents)
{
    ASSERT_TRUE(Give(kPotion, 1, 800, kPosStore, 5));
    const int32_t old = List().Box(1).At(5, 0);
    ClearRaised();
    List().RemoveAndReleaseAt(kPosStore, 5, 0);
    ASSERT_TRUE(Give(kHerb, 1, 801, kPosStore, 5, 1));
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.ItemBoxChged 2 5 nil", "OnItemEvent.OnItemRmv 800",
                                "OnItemEvent.OnItemPostRmv 800", "OnItemEvent.ItemBoxChged 2 5 item801"}));
    // The old item went back to the pool (its entry may hold the new one).
    EXPECT_TRUE(SGetLiveItem(old) == nullptr || SGetLiveItem(old)->GetID() == 801u);
    EXPECT_EQ(List().SearchID(800), nullptr);
    EXPECT_EQ(List().GetItemPlaceByID(801), kPosStore);
}

// Each refusal must raise nothing and leave the live item count unchanged, because Give releases
// the refused item. The "another kind" case puts a herb on the task box potion, which it cannot
// merge with.
TEST_F(ItemListSteps, RefusedAddsChangeNothing)
{
    ASSERT_TRUE(Give(kRobe, 1, 900, kPosEquip, 2));
    ASSERT_TRUE(Give(kPotion, 1, 901, kPosTaskBox, 0));
    ClearRaised();
    struct Case {
        const char* name;
        int32_t place, column, row;
        uint32_t id;
    } cases[] = {
        {"stone box", kPosStone, 0, 0, 950},
        {"place past the boxes", kPosRoomNum, 0, 0, 951},
        {"negative place", -1, 0, 0, 952},
        {"equipment part 31", kPosEquip, 31, 0, 953},
        {"equipment part -1", kPosEquip, -1, 0, 954},
        {"occupied equipment part", kPosEquip, 2, 0, 955},
        {"second row", kPosStore, 0, 1, 956},
        {"column past the box", kPosTrade, 5, 0, 957},
        {"an id the list holds", kPosStore, 3, 0, 901},
        {"an occupied slot of another kind", kPosTaskBox, 0, 0, 958},
    };
    const int32_t live = g_Items.GetLiveCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Give(kHerb, 1, c.id, c.place, c.column, 3, c.row));
        EXPECT_TRUE(Raised().empty());
        EXPECT_EQ(g_Items.GetLiveCount(), live);
    }
    EXPECT_EQ(List().GetIdMap().size(), 2u);
    EXPECT_EQ(List().GetItemPlaceByID(901), kPosTaskBox);
    // Since no herb was taken, the free-move uses stay at 0.
    EXPECT_EQ(List().GetFreeMoveUses(), 0);

    // A dead item and a list without a live owner take nothing either.
    EXPECT_FALSE(List().AddItem(-1, kPosStore, 0, 0, 0));
    // A list reset for player slot 5, which has no live player here.
    SPlayerItemList orphan;
    orphan.Reset(5);
    const int32_t index = listtest::ItemListWorld::Make(kPotion, 1, 959);
    EXPECT_FALSE(orphan.AddItem(index, kPosStore, 0, 0, 0));
    SReleaseItem(index);
}

// Each box but the stone box is fully opened and filled in place order until kMaxItems items are
// held. The 810 checked below is that limit.
TEST_F(ItemListSteps, The811thItemIsRefusedAndReleased)
{
    // Every box but the stone box, fully open: more slots than the id map
    // may hold.
    for (int32_t b = 0; b < SPlayerItemList::kBoxCount; ++b)
        List().Box(b).Reset(-1);
    int32_t added = 0;
    uint32_t id = 10000;
    for (int32_t place = 1; place <= SPlayerItemList::kBoxCount && added < SPlayerItemList::kMaxItems; ++place) {
        if (place == kPosStone)
            continue;
        for (int32_t c = 0; c < List().BoxOfPlace(place)->capacity && added < SPlayerItemList::kMaxItems; ++c) {
            ASSERT_TRUE(Give(kPotion, 1, ++id, place, c));
            ++added;
        }
    }
    ASSERT_EQ(List().GetIdMap().size(), 810u);
    const int32_t live = g_Items.GetLiveCount();
    ClearRaised();
    // The treasure bag still has free slots; the id map has none.
    const int32_t index = listtest::ItemListWorld::Make(kPotion, 1, 99999);
    // Column 279 of the treasure bag is free, yet the id map is full, so the add is refused and
    // nothing is raised. Box(12) is the treasure bag, and its slot stays at -1.
    EXPECT_FALSE(List().AddItem(index, kPosTreasureBag, 279, 0, 3));
    SReleaseItem(index);
    EXPECT_EQ(g_Items.GetLiveCount(), live);
    EXPECT_TRUE(Raised().empty());
    EXPECT_EQ(List().GetIdMap().size(), 810u);
    EXPECT_EQ(List().Box(12).At(279, 0), -1);
}

// Adding 10 to the 5 already in the same store slot merges them into item 1000, for 15. The new
// item leaves no id entry, and the live count is unchanged.
TEST_F(ItemListSteps, AStackingAddMergesIntoTheSlotAndLeavesNoEntry)
{
    ASSERT_TRUE(Give(kPotion, 5, 1000, kPosStore, 0));
    const int32_t live = g_Items.GetLiveCount();
    ClearRaised();
    ASSERT_TRUE(Give(kPotion, 10, 1001, kPosStore, 0, 1));
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.ItemBoxChged 2 0 item1000"}));
    EXPECT_EQ(List().SearchID(1000)->GetItemCount(), 15);
    EXPECT_EQ(List().SearchID(1001), nullptr);
    EXPECT_EQ(List().GetIdMap().size(), 1u);
    EXPECT_EQ(g_Items.GetLiveCount(), live);
    // Past the stack limit the slot refuses.
    EXPECT_FALSE(Give(kPotion, 6, 1002, kPosStore, 0));
    EXPECT_EQ(List().SearchID(1000)->GetItemCount(), 15);
}

// A 4-slot bag in the item box extension raises OnBagSized and OnBagStateChged 0 before its own
// box change, and opens the item box from 4 to 8.
TEST_F(ItemListSteps, BagsInExtensionSlotsOpenTheirBox)
{
    ASSERT_TRUE(Give(kBag, 1, 1100, kPosItemBoxExtend, 0));
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.OnBagSized 1", "OnItemEvent.OnBagStateChged 0",
                                "OnItemEvent.ItemBoxChged 5 0 item1100"}));
    EXPECT_EQ(List().GetSizeByPlace(kPosItemBox, 1), listtest::kBagOpen + 4);

    ASSERT_TRUE(Give(kStoreBag, 1, 1101, kPosStoreExtend, 0));
    // The store is already open to 240, so the 3-slot store bag changes nothing.
    EXPECT_EQ(List().GetSizeByPlace(kPosStore, 1), 240);   // open already: the bag does not fit
    // The item box's bag never opens the store and the other way round.
    EXPECT_EQ(SPlayerItemList::BagSlots(List().SearchID(1100), false), 0);
    EXPECT_EQ(SPlayerItemList::BagSlots(List().SearchID(1101), true), 0);
    EXPECT_EQ(SPlayerItemList::BagSlots(List().SearchID(1101), false), 3);
    // A bag in an extension slot is not taken out by the removal step.
    EXPECT_FALSE(List().RemoveByID(1100));
    EXPECT_EQ(List().GetItemPlaceByID(1100), kPosItemBoxExtend);
}

// Each herb carries 3 uses. The first herb, gained with type 9, raises OnIBTransGained as entry 1.
TEST_F(ItemListSteps, FreeMoveUsesFollowTheItemsOfTheCategory)
{
    EXPECT_EQ(List().GetTotalFreerunTimes(), 0);
    ASSERT_TRUE(Give(kHerb, 1, 1200, kPosItemBox, 0, 9));
    Events e = Logged();
    ASSERT_GE(e.size(), 2u);
    EXPECT_EQ(e[1], "OnItemEvent.OnIBTransGained");
    EXPECT_EQ(List().GetTotalFreerunTimes(), 3);
    // Only the rise from 0 is announced; an initial item is never.
    ASSERT_TRUE(Give(kHerb, 1, 1201, kPosItemBox, 1, 9));
    for (const std::string& line : Logged())
        EXPECT_NE(line, "OnItemEvent.OnIBTransGained");
    EXPECT_EQ(List().GetFreeMoveUses(), 6);
    // A change of an item's uses left reaches the list through the item.
    List().SearchID(1201)->SetFieldByIndex(kItemFldUsesLeft, 1);
    EXPECT_EQ(List().GetFreeMoveUses(), 4);
    ASSERT_TRUE(List().RemoveByID(1200));
    EXPECT_EQ(List().GetFreeMoveUses(), 1);
}

TEST_F(ItemListSteps, RemovalLeavesTheSuitsAndTheIteratorConsistent)
{
    ASSERT_TRUE(Give(kRobe, 1, 1300, kPosEquip, 2));
    ASSERT_TRUE(Give(kPotion, 1, 1301, kPosItemBox, 0));
    ASSERT_TRUE(Give(kNote, 1, 1302, kPosTaskBox, 0));
    const int32_t robe = List().EquipSlot(2);
    ASSERT_EQ(List().GetSuitCnt(), 2);
    // The robe's pool index is saved as part 2 of suit 1, so the removal must clear it.
    List().SavedSuits()[1][2] = robe;

    List().BeginIter();
    ASSERT_EQ(List().NextIter(kPosMaskAll)->GetID(), 1300u);
    // The iterator stands on 1301 now; removing it moves the iterator on.
    ASSERT_TRUE(List().RemoveByID(1301));
    EXPECT_EQ(List().NextIter(kPosMaskAll)->GetID(), 1302u);
    EXPECT_EQ(List().NextIter(kPosMaskAll), nullptr);

    ClearRaised();
    ASSERT_TRUE(List().RemoveByID(1300));
    // Removing the worn robe sets the saved suit part back to -1 and raises no task hook.
    EXPECT_EQ(List().SavedSuits()[1][2], -1);
    EXPECT_EQ(List().GetEquipment(2), nullptr);
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.ItemBoxChged 0 2 nil", "OnItemEvent.OnItemRmv 1300",
                                "OnItemEvent.OnItemPostRmv 1300"}));
    // RemoveByID does not release the item, so the test releases the robe's entry itself; a second
    // removal then finds nothing.
    SReleaseItem(robe);
    EXPECT_FALSE(List().RemoveByID(1300));
}

TEST_F(ItemListSteps, IteratorMasksAndLookups)
{
    ASSERT_TRUE(Give(kRobe, 1, 1400, kPosEquip, 2));
    ASSERT_TRUE(Give(kPotion, 1, 1401, kPosItemBox, 3));
    ASSERT_TRUE(Give(kPotion, 1, 1402, kPosStore, 7));
    struct Case {
        int32_t mask;
        std::vector<uint32_t> ids;
    } cases[] = {{kPosMaskAll, {1400, 1401, 1402}},
                 {kPosMaskEquip, {1400}},
                 {kPosMaskItemBox, {1401}},
                 {kPosMaskEquip | kPosMaskItemBox, {1400, 1401}},
                 {0, {}}};
    // Each mask yields only the items of its places, in the order 1400, 1401, 1402; mask 0 yields
    // none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        std::vector<uint32_t> got;
        List().BeginIter();
        while (SItem* item = List().NextIter(c.mask))
            got.push_back(item->GetID());
        EXPECT_EQ(got, c.ids);
    }
    int32_t place = -1, column = -1, row = -1, index = -1;
    // The last pointer is optional; when given, it receives the pool index of the item.
    ASSERT_TRUE(List().FindItemLocation(1402, &place, &column, &row, &index));
    EXPECT_EQ(place, kPosStore);
    EXPECT_EQ(column, 7);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(SGetLiveItem(index)->GetID(), 1402u);
    EXPECT_FALSE(List().FindItemLocation(1, &place, &column, &row));
    // The UI position is the item box column, 3; an id the list does not hold gives -1.
    EXPECT_EQ(List().GetItemUIPosByID(1401), 3);
    EXPECT_EQ(List().GetItemUIPosByID(1), -1);
    EXPECT_EQ(List().GetItemByPlace(kPosStore, 7)->GetID(), 1402u);
    // The test expects nullptr from the equipment place here although the robe is worn in part 2;
    // part 0 is empty, so the weapon type is -1, and part 31 answers nullptr.
    EXPECT_EQ(List().GetItemByPlace(kPosEquip, 2), nullptr);
    EXPECT_EQ(List().GetWeaponType(), -1);
    EXPECT_EQ(List().GetEquipment(31), nullptr);
}

} // namespace
