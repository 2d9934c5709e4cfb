// Attribute previews on the NPC set's scratch objects: items through a fake
// item port, modification records, and the dress composition.
#include <cstdint>
#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/logic/world/world_fixture.h"
#include "world/npc/npc_attr_param.h"
#include "world/ports.h"

namespace {

// Items stand for what they add to an object; the port looks them up by
// address (they are never read as items).
class FakePreviewItems final : public IWorldPreviewItemsPort {
public:
    // The constructor registers this fake as the world's preview items port and the destructor
    // unregisters it. Because `items` is a fixture member, the port stays in place for the whole
    // test, and no later call reaches a destroyed object.
    FakePreviewItems() { SSetPreviewItemsPort(this); }
    ~FakePreviewItems() { SSetPreviewItemsPort(nullptr); }
    FakePreviewItems(const FakePreviewItems&) = delete;
    FakePreviewItems& operator=(const FakePreviewItems&) = delete;

    // The returned handle is the address of the stored function, cast to `SItem*`. `std::list`
    // keeps element addresses stable across later `push_back` calls, so earlier handles stay
    // valid. Only handles made here may reach `ApplyItemToNpc`, which casts them back and calls
    // them.
    SItem* Item(std::function<void(SNpc*)> effect)
    {
        effects.push_back(std::move(effect));
        return reinterpret_cast<SItem*>(&effects.back());
    }
    void ApplyItemToNpc(SItem* item, SNpc* npc) override
    {
        (*reinterpret_cast<std::function<void(SNpc*)>*>(item))(npc);
    }
    // The fake records every slot it is asked to dress, runs the optional `dress` effect on the
    // object, and reports `hasDressBox`. When that is false, the dress composition is expected to
    // come back null.
    bool ApplyDressItems(int32_t slot, SNpc* npc) override
    {
        dressedSlots.push_back(slot);
        if (dress)
            dress(npc);
        return hasDressBox;
    }

