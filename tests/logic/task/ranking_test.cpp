// The rankings: list order and descriptions, the formatting of raw rows by
// the column definitions, message 132 with its page cache and instance
// caches, the requests, and malformed messages.
#include <optional>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "base/file_utils.h"
#include "config/map_tables.h"
#include "config/rank_tables.h"
#include "task/ranking.h"
#include "task/result_msg.h"
#include "tests/logic/player/request_log.h"
#include "tests/logic/world/codec_peer.h"

namespace {

using cfgtest::Row;
using cfgtest::TablePtr;
using playertest::Bytes;
using Events = std::vector<std::string>;

// Slots of the three tables this fixture fills, looked up by table name; TearDown sets each back
// to null before the readers behind them are released.
constexpr int32_t kSlotLists = SCfgSlotOf("RankList");
constexpr int32_t kSlotRewards = SCfgSlotOf("Rankwrd");
constexpr int32_t kSlotActs = SCfgSlotOf("ActRankList");

// String ids of the column formats.
constexpr int32_t kFmtPlain = 500;    // "%s"
constexpr int32_t kFmtAngle = 501;    // "<%s>"
constexpr int32_t kFmtInt = 502;      // "%d": wrong for a text, shown as it is
constexpr int32_t kFmtWrite = 503;    // "%n"
constexpr int32_t kFmtLong = 504;     // 300 x's, then "%s"

// A list row: the columns' kinds and format ids, 7 of each.
struct ListDef {
    // order is the sort key of the list order, and enable 0 leaves a list out of it; cache goes
    // into the column that decides whether pages are kept per score type (0 keeps none). kinds and
    // formats give one value per column, and ListRow pads short vectors with kind 0 and kFmtPlain.
    int32_t id, order, enable, cache, showType, scoreType, gainsId;
    std::vector<int32_t> kinds, formats;
};

// Builds one list row keyed by column index. The fixed cells give every list the name "list<id>",
// the description "about<id>", group 9 and type 2, which DescriptionsAndTheirDefaults reads back.
Row ListRow(const ListDef& d)
{
    Row row{{kRankListId, std::to_string(d.id)},
            {kRankListNameCol, "list" + std::to_string(d.id)},
            {kRankListDesc, "about" + std::to_string(d.id)},
            {kRankListGroupId, "9"},
            {kRankListEnable, std::to_string(d.enable)},
            {kRankListType, "2"},
            {kRankListScoreType, std::to_string(d.scoreType)},
            {kRankListOrderId, std::to_string(d.order)},
            {kRankListGainsId, std::to_string(d.gainsId)},
            {kRankListOftenLookOver, std::to_string(d.cache)},
            {kRankListShowType, std::to_string(d.showType)}};
    // Each column takes five consecutive cells from kRankListCol0: control type 10 + k, kind,
    // format id, description "col<k>" and width. Column 6 therefore has control type 16.
    for (int32_t k = 0; k < kRankListMaxColumns; ++k) {
        row[kRankListCol0 + 5 * k] = std::to_string(10 + k);  // control type
        row[kRankListCol0 + 5 * k + 1] = std::to_string(k < static_cast<int32_t>(d.kinds.size()) ? d.kinds[k] : 0);
        row[kRankListCol0 + 5 * k + 2] =
            std::to_string(k < static_cast<int32_t>(d.formats.size()) ? d.formats[k] : kFmtPlain);
        row[kRankListCol0 + 5 * k + 3] = "col" + std::to_string(k);
        // Only the first four columns get a nonzero width (1 to 4). GetRkLsColCnt then reports 4,
        // and the description of column 4 reads empty even though "col4" is stored.
        row[kRankListCol0 + 5 * k + 4] = k < 4 ? std::to_string(k + 1) : "0";
    }
    // One label with its own score type and gains id.
    row[kRankListLabel0] = "tab0";
    // The label's score type is the list's plus 1000, so list 2's 12 becomes 1012. Its gains id 2
    // selects the reward row whose titles are "label title" and "label other".
    row[kRankListLabel0 + 1] = std::to_string(d.scoreType + 1000);
    row[kRankListLabel0 + 2] = "2";
    return row;
}

// One plain format for each of the seven columns.
const std::vector<int32_t> kPlainFormats(7, kFmtPlain);

// Lists: 1 and 5 with order 3, 2 with order 1, 3 disabled, 4 with order 5
// and no caching, 6 with order 3 and show type 1, 7 with show type 2.
std::vector<ListDef> Lists()
{
    // Fields in ListDef order: id, order, enable, cache, showType, scoreType, gainsId, kinds,
    // formats. Sorted by order this gives 2, then 1, 5 and 6 (all order 3, kept in table order),
    // then 4, 7 and 8. List 3 is dropped, so the manager holds 7 lists.
    return {
        {1, 3, 1, 1, 0, 11, 1, {}, kPlainFormats},
        {2, 1, 1, 1, 0, 12, 1, {}, kPlainFormats},
        {3, 0, 0, 1, 0, 13, 1, {}, kPlainFormats},
        {4, 5, 1, 0, 0, 14, 1, {}, kPlainFormats},
        {5, 3, 1, 1, 0, 15, 1, {}, kPlainFormats},
        {6, 3, 1, 1, 1, 16, 1, {}, kPlainFormats},
        {7, 9, 1, 1, 2, 17, 1, {}, kPlainFormats},
        // Column kinds 1, 2, 3 and format trouble.
        {8, 9, 1, 1, 0, 18, 1, {0, 1, 2, 3, 0, 0, 0}, {kFmtAngle, kFmtPlain, kFmtPlain, kFmtPlain, kFmtInt, kFmtWrite, kFmtLong}},
    };
}

// A raw row of 56 bytes.
Bytes Raw(uint32_t rank, const std::string& name1, const std::string& name2, int16_t s1, int16_t s2, int64_t score,
          int16_t s3)
{
    // Starts zeroed, so unset fields and name padding are 0. The rank is stored in 16 bits even
    // though the parameter has 32.
    Bytes b(kRkRawRowLen, 0);
    StoreLe16(b.data(), static_cast<uint16_t>(rank));
    // At most 17 bytes are copied into each name field. A 17-byte name leaves no terminator, and
    // FormatRow then shows only its first 16 characters.
    std::memcpy(b.data() + 2, name1.data(), std::min<size_t>(name1.size(), 17));
    std::memcpy(b.data() + 19, name2.data(), std::min<size_t>(name2.size(), 17));
    StoreLe16(b.data() + 36, static_cast<uint16_t>(s1));
    StoreLe16(b.data() + 38, static_cast<uint16_t>(s2));
    StoreLe64(b.data() + 40, static_cast<uint64_t>(score));
    StoreLe16(b.data() + 48, static_cast<uint16_t>(s3));
    return b;
}

// Header of kRkPageHeadLen bytes: id 132, sub-id 0, 16-bit stamp at 2, layout at 4, 16-bit list at
// 5, row count byte at 7, score type at 8, label at 12. count and rows are separate arguments so a
// message can announce more rows than it carries.
Bytes PageMsg(uint16_t stamp, uint8_t layout, int16_t list, uint8_t count, int32_t scoreType, int32_t label,
              uint32_t rows)
{
    Bytes m(kRkPageHeadLen, 0);
    m[0] = 132;
    m[1] = 0;
    StoreLe16(m.data() + 2, stamp);
    m[4] = layout;
    StoreLe16(m.data() + 5, static_cast<uint16_t>(list));
    m[7] = count;
    StoreLe32(m.data() + 8, static_cast<uint32_t>(scoreType));
    StoreLe32(m.data() + 12, static_cast<uint32_t>(label));
    for (uint32_t i = 0; i < rows; ++i) {
        // Row i has rank i + 1, name1 "n<i>" and score 100 - i. For example, row 14 shows "n14" in
        // column 2 under layout 0.
        const Bytes r = Raw(i + 1, "n" + std::to_string(i), "g", 1, 2, 100 - i, 3);
        m.insert(m.end(), r.begin(), r.end());
    }
    return m;
}

// Sub-id 4 carries one row of the player's own. The head is 13 bytes: layout at 2, list at 3,
// score type at 5, and zeros from byte 9. The raw row follows the head.
Bytes SelfMsg(uint8_t layout, int16_t list, int32_t scoreType, const Bytes& raw)
{
    Bytes m(13, 0);
    m[0] = 132;
    m[1] = 4;
    m[2] = layout;
    StoreLe16(m.data() + 3, static_cast<uint16_t>(list));
    StoreLe32(m.data() + 5, static_cast<uint32_t>(scoreType));
    m.insert(m.end(), raw.begin(), raw.end());
    return m;
}

// Fixed length kRkInstMsgLen: key at 2, member count at 6, time at 10, then five 24-byte member
// slots from byte 14. Each slot holds a 20-byte name and a 32-bit captain flag. The tests use
// sub-id 1 for instance times and 3 for first kills.
Bytes InstMsg(uint8_t sub, uint32_t key, int32_t members, int32_t opTime)
{
    Bytes m(kRkInstMsgLen, 0);
    m[0] = 132;
    m[1] = sub;
    StoreLe32(m.data() + 2, key);
    StoreLe32(m.data() + 6, static_cast<uint32_t>(members));
    StoreLe32(m.data() + 10, static_cast<uint32_t>(opTime));
    for (int i = 0; i < 5; ++i) {
        // The fifth name fills all 20 bytes with no terminator; the tests expect it read back as
        // 19 'Z's.
        const std::string name = i == 4 ? std::string(20, 'Z') : "m" + std::to_string(i);
        std::memcpy(m.data() + 14 + 24 * i, name.data(), name.size());
        // Only the first member is captain, so the record text shows "m0:1".
        StoreLe32(m.data() + 14 + 24 * i + 20, i == 0 ? 1u : 0u);
    }
    return m;
}

// Sub-id 8: 16-bit stamp at 2, map id at 4, entry count byte at 8, then `entries` entries of
// kRkActEntryLen bytes. Entry i stores i + 1 both in byte 0 and in the 16-bit field at 2, so index
// 1 reads back Prof 2 and CurRank 2.
Bytes ActMsg(uint16_t stamp, int32_t mapId, uint8_t count, uint32_t entries)
{
    Bytes m(kRkActHeadLen, 0);
    m[0] = 132;
    m[1] = 8;
    StoreLe16(m.data() + 2, stamp);
    StoreLe32(m.data() + 4, static_cast<uint32_t>(mapId));
    m[8] = count;
    for (uint32_t i = 0; i < entries; ++i) {
        Bytes e(kRkActEntryLen, 0);
        e[0] = static_cast<uint8_t>(i + 1);
        e[1] = 0xEE;
        StoreLe16(e.data() + 2, static_cast<uint16_t>(i + 1));
        // -60 is stored as an unsigned 32-bit value, and CostTime is expected to equal exactly
        // that value.
        StoreLe32(e.data() + 4, static_cast<uint32_t>(-60));
        e[8] = 'p';
        m.insert(m.end(), e.begin(), e.end());
    }
    return m;
}

// Registered as the Lua global rkrow. It joins the kRkColumns column texts of the SRkLsRecord at
// argument 1 with "|" and returns the text as one value; a null record gives an empty string.
int RowText(lua_State* L)
{
    const auto* row = static_cast<const SRkLsRecord*>(tolua_tousertype(L, 1, nullptr));
    std::string s;
    for (int32_t c = 0; row != nullptr && c < kRkColumns; ++c)
        s += (c ? "|" : "") + std::string(row->GetColInfo(c));
    lua_pushstring(L, s.c_str());
    return 1;
}

// Registered as instrec: members/time/format text/first name:captain flag/fifth name. A null
// record returns no value at all.
int InstText(lua_State* L)
{
    const auto* r = static_cast<const SClientInstRkLsdata*>(tolua_tousertype(L, 1, nullptr));
    if (r == nullptr)
        return 0;
    const std::string s = std::to_string(r->MemNum) + "/" + std::to_string(r->OpTime) + "/" + r->FormatStr + "/" +
                          r->PlayerInfo[0].Name + ":" + std::to_string(r->PlayerInfo[0].IsCaptain) + "/" +
                          r->PlayerInfo[4].Name;
    lua_pushstring(L, s.c_str());
    return 1;
}

// Each handler appends one line to the global events table, turning rows and records into text
// through rkrow and instrec. This lets the tests compare raised events as plain strings.
const char* kRankEvents = R"(
OnPlayerEvent.OnSearchSelfRank = function(list, row)
  events[#events + 1] = "OnPlayerEvent.OnSearchSelfRank " .. list .. " " .. rkrow(row)
end
OnPlayerEvent.OnInstTime = function(r) events[#events + 1] = "OnPlayerEvent.OnInstTime " .. instrec(r) end
OnPlayerEvent.OnFirstKill = function(r) events[#events + 1] = "OnPlayerEvent.OnFirstKill " .. instrec(r) end
)";

class RankingTest : public playertest::PlayerRequests {
protected:
    // The tests read local times in a zone of their own; the previous one comes back.
    std::optional<zktest::ScopedTimeZone> tz;

    // The zone is set before the base SetUp, so any local time read from then on uses UTC; the
    // first-kill dates depend on this. Strings and lists are installed before the manager is
    // created and initialised, because Init reads the installed list table. The final ClearRaised
    // and Sent drain what entering produced, so every test starts with no events and no requests.
    void SetUp() override
    {
        tz.emplace("UTC");
        PlayerRequests::SetUp();
        ASSERT_EQ(initOk, 1);
        lua_State* L = this->L();
        for (const char* type : {"SClientRankingMgr", "SRkLsRecord", "SClientInstRkLsdata"})
            tolua_usertype(L, type);
        // Each C function is stored by name straight into the globals table, which is how the Lua
        // handlers reach rkrow and instrec.
        for (auto [name, fn] : {std::pair<const char*, lua_CFunction>{"rkrow", RowText}, {"instrec", InstText}}) {
            lua_pushstring(L, name);
            lua_pushcfunction(L, fn);
            lua_rawset(L, LUA_GLOBALSINDEX);
        }
        ASSERT_TRUE(Lua(kRankEvents));
        auto& s = playertest::Strings();
        s[kFmtPlain] = "%s";
        s[kFmtAngle] = "<%s>";
        s[kFmtInt] = "%d";
        s[kFmtWrite] = "%n";
        s[kFmtLong] = std::string(300, 'x') + "%s";
        // Kind texts exist only for values 0 to 4. A kind-1 column with value 4 shows "kind4",
        // while 5 and -1 show nothing.
        for (int v = 0; v < 5; ++v)
            s[kStrRankKind0 + v] = "kind" + std::to_string(v);
        s[kStrRankZero] = "same";
        s[kStrRankUp] = "up";
        s[kStrRankDown] = "down";
        // First-kill dates go through this three-number format; FirstKillDateFormatIsChecked
        // replaces it case by case.
        s[kStrFirstKillDate] = "%d-%02d-%02d";
        s[SGetResultMsgId(kRkResultNoCache)] = "no cache";
        InstallLists(Lists());
        mgr = std::make_unique<SClientRankingMgr>();
        ASSERT_TRUE(mgr->Init());
        Enter();
        ClearRaised();
        Sent();
    }
    // Teardown runs in reverse: the manager goes first, then the slots are nulled, then the
    // readers are released before the tables they point into. The time zone is restored last.
    void TearDown() override
    {
        mgr.reset();
        for (int32_t slot : {kSlotLists, kSlotRewards, kSlotActs})
            SGetClientCfgList().m_fixed[slot] = nullptr;
        readers.clear();
        tables.clear();
        PlayerRequests::TearDown();
        tz.reset();
    }
    // The reader only points at the table. The fixture keeps both alive in readers and tables, and
    // the slot gets the raw reader pointer.
    void Install(int32_t slot, TablePtr table)
    {
        auto* reader = new playertest::TableReader(table.get());
        readers.emplace_back(reader);
        tables.push_back(std::move(table));
        SGetClientCfgList().m_fixed[slot] = reader;
    }
    // The list rows are turned into tab text, parsed, then linked by BuildRecords against an
    // instance choice table of one empty row and an empty map set. Reward row 1 holds titles t1 to
    // t10 in cells 13 to 22 and "tOther" in cell 23. So rank 1 shows t1, rank 10 shows t10, rank
    // 11 shows tOther and rank 0 shows nothing.
    void InstallLists(const std::vector<ListDef>& defs)
    {
        std::vector<Row> rows;
        for (const ListDef& d : defs)
            rows.push_back(ListRow(d));
        TablePtr choice = cfgtest::ParseRows(gInstanceChoiceCreator, {Row{}});
        TablePtr maps = cfgtest::ParseRows(gMapTemplateSetCreator, {});
        ILogicCfg* t = gRankListSetCreator.Create();
        TablePtr lists(t);
        static_cast<STabConfigHelper*>(t)->SetText(cfgtest::Dup(cfgtest::TabText(gRankListSetCreator, rows)), true);
        // The qualified call runs STabConfigHelper's own Parse, whatever the table class
        // overrides.
        ASSERT_TRUE(static_cast<STabConfigHelper*>(t)->STabConfigHelper::Parse(nullptr));
        ASSERT_TRUE(SAsRankListSet(t)->BuildRecords(choice.get(), maps.get()));
        Install(kSlotLists, std::move(lists));
        Row reward{{0, "1"}};
        for (int k = 0; k < 10; ++k)
            reward[13 + k] = "t" + std::to_string(k + 1);
        reward[23] = "tOther";
        Row reward2{{0, "2"}, {13, "label title"}, {23, "label other"}};
        Install(kSlotRewards, cfgtest::ParseRows(gRankWrdSetCreator, {reward, reward2}));
        // Map 77 ("arena") is enabled and map 78 ("closed") is not. Cell 4 holds 2 for map 77, and
        // GetActAwardTitle(77, 0) reads reward row 2's first title.
        Install(kSlotActs, cfgtest::ParseRows(gActRankListCreator,
                                                  {Row{{0, "1"}, {1, "arena"}, {2, "1"}, {3, "77"}, {4, "2"}},
                                                   Row{{0, "2"}, {1, "closed"}, {2, "0"}, {3, "78"}, {4, "1"}}}));
    }
    // Returns 1 when the manager accepts the exact buffer and 0 when it rejects it, as the tests
    // compare.
    int Apply(const Bytes& m) { return worldtest::SendExact(*mgr, m); }
    // Formats a raw row with the static FormatRow, so no manager state is involved. label -1
    // stands for no label, and every column is joined with "|" like rkrow does.
    std::string Format(const Bytes& raw, int32_t list, int32_t layout, int32_t label = -1)
    {
        SRkLsRecord row;
        SClientRankingMgr::FormatRow(raw.data(), list, layout, label, &row);
        std::string s;
        for (int32_t c = 0; c < kRkColumns; ++c)
            s += (c ? "|" : "") + std::string(row.GetColInfo(c));
        return s;
    }

    // Readers are given back through Release rather than deleted.
    struct ReaderRelease {
        void operator()(ILogicCfgReader* r) const { r->Release(); }
    };
    std::vector<TablePtr> tables;
    std::vector<std::unique_ptr<ILogicCfgReader, ReaderRelease>> readers;
    std::unique_ptr<SClientRankingMgr> mgr;
};

// ---------------------------------------------------------------- lists

TEST_F(RankingTest, ListOrderKeepsTableOrderForEqualValues)
{
    ASSERT_EQ(mgr->GetRkLsNum(), 7);
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < mgr->GetRkLsNum(); ++i)
        ids.push_back(mgr->GetRkLsID(i));
    EXPECT_EQ(ids, (std::vector<uint32_t>{2, 1, 5, 6, 4, 7, 8}));
    // Indices past the end or below zero give id 0.
    EXPECT_EQ(mgr->GetRkLsID(mgr->GetRkLsNum()), 0u);
    EXPECT_EQ(mgr->GetRkLsID(-1), 0u);
}

// 40 enabled lists of one order value: still in table order (an unstable
// sort mixes ties from 17 entries on).
TEST_F(RankingTest, ManyEqualOrderValuesStayInTableOrder)
{
    // Even ids get order 1 and odd ids order 2. The expected order is therefore 2, 4 … 40, then 1,
    // 3 … 39, each group in table order.
    std::vector<ListDef> defs;
    for (int32_t id = 1; id <= 40; ++id)
        defs.push_back({id, id % 2 == 0 ? 1 : 2, 1, 0, 0, id, 1, {}, kPlainFormats});
    // The manager is dropped before the list slot is replaced and created again after, because
    // Init reads the lists when it runs.
    mgr.reset();
    InstallLists(defs);
    mgr = std::make_unique<SClientRankingMgr>();
    ASSERT_TRUE(mgr->Init());
    ASSERT_EQ(mgr->GetRkLsNum(), 40);
    for (int32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(mgr->GetRkLsID(i), static_cast<uint32_t>(2 * i + 2)) << i;
        EXPECT_EQ(mgr->GetRkLsID(20 + i), static_cast<uint32_t>(2 * i + 1)) << i;
    }
}

TEST_F(RankingTest, DescriptionsAndTheirDefaults)
{
    EXPECT_STREQ(mgr->GetRkLsName(2), "list2");
    EXPECT_STREQ(mgr->GetRkLsDesc(2), "about2");
    EXPECT_EQ(mgr->GetRkLsType(2), 2);
    EXPECT_EQ(mgr->GetRkLsGroupId(2), 9);
    EXPECT_EQ(mgr->GetRkLsColCnt(2), 4);
    EXPECT_EQ(mgr->GetRkLsLabelCnt(2), 1);
    EXPECT_EQ(mgr->GetShowType(6), 1);
    EXPECT_STREQ(mgr->GetRkLsColDesc(2, 3), "col3");
    EXPECT_STREQ(mgr->GetRkLsColDesc(2, 4), "");
    EXPECT_EQ(mgr->GetRkLsColWidth(2, 0), 1);
    // A negative column index gives width -1.
    EXPECT_EQ(mgr->GetRkLsColWidth(2, -1), -1);
    EXPECT_STREQ(mgr->GetRkLsLabelDesc(2, 0), "tab0");
    EXPECT_STREQ(mgr->GetRkLsLabelDesc(2, 1), "");
    // The control type counts every declared column, width or not.
    EXPECT_EQ(mgr->GetColCtrlType(2, 6), 16);
    // Label 0 gives the label's score type 1012; label -1 gives the list's own 12.
    EXPECT_EQ(mgr->GetScoreType(2, 0), 1012);
    EXPECT_EQ(mgr->GetScoreType(2, -1), 12);
    // 0 and 9 name no list, and -1 is out of range. Numbers default to -1, show type and score
    // type to 0, texts to "", and ReqRkLs sends nothing.
    for (int32_t list : {0, 9, -1}) {
        SCOPED_TRACE(list);
        EXPECT_STREQ(mgr->GetRkLsName(list), "");
        EXPECT_STREQ(mgr->GetRkLsDesc(list), "");
        EXPECT_EQ(mgr->GetRkLsType(list), -1);
        EXPECT_EQ(mgr->GetRkLsGroupId(list), -1);
        EXPECT_EQ(mgr->GetRkLsColCnt(list), -1);
        EXPECT_EQ(mgr->GetRkLsLabelCnt(list), -1);
        EXPECT_EQ(mgr->GetShowType(list), 0);
        EXPECT_EQ(mgr->GetColCtrlType(list, 0), -1);
        EXPECT_EQ(mgr->GetScoreType(list, 0), 0);
        EXPECT_EQ(mgr->IsShowEffect(list, 0), 0u);
        EXPECT_EQ(mgr->ReqRkLs(list, 0), 0);
    }
    for (int32_t col : {-1, 7, 100})
        EXPECT_EQ(mgr->GetColCtrlType(2, col), -1) << col;
    EXPECT_TRUE(Sent().empty());
}

// ---------------------------------------------------------------- formatting

TEST_F(RankingTest, RowsFormatByLayoutShowTypeAndKind)
{
    // Columns by layout: 0 is rank, small1, name1, score, small3, title; 1 is rank, name2, score,
    // name1, small2, small3, title; 2 is rank, name2, name1, score, small3, title; 3 is the rank
    // alone. Show type 1 divides the score by ten with one decimal, for example 1234 to 123.4 and
    // -15 to -1.5. Rank 11 gets tOther.
    const Bytes row = Raw(11, "Ann", "Guild", 5, -6, 1234, 7);
    const struct Case {
        const char* what;
        Bytes raw;
        int32_t list, layout, label;
        std::string expected;
    } cases[] = {
        {"layout 0, show type 0", row, 1, 0, -1, "11|5|Ann|1234|7|tOther|"},
        {"layout 0, show type 1", row, 6, 0, -1, "11|5|Ann|123.4|7|tOther|"},
        {"layout 0, show type 2 empties the score", row, 7, 0, -1, "11|5|Ann||7|tOther|"},
        {"layout 1: the score is a plain number", row, 6, 1, -1, "11|Guild|1234|Ann|-6|7|tOther"},
        {"layout 2", row, 6, 2, -1, "11|Guild|Ann|123.4|7|tOther|"},
        {"layout 3: the rank only", row, 1, 3, -1, "11||||||"},
        {"rank 0 has no title", Raw(0, "A", "B", 0, 0, 0, 0), 1, 0, -1, "0|0|A|0|0||"},
        {"rank 1", Raw(1, "A", "B", 0, 0, 0, 0), 1, 0, -1, "1|0|A|0|0|t1|"},
        {"rank 10", Raw(10, "A", "B", 0, 0, 0, 0), 1, 0, -1, "10|0|A|0|0|t10|"},
        {"the label's gains id", Raw(1, "A", "B", 0, 0, 0, 0), 1, 0, 0, "1|0|A|0|0|label title|"},
        {"a 64-bit score", Raw(2, "A", "B", 0, 0, INT64_MIN, 0), 1, 0, -1, "2|0|A|-9223372036854775808|0|t2|"},
        {"show type 1 of a negative score", Raw(2, "A", "B", 0, 0, -15, 0), 6, 0, -1, "2|0|A|-1.5|0|t2|"},
        {"names without their NUL", Raw(2, std::string(17, 'N'), "", 0, 0, 0, 0), 1, 0, -1,
         "2|0|" + std::string(16, 'N') + "|0|0|t2|"},
        {"an unknown list: no formats", row, 99, 0, -1, "||||||"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.raw, c.list, c.layout, c.label), c.expected) << c.what;
}

// List 8: column 0 "<%s>", 1 kind 1, 2 kind 2, 3 kind 3, 4 "%d" given a
// text, 5 "%n", 6 300 characters and "%s".
TEST_F(RankingTest, ColumnKindsAndFormatsFromTheData)
{
    // The long format's output is cut to 255 characters.
    const std::string longCol = std::string(255, 'x');
    const struct Case {
        const char* what;
        Bytes raw;
        int32_t layout;
        std::string expected;
    } cases[] = {
        // Layout 0: 1 small1 (kind 1), 2 name1 (kind 2: texts take kind 0
        // only), 3 score (kind 3), 4 small3 ("%d"), 5 title ("%n").
        {"kind 1 value 4", Raw(3, "A", "", 4, 0, 9, 2), 0, "<3>|kind4|||%d|%n|"},
        {"kind 1 value 5", Raw(3, "A", "", 5, 0, 9, 2), 0, "<3>||||%d|%n|"},
        {"kind 1 value -1", Raw(3, "A", "", -1, 0, 9, 2), 0, "<3>||||%d|%n|"},
        // Layout 1: 2 score (kind 2), 5 small3 ("%n"), 6 title (the long
        // format, cut to 255 characters).
        {"kind 2 positive", Raw(3, "A", "B", 0, 0, 9, 2), 1, "<3>||up||%d|%n|" + longCol},
        {"kind 2 zero", Raw(3, "A", "B", 0, 0, 0, 2), 1, "<3>||same||%d|%n|" + longCol},
        {"kind 2 negative", Raw(3, "A", "B", 0, 0, -9, 2), 1, "<3>||down||%d|%n|" + longCol},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.raw, 8, c.layout), c.expected) << c.what;
}

// ---------------------------------------------------------------- message 132

TEST_F(RankingTest, PageFillsThePageAndTheCache)
{
    // Stamp 77, layout 0, list 2, 15 rows announced and sent, score type 12, no label. Records 0
    // to 14 exist; index 15, -1 and other lists give null, and column 7 of a record has no text.
    ASSERT_EQ(Apply(PageMsg(77, 0, 2, 15, 12, -1, 15)), 1);
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.OnSearchRank 2 15 -1"}));
    ASSERT_NE(mgr->GetRkLsRecord(2, 14), nullptr);
    EXPECT_STREQ(mgr->GetRkLsRecord(2, 14)->GetColInfo(2), "n14");
    EXPECT_STREQ(mgr->GetRkLsRecord(2, 0)->GetColInfo(7), nullptr);
    EXPECT_EQ(mgr->GetRkLsRecord(2, 15), nullptr);
    EXPECT_EQ(mgr->GetRkLsRecord(2, -1), nullptr);
    EXPECT_EQ(mgr->GetRkLsRecord(1, 0), nullptr);

    // Pages of 10 rows: 15 rows cover pages 1 and 2.
    const struct {
        int32_t list, label, page;
        uint32_t expected;
    } pages[] = {{2, -1, 1, 1}, {2, -1, 2, 1}, {2, -1, 3, 0}, {2, -1, 0, 0}, {2, 0, 1, 0}, {1, -1, 1, 0}};
    for (const auto& p : pages)
        EXPECT_EQ(mgr->HaveCacheRkLsPageData(p.list, p.label, p.page), p.expected)
            << p.list << " " << p.label << " " << p.page;

    // The request tells the server what is cached.
    EXPECT_EQ(mgr->ReqRkLs(2), 1);
    EXPECT_EQ(mgr->ReqRkLs(2, 0), 1);
    EXPECT_EQ(mgr->ReqRkLs(3), 0);  // disabled
    EXPECT_EQ(Sent(), (std::vector<std::string>{"ReqRkLs u2 u12 i77 u1 i-1", "ReqRkLs u2 u1012 i0 u0 i0"}));

    // A smaller page replaces the cached rows; the places after it are zero.
    ASSERT_EQ(Apply(PageMsg(78, 0, 2, 10, 12, -1, 10)), 1);
    const SRkCachedPage* cached = mgr->FindCachedPage(12);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->count, 10);
    EXPECT_EQ(cached->stamp, 78);
    EXPECT_EQ(cached->rows[10], SRkRawRow{});
    EXPECT_EQ(mgr->HaveCacheRkLsPageData(2, -1, 2), 0u);
}

