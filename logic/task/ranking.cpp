/*
 * Handles the ranking message's sub-messages and answers the scripts' queries about ranking lists.
 * A page message is parsed row by row by ParseRaw, arranged into cells by the row layout, and
 * turned into text by FormatCell. FormatCell uses the column kind and format that the rank list
 * table gives for that list. The formatted page and the player's own row are kept, and cacheable
 * pages keep their raw bytes by score type so OnNotifyEnable can rebuild them later. Instance
 * times and first kills are kept by SRkInstKey, and activity rankings by map id. Each change is
 * announced to the scripts through OnPlayerEvent.
 */
#include "task/ranking.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/byte_order.h"
#include "base/checked_format.h"
#include "base/file_utils.h"
#include "base/le_reader.h"
#include "config/cfg_family.h"
#include "config/cfg_list.h"
#include "config/rank_tables.h"
#include "config/tab_config.h"
#include "core/client_core.h"
#include "core/lua_event.h"
#include "core/rpc_msg.h"
#include "player/player.h"
#include "player/player_set.h"
#include "player/recharge_rank.h"
#include "task/ranking_wire.h"
#include "task/result_msg.h"

namespace {

// Set by the constructor; the destructor clears it only while it still points at that module, so
// destroying an older module never unsets a newer one.
SClientRankingMgr* g_rankingMgr = nullptr;

// The script table whose functions receive every event this module raises.
constexpr const char* kEventTable = "OnPlayerEvent";

// Columns of the reward table.
constexpr int32_t kRankWrdTitle0 = 13;       // rankwrd_gains_title0..9
// Ranks above 10 share this column: rank 11 and rank 250 both read column 23.
constexpr int32_t kRankWrdTitleOther = 23;   // rankwrd_gains_title_other
constexpr int32_t kRankWrdTitles = 10;
// The column of the activity table that holds the reward-table id used by GetActAwardTitle.
constexpr int32_t kActRankGainsId = 4;       // actranklist_gains_id

// Offsets within a column group of the rank list table.
constexpr int32_t kColCtrlType = 0;
// Each display column owns five table columns; FormatRow reads the kind at base + 1 and the string
// id at base + 2, where base = kRankListCol0 + 5 * k.
constexpr int32_t kColStrResType = 1;
constexpr int32_t kColStrResId = 2;

// The first-kill date buffer is this plus one for the NUL, which fits the 20-byte FormatStr.
constexpr int32_t kFirstKillDateChars = 19;

// Each accessor looks the table up by name on every call; callers treat a null result as no table.
SRankListSet* Lists() { return SAsRankListSet(SGetFixedCfg(SCfgSlotOf("RankList"))); }
ILogicCfg* RankWrd() { return SGetFixedCfg(SCfgSlotOf("Rankwrd")); }
ILogicCfg* ActLists() { return SGetFixedCfg(SCfgSlotOf("ActRankList")); }

// Null when the table or the record is missing.
const SRankListRecord* ListRecord(int32_t list)
{
    const SRankListSet* set = Lists();
    return set != nullptr ? set->GetRecord(list) : nullptr;
}

// The table row that describes list `list`'s columns: its own row, or for a
// list generated after the table's rows the row those lists copy.
int32_t ColumnRow(const SRankListSet* set, int32_t list)
{
    // Lists are numbered from 1 and rows from 0: with 12 rows, list 5 reads row 4 and list 15
    // reads the template row.
    const int32_t rows = SCfgGetRowCount(const_cast<SRankListSet*>(set));
    return list <= rows ? list - 1 : kRankListTemplateRow;
}

// The reward title of a rank; empty for rank 0.
std::string TitleOf(int32_t list, int32_t label, uint32_t rank)
{
    // A rank of 0 gets no title, and the reward table is not read.
    if (rank == 0)
        return std::string();
    const SRankListSet* set = Lists();
    // Without the list table, gains id 0 is looked up.
    const int32_t gains = set != nullptr ? set->GetLabelGainsId(list, label) : 0;
    const SCfgRow row = SCfgRowById(RankWrd(), gains);
    // Rank 1 reads column 13, rank 10 column 22, and rank 11 and above column 23.
    const int32_t column = rank <= static_cast<uint32_t>(kRankWrdTitles)
                               ? kRankWrdTitle0 + static_cast<int32_t>(rank) - 1
                               : kRankWrdTitleOther;
    return SCfgRow::GetStr(column, row);
}

// The fields of a raw row.
struct RawRow {
    uint32_t rank = 0;
    std::string name1, name2;
    int32_t small1 = 0, small2 = 0, small3 = 0;
    int64_t score = 0;
};

// Reads a u16 rank, two 17-byte texts, two i16, an 8-byte little-endian score and an i16, which is
// 50 bytes. The reader is bounded to one 56-byte row, so it never reads into the next row.
RawRow ParseRaw(const uint8_t* raw)
{
    SLeReader r(raw, kRkRawRowLen);
    RawRow row;
    row.rank = r.U16();
    row.name1 = r.FixedText(17);
    row.name2 = r.FixedText(17);
    row.small1 = r.I16();
    row.small2 = r.I16();
    // A reader that has failed leaves the bytes as they are: zero, as every
    // other field of a short row reads.
    uint8_t score[8] = {};
    r.Bytes(score, 8);
    // The score is kept as its raw bytes and loaded little-endian.
    row.score = static_cast<int64_t>(LoadLe64(score));
    row.small3 = r.I16();
    return row;
}

// One column's value before formatting.
struct Cell {
    // Empty cells format to empty text; these are the columns a layout leaves unset.
    enum class Kind { Empty, Text, Number } kind = Kind::Empty;
    std::string text;
    int64_t number = 0;
    bool showType = false;  // printed by the list's show type
};

Cell TextCell(std::string text)
{
    Cell c;
    c.kind = Cell::Kind::Text;
    c.text = std::move(text);
    return c;
}

Cell NumberCell(int64_t number, bool showType = false)
{
    Cell c;
    c.kind = Cell::Kind::Number;
    c.number = number;
    c.showType = showType;
    return c;
}

// Column k's text from its format (a string of the data, checked against
// the one text it is given) and kind.
void FormatCell(const Cell& cell, const char* format, int32_t kind, int32_t showType, char* out)
{
    // Output starts empty, so every early return leaves the column blank.
    out[0] = '\0';
    const bool haveFormat = format != nullptr && *format != '\0';
    if (cell.kind == Cell::Kind::Text) {
        // Text cells print only in kind-0 columns that have a format; kinds 1 and 2 leave text
        // cells blank.
        if (kind == 0 && haveFormat)
            SFormatChecked(out, kRkColText, format, {cell.text.c_str()});
        return;
    }
    if (cell.kind != Cell::Kind::Number)
        return;
    switch (kind) {
    case 0: {
        if (!haveFormat)
            return;
        char number[64] = {};
        // Show type 1 divides by ten, so 1234 gives "123.4". Any other show type on a flagged cell
        // leaves the number empty, and the column stays blank.
        if (!cell.showType || showType == 0)
            std::snprintf(number, sizeof number, "%lld", static_cast<long long>(cell.number));
        else if (showType == 1)
            std::snprintf(number, sizeof number, "%.1f", static_cast<double>(cell.number) / 10.0);
        if (number[0] == '\0')
            return;
        SFormatChecked(out, kRkColText, format, {static_cast<const char*>(number)});
        return;
    }
    case 1:
        // Kind 1 maps values 0..4 to consecutive strings from kStrRankKind0; any other value stays
        // blank.
        if (cell.number >= 0 && cell.number <= 4)
            SFormatChecked(out, kRkColText, "%s", {SGetStringResText(kStrRankKind0 + static_cast<int32_t>(cell.number))});
        return;
    case 2: {
        // Kind 2 shows only the sign: 0, positive (e.g. 7) and negative (e.g. -3) each pick their
        // own string.
        const int32_t id = cell.number == 0 ? kStrRankZero : cell.number > 0 ? kStrRankUp : kStrRankDown;
        const char* text = SGetStringResText(id);
        if (text != nullptr && *text != '\0')
            SFormatChecked(out, kRkColText, "%s", {text});
        return;
    }
    default: return;
    }
}

// The pointer is passed with the script type name; the pointee must outlive any script use, which
// is why the events pass module-owned records.
SLuaUserArg AsUser(SRkLsRecord* row) { return SLuaUserArg{row, "SRkLsRecord"}; }
SLuaUserArg AsUser(SClientInstRkLsdata* rec) { return SLuaUserArg{rec, "SClientInstRkLsdata"}; }

} // namespace

