// The power module: its answers from the power tables, the experience cap
// by level, the lengths message 142 needs per sub-id, and the power view
// request.
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/byte_order.h"
#include "core/client_core.h"
#include "item/player_power.h"
#include "item/power.h"
#include "item/power_mgr.h"
#include "player/player.h"
#include "player/player_set.h"
#include "tests/support/lua_event_log.h"
#include "tests/logic/item/power_mgr_fixture.h"
#include "tests/logic/player/player_test_util.h"
#include "tests/logic/player/request_log.h"

namespace {

using powertest::Cells;
using powertest::kEmber;
using powertest::kGale;
using powertest::kShard;

// Members are built in declaration order and destroyed in reverse. The world installs its tables
// before the manager exists, and the manager is gone before the world puts the reader slots back.
class PowerMgrTables : public ::testing::Test {
protected:
    powertest::PowerWorld world;
    SPowerMgr mgr;
};

// Every answer here comes from the sample tables. An unknown template (9), an attribute index
// outside 0..4 and a shop index past the end give an empty string or -1, not an error.
TEST_F(PowerMgrTables, TemplateShopAndGradeQuestions)
{
    EXPECT_STREQ(mgr.GetPowerName(kGale), "Gale");
    EXPECT_STREQ(mgr.GetPowerName(9), "");
    EXPECT_EQ(mgr.GetPowerAttrCnt(), 5);
    EXPECT_EQ(mgr.GetPowerAttrType(kGale, 0), 4);
    EXPECT_EQ(mgr.GetPowerAttrType(kGale, 2), 5);
    EXPECT_EQ(mgr.GetPowerAttrType(kGale, 1), -1);
    EXPECT_EQ(mgr.GetPowerAttrType(kGale, 5), -1) << "only five attributes";
    EXPECT_EQ(mgr.GetPowerAttrType(kGale, -1), -1);
    EXPECT_EQ(mgr.GetPowerAttrValue(kGale, 0), 9);
    // The third argument multiplies the base value: 9 × 4 = 36.
    EXPECT_EQ(mgr.GetPowerAttrValue(kGale, 0, 4), 36);
    // 9 x (2^31 - 1) kept to 32 bits: 2^31 - 9.
    EXPECT_EQ(mgr.GetPowerAttrValue(kGale, 0, std::numeric_limits<int32_t>::max()), 2147483639)
        << "the product wraps as the scripts take it";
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
    // The shop holds two entries, so index 2 is already past the end.
    EXPECT_EQ(mgr.GetPowerPriceByIdxInShop(2), -1);
    EXPECT_EQ(mgr.GetSoarPhase(3), 2);
    EXPECT_EQ(mgr.GetOriginalModelID(1), 1);
    EXPECT_EQ(mgr.GetPowerScoreLimit(2), 1000);
    EXPECT_STREQ(mgr.GetWingerMiniImage(2), "ui/wing_small_2.png");
    EXPECT_STREQ(mgr.GetWingerMiniImage(3), "");
    // All 32 bits set stands for "none" until a winger model exists.
    EXPECT_EQ(mgr.GetGlobalWingerRp(), 4294967295u) << "no winger model made yet";
}

// The single-attribute template Ember takes its text from the string table. Gale has two
// attributes, so it reads its own description column instead.
TEST_F(PowerMgrTables, UserDescriptionNamesOneAttributeOrDescribesSeveral)
{
    // SetStrings builds 848 rows, and only row 847 (string id 848) has text.
    world.SetStrings({{848, "Fire"}});  // attribute index 3
    EXPECT_EQ(mgr.GetPowerUserDesc(kEmber), "Fire");
    EXPECT_EQ(mgr.GetPowerUserDesc(kGale), "Swift and sure") << "attributes 0 and 2";
    EXPECT_EQ(mgr.GetPowerUserDesc(kShard), "");
    EXPECT_EQ(mgr.GetPowerUserDesc(7), "");

    // Attribute 4 is not counted; a name that is not an attribute index
    // reads empty.
    Cells only4{{kPowerTplId, "1"}};
    // The only attribute id here is 500, which is outside the attribute range. The name lookup
    // fails even though a description is given.
    Cells bad0{{kPowerTplId, "2"}, {kPowerTplAttr0Id, "500"}, {kPowerTplAttrDesc, "x"}};
    // Attribute id columns lie two apart, starting at kPowerTplAttr0Id. Every other attribute is
    // set to -1, meaning absent.
    for (int i = 0; i < kPowerAttrCount; ++i) {
        only4[kPowerTplAttr0Id + 2 * i] = i == 4 ? "3" : "-1";
        if (i > 0)
            bad0[kPowerTplAttr0Id + 2 * i] = "-1";
    }
    only4[kPowerTplAttrDesc] = "never";
    // SetTemplates replaces the whole template table, so ids 1 and 2 now mean these two rows, not
    // Ember and Gale.
    world.SetTemplates({only4, bad0});
    EXPECT_EQ(mgr.GetPowerUserDesc(1), "");
    EXPECT_EQ(mgr.GetPowerUserDesc(2), "");
}

// 2^L - 1 times the template's starting experience for the configured
// levels: 64-bit, so a high level is a number and not a shift past the
// width of the type.
TEST_F(PowerMgrTables, MaxExpByLevelFollowsTheConfiguredLevels)
{
    // Builds the smallest common ini, with only the maximum level set and CRLF line ends.
    auto common = [](int maxLv) { return "[PowerCommon]\r\npower_common_max_lv=" + std::to_string(maxLv) + "\r\n"; };
    Cells big{{kPowerTplId, "1"}, {kPowerTplOriginalExp, "2000000000"}};
    Cells negative{{kPowerTplId, "2"}, {kPowerTplOriginalExp, "-3"}};
    Cells zero{{kPowerTplId, "3"}, {kPowerTplOriginalExp, "0"}};
    Cells sample{{kPowerTplId, "4"}, {kPowerTplOriginalExp, "100"}};
    // The four rows are a starting experience near the 32-bit limit, a negative one, zero and 100.
    world.SetTemplates({big, negative, zero, sample});
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // The expected values follow (2^L − 1) × start. Level 3 with 100 gives 7 × 100 = 700, and
    // level 10 gives 1023 × 100 = 102300. With start −3 at level 5 the result is 31 × −3 = −93. At
    // level 62 with 2000000000 the product exceeds int64 and is held at the maximum, and at level
    // 70 with −3 it is held at the minimum.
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
    // Each case installs its own maximum level before asking, so cases do not depend on their
    // order. The trace names the failing case.
    for (const Case& c : cases) {
        SCOPED_TRACE("max " + std::to_string(c.maxLv) + " template " + std::to_string(c.templateId) + " level " +
                     std::to_string(c.level));
        world.SetCommon(common(c.maxLv));
        EXPECT_EQ(mgr.GetMaxExpByLv(c.templateId, c.level), c.want);
    }
    // With no maximum configured, every level counts as above it, so the answer is -1.
    world.SetCommon("[PowerCommon]\r\n");  // no maximum level: -1 < any level
    EXPECT_EQ(mgr.GetMaxExpByLv(4, 1), -1);
}

// Unlisted codes such as 20 and -1 give 0. Codes 1 and 19 share a message.
TEST(PowerErrors, CodesPickTheirSystemMessages)
{
    const std::pair<int32_t, int32_t> cases[] = {{0, 27}, {1, 44}, {2, 2456}, {7, 882}, {13, 3097},
                                                 {16, 3107}, {17, 2479}, {19, 44}, {20, 0}, {-1, 0}};
    for (const auto& [code, id] : cases)
        EXPECT_EQ(SGetPowerErrorMsgId(code), id) << code;
}

// ---------------------------------------------------------------- message 142 lengths

std::vector<uint8_t> Msg(uint8_t sub, size_t length)
{
    // A zeroed buffer of the requested length, with the message id first and the sub-id second
    // when there is room for it.
    std::vector<uint8_t> m(length, 0);
    m[0] = 142;
    if (length > 1)
        m[1] = sub;
    return m;
}

// The function reports the length a sub-id needs, not whether the bytes have arrived. The same
// fixed number comes back for 2 bytes, one byte short, exact and ten over.
TEST(PowerMsgLength, EachSubIdNeedsItsWholeLayout)
{
    struct Case {
        uint8_t sub;
        uint32_t fixed;
    } const cases[] = {{0, 18}, {1, 6}, {2, 6}, {3, 11}, {4, 7}, {5, 4}, {7, 5}, {8, 6}, {9, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.sub});
        for (uint32_t len : {2u, c.fixed - 1, c.fixed, c.fixed + 10})
            EXPECT_EQ(SPowerMsgNeededLength(Msg(c.sub, len).data(), len), c.fixed);
    }
    // Unknown sub-ids need no length (0), so the caller can drop them.
    for (uint8_t sub : {uint8_t{11}, uint8_t{255}})
        EXPECT_EQ(SPowerMsgNeededLength(Msg(sub, 40).data(), 40), 0u) << int{sub};
    // A single byte has no sub-id to judge by.
    EXPECT_EQ(SPowerMsgNeededLength(Msg(0, 1).data(), 1), 0u);
    EXPECT_EQ(SPowerMsgNeededLength(nullptr, 10), 0u);
}