TEST_F(RankingTest, PagesOfListsWithoutCachingAreNotKept)
{
    // List 4 has caching off. The page is still shown but no cache entry is made, and the same
    // holds for an unknown list or score type 0; all three messages are accepted.
    ASSERT_EQ(Apply(PageMsg(1, 0, 4, 3, 14, -1, 3)), 1);
    EXPECT_NE(mgr->GetRkLsRecord(4, 2), nullptr);
    EXPECT_EQ(mgr->FindCachedPage(14), nullptr);
    ASSERT_EQ(Apply(PageMsg(1, 0, 99, 3, 99, -1, 3)), 1);  // no such list
    EXPECT_EQ(mgr->FindCachedPage(99), nullptr);
    ASSERT_EQ(Apply(PageMsg(1, 0, 2, 3, 0, -1, 3)), 1);  // score type 0
    EXPECT_EQ(mgr->FindCachedPage(0), nullptr);
}

TEST_F(RankingTest, OwnRowAndItsCacheEntry)
{
    // Caching flag 0: the row and the event, nothing cached.
    ASSERT_EQ(Apply(SelfMsg(0, 4, 14, Raw(3, "Me", "", 1, 0, 50, 2))), 1);
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.OnSearchSelfRank 4 3|1|Me|50|2|t3|"}));
    EXPECT_EQ(mgr->FindCachedPage(14), nullptr);

    // An existing entry keeps its page; its label from the score type.
    ASSERT_EQ(Apply(PageMsg(5, 0, 2, 12, 1012, 0, 12)), 1);
    ClearRaised();
    ASSERT_EQ(Apply(SelfMsg(0, 2, 1012, Raw(1, "Me", "", 1, 0, 50, 2))), 1);
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.OnSearchSelfRank 2 1|1|Me|50|2|label title|"}));
    const SRkCachedPage* page = mgr->FindCachedPage(1012);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->count, 12);
    // own keeps the raw row; byte 2 is the first byte of name1.
    EXPECT_EQ(page->own[2], 'M');

    // A new entry has no rows.
    ASSERT_EQ(Apply(SelfMsg(0, 5, 15, Raw(1, "Me", "", 1, 0, 50, 2))), 1);
    ASSERT_NE(mgr->FindCachedPage(15), nullptr);
    EXPECT_EQ(mgr->FindCachedPage(15)->count, 0);
}