// ---------------------------------------------------------------- records

const char* SRkLsRecord::GetColInfo(int32_t c) const
{
    // Out-of-range columns answer null rather than reading past the array.
    return c >= 0 && c < kRkColumns ? Cols[c] : nullptr;
}

void SRkLsRecord::Clear()
{
    // Clearing the first character is enough because each column is read as a NUL-terminated text.
    for (auto& col : Cols)
        col[0] = '\0';
}

SInstPlayerInfo* SClientInstRkLsdata::GetInfo(int32_t i)
{
    return i >= 0 && i < kRkInstMembers ? &PlayerInfo[i] : nullptr;
}

// ---------------------------------------------------------------- module

SClientRankingMgr::SClientRankingMgr() : m_page(std::make_unique<SRkLsRecord[]>(kRkPageRows))
{
    // The most recently constructed module becomes the one SGetRankingMgr returns.
    g_rankingMgr = this;
}

SClientRankingMgr::~SClientRankingMgr()
{
    if (g_rankingMgr == this)
        g_rankingMgr = nullptr;
}

SClientRankingMgr* SGetRankingMgr() { return g_rankingMgr; }

std::unique_ptr<IClientLogicModule> SMakeRankingMgr() { return std::make_unique<SClientRankingMgr>(); }

bool SClientRankingMgr::Init()
{
    // Fails before publishing anything when there is no core or script environment.
    SClientCore* core = SGetClientCore();
    if (core == nullptr || core->GetScriptEnv() == nullptr)
        return false;
    if (!SSetLuaGlobalObject("RankMgr", this, "SClientRankingMgr"))
        return false;
    // The list order is read from the table once here and stays fixed until the next Init.
    BuildOrder();
    m_curList = 0;
    m_curCount = 0;
    for (int32_t i = 0; i < kRkPageRows; ++i)
        m_page[i].Clear();
    m_own.Clear();
    m_pages.clear();
    m_firstKills.clear();
    m_instTimes.clear();
    m_acts.clear();
    return true;
}