// Sub-ids 6 and 10 grow with counts read from their heads. Until the head is complete, only the
// head's own length can be reported.
TEST(PowerMsgLength, FullStateAndViewCountTheirEntries)
{
    // Full state: 2 alone, else the head and every announced entry.
    EXPECT_EQ(SPowerMsgNeededLength(Msg(6, 2).data(), 2), 2u);
    // Three bytes are more than an empty state, so the whole 52-byte head is needed before the
    // counts can be read.
    EXPECT_EQ(SPowerMsgNeededLength(Msg(6, 3).data(), 3), 52u);
    EXPECT_EQ(SPowerMsgNeededLength(Msg(6, 51).data(), 51), 52u);
    std::vector<uint8_t> sync = Msg(6, 52);
    sync[3] = 16;  // ex-store entries
    sync[4] = 44;  // powers
    // Byte 3 counts 4-byte ex-store entries and byte 4 counts 15-byte powers: 52 + 64 + 660 = 776.
    EXPECT_EQ(SPowerMsgNeededLength(sync.data(), 52), 52u + 4 * 16 + 15 * 44);
    // One-byte counts at their largest: 52 + 1020 + 3825 = 4897.
    sync[3] = 255;
    sync[4] = 255;
    EXPECT_EQ(SPowerMsgNeededLength(sync.data(), 52), 52u + 4 * 255 + 15 * 255);

    // View: the head and its entry count (byte 9).
    EXPECT_EQ(SPowerMsgNeededLength(Msg(10, 29).data(), 29), 30u);
    // The view head is 30 bytes and byte 9 gives its 15-byte entries: 30 + 360 = 390.
    std::vector<uint8_t> view = Msg(10, 30);
    view[9] = 24;
    EXPECT_EQ(SPowerMsgNeededLength(view.data(), 30), 30u + 15 * 24);
}

