// The item records against the independent builders of tools/item_records.py:
// the net record both ways, the update record cut anywhere, the add record,
// the inlay records and the attribute results. Every record is handed over
// in a buffer of exactly its length, so a read past its end is caught by
// the address sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "core/logic_pools.h"
#include "item/item.h"
#include "item/item_pool.h"
#include "sys/clock.h"
#include "tests/logic/item/item_test_base.h"
#include "tests/support/test_support.h"

namespace {

using namespace itemtest;
using Bytes = std::vector<uint8_t>;

// Records built by the peer from their JSON form, one per line.
std::vector<Bytes> Build(const std::vector<std::string>& lines)
{
    std::string input;
    // One record a line: the texts below may be written over several.
    for (std::string l : lines) {
        std::replace(l.begin(), l.end(), '\n', ' ');
        input += l + "\n";
    }
    const zktest::CommandResult r = zktest::RunTool("item_records.py", {"encode"}, input);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<Bytes> out;
    for (const std::string& hex : zktest::Lines(r.out)) {
        EXPECT_EQ(hex.rfind("bad", 0), std::string::npos) << hex;
        const std::string raw = zktest::FromHex(hex);
        out.emplace_back(raw.begin(), raw.end());
    }
    EXPECT_EQ(out.size(), lines.size());
    return out;
}

Bytes Build1(const std::string& line) { return Build({line}).at(0); }

// A heap copy of exactly the record's length.
struct Exact {
    explicit Exact(const Bytes& b, size_t n = SIZE_MAX) : size(std::min(n, b.size())), data(new uint8_t[size ? size : 1])
    {
        if (size)
            std::memcpy(data.get(), b.data(), size);
    }
    uint32_t len() const { return static_cast<uint32_t>(size); }
    size_t size;
    std::unique_ptr<uint8_t[]> data;
};

// Inlay record texts of the fixture's stones.
const char* const kStoneARecord = R"({"general": 6, "detail": 1, "colour": 3, "roll": 40, "percents": [60], "ids": [1]})";
const char* const kStoneCRecord = R"({"general": 6, "detail": 3, "colour": 9, "roll": 20})";

class ItemRecords : public ItemWorldTest {
protected:
    static std::vector<SItemKind> Stones(const SItem& item)
    {
        std::vector<SItemKind> out;
        for (int32_t i = 0; i < item.GetSlotCount(); ++i) {
            const SItem* s = item.GetSlotItem(i);
            out.push_back(s != nullptr ? s->kind : SItemKind{-1, -1, -1, -1});
        }
        return out;
    }
};

constexpr SItemKind kNone{-1, -1, -1, -1};

TEST_F(ItemRecords, NetRecordRoundTrip)
{
    auto common = [](const std::string& stoneC) {
        return R"("general": 0, "detail": 16, "particular": 1, "level": 1, "expiry": 0,
        "roll": 60, "percents": [50, 100], "ids": [1, 2], "durability": 80, "max_durability": 120, "count": 1,
        "bind": 1, "ordinary_bonus": 3, "uses": 2, "potency": 4, "upgrade": 5, "random_skill": 1,
        "active_elem": 2, "slot_count": 3, "gains": [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24],
        "unbind": 7, "inlays": [)" + std::string(kStoneARecord) + ", {}, " + stoneC + "]";
    };
    // What the item loads, then what it writes back: flag 1 and the
    // compound flag of the record are not taken, the sell price is the
    // template's and the stones come back as they were placed (stone C with
    // its template's colour, the record's being above 5).
    const std::vector<Bytes> r = Build({
        R"({"net": {)" + common(kStoneCRecord) + R"(, "colour": 4, "flags": 119, "compound": 6, "sell_price": 99}})",
        R"({"net": {)" + common(R"({"general": 6, "detail": 3, "colour": 1, "roll": 20})") +
            R"(, "colour": 4, "flags": 118, "compound": 0, "sell_price": 40}})",
    });
    SItem& blade = Make(kBlade);
    const Exact in(r[0]);
    ASSERT_TRUE(blade.LoadFromNetData(in.data.get(), in.len()));