TEST_F(RankingTest, NotifyEnableReplaysTheCachedPage)
{
    // With nothing cached for score type 12, only a runtime message starting with the "no cache"
    // text is raised.
    mgr->OnNotifyEnable(12, -1);
    ASSERT_EQ(Raised().size(), 1u);
    EXPECT_EQ(Raised()[0].rfind("OnPlayerEvent.RuntimeMessage no cache ", 0), 0u);

    ASSERT_EQ(Apply(PageMsg(5, 0, 2, 2, 12, -1, 2)), 1);
    ASSERT_EQ(Apply(SelfMsg(0, 2, 12, Raw(11, "Me", "", 1, 0, 50, 2))), 1);
    // A page of list 1 takes over the current page, so the replay below must bring back list 2's
    // rows.
    ASSERT_EQ(Apply(PageMsg(6, 0, 1, 1, 11, -1, 1)), 1);
    ClearRaised();
    // The replay raises the page event with the label passed here (0) and the stored own row. Rank
    // 11 under label 0's gains id shows "label other".
    mgr->OnNotifyEnable(12, 0);
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.OnSearchRank 2 2 0",
                                "OnPlayerEvent.OnSearchSelfRank 2 11|1|Me|50|2|label other|"}));
    ASSERT_NE(mgr->GetRkLsRecord(2, 1), nullptr);
    EXPECT_STREQ(mgr->GetRkLsRecord(2, 1)->GetColInfo(2), "n1");
    EXPECT_EQ(mgr->GetRkLsRecord(1, 0), nullptr);

    // ClearInstRank removes the cached page of score type 12.
    mgr->ClearInstRank(12);
    EXPECT_EQ(mgr->FindCachedPage(12), nullptr);
}

