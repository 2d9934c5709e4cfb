#pragma once
// The item list's world (tests/item/player_item_list_fixture.h) with the
// kinds the moves need: equipment any profession may wear (a coat, rings,
// the magic parts with their second slot), a usable tonic, a stone and a
// keepsake that cannot be thrown away. The player has an avatar, and every
// client message goes to a recording connection that the Python decoder
// (tools/item_move_codec.py) reads back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/client_core.h"
#include "item/item_move.h"
#include "tests/logic/item/player_item_list_fixture.h"
#include "tests/support/fakes/recording_connection.h"
#include "tests/support/test_support.h"
#include "world/npc/npc.h"
#include "world/npc/npc_set.h"

namespace movetest {

using itemtest::Cells;
using listtest::Events;
using listtest::kBag;
using listtest::kHerb;
using listtest::kPotion;
using listtest::kStoreBag;

inline constexpr SItemKind kTonic{1, 4, 0, 0};     // usable, stacks to 20
inline constexpr SItemKind kRecall{1, 5, 0, 0};    // usable, of the category the player control follows
inline constexpr SItemKind kCoat{0, 2, 2, 1};      // part 2
inline constexpr SItemKind kRingA{0, 6, 1, 1};     // part 7, also 6
inline constexpr SItemKind kRingB{0, 6, 2, 1};
inline constexpr SItemKind kOrbA{0, 19, 1, 1};     // part 20, also 26; colour 2
inline constexpr SItemKind kOrbB{0, 19, 2, 1};     // colour 1
inline constexpr SItemKind kOrbC{0, 19, 3, 1};     // colour 3
inline constexpr SItemKind kOrbUp{0, 19, 4, 1};    // can be upgraded
inline constexpr SItemKind kStone{6, 1, 0, 0};
inline constexpr SItemKind kUpgradeStone{2, 3, 4, 0};
inline constexpr SItemKind kKeepsake{2, 1, 0, 0};  // may not be thrown away nor traded
inline constexpr SItemKind kPebble{2, 2, 0, 0};    // may be thrown away and traded

inline Cells Wearable(const char* name, const SItemKind& k, int colour)
{
    Cells row = listtest::Row(name, k, 1);
    row[kItemAttrReqPro] = "2.1.1.1";  // adds up to 5: every profession
    row[kItemAttrColor] = std::to_string(colour);
    return row;
}

inline itemtest::ItemTables MoveTables()
{
    itemtest::ItemTables t = listtest::ListTables();
    Cells tonic = listtest::Row("Tonic", kTonic, 20);
    tonic[kItemAttrReqPro] = "2.1.1.1";
    t.templates["itemmedicine"].push_back(tonic);
    Cells recall = listtest::Row("Recall", kRecall, 1);
    recall[kItemAttrReqPro] = "2.1.1.1";
    recall[kItemAttrCate0] = std::to_string(kItemPendingUseCategory);
    t.templates["itemmedicine"].push_back(recall);
    t.templates["itemarmorup"].push_back(Wearable("Coat", kCoat, 0));
    t.templates["itemring"] = {Wearable("Ring A", kRingA, 0), Wearable("Ring B", kRingB, 0)};
    Cells orbUp = Wearable("Orb D", kOrbUp, 0);
    orbUp[kItemAttrActiveType] = "2";
    t.templates["itemmagicer"] = {Wearable("Orb A", kOrbA, 2), Wearable("Orb B", kOrbB, 1),
                                  Wearable("Orb C", kOrbC, 3), orbUp};
    t.templates["itemstone"] = {listtest::Row("Stone", kStone, 1)};
    Cells keepsake = listtest::Row("Keepsake", kKeepsake, 1);
    keepsake[kItemAttrCanDiscard] = "0";
    keepsake[kItemAttrCanExchange] = "0";
    Cells pebble = listtest::Row("Pebble", kPebble, 1);
    pebble[kItemAttrCanDiscard] = "1";
    pebble[kItemAttrCanExchange] = "1";
    t.templates["itemmaterial"] = {keepsake, pebble, listtest::Row("Upgrade stone", kUpgradeStone, 1)};
    return t;
}

class MoveWorld : public listtest::ItemListWorld {
protected:
    void SetUp() override
    {
        ItemListWorld::SetUp();
        if (HasFatalFailure())
            return;
        world.reset();
        world = std::make_unique<itemtest::ItemWorld>(MoveTables());
        auto& s = playertest::Strings();
        s[7] = "Cannot use";
        s[2135] = "Cannot wear";
        s[2736] = "Keep it";
        s[2794] = "Expired";
        SSetServerConnection(&sent);
        npcReady = SInitNpcPool();
        if (npcReady) {
            npcs = std::make_unique<SNpcSet>();
            uint32_t serial = 0;
            const int32_t index = npcs->AllocSlot(1, &serial);
            if (SNpc* npc = SGetNpcRecord(index)) {
                npc->Init(index, kAvatarId);
                SGetMe()->NpcIndex = index;
            }
        }
        ClearRaised();
    }
    void TearDown() override
    {
        SSetServerConnection(nullptr);
        if (SGetMe() != nullptr) {
            List().Clear();
            SGetMe()->NpcIndex = -1;
        }
        npcs.reset();
        if (npcReady)
            SReleaseNpcPool();
        ItemListWorld::TearDown();
    }

    // The item a place holds (equipment: part = column).
    SItem* At(int32_t place, int32_t column)
    {
        return place == kPosEquip ? List().GetEquipment(column) : List().GetItemByPlace(place, column);
    }
    int32_t CountAt(int32_t place, int32_t column)
    {
        SItem* item = At(place, column);
        return item != nullptr ? item->GetItemCount() : -1;
    }
    uint32_t IdAt(int32_t place, int32_t column)
    {
        SItem* item = At(place, column);
        return item != nullptr ? item->GetID() : 0;
    }
    // The messages sent since the last call, as the Python decoder reads
    // them (one JSON line each; "bad ..." for a message it refuses).
    std::vector<std::string> Decoded()
    {
        std::string input;
        for (const std::string& f : sent.frames)
            input += zktest::ToHex(f) + "\n";
        sent.frames.clear();
        if (input.empty())
            return {};
        const zktest::CommandResult r = zktest::RunTool("item_move_codec.py", {"decode"}, input);
        EXPECT_EQ(r.exitCode, 0);
        return zktest::Lines(r.out);
    }
    static std::string Move(int sp, int sc, int sr, int dp, int dc, int dr)
    {
        return "{\"msg\": 13, \"src\": [" + std::to_string(sp) + ", " + std::to_string(sc) + ", " +
               std::to_string(sr) + "], \"dst\": [" + std::to_string(dp) + ", " + std::to_string(dc) + ", " +
               std::to_string(dr) + "]}";
    }

    static constexpr uint32_t kAvatarId = 4242;
    zktest::RecordingConnection sent;
    bool npcReady = false;
    std::unique_ptr<SNpcSet> npcs;
};

} // namespace movetest
