/*
 * Builds raw server power messages from plain structs, with all multi-byte fields little-endian,
 * and installs small power tables for the local player's power list and viewer. PowerCore::SetUp
 * creates the record pool and installs the common ini, five templates, five NPCs and a shop. It
 * gives every error code a findable text and installs a Lua OnPowerEvent table that logs each
 * call. It then binds the list and viewer to the player. Place, AddEx and SetAttr feed single
 * sub-messages through the list's handlers, and Sent drains what the list sent to the recording
 * connection. TearDown empties the list and viewer before it frees the pool.
 */
#pragma once
// The local player with small power tables, the power record pool, a
// connection that keeps the raw client messages, the power events logged by
// the scripts and the system messages shown (their texts are "m<id>").
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "config/power_tables.h"
#include "item/player_power.h"
#include "item/power.h"
#include "tests/logic/player/feature_fixture.h"
#include "tests/support/fakes/recording_connection.h"

namespace powertest {

using playertest::Bytes;

// Template ids of the test table: flags 15 is everything, 8 may be equipped.
enum : int32_t {
    kTplPlain = 1,      // flags 15, no group
    kTplGroupA = 2,     // flags 15, group 7
    kTplNoEquip = 3,    // flags 7
    kTplNothing = 4,    // flags 0
    kTplGroupA2 = 5,    // flags 15, groups 0 and 7
    // This is also the number of template rows SetUp installs, with ids 1 to kTplCount.
    kTplCount = 5,
};

// One power entry of a full state or a view: room, position, level, id,
// template, experience.
struct Entry {
    int room, pos, level;
    uint32_t id;
    int32_t templateId, exp;
};

// Appends 15 bytes: room, position and level as one byte each, then the id, template and
// experience as 32-bit values. The bounds tests step their lengths by this size, for example 52 +
// 12 + 15.
inline void PutEntry(Bytes& m, const Entry& e)
{
    m.push_back(static_cast<uint8_t>(e.room));
    m.push_back(static_cast<uint8_t>(e.pos));
    m.push_back(static_cast<uint8_t>(e.level));
    uint8_t b[12];
    StoreLe32(b, e.id);
    StoreLe32(b + 4, static_cast<uint32_t>(e.templateId));
    StoreLe32(b + 8, static_cast<uint32_t>(e.exp));
    m.insert(m.end(), b, b + 12);
}

// With the defaults, SyncMsg describes winger level 1 with the system enabled, room 0 open to 5,
// room 1 open to 8, NPC 0's offer flag and third value set, 50 physical and 100 fragments.
struct SyncState {
    int wingerLevel = 1, visible = 0, enable = 1;
    uint8_t open[4] = {5, 8, 0, 0};
    uint8_t npcs[5][4] = {{1, 0, 1, 0}};
    int32_t physical = 50, fragments = 100, offers = 0, rouses = 0;
    std::vector<int32_t> exStore;
    std::vector<Entry> powers;
};

// Sub-id 6 as the server builds it.
inline Bytes SyncMsg(const SyncState& s)
{
    // The head is 52 bytes. Byte 2 stays zero, bytes 3 and 4 hold the ex-store and entry counts,
    // and bytes 5 to 7 hold the level, visibility and enable flag. Bytes 8 to 11 are the room
    // sizes, 12 to 31 give four bytes per NPC, and 32 to 47 hold four 32-bit values; 48 to 51 stay
    // zero. The ex-store ids follow at four bytes each, then the entries.
    Bytes m(52, 0);
    m[0] = kMsgPower;
    m[1] = kPowerSubSync;
    m[3] = static_cast<uint8_t>(s.exStore.size());
    m[4] = static_cast<uint8_t>(s.powers.size());
    m[5] = static_cast<uint8_t>(s.wingerLevel);
    m[6] = static_cast<uint8_t>(s.visible);
    m[7] = static_cast<uint8_t>(s.enable);
    for (int r = 0; r < 4; ++r)
        m[8 + r] = s.open[r];
    for (int n = 0; n < 5; ++n)
        for (int k = 0; k < 4; ++k)
            m[12 + 4 * n + k] = s.npcs[n][k];
    StoreLe32(m.data() + 32, static_cast<uint32_t>(s.physical));
    StoreLe32(m.data() + 36, static_cast<uint32_t>(s.fragments));
    StoreLe32(m.data() + 40, static_cast<uint32_t>(s.offers));
    StoreLe32(m.data() + 44, static_cast<uint32_t>(s.rouses));
    for (int32_t t : s.exStore) {
        uint8_t b[4];
        StoreLe32(b, static_cast<uint32_t>(t));
        m.insert(m.end(), b, b + 4);
    }
    for (const Entry& e : s.powers)
        PutEntry(m, e);
    return m;
}

// The defaults give each head field a distinct value (900, 2, 3, 4, 10, 20, 30, 40), so a test can
// tell which field a getter read.
struct ViewState {
    uint32_t player = 900;
    int soar = 2, wingLevel = 3, wingModel = 4;
    int32_t cur = 10, max = 20, fragments = 30, score = 40;
    uint8_t open[4] = {5, 8, 8, 8};
    int count = -1;  // -1: the number of entries
    std::vector<Entry> powers;
};

// Sub-id 10.
inline Bytes ViewMsg(const ViewState& v)
{
    // The head is 30 bytes: the player id at 2, soar phase, wing level and model at 6 to 8, the
    // entry count at 9, four 32-bit values at 10 to 25, and the four room sizes at 26 to 29.
    Bytes m(30, 0);
    m[0] = kMsgPower;
    m[1] = kPowerSubEquipView;
    StoreLe32(m.data() + 2, v.player);
    m[6] = static_cast<uint8_t>(v.soar);
    m[7] = static_cast<uint8_t>(v.wingLevel);
    m[8] = static_cast<uint8_t>(v.wingModel);
    // An explicit count lets a test claim more entries than it appends, which the viewer must
    // reject as a whole.
    m[9] = static_cast<uint8_t>(v.count < 0 ? v.powers.size() : static_cast<size_t>(v.count));
    StoreLe32(m.data() + 10, static_cast<uint32_t>(v.cur));
    StoreLe32(m.data() + 14, static_cast<uint32_t>(v.max));
    StoreLe32(m.data() + 18, static_cast<uint32_t>(v.fragments));
    StoreLe32(m.data() + 22, static_cast<uint32_t>(v.score));
    for (int r = 0; r < 4; ++r)
        m[26 + r] = v.open[r];
    for (const Entry& e : v.powers)
        PutEntry(m, e);
    return m;
}

class PowerCore : public playertest::ZonedFeatureCore {
protected:
    void SetUp() override
    {
        ZonedFeatureCore::SetUp();
        // The last tests hold 44 list records and 24 view records at once, so this capacity must
        // cover 68 records beyond any already live.
        ASSERT_EQ(SCreatePowerPool(kPowerPoolCapacity), 1);
        ASSERT_TRUE(InstallIni(SCfgSlotOf("PowerCommonCfg"), gPowerCommonCfgCreator, CommonIni()));
        std::vector<cfgtest::Row> templates;
        // Index t - 1 describes template t. Templates 2 and 5 both carry group 7, in group columns
        // 0 and 2, which is what makes check code 13 fire between them.
        const int32_t flags[kTplCount] = {15, 15, 7, 0, 15};
        const char* groupA[kTplCount] = {"0", "7", "0", "0", "0"};
        const char* groupB[kTplCount] = {"0", "0", "0", "0", "7"};
        for (int32_t t = 1; t <= kTplCount; ++t)
            templates.push_back({{kPowerTplId, std::to_string(t)},
                                 {kPowerTplName, "P" + std::to_string(t)},
                                 {kPowerTplOriginalExp, "10"},
                                 {kPowerTplSwallowExp, std::to_string(100 * t)},
                                 {kPowerTplFunctionFlag, std::to_string(flags[t - 1])},
                                 {kPowerTplGroup0, groupA[t - 1]},
                                 {kPowerTplGroup0 + 1, "0"},
                                 {kPowerTplGroup0 + 2, groupB[t - 1]},
                                 {kPowerTplGroup0 + 3, "0"},
                                 {kPowerTplGroup0 + 4, "0"}});
        ASSERT_TRUE(InstallFixed(SCfgSlotOf("PowerTemplateCfg"), gPowerTemplateCfgCreator, templates));
        // NPC n rouses n + 1; rouse cost param 4, IB cost 20, limit 3.
        std::vector<cfgtest::Row> npcs;
        for (int32_t n = 1; n <= 5; ++n)
            npcs.push_back({{kPowerNpcId, std::to_string(n)},
                            {kPowerNpcName, "npc" + std::to_string(n)},
                            {kPowerNpcTips, "tip" + std::to_string(n)},
                            {kPowerNpcRouseId, std::to_string(n + 1)},
                            {kPowerNpcRouseVocherCost, "10"},
                            {kPowerNpcRouseIbCost, "20"},
                            {kPowerNpcRouseCostParam, "4"},
                            {kPowerNpcRouseIbcntLimit, "3"}});
        ASSERT_TRUE(InstallFixed(SCfgSlotOf("PowerNpcCfg"), gPowerNpcCfgCreator, npcs));
        // With 0 fragments, the buy checks fail with code 12; with 60 fragments, a buy request
        // goes out.
        ASSERT_TRUE(InstallFixed(SCfgSlotOf("PowerShopCfg"), gPowerShopCfgCreator,
                                 {{{kPowerShopTempId, "1"}, {kPowerShopPowerPrice, "50"}},
                                  {{kPowerShopTempId, "0"}, {kPowerShopPowerPrice, "1"}}}));
        // Each code's message id gets the text "m" followed by that id. A test finds which code a
        // request showed by searching the raised events for that text.
        for (int32_t code = 0; code < kPowerErrorCount; ++code)
            playertest::Strings()[SGetPowerErrorMsgId(code)] = "m" + std::to_string(SGetPowerErrorMsgId(code));
        // Any OnPowerEvent.<name> resolves to a function that appends "OnPowerEvent.<name>" and
        // its arguments, each passed through tostring and joined by spaces, to the global events
        // table. A call with (0, 2, 4000000000) therefore logs "OnPowerEvent.OnPowerRoomChange 0 2
        // 4000000000".
        Lua("OnPowerEvent = setmetatable({}, { __index = function(_, name) return function(...)\n"
            "  local parts = { 'OnPowerEvent.' .. name }\n"
            "  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end\n"
            "  events[#events + 1] = table.concat(parts, ' ')\n"
            "end end })\n");
        // From here on, requests reach raw, so Sent can return their bytes.
        SSetServerConnection(&raw);
        list().Reset(me->GetIndex());
        viewer().Reset(me->GetIndex());
        // Tests start with no events left over from the setup.
        ClearRaised();
    }
    void TearDown() override
    {
        // Both hold records taken from the pool, so they give them back before the pool itself is
        // freed.
        list().Clear();
        viewer().Clear();
        // The pool is the process's: a later test creates it afresh.
        g_PowerPool.Free();
        SSetServerConnection(nullptr);
        ZonedFeatureCore::TearDown();
    }