// OnMessage returns 1 only for a whole message that is handed on. Sub-id 0 at 17 bytes is one byte
// short of 18, sub-id 6 at 51 bytes is one short of its head, and sub-id 11 is unknown.
TEST(PowerMsgLength, ShortMessagesAndForeignSubIdsAreNotTaken)
{
    SPowerMgr mgr;
    EXPECT_EQ(mgr.OnMessage(Msg(0, 17).data(), 17), 0);
    EXPECT_EQ(mgr.OnMessage(Msg(6, 49 + 2).data(), 51), 0);
    EXPECT_EQ(mgr.OnMessage(Msg(11, 18).data(), 18), 0);
    // Whole, but there is no local player to take it.
    EXPECT_EQ(mgr.OnMessage(Msg(1, 6).data(), 6), 0);
}


// ---------------------------------------------------------------- message 142 on the local player

class PowerMessages : public playertest::PlayerCore {
protected:
    // The tables must be in place before Enter creates the local player. The Lua logger catches
    // OnPowerEvent calls so Raised() can show what a message triggered.
    void SetUp() override
    {
        PlayerCore::SetUp();
        world = std::make_unique<powertest::PowerWorld>();
        Enter();
        Lua(zktest::LuaEventLoggerScript({"OnPowerEvent"}).c_str());
    }
    // The viewer and list give their records back while the pool still exists. Resetting the world
    // then frees the pool and restores the reader slots before the player core shuts down.
    void TearDown() override
    {
        SGetMe()->GetPowerViewer().Clear();
        SGetMe()->GetPowerList().Clear();
        world.reset();
        PlayerCore::TearDown();
    }
    SPlayerPowerList& List() { return SGetMe()->GetPowerList(); }
    SPlayerPowerViewer& Viewer() { return SGetMe()->GetPowerViewer(); }

