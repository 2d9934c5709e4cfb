// Sorting a box: the move requests ReqArrange and StackUpKind send, against
// the Python reference model of the three passes
// (tools/item_arrange_reference.py), read back by the Python decoder.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "item/item_move.h"
#include "item/item_pool.h"
#include "tests/logic/item/item_move_fixture.h"

namespace {

using movetest::MoveWorld;
using Lines = std::vector<std::string>;

// An item to put in a slot: its kind, count, the reserved value it sorts by
// first, its colour and its bind state (a bound and an unbound stack of
// one kind never stack).
struct SlotFill {
    SItemKind kind;
    int32_t count = 1;
    uint32_t sortValue = 0;
    int32_t colour = 0;
    int32_t bind = 0;
};

const SItemKind kKinds[] = {movetest::kPotion, listtest::kHerb, movetest::kTonic, movetest::kCoat,
                            movetest::kRingA,  movetest::kPebble, listtest::kBag};

class ItemArrange : public MoveWorld {
protected:
    // Fills a box from slot 0 (nullopt-like: general -1 leaves a slot empty)
    // with new items, ids from 5000.
    void Fill(int32_t place, const std::vector<SlotFill>& fills)
    {
        uint32_t id = 5000;
        for (size_t column = 0; column < fills.size(); ++column) {
            const SlotFill& s = fills[column];
            if (s.kind.general < 0)
                continue;
            ASSERT_TRUE(Give(s.kind, s.count, id++, place, static_cast<int32_t>(column)));
            SItem* item = At(place, static_cast<int32_t>(column));
            item->fields[kItemFldReserved7] = static_cast<int32_t>(s.sortValue);
            item->fields[kItemFldBind] = s.bind;
            item->SetColor(s.colour);
        }
    }

    // The box of a place as the reference model reads it; items stack when
    // the item object says so, which the model sees as equal groups.
    std::string BoxJson(int32_t place, int32_t order, const SItemKind* only = nullptr)
    {
        const SItemBox& box = *List().BoxOfPlace(place);
        std::vector<SItem*> items;
        std::string json = "{\"order\": " + std::to_string(order) + ", \"slots\": [";
        for (int32_t slot = 0; slot < box.OpenCount(); ++slot) {
            SItem* item = box.LiveAt(slot);
            if (slot != 0)
                json += ", ";
            items.push_back(item);
            if (item == nullptr) {
                json += "null";
                continue;
            }
            int32_t group = slot;
            for (int32_t earlier = 0; earlier < slot; ++earlier)
                if (items[static_cast<size_t>(earlier)] != nullptr &&
                    items[static_cast<size_t>(earlier)]->CanStackWith(item)) {
                    group = earlier;
                    break;
                }
            const SItemKind& k = item->kind;
            json += "{\"pool\": " + std::to_string(item->GetPoolIndex()) +
                    ", \"count\": " + std::to_string(item->GetItemCount()) +
                    ", \"limit\": " + std::to_string(item->GetStackLimit()) + ", \"group\": " + std::to_string(group) +
                    ", \"sort\": " + std::to_string(static_cast<uint32_t>(item->Field(kItemFldReserved7))) +
                    ", \"general\": " + std::to_string(k.general) + ", \"detail\": " + std::to_string(k.detail) +
                    ", \"colour\": " + std::to_string(item->GetColor()) + ", \"kind\": \"" +
                    std::to_string(k.general) + "," + std::to_string(k.detail) + "," + std::to_string(k.particular) +
                    "," + std::to_string(k.level) + "\"}";
        }
        json += "]";
        if (only != nullptr)
            json += ", \"kind\": \"" + std::to_string(only->general) + "," + std::to_string(only->detail) + "," +
                    std::to_string(only->particular) + "," + std::to_string(only->level) + "\"";
        return json + "}";
    }

    // The move messages the reference model plans for the box.
    Lines Planned(int32_t place, const std::string& json)
    {
        const zktest::CommandResult r = zktest::RunTool("item_arrange_reference.py", {"plan"}, json + "\n");
        EXPECT_EQ(r.exitCode, 0);
        const Lines out = zktest::Lines(r.out);
        EXPECT_EQ(out.size(), 1u) << r.out;
        Lines moves;
        if (out.size() != 1 || out[0].size() < 2)
            return moves;
        // "[[a, b], [c, d]]" -> pairs.
        std::vector<int32_t> numbers;
        std::string digits;
        for (char ch : out[0]) {
            if (ch >= '0' && ch <= '9') {
                digits += ch;
            } else if (!digits.empty()) {
                numbers.push_back(std::stoi(digits));
                digits.clear();
            }
        }
        for (size_t i = 0; i + 1 < numbers.size(); i += 2)
            moves.push_back(Move(place, numbers[i], 0, place, numbers[i + 1], 0));
        return moves;
    }

    // The number of moves sent.
    size_t ExpectArrangeLikeTheModel(int32_t place, int32_t order)
    {
        const Lines expected = Planned(place, BoxJson(place, order));
        List().ReqArrange(place, order);
        const Lines sent_ = Decoded();
        EXPECT_EQ(sent_, expected);
        return sent_.size();
    }