    // This is a list rather than a vector, because a vector would move its elements on growth and
    // leave the handles returned by `Item` dangling.
    std::list<std::function<void(SNpc*)>> effects;  // stable addresses
    std::function<void(SNpc*)> dress;
    bool hasDressBox = true;
    std::vector<int32_t> dressedSlots;
};

// Attributes whose differences a comparison writes, with their finals.
const std::vector<int32_t> kCompared = {2, 4, 0, 1, 5, 6, 7, 8, 60, 61, 12, 62, 63, 13};

// The fixture gives the NPC set a description slot and a preview slot, and builds an own avatar
// (`source`) whose attribute bases are set per attribute. The preview object `comp` is where every
// comparison writes its differences.
class PreviewTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // If `WorldTest::SetUp` failed fatally, the fixture stops here instead of building on a
        // broken world.
        if (HasFatalFailure())
            return;
        ZK_NEED_NPC_POOL();
        ASSERT_TRUE(NpcTemplates({{{"npcta_name", "Hero"}}}));
        // Figure 1 runs 300 units at a run speed of 100.
        ASSERT_TRUE(NpcFigures({{{"npc_figure_run_distance", "300"}}}));
        // Both scratch slots are allocated and initialised with the serial they were given. The
        // preview slot's record becomes `comp`, which the tests read results from.
        uint32_t serial = 0;
        npcs->m_nDescNpc = npcs->AllocSlot(0, &serial);
        SGetNpcRecord(npcs->m_nDescNpc)->Init(npcs->m_nDescNpc, serial);
        npcs->m_nPreviewNpc = npcs->AllocSlot(0, &serial);
        SGetNpcRecord(npcs->m_nPreviewNpc)->Init(npcs->m_nPreviewNpc, serial);
        comp = SGetNpcRecord(npcs->m_nPreviewNpc);
        player = MakeMe();
        source = PoolNpc(true, 77);
        ASSERT_TRUE(comp != nullptr && player != nullptr && source != nullptr);
        // `source` becomes the avatar of player slot 0 with template 1 and base figure 1. Figure 1
        // is the one given a run distance of 300 above.
        source->m_nKind = kNpcKindAvatar;
        source->m_nPlayerSlot = 0;
        source->m_nTemplateId = 1;
        player->NpcIndex = source->m_nIndex;
        source->m_nSync[kSyncBaseFigure] = 1;
        // With these bases, life limit (attribute 0) is 500 and mana limit (attribute 1) is 250.
        // Setting life to 450 keeps it below the limit, so a record can lower the limit past it.
        const std::map<int32_t, int32_t> bases = {{0, 500}, {1, 250}, {2, 100}, {4, 100}, {5, 10}, {6, 20},
                                                  {7, 30},  {8, 40},  {12, 60}, {13, 70}, {60, 80}, {61, 90},
                                                  {62, 95}, {63, 99}};
        for (const auto& [attr, value] : bases)
            SNpcAttr::SetPart(kNpcAttrPartBase, value, source->m_attrs[attr].parts);
        source->m_nLife = 450;
        source->m_nMana = 200;
    }

    // The comparison object's final values of the compared attributes.
    std::map<int32_t, int32_t> Finals() const
    {
        std::map<int32_t, int32_t> out;
        for (int32_t attr : kCompared)
            out[attr] = comp->m_attrs[attr].parts[kNpcAttrPartFinal];
        return out;
    }
    // This expands a sparse map into a value for every compared attribute, with 0 where the map
    // has none. Comparing whole maps therefore catches any unexpected non-zero difference. The
    // parameter is taken by value so that `operator[]` can be used on it.
    static std::map<int32_t, int32_t> Only(std::map<int32_t, int32_t> nonZero)
    {
        std::map<int32_t, int32_t> out;
        for (int32_t attr : kCompared)
            out[attr] = nonZero.count(attr) != 0 ? nonZero[attr] : 0;
        return out;
    }
    // Record pair `p` holds its percent in `values[2p]` and its addition in `values[2p+1]`. The
    // tests show pair `p` acts on attribute `kCompared[p]`: pair 1 on attribute 4 and pair 2 on
    // attribute 0.
    static SNpcAttrParam Record(int32_t pair, int32_t percent, int32_t addition)
    {
        SNpcAttrParam r;
        r.values[2 * pair] = percent;
        r.values[2 * pair + 1] = addition;
        return r;
    }

    FakePreviewItems items;
    SPlayer* player = nullptr;
    SNpc* source = nullptr;
    SNpc* comp = nullptr;
};

// Two items with the same effect must produce no difference anywhere. That includes attribute 5,
// which is preset to 9 to stand for an earlier preview's leftovers.
TEST_F(PreviewTest, EqualItemsGiveZeros)
{
    auto sturdy = [](SNpc* npc) {
        npc->AddAttrPart(50, kNpcAttrPartAdd, 0);
        npc->AddAttrPart(10, kNpcAttrPartPercent, 2);
    };
    // Something left over from an earlier preview is cleared too.
    comp->m_attrs[5].parts[kNpcAttrPartFinal] = 9;
    source->PreCompItemAttr(items.Item(sturdy), items.Item(sturdy));
    EXPECT_EQ(Finals(), Only({}));
    // Item comparisons set the non-negative flag to 1; the dress composition below sets it to 0.
    EXPECT_EQ(comp->m_bNonNegativeAttrs, 1);
    // The source is left as it was.
    EXPECT_EQ(source->m_attrs[0].parts[kNpcAttrPartFinal], 500);
}

// Ten percent more run speed changes the running distance only.
TEST_F(PreviewTest, MoreRunSpeedShowsInAttribute2Only)
{
    // A null first item means the comparison is against wearing nothing. Only the second item's 10
    // percent on attribute 2 shows, as a difference of 30.
    source->PreCompItemAttr(nullptr, items.Item([](SNpc* npc) { npc->AddAttrPart(10, kNpcAttrPartPercent, 2); }));
    // 300 x 110 / 100 against 300 x 100 / 100.
    EXPECT_EQ(Finals(), Only({{2, 30}}));
}