    EXPECT_EQ(blade.colour, 4);
    EXPECT_EQ(blade.randomRoll, 60);
    EXPECT_EQ(blade.randomVals[0], 200 * 140 * 60 / 10000) << "colour 4 has the quality factor 140";
    EXPECT_EQ(blade.GetDurability(), 80);
    EXPECT_EQ(blade.GetMaxDurability(), 120);
    EXPECT_EQ(blade.GetFlagBits(), 119);
    EXPECT_EQ(blade.GetUpgrade(), 5);
    EXPECT_EQ(blade.GetCompoundFlag(), 0);
    EXPECT_EQ(blade.fields[kItemFldSellPrice], 99);
    EXPECT_EQ(blade.GetTotalUpgradeLvAttrP(), 300);
    EXPECT_EQ(blade.GetUpgradeLvAttrP(24), 24);
    EXPECT_EQ(blade.GetUnBindCnt(), 7);
    EXPECT_EQ(blade.batchVals[0][0], 20) << "batch values follow the batches";
    EXPECT_EQ(Stones(blade), (std::vector<SItemKind>{kStoneA, kNone, kStoneC}));
    const SItem* stone = blade.GetSlotItem(0);
    EXPECT_EQ(stone->GetBind(), 1);
    EXPECT_EQ(stone->colour, 3);
    EXPECT_EQ(stone->randomRoll, 40);
    EXPECT_EQ(stone->batches[0].percent, 60);
    EXPECT_EQ(blade.GetSlotItem(2)->colour, 1) << "a colour above 5 keeps the template's";
    EXPECT_EQ(blade.GetLevelRequirement(), 30 - 4 - 1);

    uint8_t out[kItemNetRecordLen] = {};
    blade.SaveToNetData(out);
    EXPECT_EQ(Bytes(out, out + kItemNetRecordLen), r[1]);
}

TEST_F(ItemRecords, NetRecordFieldRules)
{
    struct Case {
        const char* what;
        const char* fields;
        int32_t durability;
        int32_t maxDurability;
        int32_t colour;
    };
    // The blade starts with durability and maximum 100 and colour 2.
    const Case cases[] = {
        {"durability against the old maximum", R"("durability": 150, "max_durability": 200, "colour": 5)", 100,
         200, 5},
        {"a lower new maximum", R"("durability": 80, "max_durability": 50, "colour": 0)", 80, 50, 0},
        {"negative values", R"("durability": -1, "max_durability": -5, "colour": 6)", 100, 100, 2},
        {"colour above 5", R"("durability": 100, "max_durability": 100, "colour": 255)", 100, 100, 2},
    };
    for (const Case& c : cases) {
        SItem& blade = Make(kBlade);
        const Exact in(Build1(std::string(R"({"net": {"detail": 16, "particular": 1, "level": 1, )") + c.fields +
                              "}}"));
        ASSERT_TRUE(blade.LoadFromNetData(in.data.get(), in.len())) << c.what;
        EXPECT_EQ(blade.GetDurability(), c.durability) << c.what;
        EXPECT_EQ(blade.GetMaxDurability(), c.maxDurability) << c.what;
        EXPECT_EQ(blade.colour, c.colour) << c.what;
    }

    SItem& blade = Make(kBlade);
    const Bytes full = Build1(R"({"net": {"detail": 16, "particular": 1, "level": 1, "count": 9}})");
    const Exact shortRecord(full, kItemNetRecordLen - 1);
    EXPECT_FALSE(blade.LoadFromNetData(shortRecord.data.get(), shortRecord.len()));
    EXPECT_EQ(blade.GetItemCount(), 1) << "a short record changes nothing";
}

