// Viewing other players' items and equipment: the 32-record item cache,
// the view kinds and their requests, and the two view messages.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "core/client_core.h"
#include "core/logic_pools.h"
#include "core/rpc_msg.h"
#include "item/item_mgr.h"
#include "item/item_viewer.h"
#include "player/player.h"
#include "player/player_set.h"
#include "social/view_utility.h"
#include "sys/clock.h"
#include "tests/logic/item/item_side_fixture.h"

namespace {

using sidetest::Events;
using sidetest::kAmulet;
using sidetest::kBlade;
using sidetest::kShield;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kMe = 77;      // the local player of the fixture, "Hero"
// The other player whose items and views are requested.
constexpr uint32_t kOther = 88;

// ---------------------------------------------------------------- messages

void PutKind(Bytes& m, const SItemKind& k)
{
    // An item kind takes 7 bytes: one byte for the general value, then detail, particular and
    // level as 16-bit little-endian values.
    m.push_back(static_cast<uint8_t>(k.general));
    for (int32_t v : {k.detail, k.particular, k.level}) {
        m.push_back(static_cast<uint8_t>(v & 0xff));
        m.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    }
}

void PutLe32(Bytes& m, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// 114: an item update record with the kind record only.
Bytes ItemView(uint32_t itemId, const SItemKind& kind)
{
    // 1 + 4 + 1 + 7 = 13 bytes, the shortest whole item view; the tests reject lengths 1 to 12.
    Bytes m{114};
    PutLe32(m, itemId);
    m.push_back(kItemUpdKind);
    PutKind(m, kind);
    return m;
}

// The 16-byte head of 115 (and of a view packet) with the part flags.
Bytes ViewHead(uint32_t playerId, int32_t kind, int32_t argument, uint32_t flags)
{
    // A 16-byte head: the message number, the player id, two figure bytes, the view kind at byte
    // 7, the argument at bytes 8 to 11 and the part flags at bytes 12 to 15.
    Bytes m{115};
    PutLe32(m, playerId);
    m.push_back(1);   // figure values: model 2 + 2 x 1 + 1 = 5
    m.push_back(2);
    m.push_back(static_cast<uint8_t>(kind));
    PutLe32(m, static_cast<uint32_t>(argument));
    PutLe32(m, flags);
    return m;
}

// The base part (59 bytes) with the name.
void PutBasePart(Bytes& m, const char* name)
{
    Bytes part(59, 0);
    // No NUL is copied, but the zeroed part supplies one for names shorter than the field; the
    // level 30 goes at byte 17.
    std::memcpy(part.data(), name, std::strlen(name));
    part[17] = 30;
    m.insert(m.end(), part.begin(), part.end());
}

void PutFigurePart(Bytes& m) { m.insert(m.end(), 28, 0); }

void PutEquipEntry(Bytes& m, int32_t part, const SItemKind& kind, uint8_t flags = kItemUpdKind)
{
    // Each entry takes 12 bytes: the part as 4 bytes, one flags byte and the 7-byte kind.
    PutLe32(m, static_cast<uint32_t>(part));
    m.push_back(flags);
    PutKind(m, kind);
}

// ---------------------------------------------------------------- requests

std::string Request(const char* name, const std::string& args)
{
    // A request frame is a zeroed header of kRpcHeaderBytes with the call name starting at byte 1,
    // followed by the encoded arguments.
    std::string s(kRpcHeaderBytes, '\0');
    std::memcpy(&s[1], name, std::strlen(name));
    return s + args;
}
std::string U(uint32_t v) { return playertest::TaggedInt('u', v); }
std::string I(int32_t v) { return playertest::TaggedInt('i', static_cast<uint32_t>(v)); }
std::string S(const std::string& text)
{
    // A string argument is 's', a 16-bit little-endian length, the text, then a NUL.
    std::string s = "s";
    s.push_back(static_cast<char>(text.size() & 0xff));
    s.push_back(static_cast<char>(text.size() >> 8));
    return s + text + std::string(1, '\0');
}

class ItemViewer : public sidetest::SideWorld {
protected:
    SPlayerItemViewer& Viewer() { return SGetMe()->GetItemViewer(); }
    void Show(const Bytes& m) { Viewer().OnItemView(m.data(), static_cast<uint32_t>(m.size())); }
    void ShowEquip(const Bytes& m) { Viewer().OnEquipView(m.data(), static_cast<uint32_t>(m.size())); }
    std::vector<std::string> Sent()
    {
        // Returns the frames sent so far and clears them, so each check sees only the requests
        // made since the last call.
        std::vector<std::string> out = requests.frames;
        requests.frames.clear();
        return out;
    }
    // The core's clock (Unix seconds) the view cache reads.
    void SetUnix(int64_t seconds)
    {
        // Keeps the current tick count but moves the Unix second, then refreshes the core so the
        // view cache reads the new second.
        plat::SetTestClock(plat::TickCount(), seconds);
        SGetClientCore()->UpdateClock();
    }

    // The tests store packets here that the viewer's requests then answer from, and read here what
    // the viewer's equipment views stored.
    SClientViewUtilityMgr cache;
};

// ---------------------------------------------------------------- single items

TEST_F(ItemViewer, AViewedItemIsShownOnceAndAnsweredFromTheCache)
{
    Show(ItemView(5001, kBlade));
    // The first view of an item raises the event once and keeps a record of it.
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.RcvItemView item0"})) << "a private item with id 0";
    ASSERT_NE(Viewer().FindRecordItem(5001), nullptr);
    EXPECT_EQ(Viewer().FindRecordItem(5001)->kind, kBlade);

    // The same item again is already shown.
    Show(ItemView(5001, kBlade));
    EXPECT_EQ(Logged(), Events{});

    // A cached item returns 0 and raises the event from the record without sending anything. An
    // uncached item returns 1 and sends ViewItem with the player id and the item id.
    EXPECT_EQ(Viewer().ReqViewItem(kOther, 5001), 0);
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.RcvItemView item0"}));
    EXPECT_TRUE(Sent().empty());

    EXPECT_EQ(Viewer().ReqViewItem(kOther, 5002), 1);
    EXPECT_EQ(Sent(), (std::vector<std::string>{Request("ViewItem", U(kOther) + U(5002))}));
    // Item id 0 is never looked up in the cache.
    Show(ItemView(0, kBlade));
    ClearRaised();
    // Even with an item 0 shown, the request for item 0 still goes to the server and raises
    // nothing locally.
    EXPECT_EQ(Viewer().ReqViewItem(kOther, 0), 1);
    EXPECT_EQ(Sent(), (std::vector<std::string>{Request("ViewItem", U(kOther) + U(0))}));
    EXPECT_EQ(Logged(), Events{});
}

TEST_F(ItemViewer, OwnItemsAreShownWithoutAsking)
{
    ASSERT_TRUE(Give(kBlade, 1, 5100, kPosItemBox, 0));
    ClearRaised();
    // The player's own items return 0 whether found or not and never send a request; only a found
    // item raises the event.
    EXPECT_EQ(Viewer().ReqViewItem(kMe, 5100), 0);
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.RcvItemView item5100"}));
    EXPECT_EQ(Viewer().ReqViewItem(kMe, 5101), 0);
    EXPECT_EQ(Logged(), Events{}) << "an own item not found shows nothing";
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ItemViewer, TemplateItemIsShownAndGone)
{
    const int32_t live = g_Items.GetLiveCount();
    // The template item exists only long enough to be shown; the live count afterwards proves it
    // was released.
    Viewer().ReqViewDefItem(kShield.general, kShield.detail, kShield.particular, kShield.level);
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.RcvItemView item0"}));
    Viewer().ReqViewDefItem(0, 18, 99, 1);
    EXPECT_EQ(Logged(), Events{}) << "no template, nothing shown";
    EXPECT_EQ(g_Items.GetLiveCount(), live);
}

TEST_F(ItemViewer, The33rdItemTakesTheLeastRecentlyUsedRecord)
{
    // The 32 records are 10 ticks apart, so item 6000 starts out as the oldest.
    for (uint32_t i = 0; i < 32; ++i) {
        Show(ItemView(6000 + i, kBlade));
        plat::AdvanceTestClock(10);
    }
    EXPECT_EQ(Viewer().CountRecords(), 32);
    // Using the oldest makes the second one the least recently used.
    Viewer().ReqViewItem(kOther, 6000);
    plat::AdvanceTestClock(10);
    // The 33rd item evicts 6001, which after the use of 6000 is the least recently used.
    Show(ItemView(6100, kShield));
    EXPECT_EQ(Viewer().CountRecords(), 32);
    EXPECT_NE(Viewer().FindRecordItem(6000), nullptr);
    EXPECT_EQ(Viewer().FindRecordItem(6001), nullptr);
    ASSERT_NE(Viewer().FindRecordItem(6100), nullptr);
    EXPECT_EQ(Viewer().FindRecordItem(6100)->kind, kShield);
}

TEST_F(ItemViewer, OnEqualAgesTheLaterRecordIsTaken)
{
    // All 32 records share one tick, so the eviction falls on the last recorded, 6231.
    for (uint32_t i = 0; i < 32; ++i)
        Show(ItemView(6200 + i, kBlade));
    Show(ItemView(6300, kBlade));
    EXPECT_EQ(Viewer().FindRecordItem(6231), nullptr);
    EXPECT_NE(Viewer().FindRecordItem(6230), nullptr);
    EXPECT_NE(Viewer().FindRecordItem(6300), nullptr);
}

TEST_F(ItemViewer, RecordsAreDroppedFiveSecondsAfterTheirLastUseAcrossTheTimerWrap)
{
    struct Case {
        uint32_t start;
        uint32_t later;
        bool kept;
    } cases[] = {
        {10000, 5000, true},
        {10000, 5001, false},
        {0xFFFFF000u, 5000, true},     // the timer wraps in between
        {0xFFFFF000u, 5001, false},
        {0xFFFFFFFFu, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.later));
        plat::SetTestClock(c.start, 1700000000);
        Show(ItemView(6400, kBlade));
        plat::AdvanceTestClock(c.later);
        Viewer().DropStaleEntries();
        EXPECT_EQ(Viewer().FindRecordItem(6400) != nullptr, c.kept);
        EXPECT_EQ(Viewer().CountRecords(), c.kept ? 1 : 0);
        // Moving 6000 ticks further and dropping again empties the viewer, so each case starts
        // with no records.
        plat::AdvanceTestClock(6000);
        Viewer().DropStaleEntries();
        ClearRaised();
    }
    // A use stamps the record again.
    plat::SetTestClock(20000, 1700000000);
    Show(ItemView(6401, kBlade));
    plat::AdvanceTestClock(4000);
    Viewer().ReqViewItem(kOther, 6401);
    // 8000 ticks have passed since the show but only 4000 since the use, so the record is kept.
    plat::AdvanceTestClock(4000);
    Viewer().DropStaleEntries();
    EXPECT_NE(Viewer().FindRecordItem(6401), nullptr);
}

TEST_F(ItemViewer, ShortOrCutItemViewsApplyNothing)
{
    const Bytes whole = ItemView(6500, kBlade);
    // Every prefix of the 13-byte view is refused.
    for (size_t n = 0; n < whole.size(); ++n) {
        Viewer().OnItemView(Bytes(whole.begin(), whole.begin() + static_cast<long>(n)).data(),
                            static_cast<uint32_t>(n));
        EXPECT_EQ(Viewer().CountRecords(), 0) << n << " bytes";
    }
    Viewer().OnItemView(nullptr, 13);
    // The flags claim a base section the message does not hold.
    Bytes cut = whole;
    // Byte 5 is the update-flags byte. With the base flag set, 29 extra bytes are refused and 30
    // are accepted.
    cut[5] |= kItemUpdBase;
    cut.resize(cut.size() + 29, 0);
    Show(cut);
    EXPECT_EQ(Viewer().CountRecords(), 0);
    EXPECT_EQ(Logged(), Events{});
    cut.push_back(0);
    Show(cut);
    EXPECT_EQ(Viewer().CountRecords(), 1);
}

// ---------------------------------------------------------------- view kinds

TEST_F(ItemViewer, ViewKindsAskForTheirParts)
{
    struct Case {
        uint32_t player;
        int32_t kind;
        int32_t argument;
        int32_t parts;   // -1: nothing is sent
    } cases[] = {
        {kOther, 0, 0, 63},   {kMe, 0, 0, -1},      {kMe, 1, 0, 3},       {kMe, 2, 5, 2},
        {kOther, 1, -3, 3},   {kOther, 1, 6, 3},    {kOther, 1, -4, -1},  {kOther, 1, 7, -1},
        {kOther, 2, -9, 2},   {kOther, 3, 0, -1},   {kOther, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.player) + " kind " + std::to_string(c.kind) + " arg " +
                     std::to_string(c.argument));
        // The return is 1 exactly when a request was sent. The request carries the player id, the
        // parts, the kind and the argument.
        EXPECT_EQ(Viewer().ReqViewEquip(c.player, c.kind, c.argument), c.parts < 0 ? 0 : 1);
        std::vector<std::string> expected;
        if (c.parts >= 0)
            expected.push_back(Request("ViewEquip", U(c.player) + I(c.parts) + I(c.kind) + I(c.argument)));
        EXPECT_EQ(Sent(), expected);
    }
}

