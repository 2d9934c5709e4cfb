// The action bar (message 20 and its requests) and the VIP services: gift
// states, their requests and the recharge icon of the one-second step.
#include <climits>

#include "config/activity_tables.h"
#include "player/shortcut_vip.h"
#include "tests/logic/player/desc_item_world.h"
#include "tests/logic/player/request_log.h"

namespace {

using namespace playertest;
using Events = std::vector<std::string>;

// Stands in for the VIP host: it returns a level set by the test, answers task categories from a
// map, and records each icon call as text for comparison.
class FakeVipHost final : public IVipServicesHost {
public:
    int32_t vipLevel = 0;
    std::map<uint32_t, int32_t> categories;
    std::vector<std::string> apps;
    int32_t GetVipLevel() const override { return vipLevel; }
    int32_t GetTaskCategory(uint32_t taskId) const override
    {
        const auto it = categories.find(taskId);
        // An unknown task reads category -1, so task 12 in the direct-receive test matches no
        // category.
        return it == categories.end() ? -1 : it->second;
    }
    // Recorded as "add <app> <param>"; the recharge icon test expects "add 1 -1".
    void AddApp(int32_t app, int32_t param) override
    {
        apps.push_back("add " + std::to_string(app) + " " + std::to_string(param));
    }
    void RmvApp(int32_t app) override { apps.push_back("rmv " + std::to_string(app)); }
};

class ShortcutVipTest : public PlayerRequests {
protected:
    // The host is installed before Enter so the player's VIP side can find it when the player
    // comes in.
    void SetUp() override
    {
        PlayerRequests::SetUp();
        SSetVipServicesHost(&host);
        Enter();
    }
    // The host is removed before the base teardown, which then tears down the player's VIP side.
    void TearDown() override
    {
        SSetVipServicesHost(nullptr);
        PlayerRequests::TearDown();
    }
    SPlayerShortCut& Bar() { return SGetMe()->GetShortCut(); }
    SPlayerIBProvider& Vip() { return SGetMe()->GetIBProvider(); }