TEST_F(RankingTest, InstanceTimesAndFirstKills)
{
    // Key 196,610 = (3 << 16) | 2.
    ASSERT_EQ(Apply(InstMsg(1, 196610, 4, 1234)), 1);
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.OnInstTime 4/1234//m0:1/" + std::string(19, 'Z')}));
    ClearRaised();
    // A cached key is answered locally: the event is raised again, nothing is sent, and 0 is
    // returned. An uncached key sends a request and returns 1. First kills keep a separate cache,
    // so (3, 2) is still requested.
    EXPECT_EQ(mgr->ReqInstTime(3, 2), 0);
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.OnInstTime 4/1234//m0:1/" + std::string(19, 'Z')}));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(mgr->ReqInstTime(3, 1), 1);
    EXPECT_EQ(mgr->ReqFirstKill(3, 2), 1);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"ReqInstT u3 i1", "ReqFirstK u3 i2"}));

    // 2024-02-29 12:00 UTC.
    ClearRaised();
    // The date text comes from kStrFirstKillDate applied to the time in the UTC zone set in SetUp.
    ASSERT_EQ(Apply(InstMsg(3, 196610, 2, 1709208000)), 1);
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.OnFirstKill 2/1709208000/2024-02-29/m0:1/" + std::string(19, 'Z')}));
    ASSERT_NE(mgr->GetFirstKillData(3, 2), nullptr);
    EXPECT_STREQ(mgr->GetFirstKillData(3, 2)->FormatStr, "2024-02-29");
    EXPECT_EQ(mgr->GetFirstKillData(3, 1), nullptr);
    // Member slots are indexed 0 to 4, so 5 and -1 give null.
    EXPECT_EQ(mgr->GetFirstKillData(3, 2)->GetInfo(5), nullptr);
    EXPECT_EQ(mgr->GetFirstKillData(3, 2)->GetInfo(-1), nullptr);
    ClearRaised();
    // Now cached, the first kill is answered with one event and no request.
    EXPECT_EQ(mgr->ReqFirstKill(3, 2), 0);
    EXPECT_EQ(Raised().size(), 1u);

    // ClearAllInst empties both instance caches, so (3, 2) is requested again.
    mgr->ClearAllInst();
    EXPECT_EQ(mgr->GetFirstKillData(3, 2), nullptr);
    EXPECT_EQ(mgr->ReqInstTime(3, 2), 1);
}