TEST_F(ItemViewer, ViewsByNameAskWithTheName)
{
    struct Case {
        const char* name;
        int32_t kind;
        int32_t argument;
        int32_t parts;
    } cases[] = {
        {"Other", 0, 0, 63}, {"Hero", 0, 0, -1},    {"Hero", 1, 2, 3},    {"Other", 1, -4, -1},
        {"Other", 1, 7, -1}, {"Other", 2, 4, 2},    {"Other", 5, 0, -1},  {"", 0, 0, -1},
        {nullptr, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name != nullptr ? c.name : "(null)") + " kind " + std::to_string(c.kind) +
                     " arg " + std::to_string(c.argument));
        // The 9 goes into the frame unchanged, right after the name.
        EXPECT_EQ(Viewer().ReqViewEquipByName(c.name, 9, c.kind, c.argument), c.parts < 0 ? 0 : 1);
        std::vector<std::string> expected;
        if (c.parts >= 0)
            expected.push_back(Request("ViewEquipN", S(c.name) + U(9) + I(c.parts) + I(c.kind) + I(c.argument)));
        EXPECT_EQ(Sent(), expected);
    }
}

TEST_F(ItemViewer, AFreshCachedViewAnswersWithoutAskingAndAStaleOneAsksAgain)
{
    SetUnix(1700000000);
    Bytes packet = ViewHead(kOther, 0, 0, kViewPartBase | kViewPartFigure);
    PutBasePart(packet, "Other");
    PutFigurePart(packet);
    // The stored record holds parts 1 and 2, base and figure.
    ASSERT_EQ(cache.OnViewData(packet.data(), static_cast<uint32_t>(packet.size())), 16 + 59 + 28);

    // Team and model views need parts 1 and 2 only: answered at once (no
    // NPC set here, so no NPC to show).
    EXPECT_EQ(Viewer().ReqViewEquip(kOther, 1, 2), 0);
    EXPECT_EQ(Viewer().ReqViewEquipByName("Other", 0, 1, -3), 0);
    EXPECT_TRUE(Sent().empty());
    // The event carries the view's argument; "nil" stands where no NPC was given.
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.OnRecvTeamView nil 2", "OnItemEvent.OnRecvTeamView nil -3"}));

    // The equipment view asks only for what the cache lacks.
    EXPECT_EQ(Viewer().ReqViewEquip(kOther, 0, 0), 1);
    // 60 is 63 with the cached parts 1 and 2 removed.
    EXPECT_EQ(Sent(), (std::vector<std::string>{Request("ViewEquip", U(kOther) + I(60) + I(0) + I(0))}));

    // Six seconds later the record is stale, so the team view again asks for both parts, 3.
    SetUnix(1700000006);
    EXPECT_EQ(Viewer().ReqViewEquip(kOther, 1, 2), 1);
    EXPECT_EQ(Sent(), (std::vector<std::string>{Request("ViewEquip", U(kOther) + I(3) + I(1) + I(2))}));
    EXPECT_EQ(Viewer().ReqViewEquipByName("Other", 0, 1, 2), 1) << "the stale record is gone";
}