void SClientRankingMgr::Shutdown()
{
    // The activity rankings, the formatted page and the own row keep their contents until the next
    // Init.
    m_order.clear();
    m_pages.clear();
    m_firstKills.clear();
    m_instTimes.clear();
}

void SClientRankingMgr::Reset()
{
    // Instance times, first kills' neighbours in m_instTimes, activity rankings and the formatted
    // page survive a Reset.
    m_firstKills.clear();
    m_pages.clear();
}

// Enabled lists by their order value. Equal values keep the table's order:
// the sort is stable, whatever the number of lists.
void SClientRankingMgr::BuildOrder()
{
    m_order.clear();
    const SRankListSet* set = Lists();
    if (set == nullptr)
        return;
    // Walks record positions 1..count, takes each position's list id, and then looks the list up
    // by that id. Only enabled lists enter the order.
    for (int32_t i = 1; i <= set->GetRecordCount(); ++i) {
        const int32_t id = set->GetRecord(i)->listId;
        const SRankListRecord* list = set->GetRecord(id);
        if (list != nullptr && list->enable != 0)
            m_order.emplace_back(id, list->orderId);
    }
    // Example: (A,5), (B,2), (C,5) sort to B, A, C.
    std::stable_sort(m_order.begin(), m_order.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
}

int SClientRankingMgr::OnMessage(const uint8_t* data, uint32_t length)
{
    // Two bytes are the minimum: the message id and the sub-id.
    if (data == nullptr || length < 2 || data[0] != kMsgRanking)
        return 0;
    switch (data[1]) {
    case kRkSubPage: return OnPage(data, length);
    case kRkSubInstTime: return OnInstRecord(data, length, false);
    case kRkSubPoint: return OnPoint(data, length);
    case kRkSubFirstKill: return OnInstRecord(data, length, true);
    case kRkSubSelfRow: return OnSelfRow(data, length);
    // Sub-ids 5 to 7 share one handler.
    case kRkSubRechargeRank:
    case kRkSubRechargeHistory:
    case kRkSubCostRank: return OnRecharge(data, length);
    case kRkSubActRank: return OnActRank(data, length);
    default: return 0;
    }
}

bool SClientRankingMgr::Cacheable(int32_t list, int32_t scoreType)
{
    const SRankListRecord* rec = ListRecord(list);
    return rec != nullptr && rec->oftenLookOver != 0 && scoreType != 0;
}

// Sub-id 0: a page. More than 30 rows, or rows past the message's end: the
// page is ignored whole.
int SClientRankingMgr::OnPage(const uint8_t* data, uint32_t length)
{
    // Header: id and sub-id (2), stamp (2), layout (1), list (2), count (1), score type (4) and
    // label (4), which is 16 bytes = kRkPageHeadLen, so the rows start at byte 16.
    SLeReader r(data, length);
    r.Skip(2);
    const uint16_t stamp = r.U16();
    const uint8_t layout = r.U8();
    const int16_t list = r.I16();
    const uint8_t count = r.U8();
    const int32_t scoreType = r.I32();
    const int32_t label = r.I32();
    // A full page of 30 rows occupies bytes 16 through 1695, so such a message must be at least
    // 1696 bytes long.
    if (!r.Ok() || count > kRkPageRows || !SRecordsFit(length, kRkPageHeadLen, count, kRkRawRowLen))
        return 0;
    const uint8_t* rows = data + kRkPageHeadLen;
    // All 30 rows are cleared, so the rows of a longer earlier page don't linger past the new
    // count.
    for (int32_t i = 0; i < kRkPageRows; ++i)
        m_page[i].Clear();
    m_curList = list;
    m_curCount = count;
    for (int32_t i = 0; i < count; ++i)
        FormatRow(rows + i * kRkRawRowLen, list, layout, label, &m_page[i]);
    // The event's arguments are the list, the row count and the label.
    SRaiseLuaEvent(kEventTable, "OnSearchRank",
                   {static_cast<uint32_t>(int32_t{list}), int32_t{count}, label});
    if (Cacheable(list, scoreType)) {
        SRkCachedPage& page = m_pages[scoreType];  // a new entry starts with a zero own row
        page.stamp = stamp;
        page.list = list;
        page.layout = layout;
        page.count = count;
        // Unused rows are zeroed, so a cached page never keeps rows from an earlier, longer page.
        for (int32_t i = 0; i < kRkPageRows; ++i) {
            if (i < count)
                std::memcpy(page.rows[i].data(), rows + i * kRkRawRowLen, kRkRawRowLen);
            else
                page.rows[i].fill(0);
        }
    }
    return 1;
}

// Sub-id 4: the player's own row.
int SClientRankingMgr::OnSelfRow(const uint8_t* data, uint32_t length)
{
    // 69 bytes = 2 id bytes + layout 1 + list 2 + score type 4 + 4 skipped + one 56-byte row.
    if (length < kRkSelfRowMsgLen)
        return 0;
    SLeReader r(data, length);
    r.Skip(2);
    const uint8_t layout = r.U8();
    const int16_t list = r.I16();
    const int32_t scoreType = r.I32();
    r.Skip(4);
    SRkRawRow raw{};
    r.Bytes(raw.data(), kRkRawRowLen);
    if (!r.Ok())
        return 0;
    const SRankListSet* set = Lists();
    // The message carries no label; it is found from the score type, and is -1 without a table.
    const int32_t label = set != nullptr ? set->FindLabelByScoreType(list, scoreType) : -1;
    m_own.Clear();
    FormatRow(raw.data(), list, layout, label, &m_own);
    SRaiseLuaEvent(kEventTable, "OnSearchSelfRank", {static_cast<uint32_t>(int32_t{list}), AsUser(&m_own)});
    // With no page cached yet, an entry with count 0 and stamp 0 is made to hold the own row.
    // ReqRkLs then reports a cached page with stamp 0, and OnNotifyEnable shows an empty page with
    // this own row.
    if (Cacheable(list, scoreType)) {
        auto it = m_pages.find(scoreType);
        if (it == m_pages.end()) {
            SRkCachedPage& page = m_pages[scoreType];
            page.list = list;
            page.layout = layout;
            page.count = 0;
            // Re-found so that it points at the entry just created.
            it = m_pages.find(scoreType);
        }
        it->second.own = raw;
    }
    return 1;
}

// Sub-ids 1 and 3: an instance time or a first kill, 134 bytes.
int SClientRankingMgr::OnInstRecord(const uint8_t* data, uint32_t length, bool firstKill)
{
    // 134 bytes = 2 + key 4 + member count 4 + time 4 + five members of 24 bytes each.
    if (length < kRkInstMsgLen)
        return 0;
    SLeReader r(data, length);
    r.Skip(2);
    const uint32_t key = r.U32();
    SClientInstRkLsdata rec;
    rec.MemNum = r.I32();
    rec.OpTime = r.U32();
    // All five members are read, whatever MemNum says.
    for (SInstPlayerInfo& member : rec.PlayerInfo) {
        r.FixedText(member.Name, kRkInstNameSize);
        member.IsCaptain = r.U32();
    }
    if (!r.Ok())
        return 0;
    // Only first kills get a date text; instance-time records keep FormatStr empty.
    if (firstKill) {
        SDateTime date;
        date.FromTime(rec.OpTime);
        // The date text of the data is a format: checked against the three
        // numbers, cut to 19 characters.
        SFormatChecked(rec.FormatStr, kFirstKillDateChars + 1, SGetStringResText(kStrFirstKillDate),
                       {date.m_nYear, date.m_nMonth, date.m_nDay});
    }
    // The event gets the record the module keeps, never a local one: a
    // script may hold on to it after the event returns.
    SClientInstRkLsdata& kept = (firstKill ? m_firstKills : m_instTimes)[key];
    // Replaces any earlier record for the same key. std::map nodes don't move, so pointers handed
    // to scripts stay valid until the entry is erased.
    kept = rec;
    SRaiseLuaEvent(kEventTable, firstKill ? "OnFirstKill" : "OnInstTime", {AsUser(&kept)});
    return 1;
}

int SClientRankingMgr::OnPoint(const uint8_t* data, uint32_t length)
{
    // 7 bytes: id and sub-id, a kind byte and a 4-byte value; the Ok check rejects anything
    // shorter.
    SLeReader r(data, length);
    r.Skip(2);
    const uint8_t kind = r.U8();
    const int32_t value = r.I32();
    if (!r.Ok())
        return 0;
    // Without a current player, the message is still reported as applied.
    if (SPlayer* me = SGetMe())
        me->SetPoint(kind, value);
    return 1;
}

// Sub-ids 5 to 7 belong to the player's recharge rankings, which check
// their own lengths.
int SClientRankingMgr::OnRecharge(const uint8_t* data, uint32_t length)
{
    // Always reports the message as applied.
    SApplyRechargeRankMsg(data, length);
    return 1;
}

int SClientRankingMgr::OnActRank(const uint8_t* data, uint32_t length)
{
    // Head: 2 + stamp 2 + map id 4 + count 1 = 9 bytes; each entry is 1 + 1 + 2 + 4 + 20 = 28
    // bytes.
    SLeReader r(data, length);
    r.Skip(2);
    const uint16_t stamp = r.U16();
    const int32_t mapId = r.I32();
    const uint8_t count = r.U8();
    if (!r.Ok() || !SRecordsFit(length, kRkActHeadLen, count, kRkActEntryLen))
        return 0;
    // The entries are parsed into a local vector first, so a failed read leaves the earlier cache
    // as it was.
    std::vector<SActRkClientInfo> entries(count);
    for (SActRkClientInfo& e : entries) {
        e.Prof = r.U8();
        e.Unused = r.U8();
        e.CurRank = r.U16();
        e.CostTime = r.U32();
        r.FixedText(e.Name, kRkInstNameSize);
    }
    if (!r.Ok())
        return 0;
    // Creates the entry for a new map; the swap replaces the previous entries whole.
    SRkActCache& cache = m_acts[mapId];
    cache.stamp = stamp;
    cache.entries.swap(entries);
    SRaiseLuaEvent(kEventTable, "OnUpdateActRank", {static_cast<uint32_t>(mapId)});
    return 1;
}

// Uses no module state, so it serves live pages, the own row and rebuilt cached pages alike.
void SClientRankingMgr::FormatRow(const uint8_t* raw, int32_t list, int32_t layout, int32_t label, SRkLsRecord* out)
{
    out->Clear();
    const RawRow row = ParseRaw(raw);
    // The title is looked up for every row, even under layouts that don't show it.
    const std::string title = TitleOf(list, label, row.rank);
    Cell cells[kRkColumns];
    // Column 0 is the rank under every layout.
    cells[0] = NumberCell(row.rank);
    switch (layout) {
    // Layouts 0 and 2 fill columns 0 to 5 with the title last; layout 1 fills all seven. Only
    // flagged score cells follow the list's show type.
    case 0:
        cells[1] = NumberCell(row.small1);
        cells[2] = TextCell(row.name1);
        cells[3] = NumberCell(row.score, true);
        cells[4] = NumberCell(row.small3);
        cells[5] = TextCell(title);
        break;
    case 1:
        cells[1] = TextCell(row.name2);
        cells[2] = NumberCell(row.score);
        cells[3] = TextCell(row.name1);
        cells[4] = NumberCell(row.small2);
        cells[5] = NumberCell(row.small3);
        cells[6] = TextCell(title);
        break;
    case 2:
        cells[1] = TextCell(row.name2);
        cells[2] = TextCell(row.name1);
        cells[3] = NumberCell(row.score, true);
        cells[4] = NumberCell(row.small3);
        cells[5] = TextCell(title);
        break;
    default:
        // Only the rank: the other columns stay empty.
        break;
    }
    SRankListSet* set = Lists();
    const SRankListRecord* rec = set != nullptr ? set->GetRecord(list) : nullptr;
    // Without a record, the column lookups are given row -1.
    const int32_t tableRow = rec != nullptr ? ColumnRow(set, list) : -1;
    const int32_t showType = rec != nullptr ? rec->showType : 0;
    // All seven columns are formatted, even those past the list's column count.
    for (int32_t k = 0; k < kRkColumns; ++k) {
        const int32_t base = kRankListCol0 + 5 * k;
        const int32_t kind = SCfgGetInt(base + kColStrResType, set, tableRow);
        const char* format = SGetStringResText(SCfgGetInt(base + kColStrResId, set, tableRow));
        FormatCell(cells[k], format, kind, showType, out->Cols[k]);
    }
}

// ---------------------------------------------------------------- list descriptions

uint32_t SClientRankingMgr::GetRkLsID(int32_t i) const
{
    // i is a 0-based position in the display order; the result is a list number, or 0 when out of
    // range.
    return i >= 0 && static_cast<size_t>(i) < m_order.size() ? static_cast<uint32_t>(m_order[static_cast<size_t>(i)].first)
                                                             : 0;
}

const char* SClientRankingMgr::GetRkLsName(int32_t list) const
{
    const SRankListRecord* rec = ListRecord(list);
    // An empty string rather than null, so scripts always get text.
    return rec != nullptr ? rec->name : "";
}

const char* SClientRankingMgr::GetRkLsDesc(int32_t list) const
{
    const SRankListRecord* rec = ListRecord(list);
    return rec != nullptr ? rec->desc : "";
}

int32_t SClientRankingMgr::GetRkLsType(int32_t list) const
{
    const SRankListRecord* rec = ListRecord(list);
    // -1 marks an unknown list for the integer getters, but GetShowType answers 0 instead.
    return rec != nullptr ? rec->type : -1;
}

int32_t SClientRankingMgr::GetRkLsGroupId(int32_t list) const
{
    const SRankListRecord* rec = ListRecord(list);
    return rec != nullptr ? rec->groupId : -1;
}

int32_t SClientRankingMgr::GetRkLsColCnt(int32_t list) const
{
    const SRankListRecord* rec = ListRecord(list);
    return rec != nullptr ? rec->columnCount : -1;
}

int32_t SClientRankingMgr::GetRkLsLabelCnt(int32_t list) const
{
    const SRankListRecord* rec = ListRecord(list);
    return rec != nullptr ? rec->labelCount : -1;
}

int32_t SClientRankingMgr::GetShowType(int32_t list) const
{
    const SRankListRecord* rec = ListRecord(list);
    return rec != nullptr ? rec->showType : 0;
}

const char* SClientRankingMgr::GetRkLsColDesc(int32_t list, int32_t col) const
{
    const SRankListRecord* rec = ListRecord(list);
    // The column is checked against this list's own column count.
    return rec != nullptr && col >= 0 && col < rec->columnCount ? rec->columns[col].name : "";
}

int32_t SClientRankingMgr::GetRkLsColWidth(int32_t list, int32_t col) const
{
    const SRankListRecord* rec = ListRecord(list);
    return rec != nullptr && col >= 0 && col < rec->columnCount ? rec->columns[col].width : -1;
}

const char* SClientRankingMgr::GetRkLsLabelDesc(int32_t list, int32_t label) const
{
    const SRankListRecord* rec = ListRecord(list);
    return rec != nullptr && label >= 0 && label < rec->labelCount ? rec->labels[label].name : "";
}

// A column outside the 7 declared ones answers -1: no cell outside the
// list's row is read.
int32_t SClientRankingMgr::GetColCtrlType(int32_t list, int32_t col) const
{
    SRankListSet* set = Lists();
    if (set == nullptr || set->GetRecord(list) == nullptr || col < 0 || col >= kRankListMaxColumns)
        return -1;
    return SCfgGetInt(kRankListCol0 + 5 * col + kColCtrlType, set, ColumnRow(set, list));
}

int32_t SClientRankingMgr::GetScoreType(int32_t list, int32_t label) const
{
    const SRankListSet* set = Lists();
    // 0 when there is no table; the request and cache paths treat 0 as no score type.
    return set != nullptr ? set->GetLabelScoreType(label, list) : 0;
}

uint32_t SClientRankingMgr::IsShowEffect(int32_t list, int32_t label) const
{
    SRankListSet* set = Lists();
    return set != nullptr ? static_cast<uint32_t>(set->IsShowEffect(list, label)) : 0;
}

// ---------------------------------------------------------------- the page

SRkLsRecord* SClientRankingMgr::GetRkLsRecord(int32_t list, int32_t i)
{
    // Rows exist only for the list shown last, and only below its row count.
    if (list != m_curList || m_curCount < 1 || i < 0 || i >= m_curCount || i >= kRkPageRows)
        return nullptr;
    return &m_page[i];
}

uint32_t SClientRankingMgr::HaveCacheRkLsPageData(int32_t list, int32_t label, int32_t page) const
{
    // Page numbers start at 1.
    if (page < 1)
        return 0;
    const int32_t scoreType = GetScoreType(list, label);
    if (scoreType <= 0)
        return 0;
    const SRkCachedPage* cached = FindCachedPage(scoreType);
    if (cached == nullptr)
        return 0;
    // Count 25 gives (24 / 10) + 1 = 3 pages. Count 0 gives (-1 / 10) + 1 = 1, as for an entry
    // made by OnSelfRow.
    const int32_t pages = (int32_t{cached->count} - 1) / kRkCachePageRows + 1;
    return pages >= page ? 1 : 0;
}

const SRkCachedPage* SClientRankingMgr::FindCachedPage(int32_t scoreType) const
{
    const auto it = m_pages.find(scoreType);
    return it == m_pages.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- requests

int32_t SClientRankingMgr::ReqRkLs(int32_t list, int32_t label)
{
    const SRankListRecord* rec = ListRecord(list);
    if (rec == nullptr || rec->enable == 0)
        return 0;
    const int32_t scoreType = GetScoreType(list, label);
    int32_t stamp = 0;
    uint32_t cached = 0;
    // With a cached page, its stamp is sent with the flag 1; otherwise stamp 0 and flag 0 are
    // sent.
    if (scoreType > 0) {
        if (const SRkCachedPage* page = FindCachedPage(scoreType)) {
            stamp = page->stamp;
            cached = 1;
        }
    }
    // The arguments go in order: list and score type, then stamp, the cached flag and the label.
    return SSendFilledRequest("ReqRkLs", [&](SRpcArgWriter& w) {
        return w.PutUIntX2(static_cast<uint32_t>(list), static_cast<uint32_t>(scoreType)) != 0 &&
                       w.PutInt(stamp) != 0 && w.PutUInt(cached) != 0 && w.PutInt(label) != 0
                   ? 1
                   : 0;
    });
}

int32_t SClientRankingMgr::ReqRkLsInst(int32_t key, int32_t n)
{
    const SRankListSet* set = Lists();
    if (set == nullptr)
        return 0;
    // 2 - n without overflow for any n.
    const int32_t label = static_cast<int32_t>(2u - static_cast<uint32_t>(n));
    return ReqRkLs(set->FindListByKey(key), label);
}

int32_t SClientRankingMgr::ReqSrhActRk(int32_t mapId)
{
    // Disabled activities send nothing and answer 0.
    if (IsActEnableByMapID(mapId) == 0)
        return 0;
    const auto it = m_acts.find(mapId);
    // -1 means no ranking is cached for this map.
    const int32_t stamp = it != m_acts.end() ? it->second.stamp : -1;
    return SSendFilledRequest("ReqSrhAR", [&](SRpcArgWriter& w) {
        return w.PutUInt(static_cast<uint32_t>(mapId)) != 0 && w.PutInt(stamp) != 0 ? 1 : 0;
    });
}

int32_t SClientRankingMgr::ReqInstTime(uint32_t a, int32_t b)
{
    // On a cache hit the kept record is sent to the scripts at once and no request is made, so the
    // call answers 0.
    const auto it = m_instTimes.find(SRkInstKey(a, b));
    if (it != m_instTimes.end()) {
        SRaiseLuaEvent(kEventTable, "OnInstTime", {AsUser(&it->second)});
        return 0;
    }
    return SSendFilledRequest("ReqInstT", [&](SRpcArgWriter& w) { return w.PutUInt(a) != 0 && w.PutInt(b) != 0 ? 1 : 0; });
}

int32_t SClientRankingMgr::ReqFirstKill(uint32_t a, int32_t b)
{
    const auto it = m_firstKills.find(SRkInstKey(a, b));
    if (it != m_firstKills.end()) {
        SRaiseLuaEvent(kEventTable, "OnFirstKill", {AsUser(&it->second)});
        return 0;
    }
    return SSendFilledRequest("ReqFirstK", [&](SRpcArgWriter& w) { return w.PutUInt(a) != 0 && w.PutInt(b) != 0 ? 1 : 0; });
}

// ---------------------------------------------------------------- other operations

void SClientRankingMgr::OnNotifyEnable(int32_t scoreType, int32_t label)
{
    // Takes the score type directly, where ReqRkLs derives it from list and label.
    const SRkCachedPage* cached = FindCachedPage(scoreType);
    if (cached == nullptr) {
        SShowResultMsg(kRkResultNoCache, 0);
        return;
    }
    const SRkCachedPage& page = *cached;
    for (int32_t i = 0; i < kRkPageRows; ++i)
        m_page[i].Clear();
    m_curList = page.list;
    m_curCount = page.count;
    // Rows are rebuilt with the label given here, which picks the titles and may differ from the
    // label the page arrived with.
    for (int32_t i = 0; i < page.count && i < kRkPageRows; ++i)
        FormatRow(page.rows[i].data(), page.list, page.layout, label, &m_page[i]);
    // An own row that was never received is all zero, so it formats as rank 0 with no title.
    FormatRow(page.own.data(), page.list, page.layout, label, &m_own);
    SRaiseLuaEvent(kEventTable, "OnSearchRank",
                   {static_cast<uint32_t>(m_curList), int32_t{page.count}, label});
    SRaiseLuaEvent(kEventTable, "OnSearchSelfRank", {static_cast<uint32_t>(m_curList), AsUser(&m_own)});
}

void SClientRankingMgr::OnNotifyFirstKill() { SRaiseLuaEvent(kEventTable, "OnNotifyFirstKill"); }

void SClientRankingMgr::OnNotifyInstTime() { SRaiseLuaEvent(kEventTable, "OnNotifyInstTime"); }

void SClientRankingMgr::ClearAllInst()
{
    // Pointers previously returned by GetFirstKillData become invalid here.
    m_firstKills.clear();
    m_instTimes.clear();
}

SClientInstRkLsdata* SClientRankingMgr::GetFirstKillData(uint32_t a, int32_t b)
{
    const auto it = m_firstKills.find(SRkInstKey(a, b));
    // Valid until the first-kill cache is cleared by ClearAllInst, Reset, Shutdown or Init.
    return it == m_firstKills.end() ? nullptr : &it->second;
}

int32_t SClientRankingMgr::GetActRkInfoCnt(int32_t mapId) const
{
    const auto it = m_acts.find(mapId);
    // 0 both for an unknown map and for an empty ranking.
    return it == m_acts.end() ? 0 : static_cast<int32_t>(it->second.entries.size());
}

SActRkClientInfo* SClientRankingMgr::GetActRkInfoByIdx(int32_t mapId, int32_t i)
{
    const auto it = m_acts.find(mapId);
    if (it == m_acts.end() || i < 0 || static_cast<size_t>(i) >= it->second.entries.size())
        return nullptr;
    return &it->second.entries[static_cast<size_t>(i)];
}

int32_t SClientRankingMgr::GetActCount() const { return SCfgGetRowCount(ActLists()); }

int32_t SClientRankingMgr::GetActMapIDByIdx(int32_t i) const { return SActRankListCfg::GetActMapIDByIdx(ActLists(), i); }

const char* SClientRankingMgr::GetActName(int32_t i) const { return SActRankListCfg::GetActName(ActLists(), i); }

uint32_t SClientRankingMgr::IsActEnableByMapID(int32_t mapId) const
{
    return static_cast<uint32_t>(SActRankListCfg::IsActEnableByMapID(ActLists(), mapId));
}

const char* SClientRankingMgr::GetActAwardTitle(int32_t mapId, int32_t n) const
{
    ILogicCfg* acts = ActLists();
    // If the activity table is not an SActRankListCfg, no row is found and the title is empty.
    const auto* table = dynamic_cast<const SActRankListCfg*>(acts);
    const int32_t row = table != nullptr ? table->FindByMapId(mapId) : -1;
    // n runs from 0 to 9 and selects the title of rank n + 1.
    if (row < 0 || n < 0 || n >= kRankWrdTitles)
        return "";
    const SCfgRow reward = SCfgRowById(RankWrd(), SCfgGetInt(kActRankGainsId, acts, row));
    return SCfgRow::GetStr(kRankWrdTitle0 + n, reward);
}