// The date text is a format from the data: checked against the three
// numbers and cut to 19 characters.
TEST_F(RankingTest, FirstKillDateFormatIsChecked)
{
    const struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"%d-%02d-%02d", "2024-02-29"},
        {"%s/%s", "%s/%s"},
        {"%d %n", "%d %n"},
        {"%d%d%d%d", "%d%d%d%d"},
        {"%d.%d.%d and more words here", "2024.2.29 and more "},
        {"", ""},
    };
    // Key 1 is instance (0, 1), hence GetFirstKillData(0, 1). The expected texts show that a
    // format with three %d conversions is filled in and cut to 19 characters. Any other format is
    // kept as it stands.
    for (const Case& c : cases) {
        playertest::Strings()[kStrFirstKillDate] = c.format;
        ASSERT_EQ(Apply(InstMsg(3, 1, 1, 1709208000)), 1);
        EXPECT_STREQ(mgr->GetFirstKillData(0, 1)->FormatStr, c.expected) << c.format;
    }
}

TEST_F(RankingTest, PointsActivitiesAndRechargeLists)
{
    // Sub-id 2: point id byte 39 at 2 and a 32-bit value at 3, seven bytes in all; the value -8
    // reads back signed.
    Bytes point{132, 2, 39, 0, 0, 0, 0};
    StoreLe32(point.data() + 3, static_cast<uint32_t>(-8));
    ASSERT_EQ(Apply(point), 1);
    EXPECT_EQ(SGetMe()->GetPointVal(39), -8);

    ClearRaised();
    // Stamp 300, map 77, two entries announced and sent. Index 2 is past the two entries and gives
    // null.
    ASSERT_EQ(Apply(ActMsg(300, 77, 2, 2)), 1);
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.OnUpdateActRank 77"}));
    EXPECT_EQ(mgr->GetActRkInfoCnt(77), 2);
    EXPECT_EQ(mgr->GetActRkInfoCnt(78), 0);
    ASSERT_NE(mgr->GetActRkInfoByIdx(77, 1), nullptr);
    EXPECT_EQ(mgr->GetActRkInfoByIdx(77, 1)->Prof, 2);
    EXPECT_EQ(mgr->GetActRkInfoByIdx(77, 1)->CurRank, 2);
    EXPECT_EQ(mgr->GetActRkInfoByIdx(77, 1)->CostTime, static_cast<uint32_t>(-60));
    EXPECT_STREQ(mgr->GetActRkInfoByIdx(77, 1)->Name, "p");
    EXPECT_EQ(mgr->GetActRkInfoByIdx(77, 2), nullptr);
    // Only the enabled map 77 is requested, with its stamp 300; map 78 is disabled and 12345 is
    // not in the table.
    EXPECT_EQ(mgr->ReqSrhActRk(77), 1);
    EXPECT_EQ(mgr->ReqSrhActRk(78), 0);  // disabled
    EXPECT_EQ(mgr->ReqSrhActRk(12345), 0);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"ReqSrhAR u77 i300"}));
    // An empty message for the map clears its entries.
    ASSERT_EQ(Apply(ActMsg(301, 77, 0, 0)), 1);
    EXPECT_EQ(mgr->GetActRkInfoCnt(77), 0);

    EXPECT_EQ(mgr->GetActCount(), 2);
    EXPECT_EQ(mgr->GetActMapIDByIdx(0), 77);
    EXPECT_STREQ(mgr->GetActName(1), "closed");
    EXPECT_EQ(mgr->IsActEnableByMapID(77), 1u);
    EXPECT_STREQ(mgr->GetActAwardTitle(77, 0), "label title");
    // Title index 10 gives "", and so does map 5, which is not in the activity table.
    EXPECT_STREQ(mgr->GetActAwardTitle(77, 10), "");
    EXPECT_STREQ(mgr->GetActAwardTitle(5, 0), "");

    // Sub-ids 5 to 7 reach the player's recharge rankings.
    Bytes today(3 + 8 + 8, 0);
    today[0] = 132;
    today[1] = 5;
    today[2] = 1;
    StoreLe32(today.data() + 11, 4);
    ASSERT_EQ(Apply(today), 1);
    EXPECT_EQ(SGetMe()->m_RechargeRank.GetSearchInfoNum(), 1);
}