// ---------------------------------------------------------------- equipment views

TEST_F(ItemViewer, EquipmentViewBuildsTheItemsAndTheirArmourSets)
{
    const int32_t live = g_Items.GetLiveCount();
    // Kind 0 with argument 7, carrying a base part and equipment on parts 17 and 18.
    Bytes m = ViewHead(kOther, 0, 7, kViewPartBase | kViewPartEquip);
    PutBasePart(m, "Other");
    PutEquipEntry(m, 17, kBlade);
    PutEquipEntry(m, 18, kAmulet);
    ShowEquip(m);
    // The event carries the view's argument, 7.
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.RcvEquipView nil 7"}));
    ASSERT_NE(Viewer().GetEquipByPart(17), nullptr);
    EXPECT_EQ(Viewer().GetEquipByPart(17)->kind, kBlade);
    EXPECT_EQ(Viewer().GetEquipByPart(16), nullptr);
    // Part 16 holds no item, and -1 and 31 lie outside the parts that can be read.
    for (int32_t part : {-1, 31})
        EXPECT_EQ(Viewer().GetEquipByPart(part), nullptr) << part;
    ASSERT_NE(Viewer().GetArmorsetState(1), nullptr);
    // Both items count towards armour set 1, so it has two active pieces.
    EXPECT_EQ(Viewer().GetArmorsetState(1)->ActivedCount, 2);
    for (int32_t id : {0, -1, 2})
        EXPECT_EQ(Viewer().GetArmorsetState(id), nullptr) << id;
    // Each entry makes one live item.
    EXPECT_EQ(g_Items.GetLiveCount(), live + 2);
    // The equipment view also writes its base part into the view cache.
    ASSERT_NE(cache.Find(kOther), nullptr);
    EXPECT_STREQ(cache.Find(kOther)->name, "Other");

    // The next view with equipment replaces it; the old items go back.
    Bytes next = ViewHead(kOther, 0, 7, kViewPartEquip);
    PutEquipEntry(next, 19, kShield);
    ShowEquip(next);
    EXPECT_EQ(Viewer().GetEquipByPart(17), nullptr);
    ASSERT_NE(Viewer().GetEquipByPart(19), nullptr);
    EXPECT_EQ(Viewer().GetArmorsetState(1), nullptr);
    EXPECT_NE(Viewer().GetArmorsetState(2), nullptr);
    // Only the shield remains live; the blade and the amulet were released.
    EXPECT_EQ(g_Items.GetLiveCount(), live + 1);

    // Without the equipment flag the items stay.
    ShowEquip(ViewHead(kOther, 0, 7, kViewPartBase | kViewPartFigure));
    EXPECT_EQ(g_Items.GetLiveCount(), live + 1) << "a short view packet is rejected by the cache";
    Bytes figure = ViewHead(kOther, 0, 7, kViewPartFigure);
    PutFigurePart(figure);
    // A whole view without the equipment flag leaves the earlier items in place.
    ShowEquip(figure);
    EXPECT_NE(Viewer().GetEquipByPart(19), nullptr);

    // Leaving the game gives everything back.
    Show(ItemView(6600, kBlade));
    Viewer().Clear();
    // Clear releases the equipment, the armour sets and the item records, bringing the live count
    // back to where it began.
    EXPECT_EQ(Viewer().GetEquipByPart(19), nullptr);
    EXPECT_EQ(Viewer().GetArmorsetState(2), nullptr);
    EXPECT_EQ(Viewer().CountRecords(), 0);
    EXPECT_EQ(g_Items.GetLiveCount(), live);
}