TEST_F(ItemRecords, PackedNetRecord)
{
    const std::vector<Bytes> r = Build({
        R"({"net": {"general": 1, "detail": 1, "flags": 24, "colour": 3, "count": 4, "roll": 60, "upgrade": 5,
            "slot_count": 2, "gains": [9], "percents": [50], "ids": [1], "unbind": 2,
            "content": "6,1,0,0,3,1|6,3,0,0,2,0"}})",
        // The text fills 134 to 468 without its NUL and the unbind count
        // after it is not a text end either.
        R"({"net": {"general": 1, "detail": 1, "flags": 8, "unbind": 1094795585, "content": ")" +
            std::string(335, 'x') + R"("}})",
    });
    SItem& pack = Make(kHerb);
    const Exact in(r[0]);
    ASSERT_TRUE(pack.LoadFromNetData(in.data.get(), in.len()));
    EXPECT_EQ(pack.contents.size(), 2u);
    EXPECT_STREQ(pack.GetContentText(), "6,1,0,0,3,1|6,3,0,0,2,0");
    EXPECT_EQ(pack.GetItemCount(), 4);
    EXPECT_EQ(pack.colour, 3);
    EXPECT_EQ(pack.GetUnBindCnt(), 2);
    // Nothing from the fields the text stands in for.
    EXPECT_EQ(pack.randomRoll, 0);
    EXPECT_EQ(pack.GetUpgrade(), 0);
    EXPECT_EQ(pack.GetSlotCount(), 0);
    EXPECT_EQ(pack.GetUpgradeLvAttrP(1), 0);
    EXPECT_EQ(pack.batches[0].id, 0);

    // Written back: the flags with 8 and nothing from 134 on but the unbind
    // count.
    uint8_t out[kItemNetRecordLen];
    std::memset(out, 0xEE, sizeof out);
    pack.SaveToNetData(out);
    EXPECT_EQ(LoadLe32(out + 107), 0x18u);
    EXPECT_EQ(out[0], 2);
    for (uint32_t at = kItemNetContentAt; at < kItemNetContentEnd; ++at)
        ASSERT_EQ(out[at], 0xEE) << at;
    EXPECT_EQ(LoadLe32(out + 469), 2u);

    SItem& unended = Make(kHerb);
    const Exact full(r[1]);
    ASSERT_TRUE(unended.LoadFromNetData(full.data.get(), full.len()));
    EXPECT_EQ(std::string(unended.GetContentText()), std::string(255, 'x'));
    EXPECT_TRUE(unended.contents.empty());
}

TEST_F(ItemRecords, OnlyTheRecordsGivenAreRead)
{
    // The weapon may open nine slots, but a net record carries seven stone
    // records and an update record six.
    std::string seven, six;
    for (int i = 0; i < 7; ++i) {
        seven += std::string(i ? ", " : "") + kStoneARecord;
        if (i < 6)
            six += std::string(i ? ", " : "") + kStoneARecord;
    }
    const std::vector<Bytes> r = Build({
        R"({"net": {"detail": 16, "particular": 1, "level": 1, "slot_count": 9, "inlays": [)" + seven + "]}}",
        R"({"update": {"inlays": {"slots": 9, "records": [)" + six + "]}}}",
        R"({"net": {"detail": 16, "particular": 1, "level": 1, "slot_count": 2, "inlays": [)" + seven + "]}}",
        R"({"net": {"detail": 16, "particular": 1, "level": 1, "slot_count": 12}})",
    });
    const std::vector<SItemKind> a7(7, kStoneA);
    std::vector<SItemKind> want = a7;
    want.insert(want.end(), 2, kNone);

    SItem& fromNet = Make(kBlade);
    const Exact net(r[0]);
    ASSERT_TRUE(fromNet.LoadFromNetData(net.data.get(), net.len()));
    EXPECT_EQ(Stones(fromNet), want);

    SItem& fromUpdate = Make(kBlade);
    const Exact update(r[1]);
    EXPECT_EQ(fromUpdate.LoadFromUpdate(update.data.get(), update.len()), static_cast<int32_t>(update.len()));
    want = std::vector<SItemKind>(6, kStoneA);
    want.insert(want.end(), 3, kNone);
    EXPECT_EQ(Stones(fromUpdate), want);

    // Stones for slots the record did not open are given back at once.
    const int32_t live = g_Items.GetLiveCount();
    SItem& twoSlots = Make(kBlade);
    const Exact two(r[2]);
    ASSERT_TRUE(twoSlots.LoadFromNetData(two.data.get(), two.len()));
    EXPECT_EQ(Stones(twoSlots), (std::vector<SItemKind>{kStoneA, kStoneA}));
    EXPECT_EQ(g_Items.GetLiveCount(), live + 3);

    // More slots than the settings allow are not opened.
    SItem& capped = Make(kBlade);
    const Exact twelve(r[3]);
    ASSERT_TRUE(capped.LoadFromNetData(twelve.data.get(), twelve.len()));
    EXPECT_EQ(capped.GetSlotCount(), 9);

    // Reloading replaces the stones instead of leaking them.
    const int32_t before = g_Items.GetLiveCount();
    ASSERT_TRUE(twoSlots.LoadFromNetData(two.data.get(), two.len()));
    EXPECT_EQ(g_Items.GetLiveCount(), before);
}