    // Winger level L reads section PowerGrade(L - 1). Level 1 gives model 31 and a physical cap of
    // 80; level 2 gives model 32 and a cap of 90. The tests check these values back.
    static std::string CommonIni()
    {
        return "[PowerCommon]\r\n"
               "power_common_max_lv=5\r\npower_common_bag_unlock_cost=7\r\npower_common_free_cnt=2\r\n"
               "power_common_halfcut_rouse_cnt=3\r\npower_common_score_param=500\r\n"
               "power_common_unlock_cost=61\r\npower_common_rouse_cost=62\r\n"
               "power_common_expcost0=100\r\npower_common_expcost1=200\r\npower_common_expcost2=300\r\n"
               "power_common_expcost3=400\r\npower_common_expcost4=500\r\npower_common_expcost5=600\r\n"
               "power_common_expcost6=700\r\npower_common_expcost7=800\r\n"
               "[PowerGrade0]\r\npower_attr_cut_param=11\r\npower_default_unlocked_num=4\r\n"
               "power_soar_phase=1\r\npower_unlock_expcost_param=2\r\npower_wing_model=31\r\n"
               "power_max_physical=80\r\n"
               "[PowerGrade1]\r\npower_attr_cut_param=12\r\npower_default_unlocked_num=6\r\n"
               "power_soar_phase=2\r\npower_unlock_expcost_param=3\r\npower_wing_model=32\r\n"
               "power_max_physical=90\r\n"
               "[PowerGrade2]\r\npower_attr_cut_param=13\r\npower_default_unlocked_num=8\r\n"
               "power_soar_phase=3\r\npower_unlock_expcost_param=4\r\npower_wing_model=33\r\n"
               "power_max_physical=100\r\n";
    }

public:
    SPlayerPowerList& list() { return me->GetPowerList(); }
    SPlayerPowerViewer& viewer() { return me->GetPowerViewer(); }