TEST_F(RankingTest, ResetAndShutdownEmptyTheirCaches)
{
    ASSERT_EQ(Apply(PageMsg(5, 0, 2, 2, 12, -1, 2)), 1);
    ASSERT_EQ(Apply(InstMsg(1, 5, 1, 1)), 1);
    ASSERT_EQ(Apply(InstMsg(3, 5, 1, 1)), 1);
    ASSERT_EQ(Apply(ActMsg(1, 77, 1, 1)), 1);
    // Reset empties the page cache and the first kills, but keeps the current page, the instance
    // times and the activity entries. Shutdown then empties the lists and the instance times.
    mgr->Reset();
    EXPECT_EQ(mgr->FindCachedPage(12), nullptr);
    EXPECT_EQ(mgr->GetFirstKillData(0, 5), nullptr);
    EXPECT_NE(mgr->GetRkLsRecord(2, 0), nullptr);   // the page stays
    EXPECT_EQ(mgr->ReqInstTime(0, 5), 0);          // the instance times stay
    EXPECT_EQ(mgr->GetActRkInfoCnt(77), 1);
    mgr->Shutdown();
    EXPECT_EQ(mgr->GetRkLsNum(), 0);
    EXPECT_EQ(mgr->ReqInstTime(0, 5), 1);
}