    // What a message may change, in one comparable text.
    std::string Snapshot()
    {
        std::string s = "records " + std::to_string(List().RecordCount()) + " view " +
                        std::to_string(Viewer().RecordCount()) + " ex";
        for (int32_t t : List().ExStore())
            s += " " + std::to_string(t);
        s += " attr";
        for (int32_t i = 0; i < kWingerAttrCount; ++i)
            s += " " + std::to_string(List().Attr(i));
        s += " rooms";
        for (int32_t r = 0; r < kPowerRoomCount; ++r) {
            s += " " + std::to_string(List().GetRoomValidSize(r)) + "/" + std::to_string(List().Room(r).count);
            for (uint32_t id : List().Room(r).slots)
                s += id != 0 ? "," + std::to_string(id) : "";
        }
        s += " npcs";
        for (int32_t n = 0; n < kPowerNpcCount; ++n)
            s += " " + std::to_string(List().Npc(n).offerOpen) + ":" + std::to_string(List().Npc(n).value1);
        if (SPower* p = List().SearchID(501))
            s += " p501 " + std::to_string(p->Level) + "/" + std::to_string(p->Exp);
        return s + " viewed " + std::to_string(Viewer().GetViewedID());
    }
    int Feed(const std::vector<uint8_t>& m) { return mgr.OnMessage(m.data(), static_cast<uint32_t>(m.size())); }

    std::unique_ptr<powertest::PowerWorld> world;
    SPowerMgr mgr;
};

// A zeroed buffer with the given head bytes copied from index 0. The head must not be longer than
// the length.
std::vector<uint8_t> Bytes(std::initializer_list<int> head, size_t length)
{
    std::vector<uint8_t> m(length, 0);
    size_t i = 0;
    for (int b : head)
        m[i++] = static_cast<uint8_t>(b);
    return m;
}

