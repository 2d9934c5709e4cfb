// The power module: its answers from the power tables, the experience cap
// by level, the lengths message 142 needs per sub-id, and the power view
// request.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "core/client_core.h"
#include "item/power_mgr.h"
#include "tests/item/power_mgr_fixture.h"
#include "tests/player/player_test_util.h"
#include "tests/support/fakes/recording_connection.h"

namespace {

using powertest::Cells;
using powertest::kEmber;
using powertest::kGale;
using powertest::kShard;

// Each test gets a PowerWorld, whose templates, strings and common settings tests replace, and a
// fresh manager that reads them.
class PowerMgrTables : public ::testing::Test {
protected:
    powertest::PowerWorld world;
    SPowerMgr mgr;
};

TEST_F(PowerMgrTables, TemplateShopAndGradeQuestions)
{
    EXPECT_STREQ(mgr.GetPowerName(kGale), "Gale");
    // An unknown template id gives an empty string, not null.
    EXPECT_STREQ(mgr.GetPowerName(9), "");
    EXPECT_EQ(mgr.GetPowerAttrCnt(), 5);
    EXPECT_EQ(mgr.GetPowerAttrType(kGale, 0), 4);
    EXPECT_EQ(mgr.GetPowerAttrType(kGale, 2), 5);
    // Unused slots and indexes outside 0..4 answer -1.
    EXPECT_EQ(mgr.GetPowerAttrType(kGale, 1), -1);
    EXPECT_EQ(mgr.GetPowerAttrType(kGale, 5), -1) << "only five attributes";
    EXPECT_EQ(mgr.GetPowerAttrType(kGale, -1), -1);
    EXPECT_EQ(mgr.GetPowerAttrValue(kGale, 0), 9);
    // The third argument scales the value: 9 at level 4 gives 36. A product past the int32 maximum
    // stops at that maximum.
    EXPECT_EQ(mgr.GetPowerAttrValue(kGale, 0, 4), 36);
    EXPECT_EQ(mgr.GetPowerAttrValue(kGale, 0, std::numeric_limits<int32_t>::max()),
              std::numeric_limits<int32_t>::max()) << "saturates";
    EXPECT_STREQ(mgr.GetPowerEffect(kEmber), "fx_power_1");
    EXPECT_EQ(mgr.GetPowerQuality(kGale), 3);
    EXPECT_EQ(mgr.GetPowerPrice(kGale), 45);
    EXPECT_EQ(mgr.GetPowerType(kShard), 2);
    EXPECT_EQ(mgr.GetPowerDevourExp(kEmber), 40);
    EXPECT_EQ(mgr.CanPowerExcFunc(kShard, 8), 0u);
    EXPECT_EQ(mgr.CanPowerExcFunc(kShard, 6), 6u);
    EXPECT_EQ(mgr.GetPowerShopTotalCnt(), 2);
    EXPECT_EQ(mgr.GetPowerTempIDByIdxInShop(0), kEmber);
    EXPECT_STREQ(mgr.GetPowerDescByIdxInShop(1), "Speed +9");
    EXPECT_EQ(mgr.GetPowerPriceByIdxInShop(1), 35);
    // Only two shop entries exist, so index 2 answers -1.
    EXPECT_EQ(mgr.GetPowerPriceByIdxInShop(2), -1);
    EXPECT_EQ(mgr.GetSoarPhase(3), 2);
    EXPECT_EQ(mgr.GetOriginalModelID(1), 1);
    EXPECT_EQ(mgr.GetPowerScoreLimit(2), 1000);
    EXPECT_STREQ(mgr.GetWingerMiniImage(2), "ui/wing_small_2.png");
    EXPECT_STREQ(mgr.GetWingerMiniImage(3), "");
    EXPECT_EQ(mgr.GetGlobalWingerRp(), 4294967295u) << "no winger model made yet";
}

TEST_F(PowerMgrTables, UserDescriptionNamesOneAttributeOrDescribesSeveral)
{
    world.SetStrings({{848, "Fire"}});  // attribute index 3
    EXPECT_EQ(mgr.GetPowerUserDesc(kEmber), "Fire");
    EXPECT_EQ(mgr.GetPowerUserDesc(kGale), "Swift and sure") << "attributes 0 and 2";
    // kShard and the unknown id 7 both give empty descriptions.
    EXPECT_EQ(mgr.GetPowerUserDesc(kShard), "");
    EXPECT_EQ(mgr.GetPowerUserDesc(7), "");

    // Attribute 4 is not counted; a name that is not an attribute index
    // reads empty.
    Cells only4{{kPowerTplId, "1"}};
    // Attribute i's id sits at column kPowerTplAttr0Id + 2 * i, every second column. only4 sets
    // only attribute 4's id, to 3. bad0 gives attribute 0 the id 500 and clears the other
    // attributes with -1.
    Cells bad0{{kPowerTplId, "2"}, {kPowerTplAttr0Id, "500"}, {kPowerTplAttrDesc, "x"}};
    for (int i = 0; i < kPowerAttrCount; ++i) {
        only4[kPowerTplAttr0Id + 2 * i] = i == 4 ? "3" : "-1";
        if (i > 0)
            bad0[kPowerTplAttr0Id + 2 * i] = "-1";
    }
    only4[kPowerTplAttrDesc] = "never";
    world.SetTemplates({only4, bad0});
    EXPECT_EQ(mgr.GetPowerUserDesc(1), "");
    EXPECT_EQ(mgr.GetPowerUserDesc(2), "");
}

// 2^L - 1 times the template's starting experience for the configured
// levels: 64-bit, so a high level is a number and not a shift past the
// width of the type.
TEST_F(PowerMgrTables, MaxExpByLevelFollowsTheConfiguredLevels)
{
    auto common = [](int maxLv) { return "[PowerCommon]\r\npower_common_max_lv=" + std::to_string(maxLv) + "\r\n"; };
    // Four templates: a starting experience large enough to pass 32 bits once multiplied, a
    // negative one, zero, and 100 as the plain sample.
    Cells big{{kPowerTplId, "1"}, {kPowerTplOriginalExp, "2000000000"}};
    Cells negative{{kPowerTplId, "2"}, {kPowerTplOriginalExp, "-3"}};
    Cells zero{{kPowerTplId, "3"}, {kPowerTplOriginalExp, "0"}};
    Cells sample{{kPowerTplId, "4"}, {kPowerTplOriginalExp, "100"}};
    world.SetTemplates({big, negative, zero, sample});
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // For the sample, level 3 gives (2^3 - 1) * 100 = 700 and level 10 gives 1,023 * 100 =
    // 102,300. The negative template at level 5 gives 31 * -3 = -93. Levels below 1 or above the
    // configured maximum give -1, and results beyond int64 saturate toward the sign of the
    // starting experience.
    struct Case {
        int maxLv;
        int32_t templateId;
        int32_t level;
        int64_t want;
    } const cases[] = {
        {10, 4, 0, -1},                       // level 0
        {10, 4, -2, -1},
        {10, 4, 1, 100},
        {10, 4, 3, 700},
        {10, 4, 10, 102300},
        {10, 4, 11, -1},                      // above the configured maximum
        {10, 9, 1, -1},                       // no such template
        {40, 1, 31, 2000000000LL * 2147483647LL},  // past 32 bits
        {40, 1, 32, 2000000000LL * 4294967295LL},
        {100, 1, 62, kMax},                   // past 64 bits: saturates
        {100, 1, 63, kMax},
        {100, 1, 99, kMax},
        {100, 2, 5, -93},
        {100, 2, 70, kMin},
        {100, 3, 99, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("max " + std::to_string(c.maxLv) + " template " + std::to_string(c.templateId) + " level " +
                     std::to_string(c.level));
        // The common settings are replaced before each case, so every case runs against its own
        // maximum level.
        world.SetCommon(common(c.maxLv));
        EXPECT_EQ(mgr.GetMaxExpByLv(c.templateId, c.level), c.want);
    }
    world.SetCommon("[PowerCommon]\r\n");  // no maximum level: -1 < any level
    EXPECT_EQ(mgr.GetMaxExpByLv(4, 1), -1);
}

// ---------------------------------------------------------------- message 142 lengths

std::vector<uint8_t> Msg(uint8_t sub, size_t length)
{
    // A message of the given length, all zero except the id 142 in byte 0 and, when there is room,
    // the sub id in byte 1.
    std::vector<uint8_t> m(length, 0);
    m[0] = 142;
    if (length > 1)
        m[1] = sub;
    return m;
}

TEST(PowerMsgLength, EachSubIdNeedsItsWholeLayout)
{
    struct Case {
        uint8_t sub;
        uint32_t fixed;
    } const cases[] = {{0, 18}, {1, 6}, {2, 6}, {3, 11}, {4, 7}, {5, 4}, {7, 5}, {8, 6}, {9, 3}};
    // Whether the message is too short, exact or longer, the same fixed length comes back, so even
    // a short message already reports the size it must reach.
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.sub});
        for (uint32_t len : {2u, c.fixed - 1, c.fixed, c.fixed + 10})
            EXPECT_EQ(SPowerMsgNeededLength(Msg(c.sub, len).data(), len), c.fixed);
    }
    // Unknown sub ids, a message too short to hold a sub id, and a null pointer all give 0.
    for (uint8_t sub : {uint8_t{11}, uint8_t{255}})
        EXPECT_EQ(SPowerMsgNeededLength(Msg(sub, 40).data(), 40), 0u) << int{sub};
    EXPECT_EQ(SPowerMsgNeededLength(Msg(0, 1).data(), 1), 0u);
    EXPECT_EQ(SPowerMsgNeededLength(nullptr, 10), 0u);
}