// A message that does not hold what it announces is rejected whole: the
// page, the caches and the lists stay, no event fires, and nothing is read
// past its end (each buffer is exactly the message).
TEST_F(RankingTest, MalformedMessagesChangeNothing)
{
    // Drops the last n bytes, so a buffer ends one field short of what it announces.
    auto cut = [](Bytes b, size_t n) {
        b.resize(b.size() - n);
        return b;
    };
    const struct Case {
        const char* what;
        Bytes msg;
    } cases[] = {
        {"page of 31 rows", PageMsg(9, 0, 2, 31, 12, -1, 31)},
        {"page of 255 rows", PageMsg(9, 0, 2, 255, 12, -1, 2)},
        {"page: last row one byte short", cut(PageMsg(9, 0, 2, 3, 12, -1, 3), 1)},
        {"page: count past the end", PageMsg(9, 0, 2, 4, 12, -1, 3)},
        {"page: head short", cut(PageMsg(9, 0, 2, 0, 12, -1, 0), 1)},
        {"own row one byte short", cut(SelfMsg(0, 2, 12, Raw(1, "X", "", 0, 0, 0, 0)), 1)},
        {"instance time 133 bytes", cut(InstMsg(1, 7, 1, 1), 1)},
        {"first kill 133 bytes", cut(InstMsg(3, 7, 1, 1), 1)},
        {"point 6 bytes", Bytes{132, 2, 1, 0, 0, 0}},
        {"activity: head short", cut(ActMsg(1, 77, 0, 0), 1)},
        {"activity: count past the end", ActMsg(1, 77, 3, 2)},
        {"activity: entry one byte short", cut(ActMsg(1, 77, 2, 2), 1)},
        {"sub-id 9", Bytes{132, 9, 0, 0}},
        {"only the id", Bytes{132}},
        {"another id", Bytes{131, 0}},
    };
    // Baseline state: page stamp 5 of list 2 with two rows, and one activity entry for map 77.
    // Each case below must leave all of it as it is.
    ASSERT_EQ(Apply(PageMsg(5, 0, 2, 2, 12, -1, 2)), 1);
    ASSERT_EQ(Apply(ActMsg(1, 77, 1, 1)), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRaised();
        EXPECT_EQ(Apply(c.msg), 0);
        EXPECT_TRUE(Raised().empty());
        EXPECT_EQ(mgr->GetCurList(), 2);
        EXPECT_EQ(mgr->GetCurCount(), 2);
        ASSERT_NE(mgr->FindCachedPage(12), nullptr);
        EXPECT_EQ(mgr->FindCachedPage(12)->stamp, 5);
        EXPECT_EQ(mgr->GetFirstKillData(0, 7), nullptr);
        // 1 means key 7 still has no instance time: the rejected message cached nothing.
        EXPECT_EQ(mgr->ReqInstTime(0, 7), 1);
        EXPECT_EQ(mgr->GetActRkInfoCnt(77), 1);
        EXPECT_EQ(SGetMe()->GetPointVal(1), 0);
    }
}