TEST_F(ItemViewer, EquipmentViewWithACutEntryAppliesNothing)
{
    Bytes first = ViewHead(kOther, 0, 1, kViewPartEquip);
    PutEquipEntry(first, 17, kBlade);
    // This view leaves the blade on part 17 and a cache record with no base part.
    ShowEquip(first);
    ClearRaised();
    const int32_t live = g_Items.GetLiveCount();

    Bytes m = ViewHead(kOther, 0, 2, kViewPartBase | kViewPartEquip);
    PutBasePart(m, "Renamed");
    PutEquipEntry(m, 18, kAmulet);
    // The second entry's flags claim a base section that is not there.
    PutEquipEntry(m, 19, kShield, kItemUpdKind | kItemUpdBase);
    // The whole message and three cut lengths all fail, because the second entry claims a base
    // section that is not there.
    for (size_t n : {m.size(), m.size() - 8, m.size() - 9, m.size() - 10}) {
        SCOPED_TRACE(n);
        Viewer().OnEquipView(m.data(), static_cast<uint32_t>(n));
        EXPECT_EQ(Logged(), Events{});
        EXPECT_NE(Viewer().GetEquipByPart(17), nullptr) << "the earlier view stays";
        EXPECT_EQ(Viewer().GetEquipByPart(18), nullptr);
        EXPECT_EQ(g_Items.GetLiveCount(), live);
        // The name stays empty because the earlier view had no base part and this one was never
        // written.
        EXPECT_STREQ(cache.Find(kOther)->name, "") << "the cache is not written either";
    }
    for (uint32_t n = 0; n < 16; ++n)
        Viewer().OnEquipView(m.data(), n);
    EXPECT_EQ(Logged(), Events{});
}