TEST(PowerMsgLength, FullStateAndViewCountTheirEntries)
{
    // Full state: 2 alone, else the head and every announced entry.
    EXPECT_EQ(SPowerMsgNeededLength(Msg(6, 2).data(), 2), 2u);
    // From three bytes on, the answer is at least the 52-byte head; the counts in it are still
    // zero here.
    EXPECT_EQ(SPowerMsgNeededLength(Msg(6, 3).data(), 3), 52u);
    EXPECT_EQ(SPowerMsgNeededLength(Msg(6, 51).data(), 51), 52u);
    // Byte 3 counts 4-byte ex-store entries and byte 4 counts 15-byte powers: 52 + 64 + 660 = 776.
    // At the most, 255 each, it is 52 + 1,020 + 3,825 = 4,897.
    std::vector<uint8_t> sync = Msg(6, 52);
    sync[3] = 16;  // ex-store entries
    sync[4] = 44;  // powers
    EXPECT_EQ(SPowerMsgNeededLength(sync.data(), 52), 52u + 4 * 16 + 15 * 44);
    sync[3] = 255;
    sync[4] = 255;
    EXPECT_EQ(SPowerMsgNeededLength(sync.data(), 52), 52u + 4 * 255 + 15 * 255);

    // View: the head and its entry count (byte 9).
    EXPECT_EQ(SPowerMsgNeededLength(Msg(10, 29).data(), 29), 30u);
    std::vector<uint8_t> view = Msg(10, 30);
    view[9] = 24;
    EXPECT_EQ(SPowerMsgNeededLength(view.data(), 30), 30u + 15 * 24);
}