TEST_F(RankingTest, InstanceListRequestsUseTheGeneratedList)
{
    // No instance lists in this table: the key finds none, nothing is sent.
    EXPECT_EQ(mgr->ReqRkLsInst(3, 1), 0);
    // INT_MIN as the second argument also finds no list and sends nothing.
    EXPECT_EQ(mgr->ReqRkLsInst(3, INT_MIN), 0);
    EXPECT_TRUE(Sent().empty());
}

// ---------------------------------------------------------------- the Python peer

// Messages built by the independent codec from the layouts reach the same
// fields; requests the module sends decode there with the agreed tags.
TEST_F(RankingTest, MessagesAndRequestsAgreeWithThePeer)
{
    // The codec's self test must pass first. The five JSON messages become byte buffers that are
    // applied in order; the last one announces 31 rows and must be rejected.
    EXPECT_EQ(zktest::RunTool("ranking_codec.py", {"--selftest"}).exitCode, 0);
    const auto msgs = worldtest::EncodeWithPeer(
        "ranking_codec.py", "ranking",
        {R"({"msg": 132, "sub": 0, "stamp": 40000, "layout": 1, "list": 6, "score_type": 16, "label": -1, )"
             R"("rows": [{"rank": 1, "name1": "Ann", "name2": "Gd", "small2": -4, "small3": 9, "score": -123456789012}]})",
         R"({"msg": 132, "sub": 4, "layout": 0, "list": 6, "score_type": 16, )"
             R"("row": {"rank": 12, "name1": "Me", "small1": 3, "score": 1234, "small3": 1}})",
         R"({"msg": 132, "sub": 3, "key": 196610, "members": 2, "time": 1709208000, "names": ["a", "b"], )"
             R"("captain": 1})",
         R"({"msg": 132, "sub": 8, "stamp": 5, "map": 77, "entries": [{"prof": 3, "rank": 2, "time": 61, "name": "q"}]})",
         R"({"msg": 132, "sub": 0, "list": 6, "score_type": 16, "count": 31, "rows": []})"});
    ASSERT_EQ(msgs.size(), 5u);
    ASSERT_EQ(Apply(msgs[0]), 1);
    ASSERT_NE(mgr->GetRkLsRecord(6, 0), nullptr);
    // Layout 1 shows the score plain in column 2 and small2 in column 4, even though list 6 has
    // show type 1.
    EXPECT_STREQ(mgr->GetRkLsRecord(6, 0)->GetColInfo(2), "-123456789012");
    EXPECT_STREQ(mgr->GetRkLsRecord(6, 0)->GetColInfo(4), "-4");
    // The stamp 40000 fits the 16-bit stamp field and is kept as sent.
    EXPECT_EQ(mgr->FindCachedPage(16)->stamp, 40000);
    ClearRaised();
    ASSERT_EQ(Apply(msgs[1]), 1);
    // Layout 0 on list 6 applies show type 1 (1234 to 123.4), and rank 12 is past the ten titles,
    // hence tOther.
    EXPECT_EQ(Raised(), (Events{"OnPlayerEvent.OnSearchSelfRank 6 12|3|Me|123.4|1|tOther|"}));
    ASSERT_EQ(Apply(msgs[2]), 1);
    ASSERT_NE(mgr->GetFirstKillData(3, 2), nullptr);
    EXPECT_STREQ(mgr->GetFirstKillData(3, 2)->PlayerInfo[1].Name, "b");
    EXPECT_EQ(mgr->GetFirstKillData(3, 2)->PlayerInfo[1].IsCaptain, 1u);
    ASSERT_EQ(Apply(msgs[3]), 1);
    ASSERT_EQ(mgr->GetActRkInfoCnt(77), 1);
    EXPECT_EQ(mgr->GetActRkInfoByIdx(77, 0)->CostTime, 61u);
    EXPECT_EQ(Apply(msgs[4]), 0);

    // Sent drains the log and the raw connection buffer is emptied, so only the three requests
    // below are hex-encoded, one per line, for the decoder.
    Sent();
    connection.sent.clear();
    ASSERT_EQ(mgr->ReqRkLs(6, -1), 1);
    ASSERT_EQ(mgr->ReqSrhActRk(77), 1);
    // Nothing is cached for this key, so the request is sent and decodes with a 65535 and b -1.
    ASSERT_EQ(mgr->ReqInstTime(0xFFFF, -1), 1);
    std::string input;
    for (const auto& m : connection.sent)
        input += zktest::ToHex(std::string(m.begin(), m.end())) + "\n";
    const zktest::CommandResult r = zktest::RunTool("ranking_codec.py", {"decode"}, input);
    EXPECT_EQ(zktest::Lines(r.out),
              (std::vector<std::string>{
                  R"({"request": "ReqRkLs", "list": 6, "score_type": 16, "stamp": 40000, "cached": 1, "label": -1})",
                  R"({"request": "ReqSrhAR", "map": 77, "stamp": 5})",
                  R"({"request": "ReqInstT", "a": 65535, "b": -1})"}));
}

} // namespace