    // Random items over `slots` slots, about `fill` of 100 occupied.
    std::vector<SlotFill> RandomBox(std::mt19937& rng, int32_t slots, int32_t fill)
    {
        std::vector<SlotFill> fills(static_cast<size_t>(slots));
        for (SlotFill& s : fills) {
            if (static_cast<int32_t>(rng() % 100) >= fill) {
                s.kind.general = -1;
                continue;
            }
            s.kind = kKinds[rng() % (sizeof kKinds / sizeof kKinds[0])];
            s.count = s.kind.general == 1 ? static_cast<int32_t>(1 + rng() % 20) : 1;
            // Few distinct keys, so ties are common; some values have the
            // top bit set, which must sort last.
            const uint32_t sortValues[] = {0, 0, 1, 0x80000000u, 7};
            s.sortValue = sortValues[rng() % 5];
            s.colour = static_cast<int32_t>(rng() % 3);
            s.bind = rng() % 4 == 0 ? 1 : 0;
        }
        return fills;
    }
};

TEST_F(ItemArrange, OrderedBoxSendsNothing)
{
    // Keys all different (general, then detail), stacks full.
    List().Box(0).openSize = 10;
    Fill(kPosItemBox, {{movetest::kCoat, 1}, {movetest::kPotion, 20}, {movetest::kTonic, 20},
                       {movetest::kPebble, 1}});
    for (int32_t order : {0, 1}) {
        List().ReqArrange(kPosItemBox, order);
        EXPECT_TRUE(Decoded().empty());
        ExpectArrangeLikeTheModel(kPosItemBox, order);
    }
}

TEST_F(ItemArrange, TiesFollowThePoolIndexByOrder)
{
    // Two stacks of one kind and keys that cannot merge (one is bound).
    List().Box(0).openSize = 6;
    Fill(kPosItemBox, {{movetest::kPotion, 5, 0, 1, 0}, {movetest::kPotion, 5, 0, 1, 1}});
    const bool risingAlready = At(kPosItemBox, 0)->GetPoolIndex() < At(kPosItemBox, 1)->GetPoolIndex();
    // Order 1: the lower pool index first; order 0: the higher.
    for (int32_t order : {0, 1}) {
        SCOPED_TRACE(order);
        List().ReqArrange(kPosItemBox, order);
        EXPECT_EQ(Decoded(), risingAlready == (order != 0) ? Lines{} : Lines{Move(1, 1, 0, 1, 0, 0)});
        ExpectArrangeLikeTheModel(kPosItemBox, order);
    }
}

TEST_F(ItemArrange, StacksMergeBeforeTheSort)
{
    List().Box(0).openSize = 8;
    Fill(kPosItemBox, {{movetest::kCoat, 1, 0, 0, 0},
                       {movetest::kPotion, 15},
                       {movetest::kTonic, 2},
                       {movetest::kPotion, 10},
                       {movetest::kPotion, 7},
                       {movetest::kTonic, 18}});
    // 15 + 10: 20 and 5 left; 5 + 7 = 12; tonics 2 + 18 = 20 (emptied);
    // then the order: potions, potions, tonic, coat (general 0 first).
    ExpectArrangeLikeTheModel(kPosItemBox, 1);
}

TEST_F(ItemArrange, RandomBoxesMatchTheModel)
{
    std::mt19937 rng(26);
    size_t moves = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        List().Box(0).openSize = 24;
        Fill(kPosItemBox, RandomBox(rng, 24, 70));
        moves += ExpectArrangeLikeTheModel(kPosItemBox, round % 2);
        List().Clear();
        List().Reset(0);
    }
    EXPECT_GT(moves, 100u);
}

TEST_F(ItemArrange, FullTreasureBag)
{
    std::mt19937 rng(280);
    std::vector<SlotFill> fills = RandomBox(rng, 280, 100);
    ASSERT_EQ(List().GetSizeByPlace(kPosTreasureBag, 1), 280);
    Fill(kPosTreasureBag, fills);
    ASSERT_EQ(List().GetSizeByPlace(kPosTreasureBag, 2), 280);
    for (int32_t order : {0, 1})
        EXPECT_GT(ExpectArrangeLikeTheModel(kPosTreasureBag, order), 200u);
}

TEST_F(ItemArrange, StackUpOneKindInTheItemBox)
{
    List().Box(0).openSize = 8;
    Fill(kPosItemBox, {{movetest::kPotion, 5}, {movetest::kTonic, 5}, {movetest::kPotion, 18},
                       {movetest::kTonic, 5}, {movetest::kPotion, 3, 0, 0, 1}, {movetest::kPotion, 4}});
    const SItemKind potion = movetest::kPotion;
    const Lines expected = Planned(kPosItemBox, BoxJson(kPosItemBox, 1, &potion));
    // 5 + 18 (3 left), then 3 + 4; the bound stack stays apart.
    EXPECT_EQ(expected, (Lines{Move(1, 2, 0, 1, 0, 0), Move(1, 5, 0, 1, 2, 0)}));
    List().StackUpKind(potion);
    EXPECT_EQ(Decoded(), expected);
}

TEST_F(ItemArrange, PlacesOutsideTheListAreIgnored)
{
    for (int32_t place : {-1, 0, 14, 255})
        List().ReqArrange(place, 1);
    EXPECT_TRUE(Decoded().empty());
    EXPECT_EQ(zktest::RunTool("item_arrange_reference.py", {"--selftest"}).exitCode, 0);
}

} // namespace