TEST(PowerMsgLength, ShortMessagesAndForeignSubIdsAreNotTaken)
{
    SPowerMgr mgr;
    // OnMessage answers 0 for 17 of the 18 bytes sub 0 needs, for 51 of 52 bytes, and for an
    // unknown sub id.
    EXPECT_EQ(mgr.OnMessage(Msg(0, 17).data(), 17), 0);
    EXPECT_EQ(mgr.OnMessage(Msg(6, 49 + 2).data(), 51), 0);
    EXPECT_EQ(mgr.OnMessage(Msg(11, 18).data(), 18), 0);
    // Whole, but there is no local player to take it.
    EXPECT_EQ(mgr.OnMessage(Msg(1, 6).data(), 6), 0);
    // Constructing the manager makes it the one SGetPowerMgr returns.
    EXPECT_EQ(SGetPowerMgr(), &mgr);
}

// ---------------------------------------------------------------- 22/15

class PowerOnCore : public playertest::PlayerCore {
protected:
    // The recording connection becomes the server connection only after the player core is up, and
    // it is removed before the core is torn down.
    void SetUp() override
    {
        PlayerCore::SetUp();
        SSetServerConnection(&connection);
    }
    void TearDown() override
    {
        SSetServerConnection(nullptr);
        PlayerCore::TearDown();
    }
    zktest::RecordingConnection connection;
};

TEST_F(PowerOnCore, ViewRequestSendsTheViewedPlayersId)
{
    // A frame is the bytes 22 and 15 followed by the id in little-endian order, so 0x01020304 goes
    // out as 04 03 02 01.
    EXPECT_EQ(SSendPowerViewRequest(0x01020304u), 1);
    EXPECT_EQ(SSendPowerViewRequest(0xfffffffeu), 1);
    ASSERT_EQ(connection.frames.size(), 2u);
    EXPECT_EQ(connection.frames[0], std::string("\x16\x0f\x04\x03\x02\x01", 6));
    EXPECT_EQ(connection.frames[1], std::string("\x16\x0f\xfe\xff\xff\xff", 6));
    SSetServerConnection(nullptr);
    EXPECT_EQ(SSendPowerViewRequest(7), 0) << "no connection";
}

} // namespace