TEST_F(ItemRecords, SeventhInlayRecordIsSavedAsZero)
{
    std::string seven;
    for (int i = 0; i < 7; ++i)
        seven += std::string(i ? ", " : "") + kStoneARecord;
    SItem& blade = Make(kBlade);
    const Exact in(Build1(R"({"net": {"detail": 16, "particular": 1, "level": 1, "slot_count": 7, "inlays": [)" +
                          seven + "]}}"));
    ASSERT_TRUE(blade.LoadFromNetData(in.data.get(), in.len()));
    ASSERT_EQ(Stones(blade), std::vector<SItemKind>(7, kStoneA));

    uint8_t out[kItemNetRecordLen] = {};
    blade.SaveToNetData(out);
    EXPECT_EQ(out[136], 7);
    EXPECT_EQ(out[kItemNetInlayAt + 4 * kItemInlayRecordLen], 6) << "record 4";
    EXPECT_EQ(out[kItemNetInlayTailAt], 6) << "record 5";
    const uint8_t* sixth = out + kItemNetInlayTailAt + kItemInlayRecordLen;
    EXPECT_TRUE(std::all_of(sixth, sixth + kItemInlayRecordLen, [](uint8_t b) { return b == 0; })) << "record 6";

    SItem& again = Make(kBlade);
    ASSERT_TRUE(again.LoadFromNetData(out, sizeof out));
    std::vector<SItemKind> want(6, kStoneA);
    want.push_back(kNone);
    EXPECT_EQ(Stones(again), want);
}

TEST_F(ItemRecords, InlayRecordIdsAndEmptyRecords)
{
    const Bytes records = Build({R"({"update": {"inlays": {"slots": 3, "records": [)" + std::string(kStoneARecord) +
                                 ", " + kStoneCRecord + ", " + kStoneARecord + "]}}}"})
                              .at(0);
    SItem& blade = Make(kBlade);
    blade.slots.assign(3, -1);
    // An id of 0 leaves the stone its local id: it stays a live entry that
    // the release of the blade gives back.
    const uint32_t ids[3] = {501, 0, 503};
    blade.LoadInlays(records.data() + 2, 3, ids);
    EXPECT_EQ(blade.GetSlotItem(0)->id, 501u);
    EXPECT_NE(blade.GetSlotItem(1)->id, 0u);
    EXPECT_EQ(blade.GetSlotItem(2)->id, 503u);

    // Saved as six records; empty slots stay zero.
    blade.slots[1] = -1;
    uint8_t saved[kItemSavedInlaysLen];
    std::memset(saved, 0xEE, sizeof saved);
    blade.SaveInlays(saved);
    const Bytes stoneA = Build1(R"({"inlay": )" + std::string(kStoneARecord) + "}");
    auto record = [&](int i) { return Bytes(saved + i * kItemInlayRecordLen, saved + (i + 1) * kItemInlayRecordLen); };
    EXPECT_EQ(record(0), stoneA);
    EXPECT_EQ(record(1), Bytes(kItemInlayRecordLen, 0));
    EXPECT_EQ(record(2)[0], 6);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(record(i), Bytes(kItemInlayRecordLen, 0)) << i;

    const int32_t index = blade.poolIndex;
    SReleaseItem(index);
    EXPECT_EQ(g_Items.GetLiveCount(), 1) << "only the stone taken out of its slot is left";
}