    FakeVipHost host;
};

// Each 9-byte record starts at byte 1, so 505 bytes hold 56 whole records (1 + 56 x 9). Slot s
// gets type s % 3, first id s, and last id 65535 - s at offset 7.
Bytes ShortcutMsg(uint32_t length)
{
    Bytes m(length, 0);
    m[0] = 20;
    // Records are written only while a whole record fits, so shorter lengths leave the tail
    // zero-filled.
    for (uint32_t slot = 0; slot < kShortcutSlots && 1 + (slot + 1) * 9 <= length; ++slot) {
        uint8_t* rec = m.data() + 1 + slot * 9;
        rec[0] = static_cast<uint8_t>(slot % 3);
        StoreLe16(rec + 1, static_cast<uint16_t>(slot));
        StoreLe16(rec + 7, static_cast<uint16_t>(65535 - slot));
    }
    return m;
}

TEST_F(ShortcutVipTest, ShortcutMessageFillsEverySlotInOrder)
{
    const Events ev = SendAndLog(ShortcutMsg(505));
    // Slot 55 reads type 55 % 3 = 1, first id 55, and last id 65535 - 55 = 65480.
    ASSERT_EQ(ev.size(), 56u);
    EXPECT_EQ(ev[0], "OnPlayerEvent.RecvShortcut 0 0 0 0 0 65535");
    EXPECT_EQ(ev[55], "OnPlayerEvent.RecvShortcut 55 1 55 0 0 65480");
    EXPECT_EQ(Bar().GetShortcutType(55), 1);
    EXPECT_EQ(Bar().GetShortcutId(55, 3), 65480);

    // Lengths of 504 and 506 are one byte off, and 1 byte holds only the id. Each is rejected
    // outright, with no event and slot 1 still 0.
    for (uint32_t length : {504u, 506u, 1u}) {
        Bar().Reset();
        EXPECT_TRUE(SendAndLog(ShortcutMsg(length)).empty()) << length;
        EXPECT_EQ(Bar().GetShortcutId(1, 0), 0) << length;
    }
}

TEST_F(ShortcutVipTest, ShortcutSlotsAndIdsAreCheckedAtBothEnds)
{
    // Slots outside 0..55, including INT_MIN and INT_MAX, send no request and read back as 0.
    for (int32_t slot : {-1, 56, INT_MIN, INT_MAX}) {
        Bar().SetShortCut(slot, 1, 2, 3, 4, 5);
        Bar().ClearShortcut(slot);
        EXPECT_EQ(Bar().GetShortcutType(slot), 0) << slot;
        EXPECT_EQ(Bar().GetShortcutId(slot, 0), 0) << slot;
    }
    EXPECT_TRUE(Sent().empty());

    // The last id of -1 goes out unsigned as 4294967295, yet GetShortcutId reads it back as -1.
    Bar().SetShortCut(55, 1, 2, 3, 4, -1);
    Bar().SetShortCut(0, 7, 8, 9, 10, 11);
    Bar().ClearShortcut(0);
    EXPECT_EQ(Sent(), (Events{"SetShtct i55 u1 u2 u3 u4 u4294967295", "SetShtct i0 u7 u8 u9 u10 u11", "ClrShtct i0"}));
    EXPECT_EQ(Bar().GetShortcutType(0), 0);
    EXPECT_EQ(Bar().GetShortcutType(55), 1);
    struct Case {
        int32_t n, id;
    } ids[] = {{-1, 0}, {0, 2}, {3, -1}, {4, 0}, {INT_MIN, 0}};
    for (const Case& c : ids)
        EXPECT_EQ(Bar().GetShortcutId(55, c.n), c.id) << c.n;
    EXPECT_EQ(SPlayerShortCut::GetShortcutCnt(), 56);
}

TEST_F(ShortcutVipTest, VipGiftStatesAndRequests)
{
    // State 0 means not yet open, 1 means it can be taken and 2 means already taken. Gift n opens
    // when n is below the VIP level, and bit n of kAttrVipGifts marks it taken. Only n from 0 to
    // 31 counts, so 32 reads 0 even with every bit set.
    struct Case {
        int32_t vipLevel, taken, n, state;
    } cases[] = {
        {0, 0, 0, 0},       {1, 0, 0, 1},        {1, 1, 0, 2},      {1, 0, 1, 0},
        {-1, 0, 0, 0},      {40, 0, -1, 0},      {40, -1, 31, 2},   {40, 0, 31, 1},
        {40, -1, 32, 0},    {40, 0, 33, 0},      {INT_MAX, 0, INT_MAX, 0}, {5, 2, 1, 2},
    };
    for (const Case& c : cases) {
        host.vipLevel = c.vipLevel;
        SGetMe()->Attr[kAttrVipGifts] = c.taken;
        EXPECT_EQ(Vip().GetVipGiftState(*SGetMe(), c.n), c.state) << c.vipLevel << " " << c.n;
        Vip().ReqVipGift(*SGetMe(), c.n);
        const Events sent = Sent();
        // The request goes out only for state 1.
        if (c.state == 1)
            EXPECT_EQ(sent, Events{"ReqVipGift i" + std::to_string(c.n)}) << c.n;
        else
            EXPECT_TRUE(sent.empty()) << c.vipLevel << " " << c.n;
    }
    // Without the avatar's side there is no VIP level.
    SSetVipServicesHost(nullptr);
    SGetMe()->Attr[kAttrVipGifts] = 0;
    EXPECT_EQ(Vip().GetVipGiftState(*SGetMe(), 0), 0);
}

TEST_F(ShortcutVipTest, VipTableTexts)
{
    const std::vector<cfgtest::Row> rows = {
        {{0, "1"}, {3, "1,2,3,4"}, {4, "first"}, {11, "last"}},
        {{0, "2"}, {3, ""}},
    };
    ASSERT_TRUE(InstallTable(&SGetClientCfgList().m_fixed[SCfgSlotOf("vipcfg")], gVIPCfgCreator,
                             cfgtest::TabText(gVIPCfgCreator, rows)));
    // Gift texts 0..7 come from columns 4..11 of the row for that level. Level 3 has no row and
    // reads "".
    EXPECT_STREQ(SPlayerIBProvider::GetVipGiftDesc(1, 0), "first");
    EXPECT_STREQ(SPlayerIBProvider::GetVipGiftDesc(1, 7), "last");
    for (const auto& [level, n] : std::vector<std::pair<int, int>>{{1, -1}, {1, 8}, {0, 0}, {INT_MIN, 0}, {3, 0}})
        EXPECT_STREQ(SPlayerIBProvider::GetVipGiftDesc(level, n), "") << level << " " << n;
    int32_t keys[4] = {};
    EXPECT_TRUE(SPlayerIBProvider::GetVipGiftKeys(0, keys));   // the row index itself
    EXPECT_EQ(keys[0], 1);
    // Row 1 has an empty key cell, so no keys are read.
    EXPECT_FALSE(SPlayerIBProvider::GetVipGiftKeys(1, keys));
    EXPECT_FALSE(SPlayerIBProvider::GetVipGiftKeys(-1, keys));
}

TEST_F(ShortcutVipTest, DirectReceiveNeedsTheCategoryAndThePower)
{
    host.categories = {{10, 3}, {11, 2}};
    // With task 10 only the call where power flags equal 2 sends a request. Task 11 has category 2
    // and task 12 has none, so neither is sent.
    SPlayerIBProvider::ReqDirectRcv(*SGetMe(), 10);   // no power bit
    SGetMe()->Attr[kAttrPowerFlags] = 2;
    SPlayerIBProvider::ReqDirectRcv(*SGetMe(), 10);
    SPlayerIBProvider::ReqDirectRcv(*SGetMe(), 11);
    SPlayerIBProvider::ReqDirectRcv(*SGetMe(), 12);
    SPlayerIBProvider::ReqOpenVIPCardUI(-3);
    SPlayerIBProvider::IBTrans(1, -2, 3, 4);
    EXPECT_EQ(Sent(), (Events{"VCardRcvT u10", "ReqOpenVip i-3", "ReqFreeTrans i1 i-2 i3 i4"}));
}

TEST_F(ShortcutVipTest, RechargeIconFollowsTheFirstRechargeEachSecond)
{
    // Each step moves the test clock 1000 ms and runs one core tick, which drives the VIP
    // once-a-second step.
    auto seconds = [&](int n) {
        for (int i = 0; i < n; ++i) {
            plat::AdvanceTestClock(1000);
            core->Tick();
        }
    };
    seconds(4);
    EXPECT_EQ(host.apps, Events{"add 1 -1"});   // shown once, kept
    // A non-zero recharge total removes the icon on a later tick. Setting flag bit 4 shows it
    // again.
    Send(Attr(kAttrIBTotal, 100));
    seconds(2);
    EXPECT_EQ(host.apps, (Events{"add 1 -1", "rmv 1"}));
    Send(Attr(kAttrFlags, 1 << 4));   // forced back
    seconds(2);
    EXPECT_EQ(host.apps, (Events{"add 1 -1", "rmv 1", "add 1 -1"}));
    EXPECT_EQ(Vip().AppShown, 1);
}

TEST_F(ShortcutVipTest, GiftItemsOfTheVipRowsAndTheFirstRecharge)
{
    DescItemWorld world;
    SSetPlayerFeatureWorld(&world);
    std::vector<cfgtest::Row> rows = {{{0, "1"}, {3, "1,2,3,4"}}, {{0, "2"}, {3, ""}}};
    // Rows 2..32 get ids 3..33 and keys ending in the row number, so row 32 describes the item
    // 5,6,7,32.
    for (int32_t r = 2; r < 33; ++r)
        rows.push_back({{0, std::to_string(r + 1)}, {3, "5,6,7," + std::to_string(r)}});
    ASSERT_TRUE(InstallTable(&SGetClientCfgList().m_fixed[SCfgSlotOf("vipcfg")], gVIPCfgCreator,
                             cfgtest::TabText(gVIPCfgCreator, rows)));
    // The argument is the row itself; -1 and rows past the table give nothing.
    EXPECT_NE(SPlayerIBProvider::GetVipGift(0), nullptr);
    EXPECT_EQ(SPlayerIBProvider::GetVipGift(1), nullptr);
    EXPECT_NE(SPlayerIBProvider::GetVipGift(32), nullptr);
    EXPECT_EQ(SPlayerIBProvider::GetVipGift(-1), nullptr);
    EXPECT_EQ(SPlayerIBProvider::GetVipGift(33), nullptr);
    EXPECT_EQ(world.calls, (Events{"DescItem 1,2,3,4 -1 0", "DescItem 5,6,7,32 -1 0"}));

    // Profession 0 without an avatar; a negative one reads 0 for the goods.
    world.calls.clear();
    EXPECT_EQ(SPlayerIBProvider::GetFirstGiftRPId(1), 100);
    world.avatar = true;
    world.prof = 3;
    // The profession adds to the base id, so profession 3 turns 100 into 103.
    EXPECT_EQ(SPlayerIBProvider::GetFirstGiftRPId(1), 103);
    EXPECT_EQ(SPlayerIBProvider::GetRechargeGift(2), nullptr);
    world.prof = -4;
    SPlayerIBProvider::GetRechargeGift(2);
    EXPECT_EQ(world.calls, (Events{"Goods 2 3", "Goods 2 0"}));
    SSetPlayerFeatureWorld(nullptr);
    EXPECT_EQ(SPlayerIBProvider::GetVipGift(0), nullptr);   // no item module: none
}

} // namespace