// Each sub-message one byte short is dropped whole; the whole one is taken
// and changes the collection.
TEST_F(PowerMessages, EverySubIdCutShortChangesNothing)
{
    // A power in the store room first, so that every sub-id has something
    // to act on.
    ASSERT_EQ(Feed(Bytes({142, 0, 0, 0, 0, 2, 0xf5, 1, 0, 0, 1, 0, 0, 0, 30}, 18)), 1);
    // Power 501 is the one the later set, field, move and remove cases act on.
    ASSERT_NE(List().SearchID(501), nullptr);
    // Both head counts are 1, so the length is 52 + 4 + 15. The ex-store entry starts at 52 and
    // the power entry at 56.
    std::vector<uint8_t> full = Bytes({142, 6, 0, 1, 1, 1, 1, 1, 5, 2, 0, 0}, 52 + 4 + 15);
    full[52] = 3;                                           // ex-store: template 3
    const uint8_t entry[15] = {0, 1, 1, 0xf6, 1, 0, 0, 2};  // room 0, pos 1, id 502, template 2
    std::copy(entry, entry + 15, full.begin() + 56);
    // Byte 9 announces one entry, which starts right after the 30-byte head.
    std::vector<uint8_t> view = Bytes({142, 10, 9, 0, 0, 0, 1, 1, 1, 1}, 30 + 15);
    view[27] = 8;                                           // room 1 open
    const uint8_t viewed[15] = {1, 0, 1, 7, 2, 0, 0, 1};    // room 1, pos 0, id 519, template 1
    std::copy(viewed, viewed + 15, view.begin() + 30);
    // The cases share one collection and run in this order. Each case's starting state is what the
    // previous one left, and removed must come last.
    struct Case {
        const char* name;
        std::vector<uint8_t> msg;
    } const cases[] = {
        {"set", Bytes({142, 0, 0, 0, 1, 3, 0xf5, 1, 0, 0, 1, 0, 0, 0, 40}, 18)},
        {"field", Bytes({142, 3, 1, 0xf5, 1, 0, 0, 99}, 11)},
        {"winger", Bytes({142, 4, 2, 50}, 7)},
        {"room size", Bytes({142, 5, 0, 6}, 4)},
        {"npc offer", Bytes({142, 7, 1, 1, 9}, 5)},
        {"ex-store add", Bytes({142, 8, 2}, 6)},
        {"ex-store remove", Bytes({142, 9, 0}, 3)},
        {"full state", full},
        {"view", view},
        {"moved", Bytes({142, 2, 0, 0, 0, 4}, 6)},
        {"removed", Bytes({142, 1, 0xf5, 1}, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = Snapshot();
        ClearRaised();
        // The last byte is dropped. Every length case above needs the whole layout, so this copy
        // is always short.
        std::vector<uint8_t> cut(c.msg.begin(), c.msg.end() - 1);
        EXPECT_EQ(Feed(cut), 0);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(Raised(), std::vector<std::string>{});
        EXPECT_EQ(Feed(c.msg), 1);
        EXPECT_NE(Snapshot(), before);
    }
    EXPECT_EQ(List().SearchID(501), nullptr) << "the last case removed it";
}

// Sub-ids 11 and 255 are unknown, NPC index 5 is outside 0..4, and a 3-byte full state is neither
// the 2-byte empty form nor a whole head. Each of these returns 0.
TEST_F(PowerMessages, OtherSubIdsNpcIndexesAndPlayersAreDropped)
{
    const std::string before = Snapshot();
    EXPECT_EQ(Feed(Bytes({142, 11, 0, 0}, 18)), 0);
    EXPECT_EQ(Feed(Bytes({142, 255}, 18)), 0);
    EXPECT_EQ(Feed(Bytes({142, 7, 5, 1, 9}, 5)), 0) << "only five NPCs";
    EXPECT_EQ(Feed(Bytes({142, 6, 0}, 3)), 0) << "neither empty nor a whole head";
    // A 2-byte full state is accepted as empty. On an empty collection it leaves the snapshot
    // unchanged.
    EXPECT_EQ(Feed(Bytes({142, 6}, 2)), 1) << "an empty full state";
    EXPECT_EQ(Snapshot(), before);

    // Without a valid local player nothing is handed on.
    SPlayer* me = SGetMe();
    const uint32_t id = me->Id;
    // Id 0 makes the local player invalid, so even a whole message returns 0. The id is restored
    // right after for teardown.
    me->Id = 0;
    EXPECT_EQ(Feed(Bytes({142, 8, 2}, 6)), 0);
    me->Id = id;
    EXPECT_EQ(Snapshot(), before);
}

// The pool holds a whole collection (20 + 3 x 8 powers) and a whole view of
// another player's equipment (3 x 8) at the same time.
TEST_F(PowerMessages, FullCollectionAndFullViewFitTogether)
{
    std::vector<uint8_t> full = Bytes({142, 6, 0, 0, 44, 3, 0, 1, 20, 8, 8, 8}, 52 + 15 * 44);
    // The first 20 powers fill room 0 positions 0–19, and the rest go eight to a room into rooms
    // 1–3. For example, k = 43 lands in room 3 at position 7 with id 1043. Each entry holds its
    // room, its position, a little-endian id at offset 3 and a template at offset 7.
    for (int k = 0; k < 44; ++k) {
        uint8_t* e = full.data() + 52 + 15 * k;
        e[0] = static_cast<uint8_t>(k < 20 ? 0 : 1 + (k - 20) / 8);
        e[1] = static_cast<uint8_t>(k < 20 ? k : (k - 20) % 8);
        StoreLe32(e + 3, static_cast<uint32_t>(1000 + k));
        StoreLe32(e + 7, static_cast<uint32_t>(k < 20 ? kEmber : kShard));  // no group rules in the equipment rooms
    }
    std::vector<uint8_t> view = Bytes({142, 10, 9, 0, 0, 0, 1, 1, 1, 24}, 30 + 15 * 24);
    view[27] = view[28] = view[29] = 8;
    // Twenty-four viewed powers go eight to a room into rooms 1–3. For example, k = 23 lands in
    // room 3 at position 7 with id 2023.
    for (int k = 0; k < 24; ++k) {
        uint8_t* e = view.data() + 30 + 15 * k;
        e[0] = static_cast<uint8_t>(1 + k / 8);
        e[1] = static_cast<uint8_t>(k % 8);
        StoreLe32(e + 3, static_cast<uint32_t>(2000 + k));
        StoreLe32(e + 7, static_cast<uint32_t>(kGale));
    }
    ASSERT_EQ(Feed(full), 1);
    ASSERT_EQ(Feed(view), 1);
    EXPECT_EQ(List().RecordCount(), 44u);
    EXPECT_EQ(Viewer().RecordCount(), 24);
    // The list and the viewer draw from one shared pool: 44 + 24 = 68 live records.
    EXPECT_EQ(SGetPowerRecordLiveCount(), 68);
    ASSERT_NE(Viewer().FindPowerByPos(3, 7), nullptr);
    EXPECT_EQ(Viewer().FindPowerByPos(3, 7)->GetID(), 2023u);
    ASSERT_NE(List().FindPowerByPos(3, 7), nullptr);
    EXPECT_EQ(List().FindPowerByPos(3, 7)->GetID(), 1043u);

    // A second full state places nothing twice and keeps one ex-store.
    ASSERT_EQ(Feed(full), 1);
    // The second full state replaces the first instead of adding to it, so the live count stays at
    // 68.
    EXPECT_EQ(SGetPowerRecordLiveCount(), 68);
}

// ---------------------------------------------------------------- 22/15

using PowerOnCore = playertest::PlayerRequests;

// The request is bytes 22 and 15 followed by the id in little-endian order, so 0x01020304 goes out
// as 4, 3, 2, 1. It returns 1 once sent.
TEST_F(PowerOnCore, ViewRequestSendsTheViewedPlayersId)
{
    EXPECT_EQ(SSendPowerViewRequest(0x01020304u), 1);
    EXPECT_EQ(SSendPowerViewRequest(0xfffffffeu), 1);
    ASSERT_EQ(connection.sent.size(), 2u);
    EXPECT_EQ(connection.sent[0], (std::vector<uint8_t>{22, 15, 4, 3, 2, 1}));
    EXPECT_EQ(connection.sent[1], (std::vector<uint8_t>{22, 15, 0xfe, 0xff, 0xff, 0xff}));
    // Without a server connection the request cannot be sent and returns 0.
    SSetServerConnection(nullptr);
    EXPECT_EQ(SSendPowerViewRequest(7), 0) << "no connection";
}

// The viewer asks only for another player's powers, and only once the local
// player exists.
TEST_F(PowerOnCore, ViewerAsksOnlyForAnotherPlayer)
{
    // This viewer stands alone, separate from the player's own viewer.
    SPlayerPowerViewer viewer;
    viewer.ReqViewEquip(5);
    EXPECT_TRUE(connection.sent.empty()) << "no local player yet";
    // The local player now exists with id 77, the id the next call asks about.
    Enter(77);
    viewer.ReqViewEquip(77);
    EXPECT_TRUE(connection.sent.empty()) << "the own id";
    viewer.ReqViewEquip(5);
    ASSERT_EQ(connection.sent.size(), 1u);
    EXPECT_EQ(connection.sent[0], (std::vector<uint8_t>{22, 15, 5, 0, 0, 0}));
}

} // namespace