TEST_F(PreviewTest, ItemComparisonsWriteSecondMinusFirst)
{
    // The weak item adds 20 to attribute 12. The strong one adds 50 to attribute 12 and lowers the
    // mana limit by 100, which shows up as attribute 1.
    SItem* weak = items.Item([](SNpc* npc) { npc->AddAttrPart(20, kNpcAttrPartAdd, 12); });
    SItem* strong = items.Item([](SNpc* npc) {
        npc->AddAttrPart(50, kNpcAttrPartAdd, 12);
        npc->AddManaLimitPart(kNpcAttrPartAdd, -100);
    });
    source->PreCompItemAttr(weak, strong);
    EXPECT_EQ(Finals(), Only({{12, 30}, {1, -100}}));
    // Swapping the items flips every sign, because the result is always the second item's value
    // minus the first's.
    source->PreCompItemAttr(strong, weak);
    EXPECT_EQ(Finals(), Only({{12, -30}, {1, 100}}));
}

TEST_F(PreviewTest, WithoutTheItemModuleItemsGiveNoPreview)
{
    // With the port removed, the fake's own address is passed as an item handle; it is never
    // applied. `comp`'s stale value must survive, showing that no preview was computed.
    SSetPreviewItemsPort(nullptr);
    comp->m_attrs[2].parts[kNpcAttrPartFinal] = 7;
    source->PreCompItemAttr(nullptr, reinterpret_cast<SItem*>(&items));
    EXPECT_EQ(comp->m_attrs[2].parts[kNpcAttrPartFinal], 7);
    EXPECT_EQ(source->GetDressCompResult(), nullptr);
}

// A life pair that lowers the limit below the life lowers the life; one
// that raises it leaves the life.
TEST_F(PreviewTest, ALifePairThatLowersTheLimitLowersLife)
{
    struct Case {
        const char* name;
        int32_t percent;
        int32_t addition;
        int32_t limit;
        int32_t life;
    };
    // Pair 2 acts on the life limit, with a base of 500. Raising it by 100 gives 600 and keeps
    // life at 450. Lowering it by 300 gives 200, which also lowers life to 200. Halving it gives
    // 250, which lowers life to 250.
    for (const Case& c : std::vector<Case>{{"raised", 0, 100, 600, 450},
                                           {"lowered below the life", 0, -300, 200, 200},
                                           {"halved", -50, 0, 250, 250}}) {
        SCOPED_TRACE(c.name);
        // Life is reset before each case, because an earlier case may have lowered it.
        comp->m_nLife = 450;
        const SNpcAttrParam record = Record(2, c.percent, c.addition);
        SNpc::PreModAttr(source, &record, comp);
        EXPECT_EQ(comp->GetLifeUpLimit(), c.limit);
        EXPECT_EQ(comp->m_nLife, c.life);
    }
    // Previews write only to `comp`, so the source's own life stays at 450.
    EXPECT_EQ(source->m_nLife, 450);
}

TEST_F(PreviewTest, RecordPairsGoToPercentAndAdditionOfTheirAttributes)
{
    SNpcAttrParam record;
    // Every pair gets 10 percent and a distinct addition of `pair + 1`, so a record value landing
    // on the wrong attribute would show.
    for (int32_t pair = 0; pair < SNpcAttrParam::kPairs; ++pair) {
        record.values[2 * pair] = 10;
        record.values[2 * pair + 1] = pair + 1;
    }
    source->PreModAttr(&record);
    for (int32_t pair = 0; pair < SNpcAttrParam::kPairs; ++pair) {
        const int32_t attr = kCompared[static_cast<size_t>(pair)];
        SCOPED_TRACE(attr);
        EXPECT_EQ(comp->m_attrs[attr].parts[kNpcAttrPartPercent], 10);
        EXPECT_EQ(comp->m_attrs[attr].parts[kNpcAttrPartAdd], pair + 1);
        // Addition comes before percent. For pair 1, attribute 4 (base 100) gives (100 + 2) × 110
        // / 100 = 112, using integer division.
        EXPECT_EQ(comp->m_attrs[attr].parts[kNpcAttrPartFinal],
                  (source->m_attrs[attr].parts[kNpcAttrPartBase] + pair + 1) * 110 / 100);
    }
    // The comparison object is not the own avatar: nothing marked changed.
    EXPECT_EQ(comp->m_nChangeFlags & kNpcChgSelfAttr, 0);
}