    // The client messages sent since the last call, as byte vectors.
    std::vector<Bytes> Sent()
    {
        // Clearing raw.frames means each call returns only what was sent since the previous call.
        // The tests also call it and ignore the result to throw earlier traffic away.
        std::vector<Bytes> out;
        for (const std::string& f : raw.frames)
            out.emplace_back(f.begin(), f.end());
        raw.frames.clear();
        return out;
    }

    // Places a power through sub-id 0.
    void Place(int room, int pos, uint32_t id, int32_t templateId, int level = 1, int32_t exp = 0)
    {
        // The message is 18 bytes: room, position and level at 3 to 5, then id, template and
        // experience at 6, 10 and 14.
        Bytes m(18, 0);
        m[0] = kMsgPower;
        m[1] = kPowerSubSet;
        m[3] = static_cast<uint8_t>(room);
        m[4] = static_cast<uint8_t>(pos);
        m[5] = static_cast<uint8_t>(level);
        StoreLe32(m.data() + 6, id);
        StoreLe32(m.data() + 10, static_cast<uint32_t>(templateId));
        StoreLe32(m.data() + 14, static_cast<uint32_t>(exp));
        // An ASSERT in a void helper ends only the helper, so a refused placement fails the test
        // while the caller goes on.
        ASSERT_TRUE(list().OnPowerSet(m.data(), static_cast<uint32_t>(m.size())));
    }
    void AddEx(int32_t templateId)
    {
        // The template id sits at bytes 2 to 5.
        Bytes m{kMsgPower, kPowerSubExStoreAdd, 0, 0, 0, 0};
        StoreLe32(m.data() + 2, static_cast<uint32_t>(templateId));
        ASSERT_TRUE(list().OnExStoreAdd(m.data(), static_cast<uint32_t>(m.size())));
    }
    void SetAttr(int index, int32_t value)
    {
        // The attribute index is byte 2 and the value is bytes 3 to 6.
        Bytes m{kMsgPower, kPowerSubWingerAttr, static_cast<uint8_t>(index), 0, 0, 0, 0};
        StoreLe32(m.data() + 3, static_cast<uint32_t>(value));
        ASSERT_TRUE(list().OnWingerAttrSet(m.data(), static_cast<uint32_t>(m.size())));
    }
    // The ids by position of a room, up to its capacity.
    std::vector<uint32_t> Slots(int room) { return list().Room(room).slots; }

    // Records every frame the list sends once SetUp installs it as the server connection.
    zktest::RecordingConnection raw;
};

} // namespace powertest