TEST_F(ItemRecords, UpdateRecordCutAnywhere)
{
    const Bytes full = Build1(R"({"update": {"kind": {"general": 0, "detail": 16, "particular": 1, "level": 1},
        "base": {"durability": 10, "max_durability": 20, "count": 3, "upgrade": 4, "compound": 5, "flags": 16,
                 "selected": 1, "colour": 3, "roll": 70, "random_skill": 2, "active_elem": 1, "id": 555,
                 "bind": 1, "potency": 6, "ordinary_bonus": 7},
        "gain_sum": 42, "inlays": {"slots": 2, "records": [)" + std::string(kStoneARecord) + R"(]},
        "batches": [[50, 1]]}})");
    // Section ends: flags, kind, base, gain sum, inlays, batches.
    const size_t ends[] = {1, 8, 38, 42, 307, 337};
    ASSERT_EQ(full.size(), ends[5]);

    SItem& whole = Make(kBlade);
    const Exact all(full);
    ASSERT_EQ(whole.LoadFromUpdate(all.data.get(), all.len()), 337);
    EXPECT_EQ(whole.GetItemCount(), 3);
    EXPECT_EQ(whole.GetMaxDurability(), 20);
    EXPECT_EQ(whole.GetDurability(), 10) << "checked against the new maximum";
    EXPECT_EQ(whole.GetSelectedAttr(), 1);
    EXPECT_EQ(whole.id, 555u);
    EXPECT_EQ(whole.randomRoll, 70);
    EXPECT_EQ(whole.GetTotalUpgradeLvAttrP(), 42);
    EXPECT_EQ(Stones(whole), (std::vector<SItemKind>{kStoneA, kNone}));
    EXPECT_EQ(whole.batches[0].id, 1);
    EXPECT_EQ(whole.batchVals[0][0], 20);

    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        SItem& item = Make(kBlade);
        const Exact cut(full, n);
        EXPECT_EQ(item.LoadFromUpdate(n ? cut.data.get() : nullptr, cut.len()), 0);
        // The sections before the cut are applied, the rest are not.
        EXPECT_EQ(item.GetItemCount(), n >= ends[2] ? 3 : 1);
        EXPECT_EQ(item.GetTotalUpgradeLvAttrP(), n >= ends[3] ? 42 : 0);
        EXPECT_EQ(item.GetSlotCount(), n >= ends[4] ? 2 : 0);
        EXPECT_EQ(item.batches[0].id, 0);
        SReleaseItem(item.poolIndex);
    }

    // Only the sections of the flags are read.
    const Bytes none = Build1(R"({"update": {"flags": 0}})");
    SItem& item = Make(kBlade);
    EXPECT_EQ(item.LoadFromUpdate(none.data(), static_cast<uint32_t>(none.size())), 1);

    // An item id of 0 would turn the pool entry into a free one that no
    // release reaches: the item keeps its id.
    const Bytes noId = Build1(R"({"update": {"base": {"id": 0, "count": 2}}})");
    const uint32_t id = item.id;
    const Exact in(noId);
    EXPECT_EQ(item.LoadFromUpdate(in.data.get(), in.len()), 31);
    EXPECT_EQ(item.GetItemCount(), 2);
    EXPECT_EQ(item.id, id);
}