// Applying a record to the own avatar itself also drives its change reporting. The mark may
// already have been reported by the time the check runs, so either outcome is accepted.
TEST_F(PreviewTest, RecordsOnTheOwnAvatarMarkItsAttributesAndTellTheScripts)
{
    ASSERT_TRUE(source->IsOwnAvatar());
    source->m_nChangeFlags = 0;
    ClearEvents();
    const SNpcAttrParam record = Record(2, 0, -100);
    SNpc::PreModAttr(source, &record, source);
    // The mark is either still set or already reported to the scripts.
    const std::vector<std::string> events = Events();
    const bool reported = std::find(events.begin(), events.end(), "OnPlayerEvent.SelfAttrChged") != events.end();
    EXPECT_TRUE(reported || (source->m_nChangeFlags & kNpcChgSelfAttr) != 0);
    EXPECT_NE(std::find(events.begin(), events.end(), "OnPlayerEvent.LifeChged"), events.end());
    // The limit drops from 500 to 400, below the life of 450, so life falls to 400 and a life
    // change is reported.
    EXPECT_EQ(source->m_nLife, 400);
}

TEST_F(PreviewTest, ComparingRecordsNeedsBoth)
{
    // Pair 1 acts on attribute 4. Additions of 10 and 30 give a difference of 30 − 10 = 20.
    const SNpcAttrParam slow = Record(1, 0, 10);
    const SNpcAttrParam fast = Record(1, 0, 30);
    source->PreCompAttr(&slow, &fast);
    EXPECT_EQ(Finals(), Only({{4, 20}}));
    // With the second record missing, nothing is recomputed, and `comp` keeps the 20 from the
    // previous call.
    source->PreCompAttr(&slow, nullptr);
    EXPECT_EQ(Finals(), Only({{4, 20}}));
}

// The dress composition shows the avatar's value minus the dressed one.
TEST_F(PreviewTest, DressCompositionIsTheAvatarMinusTheDressedValue)
{
    // The dress effect adds 15 to attribute 6. The composition is the avatar's value minus the
    // dressed value, hence −15, and the dressing is asked for the avatar's player slot 0.
    items.dress = [](SNpc* npc) { npc->AddAttrPart(15, kNpcAttrPartAdd, 6); };
    EXPECT_EQ(source->GetDressCompResult(), comp);
    EXPECT_EQ(Finals(), Only({{6, -15}}));
    EXPECT_EQ(items.dressedSlots, (std::vector<int32_t>{0}));
    EXPECT_EQ(comp->m_bNonNegativeAttrs, 0);

    // Only a player avatar with its player has a dress composition.
    SNpc* other = PoolNpc(false, 21);
    ASSERT_NE(other, nullptr);
    other->m_nKind = kNpcKindPlain;
    EXPECT_EQ(other->GetDressCompResult(), nullptr);
    // Clearing the player's id also gives null; 77 matches the id the avatar was created with. A
    // dressing that reports no dress box gives null as well, yet the non-negative flag is still
    // expected to be back at 1.
    player->Id = 0;
    EXPECT_EQ(source->GetDressCompResult(), nullptr);
    player->Id = 77;
    items.hasDressBox = false;
    EXPECT_EQ(source->GetDressCompResult(), nullptr);
    EXPECT_EQ(comp->m_bNonNegativeAttrs, 1);
}

} // namespace