TEST_F(ItemViewer, TheItemModuleHandsOnlyWholeViewsToTheViewer)
{
    SItemMgr& mgr = world->Mgr();
    const Bytes item = ItemView(6700, kBlade);
    for (uint32_t n = 1; n < 13; ++n)
        EXPECT_EQ(mgr.OnMessage(item.data(), n), 0) << n;
    EXPECT_EQ(Viewer().CountRecords(), 0);
    EXPECT_EQ(mgr.OnMessage(item.data(), static_cast<uint32_t>(item.size())), 1);
    EXPECT_NE(Viewer().FindRecordItem(6700), nullptr);
    ClearRaised();

    const int32_t live = g_Items.GetLiveCount();
    Bytes equip = ViewHead(kOther, 0, 3, kViewPartEquip);
    PutEquipEntry(equip, 17, kBlade);
    PutEquipEntry(equip, 18, kAmulet);
    // Every cut inside the second entry leaves everything as it was.
    for (size_t n = equip.size() - 12 + 1; n < equip.size(); ++n) {
        mgr.OnMessage(equip.data(), static_cast<uint32_t>(n));
        EXPECT_EQ(Viewer().GetEquipByPart(17), nullptr) << n;
        EXPECT_EQ(g_Items.GetLiveCount(), live) << n;
        EXPECT_EQ(cache.Find(kOther), nullptr) << n;
    }
    EXPECT_EQ(Logged(), Events{});
    // The whole message applies both entries and raises the event once.
    mgr.OnMessage(equip.data(), static_cast<uint32_t>(equip.size()));
    EXPECT_NE(Viewer().GetEquipByPart(18), nullptr);
    EXPECT_EQ(Logged(), (Events{"OnItemEvent.RcvEquipView nil 3"}));
}