TEST_F(ItemRecords, AddRecord)
{
    const Bytes full = Build1(R"({"add": {"id": 9, "general": 0, "detail": 16, "particular": 1, "level": 1,
        "max_durability": 70, "durability": 60, "bind": 1, "count": 1, "lock": 2, "upgrade": 3, "compound": 4,
        "sell_price": 5, "reserved": 6, "selected": 0, "flags": 16, "expiry": 0, "colour": 2, "roll": 50,
        "batches": [[50, 1], [100, 2], [100, 3]], "gains": [10], "potency": 7, "uses": 8, "active_elem": 9,
        "ordinary_bonus": 10, "gain_sum": 10, "level_req": 12, "unbind": 13, "content": ""}})");
    SItem& blade = Make(kBlade);
    const Exact in(full);
    ASSERT_TRUE(blade.LoadFromAddRecord(in.data.get(), in.len()));
    EXPECT_EQ(blade.GetMaxDurability(), 70);
    EXPECT_EQ(blade.GetDurability(), 60);
    EXPECT_EQ(blade.GetLockCount(), 2);
    EXPECT_EQ(blade.GetCompoundFlag(), 4);
    EXPECT_EQ(blade.fields[kItemFldReserved7], 6);
    EXPECT_EQ(blade.GetSelectedAttr(), 0);
    EXPECT_EQ(blade.GetUpgradeLvAttrP(1), 10);
    EXPECT_EQ(blade.GetTotalUpgradeLvAttrP(), 10);
    EXPECT_EQ(blade.GetLevelRequirement(), 12) << "taken as sent";
    EXPECT_EQ(blade.activeElem, 9);
    EXPECT_EQ(blade.GetUnBindCnt(), 13);
    // The same blade as the value cases of the derived tests: 1356.
    EXPECT_EQ(blade.valueCache, 1356);

    // A content text without its NUL ends with the record.
    Bytes unended(full.begin(), full.end() - 1);
    const std::string text = "6,1,0,0,2,0";
    unended.insert(unended.end(), text.begin(), text.end());
    SItem& pack = Make(kHerb);
    const Exact packed(unended);
    ASSERT_TRUE(pack.LoadFromAddRecord(packed.data.get(), packed.len()));
    EXPECT_STREQ(pack.GetContentText(), text.c_str());
    EXPECT_EQ(pack.contents.size(), 1u);

    SItem& herb = Make(kHerb);
    const Exact shortRecord(full, kItemAddRecordFixedLen - 1);
    EXPECT_FALSE(herb.LoadFromAddRecord(shortRecord.data.get(), shortRecord.len()));
    EXPECT_EQ(herb.GetMaxDurability(), -1) << "nothing applied (the herb's template has no durability)";
}

TEST_F(ItemRecords, AttributeResults)
{
    SItem& blade = Make(kBlade);
    blade.batches[0] = {2, 100};
    blade.CalcBatchValues();
    // Reset result: ten batches at 5, the kind at 35, a second value at 39.
    Bytes reset(43, 0);
    reset[5] = 100;
    StoreLe16(reset.data() + 6, 1);
    struct Case {
        int32_t kind;
        int32_t flags;
    };
    for (const Case c : {Case{2, kItemResetBatchKind2}, Case{1, kItemResetBatchKind1}, Case{7, 0}}) {
        StoreLe32(reset.data() + 35, static_cast<uint32_t>(c.kind));
        const Exact in(reset);
        blade.OnResetAttrResult(in.data.get(), in.len());
        EXPECT_EQ(blade.resetFlags, c.flags) << c.kind;
    }
    EXPECT_EQ(blade.resetBatches[0].id, 1);
    EXPECT_EQ(blade.resetBatchVals[0][0], 40);
    EXPECT_EQ(blade.batches[0].id, 2) << "the item's own batches stay";

    // Replace result: the batches become the item's, the reset ends.
    blade.resetFlags = kItemResetBaseApplied | kItemResetBatchKind1;
    Bytes replace(39, 0);
    replace[5] = 50;
    StoreLe16(replace.data() + 6, 1);
    const Exact in(replace);
    blade.OnReplaceAttrResult(in.data.get(), in.len() - 1);
    EXPECT_EQ(blade.batches[0].id, 2) << "a short message";
    blade.OnReplaceAttrResult(in.data.get(), in.len());
    EXPECT_EQ(blade.batches[0].id, 1);
    EXPECT_EQ(blade.batchVals[0][0], 20);
    EXPECT_EQ(blade.resetFlags, kItemResetBaseApplied);
    EXPECT_EQ(blade.resetBatches[0].id, 0);
    EXPECT_EQ(blade.resetBatchVals[0][0], 0);
    EXPECT_NE(blade.valueCache, -1);
}

} // namespace