TEST_F(ItemViewer, APartNamedTwiceEndsTheViewAtTheSecondEntry)
{
    Bytes m = ViewHead(kOther, 0, 1, kViewPartEquip);
    PutEquipEntry(m, 17, kBlade);
    PutEquipEntry(m, 17, kShield);
    PutEquipEntry(m, 18, kAmulet);
    // Reading stops at the repeated part 17, so the first blade stays, part 18 is never read, and
    // no armour sets are built and no event is raised.
    ShowEquip(m);
    // The entries before stay; no armour sets and no event.
    ASSERT_NE(Viewer().GetEquipByPart(17), nullptr);
    EXPECT_EQ(Viewer().GetEquipByPart(17)->kind, kBlade);
    EXPECT_EQ(Viewer().GetEquipByPart(18), nullptr);
    EXPECT_EQ(Viewer().GetArmorsetState(1), nullptr);
    EXPECT_EQ(Logged(), Events{});

    Bytes far = ViewHead(kOther, 0, 1, kViewPartEquip);
    PutEquipEntry(far, 31, kBlade);
    ShowEquip(far);
    // Part 31 lies out of range, but the earlier equipment was already released before that entry
    // was read.
    EXPECT_EQ(Viewer().GetEquipByPart(17), nullptr) << "released before the bad part was read";
    EXPECT_EQ(Logged(), Events{});
}

} // namespace
